// BuildGroup: loading, applying and saving layouts.
#include "client/panex/buildgroup.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/editablepanel.h"
#include "client/panex/messagebox.h"
#include "client/panex/toolkit.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/ifilesystem.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ipanex.h"

namespace panex
{
BuildGroup::BuildGroup(EditablePanel* parentPanel, EditablePanel* contextPanel)
	: m_bEnabled(false), m_nSnapX(1), m_nSnapY(1),
	  m_bDragging(false), m_iDragStartCursor{0, 0}, m_iDragStartPosition{0, 0}, m_hCurrentPanel(kInvalidHPanel),
	  m_hBuildDialog(kInvalidHPanel), m_pContextPanel(contextPanel), m_pParentPanel(parentPanel), m_bShowRulers(false)
{
	for (HCursor& cursor : m_hCursors)
		cursor = 15;
	for (HPanel& ruler : m_hRulers)
		ruler = kInvalidHPanel;
}

BuildGroup::~BuildGroup()
{
	// Panels outliving their group (detached rather than deleted) must not reach it.
	for (int i = 0; i < m_PanelList.Count(); ++i)
		if (Panel* panel = Resolve(m_PanelList[i]); panel && panel->GetPanelBuildGroup() == this)
			panel->SetBuildGroup(nullptr);
}

Panel* BuildGroup::Resolve(HPanel handle)
{
	if (handle == kInvalidHPanel)
		return nullptr;
	PanelHandle panel = GetCore()->HPanelToPanel(handle);
	return panel ? GetPanelInterface()->GetPanel(panel, GetControlsModuleName()) : nullptr;
}

void BuildGroup::SetCurrentPanel(Panel* panel)
{
	m_hCurrentPanel = panel ? GetCore()->PanelToHPanel(panel->GetPanelHandle()) : kInvalidHPanel;
}

void BuildGroup::PanelAdded(Panel* panel)
{
	m_PanelList.AddToTail(panel ? GetCore()->PanelToHPanel(panel->GetPanelHandle()) : kInvalidHPanel);
}

void BuildGroup::RegisterControlSettingsFile(const char* resourceName)
{
	if (!resourceName)
		return;
	CUtlSymbol name(resourceName);
	if (!m_RegisteredFiles.HasElement(name))
		m_RegisteredFiles.AddToTail(name);
}

const char* BuildGroup::GetRegisteredControlSettingsFileByIndex(int index) const
{
	return m_RegisteredFiles.IsValidIndex(index) ? m_RegisteredFiles[index].String() : nullptr;
}

KeyValues* BuildGroup::GetDialogVariables() { return m_pParentPanel ? m_pParentPanel->GetDialogVariables() : nullptr; }

// ---- loading and applying

void BuildGroup::DeleteLayoutControls(bool skipFirst)
{
	// Handles, not pointers: deleting one control may take others with it.
	// The group's own panel is in its list too: one an outer layout made stays
	// while it loads a layout of its own.
	CUtlVector<HPanel> doomed;
	for (int i = skipFirst ? 1 : 0; i < m_PanelList.Count(); ++i)
		if (Panel* panel = Resolve(m_PanelList[i]); panel && (panel->GetAlignmentFlags() & Panel::kDeletableByLayout) &&
													panel != m_pParentPanel && panel != m_pContextPanel)
			doomed.AddToTail(m_PanelList[i]);
	for (int i = 0; i < doomed.Count(); ++i)
		if (Panel* panel = Resolve(doomed[i]))
			panel->DeletePanel();
	for (int i = m_PanelList.Count() - 1; i >= 0; --i)
		if (!Resolve(m_PanelList[i]))
			m_PanelList.Remove(i);
}

void BuildGroup::LoadControlSettings(const char* resourceName, const char* pathID, KeyValues* keyValues)
{
	// Copies first: the names may be this group's own strings.
	const std::string name = resourceName ? resourceName : "";
	if (pathID)
		m_PathID = std::string(pathID);
	RegisterControlSettingsFile(name.c_str());
	KeyValues* tree = keyValues;
	if (!tree)
	{
		IFileSystem* files = GetFileSystem();
		const char* searchPath = m_PathID.empty() ? nullptr : m_PathID.c_str();
		if (!searchPath && files->FileExists(name.c_str(), "SKIN"))
			searchPath = "SKIN";
		tree = new KeyValues(name.c_str());
		// A file that cannot be read applies nothing (the reader says why).
		if (!tree->LoadFromFile(files, name.c_str(), searchPath))
		{
			tree->deleteThis();
			tree = new KeyValues(name.c_str());
		}
	}
	m_ResourceName = name;

	DeleteLayoutControls(false);
	SetCurrentPanel(m_pContextPanel);
	m_pContextPanel->InvalidateLayout();
	m_pContextPanel->Repaint();

	ApplySettings(tree);

	m_pParentPanel->InvalidateLayout(false, false);
	m_pParentPanel->Repaint();
	if (tree != keyValues)
		tree->deleteThis();
}

void BuildGroup::ApplySettings(KeyValues* resourceData)
{
	for (KeyValues* block = resourceData->FirstBlockChild(); block; block = block->NextBlockSibling())
	{
		const char* name = block->GetNameString();
		bool found = false;
		for (int i = 0; i < m_PanelList.Count();)
		{
			Panel* panel = Resolve(m_PanelList[i]);
			if (!panel)
			{
				m_PanelList.Remove(i);
				continue;
			}
			if (strcasecmp(panel->GetName(), name) == 0)
			{
				ApplyToExisting(panel, block);
				found = true;
				break;
			}
			++i;
		}
		if (!found && *name)
			CreateMissingControl(block);
	}
}

void BuildGroup::ApplyToExisting(Panel* panel, KeyValues* block)
{
	// A panel this layout did not make (the dialog itself, a control its code
	// made) keeps its name: under another one its block would be saved where a
	// reload cannot find it, and would make a new control there.
	const std::string name = panel->GetName();
	panel->ApplySettings(block);
	if ((panel->GetAlignmentFlags() & Panel::kBuiltByLayout) || name == panel->GetName())
		return;
	Warning("%s: \"%s\" is not made by the layout and keeps its name (not \"%s\")\n",
			m_ResourceName.empty() ? "BuildGroup" : m_ResourceName.c_str(), name.c_str(), panel->GetName());
	panel->SetName(name.c_str());
}

void BuildGroup::Adopt(Panel* control)
{
	control->SetParent(m_pParentPanel);
	// The parent usually enrolled it on adoption already.
	if (control->GetPanelBuildGroup() != this)
		control->SetBuildGroup(this);
}

void BuildGroup::MarkAsLayoutControl(Panel* control)
{
	control->AddActionSignalTarget(m_pParentPanel);
	control->AddAlignmentFlags(Panel::kBuiltByLayout | Panel::kDeletableByLayout);
	control->SetAutoDelete(true);
}

void BuildGroup::CreateMissingControl(KeyValues* block)
{
	KeyValues* request = new KeyValues("ControlFactory", "ControlName", block->GetString("ControlName", ""));
	Panel* control = m_pContextPanel->RequestInfo(request) ? static_cast<Panel*>(request->GetPtr("PanelPtr")) : nullptr;
	request->deleteThis();
	if (!control)
		return;
	Adopt(control);
	control->SetPos(0, 0);
	control->SetName(block->GetNameString());
	control->ApplySettings(block);
	MarkAsLayoutControl(control);
}

// ---- saving

void BuildGroup::GetSettings(KeyValues* resourceData)
{
	// A block is found by its name, without regard to case, when the file is read:
	// a second control of a name (a damaged file's "fieldName" can give one) would
	// write its keys over the first's and read back as neither.
	std::vector<const KeyValues*> written;
	for (int i = 0; i < m_PanelList.Count(); ++i)
	{
		Panel* panel = Resolve(m_PanelList[i]);
		if (!panel || (m_bShowRulers && IsRulerLabel(panel)))
			continue;
		const char* name = panel->GetName();
		if (!*name || strcasecmp(name, "BuildDialog") == 0)
			continue;
		// Found by exact name: a name with '/' is not a path here.
		KeyValues* block = nullptr;
		for (KeyValues* sub = resourceData->GetFirstSubKey(); sub && !block; sub = sub->GetNextKey())
			if (strcasecmp(sub->GetNameString(), name) == 0)
				block = sub;
		if (block && std::find(written.begin(), written.end(), block) != written.end())
		{
			Warning("%s: another control is named \"%s\" too; only the first is saved\n",
					m_ResourceName.empty() ? "BuildGroup" : m_ResourceName.c_str(), name);
			continue;
		}
		if (!block)
			block = resourceData->AppendChild(name);
		if (block)
		{
			panel->GetSettings(block);
			written.push_back(block);
		}
	}
}

bool BuildGroup::SaveControlSettings()
{
	if (m_ResourceName.empty())
		return false;
	KeyValues* tree = new KeyValues(m_ResourceName.c_str());
	GetSettings(tree);
	const bool saved =
		tree->SaveToFile(GetFileSystem(), m_ResourceName.c_str(), m_PathID.empty() ? nullptr : m_PathID.c_str());
	tree->deleteThis();
	if (!saved)
	{
		MessageBox* box = new MessageBox("BuildMode - Error saving file",
										 "Error: Could not save changes.  File is most likely read only.");
		box->DoModal();
	}
	return saved;
}

void BuildGroup::ReloadControlSettings()
{
	if (Panel* dialog = Resolve(m_hBuildDialog))
		dialog->DeletePanel();
	m_hBuildDialog = kInvalidHPanel;
	DeleteLayoutControls(true);
	if (!m_ResourceName.empty())
		m_pParentPanel->LoadControlSettings(m_ResourceName.c_str(), m_PathID.empty() ? nullptr : m_PathID.c_str());
	m_Selection.RemoveAll();
	ActivateBuildDialog();
}

void BuildGroup::ChangeControlSettingsFile(const char* resourceName)
{
	m_Selection.RemoveAll();
	SetCurrentPanel(m_pParentPanel);
	m_pParentPanel->LoadControlSettings(resourceName, m_PathID.empty() ? nullptr : m_PathID.c_str());
	KeyValues* message = new KeyValues("SetActiveControl");
	message->SetPtr("PanelPtr", GetCurrentPanel());
	PostToBuildDialog(message);
}

Panel* BuildGroup::NewControl(const char* className, int x, int y)
{
	Panel* control = m_pParentPanel->CreateControlByName(className);
	if (!control)
		return nullptr;
	Adopt(control);
	control->SetPos(x, y);
	control->SetName(FirstFreeControlName(className).c_str());
	MarkAsLayoutControl(control);
	return control;
}

std::string BuildGroup::FirstFreeControlName(const char* className)
{
	char name[64];
	for (int number = 1;; ++number)
	{
		snprintf(name, sizeof(name), "%.24s%d", className, number);
		if (!FieldNameTaken(name))
			return name;
	}
}

Panel* BuildGroup::FieldNameTaken(const char* fieldName)
{
	for (int i = 0; fieldName && i < m_PanelList.Count(); ++i)
		if (Panel* panel = Resolve(m_PanelList[i]); panel && strcasecmp(panel->GetName(), fieldName) == 0)
			return panel;
	return nullptr;
}
} // namespace panex
