#pragma once
// Act-busy: an idle NPC walks (or teleports) to a nearby busy hint node, plays
// its entry, loops a busy animation for a while and plays its exit; told to
// leave, it walks to an exit node and removes itself there. Goal entities
// switch it on, force it onto nodes and line NPCs up in queues.
#include <cstdint>

#include "server/ai_behaviors/ai_behavior.h"
#include "server/ai_behaviors/ai_goalentity.h"
#include "server/entity/entityoutput.h"

class CAI_ActBusyGoal;

class CAI_ActBusyBehavior : public CAI_Behavior<>
{
public:
	QV_CLASS(CAI_ActBusyBehavior, CAI_Behavior<>);
	DATA_DECLARE();

	enum
	{
		SCHED_ACTBUSY_START_BUSYING = BaseClass::NEXT_SCHEDULE,
		SCHED_ACTBUSY_BUSY,
		SCHED_ACTBUSY_STOP_BUSYING,
		SCHED_ACTBUSY_LEAVE,
		SCHED_ACTBUSY_TELEPORT_TO_BUSY,

		TASK_ACTBUSY_PLAY_BUSY_ANIM = BaseClass::NEXT_TASK,
		TASK_ACTBUSY_PLAY_ENTRY,
		TASK_ACTBUSY_PLAY_EXIT,
		TASK_ACTBUSY_TELEPORT_TO_BUSY,
		TASK_ACTBUSY_WALK_PATH_TO_BUSY,
		TASK_ACTBUSY_GET_PATH_TO_ACTBUSY,
	};

	// Hint types: a node to be busy at, and a node to leave the level by.
	static constexpr int HINT_WORLD_WORK_POSITION = 12;
	static constexpr int HINT_WORLD_VISUALLY_INTERESTING_DONT_AIM = 903;

	CAI_ActBusyBehavior();
	virtual bool AreClassSchedulesLoaded();
	// The class's schedule loader, run by the constructor once per schedule-manager generation.
	static bool LoadClassSchedules();

	void Enable(CAI_ActBusyGoal* goal, float searchRange, bool visibleOnly);
	void Disable();
	void ForceActBusy(CAI_ActBusyGoal* goal, CAI_Hint* hint = nullptr, float maxTime = -1.0f,
					  bool visibleOnly = false, bool teleportToBusy = false, int activity = -1);
	void ForceActBusyLeave(bool visibleOnly = false);
	void StopBusying();
	bool IsActive() const { return m_bBusy || m_bForceActBusy || m_bNeedsToPlayExitAnim || m_bLeaving; }
	bool IsEnabled() const { return m_bEnabled; }
	bool IsMovingToBusy() const { return m_bMovingToBusy; }
	void SetBusySearchRange(float range) { m_flBusySearchRange = range; }

	// The busy time a first start chooses between; false when busying has no end.
	static bool BusyTimeRange(float recordMin, float recordMax, bool forced, float forcedMaxTime, bool inQueue,
							  float* minTime, float* maxTime);

	const char* GetName() override { return "ActBusy"; }
	bool CanSelectSchedule() override;
	void EndScheduleSelection() override;
	void GatherConditions() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	int SelectSchedule() override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	const char* GetSchedulingClassName() override { return "CAI_ActBusyBehavior"; }
	void AddCustomInterruptConditions() override;
	bool IsValidHintType(CAI_Hint* hint) override;
	bool ShouldIgnoreSound(CSound* sound) override;
	bool IsInterruptable() override;
	bool IsInScriptOrScene() override;
	// A busy NPC's tasks run as long as they take.
	float GetCurrentTaskTimeout() override { return 0.0f; }

	bool m_bEnabled = false;
	bool m_bForceActBusy = false;
	int32_t m_ForcedActivity = -1;
	bool m_bTeleportToBusy = false;
	bool m_bLeaving = false;
	bool m_bVisibleOnly = false;
	bool m_bUseRenderBoundsForCollision = false;
	float m_flForcedMaxTime = -1.0f;
	bool m_bBusy = false;
	bool m_bMovingToBusy = false;
	bool m_bNeedsToPlayExitAnim = false;
	float m_flNextBusySearchTime = 0.0f;
	float m_flEndBusyAt = 0.0f;
	float m_flBusySearchRange = 0.0f;
	bool m_bInQueue = false;
	int32_t m_iCurrentBusyAnim = -1;
	EHANDLE m_hActBusyGoal;

private:
	CAI_ActBusyGoal* Goal() const;
	bool HasValidBusyNode() const;
	bool HasAnimForActBusy(int index, int which) const;
	bool PlayAnimForActBusy(int which);
	void NotifyBusyEnding();
	void CleanupOnBusyExit();
	void FinishExit();
	int SelectScheduleForLeaving(int ownChoice);
	int SelectScheduleWhileNotBusy(int ownChoice);
	int SelectScheduleWhileBusy();
	void ChooseBusyTime();
	// The node is near enough (16 units, Manhattan) and the NPC faces it.
	bool IsCorrectlyOnNode() const;
	int DebugLevel() const;
	bool IsSelectedForDebug() const;
};

// The first act-busy behavior an entity carries, or null when it is no NPC or has none.
CAI_ActBusyBehavior* FindActBusyBehavior(CBaseEntity* entity);

class CAI_ActBusyGoal : public CAI_GoalEntity
{
public:
	QV_CLASS(CAI_ActBusyGoal, CAI_GoalEntity);
	DATA_DECLARE();

	void InputActivate(InputData& data) override;
	void InputDeactivate(InputData& data) override;
	void EnableGoal(CAI_BaseNPC* npc) override;

	virtual void NPCMovingToBusy(CAI_BaseNPC*) {}
	virtual void NPCAbortedMoveTo(CAI_BaseNPC*) {}
	virtual void NPCStartedBusy(CAI_BaseNPC* npc);
	virtual void NPCStartedLeavingBusy(CAI_BaseNPC*) {}
	virtual void NPCFinishedBusy(CAI_BaseNPC* npc);
	virtual void NPCLeft(CAI_BaseNPC* npc);

	void InputSetBusySearchRange(InputData& data);
	void InputForceNPCToActBusy(InputData& data);
	void InputForceThisNPCToActBusy(InputData& data);
	void InputForceThisNPCToLeave(InputData& data);

	// The words of a "ForceNPCToActBusy" parameter after the NPC and node names.
	struct ForceOptions
	{
		bool teleport = false;
		float maxTime = -1.0f;
		// What the last '$' word names: its activity, or a custom move for one that is none.
		int activity = -1;
		// The text after the last '$' that named no activity (the custom move's sequence); empty without one.
		char customMoveSequence[256] = {};
	};
	static void ParseForceOptions(const char* const* words, int count, ForceOptions* options);

	float m_flBusySearchRange = 0.0f;
	bool m_bVisibleOnly = false;
	COutputEHANDLE m_OnNPCStartedBusy;
	COutputEHANDLE m_OnNPCFinishedBusy;
	COutputEHANDLE m_OnNPCLeft;

protected:
	// The act-busy behavior the input's target carries, reporting why not under the input's handler name.
	CAI_ActBusyBehavior* TargetBehavior(const char* name, CBaseEntity* activator, const char* handlerName);
	CAI_ActBusyBehavior* TargetBehavior(CBaseEntity* target, const char* handlerName);
};

class CAI_ActBusyQueueGoal : public CAI_ActBusyGoal
{
public:
	QV_CLASS(CAI_ActBusyQueueGoal, CAI_ActBusyGoal);
	DATA_DECLARE();

	static constexpr int MAX_QUEUE_NODES = 20;

	CAI_ActBusyQueueGoal();
	bool KeyValue(const char* key, const char* value) override;
	void Spawn() override;
	void DrawDebugGeometryOverlays() override;
	void InputActivate(InputData& data) override;

	void NPCMovingToBusy(CAI_BaseNPC* npc) override;
	void NPCAbortedMoveTo(CAI_BaseNPC* npc) override;
	void NPCStartedBusy(CAI_BaseNPC* npc) override;
	void NPCStartedLeavingBusy(CAI_BaseNPC* npc) override;
	void NPCFinishedBusy(CAI_BaseNPC* npc) override;

	void InputPlayerStartedBlocking(InputData& data);
	void InputPlayerStoppedBlocking(InputData& data);
	void InputMoveQueueUp(InputData& data);

	void RecalculateQueueCount();
	void QueueThink();
	void MoveQueueUpThink();
	void RequestMoveUp();
	bool NodeIsOccupied(int index);
	CAI_BaseNPC* GetNPCOnNode(int index);

	int32_t m_iCurrentQueueCount = 0;
	EHANDLE m_hNodes[MAX_QUEUE_NODES];
	bool m_bPlayerBlockedNodes[MAX_QUEUE_NODES] = {};
	EHANDLE m_hExitNode;
	EHANDLE m_hExitingNPC;
	bool m_bForceReachFront = false;
	string_t m_iszNodes[MAX_QUEUE_NODES] = {};
	string_t m_iszExitNode = STRING_NONE;
	COutputInt m_OnQueueMoved;
	COutputEHANDLE m_OnNPCLeftQueue;
	COutputEHANDLE m_OnNPCStartedLeavingQueue;

private:
	// A place number from an input, 1-20, as an index; -1 (with a warning) when out of range.
	int PlaceIndexFromInput(InputData& data, const char* inputName);
	void PushBackFrom(int blocked);
};
