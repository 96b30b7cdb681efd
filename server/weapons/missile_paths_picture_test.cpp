// A picture of two guided rockets from above: build/bin/shots/missile_paths.png.
// The wall light grey; the player's rocket (orange) bends after its laser dot
// (red marks) as the view sweeps left; the armoured car's rocket (cyan), aimed
// at a moving mark (white), is sent by a hint volume (dark blue) to a crate
// beside it (green).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entitylist.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/weapons/apc_missile.h"
#include "server/weapons/hand_weapons_test_util.h"
#include "shared/entity/entity_consts.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/ammodef.h"

namespace
{
// World x -2200..1100 and y -700..1100, four units a pixel, +y up.
constexpr int kWidth = 825;
constexpr int kHeight = 450;
int MissilePixelX(float x) { return static_cast<int>(std::lround((x + 2200.0f) / 4.0f)); }
int MissilePixelY(float y) { return static_cast<int>(std::lround((1100.0f - y) / 4.0f)); }

class CPathMark : public CBaseEntity
{
public:
	QV_CLASS(CPathMark, CBaseEntity);
	void Spawn() override
	{
		SetSolid(SHAPE_BBOX);
		UTIL_SetSize(this, Vector(-16, -16, -16), Vector(16, 16, 16));
		m_takedamage = DAMAGEABLE_YES;
		SetHealth(100000);
	}
};
QV_ENTITY_FACTORY(test_path_mark, CPathMark);

class MissilePathsPictureTest : public HandWeaponTest
{
};

TEST_F(MissilePathsPictureTest, APlayersRocketAndAHintedAPCRocketFromAbove)
{
	auto* launcher = dynamic_cast<CWeaponRPG*>(GiveActive("weapon_rpg"));
	ASSERT_NE(launcher, nullptr);
	player->SetAmmoCount(3, GetAmmoDef()->Index("RPG_Round"));
	RunPastTheStart();

	// The player's rocket, the view turning left two degrees a tick once it flies.
	std::vector<Vector> rocketPath, dotPath;
	float yaw = 0.0f;
	EyeAt(Vector(-400, 0, 64), QAngle(0, yaw, 0));
	RunTicks(2);
	Hold(BUTTON_ATTACK);
	RunTicks(2);
	Hold(0);
	EHANDLE rocket = launcher->m_hMissile.Get();
	ASSERT_NE(rocket.Get(), nullptr);
	for (int tick = 0; tick < 200 && rocket.Get(); ++tick)
	{
		rocketPath.push_back(rocket->GetAbsOrigin());
		if (CLaserDot* dot = launcher->LaserDot())
			dotPath.push_back(dot->GetAbsOrigin());
		if (tick > 20 && yaw < 20.0f)
			yaw += 2.0f;
		player->SnapEyeAngles(QAngle(0, yaw, 0));
		RunTicks(1);
	}
	ASSERT_GE(rocketPath.size(), 10u);
	EXPECT_GT(rocketPath.back().y, 100.0f) << "the rocket followed the dot left";

	// The armoured car's rocket: a hidden dot on a moving mark, a hint volume in
	// the mark's path whose target is a crate beside it. The player steps out of its way.
	player->SetAbsOrigin(Vector(-400, -650, 0));
	CBaseEntity* gun = CBaseEntity::Create("test_path_mark", Vector(-2000, -400, 64), QAngle());
	CBaseEntity* aimed = CBaseEntity::Create("test_path_mark", Vector(700, -400, 64), QAngle());
	aimed->SetAbsVelocity(Vector(0, 200, 0));
	CBaseEntity* crate = CBaseEntity::Create("test_path_mark", Vector(700, 600, 64), QAngle());
	crate->SetName(AllocPooledString("hint_crate"));
	auto* hint = static_cast<CInfoAPCMissileHint*>(CreateEntityByName("info_apc_missile_hint"));
	hint->SetName(AllocPooledString("bend"));
	hint->m_target = AllocPooledString("hint_crate");
	hint->SetAbsOrigin(Vector(700, 0, 64));
	hint->SetSolid(SHAPE_BBOX);
	UTIL_SetSize(hint, Vector(-200, -200, -200), Vector(200, 200, 200));
	hint->Activate();
	CBaseEntity* dot = CreateLaserDot(aimed->GetAbsOrigin(), gun, false);
	SetLaserDotTarget(dot, aimed);
	CAPCMissile* apc = CAPCMissile::Create(Vector(-1900, -400, 64), QAngle(), Vector(1500, 0, 0), gun);
	ASSERT_NE(apc, nullptr);
	apc->SetGuidanceHint("bend");
	apc->StartSeeking();
	EHANDLE apcHandle = apc;
	std::vector<Vector> apcPath;
	for (int tick = 0; tick < 200 && apcHandle.Get(); ++tick)
	{
		apcPath.push_back(apcHandle->GetAbsOrigin());
		RunTicks(1);
	}
	ASSERT_GE(apcPath.size(), 10u);
	EXPECT_GT(apcPath.back().y, 300.0f) << "bent toward the hint's crate";
	EXPECT_GT(apcPath.back().x, 400.0f);

	CHostGui gui;
	gui.SetScreenSize(kWidth, kHeight);
	CGuiSurface& surface = gui.Surface();
	surface.BeginFrame();
	surface.SetDrawColor(150, 150, 160, 255);
	surface.FillRect(MissilePixelX(1000), MissilePixelY(1100), MissilePixelX(1100), MissilePixelY(-700));
	surface.SetDrawColor(40, 60, 140, 255);
	surface.FillRect(MissilePixelX(500), MissilePixelY(200), MissilePixelX(900), MissilePixelY(-200));
	auto path = [&surface](const std::vector<Vector>& points)
	{
		for (size_t i = 1; i < points.size(); ++i)
			surface.DrawLine(MissilePixelX(points[i - 1].x), MissilePixelY(points[i - 1].y), MissilePixelX(points[i].x),
							 MissilePixelY(points[i].y));
	};
	surface.SetDrawColor(255, 160, 40, 255);
	path(rocketPath);
	surface.SetDrawColor(80, 220, 240, 255);
	path(apcPath);
	surface.SetDrawColor(230, 40, 40, 255);
	for (const Vector& d : dotPath)
		surface.FillRect(MissilePixelX(d.x) - 1, MissilePixelY(d.y) - 1, MissilePixelX(d.x) + 1, MissilePixelY(d.y) + 1);
	surface.SetDrawColor(255, 255, 255, 255);
	for (const Vector& at : {Vector(-400, 0, 0), gun->GetAbsOrigin(), aimed->GetAbsOrigin()})
		surface.FillRect(MissilePixelX(at.x) - 4, MissilePixelY(at.y) - 4, MissilePixelX(at.x) + 4, MissilePixelY(at.y) + 4);
	surface.SetDrawColor(60, 200, 60, 255);
	surface.FillRect(MissilePixelX(700) - 4, MissilePixelY(600) - 4, MissilePixelX(700) + 4, MissilePixelY(600) + 4);
	CGuiRaster picture(kWidth, kHeight);
	picture.Replay(surface);
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/missile_paths.png").c_str()));

	for (CBaseEntity* entity : {gun, aimed, crate, static_cast<CBaseEntity*>(hint), dot})
		UTIL_Remove(entity);
	RunTicks(1);
}
} // namespace
