#pragma once
// For the host tests of the HUD's text elements: user messages built as the
// server writes them and handed to the client's hooks, the client's clock, and
// what the elements drew.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/usermessages.h"
#include "client/hud/hud_test_util.h"
#include "client/panex/clientpanex.h"
#include "client/panex/panel.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/ipanel.h"

// Writes a payload with the writer and dispatches it as the named message.
inline bool SendHudMessage(const char* name, const std::function<void(CBitBufferWriter&)>& write)
{
	uint8_t bytes[4096];
	CBitBufferWriter writer(bytes, sizeof(bytes));
	write(writer);
	// Named after the message, as the engine names the buffer it hands over.
	CBitBufferReader reader(name, bytes, writer.GetNumBytesWritten());
	return usermessages->DispatchUserMessage(usermessages->FindMessageIndex(name), reader);
}

// The client's clock for the element's own reading of "now".
inline void SetClientTime(float seconds)
{
	g_engineGlobals->curtime = seconds;
	g_engineGlobals->realtime = seconds;
}

// The texts drawn by a call, in order.
template <class Fn> std::vector<HudDrawnText> TextsDrawnBy(Fn&& fn)
{
	size_t mark = ClientTestHost().Gui().Surface().DrawLog().size();
	fn();
	return HudTextsSince(mark);
}

// The title drawer queues the characters an element adds and draws them in its own panel's paint,
// a child of the client's root; a test paints that panel right after the element.
inline void PaintQueuedTitleText()
{
	panex::IPanel* panels = panex::GetPanelInterface();
	const panex::PanelHandle root = GetClientRootPanel();
	for (int i = 0; panels && i < panels->GetChildCount(root); ++i)
	{
		const panex::PanelHandle child = panels->GetChild(root, i);
		if (std::string(panels->GetName(child)) == "CTextMessagePanel")
			if (panex::Panel* drawer = panels->GetPanel(child, panels->GetModuleName(child)))
				drawer->Paint();
	}
}

// The characters of the drawn texts joined.
inline std::string JoinedText(const std::vector<HudDrawnText>& texts)
{
	std::string out;
	for (const HudDrawnText& text : texts)
		out += text.text;
	return out;
}
