// The defences sample under the host: the turrets open and fire on the player, the
// camera photographs it, the sniper sweeps its laser and shoots, and the missile
// defence fires on the silo's missiles. Seen from above in bin/shots/defences_demo.png:
// the hall grey, the partition light grey; each turret's and the camera's view cone
// yellow; shots from the turrets red; the sniper's laser cursor path cyan with its
// shots white; missiles' flights orange with the defence's bursts magenta; the
// player's path green.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entitylist.h"
#include "server/npc/defences_test_util.h"
#include "server/npc/npc_combinecamera.h"
#include "server/npc/npc_missile_guns.h"
#include "server/npc/npc_sniper.h"
#include "server/npc/npc_turret_ceiling.h"
#include "server/npc/npc_turret_floor.h"
#include "server/player/player.h"

namespace
{
// The hall x -1024..1024, y -768..768, two and a half units a pixel, +y up.
constexpr int kWidth = 820;
// The 1536 units of depth make 614.4 pixels, rounded up to 615 so that the south edge still lands
// on a row.
constexpr int kHeight = 615;
// x -1024 gives column 0 and x 1024 gives lround(819.2) = 819, the last of the 820 columns.
int DefencesPixelX(float x) { return static_cast<int>(std::lround((x + 1024.0f) / 2.5f)); }
// Subtracting from 768 flips the axis, as picture rows grow downward: y 768 gives row 0, y -768
// row 614.
int DefencesPixelY(float y) { return static_cast<int>(std::lround((768.0f - y) / 2.5f)); }

// Starts the level anew for each test; if that fails, the fatal assertion in SetUp keeps the test
// body from running.
class DefencesDemoTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().StartLevel("defences_demo")) << TestHost().LastError();
	}
	void TearDown() override
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
	}
};

// Yields null both for a missing name and for an entity of another class, so one assertion on the
// pointers covers both.
template <class T> T* Named(const char* name) { return dynamic_cast<T*>(gEntList.FindEntityByName(nullptr, name)); }

void DrawCone(CGuiSurface& surface, const Vector& at, float yaw, float halfAngle, float reach)
{
	// Only the two edges are drawn, each from the apex: yaw 90 with a half angle of 60 gives lines
	// at 30 and 150 degrees.
	for (float side : {-halfAngle, halfAngle})
	{
		const float radians = (yaw + side) * 3.14159265f / 180.0f;
		const Vector end = at + Vector(std::cos(radians), std::sin(radians), 0.0f) * reach;
		surface.DrawLine(DefencesPixelX(at.x), DefencesPixelY(at.y), DefencesPixelX(end.x), DefencesPixelY(end.y));
	}
}
} // namespace

// Runs the level for 1500 ticks while sampling positions into lists, checks the sound counts, then
// draws the lists as one picture.
TEST_F(DefencesDemoTest, TurretsCameraSniperAndMissileGunsAllGoToWork)
{
	auto* ceiling = Named<CNPC_CeilingTurret>("ceiling");
	auto* floor = Named<CNPC_FloorTurret>("floor");
	auto* eye = Named<CNPC_CombineCamera>("eye");
	auto* marksman = Named<CProtoSniper>("marksman");
	auto* guard = Named<CNPC_MissileDefense>("guard");
	ASSERT_TRUE(ceiling && floor && eye && marksman && guard);
	// The handle is resolved again in every tick, so the loop skips the sniper once its entity is
	// gone.
	EHANDLE sniper = marksman;

	std::vector<std::pair<Vector, Vector>> turretShots, sniperShots;
	std::vector<Vector> cursor, playerPath;
	std::map<int, std::vector<Vector>> missiles;
	std::vector<Vector> bursts;
	// SoundsPlayed counts over the whole log, so the starting counts are kept here for the checks
	// after the loop to compare against.
	const int ceilingShots = SoundsPlayed("ceilingturret/shotsounds"), floorShots = SoundsPlayed("floorturret/shotsounds");
	const int clicks = SoundsPlayed("combinecamera/click"), sniperFire = SoundsPlayed("sniper/firebullet");
	const int defenceFire = SoundsPlayed("missiledefense/attack");
	int shotsSoFar[2] = {ceilingShots, floorShots};
	qv::LogCapture quiet;
	// The test host runs no command script: the player is walked as the sample's script walks it,
	// out of the alcove northward from 9 s.
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Intruder"));
	CBasePlayer* walker = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(walker, nullptr);
	// With no movement of its own, the player stays where SetAbsOrigin puts him.
	walker->SetMoveType(MOVETYPE_NONE);
	walker->SetAbsOrigin(Vector(900, -560, 0));
	for (int tick = 0; tick < 1500; ++tick)
	{
		// At 0.015 s a tick, 600 ticks are 9 s. Each step is 2.4 units, so going from y -560 past
		// -150 takes 171 steps, about 2.6 s.
		if (tick >= 600 && walker->GetAbsOrigin().y < -150.0f)
			walker->SetAbsOrigin(walker->GetAbsOrigin() + Vector(0, 160.0f * 0.015f, 0));
		TestHost().RunTicks(1);
		CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
		if (player && tick % 4 == 0)
			playerPath.push_back(player->GetAbsOrigin());
		const int nowShots[2] = {SoundsPlayed("ceilingturret/shotsounds"), SoundsPlayed("floorturret/shotsounds")};
		CAI_BaseNPC* turrets[2] = {ceiling, floor};
		for (int i = 0; i < 2; ++i)
		{
			// A risen sound count marks a shot in this tick. The line from the turret's eye to its
			// enemy's centre stands for the bullet's path; several sounds in one tick give one
			// line, and a turret without an enemy by now gives none.
			if (nowShots[i] > shotsSoFar[i] && turrets[i]->GetEnemy())
				turretShots.emplace_back(turrets[i]->EyePosition(), turrets[i]->GetEnemy()->WorldSpaceCenter());
			shotsSoFar[i] = nowShots[i];
		}
		if (auto* s = static_cast<CProtoSniper*>(sniper.Get()))
		{
			if (s->Laser())
				cursor.push_back(s->PaintCursor());
			// A bullet with no impacts that still sits exactly at the muzzle is taken as just
			// fired; those already in flight are passed over.
			for (CBaseEntity* bullet = gEntList.FindEntityByClassname(nullptr, "sniperbullet"); bullet;
				 bullet = gEntList.FindEntityByClassname(bullet, "sniperbullet"))
				if (static_cast<CSniperBullet*>(bullet)->Impacts() == 0 && bullet->GetAbsOrigin() == s->GetMuzzlePoint())
					sniperShots.emplace_back(s->GetMuzzlePoint(), s->PaintCursor());
		}
		// Positions are grouped by entity index, which keeps the paths of missiles in the air
		// together from being joined to one another.
		for (CBaseEntity* missile = gEntList.FindEntityByClassname(nullptr, "grenade_pathfollower"); missile;
			 missile = gEntList.FindEntityByClassname(missile, "grenade_pathfollower"))
			missiles[missile->entindex()].push_back(missile->GetAbsOrigin());
		// Samples the target every third tick while the guard has an enemy and loaded ammunition;
		// these are target positions, not counted shots.
		if (guard->GetEnemy() && guard->AmmoLoaded() > 0 && tick % 3 == 0)
			bursts.push_back(guard->GetEnemy()->GetAbsOrigin());
	}
	EXPECT_GT(SoundsPlayed("ceilingturret/shotsounds"), ceilingShots);
	EXPECT_GT(SoundsPlayed("floorturret/shotsounds"), floorShots);
	EXPECT_EQ(SoundsPlayed("combinecamera/click") - clicks, 4) << "four photographs";
	EXPECT_GT(SoundsPlayed("sniper/firebullet"), sniperFire);
	EXPECT_GT(SoundsPlayed("missiledefense/attack"), defenceFire);
	EXPECT_FALSE(cursor.empty());
	EXPECT_FALSE(missiles.empty());

	CHostGui gui;
	gui.SetScreenSize(kWidth, kHeight);
	CGuiSurface& surface = gui.Surface();
	surface.BeginFrame();
	surface.SetDrawColor(40, 40, 48, 255);
	// The background goes first because later shapes are painted over it.
	surface.FillRect(0, 0, kWidth, kHeight);
	surface.SetDrawColor(150, 150, 160, 255);
	// The larger y comes first since it is the upper edge: y -380 is row 459 and y -752 row 608.
	surface.FillRect(DefencesPixelX(780), DefencesPixelY(-380), DefencesPixelX(796), DefencesPixelY(-752));
	surface.SetDrawColor(230, 200, 40, 255);
	// A half angle of 90 puts the two edges in one straight line through the turret.
	DrawCone(surface, ceiling->GetAbsOrigin(), ceiling->GetAbsAngles().y, 90.0f, 400.0f);
	DrawCone(surface, floor->GetAbsOrigin(), floor->GetAbsAngles().y, 66.4f, 400.0f);
	DrawCone(surface, eye->GetAbsOrigin(), eye->GetAbsAngles().y, 60.0f, static_cast<float>(eye->OuterRadius()));
	surface.SetDrawColor(230, 40, 40, 255);
	for (const auto& shot : turretShots)
		surface.DrawLine(DefencesPixelX(shot.first.x), DefencesPixelY(shot.first.y), DefencesPixelX(shot.second.x), DefencesPixelY(shot.second.y));
	surface.SetDrawColor(60, 220, 230, 255);
	for (size_t i = 1; i < cursor.size(); ++i)
		surface.DrawLine(DefencesPixelX(cursor[i - 1].x), DefencesPixelY(cursor[i - 1].y), DefencesPixelX(cursor[i].x), DefencesPixelY(cursor[i].y));
	surface.SetDrawColor(255, 255, 255, 255);
	for (const auto& shot : sniperShots)
		surface.DrawLine(DefencesPixelX(shot.first.x), DefencesPixelY(shot.first.y), DefencesPixelX(shot.second.x), DefencesPixelY(shot.second.y));
	surface.SetDrawColor(240, 140, 30, 255);
	for (const auto& flight : missiles)
		for (size_t i = 1; i < flight.second.size(); ++i)
			surface.DrawLine(DefencesPixelX(flight.second[i - 1].x), DefencesPixelY(flight.second[i - 1].y),
							 DefencesPixelX(flight.second[i].x), DefencesPixelY(flight.second[i].y));
	surface.SetDrawColor(230, 60, 230, 255);
	for (const Vector& at : bursts)
		surface.DrawLine(DefencesPixelX(guard->GetAbsOrigin().x), DefencesPixelY(guard->GetAbsOrigin().y), DefencesPixelX(at.x), DefencesPixelY(at.y));
	surface.SetDrawColor(60, 200, 60, 255);
	for (const Vector& at : playerPath)
		surface.FillRect(DefencesPixelX(at.x) - 1, DefencesPixelY(at.y) - 1, DefencesPixelX(at.x) + 1, DefencesPixelY(at.y) + 1);
	surface.SetDrawColor(255, 255, 255, 255);
	for (CBaseEntity* defence : {static_cast<CBaseEntity*>(ceiling), static_cast<CBaseEntity*>(floor),
								 static_cast<CBaseEntity*>(eye), static_cast<CBaseEntity*>(guard),
								 gEntList.FindEntityByName(nullptr, "silo"), gEntList.FindEntityByName(nullptr, "ground")})
		if (defence)
			surface.FillRect(DefencesPixelX(defence->GetAbsOrigin().x) - 4, DefencesPixelY(defence->GetAbsOrigin().y) - 4,
							 DefencesPixelX(defence->GetAbsOrigin().x) + 4, DefencesPixelY(defence->GetAbsOrigin().y) + 4);
	TestHost().Clients().Disconnect(1, "done");
	CGuiRaster picture(kWidth, kHeight);
	// The surface's recorded drawing is turned into pixels here, so everything to be shown must be
	// drawn before this.
	picture.Replay(surface);
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/defences_demo.png").c_str()));
}
