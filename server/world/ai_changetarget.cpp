// Two map tools that re-aim characters when told "Activate": "ai_changetarget"
// gives named entities a new target (characters among them drop their goal),
// and "ai_changehintgroup" moves the characters it finds into another hint group.
#include <cfloat>

#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_basenpc.h"
#include "server/entity/entitylist.h"
#include "server/entry/entityfactory.h"

// Uses its own target as the name to search for, not as something to follow. The entities found
// may be of any class.
class CAI_ChangeTarget : public CBaseEntity
{
public:
	QV_CLASS(CAI_ChangeTarget, CBaseEntity);
	DATA_DECLARE();

	int ObjectCaps() override { return BaseClass::ObjectCaps() & ~0x2; }
	void InputActivate(InputData& data);

	string_t m_iszNewTarget;
};

DATA_BEGIN(CAI_ChangeTarget)
DATA_KEYFIELD(m_iszNewTarget, FIELD_STRING, "m_iszNewTarget")
DATA_INPUTFUNC(FIELD_VOID, "Activate", InputActivate)
DATA_END()

QV_ENTITY_FACTORY(ai_changetarget, CAI_ChangeTarget);

void CAI_ChangeTarget::InputActivate(InputData& data)
{
	// Each entity found is the starting point for the next search, and only targets change here,
	// not names, so the rewriting cannot upset the walk.
	for (CBaseEntity* entity = gEntList.FindEntityByName(nullptr, m_target, data.pActivator); entity;
		 entity = gEntList.FindEntityByName(entity, m_target, data.pActivator))
	{
		entity->m_target = m_iszNewTarget;
		// The goal is held apart from the target, so a character would otherwise keep its old goal
		// after the new target is written.
		if (auto* npc = dynamic_cast<CAI_BaseNPC*>(entity))
			npc->SetGoalEnt(nullptr);
	}
}

class CAI_ChangeHintGroup : public CBaseEntity
{
public:
	QV_CLASS(CAI_ChangeHintGroup, CBaseEntity);
	DATA_DECLARE();

	int ObjectCaps() override { return BaseClass::ObjectCaps() & ~0x2; }
	void InputActivate(InputData& data);
	CAI_BaseNPC* SearchForNextNPC(CBaseEntity* previous);

	// 0 matches SearchName against entity names, 1 against class names and 2 against a character's
	// current hint group. Other values find nothing.
	int32_t m_iSearchType = 0;
	string_t m_strSearchName;
	string_t m_strNewHintGroup;
	// Zero means no distance limit, not an empty sphere.
	float m_flRadius = 0.0f;
	bool m_bHintGroupNavLimiting = false;
};

DATA_BEGIN(CAI_ChangeHintGroup)
DATA_KEYFIELD(m_iSearchType, FIELD_INTEGER, "SearchType")
DATA_KEYFIELD(m_strSearchName, FIELD_STRING, "SearchName")
DATA_KEYFIELD(m_strNewHintGroup, FIELD_STRING, "NewHintGroup")
DATA_KEYFIELD(m_flRadius, FIELD_FLOAT, "Radius")
DATA_KEYFIELD(m_bHintGroupNavLimiting, FIELD_BOOLEAN, "hintlimiting")
DATA_INPUTFUNC(FIELD_VOID, "Activate", InputActivate)
DATA_END()

QV_ENTITY_FACTORY(ai_changehintgroup, CAI_ChangeHintGroup);

// Keeps no state between calls: pass null to begin, then the last character returned to go on.
// Null means the walk is over.
CAI_BaseNPC* CAI_ChangeHintGroup::SearchForNextNPC(CBaseEntity* previous)
{
	const char* name = m_strSearchName != STRING_NONE ? STRING(m_strSearchName) : "";
	const Vector origin = GetLocalOrigin();
	CBaseEntity* entity = previous;
	for (;;)
	{
		switch (m_iSearchType)
		{
		case 0:
			entity = m_flRadius != 0.0f ? gEntList.FindEntityByNameWithin(entity, name, origin, m_flRadius)
										: gEntList.FindEntityByName(entity, name);
			break;
		case 1:
			entity = m_flRadius != 0.0f ? gEntList.FindEntityByClassnameWithin(entity, name, origin, m_flRadius)
										: gEntList.FindEntityByClassname(entity, name);
			break;
		case 2:
			// A sphere search needs some radius, so the largest float stands for "any distance".
			entity = gEntList.FindEntityInSphere(entity, origin, m_flRadius != 0.0f ? m_flRadius : FLT_MAX);
			break;
		default:
			return nullptr;
		}
		if (!entity)
			return nullptr;
		// The searches return entities of any kind. A rejected one stays in the loop variable, so
		// the next round moves past it.
		auto* npc = dynamic_cast<CAI_BaseNPC*>(entity);
		if (!npc)
			continue;
		if (m_iSearchType == 2)
		{
			const char* group = npc->GetHintGroup() != STRING_NONE ? STRING(npc->GetHintGroup()) : "";
			// Type 2 finds by position alone, so the group is compared here, ignoring case.
			if (Q_strcasecmp(group, name) != 0)
				continue;
		}
		return npc;
	}
}

void CAI_ChangeHintGroup::InputActivate(InputData&)
{
	// With type 2 a moved character may no longer match, but the walk resumes from the entity
	// itself and so still reaches the rest.
	for (CAI_BaseNPC* npc = SearchForNextNPC(nullptr); npc; npc = SearchForNextNPC(npc))
		npc->SetHintGroup(m_strNewHintGroup, m_bHintGroupNavLimiting);
}
