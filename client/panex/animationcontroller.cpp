/*
 * Reads text scripts into named events, each a list of commands, and plays them by changing
 * panels' variables over time. Loading a script fills m_Events; running an event copies its
 * animate commands into m_Running and the rest into m_Queue, stamped with m_flCurrentTime plus
 * their delay. Advance moves that clock, carries out the queue entries now due and then writes the
 * started animations' current values to their panels, so playback depends on regular calls to it.
 * Names become symbols in one shared table and compare as ids. Script panels are looked up by name
 * under the controller's parent.
 */
#include "client/panex/animationcontroller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/keyvalues/scripttoken.h"
#include "client/panex/saturate.h"
#include "client/panex/toolkit.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/ifilesystem.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"
#include "platform/quenlib/random.h"

namespace panex
{
namespace
{
// Tokens longer than this are cut (but read whole); no name or value of a script needs more.
constexpr int kTokenSize = 256;

// Every name of every controller, matched without regard to case.
CUtlSymbolTable& ScriptSymbols()
{
	static CUtlSymbolTable table(0, 0, true);
	return table;
}

SymbolId Intern(const char* text) { return ScriptSymbols().AddString(text); }
const char* SymbolText(SymbolId symbol) { return ScriptSymbols().String(symbol); }

// Script numbers come from outside: what is not finite reads 0.
float Finite(double value)
{
	// The test comes after the narrowing because 1e300 is finite as a double but not as a float.
	const float narrowed = static_cast<float>(value);
	return std::isfinite(narrowed) ? narrowed : 0.0f;
}

float ReadFloat(const char* token) { return Finite(strtod(token, nullptr)); }

// Truncation toward zero, held in int range.
int ToInt(float value)
{
	if (!std::isfinite(value))
		return 0;
	// Clamped before the cast, since converting a float outside long long's range is undefined;
	// 9.2e18 lies just below 2^63.
	return Saturate(static_cast<long long>(std::fmax(std::fmin(value, 9.2e18f), -9.2e18f)));
}

// A decimal integer at the start of text (none gives 0), held in int range.
int ReadInt(const char* text) { return Saturate(strtoll(text, nullptr, 10)); }

unsigned char ColorByte(float value) { return static_cast<unsigned char>(ToInt(value)); }

struct CornerName
{
	const char* longName;
	const char* shortName;
};
// The order is a 3 by 3 grid read row by row, which GetAlignmentOffset relies on: index % 3 is the
// column and index / 3 the row.
const CornerName kCorners[] = {{"northwest", "nw"}, {"north", "n"},  {"northeast", "ne"},
							   {"west", "w"},       {"center", "c"}, {"east", "e"},
							   {"southwest", "sw"}, {"south", "s"},  {"southeast", "se"}};

int CornerFromName(const char* name)
{
	for (int i = 0; i < 9; ++i)
		if (strcasecmp(name, kCorners[i].longName) == 0 || strcasecmp(name, kCorners[i].shortName) == 0)
			return i;
	// An unknown name counts as northwest, the panel's own origin.
	return 0;
}

AnimationController* g_pGlobalController = nullptr;

// The owner of animations started from code: no event's name.
constexpr SymbolId kCodeOwner = UTL_INVAL_SYMBOL;
} // namespace

// Maps 0 to 0 and 1 to 1 with no slope at either end; 0.25 gives 0.1875 - 0.03125 = 0.15625.
float SmoothCurve(float x) { return 3.0f * x * x - 2.0f * x * x * x; }

AnimationController::AnimationController(Panel* parent)
	: Panel(parent, nullptr), m_bReloadBeforeEachEvent(false), m_flCurrentTime(0.0f), m_ScriptFile(UTL_INVAL_SYMBOL)
{
	RegisterPanelClass<AnimationController>();
	SetVisible(false);
	// ParseCoordinate and ParseValue scale script numbers only while the panel is proportional.
	SetProportional(true);
	// Interned once so that parsing, reading and writing can pick out the built-in variables by
	// id. Case is ignored, so XPos in a script is also xpos.
	m_Position = Intern("position");
	m_Size = Intern("size");
	m_FgColor = Intern("fgcolor");
	m_BgColor = Intern("bgcolor");
	m_XPos = Intern("xpos");
	m_YPos = Intern("ypos");
	m_Wide = Intern("wide");
	m_Tall = Intern("tall");
}

AnimationController::~AnimationController()
{
	m_Events.PurgeAndDeleteElements();
	// Without this the next GetGlobalAnimationController would return a deleted object instead of
	// making a new one.
	if (g_pGlobalController == this)
		g_pGlobalController = nullptr;
}

// Made on first use without a parent. Until it is given one, script commands find no panels, while
// StartAnimation still works because it is handed its panel.
AnimationController* GetGlobalAnimationController()
{
	if (!g_pGlobalController)
		g_pGlobalController = new AnimationController(nullptr);
	return g_pGlobalController;
}

// ---- scripts

bool AnimationController::LoadScript(const char* path, bool clearRunning)
{
	// Remembered before reading, so ReloadScript can try the same path again after a failed load.
	m_ScriptFile = Intern(path);
	m_Events.PurgeAndDeleteElements();
	// Running animations can outlive the deleted events because they hold copies of the command's
	// values, not pointers into m_Events.
	if (clearRunning)
		DropAll();
	return ReadScriptFile(path);
}

void AnimationController::ReloadScript()
{
	if (m_ScriptFile != UTL_INVAL_SYMBOL && *SymbolText(m_ScriptFile))
		LoadScript(SymbolText(m_ScriptFile), false);
}

// Reads nothing yet; the script is loaded by ReloadScript, or by RunEvent when
// m_bReloadBeforeEachEvent is set.
void AnimationController::SetScriptFile(const char* path) { m_ScriptFile = Intern(path); }

bool AnimationController::ReadScriptFile(const char* path)
{
	IFileSystem* files = GetFileSystem();
	FileRef file = files ? files->Open(path, "rt", nullptr) : nullptr;
	if (!file)
	{
		Warning("Couldn't find script file %s\n", path);
		return false;
	}
	const unsigned int size = files->Size(file);
	CUtlVector<char> buffer;
	buffer.AddMultipleToTail(static_cast<int>(size) + 1);
	const int read = files->Read(buffer.Base(), static_cast<int>(size), file);
	// The text ends where reading ended, since a file opened as text may deliver fewer bytes than
	// its size. A failed read leaves empty text.
	buffer[read > 0 ? read : 0] = '\0';
	files->Close(file);
	return ParseScript(buffer.Base());
}

// Expects a run of: event, a name, then commands between braces. An error ends the parse, but the
// events read before it stay in m_Events and can still be run.
bool AnimationController::ParseScript(const char* text)
{
	// One scheme and screen size for every value of the text.
	m_pParseScheme = GetSchemeManager() ? GetSchemeManager()->GetSchemeData(GetScheme()) : nullptr;
	m_iParseWide = m_iParseTall = 0;
	if (GetSurface())
		GetSurface()->GetScreenSize(m_iParseWide, m_iParseTall);

	char token[kTokenSize];
	while (text)
	{
		text = ParseScriptToken(text, token, sizeof(token));
		if (!token[0])
			return true;
		if (strcasecmp(token, "event") != 0)
		{
			Warning("Couldn't parse script file: expected 'event', found '%s'\n", token);
			return false;
		}
		text = ParseScriptToken(text, token, sizeof(token));
		if (!token[0])
		{
			Warning("Couldn't parse script file: expected <event name>, found nothing\n");
			return false;
		}
		AnimationEvent* event = new AnimationEvent();
		event->name = Intern(token);
		event->length = 0.0f;
		// Handed to m_Events before its body is read, so an event whose parse fails is still owned
		// and is deleted with the others.
		m_Events.AddToTail(event);
		char eventName[kTokenSize];
		snprintf(eventName, sizeof(eventName), "%s", token);

		text = ParseScriptToken(text, token, sizeof(token));
		if (strcmp(token, "{") != 0)
		{
			Warning("Couldn't parse script sequence '%s': expected '{', found '%s'\n", eventName, token);
			return false;
		}
		for (;;)
		{
			// Looks one token ahead without moving text. Unless it is the closing brace,
			// ParseCommand reads the same token again as its keyword.
			const char* next = ParseScriptToken(text, token, sizeof(token));
			if (strcmp(token, "}") == 0)
			{
				text = next;
				break;
			}
			if (!ParseCommand(text, *event, eventName))
				return false;
		}
	}
	return true;
}

bool AnimationController::ParseCommand(const char*& text, AnimationEvent& event, const char* eventName)
{
	char token[kTokenSize];
	text = ParseScriptToken(text, token, sizeof(token));
	ScriptCommand& command = event.commands[event.commands.AddToTail()];
	// Fields that a command does not set must read as zero; above all align.aligned, which only a
	// "(corner:panel)" prefix turns on.
	memset(&command, 0, sizeof(command));
	// Each call overwrites token and returns that same buffer, so a result has to be interned,
	// converted or copied before the next call.
	auto next = [&]() -> const char*
	{
		text = ParseScriptToken(text, token, sizeof(token));
		return token;
	};

	if (strcasecmp(token, "animate") == 0)
	{
		command.kind = CMD_ANIMATE;
		command.name = Intern(next());
		// The variable must be known before the value is parsed, because ParseValue chooses how to
		// read the value by it.
		command.variable = Intern(next());
		next();
		char value[kTokenSize];
		snprintf(value, sizeof(value), "%s", token);
		ParseValue(value, command);
		next();
		// The interpolator word is always consumed. One that matches no name here means linear, so
		// leaving the word out would shift the start and duration that follow.
		if (strcasecmp(token, "Accel") == 0)
			command.interpolator = INTERPOLATOR_ACCEL;
		else if (strcasecmp(token, "Deaccel") == 0)
			command.interpolator = INTERPOLATOR_DEACCEL;
		else if (strcasecmp(token, "Spline") == 0)
			command.interpolator = INTERPOLATOR_SIMPLESPLINE;
		else if (strcasecmp(token, "Pulse") == 0 || strcasecmp(token, "Flicker") == 0)
		{
			// These two take one extra number ahead of the start time: cycles for a pulse, the
			// chance of showing the target for a flicker.
			command.interpolator = strcasecmp(token, "Pulse") == 0 ? INTERPOLATOR_PULSE : INTERPOLATOR_FLICKER;
			command.parameter = ReadFloat(next());
		}
		else
			command.interpolator = INTERPOLATOR_LINEAR;
		command.start = ReadFloat(next());
		command.duration = ReadFloat(next());
		// The event lasts until its latest animation ends: a start of 0.5 and a duration of 1 need
		// a length of 1.5. The sum of two finite floats can still overflow, hence the test.
		const float end = command.start + command.duration;
		if (std::isfinite(end) && end > event.length)
			event.length = end;
		return true;
	}

	struct KindName
	{
		const char* keyword;
		int kind;
		bool hasVariable;
		bool hasValue;
	};
	// Operands come in the order name, variable, value, start time, leaving out those a kind
	// lacks. The name is an event for runevent and stopevent, and a panel for the others.
	static const KindName kKinds[] = {
		{"runevent", CMD_RUNEVENT, false, false},
		{"stopevent", CMD_STOPEVENT, false, false},
		{"stopanimation", CMD_STOPANIMATION, true, false},
		{"StopPanelAnimations", CMD_STOPPANELANIMATIONS, false, false},
		{"SetFont", CMD_SETFONT, true, true},
		{"SetTexture", CMD_SETTEXTURE, true, true},
		{"SetString", CMD_SETSTRING, true, true},
	};
	for (const KindName& kind : kKinds)
	{
		if (strcasecmp(token, kind.keyword) != 0)
			continue;
		command.kind = kind.kind;
		command.name = Intern(next());
		if (kind.hasVariable)
			command.variable = Intern(next());
		if (kind.hasValue)
			command.value = Intern(next());
		command.start = ReadFloat(next());
		return true;
	}
	Warning("Couldn't parse script sequence '%s': expected <anim command>, found '%s'\n", eventName, token);
	return false;
}

// Turns one coordinate into pixels. The number is scaled before the screen size is applied, so on
// a 1280 wide screen, with no scaling, c-100 gives 640 - 100 = 540 and r50 gives 1280 - 50 = 1230;
// if scaling made that 50 into 100, r50 would give 1180.
float AnimationController::ParseCoordinate(const char* token, int screenSize, Alignment* align)
{
	const char* number = token;
	enum
	{
		PLAIN,
		CENTRE,
		FAR_EDGE
	} rule = PLAIN;
	const char* close = token[0] == '(' ? strchr(token, ')') : nullptr;
	if (close)
	{
		// "(corner:panel)" then the number.
		char inside[kTokenSize];
		const size_t length = std::min(static_cast<size_t>(close - token - 1), sizeof(inside) - 1);
		memcpy(inside, token + 1, length);
		inside[length] = '\0';
		if (char* colon = strchr(inside, ':'))
		{
			*colon = '\0';
			// Alignment needs both a panel name after the colon and a caller that wants it. The y
			// half of a position passes null and shares the alignment found with x.
			if (colon[1] && align)
			{
				align->aligned = true;
				align->relativePanel = Intern(colon + 1);
				align->corner = CornerFromName(inside);
			}
		}
		// Only a plain number is read after the bracket; a c or r there would read as 0.
		number = close + 1;
	}
	else if (token[0] == 'c' || token[0] == 'C')
	{
		rule = CENTRE;
		number = token + 1;
	}
	else if (token[0] == 'r' || token[0] == 'R')
	{
		rule = FAR_EDGE;
		number = token + 1;
	}
	// Held in a long long so that adding or subtracting the screen size cannot overflow before the
	// final Saturate.
	long long value = ReadInt(number);
	if (IsProportional() && GetSchemeManager())
		value = GetSchemeManager()->ScaleProportional(static_cast<int>(value));
	if (rule == CENTRE)
		value += screenSize / 2;
	else if (rule == FAR_EDGE)
		value = screenSize - value;
	return static_cast<float>(Saturate(value));
}

void AnimationController::ParseValue(const char* token, ScriptCommand& command)
{
	const int screenWide = m_iParseWide, screenTall = m_iParseTall;
	Value& target = command.target;
	if (command.variable == m_Position)
	{
		// The whole token can be passed for x, because reading an integer stops at the space
		// before y.
		target.a = ParseCoordinate(token, screenWide, &command.align);
		// The y coordinate is the token's second part under the script's own token rules.
		char second[kTokenSize];
		const char* rest = ParseScriptToken(token, second, sizeof(second));
		// The first call skipped x and this one fetches y; with nothing after x it works on empty
		// text.
		ParseScriptToken(rest ? rest : "", second, sizeof(second));
		target.b = ParseCoordinate(second, screenTall, nullptr);
	}
	else if (command.variable == m_XPos)
		target.a = ParseCoordinate(token, screenWide, &command.align);
	else if (command.variable == m_YPos)
		target.a = ParseCoordinate(token, screenTall, &command.align);
	else
	{
		float values[4] = {0, 0, 0, 0};
		// Parts not given stay 0, so "0.5" becomes 0.5 0 0 0. Text that does not start with a
		// number is taken as a colour name of the scheme.
		const int read = sscanf(token, "%f %f %f %f", &values[0], &values[1], &values[2], &values[3]);
		if (read > 0)
		{
			target.a = Finite(values[0]);
			target.b = Finite(values[1]);
			target.c = Finite(values[2]);
			target.d = Finite(values[3]);
		}
		else
		{
			const Color color = m_pParseScheme ? m_pParseScheme->GetColor(token, Color(0, 0, 0, 0)) : Color(0, 0, 0, 0);
			target = {float(color.r()), float(color.g()), float(color.b()), float(color.a())};
		}
	}

	// Positions were already scaled in ParseCoordinate, so only sizes are scaled here.
	const bool scaled = command.variable == m_Size || command.variable == m_Wide || command.variable == m_Tall;
	if (scaled && IsProportional() && GetSchemeManager())
	{
		target.a = static_cast<float>(GetSchemeManager()->ScaleProportional(ToInt(target.a)));
		if (command.variable == m_Size)
			target.b = static_cast<float>(GetSchemeManager()->ScaleProportional(ToInt(target.b)));
	}
}

// ---- running

bool AnimationController::RunEvent(const char* eventName)
{
	if (m_bReloadBeforeEachEvent && m_ScriptFile != UTL_INVAL_SYMBOL)
		LoadScript(SymbolText(m_ScriptFile), false);

	// Find does not add an unknown name to the table. A hit does not prove that an event exists,
	// since panels and variables share the table, so m_Events is still searched.
	const SymbolId name = eventName ? SymbolId(ScriptSymbols().Find(eventName)) : UTL_INVAL_SYMBOL;
	if (name == UTL_INVAL_SYMBOL)
		return false;
	// Running an event again restarts it: its pending commands and animations go first, or two
	// sets would run together.
	StopEvent(name);

	AnimationEvent* event = nullptr;
	// When a script defines a name twice, the first definition is used.
	for (int i = 0; i < m_Events.Count() && !event; ++i)
		if (m_Events[i]->name == name)
			event = m_Events[i];
	if (!event)
		return false;

	IPanex* core = GetCore();
	for (int i = 0; i < event->commands.Count(); ++i)
	{
		const ScriptCommand& command = event->commands[i];
		if (command.kind != CMD_ANIMATE)
		{
			// Filled by position, so the values must follow the field order of QueuedCommand. Even
			// a command with no delay goes through the queue.
			QueuedCommand queued = {command.kind,     name,          command.name,
									command.variable, command.value, m_flCurrentTime + command.start};
			m_Queue.AddToTail(queued);
			continue;
		}
		// The panel is looked up now, not when the animation starts, so one created during the
		// delay is missed. A missing panel skips just this command.
		Panel* panel = FindDescendant(command.name);
		if (!panel || !core)
			continue;
		RunningAnimation animation{};
		// A handle rather than a pointer, so UpdateRunning can notice that the panel has been
		// deleted.
		animation.panel = core->PanelToHPanel(panel->GetPanelHandle());
		animation.event = name;
		animation.variable = command.variable;
		animation.started = false;
		animation.endValue = command.target;
		animation.interpolator = command.interpolator;
		animation.parameter = command.parameter;
		animation.startTime = m_flCurrentTime + command.start;
		animation.endTime = animation.startTime + command.duration;
		animation.align = command.align;
		m_Running.AddToTail(animation);
	}
	return true;
}

void AnimationController::StopEvent(SymbolId event)
{
	// Walks backwards so that removing an entry does not shift unvisited ones past the index.
	for (int i = m_Queue.Count() - 1; i >= 0; --i)
		if (m_Queue[i].event == event)
			m_Queue.Remove(i);
	for (int i = m_Running.Count() - 1; i >= 0; --i)
		if (m_Running[i].event == event)
			m_Running.Remove(i);
}

void AnimationController::Advance(float now)
{
	m_flCurrentTime = now;
	// The queue goes first so that an event it runs can have its undelayed animations take their
	// first step in this same call.
	ProcessQueue(false);
	UpdateRunning(false);
}

void AnimationController::FinishAll()
{
	ProcessQueue(true);
	UpdateRunning(true);
}

// Panels keep whatever values they had at the last update.
void AnimationController::DropAll()
{
	m_Running.RemoveAll();
	m_Queue.RemoveAll();
}

void AnimationController::ProcessQueue(bool all)
{
	CUtlVector<SymbolId> eventsRun;
	for (int i = 0; i < m_Queue.Count();)
	{
		if (!all && m_Queue[i].fireTime > m_flCurrentTime)
		{
			++i;
			continue;
		}
		// Copied because the entry is removed before it is executed, and executing it may change
		// the queue.
		const QueuedCommand command = m_Queue[i];
		m_Queue.Remove(i);
		// Starts over from the front, since a command may add or remove entries anywhere in the
		// queue.
		i = 0;
		if (command.kind == CMD_RUNEVENT)
		{
			// A chain of events that run each other at once stops after one round.
			if (eventsRun.Find(command.name) != -1)
				continue;
			// If A runs B and B runs A, both without delay, each runs once and the next request is
			// dropped, not postponed. This also bounds how many entries one call can add.
			eventsRun.AddToTail(command.name);
		}
		ExecuteQueued(command);
	}
}

void AnimationController::ExecuteQueued(const QueuedCommand& command)
{
	switch (command.kind)
	{
	case CMD_RUNEVENT:
		RunEvent(SymbolText(command.name));
		break;
	case CMD_STOPEVENT:
		StopEvent(command.name);
		break;
	case CMD_STOPANIMATION:
	case CMD_STOPPANELANIMATIONS:
	{
		Panel* panel = FindDirectChild(command.name);
		IPanex* core = GetCore();
		if (!panel || !core)
			break;
		const HPanel handle = core->PanelToHPanel(panel->GetPanelHandle());
		for (int i = 0; i < m_Running.Count(); ++i)
		{
			const RunningAnimation& animation = m_Running[i];
			// An event's stop command spares that event's own animations, so it can clear what
			// others started and animate the same panel itself.
			if (animation.panel != handle || animation.event == command.event)
				continue;
			if (command.kind == CMD_STOPANIMATION)
			{
				if (animation.variable != command.variable)
					continue;
				m_Running.Remove(i);
				break;
			}
			// Steps back because the next entry has moved into this slot.
			m_Running.Remove(i--);
		}
		break;
	}
	case CMD_SETFONT:
	case CMD_SETTEXTURE:
	case CMD_SETSTRING:
	{
		// A font can be set on a panel at any depth, a texture or string only on a direct child of
		// the parent.
		Panel* panel = command.kind == CMD_SETFONT ? FindDescendant(command.name) : FindDirectChild(command.name);
		if (!panel)
			break;
		const char* variable = SymbolText(command.variable);
		// The message and its single key both carry the variable's name. It still belongs to this
		// code after SetInfo and is deleted here.
		KeyValues* data = new KeyValues(variable);
		data->SetString(variable, SymbolText(command.value));
		panel->SetInfo(data);
		data->deleteThis();
		break;
	}
	default:
		break;
	}
}

void AnimationController::UpdateRunning(bool all)
{
	IPanex* core = GetCore();
	for (int i = 0; i < m_Running.Count();)
	{
		RunningAnimation& animation = m_Running[i];
		if (!all && animation.startTime > m_flCurrentTime)
		{
			++i;
			continue;
		}
		// Resolved afresh at each update; when the panel is gone the animation is removed without
		// a write.
		const PanelHandle handle = core ? core->HPanelToPanel(animation.panel) : kNoPanel;
		Panel* panel = handle ? GetPanelInterface()->GetPanel(handle, GetControlsModuleName()) : nullptr;
		if (!panel)
		{
			m_Running.Remove(i);
			continue;
		}
		// The start value is read at the first update that finds the animation due, so it
		// continues from what the panel shows then, not from when the event ran. FinishAll needs
		// none, as it writes only end values.
		if (!animation.started && !all)
		{
			animation.startValue = ReadVariable(panel, animation.variable, animation.align);
			animation.started = true;
		}
		// An animation with no duration ends on its first update, so Interpolate never divides by
		// zero. The last write is the exact target, whatever the curve.
		const bool ended = all || m_flCurrentTime >= animation.endTime;
		const Value value = ended ? animation.endValue : Interpolate(animation);
		// WriteVariable calls into the panel; if that changes m_Running, the reference no longer
		// names this entry, so the arguments come from a copy.
		const RunningAnimation copy = animation;
		WriteVariable(panel, copy.variable, value, copy.align);
		if (ended)
			m_Running.Remove(i);
		else
			++i;
	}
}

AnimationController::Value AnimationController::Interpolate(const RunningAnimation& animation) const
{
	// Runs from 0 up to but not including 1. A start of 2, an end of 4 and a clock of 2.5 give
	// 0.25, which accel turns into 0.0625, deaccel into 0.5 and the spline into 0.15625.
	float pos = (m_flCurrentTime - animation.startTime) / (animation.endTime - animation.startTime);
	switch (animation.interpolator)
	{
	case INTERPOLATOR_ACCEL:
		pos = pos * pos;
		break;
	case INTERPOLATOR_DEACCEL:
		pos = std::sqrt(pos);
		break;
	case INTERPOLATOR_PULSE:
		// Starts at the target, not at the start value: with a parameter of 1 the factor is 1 at
		// the beginning, 0 halfway and near 1 again at the end.
		pos = (std::cos(pos * 2.0f * animation.parameter * float(M_PI)) + 1.0f) * 0.5f;
		break;
	case INTERPOLATOR_FLICKER:
		// Drawn anew at every update: with 0.25 about a quarter of the updates show the target and
		// the others the start value.
		pos = RandomFloat(0.0f, 1.0f) < animation.parameter ? 1.0f : 0.0f;
		break;
	case INTERPOLATOR_SIMPLESPLINE:
		pos = SmoothCurve(pos);
		break;
	default:
		break;
	}
	const Value& from = animation.startValue;
	const Value& to = animation.endValue;
	return {from.a + pos * (to.a - from.a), from.b + pos * (to.b - from.b), from.c + pos * (to.c - from.c),
			from.d + pos * (to.d - from.d)};
}

// ---- panel variables

void AnimationController::GetAlignmentOffset(const Alignment& align, int& x, int& y)
{
	x = y = 0;
	if (!align.aligned)
		return;
	// Looked up on each call, so an aligned animation follows its reference panel as that moves.
	// If it is not found the offset stays 0.
	Panel* reference = FindDescendant(align.relativePanel);
	if (!reference)
		return;
	int rx, ry, rw, rh;
	reference->GetBounds(rx, ry, rw, rh);
	x = rx;
	y = ry;
	if (align.corner < 0 || align.corner > 8)
		return;
	// Corner 5, east, is column 2 and row 1: for a panel at (100, 50) sized 40 by 20 the offset is
	// (140, 60).
	const int column = align.corner % 3, row = align.corner / 3;
	x = SatAdd(rx, column == 0 ? 0 : column == 1 ? rw / 2 : rw);
	y = SatAdd(ry, row == 0 ? 0 : row == 1 ? rh / 2 : rh);
}

AnimationController::Value AnimationController::ReadVariable(Panel* panel, SymbolId variable, const Alignment& align)
{
	int x, y, wide, tall;
	panel->GetBounds(x, y, wide, tall);
	int alignX, alignY;
	GetAlignmentOffset(align, alignX, alignY);
	auto fromColor = [](Color color) -> Value {
		return {float(color.r()), float(color.g()), float(color.b()), float(color.a())};
	};
	// Reading subtracts the alignment offset and WriteVariable adds it back, so values stay
	// relative to the corner: x 150 against a corner at 140 reads 10. Widening before the minus
	// keeps the lowest int from overflowing.
	if (variable == m_Position)
		return {float(SatAdd(x, -(long long)alignX)), float(SatAdd(y, -(long long)alignY)), 0, 0};
	if (variable == m_Size)
		return {float(wide), float(tall), 0, 0};
	if (variable == m_FgColor)
		return fromColor(panel->GetFgColor());
	if (variable == m_BgColor)
		return fromColor(panel->GetBgColor());
	if (variable == m_XPos)
		return {float(SatAdd(x, -(long long)alignX)), 0, 0, 0};
	if (variable == m_YPos)
		return {float(SatAdd(y, -(long long)alignY)), 0, 0, 0};
	if (variable == m_Wide)
		return {float(wide), 0, 0, 0};
	if (variable == m_Tall)
		return {float(tall), 0, 0, 0};

	const char* name = SymbolText(variable);
	Value value = {0, 0, 0, 0};
	KeyValues* data = new KeyValues(name);
	// A variable that is not built in is asked of the panel itself, which answers under the same
	// name. An answer that is neither float nor colour reads as 0.
	if (panel->RequestInfo(data))
	{
		if (KeyValues* answer = data->FindKey(name))
		{
			if (answer->GetDataType() == KeyValues::TYPE_FLOAT)
				value.a = Finite(answer->GetFloat());
			else if (answer->GetDataType() == KeyValues::TYPE_COLOR)
				value = fromColor(answer->GetColor());
		}
	}
	data->deleteThis();
	return value;
}

void AnimationController::WriteVariable(Panel* panel, SymbolId variable, const Value& value, const Alignment& align)
{
	// The current bounds supply the half that is not animated, so xpos and ypos, or wide and tall,
	// can run side by side on one panel.
	int x, y, wide, tall;
	panel->GetBounds(x, y, wide, tall);
	int alignX, alignY;
	GetAlignmentOffset(align, alignX, alignY);
	const Color color(ColorByte(value.a), ColorByte(value.b), ColorByte(value.c), ColorByte(value.d));
	if (variable == m_Position)
		panel->SetPos(SatAdd(ToInt(value.a), alignX), SatAdd(ToInt(value.b), alignY));
	else if (variable == m_Size)
		panel->SetSize(ToInt(value.a), ToInt(value.b));
	else if (variable == m_FgColor)
		panel->SetFgColor(color);
	else if (variable == m_BgColor)
		panel->SetBgColor(color);
	else if (variable == m_XPos)
		panel->SetPos(SatAdd(ToInt(value.a), alignX), y);
	else if (variable == m_YPos)
		panel->SetPos(x, SatAdd(ToInt(value.a), alignY));
	else if (variable == m_Wide)
		panel->SetSize(ToInt(value.a), tall);
	else if (variable == m_Tall)
		panel->SetSize(wide, ToInt(value.a));
	else
	{
		const char* name = SymbolText(variable);
		KeyValues* data = new KeyValues(name);
		// The value carries no type: 0.5 0 0 0 is sent as a float, 255 128 0 255 as a colour.
		if (value.b != 0.0f || value.c != 0.0f || value.d != 0.0f)
			data->SetColor(name, color);
		else
			data->SetFloat(name, value.a);
		panel->SetInfo(data);
		data->deleteThis();
	}
}

Panel* AnimationController::FindDescendant(SymbolId name)
{
	Panel* parent = GetParent();
	return parent ? parent->FindChildByName(SymbolText(name), true) : nullptr;
}

Panel* AnimationController::FindDirectChild(SymbolId name)
{
	Panel* parent = GetParent();
	return parent ? parent->FindChildByName(SymbolText(name), false) : nullptr;
}

// ---- from code

void AnimationController::StartAnimation(Panel* panel, const char* variable, const Value& target, float delay,
										 float duration, int interpolator)
{
	IPanex* core = GetCore();
	if (!panel || !variable || !core)
		return;
	const HPanel handle = core->PanelToHPanel(panel->GetPanelHandle());
	const SymbolId symbol = Intern(variable);
	// The new animation replaces one already on this variable of the panel, even if an event
	// started it; otherwise both would write to it at each update.
	for (int i = 0; i < m_Running.Count(); ++i)
		if (m_Running[i].panel == handle && m_Running[i].variable == symbol)
		{
			m_Running.Remove(i);
			break;
		}
	// Zeroed, so started is false and no alignment applies. The target is used as given, without
	// the proportional scaling that script values get.
	RunningAnimation animation{};
	animation.panel = handle;
	animation.event = kCodeOwner;
	animation.variable = symbol;
	animation.endValue = target;
	animation.interpolator = interpolator;
	animation.startTime = m_flCurrentTime + delay;
	animation.endTime = animation.startTime + duration;
	m_Running.AddToTail(animation);
}

void AnimationController::AnimateVariable(Panel* panel, const char* variable, float target, float delay, float duration,
										  int interpolator)
{
	StartAnimation(panel, variable, {target, 0, 0, 0}, delay, duration, interpolator);
}

void AnimationController::AnimateVariable(Panel* panel, const char* variable, Color target, float delay, float duration,
										  int interpolator)
{
	// Components stay on the 0 to 255 scale that ReadVariable uses for colours, so start and end
	// can be blended directly.
	StartAnimation(panel, variable, {float(target.r()), float(target.g()), float(target.b()), float(target.a())}, delay,
				   duration, interpolator);
}
} // namespace panex
