#pragma once
// The Ziri: an armed ally who fights zombies with a rifle. He counts the
// zombies on him and calls for help when they crowd him, backs away from close
// enemies, reloads with a gesture and aims for zombies' heads.
#include "server/ai_behaviors/ai_behavior_assault.h"
#include "server/ai_behaviors/ai_behavior_lead.h"
#include "server/ai_behaviors/ai_playerally.h"

class CNPC_Ziri : public CAI_PlayerAlly
{
public:
	QV_CLASS(CNPC_Ziri, CAI_PlayerAlly);
	DATA_DECLARE();

	enum
	{
		SCHED_ZIRI_RANGE_ATTACK1 = SCHED_TALKER_SPEAK_PENDING_COMBAT + 1,
		SCHED_ZIRI_BACK_AWAY_FROM_ENEMY,
		SCHED_ZIRI_BACK_AWAY_AND_RELOAD,
		SCHED_ZIRI_NORMAL_RELOAD,
	};
	static constexpr const char* kModel = "models/Ziri.mdl";
	// Zombies nearer than this (horizontally) crowd him.
	static constexpr float DANGEROUS_ZOMBIE_RANGE = 128.0f;
	// An enemy this near, and not well below him, is close.
	static constexpr float CLOSE_ENEMY_RANGE = 180.0f;
	static constexpr float CLOSE_ENEMY_BELOW = 24.0f;

	CNPC_Ziri();

	void Precache() override;
	void Spawn() override;
	int Classify() override { return 3; }
	bool PassesDamageFilter(const CTakeDamageInfo& info) override;
	void HandleAnimEvent(animevent_t* event) override;
	int NPC_TranslateActivity(int activity) override;
	void Event_KilledOther(CBaseEntity* victim) override;
	int CalcWeaponProficiency(CBaseCombatWeapon*) override { return 4; }
	void GatherConditions() override;
	int SelectSchedule() override;
	int SelectFailSchedule(int failedSchedule, int failedTask, int taskFailCode) override;
	int TranslateSchedule(int scheduleType) override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	const char* GetSchedulingClassName() override { return "CNPC_Ziri"; }
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	// No squad slots of its own: the names come through the class's space from its parent's.
	const char* SquadSlotName(int slot) const override { return BaseClass::SquadSlotName(slot); }
	void AddCustomInterruptConditions() override;
	int GetSoundInterests() override { return 0xF; }
	bool IsValidEnemy(CBaseEntity* entity) override;
	void DeathSound(const CTakeDamageInfo* info) override;
	void PainSound(const CTakeDamageInfo* info) override;
	// He never jumps up, only across or down.
	bool IsJumpLegal(const Vector& start, const Vector& apex, const Vector& end) const override;
	Vector BodyTarget(const Vector& shooterPosition, bool noisy = true) override;
	Vector GetShootEnemyDir(const Vector& shootOrigin, bool noisy = true) override;
	bool CreateBehaviors() override;

	// Whether he has an enemy near enough, and not well below him, to back away from.
	bool IsEnemyClose();

	void InputPerfectAccuracyOn(InputData&) { m_bPerfectAccuracy = true; }
	void InputPerfectAccuracyOff(InputData&) { m_bPerfectAccuracy = false; }

	int32_t m_iNumZombies = 0;
	int32_t m_iDangerousZombies = 0;
	bool m_bPerfectAccuracy = false;
	bool m_bMournedPlayer = false;
	CAI_AssaultBehavior m_AssaultBehavior;
	CAI_LeadBehavior m_LeadBehavior;

	static int ACT_ZIRI_GUN_IDLE;

private:
	// The reload gesture his model plays, or none.
	int ReloadGesture();
};
