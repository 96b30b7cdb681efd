/*
 * Ties the client NPC to the fields its server class sends, and uses them when the NPC dies: the
 * received death pose and frame shape the bones its ragdoll starts from.
 */
#include "client/player/c_ai_basenpc.h"

#include "client/animation/c_deathpose.h"
#include "client/entry/c_baseentity.h"

EXTERN_RECV_TABLE(DT_BaseCombatCharacter);

QV_CLIENT_CLASS_IMPL(C_AI_BaseNPC, DT_AI_BaseNPC, CAI_BaseNPC);
RECV_TABLE_BEGIN(C_AI_BaseNPC, DT_AI_BaseNPC)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseCombatCharacter)), RecvPropInt(RECV_MEMBER(m_lifeState)),
	RecvPropInt(RECV_MEMBER(m_bPerformAvoidance)), RecvPropInt(RECV_MEMBER(m_bIsMoving)),
	RecvPropInt(RECV_MEMBER(m_bFadeCorpse)), RecvPropInt(RECV_MEMBER(m_iDeathPose)), RecvPropInt(RECV_MEMBER(m_iDeathFrame)),
	RECV_TABLE_END()

		unsigned int C_AI_BaseNPC::PhysicsSolidMaskForEntity() const
{
	// The two masks differ only in bit 0x20000, the monster clip bit, which a ragdoll's mask
	// leaves out.
	return IsRagdoll() ? 0x0201400Bu : 0x0203400Bu;
}

bool C_AI_BaseNPC::SetupBonesAtTimeFresh(Matrix3x4* boneToWorld, float time)
{
	SetupDeathPoseBones(this, boneToWorld, time, m_iDeathPose, m_iDeathFrame);
	return true;
}
