// The host's command scripts (maps/NAME.cmds): any text reads as lines of
// ticks in order, players within the client slots and values in their ranges;
// what cannot be read is skipped with a warning.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/host/host_cmdscript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	HostCmdScript script;
	int skipped = ParseHostCmdScript(qvfuzz::Text(data, size), "fuzz.cmds", 4, script);
	QV_FUZZ_CHECK(skipped >= 0);
	for (const HostCmdLine& line : script.lines)
	{
		QV_FUZZ_CHECK(line.line >= 1);
		QV_FUZZ_CHECK(line.first >= 1 && line.first <= line.last);
		QV_FUZZ_CHECK(line.player >= 1 && line.player <= 4);
		QV_FUZZ_CHECK(line.impulse >= 0 && line.impulse <= 255);
		QV_FUZZ_CHECK(line.command.empty() || line.first == line.last);
	}
	QV_FUZZ_CHECK(std::is_sorted(script.reports.begin(), script.reports.end()));
	CHostCmdPlayer player;
	HostCmdTick tick;
	for (int t = 1; t <= 8; ++t)
		player.Step(script, 1, t, tick);
	return 0;
}
