// A mounted gun with the server linked in-process: one tracking think of a gun
// that leads a target crossing in front of it.
#include <benchmark/benchmark.h>

#include "bench/bench_entities.h"
#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/engine/globalvars.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/weapons/func_tank_guns.h"

namespace
{
// A gun whose shots are as fast as a rocket's, so it leads, and go nowhere, so
// the think alone is measured.
class CBenchLeadingTank : public CFuncTankGun
{
public:
	QV_CLASS(CBenchLeadingTank, CFuncTankGun);
	float GetShotSpeed() override { return 1500.0f; }
	void Fire(int, const Vector&, const Vector&, CBaseEntity*) override {}
};

class CBenchTankTarget : public CBaseEntity
{
public:
	QV_CLASS(CBenchTankTarget, CBaseEntity);
};
} // namespace

QV_ENTITY_FACTORY(bench_leading_tank, CBenchLeadingTank);
QV_ENTITY_FACTORY(bench_tank_target, CBenchTankTarget);

namespace
{
void BM_TankTrackingThinkWithLead(benchmark::State& state)
{
	BenchTarget(state, "time < 5 us");
	if (!BenchHost())
	{
		state.SkipWithError("no host");
		return;
	}
	CBaseEntity* target = BenchSpawn("bench_tank_target", {{"targetname", "bench_mark"}, {"origin", "-400 600 40"}});
	target->SetAbsVelocity(Vector(200.0f, 0.0f, 0.0f));
	CBaseEntity* gun = BenchSpawn("bench_leading_tank", {{"origin", "0 0 40"},
														 {"spawnflags", "1"},
														 {"yawrate", "360"},
														 {"yawrange", "180"},
														 {"yawtolerance", "5"},
														 {"pitchrate", "360"},
														 {"pitchrange", "60"},
														 {"pitchtolerance", "5"},
														 {"firerate", "10"},
														 {"persistence", "1"},
														 {"LeadTarget", "1"}});
	static_cast<CFuncTank*>(gun)->m_hTarget = target;
	float x = -400.0f;
	for (auto _ : state)
	{
		x = x > 400.0f ? -400.0f : x + 3.0f;
		target->SetAbsOrigin(Vector(x, 600.0f, 40.0f));
		gun->Think();
	}
	UTIL_Remove(gun);
	UTIL_Remove(target);
	// Gone from the entity list too, or each run adds a gun and a mark named like this run's.
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_TankTrackingThinkWithLead)->Unit(benchmark::kMicrosecond);
} // namespace
