/*
 * Keeps navigations and input as plain data that a test can read back and compare. Navigate holds
 * the one decision: the panel's answer settles whether the current address changes.
 */
#include "platform/host/gui/gui_html.h"

bool CGuiHTMLWindow::Note(const char* call)
{
	m_calls.emplace_back(call);
	return true;
}

bool CGuiHTMLWindow::Show(bool shown)
{
	m_shown = shown;
	return true;
}

void CGuiHTMLWindow::SetBounds(int x, int y, int wide, int tall)
{
	m_bounds[0] = x;
	m_bounds[1] = y;
	m_bounds[2] = wide;
	m_bounds[3] = tall;
}

void CGuiHTMLWindow::GetPageSize(int& wide, int& tall)
{
	wide = m_pageWide;
	tall = m_pageTall;
}

void CGuiHTMLWindow::SetPageSize(int wide, int tall)
{
	m_pageWide = wide;
	m_pageTall = tall;
}

void CGuiHTMLWindow::OnMouse(panex::MouseCode code, MouseEvent event, int x, int y)
{
	static const char* const kEvents[] = {"move", "press", "release"};
	// The range is checked before the event is used as an index.
	const char* name = event >= kMouseMoved && event <= kMouseReleased ? kEvents[event] : "?";
	m_calls.push_back(std::string(name) + (event == kMouseMoved ? "" : " " + std::to_string(code)) + " at " +
					  std::to_string(x) + " " + std::to_string(y));
}

void CGuiHTMLWindow::OnKeyDown(panex::KeyCode code) { m_calls.push_back("key " + std::to_string(code)); }

bool CGuiHTMLWindow::Navigate(const char* url, const char* target)
{
	const std::string address = url ? url : "";
	// Taken before the address is added, so only the very first request counts as first.
	const bool first = m_requests.empty();
	m_requests.push_back(address);
	// The request is already recorded, so a refused one still shows in the list.
	if (!m_events->OnStartURL(address.c_str(), target, first))
		return false;
	m_currentURL = address;
	m_events->OnFinishURL(address.c_str());
	return true;
}
