// The client weapon's own questions: whether its world model is drawn and casts
// a shadow, which crosshair the HUD shows, where the muzzle is, and how it
// follows the local player's weapons through updates, dormancy and a restore.
#include "brodel1/keyvalues/color.h"
#include "client/entry/engine_interfaces.h"
#include "client/hud/hud.h"
#include "client/hud/hud_crosshair.h"
#include "client/hud/weapon_selection.h"
#include "client/player/c_basecombatcharacter.h"
#include "client/player/c_basecombatweapon.h"
#include "client/player/c_baseplayer.h"
#include "client/player/c_baseviewmodel.h"
#include "client/player/input.h"
#include "client/view/clientmode.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"

namespace
{
constexpr int kObserverInEye = 3;
constexpr int kShouldTransmitEnd = 1;

// Slots in the weapon record's HUD textures, passed to GetIcon. DrawCrosshair takes 4 and 5 at
// normal view and 6 and 7 when zoomed.
enum WeaponIcon
{
	kIconCrosshair = 4,
	kIconAutoaim = 5,
	kIconZoomedCrosshair = 6,
	kIconZoomedAutoaim = 7,
};
} // namespace

// The owner is tested first because an unowned weapon and an absent local player both resolve to
// null and would otherwise compare equal.
bool C_BaseCombatWeapon::IsCarriedByLocalPlayer()
{
	C_BaseEntity* owner = ClientEntityFromHandle(m_hOwner);
	return owner && owner == C_BasePlayer::GetLocalPlayer();
}

bool C_BaseCombatWeapon::IsActiveByLocalPlayer() { return IsCarriedByLocalPlayer() && m_iState == WEAPON_IS_ACTIVE; }

void C_BaseCombatWeapon::Redraw()
{
	if (g_pClientMode && g_pClientMode->ShouldDrawCrosshair())
		DrawCrosshair();
}

void C_BaseCombatWeapon::DrawCrosshair()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return;
	auto* crosshair = dynamic_cast<CHudCrosshair*>(gHUD.FindElement("CHudCrosshair"));
	if (!crosshair)
		return;
	if (player->UsingInWorldPanel())
	{
		crosshair->SetCrosshair(gHUD.GetIcon("arrow"), gHUD.m_clrNormal);
		return;
	}
	const bool onTarget = m_iState == WEAPON_IS_ONTARGET;
	const bool zoomed = player->GetFOV() < 90.0f;
	// A field of view of exactly 90 is not zoomed. At 80 with the weapon on target, slot 7 is
	// tried first, then slot 6.
	const int plain = zoomed ? kIconZoomedCrosshair : kIconCrosshair;
	const int autoaim = zoomed ? kIconZoomedAutoaim : kIconAutoaim;
	const CHudTexture* texture = onTarget && GetIcon(autoaim) ? GetIcon(autoaim) : GetIcon(plain);
	// The plain icon is required even when an autoaim one exists. A zoomed weapon without slot 6
	// gets the default crosshair back and does not borrow slot 4.
	if (!GetIcon(plain))
	{
		crosshair->ResetCrosshair();
		return;
	}
	Color colour = zoomed ? Color(255, 255, 255, 255) : gHUD.m_clrNormal;
	// Only the local copy is made opaque, so the HUD's shared colour keeps its own alpha.
	colour[3] = 255;
	crosshair->SetCrosshair(const_cast<CHudTexture*>(texture), colour);
}

int C_BaseCombatWeapon::DrawModel(int flags)
{
	QV_PROFILE_BUDGET("C_BaseCombatWeapon::DrawModel", "Other Model Rendering");
	if (!GetModel() || GetModelIndex() <= 0)
		return 0;
	C_BasePlayer* local = C_BasePlayer::GetLocalPlayer();
	if (IsCarriedByLocalPlayer())
	{
		// The view model shows the weapon; seen from outside, the crosshair goes.
		SetModel(GetWorldModel());
		if (local)
			local->m_Local.m_iHideHUD |= HUD_HIDE_CROSSHAIR;
		return 0;
	}
	// The target must be non-null before it is compared: a weapon with no owner also resolves to
	// null and would vanish for an in-eye observer without a target.
	if (local && local->GetObserverMode() == kObserverInEye && local->GetObserverTarget() &&
		local->GetObserverTarget() == ClientEntityFromHandle(m_hOwner))
		return 0;
	return C_BaseAnimating::DrawModel(flags);
}

// Another player's weapon draws only while active, but one held by an NPC or lying loose draws in
// any state, provided it has a world model.
bool C_BaseCombatWeapon::ShouldDraw()
{
	if (m_iWorldModelIndex == 0)
		return false;
	if (IsCarriedByLocalPlayer())
		return IsActiveByLocalPlayer();
	C_BaseEntity* owner = ClientEntityFromHandle(m_hOwner);
	if (owner && owner->IsPlayer())
		return m_iState == WEAPON_IS_ACTIVE;
	return true;
}

// The local player's weapon casts no shadow in any state, while another owner's loses it only when
// carried but not active.
ShadowKind C_BaseCombatWeapon::GetShadowCastType()
{
	if (ClientEntityFromHandle(m_hOwner) && (IsCarriedByLocalPlayer() || m_iState == WEAPON_IS_CARRIED_BY_PLAYER))
		return SHADOW_CAST_NONE;
	return SHADOW_CAST_RENDER_TO_TEXTURE;
}

// The angles are set on both outcomes, and are zero without a combat-character owner; the return
// value speaks for the origin alone.
bool C_BaseCombatWeapon::GetShootPosition(Vector& origin, QAngle& angles)
{
	C_BaseEntity* owner = ClientEntityFromHandle(m_hOwner);
	if (!owner || !owner->IsBaseCombatCharacter())
		owner = nullptr;
	if (!owner)
		angles.Init();
	else if (owner == C_BasePlayer::GetLocalPlayer())
		angles = static_cast<C_BasePlayer*>(owner)->EyeAngles();
	else
		angles = owner->GetRenderAngles();

	C_BaseAnimating* shown = this;
	// In first person the visible muzzle belongs to view model 0, so that is searched instead of
	// this entity. If it is absent, the render origin is used.
	if (IsActiveByLocalPlayer() && !(input && input->IsThirdPerson()))
	{
		C_BasePlayer* player = owner && owner->IsPlayer() ? static_cast<C_BasePlayer*>(owner) : nullptr;
		shown = player ? dynamic_cast<C_BaseAnimating*>(player->GetViewModel(0)) : nullptr;
	}
	// The muzzle gives the point alone; the angles stay the shooter's.
	const int attachment = shown ? shown->LookupAttachment("muzzle") : -1;
	QAngle muzzleAngles;
	// Indexes 0 and -1 both count as no attachment.
	if (attachment > 0 && shown->GetAttachment(attachment, origin, muzzleAngles))
		return true;
	origin = GetRenderOrigin();
	return false;
}

void C_BaseCombatWeapon::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseAnimating::OnDataChanged(updateType);
	if (IsCarriedByLocalPlayer())
	{
		// This compares against the state saved by the last update, so m_iPreviousState and the
		// restore flag may change only after it. Going from not carried to active gives one
		// notice; going from carried to active gives none.
		if (m_iState != WEAPON_NOT_CARRIED && m_iPreviousState == WEAPON_NOT_CARRIED && ShouldShowPickup())
		{
			if (CBaseHudWeaponSelection* selection = GetHudWeaponSelection())
				selection->OnWeaponPickup(this);
			C_BasePlayer::GetLocalPlayer()->EmitSound("Player.PickupWeapon");
		}
		UpdateVisibility();
		m_bRestoredFromSave = false;
		m_iPreviousState = m_iState;
	}
	else
	{
		if (GetModelIndex() != GetWorldModelIndex())
			SetModelIndex(GetWorldModelIndex());
		UpdateVisibility();
		m_iPreviousState = m_iState;
	}
}

void C_BaseCombatWeapon::NotifyShouldTransmit(TransmitChange state)
{
	C_BaseAnimating::NotifyShouldTransmit(state);
	// An on-target weapon keeps its state here; only the active state is lowered.
	if (state == kShouldTransmitEnd && m_iState == WEAPON_IS_ACTIVE)
		m_iState = WEAPON_IS_CARRIED_BY_PLAYER;
}

void C_BaseCombatWeapon::SetDormant(bool dormant)
{
	// Dormancy is read before the base class changes it, so only the change into dormancy
	// holsters, not a repeated call.
	if (!IsDormant() && dormant && !IsCarriedByLocalPlayer())
		Holster(nullptr);
	C_BaseAnimating::SetDormant(dormant);
}

// The flag holds back the pickup notice a restored weapon would otherwise raise if its previous
// state still reads as not carried. The next OnDataChanged clears it while the local player
// carries the weapon.
void C_BaseCombatWeapon::OnRestore()
{
	C_BaseAnimating::OnRestore();
	if (IsCarriedByLocalPlayer())
		m_bRestoredFromSave = true;
}
