/*
 * Works out whether an NPC's collision box could get from one point to another by walking,
 * jumping, flying or climbing, and what would stop it where, without moving the NPC. A request is
 * sent by navigation type to one limit routine, which fills in the caller's trace record. Walking
 * finds the floor under the start and then advances in short steps, each tested forward, over and
 * down. The probe changes shared state while it works (the ignore-transients flag, the trace list,
 * the ignore times of overlapped entities) and undoes it before returning, so an early return in
 * between would leave it behind.
 */
#include "server/ai_navigation/ai_moveprobe.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/server_clock.h"
#include "shared/entity/entity_consts.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/physics/physics_hook.h"
#include "server/physics/props.h"
#include "server/player/player.h"
#include "server/world/func_brush.h"
#include "server/world/world.h"
#include "shared/movement/movement_vars.h"

extern ConVar r_visualizetraces;

// Clearance above the floor, in units. Forward traces start this much higher, so that the box does
// not catch on the surface it stands on, and the end of each step is raised by it again.
float g_AIMoveHeightEpsilon = 0.0625f;
ConVar test_nav_opt("test_nav_opt", "1");

namespace
{
// Longest piece of ground tested at once. Floor is looked for at the end of each piece, so a
// larger value could pass over a narrow gap.
constexpr float kMaxStepLength = 16.0f;
// Bounds how often one step is tried again after an overlapped entity has been set to be ignored.
constexpr int kStepAttempts = 16;
// Serves both as the first search step for jump heights and as the height a usable jump must stay
// below.
constexpr float kJumpSearchLimit = 1024.0f;
constexpr int SF_NPC_NO_TRIANGULATE_OR_FOOTPRINT = 0x10;
constexpr int bits_CAP_SKIP_NAV_GROUND_CHECK = 0x80;

ConVar ai_moveprobe_debug("ai_moveprobe_debug", "0");
ConVar ai_moveprobe_jump_debug("ai_moveprobe_jump_debug", "0");
ConVar ai_moveprobe_usetracelist("ai_moveprobe_usetracelist", "0");

CBaseEntity* World() { return GetWorldEntity(); }

CBaseEntity* HitEntity(const TraceResult& trace) { return UTIL_EntityFromHandle(trace.m_pEnt); }

// Three lines through the point, each the size long.
void DrawCross(const Vector& point, float size, int r, int g, int b, float duration)
{
	const float half = size * 0.5f;
	for (const Vector& axis : {Vector(half, 0, 0), Vector(0, half, 0), Vector(0, 0, half)})
		DebugOverlay_Line(point - axis, point + axis, r, g, b, true, duration);
}

// A player's vehicle stands for the player as a move's target.
bool IsVehicleOf(CBaseEntity* target, CBaseEntity* obstruction)
{
	auto* player = target->IsPlayer() ? static_cast<CBasePlayer*>(target) : nullptr;
	return obstruction && player && player->m_hVehicle.Get() == obstruction;
}

// Accepts values from 0 up to but not including 1. Others leave the setting alone, and the value
// in force is printed either way. Text that is not a number reads as 0 through atof and so sets 0.
void CC_AI_SetMoveHeightEpsilon()
{
	if (!engine || engine->Cmd_Argc() < 2)
		return;
	const float value = static_cast<float>(std::atof(engine->Cmd_Argv(1)));
	if (value >= 0.0f && value < 1.0f)
		g_AIMoveHeightEpsilon = value;
	Msg("Epsilon now %f\n", g_AIMoveHeightEpsilon);
}
ConCommand ai_set_move_height_epsilon("ai_set_move_height_epsilon", CC_AI_SetMoveHeightEpsilon,
									  "Set how high AI bumps up ground walkers when checking steps");
} // namespace

// --- filter ------------------------------------------------------------------------------------

CTraceFilterNav::CTraceFilterNav(CAI_BaseNPC* npc, bool ignoreTransients, int collisionGroup)
	: CTraceFilterSimple(npc, collisionGroup), m_pProber(npc), m_bIgnoreTransients(ignoreTransients),
	  m_bCheckCollisionTable(npc && g_EntityCollisionHash && g_EntityCollisionHash->IsObjectInHash(npc))
{
}

// Returns false for what this NPC's probes should pass through and leaves the rest to the base
// filter. The special cases need both an entity and a prober; without either, the base filter
// decides alone.
bool CTraceFilterNav::ShouldHitEntity(IHandleEntity* handle, int contentsMask)
{
	CBaseEntity* entity = UTIL_EntityFromHandle(handle);
	if (entity && m_pProber)
	{
		if (entity == m_pProber)
			return false;
		// A brush that names an excluded NPC class does not block probes by an NPC of exactly that
		// class.
		if (const char* excluded = FuncBrushExcludedNPCClass(entity))
			if (!std::strcmp(excluded, m_pProber->GetClassname()))
				return false;
		if (m_bIgnoreTransients && (entity->IsPlayer() || entity->IsNPC()))
			return false;
		if (entity->IsPlayer() && m_pProber->IsInScriptOrScene())
			return false;
		// TestGroundMove makes use of this by setting the time to FLT_MAX on entities the NPC
		// already overlaps, which hides them from the traces that follow.
		if (entity->m_flNavIgnoreUntilTime >= Now())
			return false;
		// Whether the prober has an entry in the collision hash was settled when the filter was
		// built, so the pair lookup is skipped for NPCs without one.
		if (m_bCheckCollisionTable && PhysEntityCollisionsAreDisabled(m_pProber, entity))
			return false;
	}
	return CTraceFilterSimple::ShouldHitEntity(handle, contentsMask);
}

// --- probe -------------------------------------------------------------------------------------

DATA_BEGIN_PLAIN(CAI_MoveProbe)
DATA_FIELD(m_bIgnoreTransientEntities, FIELD_BOOLEAN)
DATA_END()

CAI_MoveProbe::CAI_MoveProbe(CAI_BaseNPC* outer) : CAI_Component(outer) {}

// These boxes come from the hull type, while the WorldAlign pair comes from the entity's own
// collision bounds. The step, floor and jump traces use the latter; CheckStandPosition falls back
// to the hull type when those bounds are empty.
const Vector& CAI_MoveProbe::GetHullMins() const { return AI_HullMins(GetOuter()->GetHullType()); }
const Vector& CAI_MoveProbe::GetHullMaxs() const { return AI_HullMaxs(GetOuter()->GetHullType()); }
const Vector& CAI_MoveProbe::WorldAlignMins() const { return GetOuter()->CollisionProp()->OBBMins(); }
const Vector& CAI_MoveProbe::WorldAlignMaxs() const { return GetOuter()->CollisionProp()->OBBMaxs(); }

float CAI_MoveProbe::NPCStepHeight() const { return GetOuter()->GetMoveConstantA(); }

// Taller while the navigator steps up onto a player or a physics object it stands against.
float CAI_MoveProbe::StepHeightFactor() const
{
	const CAI_Navigator* navigator = GetOuter()->GetNavigator();
	return navigator ? navigator->GetStepHeightFactor() : 1.0f;
}

// A null blocker counts as the world, as does entity index 0. NPCs get a status of their own, so
// that callers can tell them from other entities.
int CAI_MoveProbe::ComputeBlockerMoveStatus(CBaseEntity* blocker)
{
	if (blocker && blocker->IsNPC())
		return MOVE_STATUS_BLOCKED_NPC;
	if (!blocker || blocker->entindex() == 0)
		return MOVE_STATUS_BLOCKED_WORLD;
	return MOVE_STATUS_BLOCKED_ENTITY;
}

// Ground moves ignore height: for a delta of (30, 40, 100) walking gives 50, while the other kinds
// give about 111.8.
float CAI_MoveProbe::ComputeMoveDistance(NavigationKind navType, const Vector& start, const Vector& end)
{
	const Vector delta = end - start;
	return navType == NAV_GROUND ? delta.Length2D() : delta.Length();
}

// Writes the unit direction and returns the length it had before normalizing, flattened for ground
// moves in the same way as the distance.
float CAI_MoveProbe::ComputeMoveDirection(NavigationKind navType, const Vector& start, const Vector& end,
										  Vector* direction)
{
	*direction = end - start;
	if (navType == NAV_GROUND)
		direction->z = 0.0f;
	return NormalizeVector(*direction);
}

void CAI_MoveProbe::TraceLine(const Vector& start, const Vector& end, unsigned int mask, bool useCollisionGroup,
							  TraceResult* trace) const
{
	CTraceFilterNav filter(GetOuter(), m_bIgnoreTransientEntities,
						   useCollisionGroup ? GetOuter()->GetCollisionGroup() : 0);
	UTIL_TraceLine(start, end, mask, &filter, trace);
}

// While the trace list holds entries, the trace is run against that list alone, so whoever fills
// it must make its box cover all traces made before it is reset. With an empty list this is an
// ordinary hull trace.
void CAI_MoveProbe::TraceHull(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs,
							  unsigned int mask, TraceResult* trace) const
{
	CTraceFilterNav filter(GetOuter(), m_bIgnoreTransientEntities, GetOuter()->GetCollisionGroup());
	if (m_TraceListData.IsEmpty())
	{
		UTIL_TraceHull(start, end, mins, maxs, mask, &filter, trace);
	}
	else
	{
		Ray ray;
		ray.Init(start, end, mins, maxs);
		enginetrace->TraceRayAgainstLeafAndEntityList(ray, &m_TraceListData, mask, &filter, trace);
	}
	if (r_visualizetraces.GetBool())
		DebugOverlay_RaisedLine(trace->startpos, trace->endpos, 255, 255, 0, true, -1.0f);
}

// Resets the record before the limit routines run. The jump, fly and climb routines leave the
// status untouched on success and so depend on this reset. The result is false only when the final
// status counts as blocked.
bool CAI_MoveProbe::TestMoveByNavType(NavigationKind navType, const Vector& start, const Vector& end, unsigned int mask,
									  CBaseEntity* target, float pctToCheckStandPositions, unsigned int flags,
									  AIMoveTrace_t* trace) const
{
	AIMoveTrace_t local;
	if (!trace)
		trace = &local;
	*trace = AIMoveTrace_t();
	trace->flTotalDist = ComputeMoveDistance(navType, start, end);
	trace->vecEndPosition = start;

	switch (navType)
	{
	case NAV_GROUND:
	{
		unsigned int groundFlags = (flags & PROBE_2D) ? GROUND_TEST_2D : 0;
		if ((flags & PROBE_DRAW_RESULTS) || (ai_moveprobe_debug.GetBool() && (GetOuter()->m_debugOverlays & 0x1000)))
			groundFlags |= GROUND_TEST_DRAW;
		// The flag is a member because the filters are built deep inside the trace helpers. It has
		// to be set before the quick-reject line and cleared after the walk, and both outcomes of
		// the quick reject reach that clearing line.
		if (flags & PROBE_IGNORE_TRANSIENTS)
			m_bIgnoreTransientEntities = true;
		bool rejected = false;
		if (flags & PROBE_QUICK_REJECT)
		{
			// One cheap line from the eyes to the goal can spare the whole walk. A hit in the last
			// hundredth of the line is let through, and a rejection reports the full flat distance
			// as obstructed.
			TraceResult line;
			TraceLine(GetOuter()->EyePosition(), end, mask, true, &line);
			if (line.fraction <= 0.99f)
			{
				trace->status = MOVE_STATUS_BLOCKED_WORLD;
				trace->pObstruction = World();
				trace->flDistObstructed = (end - start).Length2D();
				rejected = true;
			}
		}
		if (!rejected)
			GroundMoveLimit(start, end, mask, target, groundFlags, pctToCheckStandPositions, trace);
		m_bIgnoreTransientEntities = false;
		break;
	}
	case NAV_JUMP:
		JumpMoveLimit(start, end, mask, target, trace);
		break;
	case NAV_FLY:
		FlyMoveLimit(start, end, mask, target, trace);
		break;
	case NAV_CLIMB:
		ClimbMoveLimit(start, end, target, trace);
		break;
	default:
		trace->status = MOVE_STATUS_ILLEGAL;
		trace->flDistObstructed = trace->flTotalDist;
		break;
	}
	return !IsMoveBlocked(trace->status);
}

// Settles both ends on the floor, walks between them, and then forgives a stop caused by the
// target itself: reaching the thing one is heading for counts as success. The end position still
// tells where the walk stopped.
void CAI_MoveProbe::GroundMoveLimit(const Vector& start, const Vector& end, unsigned int mask, CBaseEntity* target,
									unsigned int groundFlags, float pctToCheckStandPositions,
									AIMoveTrace_t* trace) const
{
	trace->flTotalDist = (end - start).Length2D();
	Vector from;
	// With no usable floor under the start nothing can be walked, so the whole distance is
	// reported as obstructed by the world.
	if (!FloorPoint(start, mask, StepHeight(), -720.0f, &from))
	{
		trace->flDistObstructed = trace->flTotalDist;
		trace->pObstruction = World();
		trace->status = MOVE_STATUS_BLOCKED_WORLD;
		trace->vecEndPosition = start;
		return;
	}
	Vector to = end;
	// TestGroundMove finally compares the height it arrived at with this point, so the goal is
	// moved to floor level first. A 2D test skips that comparison and can keep the raw goal.
	if (!(groundFlags & GROUND_TEST_2D))
		FloorPointAtStepHeight(end, mask, &to);

	TestGroundMove(from, to, mask, pctToCheckStandPositions, groundFlags, trace);

	if (target && (trace->pObstruction == target || IsVehicleOf(target, trace->pObstruction)))
	{
		trace->flDistObstructed = 0.0f;
		trace->pObstruction = nullptr;
		trace->vecHitNormal.Init();
		trace->status = MOVE_STATUS_OK;
	}
}

// What one step needs to know. The start, length and stand mode change as the walk goes on, while
// the rest is fixed for the whole move.
struct CAI_MoveProbe::StepRecord
{
	Vector start;
	Vector direction;
	float length;
	float stepHeight;
	float stepHeightFactor;
	float minLanding;
	unsigned int mask;
	int standCheckMode;
};

// Where a step ended and what stopped it. The blocker can be set together with an advanced end
// point, which means the step got only part of the way.
struct CAI_MoveProbe::StepResult
{
	Vector endPoint;
	Vector hitNormal;
	bool startSolid = false;
	CBaseEntity* blocker = nullptr;
};

// The box every trace of the step stays inside: the hull grown by the landing distance, from a step height above
// to a step height below (two with stand checks, which look further down). The step's own downward trace reaches
// the big-step height, so that is the height used: a box left out of the list would be walked through.
void CAI_MoveProbe::SetupTraceList(const StepRecord& step) const
{
	const float epsilon = g_AIMoveHeightEpsilon;
	// A factor below 1 does not shrink the box. With a step height of 18, a factor of 1 and an
	// epsilon of 0.0625, the box grows by 18.0625 upward and downward, and by 36.0625 downward
	// with stand checks.
	const float height = step.stepHeight * (step.stepHeightFactor > 1.0f ? step.stepHeightFactor : 1.0f);
	Vector mins = WorldAlignMins();
	Vector maxs = WorldAlignMaxs();
	mins.x -= step.minLanding;
	mins.y -= step.minLanding;
	maxs.x += step.minLanding;
	maxs.y += step.minLanding;
	maxs.z += epsilon + height;
	mins.z -= epsilon + height;
	if (step.standCheckMode)
		mins.z -= height;
	Ray ray;
	ray.Init(step.start, step.start + step.direction * step.length, mins, maxs);
	enginetrace->SetupLeafAndEntityListRay(ray, &m_TraceListData);
}

// Walks the flat line from start to end in pieces of at most 16 units, each starting where the
// last one came to rest, so the path follows slopes and stairs. A way of 40 units is tested as 16,
// 16 and 8.
bool CAI_MoveProbe::TestGroundMove(const Vector& start, const Vector& end, unsigned int mask,
								   float pctToCheckStandPositions, unsigned int groundFlags,
								   AIMoveTrace_t* trace) const
{
	AIMoveTrace_t local;
	if (!trace)
		trace = &local;
	trace->flDistObstructed = 0.0f;
	trace->pObstruction = nullptr;
	trace->vecHitNormal.Init();
	trace->status = MOVE_STATUS_OK;
	trace->vecEndPosition = start;
	trace->flStepUpDistance = 0.0f;

	Vector direction = end - start;
	direction.z = 0.0f;
	trace->flTotalDist = NormalizeVector(direction);
	// Start and end lie above one another, so there is nothing to walk and no direction to step
	// in.
	if (trace->flTotalDist == 0.0f)
		return true;

	CAI_BaseNPC* npc = GetOuter();
	int standCheckMode = 0;
	float checkedDist = 0.0f;
	if (!(groundFlags & GROUND_TEST_SKIP_STAND_CHECKS) && pctToCheckStandPositions >= 0.001f)
	{
		if (pctToCheckStandPositions > 99.999f)
			pctToCheckStandPositions = 100.0f;
		// Mode 1 makes a spot the NPC cannot stand on block the move. Mode 2 is for a start that
		// already fails the test: later failures are then tolerated, so the NPC can still walk off
		// its bad footing.
		standCheckMode = ((groundFlags & GROUND_TEST_ASSUME_START_STANDABLE) || CheckStandPosition(start, mask)) ? 1 : 2;
		// Only the first part of the way is stand-checked. At 50 percent of 40 units this is 20,
		// so the steps beginning at 0 and 16 are checked and the one beginning at 32 is not.
		checkedDist = pctToCheckStandPositions == 100.0f ? trace->flTotalDist
														 : pctToCheckStandPositions * 0.01f * trace->flTotalDist;
	}

	const bool draw = (groundFlags & GROUND_TEST_DRAW) != 0;
	if (draw && !CheckStandPosition(start, mask))
		DrawCross(start, 16.0f, 128, 0, 0, 2.0f);

	StepRecord step;
	step.start = start;
	step.direction = direction;
	step.stepHeight = NPCStepHeight();
	step.stepHeightFactor = StepHeightFactor();
	step.minLanding = AI_HullLength(npc->GetHullType()) * 0.3333333f;
	step.mask = mask;
	step.standCheckMode = standCheckMode;

	const Vector npcOrigin = npc->GetAbsOrigin();
	// Overlapped entities may be ignored only when the test begins where the NPC really is. From a
	// position merely being considered, an overlap is a genuine obstacle.
	const bool startsAtNPC = (start - npcOrigin).Length2DSqr() < 0.1f &&
							 std::fabs(start.z - npcOrigin.z) < step.stepHeight * 0.5f;

	// What the NPC stood inside at the start is looked past for this test only; each keeps the ignore time it had.
	struct Ignored
	{
		CBaseEntity* entity;
		float previous;
	};
	std::vector<Ignored> ignored;
	bool mayIgnore = true;

	float covered = 0.0f;
	float remaining = trace->flTotalDist;
	bool firstStep = true;
	StepResult result;
	bool blocked = false;
	while (remaining >= 0.001f)
	{
		step.length = remaining < kMaxStepLength ? remaining : kMaxStepLength;
		if (standCheckMode && covered > checkedDist + 0.001f)
			step.standCheckMode = 0;

		// Prepared anew for every step, since the box follows the step's start and length.
		if (ai_moveprobe_usetracelist.GetBool())
			SetupTraceList(step);
		bool stepClear = false;
		// Each pass either settles the step or hides one more overlapped entity and tries again,
		// because the trace names one blocker at a time.
		for (int attempt = 0; attempt < kStepAttempts; ++attempt)
		{
			result = StepResult();
			stepClear = CheckStep(step, &result);
			CBaseEntity* blocker = result.blocker;
			// A retry needs a start inside something solid, at the NPC's own position, and a
			// blocker that is a physics object or an NPC. Everything else ends the step as it is.
			if (stepClear || !result.startSolid || !startsAtNPC || !blocker ||
				!(blocker->GetMoveType() == MOVETYPE_VPHYSICS || blocker->IsNPC()))
				break;
			// Past the first step the box has moved away from the NPC's own position, so an
			// overlap there is an obstacle.
			if (!firstStep)
			{
				mayIgnore = false;
				break;
			}
			if (!mayIgnore)
				break;
			if (blocker->GetMoveType() == MOVETYPE_VPHYSICS)
			{
				Vector moveDir = end - start;
				NormalizeVector(moveDir);
				Vector toBlocker = blocker->WorldSpaceCenter() - npc->WorldSpaceCenter();
				NormalizeVector(toBlocker);
				// Physics objects behind the direction of travel are ignored, so that the NPC can
				// walk away from them. An overlapped NPC is ignored on whichever side it is.
				if (DotProduct(moveDir, toBlocker) >= 0.0f)
					break; // a prop ahead stays in the way
			}
			if (draw && blocker->IsNPC())
			{
				DebugOverlay_Box(npc->GetAbsOrigin(), WorldAlignMins(), WorldAlignMaxs(), 0, 0, 255, 0, 0.5f);
				DebugOverlay_Box(blocker->GetAbsOrigin(), blocker->CollisionProp()->OBBMins(),
								 blocker->CollisionProp()->OBBMaxs(), 255, 0, 0, 0, 0.5f);
			}
			// The old time has to be saved before it is overwritten.
			ignored.push_back({blocker, blocker->m_flNavIgnoreUntilTime});
			if (blocker->m_flNavIgnoreUntilTime < FLT_MAX)
				blocker->m_flNavIgnoreUntilTime = FLT_MAX;
		}
		firstStep = false;
		// The list covers this step only. Left filled, it would make the drawing traces below and
		// later probes miss whatever lies outside its box.
		m_TraceListData.Reset();

		if (!stepClear)
		{
			// A blocked step may still have gone part of the way. If 4 units of the second step
			// were covered, this makes 16 + 4 = 20, and 20 of 40 remain obstructed.
			covered += (result.endPoint - step.start).Length2D();
			blocked = true;
			if (draw)
				DrawCross(result.endPoint, 16.0f, 255, 0, 0, 0.5f);
			break;
		}
		if (draw)
		{
			const bool stands = CheckStandPosition(result.endPoint, mask);
			const int r = stands ? 0 : 255, g = stands ? 255 : 0;
			DebugOverlay_Box(result.endPoint, WorldAlignMins(), WorldAlignMaxs(), r, g, 0, 0, 0.1f);
			DrawCross(result.endPoint, 16.0f, r, g, 0, 0.1f);
		}
		const float rise = result.endPoint.z - step.start.z;
		// Only climbs are summed; going down does not offset them.
		trace->flStepUpDistance += rise > 0.0f ? rise : 0.0f;
		step.start = result.endPoint;
		covered += step.length;
		remaining = trace->flTotalDist - covered;
	}

	// Undone in reverse, so that an entity recorded twice ends with its earliest saved time and
	// not with FLT_MAX.
	for (auto it = ignored.rbegin(); it != ignored.rend(); ++it)
		it->entity->m_flNavIgnoreUntilTime = it->previous;

	trace->vecEndPosition = result.endPoint;
	if (blocked)
	{
		trace->pObstruction = result.blocker;
		trace->vecHitNormal = result.hitNormal;
		trace->status = ComputeBlockerMoveStatus(result.blocker);
		trace->flDistObstructed = trace->flTotalDist - covered;
		return false;
	}

	if (!(groundFlags & GROUND_TEST_2D))
	{
		// The walk may have reached the goal's flat position on another level, such as the floor
		// below a balcony. The allowed difference is the larger of a step height plus 0.1 and half
		// the hull's height: 36 for a step of 18 and a hull of 72.
		const float halfHull = AI_HullHeight(npc->GetHullType()) * 0.5f;
		const float allowed = step.stepHeight + 0.1f > halfHull ? step.stepHeight + 0.1f : halfHull;
		if (std::fabs(trace->vecEndPosition.z - end.z) > allowed)
		{
			trace->status = MOVE_STATUS_BLOCKED_WORLD;
			trace->pObstruction = World();
			trace->vecHitNormal.Init();
			trace->flDistObstructed = (end - trace->vecEndPosition).Length2D();
			return false;
		}
	}
	return true;
}

// Tests one step in three phases: straight ahead, then over an obstacle if that was blocked, then
// down to the floor. The end point stays at the start until the floor has been accepted, so a step
// refused for its floor covers no distance.
bool CAI_MoveProbe::CheckStep(const StepRecord& step, StepResult* result) const
{
	CAI_BaseNPC* npc = GetOuter();
	const float epsilon = g_AIMoveHeightEpsilon;
	const Vector& mins = WorldAlignMins();
	const Vector& maxs = WorldAlignMaxs();
	const Vector lift(0.0f, 0.0f, epsilon);
	const Vector stepEnd = step.start + step.direction * step.length;
	result->endPoint = step.start;
	result->hitNormal.Init();
	result->startSolid = false;
	result->blocker = nullptr;

	TraceResult forward;
	TraceHull(step.start + lift, stepEnd + lift, mins, maxs, step.mask, &forward);
	// The trace the rest of the step builds on. It is replaced by the raised one only if stepping
	// over gains enough room to land.
	TraceResult standing = forward;

	if (forward.startsolid || forward.fraction < 1.0f)
	{
		TraceResult over;
		if (forward.startsolid)
		{
			// Starting inside something leaves no contact point to rise from, so the whole step is
			// tried again from a step height higher.
			const Vector up(0.0f, 0.0f, epsilon + step.stepHeight);
			TraceHull(step.start + up, stepEnd + up, mins, maxs, step.mask, &over);
		}
		else
		{
			TraceResult rise;
			// Rises where the box touched the obstacle, as far as the ceiling allows, and then
			// covers the rest of the step at that height.
			TraceHull(forward.endpos, forward.endpos + Vector(0, 0, step.stepHeight), mins, maxs, step.mask, &rise);
			const Vector stepEndHigh(stepEnd.x, stepEnd.y, rise.endpos.z);
			TraceHull(rise.endpos, stepEndHigh, mins, maxs, step.mask, &over);
		}

		// The way over is blocked as well. A step that began in the open still keeps the part it
		// covered at floor level; one that began inside something fails here and tells the caller
		// so through startSolid.
		if (over.startsolid || over.fraction <= 0.01f)
		{
			if (forward.startsolid)
			{
				result->startSolid = true;
				result->blocker = HitEntity(forward);
				result->hitNormal = forward.plane.normal;
				return false;
			}
		}
		else
		{
			// A third of the hull's length must fit on top of the obstacle. If less than that is
			// left of this step, the trace is extended past the step's end to look for the room,
			// so that where the step happens to end does not decide the result.
			const float L = step.minLanding;
			if ((stepEnd - over.startpos).Length2D() < L)
			{
				TraceResult landing;
				TraceHull(over.startpos, over.startpos + step.direction * L, mins, maxs, step.mask, &landing);
				if (landing.fraction < 1.0f)
				{
					if (CBaseEntity* hit = HitEntity(landing))
						result->blocker = hit;
				}
				else
				{
					standing = over;
				}
			}
			else if ((over.endpos - over.startpos).Length2D() >= L)
			{
				standing = over;
			}
		}
	}

	// A blocker found by the landing trace is kept, since it is what really prevents the step up.
	if (standing.fraction < 1.0f)
	{
		if (!result->blocker)
			result->blocker = HitEntity(standing);
		result->hitNormal = standing.plane.normal;
	}

	TraceResult down;
	// Reaches below the step's start, not below the raised end, so a step up does not shorten the
	// drop that is accepted. A larger step height factor deepens it.
	const Vector below(standing.endpos.x, standing.endpos.y,
					   step.start.z - step.stepHeightFactor * step.stepHeight - epsilon);
	TraceHull(standing.endpos, below, mins, maxs, step.mask, &down);
	if (down.fraction == 1.0f)
	{
		// No floor within reach is a ledge. There is nothing in front to name, so the ground stood
		// on, or else the world, is reported.
		CBaseEntity* ground = npc->GetGroundEntity();
		result->blocker = ground ? ground : World();
		return false;
	}
	CBaseEntity* floor = HitEntity(down);
	// The entity the NPC stands on now is accepted without asking, which lets it keep walking
	// there.
	if (floor != npc->GetGroundEntity() && !npc->CanStandOn(floor))
	{
		result->blocker = floor;
		return false;
	}
	if (down.endpos.z - step.start.z > step.stepHeight * 0.5f && floor &&
		((floor->entindex() == 0 && down.hitbox > 0) || dynamic_cast<CPhysicsProp*>(floor)) &&
		std::fabs(down.plane.normal.x) > 0.4f)
	{
		result->blocker = floor;
		return false;
	}
	if (step.standCheckMode && !CheckStandPosition(down.endpos, step.mask) && step.standCheckMode == 1)
	{
		result->blocker = floor;
		return false;
	}
	result->endPoint = down.endpos + lift;
	// A partly covered step has its floor position by now but still counts as blocked, because the
	// blocker was noted above.
	return result->blocker == nullptr;
}

// Tells whether enough of the footprint is supported at a point. The footprint is cut in four
// around the origin, and support under two diagonally opposite parts is enough, so one overhanging
// corner does not rule out a spot.
bool CAI_MoveProbe::CheckStandPosition(const Vector& point, unsigned int mask) const
{
	CAI_BaseNPC* npc = GetOuter();
	if (test_nav_opt.GetBool() && (npc->CapabilitiesGet() & bits_CAP_SKIP_NAV_GROUND_CHECK))
		return true;

	Vector mins = WorldAlignMins();
	Vector maxs = WorldAlignMaxs();
	// Without collision bounds the probes would shrink to a point, so the hull type's box is used.
	if (maxs == mins && maxs == Vector())
	{
		mins = GetHullMins();
		maxs = GetHullMaxs();
	}
	const Vector from = point + Vector(0, 0, 0.1f);
	const Vector to = point - Vector(0, 0, StepHeight());
	// A quarter comes off each side, so bounds from -16 to 16 are probed from -8 to 8 and support
	// under the outer rim alone does not count. The probes have no height.
	const Vector quarter = (maxs - mins) * 0.25f;
	const float x0 = mins.x + quarter.x, x1 = maxs.x - quarter.x;
	const float y0 = mins.y + quarter.y, y1 = maxs.y - quarter.y;
	const float z = mins.z;

	// The surface under one part of the footprint, or null; *standable tells whether the NPC may stand on it.
	auto probe = [&](float ax, float ay, float bx, float by, bool* hit) -> CBaseEntity* {
		TraceResult trace;
		TraceHull(from, to, Vector(ax, ay, z), Vector(bx, by, z), mask, &trace);
		*hit = trace.fraction < 1.0f && npc->CanStandOn(HitEntity(trace));
		return HitEntity(trace);
	};

	bool hit = false;
	// These NPCs get one probe over the whole reduced footprint, so support anywhere under it is
	// enough.
	if (npc->m_spawnflags & SF_NPC_NO_TRIANGULATE_OR_FOOTPRINT)
	{
		probe(x0, y0, x1, y1, &hit);
		return hit;
	}
	// (-x,-y) with (+x,+y); then (-x,+y) with (+x,-y).
	bool hitA = false, hitB = false;
	CBaseEntity* a = probe(x0, y0, 0.0f, 0.0f, &hitA);
	if (hitA)
	{
		CBaseEntity* b = probe(0.0f, 0.0f, x1, y1, &hitB);
		// The opposite part also passes if it rests on the same entity as the first, which has
		// already been accepted.
		if (hitB || (b == a && b))
			return true;
	}
	a = probe(x0, 0.0f, 0.0f, y1, &hitA);
	// The first diagonal has failed by now, so the second one needs both of its parts.
	if (!hitA)
		return false;
	CBaseEntity* b = probe(0.0f, y0, x1, 0.0f, &hitB);
	return hitB || (b == a && b);
}

// Drops a flat copy of the box from above the point to find the floor. The output is written in
// either case: on a miss it is the point itself, which lets JumpMoveLimit go on without looking at
// the result.
bool CAI_MoveProbe::FloorPoint(const Vector& point, unsigned int mask, float stepUp, float drop, Vector* out) const
{
	CAI_BaseNPC* npc = GetOuter();
	Vector mins = WorldAlignMins();
	Vector maxs = WorldAlignMaxs();
	maxs.z = mins.z;
	const float epsilon = g_AIMoveHeightEpsilon;
	TraceResult trace;
	TraceHull(point + Vector(0, 0, epsilon + stepUp), point + Vector(0, 0, drop), mins, maxs, mask, &trace);

	bool ownBlocker = false;
	if (trace.startsolid)
	{
		CBaseEntity* hit = HitEntity(trace);
		// An NPC at its own position may be standing inside a prop or another NPC. That must not
		// make its start invalid, so the point itself is then accepted.
		ownBlocker = hit && (hit->GetMoveType() == MOVETYPE_VPHYSICS || hit->IsNPC()) &&
					 (point - npc->GetAbsOrigin()).LengthSqr() < 0.1f * 0.1f;
		// The raised start may have been inside a low ceiling; starting just above the point
		// avoids that.
		TraceHull(point + Vector(0, 0, epsilon), point + Vector(0, 0, drop), mins, maxs, mask, &trace);
	}
	if (trace.fraction == 1.0f || trace.allsolid || (ownBlocker && trace.startsolid))
	{
		*out = point;
		return ownBlocker;
	}
	*out = trace.endpos;
	return true;
}

// Finds the launch velocity for an arc through both points and raises the caller's minimum height
// to what the arc needs. With gravity 800, 200 units of level distance and a top speed of 200, the
// time up is 0.5 s, the height 100, and the velocity 200 forward and 400 up. Gravity and top speed
// must be positive, and the points must not coincide.
Vector CAI_MoveProbe::CalcJumpLaunchVelocity(const Vector& start, const Vector& end, float gravity, float* minHeight,
											 float maxHorizontalSpeed, Vector* apex)
{
	Vector flat = end - start;
	flat.z = 0.0f;
	const float distance = NormalizeVector(flat);
	const float rise = end.z - start.z;
	const float timeAtMaxSpeed = distance / (2.0f * maxHorizontalSpeed);
	float height = *minHeight;
	// Height is what buys flight time: a lower arc would need more than the allowed horizontal
	// speed.
	const float speedHeight = gravity * timeAtMaxSpeed * timeAtMaxSpeed * 0.5f;
	if (speedHeight > height)
		height = speedHeight;
	// The arc must at least reach the landing point, even if that takes longer than the speed
	// limit asks for.
	if (rise > height)
		height = rise;
	*minHeight = height;

	const float timeUp = std::sqrt(2.0f * height / gravity);
	const float timeDown = std::sqrt(2.0f * std::fabs(height - rise) / gravity);
	const float horizontal = distance / (timeUp + timeDown);
	Vector velocity = flat * horizontal;
	if (apex)
	{
		*apex = start + velocity * timeUp;
		apex->z = start.z + height;
	}
	velocity.z = std::sqrt(2.0f * gravity * height);
	return velocity;
}

// Looks for a low arc that is free of obstacles, starting with the lowest one the speed limit and
// the rise allow. Success yields the launch velocity; otherwise the last obstruction met is
// reported.
void CAI_MoveProbe::JumpMoveLimit(const Vector& start, const Vector& end, unsigned int mask, CBaseEntity*,
								  AIMoveTrace_t* trace) const
{
	CAI_BaseNPC* npc = GetOuter();
	trace->vecJumpVelocity.Init();
	const float distance = (end - start).Length();
	auto illegal = [&]() {
		trace->status = MOVE_STATUS_ILLEGAL;
		trace->flDistObstructed = distance;
	};
	if (!npc->IsJumpLegal(start, end, end))
		return illegal();

	Vector launch, landing;
	FloorPoint(start, mask, StepHeight(), -720.0f, &launch);
	FloorPoint(end, mask, StepHeight() + NPCStepHeight() * 0.5f, -720.0f, &landing);
	// A landing straight above or below the launch has no horizontal speed, and the flight time
	// below divides by it.
	if (!CheckStandPosition(landing, mask) || (landing - launch).Length2D() == 0.0f)
		return illegal();

	const float gravity = npc->GetGravity() * sv_gravity.GetFloat();
	if (gravity < 0.01f)
		return illegal();
	const float maxSpeed = npc->GetMoveConstantB();

	float minHeight = 0.0f;
	CalcJumpLaunchVelocity(launch, landing, gravity, &minHeight, maxSpeed, nullptr);
	const float geometricMin = minHeight;

	float height = geometricMin;
	float stepSize = kJumpSearchLimit;
	float best = kJumpSearchLimit;
	CBaseEntity* obstruction = nullptr;
	int blockedStatus = MOVE_STATUS_ILLEGAL;
	float blockedDistance = distance;
	const Vector& mins = WorldAlignMins();
	const Vector& maxs = WorldAlignMaxs();
	bool first = true;
	// The step halves after every try and the search ends below 16, so at most seven heights are
	// tried. With a lowest arc of 30 that is blocked, the next is 30 + 512 = 542; if that is
	// clear, 286 follows.
	while (first || (height > geometricMin && height <= kJumpSearchLimit && stepSize >= 16.0f))
	{
		first = false;
		float tryHeight = height;
		Vector apex;
		Vector velocity = CalcJumpLaunchVelocity(launch, landing, gravity, &tryHeight, maxSpeed, &apex);
		// An arc the NPC refuses is answered by trying a lower one, which at the lowest height
		// ends the search.
		if (!npc->IsJumpLegal(launch, apex, landing))
		{
			stepSize *= 0.5f;
			height -= stepSize;
			continue;
		}
		const float flightTime = (landing - launch).Length2D() / Vector(velocity.x, velocity.y, 0).Length2D();
		const float dt = flightTime / 10.0f;
		Vector point = launch;
		float time = 0.0f;
		bool clear = flightTime <= 0.01f;
		TraceResult segment;
		while (!clear)
		{
			// Taking off half of the segment's gravity gives its average velocity, so the points
			// lie exactly on the parabola. The full loss of speed is applied afterwards for the
			// next segment.
			const Vector next = point + (velocity - Vector(0, 0, gravity * dt * 0.5f)) * dt;
			TraceHull(point, next, mins, maxs, mask, &segment);
			const bool blocked = segment.startsolid || segment.fraction < 0.99f;
			if (ai_moveprobe_jump_debug.GetBool())
				DebugOverlay_Line(point, next, blocked ? 255 : 0, blocked ? 0 : 255, 0, false, 1.0f);
			if (blocked)
				break;
			velocity.z -= gravity * dt;
			point = next;
			time += dt;
			// The tolerance keeps rounding in the summed time from adding a segment beyond the
			// landing point.
			if (time >= flightTime - 0.01f)
				clear = true;
		}
		if (clear)
		{
			// Heights tried after a clear one stay below it, so the last clear height is also the
			// lowest found.
			best = height;
			stepSize *= 0.5f;
			height -= stepSize;
		}
		else
		{
			obstruction = HitEntity(segment);
			blockedStatus = ComputeBlockerMoveStatus(obstruction);
			blockedDistance = (landing - point).Length();
			stepSize *= 0.5f;
			// A surface facing down is a ceiling and calls for a lower arc; anything else is
			// cleared by a higher one.
			height += segment.plane.normal.z < 0.0f ? -stepSize : stepSize;
		}
	}

	if (best < kJumpSearchLimit)
	{
		float bestHeight = best;
		trace->vecJumpVelocity = CalcJumpLaunchVelocity(launch, landing, gravity, &bestHeight, maxSpeed, nullptr);
		return;
	}
	trace->pObstruction = obstruction;
	trace->vecHitNormal.Init();
	trace->status = blockedStatus;
	trace->flDistObstructed = blockedDistance;
}

// A single sweep along the straight line. Touching the target ends it as a success, with the end
// position at the point of contact.
void CAI_MoveProbe::FlyMoveLimit(const Vector& start, const Vector& end, unsigned int mask, CBaseEntity* target,
								 AIMoveTrace_t* trace) const
{
	TraceResult hull;
	TraceHullWithOuterBounds(start, end, mask, &hull);
	if (hull.fraction == 1.0f && !hull.startsolid)
	{
		trace->vecEndPosition = end;
		return;
	}
	trace->vecEndPosition = hull.endpos;
	CBaseEntity* hit = HitEntity(hull);
	if (target && hit == target)
		return;
	trace->pObstruction = hit;
	trace->status = ComputeBlockerMoveStatus(hit);
	trace->flDistObstructed = (end - hull.endpos).Length();
}

// Sweeps with a fixed mask of its own instead of one passed in, and treats contact with the target
// as success.
void CAI_MoveProbe::ClimbMoveLimit(const Vector& start, const Vector& end, CBaseEntity* target,
								   AIMoveTrace_t* trace) const
{
	TraceResult hull;
	TraceHullWithOuterBounds(start, end, HITS_NPCSOLID_NAV, &hull);
	CBaseEntity* hit = HitEntity(hull);
	if ((hull.fraction == 1.0f && !hull.startsolid) || (target && hit == target))
		return;
	trace->pObstruction = hit;
	trace->status = ComputeBlockerMoveStatus(hit);
	// A climb of 200 stopped at a fraction of 0.25 leaves 150 obstructed. The lower bound keeps
	// the distance above zero when the sweep began in something solid but ran its full length.
	const float obstructed = (end - start).Length() * (1.0f - hull.fraction);
	trace->flDistObstructed = obstructed > 0.001f ? obstructed : 0.001f;
}
