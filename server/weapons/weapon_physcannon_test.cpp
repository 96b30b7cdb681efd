// The gravity gun under the host: launch speeds by mass, the pull, pickup with
// the secondary button held, punts (down, at a frozen vehicle), the empty shot
// at an object held too far, the upgraded mode and its upgrade sequence, and
// the view-model effects.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "platform/testing/qv_testing.h"
#include "server/effects/beam.h"
#include "server/effects/sprite.h"
#include "server/energy/combine_ball.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entity/globalstate.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "platform/host/world/host_physics.h"
#include "server/physics/physics_hook.h"
#include "server/physics/props.h"
#include "server/player/kr2_player.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_base.h"
#include "server/weapons/carry_test_util.h"
#include "server/weapons/physcannon_state.h"
#include "server/weapons/weapon_physcannon.h"
#include "shared/physics/physics_flags.h"

namespace
{
constexpr int kSecondaryButton = 0x800;

// A prop the player could drive.
class CTestDrivenProp : public CPhysicsProp
{
public:
	QV_CLASS(CTestDrivenProp, CPhysicsProp);
	IServerVehicle* GetServerVehicle() override { return &m_vehicle; }
	CBaseServerVehicle m_vehicle;
};
QV_ENTITY_FACTORY(test_driven_prop, CTestDrivenProp);

class PhysCannonTest : public CarryTest
{
protected:
	void SetUp() override
	{
		CarryTest::SetUp();
		RunPastTheStart();
		cannon = dynamic_cast<CWeaponPhysCannon*>(GiveActive("weapon_physcannon"));
		ASSERT_NE(cannon, nullptr);
		RunSeconds(1.0f); // drawn
		ClearSounds();
	}
	void TearDown() override
	{
		if (int index = GlobalEntity_GetIndex("super_phys_gun"); index >= 0)
			GlobalEntity_SetState(index, GLOBAL_OFF);
		CarryTest::TearDown();
	}
	static void Stop(CBaseEntity* entity)
	{
		const Vector still(0, 0, 0);
		entity->VPhysicsGetObject()->SetVelocity(&still, &still);
	}
	static Vector VelocityOf(CBaseEntity* entity)
	{
		Vector velocity;
		entity->VPhysicsGetObject()->GetVelocity(&velocity, nullptr);
		return velocity;
	}
	// Lets the secondary button go and gives it one fresh press.
	void PressSecondaryAgain()
	{
		Hold(0);
		RunTicks(2);
		Hold(kSecondaryButton);
		RunTicks(2);
		Hold(0);
		RunTicks(1);
	}
	void Upgrade()
	{
		if (GlobalEntity_GetIndex("super_phys_gun") < 0)
			GlobalEntity_Add("super_phys_gun", "", GLOBAL_ON);
		GlobalEntity_SetState(GlobalEntity_GetIndex("super_phys_gun"), GLOBAL_ON);
	}

	CWeaponPhysCannon* cannon = nullptr;
};

TEST_F(PhysCannonTest, LaunchSpeedFallsWithMassUntilSixHundredAndComesBackAbove)
{
	struct Row
	{
		float mass, speed;
	} rows[] = {{50.0f, 1500.0f}, {100.0f, 1500.0f}, {600.0f, 700.0f}, {850.0f, 1500.0f}, {2000.0f, 3055.2f}};
	for (const Row& row : rows)
	{
		CPhysicsProp* crate = SpawnProp("models/props/crate.mdl", Vector(300, 0, 0));
		crate->VPhysicsGetObject()->SetMass(row.mass);
		Stop(crate);
		cannon->ApplyLaunchVelocity(crate, Vector(1, 0, 0));
		EXPECT_NEAR(VelocityOf(crate).x, row.speed, 0.5f) << row.mass;
		UTIL_Remove(crate);
	}
}

TEST_F(PhysCannonTest, TheSecondaryPullsFarObjectsAndPicksUpNearOnesUntilPressedAgain)
{
	EyeAt(Vector(0, 0, 64), QAngle(0, 0, 0));
	// 400 units away: beyond a quarter of four times the range, so pulled. 840 of push on 10 of mass.
	CPhysicsProp* far = SpawnProp("models/props/crate.mdl", Vector(400, 0, 48));
	far->VPhysicsGetObject()->SetMass(10.0f);
	far->VPhysicsGetObject()->EnableGravity(false);
	Stop(far);
	EXPECT_EQ(cannon->SearchForObject(), CWeaponPhysCannon::SEARCH_NOTHING_HELD);
	const Vector pulled = VelocityOf(far);
	EXPECT_NEAR(pulled.Length(), 84.0f, 0.5f);
	EXPECT_LT(pulled.x, -80.0f) << "toward the player";
	UTIL_Remove(far);
	RunTicks(1);

	CPhysicsProp* near = SpawnProp("models/props/crate.mdl", Vector(120, 0, 48));
	near->VPhysicsGetObject()->EnableGravity(false);
	Hold(kSecondaryButton);
	RunSeconds(0.5f);
	ASSERT_TRUE(cannon->IsHolding()) << "picked up";
	EXPECT_EQ(cannon->GetHeldEntity(), near);
	EXPECT_EQ(Played("Weapon_PhysCannon.Pickup"), 1);
	EXPECT_FLOAT_EQ(player->GetHeldObjectMass(near->VPhysicsGetObject()), 30.0f);
	RunSeconds(1.0f);
	EXPECT_TRUE(cannon->IsHolding()) << "the button still held after the pickup does not drop it";
	EXPECT_LT(player->MaxSpeed(), kr2_normspeed.GetFloat()) << "a load slows the player";
	PressSecondaryAgain();
	EXPECT_FALSE(cannon->IsHolding()) << "a fresh press drops it";
	EXPECT_EQ(Played("Weapon_PhysCannon.Drop"), 1);
	EXPECT_FLOAT_EQ(player->MaxSpeed(), kr2_normspeed.GetFloat());
	EXPECT_FLOAT_EQ(near->VPhysicsGetObject()->GetMass(), 30.0f);
}

// A press that comes too soon after a pickup to drop the object, held on past
// the wait, searches again: the search finds nothing it may take while holding
// and closes the claws, and the object stays held.
TEST_F(PhysCannonTest, ASecondaryHeldOnWhileHoldingSearchesAgainInsteadOfDropping)
{
	EyeAt(Vector(0, 0, 64), QAngle(0, 0, 0));
	CPhysicsProp* crate = SpawnProp("models/props/crate.mdl", Vector(120, 0, 48));
	crate->VPhysicsGetObject()->EnableGravity(false);
	Hold(kSecondaryButton);
	RunTicks(1);
	ASSERT_TRUE(cannon->IsHolding());
	Hold(0);
	RunTicks(1);
	ASSERT_TRUE(cannon->m_bOpen);
	ClearSounds();
	Hold(kSecondaryButton); // within the 0.4 s after the pickup: too soon to drop it
	RunSeconds(0.6f);
	Hold(0);
	RunTicks(1);
	EXPECT_TRUE(cannon->IsHolding());
	EXPECT_EQ(cannon->GetHeldEntity(), crate);
	EXPECT_FALSE(cannon->m_bOpen);
	EXPECT_GE(Played("Weapon_PhysCannon.CloseClaws"), 1);
}

TEST_F(PhysCannonTest, ALaunchThrowsWhatIsHeldUnlessItIsBeyondReach)
{
	EyeAt(Vector(0, 0, 64), QAngle(0, 0, 0));
	CPhysicsProp* crate = SpawnProp("models/props/crate.mdl", Vector(100, 0, 48));
	ASSERT_TRUE(cannon->HoldObject(crate, crate->WorldSpaceCenter()));
	// Too far to launch: an empty shot, and it stays held.
	crate->VPhysicsGetObject()->SetPosition(Vector(600, 0, 48), QAngle(), true);
	UTIL_SetOrigin(crate, Vector(600, 0, 48));
	cannon->m_flNextPrimaryAttack = 0.0f;
	cannon->PrimaryAttack();
	EXPECT_TRUE(cannon->IsHolding());
	EXPECT_EQ(Played("Weapon_PhysCannon.DryFire"), 1);

	crate->VPhysicsGetObject()->SetPosition(Vector(100, 0, 48), QAngle(), true);
	UTIL_SetOrigin(crate, Vector(100, 0, 48));
	Stop(crate);
	cannon->PrimaryAttack();
	EXPECT_FALSE(cannon->IsHolding());
	EXPECT_GT(VelocityOf(crate).x, 1400.0f) << "launched along the view at the light objects' speed";
	EXPECT_EQ(Played("Weapon_PhysCannon.Launch"), 1);
	EXPECT_EQ(cannon->m_EffectState, CWeaponPhysCannon::EFFECT_LAUNCH);
	auto* blast = static_cast<CSprite*>(cannon->m_hBlastSprite.Get());
	ASSERT_NE(blast, nullptr);
	EXPECT_FLOAT_EQ(blast->GetScale(), 2.0f) << "the flash grows";
	EXPECT_FLOAT_EQ(blast->m_flScaleTime, 0.1f);
	EXPECT_EQ(blast->GetBrightness(), 0) << "as it fades";
	EXPECT_FLOAT_EQ(blast->m_flBrightnessTime, 0.1f);
	cannon->FlickerEffects();
	EXPECT_LE(blast->GetScale(), 0.15f) << "and the next frame's flicker makes it small again";
}

TEST_F(PhysCannonTest, PuntsReflectDownwardShotsAndLeaveFrozenVehiclesAlone)
{
	// Straight down at a crate on the floor: it goes up with 0.65 of the shot's vertical part.
	CPhysicsProp* crate = SpawnProp("models/props/crate.mdl", Vector(0, 0, 0));
	EyeAt(Vector(0, 0, 120), QAngle(90, 0, 0));
	Stop(crate);
	cannon->PrimaryAttack();
	const Vector up = VelocityOf(crate);
	EXPECT_GT(up.z, 100.0f);
	EXPECT_NEAR(up.x, 0.0f, 1.0f);
	EXPECT_NEAR(up.z, 0.65f * (15000.0f + 30.0f * 600.0f) / 30.0f, 5.0f);
	UTIL_Remove(crate);
	RunTicks(1);

	// A vehicle fixed to the world takes no push, but the gun still kicks and flashes.
	qv::LogCapture latePrecache;
	auto* car = static_cast<CTestDrivenProp*>(CreateEntityByName("test_driven_prop"));
	car->KeyValue("model", "models/props/crate.mdl");
	car->SetAbsOrigin(Vector(80, 0, 0));
	DispatchSpawn(car);
	car->Activate();
	IPhysicsObject* body = car->VPhysicsGetObject();
	body->SetGameFlags(body->GetGameFlags() | PHYSF_CONSTRAINT_STATIC);
	body->EnableGravity(false);
	Stop(car);
	EyeAt(Vector(0, 0, 24), QAngle(0, 0, 0));
	player->m_Local.m_vecPunchAngleVel = QAngle(0, 0, 0);
	cannon->m_flNextPrimaryAttack = 0.0f;
	cannon->m_EffectState = CWeaponPhysCannon::EFFECT_READY;
	cannon->PrimaryAttack();
	EXPECT_LT(VelocityOf(car).Length(), 0.01f);
	EXPECT_NE(player->m_Local.m_vecPunchAngleVel.x, 0.0f) << "recoil";
	EXPECT_EQ(cannon->m_EffectState, CWeaponPhysCannon::EFFECT_LAUNCH);
}

// The search and the punt trace past the player but not past what he owns,
// such as a grenade he threw: it is caught and punted like anything else.
TEST_F(PhysCannonTest, WhatThePlayerOwnsIsCaughtAndPunted)
{
	EyeAt(Vector(0, 0, 64), QAngle(0, 0, 0));
	CPhysicsProp* own = SpawnProp("models/props/crate.mdl", Vector(120, 0, 48));
	own->SetOwnerEntity(player);
	own->VPhysicsGetObject()->EnableGravity(false);
	Stop(own);
	Hold(kSecondaryButton);
	RunSeconds(0.5f);
	ASSERT_TRUE(cannon->IsHolding());
	EXPECT_EQ(cannon->GetHeldEntity(), own);
	PressSecondaryAgain();
	ASSERT_FALSE(cannon->IsHolding());

	Stop(own);
	cannon->m_flNextPrimaryAttack = 0.0f;
	cannon->PrimaryAttack();
	EXPECT_GT(VelocityOf(own).x, 100.0f) << "punted away from the player";
}


// The upgraded gun's spark, one frame in 101: after the fork it draws the
// noise, then the end width, then its life, each the stream's next value.
TEST_F(PhysCannonTest, TheUpgradedSparkDrawsItsNoiseEndWidthAndLifeInTurn)
{
	Upgrade();
	cannon->RemoveEffectEntities();
	cannon->SetEffectState(CWeaponPhysCannon::EFFECT_READY);
	CBeam* spark = nullptr;
	int seed = 0;
	for (seed = 1; seed < 5000 && !spark; ++seed)
	{
		enginerandom->SetSeed(seed);
		cannon->FlickerEffects();
		for (CBaseEntity* beam = gEntList.FindEntityByClassname(nullptr, "beam"); beam && !spark;
			 beam = gEntList.FindEntityByClassname(beam, "beam"))
		{
			bool ownBeam = false;
			for (const EHANDLE& handle : cannon->m_hBeams)
				ownBeam = ownBeam || handle.Get() == beam;
			if (!ownBeam && !beam->IsMarkedForDeletion())
				spark = static_cast<CBeam*>(beam);
		}
	}
	--seed;
	ASSERT_NE(spark, nullptr) << "no spark in 5000 frames";
	int noiseAt = -1;
	for (int i = 0; i < 64 && noiseAt < 0; ++i)
		noiseAt = EngineDrawAt(seed, i, 8.0f, 16.0f) == spark->m_fAmplitude ? i : -1;
	ASSERT_GE(noiseAt, 0);
	EXPECT_FLOAT_EQ(spark->m_fEndWidth, EngineDrawAt(seed, noiseAt + 1, 2.0f, 8.0f));
	EXPECT_NEAR(spark->GetNextThink() - Now(), EngineDrawAt(seed, noiseAt + 2, 0.2f, 0.4f), 1e-4f) << "its life";
}

TEST_F(PhysCannonTest, TheUpgradedGunNeverClosesItsClaws)
{
	Upgrade();
	cannon->OpenClaws();
	ClearSounds();
	cannon->CloseClaws();
	EXPECT_TRUE(cannon->m_bOpen);
	EXPECT_EQ(Played("Weapon_PhysCannon.CloseClaws"), 0);
	EXPECT_STREQ(cannon->GetShootSound(1), "Weapon_MegaPhysCannon.Launch");
}

TEST_F(PhysCannonTest, TheUpgradeChargesForSixSecondsThenSwitchesTheWorldsGlobalOn)
{
	struct Row
	{
		const char* what;
		bool existing;
	} rows[] = {{"no global yet: added", false}, {"a global already there: only switched on", true}};
	for (const Row& row : rows)
	{
		const int before = GlobalEntity_GetIndex("super_phys_gun");
		if (row.existing && before >= 0)
			GlobalEntity_SetState(before, GLOBAL_OFF);
		qv::LogCapture late;
		auto* gun = static_cast<CWeaponPhysCannon*>(CBaseEntity::Create("weapon_physcannon", Vector(500, 500, 10),
																		  QAngle()));
		ASSERT_NE(gun, nullptr);
		PhysCannonBeginUpgrade(gun);
		EXPECT_TRUE(gun->m_bIsCurrentlyUpgrading) << row.what;
		EXPECT_FALSE(IsSuperPhysGunActive()) << row.what;
		RunSeconds(5.5f);
		EXPECT_FALSE(IsSuperPhysGunActive()) << row.what << ": still charging";
		RunSeconds(2.5f); // and a second of the charge's animation after the six
		EXPECT_TRUE(IsSuperPhysGunActive()) << row.what;
		EXPECT_FALSE(gun->m_bIsCurrentlyUpgrading) << row.what;
		if (row.existing)
		{
			EXPECT_EQ(GlobalEntity_GetIndex("super_phys_gun"), before) << row.what;
		}
		PhysCannonBeginUpgrade(gun); // upgraded already: nothing
		EXPECT_FALSE(gun->m_bIsCurrentlyUpgrading) << row.what;
		UTIL_Remove(gun);
		RunTicks(1);
	}
}

TEST_F(PhysCannonTest, EffectsAreMadeOnTheFirstStateChangeForAPlayersGunOnly)
{
	qv::LogCapture late;
	auto* loose = static_cast<CWeaponPhysCannon*>(CBaseEntity::Create("weapon_physcannon", Vector(0, 300, 10), QAngle()));
	ASSERT_NE(loose, nullptr);
	EXPECT_EQ(loose->m_hCenterSprite.Get(), nullptr) << "never deployed: nothing";
	loose->SetEffectState(CWeaponPhysCannon::EFFECT_READY);
	EXPECT_EQ(loose->m_hCenterSprite.Get(), nullptr) << "no player owns it";
	CWeaponTestNPC* npc = SpawnNPC(Vector(0, 400, 0));
	npc->Weapon_Equip(loose);
	ASSERT_EQ(loose->GetOwner(), npc);
	loose->SetEffectState(CWeaponPhysCannon::EFFECT_HOLDING);
	loose->FlickerEffects();
	EXPECT_EQ(loose->m_hCenterSprite.Get(), nullptr) << "an NPC's gun shows nothing";
	EXPECT_EQ(loose->m_hBeams[0].Get(), nullptr);

	// The player's gun was deployed: all fourteen exist, in the plain look.
	int made = 0;
	for (const EHANDLE& beam : cannon->m_hBeams)
		made += beam.Get() != nullptr;
	for (const EHANDLE& glow : cannon->m_hGlowSprites)
		made += glow.Get() != nullptr;
	for (const EHANDLE& end : cannon->m_hEndSprites)
		made += end.Get() != nullptr;
	made += cannon->m_hCenterSprite.Get() != nullptr;
	made += cannon->m_hBlastSprite.Get() != nullptr;
	EXPECT_EQ(made, 14);
	cannon->SetEffectState(CWeaponPhysCannon::EFFECT_HOLDING);
	for (const EHANDLE& beam : cannon->m_hBeams)
		EXPECT_EQ(static_cast<CBeam*>(beam.Get())->GetBrightness(), 128);
	cannon->HideEffects(false);
	EXPECT_EQ(cannon->m_EffectState, CWeaponPhysCannon::EFFECT_NONE);
	EXPECT_FALSE(static_cast<CSprite*>(cannon->m_hCenterSprite.Get())->IsOn());

	// Removed and made again in the upgraded look.
	CBaseEntity* oldCore = cannon->m_hCenterSprite.Get();
	cannon->RemoveEffectEntities();
	EXPECT_EQ(cannon->m_hCenterSprite.Get(), nullptr);
	EXPECT_TRUE(oldCore->IsMarkedForDeletion());
	Upgrade();
	cannon->SetEffectState(CWeaponPhysCannon::EFFECT_READY);
	auto* glow = static_cast<CSprite*>(cannon->m_hGlowSprites[0].Get());
	ASSERT_NE(glow, nullptr);
	EXPECT_STREQ(STRING(glow->GetModelName()), "sprites/blueflare1_noz.vmt");
	UTIL_Remove(npc);
}
} // namespace

namespace
{
TEST_F(PhysCannonTest, AHeldObjectRemovedOutrightEndsTheHoldOnce)
{
	auto* physicsEnvironment = static_cast<CHostPhysicsEnvironment*>(physenv);
	const int controllers = physicsEnvironment->MotionControllerCount();
	EyeAt(Vector(0, 0, 64), QAngle(0, 0, 0));
	CPhysicsProp* crate = SpawnProp("models/props/crate.mdl", Vector(100, 0, 48));
	ASSERT_TRUE(cannon->HoldObject(crate, crate->WorldSpaceCenter()));
	EXPECT_FALSE(static_cast<CKR2_Player*>(player)->m_bSprintEnabled);
	EXPECT_EQ(physicsEnvironment->MotionControllerCount(), controllers + 1);
	UTIL_Remove(crate);
	RunTicks(2);
	EXPECT_FALSE(cannon->IsHolding());
	EXPECT_EQ(cannon->GetHeldEntity(), nullptr);
	EXPECT_EQ(physicsEnvironment->MotionControllerCount(), controllers);
	EXPECT_TRUE(static_cast<CKR2_Player*>(player)->m_bSprintEnabled);
	EXPECT_FLOAT_EQ(player->MaxSpeed(), kr2_normspeed.GetFloat());
	EXPECT_TRUE(cannon->CanHolster());
}
} // namespace

namespace
{
TEST_F(PhysCannonTest, TheUpgradedSearchPrefersAnEnergyBallInItsNarrowCone)
{
	Upgrade();
	EyeAt(Vector(0, 0, 64), QAngle(0, 0, 0));
	const Vector start = player->Weapon_ShootPosition();
	const Vector forward(1, 0, 0);
	// Off the lines of sight to the balls, inside the plain cone.
	CPhysicsProp* crate = SpawnProp("models/props/crate.mdl", Vector(150, -20, start.z - 16.0f));
	ASSERT_NE(crate, nullptr);
	crate->VPhysicsGetObject()->EnableGravity(false);
	const auto ball = [&start](float x, float y)
	{
		qv::LogCapture late;
		CBaseEntity* made = SpawnCombineBall(Vector(x, y, start.z), Vector(0, 0, 0), 10.0f, 150.0f, 20.0f, nullptr);
		if (made && made->VPhysicsGetObject())
			made->VPhysicsGetObject()->EnableGravity(false);
		return made;
	};
	EXPECT_EQ(cannon->UpgradedConeSearch(start, forward, 0.97f, 0.997f, false), crate) << "no ball yet";
	CBaseEntity* narrow = ball(300.0f, 10.0f); // inside the ball's cone, twice as far as the crate
	ASSERT_NE(narrow, nullptr);
	EXPECT_EQ(cannon->UpgradedConeSearch(start, forward, 0.97f, 0.997f, false), narrow) << "the ball over the crate";
	CBaseEntity* nearer = ball(200.0f, 4.0f);
	EXPECT_EQ(cannon->UpgradedConeSearch(start, forward, 0.97f, 0.997f, false), nearer) << "a nearer ball replaces it";
	EXPECT_EQ(cannon->UpgradedConeSearch(start, forward, 0.97f, 0.997f, true), nearer) << "balls only";
	// A ball cone no ball can be inside of still keeps a balls-only search to balls.
	EXPECT_EQ(cannon->UpgradedConeSearch(start, forward, 0.97f, 2.0f, true), nearer) << "balls only, any ball cone";
	for (CBaseEntity* entity : {narrow, nearer, static_cast<CBaseEntity*>(crate)})
		UTIL_Remove(entity);
}
} // namespace
