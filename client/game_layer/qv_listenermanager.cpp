#include "client/game_layer/qv_listenermanager.h"

#include "platform/brodel0/dbg.h"

void QVListenerManager::ReinitCrossLevelListeners()
{
	DevMsg("LMANAGER:  Reinitting all cross level listeners for level start\n");
}

void QVListenerManager::RemoveAllListeners() { DevMsg("LMANAGER:  Removing all listeners for level end\n"); }

QVListenerManager* GetListenerManager()
{
	static QVListenerManager manager;
	return &manager;
}

CQV_EventHolder* GetEventHolder()
{
	static CQV_EventHolder holder;
	return &holder;
}
