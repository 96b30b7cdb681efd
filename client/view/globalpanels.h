#pragma once
// The client's permanent panels, one singleton each behind its interface
// pointer, made under a root panel at start-up and destroyed at shutdown.
// Each is an empty panel that draws nothing.
// Stand-in: waits for CHudTextMessage, CFPSPanel, CNetGraphPanel::Paint.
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

class CTextMessage final : public CGlobalPanel
{
public:
	CTextMessage() : CGlobalPanel("TextMessage") {}
};

class CCenterPrint final : public CGlobalPanel
{
public:
	CCenterPrint() : CGlobalPanel("CenterPrint") {}
	// The centre print's label moves under the parent.
	void SetTextParent(panex::PanelHandle parent) { Create(parent); }
	void Clear() {}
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
