#pragma once
// "prop_vehicle_crane": a magnet crane in the least form its NPC driver needs.
// The cab turns about its vertical axis at the steering value (degrees a
// second), the arm runs out and in on the throttle, and the magnet hangs from
// the arm's tip. A second-attack press drops the magnet, which takes the
// heaviest physics object under it and hauls it back up; turning the magnet
// off lets go. The load is carried by moving it with the magnet, not by physics.
#include "server/entity/baseentity.h"

class CBaseServerVehicle;

// Stand-in: waits for CPropCrane.
class CPropCraneStandIn : public CBaseEntity
{
public:
	QV_CLASS(CPropCraneStandIn, CBaseEntity);
	DATA_DECLARE();

	static constexpr float kTipHeight = 600.0f;
	static constexpr float kMinArm = 300.0f;
	static constexpr float kMaxArm = 1800.0f;
	// The arm's rate runs from -0.1 (in) to 0.1 (out); each 0.1 is 300 units a second.
	// It gains at most kExtensionRamp a think and loses up to kExtensionCoast.
	static constexpr float kArmSpeed = 3000.0f;
	static constexpr float kMaxExtensionRate = 0.1f;
	static constexpr float kExtensionRamp = 0.005f;
	static constexpr float kExtensionCoast = 0.02f;
	static constexpr float kDropTime = 1.0f;	  // down and up again
	static constexpr float kGrabRadius = 96.0f;
	static constexpr float kThinkInterval = 0.1f;

	CPropCraneStandIn();
	~CPropCraneStandIn() override;
	void Spawn() override;
	void Think() override;
	IServerVehicle* GetServerVehicle() override;

	// Switches the magnet off: what it holds falls.
	void TurnMagnetOff();
	// The point the magnet hangs from.
	Vector GetCraneTipPosition() const;
	// Where the magnet is now (lower than the tip while it drops).
	Vector GetMagnetPosition() const;
	float GetTotalMassAttached() const;
	CBaseEntity* GetHeldObject() const { return m_hHeld.Get(); }
	const Vector& GetMagnetVelocity() const { return m_vecMagnetVelocity; }
	// Hangs an object on the magnet at once (map set-up and tests).
	void AttachToMagnet(CBaseEntity* object);

	float m_flTurn = 0.0f;
	float m_flExtensionRate = 0.0f;
	float m_flMaxTurnSpeed = 30.0f;
	float m_flExtension = 600.0f;
	bool m_bDropping = false;
	bool m_bMagnetOn = true;
	float m_flDropStarted = 0.0f;
	EHANDLE m_hHeld;
	Vector m_vecMagnetVelocity;

private:
	void GrabUnderMagnet();
	CBaseServerVehicle* m_pServerVehicle = nullptr;
};
