#pragma once
// A test-only stand-in for what fights: an entity whose relationship class and
// player/NPC answers the test sets, holding a character's relationship list.
#include "server/animation/relationships.h"
#include "server/entity/baseentity.h"

class CTestCharacter : public CBaseEntity
{
public:
	DECLARE_CLASS(CTestCharacter, CBaseEntity);

	int Classify() override { return m_class; }
	bool IsPlayer() const override { return m_bPlayer; }
	bool IsNPC() const override { return m_bNPC; }

	int Disposition(CBaseEntity* target) const { return m_Relationship.GetRelationshipDisposition(m_class, target); }
	int Priority(CBaseEntity* target) const { return m_Relationship.GetRelationshipPriority(m_class, target); }

	int m_class = 0;
	bool m_bPlayer = false;
	bool m_bNPC = false;
	CRelationshipList m_Relationship;
};

// Created and spawned at the origin given, with a 32-unit box.
CTestCharacter* CreateTestCharacter(int classType, const Vector& origin = Vector(0, 0, 0));
