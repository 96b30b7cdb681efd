// The physics environment and its objects, constraints and controllers.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/host/world/host_physics.h"
#include "platform/host/world/host_worldmath.h"

namespace
{
// Moves rigid bodies through time and keeps the links between them valid. Simulate splits a frame
// into equal substeps, and each Step lets the motion controllers act, then the springs, then moves
// the objects, then solves joints and contacts. The environment owns objects, constraints, springs
// and controllers through unique pointers, while these point at each other with raw ones, so
// Forget has to clear those links before an object is freed. An object destroyed in
// mid-simulation, or while deletions are queued, is only flagged and stays in m_objects until a
// cleanup. Angles are in degrees and angular velocities in degrees per second.
constexpr float kRadiansPerDegree = 0.017453292f;
// Square inches of area to the engine's drag units.
constexpr float kDragScale = 1.0f / 1024.0f;

// Gives the shortest signed turn in degrees between two angles, within -180 to 180. For to = 350
// and from = 10 the difference is 340, which becomes -20, so the object turns back 20 degrees
// rather than forward 340.
float TurnTowards(float to, float from)
{
	// fmod leaves a value strictly between -360 and 360, so one correction by 360 is enough
	// however many full turns the angles have piled up.
	float d = std::fmod(to - from, 360.0f);
	if (d > 180.0f)
		d -= 360.0f;
	else if (d < -180.0f)
		d += 360.0f;
	return d;
}

// A cursor over the contacts an object had when the snapshot was made. Removal has two phases:
// contacts are marked during the walk, and DeleteAllMarkedContacts then edits the objects' live
// lists. The copied list is not touched, so the cursor stays valid throughout.
class CHostFrictionSnapshot final : public IPhysicsContactWalk
{
public:
	CHostFrictionSnapshot(CHostPhysicsObject* self, const std::vector<CHostPhysicsObject::Contact>& contacts)
		: m_self(self), m_contacts(contacts)
	{
	}
	// Running past the last contact is the normal end of the walk. The getters still answer there,
	// with null, a default vector or zero force, instead of reading beyond the list.
	bool IsValid() override { return m_index < m_contacts.size(); }
	IPhysicsObject* GetObject(int index) override
	{
		if (!IsValid())
			return nullptr;
		// Index 0 means the object that was asked for the snapshot; any other value means the
		// object it touches.
		return index == 0 ? m_self : m_contacts[m_index].other;
	}
	void GetContactPoint(Vector& out) override { out = IsValid() ? m_contacts[m_index].point : Vector(); }
	void GetSurfaceNormal(Vector& out) override { out = IsValid() ? m_contacts[m_index].normal : Vector(); }
	float GetNormalForce() override { return IsValid() ? m_contacts[m_index].force : 0.0f; }
	void ClearFrictionForce() override {}
	void RecomputeFriction() override {}
	void NextFrictionData() override
	{
		if (IsValid())
			++m_index;
	}
	void MarkContactForDelete() override
	{
		// An object that touches at several points can be marked several times. That is harmless,
		// as the second removal finds nothing left to erase.
		if (IsValid())
			m_marked.push_back(m_contacts[m_index].other);
	}
	// A contact is recorded by both objects, so it is removed from both lists; clearing one side
	// would leave the other still reporting the touch.
	void DeleteAllMarkedContacts(bool wakeObjects) override
	{
		for (IPhysicsObject* other : m_marked)
		{
			// Works by object and not by point: marking one of three contacts with the same object
			// drops all three.
			m_self->ForgetContactsWith(other);
			if (auto* hostOther = dynamic_cast<CHostPhysicsObject*>(other))
				hostOther->ForgetContactsWith(m_self);
			if (wakeObjects && other)
				other->Wake();
		}
		if (wakeObjects && !m_marked.empty())
			m_self->Wake();
		// Emptied so that a second call does not repeat the removal or wake the objects again.
		m_marked.clear();
	}

private:
	CHostPhysicsObject* m_self;
	std::vector<CHostPhysicsObject::Contact> m_contacts; // a copy: the snapshot outlives later changes
	std::vector<IPhysicsObject*> m_marked;
	size_t m_index = 0;
};
} // namespace

// ---------------------------------------------------------------------------
// Objects

CHostPhysicsObject::CHostPhysicsObject(CHostPhysicsEnvironment& environment, const PhysicsShape* collide,
									   float sphereRadius, int materialIndex, const Vector& position,
									   const QAngle& angles, const objectparams_t* params, bool isStatic)
	: m_static(isStatic), m_asleep(true), m_collide(collide), m_radius(sphereRadius), m_position(position),
	  m_angles(angles), m_environment(environment), m_material(materialIndex)
{
	// A null params pointer is allowed and means the default values of objectparams_t.
	objectparams_t defaults;
	const objectparams_t& p = params ? *params : defaults;
	// Must come before the inertia is worked out below, which multiplies by the checked m_mass.
	SetMass(p.mass);
	float inertia = std::isfinite(p.inertia) && p.inertia > 0.0f ? p.inertia : 1.0f;
	// A solid of its size turns as hard as its mass lies from its centre: a ball
	// 2/5 m r^2, a box m (b^2 + c^2) / 12 about each axis (never below m, so a
	// tiny object does not spin up without bound).
	Vector shape(1.0f, 1.0f, 1.0f);
	if (collide)
	{
		const Vector e = collide->maxs - collide->mins;
		// Each axis uses the two sides across it. A box of 12 x 24 x 36 gives (576 + 1296) / 12 =
		// 156 about x, 120 about y and 60 about z, per unit of mass.
		shape = Vector(e.y * e.y + e.z * e.z, e.x * e.x + e.z * e.z, e.x * e.x + e.y * e.y) * (1.0f / 12.0f);
	}
	else if (sphereRadius > 0.0f)
	{
		// A radius of 10 gives 40 per unit of mass; a radius of 1 gives 0.4, which the loop below
		// raises to 1.
		const float ball = 0.4f * sphereRadius * sphereRadius;
		shape = Vector(ball, ball, ball);
	}
	for (int i = 0; i < 3; ++i)
		shape[i] = std::max(shape[i], 1.0f);
	// The inertia parameter is a multiplier on the shape's own value, not an absolute inertia. A
	// ball of radius 10 and mass 10 with multiplier 1 ends up with 400 about each axis.
	m_inertia = shape * (inertia * m_mass);
	m_damping = std::isfinite(p.damping) && p.damping > 0.0f ? p.damping : 0.0f;
	m_rotDamping = std::isfinite(p.rotdamping) && p.rotdamping > 0.0f ? p.rotdamping : 0.0f;
	m_collisions = p.enableCollisions;
	m_dragCoefficient = std::isfinite(p.dragCoefficient) && p.dragCoefficient > 0.0f ? p.dragCoefficient : 0.0f;
	m_angularDragCoefficient = m_dragCoefficient;
	m_gameData = p.pGameData;
	m_name = p.pName ? p.pName : "";
	// EnableMotion returns early for static objects, so it cannot switch this back on.
	if (isStatic)
		m_motion = false;
}

// Estimates drag from the area the unrotated bounding box shows along the direction. Each
// component of the direction weighs the face across it, so the vector must have unit length or the
// area is scaled by mistake. A box 32 x 32 wide seen along z shows 1024 square inches, which with
// coefficient 1 gives a drag of 1.
float CHostPhysicsObject::CalculateLinearDrag(const Vector& unitDirection) const
{
	// Without a collision model the object is a sphere and is measured as a cube with sides of
	// twice the radius.
	Vector size = m_collide ? m_collide->maxs - m_collide->mins : Vector(2, 2, 2) * m_radius;
	float area = std::fabs(unitDirection.x) * size.y * size.z + std::fabs(unitDirection.y) * size.x * size.z +
				 std::fabs(unitDirection.z) * size.x * size.y;
	return area * m_dragCoefficient * kDragScale;
}

// A null pointer leaves that coefficient alone, a non-finite value is ignored and a negative one
// becomes 0.
void CHostPhysicsObject::SetDragCoefficient(const float* linear, const float* angular)
{
	if (linear && std::isfinite(*linear))
		m_dragCoefficient = std::max(*linear, 0.0f);
	if (angular && std::isfinite(*angular))
		m_angularDragCoefficient = std::max(*angular, 0.0f);
}

// Adds up one face of the box for each axis, whatever the axis is: the axis only matters in that a
// zero vector gives no drag. A 32-unit cube with coefficient 1 gives 3 * 1024 / 1024 = 3.
float CHostPhysicsObject::CalculateAngularDrag(const Vector& axis) const
{
	Vector size = m_collide ? m_collide->maxs - m_collide->mins : Vector(2, 2, 2) * m_radius;
	float turning = axis.Length() > 0.0f ? 1.0f : 0.0f;
	return turning * (size.x * size.y + size.y * size.z + size.x * size.z) * m_angularDragCoefficient * kDragScale;
}

// Returns true when the value must not be used, so callers can leave with their state unchanged.
// One NaN let through here would spread to position and velocity in the next step.
bool CHostPhysicsObject::Reject(const char* what, const Vector& v) const
{
	if (IsFiniteVector(v))
		return false;
	Warning("physics object %s: ignored a non-finite %s\n", m_name.c_str(), what);
	return true;
}

bool CHostPhysicsObject::IsHinged() const { return m_hingedAxis >= 0 || m_environment.HingesToStatic(this); }

// Tells whether an active hinge ties the object to something that cannot move. A hinge whose other
// end is null counts as fixed to the world.
bool CHostPhysicsEnvironment::HingesToStatic(const IPhysicsObject* object) const
{
	for (const auto& constraint : m_constraints)
	{
		// Forget nulls the pointer to a destroyed object. Without the m_lostObject test that null
		// would be mistaken for a hinge to the world.
		if (constraint->m_kind != CHostPhysicsConstraint::Hinge || !constraint->m_active || constraint->m_lostObject)
			continue;
		// Null here has two meanings: the object is not part of this hinge, or its partner is the
		// world. The next test therefore checks membership again before trusting the null.
		const IPhysicsObject* other = constraint->m_attached == object    ? constraint->m_reference
									  : constraint->m_reference == object ? constraint->m_attached
																		  : nullptr;
		if ((constraint->m_attached == object || constraint->m_reference == object) && (!other || other->IsStatic()))
			return true;
	}
	return false;
}

// Switching motion off also drops both velocities, so an object that is later released starts from
// rest and does not resume its old movement.
void CHostPhysicsObject::EnableMotion(bool enable)
{
	if (m_static)
		return;
	m_motion = enable;
	if (!enable)
	{
		m_velocity.Init();
		m_angularVelocity.Init();
	}
}

// Acts only on the change from asleep to awake, so the game hears of each change once however
// often Wake is called.
void CHostPhysicsObject::Wake()
{
	if (m_static || m_deleted || !m_asleep)
		return;
	// The flag changes before the notification, so a handler that calls Wake on the same object
	// returns at once instead of recursing.
	m_asleep = false;
	m_environment.NotifyWake(this);
}

// The mirror of Wake. It leaves the velocities as they are; a caller that wants the object to be
// at rest must clear them, as the failure path in Step does.
void CHostPhysicsObject::Sleep()
{
	if (m_static || m_deleted || m_asleep)
		return;
	m_asleep = true;
	m_environment.NotifySleep(this);
}

// Anything but a positive finite mass becomes 1, because the impulse code divides by m_mass. The
// inertia is not rescaled here.
void CHostPhysicsObject::SetMass(float mass)
{
	if (!std::isfinite(mass) || mass <= 0.0f)
	{
		Warning("physics object %s: mass %g is not a positive number; using 1\n", m_name.c_str(), mass);
		mass = 1.0f;
	}
	m_mass = mass;
}

Vector CHostPhysicsObject::GetInvInertia() const
{
	// Static objects leave before the division. For the others the constructor and SetInertia
	// accept only positive components, which keeps the reciprocals below defined.
	if (m_static)
		return Vector();
	return Vector(1.0f / m_inertia.x, 1.0f / m_inertia.y, 1.0f / m_inertia.z);
}

// All or nothing: one bad component leaves the whole previous inertia in place.
void CHostPhysicsObject::SetInertia(const Vector& inertia)
{
	if (!IsFiniteVector(inertia) || inertia.x <= 0.0f || inertia.y <= 0.0f || inertia.z <= 0.0f)
	{
		Warning("physics object %s: ignored an inertia that is not positive and finite\n", m_name.c_str());
		return;
	}
	m_inertia = inertia;
}

// Null means leave that value alone. Negative or non-finite values are dropped without a warning;
// Step relies on damping not being negative.
void CHostPhysicsObject::SetDamping(const float* speed, const float* rot)
{
	if (speed && std::isfinite(*speed) && *speed >= 0.0f)
		m_damping = *speed;
	if (rot && std::isfinite(*rot) && *rot >= 0.0f)
		m_rotDamping = *rot;
}

void CHostPhysicsObject::GetDamping(float* speed, float* rot) const
{
	if (speed)
		*speed = m_damping;
	if (rot)
		*rot = m_rotDamping;
}

// Both parts are checked before either is stored, so a bad angle cannot leave the object half
// moved. Velocities and the sleep state are not touched, and the teleport flag has no effect.
void CHostPhysicsObject::SetPosition(const Vector& worldPosition, const QAngle& angles, bool)
{
	if (Reject("position", worldPosition) || Reject("angles", Vector(angles.x, angles.y, angles.z)))
		return;
	m_position = worldPosition;
	m_angles = angles;
}

void CHostPhysicsObject::SetPositionMatrix(const Matrix3x4& matrix, bool isTeleport)
{
	QAngle angles;
	MatrixToAngles(matrix, angles);
	// The fourth column of the matrix holds the translation. Going through SetPosition gives
	// matrices the same finite check.
	SetPosition(Vector(matrix[0][3], matrix[1][3], matrix[2][3]), angles, isTeleport);
}

void CHostPhysicsObject::GetPosition(Vector* worldPosition, QAngle* angles) const
{
	if (worldPosition)
		*worldPosition = m_position;
	if (angles)
		*angles = m_angles;
}

void CHostPhysicsObject::GetPositionMatrix(Matrix3x4* positionMatrix) const
{
	if (positionMatrix)
		AnglesToMatrixWithPosition(m_angles, m_position, *positionMatrix);
}

// Either pointer may be null to keep that part, and each is checked separately, so a bad spin does
// not stop a good velocity from being stored. The object is woken in any case once it is moveable.
void CHostPhysicsObject::SetVelocity(const Vector* velocity, const Vector* angularVelocity)
{
	if (!IsMoveable())
		return;
	if (velocity && !Reject("velocity", *velocity))
		m_velocity = *velocity;
	if (angularVelocity && !Reject("angular velocity", *angularVelocity))
		m_angularVelocity = *angularVelocity;
	Wake();
}

void CHostPhysicsObject::AddVelocity(const Vector* velocity, const Vector* angularVelocity)
{
	if (!IsMoveable())
		return;
	if (velocity && !Reject("velocity", *velocity))
		m_velocity += *velocity;
	if (angularVelocity && !Reject("angular velocity", *angularVelocity))
		m_angularVelocity += *angularVelocity;
	Wake();
}

void CHostPhysicsObject::GetVelocity(Vector* velocity, Vector* angularVelocity) const
{
	if (velocity)
		*velocity = m_velocity;
	if (angularVelocity)
		*angularVelocity = m_angularVelocity;
}

// Adds the speed that comes from spinning to that of the centre.
void CHostPhysicsObject::GetVelocityAtPoint(const Vector& worldPosition, Vector* velocity) const
{
	if (!velocity)
		return;
	// The cross product only yields units per second if the spin is in radians. At 180 degrees per
	// second about z, a point 10 units out along x moves at 3.1416 * 10 = 31.4 units per second
	// along y.
	Vector omega = m_angularVelocity * kRadiansPerDegree;
	*velocity = m_velocity + omega.Cross(worldPosition - m_position);
}

// Reports the movement Step last recorded, not the velocity in force now; a SetVelocity call does
// not show here until the object has been stepped.
void CHostPhysicsObject::GetImplicitVelocity(Vector* velocity, Vector* angularVelocity) const
{
	if (velocity)
		*velocity = m_implicitVelocity;
	if (angularVelocity)
		*angularVelocity = m_implicitAngularVelocity;
}

void CHostPhysicsObject::LocalToWorld(Vector* worldPosition, const Vector& localPosition) const
{
	Matrix3x4 m;
	AnglesToMatrixWithPosition(m_angles, m_position, m);
	MatrixTransformPoint(localPosition, m, *worldPosition);
}

// Undoes LocalToWorld. Both treat their input as a point, so rotation and position are applied.
void CHostPhysicsObject::WorldToLocal(Vector* localPosition, const Vector& worldPosition) const
{
	Matrix3x4 m;
	AnglesToMatrixWithPosition(m_angles, m_position, m);
	MatrixInverseTransformPoint(worldPosition, m, *localPosition);
}

// For directions and velocities: only the rotation is applied, so the object's position does not
// leak into the result.
void CHostPhysicsObject::LocalToWorldVector(Vector* worldVector, const Vector& localVector) const
{
	Matrix3x4 m;
	AnglesToMatrix(m_angles, m);
	MatrixRotateVector(localVector, m, *worldVector);
}

void CHostPhysicsObject::WorldToLocalVector(Vector* localVector, const Vector& worldVector) const
{
	Matrix3x4 m;
	AnglesToMatrix(m_angles, m);
	MatrixInverseRotateVector(worldVector, m, *localVector);
}

// Takes an impulse, not a force over time: the change is immediate and no time step enters. An
// impulse of 500 on a mass of 50 adds 10 units per second.
void CHostPhysicsObject::ApplyForceCenter(const Vector& forceVector)
{
	if (!IsMoveable() || Reject("impulse", forceVector))
		return;
	m_velocity += forceVector * (1.0f / m_mass);
	Wake();
}

void CHostPhysicsObject::ApplyForceOffset(const Vector& forceVector, const Vector& worldPosition)
{
	// The impulse point is checked as well, before the linear part is applied, so a bad point
	// cannot leave a push without its spin.
	if (!IsMoveable() || Reject("impulse", forceVector) || Reject("impulse point", worldPosition))
		return;
	m_velocity += forceVector * (1.0f / m_mass);
	// The lever arm runs from the object's position to the point. An impulse of 100 along y
	// applied 10 units out along x gives a torque of 1000 about z.
	ApplyTorqueCenter((worldPosition - m_position).Cross(forceVector));
	Wake();
}

// An angular impulse about the object's position. Dividing by the inertia gives radians per
// second, hence the conversion: a torque of 1000 on an inertia of 1000 adds 57.3 degrees per
// second.
void CHostPhysicsObject::ApplyTorqueCenter(const Vector& torque)
{
	if (!IsMoveable() || Reject("torque", torque))
		return;
	Vector inv = GetInvInertia();
	m_angularVelocity += Vector(torque.x * inv.x, torque.y * inv.y, torque.z * inv.z) * kDegreesPerRadian;
	Wake();
}

// Turns the object into a shadow, which is driven towards a target pose instead of falling freely.
// An unusable speed limit becomes 0, and StepShadow reads 0 as no limit.
void CHostPhysicsObject::SetShadow(float maxSpeed, float maxAngularSpeed, bool allowPhysicsMovement,
								   bool allowPhysicsRotation)
{
	m_hasShadow = true;
	m_shadowMaxSpeed = std::isfinite(maxSpeed) && maxSpeed > 0.0f ? maxSpeed : 0.0f;
	m_shadowMaxAngularSpeed = std::isfinite(maxAngularSpeed) && maxAngularSpeed > 0.0f ? maxAngularSpeed : 0.0f;
	m_shadowMoves = allowPhysicsMovement;
	m_shadowRotates = allowPhysicsRotation;
	// The target starts at the present pose, so the shadow stays put until UpdateShadow names
	// another one.
	m_shadowTarget = m_position;
	m_shadowTargetAngles = m_angles;
}

// Only has an effect after SetShadow. Both targets are checked before either is stored.
void CHostPhysicsObject::UpdateShadow(const Vector& targetPosition, const QAngle& targetAngles, bool, float timeOffset)
{
	if (!m_hasShadow || Reject("shadow target", targetPosition) ||
		Reject("shadow angles", Vector(targetAngles.x, targetAngles.y, targetAngles.z)))
		return;
	m_shadowTarget = targetPosition;
	m_shadowTargetAngles = targetAngles;
	// The time in which to arrive. Zero, also used for bad values, means within the next step,
	// since StepShadow allows at least one step.
	m_shadowTimeLeft = std::isfinite(timeOffset) && timeOffset > 0.0f ? timeOffset : 0.0f;
	if (m_static)
	{
		// A static shadow cannot be simulated: it is simply placed.
		m_position = targetPosition;
		m_angles = targetAngles;
		return;
	}
	Wake();
}

void CHostPhysicsObject::StepUpShadow(float height)
{
	if (!m_hasShadow || Reject("shadow step", Vector(0.0f, 0.0f, height)))
		return;
	// Position and target rise together, so the distance left to cover is unchanged and the lift
	// does not show up as extra driving speed.
	m_position.z += height;
	m_shadowTarget.z += height;
	Wake();
}

// With 10 units to go and 0.05 seconds left the result is 200 units per second, or 150 if that is
// the limit.
float CHostPhysicsObject::GetShadowDrivingSpeed() const
{
	if (!m_hasShadow)
		return 0.0f;
	// As the next step would drive it.
	const float time = std::max(m_shadowTimeLeft, m_environment.GetSimulationTimestep());
	float speed = time > 0.0f ? (m_shadowTarget - m_position).Length() / time : 0.0f;
	if (m_shadowMaxSpeed > 0.0f)
		speed = std::min(speed, m_shadowMaxSpeed);
	return speed;
}

// Gives the pose the shadow is heading for, which may differ from where it is now. The return
// value is 1 for a shadow and 0 otherwise, when the outputs are left unwritten.
int CHostPhysicsObject::GetShadowPosition(Vector* position, QAngle* angles) const
{
	if (!m_hasShadow)
		return 0;
	if (position)
		*position = m_shadowTarget;
	if (angles)
		*angles = m_shadowTargetAngles;
	return 1;
}

// Sets the velocities that should bring the object to the target in the given time and leaves the
// actual movement to the next Step. Returns the time still left after this step, which the caller
// passes in again next time.
float CHostPhysicsObject::SteerShadow(const physshadowsteer_t& params, float secondsToArrival, float dt)
{
	// Written as a negated comparison so that a NaN dt is refused too.
	if (!IsMoveable() || !(dt > 0.0f) || !IsFiniteVector(params.targetPosition) ||
		!IsFiniteAngles(params.targetRotation))
		return std::max(0.0f, secondsToArrival - dt);
	Vector toTarget = params.targetPosition - m_position;
	const float distance = toTarget.Length();
	// Too far away to steer: the object is put at the target at once, its velocities are cleared
	// and no time remains. A teleportDistance of 0 or less switches this off.
	if (params.teleportDistance > 0.0f && distance > params.teleportDistance)
	{
		SetPosition(params.targetPosition, params.targetRotation, true);
		m_velocity.Init();
		m_angularVelocity.Init();
		if (m_gravity && !m_hasShadow)
			m_velocity -= m_environment.Gravity() * dt; // it stays where it was put
		return 0.0f;
	}
	// At least one step long, which avoids a division by zero and keeps the object from passing
	// the target within the step.
	const float time = std::max(secondsToArrival, dt);
	Vector wanted = toTarget * (1.0f / time);
	const float speed = wanted.Length();
	// A negative limit means no limit, whereas 0 means no wanted movement at all.
	if (params.maxSpeed >= 0.0f && speed > params.maxSpeed)
		wanted *= params.maxSpeed / speed;
	// The change of velocity one step may make is bounded too, and scaled by the damping factor.
	Vector change = (wanted - m_velocity) * std::max(0.0f, params.dampFactor);
	const float changeLength = change.Length();
	// Here 0 also means no limit, unlike maxSpeed. If the velocity should change by 100 and the
	// limit is 40, the change is scaled to 40 and keeps its direction.
	if (params.maxDampSpeed > 0.0f && changeLength > params.maxDampSpeed)
		change *= params.maxDampSpeed / changeLength;
	m_velocity += change;
	if (m_gravity && !m_hasShadow)
		m_velocity -= m_environment.Gravity() * dt; // the step adds it back
	if (m_damping > 0.0f && !m_hasShadow)
		m_velocity *= 1.0f + m_damping * dt; // and takes this much away again

	static const int kAxisOfAngle[3] = {1, 2, 0}; // pitch about y, yaw about z, roll about x
	for (int i = 0; i < 3; ++i)
	{
		// A turn of 90 degrees with 0.5 seconds left asks for 180 degrees per second. The rate
		// replaces the old one and is not blended with it.
		float rate = TurnTowards(params.targetRotation[i], m_angles[i]) / time;
		if (params.maxAngular >= 0.0f)
			rate = std::max(-params.maxAngular, std::min(rate, params.maxAngular));
		m_angularVelocity[kAxisOfAngle[i]] = rate;
	}
	// Step divides the spin by this same factor, so the two cancel and the wanted rate is what
	// really turns the object.
	if (m_rotDamping > 0.0f && !m_hasShadow)
		m_angularVelocity *= 1.0f + m_rotDamping * dt;
	Wake();
	return std::max(0.0f, secondsToArrival - dt);
}

// Reports only the first contact in the list. Returns false, leaving the outputs unwritten, when
// nothing is touched.
bool CHostPhysicsObject::GetContactPoint(Vector* contactPoint, IPhysicsObject** contactObject) const
{
	if (m_contacts.empty())
		return false;
	if (contactPoint)
		*contactPoint = m_contacts.front().point;
	if (contactObject)
		*contactObject = m_contacts.front().other;
	return true;
}

// The caller owns the result and must return it through DestroyFrictionSnapshot.
IPhysicsContactWalk* CHostPhysicsObject::CreateFrictionSnapshot()
{
	return new CHostFrictionSnapshot(this, m_contacts);
}

void CHostPhysicsObject::DestroyFrictionSnapshot(IPhysicsContactWalk* snapshot)
{
	// The static cast is valid only for pointers that came from CreateFrictionSnapshot. Null is
	// harmless.
	delete static_cast<CHostFrictionSnapshot*>(snapshot);
}

// Cleans this object's list only; callers that end a contact must do the same for the other
// object.
void CHostPhysicsObject::ForgetContactsWith(const IPhysicsObject* other)
{
	m_contacts.erase(
		std::remove_if(m_contacts.begin(), m_contacts.end(), [other](const Contact& c) { return c.other == other; }),
		m_contacts.end());
}

void CHostPhysicsObject::OutputDebugInfo() const
{
	Msg("%s: %s, %s, mass %.2f, position (%.2f %.2f %.2f), angles (%.2f %.2f %.2f), velocity (%.2f %.2f %.2f)\n",
		m_name.c_str(), m_static ? "static" : "moving", m_asleep ? "asleep" : "awake", m_mass, m_position.x,
		m_position.y, m_position.z, m_angles.x, m_angles.y, m_angles.z, m_velocity.x, m_velocity.y, m_velocity.z);
}

// Turns a motion controller's answer into a velocity change for this step. A force of 1000 on a
// mass of 50 over 0.01 seconds adds 0.2 units per second; as an acceleration the same 1000 would
// add 10.
void CHostPhysicsObject::ApplySimulationResult(simresult_e kind, const Vector& linear, const Vector& angular, float dt)
{
	if (!IsMoveable() || !IsFiniteVector(linear) || !IsFiniteVector(angular))
	{
		if (IsMoveable())
			Warning("physics object %s: a motion controller answered a non-finite value; ignored\n", m_name.c_str());
		return;
	}
	Vector l = linear, a = angular;
	// Local answers are turned into world axes first, so that the local and global kinds can share
	// the cases below.
	if (kind == SIM_LOCAL_FORCE || kind == SIM_LOCAL_ACCELERATION)
	{
		LocalToWorldVector(&l, linear);
		LocalToWorldVector(&a, angular);
	}
	switch (kind)
	{
	case SIM_LOCAL_FORCE:
	case SIM_GLOBAL_FORCE:
	{
		m_velocity += l * (dt / m_mass);
		Vector inv = GetInvInertia();
		// Torque over inertia comes out in radians and is converted. In the acceleration case
		// below the angular part is taken to be in degrees already.
		m_angularVelocity += Vector(a.x * inv.x, a.y * inv.y, a.z * inv.z) * (dt * kDegreesPerRadian);
		break;
	}
	case SIM_LOCAL_ACCELERATION:
	case SIM_GLOBAL_ACCELERATION:
		m_velocity += l * dt;
		m_angularVelocity += a * dt;
		break;
	// Any other answer leaves the velocities alone.
	default:
		break;
	}
}

// Replaces the velocities with those that reach the target pose in the time left, so nothing the
// object had before survives. Step then moves it by them.
void CHostPhysicsObject::StepShadow(float dt)
{
	// A shadow that has fallen too far behind is put at its target instead of chasing it; the
	// distance computed next is then zero. A catch-up distance of 0 disables this.
	if (m_shadowCatchUp > 0.0f && (m_shadowTarget - m_position).Length() > m_shadowCatchUp)
		m_position = m_shadowTarget;
	Vector toTarget = m_shadowTarget - m_position;
	float distance = toTarget.Length();
	float time = std::max(m_shadowTimeLeft, dt);
	float speed = distance / time;
	if (m_shadowMaxSpeed > 0.0f)
		speed = std::min(speed, m_shadowMaxSpeed);
	// Scales the offset to the chosen speed. The test avoids dividing by zero when the shadow has
	// already arrived.
	m_velocity = distance > 0.0f ? toTarget * (speed / distance) : Vector();
	// The time shrinks along with the distance, which keeps the speed even. With 10 units, 0.03
	// seconds and steps of 0.01, the speed is 333; the next step has 6.67 units and 0.02 seconds,
	// again 333.
	m_shadowTimeLeft = std::max(0.0f, m_shadowTimeLeft - dt);

	static const int kAxisOfAngle[3] = {1, 2, 0}; // pitch about y, yaw about z, roll about x
	for (int i = 0; i < 3; ++i)
	{
		float turn = TurnTowards(m_shadowTargetAngles[i], m_angles[i]);
		float rate = turn / time;
		if (m_shadowMaxAngularSpeed > 0.0f)
			rate = std::max(-m_shadowMaxAngularSpeed, std::min(rate, m_shadowMaxAngularSpeed));
		m_angularVelocity[kAxisOfAngle[i]] = rate;
	}
}

// Advances one object by one substep: velocity first, then position from the new velocity.
// Inactive objects are skipped.
void CHostPhysicsObject::Step(float dt, const Vector& gravity)
{
	if (!IsActive() || dt <= 0.0f)
		return;
	// Saved before StepShadow, which may itself move the object. The saved pose serves both as the
	// fallback and as the base for the measured velocity.
	Vector oldPosition = m_position;
	QAngle oldAngles = m_angles;

	if (m_hasShadow)
		StepShadow(dt);
	else if (m_gravity)
		m_velocity += gravity * dt;
	// Shadows get neither gravity nor damping, as either would pull them off the speed just
	// chosen.
	if (!m_hasShadow)
	{
		// Dividing by 1 + damping * dt shrinks the velocity but cannot reverse it, however long
		// the step. Damping 2 with a step of 0.5 halves it.
		m_velocity *= 1.0f / (1.0f + m_damping * dt);
		m_angularVelocity *= 1.0f / (1.0f + m_rotDamping * dt);
	}
	m_position += m_velocity * dt;
	// Rotation about y turns the pitch, about z the yaw, about x the roll.
	m_angles = m_angles + QAngle(m_angularVelocity.y, m_angularVelocity.z, m_angularVelocity.x) * dt;

	if (!IsFiniteVector(m_position) || !IsFiniteVector(m_velocity) || !IsFiniteVector(m_angularVelocity) ||
		!IsFiniteAngles(m_angles))
	{
		// Keep the last good state rather than hand the game infinities.
		Warning("physics object %s: the step produced a non-finite state; stopped at (%g %g %g)\n", m_name.c_str(),
				oldPosition.x, oldPosition.y, oldPosition.z);
		m_position = oldPosition;
		m_angles = oldAngles;
		m_velocity.Init();
		m_angularVelocity.Init();
		m_implicitVelocity.Init();
		m_implicitAngularVelocity.Init();
		// Called after the old state is back, so a sleep handler that reads the object sees finite
		// values.
		Sleep();
		return;
	}
	// Measured from the distance really covered, so it includes a jump made by shadow catch-up: 50
	// units in 0.01 seconds reads as 5000.
	m_implicitVelocity = (m_position - oldPosition) * (1.0f / dt);
	m_implicitAngularVelocity = m_angularVelocity;
}

// ---------------------------------------------------------------------------
// Constraints and controllers

CHostPhysicsConstraint::CHostPhysicsConstraint(Kind kind, IPhysicsObject* reference, IPhysicsObject* attached,
											   IPhysicsConstraintGroup* group, const void* params, size_t size,
											   bool active)
	: m_kind(kind), m_reference(reference), m_attached(attached), m_group(group),
	  m_params(static_cast<const uint8_t*>(params), static_cast<const uint8_t*>(params) + size), m_active(active)
{
}

// Shares its two fields with SetAngularMotor, so the later call of the two replaces the earlier
// one.
void CHostPhysicsConstraint::SetLinearMotor(float speed, float maxLinearImpulse)
{
	m_motorSpeed = speed;
	m_motorLimit = maxLinearImpulse;
}

void CHostPhysicsConstraint::SetAngularMotor(float rotSpeed, float maxAngularImpulse)
{
	m_motorSpeed = rotSpeed;
	m_motorLimit = maxAngularImpulse;
}

void CHostConstraintGroup::GetErrorParams(constraint_groupparams_t* params) const
{
	if (params)
		*params = m_params;
}

// With the check off the object may be listed twice, and Step then asks the handler about it twice
// per substep.
void CHostMotionController::AttachObject(IPhysicsObject* object, bool checkIfAlreadyAttached)
{
	if (!object)
		return;
	if (checkIfAlreadyAttached && std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end())
		return;
	m_objects.push_back(object);
}

void CHostMotionController::DetachObject(IPhysicsObject* object)
{
	auto it = std::find(m_objects.begin(), m_objects.end(), object);
	if (it != m_objects.end())
		m_objects.erase(it);
}

// No size is passed, so the caller's array must have room for all attached objects.
void CHostMotionController::GetObjects(IPhysicsObject** objectList) const
{
	if (objectList)
		std::copy(m_objects.begin(), m_objects.end(), objectList);
}

void CHostMotionController::WakeObjects()
{
	for (IPhysicsObject* object : m_objects)
		object->Wake();
}

void CHostFluidController::GetSurfacePlane(Vector* normal, float* dist) const
{
	if (normal)
		normal->Init(m_params.surfacePlane.x, m_params.surfacePlane.y, m_params.surfacePlane.z);
	if (dist)
		*dist = m_params.surfacePlane.w;
}

void CHostFluidController::WakeAllSleepingObjects() { m_environment.WakeObjectsInFluid(*this); }

// ---------------------------------------------------------------------------
// The environment

CHostPhysicsEnvironment::~CHostPhysicsEnvironment()
{
	// Objects go last: everything else may still point at them.
	m_fluidControllers.clear();
	m_motionControllers.clear();
	m_vehicleControllers.clear();
	m_springs.clear();
	m_constraints.clear();
	// Constraints hold raw pointers to their groups, so the groups are freed after them.
	m_groups.clear();
	m_objects.clear();
}

// A refused value leaves the previous gravity in force.
void CHostPhysicsEnvironment::SetGravity(const Vector& gravity)
{
	if (!IsFiniteVector(gravity))
	{
		Warning("physics environment: ignored a non-finite gravity\n");
		return;
	}
	m_gravity = gravity;
}

void CHostPhysicsEnvironment::GetGravity(Vector* gravity) const
{
	if (gravity)
		*gravity = m_gravity;
}

void CHostPhysicsEnvironment::SetAirDensity(float density)
{
	if (std::isfinite(density) && density >= 0.0f)
		m_airDensity = density;
	else
		Warning("physics environment: ignored air density %g\n", density);
}

// Zero is refused as well, since Simulate divides by this value. Air density, in contrast, may be
// zero.
void CHostPhysicsEnvironment::SetSimulationTimestep(float timestep)
{
	if (std::isfinite(timestep) && timestep > 0.0f)
		m_timestep = timestep;
	else
		Warning("physics environment: ignored time step %g\n", timestep);
}

// Turns an interface pointer into a live object of this environment, or null. It compares
// addresses and never reads through the argument, so it can be asked about a pointer whose object
// is gone. Objects flagged as deleted count as gone.
CHostPhysicsObject* CHostPhysicsEnvironment::Find(IPhysicsObject* object) const
{
	for (const auto& o : m_objects)
		if (o.get() == object && !o->m_deleted)
			return o.get();
	return nullptr;
}

void CHostPhysicsEnvironment::NotifyWake(CHostPhysicsObject* object)
{
	if (m_objectEvents)
		m_objectEvents->ObjectWake(object);
}

void CHostPhysicsEnvironment::NotifySleep(CHostPhysicsObject* object)
{
	if (m_objectEvents)
		m_objectEvents->ObjectSleep(object);
}

// Runs one substep. Controllers and springs change velocities before the objects move, and joints
// and contacts are solved on the resulting positions.
void CHostPhysicsEnvironment::Step(float dt)
{
	// Walked by index because a callback may create a controller, and the growing vector would
	// invalidate iterators.
	for (size_t c = 0; c < m_motionControllers.size(); ++c)
	{
		CHostMotionController* controller = m_motionControllers[c].get();
		if (!controller->m_handler)
			continue;
		// The callback may attach or detach objects: walk a copy.
		std::vector<IPhysicsObject*> objects = controller->m_objects;
		for (IPhysicsObject* object : objects)
		{
			// Looked up for each object, since a callback for an earlier one may have destroyed
			// it.
			CHostPhysicsObject* hostObject = Find(object);
			if (!hostObject || !hostObject->IsActive())
				continue;
			hostObject->m_controlled = true;
			Vector linear, angular;
			simresult_e kind = controller->m_handler->Simulate(controller, object, dt, linear, angular);
			// Checked again because Simulate may have destroyed this very object. Its memory is
			// still there, as deletion is put off during simulation, but the answer no longer
			// applies.
			if (Find(object))
				hostObject->ApplySimulationResult(kind, linear, angular, dt);
		}
	}
	for (auto& spring : m_springs)
	{
		if (!spring->m_lostObject)
			spring->Step(dt);
	}
	// By index again: an object that falls asleep notifies the game, whose handler may add objects
	// to the list.
	for (size_t i = 0; i < m_objects.size(); ++i)
		m_objects[i]->Step(dt, m_gravity);
	m_stepTime += dt;
	SolveJoints(dt);
	SolveContacts(dt);
	for (auto& controller : m_playerControllers)
		controller->CountStep();
	// Reset only after the solvers have run, so the mark lasts for the whole substep.
	for (size_t i = 0; i < m_objects.size(); ++i)
		m_objects[i]->m_controlled = false;
}

// Advances the world by deltaTime in equal substeps of about m_timestep. A call from inside a
// callback is refused, because the lists are being walked.
void CHostPhysicsEnvironment::Simulate(float deltaTime)
{
	if (!std::isfinite(deltaTime) || deltaTime <= 0.0f || m_inSimulation)
		return;
	// Rounds up so that a substep is no longer than the time step: 0.05 at 0.015 gives 4 steps of
	// 0.0125. The small slack keeps rounding noise from adding a step, so a ratio of 2.00001 still
	// gives 2.
	int steps = static_cast<int>(std::ceil(deltaTime / m_timestep - 1e-4f));
	// Beyond kMaxSubsteps the substeps get longer instead of more numerous, which bounds the cost
	// of a very long frame.
	steps = std::max(1, std::min(steps, kMaxSubsteps));
	float dt = deltaTime / static_cast<float>(steps);
	// While this is set, DestroyObject only flags objects and CleanupDeleteList does nothing, so
	// the loops in Step keep valid pointers.
	m_inSimulation = true;
	for (int i = 0; i < steps; ++i)
		Step(dt);
	// Moves once per call, after the last substep, while m_stepTime advances in each one.
	m_time += deltaTime;
	m_inSimulation = false;
	// Objects destroyed by callbacks during the step could not go at once.
	if (!m_deleteQueue || m_quickDelete)
		CleanupDeleteList();
	// Called with the simulation flag already cleared, so this handler may destroy objects
	// outright.
	if (m_collisionEvents)
		m_collisionEvents->PostSimulationFrame();
}

int CHostPhysicsEnvironment::GetActiveObjectCount() const
{
	int count = 0;
	for (const auto& o : m_objects)
		count += o->IsActive() ? 1 : 0;
	return count;
}

// Writes without knowing the array's size. It must hold GetActiveObjectCount() entries, and
// nothing may change between the two calls.
void CHostPhysicsEnvironment::GetActiveObjects(IPhysicsObject** outputObjectList) const
{
	if (!outputObjectList)
		return;
	for (const auto& o : m_objects)
		if (o->IsActive())
			*outputObjectList++ = o.get();
}

int CHostPhysicsEnvironment::ObjectCount() const
{
	int count = 0;
	for (const auto& o : m_objects)
		count += o->m_deleted ? 0 : 1;
	return count;
}

// What the list holds beyond the live objects: those flagged but not yet freed.
int CHostPhysicsEnvironment::PendingDeletions() const { return static_cast<int>(m_objects.size()) - ObjectCount(); }

// The returned pointer stays owned by the environment. It survives growth of the list, because the
// vector moves the unique pointers and not the objects.
IPhysicsObject* CHostPhysicsEnvironment::AddObject(std::unique_ptr<CHostPhysicsObject> object)
{
	m_objects.push_back(std::move(object));
	return m_objects.back().get();
}

IPhysicsObject* CHostPhysicsEnvironment::CreatePolyObject(const PhysicsShape* collide, int materialIndex,
														  const Vector& position, const QAngle& angles,
														  objectparams_t* params)
{
	// Placement is checked here because the constructor stores it as given.
	if (!m_physics.IsKnownCollide(collide) || !IsFiniteVector(position) || !IsFiniteAngles(angles))
	{
		Warning("CreatePolyObject: no collision model or a non-finite placement\n");
		return nullptr;
	}
	return AddObject(
		std::make_unique<CHostPhysicsObject>(*this, collide, 0.0f, materialIndex, position, angles, params, false));
}

IPhysicsObject* CHostPhysicsEnvironment::CreatePolyObjectStatic(const PhysicsShape* collide, int materialIndex,
																const Vector& position, const QAngle& angles,
																objectparams_t* params)
{
	if (!m_physics.IsKnownCollide(collide) || !IsFiniteVector(position) || !IsFiniteAngles(angles))
	{
		Warning("CreatePolyObjectStatic: no collision model or a non-finite placement\n");
		return nullptr;
	}
	return AddObject(
		std::make_unique<CHostPhysicsObject>(*this, collide, 0.0f, materialIndex, position, angles, params, true));
}

IPhysicsObject* CHostPhysicsEnvironment::CreateSphereObject(float radius, int materialIndex, const Vector& position,
															const QAngle& angles, objectparams_t* params, bool isStatic)
{
	if (!std::isfinite(radius) || radius <= 0.0f || !IsFiniteVector(position) || !IsFiniteAngles(angles))
	{
		Warning("CreateSphereObject: radius %g or the placement is not usable\n", radius);
		return nullptr;
	}
	// Asked only once the arguments have passed, so an unusable request does not reach it.
	if (m_physics.TakeSphereRefusal())
	{
		DevMsg("CreateSphereObject: refused (host_physics_refuse_spheres)\n");
		return nullptr;
	}
	return AddObject(std::make_unique<CHostPhysicsObject>(*this, nullptr, radius, materialIndex, position, angles,
														  params, isStatic));
}

// Cuts the links other parts of the environment hold to this object. It must run before the object
// is freed, or the next step would follow dangling pointers.
void CHostPhysicsEnvironment::Forget(CHostPhysicsObject* object)
{
	for (auto& constraint : m_constraints)
	{
		// The constraint itself stays in the list, so the pointer its creator holds remains valid
		// until DestroyConstraint. The lost flag tells this null from one that means the world.
		if (constraint->m_reference == object)
			constraint->m_reference = nullptr, constraint->m_lostObject = true;
		if (constraint->m_attached == object)
			constraint->m_attached = nullptr, constraint->m_lostObject = true;
	}
	for (auto& spring : m_springs)
	{
		if (spring->m_start == object)
			spring->m_start = nullptr, spring->m_lostObject = true;
		if (spring->m_end == object)
			spring->m_end = nullptr, spring->m_lostObject = true;
	}
	for (auto& controller : m_motionControllers)
		controller->DetachObject(object);
	for (auto& vehicle : m_vehicleControllers)
		vehicle->Forget(object);
	for (auto& fluid : m_fluidControllers)
		if (fluid->m_object == object)
			fluid->m_object = nullptr;
	for (auto& player : m_playerControllers)
		if (player->m_object == object)
			player->m_object = nullptr;
	for (auto& other : m_objects)
		other->ForgetContactsWith(object);
	ForgetPairs(object);
	object->m_inFluids.clear();
}

// Unlinks the object at once but may free it later. From here on Find no longer returns it, so a
// second destroy only warns.
void CHostPhysicsEnvironment::DestroyObject(IPhysicsObject* object)
{
	CHostPhysicsObject* hostObject = Find(object);
	if (!hostObject)
	{
		if (object)
			Warning("DestroyObject: not a live object of this environment\n");
		return;
	}
	Forget(hostObject);
	// The object may linger in the list, so its pointer back to the game's data is dropped now.
	hostObject->SetGameData(nullptr);
	hostObject->m_deleted = true;
	// With the queue on and quick delete off, or during a simulation, the object is left for
	// CleanupDeleteList.
	if ((m_deleteQueue && !m_quickDelete) || m_inSimulation)
		return;
	m_objects.erase(std::find_if(m_objects.begin(), m_objects.end(),
								 [hostObject](const auto& o) { return o.get() == hostObject; }));
}

// Frees the flagged objects. Simulate calls it unless deletions are queued without quick delete;
// in that case they wait until the caller asks.
void CHostPhysicsEnvironment::CleanupDeleteList()
{
	if (m_inSimulation)
		return;
	// DestroyObject has done this already, but a pair noted later in the same step would otherwise
	// outlive the object.
	for (const auto& o : m_objects)
		if (o->m_deleted)
			ForgetPairs(o.get());
	m_objects.erase(std::remove_if(m_objects.begin(), m_objects.end(), [](const auto& o) { return o->m_deleted; }),
					m_objects.end());
}

// Common path of the Create functions for constraints. One end may be null, but not both, and a
// given end must be live. The parameters are passed on as raw bytes, so size has to match the
// struct behind the pointer.
IPhysicsConstraint* CHostPhysicsEnvironment::AddConstraint(CHostPhysicsConstraint::Kind kind, IPhysicsObject* reference,
														   IPhysicsObject* attached, IPhysicsConstraintGroup* group,
														   const void* params, size_t size, bool active)
{
	if ((reference && !Find(reference)) || (attached && !Find(attached)) || (!reference && !attached))
	{
		Warning("physics environment: a constraint needs live objects of this environment\n");
		return nullptr;
	}
	m_constraints.push_back(
		std::make_unique<CHostPhysicsConstraint>(kind, reference, attached, group, params, size, active));
	return m_constraints.back().get();
}

IPhysicsConstraint* CHostPhysicsEnvironment::CreateRagdollConstraint(IPhysicsObject* reference,
																	 IPhysicsObject* attached,
																	 IPhysicsConstraintGroup* group,
																	 const constraint_ragdollparams_t& params)
{
	// A ragdoll constraint starts active only if both flags are set; the other kinds look at the
	// inner one alone.
	return AddConstraint(CHostPhysicsConstraint::Ragdoll, reference, attached, group, &params, sizeof(params),
						 params.isActive && params.constraint.isActive);
}

IPhysicsConstraint* CHostPhysicsEnvironment::CreateHingeConstraint(IPhysicsObject* reference, IPhysicsObject* attached,
																   IPhysicsConstraintGroup* group,
																   const constraint_hingeparams_t& params)
{
	return AddConstraint(CHostPhysicsConstraint::Hinge, reference, attached, group, &params, sizeof(params),
						 params.constraint.isActive);
}

IPhysicsConstraint* CHostPhysicsEnvironment::CreateFixedConstraint(IPhysicsObject* reference, IPhysicsObject* attached,
																   IPhysicsConstraintGroup* group,
																   const constraint_fixedparams_t& params)
{
	return AddConstraint(CHostPhysicsConstraint::Fixed, reference, attached, group, &params, sizeof(params),
						 params.constraint.isActive);
}

IPhysicsConstraint* CHostPhysicsEnvironment::CreateSlidingConstraint(IPhysicsObject* reference,
																	 IPhysicsObject* attached,
																	 IPhysicsConstraintGroup* group,
																	 const constraint_slidingparams_t& params)
{
	return AddConstraint(CHostPhysicsConstraint::Sliding, reference, attached, group, &params, sizeof(params),
						 params.constraint.isActive);
}

IPhysicsConstraint* CHostPhysicsEnvironment::CreateBallsocketConstraint(IPhysicsObject* reference,
																		IPhysicsObject* attached,
																		IPhysicsConstraintGroup* group,
																		const constraint_ballsocketparams_t& params)
{
	return AddConstraint(CHostPhysicsConstraint::Ballsocket, reference, attached, group, &params, sizeof(params),
						 params.constraint.isActive);
}

IPhysicsConstraint* CHostPhysicsEnvironment::CreatePulleyConstraint(IPhysicsObject* reference, IPhysicsObject* attached,
																	IPhysicsConstraintGroup* group,
																	const constraint_pulleyparams_t& params)
{
	return AddConstraint(CHostPhysicsConstraint::Pulley, reference, attached, group, &params, sizeof(params),
						 params.constraint.isActive);
}

IPhysicsConstraint* CHostPhysicsEnvironment::CreateLengthConstraint(IPhysicsObject* reference, IPhysicsObject* attached,
																	IPhysicsConstraintGroup* group,
																	const constraint_lengthparams_t& params)
{
	return AddConstraint(CHostPhysicsConstraint::Length, reference, attached, group, &params, sizeof(params),
						 params.constraint.isActive);
}

void CHostPhysicsEnvironment::DestroyConstraint(IPhysicsConstraint* constraint)
{
	auto it = std::find_if(m_constraints.begin(), m_constraints.end(),
						   [constraint](const auto& c) { return c.get() == constraint; });
	// An unknown pointer is only compared, not used, and earns a warning; null is accepted
	// silently.
	if (it != m_constraints.end())
	{
		(*it)->Deactivate();
		m_constraints.erase(it);
	}
	else if (constraint)
		Warning("DestroyConstraint: not a constraint of this environment\n");
}

IPhysicsSpring* CHostPhysicsEnvironment::CreateSpring(IPhysicsObject* start, IPhysicsObject* end,
													  const springparams_t& params)
{
	// As with constraints, one end may be null but not both.
	if ((start && !Find(start)) || (end && !Find(end)) || (!start && !end))
	{
		Warning("physics environment: a spring needs live objects of this environment\n");
		return nullptr;
	}
	m_springs.push_back(std::make_unique<CHostSpring>(*this, start, end, params));
	return m_springs.back().get();
}

void CHostPhysicsEnvironment::DestroySpring(IPhysicsSpring* spring)
{
	auto it = std::find_if(m_springs.begin(), m_springs.end(), [spring](const auto& s) { return s.get() == spring; });
	if (it != m_springs.end())
		m_springs.erase(it);
	else if (spring)
		Warning("DestroySpring: not a spring of this environment\n");
}

IPhysicsConstraintGroup* CHostPhysicsEnvironment::CreateConstraintGroup(const constraint_groupparams_t& params)
{
	m_groups.push_back(std::make_unique<CHostConstraintGroup>(params));
	return m_groups.back().get();
}

void CHostPhysicsEnvironment::DestroyConstraintGroup(IPhysicsConstraintGroup* group)
{
	auto it = std::find_if(m_groups.begin(), m_groups.end(), [group](const auto& g) { return g.get() == group; });
	if (it == m_groups.end())
	{
		if (group)
			Warning("DestroyConstraintGroup: not a group of this environment\n");
		return;
	}
	// Constraints outlive their group: they stay in place and merely lose the pointer to it.
	for (auto& constraint : m_constraints)
		if (constraint->m_group == group)
			constraint->m_group = nullptr;
	m_groups.erase(it);
}

IPhysicsMotionController* CHostPhysicsEnvironment::CreateMotionController(IMotionEvent* handler)
{
	m_motionControllers.push_back(std::make_unique<CHostMotionController>(handler));
	return m_motionControllers.back().get();
}

void CHostPhysicsEnvironment::DestroyMotionController(IPhysicsMotionController* controller)
{
	auto it = std::find_if(m_motionControllers.begin(), m_motionControllers.end(),
						   [controller](const auto& c) { return c.get() == controller; });
	if (it == m_motionControllers.end())
	{
		if (controller)
			Warning("DestroyMotionController: not a controller of this environment\n");
		return;
	}
	if (m_inSimulation)
	{
		// Destroyed from its own callback: it stays in the list, inert, until the step is over.
		(*it)->m_handler = nullptr;
		(*it)->m_objects.clear();
		return;
	}
	m_motionControllers.erase(it);
}

IPhysicsFluidController* CHostPhysicsEnvironment::CreateFluidController(IPhysicsObject* fluidObject,
																		fluidparams_t* params)
{
	CHostPhysicsObject* object = Find(fluidObject);
	if (!object || !params)
	{
		Warning("CreateFluidController: needs a live object of this environment and parameters\n");
		return nullptr;
	}
	object->SetFluid(true);
	// The density comes from the surface material of the fluid's object, not from the parameters.
	float density = m_physics.GetSurfaceData(object->GetMaterialIndex())->physics.density;
	m_fluidControllers.push_back(std::make_unique<CHostFluidController>(*this, fluidObject, *params, density));
	return m_fluidControllers.back().get();
}

void CHostPhysicsEnvironment::DestroyFluidController(IPhysicsFluidController* controller)
{
	auto it = std::find_if(m_fluidControllers.begin(), m_fluidControllers.end(),
						   [controller](const auto& c) { return c.get() == controller; });
	if (it == m_fluidControllers.end())
	{
		if (controller)
			Warning("DestroyFluidController: not a fluid controller of this environment\n");
		return;
	}
	// Forget may have nulled m_object if the object went first. Find then returns null and there
	// is no flag to clear.
	if (CHostPhysicsObject* object = Find((*it)->m_object))
		object->SetFluid(false);
	m_fluidControllers.erase(it);
}

// Counts static objects that await deletion too, unlike ObjectCount.
int CHostPhysicsEnvironment::StaticObjectCount() const
{
	int count = 0;
	for (const auto& object : m_objects)
	{
		if (object->IsStatic())
			++count;
	}
	return count;
}

// Also lists objects flagged as deleted, so its length can exceed ObjectCount.
std::vector<IPhysicsObject*> CHostPhysicsEnvironment::Objects() const
{
	std::vector<IPhysicsObject*> objects;
	for (const auto& object : m_objects)
		objects.push_back(object.get());
	return objects;
}
