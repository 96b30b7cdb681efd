// "monster_generic" and "generic_actor": bodies without AI of their own, for
// scenes and scripted sequences to drive.
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include <strings.h>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"

#include "server/ai/npc_generic.h"
#include "server/ai/ai_basenpc.h"
#include "shared/animation/studio_queries.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/player/gamerules.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "shared/entity/entity_consts.h"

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

// What the actors and the generic NPC share at spawn: their model and its size, a box nothing stands
// on (no collision for an actor's blackout model), stepping, red blood, 8 health, a 0.5 field of view,
// no state yet, and walking and opening doors.
void SetUpPlainBody(CAI_BaseNPC* npc, bool isActor)
{
	if (npc->GetModelName() != STRING_NONE)
		npc->SetModel(STRING(npc->GetModelName()));
	SetActorSize(npc, isActor);
	if (isActor && ModelIs(npc, "models/blackout.mdl"))
		npc->SetSolid(SHAPE_NONE);
	else
	{
		npc->SetSolid(SHAPE_BBOX);
		npc->AddSolidFlags(SOLIDF_NOT_STANDABLE);
	}
	npc->SetMoveType(MOVETYPE_STEP);
	npc->SetBloodColor(BLOOD_COLOR_RED);
	npc->SetHealth(8);
	npc->m_flFieldOfView = 0.5f;
	npc->SetState(NPC_STATE_NONE);
	npc->CapabilitiesAdd(0x801);
}
} // namespace

void CGenericActor::Precache()
{
	if (GetModelName() != STRING_NONE)
		PrecacheModel(STRING(GetModelName()));
}

void CGenericActor::Spawn()
{
	Precache();
	if (IsMarkedForDeletion())
		return;
	SetUpPlainBody(this, true);
	if (LookupAttachment("eyes") > 0 && LookupAttachment("forward") > 0)
		CapabilitiesAdd(bits_CAP_TURN_HEAD | bits_CAP_TURN_HEAD_CONTROLLERS);
	SetHullType(AI_HullLookup(m_strHullName == STRING_NONE ? nullptr : STRING(m_strHullName)));
	SetHullSizeNormal(false);
	InitializeNPC();
}

QV_ENTITY_FACTORY(monster_generic, CGenericNPC);

namespace
{
// Set by the map, or by the spawn that found the body in solid: not solid, takes no damage.
constexpr int SF_GENERIC_NPC_NOT_SOLID = 0x10000;
constexpr unsigned int kPlacementMask = 0x200400B;
constexpr int kFireEvent = 1;
constexpr int kMuzzleAttachment = 2;
constexpr int kBreechAttachment = 3;
} // namespace

void CGenericNPC::Precache()
{
	BaseClass::Precache();
	if (IsMarkedForDeletion())
		return;
	if (GetModelName() != STRING_NONE)
		PrecacheModel(STRING(GetModelName()));
	PrecacheScriptSound("GenericNPC.GunSound");
}

void CGenericNPC::Spawn()
{
	Precache();
	if (IsMarkedForDeletion())
		return;
	SetUpPlainBody(this, false);
	InitializeNPC();
	if (!(m_spawnflags & SF_GENERIC_NPC_NOT_SOLID))
	{
		TraceResult trace;
		UTIL_TraceEntity(this, GetAbsOrigin(), GetAbsOrigin(), kPlacementMask, &trace);
		if (trace.startsolid)
		{
			Msg("Placed npc_generic in solid!!! (%s)\n", GetModelName() != STRING_NONE ? STRING(GetModelName()) : "");
			AddSpawnFlags(SF_GENERIC_NPC_NOT_SOLID);
		}
	}
	if (m_spawnflags & SF_GENERIC_NPC_NOT_SOLID)
	{
		AddSolidFlags(SOLIDF_NOT_SOLID);
		SetTakeDamage(0);
		VPhysicsDestroyObject();
	}
}

void CGenericNPC::HandleAnimEvent(animevent_t* event)
{
	if (!event || event->event != kFireEvent)
	{
		BaseClass::HandleAnimEvent(event);
		return;
	}
	Vector muzzle, breech;
	QAngle unused;
	GetAttachment(kMuzzleAttachment, muzzle, unused);
	GetAttachment(kBreechAttachment, breech, unused);
	Vector dir = muzzle - breech;
	NormalizeVector(dir);
	const bool whiz = enginerandom && enginerandom->RandomInt(0, 3) == 0;
	UTIL_Tracer(muzzle + dir * 64.0f, muzzle + dir * 4096.0f, 0, -1, 5500.0f, whiz);
	CPASAttenuationFilter filter(this, "GenericNPC.GunSound");
	EmitSound(filter, entindex(), "GenericNPC.GunSound");
}
