// The suit sample through the qvhost program: the sprint key before and after
// the suit, the suit power falling while sprinting and holding while sprinting
// in place, the normal and walking speeds, and the give-everything impulse
// refused at "sv_cheats" 0 and handing out ammunition at 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"

namespace
{
struct SuitRun
{
	std::string out;
	std::map<int, float> speed;		// report tick: the player's x velocity
	std::map<int, float> suitPower; // tick: the suit power sent that tick
	int ammoSent = 0;				// ammunition counts above 0 sent after the impulse
	int missingWeapons = 0;
};

SuitRun RunSample(int cheats)
{
	qv::ProgramResult r = qv::RunProgram(qv::BuiltProgram("qvhost"),
										 {"--game", qv::SourceDir() + "/game", "--map", "suit_demo", "--ticks", "700",
										  "--net", "+sv_cheats", std::to_string(cheats)});
	EXPECT_EQ(r.status, 0) << r.err;
	SuitRun run{r.out, {}, {}, 0, 0};
	std::istringstream lines(r.out);
	std::string line;
	while (std::getline(lines, line))
	{
		std::istringstream words(line);
		std::string a, b, c;
		words >> a >> b >> c;
		if (a == "report" && b == "tick")
		{
			const size_t at = line.find("velocity ");
			run.speed[std::atoi(c.c_str())] = std::strtof(line.c_str() + at + 9, nullptr);
		}
		else if (a == "net:" && line.find("m_flSuitPower") != std::string::npos)
		{
			run.suitPower[std::atoi(c.c_str())] = std::strtof(line.substr(line.rfind(' ')).c_str(), nullptr);
		}
		else if (a == "net:" && std::atoi(c.c_str()) >= 640 && line.find("m_iAmmo") != std::string::npos &&
				 std::atoi(line.substr(line.rfind(' ')).c_str()) > 0)
		{
			++run.ammoSent;
		}
		else if (line.find("NULL Ent in GiveNamedItem!") != std::string::npos)
		{
			++run.missingWeapons;
		}
	}
	return run;
}

// The last suit power sent at or before the tick.
float PowerAt(const SuitRun& run, int tick)
{
	auto it = run.suitPower.upper_bound(tick);
	return it == run.suitPower.begin() ? -1.0f : std::prev(it)->second;
}
} // namespace

TEST(SuitDemo, SpeedsSuitPowerAndTheCheatImpulse)
{
	const SuitRun refused = RunSample(0);
	const SuitRun allowed = RunSample(1);
	for (const SuitRun* run : {&refused, &allowed})
	{
		const std::map<int, float> speeds = {{260, 150.0f}, {360, 320.0f}, {440, 190.0f}, {600, 150.0f}};
		for (const auto& [tick, speed] : speeds)
			EXPECT_NEAR(run->speed.at(tick), speed, 0.01f) << "tick " << tick << "\n" << run->out.substr(0, 3000);
		EXPECT_FLOAT_EQ(PowerAt(*run, 260), 100.0f) << "no suit: the sprint key does nothing";
		EXPECT_NEAR(PowerAt(*run, 360), 100.0f - 12.5f * 80 * 0.015f, 0.2f) << "sprinting: 12.5 a second";
		EXPECT_FLOAT_EQ(PowerAt(*run, 520), PowerAt(*run, 480)) << "sprinting in place costs nothing";
	}
	EXPECT_EQ(refused.ammoSent, 0);
	EXPECT_EQ(refused.missingWeapons, 0);
	EXPECT_GE(allowed.ammoSent, 5);
	EXPECT_EQ(allowed.missingWeapons, 0) << "all eleven weapons exist";
}
