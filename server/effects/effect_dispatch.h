#pragma once
// Client effects chosen by name: the record travels inside the effect-dispatch
// temporary entity with the name's index in the "EffectDispatch" string table.
#include "shared/effects/effect_data.h"
#include "shared/effects/ieffects.h"

// Sends the named client effect to the players who can hear the record's origin.
void DispatchEffect(const char* name, const CEffectData& data);

// The server's effects interface ("IEffects001").
extern IEffects* g_pEffectsInterface;
