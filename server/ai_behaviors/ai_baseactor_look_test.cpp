// An actor's head, eyes, spine and body: how its look queues blend, where its
// eyes go, when it blinks, and a walking player followed by head and eyes.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/host/host_clients.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_baseactor.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_test_util.h"
#include "brodel1/math/mathlib.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/player/player.h"
#include "server/animation/baseflex.h"
#include "server/scenes/choreoevent.h"
#include "server/scenes/choreoscene.h"
#include "server/scenes/scenes_test_util.h"
#include "server/entry/gamestringpool.h"
#include "server/entity/variant.h"
#include "shared/entity/entity_consts.h"

namespace
{
// The smallest actor that can run the look code: a sample body, some health and the ability to
// turn its head, all given before InitializeNPC. SetUp creates it through the factory name below,
// which is what makes its static_cast valid.
class CLookTestActor : public CAI_BaseActor
{
public:
	QV_CLASS(CLookTestActor, CAI_BaseActor);
	void Spawn() override
	{
		GiveSampleBody(this);
		SetHealth(100);
		CapabilitiesAdd(bits_CAP_TURN_HEAD);
		InitializeNPC();
	}
	int Classify() override { return 0; }
};
QV_ENTITY_FACTORY(test_look_actor, CLookTestActor);

// The actor stands at the origin facing +x, so in the tests an offset of (100, 0, 0) from the eye
// is straight ahead, (0, 100, 0) is to its side and (-100, 0, 0) is behind.
class ActorLookTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-1024, -1024, -16), Vector(1024, 1024, 0), 1);
		actor = static_cast<CLookTestActor*>(SpawnGenericNPC("looker", Vector(0, 0, 0), {}, "test_look_actor"));
		RunTicks(2);
		// The angles are reset only after the first ticks, and the pose is advanced before the eye
		// position is read, so that the stored eye belongs to the actor facing +x.
		actor->SetLocalAngles(QAngle(0, 0, 0));
		actor->StudioFrameAdvance();
		eye = actor->EyePosition();
	}
	void TearDown() override
	{
		// Only the tests that connect a player set this flag; the others have nobody to
		// disconnect.
		if (connected)
			TestHost().Clients().Disconnect(1, "done");
		EntityLevelTest::TearDown();
	}
	float Now() const { return g_engineGlobals->curtime; }

	CLookTestActor* actor = nullptr;
	// Taken once in SetUp. Tests that let the actor animate further ask EyePosition() again where
	// the exact eye matters.
	Vector eye;
	bool connected = false;
};
} // namespace

// Each record covers its share of what is still open: 0.5, then 0.5 + (1 - 0.5) * 0.5 = 0.75. The
// second record's part in the direction is 0.5 / 0.75 = 2/3, which leaves 1/3 for the first. The
// blended direction is therefore (1/3, 2/3), which is not of unit length.
TEST_F(ActorLookTest, TwoHalfInterestsBlendToThreeQuartersWithTheSecondWeighedTwoThirds)
{
	// A random glance left in its queue could add to the blend and upset the exact numbers.
	actor->RandomLookQueue().RemoveAll();
	actor->LookQueue().Add(eye + Vector(100, 0, 0), 0.5f, 10.0f, 0.0f);
	actor->LookQueue().Add(eye + Vector(0, 100, 0), 0.5f, 10.0f, 0.0f);
	actor->UpdateHeadControl(0.1f);
	EXPECT_FLOAT_EQ(actor->GoalHeadInfluence(), 0.75f);
	EXPECT_NEAR(actor->GoalHeadDirection().x, 1.0f / 3.0f, 0.01f);
	EXPECT_NEAR(actor->GoalHeadDirection().y, 2.0f / 3.0f, 0.01f);
	// The eyes take the last record the head faces: the side point is not faced, the one ahead is.
	EXPECT_NEAR(actor->GetViewtarget().x, eye.x + 100.0f, 1e-3f);
	EXPECT_EQ(actor->GetLookTarget(), nullptr) << "a point is no entity";
}

// A random glance gives way once something is asked for: it ends no later than its stored ramp from now.
TEST_F(ActorLookTest, ARandomGlanceGivesWayToAnAskedLookWithinItsRamp)
{
	actor->RandomLookQueue().RemoveAll();
	actor->RandomLookQueue().Add(eye + Vector(100, 50, 0), 0.4f, 2.0f, 0.6f); // ramp stored as 0.6 / 2 = 0.3
	actor->LookQueue().Add(eye + Vector(100, 0, 0), 0.9f, 10.0f, 0.0f);
	actor->UpdateHeadControl(0.1f);
	ASSERT_EQ(actor->RandomLookQueue().Count(), 1);
	EXPECT_FLOAT_EQ(actor->RandomLookQueue()[0].m_flRamp, 0.3f);
	// Left alone, the glance would last its full 2 seconds; the asked look pulls its end in to 0.3
	// seconds from now.
	EXPECT_FLOAT_EQ(actor->RandomLookQueue()[0].m_flEndTime, Now() + 0.3f);
}

// The expected weights fit two factors. Nearness rises from 0 at 1 unit to 1 at 10 units, so 5
// units give (5 - 1) / (10 - 1) = 4/9. It is measured level with the ground, since a point 30
// units up but only 0.5 ahead weighs nothing. Direction fits 2 * (1 + cos angle), capped at 1: to
// the side it is full, at 135 degrees 2 * (1 - 0.7071) = 0.5858, and straight behind 0.
TEST_F(ActorLookTest, HeadTargetWeightAndFacingTable)
{
	struct Case
	{
		Vector offset;
		float weight;
	};
	const Case cases[] = {
		{Vector(5, 0, 0), 4.0f / 9.0f}, {Vector(1, 0, 0), 0.0f}, {Vector(0.5f, 0, 30), 0.0f},
		{Vector(100, 0, 0), 1.0f},		 {Vector(0, 100, 0), 1.0f}, {Vector(-100, 0, 0), 0.0f},
		{Vector(-100, 100, 0), 0.5858f},
	};
	for (const Case& c : cases)
		EXPECT_NEAR(actor->GetHeadTargetWeight(eye + c.offset), c.weight, 1e-4f)
			<< c.offset.x << " " << c.offset.y << " " << c.offset.z;

	EXPECT_FALSE(actor->IsFacingPoint(eye + Vector(0.5f, 0, 0))) << "closer than a unit is never faced";
	EXPECT_TRUE(actor->IsFacingPoint(eye + Vector(100, 0, 0)));
	// A rise of 101 over 100 is just past 45 degrees, while the 50 over 100 below is about 27
	// degrees.
	EXPECT_FALSE(actor->IsFacingLookTarget(eye + Vector(100, 0, 101))) << "45 degrees up is too high";
	EXPECT_TRUE(actor->IsFacingLookTarget(eye + Vector(100, 0, 50)));
}

TEST_F(ActorLookTest, InterestRisesHoldsAndFalls)
{
	CAI_InterestTarget queue;
	queue.Add(eye + Vector(100, 0, 0), 1.0f, 2.0f, 0.5f);
	const float start = Now();
	struct Case
	{
		float after;
		float interest;
	};
	const Case cases[] = {{0.0f, 0.0f}, {0.5f, 0.8f}, {1.49f, 0.992f}, {1.75f, 0.5f}, {2.0f, 0.0f}};
	for (const Case& c : cases)
	{
		// The clock is set by hand and no tick runs, so nothing but the record's age changes. It
		// is put back after the loop, before the next record is added.
		g_engineGlobals->curtime = start + c.after;
		EXPECT_NEAR(queue[0].Interest(), c.interest, 0.01f) << c.after;
	}
	g_engineGlobals->curtime = start;

	CAI_InterestTarget timeless;
	timeless.Add(eye, 1.0f, 0.0f, 0.0f);
	EXPECT_EQ(timeless[0].Interest(), 0.0f) << "a record with no duration weighs nothing";
}

TEST_F(ActorLookTest, ReaddingTheSameEntityInOneTickKeepsTheLargerImportance)
{
	CBaseEntity* other = SpawnGenericNPC("other", Vector(200, 0, 0));
	actor->AddLookTargetEntity(other, 0.9f, 5.0f);
	actor->AddLookTargetEntity(other, 0.4f, 5.0f);
	ASSERT_EQ(actor->LookQueue().Count(), 1);
	EXPECT_EQ(actor->LookQueue()[0].m_flInterest, 0.9f);
	// The larger importance wins only among requests of the same tick, so time has to move on
	// before the smaller one can replace it.
	RunTicks(1);
	actor->AddLookTargetEntity(other, 0.4f, 5.0f);
	ASSERT_EQ(actor->LookQueue().Count(), 1);
	EXPECT_EQ(actor->LookQueue()[0].m_flInterest, 0.4f) << "a tick later the new importance counts";
	// One unramped and two ramped requests leave 2 records, not 3: the unramped record gives way
	// to the first ramped one, and the second ramped one is added beside it.
	actor->AddLookTargetEntity(other, 0.4f, 5.0f, 1.0f);
	actor->AddLookTargetEntity(other, 0.4f, 5.0f, 1.0f);
	EXPECT_EQ(actor->LookQueue().Count(), 2) << "ramped records of one entity stand side by side";

	actor->UpdateHeadControl(0.1f);
	EXPECT_EQ(actor->GetLookTarget(), other) << "the eyes follow the entity the head faces";
}

// A blink shows as the blink time jumping later. If a tick lasts the 0.015 seconds passed in, 400
// steps make 6 seconds, longer than the longest wait of 4.5, so at least one blink has to come.
TEST_F(ActorLookTest, BlinksComeEveryOneAndAHalfToFourAndAHalfSeconds)
{
	int blinks = 0;
	float last = actor->GetBlinkTime();
	for (int i = 0; i < 400; ++i)
	{
		actor->UpdateHeadControl(0.015f);
		if (actor->GetBlinkTime() > last)
		{
			// A fresh wait; a change of eye target may bring it half a second sooner afterwards.
			const float wait = actor->GetBlinkTime() - Now();
			EXPECT_GE(wait, 1.5f);
			EXPECT_LE(wait, 4.5f);
			++blinks;
		}
		// Updated on every pass, not just after a blink, because the time can also move earlier
		// and the next jump must be measured from there.
		last = actor->GetBlinkTime();
		RunTicks(1);
	}
	EXPECT_GE(blinks, 1);
}

// The spine takes up to 30 degrees, the body up to 30 of what remains, and any rest is left over:
// 50 gives 30 and 20, 90 gives 30 and 30, 20 gives 20 and 0. At intensity 1 a call replaces the
// earlier goals, so -50 straight after 50 gives -30 and -20.
TEST_F(ActorLookTest, AFaceTargetTurnsSpineThirtyAndBodyTheRest)
{
	const struct
	{
		float yaw, intensity, spine, body;
	} cases[] = {{50, 1, 30, 20}, {-50, 1, -30, -20}, {90, 1, 30, 30}, {20, 1, 20, 0}};
	for (const auto& c : cases)
	{
		actor->TurnSpineAndBodyToward(c.yaw, c.intensity);
		EXPECT_NEAR(actor->GoalSpineYaw(), c.spine, 1e-3f) << c.yaw;
		EXPECT_NEAR(actor->GoalBodyYaw(), c.body, 1e-3f) << c.yaw;
	}
	actor->LookQueue().Add(eye + Vector(100, 0, 0), 1.0f, 10.0f, 0.0f);
	actor->UpdateHeadControl(0.1f);
	// The 20 is what the last row of the table left in the spine goal, so that row must stay last
	// or this number must change with it. One update of 0.1 seconds brings it to 16.
	EXPECT_NEAR(actor->GoalSpineYaw(), 20.0f * 0.8f, 1e-3f) << "the goals decay when nothing renews them";
}

TEST_F(ActorLookTest, AccumulatedYawTurnsOnlyAStandingActorInASceneSchedule)
{
	actor->AccumulateIdealYaw(30.0f, 1.0f);
	EXPECT_FALSE(actor->ApplyAccumulatedYaw()) << "another schedule drops the request";
	EXPECT_FALSE(actor->ApplyAccumulatedYaw()) << "and it is gone";

	// The scene schedule must be current before the yaw is applied, as the first half of the test
	// shows the same request failing without it.
	ASSERT_TRUE(actor->SetSchedule(SCHED_SCENE_GENERIC));
	actor->AccumulateIdealYaw(30.0f, 1.0f);
	// An intensity of 0 adds nothing to the weighted result: (30 * 1 + 60 * 0) / 1 = 30, where a
	// plain average would give 45.
	actor->AccumulateIdealYaw(60.0f, 0.0f);
	EXPECT_TRUE(actor->ApplyAccumulatedYaw());
	EXPECT_NEAR(actor->GetMotor()->GetIdealYaw(), 30.0f, 0.01f);
}

// The player crosses in front of the actor from y = -150 to y = 150 at x = 200, about 37 degrees
// to either side. A dot product of 0.95 allows the head to be about 18 degrees off.
TEST_F(ActorLookTest, HeadAndEyesFollowAWalkingPlayer)
{
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Walker"));
	connected = true;
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(player, nullptr);
	player->SetAbsOrigin(Vector(200, -150, 0));
	actor->AddLookTargetEntity(player, 1.0f, 60.0f);
	for (int step = 0; step < 6; ++step)
	{
		player->SetAbsOrigin(Vector(200, -150 + step * 60.0f, 0));
		RunTicks(10);
		// The pose is advanced before the head control runs, and the player's direction is worked
		// out from the eye position that results.
		actor->StudioFrameAdvance();
		actor->UpdateHeadControl(0.1f);
		Vector toPlayer = player->EyePosition() - actor->EyePosition();
		NormalizeVector(toPlayer);
		EXPECT_GT(DotProduct(actor->GoalHeadDirection(), toPlayer), 0.95f) << "step " << step;
		EXPECT_EQ(actor->GetLookTarget(), player) << "step " << step;
		EXPECT_LT((actor->GetViewtarget() - player->EyePosition()).Length(), 0.01f) << "step " << step;
	}
}

// A target standing still on a moving platform: the think hands the head control the time since the last
// animation step, so the eyes lead the target by the platform's move over that time.
TEST_F(ActorLookTest, TheEyesLeadATargetRidingAMovingPlatform)
{
	CBaseEntity* platform = CreateEntityByName("info_target");
	DispatchSpawn(platform);
	platform->SetSolid(SHAPE_BBOX);
	platform->SetCollisionBounds(Vector(-32, -32, -4), Vector(32, 32, 0));
	platform->SetAbsOrigin(Vector(200, 0, -200));
	platform->SetAbsVelocity(Vector(0, 100, 0));
	CBaseEntity* rider = CreateEntityByName("info_target");
	DispatchSpawn(rider);
	rider->SetAbsOrigin(Vector(200, 0, 40));
	// The platform is far below the rider and never touches it. This link alone ties the rider to
	// the platform's velocity of 100 units a second along y; the rider is given none of its own.
	rider->SetGroundEntity(platform);
	actor->RandomLookQueue().RemoveAll();
	actor->AddLookTargetEntity(rider, 1.0f, 60.0f);
	// No direct UpdateHeadControl call here: the actor's own think has to run it, since the
	// interval which that think passes on is what is being tested.
	RunTicks(20);
	ASSERT_EQ(actor->GetLookTarget(), rider);
	const float lead = actor->GetViewtarget().y - rider->EyePosition().y;
	// A tenth of a second gives a lead of 10 units. The bounds of 3 and 21 accept intervals from
	// 0.03 to 0.21 seconds, so the test does not depend on the exact animation step.
	EXPECT_GT(lead, 3.0f) << "about 100 units a second over a tenth of a second";
	EXPECT_LT(lead, 21.0f);
}

TEST_F(ActorLookTest, TheExpressionOverrideHoldsThroughEveryLivingState)
{
	ConVarValue debug("ai_debug_expressions", "1");
	actor->SetStateExpressions("scenes/idle.vcd", "scenes/alert.vcd", "scenes/combat.vcd", "scenes/dead.vcd");
	// Plays the state's expression under a fresh capture and returns the scene name from the debug
	// message, or an empty string when none was logged.
	auto expressionFor = [&](NPC_STATE state) {
		qv::LogCapture log;
		actor->PlayExpressionForState(state);
		const std::string& text = log.Text();
		const size_t at = text.find("set expression to: ");
		// The marker is 19 characters long, so the name starts at at + 19 and runs up to the end
		// of the line.
		return at == std::string::npos ? std::string() : text.substr(at + 19, text.find('\n', at) - at - 19);
	};
	struct Case
	{
		NPC_STATE state;
		const char* plain;
		const char* overridden;
	};
	const Case cases[] = {
		{NPC_STATE_IDLE, "scenes/idle.vcd", "scenes/grin.vcd"},
		{NPC_STATE_ALERT, "scenes/alert.vcd", "scenes/grin.vcd"},
		{NPC_STATE_COMBAT, "scenes/combat.vcd", "scenes/grin.vcd"},
		{NPC_STATE_PLAYDEAD, "scenes/dead.vcd", "scenes/grin.vcd"},
		{NPC_STATE_DEAD, "scenes/dead.vcd", "scenes/dead.vcd"},
		{NPC_STATE_SCRIPT, "", "scenes/grin.vcd"},
	};
	// The plain table is checked before any override is set; the same states are then run again
	// with it. Dead is the one state whose own expression wins over the override.
	for (const Case& c : cases)
		EXPECT_EQ(expressionFor(c.state), c.plain) << c.state;

	variant_t value;
	value.SetString(AllocPooledString("scenes/grin.vcd"));
	{
		qv::LogCapture log;
		actor->AcceptInput("SetExpressionOverride", nullptr, nullptr, value, 0);
		EXPECT_TRUE(log.Contains("set expression to: scenes/grin.vcd"));
	}
	for (const Case& c : cases)
		EXPECT_EQ(expressionFor(c.state), c.overridden) << c.state;

	{
		qv::LogCapture quiet;
		// The current state decides which expression returns when the override is cleared, so it
		// is set to alert first. The surrounding capture takes up the messages of the change
		// itself.
		actor->SetState(NPC_STATE_ALERT);
	}
	value.SetString(AllocPooledString(""));
	{
		qv::LogCapture log;
		actor->AcceptInput("SetExpressionOverride", nullptr, nullptr, value, 0);
		EXPECT_TRUE(log.Contains("set expression to: scenes/alert.vcd")) << "clearing it gives the state's back";
	}
}

namespace
{
// SceneEvent finds an event by its quoted name, while param selects what the actor does. The last
// two events are the ones the actor should not handle itself: settings that do not exist, and an
// action it does not know.
const char* const kGenericScene = R"(// Choreo version 1
actor "Looker"
{
  channel "ai"
  {
    event generic "blink"
    {
      time 0.000000 3.000000
      param "AI_BLINK"
    }
    event generic "holster"
    {
      time 0.000000 2.000000
      param "AI_HOLSTER"
    }
    event generic "flex"
    {
      time 0.000000 2.000000
      param "AI_RANDOMFACEFLEX"
      param2 "no_such_settings"
    }
    event generic "other"
    {
      time 0.000000 2.000000
      param "SOMETHING_ELSE"
    }
  }
}
)";

// Returns the first event with exactly this name, or null when there is none. The event belongs to
// the scene, so the scene must outlive the pointer.
CChoreoEvent* SceneEvent(CChoreoScene& scene, const char* name)
{
	for (int i = 0; i < scene.GetNumEvents(); ++i)
		if (strcmp(scene.GetEvent(i)->GetName(), name) == 0)
			return scene.GetEvent(i);
	return nullptr;
}
} // namespace

TEST_F(ActorLookTest, GenericSceneEventsBlinkHolsterAndFlexTheFace)
{
	std::unique_ptr<CChoreoScene> scene = scenetest::Parse(kGenericScene);
	ASSERT_NE(scene, nullptr);
	scene->SetTime(0.0f);

	ActorSceneEvent_t blink;
	ASSERT_TRUE(actor->StartSceneEvent(&blink, scene.get(), SceneEvent(*scene, "blink"), nullptr, nullptr));
	actor->ProcessSceneEvent(&blink, scene.get(), SceneEvent(*scene, "blink"));
	// The scene is at time 0 and the event ends at 3 seconds, so the next blink may come no sooner
	// than 3 seconds from now; the small tolerance is for float rounding.
	EXPECT_GE(actor->GetBlinkTime(), g_engineGlobals->curtime + 3.0f - 1e-3f) << "no blink of its own before the end";

	ActorSceneEvent_t holster;
	ASSERT_TRUE(actor->StartSceneEvent(&holster, scene.get(), SceneEvent(*scene, "holster"), nullptr, nullptr));
	EXPECT_EQ(holster.m_iLayer, -1) << "nothing to holster";
	EXPECT_TRUE(actor->CheckSceneEventCompletion(&holster, 0.0f, scene.get(), SceneEvent(*scene, "holster")))
		<< "an unarmed actor is done at once";

	ActorSceneEvent_t flex;
	ASSERT_TRUE(actor->StartSceneEvent(&flex, scene.get(), SceneEvent(*scene, "flex"), nullptr, nullptr));
	EXPECT_FALSE(actor->ProcessSceneEvent(&flex, scene.get(), SceneEvent(*scene, "flex")))
		<< "without the settings named or \"random\" the event is not handled";

	ActorSceneEvent_t other;
	actor->StartSceneEvent(&other, scene.get(), SceneEvent(*scene, "other"), nullptr, nullptr);
	EXPECT_EQ(other.m_nSpareKind, 0) << "an unknown action goes to the flex base";
}

TEST_F(ActorLookTest, RandomGlancesGoToTheEnemyThePlayerFirstOrAPointAhead)
{
	CAI_BaseActor::LookTargetRequest request;
	request.queue = &actor->RandomLookQueue();
	EXPECT_FALSE(actor->PickEnemyLookTarget(request)) << "no enemy";

	CAI_BaseNPC* enemy = SpawnGenericNPC("foe", Vector(200, 0, 0));
	actor->SetEnemy(enemy, false);
	EXPECT_TRUE(actor->PickEnemyLookTarget(request));
	EXPECT_EQ(request.entity.Get(), enemy);
	EXPECT_GE(request.influence, 0.7f);
	EXPECT_EQ(request.ramp, 0.0f);
	// The enemy is cleared so that the later picks cannot choose the foe for being one.
	actor->SetEnemy(nullptr, false);

	ASSERT_TRUE(TestHost().Clients().Connect(1, "Walker"));
	connected = true;
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(player, nullptr);
	player->SetAbsOrigin(Vector(150, 40, 0));
	player->SetAbsVelocity(Vector(0, 100, 0));
	for (int i = 0; i < 3; ++i)
		SpawnGenericNPC(nullptr, Vector(120.0f, -80.0f + i * 40.0f, 0));
	int player1 = 0, others = 0;
	// Picking is random and may find nothing, so it is repeated and failures are skipped. The
	// counter named others takes whatever is not the player, even a glance with no entity.
	for (int i = 0; i < 300; ++i)
	{
		CAI_BaseActor::LookTargetRequest glance;
		glance.queue = &actor->RandomLookQueue();
		if (!actor->PickLookTarget(glance))
			continue;
		(glance.entity.Get() == player ? player1 : others)++;
	}
	// Without this check the next one would also pass if no pick had ever succeeded.
	EXPECT_GT(player1, 0);
	EXPECT_EQ(others, 0) << "a moving player in view is always the first choice";

	CAI_BaseActor::LookTargetRequest point;
	actor->MakeRandomLookTarget(point, 1.5f, 2.5f);
	EXPECT_EQ(point.entity.Get(), nullptr);
	EXPECT_FLOAT_EQ(point.influence, 0.01f);
	EXPECT_GT(point.point.x - actor->EyePosition().x, 100.0f) << "in front of the actor";
}

TEST_F(ActorLookTest, LookTargetsAndTheFaceSurviveASavedGame)
{
	CBaseEntity* other = SpawnGenericNPC("watched", Vector(200, 0, 0));
	actor->AddLookTargetEntity(other, 0.6f, 30.0f, 0.5f);
	actor->UpdateHeadControl(0.1f);
	ASSERT_EQ(actor->GetLookTarget(), other);
	// Read before the save, because the reload replaces the entities and the old pointers must not
	// be used afterwards. Both NPCs are looked up again by name.
	const float influence = actor->GoalHeadInfluence();
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	auto* restored = static_cast<CLookTestActor*>(gEntList.FindEntityByName(nullptr, "looker"));
	ASSERT_NE(restored, nullptr);
	ASSERT_EQ(restored->LookQueue().Count(), 1);
	EXPECT_EQ(restored->LookQueue()[0].m_hTarget.Get(), gEntList.FindEntityByName(nullptr, "watched"));
	EXPECT_FLOAT_EQ(restored->LookQueue()[0].m_flInterest, 0.6f);
	EXPECT_EQ(restored->GetLookTarget(), gEntList.FindEntityByName(nullptr, "watched"));
	EXPECT_FLOAT_EQ(restored->GoalHeadInfluence(), influence);
}
