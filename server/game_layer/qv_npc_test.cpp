// The office characters and guards under the host: what a client's speak
// request does to a character, a guard's catch on the game clock, the sign over
// its head, its stylish exit, and both kept across a save.
#include "server/game_layer/qv_npc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/host_services.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_senses.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entitylist.h"
#include "server/game_layer/gamelayer_test_util.h"
#include "server/game_layer/qv_player.h"
#include "server/player/movehelper_server.h"
#include "server/scenes/sceneentity.h"
#include "server/scenes/scenemanager.h"
#include "shared/animation/studio_queries.h"
#include "shared/entity/entity_consts.h"
#include "shared/entry/usercmd.h"

namespace
{
// Two different files, so that a replaced scene can be told from one that went on playing.
const char* const kGreet = "scenes/office/receptionist_greet.vcd";
const char* const kBadge = "scenes/office/receptionist_badge.vcd";

class OfficeCharacterTest : public GameLayerTest
{
protected:
	void SetUp() override
	{
		GameLayerTest::SetUp();
		// The floor's top face lies at z 0, the height at which the tests place characters and
		// players.
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
	}
	// A character of the class, placed and turned, with the keys every one of them has.
	CBaseEntity* MakeAt(const char* className, const char* name, const Vector& at, float yaw, KeyList keys)
	{
		// The keys come in by value, so adding the origin and angles leaves the caller's list
		// alone. Entities read both as text, in the form a map would give them.
		char origin[64], angles[64];
		snprintf(origin, sizeof(origin), "%g %g %g", at.x, at.y, at.z);
		snprintf(angles, sizeof(angles), "0 %g 0", yaw);
		keys.push_back({"origin", origin});
		keys.push_back({"angles", angles});
		// Holds back what the spawn prints until the function returns.
		qv::LogCapture quiet;
		return Make(className, name, keys);
	}
	QVNpc* MakeCharacter(const char* name, const Vector& at, float yaw = 0.0f)
	{
		// The cast is unchecked and relies on the class name matching the type; a null from Make
		// stays null.
		return static_cast<QVNpc*>(
			MakeAt("qv_npc", name, at, yaw, {{"dialogFile", "Receptionist.txt"}, {"properName", "Ana"}}));
	}
	QVGuard* MakeGuard(const char* name, const Vector& at, float yaw, const char* viewDistance = "512")
	{
		// The output is written as target, input, parameter: the entity "probe" receives "Hear"
		// with "seen", and Heard() then lists it as "guard:seen" for a guard named "guard".
		return static_cast<QVGuard*>(MakeAt("qv_guard", name, at, yaw,
											{{"dialogFile", "Guard.txt"},
											 {"properName", "Guard"},
											 {"fov", "90"},
											 {"viewDistance", viewDistance},
											 {"OnSeePlayer", "probe,Hear,seen"}}));
	}
	QVplayer* Player() { return ToQVPlayer(ConnectPlayer()); }
	void Speak(const char* speaker, const char* chorFile)
	{
		// Takes the client's route through FireGameEvent, so the match on the speaker's name is
		// tested too. Tests that need the returned duration call SpeakDialog directly.
		ClientFires("QV_SpeakDialog", {{"speaker", speaker}, {"chorFile", chorFile}});
	}
	// The scenes the character's requests started that still play, by file.
	static std::vector<std::string> Playing(CBaseEntity* owner)
	{
		std::vector<std::string> files;
		CSceneManager* manager = ExistingSceneManager();
		// Without a scene manager the loop ends before touching the list, and the answer is empty.
		for (int i = 0; manager && i < manager->m_ActiveScenes.Count(); ++i)
		{
			auto* scene = dynamic_cast<CInstancedSceneEntity*>(manager->m_ActiveScenes[i].Get());
			// The character's expression plays between her lines; it is not hers to speak.
			if (scene && scene->m_hOwner.Get() == owner && scene->IsPlayingBack() &&
				strncmp(scene->m_szInstanceFilename, "scenes/Expressions/", 19) != 0)
				files.push_back(scene->m_szInstanceFilename);
		}
		return files;
	}
	static int Count(const std::vector<std::string>& lines, const std::string& line)
	{
		int n = 0;
		for (const std::string& l : lines)
			n += l == line;
		return n;
	}
	static int CountClass(const char* className)
	{
		int n = 0;
		// An entity marked for removal can still be in the list; it counts as gone here and in
		// FindClass.
		for (CBaseEntity* e = gEntList.FirstEnt(); e; e = gEntList.NextEnt(e))
			n += strcmp(e->GetClassname(), className) == 0 && !(e->GetEFlags() & EFLAG_KILLME);
		return n;
	}
	static CBaseEntity* FindClass(const char* className)
	{
		for (CBaseEntity* e = gEntList.FirstEnt(); e; e = gEntList.NextEnt(e))
			if (strcmp(e->GetClassname(), className) == 0 && !(e->GetEFlags() & EFLAG_KILLME))
				return e;
		return nullptr;
	}
};
} // namespace

TEST_F(OfficeCharacterTest, SpawnSetsTheCharacterUpForTheClient)
{
	QVNpc* npc = MakeCharacter("Receptionist", Vector(0, 0, 0));
	ASSERT_NE(npc, nullptr);
	EXPECT_EQ(npc->cqvType, 3);
	// The keys give no model. Spawn fills in this default before it calls Precache, so the error
	// model is not reached on this path.
	EXPECT_STREQ(STRING(npc->GetModelName()), "models/humans/group01/female_01.mdl");
	EXPECT_STREQ(npc->GetDialogFile(), "Receptionist.txt");
	EXPECT_STREQ(npc->GetProperName(), "Ana");
	EXPECT_EQ(npc->GetHealth(), 8);
	EXPECT_EQ(npc->Classify(), 3);
	EXPECT_EQ(npc->GetSolid(), SHAPE_BBOX);
	EXPECT_TRUE(npc->GetSolidFlags() & SOLIDF_NOT_STANDABLE);
	EXPECT_EQ(npc->GetMoveType(), MOVETYPE_STEP);
	EXPECT_TRUE(npc->IsEFlagSet(EFLAG_DONTBLOCKLOS));
	// The mask joins the expected capabilities, 0x02801801, with 0x58000000, the bits that belong
	// in the entity flags. The comparison thus also proves that those bits did not end up among
	// the capabilities.
	EXPECT_EQ(npc->CapabilitiesGet() & 0x5A801801, 0x02801801);
	// Not dissolved, not ragdolled or handled by the gravity gun: engine-side flags.
	EXPECT_EQ(npc->GetEFlags() & 0x58000000, 0x58000000);
	EXPECT_EQ(npc->m_flFieldOfView, 0.5f);
	EXPECT_EQ(npc->UpdateTransmitState(), FL_EDICT_ALWAYS);

	// Names longer than the client holds are cut to 254 characters; no model is the error model.
	const std::string longName(300, 'n');
	// Created but not yet spawned, so that Precache can be called while the model name is still
	// empty.
	CBaseEntity* bare = CreateEntityByName("qv_npc");
	bare->KeyValue("dialogFile", longName.c_str());
	bare->KeyValue("properName", longName.c_str());
	bare->SetAbsOrigin(Vector(10, 20, 30));
	qv::LogCapture log;
	bare->Precache();
	EXPECT_TRUE(log.Contains("qv_npc at (10.000, 20.000, 30.000) has no model name!\n")) << log.Text();
	EXPECT_STREQ(STRING(bare->GetModelName()), "models/error.mdl");
	// The model name is set by now, so Spawn keeps the error model and goes on to copy the names.
	// The client's buffers hold 255 bytes, the last of them for the terminator, hence 254
	// characters.
	DispatchSpawn(bare);
	EXPECT_EQ(strlen(static_cast<QVNpc*>(bare)->GetDialogFile()), 254u);
	EXPECT_EQ(strlen(static_cast<QVNpc*>(bare)->GetProperName()), 254u);
}

TEST_F(OfficeCharacterTest, SpeakRequestsPlayCancelReplaceAndRefuse)
{
	QVNpc* npc = MakeCharacter("Receptionist", Vector(100, 0, 0), 180);
	RunTicks(2);

	// Without a local player the scene still plays and nothing else changes.
	Speak("Receptionist", kGreet);
	RunTicks(1);
	EXPECT_EQ(Playing(npc), std::vector<std::string>{kGreet});
	// With no player SpeakDialog adds no look target, and it returns before it touches a dialogue
	// or a schedule.
	EXPECT_EQ(npc->GetLookTarget(), nullptr);
	Speak("Receptionist", "cancel");
	RunTicks(1);
	EXPECT_TRUE(Playing(npc).empty());

	QVplayer* player = Player();
	ASSERT_NE(player, nullptr);
	// 7 + 600 + 4 makes 611 characters, beyond the 511 that kMaxSceneName allows.
	const std::string longName = "scenes/" + std::string(600, 'a') + ".vcd";
	// The rows run in order on one character and each starts from what the last one left: the
	// replacement needs the greeting still playing, and the cancel needs the badge scene.
	struct Row
	{
		const char* what;
		const char* speaker;
		// Held as a string of its own, since the long name is built at run time.
		std::string chorFile;
		std::vector<std::string> playing; // after the request
		bool inDialogue;
		bool refused;
	} rows[] = {
		{"another speaker does nothing", "Marge", kGreet, {}, false, false},
		{"the speaker's name in any case", "RECEPTIONIST", kGreet, {kGreet}, true, false},
		{"a second request replaces the running scene", "Receptionist", kBadge, {kBadge}, true, false},
		{"cancel stops it and ends the dialogue", "Receptionist", "cancel", {}, false, false},
		{"Cancel is a scene name like any", "Receptionist", "Cancel", {}, true, false},
		{"cancel ends that dialogue", "Receptionist", "cancel", {}, false, false},
		// A refused name plays nothing, as a scene that does not exist; the request is still a dialogue.
		{"a parent folder is refused", "Receptionist", "../outside.vcd", {}, true, true},
		{"a drive letter is refused", "Receptionist", "C:/scenes/x.vcd", {}, true, true},
		{"an absolute name is refused", "Receptionist", "/etc/passwd", {}, true, true},
		{"a name of 512 characters or more is refused", "Receptionist", longName, {}, true, true},
	};
	// The speaker is compared without regard to case but "cancel" exactly. "Cancel" therefore
	// passes as a relative file name, finds no scene to play and still opens a dialogue without a
	// refusal.
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.what);
		qv::LogCapture log;
		Speak(row.speaker, row.chorFile.c_str());
		RunTicks(1);
		EXPECT_EQ(Playing(npc), row.playing);
		EXPECT_EQ(player->IsInDialogue(), row.inDialogue);
		// The warning prints at most 64 characters of the name, so the check looks for the fixed
		// start of the message, which holds for the long name as well.
		EXPECT_EQ(log.Contains("DIALOGUE:  Receptionist refuses the scene"), row.refused) << log.Text();
	}
	// SpeakDialog adds the look target before it examines the name, so a refused request turns her
	// gaze too.
	EXPECT_EQ(npc->GetLookTarget(), player) << "she looks at the player she talks to";
}

TEST_F(OfficeCharacterTest, InADialogueTheCharacterLooksAtTheCameraNotAtThePlayersEyes)
{
	QVNpc* npc = MakeCharacter("Receptionist", Vector(100, 0, 0), 180);
	QVplayer* player = Player();
	ASSERT_NE(player, nullptr);
	player->SetAbsOrigin(Vector(0, 0, 0));
	// The client views the office from a camera of its own and says where it is.
	const Vector camera(-200, 50, 120);
	CUserCmd command;
	command.commandNumber = 1;
	command.buttons = 0x02000000;
	command.cameraOrigin = camera;
	// The move helper serves one player at a time: it is pointed at this one for the command and
	// cleared straight after.
	MoveHelperServer()->SetHost(player);
	player->PlayerRunCommand(&command, MoveHelperServer());
	MoveHelperServer()->SetHost(nullptr);
	// Without the camera in place the look check below would have nothing to tell it from the
	// eyes, so the test stops here.
	ASSERT_EQ(player->GetCameraPosition(), camera);

	Speak("Receptionist", kGreet);
	RunTicks(1);
	ASSERT_TRUE(player->IsInDialogue());
	CAI_InterestTarget& queue = npc->LookQueue();
	// Finds the player's place among whatever else she may be looking at, or -1. It is searched
	// again after the cancel, because the queue can change as ticks run.
	const auto find = [&]() {
		for (int i = 0; i < queue.Count(); ++i)
			if (queue[i].IsThis(player))
				return i;
		return -1;
	};
	int look = find();
	ASSERT_GE(look, 0) << "she was given the player to look at";
	// The entry stands for the player, but the point it gives depends on his dialogue state: the
	// camera during the dialogue, his eyes after it.
	EXPECT_EQ(queue[look].GetPosition(), camera);

	Speak("Receptionist", "cancel");
	RunTicks(1);
	ASSERT_FALSE(player->IsInDialogue());
	look = find();
	ASSERT_GE(look, 0);
	EXPECT_EQ(queue[look].GetPosition(), player->EyePosition()) << "out of the dialogue, his eyes again";
}

TEST_F(OfficeCharacterTest, AnUnknownSceneLastsNothingSoTheNextIsNoInterruption)
{
	QVNpc* npc = MakeCharacter("Receptionist", Vector(100, 0, 0), 180);
	QVplayer* player = Player();
	qv::LogCapture log;
	// The duration is stored as 0 with the start at the current time. No tick runs before the next
	// call, so start + 0 > now is false there and the cancelling branch is skipped.
	EXPECT_EQ(npc->SpeakDialog("scenes/office/nobody_wrote_this.vcd"), 0.0f);
	EXPECT_TRUE(player->IsInDialogue());
	EXPECT_GT(npc->SpeakDialog(kGreet), 2.0f);
	EXPECT_TRUE(player->IsInDialogue()) << "nothing was running, so nothing was cancelled";
}

TEST_F(OfficeCharacterTest, ACharacterFacesThePlayerUnlessASequenceHoldsHer)
{
	// She starts at yaw 90 while the player, at the origin, lies at yaw 180 from her, so facing
	// him takes a real quarter turn.
	QVNpc* npc = MakeCharacter("Receptionist", Vector(100, 0, 0), 90);
	QVplayer* player = Player();
	player->SetAbsOrigin(Vector(0, 0, 0));
	RunTicks(2);
	DeveloperLevel developer(1);
	qv::LogCapture log;
	npc->SpeakDialog(kGreet);
	// SpeakDialog sets the schedule itself, so it is current before any tick has run.
	EXPECT_TRUE(npc->IsCurSchedule(QVNpc::SCHED_QV_RUN_TO_PLAYER));
	RunFor(2.0f);
	// Her two game-layer tasks are the AI core's unknown tasks: reported, then done.
	EXPECT_TRUE(log.Contains("No StartTask entry for TASK_QV_EXCLAIM\n")) << log.Text();
	EXPECT_TRUE(log.Contains("No RunTask entry for TASK_QV_START_DIALOG\n"));
	// The schedule's TASK_TARGET_PLAYER set this, and TASK_FACE_TARGET then turned her towards it.
	EXPECT_EQ(npc->GetTarget(), player);
	EXPECT_NEAR(npc->GetAbsAngles().y, 180.0f, 10.0f) << "turned to the player";
	// Only a guard handles the exclamation task; a plain character walks through the same schedule
	// without a sign.
	EXPECT_EQ(CountClass("guardsign"), 0);

	// Held by a scripted sequence she speaks, and keeps its schedule.
	CAI_BaseNPC* held = MakeCharacter("Clerk", Vector(-100, 0, 0));
	CBaseEntity* sequence = Make("scripted_sequence", "hold", {{"m_iszEntity", "Clerk"}});
	// With a sequence attached, SpeakDialog skips its SetSchedule call but has already started the
	// scene. The idle schedule is set next as a known one to find unchanged.
	held->SetCine(sequence);
	held->SetSchedule(SCHED_IDLE_STAND);
	EXPECT_GT(static_cast<QVNpc*>(held)->SpeakDialog(kGreet), 0.0f);
	EXPECT_TRUE(held->IsCurSchedule(SCHED_IDLE_STAND));
	held->SetCine(nullptr);
}

TEST_F(OfficeCharacterTest, FootstepsPlayTheirSounds)
{
	QVNpc* npc = MakeCharacter("Receptionist", Vector(100, 0, 0));
	// Cleared so that sounds from the spawn cannot pass for footsteps.
	TestHost().EngineSound().m_log.clear();
	animevent_t left;
	// The left and right footstep events as HandleAnimEvent knows them, sent by hand without an
	// animation playing.
	left.event = 2050;
	animevent_t right;
	right.event = 2051;
	npc->HandleAnimEvent(&left);
	npc->HandleAnimEvent(&right);
	std::string sounds;
	for (const std::string& line : TestHost().EngineSound().m_log)
		sounds += line + "\n";
	EXPECT_NE(sounds.find("qvsfx/npc/office/step_left.wav"), std::string::npos) << sounds;
	EXPECT_NE(sounds.find("qvsfx/npc/office/step_right.wav"), std::string::npos) << sounds;
}

// One guard catches, a second cannot while the player is caught, and the map re-arms the first.
TEST_F(OfficeCharacterTest, AGuardCatchesThePlayerOnTheGameClock)
{
	// This guard looks along +x with a reach of 512. The other looks along -y with a reach of 300,
	// so a player at (200, 0) is about 566 units from it and out of its sight.
	QVGuard* guard = MakeGuard("guard", Vector(0, 0, 0), 0);
	QVGuard* other = MakeGuard("other", Vector(600, 400, 0), -90, "300");
	QVplayer* player = Player();
	ASSERT_NE(player, nullptr);
	EXPECT_EQ(guard->cqvType, 5);
	EXPECT_EQ(guard->GetViewDistance(), 512.0f);
	EXPECT_EQ(guard->GetSenses()->GetDistLook(), 512.0f);
	player->SetAbsOrigin(Vector(-200, 0, 0)); // behind the first guard
	RunFor(1.0f);
	EXPECT_TRUE(Heard().empty());
	EXPECT_FALSE(g_bPlayerCaught);
	EXPECT_NEAR(guard->GetLookDirection().Length(), 1.0f, 1e-4f);
	EXPECT_EQ(guard->GetLookDirection().z, 0.0f);

	player->SetAbsOrigin(Vector(200, 0, 0)); // in front of it, out of the other's reach
	// Called for its side effect: events from connecting and settling are dropped, so the list
	// below starts with the catch.
	Fired();
	qv::LogCapture log;
	// -1 stands for "not yet". The loop ends with the dialogue or after 200 ticks, and a catch
	// that never came then fails the ASSERT_GT on caughtAt.
	float caughtAt = -1.0f, signAt = -1.0f, dialogueAt = -1.0f;
	Lines fired;
	for (int tick = 0; tick < 200 && dialogueAt < 0.0f; ++tick)
	{
		RunTicks(1);
		const float now = g_engineGlobals->curtime;
		for (const std::string& line : Fired())
		{
			fired.push_back(line);
			if (line == "QV_PlayerFreezeState")
				caughtAt = now;
			if (line == "QV_NPCClicked dialogFile=Guard.txt")
				dialogueAt = now;
		}
		if (signAt < 0.0f && FindClass("guardsign"))
			signAt = now;
	}
	EXPECT_EQ(fired, (Lines{"QV_PlayerFreezeState", "QV_NPCClicked dialogFile=Guard.txt"}));
	EXPECT_FALSE(log.Contains("Late precache")) << "the sign's model came with the guard";
	ASSERT_GT(caughtAt, 0.0f);
	EXPECT_EQ(signAt, caughtAt) << "the sign shows as the player freezes";
	EXPECT_NEAR(dialogueAt - caughtAt, 1.0f, 0.05f) << "the exclamation waits its second";
	EXPECT_TRUE(g_bPlayerCaught);
	EXPECT_TRUE(guard->SeesPlayer());
	EXPECT_EQ(guard->GetSeenPlayer(), player);
	// The catch has used up all three; a guard stays like this until it is re-armed.
	EXPECT_FALSE(guard->CanExclaim() || guard->CanStartDialog() || guard->IsHuntingPlayer());
	// At least once rather than exactly once, since the output may fire on several sensing passes
	// before the player is caught.
	EXPECT_GE(Count(Heard(), "guard:seen"), 1);
	CBaseEntity* sign = FindClass("guardsign");
	ASSERT_NE(sign, nullptr);
	EXPECT_NEAR(sign->GetAbsOrigin().z - guard->GetAbsOrigin().z, 90.0f, 0.01f);
	EXPECT_EQ(sign->GetParent(), guard);
	RunFor(1.0f);
	EXPECT_EQ(CountClass("guardsign"), 0) << "gone half a second after its second of life";

	// Caught: the other guard looks straight at him and sees nothing worth a word.
	Heard().clear();
	// 200 units straight ahead of the other guard and within its 300, but about 632 from the first
	// and beyond its 512. Only the caught flag keeps the other guard quiet.
	player->SetAbsOrigin(Vector(600, 200, 0));
	RunFor(1.5f);
	EXPECT_TRUE(Heard().empty());
	EXPECT_FALSE(other->SeesPlayer());
	EXPECT_TRUE(Fired().empty());

	// Re-armed, the first guard lets its dialogue task end and catches again.
	player->SetAbsOrigin(Vector(200, 0, 0));
	// Lowers the shared flag and clears what this guard has seen; both are checked before any
	// further time runs.
	Fire(guard, "InitiateDialogAgain");
	EXPECT_FALSE(g_bPlayerCaught);
	EXPECT_FALSE(guard->SeesPlayer());
	RunFor(2.0f);
	EXPECT_EQ(Fired(), (Lines{"QV_PlayerFreezeState", "QV_NPCClicked dialogFile=Guard.txt"}));
	EXPECT_TRUE(g_bPlayerCaught);
	// The player is back at (200, 0), out of the other guard's reach, so the new catch can be the
	// first guard's alone.
	EXPECT_FALSE(other->SeesPlayer());

	// Any guard's spawn lets the player go as well.
	MakeGuard("newcomer", Vector(-600, 600, 0), 180);
	EXPECT_FALSE(g_bPlayerCaught);
}

TEST_F(OfficeCharacterTest, WhileSeenAndNotCaughtOnSeePlayerFiresAtEverySensingPass)
{
	QVGuard* guard = MakeGuard("guard", Vector(0, 0, 0), 0);
	QVplayer* player = Player();
	// The guard's own senses could add a word on every tick: each case below puts the
	// player where it looks only for the call itself.
	player->SetAbsOrigin(Vector(-200, 0, 0));
	RunTicks(2); // the head settles on its first thinks
	Fire(guard, "IgnorePlayer");
	// No tick runs until he is moved behind again, so the three calls below are the only sightings
	// from in front.
	player->SetAbsOrigin(Vector(200, 0, 0));
	EXPECT_TRUE(guard->IgnoresPlayer());
	for (int i = 0; i < 3; ++i)
		guard->OnSeeEntity(player);
	player->SetAbsOrigin(Vector(-200, 0, 0)); // behind it: its own senses add nothing
	// An output is queued, not delivered at once; Settle below lets the three arrive.
	EXPECT_EQ(Count(Heard(), "guard:seen"), 0) << "outputs arrive on the next tick";
	Settle();
	EXPECT_EQ(Count(Heard(), "guard:seen"), 3) << "ignoring changes only what the client shows";

	// Outside the sixty degrees either side of the head, or with the player caught: no word.
	Heard().clear();
	// Straight to the guard's side, 90 degrees off its look direction and so outside the cone.
	player->SetAbsOrigin(Vector(0, 200, 0));
	guard->OnSeeEntity(player);
	player->SetAbsOrigin(Vector(200, 0, 0));
	// In front again, so here the flag alone must silence the guard. It is shared by every guard
	// and is lowered right after the call.
	g_bPlayerCaught = true;
	guard->OnSeeEntity(player);
	g_bPlayerCaught = false;
	// A sighting of something other than the player must give no word either; the guard itself
	// serves as that entity.
	guard->OnSeeEntity(guard);
	player->SetAbsOrigin(Vector(-200, 0, 0)); // and the guard's own senses find nobody either
	Settle();
	EXPECT_TRUE(Heard().empty());
	Fire(guard, "StopIgnoringPlayer");
	EXPECT_FALSE(guard->IgnoresPlayer());
}

TEST_F(OfficeCharacterTest, KillInStyleFadesFromFourSecondsAndRemovesTheGuard)
{
	QVGuard* guard = MakeGuard("guard", Vector(0, 0, 0), 0);
	// Raised by hand so that the kill can be seen to let the player go.
	g_bPlayerCaught = true;
	TestHost().EngineSound().m_log.clear();
	const float start = g_engineGlobals->curtime;
	Fire(guard, "QVKillInStyle");
	EXPECT_FALSE(g_bPlayerCaught);
	EXPECT_TRUE(guard->GetSolidFlags() & SOLIDF_NOT_SOLID);
	std::string sounds;
	for (const std::string& line : TestHost().EngineSound().m_log)
		sounds += line;
	EXPECT_NE(sounds.find("qvsfx/npc/guard/gone.wav"), std::string::npos) << sounds;

	// The handle turns null once the guard is removed, while the raw pointer would dangle. The
	// test asks the handle before it touches the guard again.
	EHANDLE handle(guard);
	RunFor(3.9f);
	ASSERT_NE(handle.Get(), nullptr);
	// Still fully opaque just before the four seconds are up.
	EXPECT_EQ(guard->m_clrRender.a, 255);
	float gone = -1.0f;
	for (int tick = 0; tick < 200 && gone < 0.0f; ++tick)
	{
		RunTicks(1);
		if (!handle.Get())
			gone = g_engineGlobals->curtime - start;
	}
	// Four seconds of waiting plus the fade: at 256 units a second, 255 units take about one more
	// second.
	EXPECT_NEAR(gone, 5.0f, 0.1f);
}

TEST_F(OfficeCharacterTest, ShortFramesFadeOneUnitATick)
{
	QVGuard* guard = MakeGuard("guard", Vector(0, 0, 0), 0);
	Fire(guard, "QVKillInStyle");
	// The frame time is shared by the whole host, so it is kept here and put back at the end.
	const float frame = g_engineGlobals->frametime;
	// 0.001 s at 256 units a second is 0.256, less than one unit. Each call still takes a whole
	// one, so two calls bring 255 to 253 and a fade cannot stall on short frames.
	g_engineGlobals->frametime = 0.001f;
	guard->QV_FadeOut();
	guard->QV_FadeOut();
	EXPECT_EQ(guard->m_clrRender.a, 253);
	EXPECT_EQ(guard->m_nRenderMode, 2);
	// Uncapped, half a second would take 128 units at once.
	g_engineGlobals->frametime = 0.5f; // a long frame counts as a tenth of a second
	guard->QV_FadeOut();
	EXPECT_EQ(guard->m_clrRender.a, 227) << "253 less 25.6, cut to a whole number";
	g_engineGlobals->frametime = frame;
}

TEST_F(OfficeCharacterTest, TheSignFollowsItsOwnersFate)
{
	QVGuard* dying = MakeGuard("dying", Vector(0, 0, 0), 0);
	QVGuard* ragdoll = MakeGuard("ragdoll", Vector(300, 0, 0), 0);
	// The two signs get the same lifetime, so any difference between them comes from their guards.
	QVGuardSign* first = QV_CreateGuardSign(dying, 5.0f);
	QVGuardSign* second = QV_CreateGuardSign(ragdoll, 5.0f);
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	EHANDLE firstHandle(first), secondHandle(second);
	// Only the state is set: the guard itself stays in the world, and the sign has to notice the
	// death by its own think.
	dying->SetLifeState(LIFESTATE_DEAD);
	ragdoll->AddFlag(CBaseAnimating::FL_TRANSRAGDOLL);
	RunFor(0.5f);
	EXPECT_EQ(firstHandle.Get(), nullptr) << "removed with its dead owner";
	ASSERT_NE(secondHandle.Get(), nullptr);
	EXPECT_EQ(second->m_clrRender.a, 0) << "invisible over a client ragdoll";
	// With the half second before, 6.5 seconds have passed, more than the sign's lifetime of 5;
	// over a ragdoll that limit does not remove it.
	RunFor(6.0f);
	EXPECT_NE(secondHandle.Get(), nullptr) << "and stays";
	dying->SetLifeState(LIFESTATE_ALIVE);
}

TEST_F(OfficeCharacterTest, ALoadKeepsTheNamesAnArmedGuardAndACaughtPlayer)
{
	MakeCharacter("Receptionist", Vector(-300, 0, 0));
	MakeGuard("armed", Vector(0, 0, 0), 0);
	QVGuard* spent = MakeGuard("spent", Vector(0, 600, 0), 0);
	QVplayer* player = Player();
	// Behind both guards, which look along +x, so neither catches him by its own senses before the
	// save.
	player->SetAbsOrigin(Vector(-600, 0, 0));
	// The spent guard has caught the player already.
	spent->OnSeeEntity(player);
	// The ids and values that the schedule gives these tasks, started by hand in the schedule's
	// order so that the catch needs no game time.
	ScheduleTask exclaim{QVNpc::TASK_QV_EXCLAIM, 1.0f};
	ScheduleTask dialogue{QVNpc::TASK_QV_START_DIALOG, 0.0f};
	{
		qv::LogCapture quiet;
		spent->StartTask(&exclaim);
		spent->StartTask(&dialogue);
	}
	// The save has to be made with the flag up, or its return after the load would prove nothing.
	ASSERT_TRUE(g_bPlayerCaught);
	// A fatal failure inside the helper only leaves the helper; this wrapper ends the test as
	// well.
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	SwitchTheAIBackOnAfterTheLoad();
	RunTicks(1);

	EXPECT_TRUE(g_bPlayerCaught) << "the caught flag came back with the guards";
	// The load makes the entities anew, so pointers from before it are stale and each one is
	// looked up by name.
	auto* character = dynamic_cast<QVNpc*>(gEntList.FindEntityByName(nullptr, "Receptionist"));
	ASSERT_NE(character, nullptr);
	// These networked copies are not saved; OnRestore fills them again from the saved key strings.
	EXPECT_STREQ(character->GetDialogFile(), "Receptionist.txt");
	EXPECT_STREQ(character->GetProperName(), "Ana");
	spent = dynamic_cast<QVGuard*>(gEntList.FindEntityByName(nullptr, "spent"));
	ASSERT_NE(spent, nullptr);
	EXPECT_TRUE(spent->SeesPlayer());
	EXPECT_FALSE(spent->CanExclaim() || spent->CanStartDialog() || spent->IsHuntingPlayer());

	// The armed guard is still armed: once the player is let go, it catches him.
	auto* armed = dynamic_cast<QVGuard*>(gEntList.FindEntityByName(nullptr, "armed"));
	ASSERT_NE(armed, nullptr);
	EXPECT_TRUE(armed->CanExclaim() && armed->CanStartDialog() && armed->IsHuntingPlayer());
	EXPECT_EQ(armed->GetViewDistance(), 512.0f);
	// Lets the player go, but re-arms the spent guard as well. From (0, 600) he will be about 632
	// units away at (200, 0), beyond its 512, so the one catch expected below is the armed
	// guard's.
	Fire(spent, "InitiateDialogAgain");
	// Taken before the client returns, to show that it gets the restored player entity and not a
	// new one.
	CBaseEntity* restoredPlayer = CBaseEntity::FromEdictIndex(1);
	player = Player(); // the client comes back into the loaded game
	ASSERT_EQ(player, restoredPlayer);
	player->SetAbsOrigin(Vector(200, 0, 0));
	Fired();
	RunFor(2.0f);
	EXPECT_EQ(Fired(), (Lines{"QV_PlayerFreezeState", "QV_NPCClicked dialogFile=Guard.txt"}));
}

TEST_F(OfficeCharacterTest, ALoadedGameNobodyWasCaughtInLetsThePlayerGo)
{
	MakeGuard("armed", Vector(0, 0, 0), 0);
	Player();
	ASSERT_FALSE(g_bPlayerCaught);
	HostSaveFile save;
	ASSERT_TRUE(TestHost().CaptureSave(save)) << TestHost().LastError();
	// The flag is a global that outlives the level, so the load itself has to lower it to what it
	// was when the guard was saved.
	g_bPlayerCaught = true; // caught after the save
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().LoadGameFrom(WriteHostSaveFile(save), "test")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	EXPECT_FALSE(g_bPlayerCaught);
}
