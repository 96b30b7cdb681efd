#include "server/effects/soundemittersystem.h"

#include "platform/engine/soundemitter.h"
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

float g_windVector[3] = {0.0f, 0.0f, 0.0f};
} // namespace

bool SoundEmitterSystem_Init(CreateInterfaceFn engineFactory)
{
	return soundemitterbase && soundemitterbase->Connect(engineFactory) && soundemitterbase->ModInit();
}

IGameSystem* SoundEmitterGameSystem() { return &g_SoundEmitterSystem; }

void ResetGlobalWind() { g_windVector[0] = g_windVector[1] = g_windVector[2] = 0.0f; }

void CSoundEnt::ShutdownSoundEnt() {}
