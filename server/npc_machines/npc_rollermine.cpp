// The rollermine's body and mind: its data and network state, spawning and
// burying, its schedules and the choice between them, which enemies it takes,
// waking its idle neighbours, the damage it takes and deals, its explosion, its
// chirps and its rolling and ping sounds.
#include "server/npc_machines/npc_rollermine.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_senses.h"
#include "server/ai/ai_squad.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/explosion_shake.h"
#include "server/effects/te_particles.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/entitylist.h"
#include "server/entity/eventqueue.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "server/physics/physics_hook.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_base.h"
#include "shared/effects/effect_data.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/physics/physics_saverestore.h"
#include "shared/sound/soundenvelope.h"
#include "shared/sound/soundparams.h"

// Runs the rollermine from spawn to explosion. Conditions and state lead SelectSchedule to a
// schedule, whose tasks StartTask begins and RunTask carries on, handing the rolling itself to
// RunMovement and RunCharge. A mine may start buried as a fixed body and becomes a physical ball
// only when it unburrows. Being held, stunned or stuck to a live vehicle suspends its own choices,
// and changes of state set how far it notices enemies and whether it wakes its neighbours. Hits
// push it around instead of draining health; burning or blasts start a short fuse that ends in
// Explode.
ConVar sk_rollermine_shock("sk_rollermine_shock", "0");
ConVar sk_rollermine_stun_delay("sk_rollermine_stun_delay", "1");
ConVar sk_rollermine_vehicle_intercept("sk_rollermine_vehicle_intercept", "1");

namespace
{
CSoundEnvelopeController& Sounds() { return CSoundEnvelopeController::GetController(); }

using R = CNPC_RollerMine;

constexpr const char* kClosedModel = "models/roller.mdl";
constexpr const char* kOpenModel = "models/roller_spikes.mdl";
constexpr const char* kSounds[] = {
	"NPC_RollerMine.Taunt",		  "NPC_RollerMine.OpenSpikes",	  "NPC_RollerMine.Warn",
	"NPC_RollerMine.Shock",		  "NPC_RollerMine.ExplodeChirp",  "NPC_RollerMine.Chirp",
	"NPC_RollerMine.ChirpRespond", "NPC_RollerMine.ExplodeChirpRespond", "NPC_RollerMine.JoltVehicle",
	"NPC_RollerMine.Tossed",	  "NPC_RollerMine.Hurt",		  "NPC_RollerMine.Roll",
	"NPC_RollerMine.RollWithSpikes", "NPC_RollerMine.Ping",	  "NPC_RollerMine.Held",
};
constexpr int kDamageBullet = 0x2;
constexpr int kDamageBurn = 0x8;
constexpr int kDamageBlast = 0x40;
constexpr int kDamageClub = 0x80;
constexpr int kFluidMask = 0x4030;
constexpr unsigned kNpcSolidMask = 0x202400B;
constexpr int kHeldClass = 2;
constexpr float kFearSeeDistance = 300.0f;
// The cosine of 20 degrees, compared in IsValidEnemy with how directly a vehicle heads for a
// buried mine.
constexpr float kCos20 = 0.9396926f;
constexpr int kMaxNeighbours = 64;
// How far down a trace reaches.
constexpr float kTraceReach = 56755.84f;

// Adjacent literals are joined with nothing in between, so each continuation starts with a space
// to keep the words apart. A failed chase turns into a charge, and a failed charge into the base
// class's chase. Unburrowing lists no interrupts, so new conditions don't cut it short halfway out
// of the ground.
const char* const kRollermineScheduleTexts[] = {
	"Schedule SCHED_ROLLERMINE_BURIED_WAIT Tasks TASK_ROLLERMINE_BURIED_WAIT 0"
	" Interrupts COND_NEW_ENEMY COND_LIGHT_DAMAGE",
	"Schedule SCHED_ROLLERMINE_BURIED_UNBURROW Tasks TASK_ROLLERMINE_UNBURROW 0 Interrupts",
	"Schedule SCHED_ROLLERMINE_RANGE_ATTACK1 Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_CHASE_ENEMY"
	" TASK_ROLLERMINE_CHARGE_ENEMY 0"
	" Interrupts COND_ENEMY_DEAD COND_NEW_ENEMY COND_ENEMY_OCCLUDED COND_ENEMY_TOO_FAR",
	"Schedule SCHED_ROLLERMINE_CHASE_ENEMY Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_ROLLERMINE_RANGE_ATTACK1"
	" TASK_SET_TOLERANCE_DISTANCE 24 TASK_GET_PATH_TO_ENEMY 0 TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0"
	" Interrupts COND_ENEMY_DEAD COND_ENEMY_UNREACHABLE COND_ENEMY_TOO_FAR COND_CAN_RANGE_ATTACK1"
	" COND_TASK_FAILED COND_SEE_FEAR",
	"Schedule SCHED_ROLLERMINE_FLEE Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_IDLE_STAND"
	" TASK_ROLLERMINE_GET_PATH_TO_FLEE 300 TASK_RUN_PATH 0 TASK_STOP_MOVING 0"
	" Interrupts COND_NEW_ENEMY COND_TASK_FAILED",
};

CAI_ClassScheduleIdSpace g_rollermineSpace;

// Built on the first call and shared by all mines. The schedule and task names used in the texts
// must appear in these tables or in the base class's, so a new one has to be added in both places.
CAI_ClassSchedules& RollermineSchedules()
{
	static CAI_ClassSchedules schedules(
		"CNPC_RollerMine", &g_rollermineSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
		{
			{"SCHED_ROLLERMINE_RANGE_ATTACK1", R::SCHED_ROLLERMINE_RANGE_ATTACK1},
			{"SCHED_ROLLERMINE_CHASE_ENEMY", R::SCHED_ROLLERMINE_CHASE_ENEMY},
			{"SCHED_ROLLERMINE_BURIED_WAIT", R::SCHED_ROLLERMINE_BURIED_WAIT},
			{"SCHED_ROLLERMINE_BURIED_UNBURROW", R::SCHED_ROLLERMINE_BURIED_UNBURROW},
			{"SCHED_ROLLERMINE_FLEE", R::SCHED_ROLLERMINE_FLEE},
		},
		{
			{"TASK_ROLLERMINE_CHARGE_ENEMY", R::TASK_ROLLERMINE_CHARGE_ENEMY},
			{"TASK_ROLLERMINE_BURIED_WAIT", R::TASK_ROLLERMINE_BURIED_WAIT},
			{"TASK_ROLLERMINE_UNBURROW", R::TASK_ROLLERMINE_UNBURROW},
			{"TASK_ROLLERMINE_GET_PATH_TO_FLEE", R::TASK_ROLLERMINE_GET_PATH_TO_FLEE},
		},
		{}, std::vector<const char*>(std::begin(kRollermineScheduleTexts), std::end(kRollermineScheduleTexts)));
	return schedules;
}

// Takes the pointer by reference and leaves it null, which the sound updates read as "create a new
// patch".
void DestroyPatch(CSoundPatch*& patch)
{
	if (patch)
		Sounds().DestroyPatch(patch);
	patch = nullptr;
}

// Without an engine trace interface each point counts as dry.
bool IsFluidAt(const Vector& point)
{
	return enginetrace && (enginetrace->GetPointContents(point, nullptr) & kFluidMask) != 0;
}
} // namespace

DATA_BEGIN_PLAIN(CRollerController)
DATA_FIELD(m_vecAngular, FIELD_VECTOR)
DATA_FIELD(m_vecLinear, FIELD_VECTOR)
DATA_FIELD(m_fIsStopped, FIELD_BOOLEAN)
DATA_END()

DATA_BEGIN(CNPC_RollerMine)
DATA_CUSTOM_FIELD(m_pRollSound, GetSoundSaveRestoreOps())
DATA_CUSTOM_FIELD(m_pPingSound, GetSoundSaveRestoreOps())
DATA_EMBEDDED(m_RollerController)
DATA_CUSTOM_FIELD(m_pMotionController, GetPhysObjSaveRestoreOps(PIID_IPHYSICSMOTIONCONTROLLER))
DATA_FIELD(m_flSeeVehiclesOnlyBeyond, FIELD_FLOAT)
DATA_FIELD(m_flActiveTime, FIELD_TIME)
DATA_FIELD(m_flChargeTime, FIELD_TIME)
DATA_FIELD(m_flGoIdleTime, FIELD_TIME)
DATA_FIELD(m_flShockTime, FIELD_TIME)
DATA_FIELD(m_flForwardSpeed, FIELD_FLOAT)
DATA_FIELD(m_bIsOpen, FIELD_BOOLEAN)
DATA_FIELD(m_bHeld, FIELD_BOOLEAN)
DATA_FIELD(m_hVehicleStuckTo, FIELD_EHANDLE)
DATA_FIELD(m_flPreventUnstickUntil, FIELD_TIME)
DATA_FIELD(m_flNextHop, FIELD_TIME)
DATA_FIELD(m_bIsPrimed, FIELD_BOOLEAN)
DATA_FIELD(m_iSoundEventFlags, FIELD_INTEGER)
DATA_FIELD(m_rollingSoundState, FIELD_INTEGER)
DATA_KEYFIELD(m_bStartBuried, FIELD_BOOLEAN, "StartBuried")
DATA_FIELD(m_bBuried, FIELD_BOOLEAN)
DATA_FIELD(m_wakeUp, FIELD_BOOLEAN)
DATA_FIELD(m_bEmbedOnGroundImpact, FIELD_BOOLEAN)
DATA_CUSTOM_FIELD(m_pConstraint, GetPhysObjSaveRestoreOps(PIID_IPHYSICSCONSTRAINT))
DATA_INPUTFUNC(FIELD_VOID, "ConstraintBroken", InputConstraintBroken)
DATA_INPUTFUNC(FIELD_VOID, "RespondToChirp", InputRespondToChirp)
DATA_INPUTFUNC(FIELD_VOID, "RespondToExplodeChirp", InputRespondToExplodeChirp)
DATA_INPUTFUNC(FIELD_VOID, "JoltVehicle", InputJoltVehicle)
DATA_ENTITYFUNC(SpikeTouch)
DATA_ENTITYFUNC(ShockTouch)
DATA_ENTITYFUNC(CloseTouch)
DATA_ENTITYFUNC(EmbedTouch)
DATA_THINKFUNC(Explode)
DATA_THINKFUNC(PreDetonate)
DATA_OUTPUT(m_OnPhysGunDrop, "OnPhysGunDrop")
DATA_OUTPUT(m_OnPhysGunPickup, "OnPhysGunPickup")
DATA_END()

EXTERN_SEND_TABLE(DT_AI_BaseNPC);

QV_SERVER_CLASS_IMPL(CNPC_RollerMine, DT_RollerMine)
SEND_TABLE_BEGIN(CNPC_RollerMine, DT_RollerMine)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_AI_BaseNPC)),
	SendPropInt(SEND_MEMBER(m_bIsOpen), 1, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_flActiveTime), 0, PROPF_NOSCALE),
SEND_TABLE_END()

QV_ENTITY_FACTORY(npc_rollermine, CNPC_RollerMine);

bool IsRollerMine(CBaseEntity* entity) { return dynamic_cast<CNPC_RollerMine*>(entity) != nullptr; }

CBaseEntity* SpawnDroppedRollermine(const Vector& origin, CBaseEntity* owner)
{
	auto* mine = dynamic_cast<CNPC_RollerMine*>(CreateEntityByName("npc_rollermine"));
	if (!mine)
	{
		Warning("NULL Ent in Rollermine Create!\n");
		return nullptr;
	}
	mine->SetAbsOrigin(origin);
	mine->SetOwnerEntity(owner);
	DispatchSpawn(mine);
	// Flag and touch function are set after the spawn, so whatever Spawn sets up can't replace
	// EmbedTouch.
	mine->SetEmbedOnGroundImpact(true);
	mine->SetTouch(&CNPC_RollerMine::EmbedTouch);
	return mine;
}

// --- construction and the class's ids ------------------------------------------------------------------------------

CNPC_RollerMine::CNPC_RollerMine() { EnsureClassRegistered(); }

// UpdateOnRemove has normally destroyed the motion controller and cleared the pointer, so it isn't
// destroyed twice. Without a physics environment the pointers are merely dropped.
CNPC_RollerMine::~CNPC_RollerMine()
{
	if (physenv)
	{
		if (m_pMotionController)
			physenv->DestroyMotionController(m_pMotionController);
		if (m_pConstraint)
			physenv->DestroyConstraint(m_pConstraint);
	}
	m_pMotionController = nullptr;
	m_pConstraint = nullptr;
}

bool CNPC_RollerMine::EnsureClassRegistered() { return RollermineSchedules().EnsureLoaded(); }

bool CNPC_RollerMine::AreClassSchedulesLoaded() { return EnsureClassRegistered(); }

CAI_ClassScheduleIdSpace* CNPC_RollerMine::GetClassScheduleIdSpace()
{
	// Loads the schedules first, so that a caller doesn't get an id space that is still unfilled.
	EnsureClassRegistered();
	return &g_rollermineSpace;
}

// --- spawning ---------------------------------------------------------------------------------------------------------

void CNPC_RollerMine::Precache()
{
	PrecacheModel(kClosedModel);
	PrecacheModel(kOpenModel);
	PrecacheModel("sprites/bluelight1.vmt");
	PrecacheModel("sprites/rollermine_shock.vmt");
	// The client's open mine arcs with this sprite, which it can only find by index.
	PrecacheModel("sprites/lgtning.vmt");
	for (const char* sound : kSounds)
		PrecacheScriptSound(sound);
	BaseClass::Precache();
}

void CNPC_RollerMine::Spawn()
{
	Precache();
	SetSolid(SHAPE_VPHYSICS);
	AddSolidFlags(SOLIDF_NOT_STANDABLE | 0x40);
	BaseClass::Spawn();
	AddEFlags(EFLAG_DONTBLOCKLOS);
	AddEFlags(0x8000000);
	CapabilitiesClear();
	CapabilitiesAdd(0x1 | 0x20000 | 0x4000000);

	m_pRollSound = nullptr;
	// Marked open first, so that Close acts as on an open mine and brings it into the closed
	// state.
	NetworkSet(m_bIsOpen, true);
	Close();
	m_flFieldOfView = -1.0f;
	m_flForwardSpeed = -1200.0f;
	SetBloodColor(-1);
	SetHullType(HULL_SMALL_CENTERED);
	SetHullSizeNormal();

	NetworkSet(m_flActiveTime, 0.0f);
	// CreateVPhysics chooses between a fixed body and a rolling one by this flag, so it must be
	// settled before the body is made.
	m_bBuried = m_bStartBuried;
	if (m_bStartBuried)
		BuryIntoGround();

	InitializeNPC();
	// Hits still reach OnTakeDamage, which decides by damage type what they do and returns 0 each
	// time.
	SetTakeDamage(DAMAGEABLE_EVENTS_ONLY);
	if (GetSenses())
		GetSenses()->SetDistLook(2048.0f);
	// No state yet; the AI's first think takes it to its ideal state, idle.
	m_NPCState = NPC_STATE_NONE;
	m_rollingSoundState = ROLL_SOUND_SILENT;
	m_pConstraint = nullptr;
	m_flSeeVehiclesOnlyBeyond = 300.0f;
	m_flGroundSpeed = 20.0f;
	m_hVehicleStuckTo = nullptr;
	m_flPreventUnstickUntil = 0.0f;
	m_flNextHop = 0.0f;
}

// Drops a box of 16 units half-size from 64 above the origin to the ground, then sinks the mine by
// half its own height from where the box stopped. Over a floor at z 0 the box rests at about 16,
// so a mine 24 high ends up centred near 4, partly below the floor.
void CNPC_RollerMine::BuryIntoGround(TraceResult* ground)
{
	const Vector origin = GetAbsOrigin();
	const Vector hull(16.0f, 16.0f, 16.0f);
	TraceResult trace;
	UTIL_TraceHull(origin + Vector(0, 0, 64), origin - Vector(0, 0, kTraceReach), -hull, hull, kNpcSolidMask, this,
				   GetCollisionGroup(), &trace);
	const Vector end = trace.endpos - Vector(0, 0, (CollisionProp()->OBBMaxs().z - CollisionProp()->OBBMins().z) * 0.5f);
	const Vector still(0, 0, 0);
	Teleport(&end, nullptr, &still);
	SetMoveType(MOVETYPE_NONE);
	SetSchedule(SCHED_ROLLERMINE_BURIED_WAIT);
	if (ground)
		*ground = trace;
}

bool CNPC_RollerMine::CreateVPhysics()
{
	// The fixed body serves only while buried; the unburrow task calls BecomePhysical itself once
	// the mine is out.
	if (m_bBuried)
	{
		VPhysicsInitStatic();
		return true;
	}
	return BecomePhysical();
}

void CNPC_RollerMine::UpdateOnRemove()
{
	if (physenv)
	{
		if (m_pMotionController)
			physenv->DestroyMotionController(m_pMotionController);
		// Cleared so that the destructor doesn't destroy the controller again.
		m_pMotionController = nullptr;
	}
	// The vehicle is let go before the base class takes the entity apart.
	UnstickFromVehicle();
	BaseClass::UpdateOnRemove();
}

void CNPC_RollerMine::OnRestore()
{
	BaseClass::OnRestore();
	// The handler is a member of this object, so the restored controller must be pointed at its
	// present address before it can steer the mine again.
	if (m_pMotionController)
		m_pMotionController->SetEventHandler(&m_RollerController);
	// A mine stuck to a live vehicle relies on a queued jolt event. One is added only if the
	// restored queue holds none, or the jolts would double.
	if (IsStuckToLiveVehicle() && !g_EventQueue.HasPendingEvent(this, "JoltVehicle"))
		QueueJolt();
}

void CNPC_RollerMine::DrawDebugGeometryOverlays()
{
	if ((m_debugOverlays & 0x4) && debugoverlay && GetSenses())
	{
		const float look = GetSenses()->GetDistLook();
		const Vector origin = GetAbsOrigin();
		const Vector mins(-look, -look, -64.0f), maxs(look, look, 64.0f);
		debugoverlay->OverlayBox(&origin.x, &mins.x, &maxs.x, nullptr, 255, 0, 0, 0, 0.0f);
	}
	BaseClass::DrawDebugGeometryOverlays();
}

// While held it reports another class, so relationships looked up by class change for as long as
// it is carried.
int CNPC_RollerMine::Classify() { return m_bHeld ? kHeldClass : 9; }

Vector CNPC_RollerMine::EyePosition()
{
	return WorldSpaceCenter() + Vector(0, 0, CollisionProp()->OBBMaxs().z);
}

bool CNPC_RollerMine::IsActive() const { return Now() >= m_flActiveTime; }

// Sets the end of the stun rather than adding to it: stunned for 1 second at time 10 the mine is
// inactive until 11, even if an earlier stun would have lasted longer.
void CNPC_RollerMine::SetStunned(float seconds) { NetworkSet(m_flActiveTime, Now() + seconds); }

CBaseEntity* CNPC_RollerMine::GetVehicleStuckTo() { return m_hVehicleStuckTo.Get(); }

// False as well once the vehicle is dead or its handle no longer resolves, so a wreck doesn't keep
// the mine passive.
bool CNPC_RollerMine::IsStuckToLiveVehicle()
{
	CBaseEntity* vehicle = m_hVehicleStuckTo.Get();
	return vehicle && vehicle->GetLifeState() == LIFESTATE_ALIVE;
}

// --- schedules --------------------------------------------------------------------------------------------------------

int CNPC_RollerMine::SelectSchedule()
{
	// The order is the priority: buried beats everything, then being held, stunned or stuck, then
	// fear, then combat. A buried mine therefore neither flees nor charges before it has dug
	// itself out.
	if (m_bBuried)
	{
		if (HasCondition(COND_NEW_ENEMY) || HasCondition(COND_LIGHT_DAMAGE))
			return SCHED_ROLLERMINE_BURIED_UNBURROW;
		return SCHED_ROLLERMINE_BURIED_WAIT;
	}
	if (m_bHeld || !IsActive() || IsStuckToLiveVehicle())
		return SCHED_ALERT_STAND;
	if (HasCondition(COND_SEE_FEAR))
		return SCHED_ROLLERMINE_FLEE;
	if (GetState() == NPC_STATE_COMBAT)
	{
		if (HasCondition(COND_CAN_RANGE_ATTACK1))
			return SCHED_ROLLERMINE_RANGE_ATTACK1;
		return SCHED_ROLLERMINE_CHASE_ENEMY;
	}
	// A hopping ball is often off the ground, so the condition is dropped before it can sway the
	// base class's choice.
	ClearCondition(COND_FLOATING_OFF_GROUND);
	return BaseClass::SelectSchedule();
}

int CNPC_RollerMine::RangeAttack1Conditions(float, float distance)
{
	if (!HasCondition(COND_SEE_ENEMY))
		return COND_NONE;
	// Comes before the range limits, so an enemy worth intercepting can be charged even from 5000
	// units, beyond the usual 4096.
	if (ShouldIntercept())
		return COND_CAN_RANGE_ATTACK1;
	if (distance > 4096.0f)
		return COND_TOO_FAR_TO_ATTACK;
	if (distance < 1.0f)
		return COND_TOO_CLOSE_TO_ATTACK;
	return COND_CAN_RANGE_ATTACK1;
}

// Returns the cosine between the vehicle's course and the direction to the mine: 1 when it comes
// straight on, negative when it drives away, 0 without a vehicle.
float CNPC_RollerMine::VehicleHeadingToward(CBasePlayer* driver)
{
	CBaseEntity* vehicle = driver ? driver->GetVehicleEntity() : nullptr;
	if (!vehicle)
		return 0.0f;
	Vector velocity = vehicle->GetSmoothedVelocity();
	// The physics body's own velocity, where there is one, replaces the smoothed one.
	if (IPhysicsObject* physics = vehicle->VPhysicsGetObject())
		physics->GetVelocity(&velocity, nullptr);
	// A nearly stopped vehicle has no reliable course. The 0.1 passes the limit of 0 for a mine
	// above ground but not the 0.94 for a buried one.
	if (velocity.Length() < 10.0f)
		return 0.1f;
	NormalizeVector(velocity);
	Vector toMine = GetAbsOrigin() - vehicle->GetAbsOrigin();
	NormalizeVector(toMine);
	return DotProduct(velocity, toMine);
}

bool CNPC_RollerMine::IsValidEnemy(CBaseEntity* entity)
{
	if (!entity)
		return false;
	const float distance = (entity->GetAbsOrigin() - GetAbsOrigin()).Length();
	// Past this distance only a player in an approaching vehicle counts. The limit is 300 when
	// idle and 800 otherwise, so a player on foot 500 units away is ignored by an idle mine but
	// can be taken by an alert one.
	if (distance >= m_flSeeVehiclesOnlyBeyond)
	{
		CBasePlayer* player = ToBasePlayer(entity);
		if (!player || !player->IsInAVehicle())
			return false;
		const float heading = VehicleHeadingToward(player);
		// A buried mine wants the vehicle within 20 degrees of coming straight at it; one above
		// ground accepts whatever isn't driving sideways or away.
		if (heading <= (m_bBuried ? kCos20 : 0.0f))
			return false;
	}
	else if (GetRelationshipDisposition(entity) == D_FR)
	{
		return false;
	}
	return BaseClass::IsValidEnemy(entity);
}

bool CNPC_RollerMine::QuerySeeEntity(CBaseEntity* entity)
{
	// Something feared goes unseen beyond 300 units, so it doesn't set off the flee schedule from
	// afar; the flee task searches within the same distance.
	if (entity && GetRelationshipDisposition(entity) == D_FR)
		return (entity->WorldSpaceCenter() - WorldSpaceCenter()).Length() <= kFearSeeDistance;
	return true;
}

NPC_STATE CNPC_RollerMine::SelectIdealState()
{
	if (GetState() == NPC_STATE_COMBAT && HasCondition(COND_ENEMY_TOO_FAR))
	{
		// Both the memory and the current enemy are dropped, so the mine doesn't at once take up
		// again what it has just given up. It then stays alert for 10 seconds before
		// ShouldGoToIdleState lets it rest.
		ClearEnemyMemory();
		SetEnemy(nullptr);
		m_flGoIdleTime = Now() + 10.0f;
		return NPC_STATE_ALERT;
	}
	return BaseClass::SelectIdealState();
}

bool CNPC_RollerMine::ShouldGoToIdleState() { return Now() > m_flGoIdleTime; }

void CNPC_RollerMine::OnStateChange(NPC_STATE oldState, NPC_STATE newState)
{
	if (newState == NPC_STATE_IDLE)
	{
		if (GetSenses())
			GetSenses()->SetDistLook(2048.0f);
		SetDistTooFar(2048.0f);
		m_flSeeVehiclesOnlyBeyond = 300.0f;
		ZeroRoll();
		// Re-armed on each return to idle, so that the next alarm may wake the neighbours once
		// more.
		m_wakeUp = true;
		// Returns here, or the wider limit of 800 at the end would replace the idle one.
		return;
	}
	if (oldState == NPC_STATE_IDLE)
		WakeNeighbours();
	if (GetSenses())
		GetSenses()->SetDistLook(2048.0f);
	SetDistTooFar(2048.0f);
	m_flSeeVehiclesOnlyBeyond = 800.0f;
}

// Wakes others at most once per idle spell. A squad is woken as a whole; without one, up to two
// idle mines within 256 units sideways and 64 up or down are.
void CNPC_RollerMine::WakeNeighbours()
{
	if (!m_wakeUp || !IsActive())
		return;
	m_wakeUp = false;
	if (CAI_Squad* squad = GetSquad())
	{
		int iterator = 0;
		for (CAI_BaseNPC* member = squad->GetFirstMember(&iterator); member; member = squad->GetNextMember(&iterator))
			WakeIdleRollermine(member);
		return;
	}
	CBaseEntity* list[kMaxNeighbours];
	const Vector origin = GetAbsOrigin();
	int count = UTIL_EntitiesInBox(list, kMaxNeighbours, origin - Vector(256, 256, 64), origin + Vector(256, 256, 64),
								   FL_NPC);
	// The list is walked from its end and not by distance, and only mines that were really idle
	// use up the two places.
	int woken = 0;
	while (count-- > 0 && woken < 2)
	{
		if (list[count] != this && WakeIdleRollermine(list[count]))
			++woken;
	}
}

bool CNPC_RollerMine::WakeIdleRollermine(CBaseEntity* other)
{
	if (!other || other == this || !other->ClassMatches(GetClassname()))
		return false;
	auto* mine = dynamic_cast<CNPC_RollerMine*>(other);
	if (!mine || mine->GetState() != NPC_STATE_IDLE)
		return false;
	// Disarms the woken mine, so that its own change out of idle doesn't wake further ones and the
	// alarm doesn't run on from mine to mine.
	mine->m_wakeUp = false;
	mine->m_IdealNPCState = NPC_STATE_ALERT;
	return true;
}

// --- tasks of the body ------------------------------------------------------------------------------------------------

void CNPC_RollerMine::StartTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_STOP_MOVING:
		ZeroRoll();
		TaskComplete();
		return;
	case TASK_ROLLERMINE_BURIED_WAIT:
		if (HasCondition(COND_SEE_ENEMY))
			TaskComplete();
		return;
	case TASK_ROLLERMINE_UNBURROW:
	{
		// Not solid and flying without clipping, the mine rises through the ground at 256 units a
		// second; RunTask turns it into a ball once it is clear.
		AddSolidFlags(SOLIDF_NOT_SOLID);
		SetMoveType(MOVETYPE_NOCLIP);
		SetAbsVelocity(Vector(0, 0, 256));
		Open();
		TraceResult trace;
		UTIL_TraceLine(GetAbsOrigin() + Vector(0, 0, 1), GetAbsOrigin() - Vector(0, 0, 64), 0x400B, this, 0, &trace);
		// Dust is thrown up only if there is ground within 64 units below.
		if (trace.fraction < 1.0f)
		{
			const QAngle& angles = GetAbsAngles();
			SendAntlionDust(trace.endpos + Vector(0, 0, 24), Vector(angles.x, angles.y, angles.z));
		}
		return;
	}
	case TASK_ROLLERMINE_CHARGE_ENEMY:
	case TASK_RUN_PATH:
	case TASK_WALK_PATH:
	{
		IPhysicsObject* physics = VPhysicsGetObject();
		if (!physics)
		{
			TaskFail("Roller lost internal physics object?");
			return;
		}
		// A sleeping physics body isn't simulated, so it has to be woken before it can start to
		// roll.
		physics->Wake();
		if (task->iTask == TASK_ROLLERMINE_CHARGE_ENEMY)
			m_flChargeTime = Now();
		return;
	}
	case TASK_ROLLERMINE_GET_PATH_TO_FLEE:
	{
		CBaseEntity* nearest = nullptr;
		// Starting at the limit makes the search skip whatever is 300 units away or more. If
		// nothing remains the task fails, and the schedule falls back to standing idle.
		float best = kFearSeeDistance;
		if (CAI_Enemies* enemies = GetEnemies())
		{
			CAI_Enemies::Iterator it;
			for (AI_EnemyInfo_t* info = enemies->GetFirst(&it); info; info = enemies->GetNext(&it))
			{
				CBaseEntity* enemy = info->hEnemy.Get();
				if (!enemy || enemy->GetLifeState() != LIFESTATE_ALIVE || GetRelationshipDisposition(enemy) != D_FR)
					continue;
				const float distance = (enemy->WorldSpaceCenter() - WorldSpaceCenter()).Length();
				if (distance < best)
				{
					best = distance;
					nearest = enemy;
				}
			}
		}
		if (!nearest)
		{
			TaskFail("Couldn't find nearest feared object.");
			return;
		}
		if (GetMotor())
			GetMotor()->SetIdealYawToTargetWithNoise(nearest->WorldSpaceCenter(), 0.0f);
		// The base class's move-away task does the work under its own id, with the distance from
		// the schedule text. RunTask has to translate the id in the same way, since it is still
		// called with this class's task.
		const ScheduleTask away = {TASK_MOVE_AWAY_PATH, task->flTaskData};
		BaseClass::StartTask(&away);
		return;
	}
	default:
		BaseClass::StartTask(task);
	}
}

void CNPC_RollerMine::RunTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_ROLLERMINE_BURIED_WAIT:
		if (HasCondition(COND_SEE_ENEMY) || HasCondition(COND_LIGHT_DAMAGE))
			TaskComplete();
		return;
	case TASK_ROLLERMINE_UNBURROW:
	{
		const Vector hull(16.0f, 16.0f, 16.0f);
		TraceResult trace;
		// A trace that starts and ends at the same point only asks whether the box overlaps
		// something solid; while it does, the mine keeps rising.
		UTIL_TraceHull(WorldSpaceCenter(), WorldSpaceCenter(), -hull, hull, kNpcSolidMask, this, GetCollisionGroup(),
					   &trace);
		if (trace.startsolid || trace.allsolid)
			return;
		// Cleared before the body is made, so that the mine no longer counts as buried. If that
		// fails the flag goes back and the next run tries again.
		m_bBuried = false;
		if (!BecomePhysical())
		{
			m_bBuried = true;
			return;
		}
		// The hop needs the physical body, so it follows BecomePhysical.
		Hop(256.0f);
		TaskComplete();
		m_IdealNPCState = NPC_STATE_ALERT;
		return;
	}
	case TASK_ROLLERMINE_GET_PATH_TO_FLEE:
	{
		const ScheduleTask away = {TASK_MOVE_AWAY_PATH, task->flTaskData};
		BaseClass::RunTask(&away);
		return;
	}
	case TASK_RUN_PATH:
	case TASK_WALK_PATH:
		RunMovement(task);
		return;
	case TASK_ROLLERMINE_CHARGE_ENEMY:
		RunCharge(task);
		return;
	default:
		BaseClass::RunTask(task);
	}
}

// --- thinking: water and sounds ---------------------------------------------------------------------------------------

void CNPC_RollerMine::PrescheduleThink()
{
	const Vector origin = GetAbsOrigin();
	// Both the origin and a point 64 units higher must be in fluid, so a mine rolls through
	// shallow water and blows up only in deep water.
	if (IsFluidAt(origin) && IsFluidAt(origin + Vector(0, 0, 64)))
	{
		Explode();
		// No sound updates after the explosion, as they could start a loop on a mine about to be
		// removed.
		return;
	}
	UpdateRollingSound();
	UpdatePingSound();
}

void CNPC_RollerMine::UpdateRollingSound()
{
	// The off state holds until something else changes it; this update doesn't leave it.
	if (m_rollingSoundState == ROLL_SOUND_OFF)
		return;
	const float speed = RollingSpeed();
	int state = ROLL_SOUND_SILENT;
	if (speed > 0.0f)
		state = m_bIsOpen ? ROLL_SOUND_OPEN : ROLL_SOUND_CLOSED;
	const char* name = m_bIsOpen ? "NPC_RollerMine.RollWithSpikes" : "NPC_RollerMine.Roll";
	if (state != m_rollingSoundState)
	{
		// Open and closed mines roll with different sounds, so a change of state needs a new patch
		// and not just a new pitch.
		DestroyPatch(m_pRollSound);
		m_rollingSoundState = state;
		if (state == ROLL_SOUND_SILENT)
			return;
		SoundScriptParameters params;
		GetParametersForSound(name, params, nullptr);
		CPASAttenuationFilter filter(this, 0.8f);
		m_pRollSound = Sounds().CreatePatch(filter, entindex(), 0, name, 0.8f);
		if (m_pRollSound)
			Sounds().Play(m_pRollSound, params.volume, static_cast<float>(params.pitch));
	}
	if (!m_pRollSound)
		return;
	SoundScriptParameters params;
	GetParametersForSound(name, params, nullptr);
	// Pitch and volume both follow the speed: with a pitch range of 80 to 120, a speed of 0.5
	// gives pitch 100 and half the volume.
	const float pitch = params.pitchlow + (params.pitchhigh - params.pitchlow) * speed;
	Sounds().ChangePitch(m_pRollSound, pitch, 0.1f);
	Sounds().ChangeVolume(m_pRollSound, params.volume * speed, 0.1f);
}

void CNPC_RollerMine::UpdatePingSound()
{
	CBaseEntity* enemy = GetEnemy();
	// The ping is heard only from an open mine that has an enemy, isn't held and whose shock time
	// has passed; otherwise the patch is destroyed and later made anew.
	if (!m_bIsOpen || Now() < m_flShockTime || m_bHeld || !enemy)
	{
		DestroyPatch(m_pPingSound);
		return;
	}
	const float distance = std::clamp((enemy->GetAbsOrigin() - GetAbsOrigin()).Length(), 1.0f, 256.0f);
	// Rises as the enemy nears: 0 at 256 units and beyond, 0.75 at 64. It drives the pitch only,
	// and the volume stays that of the sound script.
	const float f = 1.0f - distance / 256.0f;
	SoundScriptParameters params;
	GetParametersForSound("NPC_RollerMine.Ping", params, nullptr);
	if (!m_pPingSound)
	{
		CPASAttenuationFilter filter(this, 0.8f);
		m_pPingSound = Sounds().CreatePatch(filter, entindex(), 0, "NPC_RollerMine.Ping", 0.8f);
		if (m_pPingSound)
			Sounds().Play(m_pPingSound, params.volume, 101.0f);
	}
	if (!m_pPingSound)
		return;
	Sounds().ChangePitch(m_pPingSound, params.pitchlow + (params.pitchhigh - params.pitchlow) * f, 0.1f);
	Sounds().ChangeVolume(m_pPingSound, params.volume, 0.1f);
}

void CNPC_RollerMine::StopLoopingSounds()
{
	DestroyPatch(m_pRollSound);
	DestroyPatch(m_pPingSound);
	BaseClass::StopLoopingSounds();
}

// --- chirps -----------------------------------------------------------------------------------------------------------

void CNPC_RollerMine::InputRespondToChirp(InputData&) { EmitSound("NPC_RollerMine.ChirpRespond"); }

void CNPC_RollerMine::InputRespondToExplodeChirp(InputData&)
{
	EmitSound("NPC_RollerMine.ExplodeChirpRespond");
	Explode();
}

// --- damage -----------------------------------------------------------------------------------------------------------

void CNPC_RollerMine::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	if (info.GetDamageType() & (kDamageBullet | kDamageClub))
	{
		CTakeDamageInfo scaled = info;
		// Only the force grows, not the damage: bullets and blows knock the mine about 20 times
		// harder, and 40 times while it clings to a vehicle, which helps to shoot it loose.
		scaled.ScaleDamageForce(IsStuckToLiveVehicle() ? 40.0f : 20.0f);
		BaseClass::TraceAttack(scaled, direction, trace);
		return;
	}
	BaseClass::TraceAttack(info, direction, trace);
}

// Sorts hits by type. Bullets and blows only push the mine, a blast pushes it and lights the fuse,
// and pure burning lights the fuse without a push.
int CNPC_RollerMine::OnTakeDamage(const CTakeDamageInfo& info)
{
	const int type = info.GetDamageType();
	if (!(type & kDamageBurn))
	{
		// A buried mine doesn't move by physics, so it isn't pushed, but the condition set below
		// still makes it dig itself out.
		if (IPhysicsObject* physics = VPhysicsGetObject(); physics && GetMoveType() == MOVETYPE_VPHYSICS)
		{
			const Vector spin = RandomVectorInRange(-200.0f, 200.0f);
			physics->AddVelocity(nullptr, &spin);
			m_RollerController.m_vecAngular *= 0.8f;
			VPhysicsTakeDamage(info);
		}
		SetCondition(COND_LIGHT_DAMAGE);
	}
	if (!(type & (kDamageBurn | kDamageBlast)))
		return 0;
	CBaseEntity* attacker = info.GetAttacker();
	// Another mine's blast only stuns this one and makes it hop, so one explosion doesn't set off
	// a whole group.
	if (attacker && attacker->ClassMatches(GetClassname()))
	{
		ZeroRoll();
		SetStunned(sk_rollermine_stun_delay.GetFloat());
		Hop(300.0f);
		return 0;
	}
	SetThink(&CNPC_RollerMine::PreDetonate);
	// The random delay spreads out mines caught by the same blast.
	SetNextThink(Now() + EngineRandomFloat(0.1f, 0.5f));
	return 0;
}

float CNPC_RollerMine::GetAttackDamageScale(CBaseEntity* victim)
{
	if ((m_spawnflags & SF_ROLLERMINE_FRIENDLY) && victim)
	{
		if (victim->IsPlayer())
			return 0.0f;
		auto* npc = dynamic_cast<CAI_BaseNPC*>(victim);
		CBasePlayer* player = UTIL_GetLocalPlayer();
		// Spares characters that don't hate the player; with no player present, every NPC victim
		// is spared.
		if (npc && (!player || npc->GetRelationshipDisposition(player) != D_HT))
			return 0.0f;
	}
	return BaseClass::GetAttackDamageScale(victim);
}

void CNPC_RollerMine::PreDetonate()
{
	Hop(300.0f);
	// Without a touch function, whatever it hits in the air no longer triggers its contact
	// behaviour.
	SetTouch(nullptr);
	SetThink(&CNPC_RollerMine::Explode);
	// Together with the delay from OnTakeDamage, the explosion comes 0.6 to 1 second after the
	// hit.
	SetNextThink(Now() + 0.5f);
	EmitSound("NPC_RollerMine.Hurt");
}

void CNPC_RollerMine::Explode()
{
	// Switched off first, because the mine's own blast would otherwise come back to it through
	// OnTakeDamage.
	SetTakeDamage(DAMAGEABLE_NO);
	const int magnitude = m_bIsPrimed ? 100 : 25;
	if (IsFluidAt(GetAbsOrigin()))
	{
		CEffectData data;
		data.m_vOrigin = WorldSpaceCenter();
		data.m_flMagnitude = static_cast<float>(magnitude);
		data.m_flScale = 128.0f;
		data.m_fFlags = 1064;
		DispatchEffect("WaterSurfaceExplosion", data);
	}
	else
	{
		ExplosionCreate(WorldSpaceCenter(), GetAbsAngles(), this, magnitude, 128, 0);
	}
	CTakeDamageInfo info(this, this, 1.0f, 0);
	// Called by hand, since OnTakeDamage doesn't kill the mine by draining its health.
	OnKilled(info);
	SetThink(&CBaseEntity::SUB_Remove);
	// Removal waits for the next think, so that callers such as PrescheduleThink still return into
	// a living object.
	SetNextThink(Now());
}
