#include "client/player/c_ai_basenpc.h"

#include "client/entry/c_baseentity.h"

EXTERN_RECV_TABLE(DT_BaseCombatCharacter);

IMPLEMENT_CLIENTCLASS(C_AI_BaseNPC, DT_AI_BaseNPC, CAI_BaseNPC);
BEGIN_RECV_TABLE(C_AI_BaseNPC, DT_AI_BaseNPC)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseCombatCharacter)), RecvPropInt(RECVINFO(m_lifeState)),
	RecvPropInt(RECVINFO(m_bPerformAvoidance)), RecvPropInt(RECVINFO(m_bIsMoving)),
	RecvPropInt(RECVINFO(m_bFadeCorpse)), RecvPropInt(RECVINFO(m_iDeathPose)), RecvPropInt(RECVINFO(m_iDeathFrame)),
	END_RECV_TABLE()

		unsigned int C_AI_BaseNPC::PhysicsSolidMaskForEntity() const
{
	return GetRenderFX() == kRenderFxRagdoll ? 0x0201400Bu : 0x0203400Bu;
}
