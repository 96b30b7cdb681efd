/*
 * Carries a physics object in front of a player by steering it toward a moving target instead of
 * placing it directly. GrabEntity saves masses and damping, lightens the pieces and attaches a
 * motion controller; ReleaseEntity undoes this. During the hold, UpdateHoldTarget derives a new
 * target from the player's view, and the physics simulation calls Simulate to drive the object
 * there. The two meet in m_shadow, m_timeToArrive and m_errorTime: Simulate adds up simulated
 * time, and MeasureError uses it up when judging how far the object lags behind.
 */
#include "server/weapons/grab_controller.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/entity/baseentity.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util_trace.h"
#include "server/physics/physics_hook.h"
#include "server/physics/physics_slide.h"
#include "server/physics/props.h"
#include "server/physics/ragdoll_prop.h"
#include "server/player/kr2_player.h"
#include "server/player/player.h"
#include "server/player/player_pickup.h"
#include "shared/physics/physics_flags.h"

// Non-zero makes UpdateHoldTarget draw the hold point in green and, round the held entity, a red
// box as large as the hold radius, which includes the player's own width.
ConVar g_debug_physcannon("g_debug_physcannon", "0");

namespace
{
// Set by the barnacle on what it has seized: the hold then gives way three times as easily.
constexpr int kEFlagSeizedByBarnacle = 0x100000;
constexpr unsigned int kSolidBrushesOnly = 0x400B;
constexpr int kChannelStatic = 6;
constexpr float kHeldRotDamping = 10.0f;
constexpr float kObjectsPerFullMass = 7.5f;

// The player's eye angles without pitch: the frame the use-key carry keeps its angles in.
Matrix3x4 FlatEyeFrame(CBasePlayer* player)
{
	QAngle eye = player->EyeAngles();
	eye.x = 0.0f;
	Matrix3x4 frame;
	AnglesToMatrix(eye, frame);
	return frame;
}
} // namespace

// CGrabController embeds these parameters, so they need a table of their own. The saved masses and
// damping are listed below as well, because a held object carries altered values that a later
// release must put back. m_controller is not listed; RebindController deals with that link.
DATA_BEGIN_PLAIN(game_shadowcontrol_params_t)
DATA_FIELD(targetPosition, FIELD_POSITION_VECTOR)
DATA_FIELD(targetRotation, FIELD_VECTOR)
DATA_FIELD(maxAngular, FIELD_FLOAT)
DATA_FIELD(maxDampAngular, FIELD_FLOAT)
DATA_FIELD(maxSpeed, FIELD_FLOAT)
DATA_FIELD(maxDampSpeed, FIELD_FLOAT)
DATA_FIELD(dampFactor, FIELD_FLOAT)
DATA_FIELD(teleportDistance, FIELD_FLOAT)
DATA_END()

DATA_BEGIN_PLAIN(CGrabController)
DATA_EMBEDDED(m_shadow)
DATA_FIELD(m_timeToArrive, FIELD_FLOAT)
DATA_FIELD(m_errorTime, FIELD_FLOAT)
DATA_FIELD(m_error, FIELD_FLOAT)
DATA_FIELD(m_contactAmount, FIELD_FLOAT)
DATA_FIELD(m_angleAlignment, FIELD_FLOAT)
DATA_FIELD(m_bCarriedEntityBlocksLOS, FIELD_BOOLEAN)
DATA_FIELD(m_bIgnoreRelativePitch, FIELD_BOOLEAN)
DATA_FIELD(m_flLoadWeight, FIELD_FLOAT)
DATA_AUTO_ARRAY(m_savedRotDamping, FIELD_FLOAT)
DATA_AUTO_ARRAY(m_savedMass, FIELD_FLOAT)
DATA_FIELD(m_attachedEntity, FIELD_EHANDLE)
DATA_FIELD(m_vecPreferredCarryAngles, FIELD_VECTOR)
DATA_FIELD(m_bHasPreferredCarryAngles, FIELD_BOOLEAN)
DATA_FIELD(m_attachedAnglesPlayerSpace, FIELD_VECTOR)
DATA_FIELD(m_attachedPositionObjectSpace, FIELD_VECTOR)
DATA_END()

CGrabController::CGrabController()
{
	m_shadow.maxAngular = 3600.0f;
	m_shadow.maxDampAngular = 3600.0f;
	m_shadow.maxSpeed = 1000.0f;
	m_shadow.maxDampSpeed = 2000.0f;
	m_shadow.dampFactor = 1.0f;
	m_shadow.teleportDistance = 0.0f;
}

CGrabController::~CGrabController() { ReleaseEntity(false); }

CBaseEntity* CGrabController::GetHeldEntity() const { return m_attachedEntity.Get(); }

// Inverse of AnglesFromCarryFrame. Both pick the frame by m_bIgnoreRelativePitch, so the flag must
// not change during a hold, or the stored angles would be read back in another frame.
QAngle CGrabController::AnglesToCarryFrame(const QAngle& angles, CBasePlayer* player) const
{
	QAngle out;
	AnglesToLocalSpace(out, angles, m_bIgnoreRelativePitch ? FlatEyeFrame(player) : player->EntityToWorldTransform());
	return out;
}

QAngle CGrabController::AnglesFromCarryFrame(const QAngle& angles, CBasePlayer* player) const
{
	QAngle out;
	AnglesToWorldSpace(out, angles, m_bIgnoreRelativePitch ? FlatEyeFrame(player) : player->EntityToWorldTransform());
	return out;
}

void CGrabController::GrabEntity(CBasePlayer* player, CBaseEntity* entity, IPhysicsObject* object, bool upgraded,
								 const Vector& grabPosition, bool useGrabPosition)
{
	// A refused grab returns before anything is changed, so an earlier hold stays as it was.
	if (!player || !entity || !object)
		return;
	// The player's physics shadow gives the other material; a player without one ("sv_turbophysics")
	// makes no sound and still grabs.
	if (IPhysicsObject* playerPhysics = player->VPhysicsGetObject())
		PhysicsImpactSound(entity, object, kChannelStatic, object->GetMaterialIndex(),
						   playerPhysics->GetMaterialIndex(), 1.0f, 64.0f);

	Vector position;
	QAngle angles;
	object->GetPosition(&position, &angles);
	PlayerPickupGetCarryAngles(entity, player, player->EntityToWorldTransform(), angles);
	if (useGrabPosition && dynamic_cast<CRagdollProp*>(entity))
	{
		if (IPhysicsObject* element = SelectRagdollElementNear(entity, grabPosition))
			object = element;
	}

	// Remembered so that the release clears the flag just for an entity that blocked sight before
	// the grab.
	m_bCarriedEntityBlocksLOS = entity->BlocksLineOfSight();
	entity->AddEFlags(EFLAG_DONTBLOCKLOS);

	if (physenv)
	{
		if (m_controller)
			physenv->DestroyMotionController(m_controller);
		m_controller = physenv->CreateMotionController(this);
		if (m_controller)
			m_controller->AttachObject(object, true);
	}
	object->Wake();
	object->SetGameFlags(object->GetGameFlags() | PHYSF_PLAYER_HELD);

	// Runs before m_attachedEntity is set, so on a fresh grab it merely stores the target and
	// arrival time. Starting from the position just read keeps the object from being pulled
	// elsewhere before the first UpdateHoldTarget.
	SetHoldTarget(position, angles);
	m_attachedEntity = entity;

	IPhysicsObject* list[kMaxObjects];
	const int count = entity->VPhysicsGetObjectList(list, kMaxObjects);
	// Bodies of many pieces get lighter pieces so that the total stays near 7.5. With 15 pieces
	// the factor is 2 and each weighs 0.5; with 7 or fewer the factor stays 1 and each weighs 1.
	const float factor = std::max(static_cast<float>(count) / kObjectsPerFullMass, 1.0f);
	m_flLoadWeight = 0.0f;
	for (int i = 0; i < count; ++i)
	{
		float rotDamping = 0.0f;
		list[i]->GetDamping(nullptr, &rotDamping);
		m_savedMass[i] = list[i]->GetMass();
		m_savedRotDamping[i] = rotDamping;
		// The true total weight must be summed before SetMass shrinks the piece; Simulate later
		// compares contacts against it.
		m_flLoadWeight += m_savedMass[i];
		list[i]->SetMass(1.0f / factor);
		list[i]->SetDamping(nullptr, &kHeldRotDamping);
	}
	// The steered piece gets the full mass of 1 again, even where the loop gave it less.
	object->SetMass(1.0f);
	object->EnableDrag(false);

	// A negative start is a grace period: MeasureError reports 0 until Simulate has added 1
	// second, or 1.5 when upgraded, so an object still on its way to the player is not dropped.
	m_errorTime = upgraded ? -1.5f : -1.0f;
	m_error = 0.0f;
	m_contactAmount = 0.0f;

	m_attachedAnglesPlayerSpace = AnglesToCarryFrame(angles, player);
	if (m_angleAlignment != 0.0f)
		m_attachedAnglesPlayerSpace = SnapAnglesToAxes(m_attachedAnglesPlayerSpace, m_angleAlignment);

	// Holds the entity's centre relative to its origin, letting UpdateHoldTarget place the centre
	// at the hold point. For ragdolls it stays zero.
	m_attachedPositionObjectSpace.Init();
	if (!dynamic_cast<CRagdollProp*>(entity))
		MatrixInverseTransformPoint(entity->WorldSpaceCenter(), entity->EntityToWorldTransform(),
									m_attachedPositionObjectSpace);

	m_bHasPreferredCarryAngles = false;
	if (auto* prop = dynamic_cast<CPhysicsProp*>(entity))
		m_bHasPreferredCarryAngles = prop->GetModelCarryAngles(m_vecPreferredCarryAngles);
}

// Can be called with nothing held, as the destructor may do: the restore is skipped and a leftover
// controller is still destroyed.
void CGrabController::ReleaseEntity(bool clearVelocity)
{
	if (CBaseEntity* entity = GetHeldEntity())
	{
		if (m_bCarriedEntityBlocksLOS)
			entity->RemoveEFlags(EFLAG_DONTBLOCKLOS);
		IPhysicsObject* list[kMaxObjects];
		const int count = entity->VPhysicsGetObjectList(list, kMaxObjects);
		for (int i = 0; i < count; ++i)
		{
			IPhysicsObject* object = list[i];
			object->EnableDrag(true);
			object->Wake();
			// Saved values are matched by list index, so the entity must list its pieces in the
			// same order as when it was grabbed.
			object->SetMass(m_savedMass[i]);
			object->SetDamping(nullptr, &m_savedRotDamping[i]);
			object->SetGameFlags(object->GetGameFlags() & ~PHYSF_PLAYER_HELD);
			if (clearVelocity)
				PhysStopObject(object);
			else
				LimitPhysicsVelocity(object, kr2_normspeed.GetFloat() * 1.5f, 720.0f);
		}
	}
	m_attachedEntity = nullptr;
	if (m_controller && physenv)
		physenv->DestroyMotionController(m_controller);
	m_controller = nullptr;
}

void CGrabController::SetHoldTarget(const Vector& position, const QAngle& angles)
{
	m_shadow.targetPosition = position;
	m_shadow.targetRotation = angles;
	m_timeToArrive = FrameTime();
	CBaseEntity* entity = GetHeldEntity();
	if (!entity)
		return;
	// A held entity that has lost its physics object cannot be steered, so the hold ends here.
	if (IPhysicsObject* object = entity->VPhysicsGetObject())
		object->Wake();
	else
		ReleaseEntity(false);
}

// Returns a smoothed distance between object and target. A result of 0 can also mean that the
// grace period is running or that no physics step has passed since the last call.
float CGrabController::MeasureError()
{
	if (m_errorTime <= 0.0f)
		return 0.0f;
	CBaseEntity* entity = GetHeldEntity();
	IPhysicsObject* object = entity ? entity->VPhysicsGetObject() : nullptr;
	if (!object)
	{
		DevMsg("Object attached to Physcannon has no physics object\n");
		ReleaseEntity(false);
		return 9999.0f;
	}
	Vector position;
	if (!object->GetShadowPosition(&position, nullptr))
		object->GetPosition(&position, nullptr);
	float error = (m_shadow.targetPosition - position).Length();
	m_errorTime = std::min(m_errorTime, 1.0f);
	// A gap too large to close at maxSpeed in the elapsed time counts half. With 0.05 s and 60
	// units, the needed speed is 1200, above 1000, so 30 is used; blended with an old error of 0
	// this gives 0.05 * 30 = 1.5.
	if (error / m_errorTime > m_shadow.maxSpeed)
		error *= 0.5f;
	m_error = (1.0f - m_errorTime) * m_error + m_errorTime * error;
	if (entity->IsEFlagSet(kEFlagSeizedByBarnacle))
		m_error *= 3.0f;
	m_errorTime = 0.0f;
	return m_error;
}

// False means the hold cannot go on; apart from the lost-object case in MeasureError, letting go
// is left to the caller.
bool CGrabController::UpdateHoldTarget(CBasePlayer* player, float errorLimit)
{
	CBaseEntity* entity = GetHeldEntity();
	if (!entity || !player)
		return false;
	if (MeasureError() > errorLimit)
		return false;
	entity = GetHeldEntity(); // a lost physics object released it
	// Refusing the object the player stands on keeps him from lifting himself with it.
	if (!entity || player->GetGroundEntity() == entity)
		return false;
	IPhysicsObject* object = entity->VPhysicsGetObject();
	if (!object || !object->IsMoveable())
		return false;

	QAngle eye = player->EyeAngles();
	// Pitch becomes a signed difference from level before the clamp, so the limit of 75 works both
	// upward and downward.
	eye.x = std::clamp(AngleDifference(eye.x, 0.0f), -75.0f, 75.0f);
	Vector forward;
	AnglesToForward(eye, forward);

	QAngle objectAngles;
	object->GetPosition(nullptr, &objectAngles);
	Vector extent;
	if (const PhysicsShape* collide = object->GetCollide(); collide && physcollision)
		extent = physcollision->CollideGetExtent(collide, Vector(0, 0, 0), objectAngles, -forward);
	else
		extent = -forward * object->GetSphereRadius();
	// Player half-width plus the object's reach toward him, so the two do not overlap at this
	// distance.
	const float radius = player->CollisionProp()->OBBMaxs().Length2D() + std::fabs(DotProduct(forward, extent));
	const float distance = 24.0f + radius * 2.0f;

	const Vector start = player->Weapon_ShootPosition();
	Vector end = start + forward * distance;
	CTraceFilterSkipTwoEntities filter(player, entity, 0);
	TraceResult trace;
	UTIL_TraceLine(start, end, kSolidBrushesOnly, &filter, &trace);
	// With a radius of 30 the distance is 84. A wall nearer than 42 puts the target 15 ahead;
	// otherwise it is 54 ahead, leaving one radius of room before the end of the trace.
	if (trace.fraction < 0.5f)
		end = start + forward * (radius * 0.5f);
	else if (trace.fraction <= 1.0f)
		end = start + forward * (distance - radius);

	// Never inside the player: out along the line from his vertical axis.
	Vector playerMins, playerMaxs;
	player->CollisionProp()->WorldSpaceAABB(&playerMins, &playerMaxs);
	const Vector centre = player->WorldSpaceCenter();
	// The height is clamped to the player's box, so a target below his feet is measured from the
	// feet. A target 15 from this point with a radius of 30 is pushed out to 30.
	const Vector nearest(centre.x, centre.y, std::clamp(end.z, playerMins.z, playerMaxs.z));
	Vector away = end - nearest;
	if (away.Length() < radius)
	{
		NormalizeVector(away);
		end = nearest + away * radius;
	}

	if (g_debug_physcannon.GetInt())
	{
		DebugOverlay_Box(end, Vector(-2, -2, -2), Vector(2, 2, 2), 0, 255, 0, 1, 0.0f);
		DebugOverlay_Box(entity->WorldSpaceCenter(), Vector(-radius, -radius, -radius), Vector(radius, radius, radius),
						 255, 0, 0, 1, 0.0f);
	}

	QAngle angles = AnglesFromCarryFrame(m_attachedAnglesPlayerSpace, player);
	PlayerPickupGetCarryAngles(entity, player, player->EntityToWorldTransform(), angles);
	if (m_bHasPreferredCarryAngles)
		AnglesToWorldSpace(angles, m_vecPreferredCarryAngles, ComputeCarryFrame(player));

	// The steering target is the origin, not the centre, so the rotated centre offset is
	// subtracted. If the centre lies 10 above the origin, the origin is aimed 10 below the hold
	// point.
	Matrix3x4 rotation;
	AnglesToMatrix(angles, rotation);
	Vector offset;
	MatrixRotateVector(m_attachedPositionObjectSpace, rotation, offset);
	SetHoldTarget(end - offset, angles);
	return true;
}

simresult_e CGrabController::Simulate(IPhysicsMotionController*, IPhysicsObject* object, float deltaTime,
									  Vector& linear, Vector& angular)
{
	// Works on a copy, since scaling m_shadow itself would shrink the turning limit further with
	// each step.
	game_shadowcontrol_params_t shadow = m_shadow;
	const float goal = IsTouchingHeavierObject(object, m_flLoadWeight) ? 0.1f : 1.0f;
	m_contactAmount = ApproachValue(goal, m_contactAmount, deltaTime * 2.0f);
	// The cube makes turning very weak against heavy or fixed things, so the object does not grind
	// into them: at 0.1 the limit of 3600 falls to 3.6. Moving at 2 per second, the change from 1
	// to 0.1 takes 0.45 s.
	shadow.maxAngular = m_shadow.maxAngular * m_contactAmount * m_contactAmount * m_contactAmount;

	m_timeToArrive = object->SteerShadow(shadow, m_timeToArrive, deltaTime);

	Vector velocity, spin;
	object->GetVelocity(&velocity, &spin);
	Vector slid, slidSpin;
	PhysSlideAlongContacts(object, velocity, spin, &slid, &slidSpin, m_flLoadWeight);
	object->SetVelocity(&slid, nullptr);

	// Steering has already set the velocity directly, so no further acceleration is handed back.
	linear.Init();
	angular.Init();
	m_errorTime += deltaTime;
	return SIM_LOCAL_ACCELERATION;
}

// Gives the weight from before the grab, as GetMass returns the reduced one during a hold. An
// object that is not part of the held entity yields 0.
float CGrabController::GetSavedMass(IPhysicsObject* object) const
{
	CBaseEntity* entity = GetHeldEntity();
	if (!entity || !object || static_cast<CBaseEntity*>(object->GetGameData()) != entity)
		return 0.0f;
	IPhysicsObject* list[kMaxObjects];
	const int count = entity->VPhysicsGetObjectList(list, kMaxObjects);
	for (int i = 0; i < count; ++i)
		if (list[i] == object)
			return m_savedMass[i];
	return 0.0f;
}

// The controller calls back through a handler pointer, which must be set to this object again when
// the controller outlives the earlier link, as after a restore.
void CGrabController::RebindController()
{
	if (m_controller)
		m_controller->SetEventHandler(this);
}

// The caller passes the weight to compare with, because a held object's current mass is far below
// its real one. Immovable things count as heavier whatever their mass.
bool IsTouchingHeavierObject(IPhysicsObject* object, float mass)
{
	IPhysicsContactWalk* snapshot = object ? object->CreateFrictionSnapshot() : nullptr;
	if (!snapshot)
		return false;
	bool touching = false;
	// The loop ends through its condition instead of a return, so the snapshot is destroyed on
	// both outcomes.
	for (; snapshot->IsValid() && !touching; snapshot->NextFrictionData())
	{
		IPhysicsObject* other = snapshot->GetObject(1);
		touching = other && (!other->IsMoveable() || other->GetMass() > mass);
	}
	object->DestroyFrictionSnapshot(snapshot);
	return touching;
}

void LimitPhysicsVelocity(IPhysicsObject* object, float linearLimit, float angularLimit)
{
	if (!object)
		return;
	Vector velocity, spin;
	object->GetVelocity(&velocity, &spin);
	Vector linearDirection = velocity, spinAxis = spin;
	const float speed = NormalizeVector(linearDirection);
	const float turn = NormalizeVector(spinAxis);
	Vector linearChange, spinChange;
	// The difference is negative and so brakes along the current direction: speed 500 with a limit
	// of 300 adds -200.
	if (speed > linearLimit)
		linearChange = linearDirection * (linearLimit - speed);
	if (turn > angularLimit)
		spinChange = spinAxis * (angularLimit - turn);
	object->AddVelocity(&linearChange, &spinChange);
}

IPhysicsObject* SelectRagdollElementNear(CBaseEntity* entity, const Vector& position)
{
	if (!dynamic_cast<CRagdollProp*>(entity))
		return nullptr;
	IPhysicsObject* list[CGrabController::kMaxObjects];
	const int count = entity->VPhysicsGetObjectList(list, CGrabController::kMaxObjects);
	IPhysicsObject* best = nullptr;
	// Distances are squared here, so 1e8 stands for 10000 units; if no piece is nearer, the entity
	// keeps its present physics object.
	float bestDistance = 1e8f;
	for (int i = 0; i < count; ++i)
	{
		Vector at;
		list[i]->GetPosition(&at, nullptr);
		const float distance = (at - position).LengthSqr();
		if (distance < bestDistance)
		{
			best = list[i];
			bestDistance = distance;
		}
	}
	// The hold code reaches the object through VPhysicsGetObject, so the chosen piece has to
	// become the entity's main one.
	if (best)
		entity->VPhysicsSwapObject(best);
	return entity->VPhysicsGetObject();
}

Matrix3x4 ComputeCarryFrame(CBasePlayer* player)
{
	QAngle eye = player->EyeAngles();
	eye.x = 0.0f;
	Matrix3x4 frame;
	AnglesToMatrixWithPosition(eye, player->EyePosition() - Vector(0, 0, 8), frame);
	return frame;
}

// The tolerance is compared with an axis component, the cosine of the angle to that axis, so a
// higher value snaps less. With 0.866 (30 degrees), a column of (0.9, 0.436, 0) becomes (1, 0, 0).
QAngle SnapAnglesToAxes(const QAngle& angles, float tolerance)
{
	Matrix3x4 m;
	AnglesToMatrix(angles, m);
	for (int column = 2; column >= 0; --column)
	{
		Vector axis;
		MatrixGetColumn(m, column, axis);
		for (int k = 0; k < 3; ++k)
		{
			if (std::fabs(axis[k]) <= tolerance)
				continue;
			const float sign = axis[k] < 0.0f ? -1.0f : 1.0f;
			axis.Init();
			axis[k] = sign;
			MatrixSetColumn(axis, column, m);
			// Square the other two columns up around the snapped one.
			const int next = (column + 1) % 3;
			const int last = (column + 2) % 3;
			Vector b, c;
			MatrixGetColumn(m, next, b);
			// Order matters: axis x next gives last, and last x axis gives next, which keeps the
			// matrix right-handed. The results are normalized because the old column is no longer
			// square to the snapped axis.
			VectorCross(axis, b, c);
			NormalizeVector(c);
			VectorCross(c, axis, b);
			NormalizeVector(b);
			MatrixSetColumn(b, next, m);
			MatrixSetColumn(c, last, m);
			break;
		}
	}
	QAngle out;
	MatrixToAngles(m, out);
	return out;
}
