#pragma once
// Stand-in for the Windows calls of the client's input: the system's mouse
// acceleration parameters and one multimedia joystick. The records keep the
// operating system's field order with 32-bit words. The host sets what the
// "system" answers through the control calls at the end.
#include <cstdint>

#define QVWINDOWS_API __attribute__((visibility("default")))

// Results of the joystick calls.
constexpr uint32_t WIN_JOYERR_NOERROR = 0;
constexpr uint32_t WIN_JOYERR_PARMS = 165;
constexpr uint32_t WIN_JOYERR_UNPLUGGED = 167;

// Request flags of a position query.
constexpr uint32_t WIN_JOY_RETURNX = 0x1;
constexpr uint32_t WIN_JOY_RETURNY = 0x2;
constexpr uint32_t WIN_JOY_RETURNZ = 0x4;
constexpr uint32_t WIN_JOY_RETURNR = 0x8;
constexpr uint32_t WIN_JOY_RETURNU = 0x10;
constexpr uint32_t WIN_JOY_RETURNV = 0x20;
constexpr uint32_t WIN_JOY_RETURNPOV = 0x40;
constexpr uint32_t WIN_JOY_RETURNBUTTONS = 0x80;
constexpr uint32_t WIN_JOY_RETURNCENTERED = 0x400;

// Capability bit: the device has a point-of-view hat.
constexpr uint32_t WIN_JOYCAPS_HASPOV = 0x10;
// The hat's answer when nobody pushes it.
constexpr uint32_t WIN_JOY_POVCENTERED = 65535;

struct WinJoyInfoEx
{
	uint32_t size = sizeof(WinJoyInfoEx);
	uint32_t flags = 0;
	uint32_t xpos = 0, ypos = 0, zpos = 0, rpos = 0, upos = 0, vpos = 0;
	uint32_t buttons = 0;
	uint32_t buttonNumber = 0;
	uint32_t pov = 0;
	uint32_t reserved1 = 0, reserved2 = 0;
};

struct WinJoyCaps
{
	uint32_t numButtons = 0;
	uint32_t caps = 0;
};

extern "C" {
// The mouse parameters: acceleration threshold 1, threshold 2, speed. False when the call fails.
QVWINDOWS_API bool WinGetMouseParameters(int32_t params[3]);
QVWINDOWS_API bool WinSetMouseParameters(const int32_t params[3]);

QVWINDOWS_API uint32_t WinJoyGetNumDevs();
// Fills only what the request flags ask for (and the buttons always).
QVWINDOWS_API uint32_t WinJoyGetPosEx(uint32_t id, WinJoyInfoEx* info);
QVWINDOWS_API uint32_t WinJoyGetDevCaps(uint32_t id, WinJoyCaps* caps, uint32_t size);

// --- the host's control -------------------------------------------------------
// Back to no joystick, working mouse calls and parameters (0, 0, 1).
QVWINDOWS_API void WinStandInReset();
// Makes the get or set call of the mouse parameters fail from now on.
QVWINDOWS_API void WinStandInFailMouseParameters(bool get, bool set);
// The parameters the system holds now, and how many times they were set.
QVWINDOWS_API void WinStandInMouseParameters(int32_t params[3], int* setCount);
// Plugs in one joystick (device 0) with that many buttons and maybe a hat, centred.
QVWINDOWS_API void WinStandInPlugJoystick(uint32_t buttons, bool hat);
// axis 0..5 is X, Y, Z, R, U, V; position 0..65535.
QVWINDOWS_API void WinStandInSetJoyAxis(int axis, uint32_t position);
QVWINDOWS_API void WinStandInSetJoyButton(int button, bool down);
QVWINDOWS_API void WinStandInSetJoyHat(uint32_t hundredthsOfDegree);
}
