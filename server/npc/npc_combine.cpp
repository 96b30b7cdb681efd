// The soldier's class: its fields, spawn, posture, sight and hearing, activity
// translation and the behaviours it drives.
#include "server/ai/ai_class_schedules.h"
#include "server/npc/npc_combine.h"

#include <algorithm>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_squad.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/animation/basecombatweapon.h"
#include "server/effects/soundent.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/player/kr2_classes.h"
#include "server/weapons/physcannon_state.h"
#include "shared/animation/activities.h"

// Sets the soldier up and answers questions about it: how high its eyes and gun are, what it sees
// and hears, how it turns and which animation an activity becomes. Posture rests on m_bStanding,
// which NPC_TranslateActivity reads and, for a walk or run, also sets; the eye and gun heights
// follow it. SetActivity and OnKilled share the last animation event to tell whether a dying
// soldier still holds a grenade. A turret's answer, fire and bugbait are turned into conditions
// rather than acted on directly.
extern ConVar ai_debug_shoot_positions;

string_t g_iszShotgunClassname = STRING_NONE;

namespace
{
// Heights are in units above the soldier's origin; the eye and the gun have separate values for
// each posture.
constexpr float kStandingEye = 66.0f;
constexpr float kCrouchedEye = 40.0f;
constexpr float kStandingShot = 57.0f;
constexpr float kLowShot = 36.0f;
// A ducking entity's body target sits this much lower.
constexpr int kFlagDucking = 0x2;
constexpr float kDuckDrop = 16.0f;
// Sounds with this context bit are always heard; with the other, never.
constexpr int kContextAlwaysHeard = 0x800000;
constexpr int kContextNeverHeard = 0x4000000;

// Tells whether an already translated activity is a crouched one. A low activity missing from this
// list gets the standing heights while m_bStanding is true.
bool IsLowActivity(int activity)
{
	switch (activity)
	{
	case ACT_COVER_LOW:
	case ACT_RANGE_ATTACK1_LOW:
	case ACT_RANGE_ATTACK2_LOW:
	case ACT_RELOAD_LOW:
	case ACT_RANGE_ATTACK_AR2_LOW:
	case ACT_RANGE_ATTACK_SMG1_LOW:
	case ACT_RANGE_ATTACK_SHOTGUN_LOW:
	case ACT_RANGE_ATTACK_PISTOL_LOW:
	case ACT_RANGE_AIM_LOW:
	case ACT_RANGE_AIM_SMG1_LOW:
	case ACT_RANGE_AIM_PISTOL_LOW:
	case ACT_RANGE_AIM_AR2_LOW:
	case ACT_COVER_PISTOL_LOW:
	case ACT_COVER_SMG1_LOW:
	case ACT_RELOAD_SMG1_LOW:
		return true;
	default:
		return false;
	}
}

// The grenade activities are the soldier's own, named once per level.
int CombineActivity(const char* name) { return AI_DeclarePrivateActivity(name); }
} // namespace

DATA_BEGIN(CNPC_Combine)
DATA_FIELD(m_nKickDamage, FIELD_INTEGER)
DATA_FIELD(m_vecTossVelocity, FIELD_VECTOR)
DATA_FIELD(m_bStanding, FIELD_BOOLEAN)
DATA_FIELD(m_bShouldPatrol, FIELD_BOOLEAN)
DATA_FIELD(m_bCanCrouch, FIELD_BOOLEAN)
DATA_FIELD(m_bFirstEncounter, FIELD_BOOLEAN)
DATA_FIELD(m_flNextPainSoundTime, FIELD_TIME)
DATA_FIELD(m_flNextAlertSoundTime, FIELD_TIME)
DATA_FIELD(m_flNextGrenadeCheck, FIELD_TIME)
DATA_FIELD(m_flNextLostSoundTime, FIELD_TIME)
DATA_FIELD(m_flAlertPatrolTime, FIELD_TIME)
DATA_FIELD(m_flNextAltFireTime, FIELD_TIME)
DATA_FIELD(m_nShots, FIELD_INTEGER)
DATA_FIELD(m_flShotDelay, FIELD_FLOAT)
DATA_KEYFIELD(m_iNumGrenades, FIELD_INTEGER, "NumGrenades")
DATA_EMBEDDED(m_Sentences)
DATA_FIELD(m_iLastAnimEventHandled, FIELD_INTEGER)
DATA_FIELD(m_fIsElite, FIELD_BOOLEAN)
DATA_FIELD(m_vecAltFireTarget, FIELD_VECTOR)
DATA_INPUTFUNC(FIELD_VOID, "LookOff", InputLookOff)
DATA_INPUTFUNC(FIELD_VOID, "LookOn", InputLookOn)
DATA_INPUTFUNC(FIELD_VOID, "StartPatrolling", InputStartPatrolling)
DATA_INPUTFUNC(FIELD_VOID, "StopPatrolling", InputStopPatrolling)
DATA_INPUTFUNC(FIELD_STRING, "Assault", InputAssault)
DATA_INPUTFUNC(FIELD_VOID, "HitByBugbait", InputHitByBugbait)
DATA_END()

QV_ENTITY_FACTORY(npc_combine, CNPC_Combine);

// Registering from the constructor makes the class's ids available before a soldier chooses its
// first schedule.
CNPC_Combine::CNPC_Combine() : m_Sentences(this) { EnsureClassRegistered(); }

void CNPC_Combine::PrescheduleThink()
{
	BaseClass::PrescheduleThink();
	m_Sentences.UpdateSentenceQueue();
	// Set or cleared on every pass, so the condition ends when the fire does.
	if (GetFlags() & FL_ONFIRE)
		SetCondition(COND_COMBINE_ON_FIRE);
	else
		ClearCondition(COND_COMBINE_ON_FIRE);
	if (ai_debug_shoot_positions.GetBool())
		DebugOverlay_Cross3D(EyePosition(), 16.0f, 0, 255, 0, false, 0.1f);
}

bool CNPC_Combine::CreateComponents()
{
	// Speech is bound only after the base has built its parts; a failure there is passed on.
	if (!BaseClass::CreateComponents())
		return false;
	InitSentences();
	return true;
}

bool CNPC_Combine::CreateBehaviors()
{
	// The behaviours are members of the soldier and are handed over by address, so they live
	// exactly as long as it does. They are added before the base adds any of its own.
	AddBehavior(&m_RappelBehavior);
	AddBehavior(&m_ActBusyBehavior);
	AddBehavior(&m_AssaultBehavior);
	AddBehavior(&m_StandoffBehavior);
	AddBehavior(&m_FollowBehavior);
	AddBehavior(&m_FuncTankBehavior);
	return BaseClass::CreateBehaviors();
}

void CNPC_Combine::Precache()
{
	PrecacheModel("models/Weapons/w_grenade.mdl");
	UTIL_PrecacheOther("npc_handgrenade");
	PrecacheScriptSound("NPC_Combine.GrenadeLaunch");
	PrecacheScriptSound("NPC_Combine.WeaponBash");
	PrecacheScriptSound("Weapon_CombineGuard.Special1");
	BaseClass::Precache();
}

void CNPC_Combine::Spawn()
{
	SetHullType(0);
	SetHullSizeNormal();
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
	SetMoveType(MOVETYPE_STEP);
	SetBloodColor(247);
	m_flFieldOfView = -0.2f;
	SetState(NPC_STATE_NONE);
	m_flNextPainSoundTime = m_flNextAlertSoundTime = 0.0f;
	// Holds back the first grenade check until one second after spawning, while the alternate fire
	// below is free at once.
	m_flNextGrenadeCheck = Now() + 1.0f;
	m_bStanding = true;
	m_bShouldPatrol = false;
	CapabilitiesAdd(0x1001 | bits_CAP_AIM_GUN | bits_CAP_INNATE_MELEE_ATTACK1 | bits_CAP_SQUAD |
					bits_CAP_USE_WEAPONS | bits_CAP_DUCK | bits_CAP_NO_HIT_SQUADMATES);
	m_bFirstEncounter = true;
	m_HackedGunPos = Vector(0, 0, 55);
	GetMoveAndShootOverlay().SetInitialDelay(0.75f);
	m_flNextLostSoundTime = m_flAlertPatrolTime = 0.0f;
	m_flNextAltFireTime = Now();
	// Comes last, so the base sets the NPC up with the hull, capabilities and timers chosen above.
	InitializeNPC();
}

void CNPC_Combine::Activate()
{
	// Looked up on every activation rather than once, so an id kept from an earlier level is
	// replaced.
	g_iszShotgunClassname = FindPooledString("weapon_shotgun");
	BaseClass::Activate();
}

int CNPC_Combine::Classify() { return CLASS_COMBINE; }

void CNPC_Combine::OnKilled(const CTakeDamageInfo& info)
{
	// A grenade is still in hand if the throw is playing and its release event has not been the
	// last one handled. This is tested before the base call, which could change the activity.
	if (GetActivity() == ACT_RANGE_ATTACK2 && m_iLastAnimEventHandled != COMBINE_AE_GREN_TOSS)
		DropDyingGrenade();
	BaseClass::OnKilled(info);
}

void CNPC_Combine::DropDyingGrenade()
{
	// The body's centre serves as the drop point if the attachment lookup writes nothing.
	Vector hand = WorldSpaceCenter();
	QAngle handAngles;
	GetAttachmentByName("lefthand", hand, handAngles);
	// Drawn one by one into named values because C++ leaves the order of evaluating function
	// arguments open; this keeps the random sequence fixed as pitch, yaw, roll.
	const float pitch = enginerandom->RandomFloat(0.0f, 360.0f);
	const float yaw = enginerandom->RandomFloat(0.0f, 360.0f);
	const float roll = enginerandom->RandomFloat(0.0f, 360.0f);
	const QAngle angles(pitch, yaw, roll);
	CBaseEntity* grenade = DropItem("weapon_frag", hand, angles);
	if (!grenade)
		return;
	ScatterDroppedItem(grenade, 100.0f, IsSuperPhysGunActive());
}

void CNPC_Combine::ScatterDroppedItem(CBaseEntity* item, float slide, bool dissolve)
{
	if (IPhysicsObject* physics = item->VPhysicsGetObject())
	{
		// Each axis is drawn by itself, so a slide of 100 gives up to 100 along x and along y, or
		// about 141 across both. There is no upward push.
		const float vx = enginerandom->RandomFloat(-slide, slide);
		const float vy = enginerandom->RandomFloat(-slide, slide);
		Vector velocity(vx, vy, 0.0f);
		const float sx = enginerandom->RandomFloat(-300.0f, 300.0f);
		const float sy = enginerandom->RandomFloat(-300.0f, 300.0f);
		const float sz = enginerandom->RandomFloat(-300.0f, 300.0f);
		Vector spin(sx, sy, sz);
		physics->AddVelocity(&velocity, &spin);
	}
	// Stands outside the physics branch, so an item without a physics object can still dissolve;
	// one that is not animating is left as it is.
	auto* animating = dynamic_cast<CBaseAnimating*>(item);
	if (animating && dissolve)
		animating->Dissolve(nullptr, Now(), false, 0);
}

bool CNPC_Combine::HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* sourceEntity)
{
	// An id of 0 is not taken for the turret's answer, even while the global itself holds 0.
	if (interactionType != 0 && interactionType == g_interactionTurretStillStanding)
	{
		// Only the turret being fought gets the grenade; any other's answer is taken and ignored.
		if (sourceEntity && sourceEntity == GetEnemy())
		{
			Vector forward, right, up;
			GetVectors(&forward, &right, &up);
			// A forward speed of just 10 lets the grenade fall close in front of the soldier.
			m_vecTossVelocity = forward * 10.0f;
			SetCondition(COND_COMBINE_DROP_GRENADE);
			// Ends the running schedule so that the next choice can take up the new condition.
			ClearSchedule();
		}
		return true;
	}
	return BaseClass::HandleInteraction(interactionType, data, sourceEntity);
}

// Goes by m_bStanding alone and not by the current activity, unlike Weapon_ShootPosition.
Vector CNPC_Combine::EyePosition() { return GetAbsOrigin() + Vector(0, 0, m_bStanding ? kStandingEye : kCrouchedEye); }

Vector CNPC_Combine::BodyTarget(const Vector& shooterPosition, bool noisy)
{
	Vector target = BaseClass::BodyTarget(shooterPosition, noisy);
	if (GetFlags() & kFlagDucking)
		target.z -= kDuckDrop;
	return target;
}

bool CNPC_Combine::FVisible(CBaseEntity* entity, int traceMask, CBaseEntity** blocker)
{
	// With looking switched off, an enemy remembered as having eluded the soldier stays unseen
	// even in plain view. One with no memory entry still gets the normal sight test.
	if (m_spawnflags & SF_COMBINE_NO_LOOK)
	{
		AI_EnemyInfo_t* memory = GetEnemies() ? GetEnemies()->Find(entity) : nullptr;
		if (memory && memory->bEludedMe)
			return false;
	}
	return BaseClass::FVisible(entity, traceMask, blocker);
}

bool CNPC_Combine::UpdateEnemyMemory(CBaseEntity* enemy, const Vector& position, CBaseEntity* informer)
{
	// Reports no update and leaves the memory as it was, so while looking is off nothing new is
	// learned by this route.
	if (m_spawnflags & SF_COMBINE_NO_LOOK)
		return false;
	return BaseClass::UpdateEnemyMemory(enemy, position, informer);
}

// Picks the soldier's variant by posture, then by a running assault, and passes the result to the
// base. Example: a standing, idle soldier in an assault keeps ACT_IDLE through the switch, and the
// assault step then makes it ACT_IDLE_ANGRY.
int CNPC_Combine::NPC_TranslateActivity(int activity)
{
	switch (activity)
	{
	case ACT_IDLE:
		if (!m_bStanding)
			activity = ACT_CROUCHIDLE;
		else if (GetState() == NPC_STATE_ALERT || GetState() == NPC_STATE_COMBAT)
			activity = ACT_IDLE_ANGRY;
		break;
	case ACT_WALK:
	case ACT_RUN:
		// A request to walk or run stands the soldier up, which also raises its eye and gun
		// heights from here on.
		m_bStanding = true;
		break;
	case ACT_RANGE_ATTACK1:
		if (!m_bStanding)
			activity = ACT_RANGE_ATTACK1_LOW;
		break;
	case ACT_RANGE_ATTACK2:
		// Returns at once: the soldier's own grenade activities skip both the assault step and the
		// base translation.
		return Weapon_OwnsThisType("weapon_grenadelauncher") ? CombineActivity("ACT_COMBINE_LAUNCH_GRENADE")
															  : CombineActivity("ACT_COMBINE_THROW_GRENADE");
	case ACT_RELOAD:
		if (!m_bStanding)
			activity = ACT_RELOAD_LOW;
		break;
	default:
		break;
	}
	if (IsAssaultRunning())
	{
		if (activity == ACT_IDLE)
			activity = ACT_IDLE_ANGRY;
		else if (activity == ACT_WALK)
			activity = ACT_WALK_AIM;
		else if (activity == ACT_RUN)
			activity = ACT_RUN_AIM;
	}
	return BaseClass::NPC_TranslateActivity(activity);
}

// The qualified call avoids the soldier's own translation, which would set m_bStanding for a walk
// or run. A question about posture must not change it.
bool CNPC_Combine::IsCrouchedActivity(int activity) { return IsLowActivity(CAI_BaseNPC::NPC_TranslateActivity(activity)); }

bool CNPC_Combine::HasShotgun()
{
	CBaseCombatWeapon* weapon = GetActiveWeapon();
	// Compares pooled ids instead of text. The STRING_NONE test keeps a weapon without a class
	// name from matching when no shotgun name was found.
	return weapon && g_iszShotgunClassname != STRING_NONE && weapon->m_iClassname == g_iszShotgunClassname;
}

Vector CNPC_Combine::Weapon_ShootPosition()
{
	// Crouching counts if either the flag or the current activity says so, the latter only for a
	// soldier able to duck.
	const bool standing = m_bStanding && !((CapabilitiesGet() & bits_CAP_DUCK) && IsCrouchedActivity(GetActivity()));
	Vector forward, right, up;
	GetVectors(&forward, &right, &up);
	// A shotgun fires from the low height even when standing: 36 above the origin instead of 57.
	const float height = standing && !HasShotgun() ? kStandingShot : kLowShot;
	return GetAbsOrigin() + right * 8.0f + Vector(0, 0, height);
}

Vector CNPC_Combine::GetShootOffset(int activity)
{
	// Judges the activity passed in, not the current one, so a posture can be weighed before it is
	// taken. The result is an eye height, 40 or 66, not a gun height.
	const bool crouched = ((CapabilitiesGet() & bits_CAP_DUCK) && IsCrouchedActivity(activity)) || !m_bStanding;
	return Vector(0, 0, crouched ? kCrouchedEye : kStandingEye);
}

int CNPC_Combine::CalcWeaponProficiency(CBaseCombatWeapon* weapon)
{
	if (weapon && (weapon->ClassMatches("weapon_ar2") || weapon->ClassMatches("weapon_smg1")))
		return WEAPON_PROFICIENCY_GOOD;
	if (weapon && weapon->ClassMatches("weapon_shotgun"))
		return WEAPON_PROFICIENCY_PERFECT;
	return BaseClass::CalcWeaponProficiency(weapon);
}

void CNPC_Combine::PostInitializeNPC()
{
	BaseClass::PostInitializeNPC();
	CBaseCombatWeapon* weapon = GetActiveWeapon();
	// An elite with no weapon at all is reported too; the warning changes nothing about the
	// soldier.
	if (m_fIsElite && !(weapon && weapon->ClassMatches("weapon_ar2")))
		DevWarning("**Rividiz Elite Soldier MUST be equipped with AR2\n");
}

void CNPC_Combine::SetActivity(int activity)
{
	BaseClass::SetActivity(activity);
	// Forgets the last event with each activity set. Otherwise the release event of an earlier
	// throw would make OnKilled believe the next grenade had already gone.
	m_iLastAnimEventHandled = -1;
}

bool CNPC_Combine::QueryHearSound(CSound* sound)
{
	// Tested first, so a sound that carries both bits is heard.
	if (sound->SoundType() & kContextAlwaysHeard)
		return true;
	if (sound->SoundType() & kContextNeverHeard)
		return false;
	return BaseClass::QueryHearSound(sound);
}

// Turning on the spot is quickest at 45 and running slowest at 15; activities not listed get 35.
float CNPC_Combine::MaxYawSpeed()
{
	switch (GetActivity())
	{
	case ACT_WALK:
	case ACT_WALK_CROUCH:
		return 25.0f;
	case ACT_RUN:
	case ACT_RUN_HURT:
		return 15.0f;
	case ACT_TURN_LEFT:
	case ACT_TURN_RIGHT:
		return 45.0f;
	default:
		return 35.0f;
	}
}

bool CNPC_Combine::OverrideMovementYaw(const AILocalMoveGoal_t& goal, float interval)
{
	// Walking or running aimed, the soldier keeps its face on where the enemy was last known.
	CBaseEntity* enemy = GetEnemy();
	const int moving = GetNavigator()->GetMovementActivity();
	// ACT_RUN is not in the test, so a plain run gets no facing target here.
	if (enemy && (moving == ACT_WALK_AIM || moving == ACT_WALK || moving == ACT_RUN_AIM))
		AddFacingTargetWithOffset(enemy, GetEnemyLKP(), 1.0f, 0.2f);
	return BaseClass::OverrideMovementYaw(goal, interval);
}

void CNPC_Combine::DelayAltFireAttack(float seconds)
{
	// The later time wins, so a short delay cannot cut a longer one: ready at 110 and asked at 100
	// for 3 seconds, it stays 110; asked for 15, it becomes 115.
	m_flNextAltFireTime = std::max(m_flNextAltFireTime, Now() + seconds);
}

void CNPC_Combine::DelaySquadAltFireAttack(float seconds)
{
	// The caller is delayed whether elite or not, and also without a squad. If the loop below
	// reaches it again, the later-time rule makes the repeat harmless.
	DelayAltFireAttack(seconds);
	CAI_Squad* squad = GetSquad();
	if (!squad)
		return;
	int it = 0;
	for (CAI_BaseNPC* member = squad->GetFirstMember(&it); member; member = squad->GetNextMember(&it))
	{
		// Squad members of other classes give null here and are passed over.
		auto* soldier = dynamic_cast<CNPC_Combine*>(member);
		if (soldier && soldier->m_fIsElite)
			soldier->DelayAltFireAttack(seconds);
	}
}

void CNPC_Combine::InputLookOff(InputData&)
{
	// Kept as a spawn flag, the same bit a map can set, which FVisible and UpdateEnemyMemory test.
	AddSpawnFlags(SF_COMBINE_NO_LOOK);
	NetworkStateChanged();
}

void CNPC_Combine::InputLookOn(InputData&)
{
	RemoveSpawnFlags(SF_COMBINE_NO_LOOK);
	NetworkStateChanged();
}
void CNPC_Combine::InputStartPatrolling(InputData&) { m_bShouldPatrol = true; }
void CNPC_Combine::InputStopPatrolling(InputData&) { m_bShouldPatrol = false; }

void CNPC_Combine::InputAssault(InputData& data)
{
	// The name is pooled first, so the text handed to the behaviour does not depend on the input
	// data, which belongs to this call.
	m_AssaultBehavior.SetParameters(STRING(AllocPooledString(data.value.String())), CUE_DONT_WAIT);
}

void CNPC_Combine::InputHitByBugbait(InputData&) { SetCondition(COND_COMBINE_HIT_BY_BUGBAIT); }
