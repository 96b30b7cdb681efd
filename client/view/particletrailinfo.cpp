/*
 * Starts a trail with non-zero defaults, then binds its three floats to the table that receives
 * them.
 */
#include "client/view/particletrailinfo.h"

EntityParticleTrailInfo_t::EntityParticleTrailInfo_t()
{
	SetLifetime(4.0f);
	SetStartSize(2.0f);
	SetEndSize(3.0f);
}

RECV_TABLE_BEGIN(EntityParticleTrailInfo_t, DT_EntityParticleTrailInfo)
RecvPropFloat(RECV_MEMBER(m_flLifetime)), RecvPropFloat(RECV_MEMBER(m_flStartSize)), RecvPropFloat(RECV_MEMBER(m_flEndSize)),
	RECV_TABLE_END()
