#pragma once
// The ammunition of what the local player uses: the clip and reserve of the
// active weapon or of the vehicle he drives, and the carried count of the
// weapon's secondary ammunition. Each change starts a HUD animation sequence.
#include "client/hud/hud.h"
#include "client/hud/hud_numericdisplay.h"
#include "platform/engine/handle_base.h"

class C_BasePlayer;
class IClientVehicle;

class CHudAmmo : public CHudNumericDisplay, public CHudElement
{
	PANEX_DECLARE_CLASS(CHudAmmo, CHudNumericDisplay);

public:
	explicit CHudAmmo(const char* elementName);
	void Init() override;
	void VidInit() override {}
	void Reset() override;
	void OnThink() override { UpdateAmmoDisplays(); }
	void SetAmmo(int value);
	void SetAmmo2(int value);
	void UpdateAmmoDisplays();

	CHandleBase m_hCurrentActiveWeapon;
	CHandleBase m_hCurrentVehicle;
	int m_iAmmo = 0;
	int m_iAmmo2 = 0;

private:
	void UpdatePlayerAmmo(C_BasePlayer* player);
	void UpdateVehicleAmmo(IClientVehicle* vehicle);
	// Shows a, b and, for a new weapon or vehicle, the clip sequences and "WeaponChanged".
	void ShowValues(int clip, int carried, bool same, bool usesClips);
	void Show(bool state);
};

class CHudSecondaryAmmo : public CHudNumericDisplay, public CHudElement
{
	PANEX_DECLARE_CLASS(CHudSecondaryAmmo, CHudNumericDisplay);

public:
	explicit CHudSecondaryAmmo(const char* elementName);
	void Init() override {}
	void VidInit() override {}
	void Reset() override;
	void OnThink() override;
	void SetAmmo(int value);
	void UpdateAmmoState();

	CHandleBase m_hCurrentActiveWeapon;
	int m_iAmmo = 0;
};
