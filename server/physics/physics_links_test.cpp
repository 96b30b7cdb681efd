#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brodel1/math/collision.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "shared/physics/entity_links.h"

namespace
{
// Records its touch callbacks as "tag:start:other", "tag:touch:other", "tag:end:other".
class CTouchRecorder : public CBaseEntity
{
public:
	QV_CLASS(CTouchRecorder, CBaseEntity);
	void StartTouch(CBaseEntity* other) override { Record("start", other); }
	void Touch(CBaseEntity* other) override { Record("touch", other); }
	void EndTouch(CBaseEntity* other) override { Record("end", other); }
	void Record(const char* what, CBaseEntity* other)
	{
		EntityEvents().push_back(m_tag + ":" + what + ":" + static_cast<CTouchRecorder*>(other)->m_tag);
	}
	std::string m_tag;
};

CTouchRecorder* Recorder(const char* tag, int solid, int flags)
{
	CTouchRecorder* e = static_cast<CTouchRecorder*>(CreateEntityByName("test_touch_recorder"));
	e->m_tag = tag;
	e->SetSolid(solid);
	e->SetSolidFlags(flags);
	return e;
}

class PhysicsLinksTest : public EntityLevelTest
{
};

using Events = std::vector<std::string>;
} // namespace
QV_ENTITY_FACTORY(test_touch_recorder, CTouchRecorder);

TEST_F(PhysicsLinksTest, TriggerAndSolidTouchUntilTheirStampsGoStale)
{
	CTouchRecorder* trigger = Recorder("trigger", SHAPE_BBOX, SOLIDF_NOT_SOLID | SOLIDF_TRIGGER);
	CTouchRecorder* solid = Recorder("solid", SHAPE_BBOX, 0);
	const int linksBefore = TouchLinksInUse();

	trigger->PhysicsTouchPair(solid, TraceResult());
	// Only the trigger's link starts a touch; the solid's link to a trigger just exists.
	EXPECT_EQ(EntityEvents(), (Events{"trigger:start:solid", "trigger:touch:solid"}));
	EXPECT_EQ(TouchLinksInUse(), linksBefore + 2);
	EXPECT_TRUE(trigger->IsCurrentlyTouching());
	EXPECT_TRUE(solid->IsCurrentlyTouching());

	// Refreshed in the same pass: Touch again on both sides, nothing ends.
	EntityEvents().clear();
	trigger->PhysicsTouchPair(solid, TraceResult());
	EXPECT_EQ(EntityEvents(), (Events{"trigger:touch:solid", "solid:touch:trigger"}));
	trigger->PhysicsCheckUntouch();
	EXPECT_EQ(EntityEvents().size(), 2u);

	// The trigger moves on and is not refreshed: one EndTouch, both lists gone.
	EntityEvents().clear();
	trigger->SetCheckUntouch(true);
	EXPECT_TRUE(trigger->IsEFlagSet(EFLAG_CHECK_UNTOUCH));
	trigger->PhysicsCheckUntouch();
	EXPECT_EQ(EntityEvents(), (Events{"trigger:end:solid"}));
	EXPECT_FALSE(trigger->IsEFlagSet(EFLAG_CHECK_UNTOUCH));
	EXPECT_FALSE(trigger->IsCurrentlyTouching());
	EXPECT_EQ(TouchLinksInUse(), linksBefore);
	// The solid's emptied list outlives the trigger's walk and goes at its own check.
	solid->PhysicsCheckUntouch();
	EXPECT_FALSE(solid->IsCurrentlyTouching());
	EXPECT_EQ(EntityEvents().size(), 1u);
}

TEST_F(PhysicsLinksTest, PureTriggersNeverLinkAndASurvivorEndsItsTouchWithTheRemoved)
{
	CTouchRecorder* a = Recorder("a", SHAPE_BBOX, SOLIDF_NOT_SOLID | SOLIDF_TRIGGER);
	CTouchRecorder* b = Recorder("b", SHAPE_NONE, SOLIDF_TRIGGER);
	a->PhysicsTouchPair(b, TraceResult());
	EXPECT_FALSE(a->IsCurrentlyTouching());
	EXPECT_TRUE(EntityEvents().empty());

	CTouchRecorder* solid = Recorder("solid", SHAPE_BBOX, 0);
	CTouchRecorder* other = Recorder("other", SHAPE_BBOX, 0);
	solid->PhysicsTouchPair(other, TraceResult());
	EntityEvents().clear();
	const int links = TouchLinksInUse();
	UTIL_Remove(solid);
	gEntList.CleanupDeleteList();
	// The survivor ends its touch while the removed entity is still whole.
	EXPECT_EQ(EntityEvents(), (Events{"other:end:solid"}));
	EXPECT_EQ(TouchLinksInUse(), links - 2);
	other->PhysicsCheckUntouch();
	EXPECT_FALSE(other->IsCurrentlyTouching());
}

TEST_F(PhysicsLinksTest, GroundLinks)
{
	CTouchRecorder* floor = Recorder("floor", SHAPE_BBOX, 0);
	CTouchRecorder* crate = Recorder("crate", SHAPE_BBOX, 0);
	CTouchRecorder* shelf = Recorder("shelf", SHAPE_BBOX, 0);
	const int before = GroundLinksInUse();

	crate->SetGroundEntity(floor);
	EXPECT_TRUE(crate->GetFlags() & FL_ONGROUND);
	EXPECT_TRUE(floor->HasDataObjectType(GROUNDLINK));
	crate->SetGroundEntity(floor);
	EXPECT_EQ(GroundLinksInUse(), before + 1);

	crate->SetGroundEntity(shelf);
	EXPECT_FALSE(floor->HasDataObjectType(GROUNDLINK));
	EXPECT_TRUE(shelf->HasDataObjectType(GROUNDLINK));
	EXPECT_TRUE(crate->GetFlags() & FL_ONGROUND);

	crate->SetGroundEntity(nullptr);
	EXPECT_FALSE(crate->GetFlags() & FL_ONGROUND);
	EXPECT_FALSE(shelf->HasDataObjectType(GROUNDLINK));
	EXPECT_EQ(GroundLinksInUse(), before);

	// Removing what an entity stands on frees the links; the stander notices at its next move.
	crate->SetGroundEntity(floor);
	CBaseEntity::PhysicsRemoveAllGroundLinks(floor);
	EXPECT_FALSE(floor->HasDataObjectType(GROUNDLINK));
	EXPECT_EQ(GroundLinksInUse(), before);
}

TEST_F(PhysicsLinksTest, CreatingAKindWithoutAnInstantiatorMarksItAndMakesNothing)
{
	CTouchRecorder* box = Recorder("box", SHAPE_BBOX, 0);
	void* first = box->CreateDataObject(STEPSIMULATION);
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(box->CreateDataObject(STEPSIMULATION), first) << "made once";
	// Kind 31 has no instantiator: its bit is set first and nothing is made or found.
	EXPECT_EQ(box->CreateDataObject(31), nullptr);
	EXPECT_TRUE(box->HasDataObjectType(31));
	EXPECT_EQ(box->GetDataObject(31), nullptr);
	box->DestroyDataObject(31);
	EXPECT_FALSE(box->HasDataObjectType(31));
	// Kinds outside the mask have no bit to set.
	for (int kind : {-1, 32})
	{
		EXPECT_EQ(box->CreateDataObject(kind), nullptr) << kind;
		EXPECT_FALSE(box->HasDataObjectType(kind)) << kind;
	}
	EXPECT_EQ(box->GetDataObject(STEPSIMULATION), first);
	box->DestroyDataObject(STEPSIMULATION);
	EXPECT_FALSE(box->HasDataObjectType(STEPSIMULATION));
}
