// The officer under the in-process host: its drawn weapon, flinching from
// behind, the baton and its damage, the shove, the belt manhack and its
// release, and the stun stick's and the policing behaviour's questions.
#include "server/npc/npc_metropolice_test_util.h"

#include <utility>
#include <vector>

#include "platform/engine/random.h"

#include "server/ai/ai_squad.h"
#include "server/ai_behaviors/ai_goal_police.h"
#include "server/entity/damage_test_util.h"
#include "server/entry/entityfactory.h"
#include "server/npc/npc_manhack.h"
#include "server/player/kr2_classes.h"
#include "server/weapons/weapon_stunstick.h"
#include "shared/animation/activities.h"
#include "shared/animation/eventlist.h"
#include "shared/entity/entity_consts.h"

// Makes the test class creatable by name, as the stitching test does with CreateEntityByName.
QV_ENTITY_FACTORY(test_metropolice, CTestMetroPolice);

namespace
{
// Passes every draw on to the engine's stream and notes the range of each float drawn.
class WatchedRandom final : public IUniformRandomStream
{
public:
	// Replaces the global stream for the object's lifetime, and the destructor puts the former one
	// back. Nested watchers therefore have to be destroyed in reverse order, as local variables
	// are.
	WatchedRandom() : m_previous(enginerandom) { enginerandom = this; }
	~WatchedRandom() { enginerandom = m_previous; }
	// A copy's destructor would reset the global stream while the first object was still watching,
	// so copying is ruled out.
	WatchedRandom(const WatchedRandom&) = delete;
	WatchedRandom& operator=(const WatchedRandom&) = delete;
	void SetSeed(int seed) override { m_previous->SetSeed(seed); }
	// Noting the range does not use up a draw, so a seeded run gives the same numbers with or
	// without the watcher.
	float RandomFloat(float low, float high) override
	{
		m_floats.emplace_back(low, high);
		return m_previous->RandomFloat(low, high);
	}
	int RandomInt(int low, int high) override { return m_previous->RandomInt(low, high); }
	std::vector<std::pair<float, float>> m_floats;

private:
	IUniformRandomStream* m_previous;
};
} // namespace

// An officer's spawn leaves its shoot-slot timer expired with its 2 to 6 s range and draws nothing
// for it: the range is drawn only when the timer starts again.
TEST_F(MetroPoliceTest, TheShootSlotTimerStartsExpiredWithoutADraw)
{
	// Has to be in place before MakeCop, because the draws of interest would happen during the
	// spawn.
	WatchedRandom watched;
	CTestMetroPolice* cop = MakeCop("cop", Vector(0, 0, 0), "weapon_pistol");
	EXPECT_TRUE(cop->ShootSlotTimerExpired());
	// Exact comparison is fine here: 2 and 6 are exact as floats and are stored just as they were
	// passed.
	for (const auto& range : watched.m_floats)
		EXPECT_FALSE(range.first == 2.0f && range.second == 6.0f) << "a draw for the shoot-slot timer";
}

// The ids are written as plain numbers on purpose of the check: inserting a schedule, task or
// condition ahead of one of these moves it and fails the test.
TEST_F(MetroPoliceTest, TheClassRegistersItsSchedulesTasksSlotsAndNames)
{
	CTestMetroPolice* cop = MakeCop("cop", Vector(0, 0, 0), "weapon_pistol");
	ASSERT_TRUE(cop->AreClassSchedulesLoaded());
	struct
	{
		int id;
		const char* name;
	} schedules[] = {
		{81, "SCHED_METROPOLICE_WAKE_ANGRY"},		 {85, "SCHED_METROPOLICE_DRAW_PISTOL"},
		{92, "SCHED_METROPOLICE_SMG_BURST_ATTACK"}, {102, "SCHED_METROPOLICE_ENEMY_RESISTING_ARREST"},
		{107, "SCHED_METROPOLICE_SHOVE"},			 {112, "SCHED_METROPOLICE_SMASH_PROP"},
	};
	for (const auto& s : schedules)
	{
		// An assertion that stops the test, because the next line dereferences the schedule.
		ASSERT_NE(cop->GetSchedule(s.id), nullptr) << s.name;
		EXPECT_STREQ(cop->GetSchedule(s.id)->GetName(), s.name);
	}
	EXPECT_EQ(CNPC_MetroPolice::TASK_METROPOLICE_HARASS, 138);
	EXPECT_EQ(CNPC_MetroPolice::TASK_METROPOLICE_ARREST_ENEMY, 153);
	EXPECT_EQ(CNPC_MetroPolice::TASK_METROPOLICE_CLEAR_PRECHASE, 159);
	EXPECT_EQ(CNPC_MetroPolice::COND_METROPOLICE_PHYSOBJECT_ASSAULT, 70);
	EXPECT_STREQ(cop->SquadSlotName(CNPC_MetroPolice::SQUAD_SLOT_POLICE_ARREST_ENEMY), "SQUAD_SLOT_POLICE_ARREST_ENEMY");
	EXPECT_STREQ(cop->SquadSlotName(CNPC_MetroPolice::SQUAD_SLOT_POLICE_CHARGE_ENEMY), "SQUAD_SLOT_POLICE_CHARGE_ENEMY");
	EXPECT_GE(CAI_BaseNPC::GetActivityID("ACT_METROPOLICE_FLINCH_BEHIND"), 0);
	EXPECT_GE(EventList_FindNumber("AE_METROPOLICE_START_DEPLOY"), 0);
	// The two interactions need different ids, or a receiver could not tell them apart.
	EXPECT_NE(CNPC_MetroPolice::InteractionStitch(), CNPC_MetroPolice::InteractionSentence());
	EXPECT_EQ(cop->Classify(), CLASS_METROPOLICE);
	EXPECT_TRUE(cop->ObjectCaps() & CAPS_IMPULSE_USE);
	// The officer always wears its own model, the cheap one with spawn flag 0x10, whatever the map names.
	const struct
	{
		// Key values are passed as text, so the flag 0x10 appears as decimal 16.
		const char* spawnflags;
		const char* model;
	} models[] = {{"0", "models/police.mdl"}, {"16", "models/police_cheaple.mdl"}};
	for (const auto& m : models)
	{
		// Asks for a soldier's model on purpose; the expectation below shows that the spawn
		// overrides the key.
		CTestMetroPolice* dressed = MakeCop(nullptr, Vector(200, 0, 0), nullptr,
											{{"spawnflags", m.spawnflags}, {"model", "models/combine_soldier.mdl"}});
		EXPECT_STREQ(STRING(dressed->GetModelName()), m.model) << m.spawnflags;
		UTIL_Remove(dressed);
	}
}

TEST_F(MetroPoliceTest, AHolsteredPistolShowsOnlyOnceDrawnWhileOtherWeaponsCountAsDrawn)
{
	// Only a pistol with the key at 0 starts hidden. The SMG and the stun stick carry the same 0
	// and still count as drawn.
	struct Case
	{
		const char* weapon;
		const char* drawnKey;
		bool drawnAtSpawn;
	} cases[] = {
		{"weapon_pistol", "0", false},
		{"weapon_pistol", "1", true},
		{"weapon_smg1", "0", true},
		{"weapon_stunstick", "0", true},
	};
	for (const Case& c : cases)
	{
		CTestMetroPolice* cop = MakeCop(nullptr, Vector(0, 0, 0), c.weapon, {{"weapondrawn", c.drawnKey}});
		ASSERT_NE(cop->GetActiveWeapon(), nullptr) << c.weapon;
		EXPECT_EQ(cop->IsWeaponDrawn(), c.drawnAtSpawn) << c.weapon << " " << c.drawnKey;
		// The weapon's no-draw effect has to mirror the drawn state, or an officer would show a
		// holstered pistol in his hand.
		EXPECT_EQ(cop->GetActiveWeapon()->IsEffectActive(EFFECTF_NODRAW), !c.drawnAtSpawn) << c.weapon;
		if (!c.drawnAtSpawn)
		{
			// Every combat choice is to draw it first.
			CDamageTarget* enemy = CreateDamageTarget("enemy", Vector(300, 0, 0));
			Face(cop, enemy);
			// Offers him a shot, so the test shows that drawing comes before an attack that is
			// otherwise possible.
			cop->SetCondition(COND_CAN_RANGE_ATTACK1);
			EXPECT_EQ(cop->ChooseCombatSchedule(), CNPC_MetroPolice::SCHED_METROPOLICE_DRAW_PISTOL);
			EXPECT_EQ(cop->TranslateSchedule(SCHED_RANGE_ATTACK1), CNPC_MetroPolice::SCHED_METROPOLICE_DRAW_PISTOL);
			// Event 50 is what draws the pistol: after it the weapon is visible and the combat
			// choice moves on from drawing.
			cop->Fire(50);
			EXPECT_TRUE(cop->IsWeaponDrawn());
			EXPECT_FALSE(cop->GetActiveWeapon()->IsEffectActive(EFFECTF_NODRAW));
			EXPECT_NE(cop->ChooseCombatSchedule(), CNPC_MetroPolice::SCHED_METROPOLICE_DRAW_PISTOL);
			UTIL_Remove(enemy);
		}
		// The officer is removed and a tick run before the next case puts another at the same
		// origin.
		UTIL_Remove(cop);
		RunTicks(1);
	}
}

// Both ends of the range are excluded: 90 and 270 give another flinch, while 90.5 and 269.5, half
// a degree inside, give the one from behind.
TEST_F(MetroPoliceTest, ASimpleCopFlinchesFromBehindOnlyStrictlyBetweenNinetyAndTwoSeventy)
{
	CTestMetroPolice* cop = MakeCop("simple", Vector(0, 0, 0), "weapon_pistol", {{"spawnflags", "131072"}});
	const int behind = CAI_BaseNPC::GetActivityID("ACT_METROPOLICE_FLINCH_BEHIND");
	struct
	{
		float yaw;
		bool fromBehind;
	} cases[] = {{180.0f, true}, {90.0f, false}, {270.0f, false}, {90.5f, true}, {269.5f, true}, {0.0f, false}};
	for (const auto& c : cases)
	{
		cop->SetLastHitYaw(c.yaw);
		EXPECT_EQ(cop->GetFlinchActivity(false, false) == behind, c.fromBehind) << c.yaw;
		// A gesture flinch never uses it.
		EXPECT_NE(cop->GetFlinchActivity(false, true), behind) << c.yaw;
	}
	// A shot travelling along the officer's facing hits it from behind.
	CTakeDamageInfo shot(cop, cop, 1.0f, DMG_BULLET);
	// Zeroed first, so that only the end point, at the officer's centre, carries information.
	TraceResult trace{};
	trace.endpos = cop->WorldSpaceCenter();
	cop->TraceAttack(shot, Vector(1, 0, 0), &trace);
	// The comparison goes through AngleDifference so that equal headings written differently
	// agree, such as 180 and -180, or 0 and 360 for the shot from the front.
	EXPECT_NEAR(std::fabs(AngleDifference(cop->LastHitYaw(), 180.0f)), 0.0f, 0.01f);
	cop->TraceAttack(shot, Vector(-1, 0, 0), &trace);
	EXPECT_NEAR(std::fabs(AngleDifference(cop->LastHitYaw(), 0.0f)), 0.0f, 0.01f);
}

// The input only records a wish and raises a condition; the stick itself changes when the
// animation event fires. The test follows these steps in order, and checks that a pistol carrier
// records nothing.
TEST_F(MetroPoliceTest, TheBatonInputWorksOnlyForAStunStick)
{
	for (const char* weapon : {"weapon_pistol", "weapon_stunstick"})
	{
		CTestMetroPolice* cop = MakeCop(nullptr, Vector(0, 0, 0), weapon);
		variant_t on;
		on.SetBool(true);
		cop->AcceptInput("ActivateBaton", cop, cop, on, 0);
		const bool stick = std::string(weapon) == "weapon_stunstick";
		EXPECT_EQ(cop->ShouldActivateBaton(), stick) << weapon;
		EXPECT_EQ(cop->HasCondition(CNPC_MetroPolice::COND_METROPOLICE_CHANGE_BATON_STATE), stick) << weapon;
		if (stick)
		{
			// The schedule switches it; the model's event does the switching.
			EXPECT_EQ(cop->SelectSchedule(), CNPC_MetroPolice::SCHED_METROPOLICE_ACTIVATE_BATON);
			cop->FireNamed("AE_METROPOLICE_BATON_ON");
			EXPECT_TRUE(cop->IsStunStickOn());
			variant_t text;
			text.SetString(AllocPooledString("yes"));
			// The stick is on and wanted on at this point, so a false answer can only come from
			// the text value being read as off.
			cop->AcceptInput("ActivateBaton", cop, cop, text, 0);
			EXPECT_FALSE(cop->ShouldActivateBaton()) << "a value that is not a boolean counts as off";
		}
		UTIL_Remove(cop);
		RunTicks(1);
	}
}

TEST_F(MetroPoliceTest, TheBatonHurtsAPlayerInFullOrAQuarterThroughTheSuitAndNotWhilePrecriminal)
{
	CBasePlayer* target = ConnectPlayer(Vector(40, 0, 0));
	CTestMetroPolice* cop = MakeCop("striker", Vector(0, 0, 0), "weapon_stunstick");
	struct Case
	{
		bool suit;
		// The dead state is tried as well as on and off, to show that a blow hurts only in the off
		// state and not in every state other than on.
		GLOBALESTATE precriminal;
	} cases[] = {{false, GLOBAL_OFF}, {true, GLOBAL_OFF}, {false, GLOBAL_ON}, {false, GLOBAL_DEAD}};
	int lost[4] = {};
	for (int i = 0; i < 4; ++i)
	{
		SetPrecriminal(false);
		// Written directly because SetPrecriminal takes a bool and so cannot express the dead
		// state.
		GlobalEntity_SetState(GlobalEntity_GetIndex("tamber_precriminal"), cases[i].precriminal);
		// Health is refilled for each case, so each entry of lost holds the damage of one blow.
		target->SetHealth(100);
		target->m_Local.m_bWearingSuit = cases[i].suit;
		CBaseEntity* hit =
			cop->CheckTraceHullAttack(cop->WorldSpaceCenter(), target->WorldSpaceCenter(), Vector(-16, -16, -16),
									  Vector(16, 16, 16), 40, DMG_CLUB, 1.0f, false);
		// The blow has to find the player in every case; otherwise the zero losses below could
		// come from a miss.
		EXPECT_EQ(hit, target) << i;
		lost[i] = 100 - target->GetHealth();
	}
	// Without this check a blow that did nothing would also satisfy the quarter test, as 0 equals
	// 0 / 4.
	EXPECT_GT(lost[0], 0);
	// Integer division drops the remainder: a full loss of 40 expects 10 through the suit, and one
	// of 10 expects 2.
	EXPECT_EQ(lost[1], lost[0] / 4) << "the suit takes three quarters away";
	EXPECT_EQ(lost[2], 0) << "a pre-criminal blow does not hurt";
	EXPECT_EQ(lost[3], 0) << "only a state switched off lets the blow hurt";
	// The state is global and would otherwise carry over into later tests.
	SetPrecriminal(false);
}

TEST_F(MetroPoliceTest, TheShovePushesAndPunchesTheViewAndPlaysItsSound)
{
	SetPrecriminal(true);
	CBasePlayer* target = ConnectPlayer(Vector(30, 0, 0));
	CTestMetroPolice* cop = MakeCop("pusher", Vector(0, 0, 0), "weapon_stunstick");
	target->SetHealth(100);
	// Emptied just before the event, so a shove sound found below cannot come from the spawn.
	TestHost().EngineSound().m_log.clear();
	cop->FireNamed("AE_METROPOLICE_SHOVE");
	EXPECT_EQ(target->GetHealth(), 100) << "a pre-criminal shove does not hurt";
	// The officer stands at the origin and the player at x 30, so a push away from him shows as
	// positive x velocity.
	EXPECT_GT(target->GetAbsVelocity().x, 200.0f);
	bool heard = false;
	for (const std::string& line : TestHost().EngineSound().m_log)
		heard = heard || line.find("shove.wav") != std::string::npos;
	EXPECT_TRUE(heard);
	SetPrecriminal(false);
}

// Follows one manhack from belt to hand to free flight. Body group 1 shows whether any are left on
// the belt, so it goes to 0 as soon as the only one is taken.
TEST_F(MetroPoliceTest, TheBeltManhackShowsUntilTakenAndFliesWhenTheOfficerDiesHoldingIt)
{
	CTestMetroPolice* cop = MakeCop("hacker", Vector(0, 0, 0), "weapon_pistol", {{"manhacks", "1"}});
	EXPECT_EQ(cop->GetBodygroup(1), 1);
	cop->FireNamed("AE_METROPOLICE_START_DEPLOY");
	EXPECT_EQ(cop->GetBodygroup(1), 0);
	EXPECT_EQ(cop->GetManhacks(), 0);
	auto* hack = dynamic_cast<CNPC_Manhack*>(cop->GetHeldManhack());
	// Later lines dereference the manhack, even after the officer has let go of it, so the test
	// stops here if there is none.
	ASSERT_NE(hack, nullptr);
	EXPECT_EQ(hack->GetParent(), cop);
	EXPECT_TRUE(hack->m_spawnflags & SF_MANHACK_CARRIED);
	{
		// The count is already 0, so a second deploy event has to report the error. The log
		// capture and the raised developer level end with this block, before the officer is
		// killed.
		DeveloperLevel developer(1);
		qv::LogCapture log;
		cop->FireNamed("AE_METROPOLICE_START_DEPLOY");
		EXPECT_NE(log.Text().find("Error: Throwing manhack but out of manhacks!"), std::string::npos);
	}
	// Far more damage than he can survive. His death has to release the manhack completely: no
	// parent, no carried flag, a physics object of its own, and still alive.
	CTakeDamageInfo kill(cop, cop, 1000.0f, DMG_BULLET);
	cop->TakeDamage(kill);
	EXPECT_EQ(cop->GetHeldManhack(), nullptr);
	EXPECT_EQ(hack->GetParent(), nullptr);
	EXPECT_FALSE(hack->m_spawnflags & SF_MANHACK_CARRIED);
	EXPECT_EQ(hack->GetMoveType(), MOVETYPE_VPHYSICS);
	EXPECT_NE(hack->VPhysicsGetObject(), nullptr);
	EXPECT_EQ(hack->GetLifeState(), LIFESTATE_ALIVE);
}

TEST_F(MetroPoliceTest, AManhackDeployedFromTheHandTakesTheEnemyAndJoinsTheSquad)
{
	CDamageTarget* enemy = CreateDamageTarget("enemy", Vector(400, 0, 0));
	CTestMetroPolice* cop =
		MakeCop("hacker", Vector(0, 0, 0), "weapon_pistol", {{"manhacks", "2"}, {"squadname", "beat"}});
	Face(cop, enemy);
	cop->FireNamed("AE_METROPOLICE_START_DEPLOY");
	auto* hack = dynamic_cast<CNPC_Manhack*>(cop->GetHeldManhack());
	ASSERT_NE(hack, nullptr);
	// Two were given and one is in the hand, so the belt still shows one; with a single manhack
	// the group would be 0.
	EXPECT_EQ(cop->GetBodygroup(1), 1) << "one more stays on the belt";
	// Event 51 releases the held manhack, as opposed to the death in the test above. It then flies
	// with the officer's enemy and squad.
	cop->Fire(51);
	EXPECT_EQ(cop->GetHeldManhack(), nullptr);
	EXPECT_EQ(hack->GetParent(), nullptr);
	EXPECT_EQ(hack->GetEnemy(), enemy);
	EXPECT_EQ(hack->GetState(), NPC_STATE_COMBAT);
	ASSERT_NE(cop->GetSquad(), nullptr);
	EXPECT_TRUE(cop->GetSquad()->HasMember(hack));
	ASSERT_NE(hack->VPhysicsGetObject(), nullptr);
	Vector velocity;
	hack->VPhysicsGetObject()->GetVelocity(&velocity, nullptr);
	// Read straight after the release, with no ticks run in between, so gravity has not yet
	// reduced the upward speed.
	EXPECT_NEAR(velocity.z, 250.0f, 1.0f);
}

TEST_F(MetroPoliceTest, StitchingWithoutAnSmgWarnsAndDropsTheFlag)
{
	for (const char* weapon : {"weapon_pistol", "weapon_smg1"})
	{
		// The officer is built by hand here: the keys must be set before DispatchSpawn, and the
		// log capture must be open by then because the warning is printed during the spawn.
		auto* cop = static_cast<CTestMetroPolice*>(CreateEntityByName("test_metropolice"));
		cop->KeyValue("additionalequipment", weapon);
		// 524288 is 0x80000, the always-stitch flag, which only the SMG carrier may keep.
		cop->KeyValue("spawnflags", "524288");
		qv::LogCapture log;
		DispatchSpawn(cop);
		const bool smg = std::string(weapon) == "weapon_smg1";
		EXPECT_EQ((cop->m_spawnflags & CNPC_MetroPolice::SF_METROPOLICE_ALWAYS_STITCH) != 0, smg) << weapon;
		// Compares two truth values, so it fails both when the pistol carrier gets no warning and
		// when the SMG carrier gets one.
		EXPECT_EQ(log.Text().find("Warning! Metrocop is trying to use the stitch behavior but he has no smg1!") !=
					  std::string::npos,
				  !smg)
			<< weapon;
	}
}

// Covers the two ways a name can fail, finding nothing and finding an entity of another class.
// Policing has to stay off after each, and only a real goal turns it on.
TEST_F(MetroPoliceTest, SetPoliceGoalNamesItsFailuresAndEnablesPolicingOnAGoal)
{
	CTestMetroPolice* cop = MakeCop("warden", Vector(0, 0, 0), "weapon_stunstick");
	CreateDamageTarget("notagoal", Vector(200, 0, 0));
	DeveloperLevel developer(1);
	struct
	{
		const char* name;
		const char* message;
	} cases[] = {
		{"nowhere", "SetPoliceGoal: warden (npc_metropolice) unable to find ai_goal_police: nowhere"},
		{"notagoal", "SetPoliceGoal: warden (npc_metropolice)'s target notagoal is not an ai_goal_police entity!"},
	};
	for (const auto& c : cases)
	{
		qv::LogCapture log;
		variant_t value;
		value.SetString(AllocPooledString(c.name));
		cop->AcceptInput("SetPoliceGoal", cop, cop, value, 0);
		EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
		EXPECT_FALSE(cop->PolicingBehavior().IsEnabled());
	}
	// A name with format characters is printed as text.
	qv::LogCapture log;
	// Used as a format string this name would not come out unchanged, so finding it letter for
	// letter shows that it was passed as an argument.
	variant_t value;
	value.SetString(AllocPooledString("%s%n%d"));
	cop->AcceptInput("SetPoliceGoal", cop, cop, value, 0);
	EXPECT_NE(log.Text().find("ai_goal_police: %s%n%d"), std::string::npos);

	auto* goal = static_cast<CAI_PoliceGoal*>(CreateEntityByName("ai_goal_police"));
	// The name has to be set before the input is sent, since the goal is looked up by it.
	goal->KeyValue("targetname", "post");
	DispatchSpawn(goal);
	value.SetString(AllocPooledString("post"));
	cop->AcceptInput("SetPoliceGoal", cop, cop, value, 0);
	EXPECT_TRUE(cop->PolicingBehavior().IsEnabled());
}

TEST_F(MetroPoliceTest, TheStunStickReportsItsHitsToTheOfficer)
{
	CBasePlayer* target = ConnectPlayer(Vector(40, 0, 0));
	CTestMetroPolice* cop = MakeCop("striker", Vector(0, 0, 0), "weapon_stunstick");
	// Asked before any policing goal is set, so the answer has to be no even for a player within
	// reach.
	EXPECT_FALSE(cop->StunStickShouldKnockOut(target)) << "no policing, no knock-out";
	cop->OnStunStickHit(target);
	cop->OnStunStickHit(target);
	EXPECT_EQ(cop->GetNumPlayerHits(), 2);
	// An entity that is not a player, used to show that the count stays at 2.
	CDamageTarget* crate = CreateDamageTarget("crate", Vector(0, 80, 0));
	cop->OnStunStickHit(crate);
	EXPECT_EQ(cop->GetNumPlayerHits(), 2) << "only players are counted";
	// Out of reach for more than 3 s after the last hit, the count starts again.
	target->SetAbsOrigin(Vector(400, 0, 0));
	// Moves the last attack 3.5 s into the past instead of running the clock, which is just beyond
	// the 3 s limit. The reset happens in GatherPlayerProximity, so moving the player alone would
	// not change the count.
	cop->SetLastAttackTime(g_engineGlobals->curtime - 3.5f);
	cop->GatherPlayerProximity();
	EXPECT_EQ(cop->GetNumPlayerHits(), 0);
}

// An officer sees along his body's facing, not along his eyes: standing with his head turned a quarter round to his
// left, what lies behind his body is out of his sight and what lies ahead of it in sight.
TEST_F(MetroPoliceTest, AnOfficerSeesAlongHisBodysFacingWhateverHisHeadDoes)
{
	// Adds the test's own game folder to the search path, and must come before the model is
	// precached.
	HostFileSystem().AddSearchPath((qv::SourceDir() + "/server/npc/testdata/game").c_str(), "GAME", true);
	CTestMetroPolice* cop = MakeCop("looker", Vector(0, 0, 0));
	// The officer wears his own model; the test dresses him in one whose idle turns his head.
	CBaseEntity::PrecacheModel("models/police_looking_aside.mdl");
	// Done after the spawn, because the spawn puts the officer in his usual model.
	cop->SetModel("models/police_looking_aside.mdl");
	cop->ResetSequence(cop->LookupSequence("idle_aside"));
	RunTicks(2);
	// This and the check of the eye angles are preconditions: with the body at yaw 0 and the head
	// at 90, the two directions really differ. If they agreed, the view checks below would prove
	// nothing.
	ASSERT_NEAR(cop->GetAbsAngles().y, 0.0f, 0.01f);
	const int eyes = cop->LookupAttachment("eyes");
	Vector eyeOrigin;
	QAngle eyeAngles;
	ASSERT_TRUE(eyes > 0 && cop->GetAttachment(eyes, eyeOrigin, eyeAngles));
	ASSERT_NEAR(eyeAngles.y, 90.0f, 1.0f) << "his head looks to his left";
	// A direction along the head would have an x near 0; above 0.99 it lies within about 8 degrees
	// of the body's facing.
	EXPECT_GT(cop->EyeDirection3D().x, 0.99f);
	const Vector at = cop->EyePosition();
	// Both points are offset from the eyes at the same height and distance, so only their
	// direction decides the result.
	EXPECT_TRUE(cop->FInViewCone(at + Vector(300, 0, 0))) << "ahead of his body";
	EXPECT_FALSE(cop->FInViewCone(at + Vector(-300, 0, 0))) << "behind his body";
}
