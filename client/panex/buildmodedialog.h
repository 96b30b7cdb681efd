#pragma once
// BuildModeDialog: the window of the in-game layout editor. It shows the
// selected control's settings as labelled fields, applies them, saves and
// reverts the layout file, and deletes, copies, pastes and creates controls.
#include <string>
#include <vector>

#include "client/panex/frame.h"

namespace panex
{
class BuildGroup;
class ComboBox;
class Label;
class MenuButton;
class PanelListPanel;
class TextEntry;

class BuildModeDialog : public Frame
{
	PANEX_DECLARE_CLASS(BuildModeDialog, Frame);

public:
	static void DeclareMessages(PanelMessageMapBuilder<BuildModeDialog>& map);

	explicit BuildModeDialog(BuildGroup* buildGroup);
	~BuildModeDialog() override;

	void OnCommand(const char* command) override;
	void OnKeyCodeTyped(KeyCode code) override;
	void OnClose() override;
	void PerformLayout() override;
	void ApplySchemeSettings(ISchemeData* scheme) override;

	Panel* GetCurrentPanel() { return m_pCurrentPanel; }
	PanelListPanel* GetRowsPanel() { return m_pRowsPanel; }
	int GetRowCount() const { return static_cast<int>(m_Rows.size()); }
	// The row's field name, and its text as the editor (or "..." button) holds it.
	const char* GetRowName(int row) const { return m_Rows[row].name.c_str(); }
	std::string GetRowText(int row);
	void SetRowText(int row, const char* text);
	ComboBox* GetFileCombo() { return m_pFileCombo; }
	ComboBox* GetNewControlCombo() { return m_pNewControlCombo; }

	void OnSetActiveControl(Panel* panel);
	void OnUpdateControlData(Panel* panel);
	void OnStoreUndo();
	void OnApplyDataToControls();
	void OnTextChanged(Panel* panel);
	void OnDeletePanel();
	void OnUndo();
	void OnCopy();
	void OnPaste();
	void OnEnableSaveButton();
	void OnDisableBuildMode();
	void OnPanelMoved();
	void OnSetClipboardText(const char* text);

private:
	struct EditRow
	{
		Label* label;
		Panel* editor;
		ComboBox* combo;
		Button* localizeButton;
		std::string name;
		std::string type;
	};
	void DeleteRows();
	void AddRow(const std::string& type, const std::string& name);
	// The rows as a settings block named after the current panel.
	KeyValues* SnapshotRows();
	void ShowModalMessage(const char* title, const char* text);

	BuildGroup* m_pBuildGroup;
	Panel* m_pCurrentPanel;
	std::vector<EditRow> m_Rows;
	KeyValues* m_pSettingsScratch;
	PanelListPanel* m_pRowsPanel;
	KeyValues* m_pUndoSettings;
	KeyValues* m_pCopySettings;
	std::string m_CopyClassName;
	ComboBox* m_pFileCombo;
	Label* m_pStatusLabel;
	Panel* m_pDivider;
	ComboBox* m_pNewControlCombo;
	Button* m_pExitButton;
	Button* m_pSaveButton;
	Button* m_pApplyButton;
	Button* m_pDeleteButton;
	MenuButton* m_pVarsButton;
};
} // namespace panex
