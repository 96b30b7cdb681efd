#pragma once
// The engine's collision traces: rays and swept boxes against the world and
// the entities of the spatial partition, filtered by the caller.
#define QV_VERSION_ENGINE_TRACE_SERVER "EngineTraceServer003"

class CTraceListData;
class ICollideable;
class IHandleEntity;
struct QAngle;
struct Ray;
struct TraceResult;
struct Vector;

// What a filter lets a trace look at.
enum TraceType_t
{
	TRACE_EVERYTHING = 0,
	TRACE_WORLD_ONLY = 1,
	TRACE_ENTITIES_ONLY = 2,
};

// Asked, for every entity a trace could hit, whether it may.
class ITraceFilter
{
public:
	virtual bool ShouldHitEntity(IHandleEntity* handleEntity, int contentsMask) = 0;
	virtual int GetTraceType() const = 0;

protected:
	~ITraceFilter() = default;
};

class IEngineTrace
{
public:
	// The contents bits at a point; entity, when given, receives the entity
	// whose contents were found (null for the world).
	virtual int GetPointContents(const Vector& position, IHandleEntity** entity) = 0;
	// The contents bits at a point inside one shape only: what the shape is there, 0 outside it.
	virtual int GetPointContents_Collideable(ICollideable* collideable, const Vector& position) = 0;
	// The ray against one entity only.
	virtual void ClipRayToEntity(const Ray& ray, unsigned int contentsMask, IHandleEntity* entity,
								 TraceResult* trace) = 0;
	// The ray against one shape only, solid or not (the volume of a trigger or a zone).
	virtual void ClipRayToCollideable(const Ray& ray, unsigned int contentsMask, ICollideable* collideable,
									  TraceResult* trace) = 0;
	// The ray against everything whose contents share a bit with the mask and
	// that the filter (may be null: everything) lets it hit.
	virtual void TraceRay(const Ray& ray, unsigned int contentsMask, ITraceFilter* filter, TraceResult* trace) = 0;
	// Gathers the world leaves and the solid entities the swept box of the ray
	// crosses into the list (its counts reset first).
	virtual void SetupLeafAndEntityListRay(const Ray& ray, CTraceListData* traceData) = 0;
	// The ray against the leaves and entities of a gathered list only: the same
	// answer TraceRay gives when the ray stays inside the region gathered.
	virtual void TraceRayAgainstLeafAndEntityList(const Ray& ray, CTraceListData* traceData,
												  unsigned int contentsMask, ITraceFilter* filter,
												  TraceResult* trace) = 0;
	// Sweeps one shape, turned to the given angles, from start to end (the positions of its
	// origin) against everything the mask and filter let it hit, as TraceRay sweeps a box.
	virtual void SweepCollideable(ICollideable* collideable, const Vector& start, const Vector& end,
								  const QAngle& angles, unsigned int contentsMask, ITraceFilter* filter,
								  TraceResult* trace) = 0;
	// Counters 0, 1 and 2: traces, contents queries, enumerations; clear resets it.
	virtual int GetStatByIndex(int index, bool clear) = 0;

protected:
	~IEngineTrace() = default;
};
