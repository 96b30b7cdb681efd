#pragma once
// Fixtures of the citizen tests: citizens made and spawned in a running level,
// and a connected player with citizens placed around him.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/host/host_clients.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/gamestringpool.h"
#include "server/npc_allies/npc_citizen.h"
#include "server/player/player.h"

inline void SendString(CBaseEntity* target, const char* input, const char* text)
{
	variant_t value;
	value.SetString(AllocPooledString(text));
	target->AcceptInput(input, nullptr, nullptr, value, 0);
}

class CitizenTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
	}
	// A citizen with its keys, not yet precached or spawned.
	CNPC_Citizen* Unspawned(NPCKeys keys)
	{
		auto* citizen = static_cast<CNPC_Citizen*>(CreateEntityByName("npc_citizen"));
		for (const auto& key : keys)
			citizen->KeyValue(key.first, key.second);
		return citizen;
	}
	std::string ChosenModel(CNPC_Citizen* citizen)
	{
		citizen->ChooseModel();
		const string_t name = citizen->CBaseEntity::GetModelName();
		return name != STRING_NONE ? STRING(name) : "";
	}
	// A type-4 citizen on the sample body, spawned in the level.
	CNPC_Citizen* Spawned(const char* name, const Vector& origin, NPCKeys keys = {})
	{
		auto* citizen = static_cast<CNPC_Citizen*>(SpawnGenericNPC(name, origin, {{"citizentype", "4"}}, "npc_citizen"));
		for (const auto& key : keys)
			citizen->KeyValue(key.first, key.second);
		return citizen;
	}
};

class PlayerSquadTest : public CitizenTest
{
protected:
	// Where the player stands, on open ground away from the test level's office; citizens stand around him.
	const Vector kCentre = Vector(2400, 0, 0);

	void SetUp() override
	{
		CitizenTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(2048, -2048, -16), Vector(4096, 2048, 0), 1);
		EXPECT_TRUE(TestHost().Clients().Connect(1, "Walker"));
		m_player = UTIL_GetLocalPlayer();
		m_player->SetAbsOrigin(kCentre);
		CNPC_Citizen::ForcePlayerSquadCheck();
		// Every NPC thinks when it asks to, however long a busy machine takes over a frame.
		m_noThinkLimits = std::make_unique<ConVarValue>("ai_use_frame_think_limits", "0");
	}
	void TearDown() override
	{
		m_noThinkLimits.reset();
		TestHost().Clients().Disconnect(1, "done");
		CitizenTest::TearDown();
	}
	std::unique_ptr<ConVarValue> m_noThinkLimits;
	CNPC_Citizen* Townsman(const char* name, const Vector& origin, NPCKeys keys)
	{
		auto* citizen = static_cast<CNPC_Citizen*>(CreateEntityByName("npc_citizen"));
		citizen->KeyValue("targetname", name);
		citizen->KeyValue("citizentype", "4");
		citizen->KeyValue("model", "models/npc_sample.mdl");
		citizen->KeyValue("OnJoinedPlayerSquad", (std::string(name) + "_in,Trigger,,0,-1").c_str());
		citizen->KeyValue("OnLeftPlayerSquad", (std::string(name) + "_out,Trigger,,0,-1").c_str());
		for (const auto& key : keys)
			citizen->KeyValue(key.first, key.second);
		// Placed around the player, facing him.
		citizen->SetAbsOrigin(kCentre + origin);
		citizen->SetAbsAngles(QAngle(0, std::atan2(-origin.y, -origin.x) * 180.0f / 3.14159265f, 0));
		CreateTestEntity((std::string(name) + "_in").c_str());
		CreateTestEntity((std::string(name) + "_out").c_str());
		qv::LogCapture quiet;
		DispatchSpawn(citizen);
		citizen->AddRelationship("player D_LI 0", nullptr);
		return citizen;
	}
	static int Fired(const std::string& log, const std::string& target)
	{
		int count = 0;
		const std::string what = "-> (" + target + ",Trigger)";
		for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
			++count;
		return count;
	}

	CBasePlayer* m_player = nullptr;
};
