/*
 * Keeps a level's score as current and maximum totals per category, filled by a small section
 * parser and changed by score events. A load event resets everything, then ParseRules hands each
 * "<...>" section to a parser that stores its entries and raises the maxima. Later events go
 * through the Apply methods, which change the current totals and mark the report for rebuilding.
 * GetReportText rebuilds the text when that mark is set and otherwise returns the stored one.
 * Loading adds to what is already stored, so a new level needs Reset first.
 */
#include "client/game_layer/qv_scoresystem.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "client/game_layer/qv_gameevents.h"
#include "platform/brodel0/dbg.h"

namespace
{
// Sums and differences are formed in 64 bits and cut back here, so a total sticks at the int32_t
// limit instead of wrapping: 2147483647 + 2147483647 stays 2147483647.
int32_t Clamped(int64_t value)
{
	return static_cast<int32_t>(
		std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void AddTo(int32_t& total, int64_t amount) { total = Clamped(static_cast<int64_t>(total) + amount); }

// Truncated toward zero, within int32_t (a non-number reads as 0).
int32_t WholeSeconds(float seconds)
{
	// NaN is the one value unequal to itself. It has to leave here, because std::clamp would pass
	// it through and converting it to an integer is undefined.
	if (!(seconds == seconds))
		return 0;
	// The clamp works in double because float cannot hold 2147483647 exactly. An input of 3e9
	// becomes 2147483647.
	return Clamped(static_cast<int64_t>(std::clamp(static_cast<double>(seconds), -2147483648.0, 2147483647.0)));
}

// FireGameEvent compares these with the raw scoreType integer, so the values are part of the
// event's contract. 0, the default for a missing key, matches none of them.
enum ScoreEventType
{
	SCORE_EVENT_STEALTH = 1,
	SCORE_EVENT_TIME = 2,
	SCORE_EVENT_MISSION = 3,
	SCORE_EVENT_MINIGAME = 4,
	SCORE_EVENT_LOAD = 5,
};
} // namespace

// Makes names that differ only in case one map key, for duplicates in the file as well as for
// lookups from events. The first spelling stored is the one the report prints.
bool QVScoreSystem::NoCase::operator()(const std::string& a, const std::string& b) const
{
	return strcasecmp(a.c_str(), b.c_str()) < 0;
}

QVScoreSystem::QVScoreSystem()
{
	// The callback holds this and goes through Log, so parser messages follow whatever output is
	// set at the time they occur.
	m_Parser.SetErrorCallback([this](const char* text) { Log(text); });
	RegisterListener();
}

void QVScoreSystem::RegisterListener() { GetListenerManager()->AddListener(this, kQVEventScore, "SCORESYS: ", true); }

bool QVScoreSystem::SetLogOutput(LogFn log)
{
	m_pfnLog = log;
	return true;
}

void QVScoreSystem::Log(const char* text) const
{
	// Without an output set, these messages are dropped; the Warning calls elsewhere do not depend
	// on it.
	if (m_pfnLog)
		m_pfnLog(text);
}

// Clears rules and scores but keeps the log output and the listener registration.
bool QVScoreSystem::Reset()
{
	m_Report.clear();
	// A cleared report is not the finished text: the next GetReportText must still write the
	// "Score:" heading.
	m_bReportDirty = true;
	std::fill(std::begin(m_CurrScore), std::end(m_CurrScore), 0);
	std::fill(std::begin(m_MaxScore), std::end(m_MaxScore), 0);
	m_StealthPenalty = 0;
	m_Missions.clear();
	m_Minigames.clear();
	m_LevelTimes.clear();
	m_bTimeApplied = false;
	m_flAppliedTime = -1.0f;
	m_Parser.Reset();
	return true;
}

// --- the score file ---------------------------------------------------------------

bool QVScoreSystem::LoadScoreFile(const char* name)
{
	std::string file = name ? name : "";
	// The name is checked before the folder is put in front of it, so a refused name never reaches
	// the file reader.
	if (!QVIsNameInsideFolder(file))
	{
		Warning("SCORESYS:  Refusing score file name %s\n", file.c_str());
		return false;
	}
	if (!m_Parser.LoadFile((kQVScoreFolder + file).c_str(), true, true))
	{
		Log("Failed loading file in QVScoreSystem\n");
		return false;
	}
	return ParseRules();
}

bool QVScoreSystem::LoadScoreText(const std::string& text, const char* name)
{
	if (!m_Parser.LoadText(text, true, true, name))
	{
		Log("Failed loading file in QVScoreSystem\n");
		return false;
	}
	return ParseRules();
}

// Picks the section by the first letter after '<'; the rest of the name is passed over by the
// section parser's own skip to '-' or ':'. A section parser that gives up on a bad entry simply
// returns, and the next SkipTo resumes at the following '<'. The result is therefore true for
// damaged text too.
bool QVScoreSystem::ParseRules()
{
	QVTextFileParser& p = m_Parser;
	while (p.PeekChar() != '\0')
	{
		// Text after the last section, with no further '<', ends the file.
		if (!p.SkipTo('<', true))
			break;
		switch (p.PeekChar())
		{
		case 'L':
		case 'l':
			ParseLevelTimes();
			break;
		case 'M':
		case 'm':
			// The third letter separates the two M sections: "Min..." has an n there, "Mis..."
			// does not.
			if (p.PeekChar(2) == 'n' || p.PeekChar(2) == 'N')
				ParseMinigames();
			else
				ParseMissions();
			break;
		case 'O':
		case 'o':
			ParseMissions();
			break;
		case 'S':
		case 's':
			ParseStealth();
			break;
		// An unknown section needs no work: the cursor stays in its name and the next SkipTo
		// passes its entries.
		default:
			break;
		}
	}
	m_Parser.Reset();
	return true;
}

bool QVScoreSystem::SkipPast(char c)
{
	// Looks ahead without moving, so a failed search leaves the cursor alone. The section parsers
	// ignore the result and then read the entry where the cursor stands.
	for (int i = 0;; ++i)
	{
		char at = m_Parser.PeekChar(i);
		if (at == '\0')
			return false;
		if (at == c)
		{
			m_Parser.Advance(i + 1);
			return true;
		}
	}
}

// Reads entries such as -4:30:300, which becomes a bound of 270 seconds worth 300. Entries read
// before a bad one stay registered.
void QVScoreSystem::ParseLevelTimes()
{
	QVTextFileParser& p = m_Parser;
	while (p.PeekChar() != '<' && p.PeekChar() != '\0')
	{
		SkipPast('-');
		int minutes = 0, seconds = 0, score = 0;
		if (!p.DigestInt(minutes, true))
			return Log("Failed to parse a minute value in Level time\n");
		// Steps over one separator without checking which character it is.
		p.Advance(1);
		if (!p.DigestInt(seconds, true))
			return Log("Failed to parse a second value in Level time\n");
		p.Advance(1);
		if (!p.DigestInt(score, true))
			return Log("Failed to parse a score value in Level time\n");
		// The product is taken in double because minutes * 60 can leave the int range: 99999999
		// minutes are 5999999940 seconds.
		AddLevelTime(static_cast<float>(static_cast<double>(minutes) * 60.0 + seconds), score);
	}
}

void QVScoreSystem::ParseMissions()
{
	QVTextFileParser& p = m_Parser;
	while (p.PeekChar() != '<' && p.PeekChar() != '\0')
	{
		SkipPast('-');
		std::string name;
		int score = 0;
		if (!p.DigestString(name, true))
			return Log("Failed to parse a mission name\n");
		p.Advance(1);
		if (!p.DigestInt(score, true))
			return Log("Failed to parse a score value in missions\n");
		// An empty name is read as one NUL; the name ends there.
		if (!AddMission(name.c_str(), score))
			return Log("Failed to register a mission\n");
	}
}

// Unlike in the missions section, a repeated name does not end the reading.
void QVScoreSystem::ParseMinigames()
{
	QVTextFileParser& p = m_Parser;
	while (p.PeekChar() != '<' && p.PeekChar() != '\0')
	{
		SkipPast('-');
		std::string name;
		int maxScore = 0;
		if (!p.DigestString(name, true))
			return Log("Failed to parse a minigame name\n");
		p.Advance(1);
		// A bad maximum ends the section without a message.
		if (!p.DigestInt(maxScore, true))
			return;
		AddMinigame(name.c_str(), maxScore);
	}
}

void QVScoreSystem::ParseStealth()
{
	int total = 0, penalty = 0;
	SkipPast(':');
	if (!m_Parser.DigestInt(total, true))
		return Log("Failed to parse stealth score total\n");
	SkipPast(':');
	if (!m_Parser.DigestInt(penalty, true))
		return Log("Failed to parse stealth score penalty\n");
	// Reached only when both numbers were read, so a section without its penalty leaves the
	// stealth score unset.
	SetStealth(total, penalty);
}

void QVScoreSystem::AddLevelTime(float seconds, int32_t score)
{
	// Inserting after equal times keeps the list ascending and the earlier entry first among
	// equals, which ApplyTimeScore's search relies on.
	auto later = std::upper_bound(m_LevelTimes.begin(), m_LevelTimes.end(), seconds,
								  [](float t, const LevelTime& entry) { return t < entry.seconds; });
	m_LevelTimes.insert(later, LevelTime{seconds, score});
	// The maximum is the score of the shortest time, not the largest score. Bounds of 270, 480 and
	// 900 seconds worth 300, 200 and 100 give 300.
	m_MaxScore[SCORE_TIME] = m_LevelTimes.front().score;
}

bool QVScoreSystem::AddMission(const std::string& name, int32_t score)
{
	if (!m_Missions.emplace(name, score).second)
	{
		Log("Attempting to add a mission that already exists\n");
		return false;
	}
	AddTo(m_MaxScore[SCORE_MISSIONS], score);
	return true;
}

void QVScoreSystem::AddMinigame(const std::string& name, int32_t maxScore)
{
	// A repeated name keeps its first entry, but its maximum still joins the category total: 20
	// and then 5 give a total of 25 and an entry of 20.
	if (!m_Minigames.emplace(name, Minigame{maxScore, -1}).second)
		Log("Attempting to add a minigame that already exists\n");
	AddTo(m_MaxScore[SCORE_MINIGAMES], maxScore);
}

// --- applying scores ----------------------------------------------------------------

bool QVScoreSystem::SetStealth(int32_t total, int32_t penalty)
{
	// Stealth starts at its full total and is only worked down by penalties, while the other
	// categories start at 0.
	m_CurrScore[SCORE_STEALTH] = total;
	m_MaxScore[SCORE_STEALTH] = total;
	m_StealthPenalty = penalty;
	return true;
}

bool QVScoreSystem::ApplyStealthPenalty()
{
	// With 100 points and a penalty of 30, repeated calls leave 70, 40, 10 and then 0.
	int64_t left = static_cast<int64_t>(m_CurrScore[SCORE_STEALTH]) - m_StealthPenalty;
	m_CurrScore[SCORE_STEALTH] = Clamped(std::max<int64_t>(left, 0));
	m_bReportDirty = true;
	return true;
}

bool QVScoreSystem::ApplyTimeScore(float seconds)
{
	if (m_bTimeApplied)
	{
		Log("Attempting to apply a time score when one is already applied\n");
		return false;
	}
	if (m_LevelTimes.empty())
	{
		Log("Attempting to apply a time score when no times have been registered");
		return false;
	}
	// Each entry's time is the exclusive upper bound of its bracket; times past the
	// last bound still earn the last entry's score.
	auto bracket = std::find_if(m_LevelTimes.begin(), m_LevelTimes.end(),
								[seconds](const LevelTime& entry) { return entry.seconds > seconds; });
	// Stepping back from the end is valid because an empty list was refused above.
	if (bracket == m_LevelTimes.end())
		--bracket;
	AddTo(m_CurrScore[SCORE_TIME], bracket->score);
	m_bTimeApplied = true;
	m_flAppliedTime = seconds;
	m_bReportDirty = true;
	return true;
}

bool QVScoreSystem::ApplyMissionScore(const char* name)
{
	auto mission = m_Missions.find(name ? name : "");
	if (mission == m_Missions.end())
	{
		Log("Can't find mission to apply score\n");
		return false;
	}
	// Catches missions already applied, whose score is negative, as well as those worth 0 from the
	// start.
	if (mission->second <= 0)
	{
		Log("Applying mission score to zeroed out mission\n");
		return false;
	}
	AddTo(m_CurrScore[SCORE_MISSIONS], mission->second);
	// The sign is the applied mark: 100 becomes -100, which blocks a second award and makes the
	// report list the mission.
	mission->second = -mission->second;
	m_bReportDirty = true;
	return true;
}

bool QVScoreSystem::ApplyMinigameScore(const char* name, int32_t score)
{
	auto minigame = m_Minigames.find(name ? name : "");
	if (minigame == m_Minigames.end())
	{
		Log("Can't find minigame to apply score\n");
		return false;
	}
	if (score > minigame->second.maxScore)
	{
		Log("Applying score to minigame greater then max score\n");
		return false;
	}
	// A replayed minigame adds again; a total past the maxima is kept but reported as a failure,
	// and the report keeps what it showed.
	minigame->second.currScore = score;
	// The total collects every accepted result while the entry holds the latest: 12 and then 18
	// add 30, and the entry shows 18.
	AddTo(m_CurrScore[SCORE_MINIGAMES], score);
	if (m_CurrScore[SCORE_MINIGAMES] > m_MaxScore[SCORE_MINIGAMES])
	{
		Log("Curr minigame score exceeds max minigame score...somebody messed up\n");
		return false;
	}
	m_bReportDirty = true;
	return true;
}

// --- reading the scores ---------------------------------------------------------------

int32_t QVScoreSystem::GetTotalScore() const
{
	// Summing in 64 bits and clamping once at the end lets a negative category offset a large one
	// without an early cut.
	int64_t sum = 0;
	for (int32_t score : m_CurrScore)
		sum += score;
	return Clamped(sum);
}

int32_t QVScoreSystem::GetTotalMaxScore() const
{
	int64_t sum = 0;
	for (int32_t score : m_MaxScore)
		sum += score;
	return Clamped(sum);
}

int32_t QVScoreSystem::GetCurrScore(int index) const
{
	if (index < 0 || index >= SCORE_SLOTS)
	{
		Log("Attempting to access currScore out of index range\n");
		return 0;
	}
	return m_CurrScore[index];
}

int32_t QVScoreSystem::GetMaxScore(int index) const
{
	if (index < 0 || index >= SCORE_SLOTS)
	{
		Log("Attempting to access maxScore out of index range\n");
		return 0;
	}
	return m_MaxScore[index];
}

// The returned reference points at the stored text, which a later rebuild or Reset changes; copy
// it to compare reports.
const std::string& QVScoreSystem::GetReportText()
{
	if (!m_bReportDirty)
		return m_Report;
	std::string& r = m_Report;
	auto ratio = [&r](int32_t curr, int32_t max)
	{ r += "  " + std::to_string(curr) + "/" + std::to_string(max) + "\n\n"; };
	r = "Score:\n\n";
	// Stealth shows whenever the level has a stealth total, even at 0/100. The other blocks need a
	// current score above 0.
	if (m_MaxScore[SCORE_STEALTH] > 0)
	{
		r += "Stealth:\n";
		ratio(m_CurrScore[SCORE_STEALTH], m_MaxScore[SCORE_STEALTH]);
	}
	if (m_CurrScore[SCORE_TIME] > 0)
	{
		r += "Time:\n  " + std::to_string(m_CurrScore[SCORE_TIME]) + "/" + std::to_string(m_MaxScore[SCORE_TIME]) +
			 "......" + std::to_string(WholeSeconds(m_flAppliedTime)) + " seconds\n\n";
	}
	if (m_CurrScore[SCORE_MISSIONS] > 0)
	{
		r += "Mission:\n";
		ratio(m_CurrScore[SCORE_MISSIONS], m_MaxScore[SCORE_MISSIONS]);
		// The map's order lists missions alphabetically without regard to case. Those worth 0 pass
		// the test too and show as 0. Negating in 64 bits keeps the lowest int32_t value from
		// overflowing.
		for (const auto& mission : m_Missions)
			if (mission.second <= 0)
				r += "  " + mission.first + "......" + std::to_string(-static_cast<int64_t>(mission.second)) + "\n";
		r += "\n\n";
	}
	if (m_CurrScore[SCORE_MINIGAMES] > 0)
	{
		r += "Minigames:\n";
		ratio(m_CurrScore[SCORE_MINIGAMES], m_MaxScore[SCORE_MINIGAMES]);
		// The -1 set at load hides minigames that have no result yet.
		for (const auto& minigame : m_Minigames)
			if (minigame.second.currScore >= 0)
				r += "  " + minigame.first + "......" + std::to_string(minigame.second.currScore) + "/" +
					 std::to_string(minigame.second.maxScore) + "\n";
		r += "\n\n";
	}
	m_bReportDirty = false;
	return m_Report;
}

// --- events -------------------------------------------------------------------------

void QVScoreSystem::FireGameEvent(IGameEvent* event)
{
	if (!event || strcasecmp(event->GetName(), kQVEventScore) != 0)
		return;
	int type = event->GetInt("scoreType", 0);
	int number = event->GetInt("scoreNum", 0);
	const char* text = event->GetString("scoreString", "");
	switch (type)
	{
	case SCORE_EVENT_STEALTH:
		ApplyStealthPenalty();
		break;
	case SCORE_EVENT_TIME:
		if (!ApplyTimeScore(static_cast<float>(number)))
			Warning("SCORESYS:  Failed applying time score, value: %i\n", number);
		break;
	case SCORE_EVENT_MISSION:
		if (!ApplyMissionScore(text))
			Warning("SCORESYS:  Failed applying mission completion, value: %s\n", text);
		break;
	case SCORE_EVENT_MINIGAME:
		if (!ApplyMinigameScore(text, number))
			Warning("SCORESYS:  Failed applying minigame score, string: %s, value: %i\n", text, number);
		break;
	case SCORE_EVENT_LOAD:
		// Resetting before the load means a failed load leaves an empty score, not the previous
		// level's.
		Reset();
		if (!LoadScoreFile(text))
			Warning("SCORESYS:  Failed loading score file, value = %s\n", text);
		break;
	default:
		Warning("SCORESYS:  Invalid score type provided, type: %i", type);
		break;
	}
}
