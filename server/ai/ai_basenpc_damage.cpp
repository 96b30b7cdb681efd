// How an NPC takes a hit, reacts to being hurt and dies: hit-group scaling,
// damage refused from friends, pain outputs and conditions, friends told of the
// attacker, flinch choice, damage to the dying and the dead, and the corpse.
#include <cmath>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_scriptedsequence.h"
#include "server/effects/soundent.h"
#include "server/entity/variant.h"
#include "server/entry/deathpose.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/physics/ragdoll_prop.h"
#include "server/player/gamerules.h"
#include "shared/animation/activities.h"
#include "shared/entity/entity_consts.h"
#include "shared/movement/player_consts.h"

// Read once per trace in TraceAttack; while it is nonzero, the name of the struck body part is
// printed to the console.
ConVar showhitlocation("showhitlocation", "0");
// These multipliers are read at the moment of the hit, so a change applies from the next shot on.
// With the defaults a 10 point shot takes 20 from the head and 10 from the chest.
ConVar sk_npc_head("sk_npc_head", "2");
ConVar sk_npc_chest("sk_npc_chest", "1");
ConVar sk_npc_stomach("sk_npc_stomach", "1");
ConVar sk_npc_arm("sk_npc_arm", "1");
ConVar sk_npc_leg("sk_npc_leg", "1");

namespace
{
constexpr int EFLAG_IS_BEING_LIFTED_BY_BARNACLE = 0x100000;
constexpr int DMG_SHOCK = 0x100;
constexpr int DMG_REMOVENORAGDOLL = 0x400000;
constexpr int DMG_PHYSGUN = 0x800000;
// Damage that still wears a body down after death, at a tenth.
constexpr int kCorpseChippingDamage = 0x2E1;
// Damage carrying this bit wears a body down at its full amount, both while it is dying and once
// it is dead.
constexpr int DMG_LASTGENERICFLAG_CORPSE = 0x1000000;
constexpr float kMinimumDeathForce = 26000.0f;
// The window is the gap between two successive hits, not the length of the whole burst: hits 0.9 s
// apart keep adding up for as long as they go on.
constexpr float kRepeatedDamageWindow = 1.0f;
constexpr float kRepeatedDamageFraction = 0.3f;
constexpr float kFriendNoticeHorizontal = 600.0f;
constexpr float kFriendNoticeVertical = 120.0f;
// Kept squared because OnFriendDamaged compares them with LengthSqr and so needs no square root.
constexpr float kFriendAttackerWakeDistanceSq = 240.0f * 240.0f;
constexpr float kFriendAttackerAlertDistanceSq = 600.0f * 600.0f;
// Health must fall below this, not just reach it: at -500 the body stays, at -501 it is removed.
constexpr int kCorpseRemoveHealth = -500;
constexpr float kRemoveBodyDelay = 0.1f;
// A body that died in a scripted sequence: a flat box, faded out this long after.
constexpr float kScriptCorpseHeight = 2.0f;
constexpr float kScriptCorpseFadeDelay = 10.0f;
// The animation's root bone moves the NPC only when it ends farther away than this.
constexpr float kScriptRootBoneSlack = 8.0f;
constexpr unsigned kScriptDropMask = 0x202400B;
} // namespace

// --- hit groups, light and heavy damage --------------------------------------------------------

float CAI_BaseNPC::GetHitgroupDamageMultiplier(int hitGroup, const CTakeDamageInfo&)
{
	// Both arms share one setting, and so do both legs. Generic hits and unlisted groups fall to
	// the default and keep their damage unscaled.
	switch (hitGroup)
	{
	case HITZONE_HEAD:
		return sk_npc_head.GetFloat();
	case HITZONE_CHEST:
		return sk_npc_chest.GetFloat();
	case HITZONE_STOMACH:
		return sk_npc_stomach.GetFloat();
	case HITZONE_LEFTARM:
	case HITZONE_RIGHTARM:
		return sk_npc_arm.GetFloat();
	case HITZONE_LEFTLEG:
	case HITZONE_RIGHTLEG:
		return sk_npc_leg.GetFloat();
	default:
		return 1.0f;
	}
}

// Light damage includes heavy damage: a hit of 31 passes both tests and sets both conditions,
// while one of exactly 20 is only light.
bool CAI_BaseNPC::IsLightDamage(const CTakeDamageInfo& info) { return info.GetDamage() > 0.0f; }
bool CAI_BaseNPC::IsHeavyDamage(const CTakeDamageInfo& info) { return info.GetDamage() > 20.0f; }

// Tries the animation for the struck limb first, then the big flinch if the hit was heavy, and
// last the small one. The small flinch is returned without checking that the model has it, so a
// caller can receive an activity with no sequence behind it.
int CAI_BaseNPC::GetFlinchActivity(bool heavy, bool gesture)
{
	const int small = gesture ? ACT_GESTURE_SMALL_FLINCH : ACT_SMALL_FLINCH;
	const int big = gesture ? ACT_GESTURE_BIG_FLINCH : ACT_BIG_FLINCH;
	int chosen;
	// TraceAttack records this group, so the choice depends on the trace having been handled
	// before the flinch is picked.
	switch (m_LastHitGroup)
	{
	case HITZONE_HEAD:
		chosen = gesture ? ACT_GESTURE_FLINCH_HEAD : ACT_FLINCH_HEAD;
		break;
	case HITZONE_STOMACH:
		chosen = gesture ? ACT_GESTURE_FLINCH_STOMACH : ACT_FLINCH_STOMACH;
		break;
	case HITZONE_LEFTARM:
		chosen = gesture ? ACT_GESTURE_FLINCH_LEFTARM : ACT_FLINCH_LEFTARM;
		break;
	case HITZONE_RIGHTARM:
		chosen = gesture ? ACT_GESTURE_FLINCH_RIGHTARM : ACT_FLINCH_RIGHTARM;
		break;
	case HITZONE_LEFTLEG:
		chosen = gesture ? ACT_GESTURE_FLINCH_LEFTLEG : ACT_FLINCH_LEFTLEG;
		break;
	case HITZONE_RIGHTLEG:
		chosen = gesture ? ACT_GESTURE_FLINCH_RIGHTLEG : ACT_FLINCH_RIGHTLEG;
		break;
	default:
		// The chest has no flinch of its own: it takes the general ones.
		chosen = heavy ? big : small;
		break;
	}
	if (SelectWeightedSequence(chosen) >= 0)
		return chosen;
	// A light hit never tries the big flinch here: a light leg hit on a model without a leg flinch
	// gives the small one.
	if (heavy && SelectWeightedSequence(big) >= 0)
		return big;
	return small;
}

// --- damage filters and marks ------------------------------------------------------------------

bool CAI_BaseNPC::PassesDamageFilter(const CTakeDamageInfo& info)
{
	CBaseEntity* attacker = info.GetAttacker();
	// Damage an NPC does to itself is not refused here, even with the capability set.
	if ((CapabilitiesGet() & bits_CAP_FRIENDLY_DMG_IMMUNE) && attacker && attacker != this)
	{
		CBaseCombatCharacter* character = dynamic_cast<CBaseCombatCharacter*>(attacker);
		// What counts is how the attacker feels about this NPC, not the reverse. An attacker that
		// is no combat character counts as friendly if it is a vehicle.
		const bool friendly = character ? character->GetRelationshipDisposition(this) == D_LI
										 : attacker->GetServerVehicle() != nullptr;
		if (friendly)
		{
			// The shot has still struck the body, so the flag tells DecalTrace or ImpactTrace to
			// leave no mark for it.
			m_fNoDamageDecal = true;
			// Mappers still hear of a player's refused shot through these two outputs, although no
			// health is lost and OnDamaged stays silent.
			if (attacker->IsPlayer())
			{
				m_OnDamagedByPlayer.FireOutput(attacker, this);
				m_OnDamagedByPlayerSquad.FireOutput(attacker, this);
			}
			return false;
		}
	}
	if (!BaseClass::PassesDamageFilter(info))
	{
		m_fNoDamageDecal = true;
		return false;
	}
	return true;
}

bool CAI_BaseNPC::HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* sourceEntity)
{
	// The check for a positive id keeps an interaction type of 0 from matching a grab id that has
	// not been assigned.
	if (g_interactionBarnacleGrab > 0 && interactionType == g_interactionBarnacleGrab)
	{
		StopLoopingSounds();
		// There is no damage behind this cry, so an override of PainSound must accept a null info.
		PainSound(nullptr);
		SetThink(nullptr);
		return true;
	}
	return BaseClass::HandleInteraction(interactionType, data, sourceEntity);
}

void CAI_BaseNPC::DecalTrace(TraceResult* trace, const char* decalName)
{
	// The flag is spent by the first effect it suppresses, whether decal or impact, so it cannot
	// hide the marks of later shots.
	if (m_fNoDamageDecal)
	{
		m_fNoDamageDecal = false;
		return;
	}
	BaseClass::DecalTrace(trace, decalName);
}

void CAI_BaseNPC::ImpactTrace(TraceResult* trace, int damageType, const char* customImpactName)
{
	if (m_fNoDamageDecal)
	{
		m_fNoDamageDecal = false;
		return;
	}
	BaseClass::ImpactTrace(trace, damageType, customImpactName);
}

// --- being hit ---------------------------------------------------------------------------------

void CAI_BaseNPC::TraceAttack(const CTakeDamageInfo& inputInfo, const Vector& direction, TraceResult* trace)
{
	// A flag left over from an earlier shot that drew no effect would otherwise hide this shot's
	// mark.
	m_fNoDamageDecal = false;
	if (m_takedamage == DAMAGEABLE_NO)
		return;
	// Scaling and force changes go into this copy; the caller's info stays as it was.
	CTakeDamageInfo info = inputInfo;
	// Saved before a gear hit is rewritten as generic below. Flinches and the death pose read this
	// value later.
	m_LastHitGroup = trace->hitgroup;
	NetworkSet(m_nForceBone, trace->physicsbone);

	const char* where;
	switch (trace->hitgroup)
	{
	case HITZONE_GENERIC:
		where = "Generic";
		break;
	case HITZONE_HEAD:
		where = "Head";
		break;
	case HITZONE_CHEST:
		where = "Chest";
		break;
	case HITZONE_STOMACH:
		where = "Stomach";
		break;
	case HITZONE_LEFTARM:
	case HITZONE_RIGHTARM:
		where = "Left/Right Arm";
		break;
	case HITZONE_LEFTLEG:
	case HITZONE_RIGHTLEG:
		where = "Left/Right Leg";
		break;
	case HITZONE_GEAR:
		where = "Gear";
		break;
	default:
		where = "UNKNOWN";
		break;
	}
	// The tiny amount is above zero, so it still passes IsLightDamage, but it lies under the 1
	// point needed for blood and takes no whole point of health.
	if (trace->hitgroup == HITZONE_GEAR)
	{
		// The caller reads a generic hit; the NPC keeps knowing it was its gear.
		info.SetDamage(0.01f);
		trace->hitgroup = HITZONE_GENERIC;
	}
	else if (trace->hitgroup >= HITZONE_GENERIC && trace->hitgroup <= HITZONE_RIGHTLEG)
		info.ScaleDamage(GetHitgroupDamageMultiplier(trace->hitgroup, info));
	if (showhitlocation.GetBool())
		Msg("Hit Location: %s\n", where);

	// Tested after scaling: a 1 point shot to a limb with multiplier 0.5 draws no blood.
	if (info.GetDamage() >= 1.0f && !(info.GetDamageType() & DMG_SHOCK))
	{
		UTIL_BleedEffect(trace->endpos, direction, BloodColor(), static_cast<int>(info.GetDamage()));
		TraceBleed(info.GetDamage(), direction, trace, info.GetDamageType());
		// A head shot the NPC survives leaves no decal. At 100 health, a 10 point shot doubled to
		// 20 leaves 80 and sets the flag; at 15 health the same shot kills and the decal is drawn.
		if (m_LastHitGroup == HITZONE_HEAD && m_iHealth - info.GetDamage() > 0)
			m_fNoDamageDecal = true;
	}

	// A killing buckshot hit pushes with at least the minimum force, in its own direction: a force
	// of length 13000 is doubled to 26000. The damage compared with health is that of this one
	// trace.
	if ((info.GetDamageType() & DMG_BUCKSHOT) && info.GetDamage() >= m_iHealth)
	{
		const Vector force = info.GetDamageForce();
		const float length = force.Length();
		// A zero force has no direction to stretch and would divide by zero, so it is left alone.
		if (length > 0.0f && length < kMinimumDeathForce)
			info.SetDamageForce(force * (kMinimumDeathForce / length));
	}

	// With no inflictor given, the attacker takes its place, since later steps use the inflictor's
	// position to tell where the hit came from.
	if (!info.GetInflictor())
		info.Set(info.GetAttacker(), info.GetAttacker(), info.GetDamageForce(), info.GetDamagePosition(),
				 info.GetReportedPosition(), info.GetDamage(), info.GetDamageType(), info.GetCustomKillType());
	// No health is lost yet. The damage is gathered here and reaches the NPC when ApplyMultiDamage
	// runs.
	AddMultiDamage(info, this);
}

int CAI_BaseNPC::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	// Done before the base class decides, so the NPC gives up its cover memory even when the hit
	// is then turned down.
	Forget(bits_MEMORY_INCOVER);
	if (!BaseClass::OnTakeDamage_Alive(info))
		return 0;
	if (m_SleepState == AISS_WAITING_FOR_THREAT)
		Wake();

	CBaseEntity* attacker = info.GetAttacker();
	CAI_BaseNPC* attackerNPC = dynamic_cast<CAI_BaseNPC*>(attacker);
	// Only a squad mate's hit is silent. A liked NPC outside the squad, a player or a missing
	// attacker still brings the pain sound.
	if (!attackerNPC || !IsInSquadWith(attackerNPC))
		PainSound(&info);

	// Several hits in one instant fire these outputs once. The stamp is renewed further down and
	// only for players and NPCs, so this test must come before that, and hits from the world fire
	// the outputs anew each time.
	if (m_flLastDamageTime != Now())
	{
		m_OnDamaged.FireOutput(attacker, this);
		// A player's hit fires both player outputs. A living NPC of the player's squad fires only
		// the squad one, and only in a game for one player.
		if (attacker && attacker->IsPlayer())
		{
			m_OnDamagedByPlayer.FireOutput(attacker, this);
			m_OnDamagedByPlayerSquad.FireOutput(attacker, this);
		}
		else if (attackerNPC && attackerNPC->GetLifeState() == LIFESTATE_ALIVE && attackerNPC->IsInPlayerSquad() && g_engineGlobals->maxClients == 1)
			m_OnDamagedByPlayerSquad.FireOutput(attacker, this);
	}

	if ((info.GetDamageType() & DMG_CRUSH) && !(info.GetDamageType() & DMG_PHYSGUN) && info.GetDamage() >= 5.0f)
		SetCondition(COND_PHYSICS_DAMAGE);

	// Health has already been reduced here. The output is not limited to the crossing: with 100
	// maximum health, a hit leaving 49 fires it and so does the next one leaving 48.
	if (m_iHealth <= m_iMaxHealth / 2.0f)
		m_OnHalfHealth.FireOutput(attacker, this);

	// Enemy memory, damage conditions, the running sum and word to friends are for hits by players
	// and NPCs. Burning or falling damage from the world skips all of it.
	if ((GetFlags() & FL_NPC) && attacker && (attacker->GetFlags() & (FL_CLIENT | FL_NPC)))
	{
		// An attacker in plain view needs no guess about its position, so memory is touched only
		// when it is outside the view cone or hidden.
		if (!FInViewConeEntity(attacker) || !FVisible(attacker, 0x4081))
		{
			CBaseEntity* inflictor = info.GetInflictor();
			// Without an inflictor the source is guessed at 64 units from the NPC along the last
			// attack direction.
			const Vector position =
				inflictor ? inflictor->GetAbsOrigin() : GetAbsOrigin() + GetLastAttackDirection() * 64.0f;
			CBaseEntity* enemy = GetEnemy();
			CAI_Enemies* memory = GetEnemies();
			const bool known = memory && memory->Find(attacker);
			// A remembered attacker has its own record moved to the source of the shot. An unknown
			// one leaves a record without an entity if there is no enemy or the enemy is in sight.
			// Otherwise the unseen current enemy is taken to have moved there.
			if (!enemy || known || HasCondition(COND_SEE_ENEMY))
			{
				// A stranger's shot from out of sight tells where the danger is, not who.
				UpdateEnemyMemory(known ? attacker : nullptr, position);
			}
			else
				UpdateEnemyMemory(enemy, position, enemy);
		}
		if (IsLightDamage(info))
			SetCondition(COND_LIGHT_DAMAGE);
		if (IsHeavyDamage(info))
			SetCondition(COND_HEAVY_DAMAGE);
		m_bForceConditionsGather = true;
		m_Efficiency = AIE_NORMAL;

		// Uses the time of the previous hit, so it must run before the stamp is renewed. Hits of
		// 10, 10 and 31 in quick succession give 51; after a gap of a second or more, a hit of 20
		// starts again at 20.
		m_flSumDamage = Now() - m_flLastDamageTime < kRepeatedDamageWindow ? m_flSumDamage + info.GetDamage()
																			 : info.GetDamage();
		m_flLastDamageTime = Now();
		if (attacker->IsPlayer())
			m_flLastPlayerDamageTime = Now();
		if (CAI_Enemies* enemies = GetEnemies())
			enemies->NoteDamageFrom(attacker);
		// With 100 maximum health the sum must exceed 30; exactly 30 is not enough.
		if (m_flSumDamage > m_iMaxHealth * kRepeatedDamageFraction)
			SetCondition(COND_REPEATED_DAMAGE);
		NotifyFriendsOfDamage(attacker);
	}

	// This lies outside the block above, so hurt from the world makes a combat sound as well.
	CSoundEnt::InsertSound(SOUND_COMBAT, GetAbsOrigin(), 1024, 0.5f, this);
	return 1;
}

void CAI_BaseNPC::NotifyFriendsOfDamage(CBaseEntity* attacker)
{
	// Only an NPC attacker is reported; being shot by a player tells no friends through this path.
	if (!attacker || !dynamic_cast<CAI_BaseNPC*>(attacker))
		return;
	const Vector origin = GetAbsOrigin();
	for (CAI_BaseNPC* other : AllNPCs())
	{
		if (other == this)
			continue;
		const Vector offset = other->GetAbsOrigin() - origin;
		// The area is a flat cylinder, not a sphere: a friend 590 units away on the same floor
		// hears of it, one 100 units away but 125 higher does not.
		if (std::fabs(offset.z) >= kFriendNoticeVertical || offset.Length2D() >= kFriendNoticeHorizontal)
			continue;
		// The attacker is not left out: a squad mate that hits this NPC is itself told of the
		// attack.
		if (IsInSquadWith(other) || GetRelationshipDisposition(other) == D_LI)
			other->OnFriendDamaged(this, attacker);
	}
}

void CAI_BaseNPC::OnFriendDamaged(CBaseCombatCharacter*, CBaseEntity* attacker)
{
	// An NPC waiting for an input sleeps on, however close the attacker is.
	if (m_SleepState == AISS_WAITING_FOR_INPUT || !attacker)
		return;
	// Measured from this NPC to the attacker, not to the hurt friend. At 200 units it wakes and
	// turns alert, at 300 it only turns alert, and at 600 it does nothing.
	const float distanceSq = (attacker->GetAbsOrigin() - GetAbsOrigin()).LengthSqr();
	if (distanceSq < kFriendAttackerWakeDistanceSq)
		Wake();
	if (distanceSq < kFriendAttackerAlertDistanceSq)
	{
		m_bForceConditionsGather = true;
		m_Efficiency = AIE_NORMAL;
	}
}

// --- the dying and the dead --------------------------------------------------------------------

int CAI_BaseNPC::OnTakeDamage_Dying(const CTakeDamageInfo& info)
{
	// Ordinary bullets do nothing to a dying NPC. The amount is cut to whole points, so 40.9 takes
	// 40.
	if ((info.GetDamageType() & DMG_LASTGENERICFLAG_CORPSE) && m_takedamage != DAMAGEABLE_EVENTS_ONLY)
	{
		SetHealth(m_iHealth - static_cast<int>(info.GetDamage()));
		if (m_iHealth < kCorpseRemoveHealth)
			UTIL_Remove(this);
	}
	return 1;
}

int CAI_BaseNPC::OnTakeDamage_Dead(const CTakeDamageInfo& info)
{
	// The direction points from the body to a spot 10 units below the inflictor's centre. It is
	// recorded even for a body that only reports events and loses no health.
	if (CBaseEntity* inflictor = info.GetInflictor())
	{
		Vector direction = inflictor->WorldSpaceCenter() - Vector(0.0f, 0.0f, 10.0f) - WorldSpaceCenter();
		NormalizeVector(direction);
		SetLastAttackDirection(direction);
	}
	if (m_takedamage == DAMAGEABLE_EVENTS_ONLY)
		return 1;
	// The tenth is cut to whole points: 55 takes 5, and anything under 10 takes nothing. Damage
	// with both kinds of bit is charged here and again below.
	if (info.GetDamageType() & kCorpseChippingDamage)
		SetHealth(m_iHealth - static_cast<int>(0.1f * info.GetDamage()));
	if (info.GetDamageType() & DMG_LASTGENERICFLAG_CORPSE)
	{
		SetHealth(m_iHealth - static_cast<int>(info.GetDamage()));
		if (m_iHealth < kCorpseRemoveHealth)
			UTIL_Remove(this);
	}
	return 1;
}

void CAI_BaseNPC::OnKilled(const CTakeDamageInfo& info)
{
	// An NPC in the freeze schedule goes through none of the death steps, the base class's
	// included.
	if (IsCurSchedule(SCHED_NPC_FREEZE, true))
		return;
	Wake(false);
	// Reads the last hit group and the force of the killing blow, so it belongs to the hit that
	// has just landed.
	SelectDeathPose(info);
	SetLifeState(LIFESTATE_DYING);
	CleanupOnDeath(info.GetAttacker(), true);
	StopLoopingSounds();
	DeathSound(&info);
	// A body about to be gibbed keeps its touch function; one that will lie there loses it.
	if ((GetFlags() & FL_NPC) && !ShouldGib(info))
		SetTouch(nullptr);

	BaseClass::OnKilled(info);
	SetCondition(COND_LIGHT_DAMAGE);
	m_IdealNPCState = NPC_STATE_DEAD;
	// A body that can go limp enters the dead state at once. Others only have it as their ideal
	// state and remain dying for now.
	if (CanBecomeRagdoll() || IsRagdoll())
		SetState(NPC_STATE_DEAD);

	// The body is hidden and made passable at once, and removed a tenth of a second later. One
	// being lifted by a barnacle is spared, as it is still held.
	if ((info.GetDamageType() & DMG_REMOVENORAGDOLL) && !IsEFlagSet(EFLAG_IS_BEING_LIFTED_BY_BARNACLE))
	{
		AddEffects(EFFECTF_NODRAW);
		AddSolidFlags(SOLIDF_NOT_SOLID);
		SetThink(&CBaseEntity::SUB_Remove, Now() + kRemoveBodyDelay, "RemoveBody");
	}
}

void CAI_BaseNPC::SelectDeathPose(const CTakeDamageInfo& info)
{
	int activity = ACT_INVALID;
	int frame = 0;
	::SelectDeathPose(this, info.GetDamageForce(), m_LastHitGroup, &activity, &frame);
	// A side the model has no animation for gives sequence -1, and the frame is then sent as 0 so
	// that it never refers to a missing pose.
	const int sequence = activity != ACT_INVALID ? SelectWeightedSequence(activity) : -1;
	NetworkSet(m_iDeathPose, sequence);
	NetworkSet(m_iDeathFrame, sequence >= 0 ? frame : 0);
}

// --- the end of a scripted sequence ------------------------------------------------------------

bool CAI_BaseNPC::CineCleanup()
{
	// Returns false if the NPC died during the script and true if its AI takes over again. The
	// pointer is held locally because m_hCine is cleared before the script's flags are read.
	CAI_ScriptedSequence* cine = GetCine();
	if (cine)
	{
		cine->m_hTargetEnt = nullptr;
		SetMoveType(cine->m_saved_movetype);
	}
	else
		AddSolidFlags(SOLIDF_NOT_STANDABLE);
	m_hCine = nullptr;
	SetTarget(nullptr);
	SetGoalEnt(nullptr);

	if (GetLifeState() == LIFESTATE_DYING)
	{
		// A death inside the script finishes here: the NPC goes straight from dying to dead
		// without passing through OnKilled.
		SetHealth(0);
		AddSolidFlags(SOLIDF_NOT_SOLID);
		SetState(NPC_STATE_DEAD);
		SetLifeState(LIFESTATE_DEAD);
		const Vector mins = CollisionProp()->OBBMins();
		Vector maxs = CollisionProp()->OBBMaxs();
		// The bottom of the box stays where it was and only the top comes down, so the body does
		// not sink or float.
		maxs.z = mins.z + kScriptCorpseHeight;
		SetCollisionBounds(mins, maxs);
		// A kept corpse has no think left and stays. Without a script there is nobody to ask for
		// that, so the body fades.
		if (cine && (cine->m_spawnflags & SF_SCRIPT_LEAVECORPSE))
		{
			SetUse(nullptr);
			SetThink(nullptr);
		}
		else
			SUB_StartFadeOut(kScriptCorpseFadeDelay, true);
		if (!CanBecomeRagdoll())
		{
			SetPlaybackRate(0.0f);
			AddEffects(EFFECTF_NOINTERP);
		}
		// Set last, as it replaces the move type restored from the script above.
		SetMoveType(MOVETYPE_NONE);
		return false;
	}

	if (cine && cine->m_iszPlay != STRING_NONE && cine->m_sequenceStarted &&
		!(cine->m_spawnflags & SF_SCRIPT_NOSCRIPTMOVEMENT))
	{
		// The animation may have walked the body away from the origin: the NPC follows its root bone.
		const Vector oldOrigin = GetAbsOrigin();
		Vector bone;
		QAngle boneAngles;
		GetBonePosition(0, bone, boneAngles);
		// A small drift is treated as none: a bone 5 units off counts as standing on the origin,
		// one 50 units off does not.
		if ((bone - oldOrigin).Length() <= kScriptRootBoneSlack)
			bone = oldOrigin;
		Vector placed(bone.x, bone.y, oldOrigin.z + 1.0f);
		if (GetFlags() & FL_FLY)
			placed.z = bone.z;
		else
		{
			// The NPC is put at the new spot only to try the drop to the floor. Its old origin is
			// restored afterwards, so that Teleport makes the real move from there.
			SetAbsOrigin(placed);
			const int dropped = UTIL_DropToFloor(this, kScriptDropMask);
			// A negative result keeps the old position. Zero keeps the old x and y but takes the
			// bone's height with no ground under it. A positive result accepts where the drop
			// ended.
			if (dropped < 0)
				placed = oldOrigin;
			else if (dropped == 0)
			{
				placed = Vector(oldOrigin.x, oldOrigin.y, bone.z);
				SetGroundEntity(nullptr);
			}
			else
				placed = GetAbsOrigin();
			SetAbsOrigin(oldOrigin);
		}
		if ((placed - oldOrigin).Length() > kScriptRootBoneSlack)
		{
			Teleport(&placed, nullptr, nullptr);
			AddEffects(EFFECTF_NOINTERP);
		}
		// The script may end with no health left while the NPC still counts as alive; this starts
		// its dying.
		if (GetHealth() < 1)
		{
			m_IdealNPCState = NPC_STATE_DEAD;
			SetCondition(COND_LIGHT_DAMAGE);
			SetLifeState(LIFESTATE_DYING);
		}
		m_Activity = ACT_RESET;
	}

	if (GetHealth() < 1)
	{
		m_IdealNPCState = NPC_STATE_DEAD;
		SetCondition(COND_LIGHT_DAMAGE);
	}
	else
		m_IdealNPCState = NPC_STATE_IDLE;
	m_spawnflags &= ~SF_NPC_WAIT_FOR_SCRIPT;
	NetworkStateChanged();
	return true;
}

// --- the corpse --------------------------------------------------------------------------------

void CAI_BaseNPC::CorpseFallThink()
{
	// Looks again every tenth of a second until the body lands, then stops thinking and takes the
	// bounds of its present sequence. If these cannot be read, the old box stays.
	if (GetFlags() & FL_ONGROUND)
	{
		SetThink(nullptr);
		Vector mins, maxs;
		if (ExtractBbox(GetSequence(), mins, maxs))
			SetCollisionBounds(mins, maxs);
		return;
	}
	SetNextThink(Now() + 0.1f);
}

// Measures the drop under the four corners of the box, up to 100 units, and fails when a corner is
// deeper than the one before it: drops of 10, 10, 10, 10 pass, 10, 10, 60 fail. The order of the
// corners matters.
bool CAI_BaseNPC::CheckCorpseFootprint()
{
	const Vector half = (CollisionProp()->OBBMaxs() - CollisionProp()->OBBMins()) * 0.5f;
	const Vector origin = GetAbsOrigin();
	const float corners[4][2] = {{half.x, half.y}, {-half.x, -half.y}, {-half.x, half.y}, {half.x, -half.y}};
	float previous = 0.0f;
	for (const auto& corner : corners)
	{
		const Vector start = origin + Vector(corner[0], corner[1], 0.0f);
		TraceResult trace;
		UTIL_TraceLine(start, start - Vector(0.0f, 0.0f, 100.0f), 0x2400B, this, 0, &trace);
		const float length = trace.fraction * 100.0f;
		if (length > previous && &corner != &corners[0])
			return false;
		previous = length;
	}
	return true;
}

// --- inputs ------------------------------------------------------------------------------------

void CAI_BaseNPC::InputGagEnable(InputData&) { AddSpawnFlags(SF_NPC_GAG); }
void CAI_BaseNPC::InputGagDisable(InputData&) { RemoveSpawnFlags(SF_NPC_GAG); }

// Either cause is enough: the low violence setting for all NPCs, or this NPC's own spawn flag.
bool CAI_BaseNPC::ShouldFadeOnDeath() { return g_RagdollLowViolence || (m_spawnflags & SF_NPC_FADE_CORPSE) != 0; }

bool CAI_BaseNPC::Event_Gibbed(const CTakeDamageInfo& info)
{
	const bool gibbed = CorpseGib(info);
	if (gibbed)
	{
		// Nothing is left to think or to lie there: the body went with the gibs.
		UTIL_Remove(this);
		// Removal waits until the end of the frame, so the object still exists here and must be
		// kept from thinking in between.
		SetThink(nullptr);
	}
	else
		BecomeCorpseStill();
	return gibbed;
}
