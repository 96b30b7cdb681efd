#pragma once
// The effect-entity tests: the server under the host with two client slots,
// the map "office1", and sprites described in the tests' own game folder.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "server/ai/ai_test_util.h"
#include "server/entry/engine_interfaces.h"
#include "server/world/logic_test_util.h"

class EffectEntityTest : public LogicTest
{
protected:
	void SetUp() override;
	void TearDown() override;
	static float Now() { return g_engineGlobals->curtime; }
	CHostClients& Clients();
	// Connects the two clients; the second sees nothing of the world.
	void ConnectViewers();
	// Whether a client received the entity in the latest snapshot.
	bool Sent(int client, CBaseEntity* entity);
	// The temporary entities of a kind ("te BeamEnts") sent since the last clear.
	std::vector<std::string> Lines(const char* prefix);
	// A saved field of an entity by its member name, read through its data table.
	template <class T> static T Field(CBaseEntity* entity, const char* name)
	{
		T value{};
		if (!FieldBytes(entity, name, &value, sizeof(T)))
			ADD_FAILURE() << "no field " << name;
		return value;
	}
	static bool FieldBytes(CBaseEntity* entity, const char* name, void* out, size_t size);
	// An entity with a model the clients receive by view.
	CBaseEntity* MakeVisible(const char* name, const Vector& origin);
};
