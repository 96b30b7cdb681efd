// The client's movement rules against the server's: the movement sample's
// commands, as the server ran them, run again through the client library's
// movement on a client player, and the two players' positions compared after
// every command.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/entry/engine_interfaces.h"
#include "client/entry/c_gamerules.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/client_util.h"
#include "client/gameplay/c_basekrplayer.h"
#include "client/gameplay/c_func_ladder.h"
#include "shared/movement/kr2_gamemovement.h"
#include "brodel1/math/mathlib.h"
#include "client/player/c_baseplayer.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "shared/movement/gamemovement.h"
#include "shared/movement/player_consts.h"
#include "shared/entry/usercmd.h"

namespace
{
// A client player outside the entity list, moved the way prediction moves the
// local player: the movement record filled from the player and the command,
// the library's movement, the record copied back.
class ClientMover
{
public:
	// The base game's player, so the ladder rules run as they do for the local player.
	ClientMover() : m_player(new C_BaseKRPlayer)
	{
		// The server's first player: movement checks are staggered by entity index.
		m_player->m_nEntityIndex = 1;
		m_player->SetMoveType(MOVETYPE_WALK);
		m_player->m_iHealth = 100;
		m_player->SetViewOffset(Vector(0, 0, 64));
	}
	~ClientMover() { delete m_player; }
	ClientMover(const ClientMover&) = delete;
	ClientMover& operator=(const ClientMover&) = delete;

	C_BasePlayer* operator->() const { return m_player; }

	// The entity the movement's traces pass through (the player's own replica).
	void SetPassEntity(const CHandleBase& handle) { m_pass = handle; }

	void Run(const CUserCmd& source, float interval, float now)
	{
		CUserCmd command = source;
		const float savedFrameTime = g_engineGlobals->frametime, savedTime = g_engineGlobals->curtime;
		g_engineGlobals->frametime = interval;
		g_engineGlobals->curtime = now;
		m_player->SetCurrentCommand(&command);

		PlayerMoveData move;
		move.m_bFirstRun = true;
		move.m_hPlayer = m_pass;
		move.m_nCmdImpulse = command.impulse;
		move.m_angCmdView = command.viewAngles;
		move.m_angAbsCmdView = command.viewAngles;
		move.m_nButtons = command.buttons;
		move.m_flForwardMove = command.forwardMove;
		move.m_flSideMove = command.sideMove;
		move.m_flUpMove = command.upMove;
		move.m_flClientMaxSpeed = m_player->m_flMaxspeed;
		move.m_nOldButtons = m_player->m_Local.m_nOldButtons;
		move.m_angView = m_view;
		move.m_angOldView = m_view;
		move.m_vecVelocity = m_velocity;
		move.m_vecAbsOrigin = m_origin;
		GameMovement()->ProcessMovement(m_player, &move);
		m_lastMove = move;

		m_player->m_flMaxspeed = move.m_flClientMaxSpeed;
		m_origin = move.m_vecAbsOrigin;
		m_velocity = move.m_vecVelocity;
		m_player->m_Local.m_nOldButtons = move.m_nButtons;
		m_view = command.viewAngles;
		m_player->SetCurrentCommand(nullptr);
		g_engineGlobals->frametime = savedFrameTime;
		g_engineGlobals->curtime = savedTime;
	}

	Vector m_origin;
	Vector m_velocity;
	PlayerMoveData m_lastMove;

private:
	C_BasePlayer* m_player;
	CHandleBase m_pass;
	QAngle m_view;
};

// The "N cmd setpos x y [z]" lines of a command script, by tick.
std::map<int, std::vector<float>> SetposLines(const std::string& path)
{
	std::map<int, std::vector<float>> lines;
	std::ifstream file(path);
	std::string line;
	while (std::getline(file, line))
	{
		std::istringstream words(line);
		int tick = 0;
		std::string cmd, name;
		if (!(words >> tick >> cmd >> name) || cmd != "cmd" || name != "setpos")
			continue;
		std::vector<float> values;
		float value;
		while (words >> value)
			values.push_back(value);
		lines[tick] = values;
	}
	return lines;
}

TEST(ClientGameMovement, AgreesWithTheServerCommandByCommandOnTheMovementDemo)
{
	CQvHost& host = ClientTestHost();
	host.KeepCommandLog(true);
	host.ClearCommandLog();
	// The level stays up while the client replays: its traces meet the level's world.
	ClientLevel level("movement_demo");
	ASSERT_TRUE(level.Started());
	HostConsole().ExecuteLine("sv_cheats 1");
	{
		qv::LogCapture quiet;
		host.RunTicks(1400);
	}
	host.KeepCommandLog(false);
	const std::vector<HostCommandRecord> log = host.CommandLog();
	host.ClearCommandLog();
	const std::map<int, std::vector<float>> setpos = SetposLines(qv::SourceDir() + "/game/maps/movement_demo.cmds");
	ASSERT_FALSE(setpos.empty());
	ASSERT_GT(log.size(), 1300u);

	// Seeded from the server's player where the lanes begin: standing still at the first setpos.
	const int firstTick = setpos.begin()->first;
	size_t start = 0;
	while (start < log.size() && log[start].tick < firstTick)
		++start;
	ASSERT_LT(start, log.size());
	ClientMover mover;
	// The speed the server's player runs at (the suit's normal speed) reaches the client as its
	// maximum speed, which the sample does not change once the lanes begin.
	C_BasePlayer* local = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(local, nullptr);
	mover->m_flMaxspeed = local->m_flMaxspeed;
	const HostPlayerReading& seed = log[start - 1].after;
	mover.m_origin.Init(seed.origin[0], seed.origin[1], seed.origin[2]);
	mover.m_velocity.Init(seed.velocity[0], seed.velocity[1], seed.velocity[2]);
	mover.SetPassEntity(local->GetRefEHandle());

	const float interval = host.Globals().interval_per_tick;
	int compared = 0;
	for (size_t i = start; i < log.size(); ++i)
	{
		const HostCommandRecord& record = log[i];
		auto teleport = setpos.find(record.tick);
		if (teleport != setpos.end() && teleport->second.size() >= 2)
		{
			const std::vector<float>& to = teleport->second;
			mover.m_origin.Init(to[0], to[1], to.size() >= 3 ? to[2] : mover.m_origin.z);
		}
		mover.Run(record.command, interval, static_cast<float>(record.tick) * interval);
		const Vector server(record.after.origin[0], record.after.origin[1], record.after.origin[2]);
		ASSERT_LE((mover.m_origin - server).Length(), 0.01f)
			<< "tick " << record.tick << " client " << mover.m_origin.x << " " << mover.m_origin.y << " "
			<< mover.m_origin.z << " server " << server.x << " " << server.y << " " << server.z;
		const float hull = mover->m_Local.m_bDucked ? 36.0f : 72.0f;
		ASSERT_EQ(hull, record.after.hull) << "tick " << record.tick;
		++compared;
	}
	EXPECT_GT(compared, 1100);
}

// The client's own rules and the worked numbers of the movement, each on a small
// world of its own far from the level's player.
class ClientMovementRulesTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClientTestHost();
		m_level.reset(new ClientLevel("movement_demo"));
		ClientTestHost().RunTicks(1);
		if (C_BasePlayer* local = C_BasePlayer::GetLocalPlayer())
			m_mover.SetPassEntity(local->GetRefEHandle());
		CHostEngineTrace& trace = ClientTestHost().EngineTrace();
		trace.ClearWorld();
		trace.AddWorldBox(Vector(4000, 4000, -16), Vector(6000, 6000, 0), 1); // the floor
		m_mover.m_origin.Init(5000, 5000, 0.03125f);
	}
	// The level's world comes back with the next level.
	void TearDown() override { m_level.reset(); }

	void Run(int commands, float forward = 0.0f, int buttons = 0)
	{
		CUserCmd command;
		command.forwardMove = forward;
		command.buttons = buttons;
		for (int i = 0; i < commands; ++i)
		{
			command.commandNumber = ++m_number;
			m_mover.Run(command, kTick, static_cast<float>(m_number) * kTick);
		}
	}
	float Speed() const { return m_mover.m_velocity.Length(); }

	static constexpr float kTick = 0.015f;
	std::unique_ptr<ClientLevel> m_level;
	ClientMover m_mover;
	int m_number = 0;
};

TEST_F(ClientMovementRulesTest, FrictionOnTheGround)
{
	m_mover.m_velocity.Init(320, 0, 0);
	Run(1);
	EXPECT_NEAR(Speed(), 320.0f - 19.2f, 0.01f) << "320 x 4 x 0.015";
	m_mover.m_velocity.Init(50, 0, 0);
	Run(16);
	EXPECT_EQ(Speed(), 0.0f) << "stopped within 0.25 s: below the stop speed the drop is 100 x 4 a second";
}

// On the client the view follows the command while the player has health; without health it
// keeps the last command's view and drops to the dead eye height, whatever the dead flag says.
TEST_F(ClientMovementRulesTest, WithoutHealthTheViewStaysWhereItWas)
{
	C_BasePlayer* player = m_mover.operator->();
	auto viewAfterMove = [&]()
	{
		CUserCmd command;
		command.viewAngles = QAngle(30.0f, 40.0f, 0.0f);
		player->SetCurrentCommand(&command);
		PlayerMoveData move;
		move.m_bFirstRun = true;
		move.m_angCmdView = move.m_angAbsCmdView = move.m_angView = command.viewAngles;
		move.m_angOldView = QAngle(1.0f, 2.0f, 0.0f);
		move.m_vecAbsOrigin = m_mover.m_origin;
		GameMovement()->ProcessMovement(player, &move);
		player->SetCurrentCommand(nullptr);
		return move.m_angView;
	};
	player->pl.deadflag = 0;
	EXPECT_NEAR(viewAfterMove().y, 40.0f, 1e-4f) << "with health";
	player->m_iHealth = 0;
	EXPECT_EQ(viewAfterMove(), QAngle(1.0f, 2.0f, 0.0f)) << "no health, though not flagged dead";
	EXPECT_NEAR(player->GetViewOffset().z, GameRules()->GetViewVectors()->m_vDeadViewHeight.z, 1e-4f);
	player->m_iHealth = 100;
	player->SetViewOffset(Vector(0, 0, 64));
}

TEST_F(ClientMovementRulesTest, LandingsFromThe350ThresholdOnPunchTheView)
{
	const struct
	{
		float fall;
		float roll;
		float stepSoundTime;
		int health = 100;
	} cases[] = {{400.0f, 5.2f, 400.0f},
				 {349.0f, 0.0f, 0.0f},
				 {303.0f, 0.0f, 0.0f},
				 // Out of health but not yet marked dead: no landing.
				 {400.0f, 0.0f, 0.0f, 0}};
	for (const auto& c : cases)
	{
		m_mover->m_iHealth = c.health;
		m_mover->m_Local.m_vecPunchAngle.Init();
		m_mover->m_Local.m_vecPunchAngleVel.Init();
		m_mover->m_flStepSoundTime = 0.0f;
		m_mover->SetGroundEntity(nullptr);
		// 3 units up: too high to count as standing, low enough to land within the command.
		m_mover.m_origin.Init(5000, 5000, 3.0f);
		m_mover.m_velocity.Init(0, 0, -c.fall);
		Run(1);
		EXPECT_NE(m_mover->GetGroundEntity(), nullptr) << c.fall;
		EXPECT_NEAR(m_mover->m_Local.m_vecPunchAngle.z, c.roll, 0.001f) << c.fall;
		EXPECT_EQ(m_mover->m_flStepSoundTime, c.stepSoundTime) << c.fall;
		EXPECT_EQ(m_mover->m_Local.m_flFallVelocity, 0.0f) << "cleared on ground";
	}
}

TEST_F(ClientMovementRulesTest, ASlowedPlayerStillJumpsOnTheClient)
{
	Run(1);
	ASSERT_NE(m_mover->GetGroundEntity(), nullptr);
	m_mover->m_Local.m_bSlowMovement = true;
	Run(1, 0.0f, BUTTON_JUMP);
	EXPECT_EQ(m_mover->GetGroundEntity(), nullptr);
	EXPECT_GT(m_mover.m_velocity.z, 140.0f);
}

TEST_F(ClientMovementRulesTest, APlayerStuckInTheWorldTakesTheFirstFreeOffsetAtOnce)
{
	// Sunk 0.1 into the floor: the first free entries of the table lift it out.
	m_mover.m_origin.Init(5000, 5000, -0.1f);
	m_mover->m_StuckLast = 0;
	// The stuck check runs when (command number + index 1) is a multiple of the interval.
	const int interval = static_cast<CGameMovement*>(GameMovement())->GetCheckInterval(CGameMovement::STUCK);
	m_number = interval - 2;
	Run(1);
	EXPECT_GE(m_mover.m_origin.z, 0.0f) << "out of the floor in one command";
	EXPECT_EQ(m_mover->m_StuckLast, 0);
}

TEST_F(ClientMovementRulesTest, CheckIntervalsOfLongTicksAreOneCommand)
{
	CGameMovement* movement = static_cast<CGameMovement*>(GameMovement());
	const float saved = g_engineGlobals->interval_per_tick;
	const struct
	{
		float tick;
		int type;
		int commands;
	} cases[] = {{0.015f, CGameMovement::GROUND, 20}, {0.015f, CGameMovement::STUCK, 26},
				 {0.015f, CGameMovement::LADDER, 1},  {0.25f, CGameMovement::STUCK, 1},
				 {0.5f, CGameMovement::GROUND, 1},    {0.015f, 7, 1}};
	for (const auto& c : cases)
	{
		g_engineGlobals->interval_per_tick = c.tick;
		EXPECT_EQ(movement->GetCheckInterval(c.type), c.commands) << c.tick << " " << c.type;
	}
	g_engineGlobals->interval_per_tick = saved;
}

TEST_F(ClientMovementRulesTest, NoclipTopsOutAtFiveTimesTheMaximumSpeed)
{
	m_mover->SetMoveType(MOVETYPE_NOCLIP);
	Run(200, 10000.0f);
	// Each command accelerates to 320 x 5 = 1600, then its friction takes 4 x 0.015 of that.
	EXPECT_NEAR(Speed(), 1600.0f * (1.0f - 4.0f * kTick), 0.5f);
	EXPECT_GT(m_mover.m_origin.x, 5000.0f + 1000.0f);
}

TEST_F(ClientMovementRulesTest, CrouchedWalkingIsCutToAThirdOnTheGroundOnly)
{
	m_mover->AddFlag(FL_DUCKING);
	m_mover->m_Local.m_bDucked = true;
	Run(1, 300.0f, BUTTON_DUCK);
	EXPECT_NEAR(m_mover.m_lastMove.m_flForwardMove, 100.0f, 0.01f);
	m_mover.m_origin.z = 200.0f;
	m_mover->SetGroundEntity(nullptr);
	Run(1, 300.0f, BUTTON_DUCK);
	EXPECT_NEAR(m_mover.m_lastMove.m_flForwardMove, 300.0f, 0.01f) << "in the air";
}

TEST_F(ClientMovementRulesTest, VelocitiesAreClampedTo3500PerAxis)
{
	m_mover->SetMoveType(MOVETYPE_FLY);
	m_mover.m_velocity.Init(5000, -5000, 0);
	Run(1);
	EXPECT_FLOAT_EQ(m_mover.m_velocity.x, 3500.0f);
	EXPECT_FLOAT_EQ(m_mover.m_velocity.y, -3500.0f);
}
} // namespace

// The server's ladder climb in the ladders demo, replayed through the client's
// movement: walking into the ladder, the slide onto it and the climb end every
// command where the server's ended, up to the top, where the server slides the
// player to a dismount point the client does not know.
TEST(ClientGameMovement, AgreesWithTheServerOnTheLadderClimb)
{
	CQvHost& host = ClientTestHost();
	host.KeepCommandLog(true);
	host.ClearCommandLog();
	// A new game holds the player still for its first seconds unless "developer" is on.
	HostConsole().ExecuteLine("developer 1");
	ClientLevel level("ladders_demo");
	ASSERT_TRUE(level.Started());
	{
		qv::LogCapture quiet;
		host.RunTicks(260);
	}
	HostConsole().ExecuteLine("developer 0");
	host.KeepCommandLog(false);
	const std::vector<HostCommandRecord> log = host.CommandLog();
	host.ClearCommandLog();
	ASSERT_GT(log.size(), 200u);

	ClientMover mover;
	C_BasePlayer* local = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(local, nullptr);
	mover->m_flMaxspeed = local->m_flMaxspeed;
	mover.SetPassEntity(local->GetRefEHandle());
	// The server holds a new player still for its first commands: the replay starts with his first step.
	size_t start = 1;
	while (start < log.size() && log[start].after.origin[0] == log[0].after.origin[0])
		++start;
	ASSERT_LT(start, log.size());
	const HostPlayerReading& seed = log[start - 1].after;
	mover.m_origin.Init(seed.origin[0], seed.origin[1], seed.origin[2]);
	mover.m_velocity.Init(seed.velocity[0], seed.velocity[1], seed.velocity[2]);
	const float interval = host.Globals().interval_per_tick;
	int climbing = 0;
	float topReached = 0.0f;
	for (size_t i = start; i < log.size(); ++i)
	{
		const HostCommandRecord& record = log[i];
		const Vector server(record.after.origin[0], record.after.origin[1], record.after.origin[2]);
		// Within 4 units of the top the server lets the player off to its dismount point.
		if (server.z > 190.0f)
			break;
		mover.Run(record.command, interval, static_cast<float>(record.tick) * interval);
		ASSERT_LE((mover.m_origin - server).Length(), 0.01f)
			<< "tick " << record.tick << " client " << mover.m_origin.x << " " << mover.m_origin.y << " "
			<< mover.m_origin.z << " server " << server.x << " " << server.y << " " << server.z;
		if (mover->GetMoveType() == MOVETYPE_LADDER)
			++climbing;
		topReached = mover.m_origin.z;
	}
	EXPECT_GT(climbing, 50) << "the client climbed as the server did";
	EXPECT_GT(topReached, 150.0f);
}

namespace
{
// The client's ladder rules on ladders of the test's own, far from the level's.
class ClientLadderRulesTest : public ClientMovementRulesTest
{
protected:
	void SetUp() override
	{
		ClientMovementRulesTest::SetUp();
		m_mover->m_flMaxspeed = 320.0f;
	}
	void TearDown() override
	{
		for (C_FuncLadder* ladder : m_ladders)
			ladder->Release();
		ClientMovementRulesTest::TearDown();
	}
	C_FuncLadder* Ladder(const Vector& bottom, float height)
	{
		auto* ladder = static_cast<C_FuncLadder*>(GetClassMap().CreateEntity("func_useableladder"));
		ladder->InitializeAsClientEntity(nullptr, 0);
		ladder->m_vecPlayerMountPositionBottom = bottom;
		ladder->m_vecPlayerMountPositionTop = bottom + Vector(0, 0, height);
		m_ladders.push_back(ladder);
		return ladder;
	}
	C_BaseKRPlayer* Player() const { return static_cast<C_BaseKRPlayer*>(m_mover.operator->()); }
	// Puts the player on the ladder, at a height on its line.
	void HoldOn(C_FuncLadder* ladder, float z)
	{
		Player()->m_KR2Local.m_hLadder = ladder->GetRefEHandle();
		m_mover->SetMoveType(MOVETYPE_LADDER);
		const Vector bottom = ladder->BottomMountPoint();
		m_mover.m_origin.Init(bottom.x, bottom.y, z);
		m_mover.m_velocity.Init();
	}
	bool OnLadder() const { return Player()->m_KR2Local.m_hLadder.IsValid(); }
	void Command(float pitch, float forward, int buttons, float side = 0.0f)
	{
		CUserCmd command;
		command.viewAngles.Init(pitch, 0, 0);
		command.forwardMove = forward;
		command.sideMove = side;
		command.buttons = buttons;
		command.commandNumber = ++m_number;
		m_mover.Run(command, kTick, static_cast<float>(m_number) * kTick);
	}

	std::vector<C_FuncLadder*> m_ladders;
};
} // namespace

TEST_F(ClientLadderRulesTest, TheKeysChooseTheDirectionAndTallLaddersForgiveALittle)
{
	// Looking 11.54 degrees down, walking forward moves along m with m . a = -0.2 on an upright ladder.
	const float pitch = std::asin(0.2f) * 57.29578f;
	struct Case
	{
		float height;
		float pitch;
		int buttons;
		float velocityZ;
		const char* why;
	} cases[] = {
		{200.0f, pitch, BUTTON_FORWARD, 200.0f, "64 or more tall: -0.2 is within the 0.3 bias, still up"},
		{48.0f, pitch, BUTTON_FORWARD, -200.0f, "shorter: no bias, down"},
		{200.0f, -30.0f, BUTTON_FORWARD, 200.0f, "looking up, forward climbs up"},
		{200.0f, -30.0f, BUTTON_BACK, -200.0f, "looking up, back climbs down"},
		{200.0f, 0.0f, BUTTON_FORWARD | BUTTON_BACK, 0.0f, "forward and back together stand still"},
		{200.0f, 0.0f, BUTTON_MOVELEFT | BUTTON_MOVERIGHT, 0.0f, "left and right together too"},
		{200.0f, 0.0f, 0, 0.0f, "no key: still"},
	};
	for (const Case& c : cases)
	{
		C_FuncLadder* ladder = Ladder(Vector(5100, 5000, 300), c.height);
		HoldOn(ladder, 320.0f);
		Command(c.pitch, 0.0f, c.buttons);
		EXPECT_TRUE(OnLadder()) << c.why;
		EXPECT_EQ(m_mover->GetMoveType(), MOVETYPE_LADDER) << c.why;
		EXPECT_NEAR(m_mover.m_velocity.z, c.velocityZ, 0.01f) << c.why;
		EXPECT_NEAR(m_mover.m_origin.z, 320.0f + c.velocityZ * kTick, 0.01f) << c.why;
		m_ladders.back()->Release();
		m_ladders.pop_back();
	}
}

TEST_F(ClientLadderRulesTest, JumpingOffPushesAlongTheViewWithALiftOnlyWhenNotLookingDown)
{
	struct Case
	{
		float pitch;
		float forward;
		float lift;
		const char* why;
	} cases[] = {
		{10.0f, 0.0f, 0.0f, "looking 10 degrees down: no lift"},
		{0.0f, 0.0f, 50.0f, "looking level: 50 up"},
		{-10.0f, 0.0f, 50.0f, "looking up: 50 up"},
		{-10.0f, -150.0f, 50.0f, "backing off looking up: away from the view, still with the lift"},
	};
	for (const Case& c : cases)
	{
		C_FuncLadder* ladder = Ladder(Vector(5100, 5000, 300), 200.0f);
		HoldOn(ladder, 400.0f);
		Command(c.pitch, c.forward, BUTTON_JUMP);
		EXPECT_FALSE(OnLadder()) << c.why;
		EXPECT_EQ(m_mover->GetMoveType(), MOVETYPE_WALK) << c.why;
		Vector forward;
		AnglesToVectors(QAngle(c.pitch, 0, 0), &forward, nullptr, nullptr);
		const Vector expected = forward * (c.forward < 0.0f ? -200.0f : 200.0f) + Vector(0, 0, c.lift);
		EXPECT_NEAR(m_mover.m_velocity.x, expected.x, 0.01f) << c.why;
		// The walk that follows in the same command adds a tick of gravity (600 x 0.015).
		EXPECT_NEAR(m_mover.m_velocity.z, expected.z - 9.0f, 0.01f) << c.why;
		m_ladders.back()->Release();
		m_ladders.pop_back();
	}
}

TEST_F(ClientLadderRulesTest, WhatLetsGoOfTheLadder)
{
	C_FuncLadder* ladder = Ladder(Vector(5100, 5000, 300), 200.0f);
	HoldOn(ladder, 400.0f);
	m_mover->SetMoveType(MOVETYPE_NOCLIP);
	Command(0.0f, 0.0f, 0);
	EXPECT_FALSE(OnLadder()) << "no-clip drops the ladder at once";

	C_FuncLadder* flat = Ladder(Vector(5300, 5000, 300), 0.0f);
	HoldOn(flat, 300.0f);
	Command(0.0f, 0.0f, BUTTON_FORWARD);
	EXPECT_TRUE(OnLadder()) << "a ladder whose ends meet holds the player like any other";
	EXPECT_EQ(m_mover.m_velocity, Vector(0, 0, 0)) << "along no axis the climb goes nowhere";

	C_FuncLadder* fake = Ladder(Vector(5500, 5000, 300), 200.0f);
	fake->m_bFakeLadder = true;
	HoldOn(fake, 400.0f);
	Command(0.0f, 0.0f, BUTTON_FORWARD);
	EXPECT_FALSE(OnLadder()) << "a fake ladder is let go of";

	// Drifted off the ladder's line: up to 36 units the climb goes on, farther the player lets go.
	for (float off : {10.0f, 30.0f, 40.0f})
	{
		C_FuncLadder* upright = Ladder(Vector(5700, 5000, 300), 200.0f);
		HoldOn(upright, 400.0f);
		m_mover.m_origin.x += off;
		Command(0.0f, 0.0f, BUTTON_FORWARD);
		EXPECT_EQ(OnLadder(), off < 36.0f) << off << " units off the line";
		m_ladders.back()->Release();
		m_ladders.pop_back();
	}
}

TEST_F(ClientLadderRulesTest, TheSlideOntoALadderStartsWhereverItsGoalIs)
{
	// A beam over the mount point: the player's hull would not fit there, and the slide starts anyway
	// (only the server holds a spot for the goal).
	ClientTestHost().EngineTrace().AddWorldBox(Vector(5090, 4990, 40), Vector(5110, 5010, 50), 1);
	Ladder(Vector(5100, 5000, 0), 200.0f);
	m_mover->SetMoveType(MOVETYPE_WALK);
	m_mover->SetSolid(2);
	m_mover.m_origin.Init(5080, 5000, 0.03125f);
	m_mover.m_velocity.Init();
	Run(1);
	Command(0.0f, 150.0f, BUTTON_FORWARD);
	EXPECT_TRUE(Player()->m_KR2Local.m_LadderMove.m_bForceLadderMove);
	EXPECT_TRUE(OnLadder());
}

TEST_F(ClientLadderRulesTest, WalkingAtALadderMountsItButUseNeverDoesOnTheClient)
{
	struct Case
	{
		float height;
		bool fake;
		float forward;
		int buttons;
		bool slides;
		const char* why;
	} cases[] = {
		{200.0f, false, 150.0f, BUTTON_FORWARD, true, "walking straight at it"},
		{200.0f, false, 0.0f, BUTTON_USE, false, "use alone: the server's to mount"},
		{0.0f, false, 150.0f, BUTTON_FORWARD, true, "a ladder whose ends meet, like any other"},
		{200.0f, true, 150.0f, BUTTON_FORWARD, false, "a fake ladder"},
	};
	for (const Case& c : cases)
	{
		Player()->m_KR2Local.m_LadderMove = LadderMove_t();
		Player()->m_KR2Local.m_hLadder = CHandleBase();
		m_mover->SetMoveType(MOVETYPE_WALK);
		m_mover->SetSolid(2);
		C_FuncLadder* ladder = Ladder(Vector(5100, 5000, 0), c.height);
		ladder->m_bFakeLadder = c.fake;
		m_mover.m_origin.Init(5080, 5000, 0.03125f);
		m_mover.m_velocity.Init();
		Run(1);
		Command(0.0f, c.forward, c.buttons);
		const LadderMove_t& record = Player()->m_KR2Local.m_LadderMove;
		EXPECT_EQ(record.m_bForceLadderMove, c.slides) << c.why;
		if (c.slides)
		{
			EXPECT_TRUE(OnLadder()) << c.why;
			EXPECT_EQ(m_mover->GetMoveType(), MOVETYPE_NONE) << "sliding: " << c.why;
			EXPECT_NEAR(record.m_flArrivalTime - record.m_flStartTime, 20.0f / 320.0f, 0.001f)
				<< "20 units at the player's 320 a second";
		}
		m_ladders.back()->Release();
		m_ladders.pop_back();
	}
}

TEST(ClientLadderSlide, TheSlideTakesAtLeastAThousandthOfASecond)
{
	EXPECT_FLOAT_EQ(CKR2GameMovement::TransitTime(0.0f, 320.0f), 0.001f) << "no distance";
	EXPECT_FLOAT_EQ(CKR2GameMovement::TransitTime(64.0f, 320.0f), 0.2f);
	EXPECT_FLOAT_EQ(CKR2GameMovement::TransitTime(64.0f, 0.0f), 0.001f) << "no speed: never a division by it";
	EXPECT_FLOAT_EQ(CKR2GameMovement::TransitTime(64.0f, -5.0f), 0.001f);
}
