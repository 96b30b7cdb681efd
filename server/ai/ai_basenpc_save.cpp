// Saving an NPC beyond its field table: its schedule by name with a checksum of
// its tasks, its condition sets by name, and what restoring does when the
// schedule, sequence, enemy or target it had is gone.
#include <algorithm>
#include <cstring>

#include "brodel1/checksum/checksum_crc.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/ai_navigation/ai_dynamiclink.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_scriptedsequence.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_network.h"
#include "shared/entity/isaverestore.h"
#include "server/ai_navigation/ai_dynamiclink.h"
#include "server/ai_navigation/ai_networkmanager.h"
#include "server/entity/saverestore_range.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"

namespace
{
// Save writes this number and Restore tests it part by part: above 1 for the condition lists,
// above 2 for the schedule names, above 3 for the sequence, above 4 for the navigator's block.
// Anything added to the format needs a higher number and a test of its own, or older saves would
// be read out of step.
constexpr int16_t AI_EXTENDED_SAVE_HEADER_VERSION = 5;
// Bounds the reading loop, so a list whose closing empty string is lost still ends.
constexpr int AI_MAX_SAVED_CONDITIONS = 256;

// What the NPC had when it was saved. After loading, a null enemy alone can't tell "never had one"
// from "had one that is gone"; the flag can.
enum
{
	AIESH_HAD_ENEMY = 0x1,
	AIESH_HAD_TARGET = 0x2,
	AIESH_HAD_NAVGOAL = 0x4,
};

// A null name is stored as an empty one, which Restore takes to mean none.
void CopyName(char (&out)[AI_SAVED_NAME_LENGTH], const char* name)
{
	Q_strncpy(out, name ? name : "", AI_SAVED_NAME_LENGTH);
}

// Names come from the save as raw characters and might fill the array with no end mark, so the
// last place is forced to zero before they are used as strings.
void Terminate(char (&text)[AI_SAVED_NAME_LENGTH]) { text[AI_SAVED_NAME_LENGTH - 1] = 0; }

// Writes one string for each set bit and an empty string as the end mark. Names survive a
// renumbering of the conditions, which saved bit positions would not.
void WriteConditionNames(CAI_BaseNPC* npc, ISave& save, const CAI_ScheduleBits& bits)
{
	for (int bit = 0; bit < MAX_CONDITIONS; ++bit)
	{
		if (!bits.IsBitSet(bit))
			continue;
		// Bits count from zero while condition ids start at AI_GLOBAL_BASE: the base is added here
		// and taken off again when reading.
		const char* name = npc->ConditionName(AI_GLOBAL_BASE + bit);
		if (!name)
			break;
		save.WriteString(name);
	}
	save.WriteString("");
}

void ReadConditionNames(CAI_BaseNPC* npc, IRestore& restore, CAI_ScheduleBits* bits)
{
	bits->ClearAll();
	char name[AI_SAVED_NAME_LENGTH];
	for (int i = 0; i < AI_MAX_SAVED_CONDITIONS; ++i)
	{
		restore.ReadString(name, sizeof(name), 0);
		if (!name[0])
			break;
		// A name that is no longer registered gives -1 and is passed over, so only that condition
		// is lost and the rest of the list still loads.
		const int id = CAI_BaseNPC::GetSchedulingSymbols()->ConditionSymbolToId(name);
		if (id != -1)
			bits->Set(id - AI_GLOBAL_BASE);
	}
}
} // namespace

DATA_BEGIN_PLAIN(AIExtendedSaveHeader_t)
DATA_FIELD(version, FIELD_SHORT)
DATA_FIELD(flags, FIELD_INTEGER)
DATA_AUTO_ARRAY(szSchedule, FIELD_CHARACTER)
DATA_FIELD(scheduleCrc, FIELD_INTEGER)
DATA_AUTO_ARRAY(szIdealSchedule, FIELD_CHARACTER)
DATA_AUTO_ARRAY(szFailSchedule, FIELD_CHARACTER)
DATA_AUTO_ARRAY(szSequence, FIELD_CHARACTER)
DATA_END()

uint32_t AI_TaskListCrc(const CAI_Schedule* schedule)
{
	// The checksum covers each task's id and argument in order, so adding, removing, reordering or
	// retuning a task changes it. The schedule's interrupts are not part of it.
	CrcValue crc;
	Crc32_Begin(&crc);
	for (int i = 0; i < schedule->NumTasks(); ++i)
	{
		const ScheduleTask& task = schedule->GetTaskList()[i];
		uint32_t data;
		static_assert(sizeof(data) == sizeof(task.flTaskData), "a task's argument is a 32-bit float");
		// The argument's exact bits are taken, not its rounded value: 1.0 becomes 0x3F800000.
		std::memcpy(&data, &task.flTaskData, sizeof(data));
		const uint32_t id = static_cast<uint32_t>(task.iTask);
		// The bytes are laid out low byte first by shifting, so the result does not depend on the
		// machine's byte order. A task id of 0x0102 goes in as 02 01 00 00.
		const uint8_t bytes[8] = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
								  static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 24),
								  static_cast<uint8_t>(data), static_cast<uint8_t>(data >> 8),
								  static_cast<uint8_t>(data >> 16), static_cast<uint8_t>(data >> 24)};
		Crc32_Update(&crc, bytes, sizeof(bytes));
	}
	Crc32_Finish(&crc);
	return crc;
}

const char* CAI_BaseNPC::SavedScheduleName(int scheduleId)
{
	if (scheduleId == 0 || scheduleId == -1)
		return "";
	const int globalId = GetGlobalScheduleId(scheduleId);
	// Compared as global ids, so the NPC's own numbering does not matter. Neither of these two is
	// saved by name; the empty string comes back as 0.
	if (globalId == GetGlobalScheduleId(SCHED_NONE) || globalId == GetGlobalScheduleId(SCHED_AISCRIPT))
		return "";
	const char* name = gm_SchedulingSymbols.ScheduleIdToSymbol(globalId);
	return name ? name : "";
}

int CAI_BaseNPC::Save(ISave& save)
{
	AIExtendedSaveHeader_t header;
	header.version = AI_EXTENDED_SAVE_HEADER_VERSION;
	if (GetEnemy())
		header.flags |= AIESH_HAD_ENEMY;
	if (GetTarget())
		header.flags |= AIESH_HAD_TARGET;
	if (m_pNavigator && m_pNavigator->IsGoalActive())
		header.flags |= AIESH_HAD_NAVGOAL;
	if (m_pSchedule)
	{
		CopyName(header.szSchedule, m_pSchedule->GetName());
		header.scheduleCrc = static_cast<int32_t>(AI_TaskListCrc(m_pSchedule));
	}
	CopyName(header.szIdealSchedule, SavedScheduleName(m_IdealSchedule));
	CopyName(header.szFailSchedule, SavedScheduleName(m_failSchedule));
	if (GetStudioHeader() && GetSequence() >= 0)
		CopyName(header.szSequence, GetSequenceName(GetSequence()));

	// Restore reads in this same order: header, condition block, navigator block, then the base
	// class's fields. The two sides must change together.
	save.WriteAll(&header, &AIExtendedSaveHeader_t::m_DataMap);

	save.StartBlock();
	WriteConditionNames(this, save, m_Conditions);
	WriteConditionNames(this, save, m_CustomInterruptConditions);
	WriteConditionNames(this, save, m_ConditionsPreIgnore);
	CAI_ScheduleBits ignore;
	// The member holds the conditions that are not ignored. It is turned round so that only the
	// ignored ones are written, and Restore turns it back; an empty list then means nothing is
	// ignored.
	m_InverseIgnoreConditions.Not(&ignore);
	WriteConditionNames(this, save, ignore);
	save.EndBlock();

	save.StartBlock();
	// The block is written even without a navigator, because Restore expects one in every save of
	// this version.
	if (m_pNavigator)
		m_pNavigator->Save(save);
	save.EndBlock();

	return BaseClass::Save(save);
}

int CAI_BaseNPC::Restore(IRestore& restore)
{
	AIExtendedSaveHeader_t header;
	// If the read supplies no version, 0 fails every test below, and the schedule is discarded.
	header.version = 0;
	restore.ReadAll(&header, &AIExtendedSaveHeader_t::m_DataMap);
	Terminate(header.szSchedule);
	Terminate(header.szIdealSchedule);
	Terminate(header.szFailSchedule);
	Terminate(header.szSequence);

	if (header.version > 2)
	{
		// Gives the manager's id for a schedule name, or 0 when the name is empty or no such
		// schedule exists now.
		const auto byName = [](const char* name) {
			if (!name[0])
				return 0;
			CAI_Schedule* schedule = g_AI_SchedulesManager.GetScheduleByName(name);
			return schedule ? schedule->GetId() : 0;
		};
		m_IdealSchedule = byName(header.szIdealSchedule);
		// The task that set the fail schedule stored the NPC's own id of it, which the NPC's
		// schedule choices compare: the name comes back in that form, not as the manager's.
		const int failSchedule = byName(header.szFailSchedule);
		m_failSchedule = failSchedule ? GetLocalScheduleId(failSchedule) : 0;
	}

	if (header.version > 1)
	{
		restore.StartBlock();
		ReadConditionNames(this, restore, &m_Conditions);
		ReadConditionNames(this, restore, &m_CustomInterruptConditions);
		ReadConditionNames(this, restore, &m_ConditionsPreIgnore);
		CAI_ScheduleBits ignore;
		ReadConditionNames(this, restore, &ignore);
		ignore.Not(&m_InverseIgnoreConditions);
		restore.EndBlock();
	}
	if (header.version > 4)
	{
		// Saves of earlier builds left the navigator's block empty.
		SaveRecordHeader navigatorBlock;
		restore.StartBlock(&navigatorBlock);
		if (m_pNavigator && navigatorBlock.size > 0)
			m_pNavigator->Restore(restore);
		restore.EndBlock();
	}

	// The fields read over the schedule state: keep what the header found.
	const int idealSchedule = m_IdealSchedule;
	const int failSchedule = m_failSchedule;
	if (!BaseClass::Restore(restore))
		return 0;
	// Has to follow the base class's read, which fills these fields, and come before the script
	// test below, which relies on m_NPCState.
	RestoreStatesInRange();
	if (header.version > 2)
	{
		m_IdealSchedule = idealSchedule;
		m_failSchedule = failSchedule;
	}

	bool discard = false;
	if (header.version > 3 && header.szSequence[0] && GetStudioHeader())
	{
		// Looked up by name because a changed model may number its sequences differently. If it is
		// missing, the NPC falls back to sequence 0 and gives up its schedule as well.
		const int sequence = LookupSequence(header.szSequence);
		if (sequence < 0)
		{
			DebugNPCMsg(1, "Discarding missing sequence %s on load.\n", header.szSequence);
			SetSequence(0);
			discard = true;
		}
		else
		{
			SetSequence(sequence);
		}
	}

	// These tests need the restored enemy, target and script, so they come after the base class's
	// read. With flags 0x3, for instance, an enemy that came back is not enough: a missing target
	// still discards the schedule. An NPC whose script is still there drops its schedule too.
	if ((m_NPCState == NPC_STATE_SCRIPT && GetCine()) || !header.szSchedule[0] || header.version < 3 ||
		((header.flags & AIESH_HAD_ENEMY) && !GetEnemy()) || ((header.flags & AIESH_HAD_TARGET) && !GetTarget()))
		discard = true;

	if (m_ScheduleState.taskFailureCode >= NUM_FAIL_CODES)
		m_ScheduleState.taskFailureCode = 1;
	// A pointer from the saved session means nothing in this one.
	m_ScheduleState.taskFailureText = nullptr;

	if (!discard)
	{
		CAI_Schedule* schedule = g_AI_SchedulesManager.GetScheduleByName(header.szSchedule);
		// The name alone is not enough: progress saved against one task list would mean something
		// else in a changed one. On a mismatch m_pSchedule is left untouched, and the null test
		// below leads to the discard.
		if (schedule && static_cast<int32_t>(AI_TaskListCrc(schedule)) == header.scheduleCrc)
			m_pSchedule = schedule;
	}

	if (!m_pSchedule)
	{
		m_bRefindPathAfterRestore = false;
		DiscardScheduleState();
	}
	else
	{
		// Only noted here. The route itself is found in OnRestore, once the node graph and the
		// dynamic links can be used.
		m_bRefindPathAfterRestore = (header.flags & AIESH_HAD_NAVGOAL) != 0;
	}
	// A dropped schedule is not a failed load; the NPC simply has to choose a new one.
	return 1;
}

void CAI_BaseNPC::RestoreStatesInRange()
{
	// Checked before anything reads them: a damaged save must not carry an impossible state into the game.
	const char* owner = GetDebugName();
	const bool stateInRange =
		RestoreInRange(owner, "m_NPCState", m_NPCState, NPC_STATE_NONE, NPC_STATE_DEAD, NPC_STATE_NONE);
	// Put in range first, since the test that follows compares it with NPC_STATE_NONE.
	RestoreInRange(owner, "m_IdealNPCState", m_IdealNPCState, NPC_STATE_NONE, NPC_STATE_DEAD, NPC_STATE_IDLE);
	// No state picks itself out of none: a state lost to the damage starts again as at spawn, aiming for idle.
	if (!stateInRange && m_IdealNPCState == NPC_STATE_NONE)
		m_IdealNPCState = NPC_STATE_IDLE;
	RestoreInRange(owner, "m_Efficiency", m_Efficiency, AIE_NORMAL, AIE_DORMANT, int(AIE_NORMAL));
	RestoreInRange(owner, "m_MoveEfficiency", m_MoveEfficiency, AIME_NORMAL, AIME_EFFICIENT, int(AIME_NORMAL));
	RestoreInRange(owner, "m_SleepState", m_SleepState, AISS_AWAKE, AISS_WAITING_FOR_INPUT, int(AISS_AWAKE));
	RestoreInRange(owner, "m_scriptState", m_scriptState, SCRIPT_PLAYING, SCRIPT_CUSTOM_MOVE_TO_MARK,
				   int(SCRIPT_PLAYING));
	// LAST_SHARED_ACTIVITY is one past the last shared activity. Taking the larger bound lets all
	// shared ones pass even if the registered list ends lower.
	const int lastActivity = std::max(ActivityList_HighestIndex(), LAST_SHARED_ACTIVITY - 1);
	RestoreInRange(owner, "m_Activity", m_Activity, ACT_INVALID, lastActivity, 0);
	RestoreInRange(owner, "m_IdealActivity", m_IdealActivity, ACT_INVALID, lastActivity, 0);
	RestoreInRange(owner, "m_ScriptArrivalActivity", m_ScriptArrivalActivity, ACT_INVALID, lastActivity, -1);
}

// Used when the saved schedule can't go on, both by Restore and by OnRestore when no route is
// found. It leaves the NPC without goal or schedule, ready to choose afresh.
void CAI_BaseNPC::DiscardScheduleState()
{
	if (m_pNavigator)
		m_pNavigator->ClearGoal();
	ClearSchedule();
	// Matches no real activity, so the next activity chosen counts as a change and is set up anew.
	m_Activity = ACT_RESET;
	// With an enemy still known, the restored conditions are kept; without one they are all
	// dropped.
	if (!GetEnemy())
		m_Conditions.ClearAll();
	// The script this NPC was playing did not come back, so nothing would ever release it from the
	// script state. It is moved to idle by hand, which is why OnStateChange is called here with
	// both states.
	if (m_NPCState == NPC_STATE_SCRIPT && !GetCine())
	{
		m_flLastStateChangeTime = g_engineGlobals ? g_engineGlobals->curtime : 0.0f;
		if (GetEnemy())
			DevMsg(2, "Stripped\n");
		SetEnemy(nullptr, true);
		m_NPCState = NPC_STATE_IDLE;
		m_IdealNPCState = NPC_STATE_IDLE;
		OnStateChange(NPC_STATE_SCRIPT, NPC_STATE_IDLE);
		DevMsg(1, "Scripted Sequence stripped on level transition for %s\n", GetDebugName());
	}
}

void CAI_BaseNPC::OnRestore()
{
	AllocPooledString("player_squad");
	// The dynamic links' own rule binds them for every NPC restored while the graph file is current, not
	// only for one that refinds its route: links switched off in the saved game are off again at once.
	if (CAI_NetworkManager::IsGraphFromFile())
		CAI_DynamicLink::InitDynamicLinks();
	if (m_bRefindPathAfterRestore && CAI_NetworkManager::NetworksLoaded())
	{
		// The route may cross links that doors and the like switch: they must be in place before it is found.
		CAI_DynamicLink::InitDynamicLinks();
		// Without a route the restored schedule would go on with a movement that has no path, so
		// it is dropped too.
		if (!m_pNavigator->RefindPathToGoal())
			DiscardScheduleState();
	}
	else if (m_pNavigator)
	{
		// Reached when no goal was active or no network is loaded. Only the goal is cleared; a
		// restored schedule stays.
		m_pNavigator->ClearGoal();
	}
	BaseClass::OnRestore();
	m_bCheckContacts = true;
}
