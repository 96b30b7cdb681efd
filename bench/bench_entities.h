#pragma once
// A server entity for an in-process benchmark: made by class, given its map
// keys, spawned and activated as a level's entity would be.
#include <utility>
#include <vector>

#include "platform/engine/globalvars.h"
#include "server/effects/soundent.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"

inline CBaseEntity* BenchSpawn(const char* className, const std::vector<std::pair<const char*, const char*>>& keys)
{
	CBaseEntity* entity = CreateEntityByName(className);
	for (const auto& key : keys)
		entity->KeyValue(key.first, key.second);
	DispatchSpawn(entity);
	entity->Activate();
	return entity;
}

// Removes a round's entities (those the round made; a null one is skipped) and lets the
// entity list release them before the next round.
template <class Entity = CBaseEntity> void BenchRemoveAll(const std::vector<Entity*>& entities)
{
	for (Entity* entity : entities)
		if (entity)
			UTIL_Remove(entity);
	gEntList.CleanupDeleteList();
}

// Removes every entity of a class: what a round's subjects made on their own (a scene a
// character spoke) and nobody removes with them, which the next round would meet.
inline void BenchRemoveEveryOfClass(const char* className)
{
	while (CBaseEntity* entity = gEntList.FindEntityByClassname(nullptr, className))
	{
		UTIL_Remove(entity);
		gEntList.CleanupDeleteList();
	}
}

// The world's clock for a benchmark that makes sounds the NPCs hear (shots, impacts, warnings)
// without running frames: each Next() is a tenth of a second on, and every few the sound list
// lets the sounds that ran out go, as the world's frames would; else the list fills and every
// later sound warns.
class CBenchSoundClock
{
public:
	explicit CBenchSoundClock(int thinkEvery = 1) : m_start(g_engineGlobals->curtime), m_every(thinkEvery) {}
	~CBenchSoundClock()
	{
		// Every sound made on the way runs out before the clock goes back, so that the next run
		// does not start with a list full of sounds that only end in its future.
		if (g_pSoundEnt)
		{
			g_engineGlobals->curtime += 60.0f;
			g_pSoundEnt->SoundThink();
		}
		g_engineGlobals->curtime = m_start;
	}
	CBenchSoundClock(const CBenchSoundClock&) = delete;
	CBenchSoundClock& operator=(const CBenchSoundClock&) = delete;
	void Next()
	{
		g_engineGlobals->curtime += 0.1f;
		if (++m_steps % m_every == 0 && g_pSoundEnt)
			g_pSoundEnt->SoundThink();
	}

private:
	float m_start;
	int m_every;
	int m_steps = 0;
};
