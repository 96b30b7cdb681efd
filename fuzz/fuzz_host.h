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
} // namespace qvfuzz
