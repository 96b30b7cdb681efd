// "npc_sample": the samples' and tests' plain NPC, which also walks chains of
// scripted targets.
#include <cstring>

#include "server/ai/npc_sample.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_scriptedtarget.h"
#include "server/animation/basecombatweapon.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "shared/animation/activities.h"
#include "shared/animation/studio_queries.h"
#include "shared/entity/entity_consts.h"

namespace
{
// How near the NPC must come to count as arrived.
constexpr float kArrivalDistance = 32.0f;
} // namespace

DATA_BEGIN(CNPC_Sample)
DATA_FIELD(m_hScriptedTarget, FIELD_EHANDLE)
DATA_FIELD(m_bWalking, FIELD_BOOLEAN)
DATA_END()

QV_ENTITY_FACTORY(npc_sample, CNPC_Sample);

void CNPC_Sample::Precache()
{
	BaseClass::Precache();
	if (!IsMarkedForDeletion() && GetModelName() != STRING_NONE)
		PrecacheModel(STRING(GetModelName()));
}

void CNPC_Sample::Spawn()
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

void CNPC_Sample::HandleAnimEvent(animevent_t* event)
{
	if (GetActiveWeapon() && event && event->event >= 3000 && event->event < 4000)
	{
		Weapon_HandleAnimEvent(event);
		return;
	}
	BaseClass::HandleAnimEvent(event);
}

bool CNPC_Sample::HandleInteraction(int interaction, void* data, CBaseCombatCharacter* source)
{
	if (interaction != g_interactionScriptedTarget || g_interactionScriptedTarget == 0)
		return BaseClass::HandleInteraction(interaction, data, source);
	// Busy in a script, it takes no target; told to let go, it forgets the one it held.
	if (source && GetScriptedSequence())
		return false;
	m_hScriptedTarget = source;
	m_bWalking = false;
	return true;
}

void CNPC_Sample::PrescheduleThink()
{
	BaseClass::PrescheduleThink();
	auto* target = dynamic_cast<CScriptedTarget*>(m_hScriptedTarget.Get());
	if (!target || GetScriptedSequence())
		return;
	if ((target->GetAbsOrigin() - GetAbsOrigin()).Length2D() > kArrivalDistance)
	{
		if (!m_bWalking || !IsMoving())
			m_bWalking = ScheduledMoveToGoalEntity(SCHED_IDLE_WALK, target, ACT_WALK);
		return;
	}
	m_bWalking = false;
	CBaseEntity* next = target->NextScriptedTarget();
	if (next != target)
		m_hScriptedTarget = next;
}
