// Command creation, the ring of recent commands, their encoding, the camera
// layer and the keyboard look.
#include "client/player/input.h"
#include "client/player/c_basecombatweapon.h"

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/convar/convar.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/engine_interfaces.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/player/c_baseplayer.h"
#include "client/player/prediction.h"
#include "client/view/cliententitylist.h"
#include "client/view/clientmode.h"
#include "client/view/iviewrender.h"
#include "client/view/krtvcamera.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"

namespace
{
// Fills one user command per input frame into a ring of 90 slots and serves those commands to the
// engine's encoding and lookup by sequence number. CreateMove gathers button bits, the game
// layer's movement, mouse and stick, then hands the command to the client mode and gives the
// resulting view back to the engine. A weapon choice, an impulse and ground contacts wait in
// members or globals until the next command takes them. Init_All has to run first, since the ring
// is null until then and CreateMove returns at once. The camera methods mostly pass through to
// m_CameraInfo, and the keyboard look works straight on the engine's view angles.
CKRInput g_Input;
} // namespace

ConVar cl_anglespeedkey("cl_anglespeedkey", "0.67", 0);
ConVar cl_pitchspeed("cl_pitchspeed", "225", 0);
ConVar cl_pitchdown("cl_pitchdown", "89", 0);
ConVar cl_pitchup("cl_pitchup", "89", 0);
ConVar lookspring("lookspring", "0", 0);
ConVar sv_noclipduringpause("sv_noclipduringpause", "0", 0,
							"If cheats are enabled, then you can noclip with the game paused (for doing screenshots, "
							"etc.).");
// Read by the input schemes and the joystick.
ConVar cl_yawspeed("cl_yawspeed", "210", 0);
ConVar cl_sidespeed("cl_sidespeed", "400", 0);
ConVar cl_upspeed("cl_upspeed", "320", 0);
ConVar cl_forwardspeed("cl_forwardspeed", "400", 0);
ConVar cl_backspeed("cl_backspeed", "400", 0);
ConVar lookstrafe("lookstrafe", "0", 0);
// The third-person camera's settings: declared for configs that set them, read by nothing.
ConVar cam_command("cam_command", "0", 0);
ConVar cam_snapto("cam_snapto", "0", 0);
ConVar cam_idealyaw("cam_idealyaw", "90", 0);
ConVar cam_idealpitch("cam_idealpitch", "0", 0);
ConVar cam_idealdist("cam_idealdist", "64", 0);
ConVar c_maxpitch("c_maxpitch", "90", 0);
ConVar c_minpitch("c_minpitch", "0", 0);
ConVar c_maxyaw("c_maxyaw", "135", 0);
ConVar c_minyaw("c_minyaw", "-135", 0);
ConVar c_maxdistance("c_maxdistance", "200", 0);
ConVar c_mindistance("c_mindistance", "30", 0);
ConVar c_orthowidth("c_orthowidth", "100", 0);
ConVar c_orthoheight("c_orthoheight", "100", 0);

namespace
{
void SnapTo() { cam_snapto.SetValueInt(cam_snapto.GetInt() ? 0 : 1); }
ConCommand snapto("snapto", SnapTo);

C_BasePlayer* LocalPlayerForCamera() { return C_BasePlayer::GetLocalPlayer(); }
} // namespace

CInput* input = &g_Input;

extern ConVar cl_mouselook;
extern ConVar joystick;

CInput::CInput() = default;

CInput::~CInput()
{
	// Deleting null does nothing, so this holds whether or not Shutdown_All, which nulls the
	// pointer, ran before.
	delete[] m_pCommands;
	ClearButtonNames();
}

int CInput::Slot(int sequenceNumber)
{
	// The remainder of a negative number is negative; the slot never is.
	int slot = sequenceNumber % kCommandSlots;
	// Sequence 2000 and sequence 2090 both give slot 20; sequence -7 leaves remainder -7 and lands
	// in slot 83, the one sequence 83 uses as well.
	return slot < 0 ? slot + kCommandSlots : slot;
}

void CInput::Init_All()
{
	// A second Init_All without a shutdown keeps the array it has and just blanks its slots.
	if (!m_pCommands)
		m_pCommands = new CUserCmd[kCommandSlots];
	for (int i = 0; i < kCommandSlots; ++i)
	{
		m_pCommands[i].Reset();
		// Sequence numbers start at 0: an unused slot holds none.
		m_pCommands[i].commandNumber = -1;
	}
	m_hSelectedWeapon.Term();
	m_flLastForwardMove = 0.0f;
	m_GroundContacts.RemoveAll();
	m_fMouseInitialized = false;
	m_fMouseActive = false;
	m_fCameraInterceptingMouse = false;
	m_fCameraMovingWithMouse = false;
	m_fCameraDistanceMove = false;
	Init_Mouse();
	Init_Joystick();
	InitButtonNames();
}

void CInput::Shutdown_All()
{
	DeactivateMouse();
	ClearButtonNames();
	delete[] m_pCommands;
	// With the pointer null, CreateMove, GetUserCmd and DecodeUserCmdFromBuffer return early, and
	// a later Init_All allocates a new ring.
	m_pCommands = nullptr;
}

CUserCmd* CInput::GetUserCmd(int sequenceNumber)
{
	if (!m_pCommands)
		return nullptr;
	// The slot alone proves nothing, as numbers 90 apart share it: once 2090 is made, asking for
	// 2000 finds number 2090 there and gives null. The returned pointer is into the ring, so its
	// contents change when the slot is used again.
	CUserCmd& command = m_pCommands[Slot(sequenceNumber)];
	return command.commandNumber == sequenceNumber ? &command : nullptr;
}

void CInput::ControllerMove(float frameTime, CUserCmd* cmd)
{
	// A scheme that captures the mouse gets the mouse step even when the mouse is not active or
	// the camera has it, except while the game menu is up. Without an engine the menu counts as
	// closed.
	bool steering = GetUIController()->CapturesMouse() && !(engine && engine->IsGameMenuVisible());
	if ((m_fMouseActive && !m_fCameraInterceptingMouse) || steering)
		MouseMove(cmd);
	JoyStickMove(frameTime, cmd);
}

void CInput::CreateMove(int sequenceNumber, float inputSampleFrameTime, bool active)
{
	if (!m_pCommands)
		return;
	// The slot still holds the command of 90 numbers ago, so it is reset before anything is
	// written. Storing the number is what lets GetUserCmd find it.
	CUserCmd* cmd = &m_pCommands[Slot(sequenceNumber)];
	cmd->Reset();
	cmd->commandNumber = sequenceNumber;
	cmd->tickCount = g_engineGlobals ? g_engineGlobals->tickcount : 0;
	cmd->buttons = GetButtonBits(true);

	QVUIControllerHandle* controller = GetUIController();
	QAngle viewAngles;
	if (active || sv_noclipduringpause.GetInt())
	{
		// The scheme adjusts the view before the angles are read, so a turn it makes in the
		// engine's view is already in what AddMoveFromKeys gets.
		controller->AdjustView(inputSampleFrameTime);
		if (engine)
			engine->GetViewAngles(viewAngles);
		controller->AddMoveFromKeys(cmd, viewAngles);
		// The stick's turn is turn input of the command (the mouse turns nothing here): the
		// command keeps what the joystick turned the engine's view by, on top of the scheme's.
		// Read only before the stick, a frame that sends a command would lose it, and with one
		// client frame a tick (the host's default) the stick would never turn the view.
		QAngle before, after;
		if (engine)
			engine->GetViewAngles(before);
		ControllerMove(inputSampleFrameTime, cmd);
		if (engine)
			engine->GetViewAngles(after);
		// Only the difference is added, which keeps what the scheme did to viewAngles. A stick
		// fully right for 0.015 s at 210 degrees a second moves the engine's yaw by about -3.15,
		// and that is added here.
		viewAngles.x += after.x - before.x;
		viewAngles.y += after.y - before.y;
		viewAngles.z += after.z - before.z;
	}
	else
	{
		// No view jump once the pause ends: what the mouse did meanwhile is dropped.
		if (!m_fCameraInterceptingMouse && m_fMouseActive)
		{
			// The motion is collected, its totals zeroed and the cursor put back in the centre.
			// Without the recentring the next active command would measure the same offset again.
			AccumulateMouse();
			m_flAccumulatedMouseX = m_flAccumulatedMouseY = 0.0f;
			ResetMouse();
		}
		if (engine)
			engine->GetViewAngles(viewAngles);
	}

	// This stands outside the active branch, so an impulse typed during a pause goes out with the
	// next command too, and with that one alone.
	cmd->impulse = in_impulse;
	in_impulse = 0;

	if (m_hSelectedWeapon.IsValid())
	{
		// The handle may name an entity deleted since the selection; weaponSelect then stays as
		// Reset left it. The handle is dropped either way, so a selection is tried on one command
		// and not repeated.
		if (C_BaseEntity* weapon = ClientEntityList().GetBaseEntityFromHandle(m_hSelectedWeapon))
		{
			cmd->weaponSelect = weapon->entindex();
			auto* combatWeapon = dynamic_cast<C_BaseCombatWeapon*>(weapon);
			cmd->weaponSubtype = combatWeapon ? combatWeapon->GetSubType() : 0;
		}
		m_hSelectedWeapon.Term();
	}

	// The stick writes a forward move but presses no button, so the matching bit is derived from
	// the sign: 400 adds BUTTON_FORWARD, -400 adds BUTTON_BACK. Bits from held keys stay set.
	if (joystick.GetInt())
	{
		if (cmd->forwardMove > 0.0f)
			cmd->buttons |= BUTTON_FORWARD;
		else if (cmd->forwardMove < 0.0f)
			cmd->buttons |= BUTTON_BACK;
	}

	// While the scheme captures the mouse, the angles read above are not copied: the command keeps
	// the view it already has, and that one goes to the engine below.
	if (!controller->CapturesMouse())
	{
		cmd->viewAngles = viewAngles;
		m_angPreviousViewAngles = viewAngles;
	}

	// The local player adds its vehicle view, panel input, animation and camera data here.
	if (g_pClientMode)
		g_pClientMode->CreateMove(inputSampleFrameTime, cmd);
	// Set after the client mode's step, so a change it makes to the command's view becomes the
	// engine's view and the starting point of the next frame.
	if (engine)
		engine->SetViewAngles(cmd->viewAngles);
	m_flLastForwardMove = cmd->forwardMove;
	cmd->randomSeed = CommandRandomSeed(sequenceNumber);
	// A relay recording's viewer flies its camera with the command's movement.
	KRTVCamera()->FlyByCommand(cmd);

	for (int i = 0; i < m_GroundContacts.Count(); ++i)
		cmd->entityMarks.AddToTail(m_GroundContacts[i]);
	m_GroundContacts.RemoveAll();
}

void CInput::ExtraMouseSample(float frameTime, bool active)
{
	// A command on the stack, outside the ring: its moves and buttons are thrown away, and just
	// the view angles survive, in the engine and in prediction.
	CUserCmd cmd;
	if (active)
		ControllerMove(frameTime, &cmd);
	if (engine)
		engine->GetViewAngles(cmd.viewAngles);
	m_angPreviousViewAngles = cmd.viewAngles;
	if (g_pClientMode)
		g_pClientMode->CreateMove(frameTime, &cmd);
	if (engine)
		engine->SetViewAngles(cmd.viewAngles);
	prediction->SetLocalViewAngles(cmd.viewAngles);
}

bool CInput::WriteUsercmdDeltaToBuffer(CBitBufferWriter* buffer, int from, int to, bool isNewCommand)
{
	if (!buffer)
		return false;
	const CUserCmd empty;
	// The test for -1 comes before the lookup because slot 89 holds number -1 after Init_All, and
	// GetUserCmd(-1) would find that unused slot.
	const CUserCmd* before = from == -1 ? nullptr : GetUserCmd(from);
	CUserCmd* command = GetUserCmd(to);
	CUserCmd nothing;
	// The buffer may already hold other commands, so the start is kept to let the warning give the
	// length of this one.
	int startBit = buffer->GetNumBitsWritten();
	WriteUsercmd(buffer, command ? command : &nothing, before ? before : &empty);
	if (buffer->IsOverflowed())
	{
		Msg("WARNING! User command buffer overflow(%i %i), last cmd was %i bits long\n", from, to,
			buffer->GetNumBitsWritten() - startBit);
		return false;
	}
	return true;
}

void CInput::EncodeUserCmdToBuffer(CBitBufferWriter& buffer, int sequenceNumber)
{
	// The baseline is an empty command, the same one DecodeUserCmdFromBuffer reads against; the
	// two have to agree or unchanged fields would come back wrong.
	const CUserCmd empty;
	CUserCmd* command = GetUserCmd(sequenceNumber);
	CUserCmd nothing;
	WriteUsercmd(&buffer, command ? command : &nothing, &empty);
}

void CInput::DecodeUserCmdFromBuffer(CBitBufferReader& buffer, int sequenceNumber)
{
	if (!m_pCommands)
		return;
	const CUserCmd empty;
	// The number picks just the slot. Whether GetUserCmd then finds the command depends on the
	// commandNumber the slot holds after the read.
	ReadUsercmd(&buffer, &m_pCommands[Slot(sequenceNumber)], &empty);
}

void CInput::MakeWeaponSelection(C_BaseEntity* weapon)
{
	if (weapon)
		m_hSelectedWeapon = weapon->GetRefEHandle();
	else
		m_hSelectedWeapon.Term();
}

int CInput::KeyEvent(int down, int keyNumber, const char* currentBinding)
{
	return g_pClientMode ? g_pClientMode->KeyInput(down, keyNumber, currentBinding) : 1;
}

float CInput::GetLookSpring() { return lookspring.GetFloat(); }

void CInput::AddIKGroundContactInfo(int entityIndex, float minHeight, float maxHeight)
{
	// A full queue is emptied and the new contact dropped with it, so CreateMove has at most
	// MAX_USERCMD_ENTITY_MARKS contacts to append.
	if (m_GroundContacts.Count() >= MAX_USERCMD_ENTITY_MARKS)
	{
		m_GroundContacts.RemoveAll();
		return;
	}
	GroundContact contact;
	contact.entityIndex = entityIndex;
	contact.minHeight = minHeight;
	contact.maxHeight = maxHeight;
	m_GroundContacts.AddToTail(contact);
}

// --- cameras ----------------------------------------------------------------------

float CInput::GetCameraFOV()
{
	// The limits themselves pass: 0 and 200 come back unchanged, 250 and -1 become 75. PickRay
	// therefore makes its own, narrower check.
	float fov = m_CameraInfo.GetViewFOV();
	return fov < 0.0f || fov > 200.0f ? 75.0f : fov;
}

void CInput::SetCameraOverride(float x, float y, float z, float pitch, float yaw, float roll, float fov)
{
	m_CameraInfo.SetOverride(Vector(x, y, z), QAngle(pitch, yaw, roll), fov);
}

void CInput::CAM_Think()
{
	float now = engine ? engine->Time() : 0.0f;
	float frameTime = now - m_flLastCameraThinkTime;
	// Stored before the player check, so time spent without a player does not reach the first
	// Update as one long step.
	m_flLastCameraThinkTime = now;
	C_BasePlayer* player = LocalPlayerForCamera();
	if (!player)
		return;
	QAngle viewAngles;
	if (engine)
		engine->GetViewAngles(viewAngles);
	bool moved = false;
	const Vector eye = player->GetAbsOrigin() + player->GetViewOffset();
	const Vector& velocity = player->GetAbsVelocity();
	m_CameraInfo.Update(frameTime, player->GetCameraZone(), eye, viewAngles, velocity, moved);
	// The server sees what the camera sees: the next command carries where it now stands.
	if (moved)
		player->SetSendCameraOrigin();
}

// Camera-offset mode is never switched on, so the mouse is never the camera's.
void CInput::CAM_StartMouseMove()
{
	m_fCameraInterceptingMouse = false;
	m_fCameraMovingWithMouse = false;
}

void CInput::CAM_EndMouseMove()
{
	m_fCameraInterceptingMouse = false;
	m_fCameraMovingWithMouse = false;
}

void CInput::CAM_StartDistance()
{
	m_fCameraInterceptingMouse = false;
	m_fCameraDistanceMove = false;
}

void CInput::CAM_EndDistance()
{
	m_fCameraInterceptingMouse = false;
	m_fCameraDistanceMove = false;
}

// --- keyboard look ------------------------------------------------------------------

extern kbutton in_speed, in_klook, in_forward, in_back, in_lookup, in_lookdown;

float CInput::GetAngleSpeed(float frameTime)
{
	// The result is in seconds and gets multiplied by degrees per second: with the speed key held,
	// 0.015 becomes 0.01005.
	return in_speed.state & 1 ? frameTime * cl_anglespeedkey.GetFloat() : frameTime;
}

void CInput::AdjustPitch(float speed, QAngle& viewAngles)
{
	if (cl_mouselook.GetInt())
		return;
	float pitchSpeed = cl_pitchspeed.GetFloat();
	// Looking up or down by hand takes over from the drift back to level.
	if (in_klook.state & 1)
	{
		if (view)
			view->StopPitchDrift();
		viewAngles.x -= speed * pitchSpeed * KeyState(&in_forward);
		viewAngles.x += speed * pitchSpeed * KeyState(&in_back);
	}
	// KeyState spends the press and release bits, so each key is read once and the value reused
	// for the drift test below. A key just pressed gives 0.5 on the first read and 1 on a second.
	float up = KeyState(&in_lookup);
	float down = KeyState(&in_lookdown);
	viewAngles.x -= speed * pitchSpeed * up;
	viewAngles.x += speed * pitchSpeed * down;
	if ((up != 0.0f || down != 0.0f) && view)
		view->StopPitchDrift();
}

void CInput::ClampAngles(QAngle& viewAngles)
{
	// Positive pitch looks down. Both limits are set as positive numbers and the upper one is
	// negated here, so the defaults allow -89 to 89. Yaw is left alone.
	if (viewAngles.x > cl_pitchdown.GetFloat())
		viewAngles.x = cl_pitchdown.GetFloat();
	if (viewAngles.x < -cl_pitchup.GetFloat())
		viewAngles.x = -cl_pitchup.GetFloat();
	if (viewAngles.z > 50.0f)
		viewAngles.z = 50.0f;
	if (viewAngles.z < -50.0f)
		viewAngles.z = -50.0f;
}

void CInput::AdjustAngles(float frameTime)
{
	float speed = GetAngleSpeed(frameTime);
	QAngle viewAngles;
	if (engine)
		engine->GetViewAngles(viewAngles);
	AdjustYaw(speed, viewAngles);
	AdjustPitch(speed, viewAngles);
	// Clamped last, after both turns, so the engine is not handed a pitch past the limits.
	ClampAngles(viewAngles);
	if (engine)
		engine->SetViewAngles(viewAngles);
}
