// The toolkit on the host's GUI library: dispatching a message by name, one
// frame's think and paint of a screen full of panels, loading a dialog's
// layout, painting a long wrapped label, typing into a long wrapped text entry
// and appending to a rich text held to a character limit.
#include <benchmark/benchmark.h>

#include "bench/bench_target.h"
#include "brodel1/keyvalues/keyvalues.h"
#include <string>

#include "client/panex/editablepanel.h"
#include "client/panex/label.h"
#include "client/panex/panel.h"
#include "client/panex/panex_test_env.h"
#include "client/panex/richtext.h"
#include "client/panex/textentry.h"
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
	BenchTarget(state, "time < 100 ns");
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
	BenchTarget(state, "time < 500 us");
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

// A layout of 200 labels and buttons, read and applied: the controls of the
// previous load are deleted and made again each time.
void BM_Load200ControlLayout(benchmark::State& state)
{
	BenchTarget(state, "time < 5 ms");
	CPanexTestEnv env;
	std::string layout = "\"resource/ui/big.res\"\n{\n";
	for (int i = 0; i < 200; ++i)
	{
		const bool label = i % 2 == 0;
		layout += "\t\"Control" + std::to_string(i) + "\"\n\t{\n\t\t\"ControlName\" \"" + (label ? "Label" : "Button") +
				  "\"\n\t\t\"xpos\" \"" + std::to_string(i % 10 * 60) + "\"\n\t\t\"ypos\" \"" +
				  std::to_string(i / 10 * 30) +
				  "\"\n\t\t\"wide\" \"56\"\n\t\t\"tall\" \"24\"\n\t\t\"labelText\" \"Item " + std::to_string(i) +
				  "\"\n\t\t\"tabPosition\" \"" + std::to_string(i + 1) + "\"\n" +
				  (label ? "" : "\t\t\"command\" \"press\"\n") + "\t}\n";
	}
	layout += "}\n";
	env.files.Add("resource/ui/big.res", layout);
	EditablePanel* dialog = new EditablePanel(nullptr, "big");
	dialog->SetParent(env.Root());
	for (auto _ : state)
		dialog->LoadControlSettings("resource/ui/big.res");
	state.counters["controls"] = dialog->GetChildCount();
	delete dialog;
}
BENCHMARK(BM_Load200ControlLayout)->Unit(benchmark::kMillisecond);

// A 2,000-character label wrapped to its width, wrapped again and drawn each frame.
void BM_PaintWrapped2000CharLabel(benchmark::State& state)
{
	BenchTarget(state, "time < 200 us");
	CPanexTestEnv env;
	Label* label = new Label(nullptr, "long", "");
	label->SetParent(env.Root());
	label->SetBounds(0, 0, 400, 700);
	std::u16string text;
	while (text.size() < 2000)
		text += u"The quick brown fox jumps over the lazy dog. ";
	text.resize(2000);
	label->SetText(text.c_str());
	label->SetWrap(true);
	env.Frame();
	for (auto _ : state)
		env.Frame(0.016);
	state.counters["draws"] = static_cast<double>(env.gui.Surface().DrawLog().size());
	delete label;
}
BENCHMARK(BM_PaintWrapped2000CharLabel)->Unit(benchmark::kMicrosecond);

// The i-th character of a sentence repeated without end.
char16_t SentenceChar(size_t i)
{
	static const char16_t kSentence[] = u"The quick brown fox jumps over the lazy dog. ";
	return kSentence[i % (sizeof(kSentence) / sizeof(kSentence[0]) - 1)];
}

// A 400 x 300 multi-line entry with its scroll bar.
TextEntry* MakeWrappedEntry(CPanexTestEnv& env)
{
	TextEntry* entry = new TextEntry(nullptr, "notes");
	entry->SetParent(env.Root());
	entry->SetBounds(0, 0, 400, 300);
	entry->SetMultiline(true);
	entry->SetVerticalScrollbar(true);
	return entry;
}

// One character typed at the end of a wrapped multi-line entry already holding
// range(0) characters, and the layout that rewraps it: the cost should not grow
// with the text, since only the caret's line is broken again.
void BM_TypeIntoWrappedEntry(benchmark::State& state)
{
	BenchTarget(state, "time < 20 us");
	CPanexTestEnv env;
	TextEntry* entry = MakeWrappedEntry(env);
	const int start = static_cast<int>(state.range(0));
	auto refill = [&]
	{
		std::u16string text;
		for (int i = 0; i < start; ++i)
			text += SentenceChar(i);
		entry->SetText(text.c_str());
		entry->GotoTextEnd();
		entry->PerformLayout();
	};
	refill();
	env.Frame();
	int typed = 0;
	for (auto _ : state)
	{
		entry->OnKeyTyped(SentenceChar(typed++));
		entry->PerformLayout();
		if (typed % 1000 == 0)
		{
			state.PauseTiming();
			refill();
			state.ResumeTiming();
		}
	}
	state.counters["lines"] = entry->GetNumLines();
	delete entry;
}
BENCHMARK(BM_TypeIntoWrappedEntry)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// 10,000 characters typed one by one into an empty wrapped entry, each followed by its layout.
void BM_Type10000CharsIntoWrappedEntry(benchmark::State& state)
{
	// A paste of that length, taken a character at a time, done within a frame or two.
	BenchTarget(state, "time < 20 ms");
	CPanexTestEnv env;
	TextEntry* entry = MakeWrappedEntry(env);
	env.Frame();
	for (auto _ : state)
	{
		entry->SetText(u"");
		for (int i = 0; i < 10000; ++i)
		{
			entry->OnKeyTyped(SentenceChar(i));
			entry->PerformLayout();
		}
	}
	state.SetItemsProcessed(state.iterations() * 10000);
	delete entry;
}
BENCHMARK(BM_Type10000CharsIntoWrappedEntry)->Unit(benchmark::kMillisecond);

// 100,000 characters appended, a 50-character line at a time, to a rich text
// limited to 65,536, which drops its older half whenever it passes the limit.
void BM_Append100000CharsToLimitedRichText(benchmark::State& state)
{
	BenchTarget(state, "time < 50 ms");
	CPanexTestEnv env;
	RichText* view = new RichText(nullptr, "log");
	view->SetParent(env.Root());
	view->SetBounds(0, 0, 400, 300);
	view->SetMaximumCharCount(65536);
	std::u16string line;
	while (line.size() < 49)
		line += SentenceChar(line.size());
	line += u'\n';
	env.Frame();
	for (auto _ : state)
	{
		view->SetText(u"");
		for (int i = 0; i < 100000 / 50; ++i)
			view->InsertString(line.c_str());
		// The next frame lays the text out once.
		env.Frame(0.016);
	}
	state.SetItemsProcessed(state.iterations() * 100000);
	state.counters["kept"] = view->GetTextLength();
	delete view;
}
BENCHMARK(BM_Append100000CharsToLimitedRichText)->Unit(benchmark::kMillisecond);
} // namespace
