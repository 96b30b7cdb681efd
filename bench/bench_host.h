#pragma once
// The host the in-process benchmarks run under: started once with the sample
// game's "office1" level; null when it cannot start.
#include <string>

#include "brodel1/interface/interface.h"
#include "platform/host/qvhost.h"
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
	if (!h->Load(options) || !h->StartGame() || !h->StartLevel(map))
		return nullptr;
	return h;
}

inline CQvHost* BenchHost()
{
	static CQvHost* host = StartBenchHost("office1", false);
	return host;
}

// The same with this program's client and server.so beside it, the client started
// with "-textmode" and client 1 connected.
inline CQvHost* ClientBenchHost()
{
	static CQvHost* host = []() -> CQvHost*
	{
		CommandLine()->CreateCmdLine("qvhost -textmode");
		CQvHost* h = new CQvHost;
		HostOptions options;
		options.binDir = std::string(QV_DEFAULT_BINARY_DIR) + "/bin";
		options.gameDir = std::string(QV_DEFAULT_SOURCE_DIR) + "/game";
		options.clientFactory = CreateInterface;
		options.connectClients = true;
		if (!h->Load(options) || !h->StartGame() || !h->StartLevel("office1"))
			return nullptr;
		return h;
	}();
	return host;
}
