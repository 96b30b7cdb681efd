#pragma once
#include <cstdint>

#define QV_VERSION_SOUND_SCRIPTS "VSoundEmitter001"

typedef void* (*InterfaceFactoryFn)(const char* name, int* returnCode);

struct SoundScriptEntryInfo;
struct SoundScriptParameters;
struct SoundWaveEntry;

// The engine's sound-script system: the sound scripts' entries by name and
// index, and the wave each play of one resolves to.
class ISoundScripts
{
public:
	virtual bool Connect(InterfaceFactoryFn factory) = 0;
	// Reads (and drops) every sound script; false when they cannot be read.
	virtual bool LoadScripts() = 0;
	virtual void UnloadScripts() = 0;
	virtual int32_t GetSoundIndex(const char* name) const = 0;
	virtual bool IsValidIndex(int32_t index) const = 0;
	virtual int32_t GetSoundCount() = 0;
	virtual const char* GetSoundName(int32_t index) = 0;
	// Chooses one wave (at random among variants, the gender's when it has
	// them) and fills the record; false for a name no script defines.
	virtual bool GetParametersForSound(const char* name, SoundScriptParameters& params, int32_t gender,
									   bool isEmission) = 0;
	virtual const char* GetWaveName(const SoundWaveEntry& wave) = 0;
	// 75 (normal) for a name no script defines.
	virtual int32_t LookupSoundLevel(const char* name) = 0;
	virtual const char* GetWavFileForSound(const char* name, int32_t gender) = 0;
	virtual const char* GetWavFileForSound(const char* name, const char* actorModel) = 0;
	// The number of waves the scripts name that the game folder lacks.
	virtual int32_t CheckSoundFiles(bool verbose) = 0;
	virtual const char* GetSourceFileForSound(int32_t index) = 0;
	virtual int32_t First() const = 0;
	virtual int32_t Next(int32_t index) const = 0;
	virtual int32_t InvalidIndex() const = 0;
	virtual const SoundScriptEntryInfo* GetEntry(int32_t index) = 0;
	virtual int32_t GetActorGender(const char* actorModel) = 0;
	virtual void GenderExpandString(const char* actorModel, const char* in, char* out, int32_t outSize) = 0;
	// Changes whenever the scripts change.
	virtual uint32_t GetScriptsChecksum() = 0;

protected:
	~ISoundScripts() = default;
};
