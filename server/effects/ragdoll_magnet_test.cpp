// Ragdoll magnets choosing and pulling, and a terrain morph pushing the ground
// in whole-unit steps, under the host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "server/effects/effect_entities_test_util.h"
#include "server/effects/ragdoll_magnet.h"
#include "server/entity/entitylist.h"
#include "brodel1/math/collision.h"
#include "platform/host/host_clients.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/player/player.h"

namespace
{
// Runs the magnets, the terrain morphs and a blocker made by a client command inside the test
// host, and checks what they leave behind. The tests drive their entities through inputs or that
// command, then read a force, the host's list of terrain changes or a trace. The list belongs to
// the host and carries over from one morph to the next, so it is cleared before each BeginMorph.
class RagdollMagnetTest : public EffectEntityTest
{
};
} // namespace

TEST_F(RagdollMagnetTest, TheBestMagnetByNameThenDistanceWithinItsReachAndBarsOnlyBetweenTheirEnds)
{
	CBaseEntity* near = Make("phys_ragdollmagnet", "near", {{"origin", "100 0 0"}, {"radius", "500"}, {"force", "1000"}});
	CBaseEntity* same = Make("phys_ragdollmagnet", "same", {{"origin", "-100 0 0"}, {"radius", "500"}, {"force", "1"}});
	// 400 units off with a radius of 10, so it can win only through its target.
	CBaseEntity* named = Make("phys_ragdollmagnet", "named",
							  {{"origin", "0 400 0"}, {"radius", "10"}, {"force", "50"}, {"target", "clerk"}});
	// Disabled at first, since both characters stand at its end, where its distance of 0 would
	// beat the 100 of the others.
	CBaseEntity* bar = Make("phys_ragdollmagnet", "bar",
							{{"origin", "0 0 0"}, {"axis", "0 0 200"}, {"radius", "30"}, {"force", "10"},
							 {"spawnflags", "2"}, {"StartDisabled", "1"}});
	CBaseEntity* clerk = Make("info_target", "clerk", {{"origin", "0 0 0"}});
	CBaseEntity* visitor = Make("info_target", "visitor", {{"origin", "0 0 0"}});

	Vector force(0, 0, 0);
	EXPECT_EQ(FindBestRagdollMagnet(clerk, &force), named) << "its own magnet, far or near";
	EXPECT_NEAR(force.y, 50.0f, 0.01f);
	// FindBestRagdollMagnet adds to the vector, so it has to be emptied between calls.
	force = Vector(0, 0, 0);
	EXPECT_EQ(FindBestRagdollMagnet(visitor, &force), near) << "equal distances: the first made wins";
	EXPECT_NEAR(force.x, 1000.0f, 0.01f);

	// The bar pulls what lies beside it towards its nearest point, nothing past its ends.
	Fire(near, "Disable");
	Fire(same, "Disable");
	Fire(bar, "Enable");
	// The radius is 30 and the ends are at heights 0 and 200. 20 beside the middle is in reach,
	// heights 250 and -10 lie past an end, and 40 to the side is too far. The named magnet is
	// still on but passes the visitor by.
	const struct
	{
		Vector at;
		bool pulled;
	} cases[] = {{Vector(20, 0, 100), true}, {Vector(20, 0, 250), false}, {Vector(20, 0, -10), false},
				 {Vector(40, 0, 100), false}};
	for (const auto& c : cases)
	{
		visitor->SetAbsOrigin(c.at);
		force = Vector(0, 0, 0);
		EXPECT_EQ(FindBestRagdollMagnet(visitor, &force) == bar, c.pulled) << c.at.z << " " << c.at.x;
		if (c.pulled)
		{
			EXPECT_NEAR(force.x, -10.0f, 0.01f) << "towards the bar, level with it";
		}
	}
	for (CBaseEntity* entity : {near, same, named, bar, clerk, visitor})
		UTIL_Remove(entity);
	RunTicks(1);
}

// The extra 0.5 in the height matters: half of 100.5, less the trace's hair, is still above 50,
// while from exactly 100 the half would fall just under 50 and be cut to 49.
TEST_F(RagdollMagnetTest, AGradualMorphPushesItsShareInWholeUnitsWhileItsRadiusGrows)
{
	// Facing straight up, just over 100 units above the floor (a trace stops a hair short of a
	// surface): half of the distance, 50 whole units, over two seconds.
	CBaseEntity* morph = Make("env_terrainmorph", "morph",
							  {{"origin", "0 0 100.5"}, {"angles", "-90 0 0"}, {"startradius", "10"},
							   {"goalradius", "110"}, {"duration", "2"}, {"fraction", "0.5"}});
	std::vector<std::string>& changes = TestHost().Engine().m_terrainMods;
	changes.clear();
	Fire(morph, "BeginMorph");
	// Longer than the duration of 2, because the morph goes only at a think later than its end
	// time.
	RunFor(2.2f);
	float total = 0.0f, lastRadius = 0.0f;
	for (const std::string& line : changes)
	{
		const size_t at = line.find("strength=");
		ASSERT_NE(at, std::string::npos) << line;
		// The 9 here and the 7 below skip the lengths of "strength=" and "radius=".
		const float step = std::strtof(line.c_str() + at + 9, nullptr);
		EXPECT_EQ(step, static_cast<float>(static_cast<int>(step))) << "whole units: " << line;
		total += step;
		const float radius = std::strtof(line.c_str() + line.find("radius=") + 7, nullptr);
		EXPECT_GE(radius, lastRadius) << line;
		lastRadius = radius;
	}
	EXPECT_NEAR(total, 50.0f, 0.01f);
	EXPECT_GT(changes.size(), 5u) << "spread over the time";
	// The fiftieth unit cannot fall due before t is about 0.995, when the radius is already about
	// 109.
	EXPECT_GT(lastRadius, 100.0f);
	EXPECT_EQ(gEntList.FindEntityByName(nullptr, "morph"), nullptr) << "gone once done";

	// An instant one pushes it all at once and goes.
	CBaseEntity* instant = Make("tectonic", "quake",
								{{"origin", "0 0 100"}, {"angles", "-90 0 0"}, {"startradius", "40"},
								 {"fraction", "1"}, {"spawnflags", "1"}});
	changes.clear();
	Fire(instant, "BeginMorph");
	RunTicks(2);
	ASSERT_EQ(changes.size(), 1u);
	EXPECT_NE(changes[0].find("radius=40 flags=1 strength=99.9"), std::string::npos) << changes[0];

	// One whose duration runs backwards stays at its start (t is held at 0) and goes at its first think.
	CBaseEntity* backwards = Make("env_terrainmorph", "backwards",
								  {{"origin", "0 0 100"}, {"angles", "-90 0 0"}, {"startradius", "40"},
								   {"goalradius", "80"}, {"duration", "-1"}, {"fraction", "1"}});
	changes.clear();
	Fire(backwards, "BeginMorph");
	RunTicks(3);
	// The streamed message is evaluated only on failure, so front() is not called on an empty
	// list.
	EXPECT_TRUE(changes.empty()) << changes.front();
	EXPECT_EQ(gEntList.FindEntityByName(nullptr, "backwards"), nullptr);
}

TEST_F(RagdollMagnetTest, TheTestBlockerStandsOnTheFloorAheadStoppingBoxesNotRays)
{
	ConnectViewers();
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(player, nullptr);
	player->SetAbsOrigin(Vector(-300, 0, 0));
	player->SnapEyeAngles(QAngle(0, 0, 0));
	// What a shot and a box meet along the blocker's place before it is there.
	const Vector from(-120, 0, 36), to(20, 0, 36);
	TraceResult rayBefore, boxBefore;
	// Traces taken without the blocker give the fractions to compare with, so the test need not
	// know what else stands in the way.
	UTIL_TraceLine(from, to, 0x200400B, static_cast<const IHandleEntity*>(nullptr), 0, &rayBefore);
	UTIL_TraceHull(from, to, Vector(-8, -8, -8), Vector(8, 8, 8), 0x200400B, static_cast<const IHandleEntity*>(nullptr),
				   0, &boxBefore);
	// Runs as client 1, the player placed at -300 facing along x, so 256 units ahead is -44,
	// between the two ends of the traces.
	Clients().RunClientCommand(1, "test_entity_blocker");
	CBaseEntity* blocker = gEntList.FindEntityByClassname(nullptr, "entity_blocker");
	ASSERT_NE(blocker, nullptr);
	EXPECT_NEAR(blocker->GetAbsOrigin().x, -44.0f, 0.5f) << "256 units ahead";
	EXPECT_NEAR(blocker->GetAbsOrigin().z, 0.0f, 0.1f) << "on the floor";
	TraceResult ray, box;
	UTIL_TraceLine(from, to, 0x200400B, static_cast<const IHandleEntity*>(nullptr), 0, &ray);
	EXPECT_EQ(ray.fraction, rayBefore.fraction) << "a shot passes through";
	UTIL_TraceHull(from, to, Vector(-8, -8, -8), Vector(8, 8, 8), 0x200400B, static_cast<const IHandleEntity*>(nullptr),
				   0, &box);
	EXPECT_LT(box.fraction, boxBefore.fraction) << "a box does not";
	EXPECT_EQ(TraceHitEntity(box), blocker);
	UTIL_Remove(blocker);
	RunTicks(1);
}
