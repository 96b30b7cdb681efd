/*
 * Fills damage records and adjusts their damage for skill. The constructors with arguments go
 * through Set, which also resets ammo type and base damage, so a used record can be filled again.
 * The two skill methods store the current damage as the base, then let the game rules adjust it.
 */
#include "server/entry/takedamageinfo.h"

#include "server/entity/baseentity.h"
#include "server/player/gamerules.h"

CTakeDamageInfo::CTakeDamageInfo() = default;

CTakeDamageInfo::CTakeDamageInfo(CBaseEntity* inflictor, CBaseEntity* attacker, float damage, int damageType,
								 int customKillType)
{
	Set(inflictor, attacker, vec3_origin, vec3_origin, vec3_origin, damage, damageType, customKillType);
}

CTakeDamageInfo::CTakeDamageInfo(CBaseEntity* inflictor, CBaseEntity* attacker, const Vector& force,
								 const Vector& position, float damage, int damageType, int customKillType,
								 const Vector* reportedPosition)
{
	Set(inflictor, attacker, force, position, reportedPosition ? *reportedPosition : vec3_origin, damage, damageType,
		customKillType);
}

void CTakeDamageInfo::Set(CBaseEntity* inflictor, CBaseEntity* attacker, const Vector& force, const Vector& position,
						  const Vector& reportedPosition, float damage, int damageType, int customKillType)
{
	m_hInflictor = inflictor;
	// Without an attacker the inflictor takes the credit.
	m_hAttacker = attacker ? attacker : inflictor;
	m_iCustomKillType = customKillType;
	m_flDamage = damage;
	m_bitsDamageType = damageType;
	m_flBaseDamage = BASEDAMAGE_NOT_SPECIFIED;
	// Starts as this one hit's damage: Set with 25 gives a maximum of 25.
	m_flMaxDamage = damage;
	m_vecDamageForce = force;
	m_vecDamagePosition = position;
	m_vecReportedPosition = reportedPosition;
	m_iAmmoType = -1;
}

CBaseEntity* CTakeDamageInfo::GetInflictor() const { return m_hInflictor.Get(); }
CBaseEntity* CTakeDamageInfo::GetAttacker() const { return m_hAttacker.Get(); }

void CTakeDamageInfo::ApplySkillToInflictedDamage()
{
	// Taken before the adjustment: 10 damage leaves a base of 10 whatever the rules return.
	m_flBaseDamage = m_flDamage;
	if (g_pGameRules)
		m_flDamage = g_pGameRules->AdjustPlayerDamageInflicted(m_flDamage);
}

void CTakeDamageInfo::ApplySkillToTakenDamage()
{
	m_flBaseDamage = m_flDamage;
	// Here the rules receive the whole record, not just the amount.
	if (g_pGameRules)
		g_pGameRules->AdjustPlayerDamageTaken(this);
}
