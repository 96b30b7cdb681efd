// The wind's sound, which only the client plays, and the wind's step on the library's clock.
#include <algorithm>
#include <cmath>

#include "shared/effects/env_wind_shared.h"
#include "shared/effects/ieffects.h"
#include "shared/sound/soundenvelope.h"

#include "sound_binding.h"

void CEnvWindShared::AdjustWindSound(float speed)
{
	IEffects* effects = EffectsInterface();
	if (!effects || effects->IsServer() || !m_pWindSoundPatch)
		return;
	const float duration = SoundRandomFloat(1.0f, 2.0f);
	const float ratio = std::min(speed * 0.0066667f, 1.0f);
	// A bias of 0.3: gentle winds already sound like wind.
	const float bent = ratio > 0.0f ? std::pow(ratio, std::log(0.3f) / std::log(0.5f)) : 0.0f;
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	controller.ChangePitch(m_pWindSoundPatch, bent * 120.0f + 100.0f, duration);
	controller.ChangeVolume(m_pWindSoundPatch, bent * 0.3f + 0.7f, duration);
}

float CEnvWindShared::WindThink(float time) { return WindThinkAt(time, SoundClockTime()); }

namespace
{
void DestroyWindSound(CSoundPatch* patch) { CSoundEnvelopeController::GetController().DestroyPatch(patch); }
const bool g_WindSoundDestroyedByTheController = (CEnvWindShared::s_pfnDestroyWindSound = DestroyWindSound, true);
} // namespace
