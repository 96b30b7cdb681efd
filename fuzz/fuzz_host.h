#pragma once
// For targets that run the whole server in-process under the host (link
// fuzz_host.cpp, the server objects and qvhost_lib): one host for the whole run.
#include <string>

class CQvHost;

namespace qvfuzz
{
// The host, its game started on the sample game folder, with a scratch folder of
// the target's own searched first (its maps/ holds what the target writes).
CQvHost& Host();
const std::string& HostScratch();

// Ends the running level; none of its entities may be left. After a fatal
// report a good level must then start and run, proving the server recovered.
void EndLevelAndProve(bool afterFatalReport);

// The level a target's inputs share, so that an input costs no level start: the
// map is started when it is not the one running (or after a fatal report), with
// that many players connected as part of it (clients 1 to players), then
// each input's run is taken back by ResetStandingLevel: every entity the input
// made is removed, every client it connected leaves and every output it left
// waiting is dropped. An input that removed one of the level's own entities has
// the map started afresh for the next. No input's run depends on the last.
CQvHost& StandingLevel(const char* map, int players = 0);
void ResetStandingLevel(bool afterFatalReport);
} // namespace qvfuzz
