#pragma once
// For the HUD's host tests: the texts a panel drew, read back from the
// surface's log of the client test host, and the animation sequences started.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "brodel1/keyvalues/color.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "client/hud/hud.h"
#include "client/panex/animationcontroller.h"
#include "client/view/clientmode.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "client/entry/client_host_test_util.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/brodel0/dbg.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

// Writes a file of the HUD tests' own game folder, searched before the sample game's.
inline void WriteTestGameFile(const std::string& name, const std::string& text)
{
	ClientTestHost();
	const std::string folder = qv::BinaryDir() + "/test_game/client_hud";
	static bool added = false;
	if (!added)
	{
		std::filesystem::create_directories(folder);
		HostFileSystem().AddSearchPath(folder.c_str(), "GAME", true);
		added = true;
	}
	const std::filesystem::path path = folder + "/" + name;
	std::filesystem::create_directories(path.parent_path());
	std::ofstream(path, std::ios::binary) << text;
}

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

// The HUD animation sequences the viewport's controller runs while it exists, in order. The game's
// animation script is read again with one command added to each event: at its start it sets the
// event's name on a recording panel of the viewport, so a sequence counts once the controller ran it.
class SequenceLog
{
public:
	SequenceLog()
	{
		panex::AnimationController* controller = HudAnimationController();
		panex::Panel* viewport = g_pClientMode ? g_pClientMode->GetViewport() : nullptr;
		EXPECT_TRUE(controller && viewport) << "the HUD's viewport runs the sequences";
		if (!controller || !viewport)
			return;
		std::ifstream in(qv::SourceDir() + "/game/" + kScript, std::ios::binary);
		const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		static const std::regex event(R"((^|\n)([ \t]*event[ \t]+([^\s{]+)\s*\{))", std::regex::icase);
		const std::string recording = std::regex_replace(
			script, event, "$1$2\n\tSetString SequenceRecorder sequence \"$3\" 0\n");
		WriteTestGameFile(kRecordingScript, recording);
		m_recorder = new Recorder(viewport, m_started);
		controller->LoadScript(kRecordingScript);
	}
	~SequenceLog()
	{
		// What is due is recorded now, so that a later log does not take it for its own.
		Started();
		if (panex::AnimationController* controller = HudAnimationController())
			controller->LoadScript(kScript);
		delete m_recorder;
	}
	SequenceLog(const SequenceLog&) = delete;
	SequenceLog& operator=(const SequenceLog&) = delete;

	// What the controller ran up to now, the commands due at its present time carried out first.
	std::vector<std::string> Started() const
	{
		if (panex::AnimationController* controller = HudAnimationController())
			controller->Advance(controller->GetCurrentTime());
		return m_started;
	}
	void Clear()
	{
		Started();
		m_started.clear();
	}

private:
	static constexpr const char* kScript = "scripts/HudAnimations.txt";
	static constexpr const char* kRecordingScript = "scripts/test_recording_HudAnimations.txt";
	class Recorder final : public panex::Panel
	{
	public:
		Recorder(panex::Panel* parent, std::vector<std::string>& started)
			: panex::Panel(parent, "SequenceRecorder"), m_started(started)
		{
		}
		bool SetInfo(KeyValues* data) override
		{
			m_started.emplace_back(data->GetString("sequence"));
			return true;
		}

	private:
		std::vector<std::string>& m_started;
	};
	std::vector<std::string> m_started;
	Recorder* m_recorder = nullptr;
};
