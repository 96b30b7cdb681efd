// Key-value text: parse and write of a 1 MiB script.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/bench_target.h"
#include "brodel1/buffer/bytebuffer.h"
#include "brodel1/keyvalues/keyvalues.h"

namespace
{
// A script shaped like the game's: nested blocks of quoted and unquoted keys
// with int, float and string values, and the odd comment.
const std::string& Script()
{
	static const std::string script = []
	{
		std::string s;
		char line[256];
		for (int block = 0; s.size() < (1u << 20); ++block)
		{
			snprintf(line, sizeof(line), "\"Block%d\"\n{\n\t// settings of block %d\n", block, block);
			s += line;
			for (int i = 0; i < 12; ++i)
			{
				snprintf(line, sizeof(line),
						 "\t\"key_%d\"\t\t\"%d\"\n\tscale%d\t%d.%03d\n\t\"label%d\"\t\"text value %d\"\n", i,
						 block * 31 + i, i, i, block % 1000, i, block);
				s += line;
			}
			s += "\t\"sub\"\n\t{\n\t\tcolor\t\"255 128 0 255\"\n\t\tname\tsomething\n\t}\n}\n";
		}
		return s;
	}();
	return script;
}

void BM_KeyValuesParse(benchmark::State& state)
{
	BenchTarget(state, "rate >= 300 MB/s", "BM_MemchrLineScan");
	const std::string& script = Script();
	for (auto _ : state)
	{
		KeyValues* kv = new KeyValues("bench");
		kv->LoadFromBuffer("bench.txt", script.c_str());
		benchmark::DoNotOptimize(kv);
		state.PauseTiming();
		kv->deleteThis();
		state.ResumeTiming();
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(script.size()));
}
BENCHMARK(BM_KeyValuesParse)->Unit(benchmark::kMillisecond);

// The bandwidth bound for the parse above: finding every line of the same text with memchr.
void BM_MemchrLineScan(benchmark::State& state)
{
	// The parse stays within ten times the bare scan of its lines.
	BenchTarget(state, "ratio < 10", "BM_KeyValuesParse");
	const std::string& script = Script();
	for (auto _ : state)
	{
		size_t lines = 0;
		const char* end = script.data() + script.size();
		for (const char* p = script.data(); (p = static_cast<const char*>(memchr(p, '\n', end - p))); ++p)
			++lines;
		benchmark::DoNotOptimize(lines);
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(script.size()));
}
BENCHMARK(BM_MemchrLineScan)->Unit(benchmark::kMillisecond);

void BM_KeyValuesWrite(benchmark::State& state)
{
	// A third of the parse's rate: files are written far less often than read.
	BenchTarget(state, "rate >= 100 MB/s");
	KeyValues* kv = new KeyValues("bench");
	kv->LoadFromBuffer("bench.txt", Script().c_str());
	int64_t bytes = 0;
	for (auto _ : state)
	{
		CByteBuffer buf(0, 0, true);
		for (KeyValues* block = kv; block; block = block->GetNextKey())
			block->SaveToBuffer(buf);
		bytes += buf.TellPut();
		benchmark::DoNotOptimize(buf.Base());
	}
	state.SetBytesProcessed(bytes);
	kv->deleteThis();
}
BENCHMARK(BM_KeyValuesWrite)->Unit(benchmark::kMillisecond);
} // namespace
