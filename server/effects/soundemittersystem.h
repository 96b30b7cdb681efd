#pragma once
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

// One sound NPCs can hear.
class CSound
{
public:
	void Reset() {}
};

class CBaseEntity;
struct Vector;

// The sound list NPCs hear, kept by one entity per level. Until that entity
// lands no level has a list, so every slot answers null and an inserted sound
// is only recorded (effect_record.h).
class CSoundEnt
{
public:
	static void ShutdownSoundEnt();
	static void InsertSound(int type, const Vector& origin, int volume, float duration, CBaseEntity* owner = nullptr,
							int channel = 0);
	// The sound of a slot (0..63), null without a list; bad slots are reported.
	static CSound* SoundPointerForIndex(int index);
};

class CBasePlayer;

// The one controller of looping sound envelopes. Until sound envelopes land
// there are no looping sounds to check.
class CSoundEnvelopeController
{
public:
	static CSoundEnvelopeController& GetController();
	void CheckLoopingSoundsForPlayer(CBasePlayer* player) {}
};
