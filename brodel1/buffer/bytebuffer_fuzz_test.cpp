// Mutated text and binary data through the buffer's reads. The buffer wraps
// memory of exactly the data's size with no terminator, so a read that runs
// past what was written leaves the allocation; guard bytes around every
// destination catch a string read that writes past its size.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/buffer/bytebuffer.h"
#include "platform/testing/qv_mutation_fuzz.h"

namespace
{
constexpr char kGuard = '#';

struct Destination
{
	// Starts as an empty string, as a caller's would: a conversion never reached leaves it so.
	explicit Destination(int size) : bytes(static_cast<size_t>(size) + 16, kGuard), size(size)
	{
		if (size > 0)
			bytes[8] = 0;
	}
	char* Data() { return bytes.data() + 8; }
	void Check(const char* what) const
	{
		for (size_t i = 0; i < 8; ++i)
			ASSERT_EQ(bytes[i], kGuard) << what << " wrote before its destination";
		for (size_t i = 8 + static_cast<size_t>(size); i < bytes.size(); ++i)
			ASSERT_EQ(bytes[i], kGuard) << what << " wrote past a destination of " << size;
		if (size > 0)
		{
			ASSERT_LT(strnlen(bytes.data() + 8, static_cast<size_t>(size)), static_cast<size_t>(size))
				<< what << " left its destination unterminated";
		}
	}
	std::vector<char> bytes;
	int size;
};

std::unique_ptr<unsigned char[]> ExactCopy(const std::string& input)
{
	std::unique_ptr<unsigned char[]> copy(new unsigned char[input.size() ? input.size() : 1]);
	memcpy(copy.get(), input.data(), input.size());
	return copy;
}

void CheckPositions(const CByteBuffer& buffer)
{
	ASSERT_GE(buffer.TellGet(), 0);
	ASSERT_LE(buffer.TellGet(), buffer.TellPut());
}

// One read of any kind, with its arguments picked by rng.
void RandomRead(CByteBuffer& buffer, qvfuzz::Rng& rng)
{
	const int sizes[] = {0, 1, 2, 3, 8, 33};
	size_t pick = rng.Below(12);
	// Binary scalars soon run a text buffer out; keep them rare there.
	if (buffer.IsText() && (pick == 9 || pick == 10) && !rng.OneIn(8))
		pick = rng.Below(9);
	switch (pick)
	{
	case 0:
	{
		int a = 0, b = 0;
		unsigned u = 0;
		buffer.Scanf(rng.OneIn(2) ? "%d" : "%i %u %x", &a, &u, &b);
		break;
	}
	case 1:
	{
		float f = 0, g = 0;
		buffer.Scanf("%f , %f", &f, &g);
		break;
	}
	case 2:
	{
		Destination dest(sizes[rng.Below(6)]);
		int n = 0;
		buffer.Scanf("%s = %d", dest.Data(), dest.size, &n);
		dest.Check("Scanf %s");
		break;
	}
	case 3:
	{
		char c = 0, d = 0;
		buffer.Scanf("%c%c", &c, &d);
		break;
	}
	case 4:
	{
		int n = 0;
		buffer.Scanf("key \"%d\"", &n);
		break;
	}
	case 5:
	{
		Destination dest(sizes[rng.Below(6)]);
		buffer.GetString(dest.Data(), dest.size);
		dest.Check("GetString");
		break;
	}
	case 6:
		buffer.GetString(nullptr, 0);
		break;
	case 7:
	{
		int len = buffer.PeekStringLength();
		if (len >= 0)
		{
			ASSERT_LT(len, buffer.GetBytesRemaining());
			ASSERT_EQ(buffer.Base()[buffer.TellGet() + len], 0);
		}
		break;
	}
	case 8:
		buffer.EatWhiteSpace();
		break;
	case 9:
		buffer.GetInt();
		buffer.GetFloat();
		break;
	case 10:
		buffer.GetUnsignedChar();
		buffer.GetUnsignedInt();
		break;
	default:
	{
		const CByteBuffer::SeekType_t origins[] = {CByteBuffer::SEEK_HEAD, CByteBuffer::SEEK_CURRENT,
												   CByteBuffer::SEEK_TAIL};
		int offset = static_cast<int>(rng.Below(static_cast<size_t>(buffer.TellPut()) + 3)) - 1;
		buffer.SeekGet(origins[rng.Below(3)], rng.OneIn(8) ? INT32_MIN : offset);
		break;
	}
	}
	CheckPositions(buffer);
}

void ReadAll(const std::string& input, qvfuzz::Rng& rng, bool text)
{
	std::unique_ptr<unsigned char[]> memory = ExactCopy(input);
	const int size = static_cast<int>(input.size());
	CByteBuffer buffer(memory.get(), size, text, size);
	for (int step = 0; step < 48 && buffer.IsValid(); ++step)
		RandomRead(buffer, rng);
	// Errors are sticky: once read past its end, nothing more comes out.
	if (!buffer.IsValid())
	{
		int before = buffer.TellGet();
		int n = 7;
		EXPECT_EQ(buffer.Scanf("%d", &n), 0);
		EXPECT_EQ(buffer.GetInt(), 0);
		EXPECT_EQ(buffer.TellGet(), before);
	}
}

TEST(ByteBufferFuzz, TextReadsOfMutatedTextStayInsideTheData)
{
	std::vector<std::string> seeds = {
		"12 -7 0x1F 3.5 , -2.25e3 name = 42\n",
		"key \"17\" word\tanother\r\n 4294967295 -2147483648 2147483647",
		"   \t\n  1e39 , nan inf 0.000001 ab=cd=9 %n%n",
	};
	qvfuzz::Campaign campaign(seeds, qvfuzz::Mutator({"=", ",", "key ", "0x", "+", "e", "1e"}));
	int inputs = campaign.Run(qvfuzz::Iterations(3000),
							  [](const std::string& input, qvfuzz::Rng& rng) { ReadAll(input, rng, true); });
	EXPECT_GT(inputs, qvfuzz::Iterations(3000));
}

TEST(ByteBufferFuzz, BinaryReadsOfMutatedRecordsStayInsideTheData)
{
	CByteBuffer writer;
	writer.PutString("name");
	writer.PutInt(-5);
	writer.PutFloat(2.5f);
	writer.PutUnsignedChar(200);
	writer.PutString("");
	writer.PutString("a longer string to cut short");
	writer.PutUnsignedInt(0xFFFFFFFFu);
	std::vector<std::string> seeds = {
		std::string(reinterpret_cast<const char*>(writer.Base()), static_cast<size_t>(writer.TellPut())),
		std::string("\0\0\0\0abc", 7),
	};
	qvfuzz::Campaign campaign(seeds);
	int inputs = campaign.Run(qvfuzz::Iterations(3000),
							  [](const std::string& input, qvfuzz::Rng& rng) { ReadAll(input, rng, false); });
	EXPECT_GT(inputs, qvfuzz::Iterations(3000));
}
} // namespace
