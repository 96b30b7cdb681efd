// NPC inputs from map logic and the reserved target words.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_scriptedsequence.h"
#include "server/ai/ai_test_util.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/weapons/weapon_testgun_test_util.h"
#include "server/world/logic_test_util.h"
#include "shared/animation/activities.h"
#include "shared/animation/eventlist.h"
#include "shared/animation/studio_queries.h"

namespace
{
// The test gun with an activity table, so an NPC can hold it.
class CHoldableGun : public CWeaponTestGun
{
public:
	// Differs from its base just in the activity table. The pickup test relies on that: this gun
	// can be taken, while a plain weapon_testgun at the same distance is refused.
	QV_CLASS(CHoldableGun, CWeaponTestGun);
	const acttable_t* ActivityList() override { return m_acts; }
	// Has to match the size of m_acts, since a reader of the bare pointer from ActivityList()
	// can't tell where the table ends.
	int ActivityListCount() override { return 1; }
	acttable_t m_acts[1] = {{ACT_IDLE, ACT_IDLE, false}};
};
} // namespace

// Registered under a class name of its own, which is what Gun() passes to CreateEntityByName.
QV_ENTITY_FACTORY(test_holdable_gun, CHoldableGun);

namespace
{
// Each test starts with one spawned NPC named "guard" with 8 health, standing over a floor whose
// top is at z = 0, and no client connected.
class NPCInputTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-1024, -1024, -16), Vector(1024, 1024, 0), 1);
		npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_sample"));
		// The key values go in before DispatchSpawn because the spawn reads them: InitializeNPC
		// takes the health it finds as the maximum, so 8 becomes both the health and its ceiling.
		npc->KeyValue("targetname", "guard");
		npc->KeyValue("model", "models/npc_sample.mdl");
		npc->KeyValue("health", "8");
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(npc);
		// InitializeNPC sets the first think 0.01 seconds ahead; this tick lets that think run
		// before a test body starts.
		RunTicks(1);
	}
	void TearDown() override
	{
		// Disconnecting is left to the flag, since most tests here never connect a client.
		if (connected)
			TestHost().Clients().Disconnect(1, "done");
		// The target word test raises maxClients to 2, and the globals outlive the fixture, so the
		// single-player value is put back for the next test.
		g_engineGlobals->maxClients = 1;
		EntityLevelTest::TearDown();
	}
	void Send(const char* input, const char* parameter)
	{
		variant_t value;
		// The parameter goes in as a string, as a map would give it. InputSetHealth takes 0 for
		// anything but an integer, so a result such as 4 from "4" also shows that AcceptInput
		// converted the value.
		value.SetString(AllocPooledString(parameter));
		npc->AcceptInput(input, nullptr, nullptr, value, 0);
	}
	void Fire(int number, const char* options = "", int type = 0)
	{
		animevent_t event;
		event.event = number;
		// Options longer than the event's buffer are cut off, still terminated.
		std::snprintf(event.options, sizeof(event.options), "%s", options);
		event.type = type;
		event.pSource = npc;
		npc->HandleAnimEvent(&event);
	}
	// A named event as the model's new event system hands it over.
	void FireNamed(const char* name)
	{
		// A negative number means the shared events are not registered yet. The number is looked
		// up again below, after registration, because the first lookup gave nothing usable.
		if (EventList_FindNumber(name) < 0)
			EventList_AddSharedEvents();
		Fire(EventList_FindNumber(name), "", 0x400 | AE_TYPE_SERVER);
	}
	CBaseCombatWeapon* Gun(const char* className, const Vector& origin)
	{
		// Swallows what the spawn logs, until this function returns.
		qv::LogCapture noScript;
		auto* gun = static_cast<CBaseCombatWeapon*>(CreateEntityByName(className));
		// Placed before the spawn, so the gun is already at its spot when its spawn code runs.
		gun->SetAbsOrigin(origin);
		DispatchSpawn(gun);
		return gun;
	}
	// The pickup event's outcome: "" when the task completed, else the failure text.
	std::string Pickup(const char* options)
	{
		// Tests call this many times in a row; without clearing both the schedule and the
		// condition, one failure would show up as the result of the next call.
		npc->ClearSchedule();
		npc->ClearCondition(COND_TASK_FAILED);
		Fire(2040, options);
		if (npc->HasCondition(COND_TASK_FAILED))
			return npc->ScheduleState().taskFailureText ? npc->ScheduleState().taskFailureText : "?";
		// Failure is checked first, and a failure without text gives "?", so neither that nor an
		// event that did nothing ("not ended") can pass for the empty string of success.
		return npc->TaskIsComplete() ? "" : "not ended";
	}
	CAI_BaseNPC* npc = nullptr;
	// Set by a test once it has connected client 1; TearDown then disconnects that slot.
	bool connected = false;
};
} // namespace

// "guard" is the NPC's own name, so the output comes back to it: an accepted fire turns the health
// from 8 to 3, a refused one leaves it at 8.
TEST_F(NPCInputTest, OnlyTheLevelDesignerSetsAPlainNPCOnFire)
{
	// The ignite output tells whether the NPC accepted the fire.
	npc->KeyValue("OnIgnite", "guard,SetHealth,3,0,-1");
	npc->Ignite(10.0f, false, 0.0f, false);
	// Outputs need a tick to arrive. Without it the health would still be 8 even if the fire had
	// been accepted, and the check would prove nothing.
	RunTicks(1);
	EXPECT_EQ(npc->GetHealth(), 8) << "gameplay's fire is refused by a plain NPC";
	npc->AcceptInput("Ignite", nullptr, nullptr, variant_t(), 0);
	RunTicks(1);
	EXPECT_EQ(npc->GetHealth(), 3) << "the map's input always sets it on fire";
}

TEST_F(NPCInputTest, SetHealthHealsHurtsOrLeavesAlone)
{
	// The three steps take the three paths of InputSetHealth: 8 - 8 = 0 does nothing, 4 - 8 = -4
	// deals 4 damage, and 0 - 4 = -4 deals the 4 that kill.
	Send("SetHealth", "8");
	EXPECT_EQ(npc->GetHealth(), 8);
	EXPECT_EQ(npc->GetLastDamageTime(), 0.0f) << "equal health is no damage";
	Send("SetHealth", "4");
	EXPECT_EQ(npc->GetHealth(), 4);
	EXPECT_EQ(npc->GetLastDamageTime(), g_engineGlobals->curtime);
	Send("SetHealth", "0");
	EXPECT_EQ(npc->GetLifeState(), LIFESTATE_DYING) << "set to 0 is a death";
}

TEST_F(NPCInputTest, SetHealthFarBelowTheHealthHurtsRatherThanHeals)
{
	// The gap is -2147483648 - 8 = -2147483656, which no 32-bit int holds; wrapped, it would
	// become +2147483640 and count as healing.
	Send("SetHealth", "-2147483648");
	EXPECT_LE(npc->GetHealth(), 0) << "the lowest int is damage, not a gap that wraps into healing";
	EXPECT_EQ(npc->GetLifeState(), LIFESTATE_DYING);
}

TEST_F(NPCInputTest, SetHealthFarAboveTheHealthHealsToTheMaximum)
{
	// Lowered first so there is something to heal. The gap is then 2147483647 - 4 = 2147483643,
	// which as a float rounds to 2147483648, one more than an int can hold, so the cap has to act
	// before the amount becomes an int.
	Send("SetHealth", "4");
	Send("SetHealth", "2147483647");
	EXPECT_EQ(npc->GetHealth(), npc->GetMaxHealth()) << "a heal too large for an int caps, it does not wrap";
	EXPECT_EQ(npc->GetLifeState(), LIFESTATE_ALIVE);
}

TEST_F(NPCInputTest, ScriptingAndDangerInputsSetTheirStateOnly)
{
	// Sent twice and stopped once: the state is a bool, so a single stop ends it however many
	// starts came before.
	Send("StartScripting", "");
	Send("StartScripting", "");
	EXPECT_TRUE(npc->IsInScriptOrScene());
	Send("StopScripting", "");
	EXPECT_FALSE(npc->IsInScriptOrScene()) << "the flag does not count";

	struct Case
	{
		const char* parameter;
		float expected;
	};
	// 0 and -2 fail the "greater than 0" test and get the default of 10 seconds; a word that is no
	// number ends up there too.
	for (const Case& c : {Case{"3", 3.0f}, Case{"0", 10.0f}, Case{"-2", 10.0f}, Case{"soon", 10.0f}})
	{
		Send("IgnoreDangerSounds", c.parameter);
		EXPECT_NEAR(npc->GetIgnoreDangerSoundsUntil() - g_engineGlobals->curtime, c.expected, 1e-4f) << c.parameter;
	}
}

TEST_F(NPCInputTest, SetSquadJoinsByNameLeavesWhenEmptyAndNeedsTheCapability)
{
	qv::LogCapture log;
	// Without the capability the input must leave the squad name empty and say why; the same input
	// works once the capability is back.
	npc->CapabilitiesRemove(bits_CAP_SQUAD);
	Send("SetSquad", "alpha");
	EXPECT_TRUE(log.Contains("but that NPC can't use squads.\n"));
	EXPECT_STREQ(npc->GetSquadName(), "");
	npc->CapabilitiesAdd(bits_CAP_SQUAD);
	Send("SetSquad", "alpha");
	EXPECT_STREQ(npc->GetSquadName(), "alpha");
	Send("SetSquad", "");
	EXPECT_STREQ(npc->GetSquadName(), "");
}

TEST_F(NPCInputTest, TargetWordsResolveWithoutRegardToCaseAndOldWordsWarnFourTimes)
{
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Walker"));
	connected = true;
	CBaseEntity* player = CBaseEntity::FromEdictIndex(1);
	struct Case
	{
		const char* word;
		CBaseEntity* expected;
	};
	// "guard" is no reserved word, so it falls through to the entity list and finds the NPC by its
	// targetname. "!enemy" gives null because this NPC has no enemy, "nobody" because no entity
	// has that name.
	for (const Case& c : {Case{"!PLAYER", player}, Case{"!friend", player}, Case{"!self", npc}, Case{"!Target1", npc},
						  Case{"guard", npc}, Case{"!enemy", nullptr}, Case{"nobody", nullptr}})
		EXPECT_EQ(npc->FindNamedEntity(c.word), c.expected) << c.word;

	// The reminders are DevMsg text, so the developer level is raised to let them reach the
	// capture.
	DeveloperLevel developer(1);
	qv::LogCapture log;
	// Five rounds are one more than the four reminders allowed for each word.
	for (int i = 0; i < 5; ++i)
	{
		EXPECT_EQ(npc->FindNamedEntity("self"), npc);
		EXPECT_EQ(npc->FindNamedEntity("Player"), player);
	}
	const std::string text = log.Text();
	auto count = [&](const char* needle) {
		int n = 0;
		for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
			++n;
		return n;
	};
	// The reminders are counted per process: four at most, whatever ran before.
	EXPECT_LE(count("\"self\" is no longer used"), 4);
	EXPECT_LE(count("\"player\" is no longer used"), 4);
	EXPECT_TRUE(npc->FindNamedEntity("self") == npc) << "past the reminders the word still resolves";

	// The player is still connected; the word stops resolving because LocalPlayerIfSinglePlayer
	// looks at maxClients alone.
	g_engineGlobals->maxClients = 2;
	EXPECT_EQ(npc->FindNamedEntity("!player"), nullptr) << "no single player to name";
	EXPECT_EQ(npc->FindNamedEntity("player"), nullptr);
}

TEST_F(NPCInputTest, AnimationEventsActOnTheNPCAndUnknownOnesWarn)
{
	DeveloperLevel developer(1);
	animevent_t event;
	auto fire = [&](int number, const char* options = "") {
		event.event = number;
		std::snprintf(event.options, sizeof(event.options), "%s", options);
		event.pSource = npc;
		npc->HandleAnimEvent(&event);
	};
	fire(1000);
	EXPECT_EQ(npc->GetLifeState(), LIFESTATE_ALIVE) << "a script death only inside a script";
	// The same event 1000 that was ignored a moment ago now kills, because the state is the
	// condition it checks.
	npc->SetState(NPC_STATE_SCRIPT);
	fire(1000);
	EXPECT_EQ(npc->GetLifeState(), LIFESTATE_DYING);
	EXPECT_EQ(npc->GetHealth(), 0);
	fire(1010);
	EXPECT_EQ(npc->GetLifeState(), LIFESTATE_ALIVE);
	EXPECT_EQ(npc->GetHealth(), npc->GetMaxHealth());

	fire(1100, "GagEnable");
	EXPECT_TRUE(npc->m_spawnflags & SF_NPC_GAG) << "the input the model names, on the NPC itself";
	npc->SetAbsAngles(QAngle(0, 30, 0));
	// Cleared first, so finding the flag afterwards can only be the work of event 2020.
	npc->RemoveEffects(EFFECTF_NOINTERP);
	fire(2020);
	EXPECT_EQ(npc->GetIdealActivity(), ACT_IDLE);
	EXPECT_NEAR(npc->GetBoneController(0), 30.0f, 0.5f) << "the turned body's yaw goes to controller 0";
	EXPECT_TRUE(npc->GetEffects() & EFFECTF_NOINTERP);

	qv::LogCapture log;
	fire(1021);
	fire(2060); // no route and no door: nothing to open
	fire(2050);
	fire(1234);
	EXPECT_TRUE(log.Contains("Bodygroup!\n"));
	EXPECT_TRUE(log.Contains("Unhandled animation event 1234 for npc_sample\n")) << log.Text();
	EXPECT_FALSE(log.Contains("event 2050")) << "ignored quietly";
}

TEST_F(NPCInputTest, BreakStopsDamageAndRemovesTheNPC)
{
	// No tick follows: UTIL_Remove marks the NPC rather than deleting it at once, so its members
	// can still be read here.
	Send("Break", "");
	EXPECT_EQ(npc->m_takedamage, DAMAGEABLE_NO);
	EXPECT_TRUE(npc->GetSolidFlags() & SOLIDF_NOT_SOLID);
	EXPECT_TRUE(npc->IsMarkedForDeletion());
}

TEST_F(NPCInputTest, DropItemMakesAnOwnedItemOrSaysWhyNot)
{
	DeveloperLevel developer(1);
	qv::LogCapture log;
	// The empty name is refused before any creation; the unknown class on the next line gets as
	// far as Create, which returns null. Hence two different messages.
	EXPECT_EQ(npc->DropItem("", Vector(0, 0, 0), QAngle(0, 0, 0)), nullptr);
	EXPECT_EQ(npc->DropItem("no_such_item_class", Vector(0, 0, 0), QAngle(0, 0, 0)), nullptr);
	EXPECT_TRUE(log.Contains("DropItem() - No item name!\n"));
	EXPECT_TRUE(log.Contains("DropItem() - Didn't create!\n"));
	CBaseEntity* item = npc->DropItem("logic_relay", Vector(10, 20, 30), QAngle(0, 0, 0));
	ASSERT_NE(item, nullptr);
	EXPECT_EQ(item->GetOwnerEntity(), npc);
	EXPECT_EQ(item->GetAbsOrigin(), Vector(10, 20, 30));
	const float spin = item->GetLocalAngularVelocity().y;
	// 0 to 100 is the yaw range DropItem gives an item without a physics object.
	EXPECT_TRUE(spin >= 0.0f && spin <= 100.0f);
}

TEST_F(NPCInputTest, ScriptEventsSetInterruptionAndFireNumberedOutputs)
{
	MakeEntity("logic_probe", "probe");
	ProbeHeard().clear();
	// Nothing is attached yet, so these two events must pass without effect; the probe's list at
	// the end would show a stray output.
	Fire(1001);
	Fire(1003, "2"); // without a script nothing happens
	auto* script = static_cast<CAI_ScriptedSequence*>(CreateEntityByName("scripted_sequence"));
	script->KeyValue("targetname", "script");
	for (const char* output : {"OnScriptEvent01", "OnScriptEvent02", "OnScriptEvent03", "OnScriptEvent08"})
	{
		char target[64];
		// Index 14 is the last digit of the output's name: "OnScriptEvent03" sends "3", so the
		// probe's record tells which output fired.
		snprintf(target, sizeof(target), "probe,Hear,%c,0,-1", output[14]);
		script->KeyValue(output, target);
	}
	DispatchSpawn(script);
	npc->SetCine(script);
	script->m_hTargetEnt = npc;
	Fire(1001);
	EXPECT_FALSE(script->CanInterrupt());
	Fire(1002);
	EXPECT_TRUE(script->CanInterrupt());
	// The script is interruptible at this point, and with the flag set event 1001 no longer
	// changes that.
	script->m_spawnflags |= SF_SCRIPT_NOINTERRUPT;
	Fire(1001);
	EXPECT_TRUE(script->CanInterrupt()) << "a script that may never be interrupted keeps its setting";
	// The valid "3" comes last to show that the rejected values before it don't stop later events.
	for (const char* options : {"1", "8", "0", "9", "x", "-3", "3"})
		Fire(1003, options);
	RunTicks(1);
	EXPECT_EQ(ProbeHeard(), (std::vector<std::string>{"script:1", "script:8", "script:3"})) << "outputs 1 to 8 only";
}

TEST_F(NPCInputTest, ThePickupEventTakesWhatIsWithinReachOrFailsTheTask)
{
	CBaseEntity* crate = CreateEntityByName("test_entity");
	crate->KeyValue("targetname", "crate");
	crate->SetAbsOrigin(Vector(20, 0, 0));
	DispatchSpawn(crate);
	CBaseCombatWeapon* loose = Gun("test_holdable_gun", Vector(0, 30, 10));
	loose->KeyValue("targetname", "loose");
	CBaseCombatWeapon* plain = Gun("weapon_testgun", Vector(0, -30, 10));
	plain->KeyValue("targetname", "plain");

	// Must run before SetTarget below: with an empty name the event falls back to the target, and
	// here there is none.
	EXPECT_EQ(Pickup(""), "Item no longer available!\n") << "no name and no target";
	EXPECT_EQ(Pickup("nothing"), "Item no longer available!\n");
	// Moving the crate from 20 to 200 units puts it out of reach, which gives a different failure
	// than an item that can't be found.
	crate->SetAbsOrigin(Vector(200, 0, 0));
	EXPECT_EQ(Pickup("crate"), "Item has moved!\n");
	crate->SetAbsOrigin(Vector(20, 0, 0));
	EXPECT_EQ(Pickup("crate"), "") << "an item that is no weapon is simply taken";
	npc->SetTarget(crate);
	EXPECT_EQ(Pickup(""), "") << "the target when no name is given";
	EXPECT_EQ(Pickup("plain"), "Can't use this weapon type") << "the NPC has no animations for it";

	ASSERT_TRUE(TestHost().Clients().Connect(1, "Holder"));
	connected = true;
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	player->SetAbsOrigin(Vector(0, 10, 0));
	CBaseCombatWeapon* held = Gun("test_holdable_gun", Vector(0, 10, 10));
	held->KeyValue("targetname", "held");
	player->Weapon_Equip(held);
	EXPECT_EQ(Pickup("held"), "Weapon in use by someone else");

	EXPECT_EQ(Pickup("loose"), "");
	EXPECT_EQ(loose->GetOwner(), npc);
	EXPECT_EQ(npc->GetActiveWeapon(), loose);
}

TEST_F(NPCInputTest, WeaponEventsPlayOnTheActiveWeaponAndDropIt)
{
	CBaseCombatWeapon* gun = Gun("test_holdable_gun", Vector(0, 0, 10));
	npc->PickupWeapon(gun);
	ASSERT_EQ(npc->GetActiveWeapon(), gun);
	EXPECT_EQ(gun->GetOwner(), npc);

	Fire(2044, "ACT_IDLE");
	EXPECT_EQ(gun->GetActivity(), ACT_IDLE);
	const int sequence = gun->GetSequence();
	Fire(2043, "99");
	EXPECT_EQ(gun->GetSequence(), sequence) << "a sequence the weapon lacks is not played";
	Fire(2042, "idle");
	EXPECT_EQ(gun->GetSequence(), gun->LookupSequence("idle"));

	// Hidden by hand, so that the draw event has something to undo.
	gun->AddEffects(EFFECTF_NODRAW);
	FireNamed("AE_NPC_DRAW");
	EXPECT_FALSE(gun->GetEffects() & EFFECTF_NODRAW);
	FireNamed("AE_NPC_HOLSTER");
	EXPECT_EQ(npc->GetActiveWeapon(), nullptr);

	// Holstering left the gun with the NPC, so it can be switched back to; the drop event below
	// also takes away its owner.
	npc->Weapon_Switch(gun);
	ASSERT_EQ(npc->GetActiveWeapon(), gun);
	Fire(2041, "");
	EXPECT_EQ(npc->GetActiveWeapon(), nullptr);
	EXPECT_EQ(gun->GetOwner(), nullptr) << "dropped";

	DeveloperLevel developer(1);
	qv::LogCapture log;
	FireNamed("AE_NPC_LEFTFOOT");
	FireNamed("AE_NPC_SWISHSOUND");
	EXPECT_FALSE(log.Contains("AE_NPC_LEFTFOOT")) << "footsteps are quietly nothing";
	EXPECT_TRUE(log.Contains("Unhandled animation event AE_NPC_SWISHSOUND for npc_sample\n")) << log.Text();
}

TEST_F(NPCInputTest, CommandGoalsAndPlayersNearAPoint)
{
	npc->SetCommandGoal(Vector(100, 200, 0));
	EXPECT_EQ(npc->GetCommandGoal(), Vector(100, 200, 0));
	npc->ClearCommandGoal();
	EXPECT_EQ(npc->GetCommandGoal(), AI_InvalidCommandGoal());

	EXPECT_EQ(npc->FindPlayerWithinRadius2D(Vector(0, 0, 0), 1000.0f), nullptr) << "no players";
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Walker"));
	connected = true;
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	// 300 and 400 give a distance of 500: 250000 is within 501 squared (251001) and beyond 499
	// squared (249001).
	player->SetAbsOrigin(Vector(300, 400, 0));
	EXPECT_EQ(npc->FindPlayerWithinRadius2D(Vector(0, 0, 0), 501.0f), player);
	EXPECT_EQ(npc->FindPlayerWithinRadius2D(Vector(0, 0, 5000), 501.0f), player) << "height does not count";
	EXPECT_EQ(npc->FindPlayerWithinRadius2D(Vector(0, 0, 0), 499.0f), nullptr);
}
