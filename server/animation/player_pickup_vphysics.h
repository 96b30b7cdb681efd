#pragma once
// What an object the player can pick up and carry answers the pickup code.
// The default answers suit any ordinary physics object.
#include "brodel1/math/vector.h"

class CBasePlayer;

class IPlayerPickupVPhysics
{
public:
	virtual ~IPlayerPickupVPhysics() = default;
	virtual bool AllowPickup(CBasePlayer* player, int reason) = 0;
	virtual void OnPhysGunPickup(CBasePlayer* player, int reason) = 0;
	virtual void OnPhysGunDrop(CBasePlayer* player, int reason) = 0;
	virtual bool WantsCarryAngles(CBasePlayer* player) = 0;
	virtual QAngle CarryAngles() = 0;
	// Whether the grabber's claws stay open while it holds this object.
	virtual bool ForcesGrabberOpen(CBasePlayer* player) = 0;
	virtual Vector LaunchAngularImpulse() = 0;
	// Whether a punt throws this object the way a launch does.
	virtual bool UsesLaunchForces() = 0;
};

class CDefaultPlayerPickupVPhysics : public IPlayerPickupVPhysics
{
public:
	bool AllowPickup(CBasePlayer*, int) override { return true; }
	void OnPhysGunPickup(CBasePlayer*, int) override {}
	void OnPhysGunDrop(CBasePlayer*, int) override {}
	bool WantsCarryAngles(CBasePlayer*) override { return false; }
	QAngle CarryAngles() override { return QAngle(0.0f, 0.0f, 0.0f); }
	bool ForcesGrabberOpen(CBasePlayer*) override { return false; }
	// A random spin of up to 600 degrees a second about each axis.
	Vector LaunchAngularImpulse() override;
	bool UsesLaunchForces() override { return false; }
};
