/*
 * Checks the entity list on two levels. The slot tests drive a bare CBaseEntityList with fake
 * entities and look at serials, reuse and exhaustion. The level tests work on gEntList and follow
 * entities through creation, removal, cleanup and searches, reading the order of events from the
 * log that EntityEvents() returns. That log gathers across a test, so some tests clear it between
 * steps. The last tests cover the listeners, the watcher pairs and a console report.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine_server.h"
#include "platform/host/host_console.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/util.h"
#include "server/world/world.h"

namespace
{
// A bare handle entity, for the slot rules without any entity behaviour.
class CFakeHandleEntity final : public IHandleEntity
{
public:
	void SetRefHandle(const CHandleBase& handle) override { m_handle = handle; }
	const CHandleBase& GetRefHandle() const override { return m_handle; }
	CHandleBase m_handle;
};

// Turns found entities into names, so that a failed comparison prints readable text; a null entry
// reads "null".
std::vector<std::string> Names(const std::vector<CBaseEntity*>& entities)
{
	std::vector<std::string> names;
	for (CBaseEntity* e : entities)
		names.push_back(e ? e->GetDebugName() : "null");
	return names;
}
} // namespace

TEST(EntityListSlots, SerialsAdvanceOnRemovalAndWrap)
{
	CFakeHandleEntity a, b;
	CBaseEntityList list;
	// Forcing the serial to 32767, the highest that fits in 15 bits, puts the wrap a single
	// removal away.
	CHandleBase first = list.AddNetworkableEntity(&a, 5, 32767);
	EXPECT_EQ(first.GetEntryIndex(), 5);
	EXPECT_EQ(first.GetSerialNumber(), 32767);
	EXPECT_EQ(a.GetRefHandle(), first);
	EXPECT_EQ(list.LookupEntity(first), &a);

	list.RemoveEntity(first);
	// Removal resets the entity's own handle as well as the slot.
	EXPECT_FALSE(a.GetRefHandle().IsValid());
	EXPECT_EQ(list.LookupEntity(first), nullptr);
	CHandleBase second = list.AddNetworkableEntity(&b, 5);
	EXPECT_EQ(second.GetSerialNumber(), 0); // 32767 + 1 wraps
	// Slot 5 is occupied again, but the old handle carries serial 32767 and the slot now has 0, so
	// the lookup refuses it instead of returning b.
	EXPECT_EQ(list.LookupEntity(first), nullptr);
	EXPECT_EQ(list.LookupEntity(second), &b);
	EXPECT_EQ(list.LookupEntity(CHandleBase()), nullptr);
	list.RemoveEntity(second);
	list.RemoveEntity(second); // an empty slot does nothing
}

TEST(EntityListSlots, EdictlessSlotsComeFromAQueueAndRunOut)
{
	std::vector<CFakeHandleEntity> entities(MAX_EDICTS); // outlives the list, which forgets them last
	CBaseEntityList list;
	std::vector<int> slots;
	for (int i = 0; i < 3; ++i)
		slots.push_back(list.AddNonNetworkableEntity(&entities[i]).GetEntryIndex());
	EXPECT_EQ(slots, (std::vector<int>{2049, 2050, 2051}));

	// Slot 2049 goes to the back of the queue, so the next entity gets 2052 rather than the slot
	// just freed.
	list.RemoveEntity(entities[0].GetRefHandle());
	EXPECT_EQ(list.AddNonNetworkableEntity(&entities[3]).GetEntryIndex(), 2052);
	// The freed slot comes back only after every slot queued before it.
	int last = 0;
	// The first 2043 entities of this loop take slots 2053 to 4095, and the 2044th, the last, gets
	// 2049 back.
	for (int i = 4; i < MAX_EDICTS; ++i)
		last = list.AddNonNetworkableEntity(&entities[i]).GetEntryIndex();
	EXPECT_EQ(last, 2049);

	static CFakeHandleEntity extra;
	// Running out is fatal rather than answered with an invalid handle, so a caller that can do
	// without the entity has to ask HasFreeNonNetworkableSlot first.
	EXPECT_THROW(list.AddNonNetworkableEntity(&extra), qv::FatalError);
	// Occupying an edict slot twice would corrupt the lists.
	EXPECT_THROW(list.AddNetworkableEntity(&extra, 2048), qv::FatalError);
}

class EntityListTest : public EntityLevelTest
{
};

TEST_F(EntityListTest, RemovedEntityStaysUntilTheCleanupThenItsHandleDies)
{
	CTestEntity* door = CreateTestEntity("door");
	ASSERT_NE(door, nullptr);
	// The handle, slot and serial are kept for the checks after the cleanup, when the door pointer
	// must no longer be followed.
	EHANDLE handle = door;
	int slot = handle.GetEntryIndex();
	int serial = handle.GetSerialNumber();
	int entities = gEntList.NumberOfEntities();

	UTIL_Remove(door);
	UTIL_Remove(door); // marked already: queued once, removal callback once
	EXPECT_EQ(gEntList.DeleteListCount(), 1);
	// A marked entity still resolves through its handle until the list is emptied, so code holding
	// a handle has to test the mark itself.
	EXPECT_EQ(handle.Get(), door);
	EXPECT_EQ(EntityEvents(), (std::vector<std::string>{"door:remove"}));

	gEntList.CleanupDeleteList();
	EXPECT_EQ(handle.Get(), nullptr);
	EXPECT_EQ(gEntList.NumberOfEntities(), entities - 1);

	// The engine hands the freed edict out again; the handle there has the next serial.
	CTestEntity* next = CreateTestEntity("next");
	EHANDLE nextHandle = next;
	EXPECT_EQ(nextHandle.GetEntryIndex(), slot);
	// The mask keeps the expectation right when the serial was 32767 and wraps to 0.
	EXPECT_EQ(nextHandle.GetSerialNumber(), (serial + 1) & 0x7FFF);
	EXPECT_EQ(handle.Get(), nullptr);
	EXPECT_EQ(nextHandle.Get(), next);
}

TEST_F(EntityListTest, FrameEmptiesTheDeleteListAndDestructorsMayQueueMore)
{
	CTestEntity* a = CreateTestEntity("a");
	CTestEntity* b = CreateTestEntity("b");
	// The destructor of a queues b while the delete list is being emptied. One tick has to finish
	// both, so the cleanup must also take entries added during its own run.
	a->m_removeOnDestroy = b;
	UTIL_Remove(a);
	RunTicks(1);
	EXPECT_EQ(EntityEvents(), (std::vector<std::string>{"a:remove", "a:destroyed", "b:remove", "b:destroyed"}));
	EXPECT_EQ(gEntList.DeleteListCount(), 0);
}

TEST_F(EntityListTest, RemoveImmediateDeletesAtOnceUnlessLocked)
{
	CTestEntity* a = CreateTestEntity("a");
	UTIL_RemoveImmediate(a);
	EXPECT_EQ(EntityEvents(), (std::vector<std::string>{"a:remove", "a:destroyed"}));

	EntityEvents().clear();
	CTestEntity* b = CreateTestEntity("b");
	// While the lock is held, UTIL_RemoveImmediate falls back to the delete list: b is marked and
	// gets its removal callback at once, but its destructor waits for the cleanup.
	UTIL_DisableRemoveImmediate();
	UTIL_RemoveImmediate(b);
	UTIL_EnableRemoveImmediate();
	EXPECT_EQ(EntityEvents(), (std::vector<std::string>{"b:remove"}));
	gEntList.CleanupDeleteList();
	EXPECT_EQ(EntityEvents(), (std::vector<std::string>{"b:remove", "b:destroyed"}));
}

TEST_F(EntityListTest, LevelEndDeletesEvenEntitiesWhoseQueueEntryWasDropped)
{
	CTestEntity* a = CreateTestEntity("a");
	CreateTestEntity("b");
	UTIL_Remove(a);
	// Drops the queue entry but not the mark, leaving a marked with nothing queued to delete it.
	// Clear must find it by itself.
	EXPECT_EQ(gEntList.ResetDeleteList(), 1);
	gEntList.Clear();
	EXPECT_EQ(gEntList.NumberOfEntities(), 0);
	EXPECT_EQ(gEntList.FirstEnt(), nullptr);
	// a:remove appears once although a was removed before Clear, and both removal callbacks come
	// before the first destructor.
	EXPECT_EQ(EntityEvents(), (std::vector<std::string>{"a:remove", "b:remove", "a:destroyed", "b:destroyed"}));
}

TEST_F(EntityListTest, EdictlessEntitiesTakeUpperSlots)
{
	int entities = gEntList.NumberOfEntities();
	int edicts = gEntList.NumberOfEdicts();
	CBaseEntity* logical = CreateEntityByName("test_logical");
	ASSERT_NE(logical, nullptr);
	EXPECT_EQ(logical->edict(), nullptr);
	EXPECT_GT(logical->GetRefHandle().GetEntryIndex(), MAX_EDICTS);
	EXPECT_TRUE(logical->IsEFlagSet(EFLAG_SERVER_ONLY));

	CTestEntity* networked = CreateTestEntity("n");
	ASSERT_NE(networked->edict(), nullptr);
	EXPECT_EQ(networked->GetRefHandle().GetEntryIndex(), networked->entindex());
	EXPECT_EQ(CBaseEntity::FromEdict(networked->edict()), networked);
	// The edict holds only the low 10 bits of the serial: a serial of 1030 would appear there as
	// 6.
	EXPECT_EQ(networked->edict()->m_NetworkSerialNumber, networked->GetRefHandle().GetSerialNumber() & 0x3ff);
	EXPECT_EQ(gEntList.NumberOfEdicts(), edicts + 1);
	// Both new entities count as entities, but only the networked one raised the edict count.
	EXPECT_EQ(gEntList.NumberOfEntities(), entities + 2);
}

TEST_F(EntityListTest, NameSearchesWithWildcardsAndSpecialNames)
{
	qv::LogCapture log;
	CTestEntity* door = CreateTestEntity("door");
	CTestEntity* window = CreateTestEntity("window");
	CTestEntity* door1 = CreateTestEntity("door1");
	// The upper-case name shows that patterns ignore letter case.
	CTestEntity* door2 = CreateTestEntity("DOOR2");

	std::vector<CBaseEntity*> found;
	// Each result is passed back as the start, and the search goes on behind it, which is how
	// callers visit every match.
	for (CBaseEntity* e = gEntList.FindEntityByName(nullptr, "door*"); e; e = gEntList.FindEntityByName(e, "door*"))
		found.push_back(e);
	EXPECT_EQ(Names(found), (std::vector<std::string>{"door", "door1", "DOOR2"}));
	// The start itself is not considered, so door does not find itself, and door1 is no match for
	// the plain name.
	EXPECT_EQ(gEntList.FindEntityByName(door, "door"), nullptr); // no partial match without '*'
	EXPECT_EQ(gEntList.FindEntityByName(door, "*"), window) << "any name";
	EXPECT_EQ(gEntList.FindEntityByName(nullptr, ""), nullptr);
	EXPECT_EQ(gEntList.FindEntityByNameWithin(door, "door*", Vector(), 0.0f), door1);

	// door1 is passed as the activator and door2 as the searching entity, so the two special names
	// give different answers.
	EXPECT_EQ(gEntList.FindEntityByName(nullptr, "!activator", door1, door2), door1);
	EXPECT_EQ(gEntList.FindEntityByName(nullptr, "!ACTIVATOR", door1, door2), door1);
	// A special name names a single entity, so with any start the answer is null. Without this the
	// usual search loop would never end.
	EXPECT_EQ(gEntList.FindEntityByName(door, "!activator", door1, door2), nullptr);
	EXPECT_EQ(gEntList.FindEntityByName(nullptr, "!self", door1, door2), door2);
	EXPECT_EQ(log.Warnings(), "");
	EXPECT_EQ(gEntList.FindEntityByName(nullptr, "!bogus"), nullptr);
	EXPECT_EQ(log.Warnings(), "Invalid entity search name !bogus\n");

	// Class searches take patterns and ignore letter case too, and door is the first test entity
	// in the list.
	EXPECT_EQ(gEntList.FindEntityByClassname(nullptr, "TEST_ENT*"), door);
	EXPECT_EQ(gEntList.FindEntityByClassname(nullptr, "test_entity_b"), nullptr);
}

// Moving an entity to the end of the list (as a load does to keep the saved order) moves it for the
// plain-name search as much as for the walk and the patterns.
TEST_F(EntityListTest, AnEntityMovedToTheEndIsFoundLastByEverySearch)
{
	CTestEntity* first = CreateTestEntity("twin");
	CTestEntity* second = CreateTestEntity("twin");
	ASSERT_EQ(gEntList.FindEntityByName(nullptr, "twin"), first);
	// The order of the two twins is now second, first. The searches below must follow it, whether
	// they use the index of names or walk the list.
	gEntList.MoveToEnd(first->GetRefHandle());
	EXPECT_EQ(gEntList.FindEntityByName(nullptr, "twin"), second);
	EXPECT_EQ(gEntList.FindEntityByName(second, "twin"), first);
	EXPECT_EQ(gEntList.FindEntityByName(first, "twin"), nullptr);
	// A pattern is not looked up in the index, so this checks that the walk agrees with the
	// plain-name answers above.
	EXPECT_EQ(gEntList.FindEntityByName(nullptr, "twi*"), second);
}

TEST_F(EntityListTest, PositionSearchesPickTheNearestAndTheSphere)
{
	// Away from the level's own entities (its player start stands at the origin).
	const Vector here(1000, 0, 0);
	// The farther crate is created first, so a search that merely took the first match in the list
	// would return the wrong one.
	CTestEntity* far = CreateTestEntity("crate");
	CTestEntity* near = CreateTestEntity("crate");
	far->SetAbsOrigin(here + Vector(100, 0, 0));
	near->SetAbsOrigin(here + Vector(10, 0, 0));
	// The box reaches 4 units from the origin of near, so its closest face lies 10 - 4 = 6 units
	// from here. That is why the sphere of radius 7 below touches it and the one of radius 5 does
	// not.
	near->SetCollisionBounds(Vector(-4, -4, -4), Vector(4, 4, 4));

	// A radius of 0 means no limit: near is found although it is 10 units away.
	EXPECT_EQ(gEntList.FindEntityByNameNearest("crate", here, 0.0f), near);
	EXPECT_EQ(gEntList.FindEntityByNameNearest("crate", here, 5.0f), nullptr);
	// From this point far is 10 units away and near 80, so the answer turns round.
	EXPECT_EQ(gEntList.FindEntityByClassnameNearest("test_entity", here + Vector(90, 0, 0), 0.0f), far);
	EXPECT_EQ(gEntList.FindEntityByNameWithin(nullptr, "crate", here, 50.0f), near);
	// No entity bears this name, so the match comes from the class, and far stands before near in
	// the list.
	EXPECT_EQ(gEntList.FindEntityGeneric(nullptr, "test_entity"), far);

	// The world entity comes first in the list; search behind it.
	CBaseEntity* world = GetWorldEntity();
	ASSERT_NE(world, nullptr);
	EXPECT_EQ(gEntList.FindEntityInSphere(world, here, 7.0f), near);
	EXPECT_EQ(gEntList.FindEntityInSphere(world, here, 5.0f), nullptr);
}

TEST_F(EntityListTest, ListenersHearCreationSpawnAndDeletionLastRegisteredFirst)
{
	// Both recorders write to one shared log, so the order between listeners can be checked as
	// well as the calls.
	struct Recorder final : IEntityListener
	{
		Recorder(const char* n, std::vector<std::string>* l) : name(n), log(l) {}
		std::string name;
		std::vector<std::string>* log;
		void OnEntityCreated(CBaseEntity*) override { log->push_back(name + ":created"); }
		void OnEntitySpawned(CBaseEntity*) override { log->push_back(name + ":spawned"); }
		void OnEntityDeleted(CBaseEntity*) override { log->push_back(name + ":deleted"); }
	};
	std::vector<std::string> log;
	Recorder first("1", &log), second("2", &log);
	gEntList.AddListenerEntity(&first);
	gEntList.AddListenerEntity(&second);
	// The repeated registration neither doubles the calls nor moves the listener: "2" is still
	// heard before "1".
	gEntList.AddListenerEntity(&first); // at most once

	CTestEntity* e = CreateTestEntity("e");
	DispatchSpawn(e);
	UTIL_Remove(e);
	// The listeners leave before any cleanup has run, yet the deletions are in the log, so
	// OnEntityDeleted comes from UTIL_Remove and not from the destructor. They must be
	// unregistered here because they live on this function's stack.
	gEntList.RemoveListenerEntity(&first);
	gEntList.RemoveListenerEntity(&second);
	EXPECT_EQ(log,
			  (std::vector<std::string>{"2:created", "1:created", "2:spawned", "1:spawned", "2:deleted", "1:deleted"}));
}

TEST_F(EntityListTest, WatchersHearOfTheWatchedEntitysDeletion)
{
	CTestEntity* watcher = CreateTestEntity("watcher");
	CTestEntity* watched = CreateTestEntity("watched");
	g_pNotify->AddEntity(watcher, watched);
	EXPECT_TRUE(watched->IsEFlagSet(EFLAG_NOTIFY));
	UTIL_Remove(watched);
	gEntList.CleanupDeleteList();
	// The watcher hears of the event after the removal callback and before the destructor, while
	// the watched entity can still be asked its name.
	EXPECT_EQ(EntityEvents(),
			  (std::vector<std::string>{"watched:remove", "watcher:system1:watched", "watched:destroyed"}));
	// The pair is gone with it: a later deletion of the watcher reports nothing more.
	EntityEvents().clear();
	UTIL_Remove(watcher);
	gEntList.CleanupDeleteList();
	EXPECT_EQ(EntityEvents(), (std::vector<std::string>{"watcher:remove", "watcher:destroyed"}));
}

TEST_F(EntityListTest, ReportEntitiesGroupsClassesIgnoringCase)
{
	// zz_b is added before ZZ_B, so the shared line of the report is spelled zz_b and counts 2.
	// Creating zz_a in between shows that the report sorts rather than keeping the order of the
	// list.
	CreateEntityByName("test_entity_b")->SetClassname("zz_b");
	CreateEntityByName("test_entity_b")->SetClassname("zz_a");
	CreateEntityByName("test_entity_b")->SetClassname("ZZ_B");
	qv::LogCapture log;
	HostConsole().ExecuteLine("report_entities");
	// Other entities of the level may sort around these lines.
	EXPECT_TRUE(log.Contains("Class: zz_a (1)\nClass: zz_b (2)\n")) << log.Text();
	EXPECT_TRUE(log.Contains("Total ")) << log.Text();
}
