// What NPCs see and hear under the host: scan timers, the notarget player,
// wait-until-seen, the heard chain and the seen-list walk.
#include <gtest/gtest.h>

#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_senses.h"
#include "server/ai/ai_test_util.h"
#include "server/effects/soundent.h"
#include "server/entity/entity_test_util.h"
#include "shared/entity/entity_consts.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"

namespace
{
// An NPC whose think efficiency a test sets.
class CEfficiencyNPC : public CTestSampleNPC
{
public:
	// Stands at global scope in effect through the factory line below, which lets a test create
	// this class by name and then cast the result to it.
	QV_CLASS(CEfficiencyNPC, CTestSampleNPC);
	void SetEfficiency(int efficiency) { m_Efficiency = efficiency; }
};
} // namespace
QV_ENTITY_FACTORY(test_efficiency_npc, CEfficiencyNPC);

namespace
{
// An NPC that says no sight may take it in.
class CUnseeableNPC : public CTestSampleNPC
{
public:
	QV_CLASS(CUnseeableNPC, CTestSampleNPC);
	// Answers no whatever the place, range or line of sight, so a scan that misses this NPC can
	// only have been turned away by this answer.
	bool IsSightEligible() const override { return false; }
};
} // namespace
QV_ENTITY_FACTORY(test_unseeable_npc, CUnseeableNPC);

namespace
{
class SensesTest : public EntityLevelTest
{
protected:
	// Spawnflags go in as key-value text, as a map would give them. The default "0" makes an
	// ordinary NPC; "1" makes one that waits until it is seen.
	CAI_BaseNPC* Spawn(const Vector& origin, const char* spawnflags = "0")
	{
		return SpawnGenericNPC(nullptr, origin, {{"spawnflags", spawnflags}});
	}
	// Counts by walking one list with the cursor that FirstSeen fills and NextSeen advances, so
	// the cursor needs no starting value. The walk itself never scans: the count shows what the
	// last Look left behind.
	int SeenCount(CAI_BaseNPC* npc, int list)
	{
		int count = 0;
		SightListCursor it;
		for (CBaseEntity* e = npc->GetSenses()->FirstSeen(&it, list); e;
			 e = npc->GetSenses()->NextSeen(&it))
			++count;
		return count;
	}
};
} // namespace

// Follows one watcher through four moments: a first scan, a Look in the same frame, Looks while
// the timer still runs, and a Look after it has run out. A newcomer has to wait for the last one,
// while a removed NPC drops out before it.
TEST_F(SensesTest, NPCScansRunOnTheirTimerAndOnlyPurgeBetween)
{
	CAI_BaseNPC* watcher = Spawn(Vector(0, 0, 0));
	CAI_BaseNPC* ahead = Spawn(Vector(200, 0, 0));
	CAI_Senses* senses = watcher->GetSenses();
	senses->Look(1000);
	EXPECT_EQ(SeenCount(watcher, CAI_Senses::SEEN_NPCS), 1);
	EXPECT_TRUE(senses->HasSeen(ahead));

	// With y at 50 the line from the watcher passes about 33 units beside the NPC at x = 200, so
	// the newcomer does not stand straight behind it.
	CAI_BaseNPC* late = Spawn(Vector(300, 50, 0));
	senses->Look(1000);
	EXPECT_FALSE(senses->HasSeen(late)) << "same frame, same distance: no scan";
	RunTicks(1);
	senses->Look(1000);
	EXPECT_FALSE(senses->HasSeen(late)) << "the 0.25 s timer has not run out";
	// Removed while the timer is still running, so the empty list checked below comes from the
	// purge and not from a new scan.
	UTIL_Remove(ahead);
	RunTicks(1);
	senses->Look(1000);
	EXPECT_EQ(SeenCount(watcher, CAI_Senses::SEEN_NPCS), 0) << "a removed NPC leaves at once";
	// Counted from now rather than from the first Look, so the wait outlasts a 0.25 s timer
	// started by that earlier scan.
	const float until = g_engineGlobals->curtime + 0.25f;
	while (g_engineGlobals->curtime < until)
		RunTicks(1);
	senses->Look(1000);
	EXPECT_TRUE(senses->HasSeen(late));
	SightListCursor it;
	EXPECT_EQ(senses->FirstSeen(&it, CAI_Senses::SEEN_HIGH_PRIORITY), nullptr)
		<< "a named empty list gives none even when later lists have entries";
	// The cursor remembers which list was asked for; going on after an empty one must not spill
	// into the NPC list, which holds an entry by now.
	EXPECT_EQ(senses->NextSeen(&it), nullptr);
}

// The two checkpoints bracket the scan interval of each efficiency: up to 0.3 s for the first two,
// between 0.3 and 0.6 s for AIE_VERY_EFFICIENT, and no new NPC even at 0.6 s for
// AIE_SUPER_EFFICIENT.
TEST_F(SensesTest, LessEfficientNPCsScanOtherNPCsLessOftenAndTheLeastOnlyRecheckWhatTheySaw)
{
	const struct
	{
		int efficiency;
		bool seenAfterAThirdOfASecond;
		bool seenAfterSixTenths;
	} cases[] = {
		{AIE_NORMAL, true, true},
		{AIE_EFFICIENT, true, true},
		{AIE_VERY_EFFICIENT, false, true},
		{AIE_SUPER_EFFICIENT, false, false},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.efficiency);
		// Created by name instead of through Spawn because the test needs the derived type for
		// SetEfficiency; the cast holds because the factory above ties this name to that class.
		auto* watcher = static_cast<CEfficiencyNPC*>(CreateEntityByName("test_efficiency_npc"));
		{
			// The inner block ends the capture right after the spawn, so it does not take in
			// messages logged by the rest of the case.
			qv::LogCapture lateModelPrecache;
			DispatchSpawn(watcher);
		}
		watcher->SetNextThink(-1.0f); // only the test looks
		watcher->SetEfficiency(c.efficiency);
		CAI_Senses* senses = watcher->GetSenses();
		// This Look comes before the newcomer exists. It starts the timers with a scan that cannot
		// have found it, so a later sighting proves a second scan.
		senses->Look(1000);
		CAI_BaseNPC* late = Spawn(Vector(300, 0, 0));
		const float start = g_engineGlobals->curtime;
		while (g_engineGlobals->curtime < start + 0.3f)
			RunTicks(1);
		senses->Look(1000);
		EXPECT_EQ(senses->HasSeen(late), c.seenAfterAThirdOfASecond);
		while (g_engineGlobals->curtime < start + 0.6f)
			RunTicks(1);
		senses->Look(1000);
		EXPECT_EQ(senses->HasSeen(late), c.seenAfterSixTenths);
		// The next case puts its newcomer at the same spot, so both NPCs go first, and the tick
		// lets the removal take effect.
		UTIL_Remove(watcher);
		UTIL_Remove(late);
		RunTicks(1);
	}
}

// 50000 squared is 2,500,000,000, above the signed 32-bit limit of 2,147,483,647. Wrapped, it
// would be -1,794,967,296, and the NPC at 400 units (160,000 squared) would count as out of range.
TEST_F(SensesTest, DistancesFarBeyondSixteenBitSquaresStillCompare)
{
	CAI_BaseNPC* watcher = Spawn(Vector(0, 0, 0));
	Spawn(Vector(400, 0, 0));
	watcher->GetSenses()->Look(50000); // 50000 squared overflows 32 bits
	EXPECT_EQ(SeenCount(watcher, CAI_Senses::SEEN_NPCS), 1);
}

TEST_F(SensesTest, WaitUntilSeenNPCsAreHiddenFromOthersAndHearNothing)
{
	CAI_BaseNPC* watcher = Spawn(Vector(0, 0, 0));
	CAI_BaseNPC* hidden = Spawn(Vector(200, 0, 0), "1");
	watcher->GetSenses()->Look(1000);
	EXPECT_FALSE(watcher->GetSenses()->HasSeen(hidden));

	// The sound sits exactly where the hidden NPC stands, so distance cannot be the reason it goes
	// unheard.
	CSoundEnt::InsertSound(SOUND_COMBAT, Vector(200, 0, 0), 500, 5.0f);
	hidden->GetSenses()->Listen();
	int it;
	EXPECT_EQ(hidden->GetSenses()->FirstHeard(&it), nullptr);
	EXPECT_FALSE(hidden->HasCondition(COND_HEAR_COMBAT));
}

// The plain NPC is the control: it stands at the same x, 40 units to the side, and being seen
// shows that range and view were good.
TEST_F(SensesTest, AnEntityThatIsNotSightEligibleIsNeverSeen)
{
	CAI_BaseNPC* watcher = Spawn(Vector(0, 0, 0));
	CAI_BaseNPC* plain = Spawn(Vector(200, 0, 0));
	CAI_BaseNPC* unseeable = SpawnGenericNPC(nullptr, Vector(200, 40, 0), {}, "test_unseeable_npc");
	watcher->GetSenses()->Look(1000);
	EXPECT_TRUE(watcher->GetSenses()->HasSeen(plain));
	EXPECT_FALSE(watcher->GetSenses()->HasSeen(unseeable));
}

// Five sounds are offered and three fall out for different reasons: too far, made by the NPC
// itself, and of a type it does not care about. The reserved slot is filled by hand because
// InsertSound is not used to reach it.
TEST_F(SensesTest, TheHeardChainReportsEverySoundAndTheirConditions)
{
	CAI_BaseNPC* npc = Spawn(Vector(0, 0, 0));
	npc->SetState(NPC_STATE_ALERT);
	CSound* reserved = CSoundEnt::SoundPointerForIndex(0);
	reserved->m_iType = SOUND_PLAYER;
	reserved->m_iVolume = 400;
	reserved->m_vecOrigin = Vector(50, 0, 0);
	CSoundEnt::InsertSound(SOUND_COMBAT, Vector(100, 0, 0), 500, 5.0f);
	CSoundEnt::InsertSound(SOUND_WORLD, Vector(3000, 0, 0), 100, 5.0f); // out of reach
	CSoundEnt::InsertSound(SOUND_DANGER, Vector(-100, 0, 0), 500, 5.0f, npc); // its own
	CSoundEnt::InsertSound(0x4000, Vector(10, 0, 0), 500, 5.0f);
	DeveloperLevel developer(1);
	qv::LogCapture log;
	npc->GetSenses()->Listen();
	int it;
	int heard = 0;
	for (CSound* s = npc->GetSenses()->FirstHeard(&it); s; s = npc->GetSenses()->NextHeard(&it))
		++heard;
	EXPECT_EQ(heard, 2) << "slot 0 and the combat sound; 0x4000 is not of interest";
	EXPECT_TRUE(npc->HasCondition(COND_HEAR_PLAYER));
	EXPECT_TRUE(npc->HasCondition(COND_HEAR_COMBAT));
	EXPECT_FALSE(npc->HasCondition(COND_HEAR_DANGER));
	EXPECT_TRUE(npc->HasCondition(COND_NO_HEAR_DANGER));
	// The reserved sound lies 50 units away and the combat sound 100, so the call without a type
	// picks the first and the call with SOUND_COMBAT must pass over it.
	EXPECT_EQ(npc->GetBestSound(), reserved) << "the nearest";
	EXPECT_EQ(npc->GetBestSound(SOUND_COMBAT)->m_vecOrigin, Vector(100, 0, 0));

	// The combat bit gets the sound heard, but the extra bit makes the whole value match no known
	// type: 1 + 262144 = 262145, the number in the message.
	CSoundEnt::InsertSound(SOUND_COMBAT | 0x40000, Vector(0, 0, 0), 500, 5.0f);
	npc->GetSenses()->Listen();
	EXPECT_TRUE(log.Contains("**ERROR: NPC npc_sample hearing sound of unknown type 262145!\n"));
}

TEST_F(SensesTest, NotargetPlayersAreNeverSeen)
{
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Ghost"));
	CBaseEntity* player = UTIL_PlayerByIndex(1);
	ASSERT_NE(player, nullptr);
	player->SetAbsOrigin(Vector(200, 0, 0));
	CAI_BaseNPC* npc = Spawn(Vector(0, 0, 0));
	npc->GetSenses()->Look(1000);
	// An assertion that stops the test: without this first sighting, the zero expected under
	// FL_NOTARGET would prove nothing.
	ASSERT_EQ(SeenCount(npc, CAI_Senses::SEEN_HIGH_PRIORITY), 1) << "in plain view";
	player->AddFlag(FL_NOTARGET);
	// Enough ticks for the player scan's timer to run out, so the next Look really scans again
	// instead of only purging its list.
	RunTicks(20);
	npc->GetSenses()->Look(1000);
	EXPECT_EQ(SeenCount(npc, CAI_Senses::SEEN_HIGH_PRIORITY), 0);
	player->RemoveFlag(FL_NOTARGET);
	RunTicks(20);
	npc->GetSenses()->Look(1000);
	EXPECT_EQ(SeenCount(npc, CAI_Senses::SEEN_HIGH_PRIORITY), 1) << "seen again once targetable";
	TestHost().Clients().Disconnect(1, "done");
}
