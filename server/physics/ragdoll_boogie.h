#pragma once
// A boogie follows one ragdoll and pushes its pieces at random for a while;
// an electrical one has the client draw arcs over the ragdoll's hitboxes.
#include "server/entity/baseentity.h"

enum
{
	SF_RAGDOLL_BOOGIE_ELECTRICAL = 0x10000,
	SF_RAGDOLL_BOOGIE_ELECTRICAL_NARROW_BEAM = 0x20000,
};

class CRagdollBoogie : public CBaseEntity
{
public:
	QV_CLASS(CRagdollBoogie, CBaseEntity);
	DATA_DECLARE();

	// Null for anything that is not a ragdoll prop.
	static CRagdollBoogie* StartOn(CBaseEntity* ragdoll, float magnitude, float startTime, float length,
								   int spawnFlags = 0);
	// While held (by a trigger that moves physics objects) a boogie pushes nothing and waits.
	static void HoldAll(CBaseEntity* entity);
	static void ReleaseAll(CBaseEntity* entity);

	void Spawn() override;
	void BoogieThink();
	void ZapThink();

	float m_flStartTime = 0.0f;
	float m_flBoogieLength = 0.0f; // 0: endless
	float m_flMagnitude = 0.0f;
	int m_nHoldCount = 0;
	int m_pushes = 0; // rounds of pushes, and arcs asked of the client
	int m_zaps = 0;
};
