/*
 * Puts entities into the test level and points the player's view for the carry tests. Both spawn
 * helpers set the origin first, then spawn, then activate, and hand back null when creation or
 * spawning fails, so a test has to check the pointer.
 */
#include "server/weapons/carry_test_util.h"

#include "platform/testing/qv_testing.h"
#include "server/entity/baseentity.h"
#include "server/entry/createentity.h"
#include "server/entry/util.h"
#include "server/physics/props.h"
#include "server/player/player.h"
#include "shared/entry/usercmd.h"

void CarryTest::SetUp()
{
	HandWeaponTest::SetUp();
	qv::LogCapture latePrecache;
	UTIL_PrecacheOther("weapon_physcannon");
}

CBaseEntity* CarryTest::SpawnEntity(const char* className, const Vector& origin)
{
	qv::LogCapture latePrecache;
	CBaseEntity* entity = CreateEntityByName(className);
	if (!entity)
		return nullptr;
	entity->SetAbsOrigin(origin);
	if (DispatchSpawn(entity) < 0)
		return nullptr;
	entity->Activate();
	return entity;
}

CPhysicsProp* CarryTest::SpawnProp(const char* model, const Vector& origin)
{
	qv::LogCapture latePrecache;
	auto* prop = dynamic_cast<CPhysicsProp*>(CreateEntityByName("prop_physics"));
	if (!prop)
		return nullptr;
	// The model goes in before DispatchSpawn because a prop reads it while spawning.
	prop->KeyValue("model", model);
	prop->SetAbsOrigin(origin);
	if (DispatchSpawn(prop) < 0)
		return nullptr;
	prop->Activate();
	return prop;
}

void CarryTest::EyeAt(const Vector& eye, const QAngle& angles)
{
	HandWeaponTest::EyeAt(eye, angles);
	// The command carries its own view angles; left alone, the next one would turn the player away
	// again.
	Clients().NextCommand(1).viewAngles = angles;
}

void CarryTest::Look(const QAngle& angles)
{
	player->SnapEyeAngles(angles);
	Clients().NextCommand(1).viewAngles = angles;
}
