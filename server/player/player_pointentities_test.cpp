// The player's point entities: the speed scale from "ModifySpeed" (never a
// value that is not a number), stripping, and the reload of a lost game.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/engine/globalvars.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "server/entity/variant.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/player/player.h"

namespace
{
// Gives the tests a way to create map entities and to fire inputs at them by name, as a map would,
// so that the input tables are exercised along with the handlers.
class PlayerPointEntityTest : public ClientsLevelTest
{
protected:
	static CBaseEntity* Make(const char* className)
	{
		CBaseEntity* entity = CreateEntityByName(className);
		EXPECT_NE(entity, nullptr) << className;
		// Spawning happens here, so an entity that needs key values first cannot be made with this
		// helper.
		DispatchSpawn(entity);
		return entity;
	}
	static void Fire(CBaseEntity* entity, const char* input, CBaseEntity* activator, const char* value)
	{
		variant_t parameter;
		// The value goes in as a string, and InputSpeedMod accepts only a float. The expected 0.5
		// for "0.5" therefore also checks the conversion on the way to the handler.
		parameter.SetString(AllocPooledString(value));
		entity->AcceptInput(input, activator, activator, parameter, 0);
	}
};
} // namespace

TEST_F(PlayerPointEntityTest, ModifySpeedTakesOnlyFiniteNumbers)
{
	CBasePlayer* player = Connect(1);
	CBaseEntity* speedmod = Make("player_speedmod");
	const struct
	{
		const char* parameter;
		float expected;
	} cases[] = {{"0.5", 0.5f}, {"2", 2.0f}, {"nan", 0.0f}, {"inf", 0.0f}, {"-inf", 0.0f}, {"fast", 0.0f}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.parameter);
		// No case expects 1, so an input that never arrives fails the test instead of passing on
		// the value left by the case before.
		player->m_flLaggedMovementValue = 1.0f;
		Fire(speedmod, "ModifySpeed", player, c.parameter);
		EXPECT_EQ(player->m_flLaggedMovementValue, c.expected);
	}
}

TEST_F(PlayerPointEntityTest, WithSeveralSlotsOnlyAPlayerActivatorIsActedOn)
{
	CBasePlayer* player = Connect(1);
	CBaseEntity* speedmod = Make("player_speedmod");
	CBaseEntity* other = Make("info_target");
	player->m_flLaggedMovementValue = 1.0f;
	// The activator is not a player, so the input falls back to the local player. There is none
	// here, and the scale must stay at 1 instead of becoming 0.25.
	Fire(speedmod, "ModifySpeed", other, "0.25");
	EXPECT_EQ(player->m_flLaggedMovementValue, 1.0f) << "no local player with four slots";
}

TEST_F(PlayerPointEntityTest, LoadSavedFadesAndAsksForTheReloadLater)
{
	CBasePlayer* player = Connect(1);
	// Created by hand because the key values have to be set before the spawn.
	CBaseEntity* revert = CreateEntityByName("player_loadsaved");
	revert->KeyValue("loadtime", "0.5");
	revert->KeyValue("duration", "0.2");
	revert->KeyValue("holdtime", "1");
	DispatchSpawn(revert);
	Fire(revert, "Reload", player, "");
	// Only the scheduling is checked: the think is due half a second after the input, and the
	// reload command itself is not run.
	EXPECT_NEAR(revert->GetNextThink(), g_engineGlobals->curtime + 0.5f, 0.02f);
	EXPECT_FALSE(player->pl.deadflag) << "several slots: no local player to declare dead";
}
