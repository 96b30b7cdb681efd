/*
 * Turns qvhost's argument words into a HostCommandLine and builds the --help text, both from one
 * table of options. The parser walks the words once from left to right: a word starting with +
 * becomes a console line in options.commands, and an option is looked up in the table, whose row
 * has a function that checks the value and stores it. The engine's own switches collect in
 * engineArgs for the caller to pass on. Conflicts between two options are tested after the walk,
 * so the order they were typed in does not matter. The first fault ends the parse with one line in
 * error, and what earlier words had stored stays stored.
 */
#include "platform/host/qvhost_options.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/host/host_savefile.h"

namespace
{
using Apply = bool (*)(HostCommandLine& line, const std::string& value, std::string& error);

// One row per option: its names, the value it takes (null for a switch), its text
// in --help (with the default; a '\n' continues it on the next line), and what it
// does. A new option is one more row.
struct HostOption
{
	const char* name;
	const char* shortName;
	// Also steers the parser: with a null here "--name=value" is refused and the next word is left
	// alone, otherwise a value must follow.
	const char* valueName;
	const char* help;
	// A plain function pointer, so the lambdas in the table cannot capture anything. A switch is
	// called with an empty value; a function that returns false must have filled error, because
	// the parser adds nothing to it.
	Apply apply;
};

// Text from the command line in double quotes, control characters escaped, so a
// message about it stays on one line.
std::string Quoted(const std::string& text)
{
	std::string out = "\"";
	// Read as unsigned, so the bytes of a UTF-8 letter count as 0x80 and up and pass through
	// unchanged. As signed characters they would be negative and land in the escape branch.
	for (unsigned char c : text)
	{
		if (c == '\n')
			out += "\\n";
		else if (c == '\r')
			out += "\\r";
		else if (c < 0x20 || c == 0x7F)
		{
			// An escape is four characters and the closing NUL: a tab becomes \x09.
			char hex[8];
			snprintf(hex, sizeof(hex), "\\x%02X", c);
			out += hex;
		}
		else
			out += static_cast<char>(c);
	}
	return out + "\"";
}

// A picture's FILE (--shot, --topview): a bare name goes beside the other pictures,
// a path must lead into a folder that exists. A mistyped folder is said now, not
// made quietly after the whole run.
bool CheckPicturePath(const char* option, const std::string& value, std::string& error)
{
	// The empty test has to come first, since back() on an empty string is undefined. A value
	// ending in '/' names a folder only.
	if (value.empty() || value.back() == '/')
	{
		error = std::string(option) + " needs a file name";
		return false;
	}
	size_t slash = value.find_last_of('/');
	struct stat info;
	// For "/a.png" the part before the slash is empty, so the root is named outright;
	// "shots/a.png" gives "shots". Without a slash substr returns the whole value, which goes
	// unused because the next test looks at npos before it calls stat.
	std::string folder = slash == 0 ? "/" : value.substr(0, slash);
	if (slash != std::string::npos && (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)))
	{
		error = std::string(option) + ": the folder " + Quoted(folder) + " does not exist";
		return false;
	}
	return true;
}

// A map is named as the game names it, by the NAME of maps/NAME.ent (a sub-folder of maps/
// too); a path from elsewhere would be read as a name and then not found.
bool CheckMapName(const std::string& value, std::string& error)
{
	// True here means the value is refused. The length is tested before the compare because size()
	// - 4 would wrap round for a shorter value, and compare throws when its start lies past the
	// end.
	bool path = value.empty() || value[0] == '/' || value.find('\\') != std::string::npos ||
				(value.size() > 4 && value.compare(value.size() - 4, 4, ".ent") == 0);
	// Looks at each part between slashes. The <= lets a trailing slash yield a last, empty part:
	// "a/" has size 2, the second round starts at 2, finds "" and refuses it. "sub/office" passes
	// as two plain parts, while "a/../b" stops at "..".
	for (size_t start = 0; start <= value.size() && !path;)
	{
		size_t end = value.find('/', start);
		if (end == std::string::npos)
			end = value.size();
		const std::string part = value.substr(start, end - start);
		path = part.empty() || part == "." || part == "..";
		// After the last part end equals size(), so start becomes size() + 1 and the loop ends.
		start = end + 1;
	}
	if (!path)
		return true;
	error = "--map takes the NAME of maps/NAME.ent in the game folder, not a path or a file name: " + Quoted(value);
	return false;
}

// A whole number written as digits alone: no sign, no blanks, no base prefix.
bool ParseCount(const char* option, const std::string& text, int min, int max, int& out, std::string& error)
{
	// Ten digits at most reach 9999999999, which fits a long long, so the sum cannot overflow and
	// the range test below sees the true number. 2147483648 is read in full and then refused
	// against INT_MAX. Leading zeros are fine within the ten characters: "007" is 7.
	long long value = 0;
	bool ok = !text.empty() && text.size() <= 10;
	for (char c : text)
	{
		ok = ok && c >= '0' && c <= '9';
		// Once a character fails, ok stays false and value stays 0: "12x" goes 1, 12, 0.
		value = ok ? value * 10 + (c - '0') : 0;
	}
	if (!ok || value < min || value > max)
	{
		error = std::string(option) + " takes a whole number from " + std::to_string(min) + " to " +
				std::to_string(max) + ", not " + Quoted(text);
		return false;
	}
	// Written on success alone, so a refused text leaves the earlier setting in place. The cast
	// loses nothing, as value lies between two ints.
	out = static_cast<int>(value);
	return true;
}

// Shared by --save and --load. The name is copied to out only after it passes, and the message
// shows a refused one with its control characters escaped.
bool SaveName(const char* option, const std::string& text, std::string& out, std::string& error)
{
	if (!IsValidSaveName(text))
	{
		error = std::string(option) + " takes a save name of 1 to 64 letters, digits, '_' or '-', not " + Quoted(text);
		return false;
	}
	out = text;
	return true;
}

// The rows appear in --help in this order, and the text of --topview points to --shot below it, so
// keep those two in that order. A repeated option overwrites its earlier value, but the rows that
// push to engineArgs add their words again. Each function that can fail spells out its own option
// name for the message, because the parser does not pass it in.
const HostOption kOptions[] = {
	{"--game", nullptr, "DIR", "the game folder, from the working folder (default: game)",
	 [](HostCommandLine& line, const std::string& value, std::string&)
	 {
		 line.options.gameDir = value;
		 return true;
	 }},
	{"--map", nullptr, "NAME", "runs maps/NAME.ent of the game folder (default: office1)",
	 [](HostCommandLine& line, const std::string& value, std::string& error)
	 {
		 if (!CheckMapName(value, error))
			 return false;
		 line.options.map = value;
		 // The map's text cannot tell a typed name from a default, so the use of --map is noted
		 // separately for the conflict test with --load.
		 line.mapGiven = true;
		 return true;
	 }},
	{"--save", nullptr, "NAME",
	 "saves the game after the ticks as saves/NAME.sav beside the\n"
	 "program (build/bin/saves); NAME: 1 to 64 of A-Z a-z 0-9 _ -",
	 [](HostCommandLine& line, const std::string& value, std::string& error)
	 { return SaveName("--save", value, line.options.saveName, error); }},
	{"--load", nullptr, "NAME",
	 "starts from saves/NAME.sav beside the program instead of\n"
	 "from a map; the level goes on from the saved tick",
	 [](HostCommandLine& line, const std::string& value, std::string& error)
	 { return SaveName("--load", value, line.options.loadName, error); }},
	{"--ticks", nullptr, "N", "ticks to run the level for (default: 200)",
	 [](HostCommandLine& line, const std::string& value, std::string& error)
	 { return ParseCount("--ticks", value, 0, INT_MAX, line.options.ticks, error); }},
	{"--tickrate", nullptr, "N",
	 "ticks a second asked of the game, a whole number from 1 to\n"
	 "1000; without it or for 10 or less\nthe game ticks 66.7 a second",
	 [](HostCommandLine& line, const std::string& value, std::string& error)
	 {
		 // Held locally because the rate goes on as text in engineArgs and has no field in
		 // options.
		 int rate = 0;
		 // The host's clock, the GUI's message delays among it, runs in whole milliseconds: a
		 // shorter tick would leave it standing.
		 if (!ParseCount("--tickrate", value, 1, 1000, rate, error))
			 return false;
		 // The game decides its tick interval from the engine's command line.
		 line.engineArgs.push_back("-tickrate");
		 // Rebuilt from the number, so "0066" is passed on as "66". Switch and value are two
		 // separate words, as in an argv.
		 line.engineArgs.push_back(std::to_string(rate));
		 return true;
	 }},
	{"--maxclients", nullptr, "N", "client slots, from 1 to 32, each with a connected player\n(default: 1)",
	 [](HostCommandLine& line, const std::string& value, std::string& error)
	 { return ParseCount("--maxclients", value, 1, 32, line.options.maxClients, error); }},
	{"--net", nullptr, nullptr,
	 "print the user messages sent and each client's changed\nproperties; the client's entities and their render\n"
	 "origins each client frame (lines starting \"client:\");\na CloseCaption's caption id, tenths and flags, and\n"
	 "each HUD text as hudmsg CHANNEL (X, Y) R G B hold=S TEXT",
	 [](HostCommandLine& line, const std::string&, std::string&)
	 {
		 line.options.printNet = true;
		 return true;
	 }},
	{"--net-audit", nullptr, nullptr,
	 "at each snapshot also read every entity a client holds\n"
	 "that was not marked changed, and name on standard error\n"
	 "each sent value found changed all the same, once per\n"
	 "class and property (qvhost: CLASS.PROPERTY changed without\n"
	 "a network mark (edict N, tick T)); the console variable\n"
	 "qvhost_net_audit 1 does the same",
	 [](HostCommandLine& line, const std::string&, std::string&)
	 {
		 line.options.netAudit = true;
		 return true;
	 }},
	{"--events", nullptr, nullptr,
	 "print each game event fired (event NAME key=value ...);\n"
	 "every declared event gets a listener, as the client's would",
	 [](HostCommandLine& line, const std::string&, std::string&)
	 {
		 line.options.observeEvents = true;
		 return true;
	 }},
	{"--overlays", nullptr, nullptr,
	 "print the debug-overlay texts the server draws, each\n"
	 "when it appears or its words change (overlay TICK\n"
	 "entity N line L: text; overlay TICK screen (X Y): text);\n"
	 "entities draw while developer is on",
	 [](HostCommandLine& line, const std::string&, std::string&)
	 {
		 line.options.printOverlays = true;
		 return true;
	 }},
	{"--draws", nullptr, nullptr,
	 "after each client frame print what the client drew, one\n"
	 "line a draw (draw: frame F KIND ...)",
	 [](HostCommandLine& line, const std::string&, std::string&)
	 {
		 line.options.printDraws = true;
		 return true;
	 }},
	{"--draw-vars", nullptr, "NAMES",
	 "with --draws, each mesh line also shows these material\n"
	 "variables of its material, comma-separated ($alpha,$frame)",
	 [](HostCommandLine& line, const std::string& value, std::string&)
	 {
		 // Kept as one string; the names are not split or checked here, and --draws is not
		 // demanded.
		 line.options.drawVariables = value;
		 return true;
	 }},
	{"--views", nullptr, nullptr,
	 "after each client frame print each view the client\n"
	 "rendered (view: frame F id I flags 0xXXXX origin X Y Z\n"
	 "angles P Y R fov F leaves N opaque N translucent N\n"
	 "viewmodel N, then fade R G B A when a screen fade\n"
	 "was drawn over it), then each projected shadow\n"
	 "(shadow: id I type T origin X Y Z size W H; type 1\n"
	 "blob, 2 texture)",
	 [](HostCommandLine& line, const std::string&, std::string&)
	 {
		 line.options.printViews = true;
		 return true;
	 }},
	{"--topview", nullptr, "FILE",
	 "writes a top-down PNG picture of the last client frame:\n"
	 "world boxes grey, leaf cells outlined, the main view's\n"
	 "frustum as two lines, drawn renderables as dots (green\n"
	 "opaque, blue translucent); FILE as for --shot (below)",
	 [](HostCommandLine& line, const std::string& value, std::string& error)
	 {
		 if (!CheckPicturePath("--topview", value, error))
			 return false;
		 line.options.topviewPath = value;
		 return true;
	 }},
	{"--sounds", nullptr, nullptr,
	 "print each sound the server plays or stops: sound TICK\n"
	 "ent=N chan=C WAVE (ENTRY) vol=V level=L pitch=P flags=F\n"
	 "to=1,2 (ENTRY the script sound, raw for a wave played\nby name); sound TICK stop ent=N chan=C WAVE; the\nclient's the same, starting client: and without to=",
	 [](HostCommandLine& line, const std::string&, std::string&)
	 {
		 line.options.printSounds = true;
		 return true;
	 }},
	{"--editor", nullptr, nullptr,
	 "stand in for the level editor: the map runs in edit mode\nand each editor command is accepted and printed\n(editor TICK: COMMAND)",
	 [](HostCommandLine& line, const std::string&, std::string&)
	 {
		 line.options.editor = true;
		 return true;
	 }},
	{"--relay", nullptr, nullptr,
	 "run a broadcast relay: a fake client in an extra slot\nwatches, and each event the director sends it is\nprinted (relay TICK EVENT key=value ...) and passed\nto the client library",
	 [](HostCommandLine& line, const std::string&, std::string&)
	 {
		 line.options.relay = true;
		 return true;
	 }},
	{"--client-frames", nullptr, "N",
	 "client frames a tick, the client's clock advancing\na tick / N each frame (default: 1)",
	 [](HostCommandLine& line, const std::string& value, std::string& error)
	 { return ParseCount("--client-frames", value, 1, 1000, line.options.clientFrames, error); }},
	{"--lag", nullptr, "K",
	 "hold client 1's command packets K ticks before the server\nreads them, so K + 1 commands stay predicted (default: 0)",
	 [](HostCommandLine& line, const std::string& value, std::string& error)
	 { return ParseCount("--lag", value, 0, 60, line.options.lag, error); }},
	{"--show-cmds", nullptr, nullptr, "print each user command the clients send",
	 [](HostCommandLine& line, const std::string&, std::string&)
	 {
		 line.options.printCommands = true;
		 return true;
	 }},
	{"--replay-cmds", nullptr, nullptr,
	 "with --input, the map's command script (maps/NAME.cmds of\n"
	 "the game folder) drives client 1 anyway; the client's own\n"
	 "commands are made but not sent",
	 [](HostCommandLine& line, const std::string&, std::string&)
	 {
		 line.options.replayCmds = true;
		 return true;
	 }},
	{"--input", nullptr, "FILE",
	 "plays a client input script of the game folder (keys,\n"
	 "mouse, joystick and console lines per client frame):\n"
	 "client 1's commands come from the client library",
	 [](HostCommandLine& line, const std::string& value, std::string& error)
	 {
		 // "--input=" and an empty word both arrive as an empty value. The file itself is not
		 // opened here, so a wrong name is not noticed during the parse.
		 if (value.empty())
		 {
			 error = "--input needs a file name";
			 return false;
		 }
		 line.options.inputScript = value;
		 return true;
	 }},
	{"-nomouse", nullptr, nullptr, "the client runs without a mouse (the engine's switch)",
	 [](HostCommandLine& line, const std::string&, std::string&)
	 {
		 line.engineArgs.push_back("-nomouse");
		 return true;
	 }},
	{"-nojoy", nullptr, nullptr, "the client looks for no joystick (the engine's switch)",
	 [](HostCommandLine& line, const std::string&, std::string&)
	 {
		 line.engineArgs.push_back("-nojoy");
		 return true;
	 }},
	{"--server-only", nullptr, nullptr, "runs the server library alone, without client.so",
	 [](HostCommandLine& line, const std::string&, std::string&)
	 {
		 line.options.serverOnly = true;
		 return true;
	 }},
	{"--shot", nullptr, "FILE",
	 "writes the client's screen after the last tick as a PNG\n"
	 "picture, the last frame's draws under the panels: a bare\n"
	 "name goes to build/bin/shots/ (made when missing), a path\n"
	 "is from the working folder into a folder that exists; a\n"
	 "picture that cannot be written ends the run with status 1",
	 [](HostCommandLine& line, const std::string& value, std::string& error)
	 {
		 if (!CheckPicturePath("--shot", value, error))
			 return false;
		 line.options.shotPath = value;
		 return true;
	 }},
	{"--help", "-h", nullptr, "show this help and exit",
	 [](HostCommandLine& line, const std::string&, std::string&)
	 {
		 // Only a note for the caller. The parse goes on, so a bad word after --help is still
		 // refused.
		 line.showHelp = true;
		 return true;
	 }},
	{"--version", nullptr, nullptr, "show the version and exit",
	 [](HostCommandLine& line, const std::string&, std::string&)
	 {
		 line.showVersion = true;
		 return true;
	 }},
};

// Matches whole names only, so "--tick" does not find --ticks. The null test on shortName is
// needed because comparing a std::string with a null pointer is undefined. The result points into
// the static table and stays valid.
const HostOption* FindOption(const std::string& name)
{
	for (const HostOption& option : kOptions)
		if (name == option.name || (option.shortName && name == option.shortName))
			return &option;
	return nullptr;
}

// strncmp stops at the end of a shorter text, so "-" against "--" is simply no match.
bool StartsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }
} // namespace

// The first word is written bare and must therefore hold no space; the parser sends words with
// spaces another way. The words ent_fire, a, an empty one and b c become ent_fire "a" "" "b c".
bool JoinConsoleCommand(const std::vector<std::string>& words, std::string& line, std::string& error)
{
	// Lets the caller reuse a string. After a refusal it holds the words joined so far and should
	// not be run.
	line.clear();
	for (size_t i = 0; i < words.size(); ++i)
	{
		const std::string& word = words[i];
		// The console has no escape for a quote, and a line break would start a new command.
		if (word.find_first_of("\"\r\n") != std::string::npos)
		{
			error = Quoted("+" + words[0]) + ": the word " + Quoted(word) +
					" holds a double quote or a line break, which a console line cannot carry";
			return false;
		}
		line += i == 0 ? word : " \"" + word + "\"";
	}
	return true;
}

// Adds to line without resetting it, so pass a fresh one. The look ahead is bounded by argc, so
// argv needs no null pointer at its end.
bool ParseHostCommandLine(int argc, const char* const* argv, HostCommandLine& line, std::string& error)
{
	for (int i = 1; i < argc; ++i)
	{
		const char* arg = argv[i];
		if (arg[0] == '+')
		{
			if (!arg[1])
			{
				error = "\"+\" names no console command";
				return false;
			}
			// A "+" word with spaces in it is already a whole console line.
			if (strchr(arg, ' '))
			{
				if (strpbrk(arg, "\r\n"))
				{
					error = Quoted(arg) + " holds a line break, which a console line cannot carry";
					return false;
				}
				// Stored without the plus and with its own quotes untouched. No further words are
				// gathered: in "+say hi" there, the word there is refused as an unexpected
				// argument.
				line.options.commands.push_back(arg + 1);
				continue;
			}
			std::vector<std::string> words{arg + 1};
			// Takes words until the next + or -- word. An empty word is kept, and so is one with a
			// single dash: "+developer 2 -5" gives developer, 2, -5. For the same reason -nomouse
			// straight after a command becomes its argument, so it has to come before the command
			// or after a later -- option.
			while (i + 1 < argc && argv[i + 1][0] != '+' && !StartsWith(argv[i + 1], "--"))
				words.push_back(argv[++i]);
			std::string command;
			if (!JoinConsoleCommand(words, command, error))
				return false;
			line.options.commands.push_back(command);
			continue;
		}
		// An empty word ends up here too, since its first character is the NUL.
		if (arg[0] != '-')
		{
			error = "unexpected argument " + Quoted(arg) + "; options start with --, console commands with +";
			return false;
		}
		// "--name=value" or "--name value".
		std::string name = arg;
		// Null means no '=' was typed. "--map=" points at an empty string instead, so an empty
		// value is told apart from a missing one.
		const char* inlineValue = nullptr;
		// Splits at the first '=', so a value may hold more of them: "--game=a=b" gives "a=b".
		// Words with a single dash are not split; "-h=1" is looked up whole and is unknown.
		if (const char* equals = StartsWith(arg, "--") ? strchr(arg, '=') : nullptr)
		{
			name.assign(arg, equals);
			inlineValue = equals + 1;
		}
		const HostOption* option = FindOption(name);
		if (!option)
		{
			error = "unknown option " + Quoted(name);
			return false;
		}
		std::string value;
		// Refusing the value keeps "--net=0" from quietly turning the switch on.
		if (!option->valueName && inlineValue)
		{
			error = "option " + name + " takes no value";
			return false;
		}
		// The next word is taken unless it starts with "--". So "--ticks -5" reaches ParseCount,
		// which refuses the sign, while "--ticks --net" is reported as a missing value. A value
		// that does start with "--" can be given after '='.
		if (option->valueName)
		{
			if (inlineValue)
				value = inlineValue;
			else if (i + 1 < argc && !StartsWith(argv[i + 1], "--"))
				value = argv[++i];
			else
			{
				error = "option " + name + " needs a value: " + name + " " + option->valueName;
				return false;
			}
		}
		if (!option->apply(line, value, error))
			return false;
	}
	// A non-empty loadName stands for --load having been given.
	if (line.mapGiven && !line.options.loadName.empty())
	{
		error = "--load starts the saved game's own map; it cannot be combined with --map";
		return false;
	}
	// A picture of the client's screen or view needs the client.
	if (line.options.serverOnly && (!line.options.shotPath.empty() || !line.options.topviewPath.empty()))
	{
		// When both pictures were asked for, the message names --shot.
		error = std::string(line.options.shotPath.empty() ? "--topview" : "--shot") +
				" pictures the client, and --server-only runs none; leave one of them out";
		return false;
	}
	return true;
}

// Goes over the table twice: the first pass builds the heads and finds the widest, which the
// second needs to line up the texts.
std::string HostHelpText()
{
	std::string text = "usage: qvhost [OPTION...] [+COMMAND [ARG...]...]\n"
					   "\n"
					   "Loads the game's server and client libraries as the engine would, starts a level\n"
					   "from a map's entity text and runs it headless for a number of ticks.\n"
					   "\n"
					   "Options (\"--name value\" or \"--name=value\"):\n";
	std::vector<std::string> heads;
	size_t width = 0;
	for (const HostOption& option : kOptions)
	{
		std::string head = option.shortName ? std::string(option.shortName) + ", " + option.name : option.name;
		if (option.valueName)
			head += std::string(" ") + option.valueName;
		width = std::max(width, head.size());
		heads.push_back(head);
	}
	for (size_t i = 0; i < heads.size(); ++i)
	{
		// With a widest head of 17 characters, "-h, --help" has 10 and gets 9 spaces, so its text
		// starts at column 2 + 10 + 9 = 21. Continued lines are indented by width + 4, which is
		// the same 21; change both together.
		text += "  " + heads[i] + std::string(width + 2 - heads[i].size(), ' ');
		for (const char* c = kOptions[i].help; *c; ++c)
			text += *c == '\n' ? "\n" + std::string(width + 4, ' ') : std::string(1, *c);
		text += "\n";
	}
	// Fixed text, not drawn from the table: a change to how + words or exit codes work has to be
	// made here as well.
	text += "\n"
			"Console commands:\n"
			"  +NAME [ARG...]  run console command NAME once the level has started; each\n"
			"                  argument arrives as one word, spaces and empty words too.\n"
			"                  \"+NAME VALUE\" also sets a console variable before the\n"
			"                  libraries start: +developer 2 shows the loading's messages.\n"
			"                  A \"+\" word with spaces (\"+cmd say hi all\") is one line.\n"
			"  +cmd TEXT       run TEXT as client 1's console command to the server.\n"
			"  +host_fireevent NAME [KEY VALUE]...\n"
			"                  fire a declared game event in the next tick, after the\n"
			"                  server's frame, as the client would: every listener of\n"
			"                  NAME hears it. Values arrive as text.\n"
			"  save NAME       saves the running game as --save does; load NAME loads one.\n"
			"\n"
			"Files (docs/host-files.md describes them): maps/NAME.ent entities and\n"
			"maps/NAME.world static boxes of a map, cfg/ and resource/, all in the game\n"
			"folder. Logs, caches and saves go beside the program, under logs/, mod/ and\n"
			"saves/.\n"
			"\n"
			"Exit status: 0 after a run, 1 when the game or the map cannot start, 2 for a\n"
			"command line it cannot use.\n";
	return text;
}
