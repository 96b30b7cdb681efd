#include "brodel1/bitbuf/bitbuf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/buffer/bytebuffer.h"
#include "brodel1/math/vector.h"
#include "platform/brodel0/dbg.h"
#include "platform/testing/qv_testing.h"

namespace
{
// The stream's bits as text, first bit first.
std::string BitsOf(const unsigned char* data, int count)
{
	std::string s;
	for (int i = 0; i < count; ++i)
		s += ((data[i >> 3] >> (i & 7)) & 1) ? '1' : '0';
	return s;
}

// A fixed number of bytes on the heap, so the sanitizer sees any access past them.
struct Area
{
	explicit Area(size_t n, unsigned char fill = 0) : bytes(new unsigned char[n]), size(n)
	{
		memset(bytes.get(), fill, n);
	}
	std::unique_ptr<unsigned char[]> bytes;
	size_t size;
	unsigned char* data() { return bytes.get(); }
	int n() const { return static_cast<int>(size); }
};
} // namespace

TEST(BitBuffer, FieldAcrossAWordBoundary)
{
	Area area(8, 0xAA);
	CBitBufferWriter w(area.data(), area.n());
	w.SeekToBit(30);
	w.WriteUBitLong(0x16, 5); // 0b10110
	uint32_t word0, word1;
	memcpy(&word0, area.data(), 4);
	memcpy(&word1, area.data() + 4, 4);
	EXPECT_EQ(word0 >> 30, 0x2u);               // low two bits of the field, at the top of word 0
	EXPECT_EQ(word1 & 0x7, 0x5u);               // the other three at the bottom of word 1
	EXPECT_EQ(word0 & 0x3FFFFFFF, 0x2AAAAAAAu); // neighbours kept
	EXPECT_EQ(word1 >> 3, 0xAAAAAAAAu >> 3);

	CBitBufferReader r(area.data(), area.n());
	r.Seek(30);
	EXPECT_EQ(r.ReadUBitLong(5), 0x16u);
	EXPECT_EQ(r.GetNumBitsRead(), 35);
}

TEST(BitBuffer, EveryWidthAndPositionRoundTrips)
{
	Area area(64);
	for (int start = 0; start < 40; ++start)
	{
		for (int bits = 1; bits <= 32; ++bits)
		{
			uint32_t value = 0xDEADBEEFu ^ (start * 2654435761u);
			memset(area.data(), 0x5C, area.size);
			CBitBufferWriter w(area.data(), area.n());
			w.SeekToBit(start);
			w.WriteUBitLong(value, bits);
			w.WriteUBitLong(0x3, 2); // a sentinel right behind
			ASSERT_FALSE(w.IsOverflowed());

			CBitBufferReader r(area.data(), area.n());
			r.Seek(start);
			uint32_t expected = bits == 32 ? value : value & ((1u << bits) - 1);
			ASSERT_EQ(r.ReadUBitLong(bits), expected) << start << "/" << bits;
			ASSERT_EQ(r.ReadUBitLong(2), 0x3u);
			// Bits before the field untouched.
			r.Seek(0);
			for (int i = 0; i < start; ++i)
				ASSERT_EQ(r.ReadOneBit(), (0x5C >> (i & 7)) & 1);
		}
	}
}

// A field is read in one load when eight bytes or more lie past its first byte, field by field
// nearer the end: every width at every place of short data, whole and with fewer bits declared
// than its bytes hold, reads the bits one at a time give and faults the same way.
TEST(BitBuffer, FieldsReadTheSameNearTheDataEndAsInside)
{
	for (int size = 1; size <= 20; ++size)
	{
		Area area(static_cast<size_t>(size));
		for (int i = 0; i < size; ++i)
			area.data()[i] = static_cast<unsigned char>(0x9D * (i + 1) ^ (i << 4));
		for (int declared : {size * 8, size * 8 - 5})
		{
			if (declared <= 0)
				continue;
			for (int start = 0; start <= declared; ++start)
			{
				for (int bits = 1; bits <= 32; ++bits)
				{
					CBitBufferReader r(area.data(), size, declared);
					r.Seek(start);
					const uint32_t got = r.ReadUBitLong(bits);
					if (start + bits > declared)
					{
						EXPECT_EQ(got, 0u);
						EXPECT_TRUE(r.IsOverflowed());
						EXPECT_EQ(r.GetNumBitsRead(), declared);
						continue;
					}
					CBitBufferReader one(area.data(), size, declared);
					one.Seek(start);
					uint32_t expected = 0;
					for (int b = 0; b < bits; ++b)
						expected |= uint32_t(one.ReadOneBit()) << b;
					ASSERT_EQ(got, expected) << size << " " << declared << " " << start << " " << bits;
					EXPECT_FALSE(r.IsOverflowed());
					EXPECT_EQ(r.GetNumBitsRead(), start + bits);
				}
				// A coordinate from here: as its fields read one by one, cut short by the end included.
				CBitBufferReader whole(area.data(), size, declared), fields(area.data(), size, declared);
				whole.Seek(start);
				fields.Seek(start);
				const float coord = whole.ReadBitCoord();
				// A field inside the data bit by bit; one past its end faults as the reader's own.
				auto field = [&](int n)
				{
					if (fields.GetNumBitsRead() + n > declared)
						return static_cast<int>(fields.ReadUBitLong(n));
					int value = 0;
					for (int b = 0; b < n; ++b)
						value |= fields.ReadOneBit() << b;
					return value;
				};
				float expected = 0.0f;
				const int hasInteger = fields.ReadOneBit();
				const int hasFraction = fields.ReadOneBit();
				if (hasInteger || hasFraction)
				{
					const int negative = fields.ReadOneBit();
					const int integer = hasInteger ? field(14) + 1 : 0;
					const int fraction = hasFraction ? field(5) : 0;
					expected = integer + fraction * (1.0f / 32);
					expected = negative ? -expected : expected;
				}
				ASSERT_EQ(0, std::memcmp(&coord, &expected, sizeof(coord))) << size << " " << declared << " " << start;
				EXPECT_EQ(whole.IsOverflowed(), fields.IsOverflowed());
				EXPECT_EQ(whole.GetNumBitsRead(), fields.GetNumBitsRead());
			}
		}
	}
	// After a fault a coordinate reads as zero where it stands, as each of its bits would.
	Area area(32, 0xFF);
	CBitBufferReader r(area.data(), area.n());
	r.SetOverflowFlag();
	EXPECT_EQ(r.ReadBitCoord(), 0.0f);
	EXPECT_EQ(r.GetNumBitsRead(), 0);
}

TEST(BitBuffer, WriterOverflow)
{
	Area area(4);
	CBitBufferWriter w(area.data(), area.n(), 16);
	w.WriteUBitLong(0x3FF, 10);
	EXPECT_FALSE(w.IsOverflowed());
	w.WriteUBitLong(0x3FF, 10);
	EXPECT_TRUE(w.IsOverflowed());
	EXPECT_EQ(w.GetNumBitsWritten(), 16);
	EXPECT_EQ(BitsOf(area.data(), 16), "1111111111000000"); // the failed field wrote nothing
	w.WriteOneBit(1);
	EXPECT_TRUE(w.IsOverflowed());
	// Once overflowed, nothing more is written, even after a seek back.
	w.SeekToBit(12);
	w.WriteOneBit(1);
	EXPECT_EQ(BitsOf(area.data(), 16), "1111111111000000");
	w.Reset();
	EXPECT_FALSE(w.IsOverflowed());
	EXPECT_TRUE(w.CheckForOverflow(17));
	EXPECT_TRUE(w.IsOverflowed());
}

TEST(BitBuffer, ReaderOverflowGivesZerosAndStaysInBounds)
{
	// Odd sizes: the words that hold the last bits run past the caller's bytes.
	for (int size : {1, 2, 3, 5, 6, 7})
	{
		Area area(size, 0xFF);
		CBitBufferReader r(area.data(), size);
		r.Seek(size * 8 - 4);
		EXPECT_EQ(r.ReadUBitLong(8), 0u);
		EXPECT_TRUE(r.IsOverflowed());
		EXPECT_EQ(r.GetNumBitsRead(), size * 8);
		EXPECT_EQ(r.ReadOneBit(), 0);
		EXPECT_EQ(r.ReadLong(), 0);
		EXPECT_EQ(r.ReadFloat(), 0.0f);

		// Reading right up to the end does not overflow and sees the real bits.
		r.StartReading(area.data(), size);
		r.Seek(size * 8 - 32 > 0 ? size * 8 - 32 : 0);
		int left = r.GetNumBitsLeft();
		EXPECT_EQ(r.ReadUBitLong(left), left == 32 ? 0xFFFFFFFFu : (1u << left) - 1);
		EXPECT_FALSE(r.IsOverflowed());

		Area out(size);
		CBitBufferWriter w(out.data(), size);
		w.SeekToBit(size * 8 - 3);
		w.WriteUBitLong(0x7, 3);
		EXPECT_FALSE(w.IsOverflowed());
		EXPECT_EQ(out.data()[size - 1], 0xE0);
	}

	// Declared bits beyond the bytes are cut to the bytes.
	Area small(2, 0xFF);
	CBitBufferReader r(small.data(), 2, 1000);
	EXPECT_EQ(r.GetMaxNumBits(), 16);
	EXPECT_EQ(r.ReadUBitLong(32), 0u);
	EXPECT_TRUE(r.IsOverflowed());
	EXPECT_FALSE(r.Seek(17));
	EXPECT_FALSE(r.Seek(-1));

	// Null memory reads nothing at all.
	CBitBufferReader empty(nullptr, 100);
	EXPECT_EQ(empty.ReadUBitLong(1), 0u);
	EXPECT_TRUE(empty.IsOverflowed());
}

TEST(BitBuffer, SignedAndFixedWidthFields)
{
	Area area(32);
	CBitBufferWriter w(area.data(), area.n());
	w.WriteSBitLong(-1, 8);
	w.WriteSBitLong(200, 8);
	EXPECT_EQ(area.data()[0], 0xFF);
	EXPECT_EQ(area.data()[1], 72); // only the 7 low bits and a clear sign go out

	w.WriteChar(-100);
	w.WriteByte(250);
	w.WriteShort(-30000);
	w.WriteWord(65000);
	w.WriteLong(INT32_MIN);
	w.WriteULong(0xFFFFFFFFu);
	w.WriteFloat(-1.5f);
	w.WriteSBitLong(-5, 4);
	w.WriteBitLong(0xFFFFFFFFu, 3, true); // -1 in 3 bits
	w.WriteBitLong(5, 3, false);
	w.WriteOneBit(1);
	ASSERT_FALSE(w.IsOverflowed());

	CBitBufferReader r(area.data(), area.n());
	EXPECT_EQ(r.ReadSBitLong(8), -1);
	EXPECT_EQ(r.ReadSBitLong(8), 72);
	EXPECT_EQ(r.ReadChar(), -100);
	EXPECT_EQ(r.ReadByte(), 250);
	EXPECT_EQ(r.ReadShort(), -30000);
	EXPECT_EQ(r.ReadWord(), 65000);
	EXPECT_EQ(r.ReadLong(), INT32_MIN);
	EXPECT_EQ(r.ReadUBitLong(32), 0xFFFFFFFFu);
	EXPECT_EQ(r.ReadFloat(), -1.5f);
	EXPECT_EQ(r.ReadSBitLong(4), -5);
	EXPECT_EQ(static_cast<int32_t>(r.ReadBitLong(3, true)), -1);
	EXPECT_EQ(r.ReadBitLong(3, false), 5u);
	EXPECT_EQ(r.ReadOneBit(), 1);
	EXPECT_EQ(r.GetNumBitsRead(), w.GetNumBitsWritten());
}

TEST(BitBuffer, FiniteFloatsAreTakenAndOthersRefusedByName)
{
	const int level = GetDeveloperLevel();
	SetDeveloperLevel(1);
	struct Case
	{
		uint32_t bits;
		bool taken;
	} const cases[] = {
		{0x3FC00000u, true},  // 1.5
		{0x7F7FFFFFu, true},  // the largest float: finite, whatever its use makes of it
		{0x00000001u, true},  // the smallest denormal
		{0x7FC00000u, false}, // a quiet NaN
		{0xFFFF4843u, false}, // a NaN with the sign set
		{0x7F800000u, false}, // +infinity
		{0xFF800000u, false}, // -infinity
	};
	for (const Case& c : cases)
	{
		Area area(4);
		memcpy(area.data(), &c.bits, 4);
		CBitBufferReader r("Shake", area.data(), area.n());
		float value = 7.0f;
		qv::LogCapture log;
		EXPECT_EQ(r.ReadFiniteFloat(value, "amplitude"), c.taken) << std::hex << c.bits;
		float expected;
		memcpy(&expected, &c.bits, 4);
		EXPECT_EQ(value, c.taken ? expected : 7.0f) << std::hex << c.bits;
		EXPECT_EQ(log.Contains("Shake: amplitude is not a finite number; ignored"), !c.taken) << log.Text();
		EXPECT_EQ(r.GetNumBitsRead(), 32);
	}
	// Past the end the value stays too, without a word about numbers.
	CBitBufferReader shortOne("Shake", "\x01\x02", 2);
	float value = 3.0f;
	qv::LogCapture log;
	EXPECT_FALSE(shortOne.ReadFiniteFloat(value, "amplitude"));
	EXPECT_EQ(value, 3.0f);
	EXPECT_TRUE(shortOne.IsOverflowed());
	EXPECT_FALSE(log.Contains("finite"));
	SetDeveloperLevel(level);
}

TEST(BitBuffer, BulkBitsAtEveryAlignment)
{
	std::vector<unsigned char> source(40);
	for (size_t i = 0; i < source.size(); ++i)
		source[i] = static_cast<unsigned char>(i * 37 + 11);

	for (int lead = 0; lead < 9; ++lead)
	{
		for (int srcOffset = 0; srcOffset < 4; ++srcOffset)
		{
			for (int bits : {0, 5, 8, 31, 32, 33, 64, 100, 8 * 36})
			{
				Area area(48);
				CBitBufferWriter w(area.data(), area.n());
				w.WriteUBitLong(0, lead);
				ASSERT_TRUE(w.WriteBits(source.data() + srcOffset, bits));
				w.WriteUBitLong(0x5, 3);

				CBitBufferReader r(area.data(), area.n());
				r.ReadUBitLong(lead);
				std::vector<unsigned char> back(40, 0xEE);
				ASSERT_TRUE(r.ReadBits(back.data(), bits));
				for (int i = 0; i < bits; ++i)
				{
					int expected = (source[srcOffset + i / 8] >> (i % 8)) & 1;
					ASSERT_EQ((back[i / 8] >> (i % 8)) & 1, expected) << lead << "/" << srcOffset << "/" << bits;
				}
				ASSERT_EQ(r.ReadUBitLong(3), 0x5u);
			}
		}
	}

	// Too long: nothing written, reader gets zeros.
	Area area(4);
	CBitBufferWriter w(area.data(), area.n());
	w.WriteOneBit(1);
	EXPECT_FALSE(w.WriteBytes(source.data(), 4));
	EXPECT_EQ(BitsOf(area.data(), 32), "10000000000000000000000000000000");
	CBitBufferReader r(source.data(), 4);
	unsigned char out[8];
	memset(out, 0xEE, sizeof(out));
	r.ReadOneBit();
	EXPECT_FALSE(r.ReadBytes(out, 4));
	EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0);
	EXPECT_EQ(out[4], 0xEE);
}

TEST(BitBuffer, CoordinateEncoding)
{
	Area area(16);
	CBitBufferWriter w(area.data(), area.n());
	w.WriteBitCoord(1.5f);
	EXPECT_EQ(w.GetNumBitsWritten(), 22);
	// flags 1 and 1, sign 0, 14-bit 0, 5-bit 16
	EXPECT_EQ(BitsOf(area.data(), 22), "110"
									   "00000000000000"
									   "00001");

	struct Case
	{
		float in;
		float out;
		int bits;
	} cases[] = {
		{0.0f, 0.0f, 2},         {-0.02f, 0.0f, 2}, {0.02f, 0.0f, 2},        {-1.5f, -1.5f, 22},
		{3.0f, 3.0f, 17},        {0.5f, 0.5f, 8},   {-100.53f, -100.5f, 22}, {16384.97f, 16384.96875f, 22},
		{20000.0f, 3616.0f, 17},
	};
	for (const Case& c : cases)
	{
		Area a(16);
		CBitBufferWriter cw(a.data(), a.n());
		cw.WriteBitCoord(c.in);
		EXPECT_EQ(cw.GetNumBitsWritten(), c.bits) << c.in;
		CBitBufferReader cr(a.data(), a.n());
		EXPECT_FLOAT_EQ(cr.ReadBitCoord(), c.out) << c.in;
	}

	Area a(32);
	CBitBufferWriter vw(a.data(), a.n());
	vw.WriteBitVec3Coord(Vector(10.25f, 0.01f, -3.0f));
	vw.WriteBitAngles(QAngle(45.0f, 0.0f, 270.5f));
	vw.WriteBitCoord(NAN); // defined, if meaningless
	CBitBufferReader vr(a.data(), a.n());
	Vector v;
	vr.ReadBitVec3Coord(v);
	EXPECT_EQ(v, Vector(10.25f, 0.0f, -3.0f));
	QAngle ang;
	vr.ReadBitAngles(ang);
	EXPECT_EQ(ang, QAngle(45.0f, 0.0f, 270.5f));
	EXPECT_EQ(vr.ReadBitCoord(), 0.0f);
}

TEST(BitBuffer, NormalsAndAngles)
{
	struct Case
	{
		float in;
		const char* bits;
	} normals[] = {
		{1.0f, "0"
			   "11111111111"},
		{-1.0f, "1"
				"11111111111"},
		{0.0004f, "0"
				  "00000000000"},
		{2.0f, "0"
			   "11111111111"}, // clamped to 2047
	};
	for (const Case& c : normals)
	{
		Area a(4);
		CBitBufferWriter w(a.data(), a.n());
		w.WriteBitNormal(c.in);
		EXPECT_EQ(BitsOf(a.data(), 12), c.bits) << c.in;
	}

	Area a(16);
	CBitBufferWriter w(a.data(), a.n());
	w.WriteBitVec3Normal(Vector(0.0f, 0.0f, -1.0f));
	EXPECT_EQ(w.GetNumBitsWritten(), 3);
	EXPECT_EQ(BitsOf(a.data(), 3), "001");
	w.WriteBitVec3Normal(Vector(0.6f, -0.8f, 0.0f));
	w.WriteBitNormal(0.5f);
	CBitBufferReader r(a.data(), a.n());
	Vector n;
	r.ReadBitVec3Normal(n);
	EXPECT_EQ(n, Vector(0.0f, 0.0f, -1.0f));
	r.ReadBitVec3Normal(n);
	EXPECT_NEAR(n.x, 0.6f, 1e-3f);
	EXPECT_NEAR(n.y, -0.8f, 1e-3f);
	EXPECT_NEAR(n.z, 0.0f, 0.05f);
	EXPECT_NEAR(r.ReadBitNormal(), 0.5f, 1.0f / 2047);

	struct AngleCase
	{
		float degrees;
		int bits;
		uint32_t raw;
		float back;
	} angles[] = {
		{90.0f, 16, 16384, 90.0f}, {-90.0f, 16, 49152, 270.0f},       {360.0f, 8, 0, 0.0f},
		{45.0f, 3, 1, 45.0f},      {180.0f, 32, 0x80000000u, 180.0f},
	};
	for (const AngleCase& c : angles)
	{
		Area b(8);
		CBitBufferWriter aw(b.data(), b.n());
		aw.WriteBitAngle(c.degrees, c.bits);
		CBitBufferReader raw(b.data(), b.n());
		EXPECT_EQ(raw.ReadUBitLong(c.bits), c.raw) << c.degrees;
		raw.Seek(0);
		EXPECT_FLOAT_EQ(raw.ReadBitAngle(c.bits), c.back) << c.degrees;
	}
}

TEST(BitBuffer, Strings)
{
	Area area(64);
	CBitBufferWriter w(area.data(), area.n());
	EXPECT_TRUE(w.WriteString("hello"));
	EXPECT_TRUE(w.WriteString(nullptr));
	EXPECT_TRUE(w.WriteString("line\nrest"));
	EXPECT_TRUE(w.WriteString("ok"));
	EXPECT_EQ(w.GetNumBitsWritten(), 8 * (6 + 1 + 10 + 3));

	CBitBufferReader r(area.data(), area.n());
	char buf[16];
	int count = -1;
	EXPECT_FALSE(r.ReadString(buf, 4, false, &count)); // characters dropped
	EXPECT_STREQ(buf, "hel");
	EXPECT_EQ(count, 3);
	EXPECT_TRUE(r.ReadString(buf, sizeof(buf), false, &count)); // the whole "hello" was consumed
	EXPECT_STREQ(buf, "");
	EXPECT_TRUE(r.ReadString(buf, sizeof(buf), true));
	EXPECT_STREQ(buf, "line");
	EXPECT_TRUE(r.ReadString(buf, sizeof(buf), true));
	EXPECT_STREQ(buf, "rest");
	bool failed = true;
	char* copy = r.ReadAndAllocateString(&failed);
	EXPECT_STREQ(copy, "ok");
	EXPECT_FALSE(failed);
	delete[] copy;

	// No terminator before the end: the read stops there and reports it.
	Area unterminated(4, 'x');
	CBitBufferReader u(unterminated.data(), 4);
	EXPECT_FALSE(u.ReadString(buf, sizeof(buf), false, &count));
	EXPECT_STREQ(buf, "xxxx");
	EXPECT_TRUE(u.IsOverflowed());
	u.Reset();
	copy = u.ReadAndAllocateString(&failed);
	EXPECT_TRUE(failed);
	EXPECT_STREQ(copy, "xxxx");
	delete[] copy;
	u.Reset();
	EXPECT_FALSE(u.ReadString(buf, 0));

	// A string longer than the writer's room.
	Area tiny(4);
	CBitBufferWriter tw(tiny.data(), tiny.n());
	EXPECT_FALSE(tw.WriteString("toolong"));
}

TEST(BitBuffer, VariableUnsigned)
{
	struct Case
	{
		uint32_t value;
		const char* bits;
	} cases[] = {
		{0, "1"}, {1, "010"}, {2, "011"}, {3, "00100"}, {5, "00101"}, // 0, 0, 1, then 2 in 2 bits
	};
	for (const Case& c : cases)
	{
		Area a(8);
		CBitBufferWriter w(a.data(), a.n());
		w.WriteVarUInt(c.value);
		EXPECT_EQ(BitsOf(a.data(), w.GetNumBitsWritten()), c.bits) << c.value;
	}

	Area a(64);
	CBitBufferWriter w(a.data(), a.n());
	const uint32_t values[] = {0, 1, 2, 6, 7, 100, 65535, 0x7FFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
	for (uint32_t v : values)
		w.WriteVarUInt(v);
	ASSERT_FALSE(w.IsOverflowed());
	CBitBufferReader r(a.data(), a.n());
	for (uint32_t v : values)
		EXPECT_EQ(r.ReadVarUInt(), v);
	EXPECT_FALSE(r.IsOverflowed());

	// All zeros: no endless count, an overflow instead.
	Area zeros(64);
	CBitBufferReader z(zeros.data(), zeros.n());
	EXPECT_EQ(z.ReadVarUInt(), 0u);
	EXPECT_TRUE(z.IsOverflowed());
	Area few(2);
	CBitBufferReader f(few.data(), few.n());
	EXPECT_EQ(f.ReadVarUInt(), 0u);
	EXPECT_TRUE(f.IsOverflowed());
}

TEST(BitBuffer, PeekCopyAndExcise)
{
	Area area(16);
	CBitBufferWriter w(area.data(), area.n());
	w.WriteUBitLong(0xABCD, 16);
	w.WriteUBitLong(0x1234, 16);
	w.WriteUBitLong(0x5A, 8);

	CBitBufferReader r(area.data(), area.n(), 40);
	r.ReadUBitLong(4);
	EXPECT_EQ(r.PeekUBitLong(8), 0xBCu);
	EXPECT_EQ(r.PeekUBitLongNoCheck(8), 0xBCu);
	EXPECT_EQ(r.GetNumBitsRead(), 4);
	r.Seek(36);
	EXPECT_EQ(r.PeekUBitLong(8), 0x5u); // runs off the end: the missing bits are 0
	EXPECT_FALSE(r.IsOverflowed());     // and the flag comes back as it was
	EXPECT_EQ(r.GetNumBitsRead(), 36);
	EXPECT_EQ(r.PeekUBitLongNoCheck(8), 0x5u);

	// Copy 36 bits from an unaligned reader position.
	Area copy(16);
	CBitBufferWriter cw(copy.data(), copy.n());
	r.Seek(4);
	EXPECT_TRUE(cw.WriteBitsFromBuffer(&r, 36));
	CBitBufferReader cr(copy.data(), copy.n());
	EXPECT_EQ(cr.ReadUBitLong(12), 0xABCu);
	EXPECT_EQ(cr.ReadUBitLong(24), 0x5A1234u);
	EXPECT_FALSE(cw.WriteBitsFromBuffer(&r, 1));

	// Cut the middle 16 bits out.
	CBitBufferReader e(area.data(), area.n(), 40);
	e.ExciseBits(8, 16);
	EXPECT_EQ(e.GetMaxNumBits(), 24);
	EXPECT_EQ(e.GetNumBitsRead(), 8);
	e.Seek(0);
	EXPECT_EQ(e.ReadUBitLong(8), 0xCDu);
	EXPECT_EQ(e.ReadUBitLong(8), 0x12u);
	EXPECT_EQ(e.ReadUBitLong(8), 0x5Au);
	EXPECT_FALSE(e.IsOverflowed());

	// A byte count that does not divide: the last bits stay readable.
	Area odd(4, 0xFF);
	CBitBufferReader o(odd.data(), odd.n(), 20);
	o.ExciseBits(0, 7);
	EXPECT_EQ(o.GetMaxNumBits(), 13);
	EXPECT_EQ(o.ReadUBitLong(13), 0x1FFFu);

	CBitBufferReader bad(area.data(), area.n(), 24);
	bad.ExciseBits(20, 8);
	EXPECT_TRUE(bad.IsOverflowed());
	EXPECT_EQ(bad.GetMaxNumBits(), 24);
	bad.Reset();
	bad.ExciseBits(30, 1);
	EXPECT_TRUE(bad.IsOverflowed());
	EXPECT_EQ(bad.GetNumBitsRead(), 24);
}

TEST(VariableBitSet, ResizeKeepsAndClears)
{
	CVariableBitSet set(40);
	EXPECT_EQ(set.GetNumDWords(), 2);
	for (int i = 0; i < 40; ++i)
		if (i % 3 == 0)
			set.Set(i);
	// Stale bits above the bit count, as a caller writing whole words might leave.
	set.Base()[1] |= 0xFFFFFF00u;

	set.Resize(70);
	EXPECT_EQ(set.GetNumBits(), 70);
	EXPECT_EQ(set.GetNumDWords(), 3);
	for (int i = 0; i < 70; ++i)
		ASSERT_EQ(set.IsBitSet(i), i < 40 && i % 3 == 0) << i;

	// Same word count, larger: the old bit count's tail is cleared.
	set.Set(69);
	set.Resize(66);
	set.Base()[2] |= 0x8u;
	set.Resize(80);
	EXPECT_FALSE(set.IsBitSet(67));
	EXPECT_FALSE(set.IsBitSet(69));

	// Down to the inline word and back up.
	set.Resize(20);
	EXPECT_EQ(set.GetNumDWords(), 1);
	EXPECT_TRUE(set.IsBitSet(18));
	EXPECT_FALSE(set.IsBitSet(19));
	set.Resize(100);
	EXPECT_TRUE(set.IsBitSet(18));
	EXPECT_FALSE(set.IsBitSet(21));
	EXPECT_FALSE(set.IsBitSet(99));
	set.Resize(0);
	EXPECT_EQ(set.Base(), nullptr);
	set.Resize(5);
	EXPECT_FALSE(set.IsBitSet(0));

	// Out-of-range bits and sizes are refused, not written.
	set.Set(5);
	set.Set(-1);
	EXPECT_FALSE(set.IsBitSet(5));
	set.Resize(1 << 20);
	EXPECT_EQ(set.GetNumBits(), 0xFFFF);
}

TEST(VariableBitSet, DiagnosticForms)
{
	uint32_t words[2] = {0x5u, 0x80000000u};
	{
		qv::LogCapture log;
		DumpBitWords(words, 2);
		EXPECT_EQ(log.Text(), std::string("101") + std::string(29, '0') + std::string(31, '0') + "1\n");
	}
	CByteBuffer text(0, 0, true);
	uint32_t in[3] = {7, 0xFFFFFFFFu, 0x80000000u};
	SaveBitWordsText(text, in, 3);
	uint32_t out[3] = {};
	EXPECT_TRUE(LoadBitWordsText(text, out, 3));
	EXPECT_EQ(memcmp(in, out, sizeof(in)), 0);
	uint32_t more[2] = {9, 9};
	EXPECT_FALSE(LoadBitWordsText(text, more, 2));
	EXPECT_EQ(more[0], 0u);
}
