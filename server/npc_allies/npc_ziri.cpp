/*
 * Runs the AI of an armed ally on top of a shared ally base class: what he notices, which schedule
 * he picks, how he aims, reloads and talks. GatherConditions counts the zombies hunting him and
 * sets the ammo conditions; SelectSchedule acts on those conditions, and TranslateSchedule swaps
 * generic schedules for his own, depending on how close the enemy is. The zombie counts are shared
 * state, read again when he reloads or makes a kill, so they are as old as the last gathering
 * pass. His own schedules are text, loaded into an id space whose parent is the ally's and which
 * must be loaded before its ids are used.
 */
#include "server/npc_allies/npc_ziri.h"

#include <cmath>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_senses.h"
#include "server/animation/basecombatweapon.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "shared/animation/activities.h"
#include "shared/animation/studio_queries.h"
#include "shared/entity/entity_consts.h"
#include "shared/gameplay/takedamageinfo.h"

QV_ENTITY_FACTORY(npc_ziri, CNPC_Ziri);

// GetShootEnemyDir aims at a zombie's head one time in this many: 2 gives every second shot on
// average, 1 gives every shot.
ConVar ziri_headshot_freq("ziri_headshot_freq", "2");

// Saving m_bMournedPlayer keeps him from mourning the player a second time after a reload of the
// game.
DATA_BEGIN(CNPC_Ziri)
DATA_FIELD(m_iNumZombies, FIELD_INTEGER)
DATA_FIELD(m_iDangerousZombies, FIELD_INTEGER)
DATA_FIELD(m_bPerfectAccuracy, FIELD_BOOLEAN)
DATA_FIELD(m_bMournedPlayer, FIELD_BOOLEAN)
DATA_INPUTFUNC(FIELD_VOID, "PerfectAccuracyOn", InputPerfectAccuracyOn)
DATA_INPUTFUNC(FIELD_VOID, "PerfectAccuracyOff", InputPerfectAccuracyOff)
DATA_END()

int CNPC_Ziri::ACT_ZIRI_GUN_IDLE = -1;

namespace
{
constexpr int CLASS_ZOMBIE = 19;
constexpr int AE_ZIRI_FOOTSTEP_LEFT = 2050;
constexpr int AE_ZIRI_FOOTSTEP_RIGHT = 2051;
constexpr int SPEECH_CATEGORY_IDLE = 0;
constexpr float ZIRI_ANGRY_AFTER_ATTACK = 4.0f;
constexpr int HELP_HEALTH = 25;

// Each name after "Schedule" has to match an entry of the name table in ZiriSchedules. The
// back-away reload names the normal reload as its fail schedule, so with no room to retreat he
// reloads where he stands.
const char* const kZiriSchedules[] = {
	"Schedule SCHED_ZIRI_RANGE_ATTACK1\tTasks\tTASK_STOP_MOVING\t0\tTASK_FACE_ENEMY\t0\tTASK_ANNOUNCE_ATTACK\t1\t"
	"TASK_RANGE_ATTACK1\t0\tInterrupts\tCOND_HEAVY_DAMAGE\tCOND_ENEMY_OCCLUDED\tCOND_HEAR_DANGER\t"
	"COND_WEAPON_BLOCKED_BY_FRIEND\tCOND_WEAPON_SIGHT_OCCLUDED",
	"Schedule SCHED_ZIRI_BACK_AWAY_FROM_ENEMY\tTasks\tTASK_STOP_MOVING\t0\tTASK_STORE_ENEMY_POSITION_IN_SAVEPOSITION\t0\t"
	"TASK_FIND_BACKAWAY_FROM_SAVEPOSITION\t0\tTASK_WALK_PATH_TIMED\t4.0\tTASK_WAIT_FOR_MOVEMENT\t0\t"
	"Interrupts\tCOND_NEW_ENEMY\tCOND_ENEMY_DEAD",
	"Schedule SCHED_ZIRI_BACK_AWAY_AND_RELOAD\tTasks\tTASK_SET_FAIL_SCHEDULE\tSCHEDULE:SCHED_ZIRI_NORMAL_RELOAD\t"
	"TASK_STOP_MOVING\t0\tTASK_STORE_ENEMY_POSITION_IN_SAVEPOSITION\t0\tTASK_FIND_BACKAWAY_FROM_SAVEPOSITION\t0\t"
	"TASK_WALK_PATH_TIMED\t2.0\tTASK_WAIT_FOR_MOVEMENT\t0\tTASK_STOP_MOVING\t0\tTASK_RELOAD\t0\t"
	"Interrupts\tCOND_ENEMY_DEAD",
	"Schedule SCHED_ZIRI_NORMAL_RELOAD\tTasks\tTASK_STOP_MOVING\t0\tTASK_RELOAD\t0\tInterrupts\tCOND_HEAR_DANGER",
};

CAI_ClassScheduleIdSpace g_ziriSpace;

// Made on first use: its parent is the ally's space.
CAI_ClassSchedules& ZiriSchedules(CAI_ClassScheduleIdSpace* allySpace)
{
	using C = CNPC_Ziri;
	// Built once: allySpace counts on the first call only, and later calls get the same object
	// back.
	static CAI_ClassSchedules schedules(
		"CNPC_Ziri", &g_ziriSpace, allySpace,
		{
			{"SCHED_ZIRI_RANGE_ATTACK1", C::SCHED_ZIRI_RANGE_ATTACK1},
			{"SCHED_ZIRI_BACK_AWAY_FROM_ENEMY", C::SCHED_ZIRI_BACK_AWAY_FROM_ENEMY},
			{"SCHED_ZIRI_BACK_AWAY_AND_RELOAD", C::SCHED_ZIRI_BACK_AWAY_AND_RELOAD},
			{"SCHED_ZIRI_NORMAL_RELOAD", C::SCHED_ZIRI_NORMAL_RELOAD},
		},
		{}, {}, std::vector<const char*>(std::begin(kZiriSchedules), std::end(kZiriSchedules)));
	return schedules;
}

bool IsZombie(CBaseEntity* entity) { return entity && entity->Classify() == CLASS_ZOMBIE; }

bool IsKind(CBaseEntity* entity, const char* className)
{
	// The match is on the exact class name; a null entity matches nothing.
	return entity && std::strcmp(entity->GetClassname(), className) == 0;
}
} // namespace

CNPC_Ziri::CNPC_Ziri()
{
	ZiriSchedules(BaseClass::GetClassScheduleIdSpace()).EnsureLoaded();
	ACT_ZIRI_GUN_IDLE = AI_DeclarePrivateActivity("ACT_ZIRI_GUN_IDLE");
}

bool CNPC_Ziri::AreClassSchedulesLoaded()
{
	return BaseClass::AreClassSchedulesLoaded() && ZiriSchedules(BaseClass::GetClassScheduleIdSpace()).EnsureLoaded();
}

CAI_ClassScheduleIdSpace* CNPC_Ziri::GetClassScheduleIdSpace()
{
	// Loading comes first so that no caller gets a space without his schedules in it. The
	// BaseClass qualifier matters too: an unqualified call would land in this method again.
	ZiriSchedules(BaseClass::GetClassScheduleIdSpace()).EnsureLoaded();
	return &g_ziriSpace;
}

void CNPC_Ziri::Precache()
{
	PrecacheModel(kModel);
	PrecacheScriptSound("NPC_Citizen.FootstepLeft");
	PrecacheScriptSound("NPC_Citizen.FootstepRight");
	BaseClass::Precache();
}

void CNPC_Ziri::Spawn()
{
	// The model has to be precached before SetModel uses it.
	Precache();
	CBaseEntity::Spawn();
	SetBlocksLineOfSight(false);
	SetModel(kModel);
	SetHullType(0);
	SetHullSizeNormal();
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
	SetMoveType(MOVETYPE_STEP);
	SetBloodColor(247);
	SetHealth(100);
	// A wide cone of about 270 degrees.
	m_flFieldOfView = -0.707f;
	SetState(NPC_STATE_NONE);
	m_HackedGunPos = Vector(0, 0, 55);
	CapabilitiesAdd((1 << 0) | (1 << 10) | (1 << 11) | (1 << 12));
	CapabilitiesAdd((1 << 21) | (1 << 23) | (1 << 25) | (1 << 29) | (1 << 6));
	InitializeNPC();
}

bool CNPC_Ziri::CreateBehaviors()
{
	AddBehavior(&m_LeadBehavior);
	AddBehavior(&m_AssaultBehavior);
	return BaseClass::CreateBehaviors();
}

bool CNPC_Ziri::PassesDamageFilter(const CTakeDamageInfo& info)
{
	// The two headcrab kinds whose venom and bites cannot reach him.
	CBaseEntity* attacker = info.GetAttacker();
	// Only the attacker is looked at, so damage credited to another entity goes on to the base
	// filter.
	if (IsKind(attacker, "npc_headcrab_black") || IsKind(attacker, "npc_headcrab_poison"))
		return false;
	return BaseClass::PassesDamageFilter(info);
}

void CNPC_Ziri::HandleAnimEvent(animevent_t* event)
{
	// Events other than the two footsteps go straight to CAI_BaseNPC, past any handling in the
	// ally layer.
	if (event->event == AE_ZIRI_FOOTSTEP_LEFT)
		EmitSound("NPC_Citizen.FootstepLeft", event->eventtime);
	else if (event->event == AE_ZIRI_FOOTSTEP_RIGHT)
		EmitSound("NPC_Citizen.FootstepRight", event->eventtime);
	else
		CAI_BaseNPC::HandleAnimEvent(event);
}

// --- conditions and schedules --------------------------------------------------------------------------------------

void CNPC_Ziri::GatherConditions()
{
	BaseClass::GatherConditions();
	// Both counts start afresh on each pass; without the reset they would grow with every think.
	m_iNumZombies = 0;
	m_iDangerousZombies = 0;
	if (CAI_Senses* senses = GetSenses())
	{
		SightListCursor iterator;
		for (CBaseEntity* seen = senses->FirstSeen(&iterator); seen;
			 seen = senses->NextSeen(&iterator))
		{
			auto* npc = dynamic_cast<CAI_BaseNPC*>(seen);
			// Only living zombies that he sees and that have him as their enemy count; one chasing
			// somebody else is ignored.
			if (!npc || !IsZombie(npc) || npc->GetLifeState() != 0 || npc->GetEnemy() != this)
				continue;
			++m_iNumZombies;
			const Vector offset = npc->GetAbsOrigin() - GetAbsOrigin();
			// The distance is measured on the ground plane, so a zombie on a ledge right above him
			// still counts as dangerous.
			if (std::sqrt(offset.x * offset.x + offset.y * offset.y) < DANGEROUS_ZOMBIE_RANGE)
				++m_iDangerousZombies;
		}
	}
	// It takes three dangerous zombies, or any enemy while his health is 24 or less.
	if (m_iDangerousZombies > 2 || (GetEnemy() && GetHealth() < HELP_HEALTH))
		SpeakWhenPermitted("TLK_HELP_ME");

	// Cleared on each pass and set again below only outside combat, with at most one round in the
	// clip. In combat he therefore reloads for want of ammo, not for a low clip.
	ClearCondition(COND_LOW_PRIMARY_AMMO);
	CBaseCombatWeapon* weapon = GetActiveWeapon();
	if (weapon && weapon->UsesPrimaryAmmo())
	{
		if (!weapon->HasPrimaryAmmo())
			SetCondition(COND_NO_PRIMARY_AMMO);
		else if (GetState() != NPC_STATE_COMBAT && weapon->UsesClipsForAmmo1() && weapon->m_iClip1 < 2)
			SetCondition(COND_LOW_PRIMARY_AMMO);
	}
}

bool CNPC_Ziri::IsEnemyClose()
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
		return false;
	// An enemy far enough below him is not close, however short the straight distance.
	if (GetAbsOrigin().z - enemy->GetAbsOrigin().z >= CLOSE_ENEMY_BELOW)
		return false;
	return (enemy->GetAbsOrigin() - GetAbsOrigin()).Length() < CLOSE_ENEMY_RANGE;
}

int CNPC_Ziri::SelectSchedule()
{
	if (HasCondition(COND_HEAR_DANGER))
	{
		SpeakWhenPermitted("TLK_DANGER");
		return SCHED_TAKE_COVER_FROM_BEST_SOUND;
	}
	if (HasCondition(COND_TALKER_PLAYER_DEAD) && !m_bMournedPlayer && MaySpeakInCategory(SPEECH_CATEGORY_IDLE))
	{
		// Set before speaking, so he gets one attempt whether or not the line comes out.
		m_bMournedPlayer = true;
		Speak("TLK_IDLE");
	}
	// A behavior that takes the schedule goes ahead of reloading; the base class then makes the
	// selection. Otherwise TranslateSchedule turns the returned schedule into one of the reloads.
	if (!BehaviorSelectSchedule() && HasCondition(COND_NO_PRIMARY_AMMO))
		return SCHED_HIDE_AND_RELOAD;
	return BaseClass::SelectSchedule();
}

int CNPC_Ziri::TranslateSchedule(int scheduleType)
{
	switch (scheduleType)
	{
	// Against a close enemy he tries in turn to move away, then to back away if that fails, and
	// SelectFailSchedule finally lets him shoot from where he is if he can.
	case SCHED_RANGE_ATTACK1:
		return IsEnemyClose() ? static_cast<int>(SCHED_MOVE_AWAY) : static_cast<int>(SCHED_ZIRI_RANGE_ATTACK1);
	case SCHED_HIDE_AND_RELOAD:
	case SCHED_RELOAD:
		return IsEnemyClose() ? static_cast<int>(SCHED_ZIRI_BACK_AWAY_AND_RELOAD) : static_cast<int>(SCHED_RELOAD);
	case SCHED_MOVE_AWAY_FAIL:
		return SCHED_ZIRI_BACK_AWAY_FROM_ENEMY;
	default:
		return BaseClass::TranslateSchedule(scheduleType);
	}
}

int CNPC_Ziri::SelectFailSchedule(int failedSchedule, int failedTask, int taskFailCode)
{
	if (failedSchedule == SCHED_ZIRI_BACK_AWAY_FROM_ENEMY && HasCondition(COND_CAN_RANGE_ATTACK1))
		return SCHED_ZIRI_RANGE_ATTACK1;
	return BaseClass::SelectFailSchedule(failedSchedule, failedTask, taskFailCode);
}

void CNPC_Ziri::AddCustomInterruptConditions()
{
	// A burst is never cut short.
	const ScheduleTask* task = GetTask();
	// The attack schedule lists these five as interrupts, so they can still stop him while he
	// turns to the enemy; they are lifted once the shooting task is current.
	if (task && task->iTask == TASK_RANGE_ATTACK1)
		for (int condition : {COND_HEAVY_DAMAGE, COND_ENEMY_OCCLUDED, COND_HEAR_DANGER, COND_WEAPON_BLOCKED_BY_FRIEND,
							  COND_WEAPON_SIGHT_OCCLUDED})
			ClearCustomInterruptCondition(condition);
}

// --- reloading -----------------------------------------------------------------------------------------------------

int CNPC_Ziri::ReloadGesture() { return TranslateActivity(ACT_GESTURE_RELOAD); }

void CNPC_Ziri::StartTask(const ScheduleTask* task)
{
	if (task->iTask != TASK_RELOAD)
	{
		BaseClass::StartTask(task);
		return;
	}
	CBaseCombatWeapon* weapon = GetActiveWeapon();
	// Nothing to reload: the task ends at once and the schedule moves on.
	if (weapon && weapon->HasPrimaryAmmo())
	{
		TaskComplete();
		return;
	}
	if (m_iNumZombies >= 2 && EngineRandomInt(1, 3) == 1)
		SpeakWhenPermitted("TLK_ATTACKING");
	// A reload gesture is already playing, so no second one is started. The idle activity sends
	// RunTask into its gesture branch, which waits for this one to finish.
	if (HasActivityLayer(ReloadGesture()))
	{
		ResetIdealActivity(ACT_IDLE);
		return;
	}
	BaseClass::StartTask(task);
}

void CNPC_Ziri::RunTask(const ScheduleTask* task)
{
	const int gesture = ReloadGesture();
	// Reloading as a gesture needs a sequence for it on the model; otherwise the base class runs
	// the task.
	if (task->iTask == TASK_RELOAD && GetIdealActivity() != ACT_RELOAD && gesture != ACT_INVALID &&
		SelectWeightedSequence(gesture) != -1)
	{
		if (HasActivityLayer(gesture))
			return;
		// Reached once the gesture layer is gone: the shot regulator is reset before the task
		// completes, ready for the next burst.
		GetShotRegulator().Reset(false);
		TaskComplete();
		return;
	}
	BaseClass::RunTask(task);
}

// --- activities, aim and enemies -----------------------------------------------------------------------------------

int CNPC_Ziri::NPC_TranslateActivity(int activity)
{
	int translated = BaseClass::NPC_TranslateActivity(activity);
	// He stays on guard for 4 seconds after an attack: at 3 seconds with no enemy ACT_WALK becomes
	// ACT_WALK_AIM, at 4 it stays ACT_WALK. Only the plain activities are swapped, so a weapon's
	// own variant from the base class passes through.
	if ((GetState() == NPC_STATE_ALERT || GetState() == NPC_STATE_COMBAT) &&
		(Now() - m_flLastAttackTime < ZIRI_ANGRY_AFTER_ATTACK || (GetEnemy() && !HasCondition(COND_TOO_FAR_TO_ATTACK))))
	{
		if (translated == ACT_IDLE)
			translated = ACT_IDLE_ANGRY;
		else if (translated == ACT_WALK)
			translated = ACT_WALK_AIM;
		else if (translated == ACT_RUN)
			translated = ACT_RUN_AIM;
	}
	// Shotgun poses are replaced by SMG and rifle ones.
	switch (translated)
	{
	case ACT_RANGE_ATTACK_SHOTGUN_LOW:
		return ACT_RANGE_ATTACK_SMG1_LOW;
	case ACT_IDLE_ANGRY_SHOTGUN:
		return ACT_IDLE_ANGRY_SMG1;
	case ACT_WALK_AIM_SHOTGUN:
		return ACT_WALK_AIM_RIFLE;
	case ACT_RUN_AIM_SHOTGUN:
		return ACT_RUN_AIM_RIFLE;
	default:
		return translated;
	}
}

Vector CNPC_Ziri::BodyTarget(const Vector& shooterPosition, bool noisy)
{
	// The ally layer's aim point is skipped.
	return CAI_BaseNPC::BodyTarget(shooterPosition, noisy);
}

Vector CNPC_Ziri::GetShootEnemyDir(const Vector& shootOrigin, bool noisy)
{
	CBaseEntity* enemy = GetEnemy();
	if (!IsZombie(enemy))
		return BaseClass::GetShootEnemyDir(shootOrigin, noisy);
	const int frequency = ziri_headshot_freq.GetInt();
	// With perfect accuracy on, the roll is skipped and every shot goes for the head.
	const bool head = m_bPerfectAccuracy || EngineRandomInt(1, frequency) == 1;
	Vector direction = (head ? enemy->HeadTarget(shootOrigin) : enemy->BodyTarget(shootOrigin, noisy)) - shootOrigin;
	const float length = direction.Length();
	// A target exactly at the muzzle gives a zero vector, returned as it is to avoid dividing by
	// zero.
	return length > 0.0f ? direction / length : direction;
}

bool CNPC_Ziri::IsValidEnemy(CBaseEntity* entity)
{
	if (!BaseClass::IsValidEnemy(entity))
		return false;
	CBaseCombatWeapon* weapon = GetActiveWeapon();
	// Without a weapon he accepts no enemy at all; with one, an enemy exactly at maximum range
	// still counts.
	return weapon && (entity->GetAbsOrigin() - GetAbsOrigin()).Length() <= weapon->m_fMaxRange1;
}

bool CNPC_Ziri::IsJumpLegal(const Vector& start, const Vector& apex, const Vector& end) const
{
	// He never jumps to a higher spot; level and downward jumps are left to the base check.
	if (end.z > start.z)
		return false;
	return BaseClass::IsJumpLegal(start, apex, end);
}

void CNPC_Ziri::Event_KilledOther(CBaseEntity* victim)
{
	if (!IsZombie(victim))
		return;
	CBaseCombatWeapon* weapon = GetActiveWeapon();
	// With an empty weapon and more than one zombie counted, he does not celebrate.
	if (weapon && weapon->UsesPrimaryAmmo() && !weapon->HasPrimaryAmmo() && m_iNumZombies > 1)
		return;
	// The count may still include the victim, so 1 means it was the last one and he tries to
	// speak; otherwise he does so one time in three.
	if (m_iNumZombies == 1 || EngineRandomInt(1, 3) == 1)
		SpeakWhenPermitted("TLK_ENEMY_DEAD");
}

void CNPC_Ziri::DeathSound(const CTakeDamageInfo*)
{
	// Any sentence under way is stopped first so it does not run over the death line, which,
	// unlike the pain line, does not go through SpeakWhenPermitted.
	SentenceStop();
	Speak("TLK_DEATH");
}

void CNPC_Ziri::PainSound(const CTakeDamageInfo*) { SpeakWhenPermitted("TLK_WOUND"); }
