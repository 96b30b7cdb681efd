#include "shared/effects/predictionsystem.h"

IPredictionSystem* g_pPredictionSystemList = nullptr;

IPredictionSystem::IPredictionSystem()
{
	NextSystemLink() = g_pPredictionSystemList;
	g_pPredictionSystemList = this;
}

// The library's own systems live until it unloads; one made for a while (a
// test's) leaves the list when it goes, so the list never holds a dead system.
IPredictionSystem::~IPredictionSystem()
{
	for (IPredictionSystem** link = &g_pPredictionSystemList; *link; link = &(*link)->NextSystemLink())
	{
		if (*link == this)
		{
			*link = NextSystemLink();
			break;
		}
	}
}

void IPredictionSystem::SuppressHostEvents(CPredictionHost* player)
{
	for (IPredictionSystem* system = g_pPredictionSystemList; system; system = system->NextSystemLink())
		system->SetSuppressHost(player);
}

void IPredictionSystem::Push()
{
	for (IPredictionSystem* system = g_pPredictionSystemList; system; system = system->NextSystemLink())
		++system->m_nStatusPushed;
}

void IPredictionSystem::Pop()
{
	for (IPredictionSystem* system = g_pPredictionSystemList; system; system = system->NextSystemLink())
	{
		if (system->m_nStatusPushed > 0)
			--system->m_nStatusPushed;
	}
}
