#include "client/effects/effects.h"

namespace
{
CTempEnts g_TempEnts;
CEffectsList g_EffectsList;
CViewRenderBeams g_Beams;
} // namespace

CTempEnts* tempents = &g_TempEnts;
CEffectsList* g_pEffectsList = &g_EffectsList;
CViewRenderBeams* beams = &g_Beams;
