/*
 * Gives a watching player the bar with the watched player's name and health, the menu that picks
 * whom and how to watch, and the console commands behind them; a separate progress window is here
 * too. The menu does not steer the view itself: its arrows and player list issue client commands,
 * which arrive in the handlers below and go on to the relay camera or the server. The result comes
 * back through the local player's observer target, which the menu reads as it thinks to keep its
 * list in step. Names, teams and health come from g_PR, which can be null and is tested before
 * use.
 */
#include "client/hud/spectatorgui.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/hud/commandmenu.h"
#include "client/hud/mapoverview.h"
#include "client/hud/viewport_frames.h"
#include "client/panex/combobox.h"
#include "client/panex/label.h"
#include "client/panex/menubutton.h"
#include "client/panex/toolkit.h"
#include "client/player/c_baseplayer.h"
#include "client/player/c_playerresource.h"
#include "client/view/krtvcamera.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/ischeme.h"

// Polled in CSpectatorGUI::OnThink, so a change takes effect at the next think of a visible bar.
ConVar spec_scoreboard("spec_scoreboard", "0", 0x88);

namespace
{
CSpectatorGUI* g_pSpectatorGUI = nullptr;

// Watching a relayed broadcast: the engine plays the relay's recording.
bool RelayPlayback() { return engine && engine->IsBroadcastRelay() && engine->IsPlayingDemo(); }

// The token's text with "%s1", "%s2" filled, or null when the token is unknown.
bool Localized(char16_t* out, int bytes, const char* token, const char* s1, const char* s2 = nullptr)
{
	panex::ILocalize* localize = panex::GetLocalize();
	// On failure out is left as it was, so text the caller put there beforehand survives.
	if (!localize || !localize->Find(token))
		return false;
	KeyValues* variables = new KeyValues("variables");
	variables->SetString("s1", s1 ? s1 : "");
	variables->SetString("s2", s2 ? s2 : "");
	// The size is in bytes, not characters: a char16_t[128] passes 256.
	localize->ConstructString(out, bytes, localize->FindIndex(token), variables);
	variables->deleteThis();
	return true;
}

void NarrowToWide(const char* text, char16_t* out, int bytes)
{
	// Without a localizer the result is an empty string. The test for more than one byte makes
	// sure the two-byte terminator fits.
	if (panex::ILocalize* localize = panex::GetLocalize())
		localize->ConvertNarrowToWide(text, out, bytes);
	else if (bytes > 1)
		out[0] = 0;
}

// Null when there is no local player, no target, or a target that is not a player, since the
// dynamic_cast fails on other entities. Callers have to test the result.
C_BasePlayer* ObservedPlayer()
{
	C_BasePlayer* local = C_BasePlayer::GetLocalPlayer();
	return local ? dynamic_cast<C_BasePlayer*>(local->GetObserverTarget()) : nullptr;
}

// The local player exists and observes: the spectator commands do nothing otherwise.
bool LocalObserver()
{
	C_BasePlayer* local = C_BasePlayer::GetLocalPlayer();
	return local && local->IsObserver();
}

// Sends the command as typed to the server: its name alone, or with its one argument quoted.
void ForwardSpectatorCommand()
{
	// A recording has no live server behind it to act on the command.
	if (!engine || engine->IsPlayingDemo())
		return;
	// The count includes the command's own name, so 1 means no argument and 2 means one. Anything
	// longer is dropped without a message.
	const int argc = engine->Cmd_Argc();
	if (argc == 1)
	{
		engine->ServerCmd(engine->Cmd_Argv(0), true);
	}
	else if (argc == 2)
	{
		char command[300];
		// The quotes keep a name with spaces together as one argument: Big Bob goes out as
		// spec_player "Big Bob".
		std::snprintf(command, sizeof(command), "%s \"%s\"", engine->Cmd_Argv(0), engine->Cmd_Argv(1));
		engine->ServerCmd(command, true);
	}
}

// Each command steers the relay camera while a relayed broadcast plays, else goes to the server.
void SpecNext()
{
	if (!LocalObserver())
		return;
	if (RelayPlayback())
		KRTVCamera()->CycleTarget(false);
	else
		ForwardSpectatorCommand();
}

void SpecPrev()
{
	if (!LocalObserver())
		return;
	// True steps backwards, the opposite of the false in SpecNext.
	if (RelayPlayback())
		KRTVCamera()->CycleTarget(true);
	else
		ForwardSpectatorCommand();
}

void SpecMode()
{
	if (!LocalObserver())
		return;
	if (!RelayPlayback())
	{
		ForwardSpectatorCommand();
		return;
	}
	C_KRTVCamera* camera = KRTVCamera();
	// A given number is passed on as it is, and atoi makes 0 of text that is not a number. Without
	// an argument the camera moves one step on from its current mode.
	camera->ChangeMode(engine->Cmd_Argc() > 1 ? std::atoi(engine->Cmd_Argv(1))
											  : NextRelaySpectatorMode(camera->CurrentMode()));
}

void SpecPlayer()
{
	if (!LocalObserver())
		return;
	// On the relay a name is required and must arrive as one argument, so without one the command
	// does nothing.
	if (!RelayPlayback())
		ForwardSpectatorCommand();
	else if (engine->Cmd_Argc() == 2)
		KRTVCamera()->TargetPlayerByName(engine->Cmd_Argv(1));
}

// The menu issues spec_next, spec_prev and spec_player by these strings. A rename has to be
// matched in CSpectatorMenu::OnCommand and SpectatePlayerCommand.
ConCommand spec_next_cmd("spec_next", SpecNext, "Spectate next player");
ConCommand spec_prev_cmd("spec_prev", SpecPrev, "Spectate previous player");
ConCommand spec_mode_cmd("spec_mode", SpecMode, "Set spectator mode");
ConCommand spec_player_cmd("spec_player", SpecPlayer, "Spectate player by name");
} // namespace

// Steps up by one and wraps to 3 after 5, so cycling settles on 3, 4 and 5: 3 gives 4, 4 gives 5,
// 5 gives 3. A lower mode climbs into that range, as 1 gives 2 and 2 gives 3.
int NextRelaySpectatorMode(int mode) { return mode + 1 > 5 ? 3 : mode + 1; }

void SpectatePlayerCommand(const char* name, char* out, int size)
{
	// A negative size would turn into a huge one in the size_t cast below.
	if (!out || size <= 0)
		return;
	// A double quote inside a name would end the quoted argument early, so it becomes a single
	// one: a"b is sent as spec_player "a'b". A null name gives an empty argument.
	std::string safe = name ? name : "";
	for (char& c : safe)
		if (c == '"')
			c = '\'';
	std::snprintf(out, static_cast<size_t>(size), "spec_player \"%s\"", safe.c_str());
}

CSpectatorGUI* GetSpectatorGUI() { return g_pSpectatorGUI; }

// --- the spectator bar ---------------------------------------------------------------------

CSpectatorGUI::CSpectatorGUI(IViewPort* viewport) : panex::Frame(nullptr, "specgui"), m_pViewPort(viewport)
{
	g_pSpectatorGUI = this;
	SetVisible(false);
	SetTitle("SpectatorGUI", true);
	SetProportional(true);
	SetScheme("ClientScheme");
	SetMouseInputEnabled(false);
	SetKeyboardInputEnabled(false);
	SetSizeable(false);
	SetMoveable(false);
	m_pTopBar = new panex::Panel(this, "topbar");
	m_pBottomBarBlank = new panex::Panel(this, "bottombarblank");
	m_pPlayerLabel = new panex::Label(this, "playerlabel", "");
	m_pPlayerLabel->SetVisible(false);
	// The resource file's entries are matched to children by name, so the children are created
	// before this call.
	LoadControlSettings("Resource/UI/Spectator.res");
	SetPaintBackgroundEnabled(false);
	// Set after the load, so that the resource file cannot leave the two bars hidden.
	m_pTopBar->SetVisible(true);
	m_pBottomBarBlank->SetVisible(true);
}

CSpectatorGUI::~CSpectatorGUI()
{
	// Another bar may have taken over the pointer by now, and destroying this one must not clear
	// it.
	if (g_pSpectatorGUI == this)
		g_pSpectatorGUI = nullptr;
}

void CSpectatorGUI::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	// The frame covers the whole screen, so its own background has to be fully transparent for the
	// game to show through. The two bars alone are tinted, at an alpha of 196 out of 255. This
	// follows the base call, which applies the scheme's own look.
	SetBgColor(Color(0, 0, 0, 0));
	m_pTopBar->SetBgColor(Color(0, 0, 0, 196));
	m_pBottomBarBlank->SetBgColor(Color(0, 0, 0, 196));
	SetBorder(nullptr);
}

void CSpectatorGUI::PerformLayout()
{
	SetBounds(0, 0, ScreenWidth(), ScreenHeight());
	int x = 0, y = 0, wide = 0, tall = 0;
	// Position and height stay as they are and only the width is stretched. The top bar is left to
	// Update, because its width depends on the map window.
	m_pBottomBarBlank->GetBounds(x, y, wide, tall);
	m_pBottomBarBlank->SetBounds(x, y, ScreenWidth(), tall);
}

int CSpectatorGUI::GetTopBarHeight()
{
	int wide = 0, tall = 0;
	m_pTopBar->GetSize(wide, tall);
	return tall;
}

int CSpectatorGUI::GetBottomBarHeight()
{
	int wide = 0, tall = 0;
	m_pBottomBarBlank->GetSize(wide, tall);
	return tall;
}

void CSpectatorGUI::ShowPanel(bool show)
{
	// Reset on a real change from hidden to shown. A repeated show call on a visible bar must not
	// forget that the bar opened the scores.
	if (show && !panex::Panel::IsVisible())
		m_bSpecScoreboard = false;
	SetVisible(show);
	// Scores opened through spec_scoreboard go away with the bar. If they were opened some other
	// way the flag is false and they stay.
	if (!show && m_bSpecScoreboard && m_pViewPort)
		m_pViewPort->ShowPanel("scores", false);
}

void CSpectatorGUI::OnThink()
{
	BaseClass::OnThink();
	if (!panex::Panel::IsVisible())
		return;
	const int wanted = spec_scoreboard.GetInt();
	// Acting on a change of the value, not on the value itself, lets a player close the scores by
	// hand without having them reopened at the next think.
	if (wanted == m_iLastScoreboardValue || !m_pViewPort)
		return;
	m_iLastScoreboardValue = wanted;
	IViewPortPanel* active = m_pViewPort->GetActivePanel();
	if (wanted && active && active->TakesInput())
		return; // the scores wait until the input panel is gone
	m_pViewPort->ShowPanel("scores", wanted != 0);
	m_bSpecScoreboard = wanted != 0;
}

void CSpectatorGUI::Update()
{
	const int screenWide = ScreenWidth();
	int barX = 0, barY = 0, barWide = 0, barTall = 0;
	m_pTopBar->GetBounds(barX, barY, barWide, barTall);
	// The top bar makes room for a map window that reaches into its height. With a bar 50 tall at
	// the top of a 1024 wide screen and a map at 0, 0 that is 256 wide, the bar starts at 256 and
	// is 768 wide. With no visible map, or one lying lower, it starts at 0 and spans the screen.
	int left = 0;
	if (CMapOverview* overview = GetMapOverview(); overview && overview->IsVisible())
	{
		int ox = 0, oy = 0, ow = 0, oh = 0;
		overview->GetBounds(ox, oy, ow, oh);
		if (oy < barY + barTall)
			left = ox + ow;
	}
	m_pTopBar->SetBounds(left, barY, screenWide - left, barTall);

	m_pPlayerLabel->SetVisible(ShouldShowPlayerLabel(GetLocalPlayerObserverMode()));

	C_BasePlayer* observed = ObservedPlayer();
	if (observed && g_PR)
	{
		const int index = observed->entindex();
		m_pPlayerLabel->SetFgColor(g_PR->GetTeamColor(g_PR->GetTeam(index)));
		char16_t text[128];
		// This stays on the label when the token chosen below is unknown, because Localized then
		// leaves the buffer alone.
		NarrowToWide("Unable to find #Spec_PlayerItem*", text, sizeof(text));
		const char* name = g_PR->GetPlayerName(index);
		char health[16];
		std::snprintf(health, sizeof(health), "%i", g_PR->GetHealth(index));
		// Health is shown for a living player with more than 0 health; otherwise the text has the
		// name alone. The second slot of this token takes the health here but the team name in the
		// menu, so its translation has to read well with both.
		if (g_PR->IsAlive(index) && g_PR->GetHealth(index) > 0)
			Localized(text, sizeof(text), "#Spec_PlayerItem_Team", name, health);
		else
			Localized(text, sizeof(text), "#Spec_PlayerItem", name);
		m_pPlayerLabel->SetText(text);
	}

	// The label is looked up by name at each update. If no such child exists, or it is not a
	// label, the cast gives null and the map name is skipped.
	if (auto* extra = dynamic_cast<panex::Label*>(FindChildByName("extrainfo")))
	{
		const std::string map = LevelBaseName();
		char16_t text[128] = {};
		Localized(text, sizeof(text), "#Spec_Map", map.c_str());
		extra->SetText(text);
	}
}

// --- the arrow button ----------------------------------------------------------------------

void CSpecButton::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	// Set after the base call, which would otherwise put the scheme's usual button font back.
	if (scheme)
		SetFont(scheme->GetFont("Marlett", IsProportional()));
}

// --- the spectator menu ----------------------------------------------------------------------

void CSpectatorMenu::DeclareMessages(panex::PanelMessageMapBuilder<CSpectatorMenu>& map)
{
	// The combo boxes share this one message, and OnTextChanged tells them apart by the sender it
	// carries.
	map.Add<&CSpectatorMenu::OnTextChanged>("TextChanged");
}

CSpectatorMenu::CSpectatorMenu(IViewPort* viewport) : panex::Frame(nullptr, "specmenu"), m_pViewPort(viewport)
{
	panex::RegisterPanelClass<CSpectatorMenu>();
	SetMouseInputEnabled(true);
	SetKeyboardInputEnabled(true);
	SetSizeable(false);
	SetMoveable(false);
	SetProportional(true);
	SetScheme("ClientScheme");
	m_pPlayerList = new panex::ComboBox(this, "playercombo", 10, false);
	m_pViewOptions = new panex::ComboBox(this, "viewcombo", 10, false);
	m_pConfigSettings = new panex::ComboBox(this, "settingscombo", 10, false);
	for (panex::ComboBox* combo : {m_pPlayerList, m_pViewOptions, m_pConfigSettings})
		combo->SetOpenDirection(panex::MenuButton::kOpenAbove);
	m_pPlayerList->SetText("");
	m_pViewOptions->SetText("#Spec_Modes");
	m_pConfigSettings->SetText("#Spec_Options");
	m_pLeftButton = new CSpecButton(this, "specprev");
	// These are glyph codes, not digits to read: in Marlett, the symbol font CSpecButton sets, "3"
	// draws a left arrow and "4" a right one.
	m_pLeftButton->SetText("3");
	m_pRightButton = new CSpecButton(this, "specnext");
	m_pRightButton->SetText("4");

	m_pSettingsMenu = new CommandMenu(m_pConfigSettings, "spectatormenu", viewport);
	m_pSettingsMenu->LoadFromFile("Resource/spectatormenu.res");
	// The combo now opens this command menu, whose entries come from the resource file, in place
	// of a list of items.
	m_pConfigSettings->SetMenu(m_pSettingsMenu);
	m_pModesMenu = new CommandMenu(m_pViewOptions, "spectatormodes", viewport);
	m_pModesMenu->LoadFromFile("Resource/spectatormodes.res");
	m_pViewOptions->SetMenu(m_pModesMenu);
	LoadControlSettings("Resource/UI/BottomSpectator.res");
}

void CSpectatorMenu::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	if (panex::Menu* menu = m_pPlayerList->GetMenu())
		menu->SetBgColor(Color(0, 0, 0, 196));
}

void CSpectatorMenu::PerformLayout()
{
	int wide = 0, tall = 0;
	GetSize(wide, tall);
	// The width follows the screen and the height is kept. It is set before the base layout so
	// that the layout works with the new width.
	SetSize(ScreenWidth(), tall);
	BaseClass::PerformLayout();
}

void CSpectatorMenu::Reset() { m_pPlayerList->DeleteAllItems(); }

void CSpectatorMenu::ShowPanel(bool show)
{
	if (!ShowInputFrame(this, show, true))
		return;
	// A relay viewer without a recording chooses nothing: the director does.
	const bool choosers = !(engine && engine->IsBroadcastRelay() && !engine->IsPlayingDemo());
	// The settings box is not in this list, so it stays available to a relay viewer. The casts
	// give the braced list a single element type, which the loop needs.
	for (panex::Panel* panel : {static_cast<panex::Panel*>(m_pPlayerList), static_cast<panex::Panel*>(m_pViewOptions),
								static_cast<panex::Panel*>(m_pLeftButton), static_cast<panex::Panel*>(m_pRightButton)})
		panel->SetVisible(choosers);
}

void CSpectatorMenu::OnCommand(const char* command)
{
	// The command comes back through SpecNext or SpecPrev, which do the observer and relay checks,
	// so none are needed here.
	if (strcasecmp(command, "specnext") == 0 && engine)
		engine->ClientCmd("spec_next");
	else if (strcasecmp(command, "specprev") == 0 && engine)
		engine->ClientCmd("spec_prev");
	BaseClass::OnCommand(command);
}

void CSpectatorMenu::OnKeyCodePressed(panex::KeyCode code)
{
	// A negative key means Update has not found the binding yet. The duck key closes the menu
	// through the viewport and is not passed to the base class.
	if (m_iDuckKey >= 0 && code == m_iDuckKey)
	{
		if (m_pViewPort)
			m_pViewPort->ShowPanel(this, false);
		return;
	}
	BaseClass::OnKeyCodePressed(code);
}

void CSpectatorMenu::SetPlayerNameText(const char* name)
{
	if (!name)
		return;
	for (int row = 0; row < m_pPlayerList->GetItemCount(); ++row)
	{
		// Rows are matched by the bare name in their data, ignoring case. The visible text can
		// also hold the team, so it would not compare equal.
		KeyValues* data = m_pPlayerList->GetItemUserData(row);
		if (data && strcasecmp(data->GetString("player"), name) == 0)
		{
			// OnThink comes through here over and over, so a row that is already active is left
			// alone instead of being activated again each time.
			if (m_pPlayerList->GetActiveItem() != row)
				m_pPlayerList->ActivateItemByRow(row);
			return;
		}
	}
}

void CSpectatorMenu::Update()
{
	m_pPlayerList->DeleteAllItems();
	// Asked for again at each update until a key is found, then kept.
	if (m_iDuckKey < 0 && gameuifuncs)
		m_iDuckKey = gameuifuncs->GetButtonCodeForBind("duck");
	if (!g_PR)
		return;
	const int maxClients = engine ? engine->GetMaxClients() : 1;
	// Player indexes start at 1, so the loop includes maxClients itself.
	for (int i = 1; i <= maxClients; ++i)
	{
		// Dead players and the relay's own client cannot be chosen, so they get no row.
		if (!g_PR->IsConnected(i) || !g_PR->IsAlive(i) || g_PR->IsBroadcastRelay(i))
			continue;
		const char* name = g_PR->GetPlayerName(i);
		char16_t text[128] = {};
		const char* teamName = g_PR->GetTeamName(g_PR->GetTeam(i));
		// A team's name doubles as its translation token: a team called Red is looked up as #Red.
		// The translation is converted back to narrow text because Localized takes narrow
		// arguments, and without one the plain name is used.
		std::string teamToken = std::string("#") + teamName;
		panex::ILocalize* localize = panex::GetLocalize();
		const char16_t* localizedTeam = localize ? localize->Find(teamToken.c_str()) : nullptr;
		std::string teamNarrow = teamName;
		if (localizedTeam && localize)
		{
			char narrow[64];
			localize->ConvertWideToNarrow(localizedTeam, narrow, sizeof(narrow));
			teamNarrow = narrow;
		}
		if (!Localized(text, sizeof(text), "#Spec_PlayerItem_Team", name, teamNarrow.c_str()))
			Localized(text, sizeof(text), "#Spec_PlayerItem", name);
		// Carries the bare name, which SetPlayerNameText and OnTextChanged compare and which goes
		// into the spec_player command.
		KeyValues* data = new KeyValues("UserData", "player", name);
		m_pPlayerList->AddItem(text, data);
		data->deleteThis();
	}
	// Rebuilding the list dropped the selection, so it is put back on the watched player.
	if (C_BasePlayer* observed = ObservedPlayer(); observed && g_PR)
		SetPlayerNameText(g_PR->GetPlayerName(observed->entindex()));
}

void CSpectatorMenu::OnThink()
{
	BaseClass::OnThink();
	// The target can change without this menu, by a typed command or by the server, so the list
	// follows it here.
	if (C_BasePlayer* observed = ObservedPlayer(); observed && g_PR)
		SetPlayerNameText(g_PR->GetPlayerName(observed->entindex()));
}

void CSpectatorMenu::OnTextChanged(KeyValues* data)
{
	panex::Panel* from = data ? static_cast<panex::Panel*>(data->GetPtr("panel")) : nullptr;
	if (from == m_pConfigSettings)
	{
		// The box shows a fixed caption, so the text of a picked entry is replaced at once.
		m_pConfigSettings->SetText("#Spec_Options");
	}
	else if (from == m_pPlayerList)
	{
		KeyValues* chosen = m_pPlayerList->GetActiveItemUserData();
		C_BasePlayer* observed = ObservedPlayer();
		const char* current = observed && g_PR ? g_PR->GetPlayerName(observed->entindex()) : "";
		// A row also becomes active when the list merely follows the target. The names are then
		// equal and no command goes out; without this test, following would itself order a switch.
		// With nobody watched, current is empty and a named choice is sent.
		if (chosen && strcasecmp(chosen->GetString("player"), current) != 0 && engine)
		{
			char command[128];
			SpectatePlayerCommand(chosen->GetString("player"), command, sizeof(command));
			engine->ClientCmd(command);
		}
	}
}

// --- navigation progress ---------------------------------------------------------------------

CNavProgress::CNavProgress(IViewPort* viewport) : panex::Frame(nullptr, "nav_progress"), m_pViewPort(viewport)
{
	SetScheme("ClientScheme");
	SetProportional(true);
	SetSizeable(false);
	SetMoveable(false);
	m_pTitle = new panex::Label(this, "TitleLabel", "");
	m_pText = new panex::Label(this, "TextLabel", "");
	m_pProgressBarBorder = new panex::Panel(this, "ProgressBarBorder");
	m_pProgressBar = new panex::Panel(this, "ProgressBar");
	// Not meant to be seen: it holds the bounds of a full bar, from which PerformLayout works out
	// the filled part. ApplySchemeSettings hides it.
	m_pProgressBarSizer = new panex::Panel(this, "ProgressBarSizer");
	LoadControlSettings("Resource/UI/NavProgress.res");
}

void CNavProgress::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	SetPaintBackgroundType(2);
	m_pProgressBarSizer->SetVisible(false);
	if (scheme)
	{
		m_pProgressBarBorder->SetBorder(scheme->GetBorder("ButtonDepressedBorder"));
		m_pProgressBar->SetBorder(scheme->GetBorder("ButtonBorder"));
	}
	m_barColor = GetSchemeColor("ProgressBar.FgColor", scheme);
}

void CNavProgress::PerformLayout()
{
	BaseClass::PerformLayout();
	int x = 0, y = 0, wide = 0, tall = 0;
	m_pProgressBarSizer->GetBounds(x, y, wide, tall);
	// Multiplying first keeps the fraction: 200 wide at tick 30 of 120 is 6000 / 120 = 50, while
	// 30 / 120 alone would be 0 in whole numbers. The 64-bit product leaves room for large tick
	// counts, and SetData keeps the divisor at 1 or more.
	const int64_t filled = static_cast<int64_t>(wide) * m_currentTick / m_numTicks;
	m_pProgressBar->SetBounds(x, y, static_cast<int>(filled), tall);
	// After the bar's own scheme, which would give it the plain panel colour.
	m_pProgressBar->SetBgColor(m_barColor);
}

void CNavProgress::SetData(KeyValues* data)
{
	if (!data)
		return;
	m_pText->SetText(data->GetString("msg"));
	const int32_t total = data->GetInt("total", 0);
	const int32_t current = data->GetInt("current", 0);
	// The total is settled first because the current tick is limited by it. A total of 0 with a
	// current of 5 becomes 1 of 1, a full bar, and a negative current becomes 0, an empty one.
	m_numTicks = total < 1 ? 1 : total;
	m_currentTick = current < 0 ? 0 : (current > m_numTicks ? m_numTicks : current);
	// The bar gets its new width in PerformLayout, so the new numbers show after the next layout.
	InvalidateLayout();
}

void CNavProgress::ShowPanel(bool show)
{
	// The viewport's background follows the window, and is left alone when ShowInputFrame returns
	// false.
	if (ShowInputFrame(this, show, false) && m_pViewPort)
		m_pViewPort->ShowBackGround(show);
}
