/*
 * Turns the text of a command script into a list of per-line records, then works out from that
 * list what one player sends on a given tick. ParseHostCmdScript cuts each line into tokens, reads
 * the tick range, and lets ReadPair fill one record; a line with any bad part is dropped whole,
 * with a warning. The finished script is only read by Step and Resume. The sole state kept between
 * ticks is the player's view angles, so Step has to see the ticks in order, and Resume rebuilds
 * those angles when play starts partway through.
 */
#include "platform/host/host_cmdscript.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/brodel0/dbg.h"
#include "platform/host/host_filewarning.h"
#include "shared/entry/usercmd.h"

namespace
{
// Far beyond any scripted run (over 11 hours at 66 ticks a second), and small
// enough that tick arithmetic never overflows.
constexpr long kMaxTick = 1 << 22;
// The server's own bound on client slots.
constexpr int kMaxPlayers = 32;

struct ButtonName
{
	const char* name;
	int32_t bit;
};
// A name here must hold no comma or space, since the script splits on both, and no entry may have
// bit 0, which HostCmdButton answers for an unknown name.
const ButtonName kButtons[] = {
	{"attack", BUTTON_ATTACK},
	{"jump", BUTTON_JUMP},
	{"duck", BUTTON_DUCK},
	{"forward", BUTTON_FORWARD},
	{"back", BUTTON_BACK},
	{"use", BUTTON_USE},
	{"moveleft", BUTTON_MOVELEFT},
	{"moveright", BUTTON_MOVERIGHT},
	{"speed", BUTTON_SPEED},
	{"walk", 0x40000},
	{"reload", 0x2000},
	{"attack2", BUTTON_ATTACK2},
	{"trash", BUTTON_TRASH_THROW},
	{"dart", BUTTON_DART_THROW},
	{"golfplace", BUTTON_GOLF_SWING},
	{"golfstrike", BUTTON_GOLF_STROKE},
	{"camera", BUTTON_CAMERA},
};

std::vector<std::string> Tokens(const std::string& line)
{
	std::vector<std::string> tokens;
	size_t pos = 0;
	while (pos < line.size())
	{
		// The cast matters: isspace is undefined for a negative char, which a byte above 127 can
		// be.
		while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos])))
			++pos;
		size_t start = pos;
		while (pos < line.size() && !std::isspace(static_cast<unsigned char>(line[pos])))
			++pos;
		// Trailing white space leaves start at the end of the line, and no empty token is added
		// for it.
		if (pos > start)
			tokens.push_back(line.substr(start, pos - start));
	}
	return tokens;
}

// Decimal whole numbers from low to high, both included. The first character is checked because
// strtol alone would also take leading spaces and a plus sign. out may be written even when the
// answer is false.
bool ParseCommandNumber(const std::string& token, long low, long high, long& out)
{
	if (token.empty() || !(std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '-'))
		return false;
	char* end = nullptr;
	errno = 0;
	out = std::strtol(token.c_str(), &end, 10);
	// The end test refuses trailing text such as "12x", and a lone "-", where strtol reads
	// nothing. errno catches a number too large for long, which strtol would otherwise clamp.
	return *end == '\0' && errno == 0 && out >= low && out <= high;
}

bool ParseFloat(const std::string& token, float& out)
{
	char* end = nullptr;
	errno = 0;
	out = std::strtof(token.c_str(), &end);
	// An empty token also ends at '\0', so it needs its own test. isfinite turns away "inf" and
	// "nan", which strtof accepts.
	return !token.empty() && *end == '\0' && errno == 0 && std::isfinite(out);
}

// "X,Y,Z", three finite numbers.
bool ParseVector(const std::string& token, float out[3])
{
	size_t start = 0;
	for (int i = 0; i < 3; ++i)
	{
		// The first two numbers must be followed by a comma and the third must not: "1,2" fails at
		// i = 1 and "1,2,3,4" at i = 2.
		size_t comma = token.find(',', start);
		if ((i < 2) != (comma != std::string::npos))
			return false;
		if (!ParseFloat(token.substr(start, comma == std::string::npos ? std::string::npos : comma - start), out[i]))
			return false;
		start = comma + 1;
	}
	return true;
}

// "N" or "N-M".
bool ParseTicks(const std::string& token, int& first, int& last)
{
	// The search starts at the second character, so a leading minus is not taken for the range's
	// dash: "-5" is read as one number and refused for being below 1. "10-20" gives 10 and 20;
	// "20-10" is refused.
	size_t dash = token.find('-', 1);
	long a = 0, b = 0;
	if (dash == std::string::npos)
	{
		if (!ParseCommandNumber(token, 1, kMaxTick, a))
			return false;
		b = a;
	}
	else if (!ParseCommandNumber(token.substr(0, dash), 1, kMaxTick, a) ||
			 !ParseCommandNumber(token.substr(dash + 1), 1, kMaxTick, b) || b < a)
		return false;
	first = static_cast<int>(a);
	last = static_cast<int>(b);
	return true;
}

// Why the pair cannot be read, or "" when it was.
std::string ReadPair(const std::string& key, const std::string& value, int maxClients, HostCmdLine& line)
{
	static const struct
	{
		const char* key;
		uint32_t bit;
	} kFloats[] = {{"forward", HostCmdLine::kForward}, {"side", HostCmdLine::kSide}, {"up", HostCmdLine::kUp},
				   {"pitch", HostCmdLine::kPitch},     {"yaw", HostCmdLine::kYaw},   {"roll", HostCmdLine::kRoll}};
	for (const auto& f : kFloats)
	{
		if (key != f.key)
			continue;
		float number = 0.0f;
		if (!ParseFloat(value, number))
			return "\"" + key + "\" needs a finite number, not \"" + value + "\"";
		// In the same order as kFloats, since the entry's index picks the field; a new key must go
		// at the same place in both.
		float* fields[] = {&line.forward, &line.side, &line.up, &line.angles[0], &line.angles[1], &line.angles[2]};
		*fields[&f - kFloats] = number;
		line.set |= f.bit;
		return "";
	}
	if (key == "throwstrength")
	{
		if (!ParseFloat(value, line.throwStrength))
			return "\"throwstrength\" needs a finite number, not \"" + value + "\"";
		line.set |= HostCmdLine::kThrowStrength;
		return "";
	}
	static const struct
	{
		const char* key;
		uint32_t bit;
	} kVectors[] = {{"throworigin", HostCmdLine::kThrowOrigin},
					{"strikevector", HostCmdLine::kStrikeVector},
					{"cameraorigin", HostCmdLine::kCameraOrigin}};
	for (const auto& v : kVectors)
	{
		if (key != v.key)
			continue;
		// Matches kVectors entry for entry, as the index is shared.
		float* fields[] = {line.throwOrigin, line.strikeVector, line.cameraOrigin};
		if (!ParseVector(value, fields[&v - kVectors]))
			return "\"" + key + "\" needs X,Y,Z of finite numbers, not \"" + value + "\"";
		line.set |= v.bit;
		return "";
	}
	long number = 0;
	if (key == "player")
	{
		// Two checks for two warnings: a number no server could have, and one this server has no
		// slot for. With 4 slots, 40 gets the first and 5 the second.
		if (!ParseCommandNumber(value, 1, kMaxPlayers, number))
			return "player \"" + value + "\" is not a client number 1.." + std::to_string(kMaxPlayers);
		if (number > maxClients)
			return "player " + value + " is above the " + std::to_string(maxClients) + " client slot" +
				   (maxClients == 1 ? "" : "s") + " (--maxclients)";
		line.player = static_cast<int>(number);
		return "";
	}
	if (key == "impulse")
	{
		if (!ParseCommandNumber(value, 0, 255, number))
			return "impulse \"" + value + "\" is not 0..255";
		line.impulse = static_cast<int>(number);
		line.set |= HostCmdLine::kImpulse;
		return "";
	}
	if (key == "buttons")
	{
		int32_t bits = 0;
		size_t start = 0;
		// "<=" lets the loop run once more after a trailing comma: "jump," then yields an empty
		// name, which is refused as unknown rather than ignored.
		while (start <= value.size())
		{
			size_t comma = value.find(',', start);
			std::string name = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
			int32_t bit = HostCmdButton(name);
			if (!bit)
				return "unknown button \"" + name + "\"";
			bits |= bit;
			if (comma == std::string::npos)
				break;
			start = comma + 1;
		}
		// Replaces the whole mask, so a second "buttons" on the same line does not add to the
		// first.
		line.buttons = bits;
		line.set |= HostCmdLine::kButtons;
		return "";
	}
	return "unknown key \"" + key + "\"";
}
} // namespace

int32_t HostCmdButton(const std::string& name)
{
	for (const ButtonName& b : kButtons)
		if (name == b.name)
			return b.bit;
	return 0;
}

int ParseHostCmdScript(const std::string& text, const std::string& fileName, int maxClients, HostCmdScript& script)
{
	// Whatever the caller's script held is discarded, even when the new text is empty.
	script = HostCmdScript();
	int skipped = 0;
	int lineNumber = 0;
	size_t cursor = 0;
	const char* file = fileName.c_str();
	while (cursor < text.size())
	{
		// Counted before blank and comment lines are passed over, so warnings give the line number
		// an editor shows.
		++lineNumber;
		size_t end = text.find('\n', cursor);
		std::string raw = text.substr(cursor, end == std::string::npos ? std::string::npos : end - cursor);
		cursor = end == std::string::npos ? text.size() : end + 1;
		// The cut comes before anything else is read, so a '#' cannot be part of a console command
		// or a value either.
		size_t hash = raw.find('#');
		if (hash != std::string::npos)
			raw.resize(hash);
		std::vector<std::string> tokens = Tokens(raw);
		if (tokens.empty())
			continue;

		if (tokens[0] == "report")
		{
			long tick = 0;
			if (tokens.size() != 2 || !ParseCommandNumber(tokens[1], 1, kMaxTick, tick))
			{
				HostFileWarning(file, lineNumber, "expected \"report N\" with a tick 1..%ld; line skipped", kMaxTick);
				++skipped;
				continue;
			}
			script.reports.push_back(static_cast<int>(tick));
			continue;
		}

		HostCmdLine line;
		line.line = lineNumber;
		if (!ParseTicks(tokens[0], line.first, line.last))
		{
			HostFileWarning(file, lineNumber, "\"%s\" is not a tick N or a range N-M (1..%ld); line skipped",
					tokens[0].c_str(), kMaxTick);
			++skipped;
			continue;
		}
		// "N [player P] cmd TEXT" and "N [player P] setinfo NAME VALUE".
		size_t keyword = 1;
		std::string problem;
		// Only this form needs the player read early. "5 player 2 forward 100" goes on to the
		// ordinary pairs below, where "player" is a key like the others. A bad number is kept in
		// problem and reported once the keyword is handled.
		if (tokens.size() >= 4 && tokens[1] == "player" && (tokens[3] == "cmd" || tokens[3] == "setinfo"))
		{
			problem = ReadPair(tokens[1], tokens[2], maxClients, line);
			keyword = 3;
		}
		if (tokens.size() > keyword && (tokens[keyword] == "cmd" || tokens[keyword] == "setinfo"))
		{
			const bool setinfo = tokens[keyword] == "setinfo";
			// The rest of the line as written, spaces and all.
			size_t at = 0;
			// Steps over the tokens in raw, each search starting after the previous token, so in
			// "2 player 2 cmd say  hi" the second "2" is not confused with the first. It ends just
			// past "cmd", and the text taken is "say  hi" with both spaces.
			for (size_t i = 0; i <= keyword; ++i)
				at = raw.find(tokens[i], at) + tokens[i].size();
			size_t from = raw.find_first_not_of(" \t\r", at);
			size_t to = raw.find_last_not_of(" \t\r");
			if (problem.empty() && (from == std::string::npos || line.first != line.last))
				problem = setinfo ? "expected \"N setinfo NAME VALUE\" on a single tick"
								  : "expected \"N cmd TEXT\" on a single tick";
			if (problem.empty() && setinfo && tokens.size() < keyword + 3)
				problem = "expected \"N setinfo NAME VALUE\"";
			if (!problem.empty())
			{
				HostFileWarning(file, lineNumber, "%s; line skipped", problem.c_str());
				++skipped;
				continue;
			}
			if (setinfo)
			{
				line.setinfoName = tokens[keyword + 1];
				// The value is all that follows the name: "5 setinfo name Big Bob" stores "name"
				// and "Big Bob". The token count checked above guarantees that a value is there to
				// find.
				size_t valueAt = raw.find(tokens[keyword + 1], from) + tokens[keyword + 1].size();
				valueAt = raw.find_first_not_of(" \t\r", valueAt);
				line.command = raw.substr(valueAt, to - valueAt + 1);
			}
			else
			{
				line.command = raw.substr(from, to - from + 1);
			}
			script.lines.push_back(line);
			continue;
		}
		// A tick and whole pairs make an odd count. "5 forward 250 jump" has four tokens, so
		// "jump" is reported. A tick alone passes: it sets no field, but still makes the tick
		// scripted for player 1.
		if (tokens.size() % 2 == 0)
			problem = "\"" + tokens.back() + "\" has no value";
		for (size_t i = 1; i + 1 < tokens.size() && problem.empty(); i += 2)
			problem = ReadPair(tokens[i], tokens[i + 1], maxClients, line);
		if (!problem.empty())
		{
			HostFileWarning(file, lineNumber, "%s; line skipped", problem.c_str());
			++skipped;
			continue;
		}
		script.highestPlayer = std::max(script.highestPlayer, line.player);
		script.lines.push_back(line);
	}
	std::sort(script.reports.begin(), script.reports.end());
	// unique removes only neighbours that are equal, so the sort must come first: 30, 10, 30
	// becomes 10, 30.
	script.reports.erase(std::unique(script.reports.begin(), script.reports.end()), script.reports.end());
	return skipped;
}

void CHostCmdPlayer::Step(const HostCmdScript& script, int player, int tick, HostCmdTick& out)
{
	out = HostCmdTick();
	for (const HostCmdLine& line : script.lines)
	{
		// Lines with a console command are left out here; they neither fill fields nor make the
		// tick scripted.
		if (line.player != player || tick < line.first || tick > line.last || !line.command.empty())
			continue;
		out.scripted = true;
		// Lines covering the same tick are merged field by field, the later in the file winning.
		// With "1-10 forward 100" and "5 side 50", tick 5 has both. Buttons are replaced too, not
		// combined.
		if (line.set & HostCmdLine::kForward)
			out.forward = line.forward;
		if (line.set & HostCmdLine::kSide)
			out.side = line.side;
		if (line.set & HostCmdLine::kUp)
			out.up = line.up;
		// Relies on the pitch, yaw and roll bits being consecutive and in the order of angles.
		for (int i = 0; i < 3; ++i)
			if (line.set & (HostCmdLine::kPitch << i))
				m_angles[i] = line.angles[i];
		if (line.set & HostCmdLine::kButtons)
			out.buttons = line.buttons;
		if (line.set & HostCmdLine::kImpulse)
			out.impulse = line.impulse;
		if (line.set & HostCmdLine::kThrowStrength)
			out.throwStrength = line.throwStrength;
		const struct
		{
			uint32_t bit;
			const float* from;
			float* to;
		} vectors[] = {{HostCmdLine::kThrowOrigin, line.throwOrigin, out.throwOrigin},
					   {HostCmdLine::kStrikeVector, line.strikeVector, out.strikeVector},
					   {HostCmdLine::kCameraOrigin, line.cameraOrigin, out.cameraOrigin}};
		for (const auto& v : vectors)
			if (line.set & v.bit)
				std::copy(v.from, v.from + 3, v.to);
	}
	// Done even when no line matched, so an unscripted tick still looks where the last line turned
	// the player.
	std::copy(m_angles, m_angles + 3, out.angles);
}

void CHostCmdPlayer::Resume(const HostCmdScript& script, int player, int tick)
{
	// Each angle is the one of the line that gave it last before tick: the latest tick a
	// line covers there, and of lines covering the same tick the last in the file.
	for (int i = 0; i < 3; ++i)
	{
		int latest = 0;
		for (const HostCmdLine& line : script.lines)
		{
			// Lines starting at tick or later are left to Step. An angle no earlier line gives
			// keeps its present value.
			if (line.player != player || !line.command.empty() || !(line.set & (HostCmdLine::kPitch << i)) ||
				line.first >= tick)
				continue;
			// Ticks count from 1: a line of tick 0 is never stepped.
			const int covered = std::min(line.last, tick - 1);
			// With "1-100 yaw 90", then "50 yaw 180", and tick 80, the first line covers up to 79
			// and the second only 50, so yaw is 90, as stepping would leave it. ">=" lets the
			// later line win a tie.
			if (covered >= 1 && covered >= latest)
			{
				latest = covered;
				m_angles[i] = line.angles[i];
			}
		}
	}
}
