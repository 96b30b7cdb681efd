// The crossbow fired by a player the host drives, and its bolt in flight: the
// glance or stick at a wall by angle, glass, water, the zoom and the charger.
#include <gtest/gtest.h>

#include <cmath>

#include "brodel1/math/mathlib.h"
#include "server/ai/ai_test_util.h"
#include "server/effects/soundent.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/weapons/hand_weapons_test_util.h"
#include "server/weapons/weapon_crossbow.h"
#include "shared/entity/entity_consts.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/ammodef.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
// A pane of glass that shatters (stops being solid) at the first hit.
class CTestPane : public CBaseEntity
{
public:
	QV_CLASS(CTestPane, CBaseEntity);
	void Spawn() override
	{
		SetSolid(SHAPE_BBOX);
		UTIL_SetSize(this, Vector(-2, -64, 0), Vector(2, 64, 128));
		// The same group number that the bolt's strike code tests for glass. Together with taking
		// damage, it sends the touch to StrikeDamageable and its early return.
		SetCollisionGroup(6);
		m_takedamage = DAMAGEABLE_YES;
		SetHealth(1000);
	}
	int OnTakeDamage(const CTakeDamageInfo& info) override
	{
		++m_hits;
		m_lastDamage = info.GetDamage();
		// The not-solid flag makes BoltTouch ignore the pane from now on, so one bolt counts one
		// hit. Health is left alone; only the count and the damage are recorded.
		AddSolidFlags(0x4);
		return 1;
	}
	int m_hits = 0;
	float m_lastDamage = 0.0f;
};
QV_ENTITY_FACTORY(test_pane, CTestPane);

// An NPC that keeps the last hit it took.
class CTestBoltTarget : public CWeaponTestNPC
{
public:
	QV_CLASS(CTestBoltTarget, CWeaponTestNPC);
	int OnTakeDamage(const CTakeDamageInfo& info) override
	{
		// Copied before the base class handles the hit, so the test sees the damage as the bolt
		// delivered it.
		m_lastHit = info;
		return BaseClass::OnTakeDamage(info);
	}
	CTakeDamageInfo m_lastHit;
};
QV_ENTITY_FACTORY(test_bolt_target, CTestBoltTarget);

// Gives each test a player holding the crossbow with 10 spare bolts, standing at y = 600, out of
// the way of the bolts that the tests launch themselves.
class CrossbowTest : public HandWeaponTest
{
protected:
	void SetUp() override
	{
		HandWeaponTest::SetUp();
		crossbow = dynamic_cast<CWeaponCrossbow*>(GiveActive("weapon_crossbow"));
		ASSERT_NE(crossbow, nullptr);
		bolts = GetAmmoDef()->Index("XBowBolt");
		player->SetAmmoCount(10, bolts);
		player->SetAbsOrigin(Vector(0, 600, 0));
		RunPastTheStart();
	}
	// A bolt of the player's flying from start along the heading at the speed.
	CCrossbowBolt* Loose(const Vector& start, float yaw, float speed)
	{
		const QAngle angles(0, yaw, 0);
		CCrossbowBolt* bolt = CCrossbowBolt::Create(start, angles, player);
		EXPECT_NE(bolt, nullptr);
		Vector forward;
		AnglesToForward(angles, forward);
		// Create leaves the bolt at rest, so the speed is set here, as FireBolt does for a real
		// shot. This lets a test choose angle and speed without going through the weapon.
		bolt->SetAbsVelocity(forward * speed);
		return bolt;
	}

	CWeaponCrossbow* crossbow = nullptr;
	int bolts = -1;
};

TEST_F(CrossbowTest, ABoltGlancesOffAWallItMeetsAtAGrazingAngleAndSticksOtherwise)
{
	// The cosines are 0.34 at 70 degrees, 0.17 at 80, 0.71 at 45 and 1 head on, and those under
	// 0.5 glance. The last row grazes too, but at 90 units a second it is below the 100 needed to
	// glance, so it sticks.
	struct Row
	{
		float incidence; // degrees from the wall's normal
		float speed;
		bool glances;
	} rows[] = {{70.0f, 2500.0f, true}, {80.0f, 2500.0f, true}, {45.0f, 2500.0f, false},
				{0.0f, 2500.0f, false}, {70.0f, 90.0f, false}};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.incidence);
		// The wall's face is at x = 1000, facing -x.
		CCrossbowBolt* bolt = Loose(Vector(960, -100, 100), row.incidence, row.speed);
		EHANDLE handle = bolt;
		ClearSounds();
		// Waits for the hit sound rather than a fixed time, because the rows differ widely. The
		// slow bolt closes on the wall at about 31 units a second and needs some 1.3 seconds for
		// 40 units; a fast one is there almost at once.
		for (int i = 0; i < 100 && !Played("Weapon_Crossbow.BoltHitWorld"); ++i)
			RunTicks(1);
		ASSERT_EQ(Played("Weapon_Crossbow.BoltHitWorld"), 1);
		ASSERT_NE(handle.Get(), nullptr);
		if (row.glances)
		{
			// 2500 times 0.75 gives 1875. The margin allows for the full gravity that acts from
			// the glance on.
			EXPECT_NEAR(bolt->GetAbsVelocity().Length(), row.speed * 0.75f, 5.0f);
			EXPECT_LT(bolt->GetAbsVelocity().x, 0.0f) << "away from the wall";
			EXPECT_EQ(bolt->GetGravity(), 1.0f);
			EXPECT_EQ(bolt->GetMoveType(), MOVETYPE_FLYGRAVITY);
		}
		else
		{
			EXPECT_EQ(bolt->GetMoveType(), MOVETYPE_NONE);
			EXPECT_TRUE(bolt->IsEffectActive(EFFECTF_NODRAW));
			// Just past the 2 seconds after which a stuck bolt removes itself.
			RunSeconds(2.1f);
			EXPECT_EQ(handle.Get(), nullptr) << "gone two seconds later";
		}
		// A bolt that glanced is still flying and could hit something else, which would upset the
		// sound count of the next row.
		if (handle.Get())
			UTIL_Remove(handle.Get());
		RunTicks(1);
	}
}

TEST_F(CrossbowTest, ABoltBreaksThroughGlassAtFullSpeedAndStopsInABody)
{
	ConVarValue damage("sk_plr_dmg_crossbow", "100");
	auto* pane = static_cast<CTestPane*>(CreateEntityByName("test_pane"));
	pane->SetAbsOrigin(Vector(500, 0, 0));
	DispatchSpawn(pane);
	CCrossbowBolt* bolt = Loose(Vector(400, 0, 64), 0.0f, 2500.0f);
	EHANDLE handle = bolt;
	// The pane's faces are at x = 498 and 502. The loop ends once the bolt is past 520, well
	// before the wall at 1000 could stop it.
	for (int i = 0; i < 8 && handle.Get() && bolt->GetAbsOrigin().x < 520.0f; ++i)
		RunTicks(1);
	EXPECT_EQ(pane->m_hits, 1);
	// The pane is not an NPC, so the player's skill scaling does not apply and the full 100
	// arrives.
	EXPECT_EQ(pane->m_lastDamage, 100.0f);
	ASSERT_NE(handle.Get(), nullptr);
	EXPECT_GT(bolt->GetAbsOrigin().x, 505.0f) << "through the pane";
	EXPECT_NEAR(bolt->GetAbsVelocity().Length(), 2500.0f, 5.0f);
	UTIL_Remove(bolt);

	CWeaponTestNPC* target = SpawnNPC(Vector(300, -300, 0));
	target->SetHealth(1000);
	bolt = Loose(Vector(200, -300, 40), 0.0f, 2500.0f);
	handle = bolt;
	ClearSounds();
	RunTicks(10);
	// Outside multiplayer the bolt is deleted as soon as it has struck a body, so the handle reads
	// null.
	EXPECT_EQ(handle.Get(), nullptr) << "the bolt stays in the body";
	EXPECT_LT(target->GetHealth(), 1000);
	EXPECT_EQ(Played("Weapon_Crossbow.BoltHitBody"), 1);
}

TEST_F(CrossbowTest, APlayersShotFliesAt2500OrUnderWaterAt1500WithBubbles)
{
	struct Row
	{
		Vector at;
		float speed;
		bool bubbles;
	} rows[] = {{Vector(0, 600, 0), 2500.0f, false}, {Vector(-2000, 0, 0), 1500.0f, true}};
	for (const Row& row : rows)
	{
		player->SetAbsOrigin(row.at);
		player->SnapEyeAngles(QAngle(0, 90, 0)); // along +y, away from the wall
		RunTicks(2);
		// Loads the clip and clears the attack timer by hand, so the second row can fire without
		// waiting for a reload.
		crossbow->m_iClip1 = 1;
		crossbow->m_flNextPrimaryAttack = 0.0f;
		ClearEffectLines();
		crossbow->PrimaryAttack();
		EXPECT_EQ(crossbow->m_iClip1, 0);
		EXPECT_TRUE(crossbow->m_bMustReload);
		bool heard = false;
		// Walks the list of active sounds by index. Type, volume and place together pick out the
		// shot's own sound from others, such as those the bolt makes in flight.
		for (int i = CSoundEnt::ActiveList(); i != SOUNDLIST_EMPTY;)
		{
			CSound* sound = CSoundEnt::SoundPointerForIndex(i);
			if (!sound)
				break;
			if (sound->SoundType() == SOUND_COMBAT && sound->Volume() == 200 &&
				sound->GetSoundOrigin() == crossbow->GetAbsOrigin())
			{
				heard = true;
				EXPECT_EQ(sound->GetOwner(), nullptr) << "the shot's sound has no owner";
			}
			i = sound->NextSound();
		}
		EXPECT_TRUE(heard) << "the shot makes a combat sound at the weapon";
		CBaseEntity* bolt = gEntList.FindEntityByClassname(nullptr, "crossbow_bolt");
		ASSERT_NE(bolt, nullptr);
		EXPECT_NEAR(bolt->GetAbsVelocity().Length(), row.speed, 1.0f);
		// Bubbles come from the bolt's think, which first runs 0.1 seconds after the spawn, so
		// they cannot be checked straight after the shot.
		RunTicks(8);
		EXPECT_EQ(TempEntLines("te BubbleTrail").empty(), !row.bubbles) << row.speed;
		// The search by class name starts from the beginning of the entity list, so a bolt left
		// over from this row could be found in the next.
		UTIL_Remove(bolt);
		RunTicks(1);
	}
}

TEST_F(CrossbowTest, TheZoomTogglesOnThePressOnly)
{
	Hold(BUTTON_ATTACK2);
	// Ten ticks with the button down must toggle once. A toggle on every tick would flip ten times
	// and end up zoomed out.
	RunTicks(10);
	EXPECT_TRUE(crossbow->m_bInZoom);
	EXPECT_EQ(player->GetFOV(), 20);
	Hold(0);
	RunTicks(2);
	// Letting go changes nothing; only the second press leaves the zoom.
	EXPECT_TRUE(crossbow->m_bInZoom);
	Hold(BUTTON_ATTACK2);
	RunTicks(3);
	Hold(0);
	RunTicks(2);
	EXPECT_FALSE(crossbow->m_bInZoom);
}

TEST_F(CrossbowTest, AShotReloadsByItselfAndTheReloadChargesTheGlow)
{
	ClearSounds();
	Hold(BUTTON_ATTACK);
	RunTicks(1);
	Hold(0);
	EXPECT_EQ(crossbow->m_iClip1, 0);
	// The shot runs the load effect first and discharges after it, so this is the state it must
	// end in.
	EXPECT_EQ(crossbow->m_nChargeState, CWeaponCrossbow::CHARGER_STATE_DISCHARGE);
	EXPECT_EQ(Played("Crossbow.Twang"), 1);
	EXPECT_EQ(Played("Crossbow.Whirr"), 1);
	crossbow->SendWeaponAnim(ACT_VM_IDLE);
	EXPECT_EQ(crossbow->m_IdealActivity, ACT_VM_FIDGET) << "empty, it fidgets";
	// Long enough for the firing animation to end, the reload to start by itself and its events to
	// step the charger through to ready.
	RunSeconds(3.0f);
	EXPECT_FALSE(crossbow->m_bMustReload);
	EXPECT_EQ(crossbow->m_iClip1, 1);
	// The shot used the bolt already in the clip; the reload then took one of the 10 spares.
	EXPECT_EQ(player->GetAmmoCount(bolts), 9);
	EXPECT_EQ(crossbow->m_nChargeState, CWeaponCrossbow::CHARGER_STATE_READY);
	EXPECT_EQ(Played("Crossbow.Winch"), 1) << "the load starts on the reload's event";
}
} // namespace

namespace
{
// Asked for a physics body (as a restore asks an entity that saved none), a bolt makes a box that nothing may
// stand on.
TEST_F(CrossbowTest, ABoltAskedForAPhysicsBodyMakesABoxNothingStandsOn)
{
	// No tick is run in this test, so the bolt is still in flight when the physics body is asked
	// for.
	CCrossbowBolt* bolt = Loose(Vector(0, -300, 200), 90.0f, 200.0f);
	EXPECT_EQ(bolt->VPhysicsGetObject(), nullptr) << "in flight it needs none";
	EXPECT_TRUE(bolt->CreateVPhysics());
	EXPECT_NE(bolt->VPhysicsGetObject(), nullptr);
	EXPECT_EQ(bolt->GetSolid(), SHAPE_BBOX);
	EXPECT_NE(bolt->GetSolidFlags() & 0x10, 0) << "not standable";
}
} // namespace

namespace
{
// A player's bolt in an NPC is scaled for the skill level and hits without the bullet bit; a bolt nobody (or no
// player) owns is a bullet hit at the plain damage.
TEST_F(CrossbowTest, APlayersBoltInAnNPCIsScaledForSkillAndAnOwnerlessOneIsAPlainBulletHit)
{
	ConVarValue damage("sk_plr_dmg_crossbow", "100");
	// Whatever the level's skill, a player's hits count one and a half times.
	ConVarValue easy("sk_dmg_inflict_scale1", "1.5"), medium("sk_dmg_inflict_scale2", "1.5"),
		hard("sk_dmg_inflict_scale3", "1.5");
	ASSERT_NE(g_gameRules, nullptr);
	// 0x1000 alone is the never-gib bit, and 0x1002 adds the bullet bit 0x2. The first row's
	// damage is taken from the game rules, which scale 100 by 1.5 to 150.
	struct Row
	{
		bool playersBolt;
		int type;
		float damage;
	} rows[] = {{true, 0x1000, g_gameRules->AdjustPlayerDamageInflicted(100.0f)}, {false, 0x1002, 100.0f}};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.playersBolt);
		auto* target = static_cast<CTestBoltTarget*>(CreateEntityByName("test_bolt_target"));
		target->KeyValue("model", "models/npc_sample.mdl");
		target->SetAbsOrigin(Vector(300, -300, 0));
		{
			qv::LogCapture lateModelPrecache;
			DispatchSpawn(target);
		}
		target->SetHealth(1000);
		CCrossbowBolt* bolt = Loose(Vector(200, -300, 40), 0.0f, 2500.0f);
		// Create always sets the owner given to it, so it is removed afterwards, before the first
		// tick lets the bolt move.
		if (!row.playersBolt)
			bolt->SetOwnerEntity(nullptr);
		RunTicks(10);
		EXPECT_EQ(target->m_lastHit.GetDamageType(), row.type);
		EXPECT_FLOAT_EQ(target->m_lastHit.GetDamage(), row.damage);
		// Both rows use the same spot and line of flight, so the old target has to go before the
		// next one spawns there.
		UTIL_Remove(target);
		RunTicks(1);
	}
}
} // namespace
