// Breakable glass under the host: the pane grid, the two indexings of a pane,
// shattering by bullet and by "Shatter", and supports that give way.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "brodel1/math/collision.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_services.h"
#include "platform/host/host_soundscripts.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/engine/stringtable.h"
#include "platform/testing/qv_testing.h"
#include "server/entry/server_game.h"
#include "server/entry/takedamageinfo.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/util.h"
#include "server/physics/physics_hook.h"
#include "server/world/glass.h"
#include "server/world/logic_test_util.h"
#include "server/animation/basecombatweapon.h"
#include "server/player/player.h"
#include "shared/entry/usercmd.h"

namespace
{
// The window's brush carries one material; *2 carries two, which no client can crack.
const char* kWorld = "*1 -1 -200 0  1 200 200  1 glass tests/glass_pane\n"
					 "*2 -1 300 0  1 348 48  1 glass tests/glass_pane\n"
					 "*2 -1 348 0  1 396 48  1 glass tests/glass_tile\n";

class GlassTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		TestHost().EngineTrace().LoadWorld("maps/glass.world", kWorld);
	}
	// A pane in the plane x = 0, width along y and height along z, facing -x.
	CBreakableSurface* Surface(float width, float height, const char* fragility = "100")
	{
		char ll[64], ul[64], lr[64], ur[64];
		std::snprintf(ll, sizeof(ll), "0 %g 0", width / 2);
		std::snprintf(lr, sizeof(lr), "0 %g 0", -width / 2);
		std::snprintf(ul, sizeof(ul), "0 %g %g", width / 2, height);
		std::snprintf(ur, sizeof(ur), "0 %g %g", -width / 2, height);
		return static_cast<CBreakableSurface*>(Make("func_breakable_surf", "glass",
													{{"model", "*1"},
													 {"health", "5"},
													 {"fragility", fragility},
													 {"lowerleft", ll},
													 {"lowerright", lr},
													 {"upperleft", ul},
													 {"upperright", ur}}));
	}
	// A bullet from -x hitting the surface at y, z.
	static void Shoot(CBreakableSurface* surface, float y, float z)
	{
		TraceResult trace;
		trace.startpos = Vector(-100, y, z);
		trace.endpos = Vector(0, y, z);
		trace.plane.normal = Vector(-1, 0, 0);
		surface->TraceAttack(CTakeDamageInfo(nullptr, nullptr, 1.0f, DMG_BULLET), Vector(1, 0, 0), &trace);
	}
};
} // namespace

TEST_F(GlassTest, PaneGridsFollowTheSidesWithAtLeastOneAndAtMostSixteenPanes)
{
	struct Row
	{
		float width, height;
		int wide, high;
		float paneWidth, paneHeight;
	};
	const Row rows[] = {
		{48, 30, 4, 2, 12, 15},
		{400, 24, 16, 2, 25, 12},
		{8, 30, 1, 2, 8, 15}, // under one pane: still one pane, no division by zero
		{0, 30, 2, 1, 15, 1}, // no width at all: the sides trade places, and still no side is empty
	};
	for (const Row& row : rows)
	{
		CBreakableSurface* surface = Surface(row.width, row.height);
		Fire(surface, "Shatter", "0.5 0.5 0");
		EXPECT_TRUE(surface->m_bIsBroken);
		EXPECT_EQ(surface->m_nNumWide, row.wide) << row.width;
		EXPECT_EQ(surface->m_nNumHigh, row.high) << row.width;
		EXPECT_FLOAT_EQ(surface->m_flPanelWidth, row.paneWidth) << row.width;
		EXPECT_FLOAT_EQ(surface->m_flPanelHeight, row.paneHeight) << row.width;
		EXPECT_TRUE(std::isfinite(surface->m_vCorner.y));
		UTIL_Remove(surface);
		RunTicks(1);
	}
}

TEST_F(GlassTest, APanesBitAndItsSupportAreIndexedDifferently)
{
	CBreakableSurface* surface = Surface(48, 30, "0");
	Fire(surface, "Shatter", "0.5 0.5 0"); // even counts: no pane centre at distance 0
	EXPECT_EQ(surface->m_nNumBrokenPanes, 0);
	surface->ShatterPane(1, 1, vec3_origin, vec3_origin);
	EXPECT_FALSE(surface->m_RawPanelBitVec[1 + 1 * 4]);
	EXPECT_EQ(surface->m_flSupport[1 * 16 + 1], -1.0f);
	EXPECT_TRUE(surface->m_RawPanelBitVec[1 * 16 + 1]);
	EXPECT_FALSE(surface->ShatterPane(1, 1, vec3_origin, vec3_origin)); // already broken
	EXPECT_FALSE(surface->ShatterPane(4, 0, vec3_origin, vec3_origin)); // out of range
	RunFor(0.5f);
	EXPECT_EQ(surface->m_nNumBrokenPanes, 1) << "fragility 0: nothing gives way";
}

// Every pane that breaks reaches the clients on the next tick, not only those of the first hit.
TEST_F(GlassTest, PanesBrokenAfterTheFirstHitReachTheClients)
{
	CHostClients& clients = TestHost().Clients();
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(clients.Connect(1, "Viewer"));
	}
	// Well away from the window: a player standing in it would break panes by touch.
	CBaseEntity* viewer = CBaseEntity::FromEdictIndex(1);
	ASSERT_NE(viewer, nullptr);
	viewer->SetAbsOrigin(Vector(-500, 500, 0));
	CBreakableSurface* surface = Surface(48, 30, "0");
	const int index = surface->entindex();
	RunTicks(1);
	ASSERT_TRUE(clients.HasEntity(1, index));
	EXPECT_EQ(clients.Value(1, index, "m_bIsBroken"), "0");
	Shoot(surface, 18.0f, 7.5f); // pane 0 of the bottom row
	RunTicks(1);
	EXPECT_EQ(clients.Value(1, index, "m_bIsBroken"), "1");
	EXPECT_EQ(clients.Value(1, index, "m_nNumWide"), "4");
	EXPECT_EQ(clients.Value(1, index, "m_RawPanelBitVec.000"), "0");
	EXPECT_EQ(clients.Value(1, index, "m_RawPanelBitVec.003"), "1");
	RunTicks(5);
	Shoot(surface, -18.0f, 7.5f); // pane 3, ticks later
	surface->ShatterPane(2, 1, vec3_origin, vec3_origin);
	RunTicks(1);
	EXPECT_EQ(clients.Value(1, index, "m_RawPanelBitVec.003"), "0");
	EXPECT_EQ(clients.Value(1, index, "m_RawPanelBitVec.006"), "0") << "pane (2, 1) at 2 + 1 x 4";
	EXPECT_EQ(clients.Value(1, index, "m_RawPanelBitVec.001"), "1");
	{
		qv::LogCapture quiet;
		clients.Disconnect(1, "done");
	}
}

TEST_F(GlassTest, ABulletBreaksItsPaneAndTheNeighbourNearItsEdge)
{
	// Panes run from y = 24 (across 0) to y = -24 (across 3), 12 units each.
	struct Row
	{
		float y;
		int neighbour; // -1: none
	};
	for (const Row& row : {Row{18.0f, -1}, Row{13.0f, 1}, Row{-22.0f, -1}, Row{11.0f, 0}})
	{
		CBreakableSurface* surface = Surface(48, 30, "0");
		Shoot(surface, row.y, 7.5f);
		int across = static_cast<int>((24.0f - row.y) / 12.0f);
		EXPECT_TRUE(surface->IsBroken(across, 0)) << row.y;
		for (int a = 0; a < 4; ++a)
			if (a != across)
			{
				EXPECT_EQ(surface->IsBroken(a, 0), a == row.neighbour) << row.y << " pane " << a;
			}
		UTIL_Remove(surface);
		RunTicks(1);
	}
}

TEST_F(GlassTest, ShardsLieInTheFaceFlyFromWhereTheBlowStruckAndTilesShowTheirColours)
{
	struct Row
	{
		const char* surfaceType;
		float behind;                   // units the shards start behind the face
		float pushScale;                // of the bullet's push, direction times 500
		int front[3], back[3];
	};
	const Row rows[] = {
		{"0", 0.0f, 1.0f, {255, 255, 255}, {255, 255, 255}},
		{"1", 8.0f, -0.75f, {89, 120, 83}, {99, 76, 21}},
	};
	for (const Row& row : rows)
	{
		CBreakableSurface* surface = Surface(48, 30, "0");
		surface->KeyValue("surfacetype", row.surfaceType);
		TestHost().Clients().TempEntities().clear();
		Shoot(surface, 18.0f, 7.5f); // pane (0, 0), whose corner is (0, 24, 0)
		const std::vector<std::string> lines = TempEntLines("te ShatterSurface ");
		ASSERT_FALSE(lines.empty()) << row.surfaceType;
		const std::string& line = lines[0];
		const Vector normal = surface->m_vNormal;
		// The angles of the reversed normal, as the pane's own axes come from.
		const float yaw = normal.x > 0.0f ? 180.0f : 0.0f;
		EXPECT_NEAR(std::fmod(TempEntValue(line, "m_vecAngles", 1) + 360.0f, 360.0f), yaw, 0.1f) << line;
		EXPECT_NEAR(TempEntValue(line, "m_vecOrigin", 0), -normal.x * row.behind, 0.1f) << line;
		EXPECT_NEAR(TempEntValue(line, "m_vecForce", 0), 500.0f * row.pushScale, 0.1f) << line;
		// Where the bullet struck, not the pane's corner: the shards nearest it fly fastest.
		EXPECT_NEAR(TempEntValue(line, "m_vecForcePos", 1), 18.0f, 0.1f) << line;
		EXPECT_NEAR(TempEntValue(line, "m_vecForcePos", 2), 7.5f, 0.1f) << line;
		for (int i = 0; i < 3; ++i)
		{
			const std::string index = "[" + std::to_string(i) + "]";
			EXPECT_EQ(TempEntValue(line, "m_uchFrontColor" + index), row.front[i]) << line;
			EXPECT_EQ(TempEntValue(line, "m_uchBackColor" + index), row.back[i]) << line;
		}
		UTIL_Remove(surface);
		RunTicks(1);
	}
}

TEST_F(GlassTest, PanesThatLoseTheirSupportGiveWay)
{
	RunTicks(2); // thinks are scheduled by the clock, which must have started
	CBreakableSurface* surface = Surface(48, 48, "500");
	Fire(surface, "Shatter", "0.5 0.5 9");
	int broken = surface->m_nNumBrokenPanes;
	EXPECT_GT(broken, 0);
	RunFor(1.0f);
	EXPECT_GT(surface->m_nNumBrokenPanes, broken);
	// A whole surface computes full support everywhere.
	CBreakableSurface* whole = Surface(48, 48, "100");
	Fire(whole, "Shatter", "0 0 0");
	EXPECT_NEAR(whole->ComputeSupport(2, 2) * 0.14814815f, 1.0f, 0.01f);
}

TEST_F(GlassTest, AWindowPrecachesItsCracksAndWantsOneMaterial)
{
	auto precached = [](const char* name) {
		return g_pStringTableMaterials && g_pStringTableMaterials->FindStringIndex(name) >= 0;
	};
	qv::LogCapture log;
	CBreakableSurface* surface = Surface(48, 48);
	ASSERT_NE(surface, nullptr);
	EXPECT_TRUE(precached("tests/glass_pane_cracked")) << "the material its face names for cracks";
	for (const char* edge : {"models/brokenglass/glassbroken_solid", "models/brokenglass/glassbroken_02c",
							 "models/brokenglass/glassbroken_03d"})
		EXPECT_TRUE(precached(edge)) << edge;
	EXPECT_FALSE(log.Contains("more than one surface"));

	const EHANDLE mixed = Make("func_breakable_surf", "mixed", {{"model", "*2"}, {"health", "5"}});
	EXPECT_TRUE(log.Contains("Encountered func_breakablesurf that has a material applied to more than one surface!\n"));
	RunTicks(1);
	EXPECT_EQ(mixed.Get(), nullptr);
}


TEST_F(GlassTest, TheFirstHitPlaysTheGlassBreakSoundWhereTheSurfaceIs)
{
	const std::vector<std::string> scripted = TestHost().SoundEmitter().m_names;
	HostSoundEntry entry;
	entry.name = "Test.GlassBreak";
	entry.params.SetChannel("CHAN_ITEM");
	entry.waves = {"qvsfx/test/glass_break.wav"};
	TestHost().SoundEmitter().AddScriptEntry(entry);
	physprops->ParseSurfaceData("test", "glass { break Test.GlassBreak }\n");
	TestHost().EngineTrace().LoadWorld("maps/glass.world", kWorld); // its boxes now know their glass
	auto* surface = static_cast<CBreakableSurface*>(Make("func_breakable_surf", "glass",
														 {{"model", "*1"},
														  {"origin", "0 0 40"},
														  {"health", "5"},
														  {"lowerleft", "0 24 0"},
														  {"lowerright", "0 -24 0"},
														  {"upperleft", "0 24 30"},
														  {"upperright", "0 -24 30"}}));
	ASSERT_TRUE(surface && surface->VPhysicsGetObject());
	std::vector<CHostEngineSound::Play>& plays = TestHost().EngineSound().m_plays;
	plays.clear();
	Shoot(surface, 18.0f, 7.5f);
	Shoot(surface, -18.0f, 7.5f); // already in panes: no second break sound
	int breaks = 0;
	for (const CHostEngineSound::Play& play : plays)
	{
		if (play.wave != "qvsfx/test/glass_break.wav")
			continue;
		++breaks;
		EXPECT_EQ(play.entity, 0);
		EXPECT_EQ(play.channel, 6);
		ASSERT_TRUE(play.hasOrigin);
		EXPECT_EQ(play.origin, Vector(0, 0, 40));
	}
	EXPECT_EQ(breaks, 1);
	TestHost().SoundEmitter().m_names = scripted;
}

namespace
{
// A blast from -x reaching the surface at its middle.
void Blast(CBreakableSurface* surface)
{
	TraceResult trace;
	trace.startpos = Vector(-100, 0, 15);
	trace.endpos = Vector(0, 0, 15);
	trace.plane.normal = Vector(-1, 0, 0);
	surface->TraceAttack(CTakeDamageInfo(nullptr, nullptr, 1.0f, DMG_BLAST), Vector(1, 0, 0), &trace);
}
} // namespace

// A blast sends the whole surface as one shard effect while fewer than a tenth of its panes are
// broken, a tenth not rounded down: a window of fewer than ten panes qualifies while whole.
TEST_F(GlassTest, ABlastShattersASurfaceInOnePieceWhileBelowATenthIsBroken)
{
	struct Row
	{
		float width, height; // 48 by 30: 4 by 2 panes; 60 by 45: 5 by 3
		int broken;
		bool onePiece;
	};
	const Row rows[] = {{48, 30, 0, true}, {60, 45, 1, true}, {60, 45, 2, false}};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.width);
		SCOPED_TRACE(row.broken);
		CBreakableSurface* surface = Surface(row.width, row.height, "0");
		Fire(surface, "Shatter", "0 0 0"); // broken into panes, none of them out
		ASSERT_EQ(surface->m_nNumBrokenPanes, 0);
		for (int i = 0; i < row.broken; ++i)
			ASSERT_TRUE(surface->ShatterPane(i, 0, vec3_origin, vec3_origin));
		TestHost().Clients().TempEntities().clear();
		Blast(surface);
		const std::vector<std::string> shards = TempEntLines("te ShatterSurface ");
		if (row.onePiece)
		{
			ASSERT_EQ(shards.size(), 1u);
			EXPECT_FLOAT_EQ(TempEntValue(shards[0], "m_flWidth"), row.width);
			EXPECT_FLOAT_EQ(TempEntValue(shards[0], "m_flHeight"), row.height);
		}
		else
		{
			EXPECT_GT(shards.size(), 1u) << "one for each run of whole panes";
		}
		EXPECT_EQ(surface->m_nNumBrokenPanes, surface->m_nNumWide * surface->m_nNumHigh);
		UTIL_Remove(surface);
		RunTicks(1);
	}
}

// A player whose weapons are predicted fires inside his own command, where the effects his
// client predicts are not sent back to him; glass impacts are none of those, so he sees his.
TEST_F(GlassTest, TheShooterSeesTheGlassImpactOfHisPredictedShot)
{
	const std::string withFloor = std::string(kWorld) + "-1000 -1000 -16  1000 1000 0  1\n";
	TestHost().EngineTrace().LoadWorld("maps/glass.world", withFloor.c_str());
	CHostClients& clients = TestHost().Clients();
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(clients.Connect(1, "Shooter"));
	}
	auto* player = static_cast<CBasePlayer*>(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(player, nullptr);
	ASSERT_TRUE(player->m_bPredictWeapons);
	player->SetAbsOrigin(Vector(-100, 0, 0));
	CBreakableSurface* surface = Surface(48, 30, "0");
	auto* gun = dynamic_cast<CBaseCombatWeapon*>(player->GiveNamedItem("weapon_357"));
	ASSERT_NE(gun, nullptr);
	if (player->GetActiveWeapon() != gun)
	{
		ASSERT_TRUE(player->Weapon_Switch(gun));
	}
	gun->m_iClip1 = 6;
	// From the eyes 64 units up, down at the middle of the window's lower row.
	clients.NextCommand(1).viewAngles = QAngle(std::atan2(56.5f, 99.0f) * 57.29578f, 0, 0);
	clients.NextCommand(1).buttons = 0;
	RunTicks(200); // drawn and ready, past the first seconds of a game in which nobody acts
	ASSERT_FALSE(surface->m_bIsBroken);
	TestHost().Clients().TempEntities().clear();
	clients.NextCommand(1).buttons = BUTTON_ATTACK;
	RunTicks(1);
	clients.NextCommand(1).buttons = 0;
	RunTicks(1);
	EXPECT_EQ(gun->m_iClip1, 5);
	EXPECT_TRUE(surface->m_bIsBroken);
	EXPECT_EQ(TempEntLines("effect GlassImpact to=1 ").size(), 1u) << "the glass impact reached the shooter";
	{
		qv::LogCapture quiet;
		clients.Disconnect(1, "done");
	}
}
