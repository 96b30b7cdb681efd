/*
 * Turns a concussive explosion received from the server into client effects. The receive table
 * fills the fields of one static object, and PostDataUpdate then reads them to push nearby
 * ragdolls and play the burst. Because arrivals share that object, it must not be used to keep
 * state for a single explosion.
 */
#include "client/gameplay/c_te_concussive.h"

#include "client/effects/c_te_kinds.h"
#include "client/effects/fx_explosion.h"
#include "client/entry/dt_recv.h"

EXTERN_RECV_TABLE(DT_TEParticleSystem);
RECV_TABLE_BEGIN(C_TEConcussiveExplosion, DT_TEConcussiveExplosion)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_TEParticleSystem)),
	RecvPropVector(RECV_MEMBER(m_vecNormal)), RecvPropFloat(RECV_MEMBER(m_flScale)), RecvPropInt(RECV_MEMBER(m_nRadius)),
	RecvPropInt(RECV_MEMBER(m_nMagnitude)),
RECV_TABLE_END()

namespace
{
C_TEConcussiveExplosion g_TEConcussiveExplosion;
} // namespace

// One object takes every arrival of the event, as the other temporary entities do.
static IClientNetworkable* CreateClientClass_C_TEConcussiveExplosion(int, int) { return &g_TEConcussiveExplosion; }
ClientClass g_C_TEConcussiveExplosion_ClassReg("CTEConcussiveExplosion", CreateClientClass_C_TEConcussiveExplosion,
											   nullptr, &REFERENCE_RECV_TABLE(DT_TEConcussiveExplosion));
ClientClass* C_TEConcussiveExplosion::GetClientClass() { return &g_C_TEConcussiveExplosion_ClassReg; }

void C_TEConcussiveExplosion::PostDataUpdate(DataUpdateKind)
{
	// The push's result is ignored on purpose of order alone: the burst plays whether or not any
	// ragdoll was pushed.
	PushRagdollsNear(m_vecOrigin, m_nRadius, m_nMagnitude);
	FX_ConcussiveExplosion(m_vecOrigin, m_vecNormal);
}
