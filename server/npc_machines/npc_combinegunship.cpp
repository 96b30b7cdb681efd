// The gunship: its data and network table, spawn, inputs, enemy rules, the
// pings it makes while searching, its banking flight model, drag and sounds.
#include "server/npc_machines/npc_combinegunship.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/server_game_entities.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_memory.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/sendprop.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/npc_machines/npc_heli_avoidance.h"
#include "server/physics/physics_hook.h"
#include "server/player/player.h"
#include "shared/gameplay/ammodef.h"
#include "shared/physics/physics_saverestore.h"
#include "shared/sound/soundenvelope.h"

// Spawn reads sk_gunship_burst_min once and hands it to SetupTrackPathing, so the value set there
// affects how a gunship follows its track, and a change reaches only gunships spawned afterwards.
ConVar sk_gunship_burst_size("sk_gunship_burst_size", "15");
ConVar sk_gunship_burst_min("sk_gunship_burst_min", "800");
ConVar sk_gunship_burst_dist("sk_gunship_burst_dist", "768");
ConVar sk_gunship_health_increments("sk_gunship_health_increments", "0");
// 0x4000: a cheat.
ConVar g_debug_gunship("g_debug_gunship", "0", 0x4000);

QV_ENTITY_FACTORY(npc_combinegunship, CNPC_CombineGunship);
QV_ENTITY_FACTORY(info_target_gunshipcrash, CTargetGunshipCrash);

// Shared by all gunships. -1 means not yet registered; Precache fills in all three together, and
// code that uses them checks for a negative id first.
int CNPC_CombineGunship::ACT_GUNSHIP_PATROL = -1;
int CNPC_CombineGunship::ACT_GUNSHIP_HOVER = -1;
int CNPC_CombineGunship::ACT_GUNSHIP_CRASH = -1;

namespace
{
CSoundEnvelopeController& CombinegunshipSounds() { return CSoundEnvelopeController::GetController(); }

int RegisterGunshipActivity(const char* name) { return AI_DeclarePrivateActivity(name); }

// Takes the pointer by reference so the owner's member is cleared too. That makes a second call on
// the same member do nothing, which matters because StopLoopingSounds also runs from the
// destructor.
void DestroyPatch(CSoundPatch*& patch)
{
	if (patch)
		CombinegunshipSounds().DestroyPatch(patch);
	patch = nullptr;
}

// Its own id space, under the NPC base's, with nothing in it yet.
CAI_ClassScheduleIdSpace g_gunshipSpace;
CAI_ClassSchedules g_gunshipSchedules("CNPC_CombineGunship", &g_gunshipSpace,
									  &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(), {}, {}, {}, {});
} // namespace

DATA_BEGIN_PLAIN(CGunshipRagdollMotion)
DATA_END()

simresult_e CGunshipRagdollMotion::Simulate(IPhysicsMotionController*, IPhysicsObject*, float, Vector& linear,
											 Vector& angular)
{
	// Both vectors are constant, so the ragdoll is lifted and spun at a steady rate whatever the
	// time step. The return value makes them accelerations in world axes: mass does not change the
	// motion, and the lift stays upward however the body tumbles.
	linear = Vector(0, 0, 400);
	angular = Vector(0, 600, 100);
	return SIM_GLOBAL_ACCELERATION;
}

DATA_BEGIN(CTargetGunshipCrash)
DATA_FIELD(m_bDisabled, FIELD_BOOLEAN)
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_END()

DATA_BEGIN(CNPC_CombineGunship)
DATA_ENTITYFUNC(FlyTouch)
DATA_FIELD(m_flNextGroundAttack, FIELD_TIME)
DATA_FIELD(m_bIsGroundAttacking, FIELD_BOOLEAN)
DATA_FIELD(m_bCanGroundAttack, FIELD_BOOLEAN)
DATA_FIELD(m_flGroundAttackTime, FIELD_TIME)
DATA_FIELD(m_pRotorWashModel, FIELD_CLASSPTR)
DATA_FIELD(m_pSmokeTrail, FIELD_EHANDLE)
DATA_FIELD(m_hGroundAttackTarget, FIELD_EHANDLE)
DATA_CUSTOM_FIELD(m_pAirExhaustSound, GetSoundSaveRestoreOps())
DATA_CUSTOM_FIELD(m_pAirBlastSound, GetSoundSaveRestoreOps())
DATA_CUSTOM_FIELD(m_pCannonSound, GetSoundSaveRestoreOps())
DATA_FIELD(m_vecAngAcceleration, FIELD_VECTOR)
DATA_FIELD(m_flDeltaT, FIELD_FLOAT)
DATA_FIELD(m_flTimeNextAttack, FIELD_TIME)
DATA_FIELD(m_flNextSeeEnemySound, FIELD_TIME)
DATA_FIELD(m_flEndDestructTime, FIELD_TIME)
DATA_FIELD(m_flNextRocket, FIELD_TIME)
DATA_FIELD(m_iDoSmokePuff, FIELD_INTEGER)
DATA_FIELD(m_iAmmoType, FIELD_INTEGER)
DATA_FIELD(m_iBurstSize, FIELD_INTEGER)
DATA_FIELD(m_flBurstDelay, FIELD_FLOAT)
DATA_FIELD(m_fBlindfire, FIELD_BOOLEAN)
DATA_FIELD(m_fOmniscient, FIELD_BOOLEAN)
DATA_FIELD(m_bIsFiring, FIELD_BOOLEAN)
DATA_FIELD(m_iBurstHits, FIELD_INTEGER)
DATA_FIELD(m_flTimeNextPing, FIELD_TIME)
DATA_FIELD(m_flPenetrationDepth, FIELD_FLOAT)
// A world point: carried across a level change it moves with the landmark, or the aim would be off by its offset.
DATA_FIELD(m_vecAttackPosition, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecAttackVelocity, FIELD_VECTOR)
DATA_CUSTOM_FIELD(m_pCrashingController, GetPhysObjSaveRestoreOps(PIID_IPHYSICSMOTIONCONTROLLER))
DATA_EMBEDDED(m_crashCallback)
DATA_FIELD(m_hRagdoll, FIELD_EHANDLE)
DATA_FIELD(m_hCrashTarget, FIELD_EHANDLE)
DATA_FIELD(m_vecHitPos, FIELD_VECTOR)
DATA_FIELD(m_fPatrolLoopPlaying, FIELD_BOOLEAN)
DATA_FIELD(m_bPreFire, FIELD_BOOLEAN)
DATA_FIELD(m_bInvulnerable, FIELD_BOOLEAN)
DATA_FIELD(m_flNextGunshipCrashFind, FIELD_TIME)
DATA_AUTO_ARRAY(m_bDamageOutputsFired, FIELD_BOOLEAN)
DATA_OUTPUT(m_OnFireCannon, "OnFireCannon")
DATA_OUTPUT(m_OnFirstDamage, "OnFirstDamage")
DATA_OUTPUT(m_OnSecondDamage, "OnSecondDamage")
DATA_OUTPUT(m_OnThirdDamage, "OnThirdDamage")
DATA_OUTPUT(m_OnFourthDamage, "OnFourthDamage")
DATA_INPUTFUNC(FIELD_VOID, "OmniscientOn", InputOmniscientOn)
DATA_INPUTFUNC(FIELD_VOID, "OmniscientOff", InputOmniscientOff)
DATA_INPUTFUNC(FIELD_FLOAT, "SetPenetrationDepth", InputSetPenetrationDepth)
DATA_INPUTFUNC(FIELD_VOID, "BlindfireOn", InputBlindfireOn)
DATA_INPUTFUNC(FIELD_VOID, "BlindfireOff", InputBlindfireOff)
DATA_INPUTFUNC(FIELD_VOID, "SelfDestruct", InputSelfDestruct)
DATA_INPUTFUNC(FIELD_VOID, "SetDockingBBox", InputSetDockingBBox)
DATA_INPUTFUNC(FIELD_VOID, "SetNormalBBox", InputSetNormalBBox)
DATA_INPUTFUNC(FIELD_VOID, "EnableGroundAttack", InputEnableGroundAttack)
DATA_INPUTFUNC(FIELD_VOID, "DisableGroundAttack", InputDisableGroundAttack)
DATA_INPUTFUNC(FIELD_STRING, "DoGroundAttack", InputDoGroundAttack)
DATA_END()

EXTERN_SEND_TABLE(DT_BaseHelicopter);
// Beyond the helicopter base table, clients receive only m_vecHitPos.
QV_SERVER_CLASS_IMPL(CNPC_CombineGunship, DT_CombineGunship)
SEND_TABLE_BEGIN(CNPC_CombineGunship, DT_CombineGunship)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseHelicopter)),
	SendPropVector(SEND_MEMBER(m_vecHitPos)),
SEND_TABLE_END()

CNPC_CombineGunship::CNPC_CombineGunship()
{
	m_pSmokeTrail = nullptr;
	m_hGroundAttackTarget = nullptr;
	m_hRagdoll = nullptr;
	m_hCrashTarget = nullptr;
	// Marks the ammo type as not looked up; Spawn asks the ammo table only while it is still -1.
	m_iAmmoType = -1;
}

// The motion controller belongs to this entity and must go back to the physics environment that
// made it. If physenv is already gone, the pointer is simply dropped.
CNPC_CombineGunship::~CNPC_CombineGunship()
{
	StopLoopingSounds();
	if (m_pCrashingController && physenv)
		physenv->DestroyMotionController(m_pCrashingController);
	m_pCrashingController = nullptr;
}

bool CNPC_CombineGunship::AreClassSchedulesLoaded() { return g_gunshipSchedules.EnsureLoaded(); }

CAI_ClassScheduleIdSpace* CNPC_CombineGunship::GetClassScheduleIdSpace()
{
	g_gunshipSchedules.EnsureLoaded();
	return &g_gunshipSpace;
}

void CNPC_CombineGunship::Precache()
{
	PrecacheModel("models/gunship.mdl");
	PrecacheModel("sprites/lgtning.vmt");
	for (const char* sound :
		 {"NPC_CombineGunship.SearchPing", "NPC_CombineGunship.PatrolPing", "NPC_Strider.Charge", "NPC_Strider.Shoot",
		  "NPC_CombineGunship.SeeEnemy", "NPC_CombineGunship.CannonStartSound", "NPC_CombineGunship.Explode",
		  "NPC_CombineGunship.Pain", "NPC_CombineGunship.CannonStopSound", "NPC_CombineGunship.DyingSound",
		  "NPC_CombineGunship.CannonSound", "NPC_CombineGunship.RotorSound", "NPC_CombineGunship.ExhaustSound",
		  "NPC_CombineGunship.RotorBlastSound"})
		PrecacheScriptSound(sound);
	// One test guards all three registrations, so they must stay together. The first gunship
	// registers them and later ones reuse the ids.
	if (ACT_GUNSHIP_PATROL < 0)
	{
		ACT_GUNSHIP_PATROL = RegisterGunshipActivity("ACT_GUNSHIP_PATROL");
		ACT_GUNSHIP_HOVER = RegisterGunshipActivity("ACT_GUNSHIP_HOVER");
		ACT_GUNSHIP_CRASH = RegisterGunshipActivity("ACT_GUNSHIP_CRASH");
	}
	BaseClass::Precache();
}

// The order matters. Precache must come first because it registers the activities, and the model
// must be set before a sequence or bounds can be read from it. The base Spawn comes before the
// health, hull, speed and flag settings so that the gunship's values are the ones left standing.
void CNPC_CombineGunship::Spawn()
{
	Precache();
	SetModel("models/gunship.mdl");
	const int patrol = SelectHeaviestSequence(ACT_GUNSHIP_PATROL);
	// The cull box comes from the patrol animation's bounds, or from the collision bounds if the
	// model has no such sequence or its box can't be read.
	if (patrol < 0 || !ExtractBbox(patrol, m_cullBoxMins, m_cullBoxMaxs))
	{
		m_cullBoxMins = CollisionProp()->OBBMins();
		m_cullBoxMaxs = CollisionProp()->OBBMaxs();
	}
	BaseClass::Spawn();
	SetupTrackPathing(128.0f, 128.0f, sk_gunship_burst_min.GetFloat());
	// Entity flags (m_iEFlags) 27, 28 and 30; 27 is no dissolving.
	AddEFlags(0x58000000);
	AddEFlags(EFLAG_NO_DISSOLVE);

	SetTakeDamage(DAMAGEABLE_YES);
	SetHullType(HULL_LARGE_CENTERED);
	SetHullSizeNormal();
	SetHealth(100);
	SetMaxHealth(100);
	// The field of view is a cosine: -0.707 is that of 135 degrees, so the gunship sees that far
	// to either side of its nose and is blind only in the 90 degrees behind it.
	m_flFieldOfView = -0.707f;
	m_fHelicopterFlags |= BITS_HELICOPTER_GUN_ON;

	InitBoneControllers();
	if (ACT_GUNSHIP_PATROL >= 0)
		SetActivity(ACT_GUNSHIP_PATROL);
	SetCollisionGroup(27);

	m_flMaxSpeed = 1056.0f;
	m_flMaxSpeedFiring = 1056.0f;
	m_flTimeNextAttack = Now();
	m_flNextSeeEnemySound = Now();
	for (const char* pose : {"flex_horz", "flex_vert", "fin_accel", "fin_sway"})
		SetPoseParameterByName(pose, 0.0f);
	if (m_iAmmoType == -1)
		m_iAmmoType = GetAmmoDef()->Index("CombineCannon");

	SetSchedule(SCHED_IDLE_STAND);
	{
		// Flares are liked at priority 9 and missiles hated at 99, so a missile outranks ordinary
		// targets. IsValidEnemy has to let missiles through for this to have any effect.
		AddRelationship("env_flare D_LI 9", nullptr);
		AddRelationship("rpg_missile D_HT 99", nullptr);
	}

	m_bCanGroundAttack = !(m_spawnflags & SF_GUNSHIP_NO_GROUND_ATTACK);
	m_flTimeNextPing = Now() + 2.0f;
	m_flPenetrationDepth = 24.0f;
	m_flBurstDelay = 2.0f;
	m_fBlindfire = m_fOmniscient = m_bIsFiring = m_bPreFire = m_bInvulnerable = false;
	// Zero means no self-destruct is pending; PrescheduleThink tests for it before comparing with
	// the clock.
	m_flEndDestructTime = 0.0f;
	m_iBurstSize = m_iBurstHits = 0;
	std::fill(std::begin(m_bDamageOutputsFired), std::end(m_bDamageOutputsFired), false);
	CapabilitiesAdd(0x4000000);
}

// The handler is m_crashCallback, embedded in this entity, so its address differs after a load.
// The restored controller must be pointed at it again or the crash motion would not be driven.
void CNPC_CombineGunship::OnRestore()
{
	BaseClass::OnRestore();
	if (m_pCrashingController)
		m_pCrashingController->SetEventHandler(&m_crashCallback);
}

void CNPC_CombineGunship::StopLoopingSounds()
{
	DestroyPatch(m_pCannonSound);
	DestroyPatch(m_pRotorSound);
	DestroyPatch(m_pAirExhaustSound);
	DestroyPatch(m_pAirBlastSound);
	BaseClass::StopLoopingSounds();
}

// Attachment indices start at 1, so zero or less means not found. On failure the origin is read
// again, since the failed call may have written to it, and the entity's own forward is used.
// Callers therefore get a usable point in either case; forward may be null.
Vector CNPC_CombineGunship::AttachmentPoint(const char* name, Vector* forward)
{
	Vector origin = GetAbsOrigin();
	const int attachment = LookupAttachment(name);
	if (attachment <= 0 || !GetAttachmentVectors(attachment, origin, forward, nullptr, nullptr))
	{
		origin = GetAbsOrigin();
		if (forward)
			AnglesToVectors(GetAbsAngles(), forward, nullptr, nullptr);
	}
	return origin;
}

// --- inputs --------------------------------------------------------------------------------------------------

void CNPC_CombineGunship::InputSetPenetrationDepth(InputData& data)
{
	// A value that is not a float sets the depth to zero instead of leaving the old one in place.
	m_flPenetrationDepth = data.value.FieldType() == FIELD_FLOAT ? data.value.Float() : 0.0f;
}

// A 64-unit cube around the origin, which stays in force until SetNormalBBox or another resize
// replaces it.
void CNPC_CombineGunship::InputSetDockingBBox(InputData&)
{
	UTIL_SetSize(this, Vector(-32, -32, -32), Vector(32, 32, 32));
}

// Trims 38 units off each horizontal side of the patrol box and leaves the height alone: an x
// range of -200 to 200 becomes -162 to 162. The current collision bounds are the starting point
// when there is no patrol sequence.
void CNPC_CombineGunship::InputSetNormalBBox(InputData&)
{
	Vector mins = CollisionProp()->OBBMins(), maxs = CollisionProp()->OBBMaxs();
	const int patrol = SelectHeaviestSequence(ACT_GUNSHIP_PATROL);
	if (patrol >= 0)
		ExtractBbox(patrol, mins, maxs);
	mins.x += 38.0f;
	mins.y += 38.0f;
	maxs.x -= 38.0f;
	maxs.y -= 38.0f;
	UTIL_SetSize(this, mins, maxs);
}

// --- enemies -------------------------------------------------------------------------------------------------

bool CNPC_CombineGunship::ChooseEnemy()
{
	// Skipping the base choice keeps the target fixed for the length of a burst.
	if (m_bIsFiring)
		return true;
	return BaseClass::ChooseEnemy();
}

// Missiles are tested first because they are not NPCs, and so they stay valid even during a burst.
// For anything else, a burst in progress rules out every entity but the current enemy.
bool CNPC_CombineGunship::IsValidEnemy(CBaseEntity* entity)
{
	if (entity && entity->GetLifeState() == LIFESTATE_ALIVE && !entity->IsNPC() && entity->ClassMatches("rpg_missile"))
		return true;
	if (m_bIsFiring && entity != GetEnemy())
		return false;
	return BaseClass::IsValidEnemy(entity);
}

void CNPC_CombineGunship::GatherEnemyConditions(CBaseEntity* enemy)
{
	BaseClass::GatherEnemyConditions(enemy);
	MarkEnemyEludedWhenUnseen(enemy, 3.0f);
}

// The occluded condition follows the real line of sight, while the return value may be forced true
// by m_fOmniscient. An omniscient gunship can thus treat a hidden target as visible and still
// carry the occluded condition. Each call rewrites the condition, whichever entity was tested.
bool CNPC_CombineGunship::FVisible(CBaseEntity* entity, int traceMask, CBaseEntity** blocker)
{
	const bool visible = BaseClass::FVisible(entity, traceMask, blocker);
	if (visible)
		ClearCondition(COND_ENEMY_OCCLUDED);
	else
		SetCondition(COND_ENEMY_OCCLUDED);
	return m_fOmniscient || visible;
}

void CNPC_CombineGunship::UpdateWeapons()
{
	if (!HasCondition(COND_ENEMY_DEAD))
		return;
	// Once the enemy is dead a long burst is cut short: 15 shots left become 8, while 5 stay 5.
	if (m_bIsFiring && m_iBurstSize > 8)
		m_iBurstSize = 8;
	m_fPatrolLoopPlaying = true;
}

// --- the think -----------------------------------------------------------------------------------------------

void CNPC_CombineGunship::PrescheduleThink()
{
	const float now = Now();
	// A negative previous time marks the first think, which has no real interval to measure, so
	// the nominal one is used.
	m_flDeltaT = m_flPreviousThinkTime < 0.0f ? kThinkInterval : now - m_flPreviousThinkTime;
	m_flPreviousThinkTime = now;
	// A due self-destruct comes before everything else, and the return keeps the exploded gunship
	// from pinging or fighting in the same think.
	if (m_flEndDestructTime != 0.0f && m_flEndDestructTime <= now)
	{
		Explode();
		return;
	}
	if (m_lifeState == LIFESTATE_ALIVE)
	{
		PlayPingSound();
		DoCombat();
		UpdateCannonPose();
	}
	else if (m_lifeState == LIFESTATE_DYING)
	{
		DyingStep();
	}
}

void CNPC_CombineGunship::PlayPingSound()
{
	if (IsCrashing())
		return;
	CBaseEntity* enemy = GetEnemy();
	// The timer is not moved while the enemy is in view, so the first ping after losing sight can
	// come at once if three seconds have already passed.
	if (enemy && HasCondition(COND_SEE_ENEMY))
		return;
	if (Now() <= m_flTimeNextPing)
		return;
	EmitSound(enemy ? "NPC_CombineGunship.SearchPing" : "NPC_CombineGunship.PatrolPing");
	m_flTimeNextPing = Now() + 3.0f;
}

// --- flight --------------------------------------------------------------------------------------------------

void CNPC_CombineGunship::UpdateDesiredPosition()
{
	// A crash target wins over a ground attack target. With neither, the desired position is left
	// as it was.
	if (CBaseEntity* crash = m_hCrashTarget.Get())
		SetDesiredPosition(crash->WorldSpaceCenter() + Vector(0, 0, 128));
	else if (CBaseEntity* target = m_hGroundAttackTarget.Get())
		SetDesiredPosition(target->GetAbsOrigin() + Vector(0, 0, 512));
}

// Without an enemy it faces its destination, or keeps its present heading when within one unit,
// where the direction would be meaningless. With an enemy last seen under five seconds ago it
// faces the target position. Otherwise, when crashing or after losing the enemy for longer, the
// previous facing is kept. Flight takes only the yaw from the result.
void CNPC_CombineGunship::UpdateDesiredFacing()
{
	Vector facing = m_vecDesiredFaceDir;
	if (!GetEnemy())
	{
		const Vector toDesired = GetDesiredPosition() - GetAbsOrigin();
		if (toDesired.Length() > 1.0f)
			facing = toDesired;
		else
			AnglesToVectors(GetAbsAngles(), &facing, nullptr, nullptr);
	}
	else if (!IsCrashing() && m_flLastSeen + 5.0f > Now())
	{
		facing = m_vecTargetPosition - GetAbsOrigin();
	}
	NormalizeVector(facing);
	m_vecDesiredFaceDir = facing;
}

float CNPC_CombineGunship::PathPull(float distance)
{
	return distance > 800.0f ? 200.0f * std::clamp((distance - 800.0f) * 0.005f, 0.0f, 1.0f) : 0.0f;
}

// Turns a goal point into a wanted acceleration, leans the body toward that acceleration, then
// pushes along the body's own up axis. Horizontal movement therefore comes from tilting, and the
// steps depend on each other in this order.
void CNPC_CombineGunship::Flight()
{
	if (GetFlags() & FL_ONGROUND)
		SetGroundEntity(nullptr);
	const bool dying = m_lifeState == LIFESTATE_DYING;
	const float rate = dying ? 1000.0f : 500.0f;
	const float limit = dying ? 4.0f * GetMaxSpeed() : GetMaxSpeed();
	// This speed only feeds the path look-ahead below; it does not limit the real velocity. With a
	// maximum of 1056, a gunship at rest looks ahead at 500 and one at 800 is held to 1056.
	const float speed = std::min(GetAbsVelocity().Length() + rate, limit);

	Vector goal;
	// Dying and ground attacks fly straight to the point UpdateDesiredPosition chose; otherwise
	// the goal is worked out along the track.
	if (dying || m_hGroundAttackTarget.Get())
		goal = GetDesiredPosition();
	else
		ComputeActualTargetPosition(speed, 1.0f, &goal);

	const Vector origin = GetAbsOrigin();
	const Vector velocity = GetAbsVelocity();
	// Subtracting the velocity aims at where it will be in a second, which damps overshoot: 100
	// units short while closing at 40 gives (100 - 40) * 2 = 120. The extra 192 in z yields 384 at
	// a standstill on the goal, exactly what the lift below needs to hold height.
	Vector a((goal.x - origin.x - velocity.x) * 2.0f, (goal.y - origin.y - velocity.y) * 2.0f,
			 (goal.z - origin.z - velocity.z + 192.0f) * 2.0f);

	// Pulled back toward a track it has strayed far from.
	Vector toPath(0, 0, 0);
	float pathDistance = 0.0f;
	if (GetCurrentPathTarget())
	{
		Vector closest = ClosestPointOnCurrentPath();
		toPath = closest - origin;
		pathDistance = NormalizeVector(toPath);
		a += toPath * PathPull(pathDistance);
	}

	a += ComputeAvoidancePush(this, 350.0f, 2.0f);
	// Clamped after the track pull and avoidance so neither can ask for a downward push. It
	// descends by lifting less than its weight.
	a.z = std::clamp(a.z, 76.8f, 768.0f);

	const QAngle angles = GetLocalAngles();
	Vector forward, right, up;
	AnglesToVectors(angles, &forward, &right, &up);
	Vector n = a;
	NormalizeVector(n);
	QAngle facing;
	VectorToAngles(m_vecDesiredFaceDir, facing);
	// The dot product with a unit vector is the sine of the lean, so 0.5 becomes a 30 degree goal.
	// The inner clamp keeps rounding from pushing asin outside its domain, which would give NaN.
	const float goals[3] = {
		std::clamp(std::asin(std::clamp(DotProduct(forward, n), -1.0f, 1.0f)) * 57.29578f, -45.0f, 60.0f),
		facing.y,
		std::clamp(std::asin(std::clamp(DotProduct(right, n), -1.0f, 1.0f)) * 57.29578f, -45.0f, 45.0f),
	};
	QAngle angularVelocity = GetLocalAngularVelocity();
	for (int i = 0; i < 3; ++i)
	{
		const float cap = i == 1 ? 120.0f : 300.0f;
		// Angle error less 0.6 of the present turn rate, scaled up and capped. At rest, 10 degrees
		// of yaw error asks for about 56, and 30 degrees hits the cap of 120.
		const float wanted = std::clamp(
			(AngleDifference(goals[i], AngleNormalize(angles[i])) - angularVelocity[i] * 0.6f) * 5.5555551f, -cap, cap);
		// Moves toward the wanted value by at most 100 a call, so a pitch demand of 300 starting
		// from zero builds up over three calls.
		m_vecAngAcceleration[i] += std::clamp((wanted - m_vecAngAcceleration[i]) * 10.0f, -1000.0f, 1000.0f) * 0.1f;
	}

	ApplySidewaysDrag(right);
	ApplyGeneralDrag();

	// The 0.1 is a fixed time step and m_flDeltaT plays no part, so calling Flight at another rate
	// would change the handling.
	for (int i = 0; i < 3; ++i)
		angularVelocity[i] += m_vecAngAcceleration[i] * 0.1f;
	angularVelocity.y = std::clamp(angularVelocity.y, -120.0f, 120.0f);
	SetLocalAngularVelocity(angularVelocity);

	// Keeps 80 percent of the last force, so lift lags the demand. A steady a.z of 384 adds 7.68 a
	// call and settles at 38.4, which the weight subtracted below cancels when level. Changing one
	// of these constants alone makes a hovering gunship climb or sink.
	m_flForce = ((std::fabs(a.x) + std::fabs(a.y)) * 0.1f + a.z) * 0.02f + m_flForce * 0.8f;
	Vector thrust = up * m_flForce;
	// A dying gunship with nowhere to crash ignores its lift and gains 10 units of downward speed
	// each call.
	if (dying && !m_hCrashTarget.Get())
		thrust.z = -10.0f;
	else
		thrust.z -= 38.4f;

	Vector heading = GetAbsVelocity();
	NormalizeVector(heading);
	// Past 400 units from the track, a tenth of any thrust leading away is cancelled: 50 outward
	// becomes 45. Without a track pathDistance stays zero and this is skipped.
	if (pathDistance > 400.0f)
	{
		const float away = DotProduct(thrust, toPath);
		if (away < 0.0f)
			thrust += toPath * (away * -0.1f);
		const float drift = DotProduct(heading, toPath);
		if (drift < 0.0f)
			thrust += toPath * (drift * -0.1f);
	}

	// The tail fins lean with the thrust along and across the flight.
	// The thrust's direction is taken before it is flattened: a mostly upward push leans the fins little.
	Vector thrustFlat = thrust;
	NormalizeVector(thrustFlat);
	thrustFlat.z = 0.0f;
	const Vector headingFlat(heading.x, heading.y, 0.0f), rightFlat(right.x, right.y, 0.0f);
	// Maps 0 to 1 onto -1 to 1 with eased ends. The callers shift and scale by 60 and 120, so a
	// value of 0 gives 0, 30 gives about 0.69 and 60 gives 1.
	const auto smooth = [](float k) { return (3.0f * k * k - 2.0f * k * k * k) * 2.0f - 1.0f; };
	const float along = smooth((DotProduct(thrustFlat, headingFlat) * m_flForce + 60.0f) / 120.0f);
	const float across = smooth((DotProduct(rightFlat, headingFlat) * m_flForce + 60.0f) / 120.0f);
	// At most half a unit per call, so a fin needs four calls to swing from one extreme to the
	// other.
	SetPoseParameterByName("fin_accel", ApproachValue(along, GetPoseParameterByName("fin_accel"), 0.5f));
	SetPoseParameterByName("fin_sway", ApproachValue(across, GetPoseParameterByName("fin_sway"), 0.5f));

	// Thrust is a change of velocity, not a force over time, and is added after both drags so that
	// this call's push is not reduced by them.
	ApplyAbsVelocityImpulse(thrust);
}

// Each world axis is slowed by how much the gunship's right vector points along it. Flying level
// along x, only y velocity is cut, from 100 to 96. When dying, the stronger vertical share acts
// only while it is rolled, as a level right vector has no z.
void CNPC_CombineGunship::ApplySidewaysDrag(const Vector& right)
{
	const bool dying = m_lifeState == LIFESTATE_DYING;
	Vector velocity = GetAbsVelocity();
	for (int i = 0; i < 3; ++i)
	{
		const float k = !dying ? 0.04f : (i == 2 ? 0.09f : 0.03f);
		velocity[i] *= 1.0f - std::fabs(right[i]) * k;
	}
	SetAbsVelocity(velocity);
}

void CNPC_CombineGunship::ApplyGeneralDrag()
{
	// Applied every call, so it compounds: over ten calls 1000 falls to about 951 normally and
	// about 599 in a ground attack, which lets it brake over its target.
	SetAbsVelocity(GetAbsVelocity() * (m_bIsGroundAttacking ? 0.95f : 0.995f));
}

void CNPC_CombineGunship::ApplyRotorWash(float altitude, const Vector& rotorOrigin)
{
	CBaseEntity* ragdoll = m_hRagdoll.Get();
	// Once there is a ragdoll, the visible body is there and no longer at the entity, so the wash
	// has to come from the ragdoll.
	BaseClass::ApplyRotorWash(altitude, ragdoll ? ragdoll->GetAbsOrigin() : rotorOrigin);
}

// --- sounds --------------------------------------------------------------------------------------------------

void CNPC_CombineGunship::InitializeRotorSound()
{
	CPASAttenuationFilter filter(this, 0.8f);
	m_pCannonSound = CombinegunshipSounds().CreatePatch(filter, entindex(), "NPC_CombineGunship.CannonSound");
	m_pRotorSound = CombinegunshipSounds().CreatePatch(filter, entindex(), "NPC_CombineGunship.RotorSound");
	m_pAirExhaustSound = CombinegunshipSounds().CreatePatch(filter, entindex(), "NPC_CombineGunship.ExhaustSound");
	m_pAirBlastSound = CombinegunshipSounds().CreatePatch(filter, entindex(), "NPC_CombineGunship.RotorBlastSound");
	// Started silent so that later volume changes have a playing sound to act on. The rotor patch
	// is created but not started here, and exists before the base call. The four pointers are
	// overwritten, so they should hold no live patches on entry.
	for (CSoundPatch* patch : {m_pCannonSound, m_pAirExhaustSound, m_pAirBlastSound})
		if (patch)
			CombinegunshipSounds().Play(patch, 0.0f, 100.0f);
	BaseClass::InitializeRotorSound();
}

void CNPC_CombineGunship::UpdateRotorSoundPitch(int pitch)
{
	if (m_pAirExhaustSound)
		CombinegunshipSounds().ChangePitch(m_pAirExhaustSound, static_cast<float>(pitch), 0.1f);
	// Distance is measured to player 1 alone, so the volumes suit that one listener.
	if (CBaseEntity* player = UTIL_PlayerByIndex(1))
	{
		const Vector rotor = AttachmentPoint("rotor");
		const Vector delta = player->WorldSpaceCenter() - rotor;
		// Squared horizontal distance; height is ignored. The limits below are squares as well:
		// exhaust is full within 900 units and silent at 1800, the rotor blast full within 600 and
		// silent at 700. At 1200 units the exhaust plays at about 0.74 of the rotor volume and the
		// blast not at all.
		const float s = delta.x * delta.x + delta.y * delta.y;
		const float volume = GetRotorVolume();
		if (m_pAirExhaustSound)
			CombinegunshipSounds().ChangeVolume(m_pAirExhaustSound,
								  std::clamp(1.0f - (s - 810000.0f) / 2430000.0f, 0.0f, 1.0f) * volume, 0.1f);
		if (m_pAirBlastSound)
			CombinegunshipSounds().ChangeVolume(m_pAirBlastSound, std::clamp(1.0f - (s - 360000.0f) / 130000.0f, 0.0f, 1.0f) * volume,
								  0.1f);
	}
	BaseClass::UpdateRotorSoundPitch(pitch);
}
