/*
 * Fills damage records, sums successive hits on one target, and works out the push that goes with
 * a hit. The constructors and the shorter Set overloads all end in the longest Set, which resets
 * the whole record. AddMultiDamage gathers into the global g_MultiDamage and applies the old sum
 * only when the target changes, so the last batch waits until ApplyMultiDamage is called.
 * GuessDamageForce chooses among the force helpers by damage type, so type and damage must be set
 * before it runs.
 */
#include "shared/gameplay/takedamageinfo.h"

#include <algorithm>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "physics_binding.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/random.h"
#include "shared/gameplay/ammodef.h"

// May be null; CalculateExplosiveDamageForce then leaves out its random variation.
extern IUniformRandomStream* enginerandom;

// Multiplies the result of all three force helpers, so 0 removes their push altogether.
ConVar phys_pushscale("phys_pushscale", "1", FCVAR_REAPPLY_DEFAULT);

DATA_BEGIN_PLAIN(CTakeDamageInfo)
DATA_FIELD(m_vecDamageForce, FIELD_VECTOR)
DATA_FIELD(m_vecDamagePosition, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecReportedPosition, FIELD_POSITION_VECTOR)
DATA_FIELD(m_hInflictor, FIELD_EHANDLE)
DATA_FIELD(m_hAttacker, FIELD_EHANDLE)
DATA_FIELD(m_flDamage, FIELD_FLOAT)
DATA_FIELD(m_flMaxDamage, FIELD_FLOAT)
DATA_FIELD(m_flBaseDamage, FIELD_FLOAT)
DATA_FIELD(m_bitsDamageType, FIELD_INTEGER)
DATA_FIELD(m_iCustomKillType, FIELD_INTEGER)
DATA_FIELD(m_iAmmoType, FIELD_INTEGER)
DATA_END()

DATA_BEGIN_PLAIN_DERIVED(CMultiDamage, CTakeDamageInfo)
DATA_FIELD(m_hTarget, FIELD_EHANDLE)
DATA_END()

CMultiDamage g_MultiDamage;

CTakeDamageInfo::CTakeDamageInfo() = default;

CTakeDamageInfo::CTakeDamageInfo(CSharedEntity* inflictor, CSharedEntity* attacker, float damage, int damageType,
								 int customKillType)
{
	Set(inflictor, attacker, damage, damageType, customKillType);
}

CTakeDamageInfo::CTakeDamageInfo(CSharedEntity* inflictor, CSharedEntity* attacker, const Vector& force,
								 const Vector& position, float damage, int damageType, int customKillType,
								 const Vector* reportedPosition)
{
	Set(inflictor, attacker, force, position, damage, damageType, customKillType, reportedPosition);
}

void CTakeDamageInfo::Set(CSharedEntity* inflictor, CSharedEntity* attacker, float damage, int damageType,
						  int customKillType)
{
	Set(inflictor, attacker, vec3_origin, vec3_origin, vec3_origin, damage, damageType, customKillType);
}

void CTakeDamageInfo::Set(CSharedEntity* inflictor, CSharedEntity* attacker, const Vector& force, const Vector& position,
						  float damage, int damageType, int customKillType, const Vector* reportedPosition)
{
	// A missing reported position is stored as the origin, the same value the short overload
	// gives.
	Set(inflictor, attacker, force, position, reportedPosition ? *reportedPosition : vec3_origin, damage, damageType,
		customKillType);
}

void CTakeDamageInfo::Set(CSharedEntity* inflictor, CSharedEntity* attacker, const Vector& force, const Vector& position,
						  const Vector& reportedPosition, float damage, int damageType, int customKillType)
{
	m_hInflictor = inflictor;
	// Without an attacker the inflictor takes the credit.
	m_hAttacker = attacker ? attacker : inflictor;
	m_iCustomKillType = customKillType;
	m_flDamage = damage;
	m_bitsDamageType = damageType;
	// Base damage and ammo type go back to their "not given" values on every Set, so a caller must
	// assign them afterwards, not before.
	m_flBaseDamage = BASEDAMAGE_NOT_SPECIFIED;
	m_flMaxDamage = damage;
	m_vecDamageForce = force;
	m_vecDamagePosition = position;
	m_vecReportedPosition = reportedPosition;
	m_iAmmoType = -1;
}

CSharedEntity* CTakeDamageInfo::GetInflictor() const { return m_hInflictor.Get(); }
CSharedEntity* CTakeDamageInfo::GetAttacker() const { return m_hAttacker.Get(); }

// --- multi-damage ---------------------------------------------------------------------------------

void CMultiDamage::Init(CSharedEntity* target, CSharedEntity* inflictor, CSharedEntity* attacker, const Vector& force,
						const Vector& position, const Vector& reportedPosition, float damage, int damageType,
						int customKillType)
{
	// Set fills only the inherited part, so the target is stored separately.
	m_hTarget = target;
	Set(inflictor, attacker, force, position, reportedPosition, damage, damageType, customKillType);
}

void ClearMultiDamage()
{
	// The cast limits the assignment to the inherited fields; the target is not among them and is
	// cleared by the next line.
	static_cast<CTakeDamageInfo&>(g_MultiDamage) = CTakeDamageInfo();
	g_MultiDamage.m_hTarget.Term();
}

// Hits of 8 and 5 on one target add up to damage 13 with a maximum of 8. Type bits and forces
// accumulate too, while positions and ammo type are those of the latest hit. Inflictor, attacker
// and kill type stay those of the hit that opened the batch.
void AddMultiDamage(const CTakeDamageInfo& info, CSharedEntity* target)
{
	if (!target)
		return;
	if (target != g_MultiDamage.GetTarget())
	{
		// The previous target's sum must be applied before Init overwrites it.
		ApplyMultiDamage();
		// The batch opens with zero damage and force because the code below adds this first hit as
		// well; passing its figures here would count them twice.
		g_MultiDamage.Init(target, info.GetInflictor(), info.GetAttacker(), vec3_origin, vec3_origin, vec3_origin,
						   0.0f, info.GetDamageType(), info.GetCustomKillType());
	}
	CMultiDamage& sum = g_MultiDamage;
	sum.m_bitsDamageType |= info.m_bitsDamageType;
	sum.m_flDamage += info.m_flDamage;
	sum.m_vecDamageForce += info.m_vecDamageForce;
	sum.m_vecDamagePosition = info.m_vecDamagePosition;
	sum.m_vecReportedPosition = info.m_vecReportedPosition;
	sum.m_flMaxDamage = std::max(sum.m_flMaxDamage, info.m_flDamage);
	sum.m_iAmmoType = info.m_iAmmoType;

	// A pushing kind of damage without a push says its source forgot to compute one.
	if (sum.m_bitsDamageType != 0 && !(sum.m_bitsDamageType & DMG_NO_PHYSICS_FORCE))
	{
		bool noForce = sum.m_vecDamageForce == vec3_origin;
		bool noPosition = sum.m_vecDamagePosition == vec3_origin;
		static int s_warnings = 0;
		// The counter moves only when something is absent, and the first nine such hits are
		// reported; a single hit may print both messages.
		if ((noForce || noPosition) && ++s_warnings < 10)
		{
			if (noForce)
				Warning("AddMultiDamage:  g_MultiDamage.GetDamageForce() == vec3_origin\n");
			if (noPosition)
				Warning("AddMultiDamage:  g_MultiDamage.GetDamagePosition() == vec3_origin\n");
		}
	}
}

// --- force helpers --------------------------------------------------------------------------------

void CalculateBulletDamageForce(CTakeDamageInfo* info, int ammoType, const Vector& bulletDir,
								const Vector& forceOrigin, float scale)
{
	info->SetDamagePosition(forceOrigin);
	// Normalizing a copy makes only the direction count; the strength comes from the ammo type's
	// impulse, not from the damage.
	Vector direction = bulletDir;
	NormalizeVector(direction);
	info->SetDamageForce(direction * (GetAmmoDef()->DamageForce(ammoType) * phys_pushscale.GetFloat() * scale));
}

void CalculateExplosiveDamageForce(CTakeDamageInfo* info, const Vector& forceDir, const Vector& forceOrigin,
								   float scale)
{
	info->SetDamagePosition(forceOrigin);
	Vector direction = forceDir;
	NormalizeVector(direction);
	// 300 per point of ForceDamage, capped from 100 points on: 50 gives 15000, 200 still 30000.
	// The random factor comes after the cap, so the force can reach 34500 before the two scales.
	float force = std::min(info->ForceDamage() * 300.0f, 30000.0f);
	force *= enginerandom ? enginerandom->RandomFloat(0.85f, 1.15f) : 1.0f;
	info->SetDamageForce(direction * (force * phys_pushscale.GetFloat() * scale));
}

void CalculateMeleeDamageForce(CTakeDamageInfo* info, const Vector& forceDir, const Vector& forceOrigin, float scale)
{
	info->SetDamagePosition(forceOrigin);
	Vector direction = forceDir;
	NormalizeVector(direction);
	// The same 300 per point as an explosion, but with no cap and no random factor: 200 points
	// give 60000 before scaling.
	info->SetDamageForce(direction * (info->ForceDamage() * 300.0f * phys_pushscale.GetFloat() * scale));
}

void GuessDamageForce(CTakeDamageInfo* info, const Vector& forceDir, const Vector& forceOrigin, float scale)
{
	// Bullet is tested first, so damage with both bits is pushed as a bullet. The impulse is that
	// of SMG1 whatever ammo type the record holds; a caller that knows the type can call
	// CalculateBulletDamageForce itself.
	if (info->GetDamageType() & DMG_BULLET)
		CalculateBulletDamageForce(info, GetAmmoDef()->Index("SMG1"), forceDir, forceOrigin, scale);
	else if (info->GetDamageType() & DMG_BLAST)
		CalculateExplosiveDamageForce(info, forceDir, forceOrigin, scale);
	else
		CalculateMeleeDamageForce(info, forceDir, forceOrigin, scale);
}
