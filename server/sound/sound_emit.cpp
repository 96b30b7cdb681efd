// Entity sounds. The entry's name goes to the engine as it is, at full volume
// on the automatic channel with normal attenuation.
// Stand-in: waits for CSoundEmitterSystem::EmitSound.
#include "platform/engine/ienginesound.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"

void CBaseEntity::EmitSound(const char* soundName)
{
	if (enginesound && soundName && soundName[0])
		enginesound->EmitSound(entindex(), 0, soundName, 1.0f, 0.8f, 0, 100);
}

void CBaseEntity::StopSound(const char* soundName)
{
	if (enginesound && soundName && soundName[0])
		enginesound->StopSound(entindex(), 0, soundName);
}
