// What an entity tells the response system about itself, and what it says
// when asked to speak a concept without a voice of its own.
#include <cstdio>

#include "platform/engine/globalvars.h"
#include "server/ai_behaviors/speech/ai_responsesystem.h"
#include "server/entity/baseentity.h"
#include "server/entity/globalstate.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "platform/engine/ienginesound.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/scenes/scenemanager.h"
#include "server/world/sentences.h"
#include "server/world/world.h"

void CBaseEntity::AppendContextToCriteria(AI_CriteriaSet& set, const char* prefix)
{
	for (int i = 0; i < GetContextCount(); ++i)
	{
		// Prefix and name are joined with nothing between them, so "world" and "mood" become
		// "worldmood". A joined name longer than 127 characters is cut.
		char name[128];
		snprintf(name, sizeof(name), "%s%s", prefix ? prefix : "", GetContextName(i));
		set.AppendCriteria(name, GetContextValue(i));
	}
}

// Everything goes into the set as text, numbers included. The entity's own contexts come after the
// fixed criteria and the global states, and the world's come last.
void CBaseEntity::AppendResponseCriteria(AI_CriteriaSet& set)
{
	char text[64];
	set.AppendCriteria("map", g_engineGlobals && g_engineGlobals->mapname ? g_engineGlobals->mapname : "");
	set.AppendCriteria("classname", GetClassname());
	set.AppendCriteria("name", m_iName != STRING_NONE ? STRING(m_iName) : "");
	snprintf(text, sizeof(text), "%i", GetHealth());
	set.AppendCriteria("health", text);
	// A maximum below 1 gives a fraction of 0 and avoids dividing by zero. Health 25 of 40 is sent
	// as "0.625".
	const float fraction = GetMaxHealth() >= 1 ? static_cast<float>(GetHealth()) / static_cast<float>(GetMaxHealth()) : 0.0f;
	snprintf(text, sizeof(text), "%.3f", fraction);
	set.AppendCriteria("healthfrac", text);
	for (int i = 0; i < GlobalEntity_GetNumGlobals(); ++i)
	{
		snprintf(text, sizeof(text), "%i", static_cast<int>(GlobalEntity_GetState(i)));
		set.AppendCriteria(GlobalEntity_GetName(i), text);
	}
	AppendContextToCriteria(set);
	// The prefix keeps a context of the world apart from one of the same name on this entity.
	if (CBaseEntity* world = GetWorldEntity())
		world->AppendContextToCriteria(set, "world");
}

// Builds the criteria from the concept, this entity and the local player if there is one, then
// lets the type of the best response choose between a sound, a sentence and a scene. Without a
// response system nothing happens.
void CBaseEntity::DispatchResponse(const char* conceptName)
{
	IResponseSystem* system = GetResponseSystem();
	if (!system)
		return;
	AI_CriteriaSet set;
	set.AppendCriteria("concept", conceptName ? conceptName : "", 5.0f);
	AppendResponseCriteria(set);
	if (CBasePlayer* player = UTIL_GetLocalPlayer())
		player->ModifyOrAppendPlayerCriteria(set);

	AI_Response response;
	system->FindBestResponse(set, response);
	switch (response.Type())
	{
	case RESPONSE_SPEAK:
		EmitSound(response.Text());
		break;
	case RESPONSE_SENTENCE:
	{
		const int index = SentenceIdFromName(response.Text());
		// A name that gives a negative index is dropped silently, as is any sentence when there is
		// no sound engine.
		if (index >= 0 && enginesound)
		{
			// The voice channel, heard within the attenuation of 0.8 whatever the sound level.
			constexpr int kVoiceChannel = 2;
			CPASAttenuationFilter filter(this, 0.8f);
			enginesound->EmitSentenceByIndex(filter, entindex(), kVoiceChannel, index, 1.0f,
											 response.EffectiveSoundLevel(), 0, 100);
		}
		break;
	}
	case RESPONSE_SCENE:
		InstancedScriptedScene(nullptr, response.Text());
		break;
	// A response of another type, such as one left unset when nothing matched, makes the entity
	// say nothing.
	default:
		break;
	}
}
