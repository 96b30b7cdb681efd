// The sound list NPCs hear: the pool with the players' reserved slots, channel
// reuse, expiry at 10 Hz, lookups and the map's "ai_sound".
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_test_util.h"
#include "server/effects/soundent.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "platform/engine/convar_registry.h"
#include "brodel1/convar/convar.h"

namespace
{
// Follows m_iNext from the given head and returns the slot numbers in list order. The list must be
// whole: an index outside the pool gives a null pointer that is dereferenced here, and a loop
// would never end. The restore test therefore calls it only before damaging a link or after
// OnRestore has run.
std::vector<int> ListOf(int head)
{
	std::vector<int> slots;
	for (int i = head; i != SOUNDLIST_EMPTY; i = CSoundEnt::SoundPointerForIndex(i)->m_iNext)
		slots.push_back(i);
	return slots;
}

class SoundEntTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// A fatal failure in SetUp keeps the test body from running, so the tests can use
		// g_pSoundEnt and the static calls without checking again.
		ASSERT_NE(g_pSoundEnt, nullptr) << "the world's precache makes the list";
	}
	float Now() const { return g_engineGlobals->curtime; }
};
} // namespace

TEST_F(SoundEntTest, ThePoolReservesThePlayersSlotAndRefusesTheSixtyFifthSound)
{
	// The numbers below hold for one client only: slot 0 is reserved, which leaves slots 1 to 63
	// free, in ascending order on a fresh list.
	ASSERT_EQ(g_engineGlobals->maxClients, 1);
	EXPECT_EQ(ListOf(CSoundEnt::ActiveList()), std::vector<int>{0});
	EXPECT_TRUE(CSoundEnt::SoundPointerForIndex(0)->m_bNoExpirationTime);
	std::vector<int> free;
	for (int i = 1; i < MAX_WORLD_SOUNDS; ++i)
		free.push_back(i);
	EXPECT_EQ(ListOf(CSoundEnt::FreeList()), free);

	// 63 sounds and the reserved slot make 64, so the free list is now empty and the next
	// insertion has to fail.
	for (int i = 0; i < 63; ++i)
		CSoundEnt::InsertSound(SOUND_COMBAT, Vector(float(i), 0, 0), 100, 5.0f);
	EXPECT_EQ(CSoundEnt::ISoundsInList(SOUNDLISTTYPE_ACTIVE), 64);
	EXPECT_EQ(CSoundEnt::ISoundsInList(SOUNDLISTTYPE_FREE), 0);
	qv::LogCapture log;
	CSoundEnt::InsertSound(SOUND_COMBAT, Vector(0, 0, 0), 100, 5.0f);
	// Two messages, in this order: the allocation reports the empty free list first, then the
	// insertion reports that it got no slot.
	EXPECT_EQ(log.Text(), "Free Sound List is full!\nCould not AllocSound() for InsertSound() (Game DLL)\n");
	// 3 is neither SOUNDLISTTYPE_FREE (1) nor SOUNDLISTTYPE_ACTIVE (2): the count is 0 and the
	// type is reported.
	EXPECT_EQ(CSoundEnt::ISoundsInList(3), 0);
	EXPECT_TRUE(log.Contains("Unknown Sound List Type!\n"));
}

TEST_F(SoundEntTest, BadSlotIndexesAreReportedAndGiveNone)
{
	struct Case
	{
		int index;
		const char* message;
	};
	// One step past each end of the valid range 0 to 63. The check after the loop shows that 63
	// itself is still accepted.
	for (const Case& c : {Case{64, "SoundPointerForIndex() - Index too large!\n"},
						  Case{-1, "SoundPointerForIndex() - Index < 0!\n"}})
	{
		qv::LogCapture log;
		EXPECT_EQ(CSoundEnt::SoundPointerForIndex(c.index), nullptr);
		EXPECT_EQ(log.Text(), c.message);
	}
	EXPECT_NE(CSoundEnt::SoundPointerForIndex(63), nullptr);
}

TEST_F(SoundEntTest, AnOwnersChannelReusesItsSlotAndChannelZeroDoesNot)
{
	CBaseEntity* owner = CreateEntityByName("info_target");
	// Counts are taken relative to this one because the player's reserved slot is already in the
	// active list.
	const int before = CSoundEnt::ISoundsInList(SOUNDLISTTYPE_ACTIVE);
	CSoundEnt::InsertSound(SOUND_COMBAT, Vector(1, 0, 0), 100, 5.0f, owner, 3);
	// Same owner and same nonzero channel, so this overwrites the first sound's slot: the count
	// rises by one in all, and the slot at the head carries the second type, origin and volume.
	CSoundEnt::InsertSound(SOUND_DANGER, Vector(2, 0, 0), 200, 5.0f, owner, 3);
	EXPECT_EQ(CSoundEnt::ISoundsInList(SOUNDLISTTYPE_ACTIVE), before + 1);
	const CSound* head = CSoundEnt::SoundPointerForIndex(CSoundEnt::ActiveList());
	EXPECT_EQ(head->m_iType, SOUND_DANGER);
	EXPECT_EQ(head->m_vecOrigin, Vector(2, 0, 0));
	EXPECT_EQ(head->m_iVolume, 200);

	CSoundEnt::InsertSound(SOUND_COMBAT, Vector(3, 0, 0), 100, 5.0f, owner, 0);
	CSoundEnt::InsertSound(SOUND_COMBAT, Vector(4, 0, 0), 100, 5.0f, owner, 0);
	// One slot shared by the two sounds on channel 3, plus one for each of the two on channel 0.
	EXPECT_EQ(CSoundEnt::ISoundsInList(SOUNDLISTTYPE_ACTIVE), before + 3);
	// Another owner on the same channel gets a slot of its own.
	CSoundEnt::InsertSound(SOUND_COMBAT, Vector(5, 0, 0), 100, 5.0f, nullptr, 3);
	EXPECT_EQ(CSoundEnt::ISoundsInList(SOUNDLISTTYPE_ACTIVE), before + 4);
}

TEST_F(SoundEntTest, SoundsExpireAtTheThinkAfterTheirTimeAndReservedSlotsNever)
{
	// Line up with a think: a marker sound of no duration leaves at the next one.
	CSoundEnt::InsertSound(SOUND_WORLD, Vector(0, 0, 0), 100, 0.0f);
	// The tick limit keeps the loop finite should nothing expire. A count of 1 means that only the
	// reserved slot is left and that a think has just run, so the next one is a tenth of a second
	// away.
	for (int i = 0; i < 100 && CSoundEnt::ISoundsInList(SOUNDLISTTYPE_ACTIVE) > 1; ++i)
		RunTicks(1);
	ASSERT_EQ(CSoundEnt::ISoundsInList(SOUNDLISTTYPE_ACTIVE), 1);

	CSoundEnt::InsertSound(SOUND_WORLD, Vector(0, 0, 0), 100, 0.0f);
	CSoundEnt::InsertSound(SOUND_WORLD, Vector(0, 0, 0), 100, 0.05f);
	CSoundEnt::InsertSound(SOUND_WORLD, Vector(0, 0, 0), 100, 10.0f);
	const float start = Now();
	// At 0.08 s the sounds of 0 and 0.05 s are both over, yet they still count: three sounds and
	// the reserved slot make 4.
	while (Now() < start + 0.08f)
		RunTicks(1);
	EXPECT_EQ(CSoundEnt::ISoundsInList(SOUNDLISTTYPE_ACTIVE), 4) << "no think yet: nothing expires between thinks";
	// By 0.11 s the think due at about 0.1 s has run, leaving the ten-second sound and the
	// reserved slot.
	while (Now() < start + 0.11f)
		RunTicks(1);
	EXPECT_EQ(CSoundEnt::ISoundsInList(SOUNDLISTTYPE_ACTIVE), 2) << "the next think takes both short sounds";
	EXPECT_EQ(ListOf(CSoundEnt::ActiveList()).back(), 0) << "the player's slot stays";
	// The long sound ends at 10 s and may wait up to another tenth for a think; 10.2 s covers
	// both.
	while (Now() < start + 10.2f)
		RunTicks(1);
	EXPECT_EQ(ListOf(CSoundEnt::ActiveList()), std::vector<int>{0});
}

TEST_F(SoundEntTest, TheNearestSoundOfATypeIsWithinItsRadius)
{
	CSoundEnt::InsertSound(SOUND_DANGER, Vector(100, 0, 0), 50, 5.0f);  // out of its own reach
	CSoundEnt::InsertSound(SOUND_DANGER, Vector(150, 0, 0), 200, 5.0f);
	CSoundEnt::InsertSound(SOUND_DANGER | SOUND_CONTEXT_GUNFIRE, Vector(10, 0, 0), 500, 5.0f); // another type
	CSoundEnt::InsertSound(SOUND_DANGER, Vector(-120, 0, 0), 200, 5.0f);
	// Two sounds qualify, at distances 150 and 120, each with radius 200, and the nearer wins. The
	// one at 100 reaches only 50, and the one at 10 is passed over because its context bit makes
	// the type differ from plain SOUND_DANGER.
	const CSound* nearest = CSoundEnt::GetNearestSoundOfType(SOUND_DANGER, Vector(0, 0, 0));
	ASSERT_NE(nearest, nullptr);
	EXPECT_EQ(nearest->m_vecOrigin, Vector(-120, 0, 0));
	EXPECT_EQ(CSoundEnt::GetNearestSoundOfType(SOUND_COMBAT, Vector(0, 0, 0)), nullptr);
}

TEST_F(SoundEntTest, KindsAndTheOriginAnNPCReactsTo)
{
	CBaseEntity* owner = CreateEntityByName("info_target");
	// The owner stands away from the point the sounds are inserted at, so the react origin shows
	// which of the two was used.
	owner->SetAbsOrigin(Vector(7, 8, 9));
	struct Case
	{
		int type;
		bool sound, scent, followsOwner;
	};
	// Context bits do not count equally everywhere: a bullet impact with the gunfire bit is still
	// a sound but no longer follows its owner, and meat with that bit is no scent. Two kinds at
	// once, as in the last case, are neither sound nor scent.
	for (const Case& c : {Case{SOUND_COMBAT, true, false, false}, Case{SOUND_CARCASS, false, true, false},
						  Case{SOUND_MEAT | SOUND_CONTEXT_GUNFIRE, false, false, false},
						  Case{SOUND_BULLET_IMPACT, true, false, true}, Case{SOUND_PHYSICS_DANGER, true, false, true},
						  Case{SOUND_BULLET_IMPACT | SOUND_CONTEXT_GUNFIRE, true, false, false},
						  Case{SOUND_DANGER | SOUND_CONTEXT_FROM_SNIPER, true, false, true},
						  Case{SOUND_WORLD | SOUND_CONTEXT_REACT_TO_SOURCE, true, false, true},
						  Case{SOUND_COMBAT | SOUND_DANGER, false, false, false}})
	{
		// Channel 0 takes a new slot for each case, and new sounds go to the head of the active
		// list, where the next line reads it.
		CSoundEnt::InsertSound(c.type, Vector(1, 2, 3), 100, 5.0f, owner, 0);
		CSound* sound = CSoundEnt::SoundPointerForIndex(CSoundEnt::ActiveList());
		EXPECT_EQ(sound->FIsSound(), c.sound) << c.type;
		EXPECT_EQ(sound->FIsScent(), c.scent) << c.type;
		EXPECT_EQ(sound->GetSoundReactOrigin(), c.followsOwner ? Vector(7, 8, 9) : Vector(1, 2, 3)) << c.type;
	}
}

TEST_F(SoundEntTest, DisplayLevelTwoAnnouncesDangerOnlyButEveryOwnedAddition)
{
	cvar->FindVar("displaysoundlist")->SetValueInt(2);
	{
		qv::LogCapture log;
		CSoundEnt::InsertSound(SOUND_COMBAT, Vector(0, 0, 0), 100, 0.0f);
		CSoundEnt::InsertSound(SOUND_DANGER, Vector(0, 0, 0), 100, 0.0f);
		CSoundEnt::InsertSound(SOUND_COMBAT, Vector(0, 0, 0), 100, 0.0f, nullptr, 0);
		// The plain combat sound prints nothing. The third call prints although its owner is null,
		// because passing an owner argument picks the other overload.
		EXPECT_EQ(log.Text(), "  Added Danger Sound! Duration:0.000000\n  Added Sound! Type:1  Duration:0.000000\n");
	}
	qv::LogCapture log;
	// All three sounds have no duration and go at the next think, but at this level only the
	// danger sound's removal is announced; 8 is SOUND_DANGER.
	RunTicks(80);
	EXPECT_EQ(log.Text(), "  Removed Danger Sound: 8\n");
	cvar->FindVar("displaysoundlist")->SetValueInt(0);
}

// Each slot the think keeps reports the list's counts as they stand at that slot, and the change since
// the last report: a removal between two kept slots shows in the second one's line.
TEST_F(SoundEntTest, EverySlotTheThinkKeepsReportsTheCountsAsTheyStandThere)
{
	DeveloperLevel developer(2);
	cvar->FindVar("displaysoundlist")->SetValueInt(1);
	CSoundEnt::InsertSound(SOUND_COMBAT, Vector(0, 0, 0), 100, 100.0f);
	{
		// Lets a think report the reserved slot and the first sound, so the next change is counted
		// from 2 active slots.
		qv::LogCapture quiet;
		RunTicks(80);
	}
	// Newest first: the lasting sound, the one already over, the first one, the players' slot.
	CSoundEnt::InsertSound(SOUND_COMBAT, Vector(0, 0, 0), 100, 0.0f);
	CSoundEnt::InsertSound(SOUND_COMBAT, Vector(0, 0, 0), 100, 100.0f);
	qv::LogCapture log;
	RunTicks(10);
	std::vector<std::string> lines;
	std::istringstream text(log.Text());
	for (std::string line; std::getline(text, line);)
		lines.push_back(line);
	// The list holds 4 active and 60 free, 2 more than last reported. The think keeps the newest
	// sound, removes the finished one, reaches the first sound with 3 and 61 (-1), and then the
	// players' slot with no further change.
	const std::vector<std::string> first = {"Soundlist: 4 / 60  (2)", "  Removed Sound: 1", "Soundlist: 3 / 61  (-1)",
											"Soundlist: 3 / 61  (0)"};
	ASSERT_GE(lines.size(), first.size()) << log.Text();
	EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), first);
	// The ten ticks may take in more than one think; later ones find the list unchanged, so each
	// line shows a change of 0.
	for (size_t i = first.size(); i < lines.size(); ++i)
		EXPECT_EQ(lines[i], "Soundlist: 3 / 61  (0)") << "a later think, line " << i;
	cvar->FindVar("displaysoundlist")->SetValueInt(0);
}

TEST_F(SoundEntTest, AnAISoundInsertsAtItsProxyWithTheInputsRadius)
{
	CBaseEntity* proxy = CreateEntityByName("info_target");
	proxy->KeyValue("targetname", "spot");
	proxy->SetAbsOrigin(Vector(64, 0, 0));
	CBaseEntity* sound = CreateEntityByName("ai_sound");
	sound->KeyValue("soundtype", "8");
	sound->KeyValue("locationproxy", "spot");
	// The proxy and the ai_sound lie on opposite sides of the origin, so the inserted sound's
	// position tells which one was used.
	sound->SetAbsOrigin(Vector(-64, 0, 0));
	struct Case
	{
		const char* parameter;
		int volume;
	};
	// The radius is an integer input: a map's text converts as any integer input's does.
	for (const Case& c : {Case{"300", 300}, Case{"loud", 0}, Case{"300.5", 300}, Case{"250abc", 250}})
	{
		variant_t value;
		value.SetString(AllocPooledString(c.parameter));
		sound->AcceptInput("InsertSound", sound, sound, value, 0);
		const CSound* head = CSoundEnt::SoundPointerForIndex(CSoundEnt::ActiveList());
		EXPECT_EQ(head->m_iVolume, c.volume) << c.parameter;
		EXPECT_EQ(head->m_iType, SOUND_DANGER);
		EXPECT_EQ(head->m_vecOrigin, Vector(64, 0, 0));
		// The proxy lends only its position; the owner is the ai_sound itself.
		EXPECT_EQ(head->GetOwner(), sound);
		EXPECT_NEAR(head->m_flExpireTime, Now() + 0.3f, 1e-4);
	}
	// With no entity of that name, the sound is inserted at the ai_sound's own position and a
	// warning is given.
	sound->KeyValue("locationproxy", "nowhere");
	DeveloperLevel developer(1);
	qv::LogCapture log;
	variant_t radius;
	radius.SetInt(120);
	sound->AcceptInput("InsertSound", sound, sound, radius, 0);
	EXPECT_EQ(CSoundEnt::SoundPointerForIndex(CSoundEnt::ActiveList())->m_vecOrigin, Vector(-64, 0, 0));
	EXPECT_EQ(CSoundEnt::SoundPointerForIndex(CSoundEnt::ActiveList())->m_iVolume, 120);
	EXPECT_TRUE(log.Contains("Warning- ai_sound cannot find proxy entity named 'nowhere'. Using self.\n"));
}

TEST_F(SoundEntTest, ARestoredListThatLeavesThePoolLoopsOrOverlapsStartsAfresh)
{
	const std::vector<int> active = ListOf(CSoundEnt::ActiveList());
	const std::vector<int> free = ListOf(CSoundEnt::FreeList());
	// The loop case needs two free slots: it links the second back to the first.
	ASSERT_GE(free.size(), 2u);
	struct Case
	{
		const char* what;
		int slot;
		int next;
	} cases[] = {
		{"a link out of the pool", free[0], 200},
		{"a negative link", free[0], -7},
		{"a loop", free[1], free[0]},
		{"a slot in both lists", active.back(), free[0]},
	};
	// OnRestore rebuilds the lists after each damaged link, so every case starts from whole lists
	// and the slots picked above still fit. With one client, the last case links slot 0 to slot 1
	// and so runs the active list into the free one.
	for (const Case& c : cases)
	{
		CSoundEnt::SoundPointerForIndex(c.slot)->m_iNext = static_cast<int16_t>(c.next);
		qv::LogCapture log;
		g_pSoundEnt->OnRestore();
		EXPECT_TRUE(log.Contains("soundent: the saved sound list is damaged; it starts empty\n")) << c.what;
		EXPECT_EQ(ListOf(CSoundEnt::ActiveList()), active) << c.what;
		EXPECT_EQ(ListOf(CSoundEnt::FreeList()).size(), free.size()) << c.what;
	}
	qv::LogCapture log;
	g_pSoundEnt->OnRestore();
	EXPECT_EQ(log.Warnings(), "") << "whole lists are kept";
}
