// How combat characters die and what they hit: the force of a killing blow
// from where it came, the death activity with room to fall, gibs and corpses,
// dissolving and shock, and the melee sweep by disposition.
#include <gtest/gtest.h>

#include <string>

#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "platform/host/cvar/host_cvar.h"
#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/animation/animation_test_util.h"
#include "server/animation/combat_damage.h"
#include "server/animation/combat_test_util.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/globalstate.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_hook.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_base.h"
#include "shared/animation/activities.h"

namespace
{
ConVar& Var(const char* name)
{
	ConVar* var = HostCvar().FindVar(name);
	EXPECT_NE(var, nullptr) << name;
	return *var;
}

// Matches part of a recorded line, so the searched text must have the fields in the order and
// spacing in which they were recorded.
bool Recorded(const std::string& text)
{
	for (const std::string& line : TempEntLines())
		if (line.find(text) != std::string::npos)
			return true;
	return false;
}

class CombatDeathTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		AnimationTestHost();
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().ClearWorld();
		victim = Character(9, Vector(0, 0, 0));
		// Comes last, so that Recorded finds what the test itself causes and not what the setup
		// left behind.
		ClearEffectLines();
	}

	// Solid, hurtable, facing east.
	static CTestCharacter* Character(int classType, const Vector& origin)
	{
		// The tests depend on the class number: 9 is a class with human gibs, 19 one with alien
		// gibs, and 13 has neither.
		CTestCharacter* character = CreateTestCharacter(classType, origin);
		character->SetSolid(SHAPE_BBOX);
		character->SetTakeDamage(DAMAGEABLE_YES);
		character->SetMaxHealth(100);
		character->SetHealth(100);
		return character;
	}

	CTestCharacter* victim = nullptr;
};
} // namespace

TEST_F(CombatDeathTest, TheKillingBlowPushesAwayFromWhereItCame)
{
	// West of the victim, so a push away from it runs along positive x.
	CTestCharacter* west = Character(9, Vector(-100, 0, 0));
	struct Case
	{
		const char* name;
		int type;
		Vector expected;
	};
	// 10 damage x 300; a blast aims at the top of the 32-unit box and is 1.375 times as strong.
	Vector up = Vector(100, 0, 32);
	NormalizeVector(up);
	const Case cases[] = {
		{"bullet", DMG_BULLET, Vector(3000, 0, 0)},
		{"club", DMG_CLUB, Vector(3000, 0, 0)},
		{"blast", DMG_BLAST, up * (3000 * 1.375f)},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		// This form of the damage info gives no force, so the method has to work one out from the
		// attacker's place. Bullet and club take the same branch and must agree.
		Vector force = victim->CalcDeathForceVector(CTakeDamageInfo(west, west, 10.0f, c.type));
		EXPECT_NEAR(force.x, c.expected.x, 0.5f);
		EXPECT_NEAR(force.y, c.expected.y, 0.5f);
		EXPECT_NEAR(force.z, c.expected.z, 0.5f);
	}

	Vector own = victim->CalcDeathForceVector(CTakeDamageInfo(victim, victim, 10.0f, DMG_BULLET));
	EXPECT_EQ(own.z, 0.0f) << "a character that kills itself falls over sideways";
	// Each flat part reaches at most 1 and the push at most 2000, so the longest force lies on the
	// diagonal, at 2000 times the square root of 2. The limit is rounded up a little.
	EXPECT_LE(own.Length2D(), 2000.0f * 1.415f);
	EXPECT_EQ(victim->CalcDeathForceVector(CTakeDamageInfo(nullptr, nullptr, 10.0f, DMG_BULLET)), vec3_origin);
}

TEST_F(CombatDeathTest, TheDeathActivityNeedsRoomToFall)
{
	CBaseEntity::PrecacheModel("models/tests/dying.mdl");
	victim->SetModel("models/tests/dying.mdl");
	// These point from the victim to the attacker, as OnTakeDamage_Alive stores them. The victim
	// faces along positive x, so fromFront is its own forward direction.
	const Vector fromFront(1, 0, 0), fromBehind(-1, 0, 0), fromSide(0, 1, 0);
	struct Case
	{
		const char* name;
		int hitGroup;
		Vector attackDirection;
		bool wallBehind;
		int expected;
	};
	// The model has a head shot death but no gut shot, which brings out both fallbacks. The
	// forward fall keeps the wall behind the victim, to show that just the side it falls to is
	// checked.
	const Case cases[] = {
		{"shot from the front falls backward", 0, fromFront, false, ACT_DIEBACKWARD},
		{"a wall behind leaves a simple death", 0, fromFront, true, ACT_DIESIMPLE},
		{"shot from behind falls forward", 0, fromBehind, true, ACT_DIEFORWARD},
		{"shot from the side", 0, fromSide, false, ACT_DIESIMPLE},
		{"head shot", 1, fromFront, false, ACT_DIE_HEADSHOT},
		{"no gut shot: by direction", 3, fromBehind, false, ACT_DIEFORWARD},
		{"no gut shot from the side keeps it, then the simple death", 3, fromSide, false, ACT_DIESIMPLE},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		// Takes away the wall of the case before, which would otherwise stay for the later
		// backward falls.
		TestHost().EngineTrace().ClearWorld();
		if (c.wallBehind)
			TestHost().EngineTrace().AddWorldBox(Vector(-60, -100, 0), Vector(-50, 100, 100), CONTAINS_SOLID);
		victim->m_LastHitGroup = c.hitGroup;
		// A static setter: the last direction is shared by all entities, so each case must set it
		// right before asking for the activity.
		CBaseEntity::SetLastAttackDirection(c.attackDirection);
		EXPECT_EQ(victim->GetDeathActivity(), c.expected);
	}

	// A second character with a model that lacks even the simple death, to reach the error
	// message.
	CTestCharacter* plain = Character(9, Vector(0, 300, 0));
	CBaseEntity::PrecacheModel("models/tests/still.mdl");
	plain->SetModel("models/tests/still.mdl");
	qv::LogCapture log;
	EXPECT_EQ(plain->GetDeathActivity(), ACT_DIESIMPLE);
	EXPECT_TRUE(log.Contains("ERROR! models/tests/still.mdl missing ACT_DIESIMPLE\n")) << log.Text();

	// The model still has no death sequences, so getting an answer from the table shows that the
	// player branch comes before the model checks.
	plain->m_bPlayer = true;
	int activity = plain->GetDeathActivity();
	EXPECT_TRUE(activity == ACT_DIESIMPLE || activity == ACT_DIEBACKWARD || activity == ACT_DIEFORWARD ||
				activity == ACT_DIEVIOLENT || activity == ACT_DIE_HEADSHOT || activity == ACT_DIE_CHESTSHOT ||
				activity == ACT_DIE_GUTSHOT || activity == ACT_DIE_BACKSHOT)
		<< "a player picks any of the eight without a model check";
}

TEST_F(CombatDeathTest, GibsOrAStillCorpse)
{
	struct Case
	{
		const char* name;
		int classType;
		const char* violence;
		bool gibbed;
	};
	const Case cases[] = {
		{"human gibs", 9, "violence_hgibs", true},
		{"human gibs forbidden", 9, "violence_hgibs", false},
		{"alien gibs", 19, "violence_agibs", true},
		{"alien gibs forbidden", 19, "violence_agibs", false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		Var(c.violence).SetValueInt(c.gibbed ? 1 : 0);
		CTestCharacter* body = Character(c.classType, Vector(0, 200, 0));
		// Called directly, without a killing blow, so the states checked below come from
		// Event_Gibbed alone and not from OnKilled.
		EXPECT_EQ(body->Event_Gibbed(CTakeDamageInfo(victim, victim, 50.0f, DMG_BLAST)), c.gibbed);
		EXPECT_EQ(body->GetLifeState(), LIFESTATE_DEAD);
		EXPECT_EQ(body->GetTakeDamage(), DAMAGEABLE_NO);
		EXPECT_TRUE(body->GetSolidFlags() & SOLIDF_NOT_SOLID);
		EXPECT_EQ((body->GetEffects() & EFFECTF_NODRAW) != 0, c.gibbed) << "a gibbed body is hidden";
		if (!c.gibbed)
		{
			EXPECT_EQ(body->GetMoveType(), MOVETYPE_NONE) << "the corpse lies still";
			// The think time alone would also fit a fade already under way, so the think function
			// is checked as well.
			EXPECT_NEAR(body->GetNextThink(), g_engineGlobals->curtime + 10.0f, 0.05f) << "and fades later";
			EXPECT_TRUE(body->GetThink() == static_cast<BASEPTR>(&CBaseEntity::SUB_FadeOut))
				<< "the fade itself starts in 10 s, not its 10 s wait";
		}
		// Console variables outlive the case, so gibs are switched back on for the next one.
		Var(c.violence).SetValueInt(1);
	}
	CTestCharacter* robot = Character(13, Vector(0, -200, 0));
	EXPECT_FALSE(robot->CorpseGib(CTakeDamageInfo())) << "a manhack has no gibs";

	// Killed by a blow that should gib it: dying follows unless the gibs were made.
	for (bool allowed : {true, false})
	{
		SCOPED_TRACE(allowed ? "gibs allowed" : "gibs forbidden");
		Var("violence_hgibs").SetValueInt(allowed ? 1 : 0);
		CTestCharacter* body = Character(9, Vector(0, 300, 0));
		// Forces the answer of ShouldGib, so the two rounds differ just in whether gibs are
		// allowed.
		body->m_shouldGib = true;
		body->SetHealth(10);
		// 50 damage on 10 health kills at once. With gibs made, OnTakeDamage returns before
		// Event_Dying and the count stays 0. When they are forbidden, Event_Gibbed answers false
		// and dying is called once.
		body->TakeDamage(CTakeDamageInfo(victim, victim, 50.0f, DMG_BLAST));
		EXPECT_EQ(body->m_dyingCalls, allowed ? 0 : 1);
	}
	Var("violence_hgibs").SetValueInt(1);
}

TEST_F(CombatDeathTest, DissolvingShockAndNoRagdollDeaths)
{
	CBaseEntity::PrecacheModel("models/tests/dying.mdl");
	victim->SetModel("models/tests/dying.mdl");
	// 0x100 is the shock bit, so one hit tests the dissolve and the sparks together. The damage
	// position 5 6 7 is easy to find in the recorded effects, and 200 damage kills a character
	// with 100 health.
	victim->TakeDamage(
		CTakeDamageInfo(nullptr, nullptr, Vector(0, 0, 1), Vector(5, 6, 7), 200.0f, DMG_DISSOLVE | 0x100));
	EXPECT_FALSE(victim->IsRagdoll()) << "a dissolving body is not handed to the client";
	EXPECT_TRUE(Recorded("m_vecOrigin[0]=5 m_vecOrigin[1]=6 m_vecOrigin[2]=7 m_nMagnitude=2 m_nTrailLength=2 "))
		<< "shock throws sparks";
	// The smoke is recorded at the same point in a different layout, so it needs a search of its
	// own.
	EXPECT_TRUE(Recorded("m_vecOrigin=5 6 7 m_nModelIndex="));

	CTestCharacter* other = Character(9, Vector(0, 200, 0));
	other->SetModel("models/tests/dying.mdl");
	// 0x400000 is the bit that makes OnKilled skip BecomeRagdoll. That call is also what would
	// schedule the removal, so the body must still be there afterwards.
	other->TakeDamage(CTakeDamageInfo(nullptr, nullptr, Vector(0, 0, 1), Vector(0, 200, 0), 200.0f, 0x400000));
	EXPECT_FALSE(other->IsRagdoll()) << "no ragdoll was asked for";
	EXPECT_FALSE(other->IsMarkedForDeletion());
}

TEST_F(CombatDeathTest, WhileTheChargedGravityGunIsOnAKilledNPCGoes)
{
	// Sets the global state that the charged gravity gun is judged by. The index is kept so that
	// the state can be switched off at the end, or later tests would lose their bodies too.
	int state = GlobalEntity_Add("super_phys_gun", "office1", GLOBAL_ON);
	// The handle turns null once the entity is deleted, while the plain pointer must not be used
	// after the ticks below.
	EHANDLE body = victim;
	victim->TakeDamage(CTakeDamageInfo(nullptr, nullptr, Vector(0, 0, 1), Vector(0, 0, 1), 200.0f, DMG_BULLET));
	EXPECT_FALSE(victim->IsRagdoll());
	// Removal is scheduled and not immediate, so a few ticks have to pass before the body is gone.
	RunTicks(10);
	EXPECT_EQ(body.Get(), nullptr) << "no body is left";
	GlobalEntity_SetState(state, GLOBAL_OFF);
}

TEST_F(CombatDeathTest, TheMeleeSweepHitsOnlyWhatTheAttackerHates)
{
	struct Case
	{
		const char* name;
		int disposition;
		bool damageAnyNPC;
		bool hit;
	};
	const Case cases[] = {
		{"hated", D_HT, false, true},   {"feared", D_FR, false, false},   {"liked", D_LI, false, false},
		{"neutral", D_NU, false, false}, {"liked, any NPC", D_LI, true, true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		CTestCharacter* target = Character(9, Vector(48, 0, 0));
		victim->AddEntityRelationship(target, c.disposition, 0);
		// The target stands 48 units ahead, within the reach of 70. Its distance is the same in
		// each case, so the result depends on the disposition and the last argument.
		CBaseEntity* struck = victim->CheckTraceHullAttackForward(70.0f, Vector(-8, -8, -8), Vector(8, 8, 8), 10,
																  DMG_CLUB, 1.0f, c.damageAnyNPC);
		EXPECT_EQ(struck, c.hit ? target : nullptr);
		EXPECT_EQ(target->GetHealth(), c.hit ? 90 : 100);
		// Removed at once, because the next case puts its target on the same spot and a leftover
		// would be struck as well.
		UTIL_RemoveImmediate(target);
	}

	// A crate in front is damaged and the sweep goes on to the enemy behind it.
	CTestEntity* crate = CreateTestEntity("crate");
	crate->SetSolid(SHAPE_BBOX);
	UTIL_SetSize(crate, Vector(-8, -8, 0), Vector(8, 8, 32));
	UTIL_SetOrigin(crate, Vector(30, 0, 0));
	crate->SetTakeDamage(DAMAGEABLE_YES);
	crate->SetHealth(50);
	CTestCharacter* enemy = Character(9, Vector(64, 0, 0));
	victim->AddEntityRelationship(enemy, D_HT, 0);
	// One swing does 10 damage to both: the crate goes from 50 to 40 and the enemy from 100 to 90.
	// The enemy is returned, not the crate that was met first.
	EXPECT_EQ(victim->CheckTraceHullAttackForward(80.0f, Vector(-8, -8, -8), Vector(8, 8, 8), 10, DMG_CLUB), enemy);
	EXPECT_EQ(crate->GetHealth(), 40);
	EXPECT_EQ(enemy->GetHealth(), 90);
}

namespace
{
// A car stand-in: solid, hurtable, with whoever sits in the driver's seat.
class CDrivenCrate : public CTestEntity
{
public:
	QV_CLASS(CDrivenCrate, CTestEntity);
	IServerVehicle* GetServerVehicle() override { return &m_seat; }
	struct Seat : CBaseServerVehicle
	{
		// Answers with the driver for whatever role is asked, so the tests need not set up
		// separate seats.
		CBasePlayer* GetPassenger(int) override { return driver; }
		CBasePlayer* driver = nullptr;
	} m_seat;
};
// Ties the class name to the class, so that CreateTestEntity can build the car by name.
QV_ENTITY_FACTORY(test_driven_crate, CDrivenCrate);
} // namespace

TEST_F(CombatDeathTest, TheMeleeSweepStrikesADrivenVehiclesDriver)
{
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().Clients().Connect(1, "Driver"));
	}
	CBasePlayer* driver = UTIL_GetLocalPlayer();
	ASSERT_NE(driver, nullptr);
	// Far outside the sweep, so the driver can be struck only by way of the car he sits in.
	driver->SetAbsOrigin(Vector(0, -400, 0));
	driver->SetTakeDamage(DAMAGEABLE_YES);
	driver->SetHealth(100);
	// The hatred is for the driver. The car has no relationship of its own, so a hit has to come
	// from looking up who drives it.
	victim->AddEntityRelationship(driver, D_HT, 0);
	auto* car = static_cast<CDrivenCrate*>(CreateTestEntity("car", "test_driven_crate"));
	car->SetSolid(SHAPE_BBOX);
	UTIL_SetSize(car, Vector(-8, -8, 0), Vector(8, 8, 32));
	UTIL_SetOrigin(car, Vector(40, 0, 0));
	car->SetTakeDamage(DAMAGEABLE_YES);
	car->SetHealth(50);
	car->m_seat.driver = driver;
	EXPECT_EQ(victim->CheckTraceHullAttackForward(70.0f, Vector(-8, -8, -8), Vector(8, 8, 8), 10, DMG_CLUB), driver);
	EXPECT_LT(driver->GetHealth(), 100);
	EXPECT_EQ(car->GetHealth(), 50) << "the driver takes the blow, not his car";

	car->m_seat.driver = nullptr;
	driver->SetHealth(100);
	EXPECT_EQ(victim->CheckTraceHullAttackForward(70.0f, Vector(-8, -8, -8), Vector(8, 8, 8), 10, DMG_CLUB), nullptr);
	// Without a driver the car is struck once by each of the two sweeps, 10 damage apiece, so 50
	// drops to 30. Nothing is returned, since a prop is not an enemy.
	EXPECT_EQ(car->GetHealth(), 30) << "an empty car is a prop to both sweeps";
	EXPECT_EQ(driver->GetHealth(), 100);
	qv::LogCapture quiet;
	// Disconnects the client the test made, so that no local player is left for the next test. The
	// log capture keeps the message out of the output.
	TestHost().Clients().Disconnect(1, "done");
}

TEST_F(CombatDeathTest, AFastHeavyObjectHurtsUnlessItIsTheGround)
{
	IPhysicsObject* body = PhysModelCreateBox(victim, Vector(-16, -16, 0), Vector(16, 16, 32), Vector(0, 0, 0), false);
	victim->VPhysicsSetObject(body);
	CTestEntity* crate = CreateTestEntity("crate");
	crate->SetMoveType(MOVETYPE_VPHYSICS);
	IPhysicsObject* crateBody = PhysModelCreateBox(crate, Vector(-8, -8, -8), Vector(8, 8, 8), Vector(-30, 0, 16), false);
	// The weight matters as much as the speed for impact damage, so it is fixed here and the hits
	// below differ by velocity.
	crateBody->SetMass(200.0f);
	crate->VPhysicsSetObject(crateBody);

	// Builds the collision event by hand and does not run the simulation. The victim sits at index
	// 0 and the crate at 1, matching the index passed on. Half the crate's speed is given to the
	// victim as its velocity after the hit.
	auto hit = [&](const Vector& crateVelocity)
	{
		gamevcollisionevent_t event;
		event.pObjects[0] = body;
		event.pObjects[1] = crateBody;
		event.pEntities[0] = victim;
		event.pEntities[1] = crate;
		event.isCollision = true;
		event.preVelocity[1] = crateVelocity;
		event.postVelocity[0] = crateVelocity * 0.5f;
		victim->VPhysicsShadowCollision(0, &event);
		// Damage from a collision waits in a queue until the frame ends. Without this call the
		// health would be unchanged and the first two checks would pass for the wrong reason.
		g_Collisions.PostSimulationFrame();
	};

	hit(Vector(10, 0, 0));
	EXPECT_EQ(victim->GetHealth(), 100) << "a slow push does nothing";
	victim->SetGroundEntity(crate);
	// The same speed as the last hit, so the ground entity is the one difference between the two.
	// The harmless hits come first, because the checks expect a health of exactly 100.
	hit(Vector(1500, 0, 0));
	EXPECT_EQ(victim->GetHealth(), 100) << "what it stands on does not hurt it";
	victim->SetGroundEntity(nullptr);
	hit(Vector(1500, 0, 0));
	EXPECT_LT(victim->GetHealth(), 100) << "a crate at 1500 units a second does";
}
