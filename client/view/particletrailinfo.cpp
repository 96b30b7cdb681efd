#include "client/view/particletrailinfo.h"

EntityParticleTrailInfo_t::EntityParticleTrailInfo_t()
{
	SetLifetime(4.0f);
	SetStartSize(2.0f);
	SetEndSize(3.0f);
}

BEGIN_RECV_TABLE(EntityParticleTrailInfo_t, DT_EntityParticleTrailInfo)
RecvPropFloat(RECVINFO(m_flLifetime)), RecvPropFloat(RECVINFO(m_flStartSize)), RecvPropFloat(RECVINFO(m_flEndSize)),
	END_RECV_TABLE()
