#pragma once
// The client's blood, impact and smoke utilities, and the record of the effects
// its shots ask for.
#include <cstdarg>

#include "brodel1/containers/boundedlog.h"
#include "brodel1/math/vector.h"
#include "platform/brodel0/brodel0_api.h"

struct TraceResult;

// Whether the violence settings show this blood colour (-1 never; a missing setting: no).
bool UTIL_BloodAllowed(int colour);
// Whether any of the four violence settings that exist is 0 (then blood and gibs are held back).
bool UTIL_IsReducedViolence();
// "Blood" (colour 247) or "YellowBlood" where a trace hit something.
void UTIL_BloodImpact(const TraceResult& trace, int colour);
// Blood from a wound; colour 20 makes sparks and sometimes smoke instead; "g_Language" 1 turns red blood to 0.
void SpawnBloodDrips(const Vector& origin, const Vector& direction, int colour, int amount);
void SendSmokeEffect(const Vector& origin, float scale, float frameRate);
// A trail of count bubbles from start to end, rising to the water's surface above its middle.
void SendBubbleEffect(const Vector& start, const Vector& end, int count);
// The hit entity's impact effect, unless the trace hit sky, missed or began in solid.
void UTIL_ImpactTrace(const TraceResult& trace, int damageType, const char* effectName);

// One line per effect the shots ask for: its name, then where and how, kept for the tests (the
// last lines only) while they ask for it; the effects themselves run either way.
void ShotEffect(const char* format, ...) QV_PRINTF(1, 2);
CBoundedLog& ShotEffectsLog();
void KeepShotEffects(bool keep);
// Appends one formatted line to a record of pending effects and shows it at developer level 2
// after the prefix.
void AppendPendingLine(CBoundedLog& log, const char* prefix, const char* format, va_list args);
