#pragma once
// For the HUD's host tests: the texts a panel drew, read back from the
// surface's log of the client test host, and the animation sequences started.
#include <string>
#include <vector>

#include "brodel1/keyvalues/color.h"
#include "client/entry/client_host_test_util.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/brodel0/dbg.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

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

// The HUD animation sequences started while it exists, in order.
class SequenceLog
{
public:
	SequenceLog() : m_level(GetDeveloperLevel()) { SetDeveloperLevel(2); }
	~SequenceLog() { SetDeveloperLevel(m_level); }
	std::vector<std::string> Started() const
	{
		std::vector<std::string> names;
		const std::string& text = m_log.Text();
		const std::string prefix = "HUD animation ";
		for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1))
		{
			size_t end = text.find('\n', at);
			names.push_back(text.substr(at + prefix.size(), end - at - prefix.size()));
		}
		return names;
	}
	void Clear() { m_log.Clear(); }

private:
	int m_level;
	qv::LogCapture m_log;
};
