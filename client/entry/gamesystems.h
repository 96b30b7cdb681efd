#pragma once
// Game systems of the client entry's own subsystem.
#include "brodel1/containers/utlvector.h"
#include "platform/brodel0/dbg.h"
#include "shared/entry/gamesystem.h"

typedef void* (*InterfaceFactoryFn)(const char* name, int* returnCode);

// The pool of strings the client's entities share: one copy of each text,
// whatever its letter case, freed at every level's end.
class CGameStringPool final : public CBaseGameSystem
{
public:
	~CGameStringPool() override;
	// Null for an empty text.
	const char* AllocPooledString(const char* text);
	void LevelShutdownPostEntity() override { FreeAll(); }
	int Count() const { return m_Strings.Count(); }

private:
	void FreeAll();
	CUtlVector<char*> m_Strings{32, 256}; // in order without regard to case
};

CGameStringPool* GetGameStringPool();

// The client's front end to the sound scripts: script names resolved to their
// wave and parameters, played, stopped and captioned through the engine.
struct EmitSoundParams;
struct SoundScriptParameters;
struct Vector;
class IRecipientFilter;

class CSoundEmitterSystem final : public CBaseGameSystem
{
public:
	// The engine's sound scripts, read again and dropped with the game systems.
	bool Init() override;
	void Shutdown() override;
	// Prints "(cl) TEXT" while "sv_soundemitter_trace" is on.
	virtual void TraceEmitSound(const char* format, ...) QV_PRINTF(2, 3);

	void EmitSound(IRecipientFilter& filter, int entityIndex, const EmitSoundParams& params);
	// A raw sample stops on the channel; a script name stops each of its waves on its own channel.
	void StopSound(int entityIndex, int channel, const char* name);
	// A negative duration takes the script wave's, else 2 s.
	void EmitCloseCaption(IRecipientFilter& filter, int entityIndex, const char* token, float duration,
						  bool warnIfMissing);
	// Where the listener is: a "!NAME" sentence by index, a raw wave, or a script sound (captioned
	// unless its flags change a playing sound or stop it).
	void EmitAmbientSound(int entityIndex, const Vector& origin, const char* name, float volume, int soundLevel,
						  int flags, int pitch, float soundTime, float* duration);
	// Warns that a wave is precached by name, and that it is late when the entity base's switch
	// does not allow precaching.
	void PrecacheSound(const char* name);
	const char* TranslateSoundName(const char* name, int gender);
	// The engine's duration of the wave a name plays for the gender; the wave a script name plays.
	float GetSoundDuration(const char* name, int gender);
	const char* GetWavFileForSound(const char* name, int gender);
};

CSoundEmitterSystem* SoundEmitterSystem();
// Connects the engine's sound scripts; false when they cannot be loaded.
bool SoundEmitterSystem_Init(InterfaceFactoryFn engineFactory);

// What the sound scripts give a name, for an actor of that model (null: none).
bool GetSoundScriptParameters(const char* name, SoundScriptParameters& params, const char* actorModel);

void UTIL_EmitAmbientSound(int entityIndex, const Vector& origin, const char* sample, float volume, int soundLevel,
						   int flags, int pitch, float soundTime = 0.0f, float* duration = nullptr);
// The wave a name plays for the gender: a raw name unchanged.
const char* UTIL_TranslateSoundName(const char* name, int gender);
void PrecacheSound(const char* name);
