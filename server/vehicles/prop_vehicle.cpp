// Prop vehicles: the driverless "prop_vehicle" that map inputs drive, and the
// "prop_vehicle_driveable" a player or an NPC drives through its server vehicle.
#include "server/vehicles/prop_vehicle.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/entity/sendprop.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/mapentities.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_force.h"
#include "server/physics/physics_impact.h"
#include "shared/physics/physics_saverestore.h"
#include "server/player/player.h"
#include "server/world/breakable.h"
#include "shared/entity/entity_consts.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/takedamageinfo.h"

// Also read by the crane driver, which draws its target with it.
ConVar g_debug_vehicledriver("g_debug_vehicledriver", "0", 0x4000);

namespace
{

// TraceAttack looks for this damage-type bit to switch on the controller that keeps the car
// upright.
constexpr int kDamageRightsVehicle = 0x800000;
constexpr int kCollisionGroupVehicle = 7;
constexpr int kDebugOverlayText = 0x1;
constexpr int kDebugOverlayBox = 0x4;
// The physics object of a thing a vehicle may hit without hurting its driver.
constexpr uint16_t kGameFlagNoVehicleDamage = 0x8;
} // namespace

QV_ENTITY_FACTORY(prop_vehicle, CPropVehicle);
QV_ENTITY_FACTORY(prop_vehicle_driveable, CPropVehicleDriveable);

// --- the four-wheel server vehicle -----------------------------------------------------------------

CPropVehicleDriveable* CFourWheelServerVehicle::GetFourWheelVehicle()
{
	// The downcast is unchecked. It holds because CreateServerVehicle passes a
	// CPropVehicleDriveable to SetVehicle, so a server vehicle of this class must not be attached
	// to another kind of entity.
	return static_cast<CPropVehicleDriveable*>(m_pVehicle);
}

// The role argument is ignored, so every seat gets the driver's view, placed by the physics at the
// "vehicle_driver_eyes" attachment.
void CFourWheelServerVehicle::GetVehicleViewPosition(int, Vector* origin, QAngle* angles)
{
	// A player driver's eye angles go in as the starting value of angles. Without one, the physics
	// receives whatever the caller left there.
	if (CBasePlayer* driver = GetPassenger(VEHICLE_ROLE_DRIVER))
		*angles = driver->EyeAngles();
	GetFourWheelVehicle()->GetPhysics().GetVehicleViewPosition("vehicle_driver_eyes", 1.0f, origin, angles);
}

bool CFourWheelServerVehicle::IsVehicleUpright() { return !GetFourWheelVehicle()->IsOverturned(); }

const vehicleparams_t* CFourWheelServerVehicle::GetVehicleParams()
{
	// Null comes back while there is no controller, so callers must test for it. Otherwise the
	// pointer refers to the controller's own parameters and must not be kept beyond its life.
	IPhysicsVehicleController* controller = GetFourWheelVehicle()->GetPhysics().GetVehicle();
	return controller ? &controller->GetVehicleParams() : nullptr;
}

bool CFourWheelServerVehicle::IsVehicleBodyInWater() { return GetFourWheelVehicle()->IsVehicleBodyInWater(); }

// A null driver means the NPC gives up the wheel. Taking it goes through StartEngine, so a car
// whose engine is locked gets its handbrake set instead of starting.
void CFourWheelServerVehicle::NPC_SetDriver(CAI_BaseNPC* driver)
{
	CPropVehicleDriveable* vehicle = GetFourWheelVehicle();
	if (driver)
	{
		// Buttons left from an earlier drive are dropped, or the new driver would begin with them
		// held.
		m_nNPCButtons = 0;
		vehicle->m_hNPCDriver = driver;
		vehicle->StartEngine();
		SetVehicleVolume(1.0f);
		vehicle->SetOwnerEntity(driver);
		// A think at tick 0 never runs: a driver that takes the wheel as the level starts
		// would otherwise leave the car without a think to drive it.
		vehicle->SetNextThink(Now() > 0.0f ? Now() : TickInterval());
	}
	else
	{
		vehicle->m_hNPCDriver = nullptr;
		vehicle->GetPhysics().TurnOff();
		vehicle->SetOwnerEntity(nullptr);
		SetVehicleVolume(0.5f);
	}
}

// Runs from DriveableThink while an NPC holds the wheel. The button bits are packed into a user
// command, so an NPC takes the same DriveVehicle path as a player and fires the same outputs.
void CFourWheelServerVehicle::NPC_DriveVehicle()
{
	CPropVehicleDriveable* vehicle = GetFourWheelVehicle();
	if (g_debug_vehicledriver.GetInt() && m_nNPCButtons)
	{
		const Vector origin = vehicle->GetAbsOrigin();
		Vector forward, right;
		vehicle->GetVectors(&forward, &right, nullptr);
		if (m_nNPCButtons & BUTTON_FORWARD)
			DebugOverlay_Line(origin, origin + forward * 200.0f, 0, 255, 0, true, 0.1f);
		if (m_nNPCButtons & BUTTON_BACK)
			DebugOverlay_Line(origin, origin - forward * 200.0f, 0, 255, 0, true, 0.1f);
		// The sideways line is scaled by the turn value: 0.5 draws 100 units to the right, and a
		// negative value draws to the left.
		if (m_nNPCButtons & (BUTTON_MOVELEFT | BUTTON_MOVERIGHT))
			DebugOverlay_Line(origin, origin + right * 200.0f * m_flTurnDegrees, 0, 255, 0, true, 0.1f);
		if (m_nNPCButtons & BUTTON_JUMP)
			DebugOverlay_Box(origin, Vector(-20, -20, -20), Vector(20, 20, 20), 0, 255, 0, 1, 0.1f);
	}
	CUserCmd command;
	command.buttons = m_nNPCButtons;
	// Edges come from comparing with the previous drive. If forward was held and now forward and
	// attack are, pressed holds just attack and released is empty; letting go of forward would put
	// it in released.
	const int pressed = m_nNPCButtons & ~m_nPrevNPCButtons;
	const int released = m_nPrevNPCButtons & ~m_nNPCButtons;
	vehicle->DriveVehicle(FrameTime(), &command, pressed, released);
	m_nPrevNPCButtons = m_nNPCButtons;
	// Steering is written after DriveVehicle so that the NPC's turn value, not the one derived
	// from movement keys, is the last to be set.
	vehicle->GetPhysics().SetSteering(m_flTurnDegrees, 0.0f);
	// Attack bits last for one drive and must be requested again, while movement bits stay until
	// changed. The previous buttons were stored before this, so an attack requested on every think
	// counts as one long press.
	m_nNPCButtons &= ~(BUTTON_ATTACK | BUTTON_ATTACK2);
}

// --- the driverless prop vehicle ---------------------------------------------------------------------

DATA_BEGIN(CPropVehicle)
DATA_EMBEDDED(m_VehiclePhysics)
DATA_CUSTOM_FIELD(m_VehiclePhysics.m_pVehicle, GetPhysObjSaveRestoreOps(PIID_IPHYSICSVEHICLECONTROLLER))
{FIELD_CUSTOM, "m_VehiclePhysics.m_pWheels", QV_FIELD_OFFSET(m_VehiclePhysics.m_pWheels), 0, 4, FDESC_SAVE, nullptr,
 GetPhysObjSaveRestoreOps(PIID_IPHYSICSOBJECT), nullptr, nullptr, QV_FIELD_BYTES(m_VehiclePhysics.m_pWheels), nullptr, 0,
 0.0f},
DATA_FIELD(m_nVehicleType, FIELD_INTEGER)
DATA_FIELD(m_hPhysicsAttacker, FIELD_EHANDLE)
DATA_FIELD(m_flLastPhysicsInfluenceTime, FIELD_TIME)
DATA_KEYFIELD(m_vehicleScript, FIELD_STRING, "VehicleScript")
DATA_FIELD(m_vecSmoothedVelocity, FIELD_VECTOR)
DATA_INPUTFUNC(FIELD_FLOAT, "Throttle", InputThrottle)
DATA_INPUTFUNC(FIELD_FLOAT, "Steer", InputSteering)
DATA_INPUTFUNC(FIELD_FLOAT, "Action", InputAction)
DATA_INPUTFUNC(FIELD_VOID, "HandBrakeOn", InputHandBrakeOn)
DATA_INPUTFUNC(FIELD_VOID, "HandBrakeOff", InputHandBrakeOff)
DATA_END()

CPropVehicle::CPropVehicle() = default;

CPropVehicle::~CPropVehicle() = default;

// The action scale lives inside the physics member, so it is picked out here, in any letter case,
// and the other keys go on to the base class.
bool CPropVehicle::KeyValue(const char* keyName, const char* value)
{
	if (!strcasecmp(keyName, "actionScale"))
	{
		m_VehiclePhysics.SetActionScale(MapEntity_KeyFloat(keyName, value));
		return true;
	}
	return BaseClass::KeyValue(keyName, value);
}

// The server vehicle has to exist before this runs. If there is none, or it is of another class,
// the cast gives null and the physics is bound to the entity alone.
void CPropVehicle::BindPhysics()
{
	m_VehiclePhysics.SetOuter(this, dynamic_cast<CFourWheelServerVehicle*>(GetServerVehicle()));
}

void CPropVehicle::Spawn()
{
	BindPhysics();
	BaseClass::Spawn();
	SetCollisionGroup(kCollisionGroupVehicle);
	m_VehiclePhysics.Spawn();
	// If the script fails to set up the controller, Spawn ends here without scheduling a think.
	if (!m_VehiclePhysics.Initialize(STRING(m_vehicleScript), static_cast<unsigned int>(m_nVehicleType)))
		return;
	SetNextThink(Now());
	m_vecSmoothedVelocity = Vector(0, 0, 0);
}

int CPropVehicle::Restore(IRestore& restore)
{
	// Binding comes before the saved fields are read, so the physics already knows its entity and
	// server vehicle during the restore.
	BindPhysics();
	return BaseClass::Restore(restore);
}

void CPropVehicle::OnRestore()
{
	BaseClass::OnRestore();
	m_VehiclePhysics.RebindWheels();
}

void CPropVehicle::DrawDebugGeometryOverlays()
{
	if (m_debugOverlays & kDebugOverlayBox)
		m_VehiclePhysics.DrawDebugGeometryOverlays();
	BaseClass::DrawDebugGeometryOverlays();
}

int CPropVehicle::DrawDebugTextOverlays()
{
	// The line number is passed along: the base returns the next free line, the physics writes
	// from there, and its result goes back so that later text does not overlap.
	int line = BaseClass::DrawDebugTextOverlays();
	if (m_debugOverlays & kDebugOverlayText)
		line = m_VehiclePhysics.DrawDebugTextOverlays(line);
	return line;
}

void CPropVehicle::Think() { m_VehiclePhysics.Think(); }

// The wheels are physics objects of their own and do not follow the entity, so they are moved by
// the same change of frame as the body.
void CPropVehicle::Teleport(const Vector* newPosition, const QAngle* newAngles, const Vector* newVelocity)
{
	// The result is discarded; the call is made to bring the entity-to-world transform up to date
	// before it is read, and again after the move.
	GetAbsOrigin();
	Matrix3x4 oldInverse, relative;
	// The inverse must be taken before the base class moves the entity, since the old transform is
	// gone afterwards.
	MatrixInvertRigid(EntityToWorldTransform(), oldInverse);
	BaseClass::Teleport(newPosition, newAngles, newVelocity);
	GetAbsOrigin();
	// New frame times inverse of the old one. For a car moved without turning from x 100 to x 300
	// this is a shift of 200, so a wheel at x 130 lands at x 330.
	ConcatTransforms(EntityToWorldTransform(), oldInverse, relative);
	m_VehiclePhysics.TeleportWheels(relative);
}

void CPropVehicle::VPhysicsUpdate(IPhysicsObject* physics)
{
	if (IsMarkedForDeletion())
		return;
	Vector velocity;
	if (IPhysicsObject* body = VPhysicsGetObject())
		body->GetVelocity(&velocity, nullptr);
	// A running average that takes a tenth of the new velocity per call. From rest with the body
	// at 100, it gives 10, then 19, then 27.1. The weight is per update, not per second, so the
	// smoothing time depends on the update rate.
	m_vecSmoothedVelocity = m_vecSmoothedVelocity * 0.9f + velocity * 0.1f;
	// The physics decides whether this update should also move the entity; on false the base class
	// is skipped.
	if (m_VehiclePhysics.VPhysicsUpdate(physics))
		BaseClass::VPhysicsUpdate(physics);
}

int CPropVehicleDriveable::VPhysicsGetObjectList(IPhysicsObject** list, int listMax)
{
	return m_VehiclePhysics.VPhysicsGetObjectList(list, listMax);
}

// Answers with the player who last handled the car if that was no more than time seconds ago. With
// a pickup at 10 and a time of 5, the player is returned up to and including 15. Anything but a
// player gives null.
CBasePlayer* CPropVehicle::HasPhysicsAttacker(float time)
{
	CBaseEntity* attacker = m_hPhysicsAttacker.Get();
	if (attacker && attacker->IsPlayer() && Now() - time <= m_flLastPhysicsInfluenceTime)
		return static_cast<CBasePlayer*>(attacker);
	return nullptr;
}

void CPropVehicle::OnPhysGunPickup(CBasePlayer* player, int)
{
	m_hPhysicsAttacker = player;
	m_flLastPhysicsInfluenceTime = Now();
}

void CPropVehicle::InputThrottle(InputData& data) { m_VehiclePhysics.SetThrottle(data.value.Float()); }
void CPropVehicle::InputSteering(InputData& data) { m_VehiclePhysics.SetSteering(data.value.Float(), 2.0f * FrameTime()); }
void CPropVehicle::InputAction(InputData& data) { m_VehiclePhysics.SetAction(data.value.Float()); }
void CPropVehicle::InputHandBrakeOn(InputData&) { m_VehiclePhysics.SetHandbrake(true); }
void CPropVehicle::InputHandBrakeOff(InputData&) { m_VehiclePhysics.ReleaseHandbrake(); }

// --- the driveable prop vehicle ----------------------------------------------------------------------

DATA_BEGIN(CPropVehicleDriveable)
DATA_INPUTFUNC(FIELD_VOID, "Lock", InputLock)
DATA_INPUTFUNC(FIELD_VOID, "Unlock", InputUnlock)
DATA_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn)
DATA_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff)
DATA_INPUT(m_bHasGun, FIELD_BOOLEAN, "EnableGun")
DATA_OUTPUT(m_playerOn, "PlayerOn")
DATA_OUTPUT(m_playerOff, "PlayerOff")
DATA_OUTPUT(m_pressedAttack, "PressedAttack")
DATA_OUTPUT(m_pressedAttack2, "PressedAttack2")
DATA_OUTPUT(m_attackaxis, "AttackAxis")
DATA_OUTPUT(m_attack2axis, "Attack2Axis")
DATA_FIELD(m_hPlayer, FIELD_EHANDLE)
DATA_EMBEDDED_PTR(m_pServerVehicle)
DATA_FIELD(m_nSpeed, FIELD_INTEGER)
DATA_FIELD(m_nRPM, FIELD_INTEGER)
DATA_FIELD(m_flThrottle, FIELD_FLOAT)
DATA_FIELD(m_nBoostTimeLeft, FIELD_INTEGER)
DATA_FIELD(m_nHasBoost, FIELD_INTEGER)
DATA_FIELD(m_nScannerDisabledWeapons, FIELD_BOOLEAN)
DATA_FIELD(m_nScannerDisabledVehicle, FIELD_BOOLEAN)
DATA_FIELD(m_bUnableToFire, FIELD_BOOLEAN)
DATA_FIELD(m_vecEyeExitEndpoint, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecGunCrosshair, FIELD_VECTOR)
DATA_FIELD(m_bEngineLocked, FIELD_BOOLEAN)
DATA_KEYFIELD(m_bLocked, FIELD_BOOLEAN, "VehicleLocked")
DATA_FIELD(m_flMinimumSpeedToEnterExit, FIELD_FLOAT)
DATA_FIELD(m_bEnterAnimOn, FIELD_BOOLEAN)
DATA_FIELD(m_bExitAnimOn, FIELD_BOOLEAN)
DATA_FIELD(m_flTurnOffKeepUpright, FIELD_TIME)
DATA_FIELD(m_hNPCDriver, FIELD_EHANDLE)
DATA_FIELD(m_hKeepUpright, FIELD_EHANDLE)
DATA_END()

EXTERN_SEND_TABLE(DT_BaseAnimating);

QV_SERVER_CLASS_IMPL(CPropVehicleDriveable, DT_PropVehicleDriveable)
SEND_TABLE_BEGIN(CPropVehicleDriveable, DT_PropVehicleDriveable)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseAnimating)),
	SendPropEHandle(SEND_MEMBER(m_hPlayer)), SendPropInt(SEND_MEMBER(m_nSpeed), 8),
	SendPropInt(SEND_MEMBER(m_nRPM), 13), SendPropFloat(SEND_MEMBER(m_flThrottle), 32, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_nBoostTimeLeft), 8), SendPropInt(SEND_MEMBER(m_nHasBoost), 1, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nScannerDisabledWeapons), 1, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nScannerDisabledVehicle), 1, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_bEnterAnimOn), 1, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_bExitAnimOn), 1, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_bUnableToFire), 1, PROPF_UNSIGNED),
	SendPropVector(SEND_MEMBER(m_vecEyeExitEndpoint), -1, PROPF_COORD), SendPropBool(SEND_MEMBER(m_bHasGun)),
	SendPropVector(SEND_MEMBER(m_vecGunCrosshair), -1, PROPF_COORD),
SEND_TABLE_END()

CPropVehicleDriveable::~CPropVehicleDriveable()
{
	// The server vehicle is owned by this entity and dies with it.
	delete m_pServerVehicle;
	m_pServerVehicle = nullptr;
}

void CPropVehicleDriveable::CreateServerVehicle()
{
	m_pServerVehicle = new CFourWheelServerVehicle();
	m_pServerVehicle->SetVehicle(this);
}

void CPropVehicleDriveable::Spawn()
{
	// Deleting first keeps a second Spawn from leaking the earlier server vehicle.
	delete m_pServerVehicle;
	m_pServerVehicle = nullptr;
	// The new one must be in place before the base Spawn, whose BindPhysics hands it to the
	// physics.
	CreateServerVehicle();
	m_pServerVehicle->Initialize(STRING(m_vehicleScript));
	BaseClass::Spawn();
	// With a threshold of 0, the car has to be at a standstill before anyone can get in or out.
	m_flMinimumSpeedToEnterExit = 0.0f;
	if (m_takedamage != DAMAGEABLE_EVENTS_ONLY)
	{
		NotifyTakeDamageChange();
		m_takedamage = DAMAGEABLE_EVENTS_ONLY;
	}
	m_bEngineLocked = false;
}

void CPropVehicleDriveable::Precache()
{
	BaseClass::Precache();
	// Precache can run before Spawn has created the server vehicle.
	if (m_pServerVehicle)
		m_pServerVehicle->Precache();
}

// The impulse flag makes the car respond to a press of the use key, which then arrives in Use.
int CPropVehicleDriveable::ObjectCaps() { return BaseClass::ObjectCaps() | CAPS_IMPULSE_USE; }

int CPropVehicleDriveable::Restore(IRestore& restore)
{
	// The saved server-vehicle fields are read into a new server vehicle.
	delete m_pServerVehicle;
	m_pServerVehicle = nullptr;
	// Creation has to precede the base Restore, which binds the physics to this object and reads
	// saved data into it.
	CreateServerVehicle();
	int result = BaseClass::Restore(restore);
	// Unless the save was made during an exit animation, the stored eye endpoint is replaced by
	// the car's own position.
	if (!m_bExitAnimOn)
		NetworkSet(m_vecEyeExitEndpoint, GetAbsOrigin());
	return result;
}

void CPropVehicleDriveable::OnRestore()
{
	BaseClass::OnRestore();
	// Collisions in the first seconds after a load do not hurt the driver: VPhysicsCollision deals
	// no damage until the clock passes this time. A game restored at 100 starts counting crashes
	// after 105.
	m_flCrashDamageStartTime = Now() + 5.0f;
}

void CPropVehicleDriveable::Think()
{
	DriveableThink();
	// A vehicle whose own think does not end its entry or exit animation (this class's, the APC's) ends it
	// here: else nothing would, and a driver could neither drive nor leave.
	if ((m_bEnterAnimOn || m_bExitAnimOn) && m_pServerVehicle)
	{
		StudioFrameAdvance();
		// The animation needs a think each tick, and DriveableThink asks for one only while the
		// car is occupied or a keep-upright shutdown is pending.
		SetNextThink(Now());
		if (IsSequenceFinished())
			FinishEntryExitAnimation(m_bExitAnimOn);
	}
}

// Advances the physics, then the NPC driver, then the keep-upright timer. It schedules another
// think while the car is occupied or the timer is set.
void CPropVehicleDriveable::DriveableThink()
{
	m_VehiclePhysics.Think();
	if (IsOccupied())
		SetNextThink(Now());
	if (m_hNPCDriver.Get() && m_pServerVehicle)
		m_pServerVehicle->NPC_DriveVehicle();
	// Zero means that no shutdown is pending.
	if (m_flTurnOffKeepUpright != 0.0f)
	{
		SetNextThink(Now());
		CBaseEntity* keepUpright = m_hKeepUpright.Get();
		if (keepUpright && m_flTurnOffKeepUpright < Now())
		{
			keepUpright->AcceptInput("TurnOff", this, this, variant_t(), 0);
			m_flTurnOffKeepUpright = 0.0f;
			// Removing the entity lets the handle go null, so the next righting hit in TraceAttack
			// creates a fresh controller.
			UTIL_Remove(keepUpright);
		}
	}
}

// The server vehicle must exist; Think checks this before calling. On entry the engine starts
// here, because EnterVehicle holds it back while the animation plays.
void CPropVehicleDriveable::FinishEntryExitAnimation(bool exiting)
{
	m_pServerVehicle->HandleEntryExitFinish(exiting, true);
	if (!exiting)
		StartEngine();
}

void CPropVehicleDriveable::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	if (info.GetDamageType() & kDamageRightsVehicle)
	{
		// A controller still present from an earlier hit is reused rather than stacked.
		if (!m_hKeepUpright.Get())
			m_hKeepUpright = CreateKeepUpright(GetAbsOrigin(), QAngle(0, 0, 0), this, 8.0f, false);
		if (CBaseEntity* keepUpright = m_hKeepUpright.Get())
			keepUpright->AcceptInput("TurnOn", this, this, variant_t(), 0);
		// Each hit restarts the five seconds: hits at 10 and 13 keep the car upright until just
		// after 18.
		m_flTurnOffKeepUpright = Now() + 5.0f;
		SetNextThink(Now());
	}
	BaseClass::TraceAttack(info, direction, trace);
}

void CPropVehicleDriveable::Use(CBaseEntity* activator, CBaseEntity*, UseMode, float value)
{
	if (!activator || !activator->IsPlayer() || !m_pServerVehicle)
		return;
	CBasePlayer* player = static_cast<CBasePlayer*>(activator);
	// The press is used up here, or the same key press could be read again once the player is
	// inside.
	player->m_afButtonPressed &= ~BUTTON_USE;
	m_pServerVehicle->HandlePassengerEntry(player, value > 0.0f);
}

// A vehicle model points its nose along its Y axis, so forward is matrix column 1 and right is
// column 0. Null outputs are skipped.
void CPropVehicleDriveable::GetVectors(Vector* forward, Vector* right, Vector* up) const
{
	GetAbsOrigin();
	const Matrix3x4& frame = EntityToWorldTransform();
	if (forward)
		MatrixGetColumn(frame, 1, *forward);
	if (right)
		MatrixGetColumn(frame, 0, *right);
	if (up)
		MatrixGetColumn(frame, 2, *up);
}

// Applies the same axis swap as GetVectors, but to given angles. With zero angles the usual
// forward is (1,0,0) and right is (0,-1,0), so the vehicle's forward becomes (0,1,0) and its right
// (1,0,0).
void CPropVehicleDriveable::VehicleAngleVectors(const QAngle& angles, Vector* forward, Vector* right, Vector* up)
{
	Vector f, r, u;
	AnglesToVectors(angles, &f, &r, &u);
	if (forward)
		*forward = -r;
	if (right)
		*right = f;
	if (up)
		*up = u;
}

bool CPropVehicleDriveable::IsOverturned()
{
	Vector up;
	VehicleAngleVectors(GetAbsAngles(), nullptr, nullptr, &up);
	// The car counts as overturned once tilted past 90 degrees: at 80 the up vector still has z of
	// about 0.17, at 100 about -0.17. Exactly on its side is not overturned.
	return up.z < 0.0f;
}

void CPropVehicleDriveable::CopyPhysicsState()
{
	SetNetworked(m_nSpeed, m_VehiclePhysics.GetSpeedMPH());
	// The send table gives this field 13 signed bits, whose largest value is 4095; a higher
	// reading would not fit.
	SetNetworked(m_nRPM, std::clamp(m_VehiclePhysics.GetRPM(), 0, 4095));
	SetNetworked(m_nBoostTimeLeft, m_VehiclePhysics.GetBoostTimeLeft());
	// Sent as a single unsigned bit, so any nonzero value is reduced to 1.
	SetNetworked(m_nHasBoost, m_VehiclePhysics.HasBoost() ? 1 : 0);
	SetNetworked(m_flThrottle, m_VehiclePhysics.GetThrottle());
	SetNetworked(m_nScannerDisabledWeapons, false);
	SetNetworked(m_nScannerDisabledVehicle, false);
}

// Shared by players, through SetupMove, and by NPCs, through NPC_DriveVehicle. The pressed outputs
// fire once per press, while the axis outputs follow the held state. A null command reads as no
// attack buttons held.
void CPropVehicleDriveable::DriveVehicle(float frameTime, CUserCmd* command, int buttonsPressed, int)
{
	m_VehiclePhysics.UpdateDriverControls(command, frameTime);
	CopyPhysicsState();
	if (buttonsPressed & BUTTON_ATTACK)
		m_pressedAttack.FireOutput(this, this);
	if (buttonsPressed & BUTTON_ATTACK2)
		m_pressedAttack2.FireOutput(this, this);
	const int buttons = command ? command->buttons : 0;
	m_attackaxis.Set((buttons & BUTTON_ATTACK) ? 1.0f : 0.0f, this, this);
	m_attack2axis.Set((buttons & BUTTON_ATTACK2) ? 1.0f : 0.0f, this, this);
}

CBaseEntity* CPropVehicleDriveable::GetDriver()
{
	// An NPC at the wheel takes precedence over a player in the seat.
	if (CBaseEntity* npc = m_hNPCDriver.Get())
		return npc;
	return m_hPlayer.Get();
}

void CPropVehicleDriveable::SetupMove(CBasePlayer* player, CUserCmd* command, IMoveHelper*, PlayerMoveData*)
{
	// Commands reach the car only with the engine on and unlocked, no entry or exit animation
	// running and the player alive; otherwise they are ignored.
	if (m_VehiclePhysics.IsOn() && !m_bEngineLocked && !m_bEnterAnimOn && !m_bExitAnimOn && player &&
		player->m_lifeState == LIFESTATE_ALIVE)
		DriveVehicle(TickInterval(), command, player->m_afButtonPressed, player->m_afButtonReleased);
}

bool CPropVehicleDriveable::CanEnterVehicle(CBaseEntity* entity)
{
	CBaseEntity* driver = GetDriver();
	// The current driver passes the occupancy test, so asking again for the same entity is not
	// refused on that ground.
	return (!driver || driver == entity) && !IsOverturned() && !m_bLocked &&
		   static_cast<float>(m_nSpeed) <= m_flMinimumSpeedToEnterExit;
}

bool CPropVehicleDriveable::CanExitVehicle(CBaseEntity*)
{
	// The lock works in both directions: a locked car also keeps its occupant inside.
	return !m_bEnterAnimOn && !m_bExitAnimOn && !m_bLocked &&
		   static_cast<float>(m_nSpeed) <= m_flMinimumSpeedToEnterExit;
}

void CPropVehicleDriveable::SetVehicleEntryAnim(bool on) { SetNetworked(m_bEnterAnimOn, on); }

void CPropVehicleDriveable::SetVehicleExitAnim(bool on, const Vector& eyeExitPoint)
{
	SetNetworked(m_bExitAnimOn, on);
	// The endpoint is written just when the animation starts; switching it off leaves the last one
	// in place.
	if (on)
		SetNetworked(m_vecEyeExitEndpoint, eyeExitPoint);
}

// While the engine is locked by the TurnOff input, a new driver gets a car held by its handbrake.
void CPropVehicleDriveable::StartEngine()
{
	if (m_bEngineLocked)
		m_VehiclePhysics.SetHandbrake(true);
	else
		m_VehiclePhysics.TurnOn();
}

void CPropVehicleDriveable::EnterVehicle(CBaseCombatCharacter* passenger)
{
	if (!passenger)
		return;
	// A previous occupant is put out first, so that the PlayerOff output and the engine shutdown
	// happen before the newcomer is recorded.
	if (m_hPlayer.Get())
		ExitVehicle(VEHICLE_ROLE_DRIVER);
	m_hPlayer = passenger;
	NetworkStateChanged();
	m_playerOn.FireOutput(passenger, this);
	// With an entry animation playing, the start is left to FinishEntryExitAnimation.
	if (!m_bEnterAnimOn)
		StartEngine();
	// This starts the think loop, which DriveableThink then keeps going while the car is occupied.
	SetNextThink(Now());
	if (IPhysicsVehicleController* controller = m_VehiclePhysics.GetVehicle())
		controller->OnVehicleEnter();
}

void CPropVehicleDriveable::ExitVehicle(int)
{
	CBaseEntity* driver = m_hPlayer.Get();
	// Leaving an empty car does nothing, so a repeated call fires no second PlayerOff.
	if (!driver)
		return;
	// The handle is cleared before the outputs fire, so another ExitVehicle call made during the
	// rest of this one returns at once.
	m_hPlayer = nullptr;
	NetworkStateChanged();
	if (driver->IsPlayer())
		static_cast<CBasePlayer*>(driver)->m_afButtonPressed &= ~BUTTON_USE;
	m_playerOff.FireOutput(driver, this);
	m_attackaxis.Set(0.0f, driver, this);
	m_attack2axis.Set(0.0f, driver, this);
	// With no driver, CopyPhysicsState no longer refreshes these values. A leftover speed would
	// keep showing and would make CanEnterVehicle refuse the next driver.
	SetNetworked(m_nSpeed, 0);
	SetNetworked(m_flThrottle, 0.0f);
	m_VehiclePhysics.TurnOff();
	if (IPhysicsVehicleController* controller = m_VehiclePhysics.GetVehicle())
		controller->OnVehicleExit();
}

void CPropVehicleDriveable::VPhysicsCollision(int index, gamevcollisionevent_t* event)
{
	CBaseEntity* driver = GetDriver();
	// Without a driver the whole handler is skipped, including the base class's handling.
	if (!driver)
		return;
	// The event holds two entities, so negating the index turns 0 into 1 and 1 into 0.
	const int otherIndex = !index;
	CBaseEntity* other = event->pEntities[otherIndex];
	// Contacts of the car with itself that repeat within half a second are dropped.
	if (event->deltaCollisionTime < 0.5f && other == this)
		return;
	BaseClass::VPhysicsCollision(index, event);
	// The base class has already handled the hit; what follows only concerns harm to the driver,
	// and hitting an NPC or a breakable causes none.
	if (!other || other->GetNPC() || dynamic_cast<CBreakable*>(other))
		return;
	IPhysicsObject* otherObject = event->pObjects[otherIndex];
	if (otherObject && (otherObject->GetGameFlags() & kGameFlagNoVehicleDamage))
		return;
	int damageType = 0;
	float damage = PhysImpactDamageByName(index, event, 1.0f, true, damageType, "player_vehicle");
	// The start time is set on restore and suppresses crash damage until it has passed.
	if (damage <= 0.0f || m_flCrashDamageStartTime >= Now())
		return;
	Vector position;
	if (event->pInternalData)
		event->pInternalData->GetContactPoint(position);
	IPhysicsObject* own = event->pObjects[index];
	// Mass times the velocity after the impact; without a physics object the mass counts as 1.
	Vector force = event->postVelocity[index] * (own ? own->GetMass() : 1.0f);
	// The car is the inflictor and the driver is named as his own attacker, so a crash is credited
	// to whoever was driving.
	CTakeDamageInfo info(this, driver, force, position, damage, damageType);
	driver->TakeDamage(info);
}

void CPropVehicleDriveable::InputLock(InputData&) { m_bLocked = true; }
void CPropVehicleDriveable::InputUnlock(InputData&) { m_bLocked = false; }

void CPropVehicleDriveable::InputTurnOn(InputData&)
{
	// The controller's engine is enabled first: started while still disabled, it would not run.
	m_bEngineLocked = false;
	m_VehiclePhysics.SetDisableEngine(false);
	m_VehiclePhysics.TurnOn();
}

void CPropVehicleDriveable::InputTurnOff(InputData&)
{
	// The lock outlasts this shutdown: SetupMove stops passing commands, and StartEngine just sets
	// the handbrake until the TurnOn input arrives or the car spawns again.
	m_bEngineLocked = true;
	m_VehiclePhysics.TurnOff();
	m_VehiclePhysics.SetDisableEngine(true);
}
