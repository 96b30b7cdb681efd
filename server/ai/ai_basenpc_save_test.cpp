// NPCs through a saved game: schedules and conditions come back by name, and a
// schedule that cannot resume is dropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/host_savefile.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_scriptedsequence.h"
#include "server/ai/ai_senses.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_networkmanager.h"
#include "server/effects/soundent.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_game.h"
#include "shared/animation/activities.h"
#include "shared/entity/entity_consts.h"

namespace
{
// An entity a saved game leaves behind.
class CUnsavedThing : public CBaseEntity
{
public:
	QV_CLASS(CUnsavedThing, CBaseEntity);
	// Adding CAPS_DONT_SAVE to the base caps keeps the entity out of the save, so a handle another
	// NPC held to it finds nothing after the load.
	int ObjectCaps() override { return BaseClass::ObjectCaps() | CAPS_DONT_SAVE; }
};
QV_ENTITY_FACTORY(test_unsaved_thing, CUnsavedThing);

// Counterpart of CUnsavedThing: it keeps the base caps, so it is saved, and handles to it can be
// checked after a load. It stands in for enemies, targets, doors and pillars.
class CSavedThing : public CBaseEntity
{
public:
	QV_CLASS(CSavedThing, CBaseEntity);
};
QV_ENTITY_FACTORY(test_saved_thing, CSavedThing);

// An NPC that exposes what the tests set directly.
class CSaveNPC : public CAI_BaseNPC
{
public:
	QV_CLASS(CSaveNPC, CAI_BaseNPC);
	// The model name must already be set by key value when this runs, because both Precache and
	// SetModel read it. Precaching comes before SetModel, which uses the model.
	void Spawn() override
	{
		Precache();
		SetModel(STRING(GetModelName()));
		SetSolid(SHAPE_BBOX);
		SetMoveType(MOVETYPE_STEP);
		InitializeNPC();
	}
	void Precache() override
	{
		BaseClass::Precache();
		PrecacheModel(STRING(GetModelName()));
	}
	void SetFailure(int code) { m_ScheduleState.taskFailureCode = code; }
	void SetIdealSchedule(int id) { m_IdealSchedule = id; }
	// The mask is inverted: a set bit means the condition is heard, so ignoring one clears its
	// bit. The argument is a global id, and subtracting AI_GLOBAL_BASE turns it into a bit index;
	// pass a COND_ value through Global() first.
	void SetIgnored(int condition) { m_InverseIgnoreConditions.Clear(condition - AI_GLOBAL_BASE); }
	bool IsIgnored(int condition) const { return !m_InverseIgnoreConditions.IsBitSet(condition - AI_GLOBAL_BASE); }
	float NextGroundCheck() const { return m_CheckOnGroundTimer.GetNext(); }
	void SetNextGroundCheck(float time) { m_CheckOnGroundTimer.m_next = time; }
	void SetOpeningDoor(CBaseEntity* door) { m_hOpeningDoor = door; }
	// Gives each field a value unlike its construction value, so one that the save loses shows up.
	// The negative ammo count and the flags with all 31 low bits set would also reveal a field
	// saved too narrow or without its sign.
	void SetLaterFields(CBaseEntity* pathTarget)
	{
		m_translatedActivity = ACT_WALK;
		m_IdealTranslatedActivity = ACT_RUN;
		m_IdealWeaponActivity = ACT_RANGE_ATTACK_SMG1;
		m_vecStoredPathGoal = Vector(10, 20, 30);
		m_nStoredPathType = 4;
		m_hStoredPathTarget = pathTarget;
		m_fStoredPathFlags = 0x7fffffff;
		m_cAmmoLoaded = -12;
		m_CommandMoveMonitor.SetMark(this, 48.0f);
		m_UpdateEnemyPosTimer.Set(20.0f);
	}
	// The path target and the timer's next time are parameters because neither can be a constant:
	// the target is another object after a load, and the time depends on the clock when
	// SetLaterFields ran.
	bool LaterFieldsAre(CBaseEntity* pathTarget, float timerNext) const
	{
		return m_translatedActivity == ACT_WALK && m_IdealTranslatedActivity == ACT_RUN &&
			   m_IdealWeaponActivity == ACT_RANGE_ATTACK_SMG1 && m_vecStoredPathGoal == Vector(10, 20, 30) &&
			   m_nStoredPathType == 4 && m_hStoredPathTarget.Get() == pathTarget && m_fStoredPathFlags == 0x7fffffff &&
			   m_cAmmoLoaded == -12 && m_CommandMoveMonitor.IsMarkSet() &&
			   std::fabs(m_UpdateEnemyPosTimer.GetNext() - timerNext) < 0.01f;
	}
	float EnemyPosTimerNext() const { return m_UpdateEnemyPosTimer.GetNext(); }
	// The later fields that differ from what construction gives them, by name; empty when none does.
	std::string LaterFieldsOffConstruction() const
	{
		std::string off;
		// Collects names instead of stopping at the first difference, so a failed comparison with
		// "" prints each field that is off.
		auto note = [&off](bool same, const char* name) {
			if (!same)
				off += std::string(name) + " ";
		};
		note(m_translatedActivity == 0, "m_translatedActivity");
		note(m_IdealTranslatedActivity == 0, "m_IdealTranslatedActivity");
		note(m_IdealWeaponActivity == 0, "m_IdealWeaponActivity");
		note(m_vecStoredPathGoal == Vector(0, 0, 0), "m_vecStoredPathGoal");
		note(m_nStoredPathType == 0, "m_nStoredPathType");
		note(m_hStoredPathTarget.Get() == nullptr, "m_hStoredPathTarget");
		note(m_fStoredPathFlags == 0, "m_fStoredPathFlags");
		note(m_cAmmoLoaded == 0, "m_cAmmoLoaded");
		note(m_hOpeningDoor.Get() == nullptr, "m_hOpeningDoor");
		// Timers are judged by Expired() and not by a stored number, so a test must set them ahead
		// of the current time for them to count as changed.
		note(m_CheckOnGroundTimer.Expired(), "m_CheckOnGroundTimer");
		note(m_UpdateEnemyPosTimer.Expired(), "m_UpdateEnemyPosTimer");
		return off;
	}
	CBaseEntity* OpeningDoor() const { return m_hOpeningDoor.Get(); }
	// What a damaged save might hold: the value stored as the fields' bytes, never through their types.
	void SetImpossibleStates(int32_t value)
	{
		std::memcpy(&m_NPCState, &value, sizeof(value));
		std::memcpy(&m_IdealNPCState, &value, sizeof(value));
		m_Efficiency = m_MoveEfficiency = m_SleepState = m_scriptState = value;
		m_Activity = m_IdealActivity = value;
		m_lifeState = m_takedamage = m_MoveType = m_MoveCollide = value;
	}
	// Only the state and the ideal state, as a save damaged in those two fields alone would hold them.
	void SetRawStates(int32_t state, int32_t ideal)
	{
		// Copied as bytes because these fields are enums, and a number such as 1929379843 is no
		// value of theirs.
		std::memcpy(&m_NPCState, &state, sizeof(state));
		std::memcpy(&m_IdealNPCState, &ideal, sizeof(ideal));
	}
	// Reads the state's bytes back as a plain integer, so a value outside the enum would be
	// compared and printed as it stands.
	int32_t RawState() const
	{
		int32_t raw;
		std::memcpy(&raw, &m_NPCState, sizeof(raw));
		return raw;
	}
	int Efficiency() const { return m_Efficiency; }
	int ScriptState() const { return m_scriptState; }
};
} // namespace
QV_ENTITY_FACTORY(test_save_npc, CSaveNPC);
namespace
{

// Narrows a table to what a save made before the dropped fields existed holds, for as long as it lives.
class CTableWithout
{
public:
	// Remembers the original table, then points the map at a filtered copy. Only this map's own
	// fields are looked at, not those of base class maps. The map is shared by whatever saves or
	// loads through it, so keep the object's scope as short as the save that needs it.
	CTableWithout(datadesc_t* map, std::initializer_list<const char*> dropped)
		: m_map(map), m_fields(map->dataDesc), m_count(map->dataNumFields)
	{
		for (int i = 0; i < m_count; ++i)
		{
			// An entry without a name is kept, since it cannot match a dropped name and strcmp
			// must not be given null.
			const char* name = m_fields[i].fieldName;
			const bool drop = name && std::any_of(dropped.begin(), dropped.end(),
												  [name](const char* d) { return std::strcmp(d, name) == 0; });
			if (!drop)
				m_kept.push_back(m_fields[i]);
		}
		// The pointer is taken only after the loop, because push_back may move the vector's
		// storage while it grows.
		m_map->dataDesc = m_kept.data();
		m_map->dataNumFields = static_cast<int32_t>(m_kept.size());
	}
	// Puts the full table back before m_kept is freed; otherwise the map would be left pointing at
	// released memory.
	~CTableWithout()
	{
		m_map->dataDesc = m_fields;
		m_map->dataNumFields = m_count;
	}
	// A copy would restore the table a second time, and its original could leave the map early, so
	// copying is ruled out.
	CTableWithout(const CTableWithout&) = delete;
	CTableWithout& operator=(const CTableWithout&) = delete;
	// Lower than the number of names asked for when one of them matches no field, which is how a
	// test notices a rename.
	int Dropped() const { return m_count - static_cast<int>(m_kept.size()); }

private:
	datadesc_t* m_map;
	fielddesc_t* m_fields;
	int32_t m_count;
	std::vector<fielddesc_t> m_kept;
};

// Each test spawns by name, captures a save, reloads it and finds its entities again by name,
// because a load replaces the entities and pointers from before it are stale.
class NPCSaveTest : public EntityLevelTest
{
protected:
	// A saved game restores into a level whose node graph has a node, or the AI stays off after the load.
	static constexpr const char* kLevel = "tests/npc_saves";
	// A level that starts with its graph loaded is ready at once. Otherwise it runs 1.5 seconds of
	// ticks, 96 of them at 1/64 second each, so the graph file gets written, and starts the level
	// again to read it.
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		StartLevel();
		if (CAI_NetworkManager::NetworksLoaded())
			return;
		// The first start builds and writes the graph; every later start reads it.
		TestHost().RunTicks(static_cast<int>(1.5f / g_engineGlobals->interval_per_tick));
		StartLevel();
		ASSERT_TRUE(CAI_NetworkManager::NetworksLoaded());
	}
	// Ends the running level before starting the next. A failed ASSERT here leaves only this
	// function, so SetUp checks the graph itself afterwards.
	static void StartLevel()
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
		ASSERT_TRUE(TestHost().StartLevel(kLevel)) << TestHost().LastError();
	}
	// Name and model are set before DispatchSpawn because Spawn() reads the model name. The log
	// capture keeps the precache messages out of the test output.
	CSaveNPC* Spawn(const char* name)
	{
		auto* npc = static_cast<CSaveNPC*>(CreateEntityByName("test_save_npc"));
		npc->KeyValue("targetname", name);
		npc->KeyValue("model", "models/npc_sample.mdl");
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(npc);
		return npc;
	}
	CBaseEntity* Thing(const char* className, const char* name)
	{
		CBaseEntity* thing = CreateEntityByName(className);
		thing->KeyValue("targetname", name);
		DispatchSpawn(thing);
		return thing;
	}
	// Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a failed
	// capture the returned save is not usable.
	HostSaveFile Capture()
	{
		HostSaveFile save;
		EXPECT_TRUE(TestHost().CaptureSave(save)) << TestHost().LastError();
		return save;
	}
	// Sends the save through its written form, so the file format is exercised too, then ends the
	// restore as a real load does. It swallows the log, so tests that read messages make these
	// calls themselves.
	void Reload(const HostSaveFile& save)
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().LoadGameFrom(WriteHostSaveFile(save), "test")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	// Gives null both when no entity has the name and when the one found is not a CSaveNPC, so
	// check it before use.
	CSaveNPC* Named(const char* name)
	{
		return dynamic_cast<CSaveNPC*>(gEntList.FindEntityByName(nullptr, name));
	}
	static int Global(int local) { return CAI_BaseNPC::AccessClassScheduleIdSpaceDirect().ConditionLocalToGlobal(local); }
	// The debug bits are static and outlive the level. Without this, the test that switches the AI
	// off would leave it off for the tests after it.
	void TearDown() override
	{
		CAI_BaseNPC::m_nDebugBits = 0;
		EntityLevelTest::TearDown();
	}
};
} // namespace

TEST_F(NPCSaveTest, AScheduleAndItsConditionsComeBackByName)
{
	CSaveNPC* npc = Spawn("alice");
	TestHost().RunTicks(10);
	ASSERT_TRUE(npc->IsCurSchedule(SCHED_IDLE_STAND));
	const int task = npc->ScheduleState().iCurTask;
	npc->SetCondition(COND_HEAR_DANGER);
	npc->SetIgnored(Global(COND_SEE_FEAR));
	npc->SetFailure(FAIL_CUSTOM_TEXT);

	Reload(Capture());
	CSaveNPC* restored = Named("alice");
	ASSERT_NE(restored, nullptr);
	ASSERT_NE(restored->GetCurSchedule(), nullptr) << "same task list, so it resumes";
	EXPECT_STREQ(restored->GetCurSchedule()->GetName(), "SCHED_IDLE_STAND");
	EXPECT_EQ(restored->ScheduleState().iCurTask, task);
	// Checked before any tick runs, because the next think gathers conditions afresh and would
	// clear this one.
	EXPECT_TRUE(restored->HasCondition(COND_HEAR_DANGER));
	EXPECT_TRUE(restored->IsIgnored(Global(COND_SEE_FEAR)));
	// Guards against a lost mask: since it is inverted, one that came back as all zeros would
	// ignore every condition, and the check above would still pass.
	EXPECT_FALSE(restored->IsIgnored(Global(COND_SEE_HATE)));
	EXPECT_EQ(restored->ScheduleState().taskFailureCode, 1) << "a text failure comes back as code 1";
	EXPECT_EQ(CAI_BaseNPC::m_nDebugBits & bits_debugDisableAI, 0) << "the network counts as loaded";
	TestHost().RunTicks(10);
	EXPECT_TRUE(restored->IsCurSchedule(SCHED_IDLE_STAND)) << "resumed; with no client near, hearing is cleared";
}

// A game saved with NPCs and loaded where the graph has no nodes (its file gone, so nothing is loaded)
// switches the AI off with the three console lines.
TEST_F(NPCSaveTest, ASaveLoadedIntoAGraphWithoutNodesDisablesTheAI)
{
	Spawn("carol");
	TestHost().RunTicks(10);
	const HostSaveFile save = Capture();
	// Removed only after the capture, so the save comes from a level with a working graph and only
	// the load lacks it. SetUp of a later test builds the file again.
	filesystem->RemoveFile("maps/graphs/tests/npc_saves.ain", "MOD");
	// Developer level 0 shows that the error is printed without developer messages switched on.
	DeveloperLevel developer(0);
	qv::LogCapture log;
	ASSERT_TRUE(TestHost().LoadGameFrom(WriteHostSaveFile(save), "test")) << TestHost().LastError();
	CServerGameDLL::EndRestoreEntities();
	EXPECT_TRUE(log.Contains("***\nERROR: Loaded save game with no node graph. Load map and build node graph "
							 "first!\n***\n"))
		<< log.Text();
	EXPECT_NE(CAI_BaseNPC::m_nDebugBits & bits_debugDisableAI, 0);
}

TEST_F(NPCSaveTest, AScheduleThatCannotResumeIsDiscarded)
{
	// The first row is the control: with an enemy and a target that are both saved, the schedule
	// must resume, so the other rows fail to resume only for the reason they name.
	struct
	{
		const char* what;
		const char* enemyClass;  // null: none
		const char* targetClass; // null: none
		bool tamperCrc;
		bool resumes;
	} cases[] = {
		{"nothing gone", "test_saved_thing", "test_saved_thing", false, true},
		{"the enemy is gone", "test_unsaved_thing", nullptr, false, false},
		{"the target is gone", nullptr, "test_unsaved_thing", false, false},
		{"the task list changed", nullptr, nullptr, true, false},
	};
	for (const auto& c : cases)
	{
		CSaveNPC* npc = Spawn("bob");
		TestHost().RunTicks(10);
		ASSERT_NE(npc->GetCurSchedule(), nullptr) << c.what;
		if (c.enemyClass)
			npc->SetEnemy(Thing(c.enemyClass, "enemy"), false);
		if (c.targetClass)
			npc->SetTarget(Thing(c.targetClass, "target"));
		HostSaveFile save = Capture();
		if (c.tamperCrc)
		{
			// The saved checksum no longer matches the task list compiled now.
			const uint32_t crc = AI_TaskListCrc(npc->GetCurSchedule());
			// Lowest byte first, as the save holds it: 0xb49acb21 would be searched for as 21 cb
			// 9a b4. Flipping the lowest bit of the first byte found makes it 20, so the checksums
			// differ.
			const char bytes[4] = {static_cast<char>(crc), static_cast<char>(crc >> 8), static_cast<char>(crc >> 16),
								   static_cast<char>(crc >> 24)};
			auto at = std::search(save.buffer.begin(), save.buffer.end(), bytes, bytes + 4);
			ASSERT_NE(at, save.buffer.end()) << c.what;
			*at ^= 1;
		}
		Reload(save);
		CSaveNPC* restored = Named("bob");
		ASSERT_NE(restored, nullptr) << c.what;
		EXPECT_EQ(restored->GetCurSchedule() != nullptr, c.resumes) << c.what;
		if (!c.resumes)
		{
			// Looked at before any tick, while the reset left by dropping the schedule is still
			// there.
			EXPECT_EQ(restored->GetActivity(), ACT_RESET) << c.what;
		}
		// A fresh level for each row, so that the name "bob" finds one NPC only.
		TestHost().EndLevel();
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().StartLevel(kLevel));
	}
}

TEST_F(NPCSaveTest, TheTaskListChecksumIsOverLittleEndianIdsAndArguments)
{
	// SCHED_IDLE_STAND: TASK_STOP_MOVING 0, TASK_SET_ACTIVITY ACT_IDLE, TASK_WAIT 5, TASK_WAIT_PVS 0.
	const CAI_Schedule* stand = g_AI_SchedulesManager.GetScheduleByName("SCHED_IDLE_STAND");
	// The expected checksum is a constant on purpose: if a task id or the byte layout changed,
	// saves already made would no longer match and their schedules would be dropped.
	ASSERT_NE(stand, nullptr);
	ASSERT_EQ(stand->NumTasks(), 4);
	// Ids 116, 86, 2, 6 and arguments 0, 1, 5, 0 as 32 bytes, checked against an independent CRC-32.
	EXPECT_EQ(AI_TaskListCrc(stand), 0xb49acb21u);
}

TEST_F(NPCSaveTest, TheEnemyItsUnreachableEntriesAndALockedSoundComeBack)
{
	CSaveNPC* hunter = Spawn("hunter");
	CSaveNPC* quarry = Spawn("quarry");
	quarry->SetAbsOrigin(Vector(200, 0, 0));
	TestHost().RunTicks(3);
	hunter->SetEnemy(quarry);
	hunter->RememberUnreachable(quarry);
	CSoundEnt::InsertSound(SOUND_COMBAT, Vector(100, 0, 0), 500, 5.0f);
	// Listening comes first because the lock picks from the sounds the NPC has heard.
	hunter->GetSenses()->Listen();
	hunter->LockBestSound();

	Reload(Capture());
	CSaveNPC* restored = Named("hunter");
	CSaveNPC* restoredQuarry = Named("quarry");
	ASSERT_NE(restored, nullptr);
	ASSERT_NE(restoredQuarry, nullptr);
	// Compared with the quarry found after the load, since the pointer from before it no longer
	// names a live entity.
	EXPECT_EQ(restored->GetEnemy(), restoredQuarry);
	EXPECT_TRUE(restored->IsUnreachable(restoredQuarry));
	CSound* locked = restored->GetBestSound();
	ASSERT_NE(locked, nullptr);
	EXPECT_EQ(locked->SoundType(), SOUND_COMBAT);
	EXPECT_EQ(locked->GetSoundOrigin(), Vector(100, 0, 0));
}

TEST_F(NPCSaveTest, WhatBlocksTheEnemyTheDoorBeingOpenedAndTheNextGroundCheckComeBack)
{
	CSaveNPC* npc = Spawn("blocked");
	Thing("test_saved_thing", "pillar");
	Thing("test_saved_thing", "door");
	TestHost().RunTicks(3);
	npc->SetEnemyOccluder(gEntList.FindEntityByName(nullptr, "pillar"));
	npc->SetOpeningDoor(gEntList.FindEntityByName(nullptr, "door"));
	// Far enough ahead that the check cannot come due during the test.
	const float nextCheck = g_engineGlobals->curtime + 30.0f;
	npc->SetNextGroundCheck(nextCheck);

	Reload(Capture());
	CSaveNPC* restored = Named("blocked");
	ASSERT_NE(restored, nullptr);
	CBaseEntity* pillar = gEntList.FindEntityByName(nullptr, "pillar");
	ASSERT_NE(pillar, nullptr);
	EXPECT_EQ(restored->GetEnemyOccluder(), pillar);
	CBaseEntity* door = gEntList.FindEntityByName(nullptr, "door");
	ASSERT_NE(door, nullptr);
	EXPECT_EQ(restored->OpeningDoor(), door);
	// An absolute time is compared, so a timer that merely started over at the load would fail.
	EXPECT_NEAR(restored->NextGroundCheck(), nextCheck, 0.01f);
}

TEST_F(NPCSaveTest, StatesADamagedSaveGivesOutOfRangeBecomeTheirSpawnValues)
{
	// 1929379843 is what a damaged save once gave an NPC as its state; -5 lies below every range.
	for (const int32_t impossible : {1929379843, -5})
	{
		CSaveNPC* npc = Spawn("damaged");
		TestHost().RunTicks(3);
		npc->SetImpossibleStates(impossible);
		HostSaveFile save = Capture();
		// The load removes this NPC, which reads its state on the way out: only the save is damaged.
		npc->SetRawStates(NPC_STATE_IDLE, NPC_STATE_IDLE);

		DeveloperLevel developer(1);
		qv::LogCapture log;
		// Loaded without Reload(), whose own capture would keep the warnings from this log.
		ASSERT_TRUE(TestHost().LoadGameFrom(WriteHostSaveFile(save), "test")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
		CSaveNPC* restored = Named("damaged");
		ASSERT_NE(restored, nullptr);
		EXPECT_EQ(restored->RawState(), NPC_STATE_NONE) << impossible;
		EXPECT_EQ(restored->m_IdealNPCState, NPC_STATE_IDLE) << impossible;
		EXPECT_EQ(restored->Efficiency(), AIE_NORMAL) << impossible;
		EXPECT_EQ(restored->GetMoveEfficiency(), AIME_NORMAL) << impossible;
		EXPECT_EQ(restored->GetSleepState(), AISS_AWAKE) << impossible;
		EXPECT_EQ(restored->ScriptState(), SCRIPT_PLAYING) << impossible;
		EXPECT_EQ(restored->GetIdealActivity(), 0) << impossible;
		EXPECT_EQ(restored->GetLifeState(), LIFESTATE_ALIVE) << impossible;
		EXPECT_EQ(restored->GetTakeDamage(), DAMAGEABLE_NO) << impossible;
		EXPECT_EQ(restored->GetMoveType(), MOVETYPE_NONE) << impossible;
		EXPECT_EQ(restored->GetMoveCollide(), COLLIDEMODE_DEFAULT) << impossible;
		// The warning names the NPC, the field, the bad value and its replacement, so a row with
		// -5 expects "damaged: restored m_NPCState -5 is out of range (0..7); it becomes 0".
		const std::string expected = "damaged: restored m_NPCState " + std::to_string(impossible) +
									 " is out of range (0..7); it becomes 0";
		EXPECT_NE(log.Warnings().find(expected), std::string::npos) << log.Warnings();
		EXPECT_NE(log.Warnings().find("restored m_MoveType"), std::string::npos) << log.Warnings();
		// A few thinks show that the NPC can run on with the replaced values.
		TestHost().RunTicks(3);
		TestHost().EndLevel();
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().StartLevel(kLevel));
	}
}

TEST_F(NPCSaveTest, AnNPCWhoseSavedStateIsOutOfRangePicksItsStateAgainAndRunsOn)
{
	// The state alone damaged, and with it an ideal state that is damaged too or that names no state.
	const struct
	{
		int32_t state;
		int32_t ideal;
	} rows[] = {{1929379843, NPC_STATE_IDLE}, {-5, 1929379843}, {NPC_STATE_DEAD + 1, NPC_STATE_NONE}};
	// The three rows pair a bad state with a good ideal state, with a bad one, and with
	// NPC_STATE_NONE, which is in range but gives the NPC nothing to change to. NPC_STATE_DEAD + 1
	// lies just past the top of the range.
	for (const auto& row : rows)
	{
		SCOPED_TRACE(std::to_string(row.state) + " " + std::to_string(row.ideal));
		CSaveNPC* npc = Spawn("stray");
		TestHost().RunTicks(3);
		ASSERT_EQ(npc->GetState(), NPC_STATE_IDLE);
		npc->SetRawStates(row.state, row.ideal);
		HostSaveFile save = Capture();
		npc->SetRawStates(NPC_STATE_IDLE, NPC_STATE_IDLE); // only the save is damaged

		DeveloperLevel developer(1);
		qv::LogCapture log;
		ASSERT_TRUE(TestHost().LoadGameFrom(WriteHostSaveFile(save), "test")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
		const std::string expected = "stray: restored m_NPCState " + std::to_string(row.state) +
									 " is out of range (0..7); it becomes 0";
		EXPECT_NE(log.Warnings().find(expected), std::string::npos) << log.Warnings();

		// The state comes back as 0, so the NPC needs some thinks to choose one again before it is
		// checked.
		TestHost().RunTicks(30);
		CSaveNPC* restored = Named("stray");
		ASSERT_NE(restored, nullptr);
		EXPECT_EQ(restored->GetState(), NPC_STATE_IDLE);
		EXPECT_EQ(restored->m_IdealNPCState, NPC_STATE_IDLE);
		ASSERT_NE(restored->GetCurSchedule(), nullptr);
		// Idle alone would not be enough: an NPC stuck in the fail schedule could also report it.
		EXPECT_STRNE(restored->GetCurSchedule()->GetName(), "SCHED_FAIL");
		TestHost().EndLevel();
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().StartLevel(kLevel));
	}
}

TEST_F(NPCSaveTest, TheActivityStoredPathAmmoAndMonitorFieldsComeBack)
{
	CSaveNPC* npc = Spawn("keeper");
	Thing("test_saved_thing", "path_target");
	TestHost().RunTicks(3);
	CBaseEntity* target = gEntList.FindEntityByName(nullptr, "path_target");
	npc->SetLaterFields(target);
	const float timerNext = npc->EnemyPosTimerNext();
	// Checks the setter against the checker before saving, so a failure after the load can be
	// blamed on the save.
	ASSERT_TRUE(npc->LaterFieldsAre(target, timerNext));

	Reload(Capture());
	CSaveNPC* restored = Named("keeper");
	ASSERT_NE(restored, nullptr);
	// The target is looked up again because the handle must now lead to the restored entity.
	EXPECT_TRUE(restored->LaterFieldsAre(gEntList.FindEntityByName(nullptr, "path_target"), timerNext));
}

TEST_F(NPCSaveTest, ItsHullComesBackWithTheGame)
{
	CSaveNPC* npc = Spawn("small");
	TestHost().RunTicks(3);
	// Set after spawning and with no tick before the capture, so this is the value the save has to
	// carry.
	npc->SetHullType(HULL_TINY);

	Reload(Capture());
	CSaveNPC* restored = Named("small");
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(restored->GetHullType(), HULL_TINY);
}

TEST_F(NPCSaveTest, ASaveMadeBeforeTheLaterFieldsKeepsTheirConstructionValues)
{
	CSaveNPC* npc = Spawn("elder");
	Thing("test_saved_thing", "path_target");
	Thing("test_saved_thing", "door");
	Thing("test_saved_thing", "pillar");
	TestHost().RunTicks(3);
	npc->SetLaterFields(gEntList.FindEntityByName(nullptr, "path_target"));
	npc->SetOpeningDoor(gEntList.FindEntityByName(nullptr, "door"));
	npc->SetNextGroundCheck(g_engineGlobals->curtime + 30.0f);
	npc->SetEnemyOccluder(gEntList.FindEntityByName(nullptr, "pillar"));
	// Makes sure there is something to lose; with all fields at their construction values the
	// check after the load would prove nothing.
	ASSERT_NE(npc->LaterFieldsOffConstruction(), "");

	// Declared outside the block so that it outlives the narrowed table. The full table is back
	// before Reload, so the load looks for fields that the save does not hold.
	HostSaveFile save;
	{
		CTableWithout older(npc->GetDataDescMap(),
							{"m_translatedActivity", "m_IdealTranslatedActivity", "m_IdealWeaponActivity",
							 "m_UpdateEnemyPosTimer", "m_hOpeningDoor", "m_CheckOnGroundTimer", "m_cAmmoLoaded",
							 "m_hStoredPathTarget", "m_vecStoredPathGoal", "m_nStoredPathType", "m_fStoredPathFlags"});
		ASSERT_EQ(older.Dropped(), 11) << "a field was renamed";
		save = Capture();
	}
	Reload(save);
	CSaveNPC* restored = Named("elder");
	ASSERT_NE(restored, nullptr);
	// The eleven names dropped above are the same eleven that LaterFieldsOffConstruction checks; a
	// field added to one list belongs in the other too.
	EXPECT_EQ(restored->LaterFieldsOffConstruction(), "");
	EXPECT_EQ(restored->GetEnemyOccluder(), gEntList.FindEntityByName(nullptr, "pillar"))
		<< "the fields the older save holds still come back";
	EXPECT_NE(restored->GetCurSchedule(), nullptr) << "and its schedule resumes";
}
