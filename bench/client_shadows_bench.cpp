// Shadows and detail objects on the client under the host, on the vehicle demo's
// wide floor: a pre-render pass over 200 dirty shadows, the texture pass over 300
// listed shadows, and the fading pass over 20,000 detail objects in 100 leaves.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clientleafsystem.h"
#include "client/view/clientshadowmgr.h"
#include "client/view/detaillump_test_util.h"
#include "client/view/detailobjectsystem.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/material_system.h"
#include "platform/engine/viewsetup.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_materials.h"
#include "platform/host/host_services.h"

namespace client_shadows_bench
{
// Times three client view passes on one host that stays up between them. The two shadow benchmarks
// set out rows of CBenchCaster entities, run one untimed PreRender to take them in, and give them
// back through Release. The detail benchmark writes a lump in memory, loads it and times the
// building of the render lists inside a current view. Since the level is shared, each takes its
// own casters or detail objects away at the end.
const Vector kEye(-1500.0f, 0.0f, 64.0f);

CQvHost* Host()
{
	static CQvHost* host = ClientBenchHostOn("vehicle_demo", 0);
	return host;
}

// A caster with a box for bounds, standing on its origin: size 6 gives a box 12 units wide, deep
// and high.
class CBenchCaster final : public C_BaseEntity
{
public:
	CBenchCaster(const Vector& origin, float size)
	{
		InitializeAsClientEntity("models/props/chair.mdl", 0);
		SetDormant(false);
		m_bReadyToDraw = true;
		// Set before UpdateShadow below, because GetRenderBounds works the box out from it.
		m_size = size;
		SetAbsOrigin(origin);
		UpdateShadow();
	}
	ShadowKind GetShadowCastType() override { return SHADOW_CAST_RENDER_TO_TEXTURE; }
	void GetRenderBounds(Vector& mins, Vector& maxs) override
	{
		mins = Vector(-m_size, -m_size, 0);
		maxs = Vector(m_size, m_size, 2 * m_size);
	}
	float m_size;
};

// count casters in rows ahead of the eye, which looks along +x.
std::vector<CBenchCaster*> MakeCasters(CQvHost& host, int count)
{
	host.Engine().PrecacheModel("models/props/chair.mdl", false);
	std::vector<CBenchCaster*> casters;
	// Rows of 20, 40 units apart, with -64 bringing the eye's height down to the floor. Caster 0
	// stands at (-1300, -400, 0) with size 6, caster 199 at (-940, 360, 0) with size 9.
	for (int i = 0; i < count; ++i)
		casters.push_back(new CBenchCaster(
			kEye + Vector(200.0f + 40.0f * static_cast<float>(i / 20), -400.0f + 40.0f * static_cast<float>(i % 20), -64.0f),
			6.0f + static_cast<float>(i % 7)));
	return casters;
}

void Release(std::vector<CBenchCaster*>& casters)
{
	for (CBenchCaster* caster : casters)
		caster->Release();
	casters.clear();
	// One more pass after the casters are gone, so that any work they leave behind does not fall
	// into the next benchmark's timing.
	ClientShadowMgr()->PreRender();
}

void LookAlongX(CQvHost& host)
{
	host.EngineClient().m_viewOrigin = kEye;
	host.EngineClient().m_viewAngles = QAngle(0, 0, 0);
	// Rows map world -y to right, z to up and x to depth along -z. The point (-1300, -400, 0)
	// becomes (400, -64, -200): 200 units ahead, 400 to the right and 64 below the eye.
	const float view[16] = {0, -1, 0, 0, 0, 0, 1, -kEye.z, -1, 0, 0, kEye.x, 0, 0, 0, 1};
	materials->MatrixMode(MATERIAL_VIEW);
	materials->LoadMatrix(view);
}

void BM_PreRender200DirtyShadows(benchmark::State& state)
{
	CQvHost* host = Host();
	if (!host)
	{
		state.SkipWithError("the host did not start");
		return;
	}
	std::vector<CBenchCaster*> casters = MakeCasters(*host, 200);
	CClientShadowMgr* shadows = ClientShadowMgr();
	// Takes in the newly made shadows, so the timed passes deal with moved casters only.
	shadows->PreRender();
	float step = 0.0f;
	for (auto _ : state)
	{
		// Each caster moved a little since the last scene.
		state.PauseTiming();
		// step runs 1 to 9 and then 0. Steps 1 to 4 and 0 lift the casters by one unit and 5 to 9
		// lower them, so ten iterations bring them back to where they began, however long the run.
		step = step > 8.0f ? 0.0f : step + 1.0f;
		for (CBenchCaster* caster : casters)
			caster->SetAbsOrigin(caster->GetAbsOrigin() + Vector(0, 0, step > 4.0f ? -1.0f : 1.0f));
		state.ResumeTiming();
		shadows->PreRender();
	}
	Release(casters);
	BenchTarget(state, "time < 200 us");
}
BENCHMARK(BM_PreRender200DirtyShadows)->Unit(benchmark::kMicrosecond);

void BM_ComputeShadowTextures300Listed(benchmark::State& state)
{
	CQvHost* host = Host();
	if (!host)
	{
		state.SkipWithError("the host did not start");
		return;
	}
	std::vector<CBenchCaster*> casters = MakeCasters(*host, 300);
	CClientShadowMgr* shadows = ClientShadowMgr();
	shadows->PreRender();
	LookAlongX(*host);
	// Every leaf is passed as visible, so no caster is missed for standing in an unlisted one.
	std::vector<uint16_t> leaves;
	for (int leaf = 0; leaf < ClientLeafSystem()->LeafCount(); ++leaf)
		leaves.push_back(static_cast<uint16_t>(leaf));
	for (auto _ : state)
	{
		// Makes each iteration a new frame, so that work done once a frame is not skipped.
		++g_engineGlobals->framecount;
		shadows->ComputeShadowTextures(static_cast<int>(leaves.size()), leaves.data());
	}
	state.counters["listed"] = static_cast<double>(casters.size());
	Release(casters);
	// Replaces the view LookAlongX loaded, so later benchmarks do not inherit it.
	materials->LoadIdentity();
	BenchTarget(state, "time < 300 us");
}
BENCHMARK(BM_ComputeShadowTextures300Listed)->Unit(benchmark::kMicrosecond);

void BM_FadeDetailObjects20000In100Leaves(benchmark::State& state)
{
	CQvHost* host = Host();
	if (!host)
	{
		state.SkipWithError("the host did not start");
		return;
	}
	// 200 objects in each of the 10 x 10 cells around the eye (the host's leaves are 256-unit cells).
	std::vector<DetailObjectRecord> objects;
	const Vector eye(0.0f, 0.0f, 64.0f);
	std::vector<int> leafList;
	for (int cy = 0; cy < 10; ++cy)
		for (int cx = 0; cx < 10; ++cx)
		{
			const Vector corner(-1280.0f + 256.0f * static_cast<float>(cx), -1280.0f + 256.0f * static_cast<float>(cy), 0);
			// Probes the middle of the cell, 8 units above the floor, well away from any border
			// between leaves.
			const int leaf = host->EngineClient().Leaves().LeafAt(corner + Vector(128, 128, 8));
			leafList.push_back(leaf);
			// Offsets reach 228 in x and 108 in y, so all 200 stay inside their 256-unit cell and
			// leaf. Every fourth is a model: 50 models and 150 sprites a cell, 5,000 and 15,000 in
			// all.
			for (int i = 0; i < 200; ++i)
				objects.push_back(DetailObjectAt(
					corner + Vector(12.0f * static_cast<float>(i % 20), 12.0f * static_cast<float>(i / 20), 0),
					i % 4 == 0 ? DETAIL_TYPE_MODEL : DETAIL_TYPE_SPRITE, 0, leaf));
		}
	// The order matters: model names, then sprites, then objects, each led by its count. The index
	// 0 given to every object above picks the only entry of its kind.
	CDetailLumpWriter lump;
	lump.Int32(1).Name("models/props/pebble.mdl");
	DetailSpriteEntry grass;
	grass.ulx = -8;
	grass.uly = 16;
	grass.lrx = 8;
	lump.Int32(1).Sprite(grass);
	lump.Int32(static_cast<int>(objects.size()));
	for (const DetailObjectRecord& object : objects)
		lump.Object(object);
	CDetailObjectSystem* details = DetailObjectSystem();
	details->LevelShutdownPreEntity();
	details->LoadFromLumps(4, lump.bytes.data(), lump.bytes.size(), nullptr, 0);
	// The lists are built for the current view, so it must stay open until the loop ends.
	BeginCurrentView(VIEW_ID_MAIN, eye, QAngle());
	for (auto _ : state)
		details->BuildDetailObjectRenderLists();
	EndCurrentView();
	state.counters["objects"] = static_cast<double>(details->Count());
	details->LevelShutdownPreEntity();
	// Empties the leaves' ranges, which would otherwise still refer to the objects just dropped.
	for (int leaf : leafList)
		ClientLeafSystem()->SetLeafDetailObjects(leaf, 0, 0);
	BenchTarget(state, "time < 1 ms");
}
BENCHMARK(BM_FadeDetailObjects20000In100Leaves)->Unit(benchmark::kMicrosecond);
} // namespace client_shadows_bench
