// The model sound repository ("mod/modelsounds.cache") as the cache reads it when
// it starts, with the server in-process under the host. What it keeps names
// sounds the sound emitter knows; what it then writes reads back whole at the
// next start, without being discarded.
#include <sys/stat.h>
#include <utime.h>

#include <fstream>
#include <string>

#include "brodel1/interface/interface.h"
#include "fuzz/fuzz_support.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/soundscripts.h"
#include "platform/host/host_services.h"
#include "platform/host/host_studiomodel.h"
#include "platform/host/host_writeroot.h"
#include "platform/host/qvhost.h"
#include "server/entity/modelsoundscache.h"
#include "server/entry/engine_interfaces.h"

namespace
{
std::string g_log;
void KeepSpew(LogKind, int, const char* text) { g_log += text; }

// A game folder of its own (the sample one's files linked in) with one model, door.mdl. It has
// no sound manifest, so the sounds and the checksum of the scripts stay the four the seeds name
// and the one they carry.
std::string Repository()
{
	static const std::string path = []
	{
		const std::string root = qvfuzz::ScratchFolder("modelsounds", {"game", "game/models", "game/scripts", "bin"});
		const std::string game = qvfuzz::SourceDir() + "/game";
		qvfuzz::LinkFolder(game, root + "/game", {"models", "scripts"});
		qvfuzz::LinkFolder(game + "/scripts", root + "/game/scripts", {"game_sounds_manifest.txt"});
		// The host keeps its caches in a game folder outside the checkout itself, in its mod/.
		const std::string writeRoot = HostWriteRoot(root + "/game", root + "/bin");
		QV_FUZZ_CHECK(mkdir((writeRoot + "/mod").c_str(), 0755) == 0);

		// Never destroyed: the process ends with the game still loaded, as in a fuzzing run.
		CQvHost& host = *new CQvHost;
		HostOptions options;
		options.binDir = root + "/bin";
		options.gameDir = root + "/game";
		options.serverFactory = CreateInterface;
		options.serverOnly = true;
		QV_FUZZ_CHECK(host.Load(options));
		host.SoundEmitter().m_names = {"Door.Open", "Door.Close", "Gun.Fire", "NPC_CombineS.FootstepLeft"};
		host.SoundEmitter().m_checksum = 0xC0FFEE;
		CHostStudioModelBuilder door("door.mdl");
		door.AddEvent(door.AddSequence("open"), 1004, 0, "Door.Open");
		door.AddEvent(0, 1004, 0, "Door.Close");
		host.ModelInfo().SetStudioModel("models/door.mdl", door.Build());
		std::ofstream(root + "/game/models/door.mdl") << "model";
		utimbuf times{1000, 1000};
		utime((root + "/game/models/door.mdl").c_str(), &times);
		QV_FUZZ_CHECK(host.StartGame());
		return writeRoot + "/mod/modelsounds.cache";
	}();
	return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	const std::string repository = Repository();
	LogOutputFn previous = SpewOutputFunc(KeepSpew);
	g_ModelSoundsCache.Shutdown();
	std::ofstream(repository, std::ios::binary | std::ios::trunc)
		.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
	g_ModelSoundsCache.Init();
	for (const char* name : {"models/door.mdl", "models/gone.mdl", "MODELS/DOOR.MDL", "models/none.mdl"})
	{
		if (const CModelSoundCache* entry = g_ModelSoundsCache.Get(name))
		{
			for (int32_t index : entry->sounds)
				QV_FUZZ_CHECK(soundemitterbase->GetSoundName(index) != nullptr);
		}
	}
	const int count = g_ModelSoundsCache.Count();
	const bool dirty = g_ModelSoundsCache.IsDirty();
	g_ModelSoundsCache.Shutdown();
	g_log.clear();
	g_ModelSoundsCache.Init();
	QV_FUZZ_CHECK(g_log.find("Discarding") == std::string::npos);
	QV_FUZZ_CHECK(!dirty || g_ModelSoundsCache.Count() == count);
	SpewOutputFunc(previous);
	return 0;
}
