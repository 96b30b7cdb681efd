// What the client weapon does in its owner's commands, predicted the same way
// the server runs them: the base bullet attack, what a reload shows as it
// starts, and finishing it. The item frame, the empty click, the reload's start
// and the clips' refill are shared with the server
// (shared/gameplay/basecombatweapon_fire.cpp).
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

// The reload's sound, the weapon's animation and, once per command, the player's reload event.
void C_BaseCombatWeapon::StartReloadShow(int activity)
{
	WeaponSound(RELOAD);
	SendWeaponAnim(activity);
	if (C_BasePlayer* player = GetPlayerOwner())
		RaiseAnimationEvent(player, kAnimEventReload);
}

void C_BaseCombatWeapon::FinishReload()
{
	FillClipsFromReserve();
	if (m_bReloadsSingly)
		m_bInReload = false;
}

void C_BaseCombatWeapon::AbortReload()
{
	StopWeaponSound(RELOAD);
	m_bInReload = false;
}
