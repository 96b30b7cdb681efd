/*
 * Turns elapsed time into bullets. PrimaryAttack steps m_flNextPrimaryAttack forward one fire
 * interval at a time until it passes the present, takes a bullet per step from the clip and hands
 * the batch to the owner through FireBullets. The select-fire gun reuses that path: automatic fire
 * calls it directly, while burst fire has BurstThink call it for one round per think, with
 * m_iBurstSize counting the rounds left. WeaponSound reads the same counter, so it must be set
 * before the burst's first round.
 */
#include "server/weapons/krmachinegun.h"

#include <algorithm>

#include "platform/engine/random.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_default_ids.h"
#include "server/effects/soundent.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "shared/entity/bulletinfo.h"
#include "shared/entry/usercmd.h"

DATA_BEGIN(CKRMachineGun)
DATA_FIELD(m_nShotsFired, FIELD_INTEGER)
DATA_FIELD(m_flNextSoundTime, FIELD_TIME)
DATA_END()

EXTERN_SEND_TABLE(DT_BaseKRCombatWeapon);
QV_SERVER_CLASS_IMPL(CKRMachineGun, DT_KRMachineGun)
SEND_TABLE_BEGIN(CKRMachineGun, DT_KRMachineGun)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseKRCombatWeapon)), SEND_TABLE_END()

namespace
{
constexpr float kKrmachinegunAutoaimFiveDegrees = 0.08716f;
constexpr float kMaxBulletDistance = 56755.84f;
} // namespace

bool CKRMachineGun::Deploy()
{
	m_nShotsFired = 0;
	return BaseClass::Deploy();
}

void CKRMachineGun::ItemPostFrame()
{
	CBasePlayer* player = GetPlayerOwner();
	if (!player)
		return;
	// The count covers one hold of the trigger: a frame without the attack button ends it.
	if (!(player->m_nButtons & BUTTON_ATTACK))
		m_nShotsFired = 0;
	BaseClass::ItemPostFrame();
}

void CKRMachineGun::PrimaryAttack()
{
	CBasePlayer* player = GetPlayerOwner();
	if (!player)
		return;
	// With a clip, an empty one stops the attack even when reserve ammo remains; without one the
	// reserve decides. Returning here leaves m_flNextPrimaryAttack where it was.
	if (UsesClipsForAmmo1() ? m_iClip1 == 0 : player->GetAmmoCount(m_iPrimaryAmmoType) <= 0)
		return;
	++m_nShotsFired;
	// Comes before the loop because it passes the time this shot was due, which the loop then
	// moves on.
	WeaponSound(SINGLE, m_flNextPrimaryAttack);
	player->DoMuzzleFlash();

	// Several bullets in one frame when frames are longer than the fire interval.
	const float now = Now();
	const float rate = GetFireRate();
	int bullets = 0;
	// With the next attack due at 10.00, a rate of 0.1 and now at 10.25, the steps are 10.00,
	// 10.10 and 10.20: three bullets, next attack at 10.30.
	while (m_flNextPrimaryAttack <= now)
	{
		NetworkSet(m_flNextPrimaryAttack, m_flNextPrimaryAttack + rate);
		++bullets;
		// A rate that does not move the time would never end the frame.
		if (!(rate > 0.0f))
			break;
	}
	if (UsesClipsForAmmo1())
	{
		// Three bullets due with two in the clip fire two; the attack time has still moved by
		// three intervals.
		bullets = std::min(bullets, static_cast<int>(m_iClip1));
		NetworkSet(m_iClip1, m_iClip1 - bullets);
	}

	BulletFireInfo_t info;
	info.m_iShots = bullets;
	info.m_vecSrc = player->Weapon_ShootPosition();
	info.m_vecDirShooting = player->GetAutoaimVector(kKrmachinegunAutoaimFiveDegrees);
	info.m_vecSpread = player->GetAttackSpread(this, nullptr);
	info.m_flDistance = kMaxBulletDistance;
	info.m_iAmmoType = m_iPrimaryAmmoType;
	info.m_iTracerFreq = 2;
	FireBullets(info);

	AddViewKick();
	CSoundEnt::InsertSound(SOUND_COMBAT, GetAbsOrigin(), 1500, 0.2f, player);
	if (m_iClip1 == 0 && player->GetAmmoCount(m_iPrimaryAmmoType) < 1)
		player->SetSuitUpdate("!VUX_AMO0", false, 0);
	SendWeaponAnim(GetPrimaryAttackActivity());
	player->SetAnimation(PLAYER_ATTACK1);
	player->m_flFlashTime = now + 0.5f;
}

void CKRMachineGun::FireBullets(const BulletFireInfo_t& info)
{
	if (CBasePlayer* player = GetPlayerOwner())
		player->FireBullets(info);
}

int CKRMachineGun::WeaponRangeAttack1Condition(float dot, float distance)
{
	// The clip, not the reserve: an NPC's gun is empty when its clip is.
	if (m_iClip1 <= 0)
		return COND_NO_PRIMARY_AMMO;
	return BaseClass::WeaponRangeAttack1Condition(dot, distance);
}

void CKRMachineGun::ApplyMachineGunKick(CBasePlayer* player, float easyDampen, float maxVerticalKick,
										float fireDuration, float slideLimitTime)
{
	if (!player || !(slideLimitTime > 0.0f))
		return;
	// Grows linearly until slideLimitTime, then stays at the maximum. With a maximum of 10, 1
	// second of fire and a limit of 2, kick is 5, so the offset starts as pitch -5.2, yaw about
	// -1.73 and roll 0.725.
	const float kick = maxVerticalKick * (std::min(fireDuration, slideLimitTime) / slideLimitTime);
	player->ViewPunchReset(10.0f);
	QAngle offset(-(0.2f + kick), -(0.2f + kick) / 3.0f, 0.1f + kick / 8.0f);
	if (enginerandom && enginerandom->RandomInt(-1, 1) >= 0)
		offset.y = -offset.y;
	if (enginerandom && enginerandom->RandomInt(-1, 1) >= 0)
		offset.z = -offset.z;
	if (g_gameRules && g_gameRules->IsSkillLevel(SKILL_EASY))
		offset = offset * easyDampen;
	// The kick never carries the punch beyond these, whatever the burst.
	const float limits[3] = {24.0f, 3.0f, 1.0f};
	// The limits apply to the sum of punch and offset. With pitch already at -22, an offset of
	// -5.2 is cut to -2, which would reach -24.
	const QAngle& punch = player->m_Local.m_vecPunchAngle;
	for (int i = 0; i < 3; ++i)
		offset[i] = std::max(-limits[i] - punch[i], std::min(limits[i] - punch[i], offset[i]));
	player->ViewPunch(offset * 0.5f);
}

int CKRMachineGun::PlayRealtimeShotSounds(int)
{
	const float now = Now();
	// Sounds missed while the gun was silent are dropped here instead of being played late.
	if (m_flNextSoundTime < now)
		m_flNextSoundTime = now;
	const float interval = std::max(0.0f, std::min(0.2f, m_flAnimTime - m_flPrevAnimTime));
	int played = 0;
	for (int i = 0; i < 2; ++i)
	{
		// From a sound time equal to now and a rate of 0.1, an interval of 0.15 plays two sounds
		// and one of 0.05 plays one. The advanced time carries over to the next call.
		if (m_flNextSoundTime < now + interval)
		{
			WeaponSound(SINGLE_NPC, m_flNextSoundTime);
			m_flNextSoundTime += GetFireRate();
			++played;
		}
	}
	return played;
}

DATA_BEGIN(CKRSelectFireMachineGun)
DATA_FIELD(m_iBurstSize, FIELD_INTEGER)
DATA_FIELD(m_iFireMode, FIELD_INTEGER)
DATA_THINKFUNC(BurstThink)
DATA_END()

EXTERN_SEND_TABLE(DT_KRMachineGun);
QV_SERVER_CLASS_IMPL(CKRSelectFireMachineGun, DT_KRSelectFireMachineGun)
SEND_TABLE_BEGIN(CKRSelectFireMachineGun, DT_KRSelectFireMachineGun)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_KRMachineGun)), SEND_TABLE_END()

namespace
{
constexpr int kFireModeAutomatic = 1;
constexpr int kFireModeBurst = 3;
} // namespace

CKRSelectFireMachineGun::CKRSelectFireMachineGun()
{
	m_fMinRange1 = m_fMinRange2 = 65.0f;
	m_fMaxRange1 = m_fMaxRange2 = 1024.0f;
}

bool CKRSelectFireMachineGun::Deploy()
{
	// This calls the base weapon's Deploy and skips CKRMachineGun's, so the shot count is reset
	// here too. The fire mode is kept.
	m_iBurstSize = 0;
	m_nShotsFired = 0;
	return CBaseKRCombatWeapon::Deploy();
}

void CKRSelectFireMachineGun::PrimaryAttack()
{
	if (m_bFireOnEmpty)
		return;
	if (m_iFireMode == kFireModeAutomatic)
	{
		CKRMachineGun::PrimaryAttack();
		SetWeaponIdleTime(Now() + 3.0f);
	}
	else if (m_iFireMode == kFireModeBurst)
	{
		// Set before BurstThink, since WeaponSound recognises the first round by a full counter.
		m_iBurstSize = GetBurstLength();
		BurstThink();
		SetThink(&CKRSelectFireMachineGun::BurstThink);
		// The first round has already gone. With the default timings and a start at 10.0, the
		// other two follow at about 10.1 and 10.2, and the next attack waits until 10.5.
		const float next = Now() + GetBurstCycleTime();
		NetworkSet(m_flNextPrimaryAttack, next);
		NetworkSet(m_flNextSecondaryAttack, next);
		SetNextThink(Now() + GetFireRate());
	}
}

void CKRSelectFireMachineGun::BurstThink()
{
	// Each step is one round: the burst start has already moved the next-attack
	// time to the end of the cycle, which would otherwise leave the later steps
	// nothing (or the first a volley) to fire.
	const float cycleEnd = m_flNextPrimaryAttack;
	NetworkSet(m_flNextPrimaryAttack, Now());
	CKRMachineGun::PrimaryAttack();
	// PrimaryAttack has set the next attack one interval ahead; the later of the two times wins,
	// so a middle round does not shorten the cycle.
	NetworkSet(m_flNextPrimaryAttack, std::max(cycleEnd, m_flNextPrimaryAttack));
	if (--m_iBurstSize <= 0)
	{
		m_iBurstSize = 0;
		SetThink(nullptr);
		SetWeaponIdleTime(Now());
	}
	else
		SetNextThink(Now() + GetFireRate());
}

void CKRSelectFireMachineGun::SecondaryAttack()
{
	if (m_iFireMode == kFireModeAutomatic)
	{
		m_iFireMode = kFireModeBurst;
		CKRMachineGun::WeaponSound(SPECIAL2);
	}
	else if (m_iFireMode == kFireModeBurst)
	{
		m_iFireMode = kFireModeAutomatic;
		CKRMachineGun::WeaponSound(SPECIAL1);
	}
	SendWeaponAnim(GetSecondaryAttackActivity());
	NetworkSet(m_flNextSecondaryAttack, Now() + 0.3f);
}

void CKRSelectFireMachineGun::WeaponSound(int soundType, float soundTime)
{
	// PrimaryAttack's SINGLE sound arrives here through the virtual call. The qualified calls
	// below go straight to the parent's version and so do not recurse.
	if (soundType != SINGLE || m_iFireMode == kFireModeAutomatic)
	{
		CKRMachineGun::WeaponSound(soundType, soundTime);
		return;
	}
	if (m_iFireMode != kFireModeBurst)
		return;
	// Whether the clip can cover the rounds left. With three rounds or more, the first step plays
	// BURST and the later ones are silent, as 2 of 2 and 1 of 1 still count as full. With two,
	// both rounds play SINGLE.
	const bool fullBurst = m_iClip1 >= m_iBurstSize;
	if (m_iBurstSize == GetBurstLength())
		CKRMachineGun::WeaponSound(fullBurst ? BURST : SINGLE, soundTime);
	else if (!fullBurst)
		CKRMachineGun::WeaponSound(SINGLE, soundTime);
}
