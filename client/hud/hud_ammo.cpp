/*
 * Shows the ammunition counts of the local player's weapon or vehicle and starts HUD animation
 * sequences when they change. On each think the panels read the counts again and compare them with
 * the last values shown, which decides whether a sequence starts. Handles of the last weapon or
 * vehicle tell a real switch from another frame with the same one. A reset drops those handles and
 * zeroes the counts before it updates, so the next weapon counts as new.
 */
#include "client/hud/hud_ammo.h"

#include "client/player/c_basecombatweapon.h"
#include "client/player/c_baseplayer.h"
#include "client/player/iclientvehicle.h"

QV_HUD_ELEMENT(CHudAmmo)
QV_HUD_ELEMENT(CHudSecondaryAmmo)

namespace
{
constexpr int kAmmoHiddenBits = HUD_HIDE_WEAPONS | HUD_HIDE_HEALTH | HUD_HIDE_PLAYERDEAD | HUD_HIDE_NEEDSUIT;

// Starts the empty, decreased or increased sequence when the value changes.
void AnnounceChange(int value, int& last, const char* empty, const char* decreased, const char* increased)
{
	if (value == last)
		return;
	// Zero is tested before the comparison, so going from 1 to 0 starts the empty sequence and not
	// the decreased one, while 0 to 5 starts the increased one.
	if (value == 0)
		StartHudAnimation(empty);
	else if (value < last)
		StartHudAnimation(decreased);
	else
		StartHudAnimation(increased);
	last = value;
}

CHandleBase HandleOf(C_BaseEntity* entity)
{
	return entity ? entity->GetRefEHandle() : CHandleBase();
}
} // namespace

// ---- primary ----

CHudAmmo::CHudAmmo(const char* elementName) : CHudNumericDisplay(nullptr, "HudAmmo"), CHudElement(elementName)
{
	panex::RegisterPanelClass<CHudAmmo>();
	SetHiddenBits(kAmmoHiddenBits);
	m_hCurrentActiveWeapon.Term();
	m_hCurrentVehicle.Term();
}

void CHudAmmo::Init()
{
	m_iAmmo = -1;
	m_iAmmo2 = -1;
	SetLocalizedLabel("#Brixel_Hud_AMMO", "AMMO");
}

void CHudAmmo::Reset()
{
	CHudNumericDisplay::Reset();
	m_hCurrentActiveWeapon.Term();
	m_hCurrentVehicle.Term();
	// With the last values at 0, a count that is 0 after a reset starts no empty sequence.
	m_iAmmo = 0;
	m_iAmmo2 = 0;
	UpdateAmmoDisplays();
}

void CHudAmmo::SetAmmo(int value)
{
	AnnounceChange(value, m_iAmmo, "AmmoEmpty", "AmmoDecreased", "AmmoIncreased");
	SetNumber(value);
}

void CHudAmmo::SetAmmo2(int value)
{
	AnnounceChange(value, m_iAmmo2, "Ammo2Empty", "Ammo2Decreased", "Ammo2Increased");
	SetSecondNumber(value);
}

void CHudAmmo::Show(bool state)
{
	SetPaintEnabled(state);
	SetPaintBackgroundEnabled(state);
}

void CHudAmmo::UpdateAmmoDisplays()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (IClientVehicle* vehicle = player ? player->GetVehicle() : nullptr)
		UpdateVehicleAmmo(vehicle);
	else
		UpdatePlayerAmmo(player);
}

void CHudAmmo::ShowValues(int clip, int carried, bool same, bool usesClips)
{
	// No clip: the carried count is the main number.
	int a = clip, b = carried;
	// A clip of -1 with 12 carried shows 12 as the main number and 0 as the second.
	if (a < 0)
	{
		a = carried;
		b = 0;
	}
	SetAmmo(a);
	SetAmmo2(b);
	// The numbers above follow every call, but the sequences below run only on a switch; otherwise
	// they would start again each frame.
	if (same)
		return;
	if (usesClips)
	{
		SetShowSecondNumber(true);
		StartHudAnimation("WeaponUsesClips");
	}
	else
	{
		StartHudAnimation("WeaponDoesNotUseClips");
		SetShowSecondNumber(false);
	}
	StartHudAnimation("WeaponChanged");
}

void CHudAmmo::UpdatePlayerAmmo(C_BasePlayer* player)
{
	// Forgetting the vehicle makes getting back into the same one count as a switch.
	m_hCurrentVehicle.Term();
	C_BaseCombatWeapon* weapon = player ? player->GetActiveWeapon() : nullptr;
	if (!weapon || weapon->GetPrimaryAmmoType() < 0)
	{
		// The weapon handle keeps its value here, so changing to a weapon without primary
		// ammunition and back does not start "WeaponChanged" again.
		Show(false);
		return;
	}
	Show(true);
	const CHandleBase handle = HandleOf(weapon);
	ShowValues(weapon->m_iClip1, player->GetAmmoCount(weapon->GetPrimaryAmmoType()), handle == m_hCurrentActiveWeapon,
			   weapon->UsesClipsForAmmo1());
	// Stored only after the comparison above; any earlier and a new weapon would look unchanged.
	m_hCurrentActiveWeapon = handle;
}

void CHudAmmo::UpdateVehicleAmmo(IClientVehicle* vehicle)
{
	m_hCurrentActiveWeapon.Term();
	C_BaseEntity* entity = vehicle->GetVehicleEntity();
	if (!entity || vehicle->VehicleAmmoType() < 0)
	{
		Show(false);
		return;
	}
	Show(true);
	const CHandleBase handle = HandleOf(entity);
	ShowValues(vehicle->VehicleAmmoClip(), vehicle->VehicleAmmoCount(), handle == m_hCurrentVehicle,
			   vehicle->VehicleAmmoUsesClips());
	m_hCurrentVehicle = handle;
}

// ---- secondary ----

CHudSecondaryAmmo::CHudSecondaryAmmo(const char* elementName)
	: CHudNumericDisplay(nullptr, "HudAmmoSecondary"), CHudElement(elementName)
{
	panex::RegisterPanelClass<CHudSecondaryAmmo>();
	SetHiddenBits(kAmmoHiddenBits);
	m_hCurrentActiveWeapon.Term();
}

void CHudSecondaryAmmo::Reset()
{
	CHudNumericDisplay::Reset();
	m_iAmmo = 0;
	m_hCurrentActiveWeapon.Term();
	SetAlpha(0);
	UpdateAmmoState();
}

void CHudSecondaryAmmo::SetAmmo(int value)
{
	AnnounceChange(value, m_iAmmo, "AmmoSecondaryEmpty", "AmmoSecondaryDecreased", "AmmoSecondaryIncreased");
	SetNumber(value);
}

void CHudSecondaryAmmo::OnThink()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (player && player->GetActiveWeapon() && !player->GetVehicle())
	{
		SetPaintEnabled(true);
		SetPaintBackgroundEnabled(true);
		UpdateAmmoState();
		return;
	}
	// Dropped so that the weapon's sequence starts again once the player is out of the vehicle.
	m_hCurrentActiveWeapon.Term();
	SetPaintEnabled(false);
	SetPaintBackgroundEnabled(false);
}

void CHudSecondaryAmmo::UpdateAmmoState()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	C_BaseCombatWeapon* weapon = player ? player->GetActiveWeapon() : nullptr;
	// A weapon without secondary ammunition leaves the number untouched; only the sequence below
	// reacts to it.
	if (weapon && weapon->GetSecondaryAmmoType() >= 0)
		SetAmmo(player->GetAmmoCount(weapon->GetSecondaryAmmoType()));
	const CHandleBase handle = HandleOf(weapon);
	if (handle == m_hCurrentActiveWeapon)
		return;
	StartHudAnimation(weapon && weapon->GetSecondaryAmmoType() >= 0 ? "WeaponUsesSecondaryAmmo"
																	 : "WeaponDoesNotUseSecondaryAmmo");
	m_hCurrentActiveWeapon = handle;
}
