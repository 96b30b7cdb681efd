#pragma once
// The engine input's key and mouse numbering, the codes the toolkit's panels
// receive in "KeyCodePressed", "MousePressed" and their kin.

namespace panex
{
typedef int KeyCode;
typedef int MouseCode;

enum
{
	KEY_NONE = 0,
	KEY_0 = 1,  // KEY_0 .. KEY_9 are 1 .. 10
	KEY_A = 11, // KEY_A .. KEY_Z are 11 .. 36
	KEY_B = 12,
	KEY_C = 13,
	KEY_R = 28,
	KEY_V = 32,
	KEY_X = 34,
	KEY_Z = 36,
	KEY_BACKQUOTE = 57,
	KEY_ENTER = 64,
	KEY_SPACE = 65,
	KEY_BACKSPACE = 66,
	KEY_TAB = 67,
	KEY_ESCAPE = 70,
	KEY_INSERT = 72,
	KEY_DELETE = 73,
	KEY_HOME = 74,
	KEY_END = 75,
	KEY_PAGEUP = 76,
	KEY_PAGEDOWN = 77,
	KEY_LSHIFT = 79,
	KEY_RSHIFT = 80,
	KEY_LALT = 81,
	KEY_RALT = 82,
	KEY_LCONTROL = 83,
	KEY_RCONTROL = 84,
	KEY_UP = 88,
	KEY_LEFT = 89,
	KEY_DOWN = 90,
	KEY_RIGHT = 91,
	KEY_F1 = 92, // KEY_F1 .. KEY_F12 are 92 .. 103
	KEY_F4 = 95,
	KEY_COUNT = 107,
};

enum
{
	MOUSE_LEFT = 0,
	MOUSE_RIGHT = 1,
	MOUSE_MIDDLE = 2,
	MOUSE_4 = 3,
	MOUSE_5 = 4,
	MOUSE_COUNT = 5,
};
} // namespace panex
