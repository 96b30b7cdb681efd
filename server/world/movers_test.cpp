// Pushers and toggle moves under the host: what a lift carries, what stops
// it, how its clock runs, and where its moves end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/convar_registry.h"
#include "platform/host/world/host_trace.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/world/basetoggle.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_test_util.h"
#include "server/entry/server_clock.h"

namespace
{
// One log, in order of arrival, shared by every test pusher. Tests compare it whole, so it has to
// be emptied between cases.
std::vector<std::string>& Blocks()
{
	static std::vector<std::string> events;
	return events;
}

// A box that moves by push and says when it is blocked and when it arrives.
class CTestPusher : public CBaseToggle
{
public:
	QV_CLASS(CTestPusher, CBaseToggle);
	void StartBlocked(CBaseEntity* other) override { Blocks().push_back(std::string("start:") + other->GetClassname()); }
	void Blocked(CBaseEntity* other) override { Blocks().push_back(std::string("blocked:") + other->GetClassname()); }
	void EndBlocked() override { Blocks().push_back("end"); }
	// Not an override: Lift hands it to SetMoveDone, so it is logged when a move reaches its end.
	void Arrived() { Blocks().push_back("arrived"); }
};
QV_ENTITY_FACTORY(test_pusher, CTestPusher);

class CTestRider : public CBaseEntity
{
public:
	QV_CLASS(CTestRider, CBaseEntity);
};
QV_ENTITY_FACTORY(test_rider, CTestRider);
// The same class under a second name, so the class name in the log tells a crate from a rider.
QV_ENTITY_FACTORY(test_crate, CTestRider);

float Tick() { return g_engineGlobals->interval_per_tick; }

// A floor at z = 0 and a ceiling whose underside is at z = 200, over x 0..400.
const char* kWorld = "-1000 -1000 -16  1000 1000 0    1\n"
					 "0 -1000 200      400 1000 216   1\n";

class PushTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		// The base set-up runs first, and the world is loaded into the host afterwards.
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().LoadWorld("maps/push.world", kWorld);
		Blocks().clear();
	}

	// A 64 x 64 x 16 lift with its top at z = top.
	CTestPusher* Lift(const Vector& centre, float top)
	{
		// The bounds run upwards from the origin for 16 units, so the origin goes 16 below the
		// wanted top. The z of centre is ignored.
		auto* lift = static_cast<CTestPusher*>(CBaseEntity::Create("test_pusher", Vector(centre.x, centre.y, top - 16), vec3_angle));
		lift->SetSolid(SHAPE_BBOX);
		lift->SetCollisionBounds(Vector(-32, -32, 0), Vector(32, 32, 16));
		lift->SetMoveType(MOVETYPE_PUSH);
		lift->SetMoveDone(&CTestPusher::Arrived);
		return lift;
	}

	static CBaseEntity* Box(const char* className, const Vector& origin, float half)
	{
		CBaseEntity* box = CBaseEntity::Create(className, origin, vec3_angle);
		box->SetSolid(SHAPE_BBOX);
		box->SetCollisionBounds(Vector(-half, -half, 0), Vector(half, half, 2 * half));
		// Flying boxes do not fall, so a change in height comes from the push and not from
		// gravity.
		box->SetMoveType(MOVETYPE_FLY);
		return box;
	}

	static CBaseEntity* RiderOn(CBaseEntity* lift, float half = 8.0f)
	{
		// Assumes the 16-unit height that Lift gives its box.
		Vector top = lift->GetAbsOrigin() + Vector(0, 0, 16);
		CBaseEntity* rider = Box("test_rider", top, half);
		// The ground link is set by hand, as no movement code has run yet to find it.
		rider->SetGroundEntity(lift);
		return rider;
	}
};
} // namespace

TEST_F(PushTest, ALiftCarriesItsRiderAndArrivesExactly)
{
	// At x = 600 the lift is clear of the ceiling, which ends at 400. Rising 100 units at 150 per
	// second takes about 0.67 seconds, well inside the 60 ticks at usual tick lengths.
	CTestPusher* lift = Lift(Vector(600, 0, 0), 16);
	CBaseEntity* rider = RiderOn(lift);
	lift->LinearMove(Vector(600, 0, 100), 150.0f);
	RunTicks(60);
	// Compared exactly: the move must end on its goal, not merely near it. The rider, starting at
	// 16, gets a small tolerance.
	EXPECT_EQ(lift->GetAbsOrigin(), Vector(600, 0, 100));
	EXPECT_EQ(lift->GetAbsVelocity(), vec3_origin);
	EXPECT_NEAR(rider->GetAbsOrigin().z, 116.0f, 0.01f);
	EXPECT_EQ(Blocks(), std::vector<std::string>{"arrived"});
}

TEST_F(PushTest, AnNPCRidingALiftIsToldItWasCarried)
{
	AddAITestGameFolder();
	CTestPusher* lift = Lift(Vector(600, 0, 0), 16);
	CAI_BaseNPC* npc = SpawnGenericNPC("rider", Vector(600, 0, 16));
	ASSERT_NE(npc, nullptr);
	npc->SetGroundEntity(lift);
	// Zero means no push has carried the NPC so far.
	EXPECT_EQ(npc->CarriedByPusherUntil(), 0.0f);
	lift->LinearMove(Vector(600, 0, 100), 150.0f);
	RunTicks(1);
	EXPECT_NEAR(npc->CarriedByPusherUntil(), Now() + 0.5f, 0.02f) << "half a second from the push";
}

TEST_F(PushTest, ABlockedLiftStaysAndIsToldOnceThenEveryTickThenWhenFree)
{
	// A crate on the lift meets the ceiling at z = 200.
	CTestPusher* lift = Lift(Vector(200, 0, 0), 16);
	// The crate is 32 high and starts at 16, so it touches the ceiling when its base reaches 168.
	// That holds the lift's origin to at most 152, far short of the 300 asked for.
	CBaseEntity* crate = Box("test_crate", Vector(200, 0, 16), 16);
	crate->SetGroundEntity(lift);
	lift->LinearMove(Vector(200, 0, 300), 300.0f);
	Vector stoppedAt;
	float clock = 0.0f;
	// Stops at the first logged event, so the positions and clock read below belong to the first
	// blocked tick.
	for (int tick = 0; tick < 60 && Blocks().empty(); ++tick)
		RunTicks(1);
	// The first blocked tick logs both the start and the regular report.
	ASSERT_EQ(Blocks(), (std::vector<std::string>{"start:test_crate", "blocked:test_crate"}));
	stoppedAt = lift->GetAbsOrigin();
	Vector crateAt = crate->GetAbsOrigin();
	clock = lift->m_flLocalTime;
	RunTicks(3);
	EXPECT_EQ(lift->GetAbsOrigin(), stoppedAt);
	EXPECT_EQ(crate->GetAbsOrigin(), crateAt);
	EXPECT_EQ(lift->m_flLocalTime, clock);
	// Two events from the first tick plus one for each of the three further ticks.
	EXPECT_EQ(Blocks().size(), 5u);
	EXPECT_EQ(Blocks().back(), "blocked:test_crate");

	UTIL_Remove(crate);
	RunTicks(2);
	// The sixth event is the release, and the move then goes on from where it stopped, with its
	// clock running again.
	EXPECT_EQ(Blocks()[5], "end");
	EXPECT_EQ(Blocks().size(), 6u);
	EXPECT_GT(lift->GetAbsOrigin().z, stoppedAt.z);
	EXPECT_GT(lift->m_flLocalTime, clock);
}

TEST_F(PushTest, PointSizedAndNonSolidRidersRideButNeverBlock)
{
	struct Row
	{
		const char* what;
		float half;
		int solidFlags;
	};
	// The first row has no size at all; the second has a full box whose flag makes it a volume
	// rather than an obstacle.
	const Row rows[] = {{"point-sized", 0.0f, 0}, {"volume contents", 8.0f, SOLIDF_VOLUME_CONTENTS}};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.what);
		Blocks().clear();
		CTestPusher* lift = Lift(Vector(200, 0, 0), 16);
		CBaseEntity* rider = RiderOn(lift, row.half);
		rider->AddSolidFlags(row.solidFlags);
		// At 190 the lift puts its rider's base at 206, inside the ceiling that starts at 200. An
		// ordinary box would have blocked it.
		lift->LinearMove(Vector(200, 0, 190), 300.0f);
		RunTicks(60);
		EXPECT_EQ(lift->GetAbsOrigin(), Vector(200, 0, 190));
		EXPECT_EQ(Blocks(), std::vector<std::string>{"arrived"});
		UTIL_Remove(lift);
		UTIL_Remove(rider);
		// Gives the removals a tick to take effect before the next row puts a lift in the same
		// place.
		RunTicks(1);
	}
}

TEST_F(PushTest, ATouchingChildMovesItsRoot)
{
	// The root stands clear beside the lift's path; its child reaches into it.
	CTestPusher* lift = Lift(Vector(600, 0, 0), 16);
	// The lift spans x 568 to 632. The root spans 692 to 708 and is never touched; the child spans
	// 612 to 628 and is met once the lift has risen 24 units.
	CBaseEntity* root = Box("test_rider", Vector(700, 0, 40), 8);
	CBaseEntity* child = Box("test_crate", Vector(620, 0, 40), 8);
	child->SetParent(root);
	lift->LinearMove(Vector(600, 0, 100), 150.0f);
	RunTicks(60);
	EXPECT_GT(root->GetAbsOrigin().z, 40.0f);
	// The child must keep its offset from the root, which shows that the pair moved as one.
	EXPECT_NEAR(child->GetAbsOrigin().x, 620.0f, 0.01f);
	EXPECT_NEAR(child->GetAbsOrigin().z - root->GetAbsOrigin().z, 0.0f, 0.01f);
}

TEST_F(PushTest, TurningAndTravellingAdvanceTheClockOnceByTheLargerStep)
{
	CTestPusher* lift = Lift(Vector(600, 0, 0), 16);
	lift->SetLocalVelocity(Vector(10, 0, 0));
	lift->SetLocalAngularVelocity(QAngle(0, 45, 0));
	// Far enough away that the move cannot end within the single tick measured here.
	lift->SetMoveDoneTime(5.0f);
	float before = lift->m_flLocalTime;
	RunTicks(1);
	// One tick, not two, even though both a turn and a travel step were made.
	EXPECT_NEAR(lift->m_flLocalTime - before, Tick(), 1e-5f);
	EXPECT_NEAR(lift->GetAbsOrigin().x, 600.0f + 10.0f * Tick(), 1e-3f);
	EXPECT_NEAR(lift->GetAbsAngles().y, 45.0f * Tick(), 1e-3f);
}

TEST_F(PushTest, AStillPusherStillReachesItsMoveDoneTime)
{
	CTestPusher* lift = Lift(Vector(600, 0, 0), 16);
	// With no velocity set, only the clock can bring the move to its end.
	lift->SetMoveDoneTime(0.1f);
	RunTicks(10);
	EXPECT_EQ(Blocks(), std::vector<std::string>{"arrived"});
}

// --- toggle moves -----------------------------------------------------------------------------

TEST_F(PushTest, AMoveToWhereItStandsArrivesAtOnce)
{
	CTestPusher* lift = Lift(Vector(600, 0, 0), 16);
	lift->LinearMove(lift->GetLocalOrigin(), 100.0f);
	// No tick has run, so the arrival must come from inside the LinearMove call.
	EXPECT_EQ(Blocks(), std::vector<std::string>{"arrived"});
	lift->AngularMove(lift->GetLocalAngles(), 100.0f);
	EXPECT_EQ(Blocks().size(), 2u);
	EXPECT_EQ(lift->m_movementType, 0);
}

TEST_F(PushTest, ATurnEndsExactlyOnItsAngles)
{
	CTestPusher* lift = Lift(Vector(600, 0, 0), 16);
	// The turn takes 100 / 33, about 3.03 seconds, which need not be a whole number of ticks, yet
	// the final angles are compared exactly.
	lift->AngularMove(QAngle(0, 100, 0), 33.0f);
	RunTicks(300);
	EXPECT_EQ(lift->GetLocalAngles(), QAngle(0, 100, 0));
	EXPECT_EQ(lift->GetLocalAngularVelocity(), vec3_angle);
	EXPECT_EQ(Blocks(), std::vector<std::string>{"arrived"});
}

TEST_F(PushTest, ASpeedThatIsNotPositiveAndFiniteStandsStill)
{
	const float speeds[] = {0.0f, -50.0f, NAN, INFINITY};
	for (float speed : speeds)
	{
		SCOPED_TRACE(speed);
		Blocks().clear();
		CTestPusher* lift = Lift(Vector(600, 0, 0), 16);
		lift->SetName(AllocPooledString("lift"));
		lift->LinearMove(Vector(600, 0, 100), speed);
		lift->AngularMove(QAngle(0, 90, 0), speed);
		RunTicks(20);
		EXPECT_EQ(lift->GetAbsOrigin(), Vector(600, 0, 0));
		EXPECT_EQ(lift->GetLocalAngles(), vec3_angle);
		// Such a move is refused outright: it does not even report an arrival.
		EXPECT_TRUE(Blocks().empty());
		UTIL_Remove(lift);
		RunTicks(1);
	}
}

TEST_F(PushTest, AxisDirAndAxisDeltaFollowTheSameFlags)
{
	struct Row
	{
		int flags;
		QAngle axis;
		float delta;
	};
	// The differences a - b are -9, -18 and -27, all distinct, so the result shows which component
	// was picked.
	const QAngle a(1, 2, 3), b(10, 20, 30);
	// No flag picks the second component, 0x40 the third and 0x80 the first. With both set, 0x40
	// wins.
	const Row rows[] = {{0, QAngle(0, 1, 0), -18}, {0x40, QAngle(0, 0, 1), -27}, {0x80, QAngle(1, 0, 0), -9},
						{0xC0, QAngle(0, 0, 1), -27}};
	for (const Row& row : rows)
	{
		CTestPusher* toggle = Lift(Vector(600, 0, 0), 16);
		toggle->m_spawnflags = row.flags;
		toggle->AxisDir();
		EXPECT_EQ(toggle->m_vecMoveAng, row.axis) << row.flags;
		EXPECT_EQ(CBaseToggle::AxisDelta(row.flags, a, b), row.delta) << row.flags;
	}
}
