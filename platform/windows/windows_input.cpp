/*
 * Answers the mouse and joystick calls from one in-memory state. The WinStandIn calls write that
 * state and the other calls read it back, except that setting the mouse parameters also changes
 * it. It lasts for the whole process, so a test that needs the defaults must reset it first.
 */
#include "platform/windows/windows_input.h"

namespace
{
struct StandInState
{
	int32_t mouse[3] = {0, 0, 1};
	bool failGet = false;
	bool failSet = false;
	// Counts successful sets only; a refused call leaves it alone.
	int setCount = 0;

	bool joystick = false;
	uint32_t buttons = 0; // how many the device reports
	bool hat = false;
	// 32768 is the middle of the range 0..65535.
	uint32_t axes[6] = {32768, 32768, 32768, 32768, 32768, 32768};
	uint32_t buttonBits = 0;
	uint32_t pov = WIN_JOY_POVCENTERED;
};

StandInState& State()
{
	static StandInState state;
	return state;
}
} // namespace

bool WinGetMouseParameters(int32_t params[3])
{
	const StandInState& s = State();
	if (s.failGet || !params)
		return false;
	for (int i = 0; i < 3; ++i)
		params[i] = s.mouse[i];
	return true;
}

bool WinSetMouseParameters(const int32_t params[3])
{
	StandInState& s = State();
	if (s.failSet || !params)
		return false;
	for (int i = 0; i < 3; ++i)
		s.mouse[i] = params[i];
	++s.setCount;
	return true;
}

// Reports 16 slots though only device 0 can answer, so a caller has to probe the ids.
uint32_t WinJoyGetNumDevs() { return State().joystick ? 16u : 0u; }

uint32_t WinJoyGetPosEx(uint32_t id, WinJoyInfoEx* info)
{
	const StandInState& s = State();
	// The caller must fill in size before the call; a wrong one is refused even with no joystick
	// plugged in.
	if (!info || info->size != sizeof(WinJoyInfoEx))
		return WIN_JOYERR_PARMS;
	if (!s.joystick || id != 0)
		return WIN_JOYERR_UNPLUGGED;
	uint32_t* fields[6] = {&info->xpos, &info->ypos, &info->zpos, &info->rpos, &info->upos, &info->vpos};
	for (int axis = 0; axis < 6; ++axis)
	{
		// Bit n asks for axis n: WIN_JOY_RETURNR is 0x8, which is 1 << 3, the fourth field. Axes
		// not asked for keep what the caller had there.
		if (info->flags & (1u << axis))
			*fields[axis] = s.axes[axis];
	}
	info->buttons = s.buttonBits;
	// Without a hat the answer is centred, whatever position was set.
	if (info->flags & WIN_JOY_RETURNPOV)
		info->pov = s.hat ? s.pov : WIN_JOY_POVCENTERED;
	return WIN_JOYERR_NOERROR;
}

uint32_t WinJoyGetDevCaps(uint32_t id, WinJoyCaps* caps, uint32_t size)
{
	const StandInState& s = State();
	if (!caps || size != sizeof(WinJoyCaps))
		return WIN_JOYERR_PARMS;
	if (!s.joystick || id != 0)
		return WIN_JOYERR_UNPLUGGED;
	caps->numButtons = s.buttons;
	caps->caps = s.hat ? WIN_JOYCAPS_HASPOV : 0;
	return WIN_JOYERR_NOERROR;
}

void WinStandInReset() { State() = StandInState(); }

void WinStandInFailMouseParameters(bool get, bool set)
{
	State().failGet = get;
	State().failSet = set;
}

void WinStandInMouseParameters(int32_t params[3], int* setCount)
{
	const StandInState& s = State();
	for (int i = 0; params && i < 3; ++i)
		params[i] = s.mouse[i];
	if (setCount)
		*setCount = s.setCount;
}

void WinStandInPlugJoystick(uint32_t buttons, bool hat)
{
	StandInState& s = State();
	s.joystick = true;
	s.buttons = buttons;
	s.hat = hat;
	// A newly plugged device starts at rest, with nothing left from the one before; the mouse
	// state is untouched.
	for (uint32_t& axis : s.axes)
		axis = 32768;
	s.buttonBits = 0;
	s.pov = WIN_JOY_POVCENTERED;
}

void WinStandInSetJoyAxis(int axis, uint32_t position)
{
	// A position of 70000 is stored as 65535, and an unknown axis is ignored.
	if (axis >= 0 && axis < 6)
		State().axes[axis] = position > 65535 ? 65535 : position;
}

void WinStandInSetJoyButton(int button, bool down)
{
	// The button word holds 32; a device may report more, which nothing can press here.
	if (button < 0 || button >= 32)
		return;
	// Button 3 is bit 3, value 8; the other buttons keep their state.
	if (down)
		State().buttonBits |= 1u << button;
	else
		State().buttonBits &= ~(1u << button);
}

void WinStandInSetJoyHat(uint32_t hundredthsOfDegree) { State().pov = hundredthsOfDegree; }
