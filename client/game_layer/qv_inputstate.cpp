#include "client/game_layer/qv_inputstate.h"

bool QVInputStateManager::RegisterState(const char* name, CQVInputState* state)
{
	if (!name || !state)
		return false;
	return m_States.emplace(name, state).second;
}

bool QVInputStateManager::SetState(const char* name)
{
	CQVInputState* next = FindState(name);
	if (!next)
		return false;
	if (m_pCurrent)
		m_pCurrent->Exit();
	m_pCurrent = next;
	m_CurrentName = name;
	next->Enter();
	return true;
}

CQVInputState* QVInputStateManager::FindState(const char* name) const
{
	if (!name)
		return nullptr;
	auto found = m_States.find(name);
	return found == m_States.end() ? nullptr : found->second;
}

void QVInputStateManager::UnregisterState(CQVInputState* state)
{
	for (auto it = m_States.begin(); it != m_States.end();)
		it = it->second == state ? m_States.erase(it) : std::next(it);
	if (m_pCurrent == state)
	{
		m_pCurrent = nullptr;
		m_CurrentName.clear();
	}
}

QVInputStateManager* GetInputStateManager()
{
	static QVInputStateManager manager;
	return &manager;
}
