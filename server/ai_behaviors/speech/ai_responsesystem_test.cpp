// The response-rules scripts, matching, picking and the saved use state.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "platform/brodel0/dbg.h"
#include "platform/testing/qv_testing.h"
#include "server/ai_behaviors/speech/ai_responsesystem.h"
#include "server/ai_behaviors/speech/ai_speech.h"
#include "shared/entity/saverecord_test_util.h"
#include "shared/entity/saverestore.h"
#include "shared/entity/saverestore_blockset.h"

namespace
{
// Scripts from memory; "scripts/..." names may also come from the game folder's fixtures.
class TestResponseSystem : public CResponseSystem
{
public:
	// Required because the base leaves it pure virtual. Test systems are locals, so scope exit
	// destroys them and there is nothing to release.
	void Release() override {}
	const char* GetScriptFile() override { return "scripts/test.txt"; }

	// Keyed by the full path that ReadScript receives, so an entry needs the "scripts/" prefix
	// even though include lines in script text leave it out.
	std::map<std::string, std::string> files;
	bool fromGameFolder = false;
	// Records every path asked for, also those that then fail to read, so a test can show that a
	// refused include never reached the reader.
	std::vector<std::string> opened;

	// The buffer carries a file name as well as text, which lets a script that includes "test.txt"
	// count as including itself.
	void Load(const std::string& text) { LoadFromBuffer("scripts/test.txt", text.c_str()); }

protected:
	// Looks in memory first, then in the game folder if that is switched on. An entry with empty
	// text reads as a failure, just like a missing file, so an empty script cannot be simulated
	// here.
	bool ReadScript(const char* path, std::string* text) override
	{
		opened.push_back(path);
		auto found = files.find(path);
		if (found != files.end())
		{
			*text = found->second;
			return !text->empty();
		}
		if (fromGameFolder)
		{
			*text = qv::ReadSourceFile(std::string("game/") + path);
			return !text->empty();
		}
		return false;
	}
};

// Sets the process-wide developer level for one scope and puts the old one back, even when an
// ASSERT returns early. The old level is read in the initializer list, before the body overwrites
// it.
class DevLevel
{
public:
	explicit DevLevel(int level) : m_previous(GetDeveloperLevel()) { SetDeveloperLevel(level); }
	~DevLevel() { SetDeveloperLevel(m_previous); }

private:
	int m_previous;
};

// Facts go in one by one through AppendCriteria, so a name given twice, in whatever case, keeps
// only its last value.
AI_CriteriaSet Set(std::initializer_list<std::pair<const char*, const char*>> facts)
{
	AI_CriteriaSet set;
	for (const auto& fact : facts)
		set.AppendCriteria(fact.first, fact.second);
	return set;
}

// Drops the result of FindBestResponse: "no rule matched" and "a rule matched but had no line"
// both come back as an empty string. Tests that must tell them apart call FindBestResponse
// themselves.
std::string Answer(CResponseSystem& system, const AI_CriteriaSet& set, IResponseFilter* filter = nullptr)
{
	AI_Response response;
	system.FindBestResponse(set, response, filter);
	return response.Text();
}

// A group without options, so its lines use the default rule of no repeats within a cycle, behind
// a single required criterion.
const char* const kThreeLines = R"(
response "Three"
{
	print "a"
	print "b"
	print "c"
}
criterion "IsGo" "concept" "go" required
rule "Go"
{
	criteria IsGo
	response Three
}
)";
} // namespace

TEST(ResponseRules, KeywordsOptionsAndCriteriaReadAsWritten)
{
	TestResponseSystem system;
	// Option words on a response line change the whole group's parameters, except weight,
	// displayfirst and displaylast, which stay with the line. Silent has no braces, so the word
	// "rule" is what ends it.
	system.Load(R"(
ENUMERATION NPCState { Combat 3 Idle 1 }
Criterion "ByCriterion" "concept" "a"
CRITERIA "ByCriteria" "concept" "b" weight 3 required
Response Greetings odds 150
{
	print "hi" weight 2 displayfirst
	speak "Clerk.Hi" nodelay speakonce
	scene "scenes/$gender/hi.vcd" displaylast
	bogus "refused"
}
response Silent odds -5 respeakdelay 10,20 soundlevel SNDLVL_95
	print "first line"
	print "second line"
rule R
{
	criterion ByCriterion
	criteria ByCriteria
	concept TLK_HELLO weight 5 required
	response Greetings Silent
	matchonce
}
)");
	ASSERT_EQ(system.NumRules(), 1);
	const CResponseSystem::ResponseRule& rule = system.RuleAt(0);
	// Two criteria are named and the third is written inline; all land in the same index list in
	// script order, which the indices below rely on.
	ASSERT_EQ(rule.m_CriterionIndices.size(), 3u) << "criterion and criteria are one keyword inside rules too";
	EXPECT_TRUE(rule.m_bMatchOnce);
	EXPECT_EQ(rule.m_GroupIndices.size(), 2u);

	const CResponseSystem::ResponseCriterion& byCriteria = system.CriterionAt(rule.m_CriterionIndices[1]);
	EXPECT_EQ(byCriteria.m_flWeight, 3.0f);
	EXPECT_TRUE(byCriteria.m_bRequired);
	const CResponseSystem::ResponseCriterion& inlined = system.CriterionAt(rule.m_CriterionIndices[2]);
	// Only the shape of the name is checked, because the number depends on how many inline
	// criteria were read earlier in the process. "[R", three digits and "]" make six characters.
	EXPECT_EQ(inlined.name.substr(0, 2), "[R");
	EXPECT_EQ(inlined.name.size(), 6u) << inlined.name << ": the rule's name and three digits in brackets";
	EXPECT_EQ(inlined.m_pszKey, "concept");
	EXPECT_EQ(inlined.m_pszValue, "TLK_HELLO");
	EXPECT_EQ(inlined.m_flWeight, 5.0f);
	EXPECT_TRUE(inlined.m_bRequired);

	// The group was written as "Greetings"; finding it in capitals shows that lookups ignore case.
	// Its odds of 150 are clamped to 100, as Silent's -5 is to 0.
	CResponseSystem::ResponseGroup& greetings = system.GroupAt(system.FindGroup("GREETINGS"));
	ASSERT_EQ(greetings.m_Responses.size(), 3u) << "the line of no known type is refused";
	EXPECT_EQ(greetings.m_Params.odds, 100);
	EXPECT_EQ(greetings.m_Responses[0].weight, 2.0f);
	EXPECT_TRUE(greetings.m_Responses[0].first);
	EXPECT_TRUE(greetings.m_Responses[2].last);
	EXPECT_TRUE(greetings.m_Params.flags & PARAM_DELAY);
	EXPECT_FALSE(greetings.m_Params.flags & PARAM_SPEAKONCE) << "nodelay eats the token after it";

	CResponseSystem::ResponseGroup& silent = system.GroupAt(system.FindGroup("silent"));
	EXPECT_EQ(silent.m_Responses.size(), 2u) << "a group without a block runs to the next keyword";
	EXPECT_EQ(silent.m_Params.odds, 0);
	EXPECT_EQ(silent.m_Params.soundlevel, 95);
	// "10,20" is a span from 10 to 20, stored as a start of 10 and a range of 20 - 10 = 10, not as
	// the two numbers written.
	EXPECT_EQ(silent.m_Params.respeakdelay.start, 10.0f);
	EXPECT_EQ(silent.m_Params.respeakdelay.range, 10.0f);

	float value = 0.0f;
	// Enumeration values are looked up under one combined name, "[enum::value]", again without
	// regard to case.
	EXPECT_TRUE(system.LookupEnumeration("[npcstate::combat]", &value));
	EXPECT_EQ(value, 3.0f);
}

// The counter outlives ClearAll and is shared between systems, so the test reads the first number
// and checks the later ones relative to it.
TEST(ResponseRules, InlineCriteriaAreNumberedByOneCounterThatNeverResets)
{
	TestResponseSystem system;
	system.Load("rule A { concept x }");
	const std::string first = system.CriterionAt(system.RuleAt(0).m_CriterionIndices[0]).name;
	system.ClearAll();
	system.Load("rule A {\n concept x\n npcstate y\n }");
	const std::string second = system.CriterionAt(system.RuleAt(0).m_CriterionIndices[0]).name;
	const std::string third = system.CriterionAt(system.RuleAt(0).m_CriterionIndices[1]).name;
	// Skips "[A" and takes the three digits. With n = 7 the next name must be "[A008]", which is
	// why the expected text is padded by hand below.
	const int n = std::stoi(first.substr(2, 3));
	EXPECT_EQ(second, "[A" + std::string(n + 1 < 100 ? "0" : "") + std::string(n + 1 < 10 ? "0" : "") +
						  std::to_string(n + 1) + "]");
	EXPECT_EQ(std::stoi(third.substr(2, 3)), n + 2);
}

// A rule with one bad reference is dropped along with its good references, since a rule missing a
// criterion would match more often than its script says.
TEST(ResponseRules, RulesNamingUnknownGroupsOrCriteriaAreDiscardedWhole)
{
	DevLevel developer(1);
	qv::LogCapture log;
	TestResponseSystem system;
	system.Load(R"(
response Known { print "x" }
criterion "C" "concept" "x"
rule BadGroup
{
	criteria C
	response Known Missing
}
rule BadCriterion
{
	criteria C Nowhere
	response Known
}
rule BadBrace criteria C
rule Good
{
	criteria C
	response Known
}
)");
	// Discarded rules take no slot in the table, so the one good rule has index 0 although it was
	// read last. It also shows that parsing recovers after the missing brace.
	EXPECT_EQ(system.NumRules(), 1);
	EXPECT_EQ(system.FindRule("Good"), 0);
	EXPECT_TRUE(log.Contains("No such response 'Missing' for rule 'BadGroup'\n"));
	EXPECT_TRUE(log.Contains("Discarded rule BadGroup\n"));
	EXPECT_TRUE(log.Contains("No such criterion 'Nowhere' for rule 'BadCriterion'\n"));
	EXPECT_TRUE(log.Contains("Expecting '{' in rule 'BadBrace', got 'criteria'\n"));
}

// "Combat" and "COMBAT" fold to the same name, so the 9 is reported and ignored and 3 stays. An
// unknown name inside a criterion is reported too.
TEST(ResponseRules, EnumerationsResolveInMatchTextAndDuplicatesKeepTheFirst)
{
	DevLevel developer(1);
	qv::LogCapture log;
	TestResponseSystem system;
	system.Load(R"(
enumeration NPCState { Idle 1 Combat 3 COMBAT 9 }
criterion "IsCombat" "npcstate" "[NPCState::Combat]"
criterion "Unknown" "npcstate" "[NPCState::Nowhere]"
)");
	EXPECT_TRUE(log.Contains("Ignoring duplication enumeration '[npcstate::combat]'\n"));
	EXPECT_TRUE(log.Contains("No such enumeration '[npcstate::nowhere]'\n"));
	const CResponseSystem::CriterionMatcher& matcher = system.CriterionAt(system.FindCriterion("iscombat")).m_Matcher;
	// The resolved value replaces the token as text with six decimals. It still counts as a
	// number, so a set value of "3" matches although the two strings differ.
	EXPECT_STREQ(matcher.m_szToken, "3.000000");
	EXPECT_TRUE(matcher.m_bNumeric);
	EXPECT_TRUE(system.MatchValue("3", matcher));
	EXPECT_TRUE(system.MatchValue("[npcstate::COMBAT]", matcher)) << "set values in brackets resolve too";
	EXPECT_FALSE(system.MatchValue("[npcstate::idle]", matcher));
}

// Bounds compare as numbers and plain words without regard to case. Bounds joined by a comma must
// all hold, but "a,b" is no list of alternatives: only the last word counts. Empty match text
// matches nothing, and an empty set value does not equal "0" or "3".
TEST(ResponseRules, MatcherTable)
{
	struct Case
	{
		const char* matchText;
		const char* setValue;
		bool matches;
	};
	const Case cases[] = {
		{">=10", "10", true},	 {">=10", "9.9", false}, {">10", "10", false},	  {">0,<5", "4.9", true},
		{">0,<5", "5", false},	 {">0,<5", "0", false},	 {"<=5", "5", true},	  {"!idle", "combat", true},
		{"!idle", "IDLE", false}, {"idle", "Idle", true}, {"3", "3.0", true},	   {"3", "", false},
		{"0", "", false},		 {"0", "0", true},		 {"0.0", "0", false},	  {"!3", "4", true},
		{"a,b", "b", true},		 {"a,b", "a", false},	 {"", "anything", false},
	};
	for (const Case& c : cases)
	{
		TestResponseSystem system;
		system.Load(std::string("criterion \"C\" \"key\" \"") + c.matchText + "\"");
		// Empty match text still makes a criterion, so the lookup of index 0 on the next line is
		// valid for every case.
		ASSERT_EQ(system.NumCriteria(), 1) << c.matchText;
		EXPECT_EQ(system.MatchValue(c.setValue, system.CriterionAt(0).m_Matcher), c.matches)
			<< c.matchText << " against '" << c.setValue << "'";
	}
}

// Zero is numeric only when written with zero digits alone; "0.0" and "-0" are not, and so are
// compared as text. That is why "0.0" fails against "0" in the matcher table. Empty text counts as
// numeric.
TEST(ResponseRules, NumericTextTable)
{
	const std::pair<const char*, bool> cases[] = {{"", true},	  {"0", true},	 {"000", true}, {"0.0", false},
												  {"-0", false}, {"12", true}, {"x", false},  {"0.000000", false}};
	for (const auto& c : cases)
		EXPECT_EQ(CResponseSystem::IsNumericText(c.first), c.second) << c.first;
}

// Damaged scripts are reported and read around, never fatal.
TEST(ResponseRules, DamagedScriptsTable)
{
	// Longer than MAX_TOKEN (1204), so the reader cannot hold it whole. It is used both as a group
	// name and as a line, and must still give exactly one group.
	const std::string longToken(2000, 'x');
	// The counts are what remains in the tables after loading, including entries the text broke
	// off: "criterion G { A" leaves both A and the unfinished G. A null logged means that no
	// message is checked for that case.
	struct Case
	{
		const char* what;
		std::string text;
		int rules, groups, criteria;
		const char* logged;
	};
	const Case cases[] = {
		{"unknown word", "banana split { }\nresponse G { print \"x\" }", 0, 1, 0, "Unknown entry type 'banana'"},
		{"text ends in a group", "response G print \"x\"", 0, 1, 0, nullptr},
		{"text ends in a group's block", "response G { print \"x\" ", 0, 1, 0, nullptr},
		{"text ends in a member list", "criterion A \"k\" \"v\"\ncriterion G { A", 0, 0, 2, nullptr},
		{"text ends in a criterion", "criterion C", 0, 0, 1, nullptr},
		{"text ends after a criterion's key", "criterion C \"key\"", 0, 0, 1, nullptr},
		{"text ends in a rule", "rule R { concept x", 1, 0, 1, "Expecting more tokens in rule 'R'"},
		{"a rule runs into the next entry", "rule R { concept x\nrule S { concept y }", 2, 0, 2,
		 "Expecting more tokens in rule 'R'"},
		{"text ends in an enumeration", "enumeration E { a 1", 0, 0, 0, "Expecting more tokens in enumeration 'E'"},
		{"a token of 2,000 characters", "response " + longToken + " { print " + longToken + " }", 0, 1, 0, nullptr},
		{"a missing include", "#include \"talker/none.txt\"\nresponse G { print \"x\" }", 0, 1, 0,
		 "Unable to load #included script scripts/talker/none.txt"},
		{"an include out of the game folder", "#include \"../../secret.txt\"", 0, 0, 0,
		 "Unable to load #included script scripts/../../secret.txt"},
		{"an absolute include", "#include \"/etc/passwd\"", 0, 0, 0, "Unable to load #included script scripts//etc/passwd"},
		{"an include of itself", "#include \"test.txt\"\nresponse G { print \"x\" }", 0, 1, 0,
		 "Unable to load #included script scripts/test.txt"},
	};
	for (const Case& c : cases)
	{
		DevLevel developer(1);
		qv::LogCapture log;
		TestResponseSystem system;
		// The forbidden file really exists in memory, so it would load and add a group if the path
		// were let through. Zero groups therefore proves a refusal and not just a missing file.
		system.files["scripts/../../secret.txt"] = "response Leaked { print \"x\" }";
		system.Load(c.text);
		EXPECT_EQ(system.NumRules(), c.rules) << c.what;
		EXPECT_EQ(system.NumGroups(), c.groups) << c.what;
		EXPECT_EQ(system.NumCriteria(), c.criteria) << c.what;
		if (c.logged)
		{
			// Accepts the message from either the general log or the warnings, as the cases do not
			// say which channel reports it.
			EXPECT_TRUE(log.Contains(c.logged) || log.Warnings().find(c.logged) != std::string::npos)
				<< c.what << ":\n" << log.Text();
		}
		for (const std::string& path : system.opened)
			EXPECT_TRUE(CResponseSystem::IsSafeScriptPath(path.c_str())) << c.what << " opened " << path;
	}
}

// Every file defines its group before its include line, so the groups present afterwards show
// exactly how far the nesting went.
TEST(ResponseRules, IncludeCyclesAndDeepNestingStop)
{
	DevLevel developer(1);
	qv::LogCapture log;
	TestResponseSystem system;
	system.files["scripts/a.txt"] = "response A { print \"a\" }\n#include \"b.txt\"";
	system.files["scripts/b.txt"] = "response B { print \"b\" }\n#include \"a.txt\"";
	// A chain of 30 files, well past the limit. The outer script is the buffer itself, so n0 sits
	// at depth 1 and n15 at depth 16, the last one allowed; n16 would be at 17.
	for (int i = 0; i < 30; ++i)
		system.files["scripts/n" + std::to_string(i) + ".txt"] =
			"response N" + std::to_string(i) + " { print \"n\" }\n#include \"n" + std::to_string(i + 1) + ".txt\"";
	system.Load("#include \"a.txt\"\n#include \"n0.txt\"\nresponse After { print \"z\" }");
	EXPECT_GE(system.FindGroup("A"), 0);
	EXPECT_GE(system.FindGroup("B"), 0);
	EXPECT_TRUE(log.Contains("Unable to load #included script scripts/a.txt\n")) << "the cycle is cut";
	EXPECT_GE(system.FindGroup("N15"), 0);
	EXPECT_LT(system.FindGroup("N16"), 0) << "no deeper than 16 below the outermost file";
	EXPECT_TRUE(log.Contains("Unable to load #included script scripts/n16.txt\n"));
	EXPECT_GE(system.FindGroup("After"), 0) << "the outer file goes on after refused includes";
}

TEST(ResponseRules, CountsArePrintedForTheOutermostFileOnly)
{
	DevLevel developer(1);
	qv::LogCapture log;
	TestResponseSystem system;
	system.fromGameFolder = true;
	system.LoadScriptFile("scripts/talker/response_rules.txt");
	// One line gives the totals for the script and all it includes. The numbers belong to the
	// script in the game folder, so adding or removing rules there means changing them here.
	EXPECT_TRUE(log.Contains("CResponseSystem:  scripts/talker/response_rules.txt (47 rules, 54 criteria, and 47 responses)\n"))
		<< log.Text();
	EXPECT_FALSE(log.Contains("CResponseSystem:  scripts/talker/office.txt"));

	log.Clear();
	// Has no files in memory and the game folder switched off, so the read is certain to fail.
	TestResponseSystem missing;
	missing.LoadScriptFile("scripts/talker/none.txt");
	EXPECT_TRUE(log.Contains("CResponseSystem:  failed to load scripts/talker/none.txt\n"));
}

// A criterion adds its own weight times the weight of the fact it matched. A failed required
// criterion makes the whole rule 0, while a failed optional one just adds nothing.
TEST(ResponseSystem, ScoresRequiredCriteriaAndGroups)
{
	TestResponseSystem system;
	system.Load(R"(
criterion "IsGo" "concept" "go" required
criterion "IsIdle" "npcstate" "idle"
criterion "IsNear" "distance" "<100" weight 2
criterion "Either" weight 0.5 { IsIdle IsNear }
criterion "NeedEither" required { IsIdle IsNear }
rule OnlyGo { criteria IsGo }
rule GoIdle { criteria IsGo IsIdle }
rule GoNear { criteria IsGo IsNear }
rule Group { criteria IsGo Either }
rule NeedGroup { criteria NeedEither }
)");
	struct Case
	{
		const char* rule;
		AI_CriteriaSet set;
		float score;
	};
	AI_CriteriaSet weighted = Set({{"concept", "go"}, {"distance", "10"}});
	// Replaces the "concept" fact despite the capitals and gives it weight 5. GoNear then scores 5
	// * 1 for the concept plus 1 * 2 for the distance, which is 7.
	weighted.AppendCriteria("CONCEPT", "go", 5.0f);
	// A criterion group sums its members and then applies its own weight: Group scores 1 + 0.5 *
	// (1 + 2) = 2.5. A required group fails only when no member matches, so NeedGroup still gets 1
	// from the idle state alone.
	const Case cases[] = {
		{"OnlyGo", Set({{"concept", "go"}}), 1.0f},
		{"OnlyGo", Set({{"concept", "stop"}}), 0.0f},
		{"GoIdle", Set({{"concept", "stop"}, {"npcstate", "idle"}}), 0.0f},
		{"GoIdle", Set({{"concept", "go"}, {"npcstate", "alert"}}), 1.0f},
		{"GoNear", weighted, 7.0f},
		{"Group", Set({{"concept", "go"}, {"npcstate", "idle"}, {"distance", "5"}}), 2.5f},
		{"NeedGroup", Set({{"npcstate", "combat"}, {"distance", "500"}}), 0.0f},
		{"NeedGroup", Set({{"npcstate", "idle"}, {"distance", "500"}}), 1.0f},
		{"NeedGroup", Set({{"npcstate", "combat"}}), 2.0f}, // an absent value is 0 to a bound
	};
	for (const Case& c : cases)
		EXPECT_FLOAT_EQ(system.ScoreRule(c.set, system.FindRule(c.rule), false), c.score) << c.rule;

	AI_Response response;
	// GoNear scores 1 + 2 = 3. Its nearest rivals, Group with 1 + 0.5 * 2 and NeedGroup with 2,
	// both reach 2, since the absent npcstate does not equal "idle".
	EXPECT_TRUE(system.FindBestResponse(Set({{"concept", "go"}, {"distance", "1"}}), response));
	EXPECT_STREQ(response.MatchingRule(), "GoNear") << "the higher score wins alone";
	EXPECT_EQ(response.Type(), RESPONSE_NONE) << "a matched rule without groups answers nothing";
	// Reuses the filled response on purpose: a search without a match must clear the rule name
	// left by the search before it.
	EXPECT_FALSE(system.FindBestResponse(Set({{"concept", "stop"}, {"distance", "500"}}), response));
	EXPECT_STREQ(response.MatchingRule(), "");
}

TEST(ResponseSystem, EqualBestRulesAreDrawnBetween)
{
	TestResponseSystem system;
	system.Load(R"(
response A { permitrepeats print "a" }
response B { permitrepeats print "b" }
rule RA { concept go
	response A }
rule RB { concept go
	response B }
)");
	std::map<std::string, int> counts;
	for (int i = 0; i < 400; ++i)
		++counts[Answer(system, Set({{"concept", "go"}}))];
	// With an even draw each answer is expected 200 times with a standard deviation of 10, so a
	// floor of 120 leaves no realistic chance of a random failure but still catches a fixed
	// preference.
	EXPECT_GT(counts["a"], 120);
	EXPECT_GT(counts["b"], 120);
}

// Runs each group option through whole searches, with the use state carrying over from pick to
// pick. Picks with a free choice allow a set of answers, so the table does not depend on the
// random sequence.
TEST(ResponseSystem, PickerTable)
{
	struct Case
	{
		const char* what;
		const char* group;
		int picks;
		// Each entry: the set of answers allowed at that pick ("" for none).
		std::vector<std::set<std::string>> expected;
	};
	const std::set<std::string> any = {"a", "b", "c"};
	// Plain groups start a new cycle after three picks, while norepeat groups stay silent once
	// used up. A displayfirst line opens each cycle and a displaylast line waits until the others
	// are used. In the displayfirst case the last two picks accept any line.
	const Case cases[] = {
		{"sequential", "sequential\nprint a\nprint b\nprint c", 7, {{"a"}, {"b"}, {"c"}, {"a"}, {"b"}, {"c"}, {"a"}}},
		{"sequential norepeat", "sequential norepeat\nprint a\nprint b\nprint c", 5, {{"a"}, {"b"}, {"c"}, {""}, {""}}},
		{"norepeat", "norepeat\nprint a\nprint b\nprint c", 5, {any, any, any, {""}, {""}}},
		{"displayfirst", "print a\nprint b displayfirst\nprint c", 6, {{"b"}, {"a", "c"}, {"a", "c"}, {"b"}, any, any}},
		{"displaylast", "print a displaylast\nprint b\nprint c", 6, {{"b", "c"}, {"b", "c"}, {"a"}, {"b", "c"}, {"b", "c"}, {"a"}}},
	};
	for (const Case& c : cases)
	{
		// A new system for each case, since the use state of the group would otherwise leak into
		// the next one.
		TestResponseSystem system;
		system.Load(std::string("response G {\n") + c.group + "\n}\nrule R {\nconcept go\nresponse G\n}");
		for (int i = 0; i < c.picks; ++i)
		{
			const std::string answer = Answer(system, Set({{"concept", "go"}}));
			EXPECT_TRUE(c.expected[static_cast<size_t>(i)].count(answer)) << c.what << " pick " << i << ": " << answer;
		}
	}
}

// Three picks giving three different texts means no repeat within a cycle. Nothing is asserted
// across the border, where the last line of one cycle might also open the next.
TEST(ResponseSystem, LinesDoNotRepeatBeforeTheCycleEnds)
{
	TestResponseSystem system;
	system.Load(kThreeLines);
	for (int cycle = 0; cycle < 20; ++cycle)
	{
		std::set<std::string> seen;
		for (int i = 0; i < 3; ++i)
			seen.insert(Answer(system, Set({{"concept", "go"}})));
		EXPECT_EQ(seen.size(), 3u) << "cycle " << cycle;
	}
}

namespace
{
// Judges by text alone and ignores the response type.
struct RefuseB : IResponseFilter
{
	bool AcceptsResponse(int, const char* text) override { return std::string(text) != "b"; }
};
} // namespace

TEST(ResponseSystem, RefusedLinesSitOutOnlyThePick)
{
	TestResponseSystem system;
	system.Load(kThreeLines);
	RefuseB filter;
	std::set<std::string> seen;
	// Two filtered picks must yield "a" and "c" in either order. Had the refusal marked "b" as
	// used, the unfiltered third pick would start a new cycle and could return any line.
	seen.insert(Answer(system, Set({{"concept", "go"}}), &filter));
	seen.insert(Answer(system, Set({{"concept", "go"}}), &filter));
	EXPECT_EQ(seen, (std::set<std::string>{"a", "c"}));
	EXPECT_EQ(Answer(system, Set({{"concept", "go"}})), "b") << "b was never counted as used";
}

// The two loop groups name only each other, so the search has to be stopped by the limit on
// following groups (MAX_FOLLOW_DEPTH, 8). The Deep chain takes two steps and stays well inside it.
TEST(ResponseSystem, MatchOnceAndLoopingGroups)
{
	TestResponseSystem system;
	system.Load(R"(
response Once { print "once" }
response Loop1 { response Loop2 }
response Loop2 { response Loop1 }
response Deep0 { response Deep1 }
response Deep1 { response Deep2 }
response Deep2 { print "deep" }
rule R {
	concept once
	response Once
	matchonce
}
rule L {
	concept loop
	response Loop1
}
rule D {
	concept deep
	response Deep0
}
)");
	EXPECT_EQ(Answer(system, Set({{"concept", "once"}})), "once");
	AI_Response response;
	// The first answer used the rule up, so no rule is left to match and the call returns false,
	// unlike a matched rule without a line.
	EXPECT_FALSE(system.FindBestResponse(Set({{"concept", "once"}}), response)) << "a matchonce rule answers once";

	// Still true, because the rule itself matched; only its groups had nothing to give.
	EXPECT_TRUE(system.FindBestResponse(Set({{"concept", "loop"}}), response));
	EXPECT_STREQ(response.Text(), "") << "groups that lead back to themselves give no response";
	EXPECT_EQ(Answer(system, Set({{"concept", "deep"}})), "deep");
}

// Use state is stored by group name and line text, not by position, so that saves survive edited
// scripts. Here every group moves by one place and Seq loses a line.
TEST(ResponseSystem, GroupUseStateSurvivesSaveByName)
{
	TestResponseSystem system;
	system.Load(std::string(kThreeLines) + "response Seq { sequential\nprint x\nprint y\nprint z\n}\n"
										   "rule S {\nconcept seq\nresponse Seq\n}");
	const std::string first = Answer(system, Set({{"concept", "go"}}));
	// Two picks from the sequential group move its index to 2, the value expected after the
	// restore.
	Answer(system, Set({{"concept", "seq"}}));
	Answer(system, Set({{"concept", "seq"}}));

	CTestSaveRecord body;
	CSave save(body.Get());
	system.SaveGroupState(&save);

	// The scripts changed meanwhile: a new group ahead of the others, and one line gone.
	TestResponseSystem restored;
	restored.Load("response New { print n }\n" + std::string(kThreeLines) +
				  "response Seq { sequential\nprint x\nprint z\n}\nrule S {\nconcept seq\nresponse Seq\n}");
	CTestSaveRecord record;
	record.Load(body.Written());
	// Saved fields refer to their names by symbol number, so the reading record needs the writer's
	// symbol table to find them.
	record.CopySymbolsFrom(body);
	CRestore restore(record.Get());
	restored.RestoreGroupState(&restore);

	const CResponseSystem::ResponseGroup& three = restored.GroupAt(restored.FindGroup("Three"));
	int used = 0;
	for (const auto& line : three.m_Responses)
		used += line.depletioncount == three.m_nDepletionCount ? 1 : 0;
	EXPECT_EQ(used, 1);
	for (const auto& line : three.m_Responses)
		if (line.value == first)
		{
			EXPECT_EQ(line.depletioncount, three.m_nDepletionCount) << "the line used is found by its text";
		}
	// The saved index comes back unchanged although Seq now has only two lines, so 2 here equals
	// the number of lines. New had no saved entry and keeps its default count of 1.
	EXPECT_EQ(restored.GroupAt(restored.FindGroup("Seq")).m_nCurrentIndex, 2);
	EXPECT_EQ(restored.GroupAt(restored.FindGroup("New")).m_nDepletionCount, 1);
}

TEST(ResponseSystem, ASavedResponseIsTheFieldSetOfItsDescription)
{
	AI_ResponseParams params;
	// The flags say which parameters were set. The odds of 30 must come back together with their
	// flag to be reported by EffectiveOdds further down.
	params.flags = PARAM_DELAY | PARAM_ODDS;
	params.odds = 30;
	params.delay.start = 1.5f;
	params.delay.range = 0.5f;
	AI_Response response;
	response.Set(RESPONSE_SPEAK, "Clerk.Hello", nullptr, params, "GreetRule");

	CTestSaveRecord record;
	CSave save(record.Get());
	CAI_Expresser::SaveResponse(save, response);
	uint16_t symbol = 0;
	// The symbol number of the set's name sits two bytes into the record. Copying it out avoids an
	// unaligned read.
	memcpy(&symbol, record->m_pBase + 2, sizeof(symbol));
	ASSERT_NE(record->SymbolName(symbol), nullptr);
	EXPECT_STREQ(record->SymbolName(symbol), "AI_Response");
	// Compares names as a set, so the order in which fields are written does not matter but an
	// extra or missing field fails the test.
	std::set<std::string> names;
	for (const auto& field : FieldsOfSet(record.Get(), 0))
		names.insert(field.first);
	EXPECT_EQ(names, (std::set<std::string>{"m_Type", "m_szResponseName", "m_szMatchingRule", "m_Params"}))
		<< "the criteria are never saved";

	// Reading starts where writing stopped unless the record is rewound first.
	record.RewindForReading();
	CRestore restore(record.Get());
	AI_Response back;
	CAI_Expresser::RestoreResponse(restore, &back);
	EXPECT_EQ(back.Type(), RESPONSE_SPEAK);
	EXPECT_STREQ(back.Text(), "Clerk.Hello");
	EXPECT_STREQ(back.MatchingRule(), "GreetRule");
	EXPECT_EQ(back.EffectiveOdds(), 30);
	EXPECT_FLOAT_EQ(back.Params().delay.start, 1.5f);
	EXPECT_FLOAT_EQ(back.Params().delay.range, 0.5f);
}

// The version is read in one call and acted on in another, so the handler has to carry the result
// from ReadRestoreHeaders to Restore; calling them in this order is part of the contract.
TEST(ResponseSystem, BlockHeaderOfAnotherVersionRestoresNothing)
{
	ISaveRestoreBlockHandler* handler = GetDefaultResponseSystemSaveRestoreBlockHandler();
	EXPECT_STREQ(handler->GetBlockName(), "ResponseSystem");
	CTestSaveRecord header;
	CSave writer(header.Get());
	handler->WriteSaveHeaders(&writer);
	// Version 1 as a 16-bit number with the low byte first.
	EXPECT_EQ(qv::HexBytes(header.Written()), "0100");

	const int16_t other = 2;
	CTestSaveRecord versionRecord;
	CSave(versionRecord.Get()).WriteShort(&other);
	versionRecord.RewindForReading();
	CRestore headerReader(versionRecord.Get());
	handler->ReadRestoreHeaders(&headerReader);
	CTestSaveRecord empty;
	CRestore restore(empty.Get());
	handler->Restore(&restore, false); // reads nothing from an empty record
}

// The reference "response B" inside A is left out, while B's own line is listed once through B
// itself. Results follow script order, group by group.
TEST(ResponseSystem, GetAllResponsesLeavesOutGroupReferences)
{
	TestResponseSystem system;
	system.Load("response A {\nprint a\nresponse B\nspeak s\n}\nresponse B { sentence !S0 }");
	std::vector<AI_Response*> all;
	system.GetAllResponses(&all);
	ASSERT_EQ(all.size(), 3u);
	EXPECT_STREQ(all[0]->Text(), "a");
	EXPECT_STREQ(all[1]->Text(), "s");
	EXPECT_EQ(all[2]->Type(), RESPONSE_SENTENCE);
	// These responses come from no search, so there is no matching rule and the name reads "NULL".
	EXPECT_STREQ(all[2]->MatchingRule(), "NULL");
	// The list owns nothing; each response was allocated for the caller.
	for (AI_Response* response : all)
		delete response;
}

TEST(CriteriaSet, LookupsResponsesAndContexts)
{
	AI_CriteriaSet set;
	set.AppendCriteria("concept", "TLK_HELLO", 5.0f);
	set.AppendCriteria("Concept", "TLK_BYE", 4.0f);
	EXPECT_EQ(set.GetCount(), 1) << "appending a present name replaces it";
	EXPECT_STREQ(set.ValueAt(set.IndexOfCriterion("CONCEPT")), "TLK_BYE");
	EXPECT_EQ(set.WeightAt(0), 4.0f);
	// An index of -1, as IndexOfCriterion returns for an absent name, gives an empty value and the
	// neutral weight 1, so its result can be passed on without a check.
	EXPECT_STREQ(set.ValueAt(-1), "");
	EXPECT_EQ(set.WeightAt(-1), 1.0f);
	set.RemoveCriterion("concept");
	EXPECT_EQ(set.IndexOfCriterion("concept"), -1);

	// An untouched response answers with defaults: no delay, odds of 100 and sound level 80.
	AI_Response plain;
	EXPECT_EQ(plain.RandomDelay(), 0.0f);
	EXPECT_EQ(plain.RandomRespeakDelay(), 0.0f);
	EXPECT_EQ(plain.EffectiveOdds(), 100);
	EXPECT_EQ(plain.EffectiveSoundLevel(), 80);
	EXPECT_FALSE(plain.IsSpeakOnce());
	EXPECT_FALSE(plain.IsNoScene());
	EXPECT_STREQ(ResponseTypeName(6), "???AI_Response bogus index");

	AI_Response found;
	found.Set(RESPONSE_PRINT, "hi", &set, AI_ResponseParams(), nullptr);
	EXPECT_STREQ(found.MatchingRule(), "NULL");
	ASSERT_NE(found.Criteria(), nullptr);
	AI_Response copy = found;
	// The criteria set stays with the original, so code that copies a response for later must not
	// count on reading its criteria.
	EXPECT_EQ(copy.Criteria(), nullptr) << "a copy has no criteria set";
	EXPECT_STREQ(copy.Text(), "hi");

	char key[128], value[128];
	// Returns where the next piece starts, or null after the last one, so callers loop until null.
	// The buffer sizes go along to bound what is written.
	const char* rest = SplitContext("a:1,b:2", key, sizeof(key), value, sizeof(value));
	EXPECT_STREQ(key, "a");
	EXPECT_STREQ(value, "1");
	ASSERT_NE(rest, nullptr);
	EXPECT_EQ(SplitContext(rest, key, sizeof(key), value, sizeof(value)), nullptr);
	EXPECT_STREQ(key, "b");
	EXPECT_STREQ(value, "2");
	// A trailing comma gives an empty rest and not null, so a loop makes one more call. That call
	// finds no colon, returns null and leaves the earlier key in place, so callers must not take
	// the outputs as a new pair.
	rest = SplitContext("a:1,", key, sizeof(key), value, sizeof(value));
	ASSERT_NE(rest, nullptr);
	EXPECT_STREQ(rest, "");
	EXPECT_EQ(SplitContext(rest, key, sizeof(key), value, sizeof(value)), nullptr);
	EXPECT_STREQ(key, "a") << "a piece without a colon leaves the outputs as they were";
}
