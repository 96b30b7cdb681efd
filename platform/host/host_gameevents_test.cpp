// The game-event manager: what an event carries between the libraries, and who hears it.
#include "platform/host/host_gameevents.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/brodel0/dbg.h"
#include "platform/testing/qv_testing.h"

namespace
{
// Two events with keys of three types. LoadEventsFromText answers 2 for this text, and the
// mixed-case spellings are what the lookups in other letter cases are held against.
const char* kDeclarations =
	"\"test\" {\n"
	"  \"QV_SetTextMessage\" { \"MessageText\" \"string\" \"LifeSpan\" \"float\" \"Centered\" \"long\" }\n"
	"  \"QV_EndMinigame\" { \"TriggerName\" \"string\" \"ExitCode\" \"long\" }\n"
	"}\n";

// Keeps the name of each event it hears, in order, and can run a hook in the middle of a delivery.
class CRecordingListener final : public IGameEventListener2
{
public:
	void FireGameEvent(IGameEvent* event) override
	{
		// The name is stored before the hook runs, so a hook that changes the listeners can't lose
		// this record.
		heard.push_back(event->GetName());
		// An empty std::function throws when called, so the hook is optional only because of this
		// check.
		if (onHear)
			onHear();
	}
	std::vector<std::string> heard;
	std::function<void()> onHear;
};
} // namespace

TEST(HostGameEvents, KeysAreFoundInAnyCaseFloatsKeepTheirDigitsUndeclaredKeysStayBehind)
{
	CHostGameEventManager events;
	ASSERT_EQ(events.LoadEventsFromText("test.res", kDeclarations), 2);
	// Forced, because this test adds no listener; the other test shows that an unforced event
	// nobody hears comes back null.
	IGameEvent* event = events.CreateEvent("QV_SetTextMessage", true);
	ASSERT_NE(event, nullptr);
	qv::LogCapture log;
	SetDeveloperLevel(1);
	event->SetString("messagetext", "Hello");
	event->SetFloat("LIFESPAN", 0.1f);
	event->SetInt("Centered", 1);
	event->SetString("Speaker", "nobody");
	SetDeveloperLevel(0);
	EXPECT_STREQ(event->GetString("MessageText", "?"), "Hello");
	EXPECT_EQ(event->GetFloat("lifespan", 5.0f), 0.1f) << "exactly the float that was set";
	EXPECT_EQ(event->GetInt("CENTERED", 0), 1);
	// The value was dropped when it was set, so the caller's own default comes back and not
	// "nobody".
	EXPECT_STREQ(event->GetString("Speaker", "none"), "none");
	EXPECT_TRUE(event->IsEmpty("speaker"));
	EXPECT_FALSE(event->IsEmpty("messageTEXT"));
	// The whole warning text is compared, so the three declared keys must have been set without a
	// warning, whatever their letter case.
	EXPECT_EQ(log.Warnings(), "Game events: \"QV_SetTextMessage\" declares no key \"Speaker\"; its value is dropped\n");
	EXPECT_EQ(events.DeclaredKeyType("QV_SetTextMessage", "centered"), "long");
	EXPECT_EQ(events.DeclaredKeyType("QV_SetTextMessage", "Speaker"), "");
	EXPECT_TRUE(events.FireEvent(event, false));
	// The declared spelling, in the order the keys were set.
	EXPECT_EQ(events.m_firedLog,
			  std::vector<std::string>{"QV_SetTextMessage MessageText=Hello LifeSpan=0.100000001 Centered=1"});
}

TEST(HostGameEvents, AListenerRemovedWhileAnEventIsDeliveredIsNotCalled)
{
	CHostGameEventManager events;
	events.LoadEventsFromText("test.res", kDeclarations);
	CRecordingListener first, second;
	ASSERT_TRUE(events.AddListener(&first, "QV_EndMinigame", true));
	ASSERT_TRUE(events.AddListener(&second, "QV_EndMinigame", false));
	// The first listener was added first and hears first, so the second is removed after the
	// delivery began but before its turn.
	first.onHear = [&] { events.RemoveListener(&second); };
	events.FireEvent(events.CreateEvent("QV_EndMinigame", false), false);
	EXPECT_EQ(first.heard.size(), 1u);
	EXPECT_TRUE(second.heard.empty()) << "gone before its turn";

	// A client-side listener hears the client's events only; both hear a broadcast.
	ASSERT_TRUE(events.AddListener(&second, "QV_EndMinigame", false));
	first.onHear = nullptr;
	events.FireEventClientSide(events.CreateEvent("QV_EndMinigame", false));
	// Still the one event from the first firing: a server-side listener is passed over by
	// FireEventClientSide.
	EXPECT_EQ(first.heard.size(), 1u);
	EXPECT_EQ(second.heard.size(), 1u);
	events.RemoveListener(&first);
	events.RemoveListener(&second);
	EXPECT_EQ(events.CreateEvent("QV_EndMinigame", false), nullptr) << "nobody listens";
}
