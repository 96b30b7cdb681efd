#pragma once
// The hold both of the player's carries embed: the use-key pickup and the
// gravity gun. It steers one physics-simulated entity to a point in front of
// the player every physics step, lightens it while it is held so that it can
// push neither heavy things nor the player around, and gives everything back
// on release.
#include "brodel1/math/vector.h"
#include "platform/engine/physics_engine.h"
#include "shared/entity/datadesc.h"
#include "server/entity/ehandle.h"

class CBaseEntity;
class CBasePlayer;
struct Matrix3x4;

// Where the held object is steered and how fast it may get there: the engine's
// steering record, saved whole.
struct game_shadowcontrol_params_t : physshadowsteer_t
{
	DATA_DECLARE_PLAIN();
};

class CGrabController : public IMotionEvent
{
public:
	DATA_DECLARE_PLAIN();

	// The most physics objects of one entity that are lightened and restored.
	static constexpr int kMaxObjects = 32;

	CGrabController();
	~CGrabController();
	CGrabController(const CGrabController&) = delete;
	CGrabController& operator=(const CGrabController&) = delete;

	void GrabEntity(CBasePlayer* player, CBaseEntity* entity, IPhysicsObject* object, bool upgraded,
					const Vector& grabPosition, bool useGrabPosition);
	void ReleaseEntity(bool clearVelocity);
	// False tells the owner to drop the object.
	bool UpdateHoldTarget(CBasePlayer* player, float errorLimit);
	// The smoothed position error; 9999 when the held entity lost its physics object.
	float MeasureError();
	void SetHoldTarget(const Vector& position, const QAngle& angles);
	simresult_e Simulate(IPhysicsMotionController* controller, IPhysicsObject* object, float deltaTime,
						 Vector& linear, Vector& angular) override;

	CBaseEntity* GetHeldEntity() const;
	// The mass the object had before it was picked up; 0 when it is not part of the held entity.
	float GetSavedMass(IPhysicsObject* object) const;
	float GetLoadWeight() const { return m_flLoadWeight; }
	void SetAngleAlignment(float cosine) { m_angleAlignment = cosine; }
	void SetIgnoreRelativePitch(bool ignore) { m_bIgnoreRelativePitch = ignore; }
	// After a restore: the restored motion controller reports to this controller again.
	void RebindController();

	QAngle AnglesToCarryFrame(const QAngle& angles, CBasePlayer* player) const;
	QAngle AnglesFromCarryFrame(const QAngle& angles, CBasePlayer* player) const;

	game_shadowcontrol_params_t m_shadow;
	float m_timeToArrive = 0.0f;
	float m_errorTime = 0.0f;
	float m_error = 0.0f;
	float m_contactAmount = 0.0f;
	float m_angleAlignment = 0.0f;
	bool m_bCarriedEntityBlocksLOS = false;
	bool m_bIgnoreRelativePitch = false;
	float m_flLoadWeight = 0.0f;
	float m_savedRotDamping[kMaxObjects] = {};
	float m_savedMass[kMaxObjects] = {};
	EHANDLE m_attachedEntity;
	QAngle m_vecPreferredCarryAngles;
	bool m_bHasPreferredCarryAngles = false;
	QAngle m_attachedAnglesPlayerSpace;
	Vector m_attachedPositionObjectSpace;
	// Saved by the owner, as a physics field of its own table.
	IPhysicsMotionController* m_controller = nullptr;
};

// Whether the object touches something frozen or heavier than the mass.
bool IsTouchingHeavierObject(IPhysicsObject* object, float mass);
// Brings the object's speed and spin down to the limits (units and degrees per second).
void LimitPhysicsVelocity(IPhysicsObject* object, float linearLimit, float angularLimit);
// A ragdoll's element nearest the point becomes its main physics object, which is answered; null for
// anything but a ragdoll.
IPhysicsObject* SelectRagdollElementNear(CBaseEntity* entity, const Vector& position);
// The player's eye angles without pitch, placed 8 units under the eye.
Matrix3x4 ComputeCarryFrame(CBasePlayer* player);
// Snaps every axis of the rotation that lies within the tolerance (a cosine) of a world axis onto it.
QAngle SnapAnglesToAxes(const QAngle& angles, float tolerance);
