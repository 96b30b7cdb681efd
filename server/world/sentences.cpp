#include "server/world/sentences.h"

#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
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

int PickRandomSentence(const char* group)
{
	if (!group || !engine)
		return -1;
	const int groupIndex = engine->SentenceGroupIndexFromName(group);
	if (groupIndex < 0)
	{
		Warning("No such sentence group %s\n", group);
		return -1;
	}
	char name[64];
	return engine->SentenceGroupPick(groupIndex, name, sizeof(name));
}

int PlayRandomSentenceByGroupName(CBaseEntity* entity, const char* group, float volume, int soundLevel, int flags,
								  int pitch)
{
	const int index = PickRandomSentence(group);
	PlaySentenceById(entity, index, volume, soundLevel, flags, pitch);
	return index;
}

int PlayNextSentenceOfGroup(CBaseEntity*, const char*, float, int, int, int, int, bool) { return -1; }
