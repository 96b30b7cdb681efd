// Message maps: declaring handlers, finding maps by class name, and dispatch.
#include <gtest/gtest.h>

#include <string>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/panel.h"
#include "client/panex/panex_test_env.h"
#include "platform/engine/panex/ipanel.h"
#include "platform/testing/qv_testing.h"

using namespace panex;

namespace
{
struct Calls
{
	std::string last;
	int count = 0;
	void Note(const std::string& what)
	{
		last = what;
		++count;
	}
};

class BasePanel : public Panel
{
	PANEX_DECLARE_CLASS(BasePanel, Panel);

public:
	static void DeclareMessages(PanelMessageMapBuilder<BasePanel>& map)
	{
		map.Add<&BasePanel::OnShared>("Shared");
		map.Add<&BasePanel::OnTyped>("Typed", "text", "number");
		map.Add<&BasePanel::OnFloatInt>("FloatInt", "f", "i");
		map.Add<&BasePanel::OnPointer>("Pointer", "panelPtr");
		map.Add<&BasePanel::OnWide>("Wide", "text");
		map.Add<&BasePanel::OnFloat>("Float", "value");
		map.Add<&BasePanel::OnBool>("Bool", "state");
		map.Add<&BasePanel::OnBlock>("Block");
		map.Add<&BasePanel::OnNamedBlock>("NamedBlock", "data");
		map.Add<&BasePanel::OnThree>("Three", "a", "b");
	}
	explicit BasePanel(Calls* calls) : Panel(nullptr, "base"), m_calls(calls) { RegisterPanelClass<BasePanel>(); }

	void OnShared() { m_calls->Note("base Shared"); }
	void OnTyped(const char* text, int number)
	{
		m_calls->Note(std::string("Typed '") + text + "' " + std::to_string(number));
	}
	void OnFloatInt(float f, int i) { m_calls->Note("FloatInt"); }
	void OnPointer(void* pointer) { m_calls->Note(pointer ? "Pointer set" : "Pointer null"); }
	void OnWide(const char16_t* text) { m_calls->Note(std::u16string(text) == u"" ? "Wide empty" : "Wide text"); }
	void OnFloat(float value) { m_calls->Note("Float " + std::to_string(value)); }
	void OnBool(bool state) { m_calls->Note("Bool"); }
	void OnBlock(KeyValues* data) { m_calls->Note("Block n=" + std::to_string(data->GetInt("n"))); }
	void OnNamedBlock(KeyValues* data) { m_calls->Note(data ? "NamedBlock set" : "NamedBlock null"); }
	void OnThree(int a, int b, int c) { m_calls->Note("Three"); }
	void OnCommand(const char* command) override { m_calls->Note(std::string("base Command ") + command); }

protected:
	Calls* m_calls;
};

class MiddlePanel : public BasePanel
{
	PANEX_DECLARE_CLASS(MiddlePanel, BasePanel);

public:
	static void DeclareMessages(PanelMessageMapBuilder<MiddlePanel>& map)
	{
		map.Add<&MiddlePanel::OnMiddleShared>("Shared");
		// An inherited virtual as a handler: the most derived override runs.
		map.Add<&MiddlePanel::OnCommand>("Order", "command");
	}
	explicit MiddlePanel(Calls* calls) : BasePanel(calls) { RegisterPanelClass<MiddlePanel>(); }
	void OnMiddleShared() { m_calls->Note("middle Shared"); }
};

class LeafPanel : public MiddlePanel
{
	PANEX_DECLARE_CLASS(LeafPanel, MiddlePanel);

public:
	explicit LeafPanel(Calls* calls) : MiddlePanel(calls) { RegisterPanelClass<LeafPanel>(); }
	void OnCommand(const char* command) override { m_calls->Note(std::string("leaf Command ") + command); }
};

// Gains an entry of its own only once a test adds it, after panels of it have heard messages.
class LatePanel : public MiddlePanel
{
	PANEX_DECLARE_CLASS(LatePanel, MiddlePanel);

public:
	explicit LatePanel(Calls* calls) : MiddlePanel(calls) { RegisterPanelClass<LatePanel>(); }
	void OnLateShared() { m_calls->Note("late Shared"); }
};

class MessageMapTest : public ::testing::Test
{
protected:
	CPanexTestEnv env;
	Calls calls;

	void Send(Panel& panel, KeyValues* message)
	{
		GetPanelInterface()->SendMessage(panel.GetPanelHandle(), message, kNoPanel);
		message->deleteThis();
	}
};

TEST_F(MessageMapTest, ADerivedEntryBeatsTheBasesAndChainsReachTheTop)
{
	BasePanel base(&calls);
	LeafPanel leaf(&calls);
	Send(base, new KeyValues("Shared"));
	EXPECT_EQ("base Shared", calls.last);
	Send(leaf, new KeyValues("Shared"));
	EXPECT_EQ("middle Shared", calls.last);
	// "Command" is Panel's entry, reached through three levels of maps.
	Send(leaf, new KeyValues("Command", "command", "go"));
	EXPECT_EQ("leaf Command go", calls.last);
	Send(leaf, new KeyValues("Order", "command", "halt"));
	EXPECT_EQ("leaf Command halt", calls.last);
	EXPECT_STREQ("LeafPanel", leaf.GetClassName());
	EXPECT_STREQ("BasePanel", base.GetClassName());
}

TEST_F(MessageMapTest, ParametersAreReadByTypeAndMissingOnesReadEmpty)
{
	BasePanel panel(&calls);
	struct Case
	{
		KeyValues* message;
		const char* expected;
	} cases[] = {
		{new KeyValues("Typed", "text", "hello", "number", "42"), "Typed 'hello' 42"},
		{new KeyValues("Typed"), "Typed '' 0"},
		{new KeyValues("Typed", "number", 7), "Typed '' 7"},
		{new KeyValues("Pointer"), "Pointer null"},
		{new KeyValues("Wide"), "Wide empty"},
		{new KeyValues("Wide", "text", u"x"), "Wide text"},
		{new KeyValues("Float"), "Float 0.000000"},
		{new KeyValues("Float", "value", "2.5"), "Float 2.500000"},
		{new KeyValues("Block", "n", 5), "Block n=5"},
		{new KeyValues("NamedBlock"), "NamedBlock null"},
	};
	for (Case& c : cases)
	{
		calls.last.clear();
		Send(panel, c.message);
		EXPECT_EQ(c.expected, calls.last);
	}
	KeyValues* withPointer = new KeyValues("Pointer");
	// Subkey names are symbols compared without case: "PanelPtr" reaches "panelPtr".
	withPointer->SetPtr("PanelPtr", &panel);
	Send(panel, withPointer);
	EXPECT_EQ("Pointer set", calls.last);
	KeyValues* named = new KeyValues("NamedBlock");
	named->SetPtr("data", named);
	Send(panel, named);
	EXPECT_EQ("NamedBlock set", calls.last);
}

TEST_F(MessageMapTest, UnsupportedParameterTypesNeverCall)
{
	BasePanel panel(&calls);
	qv::LogCapture log;
	for (int delivery = 0; delivery < 2; ++delivery)
		Send(panel, new KeyValues("FloatInt", "f", 1, "i", 2));
	EXPECT_EQ(0, calls.count);
	const std::string line = "Message 'FloatInt', sent to 'base', has invalid parameter types\n";
	size_t first = log.Text().find(line);
	ASSERT_NE(std::string::npos, first) << log.Text();
	EXPECT_NE(std::string::npos, log.Text().find(line, first + 1)) << "printed at each delivery";

	// A single bool in a message map, and handlers of more than two parameters, call nothing.
	Send(panel, new KeyValues("Bool", "state", 1));
	Send(panel, new KeyValues("Three", "a", 1, "b", 2));
	Send(panel, new KeyValues("Nobody handles this"));
	EXPECT_EQ(0, calls.count);
}

TEST_F(MessageMapTest, MapsAreFoundByClassNameWithoutCaseOrNamespace)
{
	PanelMessageMap* map = FindOrAddPanelMessageMap("panex::Label");
	EXPECT_EQ(map, FindPanelMessageMap("label"));
	EXPECT_EQ(map, FindOrAddPanelMessageMap("PANEX::LABEL"));
	EXPECT_EQ(nullptr, FindPanelMessageMap("NoSuchClass"));
	BasePanel panel(&calls);
	EXPECT_EQ(panel.GetMessageMap(), FindPanelMessageMap("basepanel"));
	EXPECT_EQ(FindPanelMessageMap("Panel"), panel.GetMessageMap()->baseMap);
}

class FocusProbe : public Panel
{
public:
	FocusProbe() : Panel(nullptr, "probe") {}
	void RequestFocus(int direction) override { seen = direction; }
	int seen = -99;
};

TEST_F(MessageMapTest, ThePanelMapTakesWhatNoMessageMapDeclares)
{
	FocusProbe probe;
	KeyValues* message = new KeyValues("requestfocus", "DIRECTION", -1);
	GetPanelInterface()->SendMessage(probe.GetPanelHandle(), message, kNoPanel);
	message->deleteThis();
	EXPECT_EQ(-1, probe.seen);
}

TEST_F(MessageMapTest, AnEntryAddedAfterDispatchesAnswersFromThenOn)
{
	LatePanel late(&calls);
	for (int i = 0; i < 2; ++i)
	{
		Send(late, new KeyValues("Shared"));
		EXPECT_EQ("middle Shared", calls.last);
		Send(late, new KeyValues("Command", "command", "go"));
		EXPECT_EQ("base Command go", calls.last);
	}
	PanelMessageMapBuilder<LatePanel> builder(ClassMessageMap<LatePanel>());
	builder.Add<&LatePanel::OnLateShared>("Shared");
	Send(late, new KeyValues("Shared"));
	EXPECT_EQ("late Shared", calls.last) << "the class's own entry now comes before its base's";
	Send(late, new KeyValues("Command", "command", "again"));
	EXPECT_EQ("base Command again", calls.last);
	const int before = calls.count;
	Send(late, new KeyValues("NoSuchMessage"));
	EXPECT_EQ(before, calls.count);
}
} // namespace
