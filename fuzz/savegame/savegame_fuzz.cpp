// A saved game as "load NAME" reads it: the host's save file, then the server's
// restore of its entities, global state and event queue, under the in-process
// host. A damaged file is refused by name and byte; a save that reads is run for
// a few ticks and saved again. Whatever happened, the level ends clean, and a
// good level starts after any fatal report.
#include <vector>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_support.h"
#include "platform/host/host_savefile.h"
#include "platform/host/qvhost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	CQvHost& host = qvfuzz::Host();
	// A changed file is refused by its checksum alone: the input gets the checksum its bytes
	// give, so that what lies behind the check is what is fuzzed.
	std::vector<uint8_t> bytes(data, data + size);
	SealHostSaveFile(bytes);
	bool fatal = false;
	try
	{
		if (host.LoadGameFrom(bytes, "fuzz"))
		{
			host.RunTicks(3);
			HostSaveFile again;
			host.CaptureSave(again);
			host.FreeSaveData();
		}
		else
		{
			QV_FUZZ_CHECK(!host.LastError().empty());
		}
	}
	catch (const qvfuzz::FatalReport&)
	{
		fatal = true;
	}
	qvfuzz::EndLevelAndProve(fatal);
	return 0;
}
