// Office golf: a top-down camera above the resting ball, a stroke aimed by
// dragging the cursor away from the screen's centre, and a marker towards the
// flag. The server simulates the ball; the client places it and sends strokes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "client/entry/engine_interfaces.h"
#include "client/game_layer/qv_golfball.h"
#include "client/game_layer/qv_minigamehelp.h"
#include "client/game_layer/qv_minigames.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/panex/toolkit.h"
#include "client/player/input.h"
#include "client/player/qv_inputschemes.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/game_events.h"
#include "platform/quenlib/qstrings.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"
#include "shared/entry/usercmd.h"

extern ConVar m_yaw;
extern ConVar m_pitch;

namespace
{
const char* const kGolfminigameListenerPrefix = "MINIGAME: ";
constexpr float kStrokeSettleSeconds = 1.0f;
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

// A square of the side centred at (cx, cy), turned by the angle in degrees, with the whole
// current texture on it.
void DrawTurnedQuad(panex::ISurface* surface, float cx, float cy, float side, float degrees)
{
	const float r = degrees * kDegreesToRadians;
	const float c = std::cos(r), s = std::sin(r), half = side / 2.0f;
	const float offsets[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
	const float coords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
	panex::SurfaceVertex corners[4];
	for (int i = 0; i < 4; ++i)
		corners[i] = {cx + offsets[i][0] * c - offsets[i][1] * s, cy + offsets[i][0] * s + offsets[i][1] * c,
					  coords[i][0], coords[i][1]};
	surface->DrawTexturedPolygon(4, corners);
}

int GolfminigameProp(int value)
{
	panex::IScheme* schemes = panex::GetSchemeManager();
	return schemes ? schemes->ScaleProportional(value) : value;
}

// Rotates (x, y) about the vertical axis by the angle in degrees.
Vector Turn(const Vector& v, float degrees)
{
	const float r = degrees * kDegreesToRadians;
	const float c = std::cos(r), s = std::sin(r);
	return Vector(v.x * c - v.y * s, v.x * s + v.y * c, v.z);
}

float WrapYaw(float yaw)
{
	yaw = std::fmod(yaw, 360.0f);
	if (yaw < 0.0f)
		yaw += 360.0f;
	return yaw >= 360.0f ? 0.0f : yaw;
}

const char* const kHelp =
	"To Play:\nHold down the left mouse button to aim your stroke.\nRelease the button to putt.\n"
	"The ball will be hit in the direction of the arrow.\n"
	"While putting, you can click and hold the right mouse button to look around.\n"
	"The mouse wheel will zoom in and out.\n%yPress the mouse button to begin.";
const char* const kGolfminigameFooter =
	"Hold down the left mouse button to aim your stroke.\nRelease the button to putt.\n"
	"The ball will be hit in the direction of the arrow.\nHold the right mouse button to look around with the mouse.\n"
	"The mouse wheel will zoom in and out.\nPress the spacebar to forfeit.";
} // namespace

CQVGolfMinigame::CQVGolfMinigame()
{
	m_iPanelMask = kQVPanelMinigameHelp;
	m_bPressesFirst = false;
	m_bMouseSteersView = false;
	for (const char* event : {"QV_GolfMiniGameEvent", "QV_GolfAddScore", "QV_GolfSubtractScore", "QV_GolfResetScore"})
		GetListenerManager()->AddListener(this, event, kGolfminigameListenerPrefix, true);
}

CQVGolfBall* CQVGolfMinigame::Ball() const
{
	return dynamic_cast<CQVGolfBall*>(ClientEntityList().GetBaseEntityFromHandle(m_pBall));
}

bool CQVGolfMinigame::BallAtRest() const
{
	CQVGolfBall* ball = Ball();
	return ball && ball->IsAsleep();
}

void CQVGolfMinigame::FireGameEvent(IGameEvent* event)
{
	const char* name = event->GetName();
	if (!Q_strcasecmp(name, "QV_GolfAddScore"))
		++m_iPlayerTotal;
	else if (!Q_strcasecmp(name, "QV_GolfSubtractScore"))
		m_iPlayerTotal = std::max(0, m_iPlayerTotal - 1);
	else if (!Q_strcasecmp(name, "QV_GolfResetScore"))
		m_iPlayerTotal = m_iOpponentTotal = m_iStrokeLimit = m_iStrokes = 0;
	else if (!Q_strcasecmp(name, "QV_GolfMiniGameEvent"))
	{
		m_bStartedByEvent = true;
		m_vecOrigin = Vector(event->GetFloat("OriginX"), event->GetFloat("OriginY"), event->GetFloat("OriginZ"));
		m_flFOV = event->GetFloat("FOV", 90.0f);
		if (m_flFOV == 0.0f)
			m_flFOV = 90.0f;
		m_TriggerName = event->GetString("TriggerName", "");
		m_iStrokeLimit = QVOpponentScore(event->GetInt("GoalScoreMin"), event->GetInt("GoalScoreMax"));
		m_iOpponentTotal += m_iStrokeLimit;
		m_vecFlag = Vector(event->GetFloat("FlagX"), event->GetFloat("FlagY"), event->GetFloat("FlagZ"));
		GetUIController()->SwitchState("golf_minigame");
	}
}

void CQVGolfMinigame::Enter()
{
	if (!m_bStartedByEvent)
	{
		Vector origin;
		if (!CQVSchemeServices::Get().GetLocalPlayerOrigin(origin))
			origin = Vector(0, 0, 0);
		m_vecOrigin = origin;
		m_flFOV = 90.0f;
		m_iStrokeLimit = 10;
		m_vecFlag = Vector(0, 0, 0);
		m_TriggerName.clear();
	}
	m_flCameraHeight = 125.0f;
	m_vecOrigin.z += 40.0f;
	m_vecCamera = m_vecOrigin;
	m_angBase = m_angView;
	m_pBall.Term();
	m_bFindBall = m_bAiming = m_bLooking = m_bStrokePending = m_bPlaceBall = m_bOutOfStrokes = false;
	m_iStrokes = 0;
	m_pSpaceBar = CQVSchemeServices::Get().FindKey("in_spacebar");
	m_pHelp = FindMinigameHelp();
	// The controls line comes when the ball rests.
	if (m_pHelp)
	{
		m_pHelp->Begin(kHelp, kGolfminigameFooter);
		m_pHelp->SetFooterShown(false);
	}
	m_bHelpShown = true;
	m_bRunning = true;
}

void CQVGolfMinigame::Exit()
{
	// The next hole's event may arrive while golf is current: the flag stays until the
	// console command clears it.
	input->ClearCameraOverride();
	if (!m_TriggerName.empty())
		QVFireEndMinigame(m_TriggerName, -1);
	input->SetThirdPerson(true);
	m_bRunning = false;
	// Left while the right button is held, the release never reaches this state.
	m_bMouseSteersView = false;
}

void CQVGolfMinigame::OnMousePressed(int code)
{
	if (code == 0)
	{
		if (!m_bHelpShown && BallAtRest() && !m_bLooking)
			m_bAiming = true;
	}
	else if (code == 1 && BallAtRest() && !m_bAiming)
	{
		m_bLooking = true;
		m_bMouseSteersView = true;
	}
}

Vector CQVGolfMinigame::StrokeFor(float x, float y, float screenWide, float screenTall, float savedYaw)
{
	return Turn(Vector(x - screenWide / 2.0f, screenTall / 2.0f - y, 0.0f), savedYaw + 90.0f);
}

void CQVGolfMinigame::OnMouseReleased(int code)
{
	if (code == 0)
	{
		if (m_bHelpShown)
		{
			m_bHelpShown = false;
			if (m_pHelp)
				m_pHelp->SetHelpShown(false);
			m_bPlaceBall = true;
			input->SetThirdPerson(false);
		}
		else if (m_bAiming)
		{
			int x = 0, y = 0, sw = 640, sh = 480;
			if (panex::GetInput())
				panex::GetInput()->GetCursorPos(x, y);
			if (panex::ISurface* surface = panex::GetSurface())
				surface->GetScreenSize(sw, sh);
			m_vecStroke = StrokeFor(static_cast<float>(x), static_cast<float>(y), static_cast<float>(sw),
									static_cast<float>(sh), m_flSavedYaw);
			m_bStrokePending = true;
		}
		m_bAiming = false;
	}
	else if (code == 1 && BallAtRest())
	{
		m_bLooking = false;
		m_bMouseSteersView = false;
	}
}

bool CQVGolfMinigame::IsModal(int wheelDelta)
{
	m_flCameraHeight = std::clamp(m_flCameraHeight - 10.0f * wheelDelta, 30.0f, 300.0f);
	return true;
}

void CQVGolfMinigame::SetInputContext(float x, float y)
{
	CQVInputState::SetInputContext(x, y);
	m_angView.y = WrapYaw(m_angView.y - x * m_yaw.GetFloat());
	m_angView.x = std::clamp(m_angView.x + y * m_pitch.GetFloat(), -90.0f, 90.0f);
}

void CQVGolfMinigame::AddMoveFromKeys(CUserCmd* cmd, QAngle&)
{
	if (m_bPlaceBall)
	{
		cmd->throwStrength = 0.0f;
		cmd->buttons |= BUTTON_GOLF_SWING;
		cmd->throwOrigin = m_vecOrigin;
		m_bPlaceBall = false;
		m_bFindBall = true;
	}
	if (m_bStrokePending)
	{
		cmd->buttons |= BUTTON_GOLF_STROKE;
		cmd->strikeVector = m_vecStroke;
		m_bStrokePending = false;
		++m_iPlayerTotal;
		++m_iStrokes;
		m_bRolledSinceStroke = false;
		m_flLastStrokeTime = engine ? engine->Time() : 0.0f;
		if (panex::ISurface* surface = panex::GetSurface())
			surface->PlaySound("officesfx/golf_stroke.wav");
		if (m_iStrokes == m_iStrokeLimit)
			m_bOutOfStrokes = true;
		return;
	}
	if (m_pSpaceBar && static_cast<int>(CQVSchemeServices::Get().KeyState(m_pSpaceBar)) != 0)
	{
		if (!m_TriggerName.empty())
		{
			QVFireEndMinigame(m_TriggerName, 3);
			m_iPlayerTotal = m_iOpponentTotal = m_iStrokeLimit = m_iStrokes = 0;
		}
		GetUIController()->ResetInputState();
	}
	CQVGolfBall* ball = Ball();
	if (ball && !ball->IsAsleep())
		m_bRolledSinceStroke = true;
	const bool strokeSettled =
		m_bRolledSinceStroke || (engine ? engine->Time() : 0.0f) >= m_flLastStrokeTime + kStrokeSettleSeconds;
	if (m_bOutOfStrokes && BallAtRest() && strokeSettled)
	{
		if (!m_TriggerName.empty())
			QVFireEndMinigame(m_TriggerName, 3);
		m_bRunning = false;
		GetUIController()->ResetInputState();
	}
}

void CQVGolfMinigame::OnPaint()
{
	if (m_pHelp)
	{
		char text[256];
		snprintf(text, sizeof(text), "Strokes Left: %d\nTotal: %d\nOrmund's Score: %d\nTotal: %d",
				 m_iStrokeLimit - m_iStrokes, m_iPlayerTotal, m_iStrokeLimit, m_iOpponentTotal);
		m_pHelp->SetScoreText(text);
		m_pHelp->DrawHelp();
	}
	CQVGolfBall* ball = Ball();
	// A ball just placed, or one we knew that the server has since removed, is looked for.
	if (!ball && (m_bFindBall || m_pBall.IsValid()))
	{
		m_pBall.Term();
		const auto& entities = ClientEntityList().BaseEntities();
		for (auto i = entities.Head(); i != entities.InvalidIndex(); i = entities.Next(i))
			if ((ball = dynamic_cast<CQVGolfBall*>(entities[i])) != nullptr)
			{
				m_pBall = ball->GetRefEHandle();
				break;
			}
	}
	panex::ISurface* surface = panex::GetSurface();
	int sw = 640, sh = 480;
	if (surface)
		surface->GetScreenSize(sw, sh);
	auto x = [sw](float units) { return static_cast<int>(units * sw / 640.0f); };
	auto y = [sh](float units) { return static_cast<int>(units * sh / 480.0f); };
	if (surface && m_iTitleTexture < 0)
	{
		m_iFlagTexture = QVBindTexture("UI/officegolf/flag.vtf");
		m_iArrowTexture = QVBindTexture("UI/officegolf/arrow.vtf");
		m_iTitleTexture = QVBindTexture("UI/officegolf/title.vtf");
	}
	if (ball)
	{
		m_bFindBall = false;
		if (!ball->IsAsleep())
			m_bRolledSinceStroke = true;
		const Vector origin = ball->GetAbsOrigin();
		if (ball->IsAsleep())
		{
			if (m_pHelp)
				m_pHelp->SetFooterShown(true);
			m_vecCamera = origin + Vector(0, 0, m_flCameraHeight);
			Vector toFlag = m_vecFlag - m_vecCamera;
			toFlag.z = m_flCameraHeight;
			toFlag = Turn(toFlag, 90.0f - m_angView.y);
			Vector f(toFlag.x, -toFlag.y, 0.0f);
			const float length = std::sqrt(f.x * f.x + f.y * f.y);
			if (length > 0.0f)
				f = Vector(f.x / length, f.y / length, 0.0f);
			m_vecFlagDirection = f;
			if (surface)
			{
				surface->SetDrawColor(255, 255, 255, 255);
				const int half = x(40) / 2, cx = x(320) + static_cast<int>(y(200) * f.x),
						  cy = y(240) + static_cast<int>(y(200) * f.y);
				surface->SetTexture(m_iFlagTexture);
				surface->DrawTexturedRect(cx - half, cy - half, cx + half, cy + half);
				// The arrow points along f.
				const int ax = x(320) + static_cast<int>(y(230) * f.x), ay = y(240) + static_cast<int>(y(230) * f.y);
				surface->SetTexture(m_iArrowTexture);
				DrawTurnedQuad(surface, static_cast<float>(ax), static_cast<float>(ay), static_cast<float>(x(20)),
							   std::atan2(f.y, f.x) * 57.32484f + 90.0f);
			}
		}
		else if (m_pHelp)
			m_pHelp->SetFooterShown(false);
		if (!m_bLooking)
		{
			Vector down = origin - m_vecCamera;
			QAngle angles;
			VectorToAngles(down, angles);
			m_angView.x = angles.x;
			if (!ball->IsAsleep())
				m_angView.y = angles.y;
		}
		if (!ball->IsAsleep() || m_bLooking)
			m_flSavedYaw = m_angView.y;
		else
			m_angView.y = m_flSavedYaw;
		input->SetCameraOverride(m_vecCamera.x, m_vecCamera.y, m_vecCamera.z, m_angView.x, m_angView.y, m_angView.z,
								 m_flFOV);
	}
	if (!surface)
		return;
	surface->SetDrawColor(255, 255, 255, 255);
	surface->SetTexture(m_iTitleTexture);
	surface->DrawTexturedRect(0, 0, GolfminigameProp(320), GolfminigameProp(320));
	if (m_bAiming)
	{
		int cursorX = 0, cursorY = 0;
		if (panex::GetInput())
			panex::GetInput()->GetCursorPos(cursorX, cursorY);
		const int cx = x(320), cy = y(240);
		surface->DrawLine(cx, cy, cursorX, cursorY);
		float dx = static_cast<float>(cx - cursorX), dy = static_cast<float>(cy - cursorY);
		const float length = std::sqrt(dx * dx + dy * dy);
		if (length > 0.0f)
		{
			dx /= length;
			dy /= length;
		}
		// The stroke goes opposite to the drag, and so does the arrow.
		const int ax = cx + static_cast<int>(y(40) * dx), ay = cy + static_cast<int>(y(40) * dy);
		surface->SetTexture(m_iArrowTexture);
		DrawTurnedQuad(surface, static_cast<float>(ax), static_cast<float>(ay), static_cast<float>(GolfminigameProp(20)),
					   std::atan2(dy, dx) * 57.32484f + 90.0f);
	}
}

CQVGolfMinigame& GolfMinigame()
{
	static CQVGolfMinigame s_Game;
	return s_Game;
}
