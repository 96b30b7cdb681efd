// User messages are network data: random indices and payloads dispatched to
// hooks that read far more fields than any message holds. Reads past the end
// give zeros; nothing may crash or leave the payload.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/math/vector.h"
#include "client/entry/usermessages.h"
#include "platform/testing/qv_mutation_fuzz.h"
#include "platform/testing/qv_testing.h"

namespace
{
int g_hooksRun = 0;
// Adding what the hooks read to a global gives each result a use, so the reads are not dead code.
int64_t g_sink = 0;

// Every kind of read, many times over.
void ReadEverything(CBitBufferReader& message)
{
	++g_hooksRun;
	char text[64];
	Vector vector;
	QAngle angles;
	for (int i = 0; i < 8; ++i)
	{
		g_sink += message.ReadByte() + message.ReadChar() + message.ReadShort() + message.ReadWord();
		g_sink += message.ReadLong() + static_cast<int64_t>(message.ReadFloat() == 0.0f);
		// The widths run from 1 to 29 bits unsigned and from 1 to 22 bits signed, so they stay
		// within 32 bits while starting at many unaligned positions.
		g_sink += message.ReadUBitLong(1 + i * 4) + message.ReadSBitLong(1 + i * 3);
		message.ReadString(text, sizeof(text));
		message.ReadBitVec3Coord(vector);
		message.ReadBitAngles(angles);
		g_sink += static_cast<int64_t>(message.ReadBitNormal() > 0.0f) + message.ReadOneBit();
	}
	// Past the end, everything reads as zero.
	if (message.GetNumBitsLeft() <= 0)
	{
		EXPECT_EQ(message.ReadLong(), 0);
	}
}

void ReadAString(CBitBufferReader& message)
{
	++g_hooksRun;
	bool overflowed = false;
	char* text = message.ReadAndAllocateString(&overflowed);
	// An empty string adds 0 through its terminator, and a null result is skipped.
	g_sink += text ? static_cast<int64_t>(text[0]) : 0;
	// The hook owns the array it was given, so it must free it with delete[]; a null pointer is
	// allowed there.
	delete[] text;
}

std::string Frame(int32_t index, const std::string& payload)
{
	std::string frame(4, '\0');
	// The index goes out low byte first, as the campaign's lambda reads it back: 1 becomes 01 00
	// 00 00 and -1 becomes four FF bytes. The unsigned cast keeps the sign out of the shift.
	for (int i = 0; i < 4; ++i)
		frame[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(index) >> (8 * i));
	return frame + payload;
}
} // namespace

TEST(UserMessageFuzz, RandomIndicesAndPayloadsNeverCrash)
{
	CUserMessages registry;
	int first = registry.Register("FuzzFields", -1);
	registry.Register("FuzzString", -1);
	registry.Register("FuzzUnhooked", 0);
	registry.HookMessage("FuzzFields", ReadEverything);
	registry.HookMessage("FuzzFields", ReadAString);
	registry.HookMessage("FuzzString", ReadAString);

	// The seeds count on indices being handed out in order, so first + 1 is FuzzString and first +
	// 2 is FuzzUnhooked, while Count() is one past the last valid index.
	std::vector<std::string> seeds = {
		Frame(first, ""),
		Frame(first, std::string("\x07hello\0world\0", 13)),
		Frame(first + 1, std::string(300, 'a')),
		Frame(first + 2, "\x01\x02"),
		Frame(registry.Count(), "\xFF\xFF\xFF\xFF"),
		Frame(-1, "x"),
	};
	qvfuzz::Campaign campaign(seeds);
	int runs = campaign.Run(qvfuzz::Iterations(4000),
							[&](const std::string& input, qvfuzz::Rng&)
							{
								int32_t index = 0;
								// An input shorter than four bytes leaves the missing high bytes
								// of the index at 0 and has an empty payload.
								for (size_t i = 0; i < 4 && i < input.size(); ++i)
									index |= static_cast<int32_t>(static_cast<unsigned char>(input[i]) << (8 * i));
								std::string payload = input.size() > 4 ? input.substr(4) : std::string();
								CBitBufferReader reader("fuzz", payload.data(), static_cast<int32_t>(payload.size()));
								qv::LogCapture quiet;
								registry.DispatchUserMessage(index, reader);
							});
	EXPECT_GT(runs, 4000);
	EXPECT_GT(g_hooksRun, 0);
}
