#pragma once
// The game-wide voice of the antlion spawners: bug bait tells every spawner
// that listens where its antlions should fight, or whom they should follow.
#include <vector>

#include "brodel1/math/vector.h"
#include "server/entity/ehandle.h"
#include "shared/entry/gamesystem.h"

class CBaseEntity;

class CAntlionMakerManager : public CAutoGameSystem
{
public:
	// After every entity was activated: the level's "npc_antlion_template_maker"s, in entity-list order.
	void LevelInitPostEntity() override;
	void LevelShutdownPostEntity() override { m_Makers.clear(); }

	// Thrown bait landed here.
	void SendAllToFightPosition(const Vector& position);
	// Bait squeezed by the entity.
	void SendAllToFollow(CBaseEntity* entity);

	std::vector<EHANDLE> m_Makers;
};

extern CAntlionMakerManager g_AntlionMakerManager;
