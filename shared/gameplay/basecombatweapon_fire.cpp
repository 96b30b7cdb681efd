// The item frames a weapon runs in its owner's commands, the same on the server
// and on the client that predicts them: the attack, empty-click, reload and idle
// logic, starting and waiting out a reload, refilling the clips, and the choice
// between reloading and switching away when the weapon runs dry. What differs
// per library (the attacks themselves, what a reload shows as it starts,
// finishing it, how a switch is chosen) is in the library's own weapon files and
// reached through weapon_binding.h.
#include <algorithm>

#include "shared/animation/activities.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/weapon_parse.h"
#include "weapon_binding.h"

namespace
{
constexpr int kFullyUnderWater = 3;
} // namespace

void CSharedCombatWeapon::ItemPostFrame()
{
	CSharedWeaponPlayer* owner = GetPlayerOwner();
	if (!owner)
		return;
	const float now = WeaponCurTime();
	const int buttons = owner->m_nButtons;

	m_fFireDuration = (buttons & BUTTON_ATTACK) ? m_fFireDuration + WeaponFrameTime() : 0.0f;
	if (UsesClipsForAmmo1())
		CheckReload();

	bool secondaryFired = false;
	if ((buttons & BUTTON_ATTACK2) && m_flNextSecondaryAttack <= now)
	{
		if (!UsesSecondaryAmmo() || owner->GetAmmoCount(m_iSecondaryAmmoType) > 0)
		{
			SecondaryAttack();
			if (UsesClipsForAmmo2() && m_iClip2 < 1 && owner->GetAmmoCount(m_iSecondaryAmmoType) > 0)
			{
				owner->RemoveAmmo(1, m_iSecondaryAmmoType);
				NetworkSet(m_iClip2, m_iClip2 + 1);
			}
			secondaryFired = true;
		}
		else if (m_flNextEmptySoundTime < now)
		{
			WeaponSound(EMPTY);
			const float next = now + 0.5f;
			NetworkSet(m_flNextSecondaryAttack, next);
			m_flNextEmptySoundTime = next;
		}
	}

	if (!secondaryFired && (buttons & BUTTON_ATTACK) && m_flNextPrimaryAttack <= now)
	{
		const bool empty = UsesClipsForAmmo1() ? m_iClip1 < 1 : owner->GetAmmoCount(m_iPrimaryAmmoType) < 1;
		if (!IsMeleeWeapon() && empty)
			HandleFireOnEmpty();
		else if (owner->GetWaterLevel() == kFullyUnderWater && !m_bFiresUnderwater)
		{
			WeaponSound(EMPTY);
			NetworkSet(m_flNextPrimaryAttack, now + 0.2f);
			return;
		}
		else
		{
			// A fresh press fires at once; only a held button keeps to the refire time.
			if (owner->m_afButtonPressed & BUTTON_ATTACK)
				NetworkSet(m_flNextPrimaryAttack, now);
			PrimaryAttack();
		}
	}

	if ((buttons & WEAPON_BUTTON_RELOAD) && UsesClipsForAmmo1() && !m_bInReload)
	{
		Reload();
		m_fFireDuration = 0.0f;
	}

	if (!(buttons & (BUTTON_ATTACK | BUTTON_ATTACK2 | WEAPON_BUTTON_RELOAD)))
	{
		if (!ReloadOrSwitchWeapons() && !m_bInReload)
			WeaponIdle();
	}
}

bool CSharedCombatWeapon::ReloadOrSwitchWeapons()
{
	m_bFireOnEmpty = false;
	const float now = WeaponCurTime();
	const bool attackTimesPassed = m_flNextPrimaryAttack < now && m_flNextSecondaryAttack < now;
	if (!HasAnyAmmo() && attackTimesPassed)
	{
		if (GetWeaponFlags() & ITEM_FLAG_NOAUTOSWITCHEMPTY)
			return false;
		if (!SwitchAwayFromEmptyWeapon(this))
			return false;
		NetworkSet(m_flNextPrimaryAttack, now + 0.3f);
		return true;
	}
	if (UsesClipsForAmmo1() && m_iClip1 == 0 && !(GetWeaponFlags() & ITEM_FLAG_NOAUTORELOAD) && attackTimesPassed)
		return Reload();
	return false;
}

bool CSharedCombatWeapon::Reload() { return DefaultReload(GetMaxClip1(), GetMaxClip2(), ACT_VM_RELOAD); }

// The attack pressed on an empty weapon: the first time it clicks (at most every half
// second) and remembers; held on, it reloads or switches away. The attempt clears the
// remembered press; whether the press is remembered again at once is the library's.
void CSharedCombatWeapon::HandleFireOnEmpty()
{
	const float now = WeaponCurTime();
	if (m_bFireOnEmpty)
	{
		ReloadOrSwitchWeapons();
		m_fFireDuration = 0.0f;
		if (!kFireOnEmptyOutlastsReloadAttempt)
			return;
	}
	else if (m_flNextEmptySoundTime < now)
	{
		WeaponSound(EMPTY);
		m_flNextEmptySoundTime = now + 0.5f;
	}
	m_bFireOnEmpty = true;
}

// A reload starts only when the owner has rounds for it and a clip has room for some;
// attacks then wait until its animation has played.
bool CSharedCombatWeapon::DefaultReload(int clipSize1, int clipSize2, int activity)
{
	auto* owner = GetOwner();
	if (!owner || owner->GetAmmoCount(m_iPrimaryAmmoType) <= 0)
		return false;
	const int primary =
		UsesClipsForAmmo1() ? std::min(clipSize1 - m_iClip1, owner->GetAmmoCount(m_iPrimaryAmmoType)) : 0;
	const int secondary =
		UsesClipsForAmmo2() ? std::min(clipSize2 - m_iClip2, owner->GetAmmoCount(m_iSecondaryAmmoType)) : 0;
	if (primary <= 0 && secondary <= 0)
		return false;
	StartReloadShow(activity);
	const float done = WeaponCurTime() + SequenceDuration(GetSequence());
	owner->NetworkSet(owner->m_flNextAttack, done);
	NetworkSet(m_flNextPrimaryAttack, done);
	NetworkSet(m_flNextSecondaryAttack, done);
	m_bInReload = true;
	return true;
}

void CSharedCombatWeapon::FillClipsFromReserve()
{
	auto* owner = GetOwner();
	if (!owner)
		return;
	if (UsesClipsForAmmo1())
	{
		const int moved = std::min(GetMaxClip1() - m_iClip1, owner->GetAmmoCount(m_iPrimaryAmmoType));
		NetworkSet(m_iClip1, m_iClip1 + moved);
		owner->RemoveAmmo(moved, m_iPrimaryAmmoType);
	}
	if (UsesClipsForAmmo2())
	{
		const int moved = std::min(GetMaxClip2() - m_iClip2, owner->GetAmmoCount(m_iSecondaryAmmoType));
		NetworkSet(m_iClip2, m_iClip2 + moved);
		owner->RemoveAmmo(moved, m_iSecondaryAmmoType);
	}
}

// Once the reload time has passed: a weapon that reloads whole clips finishes; one that
// reloads a round at a time loads the next round and starts over, until the clip is
// full, the owner's reserve is spent, or the owner presses an attack with a round in it.
void CSharedCombatWeapon::CheckReload()
{
	const float now = WeaponCurTime();
	if (!m_bInReload || m_flNextPrimaryAttack > now)
		return;
	CSharedWeaponPlayer* player = GetPlayerOwner();
	if (!m_bReloadsSingly || !player)
	{
		FinishReload();
		NetworkSet(m_flNextPrimaryAttack, now);
		NetworkSet(m_flNextSecondaryAttack, now);
		m_bInReload = false;
		return;
	}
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
		NetworkSet(m_flNextPrimaryAttack, now);
		NetworkSet(m_flNextSecondaryAttack, now);
		return;
	}
	NetworkSet(m_iClip1, m_iClip1 + 1);
	player->RemoveAmmo(1, m_iPrimaryAmmoType);
	Reload();
}
