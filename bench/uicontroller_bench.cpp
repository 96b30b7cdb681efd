// The UI controller's paint of one frame: the pick through the cursor among
// 1,000 clickable client entities and the cursor's choice and drawing. It runs
// every frame beside every other panel. A minigame's own paint step runs every
// frame of play, and the minimap's paint walks every client entity each frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/bench_target.h"
#include "bench/bench_host.h"
#include "client/entry/c_baseentity.h"
#include "client/game_layer/qv_clickables.h"
#include "client/game_layer/qv_minigames.h"
#include "client/game_layer/qv_lefthud.h"
#include "client/game_layer/qv_minimap.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/player/c_baseplayer.h"
#include "client/player/input.h"
#include "client/view/cliententitylist.h"
#include "platform/host/gui/gui_input.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"

namespace
{
void BM_ControllerPaintAmong1000Entities(benchmark::State& state)
{
	BenchTarget(state, "time < 50 us");
	CQvHost* host = ClientBenchHost();
	CQV_UIController* ui = GetUIController()->Get();
	if (!host || !ui)
	{
		state.SkipWithError("no client under the host");
		return;
	}
	C_BaseEntity* player = ClientEntityList().GetBaseEntity(1);
	C_BaseEntity* own = nullptr;
	if (!player)
	{
		own = new C_BaseEntity;
		own->Init(1, 0);
		player = own;
	}
	player->SetAbsOrigin(Vector(0, 0, 0));
	// A field of items and triggers in front of the camera; the cursor's ray meets one of them.
	std::vector<C_BaseEntity*> entities;
	for (int i = 0; i < 1000; ++i)
	{
		CQVItem* item = new CQVItem;
		item->InitializeAsClientEntity(nullptr, 0);
		item->cqvType = i % 2 ? 1 : 4;
		item->CollisionProp()->m_vecMins = Vector(-8, -8, -8);
		item->CollisionProp()->m_vecMaxs = Vector(8, 8, 8);
		item->SetAbsOrigin(Vector(60.0f + (i / 40) * 20.0f, (i % 40 - 20) * 20.0f, (i % 7) * 20.0f - 60.0f));
		entities.push_back(item);
	}
	input->SetCameraOverride(0, 0, 0, 0, 0, 0, 75);
	int wide, tall;
	host->Gui().GetScreenSize(wide, tall);
	host->Gui().Input().SetCursorPos(wide / 2, tall / 2);
	for (auto _ : state)
	{
		host->Gui().Surface().BeginFrame();
		ui->Paint();
		ui->PaintCursor();
		benchmark::DoNotOptimize(ui->HoverKind());
	}
	if (ui->HoverKind() != 2)
		state.SkipWithError("the cursor did not find an item");
	for (C_BaseEntity* entity : entities)
		entity->Release();
	if (own)
		own->Release();
	input->ClearCameraOverride();
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ControllerPaintAmong1000Entities);

// One paint step of the darts game with its help shown and a throw charging:
// the score text rebuilt and laid out, the help panel, cross-hair, meter and title drawn.
void BM_MinigamePaintStep(benchmark::State& state)
{
	BenchTarget(state, "time < 100 us");
	CQvHost* host = ClientBenchHost();
	if (!host || !GetUIController()->Get())
	{
		state.SkipWithError("no client under the host");
		return;
	}
	if (!GetUIController()->SwitchState("dart_minigame"))
	{
		state.SkipWithError("no darts game");
		return;
	}
	CQVDartMinigame& darts = DartMinigame();
	darts.OnMouseReleased(0); // the help goes: the cross-hair is drawn too
	darts.OnMousePressed(0);
	for (auto _ : state)
	{
		host->Gui().Surface().BeginFrame();
		darts.OnPaint();
		benchmark::DoNotOptimize(darts.Meter().m_flCharge);
	}
	GetUIController()->ResetInputState();
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MinigamePaintStep)->Unit(benchmark::kMicrosecond);

void BM_MinimapDrawAmong500Entities(benchmark::State& state)
{
	BenchTarget(state, "time < 100 us");
	CQvHost* host = ClientBenchHost();
	CQV_UIController* ui = GetUIController()->Get();
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!host || !ui || !player)
	{
		state.SkipWithError("no client with a local player under the host");
		return;
	}
	CQVMinimap* minimap = static_cast<CQVLeftHUD*>(ui->LeftHUD())->Minimap();
	HostConsole().AddText("host_fireevent minimap_trigger imagepath minimap/bench mapA_x 0 mapA_y 512 mapB_x 256 "
						  "mapB_y 512 worldA_x -1000 worldA_y 0 worldB_x 1000 worldB_y 0\n");
	HostConsole().Execute();
	host->RunTicks(1);
	if (!minimap->Transform().IsConfigured())
	{
		state.SkipWithError("the minimap was not configured");
		return;
	}
	// Characters, guards and shown items around the player, a fifth of them outside the window.
	const Vector& at = player->GetAbsOrigin();
	std::vector<C_BaseEntity*> entities;
	for (int i = 0; i < 500; ++i)
	{
		C_BaseEntity* entity;
		if (i % 3 == 0)
		{
			CQVNpc* npc = new CQVNpc;
			npc->SetDialogue("Receptionist.txt", i % 2 ? "Pemb" : "Unnamed NPC");
			entity = npc;
		}
		else if (i % 3 == 1)
		{
			entity = new CQVGuard;
		}
		else
		{
			CQVItem* item = new CQVItem;
			item->SetIcon(2, "stapler");
			entity = item;
		}
		entity->InitializeAsClientEntity(nullptr, 0);
		const float reach = i % 5 == 0 ? 5000.0f : 700.0f;
		entity->SetAbsOrigin(Vector(at.x + reach * std::cos(i * 0.37f), at.y + reach * std::sin(i * 0.37f), at.z));
		entities.push_back(entity);
	}
	panex::PanelHandle target = minimap->GetPanelHandle();
	for (auto _ : state)
	{
		host->Gui().Surface().BeginFrame();
		host->Gui().Surface().PushDrawTarget(target, false);
		minimap->DrawMap();
		host->Gui().Surface().PopDrawTarget(target);
		benchmark::DoNotOptimize(host->Gui().Surface().DrawLog().size());
	}
	for (C_BaseEntity* entity : entities)
		entity->Release();
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MinimapDrawAmong500Entities);
} // namespace

