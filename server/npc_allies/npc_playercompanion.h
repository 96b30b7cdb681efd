#pragma once
// The armed human allies that fight beside the player: the behaviours they all
// carry and the order they are asked in, giving way to the player, weapons they
// may take, the vital allies' own squad rule, and the readiness that chooses how
// relaxed or alert they stand, walk and aim.
#include "server/ai_behaviors/ai_behavior_actbusy.h"
#include "server/ai_behaviors/ai_behavior_assault.h"
#include "server/ai_behaviors/ai_behavior_follow.h"
#include "server/ai_behaviors/ai_behavior_lead.h"
#include "server/ai_behaviors/ai_behavior_standoff.h"
#include "server/ai_behaviors/ai_playerally.h"
#include "server/world/simtimer.h"

struct AI_EnemyInfo_t;

// A hint a companion aims at while it stands guard.
constexpr int HINT_AIM_TARGET = 13;
// What a companion hears in a sound: a mortar's landing, or a reason to cower.
constexpr int SOUND_CONTEXT_MORTAR = 1 << 22;
constexpr int SOUND_CONTEXT_COWER = 1 << 20;

class CNPC_PlayerCompanion : public CAI_PlayerAlly
{
public:
	QV_CLASS(CNPC_PlayerCompanion, CAI_PlayerAlly);
	DATA_DECLARE();

	enum
	{
		SCHED_PC_COWER = SCHED_TALKER_SPEAK_PENDING_COMBAT + 1,
		SCHED_PC_TAKE_COVER_FROM_BEST_SOUND,
		SCHED_PC_FLEE_FROM_BEST_SOUND,
		SCHED_PC_FAIL_TAKE_COVER_TURRET,
		SCHED_PC_FAKEOUT_MORTAR,
		SCHED_PC_GET_OFF_COMPANION,
		NEXT_SCHEDULE,

		TASK_PC_WAITOUT_MORTAR = TASK_TALKER_SPEAK_PENDING + 1,
		TASK_PC_GET_PATH_OFF_COMPANION,
		NEXT_TASK,

		COND_PC_HURTBYFIRE = COND_TALKER_PLAYER_STARING + 1,
		COND_PC_SAFE_FROM_MORTAR,
		NEXT_CONDITION,
	};

	// The relationship class of the story's vital allies; it has no text name.
	static constexpr int CLASS_VITAL_ALLY = 3;
	// Readiness levels and the values written for them.
	enum
	{
		AIRL_LOW = 0,
		AIRL_MEDIUM = 1,
		AIRL_HIGH = 2,
	};
	static constexpr float READINESS_LOW = 0.1f;
	static constexpr float READINESS_MEDIUM = 0.95f;
	static constexpr float READINESS_HIGH = 1.0f;
	// Sound types that only set readiness and are never heard.
	static constexpr int SOUND_READINESS_LOW = 0x4000;
	static constexpr int SOUND_READINESS_MEDIUM = 0x8000;
	static constexpr int SOUND_READINESS_HIGH = 0x10000;

	CNPC_PlayerCompanion();

	// --- entity ----------------------------------------------------------------------------------------------
	void Precache() override;
	void Spawn() override;
	int ObjectCaps() override;
	void Touch(CBaseEntity* other) override;
	// Head shots leave no decal.
	void DecalTrace(TraceResult* trace, const char* decalName) override;
	int Restore(IRestore& restore) override;

	// --- schedules ---------------------------------------------------------------------------------------------
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	const char* GetSchedulingClassName() override { return "CNPC_PlayerCompanion"; }
	// Registers the companion's symbols and texts once per generation of the schedule manager; every companion
	// class's loader runs it before its own.
	bool LoadCompanionSchedules();
	// No squad slots of its own: the names come through the class's space from its parent's.
	const char* SquadSlotName(int slot) const override { return BaseClass::SquadSlotName(slot); }
	bool AreClassSchedulesLoaded() override;
	bool CreateBehaviors() override;
	void GatherConditions() override;
	int SelectSchedule() override;
	int TranslateSchedule(int scheduleType) override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	void AddCustomInterruptConditions() override;
	bool ShouldAlwaysSense() override;
	bool ShouldFightInPlayerSquad() override;
	int GetSoundInterests() override { return 0x1D01F; }
	bool QueryHearSound(CSound* sound) override;
	bool IsValidHintType(CAI_Hint* hint) override;
	int NPC_TranslateActivity(int activity) override;
	void HandleAnimEvent(animevent_t* event) override;
	// Faster while catching up with the player it follows; quicker off the mark when it makes way for him.
	float GetIdealSpeed() const override;
	float GetIdealAccel() const override;
	// Asks a standing ally in the way to step aside when this companion's errand comes first.
	bool OnObstructionPreSteer(AILocalMoveGoal_t* moveGoal, float distClear, AIMoveOutcome* result) override;
	// Whether the player has sent it somewhere it has not reached yet.
	bool HasCommandGoal() const;

	// --- weapons ---------------------------------------------------------------------------------------------
	bool Weapon_CanUse(CBaseCombatWeapon* weapon) override;
	void Weapon_Equip(CBaseCombatWeapon* weapon) override;
	int CalcWeaponProficiency(CBaseCombatWeapon* weapon) override;

	// --- hooks of the companion classes ----------------------------------------------------------------------
	virtual void ChooseModel() {}
	virtual void PredictPlayerPush();
	virtual int SpeakIfDangerHeard();
	virtual int SelectMoveAsideSchedule();
	virtual int SelectScheduleNonCombat() { return 0; }
	virtual int SelectScheduleCombat();
	virtual bool ShouldPreferFollowBehavior();
	virtual bool ShouldIgnorePlayerPush() { return false; }
	virtual bool CanAimStimulated();
	virtual void UpdateReadiness();
	virtual void OnWakeSoundTask() {}
	int SelectScheduleForPlayerPush();

	// --- particular dangers ----------------------------------------------------------------------------------
	CSound* GetBestSound(int validTypes = 0xFFF1F) override;
	bool ShouldIgnoreSound(CSound* sound) override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	int GetRelationshipDisposition(CBaseEntity* target) override;
	bool IsValidEnemy(CBaseEntity* entity) override;
	bool ShouldMoveAndShoot() override;
	bool IsValidShootPosition(const Vector& position, void* node = nullptr, void* hint = nullptr) override;
	void OnUpdateShotRegulator() override;
	Vector BodyTarget(const Vector& shooterPosition, bool noisy = true) override;
	void OnFriendDamaged(CBaseCombatCharacter* hurt, CBaseEntity* attacker) override;
	void AppendResponseCriteria(AI_CriteriaSet& set) override;
	// Hazards, route costs and cover against several threats.
	bool ShouldAvoidHazards(int moveType) override;
	bool MovementCost(int moveKinds, const Vector& start, const Vector& end, float* cost) override;
	bool IsMovingToHintWithEnemy() override;
	bool CanSeeFrom(const Vector& from, const Vector& to) override;
	bool FindCoverFromEntity(CBaseEntity* entity, float minDistance, float maxDistance, Vector* result) override;
	bool FindLateralCover(const Vector& threatEyePos, float minDistance, Vector* result) override;
	bool FindCoverFromSound(CSound* sound, Vector* result) override;
	// The enemies a cover search must hide from, in the order they are tested.
	void GatherThreatsForCover(CBaseEntity* threat);
	static bool CompareThreats(const AI_EnemyInfo_t* a, const AI_EnemyInfo_t* b);
	bool FindCoverFromSoundPosition(CSound* sound, Vector* result);
	bool IsHiddenFromEnemy(const Vector& point, CBaseEntity* enemy);
	// Whether a cover schedule from a shell has taken the companion far enough from where it lands.
	void UpdateMortarSafety();
	// Mortar crews and snipers stay in memory while hated or feared, and say whether the enemy is one.
	void KeepSnipersAndMortarsInMind();

	// --- readiness and aim -----------------------------------------------------------------------------------
	int GetReadinessLevel() const;
	float GetReadinessValue() const { return m_flReadiness; }
	void SetReadinessValue(float value);
	void SetReadinessLevel(int level, bool overrideLock, bool exact);
	// Readiness moved by an amount, unless it is locked and the lock is to hold.
	void AddReadiness(float amount, bool overrideLock);
	void SubtractReadiness(float amount, bool overrideLock);
	bool IsReadinessLocked() const;
	int TranslateReadinessActivity(int activity);
	bool IsAimingWeapon();
	bool IsAimAllowed();
	CBaseEntity* GetAimTarget() const { return m_hAimTarget.Get(); }
	void SetAimTarget(CBaseEntity* target);
	void ClearAimTarget(const char* reason);
	bool IsAimLineClear(CBaseEntity* target);
	bool FindAimTargetHint();
	// Looks at aim hints nearby when no enemy is in sight; never walks back into a squad mate's line of fire.
	bool PickLookTarget(LookTargetRequest& request) override;
	bool IsValidMoveAwayDest(const Vector& destination) override;
	void SetAim() override;
	// Chooses what the gun points at while the eyes settle on something.
	void OnActorHook() override;
	CBaseEntity* GetGoalEnemy() override;
	void InputSetReadinessLow(InputData& data);
	void InputSetReadinessMedium(InputData& data);
	void InputSetReadinessHigh(InputData& data);
	void InputLockReadiness(InputData& data);
	// At a level change: to a free transition point near the player, when it can get there.
	void InputOutsideTransition(InputData& data);

	// Class names the threat and weapon tests compare, pooled at each companion's precache.
	static string_t gm_iszMortarClassname;
	static string_t gm_iszFloorTurretClassname;
	static string_t gm_iszGroundTurretClassname;
	static string_t gm_iszShotgunClassname;

	bool m_bMovingAwayFromPlayer = false;
	CSimpleSimTimer m_FakeOutMortarTimer;
	bool m_bEnemyIsSniperOrMortar = false; // worked out again by each condition gathering
	CAI_AssaultBehavior m_AssaultBehavior;
	CAI_FollowBehavior m_FollowBehavior;
	CAI_StandoffBehavior m_StandoffBehavior;
	CAI_LeadBehavior m_LeadBehavior;
	CAI_ActBusyBehavior m_ActBusyBehavior;
	float m_flReadiness = 0.0f;
	float m_flReadinessSensitivity = 1.0f;
	bool m_bReadinessCapable = false;
	float m_flReadinessLockedUntil = 0.0f;
	float m_flBoostSpeed = 0.0f;
	CSimpleSimTimer m_AnnounceAttackTimer;
	EHANDLE m_hAimTarget;

protected:
	// The player of a single-player game, else none.
	static CBasePlayer* SinglePlayer();
	// Whether the named global state is on.
	static bool GlobalStateOn(const char* name);
	void RetranslateActivity();
	bool IsInSquadNamedPlayerSquad() const;

private:
	bool HasRouteToPoint(const Vector& goal, CBaseEntity* target);
	bool FitsAt(const Vector& position);
	void UpkeepVitalAllySquad(CBasePlayer* player);
	// Sets m_flBoostSpeed when the followed player is getting away from it.
	void UpdateFollowBoost(CBasePlayer* player);
	bool ShouldAskToGiveWay(CAI_BaseNPC* blocker);
};

// Threats companions treat in their own way.
bool IsManningMortar(CBaseEntity* entity);
bool IsTurretEntity(CBaseEntity* entity);
bool IsProtoSniper(CBaseEntity* npc);
