#pragma once
// What an object the player can pick up and carry answers the pickup code.
// The default answers suit any ordinary physics object.
#include "brodel1/math/vector.h"

class CBasePlayer;

class IPlayerPickupVPhysics
{
public:
	virtual ~IPlayerPickupVPhysics() = default;
	virtual bool OnAttemptPhysGunPickup(CBasePlayer* player, int reason) = 0;
	virtual void OnPhysGunPickup(CBasePlayer* player, int reason) = 0;
	virtual void OnPhysGunDrop(CBasePlayer* player, int reason) = 0;
	virtual bool HasPreferredCarryAnglesForPlayer(CBasePlayer* player) = 0;
	virtual QAngle PreferredCarryAngles() = 0;
	virtual bool ForcePhysgunOpen(CBasePlayer* player) = 0;
	virtual Vector PhysGunLaunchAngularImpulse() = 0;
	virtual bool ShouldPuntUseLaunchForces() = 0;
};

class CDefaultPlayerPickupVPhysics : public IPlayerPickupVPhysics
{
public:
	bool OnAttemptPhysGunPickup(CBasePlayer*, int) override { return true; }
	void OnPhysGunPickup(CBasePlayer*, int) override {}
	void OnPhysGunDrop(CBasePlayer*, int) override {}
	bool HasPreferredCarryAnglesForPlayer(CBasePlayer*) override { return false; }
	QAngle PreferredCarryAngles() override { return QAngle(0.0f, 0.0f, 0.0f); }
	bool ForcePhysgunOpen(CBasePlayer*) override { return false; }
	// A random spin of up to 600 degrees a second about each axis.
	Vector PhysGunLaunchAngularImpulse() override;
	bool ShouldPuntUseLaunchForces() override { return false; }
};
