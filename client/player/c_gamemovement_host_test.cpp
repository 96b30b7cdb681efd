// The client's movement rules against the server's: the movement sample's
// commands, as the server ran them, run again through the client library's
// movement on a client player, and the two players' positions compared after
// every command.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "client/entry/cdll_engine.h"
#include "client/entry/client_host_test_util.h"
#include "client/player/c_baseplayer.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "shared/gamemovement.h"
#include "shared/playerdefs.h"
#include "shared/usercmd.h"

namespace
{
// A client player outside the entity list, moved the way prediction moves the
// local player: the movement record filled from the player and the command,
// the library's movement, the record copied back.
class ClientMover
{
public:
	ClientMover() : m_player(new C_BasePlayer)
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
	void SetPassEntity(const CBaseHandle& handle) { m_pass = handle; }

	void Run(const CUserCmd& source, float interval, float now)
	{
		CUserCmd command = source;
		const float savedFrameTime = gpGlobals->frametime, savedTime = gpGlobals->curtime;
		gpGlobals->frametime = interval;
		gpGlobals->curtime = now;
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

		m_player->m_flMaxspeed = move.m_flClientMaxSpeed;
		m_origin = move.m_vecAbsOrigin;
		m_velocity = move.m_vecVelocity;
		m_player->m_Local.m_nOldButtons = move.m_nButtons;
		m_view = command.viewAngles;
		m_player->SetCurrentCommand(nullptr);
		gpGlobals->frametime = savedFrameTime;
		gpGlobals->curtime = savedTime;
	}

	Vector m_origin;
	Vector m_velocity;

private:
	C_BasePlayer* m_player;
	CBaseHandle m_pass;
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
	const HostPlayerReading& seed = log[start - 1].after;
	mover.m_origin.Init(seed.origin[0], seed.origin[1], seed.origin[2]);
	mover.m_velocity.Init(seed.velocity[0], seed.velocity[1], seed.velocity[2]);
	if (C_BasePlayer* local = C_BasePlayer::GetLocalPlayer())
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
} // namespace
