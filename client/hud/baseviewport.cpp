/*
 * Runs the client's root panel: it registers viewport panels by name, decides which input-taking
 * panel holds the screen, and reloads the HUD's scheme, script and layout. The constructor
 * publishes the global interface pointer and makes the animation controller; Start then makes the
 * background and default panels and listens for new maps. Console commands and events reach panels
 * by name through ShowPanel, which remembers the active panel and one it displaced. OnThink hands
 * the screen back when the active panel has closed itself, advances animations and refreshes
 * visible panels that ask for it. A screen size change deletes the registered panels and makes the
 * default set anew.
 */
#include "client/hud/baseviewport.h"

#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/hud/clientscoreboarddialog.h"
#include "client/hud/hud.h"
#include "client/hud/mapoverview.h"
#include "client/hud/spectatorgui.h"
#include "client/hud/teammenu.h"
#include "client/panex/animationcontroller.h"
#include "client/panex/toolkit.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"

extern ConVar hud_autoreloadscript;

// Set by the viewport's constructor. The destructor clears it only while it still points at the
// dying viewport, so a newer one made in the meantime keeps its place.
IViewPort* g_pViewportInterface = nullptr;

namespace
{
const char kAnimationScript[] = "scripts/HudAnimations.txt";
const char kLayoutFile[] = "scripts/HudLayout.res";
// The HUD's layout is written in 640 x 480 units; the toolkit hands the mode down to every child.
const bool kProportional = true;

// A position in pixels for the two lines Paint draws; zero or less draws nothing.
ConVar cl_leveloverviewmarker("cl_leveloverviewmarker", "0", 0x4000);

// The argument count includes the command itself, so 2 means exactly one name: "showpanel scores"
// works, while a bare "showpanel" does nothing. "all" and "active" work here too, because the name
// overload of ShowPanel handles them.
void ShowOrHidePanel(bool show)
{
	if (!engine || engine->Cmd_Argc() != 2 || !g_pViewportInterface)
		return;
	g_pViewportInterface->ShowPanel(engine->Cmd_Argv(1), show);
}
void ShowPanelCommand() { ShowOrHidePanel(true); }
void HidePanelCommand() { ShowOrHidePanel(false); }
ConCommand showpanel("showpanel", ShowPanelCommand, "Shows a viewport panel <name>");
ConCommand hidepanel("hidepanel", HidePanelCommand, "Hides a viewport panel <name>");

// Gives handle 0 when there is no scheme manager; the callers pass that on to SetScheme unchecked.
panex::HScheme LoadScheme(const char* file, const char* tag)
{
	panex::IScheme* schemes = panex::GetSchemeManager();
	return schemes ? schemes->LoadSchemeFromFile(file, tag) : 0;
}
} // namespace

CBaseViewport::CBackGroundPanel::CBackGroundPanel() : panex::Frame(nullptr, "ViewPortBackGround")
{
	panex::RegisterPanelClass<CBackGroundPanel>();
	SetScheme("ClientScheme");
	SetSizeable(false);
	SetMoveable(false);
	SetProportional(true);
}

void CBaseViewport::CBackGroundPanel::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	// Fully transparent when the scheme has no "ViewportBG" colour.
	SetBgColor(GetSchemeColor("ViewportBG", Color(0, 0, 0, 0), scheme));
}

void CBaseViewport::CBackGroundPanel::PerformLayout()
{
	int wide = 0, tall = 0;
	if (panex::GetSurface())
		panex::GetSurface()->GetScreenSize(wide, tall);
	// The bounds are set before the base class lays out, so that it works with the final size.
	// Without a surface they are 0 x 0.
	SetBounds(0, 0, wide, tall);
	BaseClass::PerformLayout();
}

CBaseViewport::CBaseViewport() : panex::EditablePanel(nullptr, "CBaseViewport")
{
	panex::RegisterPanelClass<CBaseViewport>();
	g_pViewportInterface = this;
	SetKeyboardInputEnabled(false);
	SetMouseInputEnabled(false);
	panex::HScheme scheme = LoadScheme("resource/ClientScheme.res", "ClientScheme");
	SetScheme(scheme);
	SetProportional(kProportional);
	// As in ReloadScheme, the controller gets its scheme and proportional mode first and its
	// script last.
	m_pAnimController = new panex::AnimationController(this);
	m_pAnimController->SetScheme(scheme);
	m_pAnimController->SetProportional(kProportional);
	m_pAnimController->SetScriptFile(kAnimationScript);
}

CBaseViewport::~CBaseViewport()
{
	// Event delivery stops before the panels go, so that a new map can't call ShowPanel on a
	// registry being torn down.
	m_bStarted = false;
	if (m_GameEventManager)
		m_GameEventManager->RemoveListener(this);
	RemoveAllPanels();
	if (g_pViewportInterface == this)
		g_pViewportInterface = nullptr;
}

// Call this only while m_pBackGround is null: the pointer is overwritten without deleting what it
// held. RemoveAllPanels nulls it, which is why OnScreenSizeChanged calls that first.
void CBaseViewport::CreateBackground()
{
	m_pBackGround = new CBackGroundPanel();
	m_pBackGround->SetZPos(-20);
	m_pBackGround->SetVisible(false);
	// With no parent yet, the background stays unattached until SetParent passes one on.
	if (m_bHasParent)
		m_pBackGround->SetParent(GetVParent());
}

// The panels exist before the listener is added, so a "game_newmap" event finds a filled registry.
// m_bStarted turns true last, once all of this is in place.
void CBaseViewport::Start(IBindingLookup* gameUIFuncs, IGameEventHub* gameEventManager)
{
	m_GameuiFuncs = gameUIFuncs;
	m_GameEventManager = gameEventManager;
	CreateBackground();
	CreateDefaultPanels();
	if (m_GameEventManager)
		m_GameEventManager->AddListener(this, "game_newmap", false);
	m_bStarted = true;
}

// "overview" and "team" can be made by CreatePanelByName but are not in this set, so
// FindPanelByName won't find them unless something adds them. A derived CreatePanelByName may
// return null for a name here: AddNewPanel reports it and the loop goes on.
void CBaseViewport::CreateDefaultPanels()
{
	for (const char* name : {"scores", "info", "specgui", "specmenu", "nav_progress"})
		AddNewPanel(CreatePanelByName(name));
}

// Names match exactly, case included. The panel is only made here; it can't be found by name until
// AddNewPanel has registered it.
IViewPortPanel* CBaseViewport::CreatePanelByName(const char* name)
{
	if (std::strcmp(name, "scores") == 0)
		return new CClientScoreBoardDialog(this);
	if (std::strcmp(name, "info") == 0)
		return new CTextWindow(this);
	if (std::strcmp(name, "overview") == 0)
		return new CMapOverview(this);
	if (std::strcmp(name, "team") == 0)
		return new CTeamMenu(this);
	if (std::strcmp(name, "specmenu") == 0)
		return new CSpectatorMenu(this);
	if (std::strcmp(name, "specgui") == 0)
		return new CSpectatorGUI(this);
	if (std::strcmp(name, "nav_progress") == 0)
		return new CNavProgress(this);
	return nullptr;
}

// A refused panel is neither stored nor deleted here, so it remains the caller's.
bool CBaseViewport::AddNewPanel(IViewPortPanel* panel)
{
	if (!panel)
	{
		DevMsg("CBaseViewport::AddNewPanel: NULL panel.\n");
		return false;
	}
	if (FindPanelByName(panel->GetName()))
	{
		DevMsg("CBaseViewport::AddNewPanel: panel with name '%s' already exists.\n", panel->GetName());
		return false;
	}
	m_Panels.push_back(panel);
	panel->SetParent(GetPanelHandle());
	return true;
}

// Null and unknown names both give null, which ShowPanel ignores, so asking for a panel that isn't
// there has no effect.
IViewPortPanel* CBaseViewport::FindPanelByName(const char* name)
{
	if (!name)
		return nullptr;
	for (IViewPortPanel* panel : m_Panels)
		if (strcmp(panel->GetName(), name) == 0)
			return panel;
	return nullptr;
}

void CBaseViewport::RemoveAllPanels()
{
	panex::IPanel* panels = panex::GetPanelInterface();
	// Panels are deleted through their toolkit handles, not with delete on the interface pointer.
	for (IViewPortPanel* panel : m_Panels)
		if (panels)
			panels->DeletePanel(panel->GetPanelHandle());
	if (m_pBackGround)
		m_pBackGround->MarkForDeletion();
	// Every pointer to a removed panel is dropped here, the active and displaced ones too;
	// otherwise the next OnThink would call into a deleted panel.
	m_pBackGround = nullptr;
	m_Panels.clear();
	m_pActivePanel = nullptr;
	m_pLastActivePanel = nullptr;
}

void CBaseViewport::ShowBackGround(bool show)
{
	if (m_pBackGround)
		m_pBackGround->SetVisible(show);
}

void CBaseViewport::UpdateAllPanels()
{
	for (IViewPortPanel* panel : m_Panels)
		if (panel->IsVisible())
			panel->Update();
}

// Keeps at most one input-taking panel active and remembers one it displaced. With A active,
// showing B hides A and leaves active = B, last = A; hiding B then brings A back, with active = A
// and last = null. Showing C over B instead makes B the remembered one and forgets A. Panels that
// take no input are shown without touching this record.
void CBaseViewport::ShowPanel(IViewPortPanel* panel, bool state)
{
	if (!panel)
		return;
	if (state && panel->TakesInput())
	{
		// A recorded game plays without menus, unless it is a relay's broadcast.
		if (engine && engine->IsPlayingDemo() && !engine->IsBroadcastRelay())
			return;
		if (m_pActivePanel && m_pActivePanel != panel)
		{
			m_pLastActivePanel = m_pActivePanel;
			// This is the panel's own ShowPanel, not the viewport's, so the bookkeeping here isn't
			// entered a second time.
			m_pActivePanel->ShowPanel(false);
		}
		m_pActivePanel = panel;
	}
	else if (!state)
	{
		if (m_pActivePanel == panel)
			m_pActivePanel = nullptr;
		if (m_pLastActivePanel)
		{
			m_pActivePanel = m_pLastActivePanel;
			m_pLastActivePanel = nullptr;
			m_pActivePanel->ShowPanel(true);
		}
	}
	panel->ShowPanel(state);
	UpdateAllPanels();
}

void CBaseViewport::ShowPanel(const char* name, bool state)
{
	if (!name)
		return;
	// "all" and "active" are reserved words here, so a panel registered under either name couldn't
	// be reached by it.
	if (strcmp(name, "all") == 0)
	{
		// Counting by index stays valid if a panel's handler adds to the registry, where an
		// iterator could be left dangling.
		for (size_t i = 0; i < m_Panels.size(); ++i)
			ShowPanel(m_Panels[i], state);
		return;
	}
	if (strcmp(name, "active") == 0)
	{
		ShowPanel(m_pActivePanel, state);
		return;
	}
	ShowPanel(FindPanelByName(name), state);
}

void CBaseViewport::ReloadScheme(const char* fromFile)
{
	if (fromFile)
	{
		panex::HScheme scheme = LoadScheme(fromFile, "HudScheme");
		SetScheme(scheme);
		SetProportional(kProportional);
		m_pAnimController->SetScheme(scheme);
	}
	// Kept so the script's sizes read in the 640 x 480 units they are written in: a viewport given
	// a parent takes its proportional mode, and read then they came out a third too small.
	SetProportional(kProportional);
	m_pAnimController->LoadScript(kAnimationScript);
	SetProportional(kProportional);
	LoadHudLayout();
	// Does nothing until CHud has read its icon lists once.
	gHUD.RefreshHudTextures();
	InvalidateLayout(true, true);
	// Comes last, so that the elements reset with the new script, layout and icons already in
	// place.
	gHUD.ResetHUD();
}

// Blocks that name no child are skipped, and a file that can't be read leaves the children as they
// are. CHud's CheckLayout reads the same file to report elements without a block.
void CBaseViewport::LoadHudLayout()
{
	KeyValues* layout = new KeyValues("layout");
	if (layout->LoadFromFile(filesystem, kLayoutFile))
		for (KeyValues* block = layout->GetFirstSubKey(); block; block = block->GetNextKey())
			if (panex::Panel* panel = FindChildByName(block->GetNameString()))
				panel->ApplySettings(block);
	layout->deleteThis();
}

// Panels are deleted and made again rather than resized, so pointers to them kept elsewhere go
// stale. Only what CreateDefaultPanels makes comes back; a panel added separately has to be added
// again.
void CBaseViewport::OnScreenSizeChanged(int oldWide, int oldTall)
{
	BaseClass::OnScreenSizeChanged(oldWide, oldTall);
	ReloadScheme(nullptr);
	RemoveAllPanels();
	CreateBackground();
	CreateDefaultPanels();
}

// The registered panels and the background go to the new parent directly, beside the viewport
// rather than under it. m_bHasParent tells a later CreateBackground to do the same.
void CBaseViewport::SetParent(panex::PanelHandle parent)
{
	BaseClass::SetParent(parent);
	if (m_pBackGround)
		m_pBackGround->SetParent(parent);
	for (IViewPortPanel* panel : m_Panels)
		panel->SetParent(parent);
	m_bHasParent = parent != panex::kNoPanel;
}

panex::HScheme CBaseViewport::GetBackgroundScheme() { return m_pBackGround ? m_pBackGround->GetScheme() : 0; }

panex::PanelHandle CBaseViewport::GetBackgroundParent()
{
	return m_pBackGround ? m_pBackGround->GetVParent() : panex::kNoPanel;
}

int CBaseViewport::GetTopMargin()
{
	int wide = 0, tall = 0;
	if (panex::GetSurface())
		panex::GetSurface()->GetScreenSize(wide, tall);
	// Two units of a 480-unit screen. Multiplying first matters in whole numbers, as 2 / 480 alone
	// is 0: a height of 480 gives 2, 1080 gives 2160 / 480 = 4, and no surface gives 0.
	return tall * 2 / 480;
}

void CBaseViewport::OnThink()
{
	// A panel that closed itself gives the screen back to the one it displaced.
	if (m_pActivePanel && !m_pActivePanel->IsVisible())
	{
		if (m_pLastActivePanel)
		{
			// Both pointers are cleared before the call; otherwise ShowPanel would take the closed
			// panel for one being displaced and remember it again.
			IViewPortPanel* displaced = m_pLastActivePanel;
			m_pLastActivePanel = nullptr;
			m_pActivePanel = nullptr;
			ShowPanel(displaced, true);
		}
		else
			m_pActivePanel = nullptr;
	}
	m_pAnimController->SetReloadBeforeEachEvent(hud_autoreloadscript.GetBool());
	m_pAnimController->Advance(ClientCurTime());
	// Here a panel sets its own pace through NeedsUpdate, as the scoreboard does with its
	// one-second timer; UpdateAllPanels doesn't ask.
	for (IViewPortPanel* panel : m_Panels)
		if (panel->NeedsUpdate() && panel->IsVisible())
			panel->Update();
	BaseClass::OnThink();
}

void CBaseViewport::Paint()
{
	const int marker = cl_leveloverviewmarker.GetInt();
	if (marker <= 0)
		return;
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return;
	// Draws the right and bottom edges of a square in the top left corner: a marker of 100 gives
	// lines from (100, 0) and from (0, 100), meeting at (100, 100).
	surface->SetDrawColor(255, 0, 0, 255);
	surface->DrawLine(marker, 0, marker, marker);
	surface->DrawLine(0, marker, marker, marker);
}

void CBaseViewport::FireGameEvent(IGameEvent* event)
{
	if (!event || strcmp(event->GetName(), "game_newmap") != 0)
		return;
	// Everything is hidden first; the other way round, "all" would hide the spectator panel again.
	ShowPanel("all", false);
	if (engine && engine->IsBroadcastRelay())
		ShowPanel("specgui", true);
}
