#include "server/world/toss.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/random.h"
#include "server/entity/baseentity.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util_trace.h"
#include "shared/movement/movement_vars.h"

extern ConVar r_visualizetraces;

namespace
{
constexpr unsigned int kMaskWorld = 0x400B;           // solid, window, grate, movable
constexpr unsigned int kMaskWorldNoGrate = 0x4003;    // solid, window, movable
constexpr unsigned int kMaskWorldAndNPCs = 0x0200400B;
constexpr unsigned int kMaskWorldNoGrateAndNPCs = 0x02004003;
constexpr unsigned int kMaskSight = 0x4081;
constexpr int kCollisionGroupNone = 0;
// A target this far above the thrower is out of reach of any lob.
constexpr float kMaxTossRise = 500.0f;
constexpr float kCeilingProbe = 300.0f;
constexpr float kCeilingClearance = 15.0f;
constexpr float kShortestRise = 0.1f;
constexpr int kVisiblePointTries = 5;
constexpr int kFullySubmerged = 3;

bool LineClear(const Vector& start, const Vector& end, unsigned int mask, CBaseEntity* ignore)
{
	TraceResult trace;
	UTIL_TraceLine(start, end, mask, ignore, kCollisionGroupNone, &trace);
	return trace.fraction == 1.0f;
}

// Without hull bounds there is no hull to test.
bool HullClear(const Vector& start, const Vector& end, const Vector* mins, const Vector* maxs, unsigned int mask,
			   CBaseEntity* ignore)
{
	if (!mins || !maxs)
		return true;
	TraceResult trace;
	UTIL_TraceHull(start, end, *mins, *maxs, mask, ignore, kCollisionGroupNone, &trace);
	return !(trace.fraction < 1.0f);
}

// The narrow draw first, then the wide one.
float RandomScatter(float half)
{
	const float narrow = enginerandom->RandomFloat(-half, half);
	return narrow + enginerandom->RandomFloat(-2.0f * half, 2.0f * half);
}
} // namespace

Vector ComputeTossVelocity(CBaseEntity* thrower, const Vector& start, const Vector& targetIn, float heightRatio,
						   float gravityScale, bool randomize, const Vector* hullMins, const Vector* hullMaxs)
{
	const float gravity = sv_gravity.GetFloat() * gravityScale;
	// No gravity, no lob: the times below divide by it.
	if (!(gravity > 0.0f) || targetIn.z - start.z > kMaxTossRise)
		return vec3_origin;

	Vector target = targetIn;
	if (randomize && thrower)
	{
		Vector forward, right;
		AnglesToVectors(thrower->GetLocalAngles(), &forward, &right, nullptr);
		target += right * RandomScatter(8.0f);
		target += forward * RandomScatter(8.0f);
	}

	// The apex sits under whatever ceiling is over the midpoint.
	Vector midpoint = start + (target - start) * 0.5f;
	TraceResult ceiling;
	UTIL_TraceLine(midpoint, midpoint + Vector(0, 0, kCeilingProbe), kMaskWorld, thrower, kCollisionGroupNone, &ceiling);
	midpoint.z = ceiling.endpos.z;
	if (ceiling.fraction != 1.0f)
		midpoint.z -= kCeilingClearance;

	if (heightRatio != -1.0f)
	{
		const float maxHeight = (target - start).Length() * heightRatio;
		const float higherEnd = std::max(start.z, target.z);
		if (midpoint.z > higherEnd + maxHeight)
			midpoint.z = higherEnd + maxHeight;
	}
	if (midpoint.z < start.z || midpoint.z < target.z)
		return vec3_origin;

	const float timeUp = std::sqrt((midpoint.z - start.z) / (0.5f * gravity));
	if (timeUp < kShortestRise)
		return vec3_origin;
	const float timeDown = std::sqrt((midpoint.z - target.z) / (0.5f * gravity));

	Vector velocity = (target - start) / (timeUp + timeDown);
	velocity.z = gravity * timeUp;

	Vector apex = start + velocity * timeUp;
	apex.z = midpoint.z;
	if (!LineClear(start, apex, kMaskWorldNoGrateAndNPCs, thrower) || !LineClear(target, apex, kMaskWorldNoGrate, thrower) ||
		!HullClear(start, apex, hullMins, hullMaxs, kMaskWorldNoGrateAndNPCs, thrower))
		return vec3_origin;
	return velocity;
}

Vector ComputeThrowVelocity(CBaseEntity* thrower, const Vector& start, const Vector& target, float speed,
							float gravityScale, const Vector* hullMins, const Vector* hullMaxs)
{
	const float gravity = sv_gravity.GetFloat() * gravityScale;
	Vector velocity = target - start;
	// Without speed, or with nowhere to go, the time below is not a number; so is a gravity
	// the console set to something that is no number. Without gravity the throw flies straight.
	const float time = speed > 0.0f ? velocity.Length() / speed : 0.0f;
	if (!std::isfinite(gravity) || !(time > 0.0f) || !std::isfinite(time))
		return vec3_origin;

	velocity = velocity / time;
	velocity.z += gravity * time * 0.5f;

	Vector apex = start + (target - start) * 0.5f;
	const float half = time * 0.5f;
	apex.z += 0.5f * gravity * half * half;
	if (!LineClear(start, apex, kMaskWorldAndNPCs, thrower) || !LineClear(target, apex, kMaskWorld, thrower) ||
		!HullClear(start, apex, hullMins, hullMaxs, kMaskWorldAndNPCs, thrower))
		return vec3_origin;
	return velocity;
}

bool FindVisiblePointOnEntity(CBaseEntity* viewer, CBaseEntity* target, Vector* point, float inset)
{
	// Through the water's surface nobody sees: under water only what is wet, above it only what is not all under.
	const bool viewerUnder = viewer->GetWaterLevel() == kFullySubmerged;
	if (viewerUnder ? target->GetWaterLevel() == 0 : target->GetWaterLevel() == kFullySubmerged)
		return false;

	const Vector eye = viewer->EyePosition();
	const Vector& mins = target->CollisionProp()->OBBMins();
	const Vector& maxs = target->CollisionProp()->OBBMaxs();
	for (int i = 0; i < kVisiblePointTries; ++i)
	{
		Vector candidate = target->GetAbsOrigin();
		for (int axis = 0; axis < 3; ++axis)
			candidate[axis] += enginerandom->RandomFloat(mins[axis] + inset, maxs[axis] - inset);
		TraceResult trace;
		UTIL_TraceLine(eye, candidate, kMaskSight, viewer, kCollisionGroupNone, &trace);
		if (r_visualizetraces.GetInt())
			DebugOverlay_Line(eye, trace.endpos, 255, 0, 0, true, -1.0f);
		if (trace.fraction == 1.0f)
		{
			if (point)
				*point = candidate;
			return true;
		}
	}
	return false;
}
