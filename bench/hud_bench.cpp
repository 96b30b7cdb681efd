// The HUD's per-frame work: the visibility pass over the 26 elements a full HUD
// registers (the elements built so far plus plain panels standing for the rest),
// and one frame of the health, armour and suit power elements painted into the
// host's recording surface.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "client/gameplay/c_basekrplayer.h"
#include "client/hud/hud.h"
#include "client/hud/hud_suit.h"
#include "client/panex/panel.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/qvhost.h"

namespace
{
// An element that only shows and hides, as most elements do in a quiet frame.
class CBenchElement final : public CHudElement, public panex::Panel
{
public:
	CBenchElement(int hiddenBits) : CHudElement("CBenchElement"), panex::Panel(nullptr, "BenchElement")
	{
		SetHiddenBits(hiddenBits);
	}
};

void BM_HudThinkOver26Elements(benchmark::State& state)
{
	BenchTarget(state, "time < 5 us");
	CQvHost* host = ClientBenchHost();
	if (!host || !C_BasePlayer::GetLocalPlayer())
	{
		state.SkipWithError("no client under the host");
		return;
	}
	static const int kBits[] = {0x1, 0x8, 0x38, 0x39, 0x40, 0x80, 0x110, 0x210, 0x431, 0x0};
	std::vector<CBenchElement*> extra;
	for (int i = static_cast<int>(gHUD.Elements().size()); i < 26; ++i)
	{
		extra.push_back(new CBenchElement(kBits[i % 10]));
		gHUD.AddHudElement(extra.back());
	}
	for (auto _ : state)
		gHUD.Think();
	state.counters["elements"] = static_cast<double>(gHUD.Elements().size());
	for (CBenchElement* element : extra)
		delete element;
}
BENCHMARK(BM_HudThinkOver26Elements);

void BM_HudPaintHealthArmourAndSuitPower(benchmark::State& state)
{
	BenchTarget(state, "time < 150 us");
	CQvHost* host = ClientBenchHost();
	auto* player = host ? dynamic_cast<C_BaseKRPlayer*>(C_BasePlayer::GetLocalPlayer()) : nullptr;
	auto* health = dynamic_cast<CHudHealth*>(gHUD.FindElement("CHudHealth"));
	auto* battery = dynamic_cast<CHudBattery*>(gHUD.FindElement("CHudBattery"));
	auto* power = dynamic_cast<CHudSuitPower*>(gHUD.FindElement("CHudSuitPower"));
	if (!player || !health || !battery || !power)
	{
		state.SkipWithError("no HUD under the host");
		return;
	}
	for (panex::Panel* panel : {static_cast<panex::Panel*>(health), static_cast<panex::Panel*>(battery),
								static_cast<panex::Panel*>(power)})
		panel->PerformApplySchemeSettings();
	player->m_KR2Local.m_flSuitPower = 60.0f;
	player->m_KR2Local.m_bitsActiveDevices = 0x3;
	health->m_flBlur = 2.5f;
	power->OnThink();
	CGuiSurface& surface = host->Gui().Surface();
	for (auto _ : state)
	{
		surface.BeginFrame();
		health->Paint();
		battery->Paint();
		power->Paint();
	}
	state.counters["draws"] = static_cast<double>(surface.DrawLog().size());
	health->m_flBlur = 0.0f;
	player->m_KR2Local.m_bitsActiveDevices = 0;
}
BENCHMARK(BM_HudPaintHealthArmourAndSuitPower);
} // namespace
