// "npc_enemyfinder": an invisible NPC that only senses, within a distance window
// and a view cone, for map logic or for the squad it is placed in.
#include "server/npc/npc_enemyfinder.h"

#include "platform/brodel0/dbg.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_squad.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/player/gamerules.h"
#include "server/player/kr2_classes.h"
#include "server/player/player.h"
#include "shared/physics/contents.h"

namespace
{
// How near a finder that must see its target senses it without being asked to.
constexpr float kVisibleSenseDistance = 600.0f;

// Declared ahead of g_finderSchedules, which is handed its address; objects in one source file are
// constructed in order of declaration.
CAI_ClassScheduleIdSpace g_finderSpace;
// The one schedule just waits for a random time of up to half a second and is cut short by a new
// enemy. The sensing itself happens while conditions are gathered.
CAI_ClassSchedules g_finderSchedules("CNPC_EnemyFinder", &g_finderSpace,
									 &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
									 {{"SCHED_EFINDER_SEARCH", CNPC_EnemyFinder::SCHED_EFINDER_SEARCH}}, {}, {},
									 {"Schedule SCHED_EFINDER_SEARCH Tasks TASK_WAIT_RANDOM 0.5 "
									  "Interrupts COND_NEW_ENEMY"});

// With no rules object yet, the game counts as single player.
bool IsSinglePlayer() { return !g_gameRules || !g_gameRules->IsMultiplayer(); }
} // namespace

DATA_BEGIN(CNPC_EnemyFinder)
DATA_EMBEDDED(m_PlayerFreePass)
DATA_INPUT(m_nStartOn, FIELD_INTEGER, "StartOn")
DATA_INPUT(m_flFieldOfView, FIELD_FLOAT, "FieldOfView")
DATA_INPUT(m_flMinSearchDist, FIELD_FLOAT, "MinSearchDist")
DATA_INPUT(m_flMaxSearchDist, FIELD_FLOAT, "MaxSearchDist")
DATA_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn)
DATA_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff)
DATA_END()

QV_ENTITY_FACTORY(npc_enemyfinder, CNPC_EnemyFinder);

// The free pass needs its owner before anything updates or queries it. The schedules are loaded by
// whichever finder is constructed first.
CNPC_EnemyFinder::CNPC_EnemyFinder()
{
	m_PlayerFreePass.SetOuter(this);
	g_finderSchedules.EnsureLoaded();
}

CAI_ClassScheduleIdSpace* CNPC_EnemyFinder::GetClassScheduleIdSpace()
{
	g_finderSchedules.EnsureLoaded();
	return &g_finderSpace;
}

bool CNPC_EnemyFinder::AreClassSchedulesLoaded() { return g_finderSchedules.AreLoaded(); }

void CNPC_EnemyFinder::Spawn()
{
	Precache();
	UTIL_SetSize(this, vec3_origin, vec3_origin);
	SetMoveType(MOVETYPE_NONE);
	SetBloodColor(-1);
	SetGravity(0.0f);
	SetHealth(1);
	AddFlag(FL_NPC);
	SetSolid(SHAPE_NONE);
	// Both bounds are allowed. A value that is too low becomes 0.5 and not -1, while one that is
	// too high becomes 1: -1.5 gives 0.5 and 1.2 gives 1.
	if (m_flFieldOfView < -1.0f || m_flFieldOfView > 1.0f)
	{
		DevMsg("ERROR: EnemyFinder field of view must be between -1.0 and 1.0\n");
		m_flFieldOfView = m_flFieldOfView < -1.0f ? 0.5f : 1.0f;
	}
	CapabilitiesAdd(bits_CAP_SQUAD);
	InitializeNPC();
	// These settings follow InitializeNPC, so that nothing it sets can replace them.
	SetTakeDamage(DAMAGEABLE_NO);
	AddEffects(EFFECTF_NODRAW);
	SetState(NPC_STATE_ALERT);
	SetViewOffset(vec3_origin);
	// Zero means no upper limit, and the sensing distance from the base class then stays as it is.
	if (m_flMaxSearchDist != 0.0f)
		SetSensesDistance(m_flMaxSearchDist);
	if (HasSpawnFlag(SF_ENEMY_FINDER_SHORT_MEMORY) && GetEnemies())
		GetEnemies()->SetEnemyDiscardTime(0.2f);
}

void CNPC_EnemyFinder::StartNPC()
{
	// The flag has to be there before the base StartNPC runs, or a finder placed in mid-air could
	// be dropped to the floor.
	AddSpawnFlags(SF_NPC_NO_FALL_TO_GROUND);
	NetworkStateChanged();
	BaseClass::StartNPC();
	// A free pass of 0.1 seconds or less counts as none. The parameters are read, changed in three
	// fields and written back, so the duration and the rest keep their values.
	if (IsSinglePlayer() && m_PlayerFreePass.GetParams().duration > 0.1f)
	{
		m_PlayerFreePass.SetPassTarget(UTIL_PlayerByIndex(1));
		AI_FreePassParams_t params = m_PlayerFreePass.GetParams();
		params.coverDist = 120.0f;
		params.peekEyeDist = 1.75f;
		params.peekEyeDistZ = 4.0f;
		m_PlayerFreePass.SetParams(params);
	}
	// Comes last so that it also drops a think set by the base class; InputTurnOn puts one back.
	if (!m_nStartOn)
		SetThink(nullptr);
}

// Takes the class of the first squad member that isn't an enemy finder. Skipping finders matters:
// two of them in one squad would otherwise ask each other without end.
int CNPC_EnemyFinder::Classify()
{
	if (CAI_Squad* squad = GetSquad())
	{
		int it = 0;
		for (CAI_BaseNPC* member = squad->GetFirstMember(&it, false); member;
			 member = squad->GetNextMember(&it, false))
		{
			if (member->m_iClassname != m_iClassname && !member->ClassMatches(m_iClassname))
				return member->Classify();
		}
	}
	return CLASS_NONE;
}

// Measured between origins with both limits included: for 100 to 300, distances 100 and 300 pass
// while 99 and 301 fail. The minimum holds even when the maximum is 0.
bool CNPC_EnemyFinder::InSearchWindow(CBaseEntity* target) const
{
	const float distance = (target->GetAbsOrigin() - GetAbsOrigin()).Length();
	if (distance < m_flMinSearchDist)
		return false;
	return m_flMaxSearchDist == 0.0f || distance <= m_flMaxSearchDist;
}

bool CNPC_EnemyFinder::TracedSight(CBaseEntity* target, CBaseEntity** blocker)
{
	CBaseEntity* vehicle = nullptr;
	if (CBasePlayer* player = ToBasePlayer(target))
		vehicle = player->m_hVehicle.Get();
	// The target is left out of the trace, so any hit means that something else is in the way. For
	// a target that isn't a player, vehicle stays null.
	CTraceFilterSkipTwoEntities filter(target, vehicle, 0);
	TraceResult trace;
	UTIL_TraceLine(GetAbsOrigin(), target->EyePosition(), HITS_SHOT, &filter, &trace);
	if (blocker)
		*blocker = TraceHitEntity(trace);
	return trace.fraction == 1.0f;
}

// Tests run from cheap to costly, and the blocker is left untouched when the window or the flags
// decide. SF_ENEMY_FINDER_APC_VIS matters only together with SF_ENEMY_FINDER_CHECK_VIS.
bool CNPC_EnemyFinder::FVisible(CBaseEntity* target, int traceMask, CBaseEntity** blocker)
{
	if (!InSearchWindow(target))
		return false;
	if (!HasSpawnFlag(SF_ENEMY_FINDER_CHECK_VIS))
		return true;
	if (HasSpawnFlag(SF_ENEMY_FINDER_APC_VIS))
		return TracedSight(target, blocker);
	const bool seen = BaseClass::FVisible(target, traceMask, blocker);
	// The free pass is asked only about a player the base class already sees; the traced path
	// above doesn't consult it.
	if (seen && target == m_PlayerFreePass.GetPassTarget())
		return m_PlayerFreePass.ShouldAllowFVisible(seen);
	return seen;
}

// Unlike FVisible, this uses the plain trace whenever sight is required, so neither the base
// visibility test nor the free pass has a say.
bool CNPC_EnemyFinder::IsValidEnemy(CBaseEntity* target)
{
	if (!InSearchWindow(target))
		return false;
	return !HasSpawnFlag(SF_ENEMY_FINDER_CHECK_VIS) || TracedSight(target, nullptr);
}

void CNPC_EnemyFinder::GatherConditions()
{
	// Updated first, so that sight checks made while the base class gathers conditions use the
	// current state of the pass.
	m_PlayerFreePass.Update();
	BaseClass::GatherConditions();
}

int CNPC_EnemyFinder::SelectSchedule() { return SCHED_EFINDER_SEARCH; }

// Beyond what the base class asks for, a single player game keeps a finder sensing while a hated
// player is in range. With no maximum and sight required, a player at 500 units counts and one at
// 700 doesn't.
bool CNPC_EnemyFinder::ShouldAlwaysSense()
{
	if (BaseClass::ShouldAlwaysSense())
		return true;
	if (!IsSinglePlayer())
		return false;
	CBasePlayer* player = UTIL_GetLocalPlayer();
	if (!player || GetRelationshipDisposition(player) != D_HT)
		return false;
	const float distance = (player->GetAbsOrigin() - GetAbsOrigin()).Length();
	if (m_flMaxSearchDist != 0.0f && distance > m_flMaxSearchDist)
		return false;
	return !HasSpawnFlag(SF_ENEMY_FINDER_CHECK_VIS) || distance <= kVisibleSenseDistance;
}

// Ignores the argument: only sleep lowers the efficiency, so an awake finder works normally
// however far away the player is.
void CNPC_EnemyFinder::UpdateEfficiency(bool)
{
	m_Efficiency = GetSleepState() != AISS_AWAKE ? AIE_DORMANT : AIE_NORMAL;
	m_MoveEfficiency = AIME_NORMAL;
}

bool CNPC_EnemyFinder::CanBeAnEnemyOf(CBaseEntity*) { return HasSpawnFlag(SF_ENEMY_FINDER_ENEMY_ALLOWED); }

void CNPC_EnemyFinder::InputTurnOn(InputData&)
{
	SetThink(&CAI_BaseNPC::CallNPCThink);
	// Due at the current time, so the finder starts sensing without a further delay.
	SetNextThink(g_engineGlobals->curtime);
}

void CNPC_EnemyFinder::InputTurnOff(InputData&) { SetThink(nullptr); }
