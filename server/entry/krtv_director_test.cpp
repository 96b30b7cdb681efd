// The broadcast relay's director on a level with fake clients standing where
// each test puts them, and a relay server that records what it is sent.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/interface/interface.h"
#include "platform/engine/game_events.h"
#include "platform/engine/krtv.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_console.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/engine/random.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/baseentity.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/krtv_director.h"
#include "server/player/player.h"
#include "server/weapons/baseviewmodel.h"
#include "shared/entry/usercmd.h"
#include "shared/movement/player_consts.h"

namespace
{
const bool g_fourClients = (TestHostOptions().maxClients = 4, true);

// One broadcast event with the keys its kind carries.
struct Shot
{
	std::string name;
	std::map<std::string, float> keys;
};

class RecordingRelay final : public IKRTVRelayServer
{
public:
	int GetClientSlot() override { return slot; }
	void BroadcastEvent(IGameEvent* event) override
	{
		static const std::map<std::string, std::vector<const char*>> kKeys = {
			{"krtv_chase", {"target1", "target2", "offset", "distance", "theta", "phi"}},
			{"krtv_fixed", {"posx", "posy", "posz", "theta", "phi", "target"}},
			{"krtv_cameraman", {"index"}},
		};
		Shot shot{event->GetName(), {}};
		auto keys = kKeys.find(shot.name);
		if (keys != kKeys.end())
			for (const char* key : keys->second)
				shot.keys[key] = event->GetFloat(key);
		shots.push_back(shot);
	}
	int slot = 3;
	std::vector<Shot> shots;
};

// Hears the rankings the director fires.
class RankListener final : public IGameEventListener2
{
public:
	void FireGameEvent(IGameEvent* event) override
	{
		ranks.push_back({event->GetName(),
						 {{"index", event->GetFloat("index")},
						  {"rank", event->GetFloat("rank")},
						  {"target", event->GetFloat("target")}}});
	}
	std::vector<Shot> ranks;
};

class RelayDirectorTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(g_fourClients);
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().StartLevel("tests/relay")) << TestHost().LastError();
		for (int i = 1; i <= 4; ++i)
		{
			ASSERT_TRUE(TestHost().Clients().Connect(i, ("P" + std::to_string(i)).c_str(), i == 4));
			players[i] = ToBasePlayer(CBaseEntity::FromEdictIndex(i));
			ASSERT_NE(players[i], nullptr);
			players[i]->SetMoveType(MOVETYPE_NONE);
		}
		// The relay's own client watches; it is no player to film.
		players[4]->PlayerData()->relay = true;
		players[4]->m_afPhysicsFlags |= PLAYERF_OBSERVER;
		Stand(1, Vector(0, 0, 0), 0.0f);
		Stand(2, Vector(200, 0, 0), 180.0f);
		Stand(3, Vector(-2000, 0, 0), 0.0f);
		Stand(4, Vector(0, -3000, 0), 0.0f);
		director = static_cast<IKRTVDirector*>(CreateInterface(QV_VERSION_KRTV_DIRECTOR, nullptr));
	}
	void TearDown() override
	{
		qv::LogCapture quiet;
		director->SetRelayServer(nullptr);
		gameeventmanager->RemoveListener(&listener);
		HostConsole().ExecuteLine("tv_delay 10");
		for (int i = 1; i <= 4; ++i)
			TestHost().Clients().Disconnect(i, "done");
		TestHost().EndLevel();
	}
	void Stand(int index, const Vector& at, float yaw)
	{
		players[index]->SetAbsOrigin(at);
		players[index]->SnapEyeAngles(QAngle(0, yaw, 0));
	}
	void Run(int ticks)
	{
		qv::LogCapture quiet;
		for (int i = 0; i < ticks; ++i)
		{
			// The scripted clients' views come back each tick: hold them.
			Stand(1, players[1]->GetAbsOrigin(), yaw1);
			Stand(2, players[2]->GetAbsOrigin(), 180.0f);
			TestHost().RunTicks(1);
		}
	}
	void Fire(const char* name, int victim, int attacker, int priority)
	{
		IGameEvent* event = gameeventmanager->CreateEvent(name, true);
		ASSERT_NE(event, nullptr);
		event->SetInt("userid", players[victim]->GetUserID());
		event->SetInt("attacker", attacker ? players[attacker]->GetUserID() : 0);
		if (priority != -1)
			event->SetInt("priority", priority);
		gameeventmanager->FireEvent(event);
	}
	std::vector<Shot> Shots(const char* name) const
	{
		std::vector<Shot> found;
		for (const Shot& shot : relay.shots)
			if (shot.name == name)
				found.push_back(shot);
		return found;
	}
	CBasePlayer* players[5] = {};
	RecordingRelay relay;
	RankListener listener;
	IKRTVDirector* director = nullptr;
	float yaw1 = 0.0f;
};

TEST_F(RelayDirectorTest, TheDelayIsClampedAndTheShownTickWaitsForIt)
{
	director->SetRelayServer(&relay);
	ASSERT_TRUE(director->HasRelayServer());
	struct Case
	{
		const char* setting;
		float delay;
	};
	const Case cases[] = {{"tv_delay 0", 1.0f}, {"tv_delay 200", 90.0f}, {"tv_delay 5", 5.0f}};
	for (const Case& c : cases)
	{
		HostConsole().ExecuteLine(c.setting);
		Run(1);
		EXPECT_FLOAT_EQ(director->GetDelaySeconds(), c.delay) << c.setting;
	}
	// Five seconds into the level the relay still shows its start.
	EXPECT_EQ(director->GetShownTick(), 0);
	const char** names = director->GetRelayedEventNames();
	EXPECT_STREQ(names[0], "krtv_status");
	EXPECT_STREQ(names[7], "player_death");
	EXPECT_EQ(names[11], nullptr);
}

TEST_F(RelayDirectorTest, BindingNeedsTheRelaysOwnPlayerAndUnbindingStopsTheDirector)
{
	relay.slot = 0; // the first player is no relay
	EXPECT_THROW(director->SetRelayServer(&relay), qv::FatalError);
	EXPECT_FALSE(director->HasRelayServer());
	relay.slot = 3;
	director->SetRelayServer(&relay);
	EXPECT_EQ(director->GetRelayServer(), &relay);
	director->SetRelayServer(nullptr);
	Run(200);
	EXPECT_TRUE(relay.shots.empty());
}

TEST_F(RelayDirectorTest, PlayersAndCamerasAreRankedTwiceASecond)
{
	gameeventmanager->AddListener(&listener, "krtv_rank_entity", true);
	gameeventmanager->AddListener(&listener, "krtv_rank_camera", true);
	director->SetRelayServer(&relay);
	Run(1);
	// Players 1 and 2 face each other 200 apart; player 3 stands too far to see or be seen.
	ASSERT_EQ(listener.ranks.size(), 4u);
	const float facingRank = 1.0f / std::sqrt(200.0f);
	EXPECT_EQ(listener.ranks[0].name, "krtv_rank_entity");
	EXPECT_EQ(listener.ranks[0].keys["index"], 1);
	EXPECT_EQ(listener.ranks[0].keys["target"], 2);
	EXPECT_NEAR(listener.ranks[0].keys["rank"], facingRank, 1e-4f);
	EXPECT_EQ(listener.ranks[1].keys["index"], 2);
	EXPECT_EQ(listener.ranks[1].keys["target"], 1);
	EXPECT_EQ(listener.ranks[2].keys["index"], 3);
	EXPECT_EQ(listener.ranks[2].keys["rank"], 0.0f);
	EXPECT_EQ(listener.ranks[2].keys["target"], 0);
	// The camera at (50, 300) sees both near players, the first of them nearest.
	EXPECT_EQ(listener.ranks[3].name, "krtv_rank_camera");
	EXPECT_EQ(listener.ranks[3].keys["index"], 0);
	EXPECT_EQ(listener.ranks[3].keys["target"], 1);
	EXPECT_GT(listener.ranks[3].keys["rank"], 0.0f);
	listener.ranks.clear();
	Run(33);
	EXPECT_TRUE(listener.ranks.empty());
	Run(1);
	EXPECT_EQ(listener.ranks.size(), 4u) << "the next ranking half a second later";
}

TEST_F(RelayDirectorTest, ADeathWithoutAttackerIsFilmedFromBehindTheVictim)
{
	// Ten seconds behind the game, the director looks ahead of what the relay shows.
	director->SetRelayServer(&relay);
	Run(400);
	relay.shots.clear();
	// Unranked noise and a priority-less hurt never make a shot; the death does.
	Fire("player_hurt", 2, 1, -1);
	Fire("player_death", 2, 0, 7);
	Run(700);
	bool filmed = false;
	for (const Shot& shot : Shots("krtv_chase"))
	{
		if (shot.keys.at("distance") != 96.0f)
			continue;
		filmed = true;
		EXPECT_EQ(shot.keys.at("target1"), 2);
		EXPECT_EQ(shot.keys.at("target2"), 0);
		EXPECT_EQ(shot.keys.at("theta"), 0);
		EXPECT_EQ(shot.keys.at("phi"), 20);
	}
	EXPECT_TRUE(filmed);
}

TEST_F(RelayDirectorTest, OfTwoEqualEventsInOneTickTheFirstIsFilmed)
{
	director->SetRelayServer(&relay);
	Run(400);
	relay.shots.clear();
	Fire("player_death", 1, 2, 5);
	Fire("player_death", 2, 1, 5);
	Run(700);
	std::vector<Shot> events;
	for (const Shot& shot : Shots("krtv_chase"))
		if (shot.keys.at("distance") == 96.0f)
			events.push_back(shot);
	ASSERT_FALSE(events.empty());
	// The first death's victim and attacker, in either order.
	const Shot& shot = events.front();
	EXPECT_EQ(shot.keys.at("target1") + shot.keys.at("target2"), 3);
	EXPECT_EQ(shot.keys.at("phi"), -30);
	EXPECT_EQ(events.size(), 1u) << "the second death lies in the same window and loses";
}

TEST_F(RelayDirectorTest, TheBestCameraFramesItsTarget)
{
	director->SetRelayServer(&relay);
	// Only the camera sees anyone, so only it is ranked above zero; nobody is chased.
	Stand(2, Vector(2000, 2000, 0), 180.0f);
	Run(3000);
	std::vector<Shot> fixed = Shots("krtv_fixed");
	ASSERT_FALSE(fixed.empty());
	EXPECT_EQ(fixed[0].keys.at("posx"), 50);
	EXPECT_EQ(fixed[0].keys.at("posy"), 300);
	EXPECT_EQ(fixed[0].keys.at("target"), 1);
	// Aimed at the camera's own target, the marker straight south of it.
	EXPECT_EQ(fixed[0].keys.at("phi"), 270);
	// The relay's view stands where the fixed camera does (a chase since then keeps it).
	EXPECT_EQ(director->GetViewOrigin(), Vector(50, 300, 64));
}
} // namespace

// A spectator's use key makes him the broadcast's cameraman and back, and only
// while the relay runs; the event and the centre text say which.
TEST_F(RelayDirectorTest, ASpectatorsUseKeyTogglesTheCameramanWhileTheRelayRuns)
{
	gameeventmanager->AddListener(&listener, "krtv_cameraman", true);
	CBasePlayer* spectator = players[1];
	// The level has no team entities: the spectators' number is set as the entity base sets it.
	spectator->CBaseEntity::ChangeTeam(1);
	spectator->StartObserverMode(OBSERVE_ROAMING);
	ASSERT_TRUE(spectator->IsObserver());
	// The use key pressed in one command and let go in the next, through the base player's
	// use handling (the base game's player replaces it with its own).
	auto press = [&]() {
		TestHost().Clients().Messages().clear();
		listener.ranks.clear();
		spectator->UpdateButtonState(BUTTON_USE);
		spectator->CBasePlayer::PlayerUse();
		spectator->UpdateButtonState(0);
		spectator->CBasePlayer::PlayerUse();
	};
	auto centreText = [&]() {
		std::string all;
		for (const HostUserMessage& message : TestHost().Clients().Messages())
			if (message.name == "TextMsg")
				all.append(message.bytes.begin(), message.bytes.end());
		return all;
	};

	press();
	EXPECT_FALSE(spectator->m_bIsCameraman) << "no relay, no cameraman";
	EXPECT_TRUE(listener.ranks.empty());

	director->SetRelayServer(&relay);
	press();
	EXPECT_TRUE(spectator->m_bIsCameraman);
	ASSERT_EQ(listener.ranks.size(), 1u);
	EXPECT_EQ(listener.ranks[0].keys["index"], 1.0f);
	EXPECT_NE(centreText().find("Recording...ON"), std::string::npos);
	press();
	EXPECT_FALSE(spectator->m_bIsCameraman);
	EXPECT_NE(centreText().find("Recording...OFF"), std::string::npos);

	// A player on a team films nothing.
	players[2]->SetCameramanMode(true);
	EXPECT_FALSE(players[2]->m_bIsCameraman);
}

TEST_F(RelayDirectorTest, TheRelaySeesAViewModelThroughTheEyesOfWhomItWatches)
{
	director->SetRelayServer(&relay);
	Run(400);
	Fire("player_death", 2, 0, 7);
	int watched = 0;
	for (int tick = 0; tick < 2000 && !(watched >= 1 && watched <= 3); ++tick)
	{
		Run(1);
		watched = director->GetViewEntity();
	}
	ASSERT_TRUE(watched >= 1 && watched <= 3) << watched;
	CBasePlayer* viewer = players[watched];
	CBasePlayer* owner = players[watched == 1 ? 2 : 1];
	CBaseViewModel* viewModel = owner->GetViewModel(0);
	ASSERT_NE(viewModel, nullptr);
	TransmitCheck toRelay;
	toRelay.m_pClientEnt = players[4]->edict();
	EXPECT_EQ(viewModel->ShouldTransmit(&toRelay), FL_EDICT_DONTSEND) << "the watched player looks through his own eyes";
	viewer->StartObserverMode(OBSERVE_IN_EYE);
	viewer->SetObserverTarget(owner);
	viewer->m_iObserverMode = OBSERVE_IN_EYE;
	ASSERT_EQ(viewer->GetObserverTarget(), owner);
	EXPECT_EQ(viewModel->ShouldTransmit(&toRelay), FL_EDICT_ALWAYS);
	viewer->m_iObserverMode = OBSERVE_CHASE;
	EXPECT_EQ(viewModel->ShouldTransmit(&toRelay), FL_EDICT_DONTSEND);
}

namespace
{
// An engine stream that answers one fraction of its range to every draw.
class CFixedStream final : public IUniformRandomStream
{
public:
	explicit CFixedStream(float fraction) : m_fraction(fraction) {}
	void SetSeed(int) override {}
	float RandomFloat(float low, float high) override { return low + (high - low) * m_fraction; }
	int RandomInt(int low, int high) override { return low + static_cast<int>((high - low) * m_fraction); }

private:
	float m_fraction;
};
} // namespace

TEST_F(RelayDirectorTest, TheChaseOfAKillDrawsItsOrderAndSideFromTheEnginesStream)
{
	// Draws above 0.66 and 0.5 put the attacker first and the camera at +40; draws below, the victim and -40.
	const struct
	{
		float draw;
		float target1, target2, theta;
	} cases[] = {{0.9f, 2, 1, 40}, {0.1f, 1, 2, -40}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.draw);
		if (&c != cases)
		{
			TearDown();
			SetUp();
		}
		CFixedStream fixed(c.draw);
		IUniformRandomStream* saved = enginerandom;
		enginerandom = &fixed;
		director->SetRelayServer(&relay);
		relay.shots.clear();
		Run(400);
		Fire("player_death", 1, 2, 5);
		Run(700);
		enginerandom = saved;
		bool filmed = false;
		for (const Shot& shot : Shots("krtv_chase"))
		{
			if (shot.keys.at("distance") != 96.0f)
				continue;
			filmed = true;
			EXPECT_EQ(shot.keys.at("target1"), c.target1);
			EXPECT_EQ(shot.keys.at("target2"), c.target2);
			EXPECT_EQ(shot.keys.at("theta"), c.theta);
		}
		EXPECT_TRUE(filmed);
	}
}
