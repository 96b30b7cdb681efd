#pragma once
// An editable panel's layout loader and layout editor. It applies a resource
// file's blocks to the panel's children by name, creating the controls the
// file names that do not exist yet, writes the layout back, and, in build
// mode, lets the user select, drag, nudge and resize controls.
//
// A resource file is key-value text: one block per control, named after it,
// holding "ControlName" (the class to create when the control is missing) and
// the control's settings keys; the blocks inside a nested editable panel's
// block describe its own children.
#include <string>

#include "brodel1/containers/utlsymbol.h"
#include "brodel1/containers/utlvector.h"
#include "platform/engine/panex/keycode.h"
#include "platform/engine/panex/panex_types.h"

namespace panex
{
class EditablePanel;
class ISchemeData;
class Label;

class BuildGroup
{
public:
	BuildGroup(EditablePanel* parentPanel, EditablePanel* contextPanel);
	virtual ~BuildGroup();

	// Enabling opens the build-mode dialog (when the context panel makes one).
	virtual void SetEnabled(bool state);
	virtual bool IsEnabled() { return m_bEnabled; }
	virtual Panel* GetCurrentPanel() { return Resolve(m_hCurrentPanel); }
	// Loads a layout from the file (or from keyValues when given); a file that
	// cannot be read applies nothing. Controls an earlier layout made are deleted
	// first. A path id given once stays for later loads and saves that give none.
	virtual void LoadControlSettings(const char* resourceName, const char* pathID = nullptr,
									 KeyValues* keyValues = nullptr);
	// Writes the layout to the file last loaded; false when there is none or it
	// cannot be written.
	virtual bool SaveControlSettings();
	virtual void ApplySettings(KeyValues* resourceData);
	virtual void GetSettings(KeyValues* resourceData);
	virtual void DeleteSelectedControls();
	virtual void SetContextPanel(EditablePanel* contextPanel) { m_pContextPanel = contextPanel; }
	virtual EditablePanel* GetContextPanel() { return m_pContextPanel; }
	// Null before a layout was loaded.
	virtual const char* GetResourceName() { return m_ResourceName.empty() ? nullptr : m_ResourceName.c_str(); }
	virtual void PanelAdded(Panel* panel);
	virtual void MousePressed(MouseCode code, Panel* panel);
	virtual void MouseReleased(MouseCode code, Panel* panel);
	// The selection; the panels paint a build overlay on each.
	virtual CUtlVector<HPanel>& GetControlGroup() { return m_Selection; }
	virtual void ToggleRulerDisplay();
	virtual void SetRulerLabelsVisible(bool state);
	virtual bool HasRulersOn() { return m_bShowRulers; }
	virtual void DrawRulers();
	virtual void CursorMoved(int x, int y, Panel* panel);
	virtual void MouseDoublePressed(MouseCode code, Panel* panel) {}
	virtual void KeyCodeTyped(KeyCode code, Panel* panel);
	virtual void ApplySchemeSettings(ISchemeData* scheme) { DrawRulers(); }
	virtual HCursor GetCursor(Panel* panel) { return 15; }

	// Layout files this panel may switch to, without repeats.
	void RegisterControlSettingsFile(const char* resourceName);
	int GetRegisteredControlSettingsFileCount() const { return m_RegisteredFiles.Count(); }
	const char* GetRegisteredControlSettingsFileByIndex(int index) const;
	CUtlVector<HPanel>& GetPanelList() { return m_PanelList; }
	// The parent's dialog variables, made empty when it has none.
	KeyValues* GetDialogVariables();
	// For the build-mode dialog: revert to the file, switch files, make a control, find a name.
	void ReloadControlSettings();
	void ChangeControlSettingsFile(const char* resourceName);
	Panel* NewControl(const char* className, int x, int y);
	Panel* FieldNameTaken(const char* fieldName);
	// "%s%d" of the class name (cut to 24 characters) and the first number no panel of the
	// group's list is named with, compared without regard to case.
	std::string FirstFreeControlName(const char* className);
	EditablePanel* GetParentPanel() { return m_pParentPanel; }
	// Places the panel's edges on the grid.
	static void SnapToGrid(int gridX, int gridY, int& x, int& y, int& wide, int& tall);

private:
	BuildGroup(const BuildGroup&) = delete;
	BuildGroup& operator=(const BuildGroup&) = delete;

	// The live panel behind a list entry, or null.
	static Panel* Resolve(HPanel handle);
	void CreateMissingControl(KeyValues* block);
	void ApplyToExisting(Panel* panel, KeyValues* block);
	// Deletes the controls layouts made (from the second entry on with skipFirst) and drops dead entries.
	void DeleteLayoutControls(bool skipFirst);
	void ActivateBuildDialog();
	// Messages go to the build-mode dialog only while it exists.
	void PostToBuildDialog(KeyValues* message);
	void ApplySnap(Panel* panel);
	bool IsRulerLabel(Panel* panel) const;
	// A control made for a layout or by the editor: a child of the parent panel in this group ...
	void Adopt(Panel* control);
	// ... then aimed at the parent, marked as made by a layout, deleted with its parent.
	void MarkAsLayoutControl(Panel* control);
	void SetCurrentPanel(Panel* panel);

	bool m_bEnabled;
	int m_nSnapX;
	int m_nSnapY;
	HCursor m_hCursors[5];
	bool m_bDragging;
	int m_iDragStartCursor[2];
	int m_iDragStartPosition[2];
	HPanel m_hCurrentPanel;
	CUtlVector<HPanel> m_PanelList;
	std::string m_ResourceName;
	std::string m_PathID;
	HPanel m_hBuildDialog;
	EditablePanel* m_pContextPanel;
	EditablePanel* m_pParentPanel;
	CUtlVector<HPanel> m_Selection;
	CUtlVector<int> m_SelectionOffsetsX;
	CUtlVector<int> m_SelectionOffsetsY;
	HPanel m_hRulers[4]; // labels, children of the context panel
	bool m_bShowRulers;
	CUtlVector<CUtlSymbol> m_RegisteredFiles;
};
} // namespace panex
