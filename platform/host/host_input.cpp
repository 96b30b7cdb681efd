/*
 * Turns key names into codes, reads input scripts into events, and passes keyboard, mouse and
 * joystick input on to the GUI, the client and the console. One key table serves the script
 * reader, the bindings and the dispatch, so a name means the same code in each.
 * ParseHostInputScript yields events sorted by frame; CHostInput keeps a copy, and each
 * RunFrameEvents call plays those that are due. A scripted key goes to the GUI while that has the
 * keyboard focus, otherwise through RunBinding to the client and then to the console. SetScript
 * and StartLevel rewind the script and plug its joystick in again.
 */
#include "platform/host/host_input.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/panex/keycode.h"
#include "platform/host/gui/gui_input.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_console.h"
#include "platform/windows/windows_input.h"
#include "platform/host/host_filewarning.h"

namespace
{
struct KeyName
{
	std::string name;
	int code;
	panex::KeyCode gui; // KEY_NONE: the GUI never sees it
};

// Printable keys are their characters; the rest have codes of the host's own,
// except the mouse (241-245), the joystick buttons (203-206, 211 and up) and the
// hat (235-238), whose codes the client raises itself.
const std::vector<KeyName>& KeyNames()
{
	// Built once, on the first call, and not changed afterwards, so the KeyName pointers the
	// lookups return, and the name strings inside them, stay valid.
	static const std::vector<KeyName> names = []
	{
		std::vector<KeyName> n;
		for (char c = 'a'; c <= 'z'; ++c)
			n.push_back({std::string(1, c), c, panex::KEY_A + (c - 'a')});
		for (char c = '0'; c <= '9'; ++c)
			n.push_back({std::string(1, c), c, panex::KEY_0 + (c - '0')});
		n.push_back({"space", ' ', panex::KEY_SPACE});
		n.push_back({"tab", 9, panex::KEY_TAB});
		n.push_back({"enter", 13, panex::KEY_ENTER});
		n.push_back({"escape", 27, panex::KEY_ESCAPE});
		n.push_back({"uparrow", 128, panex::KEY_UP});
		n.push_back({"downarrow", 129, panex::KEY_DOWN});
		n.push_back({"leftarrow", 130, panex::KEY_LEFT});
		n.push_back({"rightarrow", 131, panex::KEY_RIGHT});
		n.push_back({"alt", 132, panex::KEY_LALT});
		n.push_back({"ctrl", 133, panex::KEY_LCONTROL});
		n.push_back({"shift", 134, panex::KEY_LSHIFT});
		// f1 is 134 + 1 = 135 and f12 is 146, so the keyboard's codes all stay below 200, which
		// the script reader relies on to tell them from mouse and joystick codes.
		for (int i = 1; i <= 12; ++i)
			n.push_back({"f" + std::to_string(i), 134 + i, panex::KEY_F1 + i - 1});
		for (int i = 1; i <= 5; ++i)
			n.push_back({"mouse" + std::to_string(i), 240 + i, panex::KEY_NONE});
		// Buttons 29 to 32 share the hat's codes; the hat's names stand for them.
		for (int i = 1; i <= 28; ++i)
			n.push_back({"joy" + std::to_string(i), i <= 4 ? 202 + i : 206 + i, panex::KEY_NONE});
		n.push_back({"pov_up", 235, panex::KEY_NONE});
		n.push_back({"pov_right", 236, panex::KEY_NONE});
		n.push_back({"pov_down", 237, panex::KEY_NONE});
		n.push_back({"pov_left", 238, panex::KEY_NONE});
		return n;
	}();
	return names;
}

const KeyName* FindKeyName(const std::string& name)
{
	// Names are compared without regard to case, so "TAB" and "tab" both give 9.
	for (const KeyName& key : KeyNames())
		if (strcasecmp(key.name.c_str(), name.c_str()) == 0)
			return &key;
	return nullptr;
}

const KeyName* FindKeyCode(int code)
{
	for (const KeyName& key : KeyNames())
		if (key.code == code)
			return &key;
	return nullptr;
}

// A whole decimal number in [low, high].
bool ParseInt(const std::string& word, long low, long high, int& value)
{
	if (word.empty())
		return false;
	// strtol sets errno on overflow but does not clear it on success, so an old error would
	// otherwise refuse a good number.
	errno = 0;
	char* end = nullptr;
	long v = strtol(word.c_str(), &end, 10);
	// Anything left after the digits refuses the word, so "12x" fails as a whole. The value is
	// left untouched on failure.
	if (errno || *end || v < low || v > high)
		return false;
	value = static_cast<int>(v);
	return true;
}

bool ParseUpDown(const std::string& word, bool& down)
{
	// Exact lower case only, unlike key names; "Down" is refused and leaves the flag as it was.
	if (word == "down" || word == "up")
	{
		down = word == "down";
		return true;
	}
	return false;
}

// The frames a script may name: a long session at many frames a tick.
constexpr long kMaxFrame = 100000000;
constexpr int kMaxScreen = 65535;

// One line's words after its frame; false with the reason.
bool ParseEvent(const std::vector<std::string>& w, HostInputEvent& e, std::string& why)
{
	const std::string& verb = w[0];
	// The count includes the verb itself, so "key w down" is 3 words. This check must come before
	// any read of w[1] or beyond in the branches that use it.
	auto need = [&](size_t count, const char* usage)
	{
		if (w.size() == count)
			return true;
		why = std::string("expected \"") + usage + "\"";
		return false;
	};
	if (verb == "key")
	{
		if (!need(3, "key NAME down|up"))
			return false;
		const KeyName* key = FindKeyName(w[1]);
		// Codes from 200 up belong to mouse and joystick buttons, which have verbs of their own:
		// "key mouse1 down" finds code 241 and is refused here.
		if (!key || key->code >= 200)
		{
			why = "no keyboard key \"" + w[1] + "\"";
			return false;
		}
		e.kind = HostInputEvent::Key;
		e.a = key->code;
		if (!ParseUpDown(w[2], e.down))
		{
			why = "a key goes down or up, not \"" + w[2] + "\"";
			return false;
		}
		return true;
	}
	if (verb == "cursor" || verb == "move")
	{
		if (!need(3, verb == "cursor" ? "cursor X Y" : "move DX DY"))
			return false;
		e.kind = verb == "cursor" ? HostInputEvent::Cursor : HostInputEvent::Move;
		// A cursor position starts at 0, while a move may go either way, so "move -5 10" is good
		// and "cursor -5 10" is not.
		long low = verb == "cursor" ? 0 : -kMaxScreen;
		if (!ParseInt(w[1], low, kMaxScreen, e.a) || !ParseInt(w[2], low, kMaxScreen, e.b))
		{
			why = "bad coordinates";
			return false;
		}
		return true;
	}
	if (verb == "button")
	{
		if (!need(3, "button N down|up"))
			return false;
		e.kind = HostInputEvent::Button;
		// The number stays 1-based in the event; RunEvent subtracts 1 where it needs an index or a
		// bit.
		if (!ParseInt(w[1], 1, 5, e.a) || !ParseUpDown(w[2], e.down))
		{
			why = "mouse buttons are 1 to 5, down or up";
			return false;
		}
		return true;
	}
	if (verb == "wheel")
	{
		if (!need(2, "wheel DELTA"))
			return false;
		e.kind = HostInputEvent::Wheel;
		if (!ParseInt(w[1], -1000, 1000, e.a))
		{
			why = "bad wheel delta";
			return false;
		}
		return true;
	}
	if (verb == "joy")
	{
		if (w.size() >= 2 && w[1] == "axis")
		{
			if (!need(4, "joy axis X|Y|Z|R|U|V P"))
				return false;
			static const std::string kAxes = "XYZRUV";
			// The axis is stored as its place in "XYZRUV": "joy axis r 32767" gives a = 3 and b =
			// 32767. The length is checked first because only a single letter names an axis;
			// without it "XY" would count as X.
			size_t axis = w[2].size() == 1 ? kAxes.find(static_cast<char>(toupper(w[2][0]))) : std::string::npos;
			if (axis == std::string::npos || !ParseInt(w[3], 0, 65535, e.b))
			{
				why = "axes are X, Y, Z, R, U, V at 0 to 65535";
				return false;
			}
			e.kind = HostInputEvent::JoyAxis;
			e.a = static_cast<int>(axis);
			return true;
		}
		if (w.size() >= 2 && w[1] == "button")
		{
			if (!need(4, "joy button N down|up"))
				return false;
			e.kind = HostInputEvent::JoyButton;
			// All 32 buttons can be pressed here, although the key table names only the first 28.
			if (!ParseInt(w[2], 1, 32, e.a) || !ParseUpDown(w[3], e.down))
			{
				why = "joystick buttons are 1 to 32, down or up";
				return false;
			}
			return true;
		}
		if (w.size() >= 2 && w[1] == "hat")
		{
			if (!need(3, "joy hat P"))
				return false;
			e.kind = HostInputEvent::JoyHat;
			if (!ParseInt(w[2], 0, 65535, e.a))
			{
				why = "the hat is at 0 to 65535 hundredths of a degree";
				return false;
			}
			return true;
		}
		why = "expected \"joy axis\", \"joy button\" or \"joy hat\"";
		return false;
	}
	if (verb == "active" || verb == "mouse")
	{
		if (!need(2, verb == "active" ? "active 0|1" : "mouse on|off"))
			return false;
		// Both switches share one path and differ only in their words: 1 and 0 for "active", on
		// and off for "mouse". Either way the answer ends up in the down flag.
		e.kind = verb == "active" ? HostInputEvent::Active : HostInputEvent::Mouse;
		const char* on = verb == "active" ? "1" : "on";
		const char* off = verb == "active" ? "0" : "off";
		if (w[1] != on && w[1] != off)
		{
			why = std::string("expected ") + on + " or " + off;
			return false;
		}
		e.down = w[1] == on;
		return true;
	}
	why = "unknown event \"" + verb + "\"";
	return false;
}

std::vector<std::string> Words(const std::string& text)
{
	std::istringstream in(text);
	std::vector<std::string> words;
	for (std::string word; in >> word;)
		words.push_back(word);
	return words;
}
} // namespace

int HostKeyCode(const std::string& name)
{
	const KeyName* key = FindKeyName(name);
	return key ? key->code : -1;
}

std::string HostKeyName(int code)
{
	const KeyName* key = FindKeyCode(code);
	return key ? key->name : std::string();
}

int ParseHostInputScript(const std::string& text, const std::string& fileName, HostInputScript& script)
{
	// The caller's script is replaced even when every line turns out bad; nothing is merged with
	// what it held.
	script = HostInputScript();
	int skipped = 0;
	std::vector<std::pair<int, HostInputEvent>> timed; // (order, event), sorted by frame below
	std::istringstream in(text);
	int lineNumber = 0;
	for (std::string line; std::getline(in, line);)
	{
		++lineNumber;
		// getline leaves the carriage return of a CRLF file in place, and it would otherwise end
		// up in the text of a console line.
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		// A console line keeps everything after "con"; elsewhere # starts a comment.
		std::vector<std::string> words = Words(line.substr(0, line.find('#')));
		// The test uses the words before the #, so "5 # con x" is a lone frame number, while "5
		// con say #1" is split again from the full line.
		if (words.size() >= 2 && words[1] == "con")
			words = Words(line);
		if (words.empty())
			continue;
		// Only reports and counts; each caller must follow it with continue, or the bad line would
		// still be stored.
		auto warn = [&](const std::string& why)
		{
			HostFileWarning(fileName, lineNumber, "%s; line skipped", why.c_str());
			++skipped;
		};
		HostInputEvent e;
		e.line = lineNumber;
		if (words[0] == "init")
		{
			int buttons = 0;
			bool hat = words.size() == 4 && words[3] == "hat";
			// "init joystick 4 hat" gives a = 4 and down = true. The line has no frame and goes to
			// the separate init list, which the frame player never reads.
			if (words.size() < 3 || words.size() > 4 || words[1] != "joystick" || !ParseInt(words[2], 0, 1000, buttons) ||
				(words.size() == 4 && !hat))
			{
				warn("expected \"init joystick BUTTONS [hat]\"");
				continue;
			}
			e.kind = HostInputEvent::InitJoystick;
			e.a = buttons;
			e.down = hat;
			script.init.push_back(e);
			continue;
		}
		// FRAME, or FIRST-LAST for a held key.
		const std::string& when = words[0];
		// The search starts at the second character, so the minus of "-5" is not taken for a
		// range; the word is then read as one number and refused for being below 0.
		size_t dash = when.find('-', 1);
		int first = 0, last = -1;
		bool range = dash != std::string::npos;
		// "10-20" gives first = 10 and last = 20. A side that is missing, as in "10-", is an empty
		// word and makes ParseInt fail.
		if (!(range ? ParseInt(when.substr(0, dash), 0, kMaxFrame, first) &&
						  ParseInt(when.substr(dash + 1), 0, kMaxFrame, last)
					: ParseInt(when, 0, kMaxFrame, first)))
		{
			warn("a line starts with a frame number (or FIRST-LAST for a held key), not \"" + when + "\"");
			continue;
		}
		if (words.size() < 2)
		{
			warn("no event after the frame");
			continue;
		}
		e.frame = first;
		if (words[1] == "con")
		{
			// The text is cut from the raw line rather than joined from the words, so the spacing
			// inside a command survives. The frame word has already been read as a number, so the
			// first "con" found is the verb.
			size_t at = line.find("con");
			at = line.find_first_not_of(" \t", at + 3);
			if (at == std::string::npos)
			{
				warn("expected \"con TEXT\"");
				continue;
			}
			e.kind = HostInputEvent::Console;
			e.text = line.substr(at);
			if (range)
			{
				warn("a frame range holds keys only");
				continue;
			}
			timed.emplace_back(static_cast<int>(timed.size()), e);
			continue;
		}
		if (range)
		{
			const KeyName* key = words.size() == 3 && words[1] == "key" ? FindKeyName(words[2]) : nullptr;
			// LAST must be greater than FIRST so that the release falls in a later frame than the
			// press.
			if (!key || key->code >= 200 || last <= first)
			{
				warn("expected \"FIRST-LAST key NAME\" with a keyboard key and LAST after FIRST");
				continue;
			}
			e.kind = HostInputEvent::Key;
			e.a = key->code;
			e.down = true;
			// One line becomes two events: "10-20 key w" presses w at frame 10 and releases it at
			// frame 20. The same event object is reused, so the press must be stored before the
			// frame and flag change.
			timed.emplace_back(static_cast<int>(timed.size()), e);
			e.frame = last;
			e.down = false;
			timed.emplace_back(static_cast<int>(timed.size()), e);
			continue;
		}
		std::string why;
		// Drops the frame so that the verb is word 0 for ParseEvent. At least one word remains,
		// because a line with only a frame was refused above.
		std::vector<std::string> rest(words.begin() + 1, words.end());
		if (!ParseEvent(rest, e, why))
		{
			warn(why);
			continue;
		}
		timed.emplace_back(static_cast<int>(timed.size()), e);
	}
	// The sort is stable because events of one frame must play in file order: a press and a
	// release in the same frame would otherwise be free to swap.
	std::stable_sort(timed.begin(), timed.end(),
					 [](const std::pair<int, HostInputEvent>& a, const std::pair<int, HostInputEvent>& b)
					 { return a.second.frame < b.second.frame; });
	for (auto& entry : timed)
		script.events.push_back(entry.second);
	return skipped;
}

// --- bindings and keys ---------------------------------------------------------------------

bool CHostInput::RunCommand(const std::vector<std::string>& args)
{
	// The caller must pass at least the command word. A true answer means the command was bind or
	// unbind, not that it worked; misuse is warned about and still answers true.
	const bool bind = strcasecmp(args[0].c_str(), "bind") == 0;
	if (!bind && strcasecmp(args[0].c_str(), "unbind") != 0)
		return false;
	if (args.size() < 2 || (!bind && args.size() != 2))
	{
		Warning(bind ? "usage: bind KEY [COMMAND]\n" : "usage: unbind KEY\n");
		return true;
	}
	int code = HostKeyCode(args[1]);
	if (code < 0)
	{
		Warning("%s: no key \"%s\"\n", args[0].c_str(), args[1].c_str());
		return true;
	}
	if (!bind)
	{
		m_bindings.erase(code);
		return true;
	}
	// With a key but no command, bind only prints the present binding, which is empty for an
	// unbound key.
	if (args.size() == 2)
	{
		const std::string& binding = Binding(code);
		Msg("\"%s\" = \"%s\"\n", args[1].c_str(), binding.c_str());
		return true;
	}
	std::string command;
	// The words are joined by single spaces from the third on: bind, f, say, hello is stored as
	// "say hello".
	for (size_t i = 2; i < args.size(); ++i)
		command += (i > 2 ? " " : "") + args[i];
	m_bindings[code] = command;
	return true;
}

const std::string& CHostInput::Binding(int code) const
{
	// Returned by reference for an unbound key, so it has to outlive the call.
	static const std::string none;
	auto it = m_bindings.find(code);
	return it == m_bindings.end() ? none : it->second;
}

const char* CHostInput::KeyForBinding(const char* command) const
{
	if (!command)
		return nullptr;
	// A held command is asked for with or without its "+".
	if (command[0] == '+')
		++command;
	// The map runs in rising code order, which is what makes the lowest code win. With "+jump"
	// bound, both "jump" and "+jump" find it. The returned pointer belongs to the key table and
	// not to the binding, so a later unbind doesn't spoil it.
	for (const auto& binding : m_bindings)
	{
		const char* bound = binding.second.c_str();
		if (strcasecmp(bound, command) == 0 || (bound[0] == '+' && strcasecmp(bound + 1, command) == 0))
			if (const KeyName* key = FindKeyCode(binding.first))
				return key->name.c_str();
	}
	return nullptr;
}

void CHostInput::RunBinding(int code, bool down)
{
	const std::string& binding = Binding(code);
	// The client hears of unbound keys too, with a null binding. An answer of 0 means it kept the
	// key and the binding does not run; with no client attached, the binding runs.
	int answer = m_client ? m_client->IN_KeyEvent(down ? 1 : 0, code, binding.empty() ? nullptr : binding.c_str()) : 1;
	if (!answer || binding.empty())
		return;
	// A "+" binding acts on both press and release: "+jump" on space runs "+jump 32" and later
	// "-jump 32". Other bindings run on the press alone.
	if (binding[0] == '+')
	{
		// The key's code rides the button command, so two keys can hold one button.
		std::string line = (down ? binding : "-" + binding.substr(1)) + " " + std::to_string(code);
		HostConsole().ExecuteLine(line.c_str());
	}
	else if (down)
		HostConsole().ExecuteLine(binding.c_str());
}

void CHostInput::KeyboardEvent(int code, bool down)
{
	const KeyName* key = FindKeyCode(code);
	// Keys the GUI has no code for go to the binding even while a panel has the focus.
	if (m_gui && key && key->gui != panex::KEY_NONE && m_gui->Input().GetFocus())
	{
		if (down)
		{
			m_gui->Input().InjectKeyPressed(key->gui);
			// Only printable codes also count as typed text: "a" is pressed and typed, while enter
			// (13) and the arrows (128 to 131) are only pressed.
			if (code >= 32 && code < 127)
				m_gui->Input().InjectKeyTyped(static_cast<char16_t>(code));
		}
		else
			m_gui->Input().InjectKeyReleased(key->gui);
		return;
	}
	RunBinding(code, down);
}

void CHostInput::EngineKeyEvent(int code, bool down) { RunBinding(code, down); }

// --- the script ----------------------------------------------------------------------------

void CHostInput::SetScript(const HostInputScript& script)
{
	m_script = script;
	m_hasScript = true;
	StartLevel();
}

void CHostInput::RunInitEvents()
{
	for (const HostInputEvent& e : m_script.init)
		WinStandInPlugJoystick(static_cast<uint32_t>(e.a), e.down);
}

void CHostInput::StartLevel()
{
	m_nextEvent = 0;
	m_frame = 0;
	m_active = true;
	m_mouseButtons = 0;
	// The script plays again from its first frame, so the joystick it moves is at rest again:
	// a stick held when the last level ended would else push the new level from frame 0.
	RunInitEvents();
}

int CHostInput::RunFrameEvents()
{
	// The first call after StartLevel plays and answers frame 0. The counter moves on even when no
	// event is due.
	const int frame = m_frame++;
	// The index advances before the event runs, so an event is played once. Stopping at the first
	// later frame is enough because the list is sorted.
	while (m_nextEvent < m_script.events.size() && m_script.events[m_nextEvent].frame <= frame)
		RunEvent(m_script.events[m_nextEvent++]);
	return frame;
}

void CHostInput::RunEvent(const HostInputEvent& e)
{
	CGuiInput* gui = m_gui ? &m_gui->Input() : nullptr;
	switch (e.kind)
	{
	// These events live in the script's init list and are played by RunInitEvents.
	case HostInputEvent::InitJoystick:
		break;
	case HostInputEvent::Key:
		KeyboardEvent(e.a, e.down);
		break;
	case HostInputEvent::Cursor:
	case HostInputEvent::Move:
	{
		int x = e.a, y = e.b;
		// A move starts from the GUI's present cursor position; without a GUI neither kind has an
		// effect.
		if (gui && e.kind == HostInputEvent::Move)
		{
			gui->GetCursorPos(x, y);
			x += e.a;
			y += e.b;
		}
		if (gui)
			gui->InjectCursorPos(x, y);
		break;
	}
	case HostInputEvent::Button:
	{
		// Button 1 is bit 1, button 2 is bit 2, button 3 is bit 4. The client is sent the whole
		// mask of held buttons: with 1 and 3 down it is 5, and releasing 1 leaves 4.
		const int bit = 1 << (e.a - 1);
		if (gui)
		{
			if (e.down)
				gui->InjectMousePressed(e.a - 1);
			else
				gui->InjectMouseReleased(e.a - 1);
		}
		m_mouseButtons = e.down ? (m_mouseButtons | bit) : (m_mouseButtons & ~bit);
		if (m_client)
			m_client->IN_MouseSample(m_mouseButtons, e.down);
		break;
	}
	case HostInputEvent::Wheel:
		if (gui)
			gui->InjectMouseWheeled(e.a);
		break;
	case HostInputEvent::JoyAxis:
		WinStandInSetJoyAxis(e.a, static_cast<uint32_t>(e.b));
		break;
	case HostInputEvent::JoyButton:
		// Scripts count buttons from 1, this call from 0.
		WinStandInSetJoyButton(e.a - 1, e.down);
		break;
	case HostInputEvent::JoyHat:
		WinStandInSetJoyHat(static_cast<uint32_t>(e.a));
		break;
	case HostInputEvent::Active:
		m_active = e.down;
		break;
	case HostInputEvent::Mouse:
		// The engine hides the cursor while the game holds the mouse.
		if (m_gui)
			m_gui->Surface().SetCursorShown(!e.down);
		if (m_client)
		{
			if (e.down)
				m_client->IN_ActivateMouse();
			else
				m_client->IN_DeactivateMouse();
		}
		break;
	case HostInputEvent::Console:
		HostConsole().ExecuteLine(e.text.c_str());
		break;
	}
}
