#include "server/entry/krtv_director.h"

#include "platform/engine/game_events.h"
#include "server/entry/engine_interfaces.h"
#include "shared/entry/gamesystem.h"

namespace
{
class CKRTVDirector final : public CBaseGameSystem, public IGameEventListener2
{
public:
	// The relay's own events must be declared, or the director has nothing to direct.
	bool Init() override
	{
		return gameeventmanager && gameeventmanager->LoadEventsFromFile("resource/krtvevents.res") > 0;
	}
	void Shutdown() override
	{
		if (gameeventmanager)
			gameeventmanager->RemoveListener(this);
	}
	void FireGameEvent(IGameEvent*) override {}
};
CKRTVDirector g_KRTVDirector;
} // namespace

IGameSystem* KRTVDirectorSystem() { return &g_KRTVDirector; }
