/*
 * Runs the hand-weapon tests on a level of their own and gives them shortcuts for placing players,
 * NPCs and walls. SetUp starts the level, remembers its collision boxes, precaches the weapons and
 * connects the player; TearDown puts the boxes back, so walls added by one test do not reach the
 * next. Buttons set with Hold act only as ticks run.
 */
#include "server/weapons/hand_weapons_test_util.h"

#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/animation/basecombatweapon.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "shared/animation/studio_queries.h"

QV_ENTITY_FACTORY(test_weapon_npc, CWeaponTestNPC);

namespace
{
// The level's own boxes, filled in SetUp and restored in TearDown.
std::vector<HostWorldBox> g_worldBefore;
} // namespace

void HandWeaponTest::SetUp()
{
	ClientsLevelTest::SetUp();
	{
		qv::LogCapture quiet;
		ClientsTestHost().EndLevel();
		ASSERT_TRUE(ClientsTestHost().StartLevel("tests/handweapons")) << ClientsTestHost().LastError();
	}
	// Taken once the new level has started and before a test can add walls.
	g_worldBefore = ClientsTestHost().EngineTrace().World();
	RunTicks(10);
	{
		// The level places none of them: precached late, as "give" would.
		qv::LogCapture latePrecache;
		for (const char* name : {"weapon_crowbar", "weapon_cubemap", "weapon_pistol", "weapon_shotgun", "weapon_smg1",
								 "weapon_crossbow", "weapon_frag", "weapon_stunstick", "weapon_rpg"})
			if (EntityFactoryDictionary()->FindFactory(name))
				UTIL_PrecacheOther(name);
	}
	player = Connect(1);
	ASSERT_NE(player, nullptr);
	ClearSounds();
}

void HandWeaponTest::TearDown()
{
	// Releases the buttons first, so no held trigger outlasts the test.
	Hold(0);
	CHostEngineTrace& trace = ClientsTestHost().EngineTrace();
	trace.ClearWorld();
	for (const HostWorldBox& box : g_worldBefore)
		trace.AddWorldBox(box.mins, box.maxs, box.contents);
	ClientsLevelTest::TearDown();
}

float HandWeaponTest::Now() { return g_engineGlobals->curtime; }

float HandWeaponTest::PlayerNow() const
{
	return static_cast<float>(player->m_nTickBase) * g_engineGlobals->interval_per_tick;
}

CBaseCombatWeapon* HandWeaponTest::GiveActive(const char* className)
{
	auto* weapon = dynamic_cast<CBaseCombatWeapon*>(player->GiveNamedItem(className));
	EXPECT_NE(weapon, nullptr) << className;
	// Being given a weapon may already have made it active; the switch is only for when it did
	// not.
	if (weapon && player->GetActiveWeapon() != weapon)
	{
		EXPECT_TRUE(player->Weapon_Switch(weapon)) << className;
	}
	return weapon;
}

void HandWeaponTest::EyeAt(const Vector& eye, const QAngle& angles)
{
	// The eye's height above the origin is measured first, then taken off the wanted eye point.
	player->SetAbsOrigin(Vector(0, 0, 0));
	const Vector offset = player->EyePosition() - player->GetAbsOrigin();
	player->SetAbsOrigin(eye - offset);
	player->SnapEyeAngles(angles);
}

CWeaponTestNPC* HandWeaponTest::SpawnNPC(const Vector& origin, float yaw)
{
	auto* npc = static_cast<CWeaponTestNPC*>(CreateEntityByName("test_weapon_npc"));
	npc->KeyValue("model", "models/npc_sample.mdl");
	npc->SetAbsOrigin(origin);
	npc->SetAbsAngles(QAngle(0, yaw, 0));
	qv::LogCapture lateModelPrecache;
	DispatchSpawn(npc);
	return npc;
}

void HandWeaponTest::NPCEvent(CWeaponTestNPC* npc, int number, const char* options)
{
	animevent_t event;
	event.event = number;
	// Options too long for the event's buffer are cut short.
	snprintf(event.options, sizeof(event.options), "%s", options);
	event.pSource = nullptr;
	npc->HandleAnimEvent(&event);
}

void HandWeaponTest::AddWall(const Vector& mins, const Vector& maxs, int contents)
{
	ClientsTestHost().EngineTrace().AddWorldBox(mins, maxs, contents);
}

void HandWeaponTest::AddBackstopRoom()
{
	const float far = 1000.0f, thick = 10.0f;
	for (int axis = 0; axis < 3; ++axis)
		for (float side : {-1.0f, 1.0f})
		{
			// Each wall starts as the whole outer cube and has one face pulled in: for -x, maxs.x
			// becomes -1000, leaving a slab from -1010 to -1000.
			Vector mins(-far - thick, -far - thick, -far - thick), maxs(far + thick, far + thick, far + thick);
			(side < 0 ? maxs : mins)[axis] = side * far;
			AddWall(mins, maxs, 1);
		}
}

void HandWeaponTest::Hold(int buttons) { Clients().NextCommand(1).buttons = buttons; }

void HandWeaponTest::RunSeconds(float seconds)
{
	// The millisecond of slack keeps float rounding from adding a tick.
	const float end = Now() + seconds - 0.001f;
	while (Now() < end)
		RunTicks(1);
}

// Does nothing when the clock is already past 3.1 s.
void HandWeaponTest::RunPastTheStart() { RunSeconds(3.1f - Now()); }

int HandWeaponTest::Played(const std::string& entry) const
{
	int count = 0;
	// The entry must be the line's last word, so a longer name that merely begins with it does not
	// count. The size check keeps the subtraction from wrapping below zero.
	for (const std::string& line : ClientsTestHost().EngineSound().m_log)
		if (line.size() > entry.size() && line.compare(line.size() - entry.size() - 1, std::string::npos, " " + entry) == 0)
			++count;
	return count;
}

void HandWeaponTest::ClearSounds() { ClientsTestHost().EngineSound().m_log.clear(); }
