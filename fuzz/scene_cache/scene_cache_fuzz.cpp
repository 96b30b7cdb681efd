// The scene repository ("mod/scene.cache") as the scene cache reads it when it
// starts, with the server in-process under the host. What it keeps is a
// length and sounds the sound emitter knows; what it then writes reads back
// whole at the next start, without being discarded.
#include <sys/stat.h>
#include <utime.h>

#include <cmath>
#include <fstream>
#include <string>

#include "brodel1/interface/interface.h"
#include "fuzz/fuzz_support.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/soundscripts.h"
#include "platform/host/host_services.h"
#include "platform/host/host_writeroot.h"
#include "platform/host/qvhost.h"
#include "server/entry/engine_interfaces.h"
#include "server/scenes/scenecache.h"

namespace
{
std::string g_log;
void KeepSpew(LogKind, int, const char* text) { g_log += text; }

void WriteScene(const std::string& path, const char* text)
{
	std::ofstream(path) << text;
	utimbuf times{1000, 1000};
	utime(path.c_str(), &times);
}

// A game folder of its own (the sample one's files linked in) with the two
// scenes the seeds were written from. It has no sound manifest, so the sounds and
// the checksum of the scripts stay the three the seeds name and the one they carry:
// with the sample game's, every seed was discarded for its checksum before its records.
std::string Repository()
{
	static const std::string path = []
	{
		const std::string root = qvfuzz::ScratchFolder("scene_cache", {"game", "game/scenes", "game/scripts", "bin"});
		const std::string game = qvfuzz::SourceDir() + "/game";
		qvfuzz::LinkFolder(game, root + "/game", {"scenes", "scripts"});
		qvfuzz::LinkFolder(game + "/scripts", root + "/game/scripts", {"game_sounds_manifest.txt"});
		// The host keeps its caches in a game folder outside the checkout itself, in its mod/.
		const std::string writeRoot = HostWriteRoot(root + "/game", root + "/bin");
		QV_FUZZ_CHECK(mkdir((writeRoot + "/mod").c_str(), 0755) == 0);
		WriteScene(root + "/game/scenes/clerk.vcd",
				   "actor \"clerk\" { channel \"audio\" {\n"
				   "event speak \"hello\" { time 0.5 2.0 param \"Clerk.Hello\" cctype \"cc_master\" cctoken "
				   "\"Clerk.Hello\" }\n"
				   "event speak \"bye\" { time 3.5 4.0 param \"Clerk.Bye\" } } }\n");
		WriteScene(root + "/game/scenes/short.vcd",
				   "actor \"clerk\" { channel \"audio\" { event speak \"hi\" { time 0 1.5 param \"Clerk.Again\" } } }\n");

		// Never destroyed: the process ends with the game still loaded, as in a fuzzing run.
		CQvHost& host = *new CQvHost;
		HostOptions options;
		options.binDir = root + "/bin";
		options.gameDir = root + "/game";
		options.serverFactory = CreateInterface;
		options.serverOnly = true;
		QV_FUZZ_CHECK(host.Load(options));
		host.SoundEmitter().m_names = {"Clerk.Hello", "Clerk.Again", "Clerk.Bye"};
		host.SoundEmitter().m_checksum = 0xC0FFEE;
		QV_FUZZ_CHECK(host.StartGame());
		return writeRoot + "/mod/scene.cache";
	}();
	return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	const std::string repository = Repository();
	LogOutputFn previous = SpewOutputFunc(KeepSpew);
	SceneCacheShutdown();
	std::ofstream(repository, std::ios::binary | std::ios::trunc)
		.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
	SceneCacheInit();
	for (const char* name : {"scenes/clerk.vcd", "scenes/short.vcd", "SCENES\\CLERK.VCD", "scenes/none.vcd"})
	{
		if (const CSceneCache* record = g_SceneCache.Get(name))
		{
			for (int index : record->m_SoundIndices)
				QV_FUZZ_CHECK(soundemitterbase->GetSoundName(index) != nullptr);
		}
		(void)GetSceneDuration(name);
	}
	const int count = g_SceneCache.Count();
	const bool dirty = g_SceneCache.IsDirty();
	SceneCacheShutdown();
	g_log.clear();
	SceneCacheInit();
	QV_FUZZ_CHECK(g_log.find("Discarding") == std::string::npos);
	QV_FUZZ_CHECK(!dirty || g_SceneCache.Count() == count);
	SpewOutputFunc(previous);
	return 0;
}
