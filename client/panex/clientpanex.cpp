/*
 * Ties the panel toolkit to the client's life. Start-up binds the toolkit's interfaces and the
 * engine's input; panel creation then hangs the permanent panels under the engine's roots, and
 * shutdown takes them down before it closes the toolkit. Between the two, the pre-render step sets
 * the loading indicator from the engine's state. Roots are asked of the engine at every call
 * instead of being stored, so a root that goes missing shows at once as no panel.
 */
#include "client/panex/clientpanex.h"

#include <strings.h>

#include "brodel1/convar/convar.h"
#include "client/entry/client_game.h"
#include "client/entry/engine_interfaces.h"
#include "client/game_layer/qv_gamelayerstartup.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/panex/animationcontroller.h"
#include "client/panex/panel.h"
#include "client/panex/panelanimationvar.h"
#include "client/panex/toolkit.h"
#include "client/view/clientmode.h"
#include "client/view/centerprint.h"
#include "client/view/globalpanels.h"
#include "client/view/loadingdisc.h"
#include "client/view/netgraphpanel.h"
#include "client/view/textpanels.h"
#include "client/view/hudtexturehandleproperty.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/ienginepanex.h"
#include "platform/engine/panex/iinputinternal.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ipanex.h"
#include "shared/entry/gamesystem.h"

namespace
{
// Null until start-up has bound the toolkit's own interfaces; a later start-up whose lookup fails
// stores null over the earlier pointer.
panex::IInputInternal* g_pInputInternal = nullptr;

class CViewportClientSystem final : public CBaseGameSystem
{
public:
	// A client mode that is not there yet is no failure: the system still reports success and just
	// lays nothing out.
	bool Init() override
	{
		if (g_pClientMode)
			g_pClientMode->Layout();
		return true;
	}
};
CViewportClientSystem g_ViewportClientSystem;

// A missing engine bridge gives the same answer as a missing root, so callers have one value to
// test.
panex::PanelHandle Root(int type) { return enginepanex ? enginepanex->GetPanel(type) : panex::kNoPanel; }

void PrintPanelAnimationVariables()
{
	// Exactly one argument names the panel class; otherwise every class is shown.
	panex::PrintPanelAnimationMap(engine && engine->Cmd_Argc() == 2 ? engine->Cmd_Argv(1) : nullptr);
}
ConCommand cl_panelanimation("cl_panelanimation", PrintPanelAnimationVariables,
							 "Shows panel animation variables: <panelname | blanak for all panels>.");
} // namespace

// The viewport reads it each frame into its controller.
ConVar hud_autoreloadscript("hud_autoreloadscript", "0", 0,
							"Automatically reloads the animation script each time one is ran");

bool Panex_Startup(InterfaceFactoryFn appSystemFactory)
{
	InterfaceFactoryFn factories[] = {appSystemFactory};
	// The count must match the length of the array above.
	if (!panex::InitToolkitInterfaces("CLIENT", factories, 1))
		return false;
	g_pInputInternal = static_cast<panex::IInputInternal*>(
		appSystemFactory ? appSystemFactory(PANEX_INPUTINTERNAL_VERSION, nullptr) : nullptr);
	if (!g_pInputInternal)
		return false;
	// The flag outlives a shutdown, so a second start-up in the same process does not register the
	// converter again. It is reached after both earlier checks, so a failed first attempt leaves
	// the registration to the next one.
	static bool s_registeredConverters = false;
	if (!s_registeredConverters)
	{
		s_registeredConverters = true;
		panex::AddConverter("CHudTextureHandle", HudTextureHandleProperty());
	}
	PrepareClientRootPanel();
	return GetClientRootPanel() != panex::kNoPanel;
}

void Panex_CreateGlobalPanels()
{
	panex::PanelHandle clientRoot = Root(PANEX_ROOT_CLIENT);
	panex::PanelHandle toolsRoot = Root(PANEX_ROOT_TOOLS);
	panex::PanelHandle gameLayerRoot = Root(PANEX_ROOT_GAMELAYER);
	// Under the viewport, over the HUD; the game layer's root while there is no viewport.
	panex::Panel* viewport = g_pClientMode ? g_pClientMode->GetViewport() : nullptr;
	GetUIController()->CreateController(viewport ? viewport->GetPanelHandle() : gameLayerRoot);
	QVGameLayerStartup::Create();
	// Panels under one root are listed in the order they are made here; the test of the permanent
	// panels compares that order.
	textmessage->Create(clientRoot);
	internalCenterPrint->CreateLabel(clientRoot);
	// This sets just the parent: the two pictures are made when first shown.
	loadingdisc->SetParent(clientRoot);
	messagechars->Create(clientRoot);
	fps->Create(toolsRoot);
	netgraphpanel->Create(toolsRoot);
	debugoverlaypanel->CreateOverlayPanel(toolsRoot);
}

void Panex_Shutdown()
{
	ReleaseClientRootPanel();
	debugoverlaypanel->DestroyOverlayPanel();
	netgraphpanel->Destroy();
	fps->Destroy();
	messagechars->Destroy();
	loadingdisc->Destroy();
	internalCenterPrint->DestroyLabel();
	textmessage->Destroy();
	GetUIController()->ReleaseController();
	if (g_pClientMode)
		g_pClientMode->ShutdownViewportPanels();
	// The core closes last, after the panels and the shared animation controller, because they
	// were made with the toolkit still running.
	if (panex::GetCore())
	{
		delete panex::GetGlobalAnimationController();
		panex::GetCore()->Shutdown();
	}
}

void Panex_PreRender()
{
	QV_PROFILE_BUDGET("Panex_PreRender", QV_BUDGET_OTHER);
	if (!engine)
		return;
	bool demo = engine->IsPlayingDemo();
	// A demo hides both pictures, a screenshot the paused one alone. An engine that is loading and
	// paused at once shows both.
	loadingdisc->SetLoadingVisible(engine->IsDrawingLoadingImage() && !demo);
	loadingdisc->SetPausedVisible(engine->IsPaused() && !engine->IsTakingScreenshot() && !demo);
}

void GetPanexCursorPos(int& x, int& y)
{
	// Callers get 0, 0 when there is no toolkit input, not whatever their variables held.
	x = y = 0;
	if (panex::GetInput())
		panex::GetInput()->GetCursorPos(x, y);
}

void SetPanexCursorPos(int x, int y)
{
	if (!IsClientTextMode() && panex::GetInput())
		panex::GetInput()->SetCursorPos(x, y);
}

// The engine keeps the client's root panel itself: nothing to make ready or to let go.
void PrepareClientRootPanel() {}
void ReleaseClientRootPanel() {}

panex::PanelHandle GetClientRootPanel() { return Root(PANEX_ROOT_CLIENT); }

panex::Panel* FindPanelBelowClientRoot(const char* name)
{
	panex::PanelHandle root = GetClientRootPanel();
	panex::IPanel* panels = panex::GetPanelInterface();
	if (!root || !panels)
		return nullptr;
	for (int i = 0; i < panels->GetChildCount(root); ++i)
	{
		// A child that gives no panel for this module's name is skipped together with everything
		// below it.
		panex::Panel* child = panels->GetPanel(panels->GetChild(root, i), panex::GetControlsModuleName());
		if (!child)
			continue;
		// A child's own name is tried before its descendants, and those before the next child. A
		// match deep under the first child therefore wins over a second child of the same name.
		// The root itself is not compared.
		if (!strcasecmp(child->GetName(), name))
			return child;
		if (panex::Panel* found = child->FindChildByName(name, true))
			return found;
	}
	return nullptr;
}
panex::IInputInternal* GetInputInternal() { return g_pInputInternal; }
IGameSystem* ViewportClientSystem() { return &g_ViewportClientSystem; }
