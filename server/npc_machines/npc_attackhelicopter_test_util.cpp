/*
 * Gathers the steps the attack helicopter tests share: overriding a console variable for a scope,
 * spawning a helicopter from text keys, connecting a player and sending inputs. Spawning and input
 * delivery each run under a log capture held until the helper returns.
 */
#include "server/npc_machines/npc_attackhelicopter_test_util.h"

#include <string>

#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"

#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"

QV_ENTITY_FACTORY(test_attack_helicopter, CTestAttackHelicopter);

VarScope::VarScope(const char* name, const char* value) : m_var(cvar->FindVar(name))
{
	if (!m_var)
		return;
	// Copied before the write, because the destructor restores from this string.
	m_old = m_var->GetString();
	m_var->SetValueString(value);
}

VarScope::~VarScope()
{
	if (m_var)
		m_var->SetValueString(m_old.c_str());
}

void AttackHelicopterTest::TearDown() { LogicTest::TearDown(); }

float AttackHelicopterTest::Now() { return g_engineGlobals->curtime; }

CTestAttackHelicopter* AttackHelicopterTest::MakeChopper(const Vector& origin, int spawnFlags, KeyList keys)
{
	const std::string flags = std::to_string(spawnFlags);
	// The list was taken by value, so the keys appended here never reach the caller's copy.
	keys.emplace_back("spawnflags", flags.c_str());
	const std::string at = std::to_string(origin.x) + " " + std::to_string(origin.y) + " " + std::to_string(origin.z);
	keys.emplace_back("origin", at.c_str());
	qv::LogCapture quiet;
	// Null if Make gives back nothing or an entity of another class, so tests check it before use.
	return dynamic_cast<CTestAttackHelicopter*>(Make("test_attack_helicopter", "chopper", keys));
}

CBasePlayer* AttackHelicopterTest::ConnectPlayer(const Vector& origin)
{
	EXPECT_TRUE(TestHost().Clients().Connect(1, "Walker"));
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	if (player)
		player->SetAbsOrigin(origin);
	return player;
}

void AttackHelicopterTest::Send(CBaseEntity* entity, const char* input, const char* value)
{
	// Stays a default variant when the input takes no argument.
	variant_t argument;
	if (value)
		argument.SetString(MAKE_STRING(value));
	qv::LogCapture quiet;
	entity->AcceptInput(input, nullptr, nullptr, argument, 0);
}
