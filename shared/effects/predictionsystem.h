#pragma once
// The systems that send or show effects (temporary entities, effects, the
// recipient filters), linked in one list per library. While a player's own
// commands run, or a command is run again, they hold back what has already
// been shown. What each system holds, and what a push means, is the library's
// own: effects_binding.h supplies CPredictionSystemState.
#include "effects_binding.h"

class IPredictionSystem;
// The newest system of this library; each links the one made before it.
extern IPredictionSystem* g_pPredictionSystemList;

class IPredictionSystem : public CPredictionSystemState
{
public:
	IPredictionSystem();
	virtual ~IPredictionSystem();
	IPredictionSystem(const IPredictionSystem&) = delete;
	IPredictionSystem& operator=(const IPredictionSystem&) = delete;

	// Every system holds back events for the player (null: for nobody).
	static void SuppressHostEvents(CPredictionHost* player);
	// On every system, until the matching pop.
	static void Push();
	static void Pop();

	// Walks every system of this library, newest first.
	template <typename F>
	static void ForEachSystem(F&& visit)
	{
		for (IPredictionSystem* system = g_pPredictionSystemList; system; system = system->NextSystemLink())
			visit(*system);
	}
};
