#pragma once
// The NPC launcher's scripted grenade: it flies from path corner to path
// corner, turning toward the next one ten times a second, falls once the chain
// ends, and goes off on touching anything but the sky.
#include "server/animation/basegrenade.h"

struct EdictSlot;

class CGrenadePathfollower : public CBaseGrenade
{
public:
	QV_CLASS(CGrenadePathfollower, CBaseGrenade);
	DATA_DECLARE();

	// Spawned, hidden and inert until launched. Null when it cannot be created.
	static CGrenadePathfollower* Create(const char* modelName, const char* flySound, const Vector& origin,
										const QAngle& angles, EdictSlot* owner);
	void Launch(float speed, const char* cornerName);

	void Spawn() override;
	void Precache() override;
	int Classify() override;
	void OnKilled(const CTakeDamageInfo& info) override;
	void UpdateOnRemove() override;
	// Other modules call this by its decorated name: it stays exported.
	__attribute__((visibility("default"))) void Detonate() override;

	void AimThink();
	void GrenadeTouch(CBaseEntity* other);
	void PlayFlySound();

	EHANDLE m_hRocketTrail;
	// A handle: a corner removed mid-flight ends the path instead of dangling.
	EHANDLE m_pPathTarget;
	float m_flFlySpeed = 0.0f;
	string_t m_sFlySound;
	float m_flNextFlySoundTime = 0.0f;
};
