/*
 * Relays a received sparks event to the shared effects interface: the receive tables fill the
 * point, magnitude, trail length and direction, then PostDataUpdate hands them on, or does nothing
 * while g_pEffects is null.
 */
#include "client/effects/c_te_sparks.h"

#include "client/effects/effects.h"
#include "shared/effects/ieffects.h"

namespace
{
C_TESparks g_TESparks;
} // namespace

EXTERN_RECV_TABLE(DT_TEParticleSystem);
QV_TEMP_ENTITY_CLASS_IMPL(C_TESparks, DT_TESparks, CTESparks, g_TESparks)
RECV_TABLE_BEGIN(C_TESparks, DT_TESparks)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_TEParticleSystem)),
	RecvPropInt(RECV_MEMBER(m_nMagnitude)), RecvPropInt(RECV_MEMBER(m_nTrailLength)),
	RecvPropVector(RECV_MEMBER(m_vecDir)),
RECV_TABLE_END()

void C_TESparks::PostDataUpdate(DataUpdateKind)
{
	if (g_pEffects)
		g_pEffects->Sparks(m_vecOrigin, m_nMagnitude, m_nTrailLength, &m_vecDir);
}
