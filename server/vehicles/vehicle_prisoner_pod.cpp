// The prisoner pod and the vehicle view controller.
#include "server/vehicles/vehicle_prisoner_pod.h"

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/game_layer/qv_player.h"
#include "server/player/player.h"
#include "shared/animation/studio_queries.h"
#include "server/vehicles/vehicle_seat.h"
#include "shared/entity/entity_consts.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
// The model's door sequences must carry events 1 and 2 and mark the driver's body as hitbox 1, or
// the lock and the rider's wounds no longer follow the model.
constexpr int kPrisonerPodCollisionGroupVehicle = 7;
constexpr int kHitboxDriver = 1;
constexpr int kEventDoorOpen = 1;
constexpr int kEventDoorClosed = 2;
} // namespace

// --- the pod's server vehicle -----------------------------------------------------------------------

void CPrisonerPodServerVehicle::ItemPostFrame(CBasePlayer* player)
{
	auto* pod = static_cast<CPropVehiclePrisonerPod*>(m_pVehicle);
	pod->ItemPostFrame(player);
	// Taken before the tests below, because reading the request also clears it: it is spent even
	// when there is no player or the pod refuses the exit.
	const bool forced = pod->TakeForcedExit();
	if (!player || (!(player->m_afButtonPressed & BUTTON_USE) && !forced))
		return;
	// A pod that forbids the exit stays silent; the denial is sounded only when the exit was
	// allowed and then failed.
	if (pod->CanExitVehicle(player) && !HandlePassengerExit(player))
		player->OnUseDenied(pod);
}

void CPrisonerPodServerVehicle::GetVehicleViewPosition(int, Vector* origin, QAngle* angles)
{
	GetSeatViewPosition(m_pVehicle->GetBaseAnimating(), GetPassenger(VEHICLE_ROLE_DRIVER), origin, angles);
}

// --- the pod ----------------------------------------------------------------------------------------

DATA_BEGIN(CPropVehiclePrisonerPod)
DATA_EMBEDDED(m_ServerVehicle)
DATA_FIELD(m_hPlayer, FIELD_EHANDLE)
DATA_FIELD(m_bEnterAnimOn, FIELD_BOOLEAN)
DATA_FIELD(m_bExitAnimOn, FIELD_BOOLEAN)
DATA_FIELD(m_bForcedExit, FIELD_BOOLEAN)
DATA_FIELD(m_vecEyeExitEndpoint, FIELD_POSITION_VECTOR)
DATA_KEYFIELD(m_vehicleScript, FIELD_STRING, "vehiclescript")
DATA_KEYFIELD(m_bLocked, FIELD_BOOLEAN, "vehiclelocked")
DATA_INPUTFUNC(FIELD_VOID, "Lock", InputLock)
DATA_INPUTFUNC(FIELD_VOID, "Unlock", InputUnlock)
DATA_INPUTFUNC(FIELD_VOID, "Open", InputOpen)
DATA_INPUTFUNC(FIELD_VOID, "Close", InputClose)
DATA_INPUTFUNC(FIELD_VOID, "EnterVehicle", InputEnterVehicle)
DATA_INPUTFUNC(FIELD_VOID, "EnterVehicleImmediate", InputEnterVehicleImmediate)
DATA_INPUTFUNC(FIELD_VOID, "ExitVehicle", InputExitVehicle)
DATA_OUTPUT(m_playerOn, "PlayerOn")
DATA_OUTPUT(m_playerOff, "PlayerOff")
DATA_OUTPUT(m_OnOpen, "OnOpen")
DATA_OUTPUT(m_OnClose, "OnClose")
DATA_END()

EXTERN_SEND_TABLE(DT_PhysicsProp);

QV_SERVER_CLASS_IMPL(CPropVehiclePrisonerPod, DT_PropVehiclePrisonerPod)
SEND_TABLE_BEGIN(CPropVehiclePrisonerPod, DT_PropVehiclePrisonerPod)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_PhysicsProp)), SendPropEHandle(SEND_MEMBER(m_hPlayer)),
	SendPropInt(SEND_MEMBER(m_bEnterAnimOn), 1, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_bExitAnimOn), 1, PROPF_UNSIGNED),
	SendPropVector(SEND_MEMBER(m_vecEyeExitEndpoint), -1, PROPF_COORD),
SEND_TABLE_END()

QV_ENTITY_FACTORY(prop_vehicle_prisoner_pod, CPropVehiclePrisonerPod);

CPropVehiclePrisonerPod::CPropVehiclePrisonerPod() { m_ServerVehicle.SetVehicle(this); }

void CPropVehiclePrisonerPod::Precache()
{
	BaseClass::Precache();
	PrecacheScriptSound("d3_citadel.pod_open");
	PrecacheScriptSound("d3_citadel.pod_close");
	m_ServerVehicle.Initialize(m_vehicleScript != STRING_NONE ? STRING(m_vehicleScript) : "");
}

void CPropVehiclePrisonerPod::Spawn()
{
	Precache();
	SetModel(STRING(GetModelName()));
	SetCollisionGroup(kPrisonerPodCollisionGroupVehicle);
	BaseClass::Spawn();
	// Set after the base's Spawn so that this choice stands. Damage still reaches OnTakeDamage,
	// which hands it to the rider.
	SetTakeDamage(DAMAGEABLE_EVENTS_ONLY);
	SetNextThink(VehicleFirstThinkTime());
}

// Runs ten times a second, rider or not, since the door must move and lock on an empty pod too.
// With a rider it also watches for the end of the entry or exit animation; the exit flag tells the
// server vehicle which of the two has ended.
void CPropVehiclePrisonerPod::Think()
{
	SetNextThink(Now() + 0.1f);
	if (GetDriver())
	{
		BaseClass::Think();
		if (IsSequenceFinished() && (m_bEnterAnimOn || m_bExitAnimOn))
			m_ServerVehicle.HandleEntryExitFinish(m_bExitAnimOn, true);
	}
	// The door's events arrive here.
	StudioFrameAdvance();
	// Hands the events passed by the frame advance to HandleAnimEvent. Without this call the door
	// would still swing, but the lock would not change with it.
	DispatchAnimEvents(this);
}

void CPropVehiclePrisonerPod::Use(CBaseEntity* activator, CBaseEntity*, UseMode, float value)
{
	SeatUse(&m_ServerVehicle, activator, value);
}

// Aims at the rider's eyes instead of the prop's centre; a noisy aim is shifted at random by up to
// 8 units either way on each axis.
Vector CPropVehiclePrisonerPod::BodyTarget(const Vector&, bool noisy)
{
	Vector eyes;
	QAngle angles;
	GetAttachmentByName("vehicle_driver_eyes", eyes, angles);
	if (noisy)
		eyes += RandomVectorInRange(-8.0f, 8.0f);
	return eyes;
}

// The model faces along its own y axis, so forward is column 1 and right is column 0. An unrotated
// pod gives forward (0, 1, 0), right (1, 0, 0) and up (0, 0, 1). Any pointer may be null and is
// then skipped.
void CPropVehiclePrisonerPod::GetVectors(Vector* forward, Vector* right, Vector* up) const
{
	const Matrix3x4& frame = EntityToWorldTransform();
	if (forward)
		MatrixGetColumn(frame, 1, *forward);
	if (right)
		MatrixGetColumn(frame, 0, *right);
	if (up)
		MatrixGetColumn(frame, 2, *up);
}

// A shot counts only on the driver's hitbox and with a player inside. Any other hit ends here,
// because the base class is not called.
void CPropVehiclePrisonerPod::TraceAttack(const CTakeDamageInfo& info, const Vector&, TraceResult* trace)
{
	CBaseEntity* rider = GetDriver();
	if (trace && trace->hitbox == kHitboxDriver && rider && rider->IsPlayer())
		rider->TakeDamage(info);
}

// Passes the damage on to a riding player, except crush damage, so the pod's own knocks do not
// hurt him. The pod reports 0 taken for itself in every case.
int CPropVehiclePrisonerPod::OnTakeDamage(const CTakeDamageInfo& info)
{
	CBaseEntity* rider = GetDriver();
	if (rider && rider->IsPlayer() && !(info.GetDamageType() & DMG_CRUSH))
	{
		CTakeDamageInfo copy = info;
		rider->TakeDamage(copy);
	}
	return 0;
}

// The present rider passes the seat test as well, but the lock refuses him like anyone else.
bool CPropVehiclePrisonerPod::CanEnterVehicle(CBaseEntity* entity)
{
	CBaseEntity* rider = GetDriver();
	return (!rider || rider == entity) && !m_bLocked;
}

// The angular velocity must be exactly zero, so a turning pod holds its rider. Straight travel is
// not tested and does not stop him. Both animations must be over too.
bool CPropVehiclePrisonerPod::CanExitVehicle(CBaseEntity*)
{
	return !m_bLocked && GetLocalAngularVelocity() == QAngle(0, 0, 0) && !m_bEnterAnimOn && !m_bExitAnimOn;
}

void CPropVehiclePrisonerPod::EnterVehicle(CBaseCombatCharacter* passenger)
{
	if (!passenger)
		return;
	// SeatEnter first puts out an earlier rider through ExitVehicle, so his shutdown sound comes
	// before this start sound.
	SeatEnter(this, Seat(), passenger, m_playerOn);
	m_ServerVehicle.SoundStart();
}

void CPropVehiclePrisonerPod::ExitVehicle(int)
{
	SeatExit(this, Seat(), m_playerOff);
	m_ServerVehicle.SoundShutdown(1.0f);
}

void CPropVehiclePrisonerPod::PlayDoorSequence(const char* sequence, const char* sound)
{
	int index = LookupSequence(sequence);
	if (index < 0)
	{
		Msg("Prisoner pod %s: missing %s sequence\n", GetDebugName(), sequence);
		SetSequence(0);
		return;
	}
	// Rewinding the cycle and stamping the time starts the movement from its first frame, even
	// when the door is already on this sequence.
	SetCycle(0.0f);
	NetworkSet(m_flAnimTime, Now());
	ResetSequence(index);
	ResetClientsideFrame();
	EmitSound(sound);
}

// The lock is not tested here: "close" ends by locking the pod, so a test would leave "Open"
// useless until the map sent "Unlock".
void CPropVehiclePrisonerPod::InputOpen(InputData&) { PlayDoorSequence("open", "d3_citadel.pod_open"); }

void CPropVehiclePrisonerPod::InputClose(InputData&)
{
	// A locked pod stays shut, and the door stays open for a rider climbing in.
	if (m_bLocked || m_bEnterAnimOn)
		return;
	PlayDoorSequence("close", "d3_citadel.pod_close");
}

// The lock changes when the animation reaches its event, not when the input arrives. Between
// "Close" and event 2 the pod is still unlocked and can be entered or left. Other event numbers
// are ignored.
void CPropVehiclePrisonerPod::HandleAnimEvent(animevent_t* event)
{
	if (event->event == kEventDoorOpen)
	{
		m_OnOpen.FireOutput(this, this);
		m_bLocked = false;
	}
	else if (event->event == kEventDoorClosed)
	{
		m_OnClose.FireOutput(this, this);
		m_bLocked = true;
	}
}

// The result is null when there is no player 1 to fall back on, so callers must test it.
CBasePlayer* CPropVehiclePrisonerPod::RiderFor(CBaseEntity* activator)
{
	if (activator && activator->IsPlayer())
		return static_cast<CBasePlayer*>(activator);
	return ToBasePlayer(UTIL_PlayerByIndex(1));
}

void CPropVehiclePrisonerPod::InputEnterVehicle(InputData& data)
{
	if (m_bEnterAnimOn)
		return;
	CBasePlayer* rider = RiderFor(data.pActivator);
	if (!rider)
		return;
	// The map may put the player into a locked pod.
	const bool locked = m_bLocked;
	// CanEnterVehicle refuses a locked pod, so the lock is lifted for this one call and then put
	// back: a locked pod goes true, false, true, and an unlocked one stays false.
	m_bLocked = false;
	m_ServerVehicle.HandlePassengerEntry(rider, true);
	m_bLocked = locked;
}

void CPropVehiclePrisonerPod::InputEnterVehicleImmediate(InputData& data)
{
	if (m_bEnterAnimOn)
		return;
	CBasePlayer* rider = RiderFor(data.pActivator);
	if (!rider)
		return;
	// He must be out of his present vehicle before he can be seated here, even if that vehicle is
	// this pod.
	if (rider->IsInAVehicle())
		rider->LeaveVehicle(Vector(0, 0, 0), QAngle(0, 0, 0));
	// Seats him through the player and not through HandlePassengerEntry, so the lock needs no
	// lifting and he is in at once.
	rider->GetInVehicle(&m_ServerVehicle, VEHICLE_ROLE_DRIVER);
}

// --- the view controller ------------------------------------------------------------------------------

DATA_BEGIN(CPropVehicleViewController)
DATA_INPUTFUNC(FIELD_STRING, "ForcePlayerIn", InputForcePlayerIn)
DATA_INPUTFUNC(FIELD_VOID, "ForcePlayerOut", InputForcePlayerOut)
DATA_END()

QV_ENTITY_FACTORY(vehicle_viewcontroller, CPropVehicleViewController);

void CPropVehicleViewController::Spawn()
{
	BaseClass::Spawn();
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
}

void CPropVehicleViewController::Think()
{
	DriveableThink();
	NetworkSet(m_flSimulationTime, Now());
	// Thinks again at the current time, which means every tick, to keep the view smooth.
	SetNextThink(Now());
	NetworkSet(m_bAnimatedEveryTick, true);
	StudioFrameAdvance();
	if (IsSequenceFinished() && (m_bEnterAnimOn || m_bExitAnimOn) && m_pServerVehicle)
		FinishEntryExitAnimation(m_bExitAnimOn);
}

// Called from Think once the sequence has finished. Both flags must be cleared, or Think would
// finish the same animation again on the next tick. The caller has already checked
// m_pServerVehicle.
void CPropVehicleViewController::FinishEntryExitAnimation(bool exiting)
{
	m_pServerVehicle->HandleEntryExitFinish(exiting, false);
	SetNetworked(m_bEnterAnimOn, false);
	SetNetworked(m_bExitAnimOn, false);
}

void CPropVehicleViewController::EnterVehicle(CBaseCombatCharacter* passenger)
{
	CBasePlayer* player = ToBasePlayer(passenger);
	if (!passenger)
		return;
	m_hPlayer = passenger;
	NetworkStateChanged();
	// With no view offset of his own, the rider sees from the place the vehicle gives him.
	passenger->SetViewOffset(Vector(0, 0, 0));
	if (player)
		player->ShowCrosshair(false);
	m_playerOn.FireOutput(passenger, this);
	SetNextThink(Now());
	if (IPhysicsVehicleController* controller = m_VehiclePhysics.GetVehicle())
		controller->OnVehicleEnter();
	// Sprinting and the flashlight belong to QVplayer, so another kind of passenger skips this
	// step.
	if (auto* gamePlayer = dynamic_cast<QVplayer*>(passenger))
	{
		if (gamePlayer->IsSprinting())
			gamePlayer->StopSprinting();
		if (gamePlayer->FlashlightIsOn())
			gamePlayer->FlashlightTurnOff();
	}
}

void CPropVehicleViewController::ExitVehicle(int role)
{
	BaseClass::ExitVehicle(role);
	// Cleared here so that a rider who leaves during the entry animation does not have Think
	// finish it later.
	SetNetworked(m_bEnterAnimOn, false);
}

void CPropVehicleViewController::InputForcePlayerIn(InputData& data)
{
	CBasePlayer* player = ToBasePlayer(UTIL_PlayerByIndex(1));
	if (!player || !m_pServerVehicle)
		return;
	// Drops a use press from the same command, which could otherwise be taken as a wish to get out
	// again.
	player->m_afButtonPressed &= ~BUTTON_USE;
	const char* name = data.value.String();
	// An empty name leaves this at -1, meaning no entry sequence. A given name is looked up before
	// the player is seated, so a wrong one returns with nothing changed.
	int sequence = -1;
	if (name && name[0])
	{
		sequence = LookupSequence(name);
		if (sequence < 0)
		{
			Warning("vehicle_viewcontroller %s could not find specified entry animation %s\n", GetDebugName(), name);
			return;
		}
	}
	player->GetInVehicle(m_pServerVehicle, VEHICLE_ROLE_DRIVER);
	SetCycle(0.0f);
	NetworkSet(m_flAnimTime, Now());
	ResetSequence(sequence);
	ResetClientsideFrame();
	// Think waits on this flag to finish the entry when the sequence ends.
	SetNetworked(m_bEnterAnimOn, true);
}

void CPropVehicleViewController::InputForcePlayerOut(InputData&)
{
	// An empty seat yields no player, and the input then does nothing.
	if (CBasePlayer* player = ToBasePlayer(m_hPlayer.Get()))
		m_pServerVehicle->HandlePassengerExit(player);
}
