/*
 * Holds one pool of interned strings and empties it at level shutdown, after which no string_t
 * obtained earlier may be read.
 */
#include "server/entry/gamestringpool.h"

#include "brodel1/containers/stringpool.h"
#include "shared/entry/gamesystem.h"

namespace
{
class CGameStringPool : public CStringPool, public CBaseGameSystem
{
public:
	void LevelShutdownPostEntity() override { ReleaseAll(); }
};

CGameStringPool g_GameStringPool;
} // namespace

string_t AllocPooledString(const char* text)
{
	// Null and empty text both give STRING_NONE and never enter the pool.
	if (!text || !*text)
		return STRING_NONE;
	return MAKE_STRING(g_GameStringPool.Intern(text));
}

string_t FindPooledString(const char* text)
{
	if (!text || !*text)
		return STRING_NONE;
	return MAKE_STRING(g_GameStringPool.Find(text));
}

IGameSystem* GameStringSystem() { return &g_GameStringPool; }
