// The per-tick heartbeat under the host: order of movement and thinking, the
// trivial move types, base velocity, the velocity clamp and think timing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/convar_registry.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/physics/physics_hook.h"
#include "server/physics/physics_test_util.h"

namespace
{
using Events = std::vector<std::string>;

float Now() { return g_engineGlobals->curtime; }
float Tick() { return g_engineGlobals->interval_per_tick; }
std::string At(int tick) { return "@" + std::to_string(tick); }

class HeartbeatTest : public EntityLevelTest
{
protected:
	void SetVar(const char* name, const char* value) { cvar->FindVar(name)->SetValueString(value); }
};

// A think that takes a while on the real clock.
class CSlowThinker : public CTestEntity
{
public:
	QV_CLASS(CSlowThinker, CTestEntity);
	void SlowThink()
	{
		float start = engine->Time();
		while (engine->Time() - start < 0.004f)
		{
		}
	}
};

// A holder whose think lets go of what it carries and hands it to the physics engine, as an
// officer throws the manhack on his belt.
class CReleasingHolder : public CTestEntity
{
public:
	QV_CLASS(CReleasingHolder, CTestEntity);
	void ReleaseThink()
	{
		if (CBaseEntity* carried = m_carried.Get())
		{
			carried->SetParent(nullptr);
			carried->SetMoveType(MOVETYPE_VPHYSICS);
		}
	}
	EHANDLE m_carried;
};
} // namespace
QV_ENTITY_FACTORY(test_slow_thinker, CSlowThinker);
QV_ENTITY_FACTORY(test_releasing_holder, CReleasingHolder);

// What the physics engine moves only thinks here, also when its move type changed while its
// parent moved first in the same tick.
TEST_F(HeartbeatTest, AChildLetGoToThePhysicsEngineByItsParentOnlyThinks)
{
	CMoverEntity* child = CreateMover("carried", Vector(10, 0, 0));
	child->SetMoveType(MOVETYPE_FLY);
	child->SetThink(&CTestEntity::ThinkA);
	child->SetNextThink(Now() + Tick());
	auto* holder = static_cast<CReleasingHolder*>(CreateEntityByName("test_releasing_holder"));
	DispatchSpawn(holder);
	holder->m_carried = child;
	child->SetParent(holder);
	holder->SetThink(&CReleasingHolder::ReleaseThink);
	holder->SetNextThink(Now() + Tick());
	qv::LogCapture log;
	RunTicks(1);
	EXPECT_EQ(log.Text().find("bad movetype"), std::string::npos) << log.Text();
	EXPECT_EQ(child->GetMoveType(), MOVETYPE_VPHYSICS);
	EXPECT_EQ(child->m_thinks, 1);
	UTIL_Remove(holder);
}

TEST_F(HeartbeatTest, AMoveParentMovesFirstAndNobodyMovesTwice)
{
	// The child is listed first: simulating it simulates its parent first.
	CMoverEntity* child = CreateMover("child", Vector(10, 0, 0));
	child->SetThink(&CTestEntity::ThinkA);
	child->SetNextThink(Now() + Tick());
	CMoverEntity* parent = CreateMover("parent", Vector(0, 0, 0));
	child->SetParent(parent);
	parent->SetMoveType(MOVETYPE_NOCLIP);
	parent->SetAbsVelocity(Vector(100, 0, 0));
	parent->SetThink(&CTestEntity::ThinkA);
	parent->SetNextThink(Now() + Tick());

	int next = g_engineGlobals->tickcount + 1;
	RunTicks(1);
	EXPECT_EQ(EntityEvents(), (Events{"parent:A" + At(next), "child:A" + At(next)}));
	EXPECT_FLOAT_EQ(parent->GetAbsOrigin().x, 100.0f * Tick());
	EXPECT_FLOAT_EQ(child->GetAbsOrigin().x, 10.0f + 100.0f * Tick());
	RunTicks(1);
	EXPECT_FLOAT_EQ(parent->GetAbsOrigin().x, 2 * 100.0f * Tick());
}

TEST_F(HeartbeatTest, AThinkThatRemovesItsEntityStopsItsOtherThinksAndItsMove)
{
	CMoverEntity* mover = CreateMover("doomed", Vector(0, 0, 0));
	mover->SetMoveType(MOVETYPE_NOCLIP);
	mover->SetAbsVelocity(Vector(100, 0, 0));
	mover->SetThink(&CTestEntity::ThinkRemoveSelf);
	mover->SetNextThink(Now() + Tick());
	mover->SetThink(&CTestEntity::ThinkB, Now() + Tick(), "b");

	SimulateOneTick();
	EXPECT_EQ(EntityEvents(), (Events{"doomed:kill" + At(g_engineGlobals->tickcount), "doomed:remove"}));
	EXPECT_EQ(mover->GetAbsOrigin(), Vector(0, 0, 0));
	gEntList.CleanupDeleteList();
}

TEST_F(HeartbeatTest, AContextAddedByAThinkRunsInTheSamePass)
{
	CMoverEntity* mover = CreateMover("e", Vector(0, 0, 0));
	mover->SetThink(&CMoverEntity::ThinkAddContext, Now() + Tick(), "first");
	RunTicks(1);
	EXPECT_EQ(EntityEvents(), (Events{"e:B" + At(g_engineGlobals->tickcount)}));
}

TEST_F(HeartbeatTest, BaseVelocityIsTakenOverOnceWithHalfAFrameExtra)
{
	struct Row
	{
		int moveType;
		bool alreadySet; // the base velocity was set this tick (conveyor)
		Vector velocity, baseVelocity;
	};
	const Row rows[] = {
		{MOVETYPE_NOCLIP, false, Vector(10.5f, 0, 0), Vector(0, 0, 0)},
		{MOVETYPE_NOCLIP, true, Vector(0, 0, 0), Vector(10, 0, 0)},
		// Entities that only think keep their base velocity.
		{MOVETYPE_NONE, false, Vector(0, 0, 0), Vector(10, 0, 0)},
		{MOVETYPE_VPHYSICS, false, Vector(0, 0, 0), Vector(10, 0, 0)},
	};
	for (const Row& row : rows)
	{
		CMoverEntity* e = CreateMover("e", Vector(0, 0, 0));
		e->SetMoveType(row.moveType);
		e->SetBaseVelocity(Vector(10, 0, 0));
		if (row.alreadySet)
			e->AddFlag(FL_BASEVELOCITY);
		++g_engineGlobals->tickcount;
		g_engineGlobals->frametime = 0.1f;
		e->PhysicsSimulate();
		g_engineGlobals->frametime = Tick();
		EXPECT_NEAR(e->GetAbsVelocity().x, row.velocity.x, 1e-5f) << row.moveType;
		EXPECT_EQ(e->GetBaseVelocity(), row.baseVelocity) << row.moveType;
		EXPECT_FALSE(row.moveType == MOVETYPE_NOCLIP && (e->GetFlags() & FL_BASEVELOCITY));
		// A second simulation in the same tick changes nothing.
		e->PhysicsSimulate();
		EXPECT_NEAR(e->GetAbsVelocity().x, row.velocity.x, 1e-5f) << row.moveType;
		UTIL_Remove(e);
	}
}

TEST_F(HeartbeatTest, AStaleGroundLosesTheOnGroundFlagBeforeTheMove)
{
	CMoverEntity* ground = CreateMover("ground", Vector(0, 0, -16));
	CMoverEntity* stander = CreateMover("stander", Vector(0, 0, 0));
	stander->SetMoveType(MOVETYPE_NOCLIP);
	stander->SetGroundEntity(ground);
	ASSERT_TRUE(stander->GetFlags() & FL_ONGROUND);
	UTIL_Remove(ground);
	gEntList.CleanupDeleteList();
	// The removal freed the links but left the stander its (now stale) ground.
	EXPECT_TRUE(stander->GetFlags() & FL_ONGROUND);
	RunTicks(1);
	EXPECT_FALSE(stander->GetFlags() & FL_ONGROUND);
	EXPECT_EQ(stander->GetGroundEntity(), nullptr);
}

TEST_F(HeartbeatTest, TheClampTurnsNonFiniteValuesToZeroAndLimitsSpeedPerAxis)
{
	const float inf = std::numeric_limits<float>::infinity();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	struct Row
	{
		Vector velocity, origin;
		Vector expectedVelocity, expectedOrigin;
		const char* message;
	};
	const Row rows[] = {
		{Vector(5000, -5000, 100), Vector(1, 2, 3), Vector(3500, -3500, 100), Vector(1, 2, 3), nullptr},
		{Vector(nan, 0, 0), Vector(1, 2, 3), Vector(0, 0, 0), Vector(1, 2, 3), "Got a NaN velocity on test_mover\n"},
		{Vector(0, 0, 0), Vector(1, inf, 3), Vector(0, 0, 0), Vector(1, 0, 3), "Got a NaN origin on test_mover\n"},
	};
	for (const Row& row : rows)
	{
		CMoverEntity* e = CreateMover("e", Vector(0, 0, 0));
		// The setters refuse what is not finite; the fields are written directly as a bad sum would.
		e->m_vecAbsOrigin = e->m_vecOrigin = row.origin;
		e->m_vecAbsVelocity = e->m_vecVelocity = row.velocity;
		qv::LogCapture log;
		e->PhysicsClampVelocity();
		EXPECT_EQ(e->GetAbsVelocity(), row.expectedVelocity);
		EXPECT_EQ(e->GetAbsOrigin(), row.expectedOrigin);
		if (row.message)
			EXPECT_TRUE(log.Contains(row.message)) << log.Text();
		else
			EXPECT_EQ(log.Text(), "");
		UTIL_Remove(e);
	}
}

TEST_F(HeartbeatTest, AnUnknownMoveTypeWarnsAndNeitherMovesNorThinks)
{
	CMoverEntity* e = CreateMover("odd", Vector(0, 0, 0));
	e->SetMoveType(9);
	e->SetThink(&CTestEntity::ThinkA);
	e->SetNextThink(Now() + Tick());
	qv::LogCapture log;
	RunTicks(1);
	EXPECT_TRUE(log.Contains("PhysicsSimulate: test_mover bad movetype 9")) << log.Text();
	EXPECT_EQ(e->m_thinks, 0);
}

TEST_F(HeartbeatTest, AServerOnlyEntityOnlyThinksAndNothingRunsWhenTheWorldStandsStill)
{
	CBaseEntity* logical = CreateEntityByName("test_logical");
	logical->SetThink(&CBaseEntity::SUB_Remove);
	logical->SetNextThink(Now() + Tick());
	EHANDLE handle = logical;
	// Not simulating: only players run, and there are none.
	++g_engineGlobals->tickcount;
	Physics_RunThinkFunctions(false);
	EXPECT_NE(handle.Get(), nullptr);
	RunTicks(1);
	EXPECT_EQ(handle.Get(), nullptr);
}

TEST_F(HeartbeatTest, AnEntityWhosePlayerStoppedSimulatingItFallsBackToTheServer)
{
	CMoverEntity* e = CreateMover("held", Vector(0, 0, 0));
	e->SetMoveType(MOVETYPE_NOCLIP);
	e->SetAbsVelocity(Vector(100, 0, 0));
	e->m_bIsPlayerSimulated = true;
	RunTicks(1);
	EXPECT_FALSE(e->IsPlayerSimulated());
	EXPECT_FLOAT_EQ(e->GetAbsOrigin().x, 100.0f * Tick());
}

TEST_F(HeartbeatTest, ThinkTimingReportsSlowThinksAndThinksOnOneTimestamp)
{
	auto* slow = static_cast<CSlowThinker*>(CreateEntityByName("test_slow_thinker"));
	slow->SetThink(&CSlowThinker::SlowThink);
	slow->SetNextThink(Now() + Tick());
	SetVar("think_limit", "1");
	{
		qv::LogCapture log;
		RunTicks(1);
		// The compiler's name of the base's pointer type, the same for every entity.
		const std::string line = std::string("test_slow_thinker(") + typeid(CBaseEntity*).name() + ") thinking for";
		EXPECT_TRUE(log.Contains(line.c_str())) << log.Text();
	}
	// Off: the clock is not even read.
	SetVar("think_limit", "0");
	slow->SetNextThink(Now() + Tick());
	{
		qv::LogCapture log;
		RunTicks(1);
		EXPECT_FALSE(log.Contains("thinking for")) << log.Text();
	}

	SetVar("sv_thinktimecheck", "1");
	CMoverEntity* a = CreateMover("a", Vector(0, 0, 0));
	CMoverEntity* b = CreateMover("b", Vector(0, 0, 0));
	for (CMoverEntity* e : {a, b})
	{
		e->SetThink(&CTestEntity::ThinkA);
		e->SetNextThink(Now() + Tick());
	}
	int thinkTick = g_engineGlobals->tickcount + 1;
	RunTicks(1);
	// Switched off, the report of the last tick still comes at the next think.
	SetVar("sv_thinktimecheck", "0");
	a->SetNextThink(Now() + Tick());
	qv::LogCapture log;
	RunTicks(1);
	EXPECT_TRUE(log.Contains("-----------------\nThink report frame " + std::to_string(thinkTick + 1) + "\n"))
		<< log.Text();
	EXPECT_TRUE(log.Contains(", 2 entities\n")) << log.Text();
	EXPECT_TRUE(log.Contains("test_mover (last")) << log.Text();
}
