#pragma once
// The hook of a panel's layout loader and editor. Until layouts load through
// it, the build group is never enabled and its control group stays empty.
#include "brodel1/containers/utlvector.h"
#include "platform/engine/panex/keycode.h"
#include "platform/engine/panex/panex_types.h"

namespace panex
{
class ISchemeData;

class BuildGroup
{
public:
	BuildGroup(Panel* parentPanel, Panel* contextPanel) : m_pParentPanel(parentPanel), m_pContextPanel(contextPanel) {}
	virtual ~BuildGroup() = default;

	virtual void SetEnabled(bool state) {}
	virtual bool IsEnabled() { return false; }
	virtual Panel* GetCurrentPanel() { return nullptr; }
	virtual void LoadControlSettings(const char* resourceName, const char* pathID = nullptr,
									 KeyValues* keyValues = nullptr)
	{
	}
	virtual bool SaveControlSettings() { return false; }
	virtual void ApplySettings(KeyValues* resourceData) {}
	virtual void GetSettings(KeyValues* resourceData) {}
	virtual void DeleteSelectedControls() {}
	virtual void SetContextPanel(Panel* contextPanel) { m_pContextPanel = contextPanel; }
	virtual Panel* GetContextPanel() { return m_pContextPanel; }
	virtual const char* GetResourceName() { return nullptr; }
	virtual void PanelAdded(Panel* panel) {}
	virtual void MousePressed(MouseCode code, Panel* panel) {}
	virtual void MouseReleased(MouseCode code, Panel* panel) {}
	virtual CUtlVector<HPanel>& GetControlGroup() { return m_ControlGroup; }
	virtual void ToggleRulerDisplay() {}
	virtual void SetRulerLabelsVisible(bool state) {}
	virtual bool HasRulersOn() { return false; }
	virtual void DrawRulers() {}
	virtual void CursorMoved(int x, int y, Panel* panel) {}
	virtual void MouseDoublePressed(MouseCode code, Panel* panel) {}
	virtual void KeyCodeTyped(KeyCode code, Panel* panel) {}
	virtual void ApplySchemeSettings(ISchemeData* scheme) {}
	virtual HCursor GetCursor(Panel* panel) { return 15; }

	Panel* GetParentPanel() { return m_pParentPanel; }

private:
	Panel* m_pParentPanel;
	Panel* m_pContextPanel;
	CUtlVector<HPanel> m_ControlGroup;
};
} // namespace panex
