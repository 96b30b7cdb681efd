// Mutated map entity texts through whole level starts in-process: each is
// written as a map of a scratch game folder, the level is started, run for a
// few ticks (so mutated outputs fire) and ended. A fatal report is a fine end
// for a bad map; the next level must start and run as usual after it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_mutation_fuzz.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/mapentities.h"

namespace
{
// A sample map, or a test map ("tests/NAME") from the tests' own folder.
std::string ReadMap(const std::string& name)
{
	bool own = name.rfind("tests/", 0) == 0;
	std::ifstream in(qv::SourceDir() + (own ? "/server/entry/testdata/maps/" : "/game/maps/") + name + ".ent",
					 std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

int CountEntities()
{
	int count = 0;
	for (CBaseEntity* e = gEntList.FirstEnt(); e; e = gEntList.NextEnt(e))
		++count;
	return count;
}

// A game folder of the test's own ahead of the real one, holding "maps/fuzz.ent".
class ScratchMaps
{
public:
	ScratchMaps()
	{
		char folder[] = "/tmp/qv_mapfuzz_XXXXXX";
		if (!mkdtemp(folder))
			return;
		m_root = folder;
		EXPECT_EQ(system(("mkdir -p '" + m_root + "/maps'").c_str()), 0);
		TestHost(); // loads the host, which sets its own search paths first
		HostFileSystem().AddSearchPath(m_root.c_str(), "GAME", true);
	}
	~ScratchMaps()
	{
		// The search path stays but finds nothing once the folder is gone.
		if (!m_root.empty())
		{
			EXPECT_EQ(system(("rm -rf '" + m_root + "'").c_str()), 0);
		}
	}
	bool Ok() const { return !m_root.empty(); }
	void Write(const std::string& text) const
	{
		std::ofstream(m_root + "/maps/fuzz.ent", std::ios::binary | std::ios::trunc) << text;
	}

private:
	std::string m_root;
};

TEST(MapEntitiesFuzz, MutatedMapsStartOrFailAndTheNextLevelStillRuns)
{
	std::vector<std::string> seeds;
	for (const char* name : {"office1", "logic_demo", "logic_counter", "tests/spawnorder", "tests/templates"})
		seeds.push_back(ReadMap(name));
	seeds.push_back(
		"{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"io_probe\"\n\"targetname\" \"a\"\n"
		"\"origin\" \"1 2 3\"\n\"angles\" \"0 90 0\"\n\"OnEvent\" \"b,Record,x,0.1,-1\"\n"
		"\"globalname\" \"g\"\n\"spawnflags\" \"3\"\n}\n{\n\"classname\" \"io_probe\"\n\"targetname\" \"b\"\n"
		"\"parentname\" \"a\"\n}\n");
	// Filters asking each other, a master, switches and a counter with a bad start.
	seeds.push_back(
		"{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"filter_multi\"\n\"targetname\" \"f\"\n"
		"\"Filter01\" \"f\"\n\"Filter02\" \"g\"\n}\n{\n\"classname\" \"filter_multi\"\n\"targetname\" \"g\"\n"
		"\"FilterType\" \"1\"\n\"Filter01\" \"f\"\n\"OnPass\" \"m,Use\"\n}\n{\n\"classname\" \"multisource\"\n"
		"\"targetname\" \"m\"\n\"globalstate\" \"x\"\n}\n{\n\"classname\" \"math_counter\"\n\"startvalue\" \"-9e99z\"\n"
		"\"max\" \"-1\"\n\"OutValue\" \"f,TestActivator\"\n}\n{\n\"classname\" \"logic_navigation\"\n"
		"\"navprop\" \"\"\n\"target\" \"*\"\n\"spawnflags\" \"1\"\n}\n{\n\"classname\" \"logic_measure_movement\"\n"
		"\"MeasureTarget\" \"!player\"\n\"MeasureType\" \"7\"\n}\n");
	for (const std::string& s : seeds)
		ASSERT_FALSE(s.empty());

	ScratchMaps maps;
	ASSERT_TRUE(maps.Ok());

	qvfuzz::Mutator mutator({"{\n",
							 "}\n",
							 "\"classname\" \"io_probe\"\n",
							 "\"classname\" \"worldspawn\"\n",
							 "\"classname\" \"point_template\"\n",
							 "\"classname\" \"handle_dummy\"\n",
							 "\"classname\" \"logic_case\"\n",
							 "\"classname\" \"filter_multi\"\n",
							 "\"classname\" \"logic_timer\"\n",
							 "\"Filter01\" \"",
							 "\"startvalue\" \"",
							 "\"RefireTime\" \"",
							 "\"classname\" \"\"\n",
							 "\"targetname\" \"",
							 "\"parentname\" \"",
							 "\"origin\" \"",
							 "\"angles\" \"",
							 "\"OnEvent\" \"",
							 "\"OnUser1\" \"",
							 "\"Template01\" \"",
							 "\"globalname\" \"",
							 "\"spawnflags\" \"",
							 "\"model\" \"",
							 "\"world_mins\" \"",
							 "\"world_maxs\" \"",
							 "!self,",
							 "!activator,",
							 ",Kill,,0,1",
							 ",AddOutput,OnUser1 a:Kill::0:-1",
							 ",Record,,1e30,",
							 "*",
							 "&0001",
							 "// "});
	int fatal = 0, started = 0, failures = 0;
	qvfuzz::Campaign campaign(seeds, mutator);
	int inputs = campaign.Run(qvfuzz::Iterations(300),
							  [&](const std::string& input, qvfuzz::Rng& rng)
							  {
								  maps.Write(input);
								  qv::LogCapture quiet;
								  TestHost().EndLevel();
								  try
								  {
									  if (TestHost().StartLevel("fuzz"))
									  {
										  ++started;
										  TestHost().RunTicks(1 + static_cast<int>(rng.Below(3)));
									  }
								  }
								  catch (const qv::FatalError&)
								  {
									  ++fatal;
								  }
								  TestHost().EndLevel();

								  // Every so often the process proves itself: a good level starts clean.
								  if (rng.OneIn(16))
								  {
									  bool ok = TestHost().StartLevel("tests/spawnorder");
									  bool spawned = ok && gEntList.FindEntityByName(nullptr, "grandparent") != nullptr;
									  TestHost().RunTicks(1);
									  TestHost().EndLevel();
									  bool empty = CountEntities() == 0;
									  if (!(ok && spawned && empty) && failures++ < 3)
										  ADD_FAILURE()
											  << "a good level after input " << qvfuzz::Printable(input) << ": started "
											  << ok << ", spawned " << spawned << ", entities left " << CountEntities();
								  }
							  });
	EXPECT_EQ(failures, 0);
	if (!qvfuzz::Replaying())
	{
		EXPECT_GT(inputs, 300);
	}
	EXPECT_GT(started, 0);
	EXPECT_GT(fatal, 0);
}

// A level whose start stopped at a fatal report is shut down by the next end,
// so the level after it starts on an empty entity list.
TEST(MapEntitiesFuzz, LevelAfterAFatalStartStartsClean)
{
	ScratchMaps maps;
	ASSERT_TRUE(maps.Ok());
	const struct
	{
		const char* map;
		const char* fatal;
	} cases[] = {
		// The world and a probe are spawned before the block without a class stops the start.
		{"{ \"classname\" \"worldspawn\" } { \"classname\" \"io_probe\" \"targetname\" \"p\" } { \"targetname\" \"x\" "
		 "}",
		 "classname missing from entity!"},
		{"{ \"classname\" \"worldspawn\" } { \"classname\" \"io_probe\" } stray",
		 "MapEntity_ParseAllEntities: found stray when expecting {"},
	};
	for (const auto& c : cases)
	{
		maps.Write(c.map);
		qv::LogCapture quiet;
		TestHost().EndLevel();
		std::string fatal;
		try
		{
			TestHost().StartLevel("fuzz");
		}
		catch (const qv::FatalError& error)
		{
			fatal = error.what();
		}
		EXPECT_NE(fatal.find(c.fatal), std::string::npos) << fatal;
		TestHost().EndLevel();
		EXPECT_EQ(CountEntities(), 0);
		ASSERT_TRUE(TestHost().StartLevel("tests/spawnorder")) << TestHost().LastError();
		EXPECT_NE(gEntList.FindEntityByName(nullptr, "grandparent"), nullptr);
		TestHost().EndLevel();
	}
}
// A second world is damaged map data: its block is skipped with a warning and the level starts on the first.
TEST(MapEntitiesFuzz, ASecondWorldIsSkipped)
{
	ScratchMaps maps;
	ASSERT_TRUE(maps.Ok());
	maps.Write("{ \"classname\" \"worldspawn\" }\n{ \"classname\" \"WorldSpawn\" \"targetname\" \"again\" }\n"
			   "{ \"classname\" \"io_probe\" \"targetname\" \"p\" }");
	qv::LogCapture log;
	TestHost().EndLevel();
	ASSERT_TRUE(TestHost().StartLevel("fuzz")) << TestHost().LastError();
	EXPECT_TRUE(log.Contains("MapEntity_ParseEntity: a second worldspawn, skipped")) << log.Text();
	EXPECT_NE(gEntList.FindEntityByName(nullptr, "p"), nullptr) << "the blocks after it are read";
	EXPECT_EQ(gEntList.FindEntityByName(nullptr, "again"), nullptr);
	TestHost().EndLevel();
}
} // namespace
