#pragma once
// The player's score for the current level in four categories (stealth, level
// time, missions, minigames): the level's rules come from its score file, the
// server's score trigger applies scores with "QV_ScoreEvent", and the score
// screens show the report text.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "client/game_layer/qv_listenermanager.h"
#include "client/game_layer/qv_textfileparser.h"

// Where the game keeps its score files, in the game folder.
inline constexpr char kQVScoreFolder[] = "maps/ScoreFiles/";

class QVScoreSystem final : public CQVGameLayerListener
{
public:
	using LogFn = void (*)(const char* text);

	enum Category
	{
		SCORE_NONE = 0,
		SCORE_STEALTH = 1,
		SCORE_TIME = 2,
		SCORE_MISSIONS = 3,
		SCORE_MINIGAMES = 4,
		SCORE_SLOTS = 6,
	};

	// Registers for "QV_ScoreEvent" across levels.
	QVScoreSystem();

	void RegisterListener();
	bool SetLogOutput(LogFn log);
	bool Reset();
	// Reads "maps/ScoreFiles/<name>"; false when the file cannot be opened or its
	// name leaves the folder. A damaged file keeps what was read before the damage.
	bool LoadScoreFile(const char* name);
	// The same rules from text in memory, named by name in messages.
	bool LoadScoreText(const std::string& text, const char* name);

	bool ApplyStealthPenalty();
	bool ApplyTimeScore(float seconds);
	bool ApplyMissionScore(const char* name);
	bool ApplyMinigameScore(const char* name, int32_t score);
	bool SetStealth(int32_t total, int32_t penalty);

	int32_t GetTotalScore() const;
	int32_t GetTotalMaxScore() const;
	int32_t GetCurrScore(int index) const;
	int32_t GetMaxScore(int index) const;
	const std::string& GetReportText();

	void FireGameEvent(IGameEvent* event) override;

	// What the score file set up, for the score screens and tests.
	struct LevelTime
	{
		float seconds;
		int32_t score;
	};
	struct Minigame
	{
		int32_t maxScore;
		int32_t currScore; // -1 until a result is reported
	};
	struct NoCase
	{
		bool operator()(const std::string& a, const std::string& b) const;
	};
	const std::vector<LevelTime>& LevelTimes() const { return m_LevelTimes; }
	const std::map<std::string, int32_t, NoCase>& Missions() const { return m_Missions; }
	const std::map<std::string, Minigame, NoCase>& Minigames() const { return m_Minigames; }
	int32_t StealthPenalty() const { return m_StealthPenalty; }

private:
	void Log(const char* text) const;
	bool ParseRules();
	// Moves just past the next c in the rest of the text, a later section's included:
	// false, cursor unchanged, when the text ends first.
	bool SkipPast(char c);
	void ParseLevelTimes();
	void ParseMissions();
	void ParseMinigames();
	void ParseStealth();
	void AddLevelTime(float seconds, int32_t score);
	bool AddMission(const std::string& name, int32_t score);
	void AddMinigame(const std::string& name, int32_t maxScore);

	std::string m_Report;
	bool m_bReportDirty = true;
	int32_t m_CurrScore[SCORE_SLOTS] = {};
	int32_t m_MaxScore[SCORE_SLOTS] = {};
	int32_t m_StealthPenalty = 0;
	std::map<std::string, int32_t, NoCase> m_Missions;
	std::map<std::string, Minigame, NoCase> m_Minigames;
	std::vector<LevelTime> m_LevelTimes;
	bool m_bTimeApplied = false;
	float m_flAppliedTime = 0.0f;
	LogFn m_pfnLog = nullptr;
	QVTextFileParser m_Parser;
};
