// The headcrab-canister cannon: its controls, the canister's path and its landing.
#include "server/vehicles/vehicle_cannon.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/explosion_shake.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_trace.h"
#include "server/physics/physics_bone_follower.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_seat.h"
#include "shared/effects/effect_data.h"
#include "shared/entity/entity_consts.h"
#include "shared/entry/usercmd.h"
#include "shared/sound/emitsound.h"

// Runs a driver-aimed gun whose shot is worked out in full when it is fired. SetupMove turns the
// held keys into turn and arm rates through UpdateControls, which can call LaunchCanister; that
// walks the ballistic path at once and stores a landing time and point. Think, running every tenth
// of a second, later compares the clock with that time and produces the blast and dust, so no
// canister entity flies in between. UpdateArmControls, UpdateArmSounds and AdvanceArmPose are free
// functions working on an ArmControls view, so another vehicle can run them over its own fields.
ConVar g_cannon_reloadtime("g_cannon_reloadtime", "5", 0x4004);
ConVar g_cannon_max_traveltime("g_cannon_max_traveltime", "10", 0x4004);
ConVar g_cannon_debug("g_cannon_debug", "0", 0x4004);

namespace
{
constexpr int kCollisionGroupVehicle = 7;
constexpr unsigned int kCanisterMask = 0x200400b;
constexpr uint16_t kSurfaceSky = 0x4;
constexpr float kLaunchSpeed = 2500.0f;
constexpr float kGravity = 600.0f;
// Counts the passing steps of a whole walk, not consecutive ones. At a step of 0.015 s, 1000 of
// them cover 15 s of path.
constexpr int kMaxPassThroughSteps = 1000;
// However long a flight the settings allow, a walk of this many steps ends.
constexpr int kMaxWalkSteps = 100000;
constexpr float kThinkInterval = 0.1f;
const char* const kFollowerBones[] = {"base", "arm", "platform"};

} // namespace

extern ConVar r_visualizetraces;

// The role is ignored: whichever role is asked for, the view is worked out for the passenger in
// the driver's role.
void CCannonServerVehicle::GetVehicleViewPosition(int, Vector* origin, QAngle* angles)
{
	GetSeatViewPosition(m_pVehicle->GetBaseAnimating(), GetPassenger(VEHICLE_ROLE_DRIVER), origin, angles);
}

// Steps a point along straight segments of dt, tracing each one, until something solid stops it or
// a limit ends the walk. Nothing is changed in the world, so it can be called to predict a shot as
// well as to fire one.
CannonLanding WalkCanisterPath(const Vector& start, const Vector& velocity, float dt, float maxTime,
							   CBaseEntity* ignore, std::vector<Vector>* path)
{
	CannonLanding landing;
	// A walk that cannot advance would never end: it lands nowhere at once.
	if (!(dt > 0.0f))
	{
		landing.flightTime = std::max(maxTime, 0.0f);
		landing.nowhere = true;
		return landing;
	}
	Vector position = start;
	Vector speed = velocity;
	float distance = 0.0f;
	int passedThrough = 0;
	float elapsed = 0.0f;
	// With a maxTime of 10 and a launch speed of 2500 this is 20 + 2 * 2500 / 600, about 28.3 s,
	// or some 1890 steps of 0.015 s.
	const float openAirLimit = 2.0f * maxTime + 2.0f * velocity.Length() / kGravity;
	const bool debug = g_cannon_debug.GetBool();
	const bool visualize = r_visualizetraces.GetBool();
	for (;;)
	{
		++landing.steps;
		const Vector next = position + speed * dt;
		distance += (next - position).Length();
		if (debug)
			DebugOverlay_Line(position, next, 0, 255, 0, true, 5.0f);
		TraceResult trace;
		UTIL_TraceLine(position, next, kCanisterMask, ignore, 0, &trace);
		if (visualize)
			DebugOverlay_Line(trace.startpos, trace.endpos, 255, 0, 0, true, -1.0f);
		// A step that hits sky, or lies wholly inside solid, does not stop the canister. This lets
		// a shot leave through a skybox face and come back down, and lets one start inside
		// geometry.
		const bool passesThrough = (trace.surface.flags & kSurfaceSky) || trace.allsolid;
		if (passesThrough)
			++passedThrough;
		// The path gets the hit point for the step that lands and the full step's end otherwise,
		// so its last entry matches landing.point when the walk lands.
		if (path)
			path->push_back(trace.fraction != 1.0f && !passesThrough ? trace.endpos : next);
		if (trace.fraction != 1.0f && !passesThrough)
		{
			position = trace.endpos;
			if (debug)
				DebugOverlay_Box(position, Vector(256, 256, 256), Vector(-256, -256, -256), 255, 0, 0, 0, 5.0f);
			break;
		}
		position = next;
		// Gravity is applied after the move, so the first segment is flown at the launch velocity.
		// At dt 0.015 the vertical speed falls by 9 a step while the horizontal speed stays
		// constant.
		speed.z -= kGravity * dt;
		// Running out of passing steps does not by itself mean nowhere: the walk ends at the point
		// reached, and the flight time test below decides whether it counts.
		if (passedThrough >= kMaxPassThroughSteps)
			break;
		// Open air never ends the walk by itself. Past twice the longest flight
		// plus twice the climb's time the distance over the speed can only grow
		// beyond that flight, so nothing found later could count; the flight time
		// alone is no such test, for it runs high near the top of a steep climb.
		elapsed += dt;
		if (!(elapsed <= openAirLimit) || landing.steps >= kMaxWalkSteps)
		{
			landing.flightTime = std::max(maxTime, 0.0f);
			landing.nowhere = true;
			return landing;
		}
	}
	// The flight time is the path length over the speed at the end, not the sum of the steps: 2000
	// units ending at 2500 a second give 0.8 s. A final speed of zero gives 0 instead of a
	// division by zero.
	const float speedNow = speed.Length();
	landing.flightTime = speedNow > 0.0f ? distance / speedNow : 0.0f;
	if (landing.flightTime > maxTime)
	{
		landing.flightTime = maxTime;
		landing.nowhere = true;
		return landing;
	}
	landing.point = position;
	return landing;
}

// The landing time and point are both saved, so a canister in the air still comes down after a
// load. The bone followers are not listed here; OnRestore builds them again.
DATA_BEGIN(CPropCannon)
DATA_KEYFIELD(m_vehicleScript, FIELD_STRING, "vehiclescript")
DATA_OUTPUT(m_playerOn, "PlayerOn")
DATA_OUTPUT(m_playerOff, "PlayerOff")
DATA_FIELD(m_iTurning, FIELD_INTEGER)
DATA_FIELD(m_flTurn, FIELD_FLOAT)
DATA_FIELD(m_bExtending, FIELD_BOOLEAN)
DATA_FIELD(m_flExtension, FIELD_FLOAT)
DATA_FIELD(m_flExtensionRate, FIELD_FLOAT)
DATA_FIELD(m_flMaxExtensionSpeed, FIELD_FLOAT)
DATA_FIELD(m_flMaxTurnSpeed, FIELD_FLOAT)
DATA_FIELD(m_flExtensionAccel, FIELD_FLOAT)
DATA_FIELD(m_flExtensionDecel, FIELD_FLOAT)
DATA_FIELD(m_flTurnAccel, FIELD_FLOAT)
DATA_FIELD(m_flTurnDecel, FIELD_FLOAT)
DATA_FIELD(m_flFlyTime, FIELD_TIME)
DATA_FIELD(m_vCrashPoint, FIELD_POSITION_VECTOR)
DATA_FIELD(m_flNextAttackTime, FIELD_TIME)
// A game saved with someone at the gun must bring him back at the gun: without
// these the cannon would forget its driver while he still sits in it.
DATA_FIELD(m_hPlayer, FIELD_EHANDLE)
DATA_FIELD(m_bEnterAnimOn, FIELD_BOOLEAN)
DATA_FIELD(m_bExitAnimOn, FIELD_BOOLEAN)
DATA_FIELD(m_vecEyeExitEndpoint, FIELD_POSITION_VECTOR)
DATA_EMBEDDED(m_ServerVehicle)
DATA_END()

EXTERN_SEND_TABLE(DT_BaseAnimating);

// Beyond the base animating table, clients receive just the seat state: who sits there, the two
// animation flags and the eye's exit point. The turn, arm and flight values stay on the server.
QV_SERVER_CLASS_IMPL(CPropCannon, DT_PropCannon)
SEND_TABLE_BEGIN(CPropCannon, DT_PropCannon)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseAnimating)), SendPropEHandle(SEND_MEMBER(m_hPlayer)),
	SendPropInt(SEND_MEMBER(m_bEnterAnimOn), 1, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_bExitAnimOn), 1, PROPF_UNSIGNED),
	SendPropVector(SEND_MEMBER(m_vecEyeExitEndpoint), -1, PROPF_COORD),
SEND_TABLE_END()

QV_ENTITY_FACTORY(prop_vehicle_cannon, CPropCannon);

CPropCannon::CPropCannon() : m_BoneFollowerManager(std::make_unique<CBoneFollowerManager>())
{
	m_ServerVehicle.SetVehicle(this);
}

CPropCannon::~CPropCannon() = default;

void CPropCannon::Precache()
{
	BaseClass::Precache();
	// An unset script name is passed as an empty string, because the key is optional and
	// STRING_NONE is handled here.
	m_ServerVehicle.Initialize(m_vehicleScript != STRING_NONE ? STRING(m_vehicleScript) : "");
	PrecacheModel("models/props_combine/headcrabcannister01a.mdl");
	PrecacheScriptSound("HeadcrabCanister.LaunchSound");
	PrecacheScriptSound("HeadcrabCanister.Explosion");
	PrecacheScriptSound("Weapon_Mortar.Incomming");
}

void CPropCannon::Spawn()
{
	Precache();
	SetModel(STRING(GetModelName()));
	SetCollisionGroup(kCollisionGroupVehicle);
	BaseClass::Spawn();
	// The cannon's own box is marked not solid; the bodies that follow its bones, made in
	// CreateVPhysics, stand in for its shape as the arm moves.
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_NOT_SOLID);
	SetMoveType(MOVETYPE_NOCLIP);
	SetTakeDamage(DAMAGEABLE_EVENTS_ONLY);
	m_flTurn = 0.0f;
	m_flExtension = 0.0f;
	m_flFlyTime = 0.0f;
	// Allows a shot at once, with no reload to wait out first.
	m_flNextAttackTime = Now();
	m_flMaxExtensionSpeed = 0.02f;
	m_flMaxTurnSpeed = 2.4f;
	m_flExtensionAccel = 0.012f;
	m_flExtensionDecel = 0.04f;
	m_flTurnAccel = 0.4f;
	m_flTurnDecel = 1.0f;
	SetPoseParameterByName("armextensionpose", 0.0f);
	// Comes after the model and the arm pose are set, since the followers are built from the
	// model's bones.
	CreateVPhysics();
	SetNextThink(VehicleFirstThinkTime());
}

int CPropCannon::ObjectCaps() { return BaseClass::ObjectCaps() | CAPS_IMPULSE_USE; }

bool CPropCannon::CreateVPhysics()
{
	BaseClass::CreateVPhysics();
	// The count must match the number of names in kFollowerBones.
	m_BoneFollowerManager->InitBoneFollowers(this, 3, const_cast<const char**>(kFollowerBones));
	return true;
}

void CPropCannon::OnRestore()
{
	BaseClass::OnRestore();
	CreateVPhysics();
}

void CPropCannon::UpdateOnRemove()
{
	// The followers are made by this cannon's manager, so they are destroyed here, before the base
	// class takes the cannon down.
	m_BoneFollowerManager->DestroyBoneFollowers();
	BaseClass::UpdateOnRemove();
}

void CPropCannon::Use(CBaseEntity* activator, CBaseEntity*, UseMode, float value)
{
	SeatUse(&m_ServerVehicle, activator, value);
}

void CPropCannon::Think()
{
	SetNextThink(Now() + kThinkInterval);
	// Just the animation work depends on a driver. The followers and the landing below run without
	// one, so a canister still lands after the gunner has climbed out.
	if (GetDriver())
	{
		BaseClass::Think();
		StudioFrameAdvance();
		if (IsSequenceFinished() && (m_bEnterAnimOn || m_bExitAnimOn))
			m_ServerVehicle.HandleEntryExitFinish(m_bExitAnimOn, true);
	}
	m_BoneFollowerManager->UpdateBoneFollowers();
	// Zero marks that no canister is in the air. The landing sets it back to zero, which is what
	// makes the blast and dust happen once per shot.
	if (m_flFlyTime <= 0.0f)
		return;
	// The warning sound belongs to the last second of the flight; a flight of 0.8 s or less goes
	// without it.
	const float left = m_flFlyTime - Now();
	if (left > 0.8f && left <= 1.0f)
	{
		CPASAttenuationFilter filter(this, 0.8f);
		EmitSoundParams params;
		params.m_nChannel = 6; // the static channel
		params.m_pSoundName = "Weapon_Mortar.Incomming";
		params.m_flVolume = 255.0f;
		params.m_SoundLevel = 180;
		EmitSound(filter, entindex(), params);
	}
	if (m_flFlyTime <= Now())
	{
		// The zero point stands for a shot that landed nowhere: it gets no explosion, though the
		// dust effect is still sent, at the origin.
		if (m_vCrashPoint != Vector(0, 0, 0))
			ExplosionCreateByOptions(m_vCrashPoint, QAngle(0, 0, 0), nullptr, 512, 512, true, 0.0f, false, false);
		CEffectData data;
		data.m_vOrigin = m_vCrashPoint;
		data.m_flScale = 512.0f;
		DispatchEffect("ThumperDust", data);
		m_flFlyTime = 0.0f;
	}
}

// --- controls ---------------------------------------------------------------------------------------

void UpdateArmControls(const ArmControls& arm, int buttons, float steering, float dt)
{
	if (buttons & BUTTON_MOVELEFT)
	{
		// Reversing out of a right turn brakes with the larger rate.
		const float step = (arm.turn < 0.0f && arm.turnAccel <= arm.turnDecel) ? arm.turnDecel : arm.turnAccel;
		arm.turn = steering != 0.0f ? steering : ApproachValue(arm.maxTurn, arm.turn, step * dt);
		arm.turning = 1;
	}
	else if (buttons & BUTTON_MOVERIGHT)
	{
		const float step = (arm.turn > 0.0f && arm.turnAccel <= arm.turnDecel) ? arm.turnDecel : arm.turnAccel;
		arm.turn = steering != 0.0f ? steering : ApproachValue(-arm.maxTurn, arm.turn, step * dt);
		arm.turning = 2;
	}
	else
	{
		// Stops exactly on zero without overshooting, which CanExitVehicle relies on.
		arm.turn = ApproachValue(0.0f, arm.turn, arm.turnDecel * dt);
		arm.turning = 0;
	}

	if (buttons & BUTTON_FORWARD)
	{
		arm.extensionRate = ApproachValue(arm.maxExtension, arm.extensionRate, arm.extensionAccel * dt);
		arm.extending = true;
	}
	else if (buttons & BUTTON_BACK)
	{
		arm.extensionRate = ApproachValue(-arm.maxExtension, arm.extensionRate, arm.extensionAccel * dt);
		arm.extending = true;
	}
	else
	{
		arm.extensionRate = ApproachValue(0.0f, arm.extensionRate, arm.extensionDecel * dt);
		arm.extending = false;
	}
}

void UpdateArmSounds(CBaseServerVehicle& vehicle, const ArmControls& arm, bool wasExtending, float dt)
{
	vehicle_sound_params params;
	params.flFrameTime = dt;
	// A turn of 1.2 against a maximum of 2.4 gives 0.5. The guard keeps a zero maximum from
	// dividing.
	params.flCurrentSpeedFraction =
		arm.maxTurn > 0.0f ? std::clamp(std::fabs(arm.turn) / arm.maxTurn, 0.0f, 1.0f) : 0.0f;
	params.bThrottleDown = arm.turning != 0;
	vehicle.SoundUpdate(params);
	// The start and stop sounds play on the change alone; holding the key repeats neither. Each
	// silences the other first, so a quick tap does not leave both running.
	if (arm.extending && !wasExtending)
	{
		vehicle.StopSound(VS_ENGINE2_STOP);
		vehicle.PlaySound(VS_ENGINE2_START);
	}
	else if (!arm.extending && wasExtending)
	{
		vehicle.StopSound(VS_ENGINE2_START);
		vehicle.PlaySound(VS_ENGINE2_STOP);
	}
}

float AdvanceArmPose(CBaseAnimating* vehicle, float extension, float rate, float dt)
{
	if (rate == 0.0f)
		return extension;
	// At the full rate of 0.02 the extension grows by 0.2 a second, so the whole range of 0 to 2
	// takes 10 s. The rate is not zeroed at either end.
	extension = std::clamp(extension + dt * rate * 10.0f, 0.0f, 2.0f);
	vehicle->SetPoseParameterByName("armextensionpose", extension);
	vehicle->StudioFrameAdvance();
	return extension;
}

void CPropCannon::UpdateControls(int buttons, int pressed, float dt)
{
	// Must be read before UpdateArmControls overwrites the flag, or UpdateArmSounds would see no
	// change.
	const bool wasExtending = m_bExtending;
	UpdateArmControls(Arm(), buttons, 0.0f, dt);
	// A full turn rate of 2.4 becomes 24 degrees a second about the vertical axis.
	SetLocalAngularVelocity(QAngle(0.0f, 10.0f * m_flTurn, 0.0f));
	// Uses the buttons newly pressed, so holding the trigger does not fire again when the reload
	// ends.
	if ((pressed & (BUTTON_ATTACK | BUTTON_ATTACK2)) && m_flNextAttackTime <= Now())
		LaunchCanister(dt);
	UpdateArmSounds(m_ServerVehicle, Arm(), wasExtending, dt);
}

void CPropCannon::UpdateArmPose(float dt) { m_flExtension = AdvanceArmPose(this, m_flExtension, m_flExtensionRate, dt); }

void CPropCannon::LaunchCanister(float dt)
{
	Vector start, xAxis, yAxis, zAxis;
	GetAttachmentVectorsByName("cable_tip", start, &xAxis, &yAxis, &zAxis);
	// The frame time is the walk's step, so the frame rate sets how finely the arc is traced. The
	// cannon passes itself as the entity to ignore, or the shot could stop on its own barrel.
	const CannonLanding landing =
		WalkCanisterPath(start, yAxis * kLaunchSpeed, dt, g_cannon_max_traveltime.GetFloat(), this);
	m_flFlyTime = Now() + landing.flightTime;
	m_vCrashPoint = landing.nowhere ? Vector(0, 0, 0) : landing.point;
	m_flNextAttackTime = Now() + g_cannon_reloadtime.GetFloat();
	EmitSound("HeadcrabCanister.LaunchSound");
	if (CBaseEntity* driver = GetDriver())
		UTIL_ScreenShake(driver->GetAbsOrigin(), 50.0f, 150.0f, 1.0f, 750.0f, SHAKE_START, true);
}

// --- riding -----------------------------------------------------------------------------------------

void CPropCannon::SetupMove(CBasePlayer* player, CUserCmd* command, IMoveHelper*, PlayerMoveData*)
{
	// Keys wait for the climbing animations to end, but the arm pose below still advances, so an
	// arm already in motion keeps its last rate. A missing command counts as no keys held.
	if (!m_bEnterAnimOn && !m_bExitAnimOn && player)
		UpdateControls(command ? command->buttons : 0, player->m_afButtonPressed, FrameTime());
	UpdateArmPose(FrameTime());
}

bool CPropCannon::CanEnterVehicle(CBaseEntity* entity)
{
	CBaseEntity* driver = GetDriver();
	// The present driver is accepted as well as anyone when the seat is empty.
	return !driver || driver == entity;
}

bool CPropCannon::CanExitVehicle(CBaseEntity*)
{
	// The turn must have stopped completely: from a full 2.4, letting go of the keys takes about
	// 2.4 s at a deceleration of 1.0.
	return GetLocalAngularVelocity() == QAngle(0, 0, 0) && !m_bEnterAnimOn && !m_bExitAnimOn;
}

void CPropCannon::SetVehicleEntryAnim(bool on) { SeatSetEntryAnim(this, Seat(), on); }

void CPropCannon::SetVehicleExitAnim(bool on, const Vector& eyeExitPoint)
{
	SeatSetExitAnim(this, Seat(), on, eyeExitPoint);
}

void CPropCannon::EnterVehicle(CBaseCombatCharacter* passenger) { SeatEnter(this, Seat(), passenger, m_playerOn); }

void CPropCannon::ExitVehicle(int) { SeatExit(this, Seat(), m_playerOff); }
