// "monster_generic": an NPC that only shows its model and runs the base
// schedules; what the samples place.
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include <cstring>
#include <strings.h>

#include "server/ai/npc_generic.h"
#include "server/ai/ai_basenpc.h"
#include "server/animation/basecombatweapon.h"
#include "shared/animation/studio_queries.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/entry/util_shared.h"
#include "server/player/gamerules.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "shared/entity/entity_consts.h"

QV_ENTITY_FACTORY(monster_generic, CGenericNPC);

void CGenericNPC::Precache()
{
	BaseClass::Precache();
	if (!IsMarkedForDeletion() && GetModelName() != STRING_NONE)
		PrecacheModel(STRING(GetModelName()));
}

void CGenericNPC::Spawn()
{
	Precache();
	if (IsMarkedForDeletion())
		return;
	if (GetModelName() != STRING_NONE)
		SetModel(STRING(GetModelName()));
	UTIL_SetSize(this, Vector(-16, -16, 0), Vector(16, 16, 72));
	SetSolid(SHAPE_BBOX);
	SetMoveType(MOVETYPE_STEP);
	if (GetHealth() <= 0)
		SetHealth(8);
	SetViewOffset(Vector(0, 0, 64));
	CapabilitiesAdd(0x801); // walks and opens doors; a plain body uses no squad
	// Given equipment, it carries it.
	if (m_spawnEquipment != STRING_NONE && std::strcmp(STRING(m_spawnEquipment), "0") != 0)
		CapabilitiesAdd(bits_CAP_USE_WEAPONS);
	InitializeNPC();
}

void CGenericNPC::HandleAnimEvent(animevent_t* event)
{
	CBaseCombatWeapon* weapon = GetActiveWeapon();
	if (weapon && event && event->event >= 3000 && event->event < 4000)
	{
		weapon->Operator_HandleAnimEvent(event, this);
		return;
	}
	BaseClass::HandleAnimEvent(event);
}

QV_ENTITY_FACTORY(generic_actor, CGenericActor);

DATA_BEGIN(CGenericActor)
DATA_KEYFIELD(m_strHullName, FIELD_STRING, "hull_name")
DATA_END()

namespace
{
bool ModelIs(const CBaseEntity* entity, const char* name)
{
	return entity->GetModelName() != STRING_NONE && strcasecmp(STRING(entity->GetModelName()), name) == 0;
}

// The player's hull for the player-shaped models, else the human hull.
void SetActorSize(CAI_BaseNPC* npc, bool blackoutIsPlayerShaped)
{
	const bool playerShaped = ModelIs(npc, "models/player.mdl") || ModelIs(npc, "models/holo.mdl") ||
							  (blackoutIsPlayerShaped && ModelIs(npc, "models/blackout.mdl"));
	if (playerShaped && g_gameRules)
		UTIL_SetSize(npc, g_gameRules->GetViewVectors()->m_vHullMin, g_gameRules->GetViewVectors()->m_vHullMax);
	else
		UTIL_SetSize(npc, AI_HullMins(0), AI_HullMaxs(0));
}

int HullFromName(string_t name)
{
	if (name == STRING_NONE)
		return 0;
	for (int hull = 0; hull < NUM_HULLS; ++hull)
		if (strcasecmp(AI_HullName(hull), STRING(name)) == 0)
			return hull;
	return 0;
}
} // namespace

void CGenericActor::Precache()
{
	BaseClass::Precache();
	if (!IsMarkedForDeletion() && GetModelName() != STRING_NONE)
		PrecacheModel(STRING(GetModelName()));
}

void CGenericActor::Spawn()
{
	Precache();
	if (IsMarkedForDeletion())
		return;
	if (GetModelName() != STRING_NONE)
		SetModel(STRING(GetModelName()));
	SetActorSize(this, true);
	if (ModelIs(this, "models/blackout.mdl"))
		SetSolid(SHAPE_NONE);
	else
	{
		SetSolid(SHAPE_BBOX);
		AddSolidFlags(SOLIDF_NOT_STANDABLE);
	}
	SetMoveType(MOVETYPE_STEP);
	SetBloodColor(BLOOD_COLOR_RED);
	SetHealth(8);
	m_flFieldOfView = 0.5f;
	SetState(NPC_STATE_NONE);
	CapabilitiesAdd(0x801);
	if (LookupAttachment("eyes") > 0 && LookupAttachment("forward") > 0)
		CapabilitiesAdd(bits_CAP_TURN_HEAD | bits_CAP_TURN_HEAD_CONTROLLERS);
	SetHullType(HullFromName(m_strHullName));
	SetHullSizeNormal(false);
	InitializeNPC();
}
