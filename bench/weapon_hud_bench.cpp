// The weapon selection: finding the next selectable weapon over a full set of
// 48 carried weapons, and painting the open selection with all six buckets
// filled (the marked bucket's column of weapons and five closed buckets).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "client/entry/engine_interfaces.h"
#include "client/hud/hud.h"
#include "client/hud/hud_weaponselection.h"
#include "client/player/c_basecombatweapon.h"
#include "client/player/c_baseplayer.h"
#include "platform/engine/engine_client.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_services.h"

namespace weapon_hud_bench
{
CQvHost* WeaponHost()
{
	static CQvHost* host = []
	{
		CQvHost* made = ClientBenchHostOn("weapon_client_demo", 40);
		// The level ends before the program's own objects go: its entities still in the
		// client's list at exit would be torn down after the managers they belong to.
		if (made)
			std::atexit([] { WeaponHost()->Shutdown(); });
		return made;
	}();
	return host;
}

class PlacedWeapon : public C_BaseCombatWeapon
{
public:
	PlacedWeapon(int bucket, int position) : m_bucket(bucket), m_position(position)
	{
		m_szClassName = "weapon_smg1";
		InitializeAsClientEntity(nullptr, 0);
		Spawn();
	}
	int GetSlot() const override { return m_bucket; }
	int GetPosition() const override { return m_position; }
	bool CanBeSelected() override { return true; }

private:
	int m_bucket, m_position;
};

// Fills the local player's 48 weapon slots, 8 to a bucket, and gives his own back at the end.
class FullArsenal
{
public:
	explicit FullArsenal(C_BasePlayer* player) : m_player(player)
	{
		for (int i = 0; i < C_BaseCombatCharacter::MAX_WEAPONS; ++i)
		{
			m_saved[i] = player->m_hMyWeapons[i];
			// Placed out of order, so the walk cannot stop early.
			auto* weapon = new PlacedWeapon(i % 6, (i * 7) % 20);
			m_weapons.push_back(weapon);
			player->m_hMyWeapons[i] = weapon->GetRefEHandle();
		}
	}
	~FullArsenal()
	{
		for (int i = 0; i < C_BaseCombatCharacter::MAX_WEAPONS; ++i)
			m_player->m_hMyWeapons[i] = m_saved[i];
		for (PlacedWeapon* weapon : m_weapons)
			weapon->Release();
	}
	PlacedWeapon* At(int i) { return m_weapons[i]; }

private:
	C_BasePlayer* m_player;
	CHandleBase m_saved[C_BaseCombatCharacter::MAX_WEAPONS];
	std::vector<PlacedWeapon*> m_weapons;
};

// The selection element of the running level; none, with the benchmark skipped, without one.
CHudWeaponSelection* Selection(benchmark::State& state)
{
	CQvHost* host = WeaponHost();
	auto* selection = host && C_BasePlayer::GetLocalPlayer()
						  ? dynamic_cast<CHudWeaponSelection*>(gHUD.FindElement("CHudWeaponSelection"))
						  : nullptr;
	if (!selection)
		state.SkipWithError("no host");
	return selection;
}

void BM_FindNextWeapon48(benchmark::State& state)
{
	BenchTarget(state, "time < 1 us");
	CHudWeaponSelection* selection = Selection(state);
	if (!selection)
		return;
	FullArsenal arsenal(C_BasePlayer::GetLocalPlayer());
	int bucket = 0, position = 0;
	for (auto _ : state)
	{
		C_BaseCombatWeapon* next = selection->FindNextWeapon(bucket, position);
		benchmark::DoNotOptimize(next);
		position = (position + 3) % 20;
		bucket = (bucket + 1) % 6;
	}
}
BENCHMARK(BM_FindNextWeapon48);

void BM_PaintOpenSelectionSixBuckets(benchmark::State& state)
{
	BenchTarget(state, "time < 100 us");
	CHudWeaponSelection* selection = Selection(state);
	if (!selection)
		return;
	CQvHost* host = WeaponHost();
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	host->ClientEngineSound().m_record = false;
	FullArsenal arsenal(player);
	player->m_Local.m_iHideHUD = 0;
	player->m_Local.m_bWearingSuit = true;
	selection->ShowSelection();
	selection->SetSelectedWeapon(arsenal.At(2));
	CGuiSurface& surface = host->Gui().Surface();
	for (auto _ : state)
	{
		selection->Paint();
		state.PauseTiming();
		surface.BeginFrame(); // the draw log starts again, as each frame does
		state.ResumeTiming();
	}
	selection->HideSelection();
	host->ClientEngineSound().m_record = true;
}
BENCHMARK(BM_PaintOpenSelectionSixBuckets);
} // namespace weapon_hud_bench
