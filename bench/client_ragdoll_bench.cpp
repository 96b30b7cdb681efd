// Client ragdolls with the client linked in-process: building a fifteen-piece
// ragdoll in the client's physics world from its model's key text at a pose, and
// one frame's read-back and refresh of eight of them.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "brodel1/math/mathlib.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/physics.h"
#include "client/physics/ragdoll.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_services.h"
#include "shared/animation/bone_setup.h"

namespace client_ragdoll_bench
{
// Times making a ragdoll and reading ragdolls back, with bare client entities as owners. Host()
// precaches the model once, and Pose() supplies the bones that NewRagdollFromBones starts from.
// Teardown keeps one order in both benchmarks: the owner's physics object is cleared, the ragdoll
// is destroyed, and the owner is released last.
constexpr const char* kModel = "models/tests/ragdoll15.mdl";

class CBenchRagdollOwner : public C_BaseEntity
{
public:
	CBenchRagdollOwner() { InitializeAsClientEntity(nullptr, 0); }
};

CQvHost* Host()
{
	// The search path has to be added before the precache, which looks the model up. A null host
	// is kept too, so later calls skip as well.
	static CQvHost* host = []
	{
		CQvHost* h = ClientBenchHost();
		HostFileSystem().AddSearchPath((std::string(QV_DEFAULT_SOURCE_DIR) + "/server/physics/testdata/game").c_str(),
									   "GAME", true);
		if (h)
			h->Engine().PrecacheModel(kModel, true);
		return h;
	}();
	return host;
}

// Gives every bone the same matrix, unrotated at origin. The set has STUDIO_MAX_BONES entries
// rather than the model's own count, so any valid bone index is in range.
std::vector<Matrix3x4> Pose(const Vector& origin)
{
	std::vector<Matrix3x4> bones(STUDIO_MAX_BONES);
	for (Matrix3x4& bone : bones)
		AnglesToMatrixWithPosition(QAngle(0, 0, 0), origin, bone);
	return bones;
}

void BM_NewClientRagdollFromBones(benchmark::State& state)
{
	if (!Host())
	{
		state.SkipWithError("no host");
		return;
	}
	// One owner serves all iterations, so making the entity and setting its model stay out of the
	// timing.
	auto* owner = new CBenchRagdollOwner;
	owner->SetModel(kModel);
	const StudioHdr* header = modelinfo->GetStudiomodel(owner->GetModel());
	const std::vector<Matrix3x4> bones = Pose(Vector(0, 0, 100));
	int elements = 0;
	for (auto _ : state)
	{
		CRagdoll* ragdoll = NewRagdollFromBones(owner, header, Vector(0, 500, 0), 0, bones.data(), bones.data(),
												bones.data(), 0.1f);
		elements = ragdoll ? ragdoll->GetElementCount() : 0;
		state.PauseTiming();
		// Cleared first, so the owner is not left pointing at a physics object that goes away with
		// the ragdoll. The delete list is then emptied within the pause, which keeps deferred
		// deletions from piling up or falling into the timed part.
		owner->VPhysicsSetObject(nullptr);
		delete ragdoll;
		g_PhysicsEnvironment->CleanupDeleteList();
		state.ResumeTiming();
	}
	state.counters["elements"] = elements;
	owner->Release();
	BenchTarget(state, "time < 300 us");
}
BENCHMARK(BM_NewClientRagdollFromBones)->Unit(benchmark::kMicrosecond);

void BM_EightRagdollsFrame(benchmark::State& state)
{
	if (!Host())
	{
		state.SkipWithError("no host");
		return;
	}
	// The two vectors run in parallel: ragdolls[i] belongs to owners[i]. Owners are freed by
	// Release, ragdolls by their unique_ptr.
	std::vector<CBenchRagdollOwner*> owners;
	std::vector<std::unique_ptr<CRagdoll>> ragdolls;
	for (int i = 0; i < 8; ++i)
	{
		owners.push_back(new CBenchRagdollOwner);
		owners.back()->SetModel(kModel);
		// Placed 80 units apart along x, from 0 to 560.
		const std::vector<Matrix3x4> bones = Pose(Vector(80.0f * static_cast<float>(i), 0, 100));
		ragdolls.emplace_back(NewRagdollFromBones(owners.back(), modelinfo->GetStudiomodel(owners.back()->GetModel()),
												  Vector(), -1, bones.data(), bones.data(), bones.data(), 0.1f));
	}
	// Shared by all eight ragdolls, each overwriting the last one's bones; the results are not
	// read.
	std::vector<Matrix3x4> boneSet(STUDIO_MAX_BONES);
	bool simulated[STUDIO_MAX_BONES] = {};
	for (auto _ : state)
	{
		g_engineGlobals->curtime += 0.016f; // a new frame for every refresh
		for (auto& ragdoll : ragdolls)
		{
			// The loop itself steps no physics, so what is timed is the read-back and refresh.
			ragdoll->SetupSimulatedBones(nullptr, nullptr, 0, simulated, boneSet.data());
			ragdoll->RefreshRagdollState(nullptr);
		}
	}
	state.counters["ragdolls"] = static_cast<double>(ragdolls.size());
	for (size_t i = 0; i < owners.size(); ++i)
	{
		owners[i]->VPhysicsSetObject(nullptr);
		ragdolls[i].reset();
		owners[i]->Release();
	}
	BenchTarget(state, "time < 100 us");
}
BENCHMARK(BM_EightRagdollsFrame)->Unit(benchmark::kMicrosecond);
} // namespace client_ragdoll_bench
