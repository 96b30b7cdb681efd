#pragma once
// Panels for watching others: the spectator bar ("specgui") naming the observed
// player and the map, the spectator menu ("specmenu") with the player chooser,
// view modes and settings, and the navigation progress window ("nav_progress").
#include "client/hud/iviewport.h"
#include "client/panex/button.h"
#include "client/panex/frame.h"

class CommandMenu;
namespace panex
{
class ComboBox;
class Label;
} // namespace panex

class CSpectatorGUI : public panex::Frame, public IViewPortPanel
{
	PANEX_DECLARE_CLASS(CSpectatorGUI, panex::Frame);

public:
	explicit CSpectatorGUI(IViewPort* viewport);
	~CSpectatorGUI() override;

	const char* GetName() override { return "specgui"; }
	void SetData(KeyValues*) override {}
	void Reset() override {}
	void Update() override;
	bool NeedsUpdate() override { return false; }
	bool TakesInput() override { return false; }
	void ShowPanel(bool show) override;
	panex::PanelHandle GetPanelHandle() override { return panex::Panel::GetPanelHandle(); }
	bool IsVisible() override { return panex::Panel::IsVisible(); }
	void SetParent(panex::PanelHandle parent) override { panex::Panel::SetParent(parent); }
	using panex::Panel::SetParent;

	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void PerformLayout() override;
	void OnThink() override;

	virtual int GetTopBarHeight();
	virtual int GetBottomBarHeight();
	virtual bool ShouldShowPlayerLabel(int observerMode) { return observerMode == 3 || observerMode == 4; }

	panex::Panel* TopBar() { return m_pTopBar; }
	panex::Label* PlayerLabel() { return m_pPlayerLabel; }

private:
	IViewPort* m_pViewPort;
	panex::Panel* m_pTopBar;
	panex::Panel* m_pBottomBarBlank;
	panex::Label* m_pPlayerLabel;
	bool m_bSpecScoreboard = false;
	int m_iLastScoreboardValue = 0;
};

// The spectator bar while one exists (the map overview keeps clear of its bars).
CSpectatorGUI* GetSpectatorGUI();

// An arrow button: "3" and "4" in the arrow font.
class CSpecButton : public panex::Button
{
	PANEX_DECLARE_CLASS(CSpecButton, panex::Button);

public:
	CSpecButton(panex::Panel* parent, const char* name) : panex::Button(parent, name, "") {}
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
};

class CSpectatorMenu : public panex::Frame, public IViewPortPanel
{
	PANEX_DECLARE_CLASS(CSpectatorMenu, panex::Frame);

public:
	static void DeclareMessages(panex::PanelMessageMapBuilder<CSpectatorMenu>& map);
	explicit CSpectatorMenu(IViewPort* viewport);

	const char* GetName() override { return "specmenu"; }
	void SetData(KeyValues*) override {}
	void Reset() override;
	void Update() override;
	bool NeedsUpdate() override { return false; }
	bool TakesInput() override { return true; }
	void ShowPanel(bool show) override;
	panex::PanelHandle GetPanelHandle() override { return panex::Panel::GetPanelHandle(); }
	bool IsVisible() override { return panex::Panel::IsVisible(); }
	void SetParent(panex::PanelHandle parent) override { panex::Panel::SetParent(parent); }
	using panex::Panel::SetParent;

	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void PerformLayout() override;
	void OnCommand(const char* command) override;
	void OnKeyCodePressed(panex::KeyCode code) override;
	void OnThink() override;
	virtual void OnTextChanged(KeyValues* data);

	panex::ComboBox* PlayerList() { return m_pPlayerList; }

private:
	void SetPlayerNameText(const char* name);

	panex::ComboBox* m_pPlayerList;
	panex::ComboBox* m_pViewOptions;
	panex::ComboBox* m_pConfigSettings;
	CSpecButton* m_pLeftButton;
	CSpecButton* m_pRightButton;
	CommandMenu* m_pSettingsMenu = nullptr;
	CommandMenu* m_pModesMenu = nullptr;
	IViewPort* m_pViewPort;
	int m_iDuckKey = -1;
};

class CNavProgress : public panex::Frame, public IViewPortPanel
{
	PANEX_DECLARE_CLASS(CNavProgress, panex::Frame);

public:
	explicit CNavProgress(IViewPort* viewport);

	const char* GetName() override { return "nav_progress"; }
	// "msg", "total" (at least 1) and "current" (0 to total).
	void SetData(KeyValues* data) override;
	void Reset() override {}
	void Update() override {}
	bool NeedsUpdate() override { return false; }
	bool TakesInput() override { return true; }
	void ShowPanel(bool show) override;
	panex::PanelHandle GetPanelHandle() override { return panex::Panel::GetPanelHandle(); }
	bool IsVisible() override { return panex::Panel::IsVisible(); }
	void SetParent(panex::PanelHandle parent) override { panex::Panel::SetParent(parent); }
	using panex::Panel::SetParent;

	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void PerformLayout() override;

	int32_t Total() const { return m_numTicks; }
	int32_t Current() const { return m_currentTick; }
	panex::Panel* ProgressBar() { return m_pProgressBar; }

private:
	IViewPort* m_pViewPort;
	int32_t m_numTicks = 1;
	int32_t m_currentTick = 0;
	panex::Label* m_pTitle;
	panex::Label* m_pText;
	panex::Panel* m_pProgressBarBorder;
	panex::Panel* m_pProgressBar;
	panex::Panel* m_pProgressBarSizer;
	Color m_barColor;
};

// The relay camera's next view mode after `mode`: one up, from above 5 back to 3.
int NextRelaySpectatorMode(int mode);
// The console line that spectates the named player. A player's name is the other player's
// choosing: a double quote in it becomes an apostrophe, so the name stays the one quoted
// argument and cannot end the quotes and add commands of its own.
void SpectatePlayerCommand(const char* name, char* out, int size);
