// A map's world file ("maps/NAME.world") as the host reads it: only sound boxes
// are kept (finite, mins at most maxs), and traces and point contents against
// the world answer in range. The traces' ends come from the input's hash.
#include <cmath>
#include <string>

#include "brodel1/math/collision.h"
#include "fuzz/fuzz_support.h"
#include "platform/host/world/host_trace.h"

namespace
{
// A linear congruential generator with 64 bits of state: one seed gives one run of points, so an
// input that fails a check fails it again when replayed.
class Points
{
public:
	explicit Points(uint64_t seed) : m_state(seed) {}
	Vector Next() { return Vector(Coordinate(), Coordinate(), Coordinate()); }

private:
	float Coordinate()
	{
		static const float kEdges[] = {0.0f, -0.0f, 1.0f, -100.0f, 100.0f, 1e30f, -1e30f, 3.4e38f, -3.4e38f, 1e-40f};
		// The low bits of such a generator repeat quickly, so the upper 31 are taken. About one
		// draw in four is an edge value: r = 8 gives kEdges[2], 1.0. The rest are whole numbers
		// from -600 to 600: r = 4805 gives 1201 % 1201 - 600 = -600.
		m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
		const unsigned r = static_cast<unsigned>(m_state >> 33);
		return r % 4 == 0 ? kEdges[(r / 4) % 10] : static_cast<float>(static_cast<int>((r / 4) % 1201) - 600);
	}
	uint64_t m_state;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	const std::string text = qvfuzz::Text(data, size);
	CHostEngineTrace trace;
	const int boxes = trace.LoadWorld("maps/fuzz.world", text.c_str());
	QV_FUZZ_CHECK(boxes == static_cast<int>(trace.World().size()));
	for (const CHostEngineTrace::WorldBox& box : trace.World())
		for (int i = 0; i < 3; ++i)
			QV_FUZZ_CHECK(std::isfinite(box.mins[i]) && std::isfinite(box.maxs[i]) && box.mins[i] <= box.maxs[i]);
	for (const CHostEngineTrace::BrushBox& brush : trace.BrushBoxes())
	{
		QV_FUZZ_CHECK(brush.model >= 1 && brush.model <= CHostEngineTrace::kMaxBrushModel);
		for (int i = 0; i < 3; ++i)
			QV_FUZZ_CHECK(std::isfinite(brush.box.mins[i]) && std::isfinite(brush.box.maxs[i]) &&
						  brush.box.mins[i] <= brush.box.maxs[i]);
	}

	// FNV-1a over the raw bytes; empty input keeps the starting value, which still seeds the
	// generator.
	uint64_t hash = 0xCBF29CE484222325ull;
	for (size_t i = 0; i < size; ++i)
		hash = (hash ^ data[i]) * 0x100000001B3ull;
	Points points(hash);
	for (int i = 0; i < 6; ++i)
	{
		Ray ray;
		const Vector start = points.Next(), end = points.Next();
		if (i % 2)
			ray.Init(start, end);
		else
			ray.Init(start, end, Vector(-16, -16, 0), Vector(16, 16, 72));
		TraceResult tr;
		// Rays 0 and 3, one box and one line, carry only the lowest mask bit; the other four carry
		// all 32.
		trace.TraceRay(ray, i % 3 ? 0xFFFFFFFFu : 1u, nullptr, &tr);
		// A fraction that is not a number fails both comparisons, so it is caught here too.
		QV_FUZZ_CHECK(tr.fraction >= 0.0f && tr.fraction <= 1.0f);
		trace.GetPointContents(start, nullptr);
	}
	return 0;
}
