// The view on the client with the client linked in-process, in a world of 64
// leaves (an 8 x 8 grid of 256-unit cells) holding 1,000 renderables: the leaf
// system's collection of one view over all 64 leaves, and one whole RenderView.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "client/effects/defaultclientrenderable.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clientleafsystem.h"
#include "client/view/viewrender.h"
#include "platform/engine/engine_client.h"
#include "platform/host/host_client_services.h"

namespace view_bench
{
class CBenchRenderable final : public CDefaultClientRenderable
{
public:
	CBenchRenderable(const Vector& origin, bool transparent) : m_origin(origin), m_transparent(transparent) {}
	const Vector& GetRenderOrigin() override { return m_origin; }
	const QAngle& GetRenderAngles() override { return m_angles; }
	bool ShouldDraw() override { return true; }
	int DrawModel(int) override { return 1; }
	bool IsTransparent() override { return m_transparent; }
	int GetFxBlend() override { return m_transparent ? 128 : 255; }
	void GetRenderBounds(Vector& mins, Vector& maxs) override
	{
		mins = Vector(-12, -12, 0);
		maxs = Vector(12, 12, 48);
	}

private:
	Vector m_origin;
	QAngle m_angles;
	bool m_transparent;
};

// The view demo level with its world replaced by one floor of 2048 x 2048: 64 leaves.
CQvHost* Host()
{
	static CQvHost* host = []
	{
		CQvHost* h = ClientBenchHostOn("view_demo", 0);
		if (h)
		{
			h->EngineTrace().ClearWorld();
			h->EngineTrace().AddWorldBox(Vector(-1024, -1024, -16), Vector(1024, 1024, 0), 1);
		}
		return h;
	}();
	return host;
}

std::vector<std::unique_ptr<CBenchRenderable>> MakeScene(IClientLeafSystem& system)
{
	std::vector<std::unique_ptr<CBenchRenderable>> scene;
	for (int i = 0; i < 1000; ++i)
	{
		// Spread over the grid, one in five translucent.
		const Vector origin(-1000.0f + 2000.0f * static_cast<float>((i * 37) % 100) / 100.0f,
							-1000.0f + 2000.0f * static_cast<float>((i * 61) % 97) / 97.0f, 0.0f);
		scene.push_back(std::make_unique<CBenchRenderable>(origin, i % 5 == 0));
		system.CreateRenderable(scene.back().get(), i % 5 == 0 ? RENDER_GROUP_TRANSLUCENT : RENDER_GROUP_OPAQUE);
	}
	return scene;
}

// One view's collection: a new render frame, the translucency key, every leaf.
void CollectRenderablesInLeaf64(benchmark::State& state)
{
	if (!Host())
	{
		state.SkipWithError("no host");
		return;
	}
	CHostEngineClient& engineClient = Host()->EngineClient();
	engineClient.m_viewOrigin = Vector(-1200, 0, 64);
	engineClient.m_viewAngles = QAngle(0, 0, 0);
	CClientLeafSystem system;
	system.LevelInitPreEntity();
	if (system.LeafCount() != 64)
	{
		state.SkipWithError("the grid does not have 64 leaves");
		return;
	}
	auto scene = MakeScene(system);
	system.PreRender();
	std::vector<uint16_t> leaves(64);
	for (int i = 0; i < 64; ++i)
		leaves[i] = static_cast<uint16_t>(i);
	std::unique_ptr<CRenderList> list(new CRenderList);
	int frame = 0;
	for (auto _ : state)
	{
		++frame;
		for (int32_t& count : list->m_RenderGroupCounts)
			count = 0;
		system.ComputeTranslucentRenderLeaf(64, leaves.data(), nullptr, frame);
		LeafRenderSetup_t setup;
		setup.m_pRenderList = list.get();
		setup.m_nRenderFrame = frame;
		for (int i = 0; i < 64; ++i)
			system.CollectRenderablesInLeaf(leaves[i], i, setup);
		benchmark::DoNotOptimize(list->m_RenderGroupCounts[0]);
	}
	system.LevelShutdownPostEntity();
	BenchTarget(state, "time < 150 us");
}
BENCHMARK(CollectRenderablesInLeaf64)->Unit(benchmark::kMicrosecond);

// One whole view of the same scene through the renderer's passes, with the host's records.
void RenderViewOfTheScene(benchmark::State& state)
{
	if (!Host())
	{
		state.SkipWithError("no host");
		return;
	}
	CClientLeafSystem* system = ClientLeafSystem();
	system->LevelShutdownPostEntity();
	system->LevelInitPreEntity();
	auto scene = MakeScene(*system);
	viewsetup_t view;
	view.width = 640;
	view.height = 480;
	view.fov = 90.0f;
	view.zNear = 7.0f;
	view.zFar = 28377.9f;
	view.origin = Vector(-1200, 0, 64);
	CViewRender& renderer = ViewRender();
	for (auto _ : state)
	{
		Host()->ClientRender().renderView.BeginFrame();
		renderer.RenderView(view, false);
	}
	for (auto& renderable : scene)
		system->DestroyRenderable(renderable->RenderHandle());
	BenchTarget(state, "time < 1 ms");
}
BENCHMARK(RenderViewOfTheScene)->Unit(benchmark::kMicrosecond);
} // namespace view_bench
