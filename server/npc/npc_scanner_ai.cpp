// The scanner's decisions: its schedules, tasks and conditions, what it notices
// each think (sounds, people, hint spots, a chance for a photograph), the order
// in which it picks what to do, and the attack flash that blinds its enemy.
#include <cfloat>
#include <cmath>
#include <iterator>

#include "brodel1/math/collision.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util_shared.h"
#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_squad.h"
#include "server/ai_navigation/ai_eventnames.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/effects/soundent.h"
#include "server/effects/temp_entities.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/npc/npc_scanner.h"
#include "server/npc_allies/npc_citizen.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"
#include "shared/physics/physics_flags.h"

// Drives the drone through a cycle of conditions, schedules and tasks. GatherConditions turns
// sounds, people, hint spots and the spotlight's aim into an inspection target, a fly mode and
// condition bits; SelectSchedule reads these in a fixed priority, and StartTask and RunTask carry
// out the schedule it picks. The SET_FLY tasks write m_nFlyMode, which the next gather and
// selection read back, so the mode is both a result and an input. LoadClassSchedules has to run
// before the activity, event and interaction ids can be used, which is why both schedule accessors
// call it.
extern ConVar sk_scanner_health;
extern ConVar g_debug_cscanner;

namespace
{
// Shared by the sight check on a sound's owner, the photograph's clear-line trace and the trace
// from a hint to its wall, so a change here shifts what blocks all three.
constexpr unsigned int kOpaqueMask = 0x4081;
constexpr int kScannerAiHintScannerSpot = 2;

using S = CNPC_CScanner;

// Each text gives the tasks in running order, each with one argument, then the conditions that cut
// the schedule short. Patrol lists COND_HEAR_COMBAT and COND_HEAR_DANGER itself because the sound
// branch of GatherConditions does not raise COND_SCANNER_HAVE_INSPECT_TARGET. Being grabbed
// interrupts every schedule but the held one, which waits for release or damage instead.
const char* const kScannerScheduleTexts[] = {
	"Schedule SCHED_SCANNER_PATROL Tasks TASK_SCANNER_CLEAR_INSPECT_TARGET 0 TASK_SCANNER_SET_FLY_PATROL 0"
	" TASK_SET_TOLERANCE_DISTANCE 32 TASK_SET_ROUTE_SEARCH_TIME 5 TASK_GET_PATH_TO_RANDOM_NODE 2000"
	" TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0 Interrupts COND_GIVE_WAY COND_NEW_ENEMY COND_SEE_ENEMY"
	" COND_SEE_FEAR COND_HEAR_COMBAT COND_HEAR_DANGER COND_HEAR_PLAYER COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE"
	" COND_PROVOKED COND_SCANNER_HAVE_INSPECT_TARGET COND_SCANNER_GRABBED_BY_PHYSCANNON",
	"Schedule SCHED_SCANNER_SPOTLIGHT_HOVER Tasks TASK_SCANNER_SET_FLY_SPOT 0 TASK_SET_ACTIVITY ACTIVITY:ACT_WALK"
	" TASK_WAIT 1 Interrupts COND_SCANNER_SPOT_ON_TARGET COND_SCANNER_INSPECT_DONE COND_SCANNER_FLY_BLOCKED"
	" COND_NEW_ENEMY COND_SCANNER_GRABBED_BY_PHYSCANNON",
	"Schedule SCHED_SCANNER_SPOTLIGHT_INSPECT_POS Tasks TASK_SCANNER_SET_FLY_SPOT 0"
	" TASK_SET_ACTIVITY ACTIVITY:ACT_SCANNER_INSPECT TASK_SPEAK_SENTENCE 3 TASK_WAIT 5"
	" TASK_SCANNER_CLEAR_INSPECT_TARGET 0 Interrupts COND_SCANNER_INSPECT_DONE COND_HEAR_DANGER"
	" COND_HEAR_COMBAT COND_NEW_ENEMY COND_SCANNER_GRABBED_BY_PHYSCANNON",
	"Schedule SCHED_SCANNER_SPOTLIGHT_INSPECT_CIT Tasks TASK_SCANNER_SET_FLY_SPOT 0"
	" TASK_SET_ACTIVITY ACTIVITY:ACT_SCANNER_INSPECT TASK_SPEAK_SENTENCE 0 TASK_WAIT 1"
	" TASK_SCANNER_SPOT_INSPECT_ON 0 TASK_WAIT 2 TASK_SPEAK_SENTENCE 1 TASK_WAIT 1"
	" TASK_SCANNER_SPOT_INSPECT_WAIT 0 TASK_WAIT 5 TASK_SPEAK_SENTENCE 2 TASK_WAIT 1"
	" TASK_SCANNER_SPOT_INSPECT_OFF 0 TASK_SCANNER_CLEAR_INSPECT_TARGET 0"
	" Interrupts COND_NEW_ENEMY COND_SCANNER_GRABBED_BY_PHYSCANNON",
	"Schedule SCHED_SCANNER_PHOTOGRAPH_HOVER Tasks TASK_SCANNER_SET_FLY_PHOTO 0 TASK_WAIT 2"
	" Interrupts COND_SCANNER_INSPECT_DONE COND_SCANNER_CAN_PHOTOGRAPH COND_SCANNER_FLY_BLOCKED COND_NEW_ENEMY"
	" COND_SCANNER_GRABBED_BY_PHYSCANNON",
	"Schedule SCHED_SCANNER_PHOTOGRAPH Tasks TASK_SCANNER_SET_FLY_PHOTO 0 TASK_SCANNER_PHOTOGRAPH 0"
	" Interrupts COND_SCANNER_INSPECT_DONE COND_NEW_ENEMY COND_ENEMY_DEAD COND_SCANNER_GRABBED_BY_PHYSCANNON",
	"Schedule SCHED_SCANNER_ATTACK_HOVER Tasks TASK_SCANNER_SET_FLY_ATTACK 0 TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE"
	" TASK_WAIT 0.1 Interrupts COND_TOO_FAR_TO_ATTACK COND_SCANNER_FLY_BLOCKED COND_NEW_ENEMY"
	" COND_SCANNER_GRABBED_BY_PHYSCANNON",
	"Schedule SCHED_SCANNER_ATTACK_FLASH Tasks TASK_SCANNER_SET_FLY_ATTACK 0 TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE"
	" TASK_SCANNER_ATTACK_PRE_FLASH 0 TASK_SCANNER_ATTACK_FLASH 0 TASK_WAIT 0.5"
	" Interrupts COND_NEW_ENEMY COND_ENEMY_DEAD COND_SCANNER_GRABBED_BY_PHYSCANNON",
	"Schedule SCHED_SCANNER_ATTACK_DIVEBOMB Tasks TASK_SCANNER_SET_FLY_DIVE 0 TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE"
	" TASK_WAIT 10 Interrupts COND_SCANNER_GRABBED_BY_PHYSCANNON",
	"Schedule SCHED_SCANNER_CHASE_ENEMY Tasks TASK_SCANNER_SET_FLY_CHASE 0"
	" TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_SCANNER_PATROL TASK_SET_TOLERANCE_DISTANCE 120"
	" TASK_GET_PATH_TO_ENEMY 0 TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0 Interrupts COND_SCANNER_FLY_CLEAR"
	" COND_NEW_ENEMY COND_ENEMY_DEAD COND_LOST_ENEMY COND_SCANNER_GRABBED_BY_PHYSCANNON",
	"Schedule SCHED_SCANNER_CHASE_TARGET Tasks TASK_SCANNER_SET_FLY_CHASE 0 TASK_SET_TOLERANCE_DISTANCE 64"
	" TASK_GET_PATH_TO_TARGET 0 TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0 Interrupts COND_SCANNER_FLY_CLEAR"
	" COND_NEW_ENEMY COND_SCANNER_GRABBED_BY_PHYSCANNON",
	"Schedule SCHED_SCANNER_MOVE_TO_INSPECT Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_SCANNER_PATROL"
	" TASK_SET_TOLERANCE_DISTANCE 128 TASK_SCANNER_GET_PATH_TO_INSPECT_TARGET 0 TASK_RUN_PATH 0"
	" TASK_WAIT_FOR_MOVEMENT 0 Interrupts COND_SCANNER_FLY_CLEAR COND_NEW_ENEMY COND_SCANNER_GRABBED_BY_PHYSCANNON",
	"Schedule SCHED_SCANNER_FOLLOW_HOVER Tasks TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE TASK_WAIT 0.1"
	" Interrupts COND_SCANNER_FLY_BLOCKED COND_SCANNER_GRABBED_BY_PHYSCANNON",
	"Schedule SCHED_SCANNER_HELD_BY_PHYSCANNON Tasks TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE TASK_WAIT 5.0"
	" Interrupts COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_SCANNER_RELEASED_FROM_PHYSCANNON",
};

// ACT_SCANNER_INSPECT is used by name in the schedule texts and ACT_SCANNER_RETRACT_PRONGS by
// NPCThink, so a name must match in both places.
const char* const kScannerActivities[] = {
	"ACT_SCANNER_SMALL_FLINCH_ALERT", "ACT_SCANNER_SMALL_FLINCH_COMBAT", "ACT_SCANNER_INSPECT",
	"ACT_SCANNER_WALK_ALERT",		  "ACT_SCANNER_WALK_COMBAT",		 "ACT_SCANNER_FLARE",
	"ACT_SCANNER_RETRACT",			  "ACT_SCANNER_FLARE_PRONGS",		 "ACT_SCANNER_RETRACT_PRONGS",
	"ACT_SCANNER_FLARE_START",
};

CAI_ClassScheduleIdSpace g_scannerSpace;

// A function-local static is built on the first call, not during program start-up, so it does not
// rely on the order in which globals of different source files are constructed.
CAI_ClassSchedules& ScannerSchedules()
{
	// These rows tie the names used in the texts to the class's enum values. A new task or
	// condition needs an enum entry and a row here; a new schedule needs its text as well.
	static CAI_ClassSchedules schedules(
		"CNPC_CScanner", &g_scannerSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
		{
			{"SCHED_SCANNER_PATROL", S::SCHED_SCANNER_PATROL},
			{"SCHED_SCANNER_SPOTLIGHT_HOVER", S::SCHED_SCANNER_SPOTLIGHT_HOVER},
			{"SCHED_SCANNER_SPOTLIGHT_INSPECT_POS", S::SCHED_SCANNER_SPOTLIGHT_INSPECT_POS},
			{"SCHED_SCANNER_SPOTLIGHT_INSPECT_CIT", S::SCHED_SCANNER_SPOTLIGHT_INSPECT_CIT},
			{"SCHED_SCANNER_PHOTOGRAPH_HOVER", S::SCHED_SCANNER_PHOTOGRAPH_HOVER},
			{"SCHED_SCANNER_PHOTOGRAPH", S::SCHED_SCANNER_PHOTOGRAPH},
			{"SCHED_SCANNER_ATTACK_HOVER", S::SCHED_SCANNER_ATTACK_HOVER},
			{"SCHED_SCANNER_ATTACK_FLASH", S::SCHED_SCANNER_ATTACK_FLASH},
			{"SCHED_SCANNER_ATTACK_DIVEBOMB", S::SCHED_SCANNER_ATTACK_DIVEBOMB},
			{"SCHED_SCANNER_CHASE_ENEMY", S::SCHED_SCANNER_CHASE_ENEMY},
			{"SCHED_SCANNER_CHASE_TARGET", S::SCHED_SCANNER_CHASE_TARGET},
			{"SCHED_SCANNER_MOVE_TO_INSPECT", S::SCHED_SCANNER_MOVE_TO_INSPECT},
			{"SCHED_SCANNER_FOLLOW_HOVER", S::SCHED_SCANNER_FOLLOW_HOVER},
			{"SCHED_SCANNER_HELD_BY_PHYSCANNON", S::SCHED_SCANNER_HELD_BY_PHYSCANNON},
		},
		{
			{"TASK_SCANNER_SET_FLY_PHOTO", S::TASK_SCANNER_SET_FLY_PHOTO},
			{"TASK_SCANNER_SET_FLY_PATROL", S::TASK_SCANNER_SET_FLY_PATROL},
			{"TASK_SCANNER_SET_FLY_CHASE", S::TASK_SCANNER_SET_FLY_CHASE},
			{"TASK_SCANNER_SET_FLY_SPOT", S::TASK_SCANNER_SET_FLY_SPOT},
			{"TASK_SCANNER_SET_FLY_ATTACK", S::TASK_SCANNER_SET_FLY_ATTACK},
			{"TASK_SCANNER_SET_FLY_DIVE", S::TASK_SCANNER_SET_FLY_DIVE},
			{"TASK_SCANNER_PHOTOGRAPH", S::TASK_SCANNER_PHOTOGRAPH},
			{"TASK_SCANNER_ATTACK_PRE_FLASH", S::TASK_SCANNER_ATTACK_PRE_FLASH},
			{"TASK_SCANNER_ATTACK_FLASH", S::TASK_SCANNER_ATTACK_FLASH},
			{"TASK_SCANNER_SPOT_INSPECT_ON", S::TASK_SCANNER_SPOT_INSPECT_ON},
			{"TASK_SCANNER_SPOT_INSPECT_WAIT", S::TASK_SCANNER_SPOT_INSPECT_WAIT},
			{"TASK_SCANNER_SPOT_INSPECT_OFF", S::TASK_SCANNER_SPOT_INSPECT_OFF},
			{"TASK_SCANNER_CLEAR_INSPECT_TARGET", S::TASK_SCANNER_CLEAR_INSPECT_TARGET},
			{"TASK_SCANNER_GET_PATH_TO_INSPECT_TARGET", S::TASK_SCANNER_GET_PATH_TO_INSPECT_TARGET},
		},
		{
			{"COND_SCANNER_FLY_CLEAR", S::COND_SCANNER_FLY_CLEAR},
			{"COND_SCANNER_FLY_BLOCKED", S::COND_SCANNER_FLY_BLOCKED},
			{"COND_SCANNER_HAVE_INSPECT_TARGET", S::COND_SCANNER_HAVE_INSPECT_TARGET},
			{"COND_SCANNER_INSPECT_DONE", S::COND_SCANNER_INSPECT_DONE},
			{"COND_SCANNER_CAN_PHOTOGRAPH", S::COND_SCANNER_CAN_PHOTOGRAPH},
			{"COND_SCANNER_SPOT_ON_TARGET", S::COND_SCANNER_SPOT_ON_TARGET},
			{"COND_SCANNER_GRABBED_BY_PHYSCANNON", S::COND_SCANNER_GRABBED_BY_PHYSCANNON},
			{"COND_SCANNER_RELEASED_FROM_PHYSCANNON", S::COND_SCANNER_RELEASED_FROM_PHYSCANNON},
		},
		std::vector<const char*>(std::begin(kScannerScheduleTexts), std::end(kScannerScheduleTexts)));
	return schedules;
}

// Gives null both for a null entity and for one that is not an NPC, so callers need a single
// check. The static_cast relies on IsNPC having answered first.
CAI_BaseNPC* AsNPC(CBaseEntity* entity) { return entity && entity->IsNPC() ? static_cast<CAI_BaseNPC*>(entity) : nullptr; }
} // namespace

// The interaction ids stay 0 until LoadClassSchedules hands out numbers, and they change again
// after a schedule reload, so compare against these statics and do not keep copies.
int CNPC_CScanner::g_interactionScannerInspectQuery = 0;
int CNPC_CScanner::g_interactionScannerInspectBegin = 0;
int CNPC_CScanner::g_interactionScannerInspectEnd = 0;
int CNPC_CScanner::g_interactionScannerInspectWait = 0;
int CNPC_CScanner::g_interactionScannerInspectWaitAlt = 0;
int CNPC_CScanner::g_interactionScannerShareEntity = 0;
int CNPC_CScanner::g_interactionScannerSharePosition = 0;
int CNPC_CScanner::AE_SCANNER_CLOSED = -1;

bool CNPC_CScanner::LoadClassSchedules()
{
	static int namedAtLoad = -1;
	// Every schedule query comes through here, so the naming work is done only when the manager's
	// load count differs from the one last seen. Starting from -1 makes the first call differ from
	// a count of zero or more.
	if (namedAtLoad != g_AI_SchedulesManager.LoadCount())
	{
		namedAtLoad = g_AI_SchedulesManager.LoadCount();
		for (const char* name : kScannerActivities)
		{
			// Looking the name up first lets a second pass after a reload reuse the id already
			// registered.
			int id = ActivityList_IndexForName(name);
			if (id < 0)
				id = ActivityList_RegisterPrivateActivity(name);
			// The NPC name table is checked apart from the activity list, because an activity can
			// already have an id there and still lack a name here.
			if (CAI_BaseNPC::GetActivityID(name) < 0)
				CAI_BaseNPC::AddActivityToNameTable(name, id);
		}
		AE_SCANNER_CLOSED = AI_DeclarePrivateEvent("AE_SCANNER_CLOSED");
		for (int* id : {&g_interactionScannerInspectQuery, &g_interactionScannerInspectBegin,
						&g_interactionScannerInspectEnd, &g_interactionScannerInspectWait,
						&g_interactionScannerInspectWaitAlt, &g_interactionScannerShareEntity,
						&g_interactionScannerSharePosition})
			*id = NewInteractionId();
	}
	// Runs after the naming above, since the texts refer to ACT_SCANNER_INSPECT by name. It sits
	// outside the load count check, so its result is returned on each call.
	return ScannerSchedules().EnsureLoaded();
}

bool CNPC_CScanner::AreClassSchedulesLoaded() { return LoadClassSchedules(); }

CAI_ClassScheduleIdSpace* CNPC_CScanner::GetClassScheduleIdSpace()
{
	// Loads first, so a caller does not receive the id space before its ids have been filled in.
	LoadClassSchedules();
	return &g_scannerSpace;
}

// --- thinking -------------------------------------------------------------------------------------------

void CNPC_CScanner::NPCThink()
{
	if (GetLifeState() == LIFESTATE_ALIVE)
	{
		BaseClass::NPCThink();
		// Comes after the base think, so the beam is swung using the target and position this
		// think has settled on.
		SpotlightUpdate();
		return;
	}
	// A scanner that is no longer alive skips the base think, so it has to advance its own
	// animation and book its next think a tenth of a second ahead; without that booking the
	// animation would stop.
	SetActivity(CAI_BaseNPC::GetActivityID("ACT_SCANNER_RETRACT_PRONGS"));
	StudioFrameAdvance();
	SetNextThink(Now() + 0.1f);
}

void CNPC_CScanner::GatherConditions()
{
	// Has to come first: the hearing conditions and the enemy tested below are the base class's
	// work.
	BaseClass::GatherConditions();
	// Cleared before the early return for an enemy, so a scanner that has just gained one does not
	// carry inspection results from the think before into SelectSchedule.
	ClearCondition(COND_SCANNER_INSPECT_DONE);
	ClearCondition(COND_SCANNER_HAVE_INSPECT_TARGET);
	ClearCondition(COND_SCANNER_SPOT_ON_TARGET);
	ClearCondition(COND_SCANNER_CAN_PHOTOGRAPH);
	if (GetEnemy())
		return;

	const float now = Now();
	// An inspection lasts while the scanner still makes its way there or has its photograph to take.
	if ((m_nFlyMode == SCANNER_FLY_PHOTO && !m_bPhotoTaken) ||
		(HaveInspectTarget() && m_pNavigator && m_pNavigator->IsGoalActive()))
		m_fInspectEndTime = now + 5.0f;

	// Following has no time limit, so that mode is exempt. The block above keeps pushing the end
	// time five seconds ahead, so the countdown really starts once the route is finished and the
	// photograph is taken.
	if (HaveInspectTarget() && now > m_fInspectEndTime && m_nFlyMode != SCANNER_FLY_FOLLOW)
	{
		SetCondition(COND_SCANNER_INSPECT_DONE);
		// With the inspection ending at time 100, people are not looked for until after 110 and
		// hint spots not until after 115. A noise can still draw the scanner at once, as the sound
		// branch checks neither time.
		m_fCheckCitizenTime = now + 10.0f;
		m_fCheckHintTime = now + 15.0f;
		ClearInspectTarget();
	}

	// There is no test for an existing target here, so a fight or danger replaces an inspection
	// already under way. Only following is left undisturbed.
	if ((HasCondition(COND_HEAR_COMBAT) || HasCondition(COND_HEAR_DANGER)) && m_nFlyMode != SCANNER_FLY_FOLLOW)
	{
		if (CSound* sound = GetBestSound(0xFFF1F))
		{
			if (CBaseEntity* owner = sound->GetOwner())
			{
				if (GetRelationshipDisposition(owner) != D_LI && FVisible(owner, kOpaqueMask))
					SetInspectTargetToEnt(owner, 5.0f);
			}
			else
			{
				// A sound without an owner still has a place, and that place is inspected instead
				// of an entity.
				SetInspectTargetToPos(sound->GetSoundOrigin(), 5.0f);
			}
			// The draw is 0, 1 or 2 and only 0 means the spotlight, so a photograph is chosen two
			// times in three.
			m_nFlyMode = EngineRandomInt(0, 2) != 0 ? SCANNER_FLY_PHOTO : SCANNER_FLY_SPOT;
		}
	}

	if (now > m_fCheckCitizenTime && !HaveInspectTarget())
	{
		if (CBaseEntity* person = BestInspectTarget())
		{
			SetInspectTargetToEnt(person, 5.0f);
			// Drawn from 0 to 3, so three people in four are photographed and one is lit.
			m_nFlyMode = EngineRandomInt(0, 3) != 0 ? SCANNER_FLY_PHOTO : SCANNER_FLY_SPOT;
			SetCondition(COND_SCANNER_HAVE_INSPECT_TARGET);
		}
	}

	// Comes after the search for people, so a person found in this same think wins:
	// HaveInspectTarget is then already true and the hint is not looked for.
	if (now > m_fCheckHintTime && !HaveInspectTarget())
	{
		SetHintNode(CAI_HintManager::FindHint(this, kScannerAiHintScannerSpot, 0, 1500.0f));
		if (CAI_Hint* hint = GetHintNode())
		{
			// Set before the hint is tried, so a spot that faces no surface is not traced again on
			// the next think but after fifteen seconds.
			m_fCheckHintTime = now + 15.0f;
			m_nFlyMode = EngineRandomInt(0, 2) != 0 ? SCANNER_FLY_PHOTO : SCANNER_FLY_SPOT;
			SetInspectTargetToHint(hint, 5.0f);
			SetCondition(COND_SCANNER_HAVE_INSPECT_TARGET);
		}
	}

	// The light must have nearly settled, moving under 25 units a second; otherwise a beam merely
	// sweeping across the target would count as being on it.
	if (CSpotlightEnd* end = SpotlightEnd(); end && HaveInspectTarget() && end->GetSmoothedVelocity().Length() < 25.0f)
	{
		if (GetTarget())
		{
			// For an entity the gap between the wanted and the current light position is measured,
			// and under 100 units is close enough.
			if ((m_vSpotlightTargetPos - m_vSpotlightCurrentPos).Length() < 100.0f)
				SetCondition(COND_SCANNER_SPOT_ON_TARGET);
		}
		else
		{
			Vector toSpot = SpotlightTargetPosition() - GetAbsOrigin();
			NormalizeVector(toSpot);
			// For a bare position the angle counts instead: a dot product above 0.95 means the
			// beam points within about 18 degrees of the spot.
			if (DotProduct(toSpot, m_vSpotlightDir) > 0.95f)
				SetCondition(COND_SCANNER_SPOT_ON_TARGET);
		}
	}

	ClearCondition(COND_SCANNER_CAN_PHOTOGRAPH);
	// The speeds are compared squared, which spares a square root: the scanner must be slower than
	// 64 units a second, a squared length below 4096.
	if (m_nFlyMode == SCANNER_FLY_PHOTO && now > m_fNextPhotographTime && HaveInspectTarget() &&
		m_vCurrentVelocity.LengthSqr() < 64.0f * 64.0f)
	{
		const Vector target = InspectTargetPosition();
		const float distance = (target - GetAbsOrigin()).Length();
		const float yawDifference = AngleNormalize(GetAbsAngles().y - UTIL_VecToYaw(target - GetAbsOrigin()));
		// The distance band excludes both ends, so 100 units qualifies while 64 and 128 do not.
		// SCHED_SCANNER_PHOTOGRAPH_HOVER flies the scanner until this condition interrupts it.
		if (distance > 64.0f && distance < 128.0f && yawDifference < 4.0f)
		{
			TraceResult trace;
			// The target entity is passed as the one to ignore, since its own body would otherwise
			// stop the line. For a bare position this is null.
			UTIL_TraceLine(GetAbsOrigin(), target, kOpaqueMask, GetTarget(), 0, &trace);
			if (trace.fraction >= 1.0f)
				SetCondition(COND_SCANNER_CAN_PHOTOGRAPH);
		}
	}
}

int CNPC_CScanner::SelectSchedule()
{
	// A flash schedule can be interrupted between lighting the sprite and darkening it, so each
	// new choice starts by putting it out.
	if (CSprite* flash = m_hFlashSprite.Get())
		flash->SetBrightness(0);
	// Tested ahead of scripts, being held and enemies, so a scanner out of health dives whatever
	// else is going on.
	if (GetHealth() < 1)
	{
		m_flSpeed = 2500.0f;
		return SCHED_SCANNER_ATTACK_DIVEBOMB;
	}
	if (GetState() == NPC_STATE_SCRIPT)
		return BaseClass::SelectSchedule();

	const bool held = IsHeldByPlayer();
	if (HasCondition(COND_LIGHT_DAMAGE) || HasCondition(COND_HEAVY_DAMAGE))
	{
		// Damage is looked at before the held schedule below, so a scanner hit while in the
		// player's grip flinches first.
		if (held)
			return SCHED_SMALL_FLINCH;
		switch (GetState())
		{
		case NPC_STATE_IDLE:
			return SCHED_SMALL_FLINCH;
		case NPC_STATE_ALERT:
			// With sk_scanner_health at 40, an alert scanner below 30 takes cover; at 30 or above
			// it flinches, provided its model has a flinch sequence, and otherwise goes on to the
			// normal choice.
			if (GetHealth() < sk_scanner_health.GetFloat() * 0.75f)
				return SCHED_TAKE_COVER_FROM_ORIGIN;
			if (SelectWeightedSequence(ACT_SMALL_FLINCH) != -1)
				return SCHED_SMALL_FLINCH;
			break;
		default:
			// The draw has eleven values and four of them flinch, about 36 in 100. The rest fall
			// through, so damage does not always break off what it was doing.
			if (EngineRandomInt(0, 10) < 4)
				return SCHED_SMALL_FLINCH;
			break;
		}
	}
	if (held)
		return SCHED_SCANNER_HELD_BY_PHYSCANNON;

	CBaseEntity* enemy = GetEnemy();
	// With m_bShouldInspect off, a living enemy is passed over here and the choice falls through
	// to the inspection target or patrol.
	if (enemy && enemy->GetLifeState() == LIFESTATE_ALIVE && m_bShouldInspect)
	{
		// The long duration keeps the enemy as the inspection target after it stops being the
		// enemy, until another target replaces it or a task such as patrol's first one clears it.
		SetInspectTargetToEnt(enemy, 9999.0f);
		if (HasCondition(COND_LOST_ENEMY))
			return SCHED_SCANNER_PATROL;
		if (HasCondition(COND_SCANNER_FLY_BLOCKED))
			return SCHED_SCANNER_CHASE_ENEMY;
		// FinishAttackFlash sets this time, so between attacks the scanner keeps its light on the
		// enemy.
		if (Now() < m_flNextAttack)
			return SCHED_SCANNER_SPOTLIGHT_HOVER;
		if (HasCondition(COND_CAN_MELEE_ATTACK1))
			return EngineRandomInt(0, 1) != 0 ? SCHED_SCANNER_ATTACK_FLASH : SCHED_SCANNER_CHASE_ENEMY;
		const Vector lastKnown = GetEnemyLKP();
		const float flat = (Vector(lastKnown.x, lastKnown.y, 0) - Vector(GetAbsOrigin().x, GetAbsOrigin().y, 0)).Length();
		// Measured flat to where the enemy was last known to be: at 200 units it hovers ready to
		// attack, at 320 it lights the enemy. The attack hover waits only 0.1 seconds, so the
		// choice is soon made again.
		return flat <= 300.0f ? SCHED_SCANNER_ATTACK_HOVER : SCHED_SCANNER_SPOTLIGHT_HOVER;
	}

	if (HaveInspectTarget())
	{
		if (HasCondition(COND_SCANNER_FLY_BLOCKED))
			return SCHED_SCANNER_MOVE_TO_INSPECT;
		// Chase mode is left behind by a chase schedule and has no case in the switch below, where
		// it would end in patrol and lose the target. An even draw turns it into an inspection
		// mode first.
		if (m_nFlyMode == SCANNER_FLY_CHASE)
			m_nFlyMode = EngineRandomInt(0, 1) != 0 ? SCANNER_FLY_PHOTO : SCANNER_FLY_SPOT;
		switch (m_nFlyMode)
		{
		case SCANNER_FLY_SPOT:
			if (HasCondition(COND_SCANNER_SPOT_ON_TARGET))
			{
				CBaseEntity* target = GetTarget();
				if (!target)
					return SCHED_SCANNER_SPOTLIGHT_INSPECT_POS;
				ShareInspectTargetWithSquad();
				CAI_BaseNPC* npc = AsNPC(target);
				// The long inspection is a two-sided exchange, so it starts only once the NPC has
				// the scanner as its own target. Until then, and for players, the light just stays
				// on them.
				if (npc && npc->GetTarget() == this)
					return SCHED_SCANNER_SPOTLIGHT_INSPECT_CIT;
			}
			return SCHED_SCANNER_SPOTLIGHT_HOVER;
		case SCANNER_FLY_PHOTO:
			return HasCondition(COND_SCANNER_CAN_PHOTOGRAPH) ? SCHED_SCANNER_PHOTOGRAPH
															 : SCHED_SCANNER_PHOTOGRAPH_HOVER;
		case SCANNER_FLY_FOLLOW:
			return SCHED_SCANNER_FOLLOW_HOVER;
		default:
			break;
		}
	}
	// Reached with no target, or with one in a mode the switch does not handle; patrol's first
	// task then drops that target.
	return SCHED_SCANNER_PATROL;
}

int CNPC_CScanner::TranslateSchedule(int scheduleType)
{
	// There is no standing idle for a flier, so the base class's idle becomes a patrol.
	if (scheduleType == SCHED_IDLE_STAND)
		return SCHED_SCANNER_PATROL;
	return BaseClass::TranslateSchedule(scheduleType);
}

void CNPC_CScanner::OnScheduleChange()
{
	// Also ends a dive's speed once its schedule gives way.
	m_flSpeed = ReferenceSpeed();
	BaseClass::OnScheduleChange();
}

int CNPC_CScanner::MeleeAttack1Conditions(float dot, float)
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy || Now() < m_flNextAttack)
		return COND_NONE;
	const Vector offset = enemy->GetAbsOrigin() - GetAbsOrigin();
	// Height is left out: an enemy 300 units ahead and 400 below is 500 away but still in range.
	if (Vector(offset.x, offset.y, 0).Length() > 350.0f)
		return COND_TOO_FAR_TO_ATTACK;
	// 0.7 allows roughly 45 degrees to either side of straight ahead.
	if (dot < 0.7f)
		return COND_NOT_FACING_ATTACK;
	return COND_CAN_MELEE_ATTACK1;
}

// --- tasks -----------------------------------------------------------------------------------------------

void CNPC_CScanner::StartTask(const ScheduleTask* task)
{
	const float now = Now();
	switch (task->iTask)
	{
	case TASK_GET_PATH_TO_TARGET:
	{
		if (!HaveInspectTarget())
		{
			TaskFail(FAIL_NO_TARGET);
			return;
		}
		// The navigator's answer is left to the navigator: it completes or fails the task itself.
		if (CAI_Hint* hint = GetHintNode())
			m_pNavigator->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, hint->GetPosition(this)));
		else
			m_pNavigator->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, InspectTargetPosition(), -1, -1.0f, 0, GetTarget()));
		return;
	}
	case TASK_SCANNER_SET_FLY_PHOTO:
		m_nFlyMode = SCANNER_FLY_PHOTO;
		// While this is false, GatherConditions keeps extending the inspection's end time, so the
		// target does not expire before its photograph.
		m_bPhotoTaken = false;
		m_fNextSpotlightTime = now + 2.0f;
		TaskComplete();
		return;
	case TASK_SCANNER_SET_FLY_PATROL:
		m_nFlyMode = SCANNER_FLY_PATROL;
		TaskComplete();
		return;
	case TASK_SCANNER_SET_FLY_CHASE:
		m_nFlyMode = SCANNER_FLY_CHASE;
		TaskComplete();
		return;
	case TASK_SCANNER_SET_FLY_SPOT:
		m_nFlyMode = SCANNER_FLY_SPOT;
		TaskComplete();
		return;
	case TASK_SCANNER_SET_FLY_ATTACK:
		m_nFlyMode = SCANNER_FLY_ATTACK;
		TaskComplete();
		return;
	case TASK_SCANNER_SET_FLY_DIVE:
	{
		Vector direction;
		if (GetEnemy())
		{
			// The line is fixed once, at the start, from the enemy's last known position; nothing
			// in this task updates it as the enemy moves.
			direction = GetEnemyLKP() - GetAbsOrigin();
		}
		else
		{
			// No enemy: steeply down, more or less ahead.
			Vector forward;
			AnglesToVectors(GetAbsAngles(), &forward, nullptr, nullptr);
			// The random part outweighs the unit-length forward vector: (1, 0, 0) plus (4, -3,
			// -15) gives (5, -3, -15), and only its direction is kept below.
			direction = forward + EngineRandomVector(Vector(-10, -10, -20), Vector(10, 10, -10));
		}
		NormalizeVector(direction);
		m_vecDiveBombDirection = direction;
		// The strength lies between 20 and 420 and the sign is tossed separately, so the roll goes
		// either way but is never close to zero.
		m_flDiveBombRollForce = EngineRandomFloat(20.0f, 420.0f);
		if (EngineRandomInt(0, 1) != 0)
			m_flDiveBombRollForce = -m_flDiveBombRollForce;
		DiveBombSoundThink();
		m_nFlyMode = SCANNER_FLY_DIVE;
		TaskComplete();
		return;
	}
	case TASK_SCANNER_PHOTOGRAPH:
		TakePhoto();
		SetWait(0.1f);
		return;
	case TASK_SCANNER_ATTACK_PRE_FLASH:
	{
		CBaseEntity* enemy = GetEnemy();
		if ((m_spawnflags & SF_CSCANNER_STRIDER_SCOUT) && enemy)
		{
			// Warns what stands near the enemy that a strider's shot is coming.
			const Vector ear = enemy->EarPosition();
			Vector along = ear - WorldSpaceCenter();
			NormalizeVector(along);
			// Placed 64 units past the enemy's ear on the line from the scanner, so the warning is
			// centred on the enemy's far side.
			CSoundEnt::InsertSound(SOUND_DANGER, ear + along * 64.0f, 256, 1.0f, this);
		}
		if (!m_hFlashSprite.Get())
		{
			TaskFail("No Flash");
			return;
		}
		AttackPreFlash();
		// RunTask blinks the flash for this one second before the real flash follows.
		SetWait(1.0f);
		return;
	}
	case TASK_SCANNER_ATTACK_FLASH:
		AttackFlash();
		SetWait(0.05f);
		return;
	case TASK_SCANNER_SPOT_INSPECT_ON:
	{
		CAI_BaseNPC* npc = AsNPC(GetTarget());
		if (!npc)
		{
			TaskFail(FAIL_NO_TARGET);
			return;
		}
		npc->DispatchInteraction(g_interactionScannerInspectBegin, nullptr, this);
		m_fInspectEndTime = now + 5.0f;
		TaskComplete();
		return;
	}
	case TASK_SCANNER_SPOT_INSPECT_WAIT:
	{
		CBaseEntity* target = GetTarget();
		if (!target)
		{
			TaskFail(FAIL_NO_TARGET);
			return;
		}
		if (CAI_BaseNPC* npc = AsNPC(target))
		{
			npc->DispatchInteraction(g_interactionScannerInspectWait, nullptr, this);
			TaskComplete();
			return;
		}
		SetTarget(nullptr);
		TaskFail(FAIL_NO_TARGET);
		TaskComplete(true);
		return;
	}
	case TASK_SCANNER_SPOT_INSPECT_OFF:
	{
		CAI_BaseNPC* npc = AsNPC(GetTarget());
		if (!npc)
		{
			TaskFail(FAIL_NO_TARGET);
			return;
		}
		npc->DispatchInteraction(g_interactionScannerInspectEnd, nullptr, this);
		SetTarget(nullptr);
		// Gives people ten seconds' rest, so the one just released is not picked again straight
		// away.
		m_fCheckCitizenTime = now + 10.0f;
		TaskComplete();
		return;
	}
	case TASK_SCANNER_CLEAR_INSPECT_TARGET:
		ClearInspectTarget();
		TaskComplete();
		return;
	case TASK_SCANNER_GET_PATH_TO_INSPECT_TARGET:
	{
		if (!HaveInspectTarget())
		{
			TaskFail("No inspection target to fly to!\n");
			return;
		}
		CBaseEntity* target = GetTarget();
		// An entity is pursued as a moving goal, while a sound or hint position is a fixed place.
		const bool routed = target ? m_pNavigator->SetGoal(AI_NavGoal_t(GOALTYPE_TARGETENT))
								   : m_pNavigator->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, InspectTargetPosition()));
		if (!routed)
		{
			// A citizen it cannot reach is left alone for a while.
			if (auto* citizen = dynamic_cast<CNPC_Citizen*>(target))
				citizen->m_fNextInspectTime = now + 5.0f;
			// The schedule that uses this task names patrol as its fail schedule, so the target is
			// dropped there.
			TaskFail("No route to inspection target!\n");
			return;
		}
		TaskComplete();
		return;
	}
	default:
		BaseClass::StartTask(task);
		return;
	}
}

void CNPC_CScanner::RunTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_SCANNER_PHOTOGRAPH:
	{
		if (!IsWaitFinished())
			return;
		CSprite* flash = m_hFlashSprite.Get();
		// The sprite's brightness serves as the task's state: lit means a photograph was just
		// taken and the flash must go out, dark means the longer wait is over and the next one is
		// due.
		if (flash && flash->GetBrightness() > 0)
		{
			// The flash goes out; a scanner still on its target takes another in a while.
			flash->SetBrightness(0);
			if (Now() > m_fInspectEndTime)
			{
				ClearInspectTarget();
				TaskComplete();
			}
			else
			{
				SetWait(5.0f, 10.0f);
			}
			return;
		}
		TakePhoto();
		SetWait(0.1f);
		return;
	}
	case TASK_SCANNER_ATTACK_PRE_FLASH:
		AttackPreFlash();
		if (IsWaitFinished())
			TaskComplete();
		return;
	case TASK_SCANNER_ATTACK_FLASH:
		if (IsWaitFinished())
		{
			// The blinding comes when the white flash ends, 0.05 seconds after it was lit, and
			// works on whoever is the enemy at that moment.
			FinishAttackFlash();
			TaskComplete();
		}
		return;
	default:
		BaseClass::RunTask(task);
		return;
	}
}

// --- inspection spots and the attack flash ----------------------------------------------------------------

void CNPC_CScanner::SetInspectTargetToHint(CAI_Hint* hint, float duration)
{
	// The old target goes before the new one is checked, so a null hint or one facing open space
	// leaves the scanner without a target.
	ClearInspectTarget();
	if (!hint)
		return;
	const float yaw = hint->Yaw() * static_cast<float>(M_PI) / 180.0f;
	const Vector start = hint->GetPosition(this);
	// The hint's yaw is followed level for 512 units; a yaw of 90 degrees gives an end point 512
	// units along y.
	const Vector end = start + Vector(std::cos(yaw), std::sin(yaw), 0.0f) * 512.0f;
	TraceResult trace;
	UTIL_TraceLine(start, end, kOpaqueMask, this, 0, &trace);
	if (g_debug_cscanner.GetBool())
	{
		DebugOverlay_Line(start, trace.endpos, 255, 0, 0, true, 4.0f);
		DebugOverlay_Box(trace.endpos, Vector(-8, -8, -8), Vector(8, 8, 8), 255, 0, 0, 0, 4.0f);
	}
	if (trace.fraction >= 1.0f)
	{
		DevMsg("ERROR: Scanner hint node not facing a surface!\n");
		return;
	}
	SetHintNode(hint);
	// What is inspected is the point on the wall, while TASK_GET_PATH_TO_TARGET flies to the
	// hint's own position.
	m_vInspectPos = trace.endpos;
	hint->Lock(this);
	m_fInspectEndTime = Now() + duration;
}

void CNPC_CScanner::AttackPreFlash()
{
	EmitScannerSound("TakePhoto");
	CSprite* flash = m_hFlashSprite.Get();
	if (!flash)
		return;
	// Blinks: every other think the flash goes dark.
	if (flash->GetBrightness() > 0)
	{
		flash->SetBrightness(0);
		return;
	}
	// Small and red as a warning, in contrast to the large white burst of AttackFlash, which has
	// to set scale and colour again for that reason.
	flash->SetScale(0.5f);
	flash->SetBrightness(255);
	flash->SetRenderColorRGB(255, 0, 0);
}

void CNPC_CScanner::AttackFlash()
{
	EmitScannerSound("AttackFlash");
	if (CSprite* flash = m_hFlashSprite.Get())
	{
		flash->SetScale(1.8f);
		flash->SetBrightness(255);
		flash->SetRenderColorRGB(255, 255, 255);
	}
	CBaseEntity* enemy = GetEnemy();
	// Without an enemy the burst is still seen and heard, but no light is cast and no output
	// fires.
	if (!enemy)
		return;
	if (g_pTempEntsSystem)
	{
		CBroadcastRecipientFilter all;
		const Vector lastKnown = GetEnemyLKP();
		// The light appears at the enemy's last known position, not at the scanner, and lasts a
		// fifth of a second.
		g_pTempEntsSystem->DynamicLight(all, 0.0f, &lastKnown, 200, 200, 255, 0, 300.0f, 0.2f, 50.0f);
	}
	if (enemy->IsPlayer())
		m_OnPhotographPlayer.FireOutput(GetTarget(), this);
	else if (enemy->IsNPC())
		m_OnPhotographNPC.FireOutput(GetTarget(), this);
}

void CNPC_CScanner::FinishAttackFlash()
{
	if (CBaseEntity* enemy = GetEnemy())
		BlindFlashTarget(enemy);
	if (CSprite* flash = m_hFlashSprite.Get())
		flash->SetBrightness(0);
	float delay = EngineRandomFloat(8.0f, 12.0f);
	// A strider's scout attacks twice as often, after 4 to 6 seconds instead of 8 to 12.
	if (m_spawnflags & SF_CSCANNER_STRIDER_SCOUT)
		delay *= 0.5f;
	// MeleeAttack1Conditions and SelectSchedule both read this time, so it holds back the next
	// flash and selects the spotlight hover meanwhile.
	NetworkSet(m_flNextAttack, Now() + delay);
	m_fNextSpotlightTime = Now() + 1.0f;
}
