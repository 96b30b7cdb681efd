/*
 * Sends an NPC to a work-position hint node to play entry, busy and exit animations, or walks it
 * to an exit node and has it removed. Goals enable or force the behavior by setting flags, which
 * SelectSchedule reads to pick a schedule whose tasks StartTask and RunTask carry out.
 * m_bMovingToBusy marks the way to the node and m_bBusy the stay; NotifyBusyEnding ends the stay,
 * releases the node and tells the goal. While an exit animation is owed, ForceActBusy refuses to
 * send the NPC elsewhere.
 */
#include "server/ai_behaviors/ai_behavior_actbusy.h"

#include <cstring>
#include <string>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/activity_saveops.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai_behaviors/ai_actbusy_anims.h"
#include "server/ai_behaviors/ai_playerally.h"
#include "server/ai_behaviors/manhattan_distance.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/effects/soundent.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"
#include "shared/entity/entity_consts.h"

ConVar ai_actbusy_search_time("ai_actbusy_search_time", "10.0");
ConVar ai_debug_actbusy("ai_debug_actbusy", "0", 0x4000,
						"Used to debug actbusy behavior. Usage:\n"
						"1: Constantly draw lines from NPCs to the actbusy nodes they've chosen to actbusy at.\n"
						"2: Whenever an NPC makes a decision to use an actbusy, show which actbusy they've chosen.\n"
						"3: Selected NPCs (with npc_select) will report why they're not choosing actbusy nodes.\n"
						"4: Display debug output of actbusy logic.\n");

namespace
{
float SearchInterval() { return ai_actbusy_search_time.GetFloat(); }

// Solid, window, monster, grate and player clip: what a standing NPC needs clear.
constexpr unsigned int NODE_CLEAR_MASK = 0x200400B;
// Solid, opaque and window: what hides a sound's origin from the NPC.
constexpr unsigned int SOUND_SIGHT_MASK = 0x4081;
// Near enough to a node to start its animations, and to an exit node to be removed there.
constexpr float ON_NODE_DISTANCE = 16.0f;
constexpr float EXIT_REACHED_DISTANCE = 64.0f;
// Wait given to a stay without a time limit. It goes with m_flEndBusyAt == 0, which
// SelectScheduleWhileBusy reads as no end time.
constexpr float UNLIMITED_WAIT = 99999.0f;

CAI_ClassScheduleIdSpace g_actBusySpace;
// START_BUSYING and TELEPORT_TO_BUSY both run the entry task and then switch to BUSY. STOP_BUSYING
// lists no interrupts, and AddCustomInterruptConditions adds none to it, so not even COND_PROVOKED
// is named there to cut the exit animation short.
CAI_ClassSchedules g_actBusySchedules(
	"CAI_ActBusyBehavior", &g_actBusySpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
	{{"SCHED_ACTBUSY_BUSY", CAI_ActBusyBehavior::SCHED_ACTBUSY_BUSY},
	 {"SCHED_ACTBUSY_LEAVE", CAI_ActBusyBehavior::SCHED_ACTBUSY_LEAVE},
	 {"SCHED_ACTBUSY_START_BUSYING", CAI_ActBusyBehavior::SCHED_ACTBUSY_START_BUSYING},
	 {"SCHED_ACTBUSY_STOP_BUSYING", CAI_ActBusyBehavior::SCHED_ACTBUSY_STOP_BUSYING},
	 {"SCHED_ACTBUSY_TELEPORT_TO_BUSY", CAI_ActBusyBehavior::SCHED_ACTBUSY_TELEPORT_TO_BUSY}},
	{{"TASK_ACTBUSY_GET_PATH_TO_ACTBUSY", CAI_ActBusyBehavior::TASK_ACTBUSY_GET_PATH_TO_ACTBUSY},
	 {"TASK_ACTBUSY_PLAY_BUSY_ANIM", CAI_ActBusyBehavior::TASK_ACTBUSY_PLAY_BUSY_ANIM},
	 {"TASK_ACTBUSY_PLAY_ENTRY", CAI_ActBusyBehavior::TASK_ACTBUSY_PLAY_ENTRY},
	 {"TASK_ACTBUSY_PLAY_EXIT", CAI_ActBusyBehavior::TASK_ACTBUSY_PLAY_EXIT},
	 {"TASK_ACTBUSY_TELEPORT_TO_BUSY", CAI_ActBusyBehavior::TASK_ACTBUSY_TELEPORT_TO_BUSY},
	 {"TASK_ACTBUSY_WALK_PATH_TO_BUSY", CAI_ActBusyBehavior::TASK_ACTBUSY_WALK_PATH_TO_BUSY}},
	{},
	{
		"Schedule SCHED_ACTBUSY_START_BUSYING Tasks TASK_SET_TOLERANCE_DISTANCE 4 TASK_ACTBUSY_GET_PATH_TO_ACTBUSY 0 "
		"TASK_ACTBUSY_WALK_PATH_TO_BUSY 0 TASK_WAIT_FOR_MOVEMENT 0 TASK_STOP_MOVING 0 TASK_FACE_HINTNODE 0 "
		"TASK_ACTBUSY_PLAY_ENTRY 0 TASK_SET_SCHEDULE SCHEDULE:SCHED_ACTBUSY_BUSY Interrupts COND_PROVOKED",
		"Schedule SCHED_ACTBUSY_BUSY Tasks TASK_ACTBUSY_PLAY_BUSY_ANIM 0 Interrupts COND_PROVOKED",
		"Schedule SCHED_ACTBUSY_STOP_BUSYING Tasks TASK_ACTBUSY_PLAY_EXIT 0 Interrupts",
		"Schedule SCHED_ACTBUSY_LEAVE Tasks TASK_SET_TOLERANCE_DISTANCE 4 TASK_ACTBUSY_GET_PATH_TO_ACTBUSY 0 "
		"TASK_ACTBUSY_WALK_PATH_TO_BUSY 0 TASK_WAIT_FOR_MOVEMENT 0 Interrupts COND_PROVOKED",
		"Schedule SCHED_ACTBUSY_TELEPORT_TO_BUSY Tasks TASK_ACTBUSY_TELEPORT_TO_BUSY 0 TASK_ACTBUSY_PLAY_ENTRY 0 "
		"TASK_SET_SCHEDULE SCHEDULE:SCHED_ACTBUSY_BUSY Interrupts COND_PROVOKED",
	});

// A hint activity of the form "NAME teleport": the name, and whether to teleport.
std::string BusyAnimName(const char* hintActivity, bool* teleport)
{
	// "sit teleport" has its blank at 3, the eight characters from 4 match, and the result is
	// "sit" with teleport set. "sit down" does not match and is returned whole, blank included. A
	// null activity gives an empty name.
	std::string name = hintActivity ? hintActivity : "";
	const size_t blank = name.find(' ');
	*teleport = false;
	if (blank != std::string::npos && name.compare(blank + 1, 8, "teleport") == 0)
	{
		*teleport = true;
		name.resize(blank);
	}
	return name;
}

// Asked of every candidate of a node search, so it reads the text in place.
bool HasTeleportWord(CAI_Hint* hint)
{
	// Must accept the same strings as BusyAnimName. If the two differed, IsValidHintType could
	// reject a blocked node that would have been teleported to, or accept one that has to be
	// walked to.
	const char* blank = strchr(STRING(hint->HintActivityName()), ' ');
	return blank && strncmp(blank + 1, "teleport", 8) == 0;
}
} // namespace

// m_iCurrentBusyAnim is saved as a plain index into g_ActBusyAnimDataSystem, so a restored stay
// depends on that table keeping its order. Both time fields are FIELD_TIME because they hold
// points on the server clock, not durations.
DATA_BEGIN(CAI_ActBusyBehavior)
DATA_FIELD(m_bEnabled, FIELD_BOOLEAN)
DATA_FIELD(m_bForceActBusy, FIELD_BOOLEAN)
DATA_CUSTOM_FIELD(m_ForcedActivity, CActivityDataOps::GetInstance())
DATA_FIELD(m_bTeleportToBusy, FIELD_BOOLEAN)
DATA_FIELD(m_bLeaving, FIELD_BOOLEAN)
DATA_FIELD(m_bVisibleOnly, FIELD_BOOLEAN)
DATA_FIELD(m_bUseRenderBoundsForCollision, FIELD_BOOLEAN)
DATA_FIELD(m_flForcedMaxTime, FIELD_FLOAT)
DATA_FIELD(m_bBusy, FIELD_BOOLEAN)
DATA_FIELD(m_bMovingToBusy, FIELD_BOOLEAN)
DATA_FIELD(m_bNeedsToPlayExitAnim, FIELD_BOOLEAN)
DATA_FIELD(m_flNextBusySearchTime, FIELD_TIME)
DATA_FIELD(m_flEndBusyAt, FIELD_TIME)
DATA_FIELD(m_flBusySearchRange, FIELD_FLOAT)
DATA_FIELD(m_bInQueue, FIELD_BOOLEAN)
DATA_FIELD(m_iCurrentBusyAnim, FIELD_INTEGER)
DATA_FIELD(m_hActBusyGoal, FIELD_EHANDLE)
DATA_END()

bool CAI_ActBusyBehavior::LoadClassSchedules() { return g_actBusySchedules.Load(); }
bool CAI_ActBusyBehavior::AreClassSchedulesLoaded() { return g_actBusySchedules.AreLoaded(); }

CAI_ActBusyBehavior::CAI_ActBusyBehavior() { g_actBusySchedules.EnsureBehaviorLoaded(&LoadClassSchedules); }


CAI_ClassScheduleIdSpace* CAI_ActBusyBehavior::GetClassScheduleIdSpace()
{
	return &g_actBusySpace;
}

CAI_ActBusyBehavior* FindActBusyBehavior(CBaseEntity* entity)
{
	// Returns the first matching behavior in the NPC's list, and null for a null entity, a non-NPC
	// or an NPC without this behavior.
	if (!entity || !entity->IsNPC())
		return nullptr;
	auto* npc = static_cast<CAI_BaseNPC*>(entity);
	CAI_BehaviorBase** behaviors = npc->AccessBehaviors();
	for (int i = 0; i < npc->NumBehaviors(); ++i)
	{
		if (auto* busy = dynamic_cast<CAI_ActBusyBehavior*>(behaviors[i]))
			return busy;
	}
	return nullptr;
}

// Null when no goal was set, when the goal entity is gone or when the handle holds another type,
// so callers test the result before they notify it.
CAI_ActBusyGoal* CAI_ActBusyBehavior::Goal() const { return dynamic_cast<CAI_ActBusyGoal*>(m_hActBusyGoal.Get()); }

int CAI_ActBusyBehavior::DebugLevel() const { return ai_debug_actbusy.GetInt(); }

bool CAI_ActBusyBehavior::IsSelectedForDebug() const
{
	return (GetOuter()->m_debugOverlays & OVERLAY_NPC_SELECTED_BIT) != 0;
}

// --- switched on and off by goals ---------------------------------------------------------------------

void CAI_ActBusyBehavior::Enable(CAI_ActBusyGoal* goal, float searchRange, bool visibleOnly)
{
	CAI_BaseNPC* npc = GetOuter();
	// This comes before the new goal is stored, so the old goal is the one told that its NPC
	// finished or gave up. It also drops the hint node and picks a random search time, which is
	// replaced below.
	NotifyBusyEnding();
	if (goal)
		m_hActBusyGoal = goal;
	m_bEnabled = true;
	m_bBusy = false;
	m_bMovingToBusy = false;
	m_bNeedsToPlayExitAnim = false;
	m_bLeaving = false;
	m_flEndBusyAt = 0.0f;
	m_bVisibleOnly = visibleOnly;
	m_flNextBusySearchTime = Now() + SearchInterval();
	// Read from the stored handle rather than the parameter, so a call with a null goal, as
	// ForceActBusyLeave makes, keeps the queue state of the goal already held.
	m_bInQueue = dynamic_cast<CAI_ActBusyQueueGoal*>(m_hActBusyGoal.Get()) != nullptr;
	m_ForcedActivity = -1;
	m_flBusySearchRange = searchRange;
	if (DebugLevel() == 4)
		Msg("ACTBUSY: behavior enabled on NPC %s (%s)\n", npc->GetClassname(), npc->GetDebugName());
	// An idle NPC need not wait out the first interval. The search time becomes the present, and
	// since CanSelectSchedule wants it strictly in the past, the search opens as soon as the clock
	// moves on.
	if (npc->IsCurSchedule(SCHED_IDLE_STAND) || !npc->GetCurSchedule())
	{
		m_flNextBusySearchTime = Now();
		npc->ClearSchedule();
	}
}

void CAI_ActBusyBehavior::Disable()
{
	CAI_BaseNPC* npc = GetOuter();
	if (DebugLevel() == 4)
		Msg("ACTBUSY: behavior disabled on NPC %s (%s)\n", npc->GetClassname(), npc->GetDebugName());
	// Breaks the running schedule so that selection happens again. m_bBusy stays set, so
	// CanSelectSchedule still returns true, and SelectScheduleWhileBusy finds m_bEnabled false and
	// picks the exit schedule.
	if (m_bEnabled)
		npc->SetCondition(COND_PROVOKED);
	StopBusying();
	m_bEnabled = false;
}

void CAI_ActBusyBehavior::ForceActBusy(CAI_ActBusyGoal* goal, CAI_Hint* hint, float maxTime, bool visibleOnly,
									   bool teleportToBusy, int activity)
{
	CAI_BaseNPC* npc = GetOuter();
	// An NPC that still owes an exit animation keeps its present node and state; the order is
	// dropped, not queued. FinishExit clears the flag that blocks it here.
	if (m_bNeedsToPlayExitAnim && HasAnimForActBusy(m_iCurrentBusyAnim, BA_EXIT))
	{
		Warning("ACTBUSY: %s(%s) was told to actbusy while inside an actbusy that needs to exit first. IGNORING.\n",
				npc->GetDebugName(), npc->GetClassname());
		return;
	}
	if (DebugLevel() == 4)
	{
		Msg("ACTBUSY: ForceActBusy on NPC %s (%s): ", npc->GetClassname(), npc->GetDebugName());
		if (hint)
			Msg("Hintnode %s", hint->GetDebugName());
		else
			Msg("No Hintnode specified");
		Msg("\n");
	}
	// Enable releases the hint node and resets m_ForcedActivity, so the forced settings and the
	// new node have to be stored after it. The search range from the last Enable is kept.
	Enable(goal, m_flBusySearchRange, visibleOnly);
	m_bForceActBusy = true;
	m_flForcedMaxTime = maxTime;
	m_bTeleportToBusy = teleportToBusy;
	m_ForcedActivity = activity;
	if (hint)
	{
		CAI_Hint* held = npc->GetHintNode();
		if (held && held != hint)
			held->Unlock(0.0f);
		// If the lock fails, the NPC is left without a node, and SelectScheduleWhileNotBusy
		// searches for one itself while the forced flag stays set.
		if (hint->Lock(npc))
			npc->SetHintNode(hint);
	}
	npc->SetCondition(COND_PROVOKED);
}

void CAI_ActBusyBehavior::ForceActBusyLeave(bool visibleOnly)
{
	CAI_BaseNPC* npc = GetOuter();
	if (DebugLevel() == 4)
		Msg("ACTBUSY: ForceActBusyLeave on NPC %s (%s)\n", npc->GetClassname(), npc->GetDebugName());
	// Enable clears m_bLeaving, so the flag is raised only afterwards. The null goal leaves the
	// stored one in place, and that goal later receives NPCLeft.
	Enable(nullptr, m_flBusySearchRange, visibleOnly);
	m_bForceActBusy = true;
	m_bLeaving = true;
	m_ForcedActivity = -1;
	npc->SetCondition(COND_PROVOKED);
}

void CAI_ActBusyBehavior::StopBusying()
{
	CAI_BaseNPC* npc = GetOuter();
	if (!npc)
		return;
	if (DebugLevel() == 4)
		Msg("ACTBUSY: StopBusying on NPC %s (%s)\n", npc->GetClassname(), npc->GetDebugName());
	// Tested before m_bMovingToBusy is cleared below, so that an NPC still on its way is
	// interrupted too.
	if (m_bBusy || m_bMovingToBusy)
		npc->SetCondition(COND_PROVOKED);
	// Ends the stay by time and leaves m_bBusy set, so the exit can still be played. Stopped at
	// 50.0, a selection at 50.1 finds 50.1 <= 50.0 false and chooses the exit schedule.
	m_flEndBusyAt = Now();
	m_bForceActBusy = false;
	m_bTeleportToBusy = false;
	m_bLeaving = false;
	m_bMovingToBusy = false;
	m_ForcedActivity = -1;
}

// --- ending ---------------------------------------------------------------------------------------------

void CAI_ActBusyBehavior::NotifyBusyEnding()
{
	CAI_BaseNPC* npc = GetOuter();
	if (!npc)
		return;
	if (CAI_Hint* hint = npc->GetHintNode())
	{
		// The node hears of a stop only if the NPC was using it or on its way there. A node that
		// was merely held is just unlocked.
		if (m_bBusy || m_bMovingToBusy)
			hint->NPCStoppedUsing(npc);
		hint->Unlock(0.0f);
		npc->SetHintNode(nullptr);
	}
	if (m_bBusy)
	{
		// Cleared before the goal is told, so a goal that calls back into this behavior finds the
		// NPC no longer busy and the node already released.
		m_bBusy = false;
		if (CAI_ActBusyGoal* goal = Goal())
			goal->NPCFinishedBusy(npc);
	}
	else if (m_bMovingToBusy)
	{
		if (CAI_ActBusyGoal* goal = Goal())
			goal->NPCAbortedMoveTo(npc);
	}
	m_flEndBusyAt = 0.0f;
	// With the default interval of 10 the next search falls 10 to 20 seconds from now. The random
	// spread keeps NPCs that finish together from all searching at the same moment.
	m_flNextBusySearchTime = Now() + EngineRandomFloat(SearchInterval(), 2.0f * SearchInterval());
}

void CAI_ActBusyBehavior::CleanupOnBusyExit()
{
	CAI_BaseNPC* npc = GetOuter();
	// Reaching this with the flag still set means the stay was broken off without FinishExit. The
	// flag is dropped because CanSelectSchedule would otherwise go on claiming the NPC for an exit
	// that is no longer coming.
	if (m_bNeedsToPlayExitAnim && !npc->IsMarkedForDeletion())
	{
		Warning("NPC %s(%s) left actbusy without playing exit anim.\n", npc->GetDebugName(), npc->GetClassname());
		m_bNeedsToPlayExitAnim = false;
	}
	npc->RemoveFlag(FL_FLY);
	if (m_bUseRenderBoundsForCollision)
		npc->SetHullSizeNormal(true);
}

void CAI_ActBusyBehavior::EndScheduleSelection()
{
	NotifyBusyEnding();
	CleanupOnBusyExit();
}

// --- choosing ---------------------------------------------------------------------------------------------

bool CAI_ActBusyBehavior::CanSelectSchedule()
{
	// Any of these flags keeps the behavior in charge even when it is disabled, so that a stay can
	// be wound up and a forced order carried out. Without them it takes over only from an idle NPC
	// whose search time has passed.
	if (m_bBusy || m_bForceActBusy || m_bNeedsToPlayExitAnim)
		return true;
	CAI_BaseNPC* npc = GetOuter();
	return m_bEnabled && (npc->IsCurSchedule(SCHED_IDLE_STAND) || !npc->GetCurSchedule()) &&
		   m_flNextBusySearchTime < Now();
}

int CAI_ActBusyBehavior::SelectSchedule()
{
	const int own = BaseClass::SelectSchedule();
	// Unless forced, the base class may override busying by asking for anything but idling. A busy
	// NPC still plays its exit first, and the other schedule gets its turn at a later selection.
	if (!m_bForceActBusy && own != SCHED_IDLE_STAND)
	{
		if (m_bBusy)
			return SCHED_ACTBUSY_STOP_BUSYING;
		CleanupOnBusyExit();
		return own;
	}
	if (m_bLeaving)
		return SelectScheduleForLeaving(own);
	if (!m_bBusy)
		return SelectScheduleWhileNotBusy(own);
	return SelectScheduleWhileBusy();
}

int CAI_ActBusyBehavior::SelectScheduleForLeaving(int)
{
	CAI_BaseNPC* npc = GetOuter();
	CAI_Hint* hint = npc->GetHintNode();
	// Holding an exit node means an earlier pass chose it. The first pass finds the node and
	// starts the walk, and a later one, within 64 units, removes the NPC.
	if (hint && hint->HintType() == HINT_WORLD_VISUALLY_INTERESTING_DONT_AIM)
	{
		if (UTIL_ManhattanDistance(hint->GetAbsOrigin(), npc->GetAbsOrigin()) >= EXIT_REACHED_DISTANCE)
			return SCHED_ACTBUSY_LEAVE;
		if (npc->IsMarkedForDeletion())
			return SCHED_IDLE_STAND;
		if (CBaseEntity* owner = npc->GetOwnerEntity())
		{
			owner->DeathNotice(npc);
			npc->SetOwnerEntity(nullptr);
		}
		// Removal is left to a think 0.1 seconds later, so the NPC is not deleted while its own
		// schedule selection is still running.
		npc->SetThink(&CBaseEntity::SUB_Remove);
		npc->SetNextThink(Now() + 0.1f);
		if (CAI_ActBusyGoal* goal = Goal())
			goal->NPCLeft(npc);
		return SCHED_IDLE_STAND;
	}
	// A node of another type is the NPC's former work place. It is given back here, because
	// setting the exit node below would lose the only reference to it and leave it locked.
	if (hint)
	{
		hint->NPCStoppedUsing(npc);
		hint->Unlock(0.0f);
		npc->SetHintNode(nullptr);
	}
	CHintCriteria criteria;
	criteria.SetHintType(HINT_WORLD_VISUALLY_INTERESTING_DONT_AIM);
	criteria.SetFlags(bits_HINT_NODE_USE_GROUP | bits_HINT_NODE_CLEAR | bits_HINT_NODE_RANDOM);
	criteria.SetGroup(npc->GetHintGroup());
	CAI_Hint* exit = CAI_HintManager::FindHintRandom(npc, npc->GetAbsOrigin(), criteria);
	if (!exit)
		return SCHED_IDLE_STAND;
	npc->SetHintNode(exit);
	return SCHED_ACTBUSY_LEAVE;
}

int CAI_ActBusyBehavior::SelectScheduleWhileNotBusy(int own)
{
	CAI_BaseNPC* npc = GetOuter();
	const float now = Now();
	// A forced order skips the wait. Otherwise the clock must have passed the search time, and
	// until then the base schedule is used.
	if (!m_bForceActBusy && m_flNextBusySearchTime >= now)
	{
		CleanupOnBusyExit();
		return own;
	}
	// Set before the search, so a failed attempt also has to wait. At time 30 with an interval of
	// 10, an unforced NPC looks again between 40 and 50.
	m_flNextBusySearchTime =
		m_bForceActBusy ? now + 2.0f : now + EngineRandomFloat(SearchInterval(), 2.0f * SearchInterval());

	CAI_Hint* node = npc->GetHintNode();
	// A node already held, such as one named in ForceActBusy, is used as it is; the search runs
	// only without one.
	if (!node)
	{
		int flags = bits_HINT_NODE_USE_GROUP | bits_HINT_NODE_RANDOM;
		if (m_bVisibleOnly)
			flags |= bits_HINT_NODE_VISIBLE;
		if (DebugLevel() == 3 && IsSelectedForDebug())
			flags |= bits_HINT_NODE_SHOW_DEBUG;
		node = CAI_HintManager::FindHint(npc, HINT_WORLD_WORK_POSITION, flags, m_flBusySearchRange);
	}
	if (!node)
	{
		CleanupOnBusyExit();
		return own;
	}

	bool teleport = false;
	const std::string name = BusyAnimName(STRING(node->HintActivityName()), &teleport);
	if (teleport)
		m_bTeleportToBusy = true;
	const int index = g_ActBusyAnimDataSystem.FindBusyAnim(ActivityList_IndexForName(name.c_str()), name.c_str());
	// The busy part is the only one a node must offer. A missing entry or exit part is skipped by
	// the tasks, but a name without a record, or a model that cannot play the busy part, ends the
	// attempt.
	if (!HasAnimForActBusy(index, BA_BUSY))
	{
		CleanupOnBusyExit();
		return own;
	}
	m_iCurrentBusyAnim = index;
	if (DebugLevel() == 4)
		Msg("ACTBUSY: NPC %s (%s) found Actbusy node %s \n", npc->GetClassname(), npc->GetDebugName(),
			node->GetDebugName());

	// The held node may be the chosen one, locked earlier by ForceActBusy. It is unlocked first so
	// that the Lock below takes it afresh.
	if (CAI_Hint* held = npc->GetHintNode())
		held->Unlock(0.0f);
	npc->SetHintNode(node);
	if (!node->Lock(npc))
	{
		CleanupOnBusyExit();
		return own;
	}
	if (DebugLevel() == 2)
	{
		DebugOverlay_Line(npc->WorldSpaceCenter(), node->GetAbsOrigin(), 0, 255, 0, false, 5.0f);
		DebugOverlay_Box(node->GetAbsOrigin(), npc->CollisionProp()->OBBMins(), npc->CollisionProp()->OBBMaxs(), 0,
						 255, 0, 64, 5.0f);
	}
	if (CAI_ActBusyGoal* goal = Goal())
		goal->NPCMovingToBusy(npc);
	// From here until the entry task starts, NotifyBusyEnding reports an aborted move, the
	// counterpart of the NPCMovingToBusy call just made.
	m_bMovingToBusy = true;
	return m_bTeleportToBusy ? SCHED_ACTBUSY_TELEPORT_TO_BUSY : SCHED_ACTBUSY_START_BUSYING;
}

int CAI_ActBusyBehavior::SelectScheduleWhileBusy()
{
	CAI_BaseNPC* npc = GetOuter();
	if (!m_bEnabled || npc->HasCondition(COND_PLAYER_ADDED_TO_SQUAD) || npc->HasCondition(COND_RECEIVED_ORDERS))
		return SCHED_ACTBUSY_STOP_BUSYING;
	// Picking the same schedule again after an interruption does not start a new stay: m_bBusy is
	// still set, so the task keeps the old end time.
	if (HasValidBusyNode() && (m_flEndBusyAt == 0.0f || Now() <= m_flEndBusyAt))
		return SCHED_ACTBUSY_BUSY;
	if (DebugLevel() == 4)
		Msg("ACTBUSY: NPC %s (%s) ending actbusy.\n", npc->GetClassname(), npc->GetDebugName());
	StopBusying();
	return SCHED_ACTBUSY_STOP_BUSYING;
}

// --- conditions and interrupts -----------------------------------------------------------------------

void CAI_ActBusyBehavior::GatherConditions()
{
	BaseClass::GatherConditions();
	if (!m_bBusy)
		return;
	const BusyAnimSet* record = g_ActBusyAnimDataSystem.GetBusyAnim(m_iCurrentBusyAnim);
	const int type = record ? record->iBusyInterruptType : BA_INT_NONE;
	CAI_BaseNPC* npc = GetOuter();
	// Runs after the base class has gathered, since the conditions must be set before they can be
	// dropped. A missing record counts as BA_INT_NONE, the type that ignores the most sounds.
	switch (type)
	{
	case BA_INT_NONE:
	case BA_INT_PLAYER:
		npc->ClearCondition(COND_HEAR_DANGER);
		npc->ClearCondition(COND_HEAR_COMBAT);
		npc->ClearCondition(COND_HEAR_WORLD);
		npc->ClearCondition(COND_HEAR_BULLET_IMPACT);
		if (type == BA_INT_NONE)
			npc->ClearCondition(COND_HEAR_PLAYER);
		break;
	case BA_INT_COMBAT:
		npc->ClearCondition(COND_HEAR_PLAYER);
		npc->ClearCondition(COND_SEE_ENEMY);
		npc->ClearCondition(COND_NEW_ENEMY);
		break;
	default:
		break;
	}
}

void CAI_ActBusyBehavior::AddCustomInterruptConditions()
{
	// SCHED_ACTBUSY_BUSY itself lists only COND_PROVOKED, so the interrupts that depend on the
	// animation's type are added here. NPCs in a queue get none of them.
	if (m_bInQueue || !m_bBusy || IsCurSchedule(SCHED_ACTBUSY_LEAVE) || IsCurSchedule(SCHED_ACTBUSY_STOP_BUSYING))
		return;
	const BusyAnimSet* record = g_ActBusyAnimDataSystem.GetBusyAnim(m_iCurrentBusyAnim);
	const int type = record ? record->iBusyInterruptType : BA_INT_NONE;
	if (type == BA_INT_NONE)
		return;
	CAI_BaseNPC* npc = GetOuter();
	for (int condition : {COND_LIGHT_DAMAGE, COND_HEAVY_DAMAGE, COND_HEAR_DANGER, COND_HEAR_COMBAT,
						  COND_HEAR_BULLET_IMPACT})
		npc->SetCustomInterruptCondition(condition);
	if (type == BA_INT_COMBAT)
		return;
	npc->SetCustomInterruptCondition(COND_NEW_ENEMY);
	npc->SetCustomInterruptCondition(COND_PLAYER_ADDED_TO_SQUAD);
	npc->SetCustomInterruptCondition(COND_RECEIVED_ORDERS);
	npc->SetCustomInterruptCondition(type == BA_INT_PLAYER ? COND_SEE_PLAYER : COND_SEE_ENEMY);
}

bool CAI_ActBusyBehavior::ShouldIgnoreSound(CSound* sound)
{
	const BusyAnimSet* record = m_bBusy ? g_ActBusyAnimDataSystem.GetBusyAnim(m_iCurrentBusyAnim) : nullptr;
	if (record && sound &&
		(record->iBusyInterruptType == BA_INT_AMBUSH || record->iBusyInterruptType == BA_INT_COMBAT))
	{
		CAI_BaseNPC* npc = GetOuter();
		TraceResult trace;
		// For the ambush and combat types, a sound counts only if a line from the eyes reaches its
		// origin unblocked. A fraction below 1.0 means something lies between, and the sound is
		// ignored.
		UTIL_TraceLine(npc->EyePosition(), sound->GetSoundReactOrigin(), SOUND_SIGHT_MASK, npc, 0, &trace);
		if (trace.fraction != 1.0f)
			return true;
	}
	return BaseClass::ShouldIgnoreSound(sound);
}

bool CAI_ActBusyBehavior::IsInterruptable()
{
	if (IsActive())
		return false;
	return BaseClass::IsInterruptable();
}

bool CAI_ActBusyBehavior::IsInScriptOrScene()
{
	// Covers just the walk to the node. The rest of the schedule, such as facing the node and the
	// entry animation, is left to the base class.
	const ScheduleTask* task = GetOuter()->GetTask();
	if (IsCurSchedule(SCHED_ACTBUSY_START_BUSYING) && task && task->iTask == TASK_WAIT_FOR_MOVEMENT)
		return true;
	return BaseClass::IsInScriptOrScene();
}

bool CAI_ActBusyBehavior::IsValidHintType(CAI_Hint* hint)
{
	if (hint->HintType() != HINT_WORLD_WORK_POSITION && hint->HintType() != HINT_WORLD_VISUALLY_INTERESTING_DONT_AIM)
		return false;
	// A teleporting NPC is accepted without the space test, so such a node may lie inside geometry
	// that would reject a walking NPC.
	if (HasTeleportWord(hint))
		return true;
	CAI_BaseNPC* npc = GetOuter();
	TraceResult trace;
	const Vector origin = hint->GetAbsOrigin();
	// Start and end are the same point, so the hull does not sweep but tests whether the NPC's box
	// fits at the node. The NPC itself is left out, or it would block a node it already stands on.
	UTIL_TraceHull(origin, origin, npc->CollisionProp()->OBBMins(), npc->CollisionProp()->OBBMaxs(), NODE_CLEAR_MASK,
				   npc, 0, &trace);
	if (trace.fraction == 1.0f)
		return true;
	if (DebugLevel() == 3 && IsSelectedForDebug())
		DebugOverlay_Text(origin, "Node isn't clear.", 60.0f);
	return false;
}

// --- animations --------------------------------------------------------------------------------------

bool CAI_ActBusyBehavior::HasValidBusyNode() const
{
	CAI_Hint* hint = GetOuter()->GetHintNode();
	return hint && !hint->IsDisabled();
}

bool CAI_ActBusyBehavior::HasAnimForActBusy(int index, int which) const
{
	const BusyAnimSet* record = g_ActBusyAnimDataSystem.GetBusyAnim(index);
	if (!record)
		return false;
	CAI_BaseNPC* npc = GetOuter();
	// A named sequence takes precedence over an activity. If the model lacks the sequence, the
	// part counts as missing and the activity is not tried, the same order PlayAnimForActBusy
	// follows.
	if (record->iszSequences[which] != STRING_NONE)
		return npc->LookupSequence(STRING(record->iszSequences[which])) >= 0;
	if (record->iActivities[which] != -1)
		return npc->HaveSequenceForActivity(record->iActivities[which]);
	return false;
}

bool CAI_ActBusyBehavior::PlayAnimForActBusy(int which)
{
	const BusyAnimSet* record = g_ActBusyAnimDataSystem.GetBusyAnim(m_iCurrentBusyAnim);
	if (!record)
		return false;
	CAI_BaseNPC* npc = GetOuter();
	// A part the model cannot play counts as none, so an NPC never waits on an animation that never comes.
	if (record->iszSequences[which] != STRING_NONE)
	{
		const int sequence = npc->LookupSequence(STRING(record->iszSequences[which]));
		if (sequence < 0)
			return false;
		npc->ResetSequence(sequence);
		// Keeps the activity code from choosing a sequence of its own over the one just set by
		// number.
		npc->SetIdealActivity(ACT_DO_NOT_DISTURB);
		return true;
	}
	if (record->iActivities[which] != -1 && npc->HaveSequenceForActivity(record->iActivities[which]))
	{
		npc->SetIdealActivity(record->iActivities[which]);
		return true;
	}
	return false;
}

bool CAI_ActBusyBehavior::IsCorrectlyOnNode() const
{
	CAI_BaseNPC* npc = GetOuter();
	CAI_Hint* hint = npc->GetHintNode();
	// The offsets along the axes are added up, so being 10, 5 and 2 units off gives 17 and fails
	// the limit of 16. The NPC must also have finished turning.
	return hint && UTIL_ManhattanDistance(hint->GetAbsOrigin(), npc->GetAbsOrigin()) <= ON_NODE_DISTANCE &&
		   npc->FacingIdeal();
}

bool CAI_ActBusyBehavior::BusyTimeRange(float recordMin, float recordMax, bool forced, float forcedMaxTime,
										bool inQueue, float* minTime, float* maxTime)
{
	*minTime = recordMin;
	*maxTime = recordMax;
	// A forced maximum of -1 keeps the record's range. With a record of 10 to 20, a forced 5 gives
	// exactly 5, since the minimum is pulled down too, and a forced 15 gives 10 to 15.
	if (forced && forcedMaxTime != -1.0f)
	{
		*maxTime = forcedMaxTime;
		if (forcedMaxTime < *minTime)
			*minTime = forcedMaxTime;
	}
	// False means no time limit, which is what a maximum of 0 asks for. In a queue the goal
	// decides when the NPC moves on, so the range is never used there.
	return *maxTime != 0.0f && !inQueue;
}

void CAI_ActBusyBehavior::ChooseBusyTime()
{
	const BusyAnimSet* record = g_ActBusyAnimDataSystem.GetBusyAnim(m_iCurrentBusyAnim);
	float minTime = 0.0f;
	float maxTime = 0.0f;
	CAI_BaseNPC* npc = GetOuter();
	if (!BusyTimeRange(record ? record->flMinTime : 10.0f, record ? record->flMaxTime : 20.0f, m_bForceActBusy,
					   m_flForcedMaxTime, m_bInQueue, &minTime, &maxTime))
	{
		m_flEndBusyAt = 0.0f;
		npc->SetWait(UNLIMITED_WAIT);
		return;
	}
	const float time = EngineRandomFloat(minTime, maxTime);
	m_flEndBusyAt = Now() + time;
	npc->SetWait(time);
}

// --- tasks ---------------------------------------------------------------------------------------------

void CAI_ActBusyBehavior::FinishExit()
{
	CAI_BaseNPC* npc = GetOuter();
	// Cleared before the goal is notified, because a goal that answers with ForceActBusy would be
	// refused while the flag is set.
	m_bNeedsToPlayExitAnim = false;
	npc->RemoveFlag(FL_FLY);
	// The task ends before the goal hears of it: a goal may give the NPC a new schedule at once.
	npc->TaskComplete();
	NotifyBusyEnding();
}

void CAI_ActBusyBehavior::StartTask(const ScheduleTask* task)
{
	CAI_BaseNPC* npc = GetOuter();
	switch (task->iTask)
	{
	case TASK_ACTBUSY_PLAY_BUSY_ANIM:
	{
		npc->AddFlag(FL_FLY);
		npc->SetGroundEntity(nullptr);
		// The entry task clears m_bMovingToBusy after its own position check, so this one applies
		// only to an NPC that got here without it. An entry animation may carry the NPC off the
		// node, which must not count as a failure.
		if (m_bMovingToBusy && !IsCorrectlyOnNode())
		{
			npc->TaskFail("Not correctly on hintnode");
			m_flEndBusyAt = Now();
			return;
		}
		m_bMovingToBusy = false;
		if (!HasValidBusyNode())
		{
			npc->TaskFail(FAIL_NO_HINT_NODE);
			return;
		}
		// Runs once per stay. When the schedule restarts, the node and goal are not told again and
		// the end time is not drawn anew.
		if (!m_bBusy)
		{
			m_bBusy = true;
			m_bNeedsToPlayExitAnim = HasAnimForActBusy(m_iCurrentBusyAnim, BA_EXIT);
			npc->GetHintNode()->NPCStartedUsing(npc);
			if (CAI_ActBusyGoal* goal = Goal())
				goal->NPCStartedBusy(npc);
			ChooseBusyTime();
		}
		PlayAnimForActBusy(BA_BUSY);
		// The order is used up only now, after ChooseBusyTime has read m_bForceActBusy to apply
		// the forced maximum. Clearing it earlier would give a forced stay the record's own times.
		m_bForceActBusy = false;
		m_bTeleportToBusy = false;
		m_ForcedActivity = -1;
		if (m_bUseRenderBoundsForCollision)
		{
			Vector mins, maxs;
			if (npc->ComputeHitboxSurroundingBox(&mins, &maxs))
			{
				// The hitbox bounds are in world space, while the size is relative to the origin.
				// With the origin at x = 100, a minimum of 84 becomes -16.
				UTIL_SetSize(npc, mins - npc->GetAbsOrigin(), maxs - npc->GetAbsOrigin());
				if (npc->VPhysicsGetObject())
					npc->SetupVPhysicsHull();
			}
		}
		break;
	}
	case TASK_ACTBUSY_PLAY_ENTRY:
		npc->AddFlag(FL_FLY);
		npc->SetGroundEntity(nullptr);
		m_bMovingToBusy = false;
		if (!HasValidBusyNode())
		{
			npc->TaskFail(FAIL_NO_HINT_NODE);
			return;
		}
		if (!IsCorrectlyOnNode())
		{
			m_bBusy = false;
			npc->TaskFail("Not correctly on hintnode");
			return;
		}
		// Without a playable entry part the task ends at once, and the schedule goes straight on
		// to the busy animation.
		if (!PlayAnimForActBusy(BA_ENTRY))
			npc->TaskComplete();
		break;
	case TASK_ACTBUSY_PLAY_EXIT:
		if (m_bUseRenderBoundsForCollision)
			npc->SetHullSizeNormal(true);
		if (CAI_ActBusyGoal* goal = Goal())
			goal->NPCStartedLeavingBusy(npc);
		if (!PlayAnimForActBusy(BA_EXIT))
			FinishExit();
		break;
	case TASK_ACTBUSY_TELEPORT_TO_BUSY:
	{
		if (!HasValidBusyNode())
		{
			npc->TaskFail(FAIL_NO_HINT_NODE);
			return;
		}
		CAI_Hint* hint = npc->GetHintNode();
		const Vector origin = hint->GetAbsOrigin();
		const QAngle angles = hint->GetAbsAngles();
		npc->Teleport(&origin, &angles, nullptr);
		// The entry task that follows requires the NPC to face its ideal yaw. Without this line an
		// old ideal yaw would fail that check right after the teleport.
		npc->GetMotor()->SetIdealYaw(hint->Yaw());
		npc->TaskComplete();
		break;
	}
	case TASK_ACTBUSY_WALK_PATH_TO_BUSY:
		// Both -1 and 0 mean that no movement activity was forced, and the NPC then takes the
		// ordinary walk.
		if (m_ForcedActivity != -1 && m_ForcedActivity != 0)
		{
			npc->GetNavigator()->SetMovementActivity(m_ForcedActivity);
			npc->Forget(bits_MEMORY_INCOVER);
			npc->TaskComplete();
		}
		else
		{
			ChainStartTask(TASK_WALK_PATH);
		}
		break;
	case TASK_ACTBUSY_GET_PATH_TO_ACTBUSY:
	{
		// Forced on from another node without an exit, the NPC still stands as its busy animation placed it.
		npc->RemoveFlag(FL_FLY);
		ChainStartTask(TASK_GET_PATH_TO_HINTNODE);
		CAI_Hint* hint = npc->GetHintNode();
		// The chained task can fail within the call itself, so the condition is checked before an
		// arrival animation is set on the path.
		if (npc->HasCondition(COND_TASK_FAILED))
		{
			if (DebugLevel() == 1 && hint)
				DebugOverlay_Line(npc->WorldSpaceCenter(), hint->GetAbsOrigin(), 255, 0, 0, false, 1.0f);
			break;
		}
		const BusyAnimSet* record = g_ActBusyAnimDataSystem.GetBusyAnim(m_iCurrentBusyAnim);
		if (!record)
			break;
		CAI_Navigator* navigator = npc->GetNavigator();
		// The first part the record defines becomes the arrival animation: the entry, or the busy
		// part if there is no entry. The path thus ends in the pose the next task continues.
		if (record->iszSequences[BA_ENTRY] != STRING_NONE)
			navigator->SetArrivalSequence(npc->LookupSequence(STRING(record->iszSequences[BA_ENTRY])));
		else if (record->iActivities[BA_ENTRY] != -1)
			navigator->SetArrivalActivity(record->iActivities[BA_ENTRY]);
		else if (record->iszSequences[BA_BUSY] != STRING_NONE)
			navigator->SetArrivalSequence(npc->LookupSequence(STRING(record->iszSequences[BA_BUSY])));
		else if (record->iActivities[BA_BUSY] != -1)
			navigator->SetArrivalActivity(record->iActivities[BA_BUSY]);
		break;
	}
	default:
		BaseClass::StartTask(task);
		break;
	}
}

void CAI_ActBusyBehavior::RunTask(const ScheduleTask* task)
{
	CAI_BaseNPC* npc = GetOuter();
	switch (task->iTask)
	{
	case TASK_ACTBUSY_PLAY_BUSY_ANIM:
		npc->AutomaticMovement();
		// A node disabled during the stay ends the task just as the timer does. The next selection
		// then finds no valid node and picks the exit schedule.
		if (!HasValidBusyNode() || npc->IsWaitFinished())
			npc->TaskComplete();
		// An ally at work still greets and chats, speaking at once where it stands.
		else if (auto* ally = dynamic_cast<CAI_PlayerAlly*>(npc))
			ally->SelectAlertSpeech();
		break;
	case TASK_ACTBUSY_PLAY_ENTRY:
		npc->AutomaticMovement();
		// If the node is disabled during the entry, the task still completes, and the busy task
		// that follows fails for want of a node.
		if (!HasValidBusyNode() || npc->IsSequenceFinished())
			npc->TaskComplete();
		break;
	case TASK_ACTBUSY_PLAY_EXIT:
		npc->AutomaticMovement();
		// FinishExit completes the task itself, so it is not completed here a second time.
		if (npc->IsSequenceFinished())
			FinishExit();
		break;
	case TASK_ACTBUSY_WALK_PATH_TO_BUSY:
		ChainRunTask(TASK_WALK_PATH);
		break;
	case TASK_ACTBUSY_GET_PATH_TO_ACTBUSY:
		ChainRunTask(TASK_GET_PATH_TO_HINTNODE);
		break;
	case TASK_WAIT_FOR_MOVEMENT:
		// Stops the walk as soon as the node is lost or disabled, rather than on arrival. The
		// leaving schedule shares this task but is not held to the check.
		if (IsCurSchedule(SCHED_ACTBUSY_START_BUSYING) && !HasValidBusyNode())
		{
			npc->TaskFail(FAIL_NO_HINT_NODE);
			return;
		}
		if (DebugLevel() == 1 && npc->GetHintNode())
			DebugOverlay_Line(npc->WorldSpaceCenter(), npc->GetHintNode()->GetAbsOrigin(), 0, 255, 0, false, 0.2f);
		BaseClass::RunTask(task);
		break;
	default:
		BaseClass::RunTask(task);
		break;
	}
}
