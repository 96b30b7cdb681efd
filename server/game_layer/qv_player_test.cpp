// The game's player under the host: what its user commands throw and place,
// the camera its client reports, its custom animations with the hammer, and
// the minigame trigger's clearing of its props.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "platform/quenlib/random.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/game_layer/gamelayer_test_util.h"
#include "server/game_layer/qv_player.h"
#include "server/game_layer/qv_props.h"
#include "server/player/movehelper_server.h"
#include "shared/entity/entity_consts.h"
#include "shared/entry/usercmd.h"

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The tests drive the player the way the game does, by user commands through Command and by game
// events through Animate, then read its getters and the entity list. Nothing here advances time by
// itself: a test that needs think, animation or removal to happen runs ticks for it.
class QVPlayerTest : public GameLayerTest
{
protected:
	void SetUp() override
	{
		GameLayerTest::SetUp();
		// ToQVPlayer is a dynamic cast, so a "player" entity of another class gives null here and
		// the assertion stops the test before its body runs.
		m_player = ToQVPlayer(ConnectPlayer());
		ASSERT_NE(m_player, nullptr) << "\"player\" makes the game's player";
	}
	// Runs one command through the player, as its client would send it.
	void Command(int buttons, const Vector& origin = Vector(0, 0, 64), float strength = 0.0f,
				 const Vector& strike = Vector(), const Vector& camera = Vector(), const QAngle& view = QAngle())
	{
		CUserCmd command;
		// Numbers start at 1 and rise with each command, as a client's would.
		command.commandNumber = ++m_commandNumber;
		command.buttons = buttons;
		command.throwOrigin = origin;
		command.throwStrength = strength;
		command.strikeVector = strike;
		command.cameraOrigin = camera;
		command.viewAngles = view;
		// The shared move helper needs its host before the command runs, and is cleared afterwards
		// so that it keeps no pointer to this player between commands.
		MoveHelperServer()->SetHost(m_player);
		m_player->PlayerRunCommand(&command, MoveHelperServer());
		MoveHelperServer()->SetHost(nullptr);
	}
	// Removed entities stay in the list for a while, marked for deletion, so they are passed over
	// and the count is of those still meant to exist.
	static int Count(const char* className)
	{
		int count = 0;
		for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, className); e;
			 e = gEntList.FindEntityByClassname(e, className))
			count += !e->IsMarkedForDeletion();
		return count;
	}
	// The event takes the whole route: the manager finds the listener the player registered in its
	// constructor, and FireGameEvent hands animIndex to PlayCustomAnimation. A failed assertion in
	// here leaves this helper but not the calling test.
	void Animate(int index)
	{
		IGameEvent* event = Events().CreateEvent("QV_Animation", false);
		ASSERT_NE(event, nullptr);
		event->SetInt("animIndex", index);
		Events().FireEvent(event, false);
	}

	QVplayer* m_player = nullptr;
	int m_commandNumber = 0;
};
} // namespace

TEST_F(QVPlayerTest, SpawnGivesTheCharacterModelAndTheHandBone)
{
	EXPECT_STREQ(m_player->GetClassname(), "player");
	EXPECT_STREQ(STRING(m_player->GetModelName()), "models/characters/pelko_ardane.mdl");
	// A failed bone lookup gives -1, so zero or above means the model really has the hand bone.
	EXPECT_GE(m_player->GetHandBone(), 0);
	EXPECT_EQ(m_player->GetCompanion(), nullptr) << "no double exists";
	EXPECT_EQ(m_player->GetGolfBall(), nullptr);
	EXPECT_EQ(m_player->GetCameraPosition(), Vector(0, 0, 0)) << "before the first report";
	EXPECT_FALSE(m_player->IsInDialogue());
}

TEST_F(QVPlayerTest, TheFirstPropBitActsAndTheNewest21PropsStay)
{
	// Trash and dart together: only the trash ball.
	Command(BUTTON_TRASH_THROW | BUTTON_DART_THROW, Vector(0, 0, 64), 300.0f);
	// PlayerRunCommand tests trash, dart, golf swing and golf stroke in one else-if chain, so a
	// command does the first of them whose bit is set.
	EXPECT_EQ(Count("QV_TrashProp"), 1);
	EXPECT_EQ(Count("QV_DartProp"), 0);
	// The golf bits lose to a throw as well.
	Command(BUTTON_DART_THROW | BUTTON_GOLF_SWING | BUTTON_GOLF_STROKE, Vector(0, 0, 64), 300.0f);
	EXPECT_EQ(Count("QV_DartProp"), 1);
	EXPECT_EQ(m_player->GetGolfBall(), nullptr);

	// A dart flies along the command's view at the throw speed.
	CBaseEntity* dart = m_player->GetMinigameProps().back().Get();
	// The view angles were left at zero, which makes forward +x: a strength of 300 should give a
	// velocity of about (300, 0, 0).
	ASSERT_NE(dart, nullptr);
	Vector velocity;
	dart->VPhysicsGetObject()->GetVelocity(&velocity, nullptr);
	EXPECT_NEAR(velocity.x, 300.0f, 1.0f);
	EXPECT_EQ(dart->GetOwnerEntity(), m_player);

	// With the trash ball and the dart above, 26 props are thrown against a limit of 21, so five
	// go: the trash ball, the first dart and the darts of i = 0, 1 and 2. The yaw of 90 sends
	// these darts along y, so flight leaves their x as thrown.
	for (int i = 0; i < 24; ++i)
		Command(BUTTON_DART_THROW, Vector(i * 10.0f, 100, 64), 100.0f, Vector(), Vector(), QAngle(0, 90, 0));
	RunTicks(1); // removals take effect
	EXPECT_EQ(m_player->GetMinigameProps().size(), 21u);
	EXPECT_EQ(Count("QV_TrashProp"), 0) << "the oldest went first";
	EXPECT_EQ(Count("QV_DartProp"), 21);
	// The oldest one left is i = 3, thrown from x = 30.
	EXPECT_EQ(m_player->GetMinigameProps().front().Get()->GetAbsOrigin().x, 30.0f);
}

TEST_F(QVPlayerTest, APlacementMovesTheBallAndWakesItAndAStrikePushesIt)
{
	Command(BUTTON_GOLF_STROKE, Vector(), 0.0f, Vector(100, 0, 0));
	EXPECT_EQ(m_player->GetGolfBall(), nullptr) << "no ball: the strike does nothing";

	Command(BUTTON_GOLF_SWING, Vector(50, 50, 3));
	auto* ball = dynamic_cast<QVGolfBall*>(m_player->GetGolfBall());
	ASSERT_NE(ball, nullptr);
	IPhysicsObject* physics = ball->VPhysicsGetObject();
	ASSERT_NE(physics, nullptr);
	EXPECT_EQ(ball->GetOwnerEntity(), m_player);

	// Put to sleep first, so that being awake afterwards can be laid to the placement. The same is
	// done before the strike below.
	physics->Sleep();
	Command(BUTTON_GOLF_SWING, Vector(-80, 20, 3));
	EXPECT_EQ(m_player->GetGolfBall(), ball) << "the same ball, moved";
	EXPECT_EQ(Count("QV_GolfBall"), 1);
	EXPECT_FALSE(physics->IsAsleep());
	Vector where;
	// Read from the physics object, not the entity: the placement has to move both, or the
	// simulation would carry on from the old place.
	physics->GetPosition(&where, nullptr);
	EXPECT_EQ(where, Vector(-80, 20, 3));
	EXPECT_EQ(ball->GetMoveType(), MOVETYPE_VPHYSICS);

	physics->Sleep();
	Command(BUTTON_GOLF_STROKE, Vector(), 0.0f, Vector(0, 200, 0));
	EXPECT_FALSE(physics->IsAsleep());
	EXPECT_FALSE(ball->IsAsleepForClient());
	Vector velocity;
	physics->GetVelocity(&velocity, nullptr);
	// No tick runs between strike and reading, so this is the push itself. Just the direction is
	// checked, as the size depends on the ball's mass.
	EXPECT_GT(velocity.y, 0.0f);
}

TEST_F(QVPlayerTest, NonFiniteVectorsFromTheClientDoNothing)
{
	// One bad component is enough to have the whole vector refused.
	const Vector bad(kNaN, 0, 0);
	Command(BUTTON_TRASH_THROW, bad, 100.0f);
	Command(BUTTON_DART_THROW, Vector(0, std::numeric_limits<float>::infinity(), 0), 100.0f);
	Command(BUTTON_GOLF_SWING, bad);
	EXPECT_EQ(Count("QV_TrashProp") + Count("QV_DartProp") + Count("QV_GolfBall"), 0);
	// The check comes before Throw, which would add a handle to the list even when no prop was
	// made.
	EXPECT_TRUE(m_player->GetMinigameProps().empty());

	// A real ball is needed here, or the strike would do nothing for want of one and prove nothing
	// about the vector.
	Command(BUTTON_GOLF_SWING, Vector(0, 0, 3));
	CBaseEntity* ball = m_player->GetGolfBall();
	ASSERT_NE(ball, nullptr);
	Vector before;
	ball->VPhysicsGetObject()->GetVelocity(&before, nullptr);
	Command(BUTTON_GOLF_STROKE, Vector(), 0.0f, bad);
	Vector after;
	ball->VPhysicsGetObject()->GetVelocity(&after, nullptr);
	// A NaN that got through to the velocity would fail this too, since NaN equals nothing, itself
	// included.
	EXPECT_EQ(before, after);

	Command(BUTTON_CAMERA, Vector(), 0.0f, Vector(), Vector(10, 20, 30));
	Command(BUTTON_CAMERA, Vector(), 0.0f, Vector(), bad);
	EXPECT_EQ(m_player->GetCameraPosition(), Vector(10, 20, 30));
}

TEST_F(QVPlayerTest, ABallWithoutASphereIsPlacedButNeverStruck)
{
	HostConsole().ExecuteLine("host_physics_refuse_spheres 1");
	Command(BUTTON_GOLF_SWING, Vector(0, 0, 40));
	CBaseEntity* ball = m_player->GetGolfBall();
	ASSERT_NE(ball, nullptr);
	EXPECT_EQ(ball->VPhysicsGetObject(), nullptr);
	EXPECT_EQ(ball->GetMoveType(), MOVETYPE_VPHYSICS);
	// The second swing takes the branch for an existing ball, where the entity is moved on its own
	// and the physics steps are skipped.
	Command(BUTTON_GOLF_SWING, Vector(90, 0, 40));
	EXPECT_EQ(ball->GetAbsOrigin(), Vector(90, 0, 40)) << "placed where the command says, physics or none";
	EXPECT_EQ(ball->GetMoveType(), MOVETYPE_VPHYSICS);
	Command(BUTTON_GOLF_STROKE, Vector(), 0.0f, Vector(0, 200, 0));
	RunTicks(70);
	EXPECT_EQ(m_player->GetGolfBall(), ball);
	EXPECT_EQ(ball->GetAbsOrigin(), Vector(90, 0, 40)) << "nothing to strike";
}

// The trash ball's spin and the golf strike's twist are drawn from the engine's stream, x, y, z, and leave the
// library's stream alone.
TEST_F(QVPlayerTest, SpinsAreDrawnFromTheEnginesStream)
{
	// The strike case needs a ball in place: without one StrikeGolfBall returns before it draws
	// any number.
	Command(BUTTON_GOLF_SWING, Vector(0, 0, 3));
	ASSERT_NE(m_player->GetGolfBall(), nullptr);
	const struct
	{
		const char* name;
		int buttons;
		Vector strike;
	} cases[] = {{"trash", BUTTON_TRASH_THROW, Vector()}, {"strike", BUTTON_GOLF_STROKE, Vector(0, 200, 0)}};
	for (const auto& c : cases)
	{
		const int seed = 4711;
		// The library's next number is taken and the stream seeded again, so any draw the command
		// made from it would shift the later RandomFloat and show up as a difference.
		RandomSeed(99);
		const float libraryNext = RandomFloat();
		RandomSeed(99);
		enginerandom->SetSeed(seed);
		Command(c.buttons, Vector(0, 0, 64), 300.0f, c.strike);
		EXPECT_EQ(RandomFloat(), libraryNext) << c.name;
		// The command should use draws 0, 1 and 2 for x, y and z, which leaves draw 3 as the next.
		// One draw more or fewer gives another number.
		EXPECT_FLOAT_EQ(enginerandom->RandomFloat(0.0f, 1.0f), EngineDrawAt(seed, 3, 0.0f, 1.0f)) << c.name;
	}
}

TEST_F(QVPlayerTest, TheCameraPositionChangesOnlyWithItsBitAndReachesThePVSEveryFrame)
{
	Command(0, Vector(), 0.0f, Vector(), Vector(5, 5, 5));
	EXPECT_EQ(m_player->GetCameraPosition(), Vector(0, 0, 0));
	Command(BUTTON_CAMERA, Vector(), 0.0f, Vector(), Vector(128, -64, 96));
	EXPECT_EQ(m_player->GetCameraPosition(), Vector(128, -64, 96));
	// The camera was reported once, yet each frame must add it: SetupVisibility uses the stored
	// position and needs no new command.
	for (int frame = 0; frame < 3; ++frame)
	{
		RunTicks(1);
		const std::vector<Vector>& origins = TestHost().Clients().PVSOrigins();
		EXPECT_NE(std::find(origins.begin(), origins.end(), Vector(128, -64, 96)), origins.end()) << frame;
	}
}

// A character looking at the player sees him at his eyes, and at the dialogue camera while he is in a dialogue.
TEST_F(QVPlayerTest, LookingAtThePlayerInADialogueMeansLookingAtItsCamera)
{
	ASSERT_EQ(g_engineGlobals->maxClients, 1);
	Command(BUTTON_CAMERA, Vector(), 0.0f, Vector(), Vector(128, -64, 96));
	// The target is added once and asked three times. Its position must therefore be worked out at
	// each call from the player's dialogue state, not fixed when it was added.
	CAI_InterestTarget looks;
	looks.Add(m_player, 1.0f, 10.0f, 0.0f);
	ASSERT_EQ(looks.Count(), 1);
	EXPECT_EQ(looks[0].GetPosition(), m_player->EyePosition());
	m_player->SetInDialogue(true);
	EXPECT_EQ(looks[0].GetPosition(), Vector(128, -64, 96));
	m_player->SetInDialogue(false);
	EXPECT_EQ(looks[0].GetPosition(), m_player->EyePosition());
}

TEST_F(QVPlayerTest, DestroyMinigameObjectsRemovesThrownPropsAndStopsTheBall)
{
	CBaseEntity* trigger = Make("QV_MinigameTrigger", "darts", {{"GameType", "1"}});
	// Four props in all, well under the limit of 21, so their going is the trigger's doing and not
	// the limit's.
	for (int i = 0; i < 3; ++i)
		Command(BUTTON_DART_THROW, Vector(i * 20.0f, 0, 64), 50.0f);
	Command(BUTTON_TRASH_THROW, Vector(0, 40, 64), 50.0f);
	Command(BUTTON_GOLF_SWING, Vector(0, -40, 3));
	CBaseEntity* ball = m_player->GetGolfBall();
	ASSERT_NE(ball, nullptr);
	Fire(trigger, "DestroyMinigameObjects");
	RunTicks(1);
	EXPECT_EQ(Count("QV_DartProp") + Count("QV_TrashProp"), 0);
	EXPECT_TRUE(m_player->GetMinigameProps().empty());
	// The ball is held in its own handle outside the list of thrown props, which is why the
	// clearing can stop it without removing it.
	EXPECT_EQ(m_player->GetGolfBall(), ball) << "the ball stays the player's";
	EXPECT_EQ(ball->GetMoveType(), MOVETYPE_NONE);
}

TEST_F(QVPlayerTest, TheHammerFollowsTheHandAndGoesWhenItsAnimationEnds)
{
	RunFor(3.5f); // past the first seconds of a new game
	// The second event arrives while the hammer is active, so it starts the animation again but
	// makes no second hammer.
	Animate(20);
	Animate(20);
	RunTicks(1);
	EXPECT_EQ(Count("QV_HammerProp"), 1) << "one hammer while one is active";
	CBaseEntity* hammer = m_player->GetHammer();
	ASSERT_NE(hammer, nullptr);
	EXPECT_TRUE(m_player->IsHammerActive());
	EXPECT_EQ(hammer->GetOwnerEntity(), m_player);
	RunTicks(5);
	Matrix3x4 hand;
	m_player->GetBoneTransform(m_player->GetHandBone(), hand);
	Vector handOrigin;
	MatrixGetColumn(hand, 3, handOrigin);
	// The match is loose because the hammer skips a frame's move when the hand turns back against
	// its last direction, and so may trail the hand a little.
	EXPECT_LT((hammer->GetLocalOrigin() - handOrigin).Length(), 6.0f) << "at the hand as of the last frame";
	// The hammer is made at the player's origin, so its height shows that it has been moved to the
	// hand.
	EXPECT_GT(hammer->GetLocalOrigin().z, m_player->GetAbsOrigin().z + 20.0f) << "carried up in the hand";

	RunFor(2.0f); // the one-second swing ends
	EXPECT_FALSE(m_player->IsHammerActive());
	EXPECT_EQ(Count("QV_HammerProp"), 0);
	EXPECT_EQ(m_player->GetHammer(), nullptr);
}

TEST_F(QVPlayerTest, WithoutAHandBoneTheHammerStaysWhereItWasMadeAndStillGoes)
{
	// SetModel looks the hand bone up again. This model has none, so HandTransform fails and the
	// hammer is not moved.
	m_player->SetModel("models/characters/boss.mdl");
	EXPECT_EQ(m_player->GetHandBone(), -1);
	RunFor(3.5f);
	// Read just before the event, because the hammer is made at the player's origin of that
	// moment.
	const Vector made = m_player->GetLocalOrigin();
	Animate(20);
	RunTicks(10);
	CBaseEntity* hammer = m_player->GetHammer();
	ASSERT_NE(hammer, nullptr);
	EXPECT_EQ(hammer->GetLocalOrigin(), made);
	// The removal depends on the animation having finished and not on the hand, so it happens
	// without a bone as well.
	RunFor(2.0f);
	EXPECT_EQ(Count("QV_HammerProp"), 0);
}
