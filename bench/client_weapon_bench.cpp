// The local player's weapon on the client: the predicted item frame of a held SMG1
// (bullets left out: their traces are the bullets' own benchmark), and
// the view model's placement with its lag plus its interpolation, once a frame, and a
// base-game weapon's view-model bob.
#include <benchmark/benchmark.h>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/c_basekrcombatweapon.h"
#include "client/player/c_basecombatweapon.h"
#include "client/player/c_baseplayer.h"
#include "client/player/c_baseviewmodel.h"
#include "platform/engine/engine_client.h"
#include "platform/host/host_services.h"
#include "shared/entry/usercmd.h"

namespace client_weapon_bench
{
CQvHost* WeaponHost()
{
	// The map's command script gives the SMG1 on tick 8, which precaches its models.
	static CQvHost* host = ClientBenchHostOn("weapon_client_demo", 40);
	return host;
}

// The SMG1's script and fire rate on the base weapon, predicted so that its frame runs on the
// client, and firing no bullets.
class QuietSMG1 : public C_BaseCombatWeapon
{
public:
	QuietSMG1()
	{
		m_szClassName = "weapon_smg1";
		InitializeAsClientEntity(nullptr, 0);
	}
	bool IsPredicted() const override { return true; }
	float GetFireRate() override { return 0.075f; }
	void FireWeaponBullets(C_BasePlayer*, const BulletFireInfo_t&) override {}
};

void BM_SMG1ItemPostFrame(benchmark::State& state)
{
	BenchTarget(state, "time < 2 us");
	CQvHost* host = WeaponHost();
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!host || !player)
	{
		state.SkipWithError("no host");
		return;
	}
	host->ClientEngineSound().m_record = false;
	QuietSMG1* gun = new QuietSMG1;
	gun->Spawn();
	gun->SetOwner(player);
	gun->SetModel(gun->GetViewModel());
	player->m_nButtons = BUTTON_ATTACK;
	player->m_afButtonPressed = 0;
	float now = 100.0f;
	gun->m_flNextPrimaryAttack = now;
	for (auto _ : state)
	{
		// A command every tick; a shot every fifth, as at 0.075 s a shot.
		now += 0.015f;
		g_engineGlobals->curtime = now;
		g_engineGlobals->frametime = 0.015f;
		gun->ItemPostFrame();
		if (gun->m_iClip1 <= 0)
			gun->m_iClip1 = gun->GetMaxClip1();
	}
	host->ClientEngineSound().m_record = true;
	player->m_nButtons = 0;
	gun->SetOwner(nullptr);
	// Released here, while the level is up: left for the program's exit it was torn down
	// after the client it belongs to.
	gun->Release();
}
BENCHMARK(BM_SMG1ItemPostFrame);

void BM_PlaceViewModelWithLagAndInterpolate(benchmark::State& state)
{
	BenchTarget(state, "time < 1 us");
	CQvHost* host = WeaponHost();
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!host || !player)
	{
		state.SkipWithError("no host");
		return;
	}
	QuietSMG1* gun = new QuietSMG1;
	gun->Spawn();
	C_BaseViewModel* viewModel = new C_BaseViewModel;
	viewModel->InitializeAsClientEntity(nullptr, 0);
	viewModel->SetModel(gun->GetViewModel());
	viewModel->m_hWeapon = gun->GetRefEHandle();
	const Vector eye(0, 0, 64);
	float yaw = 0.0f, now = 200.0f;
	for (auto _ : state)
	{
		now += 0.015f;
		yaw += 3.0f;
		g_engineGlobals->curtime = now;
		g_engineGlobals->frametime = 0.015f;
		viewModel->PlaceViewModel(player, eye, QAngle(5.0f, yaw, 0.0f));
		benchmark::DoNotOptimize(viewModel->Interpolate(now));
	}
	viewModel->m_hWeapon.Term();
	viewModel->Release();
	gun->Release();
}
BENCHMARK(BM_PlaceViewModelWithLagAndInterpolate);

// A base-game weapon's bob, once a frame while the player runs: computed, then applied to the
// view model's place.
class BobbingWeapon : public C_BaseKRCombatWeapon
{
public:
	BobbingWeapon() { InitializeAsClientEntity(nullptr, 0); }
};

void BM_ComputeAndApplyViewModelBob(benchmark::State& state)
{
	BenchTarget(state, "time < 0.2 us");
	CQvHost* host = WeaponHost();
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!host || !player)
	{
		state.SkipWithError("no host");
		return;
	}
	BobbingWeapon* weapon = new BobbingWeapon;
	weapon->SetOwner(player);
	const Vector savedVelocity = player->GetAbsVelocity();
	player->SetAbsVelocity(Vector(180, 120, 0));
	float now = 300.0f;
	g_engineGlobals->frametime = 0.015f;
	for (auto _ : state)
	{
		now += 0.015f;
		g_engineGlobals->curtime = now;
		Vector origin(0, 0, 64);
		QAngle angles(5.0f, 30.0f, 0.0f);
		weapon->ApplyViewModelBob(nullptr, origin, angles);
		benchmark::DoNotOptimize(origin);
		benchmark::DoNotOptimize(angles);
	}
	player->SetAbsVelocity(savedVelocity);
	weapon->SetOwner(nullptr);
	weapon->Release();
}
BENCHMARK(BM_ComputeAndApplyViewModelBob);
} // namespace client_weapon_bench

