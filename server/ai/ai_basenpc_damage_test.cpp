// NPCs hit by body part, hurt, told of their friends' attackers, refusing
// friendly fire, choosing flinches, and worn down after death.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_scriptedsequence.h"
#include "server/ai/ai_test_util.h"
#include "server/animation/relationships.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/deathpose.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/takedamageinfo.h"
#include "server/world/world.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "shared/animation/eventlist.h"
#include "shared/animation/studio_queries.h"
#include "shared/entity/entity_consts.h"

namespace
{
// An NPC that counts its pain sounds and the friends' attackers it hears of, and notes the sentences it speaks.
class CWoundedNPC : public CAI_BaseNPC
{
public:
	QV_CLASS(CWoundedNPC, CAI_BaseNPC);
	void Spawn() override
	{
		// Gives the NPC a model with sequences, which the flinch, death pose and script tests look
		// up.
		GiveSampleBody(this);
		// A health set before spawning is kept; otherwise the tests work from 100.
		if (GetHealth() <= 0)
			SetHealth(100);
		InitializeNPC();
	}
	int Classify() override { return 0; }
	// Counts calls instead of making a sound, so a test can tell a squad mate's silent hit from a
	// stranger's.
	void PainSound(const CTakeDamageInfo*) override { ++m_painSounds; }
	int PlaySentence(const char* sentence, float, float volume, int soundLevel, CBaseEntity*) override
	{
		// Writes the name, the sound level and a semicolon, as in "GUARD_ALERT@80;". A question
		// mark before the semicolon shows that the volume was not 1.
		m_sentences += std::string(sentence) + "@" + std::to_string(soundLevel) + (volume == 1.0f ? ";" : "?;");
		return 0;
	}
	void OnFriendDamaged(CBaseCombatCharacter* hurt, CBaseEntity* attacker) override
	{
		++m_friendNotices;
		// The count comes on top of the real reaction, so waking and alertness still work.
		BaseClass::OnFriendDamaged(hurt, attacker);
	}
	// False unless a test asks otherwise, so NPCs here die by animation and stay dying instead of
	// going straight to the dead state.
	bool CanBecomeRagdoll() override { return m_canRagdoll; }
	int DeathPose() const { return m_iDeathPose; }
	int DeathFrame() const { return m_iDeathFrame; }
	bool FadesCorpse() const { return m_bFadeCorpse; }
	int m_painSounds = 0;
	int m_friendNotices = 0;
	std::string m_sentences;
	bool m_canRagdoll = false;
};

// A scripted sequence that only holds the NPC and its flags.
class CHeldScript : public CAI_ScriptedSequence
{
public:
	QV_CLASS(CHeldScript, CAI_ScriptedSequence);
};

// Counts the outputs that reach it, by input name.
class CDamageTally : public CBaseEntity
{
public:
	QV_CLASS(CDamageTally, CBaseEntity);
	DATA_DECLARE();
	// The parameter sent is the name of the output, so the log shows which outputs fired and in
	// what order.
	void InputNote(InputData& data) { m_log += data.value.String() + std::string(";"); }
	std::string m_log;
};
} // namespace

namespace
{
// Gibbed by any killing blow; its class decides whether it has gibs to throw.
class CGibbedNPC : public CWoundedNPC
{
public:
	QV_CLASS(CGibbedNPC, CWoundedNPC);
	int Classify() override { return m_class; }
	// Forces the gib path on a killing blow, whatever the damage type.
	bool ShouldGib(const CTakeDamageInfo&) override { return true; }
	int m_class = 0;
};
} // namespace

QV_ENTITY_FACTORY(test_wounded_npc, CWoundedNPC);
QV_ENTITY_FACTORY(test_gibbed_npc, CGibbedNPC);
QV_ENTITY_FACTORY(test_held_script, CHeldScript);
// Makes Note an input that map outputs can reach by name; without this table the tally would hear
// nothing.
DATA_BEGIN(CDamageTally)
DATA_INPUTFUNC(FIELD_STRING, "Note", InputNote)
DATA_END()
QV_ENTITY_FACTORY(test_damage_tally, CDamageTally);

namespace
{
class NPCDamageTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// The top of this slab is at height 0, which gives the NPCs a floor to stand on when they
		// spawn at the origin.
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
		tally = static_cast<CDamageTally*>(CreateEntityByName("test_damage_tally"));
		tally->KeyValue("targetname", "tally");
		DispatchSpawn(tally);
	}
	void TearDown() override
	{
		// The player must leave before the level is torn down, and only if the test connected one.
		if (connected)
			TestHost().Clients().Disconnect(1, "done");
		EntityLevelTest::TearDown();
	}
	CWoundedNPC* Spawn(const char* name, const Vector& origin, const char* squad = nullptr)
	{
		auto* npc = static_cast<CWoundedNPC*>(CreateEntityByName("test_wounded_npc"));
		npc->KeyValue("targetname", name);
		if (squad)
			npc->KeyValue("squadname", squad);
		// Each output sends its own name to the tally's Note input, with no delay and no limit on
		// how often. "OnDamaged" becomes "tally,Note,OnDamaged,0,-1".
		for (const char* output : {"OnDamaged", "OnHalfHealth", "OnDamagedByPlayer", "OnDamagedByPlayerSquad"})
			npc->KeyValue(output, (std::string("tally,Note,") + output + ",0,-1").c_str());
		npc->SetAbsOrigin(origin);
		// Swallows the messages about a model loaded after the level has started.
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(npc);
		// Squad users join the named squad as they start.
		if (squad)
			npc->CapabilitiesAdd(bits_CAP_SQUAD);
		return npc;
	}
	// A shot by attacker that lands on the NPC's given hit group.
	static void Shoot(CBaseEntity* attacker, CAI_BaseNPC* npc, int hitGroup, float damage, TraceResult* trace)
	{
		trace->hitgroup = hitGroup;
		trace->endpos = npc->WorldSpaceCenter();
		trace->m_pEnt = npc;
		// TraceAttack only gathers damage, so leftovers are cleared first and the sum is applied
		// at the end. Without the last call no health would be lost.
		ClearMultiDamage();
		npc->DispatchTraceAttack(CTakeDamageInfo(attacker, attacker, damage, DMG_BULLET), Vector(1, 0, 0), trace);
		ApplyMultiDamage();
	}
	CDamageTally* tally = nullptr;
	bool connected = false;
};

} // namespace

TEST_F(NPCDamageTest, HitGroupsScaleTheShotAndGearReadsGenericForTheCaller)
{
	// Leg hits are halved to tell them from the unscaled groups: a shot of 10 takes 5.
	ConVarValue legs("sk_npc_leg", "0.5");
	ConVarValue show("showhitlocation", "1");
	struct Case
	{
		int hitGroup;
		int healthLost;
		const char* text;
	};
	// Hit group, health lost to a 10 point shot, and the printed text. The head doubles to 20,
	// gear costs nothing, and the unknown group 8 goes unscaled.
	const Case cases[] = {
		{0, 10, "Hit Location: Generic\n"},  {1, 20, "Hit Location: Head\n"},
		{2, 10, "Hit Location: Chest\n"},    {3, 10, "Hit Location: Stomach\n"},
		{4, 10, "Hit Location: Left/Right Arm\n"}, {5, 10, "Hit Location: Left/Right Arm\n"},
		{6, 5, "Hit Location: Left/Right Leg\n"},  {7, 5, "Hit Location: Left/Right Leg\n"},
		{10, 0, "Hit Location: Gear\n"},     {8, 10, "Hit Location: UNKNOWN\n"},
	};
	CWoundedNPC* npc = Spawn("target", Vector(0, 0, 0));
	// Enough health to live through all the shots, since a dying NPC would no longer take bullet
	// damage.
	npc->SetHealth(10000);
	for (const Case& c : cases)
	{
		// A fresh log for each case, so that a line printed for an earlier group cannot satisfy
		// the check.
		qv::LogCapture log;
		const int before = npc->GetHealth();
		TraceResult trace;
		Shoot(tally, npc, c.hitGroup, 10.0f, &trace);
		EXPECT_EQ(before - npc->GetHealth(), c.healthLost) << "hit group " << c.hitGroup;
		EXPECT_TRUE(log.Contains(c.text)) << log.Text();
		EXPECT_EQ(trace.hitgroup, c.hitGroup == 10 ? 0 : c.hitGroup) << "the caller reads gear as generic";
		EXPECT_EQ(npc->m_LastHitGroup, c.hitGroup) << "the NPC remembers its gear";
	}
	qv::LogCapture quiet;
	// Overrides the setting of 1 that is still in force from the top of the test.
	ConVarValue hide("showhitlocation", "0");
	TraceResult trace;
	Shoot(tally, npc, 1, 10.0f, &trace);
	EXPECT_FALSE(quiet.Contains("Hit Location")) << "printed only while showhitlocation is set";
}

TEST_F(NPCDamageTest, PainOutputsAndDamageConditionsFollowTheHits)
{
	CWoundedNPC* npc = Spawn("target", Vector(0, 0, 0));
	CWoundedNPC* shooter = Spawn("shooter", Vector(300, 0, 0));
	RunTicks(2);
	ASSERT_EQ(npc->GetMaxHealth(), 100);
	// Drops anything noted while the NPCs were spawning and settling.
	tally->m_log.clear();

	// Both hits land before the clock moves, so they share one instant: two pain sounds, one
	// OnDamaged, and a sum of 20.
	npc->TakeDamage(CTakeDamageInfo(shooter, shooter, 10.0f, DMG_BULLET));
	npc->TakeDamage(CTakeDamageInfo(shooter, shooter, 10.0f, DMG_BULLET));
	EXPECT_TRUE(npc->HasCondition(COND_LIGHT_DAMAGE));
	EXPECT_FALSE(npc->HasCondition(COND_HEAVY_DAMAGE));
	EXPECT_FALSE(npc->HasCondition(COND_REPEATED_DAMAGE)) << "20 is not above 0.3 of 100";
	EXPECT_EQ(npc->m_painSounds, 2);
	// The tally is read only after a tick, once the level has delivered the outputs.
	RunTicks(1);
	EXPECT_EQ(tally->m_log, "OnDamaged;") << "two hits in one instant fire once";

	tally->m_log.clear();
	// 100 less 20 less 31 leaves 49, under half. The hit alone is over 20 and so heavy, and the
	// sum of 51 passes the limit of 30.
	npc->TakeDamage(CTakeDamageInfo(shooter, shooter, 31.0f, DMG_BULLET)); // health 49
	EXPECT_TRUE(npc->HasCondition(COND_HEAVY_DAMAGE));
	EXPECT_TRUE(npc->HasCondition(COND_REPEATED_DAMAGE)) << "51 within a second";
	RunTicks(1);
	// Leaves 48 and crosses nothing, yet OnHalfHealth fires again.
	npc->TakeDamage(CTakeDamageInfo(shooter, shooter, 1.0f, DMG_BULLET));
	RunTicks(1);
	EXPECT_EQ(tally->m_log, "OnDamaged;OnHalfHealth;OnDamaged;OnHalfHealth;") << "each hit at or below half";

	// After a quiet second the sum starts again.
	for (int i = 0; i < 80; ++i)
		RunTicks(1);
	// The condition was set by the earlier burst and has to be cleared by hand, or it would hide
	// whether the next hit sets it.
	npc->ClearCondition(COND_REPEATED_DAMAGE);
	npc->TakeDamage(CTakeDamageInfo(shooter, shooter, 20.0f, DMG_BULLET));
	EXPECT_FLOAT_EQ(npc->GetSumDamage(), 20.0f);
	EXPECT_FALSE(npc->HasCondition(COND_REPEATED_DAMAGE));
}

// Only a player or an NPC stamps the damage time: the world's hurt neither joins the sum of the next hits
// nor counts as the instant's first damage.
TEST_F(NPCDamageTest, DamageFromTheWorldLeavesTheDamageTimeAndSumToCharacters)
{
	CWoundedNPC* npc = Spawn("target", Vector(0, 0, 0));
	CWoundedNPC* shooter = Spawn("shooter", Vector(300, 0, 0));
	RunTicks(2);
	// Sets both the stamp and a sum of 20, which the ticks that follow are meant to make too old
	// to count.
	npc->TakeDamage(CTakeDamageInfo(shooter, shooter, 20.0f, DMG_BULLET));
	for (int i = 0; i < 80; ++i)
		RunTicks(1);
	tally->m_log.clear();
	// Two world hits in one instant. Because neither leaves a stamp, both fire OnDamaged, unlike
	// two hits from an NPC.
	npc->TakeDamage(CTakeDamageInfo(GetWorldEntity(), GetWorldEntity(), 5.0f, DMG_BURN));
	npc->TakeDamage(CTakeDamageInfo(GetWorldEntity(), GetWorldEntity(), 5.0f, DMG_BURN));
	RunTicks(1);
	EXPECT_EQ(tally->m_log, "OnDamaged;OnDamaged;") << "the world's hits leave no stamp for the instant";
	RunTicks(10);
	npc->ClearCondition(COND_REPEATED_DAMAGE);
	// Soon after the world's hits but over a second after the shooter's. If the world had renewed
	// the stamp, the old 20 would join in and make 35, above the limit of 30.
	npc->TakeDamage(CTakeDamageInfo(shooter, shooter, 15.0f, DMG_BULLET));
	EXPECT_FLOAT_EQ(npc->GetSumDamage(), 15.0f) << "the last character's hit was more than a second ago";
	EXPECT_FALSE(npc->HasCondition(COND_REPEATED_DAMAGE));
}

TEST_F(NPCDamageTest, AShotFromOutOfSightMovesTheShootersMemoryOrLeavesADangerMark)
{
	// Two separate scenes 1000 units apart: the first NPC has an enemy in front and a known sniper
	// behind, the lone one has no enemy and is shot by somebody it has never met.
	CWoundedNPC* npc = Spawn("target", Vector(0, 0, 0));
	CWoundedNPC* foe = Spawn("foe", Vector(300, 0, 0));
	CWoundedNPC* sniper = Spawn("sniper", Vector(-300, 0, 0));
	CWoundedNPC* lone = Spawn("lone", Vector(0, 1000, 0));
	CWoundedNPC* stranger = Spawn("stranger", Vector(-300, 1000, 0));
	RunTicks(2);
	for (CWoundedNPC* each : {npc, lone})
		each->SetAbsAngles(QAngle(0, 0, 0)); // both face +x: the shooters stand behind them

	// A remembered shooter behind the NPC is placed where it fired from; the enemy in front stays put.
	npc->UpdateEnemyMemory(foe, foe->GetAbsOrigin());
	npc->SetEnemy(foe);
	// The sniper is remembered in a wrong place on purpose, so that a corrected record shows.
	npc->UpdateEnemyMemory(sniper, Vector(-500, 200, 0));
	// With the enemy unseen, only the fact that the sniper is known keeps the foe's record from
	// being moved.
	npc->ClearCondition(COND_SEE_ENEMY);
	npc->TakeDamage(CTakeDamageInfo(sniper, sniper, 1.0f, DMG_BULLET));
	const AI_EnemyInfo_t* sniperRecord = npc->GetEnemies()->Find(sniper);
	const AI_EnemyInfo_t* foeRecord = npc->GetEnemies()->Find(foe);
	ASSERT_TRUE(sniperRecord && foeRecord);
	EXPECT_NEAR(sniperRecord->vLastKnownLocation.x, -300.0f, 1.0f);
	EXPECT_NEAR(sniperRecord->vLastKnownLocation.y, 0.0f, 1.0f);
	EXPECT_NEAR(foeRecord->vLastKnownLocation.x, 300.0f, 1.0f) << "the enemy is not moved to the shooter";

	// A stranger's shot: a danger mark where it came from, no record of who.
	lone->TakeDamage(CTakeDamageInfo(stranger, stranger, 1.0f, DMG_BULLET));
	EXPECT_EQ(lone->GetEnemies()->Find(stranger), nullptr);
	// A danger mark is stored under no entity, so it is looked up with null.
	const AI_EnemyInfo_t* danger = lone->GetEnemies()->Find(nullptr);
	ASSERT_NE(danger, nullptr);
	EXPECT_NEAR(danger->vLastKnownLocation.x, -300.0f, 1.0f);
	EXPECT_NEAR(danger->vLastKnownLocation.y, 1000.0f, 1.0f);
}

TEST_F(NPCDamageTest, SquadMatesHitMakeNoPainAndNearbyFriendsHearOfTheAttacker)
{
	// The distances straddle the limits: 590 and 610 around 600 across, and 125 above the 120
	// allowed in height. The stranger is well within range, so only its relationship keeps it out.
	CWoundedNPC* victim = Spawn("victim", Vector(0, 0, 0), "alpha");
	CWoundedNPC* mate = Spawn("mate", Vector(590, 0, 0), "alpha");
	CWoundedNPC* farMate = Spawn("far", Vector(0, 610, 0), "alpha");
	CWoundedNPC* highMate = Spawn("high", Vector(0, -100, 125), "alpha");
	CWoundedNPC* stranger = Spawn("stranger", Vector(-100, 0, 0));
	RunTicks(2);
	highMate->SetAbsOrigin(Vector(0, -100, 125)); // lifted off the floor it dropped to

	// The attacker is in the squad too and within range, so it hears of its own hit; that is the
	// first of the two notices counted below.
	victim->TakeDamage(CTakeDamageInfo(mate, mate, 1.0f, DMG_BULLET));
	EXPECT_EQ(victim->m_painSounds, 0) << "a squad mate's hit";
	RunTicks(1);
	victim->TakeDamage(CTakeDamageInfo(stranger, stranger, 1.0f, DMG_BULLET));
	EXPECT_EQ(victim->m_painSounds, 1);

	EXPECT_EQ(mate->m_friendNotices, 2) << "within 600 across and 120 up";
	EXPECT_EQ(farMate->m_friendNotices, 0);
	EXPECT_EQ(highMate->m_friendNotices, 0);
	EXPECT_EQ(stranger->m_friendNotices, 0) << "neither squad mate nor liked";

	// A non-NPC attacker tells no one.
	victim->TakeDamage(CTakeDamageInfo(tally, tally, 1.0f, DMG_BULLET));
	EXPECT_EQ(mate->m_friendNotices, 2);
}

TEST_F(NPCDamageTest, FireFromALikedPlayerIsRefusedWithoutADecalButBothPlayerOutputsFire)
{
	CWoundedNPC* npc = Spawn("ally", Vector(0, 0, 0));
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Shooter"));
	connected = true;
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	player->SetAbsOrigin(Vector(200, 0, 0));
	// The player's feeling toward the NPC is what the filter asks about, so the relationship is
	// set on the player.
	player->AddEntityRelationship(npc, D_LI, 0);
	RunTicks(1);
	tally->m_log.clear();

	// The same friendly shot before the capability is given: 100 less 30 leaves 70, and all three
	// outputs fire.
	npc->TakeDamage(CTakeDamageInfo(player, player, 30.0f, DMG_BULLET));
	EXPECT_EQ(npc->GetHealth(), 70) << "without the capability friendly fire hurts";
	RunTicks(1);
	EXPECT_EQ(tally->m_log, "OnDamaged;OnDamagedByPlayer;OnDamagedByPlayerSquad;");

	tally->m_log.clear();
	npc->CapabilitiesAdd(bits_CAP_FRIENDLY_DMG_IMMUNE);
	// Refused before any health is lost, which is why the result is 0 and OnDamaged is missing
	// from the log below.
	EXPECT_EQ(npc->TakeDamage(CTakeDamageInfo(player, player, 30.0f, DMG_BULLET)), 0);
	EXPECT_EQ(npc->GetHealth(), 70);
	// No effect has been drawn for the refused hit yet, so the flag is still waiting.
	EXPECT_TRUE(npc->HasNoDamageDecal());
	TraceResult trace;
	npc->DecalTrace(&trace, "Impact.Concrete");
	EXPECT_FALSE(npc->HasNoDamageDecal()) << "the skipped decal spends the flag";
	RunTicks(1);
	EXPECT_EQ(tally->m_log, "OnDamagedByPlayer;OnDamagedByPlayerSquad;");

	// The capability stays on; only the relationship changes, and the next 30 points bring 70 down
	// to 40.
	player->AddEntityRelationship(npc, D_HT, 0);
	npc->TakeDamage(CTakeDamageInfo(player, player, 30.0f, DMG_BULLET));
	EXPECT_EQ(npc->GetHealth(), 40) << "a player who hates it is not refused";
}

TEST_F(NPCDamageTest, FlinchesTakeTheHitLimbsAnimationOrFallBackToBigOrSmall)
{
	// The sample model has head, big and small flinches and a big gesture flinch only.
	struct Case
	{
		int hitGroup;
		bool heavy, gesture;
		int expected;
	};
	// A heavy head gesture has no animation of its own and falls back to the big gesture. The
	// light stomach gesture ends at the small one although the model lacks it, because the last
	// choice is not checked.
	const Case cases[] = {
		{1, false, false, ACT_FLINCH_HEAD},         {2, true, false, ACT_BIG_FLINCH},
		{2, false, false, ACT_SMALL_FLINCH},        {6, true, false, ACT_BIG_FLINCH},
		{6, false, false, ACT_SMALL_FLINCH},        {0, true, false, ACT_BIG_FLINCH},
		{1, true, true, ACT_GESTURE_BIG_FLINCH},    {3, false, true, ACT_GESTURE_SMALL_FLINCH},
	};
	CWoundedNPC* npc = Spawn("flincher", Vector(0, 0, 0));
	for (const Case& c : cases)
	{
		// Set directly, since the flinch depends only on the remembered group and needs no real
		// shot.
		npc->m_LastHitGroup = c.hitGroup;
		EXPECT_EQ(npc->GetFlinchActivity(c.heavy, c.gesture), c.expected)
			<< "group " << c.hitGroup << " heavy " << c.heavy << " gesture " << c.gesture;
	}
	EXPECT_TRUE(npc->IsLightDamage(CTakeDamageInfo(tally, tally, 20.0f, DMG_BULLET)));
	EXPECT_FALSE(npc->IsHeavyDamage(CTakeDamageInfo(tally, tally, 20.0f, DMG_BULLET))) << "20 is not heavy";
}

TEST_F(NPCDamageTest, TheDyingAndTheDeadLoseHealthOnlyToTheDamageThatWearsBodiesDown)
{
	// The same bit as the constant the NPC code keeps to its own source file.
	constexpr int DMG_CORPSE = 0x1000000;
	CWoundedNPC* npc = Spawn("corpse", Vector(0, 0, 0));
	RunTicks(1);
	npc->TakeDamage(CTakeDamageInfo(tally, tally, 150.0f, DMG_BULLET));
	ASSERT_EQ(npc->GetLifeState(), LIFESTATE_DYING);
	// Later values are compared with this one, so the test does not depend on how far below zero
	// the killing shot went.
	const int dying = npc->GetHealth();
	npc->TakeDamage(CTakeDamageInfo(tally, tally, 40.0f, DMG_BULLET));
	EXPECT_EQ(npc->GetHealth(), dying);
	npc->TakeDamage(CTakeDamageInfo(tally, tally, 40.0f, DMG_CORPSE));
	EXPECT_EQ(npc->GetHealth(), dying - 40);

	// Moves the body on by hand, so that hits are handled as for the dead and not the dying.
	npc->SetLifeState(LIFESTATE_DEAD);
	npc->TakeDamage(CTakeDamageInfo(tally, tally, 40.0f, DMG_BULLET));
	EXPECT_EQ(npc->GetHealth(), dying - 40) << "a bullet leaves a corpse as it is";
	// A tenth of 55 is 5.5, cut to 5: the 40 lost before and these 5 make 45.
	npc->TakeDamage(CTakeDamageInfo(tally, tally, 55.0f, DMG_CLUB));
	EXPECT_EQ(npc->GetHealth(), dying - 45) << "a tenth of a club";
	EXPECT_FALSE(npc->IsMarkedForDeletion());
	// With 45 already lost since the killing shot, 600 more takes the body far past the limit of
	// -500.
	npc->TakeDamage(CTakeDamageInfo(tally, tally, 600.0f, DMG_CORPSE));
	EXPECT_TRUE(npc->IsMarkedForDeletion()) << "below -500 the body goes";
}

TEST_F(NPCDamageTest, ACorpseFadesOnlyWhileTheSinglePlayerLooksAway)
{
	CWoundedNPC* npc = Spawn("corpse", Vector(300, 0, 0));
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Watcher"));
	connected = true;
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	player->SetAbsOrigin(Vector(0, 0, 0));
	// Without movement the player stays exactly where the test puts it, looking along +x.
	player->SetMoveType(MOVETYPE_NONE);
	player->SnapEyeAngles(QAngle(0, 0, 0));
	RunTicks(1);
	npc->TakeDamage(CTakeDamageInfo(tally, tally, 500.0f, DMG_BULLET));
	// Starts the fade with no delay, so what holds it back is the player watching.
	npc->SUB_StartFadeOut(0.0f, true);
	EXPECT_TRUE(npc->GetSolidFlags() & SOLIDF_NOT_SOLID);
	for (int i = 0; i < 20; ++i)
		RunTicks(1);
	EXPECT_EQ(npc->m_clrRender.a, 255) << "watched: it waits";
	EXPECT_FALSE(npc->IsMarkedForDeletion());

	// The body at 300 is now 300 units behind the player, who has not turned.
	player->SetAbsOrigin(Vector(600, 0, 0)); // walks past it, still facing +x
	RunTicks(15);
	EXPECT_LT(npc->m_clrRender.a, 255) << "unseen: it fades";
	EXPECT_EQ(npc->m_nRenderMode, 2);
	// The handle turns null once the body is deleted, while the raw pointer could no longer be
	// read.
	const EHANDLE corpse = npc;
	// Stops as soon as the body is gone; the limit of 200 ticks keeps a body that never fades from
	// hanging the test.
	for (int i = 0; i < 200 && corpse.Get(); ++i)
		RunTicks(1);
	EXPECT_EQ(corpse.Get(), nullptr) << "gone once transparent";
}

TEST_F(NPCDamageTest, TheDeathPoseFallsAwayFromTheForceWithAFrameByHitGroup)
{
	struct Case
	{
		Vector force;
		int hitGroup;
		const char* sequence; // null: the model has no pose for that side
		int frame;
	};
	// The NPC faces +x; its right is -y.
	const Case cases[] = {
		{{-1, 0, 0}, 2, "die_front", 2}, {{-1, 0, 0}, 1, "die_front", 1}, {{1, 0, 0}, 7, "die_back", 6},
		{{1, 0, 0}, 10, "die_back", 1},  {{0, -1, 0}, 4, nullptr, 0},      {{0, 1, 0}, 5, nullptr, 0},
	};
	CWoundedNPC* npc = Spawn("poser", Vector(0, 0, 0));
	npc->SetAbsAngles(QAngle(0, 0, 0));
	for (const Case& c : cases)
	{
		CTakeDamageInfo info(tally, tally, 10.0f, DMG_BULLET);
		info.SetDamageForce(c.force * 1000.0f);
		npc->m_LastHitGroup = c.hitGroup;
		npc->SelectDeathPose(info);
		// For the sideways pushes the model has no sequence, so the pose is -1 and the frame 0.
		EXPECT_EQ(npc->DeathPose(), c.sequence ? npc->LookupSequence(c.sequence) : -1) << c.force.x << " " << c.force.y;
		EXPECT_EQ(npc->DeathFrame(), c.frame) << "hit group " << c.hitGroup;
	}
	// Asked directly, the side activities are still chosen; it is only the sample model that has
	// no animation for them.
	EXPECT_EQ(DeathPoseFromForce(npc, Vector(0, -1, 0)), ACT_DIE_LEFTSIDE) << "a push along its right";
	EXPECT_EQ(DeathPoseFromForce(npc, Vector(0, 1, 0)), ACT_DIE_RIGHTSIDE);
	EXPECT_EQ(DeathPoseFromForce(nullptr, Vector(1, 0, 0)), ACT_INVALID);
}

TEST_F(NPCDamageTest, DyingInAScriptLeavesAFlatBodyThatFadesUnlessTheScriptKeepsIt)
{
	for (const bool keepCorpse : {false, true})
	{
		// The second NPC stands 200 units away, because the faded one is still lying at the
		// origin.
		CWoundedNPC* npc = Spawn(keepCorpse ? "kept" : "faded", Vector(keepCorpse ? 200 : 0, 0, 0));
		auto* script = static_cast<CHeldScript*>(CreateEntityByName("test_held_script"));
		script->m_spawnflags = keepCorpse ? SF_SCRIPT_LEAVECORPSE : 0;
		script->m_saved_movetype = MOVETYPE_STEP;
		DispatchSpawn(script);
		script->m_hTargetEnt = npc;
		// Ties the NPC to the script by hand and marks it as dying, which is the state CineCleanup
		// checks first.
		npc->SetCine(script);
		npc->SetState(NPC_STATE_SCRIPT);
		npc->SetLifeState(LIFESTATE_DYING);
		const float bottom = npc->CollisionProp()->OBBMins().z;

		EXPECT_FALSE(npc->CineCleanup()) << "it died in the script";
		EXPECT_EQ(script->m_hTargetEnt.Get(), nullptr);
		EXPECT_EQ(npc->GetCine(), nullptr);
		EXPECT_EQ(npc->GetLifeState(), LIFESTATE_DEAD);
		EXPECT_EQ(npc->GetState(), NPC_STATE_DEAD);
		// No damage was dealt here: the cleanup itself puts health at 0.
		EXPECT_EQ(npc->GetHealth(), 0);
		EXPECT_TRUE(npc->GetSolidFlags() & SOLIDF_NOT_SOLID);
		EXPECT_EQ(npc->CollisionProp()->OBBMins().z, bottom);
		EXPECT_EQ(npc->CollisionProp()->OBBMaxs().z, bottom + 2.0f) << "a flat box";
		EXPECT_EQ(npc->GetMoveType(), MOVETYPE_NONE);
		if (keepCorpse)
			EXPECT_EQ(npc->GetThink(), nullptr) << "kept: no fade";
		else
			EXPECT_NEAR(npc->GetNextThink(), g_engineGlobals->curtime + 10.0f, 0.01f) << "fades 10 s later";
	}
}

TEST_F(NPCDamageTest, AScriptThatEndsReturnsTheNPCToItsAIOrLetsItDie)
{
	struct Case
	{
		bool withScript;
		int health;
		NPC_STATE ideal;
	};
	const Case cases[] = {{true, 50, NPC_STATE_IDLE}, {false, 50, NPC_STATE_IDLE}, {true, 0, NPC_STATE_DEAD}};
	for (const Case& c : cases)
	{
		CWoundedNPC* npc = Spawn("actor", Vector(0, 0, 0));
		npc->m_spawnflags |= SF_NPC_WAIT_FOR_SCRIPT;
		npc->SetTarget(tally);
		if (c.withScript)
		{
			auto* script = static_cast<CHeldScript*>(CreateEntityByName("test_held_script"));
			DispatchSpawn(script);
			script->m_saved_movetype = MOVETYPE_STEP;
			// A named sequence that has started is what leads the cleanup to compare the root bone
			// with the origin; without both, that part is skipped.
			script->m_iszPlay = AllocPooledString("idle");
			script->m_sequenceStarted = true;
			npc->SetCine(script);
			// Differs from the saved step movement, so the check below proves that the script's
			// value was put back.
			npc->SetMoveType(MOVETYPE_NONE);
		}
		// In the last case health is 0 but the NPC still counts as alive, so the cleanup returns
		// true and only then sets it dying.
		npc->SetHealth(c.health);
		const Vector origin = npc->GetAbsOrigin();
		// Cleared so that the flag seen afterwards can only come from the cleanup without a
		// script.
		npc->RemoveSolidFlags(SOLIDF_NOT_STANDABLE);

		EXPECT_TRUE(npc->CineCleanup());
		EXPECT_EQ(npc->m_IdealNPCState, c.ideal) << "health " << c.health;
		EXPECT_EQ(npc->HasCondition(COND_LIGHT_DAMAGE), c.health < 1);
		EXPECT_FALSE(npc->m_spawnflags & SF_NPC_WAIT_FOR_SCRIPT);
		EXPECT_EQ(npc->GetTarget(), nullptr);
		EXPECT_EQ(npc->GetCine(), nullptr);
		if (c.withScript)
		{
			EXPECT_EQ(npc->GetMoveType(), MOVETYPE_STEP) << "the move type the script saved";
			EXPECT_EQ(npc->GetActivity(), ACT_RESET);
			EXPECT_LT((npc->GetAbsOrigin() - origin).Length(), 8.0f) << "the root bone stands over the origin";
		}
		else
			EXPECT_TRUE(npc->GetSolidFlags() & SOLIDF_NOT_STANDABLE);
		if (c.health < 1)
		{
			EXPECT_EQ(npc->GetLifeState(), LIFESTATE_DYING);
		}
		// Each case spawns a new actor at the origin, so the old one has to be gone first.
		UTIL_Remove(npc);
		RunTicks(1);
	}

	// A script state whose sequence is gone falls back to standing, cleaned up.
	CWoundedNPC* npc = Spawn("orphan", Vector(0, 0, 0));
	// Script state with no script behind it: schedule selection reports the failure, cleans up and
	// falls back to standing.
	npc->SetState(NPC_STATE_SCRIPT);
	DeveloperLevel developer(2);
	qv::LogCapture log;
	EXPECT_EQ(npc->SelectSchedule(), SCHED_IDLE_STAND);
	EXPECT_TRUE(log.Contains("Script failed for orphan\n")) << log.Text();
	EXPECT_EQ(npc->m_IdealNPCState, NPC_STATE_IDLE);
}

TEST_F(NPCDamageTest, ABodyVanishesOnlyWhenNoPlayerIsNearOrLookingAtIt)
{
	CBaseEntity* body = CreateEntityByName("test_entity");
	body->SetAbsOrigin(Vector(1000, 0, 0));
	DispatchSpawn(body);
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Watcher"));
	connected = true;
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	player->SetMoveType(MOVETYPE_NONE);
	player->SnapEyeAngles(QAngle(0, 0, 0));
	struct Step
	{
		Vector playerAt; // the player looks along +x throughout
		bool gone;
		const char* why;
	};
	// The order matters, since the body is gone after the last step. It stands at 1000, so the
	// player is 100 units away, then 1000 and facing it, then 600 past it and facing away.
	const Step steps[] = {
		{{900, 0, 0}, false, "within 256 units, even behind the player"},
		{{0, 0, 0}, false, "within 1500 units and looking toward it"},
		{{1600, 0, 0}, true, "within 1500 units but looking away"},
	};
	// Set after spawning. The think must repeat by itself, as the test sets its time only once for
	// all three steps.
	body->SetThink(&CBaseEntity::SUB_Vanish);
	body->SetNextThink(g_engineGlobals->curtime + 0.05f);
	const EHANDLE handle = body;
	for (const Step& step : steps)
	{
		player->SetAbsOrigin(step.playerAt);
		RunTicks(10);
		EXPECT_EQ(handle.Get() == nullptr, step.gone) << step.why;
	}
}

TEST_F(NPCDamageTest, AScriptScheduleFollowsTheSequencesWayOfGettingThere)
{
	CWoundedNPC* npc = Spawn("walker", Vector(0, 0, 0));
	auto* script = static_cast<CHeldScript*>(CreateEntityByName("test_held_script"));
	DispatchSpawn(script);
	npc->SetCine(script);
	npc->SetState(NPC_STATE_SCRIPT);
	EXPECT_EQ(npc->SelectSchedule(), SCHED_AISCRIPT);
	// Indexed by the script's move mode. Modes 0 and 4 both wait, and mode 5 only turns the NPC to
	// face.
	const int expected[] = {SCHED_SCRIPTED_WAIT,		 SCHED_SCRIPTED_WALK,  SCHED_SCRIPTED_RUN,
							SCHED_SCRIPTED_CUSTOM_MOVE, SCHED_SCRIPTED_WAIT, SCHED_SCRIPTED_FACE};
	for (int mode = 0; mode < 6; ++mode)
	{
		script->m_fMoveTo = mode;
		EXPECT_EQ(npc->TranslateSchedule(SCHED_AISCRIPT), expected[mode]) << "move mode " << mode;
	}
	script->m_fMoveTo = 9;
	EXPECT_EQ(npc->TranslateSchedule(SCHED_AISCRIPT), SCHED_AISCRIPT) << "an unknown mode is kept";
	// The NPC still refers to the script when it goes, so the translation has to cope with a
	// handle that has become empty.
	UTIL_Remove(script);
	RunTicks(1);
	EXPECT_EQ(npc->TranslateSchedule(SCHED_AISCRIPT), SCHED_IDLE_STAND) << "the sequence is gone";
}

TEST_F(NPCDamageTest, SentenceEventsSpeakTheGroupAtFullVolumeOrTwoTimesInThree)
{
	CWoundedNPC* npc = Spawn("speaker", Vector(0, 0, 0));
	animevent_t event;
	event.pSource = npc;
	// This event speaks on the first try at full volume; 1009, sent below, speaks by chance.
	event.event = 1005;
	std::snprintf(event.options, sizeof(event.options), "%s", "GUARD_ALERT");
	npc->HandleAnimEvent(&event);
	EXPECT_EQ(npc->m_sentences, "GUARD_ALERT@80;");

	event.event = 1009;
	constexpr int kEvents = 600;
	for (int i = 0; i < kEvents; ++i)
		npc->HandleAnimEvent(&event);
	// Starts at -1 because the log already holds the sentence from the first event.
	int spoken = -1;
	for (size_t at = npc->m_sentences.find(';'); at != std::string::npos; at = npc->m_sentences.find(';', at + 1))
		++spoken;
	// About 400 of 600 are expected, give or take 40. That is over three standard deviations, so
	// chance alone will rarely fail it.
	EXPECT_NEAR(spoken, kEvents * 2 / 3, kEvents / 15);
}

TEST_F(NPCDamageTest, TheRagdollEventTurnsTheBodyIntoARagdollWithoutForce)
{
	// The event number is looked up by name, so the shared events are registered first unless an
	// earlier test has done it.
	if (EventList_FindNumber("AE_NPC_RAGDOLL") < 0)
		EventList_AddSharedEvents();
	CWoundedNPC* npc = Spawn("limp", Vector(0, 0, 0));
	// The test class refuses ragdolls by default and has to be told to allow this one.
	npc->m_canRagdoll = true;
	animevent_t event;
	event.pSource = npc;
	event.event = EventList_FindNumber("AE_NPC_RAGDOLL");
	event.type = 0x400 | AE_TYPE_SERVER;
	npc->HandleAnimEvent(&event);
	EXPECT_TRUE(npc->IsRagdoll());
	EXPECT_TRUE(npc->GetSolidFlags() & SOLIDF_NOT_SOLID);
}

TEST_F(NPCDamageTest, AGibbedNPCGoesWithItsGibsAndOneWithoutGibsLiesStill)
{
	constexpr int kRebel = 8;
	// The same deadly blast for both: class 8 has gibs to throw, class 0 has none.
	const struct
	{
		int classNumber;
		bool gibs;
	} cases[] = {{kRebel, true}, {0, false}};
	for (const auto& c : cases)
	{
		auto* npc = static_cast<CGibbedNPC*>(CreateEntityByName("test_gibbed_npc"));
		// Set before spawning, so the class is already right when the NPC is initialized.
		npc->m_class = c.classNumber;
		npc->SetAbsOrigin(Vector(0, 0, 0));
		{
			qv::LogCapture lateModelPrecache;
			DispatchSpawn(npc);
		}
		RunTicks(2);
		const EHANDLE handle(npc);
		npc->TakeDamage(CTakeDamageInfo(tally, tally, 500.0f, DMG_BLAST));
		if (c.gibs)
		{
			EXPECT_TRUE(npc->IsMarkedForDeletion());
			EXPECT_EQ(npc->GetThink(), nullptr) << "no more thinking";
			// Deletion waits for the end of the frame, so the pointer is good for the checks above
			// but not after this tick.
			RunTicks(1);
			EXPECT_EQ(handle.Get(), nullptr) << "gone at the end of the frame";
			// The NPC no longer exists; the checks below would read freed memory.
			continue;
		}
		EXPECT_FALSE(npc->IsMarkedForDeletion());
		EXPECT_EQ(npc->GetMoveType(), MOVETYPE_NONE) << "a still corpse";
		EXPECT_EQ(npc->GetThink(), static_cast<BASEPTR>(&CBaseEntity::SUB_FadeOut)) << "fading out in 10 s";
		EXPECT_TRUE(npc->GetSolidFlags() & SOLIDF_NOT_SOLID);
		EXPECT_FALSE(npc->IsEffectActive(EFFECTF_NODRAW)) << "the body stays in sight";
		// The body must outlast a few frames, lying still, and not merely escape removal at the
		// moment of death.
		RunTicks(3);
		EXPECT_NE(handle.Get(), nullptr);
		EXPECT_EQ(npc->GetMoveType(), MOVETYPE_NONE);
	}
}

TEST_F(NPCDamageTest, CorpsesFadeWhenTheLevelStartedWithGibsForbidden)
{
	// The spawn flag is not set on any of these NPCs, so only the violence setting can change the
	// answer.
	EXPECT_FALSE(Spawn("before", Vector(0, 0, 0))->FadesCorpse());
	{
		// Set before the level restarts, because the setting takes effect at level start. It lasts
		// to the end of this block.
		ConVarValue noGibs("violence_agibs", "0");
		qv::LogCapture quiet;
		TestHost().EndLevel();
		ASSERT_TRUE(TestHost().StartLevel("office1")) << TestHost().LastError();
		// The floor and the tally went with the old level and are made again for the new one.
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
		tally = static_cast<CDamageTally*>(CreateEntityByName("test_damage_tally"));
		DispatchSpawn(tally);
		EXPECT_TRUE(Spawn("during", Vector(0, 0, 0))->FadesCorpse());
	}
	qv::LogCapture quiet;
	// The setting is back to its former value, but it takes another restart for NPCs to stop
	// fading.
	TestHost().EndLevel();
	ASSERT_TRUE(TestHost().StartLevel("office1")) << TestHost().LastError();
	EXPECT_FALSE(Spawn("after", Vector(0, 0, 0))->FadesCorpse());
}
