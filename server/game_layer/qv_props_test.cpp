// The minigame props under the host: darts stick, the golf ball sleeps after its
// time, trash can be renamed out of the count, and no damage touches them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/engine/physics_engine.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/takedamageinfo.h"
#include "server/game_layer/gamelayer_test_util.h"
#include "server/game_layer/qv_props.h"
#include "server/physics/physics_collision.h"
#include "server/world/world.h"
#include "shared/entity/entity_consts.h"

namespace
{
class OfficePropsTest : public GameLayerTest
{
protected:
	// Gives null both when the prop could not be made and when it is not a T, so each test asserts
	// the result before using it. The owner is m_probe throughout.
	template <class T> T* Prop(const char* className, const Vector& origin)
	{
		return dynamic_cast<T*>(QV_CreateMinigameProp(className, origin, QAngle(0, 0, 0), m_probe));
	}
};
} // namespace

// The damage is tried twice for the physics props, once straight into OnTakeDamage for its return
// value and once through TakeDamage, the normal way in, to see that health stays the same.
TEST_F(OfficePropsTest, EachPropHasItsModelAndOwnerAndTakesNoDamage)
{
	struct Row
	{
		const char* className;
		const char* model;
		bool physics;
	} rows[] = {{"QV_DartProp", "models/Quorvane/phy_dart.mdl", true},
				{"QV_GolfBall", "models/Quorvane/phy_golfball.mdl", true},
				{"QV_TrashProp", "models/Quorvane/phy_trashball.mdl", true},
				{"QV_HammerProp", "models/Quorvane/phy_sledge.mdl", false}};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.className);
		CBaseEntity* prop = Prop<CBaseEntity>(row.className, Vector(0, 0, 64));
		ASSERT_NE(prop, nullptr);
		EXPECT_STREQ(STRING(prop->GetModelName()), row.model);
		EXPECT_GT(prop->GetModelIndex(), 0);
		EXPECT_EQ(prop->GetOwnerEntity(), m_probe);
		EXPECT_EQ(prop->VPhysicsGetObject() != nullptr, row.physics);
		// The hammer is no physics prop and has no damage override, so its checks end here.
		if (!row.physics)
			continue;
		const int health = prop->GetHealth();
		CTakeDamageInfo blast(m_probe, m_probe, Vector(0, 0, 5000), prop->GetAbsOrigin(), 1000.0f, DMG_BLAST);
		EXPECT_EQ(prop->OnTakeDamage(blast), 0);
		prop->TakeDamage(blast);
		EXPECT_EQ(prop->GetHealth(), health);
		EXPECT_FALSE(prop->IsMarkedForDeletion());
	}
}

TEST_F(OfficePropsTest, ADartSticksToWhatItHitsAndThenIgnoresCollisions)
{
	// Dropped onto the floor: it stops where it lands, the world it hit its parent.
	QVDartProp* dart = Prop<QVDartProp>("QV_DartProp", Vector(0, 0, 40));
	ASSERT_NE(dart, nullptr);
	// Two seconds leave ample time for a fall of 40 units, the collision and the update that
	// freezes the dart.
	RunFor(2.0f);
	EXPECT_TRUE(dart->IsStuck());
	EXPECT_EQ(dart->GetMoveType(), MOVETYPE_NONE);
	ASSERT_NE(GetWorldEntity(), nullptr);
	// The floor belongs to the world entity, so the world is the other half of the collision pair
	// and becomes the parent.
	EXPECT_EQ(dart->GetParent(), static_cast<CBaseEntity*>(GetWorldEntity()));
	EXPECT_LT(dart->GetAbsOrigin().z, 2.0f);
	const Vector rest = dart->GetAbsOrigin();

	// A hit on a crate: the crate becomes its parent and carries it.
	auto* crate = dynamic_cast<QVTrashProp*>(QV_CreateMinigameProp("QV_TrashProp", Vector(100, 0, 40), QAngle(), nullptr));
	// The dart starts 20 units above the crate, so the hit can be made by hand below without
	// waiting for a real one.
	QVDartProp* second = Prop<QVDartProp>("QV_DartProp", Vector(100, 0, 60));
	ASSERT_TRUE(crate && second);
	// The dart is in slot 0 and is told index 0, so it must take slot 1, the crate, as its parent.
	gamevcollisionevent_t onCrate;
	onCrate.pEntities[0] = second;
	onCrate.pEntities[1] = crate;
	onCrate.pObjects[0] = second->VPhysicsGetObject();
	onCrate.pObjects[1] = crate->VPhysicsGetObject();
	second->VPhysicsCollision(0, &onCrate);
	// The collision only sets the pending flag; it takes this tick to make the dart stuck.
	RunTicks(1);
	ASSERT_TRUE(second->IsStuck());
	EXPECT_EQ(second->GetParent(), crate);
	// The offset is measured after the dart has stopped. If the crate moves to (200, 50, 4) and
	// the dart is truly its child, the difference between the two origins stays as it was.
	const Vector offset = second->GetAbsOrigin() - crate->GetAbsOrigin();
	const Vector moved(200, 50, 4);
	crate->Teleport(&moved, nullptr, nullptr);
	EXPECT_LT((second->GetAbsOrigin() - crate->GetAbsOrigin() - offset).Length(), 0.01f);

	// Once stuck, a collision changes nothing.
	gamevcollisionevent_t hit;
	// The first dart already lies on the floor. If its stuck flag did not end the call early, the
	// crate would replace the world as its parent.
	hit.pEntities[0] = dart;
	hit.pEntities[1] = crate;
	hit.pObjects[0] = dart->VPhysicsGetObject();
	hit.pObjects[1] = crate->VPhysicsGetObject();
	dart->VPhysicsCollision(0, &hit);
	EXPECT_EQ(dart->GetParent(), static_cast<CBaseEntity*>(GetWorldEntity()));
	EXPECT_EQ(dart->GetAbsOrigin(), rest);
}

// The ball is never allowed to come to rest by itself, so each sleep seen here comes from the
// think's own limit. Sleeps fall about eleven seconds apart, near 11 and 22, which gives at least
// two in the 30 seconds simulated.
TEST_F(OfficePropsTest, AGolfBallRollsForElevenSecondsAtMost)
{
	QVGolfBall* ball = Prop<QVGolfBall>("QV_GolfBall", Vector(0, 0, 3));
	ASSERT_NE(ball, nullptr);
	IPhysicsObject* sphere = ball->VPhysicsGetObject();
	ASSERT_NE(sphere, nullptr);
	EXPECT_FLOAT_EQ(sphere->GetSphereRadius(), 3.0f);
	EXPECT_FLOAT_EQ(sphere->GetMass(), 1.0f);
	EXPECT_TRUE(sphere->GetGameFlags() & 0x800);
	EXPECT_EQ(ball->GetMoveType(), MOVETYPE_VPHYSICS);
	EXPECT_STREQ(ball->GetClassname(), "QV_GolfBall");

	// The player pushes it every tick; the think still puts it to sleep.
	float most = 0.0f;
	int sleeps = 0;
	bool wasAsleep = false;
	// The loop is counted in ticks so that it covers 30 seconds at whatever tick interval the host
	// uses.
	for (int tick = 0; tick < static_cast<int>(30.0f / g_engineGlobals->interval_per_tick); ++tick)
	{
		if (!sphere->IsAsleep())
		{
			Vector push(50, 0, 0);
			sphere->SetVelocity(&push, nullptr);
		}
		else if (!wasAsleep)
			++sleeps;
		wasAsleep = sphere->IsAsleep();
		if (wasAsleep)
		{
			EXPECT_TRUE(ball->IsAsleepForClient());
			ball->Wake();
			EXPECT_FALSE(ball->IsAsleepForClient());
			// The ball has just been woken, so the next time it is found asleep must count as a
			// new sleep.
			wasAsleep = false;
		}
		RunTicks(1);
		// Read after each tick. The think that reaches eleven resets the count before it returns,
		// so ten is the highest value that can be seen.
		most = std::max(most, ball->AwakeSeconds());
	}
	EXPECT_LE(most, 10.0f) << "the count is reset when it passes ten";
	EXPECT_GE(sleeps, 2);
}

TEST_F(OfficePropsTest, AGolfBallWithoutASphereHasNoPhysicsAndNothingHappens)
{
	HostConsole().ExecuteLine("host_physics_refuse_spheres 1");
	QVGolfBall* ball = Prop<QVGolfBall>("QV_GolfBall", Vector(0, 0, 40));
	ASSERT_NE(ball, nullptr);
	EXPECT_EQ(ball->VPhysicsGetObject(), nullptr);
	// With no physics object this returns at once. The thinks in the next three seconds do the
	// same, which leaves the flag false and the count at zero.
	ball->Wake();
	RunFor(3.0f);
	EXPECT_FALSE(ball->IsAsleepForClient());
	EXPECT_EQ(ball->AwakeSeconds(), 0.0f);

	// The refusal was for one sphere only.
	QVGolfBall* next = Prop<QVGolfBall>("QV_GolfBall", Vector(0, 0, 40));
	ASSERT_NE(next, nullptr);
	EXPECT_NE(next->VPhysicsGetObject(), nullptr);
}

// The renamed ball must be the same entity going on as before, not a new one: the same physics
// object, the same model, and still falling.
TEST_F(OfficePropsTest, ChangeClassNameOnlyRenamesTheTrash)
{
	QVTrashProp* trash = Prop<QVTrashProp>("QV_TrashProp", Vector(0, 0, 40));
	ASSERT_NE(trash, nullptr);
	trash->SetName(AllocPooledString("paper"));
	IPhysicsObject* physics = trash->VPhysicsGetObject();
	// The parameter is an arbitrary word, since the input does not use it to form the new name.
	Fire(trash, "ChangeClassName", "anything");
	EXPECT_STREQ(trash->GetClassname(), "QV_TrashPropDisabled");
	// Nothing else in this test makes a trash ball, so a search that finds none proves the old
	// name is gone.
	EXPECT_EQ(gEntList.FindEntityByClassname(nullptr, "QV_TrashProp"), nullptr);
	EXPECT_EQ(trash->VPhysicsGetObject(), physics);
	EXPECT_STREQ(STRING(trash->GetModelName()), "models/Quorvane/phy_trashball.mdl");
	RunFor(1.0f);
	EXPECT_LT(trash->GetAbsOrigin().z, 40.0f) << "it still falls";
}
