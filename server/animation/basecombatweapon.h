#pragma once
// The base of every weapon: an animated entity that lies in the world until a
// combat character takes it, then follows its owner. This is the least weapon
// the combat character needs: no clips, no ammunition types, no weight; being
// equipped and dropped only attaches it to and detaches it from its owner, and
// holstering and deploying are always accepted.
#include "server/ai/activities.h"
#include "server/animation/baseanimating.h"

class CBaseCombatCharacter;

// One entry of a weapon's activity table: what a character's activity becomes with this weapon.
struct acttable_t
{
	int baseAct;
	int weaponAct;
	bool required; // the character's model must have a sequence for weaponAct
};

class CBaseCombatWeapon : public CBaseAnimating
{
public:
	DECLARE_CLASS(CBaseCombatWeapon, CBaseAnimating);
	DECLARE_DATADESC();

	CBaseCombatWeapon();

	// --- its own virtual operations ----------------------------------------------------------------
	virtual int GetSubType() { return m_iSubType; }
	virtual void SetSubType(int subType) { m_iSubType = subType; }
	virtual void Equip(CBaseCombatCharacter* owner);
	virtual void Drop(const Vector& velocity);
	virtual bool HasAnyAmmo();
	virtual bool CanHolster() { return true; }
	virtual bool CanDeploy() { return true; }
	virtual bool Deploy();
	virtual bool Holster(CBaseCombatWeapon* switchingTo = nullptr);
	virtual void SetWeaponVisible(bool visible);
	virtual bool IsWeaponVisible();
	virtual int GetMaxClip1() const { return -1; }
	virtual int GetMaxClip2() const { return -1; }
	virtual int GetDefaultClip1() const { return GetMaxClip1(); }
	virtual int GetDefaultClip2() const { return GetMaxClip2(); }
	virtual bool UsesClipsForAmmo1() const { return GetMaxClip1() != -1; }
	virtual bool UsesClipsForAmmo2() const { return GetMaxClip2() != -1; }
	virtual int GetWeight() const { return 0; }
	virtual int GetSlot() const { return 0; }
	virtual int GetPrimaryAmmoType() const { return m_iPrimaryAmmoType; }
	virtual int GetSecondaryAmmoType() const { return m_iSecondaryAmmoType; }
	// The first table entry for the activity gives the weapon's one (and sets required); else the activity.
	virtual int ActivityOverride(int baseAct, bool* required);
	virtual const acttable_t* ActivityList() { return nullptr; }
	virtual int ActivityListCount() { return 0; }
	// Removes the weapon a moment from now.
	virtual void Kill();
	// The NPC capability bits the weapon brings.
	virtual int CapabilitiesGet() { return 0; }

	// --- owner and lock -------------------------------------------------------------------------------
	CBaseCombatCharacter* GetOwner() const;
	void SetOwner(CBaseCombatCharacter* owner);
	void Lock(float seconds, CBaseEntity* locker);
	bool IsLocked(CBaseEntity* asker) const;
	void SetRemoveable(bool removeable) { m_bRemoveable = removeable; }
	bool IsRemoveable() const { return m_bRemoveable; }

	EHANDLE m_hOwner;
	int32_t m_iState = 0;
	int32_t m_iPrimaryAmmoType = -1;
	int32_t m_iSecondaryAmmoType = -1;
	int32_t m_iClip1 = -1;
	int32_t m_iClip2 = -1;
	float m_fMinRange1 = 65.0f;
	float m_fMinRange2 = 65.0f;
	float m_fMaxRange1 = 1024.0f;
	float m_fMaxRange2 = 1024.0f;
	int32_t m_iPrimaryAmmoCount = 0;
	int32_t m_iSecondaryAmmoCount = 0;
	int32_t m_nViewModelIndex = 0;
	int32_t m_iSubType = 0;
	bool m_bRemoveable = false;
	float m_flUnlockTime = 0.0f;
	EHANDLE m_hLocker;
};
