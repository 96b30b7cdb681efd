#pragma once
// The base of every weapon: an animated entity that lies in the world until a
// combat character takes it, then follows its owner's hand and is driven by the
// owner: by the player's item frames or by an NPC acting as its operator. Its
// per-weapon numbers come from the class's weapon script, looked up at precache.
// World life, equipping and the script accessors are in basecombatweapon.cpp;
// firing, reloading and animation in server/weapons/basecombatweapon_fire.cpp.
#include "server/animation/baseanimating.h"
#include "server/entity/entityoutput.h"
#include "shared/gameplay/basecombatweapon_shared.h"
#include "shared/gameplay/weapon_parse.h"
#include "shared/animation/activities.h"

class CBaseCombatCharacter;
class CBasePlayer;
struct animevent_t;

class CBaseViewModel;
class IPhysicsConstraint;

// Spawn flags of a weapon.
enum : int
{
	SF_WEAPON_START_CONSTRAINED = 0x1,
	SF_WEAPON_NO_PLAYER_PICKUP = 0x2,
	SF_WEAPON_NO_RESPAWN = 0x40000000, // also: dropped by a character
};

// The sprites the effects code draws with, precached once a level for all weapons.
extern int g_sModelIndexFireball;
extern int g_sModelIndexWExplosion;
extern int g_sModelIndexSmoke;
extern int g_sModelIndexBubbles;
extern int g_sModelIndexBloodDrop;
extern int g_sModelIndexBloodSpray;
extern int g_sModelIndexLaser;
extern int g_sModelIndexLaserDot;
extern const char* const g_pModelNameLaser;
// The smoke sprite of UTIL_Smoke.
extern const char* const g_pModelNameSmoke;
// The shared weapon resources; the world's precache calls it.
void PrecacheCommonWeaponEffects();

class CBaseCombatWeapon : public CBaseAnimating
{
public:
	QV_CLASS(CBaseCombatWeapon, CBaseAnimating);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CBaseCombatWeapon();
	~CBaseCombatWeapon() override;
	// The next think tick travels to the owner's client with the active weapon's data.
	void NotifyNetworkStateChange() override { NetworkStateChanged(); }

	// --- CBaseEntity operations ----------------------------------------------------------------
	int UpdateTransmitState() override;
	// The fields a predicting client keeps for the weapon.
	datadesc_t* GetPredictionDescMap() override;
	void Spawn() override;
	void Precache() override;
	int ObjectCaps() override;
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;
	void MakeTracer(const Vector& source, const TraceResult& trace, int tracerType) override;

	// --- its own virtual operations, in slot order ------------------------------------------------
	QV_COMBAT_WEAPON_IDENTITY(CBaseCombatCharacter)
	virtual void Drop(const Vector& velocity);
	virtual void UpdateActiveState(CBaseCombatCharacter* owner);
	// Hooks no weapon overrides and nothing asks.
	virtual bool TrueQuery() { return true; }
	QV_COMBAT_WEAPON_SELECTION
	virtual void SetPickupTouch();
	virtual void DefaultTouch(CBaseEntity* other);
	QV_COMBAT_WEAPON_VIEW_MODEL_INDEX
	// Animation, the item frames, reloading and attacks (shared/gameplay/basecombatweapon_fire.cpp).
	QV_COMBAT_WEAPON_ANIMATION(CBaseCombatWeapon)
	QV_COMBAT_WEAPON_FRAMES
	virtual void AbortReload() { m_bInReload = false; }
	QV_COMBAT_WEAPON_RELOAD
	QV_COMBAT_WEAPON_ATTACKS
	virtual int GetPrimaryAttackActivity() { return ACT_VM_PRIMARYATTACK; }
	virtual int GetSecondaryAttackActivity() { return ACT_VM_SECONDARYATTACK; }
	virtual int GetDrawActivity() { return ACT_VM_DRAW; }
	QV_COMBAT_WEAPON_ANIM_SPEED
	virtual int ZeroQuery() { return 0; }
	// Spread, bursts and the shot sounds (server/weapons/basecombatweapon_npc.cpp).
	QV_COMBAT_WEAPON_SPREAD_AND_BURSTS
	QV_COMBAT_WEAPON_SOUNDS
	QV_COMBAT_WEAPON_PROFICIENCY
	virtual bool FalseQueryOne() { return false; }
	virtual bool FalseQueryTwo() { return false; }
	virtual float ZeroQueryTwoArgs(int, int) { return 0.0f; }
	virtual void SetIdealActivity(int activity, float duration);
	QV_COMBAT_WEAPON_VIEW_KICK
	virtual const char* GetWeaponEntityName() const;
	virtual void OnPickedUp(CBaseCombatCharacter* newOwner);
	virtual void EmptyHookThreeArgs(int, int, int) {}
	virtual float ZeroFloatQuery() { return 0.0f; }
	QV_COMBAT_WEAPON_PANELS
	virtual bool TrueQueryTwo() { return true; }

	// Script accessors.
	QV_COMBAT_WEAPON_SCRIPT_VALUES
	virtual const unsigned char* GetScriptKey();
	virtual int GetPrimaryAmmoType() const { return m_iPrimaryAmmoType; }
	virtual int GetSecondaryAmmoType() const { return m_iSecondaryAmmoType; }
	// The script's HUD textures; only the client's loader fills them, so here each is none.
	virtual const void* GetIconSelected() const { return GetWpnData().m_pIcons[0]; }
	virtual const void* GetIconWeapon() const { return GetWpnData().m_pIcons[1]; }
	virtual const void* GetIconAmmo() const { return GetWpnData().m_pIcons[2]; }
	virtual const void* GetIconAmmo2() const { return GetWpnData().m_pIcons[3]; }
	virtual const void* GetIconCrosshair() const { return GetWpnData().m_pIcons[4]; }
	virtual const void* GetIconAutoaim() const { return GetWpnData().m_pIcons[5]; }
	virtual const void* GetIconZoomedCrosshair() const { return GetWpnData().m_pIcons[6]; }
	virtual const void* GetIconZoomedAutoaim() const { return GetWpnData().m_pIcons[7]; }
	QV_COMBAT_WEAPON_ACTIVITY_TABLE

	// World life.
	virtual void FallInit();
	virtual void FallThink();
	virtual void Materialize();
	virtual void CheckRespawn();
	// Removes the weapon a moment from now.
	virtual void Delete();
	virtual void Kill();
	// The NPC capability bits the weapon brings.
	virtual int CapabilitiesGet() { return 0; }
	virtual bool IsRemoveable() const { return m_bRemoveable; }

	// In an NPC's hand (server/weapons/basecombatweapon_npc.cpp).
	// Whether the weapon, its owner standing at ownerPosition, can shoot at targetPosition.
	virtual bool WeaponLOSCondition(const Vector& ownerPosition, const Vector& targetPosition, bool setConditions);
	virtual int WeaponRangeAttack1Condition(float dot, float distance);
	virtual int WeaponRangeAttack2Condition(float, float) { return 0; }
	virtual int WeaponMeleeAttack1Condition(float, float) { return 0; }
	virtual int WeaponMeleeAttack2Condition(float, float) { return 0; }
	virtual void Operator_FrameUpdate(CBaseCombatCharacter* operatorCharacter);
	virtual void Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter* operatorCharacter);

	// Added after the listed slots: the player's pre-command frame, the reload the weapons share,
	// the player's bullets and the script's name and melee flag.
	QV_COMBAT_WEAPON_PRE_FRAME
	QV_COMBAT_WEAPON_DEFAULT_RELOAD
	// The player's shots of the primary ammunition along the auto-aimed view, a tracer every second one.
	// Virtual so that the item frame's own cost can be timed without the bullets' traces.
	virtual void FirePlayerBullets(CBasePlayer* player, int shots, float autoaimCone);
	virtual const char* GetName() const;
	virtual bool IsMeleeWeapon() const;

	// --- inherited operations it overrides, beyond those above ----------------------------------
	CBaseEntity* Respawn() override;
	void HandleAnimEvent(animevent_t* event) override;
	void AttemptToMaterialize();

	// --- owner and lock -------------------------------------------------------------------------------
	CBaseCombatCharacter* GetOwner() const;
	void SetOwner(CBaseCombatCharacter* owner);
	void Lock(float seconds, CBaseEntity* locker);
	bool IsLocked(CBaseEntity* asker) const;
	void SetRemoveable(bool removeable) { m_bRemoveable = removeable; }
	void DestroyItem();
	const FileWeaponInfo_t& GetWpnData() const { return *GetWeaponInfoFromHandle(m_hWeaponFileInfo); }
	WEAPON_FILE_INFO_HANDLE GetWeaponFileInfoHandle() const { return m_hWeaponFileInfo; }

	// The owning player, or null for an NPC owner or none.
	CBasePlayer* GetPlayerOwner() const;
	// The owning player's view model that shows this weapon, or null.
	CBaseViewModel* GetOwnerViewModel() const;
	bool IsViewModelSequenceFinished();
	float GetViewModelSequenceDuration();
	int GetActivity() const { return m_Activity; }
	// Records the activity without choosing a sequence, for an NPC's gesture that fires the weapon.
	void SetActivity(int activity) { m_Activity = activity; }
	int GetIdealActivity() const { return m_IdealActivity; }

	void InputHideWeapon(InputData& data);

	float m_flNextPrimaryAttack = 0.0f;
	float m_flNextSecondaryAttack = 0.0f;
	float m_flTimeWeaponIdle = 0.0f;
	bool m_bInReload = false;
	bool m_bFireOnEmpty = false;
	EHANDLE m_hOwner;
	int32_t m_iState = 0;
	string_t m_iszName = STRING_NONE;
	int32_t m_iPrimaryAmmoType = -1;
	int32_t m_iSecondaryAmmoType = -1;
	int32_t m_iClip1 = -1;
	int32_t m_iClip2 = -1;
	bool m_bFiresUnderwater = false;
	float m_fMinRange1 = 65.0f;
	float m_fMinRange2 = 65.0f;
	float m_fMaxRange1 = 1024.0f;
	float m_fMaxRange2 = 1024.0f;
	int32_t m_iPrimaryAmmoCount = 0;
	int32_t m_iSecondaryAmmoCount = 0;
	int32_t m_nViewModelIndex = 0;
	int32_t m_nIdealSequence = 0;
	int32_t m_IdealActivity = ACT_INVALID;
	float m_fFireDuration = 0.0f;
	bool m_bReloadsSingly = false;
	int32_t m_iSubType = 0;
	bool m_bRemoveable = false;
	float m_flUnlockTime = 0.0f;
	EHANDLE m_hLocker;
	IPhysicsConstraint* m_pConstraint = nullptr;

	// Not saved.
	int32_t m_iViewModelIndex = 0;
	int32_t m_iWorldModelIndex = 0;
	float m_flNextEmptySoundTime = 0.0f;
	int32_t m_Activity = ACT_INVALID;

protected:
	COutputEvent m_OnPlayerUse;
	COutputEvent m_OnPlayerPickup;
	COutputEvent m_OnNPCPickup;

private:
	WEAPON_FILE_INFO_HANDLE m_hWeaponFileInfo = GetInvalidWeaponInfoHandle();
};
