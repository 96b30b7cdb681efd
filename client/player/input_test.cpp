// The input system in the client, under the host: buttons, the command ring and
// its encoding, the mouse, the joystick and the camera layer. The process starts
// its client once, with forced mouse parameters and a 40-button joystick with a
// hat plugged in.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/checksum/checksum_md5.h"
#include "brodel1/convar/convar.h"
#include "brodel1/interface/interface.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/hud/hud.h"
#include "client/panex/panel.h"
#include "client/player/c_baseplayer.h"
#include "client/player/input.h"
#include "client/player/prediction.h"
#include "client/view/viewrender.h"
#include "platform/brodel0/dbg.h"
#include "platform/host/cvar/host_cvar.h"
#include "platform/host/gui/gui_input.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_console.h"
#include "platform/host/host_input.h"
#include "platform/host/qvhost.h"
#include "platform/quenlib/commandline.h"
#include "platform/testing/qv_mutation_fuzz.h"
#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"
#include "platform/windows/windows_input.h"
#include "shared/entry/usercmd_golden.h"

namespace
{
// Starts one client inside a host for the whole process and drives it through console lines,
// simulated Windows mouse and joystick calls and the host's cursor. Most tests build commands with
// Make and compare the command, the list of key events, the scheme's mouse values or the captured
// log with worked numbers. The tests share the host, the input object and its ring, so each has to
// leave keys released and variables at their defaults. The fixture's TearDown does the common part
// of that; a test undoes whatever else it touches.
std::unique_ptr<qv::ScratchGame> g_game;
std::unique_ptr<CQvHost> g_host;

class InputHostEnvironment : public ::testing::Environment
{
public:
	void SetUp() override
	{
		// Not in text mode: these tests move the cursor, which a text-mode client leaves alone.
		CommandLine()->CreateCmdLine("qvhost -useforcedmparms");
		// The simulated system state has to be set before the host loads the client, which reads
		// mouse parameters and looks for a joystick as it starts. The values 6, 10, 2 are what the
		// mouse parameter test later expects to see restored.
		WinStandInReset();
		const int32_t system[3] = {6, 10, 2};
		WinSetMouseParameters(system);
		WinStandInPlugJoystick(40, true);
		// The sample game with a quiet input script: the host sends the client's commands.
		g_game.reset(new qv::ScratchGame);
		for (const char* file : {"maps/office1.ent", "maps/office1.world"})
			g_game->Write(file, qv::ReadSourceFile(std::string("game/") + file));
		g_game->Write("maps/quiet.input", "# the tests press their own keys\n");
		g_host.reset(new CQvHost);
		HostOptions options;
		options.binDir = qv::OwnBinDir();
		options.gameDir = g_game->Path();
		options.clientFactory = CreateInterface;
		options.connectClients = true;
		options.inputScript = "maps/quiet.input";
		// Makes the host log the commands it sends; the packet test looks for those lines.
		options.printCommands = true;
		qv::LogCapture quiet;
		// The chain stops at the first step that fails, so LastError belongs to that step.
		// ADD_FAILURE records the failure without leaving the process.
		if (!g_host->Load(options) || !g_host->StartGame() || !g_host->StartLevel("office1"))
			ADD_FAILURE() << "host: " << g_host->LastError();
	}
	void TearDown() override
	{
		qv::LogCapture quiet;
		if (g_host)
			g_host->Shutdown();
		// The host goes before the scratch game, whose folder it was given as its game directory.
		g_host.reset();
		g_game.reset();
	}
};
// Registration happens while statics are initialised, before the tests run; the comma expression
// just gives the constant a value. GoogleTest takes ownership of the environment and deletes it.
const bool g_envRegistered = (::testing::AddGlobalTestEnvironment(new InputHostEnvironment), true);

CQvHost& Host() { return *g_host; }

void Console(const char* line) { HostConsole().ExecuteLine(line); }

void SetVar(const char* name, const char* value)
{
	ConVar* var = HostCvar().FindVar(name);
	// A fatal assertion leaves SetVar, not the test that called it: an unknown name is not
	// dereferenced, and the test carries on with a recorded failure.
	ASSERT_NE(var, nullptr) << name;
	var->SetValueString(value);
}

// The console variables a test changes go back to their defaults afterwards.
class InputTest : public ::testing::Test
{
protected:
	void TearDown() override
	{
		for (const char* name : {"m_filter", "m_customaccel", "m_customaccel_exponent", "m_customaccel_scale",
								 "m_customaccel_max", "sensitivity", "m_mousespeed", "joystick", "joy_advanced",
								 "joy_advaxisx", "joy_diagonalpov", "sv_noclipduringpause"})
			HostCvar().FindVar(name)->ResetToDefault();
		// The axis mapping is a copy made from the variables, so it is read again once they are
		// back at their defaults. Done before the resets, it would keep the last test's mapping.
		input->Joystick_Advanced();
		input->DeactivateMouse();
		Host().Gui().Surface().SetCursorShown(true);
		Host().EngineClient().m_keyEvents.clear();
		Host().EngineClient().m_viewAngles.Init();
		WinStandInFailMouseParameters(false, false);
		for (int i = 0; i < 32; ++i)
			WinStandInSetJoyButton(i, false);
		// An axis runs from 0 to 65535, and 32768 is its centre.
		for (int axis = 0; axis < 6; ++axis)
			WinStandInSetJoyAxis(axis, 32768);
		WinStandInSetJoyHat(WIN_JOY_POVCENTERED);
		input->ControllerCommands();
		// Cleared a second time because the ControllerCommands call above may itself add key
		// events, and the next test counts from an empty list.
		Host().EngineClient().m_keyEvents.clear();
	}

	// The game holds the mouse: the cursor hidden, the mouse captured at the centre.
	void TakeMouse()
	{
		Host().Gui().Surface().SetCursorShown(false);
		input->ActivateMouse();
	}
	void MoveCursorBy(int dx, int dy)
	{
		int wide = 0, tall = 0;
		Host().Gui().GetScreenSize(wide, tall);
		// Mouse motion is measured from the screen centre, so the offset given here is the delta
		// the next command sees.
		Host().Gui().Input().SetCursorPos(wide / 2 + dx, tall / 2 + dy);
	}
	CUserCmd& Make(int number, bool active = true)
	{
		input->CreateMove(number, 0.015f, active);
		// CreateMove has just stored this number, so the lookup finds it. The reference is into
		// the ring and holds its command until a number 90 higher is made; a test may keep one
		// while making the next.
		return *input->GetUserCmd(number);
	}
	// GoogleTest builds a new fixture for each test, so every test starts again at 1000 and may
	// find slots filled by an earlier one.
	int m_next = 1000;
};

// --- buttons ---------------------------------------------------------------------

TEST_F(InputTest, AThirdKeyIsRefusedAndTheButtonWaitsForBothKeys)
{
	// The mixed case is deliberate input: the lookup ignores case, and the other tests find the
	// same button as in_forward.
	kbutton* forward = input->FindKey("IN_Forward");
	ASSERT_NE(forward, nullptr);
	EXPECT_EQ(input->FindKey("in_nosuchbutton"), nullptr);
	bool down = false;
	EXPECT_FALSE(Host().Client()->IN_IsKeyDown("in_nosuchbutton", down));

	Console("+forward 65");
	Console("+forward 66");
	{
		qv::LogCapture log;
		SetDeveloperLevel(1);
		// Both places in down[] are taken by 65 and 66, so 67 is refused. The message prints the
		// key codes as characters, which is why 65, 66 and 67 read A, B and C.
		Console("+forward 67");
		SetDeveloperLevel(0);
		EXPECT_TRUE(log.Contains("Three keys down for a button 'A' 'B' 'C'!")) << log.Text();
	}
	EXPECT_EQ(forward->down[0], 65);
	EXPECT_EQ(forward->down[1], 66);
	// Key 66 still holds the button, so it stays down until that one is released too.
	Console("-forward 65");
	ASSERT_TRUE(Host().Client()->IN_IsKeyDown("in_forward", down));
	EXPECT_TRUE(down);
	Console("-forward 66");
	ASSERT_TRUE(Host().Client()->IN_IsKeyDown("in_forward", down));
	EXPECT_FALSE(down);

	// Typed at the console: held by key -1; released whatever keys held it.
	Console("+forward");
	EXPECT_EQ(forward->down[0], -1);
	Console("+forward 70");
	Console("-forward");
	// 4 is the went-up bit alone. A release without a key number drops the held bit and the
	// pending press, and frees both places in down[].
	EXPECT_EQ(forward->state, 4);
	EXPECT_EQ(forward->down[0], 0);
	EXPECT_EQ(forward->down[1], 0);
	// A reset read, so that what these presses left behind does not show up in the next test's
	// first command.
	input->GetButtonBits(true);
}

TEST_F(InputTest, KeyStateReadsTheFrameAndConsumesTheTransitions)
{
	// Bit 1 is held, 2 went down, 4 went up. Pressed and still held counts as half a frame,
	// released and pressed again as 0.75, a tap as 0.25, and held throughout as 1. A release alone
	// gives 0.
	const struct
	{
		int state;
		float value;
	} rows[] = {{2 | 1, 0.5f}, {2, 0.0f}, {2 | 4 | 1, 0.75f}, {2 | 4, 0.25f}, {4 | 1, 0.0f},
				{4, 0.0f},     {1, 1.0f}, {0, 0.0f}};
	for (const auto& row : rows)
	{
		kbutton key = {{0, 0}, row.state};
		EXPECT_EQ(input->KeyState(&key), row.value) << "state " << row.state;
		// Just the held bit survives a read: state 7 becomes 1, state 6 becomes 0.
		EXPECT_EQ(key.state, row.state & 1);
	}

	// Pressed and released within one frame.
	kbutton* back = input->FindKey("in_back");
	Console("+back 83");
	Console("-back 83");
	EXPECT_EQ(input->KeyState(back), 0.25f);
	// The first read spent both transitions, so the same tap does not count twice.
	EXPECT_EQ(input->KeyState(back), 0.0f);
}

TEST_F(InputTest, ButtonBitsHonourTheClearMask)
{
	Console("+attack 241");
	Console("+moveleft 97");
	// The key is still physically down here. The mask has to hide it from the command and also end
	// its hold, or the button would come back one command later.
	input->ClearInputButton(BUTTON_ATTACK);
	EXPECT_EQ(Make(m_next).buttons, BUTTON_MOVELEFT);
	// The cleared button lost its hold; the mask is spent.
	EXPECT_EQ(input->FindKey("in_attack")->state, 0);
	Console("-moveleft 97");
	EXPECT_EQ(Make(m_next + 1).buttons, 0);

	// A press and release inside one frame is still seen.
	Console("+showscores 9");
	Console("-showscores 9");
	EXPECT_EQ(Make(m_next + 3).buttons, BUTTON_SCORE);
	// The matching release for the press at the top, so that no later test finds key 241 still on
	// the attack button.
	Console("-attack 241");
}

TEST_F(InputTest, ImpulseAndWeaponSelectionRideOneCommand)
{
	C_BaseEntity* weapon = new C_BaseEntity;
	// Entity index 300 is what weaponSelect should carry. This is a plain entity and no combat
	// weapon, so the subtype falls back to 0.
	weapon->Init(300, -1);
	Console("impulse 101");
	input->MakeWeaponSelection(weapon);
	CUserCmd& first = Make(2000);
	EXPECT_EQ(first.impulse, 101);
	EXPECT_EQ(first.weaponSelect, 300);
	EXPECT_EQ(first.randomSeed, static_cast<int32_t>(MD5_SeedToRandom(2000) & 0x7FFFFFFF));
	// Number 2001 uses slot 21 while 2000 sits in slot 20, so the first reference is still good at
	// this point.
	CUserCmd& second = Make(2001);
	EXPECT_EQ(second.impulse, 0);
	EXPECT_EQ(second.weaponSelect, 0);

	// A weapon gone before the frame selects nothing.
	input->MakeWeaponSelection(weapon);
	// The entity goes while its handle waits in the input system. The handle no longer resolves,
	// and the command selects nothing.
	weapon->Release();
	EXPECT_EQ(Make(2002).weaponSelect, 0);

	// After 90 more the slot holds another command; a negative number finds its own slot.
	for (int n = 2003; n <= 2000 + CInput::kCommandSlots; ++n)
		Make(n);
	// The loop ends at 2090, which takes slot 20 from 2000. Number 2001 keeps slot 21 until 2091
	// would be made.
	EXPECT_EQ(input->GetUserCmd(2000), nullptr);
	EXPECT_NE(input->GetUserCmd(2001), nullptr);
	EXPECT_EQ(Make(-7).commandNumber, -7);
	// Number 83 shares slot 83 with -7, but the stored number differs, so the lookup gives null.
	EXPECT_EQ(input->GetUserCmd(-7 + CInput::kCommandSlots), nullptr);
}

TEST_F(InputTest, GroundContactsJoinTheNextCommandOnceAndTheQueueStaysBounded)
{
	input->AddIKGroundContactInfo(3, 1.0f, 2.0f);
	input->AddIKGroundContactInfo(4, -1.0f, 0.5f);
	EXPECT_EQ(Make(3000).entityMarks.Count(), 2);
	EXPECT_EQ(Make(3001).entityMarks.Count(), 0);

	// Fills the queue exactly to its limit. The next contact is the one that empties it, which
	// also leaves nothing over for the following test.
	for (int i = 0; i < MAX_USERCMD_ENTITY_MARKS; ++i)
		input->AddIKGroundContactInfo(i, 0.0f, 1.0f);
	EXPECT_EQ(input->GroundContactQueueCount(), MAX_USERCMD_ENTITY_MARKS);
	input->AddIKGroundContactInfo(1, 0.0f, 1.0f);
	EXPECT_EQ(input->GroundContactQueueCount(), 0) << "a full queue empties and drops the new entry";
}

TEST_F(InputTest, KeysGoToTheFocusedPanelElseToTheirBindings)
{
	CHostInput& keys = Host().Input();
	EXPECT_EQ(keys.Binding('w'), "+forward") << "cfg/config.cfg";
	keys.KeyboardEvent('w', true);
	EXPECT_EQ(input->FindKey("in_forward")->down[0], 'w');
	keys.KeyboardEvent('w', false);
	EXPECT_EQ(Make(1500).buttons, BUTTON_FORWARD) << "pressed and released within the frame";
	// Takes the button's state down to its held bit, which is off. The 0 expected below then shows
	// that the panel took the second press.
	input->KeyState(input->FindKey("in_forward"));

	Host().Gui().Input().SetFocus(Host().Gui().GetRootPanel(1));
	keys.KeyboardEvent('w', true);
	EXPECT_EQ(input->FindKey("in_forward")->state, 0) << "the panel has the keyboard";
	keys.KeyboardEvent('w', false);
	// Gives the keyboard back to the bindings; with the root panel still in focus, the bound key
	// below would not reach its command.
	Host().Gui().Input().SetFocus(0);

	// "bind" and "unbind" at the console.
	Console("bind f5 impulse 7");
	keys.KeyboardEvent(HostKeyCode("f5"), true);
	EXPECT_EQ(Make(1501).impulse, 7);
	Console("unbind f5");
	EXPECT_EQ(keys.Binding(HostKeyCode("f5")), "");
}

TEST_F(InputTest, TheHostSendsEachTicksCommandAndDropsAPacketThatDoesNotFit)
{
	qv::LogCapture log;
	Console("+attack 241");
	Host().RunTicks(2);
	Console("-attack 241");
	// 0x1 is the attack button on its own, held through both ticks.
	EXPECT_TRUE(log.Contains("buttons 0x1 impulse 0")) << log.Text();

	// Every mark the queue holds does not fit one packet: it is not sent.
	for (int i = 0; i < MAX_USERCMD_ENTITY_MARKS; ++i)
		input->AddIKGroundContactInfo(i, 100.5f, 200.25f);
	log.Clear();
	Host().RunTicks(2);
	EXPECT_TRUE(log.Contains("did not fit its packet; the packet is not sent")) << log.Warnings();
	size_t sent = 0;
	// Each search starts one character past the last hit, so every logged command is counted once.
	// Two ticks give one line.
	for (size_t at = log.Text().find("cmd: "); at != std::string::npos; at = log.Text().find("cmd: ", at + 1))
		++sent;
	EXPECT_EQ(sent, 1u) << "the tick after the dropped packet sends none" << log.Text();
	log.Clear();
	Host().RunTicks(1);
	EXPECT_TRUE(log.Contains("cmd: ")) << "the next packet goes again";
}

// --- encoding -------------------------------------------------------------------------

TEST_F(InputTest, TheRingEncodesAndDecodesTheGoldenBytes)
{
	for (const UserCmdGoldenCase& c : UserCmdGoldenCases())
	{
		SCOPED_TRACE(c.name);
		CUserCmd from, to;
		c.makeFrom(from);
		c.makeTo(to);
		// Make claims the slot for the number, then the whole command is replaced by the case's
		// own. The two numbers of a case must fall in different slots: if they were 90 apart, the
		// second would overwrite the first before the encoding.
		Make(from.commandNumber);
		*input->GetUserCmd(from.commandNumber) = from;
		Make(to.commandNumber);
		*input->GetUserCmd(to.commandNumber) = to;

		// Zeroed so that the spare bits of the last byte compare equal to the golden bytes.
		uint8_t data[64] = {};
		CBitBufferWriter writer(data, sizeof(data));
		ASSERT_TRUE(input->WriteUsercmdDeltaToBuffer(&writer, from.commandNumber, to.commandNumber, true));
		EXPECT_EQ(writer.GetNumBitsWritten(), c.bits);
		EXPECT_EQ(std::vector<uint8_t>(data, data + writer.GetNumBytesWritten()), c.bytes);

		// Against the empty command, the engine's stored copy comes back whole.
		if (from.commandNumber != 0)
			continue;
		CBitBufferReader reader(c.bytes.data(), static_cast<int>(c.bytes.size()), c.bits);
		input->DecodeUserCmdFromBuffer(reader, to.commandNumber);
		CUserCmd* read = input->GetUserCmd(to.commandNumber);
		// Finding it by number also shows that the slot holds the right commandNumber after
		// decoding.
		ASSERT_NE(read, nullptr);
		EXPECT_FALSE(reader.IsOverflowed());
		EXPECT_EQ(read->buttons, to.buttons);
		EXPECT_EQ(read->forwardMove, to.forwardMove);
		EXPECT_EQ(read->weaponSelect, to.weaponSelect);
		EXPECT_EQ(read->auxByte, to.auxByte);
		EXPECT_EQ(read->throwStrength, to.throwStrength);
	}
}

TEST_F(InputTest, CommandsNoLongerKeptGoEmptyAndAnOverflowIsReported)
{
	uint8_t data[64];
	CBitBufferWriter writer(data, sizeof(data));
	// No test makes these numbers, so the lookup gives null for both and each side is replaced by
	// an empty command.
	EXPECT_TRUE(input->WriteUsercmdDeltaToBuffer(&writer, 123456, 123457, true));
	EXPECT_EQ(writer.GetNumBitsWritten(), 19 + 32 + 32) << "the empty command against the empty one";

	CUserCmd& big = Make(4000);
	// Forty marks are far more than the 16 bytes below can take, so the write is bound to
	// overflow. Passing -1 as the base skips the lookup, and the warning prints it as given.
	for (int i = 0; i < 40; ++i)
		big.entityMarks.AddToTail(GroundContact{i, 100.5f, 200.25f});
	uint8_t small[16];
	CBitBufferWriter tight(small, sizeof(small));
	qv::LogCapture log;
	EXPECT_FALSE(input->WriteUsercmdDeltaToBuffer(&tight, -1, 4000, true));
	EXPECT_TRUE(log.Contains("WARNING! User command buffer overflow(-1 4000), last cmd was")) << log.Text();
}

TEST_F(InputTest, MutatedStoredCommandsDecodeIntoTheirSlotSafely)
{
	std::vector<std::string> seeds;
	for (const UserCmdGoldenCase& c : UserCmdGoldenCases())
		seeds.emplace_back(c.bytes.begin(), c.bytes.end());
	qvfuzz::Campaign campaign(seeds);
	int runs = campaign.Run(qvfuzz::Iterations(2000),
							[](const std::string& in, qvfuzz::Rng& rng)
							{
								std::vector<uint8_t> bytes(in.begin(), in.end());
								// Cuts up to 7 bits off the end so that the data may stop inside a
								// byte: three bytes give 17 to 24 bits. Empty input stays at 0 and
								// does not go negative.
								int32_t bits = static_cast<int32_t>(bytes.size() * 8) -
											   (bytes.empty() ? 0 : static_cast<int32_t>(rng.Below(8)));
								CBitBufferReader reader(bytes.data(), static_cast<int32_t>(bytes.size()), bits);
								// Sequence numbers from -500 to 499, so negative ones go through
								// the slot arithmetic as well.
								const int slot = static_cast<int>(rng.Below(1000)) - 500;
								input->DecodeUserCmdFromBuffer(reader, slot);
								ASSERT_LE(reader.GetNumBitsRead(), reader.GetMaxNumBits());
								CUserCmd* read = input->GetUserCmd(slot);
								// Null is a valid outcome: mutated data can leave the slot with a
								// number other than the one asked for.
								if (read)
								{
									ASSERT_LE(read->entityMarks.Count(), MAX_USERCMD_ENTITY_MARKS);
								}
							});
	EXPECT_GE(runs, 2000);
}

// --- mouse ------------------------------------------------------------------------------

TEST_F(InputTest, FilteringAndAccelerationShapeTheMouseDeltas)
{
	CQVInputState* controller = GetInputStateManager()->GetCurrentState();
	ASSERT_NE(controller, nullptr);
	TakeMouse();
	SetVar("sensitivity", "1");
	SetVar("m_filter", "1");
	// The filter averages a delta with the one before: (10 + 0) / 2 is 5, then, with the cursor
	// back in the centre, (0 + 10) / 2 is 5 again, then 0.
	MoveCursorBy(10, 0);
	Make(5000);
	EXPECT_FLOAT_EQ(controller->MouseX(), 5.0f);
	Make(5001);
	EXPECT_FLOAT_EQ(controller->MouseX(), 5.0f);
	Make(5002);
	EXPECT_FLOAT_EQ(controller->MouseX(), 0.0f);
	SetVar("m_filter", "0");

	// The motion (3, 4) has length 5. Mode 1 multiplies each axis by 5 * 0.04 + 3 = 3.2, giving
	// 9.6 and 12.8; a maximum of 3.1 gives 9.3 and 12.4 instead. Mode 2 scales the result by a
	// further 0.022. Mode 0 uses the sensitivity alone, so -2 becomes -6.
	const struct
	{
		const char* mode;
		const char* exponent;
		const char* max;
		int dx, dy;
		float x, y;
	} rows[] = {
		{"1", "1", "0", 3, 4, 9.6f, 12.8f},          // factor 5 * 0.04 + 3
		{"1", "1", "3.1", 3, 4, 9.3f, 12.4f},        // capped
		{"2", "1", "0", 3, 4, 9.6f * 0.022f, 12.8f * 0.022f},
		{"1", "-1", "0", 0, 0, 0.0f, 0.0f},          // no motion under a negative exponent
		{"0", "1", "0", -2, 1, -6.0f, 3.0f},
	};
	SetVar("sensitivity", "3");
	int number = 5010;
	for (const auto& row : rows)
	{
		SCOPED_TRACE(std::string("mode ") + row.mode + " exponent " + row.exponent + " max " + row.max);
		SetVar("m_customaccel", row.mode);
		SetVar("m_customaccel_exponent", row.exponent);
		SetVar("m_customaccel_max", row.max);
		MoveCursorBy(row.dx, row.dy);
		Make(number++);
		EXPECT_NEAR(controller->MouseX(), row.x, 1e-4);
		EXPECT_NEAR(controller->MouseY(), row.y, 1e-4);
		// Length 0 raised to -1 is infinite, and infinity times a delta of 0 would be NaN, which
		// the zero-motion row is there to catch.
		EXPECT_TRUE(std::isfinite(controller->MouseX()));
	}
}

TEST_F(InputTest, AnInactiveFrameRecentresTheMouseUnlessPausedNoclipRunsTheScheme)
{
	CQVInputState* controller = GetInputStateManager()->GetCurrentState();
	ASSERT_NE(controller, nullptr);
	TakeMouse();
	SetVar("sensitivity", "1");
	// Spends any motion left from taking the mouse, so that the 30 below is all there is to
	// measure.
	Make(6000);
	MoveCursorBy(30, 0);
	Make(6001, false);
	EXPECT_FLOAT_EQ(controller->MouseX(), 0.0f);
	int x = 0, y = 0, wide = 0, tall = 0;
	Host().Gui().Input().GetCursorPos(x, y);
	Host().Gui().GetScreenSize(wide, tall);
	// The inactive frame put the cursor back in the centre; that is what makes the next active
	// command see no motion.
	EXPECT_EQ(x, wide / 2);
	Make(6002);
	EXPECT_FLOAT_EQ(controller->MouseX(), 0.0f) << "the paused motion was dropped";

	SetVar("sv_noclipduringpause", "1");
	MoveCursorBy(30, 0);
	Make(6003, false);
	// With the variable on, the inactive frame takes the same branch as an active one, and 30 at
	// sensitivity 1 arrives as 30.
	EXPECT_FLOAT_EQ(controller->MouseX(), 30.0f);
}

TEST_F(InputTest, MouseButtonsBecomeKeysOnlyWhileTheCursorIsHidden)
{
	std::vector<std::pair<int, bool>>& events = Host().EngineClient().m_keyEvents;
	// The first argument is the set of buttons now down. Key events come from comparing it with
	// the set kept from the last call, so the sample with 0 is the release.
	Host().Client()->IN_MouseSample(1, true);
	Host().Client()->IN_MouseSample(0, false);
	EXPECT_TRUE(events.empty()) << "the toolkit has the left button while the cursor shows";
	Host().Client()->IN_MouseSample(4, true);
	Host().Client()->IN_MouseSample(0, false);
	// Mask 4 maps to key 243, and mask 1 to 241 further down.
	EXPECT_EQ(events, (std::vector<std::pair<int, bool>>{{243, true}, {243, false}}));

	events.clear();
	TakeMouse();
	Host().Client()->IN_MouseSample(1, true);
	Host().Client()->IN_MouseSample(0, false);
	EXPECT_EQ(events, (std::vector<std::pair<int, bool>>{{241, true}, {241, false}}));
}

TEST_F(InputTest, TheSystemMouseParametersHoldWhileTheGameHasTheMouse)
{
	int32_t params[3];
	int sets = 0;
	TakeMouse();
	WinStandInMouseParameters(params, &sets);
	// The forced parameters from the command line replace the system's 6, 10, 2 as soon as the
	// mouse is taken.
	EXPECT_EQ(std::vector<int32_t>(params, params + 3), (std::vector<int32_t>{0, 0, 1}));

	SetVar("m_mousespeed", "5");
	{
		qv::LogCapture log;
		SetDeveloperLevel(1);
		// The changed variable reaches the system when a command runs its mouse step, not when it
		// is set.
		Make(7000);
		SetDeveloperLevel(0);
		EXPECT_TRUE(log.Contains("Mouse parameter 'm_mousespeed' set to 5")) << log.Text();
	}
	WinStandInMouseParameters(params, nullptr);
	EXPECT_EQ(params[2], 5);

	input->DeactivateMouse();
	WinStandInMouseParameters(params, nullptr);
	// All three come back, including the third one that was changed to 5 in between.
	EXPECT_EQ(std::vector<int32_t>(params, params + 3), (std::vector<int32_t>{6, 10, 2})) << "restored";

	// A failed set stops the re-checks and the restore.
	WinStandInFailMouseParameters(false, true);
	TakeMouse();
	// The count is taken after the failed attempt. If it is the same at the end, neither the
	// command with a new m_mousespeed nor the deactivation tried to set anything, and the system's
	// own 2 still stands.
	WinStandInMouseParameters(nullptr, &sets);
	SetVar("m_mousespeed", "7");
	Make(7001);
	input->DeactivateMouse();
	int after = 0;
	WinStandInMouseParameters(params, &after);
	EXPECT_EQ(after, sets);
	EXPECT_EQ(params[2], 2);
}

TEST_F(InputTest, ExtraSamplesKeepTheViewForPredictionAndTheCursorMapsToTheFullScreen)
{
	Host().EngineClient().m_viewAngles = QAngle(10.0f, 20.0f, 0.0f);
	// The engine's angles pass through the temporary command into prediction. The stick and mouse
	// are at rest, so yaw 20 arrives unchanged.
	input->ExtraMouseSample(0.005f, true);
	EXPECT_EQ(prediction->GetLocalViewAngles().y, 20.0f);

	// Keyboard look is off while the mouse looks: centring the view does nothing then.
	Console("force_centerview");
	EXPECT_EQ(Host().EngineClient().m_viewAngles.x, 10.0f);
	SetVar("cl_mouselook", "0");
	Console("force_centerview");
	EXPECT_EQ(Host().EngineClient().m_viewAngles.x, 0.0f);
	// TearDown's list does not cover this variable, so the test resets it itself.
	HostCvar().FindVar("cl_mouselook")->ResetToDefault();

	int x = -1, y = -1, unclampedX = 0, unclampedY = 0;
	Host().Gui().Input().SetCursorPos(-40, 5);
	input->GetFullscreenMousePos(&x, &y, &unclampedX, &unclampedY);
	EXPECT_EQ(x, 0) << "clamped to the screen";
	EXPECT_EQ(unclampedX, -40);
	EXPECT_EQ(y, 5);
	TakeMouse();
	// A marker value: the call writes nothing while the cursor is hidden, so -1 must still be
	// there.
	x = -1;
	input->GetFullscreenMousePos(&x, &y);
	EXPECT_EQ(x, -1) << "nothing while the cursor is hidden";
}

TEST_F(InputTest, TheMouseStopsThePitchDriftEveryCommand)
{
	CViewRender& renderer = ViewRender();
	// A drift cannot start in a frame in which it was stopped, so one frame has to pass before the
	// start below can take effect.
	Host().RunTicks(1);
	renderer.StartPitchDrift();
	ASSERT_GT(renderer.PitchDriftVelocity(), 0.0f) << "a frame after the last command's stop the drift starts";
	TakeMouse();
	Make(m_next++);
	EXPECT_EQ(renderer.PitchDriftVelocity(), 0.0f) << "the mouse aims the pitch now";
	renderer.StartPitchDrift();
	EXPECT_EQ(renderer.PitchDriftVelocity(), 0.0f) << "not again in the frame it was stopped";
}

// While the engine's input is inactive the client mode's input step does nothing: no HUD element
// is shown, hidden or given input, and the active weapon hears nothing.
TEST_F(InputTest, AnInactiveInputLeavesTheHudAlone)
{
	Host().RunTicks(1);
	panex::Panel* shown = nullptr;
	for (CHudElement* element : gHUD.Elements())
	{
		auto* panel = dynamic_cast<panex::Panel*>(element);
		// The element has to be visible and also want to draw. One that did not would stay hidden
		// after the input becomes active again, and the last check would prove nothing.
		if (panel && panel->IsVisible() && element->ShouldDraw())
		{
			shown = panel;
			break;
		}
	}
	ASSERT_NE(shown, nullptr) << "some element shows in the office";
	auto play = [](const char* text)
	{
		HostInputScript script;
		ParseHostInputScript(text, "inactive.input", script);
		Host().Input().SetScript(script);
	};
	play("0 active 0\n");
	// Lets the inactive state take effect before the panel is hidden by hand; the next tick is
	// then the one that has to leave it alone.
	Host().RunTicks(1);
	shown->SetVisible(false);
	Host().RunTicks(1);
	EXPECT_FALSE(shown->IsVisible()) << "nobody looked at what should show";
	play("0 active 1\n");
	Host().RunTicks(1);
	EXPECT_TRUE(shown->IsVisible()) << "the active input's step shows it again";
	// Replaces the script by one holding just a comment, so later tests again run with no scripted
	// input.
	play("# the tests press their own keys\n");
}

// Playing a demo with "cl_demoviewoverride" on, the free-fly camera turns by this frame's stick and
// mouse: the input system's extra sample runs between setting and reading back the view angles.
TEST_F(InputTest, TheDemoFreeFlyCameraTurnsWithTheFramesInput)
{
	CHostEngineClient& engineClient = Host().EngineClient();
	SetVar("joystick", "1");
	Host().RunTicks(1);
	engineClient.m_playingDemo = true;
	Host().RunTicks(1);
	SetVar("cl_demoviewoverride", "1");
	Host().RunTicks(1);
	const float before = MainViewAngles().y;
	// 65535 is (65535 - 32768) / 32768, just short of 1. A push to the right lowers yaw, hence the
	// minus sign in the expected turn.
	WinStandInSetJoyAxis(0, 65535); // X fully right
	Host().RunTicks(1);
	const float turned = MainViewAngles().y;
	// Centred before the second reading, so that frame has to add no turn to the first.
	WinStandInSetJoyAxis(0, 32768);
	Host().RunTicks(1);
	const float after = MainViewAngles().y;
	engineClient.m_playingDemo = false;
	HostCvar().FindVar("cl_demoviewoverride")->ResetToDefault();
	SetVar("joystick", "0");
	EXPECT_NEAR(turned - before, -(32767.0f / 32768.0f) * 210.0f * g_engineGlobals->frametime, 1e-3f)
		<< "one frame of the stick at cl_yawspeed";
	EXPECT_FLOAT_EQ(after, turned) << "a centred stick leaves it";
}

TEST_F(InputTest, ARelayRecordingsViewerFliesWithEachCommand)
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	CHostEngineClient& engineClient = Host().EngineClient();
	// Yaw 90 points the forward direction along +y, so the flight should show in y while x and z
	// stay put.
	engineClient.m_viewAngles = QAngle(0.0f, 90.0f, 0.0f);
	Vector start;
	prediction->GetViewOrigin(start);
	Console("+forward");
	// Live play, or a recording that is no relay's: the command moves no camera here.
	for (bool demo : {false, true})
	{
		// The two rounds set one flag each, first the relay without a demo, then a demo without
		// the relay. Neither alone may move the camera.
		engineClient.m_playingDemo = demo;
		engineClient.m_broadcastRelay = !demo;
		Make(m_next++);
		Vector now;
		prediction->GetViewOrigin(now);
		EXPECT_EQ(now, start) << demo;
	}
	// The last round left m_playingDemo on, so with this both conditions hold.
	engineClient.m_broadcastRelay = true;
	const CUserCmd& cmd = Make(m_next++);
	Console("-forward");
	engineClient.m_playingDemo = engineClient.m_broadcastRelay = false;
	// "sv_specspeed" 3 times the forward move is beyond 3 x "sv_maxspeed": one tick at 960 units/s.
	ASSERT_GT(cmd.forwardMove, 320.0f);
	Vector moved;
	prediction->GetViewOrigin(moved);
	const float tick = g_engineGlobals->interval_per_tick;
	EXPECT_NEAR(moved.x - start.x, 0.0f, 0.01f);
	// Any forward move above 320 gives this distance: three times it exceeds the cap of 3 x 320 =
	// 960 units a second.
	EXPECT_NEAR(moved.y - start.y, 960.0f * tick, 0.01f);
	EXPECT_NEAR(moved.z - start.z, 0.0f, 0.01f);
	// Puts the view back where it was, as the flight moved prediction's own origin.
	prediction->SetViewOrigin(start);
	input->GetButtonBits(true);
}

// --- joystick -----------------------------------------------------------------------------

TEST_F(InputTest, TheStickWalksWithADeadZone)
{
	ASSERT_TRUE(input->IsJoystickAvailable());
	SetVar("joystick", "1");
	WinStandInSetJoyAxis(1, 0); // Y fully forward
	CUserCmd& forward = Make(8000);
	// Y at 0 is -1 after scaling, and its sign is turned round: -1 * -1 * 400.
	EXPECT_FLOAT_EQ(forward.forwardMove, 400.0f);
	EXPECT_EQ(forward.buttons & (BUTTON_FORWARD | BUTTON_BACK), BUTTON_FORWARD);

	// The dead zone ends at 32768 * 0.15 = 4915.2. An offset of 4915 is inside it and gives no
	// move; 5016, about 15.3 %, is outside and walks back.
	WinStandInSetJoyAxis(1, 32768 + 4915); // just under 15 %
	EXPECT_EQ(Make(8001).forwardMove, 0.0f);
	WinStandInSetJoyAxis(1, 32768 + 4916 + 100);
	CUserCmd& back = Make(8002);
	EXPECT_LT(back.forwardMove, 0.0f);
	EXPECT_EQ(back.buttons & (BUTTON_FORWARD | BUTTON_BACK), BUTTON_BACK);

	// X turns by cl_yawspeed a second, the other way round.
	WinStandInSetJoyAxis(1, 32768);
	WinStandInSetJoyAxis(0, 65535);
	CUserCmd& turn = Make(8003);
	EXPECT_NEAR(turn.viewAngles.y, -(32767.0f / 32768.0f) * 210.0f * 0.015f, 1e-3);
	// CreateMove ends by giving the command's view to the engine, so the two agree. The turn is
	// about -3.15 degrees, from a view that TearDown left at zero.
	EXPECT_EQ(Host().EngineClient().m_viewAngles.y, turn.viewAngles.y);

	// Without "joystick" nothing moves.
	SetVar("joystick", "0");
	WinStandInSetJoyAxis(1, 0);
	EXPECT_EQ(Make(8004).forwardMove, 0.0f);
}

TEST_F(InputTest, AdvancedAxesAreReadFromTheirVariables)
{
	SetVar("joystick", "1");
	SetVar("joy_advanced", "1");
	// 20 is 16 + 4: 4 is AxisTurn and the 16 makes the axis relative.
	SetVar("joy_advaxisx", "20");
	{
		qv::LogCapture log;
		Console("joyadvancedupdate");
		EXPECT_TRUE(log.Contains("JOY_AXIS_X:  mapped to Turn (relative)")) << log.Text();
		EXPECT_TRUE(log.Contains("JOY_AXIS_Y:  unmapped"));
		EXPECT_TRUE(log.Contains("Advanced Joystick settings initialized"));
	}
	EXPECT_EQ(input->GetJoyAxis(0).axisMap, CInput::AxisTurn);
	EXPECT_TRUE(input->GetJoyAxis(0).relative);
	// X is the one mapped axis, so its flag is the one axis flag added to the fixed part.
	EXPECT_EQ(input->JoystickRequestFlags(), 0x4C0u | WIN_JOY_RETURNX);
	WinStandInSetJoyAxis(0, 0);
	// A relative axis does not scale with the frame time, so one command turns the full 180
	// degrees whatever its 0.015 s.
	EXPECT_NEAR(Make(8100).viewAngles.y, 180.0f, 1e-3) << "a relative turn of -1 * -1 * 180";
}

TEST_F(InputTest, ButtonsAndTheHatBecomeKeyEvents)
{
	std::vector<std::pair<int, bool>>& events = Host().EngineClient().m_keyEvents;
	SetVar("joystick", "1");
	// The buttons and hat are those the last command's position query read.
	int number = 8200;
	auto poll = [&] {
		Make(number++);
		input->ControllerCommands();
	};
	WinStandInSetJoyButton(0, true);
	WinStandInSetJoyButton(4, true);
	input->ControllerCommands();
	EXPECT_TRUE(events.empty()) << "no command has read the stick yet";
	poll();
	// Button 0 is key 203. Buttons 4 and 31 lie at 207 plus their number, which makes 211 here and
	// 238 below.
	EXPECT_EQ(events, (std::vector<std::pair<int, bool>>{{203, true}, {211, true}}));
	events.clear();
	WinStandInSetJoyButton(4, false);
	WinStandInSetJoyButton(31, true); // the last one the word holds
	poll();
	// Only changes make events: button 0 is still held and is not reported again.
	EXPECT_EQ(events, (std::vector<std::pair<int, bool>>{{211, false}, {238, true}}));
	// Button 31 shares key 238 with the hat's left direction, so it is released, and the events
	// cleared, before the hat rows begin.
	WinStandInSetJoyButton(31, false);
	WinStandInSetJoyButton(0, false);
	poll();
	events.clear();

	// The hat's angle is in hundredths of a degree, and each row lists just the changes from the
	// row before, so their order matters. 13500 lies between right and down: without diagonals it
	// presses nothing and releases 235, with them it presses 236 and 237. 27000 follows 31500, so
	// left stays held and only up is released.
	const struct
	{
		uint32_t pov;
		const char* diagonals;
		std::vector<std::pair<int, bool>> keys;
	} rows[] = {
		{0, "0", {{235, true}}},
		{13500, "0", {{235, false}}},
		{13500, "1", {{236, true}, {237, true}}},
		{31500, "1", {{235, true}, {236, false}, {237, false}, {238, true}}},
		{27000, "1", {{235, false}}},
		{WIN_JOY_POVCENTERED, "1", {{238, false}}},
	};
	for (const auto& row : rows)
	{
		SCOPED_TRACE(row.pov);
		SetVar("joy_diagonalpov", row.diagonals);
		WinStandInSetJoyHat(row.pov);
		events.clear();
		poll();
		EXPECT_EQ(events, row.keys);
	}
	// Switched off, the stick's buttons press nothing.
	SetVar("joystick", "0");
	WinStandInSetJoyButton(1, true);
	events.clear();
	poll();
	EXPECT_TRUE(events.empty());
	WinStandInSetJoyButton(1, false);
}

// --- cameras --------------------------------------------------------------------------------

TEST_F(InputTest, TheCameraLayerForwardsToTheGameLayersCameras)
{
	// The override keeps the value as given, and the limit is applied on reading: 250 is above 200
	// and -1 below 0, so both read as 75, while 90 passes.
	input->SetCameraOverride(1, 2, 3, 10, 20, 0, 250.0f);
	EXPECT_EQ(input->GetCameraFOV(), 75.0f);
	input->SetCameraOverride(1, 2, 3, 10, 20, 0, 90.0f);
	EXPECT_EQ(input->GetCameraFOV(), 90.0f);
	EXPECT_EQ(input->GetCameraOrigin(), Vector(1, 2, 3));
	input->SetCameraOverride(1, 2, 3, 10, 20, 0, -1.0f);
	EXPECT_EQ(input->GetCameraFOV(), 75.0f);
	input->ClearCameraOverride();
	EXPECT_FALSE(input->GetCameraInfo().IsOverridden());

	// Without a local player the camera step does nothing.
	input->CAM_Think();
	EXPECT_TRUE(input->IsThirdPerson());
}
} // namespace
