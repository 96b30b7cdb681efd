#pragma once
// An NPC as the client draws it: its life state, whether it moves and avoids
// others, whether its corpse fades, and the pose its ragdoll starts from.
#include "client/player/c_basecombatcharacter.h"

class C_AI_BaseNPC : public C_BaseCombatCharacter
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_AI_BaseNPC);

	static const char* ClassName() { return "C_AI_BaseNPC"; }
	bool IsNPC() const override { return true; }
	bool ShouldFadeCorpse() const override { return m_bFadeCorpse != 0; }
	// The mask the NPC collides with: monster clips stop it unless it is a ragdoll.
	unsigned int PhysicsSolidMaskForEntity() const override;
	// Its ragdoll starts from the pose it died in, when the server chose one.
	bool SetupBonesAtTimeFresh(Matrix3x4* boneToWorld, float time) override;

	uint8_t m_bPerformAvoidance = 0;
	uint8_t m_bIsMoving = 0;
	uint8_t m_bFadeCorpse = 0;
	int32_t m_iDeathPose = -1;
	int32_t m_iDeathFrame = 0;
};
