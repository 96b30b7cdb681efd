// Soldiers under the in-process host choosing schedules: squad slots, cover
// grenades, the first-encounter signal, burning, floor turrets, grenade range,
// the kick's reach and what a squad says on the radio.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/host/host_services.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_squad.h"
#include "server/ai/ai_test_util.h"
#include "server/animation/basecombatweapon.h"
#include "server/animation/relationships.h"
#include "server/entity/damage_test_util.h"
#include "server/entry/entityfactory.h"
#include "server/npc/npc_combine.h"
#include "server/player/kr2_classes.h"
#include "server/player/player.h"
#include "server/world/sentences.h"
#include "shared/animation/eventlist.h"
#include "shared/animation/studio_queries.h"

namespace
{
// A soldier in the sample body whose inner state the tests may set.
class CSquadSoldier : public CNPC_Combine
{
public:
	QV_CLASS(CSquadSoldier, CNPC_Combine);
	// Health, body and kick damage are in place before the base class spawns, so its spawn code
	// already sees them. The kick damage of 10 is the amount the kick test later expects to be
	// missing from its victim's health.
	void Spawn() override
	{
		GiveSampleBody(this);
		SetHealth(50);
		SetMaxHealth(50);
		m_nKickDamage = 10;
		BaseClass::Spawn();
	}
	void MakeElite() { m_fIsElite = true; }
	void SetGrenades(int count) { m_iNumGrenades = count; }
	// Zero lies in the past on the game clock, so the next grenade check is not held back. Tests
	// also read the zero back: if it is still there after a check, that check set no waiting time.
	void AllowGrenadeCheckNow() { m_flNextGrenadeCheck = 0.0f; }
	void AllowAltFireNow() { m_flNextAltFireTime = 0.0f; }
	void SetTossVelocity(const Vector& velocity) { m_vecTossVelocity = velocity; }
	void SetAltFireTarget(const Vector& target) { m_vecAltFireTarget = target; }
	// The tests use ground speed to make a standing soldier count as moving, with 100 for moving
	// and 0 for standing still.
	void SetGroundSpeed(float speed) { m_flGroundSpeed = speed; }
	void SetCanCrouch(bool crouch) { m_bCanCrouch = crouch; }
	bool CanCrouch() const { return m_bCanCrouch; }
	bool FirstEncounter() const { return m_bFirstEncounter; }
	float NextAttack() const { return m_flNextAttack; }
	// Hands one animation event straight to the soldier, with no animation playing. With the type
	// left at 0 the event is a bare number; an event known by name needs its type bits passed too,
	// as the energy ball test shows.
	void Fire(int event, int type = 0)
	{
		animevent_t e;
		e.event = event;
		e.type = type;
		HandleAnimEvent(&e);
	}
	// As though the sound timers of the soldier and its squad had run out.
	void SoundTimerOver()
	{
		// Two clocks can silence a soldier, its own and the one its squad shares, so both are
		// wound back. A soldier without a squad has just the first.
		m_flSoundWaitTime = 0.0f;
		if (GetSquad())
			GetSquad()->NoteSquadSound(0, 0.0f);
	}
	CCombineStandoffBehavior& Standoff() { return m_StandoffBehavior; }
	// Runs the start of a single task without a schedule around it, so a test can look at that
	// step alone. The task lives on the stack and is gone once the call returns.
	void RunStartTask(int task, float data)
	{
		const ScheduleTask t{task, data};
		StartTask(&t);
	}
};

// Stands as a floor turret for the soldiers: the turret's class and name, facing along +x.
class CTurretStandIn : public CBaseCombatCharacter
{
public:
	QV_CLASS(CTurretStandIn, CBaseCombatCharacter);
	void Spawn() override
	{
		// Soldier code has to see the turret's classname, not the name of the test factory that
		// made this entity.
		SetClassname("npc_turret_floor");
		UTIL_SetSize(this, Vector(-12, -12, 0), Vector(12, 12, 48));
		SetSolid(SHAPE_BBOX);
		SetHealth(100);
		m_takedamage = DAMAGEABLE_YES;
		// The value is the cosine of the half angle: 0.5 means 60 degrees to either side. A
		// soldier straight ahead gives 1 and is seen, one straight behind gives -1 and is not.
		m_flFieldOfView = 0.5f;
	}
	int Classify() override { return CLASS_COMBINE; }
};

class SoldierSquadTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// A floor slab 48 units thick whose top lies at z -16, just below the height of 0 at which
		// most soldiers here are placed.
		TestHost().EngineTrace().AddWorldBox(Vector(-4096, -4096, -64), Vector(4096, 4096, -16), 1);
	}
	void TearDown() override
	{
		// The pointer doubles as the record that client 1 is still connected. A test that loses
		// the client in another way has to clear it, or the client would be disconnected a second
		// time.
		if (player)
			TestHost().Clients().Disconnect(1, "done");
		// The chat state is static and shared by the whole class, so a question left open by one
		// test would otherwise be waiting in the next.
		CNPC_Combine::g_iCombineIdleChat = 0;
		EntityLevelTest::TearDown();
	}
	// The client takes slot 1, which is also its edict index, so a test can hold one such player
	// at a time. TearDown disconnects it through the stored pointer.
	CBasePlayer* ConnectPlayer(const Vector& origin)
	{
		EXPECT_TRUE(TestHost().Clients().Connect(1, "Target"));
		player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
		player->SetAbsOrigin(origin);
		return player;
	}
	// Spawns through key values, as a map would, then activates the soldier and runs one tick.
	// Game time therefore moves on with each soldier made, and soldiers made earlier think again;
	// set conditions and timers by hand after the last one is made.
	CSquadSoldier* MakeSoldier(const char* name, const Vector& origin, const char* squad = nullptr,
									  int grenades = 0)
	{
		// The key list holds a bare pointer into this string, so the string must live until the
		// spawn call is over.
		const std::string count = std::to_string(grenades);
		CSquadSoldier* soldier;
		if (squad)
			soldier = static_cast<CSquadSoldier*>(SpawnGenericNPC(
				name, origin, {{"squadname", squad}, {"NumGrenades", count.c_str()}}, "test_squad_soldier"));
		else
			soldier = static_cast<CSquadSoldier*>(
				SpawnGenericNPC(name, origin, {{"NumGrenades", count.c_str()}}, "test_squad_soldier"));
		soldier->Activate();
		// Squads form at the first think.
		RunTicks(1);
		return soldier;
	}
	// The soldier fights this enemy, seen where it stands now.
	static void Face(CSquadSoldier* soldier, CBaseEntity* enemy)
	{
		// The memory is written first, so the enemy already has a known position when it becomes
		// the current one. State is then set directly, without waiting for the soldier's own state
		// selection.
		soldier->UpdateEnemyMemory(enemy, enemy->GetAbsOrigin());
		soldier->SetEnemy(enemy);
		soldier->SetState(NPC_STATE_COMBAT);
	}
	static void Arm(CNPC_Combine* soldier, const char* weaponClass)
	{
		// Keeps the log lines of creating and spawning the weapon out of the test output until the
		// function returns.
		qv::LogCapture quiet;
		auto* gun = static_cast<CBaseCombatWeapon*>(CreateEntityByName(weaponClass));
		// The assertion returns from this helper alone, not from the calling test, which carries
		// on with an unarmed soldier.
		ASSERT_NE(gun, nullptr) << weaponClass;
		DispatchSpawn(gun);
		soldier->Weapon_Equip(gun);
	}
	// How many times a sentence of the group (single-line groups) went out since the log was cleared.
	static int Said(const char* group) { return SentenceLinesSaid(group); }
	// Counts sentences of whatever group, which lets a test prove that nothing else was said
	// beside the line it looked for.
	static int SentencesSaid()
	{
		int count = 0;
		// Searching backwards from position 0 can match just at the start of the line, so a line
		// with the word further in adds 0 and a real sentence line adds 1.
		for (const std::string& line : TestHost().EngineSound().m_log)
			count += line.rfind("sentence ", 0) == 0;
		return count;
	}
	// Empties the whole sound log, not just its sentences. The counts from Said and SentencesSaid
	// add up from here on, so a test that does not clear again sees running totals.
	static void ClearSpeech() { TestHost().EngineSound().m_log.clear(); }
	// Null unless ConnectPlayer has run; TearDown reads it to decide whether there is a client to
	// drop.
	CBasePlayer* player = nullptr;
};
} // namespace
// The string is the class name MakeSoldier passes to the spawner, so the two have to stay the
// same.
QV_ENTITY_FACTORY(test_squad_soldier, CSquadSoldier);
QV_ENTITY_FACTORY(test_turret_stand_in, CTurretStandIn);

TEST_F(SoldierSquadTest, TheClassRegistersItsSchedulesSlotsAndNames)
{
	CSquadSoldier* soldier = MakeSoldier("grunt", Vector(0, 0, 0));
	// An assertion and not an expectation, because the lines below follow the schedule pointers
	// without checking them.
	ASSERT_TRUE(soldier->AreClassSchedulesLoaded());
	// Walks the ids as numbers, which works because they run without a gap from the first to the
	// last, 80 to 106, 27 schedules in all.
	for (int id = CNPC_Combine::SCHED_COMBINE_SUPPRESS; id <= CNPC_Combine::SCHED_COMBINE_AR2_ALTFIRE; ++id)
		EXPECT_NE(soldier->GetSchedule(id), nullptr) << id;
	// Pins both ends of the range: a schedule added or removed between them moves the last number
	// and fails here.
	EXPECT_EQ(CNPC_Combine::SCHED_COMBINE_SUPPRESS, 80);
	EXPECT_EQ(CNPC_Combine::SCHED_COMBINE_AR2_ALTFIRE, 106);
	EXPECT_STREQ(soldier->GetSchedule(CNPC_Combine::SCHED_COMBINE_BURNING_STAND)->GetName(),
				 "SCHED_COMBINE_BURNING_STAND");
	EXPECT_STREQ(soldier->SquadSlotName(CNPC_Combine::SQUAD_SLOT_GRENADE1), "SQUAD_SLOT_GRENADE1");
	EXPECT_STREQ(soldier->SquadSlotName(CNPC_Combine::SQUAD_SLOT_GRENADE2), "SQUAD_SLOT_GRENADE2");
	EXPECT_STREQ(soldier->SquadSlotName(SQUAD_SLOT_ATTACK1), "SQUAD_SLOT_ATTACK1");
	// Two numberings meet here. The class counts its slots from a small number, 8 for the first
	// grenade slot, while the lookup by name gives an id in the global range that all classes
	// share.
	const int grenade1 = CAI_Squad::SquadSlotIdFromName("SQUAD_SLOT_GRENADE1");
	EXPECT_GE(grenade1, AI_GLOBAL_BASE + 3) << "after the base's three";
	EXPECT_EQ(CAI_Squad::SquadSlotIdFromName("SQUAD_SLOT_GRENADE2"), grenade1 + 1);
	// Another class numbering a slot of its own 8 as well keeps its own name for it.
	CBaseEntity* cop = CreateEntityByName("npc_metropolice");
	// This one is created but not spawned, which is enough for its class to register its names and
	// for key values to reach it.
	ASSERT_NE(cop, nullptr);
	EXPECT_STREQ(static_cast<CAI_BaseNPC*>(cop)->SquadSlotName(8), "SQUAD_SLOT_POLICE_CHARGE_ENEMY");
	EXPECT_STREQ(soldier->SquadSlotName(8), "SQUAD_SLOT_GRENADE1");
	// A key neither the NPC nor its entity takes goes to its behaviors: the rappel behavior's.
	EXPECT_TRUE(cop->KeyValue("waitingtorappel", "1"));
	// The counterpart to the line above: if unknown keys were also accepted, the success there
	// would prove nothing.
	EXPECT_FALSE(cop->KeyValue("no_such_key_anywhere", "1"));
	UTIL_Remove(cop);
	EXPECT_GE(CAI_BaseNPC::GetActivityID("ACT_COMBINE_BUGBAIT"), 0);
	EXPECT_GE(EventList_FindNumber("COMBINE_AE_ALTFIRE"), 0);
}

TEST_F(SoldierSquadTest, AloneEverySlotIsFreeAndTheCoverGrenadeIsACoinFlip)
{
	CSquadSoldier* soldier = MakeSoldier("lone", Vector(0, 0, 0));
	CDamageTarget* enemy = CreateDamageTarget("enemy", Vector(400, 0, 0));
	Face(soldier, enemy);
	// Without a squad there is nobody to compete with, so taking slots uses nothing up. Going
	// round three times, and switching between attack and grenade slots, shows that no earlier
	// call blocks a later one.
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_TRUE(soldier->OccupySquadSlotRange(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2));
		EXPECT_TRUE(soldier->OccupyStrategySlot(CNPC_Combine::SQUAD_SLOT_GRENADE1));
	}
	int grenadeCover = 0, plainCover = 0;
	// The soldier carries no grenades here; the condition alone opens the choice between the two
	// ways of taking cover.
	soldier->SetCondition(COND_CAN_RANGE_ATTACK2);
	// With even odds, 64 tries that all fall on one side have a chance of 2 in 2 to the power 64,
	// so luck will not fail the two checks below.
	for (int i = 0; i < 64; ++i)
	{
		const int schedule = soldier->TranslateSchedule(SCHED_TAKE_COVER_FROM_ENEMY);
		grenadeCover += schedule == CNPC_Combine::SCHED_COMBINE_GRENADE_COVER1;
		plainCover += schedule == CNPC_Combine::SCHED_COMBINE_TAKE_COVER1;
	}
	EXPECT_GT(grenadeCover, 0);
	EXPECT_GT(plainCover, 0);
	// The two counts together make up the 64 tries, so no third schedule came out.
	EXPECT_EQ(grenadeCover + plainCover, 64);
	soldier->ClearCondition(COND_CAN_RANGE_ATTACK2);
	// With the condition gone the choice is fixed, so a single grenade cover in these 16 tries
	// would be wrong.
	for (int i = 0; i < 16; ++i)
		EXPECT_EQ(soldier->TranslateSchedule(SCHED_TAKE_COVER_FROM_ENEMY), CNPC_Combine::SCHED_COMBINE_TAKE_COVER1);
}

TEST_F(SoldierSquadTest, ASquadOfThreeHoldsAtMostTwoAttackersAndTheThirdGrenadesOrHides)
{
	CBasePlayer* target = ConnectPlayer(Vector(400, 0, 0));
	CSquadSoldier* a = MakeSoldier("a", Vector(0, 0, 0), "alpha");
	CSquadSoldier* b = MakeSoldier("b", Vector(0, 100, 0), "alpha");
	// The one squad member with grenades; that is what separates its choice from the fourth
	// soldier's.
	CSquadSoldier* c = MakeSoldier("c", Vector(0, -100, 0), "alpha", 2);
	CSquadSoldier* d = MakeSoldier("d", Vector(0, -200, 0), "alpha");
	// Conditions are put in by hand and no tick runs afterwards, since a think would gather them
	// anew and replace these.
	for (CSquadSoldier* s : {a, b, c, d})
	{
		Face(s, target);
		s->SetCondition(COND_CAN_RANGE_ATTACK1);
		s->SetCondition(COND_SEE_ENEMY);
	}
	c->AllowGrenadeCheckNow();
	// Choosing an attack also claims a slot, and the soldier keeps it. The order of these calls is
	// therefore part of the test: a takes the first attack slot, b the second, and c and d find
	// both gone.
	EXPECT_EQ(a->SelectScheduleAttack(), SCHED_RANGE_ATTACK1);
	EXPECT_EQ(b->SelectScheduleAttack(), SCHED_RANGE_ATTACK1);
	EXPECT_EQ(a->GetMySquadSlot(), SQUAD_SLOT_ATTACK1);
	EXPECT_EQ(b->GetMySquadSlot(), SQUAD_SLOT_ATTACK2);
	// The third throws a grenade; the fourth, with none, crouches behind cover.
	EXPECT_EQ(c->SelectScheduleAttack(), SCHED_RANGE_ATTACK2);
	EXPECT_EQ(c->GetMySquadSlot(), CNPC_Combine::SQUAD_SLOT_GRENADE1);
	// The throw check stored the velocity for the toss; a zero here would mean a grenade schedule
	// was chosen with nothing to throw by.
	EXPECT_NE(c->GetTossVelocity(), Vector(0, 0, 0));
	EXPECT_EQ(d->SelectScheduleAttack(), SCHED_TAKE_COVER_FROM_ENEMY);
	// Choosing cover also gave the soldier leave to crouch, a side effect of the selection just
	// made.
	EXPECT_TRUE(d->CanCrouch());
	EXPECT_EQ(d->GetMySquadSlot(), SQUAD_SLOT_NONE);
	// Giving a slot back lets the next one in.
	a->VacateSquadSlot();
	EXPECT_EQ(d->SelectScheduleAttack(), SCHED_RANGE_ATTACK1);
}

TEST_F(SoldierSquadTest, ALeaderAlreadyFightingTheEnemySpeaksForTheSquad)
{
	CBasePlayer* target = ConnectPlayer(Vector(600, 0, 0));
	CSquadSoldier* leader = MakeSoldier("leader", Vector(0, 0, 0), "alpha");
	CSquadSoldier* mate = MakeSoldier("mate", Vector(0, 100, 0), "alpha");
	// The first soldier made leads the squad. The rest of the test depends on that, so it stops
	// here if it is not so.
	ASSERT_TRUE(leader->GetSquad()->IsLeader(leader));
	for (CSquadSoldier* s : {leader, mate})
	{
		Face(s, target);
		s->SetCondition(COND_NEW_ENEMY);
		s->SetCondition(COND_CAN_RANGE_ATTACK1);
		s->SetCondition(COND_SEE_ENEMY);
	}
	// Lets the squad think once with the enemy known, so that the leader is already fighting it
	// when the schedules are chosen. That think gathers conditions anew, which is why they are set
	// a second time below.
	RunTicks(1);
	for (CSquadSoldier* s : {leader, mate})
	{
		s->SetCondition(COND_NEW_ENEMY);
		s->SetCondition(COND_CAN_RANGE_ATTACK1);
		s->SetCondition(COND_SEE_ENEMY);
		s->SetState(NPC_STATE_COMBAT);
	}
	// Whatever they called out on seeing the player has had its time.
	leader->SoundTimerOver();
	mate->SoundTimerOver();
	ClearSpeech();
	// The leader has to choose first: its suppression and its shout are what the mate's choice is
	// measured against.
	EXPECT_EQ(leader->SelectCombatSchedule(), CNPC_Combine::SCHED_COMBINE_SUPPRESS);
	EXPECT_EQ(Said("COMBINE_ALERT"), 1);
	EXPECT_EQ(mate->SelectCombatSchedule(), SCHED_TAKE_COVER_FROM_ENEMY);
	EXPECT_EQ(Said("COMBINE_ALERT"), 1) << "the mate stays quiet";
}

TEST_F(SoldierSquadTest, TheFirstSuppressionOfAFarPlayerIsSignalledOnce)
{
	// 300 units from the first soldier, which is beyond the 256 needed for a signal, but 200 from
	// the one placed at x 100 further down.
	CBasePlayer* target = ConnectPlayer(Vector(300, 0, 0));
	CSquadSoldier* soldier = MakeSoldier("sarge", Vector(0, 0, 0));
	Face(soldier, target);
	// Translating is more than a lookup here. The first call uses up the soldier's first encounter
	// and gives the signal, so the same call right after it gives the plain suppression.
	EXPECT_EQ(soldier->TranslateSchedule(CNPC_Combine::SCHED_COMBINE_SUPPRESS),
			  CNPC_Combine::SCHED_COMBINE_SIGNAL_SUPPRESS);
	EXPECT_EQ(soldier->TranslateSchedule(CNPC_Combine::SCHED_COMBINE_SUPPRESS), CNPC_Combine::SCHED_COMBINE_SUPPRESS);

	// Closer than 256 units there is no time to signal, and the first encounter is kept for later.
	CSquadSoldier* close = MakeSoldier("close", Vector(100, 0, 0));
	Face(close, target);
	EXPECT_EQ(close->TranslateSchedule(CNPC_Combine::SCHED_COMBINE_SUPPRESS), CNPC_Combine::SCHED_COMBINE_SUPPRESS);
	EXPECT_TRUE(close->FirstEncounter());
}

TEST_F(SoldierSquadTest, ABurningSoldierStandsAndDiesOfBurnsOnlyBugbaitInterrupts)
{
	CSquadSoldier* soldier = MakeSoldier("torch", Vector(0, 0, 0));
	RunTicks(2);
	// Sets the flag alone, with no flame entity attached; the soldier has to notice it in its own
	// thinking.
	soldier->AddFlag(FL_ONFIRE);
	const float lit = g_engineGlobals->curtime;
	// The schedule changes when the soldier next thinks and selects, not when the flag is set, so
	// it gets up to 60 ticks.
	for (int i = 0; i < 60 && !soldier->IsCurSchedule(CNPC_Combine::SCHED_COMBINE_BURNING_STAND); ++i)
		RunTicks(1);
	ASSERT_TRUE(soldier->IsCurSchedule(CNPC_Combine::SCHED_COMBINE_BURNING_STAND))
		<< (soldier->GetCurSchedule() ? soldier->GetCurSchedule()->GetName() : "none");
	// Of its custom interrupts only the bugbait ends the stand.
	soldier->SetCondition(COND_LIGHT_DAMAGE);
	// This condition stays set on purpose, because the soldier goes on burning. It must not break
	// the schedule it led to.
	soldier->SetCondition(CNPC_Combine::COND_COMBINE_ON_FIRE);
	EXPECT_TRUE(soldier->IsScheduleValid());
	soldier->SetCondition(CNPC_Combine::COND_COMBINE_HIT_BY_BUGBAIT);
	EXPECT_FALSE(soldier->IsScheduleValid());
	// The bait is taken away again before time moves on, or the next think would end the stand and
	// the soldier would not burn to death in it.
	soldier->ClearCondition(CNPC_Combine::COND_COMBINE_HIT_BY_BUGBAIT);
	soldier->ClearCondition(COND_LIGHT_DAMAGE);

	float died = -1.0f;
	// The loop ends at the first tick on which the soldier is no longer alive; 500 ticks is the
	// limit if that does not happen.
	for (int i = 0; i < 500 && died < 0.0f; ++i)
	{
		RunTicks(1);
		if (soldier->GetLifeState() != LIFESTATE_ALIVE)
			died = g_engineGlobals->curtime;
	}
	ASSERT_GT(died, 0.0f) << "never died";
	// Time counts from the moment the flag was set, so the ticks before the stand began are
	// included. Death is expected between 2 and 5.8 seconds.
	EXPECT_GE(died - lit, 2.0f);
	EXPECT_LE(died - lit, 5.3f + 0.5f);
}

TEST_F(SoldierSquadTest, AFloorTurretKnownLongIsGrenadedAndOneLookingAwayIsCharged)
{
	CSquadSoldier* soldier = MakeSoldier("grunt", Vector(0, 0, 0), nullptr, 3);
	auto* turret = static_cast<CTurretStandIn*>(CreateEntityByName("test_turret_stand_in"));
	turret->SetAbsOrigin(Vector(300, 0, 0));
	DispatchSpawn(turret);
	Face(soldier, turret);
	// Face has just written this record. The pointer is kept so that each case can move the moment
	// of first sight.
	AI_EnemyInfo_t* memory = soldier->GetEnemies()->Find(turret);
	ASSERT_NE(memory, nullptr);
	const float now = g_engineGlobals->curtime;

	struct Case
	{
		float knownFor;
		float turretYaw; // 0: looking away from the soldier along +x
		int expected;
	} cases[] = {
		{5.0f, 180.0f, SCHED_RANGE_ATTACK2},
		{5.0f, 0.0f, SCHED_RANGE_ATTACK2},
		{3.0f, 0.0f, CNPC_Combine::SCHED_COMBINE_CHARGE_TURRET},
		{3.0f, 180.0f, 0},
	};
	// How long the turret has been known decides first: after 5 seconds a grenade is chosen
	// whichever way it looks. At 3 seconds the yaw matters: at 0 it faces away along +x and is
	// charged, at 180 it faces the soldier and no attack is chosen.
	for (const Case& c : cases)
	{
		soldier->VacateSquadSlot();
		// A successful throw check also sets a waiting time, and the clock stands still in this
		// loop. Without the reset the second case would be refused because of the first.
		soldier->AllowGrenadeCheckNow();
		memory->timeAtFirstHand = now - c.knownFor;
		turret->SetAbsAngles(QAngle(0, c.turretYaw, 0));
		EXPECT_EQ(soldier->SelectScheduleAttack(), c.expected) << c.knownFor << " " << c.turretYaw;
	}
}

TEST_F(SoldierSquadTest, GrenadeRangeIsInclusiveAndFailuresWaitASecondUnlessMoving)
{
	// Along the diagonal of the host's room, whose walls stand about 500 units out.
	const Vector from(-450, -450, 0);
	// A unit vector, so multiplying it by a distance gives a point exactly that far off. The
	// furthest, 1025 units, adds about 725 to each coordinate and ends near 275, still inside the
	// room.
	const Vector along(0.70710678f, 0.70710678f, 0.0f);
	CSquadSoldier* soldier = MakeSoldier("thrower", from, nullptr, 5);
	soldier->SetAbsAngles(QAngle(0, 45, 0));
	struct Case
	{
		float distance;
		bool moving;
		bool throws;
		bool waits; // the next test is held back a second
	} cases[] = {
		{127.0f, false, false, true},  {128.0f, false, true, true},	 {600.0f, false, true, true},
		{1024.0f, false, true, true},  {1025.0f, false, false, true}, {600.0f, true, false, false},
		{1025.0f, true, false, true},
	};
	// Walks both ends of the range: 127 and 1025 are refused, 128 and 1024 accepted. The last two
	// cases show the order of the checks: a moving soldier is turned down at 600 without a wait,
	// but at 1025 the distance refuses first and the wait is set.
	for (const Case& c : cases)
	{
		soldier->AllowGrenadeCheckNow();
		soldier->SetGroundSpeed(c.moving ? 100.0f : 0.0f);
		const float now = g_engineGlobals->curtime;
		EXPECT_EQ(soldier->CheckCanThrowGrenade(from + along * c.distance), c.throws) << c.distance << " " << c.moving;
		// Where no wait is expected, the value must still be the zero written at the top of the
		// loop. A throw that succeeds sets the wait as well.
		EXPECT_NEAR(soldier->GetNextGrenadeCheck(), c.waits ? now + 1.0f : 0.0f, 0.01f)
			<< c.distance << " " << c.moving;
	}
	// Without grenades, or while the last test holds, nothing is tried.
	soldier->SetGroundSpeed(0.0f);
	soldier->SetGrenades(0);
	soldier->AllowGrenadeCheckNow();
	EXPECT_FALSE(soldier->CheckCanThrowGrenade(from + along * 600.0f));
	// The lack of grenades is found before the timer is touched, so it is still zero.
	EXPECT_EQ(soldier->GetNextGrenadeCheck(), 0.0f);
}

TEST_F(SoldierSquadTest, ALobWithoutHeadroomFailsWithoutWaiting)
{
	CSquadSoldier* soldier = MakeSoldier("boxed", Vector(0, 0, 0), nullptr, 5);
	// A ceiling just over the soldier's eyes, and the target behind it where it cannot look.
	TestHost().EngineTrace().AddWorldBox(Vector(-64, -64, 100), Vector(64, 64, 120), 1);
	soldier->SetAbsAngles(QAngle(0, 0, 0));
	soldier->AllowGrenadeCheckNow();
	// At 600 units the distance is well within range. It cannot be the reason for the refusal, and
	// a refusal over distance would have set a wait.
	EXPECT_FALSE(soldier->CheckCanThrowGrenade(Vector(-600, 0, 0)));
	EXPECT_EQ(soldier->GetNextGrenadeCheck(), 0.0f);
}

TEST_F(SoldierSquadTest, AMateNearTheTargetHearsAMoveAwayAndNoGrenadeFlies)
{
	CSquadSoldier* thrower = MakeSoldier("thrower", Vector(-400, 0, 0), "alpha", 3);
	MakeSoldier("mate", Vector(100, 100, 0), "alpha");
	thrower->AllowGrenadeCheckNow();
	const float now = g_engineGlobals->curtime;
	// The mate stands 100 units from this target, inside the 250 that count as too near. The
	// thrower is 500 units away, so range is not what stops it.
	EXPECT_FALSE(thrower->CheckCanThrowGrenade(Vector(100, 0, 0)));
	EXPECT_NEAR(thrower->GetNextGrenadeCheck(), now + 1.0f, 0.01f);
	bool heard = false;
	// One sound line must carry both the type and the volume. The type is logged in decimal,
	// 0x801000 being 8392704, and the space after it stops a longer number from matching.
	for (const std::string& line : AISoundLines())
		heard |= line.find("type=" + std::to_string(0x801000) + " ") != std::string::npos &&
				 line.find("volume=250") != std::string::npos;
	EXPECT_TRUE(heard);
	// A mate out past 250 units does not stop the throw.
	thrower->AllowGrenadeCheckNow();
	// This target is 400 units from the mate and about 583 from the thrower, so both the clearance
	// and the range are met.
	EXPECT_TRUE(thrower->CheckCanThrowGrenade(Vector(100, -300, 0)));
}

TEST_F(SoldierSquadTest, TheKickReachesSixtyFourUnitsAheadAndLevel)
{
	CSquadSoldier* soldier = MakeSoldier("kicker", Vector(0, 0, 0));
	struct Case
	{
		Vector at;
		float dot;
		bool kicks;
	} cases[] = {
		{Vector(64, 0, 0), 1.0f, true},	   {Vector(65, 0, 0), 1.0f, false}, {Vector(40, 0, 65), 1.0f, false},
		{Vector(40, 0, -65), 1.0f, false}, {Vector(40, 0, 64), 1.0f, true}, {Vector(50, 0, 0), 0.69f, false},
	};
	// Each case breaks at most one limit: reach ends between 64 and 65, the height difference
	// likewise, up or down, and a dot of 0.69 is too far off to the side.
	for (const Case& c : cases)
	{
		CDamageTarget* enemy = CreateDamageTarget("shin", c.at);
		soldier->SetEnemy(enemy);
		// The flat distance leaves height out. For the enemy at (40, 0, 65) it is 40, well in
		// reach, so the height check has to refuse it.
		const float distance = (c.at - soldier->GetAbsOrigin()).Length2D();
		EXPECT_EQ(soldier->MeleeAttack1Conditions(c.dot, distance) == COND_CAN_MELEE_ATTACK1, c.kicks)
			<< c.at.x << " " << c.at.z;
		UTIL_Remove(enemy);
		// Removal takes effect when the game next runs, so the old enemy is gone before the next
		// one is placed.
		RunTicks(1);
	}
}

TEST_F(SoldierSquadTest, ThrownAndDroppedGrenadesCountButALaunchedOneDoesNot)
{
	CSquadSoldier* soldier = MakeSoldier("grenadier", Vector(0, 0, 0), nullptr, 3);
	soldier->AllowGrenadeCheckNow();
	// Besides proving the throw possible, this fills in the toss velocity, so the events below
	// have one to work with.
	ASSERT_TRUE(soldier->CheckCanThrowGrenade(Vector(300, 0, 0)));
	struct Case
	{
		int event;
		const char* made;
		int left;
	} cases[] = {{8, "npc_contactgrenade", 3}, {7, "npc_grenade_frag", 2}, {9, "npc_grenade_frag", 1}};
	// The count runs on from case to case: event 8 launches and leaves 3, event 7 throws and
	// leaves 2, event 9 drops and leaves 1.
	for (const Case& c : cases)
	{
		// Entities are counted before each event because earlier ones remain: when event 9 fires,
		// the frag grenade from event 7 is still there.
		const int before = CountEntitiesOfClass(c.made);
		soldier->Fire(c.event);
		EXPECT_EQ(CountEntitiesOfClass(c.made), before + 1) << c.event;
		EXPECT_EQ(soldier->GetNumGrenades(), c.left) << c.event;
	}
}

TEST_F(SoldierSquadTest, OneEliteBallHoldsEveryEliteOfTheSquadForTenSeconds)
{
	CBasePlayer* target = ConnectPlayer(Vector(400, 0, 0));
	CSquadSoldier* first = MakeSoldier("first", Vector(0, 0, 0), "alpha", 2);
	CSquadSoldier* second = MakeSoldier("second", Vector(0, 100, 0), "alpha", 2);
	for (CSquadSoldier* s : {first, second})
	{
		s->MakeElite();
		Arm(s, "weapon_ar2");
		Face(s, target);
		s->AllowAltFireNow();
		s->AllowGrenadeCheckNow();
	}
	// Both soldiers are shown able to fire before either does, so the refusal after the shot can
	// be put down to the shot. Each check also stores the point to aim at.
	ASSERT_TRUE(second->CanAltFireEnemy(true));
	ASSERT_TRUE(first->CanAltFireEnemy(true));
	EXPECT_NE(first->GetAltFireTarget(), Vector(0, 0, 0));
	// Only the named form of the event fires: a bare number that happens to match does nothing.
	first->Fire(EventList_FindNumber("COMBINE_AE_ALTFIRE"));
	EXPECT_EQ(first->GetNumGrenades(), 2);
	// The extra type bits mark the number as an event known by name; the same number without them
	// was ignored above.
	first->Fire(EventList_FindNumber("COMBINE_AE_ALTFIRE"), 0x400 | AE_TYPE_SERVER);
	// The energy ball is paid for from the grenade count, which goes from 2 to 1.
	EXPECT_EQ(first->GetNumGrenades(), 1);
	EXPECT_FALSE(second->CanAltFireEnemy(true));
	// The second soldier's own timer was pushed 10 seconds ahead by the first one's shot, although
	// it did not fire.
	EXPECT_NEAR(second->GetNextAltFireTime(), g_engineGlobals->curtime + 10.0f, 0.01f);
	// Elites never throw hand grenades.
	EXPECT_FALSE(first->CanGrenadeEnemy(true));
}

TEST_F(SoldierSquadTest, IgnoringAttacksNeedsThreeMatesAndAFarEnemy)
{
	CBasePlayer* target = ConnectPlayer(Vector(300, 0, 0));
	CSquadSoldier* a = MakeSoldier("a", Vector(-400, 0, 0), "alpha");
	CSquadSoldier* b = MakeSoldier("b", Vector(-400, 100, 0), "alpha");
	Face(a, target);
	// With two in the squad the task leaves the attack time alone, so it still lies in the past
	// although half a second was asked for.
	a->RunStartTask(CNPC_Combine::TASK_COMBINE_IGNORE_ATTACKS, 0.5f);
	EXPECT_LT(a->NextAttack(), g_engineGlobals->curtime) << "two are too few";
	MakeSoldier("c", Vector(-400, -100, 0), "alpha");
	// The third member completes the number needed, counting the soldier itself. A delay of 0 sets
	// the attack time to exactly now, which tells a task that acted from one that did nothing.
	a->RunStartTask(CNPC_Combine::TASK_COMBINE_IGNORE_ATTACKS, 0.0f);
	EXPECT_FLOAT_EQ(a->NextAttack(), g_engineGlobals->curtime);
	a->RunStartTask(CNPC_Combine::TASK_COMBINE_IGNORE_ATTACKS, 0.5f);
	EXPECT_FLOAT_EQ(a->NextAttack(), g_engineGlobals->curtime + 0.5f);
	(void)b;
}

TEST_F(SoldierSquadTest, AMidSuppressionSaveKeepsTheScheduleAndTheSlot)
{
	CBasePlayer* target = ConnectPlayer(Vector(600, 0, 0));
	CSquadSoldier* a = MakeSoldier("a", Vector(0, 0, 0), "alpha");
	CSquadSoldier* b = MakeSoldier("b", Vector(0, 100, 0), "alpha");
	MakeSoldier("c", Vector(0, -100, 0), "alpha");
	for (CSquadSoldier* s : {a, b})
	{
		Face(s, target);
		// Slots go out in loop order, so a holds the first attack slot and b the second. The
		// checks after the reload depend on that.
		ASSERT_TRUE(s->OccupySquadSlotRange(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2));
	}
	ASSERT_TRUE(b->SetSchedule(CNPC_Combine::SCHED_COMBINE_SUPPRESS));
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	// The load builds new entities, so the old soldier pointers must not be used again and b is
	// looked up by its name. The cast gives null if something other than a soldier comes back.
	auto* restored = dynamic_cast<CNPC_Combine*>(gEntList.FindEntityByName(nullptr, "b"));
	ASSERT_NE(restored, nullptr);
	EXPECT_TRUE(restored->IsCurSchedule(CNPC_Combine::SCHED_COMBINE_SUPPRESS))
		<< (restored->GetCurSchedule() ? restored->GetCurSchedule()->GetName() : "none");
	EXPECT_EQ(restored->GetMySquadSlot(), SQUAD_SLOT_ATTACK2);
	ASSERT_NE(restored->GetSquad(), nullptr);
	// The slot held by a is also marked in the restored squad. Slot bits are looked up by enemy,
	// so the enemy has to have come back as well.
	EXPECT_TRUE(restored->GetSquad()->IsSlotBitSet(restored->GetEnemy(), SQUAD_SLOT_ATTACK1));
	player = nullptr; // the load dropped the client
}

// --- speech ------------------------------------------------------------------------------------------------

TEST_F(SoldierSquadTest, TheIdleQuestionIsAnsweredOnceAndALoneSoldierStaysQuiet)
{
	CSquadSoldier* asker = MakeSoldier("asker", Vector(0, 0, 0), "alpha");
	CSquadSoldier* answerer = MakeSoldier("answerer", Vector(0, 100, 0), "alpha");
	ClearSpeech();
	// Idle until someone asks the question; the other answers it, then the exchange is closed.
	for (int i = 0; i < 100 && CNPC_Combine::g_iCombineIdleChat != 2; ++i)
	{
		CNPC_Combine::g_iCombineIdleChat = 0;
		asker->SoundTimerOver();
		asker->IdleChatter();
	}
	ASSERT_EQ(CNPC_Combine::g_iCombineIdleChat, 2);
	EXPECT_EQ(Said("COMBINE_QUEST"), 1);
	// Nobody answers over the asker's line.
	EXPECT_LT(answerer->IdleChatter(), 0);
	// The refused answer leaves the question open, so it can still be answered once the sound
	// timers are over.
	EXPECT_EQ(CNPC_Combine::g_iCombineIdleChat, 2);
	// The squad's clock is the one the asker's line set; clearing just the answerer's own would
	// not be enough.
	answerer->SoundTimerOver();
	EXPECT_GE(answerer->IdleChatter(), 0);
	EXPECT_EQ(Said("COMBINE_ANSWER"), 1);
	EXPECT_EQ(CNPC_Combine::g_iCombineIdleChat, 0);

	CSquadSoldier* lone = MakeSoldier("lone", Vector(0, 400, 0));
	ClearSpeech();
	// The timers are cleared on each of the 30 rounds, so neither they nor chance can explain the
	// silence; what remains is the missing squad.
	for (int i = 0; i < 30; ++i)
	{
		lone->SoundTimerOver();
		lone->IdleChatter();
		lone->AnnounceEnemyType(answerer);
		lone->AlertSound();
	}
	EXPECT_EQ(SentencesSaid(), 0);
	EXPECT_EQ(CNPC_Combine::g_iCombineIdleChat, 0);
	// Pain and death need no squad.
	lone->PainSound(nullptr);
	lone->DeathSound(nullptr);
	EXPECT_EQ(Said("COMBINE_TAUNT"), 1);
	EXPECT_EQ(Said("COMBINE_DIE"), 1);
}

TEST_F(SoldierSquadTest, PainTauntsOnceCallsForCoverOnceAndOtherwiseSaysPainOnceASecond)
{
	CSquadSoldier* soldier = MakeSoldier("hurt", Vector(0, 0, 0));
	struct Case
	{
		int health;
		float waitAfter;
		const char* said; // null: nothing
	} cases[] = {
		{50, 1.1f, "COMBINE_TAUNT"}, {50, 0.5f, "COMBINE_PAIN"}, {30, 0.6f, nullptr},
		{10, 1.1f, "COMBINE_COVER"}, {10, 1.1f, "COMBINE_PAIN"}, {49, 1.1f, "COMBINE_PAIN"},
	};
	// The cases build on one another. At 50 the first pain taunts and the next, 1.1 seconds later,
	// is plain pain. Half a second on, the hit at 30 is silent. At 10 cover is called once, then
	// plain pain follows, and at 49 the taunt does not return.
	for (const Case& c : cases)
	{
		ClearSpeech();
		soldier->SetHealth(c.health);
		soldier->PainSound(nullptr);
		if (c.said)
		{
			EXPECT_EQ(Said(c.said), 1) << c.said << " at " << c.health;
			EXPECT_EQ(SentencesSaid(), 1) << c.said << " at " << c.health;
		}
		else
			EXPECT_EQ(SentencesSaid(), 0) << "at " << c.health;
		// The division is cut down to a whole number, so one tick is added to wait at least the
		// time asked. At 0.015 seconds a tick, 1.1 gives 73, and 74 ticks make 1.11 seconds.
		RunTicks(static_cast<int>(c.waitAfter / g_engineGlobals->interval_per_tick) + 1);
	}

	// A dissolving soldier says nothing, in pain or in death.
	ClearSpeech();
	// The wait after the last case has already run out, so it is the flag and not the pain timer
	// that keeps the soldier quiet.
	soldier->AddFlag(FL_DISSOLVING);
	soldier->PainSound(nullptr);
	soldier->DeathSound(nullptr);
	EXPECT_EQ(SentencesSaid(), 0);
}

// Without the sentence parameters the pitch bounds stay 0: a soldier's voice is, with even chance, the ordinary
// pitch or a pick between the two zeros (what a pitch of 0 sounds like is the engine's matter).
TEST_F(SoldierSquadTest, WithoutTheSentenceParametersTheVoiceIsOrdinaryOrAPickBetweenZeros)
{
	int ordinary = 0, zero = 0;
	for (int i = 0; i < 16; ++i)
	{
		// A fresh soldier for each draw, since the pitch is picked once per soldier. They stand
		// 100 units apart so that they do not overlap.
		CSquadSoldier* soldier = MakeSoldier(nullptr, Vector(0, 100.0f * i, 0));
		const int pitch = soldier->GetVoicePitch();
		EXPECT_TRUE(pitch == 100 || pitch == 0) << pitch;
		ordinary += pitch == 100;
		zero += pitch == 0;
	}
	// With even odds, 16 draws all alike come up about once in 32768 runs.
	EXPECT_GT(ordinary, 0);
	EXPECT_GT(zero, 0);
	// Volume and sound level belong to the class, not to one soldier, and keep these values when
	// no parameters are loaded.
	EXPECT_FLOAT_EQ(CNPC_Combine::SentenceVolume(), 1.0f);
	EXPECT_EQ(CNPC_Combine::SentenceSoundLevel(), 75);
}

// A hurt player seen from cover is called once for the whole squad; a soldier
// on its own keeps nothing to hold it back from calling again.
TEST_F(SoldierSquadTest, AHurtPlayerIsCalledOnceForTheSquadAndEachTimeAlone)
{
	CBasePlayer* target = ConnectPlayer(Vector(600, 0, 0));
	target->SetHealth(15);
	CSquadSoldier* caller = MakeSoldier("caller", Vector(0, 0, 0), "pair");
	CSquadSoldier* mate = MakeSoldier("mate", Vector(0, 100, 0), "pair");
	CSquadSoldier* loner = MakeSoldier("loner", Vector(0, -300, 0));
	for (CSquadSoldier* soldier : {caller, loner})
	{
		Face(soldier, target);
		// Starting the search for cover is the moment at which the soldier looks at the player's
		// health and calls it out.
		soldier->RunStartTask(TASK_FIND_COVER_FROM_ENEMY, 0.0f);
	}
	EXPECT_TRUE(caller->HasMemory(0x20000000));
	// The mate was given no enemy and ran no task, so its memory bit can only have come through
	// the squad.
	EXPECT_TRUE(mate->HasMemory(0x20000000)) << "the squad heard it";
	EXPECT_FALSE(loner->HasMemory(0x20000000));
}

TEST_F(SoldierSquadTest, TheBaseSchedulesTranslateIntoTheSoldiersOwn)
{
	CBasePlayer* target = ConnectPlayer(Vector(400, 0, 0));
	CSquadSoldier* soldier = MakeSoldier("grunt", Vector(0, 0, 0));
	// A plain NPC without a weapon, which is what turns the assault case below into a search for a
	// line of fire.
	CAI_BaseNPC* unarmed = SpawnGenericNPC("unarmed", Vector(300, 200, 0));
	using C = CNPC_Combine;
	struct Case
	{
		CBaseEntity* enemy;
		int condition; // set for this case only; 0 none
		int asked, expected;
	} cases[] = {
		{target, 0, SCHED_VICTORY_DANCE, C::SCHED_COMBINE_VICTORY_DANCE},
		{target, 0, SCHED_FAIL, C::SCHED_COMBINE_COMBAT_FAIL},
		{nullptr, 0, SCHED_FAIL, SCHED_FAIL},
		{target, 0, SCHED_TAKE_COVER_FROM_BEST_SOUND, C::SCHED_COMBINE_TAKE_COVER_FROM_BEST_SOUND},
		{target, 0, C::SCHED_COMBINE_PATROL, C::SCHED_COMBINE_PATROL_ENEMY},
		{nullptr, 0, C::SCHED_COMBINE_PATROL, C::SCHED_COMBINE_PATROL},
		{target, 0, SCHED_ESTABLISH_LINE_OF_FIRE, C::SCHED_COMBINE_ESTABLISH_LINE_OF_FIRE},
		{target, COND_NO_PRIMARY_AMMO, SCHED_RANGE_ATTACK1, C::SCHED_COMBINE_HIDE_AND_RELOAD},
		{target, 0, SCHED_RANGE_ATTACK1, C::SCHED_COMBINE_RANGE_ATTACK1},
		{target, 0, SCHED_RANGE_ATTACK2, C::SCHED_COMBINE_RANGE_ATTACK2},
		{target, 0, C::SCHED_COMBINE_ASSAULT, C::SCHED_COMBINE_ASSAULT},
		// Against an enemy with no gun of its own, an assault is a plain search for a line of fire.
		{unarmed, 0, C::SCHED_COMBINE_ASSAULT, C::SCHED_COMBINE_ESTABLISH_LINE_OF_FIRE},
		{target, COND_CAN_RANGE_ATTACK1, C::SCHED_COMBINE_TAKECOVER_FAILED, C::SCHED_COMBINE_RANGE_ATTACK1},
		{target, 0, C::SCHED_COMBINE_TAKECOVER_FAILED, C::SCHED_COMBINE_COMBAT_FAIL},
		{target, COND_SEE_ENEMY, SCHED_FAIL_ESTABLISH_LINE_OF_FIRE, C::SCHED_COMBINE_TAKE_COVER1},
		{target, 0, SCHED_FAIL_ESTABLISH_LINE_OF_FIRE, C::SCHED_COMBINE_PATROL_ENEMY},
	};
	// The order of the table matters at its end: the last case, a failed line of fire without
	// sight of the player, leaves the mark that is checked after the loop.
	for (const Case& c : cases)
	{
		// A translation may claim a slot; giving it up keeps one case from deciding the next.
		soldier->VacateSquadSlot();
		if (c.enemy)
			Face(soldier, c.enemy);
		else
			soldier->SetEnemy(nullptr);
		// Taking an enemy can raise this condition, which would steer the translation away from
		// the path being tested.
		soldier->ClearCondition(COND_NEW_ENEMY);
		if (c.condition)
			soldier->SetCondition(c.condition);
		EXPECT_EQ(soldier->TranslateSchedule(c.asked), c.expected) << "asked " << c.asked << " condition " << c.condition;
		// The 0 in the table stands for no condition, so it is neither set nor cleared. A real one
		// is removed at once so that it does not reach the next case.
		if (c.condition)
			soldier->ClearCondition(c.condition);
	}
	// A failed line of fire without sight of the enemy marks it unreachable.
	EXPECT_TRUE(soldier->IsUnreachable(target));
}

TEST_F(SoldierSquadTest, FireBugbaitAndAMoveAwayComeFirstAndAnAlertSoldierPatrols)
{
	CSquadSoldier* soldier = MakeSoldier("grunt", Vector(0, 0, 0));
	soldier->SetState(NPC_STATE_ALERT);
	// All three reasons are present together, and the test then removes them from the top down to
	// show their order: fire, bugbait, move away.
	soldier->SetCondition(CNPC_Combine::COND_COMBINE_ON_FIRE);
	soldier->SetCondition(CNPC_Combine::COND_COMBINE_HIT_BY_BUGBAIT);
	soldier->SetCondition(COND_HEAR_MOVE_AWAY);
	EXPECT_EQ(soldier->SelectSchedule(), CNPC_Combine::SCHED_COMBINE_BURNING_STAND);
	soldier->ClearCondition(CNPC_Combine::COND_COMBINE_ON_FIRE);
	EXPECT_EQ(soldier->SelectSchedule(), CNPC_Combine::SCHED_COMBINE_BUGBAIT_DISTRACTION);
	EXPECT_FALSE(soldier->HasCondition(CNPC_Combine::COND_COMBINE_HIT_BY_BUGBAIT)) << "the bait is used up";
	// The bugbait did not have to be cleared by hand, since choosing its schedule used it up. The
	// next choice therefore falls through to the move away.
	EXPECT_EQ(soldier->SelectSchedule(), SCHED_MOVE_AWAY);
	soldier->ClearCondition(COND_HEAR_MOVE_AWAY);

	// Being alert is not enough for a patrol; it takes the input below or the condition left
	// behind by combat.
	EXPECT_NE(soldier->SelectSchedule(), CNPC_Combine::SCHED_COMBINE_PATROL);
	soldier->AcceptInput("StartPatrolling", nullptr, nullptr, variant_t(), 0);
	EXPECT_EQ(soldier->SelectSchedule(), CNPC_Combine::SCHED_COMBINE_PATROL);
	soldier->AcceptInput("StopPatrolling", nullptr, nullptr, variant_t(), 0);
	// Combat that ends without a dead enemy leaves the soldier wanting to patrol.
	soldier->SetState(NPC_STATE_COMBAT);
	// Asking for the ideal state also raises the patrol condition, but does not change the state,
	// so the test sets the alert state itself before selecting again.
	EXPECT_EQ(soldier->SelectIdealState(), NPC_STATE_ALERT);
	EXPECT_TRUE(soldier->HasCondition(CNPC_Combine::COND_COMBINE_SHOULD_PATROL));
	soldier->SetState(NPC_STATE_ALERT);
	EXPECT_EQ(soldier->SelectSchedule(), CNPC_Combine::SCHED_COMBINE_PATROL);
}

TEST_F(SoldierSquadTest, SeeingButUnableToShootItPressesWithASlotAndAssaultsWithout)
{
	CBasePlayer* target = ConnectPlayer(Vector(400, 0, 0));
	CSquadSoldier* a = MakeSoldier("a", Vector(0, 0, 0), "alpha");
	CSquadSoldier* b = MakeSoldier("b", Vector(0, 100, 0), "alpha");
	CSquadSoldier* c = MakeSoldier("c", Vector(0, -100, 0), "alpha");
	for (CSquadSoldier* s : {a, b, c})
	{
		Face(s, target);
		// A new enemy would lead to the first-contact choices before the soldiers got as far as
		// pressing or assaulting.
		s->ClearCondition(COND_NEW_ENEMY);
		s->SetCondition(COND_SEE_ENEMY);
		s->SetCondition(COND_TOO_FAR_TO_ATTACK);
	}
	// Pressing the attack claims an attack slot. After a and b both are taken, so the third
	// assaults although it sees the same enemy under the same conditions.
	EXPECT_EQ(a->SelectCombatSchedule(), CNPC_Combine::SCHED_COMBINE_PRESS_ATTACK);
	EXPECT_EQ(b->SelectCombatSchedule(), CNPC_Combine::SCHED_COMBINE_PRESS_ATTACK);
	EXPECT_EQ(c->SelectCombatSchedule(), CNPC_Combine::SCHED_COMBINE_ASSAULT);
	// Hidden from it, the one with a slot looks for a line of fire; the one without stands off.
	c->ClearCondition(COND_SEE_ENEMY);
	c->SetCondition(COND_ENEMY_OCCLUDED);
	EXPECT_EQ(c->SelectCombatSchedule(), SCHED_STANDOFF);
	a->VacateSquadSlot();
	// Nothing but the freed slot has changed since the standoff was chosen, so the slot alone
	// makes the difference.
	EXPECT_EQ(c->SelectCombatSchedule(), CNPC_Combine::SCHED_COMBINE_ESTABLISH_LINE_OF_FIRE);
	// Looking for a line of fire brings the soldier to its feet as part of the choice.
	EXPECT_TRUE(c->IsStanding());
}

namespace
{
// A turret that takes the soldier's kick as an interaction and remembers it.
class CKickedTurretStandIn : public CTurretStandIn
{
public:
	QV_CLASS(CKickedTurretStandIn, CTurretStandIn);
	// Returning true tells the kicker that the kick was dealt with here, so no damage follows.
	// Other interactions go on to the base class.
	bool HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* source) override
	{
		if (interactionType != CNPC_Combine::g_interactionCombineKick)
			return BaseClass::HandleInteraction(interactionType, data, source);
		m_kickedBy = source;
		return true;
	}
	// Stays null until a kick arrives, then points at the kicker, which the turret does not own.
	CBaseCombatCharacter* m_kickedBy = nullptr;
};
} // namespace
QV_ENTITY_FACTORY(test_kicked_turret, CKickedTurretStandIn);

TEST_F(SoldierSquadTest, AKickedTurretStillStandingGetsAGrenadeDroppedOnIt)
{
	CSquadSoldier* soldier = MakeSoldier("kicker", Vector(0, 0, 0), nullptr, 2);
	auto* turret = static_cast<CKickedTurretStandIn*>(CreateEntityByName("test_kicked_turret"));
	// 40 units straight ahead at yaw 0, well within the kick's 64.
	turret->SetAbsOrigin(Vector(40, 0, 0));
	DispatchSpawn(turret);
	// Kicks land only on what the soldier hates.
	soldier->AddEntityRelationship(turret, D_HT, 0);
	Face(soldier, turret);
	soldier->SetAbsAngles(QAngle(0, 0, 0));
	soldier->Fire(3);
	EXPECT_EQ(turret->m_kickedBy, soldier);
	EXPECT_EQ(turret->GetHealth(), 100) << "a turret that takes the kick itself takes no kick damage";

	// The answer from a turret the soldier is not fighting is taken and changes nothing.
	auto* other = static_cast<CKickedTurretStandIn*>(CreateEntityByName("test_kicked_turret"));
	other->SetAbsOrigin(Vector(0, 200, 0));
	DispatchSpawn(other);
	// The still-standing id is the floor turret class's: the level's first real turret takes it.
	CBaseEntity* real = CreateEntityByName("npc_turret_floor");
	ASSERT_NE(real, nullptr);
	// The entity was needed just to have the id handed out. The id lives in a global and stays
	// valid after the turret is removed.
	UTIL_Remove(real);
	// Zero means no id has been given yet, and the interactions below would then be sent under no
	// real id.
	ASSERT_NE(g_interactionTurretStillStanding, 0);
	EXPECT_TRUE(soldier->HandleInteraction(g_interactionTurretStillStanding, nullptr, other));
	EXPECT_FALSE(soldier->HasCondition(CNPC_Combine::COND_COMBINE_DROP_GRENADE));

	EXPECT_TRUE(soldier->HandleInteraction(g_interactionTurretStillStanding, nullptr, turret));
	EXPECT_TRUE(soldier->HasCondition(CNPC_Combine::COND_COMBINE_DROP_GRENADE));
	// A gentle push of 10 units a second along +x, the way the soldier faces and where the turret
	// stands, so the grenade lands close by.
	EXPECT_EQ(soldier->GetTossVelocity(), Vector(10, 0, 0));
	// The condition leads to the drop schedule; the event fired below is what releases the
	// grenade, taking the count from 2 to 1.
	EXPECT_EQ(soldier->SelectScheduleAttack(), CNPC_Combine::SCHED_COMBINE_DROP_GRENADE);
	const int before = CountEntitiesOfClass("npc_grenade_frag");
	soldier->Fire(9);
	EXPECT_EQ(CountEntitiesOfClass("npc_grenade_frag"), before + 1);
	EXPECT_EQ(soldier->GetNumGrenades(), 1);
}

TEST_F(SoldierSquadTest, AKickHurtsAndPushesWhatDoesNotTakeItItself)
{
	CSquadSoldier* soldier = MakeSoldier("kicker", Vector(0, 0, 0), "alpha");
	// Gives the kicker a squad to talk to, and stands 200 units behind it, out of the way of the
	// kick.
	MakeSoldier("mate", Vector(-200, 0, 0), "alpha");
	CAI_BaseNPC* shin = SpawnGenericNPC("shin", Vector(40, 0, 0));
	RunTicks(1);
	soldier->AddEntityRelationship(shin, D_HT, 0);
	const int health = shin->GetHealth();
	soldier->SetAbsAngles(QAngle(0, 0, 0));
	soldier->SoundTimerOver();
	ClearSpeech();
	soldier->Fire(3);
	// The loss equals the kick damage of 10 that the soldier's Spawn sets.
	EXPECT_EQ(shin->GetHealth(), health - 10);
	EXPECT_GT(shin->GetAbsVelocity().x, 0.0f);
	EXPECT_EQ(Said("COMBINE_KICK"), 1);
	// A kick into thin air still shouts.
	UTIL_Remove(shin);
	// Lets the removal take place, so the second kick really meets nothing.
	RunTicks(1);
	soldier->SoundTimerOver();
	soldier->Fire(3);
	// The log was not cleared between the kicks, so 2 is the first shout plus this one.
	EXPECT_EQ(Said("COMBINE_KICK"), 2);
}

TEST_F(SoldierSquadTest, AHeadcrabInReachIsNeverKicked)
{
	CSquadSoldier* soldier = MakeSoldier("kicker", Vector(0, 0, 0));
	CBaseEntity* crab = CreateEntityByName("npc_headcrab");
	crab->SetAbsOrigin(Vector(40, 0, 0));
	{
		qv::LogCapture quiet;
		DispatchSpawn(crab);
	}
	soldier->SetEnemy(crab);
	// Straight ahead at 40 units is a position from which another enemy would be kicked, so the
	// refusal is down to what the enemy is.
	EXPECT_EQ(soldier->MeleeAttack1Conditions(1.0f, 40.0f), 0);
}

TEST_F(SoldierSquadTest, ShootingOnTheMoveTakesAnAttackSlotAndGivesItBack)
{
	CBasePlayer* target = ConnectPlayer(Vector(600, 0, 0));
	CSquadSoldier* a = MakeSoldier("a", Vector(0, 0, 0), "alpha");
	CSquadSoldier* b = MakeSoldier("b", Vector(0, 100, 0), "alpha");
	CSquadSoldier* c = MakeSoldier("c", Vector(0, -100, 0), "alpha");
	CSquadSoldier* d = MakeSoldier("d", Vector(0, -200, 0), "alpha");
	for (CSquadSoldier* s : {a, b, c, d})
		Face(s, target);
	// Holding a grenade slot keeps a soldier from shooting on the move, free attack slots or not.
	ASSERT_TRUE(d->OccupyStrategySlot(CNPC_Combine::SQUAD_SLOT_GRENADE1));
	EXPECT_FALSE(d->CanBeUsedAsAFriend());
	// The question is not a plain query: a yes also claims an attack slot. Asking a again changes
	// nothing, b gets the second slot, and c is left without one until OnFriendUsed gives a's
	// back.
	EXPECT_TRUE(a->CanBeUsedAsAFriend());
	EXPECT_TRUE(a->CanBeUsedAsAFriend()) << "a held slot is kept";
	EXPECT_TRUE(b->CanBeUsedAsAFriend());
	EXPECT_FALSE(c->CanBeUsedAsAFriend()) << "both attack slots are taken";
	EXPECT_TRUE(a->OnFriendUsed());
	EXPECT_EQ(a->GetMySquadSlot(), -1);
	EXPECT_TRUE(c->CanBeUsedAsAFriend()) << "the slot given back is free again";
}

TEST_F(SoldierSquadTest, InAStandoffTheSoldiersOwnAttackComesFirst)
{
	CSquadSoldier* soldier = MakeSoldier("holder", Vector(0, 0, 0));
	CDamageTarget* enemy = CreateDamageTarget("enemy", Vector(50, 0, 0));
	Face(soldier, enemy);
	soldier->SetCondition(COND_CAN_MELEE_ATTACK1);
	// The standoff behavior asks the soldier first, so the possible kick wins over what the
	// standoff would have chosen itself.
	EXPECT_EQ(soldier->Standoff().SelectScheduleAttack(), SCHED_MELEE_ATTACK1);
	// Nothing of the soldier's own: the standoff's aim choice, which holds back while a kick is possible.
	soldier->ClearCondition(COND_CAN_MELEE_ATTACK1);
	EXPECT_EQ(soldier->Standoff().SelectScheduleAttack(), SCHED_NONE);
}

namespace
{
// Turning to throw a grenade or to fire the energy ball, a soldier turns one yaw step a think: its
// yaw speed over the time since it last turned, not twice that.
TEST_F(SoldierSquadTest, TurningToThrowOrToFireTheBallTakesOneYawStepAThink)
{
	const struct
	{
		int schedule;
		int task;
	} cases[] = {
		{CNPC_Combine::SCHED_COMBINE_RANGE_ATTACK2, CNPC_Combine::TASK_COMBINE_FACE_TOSS_DIR},
		{CNPC_Combine::SCHED_COMBINE_AR2_ALTFIRE, CNPC_Combine::TASK_COMBINE_PLAY_SEQUENCE_FACE_ALTFIRE_TARGET},
	};
	// Stands at -x while both soldiers start out facing +x, so each has about half a turn to make.
	CBasePlayer* enemy = ConnectPlayer(Vector(-600, 0, 0));
	int made = 0;
	for (const auto& c : cases)
	{
		const int index = made++;
		CSquadSoldier* soldier = MakeSoldier(index ? "gunner" : "thrower", Vector(index * 400.0f, 0, 0));
		soldier->SetAbsAngles(QAngle(0, 0, 0));
		// Both aims lie behind it.
		soldier->SetTossVelocity(Vector(-400, 10, 200));
		soldier->SetAltFireTarget(soldier->GetAbsOrigin() + Vector(-500, 10, 0));
		Face(soldier, enemy);
		ASSERT_TRUE(soldier->SetSchedule(c.schedule));
		std::vector<float> steps;
		float previous = soldier->GetLocalAngles().y;
		// Runs tick by tick, but the soldier turns just when it thinks, so many ticks show no
		// change in yaw and add no step.
		for (int i = 0; i < 200; ++i)
		{
			RunTicks(1);
			const float yaw = soldier->GetLocalAngles().y;
			float step = std::fabs(yaw - previous);
			// Takes the shorter way round the circle: from 179 to -179 the plain difference is
			// 358, and the step is 2.
			step = std::min(step, 360.0f - step);
			previous = yaw;
			const ScheduleTask* task = soldier->GetTask();
			// Steps are stored as a share of the yaw speed, so both cases can be held to the same
			// limit. Differences of a hundredth of a degree or less are taken as rounding.
			if (step > 0.01f)
				steps.push_back(step / soldier->GetMotor()->GetYawSpeed());
			// Another task before the first turn means the wanted one has not started yet, so the
			// loop goes on. Once a turn has been seen it means the task is over.
			if (!task || task->iTask != c.task)
			{
				if (!steps.empty())
					break;
			}
		}
		// The first think of a task may both start and run it; after that each think turns once.
		ASSERT_GE(steps.size(), 3u) << c.schedule;
		// The step at index 0 is left out because starting and running the task in one think may
		// turn twice. The limit is 1.2 times the yaw speed: one turn over a tenth of a second
		// gives about 1.0, a doubled one would give 2.0 and fail.
		for (size_t i = 1; i < steps.size(); ++i)
			EXPECT_LE(steps[i], 10.0f * 0.1f * 1.2f) << c.schedule << " step " << i;
	}
}
} // namespace

// A new level starts the AI's names afresh, and the soldier's kick id with them: the first soldier of each level
// takes one new id; the second takes none, and no soldier takes the floor turret's still-standing id.
TEST(SoldierLevels, EachLevelsFirstSoldierTakesOneNewKickId)
{
	// Starts at 0 so that the first level also checks that its kick id is above zero.
	int lastOfLevelBefore = 0;
	for (int level = 0; level < 2; ++level)
	{
		{
			// Captures the log just while the level loads; messages from the checks after the
			// block come through as usual.
			qv::LogCapture quiet;
			ASSERT_TRUE(TestHost().StartLevel("office1")) << TestHost().LastError();
		}
		// Read before the soldiers are created, so the comparison at the end shows whether either
		// of them changed it.
		const int stillStandingBefore = g_interactionTurretStillStanding;
		CBaseEntity* soldier = CreateEntityByName("npc_combine_s");
		ASSERT_NE(soldier, nullptr);
		CBaseEntity* second = CreateEntityByName("npc_combine_s");
		ASSERT_NE(second, nullptr);
		// Read after both soldiers exist, so a second id taken by the second soldier would already
		// show in the number.
		const int kick = CNPC_Combine::g_interactionCombineKick;
		EXPECT_GT(kick, lastOfLevelBefore) << "level " << level << ": the new level's kick id is new";
		// Ids are handed out in sequence, so getting kick + 1 here proves none was taken since.
		// The call uses up that id itself, and the next level's kick id comes out higher still.
		EXPECT_EQ(CBaseCombatCharacter::NewInteractionId(), kick + 1)
			<< "level " << level << ": the second soldier took none";
		EXPECT_EQ(g_interactionTurretStillStanding, stillStandingBefore) << "level " << level;
		lastOfLevelBefore = kick;
		UTIL_Remove(soldier);
		UTIL_Remove(second);
		// This test has no fixture to clean up after it, so each level is ended here before the
		// next one starts.
		TestHost().EndLevel();
	}
}
