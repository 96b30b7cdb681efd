// The game layer's bridges under the host, server linked in: what each input
// sends, what each client event brings back, and the event declarations.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "brodel1/math/vector.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_console.h"
#include "platform/host/host_gameevents.h"
#include "platform/host/host_savefile.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/server_game.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/game_layer/qv_gameevents.h"
#include "server/player/player.h"
#include "server/world/logic_test_util.h"
#include "server/game_layer/gamelayer_test_util.h"


// --- the declarations -------------------------------------------------------------------

TEST_F(GameLayerTest, ModEventsDeclaresEveryEventAndKeyWithAFittingType)
{
	// s: text, i: 32-bit integer, f: float; events without keys have an empty list.
	struct Row
	{
		const char* event;
		// Space-separated name:kind pairs. The check runs from this list to the declarations, so a
		// key declared but not listed here goes unnoticed.
		const char* keys;
	} rows[] = {
		// sent by the server
		{"QV_NPCClicked", "dialogFile:s entityInt:i"},
		{"QV_PlayerFreezeState", ""},
		{"QV_BoolEvent", "eventName:s"},
		{"QV_ScoreEvent", "scoreType:i scoreString:s scoreNum:i"},
		{"QV_TrashMiniGameEvent",
		 "TriggerName:s OriginX:f OriginY:f OriginZ:f AnglesY:f AnglesP:f AnglesR:f RangeY:f RangeP:f RangeR:f FOV:f "
		 "fov:f GoalScoreMin:i GoalScoreMax:i Limit:i TempViewOriginX:f TempViewOriginY:f TempViewOriginZ:f "
		 "TempViewAngleY:f TempViewAngleP:f TempViewAngleR:f TempViewFOV:f"},
		{"QV_DartMiniGameEvent",
		 "TriggerName:s OriginX:f OriginY:f OriginZ:f AnglesY:f AnglesP:f AnglesR:f RangeY:f RangeP:f RangeR:f FOV:f "
		 "GoalScoreMin:i GoalScoreMax:i Limit:i TempViewOriginX:f TempViewOriginY:f TempViewOriginZ:f "
		 "TempViewAngleY:f TempViewAngleP:f TempViewAngleR:f TempViewFOV:f"},
		{"QV_GolfMiniGameEvent",
		 "TriggerName:s OriginX:f OriginY:f OriginZ:f AnglesY:f AnglesP:f AnglesR:f RangeY:f RangeP:f RangeR:f FOV:f "
		 "GoalScoreMin:i GoalScoreMax:i Limit:i TempViewOriginX:f TempViewOriginY:f TempViewOriginZ:f "
		 "TempViewAngleY:f TempViewAngleP:f TempViewAngleR:f TempViewFOV:f FlagX:f FlagY:f FlagZ:f"},
		{"QV_TrashAddScore", ""},
		{"QV_DartsAddScore", ""},
		{"QV_GolfAddScore", ""},
		{"QV_TrashSubtractScore", ""},
		{"QV_DartsSubtractScore", ""},
		{"QV_GolfSubtractScore", ""},
		{"QV_TrashResetScore", ""},
		{"QV_DartsResetScore", ""},
		{"QV_GolfResetScore", ""},
		{"QV_ResetInputState", ""},
		{"QV_ComputerBootUpEvent", ""},
		{"QV_ComputerAddEncryptEmail", ""},
		{"QV_ComputeAbleToDecrypt", ""},
		{"QV_AddTaskEntry", "TaskName:s TaskText:s"},
		{"QV_RemoveTaskEntry", "TaskName:s"},
		{"QV_ShowHUD", ""},
		{"QV_HideHUD", ""},
		{"QV_SetTextMessage", "MessageText:s LifeSpan:f Centered:i"},
		{"QV_PlayClientSound", ""},
		{"minimap_trigger",
		 "imagepath:s mapA_x:i mapA_y:i mapB_x:i mapB_y:i worldA_x:i worldA_y:i worldB_x:i worldB_y:i"},
		// sent by the client
		{"QV_NPCSpawned", "dialogFile:s"},
		{"QV_SpeakDialog", "speaker:s chorFile:s"},
		{"QV_Animation", "animIndex:i"},
		{"QV_PlayDialog", "entityName:s"},
		{"QV_item_delete", "myName:s"},
		{"QV_item_trigger", "myName:s itemName:s"},
		{"QV_trigger", "myName:s"},
		{"QV_DialogEventOut", "eventID:s"},
		{"QV_EndMinigame", "TriggerName:s ExitCode:i"},
		{"QV_CheckEmail", ""},
		{"QV_DecryptEmail", ""},
	};
	// A kind letter other than s or i counts as float, so a mistyped letter shows up as a wrong
	// type rather than as a bad row.
	auto fits = [](char kind, const std::string& type) {
		return kind == 's' ? type == "string" : kind == 'i' ? type == "long" : type == "float";
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.event);
		// An assertion, because asking for key types of an undeclared event would bury the real
		// cause under one failure per key.
		ASSERT_TRUE(Events().IsDeclared(row.event));
		std::istringstream keys(row.keys);
		std::string key;
		// Extraction by whitespace yields no key at all for an empty list, so for an event without
		// keys just the declaration is tested.
		while (keys >> key)
		{
			const size_t colon = key.find(':');
			const std::string name = key.substr(0, colon);
			const std::string type = Events().DeclaredKeyType(row.event, name.c_str());
			// The kind is the single character after the colon: "entityInt:i" has its colon at 9,
			// so key[10] is 'i' and the declared type must be "long".
			EXPECT_TRUE(fits(key[colon + 1], type)) << name << " is declared as \"" << type << "\"";
		}
	}
}

// --- firing -----------------------------------------------------------------------------

TEST_F(GameLayerTest, FiringStopsAtAMissingEventAndTheManagerKeepsWhatItWasGiven)
{
	{
		qv::LogCapture log;
		CQVGameEvent event("QV_NoSuchEvent", "TEST:  Unable to create game event with %s\n", "req");
		EXPECT_FALSE(event);
		// The setters must accept an event that was not made and still return it for chaining.
		// They add no warning, as the exact log comparison below shows.
		event.SetString("a", "b").SetInt("n", 1).SetFloat("f", 1.0f);
		// Fire reports false without printing its own format: the creation warning has already
		// told the story, and a second line would break the comparison below.
		EXPECT_FALSE(event.Fire("TEST:  Unable to fire game event with %s\n"));
		EXPECT_EQ(log.Warnings(), "TEST:  Unable to create game event with req\n");
	}
	{
		// Made and never fired: freed here (the sanitizer build sees a leak otherwise).
		CQVGameEvent unused("QV_ShowHUD", "%s", "");
		EXPECT_TRUE(unused);
	}
	CQVGameEvent fired("QV_BoolEvent", "%s", "");
	EXPECT_TRUE(fired.SetString("EVENTNAME", "Lunch").Fire("%s"));
	EXPECT_FALSE(fired.Fire("%s")) << "handed over once";
	// Fired() empties the log as it reads it, so the next comparison in this test sees just what
	// was fired after this point. The key comes back in its declared spelling, not as EVENTNAME.
	EXPECT_EQ(Fired(), (Lines{"QV_BoolEvent eventName=Lunch"})) << "keys are matched without case";

	// Floats keep every digit; an undeclared key does not travel.
	qv::LogCapture log;
	CQVGameEvent message("QV_SetTextMessage", "%s", "");
	// 0.1f has no exact binary form; with nine significant digits it prints as 0.100000001, enough
	// to read the same float back. Speaker is left out of the fired line and reported in the log
	// instead.
	message.SetFloat("LifeSpan", 0.1f).SetString("Speaker", "nobody").Fire("%s");
	EXPECT_EQ(Fired(), (Lines{"QV_SetTextMessage LifeSpan=0.100000001"}));
	EXPECT_TRUE(log.Contains("\"QV_SetTextMessage\" declares no key \"Speaker\"")) << log.Text();
}

// Uses no fixture: the conversion is called directly, with no entity or event involved.
TEST(GameLayerParameterText, StringsGiveTheirTextOtherValuesTheirTextForm)
{
	// A string variant holding no string, as opposed to the default variant_t() further down,
	// which holds no value of any kind. Both must give empty text.
	variant_t unset;
	unset.SetString(STRING_NONE);
	variant_t vector;
	vector.SetVector3D(Vector(1, 2.5f, -3));
	variant_t real;
	real.SetFloat(0.5f);
	struct
	{
		variant_t value;
		const char* text;
	} cases[] = {{Text("Receptionist.txt"), "Receptionist.txt"},
				 {unset, ""},
				 {Int(5), "5"},
				 {real, "0.5"},
				 {variant_t(), ""},
				 {vector, "[1 2.5 -3]"}};
	for (const auto& c : cases)
		EXPECT_EQ(QV_ParameterText(c.value), c.text);
}

// --- the bridges' inputs ----------------------------------------------------------------

TEST_F(GameLayerTest, EachBridgeInputSendsItsEventWithItsKeys)
{
	CBaseEntity* dialog = Make("QV_DialogTrigger", "dialog");
	CBaseEntity* event = Make("QV_EventTrigger", "event");
	CBaseEntity* computer = Make("QV_ComputerInterface", "computer");
	CBaseEntity* task = Make("QV_TaskListItemController", "task_copier", {{"TaskText", "Fix the copier"}});
	// Shares its targetname with the task above but has another text. The expected "Twice" proves
	// that the keys come from the entity that got the input, not from a lookup by name.
	CBaseEntity* sameName = Make("QV_TaskListItemController", "task_copier", {{"TaskText", "Twice"}});
	// Neither a name nor a TaskText: both keys are still sent, with empty values, instead of the
	// event being dropped.
	CBaseEntity* untitled = Make("QV_TaskListItemController", nullptr);
	CBaseEntity* hud = Make("QV_HudTrigger", "hud");
	CBaseEntity* text = Make("QV_TextMessageTrigger", "text",
							 {{"MessageText", "Jammed again"}, {"LifeSpan", "4.25"}, {"CenteredOnScreen", "1"}});
	struct
	{
		CBaseEntity* entity;
		const char* input;
		variant_t value;
		// The whole line as the observer logs it: event name, then the keys that were set.
		// HideMessage has no Centered in its line because that input sets just the empty text and
		// a zero life span.
		const char* event;
	} rows[] = {
		{dialog, "TriggerDialog", Text("Receptionist.txt"), "QV_NPCClicked dialogFile=Receptionist.txt"},
		{dialog, "TriggerDialog", Int(5), "QV_NPCClicked dialogFile=5"},
		{dialog, "TriggerDialog", variant_t(), "QV_NPCClicked dialogFile="},
		{event, "TriggerEvent", Text("ClickWindow"), "QV_BoolEvent eventName=ClickWindow"},
		{computer, "TriggerStartupComputer", variant_t(), "QV_ComputerBootUpEvent"},
		{computer, "TriggerAddEncryptEmail", variant_t(), "QV_ComputerAddEncryptEmail"},
		{computer, "TriggerAbleToDecrypt", variant_t(), "QV_ComputeAbleToDecrypt"},
		{task, "AddTask", variant_t(), "QV_AddTaskEntry TaskName=task_copier TaskText=Fix the copier"},
		{sameName, "AddTask", variant_t(), "QV_AddTaskEntry TaskName=task_copier TaskText=Twice"},
		{task, "RemoveTask", variant_t(), "QV_RemoveTaskEntry TaskName=task_copier"},
		{untitled, "AddTask", variant_t(), "QV_AddTaskEntry TaskName= TaskText="},
		{hud, "ShowHUD", variant_t(), "QV_ShowHUD"},
		{hud, "HideHUD", variant_t(), "QV_HideHUD"},
		{text, "ShowMessage", variant_t(), "QV_SetTextMessage MessageText=Jammed again LifeSpan=4.25 Centered=1"},
		{text, "HideMessage", variant_t(), "QV_SetTextMessage MessageText= LifeSpan=0"},
	};
	for (const auto& row : rows)
	{
		SCOPED_TRACE(std::string(row.input) + " " + row.event);
		qv::LogCapture log;
		FireValue(row.entity, row.input, row.value);
		// Compares the full list, so an input that sent its event twice, or a second event beside
		// it, fails too.
		EXPECT_EQ(Fired(), (Lines{row.event}));
		EXPECT_EQ(log.Warnings(), "");
	}
}

// The format's %s differs by sender: the dialog trigger gives the input's value (5), the computer
// an empty text, and the task, HUD and text triggers their own entity name.
TEST_F(GameLayerTest, AnEventNobodyCanCreateGivesTheSendersWarningOnly)
{
	// Without a declaration the manager makes no event: each sender says so with its tag.
	CBaseEntity* dialog = Make("QV_DialogTrigger", "dialog");
	CBaseEntity* computer = Make("QV_ComputerInterface", "computer");
	CBaseEntity* task = Make("QV_TaskListItemController", "task_copier");
	CBaseEntity* hud = Make("QV_HudTrigger", "hud");
	CBaseEntity* text = Make("QV_TextMessageTrigger", "text");
	// Comes after the entities are made, so that they spawn and register under the normal
	// declarations and just the sending is affected.
	DeclareOnly("\"ModEvents\" { }");
	struct
	{
		CBaseEntity* entity;
		const char* input;
		variant_t value;
		const char* warning;
	} rows[] = {
		{dialog, "TriggerDialog", Int(5), "DIALOGTRIGGER:  Unable to create game event with 5\n"},
		{computer, "TriggerStartupComputer", variant_t(), "COMPUTER:  Unable to fire game event with \n"},
		{task, "AddTask", variant_t(), "ADDTASKITEM:  Unable to create game event with task_copier\n"},
		{task, "RemoveTask", variant_t(), "REMOVETASKITEM:  Unable to create game event with task_copier\n"},
		{hud, "HideHUD", variant_t(), "HUDTRIGGER:  Unable to create game event with hud\n"},
		{text, "HideMessage", variant_t(), "TEXTMESSAGETRIGGER:  Unable to create game event with text\n"},
	};
	for (const auto& row : rows)
	{
		qv::LogCapture log;
		FireValue(row.entity, row.input, row.value);
		EXPECT_EQ(log.Warnings(), row.warning);
	}
	EXPECT_EQ(Fired(), Lines{});
	// Reloads the resource files and attaches the observer again, since Reset() in DeclareOnly
	// dropped both.
	RestoreDeclarations();
}

// Works with local coordinates on both sides: what is copied is the offset from the controller's
// parent, not its place in the world.
TEST_F(GameLayerTest, WarpPlayerCopiesTheControllersLocalPlaceIntoThePlayers)
{
	CBaseEntity* warp = Make("QV_PlayerController", "warp", {{"angles", "0 270 0"}});
	{
		qv::LogCapture log;
		Fire(warp, "WarpPlayer");
		EXPECT_EQ(log.Warnings(), "") << "no player: nothing happens";
	}
	CBasePlayer* player = ConnectPlayer();
	ASSERT_NE(player, nullptr);
	CBaseEntity* lift = Make("handle_dummy", "lift");
	// The parent is set before the local origin, because the origin on the next line is meant
	// relative to the lift.
	warp->SetParent(lift);
	warp->SetLocalOrigin(Vector(10, 5, 0));
	// The controller is now at (510, 5, 0) in the world while its local origin is still (10, 5,
	// 0). The two differ, so the check below can tell which one the player received.
	lift->SetAbsOrigin(Vector(500, 0, 0)); // the lift moves on, the controller 10 units along it
	// A velocity other than zero, so that a warp which cleared it would be noticed.
	player->SetAbsVelocity(Vector(0, 0, 50));
	Fire(warp, "WarpPlayer");
	EXPECT_EQ(player->GetLocalOrigin(), Vector(10, 5, 0)) << "parent-relative, as the controller holds it";
	EXPECT_EQ(player->GetLocalAngles(), QAngle(0, 270, 0));
	EXPECT_EQ(player->GetAbsVelocity(), Vector(0, 0, 50)) << "velocity is not touched";
}

// --- the score trigger ------------------------------------------------------------------

TEST_F(GameLayerTest, ScoreTriggerSequences)
{
	// Type 5 carries the trigger's scoreFilename. It precedes the other score events in the
	// sequences that choose a type.
	const char* load = "QV_ScoreEvent scoreType=5 scoreString=office1.txt";
	struct Step
	{
		const char* input;
		// Given as a variant and not as text, so that a sequence can send a number both as an
		// integer and as a string: Int(7) and Text("9") must both be read as numbers.
		variant_t value;
	};
	struct
	{
		const char* what;
		std::vector<Step> steps;
		// Expected events in firing order. In the stealth sequence "time" yields just the load
		// event but is remembered; "STEALTH" sends type 1 at once; 95 then goes out as type 2, so
		// the penalty did not replace the chosen kind.
		Lines events;
		// The warnings of all steps joined in order; an empty text means that no step may warn.
		const char* warnings;
	} sequences[] = {
		{"the first type of a level sends the load event first, whatever its text",
		 {{"SetScoreType", Text("nonsense")}, {"SetScoreType", Text("time")}},
		 {load},
		 ""},
		{"a stealth penalty goes at once and keeps the chosen kind",
		 {{"SetScoreType", Text("time")}, {"SetScoreType", Text("STEALTH")}, {"SetScoreNumber", Int(95)}},
		 {load, "QV_ScoreEvent scoreType=1", "QV_ScoreEvent scoreType=2 scoreNum=95"},
		 ""},
		{"a mission is named, not numbered",
		 {{"SetScoreType", Text("Mission")}, {"SetScoreNumber", Int(10)}, {"SetScoreName", Text("Copier")}},
		 {load, "QV_ScoreEvent scoreType=3 scoreString=Copier"},
		 "SCORESYS:  Score number input recieved, but score is in invalid state\n"},
		{"a minigame number before its name goes out unnamed",
		 {{"SetScoreType", Text("minigame")}, {"SetScoreNumber", Int(3)}},
		 {load, "QV_ScoreEvent scoreType=4 scoreString= scoreNum=3"},
		 "SCORESYS:  Score number input recieved, but string is null\n"},
		{"a minigame name stays for every number that follows",
		 {{"SetScoreType", Text("minigame")},
		  {"SetScoreName", Text("darts")},
		  {"SetScoreNumber", Int(7)},
		  {"SetScoreNumber", Text("9")}},
		 {load, "QV_ScoreEvent scoreType=4 scoreString=darts scoreNum=7",
		  "QV_ScoreEvent scoreType=4 scoreString=darts scoreNum=9"},
		 ""},
		{"names and numbers before any kind are refused",
		 {{"SetScoreName", Text("darts")}, {"SetScoreNumber", Int(1)}},
		 {},
		 "SCORESYS:  Score string input recieved, but score is in invalid state\n"
		 "SCORESYS:  Score number input recieved, but score is in invalid state\n"},
		{"a number that is not one reads 0",
		 {{"SetScoreType", Text("time")}, {"SetScoreNumber", Text("soon")}},
		 {load, "QV_ScoreEvent scoreType=2 scoreNum=0"},
		 ""},
	};
	for (const auto& sequence : sequences)
	{
		SCOPED_TRACE(sequence.what);
		// A new trigger for each sequence: the chosen kind, the stored name and the fact that the
		// load event was sent live in the entity and would carry over otherwise.
		CBaseEntity* score = Make("QV_ScoreTrigger", "score", {{"scoreFilename", "office1.txt"}});
		qv::LogCapture log;
		for (const Step& step : sequence.steps)
			FireValue(score, step.input, step.value);
		EXPECT_EQ(Fired(), sequence.events);
		EXPECT_EQ(log.Warnings(), sequence.warnings);
		// Removed at once rather than at the end of a tick, so the next sequence does not run
		// beside a second entity called "score".
		UTIL_RemoveImmediate(score);
	}
}

// Follows the load event through three lives of the trigger: one where it fails at first, a second
// spawn, and a restore from a save.
TEST_F(GameLayerTest, ScoreTriggerLoadEventGoesOncePerSpawnAndAgainAfterARestore)
{
	// A load event that cannot be made is tried again; one that was made is not.
	CBaseEntity* score = Make("QV_ScoreTrigger", "score", {{"scoreFilename", "office1.txt"}});
	DeclareOnly("\"ModEvents\" { }");
	{
		qv::LogCapture log;
		// The load event fails here, and with it the whole input: "time" is not stored, which is
		// why the number that follows is refused as having no kind.
		Fire(score, "SetScoreType", "time");
		Fire(score, "SetScoreNumber", "5");
		EXPECT_EQ(log.Warnings(), "SCORESYS:  Unable to create score event for loading file\n"
								  "SCORESYS:  Score number input recieved, but score is in invalid state\n")
			<< "the type was not looked at";
	}
	RestoreDeclarations();
	// The retry: the same input now gets the load event out. The "minigame" after it adds nothing
	// to the log, since choosing a kind sends no event of its own.
	Fire(score, "SetScoreType", "time");
	Fire(score, "SetScoreType", "minigame");
	EXPECT_EQ(Fired(), (Lines{"QV_ScoreEvent scoreType=5 scoreString=office1.txt"}));
	UTIL_RemoveImmediate(score);

	// The same name and file as the trigger just removed, yet the load event is expected again:
	// the memory of having sent it belongs to the entity, not to the file.
	score = Make("QV_ScoreTrigger", "score", {{"scoreFilename", "office1.txt"}});
	Fire(score, "SetScoreType", "time");
	Fire(score, "SetScoreType", "minigame");
	EXPECT_EQ(Fired(), (Lines{"QV_ScoreEvent scoreType=5 scoreString=office1.txt"}));

	// A restored trigger is made anew, not spawned: no kind, and the load event goes again.
	HostSaveFile save;
	ASSERT_TRUE(TestHost().CaptureSave(save)) << TestHost().LastError();
	{
		qv::LogCapture quiet;
		// Loading replaces the level's entities, so the score and m_probe pointers from before
		// must not be used until they are looked up again below.
		ASSERT_TRUE(TestHost().LoadGameFrom(WriteHostSaveFile(save), "test")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	// Throws away whatever was fired up to here, so that the last comparison covers just the
	// inputs given to the restored trigger.
	Fired();
	m_probe = gEntList.FindEntityByName(nullptr, "probe"); // the level's entities are new ones
	score = gEntList.FindEntityByName(nullptr, "score");
	ASSERT_NE(score, nullptr);
	qv::LogCapture log;
	// Before the save the kind was "minigame", which would have let this number out, if unnamed.
	// The refusal shows that the kind did not come back with the restore.
	Fire(score, "SetScoreNumber", "4");
	EXPECT_EQ(log.Warnings(), "SCORESYS:  Score number input recieved, but score is in invalid state\n");
	Fire(score, "SetScoreType", "time");
	Fire(score, "SetScoreNumber", "4");
	EXPECT_EQ(Fired(),
			  (Lines{"QV_ScoreEvent scoreType=5 scoreString=office1.txt", "QV_ScoreEvent scoreType=2 scoreNum=4"}));
}

// --- the minigame trigger ---------------------------------------------------------------

TEST_F(GameLayerTest, MinigameInputsByGameType)
{
	struct
	{
		int type;
		const char* start;     // the event "TriggerMinigame" sends, or null for the warning
		// A null stands for the matching entry of scoreWarnings. Type 3 shows that the two tables
		// are separate: it starts the darts game but has no score events.
		const char* scores[3]; // "AddScore", "SubtractScore", "ResetScore"
	} rows[] = {
		{-1, nullptr, {nullptr, nullptr, nullptr}},
		{0, "QV_TrashMiniGameEvent", {"QV_TrashAddScore", "QV_TrashSubtractScore", "QV_TrashResetScore"}},
		{1, "QV_DartMiniGameEvent", {"QV_DartsAddScore", "QV_DartsSubtractScore", "QV_DartsResetScore"}},
		{2, "QV_GolfMiniGameEvent", {"QV_GolfAddScore", "QV_GolfSubtractScore", "QV_GolfResetScore"}},
		{3, "QV_DartMiniGameEvent", {nullptr, nullptr, nullptr}},
	};
	// Indexed together with scoreWarnings and each row's scores; the three lists must keep the
	// same order.
	const char* scoreInputs[3] = {"AddScore", "SubtractScore", "ResetScore"};
	const char* scoreWarnings[3] = {"MINIGAMEADDSCORE: Unsupported Game Type\n",
									"MINIGAMESUBTRACTSCORE: Unsupported Game Type\n",
									"MINIGAMERESETSCORE: Unsupported Game Type\n"};
	for (const auto& row : rows)
	{
		SCOPED_TRACE("GameType " + std::to_string(row.type));
		// The temporary string lives until the end of this statement, so its c_str() is valid for
		// the whole of the Make call but not after it.
		CBaseEntity* trigger = Make("QV_MinigameTrigger", "game", {{"GameType", std::to_string(row.type).c_str()}});
		{
			qv::LogCapture log;
			Fire(trigger, "TriggerMinigame");
			// Taken once into a local, since a second Fired() would come back empty.
			Lines fired = Fired();
			if (row.start)
			{
				// Must stop the test on a mismatch: the next lines read fired[0].
				ASSERT_EQ(fired.size(), 1u);
				// Cuts the line at its first space, leaving the event name; the key values have a
				// test of their own below.
				EXPECT_EQ(fired[0].substr(0, fired[0].find(' ')), row.start);
				// Tests both directions: type 2 must have the flag keys and the other starting
				// types must not.
				EXPECT_EQ(fired[0].find("FlagX") != std::string::npos, row.type == 2) << "only golf has a flag";
				EXPECT_EQ(log.Warnings(), "");
			}
			else
			{
				EXPECT_EQ(fired, Lines{});
				EXPECT_EQ(log.Warnings(), "MINIGAMETRIGGER: Unsupported Game Type\n");
			}
		}
		for (int i = 0; i < 3; ++i)
		{
			qv::LogCapture log;
			Fire(trigger, scoreInputs[i]);
			EXPECT_EQ(Fired(), row.scores[i] ? Lines{row.scores[i]} : Lines{}) << scoreInputs[i];
			EXPECT_EQ(log.Warnings(), row.scores[i] ? "" : scoreWarnings[i]) << scoreInputs[i];
		}
		Fire(trigger, "ExitMinigame");
		EXPECT_EQ(Fired(), (Lines{"QV_ResetInputState"})) << "whatever the type";
		{
			qv::LogCapture log;
			Fire(trigger, "DestroyMinigameObjects");
			EXPECT_EQ(log.Warnings(), "") << "no game-layer player yet: nothing to clear";
		}
		// The next row makes another trigger called "game"; this one must be gone by then.
		UTIL_RemoveImmediate(trigger);
	}
}

// Map angles are written pitch, yaw, roll. "10 20 30" therefore arrives as AnglesP=10, AnglesY=20,
// AnglesR=30, and "4 5 6" as RangeP=4, RangeY=5, RangeR=6.
TEST_F(GameLayerTest, MinigameStartCarriesTheCameraAsYawPitchRoll)
{
	CBaseEntity* golf = Make("QV_MinigameTrigger", "golf_trigger",
							 {{"GameType", "2"},
							  {"CamOrigin", "1 2 3"},
							  {"CamAngle", "10 20 30"},
							  {"AngleRange", "4 5 6"},
							  {"FlagOrigin", "-7 8 0.1"},
							  {"GoalScoreMin", "2"},
							  {"GoalScoreMax", "4"},
							  {"Limit", "-1"},
							  {"FOV", "75.5"},
							  {"TempViewPosition", "11 12 13"},
							  {"TempViewAngle", "1 2 3"},
							  {"TempViewFOV", "60"}});
	Fire(golf, "TriggerMinigame");
	// Compared as one text, so the order of the keys counts as well: the golf flag's keys stand
	// before those shared with the other games.
	EXPECT_EQ(Fired(), (Lines{"QV_GolfMiniGameEvent FlagX=-7 FlagY=8 FlagZ=0.100000001 TriggerName=golf_trigger "
							  "OriginX=1 OriginY=2 OriginZ=3 AnglesY=20 AnglesP=10 AnglesR=30 RangeY=5 RangeP=4 "
							  "RangeR=6 FOV=75.5 GoalScoreMin=2 GoalScoreMax=4 Limit=-1 TempViewOriginX=11 "
							  "TempViewOriginY=12 TempViewOriginZ=13 TempViewAngleY=2 TempViewAngleP=1 "
							  "TempViewAngleR=3 TempViewFOV=60"}));
}

// The client's event goes to all listening triggers; each compares TriggerName with its own name,
// without case, and turns the exit code into an output: 1 is OnMinigameExit, 2 OnWin, 3 OnLose.
TEST_F(GameLayerTest, MinigameEndReachesOnlyTheNamedActivatedTrigger)
{
	// Output values read target, input, parameter. The probe notes the sender's name and the
	// parameter, so "probe,Hear,won" is heard as "darts_trigger:won".
	CBaseEntity* darts = Make("QV_MinigameTrigger", "darts_trigger",
							  {{"GameType", "1"},
							   {"OnMinigameExit", "probe,Hear,left"},
							   {"OnWin", "probe,Hear,won"},
							   {"OnLose", "probe,Hear,lost"}});
	// Listens to the same event but is not named in any row; "golf won" turning up would mean that
	// the name was ignored.
	Make("QV_MinigameTrigger", "golf_trigger", {{"GameType", "2"}, {"OnWin", "probe,Hear,golf won"}});
	struct
	{
		const char* name;
		// A missing code acts like 1 and fires OnMinigameExit, while an explicit "0" fires
		// nothing, so absent and zero must not be treated alike.
		const char* code; // null: no exit code
		Lines heard;
	} rows[] = {
		{"darts_trigger", "1", {"darts_trigger:left"}},
		{"DARTS_Trigger", "2", {"darts_trigger:won"}},
		{"darts_trigger", "3", {"darts_trigger:lost"}},
		{"darts_trigger", nullptr, {"darts_trigger:left"}},
		{"darts_trigger", "4", {}},
		{"darts_trigger", "0", {}},
		{"nobody", "2", {}},
	};
	for (const auto& row : rows)
	{
		SCOPED_TRACE(std::string(row.name) + " " + (row.code ? row.code : "-"));
		// Two calls, because the key has to be absent from the event, which is not the same as
		// present with an empty value.
		if (row.code)
			ClientFires("QV_EndMinigame", {{"TriggerName", row.name}, {"ExitCode", row.code}});
		else
			ClientFires("QV_EndMinigame", {{"TriggerName", row.name}});
		// Outputs wait in the event queue until a tick runs; without this the probe would not have
		// heard them yet.
		Settle();
		EXPECT_EQ(Heard(), row.heard);
		// Heard() keeps collecting over the whole test, so each row has to clear it for the next.
		Heard().clear();
	}

	// Made but not yet activated: it hears nothing.
	CBaseEntity* late = CreateEntityByName("QV_MinigameTrigger");
	late->KeyValue("targetname", "late");
	late->KeyValue("OnWin", "probe,Hear,late won");
	ASSERT_GE(DispatchSpawn(late), 0);
	ClientFires("QV_EndMinigame", {{"TriggerName", "late"}, {"ExitCode", "2"}});
	Settle();
	EXPECT_EQ(Heard(), Lines{});
	{
		qv::LogCapture log;
		// Registration as a listener happens here, not in the spawn; the same client event that
		// went unheard above is answered below.
		late->Activate();
		EXPECT_TRUE(log.Contains("MINIGAMETRIGGER:(server)  Listening to QV_EndMinigame\n"));
	}
	ClientFires("QV_EndMinigame", {{"TriggerName", "late"}, {"ExitCode", "2"}});
	Settle();
	EXPECT_EQ(Heard(), (Lines{"late:late won"}));
	Heard().clear();

	qv::LogCapture log;
	UTIL_RemoveImmediate(darts);
	EXPECT_TRUE(log.Contains("MINIGAMETRIGGER:(server)  Removing Listener to QV_EndMinigame\n"));
	// The event can still be created, as the observer and the remaining triggers listen to it;
	// just the removed trigger's outputs are gone.
	ClientFires("QV_EndMinigame", {{"TriggerName", "darts_trigger"}, {"ExitCode", "2"}});
	Settle();
	EXPECT_EQ(Heard(), Lines{});
}

// --- the client's answers ---------------------------------------------------------------

TEST_F(GameLayerTest, DialogueEventsFireEveryEventOutOfThatIdentifier)
{
	Make("QV_DialogEventOut", "copier", {{"eventIdentifier", "copier_fixed"}, {"OnDialogEvent", "probe,Hear,a"}});
	Make("QV_DialogEventOut", "copier_loud", {{"eventIdentifier", "COPIER_FIXED"}, {"OnDialogEvent", "probe,Hear,b"}});
	Make("QV_DialogEventOut", "lunch", {{"eventIdentifier", "lunch"}, {"OnDialogEvent", "probe,Hear,c"}});
	// A third spelling, equal to neither entity's, so the match has to ignore case on both sides.
	ClientFires("QV_DialogEventOut", {{"eventID", "Copier_Fixed"}});
	Settle();
	// A copy to sort: the order in which listeners are called is not part of what is tested.
	// "copier:a" sorts before "copier_loud:b" because ':' comes before '_'.
	std::vector<std::string> heard = Heard();
	std::sort(heard.begin(), heard.end());
	EXPECT_EQ(heard, (Lines{"copier:a", "copier_loud:b"}));
}

// The email events have no key that names a computer, so an interface answers each one, and what
// is heard depends on which outputs it has connected.
TEST_F(GameLayerTest, EveryComputerAnswersTheEmailEvents)
{
	// Has no HasDecryptedEmail output, hence just the laptop is heard after the second event.
	Make("QV_ComputerInterface", "desk", {{"HasCheckedEmail", "probe,Hear,read"}});
	Make("QV_ComputerInterface", "laptop",
		 {{"HasCheckedEmail", "probe,Hear,read"}, {"HasDecryptedEmail", "probe,Hear,decrypted"}});
	ClientFires("QV_CheckEmail");
	Settle();
	std::vector<std::string> heard = Heard();
	std::sort(heard.begin(), heard.end());
	EXPECT_EQ(heard, (Lines{"desk:read", "laptop:read"}));
	// Sorting worked on a copy; the probe's own list still holds the first event's lines and must
	// be emptied.
	Heard().clear();
	ClientFires("QV_DecryptEmail");
	Settle();
	EXPECT_EQ(Heard(), (Lines{"laptop:decrypted"}));
}

// The first registration fails while the second succeeds. Removal must depend on what was actually
// registered, not on the first event having worked.
TEST_F(GameLayerTest, AComputerGoneLeavesNoListenerBehindEvenWithoutItsFirstEvent)
{
	// Only "QV_DecryptEmail" can be registered; the destroyed interface must take it along.
	DeclareOnly("\"ModEvents\" { \"QV_DecryptEmail\" { } }");
	CBaseEntity* computer = nullptr;
	{
		qv::LogCapture log;
		computer = Make("QV_ComputerInterface", "desk", {{"HasDecryptedEmail", "probe,Hear,decrypted"}});
		EXPECT_EQ(log.Warnings(), "COMPUTER:(server)  Failed Listening to QV_CheckEmail\n");
		EXPECT_TRUE(log.Contains("COMPUTER:(server)  Listening to QV_DecryptEmail\n"));
	}
	// A cast across the class hierarchy, since the entity is held as a CBaseEntity and the manager
	// knows it by its listener interface.
	EXPECT_TRUE(Events().FindListener(dynamic_cast<IGameEventListener2*>(computer), "QV_DecryptEmail"));
	UTIL_RemoveImmediate(computer);
	// With false, an event is made just when somebody listens. DeclareOnly also dropped the
	// observer, so a null here means that the computer was the last listener and is gone.
	IGameEvent* event = Events().CreateEvent("QV_DecryptEmail", false);
	EXPECT_EQ(event, nullptr) << "nobody listens any more";
	// True makes the event even without listeners, so that it can really be fired at the emptied
	// list.
	event = Events().CreateEvent("QV_DecryptEmail", true);
	ASSERT_NE(event, nullptr);
	Events().FireEvent(event, false); // a listener left behind would run on freed memory here
	Settle();
	EXPECT_EQ(Heard(), Lines{});
	RestoreDeclarations();
}

// --- item messages ----------------------------------------------------------------------

TEST_F(GameLayerTest, ItemMessagesGoReliablyToTheLocalPlayerWithTheInputsText)
{
	// A reference to the host's own list: it grows as messages are sent, and clearing it clears
	// the host's record.
	std::vector<HostUserMessage>& sent = TestHost().Clients().Messages();
	sent.clear();
	QV_SendItemMessage("QVAddItemData", Text("stapler"));
	EXPECT_TRUE(sent.empty()) << "no local player: nothing is sent";

	ASSERT_NE(ConnectPlayer(), nullptr);
	// Drops anything that connecting the player may have sent, so that the count of three below
	// covers the rows alone.
	sent.clear();
	variant_t unset;
	unset.SetString(STRING_NONE);
	struct
	{
		const char* name;
		variant_t value;
		// Built with an explicit length to include the closing zero byte: "stapler" is 7 letters
		// and 8 bytes, and an empty text is 1 byte. Int(7) also goes out empty: here a value that
		// is not a string is not turned into text, unlike in QV_ParameterText.
		std::string bytes;
	} rows[] = {
		{"QVAddItemData", Text("stapler"), std::string("stapler", 8)},
		{"QVRemoveItemData", Int(7), std::string("", 1)},
		{"QVReplaceItemData", unset, std::string("", 1)},
	};
	for (const auto& row : rows)
		QV_SendItemMessage(row.name, row.value);
	// Must hold before the loop, which uses the index in sent to pick the row.
	ASSERT_EQ(sent.size(), 3u);
	for (size_t i = 0; i < sent.size(); ++i)
	{
		SCOPED_TRACE(rows[i].name);
		EXPECT_EQ(sent[i].name, rows[i].name);
		// The three messages have consecutive numbers in the order of the rows: 22, 23 and 24.
		EXPECT_EQ(sent[i].type, 22 + static_cast<int>(i));
		EXPECT_TRUE(sent[i].reliable);
		// Player 1 is the one ConnectPlayer connects.
		EXPECT_EQ(sent[i].recipients, std::vector<int>{1});
		EXPECT_EQ(std::string(sent[i].bytes.begin(), sent[i].bytes.end()), rows[i].bytes);
	}
}

// The restored entities are new objects, so registrations made by the old ones cannot serve them;
// each kind of listening bridge has to register again on its way back.
TEST_F(GameLayerTest, RestoredBridgesHearTheClientAgain)
{
	Make("QV_MinigameTrigger", "darts_trigger", {{"GameType", "1"}, {"OnWin", "probe,Hear,won"}});
	Make("QV_DialogEventOut", "copier", {{"eventIdentifier", "copier_fixed"}, {"OnDialogEvent", "probe,Hear,fixed"}});
	Make("QV_ComputerInterface", "desk", {{"HasCheckedEmail", "probe,Hear,read"}});
	HostSaveFile save;
	ASSERT_TRUE(TestHost().CaptureSave(save)) << TestHost().LastError();
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().LoadGameFrom(WriteHostSaveFile(save), "test")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	// The outputs find the probe by name, but Heard() reads through m_probe, which still points to
	// the entity from before the load.
	m_probe = gEntList.FindEntityByName(nullptr, "probe");
	ClientFires("QV_EndMinigame", {{"TriggerName", "darts_trigger"}, {"ExitCode", "2"}});
	ClientFires("QV_DialogEventOut", {{"eventID", "copier_fixed"}});
	ClientFires("QV_CheckEmail");
	// One tick is enough for all three events, as their outputs are already waiting in the queue.
	Settle();
	std::vector<std::string> heard = Heard();
	std::sort(heard.begin(), heard.end());
	EXPECT_EQ(heard, (Lines{"copier:fixed", "darts_trigger:won", "desk:read"}));
}
