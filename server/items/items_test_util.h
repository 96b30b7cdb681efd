#pragma once
// The pickups' tests: the server in-process under the host on the network
// sample, one suited player connected, medium skill.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "shared/entity/entity_consts.h"

using ItemKeys = std::vector<std::pair<const char*, const char*>>;

class ItemsTest : public ClientsLevelTest
{
protected:
	void SetUp() override;

	float Now() const { return g_engineGlobals->curtime; }
	// Runs whole frames for that much game time.
	void RunFor(float seconds);

	// Made, given its keys and spawned (a map's "probe" names the recording entity).
	CBaseEntity* Spawn(const char* className, const ItemKeys& keys = {}, const Vector& origin = Vector(0, 0, 16));

	static bool Removed(CBaseEntity* entity) { return (entity->GetEFlags() & EFLAG_KILLME) != 0; }

	std::vector<std::string>& Sounds() { return TestHost().EngineSound().m_log; }
	// The sound lines naming the script entry (or sentence) since the last clear.
	int Played(const std::string& name);
	// The user messages of that name sent since the last clear.
	std::vector<HostUserMessage> Sent(const std::string& name);
	// The values that reached the probe's "Hear" input, in order.
	std::vector<std::string>& Heard();

	CBasePlayer* player = nullptr;
};
