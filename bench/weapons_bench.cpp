// A weapon in hand: one item frame of a held attack, and the weapon list's box
// query over 1,000 weapons lying about.
#include <benchmark/benchmark.h>

#include "bench/bench_target.h"
#include "bench/bench_host.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/baseentity.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/player/player.h"
#include "server/effects/soundent.h"
#include "server/entry/entityfactory.h"
#include "server/weapons/weapon_ar2.h"
#include "server/weapons/weapon_list.h"
#include "shared/entity/bulletinfo.h"
#include "shared/entry/usercmd.h"

namespace
{
// The movement sample with its player holding the SMG1 (one host per process).
CQvHost* WeaponsHost()
{
	static CQvHost* host = StartBenchHost("movement_demo", true, 1);
	return host;
}

CBasePlayer* ArmedPlayer(CBaseCombatWeapon** gun)
{
	CQvHost* host = WeaponsHost();
	CBasePlayer* player = host ? ToBasePlayer(CBaseEntity::FromEdictIndex(1)) : nullptr;
	if (!player)
		return nullptr;
	*gun = dynamic_cast<CBaseCombatWeapon*>(player->GiveNamedItem("weapon_smg1"));
	if (!*gun)
		*gun = player->GetActiveWeapon();
	return *gun ? player : nullptr;
}

// Item frames with the attack button held; due: the gun fires one shot a frame
// (its bullet traced through the sample's world), else the refire time has not come.
void HeldAttack(benchmark::State& state, bool due)
{
	CBaseCombatWeapon* gun = nullptr;
	CBasePlayer* player = ArmedPlayer(&gun);
	if (!player)
		return state.SkipWithError("host or SMG1");
	player->m_nButtons = BUTTON_ATTACK;
	player->m_afButtonPressed = 0;
	for (auto _ : state)
	{
		gun->m_iClip1 = gun->GetMaxClip1();
		gun->m_flNextPrimaryAttack = g_engineGlobals->curtime + (due ? 0.0f : 1.0f);
		gun->ItemPostFrame();
		benchmark::DoNotOptimize(gun->m_iClip1);
	}
}

void BM_ItemPostFrameHeldWaiting(benchmark::State& state)
{
	BenchTarget(state, "time < 2 us");
	HeldAttack(state, false);
}
BENCHMARK(BM_ItemPostFrameHeldWaiting);

void BM_ItemPostFrameHeldFiring(benchmark::State& state)
{
	// A shot with its bullet traced: 32 players firing in one tick within 1.6 ms.
	BenchTarget(state, "time < 50 us");
	HeldAttack(state, true);
}
BENCHMARK(BM_ItemPostFrameHeldFiring);

void BM_WeaponsInBox1000(benchmark::State& state)
{
	if (!WeaponsHost())
		return state.SkipWithError("host");
	static bool made = false;
	if (!made)
	{
		for (int i = 0; i < 1000; ++i)
		{
			CBaseEntity* weapon = CreateEntityByName("weapon_smg1");
			if (!weapon)
				return state.SkipWithError("SMG1");
			weapon->SetAbsOrigin(Vector(-1000.0f + 2.0f * static_cast<float>(i), 500.0f, 0.0f));
		}
		made = true;
	}
	CBaseEntity* found[64];
	for (auto _ : state)
		benchmark::DoNotOptimize(
			g_WeaponList.WeaponsInBox(found, 64, Vector(-100, 400, -100), Vector(100, 600, 100)));
	BenchTarget(state, "time < 20 us", {}, "weapons listed: " + std::to_string(g_WeaponList.Count()));
}
BENCHMARK(BM_WeaponsInBox1000);

// The pulse rifle with its bullets stubbed: what is left is the machine gun's own frame
// (shot count, sound, muzzle flash, kick, the AI's combat sound, the view-model activity).
class CBenchStubbedRifle : public CWeaponAR2
{
public:
	QV_CLASS(CBenchStubbedRifle, CWeaponAR2);
	// The machine gun fires its rounds through its own FireBullets with the bullet record it built.
	void FireBullets(const BulletFireInfo_t& info) override { m_bullets += info.m_iShots; }
	int64_t m_bullets = 0;
};
QV_ENTITY_FACTORY(bench_stubbed_rifle, CBenchStubbedRifle);

// One item frame a shot of a held machine gun, its bullets stubbed.
void BM_MachineGunItemFrameHeldStubbed(benchmark::State& state)
{
	CQvHost* host = WeaponsHost();
	CBasePlayer* player = host ? ToBasePlayer(CBaseEntity::FromEdictIndex(1)) : nullptr;
	if (!player)
		return state.SkipWithError("host");
	// Made once for every repetition, with the rifle's own script and sounds.
	static CBenchStubbedRifle* rifle = nullptr;
	if (!rifle)
	{
		rifle = static_cast<CBenchStubbedRifle*>(CreateEntityByName("bench_stubbed_rifle"));
		if (!rifle)
			return state.SkipWithError("rifle");
		rifle->SetClassname("weapon_ar2");
		DispatchSpawn(rifle);
		player->Weapon_Equip(rifle);
	}
	if (player->GetActiveWeapon() != rifle && !player->Weapon_Switch(rifle))
		return state.SkipWithError("switch");
	player->m_nButtons = BUTTON_ATTACK;
	player->m_afButtonPressed = 0;
	// Each frame a tenth of a second on, as when every frame fires the next round; the NPCs'
	// sound list lets the shots' combat sounds go as the world's frames would.
	const float start = g_engineGlobals->curtime;
	int frames = 0;
	// The host keeps no record of the sounds: the engine's side is its call alone.
	host->EngineSound().m_record = false;
	for (auto _ : state)
	{
		g_engineGlobals->curtime += 0.1f;
		if ((++frames & 15) == 0)
		{
			if (g_pSoundEnt)
				g_pSoundEnt->SoundThink();
			// The clients would have taken the shots' captions by now.
			host->Clients().Messages().clear();
		}
		rifle->m_iClip1 = 30;
		rifle->m_flNextPrimaryAttack = g_engineGlobals->curtime;
		player->m_flNextAttack = g_engineGlobals->curtime;
		rifle->ItemPostFrame();
		benchmark::DoNotOptimize(rifle->m_iClip1);
	}
	g_engineGlobals->curtime = start;
	host->EngineSound().m_record = true;
	player->m_nButtons = 0;
	benchmark::DoNotOptimize(rifle->m_bullets);
	BenchTarget(state, "time < 2 us");
}
BENCHMARK(BM_MachineGunItemFrameHeldStubbed);
} // namespace
