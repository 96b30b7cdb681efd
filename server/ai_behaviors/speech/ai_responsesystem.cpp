// Matching a situation against the rules, picking a line from the winning
// rule's groups, the global and instanced systems, and the groups' use state
// in a saved game.
#include "server/ai_behaviors/speech/ai_responsesystem.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <strings.h>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/random.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "shared/entity/saverestore.h"
#include "shared/entity/saverestore_ops.h"
#include "server/scenes/scenecache.h"
#include "shared/entity/saverestore_blockset.h"
#include "shared/entity/saverestore_utlvector.h"
#include "shared/entry/gamesystem.h"

// Finds what a speaker says in a situation. FindBestResponse opens a search, scores the rules
// against the facts, draws one of the best and picks a line from one of its groups, following
// lines that name another group. Scores are remembered per search, so BeginSearch must run before
// scoring and again whenever the facts or tables change. Picking alters the groups' use state,
// which a saved game keeps by name while the texts come from the scripts. One default system lives
// as long as the program and owns the instanced systems, one for each script file.
ConVar sv_debugresponses("sv_debugresponses", "0", 0,
						 "Show verbose matching output (1 for simple, 2 for rule scoring)");
ConVar sv_dumpresponses("sv_dumpresponses", "0", 0, "Dump all response_rules.txt and rules (requires restart)");

namespace
{
constexpr const char* kDefaultScript = "scripts/talker/response_rules.txt";
// Raise this when the layout written by SaveGroupState changes; a block with another number is not
// restored.
constexpr int16_t kResponseSystemSaveVersion = 1;

// Without an engine (tools, benchmarks) the draws still vary.
std::mt19937& FallbackRandom()
{
	// The seed is fixed, so each run of a tool draws the same sequence.
	static std::mt19937 generator(12345u);
	return generator;
}

int RandomIntInclusive(int low, int high)
{
	if (enginerandom)
		return enginerandom->RandomInt(low, high);
	return std::uniform_int_distribution<int>(low, high)(FallbackRandom());
}

float RandomFloatRange(float low, float high)
{
	if (enginerandom)
		return enginerandom->RandomFloat(low, high);
	return std::uniform_real_distribution<float>(low, high)(FallbackRandom());
}

void ScriptDebugMsg(int depth, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Indents by three spaces for each level: the "%*s" prints an empty text padded to depth * 3
// characters.
void ScriptDebugMsg(int depth, const char* format, ...)
{
	char message[1024];
	va_list args;
	va_start(args, format);
	vsnprintf(message, sizeof(message), format, args);
	va_end(args);
	DevMsg("%*s%s", depth * 3, "", message);
}
} // namespace

// --- matching ------------------------------------------------------------------------------------------------

bool CResponseSystem::MatchValue(const char* setValue, const CriterionMatcher& matcher) const
{
	// A criterion without a value matches nothing, not even as "not equal".
	if (!matcher.m_bValid)
		return false;
	// The fact as a number, used by the bounds and the numeric comparisons. A fact written as an
	// enumeration name is looked up instead, and an unknown name counts as 0.
	float v = static_cast<float>(atof(setValue));
	if (setValue[0] == '[')
	{
		v = 0.0f;
		LookupEnumeration(setValue, &v);
	}

	// With ">=1,<5" a fact of 1 passes, since 1 < 1 is false, and a fact of 5 fails, since 5 >= 5
	// is true. An absent fact arrives as an empty text and counts as 0 here, so it meets a bound
	// such as "<20".
	if (matcher.m_bUseMin || matcher.m_bUseMax)
	{
		if (matcher.m_bUseMin && (matcher.m_bMinInclusive ? v < matcher.m_flMin : v <= matcher.m_flMin))
			return false;
		if (matcher.m_bUseMax && (matcher.m_bMaxInclusive ? v > matcher.m_flMax : v >= matcher.m_flMax))
			return false;
		return true;
	}
	if (matcher.m_bNotEqual)
	{
		if (matcher.m_bNumeric)
			return static_cast<float>(atof(matcher.m_szToken)) != v;
		return strcasecmp(setValue, matcher.m_szToken) != 0;
	}
	// The test for a non-empty text keeps an absent fact, which atof also reads as 0, from
	// equalling a criterion of "0".
	if (matcher.m_bNumeric)
		return setValue[0] && static_cast<float>(atof(matcher.m_szToken)) == v;
	return strcasecmp(setValue, matcher.m_szToken) == 0;
}

// Returns the criterion's weighted score and sets *exclude when its failure rules out the whole
// rule. The result is stored under the current search stamp for other rules to reuse. A verbose
// call skips the stored result so that the full trace is printed. BeginSearch must have sized the
// arrays first.
float CResponseSystem::ScoreCriterionAt(const AI_CriteriaSet& set, int index, bool* exclude, bool verbose, int depth)
{
	// Named criteria serve many rules: each is scored once per search.
	if (!verbose && m_CriterionStamp[static_cast<size_t>(index)] == m_SearchStamp)
	{
		*exclude = m_CriterionExclude[static_cast<size_t>(index)] != 0;
		return m_CriterionScore[static_cast<size_t>(index)];
	}
	const ResponseCriterion& criterion = m_Criteria[static_cast<size_t>(index)];
	float score;
	if (!criterion.m_Subcriteria.empty())
		score = ScoreCriterionGroup(set, index, exclude, verbose, depth);
	else
	{
		if (verbose)
			DevMsg("  criterion '%25s':'%15s' ", criterion.name.c_str(), criterion.m_pszKey.c_str());
		*exclude = false;
		const size_t key = static_cast<size_t>(criterion.keyId);
		// The fact's position is looked up once per key and search. A result of -1 for an absent
		// fact is remembered as well.
		if (m_KeyStamp[key] != m_SearchStamp)
		{
			m_KeyStamp[key] = m_SearchStamp;
			m_KeySetIndex[key] = set.IndexOfCriterion(m_Keys[key].c_str());
		}
		const int setIndex = m_KeySetIndex[key];
		const char* setValue = set.ValueAt(setIndex);
		const bool matched = MatchValue(setValue, criterion.m_Matcher);
		if (verbose)
			DevMsg("'%20s' vs. '%20s' = ", setValue, criterion.m_pszValue.c_str());
		if (matched)
		{
			// The fact's own weight multiplies the criterion's: a fact of weight 2 matching a
			// criterion of weight 1.5 scores 3. An absent fact that still matches has weight 1.
			const float setWeight = set.WeightAt(setIndex);
			score = setWeight * criterion.m_flWeight;
			if (verbose)
				DevMsg("matched, weight %4.2f (s %4.2f x c %4.2f)", score, setWeight, criterion.m_flWeight);
		}
		else
		{
			// A failed criterion merely adds nothing, unless it is required; then the rule drops
			// out however well its other criteria match.
			score = 0.0f;
			*exclude = criterion.m_bRequired;
			if (verbose)
				DevMsg(criterion.m_bRequired ? "failed (+exclude rule)" : "failed");
		}
	}
	// Stored after members have been scored too, so a criteria group shared by several rules is
	// summed once per search.
	m_CriterionStamp[static_cast<size_t>(index)] = m_SearchStamp;
	m_CriterionScore[static_cast<size_t>(index)] = score;
	m_CriterionExclude[static_cast<size_t>(index)] = *exclude ? 1 : 0;
	return score;
}

float CResponseSystem::ScoreCriterion(const AI_CriteriaSet& set, int criterion, bool* exclude, bool verbose)
{
	return ScoreCriterionAt(set, criterion, exclude, verbose, 0);
}

// Scores a group as the sum of its members times its own weight: members scoring 1, 0 and 2 in a
// group of weight 0.5 give 1.5. A required group excludes the rule when that sum is 0, so one
// matching member can be enough.
float CResponseSystem::ScoreCriterionGroup(const AI_CriteriaSet& set, int index, bool* exclude, bool verbose,
										   int depth)
{
	const ResponseCriterion& group = m_Criteria[static_cast<size_t>(index)];
	float sum = 0.0f;
	// Members were defined before their group, so a group cannot reach itself; the depth guards anyway.
	if (depth < 32)
	{
		for (int member : group.m_Subcriteria)
		{
			if (verbose)
				DevMsg("\n");
			// A member's own "required" has no effect inside a group; the group's flag decides.
			bool ignored = false;
			sum += ScoreCriterionAt(set, member, &ignored, verbose, depth + 1);
		}
	}
	*exclude = group.m_bRequired && sum == 0.0f;
	return sum * group.m_flWeight;
}

// Starts a new search by raising the stamp, which makes the stored scores and fact positions stale
// without touching the arrays.
void CResponseSystem::BeginSearch()
{
	if (++m_SearchStamp == 0 || m_CriterionStamp.size() != m_Criteria.size() || m_KeyStamp.size() != m_Keys.size())
	{
		// New tables, or the stamps wrapped: every remembered score is forgotten.
		m_SearchStamp = 1;
		// Zero marks an entry as not yet scored. This is why the stamp restarts at 1 and a stamp
		// that wraps to 0 also leads here.
		m_CriterionStamp.assign(m_Criteria.size(), 0);
		m_CriterionScore.assign(m_Criteria.size(), 0.0f);
		m_CriterionExclude.assign(m_Criteria.size(), 0);
		m_KeyStamp.assign(m_Keys.size(), 0);
		m_KeySetIndex.assign(m_Keys.size(), -1);
	}
}

// Scores a single rule as a search of its own. BestRuleForSet calls ScoreRuleInSearch directly,
// because a new search for each rule would throw the shared scores away.
float CResponseSystem::ScoreRule(const AI_CriteriaSet& set, int ruleIndex, bool verbose)
{
	BeginSearch();
	return ScoreRuleInSearch(set, ruleIndex, verbose);
}

float CResponseSystem::ScoreRuleInSearch(const AI_CriteriaSet& set, int ruleIndex, bool verbose)
{
	const ResponseRule& rule = m_Rules[static_cast<size_t>(ruleIndex)];
	// A disabled rule scores 0, which is below the threshold BestRuleForSet starts from, so it
	// cannot be chosen.
	if (!rule.m_bEnabled)
		return 0.0f;
	if (verbose)
		DevMsg("Scoring rule '%s' (%i)\n{\n", rule.name.c_str(), ruleIndex + 1);
	float score = 0.0f;
	for (int criterion : rule.m_CriterionIndices)
	{
		bool exclude = false;
		score += ScoreCriterion(set, criterion, &exclude, verbose);
		if (verbose)
			DevMsg(", score %4.2f\n", score);
		if (exclude)
		{
			// What was added before the required criterion failed is dropped, and the remaining
			// criteria need not be looked at.
			score = 0.0f;
			break;
		}
	}
	if (verbose)
		DevMsg("}\n");
	return score;
}

int CResponseSystem::BestRuleForSet(const AI_CriteriaSet& set, bool verbose)
{
	// The small start value keeps out rules that score 0, among them rules without criteria. With
	// scores 2, 3 and 3, the first rule is listed, the second clears the list and takes its place,
	// and the third joins it; one of the two is then drawn with equal chance.
	float best = 0.001f;
	std::vector<int> bestRules;
	for (int i = 0; i < NumRules(); ++i)
	{
		const float score = ScoreRuleInSearch(set, i, verbose);
		if (score >= best)
		{
			if (score > best)
			{
				best = score;
				bestRules.clear();
			}
			bestRules.push_back(i);
		}
	}
	if (bestRules.empty())
		return -1;
	if (bestRules.size() == 1)
		return bestRules[0];
	const int count = static_cast<int>(bestRules.size());
	const int slot = RandomIntInclusive(0, count - 1);
	if (verbose)
		DevMsg("Found %i matching rules, selecting slot %i\n", count, slot);
	return bestRules[static_cast<size_t>(slot)];
}

// --- picking -------------------------------------------------------------------------------------------------

int CResponseSystem::PickSequential(ResponseGroup& group, IResponseFilter* filter)
{
	// Tries the lines in order, starting where the last pick left off, and looks at each at most
	// once, so a filter that refuses everything ends the loop with -1.
	const int count = static_cast<int>(group.m_Responses.size());
	int i = group.m_nCurrentIndex;
	for (int examined = 0; examined < count; ++examined, ++i)
	{
		// Past the last line the order starts over, or a no-repeat group switches itself off. With
		// three lines said, the index is 3 and the next pick gets here. The test for a negative
		// index covers a position read from a saved game.
		if (i >= count || i < 0)
		{
			if (group.m_bNoRepeat)
			{
				group.m_bEnabled = false;
				return -1;
			}
			i = 0;
		}
		const Response& line = group.m_Responses[static_cast<size_t>(i)];
		if (!filter || filter->AcceptsResponse(line.type, line.value.c_str()))
		{
			// Points behind the chosen line, so lines refused on the way are skipped for this
			// round.
			group.m_nCurrentIndex = i + 1;
			return i;
		}
	}
	return -1;
}

// Picks by weight, and unless repeats are permitted lets each line be said once per round. A line
// counts as used when its depletion count equals the group's, so raising the group's count makes
// the whole group unused at once. Lines marked as first come before others and lines marked as
// last wait until nothing else is left. Returns -1 when there is nothing to say.
int CResponseSystem::PickWeightedResponse(ResponseGroup& group, IResponseFilter* filter)
{
	std::vector<Response>& lines = group.m_Responses;
	if (lines.empty())
		return -1;
	const bool permit = group.m_bPermitRepeats;
	auto used = [&](const Response& line) { return line.depletioncount == group.m_nDepletionCount; };
	auto allUsed = [&]() {
		for (const Response& line : lines)
			if (!used(line))
				return false;
		return true;
	};
	std::vector<size_t> refused;
	auto refuse = [&]() {
		for (size_t i = 0; i < lines.size(); ++i)
			if (!used(lines[i]) && !filter->AcceptsResponse(lines[i].type, lines[i].value.c_str()))
			{
				refused.push_back(i);
				// Marking a refused line as used lets the code below treat both alike. The index
				// is remembered so that finish can undo the mark, which is why each return after
				// this point has to go through finish.
				lines[i].depletioncount = group.m_nDepletionCount;
			}
	};
	// Refused lines only sit out this pick.
	auto finish = [&](int choice) {
		for (size_t i : refused)
			lines[i].depletioncount = 0;
		return choice;
	};

	if (!permit)
	{
		if (filter)
			refuse();
		if (allUsed())
		{
			// The round is over. Raising the count also frees the lines refused a moment ago, so
			// the filter has to be asked again for the new round.
			++group.m_nDepletionCount;
			if (filter)
				refuse();
			// If everything is still used, the filter has refused every line. This is tested
			// before the no-repeat rule, so such a group stays enabled and may speak when the
			// filter allows it.
			if (allUsed())
				return finish(-1);
			if (group.m_bNoRepeat)
			{
				group.m_bEnabled = false;
				return finish(-1);
			}
		}

		// Refused lines count as used here, so they do not hold back a line marked as last.
		bool unusedNotLast = false;
		int firstLast = -1;
		for (size_t i = 0; i < lines.size(); ++i)
		{
			if (used(lines[i]))
				continue;
			if (lines[i].first)
			{
				// Among unused lines marked as first, the earliest in the script wins, whatever
				// the weights are.
				lines[i].depletioncount = group.m_nDepletionCount;
				return finish(static_cast<int>(i));
			}
			if (lines[i].last)
				firstLast = firstLast < 0 ? static_cast<int>(i) : firstLast;
			else
				unusedNotLast = true;
		}
		if (firstLast >= 0 && !unusedNotLast)
		{
			lines[static_cast<size_t>(firstLast)].depletioncount = group.m_nDepletionCount;
			return finish(firstLast);
		}
	}

	// Draws in one pass: each line replaces the current choice with a chance of its weight over
	// the total so far. For weights 1, 1 and 2 the third wins with 2/4, and the first stays with
	// 1/2 * 1/2 = 1/4. While the total is 0 each line replaces the one before, so lines that all
	// weigh 0 yield the last.
	float total = 0.0f;
	int choice = -1;
	for (size_t i = 0; i < lines.size(); ++i)
	{
		const Response& line = lines[i];
		// When lines marked as last reach this point, other unused lines remain, so they are
		// passed over.
		if (!permit && (used(line) || line.last))
			continue;
		const int previous = choice;
		if (total == 0.0f)
			choice = static_cast<int>(i);
		total += line.weight;
		if (total == 0.0f || RandomFloatRange(0.0f, total) < line.weight)
			choice = static_cast<int>(i);
		// With repeats permitted the filter was not asked beforehand, so it is asked when a line
		// would win. On refusal the earlier choice returns and the weight leaves the total, as if
		// the line had not been there.
		if (permit && filter && choice == static_cast<int>(i) &&
			!filter->AcceptsResponse(line.type, line.value.c_str()))
		{
			choice = previous;
			total -= line.weight;
		}
	}
	if (!permit && choice >= 0)
		lines[static_cast<size_t>(choice)].depletioncount = group.m_nDepletionCount;
	return finish(choice);
}

void CResponseSystem::DescribeGroup(const ResponseGroup& group, int chosen, int depth)
{
	for (size_t i = 0; i < group.m_Responses.size(); ++i)
	{
		const Response& line = group.m_Responses[i];
		ScriptDebugMsg(depth, "%s%20s : %40s %5.3f\n", static_cast<int>(i) == chosen ? "-> " : "   ",
					   ResponseTypeName(line.type), line.value.c_str(), static_cast<double>(line.weight));
	}
}

// Picks a line and, while it names another group, goes on in that group. The outputs point into
// the group tables, so they are good until those are cleared or reloaded. The owner is the group
// where the trail ends, and its parameters, not the first group's, go with the line.
bool CResponseSystem::PickResponseInGroup(int groupIndex, int depth, bool verbose, IResponseFilter* filter,
										  const Response** line, const ResponseGroup** owner)
{
	// Groups that lead back to themselves end after a few steps.
	if (groupIndex < 0 || depth > MAX_FOLLOW_DEPTH)
		return false;
	ResponseGroup& group = m_ResponseGroups[static_cast<size_t>(groupIndex)];
	if (!group.m_bEnabled || group.m_Responses.empty())
		return false;
	// This updates the group's use state, so a line leading to another group counts as used even
	// if nothing can be said there.
	const int index = group.m_bSequential ? PickSequential(group, filter) : PickWeightedResponse(group, filter);
	if (index < 0)
		return false;
	if (verbose)
	{
		ScriptDebugMsg(depth, "%s\n", group.name.c_str());
		ScriptDebugMsg(depth, "{\n");
		DescribeGroup(group, index, depth + 1);
	}
	const Response& chosen = group.m_Responses[static_cast<size_t>(index)];
	bool found;
	if (chosen.type == RESPONSE_RESPONSE)
		found = PickResponseInGroup(FindGroup(chosen.value.c_str()), depth + 1, verbose, filter, line, owner);
	else
	{
		*line = &chosen;
		*owner = &group;
		found = true;
	}
	if (verbose)
		ScriptDebugMsg(depth, "}\n");
	return found;
}

bool CResponseSystem::PickResponseForRule(int ruleIndex, bool verbose, IResponseFilter* filter, const Response** line,
										  const ResponseGroup** group)
{
	const ResponseRule& rule = m_Rules[static_cast<size_t>(ruleIndex)];
	if (rule.m_GroupIndices.empty())
		return false;
	// Each group of the rule has the same chance, and a name listed twice counts twice. If the
	// drawn group has nothing to say, the others are not tried.
	const int slot = RandomIntInclusive(0, static_cast<int>(rule.m_GroupIndices.size()) - 1);
	return PickResponseInGroup(rule.m_GroupIndices[static_cast<size_t>(slot)], 0, verbose, filter, line, group);
}

// Fills the response and returns whether a rule matched. True does not mean there is a line: when
// the groups are used up or the filter refuses, the type stays RESPONSE_NONE and the text empty,
// so callers must look at the type. Texts longer than the response's buffer are cut.
bool CResponseSystem::FindBestResponse(const AI_CriteriaSet& set, AI_Response& response, IResponseFilter* filter)
{
	const bool verbose = sv_debugresponses.GetInt() != 0;
	const bool ruleVerbose = sv_debugresponses.GetInt() >= 2;
	BeginSearch();

	const int rule = BestRuleForSet(set, ruleVerbose);
	int type = RESPONSE_NONE;
	char text[AI_Response::MAX_TEXT] = {};
	char ruleName[AI_Response::MAX_TEXT] = {};
	AI_ResponseParams params;
	if (rule >= 0)
	{
		const Response* line = nullptr;
		const ResponseGroup* group = nullptr;
		if (PickResponseForRule(rule, verbose, filter, &line, &group))
		{
			snprintf(text, sizeof(text), "%s", line->value.c_str());
			type = line->type;
			params = group->m_Params;
		}
		ResponseRule& matched = m_Rules[static_cast<size_t>(rule)];
		snprintf(ruleName, sizeof(ruleName), "%s", matched.name.c_str());
		// Happens on a match, whether or not a line was found.
		if (matched.m_bMatchOnce)
			matched.m_bEnabled = false;
	}
	response.Set(type, text, &set, params, ruleName);
	if (verbose)
	{
		if (rule >= 0)
			ScoreRule(set, rule, true);
		response.DebugPrint();
	}
	return rule >= 0;
}

// Lists each line that can be said, without choosing or marking anything as used. Lines that name
// another group are left out, since that group's own lines are listed anyway. The responses are
// created with new and belong to the caller.
void CResponseSystem::GetAllResponses(std::vector<AI_Response*>* responses)
{
	const AI_CriteriaSet empty;
	for (const ResponseGroup& group : m_ResponseGroups)
		for (const Response& line : group.m_Responses)
		{
			if (line.type == RESPONSE_RESPONSE)
				continue;
			auto* response = new AI_Response;
			response->Set(line.type, line.value.c_str(), &empty, group.m_Params, "NULL");
			responses->push_back(response);
		}
}

void CResponseSystem::DumpRules()
{
	for (const ResponseRule& rule : m_Rules)
		Msg("%s\n", rule.name.c_str());
}

namespace
{
// A scene named with "$gender" stands for its male and its female form.
void PrecacheSceneResponse(const char* value)
{
	// "scenes/$gender01/hi.vcd" gives "scenes/male01/hi.vcd" and "scenes/female01/hi.vcd". The
	// zero written over the "$" splits the buffer into the part before and the part 7 characters
	// on, after "$gender". Only the first occurrence is replaced.
	char scene[260];
	snprintf(scene, sizeof(scene), "%s", value);
	char* gender = strstr(scene, "$gender");
	if (!gender)
	{
		PrecacheInstancedScene(scene);
		return;
	}
	*gender = 0;
	const char* after = gender + 7;
	char form[2 * sizeof(scene)];
	snprintf(form, sizeof(form), "%smale%s", scene, after);
	PrecacheInstancedScene(form);
	snprintf(form, sizeof(form), "%sfemale%s", scene, after);
	PrecacheInstancedScene(form);
}
} // namespace

void CResponseSystem::Precache()
{
	for (const ResponseGroup& group : m_ResponseGroups)
		for (const Response& line : group.m_Responses)
		{
			if (line.type == RESPONSE_SPEAK)
				CBaseEntity::PrecacheScriptSound(line.value.c_str());
			else if (line.type == RESPONSE_SCENE)
				PrecacheSceneResponse(line.value.c_str());
		}
}

// Makes each line unused: the lines' 0 differs from the group's 1. Equal values would mean that
// everything had already been said.
void CResponseSystem::ResetResponseGroups()
{
	for (ResponseGroup& group : m_ResponseGroups)
	{
		group.m_bEnabled = true;
		group.m_nCurrentIndex = 0;
		group.m_nDepletionCount = 1;
		for (Response& line : group.m_Responses)
			line.depletioncount = 0;
	}
}

// --- saved use state -----------------------------------------------------------------------------------------

// The field records of the saved use state carry the names of the groups' and lines' own descriptions.
typedef CResponseSystem::ResponseGroup ResponseGroup;
typedef CResponseSystem::Response Response;

// Only the use state is listed; names and texts are written separately and serve to find the group
// or line again.
DATA_BEGIN_PLAIN(ResponseGroup)
DATA_FIELD(m_nDepletionCount, FIELD_INTEGER)
DATA_FIELD(m_bEnabled, FIELD_BOOLEAN)
DATA_FIELD(m_nCurrentIndex, FIELD_INTEGER)
DATA_END()

DATA_BEGIN_PLAIN(Response)
DATA_FIELD(depletioncount, FIELD_INTEGER)
DATA_END()

void CResponseSystem::SaveGroupState(CSave* save)
{
	// Writes the number of groups, then a block for each: name, fields, number of lines, and a
	// nested block with text and fields for each line. RestoreGroupState reads in exactly this
	// order, so the two must change together.
	const int count = NumGroups();
	save->WriteInt(&count);
	for (ResponseGroup& group : m_ResponseGroups)
	{
		save->StartBlock("ResponseGroup");
		save->WriteString("", group.name.c_str());
		save->WriteAll(&group, &ResponseGroup::m_DataMap);
		// The number of lines is written as a 16-bit value, so at most 32767 lines are saved; the
		// loop below uses the same limit to agree with it.
		const size_t saved = group.m_Responses.size() > 0x7FFF ? 0x7FFF : group.m_Responses.size();
		const int16_t lines = static_cast<int16_t>(saved);
		save->WriteShort(&lines);
		for (size_t i = 0; i < saved; ++i)
		{
			Response& line = group.m_Responses[i];
			save->StartBlock("Response");
			save->WriteString("", line.value.c_str());
			save->WriteAll(&line, &Response::m_DataMap);
			save->EndBlock();
		}
		save->EndBlock();
	}
}

namespace
{
// Reads a text written by WriteString, whose record starts with a header giving its size. An empty
// record leaves an empty name.
void ReadSavedName(CRestore* restore, char* name, int size)
{
	SaveRecordHeader header{};
	restore->ReadHeader(&header);
	name[0] = '\0';
	if (header.size > 0)
		restore->ReadString(name, size, header.size);
}
} // namespace

void CResponseSystem::RestoreGroupState(CRestore* restore)
{
	// The counts come from the saved game, so they are checked against the data before a loop
	// trusts them.
	const int count = restore->ReadInt();
	// Each group is at least its block's header, its name's and its fields.
	if (!RestoreCountFits(restore, count, 16, "response groups"))
		return;
	for (int g = 0; g < count; ++g)
	{
		char blockName[32] = {};
		restore->StartBlock(blockName);
		if (strcmp(blockName, "ResponseGroup") == 0)
		{
			char name[256];
			ReadSavedName(restore, name, sizeof(name));
			// Groups and lines are found by name, not position, so a save still loads after the
			// scripts were reordered or extended. A group no longer in the scripts is passed over,
			// and one missing from the save keeps its present state.
			const int index = FindGroup(name);
			if (index >= 0)
			{
				ResponseGroup& group = m_ResponseGroups[static_cast<size_t>(index)];
				restore->ReadAll(&group, &ResponseGroup::m_DataMap);
				const int lines = restore->ReadShort();
				if (RestoreCountFits(restore, lines, 8, "responses"))
					for (int i = 0; i < lines; ++i)
					{
						char lineBlock[32] = {};
						restore->StartBlock(lineBlock);
						if (strcmp(lineBlock, "Response") == 0)
						{
							char text[256];
							ReadSavedName(restore, text, sizeof(text));
							for (Response& line : group.m_Responses)
								if (strcasecmp(line.value.c_str(), text) == 0)
								{
									restore->ReadAll(&line, &Response::m_DataMap);
									break;
								}
						}
						// Closed for unknown lines too, so that each StartBlock has its EndBlock
						// and the next record is read from its proper place.
						restore->EndBlock();
					}
			}
		}
		restore->EndBlock();
	}
}

// --- the global and instanced systems ------------------------------------------------------------------------

void CInstancedResponseSystem::Release()
{
	// The object deletes itself, so it has to come from new, and no pointer to it may be used
	// afterwards.
	ClearAll();
	delete this;
}

bool CInstancedResponseSystem::Init()
{
	// A script that cannot be read is reported while loading but does not fail the call; the
	// system is then simply empty.
	LoadScriptFile(GetScriptFile());
	return true;
}

namespace
{
// The one system that is a game system too, loading its script at start and clearing it at
// shutdown. It is a static object, which is why Release does nothing.
class CDefaultResponseSystem final : public CResponseSystem, public CAutoGameSystem
{
public:
	void Release() override {}
	const char* GetScriptFile() override { return kDefaultScript; }

	bool Init() override
	{
		LoadScriptFile(GetScriptFile());
		return true;
	}
	void Shutdown() override
	{
		DestroyInstancedSystems();
		ClearAll();
	}
	void LevelInitPreEntity() override
	{
		if (m_bPrecacheOnLevelInit)
			Precache();
		ResetResponseGroups();
	}

	// Owned; in the order they were first asked for.
	std::vector<std::pair<std::string, CInstancedResponseSystem*>> m_InstancedSystems;
};

CDefaultResponseSystem& DefaultSystem()
{
	// Created on first use, so code running while other static objects are built can already reach
	// it.
	static CDefaultResponseSystem system;
	return system;
}
// Registered as a game system when the library loads.
CDefaultResponseSystem& g_DefaultResponseSystemAtLoad = DefaultSystem();

class CDefaultResponseSystemSaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char* GetBlockName() override { return "ResponseSystem"; }
	void WriteSaveHeaders(CSave* save) override { save->WriteShort(&kResponseSystemSaveVersion); }
	void Save(CSave* save) override { DefaultSystem().SaveGroupState(save); }
	void ReadRestoreHeaders(CRestore* restore) override
	{
		int16_t version = 0;
		restore->ReadShort(&version);
		// The header is read before the body, and its result decides whether Restore touches the
		// groups at all.
		m_bDoLoad = version == kResponseSystemSaveVersion;
	}
	void Restore(CRestore* restore, bool) override
	{
		if (m_bDoLoad)
			DefaultSystem().RestoreGroupState(restore);
	}

private:
	bool m_bDoLoad = false;
};
CDefaultResponseSystemSaveRestoreBlockHandler g_ResponseSystemSaveRestoreBlockHandler;

// Saves the system that an entity's pointer field leads to. Restoring fills an existing system and
// creates none, so the entity must have set its pointer beforehand; a null pointer is skipped in
// both directions.
class CResponseSystemSaveRestoreOps final : public CDefSaveRestoreOps
{
public:
	static CResponseSystem* SystemOf(const SaveRestoreFieldInfo_t& info)
	{
		CResponseSystem* system = info.pField ? *static_cast<CResponseSystem**>(info.pField) : nullptr;
		// The default system is written by its own block, so entities that point to it must not
		// write it again.
		return system == &DefaultSystem() ? nullptr : system;
	}
	void Save(const SaveRestoreFieldInfo_t& info, ISave* save) override
	{
		CResponseSystem* system = SystemOf(info);
		if (auto* writer = dynamic_cast<CSave*>(save); system && writer)
			system->SaveGroupState(writer);
	}
	void Restore(const SaveRestoreFieldInfo_t& info, IRestore* restore) override
	{
		CResponseSystem* system = SystemOf(info);
		if (auto* reader = dynamic_cast<CRestore*>(restore); system && reader)
			system->RestoreGroupState(reader);
	}
};
CResponseSystemSaveRestoreOps g_ResponseSystemSaveRestoreOps;

void CC_AI_ReloadResponseSystems() { ReloadResponseSystems(); }
ConCommand ai_reloadresponsesystems("ai_reloadresponsesystems", CC_AI_ReloadResponseSystems,
									"Reload all response system scripts.");
} // namespace

CResponseSystem* DefaultResponseSystem() { return &DefaultSystem(); }

// Returns the system for a script, loading it on the first request and sharing it afterwards;
// names are compared without regard to case. The default system owns the result, so callers must
// not delete it, and it is gone after DestroyInstancedSystems.
CResponseSystem* GetInstancedResponseSystem(const char* scriptFile)
{
	if (!CResponseSystem::IsSafeScriptPath(scriptFile))
	{
		Warning("Response system script '%s' refused: not a relative path inside the game folder\n",
				scriptFile ? scriptFile : "");
		return nullptr;
	}
	auto& systems = DefaultSystem().m_InstancedSystems;
	CInstancedResponseSystem* system = nullptr;
	for (auto& entry : systems)
		if (strcasecmp(entry.first.c_str(), scriptFile) == 0)
			system = entry.second;
	if (!system)
	{
		system = new (std::nothrow) CInstancedResponseSystem(scriptFile);
		if (!system)
			Error("Failed to load response system data from %s", scriptFile);
		if (!system->Init())
			Error("CInstancedResponseSystem:  Failed to init response system from %s!", scriptFile);
		systems.emplace_back(scriptFile, system);
	}
	// Done on each request, also for a system that was loaded earlier.
	system->Precache();
	return system;
}

// Refills the systems in place, so pointers that entities hold to them stay valid. Group and rule
// indices and pointers to lines do not, and the record of what was already said is lost.
void ReloadResponseSystems()
{
	CDefaultResponseSystem& system = DefaultSystem();
	system.ClearAll();
	system.Init();
	for (auto it = system.m_InstancedSystems.rbegin(); it != system.m_InstancedSystems.rend(); ++it)
	{
		it->second->ClearAll();
		it->second->Init();
	}
}

void DestroyInstancedSystems()
{
	auto& systems = DefaultSystem().m_InstancedSystems;
	for (auto it = systems.rbegin(); it != systems.rend(); ++it)
		it->second->Release();
	// Release has deleted the objects, so the list must be emptied, or a later request would find
	// a dead pointer under its script name.
	systems.clear();
}

ISaveRestoreBlockHandler* GetDefaultResponseSystemSaveRestoreBlockHandler()
{
	return &g_ResponseSystemSaveRestoreBlockHandler;
}

ISaveRestoreOps* GetResponseSystemSaveRestoreOps() { return &g_ResponseSystemSaveRestoreOps; }
