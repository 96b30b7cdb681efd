// The small player, weapon and colour routines that sit with the effects code.
#include <gtest/gtest.h>

#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "platform/engine/engine_client.h"
#include "shared/entity/entity_consts.h"

namespace
{
TEST(EffectsRoutines, TickBaseWeaponsAndColourBytes)
{
	ClientGlobals globals;
	// 1/64 of a second is exact in binary, so 64 ticks make exactly 1.0 and 96 make 1.5.
	globals.interval_per_tick = 0.015625f;
	g_engineGlobals = &globals;
	C_BasePlayer* player = new C_BasePlayer;
	const struct
	{
		int ticks;
		float seconds;
	} ticks[] = {{0, 0.0f}, {64, 1.0f}, {96, 1.5f}};
	for (const auto& c : ticks)
	{
		// The tick base only steps upwards and carries over between rows, so the rows must stay in
		// ascending order.
		while (player->GetTickBase() < c.ticks)
			player->IncrementTickBase();
		EXPECT_FLOAT_EQ(player->GetTickBaseTime(), c.seconds) << c.ticks << " ticks";
	}
	EXPECT_EQ(player->WeaponCount(), 48);
	EXPECT_FALSE(player->SwitchToNextWeaponChoice(nullptr)) << "the client's rules never choose";
	player->Release();
	// globals lives on this test's stack, so the shared pointer is cleared before it goes out of
	// scope.
	g_engineGlobals = nullptr;

	const struct
	{
		float in[4];
		// Fractions are cut, not rounded: 0.5 * 255 = 127.5 expects 127, and 0.999 * 255 = 254.745
		// expects 254.
		uint8_t out[4];
	} colours[] = {
		{{1.0f, 0.5f, 0.0f, 0.999f}, {255, 127, 0, 254}},
		{{0.2f, 0.0f, 1.0f, 0.0f}, {51, 0, 255, 0}},
	};
	for (const auto& c : colours)
	{
		color32 colour;
		ColorFloatsToBytes(colour, c.in[0], c.in[1], c.in[2], c.in[3]);
		EXPECT_EQ(colour.r, c.out[0]);
		EXPECT_EQ(colour.g, c.out[1]);
		EXPECT_EQ(colour.b, c.out[2]);
		EXPECT_EQ(colour.a, c.out[3]);
	}
}
} // namespace
