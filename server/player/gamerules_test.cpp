// The rules base under the host: installation at every level start with
// "skill.cfg", the registry by name, the skill level, the base collision
// matrix, spawn points and the proxy entity.
#include <gtest/gtest.h>

#include <string>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/stringtable.h"
#include "platform/host/cvar/host_cvar.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/animation/combat_test_util.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/globalstate.h"
#include "server/entry/createentity.h"
#include "server/entry/util.h"
#include "server/player/gamerules.h"
#include "server/player/gamerules_proxy.h"
#include "server/player/kr2_gamerules.h"
#include "shared/entry/gamesystem.h"
#include "shared/gameplay/ammodef.h"

namespace
{
// A null from FindVar becomes an exception, which gtest reports as a failure of the running test,
// so callers use the reference without a check.
ConVar& Var(const char* name)
{
	ConVar* var = HostCvar().FindVar(name);
	if (!var)
		throw std::runtime_error(std::string("no variable ") + name);
	return *var;
}

std::string RulesCreationEntry()
{
	IStringTable* table = TestHost().StringTables().FindTable("GameRulesCreation");
	int index = table ? table->FindStringIndex("classname") : INVALID_STRING_INDEX;
	if (index == INVALID_STRING_INDEX)
		return "<none>";
	int32_t length = 0;
	const char* data = static_cast<const char*>(table->GetStringUserData(index, &length));
	// Built from the stored length, not up to the first zero byte, so a terminator kept in the
	// table counts: "CKestrune2" has 10 letters and is compared as 11 bytes.
	return std::string(data, static_cast<size_t>(length));
}

// Counts the skill changes the rules report.
class CCountingRules : public CKestrune2
{
public:
	// Only records the level; the base class's own handling is not called.
	void OnSkillLevelChanged(int level) override { changes.push_back(level); }
	std::vector<int> changes;
};
} // namespace

// Starts and ends its levels itself, so it needs a host with no level running and does not use the
// fixture below.
TEST(GameRulesInstall, EveryLevelMakesOneBaseGameRulesObjectAndRunsSkillCfg)
{
	CQvHost& host = TestHost();
	ASSERT_EQ(g_gameRules, nullptr) << "no rules before the first level";
	// The baseline for both checks in the loop: one more system while a level runs, and this count
	// again after EndLevel.
	int systemsBetweenLevels = IGameSystem::SystemCount();
	// Two different levels, so the second start must read "skill" afresh; a value left over from
	// the first would show.
	for (int level : {3, 2})
	{
		SCOPED_TRACE(level);
		Var("skill").SetValueInt(level);
		// A marker that skill.cfg has to overwrite: reading 225 below proves the file ran at this
		// start, not just at an earlier one.
		Var("sk_max_smg1").SetValueInt(-1);
		{
			qv::LogCapture quiet;
			ASSERT_TRUE(host.StartLevel("office1")) << host.LastError();
		}
		ASSERT_NE(KR2GameRules(), nullptr);
		EXPECT_EQ(IGameSystem::SystemCount(), systemsBetweenLevels + 1) << "exactly one rules object";
		EXPECT_EQ(g_gameRules->GetSkillLevel(), level);
		// game/cfg/skill.cfg ran again.
		EXPECT_EQ(GetAmmoDef()->MaxCarry(GetAmmoDef()->Index("SMG1")), 225);
		EXPECT_EQ(RulesCreationEntry(), std::string("CKestrune2", 11));
		// The rules leave a global entry named after the file. RefreshSkillData(false) finds it
		// and does not run the file twice in a level.
		int global = GlobalEntity_GetIndex("skill.cfg");
		ASSERT_GE(global, 0);
		EXPECT_EQ(GlobalEntity_GetState(global), GLOBAL_ON);

		// The skill follows the variable from the next frame on, clamped.
		Var("skill").SetValueInt(7);
		// Setting the variable alone is not relied on to change the rules; after one tick the 7
		// has been picked up and stored as 3.
		host.RunTicks(1);
		EXPECT_EQ(g_gameRules->GetSkillLevel(), 3);

		host.EndLevel();
		EXPECT_EQ(g_gameRules, nullptr) << "the rules die with the level";
		EXPECT_EQ(IGameSystem::SystemCount(), systemsBetweenLevels);
	}
}

TEST(GameRulesInstall, TheGameModeChoosesTheRulesAndAClassWithoutARecordIsFatal)
{
	CQvHost& host = TestHost();
	// Teamplay counts only together with deathmatch: 1 and 1 gives "Teamplay", while 0 and 1 still
	// gives "Kestrune 2". The last row shows that the lookup by name ignores case.
	struct
	{
		int deathmatch;
		int teamplay;
		const char* name;      // null: what the level start asks for
		const char* installed; // the description of the rules made, when no fatal error is expected
		const char* message;
	} cases[] = {
		{1, 0, nullptr, "Kestrune 2", nullptr},
		{1, 1, nullptr, "Teamplay", nullptr},
		{0, 1, nullptr, "Kestrune 2", nullptr},
		{0, 0, "CSingleplayRules", nullptr, "InitGameRules: missing gamerules class 'CSingleplayRules' on the server"},
		{0, 0, "ckestrune2", "Kestrune 2", nullptr},
	};
	for (const auto& c : cases)
	{
		HostCvar().FindVar("deathmatch")->SetValueInt(c.deathmatch);
		HostCvar().FindVar("mp_teamplay")->SetValueInt(c.teamplay);
		std::string fatal;
		{
			qv::LogCapture quiet;
			try
			{
				// A named class is installed over the rules the level start has just made. For an
				// unknown name the old rules are already gone when the error is thrown, hence the
				// null expected below.
				if (host.StartLevel("office1") && c.name)
					InitGameRules(c.name);
			}
			catch (const qv::FatalError& error)
			{
				fatal = error.what();
			}
		}
		// Put back before any check, because a failing ASSERT leaves the test at once and would
		// hand the modes on to later tests. The installed rules must still give their mode's
		// answers with both variables at 0.
		HostCvar().FindVar("deathmatch")->SetValueInt(0);
		HostCvar().FindVar("mp_teamplay")->SetValueInt(0);
		if (c.message)
		{
			EXPECT_NE(fatal.find(c.message), std::string::npos) << fatal;
			EXPECT_EQ(g_gameRules, nullptr);
		}
		else
		{
			EXPECT_EQ(fatal, "");
			ASSERT_NE(g_gameRules, nullptr);
			EXPECT_STREQ(g_gameRules->GetGameDescription(), c.installed);
			EXPECT_EQ(g_gameRules->IsDeathmatch(), c.deathmatch != 0) << c.deathmatch << c.teamplay;
			EXPECT_EQ(g_gameRules->TeamplayActive(), c.deathmatch && c.teamplay);
		}
		qv::LogCapture quiet;
		host.EndLevel();
		EXPECT_EQ(g_gameRules, nullptr);
	}
}

// Adds nothing to its base. The tests using it dereference g_gameRules unchecked, so they rely on
// EntityLevelTest to have a level running.
class GameRulesTest : public EntityLevelTest
{
};

TEST_F(GameRulesTest, SkillLevelIsClampedAndChangesAreReported)
{
	// Constructing a rules object makes it the current one, so the level's own object is kept here
	// and put back at the end.
	CGameRules* installed = g_gameRules;
	Var("skill").SetValueInt(2);
	CCountingRules* rules = new CCountingRules;
	EXPECT_EQ(g_gameRules, rules);
	// A change is judged on the clamped value: 7 is stored as 3 and reported, then 3 changes
	// nothing and is not. The first step expects a report, so a new object must not begin at level
	// 1.
	struct
	{
		int set, stored;
		bool reported;
	} steps[] = {{0, 1, true}, {1, 1, false}, {7, 3, true}, {3, 3, false}, {2, 2, true}, {-5, 1, true}};
	for (const auto& s : steps)
	{
		// Counting from here leaves out whatever was reported before this step.
		size_t before = rules->changes.size();
		rules->SetSkillLevel(s.set);
		EXPECT_EQ(rules->GetSkillLevel(), s.stored) << s.set;
		EXPECT_EQ(rules->changes.size() - before, s.reported ? 1u : 0u) << s.set;
		EXPECT_TRUE(rules->IsSkillLevel(s.stored));
		EXPECT_EQ(rules->AllowAutoTargetCrosshair(), s.stored == 1);
	}
	delete rules;
	EXPECT_EQ(g_gameRules, nullptr);
	// Deleting the test's rules has cleared the pointer, so without this line the level would go
	// on with none.
	g_gameRules = installed;
}

TEST_F(GameRulesTest, SkillCfgRunsAgainOnlyWhenForced)
{
	ConVar& maxSmg = Var("sk_max_smg1");
	maxSmg.SetValueInt(-1);
	g_gameRules->RefreshSkillData(false);
	EXPECT_EQ(maxSmg.GetInt(), -1) << "the level's entry is there: nothing runs";
	g_gameRules->RefreshSkillData(true);
	EXPECT_EQ(maxSmg.GetInt(), 225);
}

TEST_F(GameRulesTest, BaseCollisionMatrix)
{
	// The qualified name bypasses the virtual call, so the base matrix answers even though the
	// installed rules are of a derived class.
	auto collide = [](int a, int b) { return g_gameRules->CGameRules::ShouldCollide(a, b); };
	// One row per line of the matrix, with pairs that a later line would answer otherwise.
	struct
	{
		int a, b;
		bool collide;
	} cases[] = {
		{10, 0, false}, {10, 10, false}, {0, 14, false}, {9, 14, true},   {14, 9, true},   {5, 15, false},
		{1, 5, false},  {0, 1, true},    {2, 7, false},  {1, 4, false},   {16, 0, true},   {16, 16, false},
		{3, 16, false}, {3, 3, false},   {6, 6, false},  {3, 6, true},    {0, 4, true},    {4, 4, false},
		{3, 4, false},  {7, 4, true},    {1, 13, false}, {11, 13, false}, {13, 13, false}, {12, 13, false},
		{5, 11, false}, {7, 11, false},  {9, 11, false}, {11, 11, true},  {7, 12, true},   {12, 12, false},
		{0, 12, false}, {12, 30, false}, {0, 0, true},   {5, 5, true},    {8, 17, true},   {20, 21, true},
	};
	for (const auto& c : cases)
		EXPECT_EQ(collide(c.a, c.b), c.collide) << c.a << "," << c.b;
	// The answer must not depend on the argument order, as with 9,14 and 14,9 above. All 1024
	// ordered pairs are tried, stopping at the first mismatch.
	for (int a = 0; a < 32; ++a)
	{
		for (int b = 0; b < 32; ++b)
			ASSERT_EQ(collide(a, b), collide(b, a)) << a << "," << b;
	}
}

TEST_F(GameRulesTest, AmmunitionDamageAndCapacityByAttacker)
{
	CTestCharacter* player = CreateTestCharacter(1);
	player->m_bPlayer = true;
	CTestCharacter* npc = CreateTestCharacter(9);
	CAmmoDef* ammo = GetAmmoDef();
	int pistol = ammo->Index("Pistol");
	// The attacker alone picks the figure: a player deals the player damage, an NPC or a null
	// attacker the NPC damage, even when the victim is a player.
	EXPECT_EQ(g_gameRules->CGameRules::GetAmmoDamage(player, npc, pistol), ammo->PlrDamage(pistol));
	EXPECT_EQ(g_gameRules->CGameRules::GetAmmoDamage(npc, player, pistol), ammo->NPCDamage(pistol));
	EXPECT_EQ(g_gameRules->CGameRules::GetAmmoDamage(nullptr, player, pistol), ammo->NPCDamage(pistol));

	EXPECT_FALSE(g_gameRules->CanHaveAmmo(nullptr, "NoSuchAmmo"));
	EXPECT_FALSE(g_gameRules->CanHaveAmmo(nullptr, -1));
	EXPECT_TRUE(g_gameRules->CanHaveAmmo(nullptr, "pistol"));
	EXPECT_FALSE(g_gameRules->CanHaveAmmo(nullptr, "Battery")) << "a carry limit of 0";
}

TEST_F(GameRulesTest, AWeaponWouldRespawnWhereItLies)
{
	CTestWeapon* weapon = CreateTestWeapon(-1, Vector(30, -40, 5));
	EXPECT_EQ(g_gameRules->WeaponRespawnSpot(weapon), Vector(30, -40, 5));
	EXPECT_EQ(g_gameRules->WeaponShouldRespawn(weapon), 2) << "though in a single-player game it never does";
}

TEST_F(GameRulesTest, ASpawnPointIsRefusedWithAnotherPlayerWithin128Units)
{
	// The spot only lends its position; not being marked as a player, it cannot block itself.
	CTestCharacter* spot = CreateTestCharacter(0, Vector(0, 0, 0));
	CTestCharacter* asking = CreateTestCharacter(1, Vector(0, 0, 0));
	asking->m_bPlayer = true;
	EXPECT_TRUE(g_gameRules->IsSpawnPointValid(spot, asking)) << "the asking player on its own spot";

	// With a half-width of 16 the box edge is 184 units from the spot, beyond the 128 limit.
	CTestCharacter* other = CreateTestCharacter(1, Vector(200, 0, 0));
	other->m_bPlayer = true;
	EXPECT_TRUE(g_gameRules->IsSpawnPointValid(spot, asking));
	// The other player's box edge 127 units away.
	UTIL_SetOrigin(other, Vector(143, 0, 0));
	// 143 less the half-width of 16 leaves 127, just inside the limit.
	EXPECT_FALSE(g_gameRules->IsSpawnPointValid(spot, asking));
	other->m_bPlayer = false;
	EXPECT_TRUE(g_gameRules->IsSpawnPointValid(spot, asking)) << "only players block a spot";
}

TEST_F(GameRulesTest, AnNPCMoveSweepsItsBox)
{
	// Above the level's floor, clear of its walls and desk.
	const Vector start(0, -200, 10), end(200, -200, 10);
	CTestCharacter* npc = CreateTestCharacter(9, start);
	npc->SetSolid(SHAPE_BBOX);
	TestHost().EngineTrace().AddWorldBox(Vector(100, -250, 0), Vector(110, -150, 100), 1);
	TraceResult trace;
	// The return value is not the trace's fraction: it is 1 although the box, 16 units deep in
	// front, stops at x = 84 against the wall at 100, about 0.42 of the way.
	EXPECT_EQ(g_gameRules->TraceNPCMove(npc, start, end, 1, &trace), 1.0f);
	EXPECT_FALSE(trace.startsolid);
	EXPECT_NEAR(trace.endpos.x, 84.0f, 0.1f) << "the box's front stops at the wall";
	EXPECT_LT(trace.fraction, 1.0f);
}

TEST_F(GameRulesTest, TheProxyIsTheLevelsOneNetworkedFaceOfTheRules)
{
	EXPECT_EQ(CGameRulesProxy::Current(), nullptr);
	NotifyRulesProxyChanged(); // nothing to mark
	CBaseEntity* proxy = CreateEntityByName("kr2_gamerules");
	ASSERT_NE(proxy, nullptr);
	DispatchSpawn(proxy);
	EXPECT_EQ(CGameRulesProxy::Current(), proxy);
	EXPECT_EQ(proxy->ObjectCaps() & CAPS_ACROSS_TRANSITION, 0);

	// Cleared by hand, since a flag left from spawning would let the check below pass without the
	// call.
	proxy->edict()->m_fStateFlags &= ~FL_EDICT_CHANGED;
	NotifyRulesProxyChanged();
	EXPECT_NE(proxy->edict()->m_fStateFlags & FL_EDICT_CHANGED, 0);

	UTIL_Remove(proxy);
	// The removal is given a tick to finish before the proxy is expected to be gone.
	RunTicks(1);
	EXPECT_EQ(CGameRulesProxy::Current(), nullptr);
}
