#pragma once
// For the HUD's host tests: the texts a panel drew, read back from the
// surface's log of the client test host.
#include <string>
#include <vector>

#include "brodel1/keyvalues/color.h"
#include "client/entry/client_host_test_util.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/qvhost.h"

struct HudDrawnText
{
	std::string text;
	int x, y;
	Color color;
};

// The texts drawn since the mark, for the panel (or, with kNoPanel, for any: a
// paint called outside a frame draws for no panel).
inline std::vector<HudDrawnText> HudTextsSince(size_t mark, panex::PanelHandle panel = panex::kNoPanel)
{
	CGuiSurface& surface = ClientTestHost().Gui().Surface();
	std::vector<HudDrawnText> out;
	const auto& log = surface.DrawLog();
	for (size_t i = mark; i < log.size(); ++i)
	{
		const CGuiDrawCommand& command = log[i];
		if (command.kind != CGuiDrawCommand::kText || (panel != panex::kNoPanel && command.panel != panel))
			continue;
		std::string text;
		for (char16_t c : surface.TextOf(command))
			text += static_cast<char>(c);
		out.push_back({text, command.x0, command.y0, command.color});
	}
	return out;
}

// The panel's texts of the last frame.
inline std::vector<HudDrawnText> HudTextsOf(panex::PanelHandle panel) { return HudTextsSince(0, panel); }
