#include "client/view/iviewrender.h"

#include "client/entry/saverestore.h"
#include "client/panex/clientpanex.h"
#include "client/view/clientleafsystem.h"
#include "platform/engine/iclientnetworkable.h"

namespace
{
// The model renderer's flag for a plain draw.
constexpr int kDrawNormal = 1;

// A frame draws no world: one pass hands every renderable of the leaf system
// to its drawing, then the GUI integration's pre-render step runs, after which
// the engine paints the panels.
// Stand-in: waits for ViewDrawScene.
class CViewRender final : public IViewRender
{
public:
	void Init() override {}
	void LevelInit() override {}
	void LevelShutdown() override {}
	void Shutdown() override {}
	void OnRenderStart() override {}
	void Render(vrect_t*) override
	{
		ClientLeafSystem()->ForEachRenderable(
			[](IClientRenderable* renderable)
			{
				if (renderable->ShouldDraw())
					renderable->DrawModel(kDrawNormal);
			});
		Panex_PreRender();
	}
	void RenderView(const CViewSetup&, int, bool) override {}
	void WriteSaveGameScreenshot(const char*) override {}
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
