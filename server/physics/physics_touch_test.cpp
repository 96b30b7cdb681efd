// Touches made by the host's notices as entities move: every StartTouch gets
// exactly one EndTouch, whichever side moves or goes away.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "brodel1/interface/interface.h"
#include "brodel1/math/collision.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/server_game_entities.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "server/entity/entitylist.h"
#include "server/entry/util.h"
#include "shared/physics/entity_links.h"
#include "server/physics/physics_test_util.h"

namespace
{
using Events = std::vector<std::string>;

int Count(const std::string& event)
{
	const Events& events = EntityEvents();
	return static_cast<int>(std::count(events.begin(), events.end(), event));
}

// The touch starts and ends only.
Events StartsAndEnds()
{
	Events out;
	for (const std::string& e : EntityEvents())
	{
		if (e.find(":start:") != std::string::npos || e.find(":end:") != std::string::npos)
			out.push_back(e);
	}
	return out;
}

// Live touch links (an emptied list may stay until the entity's own untouch check).
int LinkCount(CBaseEntity* entity)
{
	int count = 0;
	PhysicsForEachTouchLink(
		entity, [](CBaseEntity*, void* c) { ++*static_cast<int*>(c); }, &count);
	return count;
}

class TouchTest : public EntityLevelTest
{
protected:
	// A trigger volume 64 units wide at the origin.
	CMoverEntity* Trigger(const Vector& origin = Vector(0, 0, 0))
	{
		return CreateMover("trigger", origin, SOLIDF_TRIGGER | SOLIDF_NOT_SOLID, 32.0f);
	}
	// A solid box flying along +x at 1000 units a second.
	CMoverEntity* Flyer(const Vector& origin)
	{
		CMoverEntity* flyer = CreateMover("flyer", origin, 0, 4.0f);
		flyer->SetMoveType(MOVETYPE_FLY);
		flyer->SetAbsVelocity(Vector(1000, 0, 0));
		return flyer;
	}
};
} // namespace

TEST_F(TouchTest, ASolidFlyingThroughATriggerStartsAndEndsOnce)
{
	CMoverEntity* trigger = Trigger();
	Flyer(Vector(-100, 0, 20));
	int notices = TestHost().Engine().m_touchNotices;
	RunTicks(20);
	EXPECT_GT(TestHost().Engine().m_touchNotices, notices);
	// Only the trigger starts a touch: the flyer's link to a trigger just exists.
	EXPECT_EQ(StartsAndEnds(), (Events{"trigger:start:flyer", "trigger:end:flyer"}));
	// Each refresh while inside touches both sides again.
	EXPECT_GE(Count("trigger:touch:flyer"), 2);
	EXPECT_GE(Count("flyer:touch:trigger"), 1);
	EXPECT_EQ(LinkCount(trigger), 0);
}

TEST_F(TouchTest, AMovingTriggerFindsTheSolidsItPasses)
{
	// The trigger rides on a carrier; as a child it is simulated while it has a think scheduled.
	CMoverEntity* carrier = CreateMover("carrier", Vector(-200, 0, 0), SOLIDF_NOT_SOLID);
	carrier->SetMoveType(MOVETYPE_NOCLIP);
	carrier->SetAbsVelocity(Vector(1000, 0, 0));
	CMoverEntity* trigger = Trigger(Vector(-200, 0, 0));
	trigger->SetParent(carrier);
	trigger->SetThink(&CTestEntity::ThinkA);
	trigger->SetNextThink(1000.0f);
	CreateMover("crate", Vector(0, 0, 16), 0, 4.0f);
	RunTicks(30);
	EXPECT_EQ(StartsAndEnds(), (Events{"trigger:start:crate", "trigger:end:crate"}));
}

TEST_F(TouchTest, ATouchEndsOnceWhenEitherSideIsRemovedInside)
{
	struct Row
	{
		bool removeTrigger;
		Events expected;
	};
	// The survivor ends its touch with the removed one; a removed trigger gets no
	// EndTouch of its own, as it is going away.
	const Row rows[] = {
		{false, Events{"trigger:start:flyer", "trigger:end:flyer"}},
		{true, Events{"trigger:start:flyer"}},
	};
	for (const Row& row : rows)
	{
		EntityEvents().clear();
		CMoverEntity* trigger = Trigger();
		CMoverEntity* flyer = Flyer(Vector(-50, 0, 20));
		flyer->SetAbsVelocity(Vector(100, 0, 0));
		RunTicks(15);
		ASSERT_TRUE(flyer->IsCurrentlyTouching());
		UTIL_Remove(row.removeTrigger ? static_cast<CBaseEntity*>(trigger) : flyer);
		RunTicks(3);
		EXPECT_EQ(StartsAndEnds(), row.expected) << row.removeTrigger;
		CMoverEntity* survivor = row.removeTrigger ? flyer : trigger;
		EXPECT_EQ(LinkCount(survivor), 0);
		UTIL_Remove(survivor);
		RunTicks(1);
	}
}

TEST_F(TouchTest, PairsThatNeverLinkAndLinksThePhysicsEventsKeep)
{
	CMoverEntity* a = CreateMover("a", Vector(0, 0, 0), SOLIDF_TRIGGER | SOLIDF_NOT_SOLID);
	CMoverEntity* b = CreateMover("b", Vector(0, 0, 0), SOLIDF_TRIGGER | SOLIDF_NOT_SOLID);
	CMoverEntity* solid = CreateMover("solid", Vector(0, 0, 0));
	CMoverEntity* child = CreateMover("child", Vector(0, 0, 0));
	CMoverEntity* ghost = CreateMover("ghost", Vector(0, 0, 0));
	child->SetParent(solid);
	ghost->AddFlag(FL_DONTTOUCH);
	TraceResult trace;
	a->PhysicsTouchPair(b, trace);         // two pure triggers
	solid->PhysicsTouchPair(child, trace); // a parent and its child
	solid->PhysicsTouchPair(ghost, trace); // one that takes part in no touches
	solid->PhysicsTouchPair(solid, trace);
	EXPECT_TRUE(EntityEvents().empty());
	EXPECT_FALSE(solid->IsCurrentlyTouching());

	// Two solids: both start. A link the physics events keep survives the untouch
	// check, touching again each time, until the events remove it.
	CMoverEntity* other = CreateMover("other", Vector(0, 0, 0));
	solid->PhysicsTouchPairEventDriven(other, trace);
	EXPECT_EQ(EntityEvents(),
			  (Events{"solid:start:other", "solid:touch:other", "other:start:solid", "other:touch:solid"}));
	EntityEvents().clear();
	solid->SetCheckUntouch(true);
	solid->PhysicsCheckUntouch();
	EXPECT_EQ(EntityEvents(), (Events{"solid:touch:other"}));
	PhysicsNotifyUntouch(other, solid);
	EXPECT_EQ(EntityEvents(), (Events{"solid:touch:other", "solid:end:other"}));
}

TEST_F(TouchTest, LinkPoolsRunOutQuietlyAndRecover)
{
	CMoverEntity* hub = CreateMover("hub", Vector(0, 0, 0));
	hub->m_recordTouch = false;
	std::vector<CMoverEntity*> others;
	const int before = TouchLinksInUse();
	for (int i = 0; i < 300; ++i)
	{
		others.push_back(CreateMover("spoke", Vector(0, 0, 0)));
		others.back()->m_recordTouch = false;
		hub->PhysicsTouchPair(others.back(), TraceResult());
	}
	ASSERT_EQ(before, 0);
	EXPECT_EQ(TouchLinksInUse(), 512);
	CBaseEntity::PhysicsRemoveAllTouchLinks(hub);
	EXPECT_EQ(TouchLinksInUse(), before);
	EXPECT_EQ(hub->touchStamp, 0);
}

TEST_F(TouchTest, DataObjectsAndPositionWatchers)
{
	CMoverEntity* e = CreateMover("e", Vector(0, 0, 0));
	void* first = e->CreateDataObject(MODELWIDTHSCALE);
	EXPECT_EQ(e->CreateDataObject(MODELWIDTHSCALE), first);
	EXPECT_EQ(e->GetDataObject(MODELWIDTHSCALE), first);
	EXPECT_EQ(static_cast<ModelWidthScale*>(first)->m_flModelWidthScaleGoal, 0.0f);
	e->DestroyDataObject(MODELWIDTHSCALE);
	EXPECT_FALSE(e->HasDataObjectType(MODELWIDTHSCALE));
	e->DestroyDataObject(MODELWIDTHSCALE);
	EXPECT_EQ(e->GetDataObject(40), nullptr);

	struct CWatcher : public CMoverEntity, public IPositionWatcher
	{
		void OnWatchedEntityMoved(CBaseEntity* moved) override { ++calls; }
		int calls = 0;
	};
	auto* watcher = new CWatcher;
	watcher->PostConstructor("test_watcher");
	CMoverEntity* notAWatcher = CreateMover("plain", Vector(0, 0, 0));
	WatchPosition(watcher, e);
	WatchPosition(watcher, e);
	WatchPosition(notAWatcher, e);
	e->SetAbsOrigin(Vector(5, 0, 0));
	e->SetLocalOrigin(Vector(6, 0, 0));
	e->GetAbsOrigin();
	EXPECT_EQ(watcher->calls, 1);

	// A watcher that is gone is dropped at the next notice.
	UTIL_Remove(watcher);
	gEntList.CleanupDeleteList();
	e->SetLocalOrigin(Vector(7, 0, 0));
	e->GetAbsOrigin();
	StopWatchingPosition(notAWatcher, e);
}

TEST_F(TouchTest, TheEngineFreesAnEdictsEntityAndItsTouchesEnd)
{
	auto* ents = static_cast<IServerGameEntities*>(CreateInterface(QV_VERSION_SERVER_GAME_ENTS, nullptr));
	ASSERT_NE(ents, nullptr);
	CMoverEntity* trigger = Trigger();
	CMoverEntity* crate = CreateMover("crate", Vector(0, 0, 0), 0, 4.0f);
	EXPECT_EQ(ents->EdictToBaseEntity(crate->edict()), crate);
	EXPECT_EQ(ents->BaseEntityToEdict(crate), crate->edict());
	EXPECT_EQ(ents->EdictToBaseEntity(nullptr), nullptr);
	ents->MarkEntitiesAsTouching(trigger->edict(), crate->edict());
	EHANDLE handle = crate;
	ents->FreeContainingEntity(crate->edict());
	EXPECT_EQ(handle.Get(), nullptr);
	EXPECT_EQ(StartsAndEnds(), (Events{"trigger:start:crate", "trigger:end:crate"}));
	EXPECT_EQ(LinkCount(trigger), 0);
}
