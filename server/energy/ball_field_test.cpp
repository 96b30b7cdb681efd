// The ball field under the host: when its balls come, how disabling holds
// them, what replaces a lost ball, the grab and catch rules, and its saved
// pending-ball times.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "server/energy/ball_field.h"
#include "server/energy/combine_ball.h"
#include "server/entity/entitylist.h"
#include "server/entry/util.h"
#include "server/physics/physics_collision.h"
#include "server/physics/props_test_util.h"
#include "shared/entity/datadesc.h"
#include "shared/entity/saverecord_test_util.h"
#include "shared/entity/saverestore.h"
#include "shared/entity/saverestore_ops.h"

namespace
{
using FieldLines = std::vector<std::string>;

// A field 200 wide, 100 deep and 400 high; one with no width.
const char* kFieldWorld = "*1 0 0 0  200 100 400  0\n"
						  "*2 0 0 0  0 100 400  0\n";

// The fixture loads the two-model world for each test and creates fields whose four ball outputs
// all go to the probe, so Heard() lists what fired and in which order.
class BallFieldTest : public PropLogicTest
{
protected:
	void SetUp() override
	{
		PropLogicTest::SetUp();
		TestHost().EngineTrace().LoadWorld("maps/ballfield.world", kFieldWorld);
		RunTicks(2);
	}
	static float Now() { return g_engineGlobals->curtime; }
	// The keys are taken by value, so the additions stay out of the caller's list. Each output
	// passes its own name as the parameter, which is why Heard() reads "field:OnBallGrabbed".
	CFuncCombineBallSpawner* Field(KeyList keys, const char* model = "*1")
	{
		keys.push_back({"model", model});
		keys.push_back({"OnBallGrabbed", "probe,Hear,OnBallGrabbed"});
		keys.push_back({"OnBallReinserted", "probe,Hear,OnBallReinserted"});
		keys.push_back({"OnLastBallGrabbed", "probe,Hear,OnLastBallGrabbed"});
		keys.push_back({"OnFirstBallReinserted", "probe,Hear,OnFirstBallReinserted"});
		return static_cast<CFuncCombineBallSpawner*>(Make("func_combine_ball_spawner", "field", keys));
	}
	// Walks the entity list and skips balls that have stopped emitting. BlowUp() clears m_bEmit
	// but leaves the entity for another half second, so without this test an exploded ball would
	// still be counted.
	static std::vector<CPropCombineBall*> Balls()
	{
		std::vector<CPropCombineBall*> balls;
		for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "prop_combine_ball"); e;
			 e = gEntList.FindEntityByClassname(e, "prop_combine_ball"))
			if (static_cast<CPropCombineBall*>(e)->m_bEmit)
				balls.push_back(static_cast<CPropCombineBall*>(e));
		return balls;
	}
	static int BallCount() { return static_cast<int>(Balls().size()); }
	// Runs until the number of balls reaches count; answers the time taken (or -1 after limit seconds).
	float TimeUntilBalls(int count, float limit)
	{
		const float start = Now();
		while (Now() - start < limit)
		{
			// The count is tested before a tick is run, so a count already reached answers 0. The
			// time runs from this call, and calls in a row therefore measure the gaps between
			// balls.
			if (BallCount() >= count)
				return Now() - start;
			RunTicks(1);
		}
		return -1.0f;
	}
};
} // namespace

TEST_F(BallFieldTest, BallsComeOneSecondApartWithoutSpeedsTheFirstAfterATenth)
{
	CFuncCombineBallSpawner* field = Field({{"ballcount", "3"}});
	ASSERT_NE(field, nullptr);
	EXPECT_EQ(field->PendingBalls(), 3);
	EXPECT_NEAR(TimeUntilBalls(1, 2.0f), 0.1f, 0.03f);
	// Each wait starts where the last one ended. The balls come about 0.1, 1.0 and 2.0 s after the
	// field is made, so this wait is 1.0 - 0.1 = 0.9 s and the next a full second.
	EXPECT_NEAR(TimeUntilBalls(2, 2.0f), 0.9f, 0.1f);
	EXPECT_NEAR(TimeUntilBalls(3, 2.0f), 1.0f, 0.05f);
	EXPECT_EQ(field->PendingBalls(), 0);
	for (CPropCombineBall* ball : Balls())
	{
		EXPECT_EQ(ball->State(), BALL_STATE_FIELD);
		EXPECT_EQ(ball->Spawner(), field);
		EXPECT_EQ(ball->m_flRadius, 12.0f) << "the field's 20 is clamped by the ball";
		EXPECT_GE(ball->GetAbsOrigin().x, 0.0f);
		EXPECT_LE(ball->GetAbsOrigin().x, 200.0f);
	}
}

TEST_F(BallFieldTest, SpacingFollowsTheSpeedsAndNeverBecomesInfinite)
{
	struct Row
	{
		const char* count;
		const char* minSpeed;
		const char* maxSpeed;
		int pending;
		float second; // the second entry's delay after the first
		int kept;     // the count the field keeps
	} rows[] = {
		// (400 - 2 x 20) / 150 / 2
		{"2", "100", "200", 2, 1.2f, 2},
		// Speeds that cancel out: the 1 s spacing, not a division by zero.
		{"2", "-100", "100", 2, 1.0f, 2},
		// A negative count holds no balls and is kept as the map gives it.
		{"-3", "100", "200", 0, 0.0f, -3},
	};
	for (const Row& row : rows)
	{
		CFuncCombineBallSpawner* field =
			Field({{"ballcount", row.count}, {"minspeed", row.minSpeed}, {"maxspeed", row.maxSpeed}});
		// This must stop the test on a mismatch, because the loop and the comparison below index
		// the pending times.
		ASSERT_EQ(field->PendingBalls(), row.pending) << row.minSpeed << ".." << row.maxSpeed;
		for (int i = 0; i < field->PendingBalls(); ++i)
			EXPECT_TRUE(std::isfinite(field->m_BallRespawnTime[i]));
		if (row.pending == 2)
		{
			// For speeds 100 to 200 the mean is 150. The height of 400 less 20 at each end leaves
			// 360, which takes 2.4 s to cross, and two balls share that: 1.2 s apart. For -100 to
			// 100 the mean is 0, so the fixed second applies.
			EXPECT_NEAR(field->m_BallRespawnTime[1] - field->m_BallRespawnTime[0], row.second, 0.001f)
				<< row.minSpeed << ".." << row.maxSpeed;
		}
		EXPECT_EQ(field->m_nBallCount, row.kept);
		EXPECT_EQ(field->m_nBallsRemainingInField, row.kept);
		// The field goes before the next row starts, so that rows don't run with two fields in the
		// same volume.
		UTIL_Remove(field);
		RunTicks(1);
	}
}

TEST_F(BallFieldTest, DisablingHoldsWhatIsLeftOfEachDelayUntilEnabled)
{
	// Starting disabled: nothing until "Enable", then the first at once and the next a second later.
	CFuncCombineBallSpawner* idle = Field({{"ballcount", "2"}, {"spawnflags", "4096"}});
	EXPECT_FALSE(idle->IsEnabled());
	RunFor(3.0f);
	EXPECT_EQ(BallCount(), 0);
	Fire(idle, "Enable");
	EXPECT_LE(TimeUntilBalls(1, 1.0f), 0.11f);
	EXPECT_NEAR(TimeUntilBalls(2, 2.0f), 1.0f, 0.1f);
	UTIL_Remove(idle);
	// BallCount() counts emitting balls from whichever field made them, so those of the first
	// field must go too or they would spoil the counts below.
	for (CPropCombineBall* ball : Balls())
		UTIL_Remove(ball);
	RunTicks(1);

	// Disabled 1.5 s before the third ball and enabled 10 s later: the third comes 1.5 s after "Enable".
	CFuncCombineBallSpawner* field = Field({{"ballcount", "3"}});
	// At 0.5 s the first ball is out, the second has about 0.5 s left and the third about 1.5 s.
	// These remainders are what "Disable" has to hold.
	RunFor(0.5f);
	EXPECT_EQ(BallCount(), 1);
	Fire(field, "Disable");
	RunFor(10.0f);
	EXPECT_EQ(BallCount(), 1);
	Fire(field, "Enable");
	EXPECT_NEAR(TimeUntilBalls(2, 3.0f), 0.5f, 0.11f);
	// Measured from the second ball's arrival: 0.5 s and then 1.0 s make the 1.5 s after "Enable".
	EXPECT_NEAR(TimeUntilBalls(3, 3.0f), 1.0f, 0.11f);
}

TEST_F(BallFieldTest, ALostBallIsReplacedAfterTheRespawnTime)
{
	struct Row
	{
		const char* respawn;
		float replacedAfter; // -1: never
	} rows[] = {{"-1", -1.0f}, {"0", 4.0f}, {"2", 2.0f}};
	for (const Row& row : rows)
	{
		CFuncCombineBallSpawner* field = Field({{"ballcount", "1"}, {"ballrespawntime", row.respawn}});
		ASSERT_EQ(TimeUntilBalls(1, 1.0f) >= 0.0f, true);
		// "Explode" ends in BlowUp(), which stops the ball emitting straight away, so the count
		// below is 0 without running a tick.
		Fire(Balls()[0], "Explode");
		EXPECT_EQ(BallCount(), 0);
		// The limit of 6 s lies well past the longest delay expected, 4 s, so -1 here means that
		// no replacement was coming.
		const float took = TimeUntilBalls(1, 6.0f);
		if (row.replacedAfter < 0.0f)
			EXPECT_LT(took, 0.0f) << row.respawn;
		else
			EXPECT_NEAR(took, row.replacedAfter, 0.11f) << row.respawn;
		UTIL_Remove(field);
		for (CPropCombineBall* ball : Balls())
			UTIL_Remove(ball);
		RunTicks(1);
	}
}

TEST_F(BallFieldTest, GrabbingAndCatchingFireTheirOutputsAndFollowTheCatchRules)
{
	CFuncCombineBallSpawner* field = Field({{"ballcount", "1"}, {"spawnflags", "8192"}});
	ASSERT_GE(TimeUntilBalls(1, 1.0f), 0.0f);
	CPropCombineBall* ball = Balls()[0];
	// The field's own spawn flag has to reach the ball, since the ball tests it when it hits
	// something in the field.
	EXPECT_TRUE(ball->m_spawnflags & SF_COMBINE_BALL_BOUNCING_IN_SPAWNER);

	ball->OnPhysGunPickup(nullptr, 0);
	RunTicks(1);
	EXPECT_EQ(Heard(), (FieldLines{"field:OnBallGrabbed", "field:OnLastBallGrabbed"}));
	EXPECT_EQ(field->BallsInField(), 0);
	// A second pickup without a catch in between. The ball remembers that it has reported its
	// grab, so the two lines heard before stay the total.
	ball->OnPhysGunPickup(nullptr, 0);
	RunTicks(1);
	EXPECT_EQ(Heard().size(), 2u) << "told once";

	// Thrown back at once: not caught; half a second after it left the field: caught.
	ball->OnPhysGunDrop(nullptr, 3);
	Heard().clear();
	field->GrabBallTouch(ball);
	EXPECT_EQ(field->BallsInField(), 0);
	// The half second counts from the pickup that took the ball out of the field. The drop changes
	// held to thrown and doesn't restart it.
	RunFor(0.6f);
	field->GrabBallTouch(ball);
	RunTicks(1);
	EXPECT_EQ(field->BallsInField(), 1);
	EXPECT_EQ(Heard(), (FieldLines{"field:OnBallReinserted", "field:OnFirstBallReinserted"}));
	EXPECT_EQ(ball->GetOwnerEntity(), nullptr);
	RunFor(0.5f);
	EXPECT_EQ(ball->State(), BALL_STATE_FIELD) << "braked and back in play";

	// Full again: another thrown ball is left alone, and so is a rifle's.
	CPropCombineBall* stray = static_cast<CPropCombineBall*>(
		SpawnCombineBall(Vector(100, 50, 200), Vector(0, 0, 100), 10.0f, 150.0f, 5.0f, nullptr));
	// Waiting past the half second leaves the full field as the reason for refusing the ball.
	RunFor(0.6f);
	Heard().clear();
	field->GrabBallTouch(stray);
	EXPECT_TRUE(Heard().empty());
	// Now there is room and enough time has passed, so what is left to refuse the ball is its mark
	// as fired by a weapon.
	field->m_nBallsRemainingInField = 0;
	field->GrabBallTouch(stray);
	EXPECT_TRUE(Heard().empty()) << "a rifle's ball is never caught";
}

TEST_F(BallFieldTest, AZeroWidthVolumeIsRemoved)
{
	CFuncCombineBallSpawner* field = Field({{"ballcount", "3"}}, "*2");
	// A handle reads as null once its entity is gone, whereas the plain pointer would dangle after
	// the tick.
	EHANDLE handle = field;
	RunTicks(1);
	EXPECT_EQ(handle.Get(), nullptr);
	// A working field would have brought balls at about 0.1 and 1.0 s, so 1.5 s is long enough to
	// show that none come.
	RunFor(1.5f);
	EXPECT_EQ(BallCount(), 0);
}

TEST_F(BallFieldTest, PendingBallTimesSurviveASaveAndADamagedCountIsRefused)
{
	CFuncCombineBallSpawner* field = Field({{"ballcount", "3"}, {"spawnflags", "4096"}});
	ASSERT_EQ(field->PendingBalls(), 3);
	ISaveRestoreOps* ops = GetBallRespawnTimeSaveOps();
	CUtlVector<float> times;
	for (float t : {0.0f, 1.5f, 2.25f})
		times.AddToTail(t);
	SaveRestoreFieldInfo_t info = {&times, nullptr, nullptr};

	CTestSaveRecord record;
	{
		CSave save(record.Get());
		ops->Save(info, &save);
	}
	const std::vector<uint8_t> written = record.Written();
	int32_t savedCount = 0;
	memcpy(&savedCount, written.data(), sizeof(savedCount));
	EXPECT_EQ(savedCount, 3) << "the count leads as 32 bits";

	struct Row
	{
		const char* what;
		int32_t count;
		int expected;
	} rows[] = {{"as saved", 3, 3}, {"beyond the block", 1000, 0}, {"negative", -2, 0}, {"none", 0, 0}};
	for (const Row& row : rows)
	{
		std::vector<uint8_t> bytes = written;
		// Just the leading count is overwritten. The three times after it stay intact, so each row
		// tests how that count alone is judged.
		memcpy(bytes.data(), &row.count, sizeof(row.count));
		CTestSaveRecord reread;
		reread.Load(bytes);
		CUtlVector<float> restored;
		// The list starts with a stale entry, so a refused or zero count must also empty it and
		// not merely add nothing.
		restored.AddToTail(99.0f);
		SaveRestoreFieldInfo_t into = {&restored, nullptr, nullptr};
		CRestore restore(reread.Get());
		ops->Restore(into, &restore);
		ASSERT_EQ(restored.Count(), row.expected) << row.what;
		// Even with a count of 1000 the reader may not run past the end of the block.
		EXPECT_LE(restore.GetReadPos(), static_cast<int>(bytes.size())) << row.what;
		for (int i = 0; i < row.expected; ++i)
			EXPECT_FLOAT_EQ(restored[i], times[i]) << row.what;
	}
}

TEST_F(BallFieldTest, AFieldBallReboundsBetweenTheFacesOrFadesWithoutTheReboundFlag)
{
	struct Row
	{
		const char* flags;
		bool rebounds;
	} rows[] = {{"8192", true}, {"0", false}};
	for (const Row& row : rows)
	{
		CFuncCombineBallSpawner* field =
			Field({{"ballcount", "1"}, {"spawnflags", row.flags}, {"OnBallHitTopSide", "probe,Hear,top"},
				   {"OnBallHitBottomSide", "probe,Hear,bottom"}});
		ASSERT_GE(TimeUntilBalls(1, 1.0f), 0.0f);
		CPropCombineBall* ball = Balls()[0];
		Heard().clear();
		for (int hit = 0; hit < 2; ++hit)
		{
			gamevcollisionevent_t event;
			event.pObjects[0] = ball->VPhysicsGetObject();
			event.pEntities[0] = ball;
			// Both hits carry the same velocities, yet top and then bottom is expected: the side
			// reported comes from the ball's m_bForward, which flips at each rebound, and not from
			// the direction of flight.
			event.preVelocity[0] = Vector(0, 0, 150);
			event.postVelocity[0] = Vector(0, 0, -150);
			ball->VPhysicsCollision(0, &event);
			RunTicks(1);
		}
		if (row.rebounds)
		{
			EXPECT_EQ(Heard(), (FieldLines{"field:top", "field:bottom"}));
			EXPECT_EQ(ball->State(), BALL_STATE_FIELD);
			// Two flips bring the ball back to heading for the forward face.
			EXPECT_TRUE(ball->m_bForward);
		}
		else
		{
			// Without the flag the ball is stopped and starts to fade before a side could be
			// reported. The second hit comes during the fade and starts its 0.1 s again.
			EXPECT_TRUE(Heard().empty());
			EXPECT_FALSE(ball->IsSolid()) << "fading";
			// Gone after 0.1 s, and the field makes another 0.1 s after that.
			EHANDLE fading = ball;
			RunFor(0.12f);
			EXPECT_EQ(fading.Get(), nullptr);
			EXPECT_EQ(BallCount(), 0);
			EXPECT_NEAR(TimeUntilBalls(1, 1.0f), 0.1f, 0.11f);
		}
		UTIL_Remove(field);
		for (CPropCombineBall* each : Balls())
			UTIL_Remove(each);
		RunTicks(1);
	}
}
