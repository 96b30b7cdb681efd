// The energy ball's costliest moments: a thrown ball's counted bounce that
// steers among 1024 candidates, and a ball field's think over 100 pending balls.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/animation/basecombatcharacter.h"
#include "server/energy/ball_field.h"
#include "server/energy/combine_ball.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/physics/physics_collision.h"
#include "shared/entity/entity_consts.h"

namespace
{
// An NPC-like box the ball may steer at.
class CBallBenchTarget : public CBaseCombatCharacter
{
public:
	QV_CLASS(CBallBenchTarget, CBaseCombatCharacter);
	bool IsNPC() const override { return true; }
	int Classify() override { return 9; }
};

// Gives fixed answers, so every round sees the same hit: at the ball's spawn point, with the
// normal along its incoming direction.
class CBenchContact final : public IPhysicsCollisionData
{
public:
	void GetSurfaceNormal(Vector& out) override { out = Vector(-1, 0, 0); }
	void GetContactPoint(Vector& out) override { out = Vector(0, 0, 200); }
	void GetContactSpeed(Vector& out) override { out = vec3_origin; }
};

// The class name resolves through the factory registered at the end of the file. The box is 16
// units wide and 32 high, standing on its origin.
CBaseEntity* Candidate(const Vector& origin)
{
	CBaseEntity* e = CreateEntityByName("ball_bench_target");
	DispatchSpawn(e);
	e->SetSolid(SHAPE_BBOX);
	e->SetCollisionBounds(Vector(-8, -8, 0), Vector(8, 8, 32));
	e->SetAbsOrigin(origin);
	e->AddFlag(FL_NPC);
	return e;
}

void BM_ThrownBallBounceSteersAmong1024(benchmark::State& state)
{
	BenchTarget(state, "time < 50 us");
	CQvHost* host = BenchHost();
	if (!host)
		return state.SkipWithError("host");
	// 1024 candidates in the box the steering ray sweeps, ahead of the bounce.
	std::vector<CBaseEntity*> candidates;
	// Each 256 candidates fill one layer of 32 by 8, so no two share a place: x runs from 100 to
	// 1960, y from -200 to 150, and z from 100 to 220 in four layers. Candidate 1023 stands at
	// (1960, 150, 220).
	for (int i = 0; i < 1024; ++i)
		candidates.push_back(Candidate(Vector(100.0f + (i % 32) * 60.0f, -200.0f + ((i / 32) % 8) * 50.0f,
											  100.0f + (i / 256) * 40.0f)));
	auto* ball =
		static_cast<CPropCombineBall*>(SpawnCombineBall(Vector(0, 0, 200), Vector(-1000, 0, 0), 10.0f, 150.0f, 60.0f, nullptr));
	if (!ball || !ball->VPhysicsGetObject())
		return state.SkipWithError("ball");
	ball->MarkWeaponFired(false);
	CBenchContact contact;
	gamevcollisionevent_t event;
	event.pObjects[0] = ball->VPhysicsGetObject();
	event.pEntities[0] = ball;
	// The hit turns the ball straight back, from -x to +x, toward the candidates, which all stand
	// at x = 100 or beyond.
	event.preVelocity[0] = Vector(-1000, 0, 0);
	event.postVelocity[0] = Vector(1000, 0, 0);
	event.isCollision = true;
	event.pInternalData = &contact;
	for (auto _ : state)
	{
		// Nothing in the loop advances the clock, so the last bounce is put back in the past;
		// otherwise each round would come at the same moment as the bounce before it.
		ball->m_flLastBounceTime = -1.0f;
		ball->VPhysicsCollision(0, &event);
		// This is inside the loop, so the measured time includes the collision system's frame
		// update.
		g_Collisions.FrameUpdate();
	}
	UTIL_Remove(ball);
	for (CBaseEntity* e : candidates)
		UTIL_Remove(e);
	// Releases the removed entities now, so a later run does not steer among this run's candidates
	// too.
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_ThrownBallBounceSteersAmong1024)->Unit(benchmark::kMicrosecond);

void BM_BallFieldThinkWith100Pending(benchmark::State& state)
{
	BenchTarget(state, "time < 2 us");
	CQvHost* host = BenchHost();
	if (!host)
		return state.SkipWithError("host");
	auto* field = static_cast<CFuncCombineBallSpawner*>(CreateEntityByName("func_combine_ball_spawner"));
	if (!field)
		return state.SkipWithError("field");
	// Every respawn time lies about a million seconds ahead, so no ball comes due and each think
	// meets the same 100 entries.
	const float later = g_engineGlobals->curtime + 1.0e6f;
	for (int i = 0; i < 100; ++i)
		field->m_BallRespawnTime.AddToTail(later + static_cast<float>(i));
	for (auto _ : state)
		field->BallThink();
	UTIL_Remove(field);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_BallFieldThinkWith100Pending)->Unit(benchmark::kMicrosecond);
} // namespace

// Without this registration, creating a candidate by name would find no class.
QV_ENTITY_FACTORY(ball_bench_target, CBallBenchTarget);
