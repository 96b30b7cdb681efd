#pragma once
#include <string>
#include <vector>

#include "server/effects/soundent.h"

class IGameSystem;
typedef void* (*CreateInterfaceFn)(const char* name, int* returnCode);

// Connects the engine's sound scripts; false when they cannot be loaded.
bool SoundEmitterSystem_Init(CreateInterfaceFn engineFactory);
// The sound-emitter game system, added fifth at start-up.
IGameSystem* SoundEmitterGameSystem();

// The sound level a script sound plays at (75 for a name no script defines).
int GetSoundLevelForSound(const char* soundName);
// 20 / (level - 50) above level 50; 4 at and below it.
float SoundLevelToAttenuation(int soundLevel);

class CBasePlayer;

class IRecipientFilter;

// A looping sound on an entity's channel. A patch holds what it was last asked
// for and plays at once, without slides.
// Stand-in: waits for CSoundEnvelope.
struct CSoundPatch
{
	int entityIndex = 0;
	int channel = 0;
	std::string name;
	float attenuation = 0.0f;
	bool playing = false;
	float volume = 0.0f;
	float pitch = 0.0f;
	// Commands queued and not yet run.
	struct Command
	{
		float delay, duration;
		int command; // 1 changes the pitch
		float value;
	};
	std::vector<Command> commands;
};

// The one controller of looping sound envelopes. There are no looping sounds
// to check, every call is recorded (effect_record.h), and a pitch or volume
// change jumps to its end value.
// Stand-in: waits for CSoundEnvelope.
class CSoundEnvelopeController
{
public:
	static CSoundEnvelopeController& GetController();
	void CheckLoopingSoundsForPlayer(CBasePlayer* player) {}

	// The caller owns the patch until DestroyPatch.
	CSoundPatch* CreatePatch(IRecipientFilter& filter, int entityIndex, int channel, const char* name,
							 float attenuation);
	// Volume at most 1.
	void PlayPatch(CSoundPatch* patch, float volume, float pitch);
	void QueueCommand(CSoundPatch* patch, float delay, int command, float duration, float value);
	void ClearCommands(CSoundPatch* patch);
	void StopPatch(CSoundPatch* patch);
	void DestroyPatch(CSoundPatch* patch);
	void ChangePatchPitch(CSoundPatch* patch, float pitch, float duration);
	void FadeOutPatch(CSoundPatch* patch, float duration, bool destroyWhenFaded);
};
