// The UI controller's calls into the office screens: the task note and the
// per-level resets of the note and the computer's mail.
#include "client/game_layer/qv_computer.h"
#include "client/game_layer/qv_emailframe.h"
#include "client/game_layer/qv_tasklist.h"
#include "client/game_layer/qv_uicontroller.h"

void CQV_UIController::ResetLevelPanels()
{
	if (m_pTaskList)
		m_pTaskList->ClearTasks();
	if (auto* computer = dynamic_cast<CQVComputerPANEX*>(m_pComputer))
		computer->Email()->ResetEmails();
}

bool CQV_UIController::IsTaskListShown() { return m_pTaskList && m_pTaskList->IsFrameActive(); }

void CQV_UIController::ShowTaskList(bool show)
{
	if (m_pTaskList)
		m_pTaskList->SetOpen(show);
}
