#include "client/entry/gamesystems.h"

#include "client/entry/cdll_engine.h"
#include "platform/engine/soundemitter.h"

namespace
{
CGameStringPool g_GameStringPool;
CSoundEmitterSystem g_SoundEmitterSystem;
} // namespace

CGameStringPool* GameStringSystem() { return &g_GameStringPool; }
CSoundEmitterSystem* SoundEmitterSystem() { return &g_SoundEmitterSystem; }

bool SoundEmitterSystem_Init(CreateInterfaceFn engineFactory)
{
	return soundemitterbase && soundemitterbase->Connect(engineFactory) && soundemitterbase->ModInit();
}

void CSoundEmitterSystem::Shutdown()
{
	if (soundemitterbase)
		soundemitterbase->ModShutdown();
}
