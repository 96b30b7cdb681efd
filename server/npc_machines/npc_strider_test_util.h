#pragma once
// A flat level with striders in it, for the strider's tests.
#include <memory>

#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/npc_machines/npc_strider.h"
#include "server/player/player.h"

// Where a strider placed on the ground puts its origin: the centre of its 32-unit placing box rests on the
// ground, and the hub stands 490 above that.
constexpr float kStriderStandingZ = 16.0f + 490.0f;

inline float StriderNow() { return g_engineGlobals->curtime; }

class StriderTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-4096, -4096, -16), Vector(4096, 4096, 0), 1);
	}
	CNPC_Strider* MakeStrider(const Vector& ground, const char* name = nullptr, int spawnFlags = 0)
	{
		auto* strider = static_cast<CNPC_Strider*>(CreateEntityByName("npc_strider"));
		strider->SetAbsOrigin(ground + Vector(0, 0, 64));
		strider->m_spawnflags |= spawnFlags;
		if (name)
			strider->KeyValue("targetname", name);
		qv::LogCapture quiet;
		DispatchSpawn(strider);
		strider->Activate();
		// Its hitbox bounds set up bones while it spawned, before it rose to its
		// height; a level's strider has refreshed them long before it first acts.
		strider->InvalidateBoneCache();
		return strider;
	}
	CBasePlayer* ConnectPlayer(const Vector& origin)
	{
		EXPECT_TRUE(TestHost().Clients().Connect(1, "Walker"));
		CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
		if (player)
			player->SetAbsOrigin(origin);
		return player;
	}
	static bool Input(CBaseEntity* entity, const char* name, const char* value = "")
	{
		variant_t argument;
		argument.SetString(MAKE_STRING(value));
		qv::LogCapture quiet;
		return entity->AcceptInput(name, nullptr, nullptr, argument, 0);
	}
};
