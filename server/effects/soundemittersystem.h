#pragma once
class IGameSystem;
typedef void* (*CreateInterfaceFn)(const char* name, int* returnCode);

// Connects the engine's sound scripts; false when they cannot be loaded.
bool SoundEmitterSystem_Init(CreateInterfaceFn engineFactory);
// The sound-emitter game system, added fifth at start-up.
IGameSystem* SoundEmitterGameSystem();

// Resets the wind vector the wind entities write; every level starts calm.
void ResetGlobalWind();

// The sound list NPCs hear, kept by one entity per level.
class CSoundEnt
{
public:
	static void ShutdownSoundEnt();
};
