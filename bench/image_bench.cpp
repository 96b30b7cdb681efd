// Image library: DXT compression, Lanczos reduction and run-length TGA reading.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/bench_target.h"
#include "brodel1/buffer/bytebuffer.h"
#include "brodel1/containers/utlmemory.h"
#include "client/image/imageformat.h"
#include "client/image/resample.h"
#include "client/image/tga.h"

namespace
{
typedef std::vector<uint8_t> Bytes;

uint8_t Clamp(double v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// A photo-like test image: smooth shapes, texture and noise, with a varying alpha.
Bytes TestImage(int w, int h)
{
	Bytes rgba(size_t(w) * h * 4);
	uint32_t seed = 7;
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x)
		{
			seed = seed * 1664525u + 1013904223u;
			const double n = double(seed >> 24) / 255.0 * 16 - 8;
			const double base = 128 + 70 * std::sin(x * 0.021) * std::cos(y * 0.017) + 30 * std::sin((x + y) * 0.2);
			uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
			p[0] = Clamp(base + n);
			p[1] = Clamp(base * 0.7 + 40 + n);
			p[2] = Clamp(220 - base * 0.6 + n);
			p[3] = Clamp(128 + 120 * std::sin(x * 0.05 + y * 0.03));
		}
	return rgba;
}

void CompressBench(benchmark::State& state, ImageFormat format)
{
	// A texture tool's step, never a frame's: a level's hundred textures this size within ten minutes.
	BenchTarget(state, "time < 5 s");
	const int size = 1024;
	const Bytes rgba = TestImage(size, size);
	Bytes out(size_t(ImageByteSize(size, size, format)));
	for (auto _ : state)
	{
		ConvertPixelFormat(rgba.data(), IMAGE_FORMAT_RGBA8888, out.data(), format, size, size);
		benchmark::DoNotOptimize(out.data());
	}
	state.counters["MP/s"] =
		benchmark::Counter(double(size) * size / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Dxt1Compress1024(benchmark::State& state) { CompressBench(state, IMAGE_FORMAT_DXT1); }
void BM_Dxt5Compress1024(benchmark::State& state) { CompressBench(state, IMAGE_FORMAT_DXT5); }

void BM_LanczosResample1024To512(benchmark::State& state)
{
	// The mip chain of the same tool step, a small part of it beside the compression.
	BenchTarget(state, "time < 200 ms");
	const Bytes src = TestImage(1024, 1024);
	Bytes dst(512 * 512 * 4);
	ResampleInfo info;
	InitResampleRequest(&info);
	info.source = src.data();
	info.destination = dst.data();
	info.sourceWidth = info.sourceHeight = 1024;
	info.destinationWidth = info.destinationHeight = 512;
	info.flags = RSF_LANCZOS;
	for (auto _ : state)
	{
		ResampleImage(&info);
		benchmark::DoNotOptimize(dst.data());
	}
	state.counters["MP/s"] = benchmark::Counter(1024.0 * 1024 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// A 2048x2048 32-bit run-length TGA: bands of runs broken by raw stretches.
Bytes RleTga(int w, int h)
{
	Bytes file = {0,  0,   10, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8),
				  32, 0x28};
	const Bytes rgba = TestImage(w, h);
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w;)
		{
			const int n = (w - x) < 128 ? (w - x) : 128;
			if ((x / 128 + y / 16) % 2)
			{
				file.push_back(uint8_t(0x80 | (n - 1)));
				file.insert(file.end(), {uint8_t(y), uint8_t(x), 90, 255});
			}
			else
			{
				file.push_back(uint8_t(n - 1));
				for (int i = 0; i < n; ++i)
				{
					const uint8_t* p = &rgba[(size_t(y) * w + x + i) * 4];
					file.insert(file.end(), {p[2], p[1], p[0], p[3]});
				}
			}
			x += n;
		}
	return file;
}

void BM_TgaReadRle2048(benchmark::State& state)
{
	// Twenty textures this size read within a second of a level's load.
	BenchTarget(state, "time < 50 ms");
	Bytes file = RleTga(2048, 2048);
	CUtlMemory<uint8_t> pixels;
	for (auto _ : state)
	{
		CByteBuffer buf(file.data(), int(file.size()), false, int(file.size()));
		int w, h;
		ReadTgaPixels(buf, pixels, &w, &h);
		benchmark::DoNotOptimize(pixels.Base());
	}
	state.counters["MP/s"] = benchmark::Counter(2048.0 * 2048 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK(BM_Dxt1Compress1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dxt5Compress1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LanczosResample1024To512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TgaReadRle2048)->Unit(benchmark::kMillisecond);
