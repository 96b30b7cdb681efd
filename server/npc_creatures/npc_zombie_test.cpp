// The zombie base and the classic zombie under the in-process host: what a
// killing hit does with the headcrab, how hits are scaled, the swat search,
// the moan's rarity as more zombies fight, burning, the torso, and the door
// pounding bouts.
#include "server/npc_creatures/npc_zombie.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "brodel1/containers/stringindexmap.h"
#include "brodel1/math/collision.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "platform/host/host_clients.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_eventnames.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/entity/damage_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/takedamageinfo.h"
#include "server/npc_creatures/creature_test_util.h"
#include "server/npc_creatures/npc_headcrab.h"
#include "server/physics/ragdoll_gibs.h"
#include "server/player/player.h"
#include "server/world/doors.h"
#include "shared/animation/activities.h"
#include "shared/animation/eventlist.h"
#include "shared/animation/studio_queries.h"

namespace
{
float ZombieTestNow() { return g_engineGlobals->curtime; }

// Fixture that pins both creatures' health and starts each test with no zombie counted as
// fighting. The angry count is shared by all zombies, so it is reset on the way in and on the way
// out.
class ZombieTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		vars.emplace_back(std::make_unique<ConVarValue>("sk_zombie_health", "100"));
		vars.emplace_back(std::make_unique<ConVarValue>("sk_headcrab_health", "10"));
		SetZombieAngryCount(0);
	}
	void TearDown() override
	{
		// The overrides end with their objects, so they are dropped here, before the level they
		// were made in is torn down.
		vars.clear();
		SetZombieAngryCount(0);
		EntityLevelTest::TearDown();
	}
	CZombie* MakeZombie(const Vector& origin, const char* className = "npc_zombie")
	{
		return SpawnCreature<CZombie>(className, origin);
	}

	// Builds a physics prop. The model and angles are given as keys before DispatchSpawn because
	// spawning is what reads them; log output is swallowed from there to the end of the function.
	CBaseEntity* MakeCrate(const Vector& origin, const char* model = "models/props/crate.mdl", const char* angles = "0 0 0")
	{
		CBaseEntity* crate = CreateEntityByName("prop_physics");
		crate->KeyValue("model", model);
		crate->KeyValue("angles", angles);
		crate->SetAbsOrigin(origin);
		qv::LogCapture quiet;
		DispatchSpawn(crate);
		crate->Activate();
		return crate;
	}
	static int Count(const char* className) { return CountEntitiesOfClass(className); }
	std::vector<std::unique_ptr<ConVarValue>> vars;
};
} // namespace

TEST_F(ZombieTest, ItsOwnAnimationEventsAreRecordedUnderTheirNumbers)
{
	ASSERT_NE(MakeZombie(Vector(0, 0, 0)), nullptr);
	// Each load of the classes' tables records them again; the latest entry holds today's number.
	CStringIndexMap& names = AI_EventNames();
	for (const char* name : {"AE_ZOMBIE_ATTACK_RIGHT", "AE_ZOMBIE_STEP_LEFT", "AE_ZOMBIE_ATTACK_SCREAM"})
	{
		// -1 stands for "not found". The walk does not stop at a match, so the last entry with
		// this name wins.
		int latest = -1;
		for (int i = names.First(); i != CStringIndexMap::InvalidIndex(); i = names.Next(i))
			if (strcmp(names.NameAt(i), name) == 0)
				latest = i;
		ASSERT_NE(latest, -1) << name;
		EXPECT_EQ(names.ValueAt(latest), EventList_FindNumber(name)) << name;
		EXPECT_GE(names.ValueAt(latest), 0) << name;
	}
	// The class's own number must equal the registered one, or an animation's event would not
	// match the zombie's handler.
	EXPECT_EQ(EventList_FindNumber("AE_ZOMBIE_ATTACK_RIGHT"), CNPC_BaseZombie::AE_ZOMBIE_ATTACK_RIGHT);
}

TEST_F(ZombieTest, KillingHitsDecideWhatBecomesOfTheHeadcrab)
{
	// One killing hit and what it should leave behind. Crab counts are increases over the state
	// before the hit, since zombies and crabs of earlier rows remain in the level.
	struct Case
	{
		const char* what;
		int damageType;
		bool headShot;
		float damage; // the zombie has 100 health at most, and the hit kills it
		int liveCrabs;
		int ragdollCrabs;
		bool headless;
		bool bloodShown = true;
	} cases[] = {
		{"body bullet", DMG_BULLET, false, 400.0f, 1, 0, true},
		{"head shot worth 20%", DMG_BULLET, true, 20.0f, 0, 0, false},
		{"head shot worth 30%", DMG_BULLET, true, 30.0f, 0, 1, true},
		{"blast", DMG_BLAST, false, 20.0f, 0, 1, true},
		{"head shot worth 20% that also blasts", DMG_BULLET | DMG_BLAST, true, 20.0f, 0, 1, true},
		{"head shot worth 30% with alien blood hidden", DMG_BULLET, true, 30.0f, 0, 1, true, false},
	};
	float x = -300.0f;
	for (const Case& c : cases)
	{
		// The step is added before use, so the six zombies stand at x = -180, -60, 60, 180, 300
		// and 420, clear of one another.
		CZombie* zombie = MakeZombie(Vector(x += 120.0f, -200, 0));
		ASSERT_NE(zombie, nullptr);
		ASSERT_EQ(zombie->GetMaxHealth(), 100);
		// Health is set to exactly what the hit takes off, so that it kills. A plain body bullet
		// is halved, so 400 / 2 = 200 health; the other rows keep their full damage, giving 20 or
		// 30.
		zombie->SetHealth(static_cast<int>(c.damage / (c.headShot || c.damageType != DMG_BULLET ? 1.0f : 2.0f)));
		const int crabsBefore = Count("npc_headcrab");
		const int gibsBefore = Count("raggib");
		// TakeDamage is called without a trace, so the head shot mark has to be set by hand,
		// before the hit.
		zombie->m_bHeadShot = c.headShot;
		ConVarValue alienBlood("violence_ablood", c.bloodShown ? "1" : "0");
		CBaseEntity* world = GetWorldEntity();
		// Sprays from earlier rows would otherwise be counted with this one's.
		ClearEffectLines();
		qv::LogCapture quiet;
		zombie->TakeDamage(CTakeDamageInfo(world, world, Vector(0, 0, 10), zombie->WorldSpaceCenter(), c.damage,
										   c.damageType));
		EXPECT_LE(zombie->GetHealth(), 0) << c.what;
		EXPECT_EQ(Count("npc_headcrab") - crabsBefore, c.liveCrabs) << c.what;
		EXPECT_EQ(Count("raggib") - gibsBefore, c.ragdollCrabs) << c.what;
		EXPECT_EQ(zombie->IsHeadless(), c.headless) << c.what;
		// A flung crab leaves one spray of the zombie's yellow blood behind it, where that blood is shown.
		EXPECT_EQ(EffectLines("bloodspray").size() + EffectLines("effect bloodspray").size(),
				  static_cast<size_t>(c.bloodShown ? c.ragdollCrabs : 0))
			<< c.what;
		if (c.liveCrabs)
		{
			// The crab leaves from where it sat: the zombie's "headcrab" attachment.
			CBaseEntity* crab = nullptr;
			// Keeps the last headcrab in the list. Only the first row frees a live one, so there
			// is just one to find.
			for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "npc_headcrab"); e;
				 e = gEntList.FindEntityByClassname(e, "npc_headcrab"))
				crab = e;
			ASSERT_NE(crab, nullptr);
			EXPECT_NEAR(crab->GetAbsOrigin().x, zombie->GetAbsOrigin().x, 1.0f);
			EXPECT_NEAR(crab->GetAbsOrigin().z, zombie->GetAbsOrigin().z + 74.0f, 1.0f);
		}
		RunTicks(2);
	}
}

// The same 50 points of crushing damage from a heavy and a light crate: the weight of the object,
// not the damage, decides whether the zombie is squashed.
TEST_F(ZombieTest, HeavyObjectFallingOnADeadZombieSplitsItWithoutALiveCrab)
{
	CZombie* zombie = MakeZombie(Vector(0, -200, 0));
	ASSERT_NE(zombie, nullptr);
	CBaseEntity* crate = MakeCrate(zombie->GetAbsOrigin() + Vector(0, 0, 90));
	ASSERT_NE(crate->VPhysicsGetObject(), nullptr);
	// Set on the physics object itself, in place of the mass the crate got from its model, and
	// before the hit that looks at it.
	crate->VPhysicsGetObject()->SetMass(400.0f);
	zombie->SetHealth(10);
	const int gibs = Count("raggib");
	ClearEffectLines();
	zombie->TakeDamage(CTakeDamageInfo(crate, crate, 50.0f, DMG_CRUSH));
	EXPECT_EQ(Count("npc_headcrab"), 0) << "squashed: the crab dies with it";
	EXPECT_EQ(Count("raggib") - gibs, 2) << "legs and torso";
	// The two ragdoll halves take the body's place, so the zombie itself must no longer be drawn.
	EXPECT_TRUE(zombie->IsEffectActive(EFFECTF_NODRAW));
	EXPECT_EQ(TempEntLines("effect bloodspray").size(), 6u) << "five sprays around it and one straight up";

	// A light crate only hurts.
	CZombie* other = MakeZombie(Vector(150, -200, 0));
	CBaseEntity* light = MakeCrate(other->GetAbsOrigin() + Vector(0, 0, 90));
	other->SetHealth(10);
	other->TakeDamage(CTakeDamageInfo(light, light, 50.0f, DMG_CRUSH));
	// Asked directly because 50 points kill a zombie with 10 health in either case, so death alone
	// would not tell the two crates apart.
	EXPECT_FALSE(other->IsSquashed(CTakeDamageInfo(light, light, 50.0f, DMG_CRUSH)));
}

TEST_F(ZombieTest, HitsAreScaledByWhereTheyLandAndWhatCarriesThem)
{
	CZombie* zombie = MakeZombie(Vector(0, -200, 0));
	ASSERT_NE(zombie, nullptr);
	// Two attackers, 50 and 300 units away, since buckshot to the head depends on distance.
	CAI_BaseNPC* shooter = SpawnGenericNPC(nullptr, zombie->GetAbsOrigin() + Vector(50, 0, 0));
	CAI_BaseNPC* farShooter = SpawnGenericNPC(nullptr, zombie->GetAbsOrigin() + Vector(300, 0, 0));
	const struct
	{
		const char* what;
		int hitGroup;
		int damageType;
		CBaseEntity* attacker;
		// Plain numbers stand where the zombie has its own rule. The other rows call the
		// CAI_BaseNPC version by its qualified name, which bypasses the override, so they show
		// that far buckshot and chest hits fall back to the common multiplier.
		float multiplier;
	} cases[] = {
		{"head, bullet", 1, DMG_BULLET, shooter, 2.0f},
		{"head, buckshot at 50", 1, DMG_BULLET | 0x20000000, shooter, 3.0f},
		{"head, buckshot at 300", 1, DMG_BULLET | 0x20000000, farShooter,
		 zombie->CAI_BaseNPC::GetHitgroupDamageMultiplier(1, CTakeDamageInfo(farShooter, farShooter, 1.0f, DMG_BULLET))},
		{"chest, bullet", 2, DMG_BULLET, shooter,
		 zombie->CAI_BaseNPC::GetHitgroupDamageMultiplier(2, CTakeDamageInfo(shooter, shooter, 1.0f, DMG_BULLET))},
	};
	for (const auto& c : cases)
		EXPECT_FLOAT_EQ(zombie->GetHitgroupDamageMultiplier(c.hitGroup, CTakeDamageInfo(c.attacker, c.attacker, 1.0f,
																						  c.damageType)),
						c.multiplier)
			<< c.what;

	// A body bullet is halved; a head shot, buckshot and sniper rounds are not.
	const struct
	{
		bool headShot;
		int damageType;
		// Health lost to a hit of 10 points: 10 x 0.5 = 5 for the plain body bullet, 10 for the
		// rest. The hits skip the hit group multipliers checked above, which is why a head shot
		// costs 10 here and not 20.
		int lost;
	} hits[] = {{false, DMG_BULLET, 5}, {true, DMG_BULLET, 10}, {false, DMG_BULLET | 0x20000000, 10},
				{false, DMG_BULLET | 0x40000000, 10}, {false, DMG_SLASH, 10}};
	for (const auto& h : hits)
	{
		// Refilled for each hit, so the loss can be read as the distance from 100.
		zombie->SetHealth(100);
		// Must be set again for each row, because a hit clears it.
		zombie->m_bHeadShot = h.headShot;
		zombie->TakeDamage(CTakeDamageInfo(shooter, shooter, 10.0f, h.damageType));
		EXPECT_EQ(100 - zombie->GetHealth(), h.lost) << "type " << h.damageType << " head " << h.headShot;
		EXPECT_FALSE(zombie->m_bHeadShot) << "the head shot mark lasts one hit";
	}
}

TEST_F(ZombieTest, SwatSearchLooksAheadWithinReach)
{
	CZombie* zombie = MakeZombie(Vector(-300, -300, 0));
	ASSERT_NE(zombie, nullptr);
	// Faces the zombie along +x, so that "ahead" in this test means a larger x.
	zombie->SetAbsAngles(QAngle(0, 0, 0));
	// The enemy's distance sets how far the search reaches, so moving this NPC changes the result
	// below.
	CAI_BaseNPC* enemy = SpawnGenericNPC(nullptr, zombie->GetAbsOrigin() + Vector(150, 0, 0));
	zombie->SetEnemy(enemy);
	CBaseEntity* near = MakeCrate(zombie->GetAbsOrigin() + Vector(50, 0, 0));
	RunTicks(1);
	// The argument is the mass limit: this crate passes at 60 and is refused at 20.
	EXPECT_TRUE(zombie->FindNearestPhysicsObject(60));
	EXPECT_EQ(zombie->m_hPhysicsEnt.Get(), near);
	EXPECT_NEAR(zombie->DistToPhysicsEnt(), 50.0f, 1.0f);

	// Held by the player, frozen, too heavy for the limit, or the enemy beyond 1000: nothing.
	IPhysicsObject* object = near->VPhysicsGetObject();
	// Only this bit is added and later taken away; the object's other game flags stay as they
	// were.
	object->SetGameFlags(object->GetGameFlags() | 0x4);
	EXPECT_FALSE(zombie->FindNearestPhysicsObject(60)) << "held";
	object->SetGameFlags(object->GetGameFlags() & ~0x4);
	object->EnableMotion(false);
	EXPECT_FALSE(zombie->FindNearestPhysicsObject(60)) << "frozen";
	object->EnableMotion(true);
	// With both obstacles undone the crate is found again, which shows that the two refusals came
	// from the flag and the freeze and not from its position.
	EXPECT_TRUE(zombie->FindNearestPhysicsObject(60));
	EXPECT_FALSE(zombie->FindNearestPhysicsObject(20));
	// One unit past the limit of 1000.
	enemy->SetAbsOrigin(zombie->GetAbsOrigin() + Vector(1001, 0, 0));
	// Cleared first, as the earlier successful search left the crate here; the null check below
	// then proves that a failed search stores nothing.
	zombie->m_hPhysicsEnt = nullptr;
	EXPECT_FALSE(zombie->FindNearestPhysicsObject(60));
	EXPECT_EQ(zombie->m_hPhysicsEnt.Get(), nullptr);

	// With the enemy at 150 the box is 150 wide: a crate 200 ahead is out of it.
	enemy->SetAbsOrigin(zombie->GetAbsOrigin() + Vector(150, 0, 0));
	// The crate 50 ahead would still be found, so it has to be gone, and a tick has to pass,
	// before the farther one is tried.
	UTIL_Remove(near);
	RunTicks(1);
	MakeCrate(zombie->GetAbsOrigin() + Vector(200, 0, 0));
	RunTicks(1);
	EXPECT_FALSE(zombie->FindNearestPhysicsObject(60));

	// A post above the knee standing is below it lying on its side: its top is where its collision model lies.
	HostFileSystem().AddSearchPath((qv::SourceDir() + "/server/npc_creatures/testdata/game").c_str(), "GAME", true);
	// The second set of angles rolls the post by 90 degrees onto its side. The same model at the
	// same spot must be found standing and passed over lying down.
	for (const char* angles : {"0 0 0", "0 0 90"})
	{
		CBaseEntity* post = MakeCrate(zombie->GetAbsOrigin() + Vector(50, 0, 0), "models/props/post.mdl", angles);
		ASSERT_NE(post->VPhysicsGetObject(), nullptr);
		// Forgets the previous post, so each pass starts without a remembered object.
		zombie->m_hPhysicsEnt = nullptr;
		EXPECT_EQ(zombie->FindNearestPhysicsObject(60), std::string(angles) == "0 0 0") << angles;
		UTIL_Remove(post);
		RunTicks(1);
	}
}

TEST_F(ZombieTest, MoansThinOutAsMoreZombiesFight)
{
	CZombie* zombie = MakeZombie(Vector(0, -200, 0));
	ASSERT_NE(zombie, nullptr);
	const struct
	{
		// How many zombies are counted as fighting. Up to 4 leave moans unrestricted; 10 at a
		// frequency of 1 allow one in five, and doubling the frequency halves that to one in ten.
		// A factor of 0 or a negative count also means no restriction.
		int angry;
		const char* moanFreq;
		int expectedOfHundred; // moans allowed out of 1000 tries, divided by 10
	} cases[] = {
		{0, "1", 100}, {4, "1", 100}, {10, "1", 20}, {10, "2", 10}, {10, "0", 100}, {-3, "1", 100},
	};
	for (const auto& c : cases)
	{
		// Reseeded for each row, so its result does not depend on how many numbers the rows before
		// it drew.
		enginerandom->SetSeed(1234);
		SetZombieAngryCount(c.angry);
		ConVarValue freq("zombie_moanfreq", c.moanFreq);
		int allowed = 0;
		for (int i = 0; i < 1000; ++i)
			allowed += zombie->CanPlayMoanSound() ? 1 : 0;
		// 1000 tries divided by 10 give a percentage, compared with a tolerance of 4: a row
		// expecting 20 passes from 16 to 24.
		EXPECT_NEAR(allowed / 10, c.expectedOfHundred, 4) << c.angry << " angry, moanfreq " << c.moanFreq;
	}
	// Footstep moans: one in stepfreq x angry; none fighting or a factor of 0 is one in one.
	const struct
	{
		// The chance is one in the product of both numbers: 4 x 1 = 4 gives 25 in a hundred, 4 x 5
		// = 20 gives 5.
		int angry;
		const char* stepFreq;
		int expectedOfHundred;
	} steps[] = {{0, "4", 100}, {1, "4", 25}, {5, "4", 5}, {5, "0", 100}};
	for (const auto& c : steps)
	{
		enginerandom->SetSeed(99);
		SetZombieAngryCount(c.angry);
		ConVarValue freq("zombie_stepfreq", c.stepFreq);
		int allowed = 0;
		for (int i = 0; i < 1000; ++i)
			allowed += zombie->ShouldPlayFootstepMoan() ? 1 : 0;
		EXPECT_NEAR(allowed / 10, c.expectedOfHundred, 4) << c.angry << " angry, stepfreq " << c.stepFreq;
	}
	// Gagged or burning zombies keep quiet.
	SetZombieAngryCount(0);
	// With the count back at 0 a moan would be allowed on every try, so a refusal can only come
	// from the gag.
	zombie->m_spawnflags |= SF_NPC_GAG;
	EXPECT_FALSE(zombie->CanPlayMoanSound());
}

TEST_F(ZombieTest, AngryCountFollowsCombatAndLevelStarts)
{
	CZombie* zombie = MakeZombie(Vector(0, -200, 0));
	ASSERT_NE(zombie, nullptr);
	// Compared as a difference, so the test does not rely on the count's starting value.
	const int before = ZombieAngryCount();
	// Gagged on purpose, to show that entering combat lifts it.
	zombie->m_spawnflags |= SF_NPC_GAG;
	// The state change is reported by hand. Each entry into combat must be matched by a leave, as
	// below, or the shared count would drift upwards and thin out every zombie's moans.
	zombie->OnStateChange(NPC_STATE_ALERT, NPC_STATE_COMBAT);
	EXPECT_EQ(ZombieAngryCount(), before + 1);
	EXPECT_FALSE(zombie->m_spawnflags & SF_NPC_GAG) << "a fighting zombie is no longer gagged";
	zombie->OnStateChange(NPC_STATE_COMBAT, NPC_STATE_ALERT);
	EXPECT_EQ(ZombieAngryCount(), before);
	const int live = ZombieLiveCount();
	MakeZombie(Vector(100, -200, 0));
	EXPECT_EQ(ZombieLiveCount(), live + 1);
}

TEST_F(ZombieTest, BurningZombieIgnoresMoreFireAndOnlyItMoans)
{
	CZombie* zombie = MakeZombie(Vector(0, -200, 0));
	ASSERT_NE(zombie, nullptr);
	// Zeroed, with only the event number filled in.
	animevent_t getUp{};
	getUp.event = CNPC_BaseZombie::AE_ZOMBIE_GET_UP;
	zombie->HandleAnimEvent(&getUp);
	EXPECT_EQ(zombie->m_pMoanSound, nullptr) << "not burning: no moan patch, even getting up";

	zombie->Ignite(100.0f);
	EXPECT_TRUE(zombie->IsOnFire());
	EXPECT_NE(zombie->m_pMoanSound, nullptr);
	// Catching fire costs health at once: at most 60 of the 100 remain.
	EXPECT_LE(zombie->GetHealth(), 60);
	// Read after Ignite, so that its cost is not mistaken for damage from the hits below.
	const int health = zombie->GetHealth();
	CBaseEntity* world = GetWorldEntity();
	// Refused outright: the return value is 0 and no health is lost.
	EXPECT_EQ(zombie->TakeDamage(CTakeDamageInfo(world, world, 5.0f, DMG_BURN)), 0);
	EXPECT_EQ(zombie->GetHealth(), health);
	// The same 5 points with one more type bit do hurt, so the refusal must not rest on DMG_BURN
	// alone.
	zombie->TakeDamage(CTakeDamageInfo(world, world, 5.0f, DMG_BURN | 0x10000000));
	EXPECT_EQ(zombie->GetHealth(), health - 5);
	// Stopping must also clear the pointer, or it would go on naming a sound patch that has been
	// given up.
	zombie->StopLoopingSounds();
	EXPECT_EQ(zombie->m_pMoanSound, nullptr);
}

TEST_F(ZombieTest, TorsoClassNameAndBlastGiveTheTorsoForm)
{
	CZombie* torso = MakeZombie(Vector(0, -200, 0), "npc_zombie_torso");
	ASSERT_NE(torso, nullptr);
	EXPECT_TRUE(torso->IsTorso());
	EXPECT_STREQ(STRING(torso->GetModelName()), "models/zombie/classic_torso.mdl");
	EXPECT_EQ(torso->GetHullType(), HULL_TINY);
	// The qualified call skips the override that the next check goes through, so both layers are
	// tested.
	EXPECT_FLOAT_EQ(torso->CNPC_BaseZombie::MaxYawSpeed(), 60.0f);
	// Its blended motor's own turn speed stands over the zombie's: 45 standing.
	EXPECT_FLOAT_EQ(torso->MaxYawSpeed(), 45.0f);

	// A blast of half its health or more takes a whole zombie's legs.
	CZombie* whole = MakeZombie(Vector(150, -200, 0));
	EXPECT_EQ(whole->GetHullType(), HULL_HUMAN);
	CBaseEntity* world = GetWorldEntity();
	const int gibs = Count("raggib");
	// Exactly half of the maximum of 100, the smallest blast that takes the legs; 50 health is
	// left, so the zombie lives on as a torso.
	whole->TakeDamage(CTakeDamageInfo(world, world, 50.0f, DMG_BLAST));
	ASSERT_GT(whole->GetHealth(), 0);
	EXPECT_TRUE(whole->IsTorso());
	// The torso's maximum is half of the whole zombie's 100.
	EXPECT_EQ(whole->GetMaxHealth(), 50);
	EXPECT_EQ(whole->GetHullType(), HULL_TINY);
	EXPECT_EQ(Count("raggib") - gibs, 1) << "the legs";
}

TEST_F(ZombieTest, DoorPoundingComesInBoutsWithRestsBetween)
{
	CZombie* zombie = MakeZombie(Vector(0, -200, 0));
	ASSERT_NE(zombie, nullptr);
	auto* door = dynamic_cast<CBaseDoor*>(CreateEntityByName("func_door"));
	ASSERT_NE(door, nullptr);
	// The door is created but not spawned, so its state is set by hand; at the bottom it counts as
	// closed.
	door->m_toggle_state = TS_AT_BOTTOM;
	zombie->m_hBlockingDoor = door;
	zombie->SetCondition(CZombie::COND_BLOCKED_BY_DOOR);
	// Takes both the condition and a remembered door, and the rest timer must have run out, as it
	// has on a new zombie.
	EXPECT_EQ(zombie->SelectFailSchedule(SCHED_CHASE_ENEMY, 0, FAIL_NO_ROUTE_BLOCKED), CZombie::SCHED_ZOMBIE_BASH_DOOR);

	const ScheduleTask attack{CZombie::TASK_ZOMBIE_ATTACK_DOOR, 0.0f};
	// A bout's length is random, so it is drawn twenty times to test the range.
	for (int i = 0; i < 20; ++i)
	{
		zombie->StartTask(&attack);
		const float bout = zombie->m_DurationDoorBash.GetNext() - ZombieTestNow();
		EXPECT_GE(bout, 2.0f - 0.001f);
		EXPECT_LE(bout, 6.0f + 0.001f);
	}
	// A bout played out: it ends with the pounding animation that runs past its time, then a 3 s rest.
	ASSERT_TRUE(zombie->SetSchedule(CZombie::SCHED_ZOMBIE_BASH_DOOR));
	// From here the schedule runs through the normal ticks. The 12 second bound only keeps the
	// loop from hanging, as a bout should be over after 7.3 seconds at the latest.
	const float start = ZombieTestNow();
	while (zombie->IsCurSchedule(CZombie::SCHED_ZOMBIE_BASH_DOOR) && ZombieTestNow() < start + 12.0f)
		RunTicks(1);
	const float lasted = ZombieTestNow() - start;
	EXPECT_GE(lasted, 2.0f);
	EXPECT_LE(lasted, 6.0f + 1.3f) << "the last swing finishes";
	// The rest is counted from the end of the bout, not from its start.
	EXPECT_NEAR(zombie->m_NextTimeToStartDoorBash.GetNext(), ZombieTestNow() + 3.0f, 0.2f);
	// Everything that brought on the first bout is in place again except the rest, so the rest
	// alone must turn the request down.
	zombie->SetCondition(CZombie::COND_BLOCKED_BY_DOOR);
	EXPECT_NE(zombie->SelectFailSchedule(SCHED_CHASE_ENEMY, 0, FAIL_NO_ROUTE_BLOCKED), CZombie::SCHED_ZOMBIE_BASH_DOOR);
	EXPECT_EQ(zombie->m_hBlockingDoor.Get(), nullptr) << "resting, it forgets the door";

	// An opened door ends the pounding.
	zombie->m_hBlockingDoor = door;
	// The refusal above cleared the handle, so it was set again; now only the door's state
	// differs.
	door->m_toggle_state = TS_AT_TOP;
	zombie->GatherConditions();
	EXPECT_TRUE(zombie->HasCondition(CZombie::COND_DOOR_OPENED));
	EXPECT_EQ(zombie->m_hBlockingDoor.Get(), nullptr);
}

// A claw that lands on a player shakes his view and shoves him; one in god mode is not shaken
// but bleeds at the claws like any other victim.
TEST_F(ZombieTest, AClawOnAGodModePlayerDrawsBloodInsteadOfShakingHim)
{
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Prey"));
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(player, nullptr);
	CZombie* zombie = MakeZombie(Vector(0, 0, 0));
	ASSERT_NE(zombie, nullptr);
	zombie->SetAbsAngles(QAngle(0, 0, 0));
	// The same claw twice, first on an ordinary player and then in god mode; position and health
	// are put back each time because the first blow changes them.
	for (bool god : {false, true})
	{
		player->SetAbsOrigin(Vector(40, 0, 0));
		player->SetHealth(100);
		if (god)
			player->AddFlag(0x4000);
		else
			player->RemoveFlag(0x4000);
		ClearEffectLines();
		// The player stands 40 units ahead, within the 55 given here.
		CBaseEntity* hurt = zombie->ClawAttack(55.0f, 1, QAngle(-15, -20, -10), Vector(0, 0, 0), 2);
		EXPECT_EQ(hurt, player) << god;
		// God mode shows two blood sprites and the ordinary hit none, since that one shakes the
		// view instead.
		EXPECT_EQ(EffectLines("te BloodSprite").size(), god ? 2u : 0u) << god;
	}
	TestHost().Clients().Disconnect(1, "done");
}
