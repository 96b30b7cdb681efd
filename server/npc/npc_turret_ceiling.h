#pragma once
// "npc_turret_ceiling": a gun hanging from the ceiling. It waits closed, opens on
// an enemy, sweeps and pings while it searches, fires single shots while its gun
// points within 10 degrees of the enemy and closes after a search timeout. Its
// life is a chain of think functions; the AI core serves only its senses,
// enemy memory and relationships.
#include "server/ai/ai_basenpc.h"
#include "server/entity/ehandle.h"

class CSprite;

constexpr int SF_CEILING_TURRET_AUTOSTART = 0x20;
constexpr int SF_CEILING_TURRET_STARTINACTIVE = 0x40;
constexpr int SF_CEILING_TURRET_NEVERRETIRE = 0x80;

enum CeilingTurretGlow
{
	CEILING_GLOW_ENGAGED,
	CEILING_GLOW_PING,
	CEILING_GLOW_SEARCHING,
	CEILING_GLOW_DORMANT,
};

class CNPC_CeilingTurret : public CAI_BaseNPC
{
public:
	QV_CLASS(CNPC_CeilingTurret, CAI_BaseNPC);
	DATA_DECLARE();

	void Spawn() override;
	void Precache() override;
	int Classify() override;
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	Vector EyePosition() override;
	bool FVisible(CBaseEntity* entity, int traceMask = 0x4081, CBaseEntity** blocker = nullptr) override;
	Vector GetAttackSpread(CBaseCombatWeapon* weapon, CBaseEntity* target) override;
	float MaxYawSpeed() override { return 360.0f; }
	Vector GetShootOffset(int activity) override;

	void InputEnable(InputData& data);
	void InputDisable(InputData& data);
	void InputToggle(InputData& data);

	void Retire();
	void Deploy();
	void ActiveThink();
	void SearchThink();
	void AutoSearchThink();
	void DeathThink();

	bool TurnTowardGoal();
	void FireShot(const Vector& muzzle, const Vector& direction);
	void StartSearchTimeout();
	void SetHullDepth(float depth);
	void SetGlowState(int state);
	void EmitSearchPing();
	void TurnOn();
	void TurnOff();
	void ToggleOnOff();

	CSprite* EyeGlow() const;
	bool IsActive() const { return m_bActive; }
	bool IsEnabled() const { return m_bEnabled; }
	float ShotTime() const { return m_flShotTime; }
	float LastSight() const { return m_flLastSight; }
	const QAngle& GoalAngles() const { return m_vecGoalAngles; }

	int m_iAmmoType = -1;
	int m_iMinHealthDmg = 0;

private:
	// Clears a dead enemy; without one, looks and takes the best of what it remembers.
	void LookForEnemy();

	bool m_bAutoStart = false;
	bool m_bActive = false;
	bool m_bBlinkState = false;
	bool m_bEnabled = false;
	float m_flShotTime = 0.0f;
	float m_flLastSight = 0.0f;
	float m_flPingTime = 0.0f;
	QAngle m_vecGoalAngles;
	EHANDLE m_pEyeGlow;
	COutputEvent m_OnDeploy, m_OnRetire, m_OnTipped;
};
