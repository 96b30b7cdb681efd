#pragma once
// Shared by the creature tests: a creature of the map class made at a place with
// its keys, spawned quietly, activated and given two ticks to come alive.
#include <gtest/gtest.h>

#include "server/ai/ai_test_util.h"

template <class T>
T* SpawnCreature(const char* className, const Vector& origin, NPCKeys keys = {}, int spawnFlags = 0)
{
	auto* creature = dynamic_cast<T*>(CreateEntityByName(className));
	EXPECT_NE(creature, nullptr) << className;
	if (!creature)
		return nullptr;
	creature->SetAbsOrigin(origin);
	creature->m_spawnflags |= spawnFlags;
	for (const auto& key : keys)
		creature->KeyValue(key.first, key.second);
	{
		qv::LogCapture quiet;
		DispatchSpawn(creature);
		creature->Activate();
	}
	TestHost().RunTicks(2);
	return creature;
}
