// The host looks over a map's entity text before the server reads it, so that a
// damaged file is named with the line where it goes wrong: the server's own
// reader stops with a bare message, or quietly at the end of the text.
#include "platform/host/host_maptext.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// The longest token the server's reader keeps (its buffer less the terminator).
constexpr size_t kLongestToken = 2047;

bool IsBreak(char c) { return c && strchr("{}()'", c) != nullptr; }
bool IsWhite(char c) { return static_cast<signed char>(c) <= ' '; }

// One token as the server's map reader splits the text; quoted or not, "{" is "{".
struct Token
{
	std::string text;
	int line = 0;
	int endLine = 0; // where it ends: a quoted text may run over line ends
	bool quoted = false;
};

class Reader
{
public:
	explicit Reader(const char* text) : m_p(text) {}

	// False at the end of the text.
	bool Next(Token& token)
	{
		for (;;)
		{
			while (*m_p && IsWhite(*m_p))
				Advance();
			if (m_p[0] == '/' && m_p[1] == '/')
			{
				while (*m_p && *m_p != '\n')
					++m_p;
				continue;
			}
			break;
		}
		if (!*m_p)
			return false;
		token.line = m_line;
		token.text.clear();
		token.quoted = *m_p == '"';
		ReadToken(token);
		token.endLine = m_line;
		return true;
	}

	int Line() const { return m_line; }

private:
	void ReadToken(Token& token)
	{
		if (token.quoted)
		{
			++m_p;
			while (*m_p && *m_p != '"' && token.text.size() < kLongestToken)
				token.text += Advance();
			if (*m_p == '"')
			{
				++m_p;
				return;
			}
			// The server cuts an over-long quoted text there and drops the word it is in.
			while (*m_p && !IsWhite(*m_p) && !IsBreak(*m_p))
				Advance();
			return;
		}
		if (IsBreak(*m_p))
		{
			token.text = Advance();
			return;
		}
		while (*m_p && !IsWhite(*m_p) && !IsBreak(*m_p))
			token.text += Advance();
	}

	char Advance()
	{
		if (*m_p == '\n')
			++m_line;
		return *m_p++;
	}

	const char* m_p;
	int m_line = 1;
};

// A token as a person can read it: bytes that are not text as \xNN, and short.
std::string Shown(const std::string& text)
{
	std::string out = "\"";
	for (unsigned char c : text.substr(0, 32))
	{
		if (c >= ' ' && c < 0x7F && c != '"' && c != '\\')
		{
			out += static_cast<char>(c);
			continue;
		}
		char escaped[8];
		snprintf(escaped, sizeof(escaped), "\\x%02X", c);
		out += escaped;
	}
	return out + (text.size() > 32 ? "...\"" : "\"");
}
std::string Lower(std::string text)
{
	for (char& c : text)
		c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
	return text;
}

size_t NumberLength(const std::string& word)
{
	size_t i = word[0] == '-' || word[0] == '+' ? 1 : 0;
	size_t digits = 0;
	while (i < word.size() && isdigit(static_cast<unsigned char>(word[i])))
		++i, ++digits;
	if (i < word.size() && word[i] == '.')
		++i;
	while (i < word.size() && isdigit(static_cast<unsigned char>(word[i])))
		++i, ++digits;
	if (!digits)
		return 0;
	if (i < word.size() && (word[i] == 'e' || word[i] == 'E'))
	{
		size_t e = i + 1 + (i + 1 < word.size() && (word[i + 1] == '-' || word[i + 1] == '+'));
		if (e < word.size() && isdigit(static_cast<unsigned char>(word[e])))
		{
			i = e;
			while (i < word.size() && isdigit(static_cast<unsigned char>(word[i])))
				++i;
		}
	}
	return i;
}

// A value written as numbers with letters among them ("300 x -300 0", "4Z8"): the game's
// readers stop at the first letter and quietly take what came before. Names that
// merely start with a digit ("2nd_floor") end in a letter, and text that starts with
// a number ("10 minutes left") is mostly words; both are left alone.
bool HasLettersAmongNumbers(const std::string& value)
{
	std::vector<std::string> words;
	size_t at = 0;
	while ((at = value.find_first_not_of(" \t", at)) != std::string::npos)
	{
		size_t end = value.find_first_of(" \t", at);
		words.push_back(value.substr(at, end == std::string::npos ? std::string::npos : end - at));
		at = end;
	}
	if (words.empty())
		return false;
	const std::string& first = words[0];
	const size_t length = NumberLength(first);
	if (length == first.size())
	{
		// Mostly numbers with a word among them; "10 minutes left" is text.
		size_t numbers = 0;
		for (const std::string& word : words)
			numbers += NumberLength(word) == word.size();
		return numbers < words.size() && numbers > words.size() - numbers;
	}
	return words.size() == 1 && length > 0 && isdigit(static_cast<unsigned char>(first.back())) &&
		   std::any_of(first.begin() + static_cast<std::ptrdiff_t>(length), first.end(),
					   [](char c) { return isalpha(static_cast<unsigned char>(c)) != 0; });
}
// Why the line of a key does not read as one key and one value ("KEY" "VALUE"), or empty
// when it does. The server takes the pair all the same, so the level changes in silence: a
// stray quote makes a name of "relay\"", a key without its value takes the next line's key.
std::string PairFault(const Token& key, const std::string& name, const Token& value)
{
	const std::string reads = "; the game reads the key " + Shown(name) + " with the value " + Shown(value.text);
	for (const Token* token : {&key, &value})
	{
		if (token->quoted && token->endLine != token->line)
			return "the quote that opens " + Shown(token->text) + " closes on line " + std::to_string(token->endLine) +
				   reads;
		if (!token->quoted && token->text.find('"') != std::string::npos)
			return "a quote stands inside " + Shown(token->text) + reads;
	}
	if (value.line != key.line)
		return "the key " + Shown(name) + " has no value on its line; the game takes " + Shown(value.text) +
			   ", from line " + std::to_string(value.line) + ", as its value";
	return {};
}
} // namespace

HostMapTextFault HostMapText_Check(const char* text)
{
	Reader reader(text ? text : "");
	Token token;
	HostMapTextFault result;
	bool any = false;
	while (reader.Next(token))
	{
		const bool first = !any;
		any = true;
		if (token.text != "{")
			return {"found " + Shown(token.text) + " where an entity should start", token.line, {}};
		const int opened = token.line;
		bool hasClass = false;
		// One note an entity: after a line that does not read, the pairs after it are shifted too.
		bool lineNoted = false;
		int lastLine = opened;
		for (;;)
		{
			Token key, value;
			if (!reader.Next(key))
				return {"the text ends inside the entity starting", opened, {}};
			if (key.text == "}")
				break;
			// Another entity's start where a key should be: this one's "}" is missing, after its last
			// line (the server reads on and stops further down, at a key of the next one).
			if (key.text == "{" && !key.quoted)
				return {"the entity starting at line " + std::to_string(opened) +
							" has no \"}\" before the next entity's \"{\" (line " + std::to_string(key.line) +
							"); it is missing",
						std::min(lastLine + 1, key.line),
						{}};
			if (!reader.Next(value))
				return {"the text ends inside the entity starting", opened, {}};
			if (value.text == "}")
				return {"the key " + Shown(key.text) + " has no value", key.line, {}};
			lastLine = value.endLine;
			// The server drops a key's trailing blanks and matches it exactly.
			std::string name = key.text;
			while (!name.empty() && name.back() == ' ')
				name.pop_back();
			if (!lineNoted)
			{
				const std::string why = PairFault(key, name, value);
				if (!why.empty())
				{
					lineNoted = true;
					result.notes.push_back({key.line, "the line does not read as one key and one value: " + why});
				}
			}
			if (name == "classname")
			{
				hasClass = true;
				// Without its world first a level starts with nothing to hold it: no world entity,
				// and what the last level left (its queued events among them) never cleared away.
				if (first && Lower(value.text) != "worldspawn")
					return {"its first entity, at line " + std::to_string(opened) + ", is " + Shown(value.text) +
								", not the world (\"worldspawn\")",
							0,
							{}};
			}
			if (HasLettersAmongNumbers(value.text))
				result.notes.push_back({value.line, "the value of " + Shown(name) + " (" + Shown(value.text) +
														") has letters among its numbers; the game reads only "
														"the number before them"});
		}
		if (!hasClass)
			return {"an entity without a classname", opened, {}};
	}
	if (!any)
		return {"it has no \"worldspawn\" entity", 0, {}};
	return result;
}
