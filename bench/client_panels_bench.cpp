// The client's own screens: one paint of the network graph in mode 2 over 1,024
// columns of packets (every group of every packet has bytes, so the stacks, markers,
// hatches, the command row and the one line mesh are all at work), and one paint of
// the timed strings with the pool full (1,024 messages).
#include <benchmark/benchmark.h>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "brodel1/convar/convar.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/panex/toolkit.h"
#include "client/view/globalpanels.h"
#include "client/view/netgraphpanel.h"
#include "client/view/textpanels.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/ienginepanex.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/gui_tree.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_materials.h"
#include "platform/host/qvhost.h"

namespace
{
// Searches only the direct children of the root and returns the first with this name, or null. The
// cast is unchecked, so T must be the class that the named panel really has.
template <class T> T* RootPanel(CQvHost& host, int rootType, const char* name)
{
	CHostGui& gui = host.Gui();
	const panex::PanelHandle root = gui.GetRootPanel(rootType);
	for (int i = 0; i < gui.Tree().GetChildCount(root); ++i)
	{
		const panex::PanelHandle child = gui.Tree().GetChild(root, i);
		// The std::string makes this a comparison of characters, not of pointers.
		if (gui.Tree().GetName(child) == std::string(name))
			return static_cast<T*>(panex::GetPanelInterface()->GetPanel(child, panex::GetControlsModuleName()));
	}
	return nullptr;
}

void BM_NetGraphPaintMode2Over1024Columns(benchmark::State& state)
{
	BenchTarget(state, "time < 300 us");
	CQvHost* host = ClientBenchHost();
	// A missing host also gives a null graph, so the one test below covers both failures.
	CNetGraphPanel* graph = host ? RootPanel<CNetGraphPanel>(*host, PANEX_ROOT_TOOLS, "CNetGraphPanel") : nullptr;
	if (!graph)
	{
		state.SkipWithError("no client under the host");
		return;
	}
	host->Gui().SetScreenSize(1280, 1024);
	// Follows the resize so that the client's cached size matches the new 1280 by 1024 screen.
	CacheScreenSize();
	cvar->FindVar("net_graph")->SetValueInt(2);
	cvar->FindVar("net_scale")->SetValueFloat(20.0f);
	CHostNetChannel& channel = host->EngineClient().m_netChannel;
	for (int i = 0; i < CHostNetChannel::kKeptPackets; ++i)
	{
		CHostNetChannel::GroupBytes bytes{};
		// Gives 10 to 49 bytes, never zero: packet 5, group 2 has 10 + (35 + 6) % 40 = 11. The
		// values vary by packet and group, so neighbouring columns differ.
		for (int group = 0; group < IConnectionStats::TOTAL; ++group)
			bytes[group] = 10 + (i * 7 + group * 3) % 40;
		channel.AddPacket(IConnectionStats::FLOW_INCOMING, 1.0f, bytes);
		channel.AddPacket(IConnectionStats::FLOW_OUTGOING, 1.0f, bytes);
	}
	graph->SetGraphWidth(1024);
	CHostMaterialSystem& materials = host->Materials();
	CGuiSurface& surface = host->Gui().Surface();
	for (auto _ : state)
	{
		// The material system records the draws of a frame, so each paint opens a new one to keep
		// the record from growing. The number goes on from the host's current frame.
		materials.BeginFrame(materials.Frame() + 1);
		surface.BeginFrame();
		graph->Paint();
	}
	// Read after the loop, so it tells of the last paint.
	state.counters["lines"] = graph->QueuedLines().Count();
	// The host is shared, so the graph is switched off again for whatever runs on it next.
	cvar->FindVar("net_graph")->SetValueInt(0);
}
BENCHMARK(BM_NetGraphPaintMode2Over1024Columns);

void BM_MessageCharsPaintOf1024Messages(benchmark::State& state)
{
	BenchTarget(state, "time < 500 us");
	CQvHost* host = ClientBenchHost();
	CMessageCharsPanel* panel =
		host ? RootPanel<CMessageCharsPanel>(*host, PANEX_ROOT_CLIENT, "CMessageCharsPanel") : nullptr;
	if (!panel)
	{
		state.SkipWithError("no client under the host");
		return;
	}
	// Messages already in the pool would take slots from the ones added here.
	messagechars->Clear();
	// The 1000 s lifetime keeps the messages from running out during the loop. Positions are
	// scattered below 900 and 700: message 30 goes to (1110 % 900, 390), which is (210, 390).
	for (int i = 0; i < CMessageCharsPanel::kMaxMessages; ++i)
		messagechars->DrawStringForTime(1000.0f, 0, (i * 37) % 900, (i * 13) % 700, "message %d of the pool", i, i);
	CGuiSurface& surface = host->Gui().Surface();
	for (auto _ : state)
	{
		surface.BeginFrame();
		panel->Paint();
	}
	// Shows whether the pool was still full after the last paint.
	state.counters["messages"] = panel->ActiveCount();
	// With so long a lifetime the messages would otherwise stay in the shared pool after this
	// benchmark.
	messagechars->Clear();
}
BENCHMARK(BM_MessageCharsPaintOf1024Messages);
} // namespace
