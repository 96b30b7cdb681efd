// Filters, global states, masters and the world switches under the host.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "brodel1/math/vector.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entitylist.h"
#include "server/entity/globalstate.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/physics/physics_hook.h"
#include "server/world/filters.h"
#include "server/world/logic_test_util.h"

// Gives CTestEntity the class name "npc_test", so the wildcard "npc_*" in the filter tests has an
// entity to match.
QV_ENTITY_FACTORY(npc_test, CTestEntity);

namespace
{
using Lines = std::vector<std::string>;

// The cast is unchecked: pass only what Make returned for a filter class. A null entity stays
// null, and the callers below use the result without testing it.
CBaseFilter* AsFilter(CBaseEntity* entity) { return static_cast<CBaseFilter*>(entity); }
} // namespace

// Each row makes one filter and asks it about the same three entities: a named NPC, a crate on
// team 2 and an entity without a name. The later parts test the damage path and the input, which
// reach the same test by other routes.
TEST_F(LogicTest, FiltersByNameClassTeamAndDamage)
{
	CBaseEntity* npc = CreateTestEntity("guard", "npc_test");
	CBaseEntity* crate = CreateTestEntity("crate");
	crate->ChangeTeam(2);
	CBaseEntity* unnamed = CreateTestEntity(nullptr);

	struct Row
	{
		const char* className;
		KeyList keys;
		// The expected answer of PassesFilter for each of the three entities, after "Negated" has
		// been applied.
		bool npc, crate, unnamed;
	};
	const Row rows[] = {
		{"filter_base", {}, true, true, true},
		{"filter_base", {{"Negated", "1"}}, false, false, false},
		{"filter_activator_name", {{"filtername", "GUA*"}}, true, false, false},
		{"filter_activator_name", {{"filtername", "crate"}, {"Negated", "1"}}, true, false, true},
		// An empty name matches only entities without one; "!player" only players.
		{"filter_activator_name", {}, false, false, true},
		{"filter_activator_name", {{"filtername", "!player"}}, false, false, false},
		{"filter_activator_class", {{"filterclass", "npc_*"}, {"Negated", "1"}}, false, true, true},
		{"filter_activator_team", {{"filterteam", "2"}}, false, true, false},
		{"filter_damage_type", {{"damagetype", "2"}}, true, true, true},
	};
	for (const Row& row : rows)
	{
		CBaseFilter* filter = AsFilter(Make(row.className, "f", row.keys));
		EXPECT_EQ(filter->PassesFilter(npc), row.npc) << row.className;
		EXPECT_EQ(filter->PassesFilter(crate), row.crate) << row.className;
		EXPECT_EQ(filter->PassesFilter(unnamed), row.unnamed) << row.className;
		UTIL_Remove(filter);
	}

	// Damage: the exact bits, or the attacker through the entity test.
	CBaseFilter* bullets = AsFilter(Make("filter_damage_type", "bullets", {{"damagetype", "2"}}));
	// The damage type must equal the key as a whole. 2 | 0x40 contains the wanted bit but is 0x42,
	// so the next check is refused.
	EXPECT_TRUE(bullets->PassesDamageFilter(CTakeDamageInfo(crate, npc, 10, 2)));
	EXPECT_FALSE(bullets->PassesDamageFilter(CTakeDamageInfo(crate, npc, 10, 2 | 0x40)));
	CBaseFilter* byGuard = AsFilter(Make("filter_activator_name", "byguard", {{"filtername", "guard"}}));
	// The second argument is the attacker and the first the inflictor. Here the guard attacks, so
	// its name passes; with the two swapped, the crate is the attacker and the filter refuses.
	EXPECT_TRUE(byGuard->PassesDamageFilter(CTakeDamageInfo(crate, npc, 10, 1)));
	EXPECT_FALSE(byGuard->PassesDamageFilter(CTakeDamageInfo(npc, crate, 10, 1)));

	// "TestActivator" on a negated filter fails what the test itself accepts.
	CBaseEntity* tester =
		Make("filter_activator_name", "tester",
			 {{"filtername", "probe"}, {"Negated", "1"}, {"OnPass", "probe,Hear,pass"}, {"OnFail", "probe,Hear,fail"}});
	Fire(tester, "TestActivator", "ignored");
	// Outputs wait in the event queue, so time must run before Heard() is read. A heard line is
	// the caller's name, a colon and the value it sent.
	RunFor(0.1f);
	EXPECT_EQ(Heard(), (Lines{"tester:fail"}));
}

// The rows cover how the members' answers are joined, with FilterType 0 as "and" and 1 as "or".
// The ring afterwards has two filters that name each other, which would recurse without end if
// neither reference were dropped.
TEST_F(LogicTest, MultiFiltersCombineAndNeverLoop)
{
	CBaseEntity* npc = CreateTestEntity("guard", "npc_test");
	CBaseEntity* crate = CreateTestEntity("crate");
	Make("filter_activator_class", "npcs", {{"filterclass", "npc_*"}});
	Make("filter_activator_class", "not_npcs", {{"filterclass", "npc_*"}, {"Negated", "1"}});
	Make("logic_relay", "not_a_filter");
	struct Row
	{
		KeyList keys;
		bool npc, crate;
	};
	const Row rows[] = {
		// Nothing resolves: "and" passes everything, "or" nothing.
		{{{"FilterType", "0"}, {"Filter01", "nobody"}}, true, true},
		{{{"FilterType", "1"}, {"Filter01", "nobody"}}, false, false},
		{{{"FilterType", "1"}, {"Filter01", "npcs"}, {"Filter02", "not_npcs"}}, true, true},
		{{{"FilterType", "0"}, {"Filter01", "npcs"}, {"Filter02", "not_npcs"}}, false, false},
		// Something that is no filter is not asked.
		{{{"FilterType", "1"}, {"Filter01", "not_a_filter"}, {"Filter03", "npcs"}}, true, false},
		// A filter naming itself, and two naming each other, count as unresolved there.
		{{{"FilterType", "0"}, {"Filter01", "f"}, {"Filter02", "npcs"}}, true, false},
	};
	SetDeveloperLevel(1);
	for (const Row& row : rows)
	{
		// The capture lives for one row, so a loop warning from the row where "f" names itself is
		// not counted in the check at the end.
		qv::LogCapture log;
		CBaseFilter* filter = AsFilter(Make("filter_multi", "f", row.keys));
		EXPECT_EQ(filter->PassesFilter(npc), row.npc);
		EXPECT_EQ(filter->PassesFilter(crate), row.crate);
		// Every row uses the name "f", and one row also looks it up. The old filter is therefore
		// removed and a frame run before the next one is made.
		UTIL_Remove(filter);
		RunFor(0.02f);
	}

	qv::LogCapture log;
	CBaseFilter* ring1 =
		AsFilter(Make("filter_multi", "ring1", {{"FilterType", "1"}, {"Filter01", "ring2"}, {"Filter02", "npcs"}}));
	Make("filter_multi", "ring2", {{"FilterType", "1"}, {"Filter01", "ring1"}});
	ring1->Activate(); // ring2 did not exist when ring1 first looked
	// The loop adds nothing to an "or", so "npcs" alone decides: the guard passes by its class and
	// the crate does not.
	EXPECT_TRUE(ring1->PassesFilter(npc));
	EXPECT_FALSE(ring1->PassesFilter(crate));
	// The crate is the attacker here. The guard is merely the inflictor, so its class does not
	// help.
	EXPECT_FALSE(ring1->PassesDamageFilter(CTakeDamageInfo(npc, crate, 1, 1)));
	SetDeveloperLevel(0);
	// One warning for the filter that met the loop, however often it is asked.
	size_t first = log.Text().find("loops back");
	// This has to stop the test when nothing was found: npos + 1 wraps to 0, and the second search
	// would then start over and find nothing, as if all were well.
	ASSERT_NE(first, std::string::npos) << log.Text();
	EXPECT_EQ(log.Text().find("loops back", first + 1), std::string::npos) << log.Text();
}

TEST_F(LogicTest, GlobalStatesKeepWhatExistsAndDeadStaysDead)
{
	// The table of globals outlives the entities that use it, so it is emptied before the test and
	// again after it.
	ResetGlobalState();
	GlobalEntity_Add("kept", "earlier_level", GLOBAL_ON);
	// Spawn flag 1 writes the initial state at spawn, but just for a global not yet in the table.
	// "kept" stays on despite the 0, while "made" is new and takes the 2, which is dead.
	Make("env_global", "keeper", {{"globalstate", "kept"}, {"initialstate", "0"}, {"spawnflags", "1"}});
	Make("env_global", "maker", {{"globalstate", "made"}, {"initialstate", "2"}, {"spawnflags", "1"}});
	EXPECT_EQ(GlobalEntity_GetStateByName("kept"), GLOBAL_ON);
	EXPECT_EQ(GlobalEntity_GetStateByName("made"), GLOBAL_DEAD);

	// Without spawn flag 1 spawning leaves the table alone. The first "Toggle" then creates the
	// global as on, and the second turns it off.
	CBaseEntity* toggler = Make("env_global", "toggler", {{"globalstate", "fresh"}});
	EXPECT_FALSE(GlobalEntity_IsInTable("fresh"));
	Fire(toggler, "Toggle");
	EXPECT_EQ(GlobalEntity_GetStateByName("fresh"), GLOBAL_ON);
	Fire(toggler, "Toggle");
	EXPECT_EQ(GlobalEntity_GetStateByName("fresh"), GLOBAL_OFF);
	Fire(toggler, "Remove");
	Fire(toggler, "Toggle");
	// "TurnOn" has the last word: the global ends up on after the removal and the toggle before
	// it.
	Fire(toggler, "TurnOn");
	EXPECT_EQ(GlobalEntity_GetStateByName("fresh"), GLOBAL_ON);
	CBaseEntity* dead = Make("env_global", "dead", {{"globalstate", "made"}});
	Fire(dead, "Toggle");
	EXPECT_EQ(GlobalEntity_GetStateByName("made"), GLOBAL_DEAD);

	// Without a global name the entity removes itself.
	EXPECT_EQ(Make("env_global", "nameless"), nullptr);
	ResetGlobalState();
}

// A member belongs to the master through its "target" key. Each use flips that member's own mark,
// and the master is open while all marks are set.
TEST_F(LogicTest, AMasterOpensWhenEveryMemberUsedItAnOddNumberOfTimes)
{
	CBaseEntity* members[3];
	// The name is a temporary string that lives until the end of the statement, which covers the
	// call to Make.
	for (int i = 0; i < 3; ++i)
		members[i] = Make("logic_relay", ("member" + std::to_string(i)).c_str(), {{"target", "gate"}});
	CBaseEntity* master = Make("multisource", "gate", {{"OnTrigger", "probe,Hear,open"}, {"style", "32"}});
	CBaseEntity* empty = Make("multisource", "empty");
	// Closed while it gathers its members (the first 0.1 s).
	EXPECT_FALSE(empty->IsTriggered(nullptr));
	EXPECT_FALSE(UTIL_IsMasterTriggered(AllocPooledString("empty"), nullptr));
	RunFor(0.2f);
	// With no members there is no mark left unset, so an empty master opens once the gathering is
	// over.
	EXPECT_TRUE(empty->IsTriggered(nullptr));

	// Member 0 comes twice, so its mark is set and cleared again. After the four uses, members 1
	// and 2 are marked and member 0 is not, which keeps the master closed.
	for (CBaseEntity* member : {members[0], members[1], members[0], members[2]})
	{
		EXPECT_FALSE(master->IsTriggered(nullptr));
		master->Use(member, member, USEMODE_ON, 0);
	}
	EXPECT_FALSE(master->IsTriggered(nullptr));
	// The third use by member 0 sets its mark and opens the master. The loop used "on", this is
	// "off" and the next is a toggle: the use mode makes no difference, each use flips.
	master->Use(members[0], members[0], USEMODE_OFF, 0);
	EXPECT_TRUE(master->IsTriggered(nullptr));
	EXPECT_TRUE(UTIL_IsMasterTriggered(AllocPooledString("gate"), nullptr));
	master->Use(members[1], members[1], USEMODE_TOGGLE, 0);
	EXPECT_FALSE(master->IsTriggered(nullptr));
	RunFor(0.1f);
	// One line is expected: opening fires "OnTrigger" once, and closing again by member 1 sends
	// nothing.
	EXPECT_EQ(Heard(), (Lines{"gate:open"}));

	qv::LogCapture log;
	master->Use(m_probe, m_probe, USEMODE_TOGGLE, 0);
	EXPECT_TRUE(log.Contains("MultiSrc: Used by non member <logical entity>.\n"));
	// No name, or a name that is no master: open (the latter with a warning).
	EXPECT_TRUE(UTIL_IsMasterTriggered(STRING_NONE, nullptr));
	EXPECT_TRUE(UTIL_IsMasterTriggered(AllocPooledString("member0"), nullptr));
	EXPECT_TRUE(log.Contains("Master was null or not a master!\n"));
}

TEST_F(LogicTest, CollisionPairsSwitchTheObjectsAndNavigationIgnoresNamedEntities)
{
	// Gives the entity a box of 16 units a side as its physics object, because the pair finds its
	// two sides through the objects of the named entities.
	auto physical = [](const char* name)
	{
		CBaseEntity* entity = CreateTestEntity(name);
		entity->VPhysicsSetObject(
			PhysModelCreateBox(entity, Vector(-8, -8, -8), Vector(8, 8, 8), Vector(0, 0, 0), false));
		return entity;
	};
	CBaseEntity* a = physical("a");
	CBaseEntity* b = physical("b");
	// "startdisabled" takes effect at creation, so the first check below needs neither an input
	// nor a frame.
	CBaseEntity* pair =
		Make("logic_collision_pair", "pair", {{"attach1", "a"}, {"attach2", "b"}, {"startdisabled", "1"}});
	IPhysicsObject* objectA = a->VPhysicsGetObject();
	IPhysicsObject* objectB = b->VPhysicsGetObject();
	ASSERT_TRUE(objectA && objectB && g_EntityCollisionHash);
	// The pair is the two entities': every object either of them gets keeps out of the other's way.
	EXPECT_TRUE(PhysEntityCollisionsAreDisabled(a, b));
	Fire(pair, "EnableCollisions");
	EXPECT_FALSE(PhysEntityCollisionsAreDisabled(a, b));
	Fire(pair, "DisableCollisions");
	EXPECT_TRUE(PhysEntityCollisionsAreDisabled(a, b));
	// A second entity of the name with an object of its own: the first one's, and a warning.
	CBaseEntity* twin = physical("a");
	SetDeveloperLevel(1);
	{
		qv::LogCapture log;
		EXPECT_EQ(FindPhysicsObjectByName("a"), objectA);
		EXPECT_TRUE(log.Contains("Physics entity/constraint attached to more than one entity with the name a!!!\n"));
	}
	SetDeveloperLevel(0);
	// The twin has to go before "self" is made, so that the name "a" leads to one entity again.
	UTIL_Remove(twin);
	EXPECT_EQ(FindPhysicsObjectByName(""), nullptr);
	// Both names giving one object: nothing to switch, and the state stays.
	CBaseEntity* self = Make("logic_collision_pair", "self", {{"attach1", "a"}, {"attach2", "a"}});
	Fire(self, "DisableCollisions");
	EXPECT_FALSE(PhysEntityCollisionsAreDisabled(a, a));

	CBaseEntity* crate = CreateTestEntity("crate");
	// Spawn flag 1 starts it switched on. FLT_MAX as the end time means ignored without end, and 0
	// means not ignored.
	CBaseEntity* nav =
		Make("logic_navigation", "nav", {{"target", "crate"}, {"navprop", "Ignore"}, {"spawnflags", "1"}});
	EXPECT_EQ(crate->m_flNavIgnoreUntilTime, FLT_MAX);
	// Spawned while on: ignored at once.
	CBaseEntity* late = Make("npc_test", "crate");
	EXPECT_EQ(late->m_flNavIgnoreUntilTime, FLT_MAX);
	// The input reaches each entity of the target name, both the crate that was there first and
	// the one that came later.
	Fire(nav, "TurnOff");
	EXPECT_EQ(crate->m_flNavIgnoreUntilTime, 0.0f);
	EXPECT_EQ(late->m_flNavIgnoreUntilTime, 0.0f);
	Fire(nav, "Toggle");
	EXPECT_EQ(late->m_flNavIgnoreUntilTime, FLT_MAX);

	SetDeveloperLevel(1);
	qv::LogCapture log;
	// The unknown property is reported while the entity is being made, so the capture and the
	// developer level are set up beforehand.
	Make("logic_navigation", "odd", {{"navprop", "Sideways"}});
	SetDeveloperLevel(0);
	EXPECT_TRUE(log.Contains("Unknown nav property Sideways\n"));
}

TEST_F(LogicTest, AMovementMirrorScalesTheMeasuredOffset)
{
	CBaseEntity* measured = CreateTestEntity("measured");
	CBaseEntity* reference = CreateTestEntity("reference");
	CBaseEntity* target = CreateTestEntity("target");
	CBaseEntity* targetReference = CreateTestEntity("target_reference");
	reference->SetAbsOrigin(Vector(0, 0, 0));
	targetReference->SetAbsOrigin(Vector(1000, 0, 0));
	measured->SetAbsOrigin(Vector(40, 20, 0));
	CBaseEntity* mirror = Make("logic_measure_movement", "mirror",
							   {{"MeasureTarget", "measured"},
								{"MeasureReference", "reference"},
								{"target", "target"},
								{"TargetReference", "target_reference"},
								{"TargetScale", "2"}});
	RunFor(0.05f);
	// The offset from reference to measured is (40, 20, 0). Divided by the scale 2 it is (20, 10,
	// 0), and added to the target reference at x = 1000 it gives (1020, 10, 0).
	EXPECT_NEAR(target->GetAbsOrigin().x, 1020.0f, 1e-3f);
	EXPECT_NEAR(target->GetAbsOrigin().y, 10.0f, 1e-3f);

	Fire(mirror, "Disable");
	// Were the mirror still running, this move would bring the offset to zero and the target to x
	// = 1000. It stays at 1020.
	measured->SetAbsOrigin(Vector(0, 0, 0));
	RunFor(0.05f);
	EXPECT_NEAR(target->GetAbsOrigin().x, 1020.0f, 1e-3f);

	qv::LogCapture log;
	Fire(mirror, "SetTarget", "nobody");
	EXPECT_TRUE(log.Contains("logic_measure_movement: Unable to find movement target entity nobody\n"));
	// Cleared so that the next check sees just what making the "!player" entity logs.
	log.Clear();
	Make("logic_measure_movement", "waiting", {{"MeasureTarget", "!player"}});
	EXPECT_FALSE(log.Contains("Unable to find measure target entity"));
}

TEST_F(LogicTest, AnAutosaveAsksTheEngineToSave)
{
	CBaseEntity* autosave = Make("logic_autosave", "autosave", {{"NewLevelUnit", "1"}});
	// The host's counter is compared with its earlier value, so units begun before this test do
	// not matter.
	int units = TestHost().Engine().m_newUnitCount;
	qv::LogCapture log;
	Fire(autosave, "Save");
	RunFor(0.02f);
	EXPECT_EQ(TestHost().Engine().m_newUnitCount, units + 1);
	// The host runs the command at the end of the frame: a save under the name "autosave".
	EXPECT_TRUE(log.Contains("saved autosave")) << log.Text();
}
