// Text entries through injected keys, mouse and clipboard: filters and limits,
// pasting on to the next field, selection, undo, copying, wrapping and
// scrolling, the edit menu and the scripted input method.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "client/panex/controls_test_util.h"
#include "client/panex/menu.h"
#include "client/panex/scrollbar.h"
#include "client/panex/textentry.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ipanex.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/gui_system.h"

using namespace panex;

namespace
{
class TextEntryTest : public panex_test::ControlsTest
{
protected:
	panex_test::RecordingDialog* dialog = Dialog();

	~TextEntryTest() override { delete dialog; }

	// A 100 x 24 entry at (20, 20): 8-pixel characters, the text 3 pixels in.
	TextEntry* MakeEntry(const char* name = "entry", int tabPosition = 0)
	{
		TextEntry* entry = new TextEntry(dialog, name);
		entry->SetBounds(20, 20 + 40 * tabPosition, 100, 24);
		entry->SetTabPosition(tabPosition);
		entry->AddActionSignalTarget(dialog);
		env.Frame();
		return entry;
	}
	// A multi-line MakeEntry entry, 200 pixels tall.
	TextEntry* MakeWrapped(const char* name, int tabPosition)
	{
		TextEntry* entry = MakeEntry(name, tabPosition);
		entry->SetMultiline(true);
		entry->SetSize(100, 200);
		return entry;
	}
	static std::vector<int> LineBreaks(TextEntry* entry)
	{
		std::vector<int> breaks;
		for (int i = 0; i < entry->GetNumLines(); ++i)
			breaks.push_back(entry->GetLineBreak(i));
		return breaks;
	}
	void Focus(TextEntry* entry)
	{
		entry->RequestFocus();
		env.Frame();
		ASSERT_EQ(entry->GetPanelHandle(), GetInput()->GetFocus());
	}
	void Type(const std::u16string& text)
	{
		for (char16_t ch : text)
		{
			Input().InjectKeyTyped(ch);
			env.Frame();
		}
	}
	// Keys typed one after another with shift held.
	void Shifted(std::initializer_list<KeyCode> keys)
	{
		Input().InjectKeyPressed(KEY_LSHIFT);
		for (KeyCode key : keys)
			Key(key);
		Input().InjectKeyReleased(KEY_LSHIFT);
		env.Frame();
	}
	// A key with a modifier held: KEY_LCONTROL or KEY_LSHIFT.
	void Chord(KeyCode modifier, KeyCode key)
	{
		Input().InjectKeyPressed(modifier);
		Key(key);
		Input().InjectKeyReleased(modifier);
		env.Frame();
	}
	static std::string Text(TextEntry* entry)
	{
		char text[256];
		entry->GetText(text, sizeof(text));
		return text;
	}
	static std::u16string WideText(TextEntry* entry)
	{
		char16_t text[256];
		entry->GetText(text, sizeof(text));
		return text;
	}
	static std::string Selection(TextEntry* entry)
	{
		int start, end;
		if (!entry->GetSelectedRange(start, end))
			return "(none)";
		return Text(entry).substr(start, end - start);
	}
	size_t WarningSounds() const
	{
		size_t count = 0;
		for (const std::string& sound : const_cast<CPanexTestEnv&>(env).gui.Surface().Sounds())
			count += sound == "Resource\\warning.wav";
		return count;
	}
	std::u16string Clipboard() { return env.gui.System().Clipboard(); }
	// A right click at (40, 30), inside a MakeEntry entry: its edit menu.
	Menu* RightClickForEditMenu(TextEntry* entry)
	{
		Click(40, 30, MOUSE_RIGHT);
		env.Frame();
		return entry->GetEditMenu();
	}
	static void Post(Panel* target, KeyValues* message)
	{
		GetCore()->PostMessage(target->GetPanelHandle(), message, 0.0f);
	}
	void SetClipboard(const std::u16string& text)
	{
		env.gui.System().SetClipboardText(text.c_str(), static_cast<int>(text.size()));
	}
};

TEST_F(TextEntryTest, NumericOnlyEntriesRefuseOtherCharactersWithOneSoundEach)
{
	TextEntry* entry = MakeEntry();
	entry->SetNumericInputOnly(true);
	Focus(entry);
	Type(u"1x.5");
	EXPECT_EQ("1.5", Text(entry));
	EXPECT_EQ(1u, WarningSounds());
	const std::vector<std::string> log = dialog->TakeLog();
	EXPECT_EQ(3, std::count(log.begin(), log.end(), "TextChanged")) << "one per character taken";
}

TEST_F(TextEntryTest, APasteIntoAFullEntryStopsAtTheLimitWithASoundPerCharacterRefused)
{
	TextEntry* entry = MakeEntry();
	KeyValues* settings = new KeyValues("entry", "maxchars", 3);
	entry->ApplySettings(settings);
	settings->deleteThis();
	entry->SetText("12");
	Focus(entry);
	Key(KEY_END);
	SetClipboard(u"345");
	Chord(KEY_LCONTROL, KEY_V);
	EXPECT_EQ("123", Text(entry));
	EXPECT_EQ(2u, WarningSounds());
	EXPECT_EQ(u"345", Clipboard());
}

TEST_F(TextEntryTest, AutoProgressHandsTheRestOfAPasteToTheNextField)
{
	TextEntry* first = MakeEntry("first", 1);
	TextEntry* second = MakeEntry("second", 2);
	for (TextEntry* entry : {first, second})
	{
		entry->SetMaximumCharCount(3);
		entry->SetAutoProgressOnHittingCharLimit(true);
	}
	first->SetText("12");
	Focus(first);
	Key(KEY_END);
	SetClipboard(u"345");
	Chord(KEY_LCONTROL, KEY_V);
	EXPECT_EQ("123", Text(first));
	EXPECT_EQ("45", Text(second));
	EXPECT_EQ(second->GetPanelHandle(), GetInput()->GetFocus());
	EXPECT_EQ(u"345", Clipboard()) << "the clipboard is left as it was";
	EXPECT_EQ(0u, WarningSounds());
}

TEST_F(TextEntryTest, SelectAllOnAnEmptyEntrySelectsNothing)
{
	TextEntry* entry = MakeEntry();
	Focus(entry);
	Chord(KEY_LCONTROL, KEY_A);
	EXPECT_EQ("(none)", Selection(entry));
	entry->SetText("abc");
	Chord(KEY_LCONTROL, KEY_A);
	EXPECT_EQ("abc", Selection(entry));
}

TEST_F(TextEntryTest, ShiftArrowsExtendASelectionAndAPlainArrowDropsIt)
{
	TextEntry* entry = MakeEntry();
	entry->SetText("abcdef");
	Focus(entry);
	Key(KEY_HOME);
	Shifted({KEY_RIGHT, KEY_RIGHT});
	EXPECT_EQ("ab", Selection(entry));
	Key(KEY_RIGHT);
	EXPECT_EQ("(none)", Selection(entry));
	EXPECT_EQ(3, entry->GetCursorPos());
}

TEST_F(TextEntryTest, AnEmptySelectionIsStillOneForDeleteCopyAndTheEditMenu)
{
	TextEntry* entry = MakeEntry();
	entry->SetText("abcdef");
	Focus(entry);
	Key(KEY_HOME);
	Key(KEY_RIGHT);
	// Shift+Right, Shift+Left: the anchor stays set, the range is empty.
	Shifted({KEY_RIGHT, KEY_LEFT});
	ASSERT_EQ("", Selection(entry));
	dialog->log.clear();
	Key(KEY_DELETE);
	EXPECT_EQ("abcdef", Text(entry)) << "the empty selection is removed, not the character at the caret";
	EXPECT_EQ(1, entry->GetCursorPos());
	EXPECT_EQ("(none)", Selection(entry));
	EXPECT_EQ(std::vector<std::string>{"TextChanged"}, dialog->log) << "the text counts as changed";

	// Copying an empty selection empties the clipboard, and the menu offers Cut and Copy for it.
	Shifted({KEY_RIGHT, KEY_LEFT});
	SetClipboard(u"before");
	Chord(KEY_LCONTROL, KEY_C);
	EXPECT_EQ(u"", Clipboard());
	Menu* menu = RightClickForEditMenu(entry);
	ASSERT_NE(nullptr, menu);
	EXPECT_TRUE(menu->GetMenuItem(menu->GetMenuID(0))->IsEnabled()) << "Cut";
	EXPECT_TRUE(menu->GetMenuItem(menu->GetMenuID(1))->IsEnabled()) << "Copy";
}

TEST_F(TextEntryTest, DoubleClickSelectsTheWordWithoutItsSpace)
{
	TextEntry* entry = MakeEntry();
	entry->SetSize(200, 24);
	entry->SetText("one two three");
	env.Frame();
	// 'w' of "two" is character 5: pixels 43..50 from the entry's left edge.
	Input().InjectCursorPos(20 + 46, 30);
	Input().InjectMousePressed(MOUSE_LEFT);
	Input().InjectMouseReleased(MOUSE_LEFT);
	Input().InjectMouseDoublePressed(MOUSE_LEFT);
	Input().InjectMouseReleased(MOUSE_LEFT);
	env.Frame();
	EXPECT_EQ("two", Selection(entry));
	EXPECT_EQ(entry->GetPanelHandle(), GetInput()->GetFocus());
}

TEST_F(TextEntryTest, UndoRestoresTheTextBeforeTheLastCharacter)
{
	TextEntry* entry = MakeEntry();
	Focus(entry);
	Type(u"ab");
	dialog->TakeLog();
	Chord(KEY_LCONTROL, KEY_Z);
	EXPECT_EQ("a", Text(entry));
	EXPECT_EQ(1, entry->GetCursorPos());
	const std::vector<std::string> log = dialog->TakeLog();
	EXPECT_EQ(0, std::count(log.begin(), log.end(), "TextChanged")) << "undoing is no edit the owner hears of";
	Chord(KEY_LCONTROL, KEY_Z);
	EXPECT_EQ("a", Text(entry)) << "one level: the same state again";
}

// A holder that writes down the Enter keys its entries pass on.
class KeyHolder : public EditablePanel
{
	PANEX_DECLARE_CLASS(KeyHolder, EditablePanel);

public:
	explicit KeyHolder(Panel* parent) : EditablePanel(parent, "holder") { RegisterPanelClass<KeyHolder>(); }
	void OnKeyCodeTyped(KeyCode code) override
	{
		if (code == KEY_ENTER)
			passedOn.push_back(code);
	}
	std::vector<KeyCode> passedOn;
};

// Enter makes a new line only in a multi-line entry (there, with Ctrl or when
// the entry catches Enter); a plain Enter elsewhere goes to the parent, while
// Ctrl+Enter never does.
TEST_F(TextEntryTest, EnterGoesToTheParentUnlessItMakesANewLineOrCtrlIsHeld)
{
	struct Case
	{
		bool multiline, catchEnter, ctrl;
		const char* text;
		bool passedOn;
	};
	const Case cases[] = {
		{false, false, false, "a", true},  {false, true, false, "a", true},
		{false, false, true, "a", false},  {false, true, true, "a", false},
		{true, false, false, "a", true},   {true, true, false, "a\n", false},
		{true, false, true, "a\n", false}, {true, true, true, "a\n", false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(std::string(c.multiline ? "multi-line" : "single-line") + (c.catchEnter ? ", catching" : "") +
		             (c.ctrl ? ", Ctrl" : ""));
		KeyHolder* holder = new KeyHolder(dialog);
		holder->SetBounds(0, 0, 300, 300);
		TextEntry* entry = new TextEntry(holder, "entry");
		entry->SetBounds(20, 20, 100, 24);
		entry->SetMultiline(c.multiline);
		entry->SetCatchEnterKey(c.catchEnter);
		entry->SendNewLine(true);
		entry->AddActionSignalTarget(dialog);
		env.Frame();
		Focus(entry);
		Type(u"a");
		dialog->TakeLog();
		if (c.ctrl)
			Chord(KEY_LCONTROL, KEY_ENTER);
		else
			Key(KEY_ENTER);
		env.Frame();
		EXPECT_EQ(c.text, Text(entry));
		EXPECT_EQ(c.passedOn ? std::vector<KeyCode>{KEY_ENTER} : std::vector<KeyCode>{}, holder->passedOn);
		const std::vector<std::string> log = dialog->TakeLog();
		EXPECT_EQ(1, std::count(log.begin(), log.end(), "TextNewLine")) << "told either way";
		delete holder;
		env.Frame();
	}
}

// Control characters are never typed in, those past 0x7F neither with
// "unicode" on; 0xA0 and above are, with it on.
TEST_F(TextEntryTest, TypedControlCharactersAreIgnored)
{
	TextEntry* entry = MakeEntry();
	entry->SetAllowNonAsciiCharacters(true);
	Focus(entry);
	Type(u"a\x01\x7f\x80\x9f\tb\xe9");
	EXPECT_EQ(u"ab\xe9", WideText(entry));
}

TEST_F(TextEntryTest, CopyingTwoLinesUsesCarriageReturnAndNewline)
{
	TextEntry* entry = MakeEntry();
	entry->SetMultiline(true);
	entry->SetText("ab\ncd");
	Focus(entry);
	Chord(KEY_LCONTROL, KEY_A);
	Chord(KEY_LCONTROL, KEY_C);
	EXPECT_EQ(u"ab\r\ncd", Clipboard());
	// Ctrl+X copies and removes.
	Chord(KEY_LCONTROL, KEY_X);
	EXPECT_EQ("", Text(entry));
	EXPECT_EQ(u"ab\r\ncd", Clipboard());
}

TEST_F(TextEntryTest, HiddenTextShowsStarsCopiesNothingAndOffersNoCutOrCopy)
{
	TextEntry* entry = MakeEntry();
	KeyValues* settings = new KeyValues("entry", "textHidden", 1);
	entry->ApplySettings(settings);
	settings->deleteThis();
	Focus(entry);
	Type(u"abc");
	EXPECT_EQ(u"***", DrawnText());
	SetClipboard(u"before");
	Chord(KEY_LCONTROL, KEY_A);
	Chord(KEY_LCONTROL, KEY_C);
	EXPECT_EQ(u"before", Clipboard());

	for (bool hidden : {true, false})
	{
		entry->SetTextHidden(hidden);
		Menu* menu = RightClickForEditMenu(entry);
		ASSERT_NE(nullptr, menu);
		EXPECT_TRUE(menu->IsVisible());
		std::vector<std::string> items;
		for (int row = 0; row < menu->GetItemCount(); ++row)
			items.push_back(menu->GetMenuItem(menu->GetMenuID(row))->GetName());
		if (hidden)
			EXPECT_EQ(std::vector<std::string>{"#TextEntry_Paste"}, items);
		else
			EXPECT_EQ((std::vector<std::string>{"#TextEntry_Cut", "#TextEntry_Copy", "#TextEntry_Paste"}), items);
		EXPECT_EQ("abc", Selection(entry)) << "the right click keeps the selection for the menu";
		Key(KEY_ESCAPE);
	}
}

TEST_F(TextEntryTest, TheEditMenuCopiesWhatIsSelected)
{
	TextEntry* entry = MakeEntry();
	entry->SetText("copy me");
	Focus(entry);
	Chord(KEY_LCONTROL, KEY_A);
	Menu* menu = RightClickForEditMenu(entry);
	ASSERT_NE(nullptr, menu);
	ASSERT_EQ(menu->GetPanelHandle(), GetInput()->GetFocus());
	// The menu opened at the cursor; its second row is Copy.
	MenuItem* copy = menu->GetMenuItem(menu->GetMenuID(1));
	int x = 10, y = 10;
	copy->LocalToScreen(x, y);
	Input().InjectCursorPos(x, y);
	env.Frame();
	Input().InjectMousePressed(MOUSE_LEFT);
	Input().InjectMouseReleased(MOUSE_LEFT);
	env.Frame();
	env.Frame();
	EXPECT_EQ(u"copy me", Clipboard());
	EXPECT_FALSE(menu->IsVisible());
	EXPECT_EQ(entry->GetPanelHandle(), GetInput()->GetFocus());
}

TEST_F(TextEntryTest, MultiLineTextBreaksBeforeAWordThatDoesNotFitAndInsideAWordLongerThanALine)
{
	// 100 pixels wide: 11 characters a line.
	TextEntry* entry = MakeEntry();
	entry->SetMultiline(true);
	struct Case
	{
		const char* text;
		std::vector<int> breaks;
	} cases[] = {
		{"one two three four", {8}},
		{"abcdefghijklmnopqrstuvwxyz", {11, 22}},
		{"ab\ncd\n\nef", {2, 5, 6}},
		// A newline that begins the text begins a line.
		{"\nfirst", {0}},
		// After a break the line holds nothing yet: the tab after 'k' leaves it
		// empty, so the long word after it breaks inside itself.
		{"abcdefghij k\tlmnopqrstuvwxyz", {11, 23}},
	};
	for (const Case& c : cases)
	{
		entry->SetText(c.text);
		env.Frame();
		std::vector<int> breaks;
		for (int i = 0; i < entry->GetNumLines() - 1; ++i)
			breaks.push_back(entry->GetLineBreak(i));
		EXPECT_EQ(c.breaks, breaks) << c.text;
	}
}

TEST_F(TextEntryTest, TypingAtTheEndWrapsAsTheWholeTextWould)
{
	TextEntry* typed = MakeWrapped("typed", 0);
	TextEntry* whole = MakeWrapped("whole", 1);
	const std::u16string text = u"the quick brown fox jumps over the lazy dog and keeps running far";
	Focus(typed);
	Type(text);
	whole->SetText(text.c_str());
	env.Frame();
	EXPECT_EQ(LineBreaks(whole), LineBreaks(typed));
	EXPECT_GT(whole->GetNumLines(), 5);
}

// A paste into the first line of a wrapped text rewraps from there, even though
// the lines are not recomputed between its characters; a scroll bar turned on
// afterwards rewraps every line to the narrower width.
TEST_F(TextEntryTest, PastingIntoAnEarlyLineOrAddingAScrollBarWrapsAsTheWholeTextWould)
{
	TextEntry* pasted = MakeWrapped("pasted", 0);
	TextEntry* whole = MakeWrapped("whole", 1);
	const std::u16string before = u"one two three four five six seven eight nine ten";
	const std::u16string paste = u"alpha beta gamma delta epsilon zeta ";
	pasted->SetText(before.c_str());
	env.Frame();
	Focus(pasted);
	Key(KEY_HOME);
	Chord(KEY_LCONTROL, KEY_RIGHT);
	SetClipboard(paste);
	Chord(KEY_LCONTROL, KEY_V);
	env.Frame();
	const std::u16string after = u"one " + paste + before.substr(4);
	ASSERT_EQ(after, WideText(pasted));
	whole->SetText(after.c_str());
	env.Frame();
	EXPECT_EQ(LineBreaks(whole), LineBreaks(pasted)) << "after the paste";
	const int linesWithoutBar = whole->GetNumLines();
	EXPECT_GT(linesWithoutBar, 5);

	for (TextEntry* entry : {pasted, whole})
		entry->SetVerticalScrollbar(true);
	env.Frame();
	TextEntry* fresh = MakeWrapped("fresh", 2);
	fresh->SetVerticalScrollbar(true);
	fresh->SetText(after.c_str());
	env.Frame();
	EXPECT_GT(fresh->GetNumLines(), linesWithoutBar);
	EXPECT_EQ(LineBreaks(fresh), LineBreaks(pasted)) << "with the bar";
	EXPECT_EQ(LineBreaks(fresh), LineBreaks(whole)) << "with the bar";
}

TEST_F(TextEntryTest, ALongSingleLineScrollsToKeepTheCaretInView)
{
	TextEntry* entry = MakeEntry();
	Focus(entry);
	Type(u"abcdefghijklmnopqrst");
	// The caret's x (3 + 8 characters) stays below the width less one.
	EXPECT_EQ(9, entry->GetHorizontalScrollStart());
	EXPECT_EQ(u"jklmnopqrst", DrawnText());
	Key(KEY_HOME);
	EXPECT_EQ(0, entry->GetHorizontalScrollStart());
}

TEST_F(TextEntryTest, WithoutHorizontalScrollingALongTextEndsInDotsUnlessBeingEdited)
{
	TextEntry* entry = MakeEntry();
	entry->SetHorizontalScrolling(false);
	entry->SetText("abcdefghijklmnopqrstuvwxyz");
	env.Frame();
	EXPECT_EQ(u"abcdefghi...", DrawnText());
	Focus(entry);
	env.Frame();
	EXPECT_EQ(u"abcdefghijklmnopqrstuvwxyz", DrawnText());
	entry->SetEditable(false);
	env.Frame();
	EXPECT_EQ(u"abcdefghi...", DrawnText());
}

TEST_F(TextEntryTest, AMultiLineEntryScrollsItsBarToTheCaret)
{
	TextEntry* entry = MakeEntry();
	entry->SetMultiline(true);
	entry->SetCatchEnterKey(true);
	entry->SetVerticalScrollbar(true);
	entry->SetSize(100, 3 * 17);
	Focus(entry);
	for (int i = 0; i < 6; ++i)
	{
		Type(u"x");
		Key(KEY_ENTER);
	}
	env.Frame();
	ScrollBar* bar = entry->GetVerticalScrollBar();
	ASSERT_NE(nullptr, bar);
	EXPECT_EQ(7, entry->GetNumLines());
	EXPECT_EQ(3, bar->GetRangeWindow());
	EXPECT_EQ(4, bar->GetValue()) << "the caret's line, the last, is the last in view";
	for (int i = 0; i < 6; ++i)
		Key(KEY_UP);
	EXPECT_EQ(0, bar->GetValue());
	EXPECT_EQ(0, entry->GetCursorPos());
}

TEST_F(TextEntryTest, RequestsAnswerTheTextAndItsNumber)
{
	TextEntry* entry = MakeEntry();
	entry->SetText("42");
	KeyValues* request = new KeyValues("GetState");
	ASSERT_TRUE(entry->RequestInfo(request));
	EXPECT_EQ(42, request->GetInt("state"));
	request->deleteThis();
	request = new KeyValues("gettext");
	ASSERT_TRUE(entry->RequestInfo(request));
	EXPECT_EQ(std::u16string(u"42"), request->GetWString("text"));
	request->deleteThis();

	// A buffer without room for a terminator is left alone.
	char16_t small[2] = {u'#', u'#'};
	entry->GetText(small, 1);
	EXPECT_EQ(u'#', small[0]);
	entry->GetText(small, 2);
	EXPECT_EQ(0, small[0]);
	entry->GetText(small, 0);
	entry->GetText(static_cast<char16_t*>(nullptr), 64);

	Post(entry, new KeyValues("SetState", "state", -7));
	env.Frame();
	EXPECT_EQ("-7", Text(entry));
}

TEST_F(TextEntryTest, SettingsRoundTrip)
{
	TextEntry* entry = MakeEntry();
	KeyValues* settings = new KeyValues("entry");
	settings->SetInt("textHidden", 1);
	settings->SetInt("editable", 0);
	settings->SetInt("maxchars", 12);
	settings->SetInt("NumericInputOnly", 1);
	settings->SetInt("unicode", 1);
	entry->ApplySettings(settings);
	settings->deleteThis();
	KeyValues* written = new KeyValues("entry");
	entry->GetSettings(written);
	for (const char* key : {"textHidden", "NumericInputOnly", "unicode"})
		EXPECT_EQ(1, written->GetInt(key, -1)) << key;
	EXPECT_EQ(0, written->GetInt("editable", -1));
	EXPECT_EQ(12, written->GetInt("maxchars"));
	written->deleteThis();
	EXPECT_NE(std::string::npos, std::string(entry->GetDescription()).find("bool textHidden, bool editable"));
}

class TextEntryImeTest : public TextEntryTest
{
protected:
	CGuiIme& Ime() { return Input().Ime(); }
	TextEntry* MakeUnicodeEntry()
	{
		TextEntry* entry = MakeEntry();
		entry->SetAllowNonAsciiCharacters(true);
		Focus(entry);
		return entry;
	}
};

TEST_F(TextEntryImeTest, TheLanguageIndicatorShowsForLanguagesOtherThanEnglish)
{
	TextEntry* entry = MakeUnicodeEntry();
	env.Frame();
	EXPECT_EQ(u"", DrawnText()) << "English draws no indicator";
	Ime().languages.push_back({u"JP", u"Japanese", 2});
	Ime().activeLanguage = 2;
	env.Frame();
	EXPECT_EQ(u"JP", DrawnText());

	// Ctrl+Up goes to English and back to the language it left.
	Chord(KEY_LCONTROL, KEY_UP);
	EXPECT_EQ(1, Ime().activeLanguage);
	Chord(KEY_LCONTROL, KEY_DOWN);
	EXPECT_EQ(2, Ime().activeLanguage);
	EXPECT_EQ((std::vector<std::string>{"language 1", "language 2"}), Ime().requests);
	(void)entry;
}

TEST_F(TextEntryImeTest, TheCandidateListShowsThePageHoldingTheSelection)
{
	TextEntry* entry = MakeUnicodeEntry();
	Ime().candidates = {u"zero", u"one", u"two", u"three", u"four"};
	Ime().selectedCandidate = 4;
	Ime().pageSize = 3;
	Post(entry, new KeyValues("DoShowIMECandidates"));
	env.Frame();
	Menu* list = entry->GetIMECandidatesMenu();
	ASSERT_NE(nullptr, list);
	EXPECT_TRUE(list->IsVisible());
	EXPECT_EQ(entry->GetPanelHandle(), GetInput()->GetFocus()) << "the keys stay with the entry";
	EXPECT_EQ(3, Ime().pageStart) << "the page start is told back";
	ASSERT_EQ(2, list->GetItemCount());
	char16_t label[64];
	list->GetItemText(list->GetMenuID(1), label, sizeof(label));
	EXPECT_EQ(std::u16string(u"2 four"), label);
	EXPECT_EQ(list->GetMenuID(1), list->GetCurrentlyHighlightedItem());

	// An empty page is no list (rather than a page found by dividing by its size).
	Ime().pageSize = 0;
	Post(entry, new KeyValues("DoShowIMECandidates"));
	env.Frame();
	EXPECT_EQ(nullptr, entry->GetIMECandidatesMenu());
	Ime().pageSize = 3;
	Post(entry, new KeyValues("DoShowIMECandidates"));
	env.Frame();
	ASSERT_NE(nullptr, entry->GetIMECandidatesMenu());
	Ime().pageSize = 0;
	Post(entry, new KeyValues("DoUpdateIMECandidates"));
	env.Frame();
	EXPECT_EQ(nullptr, entry->GetIMECandidatesMenu());
}

TEST_F(TextEntryImeTest, TheCompositionIsDrawnAtTheCaretUntilItIsTaken)
{
	TextEntry* entry = MakeUnicodeEntry();
	Type(u"ab");
	Key(KEY_LEFT);
	KeyValues* composition = new KeyValues("DoCompositionString");
	composition->SetWString("string", u"XY");
	Post(entry, composition);
	env.Frame();
	EXPECT_EQ(u"aXYb", DrawnText());
	EXPECT_EQ("ab", Text(entry)) << "the composition is not text yet";
	// Its window goes after the last character drawn.
	EXPECT_EQ(20 + 3 + 8 * 4, Ime().candidateWindowX);
}

TEST_F(TextEntryImeTest, TheModeSubmenusSendTheirChoices)
{
	TextEntry* entry = MakeUnicodeEntry();
	Ime().sentenceModes = {{u"Automatic", 7, true}, {u"Manual", 8, false}};
	Menu* menu = RightClickForEditMenu(entry);
	ASSERT_NE(nullptr, menu);
	MenuItem* sentence = nullptr;
	MenuItem* language = nullptr;
	for (int id = 0; id < menu->GetItemCount(); ++id)
	{
		MenuItem* item = menu->GetMenuItem(id);
		if (std::string(item->GetName()) == "SentenceMode")
			sentence = item;
		if (std::string(item->GetName()) == "Language")
			language = item;
		EXPECT_NE("ConversionMode", std::string(item->GetName())) << "no conversion modes, no submenu";
	}
	ASSERT_NE(nullptr, sentence);
	ASSERT_NE(nullptr, language);
	EXPECT_TRUE(language->GetMenu()->IsChecked(0)) << "the active language is ticked";
	sentence->GetMenu()->ActivateItem(1);
	env.Frame();
	EXPECT_EQ(std::vector<std::string>{"sentence 8"}, Ime().requests);
	EXPECT_TRUE(Ime().sentenceModes[1].active);
}
} // namespace
