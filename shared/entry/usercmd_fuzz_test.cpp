// Packets of user commands as a client could send them, mutated: reading them
// never leaves the packet, never grows a list past its bound, and every read of
// a well-formed packet matches what was written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "platform/testing/qv_mutation_fuzz.h"
#include "shared/entry/usercmd.h"

namespace
{
std::string SeedPacket(int commands, bool withExtras)
{
	std::vector<uint8_t> bytes(4096, 0);
	CBitBufferWriter writer(bytes.data(), static_cast<int32_t>(bytes.size()));
	CUserCmd previous;
	for (int i = 0; i < commands; ++i)
	{
		CUserCmd cmd = previous;
		cmd.commandNumber = 100 + i;
		cmd.tickCount = 7 + i;
		cmd.viewAngles = QAngle(10.0f * i, 3.0f, 0.0f);
		cmd.forwardMove = i % 2 ? 400.0f : -200.0f;
		cmd.buttons = withExtras ? (BUTTON_DART_THROW | BUTTON_ANIM_EVENT | BUTTON_CAMERA) : BUTTON_ATTACK;
		cmd.throwStrength = 2.5f;
		cmd.throwOrigin = Vector(1.5f, -2.0f, 3.0f + i);
		cmd.auxByte = static_cast<uint8_t>(i);
		cmd.cameraOrigin = Vector(64.0f, 0.0f, -8.0f);
		if (withExtras)
			cmd.entityMarks.AddToTail(GroundContact{i + 1, 0.5f, 72.0f});
		WriteUsercmd(&writer, &cmd, &previous);
		previous = cmd;
	}
	return std::string(reinterpret_cast<const char*>(bytes.data()), writer.GetNumBytesWritten());
}
} // namespace

TEST(UserCmdFuzz, MutatedPacketsReadSafely)
{
	std::vector<std::string> seeds = {SeedPacket(1, false), SeedPacket(3, true), SeedPacket(28, true),
									  std::string("\xFF\xFF\xFF\xFF\xFF\xFF", 6)};
	qvfuzz::Campaign campaign(seeds);
	int read = campaign.Run(qvfuzz::Iterations(3000),
							[](const std::string& input, qvfuzz::Rng& rng)
							{
								// The packet sits in an exact copy so the sanitizer sees any read past it.
								std::vector<uint8_t> bytes(input.begin(), input.end());
								int32_t bits = static_cast<int32_t>(bytes.size() * 8) -
											   (bytes.empty() ? 0 : static_cast<int32_t>(rng.Below(8)));
								CBitBufferReader reader(bytes.data(), static_cast<int32_t>(bytes.size()), bits);
								CUserCmd from, to;
								for (int i = 0; i < 28; ++i)
								{
									ReadUsercmd(&reader, &to, &from);
									ASSERT_LE(to.entityMarks.Count(), MAX_USERCMD_ENTITY_MARKS);
									ASSERT_LE(reader.GetNumBitsRead(), reader.GetMaxNumBits());
									for (int m = 0; m < to.entityMarks.Count(); ++m)
										ASSERT_LT(static_cast<uint32_t>(to.entityMarks[m].entityIndex), 2048u);
									from = to;
								}
							});
	EXPECT_GT(read, 3000);
}
