// The network graph, the loading and paused pictures and the visual benchmark
// under the host, and the pictures build/bin/shots/client_panels.png (every
// overlay panel at once over office1) and loading_plaque.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/entry/engine_interfaces.h"
#include "client/panex/toolkit.h"
#include "client/player/input.h"
#include "client/view/bitmappanels.h"
#include "client/view/centerprint.h"
#include "client/view/client_panels_test_util.h"
#include "client/view/globalpanels.h"
#include "client/view/loadingdisc.h"
#include "client/view/netgraphpanel.h"
#include "client/view/perfvisualbenchmark.h"
#include "client/view/textpanels.h"
#include "client/view/view_systems.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/ienginepanex.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_console.h"
#include "platform/host/host_materials.h"
#include "platform/host/host_services.h"

namespace
{
ConVar* Var(const char* name) { return cvar->FindVar(name); }

// Console values set for the scope and put back after.
class ScopedVars
{
public:
	// An unknown name fails the test but is neither saved nor set, and the rest of the list is
	// still applied.
	ScopedVars(std::initializer_list<std::pair<const char*, const char*>> values)
	{
		for (const auto& [name, value] : values)
		{
			ConVar* var = Var(name);
			EXPECT_NE(var, nullptr) << name;
			if (!var)
				continue;
			// The old value is copied into a std::string first, because setting the variable may
			// replace the text that GetString points to.
			m_saved.emplace_back(var, var->GetString());
			var->SetValueString(value);
		}
	}
	~ScopedVars()
	{
		// Backwards, so that a name listed twice ends on its value from before the scope. With a
		// variable at 0 and the list 1, 2, the saved values are 0 and 1; restoring 1 and then 0
		// leaves 0.
		for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
			it->first->SetValueString(it->second.c_str());
	}

private:
	std::vector<std::pair<ConVar*, std::string>> m_saved;
};

CNetGraphPanel* Graph() { return RootChild<CNetGraphPanel>(PANEX_ROOT_TOOLS, "CNetGraphPanel"); }

// The graph painted once over the channel as it stands.
void PaintGraph()
{
	// The graph is made visible by hand because these tests paint without waiting for OnTick to
	// show it. The draws and queued lines that the tests read afterwards belong to this one GUI
	// frame.
	CNetGraphPanel* graph = Graph();
	graph->SetVisible(true);
	CHostMaterialSystem& materials = PanelsHost().Materials();
	materials.BeginFrame(materials.Frame() + 1);
	// The flag covers just the GUI frame and is cleared straight after, so draws made later are
	// not taken for panel draws.
	materials.m_panelSpace = true;
	PanelsHost().Gui().RunFrame();
	materials.m_panelSpace = false;
}

std::vector<std::string> GraphTexts()
{
	std::vector<std::string> texts;
	CGuiSurface& surface = PanelsHost().Gui().Surface();
	// The log holds the draws of every panel, so commands are kept by panel handle; otherwise
	// another panel's "fps: " line could pass for the graph's.
	for (const CGuiDrawCommand& command : surface.DrawLog())
		if (command.kind == CGuiDrawCommand::kText && command.panel == Graph()->GetPanelHandle())
		{
			std::string narrow;
			for (char16_t c : surface.TextOf(command))
				narrow.push_back(static_cast<char>(c));
			texts.push_back(narrow);
		}
	return texts;
}

// Compares whole strings, so looking for "40" is not satisfied by a label "400". Lines with a
// changing tail are matched by prefix in the tests instead.
bool HasText(const std::vector<std::string>& texts, const std::string& wanted)
{
	for (const std::string& text : texts)
		if (text == wanted)
			return true;
	return false;
}

void AddIncoming(int total, int group = IConnectionStats::ENTITIES)
{
	// The other groups stay zero, so the packet's size is exactly the one group's bytes and the
	// expected heights can be worked out from it.
	CHostNetChannel::GroupBytes bytes{};
	bytes[group] = total;
	PanelsHost().EngineClient().m_netChannel.AddPacket(IConnectionStats::FLOW_INCOMING, 1.0f, bytes);
}

void WritePicture(const char* name, bool withMeshes)
{
	CQvHost& host = PanelsHost();
	const std::string path = qv::BinaryDir() + "/bin/shots/" + name;
	CHostMaterialSystem& materials = host.Materials();
	// Holds the material system by reference, which is fine because the function is used before
	// this call returns. Without meshes the nullptr becomes an empty std::function.
	std::function<void(CGuiRaster&)> meshes = [&materials](CGuiRaster& raster) { HostPaintDraws(raster, materials); };
	// A failed ASSERT returns from this helper only; the calling test is marked failed but carries
	// on after the call.
	ASSERT_TRUE(host.Gui().WriteScreenshot(path.c_str(), withMeshes ? meshes : nullptr));
	std::ifstream png(path, std::ios::binary);
	// Zeroed first, so a missing or too short file compares unequal instead of reading leftover
	// bytes.
	char magic[4] = {};
	png.read(magic, 4);
	EXPECT_EQ(std::string("\x89PNG", 4), std::string(magic, 4));
}
} // namespace

TEST(ClientNetGraph, TheModeThePlaceAndTheScale)
{
	PanelsHost();
	CNetGraphPanel* graph = Graph();
	ASSERT_NE(graph, nullptr);
	{
		ScopedVars vars{{"net_graph", "0"}};
		EXPECT_EQ(graph->GraphMode(), 0);
		kbutton* button = input->FindKey("in_graph");
		ASSERT_NE(button, nullptr);
		// Bit 0 is the held state, set here directly instead of through a key press. The button is
		// shared by the whole program, so the bit is taken off again below, which also lets the
		// next OnTick hide the graph.
		button->state |= 1;
		EXPECT_EQ(graph->GraphMode(), 2) << "the graph button held draws mode 2";
		graph->OnTick();
		EXPECT_TRUE(graph->IsVisible());
		button->state &= ~1;
		graph->OnTick();
		EXPECT_FALSE(graph->IsVisible());
	}
	// Position 0 is the left edge plus 5, 1 the right edge: 1280 - 200 - 5 = 1075, and 2 the
	// middle: (1280 - 200) / 2 - 5 = 535. Other values are pixels of a 640 wide screen, so 100
	// becomes 200 at 1280. The result is held between the two edges: 600 would be 1200 and stops
	// at 1075, -50 stops at 5, and 100 on a 640 screen with a 600 wide graph stops at 35.
	struct Row
	{
		const char* pos;
		int screenWide, graphWide, x;
	} rows[] = {
		{"0", 1280, 200, 5},      {"1", 1280, 200, 1075}, {"2", 1280, 200, 535}, {"100", 1280, 200, 200},
		{"600", 1280, 200, 1075}, {"-50", 1280, 200, 5},  {"100", 640, 600, 35},
	};
	for (const Row& row : rows)
	{
		ScopedVars vars{{"net_graphpos", row.pos}};
		EXPECT_EQ(CNetGraphPanel::GraphX(row.screenWide, row.graphWide), row.x) << row.pos << " " << row.screenWide;
	}
	ScopedVars vars{{"net_graph", "1"}, {"net_scale", "0"}};
	PaintGraph();
	// The scope set 0, so reading 0.1 here shows that the paint raises the scale to its floor and
	// writes it back to the variable.
	EXPECT_FLOAT_EQ(Var("net_scale")->GetFloat(), 0.1f);
	// Ring slots come from any sequence number, early ones too.
	EXPECT_EQ(CNetGraphPanel::Slot(-1), CNetGraphPanel::kTimings - 1);
	// C++ remainders keep the sign of the dividend, so a plain % would give a negative index.
	// Taking 1024 slots as an example, -1025 is -2 * 1024 + 1023 and must land on 1023, while 1025
	// lands on 1.
	EXPECT_EQ(CNetGraphPanel::Slot(-1025), CNetGraphPanel::kTimings - 1);
	EXPECT_EQ(CNetGraphPanel::Slot(1025), 1);
}

TEST(ClientNetGraph, StacksMarkersLabelsAndLinesOfOnePaint)
{
	CQvHost& host = PanelsHost();
	ClientLevel level("office1");
	CHostNetChannel& channel = host.EngineClient().m_netChannel;
	ScopedVars vars{{"net_graph", "2"}, {"net_scale", "5"}, {"net_graphpos", "1"}};
	CNetGraphPanel* graph = Graph();
	int wide, tall;
	host.Gui().GetScreenSize(wide, tall);
	// The row that markers are measured up from: a packet's sampleY is this minus its bytes
	// divided by net_scale.
	const int top = tall - 29 - 64 - 1;

	// A packet too tall for the screen: no marker, no label.
	channel.Reset();
	// At scale 5 this would stand 12000 pixels high, so the frame keeps a sampleY of 0, which
	// stands for no marker.
	AddIncoming(60000);
	PaintGraph();
	EXPECT_EQ(graph->Frame(channel.GetSequenceNr(IConnectionStats::FLOW_INCOMING)).sampleY, 0);
	EXPECT_FALSE(HasText(GraphTexts(), "60000"));

	// Small packets, then one of 400 bytes that stands out: marked 80 pixels up and labelled.
	channel.Reset();
	for (int i = 0; i < 6; ++i)
		AddIncoming(40);
	AddIncoming(400, IConnectionStats::USERMESSAGES);
	PaintGraph();
	const int newest = channel.GetSequenceNr(IConnectionStats::FLOW_INCOMING);
	EXPECT_EQ(graph->Frame(newest).sampleY, top - 80) << "400 bytes at scale 5";
	// The packet before it has 40 bytes, and 40 / 5 is 8 pixels.
	EXPECT_EQ(graph->Frame(newest - 1).sampleY, top - 8);
	std::vector<std::string> texts = GraphTexts();
	EXPECT_TRUE(HasText(texts, "400"));
	EXPECT_FALSE(HasText(texts, "40")) << "the small ones are not labelled";
	bool inLine = false;
	// rfind with position 0 can match only at the start, so this is a prefix test; what follows
	// the byte count on the line is left open.
	for (const std::string& text : texts)
		inLine = inLine || text.rfind("in : 400   ", 0) == 0;
	EXPECT_TRUE(inLine);
	// The loss line belongs to mode 3, checked at the end of this test, and must be absent in mode
	// 2.
	EXPECT_FALSE(HasText(texts, "loss:  0   choke: 0"));
	{
		// Left on after the connection goes, the graph still shows the last packet gathered.
		CHostEngineClient& engineClient = host.EngineClient();
		// The flag is turned off for a single paint and put back before the result is checked,
		// because the engine client is shared with the tests that follow.
		const bool connected = engineClient.m_connected;
		engineClient.m_connected = false;
		PaintGraph();
		engineClient.m_connected = connected;
		bool stillIn = false;
		for (const std::string& text : GraphTexts())
			stillIn = stillIn || text.rfind("in : 400   ", 0) == 0;
		EXPECT_TRUE(stillIn);
		// The checks below read the draws and queued lines of the latest paint, so the graph is
		// painted once more with the connection back.
		PaintGraph();
	}

	// Every line of the paint went into one mesh of "panex/white", two vertices a line.
	int meshes = 0;
	for (const HostMeshDraw& draw : host.Materials().Draws())
		if (draw.material == "panex/white" && draw.screen)
		{
			++meshes;
			EXPECT_EQ(draw.primitive, MATERIAL_LINES);
			EXPECT_EQ(draw.vertices.size(), 2u * static_cast<size_t>(graph->QueuedLines().Count()));
		}
	EXPECT_EQ(meshes, 1);
	for (int i = 0; i < graph->QueuedLines().Count(); ++i)
	{
		const NetGraphLine& line = graph->QueuedLines()[i];
		// Equal x means a vertical line, equal y a horizontal one; a slanted line would fail both.
		EXPECT_TRUE(line.x0 == line.x1 || line.y0 == line.y1) << "only straight lines";
	}

	// Mode 3: only the text lines, with the loss line.
	ScopedVars mode3{{"net_graph", "3"}};
	// mode3 is destroyed before vars, so net_graph goes back to 2 first and then to its value from
	// before the test.
	PaintGraph();
	EXPECT_EQ(graph->QueuedLines().Count(), 0);
	texts = GraphTexts();
	// An ASSERT, since the lines below index the first and the fourth text.
	ASSERT_EQ(texts.size(), 4u);
	EXPECT_EQ(texts[0].rfind("fps: ", 0), 0u) << texts[0];
	EXPECT_EQ(texts[3], "loss:  0   choke: 0");
}

TEST(ClientNetGraph, FewPacketsGiveTheAverageAsLabelThresholdAndNoneGatherNothing)
{
	CQvHost& host = PanelsHost();
	ClientLevel level("office1");
	CHostNetChannel& channel = host.EngineClient().m_netChannel;
	ScopedVars vars{{"net_graph", "2"}};
	// With one packet kept just the 500 counts, and it is its own average. With two the average is
	// 450, and twice the root of 160000 + 250000 adds about 1280.62, giving a threshold near
	// 1730.62. With none kept both results are zero.
	struct Row
	{
		int kept;
		float threshold;
		int largest;
	} rows[] = {{1, 500.0f, 500}, {0, 0.0f, 0}, {2, 450.0f + 2.0f * std::sqrt(400.0f * 400 + 500.0f * 500), 500}};
	for (const Row& row : rows)
	{
		channel.Reset();
		AddIncoming(400);
		AddIncoming(500);
		// Set after the packets are added, so the rows look at the same traffic through windows of
		// different length.
		channel.m_keptCount = row.kept;
		PaintGraph();
		EXPECT_NEAR(Graph()->LabelThreshold(), row.threshold, 0.01f) << row.kept;
		EXPECT_EQ(Graph()->LargestTotal(), row.largest) << row.kept;
	}
	// The loop leaves the count at 2, and the channel outlives this test.
	channel.m_keptCount = CHostNetChannel::kKeptPackets;
	// The ping takes half an update interval off the latency, at any rate above 0.001 a second.
	const struct
	{
		const char* rate;
		const char* ping;
	} pings[] = {{"20", "ping: 175 ms"}, {"0.5", "ping: 0 ms"}, {"0", "ping: 200 ms"}};
	// With 200 ms of latency, 20 updates a second make an interval of 50 ms and half of it leaves
	// 175. At 0.5 a second half the interval is a full second, so the result would be negative and
	// is held at 0. A rate of 0 takes nothing off, which also avoids dividing by it.
	for (const auto& row : pings)
	{
		ScopedVars rate{{"cl_updaterate", row.rate}};
		channel.m_latency = 0.2f;
		PaintGraph();
		std::string fps;
		for (const std::string& text : GraphTexts())
			if (text.rfind("fps: ", 0) == 0)
				fps = text;
		// If no line began with "fps: " the string is still empty and this fails too.
		EXPECT_NE(fps.find(row.ping), std::string::npos) << row.rate << ": " << fps;
	}
	channel.m_latency = 0.0f;
	// From the level's first packet the window reaches back before sequence 1.
	channel.Reset();
	AddIncoming(100);
	PaintGraph();
	EXPECT_EQ(Graph()->LargestTotal(), 100);
}

TEST(ClientLoading, ThePictureIsTheLevelBeingLeft)
{
	CQvHost& host = PanelsHost();
	// A disc of the test's own, not the global one behind loadingdisc, so it starts without panels
	// and can be destroyed at the end without touching the client's.
	CLoadingDisc disc;
	disc.SetParent(host.Gui().GetRootPanel(PANEX_ROOT_CLIENT));
	disc.SetLoadingVisible(false);
	disc.SetPausedVisible(false);
	EXPECT_EQ(disc.GetLoadPlaque(), nullptr) << "a hide before any show makes nothing";
	EXPECT_EQ(disc.GetPausePanel(), nullptr);
	// Showing the disc reads the engine client's level name and chooses by it: office1 gives the
	// city picture in any letter case, city gives the office2 one, and an empty name gives
	// office1.
	struct Row
	{
		const char* level;
		const char* picture;
	} rows[] = {
		{"", "UI/LoadingScreenOffice1"},
		{"maps/Office1.bsp", "UI/LoadingScreenCity1"},
		{"MAPS/OFFICE1.BSP", "UI/LoadingScreenCity1"},
		{"maps/city.bsp", "UI/LoadingScreenOffice2"},
		{"maps/transition_a.bsp", "UI/TempLoading"},
	};
	const std::string saved = host.EngineClient().m_levelName;
	for (const Row& row : rows)
	{
		host.EngineClient().m_levelName = row.level;
		// Shown again on each row without a hide between, so a repeated show must choose its
		// picture afresh.
		disc.SetLoadingVisible(true);
		ASSERT_NE(disc.GetLoadPlaque(), nullptr);
		EXPECT_STREQ(host.Gui().Surface().TextureFile(disc.GetLoadPlaque()->GetTextureId()), row.picture) << row.level;
		EXPECT_TRUE(disc.GetLoadPlaque()->IsFrameActive());
	}
	// The picture over the whole screen, drawn to loading_plaque.png.
	host.EngineClient().m_levelName = "maps/Office1.bsp";
	disc.SetLoadingVisible(true);
	disc.SetPausedVisible(true);
	host.Gui().RunFrame();
	EXPECT_EQ(disc.GetLoadPlaque()->GetAlpha(), 255) << "no fade: the engine draws no frames while it loads";
	int x, y, wide, tall, screenWide, screenTall;
	disc.GetLoadPlaque()->GetBounds(x, y, wide, tall);
	host.Gui().GetScreenSize(screenWide, screenTall);
	// Compared as vectors so that a failure prints all four bounds together.
	EXPECT_EQ((std::vector<int>{x, y, wide, tall}), (std::vector<int>{0, 0, screenWide, screenTall}));
	WritePicture("loading_plaque.png", false);

	// The paused panel: the token through the label, centred.
	CLoadingDiscPanel* paused = disc.GetPausePanel();
	ASSERT_NE(paused, nullptr);
	// The cast gives null both when the child is missing and when it is not a Label, so the one
	// check below covers both.
	panex::Label* label = dynamic_cast<panex::Label*>(paused->FindChildByName("LoadingLabel"));
	ASSERT_NE(label, nullptr);
	char text[64];
	label->GetText(text, sizeof(text));
	EXPECT_STREQ(text, "PAUSED");
	paused->GetBounds(x, y, wide, tall);
	// Integer division, as pixel positions are whole: an odd remainder puts the panel half a pixel
	// to the left.
	EXPECT_EQ(x, (ScreenWidth() - wide) / 2);
	EXPECT_EQ(y, (ScreenHeight() - tall) / 2);
	disc.SetLoadingVisible(false);
	EXPECT_FALSE(disc.IsLoadingVisible());
	disc.Destroy();
	EXPECT_EQ(disc.GetLoadPlaque(), nullptr);
	host.EngineClient().m_levelName = saved;
}

TEST(ClientLoading, PauseShowsThePausedPanelOnTheNextFrame)
{
	CQvHost& host = PanelsHost();
	ClientLevel level("office1");
	// The interface pointer is cast down to reach the visibility getters; this holds as long as
	// the client's loading disc is a CLoadingDisc.
	CLoadingDisc* disc = static_cast<CLoadingDisc*>(loadingdisc);
	HostConsole().ExecuteLine("pause");
	// The console command changes the engine's state, and the panel follows once a tick has run.
	// The second "pause" toggles it back.
	host.RunTicks(1);
	EXPECT_TRUE(host.EngineClient().IsPaused());
	EXPECT_TRUE(disc->IsPausedVisible());
	HostConsole().ExecuteLine("pause");
	host.RunTicks(1);
	EXPECT_FALSE(disc->IsPausedVisible());
	EXPECT_FALSE(disc->IsLoadingVisible()) << "the level is in";
}

namespace
{
// Runs the benchmark's frames on the client's clock: a quarter second a step, the frame
// count going up by the current test's rate over four.
void RunBenchmark(const std::vector<int>& rates, int stopAtTest)
{
	CPerfVisualBenchmark* benchmark = PerfVisualBenchmark();
	// The step limit keeps a benchmark that never finishes from hanging the test: 2000 steps are
	// 500 seconds of client time.
	for (int step = 0; step < 2000 && benchmark->IsRunning(); ++step)
	{
		// Stops before the given test has measured anything. With -1 no test matches and the run
		// goes to its end.
		if (benchmark->CurrentTest() == stopAtTest && benchmark->IsSettling())
			return;
		g_engineGlobals->realtime += 0.25f;
		// A rate of 100 adds 25 frames in 0.25 s, which measures as 100 again. Rates must be
		// multiples of 4: 50 would add 12 frames and measure 48. Clock and count move before
		// PreRender, which reads them.
		g_engineGlobals->framecount += rates[static_cast<size_t>(benchmark->CurrentTest())] / 4;
		benchmark->PreRender();
	}
}

std::vector<std::string> ResultLines(const std::string& log)
{
	std::vector<std::string> lines;
	size_t start = 0;
	// Steps from newline to newline, so text after the last newline is dropped. Header and other
	// log lines fall out because they lack " fps - ".
	for (size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1)
	{
		const std::string line = log.substr(start, end - start);
		if (line.find(" fps - ") != std::string::npos)
			lines.push_back(line);
	}
	return lines;
}
} // namespace

TEST(ClientBenchmark, AFullRunPrintsEveryTestFromFastestToSlowest)
{
	CQvHost& host = PanelsHost();
	// The whole structure is copied and put back at the end, since the run moves the clock and
	// frame count that the rest of the client uses.
	const ClientGlobals saved = *g_engineGlobals;
	CPerfVisualBenchmark* benchmark = PerfVisualBenchmark();
	// The rates are indexed by test number, so a test added to the list must be added to the count
	// here and below.
	ASSERT_EQ(benchmark->Tests().size(), 22u);
	g_engineGlobals->realtime = 64.0f; // quarter seconds add up exactly
	std::vector<int> rates(22, 40);
	rates[0] = 100;
	rates[4] = 200;
	rates[9] = 60;
	rates[12] = 60; // a tie: list order
	// Emptied so that the first recorded command is the benchmark's own and the indexes below
	// hold.
	host.EngineClient().m_commands.clear();
	host.EngineClient().m_consoleCommands.clear();
	qv::LogCapture log;
	HostConsole().ExecuteLine("perfvisualbenchmark");
	EXPECT_TRUE(benchmark->IsRunning());
	EXPECT_EQ(Var("cl_mouseenable")->GetInt(), 0);
	RunBenchmark(rates, -1);
	EXPECT_FALSE(benchmark->IsRunning());
	const std::vector<std::string> lines = ResultLines(log.Text());
	ASSERT_EQ(lines.size(), 22u);
	EXPECT_EQ(lines[0], "200 fps - 3D skybox");
	EXPECT_EQ(lines[1], "100 fps - Default");
	EXPECT_EQ(lines[2], "60 fps - brush models");
	EXPECT_EQ(lines[3], "60 fps - viewmodel");
	// The tests left at 40 follow in list order, from the second test of the list to the last.
	EXPECT_EQ(lines[4], "40 fps - detail props");
	EXPECT_EQ(lines[21], "40 fps - ropes");
	for (const CPerfVisualBenchmark::BenchmarkTest& test : benchmark->Tests())
		EXPECT_EQ(test.fps, -1.0f) << "printing marks each row done: " << test.description;
	EXPECT_EQ(Var("cl_mouseenable")->GetInt(), 1);
	const std::vector<std::string>& sent = host.EngineClient().m_commands;
	ASSERT_GE(sent.size(), 4u);
	EXPECT_EQ(sent[0], "cancelselect\n");
	EXPECT_EQ(sent[1], "host_timescale 0.0001\n");
	EXPECT_EQ(sent[2], " \n") << "the baseline has nothing to restore";
	EXPECT_EQ(sent[3], "r_drawdetailprops 0\n") << "each test switches its feature off";
	// Counted from the end, so the check does not depend on how many commands the tests in between
	// have sent.
	EXPECT_EQ(sent[sent.size() - 2], "host_timescale 0\n");
	EXPECT_EQ(sent.back(), "toggleconsole\n");
	// Runs the commands the benchmark queued; the time scale is checked after that.
	HostConsole().Execute();
	EXPECT_EQ(host.EngineClient().m_hostTimescale, 0.0f);
	// "cancelselect" is the weapon selection's own command, so only "toggleconsole" reaches the engine.
	EXPECT_EQ(host.EngineClient().m_consoleCommands, (std::vector<std::string>{"toggleconsole"}));
	*g_engineGlobals = saved;
}

TEST(ClientBenchmark, AbortingInAPausePrintsTheUnmeasuredTestsAtZero)
{
	PanelsHost();
	const ClientGlobals saved = *g_engineGlobals;
	CPerfVisualBenchmark* benchmark = PerfVisualBenchmark();
	std::vector<int> rates(22, 80);
	rates[2] = 120;
	g_engineGlobals->realtime = 64.0f; // quarter seconds add up exactly
	qv::LogCapture log;
	HostConsole().ExecuteLine("perfvisualbenchmark");
	// Stops while test 5 is settling, so tests 0 to 4 have results and the remaining 17 do not.
	RunBenchmark(rates, 5);
	ASSERT_TRUE(benchmark->IsRunning());
	ASSERT_EQ(benchmark->CurrentTest(), 5);
	HostConsole().ExecuteLine("perfvisualbenchmark_abort");
	EXPECT_FALSE(benchmark->IsRunning());
	const std::vector<std::string> lines = ResultLines(log.Text());
	ASSERT_EQ(lines.size(), 22u);
	EXPECT_EQ(lines[0], "120 fps - world geometry");
	EXPECT_EQ(lines[1], "80 fps - Default");
	// Test 2 leads with 120, so tests 0, 1, 3 and 4, tied at 80, fill places 1 to 4.
	EXPECT_EQ(lines[4], "80 fps - 3D skybox");
	EXPECT_EQ(lines[5], "0 fps - decals") << "then the unmeasured, in list order";
	EXPECT_EQ(lines[21], "0 fps - ropes");
	EXPECT_EQ(Var("cl_mouseenable")->GetInt(), 1);
	// Runs what the abort queued, so that it is not left for the next test.
	HostConsole().Execute();
	*g_engineGlobals = saved;
}

TEST(ClientPanelsPicture, EveryOverlayPanelOverOffice1)
{
	CQvHost& host = PanelsHost();
	ClientLevel level("office1");
	ScopedVars vars{
		{"net_graph", "2"}, {"net_graphpos", "2"}, {"net_scale", "0.5"}, {"cl_showfps", "2"}, {"cl_showpos", "1"}};
	// The button's two pictures are described here as 96 by 32 blocks of colour, the size of the
	// button's bounds, and need no image files.
	CGuiTextureDesc desc;
	desc.wide = 96;
	desc.tall = 32;
	desc.color = Color(90, 140, 220, 255);
	host.Gui().Surface().DescribeTexture("test/button_up", desc);
	desc.color = Color(230, 160, 60, 255);
	host.Gui().Surface().DescribeTexture("test/button_pressed", desc);
	CBitmapButton* button = new CBitmapButton(nullptr, "PictureButton", "Open");
	button->SetParent(host.Gui().GetRootPanel(PANEX_ROOT_CLIENT));
	button->SetBounds(40, 300, 96, 32);
	button->SetStateImage(CBitmapButton::BUTTON_ENABLED, "test/button_up", Color(255, 255, 255, 255));
	button->SetStateImage(CBitmapButton::BUTTON_PRESSED, "test/button_pressed", Color(255, 255, 255, 255));
	button->SetVisible(true);
	host.RunTicks(40);
	internalCenterPrint->ShowText("The office opens at nine");
	messagechars->DrawStringForTime(5.0f, 0, 40, 360, 255, 220, 120, 255, "Timed text: %d seconds", 1, 5);
	host.DebugOverlay().AddScreenTextOverlay(0.05f, 0.55f, 5.0f, 255, 255, 0, 255, "debug text on the screen");
	textmessage->SetPosition(40, 400);
	for (char16_t c : std::u16string(u"Message text, a character at a time"))
		textmessage->AddChar(200, 255, 200, 255, c);
	host.RunTicks(20);
	// Added again right before the last tick, because the log read below comes after that tick and
	// the first copy is 20 ticks old by then.
	textmessage->SetPosition(40, 400);
	for (char16_t c : std::u16string(u"Message text, a character at a time"))
		textmessage->AddChar(200, 255, 200, 255, c);
	host.RunTicks(1);
	std::vector<std::string> texts;
	CGuiSurface& surface = host.Gui().Surface();
	// Takes the text of every panel, unlike GraphTexts, because the phrases come from many of
	// them.
	for (const CGuiDrawCommand& command : surface.DrawLog())
		if (command.kind == CGuiDrawCommand::kText)
		{
			std::string narrow;
			for (char16_t c : surface.TextOf(command))
				narrow.push_back(static_cast<char>(c));
			texts.push_back(narrow);
		}
	// Some panels print a character at a time: the phrase is looked for in all the text drawn,
	// without its spaces.
	std::string all;
	for (const std::string& text : texts)
		for (char c : text)
			if (c != ' ')
				all.push_back(c);
	// The phrase is taken by value so its spaces can be erased in place: "fps: " is looked for as
	// "fps:". The characters must have been drawn one after another, as the joined text keeps the
	// log's order.
	auto shows = [&all](std::string phrase)
	{
		phrase.erase(std::remove(phrase.begin(), phrase.end(), ' '), phrase.end());
		return all.find(phrase) != std::string::npos;
	};
	EXPECT_TRUE(shows("The office opens at nine"));
	EXPECT_TRUE(shows("Timed text: 5 seconds"));
	EXPECT_TRUE(shows("debug text on the screen"));
	EXPECT_TRUE(shows("fps: "));
	EXPECT_TRUE(shows("pos:  "));
	EXPECT_TRUE(shows("Message text, a character at a time"));
	// Meshes are included so that the panels are seen over the level.
	WritePicture("client_panels.png", true);
	// The test made the button and deletes it; the other panels belong to the client, so their
	// messages are just cleared for the tests that follow.
	delete button;
	internalCenterPrint->ClearMessage();
	messagechars->Clear();
}

TEST(ClientCentrePrint, DrawsInTheFontOfTheSchemeItsParentGives)
{
	CQvHost& host = PanelsHost();
	ClientLevel level("office1");
	CCenterStringLabel* label = internalCenterPrint->GetLabel();
	ASSERT_NE(label, nullptr);
	// The client's root is the engine's panel: its scheme, else the engine's default one.
	const panex::PanelHandle root = host.Gui().GetRootPanel(PANEX_ROOT_CLIENT);
	panex::HScheme given = panex::GetPanelInterface()->GetScheme(root);
	if (!given)
		given = panex::GetSchemeManager()->GetDefaultScheme();
	EXPECT_EQ(label->GetScheme(), given) << "the label loads no scheme of its own";
	panex::ISchemeData* scheme = panex::GetSchemeManager()->GetSchemeData(given);
	ASSERT_NE(scheme, nullptr);
	const panex::HFont expected = scheme->GetFont("Trebuchet24", false);
	ASSERT_NE(expected, panex::kInvalidFont) << "the engine's scheme offers the centre print's font";
	host.RunTicks(1);
	internalCenterPrint->ShowText("Centre of the screen");
	host.RunTicks(20);
	ASSERT_TRUE(label->IsVisible());
	CGuiSurface& surface = host.Gui().Surface();
	std::vector<panex::HFont> fonts;
	for (const CGuiDrawCommand& command : surface.DrawLog())
		if (command.kind == CGuiDrawCommand::kText && command.panel == label->GetPanelHandle())
			fonts.push_back(command.font);
	// Without this the loop below would pass on an empty list when the label drew nothing.
	ASSERT_FALSE(fonts.empty()) << "the message is drawn";
	for (panex::HFont font : fonts)
	{
		EXPECT_EQ(font, expected);
		EXPECT_STREQ(surface.FontName(font), "Trebuchet24");
		EXPECT_EQ(surface.FontTall(font), 24);
	}
	internalCenterPrint->ClearMessage();
}
