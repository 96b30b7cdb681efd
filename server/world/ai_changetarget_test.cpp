// The tools that re-aim characters: new targets for every entity of a name
// (characters drop their goal), and hint groups changed by name, class or
// current group, near or at any distance.
#include <string>

#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_test_util.h"
#include "server/entry/gamestringpool.h"
#include "server/world/logic_test_util.h"

namespace
{
class RetargetTest : public LogicTest
{
protected:
	// Copies the group into a std::string so that expectations compare text, with an unset group
	// reading as empty.
	static std::string Group(CAI_BaseNPC* npc)
	{
		return npc->GetHintGroup() != STRING_NONE ? STRING(npc->GetHintGroup()) : "";
	}
};
} // namespace

TEST_F(RetargetTest, ChangeTargetGivesEveryEntityOfTheNameTheNewTargetAndCharactersDropTheirGoal)
{
	CAI_BaseNPC* first = SpawnGenericNPC("guard", Vector(0, 0, 0), {{"target", "old"}});
	CAI_BaseNPC* second = SpawnGenericNPC("guard", Vector(100, 0, 0), {{"target", "old"}});
	// Shares the guards' name without being a character, so it covers the branch that changes the
	// target only.
	CBaseEntity* marker = Make("info_target", "guard", {{"target", "old"}});
	// The control: its name differs, so both its target and its goal must survive.
	CAI_BaseNPC* other = SpawnGenericNPC("visitor", Vector(200, 0, 0), {{"target", "old"}});
	CBaseEntity* goal = Make("info_target", "goal");
	// Goals are set by hand so that a null goal afterwards can only come from the input.
	for (CAI_BaseNPC* npc : {first, second, other})
		npc->SetGoalEnt(goal);
	CBaseEntity* changer = Make("ai_changetarget", "retarget", {{"target", "guard"}, {"m_iszNewTarget", "new"}});
	Fire(changer, "Activate");
	for (CBaseEntity* entity : {static_cast<CBaseEntity*>(first), static_cast<CBaseEntity*>(second), marker})
		EXPECT_STREQ(STRING(entity->m_target), "new");
	EXPECT_EQ(first->GetGoalEnt(), nullptr);
	EXPECT_EQ(second->GetGoalEnt(), nullptr);
	EXPECT_STREQ(STRING(other->m_target), "old");
	EXPECT_EQ(other->GetGoalEnt(), goal);
}

// Runs each search type over the same three characters, with and without a radius.
TEST_F(RetargetTest, ChangeHintGroupFindsCharactersByNameClassOrGroup)
{
	// With radius 200, the characters at 50 and 60 are in reach and the one at 5000 is not.
	// Searching for "alpha" within 200 therefore moves only nearA: farA is too far and beta has
	// another name.
	CAI_BaseNPC* nearA = SpawnGenericNPC("alpha", Vector(50, 0, 0), {{"hintgroup", "patrol"}});
	CAI_BaseNPC* farA = SpawnGenericNPC("alpha", Vector(5000, 0, 0), {{"hintgroup", "patrol"}});
	CAI_BaseNPC* beta = SpawnGenericNPC("beta", Vector(60, 0, 0), {{"hintgroup", "guard"}});
	struct Case
	{
		const char* type;
		const char* name;
		const char* radius;
		std::string expect[3]; // nearA, farA, beta
	} cases[] = {
		{"0", "alpha", "200", {"moved", "patrol", "guard"}},
		{"0", "alpha", "0", {"moved", "moved", "guard"}},
		{"1", "npc_sample", "200", {"moved", "patrol", "moved"}},
		// By current group at any distance: case does not matter, other groups stay.
		{"2", "PATROL", "0", {"moved", "moved", "guard"}},
		{"2", "patrol", "200", {"moved", "patrol", "guard"}},
	};
	// Gives every changer its own name, since those of earlier cases are not removed in the loop.
	int index = 0;
	for (const Case& c : cases)
	{
		// Earlier cases leave characters in "moved", so the starting groups are restored before
		// each search.
		nearA->SetHintGroup(AllocPooledString("patrol"));
		farA->SetHintGroup(AllocPooledString("patrol"));
		beta->SetHintGroup(AllocPooledString("guard"));
		const std::string name = "changer" + std::to_string(index++);
		CBaseEntity* changer = Make("ai_changehintgroup", name.c_str(),
									{{"SearchType", c.type}, {"SearchName", c.name}, {"Radius", c.radius},
									 {"NewHintGroup", "moved"}});
		Fire(changer, "Activate");
		// Names the failing row, for example "2/PATROL/0", because all rows share the same three
		// expectations.
		const std::string tag = std::string(c.type) + "/" + c.name + "/" + c.radius;
		EXPECT_EQ(Group(nearA), c.expect[0]) << tag;
		EXPECT_EQ(Group(farA), c.expect[1]) << tag;
		EXPECT_EQ(Group(beta), c.expect[2]) << tag;
	}
}
