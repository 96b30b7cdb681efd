/*
 * Supplies the default answers of an NPC behavior and stores a host's behaviors in a saved game. A
 * default either passes the question through the back bridge to the NPC's own code, or declines by
 * clearing m_fOverride so that the host asks the NPC itself. The forwarding defaults use the
 * bridge unchecked, so SetBackBridge has to be called before they run. Saved behaviors are matched
 * by class name, not by position in the host's list.
 */
#include "server/ai_behaviors/ai_behavior.h"

#include <cstring>

#include "platform/brodel0/dbg.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_scriptedsequence.h"
#include "shared/entity/saverestore.h"
#include "shared/entity/saverestore_utlvector.h"

DATA_BEGIN_ROOT(CAI_BehaviorBase)
DATA_END()

namespace
{
// A behavior's "declines": the host then asks the NPC's own implementation.
template <typename T> T Decline(bool& overrideFlag, T result)
{
	overrideFlag = false;
	return result;
}
} // namespace

void CAI_BehaviorBase::GatherConditions() { m_pBackBridge->BackBridge_GatherConditions(); }

// A behavior that defines no ids of its own shares the id space of its NPC.
CAI_ClassScheduleIdSpace* CAI_BehaviorBase::GetClassScheduleIdSpace() { return GetOuter()->GetClassScheduleIdSpace(); }

int CAI_BehaviorBase::Save(ISave& save)
{
	// The map is that of the actual class, so a derived behavior's described fields are stored
	// without overriding Save or Restore.
	save.WriteAll(this, GetDataDescMap());
	return 1;
}

int CAI_BehaviorBase::Restore(IRestore& restore)
{
	restore.ReadAll(this, GetDataDescMap());
	return 1;
}

int CAI_BehaviorBase::SelectSchedule() { return m_pBackBridge->BackBridge_SelectSchedule(); }
// The 0 is only a filler: the cleared flag tells the host to disregard it.
int CAI_BehaviorBase::SelectFailSchedule(int, int, int) { return Decline(m_fOverride, 0); }
void CAI_BehaviorBase::StartTask(const ScheduleTask*) { m_fOverride = false; }
void CAI_BehaviorBase::RunTask(const ScheduleTask*) { m_fOverride = false; }
void CAI_BehaviorBase::SetAim() { m_fOverride = false; }
int CAI_BehaviorBase::TranslateSchedule(int scheduleType)
{
	return m_pBackBridge->BackBridge_TranslateSchedule(scheduleType);
}

// Accepts local and global ids. A local id is first translated through the class's id space; a
// global one goes to the manager as it is.
CAI_Schedule* CAI_BehaviorBase::GetSchedule(int scheduleId)
{
	CAI_ClassScheduleIdSpace* space = GetClassScheduleIdSpace();
	if (space->m_ScheduleIds.GlobalBase() == -1)
	{
		// The class's loader never ran: no schedule of it can be found.
		Warning("ERROR: %s missing schedule!\n", GetSchedulingClassName());
		return nullptr;
	}
	if (AI_IdIsLocal(scheduleId))
		scheduleId = space->ScheduleLocalToGlobal(scheduleId);
	// Catches -1 whether the caller passed it in or the translation produced it.
	if (scheduleId == -1)
		return nullptr;
	return g_AI_SchedulesManager.GetScheduleByGlobalId(scheduleId);
}

int CAI_BehaviorBase::NPC_TranslateActivity(int activity)
{
	return m_pBackBridge->BackBridge_NPC_TranslateActivity(activity);
}
bool CAI_BehaviorBase::IsCurTaskInterruptible() { return Decline(m_fOverride, false); }
float CAI_BehaviorBase::GetReasonableDistance() { return m_pBackBridge->BackBridge_GetReasonableDistance(); }
bool CAI_BehaviorBase::IsValidHintType(CAI_Hint*) { return Decline(m_fOverride, false); }
bool CAI_BehaviorBase::IsValidEnemy(CBaseEntity* entity) { return m_pBackBridge->BackBridge_IsValidEnemy(entity); }
CBaseEntity* CAI_BehaviorBase::BestEnemy() { return m_pBackBridge->BackBridge_BestEnemy(); }
bool CAI_BehaviorBase::IsNodeValidForHintGroup(const Vector& position, CAI_Hint* hint)
{
	return m_pBackBridge->BackBridge_IsNodeValidForHintGroup(position, hint);
}
bool CAI_BehaviorBase::IsHintGroupMatch(const Vector& position, CAI_Node* node, CAI_Hint* hint)
{
	return m_pBackBridge->BackBridge_IsHintGroupMatch(position, node, hint);
}
float CAI_BehaviorBase::GetCurrentTaskTimeout() { return m_pBackBridge->BackBridge_GetCurrentTaskTimeout(); }
bool CAI_BehaviorBase::ShouldIgnoreSound(CSound* sound) { return m_pBackBridge->BackBridge_ShouldIgnoreSound(sound); }
bool CAI_BehaviorBase::IsInterruptable() { return m_pBackBridge->BackBridge_IsInterruptable(); }
int CAI_BehaviorBase::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	return m_pBackBridge->BackBridge_OnTakeDamage_Alive(info);
}
bool CAI_BehaviorBase::IsInScriptOrScene() { return m_pBackBridge->BackBridge_IsInScriptOrScene(); }
bool CAI_BehaviorBase::ShouldAlwaysSense() { return Decline(m_fOverride, false); }

// The host is told first, whatever follows. If the NPC cannot be interrupted the result is false
// even when the host dropped the behavior, and its script and schedule are left alone. Otherwise a
// dropped behavior takes the running script and the schedule with it.
bool CAI_BehaviorBase::NotifyChangeBehaviorStatus(bool canFinishSchedule)
{
	CAI_BaseNPC* npc = GetOuter();
	const bool dropped = npc->OnBehaviorChangeStatus(this, canFinishSchedule);
	if (!npc->IsInterruptable())
		return false;
	if (dropped)
	{
		// The cast gives null both when there is no script and when the script is of another
		// class; either way only the schedule is cleared.
		if (auto* script = dynamic_cast<CAI_ScriptedSequence*>(npc->GetScriptedSequence()))
			script->CancelScript();
		npc->ClearSchedule();
	}
	return dropped;
}

// Each behavior with state gets a nested block: class name, running flag, then its own data.
// RestoreBehaviors reads them in the same order, so both must change together, along with the
// version number.
void CAI_BehaviorBase::SaveBehaviors(ISave& save, CAI_BehaviorBase* running, CAI_BehaviorBase** behaviors, int count)
{
	save.StartBlock("AI_Behaviors");
	const int version = 2;
	save.WriteInt(&version);
	save.WriteInt(&count);
	for (int i = 0; i < count; ++i)
	{
		CAI_BehaviorBase* behavior = behaviors[i];
		const char* mapName = behavior->GetDataDescMap()->dataClassName;
		// Behaviors that keep no state of their own write nothing.
		if (strcmp(mapName, "CAI_BehaviorBase") == 0)
			continue;
		save.StartBlock();
		save.WriteString("", mapName);
		const bool isRunning = behavior == running;
		save.WriteBool(&isRunning);
		behavior->Save(save);
		save.EndBlock();
	}
	save.EndBlock();
}

int CAI_BehaviorBase::RestoreBehaviors(IRestore& restore, CAI_BehaviorBase** behaviors, int count)
{
	int result = -1;
	char blockName[32] = {};
	restore.StartBlock(blockName);
	if (strcmp(blockName, "AI_Behaviors") != 0)
	{
		// The block is closed on this path too, which keeps every StartBlock paired with an
		// EndBlock.
		restore.EndBlock();
		return -1;
	}
	// Data of another version is left unread; the result stays -1, as if no behavior had been
	// running.
	if (restore.ReadInt() == 2)
	{
		const int saved = restore.ReadInt();
		if (RestoreCountFits(&restore, saved, 8, "behaviors"))
			for (int n = 0; n < saved; ++n)
			{
				restore.StartBlock();
				SaveRecordHeader header{};
				restore.ReadHeader(&header);
				// Zero-filled, so a record of size 0 leaves an empty name, which matches no
				// behavior. EndBlock then passes over the block's data.
				char mapName[256] = {};
				if (header.size > 0)
					restore.ReadString(mapName, sizeof(mapName), header.size);
				bool wasRunning = false;
				restore.ReadBool(&wasRunning);
				for (int i = 0; i < count; ++i)
				{
					if (strcmp(behaviors[i]->GetDataDescMap()->dataClassName, mapName) != 0)
						continue;
					// Two behaviors of one class both read the block: each from its start.
					const int position = restore.GetReadPos();
					behaviors[i]->Restore(restore);
					// Going back is only needed while more behaviors remain to be compared.
					if (i + 1 < count)
						restore.SetReadPos(position);
					// When two behaviors share a class the later index wins: if those at 1 and 3
					// both match a running block, the result is 3.
					if (wasRunning)
						result = i;
				}
				restore.EndBlock();
			}
	}
	restore.EndBlock();
	return result;
}
