#include "client/view/iviewrender.h"

#include "brodel1/math/mathlib.h"
#include "client/effects/clientsideeffects.h"
#include "client/effects/glow_overlay.h"
#include "client/effects/particles_simple.h"
#include "client/effects/pixelvisibility.h"
#include "client/effects/smoke_fog_overlay.h"
#include "client/effects/viewrenderbeams.h"
#include "client/entities/c_rope.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/saverestore.h"
#include "client/player/c_baseplayer.h"
#include "client/player/c_baseviewmodel.h"
#include "platform/engine/material_system.h"
#include "client/panex/clientpanex.h"
#include "client/view/clientleafsystem.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/iclientnetworkable.h"

namespace
{
// The model renderer's flag for a plain draw.
constexpr int kDrawNormal = 1;

// A frame draws no world. One least pass a frame: the view is placed at the
// local player's eyes, the particle frame code advances, every renderable of
// the leaf system draws (ropes into the rope manager's batch, drawn right
// after), then the effects drawn after the world, the shared emitters and the
// glow overlays, the view's visibility proxies are drawn, and undrawn effects
// are marked for simulation; then the
// GUI integration's pre-render step runs, after which the engine paints the
// panels.
// Stand-in: waits for ViewDrawScene.
class CViewRender final : public IViewRender
{
public:
	void Init() override { beams->InitBeams(); }
	void LevelInit() override { beams->ClearBeams(); }
	void LevelShutdown() override {}
	void Shutdown() override { beams->ShutdownBeams(); }
	void OnRenderStart() override {}
	void Render(vrect_t*) override
	{
		if (C_BasePlayer* player = C_BasePlayer::GetLocalPlayer())
		{
			Vector origin;
			QAngle angles;
			float fov = 90.0f;
			player->ComputeView(origin, angles, fov);
			// The view models follow the eye of the view being drawn, lagging behind its turns.
			for (int index = 0; index < 2; ++index)
			{
				if (auto* viewModel = dynamic_cast<C_BaseViewModel*>(player->GetViewModel(index)))
					viewModel->PlaceViewModel(player, origin, angles);
			}
			SetMainViewOrigin(origin);
			SetMainViewAngles(angles);
			int wide = 640, tall = 480;
			if (engine)
				engine->GetScreenSize(wide, tall);
			BeginCurrentView(VIEW_ID_MAIN, origin, angles, 28400.0f, fov, wide > 0 ? float(tall) / float(wide) : 0.75f);
		}
		g_ParticleMgr.IncrementFrameCode();
		{
			// The scene, with "mat_stub" on, goes to a stubbed material system.
			CMatStubHandler stub;
			const bool batchRopes = RopesBatched();
			if (batchRopes)
				RopeManager()->ResetRenderCache();
			ClientLeafSystem()->ForEachRenderable(
				[](IClientRenderable* renderable)
				{
					if (!renderable->ShouldDraw())
						return;
					renderable->ComputeFxBlend();
					if (renderable->GetFxBlend() == 0)
						return;
					// Each renderable draws at its own blend, whatever the last one left.
					if (render)
						render->SetBlend(static_cast<float>(renderable->GetFxBlend()) / 255.0f);
					renderable->DrawModel(kDrawNormal);
				});
			if (batchRopes)
				RopeManager()->DrawRenderCache();
			g_ParticleMgr.DrawAfterWorldEffects();
			CEZParticleInit::DrawSingletons(false);
			CGlowOverlay::DrawOverlays();
			g_pEffectsList->DrawEffects(g_engineGlobals ? g_engineGlobals->frametime : 0.0f);
			DrawSmokeFogOverlay();
			PixelVis_EndView();
		}
		EndCurrentView();
		PixelVis_EndScene();
		g_ParticleMgr.SimulateUndrawnEffects();
		Panex_PreRender();
	}
	void RenderView(const CViewSetup&, int, bool) override {}
	void WriteSaveGameScreenshot(const char*) override {}
	void SetCheapWaterStartDistance(float distance) override { m_flCheapWaterStartDistance = distance; }
	void SetCheapWaterEndDistance(float distance) override { m_flCheapWaterEndDistance = distance; }
	void GetWaterLODParams(float& cheapStartDistance, float& cheapEndDistance) override
	{
		cheapStartDistance = m_flCheapWaterStartDistance;
		cheapEndDistance = m_flCheapWaterEndDistance;
	}

private:
	float m_flCheapWaterStartDistance = 0.0f;
	float m_flCheapWaterEndDistance = 0.0f;
};
CViewRender g_DefaultViewRender;

// There is nothing to start, draw or save: no shake is ever active, so the
// combined offset and roll stay zero.
// Stand-in: waits for screenshake_t, FadeCalculate.
class CViewEffects final : public IViewEffects
{
public:
	void Init() override {}
	void LevelInit() override {}
	void Fade(const ScreenFade_t&) override {}
	void CalcShake() override {}
	void ApplyShake(Vector&, QAngle&, float) override {}
	int GetShakeCount() override { return 0; }
};
CViewEffects g_ViewEffects;

class CViewEffectsSaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char* GetBlockName() override { return "ViewEffects"; }
};
CViewEffectsSaveRestoreBlockHandler g_ViewEffectsSaveRestoreBlockHandler;
} // namespace

IViewRender* view = nullptr;
IViewEffects* vieweffects = &g_ViewEffects;

IViewRender* GetViewRenderInstance() { return &g_DefaultViewRender; }
ISaveRestoreBlockHandler* GetViewEffectsRestoreBlockHandler() { return &g_ViewEffectsSaveRestoreBlockHandler; }
