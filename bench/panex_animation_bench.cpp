// Scripted panel animations on the host's GUI library: one frame's advance of
// 500 running animations, as the HUD runs dozens at once, and the parse of a
// 5,000-command script.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_target.h"
#include "client/panex/animationcontroller.h"
#include "client/panex/panex_test_env.h"

using namespace panex;

namespace
{
// Both benchmarks build a script as text and hand it to an AnimationController in non-proportional
// mode. The first parses the script and starts its one event before timing, so its loop measures
// Advance alone. The second runs no event and times clearing and parsing instead. Counters are
// read after each loop.
const char* const kVariables[] = {"xpos", "ypos", "wide", "bgcolor", "alpha"};

void BM_AdvanceFiveHundredAnimations(benchmark::State& state)
{
	BenchTarget(state, "time < 100 us");
	CPanexTestEnv env;
	Panel* viewport = new Panel(nullptr, "Viewport");
	viewport->SetParent(env.Root());
	AnimationController* controller = new AnimationController(viewport);
	controller->SetProportional(false);
	// 100 panels with 5 variables each, restarted before they end so that 500 always run.
	std::string script = "event Run {\n";
	for (int i = 0; i < 100; ++i)
	{
		// The name has to match the one the script animates: panel 7 is P7 in both places.
		new Panel(viewport, ("P" + std::to_string(i)).c_str());
		for (const char* variable : kVariables)
			script += "animate P" + std::to_string(i) + " " + variable + " \"200 100 50 255\" Spline 0 1000\n";
	}
	script += "}\n";
	controller->ParseScript(script.c_str());
	controller->RunEvent("Run");
	float now = 0.0f;
	for (auto _ : state)
		controller->Advance(now += 0.01f);
	state.counters["running"] = controller->CountRunningAnimations();
	// The controller and the 100 panels were created with the viewport as parent, and this is the
	// only delete for them.
	delete viewport;
}
BENCHMARK(BM_AdvanceFiveHundredAnimations);

void BM_ParseFiveThousandCommands(benchmark::State& state)
{
	BenchTarget(state, "time < 5 ms");
	CPanexTestEnv env;
	AnimationController* controller = new AnimationController(nullptr);
	controller->SetProportional(false);
	std::string script;
	for (int event = 0; event < 250; ++event)
	{
		script += "event Event" + std::to_string(event) + "\n{\n";
		for (int i = 0; i < 20; ++i)
			switch (i % 4)
			{
			case 0:
				script += "\tanimate Panel" + std::to_string(i) + " bgcolor \"255 220 0 255\" Linear 0.0 0.25\n";
				break;
			case 1:
				script += "\tanimate Panel" + std::to_string(i) + " position \"c-20 r40\" Deaccel 0.1 0.4\n";
				break;
			case 2:
				script += "\tanimate Panel" + std::to_string(i) + " alpha 128 Pulse 4 0.2 1.0\n";
				break;
			default:
				// Event249 wraps round to Event0, so each target exists once the whole script is
				// parsed, though Event0 names Event1 before its definition.
				script += "\trunevent Event" + std::to_string((event + 1) % 250) + " 1.5\n";
				break;
			}
		script += "}\n";
	}
	env.files.Add("scripts/empty.txt", "");
	for (auto _ : state)
	{
		// Clearing is timed along with parsing, so each pass starts without the events of the
		// last.
		controller->LoadScript("scripts/empty.txt", true); // empties the events
		controller->ParseScript(script.c_str());
	}
	state.counters["events"] = controller->CountEvents();
	delete controller;
}
BENCHMARK(BM_ParseFiveThousandCommands)->Unit(benchmark::kMicrosecond);
} // namespace
