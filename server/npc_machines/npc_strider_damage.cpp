// What hurts the strider and how it dies: only big close blasts, energy balls
// and untyped damage count; each counted blast takes a fixed share of its
// health; at half health it says so, lower it smokes; it dies into a ragdoll
// (within a budget of old strider ragdolls) or blows apart when a ball killed
// it. Also the carried state under a dropship and the spark trail it sheds.
#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "platform/engine/random.h"
#include "server/ai/ai_memory.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/explosion_shake.h"
#include "server/effects/particle_trails.h"
#include "server/energy/combine_ball.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/usermessages.h"
#include "server/entry/util.h"
#include "server/npc_machines/npc_strider.h"
#include "server/physics/physics_bone_follower.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_hook.h"
#include "server/physics/ragdoll_prop.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "shared/effects/effect_data.h"
#include "shared/effects/ieffects.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/physics/props_data.h"
#include "platform/quenlib/qstrings.h"

// Turns hits into lost health, flinches and smoke, and carries out death and the carried state.
// TraceAttack and VPhysicsShadowCollision take in shots and physics contacts; OnTakeDamage_Alive
// drops, passes on or counts the damage and hands energy balls to TakeEnergyBallDamage. OnKilled
// and BecomeRagdoll both ask whether the inflictor is a ball, and so must agree on which kind of
// death it is. The smoke handle, the bone followers and one memory bit are shared between these
// steps. CSparkTrail stands apart and uses its health as a countdown.
ConVar sk_strider_num_missiles1("sk_strider_num_missiles1", "5");
ConVar sk_strider_num_missiles2("sk_strider_num_missiles2", "7");
ConVar sk_strider_num_missiles3("sk_strider_num_missiles3", "7");
ConVar strider_ar2_altfire_dmg("strider_ar2_altfire_dmg", "25");
ConVar mat_dxlevel("mat_dxlevel", "0");
extern ConVar sk_strider_health;

namespace
{
constexpr int kDamageBullet = 0x2;
constexpr int kDamageBlast = 0x40;
// Shared by TraceAttack and VPhysicsShadowCollision: whichever first meets a player's attack sets
// it, and while it is set neither drops the player from the enemy memory again.
constexpr int kMemoryForgotPlayer = 0x1;

// The distance from a point to a box (0 inside it).
float DistanceToBox(const Vector& point, const Vector& mins, const Vector& maxs)
{
	// Only the overshoot past the nearer face counts on each axis. For a box from -10 to 10 on
	// each axis, the point (13, 14, 0) overshoots by 3, 4 and 0, which gives 5.
	float sum = 0.0f;
	for (int axis = 0; axis < 3; ++axis)
	{
		float out = 0.0f;
		if (point[axis] < mins[axis])
			out = mins[axis] - point[axis];
		else if (point[axis] > maxs[axis])
			out = point[axis] - maxs[axis];
		sum += out * out;
	}
	return std::sqrt(sum);
}

// A gesture that already has a layer is rewound to its start, so quick successive hits do not pile
// up layers of the same flinch.
void RestartGesture(CNPC_Strider* strider, int activity)
{
	const int layer = strider->LayerForActivity(activity);
	if (layer >= 0)
		strider->SetLayerCycle(layer, 0.0f);
	else
		strider->AddGesture(activity, true);
}
} // namespace

// The fraction is dropped: with 350 health and the default count of 7 a blast takes 50, and with
// 500 it takes 71. Any skill other than 1 or 3 uses the second count.
int CNPC_Strider::PlayerBlastDamage(int maxHealth, int skill)
{
	ConVar& count = skill == 1 ? sk_strider_num_missiles1 : skill == 3 ? sk_strider_num_missiles3 : sk_strider_num_missiles2;
	// A count of none (or less) would divide by zero: it counts as one missile.
	const float missiles = std::max(1.0f, static_cast<float>(count.GetInt()));
	return static_cast<int>(static_cast<float>(maxHealth) / missiles);
}

// Level 95 gives 2, 85 gives 1 and 70 gives 0. BecomeRagdoll treats 0 as an order to fade the new
// ragdoll itself.
int CNPC_Strider::RagdollBudget(int dxLevel)
{
	if (dxLevel >= 90)
		return 2;
	if (dxLevel >= 80)
		return 1;
	return 0;
}

bool CNPC_Strider::TestCollision(const Ray& ray, unsigned int mask, TraceResult& trace)
{
	if (mask & 0x40000000)
		return BaseClass::TestCollision(ray, mask, trace);
	// The box is only moved to the origin, not turned with the strider's angles.
	const Vector mins = GetAbsOrigin() + CollisionProp()->OBBMins();
	const Vector maxs = GetAbsOrigin() + CollisionProp()->OBBMaxs();
	if (!TraceRayAgainstBox(ray, mins, maxs, 1.0f / 32.0f, trace))
		return false;
	trace.hitbox = 0;
	// TraceAttack cuts bullets to 0.01 in any hitgroup but 1, so a bullet stopped by this box
	// keeps its damage there.
	trace.hitgroup = 1;
	return true;
}

void CNPC_Strider::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	auto* attacker = static_cast<CBaseEntity*>(info.GetAttacker());
	// Runs before any damage is judged, so even a shot that costs no health makes the strider
	// forget the player once and raises the light damage condition.
	if (attacker && attacker->IsPlayer() && !HasMemory(kMemoryForgotPlayer))
	{
		if (GetEnemies())
			GetEnemies()->Forget(attacker);
		Remember(kMemoryForgotPlayer);
		SetCondition(COND_LIGHT_DAMAGE);
	}
	// The caller's info is const, so the reduced bullet damage goes into a copy.
	CTakeDamageInfo copy = info;
	if (info.GetDamageType() & kDamageBullet)
	{
		if (g_pEffectsInterface && trace)
			g_pEffectsInterface->Ricochet(trace->endpos, trace->plane.normal);
		if (trace && trace->hitgroup != 1)
			copy.SetDamage(0.01f);
	}
	BaseClass::TraceAttack(copy, direction, trace);
}

// The order of the tests matters. Damage from something the strider owns is dropped first. Balls
// come next, because the damage type made in VPhysicsShadowCollision holds the blast bit and would
// otherwise be judged as a blast. Untyped damage goes to the base class unchanged, and what
// remains must be a blast whose maximum damage is above 50; exactly 50 is ignored.
int CNPC_Strider::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	auto* inflictor = static_cast<CBaseEntity*>(info.GetInflictor());
	auto* attacker = static_cast<CBaseEntity*>(info.GetAttacker());
	if (inflictor && inflictor->GetOwnerEntity() == this)
		return 0;
	if (IsCombineBallEntity(inflictor))
		return TakeEnergyBallDamage(info);
	if (info.GetDamageType() == 0)
		return BaseClass::OnTakeDamage_Alive(info);
	if (!(info.GetDamageType() & kDamageBlast) || info.GetMaxDamage() <= 50.0f)
		return 0;

	// The collision box is laid around the body target point, not the origin, so the blast's reach
	// follows that point. A blast 200 or more units from the box does nothing.
	const Vector body = BodyTarget(info.GetDamagePosition(), false);
	const Vector offset = info.GetDamagePosition() - body;
	if (DistanceToBox(offset, CollisionProp()->OBBMins(), CollisionProp()->OBBMaxs()) >= 200.0f)
		return 0;

	const bool player = attacker && attacker->IsPlayer();
	if (player)
		m_PlayerFreePass.Revoke(false);
	if (attacker)
		AddFacingTargetWithOffset(attacker, attacker->GetAbsOrigin(), player ? 1.0f : 0.5f, 2.0f);

	// From here the damage in info no longer matters: a blast costs 20, or the fixed share when a
	// player caused it.
	int damage = 20;
	if (player)
		damage = PlayerBlastDamage(GetMaxHealth(), g_gameRules ? g_gameRules->GetSkillLevel() : 2);
	if (damage)
		SetHealth(GetHealth() - damage);
	// Tested on every counted blast, with integer halving: a maximum of 351 gives a threshold of
	// 175.
	if (GetMaxHealth() / 2 >= GetHealth())
		m_OnHalfHealth.FireOutput(this, this);

	RestartGesture(this, ACT_GESTURE_SMALL_FLINCH);
	PainSound(&info);
	m_pMinigun->PauseFiring(this, m_pMinigun->GetTarget(), 1.1f);
	if (attacker && GetEnemies())
		if (AI_EnemyInfo_t* record = GetEnemies()->Find(attacker))
			record->timeLastReceivedDamageFrom = Now();
	// This threshold comes from the health ConVar's present value, while the output above uses the
	// strider's own maximum.
	if (!HasSmokeTrail() && sk_strider_health.GetInt() / 2 >= GetHealth())
		BeginSmokeTrail();
	return damage;
}

// A weapon-fired ball has its damage replaced by the ConVar and causes a small flinch. Any other
// ball keeps the damage in info, starts the smoke at any health and causes a big flinch. Player
// damage is then adjusted by the game rules before the fraction is dropped.
int CNPC_Strider::TakeEnergyBallDamage(const CTakeDamageInfo& info)
{
	auto* inflictor = static_cast<CBaseEntity*>(info.GetInflictor());
	auto* attacker = static_cast<CBaseEntity*>(info.GetAttacker());
	const bool weaponBall = IsWeaponFiredCombineBall(inflictor);
	float damage = info.GetDamage();
	if (weaponBall)
		damage = strider_ar2_altfire_dmg.GetFloat();
	else
		BeginSmokeTrail();
	if (attacker && attacker->IsPlayer() && g_gameRules)
		damage = g_gameRules->AdjustPlayerDamageInflicted(damage);
	if (inflictor)
		AddFacingTargetWithOffset(inflictor, inflictor->GetAbsOrigin(), 0.5f, 2.0f);
	RestartGesture(this, weaponBall ? ACT_GESTURE_SMALL_FLINCH : ACT_GESTURE_BIG_FLINCH);
	PainSound(&info);
	const int taken = static_cast<int>(damage);
	if (taken)
		SetHealth(GetHealth() - taken);
	return taken;
}

void CNPC_Strider::VPhysicsShadowCollision(int index, gamevcollisionevent_t* event)
{
	// The event holds both entities; negating index, 0 or 1, picks the one that is not the
	// strider.
	CBaseEntity* other = event->pEntities[!index];
	if (!other)
		return;
	CBasePlayer* physicsAttacker = other->HasPhysicsAttacker(1.0f);
	if (!HasMemory(kMemoryForgotPlayer) && physicsAttacker)
	{
		if (GetEnemies())
			GetEnemies()->Forget(physicsAttacker);
		Remember(kMemoryForgotPlayer);
		SetCondition(COND_LIGHT_DAMAGE);
	}
	if (!IsCombineBallEntity(other))
	{
		BaseClass::VPhysicsShadowCollision(index, event);
		return;
	}
	Vector contact;
	event->GetContactPoint(contact);
	// One more than a third of maximum health lets three unadjusted hits kill from full: with 350
	// that is 116 + 1 = 117, and three make 351. For a weapon-fired ball TakeEnergyBallDamage
	// replaces this amount.
	CTakeDamageInfo info(other, physicsAttacker ? static_cast<CBaseEntity*>(physicsAttacker) : other,
						 static_cast<float>(GetMaxHealth() / 3 + 1), 0x840);
	info.SetDamagePosition(contact);
	info.SetDamageForce(Vector(0, 0, 0));
	NetworkSet(m_nForceBone, 0);
	PhysCallbackDamage(this, info, *event, index);
}

void CNPC_Strider::BeginSmokeTrail()
{
	if (HasSmokeTrail())
		return;
	SmokeTrail* smoke = SmokeTrail::CreateSmokeTrail();
	// A failed creation leaves the handle null, so HasSmokeTrail stays false and a later hit may
	// try again.
	m_hSmoke = smoke;
	if (!smoke)
		return;
	smoke->SetSpawnRate(32.0f);
	smoke->SetParticleLifetime(3.0f);
	smoke->SetStartSize(16.0f);
	smoke->SetEndSize(64.0f);
	smoke->SetSpawnRadius(20.0f);
	smoke->SetMinSpeed(8.0f);
	smoke->SetMaxSpeed(64.0f);
	smoke->SetOpacity(0.3f);
	smoke->SetStartColor(Vector(0.25f, 0.25f, 0.25f));
	smoke->SetEndColor(Vector(0, 0, 0));
	// This pending removal is what SetSmokeTrailLife reschedules; giving the smoke another think
	// function would break that.
	smoke->SetThink(&CBaseEntity::SUB_Remove, Now() + 500.0f);
	smoke->FollowEntity(this, "MiniGunBase");
}

void CNPC_Strider::SetSmokeTrailLife(float seconds)
{
	if (CBaseEntity* smoke = m_hSmoke.Get())
		smoke->SetNextThink(Now() + seconds);
}

void CNPC_Strider::OnKilled(const CTakeDamageInfo& info)
{
	auto* inflictor = static_cast<CBaseEntity*>(info.GetInflictor());
	if (IsCombineBallEntity(inflictor))
	{
		// A further ball kill while dying must not restart the death gesture or run the base
		// class's death again.
		if (GetLifeState() == LIFESTATE_DYING)
			return;
		NetworkSet(m_lifeState, static_cast<decltype(m_lifeState)>(LIFESTATE_DYING));
		RestartGesture(this, ACT_STRIDER_GESTURE_DEATH);
		m_pMinigun->PauseFiring(this, m_pMinigun->GetTarget(), 100.0f);
	}
	else
	{
		// Smoke and bone followers go at once here; in a ball death they last until BlowApart
		// clears them.
		SetSmokeTrailLife(0.1f);
		DestroyBoneFollowers();
	}
	// The base call may remove the strider, so the handle is checked before the message is sent.
	const EHANDLE self(this);
	BaseClass::OnKilled(info);
	if (self.Get() && EntityMessageBegin(this, true))
	{
		WRITE_BYTE(3);
		MessageEnd();
	}
}

bool CNPC_Strider::BecomeRagdoll(const CTakeDamageInfo& info, const Vector&)
{
	if (IsCombineBallEntity(static_cast<CBaseEntity*>(info.GetInflictor())))
	{
		BlowApart();
		UTIL_Remove(this);
		return true;
	}
	const int level = mat_dxlevel.GetInt();
	CBasePlayer* local = UTIL_GetLocalPlayer();
	const bool singlePlayer = g_engineGlobals && g_engineGlobals->maxClients <= 1;
	// Stays -1 when the budget does not apply, in multiplayer, without a local player or at level
	// 0; then no ragdoll is faded here.
	int budget = -1;
	if (singlePlayer && local && level > 0)
	{
		budget = RagdollBudget(level);
		if (budget > 0)
		{
			CRagdollProp* old[2] = {};
			int count = 0;
			const char* model = STRING(GetModelName());
			for (CBaseEntity* entity = gEntList.FirstEnt(); entity && count < 2; entity = gEntList.NextEnt(entity))
			{
				auto* ragdoll = dynamic_cast<CRagdollProp*>(entity);
				// Ragdolls already fading are not counted, since they are on their way out. The
				// search stops at two, the largest budget and the size of the array.
				if (ragdoll && ragdoll != static_cast<CBaseEntity*>(this) && !Q_strcasecmp(STRING(ragdoll->GetModelName()), model) &&
					!ragdoll->FadePending())
					old[count++] = ragdoll;
			}
			if (count >= budget)
			{
				CRagdollProp* nearest = nullptr;
				float best = 0.0f;
				const Vector at = local->GetAbsOrigin();
				for (int i = 0; i < count; ++i)
				{
					const Vector origin = old[i]->GetAbsOrigin();
					const float distance = DistanceToBox(at - origin, old[i]->CollisionProp()->OBBMins(),
														 old[i]->CollisionProp()->OBBMaxs());
					if (!nearest || distance < best)
					{
						nearest = old[i];
						best = distance;
					}
				}
				if (nearest)
					nearest->StartFade(0.75f, 1.5f);
			}
		}
	}
	// A ragdoll that could not be made leaves only the removal: nothing touches the missing body.
	if (CRagdollProp* ragdoll = CreateServerRagdoll(this, m_nForceBone, info, 26, false))
	{
		ragdoll->TurnOffDistanceFade();
		if (budget == 0)
			ragdoll->StartFade(6.0f, 0.75f);
	}
	UTIL_Remove(this);
	return true;
}

void CNPC_Strider::BlowApart()
{
	// BecomeRagdoll removes the strider right after this call, but the think set below also
	// removes it if another caller does not.
	const Vector eye = EyePosition();
	const QAngle angles = GetAbsAngles();
	const Vector still(0, 0, 0);
	const Vector spin = RandomVectorInRange(-150.0f, 150.0f);
	breakpieceparams_t params(eye, angles, still, spin);
	params.impactEnergyScale = 1.0f;
	params.defaultBurstScale = 150.0f;
	params.defaultCollisionGroup = 9;
	PropBreakableCreateAll(GetModelIndex(), nullptr, params, this, -1, false);
	ExplosionCreate(eye, angles, this, 500, 256, 0x629, 0.0f, nullptr);
	CEffectData data;
	data.m_vOrigin = eye;
	data.m_vNormal = Vector(0, 0, 1);
	data.m_flScale = 4.0f;
	DispatchEffect("StriderBlood", data);
	if (GetLifeState() != LIFESTATE_DEAD)
		NetworkSet(m_lifeState, static_cast<decltype(m_lifeState)>(LIFESTATE_DEAD));
	SetThink(&CBaseEntity::SUB_Remove, Now() + 0.1f);
	AddEffects(0x20);
	SetSmokeTrailLife(0.1f);
	DestroyBoneFollowers();
}

// --- carried by a dropship ---------------------------------------------------------------------------------------

void CNPC_Strider::CarriedThink()
{
	SetNextThink(Now() + 0.05f);
	StudioFrameAdvance();
	if (HangsFromDropship())
		return;
	SetSolid(SHAPE_BBOX);
	// Reuses the time set at the top, so normal thinking starts 0.05 seconds later.
	SetThink(&CAI_BaseNPC::CallNPCThink, GetNextThink());
}

// --- the spark trail ---------------------------------------------------------------------------------------------

DATA_BEGIN(CSparkTrail)
DATA_THINKFUNC(SparkThink)
DATA_END()

QV_ENTITY_FACTORY(sparktrail, CSparkTrail);

void CSparkTrail::Precache() { PrecacheScriptSound("DoSpark"); }

void CSparkTrail::Spawn()
{
	Precache();
	CBaseEntity* owner = GetOwnerEntity();
	// A trail without a strider has nowhere to start from: it goes at once.
	if (!owner)
	{
		UTIL_Remove(this);
		return;
	}
	EmitSound("DoSpark");
	// Health counts thinks, not damage: 20 to 25 gives a life of about 1 to 1.25 seconds.
	SetHealth(20 + EngineRandomInt(0, 5));
	SetAbsOrigin(owner->WorldSpaceCenter());
	Vector velocity = EngineRandomVector(Vector(100.0f, 100.0f, 0.0f), Vector(400.0f, 400.0f, 100.0f));
	// Flipping the sign afterwards keeps each horizontal speed at 100 or more in either direction.
	if (EngineRandomInt(0, 1) == 0)
		velocity.x = -velocity.x;
	if (EngineRandomInt(0, 1) == 0)
		velocity.y = -velocity.y;
	UTIL_SetSize(this, Vector(0, 0, 0), Vector(0, 0, 0));
	SetMoveType(MOVETYPE_FLYGRAVITY);
	SetSolid(SHAPE_NONE);
	// One trail in three flies twice as fast, without gravity, for half as long.
	if (EngineRandomInt(0, 2) == 0)
	{
		velocity *= 2.0f;
		SetHealth(GetHealth() / 2);
		SetMoveType(MOVETYPE_FLY);
	}
	SetAbsVelocity(velocity);
	SetThink(&CSparkTrail::SparkThink, Now());
}

void CSparkTrail::SparkThink()
{
	SetNextThink(Now() + 0.05f);
	if (g_pEffectsInterface)
		g_pEffectsInterface->Sparks(GetAbsOrigin(), 1, 1, nullptr);
	const int before = GetHealth();
	SetHealth(before - 1);
	// Tests the count from before the decrement, so a health of 20 sparks 21 times, the last time
	// on removal.
	if (before <= 0)
		UTIL_Remove(this);
}
