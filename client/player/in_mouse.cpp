// The mouse: captured while the game has it, its motion from the window centre
// filtered and scaled into the input state's deltas, its buttons into key
// events, and the system's acceleration parameters held while captured.
#include <cmath>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/client_util.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/hud/hud.h"
#include "client/panex/clientpanex.h"
#include "client/panex/toolkit.h"
#include "client/player/input.h"
#include "client/view/clientmode.h"
#include "client/view/iviewrender.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/panex/isurface.h"
#include "platform/quenlib/commandline.h"
#include "platform/windows/windows_input.h"

// Measures mouse motion as the cursor's offset from the window centre and hands it on scaled,
// while button changes become key events. AccumulateMouse adds up offsets and recentres the
// cursor; MouseMove takes the sum, filters and scales it, lets the client mode alter it and gives
// it to the UI controller. ActivateMouse and DeactivateMouse bracket the capture, and the system's
// mouse parameters are replaced only between them. Most steps do nothing until Init_Mouse has run
// without "-nomouse".
extern ConVar cl_mouselook;

// The minigames aim with the same factors.
ConVar m_yaw("m_yaw", "0.022", 0, "Mouse yaw factor.");
// In this file the two factors are applied only when m_customaccel is 2.
ConVar m_pitch("m_pitch", "0.022", 0, "Mouse pitch factor.");

namespace
{
ConVar sensitivity("sensitivity", "3", 0, "Mouse sensitivity.", true, 0.0001f, false, 0.0f);
ConVar m_filter("m_filter", "0", 0, "Mouse filtering (set this to 1 to average the mouse over 2 frames).");
ConVar m_side("m_side", "0.8", 0, "Mouse side factor.");
ConVar m_forward("m_forward", "1", 0, "Mouse forward factor.");
ConVar m_customaccel("m_customaccel", "0", 0,
					 "Custom mouse acceleration (0 disable, 1 to enable, 2 enable with separate yaw/pitch rescale).\n"
					 "Formula: mousesensitivity = ( rawmousedelta^m_customaccel_exponent ) * m_customaccel_scale + "
					 "sensitivity\nIf mode is 2, then x and y sensitivity are scaled by m_pitch and m_yaw "
					 "respectively.",
					 true, 0.0f, false, 0.0f);
ConVar m_customaccel_scale("m_customaccel_scale", "0.04", 0, "Custom mouse acceleration value.", true, 0.0f, false,
						   0.0f);
ConVar m_customaccel_max("m_customaccel_max", "0", 0, "Max mouse move scale factor, 0 for no limit");
ConVar m_customaccel_exponent("m_customaccel_exponent", "1", 0,
							  "Mouse move is raised to this power before being scaled by scale factor.");
ConVar m_mouseaccel1("m_mouseaccel1", "0", 0, "Windows mouse acceleration initial threshold (2x movement).", true,
					 0.0f, false, 0.0f);
ConVar m_mouseaccel2("m_mouseaccel2", "0", 0, "Windows mouse acceleration secondary threshold (4x movement).", true,
					 0.0f, false, 0.0f);
ConVar m_mousespeed("m_mousespeed", "1", 0, "Windows mouse speed factor (range 1 to 20).", true, 1.0f, true, 20.0f);
ConVar cl_mouseenable("cl_mouseenable", "1", 0);

// The arrow cursor, put back when the game lets the mouse go.
constexpr panex::HCursor kArrowCursor = 2;

// Index order shared by the original, new and check arrays and by the table in
// CheckMouseParameters; they have to change together.
enum MouseParam
{
	MOUSE_ACCEL_THRESHHOLD1 = 0,
	MOUSE_ACCEL_THRESHHOLD2,
	MOUSE_SPEED_FACTOR,
	NUM_MOUSE_PARAMS
};

bool HasParm(const char* name) { return CommandLine() && CommandLine()->CheckParm(name) != nullptr; }

// True while the UI controller wants the mouse and the game menu is not up. It lets motion through
// even when the cursor state alone would stop it.
bool ViewSteeredByState()
{
	return GetUIController()->CapturesMouse() && !(engine && engine->IsGameMenuVisible());
}
} // namespace

void CInput::Init_Mouse()
{
	// Returning here leaves m_fMouseInitialized unset, and capture, accumulation and button events
	// all test it.
	if (HasParm("-nomouse"))
		return;
	m_flPreviousMouseX = m_flPreviousMouseY = 0.0f;
	m_fMouseInitialized = true;
	m_fMouseParmsValid = false;
	m_fRestoreSPI = false;
	for (bool& check : m_rgCheckMouseParam)
		check = false;
	// Without this switch the parameters stay marked invalid, and the system's mouse settings are
	// never written.
	if (HasParm("-useforcedmparms"))
	{
		m_fMouseParmsValid = WinGetMouseParameters(m_rgOrigMouseParms);
		if (m_fMouseParmsValid)
		{
			// Parameters are written as a set, so one that must not be forced is filled with the
			// system's own value. A forced one is marked instead, and CheckMouseParameters copies
			// its console variable.
			if (HasParm("-noforcemspd"))
				m_rgNewMouseParms[MOUSE_SPEED_FACTOR] = m_rgOrigMouseParms[MOUSE_SPEED_FACTOR];
			else
				m_rgCheckMouseParam[MOUSE_SPEED_FACTOR] = true;
			if (HasParm("-noforcemaccel"))
			{
				m_rgNewMouseParms[MOUSE_ACCEL_THRESHHOLD1] = m_rgOrigMouseParms[MOUSE_ACCEL_THRESHHOLD1];
				m_rgNewMouseParms[MOUSE_ACCEL_THRESHHOLD2] = m_rgOrigMouseParms[MOUSE_ACCEL_THRESHHOLD2];
			}
			else
			{
				m_rgCheckMouseParam[MOUSE_ACCEL_THRESHHOLD1] = true;
				m_rgCheckMouseParam[MOUSE_ACCEL_THRESHHOLD2] = true;
			}
		}
	}
	m_nMouseButtons = 5;
}

// Without a surface the cursor counts as hidden, and below likewise as unlocked.
bool CInput::GuiShowsCursor() const
{
	panex::ISurface* surface = panex::GetSurface();
	return surface && surface->IsCursorVisible();
}

bool CInput::GuiLocksCursor() const
{
	panex::ISurface* surface = panex::GetSurface();
	return surface && surface->IsCursorLocked();
}

void CInput::GetMousePos(int& x, int& y) const { GetPanexCursorPos(x, y); }

void CInput::SetMousePos(int x, int y) { SetPanexCursorPos(x, y); }

void CInput::ActivateMouse()
{
	if (m_fMouseActive || !m_fMouseInitialized)
		return;
	// Remembers whether the write succeeded, because DeactivateMouse puts the original values back
	// only in that case.
	if (m_fMouseParmsValid)
		m_fRestoreSPI = WinSetMouseParameters(m_rgNewMouseParms);
	m_fMouseActive = true;
	// Centred on capture, so the distance the cursor travelled before it is not taken for motion.
	ResetMouse();
	m_flAccumulatedMouseX = m_flAccumulatedMouseY = 0.0f;
}

void CInput::DeactivateMouse()
{
	if (!m_fMouseActive || !m_fMouseInitialized)
		return;
	if (m_fRestoreSPI)
		WinSetMouseParameters(m_rgOrigMouseParms);
	m_fMouseActive = false;
	if (panex::ISurface* surface = panex::GetSurface())
		surface->SetCursor(kArrowCursor);
	// Motion not yet consumed is dropped, or it would be applied at the next capture.
	m_flAccumulatedMouseX = m_flAccumulatedMouseY = 0.0f;
}

void CInput::ResetMouse()
{
	int wide = 0, tall = 0;
	if (engine)
		engine->GetScreenSize(wide, tall);
	// The halves are rounded exactly as in AccumulateMouse. A width of 1365 gives 682 in both, so
	// a resting mouse measures 0.
	SetMousePos(wide >> 1, tall >> 1);
}

// May run several times between commands, since offsets add up until MouseMove takes them. In a
// 1920 by 1080 window, a cursor at 970, 535 adds 10 and -5.
void CInput::AccumulateMouse()
{
	if (!m_fMouseInitialized || !cl_mouseenable.GetBool() || !cl_mouselook.GetBool())
		return;
	if (!((!m_fCameraInterceptingMouse && GuiLocksCursor()) || ViewSteeredByState()))
		return;
	int wide = 0, tall = 0;
	if (engine)
		engine->GetScreenSize(wide, tall);
	int x = 0, y = 0;
	GetMousePos(x, y);
	m_flAccumulatedMouseX += static_cast<float>(x - (wide >> 1));
	m_flAccumulatedMouseY += static_cast<float>(y - (tall >> 1));
	// Recentring right after the measurement keeps the same offset from being counted again, and
	// keeps the cursor off the window's edge.
	ResetMouse();
}

// Events come from comparing the new button mask with the last one. Going from 0 to 4 finds bit 2
// new, tells the controller and sends code 243 as pressed.
void CInput::MouseEvent(int mouseButtons, bool down)
{
	if (!m_fMouseInitialized)
		return;
	QVUIControllerHandle* controller = GetUIController();
	for (int i = 0; i < m_nMouseButtons; ++i)
	{
		// While the cursor shows, the toolkit takes the first two buttons' clicks.
		if (i < 2 && (m_fCameraInterceptingMouse || GuiShowsCursor()))
			continue;
		const int bit = 1 << i;
		const bool now = (mouseButtons & bit) != 0;
		const bool before = (m_nMouseOldButtons & bit) != 0;
		if (now && !before)
		{
			controller->OnMousePressedInState(i);
			if (engine)
				engine->Key_Event(241 + i, true);
		}
		else if (!now && before)
		{
			controller->OnMouseReleasedInState(i);
			if (engine)
				engine->Key_Event(241 + i, false);
		}
	}
	// Stored even for buttons skipped above, so a click begun on a visible cursor and still held
	// when it hides is not taken for a new press.
	m_nMouseOldButtons = mouseButtons;
}

void CInput::ClearStates()
{
	if (!m_fMouseActive)
		return;
	m_flAccumulatedMouseX = m_flAccumulatedMouseY = 0.0f;
	// With the old mask empty, a button still held counts as a new press at the next event.
	m_nMouseOldButtons = 0;
}

// Follows console changes during capture, and only if the last write of the parameters succeeded.
void CInput::CheckMouseParameters()
{
	if (!m_fMouseActive || !m_fMouseInitialized || !m_fMouseParmsValid || !m_fRestoreSPI)
		return;
	static const struct
	{
		const char* name;
		ConVar* var;
	} kParams[NUM_MOUSE_PARAMS] = {
		{"m_mouseaccel1", &m_mouseaccel1}, {"m_mouseaccel2", &m_mouseaccel2}, {"m_mousespeed", &m_mousespeed}};
	bool changed = false;
	for (int i = 0; i < NUM_MOUSE_PARAMS; ++i)
	{
		if (!m_rgCheckMouseParam[i])
			continue;
		int value = kParams[i].var->GetInt();
		if (value == m_rgNewMouseParms[i])
			continue;
		changed = true;
		m_rgNewMouseParms[i] = value;
		char message[256];
		snprintf(message, sizeof(message), "Mouse parameter '%s' set to %i\n", kParams[i].name, value);
		DevMsg("%s", message);
	}
	// One write carries all changed values, and an unchanged set costs no system call.
	if (changed)
		m_fRestoreSPI = WinSetMouseParameters(m_rgNewMouseParms);
}

void CInput::ScaleMouse(float& x, float& y)
{
	// A nonzero HUD sensitivity replaces the player's setting rather than multiplying it.
	float base = gHUD.m_flMouseSensitivity != 0.0f ? gHUD.m_flMouseSensitivity : sensitivity.GetFloat();
	if (m_customaccel.GetInt() == 0)
	{
		x *= base;
		y *= base;
		return;
	}
	float distance = std::sqrt(x * x + y * y);
	// The factor grows with the length of the motion and is the same for both axes, so direction
	// is kept. With m_customaccel at 1 and the other defaults, a motion of 3, 4 has length 5 and
	// factor 5 * 0.04 + 3 = 3.2, giving 9.6 and 12.8.
	float factor = std::pow(distance, m_customaccel_exponent.GetFloat()) * m_customaccel_scale.GetFloat() + base;
	// No motion under a negative exponent is an infinite factor; the motion is none either way.
	if (!std::isfinite(factor))
		factor = base;
	float limit = m_customaccel_max.GetFloat();
	// The cap covers the whole factor, base sensitivity included. Zero means no cap.
	if (limit > 0.0001f && factor > limit)
		factor = limit;
	x *= factor;
	y *= factor;
	if (m_customaccel.GetInt() == 2)
	{
		x *= m_yaw.GetFloat();
		y *= m_pitch.GetFloat();
	}
}

void CInput::MouseMove(CUserCmd* cmd)
{
	QAngle viewAngles;
	if (engine)
		engine->GetViewAngles(viewAngles);
	// Done before the early return below, so parameter changes are noticed even while the cursor
	// is showing.
	CheckMouseParameters();
	// The mouse aims the pitch now; it does not drift back to level under it.
	if (view)
		view->StopPitchDrift();
	if (!((!m_fCameraInterceptingMouse && !GuiShowsCursor()) || ViewSteeredByState()))
		return;

	// Picks up what moved since the last accumulation, so this command includes the newest motion.
	AccumulateMouse();
	float x = m_flAccumulatedMouseX;
	float y = m_flAccumulatedMouseY;
	m_flAccumulatedMouseX = m_flAccumulatedMouseY = 0.0f;

	if (m_filter.GetBool())
	{
		// Averages with the previous raw motion, not the filtered one, so a jolt lasts exactly two
		// commands: 10 followed by 0 and 0 gives 5, 5, 0.
		float filteredX = (x + m_flPreviousMouseX) * 0.5f;
		float filteredY = (y + m_flPreviousMouseY) * 0.5f;
		m_flPreviousMouseX = x;
		m_flPreviousMouseY = y;
		x = filteredX;
		y = filteredY;
	}
	else
	{
		// Kept up to date with the filter off too, so switching it on does not average in an old
		// motion.
		m_flPreviousMouseX = x;
		m_flPreviousMouseY = y;
	}

	ScaleMouse(x, y);
	// The client mode gets pointers and may change the motion; it has to run before the controller
	// receives it.
	if (g_pClientMode)
		g_pClientMode->OverrideMouseInput(&x, &y);
	GetUIController()->SetInputContext(x, y);
	ResetMouse();
	// Writes back the angles read at the top. The motion itself reaches the view only through the
	// controller, and any angles set in the engine in between are overwritten.
	if (engine)
		engine->SetViewAngles(viewAngles);
}

// While the cursor is hidden the outputs are left untouched, so callers must set them beforehand.
// Any pointer may be null.
void CInput::GetFullscreenMousePos(int* x, int* y, int* unclampedX, int* unclampedY)
{
	if (!GuiShowsCursor())
		return;
	int wide = 0, tall = 0;
	if (engine)
		engine->GetScreenSize(wide, tall);
	int cx = 0, cy = 0;
	GetMousePos(cx, cy);
	// Moves the origin from the window's centre to the HUD screen's centre without scaling. With a
	// window 1920 wide and a screen 1280 wide, 1000 becomes 1000 - 960 + 640 = 680.
	cx = cx - wide / 2 + ScreenWidth() / 2;
	cy = cy - tall / 2 + ScreenHeight() / 2;
	if (unclampedX)
		*unclampedX = cx;
	if (unclampedY)
		*unclampedY = cy;
	// The clamp includes the far edge, so x can equal the screen width, one past the last pixel
	// column.
	if (x)
		*x = cx < 0 ? 0 : (cx > ScreenWidth() ? ScreenWidth() : cx);
	if (y)
		*y = cy < 0 ? 0 : (cy > ScreenHeight() ? ScreenHeight() : cy);
}

void CInput::SetFullscreenMousePos(int x, int y) { SetMousePos(x, y); }
