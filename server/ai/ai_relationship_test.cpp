// "ai_relationship": apply, re-apply to newcomers while active, and revert to
// what the first pair felt before.
#include <gtest/gtest.h>

#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_test_util.h"
#include "server/animation/relationships.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"

namespace
{
// Spawns named NPCs and a relationship entity called "calm" that asks for disposition 3, seen in
// the tests as D_LI, at rank 7.
class AIRelationshipEntityTest : public EntityLevelTest
{
protected:
	CAI_BaseNPC* SpawnNPC(const char* name, const Vector& origin) { return SpawnGenericNPC(name, origin); }
	CBaseEntity* SpawnRelationship(const char* subject, const char* target, const char* radius = "0",
								   const char* reciprocal = "0")
	{
		CBaseEntity* entity = CreateEntityByName("ai_relationship");
		entity->KeyValue("targetname", "calm");
		// A null argument leaves the key unset, which is how the missing key cases are made.
		if (subject)
			entity->KeyValue("subject", subject);
		if (target)
			entity->KeyValue("target", target);
		entity->KeyValue("disposition", "3");
		entity->KeyValue("rank", "7");
		entity->KeyValue("radius", radius);
		entity->KeyValue("reciprocal", reciprocal);
		// Comes after the keys, because Spawn checks the subject and the target.
		DispatchSpawn(entity);
		return entity;
	}
	void Fire(CBaseEntity* entity, const char* input)
	{
		variant_t none;
		// Goes in by input name, so the entity's input table is exercised along with the handler.
		entity->AcceptInput(input, nullptr, nullptr, none, 0);
	}
};
} // namespace

TEST_F(AIRelationshipEntityTest, MissingKeysRemoveTheEntityWithTheirMessage)
{
	struct Case
	{
		const char* subject;
		const char* target;
		const char* message;
	} cases[] = {
		{nullptr, "clerk", "ai_relationship 'calm' with no subject specified, removing."},
		{"guard", nullptr, "ai_relationship 'calm' with no target specified, removing."},
	};
	for (const Case& c : cases)
	{
		// Raised before the spawn, since the message is a developer warning printed from Spawn.
		DeveloperLevel developer(1);
		qv::LogCapture log;
		CBaseEntity* entity = SpawnRelationship(c.subject, c.target);
		EXPECT_TRUE(log.Contains(c.message)) << log.Text();
		// The entity is only marked at this point, so its pointer can still be used.
		EXPECT_TRUE(entity->IsMarkedForDeletion()) << c.message;
	}
}

TEST_F(AIRelationshipEntityTest, ApplyRevertAndNewcomersWhileActive)
{
	CAI_BaseNPC* guard = SpawnNPC("guard", Vector(0, 0, 0));
	CAI_BaseNPC* clerk = SpawnNPC("clerk", Vector(50, 0, 0));
	// Gives the first pair values that differ from both the default and the wanted ones, so the
	// revert can be told apart from a reset.
	guard->AddEntityRelationship(clerk, D_HT, 2);
	// The trailing stars let guard2 and guard3 match later on.
	CBaseEntity* calm = SpawnRelationship("guard*", "clerk*");

	// The revert message is printed at level 2; at a lower level its absence below would prove
	// nothing.
	DeveloperLevel developer(2);
	qv::LogCapture log;
	Fire(calm, "RevertRelationship");
	EXPECT_FALSE(log.Contains("cannot revert")) << "an inactive entity ignores a revert";

	Fire(calm, "ApplyRelationship");
	EXPECT_EQ(guard->GetRelationshipDisposition(clerk), D_LI);
	EXPECT_EQ(guard->GetRelationshipPriority(clerk), 7);
	EXPECT_EQ(clerk->GetRelationshipDisposition(guard), D_NU) << "not reciprocal";

	// No input is fired here: the spawn itself reaches the active entity, which runs its pass
	// again.
	CAI_BaseNPC* guard2 = SpawnNPC("guard2", Vector(0, 50, 0));
	EXPECT_EQ(guard2->GetRelationshipDisposition(clerk), D_LI) << "a newcomer is given it while active";

	// By now guard holds D_LI at rank 7. If this second apply recorded values again, the revert
	// would hand those back instead of D_HT at 2.
	Fire(calm, "ApplyRelationship");
	Fire(calm, "RevertRelationship");
	EXPECT_EQ(guard->GetRelationshipDisposition(clerk), D_HT) << "the first pair's values, kept over a second apply";
	EXPECT_EQ(guard->GetRelationshipPriority(clerk), 2);
	// guard2 never hated the clerk on its own account.
	EXPECT_EQ(guard2->GetRelationshipDisposition(clerk), D_HT) << "every pair gets the first pair's values";

	// Its name still matches "guard*", but the entity stopped listening with the revert, so the
	// default D_NU stays.
	CAI_BaseNPC* guard3 = SpawnNPC("guard3", Vector(0, -50, 0));
	EXPECT_EQ(guard3->GetRelationshipDisposition(clerk), D_NU) << "nothing after a revert";
}

TEST_F(AIRelationshipEntityTest, RadiusSkipsFarSubjectsAndReciprocalFollowsOnlyChanges)
{
	// The relationship entity is given no origin, so distances count from zero: 50 is inside the
	// radius of 100 and 150 is outside.
	CAI_BaseNPC* near = SpawnNPC("guard_near", Vector(50, 0, 0));
	CAI_BaseNPC* far = SpawnNPC("guard_far", Vector(150, 0, 0));
	CAI_BaseNPC* clerk = SpawnNPC("clerk", Vector(0, 0, 0));
	// The far guard also matches the targets: out of reach it is skipped, not a target.
	CBaseEntity* calm = SpawnRelationship("guard*", "*", "100", "1");
	near->AddEntityRelationship(clerk, D_LI, 7); // already as wanted
	Fire(calm, "ApplyRelationship");
	// The near guard already has D_LI at 7, so the pair is skipped before the reciprocal step.
	EXPECT_EQ(clerk->GetRelationshipDisposition(near), D_NU) << "no change, so no reciprocal entry";
	// Out of reach, the far guard is not a subject and keeps its default.
	EXPECT_EQ(far->GetRelationshipDisposition(clerk), D_NU);
	EXPECT_EQ(near->GetRelationshipDisposition(far), D_NU) << "the far guard is no target either";
}

TEST_F(AIRelationshipEntityTest, ReciprocalGivesTheTargetTheSameFeeling)
{
	CAI_BaseNPC* guard = SpawnNPC("guard", Vector(0, 0, 0));
	CAI_BaseNPC* clerk = SpawnNPC("clerk", Vector(50, 0, 0));
	// Radius "0" sets no limit, and "1" turns the reciprocal entry on.
	CBaseEntity* calm = SpawnRelationship("guard", "clerk", "0", "1");
	Fire(calm, "ApplyRelationship");
	EXPECT_EQ(guard->GetRelationshipDisposition(clerk), D_LI);
	EXPECT_EQ(clerk->GetRelationshipDisposition(guard), D_LI);
	// The rank is passed on as well as the disposition.
	EXPECT_EQ(clerk->GetRelationshipPriority(guard), 7);
}

TEST_F(AIRelationshipEntityTest, EmptySetsAndARevertBeforeAnyPairOnlyReport)
{
	// With only a clerk present the target list is filled and the subject list is empty, so the
	// message must be the one about subjects.
	SpawnNPC("clerk", Vector(0, 0, 0));
	CBaseEntity* calm = SpawnRelationship("nobody", "clerk");
	DeveloperLevel developer(2);
	qv::LogCapture log;
	Fire(calm, "ApplyRelationship");
	EXPECT_TRUE(log.Contains("ai_relationship 'calm' finds no subject(s) called: nobody")) << log.Text();
	// The apply found no pair but still made the entity active. That is why this revert gets as
	// far as its message, while one on an inactive entity stays silent.
	Fire(calm, "RevertRelationship");
	EXPECT_TRUE(log.Contains("ai_relationship cannot revert changes before they are applied!")) << log.Text();
}
