#pragma once
// The weapon selection: the weapons the player carries sorted into buckets (the
// script's "bucket", 0 to 5) and positions inside a bucket (0 to 19), the console
// commands and keys that move the mark and confirm it, and the loader of each
// weapon's HUD icons into its script record. How the selection looks is the
// concrete element's (hud_weaponselection.h).
#include <cstdint>

#include "client/hud/hud.h"
#include "platform/engine/handle_base.h"

class C_BaseCombatWeapon;
struct FileWeaponInfo_t;

class CBaseHudWeaponSelection : public CHudElement
{
public:
	static constexpr int kMaxBuckets = 6;
	static constexpr int kMaxBucketPositions = 20;

	explicit CBaseHudWeaponSelection(const char* elementName);
	~CBaseHudWeaponSelection() override;

	void Init() override;
	void VidInit() override;
	void Reset() override;
	// An attack confirms an open selection instead of firing.
	void ProcessInput() override;
	// A menu that takes the slot keys closes the selection.
	bool ShouldDraw() override;

	virtual void OnThink() {}
	virtual void ShowSelection() { m_bSelectionVisible = true; }
	virtual void HideSelection() { m_bSelectionVisible = false; }
	virtual void CancelSelection();
	virtual void SelectNextWeapon() = 0;
	virtual void SelectPreviousWeapon() = 0;
	virtual void SelectLastWeapon();
	virtual C_BaseCombatWeapon* GetWeaponInBucket(int bucket, int position) = 0;
	virtual void SelectBucket(int slotNumber) = 0;
	// The carried weapon of the bucket with the lowest position; ties go to the later one.
	virtual C_BaseCombatWeapon* GetFirstInBucket(int bucket);
	// The selectable weapon of the bucket at or after the position (lowest first).
	virtual C_BaseCombatWeapon* GetNextInBucket(int bucket, int position);
	virtual void SendSelectedWeapon();
	virtual void ConfirmSelection();
	virtual C_BaseCombatWeapon* GetSelectedWeapon() = 0;
	// A weapon newly in the local player's hands goes to the pickup history.
	virtual void OnWeaponPickup(C_BaseCombatWeapon* weapon);
	virtual bool IsSelectionOpen() { return m_bSelectionVisible; }
	// A slot key: the HUD menu's item while it takes input, else a bucket.
	virtual void SlotCommand(int slotNumber);
	virtual bool IsMenuTakingInput();
	virtual bool IsMenuBlockingSelection() { return IsMenuTakingInput(); }
	// Two operations no one calls; they keep their 32-bit argument lists.
	virtual void UnusedNotice(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
	virtual bool UnusedQuery(int32_t, int32_t, int32_t) { return false; }
	// 0 swallows the key: the "cancelselect" key while the selection is open.
	virtual int KeyInput(int down, int keyNumber, const char* currentBinding);
	virtual bool CanConfirmSelection() { return IsSelectionOpen(); }

	// The element's own hide test, without the concrete element's open/closed state.
	bool IsHiddenByHideBits() { return !CHudElement::ShouldDraw(); }

	float m_flSelectionTime = 0.0f;
	bool m_bSelectionVisible = false;
	CHandleBase m_hSelectedWeapon;
};

// The selection element; none before the HUD makes it.
CBaseHudWeaponSelection* GetHudWeaponSelection();

// Fills the weapon records' HUD icons from each weapon's texture list
// ("scripts/CLASS.txt"); holds no state of its own.
namespace WeaponHudResource
{
void Init();
void Reset();
// Once per record: a weapon without a list shows the HUD's fall-back icons.
void LoadWeaponIcons(uint16_t weaponInfoHandle);
// Every weapon the local player carries.
void LoadAllWeaponIcons();
// The icon of the first carried weapon that uses the type (primary before secondary).
const CHudTexture* GetAmmoIcon(int ammoType);
// The record of the first carried weapon that uses the type.
const FileWeaponInfo_t* GetWeaponInfoForAmmo(int ammoType);
} // namespace WeaponHudResource
