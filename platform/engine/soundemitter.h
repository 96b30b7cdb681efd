#pragma once
#include <cstdint>

#define SOUNDEMITTERSYSTEM_INTERFACE_VERSION "VSoundEmitter001"

typedef void* (*CreateInterfaceFn)(const char* name, int* returnCode);

// The engine's sound-script system: the sound scripts' entries by name and index.
class ISoundEmitterSystemBase
{
public:
	virtual bool Connect(CreateInterfaceFn factory) = 0;
	virtual bool ModInit() = 0;
	virtual void ModShutdown() = 0;
	virtual int32_t GetSoundIndex(const char* name) const = 0;
	virtual const char* GetSoundName(int32_t index) = 0;
	virtual int32_t GetSoundCount() = 0;
	virtual uint32_t GetManifestFileChecksum() = 0;
	// The sound level of a script entry; 75 (normal) for a name no script defines.
	virtual int32_t GetSoundLevel(const char* name) = 0;
	// How long one play of a script entry lasts, in seconds; 0 when not known.
	virtual float GetSoundDuration(const char* name) = 0;

protected:
	~ISoundEmitterSystemBase() = default;
};
