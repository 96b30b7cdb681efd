// The story characters, the two story companions and the template NPC, spawned
// in a running level: the models they wear, what they sense, how a carried one
// walks again, and the template's identifiers across level generations.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "server/ai/ai_memory.h"
#include "shared/gameplay/takedamageinfo.h"

#include "platform/engine/globalvars.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_test_util.h"
#include "server/animation/basecombatweapon.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/npc_allies/npc_newnpc.h"
#include "server/npc_allies/npc_story_characters.h"
#include "server/npc_allies/npc_story_companions.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"
#include "shared/animation/studio_queries.h"

// Defined with the companions and reached from here so that the Dorvin test can set it to
// something other than the 80 health he must end up with.
extern ConVar sk_dorvin_health;

namespace
{
// Gives each test below a level with a floor, and helpers that build NPCs through the entity
// factories, as a map would.
class StoryCharacterTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// The top face lies at z = 0 and reaches 2048 units each way, so an NPC spawned at the
		// origin has ground under it.
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
	}
	// An NPC of the class with the keys, spawned at the origin unless a parent is named.
	template <class T> T* Spawn(const char* className, NPCKeys keys = {}, CBaseEntity* parent = nullptr)
	{
		// The cast is unchecked: className must name an entity of class T or of a class derived
		// from it.
		auto* npc = static_cast<T*>(CreateEntityByName(className));
		// Keys go in before DispatchSpawn because Spawn already reads what they set, such as the
		// model name.
		for (const auto& key : keys)
			npc->KeyValue(key.first, key.second);
		// The parent too must be in place before the spawn: Ezrik and Ilvane ask GetMoveParent()
		// inside Spawn to choose between the walking and the carried setup.
		if (parent)
			npc->SetParent(parent);
		// Lives until the function returns, so it takes in what is logged while the NPC precaches
		// its model in a level that is already running.
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(npc);
		return npc;
	}
	static std::string Model(CBaseEntity* entity)
	{
		// An unset model name becomes an empty string, which then fails a comparison with a model
		// path in the ordinary way.
		return entity->GetModelName() != STRING_NONE ? STRING(entity->GetModelName()) : "";
	}
	static float Now() { return g_engineGlobals->curtime; }
};

TEST_F(StoryCharacterTest, EachCharacterWearsItsModelIsFragileDeafAndClassified)
{
	// Marsk and Ezrik are tried with and without a map model, since theirs is only a default.
	// Tovald and Tessik are given one they must ignore, because FixedModel wins over the key.
	const struct
	{
		const char* className;
		const char* mapModel; // null: no "model" key
		const char* expected;
		int classify;
	} cases[] = {
		{"npc_marsk", nullptr, "models/marsk.mdl", 0},
		{"npc_marsk", "models/npc_sample.mdl", "models/npc_sample.mdl", 0},
		{"npc_ezrik", nullptr, "models/ezrik.mdl", 3},
		{"npc_ezrik", "models/npc_sample.mdl", "models/npc_sample.mdl", 3},
		{"npc_tovald", "models/npc_sample.mdl", "models/tovald.mdl", 3},
		{"npc_tessik", "models/npc_sample.mdl", "models/tessik.mdl", 3},
		{"npc_quentar", nullptr, "models/quentar.mdl", 3},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(std::string(c.className) + " " + (c.mapModel ? c.mapModel : "(no model)"));
		// A null mapModel must not reach KeyValue, so those rows spawn with no keys and test the
		// fallback to the character's own model.
		CAI_BaseNPC* npc = c.mapModel ? Spawn<CAI_BaseNPC>(c.className, {{"model", c.mapModel}})
									  : Spawn<CAI_BaseNPC>(c.className);
		EXPECT_EQ(Model(npc), c.expected);
		EXPECT_EQ(npc->Classify(), c.classify);
		EXPECT_EQ(npc->GetHealth(), 8);
		EXPECT_EQ(npc->GetSoundInterests(), 0);
		EXPECT_EQ(npc->GetMoveType(), MOVETYPE_STEP);
		// Bit 0x1 is in CAPS but not in CARRIED_CAPS, so this also shows that a character without
		// a parent got the walking set.
		EXPECT_EQ(npc->CapabilitiesGet() & 0x1, 0x1) << "walks";
	}
}

TEST_F(StoryCharacterTest, TessikIsNeutralToEveryoneAndShrugsOffPhysicsImpacts)
{
	auto* tessik = Spawn<CNPC_Tessik>("npc_tessik");
	CAI_BaseNPC* other = SpawnGenericNPC("enemy", Vector(100, 0, 0));
	// Asks for hatred at priority 99, so the 4 expected next can only come from Tessik's override
	// and not from the relationship he was given.
	tessik->AddRelationship("enemy D_HT 99", nullptr);
	EXPECT_EQ(tessik->GetRelationshipDisposition(other), 4);
	EXPECT_EQ(tessik->m_impactEnergyScale, 0.0f);
	// Quentar shares the follower base and SpawnStory but keeps a scale of 1, which pins the zero
	// to Tessik's own Spawn.
	EXPECT_EQ(Spawn<CNPC_Quentar>("npc_quentar")->m_impactEnergyScale, 1.0f);
}

TEST_F(StoryCharacterTest, EzrikOnAParentStaysStillUntilReleasedThenWalksAtTheNextThink)
{
	CAI_BaseNPC* carrier = SpawnGenericNPC("carrier", Vector(0, 0, 0));
	auto* ezrik = Spawn<CNPC_Ezrik>("npc_ezrik", {}, carrier);
	EXPECT_EQ(ezrik->GetMoveType(), MOVETYPE_NONE);
	// 0x801 is 0x1 and 0x800 together, the two bits that CAPS has and CARRIED_CAPS lacks.
	EXPECT_EQ(ezrik->CapabilitiesGet() & 0x801, 0) << "neither walks nor opens doors while carried";
	// The think is called by hand. His move type is already MOVETYPE_NONE, so only the parent
	// check keeps him from walking here.
	ezrik->PrescheduleThink();
	EXPECT_EQ(ezrik->GetMoveType(), MOVETYPE_NONE) << "the parent still carries him";

	ezrik->SetParent(nullptr);
	ezrik->PrescheduleThink();
	EXPECT_EQ(ezrik->GetMoveType(), MOVETYPE_STEP);
	EXPECT_EQ(ezrik->CapabilitiesGet() & 0x801, 0x801);
	// PrescheduleThink builds the hull after SetupGroundMove, in the same pass that gives him back
	// his step movement.
	EXPECT_NE(ezrik->VPhysicsGetObject(), nullptr) << "his physics body follows him on foot";
}

TEST_F(StoryCharacterTest, MarskSpeaksPastTheSemaphoreOnlyWithItsSpawnFlag)
{
	EXPECT_TRUE(Spawn<CNPC_Marsk>("npc_marsk")->UsesTalkSemaphore());
	// 65536 is 0x10000, SF_MARSK_IGNORE_SEMAPHORE, written in decimal as a key value.
	EXPECT_FALSE(Spawn<CNPC_Marsk>("npc_marsk", {{"spawnflags", "65536"}})->UsesTalkSemaphore());
}

TEST_F(StoryCharacterTest, TheFollowersHandTheirScheduleToTheFollowBehaviourWhenGivenATarget)
{
	auto* quentar = Spawn<CNPC_Quentar>("npc_quentar");
	CAI_BaseNPC* leader = SpawnGenericNPC("leader", Vector(300, 0, 0));
	// A first choice without a target makes sure that the follow behaviour does not take over
	// merely because CreateBehaviors added it.
	quentar->SelectSchedule();
	EXPECT_EQ(quentar->GetRunningBehavior(), nullptr) << "no target: the ally's own choice";
	quentar->FollowBehavior().SetFollowTarget(leader);
	// SpawnStory sets NPC_STATE_NONE, so the test puts him in the idle state before he chooses
	// again.
	quentar->SetState(NPC_STATE_IDLE);
	quentar->SelectSchedule();
	// Compares addresses: the running behaviour must be the very member that was given the leader.
	EXPECT_EQ(quentar->GetRunningBehavior(), &quentar->FollowBehavior());
}

// --- the story companions --------------------------------------------------------------------------------------------

TEST_F(StoryCharacterTest, IlvaneKeepsAMapModelCarriesHerToolAndLeavesNoDecals)
{
	auto* ilvane = Spawn<CNPC_Ilvane>("npc_ilvane");
	EXPECT_EQ(Model(ilvane), CNPC_Ilvane::kModel);
	EXPECT_EQ(ilvane->GetHealth(), 80);
	EXPECT_EQ(ilvane->Classify(), 3);
	CBaseEntity* tool = ilvane->GetEmpTool();
	ASSERT_NE(tool, nullptr);
	EXPECT_STREQ(STRING(tool->GetEntityName()), "Ilvane_Emptool");
	EXPECT_EQ(Model(tool), CNPC_Ilvane::kToolModel);
	EXPECT_EQ(tool->GetMoveParent(), ilvane);
	EXPECT_EQ(tool->GetOwnerEntity(), ilvane);

	// ChooseModel fills in kModel only when the name is unset or empty, so a model from the map
	// stays.
	EXPECT_EQ(Model(Spawn<CNPC_Ilvane>("npc_ilvane", {{"model", "models/npc_sample.mdl"}})), "models/npc_sample.mdl");

	CTakeDamageInfo hit(ilvane, ilvane, 1.0f, DMG_BULLET);
	TraceResult trace{};
	// The trace is all zeros because only the flag matters: her TraceAttack sets it on every call,
	// whatever was hit.
	ilvane->TraceAttack(hit, Vector(1, 0, 0), &trace);
	EXPECT_TRUE(ilvane->HasNoDamageDecal());
}

TEST_F(StoryCharacterTest, IlvaneOnAParentHasNoToolAndWalksOnceReleased)
{
	CAI_BaseNPC* carrier = SpawnGenericNPC("carrier", Vector(0, 0, 0));
	auto* ilvane = Spawn<CNPC_Ilvane>("npc_ilvane", {}, carrier);
	EXPECT_EQ(ilvane->GetMoveType(), MOVETYPE_NONE);
	// Spawn makes the tool only on the branch without a parent.
	EXPECT_EQ(ilvane->GetEmpTool(), nullptr);
	EXPECT_EQ(ilvane->VPhysicsGetObject(), nullptr);
	ilvane->SetParent(nullptr);
	ilvane->PrescheduleThink();
	EXPECT_EQ(ilvane->GetMoveType(), MOVETYPE_STEP);
	EXPECT_NE(ilvane->VPhysicsGetObject(), nullptr) << "her physics body follows her on foot";
	EXPECT_EQ(ilvane->GetEmpTool(), nullptr) << "the tool waits for her next attachment event";

	animevent_t event;
	// The number is given out at run time by her constructor, so it can be used only once an
	// Ilvane has been made.
	event.event = CNPC_Ilvane::AE_ILVANE_EMPTOOL_ATTACHMENT;
	// For this event the options text names the attachment point. HandleAnimEvent finds no tool,
	// makes one and then hangs it there.
	std::snprintf(event.options, sizeof(event.options), "%s", "Emp_Holster");
	ilvane->HandleAnimEvent(&event);
	EXPECT_NE(ilvane->GetEmpTool(), nullptr);
}

TEST_F(StoryCharacterTest, IlvaneStaysAngryAfterAttackingOrSeeingHerEnemyThenRelaxes)
{
	auto* ilvane = Spawn<CNPC_Ilvane>("npc_ilvane");
	CAI_BaseNPC* enemy = SpawnGenericNPC("enemy", Vector(300, 0, 0));
	// The enemy has to be in her memory first, or Find below would have no record whose sight time
	// the cases can change.
	ilvane->UpdateEnemyMemory(enemy, enemy->GetAbsOrigin());
	ilvane->SetEnemy(enemy);
	AI_EnemyInfo_t* memory = ilvane->GetEnemies()->Find(enemy);
	ASSERT_NE(memory, nullptr);
	// The limits are 3 s since an attack and 8 s since a sighting, and one of them is enough. Row
	// one passes on 2.9 alone, rows two and three on 6.0 and 7.9, and row four misses both with
	// 9.0.
	const struct
	{
		int state;
		float sinceAttack;
		float sinceSeen;
		int expected;
	} cases[] = {
		{NPC_STATE_COMBAT, 2.9f, 20.0f, ACT_IDLE_ANGRY},
		{NPC_STATE_COMBAT, 5.0f, 6.0f, ACT_IDLE_ANGRY},
		{NPC_STATE_ALERT, 5.0f, 7.9f, ACT_IDLE_ANGRY},
		{NPC_STATE_COMBAT, 9.0f, 9.0f, ACT_IDLE},
		{NPC_STATE_IDLE, 0.5f, 0.5f, ACT_IDLE}, // only alert or in combat
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.sinceAttack << " s after attacking, " << c.sinceSeen << " s after seeing");
		ilvane->SetState(static_cast<NPC_STATE>(c.state));
		ilvane->SetLastAttackTime(Now() - c.sinceAttack);
		// Both times are moved back from the current clock, so no case has to wait for real
		// seconds to pass.
		memory->timeLastSeen = Now() - c.sinceSeen;
		EXPECT_EQ(ilvane->NPC_TranslateActivity(ACT_IDLE), c.expected);
	}
}

TEST_F(StoryCharacterTest, DorvinAlwaysWearsHisModelWithEightyHealthAndReloadsOnTheEvent)
{
	// 35 differs from 80 on purpose: if the spawn read the variable, the health check would fail.
	sk_dorvin_health.SetValueInt(35);
	auto* dorvin =
		Spawn<CNPC_Dorvin>("npc_dorvin", {{"model", "models/npc_sample.mdl"}, {"additionalequipment", "weapon_smg1"}});
	EXPECT_EQ(Model(dorvin), CNPC_Dorvin::kModel);
	EXPECT_EQ(dorvin->GetHealth(), 80) << "the skill variable is never read";
	// Console variables outlive a test, so the default of 0 is put back for whatever runs next.
	sk_dorvin_health.SetValueInt(0);
	EXPECT_EQ(dorvin->Classify(), 3);
	EXPECT_STREQ(dorvin->GetServerClass()->GetName(), "CNPC_Dorvin");
	CBaseCombatWeapon* weapon = dorvin->GetActiveWeapon();
	ASSERT_NE(weapon, nullptr);
	weapon->m_iClip1 = 0;
	animevent_t reload;
	// Neither of Dorvin's two footstep numbers, so his handler passes it on and the base class
	// fills the clip.
	reload.event = 3015;
	dorvin->HandleAnimEvent(&reload);
	EXPECT_EQ(weapon->m_iClip1, weapon->GetMaxClip1());
}

// --- the template NPC -------------------------------------------------------------------------------------------------

int LocalIn(CAI_ClassScheduleIdSpace* space, const char* kind, const char* name)
{
	// Two steps: the shared symbol table turns the name into a global identifier, then the given
	// space turns that into its local number. Any kind other than "task" or "schedule" is looked
	// up as a condition.
	CAI_GlobalScheduleNamespace* symbols = CAI_BaseNPC::GetSchedulingSymbols();
	if (std::string(kind) == "task")
		return space->TaskGlobalToLocal(symbols->TaskSymbolToId(name));
	if (std::string(kind) == "schedule")
		return space->ScheduleGlobalToLocal(symbols->ScheduleSymbolToId(name));
	return space->ConditionGlobalToLocal(symbols->ConditionSymbolToId(name));
}

TEST_F(StoryCharacterTest, TheTemplateNPCSpawnsBareAndNamesItsIdentifiersInItsOwnSpaceEachGeneration)
{
	auto* npc = Spawn<CNewNPC>("npc_newnpc");
	EXPECT_EQ(npc->GetHealth(), 20);
	EXPECT_EQ(Model(npc), "models/mymodel.mdl");
	EXPECT_EQ(npc->CapabilitiesGet(), 0);

	const struct
	{
		const char* kind;
		const char* name;
		int local;
	} ids[] = {
		{"task", "TASK_MYCUSTOMTASK", 138},
		{"schedule", "SCHED_MYCUSTOMSCHEDULE", 80},
		{"condition", "COND_MYCUSTOMCONDITION", 66},
	};
	// Pass 0 uses the level the fixture started; pass 1 ends it and starts another. The local
	// numbers must come out the same both times.
	for (int generation = 0; generation < 2; ++generation)
	{
		SCOPED_TRACE(generation);
		if (generation == 1)
		{
			qv::LogCapture quiet;
			TestHost().EndLevel();
			ASSERT_TRUE(TestHost().StartLevel("office1")) << TestHost().LastError();
			// The pointer from the first pass belonged to the level that has ended, so a new NPC
			// is needed.
			npc = Spawn<CNewNPC>("npc_newnpc");
		}
		ASSERT_TRUE(npc->AreClassSchedulesLoaded());
		for (const auto& id : ids)
		{
			SCOPED_TRACE(id.name);
			EXPECT_EQ(LocalIn(npc->GetClassScheduleIdSpace(), id.kind, id.name), id.local);
			// The base NPC's space must answer -1 for the same names, or the template's
			// identifiers would have leaked into every class.
			EXPECT_EQ(LocalIn(&CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(), id.kind, id.name), -1)
				<< "means nothing outside its class";
		}
		EXPECT_STREQ(ActivityList_NameForIndex(CNewNPC::ACT_MYCUSTOMACTIVITY), "ACT_MYCUSTOMACTIVITY");
	}
}

TEST_F(StoryCharacterTest, TheTemplateNPCsPlaceholderSurvivesASaveAndLoad)
{
	// The name is the way back to the NPC: after the reload it is a new object and the old pointer
	// no longer serves.
	auto* npc = Spawn<CNewNPC>("npc_newnpc", {{"targetname", "template"}});
	npc->m_iDeleteThisField = 1234;
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	auto* restored = dynamic_cast<CNewNPC*>(gEntList.FindEntityByName(nullptr, "template"));
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(restored->m_iDeleteThisField, 1234);
}
} // namespace
