// Ragdolls and joints with the server linked in-process: building a fifteen-piece
// ragdoll from its model's key text at a pose, one tick's follow-up of its pieces,
// and one step of the host engine holding 100 joints.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_services.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/physics/physics_hook.h"
#include "server/physics/ragdoll_prop.h"
#include "shared/animation/bone_setup.h"
#include "shared/physics/ragdoll_shared.h"

namespace ragdoll_bench
{
constexpr const char* kModel = "models/tests/ragdoll15.mdl";

// The static initialiser starts the host and adds the search path on the first call only; later
// calls return the same host. Each benchmark calls this before it precaches the model or uses the
// physics engine.
CQvHost& Host()
{
	static CQvHost* host = []
	{
		CQvHost* h = StartBenchHost("physics_demo", false);
		HostFileSystem().AddSearchPath((std::string(QV_DEFAULT_SOURCE_DIR) + "/server/physics/testdata/game").c_str(),
									   "GAME", true);
		return h;
	}();
	return *host;
}

void BM_BuildFifteenPieceRagdoll(benchmark::State& state)
{
	Host();
	const int modelIndex = CBaseEntity::PrecacheModel(kModel);
	static Matrix3x4 bones[STUDIO_MAX_BONES];
	// Every bone gets the same unrotated transform, 100 units up, so the pose does not depend on
	// the model's own skeleton.
	for (Matrix3x4& bone : bones)
		AnglesToMatrixWithPosition(QAngle(0, 0, 0), Vector(0, 0, 100), bone);
	ragdollbuildparams_t params;
	params.pCollide = modelinfo->GetVCollide(modelIndex);
	params.pStudioHdr = modelinfo->GetStudiomodel(modelinfo->GetModel(modelIndex));
	params.modelIndex = modelIndex;
	// Previous and current bones are one array, so the pose shows no movement over boneDt and the
	// pieces have no motion to take from it.
	params.pPrevBones = bones;
	params.pCurrentBones = bones;
	params.boneDt = 0.1f;
	int pieces = 0;
	for (auto _ : state)
	{
		ragdollbody_t ragdoll;
		Ragdoll_Build(ragdoll, params, physenv);
		// Read before the release below, while the ragdoll still holds its pieces.
		pieces = ragdoll.listCount;
		// Releasing is kept off the clock, so the result is the cost of Ragdoll_Build alone, and
		// each iteration starts without the last one's pieces.
		state.PauseTiming();
		Ragdoll_Release(ragdoll);
		physenv->CleanupDeleteList(); // destroyed objects wait in the engine's queue otherwise
		state.ResumeTiming();
	}
	state.counters["pieces"] = pieces;
	BenchTarget(state, "time < 200 us");
}
BENCHMARK(BM_BuildFifteenPieceRagdoll)->Unit(benchmark::kMicrosecond);

void BM_RagdollFollowsItsPieces(benchmark::State& state)
{
	Host();
	CBaseEntity::PrecacheModel(kModel);
	auto* ragdoll =
		static_cast<CRagdollProp*>(SpawnRagdollFromModelName(nullptr, kModel, Vector(0, 0, 200), QAngle(0, 0, 0), 0));
	for (auto _ : state)
	{
		// Only the tick count moves between calls. The loop never steps the physics engine, so the
		// pieces stay put and each update has the same pose to follow.
		state.PauseTiming();
		++g_engineGlobals->tickcount; // once a tick
		state.ResumeTiming();
		ragdoll->VPhysicsUpdate(ragdoll->VPhysicsGetObject());
	}
	// The count must be taken before the next line removes the entity.
	state.counters["pieces"] = ragdoll->Ragdoll().listCount;
	UTIL_RemoveImmediate(ragdoll);
	BenchTarget(state, "time < 10 us");
}
BENCHMARK(BM_RagdollFollowsItsPieces)->Unit(benchmark::kMicrosecond);

// Ten chains of ten boxes hanging from the world by ball-and-socket joints.
void BM_StepWithHundredJoints(benchmark::State& state)
{
	Host();
	std::vector<IPhysicsObject*> objects;
	std::vector<IPhysicsConstraint*> joints;
	for (int chain = 0; chain < 10; ++chain)
	{
		// Each chain starts at the world object and previous then moves down it: link 0 hangs from
		// the world, link 1 from box 0, and so on, which gives one joint for each box.
		IPhysicsObject* previous = g_PhysWorldObject;
		for (int link = 0; link < 10; ++link)
		{
			// Chains stand 40 apart in x, from -200 to 160. Links go down by 12, from z 400 to
			// 292, which leaves a gap of 4 between boxes 8 high.
			const Vector origin(float(chain) * 40.0f - 200.0f, 300.0f, 400.0f - float(link) * 12.0f);
			IPhysicsObject* box = PhysModelCreateBox(nullptr, Vector(-4, -4, -4), Vector(4, 4, 4), origin, false);
			// A sleeping body would be left out of the step, and the benchmark would then time
			// very little.
			box->Wake();
			constraint_ballsocketparams_t socket;
			// Half the 12-unit spacing, so the joint lies midway between two box centres: for link
			// 1 at z 388 it is at 394, which is 6 below link 0 at 400.
			const Vector top = origin + Vector(0, 0, 6);
			// The same world point is expressed in each body's own space, so both ends of the
			// joint meet at the start and no correction pulls the chain together.
			previous->WorldToLocal(&socket.constraintPosition[0], top);
			box->WorldToLocal(&socket.constraintPosition[1], top);
			joints.push_back(physenv->CreateBallsocketConstraint(previous, box, nullptr, socket));
			objects.push_back(box);
			previous = box;
		}
	}
	// Steps carry on from one another without a reset, so the timing covers the chains as they
	// move over the whole run.
	for (auto _ : state)
		physenv->Simulate(physenv->GetSimulationTimestep());
	state.counters["joints"] = static_cast<double>(joints.size());
	// Joints go before the boxes they connect. The world object was never added to objects, so it
	// is not destroyed with them.
	for (IPhysicsConstraint* joint : joints)
		physenv->DestroyConstraint(joint);
	for (IPhysicsObject* object : objects)
		physenv->DestroyObject(object);
	// Five ragdolls of twenty joints within a millisecond of the tick.
	BenchTarget(state, "time < 1 ms", {}, "the host engine's step, 100 boxes and 100 joints");
}
BENCHMARK(BM_StepWithHundredJoints)->Unit(benchmark::kMicrosecond);
} // namespace ragdoll_bench
