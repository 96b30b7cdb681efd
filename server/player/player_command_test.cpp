// A player's command queue and its simulation, in-process under the host with
// four client slots: the order commands run in, the tick base, and the mends
// of untrusted counts and indices.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/clients_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/physics/physics_hook.h"
#include "server/player/movehelper_server.h"
#include "server/player/player_frame.h"
#include "shared/physics/contents.h"

namespace
{
// Remembers the number of every command it runs.
class CRecordingPlayer : public CBasePlayer
{
public:
	QV_CLASS(CRecordingPlayer, CBasePlayer);
	void PlayerRunCommand(CUserCmd* command, IMoveHelper* helper) override
	{
		// Recorded before the base class runs, since that may edit the command. The simulation
		// calls this method for new, backup and repeated commands alike, so the lists show the
		// true order.
		ran.push_back(command->commandNumber);
		ticks.push_back(command->tickCount);
		BaseClass::PlayerRunCommand(command, helper);
	}
	CBaseEntity* AllyDoubleCheck(CBaseEntity* ally, const Vector& centre, const Vector& forward) override
	{
		// Notes the candidate, then either turns it down with null or lets the real check decide.
		// This lets a test see both that the second look took place and what follows from a
		// refusal.
		allyChecks.push_back(ally);
		return refuseAllies ? nullptr : BaseClass::AllyDoubleCheck(ally, centre, forward);
	}
	// A repeat keeps its command number, so only the tick list can show that its tick moved on.
	std::vector<int> ran, ticks;
	std::vector<CBaseEntity*> allyChecks;
	bool refuseAllies = false;
};
// Registers the class under a name, which MakePlayer needs to have it created in place of the
// usual player.
QV_ENTITY_FACTORY(test_recording_player, CRecordingPlayer);

class PlayerCommandTest : public ClientsLevelTest
{
protected:
	CRecordingPlayer* MakePlayer()
	{
		// An ordinary client is connected to obtain a properly set up slot. Its player is then
		// removed and a recording one created on the same edict.
		CBasePlayer* connected = Connect(2);
		if (!connected)
			return nullptr;
		EdictSlot* edict = connected->edict();
		UTIL_Remove(connected);
		// The removal has to be completed here, before the new player takes over the edict.
		gEntList.CleanupDeleteList();
		auto* player = static_cast<CRecordingPlayer*>(CBasePlayer::CreatePlayer("test_recording_player", edict));
		if (player)
			player->Spawn();
		return player;
	}
	// Commands numbered newest first: first, first - 1, ...
	static std::vector<CUserCmd> Commands(int first, int count)
	{
		std::vector<CUserCmd> commands(static_cast<size_t>(count));
		for (int i = 0; i < count; ++i)
		{
			// Commands(20, 5) gives the numbers 20 down to 16 with ticks 120 down to 116, the
			// order in which ProcessUsercmds expects them.
			commands[i].commandNumber = first - i;
			commands[i].tickCount = 100 + first - i;
		}
		return commands;
	}
	void NextTick()
	{
		// The count and the time move together. Without a new count PhysicsSimulate would return
		// early and leave the batch in the queue.
		++g_engineGlobals->tickcount;
		g_engineGlobals->curtime = static_cast<float>(g_engineGlobals->tickcount) * g_engineGlobals->interval_per_tick;
	}
};

TEST_F(PlayerCommandTest, BatchesRunOldestFirstWithTheDroppedPacketRules)
{
	CRecordingPlayer* player = MakePlayer();
	ASSERT_NE(player, nullptr);
	CUserCmd last;
	// The number 10 lies outside the batches' own numbers, so a repeat of this command is easy to
	// recognise in the list.
	last.commandNumber = 10;
	last.tickCount = 50;
	player->SetLastUserCommand(last);

	struct Case
	{
		const char* name;
		// Backups are the total less the new ones. In the second case two of the three, 17 and 18,
		// make up the loss and 16 is never run.
		int newCount, totalCount, dropped;
		std::vector<int> ran;
	} cases[] = {
		// Two new, three backups, four packets lost: one repeat of the last command, then the backups.
		{"repeats and backups", 2, 5, 4, {10, 16, 17, 18, 19, 20}},
		{"backups cover the loss", 2, 5, 2, {17, 18, 19, 20}},
		{"nothing lost", 3, 5, 0, {18, 19, 20}},
		// 24 or more lost: only the new commands.
		{"too many lost", 2, 5, 24, {19, 20}},
		{"no new commands", 0, 3, 0, {}},
	};
	for (const Case& c : cases)
	{
		player->ran.clear();
		// Set again for each case, because the batch before has left its own newest command as the
		// last one.
		player->SetLastUserCommand(last);
		std::vector<CUserCmd> commands = Commands(20, c.totalCount);
		player->ProcessUsercmds(commands.data(), c.newCount, c.totalCount, c.dropped, false);
		NextTick();
		player->PhysicsSimulate();
		EXPECT_EQ(player->ran, c.ran) << c.name;
		// The queue must be empty even when no command ran, or the batch would be counted again at
		// the next tick.
		EXPECT_TRUE(player->GetPendingCommands().empty()) << c.name;
	}
	// A repeated command advances its tick.
	player->ran.clear();
	player->ticks.clear();
	player->SetLastUserCommand(last);
	// One new command without backups and two packets lost: the last command runs twice, with its
	// tick going from 50 to 51 and 52, and then the new one runs at its own tick of 130.
	std::vector<CUserCmd> one = Commands(30, 1);
	player->ProcessUsercmds(one.data(), 1, 1, 2, false);
	NextTick();
	player->PhysicsSimulate();
	EXPECT_EQ(player->ran, (std::vector<int>{10, 10, 30}));
	EXPECT_EQ(player->ticks, (std::vector<int>{51, 52, 130}));
	// The newest command of the batch has replaced the repeated one as the source of later
	// repeats.
	EXPECT_EQ(player->GetLastUserCommand().commandNumber, 30);
}

TEST_F(PlayerCommandTest, AtMostOneSimulationATickAndTheTickBaseFollowsTheServer)
{
	CRecordingPlayer* player = MakePlayer();
	ASSERT_NE(player, nullptr);
	std::vector<CUserCmd> commands = Commands(5, 3);
	player->ProcessUsercmds(commands.data(), 3, 3, 0, false);
	NextTick();
	player->PhysicsSimulate();
	// Queued after the simulation of this tick, so it has to wait for the next one.
	player->ProcessUsercmds(commands.data(), 3, 3, 0, false);
	player->PhysicsSimulate(); // the same tick: nothing runs
	EXPECT_EQ(player->ran.size(), 3u);
	EXPECT_EQ(player->GetPendingCommands().size(), 1u);
	NextTick();
	player->PhysicsSimulate();
	// Three commands from the first tick and three from the second: the waiting batch was neither
	// lost nor run twice.
	EXPECT_EQ(player->ran.size(), 6u);

	// Four slots: 0.06 s is 4 ticks of correction; an estimate within [tick, tick + 8] stays.
	ASSERT_NEAR(g_engineGlobals->interval_per_tick, 0.015f, 1e-6f);
	// Offsets from the tick: the tick base before, and after 3 commands ran.
	struct Case
	{
		// The estimate is the base plus 3. From 5 it is tick + 8, just inside the window, so the
		// base stays and ends at 8. From 6 it is tick + 9, so the base is moved to tick + 2 and
		// ends at 5. At the lower edge -3 stays and -4 is moved.
		int before, after;
	} cases[] = {{0, 3}, {-1, 2}, {5, 8}, {-3, 0}, {6, 5}, {-4, 5}, {1000, 5}, {-1000, 5}};
	for (const Case& c : cases)
	{
		NextTick();
		const int tick = g_engineGlobals->tickcount;
		player->ProcessUsercmds(commands.data(), 3, 3, 0, false);
		// Set after the batch is queued and just before the simulation, so nothing else moves the
		// base in between.
		player->m_nTickBase = tick + c.before;
		player->PhysicsSimulate();
		// Re-anchored, the base starts at tick + 4 - 3 + 1 and the 3 commands add 3.
		EXPECT_EQ(player->m_nTickBase, tick + c.after) << c.before;
	}
}

TEST_F(PlayerCommandTest, UntrustedCountsAndIndicesAreKeptInBounds)
{
	CRecordingPlayer* player = MakePlayer();
	ASSERT_NE(player, nullptr);
	// Numbered 9, 8, 7 and 6. The two bad weapon indices, one too high and one negative, sit on
	// commands that do run.
	std::vector<CUserCmd> commands = Commands(9, 4);
	commands[0].weaponSelect = 5000; // outside the entity list: selects nothing
	commands[1].weaponSelect = -7;
	// 99 new commands are claimed where 4 are given, so all 4 count as new and no backup remains.
	// The negative loss becomes 0.
	player->ProcessUsercmds(commands.data(), 99, 4, -3, false);
	ASSERT_EQ(player->GetPendingCommands().size(), 1u);
	EXPECT_EQ(player->GetPendingCommands()[0].new_count, 4);
	EXPECT_EQ(player->GetPendingCommands()[0].dropped_packets, 0);
	// The largest int as a loss claim is cut to the cap before it is stored, and the negative
	// count of new commands becomes 0.
	player->ProcessUsercmds(commands.data(), -5, 4, 0x7FFFFFFF, false);
	EXPECT_EQ(player->GetPendingCommands()[1].new_count, 0);
	EXPECT_GE(player->GetPendingCommands()[1].dropped_packets, 0);
	NextTick();
	player->PhysicsSimulate();
	// All four come from the first batch. The second has no new commands, and its claimed loss is
	// far beyond 24, so neither its backups nor any repeats run.
	EXPECT_EQ(player->ran, (std::vector<int>{6, 7, 8, 9}));
	// The huge loss claim neither overflows the tick base nor runs repeats.
	EXPECT_LT(player->m_nTickBase, g_engineGlobals->tickcount + 100);
}

TEST_F(PlayerCommandTest, PausedBatchesRunAtOnceWithoutMovesOrButtons)
{
	CRecordingPlayer* player = MakePlayer();
	ASSERT_NE(player, nullptr);
	// With a forced view the player would keep his angles anyway. Clearing it makes the yaw check
	// below depend on the paused batch's own rule.
	player->pl.fixangle = 0;
	player->pl.v_angle = QAngle(0, 45, 0);
	std::vector<CUserCmd> commands = Commands(3, 1);
	commands[0].forwardMove = 300;
	commands[0].buttons = BUTTON_JUMP;
	// A yaw different from the player's 45, so the last check can tell which of the two was used.
	commands[0].viewAngles = QAngle(10, 90, 0);
	const Vector before = player->GetAbsOrigin();
	// No NextTick and no PhysicsSimulate follow: the call itself has to run the command. The two
	// packets claimed lost would show up as repeats.
	player->ProcessUsercmds(commands.data(), 1, 1, 2, true);
	EXPECT_EQ(player->ran, (std::vector<int>{3})) << "paused: no repeats, at once";
	// The forward move is not made; the player only settles on the floor under it.
	EXPECT_EQ(player->GetAbsOrigin().x, before.x);
	EXPECT_EQ(player->GetAbsOrigin().y, before.y);
	EXPECT_NEAR(player->GetAbsOrigin().z, 0.0f, 1.01f);
	// The jump button was wiped before the command ran, so it never reached the button state.
	EXPECT_EQ(player->m_nButtons, 0);
	EXPECT_NEAR(player->pl.v_angle.y, 45.0f, 1e-4f);
}

TEST_F(PlayerCommandTest, ButtonStateKnowsPressesAndReleases)
{
	CRecordingPlayer* player = MakePlayer();
	ASSERT_NE(player, nullptr);
	struct Step
	{
		// The steps build on one another, and each one's last value is the buttons of the step
		// before it.
		int buttons, pressed, released, last;
	} steps[] = {
		{BUTTON_JUMP, BUTTON_JUMP, 0, 0},
		{BUTTON_JUMP | BUTTON_DUCK, BUTTON_DUCK, 0, BUTTON_JUMP},
		{BUTTON_DUCK, 0, BUTTON_JUMP, BUTTON_JUMP | BUTTON_DUCK},
		{0, 0, BUTTON_DUCK, BUTTON_DUCK},
		{0, 0, 0, 0},
	};
	// Starts with nothing held, which the first step's expected last value of 0 relies on.
	player->UpdateButtonState(0);
	for (const Step& s : steps)
	{
		player->UpdateButtonState(s.buttons);
		EXPECT_EQ(player->m_nButtons, s.buttons);
		EXPECT_EQ(player->m_afButtonPressed, s.pressed) << s.buttons;
		EXPECT_EQ(player->m_afButtonReleased, s.released) << s.buttons;
		EXPECT_EQ(player->m_afButtonLast, s.last) << s.buttons;
	}
}
} // namespace

namespace
{
// A box the use key can reach, with the capabilities a test gives it; it keeps the use types it gets.
class CUseTarget : public CBaseEntity
{
public:
	QV_CLASS(CUseTarget, CBaseEntity);
	void Spawn() override
	{
		// A small solid box, so that traces can hit it. The half-size of 8 puts its near face 32
		// units from the eye when its centre is 40 away.
		SetSolid(SHAPE_BBOX);
		SetCollisionBounds(Vector(-8, -8, -8), Vector(8, 8, 8));
	}
	// The masked bits are dropped from the base class's answer and the test's own put in their
	// place, so nothing the base reports there can add to a case.
	int ObjectCaps() override { return (BaseClass::ObjectCaps() & ~0x3F0) | caps; }
	// Only the type is kept, in order of arrival, so both the number of uses and their kinds can
	// be compared.
	void Use(CBaseEntity*, CBaseEntity*, UseMode useType, float) override { uses.push_back(useType); }
	int caps = 0;
	std::vector<int> uses;
};
QV_ENTITY_FACTORY(test_use_target, CUseTarget);

TEST_F(PlayerCommandTest, TheUseKeyUsesWhatThePlayerLooksAtOrDenies)
{
	CRecordingPlayer* player = MakePlayer();
	ASSERT_NE(player, nullptr);
	player->SetAbsOrigin(Vector(0, 0, 0));
	// Looking level along x, with the target placed on that line at eye height, the view trace
	// goes straight through the box's centre.
	player->SnapEyeAngles(QAngle(0, 0, 0));
	auto* target = static_cast<CUseTarget*>(CreateEntityByName("test_use_target"));
	ASSERT_NE(target, nullptr);
	target->SetAbsOrigin(player->EyePosition() + Vector(40, 0, 0));
	DispatchSpawn(target);

	struct Case
	{
		const char* name;
		int caps;
		// Two commands show the difference between the kinds: with the key held, impulse use fires
		// once and continuous use twice, while on/off use needs the release to send its second
		// call.
		int buttons[2]; // two commands' buttons
		std::vector<int> uses;
	} cases[] = {
		{"impulse use on the press", CAPS_IMPULSE_USE, {BUTTON_USE, BUTTON_USE}, {USEMODE_TOGGLE}},
		{"on/off use: on at the press, off at the release", CAPS_ONOFF_USE, {BUTTON_USE, 0}, {USEMODE_ON, USEMODE_OFF}},
		{"continuous use every command", CAPS_CONTINUOUS_USE, {BUTTON_USE, BUTTON_USE}, {USEMODE_TOGGLE, USEMODE_TOGGLE}},
	};
	std::vector<std::string>& sounds = ClientsTestHost().EngineSound().m_log;
	for (const Case& c : cases)
	{
		target->caps = c.caps;
		target->uses.clear();
		// Leaves no key held from the case before, so the first command is a new press.
		player->UpdateButtonState(0);
		for (int buttons : c.buttons)
		{
			player->UpdateButtonState(buttons);
			// PlayerUse works from the button state, so that has to be brought up to date first.
			player->PlayerUse();
		}
		EXPECT_EQ(target->uses, c.uses) << c.name;
	}

	// Nothing usable in reach: a press is denied with a sound.
	target->caps = 0;
	// The cases above may have made sounds of their own, which must not pass for the denial.
	sounds.clear();
	// The release first, then the press: a key that was already down would not count as pressed.
	player->UpdateButtonState(0);
	player->UpdateButtonState(BUTTON_USE);
	player->PlayerUse();
	bool denied = false;
	// Looks for the sound's name inside the line, so the rest of the log's format does not matter.
	for (const std::string& line : sounds)
		denied = denied || line.find("Player.UseDeny") != std::string::npos;
	EXPECT_TRUE(denied);
	UTIL_Remove(target);
}

// An NPC the use key may talk to, an ally of the player or not.
class CUseNPC : public CAI_BaseNPC
{
public:
	QV_CLASS(CUseNPC, CAI_BaseNPC);
	void Spawn() override
	{
		SetSolid(SHAPE_BBOX);
		SetCollisionBounds(Vector(-8, -8, -8), Vector(8, 8, 8));
	}
	// The NPC takes impulse use in all cases. What varies is whether it is an ally, what stands in
	// between, and what the second look says.
	int ObjectCaps() override { return (BaseClass::ObjectCaps() & ~0x3F0) | CAPS_IMPULSE_USE; }
	bool IsPlayerAlly(CBasePlayer*) override { return ally; }
	bool ally = true;
};
QV_ENTITY_FACTORY(test_use_npc, CUseNPC);

TEST_F(PlayerCommandTest, AlliesAreFoundThroughGratesAndCheckedOnceMore)
{
	CRecordingPlayer* player = MakePlayer();
	ASSERT_NE(player, nullptr);
	player->SetAbsOrigin(Vector(0, 0, 0));
	player->SnapEyeAngles(QAngle(0, 0, 0));
	// The NPC and the grate are placed by this eye: the grate's slab at x 20 to 22 lies between
	// the eye and the NPC at 50, and is wide and tall enough that no tilted trace gets past it.
	const Vector eye = player->EyePosition();
	auto* npc = static_cast<CUseNPC*>(CreateEntityByName("test_use_npc"));
	ASSERT_NE(npc, nullptr);
	npc->SetAbsOrigin(eye + Vector(50, 0, 0));
	DispatchSpawn(npc);
	// A grate between them stops the use trace and its tilted boxes, not the look for an ally.
	const std::string grate = "20 -200 -200  22 200 200  " + std::to_string(CONTAINS_GRATE) + "\n";
	struct Case
	{
		const char* name;
		bool grate, ally, refuse;
		bool found;
		// How often the second look is asked. It is 0 for an NPC that is no ally behind the grate,
		// so a stranger is dropped before that look, and 1 where an ally is found and then
		// refused.
		size_t checks;
	} cases[] = {
		{"an ally in plain view", false, true, false, true, 1},
		{"an ally behind a grate", true, true, false, true, 1},
		{"an NPC behind a grate that is no ally", true, false, false, false, 0},
		{"the second look turns the ally down", true, true, true, false, 1},
	};
	for (const Case& c : cases)
	{
		// An empty text loads a world without boxes, which removes the grate of the case before.
		ClientsTestHost().EngineTrace().LoadWorld("maps/grate.world", c.grate ? grate.c_str() : "");
		npc->ally = c.ally;
		player->refuseAllies = c.refuse;
		// Emptied for each case, since the count of checks is compared exactly.
		player->allyChecks.clear();
		EXPECT_EQ(player->FindUseEntity(), c.found ? npc : nullptr) << c.name;
		EXPECT_EQ(player->allyChecks.size(), c.checks) << c.name;
		for (CBaseEntity* checked : player->allyChecks)
			EXPECT_EQ(checked, npc) << c.name;
	}
	// The trace world belongs to the shared host, so the grate is taken away again before the test
	// ends.
	ClientsTestHost().EngineTrace().LoadWorld("maps/grate.world", "");
	UTIL_Remove(npc);
}

// A player model whose body leans with the view's pitch, written for the tests that need it.
void WritePitchedPlayerModel()
{
	// The host's search paths outlive a single test, so the file is written and the path added
	// once per process.
	static bool written = false;
	if (written)
		return;
	written = true;
	const std::string root = qv::BinaryDir() + "/testdata/player_command_game";
	std::filesystem::create_directories(root + "/models/tests");
	// The stream is a temporary that closes at the end of this statement, so the file is complete
	// before anything loads it. The pose parameter's range of -90 to 90 matches the clamp in
	// FinishMove.
	std::ofstream(root + "/models/tests/pitched_player.mdesc") << "model pitched_player\n"
																	"bounds -16 -16 0 16 16 72\n"
																	"bone root -1 0 0 0 0 0 0\n"
																	"poseparam body_pitch -90 90\n"
																	"animation still frames 1 fps 10\n"
																	"key root 0 0 0 0 0 0 0\n"
																	"sequence idle loop activity ACT_IDLE 1\n"
																	"anim still\n";
	HostFileSystem().AddSearchPath(root.c_str(), "GAME");
}

TEST_F(PlayerCommandTest, TheBodyPitchFollowsTheViewClampedToAQuarterTurn)
{
	WritePitchedPlayerModel();
	CRecordingPlayer* player = MakePlayer();
	ASSERT_NE(player, nullptr);
	// The model is precached before the player is given it.
	CBaseEntity::PrecacheModel("models/tests/pitched_player.mdl");
	player->SetModel("models/tests/pitched_player.mdl");
	// Without this parameter FinishMove would skip the pose, and the checks below would say
	// nothing about the clamp.
	ASSERT_GE(player->LookupPoseParameter("body_pitch"), 0);
	struct Case
	{
		// 350 is folded to -10 and lies within the limits. 120 is under 180, so it is not folded,
		// and is cut to 90.
		float pitch, body;
	} cases[] = {{30.0f, 30.0f}, {350.0f, -10.0f}, {120.0f, 90.0f}};
	// The move helper works for the player whose command runs, as the command batches set it;
	// left alone it would still name the player of an earlier level.
	MoveHelperServer()->SetHost(player);
	for (const Case& c : cases)
	{
		CUserCmd command;
		command.commandNumber = 1;
		command.viewAngles = QAngle(c.pitch, 0, 0);
		// A view still forced from the spawn would keep the player's old angles, and the command's
		// pitch would not be used.
		player->pl.fixangle = 0;
		// Called directly, without a batch, so no tick has to pass between the cases.
		player->PlayerRunCommand(&command, MoveHelperServer());
		EXPECT_NEAR(player->GetPoseParameterByName("body_pitch"), c.body, 0.01f) << c.pitch;
	}
	// The helper outlives the level, so it must not keep a pointer to this test's player.
	MoveHelperServer()->SetHost(nullptr);
}

TEST_F(PlayerCommandTest, HoldingUseWithTurboPhysicsPushesThePropAhead)
{
	CRecordingPlayer* player = MakePlayer();
	ASSERT_NE(player, nullptr);
	player->SetAbsOrigin(Vector(0, 0, 0));
	player->SnapEyeAngles(QAngle(0, 0, 0));
	auto* prop = static_cast<CUseTarget*>(CreateEntityByName("test_use_target"));
	ASSERT_NE(prop, nullptr);
	prop->SetAbsOrigin(player->EyePosition() + Vector(40, 0, 0));
	DispatchSpawn(prop);
	ASSERT_TRUE(physenv && physcollision);
	// The test entity has no physics of its own, so a body of known mass is made for it. The game
	// data pointer leads from the body back to the entity.
	objectparams_t params;
	params.mass = 10.0f;
	params.pGameData = prop;
	IPhysicsObject* object = physenv->CreatePolyObject(physcollision->BBoxToCollide(Vector(-8, -8, -8), Vector(8, 8, 8)), 0,
													   prop->GetAbsOrigin(), vec3_angle, &params);
	ASSERT_NE(object, nullptr);
	// Without gravity the push is the only thing that can change the velocity, so the vertical
	// part must stay 0.
	object->EnableGravity(false);
	prop->VPhysicsSetObject(object);
	ConVar* turbo = cvar->FindVar("sv_turbophysics");
	ASSERT_NE(turbo, nullptr);
	// 30000 over the 40 units between the two centres, on 10 kilograms.
	const float push = 30000.0f / (prop->WorldSpaceCenter() - player->WorldSpaceCenter()).Length2D() / 10.0f;
	struct Case
	{
		const char* name;
		int turbo, buttons;
		float speed;
	} cases[] = {
		{"use held with turbo physics", 1, BUTTON_USE, push},
		{"use not held", 1, 0, 0.0f},
		{"a player with a shadow pushes by it", 0, BUTTON_USE, 0.0f},
	};
	for (const Case& c : cases)
	{
		// The push of the case before must not carry over, as the two last cases expect no speed
		// at all.
		object->SetVelocity(&vec3_origin, &vec3_origin);
		turbo->SetValueInt(c.turbo);
		// The release in the second case matters, since it shows that the push depends on the held
		// key and not on the prop being in reach.
		player->UpdateButtonState(c.buttons);
		player->PlayerUse();
		Vector velocity;
		// Read straight after the use, without a physics step, so it is the velocity that the push
		// itself gave.
		object->GetVelocity(&velocity, nullptr);
		EXPECT_NEAR(velocity.x, c.speed, 0.01f) << c.name;
		EXPECT_NEAR(velocity.z, 0.0f, 0.01f) << c.name << ": the push is level";
	}
	// The variable is shared by the whole process, so it is put back for later tests.
	turbo->SetValueInt(0);
	UTIL_Remove(prop);
}

TEST_F(PlayerCommandTest, AStepSoundsAtTheFeetWithTheScriptsLevelForThoseWhoCannotSeeIt)
{
	CRecordingPlayer* player = MakePlayer();
	ASSERT_NE(player, nullptr);
	const surfacedata_t* surface = physprops->GetSurfaceData(physprops->GetSurfaceIndex("default"));
	ASSERT_NE(surface, nullptr);
	std::vector<CHostEngineSound::Play>& plays = ClientsTestHost().EngineSound().m_plays;
	plays.clear();
	const Vector feet(30, -20, 4);
	// Sets the foot the sequence starts from. Each sound switches the side, which is why two
	// identical calls give different waves.
	player->m_Local.m_nStepside = 0;
	player->PlayStepSound(feet, surface, 0.35f, false);
	player->PlayStepSound(feet, surface, 0.35f, false);
	ASSERT_EQ(plays.size(), 2u);
	// The first two waves belong to the right foot and the last two to the left.
	const char* expected[] = {"qvsfx/player/footsteps/floor2.wav", "qvsfx/player/footsteps/floor4.wav",
							  "qvsfx/player/footsteps/floor1.wav", "qvsfx/player/footsteps/floor3.wav"};
	for (size_t i = 0; i < plays.size(); ++i)
	{
		const CHostEngineSound::Play& play = plays[i];
		// Right foot first, then left.
		const char* const* waves = i == 0 ? expected : expected + 2;
		// Either wave of the foot's pair is accepted, as which of the two is played is not fixed.
		EXPECT_TRUE(play.wave == waves[0] || play.wave == waves[1]) << play.wave;
		EXPECT_EQ(play.entity, player->entindex());
		EXPECT_EQ(play.channel, 4);
		EXPECT_FLOAT_EQ(play.volume, 0.35f);
		EXPECT_EQ(play.soundLevel, 75) << "the script's level";
		EXPECT_EQ(play.pitch, 100);
		EXPECT_EQ(play.flags, 0);
		ASSERT_TRUE(play.hasOrigin);
		// The sound is placed at the given point, which is not where the player stands.
		EXPECT_EQ(play.origin, feet);
		// Four slots: a game for several players, where all who see the step make their own.
		EXPECT_TRUE(play.recipients.empty());
	}
}

TEST_F(PlayerCommandTest, UseDebuggingDrawsTheViewTraceGreenWhenItFindsAndRedWhenItMisses)
{
	OverlayViewer viewer(ClientsTestHost()); // the trace is drawn for a host that sees it
	ConVar* debug = cvar->FindVar("sv_debug_player_use");
	ASSERT_NE(debug, nullptr);
	EXPECT_TRUE(debug->IsFlagSet(0x2000));
	CRecordingPlayer* player = MakePlayer();
	ASSERT_NE(player, nullptr);
	player->SetAbsOrigin(Vector(0, 0, 0));
	player->SnapEyeAngles(QAngle(0, 0, 0));
	auto* target = static_cast<CUseTarget*>(CreateEntityByName("test_use_target"));
	ASSERT_NE(target, nullptr);
	target->SetAbsOrigin(player->EyePosition() + Vector(40, 0, 0));
	DispatchSpawn(target);
	std::vector<std::string>& drawn = ClientsTestHost().DebugOverlay().m_log;
	// Searches the log as it stands at the time of the call, because the log is captured by
	// reference.
	auto holds = [&](const char* text) {
		for (const std::string& line : drawn)
			if (line.find(text) != std::string::npos)
				return true;
		return false;
	};
	debug->SetValueInt(1);
	struct Case
	{
		int caps;
		// Both colours are checked: the wanted one has to be there and the other absent, so a
		// trace drawn twice would fail.
		const char* colour;
		const char* other;
	} cases[] = {{CAPS_IMPULSE_USE, "rgb 0 255 0 nodepth 30", "rgb 255 0 0"}, {0, "rgb 255 0 0 nodepth 30", "rgb 0 255 0"}};
	for (const Case& c : cases)
	{
		// The target stays in place and only its capabilities change, so the miss comes from a box
		// that is hit but cannot be used.
		target->caps = c.caps;
		drawn.clear();
		EXPECT_EQ(player->FindUseEntity(), c.caps ? target : nullptr);
		EXPECT_TRUE(holds(c.colour)) << c.caps;
		EXPECT_FALSE(holds(c.other)) << c.caps;
	}
	// Besides restoring the shared variable, this lets the last call show that nothing is drawn
	// with it off.
	debug->SetValueInt(0);
	drawn.clear();
	player->FindUseEntity();
	EXPECT_TRUE(drawn.empty());
	UTIL_Remove(target);
}

TEST_F(PlayerCommandTest, TheSprayImpulseSpraysTheLogoOnTheWallAheadAndTheCanGoes)
{
	// A floor, and a wall 40 units ahead of a player at the origin looking along x.
	ClientsTestHost().EngineTrace().LoadWorld("maps/spray.world", "-256 -256 -16  256 256 0  1\n"
																   "40 -64 0  56 64 128  1\n");
	// The ordinary player is used here, and his commands come through the clients' own path
	// instead of a direct call.
	CBasePlayer* player = Connect(1);
	ASSERT_NE(player, nullptr);
	player->SetAbsOrigin(Vector(0, 0, 0));
	Clients().NextCommand(1).viewAngles = QAngle(0, 0, 0);
	// Past the first 3 s of a new game, in which nobody acts.
	RunTicks(200);
	// Drops the effects recorded while waiting, so that just the spray's decal can be counted.
	ClearEffectLines(&ClientsTestHost());
	Clients().NextCommand(1).impulse = 201;
	RunTicks(1);
	// Put back after one tick, so the ticks that follow do not ask for another spray.
	Clients().NextCommand(1).impulse = 0;
	// A few more ticks let the can do its work and remove itself before both are checked.
	RunTicks(3);
	const std::vector<std::string> decals = TempEntLines("te PlayerDecal ", &ClientsTestHost());
	ASSERT_EQ(decals.size(), 1u);
	EXPECT_EQ(TempEntValue(decals[0], "m_nPlayer"), 1.0f) << decals[0];
	// The wall's near face is at x = 40, so a decal there was placed by a trace against the wall
	// and not at the player.
	EXPECT_NEAR(TempEntValue(decals[0], "m_vecOrigin"), 40.0f, 0.5f) << "on the wall's face: " << decals[0];
	EXPECT_EQ(gEntList.FindEntityByClassname(nullptr, "spraycan"), nullptr) << "the can sprays once and goes";
}

TEST(TrainSpeed, LevelsByTheShareOfTheTopSpeed)
{
	struct Case
	{
		// The share decides: 10 of 100 is slow, 50 medium and 90 fast. A top speed of 0 or less
		// gives no usable share, and any forward speed then counts as fast. A negative speed is
		// backwards and 0 is neutral.
		int speed, top, level;
	} cases[] = {{-5, 100, TRAIN_BACK}, {0, 100, TRAIN_NEUTRAL}, {10, 100, TRAIN_SLOW}, {50, 100, TRAIN_MEDIUM},
				 {90, 100, TRAIN_FAST}, {10, 0, TRAIN_FAST},   {10, -3, TRAIN_FAST}};
	for (const Case& c : cases)
		EXPECT_EQ(TrainSpeedLevel(c.speed, c.top), c.level) << c.speed << "/" << c.top;
}
} // namespace

namespace
{
TEST_F(PlayerCommandTest, SpawnTakesThePreferredStartAndForgetsARemovedOne)
{
	CRecordingPlayer* player = MakePlayer();
	ASSERT_NE(player, nullptr);
	// The level's own start goes: the test places its own.
	for (CBaseEntity* start = gEntList.FindEntityByClassname(nullptr, "info_player_start"); start;
		 start = gEntList.FindEntityByClassname(start, "info_player_start"))
		UTIL_Remove(start);
	// The loop goes on searching from a start it has just removed, which works because the
	// entities are not freed until this call.
	gEntList.CleanupDeleteList();
	CBaseEntity* first = CreateEntityByName("info_player_start");
	CBaseEntity* preferred = CreateEntityByName("info_player_start");
	ASSERT_TRUE(first && preferred);
	first->SetAbsOrigin(Vector(100, 0, 0));
	preferred->SetAbsOrigin(Vector(-50, 20, 8));
	preferred->SetAbsAngles(QAngle(0, 90, 0));
	// This flag marks the preferred start. The plain one was created first, so merely taking the
	// first start found would give the wrong answer.
	preferred->m_spawnflags = 1;
	DispatchSpawn(first);
	DispatchSpawn(preferred);

	player->Spawn();
	// The start is at a height of 8, so the player stands at 9.
	EXPECT_EQ(player->GetAbsOrigin(), Vector(-50, 20, 9)) << "the spot, one unit up";
	EXPECT_NEAR(player->EyeAngles().y, 90.0f, 1e-4f);
	EXPECT_EQ(player->GetAbsVelocity(), vec3_origin);

	// The remembered spot is removed: the next choice never reaches it.
	UTIL_Remove(preferred);
	// Completes the removal, so the spot remembered from the spawn above no longer exists when the
	// next one is chosen.
	gEntList.CleanupDeleteList();
	EXPECT_EQ(player->EntSelectSpawnPoint(), first);
	UTIL_Remove(first);
	gEntList.CleanupDeleteList();
	// Opened just before the last choice, so the text compared below holds the warning of that
	// call alone.
	qv::LogCapture log;
	EXPECT_EQ(player->EntSelectSpawnPoint(), CBaseEntity::FromEdictIndex(0)) << "no spot: the world";
	EXPECT_EQ(log.Warnings(), "PutClientInServer: no info_player_start on level\n") << log.Text();
}
} // namespace

namespace
{
TEST_F(PlayerCommandTest, SkyAndFogCopiesMarkOnlyChanges)
{
	CRecordingPlayer* player = MakePlayer();
	ASSERT_NE(player, nullptr);
	CPlayerLocalData& local = player->m_Local;
	// All three values differ from those expected after the update, so there are three real
	// changes to count.
	local.m_skybox3d.area = 3;
	local.m_fog.enable = true;
	local.m_fog.farz = 800.0f;
	// Compared as a difference, since spawning may have counted changes already.
	const int before = local.m_nChanges;
	// Without a sky camera or a fog controller: no 3D sky, fog off with no far clip.
	UpdateAllClientData();
	EXPECT_EQ(local.m_skybox3d.area, 255);
	EXPECT_FALSE(local.m_fog.enable);
	EXPECT_EQ(local.m_fog.farz, -1.0f);
	// One mark for each of the three fields that changed.
	EXPECT_EQ(local.m_nChanges, before + 3);
	// The second update computes the same settings again, and a copy that marked without comparing
	// would raise the count here.
	UpdateAllClientData();
	EXPECT_EQ(local.m_nChanges, before + 3) << "unchanged settings mark nothing";
}
} // namespace

namespace
{
TEST_F(PlayerCommandTest, TheViewEntityTellsTheEngineAndControlsLockAndFree)
{
	CRecordingPlayer* player = MakePlayer();
	ASSERT_NE(player, nullptr);
	CBaseEntity* camera = CreateEntityByName("info_target");
	ASSERT_NE(camera, nullptr);
	DispatchSpawn(camera);
	CHostEngineServer& engine = ClientsTestHost().Engine();

	player->SetViewEntity(camera);
	EXPECT_EQ(player->GetViewEntity(), camera);
	// The player's own record and the view the engine was told are checked separately, since one
	// could change without the other.
	EXPECT_EQ(engine.ViewOf(player->edict()), camera->edict());
	player->SetViewEntity(player);
	EXPECT_EQ(engine.ViewOf(player->edict()), player->edict()) << "its own view again";

	// A removed view entity leaves the player viewing from itself.
	player->SetViewEntity(camera);
	UTIL_Remove(camera);
	// The entity goes away at this point, and the engine must no longer be viewing from its edict
	// afterwards.
	gEntList.CleanupDeleteList();
	EXPECT_EQ(engine.ViewOf(player->edict()), player->edict());

	// The lock is the frozen flag, which makes PlayerRunCommand wipe a command's moves, buttons
	// and impulse.
	player->EnableControl(false);
	EXPECT_TRUE(player->GetFlags() & FL_FROZEN);
	player->EnableControl(true);
	EXPECT_FALSE(player->GetFlags() & FL_FROZEN);
}
} // namespace

namespace
{
TEST_F(PlayerCommandTest, ATeleportWithAnglesSnapsThePlayersView)
{
	CBasePlayer* player = Connect(2);
	ASSERT_NE(player, nullptr);
	// Cleared first, so a value left from the spawn cannot be taken for the work of the teleport.
	player->pl.fixangle = 0;
	const Vector there(64, 32, 0);
	// A null argument leaves that part alone: here just the position is given, below just the
	// angles.
	player->Teleport(&there, nullptr, nullptr);
	EXPECT_EQ(player->pl.fixangle, 0) << "no angles, no snap";
	const QAngle facing(10, 135, 0);
	player->Teleport(nullptr, &facing, nullptr);
	EXPECT_EQ(player->GetLocalAngles(), facing);
	EXPECT_EQ(player->pl.v_angle, facing);
	// With 1, RunCommand keeps the server's view for one command and then resets the value to 0.
	// Left at 0, the client's next command would turn the player back.
	EXPECT_EQ(player->pl.fixangle, 1);
}
} // namespace
