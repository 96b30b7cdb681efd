// Trace filters: the two standard rules, the filter family and traces through the host.
#include <gtest/gtest.h>

#include "brodel1/math/collision.h"
#include "platform/engine/iserverentity.h"
#include "platform/engine/istaticprops.h"
#include "server/entity/damage_test_util.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util_trace.h"
#include "server/physics/physics_hook.h"

namespace
{
// A static prop of the map, as the engine's static-prop service knows it.
class CFakeStaticProp final : public IHandleEntity
{
public:
	// Setting the handle does nothing, so GetRefHandle keeps returning the default-constructed
	// m_handle.
	void SetRefHandle(const CHandleBase&) override {}
	const CHandleBase& GetRefHandle() const override { return m_handle; }
	CHandleBase m_handle;
};

// Knows one prop, recognised by comparing addresses. It borrows the pointer, so the prop has to
// outlive the service.
class CFakeStaticProps final : public IStaticPropsServer
{
public:
	explicit CFakeStaticProps(const IHandleEntity* prop) : m_prop(prop) {}
	int GetStaticPropCount() const override { return 1; }
	bool IsStaticProp(const IHandleEntity* handle) const override { return handle == m_prop; }
	const model_t* GetStaticPropModel(int) const override { return nullptr; }
	const IHandleEntity* m_prop;
};

// Three damage targets stand 100 units apart on the x axis. The projectile is owned by the player
// and the other target is unrelated to both, which gives every test one linked pair and one
// neutral entity.
class TraceFilterTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		player = CreateDamageTarget("player", Vector(0, 0, 0));
		projectile = CreateDamageTarget("projectile", Vector(100, 0, 0));
		projectile->SetOwnerEntity(player);
		other = CreateDamageTarget("other", Vector(200, 0, 0));
	}
	CDamageTarget* player = nullptr;
	CDamageTarget* projectile = nullptr;
	CDamageTarget* other = nullptr;
};
} // namespace

TEST_F(TraceFilterTest, PassEntityRules)
{
	EXPECT_FALSE(UTIL_PassEntityFilter(other, other));
	// With no pass entity there is nothing to exclude, so the same handle that was refused above
	// is now hit.
	EXPECT_TRUE(UTIL_PassEntityFilter(other, nullptr));
	// A projectile and its owner never hit each other, whichever is passed.
	EXPECT_FALSE(UTIL_PassEntityFilter(player, projectile));
	EXPECT_FALSE(UTIL_PassEntityFilter(projectile, player));
	EXPECT_TRUE(UTIL_PassEntityFilter(other, player));

	// The filter class has to apply the same owner rule in both directions when it is built around
	// either end of the pair.
	CTraceFilterSimple fromProjectile(projectile, 0);
	EXPECT_FALSE(fromProjectile.ShouldHitEntity(player, HITS_SHOT));
	EXPECT_TRUE(fromProjectile.ShouldHitEntity(other, HITS_SHOT));
	CTraceFilterSimple fromPlayer(player, 0);
	EXPECT_FALSE(fromPlayer.ShouldHitEntity(projectile, HITS_SHOT));
}

TEST_F(TraceFilterTest, StandardRulesByMaskBit)
{
	// Without the non-brush bit only world-like brush entities are hit.
	EXPECT_FALSE(UTIL_StandardFilterRules(other, HITS_SOLID_BRUSHONLY));
	EXPECT_TRUE(UTIL_StandardFilterRules(other, HITS_SOLID));
	// Precaching has to be allowed before the model is requested. A name such as "*1" refers to a
	// brush model inside the map itself.
	CBaseEntity::SetAllowPrecache(true);
	int brush = CBaseEntity::PrecacheModel("*1");
	// A negative index would mean there is no brush model to assign, and the checks below depend
	// on one, so the test ends here in that case.
	ASSERT_GE(brush, 0);
	other->SetModelIndex(brush);
	struct Case
	{
		int solid;
		bool hit;
	} cases[] = {{SHAPE_BSP, true}, {SHAPE_VPHYSICS, true}, {SHAPE_BBOX, false}};
	// A brush model alone is not enough for a brush-only mask: the solid type decides, and a
	// bounding box is still refused.
	for (const Case& c : cases)
	{
		other->SetSolid(c.solid);
		EXPECT_EQ(UTIL_StandardFilterRules(other, HITS_SOLID_BRUSHONLY), c.hit) << "solid " << c.solid;
	}

	// The loop leaves the entity as SHAPE_BBOX, so these masks start from HITS_SOLID, which
	// already passes the non-brush rule. Taking out a single bit then shows the effect of that one
	// rule.
	other->m_nRenderMode = 1;
	EXPECT_FALSE(UTIL_StandardFilterRules(other, HITS_SOLID & ~CONTAINS_WINDOW));
	EXPECT_TRUE(UTIL_StandardFilterRules(other, HITS_SOLID));
	other->m_nRenderMode = 0;
	// A pushed entity is hit only if the mask has the moveable bit, just as a render mode other
	// than 0 required the window bit.
	other->SetMoveType(MOVETYPE_PUSH);
	EXPECT_FALSE(UTIL_StandardFilterRules(other, HITS_SOLID & ~CONTAINS_MOVEABLE));
	EXPECT_TRUE(UTIL_StandardFilterRules(other, HITS_SOLID));
}

TEST_F(TraceFilterTest, StaticPropsAreHandlesWithoutAnEntity)
{
	CFakeStaticProp prop;
	CFakeStaticProps props(&prop);
	// The global is put back at the end because it points at a local object that dies with this
	// test. The checks in between are EXPECT, which carry on after a failure; an ASSERT would
	// return early and skip the restore.
	IStaticPropsServer* saved = staticpropmgr;
	staticpropmgr = &props;
	// The handle is valid but has no CBaseEntity behind it, so each filter below has to cope with
	// a null entity.
	EXPECT_EQ(UTIL_EntityFromHandle(&prop), nullptr);
	EXPECT_TRUE(UTIL_PassEntityFilter(&prop, nullptr));
	EXPECT_TRUE(UTIL_PassEntityFilter(&prop, player));
	// Even an empty mask hits a static prop, so the mask bit rules do not apply to it.
	EXPECT_TRUE(UTIL_StandardFilterRules(&prop, 0));
	CTraceFilterSimple simple(player, 0);
	EXPECT_TRUE(simple.ShouldHitEntity(&prop, HITS_SHOT));
	CTraceFilterOnlyNPCsAndPlayer onlyNPCs(nullptr, 0);
	// A prop is neither an NPC nor a player, so this filter refuses it and its opposite below
	// accepts it.
	EXPECT_FALSE(onlyNPCs.ShouldHitEntity(&prop, HITS_SHOT));
	CTraceFilterNoNPCsOrPlayer noNPCs(nullptr, 0);
	EXPECT_TRUE(noNPCs.ShouldHitEntity(&prop, HITS_SHOT));
	CTraceFilterLOS lineOfSight(nullptr, 0);
	EXPECT_TRUE(lineOfSight.ShouldHitEntity(&prop, HITS_SHOT));
	staticpropmgr = saved;
}

TEST_F(TraceFilterTest, FamilyTable)
{
	// Marks this target as an NPC for the filters further down; the other two targets stay
	// unmarked.
	other->m_isNPC = true;
	CTraceFilterSkipTwoEntities skipTwo(player, other, 0);
	EXPECT_FALSE(skipTwo.ShouldHitEntity(other, HITS_SHOT));
	EXPECT_FALSE(skipTwo.ShouldHitEntity(projectile, HITS_SHOT)); // owned by the first pass entity

	CTraceFilterSimpleList list(0);
	// The list matches exact entries only: the player is still hit although it owns the listed
	// projectile.
	list.AddEntityToIgnore(projectile);
	EXPECT_FALSE(list.ShouldHitEntity(projectile, HITS_SHOT));
	EXPECT_TRUE(list.ShouldHitEntity(player, HITS_SHOT));

	CTraceFilterOnlyNPCsAndPlayer onlyNPCs(nullptr, 0);
	EXPECT_EQ(onlyNPCs.GetTraceType(), TRACE_ENTITIES_ONLY);
	EXPECT_TRUE(onlyNPCs.ShouldHitEntity(other, HITS_SHOT));
	// The variable is named player, but it is a plain damage target without the NPC mark, so the
	// filter for NPCs and players refuses it and the opposite filter accepts it.
	EXPECT_FALSE(onlyNPCs.ShouldHitEntity(player, HITS_SHOT));
	CTraceFilterNoNPCsOrPlayer noNPCs(nullptr, 0);
	EXPECT_FALSE(noNPCs.ShouldHitEntity(other, HITS_SHOT));
	EXPECT_TRUE(noNPCs.ShouldHitEntity(player, HITS_SHOT));

	CTraceFilterLOS lineOfSight(nullptr, 0);
	player->SetBlocksLineOfSight(false);
	EXPECT_FALSE(lineOfSight.ShouldHitEntity(player, HITS_SHOT));
	EXPECT_TRUE(lineOfSight.ShouldHitEntity(other, HITS_SHOT));

	// An entity sweep skips its own hierarchy and what its hierarchy owns.
	projectile->SetOwnerEntity(nullptr);
	// The owner link was cleared just before, so only the parent link can make the sweep skip the
	// projectile.
	projectile->SetParent(player);
	CDamageTarget* owned = CreateDamageTarget("owned", Vector(300, 0, 0));
	owned->SetOwnerEntity(player);
	CTraceFilterEntity sweep(player, 0);
	EXPECT_FALSE(sweep.ShouldHitEntity(projectile, HITS_SHOT));
	EXPECT_FALSE(sweep.ShouldHitEntity(owned, HITS_SHOT));
	EXPECT_TRUE(sweep.ShouldHitEntity(other, HITS_SHOT));
	CTraceFilterEntityIgnoreOther sweepIgnore(player, other, 0);
	// The plain sweep above hit this entity, so the second argument alone causes the refusal.
	EXPECT_FALSE(sweepIgnore.ShouldHitEntity(other, HITS_SHOT));
	// Pairs whose collisions the physics layer switched off.
	PhysDisableEntityCollisions(player, other);
	CTraceFilterEntity sweepPaired(player, 0);
	EXPECT_FALSE(sweepPaired.ShouldHitEntity(other, HITS_SHOT));
	// Switches the pair back on so the disabled state does not remain after the checks.
	PhysEnableEntityCollisions(player, other);
}

TEST_F(TraceFilterTest, TracesThroughTheHostAskTheFilter)
{
	// A line along x at chest height meets the projectile's box first.
	TraceResult trace;
	// The start at x 50 lies past the player at 0, so the projectile at 100 comes first and the
	// other target at 200 is behind it.
	UTIL_TraceLine(Vector(50, 0, 36), Vector(400, 0, 36), HITS_SHOT, static_cast<const IHandleEntity*>(nullptr), 0,
				   &trace);
	EXPECT_EQ(TraceHitEntity(trace), projectile);
	EXPECT_TRUE(trace.DidHitNonWorldEntity());
	EXPECT_EQ(trace.GetEntityIndex(), projectile->entindex());
	// The second entity may be null. With the projectile skipped, the same line carries on to the
	// target at x 200.
	CTraceFilterSkipTwoEntities skip(projectile, nullptr, 0);
	UTIL_TraceLine(Vector(50, 0, 36), Vector(400, 0, 36), HITS_SHOT, &skip, &trace);
	EXPECT_EQ(TraceHitEntity(trace), other);
	// The world's walls stop a trace at the office's edge.
	UTIL_TraceLine(Vector(400, 0, 36), Vector(1000, 0, 36), HITS_SHOT, projectile, 0, &trace);
	// The start at x 400 is beyond all three targets, so only the world can stop this trace.
	EXPECT_TRUE(trace.DidHitWorld());
	// The box surrounds the player's origin, so the player fills it until it is passed as the
	// entity to ignore.
	EXPECT_FALSE(UTIL_IsBoxEmpty(Vector(-8, -8, 8), Vector(8, 8, 24)));
	EXPECT_TRUE(UTIL_IsBoxEmpty(Vector(-8, -8, 8), Vector(8, 8, 24), player));

	// The trace still holds the wall hit, so these checks show that clearing overwrites old
	// results; index -1 stands for no entity.
	UTIL_ClearTrace(trace);
	EXPECT_EQ(trace.fraction, 1.0f);
	EXPECT_STREQ(trace.surface.name, "");
	EXPECT_EQ(trace.GetEntityIndex(), -1);
}
