#pragma once
// "npc_combine": the armed infantry soldier that fights in squads.
#include "server/ai/ai_basehumanoid.h"
#include "server/ai_behaviors/ai_behavior_actbusy.h"
#include "server/ai_behaviors/ai_behavior_assault.h"
#include "server/ai_behaviors/ai_behavior_follow.h"
#include "server/ai_behaviors/ai_behavior_functank.h"
#include "server/ai_behaviors/ai_behavior_rappel.h"
#include "server/ai_behaviors/ai_behavior_standoff.h"
#include "server/ai_behaviors/speech/ai_sentence.h"

class CNPC_Combine : public CAI_BaseHumanoid
{
public:
	QV_CLASS(CNPC_Combine, CAI_BaseHumanoid);
	DATA_DECLARE();

	enum
	{
		SF_COMBINE_NO_LOOK = 0x10000,
	};
	enum
	{
		SCHED_COMBINE_SUPPRESS = LAST_SHARED_SCHEDULE,
		SCHED_COMBINE_COMBAT_FAIL,
		SCHED_COMBINE_VICTORY_DANCE,
		SCHED_COMBINE_COMBAT_FACE,
		SCHED_COMBINE_HIDE_AND_RELOAD,
		SCHED_COMBINE_SIGNAL_SUPPRESS,
		SCHED_COMBINE_ASSAULT,
		SCHED_COMBINE_ESTABLISH_LINE_OF_FIRE,
		SCHED_COMBINE_PRESS_ATTACK,
		SCHED_COMBINE_WAIT_IN_COVER,
		SCHED_COMBINE_RANGE_ATTACK1,
		SCHED_COMBINE_RANGE_ATTACK2,
		SCHED_COMBINE_TAKE_COVER1,
		SCHED_COMBINE_TAKE_COVER_FROM_BEST_SOUND,
		SCHED_COMBINE_RUN_AWAY_FROM_BEST_SOUND,
		SCHED_COMBINE_GRENADE_COVER1,
		SCHED_COMBINE_TOSS_GRENADE_COVER1,
		SCHED_COMBINE_TAKECOVER_FAILED,
		SCHED_COMBINE_GRENADE_AND_RELOAD,
		SCHED_COMBINE_PATROL,
		SCHED_COMBINE_BUGBAIT_DISTRACTION,
		SCHED_COMBINE_CHARGE_TURRET,
		SCHED_COMBINE_DROP_GRENADE,
		SCHED_COMBINE_CHARGE_PLAYER,
		SCHED_COMBINE_PATROL_ENEMY,
		SCHED_COMBINE_BURNING_STAND,
		SCHED_COMBINE_AR2_ALTFIRE,
	};
	// Squad slots beyond the base's: 3 signals a heard sound, 7 fires the alternate fire, 8 and 9 grenade,
	// 10 shoots at what hides the enemy.
	enum
	{
		SQUAD_SLOT_SOUND_SIGNAL = 3,
		SQUAD_SLOT_SPECIAL_ATTACK = 7,
		SQUAD_SLOT_GRENADE1 = 8,
		SQUAD_SLOT_GRENADE2,
		SQUAD_SLOT_ATTACK_OCCLUDER,
	};
	enum
	{
		TASK_COMBINE_FACE_TOSS_DIR = LAST_SHARED_TASK,
		TASK_COMBINE_IGNORE_ATTACKS,
		TASK_COMBINE_SIGNAL_BEST_SOUND,
		TASK_COMBINE_DEFER_SQUAD_GRENADES,
		TASK_COMBINE_CHASE_ENEMY_CONTINUOUSLY,
		TASK_COMBINE_DIE_INSTANTLY,
		TASK_COMBINE_PLAY_SEQUENCE_FACE_ALTFIRE_TARGET,
	};
	enum
	{
		COND_COMBINE_NO_FIRE = LAST_SHARED_CONDITION,
		COND_COMBINE_DEAD_FRIEND,
		COND_COMBINE_SHOULD_PATROL,
		COND_COMBINE_HIT_BY_BUGBAIT,
		COND_COMBINE_DROP_GRENADE,
		COND_COMBINE_ON_FIRE,
	};
	// Sent to whatever a kick hits; taken when the class registers its ids.
	static int g_interactionCombineKick;

	// The standoff the soldier drives; the standoff offers no attack choice of its own to put the soldier's
	// ahead of yet.
	class CCombineStandoffBehavior : public CAI_StandoffBehavior
	{
	public:
		// The soldier's own attack choice comes before the standoff's.
		int SelectScheduleAttack() override;
	};

	CNPC_Combine();
	// Registers the class's ids, texts, activities, events and slot names once per level; whether they loaded.
	static bool EnsureClassRegistered();

	void Spawn() override;
	void Precache() override;
	void Activate() override;
	int Classify() override;
	void OnKilled(const CTakeDamageInfo& info) override;
	Vector EyePosition() override;
	Vector BodyTarget(const Vector& shooterPosition, bool noisy = true) override;
	bool FVisible(CBaseEntity* entity, int traceMask = 0x4081, CBaseEntity** blocker = nullptr) override;
	bool HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* sourceEntity) override;
	int NPC_TranslateActivity(int activity) override;
	Vector Weapon_ShootPosition() override;
	int CalcWeaponProficiency(CBaseCombatWeapon* weapon) override;
	void PostInitializeNPC() override;
	void SetActivity(int activity) override;
	bool QueryHearSound(CSound* sound) override;
	int GetSoundInterests() override { return 0x141F; }
	float HearingSensitivity() override { return 1.0f; }
	float MaxYawSpeed() override;
	bool OverrideMovementYaw(const AILocalMoveGoal_t& goal, float interval) override;
	Vector GetShootOffset(int activity) override;
	bool UpdateEnemyMemory(CBaseEntity* enemy, const Vector& position, CBaseEntity* informer = nullptr) override;
	int RangeAttack2Conditions(float, float) override { return 0; }
	void BeginRappel() override { m_RappelBehavior.BeginRappel(); }
	bool IsWaitingToRappel() override { return m_RappelBehavior.m_bWaitingToRappel; }
	const char* GetSchedulingClassName() override { return "CNPC_Combine"; }
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	const char* SquadSlotName(int slot) const override;
	void PrescheduleThink() override;
	bool CreateBehaviors() override;
	bool CreateComponents() override;
	void HandleAnimEvent(animevent_t* event) override;

	// --- schedule choice and tasks (npc_combine_schedules.cpp) ---------------------------------------
	int SelectSchedule() override;
	int SelectCombatSchedule();
	int SelectScheduleAttack();
	int TranslateSchedule(int scheduleType) override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	void AddCustomInterruptConditions() override;
	NPC_STATE SelectIdealState() override;
	bool IsCurTaskInterruptible() override;
	void OnStartSchedule(int) override {}
	// Shooting on the move takes an attack slot unless a grenade or occluder slot is held; ending gives it back.
	bool CanBeUsedAsAFriend() override;
	bool OnFriendUsed() override;
	// The enemy is a player holding the charged gravity gun, and no hint group limits where the soldier goes.
	bool EnemyHasSuperPhysgun();

	// --- kick, grenades and alternate fire (npc_combine_attacks.cpp) ---------------------------------
	int MeleeAttack1Conditions(float dot, float distance) override;
	virtual bool CanGrenadeEnemy(bool useFreeKnowledge = true);
	virtual bool CanAltFireEnemy(bool useFreeKnowledge);
	bool CheckCanThrowGrenade(const Vector& target);

	// --- speech (npc_combine_speech.cpp) --------------------------------------------------------------
	void DeathSound(const CTakeDamageInfo* info) override;
	void AlertSound() override;
	void IdleSound() override;
	void PainSound(const CTakeDamageInfo* info) override;
	void LostEnemySound() override;
	void FoundEnemySound() override;
	void SpeakSentence(int sentenceType) override;
	void OnSquadMemberKilled(CAI_BaseNPC* member) override;
	void AnnounceEnemyType(CBaseEntity* enemy);
	void AnnounceEnemyKill(CBaseEntity* enemy);
	void AnnounceAssault();
	// The result of the last idle chatter line: the sentence index, -1 refused, 0 nothing said.
	int IdleChatter();
	// Binds the speech and picks this soldier's voice pitch from the class-wide sentence parameters.
	void InitSentences();
	static float SentenceVolume();
	static int SentenceSoundLevel();
	CAI_Sentence<CNPC_Combine>& Sentences() { return m_Sentences; }
	int GetVoicePitch() const { return m_Sentences.GetVoicePitch(); }
	// The exchange all soldiers share: 0 none open, 1 a check was asked, 2 a question was asked.
	static int g_iCombineIdleChat;

	bool IsCrouchedActivity(int activity);
	int GetNumGrenades() const { return m_iNumGrenades; }
	float GetNextGrenadeCheck() const { return m_flNextGrenadeCheck; }
	const Vector& GetTossVelocity() const { return m_vecTossVelocity; }
	bool IsStanding() const { return m_bStanding; }
	void SetStanding(bool standing) { m_bStanding = standing; }
	bool HasShotgun();
	bool IsElite() const { return m_fIsElite; }
	const Vector& GetAltFireTarget() const { return m_vecAltFireTarget; }
	float GetNextAltFireTime() const { return m_flNextAltFireTime; }
	void DelayAltFireAttack(float seconds);
	void DelaySquadAltFireAttack(float seconds);
	bool IsAssaultRunning() { return GetRunningBehavior() == &m_AssaultBehavior; }
	// The animation event that lets a thrown grenade go.
	static constexpr int COMBINE_AE_GREN_TOSS = 7;

	void InputLookOff(InputData& data);
	void InputLookOn(InputData& data);
	void InputStartPatrolling(InputData& data);
	void InputStopPatrolling(InputData& data);
	void InputAssault(InputData& data);
	void InputHitByBugbait(InputData& data);

protected:
	void StartTaskChaseEnemyContinuously(const ScheduleTask* task);
	void RunTaskChaseEnemyContinuously(const ScheduleTask* task);
	// Members of the squad that are not silent; 0 alone.
	int SpeakingSquadMembers();
	void ThrowGrenadeEvent();
	void LaunchGrenadeEvent();
	void DropGrenadeEvent();
	void KickEvent();
	// A grenade in hand falls when the soldier dies before letting it go.
	void DropDyingGrenade();
	// A dropped item slides off at up to slide units per second, spinning; dissolve: it dissolves at once.
	static void ScatterDroppedItem(CBaseEntity* item, float slide, bool dissolve);

	int m_nKickDamage = 0;
	Vector m_vecTossVelocity{0.0f, 0.0f, 0.0f};
	bool m_bStanding = true;
	bool m_bShouldPatrol = false;
	bool m_bCanCrouch = false;
	bool m_bFirstEncounter = true;
	float m_flNextPainSoundTime = 0.0f;
	float m_flNextAlertSoundTime = 0.0f;
	float m_flNextGrenadeCheck = 0.0f;
	float m_flNextLostSoundTime = 0.0f;
	float m_flAlertPatrolTime = 0.0f;
	float m_flNextAltFireTime = 0.0f;
	int m_nShots = 0;
	float m_flShotDelay = 0.0f;
	int m_iNumGrenades = 0;
	int m_iLastAnimEventHandled = -1;
	bool m_fIsElite = false;
	Vector m_vecAltFireTarget{0.0f, 0.0f, 0.0f};
	CAI_Sentence<CNPC_Combine> m_Sentences;

	CAI_RappelBehavior m_RappelBehavior;
	CAI_ActBusyBehavior m_ActBusyBehavior;
	CAI_AssaultBehavior m_AssaultBehavior;
	CCombineStandoffBehavior m_StandoffBehavior;
	CAI_FollowBehavior m_FollowBehavior;
	CAI_FuncTankBehavior m_FuncTankBehavior;
};

// The floor turret's answer to a kick when it is still standing: the kicker drops a grenade on it.
extern int g_interactionTurretStillStanding;

// The pooled id of "weapon_shotgun", looked up (never added) as each soldier activates.
extern string_t g_iszShotgunClassname;
