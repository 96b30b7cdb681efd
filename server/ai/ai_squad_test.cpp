// Squads under the host: finding them by name, members and leaders, slots held
// per enemy, enemies shared with squad mates, the sound budget and inflictor,
// leaving and dying, and the squads a saved game carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/host_savefile.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_saverestore.h"
#include "server/ai/ai_squad.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_network.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "shared/entity/entity_consts.h"
#include "shared/entity/saverecord_test_util.h"
#include "shared/entity/saverestore.h"
#include "shared/entity/saverestore_blockset.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_game.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"

namespace
{
// Checks squads through real NPCs in a test level: a test builds a squad, changes something, and
// compares what the squad, its members and the squad manager then report. The fixture switches NPC
// thinking off after the level is up and supplies the NPCs, the plain entities that serve as
// enemies, and the inputs. Squads are shared through the global g_AI_SquadManager, so members that
// join under one name get the same squad object. Where time must pass or a removed entity must be
// gone, a test runs ticks itself.
class SquadTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// Nobody thinks: what the tests set up stays as they left it.
		CAI_BaseNPC::m_nDebugBits |= bits_debugDisableAI;
	}
	void TearDown() override
	{
		// The bits are static and would outlast the test, so all of them are cleared, not just the
		// one SetUp added.
		CAI_BaseNPC::m_nDebugBits = 0;
		EntityLevelTest::TearDown();
	}
	float Now() const { return g_engineGlobals->curtime; }
	// A null squad gives an NPC that may use squads but is in none. Members stand on the same spot
	// unless an origin is given, which matters to the tests that measure distance or sight.
	CAI_BaseNPC* Member(const char* name, const char* squad, const Vector& origin = Vector(0, 0, 0))
	{
		CAI_BaseNPC* npc = SpawnGenericNPC(name, origin);
		// The capability comes before the join; the SetSquad input, for one, turns away an NPC
		// without it.
		npc->CapabilitiesAdd(bits_CAP_SQUAD);
		if (squad)
			npc->AddToSquad(squad);
		return npc;
	}
	// Creates and places the entity without dispatching its spawn, which is enough for something
	// that is only remembered or fought. A name is needed where a test must find the entity again
	// after a load.
	CBaseEntity* Target(const char* name = nullptr, const Vector& origin = Vector(0, 0, 0))
	{
		CBaseEntity* entity = CreateEntityByName("info_target");
		if (name)
			entity->KeyValue("targetname", name);
		entity->SetAbsOrigin(origin);
		return entity;
	}
	// Sends an input with a string value and neither activator nor caller. The text is pooled
	// first because a string variant holds a game string, not a bare C pointer.
	static void Fire(CBaseEntity* entity, const char* input, const char* value)
	{
		variant_t parameter;
		parameter.SetString(AllocPooledString(value));
		entity->AcceptInput(input, nullptr, nullptr, parameter, 0);
	}
};

// Records the squad mates it hears died of and the interactions it is sent.
class CSquadListenerNPC : public CAI_BaseNPC
{
public:
	QV_CLASS(CSquadListenerNPC, CAI_BaseNPC);
	// Only records the pointer and does not call the base class, so a test can compare exactly
	// whose deaths were reported, and in what order.
	void OnSquadMemberKilled(CAI_BaseNPC* member) override { killed.push_back(member); }
	// Answers true for every interaction, so the squad's SendInteraction has a member that handled
	// it to report.
	bool HandleInteraction(int interaction, void* data, CBaseCombatCharacter* source) override
	{
		interactions.push_back(interaction);
		return true;
	}
	std::vector<CAI_BaseNPC*> killed;
	std::vector<int> interactions;
};
} // namespace
// CreateEntityByName builds the listener from this name, and the tests cast the result statically,
// so the name and the class must stay paired.
QV_ENTITY_FACTORY(test_squad_listener, CSquadListenerNPC);

TEST_F(SquadTest, SquadsAreFoundByNameWithoutRegardToCase)
{
	CAI_Squad* alpha = g_AI_SquadManager.MakeSquad("alpha");
	CAI_Squad* player = g_AI_SquadManager.MakeSquad("player_squad");
	CAI_Squad* unnamed = g_AI_SquadManager.MakeSquad("");
	EXPECT_EQ(g_AI_SquadManager.FindSquad("Alpha"), alpha);
	EXPECT_EQ(g_AI_SquadManager.FindSquad("PLAYER_SQUAD"), player);
	EXPECT_EQ(g_AI_SquadManager.FindSquad(""), unnamed);
	// Null is looked up as the empty name, so it finds the squad made with "".
	EXPECT_EQ(g_AI_SquadManager.FindSquad(nullptr), unnamed);
	EXPECT_EQ(g_AI_SquadManager.FindSquad("bravo"), nullptr);
	EXPECT_EQ(g_AI_SquadManager.GetFirstSquad(), unnamed) << "new squads go to the head of the list";

	// Null differs from "" here: the squad is made but not listed, so the count stays at alpha,
	// player_squad and the unnamed one. The test deletes it directly instead of asking the manager
	// to remove it.
	CAI_Squad* nameless = g_AI_SquadManager.MakeSquad(nullptr);
	EXPECT_EQ(g_AI_SquadManager.CountSquads(), 3) << "a squad made without a name is not listed";
	delete nameless;
	g_AI_SquadManager.RemoveSquad(player);
	EXPECT_EQ(g_AI_SquadManager.CountSquads(), 2);
	EXPECT_EQ(g_AI_SquadManager.FindSquad("player_squad"), nullptr);
}

TEST_F(SquadTest, LeadersNeedTwoActiveMembersAndInactiveOnesNeverLead)
{
	CAI_BaseNPC* first = Member("first", "office");
	CAI_Squad* squad = first->GetSquad();
	ASSERT_NE(squad, nullptr);
	EXPECT_STREQ(first->GetSquadName(), "office");
	EXPECT_EQ(squad->GetLeader(), nullptr) << "a squad of one has no leader";

	// The different case still finds the first squad, and the second active member is what gives
	// it a leader.
	CAI_BaseNPC* second = Member("second", "OFFICE");
	EXPECT_EQ(second->GetSquad(), squad);
	EXPECT_EQ(squad->GetLeader(), first);
	EXPECT_TRUE(squad->IsLeader(first));
	EXPECT_FALSE(squad->IsLeader(second));

	// Neither moving nor solid: inactive, silent, and no leader.
	first->SetMoveType(MOVETYPE_NONE);
	first->SetSolid(SHAPE_NONE);
	EXPECT_TRUE(CAI_Squad::CountsAsSilent(first));
	EXPECT_EQ(squad->NumMembers(), 2);
	EXPECT_EQ(squad->NumMembers(true), 1);
	// Two members are listed but only one is active, which is too few for a leader.
	EXPECT_EQ(squad->GetLeader(), nullptr);
	// With second and third there are again two active members. First joined earlier but is
	// silent, so second leads.
	CAI_BaseNPC* third = Member("third", "office");
	EXPECT_EQ(squad->GetLeader(), second) << "the first active member in join order";

	int it = 0;
	std::vector<CAI_BaseNPC*> walked;
	for (CAI_BaseNPC* npc = squad->GetFirstMember(&it); npc; npc = squad->GetNextMember(&it))
		walked.push_back(npc);
	EXPECT_EQ(walked, (std::vector<CAI_BaseNPC*>{second, third})) << "the silent member is passed over";
	// The iterator may be null when only the first member is wanted; false lets silent members be
	// returned too.
	EXPECT_EQ(squad->GetFirstMember(nullptr, false), first);
	// Seven lies past the three members, so a walk that went on from it would find nobody.
	it = 7;
	walked.clear();
	for (CAI_BaseNPC* npc = squad->GetFirstMember(&it, false); npc; npc = squad->GetNextMember(&it, false))
		walked.push_back(npc);
	EXPECT_EQ(walked, (std::vector<CAI_BaseNPC*>{first, second, third})) << "the walk starts at the first whatever the iterator held";

	// Still moving but not solid, or solid but not moving: active.
	first->SetMoveType(MOVETYPE_STEP);
	EXPECT_FALSE(CAI_Squad::CountsAsSilent(first));
	// Null counts as silent.
	EXPECT_TRUE(CAI_Squad::CountsAsSilent(nullptr));
	// First leads again without rejoining: the leader follows the members' present state.
	EXPECT_EQ(squad->GetLeader(), first);
}

// The sixteenth is pushed off the list but still takes itself for a member, until its death finds it missing.
TEST_F(SquadTest, ASeventeenthMemberReplacesTheLastWhoStillHoldsTheSquad)
{
	std::vector<CAI_BaseNPC*> members;
	// Forty units between neighbours keeps the 32-unit-wide bodies from overlapping.
	for (int i = 0; i < MAX_SQUAD_MEMBERS; ++i)
		members.push_back(Member(("m" + std::to_string(i)).c_str(), "crowd", Vector(i * 40.0f, 0, 0)));
	CAI_Squad* squad = members[0]->GetSquad();
	ASSERT_EQ(squad->NumMembers(), MAX_SQUAD_MEMBERS);

	qv::LogCapture log;
	// The message is a developer message, so the level is raised before the join that provokes it.
	DeveloperLevel developer(1);
	CAI_BaseNPC* newcomer = Member("newcomer", "crowd");
	EXPECT_TRUE(log.Contains("Error!! Squad crowd is too big!!! Replacing last member\n"));
	EXPECT_EQ(squad->NumMembers(), MAX_SQUAD_MEMBERS);
	EXPECT_EQ(newcomer->GetSquad(), squad);
	CAI_BaseNPC* dropped = members.back();
	EXPECT_EQ(squad->GetSquadIndex(dropped), -1) << "no longer listed";
	// GetSquadIndex searches the list while HasMember goes by the NPC's own reference, so the two
	// disagree about the dropped member.
	EXPECT_TRUE(squad->HasMember(dropped)) << "its own squad reference is left as it was";
	EXPECT_EQ(dropped->GetSquad(), squad);
	EXPECT_STREQ(dropped->GetSquadName(), "crowd");
	// Index 14 is the last but one of the sixteen, so it shows that only the final place was given
	// away.
	EXPECT_TRUE(squad->HasMember(members[14]));

	log.Clear();
	// Removing an NPC that is not listed must leave the sixteen listed ones alone, though its own
	// reference still names the squad.
	squad->RemoveMember(dropped, true);
	EXPECT_TRUE(log.Contains("ERROR: Attempting to remove non-existing squad membmer!\n")) << log.Text();
	EXPECT_EQ(squad->NumMembers(), MAX_SQUAD_MEMBERS);
}

TEST_F(SquadTest, SlotsAreTakenPerEnemy)
{
	CAI_BaseNPC* a = Member("a", "office");
	CAI_BaseNPC* b = Member("b", "office");
	CAI_BaseNPC* c = Member("c", "office");
	CBaseEntity* foe = Target();
	CBaseEntity* other = Target();
	a->SetEnemy(foe);
	b->SetEnemy(foe);
	c->SetEnemy(foe);
	CAI_Squad* squad = a->GetSquad();

	// A range is filled from its lowest free slot: a gets ATTACK1, then b finds that taken and
	// gets ATTACK2, which leaves nothing for c.
	ASSERT_TRUE(a->OccupySquadSlotRange(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2));
	EXPECT_EQ(a->GetMySquadSlot(), SQUAD_SLOT_ATTACK1);
	ASSERT_TRUE(b->OccupySquadSlotRange(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2));
	EXPECT_EQ(b->GetMySquadSlot(), SQUAD_SLOT_ATTACK2);
	EXPECT_TRUE(c->IsStrategySlotRangeOccupied(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2));
	EXPECT_FALSE(c->OccupySquadSlotRange(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2)) << "both taken against foe";
	EXPECT_EQ(c->GetMySquadSlot(), SQUAD_SLOT_NONE);

	// Against another enemy the same slots are free.
	c->SetEnemy(other);
	// The slot is free to c because c now fights other; a still holds the same slot against foe.
	EXPECT_TRUE(c->OccupyStrategySlot(SQUAD_SLOT_ATTACK1));
	EXPECT_TRUE(c->HasStrategySlot(SQUAD_SLOT_ATTACK1));

	// Holding slot 1 and asking for 0-1 changes nothing, even with slot 0 free.
	a->VacateSquadSlot();
	EXPECT_FALSE(squad->IsSlotBitSet(foe, SQUAD_SLOT_ATTACK1));
	EXPECT_TRUE(b->OccupySquadSlotRange(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2));
	EXPECT_EQ(b->GetMySquadSlot(), SQUAD_SLOT_ATTACK2);
	EXPECT_FALSE(squad->IsSlotBitSet(foe, SQUAD_SLOT_ATTACK1));

	// Taking a slot outside the one held gives the held one back.
	EXPECT_TRUE(b->OccupyStrategySlot(SQUAD_SLOT_INVESTIGATE_SOUND));
	// The range includes its last slot, which is the one b holds now.
	EXPECT_TRUE(b->HasStrategySlotRange(SQUAD_SLOT_ATTACK2, SQUAD_SLOT_INVESTIGATE_SOUND));
	EXPECT_FALSE(squad->IsSlotBitSet(foe, SQUAD_SLOT_ATTACK2));
	EXPECT_TRUE(squad->IsSlotBitSet(foe, SQUAD_SLOT_INVESTIGATE_SOUND));

	// Vacating twice frees the slot once; the second time says so.
	qv::LogCapture log;
	DeveloperLevel developer(1);
	b->VacateSquadSlot();
	EXPECT_FALSE(log.Contains("Vacating an empty slot"));
	b->VacateSquadSlot();
	EXPECT_FALSE(log.Contains("Vacating an empty slot")) << "no slot held, nothing to vacate";
	// An NPC that holds nothing vacates quietly, as above. The error comes from asking the squad
	// itself to release a slot whose bit is already clear.
	squad->ReleaseSlot(foe, SQUAD_SLOT_INVESTIGATE_SOUND);
	EXPECT_TRUE(log.Contains("ERROR! Vacating an empty slot!\n"));

	// A new enemy gives up the slot held against the old one.
	EXPECT_TRUE(c->HasStrategySlot(SQUAD_SLOT_ATTACK1));
	c->SetEnemy(foe);
	EXPECT_EQ(c->GetMySquadSlot(), SQUAD_SLOT_NONE);
	EXPECT_FALSE(squad->IsSlotBitSet(other, SQUAD_SLOT_ATTACK1));
	// From 3 to 2 there is no slot to look at, so no free one is found and the answer is true.
	EXPECT_TRUE(squad->IsSlotRangeTaken(foe, 3, 2)) << "an empty range counts as taken";
}

// Success here does not mean a slot is held: a loner has nobody to share with, so requests pass
// while its slot stays SQUAD_SLOT_NONE. Code that needs the slot itself must ask for it.
TEST_F(SquadTest, WithoutASquadEverySlotRequestSucceedsAndNothingIsHeld)
{
	CAI_BaseNPC* loner = Member("loner", nullptr);
	EXPECT_TRUE(loner->OccupySquadSlotRange(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2));
	EXPECT_EQ(loner->GetMySquadSlot(), SQUAD_SLOT_NONE);
	EXPECT_FALSE(loner->IsStrategySlotRangeOccupied(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK1));
	EXPECT_EQ(loner->NumWeaponsInSquad("weapon_pistol"), 0);
	loner->VacateSquadSlot();
	// Having no squad is not a squad in common, even with itself.
	EXPECT_FALSE(loner->IsInSquadWith(loner));
}

TEST_F(SquadTest, SlotRecordsOfEnemiesNobodyFightsArePrunedAfterThirtySeconds)
{
	CAI_BaseNPC* a = Member("a", "office");
	CBaseEntity* first = Target();
	CBaseEntity* second = Target();
	CAI_Squad* squad = a->GetSquad();
	a->SetEnemy(first);
	ASSERT_TRUE(a->OccupyStrategySlot(SQUAD_SLOT_ATTACK1));
	a->SetEnemy(second);
	ASSERT_TRUE(a->OccupyStrategySlot(SQUAD_SLOT_ATTACK2));
	const int before = squad->NumEnemySlotRecords();
	EXPECT_GE(before, 2);
	// The cached record is looked up by index: appending more records must not leave it dangling.
	for (int i = 0; i < 40; ++i)
		squad->SetSlotBit(Target(), 5);
	EXPECT_TRUE(squad->IsSlotBitSet(second, SQUAD_SLOT_ATTACK2));

	// Just past the thirty seconds. The cast drops less than one tick: at an interval of 0.015, 31
	// / 0.015 gives 2066 ticks, or 30.99 seconds.
	RunTicks(static_cast<int>(31.0f / g_engineGlobals->interval_per_tick));
	EXPECT_TRUE(squad->IsSlotBitSet(second, SQUAD_SLOT_ATTACK2));
	// Pruning goes by whom the members fight, not by the bits: the forty extra records still had
	// bit 5 set, and they go all the same.
	EXPECT_EQ(squad->NumEnemySlotRecords(), 1) << "only the record of the enemy a member fights stays";
}

TEST_F(SquadTest, ANewcomerLearnsTheFirstMembersEnemiesSecondHand)
{
	CAI_BaseNPC* first = Member("first", "office");
	CAI_BaseNPC* second = Member("second", "office");
	CBaseEntity* seen = Target("seen", Vector(100, 0, 0));
	CBaseEntity* gone = Target("gone");
	first->UpdateEnemyMemory(seen, Vector(100, 0, 0));
	first->UpdateEnemyMemory(gone, Vector(5, 5, 5));
	EXPECT_TRUE(second->GetEnemies()->Knows(seen)) << "a first-hand report reaches the squad";
	// -FLT_MAX stands for never: second has the record but did not see the enemy itself.
	EXPECT_EQ(second->GetEnemies()->TimeAtFirstHand(seen), -FLT_MAX) << "as a second-hand one";
	UTIL_Remove(gone);
	// The tick lets the removal finish before the newcomer joins, so first has a record of an
	// entity that no longer exists.
	RunTicks(1);

	CAI_BaseNPC* newcomer = Member("newcomer", "office");
	CAI_Enemies* memory = newcomer->GetEnemies();
	EXPECT_EQ(memory->NumEnemies(), 1) << "only live records are passed on";
	ASSERT_TRUE(memory->Knows(seen));
	EXPECT_EQ(memory->LastKnownPosition(seen), Vector(100, 0, 0));
	EXPECT_EQ(memory->TimeAtFirstHand(seen), -FLT_MAX);

	// A second-hand report is not passed on again.
	CBaseEntity* rumour = Target();
	// The third argument names who told second, which makes the report second-hand. Without it, as
	// in first's reports above, the squad would hear of it.
	second->UpdateEnemyMemory(rumour, Vector(1, 2, 3), first);
	EXPECT_FALSE(newcomer->GetEnemies()->Knows(rumour));
}

TEST_F(SquadTest, MembersAreFoundByDistanceSightAndMessage)
{
	// Follows the steps of SpawnGenericNPC and Member but returns the listener's own type, so the
	// test can read what it recorded.
	auto listener = [this](const char* name, const Vector& origin) {
		auto* npc = static_cast<CSquadListenerNPC*>(CreateEntityByName("test_squad_listener"));
		npc->KeyValue("targetname", name);
		npc->KeyValue("model", "models/npc_sample.mdl");
		npc->SetAbsOrigin(origin);
		{
			// The inner scope ends the capture right after the spawn, so only the late precache
			// message is swallowed.
			qv::LogCapture lateModelPrecache;
			DispatchSpawn(npc);
		}
		npc->CapabilitiesAdd(bits_CAP_SQUAD);
		npc->AddToSquad("office");
		return npc;
	};
	CSquadListenerNPC* a = listener("a", Vector(0, 0, 0));
	CSquadListenerNPC* b = listener("b", Vector(300, 0, 200));
	CSquadListenerNPC* c = listener("c", Vector(0, 500, 0));
	CAI_Squad* squad = a->GetSquad();

	EXPECT_EQ(squad->NearestMember(a), b) << "3-D distance 361 beats 500";
	// From b, a is 361 away and c is 616, the root of 300² + 500² + 200².
	EXPECT_EQ(squad->NearestMember(b), a);
	c->SetAbsOrigin(Vector(0, 20000, 0));
	b->SetAbsOrigin(Vector(0, -20000, 0));
	EXPECT_EQ(squad->NearestMember(a), nullptr) << "nobody within 16384";
	b->SetAbsOrigin(Vector(300, 0, 200));
	// b floats 200 above this point, so its distance across the floor is 0; in three dimensions it
	// would be far outside 10.
	EXPECT_EQ(squad->FindMemberInRange(Vector(300, 0, 0), 10.0f), b) << "measured across the floor only";
	// The point lies midway, 150 from both a and b. A range of 149 finds neither, while 150
	// reaches both, so the limit itself is included and the tie goes to a.
	EXPECT_EQ(squad->FindMemberInRange(Vector(150, 0, 0), 149.0f), nullptr);
	EXPECT_EQ(squad->FindMemberInRange(Vector(150, 0, 0), 150.0f), a) << "the first in join order";

	// The wall crosses the x axis between a and b and is tall enough to hide b at height 200. c is
	// moved back onto the y axis, where nothing stands between it and a.
	TestHost().EngineTrace().AddWorldBox(Vector(100, -50, 0), Vector(110, 50, 400), 1);
	c->SetAbsOrigin(Vector(0, 500, 0));
	EXPECT_EQ(squad->CountMembersVisibleFrom(a), 1) << "b stands behind the wall";

	EXPECT_TRUE(squad->SendInteraction(7, nullptr, a));
	// The answer is true although nothing is sent, which is why each list below holds a single 7.
	EXPECT_TRUE(squad->SendInteraction(0, nullptr, a)) << "an empty interaction reaches nobody";
	EXPECT_TRUE(a->interactions.empty()) << "not back to the sender";
	EXPECT_EQ(b->interactions, std::vector<int>{7});
	EXPECT_EQ(c->interactions, std::vector<int>{7});
	// With no members there is nobody to handle a real interaction, so the answer is false.
	EXPECT_FALSE(g_AI_SquadManager.MakeSquad("empty")->SendInteraction(7, nullptr, a));

	squad->RememberForAll(bits_MEMORY_PROVOKED);
	for (CAI_BaseNPC* npc : {static_cast<CAI_BaseNPC*>(a), static_cast<CAI_BaseNPC*>(b), static_cast<CAI_BaseNPC*>(c)})
		EXPECT_TRUE(npc->HasMemory(bits_MEMORY_PROVOKED)) << npc->GetDebugName();
}

TEST_F(SquadTest, SquadNewEnemyReachesMembersWithoutAFreshEnemy)
{
	CAI_BaseNPC* idle = Member("idle", "office");
	CAI_BaseNPC* lost = Member("lost", "office");
	CAI_BaseNPC* recent = Member("recent", "office");
	CAI_BaseNPC* watching = Member("watching", "office");
	CBaseEntity* old = Target();
	CBaseEntity* intruder = Target();
	// Each row changes one thing. An enemy unseen for 4 seconds is given up, one seen 2 seconds
	// ago is kept, and one in sight is kept even though its record is 4 seconds old.
	struct Row
	{
		CAI_BaseNPC* npc;
		float lastSeenAgo;
		bool seesEnemy;
		bool switches;
	} rows[] = {{lost, 4.0f, false, true}, {recent, 2.0f, false, false}, {watching, 4.0f, true, false}};
	for (const Row& row : rows)
	{
		row.npc->SetEnemy(old);
		row.npc->UpdateEnemyMemory(old, Vector(0, 0, 0), row.npc);
		// The record must exist before it can be found, so the update comes first and its time is
		// then set back by hand.
		row.npc->GetEnemies()->Find(old)->timeLastSeen = Now() - row.lastSeenAgo;
		if (row.seesEnemy)
			row.npc->SetCondition(COND_SEE_ENEMY);
	}

	CAI_Squad* squad = idle->GetSquad();
	squad->SquadNewEnemy(intruder);
	EXPECT_EQ(idle->GetEnemy(), intruder);
	EXPECT_TRUE(idle->HasCondition(COND_NEW_ENEMY));
	for (const Row& row : rows)
		EXPECT_EQ(row.npc->GetEnemy(), row.switches ? intruder : old) << row.npc->GetDebugName();

	qv::LogCapture log;
	DeveloperLevel developer(1);
	squad->SquadNewEnemy(nullptr);
	EXPECT_TRUE(log.Contains("ERROR: SquadNewEnemy() - pEnemy is NULL!\n"));
}

TEST_F(SquadTest, TheSoundBudgetAndTheInflictor)
{
	CAI_Squad* squad = g_AI_SquadManager.MakeSquad("office");
	const float until = Now() + 2.0f;
	squad->NoteSquadSound(5, until);
	struct Case
	{
		const char* what;
		int priority;
		bool waitOver;
		bool allowed;
	} cases[] = {
		{"same priority while playing", 5, false, false},
		{"lower priority while playing", 4, false, false},
		{"higher priority any time", 6, false, true},
		{"same priority once over", 5, true, true},
	};
	for (const Case& c : cases)
	{
		// A wait ending exactly now still counts as playing; it is over only when its time lies in
		// the past, here by 0.01 seconds. A higher priority gets through either way.
		squad->NoteSquadSound(5, c.waitOver ? Now() - 0.01f : Now());
		EXPECT_EQ(squad->CanMakeSound(c.priority), c.allowed) << c.what;
	}

	EXPECT_TRUE(squad->MatchesInflictor(nullptr)) << "nothing remembered";
	CBaseEntity* culprit = Target();
	squad->StoreInflictor(culprit);
	EXPECT_TRUE(squad->MatchesInflictor(culprit));
	EXPECT_FALSE(squad->MatchesInflictor(nullptr));
	UTIL_Remove(culprit);
	// Lets the removal finish, so that the next entity created can take the freed slot.
	RunTicks(1);
	CBaseEntity* reuse = Target();
	EXPECT_FALSE(squad->MatchesInflictor(reuse)) << "a newcomer in the removed one's slot is not it";
	// Once the remembered entity is gone, its handle reads as null, the same as if nothing were
	// remembered.
	EXPECT_TRUE(squad->MatchesInflictor(nullptr));
	squad->StoreInflictor(nullptr);
	EXPECT_TRUE(squad->MatchesInflictor(nullptr));
}

TEST_F(SquadTest, HasMemberOnlyForNPCsOfThisSquad)
{
	CAI_BaseNPC* a = Member("a", "office");
	CAI_BaseNPC* b = Member("b", "yard");
	CAI_Squad* office = a->GetSquad();
	EXPECT_TRUE(office->HasMember(a));
	EXPECT_FALSE(office->HasMember(b));
	EXPECT_FALSE(office->HasMember(nullptr));
	EXPECT_FALSE(office->HasMember(Target()));
	EXPECT_FALSE(a->IsInSquadWith(b));
	b->AddToSquad("Office");
	EXPECT_TRUE(a->IsInSquadWith(b));
	// The emptied squad is still listed, so looking it up by name gives a squad and not null.
	EXPECT_EQ(g_AI_SquadManager.FindSquad("yard")->NumMembers(), 0) << "joining leaves the old squad, which stays";
}

TEST_F(SquadTest, SetSquadJoinsCreatesAndLeaves)
{
	auto* listener = static_cast<CSquadListenerNPC*>(CreateEntityByName("test_squad_listener"));
	listener->KeyValue("model", "models/npc_sample.mdl");
	{
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(listener);
	}
	listener->CapabilitiesAdd(bits_CAP_SQUAD);
	CAI_BaseNPC* npc = Member("npc", nullptr);

	Fire(npc, "SetSquad", "night_shift");
	ASSERT_NE(g_AI_SquadManager.FindSquad("night_shift"), nullptr) << "a new name creates the squad";
	Fire(listener, "SetSquad", "night_shift");
	EXPECT_TRUE(npc->IsInSquadWith(listener));
	// An empty value means leaving; it does not join or create a squad named "".
	Fire(npc, "SetSquad", "");
	EXPECT_EQ(npc->GetSquad(), nullptr);
	EXPECT_STREQ(npc->GetSquadName(), "");
	EXPECT_EQ(listener->killed, std::vector<CAI_BaseNPC*>{npc}) << "leaving by input counts as a death";

	CAI_BaseNPC* plain = SpawnGenericNPC("plain", Vector(0, 0, 0));
	// Makes sure the NPC cannot use squads, whatever its spawn gave it.
	plain->CapabilitiesRemove(bits_CAP_SQUAD);
	// The refusal is expected without raising the developer level; the message checked last needs
	// level 1, which is set just before it.
	qv::LogCapture log;
	Fire(plain, "SetSquad", "night_shift");
	EXPECT_TRUE(log.Contains("SetSquad Input received for NPC plain, but that NPC can't use squads.\n"));
	EXPECT_EQ(plain->GetSquad(), nullptr);

	// Removing an NPC that never joined changes nothing but says so.
	DeveloperLevel developer(1);
	g_AI_SquadManager.FindSquad("night_shift")->RemoveMember(npc);
	EXPECT_TRUE(log.Contains("ERROR: Attempting to remove non-existing squad membmer!\n"));
}

TEST_F(SquadTest, ADeadMemberLeavesAndAnIdleOneTellsTheSquadOfItsKiller)
{
	CAI_BaseNPC* victim = Member("victim", "office");
	CAI_BaseNPC* mate = Member("mate", "office");
	victim->SetState(NPC_STATE_IDLE);
	CBaseEntity* culprit = Target("culprit", Vector(50, 0, 0));
	// Called directly, so the victim's entity is still there afterwards and its position can be
	// read.
	victim->CleanupOnDeath(culprit, false);
	EXPECT_EQ(victim->GetSquad(), nullptr);
	EXPECT_EQ(mate->GetSquad()->NumMembers(), 1);
	ASSERT_TRUE(mate->GetEnemies()->Knows(culprit));
	// The victim lies at the origin and the culprit stands at x = 50, so the two places cannot be
	// confused.
	EXPECT_EQ(mate->GetEnemies()->LastKnownPosition(culprit), victim->GetAbsOrigin()) << "where the victim fell";
}

TEST_F(SquadTest, WakingOneMemberWakesTheSquadOnce)
{
	CAI_BaseNPC* a = Member("a", "office");
	CAI_BaseNPC* b = Member("b", "office");
	CAI_BaseNPC* c = Member("c", "office");
	for (CAI_BaseNPC* npc : {a, b, c})
	{
		// Every member has the key, so each one that wakes is itself able to wake the others; only
		// a is sent the input.
		npc->KeyValue("wakesquad", "1");
		npc->SetSleepState(AISS_WAITING_FOR_INPUT);
	}
	Fire(a, "Wake", "");
	for (CAI_BaseNPC* npc : {a, b, c})
		EXPECT_EQ(npc->GetSleepState(), AISS_AWAKE) << npc->GetDebugName();
}

TEST_F(SquadTest, OnlyMatesThatCanBeHurtCountInTheLineOfFire)
{
	CAI_BaseNPC* shooter = Member("shooter", "office");
	CAI_BaseNPC* mate = Member("mate", "office", Vector(200, 0, 0));
	// Stands exactly where mate does, so the false answer below comes from having no squad and not
	// from its position.
	CAI_BaseNPC* stranger = Member("stranger", nullptr, Vector(200, 0, 0));
	const Vector start(0, 0, 0), end(400, 0, 0);
	EXPECT_FALSE(stranger->SquadMemberInSpread(start, end, 0.9f, 96.0f)) << "no squad";
	EXPECT_TRUE(shooter->SquadMemberInSpread(start, end, 0.9f, 96.0f));
	// mate is on the x axis, at a right angle to this shot.
	EXPECT_FALSE(shooter->SquadMemberInSpread(start, Vector(0, 400, 0), 0.9f, 96.0f)) << "fired the other way";
	// A mate that neither moves nor is solid is silent in the squad, but a shot still hurts it.
	mate->SetMoveType(MOVETYPE_NONE);
	mate->SetSolid(SHAPE_NONE);
	ASSERT_TRUE(CAI_Squad::IsSilentMember(mate));
	EXPECT_TRUE(shooter->SquadMemberInSpread(start, end, 0.9f, 96.0f));
	// Position, movement and solidity stay as they were, so the damage setting alone changes the
	// answer.
	mate->m_takedamage = DAMAGEABLE_NO;
	EXPECT_FALSE(shooter->SquadMemberInSpread(start, end, 0.9f, 96.0f));
}

TEST_F(SquadTest, HintGroupsLimitTheHintsAnNPCTakes)
{
	CAI_BaseNPC* npc = Member("npc", nullptr);
	CTestHint plain(1, Vector(0, 0, 0));
	// Same type and place as the plain hint, so only the group can tell them apart.
	CTestHint lobby(1, Vector(0, 0, 0));
	lobby.SetGroup(AllocPooledString("lobby"));
	const Vector spot(200, 0, 0);
	EXPECT_TRUE(npc->IsHintGroupMatch(spot, nullptr, &plain)) << "no group of its own: every hint";
	EXPECT_TRUE(npc->IsHintGroupMatch(spot, nullptr, &lobby));
	npc->KeyValue("hintgroup", "lobby");
	// An NPC with a group refuses hints that have none, not only those of other groups.
	EXPECT_FALSE(npc->IsHintGroupMatch(spot, nullptr, &plain));
	EXPECT_TRUE(npc->IsHintGroupMatch(spot, nullptr, &lobby));
	EXPECT_FALSE(npc->IsNodeValidForHintGroup(spot, &plain));
	EXPECT_TRUE(npc->IsNodeValidForHintGroup(spot, &lobby));

	// The NPC's hull must fit at the position, at a node or not.
	npc->KeyValue("hintgroup", "");
	// The group was cleared first, so only room for the hull decides. The point at x = 450 is
	// inside this box, while spot at x = 200 is well clear of it.
	TestHost().EngineTrace().AddWorldBox(Vector(400, -50, 0), Vector(500, 50, 100), 1);
	EXPECT_TRUE(npc->IsNodeValidForHintGroup(spot, nullptr));
	EXPECT_FALSE(npc->IsNodeValidForHintGroup(Vector(450, 0, 10), nullptr));
}

TEST_F(SquadTest, SquadsAndSlotsComeBackWithASavedGame)
{
	CAI_BaseNPC* guard = Member("guard", "office");
	CAI_BaseNPC* clerk = Member("clerk", "office");
	g_AI_SquadManager.MakeSquad("empty");
	CBaseEntity* foe = Target("foe");
	guard->SetEnemy(foe);
	ASSERT_TRUE(guard->OccupyStrategySlot(SQUAD_SLOT_ATTACK2));
	CAI_Squad* squad = guard->GetSquad();
	squad->NoteSquadSound(7, Now() + 5.0f);
	// The inflictor is a saved entity, so the check after the load shows that the handle leads to
	// the restored clerk.
	squad->StoreInflictor(clerk);
	// Copied now because the load replaces the squad, and the old pointer must not be used after
	// it.
	const float soundUntil = squad->GetSoundWaitTime();
	RunTicks(1);

	// A fatal assertion inside the helper only returns from the helper; the wrapper is what stops
	// this test before it looks at a level that did not load.
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	// Set again so the restored NPCs stay still, whatever the load left in the bits.
	CAI_BaseNPC::m_nDebugBits |= bits_debugDisableAI;
	auto* restoredGuard = dynamic_cast<CAI_BaseNPC*>(gEntList.FindEntityByName(nullptr, "guard"));
	auto* restoredClerk = dynamic_cast<CAI_BaseNPC*>(gEntList.FindEntityByName(nullptr, "clerk"));
	CBaseEntity* restoredFoe = gEntList.FindEntityByName(nullptr, "foe");
	ASSERT_TRUE(restoredGuard && restoredClerk && restoredFoe);
	CAI_Squad* restored = g_AI_SquadManager.FindSquad("office");
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(g_AI_SquadManager.FindSquad("empty"), nullptr) << "squads nobody names are not rebuilt";
	EXPECT_EQ(restoredGuard->GetSquad(), restored);
	// guard was created before clerk, so it is the first to rejoin and leads.
	EXPECT_EQ(restored->GetLeader(), restoredGuard) << "members rejoin in registry order";
	EXPECT_EQ(restored->GetSoundPriority(), 7);
	EXPECT_EQ(restored->GetSoundWaitTime(), soundUntil);
	EXPECT_TRUE(restored->MatchesInflictor(restoredClerk));
	EXPECT_TRUE(restoredGuard->HasStrategySlot(SQUAD_SLOT_ATTACK2));
	EXPECT_TRUE(restored->IsSlotBitSet(restoredFoe, SQUAD_SLOT_ATTACK2));
	EXPECT_FALSE(restored->IsSlotBitSet(restoredFoe, SQUAD_SLOT_ATTACK1));
}

TEST_F(SquadTest, TheSquadsBlockSkipsGoneSquadsAndRefusesImpossibleCounts)
{
	CAI_Squad* kept = g_AI_SquadManager.MakeSquad("kept");
	CAI_Squad* gone = g_AI_SquadManager.MakeSquad("gone");
	// The two squads get different numbers, so a value restored to the wrong squad would show.
	kept->NoteSquadSound(3, 12.5f);
	gone->NoteSquadSound(9, 99.0f);
	// Entity handles need the game's entity table; the record for no enemy needs none.
	kept->SetSlotBit(nullptr, 4);
	kept->SetSlotBit(nullptr, 31);

	ISaveRestoreBlockHandler* handler = GetAIBlockHandler();
	CTestSaveRecord header;
	CSave headerWriter(header.Get());
	handler->WriteSaveHeaders(&headerWriter);
	CTestSaveRecord body;
	CSave save(body.Get());
	handler->Save(&save);
	const std::vector<uint8_t> written = body.Written();

	// Replays a body through the handler: the bytes go into a fresh record, the version into a
	// record of its own, and the headers are read before the body, since the version decides
	// whether the body is used.
	auto restoreFrom = [&](const std::vector<uint8_t>& bytes, int16_t version = 2) {
		CTestSaveRecord record;
		record.Load(bytes);
		// The bytes refer to names by symbol slot, so the fresh record needs the symbols of the
		// record that wrote them.
		record.CopySymbolsFrom(body);
		CTestSaveRecord versionRecord;
		CSave(versionRecord.Get()).WriteShort(&version);
		versionRecord.RewindForReading();
		CRestore headerReader(versionRecord.Get());
		handler->ReadRestoreHeaders(&headerReader);
		CRestore restore(record.Get());
		handler->Restore(&restore, false);
	};

	g_AI_SquadManager.RemoveSquad(gone);
	// Overwrites the saved 3 and 12.5, so that anything restored would be seen.
	kept->NoteSquadSound(0, 0.0f);
	restoreFrom(written, 1);
	EXPECT_EQ(kept->GetSoundPriority(), 0) << "another version restores nothing";
	// Both bits are cleared, so finding them set below proves they came from the save.
	kept->ClearSlotBit(nullptr, 4);
	kept->ClearSlotBit(nullptr, 31);
	restoreFrom(written);
	EXPECT_EQ(kept->GetSoundPriority(), 3) << "read after the gone squad's fields were passed by";
	EXPECT_EQ(kept->GetSoundWaitTime(), 12.5f);
	EXPECT_TRUE(kept->IsSlotBitSet(nullptr, 4));
	EXPECT_TRUE(kept->IsSlotBitSet(nullptr, 31));
	// The removed squad's record is passed over and does not bring the squad back.
	EXPECT_EQ(g_AI_SquadManager.CountSquads(), 1);

	// The squad count follows the "Squads" block's 4-byte header at the start of the block.
	ASSERT_EQ(written[4] | (written[5] << 8), 2);
	// A negative count and one too large for the data: -1 is written as FF FF, and 30000 as 30 75.
	for (int16_t count : {int16_t(-1), int16_t(30000)})
	{
		// Any value but the saved 3 will do; if it is still 1 afterwards, the refusal came before
		// any squad was touched.
		kept->NoteSquadSound(1, 1.0f);
		std::vector<uint8_t> bad = written;
		bad[4] = static_cast<uint8_t>(count & 0xFF);
		bad[5] = static_cast<uint8_t>((count >> 8) & 0xFF);
		qv::LogCapture log;
		restoreFrom(bad);
		EXPECT_NE(log.Text().find("Restore: " + std::to_string(count) + " squads cannot fit"), std::string::npos) << count << ": " << log.Text();
		EXPECT_EQ(kept->GetSoundPriority(), 1) << count;
	}
}
