#pragma once
// "npc_combine": the armed infantry soldier that fights in squads.
#include "server/ai/ai_basehumanoid.h"
#include "server/ai_behaviors/ai_behavior_actbusy.h"
#include "server/ai_behaviors/ai_behavior_assault.h"
#include "server/ai_behaviors/ai_behavior_follow.h"
#include "server/ai_behaviors/ai_behavior_functank.h"
#include "server/ai_behaviors/ai_behavior_rappel.h"
#include "server/ai_behaviors/ai_behavior_standoff.h"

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

	// Its standoff asks the soldier's own attack choice first once the soldier has one.
	class CCombineStandoffBehavior : public CAI_StandoffBehavior
	{
	};

	CNPC_Combine();

	void Spawn() override;
	void Precache() override;
	void Activate() override;
	int Classify() override;
	void OnKilled(const CTakeDamageInfo& info) override;
	Vector EyePosition() override;
	Vector BodyTarget(const Vector& shooterPosition, bool noisy = true) override;
	bool FVisible(CBaseEntity* entity, int traceMask = 0x4081, CBaseEntity** blocker = nullptr) override;
	int NPC_TranslateActivity(int activity) override;
	Vector Weapon_ShootPosition() override;
	int CalcWeaponProficiency(CBaseCombatWeapon* weapon) override;
	void PostInitializeNPC() override;
	void SetActivity(int activity) override;
	bool QueryHearSound(CSound* sound) override;
	int GetSoundInterests() override { return 0x141F; }
	float HearingSensitivity() override { return 1.0f; }
	float MaxYawSpeed() override;
	Vector GetShootOffset(int activity) override;
	bool UpdateEnemyMemory(CBaseEntity* enemy, const Vector& position, CBaseEntity* informer = nullptr) override;
	int RangeAttack2Conditions(float, float) override { return 0; }
	void BeginRappel() override { m_RappelBehavior.BeginRappel(); }
	bool IsWaitingToRappel() const { return m_RappelBehavior.m_bWaitingToRappel; }
	const char* GetSchedulingClassName() override { return "CNPC_Combine"; }
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	void PrescheduleThink() override;
	bool CreateBehaviors() override;

	bool IsCrouchedActivity(int activity);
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

	CAI_RappelBehavior m_RappelBehavior;
	CAI_ActBusyBehavior m_ActBusyBehavior;
	CAI_AssaultBehavior m_AssaultBehavior;
	CCombineStandoffBehavior m_StandoffBehavior;
	CAI_FollowBehavior m_FollowBehavior;
	CAI_FuncTankBehavior m_FuncTankBehavior;
};

// The pooled id of "weapon_shotgun", looked up (never added) as each soldier activates.
extern string_t g_iszShotgunClassname;
