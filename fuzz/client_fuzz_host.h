#pragma once
// For targets that link the client's objects and run them under the in-process host
// (with server.so from the build, as the client's tests do): a host started on a level
// of the sample game with its client slots connected. The target defines
// QV_FUZZ_BINARY_DIR and links brodel1, the client objects and qvhost_lib.
#include <string>

#include "brodel1/interface/interface.h"
#include "fuzz/fuzz_support.h"
#include "platform/host/qvhost.h"
#include "platform/quenlib/commandline.h"

namespace qvfuzz
{
inline CQvHost* StartClientHost(const char* map, int maxClients)
{
	CommandLine()->CreateCmdLine("qvhost -textmode");
	auto* made = new CQvHost;
	HostOptions options;
	options.binDir = std::string(QV_FUZZ_BINARY_DIR) + "/bin";
	options.gameDir = SourceDir() + "/game";
	options.clientFactory = CreateInterface;
	options.connectClients = true;
	options.maxClients = maxClients;
	QV_FUZZ_CHECK(made->Load(options) && made->StartGame() && made->StartLevel(map));
	// The level ends at exit before the libraries' own statics go (this is made after
	// them): an entity only the server's entity list holds would otherwise be left
	// unreachable once that list is destroyed, and reported as a leak.
	static struct LevelEnder
	{
		CQvHost* host = nullptr;
		~LevelEnder()
		{
			if (host)
				host->EndLevel();
		}
	} ender;
	ender.host = made;
	return made;
}
} // namespace qvfuzz
