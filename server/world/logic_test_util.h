#pragma once
// Building logic entities from keys as a map would, and a probe whose input
// "Hear" records every value that reaches it.
#include <string>
#include <utility>
#include <vector>

#include "server/entity/entity_test_util.h"

using KeyList = std::vector<std::pair<const char*, const char*>>;

class CBaseEntity;
// Creates, keys, spawns and activates an entity as the map loader would; null when it cannot.
CBaseEntity* MakeEntity(const char* className, const char* name, const KeyList& keys = {});
// What a "logic_probe" heard: "output:value" per "Hear" input, in order.
std::vector<std::string>& ProbeHeard();

class LogicTest : public EntityLevelTest
{
protected:
	void SetUp() override;
	// Creates, keys, spawns and activates an entity as the map loader would.
	CBaseEntity* Make(const char* className, const char* name, const KeyList& keys = {});
	// Hands the entity an input now, with the test's probe as activator and caller.
	void Fire(CBaseEntity* entity, const char* input, const char* value = nullptr);
	void FireValue(CBaseEntity* entity, const char* input, const struct variant_t& value);
	// Runs whole frames for that much game time.
	void RunFor(float seconds);
	// What the probe heard: "output:value" per "Hear" input, in order.
	std::vector<std::string>& Heard();

	CBaseEntity* m_probe = nullptr;
};
