#pragma once
// The game layer's game-event listeners outlive levels, but the engine drops its
// listener registrations between levels. The manager keeps a record of every
// registration made through it, removes them all at a level's end and adds the
// cross-level ones again at the next level's start.
#include <string>
#include <vector>

#include "platform/engine/game_events.h"

class QVListenerManager
{
public:
	// False, and nothing recorded, when the engine already has this listener for
	// the name or refuses it.
	bool AddListener(IGameEventListener2* listener, const char* eventName, const char* prefix, bool crossLevel);
	// Level start: every record is registered again where the engine lost it.
	void ReaddCrossLevelListeners();
	// Level end: every record's listener leaves the engine; records that are not
	// cross-level are forgotten.
	void RemoveListenersForLevelEnd();
	// Forgets every record of the listener and takes it out of the engine; for a
	// listener that is going away.
	void ForgetListener(IGameEventListener2* listener);
	// Library shutdown: every listener leaves the engine and every record goes.
	void Shutdown();

	struct Record
	{
		IGameEventListener2* m_pListener;
		std::string m_EventName;
		std::string m_Prefix;
		bool m_bCrossLevel;
	};
	const std::vector<Record>& Records() const { return m_Records; }

private:
	std::vector<Record> m_Records;
};

// Lives as long as the library: listeners reach it from their destructors.
QVListenerManager* GetListenerManager();

// Base of the game layer's listeners: a listener that goes away takes its
// records and engine registrations with it, so the manager never calls it again.
class CQVGameLayerListener : public IGameEventListener2
{
public:
	CQVGameLayerListener() = default;
	~CQVGameLayerListener() override;
	CQVGameLayerListener(const CQVGameLayerListener&) = delete;
	CQVGameLayerListener& operator=(const CQVGameLayerListener&) = delete;
};
