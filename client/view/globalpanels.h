#pragma once
// The client's permanent panels, one singleton each behind its interface
// pointer, made under a root panel at start-up and destroyed at shutdown.
// The frame-rate and network-graph panels are empty panels that draw nothing.
// Stand-in: waits for CFPSPanel, CNetGraphPanel::Paint.
#include <string>
#include <vector>

#include "platform/engine/panex/panex_types.h"

class CGlobalPanel
{
public:
	explicit CGlobalPanel(const char* name) : m_name(name) {}
	void Create(panex::PanelHandle parent);
	void Destroy();
	// Null before Create and after Destroy.
	panex::Panel* GetPanel() const { return m_panel; }

protected:
	const char* m_name;
	panex::Panel* m_panel = nullptr;
};

// The drawer of title texts: the HUD's message element positions it and adds one
// coloured character after another, inside its own paint.
class CTextMessage final : public CGlobalPanel
{
public:
	CTextMessage() : CGlobalPanel("TextMessage") {}
	void SetPosition(int x, int y);
	void SetFont(panex::HFont font) { m_font = font; }
	// Draws the character where the last one ended and moves on by its width.
	void AddChar(int r, int g, int b, int a, char16_t ch);
	// After a message's last character.
	void MessageEnd() {}

private:
	panex::HFont m_font = 0;
	int m_x = 0, m_y = 0;
};

// Prints a text in the middle of the screen; what it was asked to show is kept,
// the latest last, until Clear.
class CCenterPrint final : public CGlobalPanel
{
public:
	CCenterPrint() : CGlobalPanel("CenterPrint") {}
	// The centre print's label moves under the parent.
	void SetTextParent(panex::PanelHandle parent) { Create(parent); }
	void Print(const char* text);
	void Clear() { m_text.clear(); }
	const std::string& Text() const { return m_text; }
	std::vector<std::string> m_printed; // every text printed, in order (at most the last 64)

private:
	std::string m_text;
};

// Shows the loading picture or the paused one while the engine says so.
class CLoadingDisc final : public CGlobalPanel
{
public:
	CLoadingDisc() : CGlobalPanel("LoadingDisc") {}
	// Hidden until the engine says it loads or pauses.
	void Create(panex::PanelHandle parent);
	void SetLoadingVisible(bool visible);
	void SetPausedVisible(bool visible);
	bool IsLoadingVisible() const { return m_loading; }
	bool IsPausedVisible() const { return m_paused; }

private:
	void UpdateVisibility();
	bool m_loading = false;
	bool m_paused = false;
};

class CMessageChars final : public CGlobalPanel
{
public:
	CMessageChars() : CGlobalPanel("MessageChars") {}
	void Clear() {}
};

class CFPS final : public CGlobalPanel
{
public:
	CFPS() : CGlobalPanel("FPS") {}
};

class CNetGraphPanelInterface final : public CGlobalPanel
{
public:
	CNetGraphPanelInterface() : CGlobalPanel("NetGraph") {}
};

class CDebugOverlayPanel final : public CGlobalPanel
{
public:
	CDebugOverlayPanel() : CGlobalPanel("DebugOverlayPanel") {}
};

extern CTextMessage* textmessage;
extern CCenterPrint* internalCenterPrint;
extern CLoadingDisc* loadingdisc;
extern CMessageChars* messagechars;
extern CFPS* fps;
extern CNetGraphPanelInterface* netgraphpanel;
extern CDebugOverlayPanel* debugoverlaypanel;
