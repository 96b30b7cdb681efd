#include "client/effects/effects.h"

namespace
{
CParticleMgr g_ParticleMgr;
CTempEnts g_TempEnts;
CEffectsList g_EffectsList;
CViewRenderBeams g_Beams;
} // namespace

CParticleMgr* g_pParticleMgr = &g_ParticleMgr;
CTempEnts* tempents = &g_TempEnts;
CEffectsList* g_pEffectsList = &g_EffectsList;
CViewRenderBeams* beams = &g_Beams;

bool CParticleMgr::Init(int maxParticles, IMaterialSystem* materialSystem)
{
	if (maxParticles <= 0 || !materialSystem)
		return false;
	m_maxParticles = maxParticles;
	return true;
}
