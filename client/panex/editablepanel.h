#pragma once
// The container dialogs, frames and screens derive from: its layout comes from
// a resource file through its build group, tab and enter work through its
// focus group, it hands dialog variables to its children, keeps per-user
// settings of its children, moves and stretches children by their pin corners
// when it is resized, and makes controls by class name for its layouts.
#include <string>

#include "client/panex/focusnavgroup.h"
#include "client/panex/panel.h"

namespace panex
{
class EditablePanel : public Panel
{
	PANEX_DECLARE_CLASS(EditablePanel, Panel);

public:
	static void DeclareMessages(PanelMessageMapBuilder<EditablePanel>& map);

	EditablePanel(Panel* parent, const char* panelName);
	EditablePanel(Panel* parent, const char* panelName, HScheme scheme);
	~EditablePanel() override;

	void OnChildAdded(PanelHandle child) override;
	void OnSizeChanged(int wide, int tall) override;
	bool RequestInfo(KeyValues* data) override;
	void RequestFocus(int direction = 0) override;
	bool RequestFocusPrev(PanelHandle panel = kNoPanel) override;
	bool RequestFocusNext(PanelHandle panel = kNoPanel) override;
	PanelHandle GetCurrentKeyFocus() override;
	Panel* HasHotkey(char16_t key) override;
	void ApplySettings(KeyValues* inResourceData) override;
	void ApplyUserConfigSettings(KeyValues* userConfig) override;
	void GetUserConfigSettings(KeyValues* userConfig) override;
	void OnSetFocus() override;
	void OnKeyCodeTyped(KeyCode code) override;
	void OnRequestFocus(PanelHandle subFocus, PanelHandle defaultPanel) override;
	// Loads the layout (from the file unless keyValues is given), then hands the
	// dialog variables to the children.
	virtual void LoadControlSettings(const char* resourceName, const char* pathID = nullptr,
									 KeyValues* keyValues = nullptr);
	virtual void LoadUserConfig(const char* configName, int dialogID = 0);
	virtual void SaveUserConfig();
	virtual void LoadControlSettingsAndUserConfig(const char* dialogResourceName, int dialogID = 0);
	virtual void ActivateBuildMode();
	// Its own group, also when it sits in another editable panel's layout.
	virtual BuildGroup* GetBuildGroup() { return m_pBuildGroup; }
	// The control a layout's "ControlName" names, made without a parent; null for
	// a name this panel does not know. Derived panels add names by overriding it
	// and calling this one for the rest.
	virtual Panel* CreateControlByName(const char* controlName);
	virtual void SetControlString(const char* controlName, const char* string);
	virtual void SetControlInt(const char* controlName, int state);
	virtual int GetControlInt(const char* controlName, int defaultState);
	// Always terminated inside the buffer; a size below 1 writes nothing.
	virtual void GetControlString(const char* controlName, char* buffer, int bufferSize, const char* defaultString);
	// Into one buffer all panels share: at most 510 characters, valid until the next call.
	virtual const char* GetControlString(const char* controlName, const char* defaultString = "");
	virtual void SetControlEnabled(const char* controlName, bool state);
	virtual void SetControlVisible(const char* controlName, bool state);
	virtual void SetDialogVariable(const char* varName, float value);
	virtual void SetDialogVariable(const char* varName, int value);
	virtual void SetDialogVariable(const char* varName, const char16_t* value);
	virtual void SetDialogVariable(const char* varName, const char* value);
	virtual void RegisterControlSettingsFile(const char* resourceName, const char* pathID = nullptr);
	virtual FocusNavGroup& GetFocusNavGroup() { return m_NavGroup; }
	virtual void OnDefaultButtonSet(Panel* button);
	virtual void OnCurrentDefaultButtonSet(Panel* button);
	virtual void OnFindDefaultButton();
	// Frames extend it.
	virtual void OnClose() { SaveUserConfig(); }

	// The "DialogVariables" block, made empty on first use.
	KeyValues* GetDialogVariables();

private:
	void Init();
	// Each child of this library that keeps user settings and has a name, with its
	// block of userConfig (made when missing).
	void VisitUserConfigChildren(KeyValues* userConfig, void (Panel::*visit)(KeyValues*));
	// Sends the dialog variables to this panel, then to each child.
	void ForceSubPanelsToUpdateWithNewDialogVariables();

	// Owned; also the panel's build group (GetBuildGroup).
	BuildGroup* m_pBuildGroup;
	FocusNavGroup m_NavGroup;
	KeyValues* m_pDialogVariables;
	int m_iBaseWide;
	int m_iBaseTall;
	std::string m_ConfigName;
	int m_iConfigID;
};
} // namespace panex
