#pragma once
// The broadcast relay: the engine's spectator feed and the game's director
// that picks its shots, reached by "KRTVDirector001".
#include "brodel1/math/vector.h"

#define QV_VERSION_KRTV_DIRECTOR "KRTVDirector001"

class IGameEvent;

// The engine's relay server as the director sees it.
class IKRTVRelayServer
{
public:
	// The client slot the relay's own player occupies (its entity index is the slot + 1).
	virtual int GetClientSlot() = 0;
	// Sends the event to the relay's watchers; the caller keeps and frees it.
	virtual void BroadcastEvent(IGameEvent* event) = 0;

protected:
	~IKRTVRelayServer() = default;
};

class IKRTVDirector
{
public:
	virtual ~IKRTVDirector() = default;
	virtual bool HasRelayServer() = 0;
	virtual void SetRelayServer(IKRTVRelayServer* server) = 0;
	virtual IKRTVRelayServer* GetRelayServer() = 0;
	// The tick the relay is showing, its delay behind the game.
	virtual int GetShownTick() = 0;
	// Whose view the relay uses, 0 for a fixed camera at GetViewOrigin.
	virtual int GetViewEntity() = 0;
	virtual Vector GetViewOrigin() = 0;
	virtual float GetDelaySeconds() = 0;
	// The game events handed on to the relay, ending with a null.
	virtual const char** GetRelayedEventNames() = 0;
};
