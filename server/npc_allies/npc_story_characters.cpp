#include "server/npc_allies/npc_story_characters.h"

#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "shared/entity/entity_consts.h"

QV_ENTITY_FACTORY(npc_marsk, CNPC_Marsk);
QV_ENTITY_FACTORY(npc_ezrik, CNPC_Ezrik);
QV_ENTITY_FACTORY(npc_tovald, CNPC_Tovald);
QV_ENTITY_FACTORY(npc_tessik, CNPC_Tessik);
QV_ENTITY_FACTORY(npc_quentar, CNPC_Quentar);

// The two followers add nothing to save of their own: the follow behaviour saves itself.
DATA_BEGIN(CNPC_Tessik)
DATA_END()

DATA_BEGIN(CNPC_Quentar)
DATA_END()

namespace
{
constexpr int BLOOD_COLOR_STORY = 247;
} // namespace

void SetupGroundMove(CAI_BaseNPC* npc, int capabilities)
{
	npc->SetSolid(SHAPE_BBOX);
	npc->AddSolidFlags(SOLIDF_NOT_STANDABLE);
	npc->SetMoveType(MOVETYPE_STEP);
	npc->CapabilitiesAdd(capabilities);
	if (CAI_Navigator* navigator = npc->GetNavigator())
		navigator->SetNavType(NAV_GROUND);
}

template <class BASE> void CStoryCharacter<BASE>::Precache()
{
	const char* fixed = FixedModel();
	if (fixed)
		this->PrecacheModel(fixed);
	else
		this->PrecacheModel(this->GetModelName() != STRING_NONE ? STRING(this->GetModelName()) : "");
	BaseClass::Precache();
}

template <class BASE> void CStoryCharacter<BASE>::SpawnStory(int capabilities, int eflags, int moveType)
{
	const char* fixed = FixedModel();
	if (!fixed && (this->GetModelName() == STRING_NONE || !*STRING(this->GetModelName())))
	{
		this->m_ModelName = AllocPooledString(DefaultModel());
		this->UpdateTransmitState();
	}
	Precache();
	this->SetModel(fixed ? fixed : STRING(this->GetModelName()));
	CBaseEntity::Spawn();
	this->SetBlocksLineOfSight(false);
	this->SetHullType(HULL_HUMAN);
	this->SetHullSizeNormal();
	this->SetSolid(SHAPE_BBOX);
	this->AddSolidFlags(SOLIDF_NOT_STANDABLE);
	this->SetMoveType(moveType);
	this->SetBloodColor(BLOOD_COLOR_STORY);
	if (this->GetHealth() != HEALTH)
		this->SetHealth(HEALTH);
	this->m_flFieldOfView = 0.5f;
	this->SetState(NPC_STATE_NONE);
	this->CapabilitiesAdd(capabilities);
	this->AddEFlags(eflags);
	this->InitializeNPC();
}

void CNPC_Ezrik::Spawn()
{
	// Carried by a parent he neither walks nor opens doors until it lets him go.
	if (GetMoveParent())
		SpawnStory(CARRIED_CAPS, EFLAGS, MOVETYPE_NONE);
	else
		SpawnStory(CAPS, EFLAGS);
}

void CNPC_Ezrik::PrescheduleThink()
{
	BaseClass::PrescheduleThink();
	if (GetMoveType() == MOVETYPE_NONE && !GetMoveParent())
	{
		SetupGroundMove(this, CAPS);
		SetupVPhysicsHull();
	}
}

int CStoryFollower::SelectSchedule()
{
	// The behaviour that wants the NPC is handed it here; the ally's choice then defers to it.
	BehaviorSelectSchedule();
	return BaseClass::SelectSchedule();
}

bool CStoryFollower::CreateBehaviors()
{
	AddBehavior(&m_FollowBehavior);
	return true;
}

void CNPC_Tessik::Spawn()
{
	SpawnStory(CAPS, 0x08000000 | 0x10000000);
	// Props thrown at him do no harm.
	m_impactEnergyScale = 0.0f;
}

template class CStoryCharacter<CAI_BaseActor>;
template class CStoryCharacter<CAI_PlayerAlly>;
