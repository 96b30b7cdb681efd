// A base-game club in a player's hands, in-process under the host on a level
// with a water pond, a slime pond and a wall: misses, box hits off to the side,
// hits on a second player and the splashes of swings into water.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_default_ids.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/weapons/basekrbludgeonweapon.h"
#include "shared/entry/usercmd.h"

namespace
{
QV_ENTITY_FACTORY(weapon_krclub, CBaseKRBludgeonWeapon);

// A standing box that counts as an NPC and keeps the damage it takes.
class CClubTestNPC : public CTestEntity
{
public:
	QV_CLASS(CClubTestNPC, CTestEntity);
	bool IsNPC() const override { return true; }
	int OnTakeDamage(const CTakeDamageInfo& info) override
	{
		m_taken.push_back(info);
		return 0;
	}
	std::vector<CTakeDamageInfo> m_taken;
};
QV_ENTITY_FACTORY(test_club_npc, CClubTestNPC);

class KRClubTest : public ClientsLevelTest
{
protected:
	void SetUp() override
	{
		ClientsLevelTest::SetUp();
		{
			qv::LogCapture quiet;
			ClientsTestHost().EndLevel();
			ASSERT_TRUE(ClientsTestHost().StartLevel("tests/bludgeon")) << ClientsTestHost().LastError();
		}
		RunTicks(10);
		player = Connect(1);
		ASSERT_NE(player, nullptr);
		club = dynamic_cast<CBaseKRBludgeonWeapon*>(player->GiveNamedItem("weapon_krclub"));
		ASSERT_NE(club, nullptr);
		if (player->GetActiveWeapon() != club)
		{
			ASSERT_TRUE(player->Weapon_Switch(club));
		}
	}

	static float ClubNow() { return g_engineGlobals->curtime; }

	// Puts the player's eye at a point, looking along the given angles.
	void EyeAt(const Vector& eye, const QAngle& angles)
	{
		player->SetAbsOrigin(Vector(0, 0, 0));
		const Vector offset = player->EyePosition() - player->GetAbsOrigin();
		player->SetAbsOrigin(eye - offset);
		player->SnapEyeAngles(angles);
	}

	// The splashes the swinging player's client received since the last clear; the
	// player is back on dry ground first, so that his own wading makes none.
	std::vector<std::string> Splashes()
	{
		EyeAt(Vector(0, 0, 100), QAngle(0, 0, 0));
		RunTicks(1);
		std::vector<std::string> mine;
		for (const std::string& line : TempEntLines("effect watersplash"))
			if (line.find("to=1 ") != std::string::npos)
				mine.push_back(line);
		return mine;
	}

	CBasePlayer* player = nullptr;
	CBaseKRBludgeonWeapon* club = nullptr;
};

TEST_F(KRClubTest, AMissPlaysItsMissAndWaitsTheFireRate)
{
	EyeAt(Vector(0, 0, 100), QAngle(0, 0, 0));
	for (bool secondary : {false, true})
	{
		club->Swing(secondary);
		EXPECT_EQ(club->m_IdealActivity, secondary ? ACT_VM_MISSCENTER2 : ACT_VM_MISSCENTER);
		EXPECT_NEAR(club->m_flNextPrimaryAttack, ClubNow() + 0.2f, 0.001f);
		EXPECT_NEAR(club->m_flNextSecondaryAttack, ClubNow() + (secondary ? 0.6f : 0.5f), 0.02f);
	}
}

TEST_F(KRClubTest, ASwingIntoWaterFromAboveSplashesOnceAtItsSurface)
{
	struct Row
	{
		const char* what;
		Vector eye;
		size_t splashes;
		int flags;
	} rows[] = {
		{"down into water", Vector(300, 0, 16), 1, 0},
		{"down into slime", Vector(-300, 0, 16), 1, 1},
		{"already under water", Vector(300, 0, -20), 0, 0},
		{"down but short of the surface", Vector(300, 0, 40), 0, 0},
		{"down onto dry ground", Vector(0, 0, 16), 0, 0},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.what);
		EyeAt(row.eye, QAngle(89, 0, 0));
		ClearEffectLines();
		club->Swing(false);
		EXPECT_EQ(club->m_IdealActivity, ACT_VM_MISSCENTER);
		const std::vector<std::string> sent = Splashes();
		ASSERT_EQ(sent.size(), row.splashes) << (sent.empty() ? "" : sent[0] + "\n" + sent.back());
		if (row.splashes == 0)
			continue;
		EXPECT_EQ(TempEntValue(sent[0], "m_EffectData.m_flScale"), 8.0f) << sent[0];
		EXPECT_EQ(TempEntValue(sent[0], "m_EffectData.m_fFlags"), static_cast<float>(row.flags)) << sent[0];
		EXPECT_NEAR(TempEntValue(sent[0], "m_EffectData.m_vOrigin[2]"), 0.0f, 0.5f) << "at the surface";
		EXPECT_NEAR(TempEntValue(sent[0], "m_EffectData.m_vNormal", 2), 1.0f, 0.01f) << sent[0];
	}
}

TEST_F(KRClubTest, ABoxHitCountsOnlyWithin45DegreesOfTheView)
{
	CBasePlayer* other = Connect(2, "Target");
	ASSERT_NE(other, nullptr);
	const Vector eye(0, 0, 100);
	struct Row
	{
		Vector offset; // of the target's origin from the eye
		int activity;
	} rows[] = {
		{Vector(36, 20, -10), ACT_VM_HITCENTER}, // beside the line, within 45 degrees
		{Vector(20, 20, -40), ACT_VM_MISSCENTER}, // touched by the box, but too far off
	};
	for (const Row& row : rows)
	{
		EyeAt(eye, QAngle(0, 0, 0));
		other->SetAbsOrigin(eye + row.offset);
		ClearEffectLines();
		club->Swing(false);
		EXPECT_EQ(club->m_IdealActivity, row.activity) << row.offset.x;
		const bool hit = row.activity == ACT_VM_HITCENTER;
		EXPECT_EQ(!AISoundLines("sound type=16 ").empty(), hit) << "the impact is heard only on a hit";
		RunTicks(1);
		// The target bleeds from the attack and shows the club's impact.
		EXPECT_EQ(TempEntLines("effect bloodimpact to=1").size(), hit ? 1u : 0u);
		EXPECT_EQ(TempEntLines("effect Impact to=1").size(), hit ? 1u : 0u);
	}
}

TEST_F(KRClubTest, TheAttackButtonsSwingOnlyWhenTheirAttackIsDue)
{
	EyeAt(Vector(0, 0, 100), QAngle(0, 0, 0));
	struct Row
	{
		int buttons;
		float primaryDue, secondaryDue; // from now
		int activity;
	} rows[] = {
		{BUTTON_ATTACK, 0.0f, 0.0f, ACT_VM_MISSCENTER},
		{BUTTON_ATTACK | BUTTON_ATTACK2, 0.0f, 0.0f, ACT_VM_MISSCENTER},
		{BUTTON_ATTACK | BUTTON_ATTACK2, 1.0f, 0.0f, ACT_VM_MISSCENTER2},
		{BUTTON_ATTACK2, 0.0f, 1.0f, ACT_VM_IDLE},
		{0, 0.0f, 0.0f, ACT_VM_IDLE},
	};
	for (const Row& row : rows)
	{
		club->SendWeaponAnim(ACT_VM_IDLE);
		club->m_flTimeWeaponIdle = ClubNow() + 10.0f;
		club->m_flNextPrimaryAttack = ClubNow() + row.primaryDue;
		club->m_flNextSecondaryAttack = ClubNow() + row.secondaryDue;
		player->m_nButtons = row.buttons;
		club->ItemPostFrame();
		EXPECT_EQ(club->m_IdealActivity, row.activity) << row.buttons << " " << row.primaryDue;
	}
	player->m_nButtons = 0;
}

// A hit on an NPC is scaled for the skill level, the unscaled damage kept as the base damage: the push
// comes from that base, whatever the skill.
TEST_F(KRClubTest, AHitOnAnNPCIsScaledForTheSkillAndPushesWithTheUnscaledDamage)
{
	const int skill = g_gameRules->GetSkillLevel();
	for (int level : {1, 3})
	{
		SCOPED_TRACE(level);
		g_gameRules->SetSkillLevel(level);
		auto* npc = static_cast<CClubTestNPC*>(CreateTestEntity("npc", "test_club_npc"));
		npc->SetSolid(SHAPE_BBOX);
		npc->SetCollisionBounds(Vector(-16, -16, 0), Vector(16, 16, 72));
		npc->SetAbsOrigin(Vector(40, 0, 0));
		npc->SetTakeDamage(DAMAGEABLE_YES);
		EyeAt(Vector(0, 0, 36), QAngle(0, 0, 0));
		club->Swing(false);
		ASSERT_EQ(npc->m_taken.size(), 1u);
		const CTakeDamageInfo& taken = npc->m_taken[0];
		EXPECT_FLOAT_EQ(taken.GetDamage(), level == 1 ? 1.5f : 0.75f);
		EXPECT_NEAR(taken.GetDamageForce().Length(), 1.0f * 300.0f, 0.01f) << "the base damage pushes";
		UTIL_RemoveImmediate(npc);
	}
	g_gameRules->SetSkillLevel(skill);
}

TEST_F(KRClubTest, ALineHitOnTheWallIsAHitAndAnNPCFacingCheckGuardsTheMeleeCondition)
{
	EyeAt(Vector(980, 0, 100), QAngle(0, 0, 0));
	ClearEffectLines();
	club->Swing(true);
	EXPECT_EQ(club->m_IdealActivity, ACT_VM_HITCENTER);
	ASSERT_FALSE(AISoundLines("sound type=16 ").empty());
	RunTicks(1);
	const std::vector<std::string> impacts = TempEntLines("effect Impact to=1");
	ASSERT_EQ(impacts.size(), 1u);
	EXPECT_NEAR(TempEntValue(impacts[0], "m_EffectData.m_vOrigin[0]"), 1000.0f, 0.5f) << impacts[0];

	struct Row
	{
		float dot, distance;
		int condition;
	} rows[] = {{1.0f, 65.0f, COND_TOO_FAR_TO_ATTACK},
				{0.69f, 64.0f, COND_NOT_FACING_ATTACK},
				{0.7f, 64.0f, COND_CAN_MELEE_ATTACK1}};
	for (const Row& row : rows)
		EXPECT_EQ(club->WeaponMeleeAttack1Condition(row.dot, row.distance), row.condition) << row.dot;
	EXPECT_EQ(club->CapabilitiesGet(), 0x8000);
	EXPECT_EQ(club->m_fMaxRange1, 64.0f);
	EXPECT_TRUE(club->m_bFiresUnderwater);
}
} // namespace
