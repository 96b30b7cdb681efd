// EditablePanel: layouts, focus, the default button, dialog variables, user
// configuration and resizing.
#include "client/panex/editablepanel.h"

#include <strings.h>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/buildgroup.h"
#include "client/panex/buildmodedialog.h"
#include "client/panex/saturate.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/isystem.h"
#include "platform/quenlib/qstrings.h"

namespace panex
{
// Manages a panel's children as one dialog: a build group applies layouts, a navigation group
// tracks the focus and the default button, and a set of dialog variables is sent to the children.
// Children are tied to the build group and to this panel's signals as they are added. Focus
// requests and default button messages travel upwards through the parents, while key focus and
// hotkey lookups go down into the children. The functions for named children look a child up by
// name and do nothing, or answer a default, when it is not found.
void EditablePanel::DeclareMessages(PanelMessageMapBuilder<EditablePanel>& map)
{
	map.Add<&EditablePanel::OnDefaultButtonSet>("DefaultButtonSet", "button");
	map.Add<&EditablePanel::OnCurrentDefaultButtonSet>("CurrentDefaultButtonSet", "button");
	map.Add<&EditablePanel::OnFindDefaultButton>("FindDefaultButton");
}

EditablePanel::EditablePanel(Panel* parent, const char* panelName) : Panel(parent, panelName), m_NavGroup(this)
{
	RegisterPanelClass<EditablePanel>();
	Init();
}

EditablePanel::EditablePanel(Panel* parent, const char* panelName, HScheme scheme)
	: Panel(parent, panelName, scheme), m_NavGroup(this)
{
	RegisterPanelClass<EditablePanel>();
	Init();
}

void EditablePanel::Init()
{
	m_pDialogVariables = nullptr;
	m_iConfigID = 0;
	m_pBuildGroup = new BuildGroup(this, this);
	// OnSizeChanged measures the first resize from this size.
	GetSize(m_iBaseWide, m_iBaseTall);
	SetBuildGroup(m_pBuildGroup);
}

EditablePanel::~EditablePanel()
{
	delete m_pBuildGroup;
	// The variables exist only if GetDialogVariables was called, and KeyValues are released
	// through deleteThis, not delete.
	if (m_pDialogVariables)
		m_pDialogVariables->deleteThis();
}

void EditablePanel::OnChildAdded(PanelHandle child)
{
	// A handle that yields no Panel is skipped. Any other child shares this panel's build group
	// and signals this panel without further wiring.
	if (Panel* panel = GetPanelInterface()->GetPanel(child, GetControlsModuleName()))
	{
		panel->SetBuildGroup(m_pBuildGroup);
		panel->AddActionSignalTarget(this);
	}
}

// Pin corners 1 and 3 move a child across and 2 and 3 move it down; resize modes 1 and 3 widen it
// and 2 and 3 make it taller. When the panel grows from 400 x 300 to 500 x 320, a child at 10, 10
// with pin corner 3 moves to 110, 30, and one with resize mode 1 becomes 100 wider.
void EditablePanel::OnSizeChanged(int wide, int tall)
{
	InvalidateLayout(false, false);
	// Computed in long long because the differences and the sums below could overflow an int.
	const long long dx = static_cast<long long>(wide) - m_iBaseWide;
	const long long dy = static_cast<long long>(tall) - m_iBaseTall;
	for (int i = 0; i < GetChildCount(); ++i)
	{
		Panel* child = GetChild(i);
		if (!child)
			continue;
		int x, y, w, h;
		child->GetBounds(x, y, w, h);
		const int pin = child->GetPinCorner(), grow = child->GetAutoResize();
		const long long nx = x + ((pin == 1 || pin == 3) ? dx : 0);
		const long long ny = y + ((pin == 2 || pin == 3) ? dy : 0);
		const long long nw = w + ((grow == 1 || grow == 3) ? dx : 0);
		const long long nh = h + ((grow == 2 || grow == 3) ? dy : 0);
		// A child that would no longer fit is left as it is.
		if (nx + nw > wide || ny + nh > tall)
			continue;
		child->SetBounds(Saturate(nx), Saturate(ny), Saturate(nw), Saturate(nh));
		child->InvalidateLayout(false, false);
	}
	Repaint();
	// The next resize is measured from here, so each call applies only its own change.
	m_iBaseWide = wide;
	m_iBaseTall = tall;
}

// ---- requests and focus

bool EditablePanel::RequestInfo(KeyValues* data)
{
	const char* name = data->GetNameString();
	if (strcasecmp(name, "BuildDialog") == 0)
	{
		// Without a group the request fails at once and is not passed to Panel, whereas an unknown
		// control name below does go on to Panel::RequestInfo.
		BuildGroup* group = static_cast<BuildGroup*>(data->GetPtr("BuildGroupPtr"));
		if (!group)
			return false;
		data->SetPtr("PanelPtr", new BuildModeDialog(group));
		return true;
	}
	if (strcasecmp(name, "ControlFactory") == 0)
		if (Panel* control = CreateControlByName(data->GetString("ControlName", "")))
		{
			data->SetPtr("PanelPtr", control);
			return true;
		}
	return Panel::RequestInfo(data);
}

// 1 starts at the first control and -1 at the last, as no current panel is given; any other value
// asks for the focus for this panel itself.
void EditablePanel::RequestFocus(int direction)
{
	if (direction == 1)
		RequestFocusNext(kNoPanel);
	else if (direction == -1)
		RequestFocusPrev(kNoPanel);
	else
		OnRequestFocus(GetPanelHandle(), kNoPanel);
}

bool EditablePanel::RequestFocusPrev(PanelHandle panel) { return m_NavGroup.RequestFocusPrev(panel); }
bool EditablePanel::RequestFocusNext(PanelHandle panel) { return m_NavGroup.RequestFocusNext(panel); }

PanelHandle EditablePanel::GetCurrentKeyFocus()
{
	Panel* focus = m_NavGroup.GetCurrentFocus();
	// Going on with focus == this would make the call below recurse without end.
	if (!focus || focus == this || focus->IsPopup())
		return kNoPanel;
	// The child is asked first, so nested panels yield the innermost focus; the child itself is
	// the answer when it has nothing deeper.
	PanelHandle inner = focus->GetCurrentKeyFocus();
	return inner ? inner : focus->GetPanelHandle();
}

// Searches depth first, as nested panels run this same function. A hidden or disabled panel shuts
// out its whole branch, and when two children claim a key the earlier one wins.
Panel* EditablePanel::HasHotkey(char16_t key)
{
	if (!IsVisible() || !IsEnabled())
		return nullptr;
	for (int i = 0; i < GetChildCount(); ++i)
	{
		Panel* child = GetChild(i);
		Panel* hot = child ? child->HasHotkey(key) : nullptr;
		if (hot && hot->IsVisible() && hot->IsEnabled())
			return hot;
	}
	return nullptr;
}

void EditablePanel::OnSetFocus()
{
	// The child that last held the focus gets it back; the default panel is used only when no
	// child is recorded.
	Panel* focus = m_NavGroup.GetCurrentFocus();
	if (focus && focus != this)
		focus->RequestFocus(0);
	else if (Panel* first = m_NavGroup.GetDefaultPanel())
	{
		first->RequestFocus(0);
		first->OnSetFocus();
	}
	Repaint();
}

void EditablePanel::OnKeyCodeTyped(KeyCode code)
{
	if (code == KEY_ENTER)
	{
		const PanelHandle button = m_NavGroup.GetCurrentDefaultButton();
		IPanel* panels = GetPanelInterface();
		// With a hidden or disabled default button, Enter is handled like any other key by Panel.
		if (button && panels->IsVisible(button) && panels->IsEnabled(button))
		{
			PostMessage(button, new KeyValues("Hotkey"));
			return;
		}
	}
	Panel::OnKeyCodeTyped(code);
}

void EditablePanel::OnRequestFocus(PanelHandle subFocus, PanelHandle defaultPanel)
{
	// A popup is not recorded as the current focus. The base then receives this panel's own handle
	// instead of the child's, which fits GetCurrentKeyFocus finding its way down one level at a
	// time.
	if (!GetPanelInterface()->IsPopup(subFocus))
		defaultPanel = m_NavGroup.SetCurrentFocus(subFocus, defaultPanel);
	Panel::OnRequestFocus(GetPanelHandle(), defaultPanel);
}

void EditablePanel::OnDefaultButtonSet(Panel* button)
{
	m_NavGroup.SetDefaultButton(button ? button->GetPanelHandle() : kNoPanel);
}

// A parent that is an EditablePanel runs this same handler, so the message climbs level by level.
// A null button is passed up too, with this panel as the sender.
void EditablePanel::OnCurrentDefaultButtonSet(Panel* button)
{
	const PanelHandle handle = button ? button->GetPanelHandle() : kNoPanel;
	m_NavGroup.SetCurrentDefaultButton(handle, false);
	// Every enclosing dialog records it. The button is the sender, so the
	// message is dropped should the button be gone before it arrives.
	if (PanelHandle parent = GetVParent())
	{
		KeyValues* message = new KeyValues("CurrentDefaultButtonSet");
		message->SetPtr("button", button);
		GetCore()->PostMessage(parent, message, 0.0f, handle ? handle : GetPanelHandle());
	}
}

// The nearest panel with a default button of its own makes it current; one without passes the
// question to its parent, and at the top it simply ends.
void EditablePanel::OnFindDefaultButton()
{
	if (PanelHandle button = m_NavGroup.GetDefaultButton())
		m_NavGroup.SetCurrentDefaultButton(button, true);
	else if (PanelHandle parent = GetVParent())
		PostMessage(parent, new KeyValues("FindDefaultButton"));
}

// ---- layouts and user configuration

void EditablePanel::ApplySettings(KeyValues* inResourceData)
{
	Panel::ApplySettings(inResourceData);
	m_pBuildGroup->ApplySettings(inResourceData);
	// The settings may have resized the panel, and the children's positions belong to the new
	// size, so the next resize has to count from it.
	GetSize(m_iBaseWide, m_iBaseTall);
}

void EditablePanel::LoadControlSettings(const char* resourceName, const char* pathID, KeyValues* keyValues)
{
	m_pBuildGroup->LoadControlSettings(resourceName, pathID, keyValues);
	// Has to follow the load, since controls it has just created have not received variables set
	// earlier.
	ForceSubPanelsToUpdateWithNewDialogVariables();
	InvalidateLayout(false, false);
}

void EditablePanel::RegisterControlSettingsFile(const char* resourceName, const char* pathID)
{
	// The group lists names; a file is looked for where the loads look.
	m_pBuildGroup->RegisterControlSettingsFile(resourceName);
}

void EditablePanel::ActivateBuildMode() { m_pBuildGroup->SetEnabled(true); }

void EditablePanel::LoadUserConfig(const char* configName, int dialogID)
{
	KeyValues* block = GetSystem()->GetUserConfigBlock(configName, dialogID);
	// Name and id are kept even when no block was found, so SaveUserConfig can ask again. A null
	// name is stored as empty, which makes SaveUserConfig do nothing.
	m_ConfigName = configName ? configName : "";
	m_iConfigID = dialogID;
	if (block)
		ApplyUserConfigSettings(block);
}

void EditablePanel::SaveUserConfig()
{
	if (m_ConfigName.empty())
		return;
	if (KeyValues* block = GetSystem()->GetUserConfigBlock(m_ConfigName.c_str(), m_iConfigID))
		GetUserConfigSettings(block);
}

void EditablePanel::LoadControlSettingsAndUserConfig(const char* dialogResourceName, int dialogID)
{
	// The layout comes first because user settings are handed out to children by name, so the
	// children must already exist.
	LoadControlSettings(dialogResourceName, nullptr, nullptr);
	LoadUserConfig(dialogResourceName, dialogID);
}

void EditablePanel::ApplyUserConfigSettings(KeyValues* userConfig)
{
	VisitUserConfigChildren(userConfig, &Panel::ApplyUserConfigSettings);
}

void EditablePanel::GetUserConfigSettings(KeyValues* userConfig)
{
	VisitUserConfigChildren(userConfig, &Panel::GetUserConfigSettings);
}

// One walk serves both loading and saving; visit selects the direction.
void EditablePanel::VisitUserConfigChildren(KeyValues* userConfig, void (Panel::*visit)(KeyValues*))
{
	for (int i = 0; i < GetChildCount(); ++i)
	{
		Panel* child = GetChild(i);
		// The child's name is the key of its block, so unnamed children are left out and children
		// with equal names share one. The true creates a missing block, during loading as well.
		if (child && child->HasUserConfigSettings() && *child->GetName())
			if (KeyValues* block = userConfig->FindKey(child->GetName(), true))
				(child->*visit)(block);
	}
}

// ---- dialog variables

KeyValues* EditablePanel::GetDialogVariables()
{
	if (!m_pDialogVariables)
		m_pDialogVariables = new KeyValues("DialogVariables");
	return m_pDialogVariables;
}

void EditablePanel::ForceSubPanelsToUpdateWithNewDialogVariables()
{
	if (!m_pDialogVariables)
		return;
	IPanel* panels = GetPanelInterface();
	const PanelHandle self = GetPanelHandle();
	// Sent, not posted: the same KeyValues goes to this panel and then to each direct child, and
	// remains this panel's to free.
	panels->SendMessage(self, m_pDialogVariables, self);
	for (int i = 0; i < panels->GetChildCount(self); ++i)
		panels->SendMessage(panels->GetChild(self, i), m_pDialogVariables, self);
}

// Every setter resends the whole set, not just the changed variable, so ten calls in a row mean
// ten rounds through the children.
void EditablePanel::SetDialogVariable(const char* varName, const char* value)
{
	GetDialogVariables()->SetString(varName, value);
	ForceSubPanelsToUpdateWithNewDialogVariables();
}

void EditablePanel::SetDialogVariable(const char* varName, const char16_t* value)
{
	GetDialogVariables()->SetWString(varName, value);
	ForceSubPanelsToUpdateWithNewDialogVariables();
}

void EditablePanel::SetDialogVariable(const char* varName, int value)
{
	GetDialogVariables()->SetInt(varName, value);
	ForceSubPanelsToUpdateWithNewDialogVariables();
}

void EditablePanel::SetDialogVariable(const char* varName, float value)
{
	GetDialogVariables()->SetFloat(varName, value);
	ForceSubPanelsToUpdateWithNewDialogVariables();
}

// ---- named children

void EditablePanel::SetControlString(const char* controlName, const char* string)
{
	Panel* child = FindChildByName(controlName);
	if (!child)
		return;
	if (string && string[0] == '#')
	{
		// A token the localisation does not know leaves the control's text as it is.
		const char16_t* localised = GetLocalize()->Find(string);
		if (!localised)
			return;
		KeyValues* message = new KeyValues("SetText");
		message->SetWString("text", localised);
		PostMessage(child, message);
		return;
	}
	// The text is posted, so reading the control straight after this call may still give the old
	// one. A null string clears the text.
	PostMessage(child, new KeyValues("SetText", "text", string ? string : ""));
}

void EditablePanel::SetControlInt(const char* controlName, int state)
{
	if (Panel* child = FindChildByName(controlName))
		PostMessage(child, new KeyValues("SetState", "state", state));
}

int EditablePanel::GetControlInt(const char* controlName, int defaultState)
{
	Panel* child = FindChildByName(controlName);
	if (!child)
		return defaultState;
	// The child writes its answer into the request, which is freed here. The default covers a
	// missing child, a refused request and an answer without "state".
	KeyValues* request = new KeyValues("GetState");
	const int state = child->RequestInfo(request) ? request->GetInt("state", defaultState) : defaultState;
	request->deleteThis();
	return state;
}

void EditablePanel::GetControlString(const char* controlName, char* buffer, int bufferSize, const char* defaultString)
{
	if (!buffer || bufferSize < 1)
		return;
	if (!defaultString)
		defaultString = "";
	KeyValues* request = new KeyValues("GetText");
	Panel* child = FindChildByName(controlName);
	const char* text = child && child->RequestInfo(request) ? request->GetString("text", defaultString) : defaultString;
	// The text may lie inside the request, so it has to be copied out before the request is
	// deleted.
	Q_strncpy(buffer, text, bufferSize);
	request->deleteThis();
}

const char* EditablePanel::GetControlString(const char* controlName, const char* defaultString)
{
	// Shared by all calls of this overload: the next one overwrites the text behind an earlier
	// pointer, so a caller that needs it longer must copy it.
	static char buffer[512];
	GetControlString(controlName, buffer, sizeof(buffer) - 1, defaultString);
	return buffer;
}

// Takes effect on the child directly, unlike SetControlString and SetControlInt, which post a
// message.
void EditablePanel::SetControlEnabled(const char* controlName, bool state)
{
	if (Panel* child = FindChildByName(controlName))
		child->SetEnabled(state);
}

void EditablePanel::SetControlVisible(const char* controlName, bool state)
{
	if (Panel* child = FindChildByName(controlName))
		child->SetVisible(state);
}
} // namespace panex
