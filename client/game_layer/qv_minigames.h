#pragma once
// The three minigames on the client: darts and trashball (aim from a fixed
// spot, charge by holding the left button, throw on release) and golf (putt a
// ball on the server's course). Each is an input state the UI controller makes
// current by name and hears its start and score events from the server.
#include <string>

#include "client/game_layer/qv_listenermanager.h"
#include "client/game_layer/qv_minigamerules.h"
#include "client/game_layer/qv_inputstate.h"
#include "platform/engine/handle_base.h"

class CQVGolfBall;
class CQVMinigameHelp;
class CUserCmd;
struct kbutton;

// Sends "QV_EndMinigame" for the trigger; an exit code below 0 is left out.
void QVFireEndMinigame(const std::string& trigger, int exitCode);

// What darts and trashball share: the fixed-spot aim, the charge meter, the two
// scores, the trigger, the help panel and the drawing of meter, cross-hair and title.
class CQVThrowMinigame : public CQVInputState, public CQVGameLayerListener
{
public:
	void SetInputContext(float x, float y) override;
	void AdjustView(float) override {}

	const QVMinigameAim& Aim() const { return m_Aim; }
	const QVChargeMeter& Meter() const { return m_Meter; }
	const Vector& Origin() const { return m_vecOrigin; }
	float FOV() const { return m_flFOV; }
	int PlayerScore() const { return m_iPlayerScore; }
	int OpponentScore() const { return m_iOpponentScore; }
	const std::string& TriggerName() const { return m_TriggerName; }
	bool IsHelpShown() const { return m_bHelpShown; }
	bool IsRunning() const { return m_bRunning; }
	bool IsThrowPending() const { return m_bThrowPending; }

protected:
	// titleTexture: the game's own title image.
	CQVThrowMinigame(const char* titleTexture, const char* const events[4]);

	// The start event's keys both games read, with their defaults.
	void ReadStart(IGameEvent* event);
	// A score event; false for another event.
	bool ReadScore(IGameEvent* event, const char* add, const char* subtract, const char* reset);
	// The default spot when the console starts a game: above the player, level.
	void StartAtPlayer();
	// Charge, aim start, first person, help text, running.
	void BeginGame(const char* helpText);
	void LeaveGame();
	// The command's aim and angles, after a pending throw and a forfeit.
	void AddThrow(CUserCmd* cmd, QAngle& viewAngles, int button);
	// Forfeit by the space bar: true when the game was left.
	bool CheckForfeit();
	// The result with exit code 2 for a win, 3 otherwise, and back to the default state.
	void Finish();
	virtual void UpdateView();
	// Cross-hair (help hidden), meter step, title and meter image.
	void PaintAimAndMeter();
	static float Now();

	bool m_bStartedByEvent = false;
	Vector m_vecOrigin;
	QVMinigameAim m_Aim;
	float m_flFOV = 90.0f;
	int m_iPlayerScore = 0;
	int m_iOpponentScore = 0;
	std::string m_TriggerName;
	QVChargeMeter m_Meter;
	bool m_bThrowPending = false;
	bool m_bHelpShown = false;
	bool m_bRunning = false;
	float m_flEndTime = 0.0f;
	float m_flLastPaint = 0.0f;
	CQVMinigameHelp* m_pHelp = nullptr;
	kbutton* m_pSpaceBar = nullptr;

	// Binds the cross-hair and takes half its size (darts at the first paint, trash when made).
	void TakeCrossHair();

private:
	const char* m_pTitleFile;
	bool m_bCrossHairTaken = false;
	int m_iTitleTexture = -1;
	int m_iMeterTexture = -1;
	int m_iCrossHairTexture = -1;
	int m_iCrossHairWide = 0;
	int m_iCrossHairTall = 0;
};

// Registered as "dart_minigame".
class CQVDartMinigame final : public CQVThrowMinigame
{
public:
	CQVDartMinigame();
	void Enter() override;
	void Exit() override;
	void OnMousePressed(int code) override;
	void OnMouseReleased(int code) override;
	void AddMoveFromKeys(CUserCmd* cmd, QAngle& viewAngles) override;
	void OnPaint() override;
	void FireGameEvent(IGameEvent* event) override;

	int DartsLeft() const { return m_iDartsLeft; }
	bool InIntroView() const { return Now() < m_flTempViewUntil; }

private:
	void UpdateView() override;

	Vector m_vecTempViewOrigin;
	QAngle m_angTempView;
	float m_flTempViewFOV = 90.0f;
	float m_flTempViewUntil = 0.0f;
	int m_iDartsLeft = 0;
};

// Registered as "trash_minigame".
class CQVTrashMinigame final : public CQVThrowMinigame
{
public:
	CQVTrashMinigame();
	void Enter() override;
	void Exit() override;
	void OnMousePressed(int code) override;
	void OnMouseReleased(int code) override;
	void AddMoveFromKeys(CUserCmd* cmd, QAngle& viewAngles) override;
	void OnPaint() override;
	void FireGameEvent(IGameEvent* event) override;

	float TimeLeft() const { return m_flTimeLeft; }
	// The score text for the time left: "M:SS", in red for the last ten seconds.
	static std::string ScoreText(int player, int opponent, float timeLeft);

private:
	float m_flTimeLeft = 0.0f;
	float m_flLastTimerUpdate = 0.0f;
};

// Registered as "golf_minigame".
class CQVGolfMinigame final : public CQVInputState, public CQVGameLayerListener
{
public:
	CQVGolfMinigame();
	void Enter() override;
	void Exit() override;
	void OnMousePressed(int code) override;
	void OnMouseReleased(int code) override;
	// The wheel zooms the camera and is kept.
	bool IsModal(int wheelDelta) override;
	void SetInputContext(float x, float y) override;
	void AddMoveFromKeys(CUserCmd* cmd, QAngle& viewAngles) override;
	void AdjustView(float) override {}
	void OnPaint() override;
	void FireGameEvent(IGameEvent* event) override;

	// The console's "qv_golf" starts a game without a trigger.
	void ClearStartedByEvent() { m_bStartedByEvent = false; }
	// The ball, null while it is unknown or gone.
	CQVGolfBall* Ball() const;
	bool BallAtRest() const;
	float CameraHeight() const { return m_flCameraHeight; }
	const Vector& Camera() const { return m_vecCamera; }
	const QAngle& View() const { return m_angView; }
	int StrokeLimit() const { return m_iStrokeLimit; }
	int Strokes() const { return m_iStrokes; }
	int PlayerTotal() const { return m_iPlayerTotal; }
	int OpponentTotal() const { return m_iOpponentTotal; }
	bool IsHelpShown() const { return m_bHelpShown; }
	bool IsAiming() const { return m_bAiming; }
	bool IsLooking() const { return m_bLooking; }
	const std::string& TriggerName() const { return m_TriggerName; }
	// The screen direction of the flag marker (x right, y down), as last drawn.
	const Vector& FlagDirection() const { return m_vecFlagDirection; }
	// The stroke for the cursor at (x, y) on a screen of that size: its offset from the
	// centre, y upward, turned by the saved yaw.
	static Vector StrokeFor(float x, float y, float screenWide, float screenTall, float savedYaw);

private:
	bool m_bStartedByEvent = false;
	Vector m_vecOrigin;
	Vector m_vecFlag;
	Vector m_vecCamera;
	float m_flCameraHeight = 125.0f;
	QAngle m_angView;
	// The aim at the start of the hole.
	QAngle m_angBase;
	float m_flSavedYaw = 0.0f;
	float m_flFOV = 90.0f;
	int m_iStrokeLimit = 0;
	int m_iStrokes = 0;
	int m_iPlayerTotal = 0;
	int m_iOpponentTotal = 0;
	std::string m_TriggerName;
	// A handle: the server may remove the ball between frames.
	CHandleBase m_pBall;
	bool m_bFindBall = false;
	bool m_bPlaceBall = false;
	bool m_bAiming = false;
	bool m_bLooking = false;
	bool m_bStrokePending = false;
	Vector m_vecStroke;
	bool m_bOutOfStrokes = false;
	// The ball the client holds may still read "at rest" from before the last
	// stroke reached the server: the hole is judged once the ball was seen
	// rolling since, or a second after the stroke (a stroke too weak to wake it).
	bool m_bRolledSinceStroke = false;
	float m_flLastStrokeTime = 0.0f;
	bool m_bHelpShown = false;
	bool m_bRunning = false;
	Vector m_vecFlagDirection;
	CQVMinigameHelp* m_pHelp = nullptr;
	kbutton* m_pSpaceBar = nullptr;
	int m_iFlagTexture = -1;
	int m_iArrowTexture = -1;
	int m_iTitleTexture = -1;
};

// The minigames' help panel under the client mode's viewport, null when missing.
CQVMinigameHelp* FindMinigameHelp();

// The singletons, made on first use and kept for the library's lifetime.
CQVDartMinigame& DartMinigame();
CQVTrashMinigame& TrashMinigame();
CQVGolfMinigame& GolfMinigame();
