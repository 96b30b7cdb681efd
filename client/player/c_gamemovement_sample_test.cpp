// The movement sample as a user runs it with the client loaded: the client's
// copy of the player stands where the server's reports it at the end of a lane.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"

TEST(MovementSample, TheClientsPlayerFollowsTheServersAlongTheRoute)
{
	// To the end of the wall lane: the player has stood still against the wall for a while.
	qv::ProgramResult r = qv::RunProgram(qv::BuiltProgram("qvhost"),
										 {"--game", qv::SourceDir() + "/game", "--map", "movement_demo", "--ticks",
										  "473", "--client-frames", "2", "--replay-cmds", "--net", "+sv_cheats", "1"});
	ASSERT_EQ(r.status, 0) << r.err;
	float server[3] = {}, client[3] = {};
	bool reported = false, held = false;
	std::string flags;
	std::istringstream lines(r.out);
	for (std::string line; std::getline(lines, line);)
	{
		if (std::sscanf(line.c_str(), "report tick 473 player 1 origin %f %f %f", &server[0], &server[1], &server[2]) ==
			3)
			reported = true;
		const size_t at = line.find(" entity 1 ");
		if (line.rfind("client: ", 0) == 0 && at != std::string::npos)
		{
			const size_t origin = line.find("origin ", at);
			held = origin != std::string::npos &&
				   std::sscanf(line.c_str() + origin, "origin %f %f %f", &client[0], &client[1], &client[2]) == 3;
			const size_t f = line.find(" flags ");
			flags = f == std::string::npos ? "" : line.substr(f + 1);
		}
	}
	ASSERT_TRUE(reported) << r.out.substr(0, 2000);
	ASSERT_TRUE(held);
	for (int axis = 0; axis < 3; ++axis)
		EXPECT_NEAR(client[axis], server[axis], 0.01f) << axis;
	EXPECT_EQ(flags, "flags 0x81 ducked 0 ducking 0 water 0 movetype 2") << "on the ground, a client's player, standing, dry, walking";
}
