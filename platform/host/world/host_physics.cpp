/*
 * Owns the environments, pair tables, collision sets and collision models that callers hold as
 * plain pointers, and answers bounds and trace queries on the models. Each create call stores a
 * unique_ptr in a member container and returns the raw pointer, which holds until the matching
 * destroy call erases its entry. Queries on a model first look its address up among the owned
 * ones, and a pointer that matches none gets a fallback answer. Single-box queries work from the
 * joint bounds that BoxesToCollide computes once, while TraceCollide goes through the model's
 * separate boxes.
 */
#include "platform/host/world/host_physics.h"

#include <algorithm>
#include <cmath>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/host/world/host_worldmath.h"

// The records the game fills must keep the layout the game code was written against.
static_assert(sizeof(constraint_breakableparams_t) == 24, "breakable record");
static_assert(sizeof(constraint_hingeparams_t) == 64, "hinge record");
static_assert(sizeof(constraint_ballsocketparams_t) == 48, "ball-and-socket record");
static_assert(sizeof(constraint_fixedparams_t) == 72, "fixed record");
static_assert(sizeof(constraint_slidingparams_t) == 96, "sliding record");
static_assert(sizeof(constraint_pulleyparams_t) == 84, "pulley record");
static_assert(sizeof(constraint_lengthparams_t) == 56, "length record");
static_assert(sizeof(constraint_ragdollparams_t) == 180, "ragdoll record");
static_assert(sizeof(constraint_groupparams_t) == 12, "group record");

CHostPhysics::~CHostPhysics() = default;

IPhysicsEnvironment* CHostPhysics::CreateEnvironment()
{
	m_environments.push_back(std::make_unique<CHostPhysicsEnvironment>(*this));
	return m_environments.back().get();
}

// The search compares addresses only, so the argument is not dereferenced. Null is ignored
// silently; another pointer that matches nothing draws a warning.
void CHostPhysics::DestroyEnvironment(IPhysicsEnvironment* environment)
{
	auto it = std::find_if(m_environments.begin(), m_environments.end(),
						   [environment](const auto& e) { return e.get() == environment; });
	if (it == m_environments.end())
	{
		if (environment)
			Warning("DestroyEnvironment: not an environment of this physics engine\n");
		return;
	}
	m_environments.erase(it);
}

// Indices follow creation order and are not lasting: destroying environment 0 makes the former 1
// the new 0. An index out of range gives null.
CHostPhysicsEnvironment* CHostPhysics::Environment(int index) const
{
	return index >= 0 && index < static_cast<int>(m_environments.size()) ? m_environments[index].get() : nullptr;
}

IPhysicsPairSet* CHostPhysics::CreateObjectPairHash()
{
	m_pairHashes.push_back(std::make_unique<CHostObjectPairHash>());
	return m_pairHashes.back().get();
}

void CHostPhysics::DestroyObjectPairHash(IPhysicsPairSet* hash)
{
	auto it = std::find_if(m_pairHashes.begin(), m_pairHashes.end(), [hash](const auto& h) { return h.get() == hash; });
	if (it != m_pairHashes.end())
		m_pairHashes.erase(it);
	else if (hash)
		Warning("DestroyObjectPairHash: not a pair table of this physics engine\n");
}

// An id already in use returns its set as it is, and maxElementCount is then neither checked nor
// compared with that set's size.
IPhysicsCollisionSet* CHostPhysics::FindOrCreateCollisionSet(unsigned int id, int maxElementCount)
{
	auto it = m_collisionSets.find(id);
	if (it != m_collisionSets.end())
		return it->second.get();
	// Must come before the operator[] below, which inserts an entry: a refused id would otherwise
	// leave a null set that later lookups find.
	if (maxElementCount < 0 || maxElementCount > CHostCollisionSet::kMaxElements)
	{
		Warning("FindOrCreateCollisionSet: %d elements is outside 0..%d\n", maxElementCount,
				CHostCollisionSet::kMaxElements);
		return nullptr;
	}
	auto& slot = m_collisionSets[id];
	slot = std::make_unique<CHostCollisionSet>(maxElementCount);
	return slot.get();
}

IPhysicsCollisionSet* CHostPhysics::FindCollisionSet(unsigned int id)
{
	auto it = m_collisionSets.find(id);
	return it != m_collisionSets.end() ? it->second.get() : nullptr;
}

// ---------------------------------------------------------------------------
// Pair table and collision sets

void CHostObjectPairHash::AddObjectPair(void* object0, void* object1)
{
	// Keeps partner lists free of duplicates, so that a list's size is the object's pair count.
	if (IsObjectPairInHash(object0, object1))
		return;
	// Each pair is stored under both objects, so a lookup can start from either. An object paired
	// with itself is entered once.
	m_partners[object0].push_back(object1);
	if (object0 != object1)
		m_partners[object1].push_back(object0);
}

void CHostObjectPairHash::RemoveObjectPair(void* object0, void* object1)
{
	auto drop = [this](void* from, void* partner)
	{
		auto it = m_partners.find(from);
		if (it == m_partners.end())
			return;
		// An emptied list must take its key with it, because IsObjectInHash tests for the key
		// alone.
		auto& list = it->second;
		list.erase(std::remove(list.begin(), list.end(), partner), list.end());
		if (list.empty())
			m_partners.erase(it);
	};
	// For a self pair the first call already does the work and the second finds nothing to drop.
	// Removing a pair that was not added changes nothing.
	drop(object0, object1);
	drop(object1, object0);
}

bool CHostObjectPairHash::IsObjectPairInHash(void* object0, void* object1) const
{
	auto it = m_partners.find(object0);
	return it != m_partners.end() && std::find(it->second.begin(), it->second.end(), object1) != it->second.end();
}

void CHostObjectPairHash::RemoveAllPairsForObject(void* object)
{
	auto it = m_partners.find(object);
	if (it == m_partners.end())
		return;
	// A copy is needed: RemoveObjectPair shortens this same list and erases the map entry once it
	// is empty, which would invalidate a loop over the original.
	std::vector<void*> partners = it->second;
	for (void* partner : partners)
		RemoveObjectPair(object, partner);
}

bool CHostObjectPairHash::IsObjectInHash(void* object) const { return m_partners.count(object) != 0; }

int CHostObjectPairHash::GetPairCountForObject(void* object) const
{
	auto it = m_partners.find(object);
	return it != m_partners.end() ? static_cast<int>(it->second.size()) : 0;
}

// Returns how many partners were written, not how many exist: with 5 partners and maxCount 3 it
// writes the 3 added earliest and returns 3. GetPairCountForObject gives the full number.
int CHostObjectPairHash::GetPairListForObject(void* object, int maxCount, void** partners) const
{
	auto it = m_partners.find(object);
	if (it == m_partners.end() || !partners || maxCount <= 0)
		return 0;
	int count = std::min(maxCount, static_cast<int>(it->second.size()));
	std::copy(it->second.begin(), it->second.begin() + count, partners);
	return count;
}

// A full count by count table that starts all false, so no pair collides until Set says so. The
// factors are widened before multiplying, so the product is not computed in int.
CHostCollisionSet::CHostCollisionSet(int count)
	: m_count(count), m_collide(static_cast<size_t>(count) * static_cast<size_t>(count), false)
{
}

void CHostCollisionSet::Set(int index0, int index1, bool collide)
{
	if (index0 < 0 || index1 < 0 || index0 >= m_count || index1 >= m_count)
	{
		Warning("collision set: index pair (%d, %d) outside 0..%d\n", index0, index1, m_count - 1);
		return;
	}
	// Both orders are written to keep the table symmetric, since ShouldCollide reads just one.
	// With 4 elements, the pair (1, 3) sets entries 7 and 13.
	m_collide[static_cast<size_t>(index0) * m_count + index1] = collide;
	m_collide[static_cast<size_t>(index1) * m_count + index0] = collide;
}

bool CHostCollisionSet::ShouldCollide(int index0, int index1) const
{
	// Indices outside the set collide, whereas a pair inside it that was never set does not.
	if (index0 < 0 || index1 < 0 || index0 >= m_count || index1 >= m_count)
		return true;
	return m_collide[static_cast<size_t>(index0) * m_count + index1];
}

// ---------------------------------------------------------------------------
// Collision models

PhysicsShape* CHostPhysics::BBoxToCollide(const Vector& mins, const Vector& maxs)
{
	return BoxesToCollide({{mins, maxs}});
}

// Checks the boxes before building anything, so one bad box refuses the whole model. A box with
// equal minimum and maximum is accepted.
PhysicsShape* CHostPhysics::BoxesToCollide(const std::vector<PhysicsShape::Box>& boxes)
{
	if (boxes.empty())
		return nullptr;
	for (const PhysicsShape::Box& box : boxes)
	{
		const Vector& mins = box.mins;
		const Vector& maxs = box.maxs;
		// The finite tests are not redundant: comparisons with NaN are false, so a NaN bound would
		// pass the ordering tests.
		if (!IsFiniteVector(mins) || !IsFiniteVector(maxs) || mins.x > maxs.x || mins.y > maxs.y || mins.z > maxs.z)
		{
			Warning("BBoxToCollide: bad box (%g %g %g)-(%g %g %g)\n", mins.x, mins.y, mins.z, maxs.x, maxs.y,
					maxs.z);
			return nullptr;
		}
	}
	auto collide = std::make_unique<PhysicsShape>();
	collide->boxes = boxes;
	// The joint bounds start from the first box, not from zero, which would stretch a model lying
	// away from its origin. Boxes spanning 20..30 and 40..50 on x give 20..50.
	collide->mins = boxes[0].mins;
	collide->maxs = boxes[0].maxs;
	for (const PhysicsShape::Box& box : boxes)
	{
		for (int k = 0; k < 3; ++k)
		{
			collide->mins[k] = std::min(collide->mins[k], box.mins[k]);
			collide->maxs[k] = std::max(collide->maxs[k], box.maxs[k]);
		}
	}
	// DestroyCollide does not lower this counter, so a new model does not take over a destroyed
	// one's index.
	collide->index = m_nextCollideIndex++;
	m_collides.push_back(std::move(collide));
	return m_collides.back().get();
}

// A linear search over the owned models by address, so its cost grows with their number. It runs
// before a model's fields are read.
bool CHostPhysics::IsKnownCollide(const PhysicsShape* collide) const
{
	return collide &&
		   std::any_of(m_collides.begin(), m_collides.end(), [collide](const auto& c) { return c.get() == collide; });
}

void CHostPhysics::DestroyCollide(PhysicsShape* collide)
{
	auto it =
		std::find_if(m_collides.begin(), m_collides.end(), [collide](const auto& c) { return c.get() == collide; });
	if (it != m_collides.end())
		m_collides.erase(it);
	else if (collide)
		Warning("DestroyCollide: not a collision model of this physics engine\n");
}

void CHostPhysics::CollideGetAABB(Vector* mins, Vector* maxs, const PhysicsShape* collide, const Vector& origin,
								  const QAngle& angles)
{
	// The fallback is a box of no size at the origin. A null model gets it silently, an unknown
	// one or bad angles with a warning.
	Vector outMins = origin, outMaxs = origin;
	if (IsKnownCollide(collide) && IsFiniteAngles(angles))
	{
		Matrix3x4 toWorld;
		AnglesToMatrixWithPosition(angles, origin, toWorld);
		TransformBoundingBox(toWorld, collide->mins, collide->maxs, outMins, outMaxs);
	}
	else if (collide)
	{
		Warning("CollideGetAABB: unknown collision model or bad angles; answering a point\n");
	}
	if (mins)
		*mins = outMins;
	if (maxs)
		*maxs = outMaxs;
}

// The midpoint of the joint bounds, not weighted by the boxes: boxes spanning 0..10 and 20..30 on
// x give 15, in the gap between them.
void CHostPhysics::CollideGetMassCenter(const PhysicsShape* collide, Vector* outMassCenter)
{
	if (!outMassCenter)
		return;
	*outMassCenter = IsKnownCollide(collide) ? (collide->mins + collide->maxs) * 0.5f : Vector();
}

int CHostPhysics::CollideIndex(const PhysicsShape* collide) { return IsKnownCollide(collide) ? collide->index : -1; }

// Finds the corner of the joint bounds farthest along direction. The direction is turned into
// model space, where its signs alone choose the corner, so its length does not matter: local (1,
// -2, 0) picks maxs.x, mins.y and maxs.z. The corner is then taken back to world space.
Vector CHostPhysics::CollideGetExtent(const PhysicsShape* collide, const Vector& origin, const QAngle& angles,
									  const Vector& direction)
{
	if (!IsKnownCollide(collide) || !IsFiniteAngles(angles))
		return origin;
	Matrix3x4 toWorld;
	AnglesToMatrixWithPosition(angles, origin, toWorld);
	Vector localDirection;
	MatrixInverseRotateVector(direction, toWorld, localDirection);
	Vector corner;
	for (int i = 0; i < 3; ++i)
		corner[i] = localDirection[i] >= 0.0f ? collide->maxs[i] : collide->mins[i];
	Vector out;
	MatrixTransformPoint(corner, toWorld, out);
	return out;
}

void CHostPhysics::TraceBox(const Ray& ray, const PhysicsShape* collide, const Vector& origin, const QAngle& angles,
							TraceResult* trace)
{
	if (!trace)
		return;
	*trace = TraceResult();
	// Filled in before the checks, so an early return still reports the whole requested move.
	trace->startpos = ray.m_vecStart + ray.m_vecStartOffset;
	trace->endpos = trace->startpos + ray.m_vecDelta;
	if (!IsKnownCollide(collide) || !IsFiniteAngles(angles) || !IsFiniteVector(origin))
		return;
	Matrix3x4 toWorld;
	AnglesToMatrixWithPosition(angles, origin, toWorld);
	// The model is traced as one box, its joint bounds.
	TraceRayAgainstOBB(ray, toWorld, collide->mins, collide->maxs, 0.03125f, *trace);
}

// Sweeps the world-aligned box around the turned sweep model, not its exact shape, against each
// box of the other model.
void CHostPhysics::TraceCollide(const Vector& start, const Vector& end, const PhysicsShape* sweep,
								const QAngle& sweepAngles, const PhysicsShape* collide, const Vector& collideOrigin,
								const QAngle& collideAngles, TraceResult* trace)
{
	if (!trace)
		return;
	*trace = TraceResult();
	trace->startpos = start;
	trace->endpos = end;
	trace->fraction = 1.0f;
	if (!IsKnownCollide(sweep) || !IsKnownCollide(collide) || !IsFiniteAngles(sweepAngles) ||
		!IsFiniteAngles(collideAngles) || !IsFiniteVector(start) || !IsFiniteVector(end) ||
		!IsFiniteVector(collideOrigin))
		return;
	Vector sweepMins, sweepMaxs;
	CollideGetAABB(&sweepMins, &sweepMaxs, sweep, start, sweepAngles);
	// The ray runs through the centre of the swept bounds so that its extents are symmetric.
	// Bounds of 100..110 on x give centre 105 and half 5.
	const Vector centre = (sweepMins + sweepMaxs) * 0.5f;
	const Vector half = (sweepMaxs - sweepMins) * 0.5f;
	Ray ray;
	ray.Init(centre, centre + (end - start), -half, half);
	Matrix3x4 toWorld;
	AnglesToMatrixWithPosition(collideAngles, collideOrigin, toWorld);
	// The nearest hit of any of the model's boxes; inside one of them is inside the model.
	for (const PhysicsShape::Box& box : collide->boxes)
	{
		TraceResult hit;
		if (!TraceRayAgainstOBB(ray, toWorld, box.mins, box.maxs, 0.03125f, hit))
			continue;
		// A box the sweep starts in is let through even when its fraction is no smaller, so that
		// its solid flags are still recorded.
		if (hit.startsolid || hit.fraction < trace->fraction)
		{
			const bool startsolid = trace->startsolid || hit.startsolid;
			const bool allsolid = trace->allsolid || hit.allsolid;
			// On equal fractions the earlier box keeps its plane. The end position is measured
			// from start, not from the ray's centre: start 100, a move of 50 and fraction 0.5 give
			// 125.
			if (hit.fraction < trace->fraction)
			{
				trace->fraction = hit.fraction;
				trace->plane = hit.plane;
				trace->endpos = start + (end - start) * hit.fraction;
			}
			trace->startsolid = startsolid;
			trace->allsolid = allsolid;
		}
	}
}
