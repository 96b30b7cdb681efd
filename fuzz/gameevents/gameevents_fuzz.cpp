// A game-event declaration file ("resource/*.res") as the event manager reads it:
// read, or refused with a warning, the same way twice; every event it declares
// can be listened to, created, filled and fired.
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/host/host_gameevents.h"

namespace
{
class CCountingListener final : public IGameEventListener2
{
public:
	void FireGameEvent(IGameEvent* event) override
	{
		QV_FUZZ_CHECK(event->GetName() != nullptr);
		++heard;
	}
	int heard = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	const std::string text = qvfuzz::Text(data, size);
	CHostGameEventManager events;
	const int count = events.LoadEventsFromText("fuzz.res", text);
	QV_FUZZ_CHECK(count >= 0 && events.DeclaredCount() <= count);
	QV_FUZZ_CHECK(events.LoadEventsFromText("fuzz.res", text) == count);

	CCountingListener listener;
	for (const char* name : {"player_death", "player_hurt", "round_start", "relay_fired", "game_newmap", "empty", "",
							 "{", "}", "gameevents"})
	{
		if (!events.IsDeclared(name))
		{
			QV_FUZZ_CHECK(events.CreateEvent(name, true) == nullptr);
			continue;
		}
		QV_FUZZ_CHECK(events.AddListener(&listener, name, true));
		IGameEvent* event = events.CreateEvent(name, false);
		QV_FUZZ_CHECK(event != nullptr);
		event->SetString("userid", "7");
		event->SetInt("attacker", -1);
		event->SetFloat("value", 1e30f);
		QV_FUZZ_CHECK(events.FireEvent(event, false));
	}
	events.RemoveListener(&listener);
	QV_FUZZ_CHECK(listener.heard == static_cast<int>(events.m_firedLog.size()));
	return 0;
}
