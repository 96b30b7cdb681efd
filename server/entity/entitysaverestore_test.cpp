// The entity block through the host: restore order, globals, entities that are
// not saved, think contexts and callbacks, and level transitions.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/engine/globalvars.h"
#include "platform/engine/server_game_library.h"
#include "platform/engine/saverestoredata.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_savefile.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entity/entitysaverestore.h"
#include "server/entity/globalstate.h"
#include "shared/entity/isaverestore.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_game.h"
#include "server/entry/gamestringpool.h"
#include "server/player/player.h"

namespace
{
// Notes, while its own data is read, whether the entity it points at already exists.
class CSaveProbe : public CTestEntity
{
public:
	QV_CLASS(CSaveProbe, CTestEntity);
	DATA_DECLARE();

	// The base call comes first, because the handle holds its saved value only once this entity's
	// data has been read. Asking any later, after the load, could not show whether the target
	// existed at this moment.
	int Restore(IRestore& restore) override
	{
		int result = BaseClass::Restore(restore);
		m_bLaterResolvedInRestore = m_hLater.Get() != nullptr;
		return result;
	}

	EHANDLE m_hLater;
	// Left out of the data table below, so a restored probe starts at false and turns true only if
	// its own Restore found the target.
	bool m_bLaterResolvedInRestore = false;
};

class CDontSave : public CTestEntity
{
public:
	QV_CLASS(CDontSave, CTestEntity);
	int ObjectCaps() override { return BaseClass::ObjectCaps() | CAPS_DONT_SAVE; }
};

// Callbacks of every kind, in the default think and in a named context.
class CSaveThinker : public CTestEntity
{
public:
	QV_CLASS(CSaveThinker, CTestEntity);
	DATA_DECLARE();

	// Adds an event such as "thinker:tick@25", which ties each call to the tick it ran in. The
	// prefix is m_tag, so the tag has to be set before the ticks run.
	void Tick() { EntityEvents().push_back(m_tag + ":tick@" + std::to_string(g_engineGlobals->tickcount)); }
	void Tock() { EntityEvents().push_back(m_tag + ":tock@" + std::to_string(g_engineGlobals->tickcount)); }
	// Has no line in the function table, so there is no name to save a pointer to it under.
	void Unnamed() {}
	void Touched(CBaseEntity*) {}
	void Used(CBaseEntity*, CBaseEntity*, UseMode, float) {}
};
} // namespace

namespace
{
// Writes a block of the given size ahead of its own data.
class CBulkySaver : public CTestEntity
{
public:
	QV_CLASS(CBulkySaver, CTestEntity);
	// The extra block goes out before the entity's normal data, and its size is m_bytes. A test
	// can thus push a save past a limit without needing a large level.
	int Save(ISave& save) override
	{
		std::string bulk(static_cast<size_t>(m_bytes), 'b');
		save.StartBlock("bulk");
		save.WriteData(bulk.data(), m_bytes);
		save.EndBlock();
		return BaseClass::Save(save);
	}
	int m_bytes = 0;
};
} // namespace

DATA_BEGIN(CSaveProbe)
DATA_FIELD(m_hLater, FIELD_EHANDLE)
DATA_END()

DATA_BEGIN(CSaveThinker)
DATA_THINKFUNC(Tick)
DATA_THINKFUNC(Tock)
DATA_ENTITYFUNC(Touched)
DATA_USEFUNC(Used)
DATA_END()

QV_ENTITY_FACTORY(test_save_probe, CSaveProbe);
QV_ENTITY_FACTORY(test_dont_save, CDontSave);
QV_ENTITY_FACTORY(test_save_thinker, CSaveThinker);
QV_ENTITY_FACTORY(test_bulky_saver, CBulkySaver);

namespace
{
TEST(FunctionNames, TheMostDerivedTableThatHoldsAFunctionNamesIt)
{
	datadesc_t* map = &CSaveThinker::m_DataMap;
	// The cast to a CBaseEntity member pointer gives functions of the derived and the base class
	// one common type, the same one the think callbacks are stored as.
	const auto tick = ToInputFunc(static_cast<void (CBaseEntity::*)()>(&CSaveThinker::Tick));
	const auto remove = ToInputFunc(static_cast<void (CBaseEntity::*)()>(&CBaseEntity::SUB_Remove));
	const auto unnamed = ToInputFunc(static_cast<void (CBaseEntity::*)()>(&CSaveThinker::Unnamed));
	EXPECT_STREQ(FunctionNameFromDescription(map, tick), "Tick");
	EXPECT_STREQ(FunctionNameFromDescription(map, remove), "SUB_Remove") << "held only by a base table";
	EXPECT_EQ(FunctionNameFromDescription(map, unnamed), nullptr);
	// EXPECT_EQ on two C strings compares the pointers, so both functions must answer the very
	// same string, not just equal text.
	EXPECT_EQ(UTIL_FunctionToName(map, tick), FunctionNameFromDescription(map, tick));
}

class EntitySaveTest : public EntityLevelTest
{
protected:
	// A failed capture is reported with EXPECT, since ASSERT cannot be used in a function that
	// returns a value. The caller then goes on with whatever the save holds.
	HostSaveFile Capture()
	{
		HostSaveFile save;
		EXPECT_TRUE(TestHost().CaptureSave(save)) << TestHost().LastError();
		return save;
	}
	// Loads the save as a new level; the restore ends as a client's arrival would end it.
	void Reload(const HostSaveFile& save)
	{
		// ASSERT leaves this helper alone, not the test that called it, so callers still check the
		// entities they look up. Pointers taken before the call belong to the old level and must
		// not be used after it.
		ASSERT_TRUE(TestHost().LoadGameFrom(WriteHostSaveFile(save), "test")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
		// Drops what was noted before and during the load, so a later comparison sees just the
		// events of ticks run afterwards.
		EntityEvents().clear();
	}
	// Null both when no entity has the name and when the first one found is not a T.
	template <class T> T* Named(const char* name) { return dynamic_cast<T*>(gEntList.FindEntityByName(nullptr, name)); }
	int CountClass(const char* className)
	{
		int count = 0;
		// Each search starts after the entity found last; passing null again would find the first
		// one for ever.
		for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, className); e;
			 e = gEntList.FindEntityByClassname(e, className))
			++count;
		return count;
	}
};

TEST_F(EntitySaveTest, EveryEntityExistsBeforeTheOthersReadTheirData)
{
	// The probe is made before its target. A restore that made and read entities one by one in
	// that order would find the handle still empty.
	CSaveProbe* first = static_cast<CSaveProbe*>(CreateTestEntity("first", "test_save_probe"));
	CTestEntity* later = CreateTestEntity("later");
	first->m_hLater = later;
	CreateTestEntity("gone", "test_dont_save");
	// Kept as a number, because the entity itself does not outlive the reload.
	int laterIndex = later->entindex();

	qv::LogCapture quiet;
	Reload(Capture());
	CSaveProbe* restored = Named<CSaveProbe>("first");
	ASSERT_NE(restored, nullptr);
	EXPECT_TRUE(restored->m_bLaterResolvedInRestore);
	ASSERT_NE(restored->m_hLater.Get(), nullptr);
	EXPECT_EQ(restored->m_hLater->entindex(), laterIndex) << "entities come back into the same edicts";
	EXPECT_EQ(CountClass("test_dont_save"), 0) << "an entity that is not saved is not made again";
}

TEST_F(EntitySaveTest, ASaveTheGameCouldNotCompleteIsNotWritten)
{
	struct
	{
		// 70000 is over the 65535 bytes a block may hold. The second size, 3145728, is over that
		// limit too, yet the buffer overflow is the reason that must be reported.
		int bytes;
		const char* why;
	} cases[] = {{70000, "a block of the save held more than 65535 bytes"},
				 {3 * 1024 * 1024, "the game's save buffer overflowed"}};
	CBulkySaver* bulky = static_cast<CBulkySaver*>(CreateTestEntity("bulky", "test_bulky_saver"));
	std::string path = TestHost().SavePath("qvtest_failed");
	for (const auto& c : cases)
	{
		bulky->m_bytes = c.bytes;
		// Removes a file left by an earlier run, which would otherwise look like one written by
		// the failed save.
		remove(path.c_str());
		qv::LogCapture log;
		EXPECT_FALSE(TestHost().SaveGame("qvtest_failed"));
		EXPECT_EQ(TestHost().LastError(), std::string("save qvtest_failed not written: ") + c.why);
		FILE* file = fopen(path.c_str(), "rb");
		EXPECT_EQ(file, nullptr) << "no file is written";
		if (file)
			fclose(file);
	}
}

TEST_F(EntitySaveTest, GlobalStateDecidesWhatARestoredGlobalEntityBecomes)
{
	struct
	{
		// One row for each outcome: a dead global is removed, one owned by another level goes
		// dormant, one owned by this level stays awake, and one missing from the table is reported
		// and added. The state in the last row is never used, as a null level skips
		// GlobalEntity_Add.
		const char* name;
		const char* level; // null: the global is not in the table
		GLOBALESTATE state;
	} cases[] = {{"doomed", "office1", GLOBAL_DEAD},
				 {"visitor", "elsewhere", GLOBAL_ON},
				 {"homebody", "office1", GLOBAL_ON},
				 {"stray", nullptr, GLOBAL_OFF}};
	// The global table is shared state, so entries from elsewhere could change an outcome; it is
	// emptied again further down for the same reason.
	ResetGlobalState();
	for (const auto& c : cases)
	{
		CTestEntity* entity = CreateTestEntity(c.name);
		entity->m_iGlobalname = AllocPooledString(c.name);
		if (c.level)
			GlobalEntity_Add(c.name, c.level, c.state);
	}
	qv::LogCapture log;
	Reload(Capture());
	EXPECT_EQ(Named<CTestEntity>("doomed"), nullptr) << "a dead global is removed";
	ASSERT_NE(Named<CTestEntity>("visitor"), nullptr);
	EXPECT_TRUE(Named<CTestEntity>("visitor")->IsDormant()) << "another level owns it";
	ASSERT_NE(Named<CTestEntity>("homebody"), nullptr);
	EXPECT_FALSE(Named<CTestEntity>("homebody")->IsDormant());
	EXPECT_TRUE(log.Contains("Global Entity stray (test_entity) not in table!!!\n")) << log.Text();
	// The test never added "stray", so a valid index here means the restore entered it, and
	// entered it as on.
	int stray = GlobalEntity_GetIndex("stray");
	EXPECT_GE(stray, 0);
	EXPECT_EQ(GlobalEntity_GetState(stray), GLOBAL_ON);
	ResetGlobalState();

	// A global of another class is refused, and said so at every developer level.
	CTestEntity* other = CreateTestEntity("other");
	other->m_iGlobalname = AllocPooledString("shared_global");
	log.Clear();
	// The global name matches "other", but its class is test_entity and not prop_door, so the
	// answer is null plus a message.
	EXPECT_EQ(FindGlobalEntity(AllocPooledString("prop_door"), AllocPooledString("shared_global")), nullptr);
	EXPECT_TRUE(log.Contains("Global entity found shared_global, wrong class test_entity [expects class prop_door]\n"))
		<< log.Text();
	// The global name is matched without regard to case.
	EXPECT_EQ(FindGlobalEntity(AllocPooledString("test_entity"), AllocPooledString("SHARED_GLOBAL")), other);
}

TEST_F(EntitySaveTest, CallbacksThinkContextsAndResponseContextsComeBack)
{
	CSaveThinker* thinker = static_cast<CSaveThinker*>(CreateTestEntity("thinker", "test_save_thinker"));
	RunTicks(10);
	float now = g_engineGlobals->curtime;
	thinker->SetThink(&CSaveThinker::Tick);
	thinker->SetNextThink(now + 0.15f);
	thinker->SetThink(&CSaveThinker::Tock, now + 0.3f, "clock");
	// The context is stored even with no think time and no saveable callback, which is why two
	// contexts are expected after the load.
	thinker->SetThink(&CSaveThinker::Unnamed, 0.0f, "unnamed"); // not in the function table
	thinker->SetTouch(&CSaveThinker::Touched);
	thinker->SetUse(&CSaveThinker::Used);
	thinker->AddContext("mood:calm,weather:rain");
	// The ticks are read before the save and compared as whole numbers, which avoids any rounding
	// in the think times.
	int tickNext = thinker->GetNextThinkTick();
	int tickClock = thinker->GetNextThinkTick("clock");

	// Opened before Capture, since the message about the unnamed callback comes from saving, not
	// from loading.
	qv::LogCapture log;
	HostSaveFile save = Capture();
	EXPECT_TRUE(log.Contains("Invalid function pointer in entity!\n"));
	// Saved from the base time's tick, the thinks come back at the ticks they were saved for.
	Reload(save);
	CSaveThinker* restored = Named<CSaveThinker>("thinker");
	ASSERT_NE(restored, nullptr);
	// The expected events start with this tag, so it is set before RunTicks.
	restored->m_tag = "thinker";
	EXPECT_EQ(restored->GetThink(), static_cast<BASEPTR>(&CSaveThinker::Tick));
	EXPECT_EQ(restored->m_pfnTouch, static_cast<ENTITYFUNCPTR>(&CSaveThinker::Touched));
	EXPECT_EQ(restored->m_pfnUse, static_cast<USEPTR>(&CSaveThinker::Used));
	ASSERT_EQ(restored->ThinkContextCount(), 2);
	// Contexts keep the order they were set in: "clock" is 0 and "unnamed" is 1.
	EXPECT_EQ(restored->m_aThinkFunctions[0].m_pfnThink, static_cast<BASEPTR>(&CSaveThinker::Tock));
	EXPECT_EQ(restored->m_aThinkFunctions[1].m_pfnThink, nullptr) << "a callback without a name comes back as none";
	EXPECT_EQ(restored->GetNextThinkTick(), tickNext);
	EXPECT_EQ(restored->GetNextThinkTick("clock"), tickClock);
	ASSERT_EQ(restored->GetContextCount(), 2);
	EXPECT_STREQ(restored->GetContextValue(restored->FindContextByName("weather")), "rain");

	// Enough ticks to pass the later think, due 0.3 seconds after the save's time. Comparing the
	// whole list also proves that neither think runs twice.
	RunTicks(35);
	std::vector<std::string> expected = {"thinker:tick@" + std::to_string(tickNext),
										 "thinker:tock@" + std::to_string(tickClock)};
	EXPECT_EQ(EntityEvents(), expected) << "both thinks run at their saved ticks";
}

// A transition, as the engine drives one: the old level's save is handed back in the new level,
// its entries marked for the move, and the marked entities are made again here.
TEST_F(EntitySaveTest, ATransitionMovesMergesAndSuppresses)
{
	ResetGlobalState();
	CTestEntity* traveller = CreateTestEntity("traveller");
	traveller->SetAbsOrigin(Vector(10, 20, 30));
	traveller->SetHealth(7);
	CTestEntity* stuck = CreateTestEntity("stuck");
	stuck->SetAbsOrigin(Vector(300, 300, 40));
	CTestEntity* liftA = CreateTestEntity("liftA");
	liftA->KeyValue("globalname", "lift");
	// The global name is set before the spawn. Nothing in this test calls GlobalEntity_Add, yet
	// liftB spawns dormant below, so spawning liftA is what makes "lift" known as belonging to the
	// old level.
	ASSERT_EQ(DispatchSpawn(liftA), 0);
	liftA->SetHealth(55);
	CTestEntity* stay = CreateTestEntity("stay");
	struct
	{
		// Edict numbers rather than pointers, because the entities are gone once the level ends.
		// Bit 1 matches the level mask passed to CreateEntityTransitionList; 0 leaves the entry
		// unmarked.
		int edict;
		int flags;
	} marks[] = {{traveller->entindex(), 1},
				 {stuck->entindex(), 1},
				 {liftA->entindex(), 1 | static_cast<int>(FENTTABLE_GLOBAL)},
				 {stay->entindex(), 0}};

	qv::LogCapture log;
	HostSaveFile save = Capture();
	TestHost().EndLevel();
	ASSERT_TRUE(TestHost().StartLevel("logic_demo"));
	// The copy of the global entity in this level waits, dormant, for its state.
	CTestEntity* liftB = CreateTestEntity("liftB");
	liftB->KeyValue("globalname", "lift");
	ASSERT_EQ(DispatchSpawn(liftB), 0);
	EXPECT_TRUE(liftB->IsDormant());
	// Solid where "stuck" would arrive.
	TestHost().EngineTrace().LoadWorld("transition.world", "390 290 30 410 310 50 1\n");

	CSaveRestoreData* data = TestHost().OpenSavedState(save);
	ASSERT_NE(data, nullptr);
	// The headers must be read first, from their own offset: they fill the table that the loops
	// below mark.
	data->SetPosition(save.headersAt);
	TestHost().Server()->ReadRestoreHeaders(data);
	for (int i = 0; i < data->tableCount; ++i)
	{
		for (const auto& mark : marks)
		{
			if (data->table[i].saveentityindex == mark.edict && mark.flags)
			{
				// Equality with the mark alone also shows that the entry had no flags set before.
				EXPECT_EQ(SetEntityTableFlags(data, i, mark.flags), mark.flags);
			}
		}
	}
	// tableCount is one past the last entry, the smallest index that is too large.
	EXPECT_EQ(SetEntityTableFlags(data, data->tableCount, 1), 0);
	// The offset is added to saved origins: (10, 20, 30) becomes (110, 20, 30), while "stuck" goes
	// from (300, 300, 40) to (400, 300, 40), the middle of the solid box loaded above.
	data->useLandmark = 1;
	data->landmarkOffset = Vector(100, 0, 0);
	// Two came: the traveller and the merged lift. The suppressed entity and the unmarked one are
	// not counted.
	EXPECT_EQ(TestHost().Server()->CreateEntityTransitionList(data, 1), 2);

	CTestEntity* moved = Named<CTestEntity>("traveller");
	ASSERT_NE(moved, nullptr);
	EXPECT_EQ(moved->GetAbsOrigin(), Vector(110, 20, 30)) << "placed by the new level's landmark";
	EXPECT_EQ(moved->GetHealth(), 7);
	EXPECT_EQ(Named<CTestEntity>("stuck"), nullptr) << "a moved entity inside solid is suppressed";
	EXPECT_EQ(Named<CTestEntity>("stay"), nullptr) << "an unmarked entity stays behind";
	// The name is part of the merged state, so this level's copy now answers to "liftA".
	EXPECT_EQ(Named<CTestEntity>("liftA"), liftB) << "the global's saved state went into this level's copy";
	EXPECT_EQ(liftB->GetHealth(), 55);
	EXPECT_FALSE(liftB->IsDormant());
	EXPECT_EQ(CountClass("test_entity"), 2) << "the traveller and the one lift";
	EXPECT_STREQ(GlobalEntity_GetMap(GlobalEntity_GetIndex("lift")), "logic_demo");

	// The same data restored again brings only what no transition brought already.
	const int travellerEdict = marks[0].edict;
	const int stayEdict = marks[3].edict;
	for (int i = 0; i < data->tableCount; ++i)
	{
		// A size of 0 makes the restore pass over an entry, which leaves the traveller and "stay"
		// as the two under test.
		if (data->table[i].saveentityindex != travellerEdict && data->table[i].saveentityindex != stayEdict)
			data->table[i].size = 0;
		if (data->table[i].saveentityindex == travellerEdict)
		{
			// The whole value is compared, so the level bit must be gone and the removed mark
			// alone must remain. That mark keeps the second restore from making another traveller.
			EXPECT_EQ(static_cast<uint32_t>(data->table[i].flags), FENTTABLE_REMOVED);
		}
	}
	// Reading the headers and the transition moved the position, so it is set back to the start of
	// the bodies before Restore.
	data->SetPosition(save.bodiesAt);
	TestHost().Server()->Restore(data, false);
	TestHost().FreeSaveData();
	EXPECT_NE(Named<CTestEntity>("stay"), nullptr);
	int travellers = 0;
	for (CBaseEntity* e = gEntList.FindEntityByName(nullptr, "traveller"); e;
		 e = gEntList.FindEntityByName(e, "traveller"))
		++travellers;
	EXPECT_EQ(travellers, 1);
	CServerGameDLL::EndRestoreEntities();
	ResetGlobalState();
}

// What no game writes but a damaged save can hold: each is skipped or mended with a message.
TEST_F(EntitySaveTest, DamagedEntriesAreSkippedWithAMessage)
{
	// The order matters: edicts[0] to edicts[3] follow it, and each index gets its own damage
	// below.
	const char* names[] = {"second_world", "far_away", "looped", "boxed"};
	int edicts[4];
	for (int i = 0; i < 4; ++i)
		edicts[i] = CreateTestEntity(names[i])->entindex();
	CTestEntity* looped = Named<CTestEntity>("looped");
	looped->m_pParent = Named<CTestEntity>("far_away"); // closed into a loop below
	CTestEntity* boxed = Named<CTestEntity>("boxed");
	{
		qv::LogCapture quiet;
		CBaseEntity::PrecacheModel("models/first.mdl"); // model index 0 counts as no model
		CBaseEntity::PrecacheModel("models/boxed.mdl");
	}
	boxed->m_ModelName = AllocPooledString("models/boxed.mdl");
	boxed->SetModelIndex(CBaseEntity::PrecacheModel("models/boxed.mdl"));
	// The minimum corner lies above the maximum one on all three axes.
	boxed->SetCollisionBounds(Vector(4, 4, 4), Vector(-4, -4, -4));
	HostSaveFile save = Capture();

	// The data is restored into the level that still holds the originals, so entries not under
	// test get size 0 and are not made a second time.
	CSaveRestoreData* data = TestHost().OpenSavedState(save);
	ASSERT_NE(data, nullptr);
	data->SetPosition(save.headersAt);
	TestHost().Server()->ReadRestoreHeaders(data);
	int loopedEntry = -1;
	for (int i = 0; i < data->tableCount; ++i)
	{
		entitytable_t& entry = data->table[i];
		if (entry.saveentityindex == edicts[0])
			entry.classname = AllocPooledString("worldspawn");
		else if (entry.saveentityindex == edicts[1])
			entry.location = data->m_nSize + 10;
		else if (entry.saveentityindex == edicts[2])
			loopedEntry = i;
		else if (entry.saveentityindex != edicts[3])
			entry.size = 0;
	}
	ASSERT_GE(loopedEntry, 0);
	// "looped" names itself as its logical parent: the id its handle to "far_away" was saved as is now its own.
	for (int i = 0; i < data->tableCount; ++i)
	{
		if (data->table[i].saveentityindex == edicts[1])
		{
			// The old holder gives the id up in the next step, so that it leads to one entry alone
			// and the parent handle of "looped" resolves to "looped" itself.
			data->table[loopedEntry].id = data->table[i].id;
			data->table[i].id = -7;
		}
	}

	qv::LogCapture log;
	data->SetPosition(save.bodiesAt);
	TestHost().Server()->Restore(data, false);
	TestHost().FreeSaveData();
	EXPECT_TRUE(log.Contains("is a second world; skipped\n")) << log.Text();
	EXPECT_TRUE(log.Contains("outside the " + std::to_string(save.buffer.size()) + " bytes saved; skipped\n"))
		<< log.Text();
	EXPECT_TRUE(log.Contains("Restore: looped (test_entity) is its own parent; the link is dropped\n")) << log.Text();
	EXPECT_TRUE(log.Contains("Restore: boxed (test_entity) has backwards bounds; its model's stand\n")) << log.Text();
	CServerGameDLL::EndRestoreEntities();
}

TEST_F(EntitySaveTest, PlayersComeBackIntoTheirClientsEdictWhenAsked)
{
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Player"));
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(player, nullptr);
	player->SetHealth(42);
	HostSaveFile save = Capture();

	// The loaded level brings the player back; the client then connects without being put in again.
	ASSERT_TRUE(TestHost().LoadGameFrom(WriteHostSaveFile(save), "test"));
	CBasePlayer* restored = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(restored, nullptr);
	EXPECT_TRUE(TestHost().Server()->IsRestoring());
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Player"));
	EXPECT_FALSE(TestHost().Server()->IsRestoring()) << "the client's arrival ends the restore";
	EXPECT_EQ(ToBasePlayer(CBaseEntity::FromEdictIndex(1)), restored) << "no second player was put in";
	EXPECT_EQ(restored->GetHealth(), 42);
	EXPECT_EQ(CountClass("player"), 1);

	// Without the create flag no player is made; an entry in a client's edict without the player bit says so.
	TestHost().EndLevel();
	ASSERT_TRUE(TestHost().StartLevel("office1"));
	// The pass without players has to run first: a player made by the other pass would still be in
	// the level and spoil the count of 0.
	for (bool createPlayers : {false, true})
	{
		// Opened anew for each pass, as the previous data has been freed and its table edited.
		CSaveRestoreData* data = TestHost().OpenSavedState(save);
		ASSERT_NE(data, nullptr);
		data->SetPosition(save.headersAt);
		TestHost().Server()->ReadRestoreHeaders(data);
		for (int i = 0; i < data->tableCount; ++i)
		{
			entitytable_t& entry = data->table[i];
			// Keeps the entry of the client's edict and clears just its player bit. The message is
			// expected in both passes, whether or not a player is then made.
			if (entry.edictindex != 1)
				entry.size = 0;
			else
				entry.flags &= ~static_cast<int>(FENTTABLE_PLAYER);
		}
		qv::LogCapture log;
		data->SetPosition(save.bodiesAt);
		TestHost().Server()->Restore(data, createPlayers);
		TestHost().FreeSaveData();
		EXPECT_TRUE(log.Contains("ENTITY IS NOT A PLAYER: ")) << log.Text();
		EXPECT_EQ(CountClass("player"), createPlayers ? 1 : 0);
	}
	CBasePlayer* made = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(made->GetHealth(), 42);
	// Restore was called directly here, with no client arriving afterwards, so the test ends the
	// restore itself.
	CServerGameDLL::EndRestoreEntities();
}
} // namespace
