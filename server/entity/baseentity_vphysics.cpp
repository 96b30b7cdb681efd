// The entity's physics object: creation in its three forms, the per-step read
// back of the object's placement, impulses, and the pusher's shadow update.
#include <cmath>
#include <cstring>

#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/entity/baseentity.h"
#include "server/entity/hierarchy.h"
#include "server/entry/engine_interfaces.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_hook.h"
#include "server/physics/physics_solids.h"
#include "shared/physics/entity_links.h"
#include "server/physics/physics_pushrecord.h"

namespace
{
constexpr float kShadowMaxSpeed = 10000.0f;
// Taken off each side of a shadow's bounding box: sides at -8 and 8 end up at -7.78125 and
// 7.78125.
constexpr float kBoxShrink = 0.21875f;

bool IsFiniteFloat(float value) { return std::isfinite(value); }
} // namespace

// --- creation --------------------------------------------------------------------------------------

bool CBaseEntity::VPhysicsInitSetup()
{
	// Shared first step of the creation forms. Past this check the old object is destroyed, so a
	// creation that fails later leaves the entity with no object, not with its former one.
	if (!edict() || IsMarkedForDeletion())
		return false;
	VPhysicsDestroyObject();
	return true;
}

IPhysicsObject* CBaseEntity::VPhysicsInitNormal(int solidType, int solidFlags, bool createAsleep, solid_t* solid)
{
	if (!VPhysicsInitSetup())
		return nullptr;
	// The solid settings are applied before anything can fail and stay in force when null is
	// returned.
	SetSolid(solidType);
	SetSolidFlags(solidFlags);
	if (solidType == SHAPE_NONE)
		return nullptr;
	IPhysicsObject* object = PhysModelCreate(this, GetModelIndex(), GetAbsOrigin(), GetAbsAngles(), solid);
	if (!object)
		return nullptr;
	VPhysicsSetObject(object);
	// Set only once an object exists, because this move type makes VPhysicsUpdate and the impulse
	// methods treat the object as the owner of the motion.
	SetMoveType(MOVETYPE_VPHYSICS);
	if (!createAsleep)
		object->Wake();
	return object;
}

// Builds an object that follows the entity. The shape comes from the entity's current solid type,
// so that must be set before the call; the solid parameter is used only when the shape comes from
// the model.
IPhysicsObject* CBaseEntity::VPhysicsInitShadow(bool allowPhysicsMovement, bool allowPhysicsRotation,
												solid_t* solid)
{
	if (!VPhysicsInitSetup())
		return nullptr;
	if (GetSolid() == SHAPE_NONE)
		return nullptr;

	QAngle angles = GetAbsAngles();
	IPhysicsObject* object = nullptr;
	if (GetSolid() == SHAPE_BBOX)
	{
		const Vector shrink(kBoxShrink, kBoxShrink, kBoxShrink);
		object = PhysModelCreateBox(this, CollisionProp()->OBBMins() + shrink, CollisionProp()->OBBMaxs() - shrink,
									GetAbsOrigin(), false);
		// The bounding box does not turn with the entity, so the shadow target below must have
		// zero angles too, or the object would be rotated towards the entity's.
		angles.Init(0, 0, 0);
	}
	else if (GetSolid() == SHAPE_OBB)
	{
		object = PhysModelCreateOBB(this, CollisionProp()->OBBMins(), CollisionProp()->OBBMaxs(), GetAbsOrigin(),
									angles, false);
	}
	else
	{
		object = PhysModelCreate(this, GetModelIndex(), GetAbsOrigin(), angles, solid);
	}
	if (!object)
		return nullptr;
	VPhysicsSetObject(object);
	object->SetShadow(kShadowMaxSpeed, kShadowMaxSpeed, allowPhysicsMovement, allowPhysicsRotation);
	object->UpdateShadow(GetAbsOrigin(), angles, false, 0.0f);
	return object;
}

IPhysicsObject* CBaseEntity::VPhysicsInitStatic()
{
	if (!VPhysicsInitSetup())
		return nullptr;
	// A child moves with its parent, so it gets a shadow that can follow instead of an unmoveable
	// object.
	if (GetMoveParent())
	{
		CBaseEntity* root = GetRootMoveParent(this);
		// Done before VPhysicsInitShadow, which picks the shape by the solid type: a brush child
		// under a root that is not a brush is treated as SHAPE_VPHYSICS from here on.
		if (GetSolid() == SHAPE_BSP && root && root->GetSolid() != SHAPE_BSP)
			SetSolid(SHAPE_VPHYSICS);
		return VPhysicsInitShadow(false, false);
	}
	IPhysicsObject* object = nullptr;
	if (GetSolid() == SHAPE_NONE)
		return nullptr;
	if (GetSolid() == SHAPE_BBOX)
		object = PhysModelCreateBox(this, CollisionProp()->OBBMins(), CollisionProp()->OBBMaxs(), GetAbsOrigin(), true);
	else
		object = PhysModelCreateUnmoveable(this, GetModelIndex(), GetAbsOrigin(), GetAbsAngles());
	VPhysicsSetObject(object);
	return object;
}

// Stores the pointer only. An object already held is neither destroyed nor forgotten, hence the
// warning; call VPhysicsDestroyObject first to replace one for good.
void CBaseEntity::VPhysicsSetObject(IPhysicsObject* physics)
{
	if (m_pPhysicsObject && physics)
		Warning("Overwriting physics object for %s\n", GetClassname());
	m_pPhysicsObject = physics;
}

// Replaces the object without destroying the old one, which stays the caller's to deal with. A
// swap to null first makes the physics side forget the entity. The warning for a missing object
// does not stop the store.
void CBaseEntity::VPhysicsSwapObject(IPhysicsObject* swap)
{
	if (!swap)
		PhysForgetEntity(this);
	if (!m_pPhysicsObject)
		Warning("Bad vphysics swap for %s\n", GetClassname());
	m_pPhysicsObject = swap;
}

void CBaseEntity::VPhysicsDestroyObject()
{
	if (!m_pPhysicsObject)
		return;
	// The entity is forgotten while its object still exists, and the pointer is cleared last, so a
	// second call returns at the check above.
	PhysForgetEntity(this);
	PhysDestroyObject(m_pPhysicsObject, this);
	m_pPhysicsObject = nullptr;
}

int CBaseEntity::VPhysicsGetObjectList(IPhysicsObject** list, int listMax)
{
	if (m_pPhysicsObject && listMax > 0)
	{
		list[0] = m_pPhysicsObject;
		return 1;
	}
	return 0;
}

void CBaseEntity::VPhysicsUpdateAllObjects()
{
	IPhysicsObject* list[32];
	int count = VPhysicsGetObjectList(list, 32);
	for (int i = 0; i < count; ++i)
		list[i]->RecheckContactPoints();
}

// --- the per-step read back ----------------------------------------------------------------------------

void CBaseEntity::VPhysicsUpdate(IPhysicsObject* physics)
{
	if (!physics)
		return;
	// The move type decides who leads: a pusher moves itself and only checks how far its shadow
	// got, a physics-driven entity takes its placement from the object, and other types ignore the
	// object.
	if (GetMoveType() == MOVETYPE_PUSH)
	{
		VPhysicsUpdatePusher(physics);
		return;
	}
	if (GetMoveType() != MOVETYPE_VPHYSICS)
		return;

	Vector origin;
	QAngle angles;
	physics->GetPosition(&origin, &angles);
	// Angles and origin are checked apart. One bad angle resets all three to zero, while a bad
	// origin component below leaves the entity where it was, so NaN or infinity never reaches the
	// entity or its children.
	if (!IsFiniteFloat(angles.x) || !IsFiniteFloat(angles.y) || !IsFiniteFloat(angles.z))
	{
		Msg("Infinite values from vphysics!\n");
		angles.Init(0, 0, 0);
	}

	// Taken before the move, because the trigger pass below needs the point the entity came from.
	const Vector previousOrigin = GetAbsOrigin();
	if (IsFiniteFloat(origin.x) && IsFiniteFloat(origin.y) && IsFiniteFloat(origin.z))
		SetAbsOrigin(origin);
	else
		Msg("Infinite values from vphysics!\n");
	SetAbsAngles(angles);

	if (physics->IsAsleep() && GetCollisionGroup() == 3)
		SetCollisionGroup(1);

	TouchTriggersAfterMove(&previousOrigin);
	UpdateChildrenAfterMove();
}

// The opposite direction to VPhysicsUpdate: the entity's placement is handed to the object.
// Physics-driven entities are left out, as their object already leads and would be fed its own
// result.
void CBaseEntity::UpdatePhysicsShadowToCurrentPosition(float deltaTime)
{
	if (GetMoveType() == MOVETYPE_VPHYSICS || !m_pPhysicsObject)
		return;
	m_pPhysicsObject->UpdateShadow(GetAbsOrigin(), GetAbsAngles(), false, deltaTime);
}

void CBaseEntity::VPhysicsCollision(int index, gamevcollisionevent_t* event)
{
	// The index, 0 or 1, is this entity's side of the event, and its negation picks the other side
	// in each of the paired arrays.
	int otherIndex = !index;
	CBaseEntity* other = event->pEntities[otherIndex];
	if (!other || !physprops)
		return;
	bool self = other == this;
	// An entity hitting itself is ignored when less than half a second has passed since the last
	// such collision.
	if (self && event->deltaCollisionTime < 0.5f)
		return;
	if (GetMoveType() != MOVETYPE_VPHYSICS && other->GetMoveType() != MOVETYPE_VPHYSICS)
		return;
	const surfacedata_t* surface = physprops->GetSurfaceData(event->surfaceProps[index]);
	const surfacedata_t* hit = physprops->GetSurfaceData(event->surfaceProps[otherIndex]);
	if (!surface || !hit || surface->game.material == 'X' || hit->game.material == 'X')
		return;
	PhysCollisionSound(this, event->pObjects[index], self ? 4 : 6, event->surfaceProps[index],
					   event->surfaceProps[otherIndex], event->deltaCollisionTime, event->collisionSpeed);
	PhysCollisionScreenShake(event, index);
	PhysCollisionDust(event, hit);
}

void CBaseEntity::VPhysicsFriction(IPhysicsObject* object, float energy, int surfaceProps, int surfacePropsHit)
{
	PhysFrictionSound(this, object, energy, surfaceProps, surfacePropsHit);
}

// --- impulses ------------------------------------------------------------------------------------------

void CBaseEntity::ApplyAbsVelocityImpulse(const Vector& impulse)
{
	if (impulse == Vector(0, 0, 0))
		return;
	if (GetMoveType() == MOVETYPE_VPHYSICS)
	{
		// The object holds the velocity of a physics-driven entity, so the entity's own value is
		// left unchanged; without an object the impulse is dropped.
		if (m_pPhysicsObject)
			m_pPhysicsObject->AddVelocity(&impulse, nullptr);
		return;
	}
	SetAbsVelocity(GetAbsVelocity() + impulse);
}

void CBaseEntity::ApplyLocalAngularVelocityImpulse(const Vector& angularImpulse)
{
	if (angularImpulse == Vector(0, 0, 0))
		return;
	if (GetMoveType() == MOVETYPE_VPHYSICS)
	{
		if (m_pPhysicsObject)
			m_pPhysicsObject->AddVelocity(nullptr, &angularImpulse);
		return;
	}
	QAngle angular = GetLocalAngularVelocity();
	// The impulse is given about the x, y and z axes, but QAngle holds pitch, yaw, roll, which
	// turn about y, z and x. An impulse of (1, 2, 3) adds pitch 2, yaw 3 and roll 1.
	angular.x += angularImpulse.y;
	angular.y += angularImpulse.z;
	angular.z += angularImpulse.x;
	SetLocalAngularVelocity(angular);
}

// --- base queries that read the physics object -----------------------------------------------------------

bool CBaseEntity::IsFloating()
{
	if (!IsEFlagSet(EFLAG_TOUCHING_FLUID) || !m_pPhysicsObject || !physprops)
		return false;
	float density = 0.0f;
	physprops->GetPhysicsProperties(m_pPhysicsObject->GetMaterialIndex(), &density, nullptr, nullptr, nullptr);
	return density < 1000.0f;
}

bool CBaseEntity::Intersects(CBaseEntity* other)
{
	if (!other || !edict() || !other->edict())
		return false;
	const CCollisionProperty* a = CollisionProp();
	const CCollisionProperty* b = other->CollisionProp();
	return OBBsOverlap(a->GetCollisionOrigin(), a->GetCollisionAngles(), a->OBBMins(), a->OBBMaxs(),
					   b->GetCollisionOrigin(), b->GetCollisionAngles(), b->OBBMins(), b->OBBMaxs(), 0.0f);
}

// --- pushers -------------------------------------------------------------------------------------------------

CBaseEntity* FindPhysicsBlocker(IPhysicsObject* physics, const physicspushlist_t& list, const Vector& pushVelocity)
{
	if (!physics)
		return nullptr;
	IPhysicsContactWalk* snapshot = physics->CreateFrictionSnapshot();
	if (!snapshot)
		return nullptr;
	CBaseEntity* candidate = nullptr;
	float bestWeight = 0.0f;
	// Bounds the loop below to 0 through 32 entries, whatever the list says.
	int pushedCount = list.pushedCount < 0 ? 0 : (list.pushedCount > 32 ? 32 : list.pushedCount);
	while (snapshot->IsValid())
	{
		IPhysicsObject* otherObject = snapshot->GetObject(1);
		CBaseEntity* other = otherObject ? static_cast<CBaseEntity*>(otherObject->GetGameData()) : nullptr;
		bool pushed = false;
		for (int i = 0; i < pushedCount && other; ++i)
		{
			if (list.pushedEnts[i].Get() == other)
			{
				pushed = true;
				break;
			}
		}
		Vector normal;
		snapshot->GetSurfaceNormal(normal);
		float weight = DotProduct(pushVelocity, normal) * snapshot->GetNormalForce();
		// The first contact becomes a fallback whatever its weight, even if it was pushed. A
		// pushed one leaves bestWeight at 0, so a later unpushed contact of weight 0.5 replaces
		// it, but one of -1 does not.
		if (!candidate || (!pushed && weight > bestWeight))
		{
			candidate = other;
			if (!pushed)
				bestWeight = weight;
		}
		snapshot->NextFrictionData();
	}
	physics->DestroyFrictionSnapshot(snapshot);
	return candidate;
}

// Estimates from the shadow's lag how much of the move physics really made. If almost none was
// made, the move is undone, Blocked is called and local time goes back; a smaller lag changes
// nothing.
void CBaseEntity::VPhysicsUpdatePusher(IPhysicsObject* physics)
{
	float moveTime = m_flLocalTime - m_flVPhysicsUpdateLocalTime;
	if (moveTime <= 0.0f || !g_PhysicsRunFlag)
		return;

	physicspushlist_t* list = static_cast<physicspushlist_t*>(GetDataObject(PHYSICSPUSHLIST));
	Vector shadowOrigin;
	QAngle shadowAngles;
	if (GetSolid() != SHAPE_BSP && physics->GetShadowPosition(&shadowOrigin, &shadowAngles))
	{
		bool moves = m_vecVelocity != Vector(0, 0, 0);
		bool rotates = m_vecAngVelocity != QAngle(0, 0, 0);
		float physLocalTime = m_flLocalTime;

		if (moves)
		{
			float distance = (shadowOrigin - GetAbsOrigin()).Length();
			if (distance * distance > 1.0f)
			{
				float expected =
					list ? (m_vecOrigin - list->localOrigin).Length() : GetAbsVelocity().Length() * moveTime;
				float fraction = expected > 0.0f ? distance / expected : 1.0f;
				fraction = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
				// The lag as a share of the expected travel is the part of the step that was lost.
				// With 10 units expected, the shadow 4 behind and a step of 0.1 s, physics got
				// 0.06 s past the last update.
				physLocalTime = (1.0f - fraction) * moveTime + m_flVPhysicsUpdateLocalTime;
			}
		}
		if (rotates)
		{
			Vector axis;
			float angle = 0.0f;
			AngleChangeAxisAngle(GetAbsAngles(), shadowAngles, axis, angle);
			if (std::fabs(angle) > 0.5f)
			{
				float angularSpeed = Vector(m_vecAngVelocity.x, m_vecAngVelocity.y, m_vecAngVelocity.z).Length();
				float expected = angularSpeed * moveTime;
				float fraction = expected > 0.0f ? std::fabs(angle) / expected : 1.0f;
				fraction = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
				// When the rotation lags too, its estimate replaces the one from the linear move.
				physLocalTime = (1.0f - fraction) * moveTime + m_flVPhysicsUpdateLocalTime;
			}
		}

		float lag = m_flLocalTime - physLocalTime;
		// Blocked means at most one percent of the step was made: for a step of 0.1 s, no more
		// than 0.001 s.
		if (lag > 0.0f && physLocalTime <= m_flVPhysicsUpdateLocalTime + moveTime * 0.01f)
		{
			CBaseEntity* blocker = nullptr;
			IPhysicsObject* contactObject = nullptr;
			Vector contactPoint;
			if (physics->GetContactPoint(&contactPoint, &contactObject) && contactObject)
				blocker = static_cast<CBaseEntity*>(contactObject->GetGameData());
			if (list)
			{
				// The push list holds the state from before the move, so the pusher is put back
				// exactly and each entity it shoved is moved back by its own push vector.
				physLocalTime = list->localMoveTime;
				SetLocalOrigin(list->localOrigin);
				SetLocalAngles(list->localAngles);
				int pushedCount = list->pushedCount < 0 ? 0 : (list->pushedCount > 32 ? 32 : list->pushedCount);
				for (int i = 0; i < pushedCount; ++i)
				{
					if (CBaseEntity* pushed = list->pushedEnts[i].Get())
						pushed->SetAbsOrigin(pushed->GetAbsOrigin() - list->pushVec[i]);
				}
				blocker = FindPhysicsBlocker(physics, *list, list->pushVec[0]);
			}
			else
			{
				// With no list to restore from, the move is run backwards at the current
				// velocities for the time that was lost.
				SetLocalOrigin(m_vecOrigin - m_vecVelocity * lag);
				QAngle angles = m_angRotation;
				angles.x -= m_vecAngVelocity.x * lag;
				angles.y -= m_vecAngVelocity.y * lag;
				angles.z -= m_vecAngVelocity.z * lag;
				SetLocalAngles(angles);
			}
			if (blocker)
				Blocked(blocker);
			m_flLocalTime = physLocalTime;
		}
	}

	// The list describes one step only; left in place, it would make the next update measure and
	// undo against an old position.
	DestroyDataObject(PHYSICSPUSHLIST);
	m_flVPhysicsUpdateLocalTime = m_flLocalTime;
	if (m_flMoveDoneTime > 0.0f && m_flMoveDoneTime <= m_flLocalTime)
	{
		// Cleared before the callback, so that MoveDone can set a new time for a following move
		// without having it wiped.
		SetMoveDoneTime(-1.0f);
		MoveDone();
	}
}
