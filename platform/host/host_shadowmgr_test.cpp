// A shadow's receivers are kept as text; a receiver's removal from all shadows finds the shadows
// that were given it by the receiver itself, a brush model by its address and a model by its
// instance, so the two kinds never answer for each other.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/host_services.h"
#include "platform/host/host_shadowmgr.h"

namespace
{
std::string BrushText(const model_t* model)
{
	char text[64];
	std::snprintf(text, sizeof(text), "brush %p", static_cast<const void*>(model));
	return text;
}

TEST(HostShadowReceivers, ARemovalTakesOnlyThatReceiverFromTheShadowsGivenIt)
{
	CHostShadowMgr shadows;
	const ShadowHandle_t first = shadows.CreateShadow(nullptr, nullptr, nullptr, 1);
	const ShadowHandle_t second = shadows.CreateShadow(nullptr, nullptr, nullptr, 1);
	// A brush model whose address is the number of a model instance given too.
	const model_t* lowBrush = reinterpret_cast<const model_t*>(uintptr_t{7});
	model_t brushes[2] = {{1}, {2}};
	shadows.AddShadowToBrushModel(first, &brushes[0], Vector(), QAngle());
	shadows.AddShadowToBrushModel(first, lowBrush, Vector(), QAngle());
	shadows.AddShadowToModel(first, 7);
	shadows.AddShadowToBrushModel(second, &brushes[0], Vector(), QAngle());
	shadows.AddShadowToBrushModel(second, &brushes[1], Vector(), QAngle());
	shadows.AddShadowToModel(second, 7);
	shadows.AddShadowToBrushModel(second, nullptr, Vector(), QAngle());
	auto receivers = [&](ShadowHandle_t handle) { return shadows.Find(handle)->receivers; };
	using Texts = std::vector<std::string>;
	EXPECT_EQ(receivers(first), (Texts{BrushText(&brushes[0]), BrushText(lowBrush), "model 7"}));
	EXPECT_EQ(receivers(second), (Texts{BrushText(&brushes[0]), BrushText(&brushes[1]), "model 7", "brush (nil)"}));

	// Receivers no shadow was given, or given before a projection cleared them: nothing moves.
	shadows.RemoveAllShadowsFromModel(8);
	shadows.RemoveAllShadowsFromBrushModel(reinterpret_cast<const model_t*>(uintptr_t{8}));
	EXPECT_EQ(receivers(first).size(), 3u);
	EXPECT_EQ(receivers(second).size(), 4u);

	shadows.RemoveAllShadowsFromModel(7);
	EXPECT_EQ(receivers(first), (Texts{BrushText(&brushes[0]), BrushText(lowBrush)}));
	EXPECT_EQ(receivers(second), (Texts{BrushText(&brushes[0]), BrushText(&brushes[1]), "brush (nil)"}));
	shadows.RemoveAllShadowsFromBrushModel(&brushes[0]);
	shadows.RemoveAllShadowsFromBrushModel(nullptr);
	EXPECT_EQ(receivers(first), (Texts{BrushText(lowBrush)}));
	EXPECT_EQ(receivers(second), (Texts{BrushText(&brushes[1])}));

	// Given again after its removal, a receiver is found again.
	shadows.AddShadowToModel(second, 7);
	shadows.RemoveAllShadowsFromBrushModel(lowBrush);
	EXPECT_EQ(receivers(first), Texts{});
	EXPECT_EQ(receivers(second), (Texts{BrushText(&brushes[1]), "model 7"}));
	shadows.RemoveAllShadowsFromModel(7);
	EXPECT_EQ(receivers(second), Texts{BrushText(&brushes[1])});
}
} // namespace
