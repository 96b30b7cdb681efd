// Throughput of the checksums and the bit buffers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_target.h"
#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/checksum/checksum_crc.h"
#include "brodel1/checksum/checksum_md5.h"
#include "brodel1/math/vector.h"

namespace
{
// Checksum and bit-buffer costs are timed on input that is the same in each run. The checksum
// benchmarks hash generated bytes and report bytes per second. The buffer benchmarks share one
// record layout: the write benchmark packs 64 records per pass, while the read benchmark packs
// them once before timing and then decodes them repeatedly. Writer and reader must agree on field
// order and widths, since the reading loop spells the layout out by hand.
std::vector<unsigned char> Data(size_t n)
{
	std::vector<unsigned char> bytes(n);
	uint32_t s = 1;
	for (unsigned char& b : bytes)
	{
		s = s * 1664525u + 1013904223u;
		// The top byte is taken because the low bits of a generator modulo 2^32 repeat quickly;
		// the lowest one merely alternates.
		b = static_cast<unsigned char>(s >> 24);
	}
	return bytes;
}

void BM_Crc32(benchmark::State& state)
{
	BenchTarget(state, "rate >= 1000 MB/s");
	std::vector<unsigned char> data = Data(static_cast<size_t>(state.range(0)));
	for (auto _ : state)
	{
		CrcValue crc;
		Crc32_Begin(&crc);
		Crc32_Update(&crc, data.data(), static_cast<int>(data.size()));
		Crc32_Finish(&crc);
		benchmark::DoNotOptimize(crc);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
// At 64 bytes the begin and finish steps weigh heavily; at 1,048,576 bytes the update dominates.
BENCHMARK(BM_Crc32)->Arg(64)->Arg(1 << 20);

void BM_Md5(benchmark::State& state)
{
	BenchTarget(state, "rate >= 300 MB/s");
	std::vector<unsigned char> data = Data(static_cast<size_t>(state.range(0)));
	for (auto _ : state)
	{
		MD5Context ctx;
		MD5Init(&ctx);
		MD5Update(&ctx, data.data(), static_cast<unsigned int>(data.size()));
		unsigned char digest[MD5_DIGEST_LENGTH];
		MD5Final(digest, &ctx);
		benchmark::DoNotOptimize(digest);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Md5)->Arg(64)->Arg(1 << 20);

// A user-command-like record: flags, angles, coordinates, bytes, a short string.
constexpr int kRecords = 64;

void WriteMixed(CBitBufferWriter& w, int i)
{
	w.WriteOneBit(i & 1);
	w.WriteUBitLong(static_cast<uint32_t>(i), 7);
	// Twelve signed bits span -2048 to 2047, and the lowest value here is -63.
	w.WriteSBitLong(-i, 12);
	w.WriteBitAngle(i * 5.5f, 16);
	w.WriteBitCoord(i * 3.25f - 50.0f);
	w.WriteBitVec3Normal(Vector(0.6f, -0.8f, 0.0f));
	w.WriteVarUInt(static_cast<uint32_t>(i * 37));
	w.WriteFloat(i * 0.5f);
	w.WriteByte(i);
	w.WriteString("fire");
}

void BM_BitBufferWriteMixed(benchmark::State& state)
{
	// A record within 500 ns: the few hundred commands and messages of 32 players' tick within 0.2 ms.
	BenchTarget(state, "items_per_second >= 2e6");
	std::vector<unsigned char> area(8192);
	for (auto _ : state)
	{
		// A new writer each pass starts again at the front of the area, which allows 8192 / 64 =
		// 128 bytes per record.
		CBitBufferWriter w(area.data(), static_cast<int32_t>(area.size()));
		for (int i = 0; i < kRecords; ++i)
			WriteMixed(w, i);
		benchmark::DoNotOptimize(w.GetNumBitsWritten());
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(BM_BitBufferWriteMixed);

void BM_BitBufferReadMixed(benchmark::State& state)
{
	BenchTarget(state, "items_per_second >= 2e6");
	std::vector<unsigned char> area(8192);
	CBitBufferWriter w(area.data(), static_cast<int32_t>(area.size()));
	for (int i = 0; i < kRecords; ++i)
		WriteMixed(w, i);
	char text[16];
	for (auto _ : state)
	{
		CBitBufferReader r(area.data(), static_cast<int32_t>(area.size()));
		uint32_t sum = 0;
		for (int i = 0; i < kRecords; ++i)
		{
			// These reads mirror WriteMixed field by field; a changed width or order there shifts
			// everything decoded after it.
			sum += r.ReadOneBit();
			sum += r.ReadUBitLong(7);
			sum += r.ReadSBitLong(12);
			sum += static_cast<uint32_t>(r.ReadBitAngle(16));
			sum += static_cast<uint32_t>(r.ReadBitCoord());
			Vector n;
			r.ReadBitVec3Normal(n);
			sum += r.ReadVarUInt();
			sum += static_cast<uint32_t>(r.ReadFloat());
			sum += r.ReadByte();
			r.ReadString(text, sizeof(text));
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(BM_BitBufferReadMixed);
} // namespace
