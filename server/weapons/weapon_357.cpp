/*
 * Fires the revolver and throws out its shells. PrimaryAttack either handles an empty cylinder or
 * spends one round, fires it along the auto-aim direction and then kicks the view. Shells do not
 * leave with the shot: Operator_HandleAnimEvent ejects them together when the view-model animation
 * sends its event.
 */
#include "server/weapons/weapon_357.h"

#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/soundent.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/player/player.h"
#include "shared/animation/studio_queries.h"
#include "shared/entity/bulletinfo.h"

QV_ENTITY_FACTORY(weapon_357, CWeapon357);

EXTERN_SEND_TABLE(DT_BaseKRCombatWeapon);
// The table adds no properties of its own to those of the base weapon.
QV_SERVER_CLASS_IMPL(CWeapon357, DT_Weapon357)
SEND_TABLE_BEGIN(CWeapon357, DT_Weapon357)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseKRCombatWeapon)), SEND_TABLE_END()

namespace
{
constexpr float kAutoaimFiveDegrees = 0.08716f;
constexpr float kMaxBulletRange = 56755.84f;
// The revolver's view-model event that opens the cylinder.
constexpr int kEventEjectShells = 3015;
constexpr int kShellsInCylinder = 6;
} // namespace

CWeapon357::CWeapon357()
{
	m_bReloadsSingly = false;
	m_bFiresUnderwater = false;
}

void CWeapon357::PrimaryAttack()
{
	CBasePlayer* player = GetPlayerOwner();
	if (!player)
		return;
	const float now = Now();
	if (m_iClip1 <= 0)
	{
		// An empty cylinder reloads, unless m_bFireOnEmpty is set; then it clicks, at most once
		// per 0.15 seconds. Neither path fires a shot.
		if (!m_bFireOnEmpty)
			Reload();
		else
		{
			WeaponSound(EMPTY);
			NetworkSet(m_flNextPrimaryAttack, now + 0.15f);
		}
		return;
	}

	WeaponSound(SINGLE);
	player->DoMuzzleFlash();
	SendWeaponAnim(ACT_VM_PRIMARYATTACK);
	player->SetAnimation(PLAYER_ATTACK1);
	// Both attacks wait for the same moment: a shot at 10.0 allows the next at 10.75.
	const float next = now + 0.75f;
	NetworkSet(m_flNextPrimaryAttack, next);
	NetworkSet(m_flNextSecondaryAttack, next);
	// The round is taken before the bullet is fired, so the check at the end of this method
	// already sees the new count.
	NetworkSet(m_iClip1, m_iClip1 - 1);

	// One round where the auto-aim points: the revolver has no spread and no tracers.
	BulletFireInfo_t info;
	info.m_iShots = 1;
	info.m_vecSrc = player->Weapon_ShootPosition();
	info.m_vecDirShooting = player->GetAutoaimVector(kAutoaimFiveDegrees);
	info.m_flDistance = kMaxBulletRange;
	info.m_iAmmoType = m_iPrimaryAmmoType;
	info.m_iTracerFreq = 0;
	player->FireBullets(info);

	player->m_flFlashTime = now + 0.5f;

	QAngle angles = player->LocalEyeAngles();
	// RandomInt includes both ends, so pitch and yaw each shift by -1, 0 or 1 degree. This turns
	// the real aim, after the bullet has gone; the punch below is applied separately.
	angles.x += enginerandom->RandomInt(-1, 1);
	angles.y += enginerandom->RandomInt(-1, 1);
	angles.z = 0.0f;
	player->SnapEyeAngles(angles);
	player->ViewPunch(QAngle(-8.0f, enginerandom->RandomFloat(-2.0f, 2.0f), 0.0f));

	CSoundEnt::InsertSound(SOUND_COMBAT, GetAbsOrigin(), 600, 0.2f, player);
	// True just after the last round, when the cylinder and the reserve are both empty.
	if (m_iClip1 == 0 && player->GetAmmoCount(m_iPrimaryAmmoType) <= 0)
		player->SetSuitUpdate("!VUX_AMO0", false, 0);
}

void CWeapon357::Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter*)
{
	// The revolver answers its own shell event and nothing else, not even with a warning.
	if (!event || event->event != kEventEjectShells)
		return;
	CBasePlayer* player = GetPlayerOwner();
	if (!player)
		return;
	const Vector centre = player->WorldSpaceCenter();
	// Six shells come out however many rounds were fired. Each gets its own offset of up to 4
	// units per axis and a random yaw, so they do not overlap in one spot.
	for (int i = 0; i < kShellsInCylinder; ++i)
	{
		CEffectData data;
		data.m_vOrigin = centre + RandomVectorInRange(-4.0f, 4.0f);
		data.m_vAngles = QAngle(90.0f, static_cast<float>(enginerandom->RandomInt(0, 360)), 0.0f);
		data.m_nEntIndex = entindex();
		DispatchEffect("ShellEject", data);
	}
}
