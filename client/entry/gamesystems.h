#pragma once
// Game systems of the client entry's own subsystem.
#include "client/entry/igamesystem.h"

typedef void* (*CreateInterfaceFn)(const char* name, int* returnCode);

// The pool of strings the client's entities share. Until networked entities
// land, nothing pools strings, so a level's end has nothing to free.
class CGameStringPool final : public CBaseGameSystem
{
};

CGameStringPool* GameStringSystem();

// The sound scripts on the client. Until the client emits sounds it only
// starts and stops the engine's sound-script service.
class CSoundEmitterSystem final : public CBaseGameSystem
{
public:
	void Shutdown() override;
};

CSoundEmitterSystem* SoundEmitterSystem();
// Connects the engine's sound scripts; false when they cannot be loaded.
bool SoundEmitterSystem_Init(CreateInterfaceFn engineFactory);
