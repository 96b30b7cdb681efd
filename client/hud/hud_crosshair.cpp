/*
 * Passes per-frame HUD drawing on to the local player's weapon or vehicle and keeps the crosshair
 * that results. The weapon panel's Paint has the active weapon redraw itself, or puts the shared
 * crosshair element back to its default when there is none. That element only stores a texture and
 * colour for others to read. The vehicle panel checks for a vehicle in both ShouldDraw and Paint.
 */
#include "client/hud/hud_crosshair.h"

#include "client/gameplay/c_prop_vehicle.h"
#include "client/panex/toolkit.h"
#include "client/player/c_basecombatweapon.h"
#include "client/player/c_baseplayer.h"
#include "client/player/iclientvehicle.h"
#include "client/view/clientmode.h"

QV_HUD_ELEMENT(CHudCrosshair)
QV_HUD_ELEMENT(CHudWeapon)
QV_HUD_ELEMENT(CHudVehicle)

namespace
{
// Without a client mode or viewport the panel keeps the null parent its constructor gave it.
void ParentToViewport(panex::Panel* panel)
{
	if (g_pClientMode && g_pClientMode->GetViewport())
		panel->SetParent(g_pClientMode->GetViewport());
}
} // namespace

// ---- crosshair ----

CHudCrosshair::CHudCrosshair(const char* elementName) : CHudElement(elementName), panex::Panel(nullptr, "HudCrosshair")
{
	panex::RegisterPanelClass<CHudCrosshair>();
	ParentToViewport(this);
	SetHiddenBits(HUD_HIDE_PLAYERDEAD | HUD_HIDE_CROSSHAIR);
}

void CHudCrosshair::SetCrosshair(CHudTexture* texture, const Color& colour)
{
	m_pCrosshair = texture;
	m_clrCrosshair = colour;
}

void CHudCrosshair::ResetCrosshair()
{
	m_pCrosshair = m_pDefaultCrosshair;
	m_clrCrosshair = Color(255, 255, 255, 255);
}

void CHudCrosshair::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	// Only the default changes here; the current crosshair keeps its old texture until the next
	// ResetCrosshair.
	m_pDefaultCrosshair = gHUD.GetIcon("crosshair_default");
	SetPaintBackgroundEnabled(false);
}

// ---- weapon ----

CHudWeapon::CHudWeapon(const char* elementName) : CHudElement(elementName), panex::Panel(nullptr, "HudWeapon")
{
	panex::RegisterPanelClass<CHudWeapon>();
	ParentToViewport(this);
	SetHiddenBits(HUD_HIDE_WEAPONS);
}

void CHudWeapon::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	SetPaintBackgroundEnabled(false);
	// The cast gives null when no such element is found, so Paint tests the pointer before
	// resetting.
	m_pCrosshair = dynamic_cast<CHudCrosshair*>(gHUD.FindElement("CHudCrosshair"));
}

void CHudWeapon::Paint()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return;
	// A weapon that is held has sole charge of the crosshair; with no local player the last choice
	// stays.
	if (C_BaseCombatWeapon* weapon = player->GetActiveWeapon())
		weapon->Redraw();
	else if (m_pCrosshair)
		m_pCrosshair->ResetCrosshair();
}

// ---- vehicle ----

CHudVehicle::CHudVehicle(const char* elementName) : CHudElement(elementName), panex::Panel(nullptr, "HudVehicle")
{
	panex::RegisterPanelClass<CHudVehicle>();
	ParentToViewport(this);
	SetHiddenBits(HUD_HIDE_PLAYERDEAD | HUD_HIDE_VEHICLE_CROSSHAIR);
}

void CHudVehicle::ApplySchemeSettings(panex::ISchemeData* scheme)
{
	BaseClass::ApplySchemeSettings(scheme);
	SetPaintBackgroundEnabled(false);
}

bool CHudVehicle::ShouldDraw()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	IClientVehicle* vehicle = player ? player->GetVehicle() : nullptr;
	if (!vehicle)
		return false;
	// While the player climbs in or out of a driveable vehicle its HUD stays away.
	if (auto* driveable = dynamic_cast<C_PropVehicleDriveable*>(vehicle->GetVehicleEntity()))
		if (driveable->m_bEnterAnimOn || driveable->m_bExitAnimOn)
			return false;
	// Being in a vehicle is not enough: the hidden bits set in the constructor still apply.
	return CHudElement::ShouldDraw();
}

void CHudVehicle::Paint()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (IClientVehicle* vehicle = player ? player->GetVehicle() : nullptr)
		vehicle->DrawVehicleHud();
}
