#pragma once
// The Skarneth: an allied creature on the simple talker. It zaps with both
// hands at range, claws close up, kicks and stomps small enemies, recharges the
// player's suit armour with a beam from its hand, extracts bugbait from a
// target on command and reacts to barnacles.
#include <cstdint>

#include "server/ai_behaviors/ai_behavior_assault.h"
#include "server/ai_behaviors/ai_behavior_lead.h"
#include "server/entity/entityoutput.h"
#include "server/npc_allies/npc_skarneth_interactions.h"
#include "server/npc_allies/npc_talker.h"

// The damage type of the Skarneth's shock.
constexpr int DMG_SHOCK_TYPE = 0x100;

class CBeam;
class CBasePlayer;
class CSprite;


class CNPC_Skarneth : public CNPCSimpleTalker
{
public:
	QV_CLASS(CNPC_Skarneth, CNPCSimpleTalker);
	DATA_DECLARE();

	enum
	{
		SCHED_SKARNETH_STAND = CNPCSimpleTalker::NEXT_SCHEDULE,
		SCHED_SKARNETH_RANGE_ATTACK,
		SCHED_SKARNETH_MELEE_ATTACK,
		SCHED_SKARNETH_STOMP_ATTACK,
		SCHED_SKARNETH_HEAL,
		SCHED_SKARNETH_BARNACLE_HIT,
		SCHED_SKARNETH_BARNACLE_PULL,
		SCHED_SKARNETH_BARNACLE_CHOMP,
		SCHED_SKARNETH_BARNACLE_CHEW,
		SCHED_SKARNETH_GRENADE_KILL,
		SCHED_SKARNETH_EXTRACT_BUGBAIT,

		TASK_SKARNETH_HEAL_WARMUP = CNPCSimpleTalker::NEXT_TASK,
		TASK_SKARNETH_HEAL,
		TASK_SKARNETH_FACE_STOMP,
		TASK_SKARNETH_STOMP_ATTACK,
		TASK_SKARNETH_GRENADE_KILL,
		TASK_SKARNETH_ZAP_GRENADE_OWNER,
		TASK_SKARNETH_EXTRACT_WARMUP,
		TASK_SKARNETH_EXTRACT,
		TASK_SKARNETH_EXTRACT_COOLDOWN,
		TASK_SKARNETH_FIRE_EXTRACT_OUTPUT,
		TASK_SKARNETH_WAIT_FOR_PLAYER,

		COND_SKARNETH_CAN_HEAL = CNPCSimpleTalker::NEXT_CONDITION,
	};

	static constexpr int MAX_BEAMS = 8;
	static constexpr int CLASS_SKARNETH = 18;
	static constexpr float HEAL_RANGE = 256.0f;
	static constexpr float HEAL_CONE = 0.7f;
	// The zap's line runs this many aims out: past its target, however far.
	static constexpr float ZAP_RANGE = 1024.0f;
	static constexpr float MELEE_RANGE = 70.0f;
	static constexpr float STOMP_RANGE = 40.0f;
	static constexpr const char* kModel = "models/skarneth.mdl";

	// The class's private activities and animation events, numbered when the class registers.
	static int ACT_SKARNETH_AIM, ACT_SKARNETH_START_HEAL, ACT_SKARNETH_HEAL_LOOP, ACT_SKARNETH_END_HEAL,
		ACT_SKARNETH_TO_ACTION, ACT_SKARNETH_TO_IDLE, ACT_SKARNETH_STOMP, ACT_SKARNETH_DEFEND, ACT_SKARNETH_TO_DEFEND,
		ACT_SKARNETH_FROM_DEFEND;
	static int AE_SKARNETH_CLAW_LEFT, AE_SKARNETH_CLAW_RIGHT, AE_SKARNETH_ZAP_POWERUP, AE_SKARNETH_ZAP_SHOOT,
		AE_SKARNETH_ZAP_DONE, AE_SKARNETH_HEAL_STARTGLOW, AE_SKARNETH_HEAL_STARTBEAMS, AE_SKARNETH_KICK,
		AE_SKARNETH_STOMP, AE_SKARNETH_HEAL_STARTSOUND, AE_SKARNETH_SWING_SOUND, AE_SKARNETH_SHOOT_SOUNDSTART,
		AE_SKARNETH_DEFEND_BEAMS;

	CNPC_Skarneth();

	// --- entity and NPC operations (npc_skarneth.cpp) ------------------------------------------------------------
	void Spawn() override;
	void Precache() override;
	int Restore(IRestore& restore) override;
	int ObjectCaps() override;
	int Classify() override { return CLASS_SKARNETH; }
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	void OnKilled(const CTakeDamageInfo& info) override;
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;
	void UpdateOnRemove() override;
	bool HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* sourceEntity) override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	void PrescheduleThink() override;
	int SelectSchedule() override;
	int TranslateSchedule(int scheduleType) override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	void AddCustomInterruptConditions() override;
	bool ShouldGoToIdleState() override;
	int GetSoundInterests() override { return 0xef; }
	bool IsValidEnemy(CBaseEntity* entity) override;
	// No orders while it heals or draws out bugbait.
	bool IsFreeOfForcedGo() override;
	void DeathSound(const CTakeDamageInfo* info) override;
	void AlertSound() override;
	void PainSound(const CTakeDamageInfo* info) override;
	void SpeakSentence(int sentenceType) override;
	float MaxYawSpeed() override;
	int RangeAttack1Conditions(float dot, float distance) override;
	int MeleeAttack1Conditions(float dot, float distance) override;
	Vector GetShootEnemyDir(const Vector& shootOrigin, bool noisy = true) override;
	bool CreateBehaviors() override;
	void OnFollowRefused() override;
	const char* GetSchedulingClassName() override { return "CNPC_Skarneth"; }
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	// Registers the class's ids, activities, events and interactions once per schedule-manager generation.
	bool RegisterClassSchedules();
	// A map that names no model gets the Skarneth's own.
	void UseDefaultModelIfNone();

	// --- the armour recharge -------------------------------------------------------------------------------------
	// The player the Skarneth would recharge now of its own accord, or none.
	CBasePlayer* FindHealTarget();
	// Whether to start a recharge now; when so, the player becomes the target and the charge's goal is set.
	bool ShouldHealTarget();
	bool IsPlayerInHealReach();
	// False (after interrupting the heal) when the player has left the heal reach.
	bool CheckHealReach();
	void HealStep();
	bool IsLeading();
	bool IsLeadingToGoal() { return IsLeading(); }
	void InputEnableArmorRecharge(InputData&) { m_bArmorRechargeEnabled = true; }
	void InputDisableArmorRecharge(InputData&) { m_bArmorRechargeEnabled = false; }
	void InputChargeTarget(InputData& data);
	void InputExtractBugbait(InputData& data);

	// --- attacks and effects (npc_skarneth_attacks.cpp) ----------------------------------------------------------
	void HandleAnimEvent(animevent_t* event) override;
	int NPC_TranslateActivity(int activity) override;
	bool CanStomp();
	void ZapPowerUp();
	void ZapShoot();
	void ChargeArc(int side);
	void ZapBeam(int side);
	void ClawBeam(CBaseEntity* victim, float noise, int hand);
	void Claw(int hand);
	void Kick();
	void Stomp();
	void DefendBeams();
	void HealBeam();
	void CreateBugbait();
	void StartHandGlow(bool healing);
	void GrowHandGlows();
	void FadeHandGlows();
	void RemoveHandGlows();
	void ClearBeams();
	// A new beam counted among the Skarneth's live ones; null when eight already live.
	CBeam* AddBeam(float width);
	void PlayChargedSound(const char* soundName);
	int LiveBeams() const { return m_iBeams; }

	float m_flNextNPCThink = 0.0f;
	EHANDLE m_pBeam[MAX_BEAMS];
	int32_t m_iBeams = 0;
	int32_t m_nLightningSprite = 0;
	float m_fGlowAge = 0.0f;
	float m_fGlowScale = 0.0f;
	float m_fGlowChangeTime = 0.0f;
	bool m_bGlowTurningOn = false;
	int32_t m_nCurGlowIndex = 0;
	EHANDLE m_pLeftHandGlow;
	EHANDLE m_pRightHandGlow;
	float m_flNextHealTime = 0.0f;
	int32_t m_nCurrentHealAmt = 0;
	int32_t m_nLastArmorAmt = 0;
	int32_t m_iSuitSound = 0;
	float m_flSuitSoundTime = 0.0f;
	float m_painTime = 0.0f;
	float m_nextLineFireTime = 0.0f;
	bool m_bInBarnacleMouth = false;
	bool m_bArmorRechargeEnabled = false;
	bool m_bForceArmorRecharge = false;
	int32_t m_iCurrentRechargeGoal = 0;
	EHANDLE m_hVictim;
	bool m_bExtractingBugbait = false;
	int32_t m_iLeftHandAttachment = 0;
	int32_t m_iRightHandAttachment = 0;
	// Not saved: the loop sounds it started are playing.
	bool m_bStopLoopingSounds = false;

	COutputEvent m_OnFinishedExtractingBugbait;
	COutputEvent m_OnFinishedChargingTarget;
	COutputEvent m_OnPlayerUse;

	CAI_AssaultBehavior m_AssaultBehavior;
	CAI_LeadBehavior m_LeadBehavior;
};
