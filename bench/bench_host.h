#pragma once
// The host the in-process benchmarks run under: started once with the sample
// game's "office1" level; null when it cannot start.
#include <string>
#include <vector>

#include "brodel1/interface/interface.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/quenlib/commandline.h"

// A host on one level of the sample game, with its client slots connected when asked.
inline CQvHost* StartBenchHost(const char* map, bool connectClients, int maxClients = 1)
{
	CQvHost* h = new CQvHost;
	HostOptions options;
	options.binDir = std::string(QV_DEFAULT_BINARY_DIR) + "/bin";
	options.gameDir = std::string(QV_DEFAULT_SOURCE_DIR) + "/game";
	options.serverFactory = CreateInterface;
	options.connectClients = connectClients;
	options.maxClients = maxClients;
	// As the program runs: nothing kept for a test to read afterwards.
	options.keepRecords = false;
	if (!h->Load(options) || !h->StartGame() || !h->StartLevel(map))
		return nullptr;
	// A level whose node-graph file is not current has its graph built a second in; until then no NPC thinks
	// and no node search runs, so the benchmarks begin a second and a half into the level.
	const float interval = h->Globals().interval_per_tick > 0.0f ? h->Globals().interval_per_tick : 0.015f;
	h->RunTicks(static_cast<int>(1.5f / interval) + 1);
	return h;
}

// A benchmark's function runs several times (a probe, then its rounds): a floor it lays in
// the host's world is laid once, or the copies stacked in one place make each trace there
// test them all.
inline void AddWorldBoxOnce(CHostEngineTrace& trace, const Vector& mins, const Vector& maxs, int contents)
{
	for (const CHostEngineTrace::WorldBox& box : trace.World())
		if (box.mins == mins && box.maxs == maxs && box.contents == contents)
			return;
	trace.AddWorldBox(mins, maxs, contents);
}

inline CQvHost* BenchHost()
{
	static CQvHost* host = StartBenchHost("office1", false);
	return host;
}

// The same with this program's client and server.so beside it, the client started
// with "-textmode" and client 1 connected.
inline CQvHost* ClientBenchHostOn(const char* map, int ticks, int maxClients = 1, void (*beforeLevel)() = nullptr);
inline CQvHost* ClientBenchHost()
{
	static CQvHost* host = ClientBenchHostOn("office1", 0);
	return host;
}

// The movement benchmarks' world: a floor and 199 pillars in a grid, with a clear lane
// along y = 0 from x = -3000 to 3000.
inline void BuildPillarWorld(CHostEngineTrace& trace)
{
	trace.ClearWorld();
	trace.AddWorldBox(Vector(-4096, -4096, -16), Vector(4096, 4096, 0), 1);
	for (int i = 0; i < 199; ++i)
	{
		const float x = -2000.0f + 200.0f * static_cast<float>(i % 20),
					y = 100.0f + 200.0f * static_cast<float>(i / 20);
		trace.AddWorldBox(Vector(x, y, 0), Vector(x + 40, y + 40, 96), 1);
	}
}

// Ends the host's level at the program's teardown, before the services its entities were made
// with are released.
inline void EndLevelAtExit(CQvHost* host)
{
	static struct LevelEnd
	{
		std::vector<CQvHost*> hosts;
		~LevelEnd()
		{
			for (CQvHost* h : hosts)
				h->EndLevel();
		}
	} levelEnd;
	if (host)
		levelEnd.hosts.push_back(host);
}

// A client host like ClientBenchHost's on another level of the sample game, run for ticks; with
// maxClients slots, and beforeLevel run once the game started and before the level does (to set
// the console variables a level reads at its start).
inline CQvHost* ClientBenchHostOn(const char* map, int ticks, int maxClients, void (*beforeLevel)())
{
	CommandLine()->CreateCmdLine("qvhost -textmode");
	CQvHost* h = new CQvHost;
	HostOptions options;
	options.binDir = std::string(QV_DEFAULT_BINARY_DIR) + "/bin";
	options.gameDir = std::string(QV_DEFAULT_SOURCE_DIR) + "/game";
	options.clientFactory = CreateInterface;
	options.connectClients = true;
	options.maxClients = maxClients;
	// As the program runs: nothing kept for a test to read afterwards.
	options.keepRecords = false;
	if (!h->Load(options) || !h->StartGame())
		return nullptr;
	if (beforeLevel)
		beforeLevel();
	if (!h->StartLevel(map))
		return nullptr;
	if (ticks > 0)
		h->RunTicks(ticks);
	return h;
}
