#pragma once
// The NPC launcher's homing grenade: ten times a second it bends its flight
// toward the target's eyes by a strength that ramps up, holds and ramps down,
// steers sideways around what lies just ahead, can corkscrew, and falls under
// a scaled gravity. It goes off on touching anything solid but the sky.
#include "server/animation/basegrenade.h"

struct EdictSlot;

class CGrenadeHomer : public CBaseGrenade
{
public:
	QV_CLASS(CGrenadeHomer, CBaseGrenade);
	DATA_DECLARE();

	// Not spawned: the launcher spawns it. Null when it cannot be created.
	static CGrenadeHomer* Create(const char* modelName, const char* flySound, const Vector& origin,
								 const QAngle& angles, EdictSlot* owner);
	void SetSpin(float magnitude, float speed);
	void SetHoming(float strength, float delay, float rampUp, float duration, float rampDown);
	void Launch(CBaseEntity* owner, CBaseEntity* target, const Vector& velocity, float homingSpeed, float gravity,
				int rocketTrailType);

	void Spawn() override;
	void Precache() override;
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	void OnKilled(const CTakeDamageInfo& info) override;
	// Other modules call this by its decorated name: it stays exported.
	__attribute__((visibility("default"))) void Detonate() override;

	void AimThink();
	void GrenadeHomerTouch(CBaseEntity* other);
	void CreateRocketTrail();
	void UpdateRocketTrail(float strength);
	void StopRocketTrail();
	void PlayFlySound();

	EHANDLE m_hRocketTrail[3];
	string_t m_sFlySound;
	float m_flNextFlySoundTime = 0.0f;
	float m_flHomingStrength = 0.0f;
	float m_flHomingDelay = 0.0f;
	float m_flHomingRampUp = 0.0f;
	float m_flHomingDuration = 0.0f;
	float m_flHomingRampDown = 0.0f;
	float m_flHomingSpeed = 0.0f;
	float m_flSpinMagnitude = 0.0f;
	float m_flSpinSpeed = 0.0f;
	int32_t m_nRocketTrailType = 0;
	float m_flHomingLaunchTime = 0.0f;
	float m_flHomingStartTime = 0.0f;
	float m_flHomingEndTime = 0.0f;
	float m_flSpinOffset = 0.0f;
	EHANDLE m_hTarget;
	int m_spriteTexture = 0;
};
