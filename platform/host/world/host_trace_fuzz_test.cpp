// Mutated world files through the loader; every box it keeps must be sound,
// and traces against the loaded world must answer in range.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brodel1/math/collision.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_mutation_fuzz.h"
#include "platform/testing/qv_testing.h"

namespace
{
// Gives an edge value one time in four, otherwise a whole number from -600 to 600, the scale of
// the seed boxes, so that many rays meet one.
float Coordinate(qvfuzz::Rng& rng)
{
	// 3.4e38 is finite, but a step from -3.4e38 to 3.4e38 overflows to infinity, so finite end
	// points can still make a ray that is not finite.
	static const float kEdges[] = {0.0f, -0.0f, 1.0f, -100.0f, 100.0f, 1e30f, -1e30f, 3.4e38f, -3.4e38f, 1e-40f};
	if (rng.OneIn(4))
		return kEdges[rng.Below(sizeof(kEdges) / sizeof(kEdges[0]))];
	return static_cast<float>(static_cast<int>(rng.Below(1201)) - 600);
}

Vector Point(qvfuzz::Rng& rng) { return Vector(Coordinate(rng), Coordinate(rng), Coordinate(rng)); }

TEST(HostWorldFuzz, MutatedWorldFilesKeepOnlySoundBoxesAndTracesStayInRange)
{
	std::vector<std::string> seeds = {
		"// floor\n-100 -100 -10   100 100 0   1\n\n200 -50 -50  300 50 0  0x20   // water\n",
		"-512 -512 -16 512 512 0 1\r\n-512 -512 0 -496 512 256 0x1\r\n496 -512 0 512 512 256 1\r\n"
		"-8.5 -8.5 0 8.5 8.5 64.25 0x4000\r\n",
		"0 0 0 0 0 0 0\n1e3 -2e3 5 1.5e3 2e3 6 4294967295\n-1 -1 -1 1 1 1 0X10 // c\n\t\t\n",
	};
	// Tokens at the limits of number parsing: 1e39 overflows a float, and 4294967296 and
	// 0x100000000 are one past 32 bits.
	qvfuzz::Mutator mutator({" ", "\t", "0x", "0X", "1e38", "1e39", "-0", "+1", "0x100000000", "4294967296", "1.5.5",
							 "//", "7 ", "-100 -100 -10 100 100 0 1\n"});
	int failures = 0;
	qvfuzz::Campaign campaign(seeds, mutator);
	int inputs = campaign.Run(qvfuzz::Iterations(4000),
							  [&](const std::string& input, qvfuzz::Rng& rng)
							  {
								  qv::LogCapture log;
								  CHostEngineTrace trace;
								  int boxes = trace.LoadWorld("maps/fuzz.world", input.c_str());
								  // The loader's answer counts static boxes only; a "*N" line goes
								  // to BrushBoxes and must not raise it.
								  bool sound = boxes == static_cast<int>(trace.World().size());
								  for (const CHostEngineTrace::WorldBox& box : trace.World())
									  for (int i = 0; i < 3; ++i)
										  sound = sound && std::isfinite(box.mins[i]) && std::isfinite(box.maxs[i]) &&
												  box.mins[i] <= box.maxs[i];

								  for (int i = 0; i < 6; ++i)
								  {
									  Ray ray;
									  Vector start = Point(rng), end = Point(rng);
									  if (rng.OneIn(2))
										  ray.Init(start, end);
									  else
										  ray.Init(start, end, Vector(-16, -16, 0), Vector(16, 16, 72));
									  TraceResult tr;
									  trace.TraceRay(ray, rng.OneIn(2) ? 0xFFFFFFFFu : 1u, nullptr, &tr);
									  // A NaN fraction fails both comparisons, so it counts as
									  // unsound too.
									  sound = sound && tr.fraction >= 0.0f && tr.fraction <= 1.0f;
									  trace.GetPointContents(start, nullptr);
								  }
								  // The count rises only for unsound inputs, and just the first
								  // three are printed.
								  if (!sound && failures++ < 3)
									  ADD_FAILURE() << "input " << qvfuzz::Printable(input);
							  });
	EXPECT_EQ(failures, 0);
	if (!qvfuzz::Replaying())
	{
		// Without this, a campaign that ran nothing would pass.
		EXPECT_GT(inputs, 4000);
	}
}
} // namespace
