#pragma once
// Two input panels of the viewport: the team menu ("team"), which shows the map's
// description and lets the player join a team, and the information window
// ("info"), which shows a titled text, web page, file or string-table entry.
#include <string>

#include "client/hud/iviewport.h"
#include "client/panex/frame.h"

namespace panex
{
class Button;
class HTML;
class Label;
class RichText;
class TextEntry;
} // namespace panex

class CTeamMenu : public panex::Frame, public IViewPortPanel
{
	PANEX_DECLARE_CLASS(CTeamMenu, panex::Frame);

public:
	explicit CTeamMenu(IViewPort* viewport);

	const char* GetName() override { return "team"; }
	void SetData(KeyValues*) override {}
	void Reset() override {}
	void Update() override;
	bool NeedsUpdate() override { return false; }
	bool TakesInput() override { return true; }
	void ShowPanel(bool show) override;
	panex::PanelHandle GetPanelHandle() override { return panex::Panel::GetPanelHandle(); }
	bool IsVisible() override { return panex::Panel::IsVisible(); }
	void SetParent(panex::PanelHandle parent) override { panex::Panel::SetParent(parent); }
	using panex::Panel::SetParent;

	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void OnKeyCodePressed(panex::KeyCode code) override;

	virtual void SetLabelText(const char* labelName, const char* text);
	// "maps/NAME.txt", else "maps/default.txt"; with neither the text stays as it was.
	virtual void LoadMapPage(const char* mapName);

	panex::RichText* MapInfo() { return m_pMapInfo; }
	const std::string& LoadedMap() const { return m_szMapName; }

private:
	IViewPort* m_pViewPort;
	panex::RichText* m_pMapInfo;
	int m_iJumpKey = -1;
	int m_iScoreBoardKey = -1;
	std::string m_szMapName;
};

class CTextWindow : public panex::Frame, public IViewPortPanel
{
	PANEX_DECLARE_CLASS(CTextWindow, panex::Frame);

public:
	// What the message is.
	enum
	{
		TYPE_TEXT = 0,
		TYPE_INDEX = 1,
		TYPE_URL = 2,
		TYPE_FILE = 3,
	};
	static constexpr int kMaxText = 255;
	static constexpr int kMaxFileText = 2047;

	explicit CTextWindow(IViewPort* viewport);
	~CTextWindow() override;

	const char* GetName() override { return "info"; }
	void SetData(KeyValues* data) override;
	void Reset() override;
	void Update() override;
	bool NeedsUpdate() override { return false; }
	bool TakesInput() override { return true; }
	void ShowPanel(bool show) override;
	panex::PanelHandle GetPanelHandle() override { return panex::Panel::GetPanelHandle(); }
	bool IsVisible() override { return panex::Panel::IsVisible(); }
	void SetParent(panex::PanelHandle parent) override { panex::Panel::SetParent(parent); }
	using panex::Panel::SetParent;

	void OnCommand(const char* command) override;

	virtual void SetData(int type, const char* title, const char* message, const char* command);
	virtual void ShowFile(const char* name);
	virtual void ShowText(const char* text);
	virtual void ShowURL(const char* address);
	virtual void ShowIndex(const char* entry);

	panex::TextEntry* TextMessage() { return m_pTextMessage; }
	panex::HTML* HTMLMessage() { return m_pHTMLMessage; }
	// The address the web view was last asked to open ("" before any).
	const std::string& OpenedURL() const { return m_openedURL; }
	const std::string& ExitCommand() const { return m_szExitCommand; }

private:
	IViewPort* m_pViewPort;
	std::string m_szTitle, m_szMessage, m_szExitCommand;
	int m_nContentType = TYPE_TEXT;
	panex::TextEntry* m_pTextMessage;
	panex::HTML* m_pHTMLMessage;
	panex::Label* m_pTitleLabel;
	panex::Button* m_pOK;
	std::string m_openedURL;
};
