// How the base entity is hurt, bled on and marked: the damage entry point,
// the base knock-back and health rules, the physics push of a hit, trace
// attacks with blood, decals and impact effects.
#include <cmath>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/temp_entities.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/physics/physics_hook.h"
#include "server/player/player.h"

namespace
{
// One value for all entities: each hit handled by OnTakeDamage overwrites it. It points from the
// victim towards the inflictor, against the push.
Vector g_vecAttackDir(1.0f, 0.0f, 0.0f);
int g_nPredictionRandomSeed = -1;

// Pushing kinds of damage must say where and how hard they push.
void WarnOfMissingForce(const CTakeDamageInfo& info)
{
	// Hits without a type, or marked as not pushing, may leave force and position empty.
	int type = info.GetDamageType();
	if (type == 0 || (type & DMG_NO_PHYSICS_FORCE))
		return;
	bool noForce = info.GetDamageForce() == vec3_origin;
	bool noPosition = info.GetDamagePosition() == vec3_origin;
	if (!noForce && !noPosition)
		return;
	// Counts calls, not lines: the first nine bad hits are reported, and one lacking both force
	// and position prints two lines.
	static int s_warnings = 0;
	if (++s_warnings >= 10)
		return;
	if (noForce)
		DevWarning("CBaseEntity::TakeDamage:  with inputInfo.GetDamageForce() == vec3_origin\n");
	if (noPosition)
		DevWarning("CBaseEntity::TakeDamage:  with inputInfo.GetDamagePosition() == vec3_origin\n");
}

// The box volume a push of 5 x damage is shared out over; no volume takes the cap.
constexpr float kPushVolume = 73728.0f;
// A 32 x 32 x 72 box has exactly the reference volume, so it is pushed at 5 per point of damage
// and reaches this cap at 200.
constexpr float kMaxPush = 1000.0f;
} // namespace

int CBaseEntity::GetPredictionRandomSeed() { return g_nPredictionRandomSeed; }
void CBaseEntity::SetPredictionRandomSeed(int seed) { g_nPredictionRandomSeed = seed; }
const Vector& CBaseEntity::GetLastAttackDirection() { return g_vecAttackDir; }
void CBaseEntity::SetLastAttackDirection(const Vector& direction) { g_vecAttackDir = direction; }

// Runs the checks in order, then scales a copy of the hit and passes it to OnTakeDamage. A result
// of 0 can mean refused, put off or killed. With scales of 2 and 1.5, damage 10 arrives as 30.
int CBaseEntity::TakeDamage(const CTakeDamageInfo& inputInfo)
{
	WarnOfMissingForce(inputInfo);
	if (!PassesDamageFilter(inputInfo))
		return 0;
	if (PhysIsInCallback())
	{
		// During a physics callback the hit is handed over unscaled, and nothing on the entity
		// changes here.
		PhysCallbackDamage(this, inputInfo);
		return 0;
	}
	CTakeDamageInfo info = inputInfo;
	CBaseEntity* attacker = info.GetAttacker();
	if (attacker)
		info.ScaleDamage(attacker->GetAttackDamageScale(this));
	// Also runs without an attacker, so GetReceivedDamageScale has to accept null.
	info.ScaleDamage(GetReceivedDamageScale(attacker));
	return OnTakeDamage(info);
}

bool CBaseEntity::PassesDamageFilter(const CTakeDamageInfo& info)
{
	CBaseEntity* filter = m_hDamageFilter.Get();
	// An entity with no filter, or whose filter is gone, accepts the hit.
	return !filter || filter->PassesDamageFilter(info);
}

int CBaseEntity::OnTakeDamage(const CTakeDamageInfo& info)
{
	if (!edict() || m_takedamage == DAMAGEABLE_NO)
		return 0;
	CBaseEntity* inflictor = info.GetInflictor();
	if (inflictor)
	{
		// Set before the push and before OnKilled, so code run from either sees this hit's
		// direction.
		g_vecAttackDir = inflictor->WorldSpaceCenter() - WorldSpaceCenter();
		NormalizeVector(g_vecAttackDir);
	}
	else
		g_vecAttackDir.Init(1.0f, 0.0f, 0.0f);

	if (!IsEFlagSet(EFLAG_NO_DAMAGE_FORCES))
	{
		// Physics objects are pushed through their physics object, walkers and steppers by a
		// change of velocity. Other move types get no push but still lose health.
		if (GetMoveType() == MOVETYPE_VPHYSICS)
			VPhysicsTakeDamage(info);
		else if (inflictor && (GetMoveType() == MOVETYPE_WALK || GetMoveType() == MOVETYPE_STEP))
		{
			CBaseEntity* attacker = info.GetAttacker();
			// A trigger as attacker does not knock its victim about; a missing attacker does not
			// prevent the push.
			if (!attacker || !(attacker->GetSolidFlags() & SOLIDF_TRIGGER))
			{
				Vector direction = WorldSpaceCenter() - inflictor->WorldSpaceCenter();
				NormalizeVector(direction);
				Vector size = CollisionProp()->OBBMaxs() - CollisionProp()->OBBMins();
				float volume = size.x * size.y * size.z;
				// A box without volume would divide by zero: it takes the cap.
				float push = volume > 0.0f ? kPushVolume / volume * info.GetDamage() * 5.0f : kMaxPush;
				if (push > kMaxPush)
					push = kMaxPush;
				// Needed for a box without volume, which has just been given the full cap even for
				// a hit of damage 0.
				if (info.GetDamage() == 0.0f)
					push = 0.0f;
				Vector impulse = direction * push;
				if (push != 0.0f && std::isfinite(impulse.x) && std::isfinite(impulse.y) && std::isfinite(impulse.z))
					ApplyAbsVelocityImpulse(impulse);
			}
		}
	}

	if (m_takedamage == DAMAGEABLE_EVENTS_ONLY)
		return 1;
	// The fraction is cut off: damage 0.9 costs no health, though it still pushes.
	SetHealth(m_iHealth - static_cast<int>(info.GetDamage()));
	if (m_iHealth < 1)
	{
		OnKilled(info);
		return 0;
	}
	return 1;
}

int CBaseEntity::VPhysicsTakeDamage(const CTakeDamageInfo& info)
{
	int type = info.GetDamageType();
	IPhysicsObject* physics = VPhysicsGetObject();
	if (!type || (type & DMG_NO_PHYSICS_FORCE) || !physics)
		return 1;
	Vector force = info.GetDamageForce();
	// A carried object is pushed as hard as the mass the carrier feels.
	if (physics->GetGameFlags() & PHYSF_PLAYER_HELD)
	{
		if (CBasePlayer* player = UTIL_GetLocalPlayer())
		{
			// Scaling by mass / held mass cancels the real mass: at mass 50 and held mass 10 the
			// force is five times larger, and the object moves as if it weighed 10. A held mass of
			// 0 leaves the force alone.
			float heldMass = player->GetHeldObjectMass(physics);
			if (heldMass != 0.0f)
				force *= physics->GetMass() / heldMass;
		}
	}
	physics->ApplyForceOffset(force, info.GetDamagePosition());
	return 1;
}

void CBaseEntity::DispatchTraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	// Filtering before TraceAttack means a refused hit draws no blood either.
	if (PassesDamageFilter(info))
		TraceAttack(info, direction, trace);
}

void CBaseEntity::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	if (m_takedamage == DAMAGEABLE_NO)
		return;
	// Four units back along the shot, so the blood starts in front of the surface.
	Vector point = trace->endpos - direction * 4.0f;
	// Only gathers the damage; health is untouched here. That is how several pellets can become
	// one hit.
	AddMultiDamage(info, this);
	int colour = BloodColor();
	if (colour != DONT_BLEED)
	{
		UTIL_BleedEffect(point, direction, colour, static_cast<int>(info.GetDamage()));
		TraceBleed(info.GetDamage(), direction, trace, info.GetDamageType());
	}
}

void CBaseEntity::TraceBleed(float damage, const Vector& direction, TraceResult* trace, int damageType)
{
	int colour = BloodColor();
	if (colour == DONT_BLEED || colour == BLOOD_COLOR_MECH || damage == 0.0f)
		return;
	if (!(damageType & (DMG_CRUSH | DMG_BULLET | DMG_SLASH | DMG_BLAST | DMG_CLUB | DMG_BUCKSHOT)))
		return;
	// A body has only so much blood to leave on the walls.
	if (m_lifeState != LIFESTATE_ALIVE)
	{
		if (m_iMaxHealth <= 0)
			return;
		NotifyMaxHealthChange();
		// Each bleeding hit on a body that is no longer alive uses up one point of maximum health,
		// whatever the number of drops. At 0 it leaves no more marks.
		--m_iMaxHealth;
	}
	// Stronger hits spray wider and more often: damage 9 gives one drop, 10 gives two, 25 gives
	// four.
	float noise;
	int count;
	if (damage < 10.0f)
	{
		noise = 0.1f;
		count = 1;
	}
	else if (damage < 25.0f)
	{
		noise = 0.2f;
		count = 2;
	}
	else
	{
		noise = 0.3f;
		count = 4;
	}
	float length = (damageType & DMG_BUCKSHOT) ? 384.0f : 172.0f;
	for (int i = 0; i < count; ++i)
	{
		Vector spray = direction;
		if (enginerandom)
		{
			// The spray is not normalized again, so the noise alters its reach too: along x, 172
			// units can become about 120 to 224.
			spray.x -= enginerandom->RandomFloat(-noise, noise);
			spray.y -= enginerandom->RandomFloat(-noise, noise);
			spray.z -= enginerandom->RandomFloat(-noise, noise);
		}
		TraceResult bleed;
		UTIL_TraceLine(trace->endpos, trace->endpos + spray * length, CONTAINS_SOLID | CONTAINS_WINDOW | CONTAINS_MOVEABLE,
					   this, 0, &bleed);
		// A fraction of 1 means the drop reached nothing that could be marked.
		if (bleed.fraction != 1.0f)
			UTIL_BloodDecal(&bleed, colour);
	}
}

void SpawnBlood(const Vector& position, const Vector& direction, int colour, float damage)
{
	UTIL_BleedEffect(position, direction, colour, static_cast<int>(damage));
}

const char* CBaseEntity::GetDamageDecal(int damageType, int gameMaterial)
{
	if (m_nRenderMode == 4)
		return "";
	if (m_nRenderMode != 0 && gameMaterial == 'G')
		return "BulletProof";
	// An exact comparison: slash damage combined with another type gets the concrete mark.
	return damageType == DMG_SLASH ? "ManhackCut" : "Impact.Concrete";
}

void CBaseEntity::DecalTrace(TraceResult* trace, const char* decalName)
{
	// No engine, no name or an unknown decal all end as a negative index, and nothing is sent.
	int index = engine && decalName ? engine->PrecacheDecal(decalName) : -1;
	if (index < 0)
		return;
	CBroadcastRecipientFilter filter;
	g_pTempEntsSystem->Decal(filter, 0.0f, &trace->endpos, &trace->startpos, trace->GetEntityIndex(), trace->hitbox,
							 index);
}

void CBaseEntity::ImpactTrace(TraceResult* trace, int damageType, const char* customImpactName)
{
	CEffectData data;
	data.m_vOrigin = trace->endpos;
	data.m_vStart = trace->startpos;
	data.m_nSurfaceProp = trace->surface.surfaceProps;
	data.m_nDamageType = damageType;
	data.m_nHitBox = trace->hitbox;
	data.m_nEntIndex = trace->GetEntityIndex();
	data.m_flScale = 1.0f;
	DispatchEffect(customImpactName ? customImpactName : "Impact", data);
}

void CBaseEntity::NotifyPlayerIfPlayer(const QAngle& angles)
{
	if (CBasePlayer* player = ToBasePlayer(this))
		player->ViewPunch(angles);
}

void CBaseEntity::PushPlayerIfPlayer(const Vector& velocity)
{
	if (CBasePlayer* player = ToBasePlayer(this))
		player->VelocityPunch(velocity);
}

void CBaseEntity::EntityText(int line, const char* text, float duration, int r, int g, int b, int a)
{
	if (debugoverlay)
		debugoverlay->AddEntityTextOverlay(entindex(), line, duration, r, g, b, a, text);
}
