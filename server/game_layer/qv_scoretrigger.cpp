// The map's bridge to the client's score system. The client keeps the totals; the
// server only names the level's score file once and pairs a minigame's name with
// the numbers that follow it.
#include <strings.h>

#include <cstdint>
#include <string>

#include "platform/brodel0/dbg.h"
#include "server/entity/pointentity.h"
#include "server/entity/variant.h"
#include "server/entry/entityfactory.h"
#include "server/game_layer/qv_gameevents.h"

namespace
{
// "scoreType" of "QV_ScoreEvent".
enum ScoreType : uint8_t
{
	kScoreNone = 0,
	kScoreStealth = 1,
	kScoreTime = 2,
	kScoreMission = 3,
	kScoreMinigame = 4,
	kScoreLoadFile = 5,
};
} // namespace

class QVScoreTrigger : public CLogicalEntity
{
public:
	QV_CLASS(QVScoreTrigger, CLogicalEntity);
	DATA_DECLARE();

	void Spawn() override
	{
		BaseClass::Spawn();
		m_bLoadEventSent = false;
	}

	void fireScoreType(InputData& data)
	{
		if (!m_bLoadEventSent)
		{
			CQVGameEvent load("QV_ScoreEvent", "SCORESYS:  Unable to create score event for loading file\n", "");
			if (!load)
				return;
			load.SetInt("scoreType", kScoreLoadFile).SetString("scoreString", STRING(_scoreFile));
			load.Fire("SCORESYS:  Unable to fire score event for loading file\n");
			m_bLoadEventSent = true; // a failed firing is not tried again
		}
		std::string type = QV_ParameterText(data.value);
		if (strcasecmp(type.c_str(), "stealth") == 0)
		{
			// A penalty is reported at once and leaves the chosen kind as it was.
			CQVGameEvent event("QV_ScoreEvent", "SCORESYS:  Unable to create score event for stealth penalty\n", "");
			event.SetInt("scoreType", kScoreStealth)
				.Fire("SCORESYS:  Unable to fire score event for stealth penalty\n");
		}
		else if (strcasecmp(type.c_str(), "time") == 0)
			m_iScoreKind = kScoreTime;
		else if (strcasecmp(type.c_str(), "mission") == 0)
			m_iScoreKind = kScoreMission;
		else if (strcasecmp(type.c_str(), "minigame") == 0)
			m_iScoreKind = kScoreMinigame;
	}

	void fireScoreString(InputData& data)
	{
		std::string text = QV_ParameterText(data.value);
		if (m_iScoreKind == kScoreMission)
		{
			CQVGameEvent event("QV_ScoreEvent", "SCORESYS:  Unable to create score event for mission\n", "");
			event.SetInt("scoreType", kScoreMission).SetString("scoreString", text.c_str());
			event.Fire("SCORESYS:  Unable to fire score event for mission\n");
		}
		else if (m_iScoreKind == kScoreMinigame)
			m_strMinigameScoreName = text;
		else
			Warning("SCORESYS:  Score string input recieved, but score is in invalid state\n");
	}

	void fireScoreNum(InputData& data)
	{
		const int32_t number = data.value.Int();
		if (m_iScoreKind == kScoreTime)
		{
			CQVGameEvent event("QV_ScoreEvent", "SCORESYS:  Unable to create score event for time\n", "");
			event.SetInt("scoreType", kScoreTime).SetInt("scoreNum", number);
			event.Fire("SCORESYS:  Unable to fire score event for time\n");
		}
		else if (m_iScoreKind == kScoreMinigame)
		{
			if (m_strMinigameScoreName.empty())
				Warning("SCORESYS:  Score number input recieved, but string is null\n");
			CQVGameEvent event("QV_ScoreEvent", "SCORESYS:  Unable to create score event for minigame\n", "");
			event.SetInt("scoreType", kScoreMinigame)
				.SetString("scoreString", m_strMinigameScoreName.c_str())
				.SetInt("scoreNum", number);
			event.Fire("SCORESYS:  Unable to fire score event for minigame\n");
		}
		else
			Warning("SCORESYS:  Score number input recieved, but score is in invalid state\n");
	}

	string_t _scoreFile;
	// None of these is saved: a restored trigger starts without a kind and sends
	// the load event again.
	uint8_t m_iScoreKind = kScoreNone;
	bool m_bLoadEventSent = false;
	std::string m_strMinigameScoreName;
};

DATA_BEGIN(QVScoreTrigger)
DATA_KEYFIELD(_scoreFile, FIELD_STRING, "scoreFilename")
DATA_INPUTFUNC(FIELD_INPUT, "SetScoreType", fireScoreType)
DATA_INPUTFUNC(FIELD_INPUT, "SetScoreName", fireScoreString)
DATA_INPUTFUNC(FIELD_INTEGER, "SetScoreNumber", fireScoreNum)
DATA_END()

QV_ENTITY_FACTORY(QV_ScoreTrigger, QVScoreTrigger);
