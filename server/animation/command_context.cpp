/*
 * Holds the command being run in three variables shared by the whole server, set and cleared as a
 * pair, and derives repeatable random numbers from its seed.
 */
#include "server/animation/command_context.h"

#include "platform/quenlib/random.h"
#include "shared/gameplay/shared_random.h"

namespace
{
CBasePlayer* g_commandPlayer = nullptr;
bool g_commandRunning = false;
int g_commandSeed = 0;
} // namespace

void SetCurrentCommand(CBasePlayer* player, int randomSeed)
{
	g_commandPlayer = player;
	g_commandSeed = randomSeed;
	g_commandRunning = true;
}

void ClearCurrentCommand()
{
	// The seed stays, so a draw made after this still uses the last command's.
	g_commandPlayer = nullptr;
	g_commandRunning = false;
}

CBasePlayer* CurrentCommandPlayer() { return g_commandPlayer; }
bool IsCommandRunning() { return g_commandRunning; }

int RandomIntSeededByCommand(const char* name, int low, int high, int extraSeed)
{
	// Reseeding on each call makes the result depend on the seed, name and extraSeed alone, not on
	// earlier draws.
	RandomSeed(SharedRandomSeed(g_commandSeed, name, extraSeed));
	return RandomInt(low, high);
}
