#include "fuzz/fuzz_host.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "brodel1/interface/interface.h"
#include "fuzz/fuzz_support.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_gameevents.h"
#include "platform/host/qvhost.h"
#include "server/entity/ehandle.h"
#include "server/entity/entitylist.h"
#include "server/entity/eventqueue.h"
#include "server/entry/util.h"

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
		// The host's records are for tests to read: kept, they grew with every input, and
		// libFuzzer checks for leaks after each input that left more blocks than it freed.
		options.keepRecords = false;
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

struct Standing
{
	std::string map;                  // empty: no standing level runs
	std::vector<EHANDLE> entities;    // the level's own, as it stood before any input
	std::vector<int> clients;         // the clients connected then
	int inputs = 0;                   // run on it since it started
};

// What a level keeps for its whole life, such as the pooled strings an input's names add (at most
// 65535 of them), must not fill from input to input: the level starts afresh after this many.
constexpr int kInputsOfAStandingLevel = 4096;

Standing& TheStanding()
{
	static Standing* standing = new Standing;
	return *standing;
}

bool SameEntities(const std::vector<EHANDLE>& entities)
{
	int count = 0;
	for (const EHANDLE& entity : entities)
	{
		if (!entity.Get())
			return false;
		++count;
	}
	return count == gEntList.NumberOfEntities();
}
} // namespace

CQvHost& Host() { return TheHosted().host; }
const std::string& HostScratch() { return TheHosted().scratch; }

CQvHost& StandingLevel(const char* map, int players)
{
	CQvHost& host = Host();
	Standing& standing = TheStanding();
	if (standing.map == map)
		return host;
	host.EndLevel();
	QV_FUZZ_CHECK(NoEntities());
	QV_FUZZ_CHECK(host.StartLevel(map));
	for (int client = 1; client <= players; ++client)
		QV_FUZZ_CHECK(host.Clients().Connect(client, client == 1 ? "Player" : "Player2"));
	// What the start left waiting runs now, so that the level an input meets is the same each time.
	host.RunTicks(1);
	g_EventQueue.Clear();
	gEntList.CleanupDeleteList();
	standing = Standing{map, {}, {}};
	for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
		standing.entities.push_back(entity);
	for (int client = 1; client <= 32; ++client)
		if (host.Clients().IsConnected(client))
			standing.clients.push_back(client);
	return host;
}

void ResetStandingLevel(bool afterFatalReport)
{
	CQvHost& host = Host();
	Standing& standing = TheStanding();
	if (standing.map.empty())
	{
		EndLevelAndProve(afterFatalReport);
		return;
	}
	if (afterFatalReport)
	{
		// The standing level started and run again proves the server recovered.
		const std::string map = standing.map;
		const int players = static_cast<int>(standing.clients.size());
		standing.map.clear();
		StandingLevel(map.c_str(), players);
		return;
	}
	for (int client = 1; client <= 32; ++client)
		if (host.Clients().IsConnected(client) &&
			std::find(standing.clients.begin(), standing.clients.end(), client) == standing.clients.end())
			host.Clients().Disconnect(client, "the input's run is over");
	// No client takes the user messages of a level without one, and the fired events' lines are
	// kept whatever the records' setting: what the input's run left in either goes with it.
	host.Clients().Messages().clear();
	host.GameEvents().m_firedLog.clear();
	g_EventQueue.Clear();
	// A removal can make an entity again: an actor taken out of its scenes asks for the scene
	// manager, which is made when it is first asked for. What it made goes in the next pass.
	for (int pass = 0; pass < 4; ++pass)
	{
		std::vector<CBaseEntity*> made;
		for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
			if (std::find(standing.entities.begin(), standing.entities.end(), EHANDLE(entity)) ==
				standing.entities.end())
				made.push_back(entity);
		if (made.empty())
			break;
		for (CBaseEntity* entity : made)
			UTIL_Remove(entity);
		gEntList.CleanupDeleteList();
	}
	// What the removals fired goes too.
	g_EventQueue.Clear();
	if (!SameEntities(standing.entities) || ++standing.inputs >= kInputsOfAStandingLevel)
		EndLevelAndProve(false);
}

void EndLevelAndProve(bool afterFatalReport)
{
	CQvHost& host = Host();
	TheStanding().map.clear();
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
