#pragma once
// The damage record: one description of a hit, handed to the damage entry
// points. Until the damage services land it carries its fields, their defaults
// and the skill rescaling; the force helpers and the multi-damage accumulator
// come with them.
#include <cstdint>

#include "brodel1/math/vector.h"
#include "server/entity/ehandle.h"

class CBaseEntity;

// The base damage's "not specified" value: the largest float.
constexpr float BASEDAMAGE_NOT_SPECIFIED = 3.4028235e38f;

class CTakeDamageInfo
{
public:
	CTakeDamageInfo();
	CTakeDamageInfo(CBaseEntity* inflictor, CBaseEntity* attacker, float damage, int damageType,
					int customKillType = 0);
	CTakeDamageInfo(CBaseEntity* inflictor, CBaseEntity* attacker, const Vector& force, const Vector& position,
					float damage, int damageType, int customKillType = 0, const Vector* reportedPosition = nullptr);

	void Set(CBaseEntity* inflictor, CBaseEntity* attacker, const Vector& force, const Vector& position,
			 const Vector& reportedPosition, float damage, int damageType, int customKillType);

	CBaseEntity* GetInflictor() const;
	CBaseEntity* GetAttacker() const;
	float GetDamage() const { return m_flDamage; }
	void SetDamage(float damage) { m_flDamage = damage; }
	float GetMaxDamage() const { return m_flMaxDamage; }
	void SetMaxDamage(float damage) { m_flMaxDamage = damage; }
	float GetBaseDamage() const { return m_flBaseDamage; }
	bool BaseDamageIsValid() const { return m_flBaseDamage != BASEDAMAGE_NOT_SPECIFIED; }
	int GetDamageType() const { return m_bitsDamageType; }
	const Vector& GetReportedPosition() const { return m_vecReportedPosition; }
	void SetReportedPosition(const Vector& position) { m_vecReportedPosition = position; }
	int GetAmmoType() const { return m_iAmmoType; }

	void KeepDamageAsBase() { m_flBaseDamage = m_flDamage; }
	// Keeps the damage as the base, then lets the rules rescale what a player inflicts or takes.
	void ApplySkillToInflictedDamage();
	void ApplySkillToTakenDamage();

	Vector m_vecDamageForce;
	Vector m_vecDamagePosition;
	Vector m_vecReportedPosition;
	EHANDLE m_hInflictor;
	EHANDLE m_hAttacker;
	float m_flDamage = 0.0f;
	float m_flMaxDamage = 0.0f;
	float m_flBaseDamage = BASEDAMAGE_NOT_SPECIFIED;
	int32_t m_bitsDamageType = 0;
	int32_t m_iCustomKillType = 0;
	int32_t m_iAmmoType = -1;
};
