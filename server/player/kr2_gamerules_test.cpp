// The base game's rules: its collision groups and the super physics gun, skill
// scaling and its exempt damage, victim-dependent ammunition, the pacing of
// NPC drops, class names and the default relationship table.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/engine/dt_send.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/cvar/host_cvar.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "shared/gameplay/ammodef.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_test_util.h"
#include "server/animation/combat_test_util.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/globalstate.h"
#include "server/entity/sendprop.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/takedamageinfo.h"
#include "server/player/kr2_classes.h"
#include "server/player/kr2_gamerules.h"
#include "server/player/player.h"

namespace
{
// Runs each test inside a started level. The rules pointer is borrowed from the installed rules,
// so it can be fetched only after the base SetUp, and a test stops at once if other rules are in
// place.
class KR2RulesTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		rules = KR2GameRules();
		ASSERT_NE(rules, nullptr);
	}
	void SetSuperPhysGun(bool on)
	{
		// Both calls carry the same state, so the global ends at the wanted value whether or not
		// an earlier call has added it.
		GlobalEntity_Add("super_phys_gun", "office1", on ? GLOBAL_ON : GLOBAL_OFF);
		GlobalEntity_SetState(AllocPooledString("super_phys_gun"), on ? GLOBAL_ON : GLOBAL_OFF);
		// The flag follows the global only when the rules think, so without a tick MegaPhysgun()
		// would still give the old answer.
		RunTicks(1);
	}
	void TearDown() override
	{
		// Switched off here rather than in the tests, so that one which stops half way with the
		// gun on is covered too.
		GlobalEntity_SetState(AllocPooledString("super_phys_gun"), GLOBAL_OFF);
		EntityLevelTest::TearDown();
	}

	CKestrune2* rules = nullptr;
};
} // namespace

TEST_F(KR2RulesTest, CollisionGroupsOfTheBaseGame)
{
	struct
	{
		// The two groups are passed in the order written; {13, 21} and {21, 13} check that the
		// order makes no difference.
		int a, b;
		bool collide;
	} cases[] = {
		{21, 21, false}, {21, 0, true},   {10, 21, false}, {5, 21, false},  {8, 21, false},  {11, 21, false},
		{13, 21, false}, {21, 13, false}, {1, 21, true},   {23, 23, false}, {20, 20, false}, {20, 23, true},
		{24, 5, false},  {24, 8, false},  {24, 9, false},  {24, 24, false}, {24, 0, true},   {25, 25, false},
		{26, 26, false}, {27, 27, false}, {25, 26, true},  {11, 22, false}, {11, 29, false}, {11, 30, true},
		{3, 5, true},    {3, 8, true},    {8, 15, false},  {1, 3, false},   {12, 7, true},
	};
	for (const auto& c : cases)
		EXPECT_EQ(rules->ShouldCollide(c.a, c.b), c.collide) << c.a << "," << c.b;
	for (int b = 0; b < 32; ++b)
	{
		// Group 8 must act as group 5 against each of the 32 groups. Against itself it is compared
		// with 5 against 5, because there both sides are replaced.
		ASSERT_EQ(rules->ShouldCollide(8, b), rules->ShouldCollide(5, b == 8 ? 5 : b)) << "8 collides as 5 with " << b;
		ASSERT_EQ(rules->ShouldCollide(b, 8), rules->ShouldCollide(8, b)) << b;
	}
}

TEST_F(KR2RulesTest, TheSuperPhysicsGunParts3From5AndMarksTheProxy)
{
	CBaseEntity* proxy = CreateEntityByName("kr2_gamerules");
	DispatchSpawn(proxy);
	// Creating and spawning the proxy may already have marked it, so the mark is cleared first;
	// what shows up after the tick then comes from the rules.
	proxy->edict()->m_fStateFlags &= ~FL_EDICT_CHANGED;
	RunTicks(1);
	EXPECT_EQ(proxy->edict()->m_fStateFlags & FL_EDICT_CHANGED, 0) << "no change, no mark";

	SetSuperPhysGun(true);
	EXPECT_TRUE(rules->MegaPhysgun());
	// The flag lives in the rules object, not in the entity, so the proxy has to be marked for the
	// new value to be sent.
	EXPECT_NE(proxy->edict()->m_fStateFlags & FL_EDICT_CHANGED, 0);
	EXPECT_FALSE(rules->ShouldCollide(3, 5));
	// Group 8 counts as 5, so the gun parts it from 3 as well, here with the arguments the other
	// way round.
	EXPECT_FALSE(rules->ShouldCollide(8, 3));
	EXPECT_TRUE(rules->ShouldCollide(3, 21)) << "group 3 skips the rows of group 21";
	EXPECT_FALSE(rules->ShouldCollide(3, 3));

	SetSuperPhysGun(false);
	EXPECT_FALSE(rules->MegaPhysgun());
	// The pair collides again once the global is off, so the mode leaves nothing behind.
	EXPECT_TRUE(rules->ShouldCollide(3, 5));
}

TEST_F(KR2RulesTest, TheProxyCarriesTheRulesFieldsToEveryClient)
{
	CBaseEntity* proxy = CreateEntityByName("kr2_gamerules");
	DispatchSpawn(proxy);
	EXPECT_NE(proxy->edict()->m_fStateFlags & FL_EDICT_ALWAYS, 0);
	ServerClass* serverClass = proxy->GetServerClass();
	ASSERT_NE(serverClass, nullptr);
	EXPECT_STREQ(proxy->GetNetworkClassName(), "CKestrune2Proxy");
	SendTable* table = serverClass->m_pTable;
	EXPECT_STREQ(table->GetName(), "DT_Kestrune2Proxy");
	ASSERT_EQ(table->GetNumProps(), 2);
	EXPECT_STREQ(table->GetProp(0)->GetName(), "baseclass");
	EXPECT_STREQ(table->GetProp(0)->m_pDataTable->GetName(), "DT_GameRulesProxy");
	// The base table adds no fields, which leaves the rules' flag as the whole payload.
	EXPECT_EQ(table->GetProp(0)->m_pDataTable->GetNumProps(), 0);

	const SendProp* data = table->GetProp(1);
	EXPECT_STREQ(data->GetName(), "kr2_gamerules_data");
	const SendTable* rulesTable = data->m_pDataTable;
	EXPECT_STREQ(rulesTable->GetName(), "DT_KR2GameRules");
	ASSERT_EQ(rulesTable->GetNumProps(), 1);
	const SendProp* mega = rulesTable->GetProp(0);
	EXPECT_STREQ(mega->GetName(), "m_bMegaPhysgun");
	EXPECT_EQ(mega->m_nBits, 1);
	// A signed field of one bit could hold only 0 and -1, so the flag must be unsigned to arrive
	// as 1.
	EXPECT_NE(mega->m_Flags & PROPF_UNSIGNED, 0);

	// The nested table is read from the rules object, for every client.
	CSendProxyRecipients recipients;
	// Starts from an empty set, so the bits found below were set by the proxy function.
	recipients.ClearAllRecipients();
	void* object = data->m_DataTableProxyFn(data, proxy, proxy, &recipients, proxy->entindex());
	EXPECT_EQ(object, rules);
	EXPECT_TRUE(recipients.IsSet(0));
	// The first and the last slot stand for the whole range of recipients.
	EXPECT_TRUE(recipients.IsSet(CSendProxyRecipients::kMaxRecipients - 1));
	PropValue value;
	SetSuperPhysGun(true);
	// Reads the flag in two steps: the table proxy gives the base object and the property's offset
	// leads to the field in it. The object pointer stays the same while the value behind it
	// changes.
	mega->m_ProxyFn(mega, object, static_cast<char*>(object) + mega->m_Offset, &value, 0, proxy->entindex());
	EXPECT_EQ(value.m_Int, 1);
	SetSuperPhysGun(false);
	mega->m_ProxyFn(mega, object, static_cast<char*>(object) + mega->m_Offset, &value, 0, proxy->entindex());
	EXPECT_EQ(value.m_Int, 0);
}

TEST_F(KR2RulesTest, SkillScalesDamageAmmunitionAndAutoAim)
{
	struct
	{
		int skill;
		// Factors for skills 1 to 3. At skill 1 a hit of 10 becomes 15 when the player deals it
		// and 5 when the player takes it. The last auto-aim value is 0 because hard has no
		// variable of its own.
		float inflicted, taken, quantity, autoAim;
	} cases[] = {{1, 1.5f, 0.5f, 1.2f, 1.0f}, {2, 1.0f, 1.0f, 1.0f, 0.5f}, {3, 0.75f, 1.5f, 0.6f, 0.0f}};
	// Each exempt bit alone, one of them mixed with the scaled 0x2, and the whole mask.
	const int exempt[] = {0x1, 0x20, 0x4000, 0x20000, 0x40000000, 0x40000002, 0x40024021};
	// None of these shares a bit with the exempt mask 0x40024021, and plain damage without any
	// bits is scaled too.
	const int scaled[] = {0, 0x2, 0x8, 0x10, 0x100};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.skill);
		rules->SetSkillLevel(c.skill);
		EXPECT_FLOAT_EQ(rules->AdjustPlayerDamageInflicted(10.0f), 10.0f * c.inflicted);
		EXPECT_FLOAT_EQ(rules->GetAmmoQuantityScale(4), c.quantity);
		EXPECT_FLOAT_EQ(rules->GetAutoAimScale(nullptr), c.autoAim);
		for (int bits : scaled)
		{
			CTakeDamageInfo info(nullptr, nullptr, 10.0f, bits);
			info.ApplySkillToTakenDamage();
			EXPECT_FLOAT_EQ(info.GetDamage(), 10.0f * c.taken) << std::hex << bits;
			// Scaling changes the damage but must leave the base damage at the original 10.
			EXPECT_FLOAT_EQ(info.GetBaseDamage(), 10.0f);
		}
		for (int bits : exempt)
		{
			CTakeDamageInfo info(nullptr, nullptr, 10.0f, bits);
			info.ApplySkillToTakenDamage();
			EXPECT_FLOAT_EQ(info.GetDamage(), 10.0f) << std::hex << bits;
		}
		CTakeDamageInfo shot(nullptr, nullptr, 10.0f, 0x2);
		shot.ApplySkillToInflictedDamage();
		EXPECT_FLOAT_EQ(shot.GetDamage(), 10.0f * c.inflicted);
		EXPECT_FLOAT_EQ(shot.GetBaseDamage(), 10.0f);
	}
	EXPECT_TRUE(rules->ShouldAutoAim(nullptr, nullptr));
	EXPECT_EQ(rules->DefaultFOV(), 75);
}

TEST_F(KR2RulesTest, SniperRoundsHurtByTheVictimAndPlayersShotsAreScaled)
{
	CTestCharacter* player = CreateTestCharacter(CLASS_PLAYER);
	player->m_bPlayer = true;
	CTestCharacter* soldier = CreateTestCharacter(CLASS_COMBINE);
	// Without this flag the soldier would be treated like the barrel, and a player's shot at it
	// would miss the skill scale.
	soldier->m_bNPC = true;
	CTestCharacter* barrel = CreateTestCharacter(CLASS_NONE);
	CAmmoDef* ammo = GetAmmoDef();
	int sniper = ammo->Index("SniperRound");
	int pistol = ammo->Index("Pistol");
	// Skill 1 scales inflicted damage by 1.5; at skill 2 the factor is 1 and a missing scale would
	// go unnoticed.
	rules->SetSkillLevel(1);
	const float plrSniper = static_cast<float>(ammo->PlrDamage(sniper));
	const float npcSniper = static_cast<float>(ammo->NPCDamage(sniper));
	// With equal values the table below could not show which of the two was chosen.
	ASSERT_NE(plrSniper, npcSniper) << "skill.cfg must tell the two apart";
	struct
	{
		// The sniper rows follow the victim. In the pistol rows with no player shooting at an NPC,
		// the parent rules go by the attacker: a player gives player damage, and a soldier or no
		// attacker at all gives NPC damage.
		CBaseEntity *attacker, *victim;
		int type;
		float damage;
	} cases[] = {
		{soldier, player, sniper, plrSniper}, // by the victim, not the attacker
		{soldier, barrel, sniper, npcSniper},
		{player, player, sniper, plrSniper},
		{player, barrel, sniper, npcSniper},
		{player, soldier, sniper, 1.5f * plrSniper}, // a player's shot at an NPC, scaled by skill
		{player, soldier, pistol, 1.5f * static_cast<float>(ammo->PlrDamage(pistol))},
		{player, barrel, pistol, static_cast<float>(ammo->PlrDamage(pistol))},
		{soldier, player, pistol, static_cast<float>(ammo->NPCDamage(pistol))},
		{nullptr, nullptr, pistol, static_cast<float>(ammo->NPCDamage(pistol))},
	};
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
		EXPECT_FLOAT_EQ(rules->GetAmmoDamage(cases[i].attacker, cases[i].victim, cases[i].type), cases[i].damage) << i;
}

TEST_F(KR2RulesTest, HealthDropsArePacedAndGrowLikelierWithTheMissingHealth)
{
	CTestCharacter* player = CreateTestCharacter(CLASS_PLAYER);
	player->SetMaxHealth(100);
	// Only asks and never notes a drop, so no wait begins between the trials and each one is an
	// independent roll.
	auto dropsIn = [&](int trials)
	{
		int drops = 0;
		for (int i = 0; i < trials; ++i)
			drops += rules->ShouldNPCDropHealth(player);
		return drops;
	};
	player->SetHealth(100);
	// At full health the roll would have to exceed 1.5, which a number from 0 to 1 cannot.
	EXPECT_EQ(dropsIn(500), 0) << "never at full health";
	player->SetHealth(60);
	// At 60 of 100 the roll must exceed 0.9, so about 400 of 4000 trials succeed. The bounds lie
	// some five standard deviations away, which makes a chance failure very unlikely.
	int drops = dropsIn(4000);
	EXPECT_GT(drops, 300) << "about one in ten";
	EXPECT_LT(drops, 500);
	player->SetHealth(0);
	// The bound is now 0, so any roll above it leaves health.
	EXPECT_EQ(dropsIn(100), 100);

	rules->NoteNPCDroppedHealth();
	EXPECT_EQ(dropsIn(50), 0) << "the next one waits sk_plr_health_drop_time";
	// Moves the clock directly, without ticks, to just past the wait; the step must stay longer
	// than sk_plr_health_drop_time.
	TestHost().Globals().curtime += 31.0f;
	EXPECT_EQ(dropsIn(10), 10);

	// The rules must return before dividing health by this zero.
	player->SetMaxHealth(0);
	EXPECT_EQ(dropsIn(10), 0) << "no maximum health, no share missing";
	EXPECT_FALSE(rules->ShouldNPCDropHealth(nullptr));
}

TEST_F(KR2RulesTest, GrenadesDropOneTimeInThreeToAPlayerShortOfThemAndArePaced)
{
	CTestCharacter* player = CreateTestCharacter(CLASS_PLAYER);
	// The rules look up "grenade" in lower case. The full-pocket check further down works only if
	// both spellings give the same index.
	const int grenade = GetAmmoDef()->Index("GRENADE");
	ASSERT_GT(grenade, 0);
	auto dropsIn = [&](int trials)
	{
		int drops = 0;
		for (int i = 0; i < trials; ++i)
			drops += rules->ShouldNPCDropGrenade(player);
		return drops;
	};
	// One in three of 3000 is 1000; bounds 150 away are more than five standard deviations off.
	const int drops = dropsIn(3000);
	EXPECT_GT(drops, 850) << "about one in three";
	EXPECT_LT(drops, 1150);
	player->GiveAmmo(GetAmmoDef()->MaxCarry(grenade), grenade, true);
	EXPECT_EQ(dropsIn(100), 0) << "a full pocket gets none";
	// Emptied again, so that the refusal after the note can come only from the wait and not from a
	// full pocket.
	player->RemoveAllAmmo();
	rules->NoteNPCDroppedGrenade();
	EXPECT_EQ(dropsIn(100), 0) << "the next one waits sk_plr_grenade_drop_time";
	EXPECT_FALSE(rules->ShouldNPCDropGrenade(nullptr));
}

TEST_F(KR2RulesTest, ClassTexts)
{
	struct
	{
		// Numbers without a text of their own, whether between named classes, above them or
		// negative, must give the same placeholder and not null.
		int classType;
		const char* text;
	} cases[] = {
		{0, "CLASS_NONE"},
		{1, "CLASS_PLAYER"},
		{2, "MISSING CLASS in ClassifyText()"},
		{3, "MISSING CLASS in ClassifyText()"},
		{9, "CLASS_COMBINE"},
		{10, "MISSING CLASS in ClassifyText()"},
		{18, "CLASS_SKARNETH"},
		{23, "CLASS_EARTH_FAUNA"},
		{24, "MISSING CLASS in ClassifyText()"},
		{-1, "MISSING CLASS in ClassifyText()"},
	};
	for (const auto& c : cases)
		EXPECT_STREQ(rules->AIClassText(c.classType), c.text) << c.classType;
	// The qualified call skips the override and shows that the root rules name no class at all.
	EXPECT_EQ(static_cast<CGameRules*>(rules)->CGameRules::AIClassText(1), nullptr);
}

TEST_F(KR2RulesTest, TheDefaultRelationshipTableAsTheRulesFillIt)
{
	struct
	{
		// Entries are directed: the subject's feeling for the target says nothing about the
		// reverse. Priorities other than 0, such as 5 and -1, are sampled as well, because a fill
		// that set only the disposition would miss them.
		int subject, target, disposition, priority;
	} readings[] = {
		{CLASS_PLAYER, CLASS_ANTLION, D_HT, 0},           {CLASS_ANTLION, CLASS_PLAYER, D_HT, 0},
		{CLASS_PROTOSNIPER, CLASS_MISSILE, D_NU, 5},      {CLASS_MANHACK, CLASS_HEADCRAB, D_HT, -1},
		{CLASS_CITIZEN_ALLY, CLASS_ZOMBIE, D_FR, 1},      {CLASS_PLAYER, CLASS_CITIZEN_ALLY, D_LI, 0},
		{CLASS_COMBINE, CLASS_COMBINE_AIRCRAFT, D_LI, 0}, {CLASS_BARNACLE, CLASS_MANHACK, D_FR, 0},
		{CLASS_SCANNER, CLASS_PROTOSNIPER, D_LI, 0},      {CLASS_EARTH_FAUNA, CLASS_NONE, D_HT, 0},
	};
	for (const auto& r : readings)
	{
		const Relationship_t* entry = DefaultRelationship(r.subject, r.target);
		EXPECT_EQ(entry->disposition, r.disposition) << r.subject << "->" << r.target;
		EXPECT_EQ(entry->priority, r.priority) << r.subject << "->" << r.target;
	}
	for (int target = 0; target < NUM_AI_CLASSES; ++target)
	{
		// These three classes are neutral towards every target, themselves included.
		for (int quiet : {CLASS_NONE, CLASS_BULLSEYE, CLASS_FLARE})
			EXPECT_EQ(DefaultRelationship(quiet, target)->disposition, D_NU) << quiet << "->" << target;
		// Earth fauna hates every class except these three, one of which is its own.
		bool spared = target == CLASS_BARNACLE || target == CLASS_BULLSEYE || target == CLASS_EARTH_FAUNA;
		EXPECT_EQ(DefaultRelationship(CLASS_EARTH_FAUNA, target)->disposition, spared ? D_NU : D_HT) << target;
	}

	// A character reads the table by its own class and the target's.
	CTestCharacter* player = CreateTestCharacter(CLASS_PLAYER);
	CTestCharacter* antlion = CreateTestCharacter(CLASS_ANTLION);
	EXPECT_EQ(player->Disposition(antlion), D_HT);

	// Every level start writes the whole table again.
	SetDefaultRelationship(CLASS_PLAYER, CLASS_ANTLION, D_LI, 9);
	qv::LogCapture quiet;
	TestHost().EndLevel();
	ASSERT_TRUE(TestHost().StartLevel("office1"));
	EXPECT_EQ(DefaultRelationship(CLASS_PLAYER, CLASS_ANTLION)->disposition, D_HT);
	EXPECT_EQ(DefaultRelationship(CLASS_PLAYER, CLASS_ANTLION)->priority, 0);
}

namespace
{
// An NPC whose capability bits a test sets.
class CCapableNPC : public CAI_BaseNPC
{
public:
	QV_CLASS(CCapableNPC, CAI_BaseNPC);
	// Replaces the real capabilities completely; the default of 0 has no refusing bit, so a fresh
	// NPC accepts robust blasts.
	int CapabilitiesGet() const override { return caps; }
	int caps = 0;
};
} // namespace
QV_ENTITY_FACTORY(test_capable_npc, CCapableNPC);

TEST_F(KR2RulesTest, RobustBlastsReachNPCsThatDoNotRefuseThemByTheirCapabilities)
{
	auto* npc = static_cast<CCapableNPC*>(CreateEntityByName("test_capable_npc"));
	ASSERT_NE(npc, nullptr);
	CBaseEntity* thing = CreateEntityByName("info_target");
	EXPECT_TRUE(rules->ShouldUseRobustRadiusDamage(npc));
	// The bit does not fit a positive int, so the value is written as unsigned and cast; the rules
	// cast it back before masking.
	npc->caps = static_cast<int>(0x80000000u);
	EXPECT_FALSE(rules->ShouldUseRobustRadiusDamage(npc)) << "the refusing bit";
	// Some other capability bit, to show that having capabilities is not itself a refusal.
	npc->caps = 0x2000;
	EXPECT_TRUE(rules->ShouldUseRobustRadiusDamage(npc));
	EXPECT_FALSE(rules->ShouldUseRobustRadiusDamage(thing)) << "not an NPC";
	{
		// The override is confined to this block, and the NPC asked is one that was accepted just
		// above, so the variable alone makes the difference.
		ConVarValue off("sv_robust_explosions", "0");
		EXPECT_FALSE(rules->ShouldUseRobustRadiusDamage(npc));
	}
	UTIL_Remove(npc);
	UTIL_Remove(thing);
}

TEST_F(KR2RulesTest, ACommandTheVoiceManagerLeavesGoesToThePlayersOwn)
{
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Speaker"));
	// The client connected in slot 1 is reached through the edict of the same index.
	CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(player, nullptr);
	EXPECT_TRUE(rules->ClientCommand("emit", player)) << "the base game's player plays a sound for it";
	EXPECT_FALSE(rules->ClientCommand("no_such_command", player));
	// The same command that succeeded above fails without a player, since nobody is left to pass
	// it on to.
	EXPECT_FALSE(rules->ClientCommand("emit", nullptr));
	TestHost().Clients().Disconnect(1, "done");
}

// Skill variables are declared with "0" and take their values from skill.cfg; one the file
// forgets leaves, say, every manhack spawning with no health and flying as a wreck.
TEST_F(KR2RulesTest, SkillConfigurationGivesEverySkillVariableItsValue)
{
	// Walking the chain needs the host's own registry class, which the general cvar interface does
	// not offer, hence the cast.
	auto* registry = dynamic_cast<CHostCvar*>(cvar);
	ASSERT_NE(registry, nullptr);
	// Switches that are meant to start off, the bullseye, whose health designers give per map, and the
	// crow's bite, which nothing reads.
	const std::set<std::string> offByDefault = {"sk_combineball_seek_kill", "sk_bullseye_health", "sk_crow_melee_dmg"};
	std::vector<std::string> unset;
	for (ConCommandBase* base = registry->ChainHead(); base; base = base->NextLink())
	{
		// Commands share the chain with variables and must be skipped before the static_cast
		// below, which is valid only for a ConVar.
		if (base->IsCommand() || std::strncmp(base->GetName(), "sk_", 3) != 0)
			continue;
		const auto* var = static_cast<const ConVar*>(base);
		// Counts as forgotten when both the default and the current text are "0". The comparison
		// is by text, so a file that sets "0.0" has given a value, while one that sets "0" looks
		// the same as one that leaves the variable out.
		if (std::strcmp(var->DefaultText(), "0") == 0 && std::strcmp(var->GetString(), "0") == 0 &&
			!offByDefault.count(var->GetName()))
			unset.push_back(var->GetName());
	}
	// Names are gathered first and checked once, so a single run lists every forgotten variable.
	EXPECT_TRUE(unset.empty()) << "skill.cfg sets none of: " << ::testing::PrintToString(unset);
}
