#pragma once
// What a benchmark is judged by, printed as its label beside its figure and read back
// by scripts/bench. A target reads "FIGURE OP VALUE UNIT": FIGURE is "time" (wall time of
// one iteration), "rate" (bytes per second), "ratio" (speed against the peer) or the name
// of one of the benchmark's counters; OP is "<" or ">=". A peer is a benchmark of the same
// program doing the same work another way ("BM_Name" or "BM_Name/arg"); the table gives
// the ratio of speeds against it.
#include <benchmark/benchmark.h>

#include <string>

inline void BenchTarget(benchmark::State& state, const std::string& target, const std::string& peer = {},
						const std::string& note = {})
{
	std::string label = note.empty() ? std::string() : note + "; ";
	label += target.empty() ? "no target" : "target: " + target;
	if (!peer.empty())
		label += "; peer: " + peer;
	state.SetLabel(label);
}

inline void BenchNoTarget(benchmark::State& state, const std::string& note = {}) { BenchTarget(state, {}, {}, note); }
