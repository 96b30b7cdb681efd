// The energy ball under the host: its states, what its bounces keep and
// count, what it steers at, what its hits do, and how it ends.
#include <gtest/gtest.h>

#include <string>

#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/animation/combat_test_util.h"
#include "server/energy/ball_field.h"
#include "server/energy/combine_ball.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/effects/sprite.h"
#include "server/physics/physics_collision.h"
#include "server/physics/props_test_util.h"
#include "server/player/player.h"
#include "shared/entity/entity_consts.h"
#include "shared/sound/soundenvelope.h"

namespace
{
// Stands in for the contact data the physics engine hands over with a collision, so the tests can
// bounce a ball without simulating one. The fixture below launches a ball with RifleBall, puts a
// Character in its way and calls Collide, which fills in this contact and passes the event
// straight to the ball. The ball queues its new velocity instead of setting it during the
// collision, so a test reads the result through Applied. Timed behaviour is tested by running the
// host's clock to just before and just after the moment in question.
class CBallContact final : public IPhysicsCollisionData
{
public:
	void GetSurfaceNormal(Vector& out) override { out = normal; }
	void GetContactPoint(Vector& out) override { out = point; }
	void GetContactSpeed(Vector& out) override { out = vec3_origin; }
	Vector point;
	Vector normal{0.0f, 0.0f, 1.0f};
};

class CombineBallTest : public PropLogicTest
{
protected:
	void SetUp() override
	{
		PropLogicTest::SetUp();
		RunTicks(2);
	}
	static float Now() { return g_engineGlobals->curtime; }

	// The defaults matter to the numbers in the tests: speed 1000 along +x, radius 10, mass 150
	// and a life of 2 seconds. The owner decides whose ball it is; a null owner gives a ball that
	// belongs to neither a player nor an NPC.
	CPropCombineBall* RifleBall(CBaseEntity* owner, const Vector& velocity = Vector(1000, 0, 0))
	{
		return static_cast<CPropCombineBall*>(SpawnCombineBall(Vector(0, 0, 200), velocity, 10.0f, 150.0f, 2.0f, owner));
	}
	// Makes a solid, damageable character with 100 health, so lost health can be read directly as
	// damage. The relation is the class the ball's target choice compares; a test that needs a
	// player sets m_bPlayer itself afterwards.
	CTestCharacter* Character(const Vector& origin, bool npc, int relation = 0, const char* className = nullptr)
	{
		auto* who = static_cast<CTestCharacter*>(CreateEntityByName("test_character"));
		DispatchSpawn(who);
		who->m_bNPC = npc;
		who->m_class = relation;
		who->SetAbsOrigin(origin);
		who->SetSolid(SHAPE_BBOX);
		who->SetCollisionBounds(Vector(-16, -16, 0), Vector(16, 16, 72));
		who->SetTakeDamage(DAMAGEABLE_YES);
		who->SetHealth(100);
		who->AddFlag(npc ? FL_NPC : 0);
		// The entity must be created and spawned as test_character, so the name that the ball's
		// checks look at is put on only afterwards.
		if (className)
			who->SetClassname(className);
		return who;
	}
	// One collision of the ball with other (null: the world), arriving at pre and leaving at post.
	void Collide(CPropCombineBall* ball, CBaseEntity* other, const Vector& pre, const Vector& post)
	{
		// Slot 0 is the ball throughout, which is why the collision is delivered with index 0 and
		// only the velocities of slot 0 are filled in. The world has neither an entity nor a
		// physics object here, so both stay null for it.
		gamevcollisionevent_t event;
		event.pObjects[0] = ball->VPhysicsGetObject();
		event.pObjects[1] = other ? other->VPhysicsGetObject() : nullptr;
		event.pEntities[0] = ball;
		event.pEntities[1] = other;
		event.preVelocity[0] = pre;
		event.postVelocity[0] = post;
		event.isCollision = true;
		m_contact.point = ball->GetAbsOrigin();
		event.pInternalData = &m_contact;
		ball->VPhysicsCollision(0, &event);
	}
	// Applies what the collision queued and answers the ball's velocity.
	Vector Applied(CPropCombineBall* ball)
	{
		// The collision only queues the velocity. Without this update the physics object would
		// still answer with the one it had before the bounce.
		g_Collisions.FrameUpdate();
		Vector velocity;
		ball->VPhysicsGetObject()->GetVelocity(&velocity, nullptr);
		return velocity;
	}
	CBallContact m_contact;
};
} // namespace

TEST_F(CombineBallTest, RadiusIsClampedAndTheBallFlagsAreRecognised)
{
	struct Row
	{
		// The radius is held between 1 and 12: 0.5 is raised to 1, 20 is cut to 12, and both
		// limits themselves pass unchanged.
		float asked, stored;
	} rows[] = {{0.5f, 1.0f}, {1.0f, 1.0f}, {6.0f, 6.0f}, {12.0f, 12.0f}, {20.0f, 12.0f}};
	auto* ball = static_cast<CPropCombineBall*>(CreateEntityByName("prop_combine_ball"));
	for (const Row& row : rows)
	{
		ball->SetBallRadius(row.asked);
		EXPECT_EQ(ball->m_flRadius, row.stored) << row.asked;
	}
	UTIL_Remove(ball);

	CPropCombineBall* rifle = RifleBall(nullptr);
	ASSERT_NE(rifle, nullptr);
	EXPECT_TRUE(IsCombineBallEntity(rifle));
	EXPECT_TRUE(IsWeaponFiredCombineBall(rifle));
	// Being weapon-fired is a mark on the ball and not a matter of how it was made, so clearing it
	// changes the answer for the same entity.
	rifle->MarkWeaponFired(false);
	EXPECT_FALSE(IsWeaponFiredCombineBall(rifle));
	EXPECT_FALSE(IsCombineBallEntity(m_probe));

	// An NPC's ball sits in the NPC ball group and is no "combine ball" to the NPCs' checks.
	CPropCombineBall* npcBall = RifleBall(Character(Vector(500, 0, 0), true));
	EXPECT_EQ(npcBall->GetCollisionGroup(), kNpcBallCollisionGroup);
	EXPECT_FALSE(IsCombineBallEntity(npcBall));
}

TEST_F(CombineBallTest, ARifleBallFliesThrownAtItsSpeedAndExplodesAtTheEndOfItsLife)
{
	CPropCombineBall* ball = RifleBall(nullptr);
	ASSERT_NE(ball, nullptr);
	ASSERT_NE(ball->VPhysicsGetObject(), nullptr);
	EXPECT_EQ(ball->State(), BALL_STATE_THROWN);
	EXPECT_FLOAT_EQ(ball->m_flSpeed, 1000.0f);
	EXPECT_TRUE(ball->m_bLaunched);
	EXPECT_TRUE(ball->m_bEmit);
	EXPECT_FLOAT_EQ(ball->VPhysicsGetObject()->GetMass(), 150.0f);
	EXPECT_TRUE(ball->VPhysicsGetObject()->GetGameFlags() & 0x0100);
	EXPECT_NE(ball->GlowTrail(), nullptr);

	// The two runs enclose the 2-second life: at 1.9 s the ball still emits, at 2.1 s it has
	// exploded. m_bEmit serves the tests as the sign that a ball has not blown up yet.
	RunFor(1.9f);
	EXPECT_TRUE(ball->m_bEmit);
	RunFor(0.2f);
	EXPECT_FALSE(ball->m_bEmit) << "exploded after its 2 s";
	// The entity is deleted during the next run, so it has to be watched through a handle; the raw
	// pointer must not be used after that.
	EHANDLE handle = ball;
	RunFor(0.6f);
	EXPECT_EQ(handle.Get(), nullptr) << "removed half a second after the explosion";
}

TEST_F(CombineBallTest, BouncesKeepTheSpeedAndOnlyOneIn025SecondsCounts)
{
	CPropCombineBall* ball = RifleBall(nullptr);
	// The kept speed is the larger of the stored and the arriving one, and the bounce supplies
	// only the direction. Arriving at 800 with 1000 stored, a rebound of (-300, 0, 0) becomes
	// (-1000, 0, 0).
	ball->m_flSpeed = 1000.0f;
	// Slower in: the kept speed stays. Faster in: it grows.
	Collide(ball, nullptr, Vector(800, 0, 0), Vector(-300, 0, 0));
	EXPECT_NEAR(Applied(ball).x, -1000.0f, 0.5f);
	EXPECT_EQ(ball->m_nBounceCount, 1);
	// Arriving at 1200 raises the stored speed, so the rebound of 400 along +y leaves at 1200.
	Collide(ball, nullptr, Vector(1200, 0, 0), Vector(0, 400, 0));
	EXPECT_NEAR(Applied(ball).y, 1200.0f, 0.5f) << "the second collision keeps the speed too";
	EXPECT_EQ(ball->m_nBounceCount, 1) << "but does not count within 0.25 s";
	// 0.3 s passes the 0.25 s limit, so the next bounce counts again. It arrives at only 500 and
	// still leaves at the 1200 gained before.
	RunFor(0.3f);
	Collide(ball, nullptr, Vector(0, 0, -500), Vector(0, 0, 500));
	EXPECT_EQ(ball->m_nBounceCount, 2);
	EXPECT_NEAR(Applied(ball).z, 1200.0f, 0.5f);
}

TEST_F(CombineBallTest, HitsFollowWhoFiredTheBallAndWhatItStruck)
{
	// A strider, or anything a strider owns, ends the ball at once and takes nothing.
	{
		CPropCombineBall* ball = RifleBall(nullptr);
		CTestCharacter* strider = Character(Vector(100, 0, 200), true, 0, "npc_strider");
		Collide(ball, strider, Vector(1000, 0, 0), Vector(-1000, 0, 0));
		EXPECT_FALSE(ball->m_bEmit);
		EXPECT_EQ(strider->GetHealth(), 100);
		EXPECT_FALSE(strider->GetFlags() & FL_DISSOLVING);

		CPropCombineBall* second = RifleBall(nullptr);
		CTestCharacter* part = Character(Vector(100, 0, 200), false);
		// The part is no NPC and has no strider's name, so only its owner can make the ball end
		// here.
		part->SetOwnerEntity(strider);
		Collide(second, part, Vector(1000, 0, 0), Vector(-1000, 0, 0));
		EXPECT_FALSE(second->m_bEmit);
	}
	// An NPC's ball hurts at most every 0.1 s and never dissolves.
	{
		CTestCharacter* shooter = Character(Vector(-400, 0, 0), true, 0, "npc_shooter");
		CPropCombineBall* ball = RifleBall(shooter);
		CTestCharacter* victim = Character(Vector(100, 0, 200), true);
		Collide(ball, victim, Vector(1000, 0, 0), Vector(-1000, 0, 0));
		// One hit from an NPC's ball costs 15 health: 100 becomes 85, and 70 after the next hit
		// that is allowed to hurt.
		EXPECT_EQ(victim->GetHealth(), 85);
		Collide(ball, victim, Vector(1000, 0, 0), Vector(-1000, 0, 0));
		EXPECT_EQ(victim->GetHealth(), 85) << "within 0.1 s";
		RunFor(0.12f);
		Collide(ball, victim, Vector(1000, 0, 0), Vector(-1000, 0, 0));
		EXPECT_EQ(victim->GetHealth(), 70);
		EXPECT_FALSE(victim->GetFlags() & FL_DISSOLVING);
		// The mark that turns a ball to sphere search stays unset, since this ball hurt its victim
		// without dissolving it.
		EXPECT_FALSE(ball->m_bStruckEntity);
	}
	// A thrown ball dissolves an NPC and turns to sphere search; a non-NPC is not dissolved.
	{
		CPropCombineBall* ball = RifleBall(nullptr);
		CTestCharacter* victim = Character(Vector(100, 0, 200), true);
		Collide(ball, victim, Vector(1000, 0, 0), Vector(-1000, 0, 0));
		EXPECT_TRUE(victim->GetFlags() & FL_DISSOLVING);
		EXPECT_TRUE(ball->m_bStruckEntity);

		CPropCombineBall* other = RifleBall(nullptr);
		CTestCharacter* crate = Character(Vector(100, 50, 200), false);
		Collide(other, crate, Vector(1000, 0, 0), Vector(-1000, 0, 0));
		EXPECT_FALSE(crate->GetFlags() & FL_DISSOLVING);
		EXPECT_FALSE(other->m_bStruckEntity);

		CTestCharacter* shielded = Character(Vector(100, -50, 200), true);
		// The victim is an NPC like the one dissolved above, so the refusal can only come from
		// this flag.
		shielded->AddEFlags(EFLAG_NO_DISSOLVE);
		EXPECT_FALSE(other->DisintegrateVictim(shielded));
	}
}

TEST_F(CombineBallTest, APlayersBallSeeksOnlyNpcsThatAreNotItsFriends)
{
	CTestCharacter* player = Character(Vector(-400, 0, 0), false, 1);
	player->m_bPlayer = true;
	CPropCombineBall* ball = RifleBall(player);
	// Clears the rifle's mark, so the ball is judged as one the player himself sent off.
	ball->MarkWeaponFired(false);
	// Each refused row differs from the accepted enemy in one property, so a failure points at the
	// rule that broke.
	struct Row
	{
		const char* what;
		bool npc;
		int relation;
		int flags;
		const char* className;
		bool accepted;
	} rows[] = {
		{"an enemy NPC", true, 9, 0, nullptr, true},
		{"the player's class", true, 1, 0, nullptr, false},
		{"class 2", true, 2, 0, nullptr, false},
		{"class 3", true, 3, 0, nullptr, false},
		{"not to be targeted", true, 9, 0x20, nullptr, false},
		{"not an NPC", false, 9, 0, nullptr, false},
		{"a strider", true, 9, 0, "npc_strider", false},
	};
	float y = -300.0f;
	for (const Row& row : rows)
	{
		// Each candidate stands 80 units further along y, from -220 to 260, so their boxes, 32
		// units wide, do not overlap.
		CTestCharacter* who = Character(Vector(300, y += 80.0f, 200), row.npc, row.relation, row.className);
		who->AddFlag(row.flags);
		EXPECT_EQ(ball->IsSeekCandidate(who), row.accepted) << row.what;
	}
	CTestCharacter* dead = Character(Vector(300, 400, 200), true, 9);
	dead->SetLifeState(LIFESTATE_DYING);
	EXPECT_FALSE(ball->IsSeekCandidate(dead));

	// An NPC's ball takes players and NPCs of any class but its owner's.
	CTestCharacter* shooter = Character(Vector(-400, 300, 0), true, 9, "npc_shooter");
	CPropCombineBall* npcBall = RifleBall(shooter);
	// The player is accepted without being an NPC, while the last character below, neither player
	// nor NPC, is refused.
	EXPECT_TRUE(npcBall->IsSeekCandidate(player));
	EXPECT_FALSE(npcBall->IsSeekCandidate(Character(Vector(0, 500, 0), true, 9, "npc_shooter")));
	EXPECT_FALSE(npcBall->IsSeekCandidate(Character(Vector(0, 600, 0), false, 9)));
}

TEST_F(CombineBallTest, AfterAKillOnlyARifleBallOrTheSeekSettingSearchesAround)
{
	// The target lies behind the bounce's side but within the search sphere, off the 15-degree cone.
	for (int seekKill : {0, 1})
	{
		// Of the four combinations only a ball without the rifle's mark, with the setting off,
		// must fly straight on.
		for (bool rifle : {true, false})
		{
			CPropCombineBall* ball = RifleBall(nullptr);
			ball->MarkWeaponFired(rifle);
			// Set by hand in place of a first kill; this is the state in which the ball may search
			// all around itself.
			ball->m_bStruckEntity = true;
			cvar->FindVar("sk_combineball_seek_kill")->SetValueInt(seekKill);
			// Seen from the ball at (0, 0, 200) the target lies about 51 degrees off the +x
			// rebound, so the narrow cone cannot find it.
			CTestCharacter* target = Character(Vector(200, 250, 170), true, 9);
			Collide(ball, nullptr, Vector(-1000, 0, 0), Vector(1000, 0, 0));
			const Vector velocity = Applied(ball);
			const bool seeks = rifle || seekKill;
			// A ball that does not seek leaves along +x with no y part, while one turned toward
			// the target gets several hundred units of it. The total speed must stay 1000 either
			// way.
			EXPECT_EQ(velocity.y > 100.0f, seeks) << "rifle " << rifle << ", seek " << seekKill;
			EXPECT_NEAR(velocity.Length(), 1000.0f, 1.0f);
			// Both are removed and a tick is run so that no target left from this round can be
			// found in the next one.
			UTIL_Remove(target);
			UTIL_Remove(ball);
			RunTicks(1);
		}
	}
	// The setting outlives the test, so it is put back for those that follow.
	cvar->FindVar("sk_combineball_seek_kill")->SetValueInt(0);
}

TEST_F(CombineBallTest, HeldTheWhineRisesAfter7SecondsAndItExplodesAt8)
{
	CTestCharacter* player = Character(Vector(-400, 0, 0), false, 1);
	player->m_bPlayer = true;
	CPropCombineBall* ball = RifleBall(nullptr);
	// Reason 0 is a grab that holds the ball, while reason 1, used in later tests, is a punt that
	// sends it straight off. The null player shows that neither depends on having one.
	ball->OnPhysGunPickup(nullptr, 0);
	EXPECT_EQ(ball->State(), BALL_STATE_HELD);
	EXPECT_TRUE(ball->m_bHeld);
	EXPECT_FALSE(ball->m_bLaunched);
	EXPECT_FLOAT_EQ(ball->VPhysicsGetObject()->GetMass(), 20.0f);
	ASSERT_NE(ball->HoldingSound(), nullptr);
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	// 6.9 s is well past the rifle's 2 seconds and just short of the moment the pitch starts to
	// rise.
	RunFor(6.9f);
	EXPECT_TRUE(ball->m_bEmit) << "the rifle's lifetime no longer counts";
	EXPECT_FLOAT_EQ(controller.GetPitch(ball->HoldingSound()), 100.0f);
	// Now 7.5 s into the hold the pitch is on its way up; the next run reaches 8.1 s, past the
	// explosion, which also gives up the holding sound.
	RunFor(0.6f);
	EXPECT_GT(controller.GetPitch(ball->HoldingSound()), 100.0f);
	RunFor(0.6f);
	EXPECT_FALSE(ball->m_bEmit);
	EXPECT_EQ(ball->HoldingSound(), nullptr);
}

TEST_F(CombineBallTest, AThrowLeavesAt1500ForFourSecondsAndAPuntKeepsItsSpeed)
{
	CTestCharacter* player = Character(Vector(-400, 0, 0), false, 1);
	player->m_bPlayer = true;
	CPropCombineBall* ball = RifleBall(nullptr);
	ball->OnPhysGunPickup(nullptr, 0);
	ball->OnPhysGunDrop(nullptr, 3);
	EXPECT_EQ(ball->State(), BALL_STATE_THROWN);
	EXPECT_FLOAT_EQ(ball->m_flSpeed, 1500.0f);
	EXPECT_TRUE(ball->m_bLaunched);
	EXPECT_FALSE(ball->m_bHeld);
	// Passing through the cannon takes the rifle's mark away, and with it the search after a kill
	// that the mark alone would grant.
	EXPECT_FALSE(ball->WasWeaponLaunched());
	EXPECT_EQ(ball->GetCollisionGroup(), kBallCollisionGroup);
	EXPECT_TRUE(ball->VPhysicsGetObject()->GetGameFlags() & 0x0200);
	// The throw starts a new life of four seconds, enclosed by the checks at 3.9 s and 4.1 s.
	RunFor(3.9f);
	EXPECT_TRUE(ball->m_bEmit);
	RunFor(0.2f);
	EXPECT_FALSE(ball->m_bEmit);

	// A punt takes the speed the ball has.
	CPropCombineBall* punted = RifleBall(nullptr, Vector(0, 0, 300));
	punted->ChangeState(BALL_STATE_FIELD);
	// With the stored speed at zero, the 300 expected below can only have been read from the
	// physics object.
	punted->m_flSpeed = 0.0f;
	const Vector up(0, 0, 300), still(0, 0, 0);
	punted->VPhysicsGetObject()->SetVelocity(&up, &still);
	punted->OnPhysGunPickup(nullptr, 1);
	EXPECT_EQ(punted->State(), BALL_STATE_THROWN);
	EXPECT_NEAR(punted->m_flSpeed, 300.0f, 1.0f);
}

TEST_F(CombineBallTest, FadeAndRespawnRemovesARifleBallWithoutARespawnAndExplodeEndsIt)
{
	CPropCombineBall* ball = RifleBall(nullptr);
	EHANDLE handle = ball;
	Fire(ball, "FadeAndRespawn");
	// The ball stops being solid as soon as the input arrives, before its removal, so nothing can
	// strike it while it fades.
	EXPECT_FALSE(ball->IsSolid());
	RunFor(0.2f);
	EXPECT_EQ(handle.Get(), nullptr);

	CPropCombineBall* other = RifleBall(nullptr);
	CBaseEntity* trail = other->GlowTrail();
	ASSERT_NE(trail, nullptr);
	EHANDLE trailHandle = trail;
	Fire(other, "Explode");
	EXPECT_FALSE(other->m_bEmit);
	RunFor(0.6f);
	EXPECT_EQ(trailHandle.Get(), nullptr) << "the trail goes with the ball";

	// A trail removed on its own leaves the ball nothing to touch.
	CPropCombineBall* third = RifleBall(nullptr);
	UTIL_Remove(third->GlowTrail());
	RunTicks(1);
	EXPECT_EQ(third->GlowTrail(), nullptr);
	// Nothing is compared from here on: picking up, throwing and fading must simply run through
	// with the trail's handle empty.
	third->OnPhysGunPickup(nullptr, 0);
	third->OnPhysGunDrop(nullptr, 3);
	Fire(third, "FadeAndRespawn");
	RunFor(0.2f);
}

TEST_F(CombineBallTest, ABallWithoutAPhysicsObjectStillLivesAndEnds)
{
	// Makes the physics engine refuse the sphere, so the ball exists without a physics object and
	// each state change must cope with a null one.
	HostConsole().ExecuteLine("host_physics_refuse_spheres 1");
	CPropCombineBall* ball = RifleBall(nullptr);
	ASSERT_NE(ball, nullptr);
	EXPECT_EQ(ball->VPhysicsGetObject(), nullptr);
	EXPECT_EQ(ball->State(), BALL_STATE_THROWN);
	ball->OnPhysGunPickup(nullptr, 0);
	ball->OnPhysGunDrop(nullptr, 2);
	// The punt leaves the ball thrown, and its four seconds count from here.
	ball->OnPhysGunPickup(nullptr, 1);
	RunFor(0.5f);
	EHANDLE handle = ball;
	// 4.7 s after the punt covers both the four seconds of flight and the half second between
	// explosion and removal.
	RunFor(4.2f);
	EXPECT_EQ(handle.Get(), nullptr) << "the thrown ball's four seconds still end it";
}

TEST_F(CombineBallTest, AThrowLeavesAlongThePlayersBodyFacingNotHisEyes)
{
	{
		qv::LogCapture quiet;
		TestHost().Clients().Connect(1, "Player");
	}
	CBasePlayer* player = UTIL_GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	// The body faces +x, the eyes look back along -x: the spread of 55 degrees keeps
	// every throw on the body's side.
	for (int i = 0; i < 8; ++i)
	{
		player->SetAbsAngles(QAngle(0, 0, 0));
		player->PlayerData()->v_angle = QAngle(0, 180, 0);
		CPropCombineBall* ball = RifleBall(nullptr);
		ball->OnPhysGunPickup(player, 0);
		ball->OnPhysGunDrop(player, 2);
		Vector velocity;
		// Read without Applied, because a throw sets the velocity at once; only collisions queue
		// it.
		ball->VPhysicsGetObject()->GetVelocity(&velocity, nullptr);
		EXPECT_NEAR(velocity.Length(), 1500.0f, 1.0f);
		EXPECT_GT(velocity.x, 0.0f) << "throw " << i;
		UTIL_Remove(ball);
	}
}
