// The toolkit on the host's GUI library: dispatching a message by name, and
// one frame's think and paint of a screen full of panels.
#include <benchmark/benchmark.h>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/panel.h"
#include "client/panex/panex_test_env.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/host/gui/gui_core.h"
#include "platform/host/gui/gui_surface.h"

using namespace panex;

namespace
{
class FirstLevel : public Panel
{
	PANEX_DECLARE_CLASS(FirstLevel, Panel);

public:
	static void DeclareMessages(PanelMessageMapBuilder<FirstLevel>& map)
	{
		map.Add<&FirstLevel::OnA>("A");
		map.Add<&FirstLevel::OnB>("B");
	}
	FirstLevel() { RegisterPanelClass<FirstLevel>(); }
	void OnA() {}
	void OnB() {}
};

class SecondLevel : public FirstLevel
{
	PANEX_DECLARE_CLASS(SecondLevel, FirstLevel);

public:
	static void DeclareMessages(PanelMessageMapBuilder<SecondLevel>& map)
	{
		map.Add<&SecondLevel::OnC>("C");
		map.Add<&SecondLevel::OnD>("D", "value");
	}
	SecondLevel() { RegisterPanelClass<SecondLevel>(); }
	void OnC() {}
	void OnD(int) {}
};

class ThirdLevel : public SecondLevel
{
	PANEX_DECLARE_CLASS(ThirdLevel, SecondLevel);

public:
	static void DeclareMessages(PanelMessageMapBuilder<ThirdLevel>& map) { map.Add<&ThirdLevel::OnE>("E"); }
	ThirdLevel() { RegisterPanelClass<ThirdLevel>(); }
	void OnE() {}
	void OnCommand(const char* command) override { benchmark::DoNotOptimize(command); }
};

void BM_CommandThroughThreeLevels(benchmark::State& state)
{
	CPanexTestEnv env;
	ThirdLevel panel;
	KeyValues* command = new KeyValues("Command", "command", "open");
	IPanel* panels = GetPanelInterface();
	for (auto _ : state)
		panels->SendMessage(panel.GetPanelHandle(), command, kNoPanel);
	command->deleteThis();
}
BENCHMARK(BM_CommandThroughThreeLevels);

void BM_ThinkAndPaint500Panels(benchmark::State& state)
{
	CPanexTestEnv env;
	// 20 windows of 24 children each, and the windows themselves: 500 panels.
	Panel* screen = new Panel(nullptr, "screen");
	screen->SetParent(env.Root());
	screen->SetBounds(0, 0, 1024, 768);
	for (int w = 0; w < 20; ++w)
	{
		Panel* window = new Panel(screen, "window");
		window->SetBounds((w % 5) * 200, (w / 5) * 190, 190, 180);
		for (int c = 0; c < 24; ++c)
		{
			Panel* child = new Panel(window, "child");
			child->SetBounds((c % 4) * 46, (c / 4) * 29, 44, 27);
		}
	}
	env.Frame();
	for (auto _ : state)
		env.Frame(0.016);
	state.counters["draws"] = static_cast<double>(env.gui.Surface().DrawLog().size());
	delete screen;
}
BENCHMARK(BM_ThinkAndPaint500Panels)->Unit(benchmark::kMicrosecond);
} // namespace
