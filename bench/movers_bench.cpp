// Movers and triggers with the server linked in-process: one push step of a
// lift carrying 32 step-moving riders, and one tick of 200 flying boxes
// crossing 20 trigger volumes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_target.h"
#include "bench/bench_host.h"
#include "platform/engine/globalvars.h"
#include "platform/host/world/host_trace.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/world/basetoggle.h"

namespace movers_bench
{
// Times two kinds of motion on entities assembled by hand: a pusher moving what stands on it, and
// free flight through trigger volumes. The two bare classes give the factories below something to
// create by name, and Box then supplies solidity, bounds and position. Both benchmarks gather what
// they make in one vector and pass it to RemoveAll, because the host is shared.
class CMoversBenchEntity : public CBaseEntity
{
public:
	QV_CLASS(CMoversBenchEntity, CBaseEntity);
};

class CMoversBenchLift : public CBaseToggle
{
public:
	QV_CLASS(CMoversBenchLift, CBaseToggle);
};
} // namespace movers_bench

// Expanded at global scope, hence the full class names. Box is given these entity names as
// strings, so both spellings must change together.
QV_ENTITY_FACTORY(movers_bench_entity, movers_bench::CMoversBenchEntity);
QV_ENTITY_FACTORY(movers_bench_lift, movers_bench::CMoversBenchLift);

namespace movers_bench
{
CQvHost& Host() { return *BenchHost(); }

CBaseEntity* Box(const char* className, const Vector& origin, const Vector& mins, const Vector& maxs)
{
	CBaseEntity* e = CreateEntityByName(className);
	e->SetSolid(SHAPE_BBOX);
	e->SetCollisionBounds(mins, maxs);
	e->SetAbsOrigin(origin);
	return e;
}

// Empties the vector as well, since its pointers are dead once the delete list has been cleaned.
void RemoveAll(std::vector<CBaseEntity*>& entities)
{
	for (CBaseEntity* e : entities)
		UTIL_Remove(e);
	gEntList.CleanupDeleteList();
	entities.clear();
}

// A 256 x 128 lift with 32 riders on an 8 x 4 grid, pushed up and down by turns.
void BM_PerformPushOfALiftWith32Riders(benchmark::State& state)
{
	BenchTarget(state, "time < 100 us");
	Host();
	std::vector<CBaseEntity*> all;
	CBaseEntity* lift = Box("movers_bench_lift", Vector(0, 0, 0), Vector(-128, -64, 0), Vector(128, 64, 16));
	lift->SetMoveType(MOVETYPE_PUSH);
	all.push_back(lift);
	for (int i = 0; i < 32; ++i)
	{
		// Rider 13 is column 5, row 1, so it stands at (48, -16); z 16 is the lift's top face.
		Vector at(float(i % 8) * 32.0f - 112.0f, float(i / 8) * 32.0f - 48.0f, 16.0f);
		CBaseEntity* rider = Box("movers_bench_entity", at, Vector(-8, -8, 0), Vector(8, 8, 16));
		rider->SetMoveType(MOVETYPE_STEP);
		// No tick runs in this benchmark to find the ground, so it is set by hand.
		rider->SetGroundEntity(lift);
		all.push_back(rider);
	}
	float step = Host().Globals().interval_per_tick;
	int stepIndex = 0;
	for (auto _ : state)
	{
		// Up on even rounds and down on odd ones, so the lift stays within one step of its start
		// however many rounds run.
		lift->SetLocalVelocity(Vector(0, 0, (stepIndex++ & 1) ? -64.0f : 64.0f));
		lift->SetMoveDoneTime(1.0f);
		lift->PerformPush(step);
	}
	RemoveAll(all);
}
BENCHMARK(BM_PerformPushOfALiftWith32Riders)->Unit(benchmark::kMicrosecond);

// 20 trigger volumes in a row, 200 boxes flying through them; one whole tick.
void BM_TickOf200MoversCrossing20Triggers(benchmark::State& state)
{
	BenchTarget(state, "time < 200 us");
	CQvHost& host = Host();
	std::string world;
	// Volume i spans x from i * 100 - 1000 for 50 units: *1 covers -1000 to -950, *20 covers 900
	// to 950.
	for (int i = 0; i < 20; ++i)
		world += "*" + std::to_string(i + 1) + " " + std::to_string(i * 100 - 1000) + " -500 0 " +
				 std::to_string(i * 100 - 950) + " 500 200 0\n";
	host.EngineTrace().LoadWorld("maps/movers_bench.world", world.c_str());
	std::vector<CBaseEntity*> all;
	const int triggers = static_cast<int>(state.range(0));
	for (int i = 0; i < triggers; ++i)
	{
		CBaseEntity* trigger = CreateEntityByName("trigger_multiple");
		trigger->KeyValue("spawnflags", "64");
		trigger->KeyValue("model", ("*" + std::to_string(i + 1)).c_str());
		DispatchSpawn(trigger);
		all.push_back(trigger);
	}
	for (int i = 0; i < 200; ++i)
	{
		CBaseEntity* mover = Box("movers_bench_entity", Vector(-1000.0f + float(i % 20) * 5.0f, float(i / 20) * 90.0f - 450.0f, 50.0f),
								 Vector(-4, -4, 0), Vector(4, 4, 8));
		mover->SetMoveType(MOVETYPE_FLY);
		mover->SetAbsVelocity(Vector(400, 0, 0));
		all.push_back(mover);
	}
	for (auto _ : state)
	{
		host.RunTicks(1);
		state.PauseTiming();
		// The triggers were pushed first, so the movers begin at this index. The last volume ends
		// at 950, so a box has left them all before it is sent back.
		for (size_t i = static_cast<size_t>(triggers); i < all.size(); ++i)
		{
			if (all[i]->GetAbsOrigin().x > 1000.0f)
				all[i]->SetAbsOrigin(Vector(-1000.0f, all[i]->GetAbsOrigin().y, 50.0f));
		}
		state.ResumeTiming();
	}
	RemoveAll(all);
	host.EngineTrace().ClearWorld();
}
// The argument is the number of volumes; 0 measures the movement alone.
BENCHMARK(BM_TickOf200MoversCrossing20Triggers)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond);
} // namespace movers_bench

