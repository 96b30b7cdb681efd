// Contacts of the reduced physics engine. After each internal step every awake
// object is tested against the others as the world bounds of its rotated boxes;
// overlapping pairs the game lets collide are pushed apart along the axis of
// least penetration, with an impulse from the two surfaces' elasticity and
// friction (a sphere's friction also turns it, so a spinning ball rolls). Static objects, shadows and sleeping objects are not pushed (a hard
// enough hit wakes a sleeping one). New contacts start touches, lost ones end
// them; an object at rest for a second falls asleep.
#include <algorithm>
#include <cmath>

#include "brodel1/math/mathlib.h"
#include "platform/host/world/host_physics.h"
#include "platform/host/world/host_worldmath.h"

namespace
{
// Boxes this close count as touching, so objects resting on each other stay in contact.
constexpr float kTouchSkin = 0.1f;
// Approach speeds below this are resting contacts: no bounce and no collision report.
constexpr float kRestingSpeed = 30.0f;
// A hit this hard wakes a sleeping object.
constexpr float kWakeSpeed = 30.0f;
// Below this speed an object is at rest.
constexpr float kRestSpeed = 2.0f;
// Objects still this deep in each other after a step ask the game whether to part them.
constexpr float kPenetrationDepth = 2.0f;
// Passes over the pairs in contact; more passes settle stacks in fewer steps.
constexpr int kVelocityPasses = 4;

// A rolling ball's resistance: the lever of the normal force that opposes its roll, per unit of radius.
constexpr float kRollingResistance = 0.12f;

// The lever from a moving sphere's centre to its contact point, for friction.
// Boxes never turn from a contact and have none.
struct RollingArm
{
	Vector arm;				   // centre to contact point
	float invInertia = 0.0f;   // 1 / (2/5 m r^2) of a solid ball
	float extraInvMass = 0.0f; // the spin's share of the contact point's response

	// The contact point's speed from a spin given in degrees a second.
	Vector PointVelocity(const Vector& angularDegrees) const
	{
		if (invInertia == 0.0f)
			return Vector();
		return CrossProduct(angularDegrees * (1.0f / kDegreesPerRadian), arm);
	}
	// The spin (degrees a second) an impulse at the contact point adds.
	Vector SpinChange(const Vector& impulse) const
	{
		return CrossProduct(arm, impulse) * (invInertia * kDegreesPerRadian);
	}
	// Rolling resistance: the ball's roll across the contact's normal slows by a
	// share of the normal impulse's lever, never past stopping.
	Vector ResistRolling(const Vector& angularDegrees, const Vector& normal, float normalImpulse) const
	{
		if (invInertia == 0.0f || normalImpulse <= 0.0f)
			return angularDegrees;
		const Vector spin = normal * DotProduct(angularDegrees, normal);
		const Vector roll = angularDegrees - spin;
		const float rate = roll.Length();
		const float slowing = kRollingResistance * normalImpulse * arm.Length() * invInertia * kDegreesPerRadian;
		if (rate <= slowing)
			return spin;
		return spin + roll * ((rate - slowing) / rate);
	}
};

// normalOut points from the object's centre toward the contact.
RollingArm SphereArm(const CHostPhysicsObject* object, float invMass, const Vector& normalOut)
{
	RollingArm out;
	const float radius = object->GetSphereRadius();
	if (radius <= 0.0f || invMass <= 0.0f)
		return out;
	out.arm = normalOut * radius;
	out.invInertia = 2.5f * invMass / (radius * radius);
	out.extraInvMass = 2.5f * invMass;
	return out;
}

class CHostCollisionData final : public IPhysicsCollisionData
{
public:
	CHostCollisionData(const Vector& point, const Vector& normal, const Vector& speed)
		: m_point(point), m_normal(normal), m_speed(speed)
	{
	}
	void GetSurfaceNormal(Vector& out) override { out = m_normal; }
	void GetContactPoint(Vector& out) override { out = m_point; }
	void GetContactSpeed(Vector& out) override { out = m_speed; }

private:
	Vector m_point, m_normal, m_speed;
};

bool Overlaps(const Vector& minsA, const Vector& maxsA, const Vector& minsB, const Vector& maxsB, float skin)
{
	return minsA.x <= maxsB.x + skin && minsB.x <= maxsA.x + skin && minsA.y <= maxsB.y + skin &&
		   minsB.y <= maxsA.y + skin && minsA.z <= maxsB.z + skin && minsB.z <= maxsA.z + skin;
}

float Combine(float a, float b) { return std::sqrt(std::max(0.0f, a) * std::max(0.0f, b)); }

// The deepest contact of two bodies' boxes: depth (negative within the skin),
// normal from a to b, and the middle of the overlap.
struct ContactGeometry
{
	bool found = false;
	float depth = -1e30f;
	Vector normal;
	Vector point;
};

// travelled: how far a moved relative to b in this step; the normal's side is
// the one a came from, so a fast object is pushed back, not through.
ContactGeometry Deepest(const PhysicsShape::Box* boxesA, size_t countA, const PhysicsShape::Box* boxesB,
						size_t countB, const Vector& travelled)
{
	ContactGeometry best;
	for (size_t i = 0; i < countA; ++i)
	{
		const PhysicsShape::Box& a = boxesA[i];
		for (size_t j = 0; j < countB; ++j)
		{
			const PhysicsShape::Box& b = boxesB[j];
			if (!Overlaps(a.mins, a.maxs, b.mins, b.maxs, kTouchSkin))
				continue;
			int axis = 0;
			float depth = 1e30f;
			for (int k = 0; k < 3; ++k)
			{
				float overlap = std::min(a.maxs[k], b.maxs[k]) - std::max(a.mins[k], b.mins[k]);
				if (overlap < depth)
				{
					depth = overlap;
					axis = k;
				}
			}
			if (best.found && depth <= best.depth)
				continue;
			best.found = true;
			best.depth = depth;
			best.normal.Init();
			float centreA = (a.mins[axis] + a.maxs[axis]) * 0.5f - travelled[axis];
			float centreB = (b.mins[axis] + b.maxs[axis]) * 0.5f;
			best.normal[axis] = centreB >= centreA ? 1.0f : -1.0f;
			for (int k = 0; k < 3; ++k)
				best.point[k] = (std::max(a.mins[k], b.mins[k]) + std::min(a.maxs[k], b.maxs[k])) * 0.5f;
		}
	}
	return best;
}
} // namespace

void CHostPhysicsObject::UpdateWorldBoxes()
{
	// Bit for bit the same placement gives the same boxes; NaN never compares equal, so it is made again.
	if (m_worldBoxesMade && m_worldBoxesPosition == m_position && m_worldBoxesAngles == m_angles)
		return;
	m_worldBoxes.clear();
	if (m_collide)
	{
		Matrix3x4 toWorld;
		AnglesToMatrixWithPosition(m_angles, m_position, toWorld);
		for (const PhysicsShape::Box& box : m_collide->boxes)
		{
			PhysicsShape::Box world;
			TransformBoundingBox(toWorld, box.mins, box.maxs, world.mins, world.maxs);
			m_worldBoxes.push_back(world);
		}
	}
	else
	{
		Vector r(m_radius, m_radius, m_radius);
		m_worldBoxes.push_back({m_position - r, m_position + r});
	}
	if (!m_worldBoxes.empty())
	{
		m_worldMins = m_worldBoxes[0].mins;
		m_worldMaxs = m_worldBoxes[0].maxs;
		for (size_t i = 1; i < m_worldBoxes.size(); ++i)
		{
			for (int k = 0; k < 3; ++k)
			{
				m_worldMins[k] = std::min(m_worldMins[k], m_worldBoxes[i].mins[k]);
				m_worldMaxs[k] = std::max(m_worldMaxs[k], m_worldBoxes[i].maxs[k]);
			}
		}
	}
	m_worldBoxesPosition = m_position;
	m_worldBoxesAngles = m_angles;
	m_worldBoxesMade = true;
}

void CHostPhysicsEnvironment::CollectBodies(std::vector<Body>& bodies)
{
	bodies.clear();
	std::vector<PhysicsShape::Box>& boxes = m_boxes;
	boxes.clear();
	for (const auto& owned : m_objects)
	{
		CHostPhysicsObject* o = owned.get();
		if (o->m_deleted || !o->m_collisions || o->m_fluid || o->m_trigger || (!o->m_collide && o->m_radius <= 0.0f))
			continue;
		// Most objects rest from one step to the next: their boxes are kept from the last.
		o->UpdateWorldBoxes();
		if (o->m_worldBoxes.empty())
			continue;
		Body body;
		body.object = o;
		body.firstBox = boxes.size();
		boxes.insert(boxes.end(), o->m_worldBoxes.begin(), o->m_worldBoxes.end());
		body.boxCount = o->m_worldBoxes.size();
		body.mins = o->m_worldMins;
		body.maxs = o->m_worldMaxs;
		body.active = o->IsActive();
		body.invMass = body.active && !o->m_hasShadow ? 1.0f / o->m_mass : 0.0f;
		body.canWake = !body.active && o->IsMoveable() && o->m_asleep && !o->m_hasShadow;
		bodies.push_back(body);
	}
}

bool CHostPhysicsEnvironment::ShouldCollidePair(CHostPhysicsObject* a, CHostPhysicsObject* b)
{
	if (!m_solver)
		return true;
	return m_solver->ShouldCollide(a, b, a->m_gameData, b->m_gameData) != 0;
}

void CHostPhysicsEnvironment::ResolvePair(Body& a, Body& b, float dt, bool firstPass)
{
	CHostPhysicsObject* objectA = a.object;
	CHostPhysicsObject* objectB = b.object;
	if (objectA->m_deleted || objectB->m_deleted)
		return;
	Vector travelled = (objectA->m_velocity - objectB->m_velocity) * dt;
	ContactGeometry contact =
		Deepest(&m_boxes[a.firstBox], a.boxCount, &m_boxes[b.firstBox], b.boxCount, travelled);
	if (!contact.found)
		return;
	const Vector& n = contact.normal;
	float approach = DotProduct(objectA->m_velocity - objectB->m_velocity, n);

	// A sleeping object hit hard enough wakes and takes part.
	for (Body* body : {&a, &b})
	{
		CHostPhysicsObject* o = body->object;
		if (body->invMass == 0.0f && o->IsMoveable() && o->m_asleep && !o->m_hasShadow && approach > kWakeSpeed)
		{
			o->Wake();
			body->active = true;
			body->invMass = 1.0f / o->m_mass;
		}
	}
	float totalInvMass = a.invMass + b.invMass;
	if (totalInvMass <= 0.0f)
		return;

	bool lowerFirst = objectA < objectB;
	PairState& pair = m_pairs[lowerFirst ? std::make_pair<const void*, const void*>(objectA, objectB)
										 : std::make_pair<const void*, const void*>(objectB, objectA)];
	if (firstPass)
	{
		if (!pair.objects[0])
		{
			pair.objects[0] = lowerFirst ? objectA : objectB;
			pair.objects[1] = lowerFirst ? objectB : objectA;
		}
		if (!ShouldCollidePair(objectA, objectB))
		{
			pair.contactPass = 0;
			pair.ignored = true;
			return;
		}
		pair.ignored = false;
	}
	else if (pair.ignored)
	{
		return;
	}
	pair.contactPass = m_contactPass;
	pair.point = contact.point;
	pair.normal = lowerFirst ? n : -n;

	if (firstPass && contact.depth > kPenetrationDepth && pair.touching && m_solver &&
		!m_solver->ShouldSolvePenetration(objectA, objectB, objectA->m_gameData, objectB->m_gameData, dt))
		return;

	bool report = firstPass && approach > kRestingSpeed && m_collisionEvents;
	CHostCollisionData data(contact.point, n, objectA->m_velocity - objectB->m_velocity);
	vcollisionevent_t event;
	if (report)
	{
		event.pObjects[0] = objectA;
		event.pObjects[1] = objectB;
		event.surfaceProps[0] = objectA->m_material;
		event.surfaceProps[1] = objectB->m_material;
		event.isCollision = true;
		event.isShadowCollision = objectA->m_hasShadow || objectB->m_hasShadow;
		event.deltaCollisionTime = m_stepTime - pair.lastCollision;
		event.collisionSpeed = approach;
		event.pInternalData = &data;
		m_collisionEvents->PreCollision(&event);
		if (objectA->m_deleted || objectB->m_deleted)
			return;
		approach = DotProduct(objectA->m_velocity - objectB->m_velocity, n);
	}

	float impulse = 0.0f;
	if (approach > 0.0f)
	{
		const surfacedata_t* surfaceA = m_physics.GetSurfaceData(objectA->m_material);
		const surfacedata_t* surfaceB = m_physics.GetSurfaceData(objectB->m_material);
		float elasticity =
			approach > kRestingSpeed ? Combine(surfaceA->physics.elasticity, surfaceB->physics.elasticity) : 0.0f;
		impulse = (1.0f + elasticity) * approach / totalInvMass;
		// Friction takes at most what the normal impulse allows off the sliding
		// speed of the contact points. A sphere's contact point also moves with its
		// spin, and the friction turns it: spin becomes rolling and rolling spin.
		const RollingArm armA = SphereArm(objectA, a.invMass, n);
		const RollingArm armB = SphereArm(objectB, b.invMass, -n);
		Vector relative = (objectA->m_velocity + armA.PointVelocity(objectA->m_angularVelocity)) -
						  (objectB->m_velocity + armB.PointVelocity(objectB->m_angularVelocity));
		Vector tangent = relative - n * DotProduct(relative, n);
		float slide = tangent.Length();
		Vector change = n * impulse;
		if (slide > 0.0f)
		{
			float friction = Combine(surfaceA->physics.friction, surfaceB->physics.friction);
			const float tangentMass = totalInvMass + armA.extraInvMass + armB.extraInvMass;
			float tangentImpulse = std::min(slide / tangentMass, friction * impulse);
			const Vector tangentChange = tangent * (tangentImpulse / slide);
			change += tangentChange;
			objectA->m_angularVelocity += armA.SpinChange(-tangentChange);
			objectB->m_angularVelocity += armB.SpinChange(tangentChange);
		}
		objectA->m_velocity -= change * a.invMass;
		objectB->m_velocity += change * b.invMass;
		objectA->m_angularVelocity = armA.ResistRolling(objectA->m_angularVelocity, n, impulse);
		objectB->m_angularVelocity = armB.ResistRolling(objectB->m_angularVelocity, n, impulse);
	}
	if (contact.depth > 0.0f)
	{
		Vector push = n * (contact.depth / totalInvMass);
		Vector moveA = push * -a.invMass, moveB = push * b.invMass;
		objectA->m_position += moveA;
		objectB->m_position += moveB;
		// Later pairs of this pass see the bodies where they are now.
		for (size_t i = 0; i < a.boxCount; ++i)
		{
			m_boxes[a.firstBox + i].mins += moveA;
			m_boxes[a.firstBox + i].maxs += moveA;
		}
		for (size_t i = 0; i < b.boxCount; ++i)
		{
			m_boxes[b.firstBox + i].mins += moveB;
			m_boxes[b.firstBox + i].maxs += moveB;
		}
		a.mins += moveA;
		a.maxs += moveA;
		b.mins += moveB;
		b.maxs += moveB;
	}
	if (firstPass)
		pair.force = 0.0f;
	pair.force += dt > 0.0f ? impulse / dt : 0.0f;

	if (report)
	{
		pair.lastCollision = m_stepTime;
		m_collisionEvents->PostCollision(&event);
	}
}

namespace
{
// The broad phase's cells, flat over x and y (as the spatial partition's).
constexpr float kBroadCell = 256.0f;
// A body over more cells than this along an axis, or this far out, is tested against every other.
constexpr int kMaxCellSpan = 16;
constexpr float kMaxCellCoordinate = 1.0e7f;

// The floor by truncation (the cells of bounds within kMaxCellCoordinate stay far inside an int).
int CellOf(float coordinate)
{
	const float scaled = coordinate / kBroadCell;
	int cell = static_cast<int>(scaled);
	if (static_cast<float>(cell) > scaled)
		--cell;
	return cell;
}

uint64_t CellKey(int x, int y)
{
	return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
}

// A body's bounds grown by the skin, so that two bodies within it of each other share a cell.
void LooseBounds(const Vector& mins, const Vector& maxs, float* lo, float* hi)
{
	lo[0] = mins.x - kTouchSkin, lo[1] = mins.y - kTouchSkin;
	hi[0] = maxs.x + kTouchSkin, hi[1] = maxs.y + kTouchSkin;
}
} // namespace

void CHostPhysicsEnvironment::FindOverlappingPairs()
{
	m_cellEntries.clear();
	m_wideBodies.clear();
	m_overlapping.clear();
	// Neither able to move this step (static, held still, or asleep past waking): no contact is resolved.
	auto takesPart = [](const Body& body) { return body.active || body.canWake; };
	auto test = [&](size_t i, size_t j)
	{
		const Body& a = m_bodies[i];
		const Body& b = m_bodies[j];
		if ((takesPart(a) || takesPart(b)) && Overlaps(a.mins, a.maxs, b.mins, b.maxs, kTouchSkin))
			m_overlapping.emplace_back(std::min(i, j), std::max(i, j));
	};
	// A few bodies are tested pair by pair: cheaper than their cells, and the same pairs, as
	// two bodies that overlap within the skin share a cell.
	constexpr size_t kPairwiseBodies = 16;
	if (m_bodies.size() <= kPairwiseBodies)
	{
		for (size_t i = 0; i < m_bodies.size(); ++i)
		{
			if (std::isnan(m_bodies[i].mins.x) || std::isnan(m_bodies[i].maxs.x))
				continue;
			for (size_t j = i + 1; j < m_bodies.size(); ++j)
				if (!std::isnan(m_bodies[j].mins.x) && !std::isnan(m_bodies[j].maxs.x))
					test(i, j);
		}
		return;
	}
	for (size_t i = 0; i < m_bodies.size(); ++i)
	{
		const Body& body = m_bodies[i];
		if (std::isnan(body.mins.x) || std::isnan(body.maxs.x)) // such bounds overlap nothing
			continue;
		float lo[2], hi[2];
		LooseBounds(body.mins, body.maxs, lo, hi);
		bool wide = false;
		for (int k = 0; k < 2; ++k)
			wide = wide || !(std::fabs(lo[k]) < kMaxCellCoordinate && std::fabs(hi[k]) < kMaxCellCoordinate) ||
				   CellOf(hi[k]) - CellOf(lo[k]) >= kMaxCellSpan;
		if (wide)
		{
			m_wideBodies.push_back(i);
			continue;
		}
		for (int x = CellOf(lo[0]); x <= CellOf(hi[0]); ++x)
			for (int y = CellOf(lo[1]); y <= CellOf(hi[1]); ++y)
				m_cellEntries.emplace_back(CellKey(x, y), static_cast<uint32_t>(i));
	}
	std::sort(m_cellEntries.begin(), m_cellEntries.end());

	for (size_t first = 0; first < m_cellEntries.size();)
	{
		size_t end = first + 1;
		while (end < m_cellEntries.size() && m_cellEntries[end].first == m_cellEntries[first].first)
			++end;
		const uint64_t cell = m_cellEntries[first].first;
		for (size_t p = first; p < end; ++p)
		{
			const Body& a = m_bodies[m_cellEntries[p].second];
			float loA[2], hiA[2];
			LooseBounds(a.mins, a.maxs, loA, hiA);
			for (size_t q = p + 1; q < end; ++q)
			{
				const Body& b = m_bodies[m_cellEntries[q].second];
				float loB[2], hiB[2];
				LooseBounds(b.mins, b.maxs, loB, hiB);
				// A pair sharing several cells is taken in one: where their overlap starts.
				if (CellKey(CellOf(std::max(loA[0], loB[0])), CellOf(std::max(loA[1], loB[1]))) != cell)
					continue;
				test(m_cellEntries[p].second, m_cellEntries[q].second);
			}
		}
		first = end;
	}
	m_wide.assign(m_bodies.size(), 0);
	for (size_t i : m_wideBodies)
		m_wide[i] = 1;
	for (size_t i : m_wideBodies)
	{
		for (size_t j = 0; j < m_bodies.size(); ++j)
		{
			// Two wide bodies meet once; NaN bounds meet nothing.
			if (j == i || (m_wide[j] && j < i) || std::isnan(m_bodies[j].mins.x) || std::isnan(m_bodies[j].maxs.x))
				continue;
			test(i, j);
		}
	}
	std::sort(m_overlapping.begin(), m_overlapping.end());
}

void CHostPhysicsEnvironment::SolveContacts(float dt)
{
	CollectBodies(m_bodies);
	// A pair is in contact in this pass when it was stamped with it: no walk clears the last pass's.
	++m_contactPass;

	// The pairs whose bounds overlap, taken in the order of a walk over every pair (i, then
	// each j above it): a wake in one pair decides whether a later pair of still bodies is looked at.
	FindOverlappingPairs();
	const std::vector<std::pair<size_t, size_t>>& overlapping = m_overlapping;

	std::vector<std::pair<size_t, size_t>>& candidates = m_candidates;
	candidates.clear();
	for (const auto& [i, j] : overlapping)
	{
		Body& a = m_bodies[i];
		Body& b = m_bodies[j];
		if (!a.active && !b.active)
			continue;
		// The moving one first, so normals point from it.
		if (a.active)
			ResolvePair(a, b, dt, true);
		else
			ResolvePair(b, a, dt, true);
		candidates.emplace_back(a.active ? i : j, a.active ? j : i);
	}
	for (int pass = 1; pass < kVelocityPasses; ++pass)
		for (const auto& c : candidates)
			ResolvePair(m_bodies[c.first], m_bodies[c.second], dt, false);

	ReportTouches();
	UpdateFluids();
	UpdateTriggers();
	UpdateSleep(dt);
}

void CHostPhysicsEnvironment::ReportTouches()
{
	// Touch reports may destroy objects; those only get marked while the step runs.
	std::vector<std::pair<const void*, const void*>> ended;
	for (auto& entry : m_pairs)
	{
		PairState& pair = entry.second;
		CHostPhysicsObject* a = pair.objects[0];
		CHostPhysicsObject* b = pair.objects[1];
		if (!a || !b || a->m_deleted || b->m_deleted)
		{
			ended.push_back(entry.first);
			continue;
		}
		// A pair of objects that are both still was not looked at: it stays as it was.
		const bool contact = pair.contactPass == m_contactPass;
		bool lookedAt = a->IsActive() || b->IsActive() || contact;
		if (!lookedAt)
			continue;
		if (contact && !pair.touching)
		{
			pair.touching = true;
			if (m_collisionEvents)
			{
				CHostCollisionData data(pair.point, pair.normal, Vector());
				m_collisionEvents->StartTouch(a, b, &data);
			}
		}
		else if (!contact)
		{
			if (pair.touching && m_collisionEvents)
			{
				CHostCollisionData data{Vector(), Vector(), Vector()};
				m_collisionEvents->EndTouch(a, b, &data);
			}
			ended.push_back(entry.first);
		}
	}
	for (const auto& key : ended)
		m_pairs.erase(key);

	// The contacts a snapshot walks: those of the pairs now touching.
	for (auto& owned : m_objects)
		owned->m_contacts.clear();
	for (auto& entry : m_pairs)
	{
		PairState& pair = entry.second;
		if (!pair.touching || pair.objects[0]->m_deleted || pair.objects[1]->m_deleted)
			continue;
		pair.objects[0]->m_contacts.push_back({pair.objects[1], pair.point, pair.normal, pair.force});
		pair.objects[1]->m_contacts.push_back({pair.objects[0], pair.point, -pair.normal, pair.force});
	}
}

void CHostPhysicsEnvironment::UpdateFluids()
{
	if (m_fluidControllers.empty() && !m_anyInFluid)
		return;
	m_anyInFluid = false;
	for (size_t i = 0; i < m_objects.size(); ++i)
	{
		CHostPhysicsObject* o = m_objects[i].get();
		if (o->m_deleted || o->m_fluid || (!o->IsActive() && o->m_inFluids.empty()))
			continue;
		std::vector<IPhysicsFluidController*> now;
		for (const auto& fluid : m_fluidControllers)
		{
			if (InFluid(*fluid, o))
				now.push_back(fluid.get());
		}
		std::vector<IPhysicsFluidController*> before = o->m_inFluids;
		o->m_inFluids = now;
		m_anyInFluid = m_anyInFluid || !now.empty();
		if (!m_collisionEvents)
			continue;
		for (IPhysicsFluidController* fluid : before)
			if (std::find(now.begin(), now.end(), fluid) == now.end() && !o->m_deleted)
				m_collisionEvents->FluidEndTouch(o, fluid);
		for (IPhysicsFluidController* fluid : now)
			if (std::find(before.begin(), before.end(), fluid) == before.end() && !o->m_deleted)
				m_collisionEvents->FluidStartTouch(o, fluid);
	}
}

bool CHostPhysicsEnvironment::InFluid(const CHostFluidController& fluid, const CHostPhysicsObject* object) const
{
	// The fluid fills its volume's box.
	CHostPhysicsObject* volume = Find(fluid.m_object);
	if (!volume || !volume->m_collide)
		return false;
	Vector mins, maxs;
	m_physics.CollideGetAABB(&mins, &maxs, volume->m_collide, volume->m_position, volume->m_angles);
	// The centre, not the origin: a model's origin is often at its base, and a
	// base resting on the floor where a pool's bottom starts would slip in and
	// out of the fluid with every rounding of its resting height.
	Vector low, high;
	WorldBox(object, low, high);
	const Vector point = (low + high) * 0.5f;
	return point.x >= mins.x && point.x <= maxs.x && point.y >= mins.y && point.y <= maxs.y && point.z >= mins.z &&
		   point.z <= maxs.z;
}

void CHostPhysicsEnvironment::WakeObjectsInFluid(const CHostFluidController& fluid)
{
	for (size_t i = 0; i < m_objects.size(); ++i)
	{
		CHostPhysicsObject* o = m_objects[i].get();
		if (!o->m_deleted && !o->m_fluid && o->IsAsleep() && o->IsMoveable() && InFluid(fluid, o))
			o->Wake();
	}
}

void CHostPhysicsEnvironment::WorldBox(const CHostPhysicsObject* object, Vector& mins, Vector& maxs) const
{
	if (object->m_collide)
	{
		m_physics.CollideGetAABB(&mins, &maxs, object->m_collide, object->m_position, object->m_angles);
		return;
	}
	Vector extent(object->m_radius, object->m_radius, object->m_radius);
	mins = object->m_position - extent;
	maxs = object->m_position + extent;
}

void CHostPhysicsEnvironment::UpdateTriggers()
{
	std::vector<std::pair<CHostPhysicsObject*, std::pair<Vector, Vector>>> triggers;
	for (const auto& owned : m_objects)
	{
		CHostPhysicsObject* t = owned.get();
		if (t->m_trigger && !t->m_deleted && t->m_collisions)
		{
			Vector mins, maxs;
			WorldBox(t, mins, maxs);
			triggers.push_back({t, {mins, maxs}});
		}
	}
	if (triggers.empty() && !m_anyInTrigger)
		return;
	m_anyInTrigger = false;
	for (size_t i = 0; i < m_objects.size(); ++i)
	{
		CHostPhysicsObject* o = m_objects[i].get();
		if (o->m_deleted || o->m_trigger || o->m_fluid || o->m_static || (!o->IsActive() && o->m_inTriggers.empty()))
			continue;
		Vector mins, maxs;
		WorldBox(o, mins, maxs);
		std::vector<IPhysicsObject*> now;
		for (const auto& trigger : triggers)
		{
			const Vector& low = trigger.second.first;
			const Vector& high = trigger.second.second;
			if (mins.x <= high.x && maxs.x >= low.x && mins.y <= high.y && maxs.y >= low.y && mins.z <= high.z &&
				maxs.z >= low.z)
				now.push_back(trigger.first);
		}
		std::vector<IPhysicsObject*> before = o->m_inTriggers;
		o->m_inTriggers = now;
		m_anyInTrigger = m_anyInTrigger || !now.empty();
		if (!m_collisionEvents)
			continue;
		// A trigger switched off or made an ordinary object is left; one destroyed is dropped unannounced.
		for (IPhysicsObject* trigger : before)
		{
			CHostPhysicsObject* live = Find(trigger);
			if (live && !live->m_deleted && std::find(now.begin(), now.end(), trigger) == now.end() && !o->m_deleted)
				m_collisionEvents->ObjectLeaveTrigger(trigger, o);
		}
		for (IPhysicsObject* trigger : now)
			if (std::find(before.begin(), before.end(), trigger) == before.end() && !o->m_deleted)
				m_collisionEvents->ObjectEnterTrigger(trigger, o);
	}
}

void CHostPhysicsEnvironment::UpdateSleep(float dt)
{
	for (size_t i = 0; i < m_objects.size(); ++i)
	{
		CHostPhysicsObject* o = m_objects[i].get();
		if (!o->IsActive() || o->m_hasShadow)
			continue;
		if (o->m_controlled || o->m_velocity.Length() >= kRestSpeed)
		{
			o->m_restTime = 0.0f;
			continue;
		}
		o->m_restTime += dt;
		if (o->m_restTime < kSleepTime)
			continue;
		o->m_velocity.Init();
		o->m_angularVelocity.Init();
		o->m_restTime = 0.0f;
		o->Sleep();
	}
}

void CHostPhysicsEnvironment::ForgetPairs(const CHostPhysicsObject* object)
{
	for (auto it = m_pairs.begin(); it != m_pairs.end();)
	{
		PairState& pair = it->second;
		if (pair.objects[0] != object && pair.objects[1] != object)
		{
			++it;
			continue;
		}
		CHostPhysicsObject* other = pair.objects[0] == object ? pair.objects[1] : pair.objects[0];
		if (other && !other->m_deleted)
			other->Wake();
		// While the step runs its passes walk the pairs; they drop the pair themselves.
		if (m_inSimulation)
			++it;
		else
			it = m_pairs.erase(it);
	}
}
