// The player's damage: armour, god and buddha modes, the suit's queue and its
// suppression, drowning and the recovery of lost breath, and dying.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "platform/host/cvar/host_cvar.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_test_util.h"
#include "server/animation/basegrenade.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/takedamageinfo.h"
#include "server/effects/soundent.h"
#include "server/entry/util.h"
#include "server/player/kr2_player.h"
#include "server/player/player.h"
#include "server/world/world.h"
#include "server/world/sentences.h"
#include "server/ai_behaviors/speech/ai_speech.h"
#include "brodel1/convar/convar.h"

namespace
{
// The tests share one connected player at 100 health, and damage from the world entity as both
// inflictor and attacker. Time moves only when a test moves it, and results are read from the
// host's logs of sounds, overlays and messages, so a test clears the log it counts in before the
// step it measures.
class PlayerDamageTest : public ClientsLevelTest
{
protected:
	void SetUp() override
	{
		ClientsLevelTest::SetUp();
		player = Connect(1);
		// A fatal failure here makes gtest skip the test body, so the tests can use player without
		// checking it. TearDown still runs in that case.
		ASSERT_NE(player, nullptr);
		player->SetHealth(100);
		world = GetWorldEntity();
	}
	void TearDown() override
	{
		// The convar belongs to the host and not to the fixture, so the armour rule goes back to 0
		// here. This also covers a test that stopped early at a failed ASSERT.
		HostCvar().FindVar("player_old_armor")->SetValueInt(0);
		ClientsLevelTest::TearDown();
	}
	// Suit sentences said to the player, by sentence index.
	static int SentencesSaid()
	{
		int count = 0;
		// Searching backwards from position 0 can match only at the very start, so this is a
		// starts-with test. The comparison then adds 0 or 1 to the count.
		for (const std::string& line : ClientsTestHost().EngineSound().m_log)
			count += line.rfind("sentence ", 0) == 0;
		return count;
	}
	// Single suit sentences ("!NAME") spoken to the player as suit speech.
	static std::vector<CHostEngineSound::Play> SuitSentencesSpoken()
	{
		std::vector<CHostEngineSound::Play> spoken;
		for (const CHostEngineSound::Play& play : ClientsTestHost().EngineSound().m_plays)
			if (play.wave.rfind("!VUX_", 0) == 0)
				spoken.push_back(play);
		return spoken;
	}
	// Sets the clock and nothing else. No tick runs, so the test itself must call the method that
	// would notice the new time.
	static void AdvanceTo(float time) { g_engineGlobals->curtime = time; }

	CBasePlayer* player = nullptr;
	CBaseEntity* world = nullptr;
};
} // namespace

TEST_F(PlayerDamageTest, ArmourSoaksWhatItCan)
{
	struct Case
	{
		const char* name;
		int oldArmour;
		int armour;
		float damage;
		int type;
		int taken; // whether a whole point was lost
		int healthAfter;
		int armourAfter;
		float saved;
	};
	// With 50 armour, 10 points of damage are split into 8 saved and 2 lost: health 98, armour 42.
	// With only 3 armour, 3 are saved and the other 7 hurt: health 93. Under the old rule a 1
	// point hit saves 0.4, which is too little to cost a whole point of armour or of health, so
	// the call returns 0.
	const Case cases[] = {
		{"plenty of armour", 0, 50, 10.0f, DMG_BULLET, 1, 98, 42, 8.0f},
		{"too little armour", 0, 3, 10.0f, DMG_BULLET, 1, 93, 0, 3.0f},
		{"old rule: a point's use is not raised to 1", 1, 50, 1.0f, DMG_BULLET, 0, 100, 50, 0.4f},
		{"falls ignore armour", 0, 50, 10.0f, DMG_FALL, 1, 90, 50, 0.0f},
		{"so does drowning", 0, 50, 10.0f, 0x4000, 1, 90, 50, 0.0f},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		HostCvar().FindVar("player_old_armor")->SetValueInt(c.oldArmour);
		player->SetHealth(100);
		// Fractions of damage are carried from one hit to the next. Without this reset a row could
		// lose a point that an earlier row had begun, and the expected health would depend on the
		// order of the rows.
		player->m_flDamageAccumulator = 0.0f;
		player->m_DmgSave = 0.0f;
		player->SetArmorValue(c.armour);
		// The base player's rule, before the game's skill scales the damage.
		EXPECT_EQ(player->CBasePlayer::OnTakeDamage(CTakeDamageInfo(world, world, c.damage, c.type)), c.taken);
		EXPECT_EQ(player->GetHealth(), c.healthAfter);
		EXPECT_EQ(player->ArmorValue(), c.armourAfter);
		EXPECT_FLOAT_EQ(player->m_DmgSave, c.saved);
	}
}

TEST_F(PlayerDamageTest, GodAndBuddhaModesAndNothingAtAll)
{
	player->AddFlag(FL_GODMODE);
	EXPECT_EQ(player->OnTakeDamage(CTakeDamageInfo(world, world, 50.0f, DMG_BULLET)), 0);
	EXPECT_EQ(player->GetHealth(), 100);
	player->RemoveFlag(FL_GODMODE);

	// The hit is ten times the health that is left. It returns 0 just as in god mode, yet the
	// health does fall from 5 to 1, so a result of 0 does not mean that the health is unchanged.
	player->SetHealth(5);
	player->m_debugOverlays |= 0x2000000;
	EXPECT_EQ(player->OnTakeDamage(CTakeDamageInfo(world, world, 50.0f, DMG_BULLET)), 0);
	EXPECT_EQ(player->GetHealth(), 1) << "buddha leaves one point";
	EXPECT_EQ(player->GetLifeState(), LIFESTATE_ALIVE);
	player->m_debugOverlays &= ~0x2000000;

	// Both modes are off by now, so this 0 comes from the empty hit itself.
	EXPECT_EQ(player->OnTakeDamage(CTakeDamageInfo(world, world, 0.0f, DMG_BULLET)), 0);
}

TEST_F(PlayerDamageTest, AtTheLastPointBuddhaDrawsARedCrossBeforeTheEyes)
{
	std::vector<std::string>& drawn = ClientsTestHost().DebugOverlay().m_log;
	// A line counts only if it holds both the word for the shape and the pure red colour, so
	// overlays of another shape or colour do not disturb the count.
	auto redLines = [&]() {
		int count = 0;
		for (const std::string& line : drawn)
			count += line.find("line") != std::string::npos && line.find("rgb 255 0 0") != std::string::npos;
		return count;
	};
	player->m_debugOverlays |= 0x2000000;
	struct Case
	{
		// The cross is made of two lines and appears only at exactly one point of health. At 2
		// points nothing red is drawn, although buddha mode is still on.
		int health, lines;
	} cases[] = {{1, 2}, {2, 0}};
	for (const Case& c : cases)
	{
		player->SetHealth(c.health);
		drawn.clear();
		player->DrawDebugGeometryOverlays();
		EXPECT_EQ(redLines(), c.lines) << c.health;
	}
	// The reverse check: health is back at the one point that drew the cross, but without the mode
	// bit nothing may appear.
	player->m_debugOverlays &= ~0x2000000;
	player->SetHealth(1);
	drawn.clear();
	player->DrawDebugGeometryOverlays();
	EXPECT_EQ(redLines(), 0) << "not in buddha mode";
}

TEST_F(PlayerDamageTest, BlastsSetTheSoundProcessorByTheirStrengthAndNearness)
{
	std::vector<std::string>& sounds = ClientsTestHost().EngineSound().m_log;
	CBaseEntity* near = CreateEntityByName("info_target");
	CBaseEntity* far = CreateEntityByName("info_target");
	ASSERT_TRUE(near && far);
	near->SetAbsOrigin(player->GetAbsOrigin() + Vector(200, 0, 0));
	far->SetAbsOrigin(player->GetAbsOrigin() + Vector(300, 0, 0));
	struct Case
	{
		CBaseEntity* inflictor;
		float damage;
		int low, high; // the preset's range; 0 for none
	} cases[] = {{far, 30.0f, 35, 37}, {near, 29.0f, 32, 34}, {far, 29.0f, 0, 0}};
	// Either cause is enough alone. At 300 units a blast of 30 is strong enough and picks a preset
	// from 35 to 37. At 200 units a blast of 29 is near enough and picks one from 32 to 34. A
	// blast of 29 at 300 units meets neither limit. The preset varies inside its range, so the
	// test checks bounds and not one value.
	for (const Case& c : cases)
	{
		sounds.clear();
		player->OnDamagedByExplosion(CTakeDamageInfo(c.inflictor, world, c.damage, DMG_BLAST));
		int preset = 0;
		// The prefix is 11 characters long, so the number starts at position 11. If several lines
		// match, the last one counts, and 0 stands for none found.
		for (const std::string& line : sounds)
			if (line.rfind("dsp player ", 0) == 0)
				preset = std::stoi(line.substr(11));
		if (c.low)
		{
			EXPECT_GE(preset, c.low) << c.damage;
			EXPECT_LE(preset, c.high) << c.damage;
		}
		else
		{
			EXPECT_EQ(preset, 0) << "a weak blast far away leaves the sound as it is";
		}
	}
	// A new life hears plainly again.
	sounds.clear();
	player->Spawn();
	EXPECT_NE(std::find(sounds.begin(), sounds.end(), "dsp player 0"), sounds.end());
	UTIL_Remove(near);
	UTIL_Remove(far);
}

TEST_F(PlayerDamageTest, SuitSentencesAreQueuedOnceWithinTheirSuppression)
{
	player->EquipSuit();
	g_FriendlyTalkSemaphore.Release(); // nobody else has the floor
	float now = g_engineGlobals->curtime;
	ClientsTestHost().EngineSound().m_plays.clear();
	// Four calls leave two entries in the queue. The second "!VUX_DMG4" falls within the 30 s
	// suppression of the first, and the last name belongs to no known sentence. The other two are
	// spoken in the order in which they were queued.
	player->SetSuitUpdate("!VUX_DMG4", false, 30);
	player->SetSuitUpdate("!VUX_DMG4", false, 30);
	player->SetSuitUpdate("!VUX_DMG6", false, 30);
	player->SetSuitUpdate("!NOT_A_SENTENCE", false, 30);
	EXPECT_FLOAT_EQ(player->m_flSuitUpdate, now + 0.1f) << "a quiet suit speaks soon";

	struct Step
	{
		float at;
		int said;
	};
	// One sentence at 0.1 s, the next 3.5 s later, then the queue is empty.
	const Step steps[] = {{0.05f, 0}, {0.1f, 1}, {2.0f, 1}, {3.6f, 2}, {7.1f, 2}};
	// The recorded plays are not cleared between steps, so the expected number is a running total.
	// The first sentence comes at 0.1 s and the second at 0.1 + 3.5 = 3.6 s. The check at 7.1 s
	// finds nothing more to say.
	for (const Step& step : steps)
	{
		SCOPED_TRACE(step.at);
		AdvanceTo(now + step.at);
		player->CheckSuitUpdate();
		EXPECT_EQ(SuitSentencesSpoken().size(), static_cast<size_t>(step.said));
	}
	// Zero means that no suit speech is pending. The later steps rely on this to tell whether a
	// call queued something or was dropped.
	EXPECT_EQ(player->m_flSuitUpdate, 0.0f) << "nothing left to say";
	// Each is suit speech: at "suitvolume" on the static channel, reliably to who can hear the player.
	const std::vector<CHostEngineSound::Play> spoken = SuitSentencesSpoken();
	ASSERT_EQ(spoken.size(), 2u);
	EXPECT_EQ(spoken[0].wave, "!VUX_DMG4");
	EXPECT_EQ(spoken[1].wave, "!VUX_DMG6");
	for (const CHostEngineSound::Play& play : spoken)
	{
		EXPECT_EQ(play.entity, player->entindex());
		EXPECT_EQ(play.channel, 6);
		EXPECT_FLOAT_EQ(play.volume, 0.25f);
		EXPECT_EQ(play.soundLevel, 75);
		EXPECT_TRUE(play.reliable);
		EXPECT_TRUE(play.pitch == 100 || (play.pitch >= 98 && play.pitch <= 104));
	}

	// The queue is empty here, so m_flSuitUpdate shows what became of the request. It stays 0
	// while the 30 s suppression holds, and becomes the current time plus 0.1 s once the sentence
	// is accepted.
	AdvanceTo(now + 20.0f);
	player->SetSuitUpdate("!VUX_DMG4", false, 30);
	EXPECT_EQ(player->m_flSuitUpdate, 0.0f) << "still suppressed 20 s on";
	AdvanceTo(now + 31.0f);
	player->SetSuitUpdate("!VUX_DMG4", false, 30);
	EXPECT_FLOAT_EQ(player->m_flSuitUpdate, now + 31.1f) << "said again once 30 s have passed";

	// A null name empties the queue. The sentence accepted at 31.0 s was due at 31.1 s, so silence
	// at 32.0 s shows that it was really dropped and not merely late.
	player->SetSuitUpdate(nullptr, false, 0);
	AdvanceTo(now + 32.0f);
	player->CheckSuitUpdate();
	EXPECT_EQ(SuitSentencesSpoken().size(), 2u) << "the queue was cleared";
}

// Hurt over time with the health before the hit below 75: below 50 the suit may urge medical attention
// (one time in four) but never reports the health dropping; from 50 it always does.
TEST_F(PlayerDamageTest, HurtOverTimeReportsTheHealthDroppingOnlyFromFiftyUp)
{
	player->EquipSuit();
	const int dropping = engine->SentenceIndexFromName("VUX_HLTH1");
	const int medical = engine->SentenceIndexFromName("VUX_DMG7");
	// The queue is compared by sentence index below. If a name were unknown, its negative index
	// would match no queued sentence and the counts would say nothing, so the test stops here
	// instead.
	ASSERT_GE(dropping, 0);
	ASSERT_GE(medical, 0);
	const struct
	{
		int health;
		bool reportsDropping;
	} cases[] = {{40, false}, {60, true}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.health);
		int droppingQueued = 0, medicalQueued = 0;
		// The medical line is a matter of chance. At one in four for a hit, the odds that none of
		// 24 independent hits brings it are 0.75 to the 24th power, about one in a thousand, and
		// all 24 bringing it is far rarer still.
		const int hits = 24;
		for (int hit = 0; hit < hits; ++hit)
		{
			// Past every suppression, with an empty queue.
			AdvanceTo(g_engineGlobals->curtime + 2000.0f);
			player->SetSuitUpdate(nullptr, false, 0);
			player->SetLifeState(LIFESTATE_ALIVE);
			player->SetHealth(c.health);
			// Without armour the whole 2 points reach the health, so the hit starts from exactly
			// the health named in the case.
			player->SetArmorValue(0);
			ASSERT_EQ(player->CBasePlayer::OnTakeDamage(CTakeDamageInfo(world, world, 2.0f, 0x20000)), 1);
			// The queue was emptied just before the hit, so whatever matches here was put there by
			// this hit alone.
			for (int entry : player->m_rgSuitPlayList)
			{
				droppingQueued += entry == dropping;
				medicalQueued += entry == medical;
			}
		}
		EXPECT_EQ(droppingQueued, c.reportsDropping ? hits : 0);
		if (c.reportsDropping)
			EXPECT_EQ(medicalQueued, 0);
		else
			EXPECT_TRUE(medicalQueued > 0 && medicalQueued < hits) << medicalQueued << " of " << hits;
	}
}

TEST_F(PlayerDamageTest, ASuitQueuePlaceASavedGameGivesOutOfRangeStartsAtTheFirst)
{
	player->EquipSuit();
	// The queue has places 0 to 3. The values test a number far too large, one below zero, and 4,
	// the first number past the end.
	for (const int next : {1929379843, -5, 4})
	{
		SCOPED_TRACE(next);
		player->m_iSuitPlayNext = next;
		HostSaveFile save;
		ASSERT_TRUE(ClientsTestHost().CaptureSave(save)) << ClientsTestHost().LastError();
		{
			// The developer level and the log capture last only for this block, so the warning
			// searched for must come from the load itself and not from the steps around it.
			DeveloperLevel developer(1);
			qv::LogCapture log;
			ASSERT_TRUE(ClientsTestHost().LoadGameFrom(WriteHostSaveFile(save), "suit_queue"))
				<< ClientsTestHost().LastError();
			EXPECT_NE(log.Warnings().find("restored m_iSuitPlayNext " + std::to_string(next) +
										  " is out of range (0..3); it becomes 0"),
					  std::string::npos)
				<< log.Warnings();
		}
		// Loading replaces the entities, so the old pointer must not be used any more. The player
		// is found again by its edict index, and the fixture's pointer is updated for the next
		// round.
		player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
		ASSERT_NE(player, nullptr);
		ClientsTestHost().EngineSound().m_plays.clear();
		player->SetSuitUpdate("!VUX_DMG4", false, 0);
		// A restored place of 0 means that the new sentence went into the first slot and the next
		// one goes into slot 1. With the saved value still in use, the write would have fallen
		// outside the list.
		EXPECT_EQ(player->m_iSuitPlayNext, 1);
		// Jumps straight to the moment at which the queued sentence is due, so a single check has
		// to speak it.
		AdvanceTo(player->m_flSuitUpdate);
		player->CheckSuitUpdate();
		EXPECT_EQ(SuitSentencesSpoken().size(), 1u);
	}
}

TEST_F(PlayerDamageTest, SuitGroupsPlayDuckedUnderOtherSpeakersAndTheSuitAnnouncesDeath)
{
	player->EquipSuit();
	const float now = g_engineGlobals->curtime;
	// Counts the plays whose log line ends in the sentence's index. The space in front of the
	// number is part of the match, so that index 12 is not found at the end of 112.
	auto said = [](const char* name) {
		const std::string wanted = " " + std::to_string(engine->SentenceIndexFromName(name));
		int count = 0;
		for (const std::string& line : ClientsTestHost().EngineSound().m_log)
			count += line.rfind("sentence ", 0) == 0 && line.size() >= wanted.size() &&
					 line.compare(line.size() - wanted.size(), wanted.size(), wanted) == 0;
		return count;
	};
	ClientsTestHost().EngineSound().m_log.clear();
	player->SetSuitUpdate("VUX_NO_SUCH_GROUP", true, 0);
	EXPECT_EQ(player->m_flSuitUpdate, 0.0f) << "an unknown group queues nothing";
	// With true as the second argument the name is a group and not a single sentence. Which member
	// is played is left open, so the test adds up both members and expects a total of one.
	player->SetSuitUpdate("VUX_DEAD", true, 0);
	AdvanceTo(now + 0.1f);
	player->CheckSuitUpdate();
	EXPECT_EQ(said("VUX_DEAD0") + said("VUX_DEAD1"), 1) << "a queued group plays one of its sentences";

	ClientsTestHost().EngineSound().m_log.clear();
	// The death sound does not pass through the queue: it is heard without moving the clock or
	// calling CheckSuitUpdate.
	player->DeathSound();
	EXPECT_EQ(said("VUX_DEAD0") + said("VUX_DEAD1"), 1) << "the suit announces the player's death";

	// Another speaker has the floor: suit speech at 0.1 falls to 0.03, too quiet to play.
	CBaseEntity* other = world;
	// The world stands in for another speaker here. The semaphore is global, so it must be
	// released at the end or later tests would find the suit ducked.
	g_FriendlyTalkSemaphore.Acquire(5.0f, other);
	ConVar* volume = HostCvar().FindVar("suitvolume");
	volume->SetValueString("0.1");
	EXPECT_EQ(SuitSpeechVolume(player), 0.0f);
	ClientsTestHost().EngineSound().m_log.clear();
	player->DeathSound();
	// Any sentence at all would count here, which is stricter than looking for the two death
	// sentences.
	EXPECT_EQ(SentencesSaid(), 0);
	g_FriendlyTalkSemaphore.Acquire(5.0f, player);
	EXPECT_FLOAT_EQ(SuitSpeechVolume(player), 0.1f) << "the speaker's own floor does not duck it";
	// The convar is shared as well. Putting it back to 0.25 matters to the other tests, which
	// expect suit speech at that volume.
	volume->SetValueString("0.25");
	g_FriendlyTalkSemaphore.Release();
	EXPECT_FLOAT_EQ(SuitSpeechVolume(player), 0.25f);
}

TEST_F(PlayerDamageTest, ASuitSoundIsSentReliablyAtTheSuitVolume)
{
	g_FriendlyTalkSemaphore.Release(); // nobody else has the floor
	AdvanceTo(g_engineGlobals->curtime + 1.0f);
	// A reference to the host's own record, so clearing it here empties what the host has
	// collected before the one sound under test.
	auto& plays = ClientsTestHost().EngineSound().m_plays;
	plays.clear();
	PlaySuitSound(player, "!VUX_A0");
	ASSERT_EQ(plays.size(), 1u);
	EXPECT_EQ(plays[0].wave, "!VUX_A0");
	EXPECT_TRUE(plays[0].reliable);
	EXPECT_EQ(plays[0].channel, 6);
	EXPECT_EQ(plays[0].soundLevel, 75);
	EXPECT_FLOAT_EQ(plays[0].volume, 0.25f);
	EXPECT_TRUE(plays[0].pitch == 100 || (plays[0].pitch >= 98 && plays[0].pitch <= 104));
}

// A group's sentences play in turn from the first; the last one answers its own number, which is how a
// caller knows the group has run out.
TEST_F(PlayerDamageTest, TheNextSentenceOfAGroupPlaysTheGroupInTurn)
{
	auto& plays = ClientsTestHost().EngineSound().m_log;
	// Reads the log from its end and takes the number after the last space of the newest sentence
	// line. It gives -1 if no sentence was played, so silence cannot be mistaken for index 0.
	auto lastSaid = [&plays]() -> int {
		for (auto line = plays.rbegin(); line != plays.rend(); ++line)
			if (line->rfind("sentence ", 0) == 0)
				return std::stoi(line->substr(line->rfind(' ') + 1));
		return -1;
	};
	const int first = engine->SentenceIndexFromName("VUX_DEAD0");
	const int second = engine->SentenceIndexFromName("VUX_DEAD1");
	ASSERT_GE(first, 0);
	ASSERT_GE(second, 0);
	struct Step
	{
		int pick;
		bool reset;
		int said;
		int next;
	};
	// The group has members 0 and 1. Without reset, a pick past the end stays on the last one: 5
	// plays the second and answers 1. With reset, the last member answers 0 so that the caller
	// starts over, and a pick of 5 goes back to the first and answers 1.
	for (const Step& step : {Step{0, false, first, 1}, Step{1, false, second, 1}, Step{5, false, second, 1},
							 Step{1, true, second, 0}, Step{5, true, first, 1}})
	{
		plays.clear();
		EXPECT_EQ(PlayNextSentenceOfGroup(player, "VUX_DEAD", 0.85f, 75, 0, 100, step.pick, step.reset), step.next)
			<< step.pick << " " << step.reset;
		EXPECT_EQ(lastSaid(), step.said) << step.pick << " " << step.reset;
	}
	plays.clear();
	// An unknown group answers -1, a number no member can have, and plays nothing.
	EXPECT_EQ(PlayNextSentenceOfGroup(player, "VUX_NO_SUCH_GROUP", 0.85f, 75, 0, 100, 0, false), -1);
	EXPECT_EQ(lastSaid(), -1);
}

TEST(SoundPrefix, AtMostTwoPrefixCharactersAreSkipped)
{
	// "!!!NAME" loses two marks and keeps the third, while a name without marks is left alone. The
	// strings "^" and "" check that skipping stops at the end of a string shorter than two
	// characters.
	const std::pair<const char*, const char*> cases[] = {
		{"!!!NAME", "!NAME"}, {"!NAME", "NAME"}, {"NAME", "NAME"}, {")*wave.wav", "wave.wav"},
		{"#@x", "x"},		   {"^", ""},		  {"", ""},			{"}}}", "}"},
	};
	for (const auto& c : cases)
		EXPECT_STREQ(SkipSoundPrefix(c.first), c.second) << c.first;
}

TEST_F(PlayerDamageTest, DrowningCostsTenASecondAfterSevenAndComesBack)
{
	// With no suit power the breather gives no air: only the air held in counts.
	CKR2_Player* breather = dynamic_cast<CKR2_Player*>(player);
	// Suit power belongs to the game's own player class, so the cast is needed before it can be
	// set. The rest of the test goes on through the base class.
	ASSERT_NE(breather, nullptr);
	breather->SetSuitPower(0.0f);
	ASSERT_FALSE(player->CanBreatheUnderwater());
	float now = g_engineGlobals->curtime;
	player->m_AirFinished = now + 7.0f;
	player->SetWaterLevel(3);
	// Breath is checked every tick; the first pain comes when the 7 s of air run out.
	struct Check
	{
		float at;
		int health;
	};
	// The air ends at 7.0 s and the first 10 points go then. The next two losses follow a second
	// apart, at about 8 s and 9 s. The checks sit half a second after each loss, so the 0.015 s
	// step cannot change the result.
	const Check checks[] = {{6.9f, 100}, {7.5f, 90}, {8.5f, 80}, {9.5f, 70}};
	// Kept outside the loop over the checks, so the clock runs on from one check to the next
	// instead of starting the dive again.
	float t = 0.0f;
	for (const Check& check : checks)
	{
		for (; t < check.at; t += 0.015f)
		{
			AdvanceTo(now + t);
			player->WaterMove();
		}
		EXPECT_EQ(player->GetHealth(), check.health) << "at " << check.at << " s";
	}
	EXPECT_TRUE(player->m_bPlayerUnderwater);
	// Three pains of 10 points each. This sum is the debt that the recovery below pays back.
	EXPECT_EQ(player->m_idrowndmg, 30);

	// Out of the water the lost breath returns, 10 points every 2 s.
	player->SetWaterLevel(0);
	player->WaterMove();
	EXPECT_FALSE(player->m_bPlayerUnderwater);
	// Leaving the water swaps the drowning bit, 0x4000, for the recovery bit, 0x80000. The second
	// is what lets the time-based damage give health back.
	EXPECT_TRUE(player->m_bitsDamageType & 0x80000);
	EXPECT_FALSE(player->m_bitsDamageType & 0x4000);
	float out = g_engineGlobals->curtime;
	for (int step = 1; step <= 3; ++step)
	{
		// Steps of 2.1 s are just longer than the 2 s interval, so one call makes one recovery
		// step: 70 to 80, 90 and then 100.
		AdvanceTo(out + 2.1f * static_cast<float>(step));
		player->CheckTimeBasedDamage();
	}
	EXPECT_EQ(player->GetHealth(), 100);
	// The amount given back now equals the amount lost, so drowning has been repaid in full and
	// not beyond.
	EXPECT_EQ(player->m_idrownrestored, 30);

	// Suit power gives the air, whether or not the suit is worn.
	breather->SetSuitPower(100.0f);
	ASSERT_FALSE(player->IsSuitEquipped());
	player->SetWaterLevel(3);
	const float dive = g_engineGlobals->curtime;
	for (float s = 0.0f; s < 10.0f; s += 0.015f)
	{
		AdvanceTo(dive + s);
		player->WaterMove();
	}
	EXPECT_EQ(player->GetHealth(), 100);
	player->SetWaterLevel(0);
}

TEST_F(PlayerDamageTest, ASinglePlayerDeathWaitsThenAsksForTheReload)
{
	CSound* sound = CSoundEnt::SoundPointerForIndex(player->m_iPlayerSound);
	ASSERT_NE(sound, nullptr);
	// A loud value is set first, so that the 0 after death shows the sound was silenced and had
	// not simply been quiet before.
	sound->m_iVolume = 300; // running
	// Armour does not soak falls, so 150 points against 100 health kill in one hit.
	player->OnTakeDamage(CTakeDamageInfo(world, world, 150.0f, DMG_FALL));
	EXPECT_EQ(player->GetLifeState(), LIFESTATE_DYING);
	EXPECT_TRUE(player->pl.deadflag);
	EXPECT_TRUE(player->GetSolidFlags() & SOLIDF_NOT_SOLID);
	EXPECT_EQ(player->m_flDeathTime, g_engineGlobals->curtime);
	EXPECT_EQ(sound->Volume(), 0) << "the dead make no noise the NPCs hear";

	// Attack is held during the whole dying. The player may reach LIFESTATE_DEAD with it down but
	// goes no further, which the next calls show before and after the release.
	player->m_nButtons = BUTTON_ATTACK;
	// The game's player has a model: the dying waits for its sequence, 60 frames at most.
	for (int frame = 0; frame < 60 && player->GetLifeState() == LIFESTATE_DYING; ++frame)
		player->PlayerDeathThink();
	EXPECT_EQ(player->GetLifeState(), LIFESTATE_DEAD);
	player->PlayerDeathThink();
	EXPECT_EQ(player->GetLifeState(), LIFESTATE_DEAD) << "a held button must be let go first";
	player->m_nButtons = 0;
	player->PlayerDeathThink();
	EXPECT_EQ(player->GetLifeState(), 3);
	player->PlayerDeathThink();
	EXPECT_EQ(player->GetLifeState(), 3) << "single player never respawns by itself";
	// The press that follows asks the engine for "reload"; the host's reload is tested with the program.
}

TEST_F(PlayerDamageTest, SetHealthAndSuicide)
{
	player->SetArmorValue(50);
	// The input works in both directions: it lowers the health from 100 to 40 and then raises it
	// to 90. The armour stays at 50 throughout.
	variant_t value;
	value.SetInt(40);
	player->AcceptInput("SetHealth", player, player, value, 0);
	EXPECT_EQ(player->GetHealth(), 40);
	EXPECT_EQ(player->ArmorValue(), 50) << "armour does not soak a health the map sets";
	value.SetInt(90);
	player->AcceptInput("SetHealth", player, player, value, 0);
	EXPECT_EQ(player->GetHealth(), 90);

	player->CommitSuicide();
	EXPECT_EQ(player->GetHealth(), 0);
	EXPECT_EQ(player->GetLifeState(), LIFESTATE_DYING);
	// The next suicide is allowed only 5 s from now. The small tolerance covers float rounding of
	// the sum.
	EXPECT_NEAR(player->m_flNextSuicideTime, g_engineGlobals->curtime + 5.0f, 0.01f);
}

TEST_F(PlayerDamageTest, AHugeHitCountsAsTheLargestWholeAmountAndANonNumberAsNone)
{
	player->EquipSuit();
	const struct
	{
		const char* name;
		float damage;
		int type;
		int taken;
		int lastAmount;
		int poison; // starting from 25
	} cases[] = {
		{"huge", 1.0e30f, DMG_BULLET, 1, INT32_MAX, 25},
		{"huge poison on top of some", 1.0e30f, 0x20000, 1, INT32_MAX, INT32_MAX},
		{"not a number", std::nanf(""), DMG_BULLET, 0, 0, 25},
		{"not a number, poison", std::nanf(""), 0x20000, 0, 0, 25},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		// The huge rows kill the player, so life state and health are restored before the next
		// row. Otherwise the hit would land on someone already dead.
		player->SetLifeState(LIFESTATE_ALIVE);
		player->SetHealth(100);
		player->SetArmorValue(0);
		player->m_lastDamageAmount = 0;
		player->m_DmgTake = 0.0f;
		player->m_nPoisonDmg = 25;
		player->m_flDamageAccumulator = 0.0f;
		EXPECT_EQ(player->OnTakeDamage(CTakeDamageInfo(world, world, c.damage, c.type)), c.taken);
		EXPECT_EQ(player->m_lastDamageAmount, c.lastAmount);
		EXPECT_EQ(player->m_nPoisonDmg, c.poison);
		EXPECT_EQ(player->m_flDamageAccumulator, 0.0f) << "no fraction carried over";
		if (c.taken)
		{
			// The limit is a little below INT32_MAX, about 2.147e9, so the capped amount passes
			// while a wrapped, negative one fails.
			EXPECT_GT(player->m_DmgTake, 2.0e9f) << "shown as a huge hit, not a negative one";
			EXPECT_LE(player->GetHealth(), 0);
			EXPECT_NE(player->GetLifeState(), LIFESTATE_ALIVE);
		}
		else
		{
			EXPECT_EQ(player->m_DmgTake, 0.0f);
			EXPECT_EQ(player->GetHealth(), 100);
		}
	}
}

TEST_F(PlayerDamageTest, PoisonComesBackOverTime)
{
	player->EquipSuit();
	player->OnTakeDamage(CTakeDamageInfo(world, world, 25.0f, 0x20000));
	EXPECT_EQ(player->GetHealth(), 75);
	EXPECT_EQ(player->m_nPoisonDmg, 25);
	// Poison is the third kind of damage over time, and its recovery: each 2 s step heals at most 10.
	float start = g_engineGlobals->curtime;
	// The 25 points come back as 10, 10 and 5, which takes the health from 75 to 85, 95 and 100.
	// The fourth step finds nothing left to restore and must not heal further.
	const int healthAfter[] = {85, 95, 100, 100};
	for (int step = 0; step < 4; ++step)
	{
		AdvanceTo(start + 2.1f * static_cast<float>(step + 1));
		player->CheckTimeBasedDamage();
		EXPECT_EQ(player->GetHealth(), healthAfter[step]) << "step " << step;
	}
	EXPECT_EQ(player->m_nPoisonRestored, 25);
}

TEST_F(PlayerDamageTest, TheGeigerCounterReportsTheNearestRangeReliably)
{
	player->EquipSuit();
	// The earlier report of 250 agrees with the starting range, as 1000 / 4 = 250. The nearer
	// range of 400 gives 100, so there is something new to tell.
	player->m_iGeigerRangePrev = 250;
	player->m_flGeigerRange = 1000.0f;
	player->SetGeigerRange(2000.0f);
	EXPECT_EQ(player->m_flGeigerRange, 1000.0f) << "a farther report does not count";
	player->SetGeigerRange(400.0f);
	// Moves just past the time before which no new report is due, so the update is not held back.
	AdvanceTo(player->m_flGeigerDelay + 0.01f);
	Clients().Messages().clear();
	player->UpdateGeigerCounter();
	std::vector<HostUserMessage> sent;
	for (const HostUserMessage& message : Clients().Messages())
		if (message.name == "Geiger")
			sent.push_back(message);
	ASSERT_EQ(sent.size(), 1u);
	EXPECT_TRUE(sent[0].reliable);
	EXPECT_EQ(sent[0].bytes.size(), 1u);
	EXPECT_EQ(sent[0].bytes[0], 100) << "a quarter of the range";
}

TEST_F(PlayerDamageTest, AGrenadeSendsItsBlastToWhoCanHearItWithTheWaterSpriteUnderWater)
{
	const Vector spot = player->GetAbsOrigin() + Vector(300, 0, 0);
	for (bool underWater : {false, true})
	{
		SCOPED_TRACE(underWater ? "under water" : "in the open");
		// The trace world is shared by both rounds. It is emptied first, so each round sees only
		// what it adds itself.
		ClientsTestHost().EngineTrace().ClearWorld();
		if (underWater)
			ClientsTestHost().EngineTrace().AddWorldBox(spot - Vector(50, 50, 50), spot + Vector(50, 50, 50), 0x20);
		CBaseGrenade* grenade = static_cast<CBaseGrenade*>(CreateEntityByName("npc_handgrenade"));
		grenade->SetAbsOrigin(spot);
		// The timer is set well ahead, so that the only blast is the one from the direct call to
		// Detonate.
		grenade->m_flDetonateTime = g_engineGlobals->curtime + 5.0f;
		DispatchSpawn(grenade);
		// Cleared after the spawn, so that effects from creating the grenade are not counted as
		// its explosion.
		ClearEffectLines(&ClientsTestHost());
		grenade->Detonate();
		std::string sprite = underWater ? "sprites/WXplo1.vmt" : "sprites/zerogxplode.vmt";
		char origin[128];
		// The spaces at both ends are part of the match, so a coordinate cannot pass as the
		// beginning of a longer number.
		snprintf(origin, sizeof(origin), " m_vecOrigin[0]=%g m_vecOrigin[1]=%g m_vecOrigin[2]=%g ", spot.x, spot.y, spot.z);
		const std::string model = " m_nModelIndex=" + std::to_string(CBaseEntity::PrecacheModel(sprite.c_str())) + " ";
		std::vector<std::string> blasts = TempEntLines("te Explosion to=1 ", &ClientsTestHost());
		ASSERT_EQ(blasts.size(), 1u);
		EXPECT_NE(blasts[0].find(origin), std::string::npos) << blasts[0];
		EXPECT_NE(blasts[0].find(model), std::string::npos) << blasts[0];
		EXPECT_NE(blasts[0].find(" m_fScale=3"), std::string::npos) << blasts[0];
		EXPECT_NE(blasts[0].find(" m_vecNormal=0 0 1 m_chMaterialType=67 "), std::string::npos)
			<< "no normal: facing up; material 'C': " << blasts[0];
	}
}
