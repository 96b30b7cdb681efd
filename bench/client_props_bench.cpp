// Client-side props with the client linked in-process: one frame of 300 props
// settling in the client's physics world, and a five-piece model breaking.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "brodel1/convar/convar.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/c_props.h"
#include "client/physics/physics.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/modelinfo.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_services.h"

namespace client_props_bench
{
// Times two client prop workloads on one host that Host() prepares once and hands to both. Each
// benchmark makes its props through NewProp, and they all land in the client's global prop list,
// which outlives a benchmark. That is why each one calls DestroyAll before filling the list and
// again at the end.
constexpr const char* kPieces = "models/tests/cprop_pieces.mdl";

CQvHost* Host()
{
	// Runs on the first call only, and its result is kept, null included: a failed start is not
	// retried and both benchmarks skip.
	static CQvHost* host = []
	{
		CQvHost* h = ClientBenchHost();
		if (!h)
			return h;
		HostFileSystem().AddSearchPath((std::string(QV_DEFAULT_SOURCE_DIR) + "/client/physics/testdata/props").c_str(),
									   "GAME", true);
		h->EndLevel();
		if (!h->StartLevel("client_props_demo"))
			return static_cast<CQvHost*>(nullptr);
		for (const char* model : {kPieces, "models/tests/shard_a.mdl", "models/tests/shard_b.mdl",
								  "models/tests/shard_c.mdl", "models/tests/shard_d.mdl"})
			h->Engine().PrecacheModel(model, true);
		// Above the 300 props the frame benchmark makes, so the limit does not thin them out.
		cvar->FindVar("cl_phys_props_max")->SetValueInt(1000);
		return h;
	}();
	return host;
}

// Returns null after releasing the prop if Initialize fails, so a caller never holds a half-made
// one.
C_PhysPropClientside* NewProp(const char* model, const Vector& origin)
{
	C_PhysPropClientside* prop = C_PhysPropClientside::CreateNew(true);
	// A float under %g takes at most 12 characters, as in -3.40282e+38, so three with two spaces
	// and the terminator need 39 bytes.
	char where[64];
	snprintf(where, sizeof(where), "%g %g %g", origin.x, origin.y, origin.z);
	prop->KeyValue("model", model);
	prop->KeyValue("origin", where);
	if (!prop->Initialize())
	{
		prop->Release();
		return nullptr;
	}
	return prop;
}

void BM_ThreeHundredPropsFrame(benchmark::State& state)
{
	if (!Host())
	{
		state.SkipWithError("no host");
		return;
	}
	C_PhysPropClientside::DestroyAll();
	// Rows of 20, 24 units apart: prop 299 is column 19, row 14, at (216, 156, 105).
	for (int i = 0; i < 300; ++i)
		NewProp("models/props/bottle.mdl",
				Vector(-240.0f + 24.0f * static_cast<float>(i % 20), -180.0f + 24.0f * static_cast<float>(i / 20),
					   100.0f + static_cast<float>(i % 7)));
	g_engineGlobals->frametime = 0.016f;
	for (auto _ : state)
	{
		// The same props carry over between iterations, so the average covers falling as well as
		// resting.
		g_engineGlobals->curtime += 0.016f;
		PhysicsSimulateFrame();
	}
	state.counters["props"] = C_PhysPropClientside::Count();
	C_PhysPropClientside::DestroyAll();
	BenchTarget(state, "time < 2 ms");
}
BENCHMARK(BM_ThreeHundredPropsFrame)->Unit(benchmark::kMicrosecond);

void BM_BreakFivePieceModel(benchmark::State& state)
{
	if (!Host())
	{
		state.SkipWithError("no host");
		return;
	}
	C_PhysPropClientside::DestroyAll();
	C_PhysPropClientside* prop = NewProp(kPieces, Vector(0, 0, 200));
	if (!prop)
	{
		state.SkipWithError("no prop");
		return;
	}
	Vector origin = prop->GetAbsOrigin(), velocity, spin;
	QAngle angles = prop->GetAbsAngles();
	breakpieceparams_t params(origin, angles, velocity, spin);
	params.defaultBurstScale = 100.0f;
	params.defaultCollisionGroup = 4;
	int pieces = 0;
	for (auto _ : state)
	{
		PropBreakableCreateAll(prop->GetModelIndex(), prop->VPhysicsGetObject(), params, prop, -1, false);
		state.PauseTiming();
		// The unbroken prop stays at index 0 and is not counted: a list of 6 means 5 pieces. The
		// loop below ends only because Release takes a piece out of the list at once, which moves
		// the next one to index 1.
		pieces = C_PhysPropClientside::Count() - 1;
		while (C_PhysPropClientside::Count() > 1)
			C_PhysPropClientside::Get(1)->Release();
		state.ResumeTiming();
	}
	state.counters["pieces"] = pieces;
	C_PhysPropClientside::DestroyAll();
	BenchTarget(state, "time < 200 us");
}
BENCHMARK(BM_BreakFivePieceModel)->Unit(benchmark::kMicrosecond);
} // namespace client_props_bench
