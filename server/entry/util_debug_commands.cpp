// Console commands that show and time the spatial partition's entity queries.
#include <cmath>
#include <cstdlib>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/spatial_partition.h"
#include "server/entity/baseentity.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "server/player/gamerules.h"

namespace
{
constexpr int kDebugFlags = 0x4000;

// Answers 0 without an engine, so a command that checks its argument count first returns before it
// reads any argument.
int UtilDebugCommandsArgc() { return engine ? engine->Cmd_Argc() : 0; }
// Text that is not a number reads as 0, as atof defines it.
float ArgFloat(int i) { return engine ? static_cast<float>(atof(engine->Cmd_Argv(i))) : 0.0f; }

void CC_VoxelTreeView()
{
	Msg("VoxelTreeView\n");
	if (partition)
		partition->RenderAllObjectsInTree(10.0f);
}
ConCommand voxeltree_view("voxeltree_view", CC_VoxelTreeView, "View entities in the voxel-tree.", kDebugFlags);

void CC_VoxelTreePlayerView()
{
	Msg("VoxelTreePlayerView\n");
	// Single player only: nothing to show without player 1.
	CBaseEntity* player = g_engineGlobals && g_engineGlobals->maxClients == 1 ? UTIL_PlayerByIndex(1) : nullptr;
	if (!player || !partition)
		return;
	// The collision bounds are offsets from the origin, so adding it to both corners gives the
	// world box. The player's rotation is not applied.
	Vector origin = player->GetAbsOrigin();
	partition->RenderObjectsInPlayerLeafs(origin + player->CollisionProp()->OBBMins(),
										  origin + player->CollisionProp()->OBBMaxs(), 3.0f);
}
ConCommand voxeltree_playerview("voxeltree_playerview", CC_VoxelTreePlayerView,
								"View entities in the voxel-tree at the player position.", kDebugFlags);

void CC_VoxelTreeBox()
{
	if (UtilDebugCommandsArgc() < 6)
		return;
	Vector mins(ArgFloat(1), ArgFloat(2), ArgFloat(3));
	Vector maxs(ArgFloat(4), ArgFloat(5), ArgFloat(6));
	// The box's twelve edges.
	for (int axis = 0; axis < 3; ++axis)
	{
		// u and v are the two axes across the current one. The two bits of corner choose min or
		// max on each, and the edge then runs from min to max along axis: for axis 0 and corner 3
		// it goes from (mins.x, maxs.y, maxs.z) to (maxs.x, maxs.y, maxs.z). Indexing from &x
		// relies on x, y and z lying next to each other in Vector.
		int u = (axis + 1) % 3, v = (axis + 2) % 3;
		for (int corner = 0; corner < 4; ++corner)
		{
			Vector start = mins;
			(&start.x)[u] = (corner & 1) ? (&maxs.x)[u] : (&mins.x)[u];
			(&start.x)[v] = (corner & 2) ? (&maxs.x)[v] : (&mins.x)[v];
			Vector end = start;
			(&end.x)[axis] = (&maxs.x)[axis];
			DebugOverlay_Line(start, end, 255, 0, 0, false, 10.0f);
		}
	}
	Msg("VoxelTreeBox - (%f %f %f) to (%f %f %f)\n", mins.x, mins.y, mins.z, maxs.x, maxs.y, maxs.z);
	if (partition)
		partition->RenderObjectsInBox(mins, maxs, 10.0f);
}
ConCommand voxeltree_box("voxeltree_box", CC_VoxelTreeBox,
						 "View entities in the voxel-tree inside box <Vector(min), Vector(max)>.", kDebugFlags);

void CC_VoxelTreeSphere()
{
	// The command name counts as an argument, so three coordinates and a radius make five.
	if (UtilDebugCommandsArgc() < 5)
		return;
	Vector centre(ArgFloat(1), ArgFloat(2), ArgFloat(3));
	float radius = ArgFloat(4);
	// The overlay is the cube that encloses the sphere, so its corners lie outside the volume that
	// is queried.
	Vector extent(radius, radius, radius);
	DebugOverlay_Box(centre, -extent, extent, 255, 0, 0, 0, 3.0f);
	Msg("VoxelTreeSphere - (%f %f %f), %f\n", centre.x, centre.y, centre.z, radius);
	if (partition)
		partition->RenderObjectsInSphere(centre, radius, 3.0f);
}
ConCommand voxeltree_sphere("voxeltree_sphere", CC_VoxelTreeSphere,
							"View entities in the voxel-tree inside sphere <Vector(center), float(radius)>.",
							kDebugFlags);

// --- timing -------------------------------------------------------------------------------------

constexpr int kTestPoints = 2500;
Vector g_TestPoints[kTestPoints];
// The points are built on the first run and reused by later ones.
bool g_bTestPointsBuilt = false;

// Directions from a fixed sequence, so every run times the same queries.
void BuildTestPoints(const Vector& centre)
{
	uint32_t state = 1;
	auto next = [&state]()
	{
		// Unsigned overflow wraps, which the sequence relies on. The top 24 bits fit a float
		// exactly and are scaled to -1 up to but not including 1: the first state is 1015568748,
		// which gives about -0.527.
		state = state * 1664525u + 1013904223u;
		return static_cast<float>(state >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
	};
	for (Vector& point : g_TestPoints)
	{
		Vector direction;
		// Points outside the unit ball are drawn again, since keeping the cube's corners would
		// favour the diagonals. Very short ones are rejected too, because the scaling below
		// divides by the length.
		do
			direction.Init(next(), next(), next());
		while (direction.LengthSqr() < 1e-4f || direction.LengthSqr() > 1.0f);
		direction *= 1.0f / direction.Length();
		point = centre + direction * 1024.0f;
	}
	g_bTestPointsBuilt = true;
}

void CC_KDTreeTest()
{
	Msg("Testing kd-tree entity queries.");
	CBaseEntity* player = UTIL_PlayerByIndex(1);
	if (!player)
		return;
	Vector origin = player->GetAbsOrigin();
	if (!g_bTestPointsBuilt)
		BuildTestPoints(origin);
	// An argument count above 1 already implies an engine, so Cmd_Argv needs no check of its own.
	// Without an argument test 0 runs.
	int test = UtilDebugCommandsArgc() > 1 ? atoi(engine->Cmd_Argv(1)) : 0;
	// Summed over all the points, so an entity found near several of them is counted each time.
	int count = 0;
	{
		// The inner block ends the profile scope before ProfileReport is called, so the report
		// includes the finished measurement.
		QV_PROFILE("TraceTotal");
		for (const Vector& point : g_TestPoints)
		{
			TraceResult trace;
			// 0 times line traces, 1 hull traces, 2 box queries and 3 sphere queries. Another
			// number times the empty loop.
			switch (test)
			{
			case 0:
				UTIL_TraceLine(origin, point, HITS_SOLID_BRUSHONLY, player, 0, &trace);
				break;
			case 1:
			{
				// Without game rules a 32 by 32 by 72 hull stands in, with its origin at the feet.
				const ViewVectors* view = g_gameRules ? g_gameRules->GetViewVectors() : nullptr;
				Vector mins = view ? view->m_vHullMin : Vector(-16, -16, 0);
				Vector maxs = view ? view->m_vHullMax : Vector(16, 16, 72);
				UTIL_TraceHull(origin, point, mins, maxs, HITS_SOLID, player, 0, &trace);
				break;
			}
			case 2:
			{
				CBaseEntity* list[1024];
				// Half sizes: the box is as large as the fallback hull above but centred on the
				// point.
				Vector extent(16, 16, 36);
				count += UTIL_EntitiesInBox(list, 1024, point - extent, point + extent, 0);
				break;
			}
			case 3:
			{
				CBaseEntity* list[1024];
				count += UTIL_EntitiesInSphere(list, 1024, point, 32.0f, 0);
				break;
			}
			default:
				break;
			}
		}
	}
	if (test == 2 || test == 3)
		Msg("Count = %d\n", count);
	ProfileReport(QV_BUDGET_OTHER, false);
}
ConCommand kdtree_test("kdtree_test", CC_KDTreeTest, "Tests spatial partition for entities queries.", kDebugFlags);
} // namespace
