#pragma once
// Game systems of the client entry's own subsystem.
#include "brodel1/containers/utlvector.h"
#include "shared/entry/gamesystem.h"

typedef void* (*CreateInterfaceFn)(const char* name, int* returnCode);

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
	CUtlVector<char*> m_Strings; // in order without regard to case
};

CGameStringPool* GameStringSystem();

// The sound scripts on the client. It only starts and stops the engine's
// sound-script service.
// Stand-in: waits for C_BaseEntity::EmitSound.
class CSoundEmitterSystem final : public CBaseGameSystem
{
public:
	void Shutdown() override;
};

CSoundEmitterSystem* SoundEmitterSystem();
// Connects the engine's sound scripts; false when they cannot be loaded.
bool SoundEmitterSystem_Init(CreateInterfaceFn engineFactory);
