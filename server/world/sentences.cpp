#include "server/world/sentences.h"

#include <cstdio>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai_behaviors/speech/ai_speech.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/ienginesound.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "shared/sound/emitsound.h"

ConVar suitvolume("suitvolume", "0.25", 0x80);

namespace
{
constexpr int kSentencesChannelVoice = 2;
constexpr int kSentencesChannelStatic = 6;
bool g_bSentencesLoaded = false;
} // namespace

void LoadSentenceList()
{
	if (g_bSentencesLoaded || !engine)
		return;
	engine->PrecacheSentenceFile("scripts/sentences.txt");
	g_bSentencesLoaded = true;
}

int SentenceGroupIdFromName(const char* name) { return name && engine ? engine->SentenceGroupIndexFromName(name) : -1; }

int PlayRandomSentenceOfGroup(CBaseEntity* entity, int groupIndex, float volume, int soundLevel, int flags, int pitch)
{
	if (!g_bSentencesLoaded || !engine)
		return -1;
	char name[64];
	const int index = engine->SentenceGroupPick(groupIndex, name, sizeof(name));
	if (index < 0)
		return -1;
	PlaySentenceById(entity, index, volume, soundLevel, flags, pitch);
	return index;
}

float SuitSpeechVolume(CBaseEntity* speaker)
{
	float volume = suitvolume.GetFloat();
	// Someone else talking has the floor: the suit speaks under them.
	if (Now() <= g_FriendlyTalkSemaphore.m_flReleaseTime && g_FriendlyTalkSemaphore.m_hOwner.Get() != speaker)
		volume *= 0.3f;
	return volume > 0.05f ? volume : 0.0f;
}

namespace
{
int SuitPitch() { return EngineRandomInt(0, 1) ? EngineRandomInt(98, 104) : 100; }
} // namespace

int PlaySuitSentenceGroup(CBaseEntity* entity, int groupIndex)
{
	const int pitch = SuitPitch();
	const float volume = SuitSpeechVolume(entity);
	if (volume <= 0.0f)
		return -1;
	return PlayRandomSentenceOfGroup(entity, groupIndex, volume, 75, 0, pitch);
}

int PlaySuitSentenceGroupByName(CBaseEntity* entity, const char* group)
{
	const int pitch = SuitPitch();
	const float volume = SuitSpeechVolume(entity);
	if (volume <= 0.0f)
		return -1;
	return PlayRandomSentenceByGroupName(entity, group, volume, 75, 0, pitch);
}

void PlaySuitSound(CBaseEntity* entity, const char* soundName)
{
	const int pitch = SuitPitch();
	const float volume = SuitSpeechVolume(entity);
	if (volume <= 0.0f || !entity || !soundName)
		return;
	CPASAttenuationFilter filter(entity, 0.8f);
	filter.MakeReliable();
	EmitSoundParams params;
	params.m_nChannel = kSentencesChannelStatic;
	params.m_pSoundName = soundName;
	params.m_flVolume = volume;
	params.m_SoundLevel = 75;
	params.m_nPitch = pitch;
	CBaseEntity::EmitSound(filter, entity->entindex(), params);
}

void UTIL_EmitSoundSuit(EdictSlot* edict, const char* sentence)
{
	PlaySuitSound(edict ? CBaseEntity::FromEdict(edict) : nullptr, sentence);
}

const char* SkipSoundPrefix(const char* text)
{
	if (!text)
		return text;
	for (int skipped = 0; skipped < 2 && *text && strchr("!#)*<>?@^}", *text); ++skipped)
		++text;
	return text;
}

int SentenceIdFromName(const char* name)
{
	if (!name || !name[0] || !engine)
		return -1;
	return engine->SentenceIndexFromName(name + 1);
}

void PlaySentenceById(CBaseEntity* entity, int index, float volume, int soundLevel, int flags, int pitch)
{
	if (index < 0 || !entity)
		return;
	CPASAttenuationFilter filter(entity, soundLevel);
	CBaseEntity::EmitSentenceByIndex(filter, entity->entindex(), kSentencesChannelVoice, index, volume, soundLevel, flags,
									 pitch);
}

int PickRandomSentence(const char* group)
{
	if (!g_bSentencesLoaded || !group || !engine)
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

int PlayNextSentenceOfGroup(CBaseEntity* entity, const char* group, float volume, int soundLevel, int flags, int pitch,
							int previous, bool reset)
{
	if (!g_bSentencesLoaded || !group || !engine)
		return -1;
	const int groupIndex = engine->SentenceGroupIndexFromName(group);
	if (groupIndex < 0)
		return -1;
	char name[64];
	const int next = engine->SentenceGroupPickSequential(groupIndex, name, sizeof(name), previous, reset);
	if (next < 0)
		return -1;
	PlaySentenceById(entity, engine->SentenceIndexFromName(name), volume, soundLevel, flags, pitch);
	return next;
}
