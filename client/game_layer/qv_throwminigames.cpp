// Darts and trashball: aim from a fixed spot, hold the left button to charge,
// release to throw. The server turns each throw in the user command into a
// flying dart or ball and sends the score back as events.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "client/entry/engine_interfaces.h"
#include "client/game_layer/qv_minigamehelp.h"
#include "client/game_layer/qv_minigames.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/panex/toolkit.h"
#include "client/player/input.h"
#include "client/player/qv_inputschemes.h"
#include "client/view/clientmode.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/game_events.h"
#include "platform/quenlib/qstrings.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"
#include "shared/entry/usercmd.h"

extern ConVar m_yaw;
extern ConVar m_pitch;

namespace
{
const char* const kListenerPrefix = "MINIGAME: ";
const char* const kFooter = "Press the spacebar to forfeit.";

// Sizes go through the scheme's proportional scaling. With no scheme manager the value comes back
// unscaled.
int Prop(int value)
{
	panex::IScheme* schemes = panex::GetSchemeManager();
	return schemes ? schemes->ScaleProportional(value) : value;
}
} // namespace

// A negative exitCode leaves the ExitCode field out of the event. The games here send -1 when the
// state is simply left, 2 for a win, and 3 for a loss or a forfeit.
void QVFireEndMinigame(const std::string& trigger, int exitCode)
{
	IGameEvent* event = gameeventmanager ? gameeventmanager->CreateEvent("QV_EndMinigame", false) : nullptr;
	if (!event)
	{
		Warning("MINIGAMETRIGGER:  QV_EndMinigame: Unable to create game event.");
		return;
	}
	event->SetString("TriggerName", trigger.c_str());
	if (exitCode >= 0)
		event->SetInt("ExitCode", exitCode);
	if (!gameeventmanager->FireEvent(event))
		Warning("MINIGAMETRIGGER:  QV_EndMinigame: Unable to fire game event.");
}

CQVMinigameHelp* FindMinigameHelp()
{
	panex::Panel* viewport = g_pClientMode ? g_pClientMode->GetViewport() : nullptr;
	// dynamic_cast gives null when the child of that name is another kind of panel, so callers
	// must test the result.
	return viewport ? dynamic_cast<CQVMinigameHelp*>(viewport->FindChildByName("minigame_help", true)) : nullptr;
}

// --- shared -------------------------------------------------------------------------------------

CQVThrowMinigame::CQVThrowMinigame(const char* titleTexture, const char* const events[4]) : m_pTitleFile(titleTexture)
{
	m_iPanelMask = kQVPanelMinigameHelp;
	m_bPressesFirst = false;
	m_bMouseSteersView = true;
	// Subscribed at construction and not on entering the game, so the start event is heard while
	// another input state is current. The first name is the start event; the rest change scores.
	for (int i = 0; i < 4; ++i)
		GetListenerManager()->AddListener(this, events[i], kListenerPrefix, true);
}

float CQVThrowMinigame::Now() { return engine ? engine->Time() : 0.0f; }

// Must run before the switch to the game's state: Enter looks at m_bStartedByEvent and, when it is
// set, keeps the values read here instead of calling StartAtPlayer.
void CQVThrowMinigame::ReadStart(IGameEvent* event)
{
	m_bStartedByEvent = true;
	m_vecOrigin = Vector(event->GetFloat("OriginX"), event->GetFloat("OriginY"), event->GetFloat("OriginZ"));
	m_Aim.view = QAngle(event->GetFloat("AnglesP"), event->GetFloat("AnglesY"), event->GetFloat("AnglesR"));
	m_Aim.m_flYawRange = event->GetFloat("RangeY", 90.0f);
	m_Aim.m_flPitchRange = event->GetFloat("RangeP", 360.0f);
	m_Aim.m_flRollRange = event->GetFloat("RangeR", 0.0f);
	m_flFOV = event->GetFloat("FOV", 90.0f);
	// The default above covers an event without the key; this covers one that carries an explicit
	// 0.
	if (m_flFOV == 0.0f)
		m_flFOV = 90.0f;
	m_TriggerName = event->GetString("TriggerName", "");
	m_iPlayerScore = 0;
	// The opponent's score is settled once, at the start. Later events move only the player's
	// score, except a reset, which zeroes both.
	m_iOpponentScore = QVOpponentScore(event->GetInt("GoalScoreMin"), event->GetInt("GoalScoreMax"));
}

// Returns true when the event was a score event and has been dealt with, so FireGameEvent can stop
// there. False means the name may still be the start event.
bool CQVThrowMinigame::ReadScore(IGameEvent* event, const char* add, const char* subtract, const char* reset)
{
	const char* name = event->GetName();
	if (!Q_strcasecmp(name, add))
		++m_iPlayerScore;
	else if (!Q_strcasecmp(name, subtract))
	{
		// The score stops at 0: a subtract event at 0 is consumed but changes nothing.
		if (m_iPlayerScore > 0)
			--m_iPlayerScore;
	}
	else if (!Q_strcasecmp(name, reset))
		m_iPlayerScore = m_iOpponentScore = 0;
	else
		return false;
	return true;
}

// Setup for a game no event started, such as one from a console command. It fills the same view,
// range and FOV fields as ReadStart.
void CQVThrowMinigame::StartAtPlayer()
{
	Vector origin;
	if (!CQVSchemeServices::Get().GetLocalPlayerOrigin(origin))
		origin = Vector(0, 0, 0);
	m_vecOrigin = origin + Vector(0, 0, 125);
	m_Aim.view = QAngle(0, 0, 0);
	m_flFOV = 90.0f;
	m_Aim.m_flPitchRange = 90.0f;
	m_Aim.m_flYawRange = 360.0f;
	m_Aim.m_flRollRange = 0.0f;
	// Drops the name an earlier game left, so that this game's end does not fire QV_EndMinigame
	// for that trigger.
	m_TriggerName.clear();
}

void CQVThrowMinigame::TakeCrossHair()
{
	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return;
	// Set only once there is a surface, so PaintAimAndMeter tries again on a later paint if this
	// call came too early.
	m_bCrossHairTaken = true;
	m_iCrossHairTexture = QVBindTexture("UI/CrossHair");
	if (m_iCrossHairTexture >= 0)
		surface->GetTextureSize(m_iCrossHairTexture, m_iCrossHairWide, m_iCrossHairTall);
	// The crosshair is drawn at half its texture size: a 64 x 64 texture covers 32 x 32 pixels.
	m_iCrossHairWide /= 2;
	m_iCrossHairTall /= 2;
}

void CQVThrowMinigame::BeginGame(const char* helpText)
{
	// A throw still pending from a game left before its command goes out with this game's first.
	m_Meter = QVChargeMeter();
	m_Aim.Start();
	input->SetThirdPerson(false);
	m_pSpaceBar = CQVSchemeServices::Get().FindKey("in_spacebar");
	m_pHelp = FindMinigameHelp();
	if (m_pHelp)
		m_pHelp->Begin(helpText, kFooter);
	// While the help is up, presses start no charge. The release that closes it begins play.
	m_bHelpShown = true;
	m_bRunning = true;
	// Zero means no end is scheduled; OnPaint or AddMoveFromKeys sets it when the darts or the
	// time run out.
	m_flEndTime = 0.0f;
	// Without this the first paint would step the meter by all the time since the last game's
	// final paint.
	m_flLastPaint = Now();
}

void CQVThrowMinigame::LeaveGame()
{
	// Cleared on the way out so that a later start from the console sets itself up at the player
	// instead of reusing this event's spot.
	m_bStartedByEvent = false;
	input->ClearCameraOverride();
	if (!m_TriggerName.empty())
		QVFireEndMinigame(m_TriggerName, -1);
	input->SetThirdPerson(true);
	m_bRunning = false;
}

// Mouse movement turns the aim, not the player. Positive x lowers the yaw and positive y raises
// the pitch, each scaled by its mouse convar, and the camera override then follows the new aim.
void CQVThrowMinigame::SetInputContext(float x, float y)
{
	CQVInputState::SetInputContext(x, y);
	m_Aim.Move(-x * m_yaw.GetFloat(), y * m_pitch.GetFloat());
	UpdateView();
}

void CQVThrowMinigame::UpdateView()
{
	input->SetCameraOverride(m_vecOrigin.x, m_vecOrigin.y, m_vecOrigin.z, m_Aim.view.x, m_Aim.view.y, m_Aim.view.z,
							 m_flFOV);
}

// Turns a pending release into exactly one throw: the button bit and strength go into this command
// and the flag is cleared. The origin and aim go out with every command, throw or not.
void CQVThrowMinigame::AddThrow(CUserCmd* cmd, QAngle& viewAngles, int button)
{
	if (m_bThrowPending)
	{
		cmd->buttons |= button;
		cmd->throwStrength = QVThrowForce(m_Meter.m_flCharge);
		m_bThrowPending = false;
		// Zeroed only after the strength was taken from it; the other way round each throw would
		// go out with the force of an empty meter.
		m_Meter.m_flCharge = 0.0f;
		m_Meter.m_bCharging = false;
	}
	cmd->throwOrigin = m_vecOrigin;
	viewAngles = m_Aim.view;
}

bool CQVThrowMinigame::CheckForfeit()
{
	// FindKey may have found nothing, in which case forfeiting is not possible. Any nonzero key
	// state counts as pressed.
	if (!m_pSpaceBar || static_cast<int>(CQVSchemeServices::Get().KeyState(m_pSpaceBar)) == 0)
		return false;
	if (!m_TriggerName.empty())
		QVFireEndMinigame(m_TriggerName, 3);
	GetUIController()->ResetInputState();
	return true;
}

// Callers check m_bRunning first and it is cleared here, so a game finishes once even though they
// run again each frame or command.
void CQVThrowMinigame::Finish()
{
	// The player must be strictly ahead to win: 6 against 5 sends 2, while a 5 to 5 tie sends 3.
	if (!m_TriggerName.empty())
		QVFireEndMinigame(m_TriggerName, m_iPlayerScore > m_iOpponentScore ? 2 : 3);
	m_bRunning = false;
	GetUIController()->ResetInputState();
}

void CQVThrowMinigame::PaintAimAndMeter()
{
	const float now = Now();
	// The charge advances by the time between paints. It is stepped before the surface check, so
	// it keeps time even when nothing can be drawn.
	m_Meter.Step(now - m_flLastPaint);
	m_flLastPaint = now;

	panex::ISurface* surface = panex::GetSurface();
	if (!surface)
		return;
	// Bound on the first paint that has a surface. An index that stays negative is tried again on
	// the next one.
	if (m_iTitleTexture < 0)
	{
		m_iTitleTexture = QVBindTexture(m_pTitleFile);
		m_iMeterTexture = QVBindTexture("UI/trashball/meter.vtf");
	}
	if (!m_bCrossHairTaken)
		TakeCrossHair();
	int sw = 640, sh = 480;
	surface->GetScreenSize(sw, sh);
	// Positions stretch with each screen axis, while sizes below use Prop. On a screen 1280 wide,
	// x(320) is 640.
	auto x = [sw](float units) { return static_cast<int>(units * sw / 640.0f); };
	auto y = [sh](float units) { return static_cast<int>(units * sh / 480.0f); };

	surface->SetDrawColor(255, 255, 255, 255);
	if (!m_bHelpShown)
	{
		surface->SetTexture(m_iCrossHairTexture);
		const int cx = x(320) - m_iCrossHairWide / 2, cy = y(240) - m_iCrossHairTall / 2;
		surface->DrawTexturedRect(cx, cy, cx + m_iCrossHairWide, cy + m_iCrossHairTall);
	}
	surface->SetTexture(m_iTitleTexture);
	surface->DrawTexturedRect(0, 0, Prop(320), Prop(320));

	const int left = x(540), top = y(170);
	// The bar grows upward from unit 402 to unit 202. On a screen 960 high that is pixel 804 up to
	// 404, so a charge of 0.5 puts its top at 604.
	const int bottom = y(170 + 232), full = y(170 + 32);
	const float charge = m_Meter.m_flCharge;
	int red, green;
	QVChargeColour(charge, red, green);
	surface->SetDrawColor(red, green, 0, 200);
	surface->FillRect(left + Prop(34), static_cast<int>(std::lround(bottom - charge * (bottom - full))), left + Prop(57),
					  bottom);
	surface->SetDrawColor(255, 255, 255, 255);
	surface->SetTexture(m_iMeterTexture);
	// Drawn after the bar so the meter's frame lies over it. The last four numbers pick just the
	// upper left part of the texture.
	surface->DrawTexturedSubRect(left, top, left + Prop(97), top + Prop(266), 0.0f, 0.0f, 0.302734375f,
								 0.830078125f);
}

// --- darts ----------------------------------------------------------------------------------------

namespace
{
const char* const kDartEvents[4] = {"QV_DartMiniGameEvent", "QV_DartsAddScore", "QV_DartsSubtractScore",
									"QV_DartsResetScore"};
const char* const kTrashEvents[4] = {"QV_TrashMiniGameEvent", "QV_TrashAddScore", "QV_TrashSubtractScore",
									 "QV_TrashResetScore"};
} // namespace

CQVDartMinigame::CQVDartMinigame() : CQVThrowMinigame("UI/voodoodarts/title.vtf", kDartEvents) {}

void CQVDartMinigame::FireGameEvent(IGameEvent* event)
{
	// ReadScore runs first and the test short-circuits, so a score event changes the score and
	// never restarts the game.
	if (ReadScore(event, "QV_DartsAddScore", "QV_DartsSubtractScore", "QV_DartsResetScore") ||
		Q_strcasecmp(event->GetName(), "QV_DartMiniGameEvent") != 0)
		return;
	ReadStart(event);
	m_vecTempViewOrigin = Vector(event->GetFloat("TempViewOriginX"), event->GetFloat("TempViewOriginY"),
								 event->GetFloat("TempViewOriginZ"));
	m_angTempView = QAngle(event->GetFloat("TempViewAngleP"), event->GetFloat("TempViewAngleY"),
						   event->GetFloat("TempViewAngleR"));
	m_flTempViewFOV = event->GetFloat("TempViewFOV");
	if (m_flTempViewFOV == 0.0f)
		m_flTempViewFOV = 90.0f;
	// Far enough off to hold the intro view for as long as the help is read. The release that
	// closes the help shortens it to 3 seconds.
	m_flTempViewUntil = Now() + 10000.0f;
	m_iDartsLeft = event->GetInt("Limit");
	GetUIController()->SwitchState("dart_minigame");
}

void CQVDartMinigame::Enter()
{
	// The console's game keeps the scores the last game left.
	if (!m_bStartedByEvent)
	{
		StartAtPlayer();
		m_iDartsLeft = 0;
	}
	BeginGame("Throw darts and hit the effigies of your co-workers to rack up points.\nBut don't hit yourself!!\n"
			  "Hold down the left mouse button to \"charge up,\"\nthen release the button to throw.\n"
			  "The longer you hold down the button, the harder the throw.\n%yPress the mouse button to begin.");
	// Covers the console start and a start event whose Limit is missing, zero or negative.
	if (m_iDartsLeft < 1)
		m_iDartsLeft = 10;
}

void CQVDartMinigame::Exit() { LeaveGame(); }

// During the intro the camera stays on the event's temporary view, though mouse movement still
// turns the aim underneath. Afterwards the base class shows the aim.
void CQVDartMinigame::UpdateView()
{
	if (InIntroView())
		input->SetCameraOverride(m_vecTempViewOrigin.x, m_vecTempViewOrigin.y, m_vecTempViewOrigin.z, m_angTempView.x,
								 m_angTempView.y, m_angTempView.z, m_flTempViewFOV);
	else
		CQVThrowMinigame::UpdateView();
}

void CQVDartMinigame::OnMousePressed(int code)
{
	if (code == 0 && !m_bHelpShown && m_iDartsLeft > 0 && !InIntroView())
		m_Meter.Begin();
}

void CQVDartMinigame::OnMouseReleased(int code)
{
	if (code != 0)
		return;
	if (m_bHelpShown)
	{
		m_bHelpShown = false;
		if (m_pHelp)
			m_pHelp->SetHelpShown(false);
		// The intro view stays 3 more seconds after the help closes. Presses and releases are
		// ignored until it ends.
		m_flTempViewUntil = Now() + 3.0f;
	}
	else if (m_iDartsLeft > 0 && !InIntroView())
		m_bThrowPending = true;
}

void CQVDartMinigame::AddMoveFromKeys(CUserCmd* cmd, QAngle& viewAngles)
{
	// Must come before AddThrow, which clears the flag. Done after it, no dart would be counted
	// and no sound played.
	if (m_bThrowPending)
	{
		--m_iDartsLeft;
		if (panex::ISurface* surface = panex::GetSurface())
			surface->PlaySound("officesfx/dart_throw.wav");
	}
	AddThrow(cmd, viewAngles, BUTTON_DART_THROW);
	CheckForfeit();
}

void CQVDartMinigame::OnPaint()
{
	if (m_pHelp)
	{
		char text[256];
		snprintf(text, sizeof(text), "Score: %d\nMr. Quillam's Score: %d\nDarts Left: %d", m_iPlayerScore,
				 m_iOpponentScore, m_iDartsLeft);
		m_pHelp->SetScoreText(text);
		m_pHelp->DrawHelp();
	}
	PaintAimAndMeter();
	const float now = Now();
	// Scheduled once, when the last dart has left. Score events that arrive during the 3 seconds
	// still count, since Finish compares the scores only at the end.
	if (m_iDartsLeft <= 0 && m_flEndTime == 0.0f)
		m_flEndTime = now + 3.0f;
	if (m_flEndTime != 0.0f && now >= m_flEndTime && m_bRunning)
		Finish();
}

// --- trashball ------------------------------------------------------------------------------------

CQVTrashMinigame::CQVTrashMinigame() : CQVThrowMinigame("UI/trashball/title.vtf", kTrashEvents) { TakeCrossHair(); }

void CQVTrashMinigame::FireGameEvent(IGameEvent* event)
{
	if (ReadScore(event, "QV_TrashAddScore", "QV_TrashSubtractScore", "QV_TrashResetScore") ||
		Q_strcasecmp(event->GetName(), "QV_TrashMiniGameEvent") != 0)
		return;
	ReadStart(event);
	// Here Limit is the playing time in seconds, where darts reads the same key as a number of
	// darts.
	m_flTimeLeft = static_cast<float>(event->GetInt("Limit"));
	GetUIController()->SwitchState("trash_minigame");
}

void CQVTrashMinigame::Enter()
{
	if (!m_bStartedByEvent)
	{
		StartAtPlayer();
		m_flLastTimerUpdate = Now();
		m_flTimeLeft = 0.0f;
	}
	BeginGame("Beat Vusk's score!!\nHold down the left mouse button to \"charge up,\"\n"
			  "then release the button to throw.\nThe longer you hold down the button, the harder the throw.\n"
			  "%yPress the mouse button to begin.");
	// The clock starts from now, so time spent before entering is not taken off the first frame.
	m_flLastTimerUpdate = Now();
	if (m_flTimeLeft < 1.0f)
		m_flTimeLeft = 30.0f;
}

void CQVTrashMinigame::Exit() { LeaveGame(); }

void CQVTrashMinigame::OnMousePressed(int code)
{
	if (code == 0 && !m_bHelpShown && m_flTimeLeft >= 1.0f)
		m_Meter.Begin();
}

void CQVTrashMinigame::OnMouseReleased(int code)
{
	// A charge begun with 1.5 seconds left and released at 0.8 is not thrown: the release is
	// checked against the clock as well as the press.
	if (code != 0 || m_flTimeLeft <= 1.0f)
		return;
	if (m_bHelpShown)
	{
		m_bHelpShown = false;
		if (m_pHelp)
			m_pHelp->SetHelpShown(false);
	}
	else
		m_bThrowPending = true;
}

void CQVTrashMinigame::AddMoveFromKeys(CUserCmd* cmd, QAngle& viewAngles)
{
	AddThrow(cmd, viewAngles, BUTTON_TRASH_THROW);
	CheckForfeit();
	// The clock itself runs in OnPaint; this only notices that it reached zero, waits 3 seconds
	// for late score events and then finishes.
	const float now = Now();
	if (m_flTimeLeft <= 0.0f && m_flEndTime == 0.0f)
		m_flEndTime = now + 3.0f;
	if (m_flEndTime != 0.0f && now >= m_flEndTime && m_bRunning && m_flTimeLeft <= 0.0f)
		Finish();
}

// Picks the format by the digits needed: 125 seconds gives 2:05, 75 gives 1:15. Below ten seconds
// with no minutes left, 9.5 gives 0:09 with a %r mark before it; the doubled percent keeps
// snprintf from reading the mark as a conversion.
std::string CQVTrashMinigame::ScoreText(int player, int opponent, float timeLeft)
{
	const int minutes = static_cast<int>(timeLeft * 0.016666668f);
	const int seconds = static_cast<int>(std::fmod(timeLeft, 60.0f));
	const char* format = seconds > 9	? "Score: %d\nVusk's Score: %d\nTime Left: %d:%d"
						 : minutes != 0 ? "Score: %d\nVusk's Score: %d\nTime Left: %d:0%d"
										: "Score: %d\nVusk's Score: %d\nTime Left: %%r %d:0%d";
	char text[256];
	snprintf(text, sizeof(text), format, player, opponent, minutes, seconds);
	return text;
}

void CQVTrashMinigame::OnPaint()
{
	const float now = Now();
	if (!m_bHelpShown)
		m_flTimeLeft -= now - m_flLastTimerUpdate;
	// Updated even while the help stops the clock. Otherwise the whole time spent reading would be
	// taken off in the first frame after it closes.
	m_flLastTimerUpdate = now;
	if (m_flTimeLeft <= 0.0f)
		m_flTimeLeft = 0.0f;
	if (m_pHelp)
	{
		m_pHelp->SetScoreText(ScoreText(m_iPlayerScore, m_iOpponentScore, m_flTimeLeft).c_str());
		m_pHelp->DrawHelp();
	}
	PaintAimAndMeter();
}

CQVDartMinigame& DartMinigame()
{
	// Built on the first call, not during static initialisation, because the constructor already
	// needs the listener manager. Each later call returns the same game.
	static CQVDartMinigame s_Game;
	return s_Game;
}

CQVTrashMinigame& TrashMinigame()
{
	static CQVTrashMinigame s_Game;
	return s_Game;
}
