#pragma once
// "npc_citizen": the townspeople who fight beside the player. This part of the
// class chooses their look (type, head, expression), spawns them and answers
// the map's inputs about their weapons and roles.
#include <cstdint>

#include "server/ai_behaviors/ai_behavior_functank.h"
#include "server/entity/entityoutput.h"
#include "server/npc_allies/npc_playercompanion.h"

class CNPC_Citizen : public CNPC_PlayerCompanion
{
public:
	QV_CLASS(CNPC_Citizen, CNPC_PlayerCompanion);
	DATA_DECLARE();

	enum
	{
		CT_DEFAULT = 0,
		CT_DOWNTRODDEN = 1,
		CT_REFUGEE = 2,
		CT_REBEL = 3,
		CT_UNIQUE = 4,
		NUM_CITIZEN_TYPES = 5,
	};
	enum
	{
		CIT_EXP_UNASSIGNED = 0,
		CIT_EXP_SCARED = 1,
		CIT_EXP_NORMAL = 2,
		CIT_EXP_ANGRY = 3,
		NUM_CITIZEN_EXPRESSIONS = 4,
	};
	static constexpr int NUM_HEADS = 15;

	static constexpr int SF_CITIZEN_FOLLOW = 0x10000;
	static constexpr int SF_CITIZEN_MEDIC = 0x20000;
	static constexpr int SF_CITIZEN_RANDOM_HEAD = 0x40000;
	static constexpr int SF_CITIZEN_AMMORESUPPLIER = 0x80000;
	static constexpr int SF_CITIZEN_NOT_COMMANDABLE = 0x100000;
	static constexpr int SF_CITIZEN_IGNORE_SEMAPHORE = 0x200000;
	static constexpr int SF_CITIZEN_RANDOM_HEAD_MALE = 0x400000;
	static constexpr int SF_CITIZEN_RANDOM_HEAD_FEMALE = 0x800000;
	static constexpr int SF_CITIZEN_USE_RENDER_BOUNDS = 0x1000000;

	// The citizen's own schedules, tasks and conditions, after the companion's.
	enum
	{
		SCHED_CITIZEN_PLAY_INSPECT_ACTIVITY = CNPC_PlayerCompanion::NEXT_SCHEDULE,
		SCHED_CITIZEN_HEAL,
		SCHED_CITIZEN_RANGE_ATTACK1_RPG,
		SCHED_CITIZEN_PATROL,
		SCHED_CITIZEN_MOURN_PLAYER,
		SCHED_CITIZEN_SIT_ON_TRAIN,
		SCHED_CITIZEN_STRIDER_RANGE_ATTACK1_RPG,

		TASK_CIT_HEAL = CNPC_PlayerCompanion::NEXT_TASK,
		TASK_CIT_RPG_AUGER,
		TASK_CIT_PLAY_INSPECT_SEQUENCE,
		TASK_CIT_SIT_ON_TRAIN,
		TASK_CIT_LEAVE_TRAIN,
		TASK_CIT_SPEAK_MOURNING,

		COND_CIT_PLAYERHEALREQUEST = CNPC_PlayerCompanion::NEXT_CONDITION,
		COND_CIT_COMMANDHEAL,
		COND_CIT_START_INSPECTION = COND_CIT_COMMANDHEAL + 2,
	};

	CNPC_Citizen();
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	// Its two rocket slots have no names; the others come through the class's space from its parent's.
	const char* SquadSlotName(int slot) const override;
	bool AreClassSchedulesLoaded() override;
	const char* GetSchedulingClassName() override { return "CNPC_Citizen"; }

	string_t GetModelName() const override;
	void Precache() override;
	void Spawn() override;
	int Classify() override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	bool IsPlayerAlly(CBasePlayer* player = nullptr) override;
	int NPC_TranslateActivity(int activity) override;
	bool ShouldLookForBetterWeapon() override;
	void ChooseModel() override;
	void Activate() override;
	void PickupItem(CBaseEntity* item) override;
	// The package, footstep and other events the heal event leaves.
	void HandleCitizenEvent(animevent_t* event);
	static int PackageEvent();
	void PickupWeapon(CBaseCombatWeapon* weapon) override;
	void OnChangeActiveWeapon(CBaseCombatWeapon* oldWeapon, CBaseCombatWeapon* newWeapon) override;
	const char* SelectRandomExpressionForState(NPC_STATE state) override;
	int DrawDebugTextOverlays() override;
	void DeathSound(const CTakeDamageInfo*) override
	{
		SentenceStop();
		EmitSound("NPC_Citizen.Die");
	}
	bool ShouldAlwaysSense() override { return BaseClass::ShouldAlwaysSense() || IsInPlayerSquad(); }
	// "dolp" swaps a crowbar in hand for its pipe.
	void EquipDolpsPipeIfNamed();

	void PickExpressionType();
	static void PrecacheModelsOfType(int type);
	// The citizen type a map of that name implies for type 0.
	static int TypeForMapName(const char* mapName);
	// The scene of an expression type in an NPC state (1 idle, 2 alert, 3 combat); null for none.
	static const char* ExpressionScene(int expressionType, int state);
	static const char* HeadFile(int head);
	int GetCitizenType() const { return m_Type; }
	int GetHead() const { return m_iHead; }
	int GetExpressionType() const { return m_ExpressionType; }
	bool IsMedic() const { return (m_spawnflags & SF_CITIZEN_MEDIC) != 0; }
	bool IsAmmoResupplier() const { return (m_spawnflags & SF_CITIZEN_AMMORESUPPLIER) != 0; }
	// Whether the citizen may be in the player's squad now.
	bool IsEligibleForPlayerSquad();
	bool WasInPlayerSquad() const { return m_bWasInPlayerSquad; }

	// --- the player's squad ----------------------------------------------------------------------------------
	static constexpr int MAX_PLAYER_SQUAD = 4;
	void SetSquad(CAI_Squad* squad) override;
	void PostInitializeNPC() override;
	void PrescheduleThink() override;
	bool HasCommandSpawnFlag() override { return IsMedic(); }
	void JoinPlayerSquad();
	// A follow goal handed to a member of the player's squad waits until it leaves the squad.
	bool CanAcceptBehaviorGoal(CAI_BehaviorBase* behavior, CAI_GoalEntity* goal) override;
	void OnBehaviorGoalReleased(CAI_BehaviorBase* behavior, CAI_GoalEntity* goal) override;
	void LeavePlayerSquad();
	void TogglePlayerSquadMembership();
	void SettleIntoPlayerSquad();
	void EvaluatePlayerSquad();
	void ClearFollowTarget();
	// A scripted join line stands for the joining speech of the citizens around the speaker.
	void ShareJoinPlayerSpeech();
	bool SpeakSquadCommandResponse(const char* concept, const char* extra = nullptr);
	bool IsPlayerBeyondVoiceRange(CBaseEntity* character) const;
	void CreateSquadInsignia();
	void DestroySquadInsignia();
	void CommanderUse(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value);
	void SimpleUse(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value);
	// Another ally's line never keeps a citizen from answering the player's use.
	bool UsesTalkSemaphore() override
	{
		return !(m_spawnflags & SF_CITIZEN_IGNORE_SEMAPHORE) && !m_bDontUseSemaphore;
	}
	void InputSetCommandable(InputData&);
	// Forces the next think of any citizen to evaluate the player's squad.
	static void ForcePlayerSquadCheck();

	// --- medics and ammunition givers ------------------------------------------------------------------------
	bool IsAbleToHeal();
	// Whether to go to the target now to heal it or hand it rounds; asked tells a request from the player.
	bool WantsToHealTarget(CBaseEntity* target, bool asked);
	void DeliverHealOrAmmo();
	int SelectHealSchedule();
	bool WantsHealthItem();
	int SelectMoveAsideSchedule() override;
	int SelectRetrieveItemSchedule();
	void PredictPlayerPush() override;
	void GatherConditions() override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	void AddCustomInterruptConditions() override;
	int SelectFailSchedule(int failedSchedule, int failedTask, int taskFailCode) override;
	void TaskFail(int code) override;
	void TaskFail(const char* text) override;
	void NoteHealFailed();
	void HandleAnimEvent(animevent_t* event) override;
	// The tasks of the citizen's other schedules; false for any other task.
	bool StartCitizenTask(const ScheduleTask* task);
	bool RunCitizenTask(const ScheduleTask* task);
	void RunRocketAuger();
	// The heal animation's activity, registered by name.
	static int HealActivity() { return CitizenActivity("ACT_CIT_HEAL"); }
	// One of the citizen's own activities, registered by name the first time it is asked for.
	static int CitizenActivity(const char* name);

	// --- the player's orders ------------------------------------------------------------------------------------
	bool IsCommandable() override;
	bool CanJoinPlayerSquad();
	bool ShouldAutoSummon() override;
	void OnMoveOrder() override;
	void OnMoveToCommandGoalFailed() override;
	CAI_BaseNPC* GetSquadCommandRepresentative() override { return FindCommandPoint(); }
	// The squad's representative: the member the player's orders are first put to.
	CAI_BaseNPC* FindCommandPoint();
	bool HandleCommanderUse(CBaseEntity* target, CAI_BaseNPC** allies, int count) override;
	void MoveOrder(const Vector& goal, CAI_BaseNPC** allies, int count) override;
	void UpdateCommandPointFollowing();
	void EnsureCommandPoint();
	void OnRestore() override;
	bool IsFollowingCommandPoint();
	int TranslateSchedule(int scheduleType) override;

	// --- the citizen's own choices -----------------------------------------------------------------------------
	int SelectSchedule() override;
	int SelectScheduleNonCombat() override;
	int SelectScheduleCombat() override;
	bool IsCrowbarVersusManhack();
	int SelectManhackCombatSchedule();
	// The citizen's answer to a schedule, 0 when the companion's holds.
	int TranslateCitizenSchedule(int scheduleType);
	bool IsValidHintType(CAI_Hint* hint) override;
	// Where it aims a rocket: beside a gunship, so the rocket curves in; elsewhere where the laser points.
	Vector BodyTarget(const Vector& shooterPosition, bool noisy = true) override;
	int GetHintActivity(int hintType, int activity) override;
	bool CanBeUsedAsAFriend() override;
	bool OnFriendUsed() override;

	// --- mounted guns and inspections ----------------------------------------------------------------------------
	bool CreateBehaviors() override;
	void OnChangeRunningBehavior(CAI_BehaviorBase* oldBehavior, CAI_BehaviorBase* newBehavior) override;
	bool ShouldBehaviorsRun(CAI_BehaviorBase* behavior) override;
	bool ShouldIgnorePlayerPush() override;
	bool HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* sourceEntity) override;
	CAI_FuncTankBehavior m_FuncTankBehavior;

	void InputStartPatrolling(InputData&) { m_bShouldPatrol = true; }
	void InputStopPatrolling(InputData&) { m_bShouldPatrol = false; }
	void InputGiveWeapon(InputData& data);
	// Spawn-flag changes after spawning, which the network layer hears of.
	void SetSpawnFlag(int flag, bool on);
	void InputSetMedicOn(InputData&);
	void InputSetMedicOff(InputData&);
	void InputSetAmmoResupplierOn(InputData&);
	void InputSetAmmoResupplierOff(InputData&);
	void InputSpeakIdleResponse(InputData&);

	float m_flPlayerHealTime = 0.0f;
	float m_flNextHealthSearchTime = 0.0f;
	float m_flAllyHealTime = 0.0f;
	float m_flPlayerGiveAmmoTime = 0.0f;
	string_t m_iszAmmoSupply = STRING_NONE;
	int32_t m_iAmmoAmount = 0;
	bool m_bShouldPatrol = false;
	string_t m_iszOriginalSquad = STRING_NONE;
	float m_flTimeJoinedPlayerSquad = 0.0f;
	bool m_bWasInPlayerSquad = false;
	float m_flTimeLastCloseToPlayer = 0.0f;
	EHANDLE m_hSavedFollowGoalEnt;
	bool m_bDontUseSemaphore = false;
	float m_flNextFearSoundTime = 0.0f;
	int32_t m_Type = CT_DEFAULT;
	int32_t m_ExpressionType = CIT_EXP_UNASSIGNED;
	int32_t m_iHead = -1;
	float m_flStopManhackFlinch = -1.0f;
	float m_flTimePlayerStare = 0.0f;
	float m_flTimeNextHealStare = 0.0f;
	CSimpleSimTimer m_AutoSummonTimer;
	int m_nInspectActivity = 0;
	float m_fNextInspectTime = 0.0f;
	Vector m_vAutoSummonAnchor;
	COutputEvent m_OnJoinedPlayerSquad;
	COutputEvent m_OnLeftPlayerSquad;
	COutputEvent m_OnFollowOrder;
	COutputEvent m_OnStationOrder;
	COutputEvent m_OnPlayerUse;

private:
	// Picks the least used head of the wanted gender ('m', 'f' or 0 for either); false with the cheap model.
	bool ChooseRandomHead();
	// The head file the model is built from; empty when none.
	char m_szHeadFile[64] = {};
};
