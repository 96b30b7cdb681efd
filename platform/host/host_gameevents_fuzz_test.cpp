// Mutated event declaration files through the declaration reader; whatever it
// declares can be created and fired.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/host_gameevents.h"
#include "platform/testing/qv_mutation_fuzz.h"
#include "platform/testing/qv_testing.h"

namespace
{
class CCountingListener final : public IGameEventListener2
{
public:
	void FireGameEvent(IGameEvent* event) override
	{
		++heard;
		EXPECT_NE(event->GetName(), nullptr);
	}
	int heard = 0;
};

TEST(GameEventsFuzz, MutatedDeclarationsAreReadOrRefused)
{
	std::vector<std::string> seeds = {
		"\"gameevents\"\n{\n\t\"player_death\"\n\t{\n\t\t\"userid\"\t\"short\"\n\t\t\"attacker\"\t\"short\"\n\t}\n"
		"\t\"round_start\" { \"timelimit\" \"long\" \"objective\" \"string\" }\n\t\"empty\" { }\n}\n",
		"// relay events\nrelay { relay_fired { name string value float } relay_reset { } }",
	};
	qvfuzz::Campaign campaign(seeds, qvfuzz::Mutator({"\"short\"", "\"string\"", "{ }", "\"\"", "//\n"}));
	int inputs =
		campaign.Run(qvfuzz::Iterations(3000),
					 [](const std::string& input, qvfuzz::Rng&)
					 {
						 qv::LogCapture quiet;
						 CHostGameEventManager events;
						 const int count = events.LoadEventsFromText("fuzz.res", input);
						 ASSERT_GE(count, 0);
						 ASSERT_LE(events.DeclaredCount(), count);
						 // A second reading of the same text declares the same events again.
						 ASSERT_EQ(events.LoadEventsFromText("fuzz.res", input), count);

						 CCountingListener listener;
						 for (const char* name : {"player_death", "round_start", "relay_fired", "empty", "", "{", "}"})
						 {
							 if (!events.IsDeclared(name))
							 {
								 ASSERT_EQ(events.CreateEvent(name, true), nullptr);
								 continue;
							 }
							 ASSERT_TRUE(events.AddListener(&listener, name, true));
							 IGameEvent* event = events.CreateEvent(name, false);
							 ASSERT_NE(event, nullptr);
							 event->SetString("userid", "7");
							 ASSERT_TRUE(events.FireEvent(event, false));
						 }
						 events.RemoveListener(&listener);
						 ASSERT_EQ(listener.heard, static_cast<int>(events.m_firedLog.size()));
					 });
	EXPECT_GT(inputs, qvfuzz::Iterations(3000));
}

// Found by the run above: a quote left open at the very end of the text made
// the next read start past the end of the text.
TEST(GameEventsFuzz, QuoteOpenAtTheEndOfTheText)
{
	qv::LogCapture log;
	CHostGameEventManager events;
	for (const char* text : {"\"gameevents\" { \"ev", "\"gameevents\" { \"ev\" { \"key", "\"gameevents\" { ev { k \"",
							 "\"gameevents\" { ev { k t } \"", "\""})
	{
		EXPECT_NO_THROW(events.LoadEventsFromText("open.res", text)) << text;
	}
	EXPECT_TRUE(log.Contains("Game events: open.res ends inside event \"ev\"")) << log.Text();
	EXPECT_TRUE(log.Contains("Game events: open.res has no event block")) << log.Text();
}
} // namespace
