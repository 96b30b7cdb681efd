// The airboat: its gun and the pool that feeds it, its sound loops, propeller
// and gauge, water, damage and the stress that kills a crushed driver.
#include "server/vehicles/vehicle_airboat.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/soundent.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/npc_machines/npc_heli_avoidance.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_hook.h"
#include "server/physics/physics_impact.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_seat.h"
#include "server/weapons/apc_missile.h"
#include "server/world/world.h"
#include "shared/effects/effect_data.h"
#include "shared/entity/bulletinfo.h"
#include "shared/entity/entity_consts.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/ammodef.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/physics/physics_saverestore.h"
#include "shared/sound/emitsound.h"
#include "shared/sound/soundenvelope.h"

// Runs a driveable boat from two sides: DriveVehicle turns the driver's command into headlight,
// gun and steering changes, while Think does the regular upkeep of water level, aim, recharge,
// sound and animation. The two meet in shared fields: m_nGunState and m_nAmmoCount decide firing,
// recharge and the gun loop, m_bUnableToFire carries the result of aiming to the shot, and
// m_flThrottle sets the fan and propeller. Activate creates the sound loops silent, and the update
// methods then mix them by volume and pitch. Damage and physics stress are passed on to the driver
// instead of wearing down the boat.
ConVar r_AirboatViewDampenFreq("r_AirboatViewDampenFreq", "7.0", 0x6100);
ConVar r_AirboatViewDampenDamp("r_AirboatViewDampenDamp", "1.0", 0x6100);
ConVar r_AirboatViewZHeight("r_AirboatViewZHeight", "0.0", 0x6100);
// The count is networked in 9 bits by the send table below, so a larger limit must still fit that
// width, along with the -1 that Spawn stores for a boat without a gun.
ConVar sk_airboat_max_ammo("sk_airboat_max_ammo", "100");
ConVar sk_airboat_recharge_rate("sk_airboat_recharge_rate", "15");
ConVar sk_airboat_drain_rate("sk_airboat_drain_rate", "10");
ConVar hud_airboathint_numentries("hud_airboathint_numentries", "10");
// Zero or less switches the stress check off altogether, see VPhysicsUpdate.
ConVar airboat_fatal_stress("airboat_fatal_stress", "5000", 0, "Amount of stress in kg that would kill the airboat driver.");

namespace
{
CSoundEnvelopeController& Sounds() { return CSoundEnvelopeController::GetController(); }

// Stands for "no end" in m_flNavIgnoreUntilTime while somebody drives.
constexpr float kMaxFloat = 3.4028235e38f;
constexpr unsigned int kShotMask = 0x46004003;
constexpr int kDamageBlast = 0x40;
// Damage carrying this bit stays with the boat and is not handed to the driver.
constexpr int kDamageNoDriver = 0x40000;
constexpr int kDamageAirboatGun = 0x2000000;
constexpr int kAirboatCollisionGroupVehicle = 7;
constexpr int kSolidNotStandable = 0x10;
constexpr uint16_t kCallbackStressDamage = 0x20;
constexpr uint16_t kCallbackNoStressDamage = 0x40;
constexpr int kHideHudWeapons = 0x200;
// Seconds from one heavy shot to the next; shots fired in between are light ones.
constexpr float kHeavyShotInterval = 0.2f;
constexpr float kLightSpread = 0.04362f;
constexpr float kGunRange = 4096.0f;
constexpr float kAimRange = 56755.84f;
constexpr float kFatalStressDamage = 1000.0f;
constexpr int kHeadlightImpulse = 100;

// 0..1 of the value between low and high, clamped, mapped onto out0..out1.
float Remap(float value, float low, float high, float out0, float out1)
{
	// low and high must differ, or this divides by zero. out0 may be the larger end: Remap(0.9,
	// 0.8, 1.0, 0.82, 0.0) has t = 0.5 and gives 0.41.
	const float t = std::clamp((value - low) / (high - low), 0.0f, 1.0f);
	return out0 + (out1 - out0) * t;
}
} // namespace

// State that must survive a save belongs in this list. Sound patches and the constraint are
// pointers, so they need their own save operations, and clock values use FIELD_TIME so that they
// are adjusted to the clock on load. The attachment indices are left out because Activate looks
// them up again.
DATA_BEGIN(CPropAirboat)
DATA_FIELD(m_vecLastEyePos, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecLastEyeTarget, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecEyeSpeed, FIELD_VECTOR)
DATA_FIELD(m_aimYaw, FIELD_FLOAT)
DATA_FIELD(m_aimPitch, FIELD_FLOAT)
DATA_FIELD(m_flChargeRemainder, FIELD_FLOAT)
DATA_FIELD(m_flDrainRemainder, FIELD_FLOAT)
DATA_FIELD(m_nGunState, FIELD_INTEGER)
DATA_FIELD(m_flNextHeavyShotTime, FIELD_TIME)
DATA_FIELD(m_flNextGunShakeTime, FIELD_TIME)
DATA_FIELD(m_nAmmoCount, FIELD_INTEGER)
DATA_FIELD(m_bHeadlightIsOn, FIELD_BOOLEAN)
DATA_FIELD(m_hAvoidSphere, FIELD_EHANDLE)
DATA_FIELD(m_hPlayerBlocker, FIELD_EHANDLE)
DATA_FIELD(m_vecPhysVelocity, FIELD_VECTOR)
DATA_FIELD(m_nExactWaterLevel, FIELD_INTEGER)
DATA_FIELD(m_flPrevThrottle, FIELD_FLOAT)
DATA_FIELD(m_flSpinRate, FIELD_FLOAT)
DATA_FIELD(m_flTargetSpinRate, FIELD_FLOAT)
DATA_FIELD(m_flPropTime, FIELD_TIME)
DATA_FIELD(m_flBlurTime, FIELD_TIME)
DATA_FIELD(m_bForcedExit, FIELD_BOOLEAN)
DATA_CUSTOM_FIELD(m_pFanSound, GetSoundSaveRestoreOps())
DATA_CUSTOM_FIELD(m_pFanMaxSpeedSound, GetSoundSaveRestoreOps())
DATA_CUSTOM_FIELD(m_pEngineSound, GetSoundSaveRestoreOps())
DATA_CUSTOM_FIELD(m_pWaterFastSound, GetSoundSaveRestoreOps())
DATA_CUSTOM_FIELD(m_pWaterStoppedSound, GetSoundSaveRestoreOps())
DATA_CUSTOM_FIELD(m_pGunFiringSound, GetSoundSaveRestoreOps())
DATA_CUSTOM_FIELD(m_pAntiFlipConstraint, GetPhysObjSaveRestoreOps(PIID_IPHYSICSCONSTRAINT))
DATA_FIELD(m_flEngineIdleTime, FIELD_TIME)
DATA_FIELD(m_flEngineDuckTime, FIELD_TIME)
DATA_FIELD(m_bFadeOutFan, FIELD_BOOLEAN)
DATA_FIELD(m_nPrevWaterLevel, FIELD_INTEGER)
DATA_FIELD(m_flWaterStoppedPitchTime, FIELD_TIME)
DATA_FIELD(m_flLastImpactEffectTime, FIELD_TIME)
DATA_FIELD(m_iNumberOfEntries, FIELD_INTEGER)
DATA_INPUTFUNC(FIELD_BOOLEAN, "EnableGun", InputEnableGun)
DATA_INPUTFUNC(FIELD_VOID, "StartRotorWashForces", InputStartRotorWashForces)
DATA_INPUTFUNC(FIELD_VOID, "StopRotorWashForces", InputStopRotorWashForces)
DATA_INPUTFUNC(FIELD_VOID, "ExitVehicle", InputExitVehicle)
DATA_END()

EXTERN_SEND_TABLE(DT_PropVehicleDriveable);

QV_SERVER_CLASS_IMPL(CPropAirboat, DT_PropAirboat)
SEND_TABLE_BEGIN(CPropAirboat, DT_PropAirboat)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_PropVehicleDriveable)),
	SendPropBool(SEND_MEMBER(m_bHeadlightIsOn)), SendPropInt(SEND_MEMBER(m_nAmmoCount), 9),
	SendPropInt(SEND_MEMBER(m_nExactWaterLevel), 32), SendPropInt(SEND_MEMBER(m_nWaterLevel), 32),
	SendPropVector(SEND_MEMBER(m_vecPhysVelocity), 32, PROPF_NOSCALE),
SEND_TABLE_END()

QV_ENTITY_FACTORY(prop_vehicle_airboat, CPropAirboat);

CPropAirboat::CPropAirboat() = default;

// The patches belong to the boat and are released with it. StopLoopingSounds nulls each pointer,
// so a further call finds nothing to destroy.
CPropAirboat::~CPropAirboat() { StopLoopingSounds(); }

// Uses the same test as FireGun does for a heavy shot, so the two must change together.
const char* CPropAirboat::GetTracerType()
{
	return Now() >= m_flNextHeavyShotTime ? "AirboatGunHeavyTracer" : "AirboatGunTracer";
}

void CPropAirboat::Precache()
{
	BaseClass::Precache();
	for (const char* sound :
		 {"Airboat_engine_stop", "Airboat_engine_start", "Airboat.FireGunHeavy", "Airboat.FireGunRevDown",
		  "Airboat_engine_idle", "Airboat_engine_fullthrottle", "Airboat_fan_idle", "Airboat_fan_fullthrottle",
		  "Airboat_water_stopped", "Airboat_water_fast", "Airboat_impact_splash", "Airboat_impact_hard",
		  "Airboat_headlight_on", "Airboat_headlight_off", "Airboat.FireGunLoop"})
		PrecacheScriptSound(sound);
}

void CPropAirboat::Spawn()
{
	// -1 marks a boat without a gun. An armed one starts empty and fills through RechargeAmmo.
	SetNetworked(m_nAmmoCount, m_bHasGun ? 0 : -1);
	// Helicopters keep clear of the boat, flying over it rather than under.
	m_hAvoidSphere = CAvoidSphere::Create(this, 0, 50.0f, false);
	// A time the clock never shows, so DoImpactEffect, which skips on an equal time, cannot drop
	// an impact at time zero.
	m_flLastImpactEffectTime = -1.0f;
	m_iNumberOfEntries = 0;
	m_nVehicleType = 8;
	SetCollisionGroup(kAirboatCollisionGroupVehicle);
	BaseClass::Spawn();
	AddSolidFlags(kSolidNotStandable);
	NetworkSet(m_bAnimatedEveryTick, true);
	m_VehiclePhysics.SetHasBrakePedal(false);
	m_flMinimumSpeedToEnterExit = 10.0f;
	// The boat has no health to lose: OnTakeDamage still runs, to push the body and pass damage to
	// the driver.
	SetTakeDamage(DAMAGEABLE_EVENTS_ONLY);
	// Body group 1 shows or hides the gun and has to follow m_bHasGun; InputEnableGun does the
	// same when the gun changes later.
	SetBodygroup(1, m_bHasGun ? 1 : 0);
	SetBodygroup(2, 1);
	for (const char* pose : {"vehicle_weapon_yaw", "vehicle_weapon_pitch", "Frame_Flex_L", "Frame_Flex_R"})
		SetPoseParameterByName(pose, 0.0f);
	// These mirror the two weapon pose parameters zeroed just above. AimGun adds its correction to
	// them, so they must start out equal to the pose.
	m_aimYaw = m_aimPitch = 0.0f;
	// No shot counts as aimed until AimGun has run once; before that FireGun shoots straight out
	// of the muzzle.
	SetNetworked(m_bUnableToFire, true);
	m_nGunState = 0;
	SetPoseParameterByName("Steer_Shock", 0.0f);
	// Comes after the base Spawn because it needs the physics body; without one it quietly does
	// nothing.
	SetUpPhysicsObject();
	SetNextThink(VehicleFirstThinkTime());
}

void CPropAirboat::SetUpPhysicsObject()
{
	IPhysicsObject* body = VPhysicsGetObject();
	if (!body)
		return;
	// The boat asks to hear of the stress on its body (callback flag 0x20).
	body->SetCallbackFlags(body->GetCallbackFlags() | kCallbackStressDamage);
}

void CPropAirboat::Activate()
{
	// Attachment indices depend on the loaded model and are not saved, so they are found again on
	// each activation. CreateSounds leaves patches alone that already exist, such as restored
	// ones.
	BaseClass::Activate();
	m_nGunAttachment = LookupAttachment("gun");
	m_nMuzzleAttachment = LookupAttachment("muzzle");
	m_nSplashAttachment = LookupAttachment("splash_pt");
	CreateSounds();
}

int CPropAirboat::ObjectCaps() { return BaseClass::ObjectCaps() | 0x210; }

void CPropAirboat::OnRestore()
{
	BaseClass::OnRestore();
	// The callback flag is set again on the restored body, so stress on it is still reported after
	// a load.
	SetUpPhysicsObject();
	// A driver restored in the seat did not pass through EnterVehicle in this session, so the
	// endless ignore time is put back here.
	if (GetDriver() && m_flNavIgnoreUntilTime < kMaxFloat)
		m_flNavIgnoreUntilTime = kMaxFloat;
}

void CPropAirboat::UpdateOnRemove()
{
	BaseClass::UpdateOnRemove();
	// The avoidance sphere is an entity of its own and would outlive the boat if it were not
	// removed here.
	if (CBaseEntity* sphere = m_hAvoidSphere.Get())
		UTIL_Remove(sphere);
	m_hAvoidSphere = nullptr;
}

void CPropAirboat::StopLoopingSounds()
{
	// Walks the addresses of the members, not copies of them, so that each member itself becomes
	// null.
	for (CSoundPatch** patch : {&m_pFanSound, &m_pFanMaxSpeedSound, &m_pEngineSound, &m_pWaterFastSound,
								&m_pWaterStoppedSound, &m_pGunFiringSound})
	{
		if (*patch)
			Sounds().DestroyPatch(*patch);
		*patch = nullptr;
	}
}

void CPropAirboat::CreateSounds()
{
	struct Loop
	{
		CSoundPatch** patch;
		const char* name;
	} loops[] = {{&m_pEngineSound, "Airboat_engine_idle"},	 {&m_pFanSound, "Airboat_fan_idle"},
				 {&m_pFanMaxSpeedSound, "Airboat_fan_fullthrottle"}, {&m_pWaterStoppedSound, "Airboat_water_stopped"},
				 {&m_pWaterFastSound, "Airboat_water_fast"},		 {&m_pGunFiringSound, "Airboat.FireGunLoop"}};
	for (const Loop& loop : loops)
	{
		// Replacing a live patch would leak it and leave its sound without an owner.
		if (*loop.patch)
			continue;
		CPASAttenuationFilter filter(this, 0.8f);
		*loop.patch = Sounds().CreatePatch(filter, entindex(), loop.name);
		// Each loop starts at once but at zero volume. For the engine loop that zero also means
		// "not started", which UpdateEngineSound tests.
		if (*loop.patch)
			Sounds().Play(*loop.patch, 0.0f, 100.0f);
	}
}

// --- thinking ---------------------------------------------------------------------------------------

int CPropAirboat::WaterLevelFor(bool hitWater, int contents)
{
	// Turns the water trace into a level: 0 for no hit, 2 if the contents have bit 0x10, and 1 for
	// any other hit.
	if (!hitWater)
		return 0;
	return (contents & 0x10) ? 2 : 1;
}

void CPropAirboat::Think()
{
	DriveableThink();
	// Water: the boat's own box swept from the top of its bounds down to their bottom.
	Vector top, bottom;
	CollisionProp()->NormalizedToWorldSpace(Vector(0.5f, 0.5f, 1.0f), &top);
	CollisionProp()->NormalizedToWorldSpace(Vector(0.5f, 0.5f, 0.0f), &bottom);
	TraceResult trace;
	UTIL_TraceHull(top, bottom, CollisionProp()->OBBMins(), CollisionProp()->OBBMaxs(), 0x30, this, 0, &trace);
	const bool hit = trace.fraction < 1.0f;
	// The surface height is cut to a whole number and written only on a hit, so out of the water
	// the last height remains. The level set next is what tells whether the boat is in water.
	if (hit)
		SetNetworked(m_nExactWaterLevel, static_cast<int>(trace.endpos.z));
	SetWaterLevel(WaterLevelFor(hit, trace.contents));

	StudioFrameAdvance();
	CBasePlayer* driver = ToBasePlayer(m_hPlayer.Get());
	// Needs the frame advance above, which is what brings a sequence to its end.
	if (IsSequenceFinished() && (m_bEnterAnimOn || m_bExitAnimOn) && m_pServerVehicle)
		FinishEntryExitAnimation(m_bExitAnimOn);
	// Read again instead of reusing the earlier test, since finishing the animation may have
	// changed the flags.
	const bool animating = m_bEnterAnimOn || m_bExitAnimOn;
	if (driver && !animating)
		driver->SetLocal(driver->m_Local.m_iHideHUD, driver->m_Local.m_iHideHUD & ~kHideHudWeapons);
	// Aiming happens here and not when the trigger is pulled, so FireGun uses the m_bUnableToFire
	// left by the latest Think.
	if (m_bHasGun && driver && !animating)
		AimGun(GetGunAimTarget());
	if (m_bForcedExit)
	{
		// Cleared whether or not there is a driver, so a request made on an empty boat does not
		// throw out the next person to board.
		m_bForcedExit = false;
		if (driver)
			driver->LeaveVehicle(Vector(0, 0, 0), QAngle(0, 0, 0));
	}
	// The state stays 1 for as long as attack is held, even with an empty pool, so the gun
	// recharges only after the trigger is released or the driver leaves.
	if (m_bHasGun && m_nGunState == 0)
		RechargeAmmo();
	UpdateSound();
	UpdatePropeller();
	UpdateGauge();
}

void CPropAirboat::FinishEntryExitAnimation(bool exiting)
{
	// Entries and exits both pass through here and both raise the count. Once it reaches the
	// console variable's value the key hint is no longer shown.
	if (m_iNumberOfEntries < hud_airboathint_numentries.GetInt())
	{
		if (CBasePlayer* driver = ToBasePlayer(m_hPlayer.Get()))
			UTIL_HintText(driver, "#Brixel_Hint_AirboatKeys");
		++m_iNumberOfEntries;
	}
	m_pServerVehicle->HandleEntryExitFinish(exiting, false);
	// The entry or exit sequence has ended, so the model goes back to the propeller sequence,
	// whose speed UpdatePropeller sets.
	ResetSequence(LookupSequence("propeller_spin1"));
	ResetClientsideFrame();
}

void CPropAirboat::DriveVehicle(float, CUserCmd* command, int, int)
{
	// The same impulse switches the light on and off, depending on its present state.
	if (command && command->impulse == kHeadlightImpulse)
	{
		if (m_bHeadlightIsOn)
			HeadlightTurnOff();
		else
			HeadlightTurnOn();
	}
	if (m_bHasGun)
		UpdateGunState(command);
	m_VehiclePhysics.UpdateDriverControls(command, TickInterval());
	// Copied after the controls are updated, so the networked values belong to this command.
	// UpdateFanSound and UpdatePropeller read this throttle copy.
	SetNetworked(m_flThrottle, m_VehiclePhysics.GetThrottle());
	SetNetworked(m_nSpeed, m_VehiclePhysics.GetSpeedMPH());
	SetNetworked(m_nRPM, m_VehiclePhysics.GetRPM());
}

// --- the gun ----------------------------------------------------------------------------------------

void CPropAirboat::UpdateGunState(CUserCmd* command)
{
	const bool attack = command && (command->buttons & BUTTON_ATTACK);
	if (attack)
	{
		// Set before the ammo check on purpose: an empty gun with attack held still counts as in
		// use, which holds back the recharge.
		m_nGunState = 1;
		if (m_nAmmoCount >= 1)
		{
			RemoveAmmo(kAmmoPerGunStep);
			FireGun();
			// The rev-down sounds once per burst: here if this shot emptied the pool, or on
			// release below if some ammo is left. The pool cannot refill in between, because the
			// state is still 1.
			if (m_nAmmoCount == 0)
				EmitSound("Airboat.FireGunRevDown");
		}
	}
	else if (m_nGunState == 1)
	{
		if (m_nAmmoCount != 0)
			EmitSound("Airboat.FireGunRevDown");
		m_nGunState = 0;
	}
}

void CPropAirboat::RemoveAmmo(float amount)
{
	// The pool is a whole number, so fractions gather in m_flDrainRemainder. With 0.75 held and
	// 0.5 taken, the sum 1.25 removes one round and keeps 0.25.
	m_flDrainRemainder += amount;
	const int whole = static_cast<int>(m_flDrainRemainder);
	int count = m_nAmmoCount - whole;
	m_flDrainRemainder -= static_cast<float>(whole);
	// Drawing more than is left empties the pool and drops the fraction, so no debt carries over
	// into the recharge.
	if (count < 0)
	{
		count = 0;
		m_flDrainRemainder = 0.0f;
	}
	SetNetworked(m_nAmmoCount, count);
}

void CPropAirboat::RechargeAmmo()
{
	const int most = sk_airboat_max_ammo.GetInt();
	// Tests for equality only, so a count above a limit that was lowered during play goes on to
	// the clamp below.
	if (m_nAmmoCount == most)
		return;
	float amount = static_cast<float>(sk_airboat_recharge_rate.GetInt()) * FrameTime();
	// A fraction still owed from firing is paid off before anything is gained. At 15 rounds a
	// second and a 0.02 second step, amount is 0.3: a debt of 0.5 falls to 0.2, and the next step
	// pays that and adds 0.1 to the charge.
	if (m_flDrainRemainder != 0.0f)
	{
		if (m_flDrainRemainder >= amount)
		{
			m_flDrainRemainder -= amount;
			return;
		}
		amount -= m_flDrainRemainder;
		m_flDrainRemainder = 0.0f;
	}
	m_flChargeRemainder += amount;
	const int whole = static_cast<int>(m_flChargeRemainder);
	int count = m_nAmmoCount + whole;
	m_flChargeRemainder -= static_cast<float>(whole);
	// At the limit the spare fraction is discarded, so it cannot shorten the recharge after the
	// next burst.
	if (count > most)
	{
		count = most;
		m_flChargeRemainder = 0.0f;
	}
	SetNetworked(m_nAmmoCount, count);
}

Vector CPropAirboat::GetGunAimTarget()
{
	CBasePlayer* driver = ToBasePlayer(m_hPlayer.Get());
	// With nobody to look through, the boat's own position serves as a harmless point.
	if (!driver)
		return GetAbsOrigin();
	Vector forward;
	driver->EyeVectors(&forward);
	const Vector eye = driver->EyePosition();
	TraceResult trace;
	// The boat itself is ignored, or the driver's view would hit its hull. If nothing is hit,
	// endpos is the far end of the line.
	UTIL_TraceLine(eye, eye + forward * kAimRange, kShotMask, this, 0, &trace);
	return trace.endpos;
}

void CPropAirboat::AimGun(const Vector& target)
{
	Matrix3x4 gun;
	// The attachment moves with the gun, so the target in its space shows how far the gun is still
	// off, not its absolute angle. That is why the present yaw and pitch are added below.
	MatrixInitFromEntity(gun, this, m_nGunAttachment);
	Vector local;
	MatrixInverseTransformPoint(target, gun, local);
	NormalizeVector(local);
	SetNetworked(m_vecGunCrosshair, target);
	QAngle angles;
	VectorToAngles(local, angles);
	// AngleDifference folds the angle into a signed turn, so 350 becomes -10. With the gun at yaw
	// 60 and the target 30 further round, 90 is wanted; the clamp allows 75, and the gun is
	// flagged as unable to fire at its target.
	const float wantedYaw = AngleDifference(angles.y, 0.0f) + m_aimYaw;
	const float wantedPitch = AngleDifference(angles.x, 0.0f) + m_aimPitch;
	const float yaw = std::clamp(wantedYaw, -165.0f, 75.0f);
	const float pitch = std::clamp(wantedPitch, -60.0f, 30.0f);
	SetNetworked(m_bUnableToFire, yaw != wantedYaw || pitch != wantedPitch);
	SetPoseParameterByName("vehicle_weapon_yaw", yaw);
	SetPoseParameterByName("vehicle_weapon_pitch", pitch);
	// The cached bones still hold the old pose. Without this the next attachment lookup, here or
	// in FireGun, could use it.
	InvalidateBoneCache();
	// Read back instead of copied from the locals, so the next correction starts from the pose the
	// model really holds.
	m_aimPitch = GetPoseParameterByName("vehicle_weapon_pitch");
	m_aimYaw = GetPoseParameterByName("vehicle_weapon_yaw");
}

void CPropAirboat::FireGun()
{
	Vector muzzle;
	QAngle muzzleAngles;
	GetAttachment(m_nMuzzleAttachment, muzzle, muzzleAngles);
	Vector muzzleForward;
	AnglesToVectors(muzzleAngles, &muzzleForward, nullptr, nullptr);
	// A gun stopped at its limit cannot point at the crosshair, so it fires along the barrel
	// instead of bending the shot toward the target.
	const Vector target = m_bUnableToFire ? muzzle + muzzleForward * 1000.0f : GetGunAimTarget();
	Vector aim = target - muzzle;
	NormalizeVector(aim);

	BulletFireInfo_t info;
	info.m_vecSrc = muzzle;
	info.m_vecDirShooting = aim;
	info.m_flDistance = kGunRange;
	info.m_iAmmoType = GetAmmoDef()->Index("AirboatGun");
	info.m_iTracerFreq = 4;
	info.m_nFlags = 8;
	info.m_iDamage = 0;
	// A heavy shot is one bullet without spread and with 1000 times the force scale; a light one
	// is two scattered bullets. Firing steadily from time 10.0, the first shot is heavy, those
	// before 10.2 are light, and the next from 10.2 on is heavy again.
	const bool heavy = Now() >= m_flNextHeavyShotTime;
	if (heavy)
	{
		info.m_iShots = 1;
		info.m_flDamageForceScale = 1000.0f;
	}
	else
	{
		info.m_iShots = 2;
		info.m_vecSpread = Vector(kLightSpread, kLightSpread, kLightSpread);
		info.m_flDamageForceScale = 1.0f;
	}
	FireBullets(info);
	DoMuzzleFlash();
	// Moved on only after FireBullets: GetTracerType compares against the same time and would
	// otherwise report the light tracer during a heavy shot.
	if (heavy)
		m_flNextHeavyShotTime = Now() + kHeavyShotInterval;
	// Limits the shake to one every half second, however fast the gun fires.
	if (Now() >= m_flNextGunShakeTime)
	{
		UTIL_ScreenShakeObject(this, WorldSpaceCenter(), 0.2f, 250.0f, 1.0f, 250.0f, SHAKE_START);
		m_flNextGunShakeTime = Now() + 0.5f;
	}

	// Rockets in the line of fire are shot at and pushed aside.
	CBasePlayer* driver = ToBasePlayer(m_hPlayer.Get());
	if (!driver)
		return;
	Vector rayStart = driver->EyePosition();
	Vector rayDirection;
	driver->EyeVectors(&rayDirection);
	// The search normally follows the driver's eyes. With the gun at its limit it follows the
	// barrel, so rockets the gun cannot point at are not hit.
	if (m_bUnableToFire)
	{
		rayStart = muzzle;
		rayDirection = aim;
	}
	CAPCMissile* missile = FindAPCMissileInCone(rayStart, rayDirection, 2.5f);
	if (!missile || missile->GetHealth() <= 0)
		return;
	CTakeDamageInfo hit(this, this, 1.0f, kDamageAirboatGun);
	CalculateBulletDamageForce(&hit, info.m_iAmmoType, aim, missile->WorldSpaceCenter());
	missile->TakeDamage(hit);
	// A level vector at right angles to the aim: aim (1, 0, 0) gives (0, 1, 0). For a shot almost
	// straight up or down it has no length and cannot be normalized, so the rocket takes the
	// damage but no push.
	Vector side(-aim.y, aim.x, 0.0f);
	if (side.Length() < 0.001f)
		return;
	NormalizeVector(side);
	Vector forward;
	GetVectors(&forward, nullptr, nullptr);
	// Picks the side that does not point along the boat's heading. Heading (1, 0, 0) with aim
	// (0.6, -0.8, 0) gives side (0.8, 0.6, 0), which is turned into (-0.8, -0.6, 0).
	if (DotProduct(side, forward) > 0.0f)
		side = -side;
	// Adds to the rocket's velocity, so repeated shots push it further off course.
	missile->SetAbsVelocity(missile->GetAbsVelocity() + side * EngineRandomFloat(15.0f, 25.0f));
}

void CPropAirboat::DoMuzzleFlash()
{
	CEffectData data;
	data.m_nEntIndex = entindex();
	data.m_nAttachmentIndex = m_nMuzzleAttachment;
	data.m_flScale = 1.0f;
	DispatchEffect("AirboatMuzzleFlash", data);
	BumpMuzzleFlashParity();
}

void CPropAirboat::DoImpactEffect(TraceResult& trace, int damageType)
{
	// One impact effect per moment: when both bullets of a light shot land at once, only the first
	// is drawn.
	if (m_flLastImpactEffectTime == Now())
		return;
	m_flLastImpactEffectTime = Now();
	UTIL_ImpactTrace(&trace, damageType, "AirboatGunImpact");
}

bool CPropAirboat::ShouldEmitWaterImpacts()
{
	// Shares its time stamp with DoImpactEffect but sets it 0.05 seconds ahead, which spaces out
	// water effects. DoImpactEffect tests only for equality, so a stamp in the future does not
	// hold back its impacts.
	if (m_flLastImpactEffectTime >= Now())
		return false;
	m_flLastImpactEffectTime = Now() + 0.05f;
	return true;
}

// --- damage and stress ------------------------------------------------------------------------------

void CPropAirboat::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	// The incoming info is const, so the scaling is done on a copy, and the base class sees the
	// scaled damage.
	CTakeDamageInfo copy = info;
	ScaleBulletDamageOffSeat(copy, trace);
	BaseClass::TraceAttack(copy, direction, trace);
}

int CPropAirboat::OnTakeDamage(const CTakeDamageInfo& info)
{
	VehiclePhysicsTakesDamage(this, info, 5.0f);
	CBaseEntity* driver = m_hPlayer.Get();
	// Crush damage to the boat is not passed on; the driver gets crush damage straight from
	// ApplyStressDamage.
	if (driver && !(info.GetDamageType() & (DMG_CRUSH | kDamageNoDriver)))
	{
		CTakeDamageInfo toDriver = info;
		// Only the blast bit is taken off for the driver. The amount stays the same, even if no
		// other type bit is left.
		toDriver.SetDamageType(info.GetDamageType() & ~kDamageBlast);
		driver->TakeDamage(toDriver);
	}
	return 0;
}

float CPropAirboat::StressDamage(const contactstress_t& stress, uint16_t callbackFlags)
{
	// All three conditions must hold: something that is not static takes part in the stress, the
	// stress is above the limit (exactly 5000 does not kill by default), and the body is not
	// marked 0x40.
	if (stress.hasNonStaticStress && stress.receivedStress > airboat_fatal_stress.GetFloat() &&
		!(callbackFlags & kCallbackNoStressDamage))
		return kFatalStressDamage;
	return 0.0f;
}

float CPropAirboat::CalculatePhysicsStressDamage(IPhysicsObject* physics)
{
	if (!physics)
		return 0.0f;
	contactstress_t stress;
	PhysContactStress(physics, this, &stress);
	return StressDamage(stress, physics->GetCallbackFlags());
}

void CPropAirboat::ApplyStressDamage(IPhysicsObject* physics)
{
	const float damage = CalculatePhysicsStressDamage(physics);
	CBaseEntity* driver = m_hPlayer.Get();
	// A null body yields zero damage and leaves here, so the second stress query below always has
	// a body.
	if (damage <= 0.0f || !driver)
		return;
	// The damage is a fixed amount, so the stress is fetched again to size the force.
	contactstress_t stress;
	PhysContactStress(physics, this, &stress);
	// Looked up once and kept for every boat; 600 stands in if the variable is not found.
	static ConVar* gravity = cvar ? cvar->FindVar("sv_gravity") : nullptr;
	const float g = gravity ? gravity->GetFloat() : 600.0f;
	CTakeDamageInfo info(GetWorldEntity(), GetWorldEntity(), damage, DMG_CRUSH);
	// Points straight down and grows with the load: gravity 600, a step of 0.02 seconds and a
	// stress of 6000 give 72000.
	info.SetDamageForce(Vector(0.0f, 0.0f, -(g * FrameTime() * stress.receivedStress)));
	info.SetDamagePosition(GetAbsOrigin());
	driver->TakeDamage(info);
}

void CPropAirboat::VPhysicsUpdate(IPhysicsObject* physics)
{
	BaseClass::VPhysicsUpdate(physics);
	if (airboat_fatal_stress.GetFloat() > 0.0f)
		ApplyStressDamage(physics);
}

void CPropAirboat::VPhysicsFriction(IPhysicsObject* object, float, int surfaceProps, int surfacePropsHit)
{
	if (!physprops)
		return;
	const surfacedata_t* own = physprops->GetSurfaceData(surfaceProps);
	const surfacedata_t* other = physprops->GetSurfaceData(surfacePropsHit);
	// Material 'X' on either surface silences the scrape. Either lookup may return null, hence the
	// checks.
	if ((own && own->game.material == 'X') || (other && other->game.material == 'X'))
		return;
	// The scrape sound comes from the boat's own surface, whatever it rubs against.
	if (own && own->sounds.scrapeRough)
		PhysFrictionSound(this, object, physprops->GetString(own->sounds.scrapeRough), 0.3f);
}

Vector CPropAirboat::BodyTarget(const Vector&, bool)
{
	// With a driver aboard, anyone aiming at the boat is given the driver's view position instead
	// of the hull's centre.
	if (GetDriver() && m_pServerVehicle)
	{
		Vector origin;
		QAngle angles;
		m_pServerVehicle->GetVehicleViewPosition(VEHICLE_ROLE_DRIVER, &origin, &angles);
		return origin;
	}
	return WorldSpaceCenter();
}

Vector CPropAirboat::GetSmoothedVelocity()
{
	const Vector velocity = BaseClass::GetSmoothedVelocity();
	const float speed = velocity.Length();
	// Real velocity from 150 up, the boat's heading scaled by speed up to 75, and a smooth blend
	// between them. This hides sideways jitter at low speed.
	if (speed >= 150.0f)
		return velocity;
	Vector forward;
	GetVectors(&forward, nullptr, nullptr);
	// The floor of 1 gives even a boat at rest a direction, so the result is not a zero vector.
	const Vector along = forward * std::max(speed, 1.0f);
	if (speed <= 75.0f)
		return along;
	// Eases in and out, so the result does not jump at either limit: speed 112.5 gives t = 0.5 and
	// w = 0.5, while 131.25 gives t = 0.75 and w of about 0.84.
	const float t = (speed - 75.0f) / 75.0f;
	const float w = 3.0f * t * t - 2.0f * t * t * t;
	return along + (velocity - along) * w;
}

// --- driving ----------------------------------------------------------------------------------------

void CPropAirboat::ProcessMovement(CBasePlayer* player, PlayerMoveData*)
{
	// No time passes in a zero-length frame, so no sounds are reported for it.
	if (FrameTime() != 0.0f)
	{
		CreateDangerSounds();
		if (player && m_VehiclePhysics.GetThrottle() > 0.0f)
			CSoundEnt::InsertSound(SOUND_PLAYER_VEHICLE, player->GetAbsOrigin(), 3500, 0.1f, player, 2);
	}
	// The physics moves the boat and keeps its velocity; the entity's own stays at rest.
	Vector velocity = GetAbsVelocity();
	if (IPhysicsObject* physics = VPhysicsGetObject())
		physics->GetVelocity(&velocity, nullptr);
	Vector local;
	// The position is added first because the conversion works on points; the result is the
	// velocity along the boat's own axes. Heading along +y at 200, it is about (200, 0, 0).
	WorldToEntitySpace(GetAbsOrigin() + velocity, &local);
	NetworkSet(m_vecPhysVelocity, local);
}

void CPropAirboat::CreateDangerSounds()
{
	IPhysicsVehicleController* controller = m_VehiclePhysics.GetVehicle();
	const float speed = controller ? controller->GetOperatingParams().speed : 0.0f;
	if (std::fabs(speed) <= 120.0f)
		return;
	Vector forward, right;
	GetVectors(&forward, &right, nullptr);
	Vector direction = forward;
	const float steering = m_VehiclePhysics.GetSteering();
	if (steering != 0.0f)
	{
		// Leans the warning spot toward the turn. In reverse the negative speed below flips the
		// whole direction, so the sideways part is negated here to stay on the steered side.
		direction += speed > 0.0f ? right * steering * 0.5f : right * steering * -0.5f;
		NormalizeVector(direction);
	}
	// The warning lands where the boat is heading, further off the faster it goes: 140 units ahead
	// at speed 200, and behind the boat in reverse.
	const Vector spot = GetAbsOrigin() + direction * (speed * 0.7f);
	const int volume = static_cast<int>(speed * 0.4f);
	CSoundEnt::InsertSound(SOUND_DANGER, spot, volume, 0.25f, this, 1);
	CSoundEnt::InsertSound(SOUND_PHYSICS_DANGER, spot, volume, 0.25f, this, 2);
}

void CPropAirboat::DampenEyePosition(Vector& eye, QAngle& angles)
{
	DampenVehicleEyeInSteps(*this, eye, angles, FrameTime(), m_vecLastEyePos);
}

void CPropAirboat::DampenForwardMotion(Vector& eye, QAngle& angles, float dt)
{
	// m_vecLastEyePos is shared with DampenEyePosition; it and the other two members carry the
	// damping from one step to the next.
	DampenVehicleEyeForward(eye, angles, dt, m_vecLastEyePos, m_vecLastEyeTarget, m_vecEyeSpeed,
							r_AirboatViewDampenFreq.GetFloat(), r_AirboatViewDampenDamp.GetFloat());
}

void CPropAirboat::DampenUpMotion(Vector& eye, QAngle& angles, float) { DampenVehicleEyeUp(eye, angles, r_AirboatViewZHeight.GetFloat()); }

void CPropAirboat::EnterVehicle(CBaseCombatCharacter* passenger)
{
	BaseClass::EnterVehicle(passenger);
	m_flNavIgnoreUntilTime = kMaxFloat;
	float duration = 0.0f;
	EmitSound("Airboat_engine_start", 0.0f, &duration);
	// The idle loop may start 0.1 seconds before the start sound ends, which leaves no gap: a 2
	// second sound begun at 10.0 gives 11.9. UpdateEngineSound waits for this time.
	m_flEngineIdleTime = Now() + duration - 0.1f;
}

void CPropAirboat::PreExitVehicle(CBaseCombatCharacter*, int)
{
	if (m_bHeadlightIsOn)
		HeadlightTurnOff();
	// Releases the trigger for a driver who leaves while firing, so the gun can recharge with the
	// boat empty.
	m_nGunState = 0;
}

void CPropAirboat::ExitVehicle(int role)
{
	// Taken before the base class runs, which may clear the seat; it is needed afterwards to tell
	// whether anyone was driving.
	CBaseEntity* driver = m_hPlayer.Get();
	BaseClass::ExitVehicle(role);
	if (!driver)
		return;
	if (CBasePlayer* player = ToBasePlayer(driver))
		UTIL_HintText(player, "");
	m_flNavIgnoreUntilTime = 0.0f;
	// The engine dies away from where its loop stands; the script keeps its
	// channel and level, so only the volume and pitch are marked as ours.
	CPASAttenuationFilter filter(this, 0.8f);
	EmitSoundParams params;
	params.m_nChannel = 4;
	params.m_pSoundName = "Airboat_engine_stop";
	params.m_SoundLevel = 75;
	params.m_nFlags = SND_CHANGE_VOL | SND_CHANGE_PITCH;
	// The engine loop's volume and pitch must be read before the loops are silenced below, or the
	// stop sound would start at zero volume.
	params.m_flVolume = m_pEngineSound ? Sounds().GetVolume(m_pEngineSound) : 1.0f;
	params.m_nPitch = m_pEngineSound ? static_cast<int>(Sounds().GetPitch(m_pEngineSound)) : 100;
	EmitSound(filter, entindex(), params);
	for (CSoundPatch* patch : {m_pFanSound, m_pFanMaxSpeedSound, m_pEngineSound, m_pWaterFastSound,
							   m_pWaterStoppedSound, m_pGunFiringSound})
		if (patch)
			Sounds().ChangeVolume(patch, 0.0f, 0.0f);
}

// --- sounds, propeller and gauge ----------------------------------------------------------------------

float CPropAirboat::SpeedFraction()
{
	// Cut to whole units before dividing; the check below covers a top speed under 1, which would
	// otherwise divide by zero. A top of 50.7 counts as 50, so 25 gives 0.5.
	const float top = std::trunc(m_VehiclePhysics.GetMaxSpeed());
	if (top <= 0.0f)
		return 0.0f;
	return std::clamp(static_cast<float>(m_VehiclePhysics.GetSpeedMPH()) / top, 0.0f, 1.0f);
}

void CPropAirboat::UpdateSound()
{
	// An empty boat is left as ExitVehicle silenced it; without this the loops would fade back in.
	if (!GetDriver())
		return;
	const float fraction = SpeedFraction();
	CSoundEnvelopeController& controller = Sounds();
	UpdateWeaponSound();
	UpdateEngineSound(controller, fraction);
	UpdateFanSound(controller, fraction);
	UpdateWaterSound(controller, fraction);
}

void CPropAirboat::UpdateWeaponSound()
{
	if (!m_bHasGun || !m_pGunFiringSound)
		return;
	const float wanted = (m_nGunState != 0 && m_nAmmoCount != 0) ? 1.0f : 0.0f;
	// Asked for only when the volume differs, so an unchanged state does not restart the short
	// fade on each Think.
	if (Sounds().GetVolume(m_pGunFiringSound) != wanted)
		Sounds().ChangeVolume(m_pGunFiringSound, wanted, 0.01f);
}

void CPropAirboat::UpdateEngineSound(CSoundEnvelopeController& controller, float fraction)
{
	if (!m_pEngineSound)
		return;
	// Zero volume means the loop has not started for this driver. It comes in loud at 0.62 and
	// sinks to idle over four seconds, during which m_flEngineDuckTime keeps the speed mix below
	// from cutting the fade short.
	if (controller.GetVolume(m_pEngineSound) == 0.0f)
	{
		if (m_flEngineIdleTime <= Now())
		{
			controller.Play(m_pEngineSound, 0.62f, 100.0f);
			controller.ChangeVolume(m_pEngineSound, 0.22f, 4.0f);
			controller.ChangePitch(m_pEngineSound, 80.0f, 4.0f);
			m_flEngineDuckTime = Now() + 4.0f;
		}
	}
	else if (m_flEngineDuckTime <= Now())
	{
		// At half speed this gives volume 0.42 and pitch 110. The floor of 0.22 matters: at zero
		// the loop would be taken for not started.
		controller.ChangeVolume(m_pEngineSound, Remap(fraction, 0.0f, 1.0f, 0.22f, 0.62f), 0.0f);
		controller.ChangePitch(m_pEngineSound, Remap(fraction, 0.0f, 1.0f, 80.0f, 140.0f), 0.0f);
	}
}

void CPropAirboat::UpdateFanSound(CSoundEnvelopeController& controller, float fraction)
{
	if (!m_pFanSound || !m_pFanMaxSpeedSound)
		return;
	const float throttle = std::fabs(m_flThrottle);
	if (fraction >= 0.8f)
	{
		controller.ChangeVolume(m_pFanSound, Remap(fraction, 0.8f, 1.0f, 0.82f, 0.0f), 1.0f);
		controller.ChangeVolume(m_pFanMaxSpeedSound, Remap(fraction, 0.8f, 1.0f, 0.0f, 0.82f), 1.0f);
		if (!m_bFadeOutFan)
		{
			controller.ChangeVolume(m_pFanSound, 0.22f, 2.0f);
			m_bFadeOutFan = true;
		}
	}
	else
	{
		m_bFadeOutFan = false;
		// Below 0.8 of top speed the fan follows the throttle, not the speed, so it answers the
		// driver at once even when the boat is still slow.
		controller.ChangeVolume(m_pFanSound, Remap(throttle, 0.0f, 1.0f, 0.0f, 0.82f), 0.25f);
		controller.ChangeVolume(m_pFanMaxSpeedSound, 0.0f, 0.0f);
	}
	// Pitch runs from 20 with no throttle to 120 at full, the same forward and in reverse because
	// throttle is an absolute value.
	controller.ChangePitch(m_pFanSound, (throttle + 0.2f) * 100.0f, 0.25f);
}

void CPropAirboat::UpdateWaterSound(CSoundEnvelopeController& controller, float fraction)
{
	if (!m_pWaterStoppedSound || !m_pWaterFastSound)
		return;
	const int level = GetWaterLevel();
	if (level == 0)
	{
		controller.ChangeVolume(m_pWaterStoppedSound, 0.0f, 0.0f);
		controller.ChangeVolume(m_pWaterFastSound, 0.0f, 0.0f);
	}
	else
	{
		// Only the step from dry to wet can splash. Velocity (450, 0, -250) gives both sounds; (0,
		// 0, -300) gives neither, because the hard impact is tested only once some axis exceeds
		// 400.
		if (m_nPrevWaterLevel == 0)
		{
			Vector velocity;
			if (IPhysicsObject* body = VPhysicsGetObject())
				body->GetVelocity(&velocity, nullptr);
			if (std::fabs(velocity.x) > 400.0f || std::fabs(velocity.y) > 400.0f || std::fabs(velocity.z) > 400.0f)
			{
				EmitSound("Airboat_impact_splash");
				if (std::fabs(velocity.z) > 200.0f)
					EmitSound("Airboat_impact_hard");
			}
		}
		const bool standing = controller.GetVolume(m_pWaterStoppedSound) > 0.0f;
		if (fraction <= 0.1f)
		{
			// The first slow update fades the standing loop in; later ones vary its volume and
			// pitch at random intervals. The random volume never goes under 0.2, so the loop still
			// counts as standing.
			if (!standing)
			{
				controller.ChangeVolume(m_pWaterStoppedSound, 1.0f, 2.0f);
				m_flWaterStoppedPitchTime = Now() + EngineRandomFloat(1.0f, 3.0f);
			}
			else if (m_flWaterStoppedPitchTime <= Now())
			{
				// Drawn in this order, whatever order a compiler gives arguments.
				const float volume = EngineRandomFloat(0.2f, 1.0f);
				const float volumeTime = EngineRandomFloat(1.0f, 3.0f);
				controller.ChangeVolume(m_pWaterStoppedSound, volume, volumeTime);
				const float pitch = EngineRandomFloat(90.0f, 110.0f);
				const float pitchTime = EngineRandomFloat(1.0f, 3.0f);
				controller.ChangePitch(m_pWaterStoppedSound, pitch, pitchTime);
				m_flWaterStoppedPitchTime = Now() + EngineRandomFloat(2.0f, 4.0f);
			}
		}
		else if (standing)
			controller.ChangeVolume(m_pWaterStoppedSound, 0.0f, 1.0f);
		// Follows speed directly and overlaps the standing loop at low speed.
		controller.ChangeVolume(m_pWaterFastSound, fraction, 0.0f);
	}
	// Stored last, because the splash test above compares against the previous level.
	m_nPrevWaterLevel = level;
}

void CPropAirboat::UpdatePropeller()
{
	// The entry and exit animations own the sequence and its playback rate until they finish.
	if (m_bEnterAnimOn || m_bExitAnimOn)
		return;
	const float dt = FrameTime();
	float target = m_flThrottle;
	// With a driver and no throttle the propeller idles at 0.2; with nobody aboard it runs down to
	// zero.
	if (target == 0.0f && GetDriver())
		target = 0.2f;
	const float old = m_flSpinRate;
	// Moves toward the target without passing it, by 1 a second toward a positive target and
	// otherwise by 0.4. From 0 to 1 takes one second, from 1 down to the idle 0.2 takes two.
	if (m_flSpinRate < target)
		m_flSpinRate = std::min(target, m_flSpinRate + (target > 0.0f ? dt : 0.4f * dt));
	else if (m_flSpinRate > target)
		m_flSpinRate = std::max(target, m_flSpinRate - 0.4f * dt);
	const float before = std::fabs(old);
	const float now = std::fabs(m_flSpinRate);
	// -1 means the spin stayed within its band. The bands split at 0.2 and 0.6 of the absolute
	// rate, so reverse looks the same. The change is made only on crossing, since restarting the
	// sequence on each Think would freeze the propeller at its start.
	int fast = -1, slow = -1;
	if (now > 0.6f && before <= 0.6f)
		fast = 0, slow = 1;
	else if (now > 0.2f && now <= 0.6f && (before <= 0.2f || before > 0.6f))
		fast = 1, slow = 1;
	else if (now <= 0.2f && before > 0.2f)
		fast = 1, slow = 0;
	if (fast >= 0)
	{
		SetBodygroup(2, fast);
		SetBodygroup(3, slow);
		ResetSequence(LookupSequence("propeller_spin1"));
	}
	SetPlaybackRate(m_flSpinRate);
	m_flPrevThrottle = m_flThrottle;
}

// The pose takes the speed as a fraction from 0 to 1, so the needle is full at top speed.
void CPropAirboat::UpdateGauge() { SetPoseParameterByName("Gauge", SpeedFraction()); }

void CPropAirboat::HeadlightTurnOn()
{
	EmitSound("Airboat_headlight_on");
	SetNetworked(m_bHeadlightIsOn, true);
}

void CPropAirboat::HeadlightTurnOff()
{
	EmitSound("Airboat_headlight_off");
	SetNetworked(m_bHeadlightIsOn, false);
}

// --- inputs -----------------------------------------------------------------------------------------

void CPropAirboat::InputEnableGun(InputData& data)
{
	// Set before the two steps below, which read it. Switching the gun on fills the pool at once,
	// unlike Spawn, where an armed boat starts empty.
	SetNetworked(m_bHasGun, data.value.Bool());
	SetBodygroup(1, m_bHasGun ? 1 : 0);
	if (m_bHasGun)
		SetNetworked(m_nAmmoCount, sk_airboat_max_ammo.GetInt());
}

void CPropAirboat::InputStartRotorWashForces(InputData&) { RemoveEFlags(kNoRotorWashPush); }

void CPropAirboat::InputStopRotorWashForces(InputData&) { AddEFlags(kNoRotorWashPush); }

// Only records the request; the next Think puts the driver out, so nobody leaves the seat in the
// middle of input handling.
void CPropAirboat::InputExitVehicle(InputData&) { m_bForcedExit = true; }
