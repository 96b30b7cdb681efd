/*
 * Ties the engine's sound-script service to the server's start and shutdown, and answers questions
 * about sound levels and precaching from it. The service is reached through the shared
 * soundemitterbase pointer, which is tested before each use. Sounds meant for NPCs are only
 * written to the effect record, so looking one up by slot gives null.
 */
#include "server/effects/soundemittersystem.h"

#include <strings.h>

#include <cstring>

#include "platform/brodel0/dbg.h"
#include "platform/engine/ienginesound.h"
#include "platform/engine/soundemitter.h"
#include "server/effects/effect_record.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamesystem.h"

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
	// The order matters: the service is connected before it is initialised, and the first failure
	// skips the rest.
	return soundemitterbase && soundemitterbase->Connect(engineFactory) && soundemitterbase->ModInit();
}

IGameSystem* SoundEmitterGameSystem() { return &g_SoundEmitterSystem; }

void CSoundEnt::ShutdownSoundEnt() {}

void CSoundEnt::InsertSound(int type, const Vector& origin, int volume, float duration, CBaseEntity* owner,
							int channel)
{
	EffectRecord("sound type=%d origin=%s volume=%d duration=%.2f owner=%d channel=%d", type,
				 EffectVector(origin).c_str(), volume, duration, owner ? owner->entindex() : -1, channel);
}

CSound* CSoundEnt::SoundPointerForIndex(int index)
{
	if (index < 0)
		Msg("SoundPointerForIndex() - Index < 0!\n");
	else if (index >= 64)
		Msg("SoundPointerForIndex() - Index too large!\n");
	return nullptr;
}

CSoundEnvelopeController& CSoundEnvelopeController::GetController()
{
	static CSoundEnvelopeController controller;
	return controller;
}

int GetSoundLevelForSound(const char* soundName)
{
	return soundemitterbase && soundName ? soundemitterbase->GetSoundLevel(soundName) : 75;
}

float SoundLevelToAttenuation(int soundLevel)
{
	// Level 75 gives 20 / 25 = 0.8 and level 60 gives 2. The test also keeps level 50 from
	// dividing by zero.
	return soundLevel > 50 ? 20.0f / static_cast<float>(soundLevel - 50) : 4.0f;
}

bool CBaseEntity::PrecacheScriptSound(const char* soundName)
{
	if (!soundName || !soundName[0])
		return false;
	// Names ending in .wav or .mp3, in any case, are sound files and go straight to the engine;
	// anything else must be a script entry. A bare ".wav" is too short to count as a file.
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
