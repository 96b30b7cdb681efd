/*
 * Answers ray and box sweeps and point queries against a level made of axis-aligned boxes and
 * against the entities a spatial partition finds. LoadWorld replaces the boxes and raises
 * m_generation, by which the grid and the brush model index notice that they are stale. A trace
 * first clears its result, then sweeps the world boxes and after them the entities, and MergeTrace
 * folds each single result into one nearest hit. Entities are tested one at a time through the
 * clipper, which uses the entity's own test or its collision box. The client side runs the same
 * shared trace and translates entity handles on the way in and out.
 */
#include "platform/host/world/host_trace.h"

#include "platform/host/host_filewarning.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/handle_base.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/icliententitylist.h"
#include "platform/engine/iclientnetworkable.h"
#include "platform/engine/icollideable.h"
#include "platform/engine/iserverentity.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/tracelist.h"
#include "platform/host/world/host_partition.h"
#include "platform/host/world/host_worldmath.h"

namespace
{
// Every trace asks this first. x - x is +0 for a finite x and not a number for an infinite one or
// one not a number, and a sum holds a not-a-number whatever its order: one sum answers for all twelve.
bool IsFiniteRay(const Ray& ray)
{
	// The differences are summed, not the coordinates, because large finite coordinates could
	// overflow to infinity. A not-a-number compares unequal to 0, so the test fails as wanted.
	// This relies on IEEE arithmetic; a build with fast math may fold x - x to 0.
	auto zeroIfFinite = [](const Vector& v) { return (v.x - v.x) + (v.y - v.y) + (v.z - v.z); };
	return zeroIfFinite(ray.m_vecStart) + zeroIfFinite(ray.m_vecDelta) + zeroIfFinite(ray.m_vecExtents) +
			   zeroIfFinite(ray.m_vecStartOffset) ==
		   0.0f;
}

// Sets up a complete miss: endpos is the far end of the sweep. Reported positions include
// m_vecStartOffset, while the box tests work from m_vecStart alone.
void ClearTrace(const Ray& ray, TraceResult& trace)
{
	trace = TraceResult();
	trace.startpos = ray.m_vecStart + ray.m_vecStartOffset;
	trace.endpos = trace.startpos + ray.m_vecDelta;
}

// Folds the trace against one more solid into the running result: a solid the
// ray starts in but leaves only marks the start; one it never leaves stops it dead.
void MergeTrace(TraceResult& result, const TraceResult& single, int contents)
{
	if (single.allsolid)
	{
		// Fraction 0 also ends the contest: no later solid can have a smaller fraction and replace
		// this one.
		result.allsolid = result.startsolid = true;
		result.fraction = 0.0f;
		result.endpos = result.startpos;
		result.plane = single.plane;
		result.contents = contents;
		result.m_pEnt = single.m_pEnt;
		return;
	}
	if (single.startsolid)
	{
		result.startsolid = true;
		// The first solid the ray starts in is named, but fraction and endpos stay, so a hit
		// further along still counts and replaces the entity.
		if (!result.m_pEnt)
			result.m_pEnt = single.m_pEnt;
		return;
	}
	// On a tie the earlier solid stays. The world is traced before the entities, so at equal
	// fractions the world is reported.
	if (single.fraction < result.fraction)
	{
		// Copying single would lose that an earlier solid held the start, so start and flag are
		// carried over.
		Vector start = result.startpos;
		bool startSolid = result.startsolid;
		result = single;
		result.startpos = start;
		result.startsolid = startSolid;
		result.allsolid = false;
		result.contents = contents;
	}
}

// The host's worlds let a box rest on a face: a start exactly on a face is outside it, so a player
// standing on the floor may stay, slide along it or lift off, and only moving into the face is
// blocked (at once, from where it stands). The box is grown by the ray's extents.
bool TraceRayAgainstHostBox(const Ray& ray, const Vector& mins, const Vector& maxs, float tolerance,
							TraceResult& trace)
{
	const Vector& start = ray.m_vecStart;
	const Vector& delta = ray.m_vecDelta;
	const Vector& grow = ray.m_bIsRay ? vec3_origin : ray.m_vecExtents;
	// entry is the latest crossing into a face and exit the earliest crossing out. The -1 lets a
	// first entry at fraction 0 win the comparison below.
	float entry = -1.0f, exit = 1.0f;
	int entryAxis = -1;
	float entrySign = 0.0f;
	bool inside = true;
	for (int axis = 0; axis < 3; ++axis)
	{
		// Outside the low face by -start, outside the high face by +start: both as one signed step.
		for (float sign : {-1.0f, 1.0f})
		{
			// Both values are distances outside this face, negative when inside. With the low x
			// face at 10, a start at 0 and a delta of 20, sign is -1, outAtStart is 10 and
			// outAtEnd is -10: the sweep crosses inward.
			const float bound = sign < 0.0f ? mins[axis] - grow[axis] : maxs[axis] + grow[axis];
			const float outAtStart = sign * (start[axis] - bound);
			const float outAtEnd = outAtStart + sign * delta[axis];
			// Outside or on this one face at both ends means the box is missed, whatever the other
			// faces say. This is what lets a box resting on a face slide along it.
			if (outAtStart >= 0.0f && outAtEnd >= 0.0f)
				return false;
			// Inside this face for the whole sweep, so it limits neither entry nor exit.
			if (outAtStart < 0.0f && outAtEnd <= 0.0f)
				continue;
			if (outAtStart >= 0.0f)
				inside = false;
			// Never zero here: the two tests above leave only sweeps that change side. Positive
			// means crossing inward, negative outward.
			const float span = outAtStart - outAtEnd;
			if (span > 0.0f)
			{
				// Stops short of the face by the tolerance. With a distance of 10, a span of 20
				// and a tolerance of 0.5, t is 9.5 / 20 = 0.475. A start closer than the tolerance
				// gives 0, not a step backwards.
				const float t = std::max(outAtStart - tolerance, 0.0f) / span;
				if (t > entry)
				{
					entry = t;
					entryAxis = axis;
					entrySign = sign;
				}
			}
			else
				exit = std::min(exit, (outAtStart + tolerance) / span);
		}
	}
	const Vector offset = ray.m_bIsRay ? vec3_origin : ray.m_vecStartOffset;
	// From here on trace is overwritten even if the box is missed, while the early return above
	// leaves it alone. Callers may read it only after a true result.
	TraceResultInit(trace, start + offset, delta);
	trace.startsolid = inside;
	// The sweep must enter every slab before it leaves one. Entering x at 0.6 after leaving y at
	// 0.4 passes the corner without touching the box.
	if (!inside && !(entry < exit && entry >= 0.0f))
		return false;
	trace.contents = 1;
	if (!inside)
	{
		trace.fraction = entry;
		trace.endpos = trace.startpos + delta * entry;
		trace.plane.normal.Init();
		trace.plane.normal[entryAxis] = entrySign;
		// The plane is that of the grown box. A low face at 16 with extents of 4 gives the plane
		// at 12, with normal -1 and dist -12, because dist is measured along the normal.
		trace.plane.dist = entrySign < 0.0f ? -(mins[entryAxis] - grow[entryAxis]) : maxs[entryAxis] + grow[entryAxis];
		trace.plane.type = static_cast<uint8_t>(entryAxis);
		return true;
	}
	trace.allsolid = exit <= 0.0f || exit >= 1.0f;
	trace.fraction = 0.0f;
	trace.endpos = trace.startpos;
	// No face was entered, so the plane is a fixed one facing +x through the start and says
	// nothing about the box's shape.
	trace.plane.normal.Init(1.0f, 0.0f, 0.0f);
	trace.plane.dist = start.x;
	return true;
}

// Unlike a check alone, this writes out even when it fails, so the caller has to discard the box.
bool ParseFloat(const std::string& token, float& out)
{
	char* end = nullptr;
	errno = 0;
	out = std::strtof(token.c_str(), &end);
	return end && *end == '\0' && end != token.c_str() && errno == 0 && std::isfinite(out);
}

bool ParseContents(const std::string& token, int& out)
{
	// strtoull accepts a sign and wraps negative values around, so signs are refused before it
	// runs.
	if (token.empty() || token[0] == '-' || token[0] == '+')
		return false;
	char* end = nullptr;
	errno = 0;
	// Base 0 takes decimal, hexadecimal and octal: 0x10 is 16 and 010 is 8.
	unsigned long long value = std::strtoull(token.c_str(), &end, 0);
	if (!end || *end != '\0' || errno != 0 || value > 0xFFFFFFFFull)
		return false;
	// Keeps the bit pattern: 0x80000000 becomes a negative int, and the world trace casts it back
	// to unsigned before masking.
	out = static_cast<int>(static_cast<uint32_t>(value));
	return true;
}
} // namespace

// Replaces the world with one box per line of text. A bad line is skipped with a warning and the
// rest still loads. The result counts only static boxes, not those of brush models.
int CHostEngineTrace::LoadWorld(const char* fileName, const char* text)
{
	m_world.clear();
	m_brushBoxes.clear();
	// Raised before the early return, so that loading no text also makes the grid and the brush
	// index stale.
	++m_generation;
	if (!fileName)
		fileName = "(world)";
	if (!text)
		return 0;

	int lineNumber = 0;
	const char* cursor = text;
	while (*cursor)
	{
		++lineNumber;
		const char* lineEnd = std::strchr(cursor, '\n');
		size_t length = lineEnd ? static_cast<size_t>(lineEnd - cursor) : std::strlen(cursor);
		std::string line(cursor, length);
		cursor += length + (lineEnd ? 1 : 0);

		size_t comment = line.find("//");
		if (comment != std::string::npos)
			line.resize(comment);
		std::vector<std::string> tokens;
		size_t pos = 0;
		while (pos < line.size())
		{
			while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r'))
				++pos;
			size_t start = pos;
			while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t' && line[pos] != '\r')
				++pos;
			if (pos > start)
				tokens.push_back(line.substr(start, pos - start));
		}
		if (tokens.empty())
			continue;

		// The limit covers both lists together. It is checked after blank and comment lines are
		// passed over, so those never trigger the warning.
		if (m_world.size() + m_brushBoxes.size() >= kMaxWorldBoxes)
		{
			HostFileWarning(fileName, lineNumber, "more than %d world boxes; the rest of the file is ignored",
					static_cast<int>(kMaxWorldBoxes));
			break;
		}
		// "*N" first: the box belongs to brush model N, which an entity moves, not to the static world.
		int brushModel = 0;
		if (tokens.size() >= 8 && tokens.size() <= 10 && tokens[0].size() > 1 && tokens[0][0] == '*')
		{
			char* end = nullptr;
			long number = std::strtol(tokens[0].c_str() + 1, &end, 10);
			// The end test refuses "*3x". Zero is refused because brushModel 0 means the static
			// world.
			if (*end != '\0' || number < 1 || number > kMaxBrushModel)
			{
				HostFileWarning(fileName, lineNumber, "brush model \"%s\" is not *1..*%d; line skipped",
						tokens[0].c_str(), kMaxBrushModel);
				continue;
			}
			brushModel = static_cast<int>(number);
			tokens.erase(tokens.begin());
		}
		// A brush model's box may end with the material its surfaces are drawn with.
		std::string material;
		// With "*N" removed, nine fields are the seven required ones, the surface and the
		// material. With eight, the last is read as the surface, so a material can only follow a
		// surface.
		if (brushModel && tokens.size() == 9)
		{
			material = tokens[8];
			tokens.pop_back();
		}
		if (tokens.size() != 7 && tokens.size() != 8)
		{
			HostFileWarning(fileName, lineNumber,
							"expected 7 fields (minimum x y z, maximum x y z, contents), an optional surface and, "
							"for a brush model, its material; found %d; line skipped",
							static_cast<int>(tokens.size()));
			continue;
		}
		WorldBox box;
		if (tokens.size() == 8)
		{
			// The name is turned into an index at load time, so surfaces must be defined before
			// the world is loaded. With no surface table every name counts as unknown.
			const int surface = m_surfaceProps ? m_surfaceProps->GetSurfaceIndex(tokens[7].c_str()) : -1;
			if (surface < 0)
				HostFileWarning(fileName, lineNumber, "unknown surface \"%s\"; the box is \"default\"",
						tokens[7].c_str());
			box.surfaceProps = surface < 0 ? 0 : surface;
		}
		bool ok = true;
		for (int i = 0; i < 6 && ok; ++i)
			ok = ParseFloat(tokens[i], i < 3 ? box.mins[i] : box.maxs[i - 3]);
		if (!ok)
		{
			HostFileWarning(fileName, lineNumber, "a corner coordinate is not a finite number; line skipped");
			continue;
		}
		if (!ParseContents(tokens[6], box.contents))
		{
			HostFileWarning(fileName, lineNumber, "contents \"%s\" is not a 32-bit unsigned number; line skipped",
					tokens[6].c_str());
			continue;
		}
		// Equal corners pass, so a flat box is allowed.
		if (box.mins.x > box.maxs.x || box.mins.y > box.maxs.y || box.mins.z > box.maxs.z)
		{
			HostFileWarning(fileName, lineNumber, "minimum corner lies above the maximum corner; line skipped");
			continue;
		}
		if (brushModel)
			m_brushBoxes.push_back({brushModel, box, material});
		else
			m_world.push_back(box);
	}
	return static_cast<int>(m_world.size());
}

// Returns indices into m_brushBoxes, not boxes. The per-model lists are built at the first call
// after a load, and the reference holds until a later load causes them to be rebuilt.
const std::vector<int>& CHostEngineTrace::BrushBoxesOf(int model) const
{
	if (m_brushIndexGeneration != m_generation)
	{
		m_brushBoxesByModel.clear();
		for (size_t i = 0; i < m_brushBoxes.size(); ++i)
		{
			const int number = m_brushBoxes[i].model;
			if (number <= 0 || number > kMaxBrushModel)
				continue;
			if (static_cast<size_t>(number) >= m_brushBoxesByModel.size())
				m_brushBoxesByModel.resize(static_cast<size_t>(number) + 1);
			m_brushBoxesByModel[static_cast<size_t>(number)].push_back(static_cast<int>(i));
		}
		m_brushIndexGeneration = m_generation;
	}
	// Gives models without boxes something lasting to refer to.
	static const std::vector<int> kNone;
	return model > 0 && static_cast<size_t>(model) < m_brushBoxesByModel.size()
			   ? m_brushBoxesByModel[static_cast<size_t>(model)]
			   : kNone;
}

// ---------------------------------------------------------------------------

int CHostEngineTrace::GetPointContents(const Vector& position, IHandleEntity** entity)
{
	++m_stats[1];
	// Only the level's static boxes are looked at, so a caller's entity always comes back null.
	if (entity)
		*entity = nullptr;
	if (!IsFiniteVector(position))
		return 0;
	if (UpdateGrid())
		return m_grid.PointContents(position);
	// Overlapping boxes add up: contents 1 and 32 at the same point give 33.
	int contents = 0;
	for (const WorldBox& box : m_world)
		if (IsPointInBox(position, box.mins, box.maxs))
			contents |= box.contents;
	return contents;
}

void CHostEngineTrace::RebuildGrid()
{
	m_grid.Build(m_world);
	// Records which load the grid was built from; a later LoadWorld moves m_generation past it.
	m_gridGeneration = m_generation;
}

// False means m_nearby was not refilled and the caller must go through all boxes. The list is
// shared, so the next gather overwrites it.
bool CHostEngineTrace::GatherNearby(const Vector& lo, const Vector& hi)
{
	if (!UpdateGrid() || !m_grid.Narrows(lo, hi))
		return false;
	m_grid.Gather(lo, hi, m_nearby);
	return true;
}

void CHostEngineTrace::TraceAgainstWorld(const Ray& ray, unsigned int contentsMask, TraceResult& trace,
										 const int* boxes, int boxCount)
{
	IHandleEntity* world =
		m_worldEdict && m_worldEdict->m_pUnk ? static_cast<IServerUnknown*>(m_worldEdict->m_pUnk) : nullptr;
	// Boxes clear of the bounds of what is left of the sweep cannot shorten it:
	// they are passed over without building a trace for each.
	const Vector margin = ray.m_vecExtents + Vector(1.0f, 1.0f, 1.0f);
	Vector sweepMin, sweepMax;
	// No fraction is negative, so the first box that passes the contents test always computes the
	// bounds.
	float boundsFraction = -1.0f;
	if (!boxes)
	{
		const Vector end = ray.m_vecStart + ray.m_vecDelta;
		for (int i = 0; i < 3; ++i)
		{
			sweepMin[i] = std::min(ray.m_vecStart[i], end[i]) - margin[i];
			sweepMax[i] = std::max(ray.m_vecStart[i], end[i]) + margin[i];
		}
		// Without a list every box is tested below against the bounds of what is left of the
		// sweep, which lie within these: the same boxes, in the same order.
		if (GatherNearby(sweepMin, sweepMax))
		{
			// An empty vector may return null here. The loop then walks the whole world, which is
			// slower but finds the same hits.
			boxes = m_nearby.data();
			boxCount = static_cast<int>(m_nearby.size());
		}
	}
	const int count = boxes ? boxCount : static_cast<int>(m_world.size());
	for (int n = 0; n < count; ++n)
	{
		const int index = boxes ? boxes[n] : n;
		// A list gathered before the world changed may name boxes no longer there.
		if (index < 0 || index >= static_cast<int>(m_world.size()))
			continue;
		const WorldBox& box = m_world[static_cast<size_t>(index)];
		if ((static_cast<unsigned int>(box.contents) & contentsMask) == 0)
			continue;
		// Each hit shortens the sweep and so tightens the bounds. A sweep from x 0 to 1000 that
		// was stopped at 0.25 only needs boxes up to 250 plus the margin.
		if (boundsFraction != trace.fraction)
		{
			boundsFraction = trace.fraction;
			Vector end = ray.m_vecStart + ray.m_vecDelta * boundsFraction;
			for (int i = 0; i < 3; ++i)
			{
				bool startLow = ray.m_vecStart[i] < end[i];
				sweepMin[i] = (startLow ? ray.m_vecStart[i] : end[i]) - margin[i];
				sweepMax[i] = (startLow ? end[i] : ray.m_vecStart[i]) + margin[i];
			}
		}
		if (box.mins.x > sweepMax.x || box.maxs.x < sweepMin.x || box.mins.y > sweepMax.y ||
			box.maxs.y < sweepMin.y || box.mins.z > sweepMax.z || box.maxs.z < sweepMin.z)
			continue;
		TraceResult single;
		single.m_pEnt = world;
		// The whole ray is tested, not the shortened one, so fractions stay comparable; MergeTrace
		// drops a hit further away.
		if (TraceRayAgainstHostBox(ray, box.mins, box.maxs, kSurfaceEpsilon, single))
		{
			single.surface.surfaceProps = static_cast<int16_t>(box.surfaceProps);
			MergeTrace(trace, single, box.contents);
		}
		if (trace.allsolid)
			return;
	}
}

void CHostEngineTrace::TraceAgainstEntities(const Ray& ray, unsigned int contentsMask, ITraceFilter* filter,
											TraceResult& trace)
{
	if (!m_partition || !m_clipper)
		return;
	// A filter or an entity's own test may start another trace while this list is being walked, so
	// each depth has its own. Depth grows by one at a time, so one new list is enough, and the
	// unique_ptr keeps "found" in place when the outer vector grows.
	if (m_candidateLists.size() <= m_traceDepth)
		m_candidateLists.push_back(std::make_unique<std::vector<IHandleEntity*>>());
	std::vector<IHandleEntity*>& found = *m_candidateLists[m_traceDepth];
	found.clear();
	struct Collect final : IPartitionEnumerator
	{
		explicit Collect(std::vector<IHandleEntity*>& into) : m_into(into) {}
		IterationReply EnumElement(IHandleEntity* handleEntity) override
		{
			m_into.push_back(handleEntity);
			return ITERATION_CONTINUE;
		}
		std::vector<IHandleEntity*>& m_into;
	} candidates(found);
	++m_traceDepth;
	// Candidates are collected first and tested afterwards, so filters and entity tests do not run
	// inside the partition's enumeration.
	m_partition->EnumerateElementsAlongRay(SPATIAL_SERVER_SOLID_EDICTS, ray, false, &candidates);
	ClipAgainstEntities(ray, contentsMask, filter, trace, found.data(), static_cast<int>(found.size()));
	--m_traceDepth;
}

void CHostEngineTrace::ClipAgainstEntities(const Ray& ray, unsigned int contentsMask, ITraceFilter* filter,
										   TraceResult& trace, IHandleEntity* const* entities, int count)
{
	if (!m_clipper)
		return;
	for (int n = 0; n < count; ++n)
	{
		IHandleEntity* entity = entities[n];
		// The filter is asked before the costlier shape test; without one every candidate is
		// tested.
		if (filter && !filter->ShouldHitEntity(entity, static_cast<int>(contentsMask)))
			continue;
		TraceResult single;
		// The clipper may leave its result untouched on a miss, so single has to start as a full
		// sweep.
		ClearTrace(ray, single);
		m_clipper->ClipRayToEntity(ray, contentsMask, entity, single);
		MergeTrace(trace, single, single.contents);
		if (trace.allsolid)
			return;
	}
}

// False means the result is already final and the caller must return. The trace is counted even
// when there is nowhere to write it.
bool CHostEngineTrace::BeginTrace(const Ray& ray, TraceResult* trace)
{
	++m_stats[0];
	if (!trace)
		return false;
	ClearTrace(ray, *trace);
	if (!IsFiniteRay(ray))
	{
		// Nothing can be said about where such a ray goes; callers must not move along it.
		DevWarning("TraceRay: ray with a non-finite component\n");
		trace->startsolid = trace->allsolid = true;
		trace->fraction = 0.0f;
		trace->endpos = trace->startpos;
		return false;
	}
	return true;
}

void CHostEngineTrace::TraceRay(const Ray& ray, unsigned int contentsMask, ITraceFilter* filter, TraceResult* trace)
{
	if (!BeginTrace(ray, trace))
		return;
	int type = filter ? filter->GetTraceType() : TRACE_EVERYTHING;
	if (type != TRACE_ENTITIES_ONLY)
		TraceAgainstWorld(ray, contentsMask, *trace);
	// Once the sweep is stuck in the world no entity can change the result, so the partition
	// search is saved.
	if (type != TRACE_WORLD_ONLY && !trace->allsolid)
		TraceAgainstEntities(ray, contentsMask, filter, *trace);
}

// Builds the ray for sweeping a collideable's box; a null collideable gives a plain line. A turned
// box is replaced by the upright box that encloses it, so it can hit things the turned shape would
// pass.
Ray CHostEngineTrace::CollideableSweep(ICollideable* collideable, const Vector& start, const Vector& end,
									   const QAngle& angles)
{
	Ray ray;
	if (!collideable)
	{
		ray.Init(start, end);
		return ray;
	}
	const Vector& mins = collideable->OBBMins();
	const Vector& maxs = collideable->OBBMaxs();
	if (angles.x == 0.0f && angles.y == 0.0f && angles.z == 0.0f)
	{
		ray.Init(start, end, mins, maxs);
		return ray;
	}
	Matrix3x4 turn;
	AnglesToMatrix(angles, turn);
	const Vector centre = (mins + maxs) * 0.5f, half = (maxs - mins) * 0.5f;
	Vector turnedMins, turnedMaxs;
	for (int row = 0; row < 3; ++row)
	{
		float at = 0.0f, reach = 0.0f;
		for (int column = 0; column < 3; ++column)
		{
			at += turn[row][column] * centre[column];
			// Absolute values give the furthest reach of any corner along this axis. A box with
			// halves of 16 turned 45 degrees about z reaches 0.707 * 16 + 0.707 * 16, about 22.6,
			// in x and y.
			reach += std::fabs(turn[row][column]) * half[column];
		}
		turnedMins[row] = at - reach;
		turnedMaxs[row] = at + reach;
	}
	ray.Init(start, end, turnedMins, turnedMaxs);
	return ray;
}

// The collideable itself is not left out of the trace; if it may be in the partition, the filter
// has to reject it.
void CHostEngineTrace::SweepCollideable(ICollideable* collideable, const Vector& start, const Vector& end,
										const QAngle& angles, unsigned int contentsMask, ITraceFilter* filter,
										TraceResult* trace)
{
	TraceRay(CollideableSweep(collideable, start, end, angles), contentsMask, filter, trace);
}

// Collects what a later trace inside this ray's bounds could meet; a "leaf" here is an index into
// m_world. The contents mask is not known yet, so nothing is dropped for it. A ray that is not
// finite leaves the list empty.
void CHostEngineTrace::SetupLeafAndEntityListRay(const Ray& ray, CTraceListData* traceData)
{
	if (!traceData)
		return;
	traceData->Reset();
	if (!IsFiniteRay(ray))
		return;
	Vector lo, hi;
	const Vector end = ray.m_vecStart + ray.m_vecDelta;
	for (int i = 0; i < 3; ++i)
	{
		lo[i] = std::min(ray.m_vecStart[i], end[i]) - ray.m_vecExtents[i] - 1.0f;
		hi[i] = std::max(ray.m_vecStart[i], end[i]) + ray.m_vecExtents[i] + 1.0f;
	}
	if (GatherNearby(lo, hi))
	{
		for (int index : m_nearby)
			traceData->AddLeaf(index);
	}
	else
	{
		for (size_t n = 0; n < m_world.size(); ++n)
		{
			const WorldBox& box = m_world[n];
			if (box.mins.x <= hi.x && box.maxs.x >= lo.x && box.mins.y <= hi.y && box.maxs.y >= lo.y &&
				box.mins.z <= hi.z && box.maxs.z >= lo.z)
				traceData->AddLeaf(static_cast<int>(n));
		}
	}
	if (m_partition)
		m_partition->EnumerateElementsAlongRay(SPATIAL_SERVER_SOLID_EDICTS, ray, false, traceData);
}

void CHostEngineTrace::TraceRayAgainstLeafAndEntityList(const Ray& ray, CTraceListData* traceData,
														unsigned int contentsMask, ITraceFilter* filter,
														TraceResult* trace)
{
	// Without a list this is an ordinary trace.
	if (!traceData)
	{
		TraceRay(ray, contentsMask, filter, trace);
		return;
	}
	if (!BeginTrace(ray, trace))
		return;
	int type = filter ? filter->GetTraceType() : TRACE_EVERYTHING;
	if (type != TRACE_ENTITIES_ONLY)
		TraceAgainstWorld(ray, contentsMask, *trace, traceData->m_aLeafList.Base(), traceData->m_nLeafCount);
	// The list holds plain pointers, so its entities must still exist when it is used.
	if (type != TRACE_WORLD_ONLY && !trace->allsolid)
		ClipAgainstEntities(ray, contentsMask, filter, *trace, traceData->m_aEntityList.Base(),
							traceData->m_nEntityCount);
}

// Differs from BeginTrace for a ray that is not finite: the result stays a cleared miss instead of
// being marked solid, and nothing is logged.
bool CHostEngineTrace::BeginClip(const Ray& ray, TraceResult* trace)
{
	++m_stats[0];
	if (!trace)
		return false;
	ClearTrace(ray, *trace);
	return IsFiniteRay(ray);
}

void CHostEngineTrace::ClipRayToEntity(const Ray& ray, unsigned int contentsMask, IHandleEntity* entity,
									   TraceResult* trace)
{
	if (BeginClip(ray, trace) && entity && m_clipper)
		m_clipper->ClipRayToEntity(ray, contentsMask, entity, *trace);
}

int CHostEngineTrace::GetPointContents_Collideable(ICollideable* collideable, const Vector& position)
{
	if (!collideable)
		return 0;
	const Vector mins = collideable->GetCollisionOrigin() + collideable->OBBMins();
	const Vector maxs = collideable->GetCollisionOrigin() + collideable->OBBMaxs();
	// Points on a face count as inside. The test is written as a negated "within", so a coordinate
	// that is not a number fails it and gives 0.
	for (int axis = 0; axis < 3; ++axis)
		if (!(position[axis] >= mins[axis] && position[axis] <= maxs[axis]))
			return 0;
	return 1;
}

void CHostEngineTrace::ClipRayToCollideable(const Ray& ray, unsigned int contentsMask, ICollideable* collideable,
											TraceResult* trace)
{
	// A shape is solid contents (1) to the host.
	if (!BeginClip(ray, trace) || !collideable || !(contentsMask & 1))
		return;
	const Vector& origin = collideable->GetCollisionOrigin();
	TraceResult single;
	// Tested into a separate result, so a miss leaves the caller's trace as BeginClip cleared it.
	if (!TraceRayAgainstHostBox(ray, origin + collideable->OBBMins(), origin + collideable->OBBMaxs(),
								kSurfaceEpsilon, single))
		return;
	*trace = single;
	trace->contents = 1;
	trace->m_pEnt = collideable->GetEntityHandle();
}

// ---------------------------------------------------------------------------

namespace
{
// The world box of a collideable's collision bounds.
void CollisionBox(ICollideable& collideable, Vector& mins, Vector& maxs)
{
	// The bounds are only moved to the origin, not turned by the collideable's angles.
	const Vector& origin = collideable.GetCollisionOrigin();
	mins = origin + collideable.OBBMins();
	maxs = origin + collideable.OBBMaxs();
}
} // namespace

// On false the corners are left unset. The handle is cast to IServerUnknown unchecked, so only
// server entities may be passed in.
bool CHostCollideableClipper::EntityBox(IHandleEntity* entity, Vector& mins, Vector& maxs)
{
	ICollideable* collideable = entity ? static_cast<IServerUnknown*>(entity)->GetCollideable() : nullptr;
	// Solid flag 0x4: not solid.
	if (!collideable || collideable->GetSolid() == 0 || (collideable->GetSolidFlags() & 0x4))
		return false;
	CollisionBox(*collideable, mins, maxs);
	return true;
}

// Expects a trace cleared by the caller, since most misses return without writing to it.
void CHostCollideableClipper::ClipRayToEntity(const Ray& ray, unsigned int contentsMask, IHandleEntity* entity,
											  TraceResult& trace)
{
	// Each candidate of each trace comes here: the entity's shape and flags are asked once.
	ICollideable* collideable = entity ? static_cast<IServerUnknown*>(entity)->GetCollideable() : nullptr;
	// Solid flag 0x4: not solid.
	if (!collideable || collideable->GetSolid() == 0)
		return;
	const int solidFlags = collideable->GetSolidFlags();
	if (solidFlags & 0x4)
		return;
	// Solid flags 0x1 and 0x2: the entity tests rays, or swept boxes, itself (its hitboxes).
	if (solidFlags & (ray.m_bIsRay ? 0x1 : 0x2))
	{
		// An entity may report another as hit (a part answering for its owner).
		if (collideable->TestCollision(ray, contentsMask, trace) &&
			(trace.fraction < 1.0f || trace.startsolid || trace.allsolid))
		{
			if (!trace.m_pEnt)
				trace.m_pEnt = entity;
		}
		else
			trace.fraction = 1.0f;
		// The entity's own answer is final: after a miss its box is not tried.
		return;
	}
	// Entities are solid contents (1) to the host.
	if (!(contentsMask & 1))
		return;
	Vector mins, maxs;
	CollisionBox(*collideable, mins, maxs);
	TraceResult single;
	if (!TraceRayAgainstHostBox(ray, mins, maxs, CHostEngineTrace::kSurfaceEpsilon, single))
		return;
	trace = single;
	trace.contents = 1;
	trace.m_pEnt = entity;
}

// Index 0 counts traces and clips, 1 point queries and 2 enumerations; others return 0. Clearing
// still returns the count from before.
int CHostEngineTrace::GetStatByIndex(int index, bool clear)
{
	if (index < 0 || index > 2)
		return 0;
	int value = m_stats[index];
	if (clear)
		m_stats[index] = 0;
	// Enumerations are the partition's: every search of the world for entities.
	if (index == 2 && m_partition)
		value += m_partition->EnumerationCount(clear);
	return value;
}

// ---------------------------------------------------------------------------

namespace
{
// Hands the client's filter the replica of each server entity the shared trace meets.
class CClientFilterAdapter final : public ITraceFilter
{
public:
	CClientFilterAdapter(const CHostClientTrace& trace, ITraceFilter* filter) : m_trace(trace), m_filter(filter) {}
	bool ShouldHitEntity(IHandleEntity* serverEntity, int contentsMask) override
	{
		// A server entity without a replica on the client is passed through as if it were not
		// there.
		IHandleEntity* replica = m_trace.ToClient(serverEntity);
		return replica && (!m_filter || m_filter->ShouldHitEntity(replica, contentsMask));
	}
	// The type is handed on, so a filter for the world alone still spares the entity search.
	int GetTraceType() const override { return m_filter ? m_filter->GetTraceType() : TRACE_EVERYTHING; }

private:
	const CHostClientTrace& m_trace;
	ITraceFilter* m_filter;
};
} // namespace

// Finds the replica with the same entry index and the low kNetworkedSerialBits of the serial. If
// that were 10 bits, serial 1029 would be looked up as 5. Null when there is no entity or no
// client.
IHandleEntity* CHostClientTrace::ToClient(IHandleEntity* serverEntity) const
{
	if (!serverEntity || !m_client)
		return nullptr;
	const CHandleBase server = serverEntity->GetRefHandle();
	const int serial = server.GetSerialNumber() & ((1 << kNetworkedSerialBits) - 1);
	return m_client->ResolveClientUnknown(CHandleBase(server.GetEntryIndex(), serial));
}

int CHostClientTrace::GetPointContents(const Vector& position, IHandleEntity** entity)
{
	const int contents = m_shared.GetPointContents(position, entity);
	if (entity)
		*entity = ToClient(*entity);
	return contents;
}

void CHostClientTrace::TraceRay(const Ray& ray, unsigned int contentsMask, ITraceFilter* filter, TraceResult* trace)
{
	if (!trace)
		return;
	// Used even when the caller has no filter, because it also drops entities the client does not
	// have.
	CClientFilterAdapter adapter(*this, filter);
	m_shared.TraceRay(ray, contentsMask, &adapter, trace);
	// The shared trace names a server entity; the client must only see its own.
	trace->m_pEnt = ToClient(trace->m_pEnt);
}

void CHostClientTrace::SweepCollideable(ICollideable* collideable, const Vector& start, const Vector& end,
										const QAngle& angles, unsigned int contentsMask, ITraceFilter* filter,
										TraceResult* trace)
{
	// Goes through this class's TraceRay, not the shared sweep, so that filter and hit entity are
	// translated.
	TraceRay(CHostEngineTrace::CollideableSweep(collideable, start, end, angles), contentsMask, filter, trace);
}

// Leaves the list empty on purpose of pairing with the method below, which ignores it and runs a
// full trace.
void CHostClientTrace::SetupLeafAndEntityListRay(const Ray&, CTraceListData* traceData)
{
	if (traceData)
		traceData->Reset();
}

void CHostClientTrace::TraceRayAgainstLeafAndEntityList(const Ray& ray, CTraceListData*, unsigned int contentsMask,
														ITraceFilter* filter, TraceResult* trace)
{
	TraceRay(ray, contentsMask, filter, trace);
}

void CHostClientTrace::ClipRayToEntity(const Ray& ray, unsigned int contentsMask, IHandleEntity* entity,
									   TraceResult* trace)
{
	// The world's shape is the level's boxes, not the box around them.
	if (entity && trace && entity->GetRefHandle().GetEntryIndex() == 0)
	{
		struct WorldOnly final : ITraceFilter
		{
			bool ShouldHitEntity(IHandleEntity*, int) override { return false; }
			int GetTraceType() const override { return TRACE_WORLD_ONLY; }
		} worldOnly;
		// The world-only type makes the shared trace skip entities, so the filter's
		// ShouldHitEntity is not asked.
		m_shared.TraceRay(ray, contentsMask, &worldOnly, trace);
		// A hit is reported with the handle the caller passed in, which needs no translation.
		if (trace->fraction < 1.0f || trace->startsolid)
			trace->m_pEnt = entity;
		return;
	}
	// The way back to the server uses the entry index alone. If no server entity is found, the
	// null makes the shared clip report a miss.
	IHandleEntity* server = entity && m_serverEntity ? m_serverEntity(entity->GetRefHandle().GetEntryIndex()) : nullptr;
	m_shared.ClipRayToEntity(ray, contentsMask, server, trace);
	if (trace)
		trace->m_pEnt = ToClient(trace->m_pEnt);
}
