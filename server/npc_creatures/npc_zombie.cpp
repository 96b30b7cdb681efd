// The classic zombie and its torso: models and sounds, slumping, being
// flattened, door pounding bouts, charging an unreachable enemy, tantrums,
// and the moan that plays only while it burns.
#include "server/npc_creatures/npc_zombie.h"

#include "server/entry/server_clock.h"
#include "server/npc_creatures/creature_names.h"

#include <algorithm>
#include <iterator>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_navigation/ai_localnavigator.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util_shared.h"
#include "server/player/kr2_classes.h"
#include "server/world/doors.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/sound/soundenvelope.h"

// Drives a slow melee zombie by adding its own schedules, tasks and conditions to those of the
// shared zombie base. Movement records a blocking door in OnObstructingDoor, GatherConditions
// turns that memory into conditions, and a failed schedule then lets SelectFailSchedule choose
// pounding, charging or wandering, which StartTask and RunTask carry out. The ids and texts have
// to be registered before a schedule can be chosen, so both schedule accessors do that first.
// m_bIsSlumped follows the playing sequence and changes how the zombie is classified, sounds and
// breaks apart, while m_flNextMoanSound paces its idle noises.
ConVar sk_zombie_health("sk_zombie_health", "0");

namespace
{
constexpr const char* kWholeModel = "models/zombie/classic.mdl";
constexpr const char* kTorsoModel = "models/zombie/classic_torso.mdl";
constexpr const char* kLegsModel = "models/zombie/classic_legs.mdl";

using Z = CZombie;

// Names in these texts are matched with the tables in ClassicSchedules or with the parent id
// spaces, so a new task or condition needs an entry there as well. Neighbouring literals join into
// one string: the leading space on each continued piece keeps two words from fusing, and a comma
// ends a schedule.
const char* const kClassicScheduleTexts[] = {
	"Schedule SCHED_ZOMBIE_BASH_DOOR Tasks TASK_SET_ACTIVITY ACTIVITY:ACT_ZOMBIE_TANTRUM"
	" TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_TAKE_COVER_FROM_ENEMY TASK_ZOMBIE_YAW_TO_DOOR 0 TASK_FACE_IDEAL 0"
	" TASK_ZOMBIE_ATTACK_DOOR 0 Interrupts COND_ZOMBIE_RELEASECRAB COND_ENEMY_DEAD COND_NEW_ENEMY COND_DOOR_OPENED",
	"Schedule SCHED_ZOMBIE_WANDER_ANGRILY Tasks TASK_WANDER 480240 TASK_WALK_PATH 0 TASK_WAIT_FOR_MOVEMENT 4"
	" Interrupts COND_ZOMBIE_RELEASECRAB COND_ENEMY_DEAD COND_NEW_ENEMY COND_DOOR_OPENED",
	"Schedule SCHED_ZOMBIE_CHARGE_ENEMY Tasks TASK_ZOMBIE_CHARGE_ENEMY 0 TASK_WALK_PATH 0 TASK_WAIT_FOR_MOVEMENT 0"
	" TASK_PLAY_SEQUENCE ACTIVITY:ACT_MELEE_ATTACK1 Interrupts COND_ZOMBIE_RELEASECRAB COND_ENEMY_DEAD"
	" COND_NEW_ENEMY COND_DOOR_OPENED COND_ZOMBIE_CHARGE_TARGET_MOVED",
	"Schedule SCHED_ZOMBIE_FAIL Tasks TASK_STOP_MOVING 0 TASK_SET_ACTIVITY ACTIVITY:ACT_ZOMBIE_TANTRUM TASK_WAIT 1"
	" TASK_WAIT_PVS 0 Interrupts COND_CAN_RANGE_ATTACK1 COND_CAN_RANGE_ATTACK2 COND_CAN_MELEE_ATTACK1"
	" COND_CAN_MELEE_ATTACK2 COND_GIVE_WAY COND_DOOR_OPENED",
};

CAI_ClassScheduleIdSpace g_classicSpace;

// Built on the first call instead of at load, so it does not depend on the order in which static
// objects of different source files are set up.
CAI_ClassSchedules& ClassicSchedules()
{
	static CAI_ClassSchedules schedules(
		"CZombie", &g_classicSpace, &CNPC_BaseZombie::ZombieIdSpace(),
		{
			{"SCHED_ZOMBIE_BASH_DOOR", Z::SCHED_ZOMBIE_BASH_DOOR},
			{"SCHED_ZOMBIE_WANDER_ANGRILY", Z::SCHED_ZOMBIE_WANDER_ANGRILY},
			{"SCHED_ZOMBIE_CHARGE_ENEMY", Z::SCHED_ZOMBIE_CHARGE_ENEMY},
			{"SCHED_ZOMBIE_FAIL", Z::SCHED_ZOMBIE_FAIL},
		},
		{
			{"TASK_ZOMBIE_EXPRESS_ANGER", Z::TASK_ZOMBIE_EXPRESS_ANGER},
			{"TASK_ZOMBIE_YAW_TO_DOOR", Z::TASK_ZOMBIE_YAW_TO_DOOR},
			{"TASK_ZOMBIE_ATTACK_DOOR", Z::TASK_ZOMBIE_ATTACK_DOOR},
			{"TASK_ZOMBIE_CHARGE_ENEMY", Z::TASK_ZOMBIE_CHARGE_ENEMY},
		},
		{
			{"COND_BLOCKED_BY_DOOR", Z::COND_BLOCKED_BY_DOOR},
			{"COND_DOOR_OPENED", Z::COND_DOOR_OPENED},
			{"COND_ZOMBIE_CHARGE_TARGET_MOVED", Z::COND_ZOMBIE_CHARGE_TARGET_MOVED},
		},
		std::vector<const char*>(std::begin(kClassicScheduleTexts), std::end(kClassicScheduleTexts)));
	return schedules;
}

// Holds the addresses of the ids, not their values, because they are still -1 until registration
// fills them in.
const CreatureNamedId kActivities[] = {{"ACT_ZOMBIE_TANTRUM", &Z::ACT_ZOMBIE_TANTRUM},
									   {"ACT_ZOMBIE_WALLPOUND", &Z::ACT_ZOMBIE_WALLPOUND}};

bool EnsureClassicRegistered()
{
	// The base goes first, since this class's id space hangs below the base zombie's.
	CNPC_BaseZombie::EnsureClassRegistered();
	static int namedAtLoad = -1;
	return EnsureCreatureClassLoaded(namedAtLoad, ClassicSchedules(), kActivities, std::size(kActivities));
}

// Relies on the route failure codes standing next to each other in their enum; a code inserted
// between the two ends would count as a route failure too.
bool IsRouteFailure(int code) { return code >= FAIL_NO_ROUTE && code <= FAIL_NO_ROUTE_ILLEGAL; }

// Has the three points that Ignite passes as its count. It is not const because MoanSound takes a
// plain pointer.
EnvelopePoint g_burningMoan[3] = {{1.0f, 1.0f, 0.5f, 1.0f}, {1.0f, 1.0f, 30.0f, 30.0f}, {0.0f, 0.0f, 0.5f, 1.0f}};
} // namespace

int Z::ACT_ZOMBIE_TANTRUM = -1, Z::ACT_ZOMBIE_WALLPOUND = -1;

QV_ENTITY_FACTORY(npc_zombie, CZombie);
// Both names create the same class; Spawn tells them apart by the classname.
QV_ENTITY_FACTORY(npc_zombie_torso, CZombie);

DATA_BEGIN(CZombie)
DATA_FIELD(m_hBlockingDoor, FIELD_EHANDLE)
DATA_FIELD(m_flDoorBashYaw, FIELD_FLOAT)
DATA_EMBEDDED(m_DurationDoorBash)
DATA_EMBEDDED(m_NextTimeToStartDoorBash)
DATA_FIELD(m_bIsSlumped, FIELD_BOOLEAN)
DATA_FIELD(m_vPositionCharged, FIELD_POSITION_VECTOR)
DATA_END()

bool CZombie::AreClassSchedulesLoaded() { return EnsureClassicRegistered(); }

// Registers first, so a caller that asks for the id space before anything else still gets a filled
// one.
CAI_ClassScheduleIdSpace* CZombie::GetClassScheduleIdSpace()
{
	EnsureClassicRegistered();
	return &g_classicSpace;
}

// --- body -----------------------------------------------------------------------------------------------------

void CZombie::Precache()
{
	// The torso and legs are loaded for a whole zombie as well, since damage can split it during
	// play.
	PrecacheModel(kWholeModel);
	PrecacheModel(kTorsoModel);
	PrecacheModel(kLegsModel);
	for (const char* sound :
		 {"Zombie.FootstepRight", "Zombie.FootstepLeft", "Zombie.ScuffRight", "Zombie.ScuffLeft", "Zombie.AttackHit",
		  "Zombie.AttackMiss", "Zombie.Pain", "Zombie.Die", "Zombie.Alert", "Zombie.Idle", "Zombie.Attack",
		  "NPC_BaseZombie.Moan1", "NPC_BaseZombie.Moan2", "NPC_BaseZombie.Moan3", "NPC_BaseZombie.Moan4"})
		PrecacheScriptSound(sound);
	BaseClass::Precache();
}

void CZombie::Spawn()
{
	Precache();
	// Set ahead of the base spawn, so the base already sees which body this is. A classname other
	// than "npc_zombie" means a torso.
	m_fIsTorso = std::strcmp(GetClassname(), "npc_zombie") != 0;
	m_fIsHeadless = false;
	SetBloodColor(BLOOD_COLOR_YELLOW);
	SetHealth(sk_zombie_health.GetInt());
	m_iMaxHealth = m_iHealth;
	// This is a cosine, not an angle: 0.2 lets it see about 78 degrees to either side.
	m_flFieldOfView = 0.2f;
	m_bIsSlumped = false;
	// Has to come before the base spawn, or it would wipe the capabilities added there.
	CapabilitiesClear();
	BaseClass::Spawn();
	// The random first delay keeps zombies that spawn together from groaning in unison.
	m_flNextMoanSound = Now() + EngineRandomFloat(1.0f, 4.0f);
}

// While slumped it belongs to no class, so others do not judge it as a zombie.
int CZombie::Classify() { return m_bIsSlumped ? CLASS_NONE : CLASS_ZOMBIE; }

// The zombie's own view of others must not change while it lies slumped. The flag is dropped for
// the base's lookup, so that Classify answers CLASS_ZOMBIE, and is put back before returning.
int CZombie::GetRelationshipDisposition(CBaseEntity* target)
{
	const bool slumped = m_bIsSlumped;
	m_bIsSlumped = false;
	const int disposition = BaseClass::GetRelationshipDisposition(target);
	m_bIsSlumped = slumped;
	return disposition;
}

void CZombie::SetZombieModel() { SetModelAndHull(kWholeModel, kTorsoModel); }

bool CZombie::ShouldBecomeTorso(const CTakeDamageInfo& info, float ratio)
{
	return !m_bIsSlumped && BaseClass::ShouldBecomeTorso(info, ratio);
}

// Applies only to a killing crush by a physics object of mass 300 or more whose centre is above
// the eyes. A heavy crate that hits at waist height therefore fails the test. With no inflictor
// the object stays null, and the last line stops before using either.
bool CZombie::IsSquashed(const CTakeDamageInfo& info)
{
	if (GetHealth() > 0 || !(info.GetDamageType() & DMG_CRUSH))
		return false;
	auto* inflictor = static_cast<CBaseEntity*>(info.GetInflictor());
	IPhysicsObject* object = inflictor ? inflictor->VPhysicsGetObject() : nullptr;
	return object && object->GetMass() >= 300.0f && inflictor->WorldSpaceCenter().z > EyePosition().z;
}

void CZombie::MoanSound(EnvelopePoint* envelope, int pointCount)
{
	if (IsOnFire())
		BaseClass::MoanSound(envelope, pointCount);
}

// Tested after the base's translation, so a run is slowed to a walk whether it was asked for or
// produced by the base.
int CZombie::NPC_TranslateActivity(int activity)
{
	const int translated = BaseClass::NPC_TranslateActivity(activity);
	return translated == ACT_RUN ? static_cast<int>(ACT_WALK) : translated;
}

void CZombie::UpdateSequenceState()
{
	BaseClass::UpdateSequenceState();
	const char* name = GetSequenceName(GetSequence());
	// The name prefix alone decides, and case matters. The flag clears itself as soon as a
	// sequence with another name plays.
	m_bIsSlumped = name && std::strncmp(name, "slump", 5) == 0;
}

bool CZombie::OnObstructingDoor(AILocalMoveGoal_t* moveGoal, CBaseDoor* door, float distClear,
								AIMoveOutcome* result)
{
	if (!BaseClass::OnObstructingDoor(moveGoal, door, distClear, result))
		return false;
	// A zero normal means the trace gave no surface to face, so the door is not remembered.
	const Vector& normal = moveGoal->directTrace.vecHitNormal;
	if (IsMoveBlocked(*result) && normal != Vector(0, 0, 0))
	{
		m_hBlockingDoor = door;
		// The normal points away from the door, so it is reversed to face it: a normal of (-1, 0,
		// 0) becomes (1, 0, 0), which is yaw 0.
		m_flDoorBashYaw = UTIL_VecToYaw(normal * -1.0f);
	}
	return true;
}

int CZombie::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	// The third is a whole-number division: with 50 maximum health the limit is 16, so 17 damage
	// flinches and 16 does not. The gesture only adds to the reaction; the base still handles the
	// damage.
	if ((info.GetDamageType() & 0x20000000) && !m_fIsTorso && info.GetDamage() > GetMaxHealth() / 3)
		AddGesture(ACT_GESTURE_FLINCH_HEAD);
	return BaseClass::OnTakeDamage_Alive(info);
}

void CZombie::Ignite(float lifetime, bool npcOnly, float size, bool calledByLevelDesigner)
{
	// A second ignition would start the moan again, and a dying zombie should not start one.
	if (IsOnFire() || GetLifeState() != LIFESTATE_ALIVE)
		return;
	// Must run before MoanSound, which stays silent unless the zombie is already on fire.
	BaseClass::Ignite(lifetime, npcOnly, size, calledByLevelDesigner);
	RemoveSpawnFlags(SF_NPC_GAG);
	MoanSound(g_burningMoan, 3);
	if (m_pMoanSound)
	{
		CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
		controller.ChangePitch(m_pMoanSound, 120.0f, 1.0f);
		controller.ChangeVolume(m_pMoanSound, 1.0f, 1.0f);
	}
}

void CZombie::Extinguish()
{
	if (m_pMoanSound)
	{
		CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
		controller.ChangeVolume(m_pMoanSound, 0.0f, 2.0f);
		controller.ChangePitch(m_pMoanSound, 100.0f, 2.0f);
	}
	// The wait of 2 to 4 seconds covers the 2 second fade above, so an idle groan does not start
	// over the dying moan.
	m_flNextMoanSound = Now() + EngineRandomFloat(2.0f, 4.0f);
	RemoveFlag(FL_ONFIRE);
}

// --- sounds ---------------------------------------------------------------------------------------------------

void CZombie::FootstepSound(bool rightFoot) { EmitSound(rightFoot ? "Zombie.FootstepRight" : "Zombie.FootstepLeft"); }
void CZombie::FootscuffSound(bool rightFoot) { EmitSound(rightFoot ? "Zombie.ScuffRight" : "Zombie.ScuffLeft"); }
void CZombie::AttackHitSound() { EmitSound("Zombie.AttackHit"); }
void CZombie::AttackMissSound() { EmitSound("Zombie.AttackMiss"); }
void CZombie::AttackSound() { EmitSound("Zombie.Attack"); }
void CZombie::DeathSound(const CTakeDamageInfo*) { EmitSound("Zombie.Die"); }
void CZombie::AlertSound()
{
	EmitSound("Zombie.Alert");
	// Added to the time already due instead of counted from now, so an alert pushes the next groan
	// back by 2 to 4 seconds.
	m_flNextMoanSound += EngineRandomFloat(2.0f, 4.0f);
}
void CZombie::PainSound(const CTakeDamageInfo*)
{
	// The burning moan is already playing then, so pain adds no sound.
	if (!IsOnFire())
		EmitSound("Zombie.Pain");
}
void CZombie::IdleSound()
{
	if (!m_bIsSlumped)
		EmitSound("Zombie.Idle");
}
const char* CZombie::GetMoanSound(int index)
{
	static const char* const kMoans[] = {"NPC_BaseZombie.Moan1", "NPC_BaseZombie.Moan2", "NPC_BaseZombie.Moan3",
										 "NPC_BaseZombie.Moan4"};
	// The second modulo brings negative indexes into range: -1 gives 3 and so the fourth moan,
	// while 5 gives 1 and the second.
	return kMoans[((index % 4) + 4) % 4];
}

// --- decisions ------------------------------------------------------------------------------------------------

void CZombie::GatherConditions()
{
	BaseClass::GatherConditions();
	// These three are rebuilt from scratch on each pass; one left over would go on interrupting
	// schedules after its cause had gone.
	ClearCondition(COND_BLOCKED_BY_DOOR);
	ClearCondition(COND_DOOR_OPENED);
	ClearCondition(COND_ZOMBIE_CHARGE_TARGET_MOVED);
	// An empty handle, or one whose entity is gone, gives null here and sets neither door
	// condition.
	if (auto* door = dynamic_cast<CBaseDoor*>(m_hBlockingDoor.Get()))
	{
		// A door that is still going up already counts as opened.
		if (door->m_toggle_state != TS_AT_TOP && door->m_toggle_state != TS_GOING_UP)
		{
			SetCondition(COND_BLOCKED_BY_DOOR);
		}
		else
		{
			SetCondition(COND_DOOR_OPENED);
			// Forgetting the door makes the opened condition last a single pass.
			m_hBlockingDoor = nullptr;
		}
	}
	// Only the charge listens for this condition.
	if (IsCurSchedule(SCHED_ZOMBIE_CHARGE_ENEMY) && GetNavigator()->IsGoalActive())
	{
		CBaseEntity* enemy = GetEnemy();
		// Measures from where the charge was aimed to where the enemy was last known to be: 61
		// units off ends the charge, 60 does not. Losing the enemy ends it too.
		if (!enemy || (GetEnemyLKP() - m_vPositionCharged).Length() > 60.0f)
			SetCondition(COND_ZOMBIE_CHARGE_TARGET_MOVED);
	}
}

void CZombie::PrescheduleThink()
{
	if (Now() > m_flNextMoanSound)
	{
		if (CanPlayMoanSound())
		{
			IdleSound();
			// The time moves on even when IdleSound keeps quiet for a slumped zombie. If moaning
			// is not allowed at the moment, the shorter wait below tries again sooner.
			m_flNextMoanSound = Now() + EngineRandomFloat(2.0f, 5.0f);
		}
		else
		{
			m_flNextMoanSound = Now() + EngineRandomFloat(1.0f, 2.0f);
		}
	}
	BaseClass::PrescheduleThink();
}

void CZombie::AddCustomInterruptConditions()
{
	BaseClass::AddCustomInterruptConditions();
	// Leaving out the flinch itself keeps a second physics hit from restarting it over and over.
	if (!m_fIsTorso && !IsCurSchedule(SCHED_FLINCH_PHYSICS))
		SetCustomInterruptCondition(COND_PHYSICS_DAMAGE);
}

int CZombie::SelectSchedule()
{
	if (HasCondition(COND_PHYSICS_DAMAGE))
		return SCHED_FLINCH_PHYSICS;
	return BaseClass::SelectSchedule();
}

int CZombie::TranslateSchedule(int scheduleType)
{
	// Turning towards an enemy it cannot reach gains nothing. If the cover schedule then fails,
	// SelectFailSchedule sends the zombie wandering.
	if (scheduleType == SCHED_COMBAT_FACE && IsUnreachable(GetEnemy()))
		return SCHED_TAKE_COVER_FROM_ENEMY;
	if (scheduleType == SCHED_FAIL && !m_fIsTorso)
		return SCHED_ZOMBIE_FAIL;
	return BaseClass::TranslateSchedule(scheduleType);
}

int CZombie::SelectFailSchedule(int failedSchedule, int failedTask, int taskFailCode)
{
	// The door comes before the other answers. If the pause between bouts is still running, or the
	// bash itself has just failed, the door is forgotten and the choice falls through to the tests
	// below.
	if (HasCondition(COND_BLOCKED_BY_DOOR) && m_hBlockingDoor.Get())
	{
		ClearCondition(COND_BLOCKED_BY_DOOR);
		if (m_NextTimeToStartDoorBash.Expired() && failedSchedule != SCHED_ZOMBIE_BASH_DOOR)
			return SCHED_ZOMBIE_BASH_DOOR;
		m_hBlockingDoor = nullptr;
	}
	// Numbers 1 to 49 out of 100 pass, so just under half of the route failures lead to a charge.
	// A failed charge is excluded, or it could keep choosing itself.
	if (IsRouteFailure(taskFailCode) && failedSchedule != SCHED_ZOMBIE_CHARGE_ENEMY && EngineRandomInt(1, 100) < 50)
		return SCHED_ZOMBIE_CHARGE_ENEMY;
	if (failedSchedule == SCHED_CHASE_ENEMY_FAILED || failedSchedule == SCHED_TAKE_COVER_FROM_ENEMY)
		return SCHED_ZOMBIE_WANDER_ANGRILY;
	return BaseClass::SelectFailSchedule(failedSchedule, failedTask, taskFailCode);
}

void CZombie::ChooseDoorPoundActivity()
{
	// One pound in three is a melee swing, the other two strike the wall.
	SetIdealActivity(EngineRandomInt(1, 3) == 1 ? ACT_MELEE_ATTACK1 : ACT_ZOMBIE_WALLPOUND);
}

void CZombie::StartTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_ZOMBIE_EXPRESS_ANGER:
		if (EngineRandomInt(1, 4) == 2)
			SetIdealActivity(ACT_ZOMBIE_TANTRUM);
		else
			TaskComplete();
		return;
	case TASK_ZOMBIE_YAW_TO_DOOR:
		// Only sets the wanted yaw and finishes at once; TASK_FACE_IDEAL, next in the schedule,
		// does the turning.
		if (m_hBlockingDoor.Get())
			GetMotor()->SetIdealYaw(m_flDoorBashYaw);
		TaskComplete();
		return;
	case TASK_ZOMBIE_ATTACK_DOOR:
		m_DurationDoorBash.Reset();
		ChooseDoorPoundActivity();
		return;
	case TASK_ZOMBIE_CHARGE_ENEMY:
	{
		CBaseEntity* enemy = GetEnemy();
		if (!enemy)
		{
			TaskFail(FAIL_NO_ENEMY);
			return;
		}
		// The goal is a fixed place, not the enemy itself, so the path does not follow a moving
		// target. That is why GatherConditions watches the distance.
		if (!GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, enemy->GetAbsOrigin())))
		{
			TaskFail(FAIL_NO_ROUTE);
			return;
		}
		m_vPositionCharged = enemy->GetAbsOrigin();
		TaskComplete();
		return;
	}
	default:
		BaseClass::StartTask(task);
	}
}

void CZombie::RunTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_ZOMBIE_EXPRESS_ANGER:
		if (IsSequenceFinished())
			TaskComplete();
		return;
	case TASK_ZOMBIE_ATTACK_DOOR:
		if (IsSequenceFinished())
		{
			// The bout's length is tested only between animations, so a swing under way is
			// finished even when the time has run out.
			if (m_DurationDoorBash.Expired())
			{
				TaskComplete();
				// Starts the pause before the next bout. A bout that is interrupted does not get
				// here and leaves the pause timer as it was.
				m_NextTimeToStartDoorBash.Reset();
			}
			else
			{
				ChooseDoorPoundActivity();
				// The draw may pick the same activity again, and without a restart its sequence
				// would still count as finished.
				ResetSequenceInfo();
			}
		}
		return;
	default:
		BaseClass::RunTask(task);
	}
}
