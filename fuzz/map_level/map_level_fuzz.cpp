// A map's entity text through a whole level start under the in-process host: the
// level starts, runs a few ticks, every entity's outputs are fired and templates
// spawned through the console as a player would ("ent_fire"), the level runs on
// and ends. A map that is not entity text ends in the loader's fatal report, as
// it should; after each such report a good level must start and run, proving
// the server recovered.
#include <fstream>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_support.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	CQvHost& host = qvfuzz::Host();
	std::ofstream(qvfuzz::HostScratch() + "/maps/fuzz.ent", std::ios::binary | std::ios::trunc)
		.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
	bool fatal = false;
	try
	{
		if (host.StartLevel("fuzz"))
		{
			host.RunTicks(2);
			HostConsole().AddText("ent_fire * FireUser1\nent_fire * FireUser2\nent_fire * Trigger\nent_fire * "
								  "Use\nent_fire * ForceSpawn\n");
			HostConsole().Execute();
			host.RunTicks(3);
		}
	}
	catch (const qvfuzz::FatalReport&)
	{
		fatal = true;
	}
	qvfuzz::EndLevelAndProve(fatal);
	return 0;
}
