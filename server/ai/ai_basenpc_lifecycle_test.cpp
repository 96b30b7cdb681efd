// NPCs coming to life, sleeping until woken and cleaned up at death or removal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_senses.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_tacticalservices.h"
#include "server/effects/soundent.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "shared/entity/entity_consts.h"

namespace
{
// Counts what reaches its input, by the caller's name.
class CWakeCounter : public CBaseEntity
{
public:
	QV_CLASS(CWakeCounter, CBaseEntity);
	DATA_DECLARE();
	void InputCount(InputData& data)
	{
		// Appends the caller's name and a semicolon for every call, so one string shows how many
		// outputs arrived and in what order. "a;b;" means a before b, once each; a call without a
		// caller leaves "?;".
		m_calls += std::string(data.pCaller ? STRING(data.pCaller->GetEntityName()) : "?") + ";";
	}
	std::string m_calls;
};
} // namespace

// Binds the input name "Count" to InputCount. The output strings that Spawn gives its NPCs use
// this name, so the two must change together.
DATA_BEGIN(CWakeCounter)
DATA_INPUTFUNC(FIELD_VOID, "Count", InputCount)
DATA_END()
QV_ENTITY_FACTORY(test_wake_counter, CWakeCounter);

namespace
{
// A sample NPC that listens for danger too.
class CDangerListenerNPC : public CTestSampleNPC
{
public:
	QV_CLASS(CDangerListenerNPC, CTestSampleNPC);
	// Adds danger sounds to the base interests, which lets a SOUND_DANGER inserted by a test
	// matter to this NPC at all.
	int GetSoundInterests() override { return CAI_BaseNPC::GetSoundInterests() | SOUND_DANGER; }
};
} // namespace
QV_ENTITY_FACTORY(test_danger_listener, CDangerListenerNPC);

namespace
{
class NPCLifeTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		// The base set-up comes first because the world box and the entities below need a running
		// level. The top of the box at z 0 is the floor the tests stand on, and it ends 1024 units
		// from the origin in x and y.
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-1024, -1024, -16), Vector(1024, 1024, 0), 1);
		// The counter is spawned before any NPC because their outputs find it by its targetname.
		// It also serves the tests as attacker and as route target.
		counter = static_cast<CWakeCounter*>(CreateEntityByName("test_wake_counter"));
		counter->KeyValue("targetname", "counter");
		DispatchSpawn(counter);
	}
	void TearDown() override
	{
		// Only tests that called ConnectPlayer have a client in slot 1 to disconnect.
		if (connected)
			TestHost().Clients().Disconnect(1, "done");
		// maxClients is global and the sleep state table raises it to 2, so it is put back here
		// for the tests that follow.
		g_engineGlobals->maxClients = 1;
		EntityLevelTest::TearDown();
	}
	CAI_BaseNPC* Spawn(const char* name, const Vector& origin,
					   std::initializer_list<std::pair<const char*, const char*>> keys = {})
	{
		// Builds an NPC in the order a map load would: keys first, then the position, then
		// DispatchSpawn. Keys set after the spawn would come too late for settings such as
		// sleepstate that the NPC needs when it comes to life.
		auto* npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_sample"));
		npc->KeyValue("targetname", name);
		npc->KeyValue("model", "models/npc_sample.mdl");
		// The fields are target, input, parameter, delay and number of firings, where -1 sets no
		// limit. A second wake or death would therefore show up in m_calls instead of being
		// swallowed. Both outputs reach the same input, so the string alone does not tell a wake
		// from a death.
		npc->KeyValue("OnWake", "counter,Count,,0,-1");
		npc->KeyValue("OnDeath", "counter,Count,,0,-1");
		for (const auto& key : keys)
			npc->KeyValue(key.first, key.second);
		npc->SetAbsOrigin(origin);
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(npc);
		return npc;
	}
	CBasePlayer* ConnectPlayer(const Vector& origin)
	{
		// The client goes into slot 1, and its player is then found under entity index 1. The
		// connected flag tells TearDown to disconnect it.
		EXPECT_TRUE(TestHost().Clients().Connect(1, "Walker"));
		connected = true;
		CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
		player->SetAbsOrigin(origin);
		// Without a move type the player neither falls nor slides, so the distances the tests work
		// out from its origin stay exact.
		player->SetMoveType(MOVETYPE_NONE);
		return player;
	}
	// Rounds up to whole ticks so that no less than the asked time passes. With a tick of 0.015
	// seconds, 0.05 would be 3.33 ticks and runs 4.
	void RunSeconds(float seconds) { RunTicks(static_cast<int>(std::ceil(seconds / g_engineGlobals->interval_per_tick))); }

	CWakeCounter* counter = nullptr;
	bool connected = false;
};
} // namespace

TEST_F(NPCLifeTest, BringUpWiresTheComponentsAndStandsTheNPCOnTheFloor)
{
	// Starting 40 units above the floor makes the drop visible later, and a yaw of 90 differs from
	// the default, so the yaw checks prove that the key was carried over.
	CAI_BaseNPC* npc = Spawn("alice", Vector(0, 0, 40), {{"angles", "0 90 0"}});
	ASSERT_NE(npc->GetMotor(), nullptr);
	EXPECT_EQ(npc->GetMotor()->GetProxied(), npc->GetLocalNavigator()) << "the motor passes moves to the local navigator";
	EXPECT_EQ(npc->GetMotor()->GetMoveProbe(), npc->GetMoveProbe());
	EXPECT_EQ(npc->GetTacticalServices()->GetPathfinder(), npc->GetPathfinder());
	EXPECT_NE(npc->GetTacticalServices()->GetNetwork(), nullptr);
	EXPECT_EQ(npc->GetMotor()->GetIdealYaw(), 90.0f);
	EXPECT_EQ(npc->GetOriginalYaw(), 90.0f);
	EXPECT_EQ(npc->GetMaxHealth(), npc->GetHealth());
	EXPECT_EQ(npc->GetSenses()->GetDistLook(), 2048.0f);
	EXPECT_EQ(npc->GetDistTooFar(), 1024.0f);
	EXPECT_EQ(npc->GetDefaultEyeOffset(), Vector(0, 0, 64)) << "the model's eye position";
	EXPECT_FALSE(npc->BlocksLineOfSight());

	// The floor drop belongs to the start-up think, not to the spawn, so a few ticks must pass
	// before the height is checked.
	RunSeconds(0.05f);
	EXPECT_EQ(npc->GetThink(), static_cast<BASEPTR>(&CAI_BaseNPC::CallNPCThink)) << "the start-up think ran";
	EXPECT_NEAR(npc->GetAbsOrigin().z, 0.0f, 0.05f) << "dropped to the floor";

	CAI_BaseNPC* far = Spawn("far", Vector(0, 100, 40), {{"spawnflags", "260"}}); // 0x4 no drop, 0x100 long range
	RunSeconds(0.05f);
	EXPECT_GT(far->GetAbsOrigin().z, 39.0f) << "not placed on the floor";
	EXPECT_EQ(far->GetSenses()->GetDistLook(), 6000.0f);
	EXPECT_EQ(far->GetDistTooFar(), 1e9f);
}

TEST_F(NPCLifeTest, NoFloorWarnsAndATargetThatIsNotThereGivesNoRoute)
{
	qv::LogCapture log;
	// x 5000 lies far outside the world box, so there is no floor below, and no entity is called
	// "nowhere". One NPC thus brings out both warnings.
	Spawn("stuck", Vector(5000, 0, 0), {{"target", "nowhere"}});
	RunSeconds(0.05f);
	EXPECT_TRUE(log.Contains("NPC npc_sample stuck in wall--level design error at (5000.00 0.00 ")) << log.Text();
	EXPECT_TRUE(log.Contains("ReadyNPC()--npc_sample couldn't find target nowhere\n"));

	// Messages sent at developer level 2 are let through from here on. Without that, the missing
	// route message below would prove little.
	DeveloperLevel developer(2);
	CAI_BaseNPC* walker = Spawn("walker", Vector(0, 0, 0), {{"target", "counter"}});
	RunSeconds(0.05f);
	EXPECT_EQ(walker->GetGoalEnt(), counter);
	EXPECT_FALSE(log.Contains("Can't Create Route!\n")) << "a route to the target is asked for and found";
}

// Runs one sleeper per row against a player at the origin. The rows at 256 and 256.5 units show
// that the wake radius includes its edge, and the last row differs from the one before it in the
// number of slots and the outcome only.
TEST_F(NPCLifeTest, EverySleepStateWakesOnlyTheWaysItShould)
{
	struct
	{
		const char* what;
		int state;
		float radius;
		float playerDistance;
		int maxClients;
		bool wakes;
	} cases[] = {
		{"radius exactly reached", 3, 256.0f, 256.0f, 1, true},
		{"just outside the radius", 3, 256.0f, 256.5f, 1, false},
		{"a radius of 0.1 never wakes", 3, 0.1f, 0.0f, 1, false},
		{"state 2 wakes when seen by a client's area", 2, 0.0f, 200.0f, 1, true},
		{"state 1 wakes when a player sees it", 1, 0.0f, 200.0f, 1, true},
		{"state 3 ignores being seen", 3, 0.0f, 200.0f, 1, false},
		{"two player slots wake everyone", 3, 0.0f, 200.0f, 2, true},
	};
	ConnectPlayer(Vector(0, 0, 0));
	int index = 0;
	for (const auto& c : cases)
	{
		// Set before the spawn, so the sleeper meets this number of slots from its first think.
		g_engineGlobals->maxClients = c.maxClients;
		char name[24], state[12], radius[16];
		// A fresh name for each row means that an output left over from an earlier sleeper could
		// not pass for this one's.
		snprintf(name, sizeof(name), "sleeper%d", index++);
		snprintf(state, sizeof(state), "%d", c.state);
		snprintf(radius, sizeof(radius), "%g", c.radius);
		CAI_BaseNPC* npc =
			Spawn(name, Vector(c.playerDistance, 0, 0), {{"sleepstate", state}, {"wakeradius", radius}});
		// Emptied before time runs, so the string holds just what this row causes. Half a second
		// covers many thinks, which is why a single entry also shows that OnWake does not repeat.
		counter->m_calls.clear();
		RunSeconds(0.5f);
		EXPECT_EQ(npc->GetSleepState() == AISS_AWAKE, c.wakes) << c.what;
		EXPECT_EQ(counter->m_calls, c.wakes ? std::string(name) + ";" : "") << c.what << ": OnWake once";
		EXPECT_EQ(npc->IsEffectActive(EFFECTF_NODRAW), !c.wakes) << c.what;
		if (!c.wakes)
		{
			EXPECT_EQ(npc->GetEfficiency(), AIE_DORMANT) << c.what;
			EXPECT_EQ(npc->GetCurSchedule(), nullptr) << c.what << ": no AI while asleep";
		}
		// UTIL_Remove only marks the entity for deletion. The tick afterwards lets it go before
		// the next sleeper is spawned.
		UTIL_Remove(npc);
		RunTicks(1);
	}
}

TEST_F(NPCLifeTest, ASleeperWakesByInputDamageOrANearbyAttackerOfAFriend)
{
	CAI_BaseNPC* byInput = Spawn("byInput", Vector(0, 0, 0), {{"sleepstate", "3"}});
	CAI_BaseNPC* byDamage = Spawn("byDamage", Vector(0, 50, 0), {{"sleepstate", "1"}});
	CAI_BaseNPC* deep = Spawn("deep", Vector(0, 100, 0), {{"sleepstate", "3"}});
	CAI_BaseNPC* light = Spawn("light", Vector(0, 150, 0), {{"sleepstate", "2"}});
	// No player is connected in this test, so the sleep update has none to look for and says so.
	// The capture also keeps those lines for the check below.
	qv::LogCapture noPlayerWarnings;
	RunSeconds(0.1f);
	EXPECT_TRUE(noPlayerWarnings.Contains("CAI_BaseNPC::UpdateSleepState called with NULL pLocalPlayer\n"));

	byInput->AcceptInput("Wake", nullptr, nullptr, variant_t(), 0);
	EXPECT_EQ(byInput->GetSleepState(), AISS_AWAKE);
	// Sent to an NPC that is already awake. The final string would contain "byInput;" twice if
	// this fired OnWake again.
	byInput->AcceptInput("Wake", nullptr, nullptr, variant_t(), 0);

	byDamage->TakeDamage(CTakeDamageInfo(counter, counter, 1.0f, DMG_GENERIC));
	EXPECT_EQ(byDamage->GetSleepState(), AISS_AWAKE);

	counter->SetAbsOrigin(Vector(0, 300, 0));
	deep->OnFriendDamaged(nullptr, counter);
	light->OnFriendDamaged(nullptr, counter);
	EXPECT_EQ(deep->GetSleepState(), AISS_WAITING_FOR_INPUT) << "state 3 ignores a friend's attacker";
	EXPECT_EQ(light->GetSleepState(), AISS_AWAKE) << "239 units away";
	// The null argument leaves the sleeper's own state to decide the answer. The damaged NPC below
	// is awake and gives the opposite one.
	EXPECT_FALSE(deep->CanBeAnEnemyOf(nullptr)) << "no one picks a deep sleeper as enemy";
	EXPECT_TRUE(byDamage->CanBeAnEnemyOf(nullptr));
	// Outputs travel through the event queue, so the states above can be read at once but the
	// counter hears of the wakes only after a tick.
	RunTicks(1);
	EXPECT_EQ(counter->m_calls, "byInput;byDamage;light;") << "one OnWake each, the second input does nothing";
}

// A sleeper waiting for a threat hears nothing of its own: a danger in the level that it could hear and can see from
// where it lies wakes it; one behind a wall, or out of its hearing, does not.
TEST_F(NPCLifeTest, ASleeperWaitingForAThreatWakesOnADangerItCouldHearAndSee)
{
	// The wall stands at x 100 to 110, on the far side of the sleeper from the player. Each sound
	// lasts one second and the three checks fall within 0.9 seconds, so the earlier sounds are
	// still alive when the last one wakes the sleeper.
	CBasePlayer* player = ConnectPlayer(Vector(-600, 0, 0));
	player->AddFlag(FL_NOTARGET); // seeing the sleeper would wake it too
	TestHost().EngineTrace().AddWorldBox(Vector(100, -200, 0), Vector(110, 200, 200), 1);
	CAI_BaseNPC* sleeper = SpawnGenericNPC("sleeper", Vector(0, 0, 0), {{"sleepstate", "1"}}, "test_danger_listener");
	RunSeconds(0.3f);
	ASSERT_EQ(sleeper->GetSleepState(), AISS_WAITING_FOR_THREAT);

	// 300 units away with a reach of 400, so hearing is no obstacle and the wall alone keeps the
	// NPC asleep.
	CSoundEnt::InsertSound(SOUND_DANGER, Vector(300, 0, 36), 400, 1.0f);
	RunSeconds(0.3f);
	EXPECT_EQ(sleeper->GetSleepState(), AISS_WAITING_FOR_THREAT) << "behind the wall";
	// About 1045 units away with a reach of 100. This one lies on the open side, so distance alone
	// rules it out.
	CSoundEnt::InsertSound(SOUND_DANGER, Vector(-300, 1000, 36), 100, 1.0f);
	RunSeconds(0.3f);
	EXPECT_EQ(sleeper->GetSleepState(), AISS_WAITING_FOR_THREAT) << "too far to hear";
	// About 106 units away with a reach of 200 and no wall between, so both conditions hold for
	// the first time.
	CSoundEnt::InsertSound(SOUND_DANGER, Vector(-100, 0, 36), 200, 1.0f);
	RunSeconds(0.3f);
	EXPECT_EQ(sleeper->GetSleepState(), AISS_AWAKE) << "in the open, within hearing";
	player->RemoveFlag(FL_NOTARGET);
}

TEST_F(NPCLifeTest, DeathCleanupRunsOnceAndRemovalOfTheLivingFiresNoDeathOutput)
{
	// The victim is killed while in its deepest sleep, which checks that death wakes it first. The
	// bystander stays alive until it is removed.
	CAI_BaseNPC* victim = Spawn("victim", Vector(0, 0, 0), {{"sleepstate", "3"}});
	CAI_BaseNPC* bystander = Spawn("bystander", Vector(0, 100, 0));
	RunSeconds(0.1f);
	// Drops whatever start-up sent. OnWake and OnDeath both write the name, so the single
	// "victim;" expected at the end shows that the death fired and the forced wake did not.
	counter->m_calls.clear();
	qv::LogCapture log;
	DeveloperLevel developer(1);
	victim->TakeDamage(CTakeDamageInfo(counter, counter, 1000.0f, DMG_GENERIC));
	EXPECT_EQ(victim->GetSleepState(), AISS_AWAKE) << "woken without its output";
	EXPECT_EQ(victim->m_IdealNPCState, NPC_STATE_DEAD) << "no ragdoll: the dying schedules bring it to Dead";
	EXPECT_EQ(victim->GetLifeState(), LIFESTATE_DYING);
	// Delivers the queued OnDeath before the victim is removed.
	RunTicks(1);
	UTIL_Remove(victim);
	UTIL_Remove(bystander);
	RunTicks(1);
	EXPECT_EQ(counter->m_calls, "victim;") << "OnDeath for the killed one only";
	EXPECT_FALSE(log.Contains("Unexpected double-death-cleanup\n")) << log.Text();
	EXPECT_FALSE(log.Contains("May not have cleaned up on NPC death\n"));
}

TEST_F(NPCLifeTest, AKilledNPCWithoutARagdollPlaysItsDeathOutAndLiesDeadOnAFlatBox)
{
	CAI_BaseNPC* victim = Spawn("victim", Vector(0, 0, 0));
	RunSeconds(0.5f);
	ASSERT_FALSE(victim->CanBecomeRagdoll()) << "the sample model has a death sequence, no ragdoll";
	// Read while the NPC still stands, because death changes the box. With a bottom of 0 the top
	// must end at 1.
	const float bottom = victim->CollisionProp()->OBBMins().z;
	victim->TakeDamage(CTakeDamageInfo(counter, counter, 1000.0f, DMG_GENERIC));
	ASSERT_EQ(victim->GetLifeState(), LIFESTATE_DYING);
	// The death sequence lasts about a second and comes to rest on its last cycle.
	RunSeconds(3.0f);
	EXPECT_EQ(victim->GetCycle(), CBaseAnimating::kLastCycle);
	EXPECT_EQ(victim->GetLifeState(), LIFESTATE_DEAD) << "a body whose death has played out is dead, not dying";
	EXPECT_EQ(victim->GetThink(), nullptr) << "and thinks no more";
	EXPECT_EQ(victim->CollisionProp()->OBBMaxs().z, bottom + 1.0f) << "it lies on a box one unit high";
}

namespace
{
// Notes each bring-up step as it happens.
class COrderNPC : public CAI_BaseNPC
{
public:
	QV_CLASS(COrderNPC, CAI_BaseNPC);
	// Logs the creation of the senses, which happens while the entity itself is being created and
	// so comes before any key.
	CAI_Senses* CreateSenses() override
	{
		Steps() += "components;";
		return BaseClass::CreateSenses();
	}
	bool KeyValue(const char* key, const char* value) override
	{
		Steps() += std::string("key ") + key + ";";
		return BaseClass::KeyValue(key, value);
	}
	void Precache() override
	{
		Steps() += "precache;";
		BaseClass::Precache();
		PrecacheModel("models/npc_sample.mdl");
	}
	void Spawn() override
	{
		// The order matters: the model must be precached before it is set, and InitializeNPC comes
		// last because it builds on the model, the solid type and the move type.
		Precache();
		SetModel("models/npc_sample.mdl");
		SetSolid(SHAPE_BBOX);
		SetMoveType(MOVETYPE_STEP);
		InitializeNPC();
	}
	void InitializeNPC() override
	{
		Steps() += "initialize;";
		BaseClass::InitializeNPC();
	}
	void StartNPC() override
	{
		Steps() += "start;";
		BaseClass::StartNPC();
	}
	void PostInitializeNPC() override { Steps() += "post-initialize;"; }
	// Static because the first steps are logged inside CreateEntityByName, before a test holds a
	// pointer to the NPC. All instances share the string, so a test clears it before creating one.
	static std::string& Steps()
	{
		static std::string steps;
		return steps;
	}
};
} // namespace
QV_ENTITY_FACTORY(test_order_npc, COrderNPC);

TEST_F(NPCLifeTest, BringUpRunsInItsOrderAndTheFirstThinksComeAfterTheSpawn)
{
	COrderNPC::Steps().clear();
	qv::LogCapture lateModelPrecache;
	CBaseEntity* npc = CreateEntityByName("test_order_npc");
	npc->KeyValue("targetname", "ordered");
	DispatchSpawn(npc);
	EXPECT_EQ(COrderNPC::Steps(), "components;key targetname;precache;initialize;");
	// The spawn leaves NPCInitThink waiting. The steps "start" and "post-initialize" appear only
	// once ticks have run it, and CallNPCThink then takes its place.
	EXPECT_EQ(npc->GetThink(), static_cast<BASEPTR>(&CAI_BaseNPC::NPCInitThink));
	RunSeconds(0.03f);
	EXPECT_EQ(COrderNPC::Steps(), "components;key targetname;precache;initialize;start;post-initialize;");
	EXPECT_EQ(npc->GetThink(), static_cast<BASEPTR>(&CAI_BaseNPC::CallNPCThink));
}

// Sleepers keep their ticks: the periodic spread of NPC thinks only moves the NPCs that are awake.
TEST_F(NPCLifeTest, TheThinkSpreadLeavesSleepersWhereTheyAre)
{
	ConnectPlayer(Vector(0, 0, 0));
	// The same three NPCs are tried asleep and then awake. Log and console variable are local to
	// the loop body, so the second round cannot see lines from the first.
	for (const bool asleep : {true, false})
	{
		std::vector<CAI_BaseNPC*> npcs;
		for (int i = 0; i < 3; ++i)
		{
			char name[16];
			snprintf(name, sizeof(name), "spread%d", i);
			npcs.push_back(Spawn(name, Vector(900.0f + 50.0f * i, 0, 0), {{"sleepstate", asleep ? "3" : "0"}}));
		}
		qv::LogCapture log;
		ConVarValue debug("ai_debug_think_ticks", "1");
		// Long enough for the periodic spread to come round. In the sleeping round the "Ignoring"
		// line proves that the spread did run and passed the NPCs over.
		RunSeconds(3.5f);
		EXPECT_EQ(log.Contains("Rebalance "), !asleep) << (asleep ? "asleep" : "awake") << "\n" << log.Text();
		if (asleep)
		{
			EXPECT_TRUE(log.Contains("   Ignoring ")) << log.Text();
		}
		for (CAI_BaseNPC* npc : npcs)
			UTIL_Remove(npc);
		RunTicks(1);
	}
}

// Having just attacked or been hurt keeps an NPC at full rate however far away and unseen it is.
// While the player has a second view this frame, an NPC out of the player's own view counts as in front (it moves
// at the full rate), and one that second view shows thinks no slower than "very efficient" (idle) or "efficient".
TEST_F(NPCLifeTest, ASecondViewOfThePlayersKeepsWhatItShowsThinking)
{
	ConnectPlayer(Vector(0, 0, 0));
	// The player looks along positive x by default, so this spot is behind it and some 1414 units
	// away.
	CAI_BaseNPC* npc = Spawn("behind", Vector(-1000, -1000, 0));
	RunSeconds(0.5f);
	ASSERT_EQ(npc->GetState(), NPC_STATE_IDLE);
	// Called directly instead of waiting for a think, because the second view holds for the
	// current frame only and a tick would end it.
	npc->UpdateEfficiency(false);
	EXPECT_EQ(npc->GetEfficiency(), AIE_SUPER_EFFICIENT) << "out of view, far off";
	EXPECT_EQ(npc->GetMoveEfficiency(), AIME_EFFICIENT);

	// A visibility set has one bit per map cluster. All zero shows nothing, while the set further
	// down has the lowest bit on and so shows cluster 0.
	unsigned char hidden[8192] = {};
	UTIL_SetExtraPVS(hidden, sizeof(hidden));
	npc->UpdateEfficiency(false);
	EXPECT_EQ(npc->GetEfficiency(), AIE_SUPER_EFFICIENT) << "a second view that does not show it";
	EXPECT_EQ(npc->GetMoveEfficiency(), AIME_NORMAL);

	unsigned char shown[8192] = {1};
	UTIL_SetExtraPVS(shown, sizeof(shown));
	npc->UpdateEfficiency(false);
	EXPECT_EQ(npc->GetEfficiency(), AIE_VERY_EFFICIENT) << "idle and shown";
	npc->SetState(NPC_STATE_ALERT);
	npc->UpdateEfficiency(false);
	EXPECT_EQ(npc->GetEfficiency(), AIE_EFFICIENT) << "alert and shown";

	RunSeconds(0.1f);
	npc->UpdateEfficiency(false);
	EXPECT_EQ(npc->GetMoveEfficiency(), AIME_EFFICIENT) << "the second view ended with its frame";
}

TEST_F(NPCLifeTest, AttackingOrBeingHurtKeepsTheThinkRateUp)
{
	ConnectPlayer(Vector(0, 0, 0));
	CAI_BaseNPC* npc = Spawn("far", Vector(900, 0, 0));
	RunSeconds(0.5f);
	// The idle rate is measured, not assumed, so the later check can ask for a return to exactly
	// this value.
	const int idle = npc->GetEfficiency();
	ASSERT_GT(idle, AIE_NORMAL) << "far off and idle it thinks less often";

	npc->SetLastAttackTime(g_engineGlobals->curtime);
	RunSeconds(0.1f);
	EXPECT_EQ(npc->GetEfficiency(), AIE_NORMAL) << "just attacked";
	// By now 0.6 seconds have passed since the attack, enough for its effect on the rate to end.
	RunSeconds(0.5f);
	EXPECT_EQ(npc->GetEfficiency(), idle);

	npc->TakeDamage(CTakeDamageInfo(npc, npc, 1.0f, DMG_GENERIC));
	RunSeconds(0.1f);
	EXPECT_EQ(npc->GetEfficiency(), AIE_NORMAL) << "just hurt";
}
