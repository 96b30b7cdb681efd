#pragma once
// The client's effect services as the client entry drives them through a
// level and a frame: the particle manager, and temporary entities, effects
// and beams.
#include <string>
#include <vector>

#include "brodel1/containers/boundedlog.h"
#include "brodel1/math/vector.h"
#include "platform/brodel0/brodel0_api.h"
#include "client/effects/c_basetempentity.h"
#include "client/effects/clientsideeffects.h"
#include "client/effects/particlemgr.h"
#include "client/effects/viewrenderbeams.h"

class CEffectData;
class IEffects;

// The client's "IEffects001", as client code calls it.
extern IEffects* g_pEffects;

// The light on water at a point: each colour component 0.75 plus a quarter of the engine's light
// there, and the luminosity four times the light's, kept between 0.25 and 1.
void GetWaterLighting(const Vector& point, Vector& colour, float& luminosity);

// The lines of the temporary entities and named effects asked for lately (the last ones only).
CBoundedLog& TempEntsLog();
// Adds a line to TempEntsLog (developer level 2 shows it too).
void RecordTempEnt(const char* format, ...) QV_PRINTF(1, 2);
// Three values in tenths, a zero never signed.
std::string TempEntTenths(const Vector& v);

// Client code's way to run a named effect: through the temporary-entity system to the local
// player (nothing while effects are held back). Each request is also kept as a line of TempEntsLog.
void DispatchEffect(const char* name, const CEffectData& data);

