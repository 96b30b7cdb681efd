#pragma once
// Where the host keeps what a run writes (the game's caches, node graphs, navigation
// meshes, camera files, statistics and logs) for one game folder.
#include <string>

// binDir for a game folder inside the checkout the host was built from (the sample
// game, the tests' fixture games): never the source tree, always beside the programs.
// The game folder itself for any other one (a test's scratch copy, a game of one's
// own), so two games never read each other's caches and graphs, and a folder's files
// go with it when it is removed.
std::string HostWriteRoot(const std::string& gameDir, const std::string& binDir);
