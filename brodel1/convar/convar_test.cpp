/*
 * Exercises console variables and commands through their public calls: number parsing, clamping,
 * change callbacks, resets, the library's list and registration with a console accessor. The
 * fixture makes its bases with kLocal among their flags and owns them; after a test it takes them
 * off the list, unlinks the accessor and only then frees them. Callbacks leave their traces in the
 * globals g_changes and g_dispatched, which the tests read back, so the first is cleared before
 * each fixture test and the command test zeroes the second itself.
 */
#include "brodel1/convar/convar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Every base a test makes carries this bit, so the fixture can take it off the
// library's list before freeing it (destructors never unlink).
constexpr int kLocal = 0x40000000;

// One callback report, held as string copies so that a later set, which may reuse the variable's
// buffer, cannot alter it.
struct Change
{
	std::string name;
	std::string oldValue;
	std::string newValue;
};
std::vector<Change> g_changes;

// Reads GetString() during the callback, so newValue also shows that the variable already holds
// its new text when it reports.
void RecordChange(ConVar* var, const char* oldValue)
{
	g_changes.push_back({var->GetName(), oldValue, var->GetString()});
}

int g_dispatched = 0;
void CountDispatch() { ++g_dispatched; }

// Fills only row 0 yet returns 2, so a test can tell that the count is passed through and not
// worked out from the table.
int SuggestTwo(const char*, char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
	commands[0][0] = 'x';
	commands[0][1] = 0;
	return 2;
}

struct Recorder : IConCommandBaseAccessor
{
	std::vector<ConCommandBase*> bases;
	bool RegisterConCommandBase(ConCommandBase* base) override
	{
		// Bases without the bit are accepted but not recorded, so the expected names do not depend
		// on what else the program has put on the list.
		if (base->IsFlagSet(kLocal))
			bases.push_back(base);
		return true;
	}
	std::vector<std::string> Names() const
	{
		std::vector<std::string> names;
		for (ConCommandBase* b : bases)
			names.push_back(b->GetName());
		return names;
	}
};

class ConVarTest : public ::testing::Test
{
protected:
	void SetUp() override { g_changes.clear(); }
	void TearDown() override
	{
		ConCommandBase::DropFlaggedFromList(kLocal);
		// A Recorder linked by a test was a local of the test body and is already destroyed here,
		// so it must not stay linked when the next test makes a base.
		ConCommandBase::LinkToConsole(nullptr);
		owned.clear();
	}

	// The trailing arguments pick the ConVar constructor. The returned reference stays valid while
	// owned grows, because the vector moves pointers and not the variables, and it ends with
	// TearDown.
	template <class... Rest> ConVar& Var(const char* name, const char* def, int flags, Rest... rest)
	{
		owned.emplace_back(new ConVar(name, def, flags | kLocal, rest...));
		return *static_cast<ConVar*>(owned.back().get());
	}

	ConCommand& Command(const char* name, ConCommandFn fn, int flags = 0, ConCommandCompletionFn completion = nullptr)
	{
		owned.emplace_back(new ConCommand(name, fn, "help", flags | kLocal, completion));
		return *static_cast<ConCommand*>(owned.back().get());
	}

	// Names on the library's list that this test made, head first.
	static std::vector<std::string> LocalList()
	{
		std::vector<std::string> names;
		for (ConCommandBase* b = ConCommandBase::ListHead(); b; b = b->NextLink())
			if (b->IsFlagSet(kLocal))
				names.push_back(b->GetName());
		return names;
	}

	std::vector<std::unique_ptr<ConCommandBase>> owned;
};
} // namespace

TEST(ConVarParse, DecimalFormsOnly)
{
	// Parsing stops at the first character that does not fit: "1e+" gives 1 because the exponent
	// has no digits, and "0x10" gives 0, the digit before the x.
	struct Case
	{
		const char* text;
		double expected;
	} cases[] = {
		{"", 0.0},
		{"abc", 0.0},
		{"12", 12.0},
		{" \t-0.25", -0.25},
		{"+7", 7.0},
		{"12.5abc", 12.5},
		{".5", 0.5},
		{"5.", 5.0},
		{".", 0.0},
		{"-", 0.0},
		{"-3e2", -300.0},
		{"2E-1", 0.2},
		{"1e", 1.0},
		{"1e+", 1.0},
		{"0x10", 0.0},
		{"inf", 0.0},
		{"nan", 0.0},
		{"1e-999", 0.0},
		{"0.000e999999999999999999", 0.0},
	};
	// EXPECT_DOUBLE_EQ never accepts NaN, so the "nan" row and the zero with a huge exponent also
	// show that no NaN comes out.
	for (const Case& c : cases)
		EXPECT_DOUBLE_EQ(ConVar_ParseNumber(c.text), c.expected) << '"' << c.text << '"';
	EXPECT_EQ(ConVar_ParseNumber(nullptr), 0.0);
	// Overflow must give an infinity of the right sign. isinf ignores the sign, hence the second
	// comparison.
	EXPECT_TRUE(std::isinf(ConVar_ParseNumber("1e999")) && ConVar_ParseNumber("1e999") > 0);
	EXPECT_TRUE(std::isinf(ConVar_ParseNumber("-1e999")) && ConVar_ParseNumber("-1e999") < 0);
}

TEST_F(ConVarTest, ConstructionParsesDefaultWithoutClampOrCallback)
{
	ConVar& v = Var("t_ctor", "-7.9", 0, "help text", true, 1.0f, true, 5.0f, RecordChange);
	// The default lies below the minimum of 1 and is still kept as typed; the integer is cut
	// towards zero, from -7.9 to -7.
	EXPECT_STREQ(v.GetString(), "-7.9");
	EXPECT_FLOAT_EQ(v.GetFloat(), -7.9f);
	EXPECT_EQ(v.GetInt(), -7);
	EXPECT_STREQ(v.DefaultText(), "-7.9");
	EXPECT_STREQ(v.GetHelpText(), "help text");
	EXPECT_TRUE(g_changes.empty());
	float bound = 0;
	EXPECT_TRUE(v.QueryMinimum(bound));
	EXPECT_EQ(bound, 1.0f);
	EXPECT_TRUE(v.QueryMaximum(bound));
	EXPECT_EQ(bound, 5.0f);

	// The first set clamps.
	v.SetValueString("-7.9");
	// A clamped value loses its typed text: -7.9 is raised to 1 and printed again as a float with
	// six decimals.
	EXPECT_STREQ(v.GetString(), "1.000000");

	ConVar& bare = Var("t_bare", nullptr, 0);
	// A null default or help text reads back as an empty string, so callers need no null check.
	EXPECT_STREQ(bare.GetString(), "");
	EXPECT_STREQ(bare.DefaultText(), "");
	EXPECT_STREQ(bare.GetHelpText(), "");
	EXPECT_FALSE(bare.QueryMinimum(bound));
	EXPECT_FALSE(bare.IsCommand());
}

// Text within the bounds is kept as typed, while a clamped value is printed anew in the style of
// the call: "500" becomes "120.000000" as a string, but SetValueInt(500) gives "120". Text without
// a number counts as 0, so a bounded "abc" ends at the minimum of 1.
TEST_F(ConVarTest, SetOperationsTable)
{
	enum Op
	{
		String,
		Float,
		Int
	};
	struct Case
	{
		bool bounded; // minimum 1, maximum 120, like "mp_chattime"
		Op op;
		const char* text;
		double number;
		const char* expectText;
		float expectFloat;
		// Cut towards zero, so -2.5 gives -2, and held at the int32 limits beyond them, so 1e20
		// gives INT32_MAX.
		int expectInt;
	} cases[] = {
		{true, String, "500", 0, "120.000000", 120.0f, 120},
		{true, String, "60", 0, "60", 60.0f, 60},
		{true, String, "abc", 0, "1.000000", 1.0f, 1},
		{true, Int, nullptr, 500, "120", 120.0f, 120},
		{true, Int, nullptr, -4, "1", 1.0f, 1},
		{true, Float, nullptr, 0.5, "1.000000", 1.0f, 1},
		{false, String, "abc", 0, "abc", 0.0f, 0},
		{false, String, " 3.75xyz", 0, " 3.75xyz", 3.75f, 3},
		{false, String, "-2.5", 0, "-2.5", -2.5f, -2},
		{false, Float, nullptr, 2.5, "2.500000", 2.5f, 2},
		{false, Float, nullptr, -2.5, "-2.500000", -2.5f, -2},
		{false, Int, nullptr, 7, "7", 7.0f, 7},
		{false, String, "1e20", 0, "1e20", 1e20f, INT32_MAX},
		{false, String, "-1e20", 0, "-1e20", -1e20f, INT32_MIN},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.text ? c.text : std::to_string(c.number));
		// Each case adds another "t_set" to the list, so the variable is used by reference and not
		// looked up by name.
		ConVar& v = c.bounded ? Var("t_set", "10", 0, "", true, 1.0f, true, 120.0f) : Var("t_set", "10", 0);
		if (c.op == String)
			v.SetValueString(c.text);
		else if (c.op == Float)
			v.SetValueFloat(static_cast<float>(c.number));
		else
			v.SetValueInt(static_cast<int>(c.number));
		EXPECT_STREQ(v.GetString(), c.expectText);
		EXPECT_FLOAT_EQ(v.GetFloat(), c.expectFloat);
		EXPECT_EQ(v.GetInt(), c.expectInt);
	}
}

TEST_F(ConVarTest, UnrepresentableValuesStayDefined)
{
	ConVar& v = Var("t_wild", "0", 0);
	v.SetValueFloat(NAN);
	// C++ leaves the conversion of NaN or an out-of-range float to int undefined, so the variable
	// has to choose: 0 for NaN, the limit for infinity.
	EXPECT_EQ(v.GetInt(), 0);
	v.SetValueFloat(INFINITY);
	EXPECT_EQ(v.GetInt(), INT32_MAX);
	v.SetValueString("1e999");
	EXPECT_TRUE(std::isinf(v.GetFloat()));
	EXPECT_EQ(v.GetInt(), INT32_MAX);
	// The largest float prints in full: the text reads back as the same value.
	ConVar& big = Var("t_big", "0", 0, "", false, 0.0f, true, 3.4e38f);
	// 1e39 is too large even for a float and is clamped to 3.4e38, whose decimal text has 39
	// digits before the point. A short fixed buffer would cut it and the value read back would
	// differ.
	big.SetValueString("1e39");
	EXPECT_FLOAT_EQ(static_cast<float>(ConVar_ParseNumber(big.GetString())), 3.4e38f);
	// A missing text is the empty text.
	v.SetValueString(nullptr);
	EXPECT_STREQ(v.GetString(), "");
	EXPECT_EQ(v.GetFloat(), 0.0f);
}

TEST_F(ConVarTest, ChangeCallbacks)
{
	ConVar& v = Var("t_cb", "1", 0, "", RecordChange);

	v.SetValueString("hello");
	v.SetValueString("hello"); // the same text again still reports
	v.SetValueFloat(4.0f);
	v.SetValueFloat(4.0f); // the same float does not
	v.SetValueInt(4);      // nor the same int
	v.SetValueInt(9);
	// Six sets give four reports: both "hello" sets, the first 4.0 and the 9.
	ASSERT_EQ(g_changes.size(), 4u);
	EXPECT_EQ(g_changes[0].oldValue, "1");
	EXPECT_EQ(g_changes[0].newValue, "hello");
	EXPECT_EQ(g_changes[1].oldValue, "hello");
	EXPECT_EQ(g_changes[2].oldValue, "hello");
	EXPECT_EQ(g_changes[2].newValue, "4.000000");
	// The skipped SetValueInt(4) also left the text alone; had it been applied, the old text here
	// would be "4".
	EXPECT_EQ(g_changes[3].oldValue, "4.000000");
	EXPECT_EQ(g_changes[3].newValue, "9");

	// Installing a callback calls it at once with the current text.
	g_changes.clear();
	ConVar& w = Var("t_cb2", "abc", 0);
	w.SetChangeCallback(RecordChange);
	ASSERT_EQ(g_changes.size(), 1u);
	EXPECT_EQ(g_changes[0].oldValue, "abc");
	w.SetChangeCallback(nullptr);
	w.SetValueString("x");
	// Null removes the callback, so the set to "x" adds nothing to the one report made on
	// installation.
	EXPECT_EQ(g_changes.size(), 1u);

	// Resetting reports too.
	g_changes.clear();
	v.ResetToDefault();
	ASSERT_EQ(g_changes.size(), 1u);
	EXPECT_EQ(g_changes[0].oldValue, "9");
	EXPECT_STREQ(v.GetString(), "1");
}

TEST_F(ConVarTest, ValueBufferGrowsOnlyWhenNeededAndSurvivesAliasing)
{
	ConVar& v = Var("t_buf", "abcdef", 0, "", RecordChange);
	const char* original = v.GetString();
	v.SetValueString("ab");
	// EXPECT_EQ on two char pointers compares addresses, so this checks the buffer itself and not
	// its text.
	EXPECT_EQ(v.GetString(), original); // shorter text reuses the buffer
	v.SetValueString("abcdef");
	EXPECT_EQ(v.GetString(), original);

	// Setting from the variable's own text, grown or not.
	v.SetValueString(v.GetString() + 2);
	// Source and destination overlap here, which a plain strcpy does not allow; "abcdef" must
	// still shift down to "cdef".
	EXPECT_STREQ(v.GetString(), "cdef");
	// Far longer than the six characters held so far, so the buffer must grow. The set after it
	// then passes the grown buffer to itself.
	std::string longer(200, 'z');
	v.SetValueString(longer.c_str());
	v.SetValueString(v.GetString());
	EXPECT_EQ(v.GetString(), longer);
	// The callback must get the old text whole even when the new text came from the same buffer.
	EXPECT_EQ(g_changes.back().oldValue, longer);
}

TEST_F(ConVarTest, NeverAsString)
{
	ConVar& v = Var("t_never", "3", FCVAR_NEVER_AS_STRING, "", RecordChange);
	EXPECT_STREQ(v.GetString(), "FCVAR_NEVER_AS_STRING");
	v.SetValueString("8");
	v.SetValueFloat(2.5f);
	v.SetValueInt(6);
	// The numbers still follow each set, here 8, then 2.5, then 6; only the text is fixed.
	EXPECT_EQ(v.GetInt(), 6);
	EXPECT_FLOAT_EQ(v.GetFloat(), 6.0f);
	EXPECT_STREQ(v.GetString(), "FCVAR_NEVER_AS_STRING");
	EXPECT_TRUE(g_changes.empty()); // the text never changes, so nothing reports

	// Reset by flag always happens for it (its text never equals the default).
	ConVar& same = Var("t_same", "abc", 0x100, "", RecordChange);
	same.SetValueString("ABC");
	ConVar& differs = Var("t_differs", "abc", 0x100, "", RecordChange);
	differs.SetValueString("x");
	// A flag added after construction counts for the reset as much as one given to the
	// constructor.
	v.AddFlags(0x100);
	// The sets to "ABC" and "x" reported as well; clearing leaves only what the reset itself
	// reports.
	g_changes.clear();
	ConVar::ResetFlaggedToDefault(0x100);
	EXPECT_FLOAT_EQ(v.GetFloat(), 3.0f);
	ASSERT_EQ(g_changes.size(), 1u); // only "t_differs"; "ABC" equals the default ignoring case
	EXPECT_EQ(g_changes[0].name, "t_differs");
	EXPECT_STREQ(same.GetString(), "ABC");
}

TEST_F(ConVarTest, ResetAllToDefault)
{
	ConVar& a = Var("t_ra", "1", 0);
	ConVar& b = Var("t_rb", "two", 0);
	a.SetValueInt(5);
	b.SetValueString("three");
	ConVar::ResetAllToDefault();
	EXPECT_STREQ(a.GetString(), "1");
	EXPECT_STREQ(b.GetString(), "two");
}

TEST_F(ConVarTest, ListOrderFindAndDrop)
{
	Var("t_first", "0", 0);
	Command("t_second", CountDispatch);
	Var("t_third", "0", 0x8);
	Var("t_unlinked", "0", FCVAR_UNLINKED);
	// New bases go in at the head, so the newest comes first, and FCVAR_UNLINKED keeps its
	// variable out altogether.
	EXPECT_EQ(LocalList(), (std::vector<std::string>{"t_third", "t_second", "t_first"}));

	// Lookup ignores case. owned keeps creation order, so owned[1] is "t_second".
	EXPECT_EQ(ConCommandBase::FindByName("T_SECOND"), owned[1].get());
	EXPECT_EQ(ConCommandBase::FindByName("t_unlinked"), nullptr);
	EXPECT_EQ(ConCommandBase::FindByName("t_missing"), nullptr);
	EXPECT_EQ(ConCommandBase::FindByName(nullptr), nullptr);

	ConCommandBase::DropFlaggedFromList(0x8);
	// "t_third" pointed at "t_second" until now; dropping a base must also clear its link, so that
	// nobody walks from it back into the list.
	EXPECT_EQ(owned[2]->NextLink(), nullptr);
	// Survivors come out reversed.
	EXPECT_EQ(LocalList(), (std::vector<std::string>{"t_first", "t_second"}));
}

TEST_F(ConVarTest, LinkingRegistersNewestFirstAndLaterBasesAtOnce)
{
	ConVar& early = Var("t_early", "0", 0);
	ConVar& later = Var("t_later", "0", 0);
	ConVar& hidden = Var("t_hidden", "0", FCVAR_UNLINKED);
	// Being on the list is not registration: no accessor has been linked yet.
	EXPECT_FALSE(early.IsRegistered());

	Recorder recorder;
	ConCommandBase::LinkToConsole(&recorder);
	EXPECT_EQ(recorder.Names(), (std::vector<std::string>{"t_later", "t_early"}));
	EXPECT_TRUE(early.IsRegistered());
	EXPECT_TRUE(later.IsRegistered());
	EXPECT_FALSE(hidden.IsRegistered());

	// Linking again registers nobody twice.
	ConCommandBase::LinkToConsole(&recorder);
	EXPECT_EQ(recorder.bases.size(), 2u);

	// After linking, new bases register as they are made, unlinked ones too,
	// but an unlinked one stays off the list.
	ConVar& fresh = Var("t_fresh", "0", FCVAR_UNLINKED);
	ConCommand& cmd = Command("t_cmd", CountDispatch);
	// The order shows two routes: linking walks the list newest first, while later bases arrive
	// one by one as they are made.
	EXPECT_EQ(recorder.Names(), (std::vector<std::string>{"t_later", "t_early", "t_fresh", "t_cmd"}));
	EXPECT_TRUE(fresh.IsRegistered());
	EXPECT_TRUE(cmd.IsRegistered());
	EXPECT_EQ(ConCommandBase::FindByName("t_fresh"), nullptr);
	EXPECT_EQ(ConCommandBase::FindByName("t_cmd"), &cmd);
}

TEST_F(ConVarTest, Commands)
{
	g_dispatched = 0;
	ConCommand& plain = Command("t_plain", CountDispatch, 0x4000);
	ConCommand& withCompletion = Command("t_complete", nullptr, 0, SuggestTwo);
	EXPECT_TRUE(plain.IsCommand());
	EXPECT_TRUE(plain.IsFlagSet(0x4000));
	EXPECT_FALSE(plain.IsFlagSet(0x80));
	plain.AddFlags(0x80);
	// One shared bit is enough for IsFlagSet: 0x1 was never set, but 0x80 was.
	EXPECT_TRUE(plain.IsFlagSet(0x80 | 0x1));
	EXPECT_STREQ(plain.GetHelpText(), "help");

	plain.Dispatch();
	withCompletion.Dispatch(); // no callback: nothing happens
	EXPECT_EQ(g_dispatched, 1);

	char table[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH] = {};
	EXPECT_FALSE(plain.CanAutoComplete());
	EXPECT_EQ(plain.AutoCompleteSuggest("t_", table), 0);
	EXPECT_TRUE(withCompletion.CanAutoComplete());
	EXPECT_EQ(withCompletion.AutoCompleteSuggest("t_", table), 2);
	EXPECT_STREQ(table[0], "x");
}

TEST(ConCommandBaseText, DuplicateText)
{
	// The cast is needed because the braced list must have one element type, which a bare nullptr
	// would break.
	for (const char* text : {"", "abc", static_cast<const char*>(nullptr)})
	{
		char* copy = ConCommandBase::DuplicateText(text);
		EXPECT_STREQ(copy, text ? text : "");
		// For null input this demands a real empty string and not null.
		EXPECT_NE(copy, text);
		// The copy belongs to the caller and is released with delete[].
		delete[] copy;
	}
}
