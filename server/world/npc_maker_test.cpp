// NPC makers under the in-process host: the counts and the live limit over
// time, the infinite and hidden-from-player flags, used-up and revived makers,
// props on the spot, template makers choosing destinations and the radius
// method giving up cleanly.
#include "server/world/npc_maker.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entitylist.h"
#include "server/player/player.h"
#include "server/world/logic_test_util.h"
#include "server/world/templates.h"

namespace
{

// Runs real makers in a small simulated world and judges them by what they leave in the entity
// list. Tests build makers with Make, drive them with Fire or let the timer work through RunFor,
// then find the results with Children, which goes by the owner FinishChild sets. The trace world,
// the template store and the health setting outlive a single maker, so the fixture prepares or
// clears them around each test. Many tests start the maker disabled so that no child comes from
// the timer, and move children away so that the next has room.
class NPCMakerTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		TestHost().EngineTrace().ClearWorld();
		// The floor's top lies at z = 0, so entities placed at height 0 stand on it and the ground
		// traces have something to hit.
		TestHost().EngineTrace().AddWorldBox(Vector(-4096, -4096, -16), Vector(4096, 4096, 0), 1);
		health = std::make_unique<ConVarValue>("sk_antlion_health", "30");
	}
	void TearDown() override
	{
		// Templates are kept outside the entities, so without this a later test could find one
		// registered here.
		TemplateStore_Clear();
		// Dropped before the base fixture shuts down rather than later with the fixture's own
		// members.
		health.reset();
		LogicTest::TearDown();
	}
	// The children of the maker alive now, in entity-list order.
	static std::vector<CAI_BaseNPC*> Children(CBaseEntity* maker)
	{
		std::vector<CAI_BaseNPC*> found;
		for (CBaseEntity* e = gEntList.FirstEnt(); e; e = gEntList.NextEnt(e))
		{
			auto* npc = dynamic_cast<CAI_BaseNPC*>(e);
			// An entity removed with UTIL_Remove can stay in the list until later, so those marked
			// for deletion are left out. A child not yet through FinishChild has no owner and is
			// not found either.
			if (npc && npc->GetOwnerEntity() == maker && !npc->IsMarkedForDeletion())
				found.push_back(npc);
		}
		return found;
	}
	CBasePlayer* ConnectPlayer(const Vector& origin, float yaw)
	{
		// This function returns a value, which rules out the fatal ASSERT macros; callers that
		// depend on the player check the pointer themselves.
		EXPECT_TRUE(TestHost().Clients().Connect(1, "Watcher"));
		CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
		if (player)
		{
			player->SetAbsOrigin(origin);
			// The view cone follows the eye angles, so this decides whether a maker counts as
			// looked at.
			player->SnapEyeAngles(QAngle(0, yaw, 0));
		}
		return player;
	}
	void AddTemplate(const char* name, const char* text)
	{
		CBaseEntity* holder = Make("info_target", name);
		// The length leaves out the terminating zero.
		RegisterTemplateEntity(holder, text, static_cast<int>(std::strlen(text)));
	}
	// Moves the maker's children off its spot.
	static void MoveAway(CBaseEntity* maker)
	{
		// Each call lines up all the children again from x = 1000, 100 units apart, so they do not
		// stand in each other either.
		float x = 1000.0f;
		for (CAI_BaseNPC* child : Children(maker))
		{
			UTIL_SetOrigin(child, Vector(x, 1000, 0));
			x += 100.0f;
		}
	}
	std::unique_ptr<ConVarValue> health;
};
} // namespace

TEST_F(NPCMakerTest, ThreeChildrenOneAtATimeEveryTwoSecondsAfterThePreviousDied)
{
	CBaseEntity* maker =
		Make("npc_maker", "hive",
			 {{"NPCType", "npc_antlion"}, {"MaxNPCCount", "3"}, {"MaxLiveChildren", "1"}, {"SpawnFrequency", "2"},
			  {"NPCTargetname", "bug"}, {"OnAllSpawned", "probe,Hear,all"}, {"OnAllSpawnedDead", "probe,Hear,dead"}});
	ASSERT_TRUE(maker);
	// The first think comes at about 0.1 s, and the next not before 2.1 s, so exactly one child is
	// expected.
	RunFor(0.3f);
	ASSERT_EQ(Children(maker).size(), 1u);
	EXPECT_STREQ(STRING(Children(maker)[0]->GetEntityName()), "bug");
	EXPECT_TRUE(Children(maker)[0]->m_spawnflags & SF_NPC_MAKER_CHILD_FALL_TO_GROUND);
	// Time is now about 4.8 s; the thinks near 2.1 and 4.1 s were both refused by the live limit.
	RunFor(4.5f);
	EXPECT_EQ(Children(maker).size(), 1u) << "the live limit holds the next one back";

	for (int made = 2; made <= 3; ++made)
	{
		UTIL_Remove(Children(maker)[0]);
		// The removal has to reach the maker's live count, while the next think, due near 6.1 s on
		// the first round, must still lie ahead.
		RunFor(0.1f);
		EXPECT_TRUE(Children(maker).empty());
		// Slightly more than one period, so one think falls inside it wherever the cycle stands.
		RunFor(2.1f);
		ASSERT_EQ(Children(maker).size(), 1u) << "child " << made;
	}
	// The third child is made but still alive, so the second output must not have fired yet.
	EXPECT_EQ(Heard(), std::vector<std::string>({"hive:all"}));
	UTIL_Remove(Children(maker)[0]);
	// Longer than a period: had the timer still been running, a fourth child would show.
	RunFor(2.5f);
	EXPECT_TRUE(Children(maker).empty()) << "used up";
	EXPECT_EQ(Heard(), std::vector<std::string>({"hive:all", "hive:dead"}));
}

TEST_F(NPCMakerTest, AnInfiniteMakerNeverRunsOutAndItsChildrenFade)
{
	// Flag 32 is the infinite one. A total of 0 would otherwise make this maker used up from the
	// start.
	CBaseEntity* maker = Make("npc_maker", "spring",
							  {{"NPCType", "npc_antlion"}, {"MaxNPCCount", "0"}, {"SpawnFrequency", "0.5"},
							   {"spawnflags", "32"}, {"OnAllSpawned", "probe,Hear,all"}});
	ASSERT_TRUE(maker);
	EXPECT_TRUE(maker->m_spawnflags & SF_NPCMAKER_FADE) << "forced on";
	// Each child is carried off its spot, where it would block the next.
	for (int i = 0; i < 5; ++i)
	{
		RunFor(0.5f);
		MoveAway(maker);
	}
	const std::vector<CAI_BaseNPC*> children = Children(maker);
	// Thinks near 0.1, 0.6, 1.1, 1.6 and 2.1 s give five children in 2.5 s; asking for four leaves
	// room for tick rounding.
	EXPECT_GE(children.size(), 4u);
	for (CAI_BaseNPC* child : children)
		EXPECT_TRUE(child->m_spawnflags & SF_NPC_MAKER_CHILD_FADE_CORPSE);
	// ChildMade returns for infinite makers before it can lower the total or fire OnAllSpawned.
	EXPECT_TRUE(Heard().empty());
	EXPECT_EQ(static_cast<CBaseNPCMaker*>(maker)->m_nMaxNumNPCs, 0) << "the count is never used";
}

TEST_F(NPCMakerTest, AUsedUpMakerOnlyComesBackWithMoreChildren)
{
	auto* maker = static_cast<CBaseNPCMaker*>(Make(
		"npc_maker", "once", {{"NPCType", "npc_antlion"}, {"MaxNPCCount", "1"}, {"StartDisabled", "1"}}));
	ASSERT_TRUE(maker);
	// The Spawn input works on a disabled maker and takes the total from 1 to 0.
	Fire(maker, "Spawn");
	EXPECT_EQ(Children(maker).size(), 1u);
	Fire(maker, "Spawn");
	Fire(maker, "Enable");
	RunFor(0.5f);
	EXPECT_EQ(Children(maker).size(), 1u) << "used up: neither Spawn nor Enable makes more";
	// Enable gave up before touching the flag, because nothing was left to make.
	EXPECT_TRUE(maker->m_bDisabled);

	Fire(maker, "AddMaxChildren", "2");
	EXPECT_EQ(maker->m_nMaxNumNPCs, 2);
	// The first child still stands on the spot and would make CanMakeNPC refuse the next.
	MoveAway(maker);
	Fire(maker, "Spawn");
	EXPECT_EQ(Children(maker).size(), 2u);
	Fire(maker, "AddMaxChildren", "lots");
	// The total went 0, 2, then 1 after the spawn, and the text leaves it there.
	EXPECT_EQ(maker->m_nMaxNumNPCs, 1) << "a value that is no number adds nothing";
	Fire(maker, "SetMaxChildren", "lots");
	// Setting takes the value as an integer without checking its type, so the same text counts as
	// 0 here.
	EXPECT_EQ(maker->m_nMaxNumNPCs, 0);
}

TEST_F(NPCMakerTest, AMakerHiddenFromPlayersWaitsWhileOneLooksAtIt)
{
	// The player stands 300 units away on -x with yaw 0, facing the maker at the origin across
	// open floor.
	CBasePlayer* player = ConnectPlayer(Vector(-300, 0, 0), 0.0f);
	ASSERT_TRUE(player);
	CBaseEntity* maker =
		Make("npc_maker", "shy",
			 {{"NPCType", "npc_antlion"}, {"MaxNPCCount", "1"}, {"SpawnFrequency", "0.5"}, {"spawnflags", "128"}});
	ASSERT_TRUE(maker);
	// Covers the attempts near 0.1, 0.6 and 1.1 s, each refused.
	RunFor(1.2f);
	EXPECT_TRUE(Children(maker).empty()) << "the player looks straight at it";
	// Turning round breaks the view cone alone; the line to the maker is still clear, which shows
	// that both conditions are needed.
	player->SnapEyeAngles(QAngle(0, 180, 0));
	EXPECT_TRUE(static_cast<CBaseNPCMaker*>(maker)->CanMakeNPC());
	Fire(maker, "Spawn");
	EXPECT_EQ(Children(maker).size(), 1u);
}

// However many props are heaped on the spot, every one the child stands in goes.
TEST_F(NPCMakerTest, PropsOnTheSpotAreDeletedWhenTheChildIsMade)
{
	// One prop checks the simple case; 70 check that the clearing loop goes on until no prop is
	// left in the child.
	for (int heap : {1, 70})
	{
		SCOPED_TRACE(heap);
		std::vector<EHANDLE> crates;
		for (int i = 0; i < heap; ++i)
		{
			CBaseEntity* crate =
				Make("prop_physics", "crate", {{"model", "models/props/crate.mdl"}, {"origin", "200 0 0"}});
			ASSERT_TRUE(crate);
			crates.emplace_back(crate);
		}
		CBaseEntity* maker =
			Make("npc_maker", "under",
				 {{"NPCType", "npc_antlion"}, {"MaxNPCCount", "1"}, {"StartDisabled", "1"}, {"origin", "200 0 0"}});
		// The crates do not stop the maker, since its room check lists players and NPCs; they are
		// cleared once the child has spawned.
		Fire(maker, "Spawn");
		EXPECT_EQ(Children(maker).size(), 1u);
		int left = 0;
		// A handle reads as null once its entity is gone, so this counts the survivors without
		// touching deleted memory.
		for (const EHANDLE& crate : crates)
			left += crate.Get() != nullptr;
		EXPECT_EQ(left, 0);
		for (CAI_BaseNPC* child : Children(maker))
			UTIL_Remove(child);
		UTIL_Remove(maker);
		// Lets the removals finish before the next heap is built on the same spot.
		RunTicks(1);
	}
}

TEST_F(NPCMakerTest, ADestinationWithAReuseDelayIsSkippedUntilItPasses)
{
	// Without a player no destination is chosen. At the origin, the two spots are 300 and 900
	// units from it.
	ConnectPlayer(Vector(0, 0, 0), 0.0f);
	AddTemplate("bug_template", "\"classname\" \"npc_antlion\" \"targetname\" \"bug_template\" \"spawnflags\" \"2048\" }");
	Make("info_npc_spawn_destination", "spots", {{"origin", "300 0 0"}, {"ReuseDelay", "5"}, {"RenameNPC", "near_bug"}});
	Make("info_npc_spawn_destination", "spots", {{"origin", "900 0 0"}});
	// Visibility 2 ignores sight and distance 0 takes the nearest. The maker stands at y = -500,
	// so a child at x = 300 or 900 must have come from a destination.
	auto* maker = static_cast<CTemplateNPCMaker*>(Make("npc_template_maker", "nest",
		{{"TemplateName", "bug_template"}, {"DestinationGroup", "spots"}, {"CriterionVisibility", "2"},
		 {"CriterionDistance", "0"}, {"MaxNPCCount", "5"}, {"StartDisabled", "1"}, {"origin", "0 -500 0"}}));
	ASSERT_TRUE(maker);
	EXPECT_NE(maker->m_iszTemplateData, STRING_NONE);

	// Relies on new entities being added at the end of the entity list.
	auto newest = [&]() { return Children(maker).back(); };
	Fire(maker, "Spawn");
	ASSERT_EQ(Children(maker).size(), 1u);
	EXPECT_EQ(newest()->GetAbsOrigin().x, 300.0f);
	// Frees the spot, so that just the reuse delay can rule it out on the next try.
	MoveAway(maker);
	EXPECT_STREQ(STRING(newest()->GetEntityName()), "near_bug");
	EXPECT_FALSE(newest()->m_spawnflags & SF_NPC_MAKER_CHILD_TEMPLATE);
	RunFor(1.0f);
	Fire(maker, "Spawn");
	ASSERT_EQ(Children(maker).size(), 2u);
	EXPECT_EQ(newest()->GetAbsOrigin().x, 900.0f) << "the near one rests for 5 s";
	MoveAway(maker);
	// With the 1 s before, 5.5 s have passed since the near spot was used, more than its delay of
	// 5, so the nearest wins again.
	RunFor(4.5f);
	Fire(maker, "Spawn");
	ASSERT_EQ(Children(maker).size(), 3u);
	EXPECT_EQ(newest()->GetAbsOrigin().x, 300.0f);
}

TEST_F(NPCMakerTest, DestinationsChosenByVisibilityAndDistance)
{
	ConnectPlayer(Vector(0, 0, 0), 0.0f);
	AddTemplate("bug_template", "\"classname\" \"npc_antlion\" \"targetname\" \"bug_template\" \"spawnflags\" \"2048\" }");
	Make("info_npc_spawn_destination", "spots", {{"origin", "300 0 0"}});
	Make("info_npc_spawn_destination", "spots", {{"origin", "900 0 0"}});
	// A wall hides the far one.
	TestHost().EngineTrace().AddWorldBox(Vector(600, -200, 0), Vector(620, 200, 400), 1);
	// The wall leaves the spot at 300 visible and hides the one at 900. Farthest among the visible
	// is thus still 300, and nearest among the hidden is 900.
	struct Case
	{
		const char* visibility;
		const char* distance;
		float expectX; // 0: nothing made
	} cases[] = {
		{"2", "0", 300.0f}, {"2", "1", 900.0f}, {"0", "1", 300.0f}, {"1", "0", 900.0f},
	};
	int index = 0;
	for (const Case& c : cases)
	{
		const std::string name = "maker" + std::to_string(index++);
		auto* maker = Make("npc_template_maker", name.c_str(),
						   {{"TemplateName", "bug_template"}, {"DestinationGroup", "spots"},
							{"CriterionVisibility", c.visibility}, {"CriterionDistance", c.distance},
							{"MaxNPCCount", "5"}, {"StartDisabled", "1"}, {"origin", "0 -500 0"}});
		ASSERT_TRUE(maker);
		Fire(maker, "Spawn");
		ASSERT_EQ(Children(maker).size(), 1u) << c.visibility << "/" << c.distance;
		EXPECT_EQ(Children(maker)[0]->GetAbsOrigin().x, c.expectX) << c.visibility << "/" << c.distance;
		// Removed at once, because the next maker may be sent to the same destination and needs
		// its room.
		UTIL_RemoveImmediate(Children(maker)[0]);
	}

	// Every destination visible and the maker wants hidden ones: nothing, and the level-2 message names the group.
	TestHost().EngineTrace().ClearWorld();
	// Clearing took the floor away along with the wall; the hull check needs ground again.
	TestHost().EngineTrace().AddWorldBox(Vector(-4096, -4096, -16), Vector(4096, 4096, 0), 1);
	auto* hidden = Make("npc_template_maker", "hidden",
						{{"TemplateName", "bug_template"}, {"DestinationGroup", "spots"},
						 {"CriterionVisibility", "1"}, {"MaxNPCCount", "5"}, {"StartDisabled", "1"},
						 {"origin", "0 -500 0"}});
	// The maker prints the failure message just at developer level 2 or above.
	DeveloperLevel developer(2);
	qv::LogCapture log;
	Fire(hidden, "Spawn");
	EXPECT_TRUE(Children(hidden).empty());
	EXPECT_TRUE(log.Contains("failed to find a valid spawnpoint in destination group: 'spots'")) << log.Text();
}

TEST_F(NPCMakerTest, TheRadiusMethodDeletesAChildItCannotPlaceAndCountsNothing)
{
	AddTemplate("bug_template", "\"classname\" \"npc_antlion\" \"targetname\" \"bug_template\" \"spawnflags\" \"2048\" }");
	// Boxed in: a solid block fills the whole radius.
	TestHost().EngineTrace().AddWorldBox(Vector(-200, -200, 0), Vector(200, 200, 1000), 1);
	auto* maker = static_cast<CBaseNPCMaker*>(Make("npc_template_maker", "ring",
		{{"TemplateName", "bug_template"}, {"radius", "100"}, {"MaxNPCCount", "2"}, {"StartDisabled", "1"},
		 {"origin", "0 0 100"}}));
	ASSERT_TRUE(maker);
	// Counted by class, because a child that was never finished has no owner and Children would
	// miss it.
	const int antlionsBefore = CountEntitiesOfClass("npc_antlion");
	DeveloperLevel developer(2);
	qv::LogCapture log;
	Fire(maker, "SpawnNPCInRadius");
	EXPECT_TRUE(log.Contains("**Failed to place NPC in radius!")) << log.Text();
	EXPECT_EQ(CountEntitiesOfClass("npc_antlion"), antlionsBefore);
	// Giving up comes before ChildMade, so neither the total nor the live count has moved.
	EXPECT_EQ(maker->m_nMaxNumNPCs, 2);
	EXPECT_EQ(maker->m_nLiveChildren, 0);

	TestHost().EngineTrace().ClearWorld();
	TestHost().EngineTrace().AddWorldBox(Vector(-4096, -4096, -16), Vector(4096, 4096, 0), 1);
	// The same maker works once the block is gone, which shows that the failure left it usable.
	Fire(maker, "SpawnNPCInRadius");
	ASSERT_EQ(Children(maker).size(), 1u);
	// Half a unit is allowed for rounding on top of the radius of 100.
	EXPECT_LE(Children(maker)[0]->GetAbsOrigin().Length2D(), 100.5f);
	EXPECT_EQ(maker->m_nMaxNumNPCs, 1);
}

// The child is placed before it spawns, so its hull stands in for the box it
// has not got yet: a spot with room for a point but not for the child is passed over.
TEST_F(NPCMakerTest, TheRadiusMethodLeavesRoomForTheChildsHull)
{
	AddTemplate("bug_template", "\"classname\" \"npc_antlion\" \"targetname\" \"bug_template\" }");
	TestHost().EngineTrace().AddWorldBox(Vector(-4096, -4096, -16), Vector(4096, 4096, 0), 1);
	// A wall just beyond the first spot tried, straight ahead on +x.
	TestHost().EngineTrace().AddWorldBox(Vector(105, -50, 0), Vector(140, 50, 200), 1);
	// The spot straight ahead at x = 100 is 5 units short of the wall at x = 105: enough for a
	// point, too little for a hull.
	auto* maker = static_cast<CBaseNPCMaker*>(Make("npc_template_maker", "ring",
		{{"TemplateName", "bug_template"}, {"radius", "100"}, {"MaxNPCCount", "1"}, {"StartDisabled", "1"},
		 {"origin", "0 0 100"}}));
	ASSERT_TRUE(maker);
	Fire(maker, "SpawnNPCInRadius");
	ASSERT_EQ(Children(maker).size(), 1u);
	const Vector at = Children(maker)[0]->GetAbsOrigin();
	EXPECT_NEAR(at.Length2D(), 100.0f, 0.5f);
	// On a circle of radius 100, |y| above 40 means x below about 91.7, at least 13 units from the
	// wall's face.
	EXPECT_GT(std::fabs(at.y), 40.0f) << "clear of the wall, not against it";
}

TEST_F(NPCMakerTest, ATemplateMakerWithoutATemplateRemovesItself)
{
	// Capture starts before the makers are made, since the warning comes while they spawn.
	qv::LogCapture log;
	CBaseEntity* none = Make("npc_template_maker", "empty", {});
	CBaseEntity* missing = Make("npc_template_maker", "lost", {{"TemplateName", "nobody"}});
	// The makers are about to be deleted, so handles are kept; the raw pointers could not be
	// checked afterwards.
	const EHANDLE a(none), b(missing);
	// A maker without a template is removed with UTIL_Remove, which needs time to run before the
	// handles turn null.
	RunTicks(2);
	EXPECT_EQ(a.Get(), nullptr);
	EXPECT_EQ(b.Get(), nullptr);
	EXPECT_TRUE(log.Contains("npc_template_maker empty has no template NPC!")) << log.Text();
}

TEST_F(NPCMakerTest, TemplateMakerFlagsDecideTheChildsFlagsAndWhereItGoes)
{
	AddTemplate("bug_template", "\"classname\" \"npc_antlion\" \"targetname\" \"bug_template\" \"spawnflags\" \"2048\" }");
	// The flag sums are 80 = 16 + 64 and 336 = 256 + 64 + 16. The last shows the radius path
	// overriding both others: no fade, yet the child falls.
	struct Case
	{
		const char* flags;
		bool fades;		 // NPC flag 512
		bool fallsToGround; // NPC flag 4
		bool inRadius;	 // placed off the maker's own spot
	} cases[] = {
		{"0", false, true, false},
		{"16", true, true, false},
		{"64", false, false, false},
		{"80", true, false, false},
		{"256", false, true, true}, // the radius method: flags 16 and 64 play no part
		{"336", false, true, true},
	};
	int index = 0;
	for (const Case& c : cases)
	{
		const std::string name = "flags" + std::to_string(index);
		// Makers stand 1000 units apart, from x = -3000 to 2000, so children within a radius of
		// 200 cannot crowd the next maker.
		const float x = -3000.0f + 1000.0f * static_cast<float>(index++);
		const std::string origin = std::to_string(static_cast<int>(x)) + " 2000 0";
		auto* maker = Make("npc_template_maker", name.c_str(),
						   {{"TemplateName", "bug_template"}, {"spawnflags", c.flags}, {"radius", "200"},
							{"MaxNPCCount", "1"}, {"StartDisabled", "1"}, {"origin", origin.c_str()}});
		ASSERT_TRUE(maker);
		Fire(maker, "Spawn");
		ASSERT_EQ(Children(maker).size(), 1u) << c.flags;
		CAI_BaseNPC* child = Children(maker)[0];
		EXPECT_EQ((child->m_spawnflags & SF_NPC_MAKER_CHILD_FADE_CORPSE) != 0, c.fades) << c.flags;
		EXPECT_EQ((child->m_spawnflags & SF_NPC_MAKER_CHILD_FALL_TO_GROUND) != 0, c.fallsToGround) << c.flags;
		EXPECT_FALSE(child->m_spawnflags & SF_NPC_MAKER_CHILD_TEMPLATE) << c.flags;
		const float offset = (child->GetAbsOrigin() - maker->GetAbsOrigin()).Length2D();
		if (c.inRadius)
		{
			// Placement must leave the maker's own spot yet stay within the radius, with half a
			// unit for rounding.
			EXPECT_GT(offset, 1.0f) << c.flags;
			EXPECT_LE(offset, 200.5f) << c.flags;
		}
		else
		{
			EXPECT_LT(offset, 0.01f) << c.flags;
		}
	}
}

namespace
{
TEST_F(NPCMakerTest, AClassThatIsNoCharacterLeavesNothingBehind)
{
	auto count = [] {
		int n = 0;
		for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "info_target"); e;
			 e = gEntList.FindEntityByClassname(e, "info_target"))
			++n;
		return n;
	};
	// Compared with a count taken beforehand, as other entities of this class may already exist.
	const int before = count();
	qv::LogCapture log;
	CBaseEntity* maker = Make("npc_maker", "odd", {{"NPCType", "info_target"}, {"MaxNPCCount", "3"}, {"SpawnFrequency", "0.5"}});
	ASSERT_TRUE(maker);
	// Allows attempts near 0.1, 0.6, 1.1 and 1.6 s. Each creates an entity that is no NPC and must
	// delete it again, so one left behind would raise the count.
	RunFor(2.0f);
	EXPECT_TRUE(log.Contains("NULL Ent in NPCMaker!"));
	EXPECT_EQ(count(), before);
}
} // namespace
