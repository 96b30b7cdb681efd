// The developers' entity commands, issued by a connected player as console
// commands through the server under the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_console.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/baseentity.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/scratchpad_entities.h"
#include "brodel1/scratchpad/scratchpad3d.h"
#include "server/player/player.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"

namespace
{
// Keeps who used it last.
class CUseRecorder : public CBaseEntity
{
public:
	QV_CLASS(CUseRecorder, CBaseEntity);
	// Records the call and does not pass it to the base class, so a test sees exactly what arrived
	// and how often.
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode, float) override
	{
		m_activator = activator;
		m_caller = caller;
		++m_uses;
	}
	CBaseEntity* m_activator = nullptr;
	CBaseEntity* m_caller = nullptr;
	int m_uses = 0;
};
// Registers the class under a name, which lets CreateEntityByName build it like a map entity.
QV_ENTITY_FACTORY(test_use_recorder, CUseRecorder);

// Runs each test in a fresh level with one connected player. Tests look in three places: the
// server's log through Command, the player's console through PlayerConsole, and the overlay calls
// through Tick.
class EntityCommandsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		StartLevelWithDesigner();
		qv::LogCapture quiet;
		// The commands carry the cheat flag, so without this they would not run. Drawing of the
		// overlays depends on developer.
		HostConsole().ExecuteLine("sv_cheats 1");
		HostConsole().ExecuteLine("developer 1");
		// Joining and the settings may leave messages and overlay calls behind; clearing them last
		// means a test sees only what it causes.
		TestHost().Clients().Messages().clear();
		TestHost().DebugOverlay().m_log.clear();
	}
	void TearDown() override
	{
		qv::LogCapture quiet;
		// Console settings are put back by hand so the next test starts from the same values.
		HostConsole().ExecuteLine("developer 0");
		HostConsole().ExecuteLine("sv_cheats 0");
		TestHost().Clients().Disconnect(1, "done");
		TestHost().EndLevel();
	}
	// The level starts and the designer's client joins, looking along +x from the origin.
	void StartLevelWithDesigner()
	{
		{
			qv::LogCapture quiet;
			ASSERT_TRUE(TestHost().StartLevel("tests/debug_commands")) << TestHost().LastError();
			ASSERT_TRUE(TestHost().Clients().Connect(1, "Designer"));
		}
		// The client joined in slot 1, and its player entity has the same edict index.
		player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
		ASSERT_NE(player, nullptr);
		// Keeps movement from shifting the player during ticks, so the line of sight set by Look
		// stays put.
		player->SetMoveType(MOVETYPE_NONE);
		Look(Vector(0, 0, 0), QAngle(0, 0, 0));
	}
	void Look(const Vector& feet, const QAngle& eyes)
	{
		player->SetAbsOrigin(feet);
		player->SnapEyeAngles(eyes);
	}
	// Runs a player's command and answers what the server printed.
	std::string Command(const char* text)
	{
		qv::LogCapture log;
		TestHost().Clients().RunClientCommand(1, text);
		// Holds the server's log alone. Text sent to the player, such as usage messages, has to be
		// read with PlayerConsole.
		return log.Text();
	}
	// The texts sent to the player's console, joined.
	std::string PlayerConsole()
	{
		std::string all;
		// Gathers everything since the messages were last cleared, so a second call in one test
		// also returns the earlier texts.
		for (const HostUserMessage& message : TestHost().Clients().Messages())
			if (message.name == "TextMsg")
				all.append(message.bytes.begin(), message.bytes.end());
		return all;
	}
	static CBaseEntity* Named(const char* name) { return gEntList.FindEntityByName(nullptr, name); }
	// The overlay calls of one tick.
	static std::vector<std::string> Tick()
	{
		std::vector<std::string>& log = TestHost().DebugOverlay().m_log;
		// Emptied before the tick so that calls from earlier ticks do not show. The log is then
		// returned by value, leaving the caller's copy untouched by the next tick.
		log.clear();
		qv::LogCapture quiet;
		TestHost().RunTicks(1);
		return log;
	}
	static bool Holds(const std::vector<std::string>& lines, const std::string& text)
	{
		return std::any_of(lines.begin(), lines.end(),
						   [&](const std::string& line) { return line.find(text) != std::string::npos; });
	}
	CBasePlayer* player = nullptr;
};

TEST_F(EntityCommandsTest, BitCommandsToggleByNameClassOrWhatThePlayerLooksAt)
{
	CBaseEntity* start = Named("start");
	CBaseEntity* door = Named("door");
	ASSERT_TRUE(start && door);
	struct Case
	{
		const char* command;
		int bit;
	};
	// One bit per command. For each, the first run must leave exactly that bit set on start and
	// nothing on door, and the second run must return start to 0.
	const Case cases[] = {{"ent_text", 0x1},   {"ent_name", 0x2},  {"ent_bbox", 0x4},    {"ent_pivot", 0x8},
						  {"ent_messages", 0x10}, {"ent_absbox", 0x20}, {"ent_rbox", 0x40}};
	for (const Case& c : cases)
	{
		Command((std::string(c.command) + " start").c_str());
		EXPECT_EQ(start->m_debugOverlays, c.bit) << c.command;
		EXPECT_EQ(door->m_debugOverlays, 0) << c.command;
		Command((std::string(c.command) + " start").c_str());
		EXPECT_EQ(start->m_debugOverlays, 0) << c.command;
	}
	// A class name marks every dummy; no argument marks what the player looks at.
	Command("ent_name handle_dummy");
	EXPECT_EQ(start->m_debugOverlays, 0x2);
	EXPECT_EQ(door->m_debugOverlays, 0x2);
	// Yaw 45 turns the view from start, at (200 0 40), to door, at (200 200 40).
	Look(Vector(0, 0, 0), QAngle(0, 45, 0));
	Command("ent_pivot");
	// The name bit from the class command stays and the pivot bit joins it: 0x2 | 0x8 is 0xA.
	// start, out of view, keeps 0x2.
	EXPECT_EQ(door->m_debugOverlays, 0x2 | 0x8);
	EXPECT_EQ(start->m_debugOverlays, 0x2);

	// Drawn each tick while developer is on: the name at line 0, the pivot's three lines.
	std::vector<std::string> drawn = Tick();
	char name[64];
	snprintf(name, sizeof(name), "entitytext %d line 0 rgba 255 255 255 255 0 door", door->entindex());
	EXPECT_TRUE(Holds(drawn, name));
	// The pivot's red line runs 20 units along x from the entity's origin, from 200 to 220.
	EXPECT_TRUE(Holds(drawn, "line (200 200 40) (220 200 40) rgb 255 0 0 nodepth 0"));
	HostConsole().ExecuteLine("developer 0");
	// The bits are still set on both entities; turning developer off is enough to stop the
	// drawing.
	EXPECT_TRUE(Tick().empty());
}

TEST_F(EntityCommandsTest, RemoveAllTakesNamesAndClassNames)
{
	EXPECT_EQ(Command("ent_remove_all"),
			  "Removes all entities of the specified type\n\tArguments:   \t{entity_name} / {class_name}\n");
	EXPECT_EQ(Command("ent_remove_all nothing"), "No nothing found.\n");
	// The target named after the dummies' class goes with them.
	EXPECT_EQ(Command("ent_remove_all handle_dummy"), "Removed 3 handle_dummy's\n");
	EXPECT_EQ(Named("start"), nullptr);
	EXPECT_EQ(Named("door"), nullptr);
	EXPECT_EQ(Named("handle_dummy"), nullptr);
}

TEST_F(EntityCommandsTest, RemoveAndRenameTakeTheFirstMatch)
{
	// The log is empty because the usage text goes to the player's console, which the next check
	// reads.
	EXPECT_EQ(Command("ent_setname"), "");
	EXPECT_NE(PlayerConsole().find("Usage:\n   ent_setname <new name> <entity name>\n"), std::string::npos);
	EXPECT_EQ(Command("ent_setname lobby door"), "Set the name of handle_dummy to lobby\n");
	EXPECT_EQ(Named("door"), nullptr);
	CBaseEntity* lobby = Named("lobby");
	ASSERT_NE(lobby, nullptr);
	// Upper case on purpose: names are matched without regard to case.
	EXPECT_EQ(Command("ent_remove LOBBY"), "Removed handle_dummy\n");
	EXPECT_EQ(Named("lobby"), nullptr);
	// Without a name, what the player looks at.
	Look(Vector(0, 0, 0), QAngle(0, 180, 0));
	// The view now points along -x, where the info_target stands.
	EXPECT_EQ(Command("ent_remove"), "Removed info_target\n");
}

TEST_F(EntityCommandsTest, DumpPrintsKeysThatHoldSomething)
{
	const std::string dump = Command("ent_dump start");
	EXPECT_NE(dump.find("  target: door\n"), std::string::npos) << dump;
	// Floats print with two decimals, so a speed of 2.5 becomes "2.50".
	EXPECT_NE(dump.find("  speed: 2.50\n"), std::string::npos) << dump;
	EXPECT_NE(dump.find("  spawnflags: 3\n"), std::string::npos) << dump;
	EXPECT_NE(dump.find("  classname: handle_dummy\n"), std::string::npos) << dump;
	// Neither its own name nor the zeros.
	EXPECT_EQ(dump.find("targetname"), std::string::npos) << dump;
	EXPECT_EQ(dump.find("health"), std::string::npos) << dump;
	EXPECT_EQ(dump.find("gravity"), std::string::npos) << dump;

	// An unknown name leaves the log empty; the player is told instead.
	EXPECT_EQ(Command("ent_dump nobody"), "");
	EXPECT_NE(PlayerConsole().find("ent_dump: no such entity"), std::string::npos);
	Command("ent_dump");
	EXPECT_NE(PlayerConsole().find("Usage:\n   ent_dump <entity name>\n"), std::string::npos);
}

TEST_F(EntityCommandsTest, InfoListsAClassesOutputsThenInputs)
{
	// Taken before the command, to show afterwards that the instance made for reading the class is
	// gone without a tick having run.
	const size_t entities = gEntList.NumberOfEntities();
	Command("ent_info handle_dummy");
	const std::string info = PlayerConsole();
	const size_t output = info.find("  output: OnUser1\n");
	const size_t input = info.find("  input: FireUser1\n");
	ASSERT_NE(output, std::string::npos) << info;
	ASSERT_NE(input, std::string::npos) << info;
	// Compares the positions of two known names: the output must come before the input in the
	// text.
	EXPECT_LT(output, input);
	// The entity made to read the class is gone at once.
	EXPECT_EQ(gEntList.NumberOfEntities(), entities);
	Command("ent_info no_such_class");
	EXPECT_NE(PlayerConsole().find("no such entity no_such_class\n"), std::string::npos);
}

TEST_F(EntityCommandsTest, PickerDrawsWhatThePlayerLooksAt)
{
	CBaseEntity* start = Named("start");
	Command("picker");
	std::vector<std::string> drawn = Tick();
	char text[96];
	snprintf(text, sizeof(text), "entitytext %d line 1", start->entindex());
	EXPECT_TRUE(Holds(drawn, text));
	EXPECT_TRUE(Holds(drawn, "box (200 0 40)"));
	// The picker sets bits only while it draws, so none remain after the tick.
	EXPECT_EQ(start->m_debugOverlays, 0);
	// Looking elsewhere, the other entity is drawn.
	Look(Vector(0, 0, 0), QAngle(0, 45, 0));
	drawn = Tick();
	// Nothing lingers on start once the view has moved to door.
	EXPECT_FALSE(Holds(drawn, text));
	EXPECT_TRUE(Holds(drawn, "box (200 200 40)"));
	Command("picker");
	EXPECT_TRUE(Tick().empty());
}

TEST_F(EntityCommandsTest, PickerModeEndsWithTheLevel)
{
	Command("picker");
	// Makes sure the picker was really drawing; otherwise the empty tick at the end would prove
	// nothing.
	ASSERT_FALSE(Tick().empty());
	{
		qv::LogCapture quiet;
		TestHost().Clients().Disconnect(1, "level change");
		TestHost().EndLevel();
	}
	// Also fetches the new level's player, since the old pointer died with the old level. TearDown
	// then ends this second level.
	StartLevelWithDesigner();
	EXPECT_TRUE(Tick().empty()) << "the new level starts with picker mode off";
}

TEST_F(EntityCommandsTest, LineOfSightDebuggingMarksSolidsOrEverything)
{
	CBaseEntity* start = Named("start");
	// Set from the host's console rather than by the player. Mode 2 marks solid and non-solid
	// entities alike, the player included.
	HostConsole().ExecuteLine("ai_debug_los 2");
	EXPECT_TRUE(start->m_debugOverlays & 0x80);
	EXPECT_TRUE(player->m_debugOverlays & 0x80);
	// Going from 2 to 1 must also take marks away, not just add them.
	HostConsole().ExecuteLine("ai_debug_los 1");
	// The dummy has no solid shape; the player has.
	EXPECT_FALSE(start->m_debugOverlays & 0x80);
	EXPECT_TRUE(player->m_debugOverlays & 0x80);
	HostConsole().ExecuteLine("ai_debug_los 0");
	EXPECT_FALSE(player->m_debugOverlays & 0x80);
}

TEST_F(EntityCommandsTest, ResponseCriteriaArePrintedForTheEntity)
{
	HostConsole().ExecuteLine("developer 2");
	const std::string printed = Command("ent_show_response_criteria start");
	// The heading gives the class first and the entity's name in brackets.
	EXPECT_NE(printed.find("RESPONSE CRITERIA FOR: handle_dummy (start)\n"), std::string::npos) << printed;
	EXPECT_NE(printed.find("classname = 'handle_dummy'"), std::string::npos) << printed;
}
} // namespace

namespace
{
TEST_F(EntityCommandsTest, TheScratchPadDrawsTheLevelsEntitiesAsLabelledBoxes)
{
	CScratchPad3D pad("", nullptr, false);
	// Without automatic flushing the commands stay in the pad's list, where the test can count
	// them.
	pad.SetAutoFlush(false);
	ScratchPad_PlotWorld(&pad, SPWORLD_PLAYERS | SPWORLD_EDICTS | SPWORLD_CLASSNAMES);
	const CScratchPad3D::CommandList& drawn = pad.Commands();
	// A render state, the player's twelve edges in orange, its label at the box centre.
	ASSERT_EQ(drawn.size(), 1u + 12u + 1u);
	// Index 0 is the render state, 1 to 12 are the edges, and 13 is the label.
	EXPECT_EQ(static_cast<const CScratchPad3D::CCommand_Line&>(*drawn[1]).vertices[0].colour, Vector(1.0f, 0.5f, 0.0f));
	const auto& label = static_cast<const CScratchPad3D::CCommand_Text&>(*drawn[13]);
	EXPECT_STREQ(label.Text(), "edict: 1, class: player");
	EXPECT_EQ(label.params.letterSize, 2.0f);
	EXPECT_EQ(label.params.pos, player->WorldSpaceCenter());

	CScratchPad3D others("", nullptr, false);
	others.SetAutoFlush(false);
	ScratchPad_PlotWorld(&others, SPWORLD_ENTITIES);
	size_t boxes = 0;
	// The comparison adds 1 for each line in the entity colour and 0 for other commands.
	for (const auto& c : others.Commands())
		boxes += c->type == CScratchPad3D::COMMAND_LINE &&
				 static_cast<const CScratchPad3D::CCommand_Line&>(*c).vertices[0].colour == Vector(0.3f, 0.3f, 1.0f);
	// A box has twelve edges, so a remainder would mean that one was drawn in part.
	EXPECT_EQ(boxes % 12, 0u);
	EXPECT_GE(boxes / 12, 4u) << "the world and the three entities of the map at least";
	for (const auto& c : others.Commands())
		EXPECT_NE(c->type, CScratchPad3D::COMMAND_TEXT) << "no labels unless asked";
}
} // namespace

// Works without the fixture: no client joins, and the test starts and ends its level itself.
TEST(ScratchPadWorld, TheEngineDrawsTheLevelsWorldBoxesIntoThePad)
{
	qv::LogCapture quiet;
	ASSERT_TRUE(TestHost().StartLevel("tests/bludgeon")) << TestHost().LastError();
	CScratchPad3D pad("", nullptr, false);
	pad.SetAutoFlush(false);
	ScratchPad_PlotWorld(&pad, SPWORLD_WORLD);
	size_t edges = 0;
	for (const auto& c : pad.Commands())
	{
		ASSERT_NE(c->type, CScratchPad3D::COMMAND_TEXT);
		if (c->type == CScratchPad3D::COMMAND_LINE)
		{
			// The grey belongs to the world boxes, so a line in another colour would mean
			// something else was drawn.
			EXPECT_EQ(static_cast<const CScratchPad3D::CCommand_Line&>(*c).vertices[0].colour, Vector(0.6f, 0.6f, 0.6f))
				<< "only the world, no entity";
			++edges;
		}
	}
	// Three boxes of twelve edges make 36 lines.
	EXPECT_EQ(edges, 3u * 12u) << "the level's three world boxes";
	TestHost().EndLevel();
}

namespace
{
TEST_F(EntityCommandsTest, EntFireFromAPlayerComesFromThatPlayer)
{
	// The cast relies on the factory registered above, which makes a CUseRecorder for this name.
	auto* recorder = static_cast<CUseRecorder*>(CreateEntityByName("test_use_recorder"));
	ASSERT_NE(recorder, nullptr);
	// Named before spawning so that ent_fire can find it by name.
	recorder->SetName(AllocPooledString("recorder"));
	DispatchSpawn(recorder);
	Command("ent_fire recorder Use");
	// The input is delivered when the server runs, so a tick has to pass before the use can be
	// counted.
	Tick();
	ASSERT_EQ(recorder->m_uses, 1);
	EXPECT_EQ(recorder->m_activator, player);
	EXPECT_EQ(recorder->m_caller, player);
	// Cleared so that the usage text found next can only come from the bare command.
	TestHost().Clients().Messages().clear();
	Command("ent_fire");
	EXPECT_NE(PlayerConsole().find("ent_fire <target> [action] [value] [delay]"), std::string::npos);
	UTIL_Remove(recorder);
}
} // namespace
