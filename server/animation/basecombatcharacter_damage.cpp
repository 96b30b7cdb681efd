// What happens to a fighting character when it is hurt and when it dies. Damage
// is taken by life state: the living keep the fractions of every hit so that
// many small hits add up, the dying ignore it, the dead lose whole points only.
#include <cmath>

#include "platform/engine/ivphysics.h"
#include "platform/engine/random.h"
#include "server/animation/basecombatcharacter.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/eventqueue.h"
#include "server/entity/globalstate.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/takedamageinfo.h"
#include "server/player/gamerules.h"

namespace
{
constexpr int DMG_VEHICLE = 0x10;
// Damage the dead still count when a gib would follow.
constexpr int kGibbingDamage = 0x2E1;
// How long after a death the killer hears of it.
constexpr float kKilledNotifyDelay = 0.3f;
}

int CBaseCombatCharacter::OnTakeDamage(const CTakeDamageInfo& info)
{
	if (m_takedamage == DAMAGE_NO)
		return 0;
	switch (m_lifeState)
	{
	case LIFE_ALIVE:
	{
		int result = OnTakeDamage_Alive(info);
		if (m_iHealth <= 0)
		{
			if (IPhysicsObject* physics = VPhysicsGetObject())
				physics->EnableCollisions(false);
			OnKilled(info);
			if (ShouldGib(info))
			{
				if (Event_Gibbed(info))
					return 1;
			}
			else
				Event_Dying();
		}
		return result;
	}
	case LIFE_DYING:
		return OnTakeDamage_Dying(info);
	default:
	{
		int result = OnTakeDamage_Dead(info);
		if (m_iHealth < 1 && (info.GetDamageType() & kGibbingDamage) && ShouldGib(info))
		{
			Event_Gibbed(info);
			return 0;
		}
		return result;
	}
	}
}

int CBaseCombatCharacter::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	Vector direction(0.0f, 0.0f, 0.0f);
	if (CBaseEntity* inflictor = info.GetInflictor())
	{
		direction = inflictor->WorldSpaceCenter() - Vector(0.0f, 0.0f, 10.0f) - WorldSpaceCenter();
		NormalizeVector(direction);
	}
	SetLastAttackDirection(direction);

	if (m_takedamage == DAMAGE_EVENTS_ONLY)
		return 1;

	float whole = std::trunc(info.GetDamage());
	m_flDamageAccumulator += info.GetDamage() - whole;
	if (m_flDamageAccumulator >= 1.0f)
	{
		m_flDamageAccumulator -= 1.0f;
		whole += 1.0f;
	}
	if (whole <= 0.0f)
		return 0;
	SetHealth(m_iHealth - static_cast<int>(whole));
	return 1;
}

int CBaseCombatCharacter::OnTakeDamage_Dead(const CTakeDamageInfo& info)
{
	if (m_takedamage != DAMAGE_EVENTS_ONLY)
		SetHealth(m_iHealth - static_cast<int>(info.GetDamage()));
	return 1;
}

void CBaseCombatCharacter::OnKilled(const CTakeDamageInfo& info)
{
	SetLifeState(LIFE_DYING);
	Vector forceVector = CalcDeathForceVector(info);

	if (CBaseCombatWeapon* weapon = GetActiveWeapon())
	{
		if (IPhysicsObject* physics = VPhysicsGetObject())
		{
			Vector velocity = forceVector * physics->GetInvMass();
			Weapon_Drop(weapon, nullptr, &velocity);
		}
		else
			Weapon_Drop(weapon);
	}
	if (ShouldGib(info))
		return;

	if (CBaseEntity* attacker = info.GetAttacker())
		g_EventQueue.AddEventForEntity(attacker, "KilledNPC", kKilledNotifyDelay, this, this);

	BecomeRagdoll(info, forceVector);
}

bool CBaseCombatCharacter::BecomeRagdoll(const CTakeDamageInfo& info, const Vector& forceVector)
{
	// Server-side ragdolls do not exist yet: where one would replace the body, the
	// body just goes.
	bool singlePlayer = !g_pGameRules || !g_pGameRules->IsMultiplayer();
	if ((info.GetDamageType() & DMG_VEHICLE) && singlePlayer)
	{
		ScheduleRemove();
		return true;
	}
	if (GlobalEntity_GetStateByName("super_phys_gun") == GLOBAL_ON && !IsPlayer())
	{
		ScheduleRemove();
		return true;
	}
	return BecomeRagdollOnClient(forceVector);
}

Vector CBaseCombatCharacter::CalcDeathForceVector(const CTakeDamageInfo& info)
{
	const Vector& force = info.GetDamageForce();
	if (force != vec3_origin || (info.GetDamageType() & DMG_NO_PHYSICS_FORCE))
	{
		if (!(info.GetDamageType() & DMG_BLAST))
			return force;
		float factor = enginerandom ? enginerandom->RandomFloat(0.85f, 1.15f) : 1.0f;
		Vector scaled(force.x * factor, force.y * factor, force.z * (force.z > 0.0f ? 1.15f : factor));
		return scaled;
	}
	return vec3_origin;
}
