#pragma once
// The host the in-process server benchmarks run under: started once with the
// sample game's "office1" level; null when it cannot start.
#include <string>

#include "brodel1/interface/interface.h"
#include "platform/host/qvhost.h"

inline CQvHost* BenchHost()
{
	static CQvHost* host = []
	{
		CQvHost* h = new CQvHost;
		HostOptions options;
		options.binDir = std::string(QV_DEFAULT_BINARY_DIR) + "/bin";
		options.gameDir = std::string(QV_DEFAULT_SOURCE_DIR) + "/game";
		options.serverFactory = CreateInterface;
		if (!h->Load(options) || !h->StartGame() || !h->StartLevel("office1"))
			return static_cast<CQvHost*>(nullptr);
		return h;
	}();
	return host;
}
