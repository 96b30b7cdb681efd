// The joystick: one multimedia device, its buttons and hat as key events, its
// axes as forward, side and turn input by a mapping from console variables.
#include <cmath>
#include <cstdlib>
#include <strings.h>

#include "brodel1/convar/convar.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/input.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/quenlib/commandline.h"
#include "platform/windows/windows_input.h"

// Polls one joystick and feeds it into movement, view angles and key events. Init_Joystick picks
// the device, and the first JoyStickMove has Joystick_Advanced build the axis map and the list of
// fields to query. Each successful poll lands in g_JoyInfo, from which JoyStickMove takes the axes
// and ControllerCommands the buttons and hat. ControllerCommands does no polling itself, so its
// events are as fresh as the last JoyStickMove.
extern ConVar joystick;
extern ConVar cl_forwardspeed;
extern ConVar cl_sidespeed;
extern ConVar cl_yawspeed;
extern ConVar cl_pitchdown;
extern ConVar cl_pitchup;

namespace
{
ConVar joy_name("joy_name", "joystick", 0);
ConVar joy_advanced("joy_advanced", "0", 0);
ConVar joy_advaxisx("joy_advaxisx", "0", 0);
ConVar joy_advaxisy("joy_advaxisy", "0", 0);
ConVar joy_advaxisz("joy_advaxisz", "0", 0);
ConVar joy_advaxisr("joy_advaxisr", "0", 0);
ConVar joy_advaxisu("joy_advaxisu", "0", 0);
ConVar joy_advaxisv("joy_advaxisv", "0", 0);
ConVar joy_forwardthreshold("joy_forwardthreshold", "0.15", 0);
ConVar joy_sidethreshold("joy_sidethreshold", "0.15", 0);
ConVar joy_pitchthreshold("joy_pitchthreshold", "0.15", 0);
ConVar joy_yawthreshold("joy_yawthreshold", "0.15", 0);
ConVar joy_forwardsensitivity("joy_forwardsensitivity", "-1", 0);
ConVar joy_sidesensitivity("joy_sidesensitivity", "-1", 0);
ConVar joy_pitchsensitivity("joy_pitchsensitivity", "1", 0);
ConVar joy_yawsensitivity("joy_yawsensitivity", "-1", 0);
ConVar joy_wingmanwarrier_centerhack("joy_wingmanwarrier_centerhack", "0", 0, "Wingman warrior centering hack.");
ConVar joy_wingmanwarrier_turnhack("joy_wingmanwarrier_turnhack", "0", 0, "Wingman warrior hack related to turn axes.");
ConVar joy_diagonalpov("joy_diagonalpov", "0", 0, "POV manipulator operates on diagonal axes, too.");

// The axis tables here and the positions in AxisPosition share one order, X, Y, Z, R, U, V.
// Changing one means changing all of them.
constexpr uint32_t kAxisFlags[6] = {WIN_JOY_RETURNX, WIN_JOY_RETURNY, WIN_JOY_RETURNZ,
									WIN_JOY_RETURNR, WIN_JOY_RETURNU, WIN_JOY_RETURNV};
constexpr uint32_t kAlwaysAsked = WIN_JOY_RETURNCENTERED | WIN_JOY_RETURNBUTTONS | WIN_JOY_RETURNPOV;
const char* const kAxisNames[6] = {"JOY_AXIS_X", "JOY_AXIS_Y", "JOY_AXIS_Z",
								   "JOY_AXIS_R", "JOY_AXIS_U", "JOY_AXIS_V"};
ConVar* const kAxisVars[6] = {&joy_advaxisx, &joy_advaxisy, &joy_advaxisz,
							  &joy_advaxisr, &joy_advaxisu, &joy_advaxisv};

// The position record every query fills.
WinJoyInfoEx g_JoyInfo;

// The button word holds 32 buttons; a device may claim more.
constexpr uint32_t kMaxJoystickButtons = 32;

uint32_t AxisPosition(const WinJoyInfoEx& info, int field)
{
	const uint32_t positions[6] = {info.xpos, info.ypos, info.zpos, info.rpos, info.upos, info.vpos};
	return positions[field];
}

// The hat's direction bits: up 0x1, right 0x2, down 0x4, left 0x8.
uint32_t HatBits(uint32_t pov)
{
	// The hat reports hundredths of a degree, so 4500 is up and right. With diagonals off that
	// gives no bits, and a thumb rolling from up to right releases up before it presses right.
	const bool diagonals = joy_diagonalpov.GetBool();
	switch (pov)
	{
	case 0:
		return 0x1;
	case 9000:
		return 0x2;
	case 18000:
		return 0x4;
	case 27000:
		return 0x8;
	case 4500:
		return diagonals ? 0x1 | 0x2 : 0;
	case 13500:
		return diagonals ? 0x2 | 0x4 : 0;
	case 22500:
		return diagonals ? 0x4 | 0x8 : 0;
	case 31500:
		return diagonals ? 0x8 | 0x1 : 0;
	default:
		return 0; // centred, or a direction between these
	}
}
} // namespace

void CInput::Init_Joystick()
{
	// Asks for all axes until Joystick_Advanced narrows the flags to the mapped ones.
	m_dwJoyFlags = kAlwaysAsked;
	for (uint32_t flag : kAxisFlags)
		m_dwJoyFlags |= flag;
	// Cleared first, so that each early return below leaves the joystick off.
	m_fJoystickAvailable = false;
	if (CommandLine() && CommandLine()->CheckParm("-nojoy"))
		return;
	if (WinJoyGetNumDevs() < 1)
	{
		DevMsg(1, "joystick not found -- driver not present\n");
		return;
	}
	bool found = false;
	for (uint32_t id = 0; id < WinJoyGetNumDevs() && !found; ++id)
	{
		WinJoyInfoEx query;
		// A cheap query, just to learn whether this id answers. The first one that does is used.
		query.flags = WIN_JOY_RETURNCENTERED;
		if (WinJoyGetPosEx(id, &query) == WIN_JOYERR_NOERROR)
		{
			m_nJoystickID = id;
			found = true;
		}
	}
	if (!found)
		return;
	WinJoyCaps caps;
	uint32_t result = WinJoyGetDevCaps(m_nJoystickID, &caps, sizeof(caps));
	if (result != WIN_JOYERR_NOERROR)
	{
		DevWarning(1, "joystick not found -- invalid joystick capabilities (%x)\n\n", result);
		return;
	}
	// Capped because ControllerCommands shifts a 32-bit one by the button index, and a shift by 32
	// or more is undefined.
	m_nJoystickButtons = caps.numButtons > kMaxJoystickButtons ? kMaxJoystickButtons : caps.numButtons;
	m_fJoystickHasPOVControl = (caps.caps & WIN_JOYCAPS_HASPOV) != 0;
	// Starting from nothing pressed, a button already held at the first poll is sent as a press.
	m_nJoystickOldButtons = 0;
	m_nJoystickOldPOVState = 0;
	Msg("joystick found\n");
	m_fJoystickAvailable = true;
	// Makes the next JoyStickMove rebuild the axis map from the console variables.
	m_fJoystickAdvancedInit = false;
}

// Rebuilds the map from scratch. JoyStickMove calls it only once per initialization, so a later
// change to a joy_advaxis variable takes effect when "joyadvancedupdate" runs this again.
void CInput::Joystick_Advanced()
{
	for (int i = 0; i < 6; ++i)
	{
		m_rgAxes[i].axisMap = AxisNada;
		m_rgAxes[i].relative = false;
		m_rgAxes[i].positionField = i;
	}
	if (joy_advanced.GetBool())
	{
		if (strcasecmp(joy_name.GetString(), "joystick") != 0)
			Msg("Using joystick '%s' configuration\n", joy_name.GetString());
		static const char* const kMapNames[] = {"", "Forward", "Look", "Side", "Turn"};
		for (int i = 0; i < 6; ++i)
		{
			int value = kAxisVars[i]->GetInt();
			// The low four bits choose the motion and 0x10 marks the axis relative. A setting of
			// 20 is 0x14: motion 4, printed as Turn, and relative.
			m_rgAxes[i].axisMap = value & 0x0F;
			m_rgAxes[i].relative = (value & 0x10) != 0;
			if (m_rgAxes[i].axisMap == AxisNada)
			{
				Msg("%s:  unmapped\n", kAxisNames[i]);
				continue;
			}
			// Four bits reach 15, past the end of the names, so larger values must not index the
			// table. JoyStickMove ignores such axes.
			const char* mapName = m_rgAxes[i].axisMap <= AxisTurn ? kMapNames[m_rgAxes[i].axisMap] : "Unknown";
			Msg("%s:  mapped to %s (%s)\n", kAxisNames[i], mapName, m_rgAxes[i].relative ? "relative" : "absolute");
		}
		Msg("Advanced Joystick settings initialized\n");
	}
	else
	{
		m_rgAxes[0].axisMap = AxisTurn;
		m_rgAxes[1].axisMap = AxisForward;
	}
	// Must follow the mapping, since only axes that ended up mapped are queried.
	m_dwJoyFlags = kAlwaysAsked;
	for (int i = 0; i < 6; ++i)
	{
		if (m_rgAxes[i].axisMap != AxisNada)
			m_dwJoyFlags |= kAxisFlags[i];
	}
}

void CInput::ControllerCommands()
{
	if (!m_fJoystickAvailable)
		return;
	// The buttons and hat of the last position query, the move's: a stick switched off by
	// "joystick" presses nothing.
	const uint32_t buttons = g_JoyInfo.buttons;
	// Set bits are the buttons that differ from the last call, so a button held across calls sends
	// one press and no repeats.
	const uint32_t changed = buttons ^ m_nJoystickOldButtons;
	for (uint32_t i = 0; i < m_nJoystickButtons; ++i)
	{
		const uint32_t bit = 1u << i;
		if (!(changed & bit) || !engine)
			continue;
		// The codes are not contiguous: index 3 gives 206, index 4 gives 211.
		const int code = i < 4 ? 203 + static_cast<int>(i) : 207 + static_cast<int>(i);
		engine->Key_Event(code, (buttons & bit) != 0);
	}
	m_nJoystickOldButtons = buttons;

	if (!m_fJoystickHasPOVControl)
		return;
	const uint32_t pov = HatBits(g_JoyInfo.pov);
	// Moving from up to right turns bits 1 into 2, so code 235 is released and then 236 pressed.
	// With diagonals on, up to up-right only adds 236.
	for (int i = 0; i < 4; ++i)
	{
		const uint32_t bit = 1u << i;
		if (((pov ^ m_nJoystickOldPOVState) & bit) && engine)
			engine->Key_Event(235 + i, (pov & bit) != 0);
	}
	m_nJoystickOldPOVState = pov;
}

void CInput::JoyStickMove(float frameTime, CUserCmd* cmd)
{
	// Runs before the availability check, so the map is built even when no stick is in use.
	if (!m_fJoystickAdvancedInit)
	{
		Joystick_Advanced();
		m_fJoystickAdvancedInit = true;
	}
	if (!m_fJoystickAvailable || !joystick.GetBool())
		return;
	g_JoyInfo = WinJoyInfoEx();
	g_JoyInfo.flags = m_dwJoyFlags;
	if (WinJoyGetPosEx(m_nJoystickID, &g_JoyInfo) != WIN_JOYERR_NOERROR)
		return;
	if (joy_wingmanwarrier_centerhack.GetBool())
		g_JoyInfo.upos += 100;

	QAngle viewAngles;
	if (engine)
		engine->GetViewAngles(viewAngles);
	for (int i = 0; i < 6; ++i)
	{
		const JoyAxis& axis = m_rgAxes[i];
		// Widened to signed 64 bits because the position is unsigned and would wrap below the
		// centre. Raw 0 becomes -32768 and 65535 becomes 32767.
		float value = static_cast<float>(static_cast<int64_t>(AxisPosition(g_JoyInfo, axis.positionField)) - 32768);
		if (axis.axisMap == AxisTurn && joy_wingmanwarrier_turnhack.GetBool())
		{
			// Flattens the response around the centre. An offset of 8000 gives 10 to the power
			// 1.3, about 19.95, times 300, so about 5986: a fraction of 0.18 instead of 0.24. The
			// cap keeps a full turn near 0.43.
			float curved = 300.0f * std::pow(std::fabs(value) * 0.00125f, 1.3f);
			if (curved > 14000.0f)
				curved = 14000.0f;
			value = value > 0.0f ? curved : -curved;
		}
		// The centering hack can lift U to 65635, slightly over 1 after the division, hence the
		// clamp.
		float fraction = value / 32768.0f;
		if (fraction > 1.0f)
			fraction = 1.0f;
		if (fraction < -1.0f)
			fraction = -1.0f;
		switch (axis.axisMap)
		{
		case AxisForward:
			// Inside the threshold the axis does nothing; beyond it the whole fraction counts, not
			// just the excess. With the default sensitivity of -1, a raw Y of 0 adds the full
			// cl_forwardspeed to what the command already holds.
			if (std::fabs(fraction) > joy_forwardthreshold.GetFloat())
				cmd->forwardMove += fraction * joy_forwardsensitivity.GetFloat() * cl_forwardspeed.GetFloat();
			break;
		case AxisSide:
			if (std::fabs(fraction) > joy_sidethreshold.GetFloat())
				cmd->sideMove += fraction * joy_sidesensitivity.GetFloat() * cl_sidespeed.GetFloat();
			break;
		case AxisTurn:
			if (std::fabs(fraction) > joy_yawthreshold.GetFloat())
			{
				// A relative axis turns by an angle per call, whatever the frame time: fraction
				// 0.5 at sensitivity -1 is -90 degrees. An absolute axis sets a turning rate, so
				// it is scaled by frameTime.
				if (axis.relative)
					viewAngles.y += fraction * joy_yawsensitivity.GetFloat() * 180.0f;
				else
					viewAngles.y += fraction * joy_yawsensitivity.GetFloat() * cl_yawspeed.GetFloat() * frameTime;
			}
			break;
		default:
			break; // looking needs the joystick-look button, which nothing presses
		}
	}
	// Positive pitch looks down. cl_pitchup is a magnitude and is negated for the upper limit.
	if (viewAngles.x > cl_pitchdown.GetFloat())
		viewAngles.x = cl_pitchdown.GetFloat();
	if (viewAngles.x < -cl_pitchup.GetFloat())
		viewAngles.x = -cl_pitchup.GetFloat();
	if (engine)
		engine->SetViewAngles(viewAngles);
}
