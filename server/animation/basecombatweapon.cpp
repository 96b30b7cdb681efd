#include "server/animation/basecombatweapon.h"

#include "platform/engine/globalvars.h"
#include "server/animation/basecombatcharacter.h"
#include "server/entity/entitytypes.h"
#include "server/entry/engine_interfaces.h"

BEGIN_DATADESC(CBaseCombatWeapon)
DEFINE_FIELD(m_hOwner, FIELD_EHANDLE)
DEFINE_FIELD(m_iState, FIELD_INTEGER)
DEFINE_FIELD(m_iPrimaryAmmoType, FIELD_INTEGER)
DEFINE_FIELD(m_iSecondaryAmmoType, FIELD_INTEGER)
DEFINE_FIELD(m_iClip1, FIELD_INTEGER)
DEFINE_FIELD(m_iClip2, FIELD_INTEGER)
DEFINE_FIELD(m_fMinRange1, FIELD_FLOAT)
DEFINE_FIELD(m_fMinRange2, FIELD_FLOAT)
DEFINE_FIELD(m_fMaxRange1, FIELD_FLOAT)
DEFINE_FIELD(m_fMaxRange2, FIELD_FLOAT)
DEFINE_FIELD(m_iPrimaryAmmoCount, FIELD_INTEGER)
DEFINE_FIELD(m_iSecondaryAmmoCount, FIELD_INTEGER)
DEFINE_FIELD(m_nViewModelIndex, FIELD_INTEGER)
DEFINE_FIELD(m_iSubType, FIELD_INTEGER)
DEFINE_FIELD(m_bRemoveable, FIELD_BOOLEAN)
DEFINE_FIELD(m_flUnlockTime, FIELD_TIME)
DEFINE_FIELD(m_hLocker, FIELD_EHANDLE)
END_DATADESC()

namespace
{
float Now() { return gpGlobals ? gpGlobals->curtime : 0.0f; }
} // namespace

CBaseCombatWeapon::CBaseCombatWeapon() = default;

void CBaseCombatWeapon::Equip(CBaseCombatCharacter* owner)
{
	SetAbsVelocity(vec3_origin);
	RemoveSolidFlags(FSOLID_TRIGGER);
	FollowEntity(owner);
	SetOwner(owner);
	SetOwnerEntity(owner);
	SetTouch(nullptr);
	SetThink(nullptr);
}

void CBaseCombatWeapon::Drop(const Vector& velocity)
{
	m_bRemoveable = true;
	StopFollowingEntity();
	SetMoveType(MOVETYPE_FLYGRAVITY);
	m_iState = 0;
	RemoveEffects(EF_NODRAW);
	SetGroundEntity(nullptr);
	SetAbsVelocity(velocity);
	SetOwnerEntity(nullptr);
	SetOwner(nullptr);
}

bool CBaseCombatWeapon::HasAnyAmmo()
{
	if (m_iPrimaryAmmoType < 0 && m_iSecondaryAmmoType < 0)
		return true;
	CBaseCombatCharacter* owner = GetOwner();
	auto has = [&](bool clips, int clip, int type, int stored)
	{
		if (clips && clip > 0)
			return true;
		return owner ? owner->GetAmmoCount(type) > 0 : stored > 0;
	};
	return has(UsesClipsForAmmo1(), m_iClip1, m_iPrimaryAmmoType, m_iPrimaryAmmoCount) ||
		   has(UsesClipsForAmmo2(), m_iClip2, m_iSecondaryAmmoType, m_iSecondaryAmmoCount);
}

bool CBaseCombatWeapon::Deploy()
{
	SetWeaponVisible(true);
	return true;
}

bool CBaseCombatWeapon::Holster(CBaseCombatWeapon*)
{
	SetWeaponVisible(false);
	return true;
}

void CBaseCombatWeapon::SetWeaponVisible(bool visible)
{
	if (visible)
		RemoveEffects(EF_NODRAW);
	else
		AddEffects(EF_NODRAW);
}

bool CBaseCombatWeapon::IsWeaponVisible() { return !IsEffectActive(EF_NODRAW); }

int CBaseCombatWeapon::ActivityOverride(int baseAct, bool* required)
{
	const acttable_t* table = ActivityList();
	for (int i = 0; i < ActivityListCount(); ++i)
	{
		if (table[i].baseAct == baseAct)
		{
			if (required)
				*required = table[i].required;
			return table[i].weaponAct;
		}
	}
	return baseAct;
}

void CBaseCombatWeapon::Kill()
{
	SetTouch(nullptr);
	SetThink(&CBaseEntity::SUB_Remove);
	SetNextThink(Now() + 0.1f);
}

CBaseCombatCharacter* CBaseCombatWeapon::GetOwner() const
{
	CBaseEntity* owner = m_hOwner.Get();
	return owner ? owner->GetCombatCharacter() : nullptr;
}

void CBaseCombatWeapon::SetOwner(CBaseCombatCharacter* owner)
{
	m_hOwner = owner;
	NetworkStateChanged();
	UpdateTransmitState();
}

void CBaseCombatWeapon::Lock(float seconds, CBaseEntity* locker)
{
	m_flUnlockTime = Now() + seconds;
	m_hLocker = locker;
}

bool CBaseCombatWeapon::IsLocked(CBaseEntity* asker) const
{
	return Now() < m_flUnlockTime && asker != m_hLocker.Get();
}
