#include "server/world/sentences.h"

#include "platform/engine/eiface.h"
#include "platform/engine/ienginesound.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"

namespace
{
constexpr int kChannelVoice = 2;
}

int SentenceIdFromName(const char* name)
{
	if (!name || !name[0] || !engine)
		return -1;
	return engine->SentenceIndexFromName(name + 1);
}

void PlaySentenceById(CBaseEntity* entity, int index, float volume, int soundLevel, int flags, int pitch)
{
	if (index < 0 || !entity || !enginesound)
		return;
	CPASAttenuationFilter filter(entity, soundLevel);
	enginesound->EmitSentenceByIndex(filter, entity->entindex(), kChannelVoice, index, volume, soundLevel, flags, pitch);
}

int PlayRandomSentenceByGroupName(CBaseEntity*, const char*, float, int, int, int) { return -1; }

int PlayNextSentenceOfGroup(CBaseEntity*, const char*, float, int, int, int, int, bool) { return -1; }
