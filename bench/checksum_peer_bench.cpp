// Our CRC-32 and MD5 side by side with zlib's crc32 and OpenSSL's one-call MD5,
// on the same bytes in one run; a table of both speeds and their ratio closes it.
#define OPENSSL_SUPPRESS_DEPRECATED // the one-call MD5() is the figure to beat
#include <benchmark/benchmark.h>
#include <openssl/md5.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_target.h"
#include "brodel1/checksum/checksum_crc.h"
#include "brodel1/checksum/checksum_md5.h"

namespace
{
const std::vector<unsigned char>& Data()
{
	static const std::vector<unsigned char> bytes = []
	{
		std::vector<unsigned char> b(1 << 20);
		uint32_t s = 1;
		for (unsigned char& c : b)
		{
			s = s * 1664525u + 1013904223u;
			c = static_cast<unsigned char>(s >> 24);
		}
		return b;
	}();
	return bytes;
}

void Finish(benchmark::State& state)
{
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_Crc32_Ours(benchmark::State& state)
{
	BenchTarget(state, "ratio >= 1", "BM_Crc32_Zlib/" + std::to_string(state.range(0)));
	const unsigned char* data = Data().data();
	const int length = static_cast<int>(state.range(0));
	for (auto _ : state)
	{
		CrcValue crc;
		Crc32_Begin(&crc);
		Crc32_Update(&crc, data, length);
		Crc32_Finish(&crc);
		benchmark::DoNotOptimize(crc);
	}
	Finish(state);
}

void BM_Crc32_Zlib(benchmark::State& state)
{
	// The peer's side of the comparison: ours stays ahead.
	BenchTarget(state, "ratio < 1", "BM_Crc32_Ours/" + std::to_string(state.range(0)));
	const unsigned char* data = Data().data();
	const uInt length = static_cast<uInt>(state.range(0));
	for (auto _ : state)
	{
		uLong crc = crc32(0L, data, length);
		benchmark::DoNotOptimize(crc);
	}
	Finish(state);
}

void BM_Md5_Ours(benchmark::State& state)
{
	BenchTarget(state, "ratio >= 1", "BM_Md5_OpenSSL/" + std::to_string(state.range(0)));
	const unsigned char* data = Data().data();
	const unsigned int length = static_cast<unsigned int>(state.range(0));
	for (auto _ : state)
	{
		MD5Context ctx;
		MD5Init(&ctx);
		MD5Update(&ctx, data, length);
		unsigned char digest[MD5_DIGEST_LENGTH];
		MD5Final(digest, &ctx);
		benchmark::DoNotOptimize(digest);
	}
	Finish(state);
}

void BM_Md5_OpenSSL(benchmark::State& state)
{
	BenchTarget(state, "ratio < 1", "BM_Md5_Ours/" + std::to_string(state.range(0)));
	const unsigned char* data = Data().data();
	const size_t length = static_cast<size_t>(state.range(0));
	for (auto _ : state)
	{
		unsigned char digest[MD5_DIGEST_LENGTH];
		MD5(data, length, digest);
		benchmark::DoNotOptimize(digest);
	}
	Finish(state);
}

// Ours and the peer run one after the other at each size, so both see the same machine state.
void RegisterAll()
{
	for (int size : {64, 4096, 1 << 20})
	{
		benchmark::RegisterBenchmark("BM_Crc32_Ours", BM_Crc32_Ours)->Arg(size);
		benchmark::RegisterBenchmark("BM_Crc32_Zlib", BM_Crc32_Zlib)->Arg(size);
		benchmark::RegisterBenchmark("BM_Md5_Ours", BM_Md5_Ours)->Arg(size);
		benchmark::RegisterBenchmark("BM_Md5_OpenSSL", BM_Md5_OpenSSL)->Arg(size);
	}
}

// Keeps each run's bytes per second by name ("BM_Md5_Ours/4096_median") for the table.
class CollectingReporter : public benchmark::ConsoleReporter
{
public:
	void ReportRuns(const std::vector<Run>& runs) override
	{
		ConsoleReporter::ReportRuns(runs);
		for (const Run& run : runs)
		{
			auto it = run.counters.find("bytes_per_second");
			if (!run.error_occurred && it != run.counters.end())
				speeds[run.benchmark_name()] = it->second.value;
		}
	}
	std::map<std::string, double> speeds;
};

void PrintTable(const std::map<std::string, double>& speeds)
{
	struct Row
	{
		const char* label;
		const char* ours;
		const char* peer;
		const char* peerName;
	} rows[] = {{"CRC-32", "BM_Crc32_Ours", "BM_Crc32_Zlib", "zlib crc32"},
				{"MD5", "BM_Md5_Ours", "BM_Md5_OpenSSL", "OpenSSL MD5()"}};
	printf("\n%-8s %-8s %12s %12s %8s  peer\n", "digest", "size", "ours MB/s", "peer MB/s", "ratio");
	for (const Row& row : rows)
	{
		for (const char* size : {"64", "4096", "1048576"})
		{
			auto ours = speeds.find(std::string(row.ours) + "/" + size + "_median");
			auto peer = speeds.find(std::string(row.peer) + "/" + size + "_median");
			if (ours == speeds.end() || peer == speeds.end())
				continue;
			printf("%-8s %-8s %12.0f %12.0f %7.2fx  %s\n", row.label, size, ours->second / 1e6, peer->second / 1e6,
				   ours->second / peer->second, row.peerName);
		}
	}
}
} // namespace

int main(int argc, char** argv)
{
	RegisterAll();
	// Repetitions in random interleaving, compared by their medians, so that a
	// busy moment on the machine does not fall on one side only. Flags given on
	// the command line come later and win.
	std::vector<char*> args(argv, argv + argc);
	char repetitions[] = "--benchmark_repetitions=9";
	char interleave[] = "--benchmark_enable_random_interleaving=true";
	char aggregates[] = "--benchmark_report_aggregates_only=true";
	args.insert(args.begin() + 1, {repetitions, interleave, aggregates});
	argc = static_cast<int>(args.size());
	argv = args.data();
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	CollectingReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	PrintTable(reporter.speeds);
	return 0;
}
