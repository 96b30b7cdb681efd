// The police post: finding its target, which warning each level announces,
// and when a target is to be knocked out.
#include <gtest/gtest.h>

#include <string>

#include "server/ai/ai_test_util.h"
#include "server/ai_behaviors/ai_goal_police.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/util.h"

namespace
{
class PoliceGoalTest : public EntityLevelTest
{
protected:
	CAI_PoliceGoal* Post(const char* target, int spawnFlags = 0)
	{
		auto* goal = static_cast<CAI_PoliceGoal*>(CreateEntityByName("ai_goal_police"));
		goal->KeyValue("targetname", "post");
		goal->KeyValue("PoliceRadius", "128");
		goal->KeyValue("PoliceTarget", target);
		goal->KeyValue("spawnflags", std::to_string(spawnFlags).c_str());
		goal->KeyValue("angles", "0 0 0"); // faces +x
		for (const char* output : {"OnFirstWarning", "OnSecondWarning", "OnLastWarning", "OnSupressingTarget"})
			goal->KeyValue(output, (std::string("heard,") + output + ",,0,-1").c_str());
		DispatchSpawn(goal);
		return goal;
	}
};
} // namespace

TEST_F(PoliceGoalTest, FindsItsTargetByNameAndReportsEachFailedLookup)
{
	CAI_PoliceGoal* goal = Post("walker");
	DeveloperLevel developer(1);
	{
		qv::LogCapture log;
		EXPECT_EQ(goal->GetTarget(), nullptr);
		EXPECT_EQ(goal->GetTarget(), nullptr);
		size_t first = log.Text().find("Unable to find ai_goal_police target: walker\n");
		ASSERT_NE(first, std::string::npos);
		EXPECT_NE(log.Text().find("Unable to find ai_goal_police target: walker\n", first + 1), std::string::npos)
			<< "every failed lookup says so";
	}
	CBaseEntity* walker = CreateTestEntity("walker");
	EXPECT_EQ(goal->GetTarget(), walker);
	EXPECT_EQ(goal->GetRadius(), 128.0f);

	UTIL_Remove(walker);
	RunTicks(1);
	CBaseEntity* second = CreateTestEntity("walker");
	EXPECT_EQ(goal->GetTarget(), second) << "a target gone is looked up again";
}

TEST_F(PoliceGoalTest, WarningLevelsFireTheirOwnOutputs)
{
	CAI_PoliceGoal* goal = Post("walker");
	const struct
	{
		int level;
		const char* output;
	} cases[] = {{1, "OnFirstWarning"}, {2, "OnSecondWarning"}, {3, "OnLastWarning"}, {4, "OnSupressingTarget"},
				 {0, "OnSupressingTarget"}};
	for (const auto& c : cases)
	{
		DeveloperLevel developer(2);
		qv::LogCapture log;
		goal->FireWarningOutput(c.level);
		RunTicks(1);
		EXPECT_NE(log.Text().find(std::string("-> (heard,") + c.output + ")"), std::string::npos) << c.level;
		EXPECT_EQ(log.Text().find("output: (ai_goal_police,post) -> (heard,", log.Text().find("output:") + 1),
				  std::string::npos)
			<< "one output for level " << c.level;
	}
}

TEST_F(PoliceGoalTest, KnocksOutBehindThePostOnlyWhenSeenOrWhenForced)
{
	const Vector behind(-50, 0, 0);
	const Vector ahead(50, 0, 0);
	CAI_PoliceGoal* plain = Post("walker");
	CAI_PoliceGoal* guarded = Post("walker", CAI_PoliceGoal::SF_POLICE_GOAL_KNOCKOUT_BEHIND);
	const struct
	{
		CAI_PoliceGoal* goal;
		Vector where;
		bool visible;
		bool knockOut;
	} cases[] = {
		{plain, behind, true, false},	{guarded, behind, true, true},	{guarded, behind, false, false},
		{guarded, ahead, true, false},	{guarded, Vector(0, 50, 0), true, false},
	};
	for (const auto& c : cases)
		EXPECT_EQ(c.goal->ShouldKnockOutTarget(c.where, c.visible), c.knockOut)
			<< (c.goal == guarded) << " " << c.where.x << "," << c.where.y << " " << c.visible;

	plain->AcceptInput("EnableKnockOut", nullptr, nullptr, variant_t(), 0);
	EXPECT_TRUE(plain->ShouldKnockOutTarget(ahead, false)) << "forced, whatever the position";
	plain->AcceptInput("DisableKnockOut", nullptr, nullptr, variant_t(), 0);
	EXPECT_FALSE(plain->ShouldKnockOutTarget(behind, true));
}

TEST_F(PoliceGoalTest, WarnsWithinTwiceTheRadiusAndSuppressesWithinItOnlyNearItsHeight)
{
	CAI_PoliceGoal* goal = Post("walker");
	const Vector post = goal->WorldSpaceCenter();
	const struct
	{
		Vector offset;
		bool harass;
		bool suppress;
	} cases[] = {
		{Vector(256, 0, 0), false, false}, // exactly twice the radius
		{Vector(255.9f, 0, 0), true, false},
		{Vector(0, -200, 31.9f), true, false},
		{Vector(128, 0, 0), true, false}, // exactly the radius
		{Vector(90, 90, 0), true, true},
		{Vector(10, 0, 33), false, false}, // too far above, however close
		{Vector(10, 0, -33), false, false},
	};
	for (const auto& c : cases)
	{
		bool harass = !c.harass;
		bool suppress = !c.suppress;
		goal->TargetProximity(post + c.offset, &harass, &suppress);
		EXPECT_EQ(harass, c.harass) << c.offset.x << "," << c.offset.y << "," << c.offset.z;
		EXPECT_EQ(suppress, c.suppress) << c.offset.x << "," << c.offset.y << "," << c.offset.z;
	}
}
