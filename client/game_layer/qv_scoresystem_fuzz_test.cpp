// Mutated score files through the score system's reader, each followed by a
// few random score applications and the report.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/game_layer/qv_scoresystem.h"
#include "platform/testing/qv_mutation_fuzz.h"
#include "platform/testing/qv_testing.h"

namespace
{
size_t g_logBytes = 0;
// Reads every message to its terminator; the sum itself is not checked.
void CountLog(const char* text) { g_logBytes += strlen(text); }

// Checks what must hold whatever the rules say: loading reports success, a penalty leaves stealth
// at 0 or more, an accepted minigame result keeps its category within the maximum, and the report
// begins with its heading.
TEST(QVScoreSystemFuzz, MutatedScoreFilesLoadAndScoresStayConsistent)
{
	std::vector<std::string> seeds = {
		qv::ReadSourceFile("game/maps/ScoreFiles/office1.txt"),
		"<Stealth>:100:30<LevelTimes>-1:05:42-0:30:9<Missions>-\"A\",5-\"Zero\",0<Minigames>-\"D\",20-\"d\",5",
		"<Missions>-\"A\",2147483647-\"B\",2147483647<Minigames>-\"C\",-2147483648 trailing",
	};
	for (const std::string& s : seeds)
		ASSERT_FALSE(s.empty());
	qvfuzz::Mutator mutator({"<LevelTimes>", "<Missions>", "<Minigames>", "<Stealth>", "<", "-\"", "\",", ":", "-",
							 "-2147483648", "99999999:"});
	qv::LogCapture quiet;
	QVScoreSystem score;
	score.SetLogOutput(&CountLog);
	qvfuzz::Campaign campaign(seeds, mutator);
	int inputs = campaign.Run(qvfuzz::Iterations(1500),
							  [&](const std::string& input, qvfuzz::Rng& rng)
							  {
								  // One score object serves all inputs, and loading adds to the
								  // stored rules, so each input needs a clean start.
								  score.Reset();
								  ASSERT_TRUE(score.LoadScoreText(input, "fuzz.txt"));
								  std::vector<std::string> names;
								  for (const auto& m : score.Missions())
									  names.push_back(m.first);
								  for (const auto& m : score.Minigames())
									  names.push_back(m.first);
								  // Keeps the list non-empty when an input yields no names, and
								  // exercises the unknown-name refusal.
								  names.push_back("nobody");
								  for (int step = 0; step < 8; ++step)
								  {
									  const std::string& name = names[rng.Below(names.size())];
									  switch (rng.Below(4))
									  {
									  case 0:
										  score.ApplyStealthPenalty();
										  ASSERT_GE(score.GetCurrScore(1), 0) << "a penalty never goes below 0";
										  break;
									  case 1:
										  score.ApplyTimeScore(static_cast<float>(rng.Below(2000)));
										  break;
									  case 2:
										  score.ApplyMissionScore(name.c_str());
										  break;
									  default:
										  // Only accepted results are compared with the maximum,
										  // since a refused one may already have pushed the total
										  // past it.
										  if (score.ApplyMinigameScore(name.c_str(), static_cast<int32_t>(rng.Next())))
										  {
											  ASSERT_LE(score.GetCurrScore(4), score.GetMaxScore(4))
												  << "a result that takes the total past the maxima is reported as a failure";
										  }
										  break;
									  }
								  }
								  // Searching backwards from position 0 can match only at the
								  // start, so this is a prefix test.
								  ASSERT_EQ(score.GetReportText().rfind("Score:\n\n", 0), 0u);
							  });
	if (!qvfuzz::Replaying())
	{
		EXPECT_GT(inputs, 1500);
	}
}
} // namespace
