// Citizens: how they choose their look, what the map keys do, and how they
// take damage and weapons in a running level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/world/host_trace.h"
#include "platform/quenlib/commandline.h"
#include "server/ai/ai_squad.h"
#include "server/ai/ai_test_util.h"
#include "server/animation/basecombatweapon.h"
#include "server/ai_behaviors/speech/ai_speech.h"
#include "server/entity/entitylist.h"
#include "server/entity/eventqueue.h"
#include "server/entity/globalstate.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/npc_allies/npc_citizen.h"
#include "server/npc_allies/npc_citizen_test_util.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{

// The loop makes one citizen more than there are heads. The first fifteen picks must all differ,
// and the sixteenth only has to be in range, since with NUM_HEADS at fifteen it must repeat one.
// The fixture's Unspawned only sets keys, so the choice is made by ChosenModel.
TEST_F(CitizenTest, RandomHeadsAreSpreadOverAllFifteenBeforeAnyRepeats)
{
	// Indexing this map with a head not seen before inserts a zero. The check for an earlier use
	// relies on that, and the map's size at the end is the number of different heads.
	std::map<int, int> uses;
	std::vector<CNPC_Citizen*> citizens;
	for (int i = 0; i < 16; ++i)
	{
		CNPC_Citizen* citizen = Unspawned({{"spawnflags", "262144"}, {"citizentype", "1"}});
		ChosenModel(citizen);
		ASSERT_GE(citizen->GetHead(), 0);
		ASSERT_LT(citizen->GetHead(), CNPC_Citizen::NUM_HEADS);
		if (i == 1)
		{
			EXPECT_NE(citizen->GetHead(), citizens[0]->GetHead()) << "two random heads differ";
		}
		// Passes 0 to 14 must find their head unused. Pass 15 is left out, because no unused head
		// remains by then.
		if (i < 15)
		{
			EXPECT_EQ(uses[citizen->GetHead()], 0) << "head " << citizen->GetHead() << " used twice among 15";
		}
		++uses[citizen->GetHead()];
		citizens.push_back(citizen);
	}
	// Sixteen picks over fifteen entries means that one head was counted twice and none was left
	// out.
	EXPECT_EQ(uses.size(), 15u);
	// Removal waits until here so that all sixteen citizens exist side by side while the later
	// ones choose.
	for (CNPC_Citizen* citizen : citizens)
		UTIL_RemoveImmediate(citizen);
}

TEST_F(CitizenTest, GenderedHeadsKeepToTheirGender)
{
	// The flags are 0x400000 for a male head and 0x800000 for a female one. Both are set alone, so
	// the gender is the only limit on the pick.
	for (const auto& row : {std::make_pair("4194304", 'm'), std::make_pair("8388608", 'f')})
	{
		CNPC_Citizen* citizen = Unspawned({{"spawnflags", row.first}, {"citizentype", "2"}});
		const std::string model = ChosenModel(citizen);
		ASSERT_GE(citizen->GetHead(), 0);
		// Head file names begin with their gender's letter, as in male_05.mdl or female_02.mdl, so
		// the first character is enough to compare.
		EXPECT_EQ(CNPC_Citizen::HeadFile(citizen->GetHead())[0], row.second) << model;
		EXPECT_EQ(model.rfind("models/Humans/Group02/", 0), 0u) << model;
		// The mask joins the three head flags: 0x40000 for any head, 0x400000 for male and
		// 0x800000 for female. Choosing a model must clear them.
		EXPECT_EQ(citizen->m_spawnflags & 0xC40000, 0) << "the head flags are used up";
		UTIL_RemoveImmediate(citizen);
	}
}

// Each row is one route to a model. The medic flag 131072 turns type 3 into Group03m but leaves
// type 1 in Group01. A map model that names a known head keeps only its file name, so
// Group02/male_05.mdl with type 3 becomes Group03/male_05.mdl. Type 4 keeps the map's model
// untouched. A head of -1 means that no entry of the head table was used.
TEST_F(CitizenTest, ModelFollowsTypeMedicFlagAndMapModel)
{
	const struct
	{
		const char* spawnflags;
		const char* type;
		const char* model;
		const char* expected;
		int head;
	} cases[] = {
		{"4194320", "3", "", "models/humans/male_cheaple.mdl", -1},	 // random male head with the cheap flag
		{"131072", "3", "female_02.mdl", "models/Humans/Group03m/female_02.mdl", 4},
		{"131072", "1", "female_02.mdl", "models/Humans/Group01/female_02.mdl", 4},
		{"0", "3", "models/Humans/Group02/male_05.mdl", "models/Humans/Group03/male_05.mdl", 7},
		{"0", "4", "models/npc_sample.mdl", "models/npc_sample.mdl", -1},
		// A type outside the table is read as unassigned, so the map name decides.
		{"0", "9", "male_03.mdl", "models/Humans/Group01/male_03.mdl", 3},
		{"0", "-2", "male_03.mdl", "models/Humans/Group01/male_03.mdl", 3},
	};
	// Every row gets its own citizen, since choosing a model changes the spawn flags and the head
	// of the one that chooses. The head is read only after ChosenModel has run.
	for (const auto& c : cases)
	{
		CNPC_Citizen* citizen = Unspawned({{"spawnflags", c.spawnflags}, {"citizentype", c.type}, {"model", c.model}});
		EXPECT_EQ(ChosenModel(citizen), c.expected) << c.spawnflags << " type " << c.type << " " << c.model;
		EXPECT_EQ(citizen->GetHead(), c.head) << c.model;
		UTIL_RemoveImmediate(citizen);
	}
}

// The lookup is static, so no citizen is needed. The upper-case row shows that case does not
// matter, and the empty name shows that there is always a type to fall back on, here 1.
TEST_F(CitizenTest, TypeZeroTakesItsTypeFromTheMapName)
{
	const struct
	{
		const char* map;
		int type;
	} cases[] = {
		{"d1_canals_05", 2}, {"D1_TRAINSTATION_01", 1}, {"v48_rooftops", 3}, {"office_demo", 1}, {"", 1},
		{"coast_town", 2}, // the table's order decides between fragments
	};
	for (const auto& c : cases)
		EXPECT_EQ(CNPC_Citizen::TypeForMapName(c.map), c.type) << c.map;
}

// Only an unassigned expression is chosen at random; any other value, even one outside the
// table, is kept and plays no scenes.
TEST_F(CitizenTest, OnlyAnUnassignedExpressionTypeIsChosenAtRandom)
{
	// The bounds low and high are inclusive. Rows with equal bounds demand one exact value: type 4
	// stays at 0 even when unassigned, and 17 or -1 must come back as given.
	const struct
	{
		const char* type;
		const char* expression;
		int low, high;
	} cases[] = {
		{"1", "0", 1, 2}, {"3", "0", 1, 3}, {"4", "0", 0, 0}, {"2", "3", 3, 3}, {"1", "17", 17, 17}, {"3", "-1", -1, -1},
	};
	for (const auto& c : cases)
	{
		CNPC_Citizen* citizen =
			Unspawned({{"citizentype", c.type}, {"expressiontype", c.expression}, {"model", "male_01.mdl"}});
		// The citizen is never spawned, so the test makes both choices by hand, the model first
		// and then the expression.
		citizen->ChooseModel();
		citizen->PickExpressionType();
		EXPECT_GE(citizen->GetExpressionType(), c.low) << c.type << "/" << c.expression;
		EXPECT_LE(citizen->GetExpressionType(), c.high) << c.type << "/" << c.expression;
		// Only expressions 1 to 3 have scenes, and they must have one in each of the three states.
		// The row with 17 must therefore give null for idle, alert and combat alike.
		const bool hasScenes = citizen->GetExpressionType() >= 1 && citizen->GetExpressionType() <= 3;
		for (NPC_STATE state : {NPC_STATE_IDLE, NPC_STATE_ALERT, NPC_STATE_COMBAT})
			EXPECT_EQ(citizen->SelectRandomExpressionForState(state) != nullptr, hasScenes) << c.expression << " " << state;
		UTIL_RemoveImmediate(citizen);
	}
	// The first argument is the expression and the second the state. Either can rule a scene out:
	// expression 0 has none, and state 4 has none even for expression 2.
	EXPECT_STREQ(CNPC_Citizen::ExpressionScene(3, 2), "scenes/Expressions/citizen_angry_alert_01.vcd");
	EXPECT_EQ(CNPC_Citizen::ExpressionScene(0, 1), nullptr);
	EXPECT_EQ(CNPC_Citizen::ExpressionScene(2, 4), nullptr);
}

// The skill value is set before the spawn, because that is when the citizen takes its health. The
// class number is asked for three times on the same citizen to show that it follows the global
// state as it changes: 2 without the state, 7 while it is on, and 2 again once it is off.
TEST_F(CitizenTest, SpawnedCitizenKeepsAUniqueModelTakesSkillHealthAndIsAnAlly)
{
	ConVarValue health("sk_citizen_health", "40");
	CNPC_Citizen* citizen = Spawned("walker", Vector(0, 0, 0));
	EXPECT_STREQ(STRING(citizen->GetModelName()), "models/npc_sample.mdl");
	EXPECT_EQ(citizen->GetHealth(), 40);
	EXPECT_EQ(citizen->Classify(), 2);
	GlobalEntity_Add("citizens_passive", "", GLOBAL_ON);
	EXPECT_EQ(citizen->Classify(), 7);
	GlobalEntity_SetState(GlobalEntity_GetIndex("citizens_passive"), GLOBAL_OFF);
	EXPECT_EQ(citizen->Classify(), 2);
}

// The squad mate has to die first for the rule to apply. With 30 health, the first citizen falls
// to 40 damage. The second then takes 20 from the same barrel, halved to 10, and is left with 20.
// Another inflictor's 10 counts in full and leaves 10.
TEST_F(CitizenTest, ABlastThatKilledASquadMateHalvesTheSameInflictorsDamage)
{
	ConVarValue resist("npc_citizen_explosive_resist", "1");
	ConVarValue health("sk_citizen_health", "30");
	CNPC_Citizen* first = Spawned("first", Vector(0, 0, 0), {});
	CNPC_Citizen* second = Spawned("second", Vector(100, 0, 0), {});
	// Both citizens join before any damage is dealt, so the second is already a squad mate when
	// the first one dies.
	first->AddToSquad("blasted");
	second->AddToSquad("blasted");
	CBaseEntity* barrel = CreateTestEntity("barrel");
	CBaseEntity* other = CreateTestEntity("other");

	first->OnTakeDamage_Alive(CTakeDamageInfo(barrel, barrel, 40.0f, 0x40));
	second->OnTakeDamage_Alive(CTakeDamageInfo(barrel, barrel, 20.0f, 0x40));
	EXPECT_EQ(second->GetHealth(), 20) << "half of the same blast";
	second->OnTakeDamage_Alive(CTakeDamageInfo(other, other, 10.0f, 0x40));
	EXPECT_EQ(second->GetHealth(), 10) << "another inflictor hurts in full";
	{
		// With the variable at 0 the same barrel's 20 damage is not halved, so the third citizen
		// goes from 30 to 10.
		ConVarValue off("npc_citizen_explosive_resist", "0");
		CNPC_Citizen* third = Spawned("third", Vector(200, 0, 0), {});
		third->AddToSquad("blasted");
		third->OnTakeDamage_Alive(CTakeDamageInfo(barrel, barrel, 20.0f, 0x40));
		EXPECT_EQ(third->GetHealth(), 10) << "the rule is off";
	}
}

// A citizen spawned riding a train keeps still on it, in its ride pose, and
// sits the ride out; a rocket launcher the map hands out comes after the spawn's
// launcher check, so its bearer keeps the shot regulator like any other.
TEST_F(CitizenTest, APassengerSpawnsStillOnItsTrainAndAMapGivenLauncherKeepsTheRegulator)
{
	// The train is only created, not spawned. All the rider needs from it is a parent of the right
	// class.
	CBaseEntity* train = CreateEntityByName("func_tracktrain");
	ASSERT_NE(train, nullptr);
	auto* rider = static_cast<CNPC_Citizen*>(CreateEntityByName("npc_citizen"));
	for (const auto& key : NPCKeys{{"targetname", "citizen_train_2"}, {"citizentype", "4"}, {"model", "models/npc_sample.mdl"}})
		rider->KeyValue(key.first, key.second);
	// The parent is set before DispatchSpawn, because the still move type and the missing walk
	// ability are expected as soon as the spawn returns.
	rider->SetParent(train);
	{
		// The capture lives only for this block, so it swallows what the spawn logs and nothing
		// later.
		qv::LogCapture quiet;
		DispatchSpawn(rider);
	}
	EXPECT_EQ(rider->GetMoveType(), MOVETYPE_NONE);
	EXPECT_EQ(rider->CapabilitiesGet() & 0x1, 0) << "no walking on a train";
	// The seat schedule is picked by the rider's thinking, not by its spawn, so some ticks have to
	// pass before it can be checked.
	RunTicks(10);
	EXPECT_TRUE(rider->IsCurSchedule(CNPC_Citizen::SCHED_CITIZEN_SIT_ON_TRAIN));
	EXPECT_EQ(rider->GetIdealActivity(), ACT_DO_NOT_DISTURB);

	CNPC_Citizen* rocketeer = static_cast<CNPC_Citizen*>(SpawnGenericNPC(
		"rocketeer", Vector(200, 0, 0), {{"citizentype", "4"}, {"additionalequipment", "weapon_rpg"}}, "npc_citizen"));
	ASSERT_NE(rocketeer->GetActiveWeapon(), nullptr);
	// The map's weapon comes with the NPC set-up, after the launcher check: the regulator stays.
	EXPECT_NE(rocketeer->CapabilitiesGet() & 0x1000000, 0);
	// The rifleman is the comparison: the same keys apart from the weapon, and the same regulator
	// bit expected.
	CNPC_Citizen* rifleman = static_cast<CNPC_Citizen*>(SpawnGenericNPC(
		"rifleman", Vector(-200, 0, 0), {{"citizentype", "4"}, {"additionalequipment", "weapon_smg1"}}, "npc_citizen"));
	EXPECT_NE(rifleman->CapabilitiesGet() & 0x1000000, 0);
}

TEST_F(CitizenTest, GiveWeaponEquipsANamedWeaponAndWarnsAboutUnknownOnes)
{
	// The citizen's name matters twice: the weapon is named after its bearer, cook giving
	// cook_weapon, and the warning quotes the name.
	CNPC_Citizen* citizen = Spawned("cook", Vector(0, 0, 0));
	SendString(citizen, "GiveWeapon", "weapon_smg1");
	ASSERT_NE(citizen->GetActiveWeapon(), nullptr);
	EXPECT_STREQ(citizen->GetActiveWeapon()->GetClassname(), "weapon_smg1");
	EXPECT_STREQ(STRING(citizen->GetActiveWeapon()->GetEntityName()), "cook_weapon");

	// The capture starts after the successful input, so its text can only come from the failing
	// one.
	qv::LogCapture log;
	SendString(citizen, "GiveWeapon", "weapon_nothing");
	EXPECT_NE(log.Text().find("Couldn't create weapon specified in citizen cook's GiveWeapon input: weapon_nothing\n"),
			  std::string::npos)
		<< log.Text();
	// The pointer is asserted before it is read, since a failed input that dropped the old weapon
	// would otherwise crash the test instead of failing it.
	ASSERT_NE(citizen->GetActiveWeapon(), nullptr);
	EXPECT_STREQ(citizen->GetActiveWeapon()->GetClassname(), "weapon_smg1") << "it keeps its weapon";
}
} // namespace

namespace
{

// All five stand about 300 units from the player; armed2 at (212, 212) is 299.8 away. Distance
// therefore hardly separates them, and the four places go by role: the medic and the three armed
// citizens get in.
TEST_F(PlayerSquadTest, FourOfFiveCitizensNearThePlayerJoinMedicsAndArmedFirst)
{
	CNPC_Citizen* unarmed = Townsman("unarmed", Vector(300, 0, 0), {});
	CNPC_Citizen* medic = Townsman("medic", Vector(0, 300, 0), {{"spawnflags", "131072"}});
	CNPC_Citizen* armed[3] = {
		Townsman("armed0", Vector(-300, 0, 0), {{"additionalequipment", "weapon_testgun"}}),
		Townsman("armed1", Vector(0, -300, 0), {{"additionalequipment", "weapon_testgun"}}),
		Townsman("armed2", Vector(212, 212, 0), {{"additionalequipment", "weapon_testgun"}}),
	};
	// Fired counts the output lines in the log, so the developer level is raised and the capture
	// opened before any citizen can join.
	DeveloperLevel developer(2);
	qv::LogCapture log;
	RunTicks(200); // past the first evaluation, which comes before the citizens have looked around
	EXPECT_TRUE(medic->IsInPlayerSquad());
	for (CNPC_Citizen* citizen : armed)
		EXPECT_TRUE(citizen->IsInPlayerSquad()) << STRING(citizen->GetEntityName());
	EXPECT_FALSE(unarmed->IsInPlayerSquad()) << "the unarmed one is left out";
	EXPECT_TRUE(medic->WasInPlayerSquad());
	EXPECT_FALSE(unarmed->WasInPlayerSquad());
	// Townsman wires OnJoinedPlayerSquad to an entity called medic_in. Exactly one firing shows
	// that later evaluations did not make the medic join again.
	EXPECT_EQ(Fired(log.Text(), "medic_in"), 1) << log.Text();
	EXPECT_EQ(Fired(log.Text(), "unarmed_in"), 0);
	// Joining has two visible effects beside membership: the citizen has spoken the join concept,
	// and its follow behaviour leads to the player.
	for (CNPC_Citizen* citizen : {medic, armed[0], armed[1], armed[2]})
	{
		ASSERT_NE(citizen->GetExpresser(), nullptr);
		EXPECT_TRUE(citizen->GetExpresser()->HasSpokenConcept("TLK_JOINPLAYER"));
		EXPECT_EQ(citizen->m_FollowBehavior.GetFollowedEntity(), m_player);
	}
}

// A citizen with no way to the player does not join. The route answer holds
// for the rest of the tick, however often the squad is evaluated again; the
// next tick asks afresh.
TEST_F(PlayerSquadTest, ACitizenWithNoWayToThePlayerJoinsOnceAWayOpensFromTheNextTickOn)
{
	// A long knee-high wall: the citizen sees the player over it but cannot walk there.
	TestHost().EngineTrace().AddWorldBox(Vector(2300, -2000, 0), Vector(2310, 2000, 40), 1);
	// The citizen stands at x 2200 and the player at x 2400, so the wall at 2300 to 2310 lies
	// between them.
	CNPC_Citizen* cut = Townsman("cut", Vector(-200, 0, 0), {});
	// No tick has run since the spawn, so the condition is set by hand. That leaves the missing
	// route as the reason for staying out.
	cut->SetCondition(COND_SEE_PLAYER);
	// Evaluations are paced. Forcing the check makes sure the next call really evaluates instead
	// of waiting for its time.
	CNPC_Citizen::ForcePlayerSquadCheck();
	cut->EvaluatePlayerSquad();
	EXPECT_FALSE(cut->IsInPlayerSquad());

	// Clearing the world takes the floors away along with the wall, so the two floor boxes laid by
	// the fixtures are put back.
	TestHost().EngineTrace().ClearWorld();
	TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
	TestHost().EngineTrace().AddWorldBox(Vector(2048, -2048, -16), Vector(4096, 2048, 0), 1);
	CNPC_Citizen::ForcePlayerSquadCheck();
	cut->EvaluatePlayerSquad();
	EXPECT_FALSE(cut->IsInPlayerSquad()) << "the same tick keeps its answer";
	// One tick makes the route answer expire. The sight condition is set again afterwards, since
	// the citizen may have gathered its conditions anew during that tick.
	RunTicks(1);
	cut->SetCondition(COND_SEE_PLAYER);
	CNPC_Citizen::ForcePlayerSquadCheck();
	cut->EvaluatePlayerSquad();
	EXPECT_TRUE(cut->IsInPlayerSquad());
}

// The squad's pacing belongs to the running game, not to a save: a restored citizen has the player squad
// evaluated at its next think, whatever time the game left behind had set for the next evaluation.
TEST_F(PlayerSquadTest, ARestoredCitizenHasThePlayerSquadEvaluatedAtOnce)
{
	CNPC_Citizen* early = Townsman("early", Vector(-200, 0, 0), {});
	CNPC_Citizen::ForcePlayerSquadCheck();
	// Without sight of the player the evaluation recruits nobody, but it still sets the time of
	// the next one. That pending time is what OnRestore has to undo.
	early->ClearCondition(COND_SEE_PLAYER);
	early->EvaluatePlayerSquad(); // the next evaluation is two seconds away
	ASSERT_FALSE(early->IsInPlayerSquad());

	// ForcePlayerSquadCheck is deliberately not called here. If the restore left the old time
	// standing, the evaluation below would be skipped and the citizen would stay out.
	early->OnRestore();
	early->SetCondition(COND_SEE_PLAYER);
	early->EvaluatePlayerSquad();
	EXPECT_TRUE(early->IsInPlayerSquad());
}

// Automatic recruiting is off, so membership changes only through Use, and the allow_use variable
// is what lets Use recruit in that case. The order of the four uses matters, because the member
// that joined first is the one to make room.
TEST_F(PlayerSquadTest, AFifthJoiningThrowsTheFirstMemberOutAndInsigniaFollowMembership)
{
	ConVarValue noAuto("npc_citizen_auto_player_squad", "0");
	ConVarValue allowUse("npc_citizen_auto_player_squad_allow_use", "1");
	ConVarValue insignia("npc_citizen_insignia", "1");
	CNPC_Citizen* squad[5];
	for (int i = 0; i < 5; ++i)
		squad[i] = Townsman(("c" + std::to_string(i)).c_str(), Vector(60.0f * i, 100, 0), {});
	RunTicks(2);
	DeveloperLevel developer(2);
	qv::LogCapture log;
	for (int i = 0; i < 4; ++i)
		squad[i]->Use(m_player, m_player, USEMODE_TOGGLE, 0.0f);
	for (int i = 0; i < 4; ++i)
		EXPECT_TRUE(squad[i]->IsInPlayerSquad()) << i;
	// Insignia are entities of their own, so the hats are counted by walking the entity list by
	// class name. Four members must mean four hats.
	int hats = 0;
	for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "squadinsignia"); e;
		 e = gEntList.FindEntityByClassname(e, "squadinsignia"))
		++hats;
	EXPECT_EQ(hats, 4);

	squad[4]->Use(m_player, m_player, USEMODE_TOGGLE, 0.0f);
	// A tick passes before the outputs and the hats are counted, so that what the fifth joining
	// set off can take effect.
	RunTicks(1);
	EXPECT_TRUE(squad[4]->IsInPlayerSquad());
	EXPECT_FALSE(squad[0]->IsInPlayerSquad()) << "the first member made room";
	EXPECT_EQ(Fired(log.Text(), "c0_out"), 1) << log.Text();
	// The count stays at 1: c0 joined once and was thrown out once, and it did not slip back in.
	EXPECT_EQ(Fired(log.Text(), "c0_in"), 1);
	// Five hats were given out in all and one went with c0, so four must remain. A count of 5
	// would mean a hat left behind.
	hats = 0;
	for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "squadinsignia"); e;
		 e = gEntList.FindEntityByClassname(e, "squadinsignia"))
		++hats;
	EXPECT_EQ(hats, 4) << "the hat left with its wearer";

	squad[4]->Use(m_player, m_player, USEMODE_TOGGLE, 0.0f);
	EXPECT_FALSE(squad[4]->IsInPlayerSquad()) << "use toggles membership";
}

// The goal and the player compete for one follow behaviour. While the citizen is in the squad, the
// goal is kept in m_hSavedFollowGoalEnt; leaving the squad hands it back. The test goes round
// twice, the second time releasing the goal while it is put aside.
TEST_F(PlayerSquadTest, AFollowGoalWaitsWhileTheCitizenIsInThePlayersSquad)
{
	ConVarValue noAuto("npc_citizen_auto_player_squad", "0");
	CNPC_Citizen* guide = Townsman("guide", Vector(150, 0, 0), {});
	CBaseEntity* post = CreateTestEntity("post");
	// The goal refers to its actor and its target by name, so both guide and post are made before
	// it is activated.
	CBaseEntity* goal = CreateEntityByName("ai_goal_follow");
	goal->KeyValue("Actor", "guide");
	goal->KeyValue("Goal", "post");
	DispatchSpawn(goal);

	guide->JoinPlayerSquad();
	ASSERT_TRUE(guide->IsInPlayerSquad());
	goal->AcceptInput("Activate", nullptr, nullptr, variant_t(), 0);
	EXPECT_EQ(guide->m_FollowBehavior.GetFollowedEntity(), m_player) << "the player still leads";
	EXPECT_EQ(guide->m_hSavedFollowGoalEnt.Get(), goal);

	guide->LeavePlayerSquad();
	EXPECT_EQ(guide->m_FollowBehavior.GetFollowedEntity(), post) << "out of the squad it takes up the map's goal";

	guide->JoinPlayerSquad();
	EXPECT_EQ(guide->m_hSavedFollowGoalEnt.Get(), goal) << "joining again puts the goal aside";
	EXPECT_EQ(guide->m_FollowBehavior.GetFollowedEntity(), m_player);
	// Deactivating must clear the saved handle even though the goal is not being followed at that
	// moment. Otherwise leaving the squad would send the citizen to the post again.
	goal->AcceptInput("Deactivate", nullptr, nullptr, variant_t(), 0);
	EXPECT_EQ(guide->m_hSavedFollowGoalEnt.Get(), nullptr) << "a released goal is forgotten";
	guide->LeavePlayerSquad();
	EXPECT_EQ(guide->m_FollowBehavior.GetFollowedEntity(), nullptr);
}

TEST_F(PlayerSquadTest, UncommandableCitizensNeverJoinUntilMadeCommandable)
{
	CNPC_Citizen* loner = Townsman("loner", Vector(200, 0, 0), {{"spawnflags", "1048576"}});
	// This is as long as the four-of-five test gives its citizens to join, so staying out is not
	// for lack of time.
	RunTicks(200);
	EXPECT_FALSE(loner->IsInPlayerSquad());
	loner->AcceptInput("SetCommandable", nullptr, nullptr, variant_t(), 0);
	// Ten ticks are enough once the citizen is commandable; its surroundings and its place have
	// not changed.
	RunTicks(10);
	EXPECT_TRUE(loner->IsInPlayerSquad());
}

// A citizen that notes, when the player's use asks it to answer, whether it may speak then.
class CAnsweringCitizen : public CNPC_Citizen
{
public:
	QV_CLASS(CAnsweringCitizen, CNPC_Citizen);
	// The question is put before the base class answers, while the citizen's own line cannot yet
	// affect the result.
	bool SpeakUseResponse() override
	{
		mayAnswer = MaySpeakInCategory(SPEECH_NORMAL, true);
		return BaseClass::SpeakUseResponse();
	}
	// It starts false, so a true value also proves that the use reached SpeakUseResponse at all.
	bool mayAnswer = false;
};

// A citizen the player uses may answer him even while another ally's line
// holds the talk semaphore; otherwise the semaphore keeps it quiet.
TEST_F(PlayerSquadTest, AUsedCitizenMayAnswerWhileAnotherAllyHoldsTheTalkSemaphore)
{
	// The class name selects the factory that builds a CAnsweringCitizen, which is what makes the
	// cast valid. The spawn flag 1048576 makes the citizen uncommandable, so the use asks for an
	// answer instead of recruiting.
	auto* loner = static_cast<CAnsweringCitizen*>(SpawnGenericNPC(
		"loner", kCentre + Vector(200, 0, 0), {{"citizentype", "4"}, {"spawnflags", "1048576"}}, "test_answering_citizen"));
	CNPC_Citizen* talker = Townsman("talker", Vector(-200, 0, 0), {{"spawnflags", "1048576"}});
	RunTicks(2);
	// Thirty seconds outlast the checks below, so the semaphore cannot run out on its own between
	// them.
	g_FriendlyTalkSemaphore.Acquire(30.0f, talker);
	EXPECT_FALSE(loner->MaySpeakInCategory(SPEECH_NORMAL, true)) << "held by the talker";
	loner->Use(m_player, m_player, USEMODE_TOGGLE, 0.0f);
	EXPECT_TRUE(loner->mayAnswer);
	EXPECT_FALSE(loner->m_bDontUseSemaphore) << "only while it answers";
	EXPECT_FALSE(loner->MaySpeakInCategory(SPEECH_NORMAL, true));
	// The answer goes past the semaphore without taking it over, so the talker still owns it.
	EXPECT_EQ(g_FriendlyTalkSemaphore.m_hOwner.Get(), talker);
	g_FriendlyTalkSemaphore.Release();

	// Either the spawn flag or the answering mark is enough to bypass the semaphore. It is used
	// only when both are absent.
	const struct
	{
		int spawnflags;
		bool answering;
		bool uses;
	} cases[] = {{0, false, true}, {0, true, false}, {CNPC_Citizen::SF_CITIZEN_IGNORE_SEMAPHORE, false, false}};
	for (const auto& c : cases)
	{
		// The old bit is cleared before the row's value is added, so no row inherits it, and the
		// citizen's other spawn flags survive.
		loner->m_spawnflags = (loner->m_spawnflags & ~CNPC_Citizen::SF_CITIZEN_IGNORE_SEMAPHORE) | c.spawnflags;
		loner->m_bDontUseSemaphore = c.answering;
		EXPECT_EQ(loner->UsesTalkSemaphore(), c.uses) << c.spawnflags << " " << c.answering;
	}
	loner->m_bDontUseSemaphore = false;
}
} // namespace

namespace
{
TEST_F(PlayerSquadTest, ASquadMemberComesBackFromASaveInTheSquadWithItsLookAndRoles)
{
	ConVarValue noAuto("npc_citizen_auto_player_squad", "0");
	ConVarValue allowUse("npc_citizen_auto_player_squad_allow_use", "1");
	CNPC_Citizen* medic = Townsman("keeper", Vector(0, 120, 0), {{"spawnflags", "131072"}, {"expressiontype", "3"}});
	// A citizen with its own model has head -1, so the 9 is written by hand. After the reload it
	// can only have come from the save.
	medic->m_iHead = 9;
	medic->Use(m_player, m_player, USEMODE_TOGGLE, 0.0f);
	ASSERT_TRUE(medic->IsInPlayerSquad());
	RunTicks(2);

	// A fatal failure inside the helper only returns from the helper. The wrapper stops this test
	// too, before it looks for a citizen that may not be there.
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	// The reload makes new entities, so the citizen is looked up again by name and the old medic
	// pointer is not used any more.
	auto* restored = dynamic_cast<CNPC_Citizen*>(gEntList.FindEntityByName(nullptr, "keeper"));
	ASSERT_NE(restored, nullptr);
	EXPECT_TRUE(restored->IsInPlayerSquad());
	EXPECT_TRUE(restored->WasInPlayerSquad());
	EXPECT_TRUE(restored->IsMedic());
	EXPECT_EQ(restored->GetHead(), 9);
	EXPECT_EQ(restored->GetCitizenType(), CNPC_Citizen::CT_UNIQUE);
	EXPECT_EQ(restored->GetExpressionType(), CNPC_Citizen::CIT_EXP_ANGRY);
}
} // namespace

namespace
{
// Both limits have to be passed together: 19 seconds at 700 units and 21 seconds at 500 both keep
// the stray, and only 21 seconds at 700 loses it. The losing row comes last because it ends the
// membership the other rows need.
TEST_F(PlayerSquadTest, AFollowerLostForTwentySecondsFarAwayGoesBackToItsOwnSquad)
{
	ConVarValue noAuto("npc_citizen_auto_player_squad", "0");
	ConVarValue allowUse("npc_citizen_auto_player_squad_allow_use", "1");
	CNPC_Citizen* stray = Townsman("stray", Vector(0, 120, 0), {{"squadname", "market"}});
	CNPC_Citizen* near = Townsman("near", Vector(0, -120, 0), {});
	RunTicks(2);
	for (CNPC_Citizen* citizen : {stray, near})
	{
		citizen->Use(m_player, m_player, USEMODE_TOGGLE, 0.0f);
		ASSERT_TRUE(citizen->IsInPlayerSquad());
		// Both followers get the same number of failed attempts. The one that stays near must
		// remain in the squad all the same, so failed attempts alone do not throw anyone out.
		citizen->m_FollowBehavior.m_nFailedFollowAttempts = 2;
	}
	DeveloperLevel developer(2);
	qv::LogCapture log;
	const struct
	{
		float awayFor;
		float distance;
		bool lost;
	} cases[] = {{19.0f, 700.0f, false}, {21.0f, 500.0f, false}, {21.0f, 700.0f, true}};
	for (const auto& c : cases)
	{
		// The start of the failure is dated back from the current time, which saves running twenty
		// seconds of ticks.
		stray->m_FollowBehavior.m_flTimeFailFollowStarted = g_engineGlobals->curtime - c.awayFor;
		stray->m_FollowBehavior.ClearCondition(CAI_FollowBehavior::COND_FOLLOW_TARGET_VISIBLE);
		stray->SetAbsOrigin(kCentre + Vector(c.distance, 0, 0));
		CNPC_Citizen::ForcePlayerSquadCheck();
		// The evaluation is run by the citizen that kept up. It settles the whole squad, so the
		// stray can be dropped without thinking for itself.
		near->EvaluatePlayerSquad();
		EXPECT_EQ(stray->IsInPlayerSquad(), !c.lost) << c.awayFor << " s at " << c.distance;
	}
	ASSERT_NE(stray->GetSquad(), nullptr);
	EXPECT_STREQ(stray->GetSquad()->GetName(), "market") << "back in the squad it had at spawn";
	EXPECT_EQ(stray->m_FollowBehavior.GetFollowedEntity(), nullptr);
	EXPECT_EQ(Fired(log.Text(), "stray_out"), 1);
	EXPECT_TRUE(near->IsInPlayerSquad()) << "the follower that kept up stays";
}
} // namespace

namespace
{
// Both the name and the weapon must match for the swap. The class name stays weapon_crowbar even
// then; only the world model tells the pipe apart. The comparison of the weapon's name is
// case-sensitive, so the Dolp row must also give dolp_weapon.
TEST_F(CitizenTest, DolpSwapsACrowbarForThePipeOthersKeepTheirs)
{
	const struct
	{
		const char* name;
		const char* given;
		const char* model; // the world model held afterwards
	} cases[] = {
		{"dolp", "weapon_crowbar", "models/props_canal/dolppipe.mdl"},
		{"dolp", "weapon_smg1", nullptr},
		{"Dolp", "weapon_crowbar", "models/props_canal/dolppipe.mdl"}, // names match whatever their case
		{"cook", "weapon_crowbar", nullptr},
	};
	for (const auto& c : cases)
	{
		CNPC_Citizen* citizen = Spawned(c.name, Vector(0, 0, 0));
		SendString(citizen, "GiveWeapon", c.given);
		CBaseCombatWeapon* weapon = citizen->GetActiveWeapon();
		ASSERT_NE(weapon, nullptr) << c.name << " " << c.given;
		EXPECT_STREQ(weapon->GetClassname(), c.given) << c.name;
		if (c.model)
		{
			EXPECT_STREQ(weapon->GetWorldModel(), c.model);
			EXPECT_STREQ(STRING(weapon->GetEntityName()), "dolp_weapon");
		}
		else
		{
			EXPECT_STRNE(weapon->GetWorldModel(), "models/props_canal/dolppipe.mdl") << c.name << " " << c.given;
		}
		// The removal is carried out in the following tick, so the next row does not meet a
		// citizen of the same name.
		UTIL_Remove(citizen);
		RunTicks(1);
	}
}
} // namespace

namespace
{
// The expected health is the start plus the skill value: 50 + 25 = 75 for the kit and 50 + 10 = 60
// for the vial. At full health nothing is used up.
TEST_F(CitizenTest, HealthItemsHealAndGoOtherItemsStay)
{
	ConVarValue health("sk_citizen_health", "100");
	ConVarValue kit("sk_healthkit", "25");
	ConVarValue vial("sk_healthvial", "10");
	const struct
	{
		const char* item;
		int before;
		int after;
		bool taken;
	} cases[] = {
		{"item_healthkit", 50, 75, true},
		{"item_healthvial", 50, 60, true},
		{"item_healthvial", 100, 100, false}, // nothing to heal: the vial stays
		{"test_entity", 50, 50, false},
	};
	for (const auto& c : cases)
	{
		CNPC_Citizen* citizen = Spawned("patient", Vector(0, 0, 0));
		citizen->SetHealth(c.before);
		// A test entity under the item's class name: the item classes' own spawning is not what is tested.
		CBaseEntity* item = CreateTestEntity("thing");
		// PickupItem tells items apart by class name, so renaming a plain entity is enough to
		// stand in for one.
		item->SetClassname(c.item);
		DeveloperLevel developer(1);
		qv::LogCapture log;
		std::vector<HostUserMessage>& messages = TestHost().Clients().Messages();
		// The message list outlives a row, so it is emptied just before the pickup. Otherwise an
		// earlier row's decal message could pass for this one's.
		messages.clear();
		citizen->PickupItem(item);
		EXPECT_EQ(citizen->GetHealth(), c.after) << c.item;
		EXPECT_EQ(item->IsMarkedForDeletion(), c.taken) << c.item;
		// Healing washes the citizen's wounds off: the clients drop the decals on him.
		const std::string toCitizen = "entity " + std::to_string(citizen->entindex());
		// The message sought is addressed to this citizen's entity index and carries a single byte
		// of value 1. It must appear exactly when the item was taken.
		const bool decalsCleared = std::any_of(messages.begin(), messages.end(), [&](const HostUserMessage& m) {
			return m.name == toCitizen && m.bytes.size() == 1 && m.bytes[0] == 1;
		});
		EXPECT_EQ(decalsCleared, c.taken) << c.item;
		if (std::string(c.item) == "test_entity")
		{
			EXPECT_NE(log.Text().find("Citizen doesn't know how to pick up test_entity!\n"), std::string::npos) << log.Text();
		}
		UTIL_Remove(citizen);
		// A taken item is already marked for deletion by the pickup, so only one left lying is
		// removed here.
		if (!c.taken)
			UTIL_Remove(item);
		RunTicks(1);
	}
}
} // namespace

// This registers the class under the name that the semaphore test spawns. A class known only to
// C++ could not be created by name.
QV_ENTITY_FACTORY(test_answering_citizen, CAnsweringCitizen);

namespace
{
// One scorching hit takes the colour from 255 to 249. At 6 a hit, thirty hits reach 75, so the
// forty that follow go well beyond it and must stop there. The large health keeps the citizen
// alive through all of them.
TEST_F(CitizenTest, OnlyScorchingFireBlackensACitizenAndNeverPastItsFloor)
{
	ConVarValue health("sk_citizen_health", "100000");
	CNPC_Citizen* citizen = Spawned("burnt", Vector(0, 0, 0));
	CBaseEntity* fire = CreateTestEntity("fire");
	const int burn = 0x8, scorching = 0x8 | 0x10000000;
	citizen->OnTakeDamage_Alive(CTakeDamageInfo(fire, fire, 1.0f, burn));
	EXPECT_EQ(citizen->m_clrRender.r, 255) << "plain burning leaves the colour";
	citizen->OnTakeDamage_Alive(CTakeDamageInfo(fire, fire, 1.0f, scorching));
	EXPECT_TRUE(citizen->m_clrRender == (color32{249, 249, 249, 255}));
	for (int i = 0; i < 40; ++i)
		citizen->OnTakeDamage_Alive(CTakeDamageInfo(fire, fire, 1.0f, scorching));
	EXPECT_TRUE(citizen->m_clrRender == (color32{75, 75, 75, 255}))
		<< int(citizen->m_clrRender.r) << " " << int(citizen->m_clrRender.g) << " " << int(citizen->m_clrRender.b);
}

TEST_F(CitizenTest, AResourceListRunPrecachesEveryCitizenLookOnce)
{
	const char* looks[] = {"models/Humans/Group01/male_01.mdl", "models/Humans/Group02/female_07.mdl",
						   "models/Humans/Group03m/male_09.mdl"};
	// The first citizen is the control: chosen without the switch, it must leave the other looks
	// unprecached. The second has the same keys, so only the command line differs.
	CNPC_Citizen* plain = Unspawned({{"citizentype", "4"}, {"model", "models/npc_sample.mdl"}});
	ChosenModel(plain);
	for (const char* look : looks)
		EXPECT_FALSE(engine->IsModelPrecached(look)) << look;

	// The text is copied into a string because the command line is about to be replaced, and it is
	// put back before the checks.
	const std::string saved = CommandLine()->GetCmdLine();
	CommandLine()->CreateCmdLine("qvhost -makereslists");
	CNPC_Citizen* listing = Unspawned({{"citizentype", "4"}, {"model", "models/npc_sample.mdl"}});
	ChosenModel(listing);
	CommandLine()->CreateCmdLine(saved.c_str());
	for (const char* look : looks)
		EXPECT_TRUE(engine->IsModelPrecached(look)) << look;
	UTIL_RemoveImmediate(plain);
	UTIL_RemoveImmediate(listing);
}

TEST_F(PlayerSquadTest, BeforeThePlayerIsWantedPassiveCitizensCountAsHisAllies)
{
	CNPC_Citizen* citizen = Townsman("onlooker", Vector(200, 0, 0), {});
	// Townsman made the citizen like the player. This neutral entry replaces that, so any alliance
	// found later comes from the global state.
	citizen->AddRelationship("player D_NU 0", nullptr); // the map keeps this one out of things
	EXPECT_FALSE(citizen->IsPlayerAlly());
	GlobalEntity_SetState(GlobalEntity_Add("citizens_passive", "", GLOBAL_ON), GLOBAL_ON);
	EXPECT_EQ(citizen->Classify(), 7);
	EXPECT_FALSE(citizen->IsPlayerAlly()) << "passive for another reason";
	// The first state is switched off before the second goes on. Both give class 7, and only this
	// way does the test show which of them makes an ally.
	GlobalEntity_SetState(GlobalEntity_GetIndex("citizens_passive"), GLOBAL_OFF);
	GlobalEntity_SetState(GlobalEntity_Add("tamber_precriminal", "", GLOBAL_ON), GLOBAL_ON);
	EXPECT_EQ(citizen->Classify(), 7);
	EXPECT_TRUE(citizen->IsPlayerAlly());
	ResetGlobalState(); // the next test adds these states afresh
}

// The allow_use variable is not set and automatic recruiting is off, so a use leads to speech and
// not to membership. Whether a question or an answer comes is partly chance, so eight uses are
// made and the totals compared.
TEST_F(PlayerSquadTest, UsedWhenNotHisToCommandACitizenAsksAndANeighbourMostlyAnswers)
{
	ConVarValue noAuto("npc_citizen_auto_player_squad", "0");
	ConVarValue rules("sv_debugresponses", "1");
	DeveloperLevel developer(1);
	CNPC_Citizen* asker = Townsman("asker", Vector(100, 0, 0), {});
	CNPC_Citizen* neighbour = Townsman("neighbour", Vector(100, 150, 0), {});
	RunTicks(60); // standing idle
	int asked = 0, answered = 0;
	for (int use = 0; use < 8; ++use)
	{
		qv::LogCapture log;
		asker->Use(m_player, m_player, USEMODE_TOGGLE, 0.0f);
		const bool askedNow = log.Text().find("Matched rule 'CitizenQuestion'") != std::string::npos;
		asked += askedNow;
		EXPECT_EQ(g_EventQueue.HasPendingEvent(asker, "SpeakIdleResponse"), false) << "never itself";
		// The queue is read straight after the use, before any tick can deliver the answer event
		// and take it out again.
		const bool answerComing = g_EventQueue.HasPendingEvent(neighbour, "SpeakIdleResponse");
		EXPECT_TRUE(askedNow || !answerComing) << "no answer without a question";
		RunTicks(400); // the question, then the answer, and both out of the way
		// At most one answer is counted per use, just as with the question, so the two totals can
		// be compared.
		answered += log.Text().find("Matched rule 'CitizenAnswer'") != std::string::npos;
	}
	EXPECT_GT(asked, 0);
	EXPECT_GT(answered, 0);
	EXPECT_LE(answered, asked);
	EXPECT_FALSE(asker->IsInPlayerSquad()) << "the use never recruits";
}
} // namespace
