#pragma once
// The game-wide voice of the antlion spawners: bait tells them where to fight
// or whom to follow. With no spawner in the game yet it only counts the calls.
#include "brodel1/math/vector.h"

class CBaseEntity;

// Stand-in: waits for CAntlionTemplateMaker, "npc_antlion_template_maker".
class CAntlionMakerManager
{
public:
	void BroadcastFightPosition(const Vector& position)
	{
		++m_fightCalls;
		m_lastFightPosition = position;
	}
	void BroadcastFollowPlayer(CBaseEntity* entity)
	{
		++m_followCalls;
		m_lastFollowed = entity;
	}

	int m_fightCalls = 0;
	int m_followCalls = 0;
	Vector m_lastFightPosition;
	CBaseEntity* m_lastFollowed = nullptr;
};

extern CAntlionMakerManager g_AntlionMakerManager;
