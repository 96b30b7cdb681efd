#pragma once
// The client side of every weapon: its networked state, its script record, the
// same attack, reload, deploy and holster timing as the server (so the local
// player's firing is predicted), the view-model animations, weapon sounds, and
// the client's own questions: when the world model draws and casts a shadow,
// which crosshair the HUD shows, where the muzzle is, and the pickup notice.
#include <cstdint>

#include "client/animation/c_baseanimating.h"
#include "shared/gameplay/basecombatweapon_shared.h"
#include "shared/gameplay/weapon_parse.h"

class C_BaseCombatCharacter;
class C_BasePlayer;
class C_BaseViewModel;
struct CHudTexture;
struct BulletFireInfo_t;

class C_BaseCombatWeapon : public C_BaseAnimating
{
public:
	const char* GetNetworkClassName() const override { return "C_BaseCombatWeapon"; }
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_BaseCombatWeapon);
	QV_RECV_TABLE_ACCESS(DT_LocalWeaponData);
	QV_RECV_TABLE_ACCESS(DT_LocalActiveWeaponData);

	C_BaseCombatWeapon();
	static const char* ClassName() { return "C_BaseCombatWeapon"; }
	datadesc_t* GetPredictionDescMap() override;

	// --- entity operations ---
	// Made from network data: a weapon whose class the class map names reads its script
	// and spawns before its first data arrives.
	bool Init(int entityIndex, int serialNumber) override;
	void Spawn() override;
	C_BaseCombatWeapon* MyCombatWeaponPointer() override { return this; }
	void Precache() override;
	void MakeTracer(const Vector& source, const TraceResult& trace, int tracerType) override;
	// The render box of a weapon following its owner (the owner's box): 20 units more towards
	// +x and both y sides and 15 up; the sequence's own box is not used.
	void NearestPointOnLine(Vector& mins, Vector& maxs, const Vector& sequenceMins,
							const Vector& sequenceMaxs) const override;

	// --- the client's own (c_basecombatweapon_draw.cpp) ---
	void OnDataChanged(DataUpdateKind updateType) override;
	void NotifyShouldTransmit(TransmitChange state) override;
	void SetDormant(bool dormant) override;
	void OnRestore() override;
	ShadowKind GetShadowCastType() override;
	bool ShouldDraw() override;
	int DrawModel(int flags) override;
	// The muzzle ("muzzle" attachment) of the model that shows the weapon; false and the
	// render origin when there is none.
	bool GetShootPosition(Vector& origin, QAngle& angles);
	virtual void Redraw();
	virtual void DrawCrosshair();
	virtual bool IsCarriedByLocalPlayer();
	// Only state 2: a weapon on target (64) is not "active" here.
	virtual bool IsActiveByLocalPlayer();
	virtual bool ShouldShowPickup() { return !m_bRestoredFromSave; }
	// A key event the client mode passes on: 0 when the weapon used it, 1 to let the
	// engine run its binding. The base weapon takes no keys.
	virtual int KeyInput(int down, int keyNumber, const char* currentBinding) { return 1; }
	// The weapon may change this frame's mouse movement (a zoomed scope slows it); the base leaves it.
	virtual void OverrideMouseInput(float* /*x*/, float* /*y*/) {}
	// Each frame, after the HUD's elements took their input, the local player's active weapon
	// may take its own; the common weapon takes none.
	virtual void HandleInput() {}
	virtual int GetWorldModelIndex() { return m_iWorldModelIndex; }

	// --- weapon operations ---
	QV_COMBAT_WEAPON_ITEM_FRAMES(C_BaseCombatWeapon, C_BaseCombatCharacter)
	virtual void Drop(const Vector&) {}
	virtual void UpdateWeaponState(C_BasePlayer* player);
	virtual void AbortReload();
	virtual int GetPrimaryAttackActivity() { return 163; }
	virtual int GetSecondaryAttackActivity() { return 164; }
	virtual int GetDrawActivity() { return 154; }
	virtual int GetBulletType() { return 0; }
	QV_COMBAT_WEAPON_SHOTS
	// A sequence for the activity (the idle one when it has none) from its start, at a rate
	// that fits it into duration (at most 12 times its speed; 1 for no duration).
	virtual void SetActivity(int activity, float duration);
	// The bullets of a primary attack, fired by the owner.
	virtual void FireWeaponBullets(C_BasePlayer* owner, const BulletFireInfo_t& info);
	virtual const char* GetDeathNoticeName() { return "GetDeathNoticeName not implemented on client yet"; }
	virtual void AdjustViewModelPlacement(C_BaseViewModel*, Vector&, QAngle&) {}
	// The view model's bob: the common weapon has none.
	virtual float ComputeViewModelBob() { return 0.0f; }
	virtual void ApplyViewModelBob(C_BaseViewModel*, Vector&, QAngle&) {}

	// --- the script record ---
	const FileWeaponInfo_t& GetWpnData() const { return *GetWeaponInfo(m_hWeaponInfo); }
	WeaponInfoHandle GetWeaponFileInfoHandle() const { return m_hWeaponInfo; }
	QV_COMBAT_WEAPON_SCRIPT_ACCESSORS
	virtual const char* GetName();
	virtual bool IsMeleeWeapon() const { return GetWpnData().m_bMeleeWeapon; }
	virtual const unsigned char* GetScriptKey();
	int GetPrimaryAmmoType() const { return m_iPrimaryAmmoType; }
	int GetSecondaryAmmoType() const { return m_iSecondaryAmmoType; }
	// The class name the weapon was made under ("weapon_..."): a name given to the object
	// itself, else the class map's name for its class.
	virtual const char* GetWeaponClassName() { return m_szClassName && m_szClassName[0] ? m_szClassName : GetClassname(); }
	// The record's HUD textures; none until the weapon HUD fills them.
	const CHudTexture* GetIcon(int which) const;

	// Called by a view model of this weapon; true when the weapon handled the event itself.
	virtual bool ViewModelEventTest(C_BaseViewModel*, const Vector&, const QAngle&, int, const char*) { return false; }
	virtual void OnViewModelDrawn(C_BaseViewModel*) {}
	virtual void AdjustViewModelPoses(C_BaseViewModel*, float*) {}

	// --- other operations ---
	void Lock(float seconds, C_BaseEntity* locker);
	bool IsLocked(C_BaseEntity* asker) const;
	C_BaseCombatCharacter* GetOwner() const;
	void SetOwner(C_BaseCombatCharacter* owner);
	C_BasePlayer* GetPlayerOwner() const;
	// The owner's view model of this weapon's index; none without a player owner.
	C_BaseViewModel* GetOwnerViewModel() const;
	bool IsViewModelSequenceFinished();
	int GetActivity() const { return m_Activity; }
	int GetIdealActivity() const { return m_IdealActivity; }
	int GetState() const { return m_iState; }

	// --- fields, in the record's order ---
	CHandleBase m_hOwner;
	int32_t m_nViewModelIndex = 0;
	float m_flNextPrimaryAttack = 0.0f;
	float m_flNextSecondaryAttack = 0.0f;
	float m_flTimeWeaponIdle = 0.0f;
	bool m_bInReload = false;
	bool m_bFireOnEmpty = false;
	int32_t m_iViewModelIndex = 0;
	int32_t m_iWorldModelIndex = 0;
	float m_flNextEmptySoundTime = 0.0f;
	int32_t m_Activity = 0;
	int32_t m_nIdealSequence = 0;
	int32_t m_IdealActivity = 0;
	bool m_bRemoveable = false;
	int32_t m_iPrimaryAmmoCount = 0;
	int32_t m_iSecondaryAmmoCount = 0;
	int32_t m_iState = 0;
	int32_t m_iszName = 0;
	int32_t m_iPrimaryAmmoType = -1;
	int32_t m_iSecondaryAmmoType = -1;
	int32_t m_iClip1 = -1;
	int32_t m_iClip2 = -1;
	bool m_bFiresUnderwater = false;
	float m_fMinRange1 = 65.0f;
	float m_fMinRange2 = 65.0f;
	float m_fMaxRange1 = 1024.0f;
	float m_fMaxRange2 = 1024.0f;
	bool m_bReloadsSingly = false;
	float m_fFireDuration = 0.0f;
	int32_t m_iSubType = 0;
	float m_flUnlockTime = 0.0f;
	CHandleBase m_hLocker;
	WeaponInfoHandle m_hWeaponInfo = GetInvalidWeaponInfoHandle();
	int32_t m_iPreviousState = 0;
	bool m_bRestoredFromSave = false;
	// A name given to this object by whoever made it; empty takes the class map's.
	const char* m_szClassName = "";
	// The next think tick the server sends the weapon's owner.
	int32_t m_nNextThinkTick = 0;

private:
	// Ammunition the owner holds, through its combat-character face; 0 without one.
	int OwnerAmmo(int ammoType) const;
};

// The local player's active weapon; none without a local player.
C_BaseCombatWeapon* GetActiveWeapon();

// The map's weapon manager: the server's alone; the client knows the name.
class CGameWeaponManager final : public C_BaseEntity
{
public:
	void Spawn() override {}
};
