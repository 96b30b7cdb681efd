// The screen-effect entities under the host with two connected players:
// what each sends to whom, and what the player's zoom makes of a map's zoom.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/host/host_clients.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_physics.h"
#include "platform/testing/qv_testing.h"
#include "server/effects/effect_entities_test_util.h"
#include "server/effects/screen_effects.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_game.h"
#include "platform/engine/physics_engine.h"
#include "server/entry/util_messages.h"
#include "server/physics/physics_hook.h"
#include "server/player/player.h"

namespace
{
// Each test starts with two connected players and an empty list of recorded user messages. The
// helpers pick messages out of that list by name and decode fields from their raw bytes at fixed
// offsets, so a change to a message's layout shows up as a wrong offset in the tests below.
class ScreenEffectsTest : public EffectEntityTest
{
protected:
	void SetUp() override
	{
		EffectEntityTest::SetUp();
		ConnectViewers();
		// Comes last because connecting the players can itself send messages; a test should count
		// only those it causes.
		Clients().Messages().clear();
	}
	// Returns copies in the order they were sent, so a result stays valid when a test clears the
	// recorded list afterwards.
	std::vector<HostUserMessage> Sent(const char* name)
	{
		std::vector<HostUserMessage> found;
		for (const HostUserMessage& message : Clients().Messages())
			if (message.name == name)
				found.push_back(message);
		return found;
	}
	// Copies through memcpy because the offset need not be aligned for a float. When fewer than
	// four bytes remain at the offset the result is 0.
	static float FloatAt(const std::vector<uint8_t>& bytes, size_t at)
	{
		float value = 0.0f;
		if (at + sizeof(value) <= bytes.size())
			std::memcpy(&value, bytes.data() + at, sizeof(value));
		return value;
	}
	// Puts the low byte first and gives an unsigned value: bytes FF FF read as 65535. The -1 for a
	// message that is too short can't be mistaken for data.
	static int ShortAt(const std::vector<uint8_t>& bytes, size_t at)
	{
		return at + 1 < bytes.size() ? bytes[at] | (bytes[at + 1] << 8) : -1;
	}
	// Stops at the terminating zero or at the end of the message, whichever comes first, so an
	// unterminated string does not read past the buffer.
	static std::string TextAt(const std::vector<uint8_t>& bytes, size_t at)
	{
		std::string text;
		for (size_t i = at; i < bytes.size() && bytes[i]; ++i)
			text += static_cast<char>(bytes[i]);
		return text;
	}
	CBasePlayer* Player(int index) { return ToBasePlayer(CBaseEntity::FromEdictIndex(index)); }
	// The engine's player count while it lives is one, so the local player is client 1.
	struct SinglePlayer
	{
		// Restoring in the destructor also covers a failed ASSERT, which returns from the test
		// early; the next test then still finds the count for two players.
		SinglePlayer() : saved(g_engineGlobals->maxClients) { g_engineGlobals->maxClients = 1; }
		~SinglePlayer() { g_engineGlobals->maxClients = saved; }
		int saved;
	};
};
} // namespace

TEST_F(ScreenEffectsTest, ShakesReachPlayersByDistanceAndTakeTheirAmplitudeInput)
{
	CBasePlayer* one = Player(1);
	ASSERT_NE(one, nullptr);
	// Both players stand on the ground, so that distance and not footing decides who is reached.
	one->AddFlag(FL_ONGROUND);
	Player(2)->AddFlag(FL_ONGROUND);
	Player(2)->SetAbsOrigin(one->GetAbsOrigin() + Vector(500, 0, 0));
	// The shake sits at the first player's own centre. With a radius of 10 he is inside it, while
	// the second player, 500 units away, is not.
	const Vector centre = one->WorldSpaceCenter();
	const std::string origin =
		std::to_string(centre.x) + " " + std::to_string(centre.y) + " " + std::to_string(centre.z);
	CBaseEntity* shake = Make("env_shake", "quake",
							  {{"origin", origin.c_str()}, {"amplitude", "30"}, {"frequency", "40"}, {"duration", "2"},
							   {"radius", "10"}});
	Clients().Messages().clear();
	Fire(shake, "StartShake");
	std::vector<HostUserMessage> shakes = Sent("Shake");
	ASSERT_EQ(shakes.size(), 1u) << "the second player stands out of reach";
	EXPECT_EQ(shakes[0].recipients, std::vector<int>{1});
	// Byte 0 holds the command and floats follow it: the amplitude at offset 1, the duration at
	// offset 9. The map asked for 30 and 16 arrives.
	EXPECT_FLOAT_EQ(FloatAt(shakes[0].bytes, 1), 16.0f) << "amplitudes above 16 are cut";
	EXPECT_FLOAT_EQ(FloatAt(shakes[0].bytes, 9), 2.0f);

	// A value that is no number makes the amplitude 0; the change still goes out as a command 2.
	Clients().Messages().clear();
	Fire(shake, "Amplitude", "loud");
	shakes = Sent("Shake");
	EXPECT_TRUE(shakes.empty()) << "an amplitude of 0 reaches nobody";
	// The list isn't cleared before this input. The check above has shown it to hold no shake, so
	// the one found next must be the stop, which goes out even with an amplitude of 0.
	Fire(shake, "StopShake");
	shakes = Sent("Shake");
	ASSERT_EQ(shakes.size(), 1u);
	EXPECT_EQ(shakes[0].bytes[0], SHAKE_STOP);
	EXPECT_FLOAT_EQ(FloatAt(shakes[0].bytes, 1), 0.0f);
	UTIL_Remove(shake);
	RunTicks(1);
}

TEST_F(ScreenEffectsTest, FadesTakeTheirFlagsFromTheMapAndTheCommandsFromTheirArguments)
{
	// Each row pairs the map's spawnflags with the message flags they give. With 0 the fade goes
	// out and purges; 1 turns it into a fade in; 10 is 8 + 2 and adds both MODULATE and STAYOUT; 4
	// drops PURGE and sends to the activator alone.
	struct Case
	{
		const char* spawnflags;
		int flags;
		std::vector<int> recipients;
	} cases[] = {
		{"0", FFADE_OUT | FFADE_PURGE, {1, 2}},
		{"1", FFADE_IN | FFADE_PURGE, {1, 2}},
		{"10", FFADE_OUT | FFADE_MODULATE | FFADE_STAYOUT | FFADE_PURGE, {1, 2}},
		{"4", FFADE_OUT, {2}},
	};
	for (const Case& c : cases)
	{
		CBaseEntity* fade = Make("env_fade", "fader",
								 {{"spawnflags", c.spawnflags}, {"duration", "200"}, {"holdtime", "1"},
								  {"rendercolor", "10 20 30"}, {"renderamt", "128"}});
		Clients().Messages().clear();
		// Player 2 is the activator, so a fade limited to its activator can be told from one that
		// merely reaches the first client.
		fade->AcceptInput("Fade", Player(2), Player(2), variant_t(), 0);
		// Recipients are joined over all the fades sent, so the check holds whether both players
		// share one message or get one each. The order still counts: 1 before 2.
		std::vector<int> recipients;
		for (const HostUserMessage& message : Sent("Fade"))
		{
			recipients.insert(recipients.end(), message.recipients.begin(), message.recipients.end());
			// Times are in 1/512 s in 16 bits: the hold of 1 s is sent as 512, while 200 s would
			// be 102400 and is capped at 65535.
			EXPECT_EQ(ShortAt(message.bytes, 0), 65535) << "200 s is more than the message holds";
			EXPECT_EQ(ShortAt(message.bytes, 2), 512);
			EXPECT_EQ(ShortAt(message.bytes, 4), c.flags) << c.spawnflags;
			// The colour starts at byte 6 and its alpha is at byte 9, so "10 20 30" with a
			// renderamt of 128 gives 10 at the first and 128 at the last.
			EXPECT_EQ(message.bytes[6], 10);
			EXPECT_EQ(message.bytes[9], 128);
		}
		EXPECT_EQ(recipients, c.recipients) << c.spawnflags;
		UTIL_Remove(fade);
		RunTicks(1);
	}

	// "fadein 1 255 0 0" fades from red; a fifth number is the alpha; one colour number alone keeps black.
	struct Command
	{
		const char* text;
		int red, alpha, flags;
	} commands[] = {
		{"fadein 1 255 0 0", 255, 255, FFADE_IN | FFADE_PURGE},
		{"fadein 1 255 0 0 128", 255, 128, FFADE_IN | FFADE_PURGE},
		{"fadeout 1 255", 0, 255, FFADE_OUT | FFADE_STAYOUT | FFADE_PURGE},
	};
	for (const Command& c : commands)
	{
		Clients().Messages().clear();
		// The command is run for client 1, and only that client may receive the fade. Unlike the
		// entity with spawnflags 0, "fadeout" also sets STAYOUT.
		Clients().RunClientCommand(1, c.text);
		std::vector<HostUserMessage> fades = Sent("Fade");
		ASSERT_EQ(fades.size(), 1u) << c.text;
		EXPECT_EQ(fades[0].recipients, std::vector<int>{1});
		EXPECT_EQ(ShortAt(fades[0].bytes, 4), c.flags) << c.text;
		EXPECT_EQ(fades[0].bytes[6], c.red) << c.text;
		EXPECT_EQ(fades[0].bytes[9], c.alpha) << c.text;
	}
}

TEST_F(ScreenEffectsTest, OneOverlaySetShowsAtATimeAndSwitchingCountsFromOne)
{
	CBaseEntity* first = Make("env_screenoverlay", "first",
							  {{"OverlayName1", "effects/rain"}, {"OverlayName2", "effects/snow"}});
	CBaseEntity* second = Make("env_screenoverlay", "second", {{"OverlayName1", "effects/fog"}});
	CBaseEntity* empty = Make("env_screenoverlay", "empty");
	// The entity's class is not declared to this test, so its state is read by field name.
	auto active = [](CBaseEntity* entity) { return Field<bool>(entity, "m_bIsActive"); };
	Fire(first, "StartOverlays");
	Fire(second, "StartOverlays");
	EXPECT_FALSE(active(first));
	EXPECT_TRUE(active(second));
	// The rows run in order on one entity. "1" picks index 0 and "2" index 1; "0" also ends on
	// index 1. For "11" and "3" this set of two has no overlay, and the index stays at the 1 that
	// "2" left, so moving those rows would change what they show.
	const struct
	{
		const char* value;
		int desired;
	} switches[] = {{"0", 1}, {"1", 0}, {"2", 1}, {"11", 1}, {"3", 1}};
	for (const auto& s : switches)
	{
		// The switches go to the set that is no longer shown: its desired index changes even while
		// it is inactive.
		Fire(first, "SwitchOverlay", s.value);
		EXPECT_EQ(Field<int>(first, "m_iDesiredOverlay"), s.desired) << s.value;
	}
	qv::LogCapture log;
	Fire(empty, "StartOverlays");
	EXPECT_TRUE(log.Contains("env_screenoverlay empty has no overlays to display.\n")) << log.Text();
	EXPECT_FALSE(active(empty));
	EXPECT_TRUE(active(second)) << "a refused start leaves the shown set alone";
	for (CBaseEntity* entity : {first, second, empty})
		UTIL_Remove(entity);
	RunTicks(1);
}

TEST_F(ScreenEffectsTest, MessagesHintsAndCreditsReachTheirPlayers)
{
	CBaseEntity* message = Make("env_message", "note",
								{{"message", "Meeting at ten"}, {"messagesound", "qvsfx/doors/creak.wav"},
								 {"messageattenuation", "0"}, {"messagevolume", "5"}, {"spawnflags", "1"}});
	// Drops the sounds recorded so far, so that the single play counted below is the one made by
	// showing the message.
	TestHost().EngineSound().m_plays.clear();
	message->AcceptInput("ShowMessage", Player(2), Player(2), variant_t(), 0);
	std::vector<HostUserMessage> texts = Sent("HudText");
	ASSERT_EQ(texts.size(), 1u);
	EXPECT_EQ(texts[0].recipients, std::vector<int>{2}) << "the activator";
	EXPECT_EQ(TextAt(texts[0].bytes, 0), "Meeting at ten");
	ASSERT_EQ(TestHost().EngineSound().m_plays.size(), 1u);
	// An attenuation key of 0 comes out as sound level 50, and the volume key counts in tenths: 5
	// becomes 0.5.
	EXPECT_EQ(TestHost().EngineSound().m_plays[0].soundLevel, 50);
	EXPECT_FLOAT_EQ(TestHost().EngineSound().m_plays[0].volume, 0.5f);
	// The entity is gone after this tick, so the pointer to it must not be used any more; it is
	// also left out of the clean-up at the end.
	RunTicks(1);
	EXPECT_EQ(gEntList.FindEntityByName(nullptr, "note"), nullptr) << "shown once, then gone";

	CBaseEntity* hint = Make("env_hudhint", "hint", {{"message", "#Hint_Use"}});
	Clients().Messages().clear();
	hint->AcceptInput("ShowHudHint", Player(1), Player(1), variant_t(), 0);
	std::vector<HostUserMessage> hints = Sent("HintText");
	ASSERT_EQ(hints.size(), 1u);
	// The text of a hint starts at byte 1, behind a leading byte of 1.
	EXPECT_EQ(hints[0].bytes[0], 1);
	EXPECT_EQ(TextAt(hints[0].bytes, 1), "#Hint_Use");

	// The credits and the zoom are the single player's: the game runs with one slot for them.
	SinglePlayer single;
	CBaseEntity* credits = Make("env_credits", "credits");
	CBaseEntity* relay = Make("logic_relay", "done_relay");
	// The value's comma-separated parts are target, input, parameter (empty here), delay and
	// number of times to fire, where -1 sets no limit.
	credits->KeyValue("OnCreditsDone", "done_relay,Trigger,,0,-1");
	Clients().Messages().clear();
	Fire(credits, "ShowLogo");
	Fire(credits, "RollOutroCredits");
	std::vector<HostUserMessage> rolls = Sent("CreditsMsg");
	ASSERT_EQ(rolls.size(), 2u);
	// The first byte tells the kind of credits: 1 for the logo, 3 for the outro roll. They are
	// checked in the order the inputs were fired.
	EXPECT_EQ(rolls[0].bytes[0], 1);
	EXPECT_EQ(rolls[1].bytes[0], 3);
	// Set before the command is run, because the test sees the output only through the developer
	// log line that names both entities.
	DeveloperLevel developer(2);
	qv::LogCapture log;
	// The client reports the end of its credits with this command. The tick after it gives the
	// output time to reach the relay.
	Clients().RunClientCommand(1, "creditsdone");
	RunTicks(1);
	EXPECT_TRUE(log.Contains("(env_credits,credits) -> (done_relay,Trigger)")) << log.Text();
	for (CBaseEntity* entity : {hint, credits, relay})
		UTIL_Remove(entity);
	RunTicks(1);
}

TEST_F(ScreenEffectsTest, AMapZoomThatYieldsLetsThePlayerZoomAndGoesBackToItsView)
{
	SinglePlayer single;
	// Needs the SinglePlayer above to be in force already.
	CBasePlayer* player = UTIL_GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	// The two zooms differ in spawnflag 1: only the entity that has it yields to another
	// requester.
	CBaseEntity* strict = Make("env_zoom", "strict", {{"FOV", "40"}, {"Rate", "0.5"}});
	CBaseEntity* yielding = Make("env_zoom", "yielding", {{"FOV", "60"}, {"spawnflags", "1"}});
	Fire(strict, "Zoom");
	// No tick has run since the input, yet the full 40 is reported in spite of the Rate of 0.5:
	// GetFOV gives the view being zoomed to.
	EXPECT_EQ(player->GetFOV(), 40);
	EXPECT_FALSE(player->SetFOV(player, 25, 0.0f)) << "a strict map zoom holds the view";
	EXPECT_FALSE(IsYieldingEnvZoom(strict));
	Fire(yielding, "Zoom");
	EXPECT_EQ(player->GetFOV(), 60) << "the new zoom releases the strict one first";
	EXPECT_TRUE(IsYieldingEnvZoom(yielding));
	EXPECT_EQ(GetYieldingEnvZoomFOV(yielding), 60);
	EXPECT_TRUE(player->SetFOV(player, 25, 0.0f)) << "a yielding map zoom lets the player's take over";
	EXPECT_EQ(player->m_hZoomOwner.Get(), yielding) << "the owner stays";
	// The player's own zoom has the view by now, but the map entity is still recorded as owner;
	// its UnZoom is what clears that handle.
	Fire(yielding, "UnZoom");
	EXPECT_EQ(player->m_hZoomOwner.Get(), nullptr);
	for (CBaseEntity* entity : {strict, yielding})
		UTIL_Remove(entity);
	RunTicks(1);
}

TEST_F(ScreenEffectsTest, APhysicsShakeRattlesLooseObjectsUntilItsTimeIsUp)
{
	CBaseEntity* crate = CreateEntityByName("prop_physics");
	ASSERT_NE(crate, nullptr);
	crate->KeyValue("model", "models/props/crate.mdl");
	crate->SetAbsOrigin(Vector(200, 200, 40));
	DispatchSpawn(crate);
	RunFor(2.0f); // settled on the floor
	IPhysicsObject* physics = crate->VPhysicsGetObject();
	ASSERT_NE(physics, nullptr);
	Vector rest = crate->GetAbsOrigin();
	RunFor(0.5f);
	// Measures how far the resting crate drifts in half a second without a shake, as a baseline
	// for the comparison below.
	const float still = (crate->GetAbsOrigin() - rest).Length();
	rest = crate->GetAbsOrigin();
	// Spawnflag 8 makes this a physics shake. It is centred on the floor under the crate, well
	// within the radius of 300.
	CBaseEntity* shake = Make("env_shake", "rattle",
							  {{"origin", "200 200 0"}, {"amplitude", "16"}, {"frequency", "20"}, {"duration", "1"},
							   {"radius", "300"}, {"spawnflags", "8"}});
	Fire(shake, "StartShake");
	RunFor(0.5f);
	// The crate must move more than ten times its own drift plus a small margin: a drift of 0.01
	// asks for more than 0.101, and no drift at all still asks for more than 0.001.
	EXPECT_GT((crate->GetAbsOrigin() - rest).Length(), 0.001f + 10.0f * still) << "the crate is pushed about";
	RunFor(1.0f);
	// By now 1.5 s have passed since the start, more than the duration of 1 s, and -1 means that
	// no further think is scheduled.
	EXPECT_EQ(shake->GetNextThinkTick(), -1) << "the shake ends with its duration";
	UTIL_Remove(shake);
	UTIL_Remove(crate);
	RunTicks(1);
}

// With a frequency of 0 the physics shake draws its force's direction once, at its first think, and never
// again: across a save, and when it is started again before it ends.
TEST_F(ScreenEffectsTest, APhysicsShakeWithoutAFrequencyTurnsItsForceOnce)
{
	CBaseEntity* shake = Make("env_shake", "still",
							  {{"origin", "200 200 0"}, {"amplitude", "16"}, {"frequency", "0"}, {"duration", "1"},
							   {"radius", "300"}, {"spawnflags", "8"}});
	// A second generator with the same seed gives the same sequence. Advancing it by hand by the
	// expected number of draws and comparing the next value shows how many the game made, provided
	// nothing else in the run draws from the engine's generator.
	CHostRandom replay;
	enginerandom->SetSeed(2718);
	replay.SetSeed(2718);
	Fire(shake, "StartShake");
	RunFor(0.5f);
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().SaveGame("shake_still")) << TestHost().LastError();
		ASSERT_TRUE(TestHost().LoadGame("shake_still")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	// The load rebuilds the entities, so the old pointer is stale and the shake is looked up by
	// its name.
	shake = gEntList.FindEntityByName(nullptr, "still");
	ASSERT_NE(shake, nullptr);
	Fire(shake, "StartShake");
	// 0.8 s after the second start is 1.3 s after the first: only a shake whose time was renewed
	// is still thinking. Another 0.5 s takes it past the second start's own second.
	RunFor(0.8f);
	EXPECT_NE(shake->GetNextThinkTick(), -1) << "the second start shakes on for its second";
	RunFor(0.5f);
	EXPECT_EQ(shake->GetNextThinkTick(), -1) << "the shake has ended";
	// Stands for the two numbers that turn the force. A redraw after the load or at the second
	// start would leave the two generators out of step.
	replay.RandomFloat(-1.0f, 1.0f);
	replay.RandomFloat(-1.0f, 1.0f);
	EXPECT_EQ(enginerandom->RandomInt(0, 1 << 30), replay.RandomInt(0, 1 << 30)) << "two draws, and only two";
	UTIL_Remove(shake);
	RunTicks(1);
}

TEST_F(ScreenEffectsTest, APhysicsShakeGoesOnRattlingAfterALoad)
{
	CBaseEntity* crate = CreateEntityByName("prop_physics");
	ASSERT_NE(crate, nullptr);
	crate->KeyValue("model", "models/props/crate.mdl");
	// The name is needed to find the crate again after the load.
	crate->SetName(AllocPooledString("crate"));
	crate->SetAbsOrigin(Vector(200, 200, 40));
	DispatchSpawn(crate);
	RunFor(2.0f);
	// A duration of 4 s leaves the shake running well past the 0.2 s before the save and the 0.5 s
	// measured after the load.
	CBaseEntity* shake = Make("env_shake", "rattle",
							  {{"origin", "200 200 0"}, {"amplitude", "16"}, {"frequency", "20"}, {"duration", "4"},
							   {"radius", "300"}, {"spawnflags", "8"}});
	Fire(shake, "StartShake");
	RunFor(0.2f);
	auto* physics = static_cast<CHostPhysicsEnvironment*>(physenv);
	const int controllers = physics->MotionControllerCount();
	// Without at least one controller here, the comparison after the load could pass as 0 against
	// 0.
	ASSERT_GT(controllers, 0);
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().SaveGame("shake_roundtrip")) << TestHost().LastError();
		ASSERT_TRUE(TestHost().LoadGame("shake_roundtrip")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	crate = gEntList.FindEntityByName(nullptr, "crate");
	shake = gEntList.FindEntityByName(nullptr, "rattle");
	ASSERT_NE(crate, nullptr);
	ASSERT_NE(shake, nullptr);
	// Reads physenv afresh instead of using the pointer taken before the load, which may belong to
	// an environment that is gone.
	EXPECT_EQ(static_cast<CHostPhysicsEnvironment*>(physenv)->MotionControllerCount(), controllers)
		<< "the shake keeps its controller through the load";
	const Vector before = crate->GetAbsOrigin();
	RunFor(0.5f);
	EXPECT_GT((crate->GetAbsOrigin() - before).Length(), 0.001f) << "and the crate on it rattles on";
	UTIL_Remove(shake);
	UTIL_Remove(crate);
	RunTicks(1);
}
