// Panels in the host's GUI library: the tree, messages, input, focus and deletion.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/panel.h"
#include "client/panex/panex_test_env.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/host/gui/gui_input.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/gui_tree.h"
#include "platform/testing/qv_testing.h"

using namespace panex;

namespace
{
// A panel that writes down what reaches it.
class RecordingPanel : public Panel
{
	PANEX_DECLARE_CLASS(RecordingPanel, Panel);

public:
	// Ties message names to handlers. For PanelSignal the second string names the key whose panel
	// is handed to the handler as its argument.
	static void DeclareMessages(PanelMessageMapBuilder<RecordingPanel>& map)
	{
		map.Add<&RecordingPanel::OnSignal>("Signal");
		map.Add<&RecordingPanel::OnPanelSignal>("PanelSignal", "panel");
	}

	RecordingPanel(Panel* parent, const char* name, std::vector<std::string>* log = nullptr)
		: Panel(parent, name), m_log(log)
	{
		RegisterPanelClass<RecordingPanel>();
	}

	void OnSignal() { Note("Signal"); }
	// The sender may be null, so it is checked before its name is read.
	void OnPanelSignal(Panel* sender)
	{
		Note(std::string("PanelSignal from ") + (sender ? sender->GetName() : "null"));
	}
	// Most of these handlers only take a note and do not call the base, so the base's own reaction
	// to the event does not happen in these tests.
	void OnCommand(const char* command) override { Note(std::string("Command ") + command); }
	void OnKeyCodePressed(KeyCode code) override { Note("KeyCodePressed " + std::to_string(code)); }
	void OnKeyCodeTyped(KeyCode code) override
	{
		Note("KeyCodeTyped " + std::to_string(code));
		// The base must still see the key: it is what turns Tab into a focus request and hands
		// keys on to the parent.
		Panel::OnKeyCodeTyped(code);
	}
	void OnMousePressed(MouseCode code) override { Note("MousePressed " + std::to_string(code)); }
	void OnMouseReleased(MouseCode code) override { Note("MouseReleased " + std::to_string(code)); }
	void OnCursorEntered() override { Note("CursorEntered"); }
	void OnCursorExited() override { Note("CursorExited"); }
	void OnCursorMoved(int x, int y) override { Note("CursorMoved " + std::to_string(x) + " " + std::to_string(y)); }
	void OnSetFocus() override { Note("SetFocus"); }
	void OnTick() override { Note("Tick"); }
	void OnKillFocus() override { Note("KillFocus"); }
	void OnMouseCaptureLost() override { Note("MouseCaptureLost"); }
	bool RequestFocusPrev(PanelHandle panel) override
	{
		Note("RequestFocusPrev");
		// Passed on after the note, so the base can carry the request further.
		return Panel::RequestFocusPrev(panel);
	}
	bool RequestFocusNext(PanelHandle panel) override
	{
		Note("RequestFocusNext");
		return Panel::RequestFocusNext(panel);
	}
	void ApplySchemeSettings(ISchemeData* scheme) override
	{
		// Noted before the base runs, so the line stands ahead of anything the base call causes.
		Note("ApplySchemeSettings");
		Panel::ApplySchemeSettings(scheme);
	}
	void PerformLayout() override { Note("PerformLayout"); }

	// Each line starts with the panel's name, so one shared log shows the order of events across
	// several panels. Without a log nothing is noted.
	void Note(const std::string& what)
	{
		if (m_log)
			m_log->push_back(std::string(GetName()) + ": " + what);
	}

private:
	// Not owned, and null when the test does not want a record.
	std::vector<std::string>* m_log;
};

class PanelTest : public ::testing::Test
{
protected:
	CPanexTestEnv env;
	std::vector<std::string> log;

	// The cursor waits off the screen until a test moves it.
	PanelTest() { env.gui.Input().InjectCursorPos(-100, -100); }
	// One frame for schemes and layouts, then a clean log.
	void Settle()
	{
		// New panels get their schemes and layouts in this frame, which would otherwise fill the
		// log with lines the test does not ask about.
		env.Frame();
		log.clear();
	}

	// Makes a panel on the heap, under the given parent or under the screen's root. The test
	// deletes it, or deletes the parent, which takes its children along unless their auto-delete
	// is off.
	RecordingPanel* OnScreen(const char* name, int x, int y, int wide, int tall, Panel* parent = nullptr)
	{
		RecordingPanel* panel = new RecordingPanel(parent, name, &log);
		// The root is known by its handle only, so it cannot go through the constructor, which
		// takes a panel.
		if (!parent)
			panel->SetParent(env.Root());
		panel->SetBounds(x, y, wide, tall);
		return panel;
	}
};

TEST_F(PanelTest, ANewPanelHasTheDocumentedDefaults)
{
	ASSERT_TRUE(env.started);
	Panel panel;
	int x, y, wide, tall;
	panel.GetBounds(x, y, wide, tall);
	EXPECT_EQ(0, x);
	EXPECT_EQ(0, y);
	EXPECT_EQ(64, wide);
	EXPECT_EQ(24, tall);
	EXPECT_TRUE(panel.IsVisible());
	EXPECT_TRUE(panel.IsPaintBackgroundEnabled());
	EXPECT_TRUE(panel.IsPaintBorderEnabled());
	EXPECT_EQ(255, panel.GetAlpha());
	EXPECT_STREQ("Panel", panel.GetClassName());
	EXPECT_STREQ("", panel.GetName());
	// The setter keeps the type within 0 to 2, so 5 becomes 2 and -3 becomes 0.
	panel.SetPaintBackgroundType(5);
	EXPECT_EQ(2, panel.GetPaintBackgroundType());
	panel.SetPaintBackgroundType(-3);
	EXPECT_EQ(0, panel.GetPaintBackgroundType());
}
} // namespace

namespace
{
TEST_F(PanelTest, ActionSignalsReachTheNewestTargetFirst)
{
	RecordingPanel* source = OnScreen("source", 0, 0, 10, 10);
	RecordingPanel* a = OnScreen("A", 0, 0, 10, 10);
	RecordingPanel* b = OnScreen("B", 0, 0, 10, 10);
	RecordingPanel* c = OnScreen("C", 0, 0, 10, 10);
	// A is added twice. It must be told once and keep its first place: if the second call counted,
	// A would be heard twice or come first.
	for (Panel* target : {a, b, c, a})
		source->AddActionSignalTarget(target);
	Settle();
	// The block is never freed by the test, since the signal takes it over, even when there is no
	// one to send it to.
	source->PostActionSignal(new KeyValues("PanelSignal"));
	env.Frame();
	std::vector<std::string> expected = {"C: PanelSignal from source", "B: PanelSignal from source",
										 "A: PanelSignal from source"};
	EXPECT_EQ(expected, log);

	// A target that is gone is skipped; without live targets the signal is freed unsent.
	log.clear();
	delete b;
	source->PostActionSignal(new KeyValues("PanelSignal"));
	// B is gone before the signal is posted, A goes after that but before the frame delivers it;
	// both must be passed over.
	delete a;
	env.Frame();
	EXPECT_EQ(std::vector<std::string>{"C: PanelSignal from source"}, log);
	delete c;
	source->PostActionSignal(new KeyValues("PanelSignal"));
	env.Frame();
	delete source;
}

TEST_F(PanelTest, MessagesWaitForTheirTimeOnTheGuiClock)
{
	RecordingPanel* panel = OnScreen("late", 0, 0, 10, 10);
	Panel sender;
	Settle();
	// The delayed message is posted first, so delivery in posting order would put "half" ahead of
	// "now".
	sender.PostMessage(panel, new KeyValues("Command", "command", "half"), 0.5f);
	sender.PostMessage(panel, new KeyValues("Command", "command", "now"));
	env.Frame(0.0);
	EXPECT_EQ(std::vector<std::string>{"late: Command now"}, log);
	// At 0.4 seconds the message is still early; the next 0.1 completes the half second.
	env.Frame(0.4);
	EXPECT_EQ(1u, log.size());
	env.Frame(0.1);
	EXPECT_EQ("late: Command half", log.back());
	delete panel;
}

// A handler that deletes its own panel: nothing touches it after, and what was
// still queued for it is dropped (the sanitizer build checks the first half).
TEST_F(PanelTest, AHandlerMayDeleteItsOwnPanel)
{
	RecordingPanel* doomed = OnScreen("doomed", 0, 0, 10, 10);
	// The handle is taken beforehand because the pointer is dead after the frame, while a handle
	// can still be asked about.
	PanelHandle handle = doomed->GetPanelHandle();
	Panel sender;
	Settle();
	sender.PostMessage(doomed, new KeyValues("Delete"));
	// Queued behind the deletion, so its target is gone when its turn comes. It must leave the
	// queue without being delivered.
	sender.PostMessage(doomed, new KeyValues("Command", "command", "too late"));
	env.Frame();
	EXPECT_FALSE(env.gui.Tree().IsAlive(handle));
	EXPECT_TRUE(log.empty());
	EXPECT_EQ(0, env.gui.Core().QueuedCount());
	EXPECT_EQ(kInvalidHPanel, GetCore()->PanelToHPanel(handle));
}

TEST_F(PanelTest, ASignalWhoseSenderIsGoneIsDropped)
{
	RecordingPanel* listener = OnScreen("listener", 0, 0, 10, 10);
	Settle();
	// The message may name a panel under either key, and both must be checked before delivery.
	for (const char* key : {"panel", "button"})
	{
		Panel* sender = new Panel(nullptr, "sender");
		KeyValues* message = new KeyValues("PanelSignal");
		message->SetPtr(key, sender);
		sender->PostMessage(listener, message);
		// Deleted while the message that points to it is still queued. Delivering it would have
		// the listener read the name of a dead panel.
		delete sender;
		env.Frame();
	}
	EXPECT_TRUE(log.empty());

	// A window that closes in the frame it signals: the signal comes first.
	RecordingPanel* closing = OnScreen("closing", 0, 0, 10, 10);
	closing->AddActionSignalTarget(listener);
	Settle();
	closing->PostActionSignal(new KeyValues("PanelSignal"));
	PanelHandle handle = closing->GetPanelHandle();
	// Marking does not delete on the spot: the panel lives through the delivery of the signal in
	// the next frame and is gone when that frame ends.
	closing->MarkForDeletion();
	env.Frame();
	EXPECT_EQ(std::vector<std::string>{"listener: PanelSignal from closing"}, log);
	EXPECT_FALSE(env.gui.Tree().IsAlive(handle));
	delete listener;

	// Marked with no frame left to come: the library's shutdown deletes it.
	RecordingPanel* last = OnScreen("last", 0, 0, 10, 10);
	handle = last->GetPanelHandle();
	last->MarkForDeletion();
	// Shut down by hand, so that the result can still be checked while the environment exists.
	env.gui.Core().Shutdown();
	EXPECT_FALSE(env.gui.Tree().IsAlive(handle));
}

// Answers each command by posting it to itself again, so its queue never runs empty by itself.
class EchoPanel : public Panel
{
public:
	EchoPanel() : Panel(nullptr, "echo") {}
	void OnCommand(const char* command) override
	{
		++heard;
		PostMessage(this, new KeyValues("Command", "command", command));
	}
	int heard = 0;
};

TEST_F(PanelTest, AFrameDeliversAtMostItsCapAndWarnsOnce)
{
	// Each delivery takes one message out and puts one in. The frame therefore has to stop at its
	// cap, and exactly one message is left waiting.
	EchoPanel* echo = new EchoPanel;
	echo->PostMessage(echo, new KeyValues("Command", "command", "again"));
	qv::LogCapture capture;
	env.Frame();
	EXPECT_EQ(CGuiCore::kMaxDeliveriesPerFrame, echo->heard);
	// Counting line ends counts warnings: one for the whole frame, not one for each message held
	// back.
	EXPECT_EQ(1u, std::count(capture.Warnings().begin(), capture.Warnings().end(), '\n')) << capture.Warnings();
	EXPECT_EQ(1, env.gui.Core().QueuedCount());
	// With its target gone, the waiting message is dropped by the next frame and the echo ends.
	delete echo;
	env.Frame();
	EXPECT_EQ(0, env.gui.Core().QueuedCount());
}

TEST_F(PanelTest, TheTreeRefusesCyclesAndHoldsTheMinimumSize)
{
	RecordingPanel* outer = OnScreen("outer", 0, 0, 100, 100);
	RecordingPanel* inner = OnScreen("inner", 0, 0, 50, 50, outer);
	RecordingPanel* innermost = OnScreen("innermost", 0, 0, 10, 10, inner);
	{
		qv::LogCapture capture;
		// Would close a ring of outer, inner and innermost; the call after it tries the shortest
		// ring, a panel inside itself. Both must leave the tree as it was.
		outer->SetParent(innermost);
		outer->SetParent(outer);
		EXPECT_NE(std::string::npos, capture.Warnings().find("\"outer\" cannot become a child of \"innermost\""))
			<< capture.Warnings();
	}
	EXPECT_EQ(env.Root(), outer->GetVParent());
	EXPECT_EQ(inner, innermost->GetParent());
	EXPECT_TRUE(innermost->HasParent(outer->GetPanelHandle()));

	inner->SetMinimumSize(30, 40);
	// The two sides are held separately: the width 10 is raised to 30, the height 100 is above its
	// minimum and stays.
	inner->SetSize(10, 100);
	EXPECT_EQ(30, inner->GetWide());
	EXPECT_EQ(100, inner->GetTall());
	// Raising the minimum enlarges the panel at once, without another SetSize.
	inner->SetMinimumSize(60, 120);
	EXPECT_EQ(60, inner->GetWide());
	EXPECT_EQ(120, inner->GetTall());

	// Auto-deleted children go with their parent; others are let go.
	innermost->SetAutoDelete(false);
	PanelHandle innerHandle = inner->GetPanelHandle();
	delete outer;
	EXPECT_FALSE(env.gui.Tree().IsAlive(innerHandle));
	EXPECT_EQ(kNoPanel, innermost->GetVParent());
	delete innermost;
}

TEST_F(PanelTest, AHitTestThroughPopupsAsksThePopupsFirstAndOnlyVisibleChildren)
{
	RecordingPanel* dialog = OnScreen("dialog", 0, 0, 100, 100);
	RecordingPanel* back = OnScreen("back", 0, 0, 50, 50, dialog);
	RecordingPanel* popup = OnScreen("popup", 0, 0, 10, 10, dialog);
	RecordingPanel* front = OnScreen("front", 0, 0, 50, 50, dialog);
	// Made last and so in front of all its siblings; a hit test that did not look at visibility
	// would pick it.
	RecordingPanel* hidden = OnScreen("hidden", 0, 0, 50, 50, dialog);
	popup->MakePopup();
	// Set after MakePopup, so the numbers are screen positions and not offsets in the dialog.
	popup->SetBounds(200, 200, 20, 20); // on the screen, outside the dialog
	hidden->SetVisible(false);
	Panel* asked = dialog;
	const PanelHandle none = kNoPanel;
	const struct
	{
		int x, y;
		bool traversePopups;
		PanelHandle hit;
	} cases[] = {
		{5, 5, false, front->GetPanelHandle()},     // the front visible child, never the hidden one after it
		{5, 5, true, front->GetPanelHandle()},      // no popup there: the others from the front
		{205, 205, true, popup->GetPanelHandle()},  // a popup answers even outside the dialog
		{205, 205, false, none},                    // without popups, outside the dialog is nothing
		{70, 70, true, dialog->GetPanelHandle()},   // inside the dialog, in no child
		{70, 70, false, dialog->GetPanelHandle()},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " popups " << c.traversePopups);
		EXPECT_EQ(c.hit, asked->IsWithinTraverse(c.x, c.y, c.traversePopups));
	}
	// With the front child hidden too, the one behind it answers, though it was covered until now.
	front->SetVisible(false);
	EXPECT_EQ(back->GetPanelHandle(), dialog->IsWithinTraverse(5, 5, false));
	popup->SetParent(static_cast<Panel*>(nullptr));
	delete popup;
	delete dialog;
}

TEST_F(PanelTest, ZOrderAndMoveToFrontDecidePaintAndHitOrder)
{
	RecordingPanel* low = OnScreen("low", 0, 0, 100, 100);
	RecordingPanel* high = OnScreen("high", 0, 0, 100, 100);
	// Asked through the interface with handles, starting from the root, since the root is not a
	// panel of the client's.
	IPanel* panels = GetPanelInterface();
	EXPECT_EQ(high->GetPanelHandle(), panels->IsWithinTraverse(env.Root(), 5, 5, false));
	// Both panels have the same z position, so the later one was in front until this call.
	low->MoveToFront();
	EXPECT_EQ(low->GetPanelHandle(), panels->IsWithinTraverse(env.Root(), 5, 5, false));
	// A higher z position beats the order among siblings, even after low was moved to the front.
	high->SetZPos(1);
	EXPECT_EQ(high->GetPanelHandle(), panels->IsWithinTraverse(env.Root(), 5, 5, false));
	delete low;
	delete high;
}

TEST_F(PanelTest, IsWithinExcludesTheRightAndBottomEdges)
{
	RecordingPanel* outer = OnScreen("outer", 10, 20, 100, 50);
	// Its own place on the screen is (100, 60) to (130, 90), reaching past the outer panel on both
	// sides.
	RecordingPanel* inner = OnScreen("inner", 90, 40, 30, 30, outer);
	EXPECT_TRUE(outer->IsWithin(10, 20));
	// The last point inside: 10 + 100 - 1 = 109 and 20 + 50 - 1 = 69.
	EXPECT_TRUE(outer->IsWithin(109, 69));
	EXPECT_FALSE(outer->IsWithin(110, 20));
	EXPECT_FALSE(outer->IsWithin(10, 70));
	EXPECT_FALSE(outer->IsWithin(9, 20));
	// The child is cut by its parent: (100, 60) to (110, 70).
	EXPECT_TRUE(inner->IsWithin(109, 69));
	EXPECT_FALSE(inner->IsWithin(110, 65));
	EXPECT_FALSE(inner->IsWithin(105, 70));
	delete outer;
}

TEST_F(PanelTest, KeysOnAPanelWithoutKeyboardInputReachItsParent)
{
	RecordingPanel* parent = OnScreen("parent", 0, 0, 100, 100);
	RecordingPanel* child = OnScreen("child", 0, 0, 10, 10, parent);
	child->SetKeyboardInputEnabled(false);
	// The child holds the focus all the same; it is the delivery of the key that moves up to the
	// parent.
	GetInput()->SetFocus(child->GetPanelHandle());
	Settle();
	env.gui.Input().InjectKeyPressed(KEY_B);
	env.Frame();
	// One press gives two messages, pressed and then typed. KEY_B shows in the log as 12.
	std::vector<std::string> expected = {"parent: KeyCodePressed 12", "parent: KeyCodeTyped 12"};
	EXPECT_EQ(expected, log);
	delete parent;
}

TEST_F(PanelTest, TabMovesTheFocusOnAndShiftTabBack)
{
	RecordingPanel* parent = OnScreen("parent", 0, 0, 100, 100);
	RecordingPanel* child = OnScreen("child", 0, 0, 10, 10, parent);
	GetInput()->SetFocus(child->GetPanelHandle());
	env.Frame();
	struct Case
	{
		// Keys that are down while Tab is pressed. Either shift key turns the direction round,
		// control does not.
		std::vector<KeyCode> held;
		const char* expected;
	} cases[] = {{{}, "parent: RequestFocusNext"},
				 {{KEY_LSHIFT}, "parent: RequestFocusPrev"},
				 {{KEY_RSHIFT}, "parent: RequestFocusPrev"},
				 {{KEY_LCONTROL}, "parent: RequestFocusNext"}};
	for (const Case& c : cases)
	{
		for (KeyCode key : c.held)
			env.gui.Input().InjectKeyPressed(key);
		// The held keys get a frame of their own, so their lines are cleared away before Tab
		// arrives.
		env.Frame();
		log.clear();
		env.gui.Input().InjectKeyPressed(KEY_TAB);
		env.Frame();
		ASSERT_FALSE(log.empty());
		// Only the last line counts: the child, which has the focus, first notes the key itself,
		// and the request it makes then reaches the parent.
		EXPECT_EQ(c.expected, log.back());
		env.gui.Input().InjectKeyReleased(KEY_TAB);
		// Keys stay down until released, so a shift left held would turn the direction of the next
		// case.
		for (KeyCode key : c.held)
			env.gui.Input().InjectKeyReleased(key);
		env.Frame();
	}
	delete parent;
}

TEST_F(PanelTest, FocusRequestsTravelUpAndTheEngineGrantsThem)
{
	RecordingPanel* dialog = OnScreen("dialog", 0, 0, 100, 100);
	RecordingPanel* first = OnScreen("first", 0, 0, 10, 10, dialog);
	RecordingPanel* second = OnScreen("second", 20, 0, 10, 10, dialog);
	Settle();
	// Nothing changes at the call; the focus is granted in the frame that follows.
	first->RequestFocus();
	env.Frame();
	EXPECT_TRUE(first->HasFocus());
	EXPECT_EQ(std::vector<std::string>{"first: SetFocus"}, log);
	log.clear();
	second->RequestFocus();
	env.Frame();
	// The old panel hears of its loss before the new one hears of its gain, so two panels never
	// both believe they have the focus.
	std::vector<std::string> expected = {"first: KillFocus", "second: SetFocus"};
	EXPECT_EQ(expected, log);
	EXPECT_FALSE(first->HasFocus());
	// The focused panel goes with its dialog, and the focus must fall to none instead of naming a
	// dead panel.
	delete dialog;
	EXPECT_EQ(kNoPanel, GetInput()->GetFocus());
}

TEST_F(PanelTest, TheFocusIsNoneWhileAPanelAboveItIsHiddenAndComesBackWithIt)
{
	RecordingPanel* dialog = OnScreen("dialog", 0, 0, 100, 100);
	RecordingPanel* other = OnScreen("other", 0, 0, 100, 100);
	RecordingPanel* field = OnScreen("field", 0, 0, 10, 10, dialog);
	Settle();
	field->RequestFocus();
	env.Frame();
	// Kept through all the steps: the focus has to come back to this same panel without being
	// asked for again.
	const PanelHandle handle = field->GetPanelHandle();
	EXPECT_EQ(handle, GetInput()->GetFocus());
	EXPECT_EQ(handle, GetInput()->GetFocus()) << "asked again, the same";
	// Each step, then whether the focus still shows.
	const struct
	{
		const char* step;
		// Captures the panels by reference, which holds because the steps run while the panels are
		// alive.
		std::function<void()> act;
		bool shows;
	} steps[] = {
		{"the dialog hidden", [&] { dialog->SetVisible(false); }, false},
		{"the dialog shown", [&] { dialog->SetVisible(true); }, true},
		{"another panel hidden", [&] { other->SetVisible(false); }, true},
		{"moved under the hidden panel", [&] { field->SetParent(other); }, false},
		{"moved back", [&] { field->SetParent(dialog); }, true},
		{"itself hidden", [&] { field->SetVisible(false); }, false},
		{"itself shown", [&] { field->SetVisible(true); }, true},
	};
	for (const auto& step : steps)
	{
		step.act();
		EXPECT_EQ(step.shows ? handle : kNoPanel, GetInput()->GetFocus()) << step.step;
	}
	delete dialog;
	delete other;
	EXPECT_EQ(kNoPanel, GetInput()->GetFocus());
}

TEST_F(PanelTest, TheMouseGoesToThePanelUnderTheCursorOrToTheCapture)
{
	RecordingPanel* left = OnScreen("left", 0, 0, 100, 100);
	RecordingPanel* right = OnScreen("right", 100, 0, 100, 100);
	Settle();
	CGuiInput& input = env.gui.Input();
	input.InjectCursorPos(50, 50);
	input.InjectMousePressed(MOUSE_LEFT);
	env.Frame();
	// Entering comes before moving, and moving before the press, so a panel knows the cursor is on
	// it by the time it is clicked.
	std::vector<std::string> expected = {"left: CursorEntered", "left: CursorMoved 50 50", "left: MousePressed 0"};
	EXPECT_EQ(expected, log);

	log.clear();
	// From here the left panel gets the mouse wherever it goes. The cursor at 150 is over the
	// right panel, yet that one hears nothing.
	GetInput()->SetMouseCapture(left->GetPanelHandle());
	input.InjectCursorPos(150, 50);
	input.InjectMouseReleased(MOUSE_LEFT);
	env.Frame();
	expected = {"left: CursorMoved 150 50", "left: MouseReleased 0"};
	EXPECT_EQ(expected, log);

	log.clear();
	// Giving up the capture is reported before the cursor's exit, and the panel now under the
	// cursor is entered last.
	GetInput()->SetMouseCapture(kNoPanel);
	input.InjectCursorPos(151, 51);
	env.Frame();
	// Positions are given inside the receiving panel: 151 - 100 = 51 for the right one.
	expected = {"left: MouseCaptureLost", "left: CursorExited", "right: CursorEntered", "right: CursorMoved 51 51"};
	EXPECT_EQ(expected, log);
	delete left;
	delete right;
}

TEST_F(PanelTest, HitTestsGoThroughPopupsFrontToBack)
{
	RecordingPanel* window = OnScreen("window", 0, 0, 300, 300);
	RecordingPanel* menu = new RecordingPanel(nullptr, "menu", &log);
	menu->SetBounds(50, 50, 100, 100);
	menu->MakePopup();
	// Its place in the menu puts it at (60, 60) to (80, 80) on the screen.
	RecordingPanel* item = OnScreen("item", 10, 10, 20, 20, menu);
	RecordingPanel* tip = new RecordingPanel(nullptr, "tip", &log);
	// Covers 55 to 64 on both axes, over the menu. It became a popup after the menu and so lies in
	// front of it.
	tip->SetBounds(55, 55, 10, 10);
	tip->MakePopup();
	IInput* input = GetInput();
	CGuiInput& inject = env.gui.Input();
	struct Case
	{
		int x, y;
		// At 65 the tip has just ended, its right edge being outside, so the item answers; at 56
		// the item has not begun and the tip lies over the menu.
		Panel* expected;
	} cases[] = {{5, 5, window}, {65, 65, item}, {56, 56, tip}, {140, 140, menu}, {200, 200, window}};
	for (const Case& c : cases)
	{
		inject.InjectCursorPos(c.x, c.y);
		// No frame is needed: the panel under the cursor is known as soon as the position is
		// injected.
		EXPECT_EQ(c.expected->GetPanelHandle(), input->GetMouseOver()) << c.x << ", " << c.y;
	}
	// Clicking the menu brings it in front of the tip; a hidden popup takes nothing.
	inject.InjectCursorPos(140, 140);
	inject.InjectMousePressed(MOUSE_LEFT);
	inject.InjectMouseReleased(MOUSE_LEFT);
	inject.InjectCursorPos(56, 56);
	// Point 56 lies in both the menu and the tip, and the tip had it before the click.
	EXPECT_EQ(menu->GetPanelHandle(), input->GetMouseOver());
	menu->SetVisible(false);
	inject.InjectCursorPos(65, 65);
	EXPECT_EQ(window->GetPanelHandle(), input->GetMouseOver());

	// With a modal panel, the rest of the screen takes no input.
	menu->SetVisible(true);
	input->SetModalPanel(menu->GetPanelHandle());
	inject.InjectCursorPos(200, 200);
	// The point is on the window, which is neither the modal panel nor inside it, so nothing
	// answers at all.
	EXPECT_EQ(kNoPanel, input->GetMouseOver());
	inject.InjectCursorPos(65, 65);
	// Children of the modal panel still answer.
	EXPECT_EQ(item->GetPanelHandle(), input->GetMouseOver());
	delete tip;
	delete menu;
	delete window;
	// Runs with the panels gone, though mouse events injected for them have not been through a
	// frame yet.
	env.Frame();
}

TEST_F(PanelTest, InvalidateLayoutWithSchemeReloadSchemesTheSubtreeFirst)
{
	RecordingPanel* parent = OnScreen("parent", 0, 0, 100, 100);
	RecordingPanel* child = OnScreen("child", 0, 0, 10, 10, parent);
	// The pointer is not kept; the panel is deleted along with the child above it.
	OnScreen("grandchild", 0, 0, 5, 5, child);
	Settle();
	// The first argument asks for the layout at once, the second for the scheme. No frame runs
	// after it, so the whole subtree must be done inside this call.
	parent->InvalidateLayout(true, true);
	// Gives the place of a line in the log, or the log's size when it is missing. A missing line
	// therefore fails the comparisons below and cannot pass as "earlier".
	auto at = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
	const auto parentLayout = at("parent: PerformLayout");
	ASSERT_LT(parentLayout, static_cast<long>(log.size()));
	for (const char* line :
		 {"grandchild: ApplySchemeSettings", "child: ApplySchemeSettings", "parent: ApplySchemeSettings"})
		EXPECT_LT(at(line), parentLayout) << line;
	delete parent;
}

TEST_F(PanelTest, APanelTheThinkWalkPassesOverLaysOutAgainOnceInvalidatedAndShown)
{
	RecordingPanel* panel = OnScreen("quiet", 0, 0, 10, 10);
	Settle();
	env.Frame(); // nothing left to do: from now on the walk passes over the panel
	EXPECT_TRUE(log.empty());
	// The walk no longer visits this panel, so the invalidation itself has to bring it back.
	panel->InvalidateLayout();
	env.Frame();
	EXPECT_EQ(log, std::vector<std::string>{"quiet: PerformLayout"});
	// A hidden panel's layout waits until it shows.
	log.clear();
	panel->SetVisible(false);
	// The request must not be lost while the panel is hidden: it gives no layout in this frame,
	// but one as soon as the panel shows again.
	panel->InvalidateLayout();
	env.Frame();
	EXPECT_TRUE(log.empty());
	panel->SetVisible(true);
	env.Frame();
	EXPECT_EQ(log, std::vector<std::string>{"quiet: PerformLayout"});
	delete panel;
}

TEST_F(PanelTest, AFullScreenPanelFollowsTheScreenSize)
{
	RecordingPanel* full = OnScreen("full", 0, 0, 1024, 768);
	// The same size as the screen but not at its corner, so it does not count as a full-screen
	// panel and must keep its width.
	RecordingPanel* offset = OnScreen("offset", 10, 0, 1024, 768);
	env.gui.SetScreenSize(800, 600);
	env.Frame();
	EXPECT_EQ(800, full->GetWide());
	EXPECT_EQ(600, full->GetTall());
	EXPECT_EQ(1024, offset->GetWide());
	delete full;
	delete offset;
}

TEST_F(PanelTest, StaleHandlesResolveToNothing)
{
	Panel* first = new Panel;
	PanelHandle handle = first->GetPanelHandle();
	// The serial number names this one panel, not the slot it sits in, so it stays stale when the
	// slot is used again.
	HPanel serial = GetCore()->PanelToHPanel(handle);
	EXPECT_EQ(handle, GetCore()->HPanelToPanel(serial));
	delete first;
	// The slot is reused, with another serial number.
	Panel second;
	EXPECT_NE(handle, second.GetPanelHandle());
	EXPECT_EQ(kNoPanel, GetCore()->HPanelToPanel(serial));
	EXPECT_FALSE(GetPanelInterface()->IsVisible(handle));
	EXPECT_EQ(nullptr, GetPanelInterface()->GetPanel(handle, "CLIENT"));
	EXPECT_EQ(&second, GetPanelInterface()->GetPanel(second.GetPanelHandle(), "CLIENT"));
	// A panel is given out only under the name of the module that owns it.
	EXPECT_EQ(nullptr, GetPanelInterface()->GetPanel(second.GetPanelHandle(), "SERVER"));
	// As a signed 32-bit number the handle must stay above zero, so it can be kept in an int
	// without looking empty or negative.
	EXPECT_GT(static_cast<int32_t>(handle), 0);
}

TEST_F(PanelTest, TickSignalsFollowTheGuiClock)
{
	RecordingPanel* clock = OnScreen("clock", 0, 0, 10, 10);
	Settle();
	GetCore()->AddTickSignal(clock->GetPanelHandle(), 100);
	int ticks = 0;
	for (int frame = 0; frame < 10; ++frame)
	{
		env.Frame(0.05);
		// The log is never cleared here, so this is the total since the start and not the ticks of
		// one frame.
		ticks = static_cast<int>(std::count(log.begin(), log.end(), "clock: Tick"));
	}
	EXPECT_EQ(5, ticks) << "every 100 ms over half a second";
	// The last tick was near half a second. A next tick kept as an absolute time would now leave
	// the panel waiting until the clock got there again.
	env.gui.SetTime(0.0);
	env.Frame(0.0);
	EXPECT_EQ(6, static_cast<int>(std::count(log.begin(), log.end(), "clock: Tick")))
		<< "a clock set back (a new level) ticks at once, not when the old time comes round";
	GetCore()->RemoveTickSignal(clock->GetPanelHandle());
	// Twice the interval passes, so a signal that was still registered would show.
	env.Frame(0.2);
	EXPECT_EQ(6, static_cast<int>(std::count(log.begin(), log.end(), "clock: Tick")));
	delete clock;
}

TEST_F(PanelTest, PopupsArePaintedAfterTheScreenAndOnlyOnce)
{
	RecordingPanel* window = OnScreen("window", 0, 0, 300, 300);
	// A child of the window in the tree, but a popup from the next line on, so it could be painted
	// by way of either.
	RecordingPanel* menu = OnScreen("menu", 20, 20, 50, 50, window);
	menu->MakePopup();
	int x, y;
	menu->GetPos(x, y);
	EXPECT_EQ(20, x) << "a popup keeps its place on the screen";
	// The popup does not move along: it stays at 20, where a plain child would go to 120.
	window->SetPos(100, 100);
	env.Frame();
	const std::vector<CGuiDrawCommand>& commands = env.gui.Surface().DrawLog();
	// One command for each panel. A third would mean that the popup was painted with its parent
	// and then again as a popup.
	ASSERT_EQ(2u, commands.size());
	EXPECT_EQ(window->GetPanelHandle(), commands[0].panel);
	EXPECT_EQ(menu->GetPanelHandle(), commands[1].panel);
	EXPECT_EQ(20, commands[1].x0) << "a popup is placed on the screen, not inside its parent";
	delete window;
}
} // namespace
