// A map's entity text through a whole level start under the in-process host: the
// level starts, runs a few ticks, every entity's outputs are fired through the
// console as a player would ("ent_fire"), the level runs on and ends. A map that
// is not entity text ends in the loader's fatal report, as it should; after each
// such report a good level must start and run, proving the server recovered.
#include <stdlib.h>

#include <fstream>
#include <string>

#include "brodel1/interface/interface.h"
#include "fuzz/fuzz_support.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "server/entity/entitylist.h"

namespace
{
struct Level
{
	CQvHost host;
	std::string scratch; // a game folder of our own ahead of the sample one, holding maps/fuzz.ent
};

Level& TheLevel()
{
	static Level* level = []
	{
		auto* made = new Level;
		char folder[] = "/tmp/qv_map_level_fuzz_XXXXXX";
		if (!mkdtemp(folder))
			qvfuzz::Broken("a scratch folder", __FILE__, __LINE__);
		made->scratch = folder;
		if (system(("mkdir -p '" + made->scratch + "/maps' '" + made->scratch + "/bin'").c_str()) != 0)
			qvfuzz::Broken("a scratch folder", __FILE__, __LINE__);
		HostOptions options;
		options.binDir = made->scratch + "/bin";
		options.gameDir = qvfuzz::SourceDir() + "/game";
		options.serverFactory = CreateInterface;
		options.serverOnly = true;
		QV_FUZZ_CHECK(made->host.Load(options) && made->host.StartGame());
		HostFileSystem().AddSearchPath(made->scratch.c_str(), "GAME", true);
		return made;
	}();
	return *level;
}

void Console(const char* line)
{
	HostConsole().AddText(line);
	HostConsole().Execute();
}

int CountEntities()
{
	int count = 0;
	for (CBaseEntity* e = gEntList.FirstEnt(); e; e = gEntList.NextEnt(e))
		++count;
	return count;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	Level& level = TheLevel();
	std::ofstream(level.scratch + "/maps/fuzz.ent", std::ios::binary | std::ios::trunc)
		.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

	bool fatal = false;
	try
	{
		if (level.host.StartLevel("fuzz"))
		{
			level.host.RunTicks(2);
			Console("ent_fire * FireUser1\nent_fire * FireUser2\nent_fire * Trigger\nent_fire * Use\n");
			level.host.RunTicks(3);
		}
	}
	catch (const qvfuzz::FatalReport&)
	{
		fatal = true;
	}
	level.host.EndLevel();
	QV_FUZZ_CHECK(CountEntities() == 0);

	if (fatal)
	{
		QV_FUZZ_CHECK(level.host.StartLevel("office1"));
		level.host.RunTicks(1);
		level.host.EndLevel();
		QV_FUZZ_CHECK(CountEntities() == 0);
	}
	return 0;
}
