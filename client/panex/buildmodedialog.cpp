/*
 * Runs the editor window as a loop between a selected control and a list of text rows. Selecting a
 * control builds rows from its description and fills them from its settings; applying reads the
 * rows back into a KeyValues block and hands that to the control. Undo and copy keep such blocks
 * for later, and the dialog owns them. Selection, creation, deletion and file access go through
 * the build group, which outside the constructor mostly reaches the dialog by messages. The
 * current panel pointer and the rows must change together, since applying assumes that the rows
 * describe that panel.
 */
#include "client/panex/buildmodedialog.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/buildgroup.h"
#include "client/panex/combobox.h"
#include "client/panex/label.h"
#include "client/panex/menu.h"
#include "client/panex/menubutton.h"
#include "client/panex/messagebox.h"
#include "client/panex/panellistpanel.h"
#include "client/panex/progressbar.h"
#include "client/panex/textentry.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/isurface.h"
#include "platform/engine/panex/isystem.h"

namespace panex
{
namespace
{
const char* const kNothingSelected = "[nothing currently selected]";

// "None" has to stay at row 0: the constructor and OnTextChanged return to that row, and
// OnTextChanged treats its text as no choice.
const char* const kNewControlClasses[] = {"None",        "Button",      "CheckButton", "ComboBox",
										  "Divider",     "ImagePanel",  "Label",       "URLLabel",
										  "ProgressBar", "RadioButton", "TextEntry",   "ToggleButton"};

// A description type whose value is picked from a fixed list instead of typed. A type without an
// entry gets a text field, or a button for "localize".
struct ComboType
{
	const char* type;
	int lines;
	std::vector<const char*> items;
};
// In the numbered lists each item starts with its own row index, so "2 - resize down" sits at row
// 2 and atoi on its text gives 2 back. Reordering those items would break both directions. The
// alignment items carry no number and travel as text.
const ComboType kComboTypes[] = {
	{"alignment",
	 9,
	 {"north-west", "north", "north-east", "west", "center", "east", "south-west", "south", "south-east"}},
	{"autoresize", 4, {"0 - no auto-resize", "1 - resize right", "2 - resize down", "3 - down & right"}},
	{"corner", 4, {"0 - top-left", "1 - top-right", "2 - bottom-left", "3 - bottom-right"}},
};

const char* const kHelpText =
	"In the Build Mode Dialog Window:\nDelete button - deletes the currently selected panel if it is deletable.\n"
	"Apply button - applies changes to the Context Panel.\nSave button - saves all settings to file. \n"
	"Revert to saved- reloads the last saved file.\nAuto Update - any changes apply instantly.\n"
	"Typing Enter in any text field applies changes.\n"
	"New Control menu - creates a new panel in the upper left corner.\n\nIn the Context Panel:\n"
	"After selecting and moving a panel Ctrl-z will undo the move.\n"
	"Shift clicking panels allows multiple panels to be selected into a group.\n"
	"Ctrl-c copies the settings of the last selected panel.\n"
	"Ctrl-v creates a new panel with the copied settings at the location of the mouse pointer.\n"
	"Arrow keys slowly move panels, holding shift + arrow will slowly resize it.\n"
	"Holding right mouse button down opens a dropdown panel creation menu.\n"
	"  Panel will be created where the menu was opened.\n"
	"Delete key deletes the currently selected panel if it is deletable.\n  Does nothing to multiple selections.";

// These rows are stored as integers and shown by row index. A type named here also needs an entry
// in kComboTypes, because OnUpdateControlData uses the row's combo without checking it for null.
bool IsNumberRow(const std::string& type)
{
	return strcasecmp(type.c_str(), "autoresize") == 0 || strcasecmp(type.c_str(), "corner") == 0;
}

// Words of a description: runs of letters and digits.
std::vector<std::string> DescriptionWords(const char* description)
{
	std::vector<std::string> words;
	std::string word;
	// The terminator goes through the loop body too, so that a word ending the string is still
	// stored. For example, "string fieldName, int xpos" gives four words: string, fieldName, int,
	// xpos.
	for (const char* at = description;; ++at)
	{
		// The cast matters because isalnum is undefined for negative values, which a plain char
		// can hold for non-ASCII bytes.
		if (*at && isalnum(static_cast<unsigned char>(*at)))
		{
			word += *at;
			continue;
		}
		if (!word.empty())
			words.push_back(word);
		word.clear();
		if (!*at)
			break;
	}
	return words;
}

// Clicks the build group onto the control so it becomes the selected and current one.
void SelectInBuildGroup(BuildGroup* group, Panel* control)
{
	group->MousePressed(MOUSE_LEFT, control);
	group->MouseReleased(MOUSE_LEFT, control);
}
} // namespace

// The strings after a message name are the keys its arguments are read from, so they must match
// what the sender sets. The Variables menu, for one, fills in "text" for SetClipboardText.
void BuildModeDialog::DeclareMessages(PanelMessageMapBuilder<BuildModeDialog>& map)
{
	map.Add<&BuildModeDialog::OnSetActiveControl>("SetActiveControl", "panelPtr");
	map.Add<&BuildModeDialog::OnUpdateControlData>("UpdateControlData", "panel");
	map.Add<&BuildModeDialog::OnStoreUndo>("StoreUndo");
	map.Add<&BuildModeDialog::OnApplyDataToControls>("ApplyDataToControls");
	map.Add<&BuildModeDialog::OnTextChanged>("TextChanged", "panel");
	map.Add<&BuildModeDialog::OnDeletePanel>("DeletePanel");
	map.Add<&BuildModeDialog::OnUndo>("Undo");
	map.Add<&BuildModeDialog::OnCopy>("Copy");
	map.Add<&BuildModeDialog::OnPaste>("Paste");
	map.Add<&BuildModeDialog::OnEnableSaveButton>("EnableSaveButton");
	// A "Close" message turns build mode off in the group instead of merely closing this window.
	map.Add<&BuildModeDialog::OnDisableBuildMode>("Close");
	map.Add<&BuildModeDialog::OnPanelMoved>("PanelMoved");
	map.Add<&BuildModeDialog::OnSetClipboardText>("SetClipboardText", "text");
}

BuildModeDialog::BuildModeDialog(BuildGroup* buildGroup)
	: Frame(nullptr, nullptr, true), m_pBuildGroup(buildGroup), m_pCurrentPanel(nullptr),
	  m_pSettingsScratch(new KeyValues("BuildDialog")), m_pUndoSettings(nullptr), m_pCopySettings(nullptr)
{
	RegisterPanelClass<BuildModeDialog>();
	SetTitle("PANEX Build Mode Editor", true);
	SetMinimumSize(300, 256);
	SetSize(300, 400);

	m_pFileCombo = new ComboBox(this, "FileSelectionCombo", 10, false);
	for (int i = 0; i < buildGroup->GetRegisteredControlSettingsFileCount(); ++i)
		m_pFileCombo->AddItem(buildGroup->GetRegisteredControlSettingsFileByIndex(i), nullptr);
	// With fewer than two files there is nothing to switch to.
	if (m_pFileCombo->GetItemCount() < 2)
		m_pFileCombo->SetEnabled(false);

	m_pStatusLabel = new Label(this, "StatusLabel", kNothingSelected);
	m_pStatusLabel->SetTextColorState(1);
	m_pDivider = new Divider(this, "Divider");
	m_pRowsPanel = new PanelListPanel(this, "BuildModeControls");
	m_pRowsPanel->SetTabPosition(2);

	m_pNewControlCombo = new ComboBox(this, nullptr, 15, false);
	m_pNewControlCombo->SetSize(116, 24);
	for (const char* className : kNewControlClasses)
		m_pNewControlCombo->AddItem(className, nullptr);
	m_pNewControlCombo->ActivateItemByRow(0);
	m_pNewControlCombo->SetTabPosition(5);

	struct ButtonSpec
	{
		// A reference to the member, so the loop below stores each new button straight into the
		// dialog's own field.
		Button*& button;
		const char* name;
		const char* text;
		const char* command;
		int tab;
	} buttons[] = {
		{m_pExitButton, "ExitButton", "&Exit", "Exit", 7},
		{m_pSaveButton, "SaveButton", "&Save", "Save", 6},
		{m_pApplyButton, "ApplyButton", "&Apply", "Apply", 1},
		{m_pDeleteButton, "DeletePanelButton", "Delete", "DeletePanel", 4},
	};
	for (ButtonSpec& spec : buttons)
	{
		spec.button = new Button(this, spec.name, spec.text, this, spec.command);
		spec.button->SetSize(64, 24);
		spec.button->SetTabPosition(spec.tab);
	}

	m_pVarsButton = new MenuButton(this, "VarsButton", "Variables");
	m_pVarsButton->SetSize(72, 24);
	m_pVarsButton->SetTabPosition(3);
	// The variables are optional: null or an empty set leaves the button without a menu and
	// disabled.
	KeyValues* variables = buildGroup->GetDialogVariables();
	if (variables && variables->GetFirstSubKey())
	{
		Menu* menu = new Menu(m_pVarsButton, "VarsMenu");
		for (KeyValues* variable = variables->GetFirstSubKey(); variable; variable = variable->GetNextKey())
		{
			char text[256];
			// A variable named score becomes "%score%", and that is the text put on the clipboard.
			// Anything beyond 255 characters is cut off.
			snprintf(text, sizeof(text), "%%%s%%", variable->GetNameString());
			KeyValues* message = new KeyValues("SetClipboardText");
			message->SetString("text", text);
			menu->AddMenuItem(variable->GetNameString(), variable->GetNameString(), message, this);
		}
		m_pVarsButton->SetMenu(menu);
		m_pVarsButton->SetEnabled(true);
	}
	else
		m_pVarsButton->SetEnabled(false);

	LoadUserConfig("BuildModeDialog");
}

// The scratch block exists from construction on, while the undo and copy blocks are made on demand
// and may be null.
BuildModeDialog::~BuildModeDialog()
{
	m_pSettingsScratch->deleteThis();
	if (m_pUndoSettings)
		m_pUndoSettings->deleteThis();
	if (m_pCopySettings)
		m_pCopySettings->deleteThis();
}

// ---- rows

void BuildModeDialog::DeleteRows()
{
	// The rows hold raw pointers to the labels and editors in the list, so both have to be emptied
	// together.
	m_pRowsPanel->DeleteAllItems();
	m_Rows.clear();
}

void BuildModeDialog::AddRow(const std::string& type, const std::string& name)
{
	// Value initialization makes the pointers null. Later code tells the kind of editor by which
	// of combo and localizeButton is set; neither means a TextEntry.
	EditRow row{};
	// The shortened name is also the key used to read and write the setting, not just the label's
	// text.
	row.name = name.substr(0, 63);
	row.type = type;
	const ComboType* comboType = nullptr;
	for (const ComboType& candidate : kComboTypes)
		if (strcasecmp(type.c_str(), candidate.type) == 0)
			comboType = &candidate;
	if (comboType)
	{
		row.combo = new ComboBox(this, nullptr, comboType->lines, false);
		for (const char* item : comboType->items)
			row.combo->AddItem(item, nullptr);
		row.editor = row.combo;
	}
	else if (strcasecmp(type.c_str(), "localize") == 0)
		row.editor = row.localizeButton = new Button(this, nullptr, "...");
	else
		row.editor = new TextEntry(this, nullptr);
	// Makes the dialog hear about edits, which arrive in OnTextChanged.
	row.editor->AddActionSignalTarget(this);
	row.editor->SetTabPosition(static_cast<int>(m_Rows.size()) + 1);
	row.label = new Label(this, nullptr, row.name.c_str());
	row.label->SetSize(96, 24);
	row.label->SetContentAlignment(Label::a_east);
	row.label->SetAssociatedControl(row.editor);
	m_pRowsPanel->AddItem(row.label, row.editor);
	m_Rows.push_back(row);
}

// The row index is not checked, so callers must stay below GetRowCount. The final cast relies on
// AddRow having made a TextEntry whenever the other two pointers are null.
std::string BuildModeDialog::GetRowText(int row)
{
	const EditRow& edit = m_Rows[row];
	char text[512] = "";
	if (edit.localizeButton)
		edit.localizeButton->GetText(text, sizeof(text));
	else if (edit.combo)
		edit.combo->GetText(text, sizeof(text));
	else
		static_cast<TextEntry*>(edit.editor)->GetText(text, sizeof(text));
	return text;
}

void BuildModeDialog::SetRowText(int row, const char* text)
{
	EditRow& edit = m_Rows[row];
	if (edit.localizeButton)
		edit.localizeButton->SetText(text);
	else if (edit.combo)
		edit.combo->SetText(text);
	else
	{
		// The conversion is given the buffer's size in bytes, 2048 here, not its 1024 characters.
		char16_t wide[1024];
		GetLocalize()->ConvertNarrowToWide(text, wide, sizeof(wide));
		static_cast<TextEntry*>(edit.editor)->SetText(wide);
	}
}

// The caller owns the returned block and has to free it with deleteThis. It holds what the fields
// show, including edits not yet applied, and without a current panel its name is empty.
KeyValues* BuildModeDialog::SnapshotRows()
{
	KeyValues* block = new KeyValues(m_pCurrentPanel ? m_pCurrentPanel->GetName() : "");
	for (int i = 0; i < static_cast<int>(m_Rows.size()); ++i)
	{
		const std::string text = GetRowText(i);
		// atoi stops at the first non-digit, so "3 - down & right" is stored as 3.
		if (IsNumberRow(m_Rows[i].type))
			block->SetInt(m_Rows[i].name.c_str(), atoi(text.c_str()));
		else
			block->SetString(m_Rows[i].name.c_str(), text.c_str());
	}
	return block;
}

// ---- messages from the build group

void BuildModeDialog::OnSetActiveControl(Panel* panel)
{
	// For the same control the rows already fit, so only their values are refreshed. Text typed
	// but not applied is replaced by the control's own values.
	if (panel == m_pCurrentPanel)
	{
		if (panel)
			OnUpdateControlData(panel);
		return;
	}
	m_pCurrentPanel = panel;
	DeleteRows();
	m_pRowsPanel->ScrollToTop();
	if (!panel)
	{
		m_pStatusLabel->SetText(kNothingSelected);
		m_pStatusLabel->SetTextColorState(1);
		return;
	}
	const std::vector<std::string> words = DescriptionWords(panel->GetDescription());
	// Words are taken in pairs of type and name, and an odd word at the end is ignored. The
	// description's first pair becomes row 0, which OnApplyDataToControls reads as the control's
	// name.
	for (size_t i = 0; i + 1 < words.size(); i += 2)
		AddRow(words[i], words[i + 1]);
	// Only controls that carry the layout flag can be deleted from here; those made by code keep
	// the button disabled.
	m_pDeleteButton->SetEnabled((panel->GetAlignmentFlags() & Panel::kBuiltByLayout) != 0);
	OnUpdateControlData(panel);
	const char* resource = m_pBuildGroup->GetResourceName();
	m_pFileCombo->SetText(resource ? resource : "[ no resource file associated with dialog ]");
	// Done after the rows are filled, because a freshly selected control has no edits waiting.
	m_pApplyButton->SetEnabled(false);
	InvalidateLayout();
	Repaint();
}

void BuildModeDialog::OnUpdateControlData(Panel* panel)
{
	if (!panel)
		return;
	// The block is found by the control's name and created on first use, so later updates of that
	// control write into the same one.
	KeyValues* block = m_pSettingsScratch->FindKey(panel->GetName(), true);
	panel->GetSettings(block);
	for (int i = 0; i < static_cast<int>(m_Rows.size()); ++i)
	{
		const char* value = block->GetString(m_Rows[i].name.c_str(), "");
		if (IsNumberRow(m_Rows[i].type))
		{
			// A missing value reads as 0 and picks the first item. A number outside the list, such
			// as 7 with four items, leaves the combo as it was.
			const int item = atoi(value);
			if (item >= 0 && item < m_Rows[i].combo->GetItemCount())
				m_Rows[i].combo->ActivateItemByRow(item);
		}
		else
			SetRowText(i, value);
	}
	char status[512];
	snprintf(status, sizeof(status), "%s: '%s'", panel->GetClassName(), panel->GetName());
	m_pStatusLabel->SetText(status);
	m_pStatusLabel->SetTextColorState(0);
}

// There is one level of undo: a new snapshot replaces the last one.
void BuildModeDialog::OnStoreUndo()
{
	if (m_pUndoSettings)
		m_pUndoSettings->deleteThis();
	m_pUndoSettings = SnapshotRows();
}

void BuildModeDialog::ShowModalMessage(const char* title, const char* text)
{
	MessageBox* box = new MessageBox(title, text);
	box->AddActionSignalTarget(this);
	box->DoModal();
}

void BuildModeDialog::OnApplyDataToControls()
{
	if (!m_pCurrentPanel || m_Rows.empty())
		return;
	const std::string name = GetRowText(0);
	Panel* taken = m_pBuildGroup->FieldNameTaken(name.c_str());
	// Finding the current control itself is fine, otherwise applying without a rename would be
	// refused.
	if (taken && taken != m_pCurrentPanel)
	{
		char text[255];
		snprintf(text, sizeof(text), "Fieldname is not unique: %s\nRename it and try again.", name.c_str());
		ShowModalMessage("Cannot Apply", text);
		// A refused apply puts the control's values back into the rows, so edits in the other
		// fields are dropped along with the name.
		OnUpdateControlData(m_pCurrentPanel);
		m_pApplyButton->SetEnabled(false);
		return;
	}
	GetLocalize()->SetFileSystem(GetFileSystem());
	KeyValues* settings = SnapshotRows();
	m_pCurrentPanel->ApplySettings(settings);
	settings->deleteThis();
	m_pApplyButton->SetEnabled(false);
	m_pSaveButton->SetEnabled(true);
}

// One handler serves three senders: the file combo switches layouts, the class combo creates a
// control, and any other editor just marks the rows as changed.
void BuildModeDialog::OnTextChanged(Panel* panel)
{
	if (panel == m_pFileCombo)
	{
		char text[512];
		m_pFileCombo->GetText(text, sizeof(text));
		const char* resource = m_pBuildGroup->GetResourceName();
		// Setting the combo to the current file name must not load it again, so an equal name is
		// ignored. Text starting with '[' is the placeholder from OnSetActiveControl, not a file.
		if (strcasecmp(text, resource ? resource : "") != 0 && *text && text[0] != '[')
		{
			// The selection is dropped first, because switching files can delete the selected
			// control while the rows and m_pCurrentPanel still refer to it.
			OnSetActiveControl(nullptr);
			m_pBuildGroup->ChangeControlSettingsFile(text);
		}
		return;
	}
	if (panel == m_pNewControlCombo)
	{
		char className[40];
		m_pNewControlCombo->GetText(className, sizeof(className));
		if (strcmp(className, "None") != 0)
		{
			if (Panel* made = m_pBuildGroup->NewControl(className, 0, 0))
				SelectInBuildGroup(m_pBuildGroup, made);
			m_pSaveButton->SetEnabled(true);
			// Going back to "None" allows the same class to be chosen twice in a row. If this
			// change is reported here as well, the comparison above stops it from creating
			// anything.
			m_pNewControlCombo->ActivateItemByRow(0);
		}
	}
	if (m_pCurrentPanel)
		m_pApplyButton->SetEnabled(true);
}

void BuildModeDialog::OnDeletePanel()
{
	m_pBuildGroup->DeleteSelectedControls();
	// The deleted control may have been the current one, so the selection is read from the group
	// again instead of reusing the old pointer.
	OnSetActiveControl(m_pBuildGroup->GetCurrentPanel());
	if (m_pUndoSettings)
		m_pUndoSettings->deleteThis();
	// Clearing the pointer keeps a later undo from applying a deleted control's values, and the
	// destructor from freeing the block twice.
	m_pUndoSettings = nullptr;
	m_pSaveButton->SetEnabled(true);
}

void BuildModeDialog::OnUndo()
{
	// The snapshot is used up by one undo; a second one in a row changes no control.
	if (m_pUndoSettings && m_pCurrentPanel)
	{
		m_pCurrentPanel->ApplySettings(m_pUndoSettings);
		OnUpdateControlData(m_pCurrentPanel);
		m_pUndoSettings->deleteThis();
		m_pUndoSettings = nullptr;
	}
	m_pSaveButton->SetEnabled(true);
}

void BuildModeDialog::OnCopy()
{
	if (m_pCopySettings)
		m_pCopySettings->deleteThis();
	m_pCopySettings = SnapshotRows();
	// The class is kept apart because the snapshot holds only the rows, and OnPaste needs it to
	// create the control. Copying with nothing selected leaves it empty, which makes a paste
	// create nothing.
	m_CopyClassName = m_pCurrentPanel ? std::string(m_pCurrentPanel->GetClassName()).substr(0, 254) : "";
}

void BuildModeDialog::OnPaste()
{
	EditablePanel* context = m_pBuildGroup->GetContextPanel();
	int x = 0, y = 0;
	GetInput()->GetCursorPos(x, y);
	if (context)
	{
		// The cursor is in screen coordinates while a new control is placed relative to the
		// context panel. With the cursor at x 500 and the panel at 420, the control goes to 80.
		int absX, absY;
		GetPanelInterface()->GetAbsPos(context->GetPanelHandle(), absX, absY);
		x -= absX;
		y -= absY;
	}
	Panel* made = m_CopyClassName.empty() ? nullptr : m_pBuildGroup->NewControl(m_CopyClassName.c_str(), x, y);
	m_pSaveButton->SetEnabled(true);
	if (!made)
		return;
	SelectInBuildGroup(m_pBuildGroup, made);
	if (m_pCopySettings)
		made->ApplySettings(m_pCopySettings);
	// Set again because the copied settings can carry the original's position, which ApplySettings
	// has just put on the new control.
	made->SetPos(x, y);
	// A fresh name, searched with the copy's name already on the new control.
	made->SetName(m_pBuildGroup->FirstFreeControlName(made->GetClassName()).c_str());
	// Comes last so that the rows show the final name and position, not the copied ones.
	OnSetActiveControl(made);
}

void BuildModeDialog::OnEnableSaveButton() { m_pSaveButton->SetEnabled(true); }

void BuildModeDialog::OnDisableBuildMode() { m_pBuildGroup->SetEnabled(false); }

void BuildModeDialog::OnPanelMoved() { m_pApplyButton->SetEnabled(true); }

void BuildModeDialog::OnSetClipboardText(const char* text)
{
	GetSystem()->SetClipboardText(text, static_cast<int>(strlen(text)));
}

// ---- commands, keys and layout

void BuildModeDialog::OnCommand(const char* command)
{
	if (strcasecmp(command, "Save") == 0)
	{
		// Edits still in the fields are applied first, so that they reach the file. The Save
		// button is disabled only if the write succeeds.
		OnApplyDataToControls();
		if (m_pBuildGroup->SaveControlSettings())
			m_pSaveButton->SetEnabled(false);
	}
	else if (strcasecmp(command, "Exit") == 0)
	{
		if (m_pBuildGroup->HasRulersOn())
			m_pBuildGroup->ToggleRulerDisplay();
		m_pBuildGroup->SetEnabled(false);
	}
	else if (strcasecmp(command, "Apply") == 0)
		OnApplyDataToControls();
	else if (strcasecmp(command, "DeletePanel") == 0)
		OnDeletePanel();
	else if (strcasecmp(command, "RevertToSaved") == 0)
	{
		GetSurface()->ReleasePanel(GetPanelHandle());
		// Deletes this dialog and opens a fresh one: nothing of it may be touched after.
		m_pBuildGroup->ReloadControlSettings();
	}
	else if (strcasecmp(command, "ShowHelp") == 0)
		ShowModalMessage("Build Mode Help", kHelpText);
	else
		Frame::OnCommand(command);
}

void BuildModeDialog::OnKeyCodeTyped(KeyCode code)
{
	// Enter is used up here and does not reach the frame's own key handling.
	if (code == KEY_ENTER)
		OnApplyDataToControls();
	else
		Frame::OnKeyCodeTyped(code);
}

void BuildModeDialog::OnClose()
{
	// Closing takes two steps. While build mode is on, a close only switches it off through the
	// group; a close that arrives with it off shuts the window and marks the dialog for deletion.
	if (m_pBuildGroup->IsEnabled())
	{
		m_pBuildGroup->SetEnabled(false);
		return;
	}
	Frame::OnClose();
	MarkForDeletion();
}

void BuildModeDialog::ApplySchemeSettings(ISchemeData* scheme)
{
	Frame::ApplySchemeSettings(scheme);
	// Matches the width of 96 that AddRow gives each label.
	m_pRowsPanel->SetLabelColumnWidth(96);
}

void BuildModeDialog::PerformLayout()
{
	Frame::PerformLayout();
	int x = 0, y = 0, wide, tall;
	GetClientArea(x, y, wide, tall);
	// File and status on top, the rows in the middle, the controls at the bottom.
	m_pFileCombo->SetBounds(x, y, wide, 24);
	m_pStatusLabel->SetBounds(x, y + 28, wide, 20);
	m_pDivider->SetBounds(x, y + 50, wide, 2);
	// Leaves room for two button lines of 24 with a gap of 4 between and below them. With y 30 and
	// tall 300 the buttons start at 274, and the rows run from 86 to 270.
	const int buttonsTop = y + tall - 56;
	m_pRowsPanel->SetBounds(x, y + 56, wide, buttonsTop - (y + 60));
	m_pNewControlCombo->SetPos(x, buttonsTop);
	// The class combo is 116 wide, so 124 leaves a gap of 8. Buttons of width 64 are placed at 72
	// for the same gap, or at wide - 64 to meet the right edge.
	m_pVarsButton->SetPos(x + 124, buttonsTop);
	m_pDeleteButton->SetPos(x + wide - 64, buttonsTop);
	m_pApplyButton->SetPos(x, buttonsTop + 28);
	m_pSaveButton->SetPos(x + 72, buttonsTop + 28);
	m_pExitButton->SetPos(x + wide - 64, buttonsTop + 28);
	// Keeps the editors as tall as their labels, which AddRow sizes to 24.
	for (int i = 0; i < static_cast<int>(m_Rows.size()); ++i)
		m_Rows[i].editor->SetTall(24);
}
} // namespace panex
