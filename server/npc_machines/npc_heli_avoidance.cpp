// The avoidance volumes, their lists and the pushes they give a flyer.
#include "server/npc_machines/npc_heli_avoidance.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"

// Turns a flyer's predicted path into a push away from the volumes it would enter. Spheres and
// boxes register themselves in two separate level-wide lists when activated and leave them when
// removed. ComputeAvoidancePush walks both lists: each volume intersects the path of velocity
// times look-ahead with its enlarged bounds, PushOutward turns the middle of the cut into a
// direction and a depth, and the depth divided by the entry time gives the strength. The pushes
// are simply summed, so overlapping volumes add up.
QV_ENTITY_FACTORY(npc_heli_avoidsphere, CAvoidSphere);
QV_ENTITY_FACTORY(npc_heli_avoidbox, CAvoidBox);

DATA_BEGIN(CAvoidSphere)
DATA_KEYFIELD(m_flRadius, FIELD_FLOAT, "radius")
DATA_END()

DATA_BEGIN(CAvoidBox)
DATA_END()

void CVolumeHandleList::Add(CBaseEntity* entity)
{
	// Activating a volume twice must not list it twice, or its push would count double.
	for (const EHANDLE& handle : m_handles)
		if (handle.Get() == entity)
			return;
	m_handles.emplace_back(entity);
}

void CVolumeHandleList::Remove(CBaseEntity* entity)
{
	// Also sweeps out handles that no longer resolve; until such a sweep they stay in the vector,
	// which is why Count tests each one.
	m_handles.erase(std::remove_if(m_handles.begin(), m_handles.end(),
								   [entity](const EHANDLE& h) { return !h.Get() || h.Get() == entity; }),
					m_handles.end());
}

int CVolumeHandleList::Count() const
{
	return static_cast<int>(
		std::count_if(m_handles.begin(), m_handles.end(), [](const EHANDLE& h) { return h.Get() != nullptr; }));
}

namespace
{
CVolumeHandleList& Spheres()
{
	static CVolumeHandleList list;
	return list;
}
CVolumeHandleList& Boxes()
{
	static CVolumeHandleList list;
	return list;
}

// Where the push points and how deep it is, for a path whose middle inside the
// volume is M, the volume's centre C and enlarged radius R; offset is M - C
// (possibly flattened), nearCentre whether its length counts as zero.
Vector PushOutward(const Vector& middle, const Vector& centre, float radius, Vector offset, bool nearCentre,
				   bool passBelow, float* depth)
{
	// With next to no offset there is no usable direction, and dividing by the length could divide
	// by zero, so the push goes straight up at full depth.
	if (nearCentre)
	{
		*depth = radius;
		return Vector(0, 0, 1);
	}
	const float length = offset.Length();
	offset *= 1.0f / length;
	if (offset.z >= 0.0f || passBelow)
	{
		*depth = radius - length;
		return offset;
	}
	// Below the middle: aim for the point over the top instead.
	offset.z = -offset.z;
	// The push runs from the path's middle to the mirrored point on the upper surface. With radius
	// 100, centre 0 and a middle at z -50, the target is z 100 and the depth 150, more than the 50
	// it would take to leave downward.
	Vector toTop = centre + offset * radius - middle;
	*depth = toTop.Length();
	if (*depth > 0.0f)
		toTop *= 1.0f / *depth;
	return toTop;
}
} // namespace

float SmoothRemapClamped(float x, float a, float b, float c, float d)
{
	// An empty range becomes a step at b, which also avoids dividing by zero below.
	if (a == b)
		return x >= b ? d : c;
	const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
	// For example 2.5 on 0..10 toward 100..200 gives t 0.25, a blend of 0.15625 and so 115.625.
	// Falling ranges work as well, since t is taken relative to b - a.
	return c + (3.0f * t * t - 2.0f * t * t * t) * (d - c);
}

// --- spheres -----------------------------------------------------------------------------------------------

void CAvoidSphere::Activate()
{
	BaseClass::Activate();
	Spheres().Add(this);
}

void CAvoidSphere::UpdateOnRemove()
{
	Spheres().Remove(this);
	BaseClass::UpdateOnRemove();
}

int CAvoidSphere::Count() { return Spheres().Count(); }

CAvoidSphere* CAvoidSphere::Create(CBaseEntity* parent, int attachment, float radius, bool passBelow)
{
	auto* sphere = dynamic_cast<CAvoidSphere*>(CreateEntityByName("npc_heli_avoidsphere"));
	if (!sphere)
		return nullptr;
	sphere->m_flRadius = radius;
	if (passBelow)
		sphere->AddSpawnFlags(SF_AVOID_PASS_BELOW);
	DispatchSpawn(sphere);
	if (parent)
	{
		sphere->SetAbsOrigin(parent->GetAbsOrigin());
		sphere->SetParent(parent, attachment);
		// Local values count in the parent's frame, so they are zeroed only after SetParent; the
		// sphere then sits right on its attachment.
		sphere->SetLocalOrigin(Vector(0, 0, 0));
		sphere->SetLocalAngles(QAngle(0, 0, 0));
		sphere->SetOwnerEntity(parent);
	}
	// Activation is what enters the sphere into the list; until then it pushes nobody.
	sphere->Activate();
	return sphere;
}

// Worked through: a path from x -200 along 400 through a radius of 100 enters at 0.25 and leaves
// at 0.75. Its middle is the centre, so the depth is 100 and the push is 100 / 0.25 * 1.25 = 500
// straight up.
Vector CAvoidSphere::SpherePush(const Vector& start, const Vector& delta, const Vector& centre, float radius,
								bool passBelow)
{
	float t1 = 0.0f, t2 = 0.0f;
	if (!IntersectSegmentWithSphere(start, delta, centre, radius, t1, t2))
		return Vector(0, 0, 0);
	const Vector middle = start + delta * ((t1 + t2) * 0.5f);
	const Vector offset = middle - centre;
	float depth = 0.0f;
	const Vector direction =
		PushOutward(middle, centre, radius, offset, offset.Length() < 0.01f, passBelow, &depth);
	// Entering in the first quarter of the look-ahead counts as entering then.
	t1 = std::max(t1, 0.25f);
	return direction * (depth / t1 * 1.25f);
}

void CAvoidSphere::ComputeAvoidanceForces(CBaseEntity* entity, float clearance, float lookAhead, Vector* force)
{
	*force = Vector(0, 0, 0);
	// Start and path are read before the walk, because inside the lambda "entity" means the listed
	// volume and no longer the flyer.
	const Vector start = entity->WorldSpaceCenter();
	const Vector delta = entity->GetAbsVelocity() * lookAhead;
	Spheres().ForEachNewestFirst([&](CBaseEntity* entity) {
		auto* sphere = static_cast<CAvoidSphere*>(entity);
		*force += SpherePush(start, delta, sphere->WorldSpaceCenter(), clearance + sphere->m_flRadius,
							 (sphere->m_spawnflags & SF_AVOID_PASS_BELOW) != 0);
	});
}

// --- boxes -------------------------------------------------------------------------------------------------

void SpawnInvisibleBrushVolume(CBaseEntity* volume)
{
	const char* model = STRING(volume->GetModelName());
	if (model && model[0] && CBaseEntity::PrecacheModel(model) >= 0)
		volume->SetModel(model);
	volume->SetSolid(SHAPE_BSP);
	// The brush shape still supplies the bounds that BoxPush measures, while the flag keeps things
	// from colliding with it.
	volume->AddSolidFlags(SOLIDF_NOT_SOLID);
	volume->AddEffects(EFFECTF_NODRAW);
}

void CAvoidBox::Spawn() { SpawnInvisibleBrushVolume(this); }

void CAvoidBox::Activate()
{
	BaseClass::Activate();
	Boxes().Add(this);
}

void CAvoidBox::UpdateOnRemove()
{
	Boxes().Remove(this);
	BaseClass::UpdateOnRemove();
}

int CAvoidBox::Count() { return Boxes().Count(); }

// Tests twice: first roughly against the sphere around the box, which also yields the entry and
// exit times, then against the box itself, grown by the clearance and turned with the entity.
Vector CAvoidBox::BoxPush(const Vector& start, const Vector& delta, float clearance) const
{
	const Vector centre = WorldSpaceCenter();
	const float radius = clearance + CollisionProp()->BoundingRadius();
	float t1 = 0.0f, t2 = 0.0f;
	// The times belong to the endless line, so a sphere wholly behind the start (t2 below 0) or
	// past the look-ahead (t1 above 1) is sorted out here.
	if (!IntersectLineWithSphereParams(start, delta, centre, radius, t1, t2) || t2 < 0.0f || t1 > 1.0f)
		return Vector(0, 0, 0);

	const Matrix3x4& toWorld = EntityToWorldTransform();
	Vector localStart, localDelta;
	MatrixInverseTransformPoint(start, toWorld, localStart);
	// The path is a direction, so it is only rotated into the box's frame, while the start point
	// is moved as well.
	MatrixInverseRotateVector(delta, toWorld, localDelta);
	const Vector grow(clearance, clearance, clearance);
	if (!IsBoxHitBySegment(CollisionProp()->OBBMins() - grow, CollisionProp()->OBBMaxs() + grow, localStart,
						   localDelta, 0.0f))
		return Vector(0, 0, 0);

	const Vector middle = start + delta * ((t1 + t2) * 0.5f);
	Vector offset = middle - centre;
	// Mostly up or down: a box is flown over, not round.
	offset.x *= 0.1f;
	// An offset of (100, 0, 50) shrinks to (10, 0, 50) and points almost straight up. One of (80,
	// 0, 0) shrinks to length 8, falls under the limit of 10 below and is pushed straight up.
	offset.y *= 0.1f;
	float depth = 0.0f;
	const Vector direction = PushOutward(middle, centre, radius, offset, offset.Length() < 10.0f,
										 (m_spawnflags & SF_AVOID_PASS_BELOW) != 0, &depth);
	t1 = std::max(t1, 0.25f);
	return direction * (depth / t1 * 1.5f);
}

void CAvoidBox::ComputeAvoidanceForces(CBaseEntity* entity, float clearance, float lookAhead, Vector* force)
{
	*force = Vector(0, 0, 0);
	const Vector start = entity->WorldSpaceCenter();
	const Vector delta = entity->GetAbsVelocity() * lookAhead;
	Boxes().ForEachNewestFirst(
		[&](CBaseEntity* entity) { *force += static_cast<CAvoidBox*>(entity)->BoxPush(start, delta, clearance); });
}

Vector ComputeAvoidancePush(CBaseEntity* entity, float clearance, float lookAhead)
{
	// Two vectors are needed, because each call overwrites its result instead of adding to it.
	Vector spheres, boxes;
	CAvoidSphere::ComputeAvoidanceForces(entity, clearance, lookAhead, &spheres);
	CAvoidBox::ComputeAvoidanceForces(entity, clearance, lookAhead, &boxes);
	return spheres + boxes;
}
