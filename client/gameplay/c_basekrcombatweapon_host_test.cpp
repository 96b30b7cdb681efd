// The base game's weapons on the client under the host, on weapon_client_demo
// with its player holding the test gun: the view-model bob, the holstered
// refill and the lowered pose on the host clock, and the weapon classes'
// network and map names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "client/entry/client_host_test_util.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/c_basekrcombatweapon.h"
#include "client/gameplay/c_basekrplayer.h"
#include "client/gameplay/kr2_effects_test_util.h"
#include "client/gameplay/c_weapon_physcannon.h"
#include "client/gameplay/c_weapon_stunstick.h"
#include "client/view/viewrender_state.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/studio.h"
#include "client/player/c_baseviewmodel.h"
#include "platform/engine/engine_client.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_materials.h"
#include "platform/host/host_services.h"
#include "client/effects/viewrenderbeams.h"
#include "client/entry/dt_recv.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "shared/animation/activities.h"
#include "shared/gameplay/weapon_parse_test_util.h"

namespace
{
// A base-game weapon whose script names the test's view model.
class TestKRWeapon : public C_BaseKRCombatWeapon
{
public:
	// The script name becomes the class name, so it matches the name under which SetUpTestSuite
	// registers the weapon data.
	explicit TestKRWeapon(const char* script)
	{
		m_szClassName = script;
		InitializeAsClientEntity(nullptr, 0);
	}
	bool IsPredicted() const override { return true; }
};

// Writes the host clock directly, without running a tick. A frame time of 0 is how the tests stand
// for a paused game, and TearDown puts the old globals back.
void SetClock(float now, float frameTime = 0.015f)
{
	g_engineGlobals->curtime = now;
	g_engineGlobals->frametime = frameTime;
}

// Runs the tests on one shared level and one local player. Since that player outlives each test,
// SetUp saves the globals, velocity and lowered flag that tests change and TearDown restores them.
// Anything else a test alters, such as the ammo, it has to put back itself.
class KRWeaponTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		ClientTestHost();
		HostFileSystem().AddSearchPath((qv::SourceDir() + "/client/gameplay/testdata/game").c_str(), "GAME", true);
		s_level = new ClientLevel("weapon_client_demo");
		qv::LogCapture quiet;
		ClientTestHost().RunTicks(40);
		for (const char* model : {"models/tests/v_lowerable.mdl", "models/tests/v_plain.mdl"})
			ClientTestHost().Engine().PrecacheModel(model, true);
		// Both weapons get a clip of 8 that starts empty and draw on SMG1 ammo; they differ only
		// in the view model, one with a lowered idle and one without.
		for (const char* name : {"lowerable", "plain"})
		{
			const std::string script = std::string("weapon_test_") + name;
			const std::string text = std::string("WeaponData { viewmodel models/tests/v_") + name +
									 ".mdl clip_size 8 default_clip 0 primary_ammo SMG1 }";
			ReadWeaponDataFromText(script.c_str(), text.c_str(), GetWeaponInfo(FindOrCreateWeaponInfo(script.c_str())));
		}
	}
	static void TearDownTestSuite()
	{
		delete s_level;
		s_level = nullptr;
	}
	void SetUp() override
	{
		// The cast gives null both without a local player and with a player of another class. The
		// failed assertion then skips the test body, but TearDown still runs.
		m_player = dynamic_cast<C_BaseKRPlayer*>(C_BasePlayer::GetLocalPlayer());
		ASSERT_NE(m_player, nullptr);
		m_saved = *g_engineGlobals;
		m_savedVelocity = m_player->GetAbsVelocity();
		m_savedLowered = m_player->m_KR2Local.m_bWeaponLowered;
	}
	void TearDown() override
	{
		// Null when the test made no weapon through Weapon(), or released it and cleared the
		// pointer itself.
		if (m_weapon)
			m_weapon->Release();
		// After a failed SetUp nothing was saved, so there is nothing to write back.
		if (!m_player)
			return;
		m_player->m_KR2Local.m_bWeaponLowered = m_savedLowered;
		m_player->SetAbsVelocity(m_savedVelocity);
		*g_engineGlobals = m_saved;
	}
	// Makes a spawned weapon that the player owns and remembers it for TearDown. Only the latest
	// one is remembered, so a test that calls this repeatedly must release the earlier weapon and
	// clear m_weapon first.
	TestKRWeapon* Weapon(const char* script)
	{
		m_weapon = new TestKRWeapon(script);
		m_weapon->Spawn();
		m_weapon->SetOwner(m_player);
		// The weapon plays its view model's sequences itself, as the common weapon's tests do.
		m_weapon->SetModel(m_weapon->GetViewModel());
		m_weapon->SetViewModel();
		return m_weapon;
	}

	static ClientLevel* s_level;
	C_BaseKRPlayer* m_player = nullptr;
	TestKRWeapon* m_weapon = nullptr;
	ClientGlobals m_saved;
	Vector m_savedVelocity;
	uint8_t m_savedLowered = 0;
};
ClientLevel* KRWeaponTest::s_level = nullptr;
} // namespace

TEST_F(KRWeaponTest, TheBobFollowsTheOwnersSpeedWithinItsLimitsAndHoldsWhilePaused)
{
	TestKRWeapon* weapon = Weapon("weapon_test_plain");
	// A reference to state shared by the weapons, so the changes ComputeViewModelBob makes show up
	// here without another call.
	C_BaseKRCombatWeapon::BobState& bob = C_BaseKRCombatWeapon::SharedBob();
	m_player->SetAbsVelocity(Vector(400, 300, 0)); // 500 horizontally: counts as 320
	float low = 0.0f, high = 0.0f, lowSide = 0.0f, highSide = 0.0f;
	const float start = 100.0f;
	// Without this the first step would span the time since whatever bob came before, not 0.005 s.
	bob.lastBobTime = start;
	// 400 frames of 0.005 s make 2 s. The vertical cycle takes 0.45 s and the lateral one 0.9 s,
	// so both pass their top and bottom at least twice and low and high catch the full swing.
	for (int frame = 1; frame <= 400; ++frame)
	{
		SetClock(start + frame * 0.005f, 0.005f);
		// The return value is 0 on each frame; the result is left in the shared state.
		EXPECT_EQ(weapon->ComputeViewModelBob(), 0.0f);
		low = std::min(low, bob.verticalBob), high = std::max(high, bob.verticalBob);
		lowSide = std::min(lowSide, bob.lateralBob), highSide = std::max(highSide, bob.lateralBob);
	}
	// At 320 the factor is 1.6: the bob swings from 1.6 x (0.3 - 0.7) to 1.6 x (0.3 + 0.7).
	EXPECT_NEAR(high, 1.6f, 0.01f);
	EXPECT_NEAR(low, -0.64f, 0.01f);
	EXPECT_NEAR(highSide, 1.6f, 0.01f);
	EXPECT_NEAR(lowSide, -0.64f, 0.01f);
	EXPECT_NEAR(bob.bobTime, 2.0f, 0.001f) << "2 s at 320: bob time runs at speed / 320";

	// A copy, not a reference, so the checks below compare with the values from before the paused
	// call. The clock jumps ahead while the frame time is 0, which shows that it is the frame time
	// that stops the bob.
	const C_BaseKRCombatWeapon::BobState before = bob;
	SetClock(start + 5.0f, 0.0f);
	weapon->ComputeViewModelBob();
	EXPECT_EQ(bob.verticalBob, before.verticalBob) << "paused: the bob keeps its values";
	EXPECT_EQ(bob.lateralBob, before.lateralBob);
	EXPECT_EQ(bob.lastBobTime, before.lastBobTime);

	// A slow walk at the cycle's top: the values as the steps give them.
	bob.bobTime = 0.45f * 0.25f; // a quarter into the vertical cycle, an eighth into the lateral
	// The same time as the clock set below, so no time passes in the step and the bob stays at the
	// phase set above.
	bob.lastBobTime = start + 6.0f;
	m_player->SetAbsVelocity(Vector(0, 100, 0));
	SetClock(start + 6.0f, 0.015f);
	weapon->ComputeViewModelBob();
	// The factor is the speed times 0.005, so 100 gives 0.5 just as 320 gives 1.6. The vertical
	// bob is then 0.5 x 1.0 = 0.5, and the lateral one, at 45 degrees, 0.5 x (0.7 x 0.7071 + 0.3),
	// about 0.397.
	EXPECT_NEAR(bob.verticalBob, 0.5f * (0.7f + 0.3f), 0.001f) << "sin 90 degrees at 0.5 x";
	EXPECT_NEAR(bob.lateralBob, 0.5f * (0.7f * std::sin(0.125f * 2.0f * 3.14159265f) + 0.3f), 0.001f);

	// Applied to a view model placed level, looking along +x.
	Vector origin(0, 0, 0);
	QAngle angles(0, 0, 0);
	// With a vertical bob of 0.5 and a lateral one of about 0.397, the origin moves to about
	// (0.05, -0.318, 0.05) and the angles to about (-0.2, -0.119, 0.25).
	weapon->ApplyViewModelBob(nullptr, origin, angles);
	const float v = bob.verticalBob, l = bob.lateralBob;
	EXPECT_NEAR(origin.x, v * 0.1f, 1e-4f);
	EXPECT_NEAR(origin.y, -l * 0.8f, 1e-4f) << "right of +x is -y";
	EXPECT_NEAR(origin.z, v * 0.1f, 1e-4f);
	EXPECT_NEAR(angles.x, -v * 0.4f, 1e-4f);
	EXPECT_NEAR(angles.y, -l * 0.3f, 1e-4f);
	EXPECT_NEAR(angles.z, v * 0.5f, 1e-4f);
}

TEST_F(KRWeaponTest, AHolsteredWeaponRefillsAfterTheWaitAndNotAgainForAsLong)
{
	TestKRWeapon* weapon = Weapon("weapon_test_plain");
	const int ammo = weapon->GetPrimaryAmmoType();
	// The type indexes m_iAmmo below, so a weapon without primary ammo must stop the test here.
	ASSERT_GE(ammo, 0);
	// The fixture doesn't save ammo, so the test keeps the old count and restores it at its end.
	const int savedAmmo = m_player->m_iAmmo[ammo];
	m_player->m_iAmmo[ammo] = 20;
	weapon->m_iClip1 = 0;
	SetClock(50.0f);
	ASSERT_TRUE(weapon->Holster());
	EXPECT_FLOAT_EQ(weapon->m_flHolsterTime, 50.0f);

	// Each row sets the clock, runs one holstered frame and gives the clip and reserve expected
	// after it. The first refill, at 53.015, takes 8 from 20 and starts the wait again. At 56.0
	// only 2.985 s have passed since then; at 56.03 it is 3.015 s, and 8 more leave 4.
	struct Step
	{
		float now;
		int clip;
		int reserve;
		const char* why;
	} steps[] = {
		{52.0f, 0, 20, "still waiting"},
		{53.0f, 0, 20, "exactly 3 s is not more than 3"},
		{53.015f, 8, 12, "the first frame after 3 s fills the clip from the reserve"},
		{53.5f, 0, 12, "(the clip emptied again)"},
		{56.0f, 0, 12, "not again within 3 s of the refill"},
		{56.03f, 8, 4, "but after them"},
	};
	for (const Step& step : steps)
	{
		// A row that expects an empty clip starts with one, so any refill would show. The rows
		// that expect 8 run with the clip the row before left at 0.
		if (step.clip == 0)
			weapon->m_iClip1 = 0;
		SetClock(step.now);
		weapon->ItemHolsterFrame();
		EXPECT_EQ(weapon->m_iClip1, step.clip) << step.why;
		EXPECT_EQ(m_player->m_iAmmo[ammo], step.reserve) << step.why;
	}
	// Without an owner nothing happens.
	weapon->SetOwner(nullptr);
	// 80 is long past the wait, the clip is empty and the reserve holds 4, so the missing owner is
	// the only thing left to prevent a refill.
	weapon->m_iClip1 = 0;
	SetClock(80.0f);
	weapon->ItemHolsterFrame();
	EXPECT_EQ(weapon->m_iClip1, 0);
	m_player->m_iAmmo[ammo] = savedAmmo;
}

TEST_F(KRWeaponTest, LoweredDeployHoldsTheAttacksASecondOnlyWithTheLoweredSequences)
{
	// ownerLowered is the flag set on the player before the deploy, and deploysLowered the pose
	// expected right after it. Both the flag and a view model with the lowered idle are needed.
	struct Case
	{
		const char* script;
		bool ownerLowered;
		bool deploysLowered;
		const char* why;
	} cases[] = {
		{"weapon_test_lowerable", true, true, "lowered weapons and a lowered idle"},
		{"weapon_test_lowerable", false, false, "the owner's weapons are raised"},
		{"weapon_test_plain", true, false, "a view model without the lowered idle never lowers"},
	};
	for (const Case& c : cases)
	{
		TestKRWeapon* weapon = Weapon(c.script);
		weapon->m_iClip1 = 8;
		m_player->m_KR2Local.m_bWeaponLowered = c.ownerLowered;
		SetClock(70.0f);
		EXPECT_TRUE(weapon->Deploy()) << c.why;
		EXPECT_EQ(weapon->IsLowered(), c.deploysLowered) << c.why;
		// Deployed at 70, the weapon holds back both its attacks until 70 + 1 = 71, and the
		// owner's own next attack with them.
		if (c.deploysLowered)
		{
			EXPECT_FLOAT_EQ(weapon->m_flNextPrimaryAttack, 71.0f) << c.why;
			EXPECT_FLOAT_EQ(weapon->m_flNextSecondaryAttack, 71.0f) << c.why;
			EXPECT_FLOAT_EQ(m_player->m_flNextAttack, 71.0f) << c.why;
			EXPECT_EQ(weapon->GetIdealActivity(), ACT_VM_IDLE_LOWERED) << c.why;
			EXPECT_TRUE(weapon->ShouldShowLowered());
		}
		// A direct call to LowerWeapon depends on the view model alone. In the second case it
		// works although the owner's flag says raised.
		const bool lowerable = std::string(c.script) == "weapon_test_lowerable";
		EXPECT_EQ(weapon->LowerWeapon(), lowerable) << c.why;
		EXPECT_EQ(weapon->IsLowered(), lowerable || c.deploysLowered) << c.why;
		// The plain weapon was never lowered, so there is nothing to raise and the call returns
		// false.
		EXPECT_EQ(weapon->RaiseFromLowered(), lowerable) << c.why;
		if (lowerable)
		{
			EXPECT_FALSE(weapon->IsLowered());
			// The raise takes half a second: 70 + 0.5 = 70.5. TheIdleFollowsThePose shows what
			// waits for that time.
			EXPECT_FLOAT_EQ(weapon->m_flRaiseTime, 70.5f);
		}
		// Released in the loop so that the next case starts with a new weapon, and cleared so that
		// TearDown doesn't release it a second time.
		m_weapon->Release();
		m_weapon = nullptr;
	}
}

TEST_F(KRWeaponTest, TheIdleFollowsThePose)
{
	TestKRWeapon* weapon = Weapon("weapon_test_lowerable");
	weapon->m_iClip1 = 8;
	SetClock(90.0f);
	// Lowering comes first and the normal idle is then forced, which leaves a lowered weapon in
	// the wrong idle for WeaponIdle to correct.
	ASSERT_TRUE(weapon->LowerWeapon());
	weapon->SendWeaponAnim(ACT_VM_IDLE);
	// The idle time lies 5 s ahead of the clock, so the switch to the lowered idle can't come from
	// the current idle running out.
	weapon->SetWeaponIdleTime(95.0f);
	weapon->WeaponIdle();
	EXPECT_EQ(weapon->GetIdealActivity(), ACT_VM_IDLE_LOWERED) << "from another idle the lowered one at once";

	// Raised, still in the lowered idle: once the raise time passed, the normal idle at once.
	ASSERT_TRUE(weapon->RaiseFromLowered());
	// Raised at 90, the weapon has a raise time of 90.5. So 90.2 is still too early for the normal
	// idle and 90.6 is late enough.
	SetClock(90.2f);
	weapon->WeaponIdle();
	EXPECT_EQ(weapon->GetIdealActivity(), ACT_VM_IDLE_LOWERED) << "within the half second of the raise";
	SetClock(90.6f);
	weapon->WeaponIdle();
	EXPECT_EQ(weapon->GetIdealActivity(), ACT_VM_IDLE);
}

// Follows each class from its network name to its client class, its receive table and the base
// table, then from its map name to a real entity and back. It needs no level or player, so it runs
// without the fixture.
TEST(KRWeaponNames, EveryClassHasItsNetworkTableAndMapName)
{
	// base is the name of the parent's receive table, not of its class. A null map marks a class
	// for which no entity is made here.
	struct Row
	{
		const char* network;
		const char* table;
		const char* base;
		const char* map;
	} rows[] = {
		{"CBaseKRCombatWeapon", "DT_BaseKRCombatWeapon", "DT_BaseCombatWeapon", "basekrcombatweapon"},
		{"CKRMachineGun", "DT_KRMachineGun", "DT_BaseKRCombatWeapon", nullptr},
		{"CKRSelectFireMachineGun", "DT_KRSelectFireMachineGun", "DT_KRMachineGun", nullptr},
		{"CBaseKRBludgeonWeapon", "DT_BaseKRBludgeonWeapon", "DT_BaseKRCombatWeapon", nullptr},
		{"CWeaponCycler", "DT_WeaponCycler", "DT_BaseCombatWeapon", "cycler_weapon"},
		{"CWeaponBinoculars", "DT_WeaponBinoculars", "DT_BaseKRCombatWeapon", "weapon_binoculars"},
		{"CWeaponBugBait", "DT_WeaponBugBait", "DT_BaseKRCombatWeapon", "weapon_bugbait"},
		{"CFlaregun", "DT_Flaregun", "DT_BaseKRCombatWeapon", "weapon_flaregun"},
		{"CWeaponMirabet", "DT_WeaponMirabet", "DT_BaseKRCombatWeapon", "weapon_mirabet"},
		{"CWeaponGaussGun", "DT_WeaponGaussGun", "DT_BaseKRCombatWeapon", "weapon_gauss"},
		{"CWeaponCubemap", "DT_WeaponCubemap", "DT_BaseCombatWeapon", "weapon_cubemap"},
		{"CWeaponIlvaneGun", "DT_WeaponIlvaneGun", "DT_KRSelectFireMachineGun", "weapon_ilvanegun"},
		{"CWeaponCitizenPackage", "DT_WeaponCitizenPackage", "DT_BaseKRCombatWeapon", "weapon_citizenpackage"},
		{"CWeaponCitizenSuitcase", "DT_WeaponCitizenSuitcase", "DT_WeaponCitizenPackage", "weapon_citizensuitcase"},
		{"CWeaponAR2", "DT_WeaponAR2", "DT_KRMachineGun", "weapon_ar2"},
		{"CWeaponFrag", "DT_WeaponFrag", "DT_BaseKRCombatWeapon", "weapon_frag"},
		{"CWeaponRPG", "DT_WeaponRPG", "DT_BaseKRCombatWeapon", "weapon_rpg"},
		{"CWeaponPistol", "DT_WeaponPistol", "DT_BaseKRCombatWeapon", "weapon_pistol"},
		{"CWeaponShotgun", "DT_WeaponShotgun", "DT_BaseKRCombatWeapon", "weapon_shotgun"},
		{"CWeaponSMG1", "DT_WeaponSMG1", "DT_KRSelectFireMachineGun", "weapon_smg1"},
		{"CWeapon357", "DT_Weapon357", "DT_BaseKRCombatWeapon", "weapon_357"},
		{"CWeaponCrossbow", "DT_WeaponCrossbow", "DT_BaseKRCombatWeapon", "weapon_crossbow"},
		{"CWeapon_SLAM", "DT_Weapon_SLAM", "DT_BaseKRCombatWeapon", "weapon_slam"},
		{"CWeaponCrowbar", "DT_WeaponCrowbar", "DT_BaseKRBludgeonWeapon", "weapon_crowbar"},
		{"CWeaponPhysCannon", "DT_WeaponPhysCannon", "DT_BaseKRCombatWeapon", "weapon_physcannon"},
		{"CWeaponStunStick", "DT_WeaponStunStick", "DT_BaseKRBludgeonWeapon", "weapon_stunstick"},
	};
	for (const Row& row : rows)
	{
		ClientClass* clientClass = FindClientClass(row.network);
		// The pointer is used on the next line, so a missing class must end the test; the rows
		// after it then go unchecked. Mismatched names only use EXPECT, and the loop goes on.
		ASSERT_NE(clientClass, nullptr) << row.network;
		RecvTable* table = clientClass->m_pRecvTable;
		EXPECT_STREQ(table->GetName(), row.table) << row.network;
		ASSERT_GE(table->GetNumProps(), 1) << row.network;
		// The parent's table has to be the first property, under the name "baseclass"; the checks
		// below read the parent from there.
		EXPECT_STREQ(table->GetProp(0)->m_pVarName, "baseclass") << row.network;
		ASSERT_NE(table->GetProp(0)->m_pDataTable, nullptr) << row.network;
		EXPECT_STREQ(table->GetProp(0)->m_pDataTable->GetName(), row.base) << row.network;
		if (!row.map)
			continue;
		C_BaseEntity* made = GetClassMap().CreateEntity(row.map);
		ASSERT_NE(made, nullptr) << row.map;
		// GetPredictionDescMap is called on the made entity. A class without a map of its own
		// would return its parent's and report the parent's name here.
		EXPECT_STREQ(made->GetPredictionDescMap()->dataClassName, row.network) << row.map;
		EXPECT_STREQ(GetClassMap().Lookup(row.network), row.map);
		delete made;
	}
}

// --- the physics cannon's upgrade -------------------------------------------------------------------

namespace
{
// A cannon on the floor in front of the view, with the test's model, ready to draw.
class TestCannon : public C_WeaponPhysCannon
{
public:
	TestCannon()
	{
		InitializeAsClientEntity(nullptr, 0);
		SetModel("models/tests/w_physcannon.mdl");
		SetAbsOrigin(Vector(100, 0, 0));
	}
	// DrawModel needs this flag: with it false it returns 0 and adds no particles, as the end of
	// the upgrade test checks. The tests set it before each draw that should add some.
	void MarkInterpolated() { m_bReadyToDraw = true; }
};

// A hit box record of bone 0 as the model data lays it out (68 bytes, little-endian floats).
void WriteTestHitbox(unsigned char* record, const Vector& mins, const Vector& maxs)
{
	// Clearing the whole record leaves the bone and group at 0, so the box belongs to bone 0 and
	// only mins and maxs have to be written.
	std::memset(record, 0, studio::kHitboxSize);
	for (int i = 0; i < 3; ++i)
	{
		const float low = mins[i], high = maxs[i];
		// The record is raw bytes addressed by offset, so each float is copied in rather than
		// stored through a cast pointer. Component i lies 4 x i bytes into its vector.
		std::memcpy(record + studio::kHitboxMins + 4 * i, &low, 4);
		std::memcpy(record + studio::kHitboxMaxs + 4 * i, &high, 4);
	}
}

// Returns -1 for a missing emitter, so that it can't pass for one that exists but holds no
// particles.
int Particles(CParticleEffect* effect) { return effect ? effect->GetBinding().GetNumActiveParticles() : -1; }
} // namespace

TEST_F(KRWeaponTest, TheCannonsUpgradeSparksOnItsHitBoxesAndTheCoreBurnsOn)
{
	ClientTestHost().Engine().PrecacheModel("models/tests/w_physcannon.mdl", true);
	// Made without Weapon(), so TearDown doesn't know of it and the test has to release it.
	TestCannon* cannon = new TestCannon;
	// Puts the eye at the origin looking along +x, with the cannon 100 units ahead. The sparks are
	// placed relative to this view, and the test must close it with EndCurrentView.
	BeginCurrentView(VIEW_ID_MAIN, Vector(0, 0, 0), QAngle(0, 0, 0));

	// Paused: nothing is made, and the weapon draws as any weapon does.
	cannon->m_bIsCurrentlyUpgrading = 1;
	SetClock(120.0f, 0.0f);
	cannon->DrawModel(1);
	EXPECT_FALSE(cannon->m_bEffectsStarted);
	EXPECT_FALSE(cannon->m_pEmitter.IsValid());
	EXPECT_FALSE(cannon->m_pLocalEmitter.IsValid());

	// Upgrading: three sparks per hit box, four core particles and four motes a frame.
	SetClock(120.015f, 0.015f);
	cannon->MarkInterpolated();
	cannon->DrawModel(1);
	EXPECT_TRUE(cannon->m_bEffectsStarted);
	EXPECT_EQ(Particles(cannon->m_pEmitter), 6) << "2 hit boxes x 3";
	EXPECT_EQ(Particles(cannon->m_pLocalEmitter), 4);
	EXPECT_EQ(Particles(cannon->m_pAttractor), 4);
	// The 4-unit claw at x 118..122 gets the 10 x 10 rectangle: its sparks lie within 3/4 of its
	// half-axes (5) halved, moved 4 units along the view (+x).
	Particle* sparkList[16];
	// The array has room for 16, more than the 6 expected, so surplus sparks would be seen too.
	const int sparkCount = cannon->m_pEmitter->GetBinding().GetParticles(16, sparkList);
	int claw = 0;
	for (int i = 0; i < sparkCount; ++i)
	{
		const auto* spark = static_cast<const SimpleParticle*>(sparkList[i]);
		EXPECT_FLOAT_EQ(spark->m_flDieTime, 0.2f);
		EXPECT_EQ(spark->m_uchColor[0], 40);
		EXPECT_EQ(spark->m_uchStartSize, 16);
		EXPECT_EQ(spark->m_uchEndSize, 32);
		// The claw's centre is at x 120, and 4 units along the view make 124. Sparks at another x
		// belong to the other hit box and are skipped.
		if (std::fabs(spark->m_Pos.x - 124.0f) > 0.01f)
			continue;
		++claw;
		// Half of 3/4 of the half-axis: 5 x 0.75 x 0.5 = 1.875.
		EXPECT_LE(std::fabs(spark->m_Pos.y), 1.875f + 1e-4f);
		EXPECT_LE(std::fabs(spark->m_Pos.z), 1.875f + 1e-4f);
	}
	EXPECT_EQ(claw, 3);
	EXPECT_STREQ(cannon->m_pLocalEmitter->GetDebugName(), "physpowerup");
	EXPECT_STREQ(cannon->m_pEmitter->GetDebugName(), "physpowerup_glow");
	EXPECT_STREQ(cannon->m_pAttractor->GetDebugName(), "physpowerup_att");
	Vector core;
	QAngle coreAngles;
	ASSERT_TRUE(cannon->GetAttachment(cannon->LookupAttachment("core"), core, coreAngles));
	EXPECT_NEAR((cannon->m_pAttractor->m_vecAttractOrigin - core).Length(), 0.0f, 0.01f) << "the motes go to the core";

	// The server ends the upgrade: the core keeps four a frame, the sparks and motes stop.
	cannon->m_bIsCurrentlyUpgrading = 0;
	// Taken just before the next draw. Nothing advances the particles in between, so the old ones
	// still count and a change in a number means new particles.
	const int sparks = Particles(cannon->m_pEmitter), motes = Particles(cannon->m_pAttractor);
	const int core0 = Particles(cannon->m_pLocalEmitter);
	cannon->MarkInterpolated();
	cannon->DrawModel(1);
	EXPECT_EQ(Particles(cannon->m_pLocalEmitter), core0 + 4);
	EXPECT_EQ(Particles(cannon->m_pEmitter), sparks);
	EXPECT_EQ(Particles(cannon->m_pAttractor), motes);

	// Not yet interpolated this frame: nothing drawn, nothing added.
	cannon->m_bIsCurrentlyUpgrading = 1;
	// The upgrade flag is back on, so the cleared draw flag alone has to stop the new sparks.
	cannon->m_bReadyToDraw = false;
	EXPECT_EQ(cannon->DrawModel(1), 0);
	EXPECT_EQ(Particles(cannon->m_pEmitter), sparks);
	EndCurrentView();
	cannon->Release();
}

TEST_F(KRWeaponTest, TheMotesLieInACubeAroundTheCoreDrawnFromTheEngineStream)
{
	ClientTestHost().Engine().PrecacheModel("models/tests/w_physcannon.mdl", true);
	// The engine's stream at its high end, then at its low end: each mote at a corner of the 64-unit cube.
	for (float fraction : {1.0f, 0.0f})
	{
		// A new cannon for each end of the stream, so its emitter holds the 4 motes of one draw
		// and not those of the pass before.
		TestCannon* cannon = new TestCannon;
		BeginCurrentView(VIEW_ID_MAIN, Vector(0, 0, 0), QAngle(0, 0, 0));
		cannon->m_bIsCurrentlyUpgrading = 1;
		SetClock(130.0f, 0.015f);
		cannon->MarkInterpolated();
		{
			// Not passed to any call: it takes the place of the engine's stream while it exists,
			// and the block confines it to this one draw.
			CFixedRandom stream(fraction);
			cannon->DrawModel(1);
		}
		Vector core;
		QAngle coreAngles;
		ASSERT_TRUE(cannon->GetAttachment(cannon->LookupAttachment("core"), core, coreAngles));
		// All three components come from the same end of the range, so the four motes meet in one
		// corner, 32 units up or down each axis from the core.
		const Vector corner = core + Vector(1, 1, 1) * (fraction > 0.5f ? 32.0f : -32.0f);
		Particle* motes[8];
		const int count = cannon->m_pAttractor->GetBinding().GetParticles(8, motes);
		ASSERT_EQ(count, 4);
		for (int i = 0; i < count; ++i)
			EXPECT_NEAR((static_cast<const SimpleParticle*>(motes[i])->m_Pos - corner).Length(), 0.0f, 0.01f)
				<< fraction;
		EndCurrentView();
		cannon->Release();
	}
}

TEST_F(KRWeaponTest, AHitBoxQuadFacesTheViewAndIsNeverUnderTenUnits)
{
	// The eye is far out on -x looking along +x, so y and z are the two directions across the
	// view.
	BeginCurrentView(VIEW_ID_MAIN, Vector(-500, 0, 0), QAngle(0, 0, 0));
	Matrix3x4 identity;
	// With the identity as the bone's matrix the box stays in place around the origin, and the
	// expected centre is zero.
	MatrixSetIdentity(identity);
	// halfA is the expected length across y and halfB across z. The first box is 40 long in x, but
	// that runs along the view and doesn't count; its 20 in y and 10 in z do. In the third, 60 is
	// kept and 2 is raised to 5.
	struct Case
	{
		Vector mins, maxs;
		float halfA, halfB;
		const char* why;
	} cases[] = {
		// Each half-axis is as long as the box is across that way, never under 5.
		{Vector(-20, -10, -5), Vector(20, 10, 5), 20.0f, 10.0f, "seen along x: y and z span it, 20 and 10"},
		{Vector(-1, -1, -1), Vector(1, 1, 1), 5.0f, 5.0f, "a 2-unit box still gets a 10 by 10 rectangle"},
		{Vector(-1, -30, -1), Vector(1, 30, 1), 60.0f, 5.0f, "60 long, 2 thick"},
	};
	for (const Case& c : cases)
	{
		// A hit box record as the model data lays it out: bone, group, mins, maxs.
		alignas(4) unsigned char record[studio::kHitboxSize];
		WriteTestHitbox(record, c.mins, c.maxs);
		Vector centre, a, b;
		// The buffer is 4-byte aligned and has the full size of a record, so it can be read as a
		// StudioBBox.
		ComputeHitboxQuad(reinterpret_cast<const StudioBBox*>(record), identity, centre, a, b);
		EXPECT_NEAR(centre.Length(), 0.0f, 1e-4f) << c.why;
		EXPECT_NEAR(a.Length(), c.halfA, 1e-3f) << c.why;
		EXPECT_NEAR(b.Length(), c.halfB, 1e-3f) << c.why;
		EXPECT_NEAR(a.x, 0.0f, 1e-4f) << "across the view: " << c.why;
		EXPECT_NEAR(b.x, 0.0f, 1e-4f) << c.why;
	}
	EndCurrentView();
}

// --- the stun stick and the crossbow bolt ------------------------------------------------------------

namespace
{
// The frame's draws of one material.
std::vector<const HostMeshDraw*> DrawsOf(const char* material)
{
	// The result points into the host's list of draws, so use it before more is drawn or a new
	// frame begins.
	std::vector<const HostMeshDraw*> out;
	for (const HostMeshDraw& draw : ClientTestHost().Materials().Draws())
		if (draw.material == material)
			out.push_back(&draw);
	return out;
}
// Reads the first colour byte of the first vertex, scaled to 0..1. A draw without vertices gives
// -1, which is below any expected lower bound.
float Grey(const HostMeshDraw* draw) { return draw->vertices.empty() ? -1.0f : draw->vertices[0].color[0] / 255.0f; }
} // namespace

TEST_F(KRWeaponTest, TheStunSticksTipGlowsAndArcsOnlyWhileSwitchedOn)
{
	ClientTestHost().Engine().PrecacheModel("models/tests/w_stunstick.mdl", true);
	ClientTestHost().Engine().PrecacheModel("sprites/physbeam.vmt", true);
	auto* stick = static_cast<C_WeaponStunStick*>(GetClassMap().CreateEntity("weapon_stunstick"));
	ASSERT_NE(stick, nullptr);
	stick->InitializeAsClientEntity(nullptr, 0);
	stick->SetModel("models/tests/w_stunstick.mdl");
	stick->SetAbsOrigin(Vector(200, 0, 50));
	EXPECT_EQ(stick->ChooseRenderGroup(), 1);
	BeginCurrentView(VIEW_ID_MAIN, Vector(0, 0, 50), QAngle(0, 0, 0));
	SetClock(150.0f, 0.015f);
	// Raised before each BeginFrame, so each one gets a number this test hasn't used before.
	int frame = 5000;

	// Off: the model alone, and never an arc.
	ClientTestHost().Materials().BeginFrame(++frame);
	stick->DrawModel(1);
	EXPECT_TRUE(DrawsOf("effects/stunstick").empty());
	// Beams from elsewhere may still be alive, so the checks below compare with this count and not
	// with zero.
	const int beamsBefore = ViewBeams_ActiveCount();
	// At one arc in about six frames, 120 thinks without any would be next to impossible if the
	// stick were on, so an unchanged count shows that the switch holds them back.
	for (int i = 0; i < 120; ++i)
		stick->ClientThink();
	EXPECT_EQ(ViewBeams_ActiveCount(), beamsBefore);

	// On: a dim wide glow and a bright small one one unit back from the tip, along the stick.
	stick->m_bActive = 1;
	ClientTestHost().Materials().BeginFrame(++frame);
	stick->DrawModel(1);
	const auto glows = DrawsOf("effects/stunstick");
	ASSERT_EQ(glows.size(), 2u);
	// The stick lies at x 200 and its tip attachment at 220, so one unit back along the stick is
	// 219.
	EXPECT_NEAR((glows[0]->centre - Vector(219, 0, 50)).Length(), 0.0f, 0.01f) << "attachment 1, one unit back";
	// The wide glow's grey should be 0.1 to 0.2 and the small one's at least 0.9. The extra 0.01
	// covers the rounding to a colour byte.
	EXPECT_GE(Grey(glows[0]), 0.09f);
	EXPECT_LE(Grey(glows[0]), 0.21f);
	EXPECT_GE(Grey(glows[1]), 0.89f);

	// Arcs on about one frame in six, never while paused.
	SetClock(150.0f, 0.0f);
	for (int i = 0; i < 120; ++i)
		stick->ClientThink();
	EXPECT_EQ(ViewBeams_ActiveCount(), beamsBefore) << "paused";
	SetClock(150.0f, 0.015f);
	for (int i = 0; i < 120; ++i)
		stick->ClientThink();
	// 120 frames at one in six give about 20 arcs. The bounds are wide because the draws are
	// random.
	const int arcs = ViewBeams_ActiveCount() - beamsBefore;
	EXPECT_GT(arcs, 5);
	EXPECT_LT(arcs, 50);
	{
		// An arc's whole description comes from the engine's stream: the one-in-six draw, the end's
		// three components, the width and the amplitude.
		CFixedRandom stream(0.0f);
		stick->ClientThink();
		EXPECT_EQ(stream.draws, 6);
	}

	// The flag is the received value's low byte.
	RecvTable* table = stick->GetClientClass()->m_pRecvTable;
	for (int i = 0; i < table->GetNumProps(); ++i)
	{
		RecvProp* prop = table->GetProp(i);
		if (std::string(prop->m_pVarName) != "m_bActive")
			continue;
		// 0x101 has the low byte 1 and switches the stick on; 0x100 is not zero, but its low byte
		// is, so the stick goes off.
		for (const auto& row : {std::pair<int, int>{0x101, 1}, {0x100, 0}, {1, 1}})
		{
			RecvProxyInput data{};
			data.m_pRecvProp = prop;
			data.m_Value.m_Int = row.first;
			// Calls the property's proxy directly, with the field's address worked out from the
			// object and the property's offset.
			prop->m_ProxyFn(&data, stick, reinterpret_cast<char*>(stick) + prop->m_Offset);
			EXPECT_EQ(stick->m_bActive, row.second) << row.first;
		}
	}
	EndCurrentView();
	stick->Release();
	// The stick is gone by now, so the references still counted belong to the level's precache and
	// not to the entity.
	EXPECT_GT(ClientTestHost().Materials().ReferenceCount("effects/stunstick"), 0) << "precached with the level";
	EXPECT_GT(ClientTestHost().Materials().ReferenceCount("effects/muzzleflash1"), 0);
}

TEST_F(KRWeaponTest, ABoltsTrailFollowsLastFramesMovement)
{
	ClientClass* boltClass = FindClientClass("CCrossbowBolt");
	ASSERT_NE(boltClass, nullptr);
	EXPECT_STREQ(boltClass->m_pRecvTable->GetName(), "DT_CrossbowBolt");
	auto* bolt = new C_CrossbowBolt;
	bolt->InitializeAsClientEntity(nullptr, 0);
	const Vector origin(300, 0, 60);
	bolt->SetAbsOrigin(origin);
	EXPECT_EQ(bolt->ChooseRenderGroup(), 2);
	BeginCurrentView(VIEW_ID_MAIN, Vector(0, 0, 60), QAngle(0, 0, 0));
	SetClock(160.0f, 0.015f);
	// The top bit alone asks DrawModel for the trail; the plain 1 used further down is the normal
	// pass.
	constexpr int kTrailPass = static_cast<int>(0x80000000u);
	int frame = 6000;

	// Moved 100 along +x since the last frame: 20 sprites 4 apart, from 20 ahead to 56 behind.
	bolt->m_vecLastOrigin = origin - Vector(100, 0, 0);
	// Opens a new frame for the bolt: the next unpaused trail draw refreshes m_vecLastOrigin and
	// sets m_bUpdated, and further draws leave both alone until the next think.
	bolt->ClientThink();
	ClientTestHost().Materials().BeginFrame(++frame);
	EXPECT_EQ(bolt->DrawModel(kTrailPass), 1);
	const auto sprites = DrawsOf("effects/muzzleflash1");
	ASSERT_EQ(sprites.size(), 20u);
	for (int i = 0; i < 20; ++i)
	{
		EXPECT_NEAR(sprites[i]->centre.x - origin.x, 20.0f - 4.0f * i, 0.01f) << i;
		// Sprites 0 to 5, down to the bolt itself, keep the full 0.25. From there the grey falls
		// evenly to 0.05 at sprite 11, 24 units behind; sprite 8, for example, has 0.25 - 0.2 x 3
		// / 6 = 0.15.
		const float grey = i <= 5 ? 0.25f : (i >= 11 ? 0.05f : 0.25f - 0.2f * (i - 5) / 6.0f);
		EXPECT_NEAR(Grey(sprites[i]), grey, 0.005f) << "sprite " << i;
	}
	EXPECT_EQ(bolt->m_vecLastOrigin, origin) << "the measure refreshed for the next frame";
	EXPECT_TRUE(bolt->m_bUpdated);

	// Still since then: no trail, and the normal pass draws only the model.
	bolt->ClientThink();
	ClientTestHost().Materials().BeginFrame(++frame);
	EXPECT_EQ(bolt->DrawModel(kTrailPass), 1);
	bolt->DrawModel(1);
	EXPECT_TRUE(DrawsOf("effects/muzzleflash1").empty());

	// Paused, the measure is kept; within a frame it is refreshed once.
	bolt->ClientThink();
	SetClock(160.0f, 0.0f);
	// Moved during the pause: the draw must not take this position as the new measure, or the
	// movement would be lost to the first frame after it.
	bolt->SetAbsOrigin(origin + Vector(10, 0, 0));
	bolt->DrawModel(kTrailPass);
	EXPECT_EQ(bolt->m_vecLastOrigin, origin);
	// The frame time is back and no draw has refreshed the measure since the think, so this draw
	// takes over the moved origin.
	SetClock(160.015f, 0.015f);
	bolt->DrawModel(kTrailPass);
	EXPECT_EQ(bolt->m_vecLastOrigin, origin + Vector(10, 0, 0));
	// Moved again without a think in between, so the second draw of the frame has to keep the
	// first one's measure.
	bolt->SetAbsOrigin(origin + Vector(20, 0, 0));
	bolt->DrawModel(kTrailPass);
	EXPECT_EQ(bolt->m_vecLastOrigin, origin + Vector(10, 0, 0)) << "once a frame";
	EndCurrentView();
	bolt->Release();
}
