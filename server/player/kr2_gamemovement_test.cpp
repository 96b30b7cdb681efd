// Useable ladders in the player's movement, in-process under the host with a
// connected player: mounting, climbing, the ways off, and a slide that
// survives a save.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_savefile.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entitylist.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/player/kr2_player.h"
#include "server/world/ladders.h"
#include "server/world/logic_test_util.h"
#include "shared/entry/usercmd.h"
#include "shared/movement/kr2_gamemovement.h"
#include "shared/movement/player_consts.h"

namespace
{
// A ladder up the x = 64 line, from the floor to 200 units up; the player starts on the floor.
const Vector kBottom(64, 0, 0);
const Vector kTop(64, 0, 200);

class LadderMoveTest : public ClientsLevelTest
{
protected:
	void SetUp() override
	{
		ClientsLevelTest::SetUp();
		// A new game holds the player still for its first seconds unless "developer" is on.
		Console("developer 1");
		RunTicks(10);
		player = dynamic_cast<CKR2_Player*>(Connect(1));
		ASSERT_NE(player, nullptr);
		player->EquipSuit();
		TestHost().EngineTrace().ClearWorld();
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
		ProbeHeard().clear();
		MakeEntity("logic_probe", "probe");
		// The suit's normal speed is the slide and climb speed the rules read.
		player->SetMaxSpeed(190.0f);
	}
	void TearDown() override
	{
		sv_autoladderdismount.SetValueInt(1);
		Console("developer 0");
		ClientsLevelTest::TearDown();
	}

	CFuncLadder* Ladder(const Vector& bottom, const Vector& top, bool fake = false)
	{
		char point0[64], point1[64];
		std::snprintf(point0, sizeof(point0), "%g %g %g", bottom.x, bottom.y, bottom.z);
		std::snprintf(point1, sizeof(point1), "%g %g %g", top.x, top.y, top.z);
		auto* ladder = static_cast<CFuncLadder*>(MakeEntity("func_useableladder", "ladder",
			{{"origin", point0}, {"point0", point0}, {"point1", point1}, {"spawnflags", fake ? "1" : "0"},
			 {"OnPlayerGotOnLadder", "probe,Hear,on,0,-1"}, {"OnPlayerGotOffLadder", "probe,Hear,off,0,-1"}}));
		EXPECT_NE(ladder, nullptr);
		return ladder;
	}
	CBaseEntity* Dismount(const Vector& at)
	{
		char origin[64];
		std::snprintf(origin, sizeof(origin), "%g %g %g", at.x, at.y, at.z);
		return MakeEntity("info_ladder_dismount", "exit", {{"origin", origin}});
	}
	void Place(const Vector& origin, const QAngle& view)
	{
		player->SetAbsOrigin(origin);
		player->SetAbsVelocity(vec3_origin);
		player->SnapEyeAngles(view);
		m_view = view;
	}
	// One server frame with client 1 sending this command, as a connected client would.
	void Run(int buttons, float forward = 0.0f, float side = 0.0f)
	{
		CUserCmd& command = Clients().NextCommand(1);
		command.viewAngles = m_view;
		command.buttons = buttons;
		command.forwardMove = forward;
		command.sideMove = side;
		RunTicks(1);
	}
	void Idle(int commands)
	{
		for (int i = 0; i < commands; ++i)
			Run(0);
	}
	bool OnLadder(CFuncLadder* ladder) const
	{
		return player->m_KR2Local.m_hLadder.Get() == ladder && player->GetMoveType() == MOVETYPE_LADDER;
	}
	// Outputs fired at a command's time (the player's clock runs a little ahead of the
	// server's) reach the probe some frames later.
	int Heard(const std::string& what)
	{
		Idle(20);
		int count = 0;
		// The climber calls the ladder's outputs.
		const std::string caller = STRING(player->GetEntityName());
		for (const std::string& line : ProbeHeard())
			count += line == caller + ":" + what;
		return count;
	}
	// On the ladder by the use key, the slide finished.
	void MountByUse(CFuncLadder* ladder, const Vector& from)
	{
		Place(from, QAngle(0, 0, 0));
		Run(BUTTON_USE);
		Idle(30);
		ASSERT_TRUE(OnLadder(ladder));
	}

	CKR2_Player* player = nullptr;
	QAngle m_view;
};

TEST_F(LadderMoveTest, TransitTimeIsTheDistanceOverTheSpeedAndNeverBelowAThousandth)
{
	EXPECT_FLOAT_EQ(CKR2GameMovement::TransitTime(95.0f, 190.0f), 0.5f);
	EXPECT_FLOAT_EQ(CKR2GameMovement::TransitTime(0.0f, 190.0f), 0.001f);
	// A player who may not move at all still gets there.
	EXPECT_FLOAT_EQ(CKR2GameMovement::TransitTime(50.0f, 0.0f), 0.001f);
	EXPECT_FLOAT_EQ(CKR2GameMovement::TransitTime(50.0f, -10.0f), 0.001f);
}

TEST_F(LadderMoveTest, WaysOntoTheLadder)
{
	struct Row
	{
		const char* what;
		Vector from;
		QAngle view;
		int buttons;
		float forward, side;
		bool fake, noclip, blocked;
		bool mounted;
		int gotOn;
	};
	const Row rows[] = {
		{"walking at it within the cone", {40, 0, 0}, {0, 0, 0}, BUTTON_FORWARD, 100, 0, false, false, false, true, 1},
		{"walking backwards into it", {40, 0, 0}, {0, 180, 0}, BUTTON_BACK, -100, 0, false, false, false, false, 0},
		{"strafing while looking level", {40, 0, 0}, {0, 0, 0}, BUTTON_FORWARD, 100, 100, false, false, false, false, 0},
		{"strafing while looking up its axis", {40, 0, 0}, {-60, 0, 0}, BUTTON_FORWARD, 100, 100, false, false, false,
		 true, 1},
		{"past its foot, looking up it", {74, 0, 0}, {-60, 0, 0}, BUTTON_FORWARD, 100, 0, false, false, false, true, 1},
		{"past its foot, looking level", {74, 0, 0}, {0, 0, 0}, BUTTON_FORWARD, 100, 0, false, false, false, false, 0},
		{"the use key, looking at it", {10, 0, 0}, {0, 0, 0}, BUTTON_USE, 0, 0, false, false, false, true, 1},
		{"the use key, looking away", {10, 0, 0}, {0, 180, 0}, BUTTON_USE, 0, 0, false, false, false, false, 0},
		{"a fake ladder", {40, 0, 0}, {0, 0, 0}, BUTTON_FORWARD, 100, 0, true, false, false, false, 3},
		{"in noclip", {40, 0, 0}, {0, 0, 0}, BUTTON_FORWARD, 100, 0, false, true, false, false, 0},
		// Every step that reaches for the ladder reports it; none gets on.
		{"a goal the hull does not fit", {40, 0, 0}, {0, 0, 0}, BUTTON_FORWARD, 100, 0, false, false, true, false, 3},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.what);
		ProbeHeard().clear();
		CFuncLadder* ladder = Ladder(kBottom, kTop, row.fake);
		if (row.blocked)
			TestHost().EngineTrace().AddWorldBox(Vector(70, -10, 50), Vector(90, 10, 60), 1);
		Place(row.from, row.view);
		player->SetMoveType(row.noclip ? MOVETYPE_NOCLIP : MOVETYPE_WALK);
		for (int i = 0; i < 3; ++i)
			Run(row.buttons, row.forward, row.side);
		Idle(30);
		EXPECT_EQ(OnLadder(ladder), row.mounted);
		if (row.mounted)
		{
			EXPECT_NEAR(player->GetAbsOrigin().x, 64.0f, 0.01f);
			EXPECT_FLOAT_EQ(player->GetGravity(), 0.0f);
		}
		EXPECT_EQ(Heard("on"), row.gotOn);
		EXPECT_EQ(gEntList.FindEntityByClassname(nullptr, "reserved_spot"), nullptr) << "the box goes with the slide";
		UTIL_Remove(ladder);
		player->m_KR2Local.m_hLadder = nullptr;
		player->SetMoveType(MOVETYPE_WALK);
		TestHost().EngineTrace().ClearWorld();
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
		RunTicks(1);
	}
}

TEST_F(LadderMoveTest, ALadderWhoseEndsMeetIsMountedAndHoldsThePlayerStill)
{
	// Both ends on the same point: the player gets on as on any ladder, and climbing along no axis goes nowhere.
	CFuncLadder* ladder = Ladder(kBottom, kBottom);
	ASSERT_EQ(ladder->GetTopPosition(), ladder->GetBottomPosition());
	MountByUse(ladder, Vector(40, 0, 0));
	EXPECT_EQ(Heard("on"), 1);
	const Vector held = player->GetAbsOrigin();
	for (int i = 0; i < 10; ++i)
		Run(BUTTON_FORWARD, 100);
	EXPECT_TRUE(OnLadder(ladder));
	EXPECT_EQ(player->GetAbsVelocity(), vec3_origin);
	EXPECT_EQ(player->GetAbsOrigin(), held);
}

// A box the use key reaches before the ladder; it counts its uses.
class CLadderUseTarget : public CBaseEntity
{
public:
	QV_CLASS(CLadderUseTarget, CBaseEntity);
	void Spawn() override
	{
		SetSolid(SHAPE_BBOX);
		SetCollisionBounds(Vector(-4, -4, -4), Vector(4, 4, 4));
	}
	int ObjectCaps() override { return (BaseClass::ObjectCaps() & ~0x3F0) | CAPS_IMPULSE_USE; }
	void Use(CBaseEntity*, CBaseEntity*, UseMode, float) override { ++uses; }
	int uses = 0;
};
QV_ENTITY_FACTORY(test_ladder_use_target, CLadderUseTarget);

// One press uses once: a press that used something in reach does not also put the player on the ladder.
TEST_F(LadderMoveTest, APressThatUsedSomethingDoesNotMountTheLadder)
{
	CFuncLadder* ladder = Ladder(kBottom, kTop);
	Place(Vector(10, 0, 0), QAngle(0, 0, 0));
	auto* target = static_cast<CLadderUseTarget*>(CreateEntityByName("test_ladder_use_target"));
	ASSERT_NE(target, nullptr);
	target->SetAbsOrigin(player->EyePosition() + Vector(20, 0, 0));
	DispatchSpawn(target);
	Run(BUTTON_USE);
	Idle(30);
	EXPECT_EQ(target->uses, 1);
	EXPECT_FALSE(OnLadder(ladder));
	EXPECT_EQ(Heard("on"), 0);

	// The next press, with nothing left to use, mounts it.
	UTIL_Remove(target);
	RunTicks(1);
	Run(BUTTON_USE);
	Idle(30);
	EXPECT_TRUE(OnLadder(ladder));
}

TEST_F(LadderMoveTest, ClimbingFollowsTheKeysAndTheView)
{
	struct Row
	{
		const char* what;
		QAngle view;
		int buttons;
		float forward;
		bool stillOn;
		Vector velocity;
		float offLine = 0.0f; // how far from the ladder's line the step starts
	};
	const float down10 = std::sin(10.0f * 3.14159265f / 180.0f);
	const Row rows[] = {
		{"forward, looking level", {0, 0, 0}, BUTTON_FORWARD, 100, true, {0, 0, 200}},
		{"forward, looking down", {60, 0, 0}, BUTTON_FORWARD, 100, true, {0, 0, -200}},
		{"back, looking down", {60, 0, 0}, BUTTON_BACK, -100, true, {0, 0, 200}},
		{"forward and back together", {0, 0, 0}, BUTTON_FORWARD | BUTTON_BACK, 0, true, {0, 0, 0}},
		{"a jump looking level", {0, 0, 0}, BUTTON_JUMP, 0, false, {200, 0, 50}},
		{"a jump looking slightly down", {10, 0, 0}, BUTTON_JUMP, 0, false,
		 {200 * std::cos(10.0f * 3.14159265f / 180.0f), 0, -200 * down10}},
		{"climbing 5 units off the line", {0, 0, 0}, BUTTON_FORWARD, 100, true, {0, 0, 200}, 5.0f},
		// Off the ladder the forward key already pushes him through the air.
		{"climbing 7 units off the line: he falls off", {0, 0, 0}, BUTTON_FORWARD, 100, false, {15, 0, 0}, 7.0f},
	};
	CFuncLadder* ladder = Ladder(kBottom, kTop);
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.what);
		MountByUse(ladder, Vector(40, 0, 0));
		// Halfway up, where no end is near.
		player->SetAbsOrigin(Vector(64, row.offLine, 100));
		m_view = row.view;
		Run(row.buttons, row.forward);
		EXPECT_EQ(OnLadder(ladder), row.stillOn);
		const Vector velocity = player->GetAbsVelocity();
		EXPECT_NEAR(velocity.x, row.velocity.x, 0.05f);
		// Off the ladder, the same step's fall has begun.
		EXPECT_NEAR(velocity.z, row.velocity.z, row.stillOn ? 0.05f : 10.0f);
		player->m_KR2Local.m_hLadder = nullptr;
		player->SetMoveType(MOVETYPE_WALK);
	}
}

TEST_F(LadderMoveTest, OnALowLadderAnyWishAgainstItsDirectionClimbsBackwards)
{
	// Ends 40 units apart in height: no changeover band.
	CFuncLadder* ladder = Ladder(Vector(64, -100, 0), Vector(64, 100, 40));
	MountByUse(ladder, Vector(40, -60, 0));
	player->SetAbsOrigin(Vector(64, 0, 20));
	// Looking along -y, level: the wish is against the ladder's direction.
	m_view = QAngle(0, -80, 0);
	Run(BUTTON_FORWARD, 100);
	ASSERT_TRUE(OnLadder(ladder));
	EXPECT_LT(player->GetAbsVelocity().y, -190.0f);
}

TEST_F(LadderMoveTest, WaysOffTheLadder)
{
	enum Outcome
	{
		kStays,	// still on the ladder after half a second, at its top
		kHolds,	// still on the ladder where it was
		kSlides, // a slide off toward the dismount point begins
		kDrops,	// let go: forward at 100 and up at 50
	};
	struct Row
	{
		const char* what;
		int autoDismount;
		float height;
		int buttons;
		float forward;
		Vector point; // a dismount point, or none at the origin
		bool water;
		Outcome outcome;
	};
	const Row rows[] = {
		{"climbing to the top, a point ahead", 1, 180, BUTTON_FORWARD, 100, {96, 0, 200}, false, kSlides},
		{"climbing to the top, automatic off", 0, 180, BUTTON_FORWARD, 100, {96, 0, 200}, false, kStays},
		{"the use key halfway up, nothing near", 1, 100, BUTTON_USE, 0, {0, 0, 0}, false, kDrops},
		{"the use key halfway up, the nearest point behind", 1, 100, BUTTON_USE, 0, {30, 0, 100}, false, kDrops},
		{"head under water, a point close ahead", 1, 100, 0, 0, {90, 0, 100}, true, kSlides},
		{"head under water, the only point too far for that", 1, 100, 0, 0, {120, 0, 100}, true, kHolds},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.what);
		sv_autoladderdismount.SetValueInt(row.autoDismount);
		CFuncLadder* ladder = Ladder(kBottom, kTop);
		CBaseEntity* point = row.point == vec3_origin ? nullptr : Dismount(row.point);
		if (row.water)
			TestHost().EngineTrace().AddWorldBox(Vector(-200, -200, 0), Vector(200, 200, 400), 0x20);
		// The ladder learns of its dismount points when it is activated.
		ladder->Activate();
		MountByUse(ladder, Vector(40, 0, 0));
		ProbeHeard().clear();
		player->SetAbsOrigin(Vector(64, 0, row.height));
		m_view = QAngle(0, 0, 0);
		const LadderMove_t& slide = player->m_KR2Local.m_LadderMove;
		for (int i = 0; i < 33 && OnLadder(ladder) && !slide.m_bForceLadderMove; ++i)
			Run(row.buttons, row.forward);
		switch (row.outcome)
		{
		case kStays:
			EXPECT_TRUE(OnLadder(ladder));
			EXPECT_NEAR(player->GetAbsOrigin().z, 200.0f, 1.5f);
			break;
		case kHolds:
			EXPECT_TRUE(OnLadder(ladder));
			EXPECT_FALSE(slide.m_bForceLadderMove);
			EXPECT_NEAR(player->GetAbsOrigin().z, row.height, 0.5f);
			break;
		case kSlides:
			ASSERT_TRUE(slide.m_bForceLadderMove);
			EXPECT_FALSE(slide.m_bForceMount);
			EXPECT_EQ(slide.m_vecGoalPosition, row.point + Vector(0, 0, 1));
			break;
		case kDrops:
			EXPECT_FALSE(OnLadder(ladder));
			EXPECT_FALSE(slide.m_bForceLadderMove);
			EXPECT_NEAR(player->GetAbsVelocity().x, 100.0f, 0.05f);
			EXPECT_NEAR(player->GetAbsVelocity().z, 50.0f, 0.05f);
			break;
		}
		EXPECT_EQ(Heard("off"), row.outcome == kStays || row.outcome == kHolds ? 0 : 1);
		Idle(30);
		if (point)
			UTIL_Remove(point);
		UTIL_Remove(ladder);
		player->m_KR2Local.m_hLadder = nullptr;
		player->SetMoveType(MOVETYPE_WALK);
		TestHost().EngineTrace().ClearWorld();
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
		RunTicks(1);
	}
}

TEST_F(LadderMoveTest, NoclipLetsGoOfTheLadder)
{
	CFuncLadder* ladder = Ladder(kBottom, kTop);
	MountByUse(ladder, Vector(40, 0, 0));
	ProbeHeard().clear();
	player->SetMoveType(MOVETYPE_NOCLIP);
	Run(0);
	EXPECT_EQ(player->m_KR2Local.m_hLadder.Get(), nullptr);
	EXPECT_EQ(Heard("off"), 1);
}

TEST_F(LadderMoveTest, ASlideSavedHalfwayEndsOnTheLadderAfterALoad)
{
	CFuncLadder* ladder = Ladder(kBottom, kTop);
	// 54 units from the ladder at 190 a second: a slide of about 0.28 s.
	Place(Vector(10, 0, 0), QAngle(0, 0, 0));
	Run(BUTTON_USE);
	Idle(5);
	ASSERT_TRUE(player->m_KR2Local.m_LadderMove.m_bForceLadderMove);
	const float arrival = player->m_KR2Local.m_LadderMove.m_flArrivalTime;
	ASSERT_NE(gEntList.FindEntityByClassname(nullptr, "reserved_spot"), nullptr);
	static_cast<void>(ladder);

	HostSaveFile save;
	ASSERT_TRUE(ClientsTestHost().CaptureSave(save)) << ClientsTestHost().LastError();
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(ClientsTestHost().LoadGameFrom(WriteHostSaveFile(save), "ladder_slide"))
			<< ClientsTestHost().LastError();
	}
	player = dynamic_cast<CKR2_Player*>(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(player, nullptr);
	const LadderMove_t& slide = player->m_KR2Local.m_LadderMove;
	EXPECT_TRUE(slide.m_bForceLadderMove);
	EXPECT_TRUE(slide.m_bForceMount);
	EXPECT_NEAR(slide.m_flArrivalTime, arrival, 0.001f);
	EXPECT_NEAR(slide.m_vecGoalPosition.x, 64.0f, 0.01f);
	auto* restored = dynamic_cast<CFuncLadder*>(slide.m_hForceLadder.Get());
	ASSERT_NE(restored, nullptr);
	ASSERT_NE(slide.m_hReservedSpot.Get(), nullptr);
	// The client comes back to the restored player and goes on sending commands.
	ASSERT_EQ(Connect(1), player);
	Idle(40);
	EXPECT_TRUE(OnLadder(restored));
	EXPECT_NEAR(player->GetAbsOrigin().x, 64.0f, 0.01f);
	EXPECT_EQ(gEntList.FindEntityByClassname(nullptr, "reserved_spot"), nullptr);
}
} // namespace
