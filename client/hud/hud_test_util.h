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

// The panel's texts of the last frame; with a mark, every text drawn since it
// (a paint called outside a frame draws for no panel).
inline std::vector<HudDrawnText> HudTextsOf(panex::PanelHandle panel, size_t mark = 0)
{
	CGuiSurface& surface = ClientTestHost().Gui().Surface();
	std::vector<HudDrawnText> out;
	const auto& log = surface.DrawLog();
	for (size_t i = mark; i < log.size(); ++i)
	{
		const CGuiDrawCommand& command = log[i];
		if (command.kind != CGuiDrawCommand::kText || (mark == 0 && command.panel != panel))
			continue;
		std::string text;
		for (char16_t c : surface.TextOf(command))
			text += static_cast<char>(c);
		out.push_back({text, command.x0, command.y0, command.color});
	}
	return out;
}
