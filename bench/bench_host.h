#pragma once
// The host the in-process server benchmarks run under: started once with the
// sample game's "office1" level; null when it cannot start.
#include <string>

#include "brodel1/interface/interface.h"
#include "platform/host/qvhost.h"

// A host on one level of the sample game, with its client slots connected when asked.
inline CQvHost* StartBenchHost(const char* map, bool connectClients)
{
	CQvHost* h = new CQvHost;
	HostOptions options;
	options.binDir = std::string(QV_DEFAULT_BINARY_DIR) + "/bin";
	options.gameDir = std::string(QV_DEFAULT_SOURCE_DIR) + "/game";
	options.serverFactory = CreateInterface;
	options.connectClients = connectClients;
	if (!h->Load(options) || !h->StartGame() || !h->StartLevel(map))
		return nullptr;
	return h;
}

inline CQvHost* BenchHost()
{
	static CQvHost* host = StartBenchHost("office1", false);
	return host;
}
