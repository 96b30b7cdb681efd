// Random data read by random sequences of every read the bit reader has, with
// odd sizes, limits and arguments. Each read that does not overflow is checked
// against the data read one bit at a time; none may leave the data or its
// destination, and the cursor stays within the limit.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/buffer/bytebuffer.h"
#include "brodel1/math/vector.h"
#include "platform/testing/qv_mutation_fuzz.h"
#include "platform/testing/qv_testing.h"

namespace
{
// The data as the reader should see it: bit i is bit (i mod 8) of byte (i div 8).
struct Model
{
	// One entry, 0 or 1, for each bit up to the reader's limit. Its size has to stay equal to
	// GetMaxNumBits, so the excise case erases from it as well.
	std::vector<int> bits;
	// The first bit is the lowest in the result, so bits 1, 0, 1 give 5. There is no range check
	// here: callers ask only for bits that a read without overflow, or a comparison with the bits
	// left, has shown to exist.
	uint64_t Get(int32_t at, int count) const
	{
		uint64_t v = 0;
		for (int i = 0; i < count; ++i)
			v |= uint64_t(bits[static_cast<size_t>(at + i)]) << i;
		return v;
	}
};

// Mixes four kinds of length: 0 to 33, around the width of a word; exactly what is left; 1 to 40
// too many; and anything from nothing to all that is left. The caller's unit may be bits or bytes.
int32_t PickBitCount(qvfuzz::Rng& rng, int32_t left)
{
	switch (rng.Below(4))
	{
	case 0:
		return static_cast<int32_t>(rng.Below(34));
	case 1:
		return left;
	case 2:
		return left + 1 + static_cast<int32_t>(rng.Below(40));
	default:
		return static_cast<int32_t>(rng.Below(static_cast<size_t>(left) + 1));
	}
}

// Bytes from used onward must still hold the 0xA5 fill. A failed ASSERT leaves only this function,
// so the caller runs on until the step loop sees the failure.
void CheckGuards(const std::vector<unsigned char>& out, size_t used, const char* what)
{
	for (size_t i = used; i < out.size(); ++i)
		ASSERT_EQ(out[i], 0xA5) << what << " wrote past its destination";
}

// One read; when it did not overflow, its result is checked against the model.
void RandomRead(CBitBufferReader& reader, Model& model, unsigned char* data, qvfuzz::Rng& rng)
{
	// Taken before the read, because the model is indexed from where the read began and the flag
	// must be compared with its earlier state.
	const int32_t at = reader.GetNumBitsRead();
	const int32_t left = reader.GetNumBitsLeft();
	const bool before = reader.IsOverflowed();
	const size_t op = rng.Below(13);
	SCOPED_TRACE("read kind " + std::to_string(op) + " at bit " + std::to_string(at) + " of " +
				 std::to_string(reader.GetMaxNumBits()));
	switch (op)
	{
	case 0:
	{
		int bit = reader.ReadOneBit();
		if (!reader.IsOverflowed())
		{
			ASSERT_EQ(bit, model.bits[static_cast<size_t>(at)]);
		}
		break;
	}
	case 1:
	{
		// Widths run from -2 to 37. Those of zero or less are tried only for their effect on the
		// cursor and flag.
		int n = static_cast<int>(rng.Below(40)) - 2;
		uint32_t v = reader.ReadUBitLong(n);
		if (!reader.IsOverflowed() && n > 0)
		{
			ASSERT_EQ(v, model.Get(at, n)) << n << " bits at " << at;
			ASSERT_EQ(reader.GetNumBitsRead(), at + n);
		}
		break;
	}
	case 2:
	{
		int n = static_cast<int>(rng.Below(35)) - 1;
		int32_t v = reader.ReadSBitLong(n);
		if (!reader.IsOverflowed() && n > 0 && n <= 32)
		{
			uint64_t raw = model.Get(at, n);
			// Two's complement by hand: the low n - 1 bits less the weight of the sign bit. Four
			// bits holding 11 give 3 - 8 = -5. The 64-bit arithmetic keeps a width of 32 from
			// overflowing.
			int64_t expected = int64_t(raw & ((uint64_t(1) << (n - 1)) - 1)) - int64_t(raw >> (n - 1) << (n - 1));
			ASSERT_EQ(v, static_cast<int32_t>(expected)) << n << " bits at " << at;
		}
		break;
	}
	case 3:
	case 4:
	{
		const bool bytes = rng.OneIn(2);
		int32_t n = PickBitCount(rng, bytes ? left / 8 : left);
		if (rng.OneIn(16))
			n = -1;
		// The room a read may use, with bits rounded up to whole bytes: 13 bits take 2. For zero
		// or a negative count it is 0, so a write of even one byte lands in the guard.
		const size_t outBytes = n > 0 ? (bytes ? size_t(n) : (size_t(n) + 7) / 8) : 0;
		std::vector<unsigned char> out(outBytes + 8, 0xA5);
		bool ok = bytes ? reader.ReadBytes(out.data(), n) : reader.ReadBits(out.data(), n);
		CheckGuards(out, outBytes, "ReadBits");
		const int32_t bitCount = bytes ? n * 8 : n;
		if (ok && n > 0)
		{
			for (int32_t i = 0; i < bitCount; ++i)
				ASSERT_EQ((out[static_cast<size_t>(i / 8)] >> (i % 8)) & 1, model.bits[static_cast<size_t>(at + i)])
					<< "bit " << i << " of " << bitCount << " from " << at;
		}
		break;
	}
	case 5:
	{
		// Size 0 goes with a null destination, and size 1 has room for the terminator alone.
		const int sizes[] = {0, 1, 2, 5, 64};
		const int maxLength = sizes[rng.Below(5)];
		const bool lineFeed = rng.OneIn(3);
		std::vector<unsigned char> out(static_cast<size_t>(maxLength) + 8, 0xA5);
		int stored = -1;
		bool ok =
			reader.ReadString(maxLength ? reinterpret_cast<char*>(out.data()) : nullptr, maxLength, lineFeed, &stored);
		CheckGuards(out, static_cast<size_t>(maxLength), "ReadString");
		// The count must be set whether or not the read succeeds, and it leaves out the
		// terminator.
		ASSERT_GE(stored, 0);
		ASSERT_LE(stored, maxLength > 0 ? maxLength - 1 : 0);
		// Success means that nothing was dropped, so the character after the last stored one must
		// be the terminator in the data itself: a zero, or a line feed when those end the string.
		if (ok && !reader.IsOverflowed())
		{
			for (int i = 0; i <= stored; ++i)
			{
				char expected = static_cast<char>(model.Get(at + 8 * i, 8));
				if (i == stored)
					ASSERT_TRUE(expected == 0 || (lineFeed && expected == '\n'));
				else
					ASSERT_EQ(static_cast<char>(out[static_cast<size_t>(i)]), expected);
			}
		}
		break;
	}
	case 6:
	{
		bool overflowed = false;
		char* text = reader.ReadAndAllocateString(&overflowed);
		// Even an overflowed read hands back a terminated string, which the caller has to delete.
		ASSERT_NE(text, nullptr);
		ASSERT_LT(strlen(text), 2048u);
		delete[] text;
		break;
	}
	case 7:
	{
		uint32_t v = reader.ReadVarUInt();
		if (!reader.IsOverflowed())
		{
			// The code is a run of zeros, a one, then as many bits as there were zeros. For 00101
			// that is 2 zeros, so 3 plus the bits 01, worth 2, gives 5 in 5 bits. A read without
			// overflow has met the one, so this loop ends inside the model.
			int zeros = 0;
			while (model.bits[static_cast<size_t>(at + zeros)] == 0)
				++zeros;
			uint64_t expected = ((uint64_t(1) << zeros) - 1) + model.Get(at + zeros + 1, zeros);
			ASSERT_EQ(v, static_cast<uint32_t>(expected));
			ASSERT_EQ(reader.GetNumBitsRead(), at + 2 * zeros + 1);
		}
		break;
	}
	case 8:
	{
		int n = static_cast<int>(rng.Below(36)) - 1;
		uint32_t v = rng.OneIn(2) ? reader.PeekUBitLong(n) : reader.PeekUBitLongNoCheck(n);
		ASSERT_EQ(reader.GetNumBitsRead(), at);
		ASSERT_EQ(reader.IsOverflowed(), before);
		// A width above 32 is compared as 32. A peek past the end is not compared, as the model
		// has no bits there, but it still must not move the cursor or change the flag.
		const int peeked = n < 32 ? n : 32;
		if (!before && peeked > 0 && peeked <= left)
		{
			ASSERT_EQ(v, model.Get(at, peeked));
		}
		break;
	}
	case 9:
	{
		// The values of these reads are not compared; the checks after the switch cover their
		// cursor and flag.
		Vector v;
		QAngle a;
		switch (rng.Below(9))
		{
		case 0:
			reader.ReadBitCoord();
			break;
		case 1:
			reader.ReadBitVec3Coord(v);
			break;
		case 2:
			reader.ReadBitAngles(a);
			break;
		case 3:
			reader.ReadBitNormal();
			break;
		case 4:
			reader.ReadBitVec3Normal(v);
			break;
		case 5:
			reader.ReadBitAngle(static_cast<int>(rng.Below(36)) - 1);
			break;
		case 6:
			reader.ReadFloat();
			break;
		case 7:
			reader.ReadChar(), reader.ReadShort(), reader.ReadByte();
			break;
		default:
			reader.ReadWord(), reader.ReadLong(), reader.ReadBitLong(17, rng.OneIn(2));
			break;
		}
		break;
	}
	case 10:
	{
		// From -1 to one past the limit, so both ends are tried from either side.
		int32_t to = static_cast<int32_t>(rng.Below(static_cast<size_t>(reader.GetMaxNumBits()) + 3)) - 1;
		if (reader.Seek(to))
		{
			ASSERT_EQ(reader.GetNumBitsRead(), to);
		}
		break;
	}
	case 11:
	{
		if (!data || reader.GetMaxNumBits() <= 0)
			break;
		int32_t max = reader.GetMaxNumBits();
		// Start and count each run from -1 to the limit, so together they may reach past the end.
		int32_t start = static_cast<int32_t>(rng.Below(static_cast<size_t>(max) + 2)) - 1;
		int32_t count = static_cast<int32_t>(rng.Below(static_cast<size_t>(max) + 2)) - 1;
		SCOPED_TRACE("excise " + std::to_string(start) + " " + std::to_string(count));
		reader.ExciseBits(start, count);
		// Only a range wholly inside is cut from the model. Cutting 16 bits at 8 from 40 leaves 24
		// with the cursor at 8. After a refused cut the model stays whole, and later reads would
		// show it if the reader had moved its bits.
		if (start >= 0 && count >= 0 && start + count <= max)
		{
			model.bits.erase(model.bits.begin() + start, model.bits.begin() + start + count);
			ASSERT_EQ(reader.GetMaxNumBits(), static_cast<int32_t>(model.bits.size()));
			ASSERT_EQ(reader.GetNumBitsRead(), start);
		}
		break;
	}
	default:
		reader.Reset(); // the one call that clears the flag
		ASSERT_FALSE(reader.IsOverflowed());
		ASSERT_EQ(reader.GetNumBitsRead(), 0);
		// Skips the closing checks, the last of which counts a cleared flag as a failure.
		return;
	}
	ASSERT_GE(reader.GetNumBitsRead(), 0);
	ASSERT_LE(reader.GetNumBitsRead(), reader.GetMaxNumBits());
	ASSERT_FALSE(before && !reader.IsOverflowed()) << "a read cleared the overflow flag";
}

TEST(BitBufferFuzz, EveryReadOverRandomDataStaysInsideAndMatchesTheBits)
{
	unsigned char packed[64];
	CBitBufferWriter writer(packed, sizeof(packed));
	writer.WriteUBitLong(5, 3);
	writer.WriteString("hello\nworld");
	writer.WriteVarUInt(1000);
	writer.WriteBitCoord(-12.5f);
	writer.WriteBitVec3Normal(Vector(0.6f, 0.0f, 0.8f));
	writer.WriteSBitLong(-300, 12);
	writer.WriteFloat(1.25f);
	// One stream of well-formed fields, one of zeros in which a variable-length number never finds
	// its one bit, and one that opens with a long run of ones.
	std::vector<std::string> seeds = {
		std::string(reinterpret_cast<const char*>(packed), static_cast<size_t>(writer.GetNumBytesWritten())),
		std::string(9, '\0'),
		std::string("\xFF\xFF\xFF\xFF\x01\x80", 6),
	};
	qvfuzz::Campaign campaign(seeds);
	int inputs = campaign.Run(qvfuzz::Iterations(2000),
							  [](const std::string& input, qvfuzz::Rng& rng)
							  {
								  qv::LogCapture quiet;
								  const int32_t bytes = static_cast<int32_t>(input.size());
								  // Exactly the data's size, so a read past the caller's bytes leaves the allocation.
								  std::unique_ptr<unsigned char[]> data(new unsigned char[bytes ? bytes : 1]);
								  // An empty input still has a one-byte block, so the pointer is
								  // real while the size is zero.
								  memcpy(data.get(), input.data(), input.size());

								  // Half the runs keep -1 and declare no limit. The others declare
								  // one within the data or up to 64 bits beyond it, which the
								  // reader must cut back to the bytes it has.
								  int32_t limit = -1;
								  switch (rng.Below(4))
								  {
								  case 0:
									  limit = static_cast<int32_t>(rng.Below(static_cast<size_t>(bytes) * 8 + 1));
									  break;
								  case 1:
									  limit = bytes * 8 + 1 + static_cast<int32_t>(rng.Below(64));
									  break;
								  default:
									  break;
								  }
								  // From -2 to one bit past the data: for 2 bytes, -2 to 17.
								  int32_t start =
									  static_cast<int32_t>(rng.Below(static_cast<size_t>(bytes) * 8 + 4)) - 2;
								  CBitBufferReader reader("fuzz", data.get(), bytes, limit);
								  if (start != 0)
									  reader.StartReading(data.get(), bytes, start, limit);
								  ASSERT_LE(reader.GetMaxNumBits(), bytes * 8);

								  Model model;
								  // Filled from the reader's own limit once the start is settled,
								  // so that both end at the same bit.
								  for (int32_t i = 0; i < reader.GetMaxNumBits(); ++i)
									  model.bits.push_back((data[static_cast<size_t>(i / 8)] >> (i % 8)) & 1);

								  // The steps share one reader, so an overflow lasts until a Reset
								  // is drawn and a cut changes what later steps see.
								  for (int step = 0; step < 40; ++step)
								  {
									  RandomRead(reader, model, data.get(), rng);
									  // A fatal failure returns only from RandomRead, so the loop
									  // has to stop itself.
									  if (::testing::Test::HasFatalFailure())
										  return;
								  }
							  });
	EXPECT_GT(inputs, qvfuzz::Iterations(2000));
}

TEST(BitBufferFuzz, BitWordsTextLoadsWhateverTheText)
{
	// Both ends of the signed 32-bit range, a text with fewer numbers than may be asked for, and
	// mixed white space.
	std::vector<std::string> seeds = {"1 -2 2147483647 -2147483648 \n", "0 0 0", "  7\n8\t9 10 11"};
	qvfuzz::Campaign campaign(seeds);
	int inputs = campaign.Run(
		qvfuzz::Iterations(1000),
		[](const std::string& input, qvfuzz::Rng& rng)
		{
			std::unique_ptr<unsigned char[]> memory(new unsigned char[input.size() ? input.size() : 1]);
			memcpy(memory.get(), input.data(), input.size());
			CByteBuffer text(memory.get(), static_cast<int>(input.size()), true, static_cast<int>(input.size()));
			// At most 5 of the 6 words are asked for, so words[count] is always a guard.
			const int count = 1 + static_cast<int>(rng.Below(5));
			uint32_t words[6];
			std::fill(words, words + 6, 0xA5A5A5A5u);
			if (!LoadBitWordsText(text, words, count))
			{
				// A failed load must leave the last word zero, not the fill it held before.
				ASSERT_EQ(words[count - 1], 0u);
			}
			ASSERT_EQ(words[count], 0xA5A5A5A5u);
		});
	EXPECT_GT(inputs, qvfuzz::Iterations(1000));
}
} // namespace
