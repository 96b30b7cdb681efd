#pragma once
// The game layer's game-event listeners. Some listen across levels and are
// added again at every level start; at a level's end all are removed. Until the
// game layer's listeners land, there are none, and the manager only says what it does.
class QVListenerManager
{
public:
	void ReinitCrossLevelListeners();
	void RemoveAllListeners();
};

QVListenerManager* GetListenerManager();

// Game-layer events held back until something can take them. Until the game
// layer's screens land, none is ever held.
class CQV_EventHolder
{
public:
	void ClearEvents() {}
};

CQV_EventHolder* GetEventHolder();
