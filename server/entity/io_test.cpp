// Entity inputs and outputs under the host: actions, the event queue, the base
// inputs, "AddOutput", pause and step, and the save forms of outputs, values
// and the queue through a small writer/reader stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/vector.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/host/cvar/host_cvar.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_console.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entity/eventqueue.h"
#include "server/entity/io_test_util.h"
#include "shared/entity/isaverestore.h"
#include "shared/entity/saverestore_ops.h"
#include "server/entity/saverestore_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/player/gamerules.h"

// Each input row gives a name, the type a value is converted to, and the handler. Because the
// conversion comes first, InputNumber can read an integer even when a test sends the text "42".
DATA_BEGIN(CIoProbe)
DATA_INPUTFUNC(FIELD_STRING, "Record", InputRecord)
DATA_INPUTFUNC(FIELD_VOID, "Requeue", InputRequeue)
DATA_INPUTFUNC(FIELD_VOID, "CancelMine", InputCancelMine)
DATA_INPUTFUNC(FIELD_INTEGER, "Number", InputNumber)
DATA_OUTPUT(m_OnEvent, "OnEvent")
DATA_END()

QV_ENTITY_FACTORY(io_probe, CIoProbe);
// A second class name over the same C++ class. It lets a connection address a probe by class name
// alone and reach only that one, as "io_probe_other,Record,byclass" does below.
QV_ENTITY_FACTORY(io_probe_other, CIoProbe);

namespace
{
// A class whose own table names one of its base's inputs again, in another case, and one
// whose own table is empty: a dispatch takes the most derived row, else the base's.
class CIoProbeShadow : public CIoProbe
{
public:
	QV_CLASS(CIoProbeShadow, CIoProbe);
	DATA_DECLARE();
	// Stores the value apart from m_numbers, so a test can tell from where the number landed which
	// of the two "Number" rows ran.
	void InputShadowNumber(InputData& data) { m_shadowed.push_back(data.value.Int()); }
	std::vector<int> m_shadowed;
};
class CIoProbeBare : public CIoProbe
{
public:
	QV_CLASS(CIoProbeBare, CIoProbe);
	DATA_DECLARE();
};
} // namespace

// The row repeats the base's "Number" in capitals. A lookup that ignores case meets this one
// first, because the search starts at the most derived table.
DATA_BEGIN(CIoProbeShadow)
DATA_INPUTFUNC(FIELD_INTEGER, "NUMBER", InputShadowNumber)
DATA_END()
DATA_BEGIN(CIoProbeBare)
DATA_END()
QV_ENTITY_FACTORY(io_probe_shadow, CIoProbeShadow);
QV_ENTITY_FACTORY(io_probe_bare, CIoProbeBare);

namespace
{
// A null entity becomes "-", which is why the expected records read "from -" or "by -" where an
// event has no caller or activator.
std::string NameOf(CBaseEntity* entity) { return entity ? STRING(entity->GetEntityName()) : "-"; }
} // namespace

// Writes one line to the shared event log, adding the parent's name only if the entity already has
// a move parent when it spawns.
void CIoProbe::Spawn()
{
	CBaseEntity* parent = GetMoveParent();
	EntityEvents().push_back("spawn " + NameOf(this) + (parent ? " parent=" + NameOf(parent) : std::string()));
}

void CIoProbe::InputRecord(InputData& data)
{
	// The time goes last, after " at ", so that Records() can cut it off and tests need not
	// predict the clock. Without engine globals it is written as 0.00.
	char time[32];
	snprintf(time, sizeof(time), "%.2f", g_engineGlobals ? g_engineGlobals->curtime : 0.0f);
	EntityEvents().push_back(NameOf(this) + ".Record(" + STRING(data.value.StringID()) + ") from " +
							 NameOf(data.pCaller) + " by " + NameOf(data.pActivator) + " at " + time);
}

void CIoProbe::InputRequeue(InputData&)
{
	// Each run queues the next one with no delay, so the chain does not end by itself. Only the
	// queue's limit per frame or a cancel stops it, and the count shows how far it got.
	++m_requeues;
	g_EventQueue.AddEventForEntity(this, "Requeue", 0.0f, this, this);
}

void CIoProbe::InputCancelMine(InputData&)
{
	// The log line is written before the cancelling, while the event that brought this input is
	// still being delivered. The two calls reach the events from both sides, those this probe sent
	// and those addressed to it.
	EntityEvents().push_back(NameOf(this) + ".CancelMine");
	g_EventQueue.CancelEventsFromCaller(this);
	g_EventQueue.CancelEventsForTarget(this, "");
}

void CIoProbe::InputNumber(InputData& data)
{
	EntityEvents().push_back(NameOf(this) + ".Number " + std::to_string(data.value.Int()));
	// The value is filed under the ID of the sending action, so m_numbers holds one entry per
	// connection and not one per delivery.
	m_numbers.SetValue(data.value, data.nOutputID);
}

// Makes a probe and sets its name but does not spawn it. A null name leaves it unnamed, and null
// comes back if the entity could not be made. The cast is unchecked, so className must belong to
// CIoProbe or a class derived from it.
CIoProbe* CreateProbe(const char* name, const char* className)
{
	CIoProbe* probe = static_cast<CIoProbe*>(CreateEntityByName(className));
	if (probe && name)
		probe->KeyValue("targetname", name);
	return probe;
}

namespace
{
// Gives each test a fresh level at developer level 2, with helpers to run the clock and read the
// probes' log. Tests that deliver very many events lower the developer level themselves.
class IoTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		SetDeveloperLevel(2);
	}
	void TearDown() override
	{
		SetDeveloperLevel(0);
		// The pause flag and the step count are not part of the level, so they would carry over
		// into the next test. The pause test depends on starting with a step count of 1.
		SetIoPaused(false);
		SetIoSteps(1);
		EntityLevelTest::TearDown();
	}
	// Runs ticks until the game clock passes the given number of seconds from now.
	void RunSeconds(float seconds)
	{
		// Adding 0.5 before the cut rounds to the nearest tick. With ticks of 0.015 s, for
		// example, 1.0 s gives 66.67 + 0.5 and so 67 ticks. Tests wait a little beyond the delay
		// they check, such as 0.6 s for 0.5 s. A result of zero still runs one tick.
		int ticks = static_cast<int>(seconds / g_engineGlobals->interval_per_tick + 0.5f);
		RunTicks(ticks > 0 ? ticks : 1);
	}
	std::vector<std::string> Records()
	{
		// Keeps only the Record and Number lines, leaving out spawn and CancelMine. A Number line
		// has no " at ", so find answers npos and the line is kept whole. A recorded parameter
		// containing " at " would be cut short there.
		std::vector<std::string> out;
		for (const std::string& e : EntityEvents())
			if (e.find(".Record(") != std::string::npos || e.find(".Number") != std::string::npos)
				out.push_back(e.substr(0, e.find(" at ")));
		return out;
	}
};

TEST(ActionText, FieldsDefaultsAndTimes)
{
	// The rows cover what the parser fills in and what it leaves alone: a missing input becomes
	// "Use", a times field that is missing or 0 becomes -1, other negative counts stay as written,
	// a sixth field is ignored, and spaces around a name are kept.
	struct
	{
		const char* text;
		const char* target;
		const char* input;
		const char* parameter;
		float delay;
		int times;
	} cases[] = {
		{"door,Open", "door", "Open", "", 0.0f, -1},
		{",,,,", "", "Use", "", 0.0f, -1},
		{"door,Open,,1.5,0", "door", "Open", "", 1.5f, -1},
		{"door,Open,7,2,3", "door", "Open", "7", 2.0f, 3},
		{"door,Open,,,-4,extra", "door", "Open", "", 0.0f, -4},
		{"door", "door", "Use", "", 0.0f, -1},
		{" door , Open ", " door ", " Open ", "", 0.0f, -1},
	};
	for (const auto& c : cases)
	{
		CEventAction action(c.text);
		EXPECT_STREQ(STRING(action.m_iTarget), c.target) << c.text;
		EXPECT_STREQ(STRING(action.m_iTargetInput), c.input) << c.text;
		EXPECT_STREQ(STRING(action.m_iParameter), c.parameter) << c.text;
		EXPECT_FLOAT_EQ(action.m_flDelay, c.delay) << c.text;
		EXPECT_EQ(action.m_nTimesToFire, c.times) << c.text;
	}
	// Each new action takes the next ID stamp, even one made from null text. Outputs rely on these
	// stamps to tell their connections apart.
	CEventAction first(nullptr), second(nullptr);
	EXPECT_EQ(second.m_iIDStamp, first.m_iIDStamp + 1);

	// An over-long field is cut to the field buffer, not overrun.
	std::string longTarget(600, 't');
	CEventAction cut((longTarget + ",Open").c_str());
	// Of the 600 characters 255 are kept, which with the terminator makes 256. The rest of the
	// field is skipped up to its comma, so the input after it still reads "Open".
	EXPECT_EQ(strlen(STRING(cut.m_iTarget)), 255u);
	EXPECT_STREQ(STRING(cut.m_iTargetInput), "Open");
}

TEST(Variant, ConversionsAndText)
{
	variant_t v;
	EXPECT_STREQ(v.ToString(), "");

	v.SetString(AllocPooledString("1 2 3"));
	ASSERT_TRUE(v.Convert(FIELD_VECTOR));
	EXPECT_EQ(v.GetVector(), Vector(1, 2, 3));
	// Brackets around the numbers are optional when reading, but the text form always writes them,
	// so a vector read without brackets does not print as it was given.
	v.SetString(AllocPooledString("[1 2 3]"));
	ASSERT_TRUE(v.Convert(FIELD_VECTOR));
	EXPECT_EQ(v.GetVector(), Vector(1, 2, 3));
	EXPECT_STREQ(v.ToString(), "[1 2 3]");

	v.SetString(AllocPooledString("10 20 300"));
	ASSERT_TRUE(v.Convert(FIELD_COLOR32));
	// Each part is cut to a byte, so 300 becomes 300 - 256 = 44. A missing fourth number gives an
	// alpha of 255.
	EXPECT_EQ(v.Color32(), (color32{10, 20, 44, 255}));
	EXPECT_STREQ(v.ToString(), "10 20 44 255");

	v.SetFloat(-1.7f);
	ASSERT_TRUE(v.Convert(FIELD_INTEGER));
	// The fraction is dropped towards zero, giving -1 and not -2. That -1 is then true as a
	// boolean, since it is not zero.
	EXPECT_EQ(v.Int(), -1);
	ASSERT_TRUE(v.Convert(FIELD_BOOLEAN));
	EXPECT_STREQ(v.ToString(), "true");

	v.SetInt(3);
	// A conversion that is not supported answers false and leaves the variant's type as it was, so
	// the caller can still report or use the old value.
	EXPECT_FALSE(v.Convert(FIELD_VECTOR));
	EXPECT_EQ(v.FieldType(), FIELD_INTEGER);
	EXPECT_TRUE(v.Convert(FIELD_VOID));
	EXPECT_EQ(v.FieldType(), FIELD_VOID);

	v.SetEntity(nullptr);
	EXPECT_STREQ(v.ToString(), "<<null entity>>");
	// Success here does not mean that the type changed. Code that needs a string must look at
	// FieldType() as well as the answer.
	EXPECT_TRUE(v.Convert(FIELD_STRING));
	EXPECT_EQ(v.FieldType(), FIELD_EHANDLE); // a handle to nothing stays a handle

	int16_t s = -2;
	v.Set(FIELD_SHORT, &s);
	// A short is widened into the integer member with its sign, so it can be read as -2 even
	// though the type has no text form.
	EXPECT_EQ(v.iVal, -2);
	EXPECT_STREQ(v.ToString(), "No conversion to string");
	bool flag = false;
	v.SetInt(5);
	// The conversion comes before CopyTo because the destination is a bool; the 5 becomes true on
	// the way.
	v.Convert(FIELD_BOOLEAN);
	v.CopyTo(&flag);
	EXPECT_TRUE(flag);
}

TEST_F(IoTest, DelaysTimesAndSpecialTargets)
{
	CIoProbe* source = CreateProbe("source");
	CIoProbe* target = CreateProbe("target");
	CIoProbe* other = CreateProbe("other", "io_probe_other");
	CIoProbe* activator = CreateProbe("player_stand_in");
	ASSERT_TRUE(source && target && other && activator);

	// A "#" and a number after the key still reach the same output, so one output can be given
	// several connections through KeyValue.
	source->KeyValue("OnEvent", "target,Record,plain,0.5");
	source->KeyValue("OnEvent#2", "target,Record,twice,0,2");
	source->KeyValue("OnEvent#3", "!activator,Record,activator");
	source->KeyValue("OnEvent#4", "!self,Record,self");
	source->KeyValue("OnEvent#5", "io_probe_other,Record,byclass");
	{
		qv::LogCapture log;
		source->KeyValue("OnEvent#6", "!caller,Record,caller");
		for (int i = 0; i < 3; ++i)
		{
			// One firing per second leaves time for the half-second action to arrive before the
			// next firing begins.
			source->m_OnEvent.FireOutput(activator, source);
			RunSeconds(1.0f);
		}
		// "!caller" is no special name: warned about, then nobody receives it.
		EXPECT_TRUE(log.Contains("Invalid entity search name !caller"));
		EXPECT_TRUE(log.Contains("unhandled input: (Record) -> (!caller), from (io_probe,source)"));
		EXPECT_TRUE(log.Contains("Removing from action list: (io_probe,source) -> (target,Record)"));
	}
	// Six connections were made. The one limited to two firings removed itself on the second,
	// while "!caller" stays connected although nobody receives it.
	EXPECT_EQ(source->m_OnEvent.CountActions(), 5);

	std::vector<std::string> records = Records();
	ASSERT_GE(records.size(), 5u);
	// New actions go to the head of the list, so those without delay arrive in reverse order of
	// their keys. The sixth leaves no record, and "plain" comes last because it waits half a
	// second.
	std::vector<std::string> first(records.begin(), records.begin() + 5);
	EXPECT_EQ(first, (std::vector<std::string>{
						 "other.Record(byclass) from source by player_stand_in",
						 "source.Record(self) from source by player_stand_in",
						 "player_stand_in.Record(activator) from source by player_stand_in",
						 "target.Record(twice) from source by player_stand_in",
						 "target.Record(plain) from source by player_stand_in",
					 }));
	int twice = 0;
	for (const std::string& r : Records())
		twice += r.find("(twice)") != std::string::npos;
	EXPECT_EQ(twice, 2);
	// Over three firings "plain", "activator", "self" and "byclass" arrive three times each and
	// "twice" two times: 4 * 3 + 2 = 14.
	EXPECT_EQ(Records().size(), 14u);
}

// Each sending action's ID tells the senders apart: a later value from the
// same connection replaces its entry, a new sender goes first.
TEST_F(IoTest, ValuesByOutputIDKeepTheLatestValuePerSender)
{
	CIoProbe* first = CreateProbe("first");
	CIoProbe* second = CreateProbe("second");
	CIoProbe* sink = CreateProbe("sink");
	ASSERT_TRUE(first && second && sink);
	first->KeyValue("OnEvent", "sink,Number");
	second->KeyValue("OnEvent", "sink,Number");
	// The stamp of the sending action is what the input receives as nOutputID, so it is also the
	// key to look for in the sink.
	const int firstID = first->m_OnEvent.GetActionList()->m_iIDStamp;
	const int secondID = second->m_OnEvent.GetActionList()->m_iIDStamp;
	ASSERT_NE(firstID, secondID);

	variant_t value;
	for (auto send : {std::make_pair(first, 5), std::make_pair(second, 7), std::make_pair(first, 9)})
	{
		value.SetInt(send.second);
		send.first->m_OnEvent.FireOutput(value, send.first, send.first);
		// Delivering each value before the next is sent keeps the order of arrival plain: 5, then
		// 7, then 9.
		RunTicks(1);
	}

	std::vector<std::pair<int, int>> entries;
	for (const CValuesByOutputID::Entry* e = sink->m_numbers.Head(); e; e = e->next)
		entries.emplace_back(e->outputID, e->value.Int());
	// The 5 makes an entry for the first sender, the 7 goes in front of it, and the 9 overwrites
	// the 5 where it stands. The list is therefore 7, 9 although 9 arrived last.
	EXPECT_EQ(entries, (std::vector<std::pair<int, int>>{{secondID, 7}, {firstID, 9}}));
	sink->m_numbers.RemoveAll();
	EXPECT_EQ(sink->m_numbers.Head(), nullptr);
}

TEST_F(IoTest, ExtraDelaySkipsActionsWithAParameter)
{
	CIoProbe* source = CreateProbe("source");
	CIoProbe* target = CreateProbe("target");
	ASSERT_TRUE(source && target);
	source->KeyValue("OnEvent", "target,Record,,1");
	source->KeyValue("OnEvent#1", "target,Record,param,1");
	variant_t value;
	value.SetString(AllocPooledString("fired"));
	float start = g_engineGlobals->curtime;
	// The extra 2 s is added only to the action that has no parameter of its own. That one falls
	// due after 1 + 2 = 3 s and carries "fired", while the other keeps its 1 s and its own
	// "param".
	source->m_OnEvent.FireOutput(value, nullptr, source, 2.0f);
	// MaxDelay looks at the delays written in the actions, so the extra delay of one firing does
	// not show in it.
	EXPECT_FLOAT_EQ(source->m_OnEvent.MaxDelay(), 1.0f);
	// At 1.5 s only the action with its own parameter is due. The further 2 s bring the clock to
	// about 3.5 s, past the other one.
	RunSeconds(1.5f);
	EXPECT_EQ(Records(), (std::vector<std::string>{"target.Record(param) from source by -"}));
	RunSeconds(2.0f);
	ASSERT_EQ(Records().size(), 2u);
	EXPECT_EQ(Records()[1], "target.Record(fired) from source by -");
	EXPECT_GE(g_engineGlobals->curtime - start, 3.0f);
}

TEST_F(IoTest, EqualTimesKeepQueueOrderAndZeroDelayRunsInTheSameServicing)
{
	CIoProbe* a = CreateProbe("a");
	ASSERT_TRUE(a);
	variant_t one, two;
	one.SetString(AllocPooledString("1"));
	two.SetString(AllocPooledString("2"));
	g_EventQueue.AddEvent("a", "Record", one, 0.0f, nullptr, nullptr);
	g_EventQueue.AddEvent("a", "Record", two, 0.0f, nullptr, nullptr);
	// Queued during a delivery with no delay: delivered in that same servicing.
	a->KeyValue("OnEvent", "a,Record,chained");
	// This event sits behind the two records. Its delivery fires OnUser1, whose action is queued
	// without delay and must still arrive in the same tick. OnUser1 can be connected after the
	// event is queued, because its actions are looked up only when it fires.
	g_EventQueue.AddEvent("a", "FireUser1", variant_t(), 0.0f, nullptr, nullptr);
	a->KeyValue("OnUser1", "a,Record,user1");
	RunTicks(1);
	EXPECT_EQ(Records(), (std::vector<std::string>{"a.Record(1) from - by -", "a.Record(2) from - by -",
												   "a.Record(user1) from a by -"}));
}

TEST_F(IoTest, AcceptInputTakesTheMostDerivedRowOfTheName)
{
	auto* shadow = static_cast<CIoProbeShadow*>(CreateProbe("shadow", "io_probe_shadow"));
	auto* bare = static_cast<CIoProbeBare*>(CreateProbe("bare", "io_probe_bare"));
	ASSERT_TRUE(shadow && bare);
	variant_t seven;
	seven.SetInt(7);
	EXPECT_TRUE(shadow->AcceptInput("number", nullptr, nullptr, seven, 0));
	EXPECT_EQ(shadow->m_shadowed, std::vector<int>{7});
	EXPECT_EQ(shadow->m_numbers.Head(), nullptr) << "the base's row of the same name is not reached";
	EXPECT_TRUE(shadow->AcceptInput("RECORD", nullptr, nullptr, variant_t(), 0)); // the base's rows still answer
	EXPECT_TRUE(bare->AcceptInput("Number", nullptr, nullptr, seven, 0));
	EXPECT_NE(bare->m_numbers.Head(), nullptr) << "an empty table passes every name to its base";
	// The whole name must match, so neither a shortened nor a lengthened "Number" finds the row.
	EXPECT_FALSE(bare->AcceptInput("Numbe", nullptr, nullptr, seven, 0));
	EXPECT_FALSE(bare->AcceptInput("Number2", nullptr, nullptr, seven, 0));
}

TEST_F(IoTest, AcceptInputFindsConvertsAndWritesKeyedFields)
{
	CIoProbe* probe = CreateProbe("probe");
	ASSERT_TRUE(probe);
	qv::LogCapture log;
	variant_t text;
	text.SetString(AllocPooledString("42"));
	EXPECT_TRUE(probe->AcceptInput("number", nullptr, nullptr, text, 0));  // any case, converted
	EXPECT_TRUE(probe->AcceptInput("TeamNum", nullptr, nullptr, text, 0)); // no handler: the key field
	EXPECT_EQ(probe->m_iInitialTeamNum, 42);
	EXPECT_TRUE(probe->AcceptInput("Record", nullptr, nullptr, variant_t(), 0)); // void to string: no warning
	EXPECT_EQ(log.Warnings(), "");

	variant_t vec;
	vec.SetVector3D(Vector(1, 2, 3));
	// A vector cannot become an integer, so the handler is not run and the call answers false. The
	// caller is null, which the message prints as <null>.
	EXPECT_FALSE(probe->AcceptInput("Number", nullptr, nullptr, vec, 0));
	EXPECT_TRUE(log.Contains(
		"!! ERROR: bad input/output link:\n!! io_probe(probe,Number) doesn't match type from <null>(<null>)"));
	EXPECT_FALSE(probe->AcceptInput("NoSuchInput", nullptr, nullptr, variant_t(), 0));
	EXPECT_TRUE(log.Contains("unhandled input: (NoSuchInput) -> (io_probe,probe)"));

	struct
	{
		int value;
		int alpha;
	} alphas[] = {{300, 255}, {-5, 0}, {128, 128}};
	// The Alpha input clamps to 0 through 255, unlike the text conversion to a colour, where 300
	// wraps round to 44. The last row matters beyond this loop: it leaves alpha at 128 for the
	// colour check below.
	for (const auto& c : alphas)
	{
		variant_t v;
		v.SetInt(c.value);
		probe->AcceptInput("Alpha", nullptr, nullptr, v, 0);
		EXPECT_EQ(probe->m_clrRender.a, c.alpha) << c.value;
	}
	variant_t colour;
	colour.SetString(AllocPooledString("1 2 3"));
	probe->AcceptInput("Color", nullptr, nullptr, colour, 0);
	// Only red, green and blue are taken. The conversion from three numbers yields an alpha of
	// 255, yet the entity keeps the 128 set before.
	EXPECT_EQ(probe->m_clrRender, (color32{1, 2, 3, 128}));
}

TEST_F(IoTest, DispatchEffectSendsTheNamedEffectFromTheEntity)
{
	CIoProbe* probe = CreateProbe("probe");
	ASSERT_TRUE(probe);
	DispatchSpawn(probe);
	UTIL_SetOrigin(probe, Vector(10, 20, 30));
	// Drops the effect lines written so far, such as any from spawning, so that the count below
	// covers only the three inputs.
	ClearEffectLines();
	const char* values[] = {"2Explosion", "", "42"};
	for (const char* value : values)
	{
		variant_t name;
		name.SetString(AllocPooledString(value));
		// The input answers true for each of the three values, because it was found and handled,
		// whether or not an effect is sent.
		EXPECT_TRUE(probe->AcceptInput("DispatchEffect", nullptr, nullptr, name, 0)) << value;
	}
	// The digits are skipped; nothing is left of the last two.
	const std::vector<std::string> lines = TempEntLines();
	ASSERT_EQ(lines.size(), 1u);
	const std::string& line = lines[0];
	EXPECT_EQ(line.rfind("effect Explosion ", 0), 0u) << line;
	EXPECT_NEAR(TempEntValue(line, "m_EffectData.m_vOrigin[0]"), 10.0f, 0.25f) << line;
	EXPECT_NEAR(TempEntValue(line, "m_EffectData.m_vOrigin[1]"), 20.0f, 0.25f) << line;
	EXPECT_NEAR(TempEntValue(line, "m_EffectData.m_vOrigin[2]"), 30.0f, 0.25f) << line;
	// The probe was not turned, and zero angles face along +x, so the first part of the normal is
	// 1.
	EXPECT_NEAR(TempEntValue(line, "m_EffectData.m_vNormal", 0), 1.0f, 0.01f) << "along the entity's facing: " << line;
	EXPECT_NE(line.find(" m_EffectData.m_nEntIndex=" + std::to_string(probe->entindex()) + " "), std::string::npos)
		<< line;
}

TEST_F(IoTest, AddOutputWiresAConnectionAtRunTime)
{
	CIoProbe* probe = CreateProbe("probe");
	CIoProbe* target = CreateProbe("target");
	ASSERT_TRUE(probe && target);
	variant_t text;
	// The first space parts the output's name from the connection, and the colons take the place
	// of the commas used in map keys.
	text.SetString(AllocPooledString("OnEvent target:Record:added:0:-1"));
	probe->AcceptInput("AddOutput", nullptr, nullptr, text, 0);
	ASSERT_EQ(probe->m_OnEvent.CountActions(), 1);
	CEventAction* action = probe->m_OnEvent.GetActionList();
	// Parsing the same connection in its comma form gives the fields to compare with, so the test
	// checks that the two spellings mean the same.
	CEventAction reference("target,Record,added,0,-1");
	EXPECT_EQ(action->m_iTarget, reference.m_iTarget);
	EXPECT_EQ(action->m_iTargetInput, reference.m_iTargetInput);
	EXPECT_EQ(action->m_iParameter, reference.m_iParameter);
	EXPECT_EQ(action->m_nTimesToFire, -1);
	probe->m_OnEvent.FireOutput(nullptr, probe);
	RunTicks(1);
	EXPECT_EQ(Records(), (std::vector<std::string>{"target.Record(added) from probe by -"}));

	qv::LogCapture log;
	// Without a space there is no telling the output from the connection, so the input warns and
	// adds nothing. The count stays at the one action wired above.
	text.SetString(AllocPooledString("NoSpaceHere"));
	probe->AcceptInput("AddOutput", nullptr, nullptr, text, 0);
	EXPECT_TRUE(log.Contains("AddOutput input fired with bad string."));
	EXPECT_EQ(probe->m_OnEvent.CountActions(), 1);
}

TEST_F(IoTest, EntPauseAndEntStepDeliverCountedEvents)
{
	CIoProbe* probe = CreateProbe("probe");
	ASSERT_TRUE(probe);
	for (int i = 0; i < 6; ++i)
	{
		variant_t v;
		v.SetInt(i);
		g_EventQueue.AddEvent("probe", "Number", v, 0.0f, nullptr, nullptr);
	}
	// The step count starts at 1: the first servicing after the first pause still delivers one.
	HostConsole().AddText("ent_pause\n");
	HostConsole().Execute();
	// Two ticks, but the single step is used up in the first of them, so only event 0 arrives.
	RunTicks(2);
	EXPECT_EQ(Records(), (std::vector<std::string>{"probe.Number 0"}));
	HostConsole().AddText("ent_step 3\n");
	HostConsole().Execute();
	RunTicks(3);
	// One event from before plus the three steps makes four. The steps are counted in events and
	// not in ticks.
	EXPECT_EQ(Records().size(), 4u);
	HostConsole().AddText("ent_pause\n");
	HostConsole().Execute();
	RunTicks(1);
	// The second ent_pause switches the pause off again, and one ordinary tick delivers the two
	// events that are left.
	EXPECT_EQ(Records().size(), 6u);
	EXPECT_EQ(g_EventQueue.NumEvents(), 0);
}

TEST_F(IoTest, EntFireIsAPlayersCommandQueuedByNameWithWholeSecondDelay)
{
	CIoProbe* probe = CreateProbe("probe");
	ASSERT_TRUE(probe);
	// The server's own console has no player to issue it: nothing is queued.
	HostConsole().AddText("ent_fire probe Record hello 1.5\n");
	HostConsole().Execute();
	EXPECT_EQ(g_EventQueue.NumEvents(), 0);

	ASSERT_TRUE(TestHost().Clients().Connect(1, "Firer"));
	CBaseEntity* player = CBaseEntity::FromEdictIndex(1);
	ASSERT_NE(player, nullptr);
	player->SetName(AllocPooledString("Firer"));
	// Through "cmd" the same line is issued as the connected player's command, which gives
	// ent_fire the player it needs.
	HostConsole().AddText("cmd ent_fire probe Record hello 1.5\n");
	HostConsole().Execute();
	// The delay of 1.5 is read as a whole number, 1. Nothing may arrive by 0.9 s, and the event
	// must be there by 1.1 s, well before 1.5 s.
	RunSeconds(0.9f);
	EXPECT_TRUE(Records().empty());
	RunSeconds(0.2f);
	EXPECT_EQ(Records(), (std::vector<std::string>{"probe.Record(hello) from Firer by Firer"}))
		<< "the player is activator and caller";
	TestHost().Clients().Disconnect(1, "done");
}

TEST_F(IoTest, NoEventOutlivesItsLevel)
{
	// The events a level leaves waiting name its strings, which go with it: a level started
	// without a world (which empties the queue as it spawns) must not meet them.
	CIoProbe* probe = CreateProbe("probe");
	ASSERT_TRUE(probe);
	variant_t value;
	g_EventQueue.AddEvent("probe", "Record", value, 10.0f, nullptr, nullptr);
	// One event finds its target by name and the other holds the entity itself. Both are due in 10
	// s, so neither can have been delivered before the level ends.
	g_EventQueue.AddEventForEntity(probe, "Record", 10.0f, nullptr, nullptr);
	ASSERT_EQ(g_EventQueue.NumEvents(), 2);
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
	}
	EXPECT_EQ(g_EventQueue.NumEvents(), 0);
	// The test ended its own level, so the base set-up runs once more to give TearDown a level
	// again.
	EntityLevelTest::SetUp();
}

namespace
{
// Asks ent_fire for its suggestions as the console would, with the command's name included in the
// text. A missing command or one without completion gives a count of -1, so the loop does not run
// and the answer is an empty list.
std::vector<std::string> Complete(const char* partial)
{
	ConCommand* command = static_cast<ConCommand*>(HostCvar().FindCommandBase("ent_fire"));
	char items[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH];
	int count = command && command->CanAutoComplete() ? command->AutoCompleteSuggest(partial, items) : -1;
	std::vector<std::string> out;
	for (int i = 0; i < count; ++i)
		out.push_back(items[i]);
	return out;
}
} // namespace

TEST_F(IoTest, EntFireCompletesTargetNamesThenTheirInputs)
{
	for (const char* name : {"Alpha", "alpha", "alphabet", "beta"})
		ASSERT_TRUE(CreateProbe(name));
	ASSERT_NE(g_gameRules, nullptr) << "the level installs its rules";
	// The rules are taken away for one call and put back at once. The check in between is an
	// EXPECT, because an ASSERT would return early and leave the pointer null.
	CGameRules* rules = g_gameRules;
	g_gameRules = nullptr;
	EXPECT_TRUE(Complete("ent_fire al").empty()) << "nothing while there are no game rules";
	g_gameRules = rules;

	std::vector<std::string> names = Complete("ent_fire AL");
	std::vector<std::string> inputs = Complete("ent_fire Alpha ");

	std::sort(names.begin(), names.end());
	// "Alpha" and "alpha" differ only in case and are offered once, in lower case. "AL" finds them
	// although it was typed in capitals, and "beta" does not begin that way.
	EXPECT_EQ(names, (std::vector<std::string>{"ent_fire alpha", "ent_fire alphabet"}));
	auto has = [&](const char* s) { return std::find(inputs.begin(), inputs.end(), s) != inputs.end(); };
	EXPECT_TRUE(has("ent_fire Alpha record"));        // the class's own input
	EXPECT_TRUE(has("ent_fire Alpha killhierarchy")); // and the base entity's
	EXPECT_FALSE(has("ent_fire Alpha teamnum")) << "inputs that are saved key fields are not offered";
	std::vector<std::string> unique = inputs;
	std::sort(unique.begin(), unique.end());
	// Sorting puts equal entries side by side, so std::unique answers the end of the list only if
	// no input was offered twice.
	EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end());
}

// I/O messages of entities marked with "ent_messages" become timed text
// over them, drawn through the overlay while they live.
TEST_F(IoTest, MessagesBecomeTimedDebugTextThatFadesAndExpires)
{
	CIoProbe* source = CreateProbe("source");
	CIoProbe* sink = CreateProbe("sink");
	ASSERT_TRUE(source && sink);
	// Both ends are marked because each entity draws its own text: the sender shows what it sent
	// and the receiver what it got.
	source->m_debugOverlays |= 0x10;
	sink->m_debugOverlays |= 0x10;
	source->KeyValue("OnEvent", "sink,Number,4,2");
	const float start = g_engineGlobals->curtime;
	// Places the clock at 0.7 s past a whole second, so that the moment of making and the whole
	// second it is counted from can be told apart.
	const float made = static_cast<float>(static_cast<int>(start)) + 0.7f;
	g_engineGlobals->curtime = made;
	source->m_OnEvent.FireOutput(source, source);
	// The action waits 2 s, so this also delivers it and gives the sink its own text for the
	// checks further down.
	RunSeconds(3.5f);

	std::vector<std::string>& log = TestHost().DebugOverlay().m_log;
	// Empties the overlay's log, sets the clock to the given time and draws. The log is returned
	// as a copy, so lines from one drawing outlast the next one's clearing. The clock stays where
	// it was set.
	auto drawn = [&](CBaseEntity* entity, float now)
	{
		log.clear();
		g_engineGlobals->curtime = now;
		entity->DrawTimedDebugText();
		return log;
	};
	char sent[128];
	snprintf(sent, sizeof(sent), "%3.1f  (Number) --> (sink),2.0) \n", static_cast<double>(made));
	const std::string prefix = "entitytext " + std::to_string(source->entindex()) + " ";
	// Age counts from the whole second, so even at the moment of making the text is 0.7 s old: 0.7
	// / 10 * 255 is 17.85, cut to 17, which leaves an alpha of 255 - 17 = 238.
	std::vector<std::string> lines = drawn(source, made);
	// 0.7 s into its 10 s: faded by 17 of 255.
	EXPECT_EQ(lines, (std::vector<std::string>{prefix + "line 0 rgba 255 255 255 255 0 [source]",
											   prefix + "line 1 rgba 255 205 205 238 0 " + sent}));
	// Made at x.7 for 10 s: from whole second x to x + 10, fading on the way.
	const float second = static_cast<float>(static_cast<int>(start));
	lines = drawn(source, second + 5.0f);
	ASSERT_EQ(lines.size(), 2u);
	// Half of its life is over: 5 / 10 * 255 is 127.5, cut to 127, and 255 - 127 = 128.
	EXPECT_NE(lines[1].find("rgba 185 145 145 128 0"), std::string::npos) << lines[1];
	SetIoPaused(true);
	lines = drawn(source, second + 30.0f);
	ASSERT_EQ(lines.size(), 2u) << "paused text neither fades nor expires";
	EXPECT_NE(lines[1].find("rgba 255 205 205 255 0"), std::string::npos) << lines[1];
	SetIoPaused(false);
	// The drawing at 30 s did not remove the text, because the pause was on. With the pause off it
	// is still there at exactly 10 s, since it goes only after its end has passed.
	EXPECT_EQ(drawn(source, second + 10.0f).size(), 2u);
	EXPECT_EQ(drawn(source, second + 10.5f).size(), 1u) << "gone once the time passes its end";
	// Setting the clock back does not bring the text back: the drawing at 10.5 s took it off the
	// list, and only the name line remains.
	EXPECT_EQ(drawn(source, second + 5.0f).size(), 1u);

	// The receiver's text names the value and the caller.
	lines = drawn(sink, g_engineGlobals->curtime);
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_NE(lines[1].find("  (Number,4) <-- (source)\n"), std::string::npos) << lines[1];

	// More than ten texts: the oldest beyond line 10 go at the next drawing.
	for (int i = 0; i < 12; ++i)
		sink->AddTimedDebugText(("note " + std::to_string(i)).c_str(), 100);
	lines = drawn(sink, g_engineGlobals->curtime);
	EXPECT_EQ(lines.size(), 11u);
	EXPECT_NE(lines[1].find("note 11"), std::string::npos);
	EXPECT_EQ(drawn(sink, g_engineGlobals->curtime).size(), 11u);
	// The log belongs to the host and not to this test, so it is not left filled for whoever reads
	// it next.
	log.clear();
}

TEST_F(IoTest, RunawayZeroDelayChainEndsTheFrameAndWarnsOnce)
{
	CIoProbe* probe = CreateProbe("probe");
	ASSERT_TRUE(probe);
	g_EventQueue.AddEventForEntity(probe, "Requeue", 0.0f, nullptr, nullptr);
	qv::LogCapture log;
	// Lowered after the log capture has begun: the warning about the chain must come through at
	// developer level 0 too.
	SetDeveloperLevel(0);
	RunTicks(1);
	int afterOne = probe->m_requeues;
	// The exact limit is not checked here, only that many links of the chain ran in one tick
	// before the frame was ended.
	EXPECT_GT(afterOne, 100);
	RunTicks(1);
	EXPECT_GT(probe->m_requeues, afterOne); // the chain goes on next frame
	size_t first = log.Warnings().find("chained events");
	ASSERT_NE(first, std::string::npos);
	// Both ticks ran into the limit, yet the warning may stand in the log only once. The second
	// search starts just past the first find.
	EXPECT_EQ(log.Warnings().find("chained events", first + 1), std::string::npos);
	// One event of the chain is still waiting after each frame, so it has to be cancelled or it
	// would go on in the next one.
	g_EventQueue.CancelEventsForTarget(probe, "");
	EXPECT_FALSE(g_EventQueue.HasPendingEvent(probe));
}

TEST_F(IoTest, AnInputThatCancelsItsOwnEventFreesItOnce)
{
	CIoProbe* probe = CreateProbe("probe");
	ASSERT_TRUE(probe);
	// The probe is both target and caller of both events, so each of the two cancels in
	// InputCancelMine matches them, including the event being delivered at that moment.
	g_EventQueue.AddEventForEntity(probe, "CancelMine", 0.0f, nullptr, probe);
	g_EventQueue.AddEventForEntity(probe, "Record", 5.0f, nullptr, probe);
	// The input name is matched by its beginning, so "Rec" finds the waiting "Record".
	EXPECT_TRUE(g_EventQueue.HasPendingEvent(probe, "Rec"));
	EXPECT_FALSE(g_EventQueue.HasPendingEvent(probe, "rec")); // prefixes are case-sensitive
	RunTicks(1);
	EXPECT_EQ(EntityEvents().back(), "probe.CancelMine");
	EXPECT_EQ(g_EventQueue.NumEvents(), 0);
}

TEST_F(IoTest, KillAndKillHierarchyRemoveThroughTheDeleteList)
{
	CIoProbe* parent = CreateProbe("parent");
	CIoProbe* child = CreateProbe("child");
	CIoProbe* lone = CreateProbe("lone");
	ASSERT_TRUE(parent && child && lone);
	child->SetParent(parent);
	// The entities are deleted during the tick, after which the plain pointers must not be used.
	// The handles turn null instead and so can be asked.
	EHANDLE hParent(parent), hChild(child), hLone(lone);
	g_EventQueue.AddEvent("parent", "KillHierarchy", variant_t(), 0.0f, nullptr, nullptr);
	g_EventQueue.AddEvent("lone", "kill", variant_t(), 0.0f, nullptr, nullptr);
	RunTicks(1);
	EXPECT_EQ(hParent.Get(), nullptr);
	EXPECT_EQ(hChild.Get(), nullptr);
	EXPECT_EQ(hLone.Get(), nullptr);
}

// --- save forms -------------------------------------------------------------------------

TEST(SaveForms, OutputReversesItsActionOrderAndKeepsItsValueThroughSaveAndRestore)
{
	COutputEvent saved;
	saved.AddActionFromText("first,Open,,1,3");
	saved.AddActionFromText("second,Close,p,2");
	saved.m_Value.SetInt(7);
	// Describes the output as a custom field by hand, so the save operations can be called
	// directly without an entity or its data table.
	fielddesc_t field = {FIELD_CUSTOM,
						 "m_OnEvent",
						 0,
						 0,
						 1,
						 FDESC_SAVE | FDESC_OUTPUT,
						 "OnEvent",
						 GetEventsSaveDataOps(),
						 nullptr,
						 nullptr,
						 0,
						 nullptr,
						 0,
						 0.0f};
	// The output stands alone here, so it serves both as the field and as the object that owns it.
	SaveRestoreFieldInfo_t out = {&saved, &saved, &field};
	ASSERT_FALSE(GetEventsSaveDataOps()->IsEmpty(out));

	CRecordingSaveRestore buffer;
	GetEventsSaveDataOps()->Save(out, &buffer);

	COutputEvent restored;
	SaveRestoreFieldInfo_t in = {&restored, &restored, &field};
	GetEventsSaveDataOps()->Restore(in, &buffer);
	// Saved head first (second, first), each read pushed at the head: first, second.
	ASSERT_EQ(restored.CountActions(), 2);
	EXPECT_STREQ(STRING(restored.GetActionList()->m_iTarget), "first");
	EXPECT_EQ(restored.GetActionList()->m_nTimesToFire, 3);
	// "first" was second in the saved list, hence m_pNext. The stamp has to survive a restore
	// because receivers file values under it.
	EXPECT_EQ(restored.GetActionList()->m_iIDStamp, saved.GetActionList()->m_pNext->m_iIDStamp);
	EXPECT_STREQ(STRING(restored.GetActionList()->m_pNext->m_iTarget), "second");
	EXPECT_STREQ(STRING(restored.GetActionList()->m_pNext->m_iParameter), "p");
	EXPECT_EQ(restored.m_Value.Int(), 7);

	COutputEvent empty;
	SaveRestoreFieldInfo_t none = {&empty, &empty, &field};
	EXPECT_TRUE(GetEventsSaveDataOps()->IsEmpty(none));
	// Parse takes the same text as a map key and adds the action to the output, which until then
	// counted as empty.
	EXPECT_TRUE(GetEventsSaveDataOps()->Parse(none, "t,In"));
	EXPECT_EQ(empty.CountActions(), 1);
}

TEST(SaveForms, VariantsOfEverySavedTypeComeBack)
{
	std::vector<variant_t> values(6);
	values[0].SetFloat(1.5f);
	values[1].SetString(AllocPooledString("text"));
	values[2].SetVector3D(Vector(1, 2, 3));
	values[3].SetInt(-9);
	values[4].SetBool(true);
	values[5].SetColor32(1, 2, 3, 4);
	fielddesc_t field = {FIELD_CUSTOM, "m_Value", 0, 0,       1, FDESC_SAVE, nullptr, GetVariantSaveDataOps(),
						 nullptr,      nullptr,   0, nullptr, 0, 0.0f};
	// Each value gets a buffer of its own, so one that is written or read wrongly cannot shift the
	// values after it.
	for (variant_t& v : values)
	{
		CRecordingSaveRestore buffer;
		SaveRestoreFieldInfo_t out = {&v, &v, &field};
		GetVariantSaveDataOps()->Save(out, &buffer);
		variant_t back;
		SaveRestoreFieldInfo_t in = {&back, &back, &field};
		GetVariantSaveDataOps()->Restore(in, &buffer);
		EXPECT_EQ(back.FieldType(), v.FieldType());
		EXPECT_STREQ(std::string(back.ToString()).c_str(), std::string(v.ToString()).c_str());
	}
	qv::LogCapture log;
	variant_t bad;
	int16_t s = 1;
	// A variant can hold a short, but the save operations do not cover that type and report it.
	bad.Set(FIELD_SHORT, &s);
	CRecordingSaveRestore buffer;
	SaveRestoreFieldInfo_t out = {&bad, &bad, &field};
	GetVariantSaveDataOps()->Save(out, &buffer);
	EXPECT_TRUE(log.Contains("Bad type 7 in saved variant_t"));
	variant_t voidValue;
	SaveRestoreFieldInfo_t empty = {&voidValue, &voidValue, &field};
	EXPECT_TRUE(GetVariantSaveDataOps()->IsEmpty(empty));
}

TEST_F(IoTest, QueueSaveAndRestoreKeepsFireTimesAndOrder)
{
	CIoProbe* probe = CreateProbe("probe");
	ASSERT_TRUE(probe);
	variant_t one, two;
	one.SetString(AllocPooledString("1"));
	two.SetString(AllocPooledString("2"));
	// One event is queued by name and one by entity, both due at the same time, so the restore has
	// to keep both forms of target as well as their order.
	g_EventQueue.AddEvent("probe", "Record", one, 0.5f, nullptr, probe);
	g_EventQueue.AddEventForEntity(probe, "Record", two, 0.5f, nullptr, probe);
	CRecordingSaveRestore buffer;
	g_EventQueue.Save(buffer);
	// Emptying the queue first shows that the two events found afterwards come from the buffer.
	g_EventQueue.Clear();
	EXPECT_EQ(g_EventQueue.NumEvents(), 0);
	g_EventQueue.Restore(buffer);
	EXPECT_EQ(g_EventQueue.NumEvents(), 2);
	EXPECT_TRUE(g_EventQueue.HasPendingEvent(probe, "Rec"));
	RunSeconds(0.6f);
	EXPECT_EQ(Records(),
			  (std::vector<std::string>{"probe.Record(1) from probe by -", "probe.Record(2) from probe by -"}));
}

// --- queue order and cost -------------------------------------------------------------

// Random delays (ties, zero, not a number) by name and by handle, with some
// events cancelled: delivery follows fire time, then the order of queueing.
TEST_F(IoTest, DeliveryFollowsFireTimeThenQueueingOrder)
{
	CIoProbe* a = CreateProbe("a");
	CIoProbe* caller = CreateProbe("caller");
	ASSERT_TRUE(a && caller);
	// Two entries are special: "not a number" counts as no delay, and -0.2 gives a fire time
	// before now, so those events go ahead of the ones without delay.
	const float delays[] = {0.0f, 0.05f, 0.1f, 0.1f, 0.25f, 0.5f, std::nanf(""), 0.015f, -0.2f};
	struct Queued
	{
		float fireTime;
		int id;
		bool byCaller;
	};
	std::vector<Queued> expected;
	// The fixed seed gives the same sequence on each run, so a failure can be repeated.
	std::mt19937 rng(77);
	const float now = g_engineGlobals->curtime;
	for (int id = 0; id < 400; ++id)
	{
		float delay = delays[rng() % (sizeof(delays) / sizeof(delays[0]))];
		bool byCaller = rng() % 4 == 0;
		variant_t value;
		value.SetString(AllocPooledString(std::to_string(id).c_str()));
		if (rng() % 2)
			g_EventQueue.AddEvent("a", "Record", value, delay, nullptr, byCaller ? caller : nullptr);
		else
			g_EventQueue.AddEventForEntity(a, "Record", value, delay, nullptr, byCaller ? caller : nullptr);
		// The expected time follows the queue's rule. Not a number must be replaced here, because
		// comparing it would leave the sort below without a valid order.
		expected.push_back({std::isnan(delay) ? now : now + delay, id, byCaller});
		// This happens after ids 96, 193, 290 and 387. Events the caller queues later are not
		// touched, so those from 388 on stay in the expected list.
		if (id % 97 == 96) // cancels what the caller queued so far
		{
			g_EventQueue.CancelEventsFromCaller(caller);
			expected.erase(std::remove_if(expected.begin(), expected.end(), [](const Queued& q) { return q.byCaller; }),
						   expected.end());
		}
	}
	// The list is in the order of queueing, and a stable sort keeps that order among equal fire
	// times, which is the rule under test.
	std::stable_sort(expected.begin(), expected.end(),
					 [](const Queued& x, const Queued& y) { return x.fireTime < y.fireTime; });
	std::vector<std::string> want;
	for (const Queued& q : expected)
		want.push_back("a.Record(" + std::to_string(q.id) + ") from " + (q.byCaller ? "caller" : "-") + " by -");
	SetDeveloperLevel(0);
	// The longest delay is 0.5 s, so 0.6 s is enough to deliver what was not cancelled.
	RunSeconds(0.6f);
	EXPECT_EQ(Records(), want);
}

// Times only the queueing. No tick runs meanwhile, so the events stay in the queue until the
// caller clears it.
double SecondsToQueue(int count, float delay)
{
	variant_t value;
	auto start = std::chrono::steady_clock::now();
	for (int i = 0; i < count; ++i)
		g_EventQueue.AddEvent("nobody", "Use", value, delay, nullptr, nullptr);
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(IoTest, QueueingCostDoesNotGrowWithTheEventsDueLater)
{
	// Both start far above any real time and keep the fastest of three rounds, which takes out
	// most of the noise of a busy machine.
	double alone = 1e9, behind = 1e9;
	for (int round = 0; round < 3; ++round)
	{
		g_EventQueue.Clear();
		alone = std::min(alone, SecondsToQueue(20000, 0.0f));
		g_EventQueue.Clear();
		// Seven batches of 15,000 events, due between 100 and 106 s, make the 105,000 that the
		// next 20,000 must be queued ahead of.
		for (int i = 0; i < 7; ++i)
			SecondsToQueue(15000, 100.0f + static_cast<float>(i));
		behind = std::min(behind, SecondsToQueue(20000, 0.0f));
	}
	g_EventQueue.Clear();
	EXPECT_LT(behind, alone * 5) << alone << " s alone, " << behind << " s behind 105,000 later events";
}

// A relay that fires itself at once and, half a second later, once more: each
// frame stops at the chained-event cap and leaves 8,192 events waiting, which
// must not make the next frame's queueing slower.
TEST_F(IoTest, SelfFiringRelayMapCostsTheSameEveryFrame)
{
	TestHost().EndLevel();
	ASSERT_TRUE(TestHost().StartLevel("tests/runaway_relay")) << TestHost().LastError();
	SetDeveloperLevel(0);
	qv::LogCapture quiet;
	g_EventQueue.AddEvent("relay", "FireUser1", variant_t(), 0.0f, nullptr, nullptr, 0);

	// Past half a second the delayed events come due as fast as they are queued.
	const int ticksPerHalfSecond = static_cast<int>(std::ceil(0.5f / g_engineGlobals->interval_per_tick));
	// With ticks of 0.015 s, for example, half a second is 33.3 ticks, rounded up to 34, so 40
	// run. The last frames measured then lie past the point where the waiting events stop growing.
	const int ticks = ticksPerHalfSecond + 6;
	std::vector<double> seconds;
	int mostWaiting = 0;
	for (int tick = 0; tick < ticks; ++tick)
	{
		auto start = std::chrono::steady_clock::now();
		RunTicks(1);
		seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
		mostWaiting = std::max(mostWaiting, g_EventQueue.NumEvents());
	}
	// Each frame delivers the cap and one more (the event left over from the frame before).
	EXPECT_GE(mostWaiting, ticksPerHalfSecond * 8193);
	// The lower bound is half a second of frames at 8,193 events each; the upper bound allows one
	// more frame and the single event left over. With 34 ticks that is 278,562 to 286,756.
	EXPECT_LE(mostWaiting, (ticksPerHalfSecond + 1) * 8193 + 1);
	// The fastest of three frames at each end, and a wide margin: a queue whose cost grew with the
	// waiting events would be some thirty times slower at the end, while a busy machine only adds noise.
	const double first = std::min({seconds[0], seconds[1], seconds[2]});
	const double last = std::min({seconds[ticks - 3], seconds[ticks - 2], seconds[ticks - 1]});
	EXPECT_LT(last, first * 8) << "first frames " << first << " s, last " << last << " s";
	g_EventQueue.Clear();
}

// --- the index of names -----------------------------------------------------------------

// The name search as a walk through the whole list, as it was before the index.
std::vector<CBaseEntity*> WalkByName(CBaseEntity* start, const char* name)
{
	std::vector<CBaseEntity*> found;
	// A start entity that is no longer in the list has no place to go on from, so the walk finds
	// nothing. The indexed search must answer the same.
	if (start && !start->GetRefHandle().IsValid())
		return found;
	for (CBaseEntity* e = gEntList.NextEnt(start); e; e = gEntList.NextEnt(e))
	{
		if (e->GetEntityName() && e->NameMatches(name))
			found.push_back(e);
	}
	return found;
}

std::vector<CBaseEntity*> SearchByName(CBaseEntity* start, const char* name)
{
	// Continues from each entity found, as game code does, so the order of the matches is compared
	// as well as the set.
	std::vector<CBaseEntity*> found;
	for (CBaseEntity* e = gEntList.FindEntityByName(start, name); e; e = gEntList.FindEntityByName(e, name))
		found.push_back(e);
	return found;
}

// Every name of the pool, in other cases too, from the start and from each listed entity.
void ExpectSearchesMatchTheWalk(const std::vector<std::string>& names, const std::string& step)
{
	std::vector<CBaseEntity*> starts = {nullptr};
	for (CBaseEntity* e = gEntList.FirstEnt(); e; e = gEntList.NextEnt(e))
		starts.push_back(e);
	// The name is taken by value because the second pass rewrites it in capitals; the caller's
	// list must stay as it is.
	for (std::string name : names)
	{
		for (int variant = 0; variant < 2; ++variant)
		{
			if (variant == 1)
				std::transform(name.begin(), name.end(), name.begin(), ::toupper);
			for (CBaseEntity* start : starts)
			{
				// A failed ASSERT returns from this function only, so a caller that loops has to
				// ask HasFatalFailure() itself.
				ASSERT_EQ(SearchByName(start, name.c_str()), WalkByName(start, name.c_str()))
					<< step << ": \"" << name << "\" after " << (start ? start->GetDebugName() : "null");
			}
		}
	}
}

// Searches the class's own table first and then its bases, so the most derived field of a name
// wins. Rows without a field name are passed over, and null means that no table has it.
const fielddesc_t* FindField(datadesc_t* map, const char* fieldName)
{
	for (; map; map = map->baseMap)
	{
		for (int i = 0; i < map->dataNumFields; ++i)
		{
			if (map->dataDesc[i].fieldName && strcmp(map->dataDesc[i].fieldName, fieldName) == 0)
				return &map->dataDesc[i];
		}
	}
	return nullptr;
}

// Random namings, renamings and removals by every path, each followed by a
// comparison of every indexed search with the walk; then the level ends.
TEST_F(IoTest, NameIndexAnswersAsTheWalkThroughEveryChange)
{
	SetDeveloperLevel(0);
	const std::vector<std::string> names = {"alpha", "Alpha", "beta", "gamma", "door1", "d", "x*y", "Ä", "absent"};
	std::mt19937 rng(1234);
	auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
	// Handles and not pointers, because the steps below delete entities that stay in this list.
	std::vector<EHANDLE> made;
	auto randomEntity = [&]() -> CBaseEntity*
	{
		// Draws up to eight times to find an entity that still exists. Null after that means the
		// step is skipped, even if a living one was missed.
		for (int tries = 0; tries < 8 && !made.empty(); ++tries)
		{
			if (CBaseEntity* e = made[pick(made.size())].Get())
				return e;
		}
		return nullptr;
	};
	// One draw in five gives no name. The last name, "absent", is left out, so the searches also
	// cover a name that no entity was given.
	auto randomName = [&]() { return pick(5) == 0 ? std::string() : names[pick(names.size() - 1)]; };

	for (int step = 0; step < 300; ++step)
	{
		std::string what;
		CBaseEntity* e = randomEntity();
		// Two of the eight numbers create, so there tend to be entities to work on. A "continue"
		// in a case leaves the whole step, including its comparison, since nothing was changed.
		switch (pick(8))
		{
		case 0:
		case 1:
		{
			CBaseEntity* fresh = CreateEntityByName(pick(2) ? "io_probe" : "test_logical");
			ASSERT_NE(fresh, nullptr);
			std::string name = randomName();
			if (!name.empty())
				fresh->KeyValue("targetname", name.c_str());
			made.push_back(fresh);
			what = "create " + name;
			break;
		}
		case 2:
			if (!e)
				continue;
			what = "targetname key";
			e->KeyValue("targetname", randomName().c_str());
			break;
		case 3:
		{
			if (!e)
				continue;
			what = "AddOutput targetname";
			variant_t text;
			text.SetString(AllocPooledString(("targetname " + names[pick(names.size() - 1)]).c_str()));
			e->AcceptInput("AddOutput", nullptr, nullptr, text, 0);
			break;
		}
		case 4:
			if (!e)
				continue;
			what = "UTIL_Remove";
			UTIL_Remove(e);
			// Half the time the entity stays on the delete list, so the searches are also compared
			// while it is marked for removal but not yet deleted.
			if (pick(2))
				gEntList.CleanupDeleteList();
			break;
		case 5:
			if (!e)
				continue;
			what = "UTIL_RemoveImmediate";
			UTIL_RemoveImmediate(e);
			break;
		case 6:
		{
			// A restore writes the name as a field, then runs the entity's Restore.
			if (!e)
				continue;
			what = "restore";
			const fielddesc_t* field = FindField(e->GetDataDescMap(), "m_iName");
			ASSERT_NE(field, nullptr);
			std::string name = randomName();
			string_t saved = name.empty() ? STRING_NONE : AllocPooledString(name.c_str());
			fielddesc_t fromSaved = *field, intoEntity = *field;
			// The saved name is a lone variable and not part of an entity, so its descriptor needs
			// offset 0. The reading side keeps the real offset within the entity.
			fromSaved.fieldOffset = 0;
			CRecordingSaveRestore buffer;
			buffer.WriteFields("Name", &saved, nullptr, &fromSaved, 1);
			ASSERT_TRUE(buffer.ReadFields("Name", e, nullptr, &intoEntity, 1));
			// ReadFields has put the name straight into the member, past the calls that normally
			// set it. Restore is where the index has to learn of the change.
			e->Restore(buffer);
			break;
		}
		default:
			gEntList.CleanupDeleteList();
			what = "cleanup";
			break;
		}
		ExpectSearchesMatchTheWalk(names, std::to_string(step) + " " + what);
		// Stops at the first step that differs, since the following ones would only repeat the
		// same failure.
		if (HasFatalFailure())
			return;
	}

	// Level end empties the index with the list; the next level's names are found afresh.
	TestHost().EndLevel();
	for (const std::string& name : names)
		EXPECT_EQ(gEntList.FindEntityByName(nullptr, name.c_str()), nullptr) << name;
	ASSERT_TRUE(TestHost().StartLevel("office1"));
	std::vector<std::string> levelNames = names;
	for (CBaseEntity* e = gEntList.FirstEnt(); e; e = gEntList.NextEnt(e))
	{
		// Adds the names that the level's own entities carry, so the comparison covers a real map
		// and not only the pool of made-up names.
		if (e->GetEntityName())
			levelNames.push_back(STRING(e->GetEntityName()));
	}
	ExpectSearchesMatchTheWalk(levelNames, "next level");
}
} // namespace
