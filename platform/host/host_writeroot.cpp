/*
 * Picks the folder for written files by comparing resolved paths, so links and ".." cannot hide a
 * game folder inside the checkout.
 */
#include "platform/host/host_writeroot.h"

#include <climits>
#include <cstdlib>

namespace
{
std::string RealPath(const std::string& path)
{
	char resolved[PATH_MAX];
	return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

bool IsInside(const std::string& path, const std::string& folder)
{
	// The slash test keeps "/a/game2" from counting as inside "/a/game".
	return !folder.empty() && path.compare(0, folder.size(), folder) == 0 &&
		   (path.size() == folder.size() || path[folder.size()] == '/');
}
} // namespace

std::string HostWriteRoot(const std::string& gameDir, const std::string& binDir)
{
	const std::string bin = binDir.empty() ? std::string(".") : binDir;
	const std::string game = RealPath(gameDir);
	const std::string checkout = RealPath(QV_CHECKOUT_DIR);
	// A game folder that cannot be resolved also falls back to binDir.
	if (game.empty() || IsInside(game, checkout))
		return bin;
	return game;
}
