/*
 * Runs the pulse rifle's charged energy ball, its burst-driven recoil and vent animation, and the
 * shots soldiers fire from animation events. For a player, a secondary press only arms a delayed
 * shot. The per-frame update launches it once the charge time has passed, and reloading and
 * holstering are refused in between. Soldiers skip the charge: their animation events fire a
 * bullet or a ball at once. Both routes launch the ball through one helper, so its size, mass,
 * lifetime and speed are the same for either.
 */
#include "server/weapons/weapon_ar2.h"

#include <algorithm>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/soundent.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/player/player.h"
#include "server/npc/npc_combine.h"
#include "server/weapons/baseviewmodel.h"
#include "server/weapons/combine_ball_launch.h"
#include "shared/animation/studio_queries.h"

// Read at each launch, so a changed value applies from the next ball on.
ConVar sk_weapon_ar2_alt_fire_radius("sk_weapon_ar2_alt_fire_radius", "10");
ConVar sk_weapon_ar2_alt_fire_duration("sk_weapon_ar2_alt_fire_duration", "2");
ConVar sk_weapon_ar2_alt_fire_mass("sk_weapon_ar2_alt_fire_mass", "150");

QV_ENTITY_FACTORY(weapon_ar2, CWeaponAR2);

// Both halves of a pending charge are saved together; the flag without its time, or the time
// without the flag, would not bring the shot back after a load.
DATA_BEGIN(CWeaponAR2)
DATA_FIELD(m_flDelayedFire, FIELD_TIME)
DATA_FIELD(m_bShotDelayed, FIELD_BOOLEAN)
DATA_END()

EXTERN_SEND_TABLE(DT_KRMachineGun);
QV_SERVER_CLASS_IMPL(CWeaponAR2, DT_WeaponAR2)
SEND_TABLE_BEGIN(CWeaponAR2, DT_WeaponAR2)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_KRMachineGun)), SEND_TABLE_END()

namespace
{
// Two degrees in radians: 2 * 3.1416 / 180 = 0.0349.
constexpr float kAutoaimTwoDegrees = 0.0349f;
constexpr float kBallSpeed = 1000.0f;
constexpr float kChargeTime = 0.5f;
constexpr int kFullyUnderWater = 3;
// The soldiers' animation events: a shot, and the energy ball.
constexpr int kEventNPCShot = 3007;
constexpr int kEventNPCAltFire = 3103;

// One row for each proficiency level, indexed by the enum, so the order of rows matters. The first
// number shrinks from 7 at the lowest level to 1 at perfect.
const ProficiencySpread kProficiency[WEAPON_PROFICIENCY_PERFECT + 1] = {
	{7.0f, 0.75f}, {5.0f, 0.75f}, {3.0f, 0.85f}, {5.0f / 3.0f, 0.75f}, {1.0f, 1.0f}};

// Each row maps a general activity to this weapon's own, then says whether that translation is
// required. Several general activities may share one animation, as the angry and agitated idles
// do.
const acttable_t kActivities[] = {
	{ACT_RANGE_ATTACK1, ACT_RANGE_ATTACK_AR2, true},
	{ACT_RELOAD, ACT_RELOAD_SMG1, true},
	{ACT_IDLE, ACT_IDLE_SMG1, true},
	{ACT_IDLE_ANGRY, ACT_IDLE_ANGRY_SMG1, true},
	{ACT_WALK, ACT_WALK_RIFLE, true},
	{ACT_IDLE_RELAXED, ACT_IDLE_SMG1_RELAXED, false},
	{ACT_IDLE_STIMULATED, ACT_IDLE_SMG1_STIMULATED, false},
	{ACT_IDLE_AGITATED, ACT_IDLE_ANGRY_SMG1, false},
	{ACT_WALK_RELAXED, ACT_WALK_RIFLE_RELAXED, false},
	{ACT_WALK_STIMULATED, ACT_WALK_RIFLE_STIMULATED, false},
	{ACT_WALK_AGITATED, ACT_WALK_AIM_RIFLE, false},
	{ACT_RUN_RELAXED, ACT_RUN_RIFLE_RELAXED, false},
	{ACT_RUN_STIMULATED, ACT_RUN_RIFLE_STIMULATED, false},
	{ACT_RUN_AGITATED, ACT_RUN_AIM_RIFLE, false},
	{ACT_IDLE_AIM_RELAXED, ACT_IDLE_SMG1_RELAXED, false},
	{ACT_IDLE_AIM_STIMULATED, ACT_IDLE_AIM_RIFLE_STIMULATED, false},
	{ACT_IDLE_AIM_AGITATED, ACT_IDLE_ANGRY_SMG1, false},
	{ACT_WALK_AIM_RELAXED, ACT_WALK_RIFLE_RELAXED, false},
	{ACT_WALK_AIM_STIMULATED, ACT_WALK_AIM_RIFLE_STIMULATED, false},
	{ACT_WALK_AIM_AGITATED, ACT_WALK_AIM_RIFLE, false},
	{ACT_RUN_AIM_RELAXED, ACT_RUN_RIFLE_RELAXED, false},
	{ACT_RUN_AIM_STIMULATED, ACT_RUN_AIM_RIFLE_STIMULATED, false},
	{ACT_RUN_AIM_AGITATED, ACT_RUN_AIM_RIFLE, false},
	{ACT_WALK_AIM, ACT_WALK_AIM_RIFLE, true},
	{ACT_WALK_CROUCH, ACT_WALK_CROUCH_RIFLE, true},
	{ACT_WALK_CROUCH_AIM, ACT_WALK_CROUCH_AIM_RIFLE, true},
	{ACT_RUN, ACT_RUN_RIFLE, true},
	{ACT_RUN_AIM, ACT_RUN_AIM_RIFLE, true},
	{ACT_RUN_CROUCH, ACT_RUN_CROUCH_RIFLE, true},
	{ACT_RUN_CROUCH_AIM, ACT_RUN_CROUCH_AIM_RIFLE, true},
	{ACT_GESTURE_RANGE_ATTACK1, ACT_GESTURE_RANGE_ATTACK_AR2, false},
	{ACT_COVER_LOW, ACT_COVER_SMG1_LOW, false},
	{ACT_RANGE_AIM_LOW, ACT_RANGE_AIM_AR2_LOW, false},
	{ACT_RANGE_ATTACK1_LOW, ACT_RANGE_ATTACK_SMG1_LOW, true},
	{ACT_RELOAD_LOW, ACT_RELOAD_SMG1_LOW, false},
	{ACT_GESTURE_RELOAD, ACT_GESTURE_RELOAD_SMG1, true},
};

// Where a soldier wants its energy ball to go; false when the owner is no soldier.
bool SoldierAltFireTarget(CBaseCombatCharacter* owner, Vector* target)
{
	// The cast also gives null for a null owner, and the target is then left unwritten, so callers
	// must test the result before using it.
	auto* soldier = dynamic_cast<CNPC_Combine*>(owner);
	if (!soldier)
		return false;
	*target = soldier->GetAltFireTarget();
	return true;
}

CBaseEntity* LaunchBall(const Vector& origin, const Vector& velocity, CBaseEntity* owner)
{
	// Mass comes before duration in this call; both are floats, so swapping them would compile
	// without complaint.
	return LaunchCombineBall(origin, velocity, sk_weapon_ar2_alt_fire_radius.GetFloat(),
							 sk_weapon_ar2_alt_fire_mass.GetFloat(), sk_weapon_ar2_alt_fire_duration.GetFloat(), owner);
}
} // namespace

CWeaponAR2::CWeaponAR2()
{
	// The first pair of ranges bounds the rifle fire, the second the energy ball, which has the
	// narrower band: 256 to 1024 units.
	m_fMinRange1 = 65.0f;
	m_fMinRange2 = 256.0f;
	m_fMaxRange1 = 2048.0f;
	m_fMaxRange2 = 1024.0f;
	m_nShotsFired = 0;
	m_nVentPose = -1;
}

void CWeaponAR2::Precache()
{
	BaseClass::Precache();
	// The ball is created only in play, so what it needs is loaded here, ahead of the first shot.
	UTIL_PrecacheOther("prop_combine_ball");
	UTIL_PrecacheOther("env_entity_dissolver");
}

const ProficiencySpread* CWeaponAR2::GetProficiencyValues() { return kProficiency; }
const acttable_t* CWeaponAR2::ActivityList() { return kActivities; }
int CWeaponAR2::ActivityListCount() { return static_cast<int>(sizeof(kActivities) / sizeof(kActivities[0])); }

void CWeaponAR2::ItemPostFrame()
{
	// Runs before the base update, so the attack times set by the launch are already in force when
	// the base class handles the frame.
	if (m_bShotDelayed && Now() > m_flDelayedFire)
		DelayedAttack();

	CBasePlayer* player = GetPlayerOwner();
	if (CBaseViewModel* viewModel = player ? player->GetViewModel() : nullptr)
	{
		// A found index is kept. If the lookup gives -1 again, it is retried on the next frame.
		if (m_nVentPose == -1)
			m_nVentPose = viewModel->LookupPoseParameter("VentPoses");
		// The vent opens with the burst: 2 shots give 0.4, and 5 or more give 1.0. The cast keeps
		// the division from truncating to whole numbers.
		if (m_nVentPose >= 0)
			viewModel->SetPoseParameter(m_nVentPose, std::clamp(static_cast<float>(m_nShotsFired) / 5.0f, 0.0f, 1.0f));
	}
	BaseClass::ItemPostFrame();
}

void CWeaponAR2::SecondaryAttack()
{
	// Holding or pressing again must not restart a charge that is already running.
	if (m_bShotDelayed)
		return;
	const float now = Now();
	CBaseCombatCharacter* owner = GetOwner();
	// Fully submerged, the weapon clicks and waits half a second; no charge starts and no ammo is
	// spent.
	if (owner && owner->GetWaterLevel() == kFullyUnderWater)
	{
		SendWeaponAnim(ACT_VM_DRYFIRE);
		WeaponSound(EMPTY);
		NetworkSet(m_flNextSecondaryAttack, now + 0.5f);
		return;
	}
	m_bShotDelayed = true;
	const float next = now + kChargeTime;
	// The charge end also blocks both triggers, so no bullet can leave while the ball is building
	// up.
	m_flDelayedFire = next;
	NetworkSet(m_flNextSecondaryAttack, next);
	NetworkSet(m_flNextPrimaryAttack, next);
	SendWeaponAnim(ACT_VM_FIDGET);
	WeaponSound(SPECIAL1);
}

void CWeaponAR2::DelayedAttack()
{
	// Cleared before the owner check, so a shot whose player is gone is dropped instead of being
	// tried every frame, and reload and holster work again.
	m_bShotDelayed = false;
	CBasePlayer* player = GetPlayerOwner();
	if (!player)
		return;
	const float now = Now();
	SendWeaponAnim(ACT_VM_SECONDARYATTACK);
	const float next = now + SequenceDuration();
	player->NetworkSet(player->m_flNextAttack, next);
	NetworkSet(m_flNextSecondaryAttack, next);

	player->DoMuzzleFlash();
	player->m_flFlashTime = now + 0.5f;
	WeaponSound(WPN_DOUBLE);

	const Vector source = player->Weapon_ShootPosition();
	// The aim direction is scaled to 1000 units per second, and the player is passed along as the
	// ball's owner.
	LaunchBall(source, player->GetAutoaimVector(kAutoaimTwoDegrees) * kBallSpeed, player);

	UTIL_ScreenFade(player, color32{255, 255, 255, 64}, 0.1f, 0.0f, FFADE_IN);

	QAngle angles = player->LocalEyeAngles();
	// This turns the real view by up to 4 whole degrees each way, so the player's aim stays
	// shifted. The punch below is a separate kick on top.
	angles.x += enginerandom->RandomInt(-4, 4);
	angles.y += enginerandom->RandomInt(-4, 4);
	angles.z = 0.0f;
	player->SnapEyeAngles(angles);
	// The pitch bounds go to the stream high-first as they always have; the host's
	// stream answers the low bound it is given for such a pair, a punch of -8.
	const int pitch = enginerandom->RandomInt(-8, -12);
	const int yaw = enginerandom->RandomInt(1, 2);
	player->ViewPunch(QAngle(static_cast<float>(pitch), static_cast<float>(yaw), 0.0f));

	// Ammo is taken at launch, not at the start of the charge, so a charge that never fires costs
	// nothing.
	player->RemoveAmmo(1, m_iSecondaryAmmoType);
	NetworkSet(m_flNextPrimaryAttack, now + 0.5f);
	NetworkSet(m_flNextSecondaryAttack, now + 1.0f);
}

bool CWeaponAR2::Reload()
{
	// A reload would otherwise overlap the charge animation and the coming launch.
	if (m_bShotDelayed)
		return false;
	return BaseClass::Reload();
}

int CWeaponAR2::GetPrimaryAttackActivity()
{
	// Recoil climbs with the burst: counts 0 and 1 play the plain attack, 2 the first recoil, 3
	// the second, and 4 or more the third.
	if (m_nShotsFired < 2)
		return ACT_VM_PRIMARYATTACK;
	if (m_nShotsFired < 3)
		return ACT_VM_RECOIL1;
	if (m_nShotsFired < 4)
		return ACT_VM_RECOIL2;
	return ACT_VM_RECOIL3;
}

void CWeaponAR2::AddViewKick()
{
	if (CBasePlayer* player = GetPlayerOwner())
		ApplyMachineGunKick(player, 0.5f, 8.0f, m_fFireDuration, 5.0f);
}

void CWeaponAR2::DoImpactEffect(TraceResult& trace, int damageType)
{
	CEffectData data;
	// Moved one unit out along the surface normal, so the effect starts in front of the wall and
	// not inside it.
	data.m_vOrigin = trace.endpos + trace.plane.normal;
	data.m_vNormal = trace.plane.normal;
	data.m_flScale = 1.0f;
	DispatchEffect("AR2Impact", data);
	BaseClass::DoImpactEffect(trace, damageType);
}

void CWeaponAR2::Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter* operatorCharacter)
{
	const int number = event ? event->event : 0;
	if (number == kEventNPCShot)
	{
		// The event ends here for anything that is not an AI character: no sound, no bullet and no
		// round taken.
		auto* npc = dynamic_cast<CAI_BaseNPC*>(operatorCharacter);
		if (!npc)
			return;
		const Vector source = npc->Weapon_ShootPosition();
		const Vector direction = npc->GetActualShootTrajectory(source);
		PlayRealtimeShotSounds();
		// Other AI can hear the shot within 1500 units for 0.2 seconds.
		CSoundEnt::InsertSound(SOUND_COMBAT, npc->GetAbsOrigin(), 1500, 0.2f, npc);
		FireNPCBullet(npc, source, direction, 2);
		NetworkSet(m_iClip1, m_iClip1 - 1);
		return;
	}
	if (number == kEventNPCAltFire)
	{
		// The launch sound plays even when no target is found and no ball follows.
		WeaponSound(WPN_DOUBLE);
		Vector target;
		if (operatorCharacter && SoldierAltFireTarget(operatorCharacter, &target))
		{
			const Vector source = operatorCharacter->Weapon_ShootPosition();
			// Only the direction to the target counts; after normalizing, a near and a far target
			// get the same ball speed.
			Vector direction = target - source;
			NormalizeVector(direction);
			LaunchBall(source, direction * kBallSpeed, operatorCharacter);
		}
		return;
	}
	BaseClass::Operator_HandleAnimEvent(event, operatorCharacter);
}
