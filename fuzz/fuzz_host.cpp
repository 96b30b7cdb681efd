#include "fuzz/fuzz_host.h"

#include <cstdlib>
#include <vector>

#include "brodel1/interface/interface.h"
#include "fuzz/fuzz_support.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/qvhost.h"
#include "server/entity/entitylist.h"

namespace qvfuzz
{
namespace
{
bool g_hostMade = false;

struct Hosted
{
	CQvHost host;
	std::string scratch;
};

Hosted& TheHosted()
{
	// Never destroyed: the run ends with the game loaded, as a fuzzing process does.
	static Hosted* hosted = []
	{
		auto* made = new Hosted;
		made->scratch = ScratchFolder("host", {"maps", "bin"});
		HostOptions options;
		options.binDir = made->scratch + "/bin";
		options.gameDir = SourceDir() + "/game";
		options.serverFactory = CreateInterface;
		options.serverOnly = true;
		QV_FUZZ_CHECK(made->host.Load(options) && made->host.StartGame());
		HostFileSystem().AddSearchPath(made->scratch.c_str(), "GAME", true);
		// Under libFuzzer no driver of ours ends the run (the replay driver ends
		// the level itself, below). The entity list is a global that empties
		// itself when the process ends while a target's level may still run: the
		// entities only that list held would look lost to the leak check at exit.
		// Ending the level from an exit handler is no cure (the pools it frees
		// into are gone by then), so what the list held is kept where the check
		// can see it.
		std::atexit(
			[]
			{
				static auto* live = new std::vector<CBaseEntity*>;
				for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
					live->push_back(entity);
			});
		g_hostMade = true;
		return made;
	}();
	return *hosted;
}

bool NoEntities() { return gEntList.FirstEnt() == nullptr; }
} // namespace

CQvHost& Host() { return TheHosted().host; }
const std::string& HostScratch() { return TheHosted().scratch; }

void EndLevelAndProve(bool afterFatalReport)
{
	CQvHost& host = Host();
	host.EndLevel();
	QV_FUZZ_CHECK(NoEntities());
	if (!afterFatalReport)
		return;
	QV_FUZZ_CHECK(host.StartLevel("office1"));
	host.RunTicks(1);
	host.EndLevel();
	QV_FUZZ_CHECK(NoEntities());
}
} // namespace qvfuzz

// The replay driver's end of the run. A target that keeps its level from input to input has
// it ended here, before the library's globals go at exit: the entity list is the only holder
// of edict-less entities, and once its storage is freed the leak checker takes them for lost.
extern "C" void QvFuzzReplayDone()
{
	if (qvfuzz::g_hostMade)
		qvfuzz::EndLevelAndProve(false);
}
