// What the client weapon does in its owner's commands, predicted the same way
// the server runs them: the attack, empty-click, reload and idle logic of the
// item frame, and the base bullet attack.
#include <algorithm>

#include "brodel1/math/mathlib.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_basecombatcharacter.h"
#include "client/player/c_basecombatweapon.h"
#include "client/player/c_baseplayer.h"
#include "client/player/c_baseviewmodel.h"
#include "client/player/prediction.h"
#include "platform/engine/engine_client.h"
#include "shared/animation/activities.h"
#include "shared/entity/bulletinfo.h"
#include "shared/entry/usercmd.h"

namespace
{

constexpr int kFullyUnderWater = 3;
// The reload key, on a bit the client's own input leaves alone (as the server reads it).
constexpr int BUTTON_RELOAD = 0x2000;
constexpr float kAutoaimFiveDegrees = 0.08716f;
constexpr float kMaxBulletRange = 56755.84f;
// The player's animation events the weapon raises.
constexpr int kAnimEventAttack = 5;
constexpr int kAnimEventReload = 7;


// The player's animation event of an attack or reload: once per command, not again
// each time prediction runs the command anew.
void RaiseAnimationEvent(C_BasePlayer* player, int event)
{
	if (!prediction || !prediction->InPrediction() || prediction->IsFirstTimePredicted())
		player->SetAnimationEvent(event);
}
} // namespace

C_BaseCombatWeapon* GetActiveWeapon()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	return player ? player->GetActiveWeapon() : nullptr;
}

bool C_BaseCombatWeapon::PrimaryEmpty() const
{
	return UsesClipsForAmmo1() ? m_iClip1 < 1 : OwnerAmmo(m_iPrimaryAmmoType) < 1;
}

void C_BaseCombatWeapon::ItemPostFrame()
{
	C_BasePlayer* owner = GetPlayerOwner();
	if (!owner)
		return;
	const float now = ClientCurTime();
	const int buttons = owner->m_nButtons;

	m_fFireDuration = (buttons & BUTTON_ATTACK) ? m_fFireDuration + ClientFrameTime() : 0.0f;
	if (UsesClipsForAmmo1())
		CheckReload();

	bool secondaryFired = false;
	if ((buttons & BUTTON_ATTACK2) && m_flNextSecondaryAttack <= now)
	{
		if (!UsesSecondaryAmmo() || OwnerAmmo(m_iSecondaryAmmoType) > 0)
		{
			SecondaryAttack();
			if (UsesClipsForAmmo2() && m_iClip2 < 1 && OwnerAmmo(m_iSecondaryAmmoType) > 0)
			{
				owner->RemoveAmmo(1, m_iSecondaryAmmoType);
				m_iClip2 += 1;
			}
			secondaryFired = true;
		}
		else if (m_flNextEmptySoundTime < now)
		{
			WeaponSound(EMPTY);
			m_flNextSecondaryAttack = m_flNextEmptySoundTime = now + 0.5f;
		}
	}

	if (!secondaryFired && (buttons & BUTTON_ATTACK) && m_flNextPrimaryAttack <= now)
	{
		if (!GetWpnData().m_bMeleeWeapon && PrimaryEmpty())
			HandleFireOnEmpty();
		else if (owner->GetWaterLevel() == kFullyUnderWater && !m_bFiresUnderwater)
		{
			WeaponSound(EMPTY);
			m_flNextPrimaryAttack = now + 0.2f;
			return;
		}
		else
		{
			// A fresh press fires at once; only a held button keeps to the refire time.
			if (owner->m_afButtonPressed & BUTTON_ATTACK)
				m_flNextPrimaryAttack = now;
			PrimaryAttack();
		}
	}

	if ((buttons & BUTTON_RELOAD) && UsesClipsForAmmo1() && !m_bInReload)
	{
		Reload();
		m_fFireDuration = 0.0f;
	}

	if (!(buttons & (BUTTON_ATTACK | BUTTON_ATTACK2 | BUTTON_RELOAD)))
	{
		if (!ReloadOrSwitchWeapons() && !m_bInReload)
			WeaponIdle();
	}
}

void C_BaseCombatWeapon::HandleFireOnEmpty()
{
	if (m_bFireOnEmpty)
	{
		ReloadOrSwitchWeapons();
		m_fFireDuration = 0.0f;
		return;
	}
	if (m_flNextEmptySoundTime < ClientCurTime())
	{
		WeaponSound(EMPTY);
		m_flNextEmptySoundTime = ClientCurTime() + 0.5f;
	}
	m_bFireOnEmpty = true;
}

bool C_BaseCombatWeapon::ReloadOrSwitchWeapons()
{
	m_bFireOnEmpty = false;
	const float now = ClientCurTime();
	const bool attackTimesPassed = m_flNextPrimaryAttack < now && m_flNextSecondaryAttack < now;
	if (!HasAnyAmmo() && attackTimesPassed)
	{
		if (GetWeaponFlags() & ITEM_FLAG_NOAUTOSWITCHEMPTY)
			return false;
		C_BaseCombatCharacter* owner = GetOwner();
		if (!owner || !owner->SwitchToNextWeaponChoice(this))
			return false;
		m_flNextPrimaryAttack = now + 0.3f;
		return true;
	}
	if (UsesClipsForAmmo1() && m_iClip1 == 0 && !(GetWeaponFlags() & ITEM_FLAG_NOAUTORELOAD) && attackTimesPassed)
		return Reload();
	return false;
}

void C_BaseCombatWeapon::PrimaryAttack()
{
	if (UsesClipsForAmmo1() && m_iClip1 == 0)
	{
		Reload();
		return;
	}
	C_BasePlayer* player = GetPlayerOwner();
	if (!player)
		return;
	WeaponSound(SINGLE);
	for (int index = 0; index < 2; ++index)
	{
		if (auto* viewModel = dynamic_cast<C_BaseViewModel*>(player->GetViewModel(index)))
			viewModel->DoMuzzleFlash();
	}
	player->DoMuzzleFlash();
	SendWeaponAnim(GetPrimaryAttackActivity());
	RaiseAnimationEvent(player, kAnimEventAttack);

	// One shot per refire interval passed; a rate of 0 gives exactly one.
	const float now = ClientCurTime();
	const float rate = GetFireRate();
	int shots = 0;
	while (m_flNextPrimaryAttack <= now)
	{
		m_flNextPrimaryAttack += rate;
		++shots;
		if (rate == 0.0f)
			break;
	}
	if (UsesClipsForAmmo1())
	{
		shots = std::min(shots, m_iClip1);
		m_iClip1 -= shots;
	}
	else
	{
		shots = std::min(shots, player->GetAmmoCount(m_iPrimaryAmmoType));
		player->RemoveAmmo(shots, m_iPrimaryAmmoType);
	}

	if (shots > 0)
	{
		BulletFireInfo_t info;
		info.m_iShots = shots;
		info.m_vecSrc = player->EyePosition();
		info.m_vecDirShooting = player->GetAutoaimVector(kAutoaimFiveDegrees);
		C_BaseCombatWeapon* active = ::GetActiveWeapon();
		info.m_vecSpread = active ? active->GetBulletSpread() : GetBulletSpread();
		info.m_flDistance = kMaxBulletRange;
		info.m_iAmmoType = m_iPrimaryAmmoType;
		info.m_iTracerFreq = 2;
		FireWeaponBullets(player, info);
	}
	// The suit's "out of ammunition" sentence ("!VUX_AMO0") is the server's to speak.
	AddViewKick();
}

void C_BaseCombatWeapon::FireWeaponBullets(C_BasePlayer* owner, const BulletFireInfo_t& info)
{
	owner->FireBullets(info);
}

// --- reloading --------------------------------------------------------------------------------------------

bool C_BaseCombatWeapon::Reload() { return DefaultReload(GetMaxClip1(), GetMaxClip2(), ACT_VM_RELOAD); }

bool C_BaseCombatWeapon::DefaultReload(int clipSize1, int clipSize2, int activity)
{
	C_BaseCombatCharacter* owner = GetOwner();
	if (!owner || owner->GetAmmoCount(m_iPrimaryAmmoType) <= 0)
		return false;
	const int primary =
		UsesClipsForAmmo1() ? std::min(clipSize1 - m_iClip1, owner->GetAmmoCount(m_iPrimaryAmmoType)) : 0;
	const int secondary =
		UsesClipsForAmmo2() ? std::min(clipSize2 - m_iClip2, owner->GetAmmoCount(m_iSecondaryAmmoType)) : 0;
	if (primary <= 0 && secondary <= 0)
		return false;
	WeaponSound(RELOAD);
	SendWeaponAnim(activity);
	if (C_BasePlayer* player = GetPlayerOwner())
		RaiseAnimationEvent(player, kAnimEventReload);
	const float done = ClientCurTime() + SequenceDuration(GetSequence());
	owner->m_flNextAttack = m_flNextSecondaryAttack = m_flNextPrimaryAttack = done;
	m_bInReload = true;
	return true;
}

void C_BaseCombatWeapon::CheckReload()
{
	const float now = ClientCurTime();
	if (!m_bInReload || m_flNextPrimaryAttack > now)
		return;
	C_BasePlayer* player = GetPlayerOwner();
	if (!m_bReloadsSingly)
	{
		FinishReload();
		m_flNextPrimaryAttack = m_flNextSecondaryAttack = now;
		m_bInReload = false;
		return;
	}
	if (!player)
		return;
	if ((player->m_nButtons & (BUTTON_ATTACK | BUTTON_ATTACK2)) && m_iClip1 > 0)
	{
		m_bInReload = false;
		return;
	}
	if (player->GetAmmoCount(m_iPrimaryAmmoType) <= 0)
	{
		FinishReload();
		return;
	}
	if (m_iClip1 >= GetMaxClip1())
	{
		FinishReload();
		m_flNextPrimaryAttack = m_flNextSecondaryAttack = now;
		return;
	}
	m_iClip1 += 1;
	player->RemoveAmmo(1, m_iPrimaryAmmoType);
	Reload();
}

void C_BaseCombatWeapon::FinishReload()
{
	FillClipsFromReserve();
	if (m_bReloadsSingly)
		m_bInReload = false;
}

void C_BaseCombatWeapon::FillClipsFromReserve()
{
	C_BaseCombatCharacter* owner = GetOwner();
	if (owner && UsesClipsForAmmo1())
	{
		const int moved = std::min(GetMaxClip1() - m_iClip1, owner->GetAmmoCount(m_iPrimaryAmmoType));
		m_iClip1 += moved;
		owner->RemoveAmmo(moved, m_iPrimaryAmmoType);
	}
	if (owner && UsesClipsForAmmo2())
	{
		const int moved = std::min(GetMaxClip2() - m_iClip2, owner->GetAmmoCount(m_iSecondaryAmmoType));
		m_iClip2 += moved;
		owner->RemoveAmmo(moved, m_iSecondaryAmmoType);
	}
}

void C_BaseCombatWeapon::AbortReload()
{
	StopWeaponSound(RELOAD);
	m_bInReload = false;
}
