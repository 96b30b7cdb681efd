// The fast zombie: its leap and the claws on impact, climbing and jump links,
// the melee bout with its frenzy and big slash, the moan and gurgle patches,
// and falling apart when a blast kills it.
#include "server/npc_creatures/npc_fastzombie.h"

#include <algorithm>
#include <iterator>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/npc_creatures/creature_names.h"
#include "server/physics/physics_solver.h"
#include "server/physics/props.h"
#include "server/player/kr2_classes.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "shared/animation/studio_queries.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/sound/soundenvelope.h"

namespace
{
constexpr const char* kWholeModel = "models/zombie/fast.mdl";
constexpr const char* kTorsoModel = "models/gibs/fast_zombie_torso.mdl";
constexpr const char* kLegsModel = "models/gibs/fast_zombie_legs.mdl";
constexpr unsigned int kLeapClearMask = 0x4600400B;
constexpr int kChannelBody = 2;
// These two bits serve twice: Spawn adds them to the capabilities, and MovementCost compares them
// with the kind of move that it is asked to price.
constexpr int kMoveJump = 0x2;
constexpr int kMoveClimb = 0x8;

using F = CFastZombie;

// Each entry is one string, joined from its pieces, and its words are looked up by name, so a
// schedule, task or condition of this class must be spelled as in FastSchedules. The leap and the
// unstick jumps list no interrupts. The melee bout strikes twice and plays the frenzy, then checks
// the reach again before the big slash; if that check fails, the fail schedule set just before it
// sends the zombie chasing.
const char* const kFastScheduleTexts[] = {
	"Schedule SCHED_FASTZOMBIE_RANGE_ATTACK1 Tasks TASK_PLAY_SEQUENCE ACTIVITY:ACT_RANGE_ATTACK1"
	" TASK_SET_ACTIVITY ACTIVITY:ACT_FASTZOMBIE_LEAP_STRIKE TASK_RANGE_ATTACK1 0 TASK_WAIT 0.1"
	" TASK_FASTZOMBIE_LAND_RECOVER 0 TASK_FACE_ENEMY 0 Interrupts",
	"Schedule SCHED_FASTZOMBIE_UNSTICK_JUMP Tasks TASK_FASTZOMBIE_UNSTICK_JUMP 0 Interrupts",
	"Schedule SCHED_FASTZOMBIE_CLIMBING_UNSTICK_JUMP Tasks TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE"
	" TASK_FASTZOMBIE_UNSTICK_JUMP 0 Interrupts",
	"Schedule SCHED_FASTZOMBIE_MELEE_ATTACK1 Tasks TASK_STOP_MOVING 0 TASK_FACE_ENEMY 0 TASK_MELEE_ATTACK1 0"
	" TASK_MELEE_ATTACK1 0 TASK_PLAY_SEQUENCE ACTIVITY:ACT_FASTZOMBIE_FRENZY"
	" TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_CHASE_ENEMY TASK_FASTZOMBIE_VERIFY_ATTACK 0"
	" TASK_PLAY_SEQUENCE_FACE_ENEMY ACTIVITY:ACT_FASTZOMBIE_BIG_SLASH"
	" Interrupts COND_NEW_ENEMY COND_ENEMY_DEAD COND_ENEMY_OCCLUDED",
};

// Pairs each name with the address of the static int that gets its number at registration. An
// activity used in the schedule texts must be listed here.
const CreatureNamedId kActivities[] = {
	{"ACT_FASTZOMBIE_LEAP_SOAR", &F::ACT_FASTZOMBIE_LEAP_SOAR},
	{"ACT_FASTZOMBIE_LEAP_STRIKE", &F::ACT_FASTZOMBIE_LEAP_STRIKE},
	{"ACT_FASTZOMBIE_LAND_RIGHT", &F::ACT_FASTZOMBIE_LAND_RIGHT},
	{"ACT_FASTZOMBIE_LAND_LEFT", &F::ACT_FASTZOMBIE_LAND_LEFT},
	{"ACT_FASTZOMBIE_FRENZY", &F::ACT_FASTZOMBIE_FRENZY},
	{"ACT_FASTZOMBIE_BIG_SLASH", &F::ACT_FASTZOMBIE_BIG_SLASH},
};
const CreatureNamedId kEvents[] = {
	{"AE_FASTZOMBIE_LEAP", &F::AE_FASTZOMBIE_LEAP},
	{"AE_FASTZOMBIE_GALLOP_LEFT", &F::AE_FASTZOMBIE_GALLOP_LEFT},
	{"AE_FASTZOMBIE_GALLOP_RIGHT", &F::AE_FASTZOMBIE_GALLOP_RIGHT},
	{"AE_FASTZOMBIE_CLIMB_LEFT", &F::AE_FASTZOMBIE_CLIMB_LEFT},
	{"AE_FASTZOMBIE_CLIMB_RIGHT", &F::AE_FASTZOMBIE_CLIMB_RIGHT},
};

// Holds the numbering of this class's schedules, tasks and conditions, with the base zombie's as
// its parent.
CAI_ClassScheduleIdSpace g_fastSpace;

CAI_ClassSchedules& FastSchedules()
{
	// Built at the first call and kept for the rest of the run, so every caller gets the same
	// object.
	static CAI_ClassSchedules schedules(
		"CFastZombie", &g_fastSpace, &CNPC_BaseZombie::ZombieIdSpace(),
		{
			{"SCHED_FASTZOMBIE_RANGE_ATTACK1", F::SCHED_FASTZOMBIE_RANGE_ATTACK1},
			{"SCHED_FASTZOMBIE_UNSTICK_JUMP", F::SCHED_FASTZOMBIE_UNSTICK_JUMP},
			{"SCHED_FASTZOMBIE_CLIMBING_UNSTICK_JUMP", F::SCHED_FASTZOMBIE_CLIMBING_UNSTICK_JUMP},
			{"SCHED_FASTZOMBIE_MELEE_ATTACK1", F::SCHED_FASTZOMBIE_MELEE_ATTACK1},
		},
		{
			{"TASK_FASTZOMBIE_DO_ATTACK", F::TASK_FASTZOMBIE_DO_ATTACK},
			{"TASK_FASTZOMBIE_LAND_RECOVER", F::TASK_FASTZOMBIE_LAND_RECOVER},
			{"TASK_FASTZOMBIE_UNSTICK_JUMP", F::TASK_FASTZOMBIE_UNSTICK_JUMP},
			{"TASK_FASTZOMBIE_JUMP_BACK", F::TASK_FASTZOMBIE_JUMP_BACK},
			{"TASK_FASTZOMBIE_VERIFY_ATTACK", F::TASK_FASTZOMBIE_VERIFY_ATTACK},
		},
		{
			{"COND_FASTZOMBIE_CLIMB_TOUCH", F::COND_FASTZOMBIE_CLIMB_TOUCH},
		},
		std::vector<const char*>(std::begin(kFastScheduleTexts), std::end(kFastScheduleTexts)));
	return schedules;
}

bool EnsureFastRegistered()
{
	// The base zombie goes first because the fast zombie's id space hangs from it and its
	// schedules can use the base's names.
	CNPC_BaseZombie::EnsureClassRegistered();
	// Static, so the loader finds what it stored here at the call before; -1 stands for the state
	// before the first load.
	static int namedAtLoad = -1;
	return EnsureCreatureClassLoaded(namedAtLoad, FastSchedules(), kActivities, std::size(kActivities), kEvents, std::size(kEvents));
}

EnvelopePoint g_jumpGurgle[2] = {{1.0f, 1.0f, 0.1f, 0.1f}, {0.0f, 0.0f, 1.0f, 1.2f}};
EnvelopePoint g_painGurgle[2] = {{1.0f, 1.0f, 0.1f, 0.1f}, {0.0f, 0.0f, 1.0f, 1.0f}};
EnvelopePoint g_painMoan[2] = {{0.0f, 0.0f, 0.1f, 0.1f}, {1.0f, 1.0f, 1.0f, 1.0f}};
EnvelopePoint g_climbGurgle[2] = {{1.0f, 1.0f, 0.1f, 0.1f}, {0.0f, 0.0f, 0.2f, 0.2f}};
EnvelopePoint g_startMoan[3] = {{1.0f, 1.0f, 0.1f, 0.1f}, {1.0f, 1.0f, 0.2f, 0.2f}, {0.0f, 0.0f, 0.3f, 0.3f}};

CSoundEnvelopeController& Controller() { return CSoundEnvelopeController::GetController(); }

// Counts the dismount at the top as climbing too, so a touch there can still interrupt and still
// leads to the climbing version of the unstick jump.
bool IsClimbing(int activity)
{
	return activity == ACT_CLIMB_UP || activity == ACT_CLIMB_DOWN || activity == ACT_CLIMB_DISMOUNT;
}
} // namespace

// -1 means not registered yet. HandleAnimEvent relies on this and matches no event against a
// negative id.
int F::ACT_FASTZOMBIE_LEAP_SOAR = -1, F::ACT_FASTZOMBIE_LEAP_STRIKE = -1, F::ACT_FASTZOMBIE_LAND_RIGHT = -1,
	F::ACT_FASTZOMBIE_LAND_LEFT = -1, F::ACT_FASTZOMBIE_FRENZY = -1, F::ACT_FASTZOMBIE_BIG_SLASH = -1;
int F::AE_FASTZOMBIE_LEAP = -1, F::AE_FASTZOMBIE_GALLOP_LEFT = -1, F::AE_FASTZOMBIE_GALLOP_RIGHT = -1,
	F::AE_FASTZOMBIE_CLIMB_LEFT = -1, F::AE_FASTZOMBIE_CLIMB_RIGHT = -1;

QV_ENTITY_FACTORY(npc_fastzombie, CFastZombie);

// The sound patch is a pointer and needs its own save operations. Both touch functions are listed
// because either may be set when the game is saved, and a function has to be found again by name;
// a new one passed to SetTouch belongs here too.
DATA_BEGIN(CFastZombie)
DATA_FIELD(m_flDistFactor, FIELD_FLOAT)
DATA_FIELD(m_iClimbCount, FIELD_CHARACTER)
DATA_FIELD(m_fHasScreamed, FIELD_BOOLEAN)
DATA_FIELD(m_flNextMeleeAttack, FIELD_TIME)
DATA_FIELD(m_fJustJumped, FIELD_BOOLEAN)
DATA_FIELD(m_flTimeUpdateSound, FIELD_TIME)
DATA_CUSTOM_FIELD(m_pLayer2, GetSoundSaveRestoreOps())
DATA_ENTITYFUNC(LeapAttackTouch)
DATA_ENTITYFUNC(ClimbTouch)
DATA_END()

Vector FastZombieLeapVelocity(const Vector& from, const Vector& target, float gravity)
{
	// Aims to have the zombie over the target's spot at the top of its arc. With gravity 600 and a
	// target 240 away and 48 higher, the upward speed is 240, the top comes after 0.4 seconds, and
	// the forward speed is 600. Gravity is kept at 1 or more so that neither division below is by
	// zero.
	const float g = gravity <= 1.0f ? 1.0f : gravity;
	// A target level with the zombie or below it still gets a rise of 16, which keeps the flight
	// time above zero. One far above gets 120 at most.
	const float height = std::clamp(target.z - from.z, 16.0f, 120.0f);
	const float up = std::sqrt(2.0f * g * height);
	const float time = up / g;
	Vector velocity((target.x - from.x) / time, (target.y - from.y) / time, up);
	const float speed = velocity.Length();
	// The whole vector is scaled, so the direction stays but the leap falls short and low. A level
	// target 240 away under gravity 600 would need about 1048 and is cut to 1000.
	if (speed > 1000.0f)
		velocity = velocity * (1000.0f / speed);
	return velocity;
}

bool CFastZombie::AreClassSchedulesLoaded() { return EnsureFastRegistered(); }

CAI_ClassScheduleIdSpace* CFastZombie::GetClassScheduleIdSpace()
{
	// Registers before handing out the space, so a caller can't see it without its ids, whichever
	// of the two methods is called first.
	EnsureFastRegistered();
	return &g_fastSpace;
}

// --- body -----------------------------------------------------------------------------------------------------

void CFastZombie::Precache()
{
	PrecacheModel(kWholeModel);
	PrecacheModel(kTorsoModel);
	PrecacheModel(kLegsModel);
	for (const char* sound :
		 {"NPC_FastZombie.LeapAttack", "NPC_FastZombie.FootstepRight", "NPC_FastZombie.FootstepLeft",
		  "NPC_FastZombie.AttackHit", "NPC_FastZombie.AttackMiss", "NPC_FastZombie.LeapAttack",
		  "NPC_FastZombie.Attack", "NPC_FastZombie.Idle", "NPC_FastZombie.AlertFar", "NPC_FastZombie.AlertNear",
		  "NPC_FastZombie.GallopLeft", "NPC_FastZombie.GallopRight", "NPC_FastZombie.Scream",
		  "NPC_FastZombie.RangeAttack", "NPC_FastZombie.Frenzy", "NPC_FastZombie.NoSound", "NPC_FastZombie.Die",
		  "NPC_FastZombie.Gurgle", "NPC_FastZombie.Moan1"})
		PrecacheScriptSound(sound);
	BaseClass::Precache();
}

void CFastZombie::Spawn()
{
	// Models and sounds must be known before the base's Spawn puts the creature together.
	Precache();
	m_fJustJumped = false;
	m_fIsTorso = false;
	m_fIsHeadless = false;
	SetBloodColor(BLOOD_COLOR_YELLOW);
	SetHealth(50);
	m_iMaxHealth = 50;
	m_flFieldOfView = 0.2f;
	CapabilitiesClear();
	// The set is cleared just before, so these are the abilities that this method starts from. The
	// last bit lets the zombie leap at its enemy; the two before it open jump and climb links to
	// it.
	CapabilitiesAdd(0x1 | kMoveJump | kMoveClimb | bits_CAP_INNATE_RANGE_ATTACK1);
	NetworkSet(m_flNextAttack, Now());
	// SoundInit creates the gurgle when this is null, so it has to be null from the start.
	m_pLayer2 = nullptr;
	m_iClimbCount = 0;
	m_flDistFactor = 1.0f;
	BaseClass::Spawn();
}

void CFastZombie::PostInitializeNPC()
{
	BaseClass::PostInitializeNPC();
	// The patches are made after the base has finished its own setup; the update time set next
	// lets PrescheduleThink adjust the moan as soon as the clock moves on.
	SoundInit();
	m_flTimeUpdateSound = Now();
}

void CFastZombie::SetZombieModel() { SetModelAndHull(kWholeModel, kTorsoModel); }

bool CFastZombie::ShouldBecomeTorso(const CTakeDamageInfo& info, float)
{
	// Damage that isn't a blast never splits it, however great, and a blast does so just when no
	// health is left. The second argument has no say.
	return !m_fIsTorso && (info.GetDamageType() & DMG_BLAST) && GetHealth() < 1;
}

float CFastZombie::MaxYawSpeed()
{
	switch (GetActivity())
	{
	case ACT_IDLE:
	case ACT_WALK:
		return 25.0f;
	case ACT_RUN:
		return 160.0f;
	case ACT_TURN_LEFT:
	case ACT_TURN_RIGHT:
		return 120.0f;
	default:
		return 20.0f;
	}
}

int CFastZombie::NPC_TranslateActivity(int activity)
{
	// Climbing down plays the climb-up animation.
	if (activity == ACT_CLIMB_DOWN)
		return ACT_CLIMB_UP;
	return BaseClass::NPC_TranslateActivity(activity);
}

bool CFastZombie::IsJumpLegal(const Vector& start, const Vector& apex, const Vector& end) const
{
	return IsJumpLegalWithLimits(start, apex, end, 220.0f, 384.0f, 512.0f);
}

// Scales the cost already in *cost. From 100, a jump down costs 50 and a level or upward jump 150;
// a climb up costs 50 and a level or downward climb 400. The kind must match exactly: for a mix of
// kinds or another kind the answer is false and the cost is left alone.
bool CFastZombie::MovementCost(int moveKinds, const Vector& start, const Vector& end, float* cost)
{
	const float rise = end.z - start.z;
	if (moveKinds == kMoveJump)
	{
		*cost *= rise < 0.0f ? 0.5f : 1.5f;
		return true;
	}
	if (moveKinds == kMoveClimb)
	{
		*cost *= rise > 0.0f ? 0.5f : 4.0f;
		return true;
	}
	return false;
}

// --- the leap -------------------------------------------------------------------------------------------------

int CFastZombie::RangeAttack1Conditions(float dot, float distance)
{
	// The checks run from cheap to costly, with the hull trace last. A leap needs an enemy, firm
	// ground and the end of the wait set by the last leap or landing.
	CBaseEntity* enemy = GetEnemy();
	if (!enemy || !(GetFlags() & FL_ONGROUND) || Now() < m_flNextAttack)
		return 0;
	if (std::fabs(enemy->GetAbsOrigin().z - GetAbsOrigin().z) > 128.0f || distance > 300.0f)
		return COND_TOO_FAR_TO_ATTACK;
	// Together with the limit above, this leaves a band from 200 to 300 units. The zombie must
	// also be on the move and face the enemy within about 37 degrees, as a dot of 0.8 gives.
	if (distance < 200.0f || dot < 0.8f || !IsMoving())
		return 0;
	// An enemy that can look around must have the zombie in its view cone, so it isn't leapt at
	// from behind. Other kinds of enemy fail the cast and skip this check.
	auto* watcher = dynamic_cast<CBaseCombatCharacter*>(enemy);
	if (watcher && !watcher->FInViewConeEntity(this))
		return 0;
	const Vector start = WorldSpaceCenter();
	// The box is swept just to the midpoint between the two centers, so what stands in the farther
	// half doesn't stop a leap.
	const Vector middle = (start + enemy->WorldSpaceCenter()) * 0.5f;
	TraceResult trace;
	UTIL_TraceHull(start, middle, Vector(-16, -16, -16), Vector(16, 16, 16), kLeapClearMask, this, 0, &trace);
	return trace.fraction == 1.0f ? static_cast<int>(COND_CAN_RANGE_ATTACK1) : 0;
}

int CFastZombie::MeleeAttack1Conditions(float dot, float distance)
{
	// Melee has its own timer, apart from m_flNextAttack. StartTask pushes it far ahead during a
	// leap, so no claw bout can begin in the air.
	if (!GetEnemy() || !(GetFlags() & FL_ONGROUND) || Now() < m_flNextMeleeAttack)
		return 0;
	const int condition = BaseClass::MeleeAttack1Conditions(dot, distance);
	// Being too far or turned away is reported as nothing at all, so neither condition is raised
	// by the melee check.
	return condition == COND_TOO_FAR_TO_ATTACK || condition == COND_NOT_FACING_ATTACK ? 0 : condition;
}

void CFastZombie::LeapAttack()
{
	// Leaving the ground takes both steps: the ground entity is dropped, and the body is lifted by
	// one unit below. Otherwise the zombie could count as standing at once, and RunTask would end
	// the leap before it began.
	SetGroundEntity(nullptr);
	// If a movement task fails after this, SelectFailSchedule answers with an unstick jump.
	m_fJustJumped = true;
	EmitSound("NPC_FastZombie.LeapAttack");
	SetAbsOrigin(GetAbsOrigin() + Vector(0, 0, 1));
	CBaseEntity* enemy = GetEnemy();
	// With no enemy there is nothing to aim at: the zombie is off the ground but gets no push, and
	// the wait before the next leap isn't renewed.
	if (!enemy)
		return;
	SetAbsVelocity(FastZombieLeapVelocity(GetAbsOrigin(), enemy->WorldSpaceCenter(), CreatureGravity()));
	NetworkSet(m_flNextAttack, Now() + 2.0f);
}

void CFastZombie::LeapAttackTouch(CBaseEntity*)
{
	// Stops the forward flight at the first contact and keeps the vertical speed, so the zombie
	// drops where it hit.
	SetAbsVelocity(Vector(0, 0, GetAbsVelocity().z));
	Vector forward;
	AnglesToVectors(GetLocalAngles(), &forward, nullptr, nullptr);
	const float yaw = static_cast<float>(EngineRandomInt(-5, 5));
	const float roll = static_cast<float>(EngineRandomInt(-5, 5));
	ClawAttack(GetClawAttackRange(), 5, QAngle(15, yaw, roll), forward * 500.0f, 2);
	// One leap gives one strike. Without this, each further contact during the fall would claw
	// again.
	SetTouch(nullptr);
}

void CFastZombie::ClimbTouch(CBaseEntity* other)
{
	if (CBasePlayer* player = ToBasePlayer(other))
	{
		// The push is flattened before it is normalized, so a player right above or below still
		// isn't driven up or down; the speed is 200 sideways.
		Vector push = player->WorldSpaceCenter() - WorldSpaceCenter();
		push.z = 0.0f;
		NormalizeVector(push);
		// A player who still counts as standing could lose the push to the ground.
		player->SetGroundEntity(nullptr);
		player->ApplyAbsVelocityImpulse(push * 200.0f);
		// While climbing, any touch by a player counts. At the dismount it counts just when the
		// player is off the ground, a goal is active and he is more than one unit below the
		// current waypoint, so a player standing level at the top doesn't break off the last step.
		bool touched = true;
		if (GetActivity() == ACT_CLIMB_DISMOUNT)
			touched = !player->GetGroundEntity() && GetNavigator()->IsGoalActive() &&
					  player->GetAbsOrigin().z < GetNavigator()->GetCurWaypointPos().z - 1.0f;
		if (touched)
			SetCondition(COND_FASTZOMBIE_CLIMB_TOUCH);
		// Cleared even if the touch didn't count, so a player is pushed once for each time the
		// climb sets this function.
		SetTouch(nullptr);
	}
	else if (dynamic_cast<CPhysicsProp*>(other))
	{
		// Unlike a player, a prop leaves the touch function in place and raises no condition, so
		// the climb goes on.
		CreatePhysicsNPCSolver(this, other, true, 5.0f);
	}
}

// --- state, sounds --------------------------------------------------------------------------------------------

void CFastZombie::OnStateChange(NPC_STATE oldState, NPC_STATE newState)
{
	// Fast zombies are not counted among the angry ones and keep their gag.
	if (newState == NPC_STATE_COMBAT)
	{
		// Waking needs both sound patches; SoundWake does nothing if one is missing.
		SoundWake();
	}
	else if ((newState == NPC_STATE_IDLE || newState == NPC_STATE_ALERT) && m_pMoanSound)
	{
		// Once calm, the zombie forgets its scream, so the first leap of the next fight opens with
		// it again.
		m_fHasScreamed = false;
		SoundSleep();
	}
}

// Creates just the patches that are missing, so a second call doesn't make doubles. It ends in the
// quiet state whatever was there before.
void CFastZombie::SoundInit()
{
	if (!m_pMoanSound)
	{
		MoanSound(g_startMoan, 3);
		// Starting the moan queues its opening envelope. It is dropped here so that it can't run
		// against the changes that SoundSleep makes below.
		if (m_pMoanSound)
			Controller().ClearCommands(m_pMoanSound);
	}
	if (!m_pLayer2)
	{
		CPASAttenuationFilter filter(this, 0.8f);
		m_pLayer2 = Controller().CreatePatch(filter, entindex(), kChannelBody, "NPC_FastZombie.Gurgle", 0.8f);
		// The gurgle runs all the time at volume 0, so the jump, pain and climb envelopes have
		// just to raise its volume to make it heard.
		if (m_pLayer2)
			Controller().Play(m_pLayer2, 0.0f, 100.0f);
	}
	SoundSleep();
}

// The calm state: a low moan at pitch 35 and three quarters volume, with the gurgle silent,
// reached over a second rather than at once.
void CFastZombie::SoundSleep()
{
	if (m_pMoanSound)
	{
		Controller().ChangePitch(m_pMoanSound, 35.0f, 1.0f);
		Controller().ChangeVolume(m_pMoanSound, 0.75f, 1.0f);
	}
	if (m_pLayer2)
	{
		Controller().ChangePitch(m_pLayer2, 100.0f, 1.0f);
		Controller().ChangeVolume(m_pLayer2, 0.0f, 1.0f);
	}
}

// The fighting state: the moan doubles its pitch from 35 to 70 and goes to full volume within half
// a second. PrescheduleThink then takes over the pitch.
void CFastZombie::SoundWake()
{
	if (!m_pMoanSound || !m_pLayer2)
		return;
	EmitSound("NPC_FastZombie.LeapAttack");
	Controller().ChangePitch(m_pMoanSound, 70.0f, 0.5f);
	Controller().ChangeVolume(m_pMoanSound, 1.0f, 0.5f);
	Controller().ChangePitch(m_pLayer2, 100.0f, 1.0f);
	Controller().ChangeVolume(m_pLayer2, 0.0f, 1.0f);
}

void CFastZombie::StopLoopingSounds()
{
	if (m_pLayer2)
	{
		Controller().DestroyPatch(m_pLayer2);
		// Set to null so that later sound changes skip the patch and a second call doesn't destroy
		// it again.
		m_pLayer2 = nullptr;
	}
	BaseClass::StopLoopingSounds();
}

void CFastZombie::OnKilled(const CTakeDamageInfo& info)
{
	CPASAttenuationFilter filter(this, 0.8f);
	EmitSound(filter, entindex(), "NPC_FastZombie.NoSound");
	BaseClass::OnKilled(info);
}

void CFastZombie::FootstepSound(bool rightFoot)
{
	EmitSound(rightFoot ? "NPC_FastZombie.FootstepRight" : "NPC_FastZombie.FootstepLeft");
}
void CFastZombie::AttackHitSound() { EmitSound("NPC_FastZombie.AttackHit"); }
void CFastZombie::AttackMissSound() { EmitSound("NPC_FastZombie.AttackMiss"); }
void CFastZombie::AttackSound() { EmitSound("NPC_FastZombie.Attack"); }
void CFastZombie::IdleSound() { EmitSound("NPC_FastZombie.Idle"); }
void CFastZombie::DeathSound(const CTakeDamageInfo*) { EmitSound("NPC_FastZombie.Die"); }

void CFastZombie::AlertSound()
{
	// There is no single local player to measure from with more than one client, so nothing is
	// played then.
	if (g_engineGlobals && g_engineGlobals->maxClients > 1)
		return;
	CBasePlayer* player = UTIL_GetLocalPlayer();
	// Without a player the near sound is used.
	const bool far = player && (player->GetAbsOrigin() - GetAbsOrigin()).Length() > 512.0f;
	EmitSound(far ? "NPC_FastZombie.AlertFar" : "NPC_FastZombie.AlertNear");
}

// The two envelopes mirror each other: the gurgle goes to full and back to silence while the moan
// drops to silence and returns, so the pain is heard over the moan.
void CFastZombie::PainSound(const CTakeDamageInfo*)
{
	if (m_pLayer2)
		Controller().PlayEnvelope(m_pLayer2, SOUNDCTRL_CHANGE_VOLUME, g_painGurgle, 2);
	if (m_pMoanSound)
		Controller().PlayEnvelope(m_pMoanSound, SOUNDCTRL_CHANGE_VOLUME, g_painMoan, 2);
}

void CFastZombie::OnChangeActivity(int newActivity)
{
	// Read before the base call, which may already store the new activity; the checks for leaving
	// a glide or a climb need the old one.
	const int oldActivity = GetActivity();
	BaseClass::OnChangeActivity(newActivity);
	if (newActivity == ACT_FASTZOMBIE_FRENZY)
	{
		EmitSound("NPC_FastZombie.Frenzy");
		// A small change of speed, up to a tenth either way, so that frenzies don't all look
		// alike.
		SetPlaybackRate(EngineRandomFloat(0.9f, 1.1f));
	}
	if (newActivity == ACT_JUMP)
	{
		if (m_pLayer2)
			Controller().PlayEnvelope(m_pLayer2, SOUNDCTRL_CHANGE_VOLUME, g_jumpGurgle, 2);
	}
	else if (newActivity == ACT_LAND)
	{
		// Landing holds off the next leap for a second, and this replaces whatever wait was there
		// before.
		NetworkSet(m_flNextAttack, Now() + 1.0f);
	}
	else if (newActivity == ACT_GLIDE && m_pLayer2)
	{
		Controller().PlayEnvelope(m_pLayer2, SOUNDCTRL_CHANGE_VOLUME, g_jumpGurgle, 2);
	}
	if (newActivity != ACT_GLIDE)
	{
		if (oldActivity == ACT_GLIDE && m_pMoanSound)
			Controller().ChangePitch(m_pMoanSound, 70.0f, 0.3f);
		if (newActivity == ACT_CLIMB_UP)
		{
			if (m_pMoanSound)
				Controller().ChangeVolume(m_pMoanSound, 0.0f, 0.2f);
			// The moan is silenced and the touch set for the climb. The return matters when the
			// climb follows a dismount: the block below would otherwise turn the moan up and clear
			// the touch again.
			SetTouch(&CFastZombie::ClimbTouch);
			return;
		}
	}
	// Going from the climb to its dismount still counts as climbing and changes nothing. Any other
	// way out of the climb, or the end of the dismount, brings back the moan and drops the touch.
	if (oldActivity == ACT_CLIMB_DISMOUNT || (oldActivity == ACT_CLIMB_UP && newActivity != ACT_CLIMB_DISMOUNT))
	{
		if (m_pMoanSound)
			Controller().ChangeVolume(m_pMoanSound, 1.0f, 0.2f);
		SetTouch(nullptr);
	}
}

void CFastZombie::HandleAnimEvent(animevent_t* event)
{
	const int number = event->event;
	// Event ids are found at run time, so they are compared one by one instead of in a switch. The
	// test for a negative id keeps an unregistered event from matching.
	auto is = [number](int id) { return id >= 0 && number == id; };
	// Gives the claws their sideways push: the right claw drives its victim to the left and the
	// left claw to the right, in the direction of the swing.
	Vector right;
	AnglesToVectors(GetLocalAngles(), nullptr, &right, nullptr);
	if (is(AE_FASTZOMBIE_CLIMB_LEFT) || is(AE_FASTZOMBIE_CLIMB_RIGHT))
	{
		++m_iClimbCount;
		// Gurgles at the third, sixth and ninth grip and so on, with a new pitch each time, so
		// that a long climb doesn't sound at every hand.
		if (m_iClimbCount % 3 == 0 && m_pLayer2)
		{
			Controller().ChangePitch(m_pLayer2, EngineRandomFloat(100.0f, 150.0f), 0.0f);
			Controller().PlayEnvelope(m_pLayer2, SOUNDCTRL_CHANGE_VOLUME, g_climbGurgle, 2);
		}
	}
	else if (is(AE_FASTZOMBIE_LEAP))
		LeapAttack();
	else if (is(AE_FASTZOMBIE_GALLOP_LEFT))
		EmitSound("NPC_FastZombie.GallopLeft");
	else if (is(AE_FASTZOMBIE_GALLOP_RIGHT))
		EmitSound("NPC_FastZombie.GallopRight");
	else if (is(AE_ZOMBIE_ATTACK_RIGHT))
		ClawAttack(GetClawAttackRange(), 3, QAngle(-3, -5, -3), right * -50.0f, 1);
	else if (is(AE_ZOMBIE_ATTACK_LEFT))
		ClawAttack(GetClawAttackRange(), 3, QAngle(-3, 5, -3), right * 50.0f, 0);
	else
		BaseClass::HandleAnimEvent(event);
}

void CFastZombie::PrescheduleThink()
{
	BaseClass::PrescheduleThink();
	CBaseEntity* ground = GetGroundEntity();
	// A headcrab underfoot is dealt damage equal to its own health, so that the zombie doesn't
	// stay standing on it.
	if (ground && ground->Classify() == CLASS_HEADCRAB)
		ground->TakeDamage(CTakeDamageInfo(this, this, static_cast<float>(ground->GetHealth()), DMG_GENERIC));
	if (m_pMoanSound && Now() > m_flTimeUpdateSound)
	{
		CBaseEntity* enemy = GetEnemy();
		// The gap to the enemy, less the zombie's own width. It stays at 480, the limit of hearing
		// the change, when there is no enemy or no fight, which leads to the calm pitch.
		float b = 480.0f;
		if (enemy && m_NPCState == NPC_STATE_COMBAT)
			b = (enemy->WorldSpaceCenter() - WorldSpaceCenter()).Length() - (CollisionProp()->OBBMaxs().x - CollisionProp()->OBBMins().x);
		if (b >= 480.0f)
		{
			// A factor of 1 marks the calm pitch as already set, so the change isn't sent again
			// every half second.
			if (m_flDistFactor != 1.0f)
			{
				m_flDistFactor = 1.0f;
				Controller().ChangePitch(m_pMoanSound, 35.0f, 0.5f);
			}
		}
		else
		{
			// The nearer the enemy, the higher the moan. A gap of 240 gives 0.5 and pitch 100, and
			// a gap just under 480 gives about 70. When the two overlap, the gap can be negative,
			// and the cap holds the pitch at 130.
			m_flDistFactor = std::min(1.0f - b / 480.0f, 1.0f);
			Controller().ChangePitch(m_pMoanSound, std::floor(m_flDistFactor * 60.0f + 70.0f), 0.5f);
		}
		m_flTimeUpdateSound = Now() + 0.5f;
	}
	if (IsCurSchedule(SCHED_FASTZOMBIE_RANGE_ATTACK1))
		SetNextThink(Now());
}

// --- decisions ------------------------------------------------------------------------------------------------

void CFastZombie::AddCustomInterruptConditions()
{
	// The condition may break off a schedule just while climbing. The other branch is needed to
	// take it out again once the climb is over.
	if (IsClimbing(GetActivity()))
		SetCustomInterruptCondition(COND_FASTZOMBIE_CLIMB_TOUCH);
	else
		ClearCustomInterruptCondition(COND_FASTZOMBIE_CLIMB_TOUCH);
}

void CFastZombie::OnScheduleChange()
{
	// A leap blocks melee for 60 seconds and counts on the landing to lift that. If the schedule
	// changes before then, the wait is cut here to half a second; the short wait after a normal
	// landing is below the limit and stays.
	if (m_flNextMeleeAttack > Now() + 1.0f)
		m_flNextMeleeAttack = Now() + 0.5f;
	BaseClass::OnScheduleChange();
}

int CFastZombie::SelectSchedule()
{
	// The second pass serves a zombie that gives up in combat. The first pass lowers its state to
	// alert, and the next finds the same conditions in that state, forgets the enemy and sends it
	// wandering. In all other cases the loop ends in the first pass.
	for (int pass = 0; pass < 2; ++pass)
	{
		if (HasCondition(COND_ZOMBIE_RELEASECRAB))
			return SCHED_ZOMBIE_RELEASECRAB;
		if (HasCondition(COND_FASTZOMBIE_CLIMB_TOUCH))
			return SCHED_FASTZOMBIE_UNSTICK_JUMP;
		const bool givesUp =
			HasCondition(COND_LOST_ENEMY) || (HasCondition(COND_ENEMY_UNREACHABLE) && MustCloseToAttack());
		if (m_NPCState == NPC_STATE_ALERT && givesUp)
		{
			// Both conditions go with the enemy, so they don't make the zombie give up again on
			// the next choice.
			ClearCondition(COND_LOST_ENEMY);
			ClearCondition(COND_ENEMY_UNREACHABLE);
			SetEnemy(nullptr);
			return SCHED_ZOMBIE_WANDER_MEDIUM;
		}
		if (m_NPCState == NPC_STATE_COMBAT && givesUp)
		{
			SetState(NPC_STATE_ALERT);
			continue;
		}
		break;
	}
	return BaseClass::SelectSchedule();
}

int CFastZombie::TranslateSchedule(int scheduleType)
{
	switch (scheduleType)
	{
	case SCHED_MELEE_ATTACK1:
		return SCHED_FASTZOMBIE_MELEE_ATTACK1;
	case SCHED_RANGE_ATTACK1:
		// The sound comes with the choice of the schedule, before the leap itself. The first leap
		// of a fight screams and later ones use the ordinary attack sound.
		EmitSound(m_fHasScreamed ? "NPC_FastZombie.RangeAttack" : "NPC_FastZombie.Scream");
		m_fHasScreamed = true;
		return SCHED_FASTZOMBIE_RANGE_ATTACK1;
	case SCHED_FASTZOMBIE_UNSTICK_JUMP:
		// Callers ask for the plain jump, and the activity at this moment decides. The climbing
		// version sets the idle activity before the jump.
		return IsClimbing(GetActivity()) ? static_cast<int>(SCHED_FASTZOMBIE_CLIMBING_UNSTICK_JUMP)
										 : static_cast<int>(SCHED_FASTZOMBIE_UNSTICK_JUMP);
	default:
		return BaseClass::TranslateSchedule(scheduleType);
	}
}

int CFastZombie::SelectFailSchedule(int failedSchedule, int failedTask, int taskFailCode)
{
	// A movement that fails after a jump most likely left the zombie stuck, so it jumps free
	// instead of taking the base's answer. Starting that jump sets the flag again, and
	// TASK_WAIT_FOR_MOVEMENT clears it.
	if (m_fJustJumped)
	{
		m_fJustJumped = false;
		return SCHED_FASTZOMBIE_UNSTICK_JUMP;
	}
	return BaseClass::SelectFailSchedule(failedSchedule, failedTask, taskFailCode);
}

bool CFastZombie::ShouldFailNav(bool movementFailed)
{
	if (BaseClass::ShouldFailNav(movementFailed))
		return true;
	// A scripted move that fails usually means nodes a fast zombie cannot walk; over a jump it gets
	// one more try along a new route.
	const Vector& origin = GetAbsOrigin();
	DevMsg(2, "Fast zombie in scripted sequence probably hit bad node configuration at (%f, %f, %f)\n", origin.x,
		   origin.y, origin.z);
	CAI_Navigator* navigator = GetNavigator();
	const AI_Waypoint_t* waypoint = navigator->GetPath()->GetCurWaypoint();
	// The new try needs both a jump as the current waypoint and a new route that is really found;
	// otherwise the move fails.
	if (waypoint && waypoint->NavType() == NAV_JUMP && navigator->RefindPathToGoal(false))
		return false;
	DevMsg(2, "Fast zombie failed to get to scripted sequence\n");
	return true;
}

void CFastZombie::StartTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_FACE_ENEMY:
		// Turns to where the enemy was last known to be, not to where it is now.
		GetMotor()->SetIdealYawToTargetWithNoise(GetEnemyLKP(), 0.0f);
		return;
	case TASK_RANGE_ATTACK1:
		// The leap itself is started by the animation event. This task arms the strike on contact
		// and then waits in RunTask for the ground.
		SetTouch(&CFastZombie::LeapAttackTouch);
		// Far longer than any leap, so melee stays blocked until the landing or a schedule change
		// shortens it.
		m_flNextMeleeAttack = Now() + 60.0f;
		return;
	case TASK_WAIT_FOR_MOVEMENT:
		m_fJustJumped = false;
		BaseClass::StartTask(task);
		return;
	case TASK_FASTZOMBIE_DO_ATTACK:
		SetActivity(ACT_FASTZOMBIE_LEAP_SOAR);
		return;
	case TASK_FASTZOMBIE_LAND_RECOVER:
		GetMotor()->SetIdealYawToTargetWithNoise(GetEnemyLKP(), 0.0f);
		// The sign tells which way to turn. Facing 50 with the enemy at 30 gives -20, a turn to
		// the right; a difference of zero takes the left landing.
		SetIdealActivity(AngleDifference(GetMotor()->GetIdealYaw(), GetLocalAngles().y) < 0.0f
							 ? ACT_FASTZOMBIE_LAND_RIGHT
							 : ACT_FASTZOMBIE_LAND_LEFT);
		TaskComplete();
		return;
	case TASK_FASTZOMBIE_UNSTICK_JUMP:
	{
		SetGroundEntity(nullptr);
		m_fJustJumped = true;
		// The same lift by one unit as in LeapAttack; without it, RunTask could find the zombie on
		// the ground and end the jump at once.
		SetAbsOrigin(GetAbsOrigin() + Vector(0, 0, 1));
		Vector forward;
		AnglesToVectors(GetAbsAngles(), &forward, nullptr, nullptr);
		if (GetActivity() == ACT_CLIMB_UP || GetActivity() == ACT_CLIMB_DOWN)
		{
			// On a wall it is pushed straight back, away from what it climbs, with no lift.
			ApplyAbsVelocityImpulse(forward * -200.0f);
		}
		else if (CBaseEntity* enemy = GetEnemy())
		{
			Vector direction = enemy->GetAbsOrigin() - GetAbsOrigin();
			NormalizeVector(direction);
			// The height is dropped after normalizing, so an enemy above or below gets a weaker
			// push. One 30 ahead and 40 higher leaves 0.6 of the 300, about 180 forward, with the
			// full 200 up.
			direction.z = 0.0f;
			ApplyAbsVelocityImpulse(direction * 300.0f + Vector(0, 0, 200));
		}
		else
		{
			// No push is given here, so the zombie just drops back and the task ends when it is on
			// the ground.
			DevMsg("UNHANDLED CASE! Stuck Fast Zombie with no enemy!\n");
		}
		return;
	}
	case TASK_FASTZOMBIE_JUMP_BACK:
	{
		SetActivity(ACT_IDLE);
		SetGroundEntity(nullptr);
		m_fJustJumped = true;
		SetAbsOrigin(GetAbsOrigin() + Vector(0, 0, 1));
		Vector forward;
		// Roll is left out, so a tilted body still jumps straight back: 200 backward and 200 up.
		AnglesToVectors(QAngle(GetLocalAngles().x, GetLocalAngles().y, 0.0f), &forward, nullptr, nullptr);
		ApplyAbsVelocityImpulse(forward * -200.0f + Vector(0, 0, 200));
		return;
	}
	case TASK_FASTZOMBIE_VERIFY_ATTACK:
		// The enemy may have stepped away during the frenzy. Failing here leads to the chase that
		// the melee schedule set as its fail schedule.
		if (HasCondition(COND_CAN_MELEE_ATTACK1))
			TaskComplete();
		else
			TaskFail("");
		return;
	default:
		BaseClass::StartTask(task);
	}
}

void CFastZombie::RunTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_RANGE_ATTACK1:
		if (GetFlags() & FL_ONGROUND)
		{
			// Replaces the 60 seconds set at the start of the leap, so the claws are ready half a
			// second after landing.
			m_flNextMeleeAttack = Now() + 0.5f;
			TaskComplete();
		}
		return;
	case TASK_FASTZOMBIE_UNSTICK_JUMP:
	case TASK_FASTZOMBIE_JUMP_BACK:
		// Both jumps last until the ground flag returns; there is no time limit here.
		if (GetFlags() & FL_ONGROUND)
			TaskComplete();
		return;
	default:
		BaseClass::RunTask(task);
	}
}
