// The floor turret under the in-process host: its spawn, the tip controller's
// limits, damage that pushes but never hurts, the pickup rules, being knocked
// over and set upright, a kicker told it stayed up, suppression, and a tipped
// turret saved and loaded.
#include "server/npc/npc_turret_floor.h"

#include <cfloat>
#include <cmath>
#include <string>

#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_test_util.h"
#include "server/ai/ai_memory.h"
#include "server/entity/entitylist.h"
#include "server/entry/entityfactory.h"
#include "server/entity/variant.h"
#include "server/npc/defences_test_util.h"
#include "server/npc/npc_combine.h"
#include "server/player/player.h"
#include "server/player/kr2_classes.h"
#include "shared/animation/activitylist.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
// Answers the turret's interactions and remembers the last.
class CKickerNPC : public CTestSampleNPC
{
public:
	// Registered below under a name of its own, so the kick test can create it by class name like
	// a level entity.
	QV_CLASS(CKickerNPC, CTestSampleNPC);
	// Claims each interaction without passing it to the base class, so the count and the last
	// sender are a full record of what reached the kicker.
	bool HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* source) override
	{
		m_lastInteraction = interactionType;
		m_lastSource = source;
		++m_interactions;
		return true;
	}
	int m_lastInteraction = 0;
	int m_interactions = 0;
	CBaseCombatCharacter* m_lastSource = nullptr;
};

class FloorTurretTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// The slab is 16 units thick with its top at z 0, the height at which the tests set their
		// turrets down.
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
	}
	void TearDown() override
	{
		// Only tests that called ConnectPlayer have a client to drop, and it goes before the base
		// class takes the level down.
		if (m_connected)
			TestHost().Clients().Disconnect(1, "done");
		EntityLevelTest::TearDown();
	}
	// Position, name and flags are set before DispatchSpawn so that the spawn sees them. Activate
	// is called by hand, since no level load does it here, and the log capture lives until the
	// return, covering both calls.
	CNPC_FloorTurret* MakeTurret(const Vector& origin, int flags = 0, const char* name = "turret")
	{
		auto* turret = static_cast<CNPC_FloorTurret*>(CreateEntityByName("npc_turret_floor"));
		turret->SetAbsOrigin(origin);
		turret->KeyValue("targetname", name);
		turret->KeyValue("spawnflags", std::to_string(flags).c_str());
		qv::LogCapture quiet;
		DispatchSpawn(turret);
		turret->Activate();
		return turret;
	}
	CBasePlayer* ConnectPlayer(const Vector& origin)
	{
		EXPECT_TRUE(TestHost().Clients().Connect(1, "Carrier"));
		m_connected = true;
		CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
		player->SetAbsOrigin(origin);
		// With no movement type the player stays exactly where a test puts it, so the distances
		// and angles in the pickup cases hold.
		player->SetMoveType(MOVETYPE_NONE);
		return player;
	}
	// Lays the turret's physics on its side (roll 90) and holds it there: the host's physics
	// would stand a box lying on its side back up.
	static void KnockOver(CNPC_FloorTurret* turret)
	{
		IPhysicsObject* physics = turret->VPhysicsGetObject();
		// Motion is off before the new position is set, so no physics step can act on the turret
		// in between.
		physics->EnableMotion(false);
		physics->SetPosition(turret->GetAbsOrigin() + Vector(0, 0, 12), QAngle(0, 0, 90), true);
		Vector zero(0, 0, 0);
		physics->SetVelocity(&zero, &zero);
		// The thinks read the entity's own angles, not the physics object's, so both are turned.
		// Roll 90 gives an up axis with z = 0, well below the 0.5 that counts as set upright
		// again.
		turret->SetAbsAngles(QAngle(0, 0, 90));
	}
	// Undoes KnockOver: motion comes back on, x and y are kept, and z returns to the floor so the
	// 12-unit lift is not carried over. The up axis then has z = 1, which the tipped and inactive
	// thinks take as upright.
	static void StandUp(CNPC_FloorTurret* turret)
	{
		IPhysicsObject* physics = turret->VPhysicsGetObject();
		physics->EnableMotion(true);
		physics->SetPosition(Vector(turret->GetAbsOrigin().x, turret->GetAbsOrigin().y, 0), QAngle(0, 0, 0), true);
		Vector zero(0, 0, 0);
		physics->SetVelocity(&zero, &zero);
		turret->SetAbsAngles(QAngle(0, 0, 0));
	}
	// The turret's stage is the think function it currently holds, so the tests follow its
	// progress by comparing that pointer, cast to the base think type as the entity stores it.
	static bool Thinks(CBaseEntity* entity, void (CNPC_FloorTurret::*think)())
	{
		return entity->GetThink() == static_cast<BASEPTR>(think);
	}
	static bool Input(CBaseEntity* entity, const char* name)
	{
		variant_t none;
		return entity->AcceptInput(name, nullptr, nullptr, none, 0);
	}
	// Shots are counted by the sounds they play. The count runs on, so the knock-over tests take a
	// reading first and compare against it.
	static int Shots() { return SoundsPlayed("floorturret/shotsounds"); }
	bool m_connected = false;
};
} // namespace
QV_ENTITY_FACTORY(test_turret_kicker, CKickerNPC);

// Flags 0 must come out of the spawn with 0x20 set and the turret searching by itself. Only 0x40
// leaves it in DisabledThink, where it also belongs to no side and so classifies as CLASS_NONE.
TEST_F(FloorTurretTest, SpawnAlwaysAutoStartsMakesItsPhysicsAndATipController)
{
	struct Case
	{
		int flags;
		void (CNPC_FloorTurret::*think)();
		int classify;
	} cases[] = {
		{0, &CNPC_FloorTurret::AutoSearchThink, CLASS_COMBINE},
		{0x20, &CNPC_FloorTurret::AutoSearchThink, CLASS_COMBINE},
		{0x40, &CNPC_FloorTurret::DisabledThink, CLASS_NONE},
	};
	for (const Case& c : cases)
	{
		CNPC_FloorTurret* turret = MakeTurret(Vector(0, 0, 0), c.flags);
		EXPECT_TRUE(turret->m_spawnflags & SF_FLOOR_TURRET_AUTOACTIVATE) << c.flags;
		EXPECT_TRUE(Thinks(turret, c.think)) << c.flags;
		EXPECT_EQ(turret->Classify(), c.classify);
		EXPECT_EQ(turret->GetHealth(), 100);
		EXPECT_EQ(turret->GetTakeDamage(), DAMAGEABLE_EVENTS_ONLY);
		ASSERT_NE(turret->VPhysicsGetObject(), nullptr);
		CTurretTipController* controller = turret->TipController();
		ASSERT_NE(controller, nullptr);
		EXPECT_NE(controller->Controller(), nullptr) << "attached at once";
		EXPECT_TRUE(controller->IsActive());
		UTIL_Remove(turret);
		// Removal is carried out at the end of a tick, so one has to pass before the controller,
		// removed by the turret's UpdateOnRemove, is gone from the count.
		RunTicks(1);
		EXPECT_EQ(CountEntitiesOfClass("floorturret_tipcontroller"), 0) << "goes with its turret";
	}
	EXPECT_NE(g_interactionTurretStillStanding, 0);
}

// Calls Simulate directly with hand-set motion and runs no ticks, so time stands still throughout.
// That is why the drop rows must come last: the two-second window opened by the first of them
// never runs out for the rows after it.
TEST_F(FloorTurretTest, TheTipControllerPushesBackALeanWithinItsLimits)
{
	CNPC_FloorTurret* turret = MakeTurret(Vector(0, 0, 0));
	CTurretTipController* controller = turret->TipController();
	IPhysicsObject* physics = turret->VPhysicsGetObject();
	// Simulate caps its acceleration at limit / dt, here 25 / 0.015 = 1667 degrees per second
	// squared. Multiplying by dt again gives the change of spin in one step, which is what the
	// limits in the table are compared with.
	const float dt = 0.015f;
	struct Case
	{
		float roll;
		float speed, spin;
		bool dropped, suspended;
		float limit; // 0: no push at all
	} cases[] = {
		{30.0f, 0.0f, 0.0f, false, false, 25.0f},
		{30.0f, 301.0f, 0.0f, false, false, 0.0f}, // in flight
		{30.0f, 0.0f, 91.0f, false, false, 0.0f},  // tumbling
		{30.0f, 0.0f, 0.0f, false, true, 0.0f},	   // suspended after a club
		{0.5f, 0.0f, 0.0f, false, false, 25.0f},
		// Within 2 s of a friendly drop (these last: the drop time stays set).
		{30.0f, 0.0f, 0.0f, true, false, 45.0f},
		{30.0f, 301.0f, 91.0f, true, false, 45.0f}, // caught even in flight
	};
	for (const Case& c : cases)
	{
		physics->SetPosition(Vector(0, 0, 0), QAngle(0, 0, c.roll), true);
		// 301 and 91 lie just above the cutoffs of 300 units and 90 degrees per second, so each of
		// these rows is turned away by its own test.
		Vector velocity(c.speed, 0, 0), spin(0, 0, c.spin);
		physics->SetVelocity(&velocity, &spin);
		// A null player counts as a friendly one, so this sets the drop time two seconds ahead
		// without a client.
		if (c.dropped)
			turret->OnPhysGunDrop(nullptr, 0);
		// Written directly rather than through Suspend, so a row that is not suspended also clears
		// what the row before it left.
		controller->m_flSuspendTime = c.suspended ? TestNow() + 2.0f : 0.0f;
		// The linear part starts non-zero to show that Simulate clears it rather than leaving the
		// caller's value.
		Vector linear(1, 1, 1), angular;
		const simresult_e result = controller->Simulate(controller->Controller(), physics, dt, linear, angular);
		if (c.limit == 0.0f)
		{
			EXPECT_EQ(result, SIM_NOTHING) << c.roll << " " << c.speed << " " << c.spin;
		}
		else
		{
			EXPECT_EQ(result, SIM_LOCAL_ACCELERATION) << c.roll;
			EXPECT_EQ(linear, Vector(0, 0, 0));
			EXPECT_LE(angular.Length() * dt, c.limit + 0.01f) << c.roll << " " << c.dropped;
			// A roll to the right is turned back about the turret's own forward axis.
			EXPECT_LT(angular.x, 0.0f) << c.roll;
			// With this dt the cap is reached from a lean of 25 * 0.015 = 0.375 degrees, or 0.675
			// after a friendly drop, so the exact check applies to the 30-degree rows with a wide
			// margin.
			if (c.roll > 10.0f)
			{
				EXPECT_NEAR(angular.Length() * dt, c.limit, 0.01f) << "a large lean is pushed at the limit";
			}
		}
	}
	// Upright it asks for nothing.
	Vector angular = ComputeAngularVelocityToAlignAxes(Vector(0, 0, 1), Vector(0, 0, 1), Vector(0, 0, 0), 1, 100, 50);
	// Parallel axes have a zero cross product, so the function returns before its spring or
	// damping is worked out.
	EXPECT_EQ(angular, Vector(0, 0, 0));
}

// Each hit carries 500 damage against 100 health, and the health must not move. What differs
// between the types is only whether the tip controller is suspended, which 0x80 and 0x04 do and
// the other two do not.
TEST_F(FloorTurretTest, DamageNeverHurtsItButPushesOpensAndAClubLoosensTheController)
{
	struct Case
	{
		int type;
		bool suspends;
	} cases[] = {{0x80, true}, {0x04, true}, {0x40, false}, {0x02 | 0x20000000, false}};
	for (const Case& c : cases)
	{
		CNPC_FloorTurret* turret = MakeTurret(Vector(0, 0, 0));
		RunTicks(2);
		Vector zero(0, 0, 0);
		// Any motion left from settling on the floor is cleared, so the velocity read afterwards
		// comes from the hit alone.
		turret->VPhysicsGetObject()->SetVelocity(&zero, &zero);
		// The turret faces along +x, so a force along +x comes from behind and passes the rule
		// that stops bullets from the front.
		CTakeDamageInfo hit(nullptr, nullptr, Vector(3000, 0, 0), turret->WorldSpaceCenter(), 500.0f, c.type);
		turret->TakeDamage(hit);
		EXPECT_EQ(turret->GetHealth(), 100) << c.type;
		Vector velocity;
		turret->VPhysicsGetObject()->GetVelocity(&velocity, nullptr);
		EXPECT_GT(velocity.x, 0.0f) << "pushed from behind: " << c.type;
		EXPECT_EQ(turret->TipController()->SuspendTime() > TestNow(), c.suspends) << c.type;
		UTIL_Remove(turret);
		RunTicks(1);
	}
	// Closed and idle, a hit opens it.
	CNPC_FloorTurret* closed = MakeTurret(Vector(0, 0, 0));
	// The closed pose is forced, so the hit is tested against it without waiting for a search to
	// time out. The check after it makes sure the activity was really taken.
	closed->SetActivity(ActivityList_IndexForName("ACT_FLOOR_TURRET_CLOSED_IDLE"));
	ASSERT_EQ(closed->GetActivity(), ActivityList_IndexForName("ACT_FLOOR_TURRET_CLOSED_IDLE"));
	CTakeDamageInfo tap(nullptr, nullptr, 1.0f, 0x1);
	closed->TakeDamage(tap);
	EXPECT_TRUE(Thinks(closed, &CNPC_FloorTurret::Deploy));
}

// Calls VPhysicsTakeDamage directly, so only the push is tested. Its cutoff is a dot product of
// -0.85 with the forward axis: (-1000, 0, 0) gives -1 and is refused, while (-1000, 1000, 0) gives
// -0.71 and still pushes.
TEST_F(FloorTurretTest, BulletsAndBoltsFromTheFrontDoNotPushIt)
{
	CNPC_FloorTurret* turret = MakeTurret(Vector(0, 0, 0));
	CBaseEntity* bolt = CreateTestEntity(nullptr);
	// The rule looks at the inflictor's class name alone, so a plain entity under that name is
	// enough of a bolt.
	bolt->SetClassname("crossbow_bolt");
	struct Case
	{
		int type;
		CBaseEntity* inflictor;
		Vector force;
		bool pushed;
	} cases[] = {
		{0x2, nullptr, Vector(-1000, 0, 0), false}, // into its face
		{0x2, nullptr, Vector(1000, 0, 0), true},	 // in the back
		{0x2, nullptr, Vector(-1000, 1000, 0), true}, // a glancing shot
		{0x1, bolt, Vector(-1000, 0, 0), false},
		{0x40, nullptr, Vector(-1000, 0, 0), true}, // a blast pushes from anywhere
	};
	for (const Case& c : cases)
	{
		Vector zero(0, 0, 0);
		turret->VPhysicsGetObject()->SetVelocity(&zero, &zero);
		CTakeDamageInfo hit(c.inflictor, nullptr, c.force, turret->WorldSpaceCenter(), 5.0f, c.type);
		const int result = turret->VPhysicsTakeDamage(hit);
		Vector velocity;
		turret->VPhysicsGetObject()->GetVelocity(&velocity, nullptr);
		EXPECT_EQ(velocity.LengthSqr() > 0.0f, c.pushed) << c.type << " " << c.force.x << " " << c.force.y;
		EXPECT_EQ(result, c.pushed ? 1 : 0);
	}
}

// A grab is refused only when the player is hated, farther off than the reach and within 60
// degrees of the gun's forward axis. Each allowed row breaks one of these conditions or is a punt;
// the last stands about 412 units away, but its dot product is only 100 / 412 = 0.24.
TEST_F(FloorTurretTest, AHostileTurretRefusesAGrabFromInFrontAtRangeButIsAlwaysPunted)
{
	CNPC_FloorTurret* turret = MakeTurret(Vector(0, 0, 0));
	CBasePlayer* player = ConnectPlayer(Vector(400, 0, 0));
	struct Case
	{
		Vector at;
		int disposition;
		int reason;
		bool allowed;
	} cases[] = {
		{Vector(400, 0, 0), D_HT, 0, false},  // in front, beyond 250
		{Vector(-400, 0, 0), D_HT, 0, true},  // behind
		{Vector(200, 0, 0), D_HT, 0, true},	  // in front, within reach
		{Vector(400, 0, 0), D_HT, 1, true},	  // a punt
		{Vector(400, 0, 0), D_LI, 0, true},	  // a friend
		{Vector(100, 400, 0), D_HT, 0, true}, // off to the side
	};
	for (const Case& c : cases)
	{
		player->SetAbsOrigin(c.at);
		// Set again for each row, because the relationship from the row before would otherwise
		// still decide.
		turret->AddEntityRelationship(player, c.disposition, 0);
		EXPECT_EQ(turret->AllowPickup(player, c.reason), c.allowed)
			<< c.at.x << "," << c.at.y << " disposition " << c.disposition << " reason " << c.reason;
	}
	// A hostile turret is never held at carry angles; a friendly one on its side is.
	turret->AddEntityRelationship(player, D_HT, 0);
	EXPECT_FALSE(turret->WantsCarryAngles(player));
	turret->AddEntityRelationship(player, D_LI, 0);
	turret->OnPhysGunPickup(player, 0);
	EXPECT_TRUE(turret->IsCarriedByPlayer());
	// The pickup has just stamped the influence time, so the player counts as attacker for any
	// window from zero up.
	EXPECT_EQ(turret->HasPhysicsAttacker(1.0f), player);
	turret->OnPhysGunDrop(player, 0);
	EXPECT_FALSE(turret->IsCarriedByPlayer());
	EXPECT_NEAR(turret->PlayerDropTime(), TestNow() + 2.0f, 0.001f) << "a friend's drop is settled gently";
}

// Follows one fall from start to end: PreThink hands over to TippedThink, which fires wildly,
// closes and reports, then InactiveThink waits for the turret to be stood up. Each wait is
// bounded, so a stage that never comes fails the test rather than hanging it.
TEST_F(FloorTurretTest, KnockedOverItThrashesClosesReportsOnceAndComesBackWhenSetUpright)
{
	CDefenceTally* tally = MakeDefenceTally();
	CNPC_FloorTurret* turret = MakeTurret(Vector(0, 0, 0));
	NoteOutput(turret, "OnTipped");
	RunTicks(5);
	KnockOver(turret);
	const int before = Shots();
	ASSERT_TRUE(RunTicksUntil([&] { return Thinks(turret, &CNPC_FloorTurret::TippedThink); }, 0.5f));
	EXPECT_EQ(turret->GetLifeState(), LIFESTATE_DEAD);
	EXPECT_EQ(turret->GetState(), NPC_STATE_DEAD);
	EXPECT_FALSE(turret->TipController()->IsActive());
	// The tilt is tested before the base class is asked, so a null NPC gets no further than that.
	EXPECT_FALSE(turret->CanBeAnEnemyOf(nullptr));
	const float thrashEnd = turret->ThrashTime();
	// The thrash lasts a random 2 to 2.5 seconds from the think that saw the fall. The lower bound
	// gives way a little because the test reads it after that think has run.
	EXPECT_GE(thrashEnd - TestNow(), 1.95f);
	EXPECT_LE(thrashEnd - TestNow(), 2.5f);
	const float thrashStart = TestNow();
	RunTicksUntil([&] { return TestNow() >= thrashEnd; }, 3.0f);
	const float seconds = thrashEnd - thrashStart;
	const int shots = Shots() - before;
	// A shot on every 0.05-second think, whole ticks apart.
	EXPECT_GE(shots, static_cast<int>(seconds * 14.0f)) << "about 20 a second";
	// With a tick of 0.015 seconds, thinks fall three or four ticks apart, which makes 22.2 or
	// 16.7 shots a second. The factors 14 and 23 lie on either side, so a thrash of two seconds
	// must give from 28 to 47 shots.
	EXPECT_LE(shots, static_cast<int>(seconds * 23.0f) + 1);
	ASSERT_TRUE(RunTicksUntil([&] { return Thinks(turret, &CNPC_FloorTurret::InactiveThink); }, 3.0f));
	// More ticks pass after the closing, to show that lying there does not fire the output again.
	RunTicks(30);
	EXPECT_EQ(tally->Count("OnTipped"), 1);
	EXPECT_EQ(turret->EyeState(), TURRET_EYE_DEAD);
	EXPECT_EQ(turret->GetCollisionGroup(), 1);

	StandUp(turret);
	// InactiveThink looks only once a second, so the wait must be longer than that. It ends in
	// Deploy because ReturnToLife turns the turret on.
	ASSERT_TRUE(RunTicksUntil([&] { return Thinks(turret, &CNPC_FloorTurret::Deploy); }, 1.5f));
	EXPECT_EQ(turret->GetLifeState(), LIFESTATE_ALIVE);
	EXPECT_TRUE(turret->TipController()->IsActive());
	EXPECT_EQ(turret->GetCollisionGroup(), 0);
	// Being set upright is not a tipping, so the count must not have moved.
	EXPECT_EQ(tally->Count("OnTipped"), 1);
}

// A disabled turret skips TippedThink altogether: DisabledThink looks every half second, reports
// the fall itself and then stops thinking. Hence the short time limit, the unchanged shot count
// and the null think at the end.
TEST_F(FloorTurretTest, ADisabledTurretKnockedOverReportsWithinHalfASecondWithoutFiring)
{
	CDefenceTally* tally = MakeDefenceTally();
	CNPC_FloorTurret* turret = MakeTurret(Vector(0, 0, 0), 0x40);
	NoteOutput(turret, "OnTipped");
	RunTicks(40);
	const int before = Shots();
	KnockOver(turret);
	const float knocked = TestNow();
	ASSERT_TRUE(RunTicksUntil([&] { return tally->Count("OnTipped") == 1; }, 0.6f));
	EXPECT_LE(TestNow() - knocked, 0.55f);
	EXPECT_EQ(Shots(), before);
	EXPECT_EQ(turret->GetThink(), nullptr);
}

TEST_F(FloorTurretTest, AKickThatLeavesItStandingIsAnsweredAfterThreeSecondsAndTippingDropsTheNotice)
{
	// The kick's id is taken when the soldier class first registers.
	UTIL_Remove(CreateEntityByName("npc_combine_s"));
	RunTicks(1);
	ASSERT_NE(CNPC_Combine::g_interactionCombineKick, 0);
	// The same kick is given twice, once with the turret left standing and once with it knocked
	// over straight afterwards, so only the tipping can account for the difference.
	for (bool tip : {false, true})
	{
		CNPC_FloorTurret* turret = MakeTurret(Vector(0, 0, 0), 0, tip ? "tipped" : "standing");
		auto* kicker = static_cast<CKickerNPC*>(CreateEntityByName("test_turret_kicker"));
		kicker->SetAbsOrigin(Vector(-60, 0, 0));
		{
			qv::LogCapture quiet;
			DispatchSpawn(kicker);
		}
		RunTicks(2);
		EXPECT_TRUE(turret->HandleInteraction(CNPC_Combine::g_interactionCombineKick, nullptr, kicker));
		EXPECT_EQ(turret->LastNPCToKickMe(), kicker);
		EXPECT_EQ(turret->GetHealth(), 100);
		if (tip)
			KnockOver(turret);
		// The notice is due three seconds after the kick, so half a second is left for the next
		// think to send it. In the tipped round the full time passes without one.
		RunTicksUntil([&] { return kicker->m_interactions > 0; }, 3.5f);
		if (tip)
		{
			// PreThink returns before it comes to the notice once the turret lies on its side, and
			// TippedThink forgets the kicker when it has closed.
			EXPECT_EQ(kicker->m_interactions, 0);
		}
		else
		{
			EXPECT_EQ(kicker->m_lastInteraction, g_interactionTurretStillStanding);
			EXPECT_EQ(kicker->m_lastSource, turret);
			EXPECT_EQ(turret->LastNPCToKickMe(), nullptr);
		}
		UTIL_Remove(turret);
		UTIL_Remove(kicker);
		RunTicks(1);
	}
}

// The angle is taken from the gun's height of 58, not from the floor. At 400 units a rise of 150
// is about 21 degrees and valid, while 250 is about 32 degrees and falls outside the limit, upward
// or downward alike.
TEST_F(FloorTurretTest, TargetsFarAboveOrBelowItsPitchAreNotValid)
{
	CNPC_FloorTurret* turret = MakeTurret(Vector(0, 0, 0));
	RunTicks(2);
	struct Case
	{
		float height;
		bool valid;
	} cases[] = {{0.0f, true}, {150.0f, true}, {250.0f, false}, {-250.0f, false}};
	for (const Case& c : cases)
	{
		// 400 units away: 28 degrees is a rise of about 213 units.
		CAI_BaseNPC* target = SpawnGenericNPC(nullptr, Vector(400, 0, 58 - 72 + c.height));
		// Hated in every row, so a refusal can only come from the pitch.
		turret->AddEntityRelationship(target, D_HT, 0);
		EXPECT_EQ(turret->IsValidEnemy(target), c.valid) << c.height;
		UTIL_Remove(target);
	}
}

TEST_F(FloorTurretTest, AnEnemyThatTheLookLosesEndsTheSuppressionAndItClosesFiveSecondsLater)
{
	CNPC_FloorTurret* turret = MakeTurret(Vector(0, 0, 0));
	CAI_BaseNPC* target = SpawnGenericNPC("prey", Vector(300, 0, 0));
	turret->AddEntityRelationship(target, D_HT, 0);
	// The turret starts closed, so the wait has to cover noticing the target and opening as well.
	ASSERT_TRUE(RunTicksUntil([&] { return Thinks(turret, &CNPC_FloorTurret::ActiveThink); }, 4.0f));
	RunTicks(20);
	EXPECT_GT(Shots(), 0);
	// A wall 16 units thick, 600 wide and 300 high rises halfway between the turret at x 0 and its
	// target at x 300. It cuts the line of sight without moving or removing the enemy.
	TestHost().EngineTrace().AddWorldBox(Vector(150, -300, -16), Vector(166, 300, 300), 1);
	ASSERT_TRUE(RunTicksUntil([&] { return Thinks(turret, &CNPC_FloorTurret::SuppressThink); }, 0.5f));
	// Both later times are measured from here, the moment the turret began firing at the place
	// where it last saw its enemy.
	const float lost = TestNow();
	EXPECT_NE(turret->EnemyLKP().x, FLT_MAX);
	ASSERT_TRUE(RunTicksUntil([&] { return Thinks(turret, &CNPC_FloorTurret::SearchThink); }, 2.5f));
	EXPECT_LE(TestNow() - lost, 0.35f) << "the look no longer finds it: back to searching at once";
	ASSERT_TRUE(RunTicksUntil([&] { return Thinks(turret, &CNPC_FloorTurret::Retire); }, 6.0f));
	// The search lasts five seconds. The lower bound leaves room for ticks, and the six-second
	// wait above sets the upper one.
	EXPECT_GE(TestNow() - lost, 4.8f);
}

// PreThink returns true while the bit is set, and the think that called it stops without setting a
// next time. A turret caught this way has nothing left to wake it, so clearing the bit is not
// enough and an input has to start it again.
TEST_F(FloorTurretTest, WithTheAIDisabledItsUprightThinksStopUntilAnInput)
{
	CNPC_FloorTurret* turret = MakeTurret(Vector(0, 0, 0));
	RunTicks(10);
	CAI_BaseNPC::m_nDebugBits |= bits_debugDisableAI;
	// Long enough for the think already scheduled to run and stop, so the tick read next is one
	// that has passed.
	RunTicks(30);
	const int tick = turret->GetNextThinkTick();
	RunTicks(30);
	EXPECT_EQ(turret->GetNextThinkTick(), tick) << "no further think scheduled";
	// The bits are static and shared by all NPCs, so the flag is cleared here before it can reach
	// other tests.
	CAI_BaseNPC::m_nDebugBits &= ~bits_debugDisableAI;
	RunTicks(30);
	EXPECT_EQ(turret->GetNextThinkTick(), tick) << "it does not resume by itself";
	Input(turret, "Enable");
	RunTicks(10);
	EXPECT_GT(turret->GetNextThinkTick(), tick);
}

TEST_F(FloorTurretTest, ATippedTurretIsSavedAndLoadedStillLyingInactive)
{
	CNPC_FloorTurret* turret = MakeTurret(Vector(0, 0, 0), 0, "tipsy");
	RunTicks(5);
	KnockOver(turret);
	ASSERT_TRUE(RunTicksUntil([&] { return Thinks(turret, &CNPC_FloorTurret::InactiveThink); }, 6.0f));
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	// The reload makes new entities, so the turret is looked up by its name and the old pointer is
	// not used again.
	auto* restored = dynamic_cast<CNPC_FloorTurret*>(gEntList.FindEntityByName(nullptr, "tipsy"));
	ASSERT_NE(restored, nullptr);
	EXPECT_TRUE(Thinks(restored, &CNPC_FloorTurret::InactiveThink));
	EXPECT_NE(restored->GetLifeState(), LIFESTATE_ALIVE) << "the death handling ran as it closed";
	EXPECT_EQ(restored->GetState(), NPC_STATE_DEAD);
	EXPECT_EQ(restored->EyeState(), TURRET_EYE_DEAD);
	EXPECT_NE(restored->EyeGlow(), nullptr);
	ASSERT_NE(restored->TipController(), nullptr);
	// The motion controller is a saved field of its own. On load, Activate finds it present and
	// only points it back at the new entity.
	EXPECT_NE(restored->TipController()->Controller(), nullptr);
	EXPECT_LT(std::fabs(restored->GetAbsAngles().z), 180.0f);
	// At a tick of 0.015 seconds these are 1.05 seconds, just over the interval of InactiveThink,
	// so it runs after the load and still finds the turret down.
	RunTicks(70);
	EXPECT_TRUE(Thinks(restored, &CNPC_FloorTurret::InactiveThink)) << "still lying there";
}

