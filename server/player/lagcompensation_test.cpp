// Lag compensation with connected clients: the history each player leaves, and
// one command's rewind and restore of another player.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/engine/server_game_entities.h"
#include "platform/host/cvar/host_cvar.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "server/entry/clients_test_util.h"
#include "server/player/lagcompensation.h"
#include "server/player/player.h"
#include "shared/entity/entity_consts.h"
#include "shared/entry/usercmd.h"

namespace
{
class LagCompensationTest : public ClientsLevelTest
{
protected:
	void SetUp() override
	{
		ClientsLevelTest::SetUp();
		m_shooter = Connect(1, "Shooter");
		m_target = Connect(2, "Target");
		ASSERT_TRUE(m_shooter && m_target);
		// Not the shooter's teammate: no team entity exists to join.
		m_target->CBaseEntity::ChangeTeam(3);
		LagCompensationManager().ClearHistory();
		m_shooter->SetAbsOrigin(Vector(-300, 0, 100));
		m_target->SetAbsOrigin(Vector(0, 0, 100));
	}
	void TearDown() override
	{
		HostCvar().FindVar("sv_maxunlag")->SetValueString("1.0");
		ClientsTestHost().Engine().RemoveClientChannel(1);
		LagCompensationManager().ClearHistory();
		ClientsLevelTest::TearDown();
	}
	ServerGlobals& Globals() { return ClientsTestHost().Globals(); }
	// The target as it stood at that time; the history takes it down.
	void Record(float time, const Vector& origin, float yaw = 0.0f, bool alive = true)
	{
		Globals().curtime = time;
		m_target->m_flSimulationTime = time;
		m_target->SetLocalOrigin(origin);
		m_target->SetLocalAngles(QAngle(0, yaw, 0));
		m_target->SetLifeState(alive ? LIFESTATE_ALIVE : LIFESTATE_DEAD);
		m_shooter->m_flSimulationTime = time;
		LagCompensationManager().FrameUpdatePostEntityThink();
	}
	// Starts the shooter's command at tick, with the client's clock saying clientTick.
	void Start(int tick, int clientTick, float lerp = 0.0f)
	{
		Globals().tickcount = tick;
		Globals().curtime = static_cast<float>(tick) * Globals().interval_per_tick;
		m_command = CUserCmd();
		m_command.tickCount = clientTick;
		m_shooter->m_fLerpTime = lerp;
		lagcompensation->StartLagCompensation(m_shooter, &m_command);
	}

	CBasePlayer* m_shooter = nullptr;
	CBasePlayer* m_target = nullptr;
	CUserCmd m_command;
};

TEST_F(LagCompensationTest, HistoryKeepsWholeSecondsBackFromTheLimitAndOnlyAdvancingClocks)
{
	for (float time : {8.5f, 9.0f, 9.5f, 10.0f})
		Record(time, Vector(0, 0, 100));
	Record(10.0f, Vector(5, 0, 100)); // the clock did not move on: no record
	Record(10.7f, Vector(0, 0, 100));
	std::vector<float> times;
	for (const LagRecord& record : LagCompensationManager().History(2))
		times.push_back(record.m_flSimulationTime);
	// 10.7 - 1.0 truncates to 9: the record of 9.0 stays.
	EXPECT_EQ(times, (std::vector<float>{10.7f, 10.0f, 9.5f, 9.0f}));

	// Without more than one player slot nothing is kept.
	const int slots = Globals().maxClients;
	Globals().maxClients = 1;
	Record(11.0f, Vector(0, 0, 100));
	Globals().maxClients = slots;
	EXPECT_TRUE(LagCompensationManager().History(2).empty());
}

TEST_F(LagCompensationTest, ATargetBetweenRecordsIsInterpolatedAndRestoredWithItsOwnMovement)
{
	// 1.05 s is tick 70 of 15 ms.
	Record(1.0f, Vector(0, 0, 100), 0.0f);
	Record(1.1f, Vector(10, 0, 100), 90.0f);
	m_target->SetLocalOrigin(Vector(12, 0, 100));
	m_target->SetLocalAngles(QAngle(0, 90, 0));
	m_target->m_flSimulationTime = 1.2f;
	Start(70, 70);
	EXPECT_NEAR(m_target->GetLocalOrigin().x, 5.0f, 1e-3f);
	EXPECT_NEAR(m_target->GetLocalAngles().y, 45.0f, 1e-2f) << "angles turn halfway";
	EXPECT_FLOAT_EQ(m_shooter->GetLocalOrigin().x, -300.0f) << "the commanding player stays";

	// The target moves 2 units during the command: it is put back where it truly is, plus those 2.
	m_target->SetLocalOrigin(m_target->GetLocalOrigin() + Vector(2, 0, 0));
	lagcompensation->FinishLagCompensation(m_shooter);
	EXPECT_NEAR(m_target->GetLocalOrigin().x, 14.0f, 1e-3f);
	EXPECT_NEAR(m_target->GetLocalAngles().y, 90.0f, 1e-3f);
	EXPECT_FLOAT_EQ(m_target->m_flSimulationTime, 1.2f);
}

TEST_F(LagCompensationTest, NobodyIsMovedAcrossADeathOrATeleportOrForAClientWithoutIt)
{
	struct
	{
		const char* what;
		bool alive;
		Vector now;
		bool compensates;
	} cases[] = {
		{"alive and near", true, Vector(12, 0, 100), true},
		{"dead in the window", false, Vector(12, 0, 100), false},
		{"teleported away", true, Vector(500, 0, 100), false},
	};
	for (const auto& c : cases)
	{
		LagCompensationManager().ClearHistory();
		Record(1.0f, Vector(0, 0, 100));
		Record(1.1f, Vector(10, 0, 100), 0.0f, c.alive);
		m_target->SetLifeState(LIFESTATE_ALIVE);
		m_target->SetLocalOrigin(c.now);
		Start(70, 70);
		EXPECT_EQ(m_target->GetLocalOrigin() != c.now, c.compensates) << c.what;
		lagcompensation->FinishLagCompensation(m_shooter);
		EXPECT_EQ(m_target->GetLocalOrigin(), c.now) << c.what;
	}
	Clients().SetConVar(1, "cl_lagcompensation", "0");
	EXPECT_FALSE(m_shooter->m_bLagCompensation);
	Start(70, 70);
	EXPECT_EQ(m_target->GetLocalOrigin(), cases[2].now) << "the client asked for none";
	Clients().SetConVar(1, "cl_lagcompensation", "1");
}

TEST_F(LagCompensationTest, AClientWithAnOffClockIsRewoundByItsLatencyAtMostTheLimit)
{
	// One record a tick, the target 1 unit further along x each tick.
	for (int tick = 100; tick <= 200; ++tick)
		Record(static_cast<float>(tick) * Globals().interval_per_tick, Vector(static_cast<float>(tick - 200), 0, 100));
	HostCvar().FindVar("sv_maxunlag")->SetValueString("0.2");
	ClientsTestHost().Engine().SetClientChannel(1, 0.3f);
	// The client claims a tick far ahead: the rewind is 0.2 s, 13 ticks, not 0.3 s.
	Start(200, 400);
	EXPECT_NEAR(m_target->GetLocalOrigin().x, -13.0f, 1e-3f);
	lagcompensation->FinishLagCompensation(m_shooter);
	EXPECT_NEAR(m_target->GetLocalOrigin().x, 0.0f, 1e-3f);
}
} // namespace

namespace
{
// A player the commanding client's last snapshot did not carry is not the client's to hit, so it stays.
TEST_F(LagCompensationTest, APlayerTheClientWasNotSentStaysWhereItIs)
{
	Record(1.0f, Vector(0, 0, 100));
	Record(1.1f, Vector(10, 0, 100));
	const Vector now(12, 0, 100);
	const struct
	{
		const char* what;
		bool hidden;
		bool compensates;
	} cases[] = {{"sent", false, true}, {"not sent", true, false}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		m_target->SetLocalOrigin(now);
		if (c.hidden)
			m_target->AddEffects(EFFECTF_NODRAW);
		else
			m_target->RemoveEffects(EFFECTF_NODRAW);
		Clients().Snapshot();
		const CEdictBitSet* sent = ClientsTestHost().Engine().GetEntityTransmitBitsForClient(1);
		ASSERT_NE(sent, nullptr);
		EXPECT_EQ(sent->Get(m_target->entindex()), !c.hidden);
		Start(70, 70);
		EXPECT_EQ(m_target->GetLocalOrigin() != now, c.compensates);
		lagcompensation->FinishLagCompensation(m_shooter);
		EXPECT_EQ(m_target->GetLocalOrigin(), now);
	}
	m_target->RemoveEffects(EFFECTF_NODRAW);
}
} // namespace

TEST_F(LagCompensationTest, AClientsInterpolationOfAnySizeRewindsWithinTheLimit)
{
	// A small negative interpolation is the client's to ask; one no tick count holds is held
	// within the limit like any clock that is off.
	for (float lerp : {-0.05f, -1e30f, 1e30f})
	{
		LagCompensationManager().ClearHistory();
		Record(1.0f, Vector(0, 0, 100));
		Record(1.1f, Vector(10, 0, 100));
		m_target->SetLocalOrigin(Vector(12, 0, 100));
		Start(70, 70, lerp);
		const Vector rewound = m_target->GetLocalOrigin();
		EXPECT_TRUE(std::isfinite(rewound.x)) << lerp;
		EXPECT_GE(rewound.x, 0.0f) << lerp;
		EXPECT_LE(rewound.x, 12.0f) << lerp;
		lagcompensation->FinishLagCompensation(m_shooter);
		EXPECT_EQ(m_target->GetLocalOrigin(), Vector(12, 0, 100)) << lerp;
	}
}
