// Relationships of combat characters: per-entity over per-class over the
// default table, the keep marker, tidying lost entities and the saved form.
#include <gtest/gtest.h>

#include "brodel1/convar/convar.h"
#include "platform/host/cvar/host_cvar.h"
#include "platform/testing/qv_testing.h"
#include "server/animation/combat_test_util.h"
#include "server/animation/relationships.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/saverestore_test_util.h"
#include "server/entry/util.h"
#include "shared/entry/gamesystem.h"

namespace
{
// Each test starts with an asker of class 5, a target of class 9 and a character without a class.
// The table entries set here give the asker fear at priority 7 for the target and liking at
// priority 2 for the classless one.
class RelationshipTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		self = CreateTestCharacter(5);
		target = CreateTestCharacter(9);
		classless = CreateTestCharacter(0);
		// Known default entries, whatever the level's rules put there.
		SetDefaultRelationship(5, 9, D_FR, 7);
		SetDefaultRelationship(5, 0, D_LI, 2);
	}

	CTestCharacter* self = nullptr;
	CTestCharacter* target = nullptr;
	CTestCharacter* classless = nullptr;
};
} // namespace

TEST_F(RelationshipTest, EntityOverridesBeatClassOverridesWhichBeatTheDefault)
{
	EXPECT_EQ(self->Disposition(target), D_FR) << "the default table";
	EXPECT_EQ(self->Priority(target), 7);

	self->AddClassRelationship(9, D_HT, 3);
	EXPECT_EQ(self->Disposition(target), D_HT) << "class over default";
	EXPECT_EQ(self->Priority(target), 3);

	self->AddEntityRelationship(target, D_LI, 1);
	EXPECT_EQ(self->Disposition(target), D_LI) << "entity over class";
	EXPECT_EQ(self->Priority(target), 1);

	// Another entity of the same class still goes by the class override.
	CTestCharacter* sibling = CreateTestCharacter(9);
	// Shows that the entity override is tied to the target's handle and not to its class: the
	// sibling is also class 9 and still gets hate.
	EXPECT_EQ(self->Disposition(sibling), D_HT);

	// A class-0 target never matches a class override, even one for class 0.
	self->AddClassRelationship(0, D_HT, 9);
	EXPECT_EQ(self->Disposition(classless), D_LI) << "the default for class 0";
	EXPECT_EQ(self->Priority(classless), 2);
	// Nor does adding a class-0 override touch the per-entity ones (which carry class 0).
	EXPECT_EQ(self->Disposition(target), D_LI);
	EXPECT_EQ(self->Priority(target), 1);
}

TEST_F(RelationshipTest, NoTargetAndClassesOutsideTheTable)
{
	EXPECT_EQ(self->Disposition(nullptr), D_NU);
	EXPECT_EQ(self->Priority(nullptr), 0);
	// Kept to compare addresses further down: a missing target and a class outside the table must
	// give the very same shared record.
	const Relationship_t* none = self->FindEntityRelationship(nullptr);
	EXPECT_EQ(none->disposition, D_NONE);

	// An asking or target class outside 0..23 reads no table.
	CTestCharacter* stranger = CreateTestCharacter(24);
	EXPECT_EQ(self->Disposition(stranger), D_NONE);
	// Now the asker's class is the bad index while the target's, 9, is good, so the row is tested
	// as well as the column.
	self->m_class = -1;
	EXPECT_EQ(self->Disposition(target), D_NONE);
	EXPECT_EQ(DefaultRelationship(24, 0), none);
	// Both writes must be dropped, one for a bad asking class and one for a bad target class. The
	// read after them shows that the shared empty record was not changed.
	SetDefaultRelationship(24, 0, D_HT, 1);
	SetDefaultRelationship(0, -5, D_HT, 1);
	EXPECT_EQ(DefaultRelationship(24, 0)->disposition, D_NONE);
}

TEST_F(RelationshipTest, AddingAgainUpdatesTheEntryAndTheKeepMarkerKeepsItsPriority)
{
	CRelationshipList& list = self->m_Relationship;
	list.AddEntityRelationship(target, D_HT, DEF_RELATIONSHIP_PRIORITY_KEEP);
	ASSERT_EQ(list.Count(), 1);
	EXPECT_EQ(list[0].priority, 0) << "a new entry with the keep marker starts at 0";

	// The first call sets the priority to 40. The second, with the marker, may change only the
	// disposition, and neither may add an entry.
	list.AddEntityRelationship(target, D_FR, 40);
	list.AddEntityRelationship(target, D_LI, DEF_RELATIONSHIP_PRIORITY_KEEP);
	ASSERT_EQ(list.Count(), 1);
	EXPECT_EQ(list[0].disposition, D_LI);
	EXPECT_EQ(list[0].priority, 40);

	list.AddClassRelationship(12, D_HT, 5);
	list.AddClassRelationship(12, D_FR, DEF_RELATIONSHIP_PRIORITY_KEEP);
	// The class override follows the entity override, so it sits at index 1, and the second class
	// call updates it in place.
	ASSERT_EQ(list.Count(), 2);
	EXPECT_EQ(list[1].disposition, D_FR);
	EXPECT_EQ(list[1].priority, 5);
	EXPECT_FALSE(list[1].entity.IsValid());
}

TEST_F(RelationshipTest, TidyingDropsOverridesOfLostEntitiesOnly)
{
	CTestCharacter* doomed = CreateTestCharacter(9);
	CRelationshipList& list = self->m_Relationship;
	list.AddEntityRelationship(doomed, D_HT, 1);
	list.AddClassRelationship(9, D_LI, 2);
	list.AddEntityRelationship(target, D_FR, 3);
	UTIL_Remove(doomed);
	// The tick lets the removal finish, so that the handle in the list no longer resolves to an
	// entity.
	RunTicks(1);

	ConVar* developer = HostCvar().FindVar("developer");
	// DevMsg at level 2 prints only when developer is at least 2. It goes back to 0 afterwards so
	// that later tests are not affected.
	developer->SetValueInt(2);
	qv::LogCapture log;
	list.RemoveLostEntities();
	developer->SetValueInt(0);
	// Comparing the whole text, not a part of it, shows that exactly one entry was dropped.
	EXPECT_EQ(log.Text(), "Removing relationship for lost entity\n");
	ASSERT_EQ(list.Count(), 2);
	// The list was doomed, class 9, target. Slot 0 is freed and the tail moves into it, leaving
	// target, class 9.
	EXPECT_EQ(list[0].disposition, D_FR) << "the last entry moves into the freed place";
	EXPECT_EQ(list[1].classType, 9);
	EXPECT_EQ(self->Disposition(target), D_FR);
}

TEST_F(RelationshipTest, TheListIsSavedAsACountAndDescribedRecords)
{
	CRelationshipList& list = self->m_Relationship;
	list.AddEntityRelationship(target, D_HT, 11);
	list.AddClassRelationship(12, D_FR, -4);
	// The operations are called directly, so this description serves mainly to give the field the
	// name that Restore's warning prints.
	fielddesc_t field = {
		FIELD_CUSTOM, "m_Relationship", 0, 0,       1, FDESC_SAVE, nullptr, CRelationshipList::SaveRestoreOps(),
		nullptr,      nullptr,          0, nullptr, 0, 0.0f};
	SaveRestoreFieldInfo_t from = {&list, self, &field};
	ASSERT_FALSE(CRelationshipList::SaveRestoreOps()->IsEmpty(from));

	CRecordingSaveRestore buffer;
	CRelationshipList::SaveRestoreOps()->Save(from, &buffer);
	// The count, then per record its name and the four described fields.
	ASSERT_EQ(buffer.records.size(), 11u);
	// Record 0 is the count. Each entry then takes five records, its name and four fields, so the
	// first fills 1 to 5, the second 6 to 10, and the total is 1 + 2 * 5 = 11.
	EXPECT_EQ(buffer.records[1].name, "Relationship_t");
	EXPECT_EQ(buffer.records[2].name, "entity");
	EXPECT_EQ(buffer.records[5].name, "priority");

	CRelationshipList restored;
	SaveRestoreFieldInfo_t to = {&restored, self, &field};
	CRelationshipList::SaveRestoreOps()->Restore(to, &buffer);
	ASSERT_EQ(restored.Count(), 2);
	// Found by the target's handle, which shows that the entity reference survived the save. The
	// asking class 5 plays no part, because an override answers before the default table is
	// reached.
	EXPECT_EQ(restored.GetRelationshipDisposition(5, target), D_HT);
	EXPECT_EQ(restored.GetRelationshipPriority(5, target), 11);
	EXPECT_EQ(restored[1].classType, 12);
	EXPECT_EQ(restored[1].priority, -4);

	// A damaged count restores nothing.
	CRecordingSaveRestore damaged;
	// The list still holds the two records restored above, so ending at 0 shows that a bad count
	// also clears what was there.
	int bad = -7;
	damaged.WriteInt(&bad, 1);
	qv::LogCapture log;
	CRelationshipList::SaveRestoreOps()->Restore(to, &damaged);
	EXPECT_EQ(restored.Count(), 0);
	EXPECT_TRUE(log.Contains("Bad relationship count -7")) << log.Text();
}

TEST_F(RelationshipTest, TheDefaultTableIsFreedAtShutdownAndMadeAgainEmpty)
{
	// The fixture's own writes do not create the table, so its being here means that something in
	// the level's start already did.
	ASSERT_TRUE(DefaultRelationshipsExist());
	DefaultRelationshipsCleanupSystem()->Shutdown();
	EXPECT_FALSE(DefaultRelationshipsExist());
	// Writing needs the table; reading makes it, all zero.
	SetDefaultRelationship(5, 9, D_HT, 1);
	EXPECT_FALSE(DefaultRelationshipsExist());
	// This read makes a new table. D_NONE shows that neither the fixture's D_FR nor the D_HT
	// written while there was no table is in it.
	EXPECT_EQ(self->Disposition(target), D_NONE);
	EXPECT_TRUE(DefaultRelationshipsExist());
	// 23 is the last class the table holds, so this reads from its final row.
	EXPECT_EQ(DefaultRelationship(23, 1)->disposition, D_NONE);
}
