#pragma once
// The host's collision traces over a world of axis-aligned boxes, read from the
// host's own map file "maps/NAME.world". One box a line:
//   minx miny minz  maxx maxy maxz  contents
// contents in decimal or 0x hex; "//" starts a comment; blank lines are skipped.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/math/vector.h"
#include "platform/engine/enginetrace.h"
#include "platform/host/world/host_worldgrid.h"

class CHostSpatialPartition;
class IPhysicsSurfaceTable;
class IClientEntityList;
struct EdictSlot;

// Clips a ray against one entity's collision shape. Traces reach entities only
// when one is installed.
class IHostEntityClipper
{
public:
	// Fills trace as for a trace against that entity alone; fraction 1 for a miss.
	virtual void ClipRayToEntity(const Ray& ray, unsigned int contentsMask, IHandleEntity* entity,
								 TraceResult& trace) = 0;

protected:
	~IHostEntityClipper() = default;
};

// The clipper of a running server: every element of the server's partition
// lists is a server entity, whose collision shape the engine reads through
// its collideable. Only boxes: an entity that is solid is the box of its
// collision bounds at its collision origin, whatever its angles; one whose
// solid flags ask for its own test (0x1 rays, 0x2 swept boxes) answers itself.
class CHostCollideableClipper final : public IHostEntityClipper
{
public:
	void ClipRayToEntity(const Ray& ray, unsigned int contentsMask, IHandleEntity* entity, TraceResult& trace) override;
	// The world box of a server entity's collision bounds, false when it is not solid.
	static bool EntityBox(IHandleEntity* entity, Vector& mins, Vector& maxs);
};

class CHostEngineTrace final : public IEngineTrace
{
public:
	int GetPointContents(const Vector& position, IHandleEntity** entity) override;
	// Solid (1) inside the shape's box, as the rays below see it; 0 outside.
	int GetPointContents_Collideable(ICollideable* collideable, const Vector& position) override;
	void ClipRayToEntity(const Ray& ray, unsigned int contentsMask, IHandleEntity* entity, TraceResult* trace) override;
	// The host's shapes are boxes: the shape's collision bounds at its collision origin, whatever its angles.
	void ClipRayToCollideable(const Ray& ray, unsigned int contentsMask, ICollideable* collideable,
							  TraceResult* trace) override;
	void TraceRay(const Ray& ray, unsigned int contentsMask, ITraceFilter* filter, TraceResult* trace) override;
	// The host's shapes are boxes: a turned one sweeps the world-aligned box that holds it turned.
	void SweepCollideable(ICollideable* collideable, const Vector& start, const Vector& end, const QAngle& angles,
						  unsigned int contentsMask, ITraceFilter* filter, TraceResult* trace) override;
	// The swept ray of a collideable's box turned to the angles (the box itself at no angles).
	static Ray CollideableSweep(ICollideable* collideable, const Vector& start, const Vector& end,
								const QAngle& angles);
	// A leaf of this world is one of its boxes: the list holds indices into World().
	void SetupLeafAndEntityListRay(const Ray& ray, CTraceListData* traceData) override;
	void TraceRayAgainstLeafAndEntityList(const Ray& ray, CTraceListData* traceData, unsigned int contentsMask,
										  ITraceFilter* filter, TraceResult* trace) override;
	int GetStatByIndex(int index, bool clear) override;

	using WorldBox = HostWorldBox;

	// Replaces the world with the boxes of the file's text. Bad lines are
	// reported with the file name and line number and skipped. Answers the number of boxes.
	// A line may start with "*N": the box is part of brush model N (see BrushBoxes), not of the world.
	int LoadWorld(const char* fileName, const char* text);
	void ClearWorld()
	{
		m_world.clear();
		m_brushBoxes.clear();
		++m_generation;
	}
	const std::vector<WorldBox>& World() const { return m_world; }
	void AddWorldBox(const Vector& mins, const Vector& maxs, int contents, int surfaceProps = 0)
	{
		m_world.push_back({mins, maxs, contents, surfaceProps});
		++m_generation;
	}
	// Where the surface names of world files are looked up; without it every box is "default".
	void SetSurfaceProps(const IPhysicsSurfaceTable* props) { m_surfaceProps = props; }
	// The boxes of the map's brush models "*1", "*2", ..., in the model's own space.
	struct BrushBox
	{
		int model = 0;
		WorldBox box;
		std::string material = {}; // the surfaces' material, "" when the line names none
	};
	const std::vector<BrushBox>& BrushBoxes() const { return m_brushBoxes; }
	// The indices in BrushBoxes of brush model N's boxes, in their order (none for a model without any):
	// a drawn brush model finds its boxes without a pass over every model's.
	const std::vector<int>& BrushBoxesOf(int model) const;
	// Changes whenever the world's boxes change, so collision built from them can be rebuilt.
	int Generation() const { return m_generation; }
	static constexpr int kMaxBrushModel = 4095;

	void SetPartition(CHostSpatialPartition* partition) { m_partition = partition; }
	void SetEntityClipper(IHostEntityClipper* clipper) { m_clipper = clipper; }
	// Hits on world boxes name the entity living in this edict (the world's).
	void SetWorldEdict(const EdictSlot* edict) { m_worldEdict = edict; }

	// Traces stop this far short of the surface they hit, so that a box moved to
	// a trace's end does not start its next trace inside what it touched.
	static constexpr float kSurfaceEpsilon = 0.03125f;
	static constexpr size_t kMaxWorldBoxes = 65536;

	// Traces and gathers look up the boxes near them in a grid over the world
	// (on by default); off, they scan every box, as a check on the grid.
	void SetWorldGridEnabled(bool enabled) { m_gridEnabled = enabled; }

	int m_stats[3] = {0, 0, 0};

private:
	// Against every world box, or only those whose indices are listed.
	void TraceAgainstWorld(const Ray& ray, unsigned int contentsMask, TraceResult& trace,
						   const int* boxes = nullptr, int boxCount = 0);
	void TraceAgainstEntities(const Ray& ray, unsigned int contentsMask, ITraceFilter* filter, TraceResult& trace);
	void ClipAgainstEntities(const Ray& ray, unsigned int contentsMask, ITraceFilter* filter, TraceResult& trace,
							 IHandleEntity* const* entities, int count);
	bool BeginTrace(const Ray& ray, TraceResult* trace);
	// Counts the trace and clears it along the ray; false when there is nothing to clip (no trace, a ray not finite).
	bool BeginClip(const Ray& ray, TraceResult* trace);
	// Builds the grid anew when the world changed since; false when the grid is off.
	bool UpdateGrid()
	{
		if (!m_gridEnabled)
			return false;
		if (m_gridGeneration != m_generation)
			RebuildGrid();
		return true;
	}
	void RebuildGrid();
	// The world boxes meeting [lo, hi], in index order, into m_nearby; false when the grid is off
	// or could only test every box in order (the caller then tests them all itself).
	bool GatherNearby(const Vector& lo, const Vector& hi);

	std::vector<WorldBox> m_world;
	std::vector<BrushBox> m_brushBoxes;
	// BrushBoxesOf's index, by model number, built when first asked after the world changed.
	mutable std::vector<std::vector<int>> m_brushBoxesByModel;
	mutable int m_brushIndexGeneration = -1;
	int m_generation = 0;
	CHostWorldGrid m_grid;
	int m_gridGeneration = -1;
	bool m_gridEnabled = true;
	std::vector<int> m_nearby;
	// The entities along each trace in progress, one list per nesting (a filter or clipper may
	// trace again), kept from trace to trace for their memory.
	std::vector<std::unique_ptr<std::vector<IHandleEntity*>>> m_candidateLists;
	size_t m_traceDepth = 0;
	CHostSpatialPartition* m_partition = nullptr;
	const IPhysicsSurfaceTable* m_surfaceProps = nullptr;
	IHostEntityClipper* m_clipper = nullptr;
	const EdictSlot* m_worldEdict = nullptr;
};

// The client's traces ("EngineTraceClient003"): the same world boxes and the
// same entities through the same clipper as the server's, each hit named as
// the client holds it, its replica of the server entity (same index, the
// serial's networked bits). The client's filter judges replicas; a server
// entity the client holds no replica of is not hit.
class CHostClientTrace final : public IEngineTrace
{
public:
	explicit CHostClientTrace(CHostEngineTrace& shared) : m_shared(shared) {}
	void SetEntityLists(IClientEntityList* client, std::function<IHandleEntity*(int index)> serverEntity)
	{
		m_client = client;
		m_serverEntity = std::move(serverEntity);
	}

	int GetPointContents(const Vector& position, IHandleEntity** entity) override;
	int GetPointContents_Collideable(ICollideable* collideable, const Vector& position) override
	{
		return m_shared.GetPointContents_Collideable(collideable, position);
	}
	void ClipRayToEntity(const Ray& ray, unsigned int contentsMask, IHandleEntity* entity, TraceResult* trace) override;
	void ClipRayToCollideable(const Ray& ray, unsigned int contentsMask, ICollideable* collideable,
							  TraceResult* trace) override
	{
		m_shared.ClipRayToCollideable(ray, contentsMask, collideable, trace);
	}
	void TraceRay(const Ray& ray, unsigned int contentsMask, ITraceFilter* filter, TraceResult* trace) override;
	void SweepCollideable(ICollideable* collideable, const Vector& start, const Vector& end, const QAngle& angles,
						  unsigned int contentsMask, ITraceFilter* filter, TraceResult* trace) override;
	// The client gathers nothing: an empty list sends its users to TraceRay.
	void SetupLeafAndEntityListRay(const Ray& ray, CTraceListData* traceData) override;
	void TraceRayAgainstLeafAndEntityList(const Ray& ray, CTraceListData* traceData, unsigned int contentsMask,
										  ITraceFilter* filter, TraceResult* trace) override;
	int GetStatByIndex(int index, bool clear) override { return m_shared.GetStatByIndex(index, clear); }

	// The client's replica of a server entity, null without one.
	IHandleEntity* ToClient(IHandleEntity* serverEntity) const;

	// The networked bits of an entity's serial number.
	static constexpr int kNetworkedSerialBits = 10;

private:
	CHostEngineTrace& m_shared;
	IClientEntityList* m_client = nullptr;
	std::function<IHandleEntity*(int index)> m_serverEntity;
};
