#pragma once
// "npc_stalker": a slow worker with a laser in its head. It sweeps a burning
// beam onto what it hates, swipes at what comes within reach, and, with no
// enemy, burns along a chain of scripted targets.
#include "server/ai/ai_basenpc.h"
#include "server/entity/ehandle.h"

class CBeam;
class CSprite;
class CScriptedTarget;

class CNPC_Stalker : public CAI_BaseNPC
{
public:
	QV_CLASS(CNPC_Stalker, CAI_BaseNPC);
	DATA_DECLARE();

	enum
	{
		SCHED_STALKER_CHASE_ENEMY = LAST_SHARED_SCHEDULE,
		SCHED_STALKER_RANGE_ATTACK,
	};
	enum
	{
		TASK_STALKER_ZIGZAG = LAST_SHARED_TASK,
	};
	enum
	{
		SQUAD_SLOT_CHASE_ENEMY_1 = 8,
		SQUAD_SLOT_CHASE_ENEMY_2,
	};
	enum
	{
		STALKER_BEAM_LOW = 0,
		STALKER_BEAM_MED,
		STALKER_BEAM_HIGH,
	};
	static constexpr float kBeamRange = 2048.0f;
	static constexpr float kTooCloseForBeam = 64.0f;

	CNPC_Stalker();
	static bool EnsureClassRegistered();

	void Spawn() override;
	void Precache() override;
	int Classify() override;
	void OnKilled(const CTakeDamageInfo& info) override;
	void HandleAnimEvent(animevent_t* event) override;
	bool HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* sourceEntity) override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	void OnScheduleChange() override;
	int SelectSchedule() override;
	int TranslateSchedule(int scheduleType) override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	const char* GetSchedulingClassName() override { return "CNPC_Stalker"; }
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	const char* SquadSlotName(int slot) const override;
	void DeathSound(const CTakeDamageInfo* info) override;
	void IdleSound() override;
	void PainSound(const CTakeDamageInfo* info) override;
	float MaxYawSpeed() override;
	int RangeAttack1Conditions(float dot, float distance) override;
	int MeleeAttack1Conditions(float dot, float distance) override;
	bool IsValidHintType(CAI_Hint* hint) override;
	int GetHintActivity(int hintType, int activity) override;
	float GetHintDelay(int hintType) override;
	bool InnateWeaponLOSCondition(const Vector& own, const Vector& target, bool set) override;

	// The beam.
	void StalkerThink();
	void StartAttackBeam();
	void CreateAttackBeam(const Vector& hit);
	void UpdateAttackBeam();
	void DrawAttackBeam();
	void KillAttackBeam();
	// Where the laser leaves the head when the stalker stands at position.
	Vector LaserStartPosition(const Vector& position);
	void SetScriptedTarget(CScriptedTarget* target);
	void AddZigZagToPath();

	int GetBeamPower() const { return m_eBeamPower; }
	CBeam* GetBeam() const;
	CSprite* GetGlow() const;
	CScriptedTarget* GetScriptedTarget() const;
	float GetBeamRechargeTime() const { return m_fBeamRechargeTime; }
	const Vector& GetLaserDirection() const { return m_vLaserDir; }
	const Vector& GetLaserCurrent() const { return m_vLaserCurPos; }

protected:
	// Whether the line from the laser to the scripted point meets anything but the scripted target.
	bool ScriptedTargetBlocked();
	int ScriptedTargetSchedule();

	int m_eBeamPower = STALKER_BEAM_LOW;
	Vector m_vLaserDir{0.0f, 0.0f, 0.0f};
	Vector m_vLaserTargetPos{0.0f, 0.0f, 0.0f};
	float m_fBeamEndTime = 0.0f;
	float m_fBeamRechargeTime = 0.0f;
	float m_fNextDamageTime = 0.0f;
	// Flags kept as floats: the saved field's type.
	float m_bPlayingHitWall = 0.0f;
	float m_bPlayingHitFlesh = 0.0f;
	CHandle<CBeam> m_pBeam;
	CHandle<CSprite> m_pLightGlow;
	float m_flNextNPCThink = 0.0f;
	CHandle<CScriptedTarget> m_pScriptedTarget;
	Vector m_vLaserCurPos{0.0f, 0.0f, 0.0f};
	float m_flNextAttackSoundTime = 0.0f;
	float m_flNextBreatheSoundTime = 0.0f;
	float m_flNextScrambleSoundTime = 0.0f;
	float m_nextSmokeTime = 0.0f;
};
