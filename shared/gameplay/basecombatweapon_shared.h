#pragma once
// What the weapon classes of both libraries declare alike: the carried states,
// the activity-table row, the proficiency numbers, and the operations of the
// item frames, firing, reloading and the weapon script. Each library's weapon
// class spells its operations out with the macros below, inside its own body and
// in its own slot order, so that a changed operation is written once; the bodies
// that differ stay in the library's own files.

// The reload key's bit in a command's buttons, which the weapons' item frames read.
constexpr int WEAPON_BUTTON_RELOAD = 0x2000;

// Weapon states (m_iState).
enum : int
{
	WEAPON_NOT_CARRIED = 0,
	WEAPON_IS_CARRIED_BY_PLAYER = 1,
	WEAPON_IS_ACTIVE = 2,
	WEAPON_IS_ONTARGET = 64,
};

// One row of a weapon's activity table: what a character shows for baseAct while holding it.
struct acttable_t
{
	int baseAct;
	int weaponAct;
	bool required; // the character's model must have a sequence for weaponAct
};

// Spread scale and bias at one proficiency level.
struct ProficiencySpread
{
	float spreadscale;
	float bias;
};

// Each library's weapon class spells its operations out with the groups below, in the order of its own
// slots; OwnerClass is the library's combat character, WeaponClass its weapon.
#define QV_COMBAT_WEAPON_IDENTITY(OwnerClass)                                                                         \
	virtual bool IsPredicted() const { return false; }                                                                   \
	virtual int GetSubType() { return m_iSubType; }                                                                      \
	virtual void SetSubType(int subType) { m_iSubType = subType; }                                                       \
	virtual void Equip(OwnerClass* owner);

#define QV_COMBAT_WEAPON_SELECTION                                                                                    \
	virtual bool CanBeSelected() { return VisibleInWeaponSelection() && HasAmmo(); }                                     \
	virtual bool VisibleInWeaponSelection() { return true; }                                                             \
	virtual bool HasAmmo();

#define QV_COMBAT_WEAPON_VIEW_MODEL_INDEX                                                                             \
	virtual void SetViewModelIndex(int index) { NetworkSet(m_nViewModelIndex, index); }

// Deploying and holstering, view-model animation and the idle time.
#define QV_COMBAT_WEAPON_ANIMATION(WeaponClass)                                                                       \
	virtual bool SendWeaponAnim(int activity);                                                                           \
	virtual void SendViewModelAnim(int sequence);                                                                        \
	virtual void SetViewModel();                                                                                         \
	virtual bool HasWeaponIdleTimeElapsed();                                                                             \
	virtual void SetWeaponIdleTime(float time) { NetworkSet(m_flTimeWeaponIdle, time); }                                 \
	virtual float GetWeaponIdleTime() { return m_flTimeWeaponIdle; }                                                     \
	virtual bool HasAnyAmmo();                                                                                           \
	virtual bool HasPrimaryAmmo();                                                                                       \
	virtual bool HasSecondaryAmmo();                                                                                     \
	virtual bool CanHolster() { return true; }                                                                           \
	virtual bool DefaultDeploy(const char* viewModel, const char* worldModel, int activity, const char* animPrefix);     \
	virtual bool CanDeploy() { return true; }                                                                            \
	virtual bool Deploy();                                                                                               \
	virtual bool Holster(WeaponClass* switchingTo = nullptr);                                                            \
	virtual WeaponClass* GetLastWeapon() { return this; }                                                                \
	virtual void SetWeaponVisible(bool visible);                                                                         \
	virtual bool IsWeaponVisible();                                                                                      \
	virtual bool ReloadOrSwitchWeapons();                                                                                \
	virtual void MaintainIdealActivity();

// Before the player's command is run, once the owner may attack.
#define QV_COMBAT_WEAPON_PRE_FRAME                                                                                    \
	virtual void ItemPreFrame() {}

// The item frames the owning player runs every command and the end of a reload.
#define QV_COMBAT_WEAPON_FRAMES                                                                                       \
	virtual void ItemPostFrame();                                                                                        \
	virtual void ItemBusyFrame() {}                                                                                      \
	/* Every frame for each carried weapon that is not the active one. */                                                \
	virtual void ItemHolsterFrame() {}                                                                                   \
	virtual void WeaponIdle();                                                                                           \
	virtual void HandleFireOnEmpty();                                                                                    \
	virtual void CheckReload();                                                                                          \
	virtual void FinishReload();                                                                                         \
	/* Tops each clip the weapon uses up from the owner's reserve of its ammunition, without animation. */               \
	void FillClipsFromReserve();

#define QV_COMBAT_WEAPON_RELOAD                                                                                       \
	virtual bool Reload();

#define QV_COMBAT_WEAPON_DEFAULT_RELOAD                                                                               \
	virtual bool DefaultReload(int clipSize1, int clipSize2, int activity);                                              \
	/* What the library shows and plays when a reload starts (the weapon's animation among it). */                       \
	void StartReloadShow(int activity);

#define QV_COMBAT_WEAPON_ATTACKS                                                                                      \
	virtual void PrimaryAttack();                                                                                        \
	virtual void SecondaryAttack() {}

#define QV_COMBAT_WEAPON_ANIM_SPEED                                                                                   \
	virtual float GetDefaultAnimSpeed() { return 1.0f; }

// Shots, bursts and spread. The base spread is a fifteen-degree cone.
#define QV_COMBAT_WEAPON_SPREAD_AND_BURSTS                                                                            \
	virtual Vector GetBulletSpreadForProficiency(int) { return GetBulletSpread(); }                                      \
	virtual Vector GetBulletSpread() { return Vector(0.13053f, 0.13053f, 0.13053f); }                                    \
	virtual float GetSpreadBias(int) { return 1.0f; }                                                                    \
	virtual float GetFireRate() { return 0.0f; }                                                                         \
	virtual int GetMinBurst() { return 1; }                                                                              \
	virtual int GetMaxBurst() { return 1; }                                                                              \
	virtual float GetMinRestTime() { return 0.3f; }                                                                      \
	virtual float GetMaxRestTime() { return 0.6f; }                                                                      \
	virtual int GetRandomBurst();

#define QV_COMBAT_WEAPON_SOUNDS                                                                                       \
	virtual void WeaponSound(int soundType, float soundTime = 0.0f);                                                     \
	virtual void StopWeaponSound(int soundType);

#define QV_COMBAT_WEAPON_PROFICIENCY                                                                                  \
	virtual const ProficiencySpread* GetProficiencyValues();

#define QV_COMBAT_WEAPON_VIEW_KICK                                                                                    \
	virtual void AddViewKick() {}

#define QV_COMBAT_WEAPON_PANELS                                                                                       \
	virtual void GetControlPanelInfo(int, const char*& name) { name = nullptr; }                                         \
	virtual void GetControlPanelClassName(int, const char*& name) { name = "panex_screen"; }

// What the weapon script gives.
#define QV_COMBAT_WEAPON_SCRIPT_VALUES                                                                                \
	virtual const char* GetViewModel(int viewModelIndex = 0) const;                                                      \
	virtual const char* GetWorldModel() const;                                                                           \
	virtual const char* GetAnimPrefix() const;                                                                           \
	virtual int GetMaxClip1() const;                                                                                     \
	virtual int GetMaxClip2() const;                                                                                     \
	virtual int GetDefaultClip1() const;                                                                                 \
	virtual int GetDefaultClip2() const;                                                                                 \
	virtual int GetWeight() const;                                                                                       \
	virtual bool AllowsAutoSwitchTo() const;                                                                             \
	virtual bool AllowsAutoSwitchFrom() const;                                                                           \
	virtual int GetWeaponFlags() const;                                                                                  \
	virtual int GetSlot() const;                                                                                         \
	virtual int GetPosition() const;                                                                                     \
	virtual const char* GetPrintName() const;                                                                            \
	virtual const char* GetShootSound(int soundType) const;                                                              \
	virtual bool UsesClipsForAmmo1() const { return GetMaxClip1() != -1; }                                               \
	virtual bool UsesClipsForAmmo2() const { return GetMaxClip2() != -1; }                                               \
	bool UsesPrimaryAmmo() const { return m_iPrimaryAmmoType >= 0; }                                                     \
	bool UsesSecondaryAmmo() const { return m_iSecondaryAmmoType >= 0; }

// The weapon's activity table: the first row for an activity gives the weapon's own (and sets
// required); else the activity itself.
#define QV_COMBAT_WEAPON_ACTIVITY_TABLE                                                                               \
	virtual int ActivityOverride(int baseAct, bool* required);                                                           \
	virtual const acttable_t* ActivityList() { return nullptr; }                                                         \
	virtual int ActivityListCount() { return 0; }

// The groups in one run, as the client's weapon lists them.
#define QV_COMBAT_WEAPON_ITEM_FRAMES(WeaponClass, OwnerClass)                                                         \
	QV_COMBAT_WEAPON_IDENTITY(OwnerClass)                                                                                \
	QV_COMBAT_WEAPON_SELECTION                                                                                           \
	QV_COMBAT_WEAPON_VIEW_MODEL_INDEX                                                                                    \
	QV_COMBAT_WEAPON_ANIMATION(WeaponClass)                                                                              \
	QV_COMBAT_WEAPON_PRE_FRAME                                                                                           \
	QV_COMBAT_WEAPON_FRAMES                                                                                              \
	QV_COMBAT_WEAPON_RELOAD                                                                                              \
	QV_COMBAT_WEAPON_DEFAULT_RELOAD                                                                                      \
	QV_COMBAT_WEAPON_ATTACKS

#define QV_COMBAT_WEAPON_SHOTS                                                                                        \
	QV_COMBAT_WEAPON_ANIM_SPEED                                                                                          \
	QV_COMBAT_WEAPON_SPREAD_AND_BURSTS                                                                                   \
	QV_COMBAT_WEAPON_PROFICIENCY                                                                                         \
	QV_COMBAT_WEAPON_SOUNDS                                                                                              \
	QV_COMBAT_WEAPON_VIEW_KICK                                                                                           \
	QV_COMBAT_WEAPON_PANELS

#define QV_COMBAT_WEAPON_SCRIPT_ACCESSORS                                                                             \
	QV_COMBAT_WEAPON_SCRIPT_VALUES                                                                                       \
	QV_COMBAT_WEAPON_ACTIVITY_TABLE

// A new weapon's clips at spawn: full clips for a weapon that uses them, else the
// default count kept apart until someone takes the weapon (the clip then reads -1).
template <class Weapon>
void SetSpawnClips(Weapon& weapon)
{
	if (weapon.UsesClipsForAmmo1())
		weapon.NetworkSet(weapon.m_iClip1, weapon.GetDefaultClip1());
	else
	{
		weapon.m_iPrimaryAmmoCount = weapon.GetDefaultClip1();
		weapon.NetworkSet(weapon.m_iClip1, -1);
	}
	if (weapon.UsesClipsForAmmo2())
		weapon.NetworkSet(weapon.m_iClip2, weapon.GetDefaultClip2());
	else
	{
		weapon.m_iSecondaryAmmoCount = weapon.GetDefaultClip2();
		weapon.NetworkSet(weapon.m_iClip2, -1);
	}
}
