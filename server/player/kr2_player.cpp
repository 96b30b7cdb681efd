/*
 * Drives the player through each command and think, and keeps the suit's power, the speeds, the
 * zoom and the flashlight consistent with one another. PlayerRunCommand edits the incoming command
 * before the base class runs it; PreThink then turns key changes into speeds, drains or charges
 * the suit and reports damage to the HUD. Sprint, flashlight and breather all draw on one reserve
 * through SuitPower_AddDevice and SuitPower_RemoveDevice, which keep the device bits and the
 * summed load in step. A use press that finds nothing is answered later, in ItemPostFrame, so that
 * a ladder can still claim it. Damage, hit tests, pickups and cheat impulses adjust the base
 * class's handling, and most of them end by calling it.
 */
#include "platform/engine/engine_server.h"
#include "server/entry/server_clock.h"
#include "server/world/camera_link.h"
#include "server/world/script_intro.h"
#include "server/player/kr2_player.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <strings.h>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "server/ai/ai_squad.h"
#include "brodel1/studio/studio.h"
#include "platform/engine/physics_engine.h"
#include "server/physics/physics_hook.h"
#include "server/player/gamerules.h"
#include "shared/physics/contents.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/convar_registry.h"
#include "server/animation/basecombatweapon.h"
#include "shared/entity/entity_consts.h"
#include "server/entity/globalstate.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_game.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/usermessages.h"
#include "server/entry/util.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util_trace.h"
#include "server/player/playerlocaldata.h"
#include "server/vehicles/vehicle_base.h"
#include "server/effects/screen_effects.h"
#include "shared/entry/usercmd.h"
#include "shared/sound/soundenvelope.h"

ConVar kr2_walkspeed("kr2_walkspeed", "150", 0);
// StopSprinting and StopWalking both return to this speed, so neither has to remember what came
// before.
ConVar kr2_normspeed("kr2_normspeed", "190", 0);
ConVar kr2_sprintspeed("kr2_sprintspeed", "320", 0);
// Flags 0x4000: a cheat.
ConVar sv_infinite_aux_power("sv_infinite_aux_power", "0", 0x4000);
ConVar sk_battery("sk_battery", "0", 0);

// Each device needs a bit of its own, and the rates add up while devices run together. From a full
// 100, sprinting lasts 8 s, the flashlight about 45 s and the breather 10 s; sprint and flashlight
// together drain 14.722 a second and last about 6.8 s.
const CSuitPowerDevice SuitDeviceSprint = {0x1, 12.5f};
const CSuitPowerDevice SuitDeviceFlashlight = {0x2, 2.222f};
const CSuitPowerDevice SuitDeviceBreather = {0x4, 10.0f};

// Ten bits over 0 to 100 give the client suit power in steps of about 0.1. The active devices
// travel in three unsigned bits, so a device with a bit above 0x4 would need a wider field here.
SEND_TABLE_BEGIN(CKR2PlayerLocalData, DT_KR2Local)
SendPropFloat(SEND_MEMBER(m_flSuitPower), 10, PROPF_UNSIGNED | PROPF_ROUNDUP, 0.0f, 100.0f),
	SendPropBool(SEND_MEMBER(m_bZooming)), SendPropInt(SEND_MEMBER(m_bitsActiveDevices), 3, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_iSquadMemberCount)), SendPropInt(SEND_MEMBER(m_iSquadMedicCount)),
	SendPropBool(SEND_MEMBER(m_fSquadInFollowMode)), SendPropBool(SEND_MEMBER(m_bWeaponLowered)),
	SendPropEHandle(SEND_MEMBER(m_hLadder)),
SEND_TABLE_END()

DATA_BEGIN_PLAIN(CKR2PlayerLocalData)
DATA_FIELD(m_flSuitPower, FIELD_FLOAT)
DATA_FIELD(m_bZooming, FIELD_BOOLEAN)
DATA_FIELD(m_bitsActiveDevices, FIELD_INTEGER)
DATA_FIELD(m_iSquadMemberCount, FIELD_INTEGER)
DATA_FIELD(m_iSquadMedicCount, FIELD_INTEGER)
DATA_FIELD(m_fSquadInFollowMode, FIELD_BOOLEAN)
DATA_FIELD(m_bWeaponLowered, FIELD_BOOLEAN)
DATA_FIELD(m_hLadder, FIELD_EHANDLE)
DATA_EMBEDDED(m_LadderMove)
DATA_END()

DATA_BEGIN_PLAIN(LadderMove_t)
DATA_FIELD(m_bForceLadderMove, FIELD_BOOLEAN)
DATA_FIELD(m_bForceMount, FIELD_BOOLEAN)
DATA_FIELD(m_flStartTime, FIELD_TIME)
DATA_FIELD(m_flArrivalTime, FIELD_TIME)
DATA_FIELD(m_vecGoalPosition, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecStartPosition, FIELD_POSITION_VECTOR)
DATA_FIELD(m_hForceLadder, FIELD_EHANDLE)
DATA_FIELD(m_hReservedSpot, FIELD_EHANDLE)
DATA_END()

DATA_BEGIN(CKR2_Player)
DATA_CUSTOM_FIELD(m_sndLeeches, GetSoundSaveRestoreOps())
DATA_CUSTOM_FIELD(m_sndWaterSplashes, GetSoundSaveRestoreOps())
DATA_FIELD(m_fIsSprinting, FIELD_BOOLEAN)
DATA_FIELD(m_nControlClass, FIELD_INTEGER)
DATA_EMBEDDED(m_KR2Local)
DATA_FIELD(m_flTimeAllSuitDevicesOff, FIELD_TIME)
DATA_FIELD(m_bSprintEnabled, FIELD_BOOLEAN)
DATA_FIELD(m_fIsWalking, FIELD_BOOLEAN)
DATA_EMBEDDED(m_CommanderUpdateTimer)
DATA_FIELD(m_QueuedCommand, FIELD_INTEGER)
DATA_ARRAY(m_vecMissPositions, FIELD_POSITION_VECTOR, 16)
DATA_FIELD(m_nNumMissPositions, FIELD_INTEGER)
DATA_FIELD(m_flTimeIgnoreFallDamage, FIELD_TIME)
DATA_FIELD(m_flSuitPowerLoad, FIELD_FLOAT)
DATA_FIELD(m_flAdmireGlovesAnimTime, FIELD_FLOAT)
DATA_FIELD(m_flIdleTime, FIELD_TIME)
DATA_FIELD(m_flMoveTime, FIELD_TIME)
DATA_FIELD(m_flLastDamageTime, FIELD_TIME)
DATA_FIELD(m_flTargetFindTime, FIELD_TIME)
DATA_INPUTFUNC(FIELD_FLOAT, "IgnoreFallDamage", InputIgnoreFallDamage)
DATA_INPUTFUNC(FIELD_VOID, "OnSquadMemberKilled", InputOnSquadMemberKilled)
DATA_END()

namespace
{
// A missing convar counts as cheats being off.
bool CheatsAllowed() { return sv_cheats && sv_cheats->GetInt() != 0; }

constexpr int kEffectDimLight = 0x4;
constexpr int kDamageBurn = 0x8;
constexpr int kDamageFall = 0x20;
constexpr int kDamageDrown = 0x4000;
constexpr int kDamageBlastSurface = 0x8000000;
// The kinds of damage the HUD shows, and those that go on hurting over time.
constexpr int kDamageShownOnHud = 0x374108;
constexpr int kDamageTimeBased = 0x3F8000;
constexpr int kHideHudBit = 0x80;
constexpr int kFullyUnderWater = 3;
constexpr float kMaxSuitPower = 100.0f;
// A player's own sounds are heard around it with this attenuation.
constexpr float kPlayerSoundAttenuation = 0.8f;

// An amount as the byte the HUD reads: clamped before it becomes a whole number, so no
// float beyond an int's range (or not a number at all) reaches the conversion.
int ByteAmount(float amount)
{
	// The negated test sends a NaN to 0 too; written as "amount <= 0" it would fall through and
	// read as 255. Fractions are cut off, so 0.9 also reads 0.
	if (!(amount > 0.0f))
		return 0;
	return amount < 255.0f ? static_cast<int>(amount) : 255;
}

const char* const kPlayerSounds[] = {
	"KR2Player.SprintNoPower", "KR2Player.SprintStart", "KR2Player.UseDeny",
	"KR2Player.FlashLightOn",  "KR2Player.FlashLightOff", "KR2Player.PickupWeapon",
	"KR2Player.TrainUse",	   "KR2Player.Use",			  "KR2Player.BurnPain",
};
} // namespace

CKR2_Player::CKR2_Player() = default;

void CKR2_Player::Precache()
{
	BaseClass::Precache();
	for (const char* sound : kPlayerSounds)
		PrecacheScriptSound(sound);
}

void CKR2_Player::Spawn()
{
	SetModel("models/characters/pelko_ardane.mdl");
	BaseClass::Spawn();
	g_AI_SquadManager.FindCreateSquad("player_squad");
	EnableSprint(true);
	// Sets the normal speed even when nothing was running, so it has to come before StartWalking,
	// whose slower speed it would otherwise overwrite.
	StopSprinting();
	// Without the suit there is no running: the player walks until he wears it.
	if (!IsSuitEquipped())
		StartWalking();
	// Filled after StopSprinting, because switching off a sprint left from before costs 1.25
	// power.
	SetSuitPower(kMaxSuitPower);
	SetLocal(m_Local.m_iHideHUD, m_Local.m_iHideHUD | kHideHudBit);
}

void CKR2_Player::SetLocalData(bool& field, bool value)
{
	// An unchanged value returns before NetworkStateChanged, so a suit resting at full power does
	// not mark the player as changed.
	if (field == value)
		return;
	field = value;
	NetworkStateChanged();
}

void CKR2_Player::SetLocalData(int32_t& field, int32_t value)
{
	if (field == value)
		return;
	field = value;
	NetworkStateChanged();
}

void CKR2_Player::SetLocalData(float& field, float value)
{
	if (field == value)
		return;
	field = value;
	NetworkStateChanged();
}

// Stores the value unclamped. SuitPower_Drain stops at 0 and SuitPower_Charge at 100, so any new
// caller has to keep to that range itself.
void CKR2_Player::SetSuitPower(float power) { SetLocalData(m_KR2Local.m_flSuitPower, power); }

void CKR2_Player::PlaySound(const char* name) { EmitSound(name); }

// --- think and commands -------------------------------------------------------------------------------

void CKR2_Player::PlayerRunCommand(CUserCmd* command, IMoveHelper* moveHelper)
{
	// The moves are cleared before the timers below read them, so a player held by a barnacle
	// counts as idle however hard he pushes the keys.
	if (m_afPhysicsFlags & PLAYERF_ONBARNACLE)
	{
		command->forwardMove = command->sideMove = command->upMove = 0.0f;
		command->buttons &= ~BUTTON_USE;
	}
	if (GetLifeState() == LIFESTATE_DEAD)
		command->buttons &= ~BUTTON_USE;
	// Falls back to a 15 ms tick when the engine's globals are not there.
	const float tick = g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.015f;
	if (command->forwardMove != 0.0f || command->sideMove != 0.0f || command->upMove != 0.0f)
	{
		// Both timers stay within 0 to 4 s; one grows by a tick while the other shrinks by two.
		// After 4 s idle, 1 s of moving leaves idle at 2 and move at 1, so GetIdleTime answers 1.
		m_flIdleTime = std::max(m_flIdleTime - 2.0f * tick, 0.0f);
		m_flMoveTime = std::min(m_flMoveTime + tick, 4.0f);
	}
	else
	{
		m_flIdleTime = std::min(m_flIdleTime + tick, 4.0f);
		m_flMoveTime = std::max(m_flMoveTime - 2.0f * tick, 0.0f);
	}
	BaseClass::PlayerRunCommand(command, moveHelper);
}

void CKR2_Player::PreThink()
{
	if (player_showpredictedposition.GetInt() != 0)
		DrawPredictedPosition();
	if (m_hVehicle.Get())
	{
		// A driver keeps his suit and its zoom; the vehicle does the rest.
		UpdateClientData();
		CheckTimeBasedDamage();
		SuitPower_Update();
		CheckSuitUpdate();
		CheckSuitZoom();
		WaterMove();
		return;
	}
	AutoJump();
	// Runs ahead of the test for a locked player, so a change of the sprint or walk key is still
	// acted on then. It also precedes SuitPower_Update, which makes a sprint begun in this think
	// drain at once.
	HandleSpeedChanges();
	if (g_fGameOver || m_iPlayerLocked)
		return;
	ItemPreFrame();
	WaterMove();
	UpdateFlashlightHud();
	CommanderUpdate();
	SuitPower_Update();
	UpdateClientData();
	CheckTimeBasedDamage();
	CheckSuitUpdate();
	CheckSuitZoom();
	// The suit, HUD and damage steps above still run for a dying player; trains, falling and
	// weapon posture below do not.
	if (GetLifeState() >= LIFESTATE_DYING)
	{
		PlayerDeathThink();
		return;
	}
	if (!TrainControls())
		return;
	// Falling is negative z, so the sign is turned: a drop at -600 is stored as 600. On the ground
	// nothing is written here, which leaves the speed of the fall in place for code that handles
	// the landing.
	if (!(GetFlags() & FL_ONGROUND))
		SetFallVelocity(-GetAbsVelocity().z);
	CheckBarnacleHold();
	UpdateWeaponPosture();
	// Holding zoom hides both attack buttons from whatever reads m_nButtons after this think.
	if (m_nButtons & BUTTON_ZOOM)
		m_nButtons &= ~(BUTTON_ATTACK | BUTTON_ATTACK2);
}

void CKR2_Player::PostThink()
{
	BaseClass::PostThink();
	if (!g_fGameOver && !m_iPlayerLocked && GetLifeState() == LIFESTATE_ALIVE)
		UpdateAdmireGloves();
}

void CKR2_Player::PlayerUse()
{
	// A release has to get through as well as a press, because on/off entities are used a second
	// time when the key comes up.
	if (!((m_nButtons | m_afButtonPressed | m_afButtonReleased) & BUTTON_USE))
		return;
	const bool pressed = (m_afButtonPressed & BUTTON_USE) != 0;
	if (pressed)
	{
		if (UsePressReleasesOrBoardsTrain("KR2Player.TrainUse"))
			return;
		// A press on a ladder ends here, with no search for an entity and no deny sound.
		if (GetMoveType() == MOVETYPE_LADDER)
			return;
	}
	CBaseEntity* entity = FindUseEntity();
	if (!entity)
	{
		// Said after the command's movement, which may yet mount a ladder and take it back.
		if (pressed)
			m_bPlayUseDenySound = true;
		return;
	}
	if (pressed && !entity->IsNPC())
		PlaySound("KR2Player.Use");
	const int caps = entity->ObjectCaps();
	variant_t empty;
	// A continuous-use entity is used again on each command while the key is held; impulse and
	// on/off ones only on the command that pressed it.
	if (((m_nButtons & BUTTON_USE) && (caps & CAPS_CONTINUOUS_USE)) ||
		(pressed && (caps & (CAPS_IMPULSE_USE | CAPS_ONOFF_USE))))
	{
		if (caps & CAPS_CONTINUOUS_USE)
			m_afPhysicsFlags |= PLAYERF_USING;
		entity->AcceptInput("Use", this, this, empty, USEMODE_TOGGLE);
	}
	else if ((m_afButtonReleased & BUTTON_USE) && (caps & CAPS_ONOFF_USE))
	{
		// The second half of an on/off use: the press toggled it once, and the release toggles it
		// again.
		entity->AcceptInput("Use", this, this, empty, USEMODE_TOGGLE);
	}
	else
	{
		// Nothing was used, so the press is left fresh for the movement that follows.
		return;
	}
	// One press uses once: the movement of this command sees no fresh press either.
	NetworkSet(m_Local.m_nOldButtons, m_Local.m_nOldButtons | BUTTON_USE);
	m_afButtonPressed &= ~BUTTON_USE;
}

void CKR2_Player::ItemPostFrame()
{
	BaseClass::ItemPostFrame();
	if (m_bPlayUseDenySound)
	{
		// Cleared before playing, so one denied press gives one sound. Until this point
		// ClearUseDenySound can still withdraw it.
		m_bPlayUseDenySound = false;
		PlaySound("KR2Player.UseDeny");
	}
}

// --- suit power ---------------------------------------------------------------------------------------

void CKR2_Player::SuitPower_Update()
{
	if (m_KR2Local.m_bitsActiveDevices == 0)
	{
		// Charging waits half a second after the last device went off, then adds 12.5 a second: an
		// empty suit is full again 8.5 s after its last device stopped.
		if (m_KR2Local.m_flSuitPower < kMaxSuitPower && m_flTimeAllSuitDevicesOff + 0.5f <= Now())
			SuitPower_Charge(12.5f * FrameTime());
		return;
	}
	// Works on a copy, so the credit for standing still does not disturb the stored load. With
	// sprint and flashlight on and no horizontal speed, 14.722 becomes 2.222.
	float load = m_flSuitPowerLoad;
	const Vector velocity = GetAbsVelocity();
	// Sprinting in place costs nothing.
	if ((m_KR2Local.m_bitsActiveDevices & SuitDeviceSprint.bit) && velocity.x == 0.0f && velocity.y == 0.0f)
		load -= SuitDeviceSprint.drainRate;
	// Runs out when the reserve cannot cover this frame. The breather is not switched off here:
	// its bit stays until SetPlayerUnderwater(false), which also holds back charging, while
	// CanBreatheUnderwater already answers false at 0 power.
	if (!SuitPower_Drain(load * FrameTime()))
	{
		if (m_fIsSprinting)
			StopSprinting();
		if (FlashlightIsOn())
			FlashlightTurnOff();
	}
	// The light goes out a little before the reserve does; 4.8 is about 2.2 s of flashlight alone.
	if (m_KR2Local.m_flSuitPower < 4.8f && FlashlightIsOn())
		FlashlightTurnOff();
}

bool CKR2_Player::SuitPower_Drain(float amount)
{
	// Reports success without touching the reserve, so devices run on with no cost.
	if (sv_infinite_aux_power.GetInt() != 0)
		return true;
	const float left = m_KR2Local.m_flSuitPower - amount;
	// A cost that is too high still takes what is left: 1.0 less 1.25 stores 0 and returns false.
	// Landing on exactly 0 counts as paid.
	if (left < 0.0f)
	{
		SetSuitPower(0.0f);
		return false;
	}
	SetSuitPower(left);
	return true;
}

void CKR2_Player::SuitPower_Charge(float amount)
{
	SetSuitPower(std::min(m_KR2Local.m_flSuitPower + amount, kMaxSuitPower));
}

bool CKR2_Player::SuitPower_AddDevice(const CSuitPowerDevice& device)
{
	// Refusing a device that is already on keeps its rate from being added to the load twice, so
	// repeated calls change nothing.
	if ((m_KR2Local.m_bitsActiveDevices & device.bit) || !IsSuitEquipped())
		return false;
	SetLocalData(m_KR2Local.m_bitsActiveDevices, m_KR2Local.m_bitsActiveDevices | device.bit);
	// The load must equal the sum of the rates of the devices whose bits are set; the bit and the
	// load therefore change together, here and in SuitPower_RemoveDevice.
	m_flSuitPowerLoad += device.drainRate;
	return true;
}

bool CKR2_Player::SuitPower_RemoveDevice(const CSuitPowerDevice& device)
{
	if (!(m_KR2Local.m_bitsActiveDevices & device.bit) || !IsSuitEquipped())
		return false;
	// Switching a device off costs a tenth of a second of it.
	SuitPower_Drain(device.drainRate * 0.1f);
	SetLocalData(m_KR2Local.m_bitsActiveDevices, m_KR2Local.m_bitsActiveDevices & ~device.bit);
	m_flSuitPowerLoad -= device.drainRate;
	// Only the last device to go off starts the half-second wait before charging.
	if (m_KR2Local.m_bitsActiveDevices == 0)
		m_flTimeAllSuitDevicesOff = Now();
	return true;
}

// --- speeds -------------------------------------------------------------------------------------------

void CKR2_Player::HandleSpeedChanges()
{
	// Holds keys that went either up or down in this command. When both speed keys change at once
	// the sprint key is served and the walk branch is skipped.
	const int changed = m_afButtonPressed | m_afButtonReleased;
	if (changed & BUTTON_SPEED)
	{
		if (IsSuitEquipped())
		{
			const bool held = (m_nButtons & BUTTON_SPEED) != 0;
			if (!held && m_fIsSprinting)
				StopSprinting();
			else if (held && !m_fIsSprinting)
			{
				if (CanSprint())
					StartSprinting();
				else
					m_nButtons &= ~BUTTON_SPEED; // so the key acts again once sprinting is allowed
			}
		}
	}
	else if (changed & BUTTON_WALK)
	{
		if (IsSuitEquipped())
		{
			const bool held = (m_nButtons & BUTTON_WALK) != 0;
			if (!m_fIsWalking)
			{
				// Tested only when the walk key changes, so a key held down through a sprint does
				// not start walking when the sprint ends.
				if (held && !m_fIsSprinting && !(m_nButtons & BUTTON_DUCK))
					StartWalking();
			}
			else if (!held)
			{
				StopWalking();
			}
		}
	}
	// Catches walking with no walk key behind it. Spawn starts a player without the suit that way,
	// and this gives him normal speed once he wears it; it also covers a release that the sprint
	// branch above passed over.
	if (IsSuitEquipped() && m_fIsWalking && !(m_nButtons & BUTTON_WALK))
		StopWalking();
}

bool CKR2_Player::CanSprint()
{
	// Refusing while walking keeps the two speed states apart, so StopWalking cannot overwrite the
	// sprint speed. A full crouch blocks sprinting, but the move into or out of one does not.
	return m_bSprintEnabled && !m_fIsWalking && !(m_Local.m_bDucked && !m_Local.m_bDucking) &&
		   GetWaterLevel() != kFullyUnderWater && GlobalEntity_GetStateByName("suit_no_sprint") != GLOBAL_ON;
}

void CKR2_Player::PlaySprintSound(const char* name)
{
	// Heard around the player; a client that predicts itself makes its own.
	CPASAttenuationFilter filter(this, kPlayerSoundAttenuation);
	filter.UsePredictionRules();
	EmitSound(filter, entindex(), name);
}

void CKR2_Player::StartSprinting()
{
	// The reserve of 10 is asked for only at the start, and is worth 0.8 s of sprint; a sprint
	// already under way may run down to 0.
	if (m_KR2Local.m_flSuitPower < 10.0f)
	{
		PlaySprintSound("KR2Player.SprintNoPower");
		return;
	}
	// Fails without the suit, leaving speed and flag as they were.
	if (!SuitPower_AddDevice(SuitDeviceSprint))
		return;
	PlaySprintSound("KR2Player.SprintStart");
	SetMaxSpeed(kr2_sprintspeed.GetFloat());
	SetNetworked(m_fIsSprinting, true);
}

void CKR2_Player::StopSprinting()
{
	// Checks the device bit rather than the flag, so it can be called with no sprint running and
	// then just sets the normal speed.
	if (m_KR2Local.m_bitsActiveDevices & SuitDeviceSprint.bit)
		SuitPower_RemoveDevice(SuitDeviceSprint);
	SetMaxSpeed(kr2_normspeed.GetFloat());
	SetNetworked(m_fIsSprinting, false);
}

void CKR2_Player::EnableSprint(bool enable)
{
	if (!enable && m_fIsSprinting)
		StopSprinting();
	m_bSprintEnabled = enable;
}

void CKR2_Player::StartWalking()
{
	SetMaxSpeed(kr2_walkspeed.GetFloat());
	m_fIsWalking = true;
}

void CKR2_Player::StopWalking()
{
	SetMaxSpeed(kr2_normspeed.GetFloat());
	m_fIsWalking = false;
}

// --- zoom and flashlight -------------------------------------------------------------------------------

void CKR2_Player::StartZooming()
{
	// The flag follows only a change of view that SetFOV accepted, so a refused zoom is not shown
	// as one.
	if (SetFOV(this, 25, 0.4f))
		SetLocalData(m_KR2Local.m_bZooming, true);
}

void CKR2_Player::StopZooming()
{
	// Under a map's zoom that lets the player zoom too, the view goes back to the map's.
	if (SetFOV(this, GetYieldingEnvZoomFOV(m_hZoomOwner.Get()), 0.2f))
		SetLocalData(m_KR2Local.m_bZooming, false);
}

void CKR2_Player::CheckSuitZoom()
{
	if (!IsSuitEquipped())
		return;
	// The release is looked at first, so a press and release within one command leaves the view
	// unzoomed.
	if (m_afButtonReleased & BUTTON_ZOOM)
		StopZooming();
	else if (m_afButtonPressed & BUTTON_ZOOM)
		StartZooming();
}

bool CKR2_Player::FlashlightIsOn() { return IsEffectActive(kEffectDimLight); }

void CKR2_Player::FlashlightTurnOn()
{
	// The device comes first: without the suit no power is drawn, and the light stays dark and
	// silent.
	if (!SuitPower_AddDevice(SuitDeviceFlashlight))
		return;
	AddEffects(kEffectDimLight);
	PlaySound("KR2Player.FlashLightOn");
}

void CKR2_Player::FlashlightTurnOff()
{
	if (!SuitPower_RemoveDevice(SuitDeviceFlashlight))
		return;
	RemoveEffects(kEffectDimLight);
	PlaySound("KR2Player.FlashLightOff");
}

void CKR2_Player::SetPlayerUnderwater(bool state)
{
	if (state)
		SuitPower_AddDevice(SuitDeviceBreather);
	else
		SuitPower_RemoveDevice(SuitDeviceBreather);
	BaseClass::SetPlayerUnderwater(state);
}

// --- damage -----------------------------------------------------------------------------------------------

int CKR2_Player::OnTakeDamage(const CTakeDamageInfo& info)
{
	if (GlobalEntity_GetStateByName("tamber_invulnerable") == GLOBAL_ON)
		return 0;
	const int type = info.GetDamageType();
	if ((type & kDamageFall) && m_flTimeIgnoreFallDamage > Now())
	{
		// Spends the pardon, so a second fall within the same window hurts.
		m_flTimeIgnoreFallDamage = 0.0f;
		return 0;
	}
	// Under water the blast of a charge at the surface passes overhead.
	CBaseEntity* inflictor = info.GetInflictor();
	if ((type & kDamageBlastSurface) && GetWaterLevel() == kFullyUnderWater && inflictor &&
		inflictor->GetWaterLevel() == 0)
		return 0;
	// Noted before scaling and before the base class has its say, so the time and the allies'
	// alarm reflect the incoming hit rather than the health finally lost.
	if (info.GetDamage() > 0.0f)
	{
		m_flLastDamageTime = Now();
		if (CBaseEntity* attacker = info.GetAttacker())
			NotifyFriendsOfDamage(attacker);
	}
	if (type & kDamageDrown)
		PlaySound(m_idrowndmg == m_idrownrestored ? "Player.DrownStart" : "Player.DrownContinue");
	if (type & kDamageBurn)
		PlaySound("KR2Player.BurnPain");
	// The scaling is done on a copy, since the caller's damage info is const.
	CTakeDamageInfo scaled = info;
	// Health set by an input (no damage kind, the player hurting himself) is not the skill's to scale.
	if (!(type == 0 && info.GetAttacker() == this && inflictor == this))
		scaled.ApplySkillToTakenDamage();
	return BaseClass::OnTakeDamage(scaled);
}

void CKR2_Player::UpdateClientData()
{
	// Also true when only the kinds changed, which is how the HUD learns that a kind has ended.
	if (m_DmgTake != 0.0f || m_DmgSave != 0.0f || m_bitsHUDDamage != m_bitsDamageType)
	{
		const int taken = ByteAmount(m_DmgTake);
		const int saved = ByteAmount(m_DmgSave);
		CSingleUserRecipientFilter user(this);
		user.MakeReliable();
		UserMessageBegin(user, "Damage");
		// The receiving side has to read in this order: saved, taken, kinds, then the origin.
		WRITE_BYTE(saved);
		WRITE_BYTE(taken);
		WriteLong(m_bitsDamageType & kDamageShownOnHud);
		WriteFloat(m_DmgOrigin.x);
		WriteFloat(m_DmgOrigin.y);
		WriteFloat(m_DmgOrigin.z);
		MessageEnd();
		m_DmgTake = 0.0f;
		m_DmgSave = 0.0f;
		m_bitsHUDDamage = m_bitsDamageType;
		// One-off kinds are dropped after the HUD's copy is taken, so the two differ in the next
		// think. A burn (0x8) is sent once, then 0x8 against 0 sends a second message without it,
		// and after that both are 0 and nothing is sent.
		m_bitsDamageType &= kDamageTimeBased;
	}
	BaseClass::UpdateClientData();
}

namespace
{
// Where a ray first meets an upright cylinder around the origin, as a fraction of the ray (start
// relative to the cylinder's centre, delta the ray's extent); false when it misses. A ray that
// starts inside meets it at 0.
bool RayMeetsCylinder(const Vector& start, const Vector& delta, float radius, float halfHeight, float* fraction)
{
	// The part of the ray between the cylinder's caps.
	float capNear = 0.0f, capFar = 1.0f;
	// A nearly level ray would divide by almost 0 below; it is between the caps for its whole
	// length or not at all.
	if (std::fabs(delta.z) < 1e-8f)
	{
		if (std::fabs(start.z) > halfHeight)
			return false;
	}
	else
	{
		// Going down meets the top cap first, so the two are sorted afterwards. With a half height
		// of 36, a start at z 100 and a delta of -200, low is 0.68 and high 0.32, and the ray is
		// between the caps from 0.32 to 0.68.
		const float low = (-halfHeight - start.z) / delta.z;
		const float high = (halfHeight - start.z) / delta.z;
		capNear = std::min(low, high);
		capFar = std::max(low, high);
		if ((capNear < 0.0f && capFar < 0.0f) || (capNear > 1.0f && capFar > 1.0f))
			return false;
	}
	// The part of the ray within the radius.
	float sideNear, sideFar;
	// Coefficients of the quadratic for crossing the circle seen from above. Start (-50, 0), delta
	// (100, 0) and radius 10 give a = 10000, b = -10000 and c = 2400, hence a root of 2000, entry
	// at 0.4 and exit at 0.6.
	const float a = delta.x * delta.x + delta.y * delta.y;
	const float c = start.x * start.x + start.y * start.y - radius * radius;
	if (a < 1e-12f)
	{
		// Straight up or down: inside the circle all the way, or never.
		if (c > 0.0f)
			return false;
		sideNear = capNear;
		sideFar = capFar;
	}
	else
	{
		const float b = 2.0f * (start.x * delta.x + start.y * delta.y);
		const float discriminant = b * b - 4.0f * a * c;
		// A ray that just grazes the side counts as a miss.
		if (discriminant <= 1e-6f)
			return false;
		const float root = std::sqrt(discriminant);
		sideNear = (-b - root) / (2.0f * a);
		sideFar = (-b + root) / (2.0f * a);
		if (sideFar < 0.0f || sideNear > 1.0f)
			return false;
	}
	// The ray is inside only while it is within both spans, so it enters at the later start and
	// leaves at the earlier end. An entry past that end means it crossed above or below the
	// cylinder, a miss.
	const float hit = std::max(std::max(capNear, sideNear), 0.0f);
	if (hit > std::min(capFar, sideFar))
		return false;
	*fraction = hit;
	return true;
}
} // namespace

bool CKR2_Player::TestHitboxes(const Ray& ray, unsigned int contentsMask, TraceResult& trace)
{
	// Without game rules, or in multiplayer, the real hitboxes decide.
	if (!g_gameRules || g_gameRules->IsMultiplayer())
		return BaseClass::TestHitboxes(ray, contentsMask, trace);
	const Vector center = WorldSpaceCenter();
	const Vector& mins = CollisionProp()->OBBMins();
	const Vector& maxs = CollisionProp()->OBBMaxs();
	// Narrower than the box: with maxs.x at 16 the radius is 11.2, so shots through the outer
	// edges of the box pass by.
	const float radius = 0.7f * maxs.x;
	const float halfHeight = 0.5f * (maxs.z - mins.z);

	trace = TraceResult();
	trace.startpos = ray.m_vecStart;
	trace.endpos = ray.m_vecStart + ray.m_vecDelta;
	float hit = 1.0f;
	// A miss returns true as well, with the trace left running the full length of the ray. In this
	// path false means a hit on a model that has no hitboxes.
	if (!RayMeetsCylinder(ray.m_vecStart - center, ray.m_vecDelta, radius, halfHeight, &hit))
		return true;

	trace.fraction = hit;
	trace.endpos = ray.m_vecStart + ray.m_vecDelta * hit;
	trace.contents = CONTAINS_SOLID;
	Vector axisPoint = center;
	// The axis point is taken at the hit's own height, so the normal points level, straight out
	// from the axis.
	axisPoint.z = std::clamp(trace.endpos.z, center.z - halfHeight, center.z + halfHeight);
	trace.plane.normal = trace.endpos - axisPoint;
	NormalizeVector(trace.plane.normal);

	const StudioHdr* header = GetStudioHeader();
	const StudioHitboxSet* set = header ? StudioHeader_HitboxSet(header, m_nHitboxSet) : nullptr;
	if (!set || StudioHitboxSet_Count(set) <= 0)
		return false;
	SetHitboxSurface(header, set, trace);
	return true;
}

void CKR2_Player::InputIgnoreFallDamage(InputData& data)
{
	const float seconds = data.value.Float();
	// Zero or a negative time means 10 seconds.
	m_flTimeIgnoreFallDamage = Now() + (seconds > 0.0f ? seconds : 10.0f);
}

// --- weapons, pickups and cheats -----------------------------------------------------------------------

int CKR2_Player::Classify()
{
	if (m_nControlClass != 0)
		return m_nControlClass;
	if (IServerVehicle* vehicle = GetVehicle())
		return vehicle->ClassifyPassenger(this, BaseClass::Classify());
	return BaseClass::Classify();
}

bool CKR2_Player::ApplyBattery(float multiplier)
{
	// Refusing at full armour lets Weapon_CanUse leave a stunstick where it lies.
	if (m_ArmorValue >= 100 || !IsSuitEquipped())
		return false;
	// The cast drops fractions: a stunstick's 0.5 with "sk_battery" at 15 gives 7.
	IncrementArmorValue(static_cast<int>(multiplier * sk_battery.GetFloat()), 100);
	PlaySound("ItemBattery.Touch");
	CSingleUserRecipientFilter user(this);
	user.MakeReliable();
	UserMessageBegin(user, "ItemPickup");
	WriteString("item_battery");
	MessageEnd();
	return true;
}

int CKR2_Player::GiveAmmo(int count, int ammoIndex, bool suppressSound)
{
	if (ammoIndex < 0)
		return 0;
	// Asked before the base class adds anything, since afterwards the answer would be yes for a
	// first pickup too.
	const bool hadAny = HasAmmoOfType(ammoIndex);
	const int added = BaseClass::GiveAmmo(count, ammoIndex, suppressSound);
	if (count > 0 && added == 0)
	{
		CSingleUserRecipientFilter user(this);
		user.MakeReliable();
		UserMessageBegin(user, "AmmoDenied");
		WRITE_SHORT(ammoIndex);
		MessageEnd();
	}
	if (!hadAny && g_gameRules)
	{
		CBaseCombatWeapon* next = g_gameRules->GetNextBestWeapon(this, GetActiveWeapon());
		// The switch happens only if the best weapon fires this very ammunition; otherwise the one
		// in hand stays.
		if (next && next->GetPrimaryAmmoType() == ammoIndex)
			SwitchToNextBestWeapon(GetActiveWeapon());
	}
	return added;
}

bool CKR2_Player::Weapon_CanUse(CBaseCombatWeapon* weapon)
{
	// A stunstick is never carried: its charge tops up the suit when there is room.
	if (weapon->ClassMatches("weapon_stunstick"))
	{
		if (ApplyBattery(0.5f))
			UTIL_Remove(weapon);
		// Refused whether or not it charged the suit; it is removed from the world only when it
		// did.
		return false;
	}
	return BaseClass::Weapon_CanUse(weapon);
}

bool CKR2_Player::Weapon_Switch(CBaseCombatWeapon* weapon, int viewModelIndex)
{
	m_CurrentWeaponProficiency = CalcWeaponProficiency(weapon);
	if (m_hZoomOwner.Get())
		StopZooming();
	return BaseClass::Weapon_Switch(weapon, viewModelIndex);
}

int CKR2_Player::CalcWeaponProficiency(CBaseCombatWeapon* weapon)
{
	// The lookup serves the debug message alone; the proficiency is perfect for every weapon.
	ConVar* show = cvar ? cvar->FindVar("weapon_showproficiency") : nullptr;
	if (show && show->GetInt() != 0)
		Msg("Player switched to %s, proficiency is %s\n", weapon ? weapon->GetClassname() : "",
			GetWeaponProficiencyName(WEAPON_PROFICIENCY_PERFECT));
	return WEAPON_PROFICIENCY_PERFECT;
}

void CKR2_Player::CheatImpulseCommands(int impulse)
{
	// The squad key is an ordinary key; every other impulse here hands out things and needs cheats,
	// as the console commands that do the same do.
	if (impulse == 50)
	{
		SquadCommandKey();
		return;
	}
	const bool mine = impulse == 51 || impulse == 52 || impulse == 82 || impulse == 83 || impulse == 101;
	// Other impulses go to the base class before the cheat test below, which guards only the five
	// handled here.
	if (!mine)
	{
		BaseClass::CheatImpulseCommands(impulse);
		return;
	}
	// Giving everything or making vehicles is a right: only with "sv_cheats" on.
	if (!CheatsAllowed())
		return;
	Vector forward;
	EyeVectors(&forward);
	switch (impulse)
	{
	case 51:
	{
		const Vector origin = GetAbsOrigin() + forward * 256.0f + Vector(0, 0, 64);
		if (CBaseEntity* resupply = CreateEntityByName("item_dynamic_resupply"))
		{
			resupply->SetAbsOrigin(origin);
			resupply->SetAbsAngles(QAngle(0, GetAbsAngles().y - 90.0f, 0));
			// Keys are set before DispatchSpawn, so the entity already has its name when it
			// spawns.
			resupply->KeyValue("targetname", "resupply");
			DispatchSpawn(resupply);
			resupply->Activate();
		}
		break;
	}
	case 52:
	{
		const Vector start = EyePosition();
		TraceResult trace;
		UTIL_TraceLine(start, start + forward * 16384.0f, 0x46004003, this, 0, &trace);
		if (trace.fraction < 1.0f)
		{
			const Vector delta = trace.endpos - start;
			const float distance = delta.Length();
			const float flat = std::sqrt(delta.x * delta.x + delta.y * delta.y);
			DevMsg(1, "\nStartPos: %.4f %.4f %.4f --- EndPos: %.4f %.4f %.4f\n", start.x, start.y, start.z,
				   trace.endpos.x, trace.endpos.y, trace.endpos.z);
			// Twelve units make a foot: 120 units print as 10 feet. The 2D figure leaves out the
			// height difference.
			DevMsg(1, "3D Distance: %.4f units  (%.2f feet) --- 2D Distance: %.4f units  (%.2f feet)\n", distance,
				   distance / 12.0f, flat, flat / 12.0f);
		}
		break;
	}
	case 82:
		CreateJeep();
		break;
	case 83:
		CreateAirboat();
		break;
	case 101:
		GiveEverything();
		break;
	default:
		break;
	}
}

void CKR2_Player::GiveEverything()
{
	// Raised for the whole handout and lowered at the end, so a return added in between would
	// leave it set.
	SetGivingEverything(true);
	EquipSuit();
	const struct
	{
		const char* name;
		int count;
	} ammo[] = {{"Pistol", 255},	 {"AR2", 255},		  {"AR2AltFire", 5}, {"SMG1", 255}, {"Buckshot", 255},
				{"smg1_grenade", 3}, {"rpg_round", 3},	  {"grenade", 5},	 {"357", 32},	{"XBowBolt", 16}};
	for (const auto& a : ammo)
		GiveAmmo(a.count, a.name);
	for (const char* weapon : {"weapon_smg1", "weapon_frag", "weapon_crowbar", "weapon_pistol", "weapon_ar2",
							   "weapon_shotgun", "weapon_physcannon", "weapon_bugbait", "weapon_rpg", "weapon_357",
							   "weapon_crossbow"})
		GiveNamedItem(weapon);
	if (GetHealth() < 100)
		TakeHealth(25.0f, 0);
	SetGivingEverything(false);
}

void CKR2_Player::SetupVisibility(CBaseEntity* viewEntity, unsigned char* pvs, int pvsSize)
{
	BaseClass::SetupVisibility(viewEntity, pvs, pvsSize);
	CBaseEntity* viewer = viewEntity ? viewEntity : this;
	// The area is that of the eye actually looking, which is another entity's when viewEntity is
	// given; with no engine interface it is 0.
	const int area = engine ? engine->GetArea(viewer->EyePosition()) : 0;
	PointCameraSetupVisibility(this, area, pvs, pvsSize);
	ScriptIntroSetupVisibility(this);
}
