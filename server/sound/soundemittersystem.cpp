#include "server/sound/soundemittersystem.h"

#include <strings.h>

#include <cstring>

#include "platform/brodel0/dbg.h"
#include "platform/engine/ienginesound.h"
#include "platform/engine/soundemitter.h"
#include "server/effects/effect_record.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "shared/entry/gamesystem.h"

namespace
{
class CSoundEmitterSystem final : public CBaseGameSystem
{
public:
	void Shutdown() override
	{
		if (soundemitterbase)
			soundemitterbase->ModShutdown();
	}
};
CSoundEmitterSystem g_SoundEmitterSystem;
} // namespace

bool SoundEmitterSystem_Init(CreateInterfaceFn engineFactory)
{
	return soundemitterbase && soundemitterbase->Connect(engineFactory) && soundemitterbase->ModInit();
}

IGameSystem* SoundEmitterGameSystem() { return &g_SoundEmitterSystem; }

CSoundEnvelopeController& CSoundEnvelopeController::GetController()
{
	static CSoundEnvelopeController controller;
	return controller;
}

namespace
{
constexpr int kChangeVolume = 1;
constexpr int kChangePitch = 2;
void EmitPatch(const CSoundPatch& patch, int flags)
{
	if (enginesound)
		enginesound->EmitSound(patch.entityIndex, patch.channel, patch.name.c_str(), patch.volume, patch.attenuation,
							   flags, static_cast<int>(patch.pitch));
}
} // namespace

CSoundPatch* CSoundEnvelopeController::CreatePatch(IRecipientFilter&, int entityIndex, int channel, const char* name,
												   float attenuation)
{
	auto* patch = new CSoundPatch;
	patch->entityIndex = entityIndex < 0 ? 0 : entityIndex;
	patch->channel = channel;
	patch->name = name ? name : "";
	patch->attenuation = attenuation;
	EffectRecord("soundpatch create ent=%d channel=%d name=%s", patch->entityIndex, channel, patch->name.c_str());
	return patch;
}

void CSoundEnvelopeController::PlayPatch(CSoundPatch* patch, float volume, float pitch)
{
	if (!patch)
		return;
	patch->volume = volume > 1.0f ? 1.0f : volume;
	patch->pitch = pitch;
	patch->commands.clear();
	EffectRecord("soundpatch play %s volume=%.2f pitch=%.0f", patch->name.c_str(), patch->volume, pitch);
	EmitPatch(*patch, patch->playing ? kChangeVolume | kChangePitch : 0);
	patch->playing = true;
}

void CSoundEnvelopeController::QueueCommand(CSoundPatch* patch, float delay, int command, float duration, float value)
{
	if (!patch)
		return;
	patch->commands.push_back({delay, duration, command, value});
	EffectRecord("soundpatch queue %s delay=%.2f command=%d duration=%.2f value=%.0f", patch->name.c_str(), delay,
				 command, duration, value);
}

void CSoundEnvelopeController::ClearCommands(CSoundPatch* patch)
{
	if (patch)
		patch->commands.clear();
}

void CSoundEnvelopeController::StopPatch(CSoundPatch* patch)
{
	if (!patch)
		return;
	patch->commands.clear();
	if (!patch->playing)
		return;
	patch->playing = false;
	EffectRecord("soundpatch stop %s", patch->name.c_str());
	if (enginesound)
		enginesound->StopSound(patch->entityIndex, patch->channel, patch->name.c_str());
}

void CSoundEnvelopeController::DestroyPatch(CSoundPatch* patch)
{
	StopPatch(patch);
	delete patch;
}

void CSoundEnvelopeController::ChangePatchPitch(CSoundPatch* patch, float pitch, float duration)
{
	if (!patch)
		return;
	patch->pitch = pitch;
	EffectRecord("soundpatch pitch %s to=%.0f over=%.2f", patch->name.c_str(), pitch, duration);
	if (patch->playing)
		EmitPatch(*patch, kChangePitch);
}

void CSoundEnvelopeController::FadeOutPatch(CSoundPatch* patch, float duration, bool destroyWhenFaded)
{
	if (!patch)
		return;
	EffectRecord("soundpatch fade %s over=%.2f", patch->name.c_str(), duration);
	if (destroyWhenFaded)
		DestroyPatch(patch);
	else
		StopPatch(patch);
}

int GetSoundLevelForSound(const char* soundName)
{
	return soundemitterbase && soundName ? soundemitterbase->GetSoundLevel(soundName) : 75;
}

float SoundLevelToAttenuation(int soundLevel)
{
	return soundLevel > 50 ? 20.0f / static_cast<float>(soundLevel - 50) : 4.0f;
}

bool CBaseEntity::PrecacheScriptSound(const char* soundName)
{
	if (!soundName || !soundName[0])
		return false;
	size_t length = strlen(soundName);
	if (length > 4 &&
		(strcasecmp(soundName + length - 4, ".wav") == 0 || strcasecmp(soundName + length - 4, ".mp3") == 0))
		return enginesound && enginesound->PrecacheSound(soundName, true);
	if (!soundemitterbase || soundemitterbase->GetSoundIndex(soundName) == -1)
	{
		Warning("PrecacheScriptSound '%s' failed, no such sound script entry\n", soundName);
		return false;
	}
	// The engine's sound-script service names its entries but does not hand
	// out their wave lists here; the entry itself is what is precached.
	return true;
}
