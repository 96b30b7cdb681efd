/*
 * Hands itself to the talking allies that its subject picks out, so that they can read its
 * settings. Activate sweeps the entities that already exist, and OnEntitySpawned catches later
 * ones. The second path works only while the filter is registered with gEntList, from Spawn or
 * OnRestore until UpdateOnRemove.
 */
#include "server/ai_behaviors/speech/ai_speechfilter.h"

#include "platform/brodel0/dbg.h"
#include "server/ai_behaviors/ai_playerally.h"
#include "server/entry/entityfactory.h"

DATA_BEGIN(CAI_SpeechFilter)
DATA_KEYFIELD(m_iszSubject, FIELD_STRING, "subject")
DATA_KEYFIELD(m_flIdleModifier, FIELD_FLOAT, "IdleModifier")
DATA_KEYFIELD(m_bNeverSayHello, FIELD_BOOLEAN, "NeverSayHello")
DATA_END()

QV_ENTITY_FACTORY(ai_speechfilter, CAI_SpeechFilter);

void CAI_SpeechFilter::Spawn()
{
	BaseClass::Spawn();
	gEntList.AddListenerEntity(this);
}

// Listeners are not saved: a restored filter listens again so allies made after a load are still attached.
void CAI_SpeechFilter::OnRestore()
{
	BaseClass::OnRestore();
	gEntList.AddListenerEntity(this);
}

void CAI_SpeechFilter::UpdateOnRemove()
{
	// Taken off the list before the base tears down, so no spawn is announced to a filter that is
	// going away.
	gEntList.RemoveListenerEntity(this);
	BaseClass::UpdateOnRemove();
}

void CAI_SpeechFilter::AttachToEntity(CBaseEntity* entity)
{
	// An NPC of another kind gets a warning; anything that is no NPC is passed over in silence.
	if (auto* ally = dynamic_cast<CAI_PlayerAlly*>(entity))
		ally->SetSpeechFilter(this);
	else if (entity->IsNPC())
		DevWarning("ai_speechfilter %s tries to use %s as a subject, but it's not a talking NPC.\n",
				   STRING(GetEntityName()), STRING(entity->GetEntityName()));
}

void CAI_SpeechFilter::Activate()
{
	BaseClass::Activate();
	bool found = false;
	for (CBaseEntity* entity = gEntList.FindEntityByName(nullptr, m_iszSubject, nullptr, this); entity;
		 entity = gEntList.FindEntityByName(entity, m_iszSubject, nullptr, this))
	{
		found = true;
		AttachToEntity(entity);
	}
	// Class names are tried only when no entity bears the name, whereas a later spawn may match by
	// either.
	if (!found)
	{
		for (CBaseEntity* entity = gEntList.FindEntityByClassname(nullptr, STRING(m_iszSubject)); entity;
			 entity = gEntList.FindEntityByClassname(entity, STRING(m_iszSubject)))
		{
			found = true;
			AttachToEntity(entity);
		}
	}
	if (!found)
		DevMsg(2, "ai_speechfilter finds no subject(s) called: %s\n", STRING(m_iszSubject));
}

// A new entity is announced before it has its name and class; by its spawn it has both.
void CAI_SpeechFilter::OnEntitySpawned(CBaseEntity* entity)
{
	if (!entity || m_iszSubject == STRING_NONE)
		return;
	if (entity->NameMatches(m_iszSubject) || entity->ClassMatches(m_iszSubject))
		AttachToEntity(entity);
}
