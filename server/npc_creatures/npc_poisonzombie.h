#pragma once
// "npc_poisonzombie": the heavy zombie with up to three poison headcrabs on its
// back besides the one on its head. It throws them at its enemy (near ones from
// a short wind-up, far ones after a threat display), spits close up, breathes
// audibly, never loses its legs, and when it dies the crabs left leap off.
#include "server/ai_behaviors/ai_blendinghost.h"
#include "server/npc_creatures/npc_basezombie.h"

// How hard the back crabs are flung off a dying poison zombie: 2, or a tenth of a blast above 10.
float PoisonZombieEjectScale(bool blast, float damage);
// The back positions (bits 0..2) a poison zombie starts with for its "crabcount": 1 or 2 of them at random,
// else all three.
int PoisonZombieCrabMask(int crabCount);

class CNPC_PoisonZombie : public CAI_BlendingHost<CNPC_BaseZombie>
{
public:
	QV_CLASS(CNPC_PoisonZombie, CAI_BlendingHost<CNPC_BaseZombie>);
	DATA_DECLARE();

	enum
	{
		SCHED_ZOMBIE_POISON_RANGE_ATTACK2 = LAST_BASE_ZOMBIE_SCHEDULE,
	};
	static int ACT_ZOMBIE_POISON_THREAT;
	static int AE_ZOMBIE_POISON_THROW_WARN_SOUND, AE_ZOMBIE_POISON_PICKUP_CRAB, AE_ZOMBIE_POISON_THROW_SOUND,
		AE_ZOMBIE_POISON_THROW_CRAB, AE_ZOMBIE_POISON_SPIT;

	void Precache() override;
	void Spawn() override;
	Vector HeadTarget(const Vector& posSrc) override;
	void SetZombieModel() override;
	float GetClawAttackRange() override { return 70.0f; }
	bool IsChopped(const CTakeDamageInfo&) override { return false; }
	bool ShouldBecomeTorso(const CTakeDamageInfo&, float) override { return false; }
	bool MustCloseToAttack() override { return m_nCrabCount == 0; }
	bool ShouldPlayIdleSound() override { return CAI_BaseNPC::ShouldPlayIdleSound(); }
	void FootstepSound(bool rightFoot) override;
	void FootscuffSound(bool) override {}
	void AttackSound() override;
	void AttackHitSound() override;
	void AttackMissSound() override;
	void IdleSound() override;
	void AlertSound() override;
	void PainSound(const CTakeDamageInfo*) override;
	const char* GetMoanSound(int) override { return "NPC_PoisonZombie.Moan1"; }
	const char* GetHeadcrabClassname() override { return "npc_headcrab_poison"; }
	const char* GetLegsModel() override { return "models/zombie/classic_legs.mdl"; }
	const char* GetTorsoModel() override { return "models/zombie/classic_torso.mdl"; }
	const char* GetHeadcrabModel() override { return "models/headcrabblack.mdl"; }
	void MoanSound(EnvelopePoint* envelope, int pointCount) override;
	void StopLoopingSounds() override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	void OnKilled(const CTakeDamageInfo& info) override;
	int RangeAttack1Conditions(float dot, float distance) override;
	int RangeAttack2Conditions(float dot, float distance) override;
	void HandleAnimEvent(animevent_t* event) override;

	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	const char* GetSchedulingClassName() override { return "CNPC_PoisonZombie"; }
	void PrescheduleThink() override;
	int SelectSchedule() override;
	int TranslateSchedule(int scheduleType) override;
	int SelectFailSchedule(int failedSchedule, int failedTask, int taskFailCode) override;
	void AddCustomInterruptConditions() override;

	void EnableCrab(int index, bool present);
	int RandomThrowCrab();
	// The breathing falls silent for a moment whenever the zombie vocalises.
	void BreatheOffShort();
	void EjectCrabs(bool blast, float damage, CBaseEntity* attacker);
	void ThrowCrab();

	CSoundPatch* m_pFastBreathSound = nullptr;
	CSoundPatch* m_pSlowBreathSound = nullptr;
	int m_nCrabCount = 0;
	bool m_bCrabs[3] = {false, false, false};
	float m_flNextCrabThrowTime = 0.0f;
	float m_flNextPainSoundTime = 0.0f;
	bool m_bNearEnemy = false;
	// Not saved: the back position of the next throw.
	int m_nThrowCrab = -1;

private:
	// The conditions both throw checks share; the near and far ones differ only in their bounds.
	int ThrowConditions(float dot, float distance, float nearest, float farthest, int condition);
};
