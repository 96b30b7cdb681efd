// Companions: readiness and the activities it chooses, aiming in a squad,
// the weapon rules and the vital allies' own squad joining.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "brodel1/math/collision.h"
#include "platform/host/world/host_trace.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_squad.h"
#include "server/ai/ai_test_util.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/globalstate.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/npc_allies/npc_citizen.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"

namespace
{
// A vital ally: the one kind of companion that joins the player's squad by itself.
class CTestVitalAlly : public CNPC_PlayerCompanion
{
public:
	QV_CLASS(CTestVitalAlly, CNPC_PlayerCompanion);
	void Spawn() override
	{
		BaseClass::Spawn();
		// Health is a fixed 100 set after the base spawn, so the tests with this ally do not hang
		// on a health convar.
		SetHealth(100);
		InitializeNPC();
	}
	int Classify() override { return CLASS_VITAL_ALLY; }
};

// Packs the number in a variant and sends it by name through AcceptInput, with no activator or
// caller. The tests thus go through the input lookup, as a map's input would, and not straight to
// a handler.
void SendFloat(CBaseEntity* target, const char* input, float number)
{
	variant_t value;
	value.SetFloat(number);
	target->AcceptInput(input, nullptr, nullptr, value, 0);
}

void Send(CBaseEntity* target, const char* input) { target->AcceptInput(input, nullptr, nullptr, variant_t(), 0); }

class CompanionTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// The box is the floor: its top lies at z = 0, so a character placed at z = 0 stands on
		// it.
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
	}
	void TearDown() override
	{
		// Only tests that called Player have a client to disconnect, and he leaves before the base
		// fixture takes the level down.
		if (m_player)
			TestHost().Clients().Disconnect(1, "done");
		EntityLevelTest::TearDown();
	}
	// Connects client 1 and keeps the pointer, which is also what TearDown looks at. Call it at
	// most once in a test, since it uses the same client slot each time.
	CBasePlayer* Player(const Vector& origin)
	{
		EXPECT_TRUE(TestHost().Clients().Connect(1, "Walker"));
		m_player = UTIL_GetLocalPlayer();
		m_player->SetAbsOrigin(origin);
		return m_player;
	}
	// A companion that can use the readiness animations, holding the weapon given.
	CNPC_Citizen* Armed(const char* name, const Vector& origin, const char* weapon = "weapon_smg1")
	{
		// Comes before the spawn, which names a model from the tests' own folder.
		AddAITestGameFolder();
		auto* citizen = static_cast<CNPC_Citizen*>(SpawnGenericNPC(
			name, origin, {{"citizentype", "4"}, {"model", "models/tests/armed_citizen.mdl"}, {"additionalequipment", weapon}},
			"npc_citizen"));
		citizen->m_flReadinessSensitivity = 1.0f;
		return citizen;
	}

	CBasePlayer* m_player = nullptr;
};

TEST_F(CompanionTest, ReadinessValueGivesTheLevel)
{
	CNPC_Citizen* citizen = Armed("ready", Vector(0, 0, 0));
	ASSERT_TRUE(citizen->m_bReadinessCapable);
	// A bound belongs to the lower level: 0.1 is still level 0 and 0.11 is level 1, 0.95 is still
	// 1 and 0.951 is 2. Values outside 0 to 1 give the nearest end level, so 7.0 reads as 2 and
	// -3.0 as 0.
	const struct
	{
		float value;
		int level;
	} cases[] = {{0.0f, 0}, {0.1f, 0}, {0.11f, 1}, {0.95f, 1}, {0.951f, 2}, {1.0f, 2}, {7.0f, 2}, {-3.0f, 0}};
	for (const auto& c : cases)
	{
		citizen->SetReadinessValue(c.value);
		EXPECT_EQ(citizen->GetReadinessLevel(), c.level) << c.value;
	}
	// A value of 1.0 gave level 2 in the table, so the 0 below can only come from the flag.
	citizen->SetReadinessValue(1.0f);
	citizen->m_bReadinessCapable = false;
	EXPECT_EQ(citizen->GetReadinessLevel(), 0) << "without the animations there is only the low level";
}

TEST_F(CompanionTest, ReadinessDecaysEachGatheringUnlessOffOrLocked)
{
	CNPC_Citizen* citizen = Armed("ready", Vector(0, 0, 0));
	// One gathering takes 0.1 / decay off the value. At 120 that is 1/1200, so 60 of them take
	// 0.05 and leave 0.95; at 60 it is 1/600, and 60 of them leave 0.9. Zero and negative settings
	// turn the decay off.
	const struct
	{
		const char* decay;
		int gatherings;
		float expected;
	} cases[] = {{"120", 60, 0.95f}, {"120", 1, 1.0f - 1.0f / 1200.0f}, {"60", 60, 0.9f}, {"0", 60, 1.0f},
				 {"-5", 60, 1.0f}};
	for (const auto& c : cases)
	{
		ConVarValue decay("ai_readiness_decay", c.decay);
		citizen->SetReadinessValue(1.0f);
		for (int i = 0; i < c.gatherings; ++i)
			citizen->UpdateReadiness();
		// Sixty small float subtractions gather rounding error, hence the tolerance; the single
		// steps further down are compared as floats.
		EXPECT_NEAR(citizen->GetReadinessValue(), c.expected, 1e-4f) << c.decay << " x" << c.gatherings;
	}

	// Locked for good: neither decay nor combat heard moves it, the inputs still do.
	citizen->SetReadinessValue(0.5f);
	// A negative time locks with no end. The conditions set next would otherwise raise the value,
	// so an unchanged 0.5 shows that the lock stops the rise as well as the decay.
	SendFloat(citizen, "LockReadiness", -1.0f);
	citizen->SetCondition(COND_HEAR_COMBAT);
	citizen->SetCondition(COND_SEE_ENEMY);
	citizen->UpdateReadiness();
	EXPECT_FLOAT_EQ(citizen->GetReadinessValue(), 0.5f);
	// The input writes 0.1, the top of the low range, in spite of the lock, while the level setter
	// called next with its second argument false does not get past it.
	Send(citizen, "SetReadinessLow");
	EXPECT_FLOAT_EQ(citizen->GetReadinessValue(), 0.1f);
	citizen->SetReadinessLevel(2, false, true);
	EXPECT_FLOAT_EQ(citizen->GetReadinessValue(), 0.1f) << "the level setter keeps the lock";

	// A time of zero ends the lock at once. The conditions from above are still set, so one update
	// lifts the value to 1.0 and then takes one decay step at the rate of 120.
	SendFloat(citizen, "LockReadiness", 0.0f);
	citizen->UpdateReadiness();
	EXPECT_FLOAT_EQ(citizen->GetReadinessValue(), 1.0f - 1.0f / 1200.0f) << "an enemy seen raises it, then it decays";
}

TEST_F(CompanionTest, ReadinessLevelOnlyRaisesUnlessExactAndRefusesBadLevels)
{
	CNPC_Citizen* citizen = Armed("ready", Vector(0, 0, 0));
	citizen->SetReadinessValue(1.0f);
	// The third argument asks for exactly this level. Without it a request for level 1 cannot
	// lower 1.0; with it the value drops to 0.95, the highest value that still reads as level 1.
	citizen->SetReadinessLevel(1, false, false);
	EXPECT_FLOAT_EQ(citizen->GetReadinessValue(), 1.0f);
	citizen->SetReadinessLevel(1, false, true);
	EXPECT_FLOAT_EQ(citizen->GetReadinessValue(), 0.95f);

	DeveloperLevel developer(1);
	qv::LogCapture log;
	// Levels run from 0 to 2, so 3 is the first bad one. Both flags are set, so neither a lock nor
	// the raise-only rule can be what keeps the value at 0.95.
	citizen->SetReadinessLevel(3, true, true);
	EXPECT_NE(log.Text().find("ERROR: Bad readiness level\n"), std::string::npos) << log.Text();
	EXPECT_FLOAT_EQ(citizen->GetReadinessValue(), 0.95f);
}

TEST_F(CompanionTest, ReadinessChoosesTheRelaxedStimulatedOrAgitatedActivity)
{
	CNPC_Citizen* citizen = Armed("ready", Vector(0, 0, 0));
	CBaseEntity* mark = CreateTestEntity("mark");
	// Each row pairs a readiness with having an aim target or not. At 0.1 the target makes no
	// difference, at 0.5 it picks the aiming form, and an activity with no variant, like the
	// crouch, comes back as it went in.
	const struct
	{
		float readiness;
		bool aiming;
		int activity;
		int expected;
	} cases[] = {
		{0.1f, false, ACT_IDLE, ACT_IDLE_RELAXED},
		{0.1f, true, ACT_IDLE_ANGRY, ACT_IDLE_RELAXED},
		{0.5f, false, ACT_WALK, ACT_WALK_STIMULATED},
		{0.5f, true, ACT_IDLE, ACT_IDLE_AIM_STIMULATED},
		{0.5f, true, ACT_RUN, ACT_RUN_AIM_STIMULATED},
		{1.0f, false, ACT_RUN, ACT_RUN_AGITATED},
		{1.0f, true, ACT_IDLE, ACT_IDLE_AGITATED},
		{1.0f, true, ACT_WALK, ACT_WALK}, // no agitated walk while aiming
		{1.0f, false, ACT_CROUCH, ACT_CROUCH},
	};
	for (const auto& c : cases)
	{
		citizen->SetReadinessValue(c.readiness);
		// The target is set or cleared in each pass, so no row inherits the one before it.
		if (c.aiming)
			citizen->SetAimTarget(mark);
		else
			citizen->ClearAimTarget("test");
		EXPECT_EQ(citizen->TranslateReadinessActivity(c.activity), c.expected)
			<< c.readiness << (c.aiming ? " aiming " : " ") << c.activity;
	}
	// The last row left readiness at 1.0 and no aim target, which turned ACT_RUN into the agitated
	// run above. The plain ACT_RUN here is therefore the convar's doing.
	ConVarValue off("ai_use_readiness", "0");
	EXPECT_EQ(citizen->TranslateReadinessActivity(ACT_RUN), ACT_RUN);
}

TEST_F(CompanionTest, ThePreCriminalWorldStateTurnsReadinessAnimationsOff)
{
	CNPC_Citizen* citizen = Armed("rifleman", Vector(0, 0, 0));
	EXPECT_TRUE(citizen->m_bReadinessCapable) << "the model has the stimulated aim";
	GlobalEntity_Add("tamber_precriminal", "", GLOBAL_ON);
	// The world state is asked for at each call: the same citizen answers no while it is on and
	// yes again once it is off, without a new spawn.
	EXPECT_FALSE(citizen->CanAimStimulated());
	GlobalEntity_SetState(GlobalEntity_GetIndex("tamber_precriminal"), GLOBAL_OFF);
	EXPECT_TRUE(citizen->CanAimStimulated());
}

TEST_F(CompanionTest, AtMediumReadinessOnlyTwoSquadMatesAimAtOnce)
{
	CBaseEntity* mark = CreateTestEntity("mark");
	CNPC_Citizen* squad[3];
	for (int i = 0; i < 3; ++i)
	{
		squad[i] = Armed(("mate" + std::to_string(i)).c_str(), Vector(100.0f * i, 0, 0));
		squad[i]->AddToSquad("aimers");
		squad[i]->SetReadinessValue(0.5f);
	}
	// Aiming starts in a second loop, once all three are in the squad and at medium readiness. The
	// first two to ask take the two places, and the third is left with no target.
	for (CNPC_Citizen* mate : squad)
		mate->SetAimTarget(mark);
	EXPECT_EQ(squad[0]->GetAimTarget(), mark);
	EXPECT_EQ(squad[1]->GetAimTarget(), mark);
	EXPECT_EQ(squad[2]->GetAimTarget(), nullptr);

	// Only the asker's own readiness changes. The other two still aim, so the limit of two depends
	// on the level of the one who asks.
	squad[2]->SetReadinessValue(1.0f);
	squad[2]->SetAimTarget(mark);
	EXPECT_EQ(squad[2]->GetAimTarget(), mark) << "at the high level everyone may aim";
}

TEST_F(CompanionTest, WithoutAnEnemyAReadyCompanionAimsAtAnAimHintFarEnoughAway)
{
	CNPC_Citizen* watcher = Armed("watcher", Vector(0, 0, 0));
	RunTicks(10); // awake and idle
	// The hints are laid out along the way it faces, so that their direction is no reason to
	// refuse them and only distance and state count.
	const Vector ahead = watcher->EyeDirection2D();
	auto hint = [](const Vector& at) {
		HintNodeData data;
		data.nHintType = 13;
		data.vecPosition = at;
		return CAI_HintManager::CreateHint(&data);
	};
	CAI_Hint* near = hint(ahead * 20.0f + Vector(0, 0, 8));
	// Disabled at first, so that the search can only settle on the far hint.
	near->NodeData().iDisabled = 1;
	CAI_Hint* far = hint(ahead * 300.0f + Vector(0, 0, 8));
	watcher->SetReadinessValue(0.05f);
	EXPECT_FALSE(watcher->FindAimTargetHint()) << "relaxed: no aiming";
	watcher->SetReadinessValue(0.5f);
	ASSERT_TRUE(watcher->FindAimTargetHint());
	EXPECT_EQ(watcher->GetAimTarget(), far);
	EXPECT_EQ(watcher->GetGoalEnemy(), far) << "the aim target stands in for an enemy";
	// The result tells of a newly found target, not of having one: asking again while the far hint
	// is already the target gives false.
	EXPECT_FALSE(watcher->FindAimTargetHint()) << "already its target";

	// A target that comes too close is let go.
	far->SetAbsOrigin(ahead * 10.0f + Vector(0, 0, 40));
	watcher->SetAim();
	EXPECT_EQ(watcher->GetAimTarget(), nullptr);
	// Both hints are now in play but too near, one 20 units ahead and the moved one 10, so the
	// search finds nothing.
	near->NodeData().iDisabled = 0;
	EXPECT_FALSE(watcher->FindAimTargetHint()) << "the nearer hint is within 24 units";
}

TEST_F(CompanionTest, WithoutAnEnemyInSightACompanionLooksAtAnInterestingSpotAndLetsItRest)
{
	CNPC_Citizen* watcher = Armed("watcher", Vector(0, 0, 0));
	RunTicks(10);
	HintNodeData data;
	data.nHintType = 14;
	data.vecPosition = Vector(300, 0, 8);
	CAI_Hint* spot = CAI_HintManager::CreateHint(&data);
	ASSERT_NE(spot, nullptr);

	CAI_BaseActor::LookTargetRequest request;
	watcher->SetCondition(COND_SEE_ENEMY);
	// The refused pick must leave the spot unused, since the next pick has to find the same spot.
	EXPECT_FALSE(watcher->PickLookTarget(request)) << "an enemy in sight takes its eyes";
	watcher->ClearCondition(COND_SEE_ENEMY);
	watcher->SetReadinessValue(0.05f);
	ASSERT_TRUE(watcher->PickLookTarget(request));
	EXPECT_EQ(request.entity.Get(), spot);
	// The length of the look is not fixed, so the test holds it to a range and not to one value.
	EXPECT_GE(request.duration, 3.0f) << "relaxed, it looks a while";
	EXPECT_LE(request.duration, 5.5f);
	EXPECT_TRUE(spot->IsDisabled()) << "the spot rests before anyone looks again";
}

TEST_F(CompanionTest, AnArmedCompanionBacksAwayOnlyWhereNoSquadMateStandsInItsLineOfFire)
{
	CNPC_Citizen* mover = Armed("mover", Vector(0, 0, 0));
	CNPC_Citizen* mate = Armed("mate", Vector(150, 0, 0));
	mover->AddToSquad("team");
	mate->AddToSquad("team");
	// In the rows after the first the line runs from the mover at the origin to (200, 0, 0). A
	// mate at (60, 30, 0) is 30 units off it and blocks; at (60, 50, 0) he is 50 units off and
	// does not. Behind the start or past the end he does not count, since only the stretch between
	// matters.
	struct Case
	{
		const char* what;
		Vector mateAt;
		bool valid;
	} cases[] = {
		{"mate straight ahead", {150, 0, 0}, true},
		{"mate 30 units aside near", {60, 30, 0}, false},
		{"mate 50 units aside near", {60, 50, 0}, true},
		{"mate behind", {-100, 0, 0}, true},
		{"mate beyond the line's end", {300, 0, 0}, true},
	};
	for (const Case& c : cases)
	{
		mate->SetAbsOrigin(c.mateAt);
		// "Straight ahead" blocks the line; the case checks a line to the side of it.
		const Vector destination = c.mateAt == Vector(150, 0, 0) ? Vector(0, 200, 0) : Vector(200, 0, 0);
		EXPECT_EQ(mover->IsValidMoveAwayDest(destination), c.valid) << c.what;
	}
	// The mate stands on the line itself, halfway. The same question is then asked again with only
	// the convar changed.
	mate->SetAbsOrigin(Vector(100, 0, 0));
	EXPECT_FALSE(mover->IsValidMoveAwayDest(Vector(200, 0, 0)));
	ConVarValue oldAiming("ai_new_aiming", "0");
	EXPECT_TRUE(mover->IsValidMoveAwayDest(Vector(200, 0, 0))) << "without the new aiming anything goes";
}

TEST_F(CompanionTest, OneShotgunToASquadAndProficiencyByWeapon)
{
	CNPC_Citizen* shotgunner = Armed("shotgunner", Vector(0, 0, 0), "weapon_shotgun");
	CNPC_Citizen* mate = Armed("mate", Vector(100, 0, 0), "weapon_smg1");
	// The weapons are made loose, in nobody's hands, so the questions below are only about what
	// the mate may take.
	auto* shotgun = static_cast<CBaseCombatWeapon*>(CreateEntityByName("weapon_shotgun"));
	auto* smg = static_cast<CBaseCombatWeapon*>(CreateEntityByName("weapon_smg1"));
	auto* ar2 = static_cast<CBaseCombatWeapon*>(CreateEntityByName("weapon_ar2"));
	DispatchSpawn(shotgun);
	DispatchSpawn(smg);
	DispatchSpawn(ar2);

	// The same shotgun is asked about before and after both join the squad, so membership alone
	// turns the answer. The smg stays allowed, which shows that the limit goes by the kind of
	// weapon.
	EXPECT_TRUE(mate->Weapon_CanUse(shotgun)) << "no squad, no shotgun in hand";
	shotgunner->AddToSquad("team");
	mate->AddToSquad("team");
	EXPECT_FALSE(mate->Weapon_CanUse(shotgun)) << "the squad has its shotgun";
	EXPECT_TRUE(mate->Weapon_CanUse(smg));

	EXPECT_EQ(mate->CalcWeaponProficiency(ar2), WEAPON_PROFICIENCY_VERY_GOOD);
	EXPECT_EQ(mate->CalcWeaponProficiency(smg), WEAPON_PROFICIENCY_PERFECT);
	// Pins the number behind the name as well, so that a reordered enum fails here.
	EXPECT_EQ(WEAPON_PROFICIENCY_VERY_GOOD, 3);
}

TEST_F(CompanionTest, VitalAllyJoinsThePlayersSquadNearHimAndLeavesFarOutOfSight)
{
	CBasePlayer* player = Player(Vector(0, 0, 0));
	auto* ally = static_cast<CNPC_PlayerCompanion*>(
		SpawnGenericNPC("vital", Vector(250, 0, 0), {{"model", "models/npc_sample.mdl"}}, "test_vital_ally"));
	// The citizen stands as near to the player as the ally does, 250 units, so distance cannot be
	// why it stays out of the squad.
	CNPC_Citizen* citizen = static_cast<CNPC_Citizen*>(
		SpawnGenericNPC("plain", Vector(0, 250, 0), {{"citizentype", "4"}, {"spawnflags", "1048576"}}, "npc_citizen"));
	ally->SetCondition(COND_SEE_PLAYER);
	RunTicks(10);
	ASSERT_NE(ally->GetSquad(), nullptr);
	EXPECT_STREQ(ally->GetSquad()->GetName(), "player_squad");
	EXPECT_TRUE(ally->ShouldFightInPlayerSquad());
	EXPECT_FALSE(citizen->IsInPlayerSquad()) << "others never join by themselves";

	// Out of sight behind a wall and 650 units away.
	TestHost().EngineTrace().AddWorldBox(Vector(-100, -200, 0), Vector(-80, 200, 200), 1);
	// With the player at x = -400 and the ally at 250 the way between them is 650 units, and the
	// wall at x = -100 to -80 cuts it.
	player->SetAbsOrigin(Vector(-400, 0, 0));
	// Put back by hand, as it may have moved during the ticks, which would change the distance.
	ally->SetAbsOrigin(Vector(250, 0, 0));
	RunTicks(10);
	EXPECT_EQ(ally->GetSquad(), nullptr);
}

// Where it stands still, in the squad's reload or in cover, a companion stays
// ready to step out of the player's way or out of a fire; firing, only the
// player's push stops it.
TEST_F(CompanionTest, StandingStillItStaysReadyToGiveWayOrLeaveAFire)
{
	CNPC_Citizen* citizen = Armed("stander", Vector(0, 0, 0));
	RunTicks(10);
	const struct
	{
		int schedule;
		int condition;
		bool interrupts;
	} cases[] = {
		{SCHED_ALERT_STAND, CNPC_PlayerCompanion::COND_PC_HURTBYFIRE, true},
		{SCHED_ALERT_STAND, COND_HEAR_MOVE_AWAY, true},
		{SCHED_COMBAT_FACE, COND_PLAYER_PUSHING, true},
		{SCHED_RELOAD, CNPC_PlayerCompanion::COND_PC_HURTBYFIRE, true},
		{SCHED_RANGE_ATTACK1, COND_PLAYER_PUSHING, true},
		{SCHED_RANGE_ATTACK1, CNPC_PlayerCompanion::COND_PC_HURTBYFIRE, false},
		// Any schedule the player's nudge may interrupt also yields to a fire.
		{SCHED_IDLE_WANDER, CNPC_PlayerCompanion::COND_PC_HURTBYFIRE, true},
	};
	for (const auto& c : cases)
	{
		ASSERT_TRUE(citizen->SetSchedule(c.schedule)) << c.schedule;
		// Cleared after the schedule starts, so that the first check finds it valid by itself and
		// nothing left from the ticks or the row before can interrupt it. The one condition set
		// next is then the only cause of a change.
		citizen->ClearCondition(CNPC_PlayerCompanion::COND_PC_HURTBYFIRE);
		citizen->ClearCondition(COND_HEAR_MOVE_AWAY);
		citizen->ClearCondition(COND_PLAYER_PUSHING);
		EXPECT_TRUE(citizen->IsScheduleValid()) << c.schedule;
		citizen->SetCondition(c.condition);
		EXPECT_EQ(citizen->IsScheduleValid(), !c.interrupts) << c.schedule << " " << c.condition;
	}
}

// The player walking into a companion moves it on even while it talks, and a
// head shot leaves no decal on it.
TEST_F(CompanionTest, APushMovesItEvenMidSentenceAndHeadShotsLeaveNoDecal)
{
	CBasePlayer* player = Player(Vector(-40, 0, 0));
	CNPC_Citizen* citizen = Armed("talker", Vector(0, 0, 0));
	RunTicks(10);
	// Marks it as speaking for five seconds without playing a line, which is all the push has to
	// get past.
	citizen->GetExpresser()->NoteSpeaking(5.0f);
	ASSERT_TRUE(citizen->GetExpresser()->IsSpeaking());
	player->m_nButtons = 0x8; // forward
	citizen->ClearCondition(COND_PLAYER_PUSHING);
	// Touch is called by hand, so nobody has to be moved. The condition was cleared just before,
	// so finding it set afterwards is the work of this call.
	citizen->Touch(player);
	EXPECT_TRUE(citizen->HasCondition(COND_PLAYER_PUSHING));
	citizen->ClearCondition(COND_PLAYER_PUSHING);
	citizen->Remember(bits_MEMORY_PROVOKED);
	citizen->Touch(player);
	EXPECT_FALSE(citizen->HasCondition(COND_PLAYER_PUSHING)) << "provoked, it stands its ground";

	for (int hitgroup : {1, 2})
	{
		// Cleared before each shot, so that the count below is of this shot's effects alone: none
		// for hit group 1, one for hit group 2.
		ClearEffectLines();
		TraceResult trace;
		trace.startpos = Vector(-100, 0, 60);
		trace.endpos = Vector(-10, 0, 60);
		trace.hitgroup = hitgroup;
		trace.m_pEnt = citizen;
		citizen->DecalTrace(&trace, "Impact.Concrete");
		EXPECT_EQ(TempEntLines("te ").size(), hitgroup == 1 ? 0u : 1u) << hitgroup;
	}
}

// Out of combat a companion reloads once its clip is below half, told by the
// fraction, not a rounded one: 22 of 45 is below half.
TEST_F(CompanionTest, OutOfCombatItReloadsBelowHalfAClip)
{
	CNPC_Citizen* citizen = Armed("reloader", Vector(0, 0, 0));
	CBaseCombatWeapon* weapon = citizen->GetActiveWeapon();
	ASSERT_EQ(weapon->GetMaxClip1(), 45);
	// Half of 45 is 22.5, so 23 stays and 22 reloads. A bound cut down to the whole number 22
	// would let a clip of 22 pass as full enough.
	const struct
	{
		int clip;
		bool reloads;
	} cases[] = {{23, false}, {22, true}, {0, true}};
	for (const auto& c : cases)
	{
		weapon->m_iClip1 = c.clip;
		const int translated = citizen->TranslateSchedule(SCHED_IDLE_STAND);
		EXPECT_EQ(translated == SCHED_RELOAD, c.reloads) << c.clip;
		// Gives back any squad slot the translation took, so that the next row starts as this one
		// did.
		citizen->VacateSquadSlot();
	}
}

// The navigator's big step off someone: any entity but the world, or none.
TEST_F(CompanionTest, TheWayOffSomeoneStepsFromAnyEntityButTheWorld)
{
	CNPC_Citizen* citizen = Armed("climber", Vector(0, 0, 0));
	CNPC_Citizen* under = Armed("under", Vector(0, 0, -72));
	RunTicks(10);
	CAI_Navigator* navigator = citizen->GetNavigator();
	navigator->SetBigStepGroundEnt(under);
	EXPECT_EQ(navigator->GetBigStepGroundEnt(), under);
	// Edict 0 is the world. Passing it keeps the entity set before, while passing null, as below,
	// clears it.
	navigator->SetBigStepGroundEnt(CBaseEntity::FromEdictIndex(0));
	EXPECT_EQ(navigator->GetBigStepGroundEnt(), under) << "the world leaves it unchanged";
	navigator->SetBigStepGroundEnt(nullptr);
	EXPECT_EQ(navigator->GetBigStepGroundEnt(), nullptr);

}

// A ready companion with nothing to fight points its gun at an aim hint its
// eyes settle on, by itself as the frames run.
TEST_F(CompanionTest, AReadyCompanionAimsAtTheAimHintItLooksAt)
{
	CNPC_Citizen* watcher = Armed("watcher", Vector(0, 0, 0));
	RunTicks(10);
	HintNodeData data;
	data.nHintType = 13;
	data.vecPosition = watcher->EyeDirection2D() * 300.0f + Vector(0, 0, 40);
	CAI_Hint* hint = CAI_HintManager::CreateHint(&data);
	ASSERT_NE(hint, nullptr);
	watcher->SetReadinessValue(0.5f);
	// Locked at medium once the value is set, so that neither decay nor anything heard moves it
	// while the frames run.
	SendFloat(watcher, "LockReadiness", -1.0f);
	ASSERT_EQ(watcher->GetAimTarget(), nullptr);
	// The hint is only offered as something to look at. The aim has to follow from the look, which
	// is why the test first makes sure there is no aim target.
	watcher->AddLookTargetEntity(hint, 1.0f, 5.0f);
	// When the eyes settle is not fixed, so the loop stops as soon as the aim appears; the cap of
	// 600 ticks ends it when it never does.
	for (int i = 0; i < 600 && watcher->GetAimTarget() != hint; ++i)
		RunTicks(1);
	EXPECT_EQ(watcher->GetAimTarget(), hint);
}

// With no transition point to go to, a vital ally left behind at a level change
// comes to a clear spot right beside the player, one he sees when there is one;
// with no room there it stays and says so.
TEST_F(CompanionTest, AVitalAllyWithNoTransitionPointComesToAClearSpotBesideThePlayer)
{
	CBasePlayer* player = Player(Vector(0, 0, 0));
	player->SnapEyeAngles(QAngle(0, 0, 0));
	auto* ally = static_cast<CNPC_PlayerCompanion*>(
		SpawnGenericNPC("vital", Vector(1500, 0, 0), {{"model", "models/npc_sample.mdl"}}, "test_vital_ally"));
	// Tried five times from the same far place, since one good spot would not show that the choice
	// holds each time. The player stands at the origin, so the flat length of the position is the
	// distance to him.
	for (int i = 0; i < 5; ++i)
	{
		ally->SetAbsOrigin(Vector(1500, 0, 0));
		Send(ally, "OutsideTransition");
		const Vector at = ally->GetAbsOrigin();
		EXPECT_LE(at.Length2D(), 45.248f + 0.01f) << i;
		EXPECT_NEAR(at.z, 0.0f, 0.1f) << "on the floor";
		EXPECT_TRUE(player->FInViewCone(at)) << "where the player sees it";
	}

	// Walled in beside the player: nowhere to stand.
	TestHost().EngineTrace().AddWorldBox(Vector(18, -100, 0), Vector(100, 100, 200), 1);
	TestHost().EngineTrace().AddWorldBox(Vector(-100, -100, 0), Vector(-18, 100, 200), 1);
	TestHost().EngineTrace().AddWorldBox(Vector(-18, 18, 0), Vector(18, 100, 200), 1);
	TestHost().EngineTrace().AddWorldBox(Vector(-18, -100, 0), Vector(18, -18, 200), 1);
	ally->SetAbsOrigin(Vector(1500, 0, 0));
	DeveloperLevel developer(2);
	qv::LogCapture log;
	Send(ally, "OutsideTransition");
	EXPECT_EQ(ally->GetAbsOrigin(), Vector(1500, 0, 0));
	EXPECT_TRUE(log.Contains("NPC \"vital\" failed to find a suitable transition a point\n")) << log.Text();
}
} // namespace

// Registers the class name that the vital ally tests hand to SpawnGenericNPC.
QV_ENTITY_FACTORY(test_vital_ally, CTestVitalAlly);
