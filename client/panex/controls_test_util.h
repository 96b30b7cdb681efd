#pragma once
// For the controls' tests: the toolkit on the host's GUI library with a small
// scheme whose colours tell the roles apart, a dialog on the screen, and
// readers of what a frame drew.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/editablepanel.h"
#include "client/panex/panex_test_env.h"
#include "platform/host/gui/gui_input.h"
#include "platform/host/gui/gui_localize.h"
#include "platform/host/gui/gui_scheme.h"
#include "platform/host/gui/gui_surface.h"

namespace panex_test
{
// Fonts: "Default" 16 tall, so every character is 8 pixels wide; "DefaultSmall" 12 (6 wide).
inline const char* const kControlsScheme = R"(Scheme
{
	BaseSettings
	{
		"Label.TextColor"		"10 10 10 255"
		"Label.TextDullColor"		"20 20 20 255"
		"Label.TextBrightColor"		"30 30 30 255"
		"Label.SelectedTextColor"	"40 40 40 255"
		"Label.DisabledFgColor1"	"50 50 50 255"
		"Label.DisabledFgColor2"	"60 60 60 255"
		"Label.BgColor"			"0 0 0 0"
		"Button.TextColor"		"70 70 70 255"
		"Button.BgColor"		"80 80 80 255"
		"Button.DepressedTextColor"	"90 90 90 255"
		"Button.DepressedBgColor"	"91 91 91 255"
		"Button.FocusBorderColor"	"100 100 100 255"
		"ToggleButton.SelectedTextColor" "110 110 110 255"
		"CheckButton.TextColor"		"120 120 120 255"
		"CheckButton.SelectedTextColor"	"130 130 130 255"
		"CheckButton.BgColor"		"140 140 140 255"
		"CheckButton.Check"		"150 150 150 255"
	}
	Fonts
	{
		"Default"		{ tall 16 }
		"DefaultSmall"		{ tall 12 }
		"DefaultVerySmall"	{ tall 10 }
		"Marlett"		{ tall 13 symbol 1 }
		"DefaultUnderline"	{ tall 16 underline 1 }
	}
	Borders
	{
		"ButtonBorder"		{ inset "1 1 1 1" Left { 1 { color "1 1 1 255" } } }
		"ButtonKeyFocusBorder"	{ inset "2 2 2 2" Left { 1 { color "2 2 2 255" } } }
		"ButtonDepressedBorder"	{ inset "1 1 1 1" Left { 1 { color "3 3 3 255" } } }
	}
})";

// A dialog that writes down the commands and signals its controls send it.
class RecordingDialog : public panex::EditablePanel
{
	PANEX_DECLARE_CLASS(RecordingDialog, panex::EditablePanel);

public:
	static void DeclareMessages(panex::PanelMessageMapBuilder<RecordingDialog>& map)
	{
		map.Add<&RecordingDialog::OnToggled>("ButtonToggled", "state");
		map.Add<&RecordingDialog::OnChecked>("CheckButtonChecked", "state");
		map.Add<&RecordingDialog::OnRadio>("RadioButtonChecked", "tabposition");
		map.Add<&RecordingDialog::OnDefaultSet>("DefaultButtonSet", "button");
		map.Add<&RecordingDialog::OnSliderMoved>("ScrollBarSliderMoved", "position");
		map.Add<&RecordingDialog::OnTextChanged>("TextChanged", "text");
		map.Add<&RecordingDialog::OnTextNewLine>("TextNewLine");
		map.Add<&RecordingDialog::OnMenuItemSelected>("MenuItemSelected", "panel");
		map.Add<&RecordingDialog::OnMenuClose>("MenuClose");
		map.Add<&RecordingDialog::OnMenuItemHighlight>("MenuItemHighlight", "itemID");
	}
	explicit RecordingDialog(const char* name) : EditablePanel(nullptr, name)
	{
		panex::RegisterPanelClass<RecordingDialog>();
	}

	void OnCommand(const char* command) override { log.push_back(std::string("Command ") + command); }
	void OnToggled(int state) { log.push_back("ButtonToggled " + std::to_string(state)); }
	void OnChecked(int state) { log.push_back("CheckButtonChecked " + std::to_string(state)); }
	void OnRadio(int tabPosition) { log.push_back("RadioButtonChecked " + std::to_string(tabPosition)); }
	void OnSliderMoved(int position) { log.push_back("ScrollBarSliderMoved " + std::to_string(position)); }
	void OnTextChanged(const char16_t* text)
	{
		log.push_back(*text ? "TextChanged " + GuiUtf16ToUtf8(text) : std::string("TextChanged"));
	}
	void OnTextNewLine() { log.push_back("TextNewLine"); }
	void OnMenuItemSelected(panex::Panel* item)
	{
		log.push_back(std::string("MenuItemSelected ") + (item ? item->GetName() : "null"));
	}
	void OnMenuClose() { log.push_back("MenuClose"); }
	void OnMenuItemHighlight(int id) { log.push_back("MenuItemHighlight " + std::to_string(id)); }
	// The log so far, emptied.
	std::vector<std::string> TakeLog()
	{
		std::vector<std::string> taken;
		taken.swap(log);
		return taken;
	}
	void OnDefaultSet(panex::Panel* button)
	{
		log.push_back(std::string("DefaultButtonSet ") + (button ? button->GetName() : "null"));
		OnDefaultButtonSet(button);
	}

	std::vector<std::string> log;
};

struct TextDraw
{
	std::u16string text;
	int x, y;
	Color color;
};

class ControlsTest : public ::testing::Test
{
protected:
	CPanexTestEnv env;

	ControlsTest()
	{
		env.gui.Schemes().LoadSchemeFromText("controls.res", kControlsScheme, "Controls");
		env.gui.Input().InjectCursorPos(-100, -100);
	}

	CGuiInput& Input() { return env.gui.Input(); }

	// A dialog on the screen, 400 x 300 at the origin.
	RecordingDialog* Dialog(const char* name = "Dialog")
	{
		RecordingDialog* dialog = new RecordingDialog(name);
		dialog->SetParent(env.Root());
		dialog->SetBounds(0, 0, 400, 300);
		return dialog;
	}

	// Loads layout text as the file fileName of the in-memory game folder.
	void LoadLayout(panex::EditablePanel* dialog, const char* fileName, const std::string& text)
	{
		env.files.Add(fileName, text);
		dialog->LoadControlSettings(fileName);
	}

	// The text a frame drew, one entry per print, in drawing order.
	std::vector<TextDraw> TextDraws() const
	{
		std::vector<TextDraw> draws;
		const CGuiSurface& surface = const_cast<CPanexTestEnv&>(env).gui.Surface();
		for (const CGuiDrawCommand& command : surface.DrawLog())
			if (command.kind == CGuiDrawCommand::kText)
				draws.push_back({surface.TextOf(command), command.x0, command.y0, command.color});
		return draws;
	}

	// The characters a frame drew, concatenated.
	std::u16string DrawnText() const
	{
		std::u16string text;
		for (const TextDraw& draw : TextDraws())
			text += draw.text;
		return text;
	}

	void Click(int x, int y, panex::MouseCode code = panex::MOUSE_LEFT)
	{
		env.gui.Input().InjectCursorPos(x, y);
		env.gui.Input().InjectMousePressed(code);
		env.gui.Input().InjectMouseReleased(code);
		env.Frame();
	}

	void Key(panex::KeyCode code)
	{
		env.gui.Input().InjectKeyPressed(code);
		env.gui.Input().InjectKeyReleased(code);
		env.Frame();
	}
};

inline std::string Narrow(const std::u16string& text) { return GuiUtf16ToUtf8(text); }

// Applies settings text ("key" "value" pairs) to a control, as a layout would.
inline void ApplySettingsText(panex::Panel* panel, const char* settings)
{
	KeyValues* block = new KeyValues("settings");
	EXPECT_TRUE(block->LoadFromBuffer("settings", (std::string("settings { ") + settings + " }").c_str()));
	panel->ApplySettings(block);
	block->deleteThis();
}

// One key of what a control's GetSettings writes; "(none)" when absent.
inline std::string SettingOf(panex::Panel* panel, const char* key)
{
	KeyValues* block = new KeyValues("out");
	panel->GetSettings(block);
	std::string value = block->GetString(key, "(none)");
	block->deleteThis();
	return value;
}

// The filled rectangles a frame drew for one panel, in drawing order.
inline std::vector<CGuiDrawCommand> FillsOf(CGuiSurface& surface, panex::Panel* panel)
{
	std::vector<CGuiDrawCommand> fills;
	for (const CGuiDrawCommand& command : surface.DrawLog())
		if (command.kind == CGuiDrawCommand::kFilledRect && command.panel == panel->GetPanelHandle())
			fills.push_back(command);
	return fills;
}
} // namespace panex_test
