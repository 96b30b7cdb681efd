#pragma once
// The GUI library's HTML window: it renders nothing and has no bitmap. It
// records where it was sent and what it was asked, reports the page size a
// test sets, and calls its panel's events when it is sent somewhere: a start
// the panel refuses leaves it where it was, one it allows finishes at once.
#include <string>
#include <vector>

#include "platform/engine/panex/ihtml.h"

class CGuiHTMLWindow final : public panex::IHTMLWindow
{
public:
	CGuiHTMLWindow(panex::IHTMLEvents* events, panex::PanelHandle context) : m_events(events), m_context(context) {}

	// IHTMLWindow
	void OpenURL(const char* url) override { Navigate(url, nullptr); }
	bool StopLoading() override { return Note("StopLoading"); }
	bool Refresh() override { return Note("Refresh"); }
	bool Show(bool shown) override;
	void SetBounds(int x, int y, int wide, int tall) override;
	void GetPageSize(int& wide, int& tall) override;
	void OnMouse(panex::MouseCode code, MouseEvent event, int x, int y) override;
	bool GoBack() override { return Note("GoBack"); }
	bool GoForward() override { return Note("GoForward"); }
	void OnKeyDown(panex::KeyCode code) override;
	panex::HTexture GetBitmap() override { return panex::kInvalidTexture; }

	// A navigation as the page itself would start it (a link, a script), with its target frame.
	// Answers whether the panel let it happen.
	bool Navigate(const char* url, const char* target);
	void SetPageSize(int wide, int tall);
	// The window's page changed (an animation, a late image).
	void Update() { m_events->OnUpdate(); }

	panex::PanelHandle Context() const { return m_context; }
	// Every address asked for, allowed or not, and the one shown.
	const std::vector<std::string>& Requests() const { return m_requests; }
	const std::string& CurrentURL() const { return m_currentURL; }
	// Pass-throughs, mouse and key events in order ("GoBack", "press 0 at 3 4", "key 65" ...).
	const std::vector<std::string>& Calls() const { return m_calls; }
	void ClearCalls() { m_calls.clear(); }
	bool IsShown() const { return m_shown; }
	// x, y, wide, tall.
	const int* Bounds() const { return m_bounds; }
	int Paints() const { return m_paints; }
	void CountPaint() { ++m_paints; }

private:
	bool Note(const char* call);

	panex::IHTMLEvents* m_events;
	panex::PanelHandle m_context;
	std::vector<std::string> m_requests;
	std::string m_currentURL;
	std::vector<std::string> m_calls;
	bool m_shown = false;
	int m_bounds[4] = {0, 0, 0, 0};
	int m_pageWide = -1;
	int m_pageTall = -1;
	int m_paints = 0;
};
