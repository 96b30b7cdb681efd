// The UI controller's calls into the office screens: the task note and the
// per-level resets.
#include "client/game_layer/qv_tasklist.h"
#include "client/game_layer/qv_uicontroller.h"

void CQV_UIController::ResetLevelPanels()
{
	if (m_pTaskList)
		m_pTaskList->ClearTasks();
}

bool CQV_UIController::IsTaskListShown() { return m_pTaskList && m_pTaskList->IsFrameActive(); }

void CQV_UIController::ShowTaskList(bool show)
{
	if (m_pTaskList)
		m_pTaskList->SetOpen(show);
}
