#pragma once
// A panel that shows a web page through the HTML window the engine's surface
// makes for it: input goes to the window, two scroll bars follow the page's
// size, addresses of registered protocols come back as "CustomURL" messages
// (string "url" after the protocol and its "://", string "protocol") instead of
// being opened, and an offline page can stand in for the one asked for.
#include <cstdint>

#include "client/panex/panel.h"
#include "platform/engine/panex/ihtml.h"

namespace panex
{
class ScrollBar;

class HTML : public Panel, public IHTMLEvents
{
	PANEX_DECLARE_CLASS(HTML, Panel);

public:
	static void DeclareMessages(PanelMessageMapBuilder<HTML>& map);

	HTML(Panel* parent, const char* name);
	~HTML() override;

	// Offline (the registry says so), the page is the one "HTML_OFFLINE_DIR" names, unless forceOnline.
	virtual void OpenURL(const char* url, bool forceOnline = false);
	virtual bool StopLoading();
	virtual bool Refresh();
	virtual bool GoBack();
	virtual bool GoForward();
	virtual void SetScrollbarsEnabled(bool state) { m_bScrollBarEnabled = state; }
	virtual void SetContextMenuEnabled(bool state) { m_bContextMenuEnabled = state; }
	// Only navigations into a new window ("_blank", "_new") go ahead.
	virtual void SetNewWindowsOnly(bool state) { m_bNewWindowsOnly = state; }
	virtual void AddCustomURLHandler(const char* protocol, Panel* target);
	virtual void OnResize();
	virtual void BrowserResized(int wide, int tall);
	virtual void OnSliderMoved();

	// IHTMLEvents
	bool OnStartURL(const char* url, const char* target, bool first) override;
	void OnFinishURL(const char* url) override;
	void OnProgressURL(long current, long maximum) override {}
	void OnSetStatusText(const char* text) override {}
	void OnUpdate() override;
	void OnLink() override;
	void OffLink() override;

	void OnSizeChanged(int newWide, int newTall) override;
	void SetVisible(bool state) override;
	void OnMove() override { OnResize(); }
	void ApplySchemeSettings(ISchemeData* scheme) override;
	void OnTick() override;
	void OnCursorMoved(int x, int y) override;
	void OnMousePressed(MouseCode code) override;
	void OnMouseDoublePressed(MouseCode code) override;
	void OnMouseReleased(MouseCode code) override;
	void OnMouseWheeled(int delta) override;
	void OnKeyCodePressed(KeyCode code) override;
	void OnKeyTyped(char16_t unichar) override {}
	void PaintBackground() override;
	void PerformLayout() override;

	ScrollBar* GetVerticalScrollBar() { return m_pVertScrollBar; }
	ScrollBar* GetHorizontalScrollBar() { return m_pHorizScrollBar; }

private:
	struct UrlSchemeHandler
	{
		HPanel m_hPanel;
		char m_szProtocol[32];
	};
	bool SurfacePaintsHTML();
	// The window's page must be drawn again.
	void NeedsPaint();
	void SetBarValue(ScrollBar* bar, long long value);

	IHTMLWindow* m_pHTMLWindow;
	ScrollBar* m_pHorizScrollBar;
	ScrollBar* m_pVertScrollBar;
	bool m_bScrollBarEnabled;
	bool m_bContextMenuEnabled;
	bool m_bNewWindowsOnly;
	bool m_bShowOnLayout;
	bool m_bNeedsPaint;
	int32_t m_iRefreshInterval;
	int32_t m_iNextRefresh;
	int32_t m_iMouseX, m_iMouseY;
	int32_t m_iScrollX, m_iScrollY;
	int32_t m_iScrollBorderX, m_iScrollBorderY;
	CUtlVector<UrlSchemeHandler> m_CustomURLHandlers;
};
} // namespace panex
