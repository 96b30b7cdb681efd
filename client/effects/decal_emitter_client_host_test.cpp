// The decal lists as the client library uses them, on the host's random stream
// and the engine's decal indices.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/iclientrender.h"
#include "platform/testing/qv_testing.h"
#include "shared/effects/decal_emitter.h"

namespace
{
// "Scorch" has three choices whose weights are all 0, and letter W translates to a group the
// script does not define; the first tests the fallback choice, the second the load warning.
const char* const kScript = R"(
"Impact.Concrete" { "decals/concrete1" "1" "decals/concrete2" "3" }
"Impact.Dirt" { "decals/dirt1" "1" }
"Scorch" { "decals/scorch1" "0" "decals/scorch2" "0" "decals/scorch3" "0" }
"TranslationData" { "D" "Impact.Dirt" "W" "Impact.Wood" }
)";
} // namespace

TEST(ClientDecalEmitter, ChoicesFollowTheWeightsAndOnlyConcreteImpactsAreTranslated)
{
	ClientLevel level("view_demo");
	ASSERT_TRUE(level.Started());
	// The capture starts before the script is loaded, because the warning about the unknown group
	// is given during the load.
	qv::LogCapture log;
	CDecalEmitterSystem system;
	system.LoadDecalsFromText("scripts/decals_subrect.txt", kScript);
	EXPECT_TRUE(log.Contains("references unknown decal 'Impact.Wood'")) << log.Text();
	system.LevelInitPreEntity();
	const int first = effects->DecalIndexFromName("decals/concrete1");
	const int second = effects->DecalIndexFromName("decals/concrete2");
	ASSERT_NE(first, second);
	// Counts how often each index comes up. With weights 1 and 3 the second decal's share is 3/4,
	// so 3000 of 4000 draws; chance strays by about 27, far inside the 150 allowed.
	std::map<int, int> concrete, scorch;
	for (int i = 0; i < 4000; ++i)
	{
		++concrete[system.GetDecalIndexForGroup("Impact.Concrete")];
		++scorch[system.GetDecalIndexForGroup("Scorch")];
	}
	EXPECT_NEAR(concrete[second], 3000, 150) << "weights 1 and 3";
	EXPECT_EQ(concrete[first] + concrete[second], 4000);
	// A single key in the map means the 4000 draws gave one index: weights of 0 leave nothing to
	// chance.
	ASSERT_EQ(scorch.size(), 1u);
	EXPECT_EQ(scorch.begin()->first, effects->DecalIndexFromName("decals/scorch3")) << "all 0: the last";

	EXPECT_STREQ(system.TranslateGroupForMaterial("impact.concrete", 'D'), "Impact.Dirt");
	// Translation starts from the concrete group only, so a group that is already dirt, or a
	// scorch, comes back unchanged.
	EXPECT_STREQ(system.TranslateGroupForMaterial("Impact.Dirt", 'D'), "Impact.Dirt");
	EXPECT_STREQ(system.TranslateGroupForMaterial("Scorch", 'D'), "Scorch");
	EXPECT_EQ(system.GetDecalIndexForGroup("decals/dirt1"), -1) << "a decal's name is no list";
	EXPECT_EQ(system.GetDecalIndexForGroup(""), -1);
}
