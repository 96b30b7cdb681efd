// The jeep: its cannon, its crate, what damage reaches its driver, his view,
// water, and the seagull that comes to an abandoned jeep.
#include "server/vehicles/vehicle_jeep.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "brodel1/convar/convar.h"
#include "server/entry/server_clock.h"
#include "server/npc_creatures/npc_crow.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/animation/combat_damage.h"
#include "server/effects/beam.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/soundent.h"
#include "server/effects/temp_entities.h"
#include "server/entity/globalstate.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_seat.h"
#include "shared/effects/effect_data.h"
#include "shared/entity/bulletinfo.h"
#include "shared/entity/entity_consts.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/ammodef.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/sound/soundenvelope.h"

// Drives an entity that is at once a car, a gun mount, an ammunition crate and a perch. Think runs
// the frame: it advances the base driving code, checks water, turns the gun toward what the driver
// looks at and steps the crate and entry or exit animations. Player commands arrive through
// SetupMove, ProcessMovement and DriveVehicle, and the last of these fires or charges the cannon.
// The two firing paths share m_flCannonTime as their cooldown, m_vecGunOrigin as their muzzle
// point and m_bUnableToFire, which several steps write. Leaving the jeep starts a separate named
// think that may bring a bird, and entering cancels it.
ConVar r_JeepViewDampenFreq("r_JeepViewDampenFreq", "7.0", 0x6100);
ConVar r_JeepViewDampenDamp("r_JeepViewDampenDamp", "1.0", 0x6100);
ConVar r_JeepViewZHeight("r_JeepViewZHeight", "10.0", 0x6100);
ConVar sk_jeep_gauss_damage("sk_jeep_gauss_damage", "15");
// Compared with the saved entry counter, so with 10 the key hint appears on the first ten entries
// and then stops; 0 turns it off.
ConVar hud_jeephint_numentries("hud_jeephint_numentries", "10");
// Highest speed, inclusive, at which CanExitVehicle lets the driver out.
ConVar g_jeepexitspeed("g_jeepexitspeed", "100", 0x4000);

extern ConVar r_visualizetraces;

namespace
{
constexpr unsigned int kShotMask = 0x46004003;
constexpr unsigned int kCrateMask = 0x4600400B;
constexpr unsigned int kWaterMask = 0x4030;
constexpr int kDamageEnergy = 0x100;
constexpr int kHitGroupAmmoCrate = 5;
constexpr int kSolidNotStandable = 0x10;
constexpr int kHideHudWeapons = 0x200;
constexpr uint16_t kSurfaceSky = 0x4;
constexpr float kPlainShotInterval = 0.2f;
constexpr float kPlainSpread = 0.00873f;
constexpr float kChargedPause = 0.5f;
// How far past a wall hit the charged shot looks for open space. A wall thicker than this along
// the aim stops the shot.
constexpr float kPenetrationDepth = 48.0f;
constexpr float kPenetrationRadius = 200.0f;
constexpr float kCrateReach = 1024.0f;
constexpr float kCrateOpenTime = 2.0f;
constexpr int kAmmoFromCrate = 300;
constexpr int kSeagullHint = 700;
constexpr float kSeagullSearch = 4500.0f;

// The jeep's server vehicle: the cannon for NPC drivers, and the special exit once the cannon is gone.
class CJeepFourWheelServerVehicle : public CFourWheelServerVehicle
{
public:
	// The cast is unchecked. It holds because CreateServerVehicle hands this object the jeep
	// itself as its vehicle.
	CPropJeep* Jeep() { return static_cast<CPropJeep*>(m_pVehicle); }
	int GetExitAnimToUse(Vector& eyeExitPoint, bool& allPointsBlocked) override;
	bool NPC_HasPrimaryWeapon() override { return true; }
	void NPC_AimPrimaryWeapon(const Vector& target) override { Jeep()->AimGunAt(target); }
};

// Leaves the choice to the base class while the cannon is in place. Afterwards it returns one
// fixed sequence and works out the landing point itself, so m_vecCurrentExitEndPoint and
// m_iCurrentExitAnim must be filled in here too.
int CJeepFourWheelServerVehicle::GetExitAnimToUse(Vector& eyeExitPoint, bool& allPointsBlocked)
{
	allPointsBlocked = false;
	// The list is parsed on first need, and has to be ready before the first exit's attachment is
	// read from it below.
	if (!m_bParsedAnimations)
		ParseEntryExitAnims();
	CPropJeep* jeep = Jeep();
	if (!jeep->GunHasBeenCutOff())
		return CFourWheelServerVehicle::GetExitAnimToUse(eyeExitPoint, allPointsBlocked);
	// The jeep's own origin stands in when there is no exit animation or its attachment can't be
	// found.
	Vector point = jeep->GetAbsOrigin();
	if (!m_ExitAnimations.empty())
	{
		Matrix3x4 frame;
		if (jeep->GetAttachmentMatrix(m_ExitAnimations[0].iAttachment, frame))
			MatrixGetColumn(frame, 3, point);
	}
	const ViewVectors* view = g_gameRules ? g_gameRules->GetViewVectors() : nullptr;
	const Vector viewOffset = view ? view->m_vView : Vector(0.0f, 0.0f, 64.0f);
	const Vector hullMin = view ? view->m_vHullMin : Vector(-16, -16, 0);
	const Vector hullMax = view ? view->m_vHullMax : Vector(16, 16, 72);
	// The attachment marks where the eyes end up, while the hull is traced from the feet, so the
	// view height comes off here and goes back on after the trace.
	point -= viewOffset;
	TraceResult trace;
	// Drops a player-sized hull from 64 units above the feet to 64 below, to land on the ground.
	// With feet at height 100 the sweep runs from 164 to 36; ground at 90 stops it there, and a
	// 64-unit view offset gives an eye height of 154.
	UTIL_TraceHull(point + Vector(0, 0, 64), point - Vector(0, 0, 64), hullMin, hullMax, 0x201400B, nullptr, 0, &trace);
	eyeExitPoint = trace.endpos + viewOffset;
	m_vecCurrentExitEndPoint = eyeExitPoint;
	m_iCurrentExitAnim = 0;
	return jeep->LookupSequence("exit_tauremoved");
}
} // namespace

// Both the present and the previous wheel states are saved, so a game restored with a wheel
// already in water doesn't take that for a fresh entry and splash again.
DATA_BEGIN_PLAIN(JeepWaterData_t)
DATA_ARRAY(m_bWheelInWater, FIELD_BOOLEAN, 4)
DATA_ARRAY(m_bWheelWasInWater, FIELD_BOOLEAN, 4)
DATA_ARRAY(m_vecWheelContactPoints, FIELD_VECTOR, 4)
DATA_ARRAY(m_flNextRippleTime, FIELD_TIME, 4)
DATA_FIELD(m_bBodyInWater, FIELD_BOOLEAN)
DATA_FIELD(m_bBodyWasInWater, FIELD_BOOLEAN)
DATA_END()

DATA_BEGIN(CPropJeep)
DATA_FIELD(m_bGunHasBeenCutOff, FIELD_BOOLEAN)
DATA_FIELD(m_flDangerSoundTime, FIELD_TIME)
DATA_FIELD(m_nBulletType, FIELD_INTEGER)
DATA_FIELD(m_bCannonCharging, FIELD_BOOLEAN)
DATA_FIELD(m_flCannonTime, FIELD_TIME)
DATA_FIELD(m_flCannonChargeStartTime, FIELD_TIME)
DATA_FIELD(m_vecGunOrigin, FIELD_POSITION_VECTOR)
DATA_CUSTOM_FIELD(m_sndCannonCharge, GetSoundSaveRestoreOps())
DATA_FIELD(m_nSpinPos, FIELD_INTEGER)
DATA_FIELD(m_aimYaw, FIELD_FLOAT)
DATA_FIELD(m_aimPitch, FIELD_FLOAT)
DATA_FIELD(m_throttleDisableTime, FIELD_TIME)
DATA_FIELD(m_flHandbrakeTime, FIELD_TIME)
DATA_FIELD(m_bInitialHandbrake, FIELD_BOOLEAN)
DATA_FIELD(m_flOverturnedTime, FIELD_FLOAT)
DATA_FIELD(m_flAmmoCrateCloseTime, FIELD_FLOAT)
DATA_FIELD(m_vecLastEyePos, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecLastEyeTarget, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecEyeSpeed, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecTargetSpeed, FIELD_POSITION_VECTOR)
DATA_FIELD(m_bHeadlightIsOn, FIELD_BOOLEAN)
DATA_EMBEDDED(m_WaterData)
DATA_FIELD(m_iNumberOfEntries, FIELD_INTEGER)
DATA_FIELD(m_nAmmoType, FIELD_INTEGER)
DATA_FIELD(m_flPlayerExitedTime, FIELD_TIME)
DATA_FIELD(m_flLastSawPlayerAt, FIELD_TIME)
DATA_FIELD(m_hLastPlayerInVehicle, FIELD_EHANDLE)
DATA_FIELD(m_hSeagull, FIELD_EHANDLE)
DATA_FIELD(m_bHasPoop, FIELD_BOOLEAN)
DATA_INPUTFUNC(FIELD_VOID, "StartRemoveTauCannon", InputStartRemoveTauCannon)
DATA_INPUTFUNC(FIELD_VOID, "FinishRemoveTauCannon", InputFinishRemoveTauCannon)
DATA_THINKFUNC(JeepSeagullThink)
DATA_END()

EXTERN_SEND_TABLE(DT_PropVehicleDriveable);

QV_SERVER_CLASS_IMPL(CPropJeep, DT_PropJeep)
SEND_TABLE_BEGIN(CPropJeep, DT_PropJeep)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_PropVehicleDriveable)),
	SendPropBool(SEND_MEMBER(m_bHeadlightIsOn)),
SEND_TABLE_END()

QV_ENTITY_FACTORY(prop_vehicle_jeep, CPropJeep);

CPropJeep::CPropJeep()
{
	// Spawn reads this flag to pick the body group that shows the gun, so it must be set before
	// then.
	m_bHasGun = true;
	// Holds fire until the first Think replaces it with the engine's lock state.
	m_bUnableToFire = true;
}

CPropJeep::~CPropJeep()
{
	// The charge sound patch belongs to the jeep. Firing and leaving only fade it out, so one may
	// still exist here.
	if (m_sndCannonCharge)
		CSoundEnvelopeController::GetController().DestroyPatch(m_sndCannonCharge);
}

void CPropJeep::CreateServerVehicle()
{
	// Creates the jeep's own server vehicle, which supplies the exit used once the cannon is gone
	// and lets an NPC driver aim the gun.
	m_pServerVehicle = new CJeepFourWheelServerVehicle();
	m_pServerVehicle->SetVehicle(this);
}

void CPropJeep::Precache()
{
	UTIL_PrecacheOther("npc_seagull");
	PrecacheScriptSound("PropJeep.AmmoClose");
	PrecacheScriptSound("PropJeep.FireCannon");
	PrecacheScriptSound("PropJeep.FireChargedCannon");
	PrecacheScriptSound("PropJeep.AmmoOpen");
	PrecacheScriptSound("Jeep.GaussCharge");
	PrecacheModel("sprites/laserbeam.vmt");
	BaseClass::Precache();
}

void CPropJeep::Spawn()
{
	m_nVehicleType = 1;
	BaseClass::Spawn();
	// Left false so that the first Think applies the handbrake once.
	m_bInitialHandbrake = false;
	m_flMinimumSpeedToEnterExit = 10.0f;
	m_flHandbrakeTime = Now() + 0.1f;
	// Both fields get the same ammo index: m_nAmmoType goes into the plain shot's bullet info,
	// m_nBulletType into the impact effects.
	m_nBulletType = m_nAmmoType = GetAmmoDef()->Index("GaussEnergy");
	SetBodygroup(1, m_bHasGun ? 1 : 0);
	SetPoseParameterByName("vehicle_weapon_yaw", 0.0f);
	SetPoseParameterByName("vehicle_weapon_pitch", 0.0f);
	SetPoseParameterByName("gun_spin", 0.0f);
	m_nSpinPos = 0;
	m_aimYaw = m_aimPitch = 0.0f;
	AddSolidFlags(kSolidNotStandable);
	// Rays test the model's hit boxes, so a shot or a look knows which part it met
	// (the driver's seat, the crate).
	AddSolidFlags(SOLIDF_CUSTOMRAYTEST);
	SetNextThink(VehicleFirstThinkTime());
}

void CPropJeep::Think()
{
	DriveableThink();
	const bool locked = m_bEngineLocked;
	// Starts each frame from the lock state alone. This must come before AimGunAt, which may raise
	// the flag again when the target lies outside the gun's arc.
	SetNetworked(m_bUnableToFire, locked);
	if (CBasePlayer* local = UTIL_GetLocalPlayer())
	{
		// Only the weapons bit of the HUD mask is touched, so other reasons for hiding parts of
		// the HUD survive.
		if (locked)
			local->SetLocal(local->m_Local.m_iHideHUD, local->m_Local.m_iHideHUD | kHideHudWeapons);
		else
			local->SetLocal(local->m_Local.m_iHideHUD, local->m_Local.m_iHideHUD & ~kHideHudWeapons);
	}
	UpdateWaterEffects();
	NetworkSet(m_flSimulationTime, Now());
	SetNextThink(Now());
	NetworkSet(m_bAnimatedEveryTick, true);
	if (!m_bInitialHandbrake)
	{
		m_bInitialHandbrake = true;
		m_VehiclePhysics.SetHandbrake(true);
		m_VehiclePhysics.Think();
	}
	// Counts seconds spent overturned and falls back to zero in the first frame the jeep is not.
	// SetupMove waits for more than 2 seconds here before movement keys ask for an exit.
	m_flOverturnedTime = IsOverturned() ? m_flOverturnedTime + FrameTime() : 0.0f;
	if (m_bCannonCharging)
	{
		m_nSpinPos += 20;
		SetPoseParameterByName("gun_spin", static_cast<float>(m_nSpinPos));
	}
	CBasePlayer* driver = ToBasePlayer(m_hPlayer.Get());
	// The gun follows the view only while a player is properly seated. During the entry and exit
	// animations it keeps its last aim.
	if (driver && !m_bEnterAnimOn && !m_bExitAnimOn)
	{
		Vector forward;
		driver->EyeVectors(&forward);
		const Vector eye = driver->EyePosition();
		TraceResult trace;
		// The jeep is ignored so that its own body can't become the target. If nothing is hit, the
		// end point at full range serves as the target.
		UTIL_TraceLine(eye, eye + forward * kShotRange, kShotMask, this, 0, &trace);
		AimGunAt(trace.endpos);
	}
	StudioFrameAdvance();
	// The entry or exit is completed when its sequence has played out; m_bExitAnimOn tells the two
	// apart.
	if (IsSequenceFinished() && (m_bEnterAnimOn || m_bExitAnimOn) && m_pServerVehicle)
		FinishEntryExitAnimation(m_bExitAnimOn);
	const int sequence = GetSequence();
	// The crate goes from ammo_open to ammo_close to idle. Use pushes the close time forward on
	// each use of the crate, so the lid stays up for 2 seconds after the last one.
	if (m_flAmmoCrateCloseTime <= Now() && sequence == LookupSequence("ammo_open"))
	{
		NetworkSet(m_flAnimTime, Now());
		SetCycle(0.0f);
		ResetSequence(LookupSequence("ammo_close"));
	}
	else if (sequence == LookupSequence("ammo_close") && IsSequenceFinished())
	{
		// The sound comes at the end of the closing sequence, when the lid has met the crate, not
		// when it starts to move.
		NetworkSet(m_flAnimTime, Now());
		SetCycle(0.0f);
		ResetSequence(LookupSequence("idle"));
		CPASAttenuationFilter filter(this, "PropJeep.AmmoClose");
		EmitSound(filter, entindex(), "PropJeep.AmmoClose");
	}
}

// --- the cannon -------------------------------------------------------------------------------------

void CPropJeep::AimGunAt(const Vector& target)
{
	// A locked or overturned jeep shows its gun centred, but m_aimYaw and m_aimPitch keep their
	// values. When aiming resumes, the gun carries on from the stored angles.
	if (IsOverturned() || m_bEngineLocked)
	{
		SetPoseParameterByName("vehicle_weapon_yaw", 0.0f);
		SetPoseParameterByName("vehicle_weapon_pitch", 0.0f);
		SetPoseParameterByName("gun_spin", 0.0f);
		return;
	}
	Matrix3x4 gunRef;
	MatrixInitFromEntity(gunRef, this, LookupAttachment("gun_ref"));
	Vector local;
	// In the gun_ref frame the target's angles are an error relative to where the gun points now.
	// Adding the current aim makes them absolute: an aim of 30 degrees with the target 10 further
	// round gives a wanted yaw of 40.
	MatrixInverseTransformPoint(target, gunRef, local);
	QAngle localAngles;
	VectorToAngles(local, localAngles);
	const float localYaw = AngleDifference(localAngles.y, 0.0f);
	const float localPitch = AngleDifference(localAngles.x, 0.0f);
	const float wantedYaw = localYaw + m_aimYaw;
	const float wantedPitch = localPitch + m_aimPitch;
	const float yaw = std::clamp(wantedYaw, -90.0f, 90.0f);
	const float pitch = std::clamp(wantedPitch, -20.0f, 20.0f);
	// A difference after clamping means the target is out of reach. An aim of 85 with an error of
	// 12 wants 97 and is held at 90, so plain fire is blocked until a Think finds the target
	// inside the arc.
	if (std::fabs(yaw - wantedYaw) > 0.0001f || std::fabs(pitch - wantedPitch) > 0.0001f)
		SetNetworked(m_bUnableToFire, true);
	// Turns by at most 8 degrees per call, not per second: from 30 toward 40, this call reaches
	// 38.
	m_aimYaw = ApproachValue(yaw, m_aimYaw, 8.0f);
	m_aimPitch = ApproachValue(pitch, m_aimPitch, 8.0f);
	// The pose parameters run opposite to the aim angles, so the sign is turned both when writing
	// them and when reading them back.
	SetPoseParameterByName("vehicle_weapon_yaw", -m_aimYaw);
	SetPoseParameterByName("vehicle_weapon_pitch", -m_aimPitch);
	// The pose has just changed. Without dropping the cached bones, the Muzzle attachment read
	// below could still be at the old aim.
	InvalidateBoneCache();
	// Takes back the values the model holds, so the next call starts from the pose actually shown
	// and not from a request the model limited.
	m_aimPitch = -GetPoseParameterByName("vehicle_weapon_pitch");
	m_aimYaw = -GetPoseParameterByName("vehicle_weapon_yaw");
	Vector muzzle, forward;
	GetAttachmentVectorsByName("Muzzle", muzzle, &forward, nullptr, nullptr);
	TraceResult trace;
	// The crosshair marks where the barrel points, which lags behind the driver's view while the
	// gun turns. If the trace meets nothing, the last position stays.
	UTIL_TraceLine(muzzle, muzzle + forward * kShotRange, kShotMask, this, 0, &trace);
	if (trace.fraction < 1.0f)
		SetNetworked(m_vecGunCrosshair, trace.endpos);
}

void CPropJeep::GetCannonAim(Vector* direction)
{
	Vector origin;
	QAngle angles;
	// Only the angles are used. The shots start at m_vecGunOrigin, which CreateDangerSounds
	// refreshes from the Muzzle attachment.
	GetAttachmentByName("gun_ref", origin, angles);
	AnglesToVectors(angles, direction, nullptr, nullptr);
}

void CPropJeep::DriveVehicle(float frameTime, CUserCmd* command, int buttonsPressed, int buttonsReleased)
{
	// A missing command counts as no buttons held; the released buttons are still handled below.
	const int buttons = command ? command->buttons : 0;
	if (!IsOverturned())
	{
		// Primary fire wins when both buttons are down, and during a charge it lets the charged
		// shot go early.
		if (buttons & BUTTON_ATTACK)
		{
			if (m_bCannonCharging)
				FireChargedCannon();
			else
				FireCannon();
		}
		else if (buttons & BUTTON_ATTACK2)
			ChargeCannon();
	}
	// Stands outside the overturned check, so a charge held while the jeep rolls over still goes
	// off on release. The charging flag prevents a second shot if primary fire has already spent
	// the charge in this call.
	if ((buttonsReleased & BUTTON_ATTACK2) && m_bCannonCharging)
		FireChargedCannon();
	BaseClass::DriveVehicle(frameTime, command, buttonsPressed, buttonsReleased);
}

void CPropJeep::FireCannon()
{
	// The time gate allows at most five plain shots a second and also covers the pause after a
	// charged shot. m_bUnableToFire covers a locked engine, a target outside the arc and disabled
	// controls.
	if (m_flCannonTime > Now() || m_bUnableToFire)
		return;
	m_flCannonTime = Now() + kPlainShotInterval;
	m_bCannonCharging = false;
	Vector aim;
	GetCannonAim(&aim);
	CBasePlayer* driver = ToBasePlayer(m_hPlayer.Get());
	BulletFireInfo_t info;
	info.m_iShots = 1;
	info.m_vecSrc = m_vecGunOrigin;
	info.m_vecDirShooting = aim;
	info.m_vecSpread = Vector(kPlainSpread, kPlainSpread, kPlainSpread);
	info.m_flDistance = kShotRange;
	info.m_iAmmoType = m_nAmmoType;
	info.m_iTracerFreq = 4;
	info.m_iDamage = 0;
	info.m_nFlags = 4;
	info.m_flDamageForceScale = 1.0f;
	info.m_pAttacker = driver;
	FireBullets(info);
	// Without a player in the seat the shot is still fired; only the flash time is skipped.
	if (driver)
		driver->m_flFlashTime = Now() + 0.5f;
	CPASAttenuationFilter filter(this, "PropJeep.FireCannon");
	EmitSound(filter, entindex(), "PropJeep.FireCannon");
	m_nSpinPos += 20;
}

void CPropJeep::ChargeCannon()
{
	// DriveVehicle calls this for every command while the button is held. Returning when already
	// charging keeps the start time of the first press, from which the damage is worked out.
	if (m_flCannonTime > Now() || m_bCannonCharging)
		return;
	m_flCannonChargeStartTime = Now();
	m_bCannonCharging = true;
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	// Each charge is heard by those in earshot now; the last charge's sound has faded out.
	if (m_sndCannonCharge)
		controller.DestroyPatch(m_sndCannonCharge);
	CPASAttenuationFilter filter(this, 0.8f);
	m_sndCannonCharge = controller.CreatePatch(filter, entindex(), 6, "Jeep.GaussCharge", 0.8f);
	if (m_sndCannonCharge)
	{
		controller.Play(m_sndCannonCharge, 1.0f, 50.0f);
		// The pitch climbs from 50 to 250 over the same time the damage takes to reach its peak,
		// so the driver can hear when waiting longer gains nothing.
		controller.ChangePitch(m_sndCannonCharge, 250.0f, kFullChargeTime);
	}
}

void CPropJeep::FireChargedCannon()
{
	m_bCannonCharging = false;
	// Holds back both the next plain shot and the next charge for half a second.
	m_flCannonTime = Now() + kChargedPause;
	// Faded, not destroyed, so the pointer stays valid. The next ChargeCannon or the destructor
	// frees the patch.
	if (m_sndCannonCharge)
		CSoundEnvelopeController::GetController().FadeOut(m_sndCannonCharge, 0.1f);
	CPASAttenuationFilter shotFilter(this, "PropJeep.FireChargedCannon");
	EmitSound(shotFilter, entindex(), "PropJeep.FireChargedCannon");

	Vector aim;
	GetCannonAim(&aim);
	TraceResult trace;
	UTIL_TraceLine(m_vecGunOrigin, m_vecGunOrigin + aim * kShotRange, kShotMask, this, 0, &trace);
	// Damage from the trace attack is gathered between this call and ApplyMultiDamage, so anything
	// left from an earlier attack must be cleared first.
	ClearMultiDamage();
	// Charge is capped at 1, so damage runs from 15 to 250. Half the full charge time gives 15 +
	// 235 * 0.5 = 132.5, a force scale of 3 and a recoil of 500 * 132.5 = 66250.
	const float fraction = std::min((Now() - m_flCannonChargeStartTime) / kFullChargeTime, 1.0f);
	const float damage = 15.0f + 235.0f * fraction;
	CBaseEntity* driver = m_hPlayer.Get();
	CBaseEntity* hit = static_cast<CBaseEntity*>(trace.m_pEnt);
	bool through = false;
	// Entity index 0 is the world. Only world surfaces are tested for penetration; any other
	// entity takes the damage directly.
	const bool hitWorld = trace.fraction < 1.0f && hit && hit->entindex() == 0;
	if (hitWorld && !(trace.surface.flags & kSurfaceSky))
	{
		UTIL_ImpactTrace(&trace, m_nBulletType, "ImpactJeep");
		UTIL_DecalTrace(&trace, "RedGlowFade");
		CPVSFilter filter(trace.endpos);
		if (g_pTempEntsSystem)
			g_pTempEntsSystem->GaussExplosion(filter, 0.0f, trace.endpos, trace.plane.normal, 0);
		// The far side of a thin wall: trace back from a little beyond the hit.
		const Vector beyond = trace.endpos + aim * kPenetrationDepth;
		// Traces backward from 48 units beyond the hit, writing over the first result. When the
		// start is in open space, the end point is the wall's far face, and the second impact, the
		// beam's end and the blast all use it.
		UTIL_TraceLine(beyond, trace.endpos, kShotMask, driver, 0, &trace);
		if (!trace.startsolid)
		{
			UTIL_DecalTrace(&trace, "RedGlowFade");
			through = true;
		}
	}
	else if (hit)
	{
		CTakeDamageInfo info(this, driver, damage, kDamageEnergy);
		CalculateBulletDamageForce(&info, GetAmmoDef()->Index("GaussEnergy"), aim, trace.endpos,
								   1.0f + 4.0f * fraction);
		hit->DispatchTraceAttack(info, aim, &trace);
	}
	ApplyMultiDamage();
	if (!(trace.surface.flags & kSurfaceSky))
	{
		UTIL_ImpactTrace(&trace, m_nBulletType, "ImpactJeep");
		CPVSFilter filter(trace.endpos);
		if (g_pTempEntsSystem)
			g_pTempEntsSystem->GaussExplosion(filter, 0.0f, trace.endpos, trace.plane.normal, 0);
	}
	DrawBeam(m_vecGunOrigin, trace.endpos, 9.6f);
	if (CBasePlayer* player = ToBasePlayer(driver))
		player->m_flFlashTime = Now() + 0.5f;
	// The kick is applied at the gun and not at the centre of mass, so it can turn the body as
	// well as push it back.
	if (IPhysicsObject* body = VPhysicsGetObject())
		body->ApplyForceOffset(aim * -(500.0f * damage), m_vecGunOrigin);
	if (through)
	{
		// The blast behind the wall carries the full charged damage and names the jeep as
		// attacker, unlike the direct hit, which names the driver.
		CTakeDamageInfo blast(this, this, damage, kDamageEnergy);
		RadiusDamage(blast, trace.endpos, kPenetrationRadius, 0, nullptr);
	}
}

void CPropJeep::DrawBeam(const Vector& start, const Vector& end, float width)
{
	// The start point serves only the tracer. Both beams are tied to the Muzzle attachment by
	// index, so that end follows the gun while they last.
	UTIL_Tracer(start, end, 0, -1, 6500.0f, false, "GaussTracer");
	const int muzzle = LookupAttachment("Muzzle");
	// The first beam is steady and takes the requested width; the second adds noise and a random
	// brightness. Either may fail to be created without affecting the other.
	if (CBeam* beam = CBeam::BeamCreate("sprites/laserbeam.vmt", 0.5f))
	{
		beam->PointEntInit(end, this);
		beam->SetEndAttachment(muzzle);
		beam->SetWidth(width);
		beam->SetEndWidth(0.05f);
		beam->SetBrightness(255);
		beam->SetColor(255, 185 + EngineRandomInt(-16, 16), 40);
		beam->RelinkBeam();
		beam->LiveForTime(0.1f);
	}
	if (CBeam* beam = CBeam::BeamCreate("sprites/laserbeam.vmt", 3.0f))
	{
		beam->PointEntInit(end, this);
		beam->SetEndAttachment(muzzle);
		beam->SetBrightness(EngineRandomInt(64, 255));
		beam->SetColor(255, 255, 150 + EngineRandomInt(0, 64));
		beam->RelinkBeam();
		beam->SetNoise(1.6f);
		beam->SetEndWidth(0.1f);
		beam->LiveForTime(0.1f);
	}
}

void CPropJeep::DoImpactEffect(TraceResult& trace, int)
{
	// The beam is drawn even for a shot into the sky; only the burst and impact mark are left out.
	// At 2.4 it is a quarter of the charged shot's width.
	DrawBeam(trace.startpos, trace.endpos, 2.4f);
	if (trace.surface.flags & kSurfaceSky)
		return;
	CPVSFilter filter(trace.endpos);
	if (g_pTempEntsSystem)
		g_pTempEntsSystem->GaussExplosion(filter, 0.0f, trace.endpos, trace.plane.normal, 0);
	UTIL_ImpactTrace(&trace, m_nBulletType);
}

// --- damage -----------------------------------------------------------------------------------------

void CPropJeep::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	// The incoming info is const, so the scaling works on a copy, and the base class sees only the
	// adjusted damage. The trace tells which hit box was struck.
	CTakeDamageInfo copy = info;
	ScaleBulletDamageOffSeat(copy, trace);
	BaseClass::TraceAttack(copy, direction, trace);
}

int CPropJeep::OnTakeDamage(const CTakeDamageInfo& info)
{
	// The physics body gets the damage as it arrived. The changes below affect only the copy meant
	// for the driver.
	VehiclePhysicsTakesDamage(this, info, 25.0f);
	// The driver's share keeps the physics' stronger push of a blast.
	CTakeDamageInfo copy = info;
	if (copy.GetDamageType() & DMG_BLAST)
		copy.ScaleDamageForce(10.0f);
	// The comparison is exact, so energy damage combined with another type doesn't count. A weak
	// hit of 8 passes 0.8 to the driver and cuts the throttle for 2 seconds, which SetupMove
	// enforces.
	if (info.GetDamageType() == kDamageEnergy && info.GetDamage() <= 10.0f)
	{
		copy.ScaleDamage(0.1f);
		m_throttleDisableTime = Now() + 2.0f;
	}
	CBaseEntity* driver = GetDriver();
	// Crushing damage stops at the jeep, so collisions don't hurt the driver through this path.
	if (driver && !(info.GetDamageType() & DMG_CRUSH))
	{
		// The blast bit is removed only now, because the force scaling above tests it.
		copy.SetDamageType(copy.GetDamageType() & ~DMG_BLAST);
		driver->TakeDamage(copy);
	}
	return 0;
}

void CPropJeep::FinishEntryExitAnimation(bool exiting)
{
	if (!exiting)
	{
		// Undoes the handbrake set by the first Think, so the jeep can roll once the driver is
		// seated.
		m_VehiclePhysics.ReleaseHandbrake();
		StartEngine();
		if (m_VehiclePhysics.IsEngineDisabled())
			m_pServerVehicle->SoundStartDisabled();
		// The counter is saved with the jeep, so loading a game doesn't bring the hints back. With
		// a limit of 10, counts 0 to 9 show the hint.
		if (m_iNumberOfEntries < hud_jeephint_numentries.GetInt())
		{
			if (CBasePlayer* driver = ToBasePlayer(m_hPlayer.Get()))
				UTIL_HintText(driver, "#Brixel_Hint_JeepKeys");
			++m_iNumberOfEntries;
		}
	}
	// Once the cannon is gone the exit animation leaves the model where it ends.
	m_pServerVehicle->HandleEntryExitFinish(exiting, !(exiting && m_bGunHasBeenCutOff));
}

Vector CPropJeep::BodyTarget(const Vector&, bool noisy)
{
	// Those aiming at the jeep are given the driver's eye position, whatever point they ask from.
	// Noise moves it by up to 8 units on each axis.
	Vector eyes;
	QAngle angles;
	GetAttachmentByName("vehicle_driver_eyes", eyes, angles);
	if (noisy)
		eyes += RandomVectorInRange(-8.0f, 8.0f);
	return eyes;
}

// --- the crate --------------------------------------------------------------------------------------

void CPropJeep::Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value)
{
	CBasePlayer* player = ToBasePlayer(activator);
	if (player)
	{
		Vector forward;
		player->EyeVectors(&forward);
		const Vector eye = player->EyePosition();
		TraceResult trace;
		// What the player looks at decides between crate and seat. The hit group can be told apart
		// because Spawn turned on ray tests against hit boxes.
		UTIL_TraceLine(eye, eye + forward * kCrateReach, kCrateMask, player, 0, &trace);
		if (trace.m_pEnt == this && trace.hitgroup == kHitGroupAmmoCrate)
		{
			player->GiveAmmo(kAmmoFromCrate, "SMG1");
			// Ammo is offered on every use, but the lid is started only from another sequence. A
			// use while it is closing lets it finish instead of snapping it open.
			const int sequence = GetSequence();
			if (sequence != LookupSequence("ammo_open") && sequence != LookupSequence("ammo_close"))
			{
				NetworkSet(m_flAnimTime, Now());
				SetCycle(0.0f);
				ResetSequence(LookupSequence("ammo_open"));
				CPASAttenuationFilter filter(this, "PropJeep.AmmoOpen");
				EmitSound(filter, entindex(), "PropJeep.AmmoOpen");
			}
			m_flAmmoCrateCloseTime = Now() + kCrateOpenTime;
			// Returns before the base class, so reaching into the crate doesn't also count as a
			// use of the vehicle.
			return;
		}
	}
	BaseClass::Use(activator, caller, useType, value);
}

// --- driving ----------------------------------------------------------------------------------------

void CPropJeep::SetupMove(CBasePlayer* player, CUserCmd* command, IMoveHelper* helper, PlayerMoveData* move)
{
	constexpr int kExitButtons = 0x20E1B;
	// The exit is attempted only if CanExitVehicle agrees, and the denial is sent only if the
	// attempt fails and the player is still the driver. Either way the command goes no further and
	// no driving input is taken from it.
	if (m_flOverturnedTime > 2.0f && command && (command->buttons & kExitButtons) && !m_bExitAnimOn)
	{
		// Upside down for a while: any movement key asks to get out.
		if (player && CanExitVehicle(player) && !m_pServerVehicle->HandlePassengerExit(player) &&
			m_hPlayer.Get() == player)
			player->OnUseDenied(this);
		return;
	}
	if (m_throttleDisableTime > Now() || IsOverturned())
	{
		SetNetworked(m_bUnableToFire, true);
		// Buttons are cleared in a copy, leaving the caller's command as it was. A missing command
		// becomes an empty one.
		CUserCmd copy = command ? *command : CUserCmd();
		copy.buttons &= ~0x20018;
		BaseClass::SetupMove(player, &copy, helper, move);
		return;
	}
	BaseClass::SetupMove(player, command, helper, move);
}

void CPropJeep::ProcessMovement(CBasePlayer*, PlayerMoveData*)
{
	// Both calls belong in every move: the second also refreshes the muzzle point the cannon fires
	// from.
	UpdateSteeringAngle();
	CreateDangerSounds();
}

void CPropJeep::UpdateSteeringAngle()
{
	IPhysicsVehicleController* controller = m_VehiclePhysics.GetVehicle();
	if (!controller)
		return;
	// The record's top speed is in miles an hour already, like the speed it is compared with.
	const float topSpeed = std::trunc(controller->GetVehicleParams().engine.maxSpeed);
	// Guards the division below. The truncation turns a top speed under 1 into 0, which ends here
	// as well.
	if (topSpeed <= 0.0f)
		return;
	const float speed = static_cast<float>(m_VehiclePhysics.GetSpeedMPH());
	// Steering narrows as the jeep speeds up: 50 degrees at rest, 32.5 at half the top speed and
	// 15 at the top. Beyond that the clamp holds it at 15.
	m_VehiclePhysics.SetSteeringDegrees(std::clamp((1.0f - speed / topSpeed) * 35.0f + 15.0f, 15.0f, 50.0f));
}

void CPropJeep::CreateDangerSounds()
{
	Vector angles;
	QAngle muzzleAngles;
	// Done before the timer check on purpose. The shots need a fresh muzzle point on every move,
	// while the sounds need only ten updates a second.
	GetAttachmentByName("Muzzle", m_vecGunOrigin, muzzleAngles);
	if (m_flDangerSoundTime > Now())
		return;
	IPhysicsVehicleController* controller = m_VehiclePhysics.GetVehicle();
	const float speed = controller ? controller->GetOperatingParams().speed : 0.0f;
	if (std::fabs(speed) > 120.0f)
	{
		Vector forward, right;
		GetVectors(&forward, &right, nullptr);
		// Bends the warning toward where the jeep is turning. Full steering of 1 adds half a unit
		// of right to forward, and normalizing keeps the distance dependent on speed alone.
		Vector direction = forward;
		const float steering = m_VehiclePhysics.GetSteering();
		if (steering != 0.0f)
		{
			if (speed > 0.0f)
				direction += right * steering * 0.5f;
			else
				direction -= right * steering * 0.5f;
			NormalizeVector(direction);
		}
		// Places the sound where the jeep will be in about 0.3 seconds. At a speed of 400 that is
		// 120 units ahead, with a volume of 160.
		const Vector spot = GetAbsOrigin() + direction * (speed * 0.3f);
		const int volume = static_cast<int>(speed * 0.4f);
		CSoundEnt::InsertSound(SOUND_DANGER, spot, volume, 0.25f, this, 0);
		CSoundEnt::InsertSound(SOUND_PHYSICS_DANGER, spot, volume, 0.25f, this, 1);
	}
	m_flDangerSoundTime = Now() + 0.1f;
}

bool CPropJeep::CanExitVehicle(CBaseEntity*)
{
	// Refused during either animation, while locked, or above the exit speed. The passenger makes
	// no difference to the answer.
	return !m_bEnterAnimOn && !m_bExitAnimOn && !m_bLocked &&
		   static_cast<float>(m_nSpeed) <= g_jeepexitspeed.GetFloat();
}

void CPropJeep::EnterVehicle(CBaseCombatCharacter* passenger)
{
	if (!passenger)
		return;
	// UpdateWaterEffects does nothing without a driver, so the wheel and engine states may be out
	// of date and are refreshed before anyone is seated.
	CheckWater();
	BaseClass::EnterVehicle(passenger);
	m_hLastPlayerInVehicle = m_hPlayer.Get();
	// Ends the bird watch begun by ExitVehicle; a jeep in use is not abandoned.
	SetThink(nullptr, 0.0f, "JeepSeagullThink");
}

void CPropJeep::ExitVehicle(int role)
{
	SetNetworked(m_bHeadlightIsOn, false);
	BaseClass::ExitVehicle(role);
	if (m_sndCannonCharge)
		CSoundEnvelopeController::GetController().FadeOut(m_sndCannonCharge, 0.1f);
	// Leaving in the middle of a charge drops it without a shot.
	m_bCannonCharging = false;
	// The unseen time is measured from the moment of leaving, not from some earlier sighting.
	m_flPlayerExitedTime = m_flLastSawPlayerAt = Now();
	if (GlobalEntity_GetStateByName("no_seagulls_on_jeep") == GLOBAL_ON)
		return;
	// A bird is considered only when a matching hint lies within 4500 units of where the jeep was
	// left. The first check then comes 10 seconds later.
	CHintCriteria criteria;
	criteria.SetHintType(kSeagullHint);
	criteria.AddIncludePosition(GetAbsOrigin(), kSeagullSearch);
	if (CAI_HintManager::FindHint(GetAbsOrigin(), criteria))
		SetThink(&CPropJeep::JeepSeagullThink, Now() + 10.0f, "JeepSeagullThink");
}

// --- the driver's view ------------------------------------------------------------------------------

void CPropJeep::DampenEyePosition(Vector& eye, QAngle& angles)
{
	DampenVehicleEyeInSteps(*this, eye, angles, FrameTime(), m_vecLastEyePos);
}

void CPropJeep::DampenForwardMotion(Vector& eye, QAngle& angles, float dt)
{
	// Last position, target and speed carry over from call to call, so the result depends on
	// earlier frames. The tuning variables are read each time and take effect at once.
	DampenVehicleEyeForward(eye, angles, dt, m_vecLastEyePos, m_vecLastEyeTarget, m_vecEyeSpeed,
							r_JeepViewDampenFreq.GetFloat(), r_JeepViewDampenDamp.GetFloat());
}

void CPropJeep::DampenUpMotion(Vector& eye, QAngle& angles, float) { DampenVehicleEyeUp(eye, angles, r_JeepViewZHeight.GetFloat()); }

// --- water ------------------------------------------------------------------------------------------

bool CPropJeep::CheckWater()
{
	bool anyWheel = false;
	IPhysicsVehicleController* controller = m_VehiclePhysics.GetVehicle();
	for (int i = 0; i < 4; ++i)
	{
		Vector contact;
		if (!controller || i >= controller->GetWheelCount() || !controller->GetWheelContactPoint(i, &contact, nullptr))
			continue;
		m_WaterData.m_vecWheelContactPoints[i] = contact;
		m_WaterData.m_bWheelInWater[i] = enginetrace && (enginetrace->GetPointContents(contact, nullptr) & kWaterMask);
		anyWheel |= m_WaterData.m_bWheelInWater[i];
	}
	Vector engine;
	QAngle engineAngles;
	GetAttachmentByName("vehicle_engine", engine, engineAngles);
	// The engine's position alone decides whether the body is in water. The engine is shut off
	// while it is submerged and enabled again once it is clear.
	m_WaterData.m_bBodyInWater = enginetrace && (enginetrace->GetPointContents(engine, nullptr) & kWaterMask);
	if (m_WaterData.m_bBodyInWater)
	{
		// The water washes the droppings, and every other mark, off the body.
		RemoveAllDecals();
		m_bHasPoop = false;
		if (!m_VehiclePhysics.IsEngineDisabled())
			m_VehiclePhysics.SetDisableEngine(true);
	}
	else if (m_VehiclePhysics.IsEngineDisabled())
		m_VehiclePhysics.SetDisableEngine(false);
	if (anyWheel)
		CheckWaterLevel();
	return anyWheel;
}

void CPropJeep::CheckWaterLevel()
{
	CBasePlayer* driver = ToBasePlayer(m_hPlayer.Get());
	if (!driver || !enginetrace)
		return;
	Vector eyes, up;
	QAngle angles;
	GetAttachmentByName("vehicle_driver_eyes", eyes, angles);
	AnglesToVectors(angles, nullptr, nullptr, &up);
	// Raises the test point to the driver's view height only as far as the seat is upright: by 10
	// units when level with the default setting, 5 when up.z is 0.5, and nothing when upside down.
	eyes.z += std::max(0.0f, up.z) * r_JeepViewZHeight.GetFloat();
	Vector feet;
	GetAttachmentByName("vehicle_feet_passenger0", feet, angles);
	// Tested from the deepest down, so the first match wins: eyes under water give 3, the engine
	// 2, the feet 1, and none of them 0.
	int level = 0;
	if (enginetrace->GetPointContents(eyes, nullptr) & kWaterMask)
		level = 3;
	else if (m_WaterData.m_bBodyInWater)
		level = 2;
	else if (enginetrace->GetPointContents(feet, nullptr) & kWaterMask)
		level = 1;
	driver->SetWaterLevel(level);
}

void CPropJeep::UpdateWaterEffects()
{
	if (!GetDriver())
		return;
	if (CheckWater())
	{
		for (int i = 0; i < 4; ++i)
		{
			const Vector& contact = m_WaterData.m_vecWheelContactPoints[i];
			// A wheel splashes when it enters or leaves water, as long as some wheel is still wet.
			// The last wheel to come out skips this block and makes no splash.
			if (m_WaterData.m_bWheelInWater[i] != m_WaterData.m_bWheelWasInWater[i])
			{
				CreateSplash(contact);
				CreateRipple(contact);
			}
			else if (m_WaterData.m_bWheelInWater[i] && m_WaterData.m_flNextRippleTime[i] <= Now())
			{
				// Each wheel has its own random delay, so the ripples of a jeep standing in water
				// don't pulse together.
				m_WaterData.m_flNextRippleTime[i] = Now() + EngineRandomFloat(0.1f, 0.3f);
				CreateRipple(contact);
			}
		}
	}
	// Copied only after the comparison above, and also when no wheel is wet, so the next entry is
	// seen as a change.
	for (int i = 0; i < 4; ++i)
		m_WaterData.m_bWheelWasInWater[i] = m_WaterData.m_bWheelInWater[i];
}

void CPropJeep::CreateSplash(const Vector& point)
{
	CEffectData data;
	data.m_vOrigin = point;
	data.m_vNormal = Vector(0, 0, 1);
	VectorToAngles(data.m_vNormal, data.m_vAngles);
	data.m_flScale = 10.0f + EngineRandomFloat(0.0f, 2.0f);
	DispatchEffect("watersplash", data);
}

void CPropJeep::CreateRipple(const Vector& point)
{
	CEffectData data;
	data.m_vOrigin = point;
	data.m_vNormal = Vector(0, 0, 1);
	VectorToAngles(data.m_vNormal, data.m_vAngles);
	data.m_flScale = 10.0f + EngineRandomFloat(0.0f, 2.0f);
	if (m_nWaterType & 0x10)
		data.m_fFlags |= 1;
	DispatchEffect("waterripple", data);
}

// --- the seagull ------------------------------------------------------------------------------------

void CPropJeep::JeepSeagullThink()
{
	CBaseEntity* last = m_hLastPlayerInVehicle.Get();
	// Returning without setting another think ends the watch, as there is no player left to wait
	// for.
	if (!last)
		return;
	if (CBaseEntity* perched = m_hSeagull.Get())
	{
		// A handle to anything but a seagull ends the watch until the next exit.
		auto* seagull = dynamic_cast<CNPC_Seagull*>(perched);
		if (!seagull)
			return;
		// While the bird sits on the jeep, droppings are added every 45 seconds if it is alive. A
		// dead one keeps the slot but adds nothing.
		if (seagull->m_bOnJeep)
		{
			if (seagull->GetLifeState() == LIFESTATE_ALIVE)
				AddSeagullPoop(seagull->GetAbsOrigin());
			SetNextThink(Now() + 45.0f, "JeepSeagullThink");
			return;
		}
		// The bird has left. Clearing the handle lets a later pass bring another.
		m_hSeagull = nullptr;
		SetNextThink(Now() + 10.0f, "JeepSeagullThink");
		return;
	}
	if (m_WaterData.m_bBodyInWater || IsOverturned())
	{
		SetNextThink(Now() + 10.0f, "JeepSeagullThink");
		return;
	}
	// Each sighting restarts the unseen clock, so the player has to be out of view without a break
	// for the wait to count.
	if (FVisible(last, 0x400B))
	{
		m_flLastSawPlayerAt = Now();
		SetNextThink(Now() + 10.0f, "JeepSeagullThink");
		return;
	}
	SetNextThink(Now() + 0.2f, "JeepSeagullThink");
	const float unseen = Now() - m_flLastSawPlayerAt;
	if (unseen < 15.0f)
		return;
	// The chance per try grows with the time unseen: 0.25 at 15 seconds, 0.5 at 30 and certain
	// from 60. With a try every 0.2 seconds, a bird tends to come soon after the first 15.
	const float chance = std::clamp(unseen / 60.0f, 0.0f, 1.0f);
	if (EngineRandomFloat(0.0f, 1.0f) < chance)
	{
		SpawnPerchedSeagull();
		// Replaces the short delay set above. It also applies if no bird could be made, so a
		// failed attempt is tried again only after 45 seconds.
		SetNextThink(Now() + 45.0f, "JeepSeagullThink");
	}
}

void CPropJeep::SpawnPerchedSeagull()
{
	const StudioHdr* header = GetStudioHeader();
	if (!header)
		return;
	std::vector<int> perches;
	for (int i = 0; i < StudioHeader_AttachmentCount(header); ++i)
	{
		const char* name = StudioAttachment_Name(StudioHeader_GetAttachmentDesc(header, i));
		// Attachment numbers start at 1, while the descriptions are indexed from 0.
		if (name && std::strstr(name, "seagull_perch"))
			perches.push_back(i + 1);
	}
	// Without a perch there is nothing to choose from, and the random pick below would get an
	// upper bound of -1.
	if (perches.empty())
		return;
	Vector origin;
	QAngle angles;
	GetAttachment(perches[EngineRandomInt(0, static_cast<int>(perches.size()) - 1)], origin, angles);
	CBaseEntity* seagull = CBaseEntity::Create("npc_seagull", origin, angles);
	if (!seagull)
		return;
	seagull->AddSpawnFlags(0x200);
	seagull->SetGroundEntity(this);
	seagull->AddFlag(FL_ONGROUND);
	seagull->SetOwnerEntity(this);
	seagull->SetMoveType(MOVETYPE_FLY);
	// JeepSeagullThink reads this flag to tell a perched bird from one that has left.
	if (auto* bird = dynamic_cast<CNPC_Seagull*>(seagull))
		bird->m_bOnJeep = true;
	// Must be stored before the droppings are added: their traces ignore m_hSeagull and would
	// otherwise meet the new bird sitting in the way.
	m_hSeagull = seagull;
	AddSeagullPoop(origin);
}

void CPropJeep::AddSeagullPoop(const Vector& point)
{
	const int drops = EngineRandomInt(1, 2);
	for (int i = 0; i < drops; ++i)
	{
		float x, y;
		do
		{
			// Adding two random values gathers the drops toward the middle, and the loop rejects
			// pairs outside the unit circle. With x at 0.5 and y at 0 the drop falls 45 units to
			// the side; 90 is the farthest.
			x = EngineRandomFloat(-0.5f, 0.5f);
			x += EngineRandomFloat(-0.5f, 0.5f);
			y = EngineRandomFloat(-0.5f, 0.5f);
			y += EngineRandomFloat(-0.5f, 0.5f);
		} while (x * x + y * y > 1.0f);
		const Vector start = point + Vector(90.0f * x, 90.0f * y, 128.0f);
		TraceResult trace;
		// Falls from 128 units above the point to 384 below it, so a drop that misses the jeep can
		// still mark the ground beside it.
		UTIL_TraceLine(start, start - Vector(0, 0, 512), kShotMask, m_hSeagull.Get(), 0, &trace);
		if (r_visualizetraces.GetBool())
			DebugOverlay_Line(trace.startpos, trace.endpos, 255, 0, 0, true, -1.0f);
		UTIL_DecalTrace(&trace, "BirdPoop");
	}
	m_bHasPoop = true;
}

void CPropJeep::InputStartRemoveTauCannon(InputData&)
{
	NetworkSet(m_flAnimTime, Now());
	SetCycle(0.0f);
	ResetSequence(LookupSequence("tau_levitate"));
	// From here on the special exit is used, though the gun stays visible while it lifts off;
	// InputFinishRemoveTauCannon hides it.
	m_bGunHasBeenCutOff = true;
}

void CPropJeep::InputFinishRemoveTauCannon(InputData&)
{
	// Switches the body group to the model without the gun, the same one Spawn picks when
	// m_bHasGun is false.
	SetBodygroup(1, 0);
	SetNetworked(m_bHasGun, false);
}
