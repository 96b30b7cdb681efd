// The hazards sample through the qvhost program: a grenade beside the start, a
// ledge that only thuds, one that hurts, a pool that drowns at 10 a second once
// the suit's breather has run dry and 7 s of air are gone, and the reload a
// button asks for once the dead player has waited.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"

namespace
{
// The lines of text that start with prefix, in order.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix)
{
	std::vector<std::string> lines;
	size_t start = 0;
	while (start < text.size())
	{
		size_t end = text.find('\n', start);
		std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
		if (line.rfind(prefix, 0) == 0)
			lines.push_back(line);
		start = end == std::string::npos ? text.size() : end + 1;
	}
	return lines;
}

// The tick of each report line and the hurt events before it.
struct DemoRun
{
	std::string out;
	std::vector<std::string> timeline; // "hurt HEALTH" and "report TICK", in order
};

DemoRun RunDemo()
{
	qv::ProgramResult r = qv::RunProgram(
		qv::BuiltProgram("qvhost"), {"--game", qv::SourceDir() + "/game", "--map", "hazards_demo", "--ticks", "2360",
									 "--events", "--net", "+sv_cheats", "1", "+developer", "2", "+displaysoundlist", "1"});
	EXPECT_EQ(r.status, 0) << r.err;
	DemoRun run{r.out, {}};
	for (const std::string& line : LinesStartingWith(r.out, ""))
	{
		if (line.rfind("event player_hurt ", 0) == 0)
			run.timeline.push_back("hurt " + line.substr(line.find("health=") + 7, line.find(" priority") -
																					  line.find("health=") - 7));
		else if (line.rfind("report tick ", 0) == 0)
			run.timeline.push_back("report " + line.substr(12, line.find(" player") - 12));
		else if (line.rfind("qvhost: reload: ", 0) == 0)
			run.timeline.push_back("reload");
	}
	return run;
}
} // namespace

TEST(HazardsDemo, GrenadeFallsDrowningAndTheReload)
{
	DemoRun run = RunDemo();
	const std::vector<std::string> expected = {
		"hurt 77",	   // the hand grenade beside the start, halved at the easy skill
		"report 300",  // the 100-unit ledge: no hurt before this report
		"hurt 72",	   // the 256-unit ledge (falls are not scaled)
		"report 420",
		"hurt 62",	   // 10 s of the breather, 7 s of air, then 10 a second (nor is drowning)
		"report 1600",
		"hurt 52", "hurt 42", "hurt 32", "hurt 22", "hurt 12", "hurt 2",
		"report 2000",
		"hurt 0",
		"reload",	   // a button once the death wait is over
		"hurt 77",	   // the level again, its grenade again
	};
	EXPECT_EQ(run.timeline, expected) << run.out;

	int blasts = 0;
	for (const std::string& line : LinesStartingWith(run.out, "te CTEExplosion to=1 "))
		blasts += line.find(" m_vecOrigin[0]=48 ") != std::string::npos ? 1 : 0;
	EXPECT_EQ(blasts, 2) << "once per level start";
	EXPECT_EQ(LinesStartingWith(run.out, "  Added Sound! Type:1  Duration:3.000000").size(), 2u)
		<< "the blast is heard by NPCs";
}
