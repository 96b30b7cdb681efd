// The strider with the server linked in-process: one think of a strider whose
// enemy stands behind a low wall, so that the line-of-fire search steps through
// the heights every think; and one aim step of the minigun component (steering
// toward a point in the gun base's frame and moving both axes).
#include <benchmark/benchmark.h>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/host/world/host_trace.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/util.h"
#include "server/npc_machines/npc_strider.h"

namespace
{
void BM_StriderThinkWithLineOfFireSearch(benchmark::State& state)
{
	BenchTarget(state, "time < 30 us");
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/strider_bench.world",
								 "-4096 -4096 -16  4096 4096 0  1\n600 -400 0  640 400 140  1\n");
	auto* strider = static_cast<CNPC_Strider*>(CreateEntityByName("npc_strider"));
	strider->SetAbsOrigin(Vector(0, 0, 64));
	DispatchSpawn(strider);
	strider->Activate();
	auto* enemy = CreateEntityByName("npc_bullseye");
	enemy->SetAbsOrigin(Vector(900, 0, 32));
	DispatchSpawn(enemy);
	host.RunTicks(2);
	strider->UpdateEnemyMemory(enemy, enemy->GetAbsOrigin());
	strider->SetEnemy(enemy);
	strider->SetState(NPC_STATE_COMBAT);
	for (auto _ : state)
	{
		strider->SetEnemy(enemy);
		strider->GatherConditions();
		strider->OverrideNavigatorMove(0.1f);
		strider->Minigun().Tick(strider, 0.1f);
		benchmark::DoNotOptimize(strider->GetIdealHeight());
	}
	UTIL_Remove(strider);
	UTIL_Remove(enemy);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_StriderThinkWithLineOfFireSearch);

// A host whose gun base sits at a fixed place: the step is the component's own arithmetic.
class FixedFrameHost : public IMinigunHost
{
public:
	void FireAt(const Vector*, float, const Vector&) override {}
	void ApplyGunPose(float&, float&) override {}
	void GetSightCone(MinigunSightCone_t&) override {}
	void OnTargetAcquired() override {}
	void OnBurstBegin(CBaseEntity*) override {}
	void OnBurstEnd(CBaseEntity*) override {}
	CAI_BaseNPC* HostEntity() override { return nullptr; }
	bool HostFreePassActive() override { return false; }
	bool HostWeaponLOS(const Vector&, const Vector&) override { return true; }
	Vector HostEyePosition() override { return Vector(0, 0, 450); }
	Vector HostAdjustedOrigin() override { return Vector(0, 0, 490); }
	bool HostGunBaseFrame(Vector& origin, QAngle& angles) override
	{
		origin = Vector(10, 0, 450);
		angles = QAngle(0, 30, 0);
		return true;
	}
};

void BM_MinigunAimStep(benchmark::State& state)
{
	BenchTarget(state, "time < 1 us");
	FixedFrameHost host;
	CStriderMinigun gun;
	gun.m_yaw.rate = 360.0f;
	gun.m_pitch.rate = 180.0f;
	float x = 0.0f;
	for (auto _ : state)
	{
		x = x > 400.0f ? -400.0f : x + 1.0f;
		gun.SteerToward(&host, Vector(800, x, 40), false);
		gun.m_yaw.Advance(0.1f);
		gun.m_pitch.Advance(0.1f);
		benchmark::DoNotOptimize(gun.m_yaw.current);
	}
}
BENCHMARK(BM_MinigunAimStep);
} // namespace


