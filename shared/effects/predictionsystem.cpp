#include "shared/effects/predictionsystem.h"

IPredictionSystem* IPredictionSystem::s_pFirstSystem = nullptr;

IPredictionSystem::IPredictionSystem()
{
	m_pNextSystem = s_pFirstSystem;
	s_pFirstSystem = this;
}

IPredictionSystem::~IPredictionSystem()
{
	for (IPredictionSystem** link = &s_pFirstSystem; *link; link = &(*link)->m_pNextSystem)
	{
		if (*link == this)
		{
			*link = m_pNextSystem;
			break;
		}
	}
}

void IPredictionSystem::SuppressHostEvents(CPredictionHost* player)
{
	for (IPredictionSystem* system = s_pFirstSystem; system; system = system->m_pNextSystem)
		system->m_pSuppressHost = player;
}

void IPredictionSystem::Push()
{
	for (IPredictionSystem* system = s_pFirstSystem; system; system = system->m_pNextSystem)
		++system->m_nStatusPushed;
}

void IPredictionSystem::Pop()
{
	for (IPredictionSystem* system = s_pFirstSystem; system; system = system->m_pNextSystem)
	{
		if (system->m_nStatusPushed > 0)
			--system->m_nStatusPushed;
	}
}
