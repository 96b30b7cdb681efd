// A level's score file as the score system reads it, then a few score events
// chosen by the input's last bytes. Loading always ends; a refused minigame result
// either changes nothing or is one that took the total past its maximum (kept, and
// reported as a failure); the report always starts the same.
#include <algorithm>
#include <string>
#include <vector>

#include "client/game_layer/qv_scoresystem.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	static QVScoreSystem* score = new QVScoreSystem;
	score->Reset();
	const std::string text = qvfuzz::Text(data, size);
	QV_FUZZ_CHECK(score->LoadScoreText(text, "fuzz.txt"));
	std::vector<std::string> names = {"nobody"};
	for (const auto& mission : score->Missions())
		names.push_back(mission.first);
	for (const auto& minigame : score->Minigames())
		names.push_back(minigame.first);
	for (size_t i = 0; i < std::min<size_t>(size, 8); ++i)
	{
		unsigned char choice = data[size - 1 - i];
		const std::string& name = names[choice % names.size()];
		int32_t before = score->GetCurrScore(QVScoreSystem::SCORE_MINIGAMES);
		switch (choice % 4)
		{
		case 0:
			score->ApplyStealthPenalty();
			QV_FUZZ_CHECK(score->GetCurrScore(QVScoreSystem::SCORE_STEALTH) >= 0);
			break;
		case 1:
			score->ApplyTimeScore(static_cast<float>(choice) * 7.0f);
			break;
		case 2:
			score->ApplyMissionScore(name.c_str());
			break;
		default:
			if (!score->ApplyMinigameScore(name.c_str(), static_cast<int32_t>(choice) - 100))
			{
				const int32_t after = score->GetCurrScore(QVScoreSystem::SCORE_MINIGAMES);
				QV_FUZZ_CHECK(after == before || after > score->GetMaxScore(QVScoreSystem::SCORE_MINIGAMES));
			}
			break;
		}
	}
	QV_FUZZ_CHECK(score->GetReportText().compare(0, 8, "Score:\n\n") == 0);
	return 0;
}
