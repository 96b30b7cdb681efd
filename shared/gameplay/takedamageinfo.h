#pragma once
// The damage record: one description of a hit, handed to the damage entry
// point (the entity's TakeDamage), the helpers that compute the push of a hit,
// and the multi-damage accumulator that sums the many small hits of one shot
// on one target (the pellets of a shotgun blast) into one damage call. Both
// libraries compile it, each naming its own entity class and handle through
// physics_types_binding.h; what a summed hit does to its target is each
// library's own (ApplyMultiDamage).
#include <cstdint>

#include "brodel1/math/vector.h"
#include "shared/entity/datadesc.h"
#include "physics_types_binding.h"

// The base damage's "not specified" value: the largest float.
constexpr float BASEDAMAGE_NOT_SPECIFIED = 3.4028235e38f;

// A damage amount as whole points for the int counters: the fraction is dropped, a non-number counts as 0 and
// an amount beyond an int's range stops at its end (converting it as it stands is undefined).
inline int DamageAsInt(float damage)
{
	if (!(damage == damage))
		return 0;
	if (damage >= 2147483648.0f)
		return INT32_MAX;
	if (damage <= -2147483648.0f)
		return INT32_MIN;
	return static_cast<int>(damage);
}

// Damage-type bits the damage code reads.
enum : int32_t
{
	DMG_GENERIC = 0,
	DMG_CRUSH = 0x1,
	DMG_BULLET = 0x2,
	DMG_SLASH = 0x4,
	DMG_BURN = 0x8,
	DMG_FALL = 0x20,
	DMG_BLAST = 0x40,
	DMG_CLUB = 0x80,
	DMG_NEVERGIB = 0x1000,
	DMG_ALWAYSGIB = 0x2000,
	DMG_BUCKSHOT = 0x2000000,
	DMG_DISSOLVE = 0x4000000,
	// Kinds of damage that carry no push (and need no force or position).
	DMG_NO_PHYSICS_FORCE = 0x01BFC829,
};

class CTakeDamageInfo
{
public:
	DATA_DECLARE_PLAIN();

	CTakeDamageInfo();
	CTakeDamageInfo(CSharedEntity* inflictor, CSharedEntity* attacker, float damage, int damageType,
					int customKillType = 0);
	CTakeDamageInfo(CSharedEntity* inflictor, CSharedEntity* attacker, const Vector& force, const Vector& position,
					float damage, int damageType, int customKillType = 0, const Vector* reportedPosition = nullptr);

	void Set(CSharedEntity* inflictor, CSharedEntity* attacker, float damage, int damageType, int customKillType = 0);
	void Set(CSharedEntity* inflictor, CSharedEntity* attacker, const Vector& force, const Vector& position, float damage,
			 int damageType, int customKillType = 0, const Vector* reportedPosition = nullptr);
	void Set(CSharedEntity* inflictor, CSharedEntity* attacker, const Vector& force, const Vector& position,
			 const Vector& reportedPosition, float damage, int damageType, int customKillType);

	CSharedEntity* GetInflictor() const;
	CSharedEntity* GetAttacker() const;
	float GetDamage() const { return m_flDamage; }
	void SetDamage(float damage) { m_flDamage = damage; }
	void ScaleDamage(float scale) { m_flDamage *= scale; }
	float GetMaxDamage() const { return m_flMaxDamage; }
	void SetMaxDamage(float damage) { m_flMaxDamage = damage; }
	float GetBaseDamage() const { return m_flBaseDamage; }
	bool BaseDamageIsValid() const { return m_flBaseDamage != BASEDAMAGE_NOT_SPECIFIED; }
	int GetDamageType() const { return m_bitsDamageType; }
	void SetDamageType(int bits) { m_bitsDamageType = bits; }
	void AddDamageType(int bits) { m_bitsDamageType |= bits; }
	const Vector& GetDamageForce() const { return m_vecDamageForce; }
	void SetDamageForce(const Vector& force) { m_vecDamageForce = force; }
	void ScaleDamageForce(float scale) { m_vecDamageForce *= scale; }
	const Vector& GetDamagePosition() const { return m_vecDamagePosition; }
	void SetDamagePosition(const Vector& position) { m_vecDamagePosition = position; }
	const Vector& GetReportedPosition() const { return m_vecReportedPosition; }
	void SetReportedPosition(const Vector& position) { m_vecReportedPosition = position; }
	int GetAmmoType() const { return m_iAmmoType; }
	void SetAmmoType(int ammoType) { m_iAmmoType = ammoType; }
	int GetCustomKillType() const { return m_iCustomKillType; }

	void KeepDamageAsBase() { m_flBaseDamage = m_flDamage; }
	// Keeps the damage as the base, then lets the rules rescale what a player inflicts or takes.
	void ApplySkillToInflictedDamage();
	void ApplySkillToTakenDamage();
	// The base damage when specified, else the damage: what the push of a hit grows with.
	float ForceDamage() const { return BaseDamageIsValid() ? m_flBaseDamage : m_flDamage; }

	Vector m_vecDamageForce;
	Vector m_vecDamagePosition;
	Vector m_vecReportedPosition;
	CSharedHandle m_hInflictor;
	CSharedHandle m_hAttacker;
	float m_flDamage = 0.0f;
	float m_flMaxDamage = 0.0f;
	float m_flBaseDamage = BASEDAMAGE_NOT_SPECIFIED;
	int32_t m_bitsDamageType = 0;
	int32_t m_iCustomKillType = 0;
	int32_t m_iAmmoType = -1;
};

// The record of a shot in progress plus the one target it is collecting hits on.
class CMultiDamage : public CTakeDamageInfo
{
public:
	DATA_DECLARE_PLAIN();

	CMultiDamage() = default;
	void Init(CSharedEntity* target, CSharedEntity* inflictor, CSharedEntity* attacker, const Vector& force,
			  const Vector& position, const Vector& reportedPosition, float damage, int damageType,
			  int customKillType);
	CSharedEntity* GetTarget() const { return m_hTarget.Get(); }
	void SetTarget(CSharedEntity* target) { m_hTarget = target; }

	CSharedHandle m_hTarget;
};

extern CMultiDamage g_MultiDamage;

// Back to the defaults with no target.
void ClearMultiDamage();
// Adds a hit on target; a new target first applies the sum collected so far.
void AddMultiDamage(const CTakeDamageInfo& info, CSharedEntity* target);
// The server hands the sum to the target (its effects reach the attacking player's own client too),
// then clears. The client applies no damage: it clears the sum when its target still exists.
void ApplyMultiDamage();

// Push helpers: each sets the damage position to forceOrigin and the force
// along the normalised direction, scaled by "phys_pushscale" and scale.
void CalculateBulletDamageForce(CTakeDamageInfo* info, int ammoType, const Vector& bulletDir,
								const Vector& forceOrigin, float scale = 1.0f);
void CalculateExplosiveDamageForce(CTakeDamageInfo* info, const Vector& forceDir, const Vector& forceOrigin,
								   float scale = 1.0f);
void CalculateMeleeDamageForce(CTakeDamageInfo* info, const Vector& forceDir, const Vector& forceOrigin,
							   float scale = 1.0f);
// Bullet pushes for bullet damage (as "SMG1" ammunition), explosive ones for blasts, melee ones otherwise.
void GuessDamageForce(CTakeDamageInfo* info, const Vector& forceDir, const Vector& forceOrigin, float scale = 1.0f);
inline float ImpulseForSpeed(float mass, float speed) { return mass * speed; }
