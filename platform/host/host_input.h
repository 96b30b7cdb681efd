#pragma once
// The host's keyboard, mouse and joystick for client 1: key names and codes,
// the bindings ("bind KEY COMMAND", "unbind KEY"), and the client input script
// that plays keys, cursor, buttons, joystick and console lines frame by frame.
//
// Script lines (FRAME counts client frames from 0 at level start; # starts a comment):
//   init joystick BUTTONS [hat]   before the client starts
//   FRAME key NAME down|up        FIRST-LAST key NAME: held from FIRST, released at LAST
//   FRAME cursor X Y | move DX DY | button N down|up | wheel DELTA
//   FRAME joy axis X|Y|Z|R|U|V P | joy button N down|up | joy hat P
//   FRAME active 0|1 | mouse on|off | con TEXT
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class IBaseClientDLL;
class CHostGui;

// The engine's code of a key name ("w", "tab", "mouse1", "joy5", "pov_up"), -1 for none.
int HostKeyCode(const std::string& name);
// The first name of a code, "" for none.
std::string HostKeyName(int code);

struct HostInputEvent
{
	enum Kind
	{
		InitJoystick,
		Key,
		Cursor,
		Move,
		Button,
		Wheel,
		JoyAxis,
		JoyButton,
		JoyHat,
		Active,
		Mouse,
		Console
	};
	Kind kind = Key;
	int frame = 0;
	int line = 0;
	int a = 0; // key code, x, dx, button, delta, axis, position, flag
	int b = 0; // y, dy, axis position
	bool down = false;
	std::string text;
};

struct HostInputScript
{
	std::vector<HostInputEvent> init;   // before the client starts
	std::vector<HostInputEvent> events; // by frame, in file order within a frame
};

// Reads a script; each bad line is warned with the file and line and skipped.
// Answers the number of lines skipped.
int ParseHostInputScript(const std::string& text, const std::string& fileName, HostInputScript& script);

class CHostInput
{
public:
	void Attach(IBaseClientDLL* client, CHostGui* gui) { m_client = client; m_gui = gui; }
	void Detach() { m_client = nullptr; }

	// "bind KEY [COMMAND]" and "unbind KEY"; false for any other command.
	bool RunCommand(const std::vector<std::string>& args);
	const std::string& Binding(int code) const;
	// The name of the key with the lowest code bound to that command (without regard
	// to case or to a leading "+" on either side), null when none is.
	const char* KeyForBinding(const char* command) const;
	void ClearBindings() { m_bindings.clear(); }

	// A key from the keyboard: the GUI's when a panel has the keyboard focus,
	// else the client's key event and, unless the client keeps it, its binding.
	void KeyboardEvent(int code, bool down);
	// A key the client raised (mouse and joystick buttons): the client's key event and the binding.
	void EngineKeyEvent(int code, bool down);

	void SetScript(const HostInputScript& script);
	bool HasScript() const { return m_hasScript; }
	// Plugs in the script's joystick; before the client starts.
	void RunInitEvents();
	// The level starts: frames count from 0 again, with the script's joystick back at rest.
	void StartLevel();
	// The events of the next client frame, in file order; answers that frame's number.
	int RunFrameEvents();
	bool Active() const { return m_active; }

private:
	void RunBinding(int code, bool down);
	void RunEvent(const HostInputEvent& event);

	IBaseClientDLL* m_client = nullptr;
	CHostGui* m_gui = nullptr;
	std::map<int, std::string> m_bindings;
	HostInputScript m_script;
	bool m_hasScript = false;
	size_t m_nextEvent = 0;
	int m_frame = 0;
	bool m_active = true;
	int m_mouseButtons = 0;
	int m_cursorX = 0;
	int m_cursorY = 0;
};
