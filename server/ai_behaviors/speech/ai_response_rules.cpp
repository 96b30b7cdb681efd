// The response-rules script format: groups of lines to say, criteria over the
// facts of a situation, rules joining criteria to groups, and enumerations.
// Damaged text never stops the game: what cannot be read is reported and left
// out, and the end of the text ends whatever entry it cuts off.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "brodel1/convar/convar.h"
#include "brodel1/keyvalues/scripttoken.h"
#include "platform/brodel0/dbg.h"
#include "server/ai_behaviors/speech/ai_responsesystem.h"
#include "server/entry/util.h"
#include "shared/sound/soundparams.h"

// Turns response-rule script text into the tables that matching and picking read. LoadFromBuffer
// walks the text token by token and hands each entry to a parser chosen by its keyword; an
// #include calls it again with a new entry on the script stack. The parsers share one token buffer
// with a single step of push-back, so a parser that has read a word belonging to its caller ungets
// it. Entries refer to each other by table index, looked up by lower-case name while reading, so a
// group or criterion must stand in the text before the rule that names it.
extern ConVar sv_dumpresponses;

namespace
{
// Rules write their unnamed criteria as "[<rule>NNN]"; the count runs for the life of the program.
int g_nInlineCriterionCounter = 0;

// Cuts the text to fit and ends it with a zero, even when it is too long; null is copied as an
// empty text.
void CopyCut(char* out, size_t size, const char* text) { snprintf(out, size, "%s", text ? text : ""); }

// Limits a name to what a char[MAX_NAME] buffer can hold, the same length CopyCut leaves in one.
std::string Cut(const char* text) { return std::string(text ? text : "").substr(0, CResponseSystem::MAX_NAME - 1); }

// The lookup tables are keyed by this form, which makes names in scripts independent of case. The
// cast to unsigned char matters because tolower is undefined for negative values, which bytes
// above 127 can be in a plain char.
std::string Lower(std::string text)
{
	for (char& c : text)
		c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
	return text;
}

// Braces stand alone; everything else breaks only at white space, so "[NPCState::Idle]" stays one token.
const characterset_t& BraceBreaks()
{
	// Built on the first call and shared by later ones, so the set is not rebuilt for each token.
	static const characterset_t breaks = [] {
		characterset_t set;
		BuildCharacterSet(&set, "{}");
		return set;
	}();
	return breaks;
}

int ResponseTypeFromKeyword(const char* token)
{
	static const struct
	{
		const char* keyword;
		int type;
	} types[] = {{"speak", RESPONSE_SPEAK},
				 {"sentence", RESPONSE_SENTENCE},
				 {"scene", RESPONSE_SCENE},
				 {"response", RESPONSE_RESPONSE},
				 {"print", RESPONSE_PRINT}};
	for (const auto& entry : types)
		if (strcasecmp(token, entry.keyword) == 0)
			return entry.type;
	// A word that is no line type gives RESPONSE_NONE, which ParseResponseLine reports as an
	// error.
	return RESPONSE_NONE;
}

bool Is(const char* token, const char* keyword) { return strcasecmp(token, keyword) == 0; }
} // namespace

// Accepts a relative path without a drive colon, whose parts are none of them exactly "..". For
// "talker/../x" the parts are "talker", which passes, and "..", which refuses the path; a part
// such as "a..b" is allowed. Both slash styles separate parts.
bool CResponseSystem::IsSafeScriptPath(const char* path)
{
	if (!path || !path[0] || path[0] == '/' || path[0] == '\\' || strchr(path, ':'))
		return false;
	// No part of the path may climb out of the game folder.
	const char* part = path;
	for (;;)
	{
		const size_t length = strcspn(part, "/\\");
		if (length == 2 && part[0] == '.' && part[1] == '.')
			return false;
		if (!part[length])
			return true;
		part += length + 1;
	}
}

// Decides whether a criterion compares as a number or as text. Since atof returns 0 both for "0"
// and for a word such as "idle", a zero result is looked at again: "000" is numeric, "idle" is
// not. An empty text passes as numeric, and so does "3abc", because atof reads its leading 3.
bool CResponseSystem::IsNumericText(const char* text)
{
	if (atof(text) != 0.0)
		return true;
	for (const char* p = text; *p; ++p)
		if (*p != '0')
			return false;
	return true;
}

bool CResponseSystem::ReadScript(const char* path, std::string* text)
{
	int length = 0;
	unsigned char* buffer = UTIL_LoadFileForMe(path, &length);
	if (!buffer)
		return false;
	// The content is copied so that the engine's buffer can be freed here and no caller has to own
	// it.
	text->assign(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
	UTIL_FreeFile(buffer);
	// An empty file counts as a failed load, the same as a missing one.
	return length >= 1;
}

void CResponseSystem::LoadScriptFile(const char* path)
{
	// The script stack keeps bare pointers into this text, so it must outlive the LoadFromBuffer
	// call below.
	std::string text;
	if (!ReadScript(path, &text))
	{
		DevMsg(1, "CResponseSystem:  failed to load %s\n", path);
		return;
	}
	LoadFromBuffer(path, text.c_str());
}

// Reads one script to its end, adding to the tables without clearing them. It runs nested for
// included files: each level reads from its own stack entry, while the token buffer and the tables
// are shared. The text must stay in place until the call returns.
void CResponseSystem::LoadFromBuffer(const char* fileName, const char* text)
{
	ScriptStackEntry entry;
	entry.m_pBuffer = text;
	entry.m_szName = std::string(fileName ? fileName : "").substr(0, 255);
	entry.m_pCurrent = text;
	m_ScriptStack.push_back(entry);

	if (sv_dumpresponses.GetInt())
		DevMsg("Reading: %s\n", fileName);

	for (;;)
	{
		ReadToken();
		if (!m_szToken[0])
			break;
		if (Is(m_szToken, "#include"))
			ParseIncludeEntry();
		else if (Is(m_szToken, "response"))
			ParseResponseGroupEntry();
		else if (Is(m_szToken, "criterion") || Is(m_szToken, "criteria"))
		{
			// The name is read here and not in ParseCriterionEntry, because criteria written
			// inside a rule have no name in the text and get a made-up one.
			ReadToken();
			char name[MAX_NAME];
			CopyCut(name, sizeof(name), m_szToken);
			ParseCriterionEntry(name);
		}
		else if (Is(m_szToken, "rule"))
			ParseRuleEntry();
		else if (Is(m_szToken, "enumeration"))
			ParseEnumerationEntry();
		else
		{
			// A damaged rules file is the designer's data: warned about and passed over, never a fatal error.
			const ScriptStackEntry& current = m_ScriptStack.back();
			// The read position becomes null at the end of the text, so no offset can be computed
			// there and 0 is printed.
			const long offset = current.m_pCurrent ? static_cast<long>(current.m_pCurrent - current.m_pBuffer) : 0;
			Warning("CResponseSystem::LoadFromBuffer:  Unknown entry type '%s', expecting 'response', 'criterion', "
					"'enumeration' or 'rules' in file %s(offset:%li)\n",
					m_szToken, current.m_szName.c_str(), offset);
			// The rest of the damaged entry is passed over up to the next entry that can be read.
			for (;;)
			{
				// For "foo { bar } rule X" the loop passes over "{", "bar" and "}", stops at
				// "rule" and ungets it, so the outer loop reads "rule" again and parses X
				// normally.
				ReadToken();
				if (!m_ScriptStack.back().m_pCurrent && !m_szToken[0])
					break;
				if (IsRootKeyword(m_szToken))
				{
					UngetToken();
					break;
				}
			}
		}
	}

	// Included files are still on top of their includer at this point, so the totals are printed
	// once, for the outermost file.
	if (m_ScriptStack.size() == 1)
	{
		DevMsg(1, "CResponseSystem:  %s (%i rules, %i criteria, and %i responses)\n", m_ScriptStack.back().m_szName.c_str(),
			   NumRules(), NumCriteria(), NumGroups());
		if (sv_dumpresponses.GetInt())
			DumpRules();
	}
	m_ScriptStack.pop_back();
	// An unget left by the end of an included file is not the including file's token.
	if (m_ScriptStack.empty())
		m_bUngetToken = false;
}

// Loads the next token of the innermost open script into m_szToken. An ungot token is still in
// that buffer, so handing it out again means just clearing the flag; for the same reason at most
// one token can be put back, and it is not counted twice.
void CResponseSystem::ReadToken()
{
	if (m_bUngetToken)
	{
		m_bUngetToken = false;
		return;
	}
	if (m_ScriptStack.empty())
	{
		// With no script open the token is empty, which the parsers treat as the end of the text.
		m_szToken[0] = '\0';
		return;
	}
	ScriptStackEntry& entry = m_ScriptStack.back();
	entry.m_pCurrent = ParseScriptToken(entry.m_pCurrent, m_szToken, MAX_TOKEN, nullptr, &BraceBreaks());
	++entry.m_nTokenCount;
}

// Tells whether the current line still holds something besides white space and a "//" comment.
// This is what makes line ends count in the format: after the 2 in "weight 2 // loud" the answer
// is false. It looks at the unread text alone, so a token that was ungot does not count as
// waiting.
bool CResponseSystem::TokenWaiting() const
{
	if (m_ScriptStack.empty())
		return false;
	const char* p = m_ScriptStack.back().m_pCurrent;
	// The end of the text ends the entry it cuts off; a cut-off file is designer data, not a fatal error.
	if (!p)
		return false;
	for (;; ++p)
	{
		if (!*p || *p == '\n')
			return false;
		if (p[0] == '/' && p[1] == '/')
			return false;
		if (!isspace(static_cast<unsigned char>(*p)))
			return true;
	}
}

bool CResponseSystem::ClosesEntry()
{
	// A closing brace on the line of a criterion, list or response line is the enclosing block's.
	if (!Is(m_szToken, "}"))
		return false;
	// The brace is put back so that the loop reading the enclosing block meets it again and ends
	// there.
	UngetToken();
	return true;
}

// Tells whether a word starts a new top-level entry. "response", "criteria" and "criterion" also
// occur inside a rule, so ParseRuleEntry must test for those before it asks here, or each would
// end the rule.
bool CResponseSystem::IsRootKeyword(const char* token)
{
	return Is(token, "#include") || Is(token, "response") || Is(token, "enumeration") || Is(token, "criteria") ||
		   Is(token, "criterion") || Is(token, "rule");
}

// Prefixes the message with the script's name and the number of tokens read from it. Outside of
// reading the name is empty and the number is -1. Messages longer than the buffer are cut.
void CResponseSystem::ReportScriptError(const char* format, ...)
{
	char message[1024];
	va_list args;
	va_start(args, format);
	vsnprintf(message, sizeof(message), format, args);
	va_end(args);
	const bool reading = !m_ScriptStack.empty();
	DevMsg(1, "%s(token %i) : %s", reading ? m_ScriptStack.back().m_szName.c_str() : "",
		   reading ? m_ScriptStack.back().m_nTokenCount : -1, message);
}

void CResponseSystem::ParseIncludeEntry()
{
	ReadToken();
	// Include names are relative to the scripts folder: "talker/npc.txt" becomes
	// "scripts/talker/npc.txt". The path check below looks at the name as written, since the
	// prefix would hide a leading slash.
	const std::string pathText = (std::string("scripts/") + m_szToken).substr(0, 255);
	const char* path = pathText.c_str();

	// A file already being read, one nested too deep, or a name that could leave the game folder is refused
	// like a missing one.
	bool refused = !IsSafeScriptPath(m_szToken) || m_ScriptStack.size() > static_cast<size_t>(MAX_INCLUDE_DEPTH);
	// Comparing with each open script stops a file that includes itself, directly or through
	// others. A file that has been read to its end is off the stack, so it can be included again.
	for (const ScriptStackEntry& entry : m_ScriptStack)
		refused = refused || strcasecmp(entry.m_szName.c_str(), path) == 0;

	std::string text;
	if (refused || !ReadScript(path, &text))
	{
		DevMsg("Unable to load #included script %s\n", path);
		return;
	}
	LoadFromBuffer(path, text.c_str());
}

// Stores each key as a lower-case "[name::key]" with its number. With enumeration NPCState, the
// pair "Idle" "1" becomes "[npcstate::idle]" with value 1. On a duplicate the first value stays,
// unlike groups, criteria and rules, where a later entry takes over the name.
void CResponseSystem::ParseEnumerationEntry()
{
	ReadToken();
	char enumeration[MAX_NAME];
	CopyCut(enumeration, sizeof(enumeration), m_szToken);

	ReadToken();
	if (!Is(m_szToken, "{"))
	{
		ReportScriptError("Expecting '{' in enumeration '%s', got '%s'\n", enumeration, m_szToken);
		return;
	}
	for (;;)
	{
		ReadToken();
		if (Is(m_szToken, "}"))
			break;
		if (!m_szToken[0])
		{
			ReportScriptError("Expecting more tokens in enumeration '%s'\n", enumeration);
			break;
		}
		char key[MAX_NAME];
		CopyCut(key, sizeof(key), m_szToken);
		ReadToken();
		const float value = static_cast<float>(atof(m_szToken));

		// Room for two full names plus the brackets, the colons and the ending zero, so nothing is
		// lost before Cut shortens the result.
		char built[2 * MAX_NAME + 8];
		snprintf(built, sizeof(built), "[%s::%s]", enumeration, key);
		const std::string name = Lower(Cut(built));
		if (m_EnumerationLookup.count(name))
		{
			ReportScriptError("Ignoring duplication enumeration '%s'\n", name.c_str());
			continue;
		}
		// The index is taken before the entry is appended, so it is the position the entry is
		// about to get. Swapping the two lines would point one past it.
		m_EnumerationLookup[name] = NumEnumerations();
		m_Enumerations.emplace_back(name, value);
	}
}

// Reads one criterion and returns its index. "required" and "weight" may stand before or after the
// body, which is either a key and value or a braced list of earlier criteria. Until the body is
// found the entry may run over several lines; after it, only the rest of the same line belongs to
// it. Redefining a name adds a new criterion, and rules read earlier keep the index of the old
// one.
int CResponseSystem::ParseCriterionEntry(const char* name)
{
	ResponseCriterion criterion;
	criterion.name = Cut(name);
	bool gotBody = false;

	while (TokenWaiting() || !gotBody)
	{
		ReadToken();
		// An empty token alone is not the end, since it may be an empty value; the text has ended
		// when the read position is null as well.
		if (!m_szToken[0] && !m_ScriptStack.back().m_pCurrent)
			break;
		if (IsRootKeyword(m_szToken) || ClosesEntry())
		{
			UngetToken();
			break;
		}
		if (Is(m_szToken, "{"))
		{
			gotBody = true;
			for (ReadToken(); !Is(m_szToken, "}"); ReadToken())
			{
				if (!m_szToken[0] && !m_ScriptStack.back().m_pCurrent)
					break;
				// Members are found by name now, and this entry's own name is entered after the
				// body has been read. A member with the same name therefore finds an earlier
				// criterion, not this one.
				const int member = FindCriterion(m_szToken);
				if (member >= 0)
					criterion.m_Subcriteria.push_back(member);
				else
					ReportScriptError("Skipping unrecongized subcriterion '%s' in '%s'\n", m_szToken,
									  criterion.name.c_str());
			}
		}
		else if (Is(m_szToken, "required"))
			criterion.m_bRequired = true;
		else if (Is(m_szToken, "weight"))
		{
			ReadToken();
			criterion.m_flWeight = static_cast<float>(atof(m_szToken));
		}
		else
		{
			gotBody = true;
			criterion.m_pszKey = Cut(m_szToken);
			ReadToken();
			criterion.m_pszValue = Cut(m_szToken);
		}
	}

	// A group is scored through its members and needs no matcher. A single criterion without a
	// value keeps an invalid matcher, and MatchValue refuses it.
	if (criterion.m_Subcriteria.empty())
		BuildMatcher(criterion);
	criterion.keyId = InternKey(criterion.m_pszKey);
	const int index = NumCriteria();
	m_CriterionLookup[Lower(criterion.name)] = index;
	m_Criteria.push_back(std::move(criterion));
	return index;
}

// Gives each distinct key a small number, without regard to case, so that a search can look a fact
// up once and share the result among the criteria that test it.
int CResponseSystem::InternKey(const std::string& key)
{
	const std::string lower = Lower(key);
	auto found = m_KeyLookup.find(lower);
	if (found != m_KeyLookup.end())
		return found->second;
	const int id = static_cast<int>(m_Keys.size());
	m_Keys.push_back(key);
	m_KeyLookup.emplace(lower, id);
	return id;
}

// Compiles a value text into bounds or a comparison. For ">=1,<5" the first piece sets an
// inclusive minimum of 1 and the second an exclusive maximum of 5. "!3" becomes a numeric
// not-equal, and a plain word becomes a text comparison.
void CResponseSystem::BuildMatcher(ResponseCriterion& criterion)
{
	CriterionMatcher& matcher = criterion.m_Matcher;
	if (criterion.m_pszValue.empty())
		return;

	char piece[MAX_NAME];
	size_t length = 0;
	bool negate = false, below = false, above = false, inclusive = false;
	// The ending zero is handled like a comma, so the last piece is finished by the same code
	// before the loop stops.
	for (const char* p = criterion.m_pszValue.c_str();; ++p)
	{
		const char c = *p;
		if (c == '!')
			negate = true;
		else if (c == '<')
			below = true;
		else if (c == '>')
			above = true;
		else if (c == '=')
			inclusive = true;
		else if (c == ',' || c == '\0')
		{
			piece[length] = '\0';
			CopyCut(matcher.m_szRaw, sizeof(matcher.m_szRaw), piece);
			ResolveEnumeratedToken(matcher);
			if (above)
			{
				matcher.m_bUseMin = true;
				matcher.m_bMinInclusive = inclusive;
				matcher.m_flMin = static_cast<float>(atof(matcher.m_szToken));
				matcher.m_bNumeric = true;
			}
			else if (below)
			{
				matcher.m_bUseMax = true;
				matcher.m_bMaxInclusive = inclusive;
				matcher.m_flMax = static_cast<float>(atof(matcher.m_szToken));
				matcher.m_bNumeric = true;
			}
			else
			{
				matcher.m_bNotEqual = negate;
				matcher.m_bNumeric = IsNumericText(matcher.m_szToken);
			}
			// The signs belong to one piece; left standing, the ">=" of the first would also apply
			// to the second.
			negate = below = above = inclusive = false;
			length = 0;
			if (c == '\0')
				break;
		}
		else if (length < sizeof(piece) - 1)
			piece[length++] = c;
	}
	matcher.m_bValid = true;
}

// Replaces an enumeration name by its number as text: "[NPCState::Idle]" with value 1 becomes
// "1.000000". An unknown name is reported and stays as lower-case text.
void CResponseSystem::ResolveEnumeratedToken(CriterionMatcher& matcher)
{
	CopyCut(matcher.m_szToken, sizeof(matcher.m_szToken), matcher.m_szRaw);
	if (matcher.m_szRaw[0] != '[')
		return;
	const std::string name = Lower(matcher.m_szToken);
	CopyCut(matcher.m_szToken, sizeof(matcher.m_szToken), name.c_str());
	float value = 0.0f;
	if (LookupEnumeration(name.c_str(), &value))
		snprintf(matcher.m_szToken, sizeof(matcher.m_szToken), "%f", value);
	else
		ReportScriptError("No such enumeration '%s'\n", matcher.m_szToken);
}

// Reads one rule and resolves its groups and criteria to indices. An unknown name marks the rule
// invalid, but reading goes on to the closing brace so that the next entry starts in the right
// place; the rule is dropped afterwards. A rule cut off by the end of the text is kept if what was
// read of it is valid.
void CResponseSystem::ParseRuleEntry()
{
	ReadToken();
	char name[MAX_NAME];
	CopyCut(name, sizeof(name), m_szToken);

	ReadToken();
	if (!Is(m_szToken, "{"))
	{
		ReportScriptError("Expecting '{' in rule '%s', got '%s'\n", name, m_szToken);
		return;
	}

	ResponseRule rule;
	rule.name = name;
	bool valid = true;
	for (ReadToken(); !Is(m_szToken, "}"); ReadToken())
	{
		if (!m_szToken[0])
		{
			ReportScriptError("Expecting more tokens in rule '%s'\n", name);
			break;
		}
		if (Is(m_szToken, "matchonce"))
			rule.m_bMatchOnce = true;
		else if (Is(m_szToken, "response"))
		{
			while (TokenWaiting())
			{
				ReadToken();
				if (ClosesEntry())
					break;
				const int group = FindGroup(m_szToken);
				if (group >= 0)
					rule.m_GroupIndices.push_back(group);
				else
				{
					valid = false;
					ReportScriptError("No such response '%s' for rule '%s'\n", m_szToken, name);
				}
			}
		}
		else if (Is(m_szToken, "criteria") || Is(m_szToken, "criterion"))
		{
			while (TokenWaiting())
			{
				ReadToken();
				if (ClosesEntry())
					break;
				const int criterion = FindCriterion(m_szToken);
				if (criterion >= 0)
					rule.m_CriterionIndices.push_back(criterion);
				else
				{
					valid = false;
					ReportScriptError("No such criterion '%s' for rule '%s'\n", m_szToken, name);
				}
			}
		}
		else if (IsRootKeyword(m_szToken))
		{
			// A rule left open runs into the next entry: that entry is read as such.
			ReportScriptError("Expecting more tokens in rule '%s'\n", name);
			UngetToken();
			break;
		}
		else
		{
			char criterionName[MAX_NAME + 24];
			// The first such criterion in the program, in a rule named Greet, is called
			// "[Greet001]". The token just read is its key or a modifier, so it is put back for
			// ParseCriterionEntry to read.
			snprintf(criterionName, sizeof(criterionName), "[%s%03i]", name, ++g_nInlineCriterionCounter);
			UngetToken();
			rule.m_CriterionIndices.push_back(ParseCriterionEntry(criterionName));
		}
	}

	if (!valid)
	{
		DevMsg("Discarded rule %s\n", name);
		return;
	}
	m_RuleLookup[Lower(rule.name)] = NumRules();
	m_Rules.push_back(std::move(rule));
}

// Handles a word that sets how a group's lines are said, reading its argument too, and returns
// false for any other word. The flag records that a value was given; without it the response's
// getters use their defaults. ParseResponseLine calls this as well, so an option written behind
// one line applies to the whole group.
bool CResponseSystem::ParseGroupOption(const char* token, ResponseGroup& group)
{
	AI_ResponseParams& params = group.m_Params;
	if (Is(token, "nodelay"))
	{
		// Takes an argument as "delay" does, and ignores it.
		ReadToken();
		params.flags |= PARAM_DELAY;
		params.delay = interval_t{0.0f, 0.0f};
	}
	else if (Is(token, "defaultdelay"))
	{
		params.flags |= PARAM_DELAY;
		params.delay = interval_t{2.8f, 0.4f};
	}
	else if (Is(token, "delay"))
	{
		ReadToken();
		params.flags |= PARAM_DELAY;
		params.delay = ReadInterval(m_szToken);
	}
	else if (Is(token, "speakonce"))
		params.flags |= PARAM_SPEAKONCE;
	else if (Is(token, "noscene"))
		params.flags |= PARAM_NOSCENE;
	else if (Is(token, "odds"))
	{
		ReadToken();
		const int odds = atoi(m_szToken);
		params.flags |= PARAM_ODDS;
		// "150" is stored as 100 and "-5" as 0. Text that is not a number also gives 0, because
		// atoi returns that.
		params.odds = odds > 100 ? 100 : (odds < 0 ? 0 : odds);
	}
	else if (Is(token, "respeakdelay"))
	{
		ReadToken();
		params.flags |= PARAM_RESPEAKDELAY;
		params.respeakdelay = ReadInterval(m_szToken);
	}
	else if (Is(token, "soundlevel"))
	{
		ReadToken();
		params.flags |= PARAM_SOUNDLEVEL;
		params.soundlevel = TextToSoundLevel(m_szToken);
	}
	else
		return false;
	return true;
}

// Reads a group with its lines either in braces or written directly after the name. A braced block
// ends the group; without one it runs on to the next top-level keyword or the end of the text.
void CResponseSystem::ParseResponseGroupEntry()
{
	ResponseGroup group;
	ReadToken();
	group.name = Cut(m_szToken);

	for (;;)
	{
		ReadToken();
		if (!m_szToken[0] && !m_ScriptStack.back().m_pCurrent)
			break;
		// Outside braces the word "response" starts a new entry, so a line that leads to another
		// group has to stand inside braces, where this test is not made.
		if (IsRootKeyword(m_szToken))
		{
			UngetToken();
			break;
		}
		if (Is(m_szToken, "{"))
		{
			for (;;)
			{
				ReadToken();
				if (Is(m_szToken, "}") || (!m_szToken[0] && !m_ScriptStack.back().m_pCurrent))
					break;
				if (Is(m_szToken, "permitrepeats"))
					group.m_bPermitRepeats = true;
				else if (Is(m_szToken, "sequential"))
					group.m_bSequential = true;
				else if (Is(m_szToken, "norepeat"))
					group.m_bNoRepeat = true;
				else
					ParseResponseLine(group.name.c_str(), group);
			}
			break;
		}
		if (!ParseGroupOption(m_szToken, group))
			ParseResponseLine(group.name.c_str(), group);
	}

	m_GroupLookup[Lower(group.name)] = NumGroups();
	m_ResponseGroups.push_back(std::move(group));
}

// Expects the line's type in the token buffer and reads its value and the options on the same
// line. After an unknown type nothing more is consumed, and the caller goes on with the next word.
void CResponseSystem::ParseResponseLine(const char* groupName, ResponseGroup& group)
{
	const int type = ResponseTypeFromKeyword(m_szToken);
	if (type == RESPONSE_NONE)
	{
		ReportScriptError("response entry '%s' with unknown response type '%s'\n", groupName, m_szToken);
		return;
	}
	Response line;
	line.type = type;
	ReadToken();
	line.value = m_szToken;
	while (TokenWaiting())
	{
		ReadToken();
		if (ClosesEntry())
			break;
		if (Is(m_szToken, "weight"))
		{
			ReadToken();
			line.weight = static_cast<float>(atof(m_szToken));
		}
		else if (Is(m_szToken, "displayfirst"))
			line.first = true;
		else if (Is(m_szToken, "displaylast"))
			line.last = true;
		else
			ParseGroupOption(m_szToken, group);
	}
	group.m_Responses.push_back(std::move(line));
}

int CResponseSystem::FindGroup(const char* name) const
{
	auto found = m_GroupLookup.find(Lower(name ? name : ""));
	return found == m_GroupLookup.end() ? -1 : found->second;
}

int CResponseSystem::FindCriterion(const char* name) const
{
	auto found = m_CriterionLookup.find(Lower(name ? name : ""));
	return found == m_CriterionLookup.end() ? -1 : found->second;
}

int CResponseSystem::FindRule(const char* name) const
{
	auto found = m_RuleLookup.find(Lower(name ? name : ""));
	return found == m_RuleLookup.end() ? -1 : found->second;
}

// Leaves the output untouched when the name is unknown, so the caller sets its own default first.
bool CResponseSystem::LookupEnumeration(const char* name, float* value) const
{
	auto found = m_EnumerationLookup.find(Lower(name ? name : ""));
	if (found == m_EnumerationLookup.end())
		return false;
	*value = m_Enumerations[static_cast<size_t>(found->second)].second;
	return true;
}

// The tables hold indices into each other and must be emptied together. Emptying the stamps as
// well makes BeginSearch size them anew once criteria are loaded again.
void CResponseSystem::ClearAll()
{
	m_ResponseGroups.clear();
	m_Criteria.clear();
	m_Rules.clear();
	m_Enumerations.clear();
	m_GroupLookup.clear();
	m_CriterionLookup.clear();
	m_RuleLookup.clear();
	m_EnumerationLookup.clear();
	m_Keys.clear();
	m_KeyLookup.clear();
	m_KeySetIndex.clear();
	m_KeyStamp.clear();
	m_CriterionScore.clear();
	m_CriterionStamp.clear();
	m_CriterionExclude.clear();
}
