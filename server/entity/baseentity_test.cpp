/*
 * Checks the base entity's behaviour on a running test level, from creation by class name through
 * use, healing and death to removal and restore. Most tests create named test entities, drive them
 * through their public calls and then read back fields, edict flags or captured log text. Where
 * the order of callbacks matters, the test entities record theirs in the list behind EntityEvents,
 * which a test clears when earlier entries would get in the way. Removal comes in two forms here:
 * UTIL_Remove leaves the entity in memory until CleanupDeleteList, while UTIL_RemoveImmediate does
 * not wait.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entityhandlelist.h"
#include "server/entity/entitylist.h"
#include "server/entity/hierarchy.h"
#include "server/entity/pointentity.h"
#include "server/entity/predictablelist.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_game.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"

namespace
{
// Adds nothing to its base but a class of its own, so that the factory below can create a plain
// logical entity by name.
class CTestPointLogical : public CLogicalEntity
{
public:
	QV_CLASS(CTestPointLogical, CLogicalEntity);
};
} // namespace
QV_ENTITY_FACTORY(test_point_logical, CTestPointLogical);

class BaseEntityTest : public EntityLevelTest
{
};

TEST_F(BaseEntityTest, FactoryFindsClassesIgnoringCaseAndWarnsForUnknownOnes)
{
	qv::LogCapture log;
	CBaseEntity* entity = CreateEntityByName("TEST_Entity");
	ASSERT_NE(entity, nullptr);
	// The lookup ignores case, but the entity keeps the spelling it was asked for.
	EXPECT_STREQ(entity->GetClassname(), "TEST_Entity");
	EXPECT_EQ(EntityFactoryDictionary()->FindFactory("test_entity"),
			  EntityFactoryDictionary()->FindFactory("TEST_ENTITY"));
	EXPECT_EQ(log.Warnings(), "");

	// Asked twice on purpose: the warning comes with each failed attempt, not once per name.
	EXPECT_EQ(CreateEntityByName("no_such_class"), nullptr);
	EXPECT_EQ(CreateEntityByName("no_such_class"), nullptr);
	EXPECT_EQ(log.Warnings(), "Attempted to create unknown entity type no_such_class!\n"
							  "Attempted to create unknown entity type no_such_class!\n");
	EntityFactoryDictionary()->Destroy("no_such_class", nullptr);
	EXPECT_TRUE(log.Contains("Attempted to destroy unknown entity type no_such_class!\n"));
}

TEST_F(BaseEntityTest, ConstructionSetsTheBaseState)
{
	CTestEntity* e = CreateTestEntity("e");
	const int expected = EFLAG_NO_THINK_FUNCTION | EFLAG_NO_GAME_PHYSICS_SIMULATION | EFLAG_DIRTY_PVS_INFORMATION |
						 EFLAG_USE_PARTITION_WHEN_NOT_SOLID;
	// Compared under a mask, since other flags may be set as well.
	EXPECT_EQ(e->GetEFlags() & expected, expected);
	EXPECT_FALSE(e->IsEFlagSet(EFLAG_SERVER_ONLY | EFLAG_CHECK_UNTOUCH));
	EXPECT_EQ(e->m_clrRender, (color32{255, 255, 255, 255}));
	EXPECT_EQ(e->m_nSimulationTick, -1);
	EXPECT_FLOAT_EQ(e->m_flFriction, 1.0f);
	EXPECT_FLOAT_EQ(e->m_flElasticity, 1.0f);
	EXPECT_FALSE(e->m_hOwnerEntity.IsValid());
	EXPECT_FALSE(e->m_hMoveParent.IsValid());
	EXPECT_EQ(e->edict()->m_pNetworkable, e->NetworkProp());
	EXPECT_EQ(e->edict()->m_fStateFlags & FL_EDICT_FULL, FL_EDICT_FULL);
}

TEST_F(BaseEntityTest, NetworkedFieldChangesMarkTheEdictOnce)
{
	CTestEntity* e = CreateTestEntity("e");
	EdictSlot* edict = e->edict();
	// Creating the entity can leave it marked, so the mark is cleared before each check.
	edict->m_fStateFlags &= ~FL_EDICT_CHANGED;
	e->ChangeTeam(0); // unchanged: no mark
	EXPECT_EQ(edict->m_fStateFlags & FL_EDICT_CHANGED, 0);
	e->ChangeTeam(2);
	EXPECT_EQ(edict->m_fStateFlags & FL_EDICT_CHANGED, FL_EDICT_CHANGED);

	// With an update interval the marks wait for the timed event.
	edict->m_fStateFlags &= ~FL_EDICT_CHANGED;
	// Both changes below fold into one pending change. The 40 ticks must outlast the half second,
	// which needs ticks longer than 0.0125 seconds.
	e->NetworkProp()->SetUpdateInterval(0.5f);
	e->ChangeTeam(3);
	e->ChangeTeam(4);
	EXPECT_EQ(edict->m_fStateFlags & FL_EDICT_CHANGED, 0);
	EXPECT_TRUE(e->NetworkProp()->HasPendingChange());
	RunTicks(40);
	EXPECT_EQ(edict->m_fStateFlags & FL_EDICT_CHANGED, FL_EDICT_CHANGED);
	EXPECT_FALSE(e->NetworkProp()->HasPendingChange());
}

TEST_F(BaseEntityTest, UseAndTouchPassUpToTheLogicalParent)
{
	CTestEntity* parent = CreateTestEntity("parent");
	CTestEntity* child = CreateTestEntity("child");
	CTestEntity* activator = CreateTestEntity("activator");
	child->Use(activator, activator, USEMODE_ON, 0.0f); // no callback, no parent: nothing
	EXPECT_TRUE(EntityEvents().empty());

	parent->SetUse(&CTestEntity::UseRecord);
	child->SetParent(parent);
	EXPECT_EQ(child->GetParent(), parent);
	EXPECT_EQ(parent->FirstMoveChild(), child);
	// The child has no use callback, so the call reaches its parent's with the activator and use
	// type unchanged.
	child->Use(activator, child, USEMODE_TOGGLE, 1.0f);
	EXPECT_EQ(EntityEvents(), (std::vector<std::string>{"parent:use:activator:3"}));

	// The refused call also drops the parent the child already had and unlinks it from that
	// parent's children.
	child->SetParent(child); // never its own parent
	EXPECT_EQ(child->GetParent(), nullptr);
	EXPECT_EQ(parent->FirstMoveChild(), nullptr);
}

TEST_F(BaseEntityTest, RemovingAParentRemovesItsChildrenLastFirst)
{
	// The orphan message is a developer one, so it needs this level; it is logged once for all
	// three children.
	SetDeveloperLevel(1);
	qv::LogCapture log;
	CTestEntity* parent = CreateTestEntity("parent");
	for (const char* name : {"c1", "c2", "c3"})
		CreateTestEntity(name)->SetParent(parent);
	UTIL_Remove(parent);
	SetDeveloperLevel(0);
	// Children link newest first: c3, c2, c1; they are removed from the end of that list.
	EXPECT_EQ(EntityEvents(), (std::vector<std::string>{"parent:remove", "c1:remove", "c2:remove", "c3:remove"}));
	EXPECT_EQ(log.Text(), "Warning: Deleting orphaned children of test_entity\n");
	// Until this runs the removed entities are only marked, so the name search is checked after
	// it.
	gEntList.CleanupDeleteList();
	EXPECT_EQ(gEntList.FindEntityByName(nullptr, "c*"), nullptr);
}

TEST_F(BaseEntityTest, HealthAndDeath)
{
	CTestEntity* e = CreateTestEntity("e");
	e->SetMaxHealth(100);
	e->SetHealth(50);
	// Taking events only is not enough to be healed: the call fails and the health stays.
	e->SetTakeDamage(DAMAGEABLE_EVENTS_ONLY);
	EXPECT_FALSE(e->TakeHealth(10.0f, 0));
	EXPECT_EQ(e->GetHealth(), 50);
	e->SetTakeDamage(DAMAGEABLE_YES);
	// 70.9 is cut to 70, and 50 + 70 = 120 is held to the maximum of 100. At the maximum, the next
	// call has nothing to add and returns false.
	EXPECT_TRUE(e->TakeHealth(70.9f, 0));
	EXPECT_EQ(e->GetHealth(), 100);
	EXPECT_FALSE(e->TakeHealth(1.0f, 0));
	e->SetHealth(50);
	// Truncation goes towards zero, so -1.5 becomes -1 and 50 becomes 49. A negative amount still
	// counts as taken.
	EXPECT_TRUE(e->TakeHealth(-1.5f, 0));
	EXPECT_EQ(e->GetHealth(), 49) << "the amount is truncated before it is added";

	CBaseEntity* logical = CreateEntityByName("test_logical");
	logical->SetMaxHealth(100);
	logical->SetTakeDamage(DAMAGEABLE_YES);
	EXPECT_FALSE(logical->TakeHealth(10.0f, 0)); // no edict

	alignas(16) char info[64] = {}; // the base ignores the damage record
	e->OnKilled(*reinterpret_cast<const CTakeDamageInfo*>(info));
	EXPECT_EQ(e->GetLifeState(), LIFESTATE_DEAD);
	EXPECT_EQ(e->GetTakeDamage(), DAMAGEABLE_NO);
	// The entity is only marked here, which is why its state can still be read after the kill.
	EXPECT_TRUE(e->IsMarkedForDeletion());
}

TEST_F(BaseEntityTest, ResponseContexts)
{
	qv::LogCapture log;
	CTestEntity* e = CreateTestEntity("e");
	// One string can carry several name:value pairs, split at the commas.
	e->AddContext("a:1,b:2");
	// Names match without regard to case, so this replaces the value of "a" and the count stays at
	// 2.
	e->AddContext("A:3");
	ASSERT_EQ(e->GetContextCount(), 2);
	EXPECT_STREQ(e->GetContextValue(e->FindContextByName("a")), "3");
	EXPECT_STREQ(e->GetContextValue(e->FindContextByName("b")), "2");
	// An index past the end gives an empty string, not null.
	EXPECT_STREQ(e->GetContextName(7), "");
	e->AddContext("nocolon");
	EXPECT_EQ(e->GetContextCount(), 2);
	e->RemoveContext("a");
	EXPECT_EQ(e->FindContextByName("a"), -1);
}

TEST_F(BaseEntityTest, SmallQueries)
{
	CTestEntity* named = CreateTestEntity("named");
	CBaseEntity* unnamed = CreateEntityByName("test_entity");
	EXPECT_STREQ(named->GetDebugName(), "named");
	EXPECT_STREQ(unnamed->GetDebugName(), "test_entity");
	EXPECT_STREQ(CBaseEntity::GetDebugName(nullptr), "<<null>>");
	// With neither a name nor a class name left, the debug name is empty and still not null.
	unnamed->m_iClassname = STRING_NONE;
	EXPECT_STREQ(unnamed->GetDebugName(), "");

	// The not-standable flag wins over a solid BSP shape, a plain box can be stood on, and an
	// entity without a shape cannot.
	struct
	{
		int solid;
		int flags;
		bool standable;
	} cases[] = {{SHAPE_BSP, SOLIDF_NOT_STANDABLE, false}, {SHAPE_BBOX, 0, true}, {SHAPE_NONE, 0, false}};
	for (const auto& c : cases)
	{
		named->SetSolid(c.solid);
		named->SetSolidFlags(c.flags);
		EXPECT_EQ(named->IsStandable(), c.standable) << c.solid << "/" << c.flags;
	}

	int stamp = named->touchStamp;
	named->SetCheckUntouch(true);
	named->SetCheckUntouch(true);
	// The stamp moves on with each call, even when the check is already set.
	EXPECT_EQ(named->touchStamp, stamp + 2);
	EXPECT_TRUE(named->IsEFlagSet(EFLAG_CHECK_UNTOUCH));
	RunTicks(1); // the touch manager's frame step ends the check
	EXPECT_FALSE(named->IsEFlagSet(EFLAG_CHECK_UNTOUCH));
}

TEST_F(BaseEntityTest, LogicalEntitiesRefuseBounds)
{
	qv::LogCapture log;
	CBaseEntity* e = CreateEntityByName("test_point_logical");
	ASSERT_NE(e, nullptr);
	// The key counts as handled although the bounds are refused, so the result alone does not tell
	// the caller; the warning does.
	EXPECT_TRUE(e->KeyValue("mins", "-1 -1 -1"));
	EXPECT_EQ(e->CollisionProp()->OBBMins(), Vector(0, 0, 0));
	EXPECT_EQ(log.Warnings(), "Warning! Can't specify mins/maxs for point entities! (test_point_logical)\n");
	EXPECT_TRUE(e->KeyValue("health", "12"));
	EXPECT_EQ(e->GetHealth(), 12);
	EXPECT_EQ(e->ObjectCaps() & CAPS_ACROSS_TRANSITION, 0);
}

TEST_F(BaseEntityTest, HandleListAndPredictableList)
{
	CTestEntity* a = CreateTestEntity("a");
	CTestEntity* b = CreateTestEntity("b");
	int poolBefore = EntityListPoolCount();
	{
		CEntityList list;
		// The return value is the count after the call, so adding the same entity twice gives 1
		// both times.
		EXPECT_EQ(list.AddEntity(a), 1);
		EXPECT_EQ(list.AddEntity(a), 1);
		EXPECT_EQ(list.AddEntity(b), 2);
		UTIL_RemoveImmediate(b);
		list.DeleteEntity(a); // drops a, and b which is gone
		EXPECT_EQ(list.Count(), 0);
		// Left in the list on purpose, so that the destructor has an item to give back.
		list.AddEntity(a);
	}
	EXPECT_EQ(EntityListPoolCount(), poolBefore); // items go back to the pool

	CTestEntity* c = CreateTestEntity("c");
	CBaseEntity::AddToPredictableList(c);
	CBaseEntity::AddToPredictableList(c);
	int count = g_Predictables.GetPredictableCount();
	EXPECT_EQ(g_Predictables.GetPredictable(count - 1), c);
	// Taken while the entity is alive, because the pointer must not be used after the cleanup
	// below.
	CHandleBase handle = c->GetRefHandle();
	UTIL_Remove(c); // removal takes the handle out
	EXPECT_EQ(g_Predictables.GetPredictableCount(), count - 1);
	gEntList.CleanupDeleteList();

	// The list accepts a handle whose entity is gone, and looking it up gives null, so a reader of
	// the list has to check for that.
	g_Predictables.AddToPredictableList(handle); // stale by now
	EXPECT_EQ(g_Predictables.GetPredictable(g_Predictables.GetPredictableCount() - 1), nullptr);
}

TEST_F(BaseEntityTest, ActivationSkipsDormantEntitiesAndRestoreCallsBackLastFirst)
{
	CTestEntity* awake = CreateTestEntity("awake");
	CTestEntity* asleep = CreateTestEntity("asleep");
	asleep->MakeDormant();
	EXPECT_TRUE(asleep->IsEffectActive(EFFECTF_NODRAW));
	TestHost().Server()->ServerActivate(nullptr, 0, 1);
	EXPECT_EQ(EntityEvents(), (std::vector<std::string>{"awake:activate"}));

	EntityEvents().clear();
	CTestEntity* gone = CreateTestEntity("gone");
	// Four entities are added in the order awake, asleep, gone, late. The restore calls run from
	// the last to the first and the activations from the first to the last. The dormant one and
	// the one removed meanwhile get neither.
	CServerGameDLL::BeginRestoreEntities();
	CServerGameDLL::AddRestoredEntity(awake);
	CServerGameDLL::AddRestoredEntity(asleep);
	CServerGameDLL::AddRestoredEntity(gone);
	CTestEntity* late = CreateTestEntity("late");
	CServerGameDLL::AddRestoredEntity(late);
	UTIL_RemoveImmediate(gone);
	// Drops whatever the steps above recorded, so that only events from the tick and the end of
	// the restore are compared.
	EntityEvents().clear();
	TestHost().RunTicks(1); // nothing of a tick runs while restoring
	CServerGameDLL::EndRestoreEntities();
	EXPECT_EQ(EntityEvents(),
			  (std::vector<std::string>{"late:restore", "awake:restore", "awake:activate", "late:activate"}));
}

TEST_F(BaseEntityTest, ATargetWithoutOutputsIsReportedUnlessTheClassUsesItAlone)
{
	qv::LogCapture log;
	CTestEntity* e = CreateTestEntity("relay");
	e->ValidateEntityConnections(); // no target
	e->m_target = AllocPooledString("door");
	// The same entity and target pass silently under this class name and are reported under the
	// next, so the class name alone makes the difference.
	e->SetClassname("npc_guard");
	e->ValidateEntityConnections();
	EXPECT_EQ(log.Warnings(), "");
	e->SetClassname("logic_thing");
	e->ValidateEntityConnections();
	EXPECT_EQ(log.Warnings(), "---------------------------------\n"
							  "Entity relay - (logic_thing) has a target and NO OUTPUTS\n"
							  "Location 0.000000 0.000000 0.000000\n"
							  "---------------------------------\n");
}
