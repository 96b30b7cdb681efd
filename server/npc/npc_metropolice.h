/*
 * Declares an officer as one AI class whose groups of methods cooperate through shared member
 * state. Conditions gathered on each think steer the choice of a schedule, the schedule runs as a
 * series of tasks, and the ids for all three are numbered here after the base's own. Stitch fire
 * runs through that chain too: the aiming methods return nothing, so the line they lay reaches the
 * per-shot trajectory code through the burst fields. Warnings, chases and the baton likewise carry
 * over from one schedule to the next in fields, and the policing behaviour and the stun stick get
 * at them through the public accessors.
 */
#pragma once
// "npc_metropolice": the street officer with a stun baton, a pistol or an SMG
// and manhacks on its belt. While the world is pre-criminal it keeps the player
// in line (warns, shoves, strikes and chases, then walks back to its post);
// otherwise it fights in squads with controlled pistol bursts and SMG stitches.
#include "server/ai/ai_baseactor.h"
#include "server/ai_behaviors/ai_behavior_actbusy.h"
#include "server/ai_behaviors/ai_behavior_assault.h"
#include "server/ai_behaviors/ai_behavior_follow.h"
#include "server/ai_behaviors/ai_behavior_functank.h"
#include "server/ai_behaviors/ai_behavior_police.h"
#include "server/ai_behaviors/ai_behavior_rappel.h"
#include "server/ai_behaviors/ai_behavior_standoff.h"
#include "server/ai_behaviors/speech/ai_sentence.h"
#include "server/entity/entityoutput.h"
#include "server/world/simtimer.h"

class CNPC_MetroPolice : public CAI_BaseActor
{
public:
	QV_CLASS(CNPC_MetroPolice, CAI_BaseActor);
	DATA_DECLARE();

	// Each value is a single bit, so flags can be combined with OR and must be tested with AND,
	// not with equality. The sequence is not contiguous: 0x40000 is skipped between the second and
	// third values.
	enum
	{
		SF_METROPOLICE_CHEAP = 0x10,
		SF_METROPOLICE_SIMPLE_VERSION = 0x20000,
		SF_METROPOLICE_ALWAYS_STITCH = 0x80000,
		SF_METROPOLICE_NOCHATTER = 0x100000,
		SF_METROPOLICE_ARREST_ENEMY = 0x200000,
		SF_METROPOLICE_NO_FAR_STITCH = 0x400000,
		SF_METROPOLICE_NO_MANHACK_DEPLOY = 0x800000,
		SF_METROPOLICE_ALLOWED_TO_RESPOND = 0x1000000,
		SF_METROPOLICE_MID_RANGE_ATTACK = 0x2000000,
	};
	// Numbering starts one past LAST_SHARED_SCHEDULE, while the tasks start exactly on
	// LAST_SHARED_TASK; keep that difference when working out an id by hand. The first run ends at
	// LAST_SHARED_SCHEDULE + 22 and the shove restarts at + 27. With the unused ids 103 to 106
	// being + 23 to + 26, the base value is 80, so waking angry is 81 and shoving is 107.
	enum
	{
		SCHED_METROPOLICE_WAKE_ANGRY = LAST_SHARED_SCHEDULE + 1,
		SCHED_METROPOLICE_HARASS,
		SCHED_METROPOLICE_CHASE_ENEMY,
		SCHED_METROPOLICE_ESTABLISH_LINE_OF_FIRE,
		SCHED_METROPOLICE_DRAW_PISTOL,
		SCHED_METROPOLICE_DEPLOY_MANHACK,
		SCHED_METROPOLICE_ADVANCE,
		SCHED_METROPOLICE_CHARGE,
		SCHED_METROPOLICE_BURNING_RUN,
		SCHED_METROPOLICE_BURNING_STAND,
		SCHED_METROPOLICE_SMG_NORMAL_ATTACK,
		SCHED_METROPOLICE_SMG_BURST_ATTACK,
		SCHED_METROPOLICE_AIM_STITCH_AT_AIRBOAT,
		SCHED_METROPOLICE_AIM_STITCH_IN_FRONT_OF_AIRBOAT,
		SCHED_METROPOLICE_AIM_STITCH_TIGHTLY,
		SCHED_METROPOLICE_AIM_STITCH_ALONG_SIDE_OF_AIRBOAT,
		SCHED_METROPOLICE_AIM_STITCH_BEHIND_AIRBOAT,
		SCHED_METROPOLICE_ESTABLISH_STITCH_LINE_OF_FIRE,
		SCHED_METROPOLICE_INVESTIGATE_SOUND,
		SCHED_METROPOLICE_WARN_AND_ARREST_ENEMY,
		SCHED_METROPOLICE_ARREST_ENEMY,
		SCHED_METROPOLICE_ENEMY_RESISTING_ARREST,
		// 103 to 106 stay unused.
		SCHED_METROPOLICE_SHOVE = LAST_SHARED_SCHEDULE + 27,
		// These count on from the shove's fixed offset, so up to four ids can be added to the run
		// before it without moving them. A fifth would land on the shove's own number, and the
		// compiler accepts duplicate enum values silently.
		SCHED_METROPOLICE_ACTIVATE_BATON,
		SCHED_METROPOLICE_DEACTIVATE_BATON,
		SCHED_METROPOLICE_ALERT_FACE_BESTSOUND,
		SCHED_METROPOLICE_RETURN_TO_PRECHASE,
		SCHED_METROPOLICE_SMASH_PROP,
	};
	// The first run covers LAST_SHARED_TASK + 0 to + 13, and the arrest task is pinned at + 15.
	// Only + 14 is free, so a second task added to the first run would share the arrest task's
	// number.
	enum
	{
		TASK_METROPOLICE_HARASS = LAST_SHARED_TASK,
		TASK_METROPOLICE_DIE_INSTANTLY,
		TASK_METROPOLICE_BURST_ATTACK,
		TASK_METROPOLICE_STOP_FIRE_BURST,
		TASK_METROPOLICE_AIM_STITCH_AT_PLAYER,
		TASK_METROPOLICE_AIM_STITCH_AT_AIRBOAT,
		TASK_METROPOLICE_AIM_STITCH_TIGHTLY,
		TASK_METROPOLICE_AIM_STITCH_IN_FRONT_OF_AIRBOAT,
		TASK_METROPOLICE_AIM_STITCH_ALONG_SIDE_OF_AIRBOAT,
		TASK_METROPOLICE_AIM_STITCH_BEHIND_AIRBOAT,
		TASK_METROPOLICE_RELOAD_FOR_BURST,
		TASK_METROPOLICE_GET_PATH_TO_STITCH,
		TASK_METROPOLICE_RESET_LEDGE_CHECK_TIME,
		TASK_METROPOLICE_GET_PATH_TO_BESTSOUND_LOS,
		// One id stays unused.
		TASK_METROPOLICE_ARREST_ENEMY = LAST_SHARED_TASK + 15,
		TASK_METROPOLICE_LEAD_ARREST_ENEMY,
		TASK_METROPOLICE_SIGNAL_FIRING_TIME,
		TASK_METROPOLICE_ACTIVATE_BATON,
		TASK_METROPOLICE_WAIT_FOR_SENTENCE,
		TASK_METROPOLICE_GET_PATH_TO_PRECHASE,
		TASK_METROPOLICE_CLEAR_PRECHASE,
	};
	// The five conditions are consecutive from LAST_SHARED_CONDITION itself. Add new ones at the
	// end to keep the existing numbers.
	enum
	{
		COND_METROPOLICE_ON_FIRE = LAST_SHARED_CONDITION,
		COND_METROPOLICE_ENEMY_RESISTING_ARREST,
		COND_METROPOLICE_PLAYER_TOO_CLOSE,
		COND_METROPOLICE_CHANGE_BATON_STATE,
		COND_METROPOLICE_PHYSOBJECT_ASSAULT,
	};
	// Squad slots beyond the base's; 14 and 15 are the stitch slots the side and rear stitches take.
	enum
	{
		// Slot numbers are written out instead of being counted from a base constant, so nothing
		// here moves if the base gains slots; a base slot numbered 8 or higher could then collide
		// unnoticed. Number 11 is left out.
		SQUAD_SLOT_POLICE_CHARGE_ENEMY = 8,
		SQUAD_SLOT_POLICE_HARASS = 9,
		SQUAD_SLOT_POLICE_DEPLOY_MANHACK = 10,
		SQUAD_SLOT_POLICE_ATTACK_OCCLUDER1 = 12,
		SQUAD_SLOT_POLICE_ATTACK_OCCLUDER2 = 13,
		SQUAD_SLOT_POLICE_COVERING_FIRE1 = 14,
		SQUAD_SLOT_POLICE_COVERING_FIRE2 = 15,
		SQUAD_SLOT_POLICE_ARREST_ENEMY = 16,
	};
	// Sentence indices of SpeakSentence that the schedule texts and the arrest use.
	enum
	{
		// Positions in this list are the values passed to SpeakSentence, so inserting or
		// reordering entries changes which line an existing number means.
		METROPOLICE_SENTENCE_FREEZE = 0,
		METROPOLICE_SENTENCE_HES_OVER_HERE,
		METROPOLICE_SENTENCE_HES_RUNNING,
		METROPOLICE_SENTENCE_TAKE_HIM_DOWN,
		METROPOLICE_SENTENCE_ARREST_IN_POSITION,
		METROPOLICE_SENTENCE_DEPLOY_MANHACK,
		METROPOLICE_SENTENCE_MOVE_INTO_POSITION,
		METROPOLICE_SENTENCE_HEARD_SOMETHING,
	};
	// Burst aim modes.
	enum
	{
		// Zero must stay the inactive mode, because m_nBurstMode starts at 0 and a fresh officer
		// has to begin without a burst.
		BURST_NOT_ACTIVE = 0,
		BURST_ACTIVE,
		BURST_LOCK_ON_AFTER_HIT,
		BURST_LOCKED_ON,
		BURST_ZIGZAG,
		BURST_TIGHT_CONTROL,
	};
	enum
	{
		// The values jump from 0 to 2 to 4, so they can't serve as indices into a packed table.
		// m_nBurstSteerMode starts at 0, which is no steering.
		BURST_STEER_NONE = 0,
		BURST_STEER_TOWARD_PREDICTED_POINT = 2,
		BURST_STEER_EXACTLY_TOWARD_TARGET = 4,
	};
	static constexpr int CLASS_ID = 14;

	CNPC_MetroPolice();
	// Registers the class's ids, texts, activities, events and interactions once per level; whether they loaded.
	static bool EnsureClassRegistered();
	// The ids come from functions, not enum constants, since interactions are registered at run
	// time. They therefore can't be case labels; compare the incoming type with the call's result.
	static int InteractionStitch();
	static int InteractionIdleChatter();
	static int InteractionSentence();
	// Sent to an NPC that a physics object the player threw has hit.
	static int InteractionHitByPlayerThrownPhysObj();

	// --- the class (npc_metropolice.cpp) --------------------------------------------------------------
	void Spawn() override;
	void Precache() override;
	int ObjectCaps() override;
	int Classify() override { return CLASS_ID; }
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	void OnKilled(const CTakeDamageInfo& info) override;
	void FireBullets(const BulletFireInfo_t& info) override;
	void VPhysicsCollision(int index, gamevcollisionevent_t* event) override;
	float GetIdealAccel() const override;
	void HandleAnimEvent(animevent_t* event) override;
	bool HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* sourceEntity) override;
	Vector EyeDirection3D() override;
	int NPC_TranslateActivity(int activity) override;
	void Weapon_Equip(CBaseCombatWeapon* weapon) override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	// Default arguments bind to the static type of the call, not to the override that runs. Keep
	// these equal to the base's, or the same attack would get a different force scale depending on
	// the pointer type used.
	CBaseEntity* CheckTraceHullAttack(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs,
									  int damage, int damageType, float forceScale = 1.0f,
									  bool damageAnyNPC = false) override;
	int GetRelationshipDisposition(CBaseEntity* target) override;
	int CalcWeaponProficiency(CBaseCombatWeapon* weapon) override;
	bool CreateComponents() override;
	bool CreateBehaviors() override;
	void PlayFlinchGesture() override;
	bool QueryHearSound(CSound* sound) override;
	// The mask is a constant, so the kinds of sound listened for don't vary with the officer's
	// state; filtering that depends on state has to happen per sound.
	int GetSoundInterests() override { return 0x341F; }
	bool IsSpecialCreature() override { return true; }
	bool IsSpecialMoveType() const override { return false; }
	float MaxYawSpeed() override;
	int GetFlinchActivity(bool heavy, bool gesture) override;
	bool HasCapabilityBit6() const override;
	bool IsHeavyDamage(const CTakeDamageInfo& info) override;
	// Officers take turns: at most two of a squad shoot at once.
	bool WantsAttackSlot() override { return true; }
	// Rappelling state lives wholly in the behaviour; this and the query below only forward to it,
	// so there is no second flag here to keep in step.
	void BeginRappel() override { m_RappelBehavior.BeginRappel(); }
	bool IsWaitingToRappel() override { return m_RappelBehavior.m_bWaitingToRappel; }
	// Shooting on the move takes a shoot slot; ending gives it back.
	bool CanBeUsedAsAFriend() override;
	bool OnFriendUsed() override;
	bool OnMoveBlocked(AIMoveOutcome* result) override;

	void InputEnableManhackToss(InputData& data);
	void InputSetPoliceGoal(InputData& data);
	void InputActivateBaton(InputData& data);
	void PrecriminalUse(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value);

	// What the stun stick and the policing behaviour ask of an officer.
	bool CarriesStunStick();
	bool IsStunStickOn();
	// Records a wish, separate from the stick's actual state: switching goes through the baton
	// schedules. Ask IsStunStickOn for what the stick is doing now.
	void RequestBatonState(bool on);
	bool StunStickShouldKnockOut(CBaseEntity* target);
	void OnStunStickKnockOut(CBaseEntity* target);
	void OnStunStickHit(CBaseEntity* target);
	bool IsPlayerTreatedAsCriminal();
	static CNPC_MetroPolice* FromEntity(CBaseEntity* entity);

	// --- schedules (npc_metropolice_schedules.cpp) ----------------------------------------------------
	const char* GetSchedulingClassName() override { return "CNPC_MetroPolice"; }
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	const char* SquadSlotName(int slot) const override;
	void GatherConditions() override;
	void PrescheduleThink() override;
	void OnScheduleChange() override;
	int SelectSchedule() override;
	int SelectFailSchedule(int failedSchedule, int failedTask, int taskFailCode) override;
	int TranslateSchedule(int scheduleType) override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	void AddCustomInterruptConditions() override;
	int ChooseCombatSchedule();
	int ChooseNewEnemySchedule();
	int ChooseRangeAttackSchedule();
	int ChooseIndirectCombatSchedule();
	int ChooseAirboatCombatSchedule();
	int ChooseAirboatRangeAttackSchedule();
	int ChooseInvestigateSoundSchedule();
	// Callers must look at the result: a false answer means the slot was not obtained, and the
	// schedule depending on it shouldn't be chosen.
	bool TakeShootSlot(int slot);
	bool HasManhackToThrow();

	// --- pre-criminal policing and arrest (npc_metropolice_policing.cpp) ------------------------------
	void IssueWarning();
	// Warns the player and answers the shove schedule that pushes him back.
	int IssueWarningAndShove();
	void StartPlayerChase();
	void SignalSquadResistance();
	int NumSquadMembersArresting();
	void GatherPlayerProximity();
	void PreschedulePlayerNearness();
	void RunArrestTask(const ScheduleTask* task);

	// --- burst and stitch fire (npc_metropolice_burst.cpp) --------------------------------------------
	void OnUpdateShotRegulator() override;
	Vector GetActualShootTrajectory(const Vector& shootOrigin) override;
	bool IsEnemyInAnAirboat();
	CBaseEntity* GetEnemyVehicleOrEnemy();
	bool ShouldUseStitchBehavior();
	Vector GetStitchTargetPoint(const Vector& from, bool random);
	// The velocity pointer is an optional output. It defaults to null, so the body must test it
	// before writing.
	Vector PredictEnemyPosition(float time, float minimumLead, Vector* velocity = nullptr);
	// Takes only on or off; which of the active aim modes applies can't be passed in and is held
	// in m_nBurstMode.
	void SetBurstMode(bool on);
	// Gives the count back without the storing that its Set counterpart below is named for; use
	// this one when only the number is needed.
	int ShotsForTime(float time);
	int SetBurstShotsForTime(float time);
	float StitchReactionTime(float time, float distance, float speed);
	int SetAirboatBurstHits(float distance, float speed);
	static float StitchLengthAdjustment(float distance);
	// This and the four aiming methods after it return nothing, so their whole result is the state
	// left in the burst fields. One of them has to run before the burst's shots are fired, or the
	// shots would follow the previous line.
	void AimBurstAtEnemy(float time);
	void AimBurstTightly(float time);
	void AimBurstInFrontOfAirboat(float time);
	void AimBurstBehindAirboat(float time);
	void AimBurstAlongSideOfAirboat(float time);
	Vector ComputeBurstShotDirection(const Vector& shootOrigin);
	void SteerBurstTowardTarget();
	Vector AimTightBurstShot(const Vector& shootOrigin);
	Vector AimBurstMiss(const Vector& shootOrigin);
	int SelectStitchSchedule();
	// Three of the five stitch aims have a weight function: at the airboat, tightly and alongside.
	// Aiming in front and behind have none of their own in this class.
	float StitchAtAirboatWeight(float dist, float speed, float cosine, float horizon, const Vector& delta);
	float StitchTightlyWeight(float dist, float speed, const Vector& delta, const Vector& velocity);
	float StitchAlongSideWeight(float dist, float speed, float cosine);
	bool IsInEnemyPlayerViewCone();
	bool AreBothSlotPairsFull();
	int CheckStitchLedge();
	// The per-shot step of a line walked in the given number of shots.
	static Vector BurstStep(const Vector& line, int shots);

	// --- speech (npc_metropolice_speech.cpp) ----------------------------------------------------------
	void InitSentences();
	static float SentenceVolume();
	static int SentenceSoundLevel();
	void SpeakSentence(int sentenceType) override;
	void DeathSound(const CTakeDamageInfo* info) override;
	void AlertSound() override;
	void IdleSound() override;
	void PainSound(const CTakeDamageInfo* info) override;
	void LostEnemySound() override;
	void FoundEnemySound() override;
	bool ShouldPlayIdleSound() override;
	void OnSquadMemberKilled(CAI_BaseNPC* member) override;
	void SpeakEnemySighted(CBaseEntity* enemy);
	void SpeakEnemyKilled(CBaseEntity* enemy);
	void SpeakOutOfAmmo();
	void SpeakDanger(CSound* sound);
	CAI_Sentence<CNPC_MetroPolice>& Sentences() { return m_Sentences; }

	// Read by tests, the policing behaviour and the stun stick.
	bool IsWeaponDrawn() const { return m_fWeaponDrawn; }
	int GetManhacks() const { return m_iManhacks; }
	// Goes through an entity handle, so the answer turns null once the manhack is removed from the
	// world. Check it on each use instead of keeping the pointer.
	CBaseEntity* GetHeldManhack() const { return m_hManhack.Get(); }
	int GetNumWarnings() const { return m_nNumWarnings; }
	int GetNumPlayerHits() const { return m_iNumPlayerHits; }
	float GetChasePlayerTime() const { return m_flChasePlayerTime; }
	// Returns a reference to the live member, so a later chase changes what the caller sees; copy
	// it to keep the old post. Before any chase is recorded it reads as 0, 0, 0, which is also a
	// valid position, so the value alone doesn't prove that a post was stored.
	const Vector& GetPreChaseOrigin() const { return m_vecPreChaseOrigin; }
	// Reports the wanted state only and never consults the weapon, so it can differ from
	// IsStunStickOn while a change is pending.
	bool ShouldActivateBaton() const { return m_bShouldActivateBaton; }
	int GetBurstMode() const { return m_nBurstMode; }
	int GetIdleChatterType() const { return m_nIdleChatterType; }
	CAI_PolicingBehavior& PolicingBehavior() { return m_PolicingBehavior; }

protected:
	bool HasPreChaseOrigin() const;
	// Takes the manhack off the belt into the hand; lets the manhack in hand go.
	void StartDeployManhack();
	void ReleaseManhack();
	void ThrowManhack();
	void Shove();
	// The exact opposite of the criminal test, with no state of its own, so the two can't
	// disagree. It can't be const because the method it calls isn't.
	bool IsPrecriminal() { return !IsPlayerTreatedAsCriminal(); }

	int m_iPistolClips = 0;
	int m_iManhacks = 0;
	bool m_fWeaponDrawn = false;
	bool m_bSimpleCops = false;
	// Starts at -1 because 0 could be a real slot number; -1 stands for no slot held.
	int m_LastShootSlot = -1;
	CRandSimTimer m_TimeYieldShootSlot;
	CSimpleSimTimer m_BatonSwingTimer;
	CSimpleSimTimer m_NextChargeTimer;
	// Burst state from here to the predicted speed describes one burst together. Changing one
	// field in the middle of a burst, without the others, leaves the aim point, step and steering
	// describing different lines.
	Vector m_vecBurstTargetPos{0.0f, 0.0f, 0.0f};
	Vector m_vecBurstDelta{0.0f, 0.0f, 0.0f};
	int m_nBurstHits = 0;
	int m_nMaxBurstHits = 0;
	int m_nBurstReloadCount = 0;
	Vector m_vecBurstLineOfDeathDelta{0.0f, 0.0f, 0.0f};
	Vector m_vecBurstLineOfDeathOrigin{0.0f, 0.0f, 0.0f};
	int m_nBurstMode = 0;
	int m_nBurstSteerMode = 0;
	float m_flBurstSteerDistance = 0.0f;
	float m_flBurstPredictTime = 0.0f;
	Vector m_vecBurstPredictedVelocityDir{0.0f, 0.0f, 0.0f};
	// A plain float despite its prefix: the speed belonging to the direction above, kept apart so
	// that the direction can be used alone.
	float m_vecBurstPredictedSpeed = 0.0f;
	// Time fields start at 0, a moment already past once the game clock is running, so a fresh
	// officer isn't held back by a deadline that was never set.
	float m_flValidStitchTime = 0.0f;
	float m_flNextLedgeCheckTime = 0.0f;
	float m_flTaskCompletionTime = 0.0f;
	bool m_bShouldActivateBaton = false;
	float m_flBatonDebounceTime = 0.0f;
	float m_flLastPhysicsFlinchTime = 0.0f;
	float m_flLastDamageFlinchTime = 0.0f;
	float m_flNextPainSoundTime = 0.0f;
	float m_flNextLostSoundTime = 0.0f;
	int m_nIdleChatterType = 0;
	bool m_bPlayerIsNear = false;
	bool m_bPlayerTooClose = false;
	bool m_bKeepFacingPlayer = false;
	float m_flChasePlayerTime = 0.0f;
	// Position and yaw form one record of the post: returning needs both, the first to walk back
	// and the second to face the right way, so set and clear them together.
	Vector m_vecPreChaseOrigin{0.0f, 0.0f, 0.0f};
	float m_flPreChaseYaw = 0.0f;
	int m_nNumWarnings = 0;
	int m_iNumPlayerHits = 0;
	COutputEvent m_OnStunnedPlayer;
	EHANDLE m_hManhack;
	EHANDLE m_hBlockingProp;
	// The officer's class is still incomplete at this point, so the sentence template may hold
	// pointers to its owner type but no member of that type by value.
	CAI_Sentence<CNPC_MetroPolice> m_Sentences;
	int m_nRecentDamage = 0;
	float m_flRecentDamageTime = 0.0f;
	float m_flLastHitYaw = 0.0f;

	// Behaviours are held by value: they are built and destroyed with the officer and must never
	// be deleted separately. Members are destroyed before the base class destructor runs, so the
	// base must not use a pointer to one of them there.
	CAI_RappelBehavior m_RappelBehavior;
	CAI_FollowBehavior m_FollowBehavior;
	CAI_PolicingBehavior m_PolicingBehavior;
	CAI_ActBusyBehavior m_ActBusyBehavior;
	CAI_AssaultBehavior m_AssaultBehavior;
	CAI_StandoffBehavior m_StandoffBehavior;
	CAI_FuncTankBehavior m_FuncTankBehavior;
};
