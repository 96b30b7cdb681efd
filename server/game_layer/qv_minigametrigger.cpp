// The map's bridge to the client's minigames: it hands the client a game's camera
// and goal, relays score changes, and turns the client's end-of-game report into
// the map's outputs.
#include <strings.h>

#include "brodel1/math/vector.h"
#include "platform/brodel0/dbg.h"
#include "server/entity/entityoutput.h"
#include "server/entity/pointentity.h"
#include "server/entity/variant.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/game_layer/qv_gameevents.h"
#include "server/game_layer/qv_player.h"

namespace
{
// The first three values index ScoreInput::events, so their numbers and the order of those arrays
// must change together. Maps store the number under the "GameType" key.
enum GameType
{
	kTrash = 0,
	kDarts = 1,
	kGolf = 2,
	kDartsToo = 3, // starts darts, but has no score events of its own
};

// The events of one score input, by game type (trash, darts, golf), and its warnings.
struct ScoreInput
{
	// Picked by gametype directly, so there is no entry for kDartsToo.
	const char* events[3];
	const char* unsupported;
	// This and the next text are formats with one %s, unlike the plain text above, and must keep
	// exactly that one placeholder.
	const char* createFailed;
	const char* fireFailed;
};

const ScoreInput kAddScore = {{"QV_TrashAddScore", "QV_DartsAddScore", "QV_GolfAddScore"},
							  "MINIGAMEADDSCORE: Unsupported Game Type\n",
							  "MINIGAMEADDSCORE:  ExitEvent: Unable to create game event with %s\n",
							  "MINIGAMEADDSCORE:  ExitEvent: Unable to fire game event with %s\n"};
const ScoreInput kSubtractScore = {{"QV_TrashSubtractScore", "QV_DartsSubtractScore", "QV_GolfSubtractScore"},
								   "MINIGAMESUBTRACTSCORE: Unsupported Game Type\n",
								   "MINIGAMESUBTRACTSCORE:  ExitEvent: Unable to create game event with %s\n",
								   "MINIGAMESUBTRACTSCORE:  ExitEvent: Unable to fire game event with %s\n"};
const ScoreInput kResetScore = {{"QV_TrashResetScore", "QV_DartsResetScore", "QV_GolfResetScore"},
								"MINIGAMERESETSCORE: Unsupported Game Type\n",
								"MINIGAMERESETSCORE:  ExitEvent: Unable to create game event with %s\n",
								"MINIGAMERESETSCORE:  ExitEvent: Unable to fire game event with %s\n"};

// Angles are kept as (pitch, yaw, roll) vectors and go out as yaw, pitch, roll.
void SetYawPitchRoll(CQVGameEvent& event, const char* yaw, const char* pitch, const char* roll, const Vector& angles)
{
	// The vector holds pitch first, while the keys are passed yaw first: angles of (10, 90, 0)
	// send 90 under the yaw key, 10 under the pitch key and 0 under the roll key.
	event.SetFloat(yaw, angles.y).SetFloat(pitch, angles.x).SetFloat(roll, angles.z);
}
} // namespace

// A round trip joined by the entity's name: TriggerMinigame sends the name out with the game's
// settings, and QV_EndMinigame brings it back so that the right trigger fires its output. The
// score inputs go one way and leave no state here.
class QVMinigameTrigger : public CLogicalEntity, public CQVGameEventListener
{
public:
	QV_CLASS(QVMinigameTrigger, CLogicalEntity);
	DATA_DECLARE();

	// The body only logs, and does so even for a trigger that was never activated.
	~QVMinigameTrigger() override { DevMsg("MINIGAMETRIGGER:(server)  Removing Listener to QV_EndMinigame\n"); }

	// Listening starts once the level's entities are activated.
	void Activate() override
	{
		BaseClass::Activate();
		if (ListenForEvent("QV_EndMinigame", false))
			DevMsg("MINIGAMETRIGGER:(server)  Listening to QV_EndMinigame\n");
		else
			Warning("MINIGAMETRIGGER:(server)  Failed Listening to QV_EndMinigame\n");
	}

	// Every listening trigger may hear the event, so the name decides who answers. Letter case is
	// ignored, and two triggers of the same name both answer.
	void FireGameEvent(IGameEvent* event) override
	{
		if (strcasecmp(event->GetName(), "QV_EndMinigame") != 0 ||
			strcasecmp(event->GetString("TriggerName", ""), STRING(GetEntityName())) != 0)
			return;
		// A report without an ExitCode counts as 1, a plain exit. Exactly one output fires for
		// codes 1 to 3, so a win does not also fire OnMinigameExit; any other code fires nothing.
		switch (event->GetInt("ExitCode", 1))
		{
		case 1:
			fireOutputEvent.FireOutput(this, this, 0.0f);
			break;
		case 2:
			onWin.FireOutput(this, this, 0.0f);
			break;
		case 3:
			onLose.FireOutput(this, this, 0.0f);
			break;
		default:
			break;
		}
	}

	void fireMinigameEvent(InputData& data)
	{
		const char* name = nullptr;
		switch (gametype)
		{
		case kTrash:
			name = "QV_TrashMiniGameEvent";
			break;
		case kDarts:
		case kDartsToo:
			name = "QV_DartMiniGameEvent";
			break;
		case kGolf:
			name = "QV_GolfMiniGameEvent";
			break;
		// gametype comes straight from the map and can be any integer, so an unknown one stops
		// here, before an event is created without a name.
		default:
			Warning("MINIGAMETRIGGER: Unsupported Game Type\n");
			return;
		}
		CQVGameEvent event(name, "MINIGAMETRIGGER:  Unable to create game event with %s\n",
						   QV_ParameterText(data.value));
		// Creation can fail, and then there is nothing to fill in or fire.
		if (!event)
			return;
		// Only golf has a flag; the other games' events go out without these three keys.
		if (gametype == kGolf)
			event.SetFloat("FlagX", FlagOrigin.x).SetFloat("FlagY", FlagOrigin.y).SetFloat("FlagZ", FlagOrigin.z);
		// The client must return this name in QV_EndMinigame, or FireGameEvent ignores the report.
		event.SetString("TriggerName", STRING(GetEntityName()));
		event.SetFloat("OriginX", CamOrigin.x).SetFloat("OriginY", CamOrigin.y).SetFloat("OriginZ", CamOrigin.z);
		SetYawPitchRoll(event, "AnglesY", "AnglesP", "AnglesR", CamStartAngles);
		SetYawPitchRoll(event, "RangeY", "RangeP", "RangeR", CamAngleRange);
		event.SetFloat("FOV", fov);
		event.SetInt("GoalScoreMin", GoalScoreMin).SetInt("GoalScoreMax", GoalScoreMax).SetInt("Limit", Limit);
		// The temporary view is sent for every game type, not just darts, with zeros for the field
		// of view if the map sets none.
		event.SetFloat("TempViewOriginX", DartViewPos.x)
			.SetFloat("TempViewOriginY", DartViewPos.y)
			.SetFloat("TempViewOriginZ", DartViewPos.z);
		SetYawPitchRoll(event, "TempViewAngleY", "TempViewAngleP", "TempViewAngleR", DartViewAng);
		event.SetFloat("TempViewFOV", DartViewFOV);
		event.Fire("MINIGAMETRIGGER:  Unable to fire game event with %s\n");
	}

	void fireExitMinigameEvent(InputData& data)
	{
		// Carries neither the game type nor the trigger's name, so it does not depend on which
		// minigame was started.
		CQVGameEvent("QV_ResetInputState", "MINIGAMETRIGGER:  ExitEvent: Unable to create game event with %s\n",
					 QV_ParameterText(data.value))
			.Fire("MINIGAMETRIGGER:  ExitEvent: Unable to fire game event with %s\n");
	}

	void InputDestroyMinigameObjects(InputData&)
	{
		// Without a local player, or with one that is not a QVplayer, the input does nothing.
		if (QVplayer* player = ToQVPlayer(UTIL_GetLocalPlayer()))
			player->ClearMinigameProps();
	}

	void InputAddScore(InputData& data) { SendScore(kAddScore, data); }
	void InputSubtractScore(InputData& data) { SendScore(kSubtractScore, data); }
	void InputResetScore(InputData& data) { SendScore(kResetScore, data); }

	// A map that leaves out "GameType" gets 0, which is kTrash.
	int32_t gametype = 0;
	Vector CamOrigin;
	Vector CamStartAngles;
	Vector CamAngleRange;
	Vector FlagOrigin;
	// The goals and the limit are only passed on: nothing in this class compares them with a
	// score.
	int32_t GoalScoreMin = 0;
	int32_t GoalScoreMax = 0;
	int32_t Limit = 0;
	float fov = 0.0f;
	Vector DartViewPos;
	Vector DartViewAng;
	float DartViewFOV = 0.0f;
	// One output for each exit code: 1 fires this one, 2 onWin and 3 onLose.
	COutputEvent fireOutputEvent;
	COutputEvent onWin;
	COutputEvent onLose;

private:
	void SendScore(const ScoreInput& input, const InputData& data)
	{
		// This check keeps the index below within the three events. It also turns away kDartsToo:
		// type 3 can start a game but gets the warning here, while type 1 with kAddScore sends
		// "QV_DartsAddScore".
		if (gametype < kTrash || gametype > kGolf)
		{
			Warning("%s", input.unsupported);
			return;
		}
		CQVGameEvent(input.events[gametype], input.createFailed, QV_ParameterText(data.value)).Fire(input.fireFailed);
	}
};

// The quoted names are what maps are written against, and some differ from the members: "CamAngle"
// fills CamStartAngles and "TempViewPosition" fills DartViewPos. A member can be renamed freely, a
// key cannot.
DATA_BEGIN(QVMinigameTrigger)
DATA_KEYFIELD(gametype, FIELD_INTEGER, "GameType")
DATA_KEYFIELD(CamOrigin, FIELD_VECTOR, "CamOrigin")
DATA_KEYFIELD(CamStartAngles, FIELD_VECTOR, "CamAngle")
DATA_KEYFIELD(CamAngleRange, FIELD_VECTOR, "AngleRange")
DATA_KEYFIELD(FlagOrigin, FIELD_VECTOR, "FlagOrigin")
DATA_KEYFIELD(GoalScoreMin, FIELD_INTEGER, "GoalScoreMin")
DATA_KEYFIELD(GoalScoreMax, FIELD_INTEGER, "GoalScoreMax")
DATA_KEYFIELD(Limit, FIELD_INTEGER, "Limit")
DATA_KEYFIELD(fov, FIELD_FLOAT, "FOV")
DATA_KEYFIELD(DartViewPos, FIELD_VECTOR, "TempViewPosition")
DATA_KEYFIELD(DartViewAng, FIELD_VECTOR, "TempViewAngle")
DATA_KEYFIELD(DartViewFOV, FIELD_FLOAT, "TempViewFOV")
DATA_INPUTFUNC(FIELD_VOID, "TriggerMinigame", fireMinigameEvent)
DATA_INPUTFUNC(FIELD_VOID, "ExitMinigame", fireExitMinigameEvent)
DATA_INPUTFUNC(FIELD_VOID, "DestroyMinigameObjects", InputDestroyMinigameObjects)
DATA_INPUTFUNC(FIELD_VOID, "AddScore", InputAddScore)
DATA_INPUTFUNC(FIELD_VOID, "SubtractScore", InputSubtractScore)
DATA_INPUTFUNC(FIELD_VOID, "ResetScore", InputResetScore)
DATA_OUTPUT(fireOutputEvent, "OnMinigameExit")
DATA_OUTPUT(onWin, "OnWin")
DATA_OUTPUT(onLose, "OnLose")
DATA_END()

QV_ENTITY_FACTORY(QV_MinigameTrigger, QVMinigameTrigger);
