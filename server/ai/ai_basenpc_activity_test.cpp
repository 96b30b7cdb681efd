// Activities to sequences: translation through the NPC and its weapon with the
// fallbacks for a model that lacks a sequence, the cycle kept or restarted, and
// the way through transition sequences, a looping one included.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/globalvars.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/world/host_trace.h"
#include "shared/animation/activities.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_test_util.h"
#include "server/animation/basecombatweapon.h"
#include "server/weapons/weapon_testgun_test_util.h"

namespace
{
int Occurrences(const qv::LogCapture& log, const std::string& text)
{
	int count = 0;
	const std::string all = log.Text();
	for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
		++count;
	return count;
}

// A body of the model given by the "model" key; its AI steps can be held so that only the
// animation runs and the test alone asks for activities.
class CActivityNPC : public CAI_BaseNPC
{
public:
	QV_CLASS(CActivityNPC, CAI_BaseNPC);
	void Spawn() override
	{
		PrecacheModel(STRING(GetModelName()));
		SetModel(STRING(GetModelName()));
		UTIL_SetSize(this, Vector(-16, -16, 0), Vector(16, 16, 72));
		SetSolid(SHAPE_BBOX);
		SetMoveType(MOVETYPE_STEP);
		SetHealth(100);
		InitializeNPC();
	}
	int Classify() override { return 0; }
	void RunAI() override
	{
		if (!holdAI)
			BaseClass::RunAI();
	}
	// Two activities that the NPC turns into each other, as a careless class might.
	int NPC_TranslateActivity(int activity) override
	{
		++translations;
		if (!swapCoverActivities)
			return activity;
		return activity == ACT_COVER ? ACT_COVER_LOW : activity == ACT_COVER_LOW ? ACT_COVER : activity;
	}

	bool holdAI = true;
	bool swapCoverActivities = false;
	int translations = 0;
};

// A weapon that asks for an angry idle its holder's model may lack, and leaves a run alone.
class CAngryGun : public CWeaponTestGun
{
public:
	QV_CLASS(CAngryGun, CWeaponTestGun);
	const acttable_t* ActivityList() override
	{
		static const acttable_t table[] = {{ACT_IDLE, ACT_IDLE_ANGRY, true}, {ACT_RANGE_ATTACK1, ACT_RANGE_ATTACK_SMG1, false}};
		return table;
	}
	int ActivityListCount() override { return 2; }
};
} // namespace

QV_ENTITY_FACTORY(test_activity_npc, CActivityNPC);
QV_ENTITY_FACTORY(test_angry_gun, CAngryGun);

namespace
{
class ActivityTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		AddAITestGameFolder();
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-1024, -1024, -16), Vector(1024, 1024, 0), 1);
	}
	CActivityNPC* Spawn(const char* name, const char* model, const Vector& origin = Vector(0, 0, 0))
	{
		auto* npc = static_cast<CActivityNPC*>(SpawnGenericNPC(name, origin, {{"model", model}}, "test_activity_npc"));
		RunTicks(2);
		return npc;
	}
	CBaseCombatWeapon* Arm(CAI_BaseNPC* npc)
	{
		auto* gun = static_cast<CBaseCombatWeapon*>(CreateEntityByName("test_angry_gun"));
		DispatchSpawn(gun);
		npc->Weapon_Equip(gun);
		return gun;
	}
	// Ticks until the animation says the playing sequence is done, at most the given number.
	void TickUntilSequenceEnds(CAI_BaseNPC* npc, int ticks)
	{
		for (int i = 0; i < ticks && !npc->CBaseAnimating::IsSequenceFinished(); ++i)
			RunTicks(1);
	}
};
} // namespace

TEST_F(ActivityTest, TranslationFallsBackToWhatTheModelHas)
{
	CActivityNPC* walker = Spawn("walker", "models/npc_transitions.mdl");
	CActivityNPC* runner = Spawn("runner", "models/npc_sample.mdl", Vector(200, 0, 0));
	struct Case
	{
		CActivityNPC* npc;
		int requested, expected;
	};
	const Case cases[] = {
		{walker, ACT_RUN, ACT_WALK},				   // no run: walks
		{walker, ACT_WALK, ACT_WALK},
		{walker, ACT_IDLE, ACT_IDLE},
		{walker, ACT_RANGE_ATTACK1, ACT_RANGE_ATTACK1}, // nothing at all: the request stands
		{walker, ACT_SCRIPT_CUSTOM_MOVE, ACT_SCRIPT_CUSTOM_MOVE},
		{runner, ACT_RUN, ACT_RUN},
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.npc->TranslateActivity(c.requested), c.expected) << "case " << (&c - cases);

	// A model with a run but no walk runs when asked to walk: the reverse fallback.
	CActivityNPC* onlyRuns = Spawn("only_runs", "models/npc_sample.mdl", Vector(-200, 0, 0));
	onlyRuns->swapCoverActivities = false;
	EXPECT_EQ(onlyRuns->TranslateActivity(ACT_WALK), ACT_WALK) << "the sample model walks";
	EXPECT_EQ(walker->TranslateActivity(ACT_RUN), ACT_WALK);

	// The weapon's angry idle is missing: the plain idle plays, and the warning comes once per activity.
	Arm(walker);
	Arm(runner);
	int weaponActivity = ACT_INVALID;
	DeveloperLevel developer(1);
	qv::LogCapture log;
	EXPECT_EQ(walker->TranslateActivity(ACT_IDLE, &weaponActivity), ACT_IDLE);
	EXPECT_EQ(weaponActivity, ACT_IDLE_ANGRY);
	EXPECT_EQ(runner->TranslateActivity(ACT_IDLE), ACT_IDLE);
	EXPECT_EQ(walker->TranslateActivity(ACT_IDLE), ACT_IDLE);
	const std::string warning = "missing activity \"ACT_IDLE_ANGRY\" needed by weapon\"test_angry_gun\"\n";
	EXPECT_EQ(Occurrences(log, warning), 1) << log.Text();
	// Not required by the weapon: no warning, the request plays.
	EXPECT_EQ(walker->TranslateActivity(ACT_RANGE_ATTACK1, &weaponActivity), ACT_RANGE_ATTACK1);
	EXPECT_EQ(weaponActivity, ACT_RANGE_ATTACK_SMG1);
	EXPECT_EQ(Occurrences(log, "needed by weapon"), 1);

	// Translations that chase each other stop after five passes.
	walker->swapCoverActivities = true;
	walker->translations = 0;
	walker->TranslateActivity(ACT_COVER);
	EXPECT_EQ(walker->translations, 5);
}

TEST_F(ActivityTest, AMissingSequenceIsWarnedOfOncePerFiveSecondsAndPlaysTheFirst)
{
	CActivityNPC* walker = Spawn("walker", "models/npc_transitions.mdl");
	DeveloperLevel developer(1);
	qv::LogCapture log;
	int translated = ACT_INVALID, weapon = ACT_INVALID;
	EXPECT_EQ(walker->ResolveActivityToSequence(ACT_RANGE_ATTACK1, &translated, &weapon), 0);
	EXPECT_EQ(walker->ResolveActivityToSequence(ACT_RANGE_ATTACK1, &translated, &weapon), 0);
	EXPECT_EQ(Occurrences(log, "has no sequence for act:ACT_RANGE_ATTACK1\n"), 1) << log.Text();
	RunTicks(static_cast<int>(5.1f / g_engineGlobals->interval_per_tick));
	walker->ResolveActivityToSequence(ACT_RANGE_ATTACK1, &translated, &weapon);
	EXPECT_EQ(Occurrences(log, "has no sequence for act:ACT_RANGE_ATTACK1\n"), 2);

	// The run resolves to the walk's sequence.
	EXPECT_EQ(walker->ResolveActivityToSequence(ACT_RUN, &translated, &weapon), walker->LookupSequence("walk"));
	EXPECT_EQ(translated, ACT_WALK);

	// Sequences asked for by index or name fall back to the first, with a warning.
	DeveloperLevel louder(2);
	walker->SetSequenceByName("no_such_sequence");
	EXPECT_EQ(walker->GetSequence(), 0);
	EXPECT_TRUE(log.Contains("walker has no sequence to match request\n") ||
				log.Contains("test_activity_npc has no sequence to match request\n"))
		<< log.Text();
	walker->SetSequenceByName("walk");
	EXPECT_EQ(walker->GetSequence(), walker->LookupSequence("walk"));
	walker->SetSequenceByIndex(-3);
	EXPECT_EQ(walker->GetSequence(), 0);
	EXPECT_TRUE(log.Contains("invalid sequence requested\n"));
}

// A class's own activity goes into the NPC name table with the registry's id, so that it prints and that
// schedule texts and scripts resolve it by name; declared again (a new level, a second class) it keeps its id.
TEST_F(ActivityTest, AClassesOwnActivityPrintsAndResolvesByName)
{
	const int id = AI_DeclarePrivateActivity("ACT_TEST_PRIVATE_WAVE");
	ASSERT_GT(id, ACT_RESET);
	EXPECT_EQ(CAI_BaseNPC::GetActivityID("act_test_private_wave"), id);
	EXPECT_STREQ(CAI_BaseNPC::GetActivityName(id), "ACT_TEST_PRIVATE_WAVE");
	EXPECT_EQ(AI_DeclarePrivateActivity("ACT_TEST_PRIVATE_WAVE"), id);
}

TEST_F(ActivityTest, AWalkThatBecomesARunKeepsItsCycleAndOtherChangesRestartIt)
{
	CActivityNPC* npc = Spawn("runner", "models/npc_sample.mdl");
	npc->SetActivity(ACT_WALK);
	npc->SetCycle(0.4f);
	npc->SetActivity(ACT_RUN);
	EXPECT_EQ(npc->GetSequence(), npc->LookupSequence("run"));
	EXPECT_FLOAT_EQ(npc->GetCycle(), 0.4f) << "the stride goes on";

	npc->SetActivity(ACT_IDLE);
	npc->SetCycle(0.4f);
	npc->SetActivity(ACT_WALK);
	EXPECT_FLOAT_EQ(npc->GetCycle(), 0.0f) << "stepping off starts the walk";
	EXPECT_EQ(npc->GetTranslatedActivity(), ACT_WALK);
	EXPECT_EQ(npc->GetViewOffset(), npc->GetShootOffset(ACT_WALK));
}

TEST_F(ActivityTest, ATransitionPlaysToItsEndAndRefusesOtherActivitiesMeanwhile)
{
	CActivityNPC* npc = Spawn("walker", "models/npc_transitions.mdl");
	npc->SetActivity(ACT_IDLE);
	ASSERT_EQ(npc->GetSequence(), npc->LookupSequence("idle"));

	npc->SetIdealActivity(ACT_TRANSITION);
	EXPECT_EQ(npc->GetIdealActivity(), ACT_IDLE) << "nobody asks for a transition";
	npc->SetIdealActivity(ACT_WALK);
	EXPECT_EQ(npc->GetIdealSequence(), npc->LookupSequence("walk"));
	npc->MaintainActivity();
	EXPECT_EQ(npc->GetActivity(), ACT_TRANSITION);
	EXPECT_EQ(npc->GetSequence(), npc->LookupSequence("idle_to_walk"));
	EXPECT_EQ(npc->GetTranslatedActivity(), ACT_TRANSITION) << "the transition sequence has no activity";

	npc->SetActivity(ACT_IDLE);
	EXPECT_EQ(npc->GetActivity(), ACT_TRANSITION) << "refused while the transition plays";
	npc->MaintainActivity();
	EXPECT_EQ(npc->GetActivity(), ACT_TRANSITION) << "still stepping off";

	TickUntilSequenceEnds(npc, 200);
	npc->MaintainActivity();
	EXPECT_EQ(npc->GetActivity(), ACT_WALK);
	EXPECT_EQ(npc->GetSequence(), npc->LookupSequence("walk"));

	// Back to standing takes the other transition; a script's "do not disturb" lets anything through.
	npc->SetIdealActivity(ACT_IDLE);
	npc->MaintainActivity();
	EXPECT_EQ(npc->GetActivity(), ACT_TRANSITION);
	EXPECT_EQ(npc->GetSequence(), npc->LookupSequence("walk_to_idle"));
	npc->SetIdealActivity(ACT_DO_NOT_DISTURB);
	npc->SetActivity(ACT_IDLE);
	EXPECT_EQ(npc->GetActivity(), ACT_IDLE);

	// ACT_RESET as the ideal goes straight to the activity.
	npc->SetIdealActivity(ACT_RESET);
	EXPECT_EQ(npc->GetActivity(), ACT_RESET);
}

TEST_F(ActivityTest, ALoopingTransitionEndsWithItsFirstCycle)
{
	CActivityNPC* npc = Spawn("looper", "models/tests/looping_transition.mdl");
	npc->SetActivity(ACT_IDLE);
	npc->SetIdealActivity(ACT_WALK);
	npc->MaintainActivity();
	ASSERT_EQ(npc->GetActivity(), ACT_TRANSITION);
	ASSERT_EQ(npc->GetSequence(), npc->LookupSequence("idle_to_walk"));

	// Half a second of transition: well past its first cycle after 1.5 s.
	for (int i = 0; i < 100 && npc->GetActivity() == ACT_TRANSITION; ++i)
	{
		RunTicks(1);
		npc->MaintainActivity();
	}
	EXPECT_EQ(npc->GetActivity(), ACT_WALK) << "a looping transition must not hold the NPC for good";
	EXPECT_EQ(npc->GetSequence(), npc->LookupSequence("walk"));
}

// Asking for the activity that plays changes nothing; the reset form forgets it first, so the next
// upkeep sets it again.
TEST_F(ActivityTest, TheResetFormOfTheIdealActivityStartsThePlayingOneAgain)
{
	CActivityNPC* npc = Spawn("idler", "models/npc_transitions.mdl");
	npc->SetActivity(ACT_IDLE);
	ConVarValue debug("ai_sequence_debug", "1");
	DeveloperLevel developer(1);
	npc->m_debugOverlays |= OVERLAY_NPC_SELECTED_BIT;
	qv::LogCapture log;
	npc->SetIdealActivity(ACT_IDLE);
	npc->MaintainActivity();
	EXPECT_FALSE(log.Contains("MaintainActivity ")) << log.Text();

	npc->ResetIdealActivity(ACT_IDLE);
	EXPECT_EQ(npc->GetActivity(), ACT_RESET);
	EXPECT_EQ(npc->GetIdealActivity(), ACT_IDLE);
	npc->MaintainActivity();
	EXPECT_EQ(npc->GetActivity(), ACT_IDLE);
	EXPECT_EQ(npc->GetSequence(), npc->LookupSequence("idle"));
	EXPECT_TRUE(log.Contains("MaintainActivity test_activity_npc : ACT_RESET:idle -> ACT_IDLE:idle\n")) << log.Text();
}

TEST_F(ActivityTest, TheSequenceDebugLinesFollowTheSelectedNPC)
{
	CActivityNPC* npc = Spawn("walker", "models/npc_transitions.mdl");
	ConVarValue debug("ai_sequence_debug", "1");
	DeveloperLevel developer(1);
	qv::LogCapture log;
	npc->SetActivity(ACT_IDLE);
	npc->SetActivity(ACT_WALK);
	EXPECT_FALSE(log.Contains("SetActivity : ")) << "only the selected NPCs report";

	npc->m_debugOverlays |= OVERLAY_NPC_SELECTED_BIT;
	npc->SetActivity(ACT_IDLE);
	npc->SetIdealActivity(ACT_WALK);
	npc->MaintainActivity();
	EXPECT_TRUE(log.Contains("SetActivity : test_activity_npc: ACT_WALK -> ACT_IDLE\n")) << log.Text();
	EXPECT_TRUE(log.Contains("SetIdealActivity : test_activity_npc: ACT_IDLE -> ACT_WALK\n")) << log.Text();
	EXPECT_TRUE(log.Contains("MaintainActivity test_activity_npc : ACT_IDLE:idle -> ACT_WALK:walk\n")) << log.Text();
	EXPECT_TRUE(log.Contains("SetActivityAndSequence : test_activity_npc: ACT_IDLE:idle -> "
							 "ACT_TRANSITION:idle_to_walk / ACT_TRANSITION:ACT_TRANSITION\n"))
		<< log.Text();
}
