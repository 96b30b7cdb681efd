#pragma once
#include "platform/engine/game_events.h"
#include "shared/entry/gamesystem.h"

// Turns player game events into lines of the server log.
class CEventLog : public IGameEventListener2, public CBaseGameSystem
{
public:
	~CEventLog() override = default;
	virtual void OnGameEvent(IGameEvent* event);
	virtual bool PrintEvent(IGameEvent* event);
	virtual bool PrintGameEvent(IGameEvent* event);
	virtual bool PrintPlayerEvent(IGameEvent* event);
	virtual bool PrintTeamEvent(IGameEvent* event);
	virtual bool PrintOtherEvent(IGameEvent* event);

	void FireGameEvent(IGameEvent* event) override { OnGameEvent(event); }
	bool Init() override;
	void Shutdown() override;
};

// Formats a line into the engine's server log.
void UTIL_LogPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
