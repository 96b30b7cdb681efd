// The attack helicopter's gun: a heard charge-up, then bursts whose hits on the
// player are budgeted per cycle; near misses and a shrinking aim disc against
// a driving player; continuous fire in bullrush; electric zaps for the drone.
#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/server_game_entities.h"
#include "brodel1/math/collision.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "shared/animation/activities.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/effects/effect_dispatch.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_world.h"
#include "server/npc_machines/npc_attackhelicopter.h"
#include "server/physics/physics_hook.h"
#include "server/player/player.h"
#include "shared/entity/bulletinfo.h"
#include "shared/sound/soundenvelope.h"

// Runs the gun as a cycle of idle, charging and firing, and picks what each round is aimed at.
// FireGun is the entry point: it yields to zaps or bombs, turns the gun, then hands over to the
// method for m_nGunState. DoGunCharging sets the burst count and the hit and near-miss budgets,
// the shooting methods spend them, and FireBullets counts the hits by watching the player's health
// and armour. ShutdownGun can cut the cycle short, and the bullrush states of the flight code do
// so. The drone skips the cycle and has its own timed attack.
ConVar sk_helicopter_firingcone("sk_helicopter_firingcone", "20.0", 0,
								"The angle in degrees of the cone in which the shots will be fired");
ConVar sk_helicopter_burstcount("sk_helicopter_burstcount", "12", 0,
								"How many shot bursts to fire after charging up. The bigger the number, the longer "
								"the firing is");
ConVar sk_helicopter_roundsperburst("sk_helicopter_roundsperburst", "5", 0, "How many shots to fire in a single burst");
ConVar g_helicopter_chargetime("g_helicopter_chargetime", "2.0", 0,
							   "How much time we have to wait (on average) between the time we start hearing the "
							   "charging sound + the chopper fires");
ConVar g_helicopter_idletime("g_helicopter_idletime", "3.0", 0,
							 "How much time we have to wait (on average) after we fire before we can charge up again");
extern ConVar g_helicopter_maxfiringdist;

namespace
{
CSoundEnvelopeController& AttackhelicopterGunSounds() { return CSoundEnvelopeController::GetController(); }
constexpr int kBulletOption = 8;

// The factor halves the angle and turns it into radians: a cone of 20 degrees gives the sine of
// 10, about 0.174.
float ConeSine() { return std::sin(sk_helicopter_firingcone.GetFloat() * 0.008722222f); }

// A random point of the middle half of the entity's bounds.
Vector RandomPointInMiddle(CBaseEntity* entity)
{
	const Vector local = EngineRandomVector(Vector(0.25f, 0.25f, 0.25f), Vector(0.75f, 0.75f, 0.75f));
	Vector world;
	entity->CollisionProp()->NormalizedToWorldSpace(local, &world);
	return world;
}

// A random point anywhere within the entity's bounds.
Vector RandomPointInBounds(CBaseEntity* entity)
{
	const Vector local = EngineRandomVector(Vector(0.0f, 0.0f, 0.0f), Vector(1.0f, 1.0f, 1.0f));
	Vector world;
	entity->CollisionProp()->NormalizedToWorldSpace(local, &world);
	return world;
}

void Unit(Vector& v) { NormalizeVector(v); }

// One aimed round of the gun: its ammunition, a tracer on every round, long range.
BulletFireInfo_t AimedRound(const Vector& muzzle, int ammoType)
{
	BulletFireInfo_t info;
	info.m_vecSrc = muzzle;
	info.m_iAmmoType = ammoType;
	info.m_iTracerFreq = 1;
	info.m_flDistance = 16384.0f;
	info.m_nFlags = kBulletOption;
	return info;
}
} // namespace

bool CNPC_AttackHelicopter::IsDeadlyShooting()
{
	if (m_bDeadlyShooting)
		return true;
	// Hovering over an idle player counts as deadly just while he is on foot; entering a vehicle
	// ends it.
	if (m_nAttackMode == ATTACK_MODE_BULLRUSH_VEHICLE && m_nSecondaryMode == BULLRUSH_MODE_SHOOT_IDLE_PLAYER)
		return GetEnemy() && GetEnemy()->IsPlayer() && !GetEnemyVehicle();
	return false;
}

int CNPC_AttackHelicopter::GetShootingMode()
{
	// Deadly shooting is tested first, so the idle-player mode of bullrush gets the long cycle
	// instead of the continuous one.
	if (IsDeadlyShooting())
		return SHOOT_MODE_LONG_CYCLE;
	if (m_nAttackMode == ATTACK_MODE_BULLRUSH_VEHICLE)
		return SHOOT_MODE_CONTINUOUS;
	return m_nShootingMode;
}

float CNPC_AttackHelicopter::GetMaxFiringDistance()
{
	return GetEnemyVehicle() ? 8000.0f : g_helicopter_maxfiringdist.GetFloat();
}

Vector CNPC_AttackHelicopter::GetAttackSpread(CBaseCombatWeapon*, CBaseEntity*)
{
	// This is three quarters of the half angle used by ConeSine: at 20 degrees, 7.5 degrees and
	// about 0.13.
	const float s = std::sin(sk_helicopter_firingcone.GetFloat() * 0.0065416666f);
	return Vector(s, s, s);
}

void CNPC_AttackHelicopter::DoMuzzleFlash()
{
	BaseClass::DoMuzzleFlash();
	CEffectData data;
	data.m_nAttachmentIndex = m_nMuzzleAttachment;
	data.m_nEntIndex = entindex();
	data.m_flScale = 1.0f;
	DispatchEffect("ChopperMuzzleFlash", data);
}

// --- the per-step gun logic --------------------------------------------------------------------------------

bool CNPC_AttackHelicopter::FireGun()
{
	// The drone reports true even on steps where its attack is still waiting for its timer.
	if (m_spawnflags & SF_HELICOPTER_ELECTRICAL_DRONE)
	{
		DoZapAttack();
		return true;
	}
	const float now = Now();
	// These sight tests hold back a new charge, not one under way. The enemy must have been seen
	// within the last second and the grace period since m_flPrevSeen must be over.
	if (m_nGunState == GUN_STATE_IDLE && m_nAttackMode != ATTACK_MODE_BULLRUSH_VEHICLE)
		if (m_flLastSeen + 1.0f <= now || m_flPrevSeen + m_flGracePeriod > now)
			return false;
	// Bombs come before the gun. For vehicle runs ShouldDropBombs demands an idle gun, so a burst
	// in progress is not cut off here.
	if (ShouldDropBombs())
	{
		DropBombs();
		return false;
	}
	if (m_nAttackMode == ATTACK_MODE_BULLRUSH_VEHICLE)
	{
		if (m_nSecondaryMode == BULLRUSH_MODE_MEGA_BOMB)
		{
			DropBullrushBombs();
			return false;
		}
		if (m_nSecondaryMode == BULLRUSH_MODE_SHOOT_IDLE_PLAYER)
		{
			// For the first six seconds over an idle player the gun stays silent, and one left
			// running from the gun pass is stopped.
			if (SecondaryModeTime() < 6.0f)
			{
				if (m_nGunState != GUN_STATE_IDLE)
					ShutdownGun();
				return false;
			}
		}
		else if (m_nSecondaryMode != BULLRUSH_MODE_SHOOT_GUN)
		{
			return false;
		}
	}

	Vector gun;
	GunAttachmentOrOrigin(m_nGunAttachment, &gun);
	// While idle the gun follows m_vecTargetPosition; from charging on, it follows the vehicle's
	// body if the enemy is driving.
	const Vector target =
		(GetEnemyVehicle() && m_nGunState != GUN_STATE_IDLE) ? ComputeVehicleTarget() : m_vecTargetPosition;
	Vector aim = target - gun;
	Unit(aim);
	PoseGunTowardTargetDirection(aim);
	// When the charge completes, the state is already firing, so this same call goes on to shoot
	// the first burst.
	if (m_nGunState == GUN_STATE_CHARGING && !DoGunCharging())
		return false;

	Vector muzzle;
	GunAttachmentOrOrigin(m_nMuzzleAttachment, &muzzle);
	// The barrel is the line the model really points along, which can lag behind the wanted aim;
	// DoGunIdle compares the two.
	Vector barrel = muzzle - gun;
	Unit(barrel);
	if (m_nGunState == GUN_STATE_FIRING)
		return DoGunFiring(muzzle, barrel, target);
	return DoGunIdle(barrel, aim);
}

bool CNPC_AttackHelicopter::PoseGunTowardTargetDirection(const Vector& direction)
{
	Vector local;
	MatrixInverseRotateVector(direction, EntityToWorldTransform(), local);
	QAngle angles;
	VectorToAngles(local, angles);
	float pitch = AngleNormalize(angles.x);
	float yaw = AngleNormalize(angles.y);
	// During a rush the gun stays within narrow limits of straight ahead, so the body does most of
	// the aiming.
	if (m_nAttackMode == ATTACK_MODE_BULLRUSH_VEHICLE && m_nSecondaryMode != BULLRUSH_MODE_SHOOT_IDLE_PLAYER &&
		GetEnemy())
	{
		pitch = GetEnemyVehicle() ? std::clamp(pitch, -12.0f, 0.0f) : std::clamp(pitch, -10.0f, 10.0f);
		yaw = std::clamp(yaw, -10.0f, 10.0f);
	}
	// The gun turns at most 12 degrees a call: from 0 toward 30 it passes 12 and 24 before
	// arriving.
	m_angGun.x = ApproachValue(pitch, m_angGun.x, 12.0f);
	m_angGun.y = ApproachValue(yaw, m_angGun.y, 12.0f);
	SetPoseParameterByName("weapon_pitch", -m_angGun.x);
	SetPoseParameterByName("weapon_yaw", m_angGun.y);
	return true;
}

// Starts the charge. In the two shooting modes of bullrush it skips the cooldown, range and
// alignment tests, because the state machine has already chosen the moment.
bool CNPC_AttackHelicopter::DoGunIdle(const Vector& barrel, const Vector& aim)
{
	if (m_nAttackMode == ATTACK_MODE_BULLRUSH_VEHICLE &&
		(m_nSecondaryMode == BULLRUSH_MODE_SHOOT_GUN || m_nSecondaryMode == BULLRUSH_MODE_SHOOT_IDLE_PLAYER))
	{
		EmitSound("NPC_AttackHelicopter.ChargeGun");
		m_nGunState = GUN_STATE_CHARGING;
		m_flChargeTime = Now() + g_helicopter_chargetime.GetFloat();
		m_flCircleOfDeathRadius = 350.0f;
		return true;
	}
	CBaseEntity* enemy = GetEnemy();
	if (m_flNextAttack > Now() || !enemy)
		return false;
	if ((enemy->WorldSpaceCenter() - WorldSpaceCenter()).Length() > GetMaxFiringDistance())
		return false;
	// The barrel must lie within half the firing cone of the aim, and within 15 degrees at most: a
	// 20 degree cone allows 10. A gun still turning therefore does not begin to charge.
	const float cone = std::min(sk_helicopter_firingcone.GetFloat() * 0.5f, 15.0f);
	if (DotProduct(barrel, aim) < std::cos(cone * 0.017444445f))
		return false;

	EmitSound("NPC_AttackHelicopter.ChargeGun");
	const float charge = g_helicopter_chargetime.GetFloat();
	// A charge time of 2.0 varies between 1.8 and 2.2 seconds.
	m_flChargeTime = Now() + EngineRandomFloat(charge - 0.1f * charge, charge + 0.1f * charge);
	// Swerving is measured afresh for this charge. With the last spin set to zero, the first
	// sample adds the vehicle's whole present yaw rate.
	m_flAvoidMetric = 0.0f;
	m_vecLastAngVelocity = QAngle(0, 0, 0);
	m_nGunState = GUN_STATE_CHARGING;
	return true;
}

void CNPC_AttackHelicopter::UpdateAvoidMetric()
{
	CBaseEntity* vehicle = GetEnemyVehicle();
	if (!vehicle)
		return;
	// A driven vehicle is a physics object: its turning lives there, not in the entity's own angular velocity.
	QAngle spin;
	vehicle->GetVelocity(nullptr, &spin);
	// Adds up changes of yaw rate, not the rate itself, so a steady turn adds nothing after its
	// first sample. Readings of 0, 40 and 10 add 40 + 30 = 70.
	m_flAvoidMetric += std::fabs(spin.y - m_vecLastAngVelocity.y);
	m_vecLastAngVelocity = spin;
}

// Rates how hard the target is to hit, from 0 to 1, as the average of speed and swerving. Speed
// 375 and metric 250 are both halfway, giving 0.5; full speed without swerving gives 0.5 too.
float CNPC_AttackHelicopter::VehicleAvoidance(float speed, float avoidMetric)
{
	const float v = std::clamp(speed, 150.0f, 600.0f);
	const float m = std::clamp(avoidMetric, 100.0f, 400.0f);
	return ((v - 150.0f) / 450.0f + (m - 100.0f) / 300.0f) * 0.5f;
}

// Returns false while the charge lasts, sampling the vehicle's swerving on each call. On the call
// that ends it, the budgets for the whole firing cycle are fixed from those samples.
bool CNPC_AttackHelicopter::DoGunCharging()
{
	UpdateAvoidMetric();
	if (m_flChargeTime > Now())
		return false;
	m_nGunState = GUN_STATE_FIRING;
	if (m_spawnflags & SF_HELICOPTER_AGGRESSIVE)
		SetPauseState(PAUSE_AT_NEXT_LOS_TRACK);

	int multiplier = 1;
	switch (GetShootingMode())
	{
	case SHOOT_MODE_LONG_CYCLE:
		// Sixty bursts with no extra pause. The doubled budget allows 400 hits against a player on
		// foot under deadly shooting.
		m_nRemainingBursts = 60;
		m_flIdleTimeDelay = 0.0f;
		multiplier = 2;
		break;
	case SHOOT_MODE_CONTINUOUS:
		if (m_nAttackMode == ATTACK_MODE_BULLRUSH_VEHICLE)
		{
			// In bullrush this is a position in a repeating count, not a total. DoGunFiring makes
			// the burst at 0 the sure hit and then wraps to 4, so the second burst is the first
			// sure one and then every fifth.
			m_nRemainingBursts = 1;
		}
		else
		{
			m_nRemainingBursts = 0;
			multiplier = 1000;
		}
		m_flIdleTimeDelay = 0.0f;
		break;
	default:
	{
		const int count = sk_helicopter_burstcount.GetInt();
		// A default count of 12 gives 12 to 24 bursts. Longer cycles earn a longer pause, 0.1
		// seconds per extra burst: 18 bursts add 0.6.
		m_nRemainingBursts = EngineRandomInt(count, 2 * count);
		m_flIdleTimeDelay = 0.1f * (m_nRemainingBursts - count);
		break;
	}
	}

	if (CBaseEntity* vehicle = GetEnemyVehicle())
	{
		// A faster, more swerving driver is hit less and shot at more widely. At 0 the hit budget
		// is 6 to 8 and the disc radius 150. At 0.5 they are 2 to 4 and 250, with 33 to 43 near
		// shots. At 1 they are 0 or 1 and 350.
		const float m = VehicleAvoidance(vehicle->GetSmoothedVelocity().Length(), m_flAvoidMetric);
		const int hits = static_cast<int>(7.5f - 7.5f * m);
		// The test keeps the lower bound at 0 when the rounded-down count is already 0.
		m_nMaxBurstHits = EngineRandomInt(hits < 1 ? 0 : hits - 1, hits + 1);
		const int near = static_cast<int>(70.5f - 65.0f * m);
		m_nMaxNearShots = EngineRandomInt(near < 5 ? 0 : near - 5, near + 5);
		m_flCircleOfDeathRadius = (3.0f * m * m - 2.0f * m * m * m) * 200.0f + 150.0f;
	}
	else
	{
		// On foot the budget is 6 to 9 hits, or 200 under deadly shooting. The near-shot limit is
		// set high because FireGunShot, which spends it, serves vehicle targets.
		m_nMaxBurstHits = IsDeadlyShooting() ? 200 : EngineRandomInt(6, 9);
		m_nMaxNearShots = 10000;
	}
	// The counters restart with each completed charge, so unused hits do not carry over.
	m_nBurstHits = 0;
	m_nNearShots = 0;
	m_nMaxBurstHits *= multiplier;
	m_nMaxNearShots *= multiplier;
	return true;
}

bool CNPC_AttackHelicopter::DoGunFiring(const Vector& muzzle, const Vector& barrel, const Vector& target)
{
	if (m_pGunFiringSound && AttackhelicopterGunSounds().GetVolume(m_pGunFiringSound) < 1.0f)
		AttackhelicopterGunSounds().ChangeVolume(m_pGunFiringSound, 1.0f, 0.01f);

	CBaseEntity* enemy = GetEnemy();
	// The order of these tests matters. The bullrush gun pass shoots along the barrel even at a
	// vehicle, and the vehicle comes before the enemy on foot because a driving player would match
	// both.
	if (m_nAttackMode == ATTACK_MODE_BULLRUSH_VEHICLE && m_nSecondaryMode == BULLRUSH_MODE_SHOOT_GUN)
		ShootAtFacingDirection(muzzle, barrel, m_nRemainingBursts == 0);
	else if (GetEnemyVehicle())
		ShootAtVehicle(muzzle, target);
	else if (enemy && !enemy->IsPlayer())
		ShootAtFacingDirection(muzzle, barrel, false);
	else if (enemy && IsDeadlyShooting())
		ShootAtFacingDirection(muzzle, barrel, true);
	else if (enemy)
		ShootAtPlayer(muzzle, barrel);
	else
		ShootAtFacingDirection(muzzle, barrel, false);

	if (m_nAttackMode == ATTACK_MODE_BULLRUSH_VEHICLE)
	{
		// A bullrush does not run out of bursts here; it goes on until the mode changes or
		// ShutdownGun is called.
		if (--m_nRemainingBursts < 0)
			m_nRemainingBursts = 4;
		return true;
	}
	if (--m_nRemainingBursts > 0)
		return true;

	if (m_pGunFiringSound)
		AttackhelicopterGunSounds().ChangeVolume(m_pGunFiringSound, 0.0f, 0.01f);
	const float idle = g_helicopter_idletime.GetFloat();
	// With an idle time of 3.0 the pause is 2.7 to 3.3 seconds, plus the delay earned by a long
	// cycle.
	NetworkSet(m_flNextAttack, Now() + EngineRandomFloat(0.9f * idle, 1.1f * idle) + m_flIdleTimeDelay);
	m_nGunState = GUN_STATE_IDLE;
	SetPauseState(PAUSE_NONE);
	return true;
}

// Stops the gun from any state. Unlike the normal end of a cycle it sets no pause, so a new charge
// may begin at once if the other tests allow it.
void CNPC_AttackHelicopter::ShutdownGun()
{
	NetworkSet(m_flNextAttack, Now());
	m_nGunState = GUN_STATE_IDLE;
	m_nRemainingBursts = 0;
	SetPauseState(PAUSE_NONE);
	if (m_pGunFiringSound)
		AttackhelicopterGunSounds().ChangeVolume(m_pGunFiringSound, 0.0f, 0.1f);
}

void CNPC_AttackHelicopter::ShutdownGunDuringBullrush()
{
	ShutdownGun();
	m_flBullrushAdditionalHeight = 0.0f;
}

// --- burst shapes ------------------------------------------------------------------------------------------

void CNPC_AttackHelicopter::ShootAtFacingDirection(const Vector& muzzle, const Vector& barrel, bool sureHit)
{
	int rounds = sk_helicopter_roundsperburst.GetInt();
	const float s = ConeSine();
	BulletFireInfo_t info;
	info.m_vecSrc = muzzle;
	info.m_iAmmoType = m_iAmmoType;
	info.m_iTracerFreq = 1;
	if (CBaseEntity* enemy = GetEnemy(); sureHit && enemy)
	{
		const Vector centre = enemy->WorldSpaceCenter();
		const Vector toCentre = centre - muzzle;
		const float along = DotProduct(toCentre, barrel);
		const float distance = toCentre.Length();
		// The sideways distance over the full distance is the sine of the angle off the barrel. At
		// 1000 units, 100 aside gives 0.1 and is hit with a 20 degree cone, while 200 aside gives
		// 0.2 and is not. A target directly behind would also give a small sine, which the test on
		// along rules out.
		if (along > 0.0f && distance > 0.0f && (toCentre - barrel * along).Length() / distance <= s)
		{
			info.m_vecDirShooting = toCentre / distance;
			info.m_vecSpread = Vector(0, 0, 0);
			info.m_flDistance = 16384.0f;
			info.m_nFlags = kBulletOption;
			FireBullets(info);
			// The sure round is paid for out of the burst, so the burst keeps its total.
			--rounds;
		}
	}
	DoMuzzleFlash();
	if (rounds <= 0)
		return;
	info.m_iShots = rounds;
	// The same info was used for the sure round, so direction, spread, range and flags must all be
	// set again for the scattered rounds.
	info.m_vecDirShooting = barrel;
	info.m_vecSpread = Vector(s, s, s);
	info.m_flDistance = 8192.0f;
	info.m_nFlags = 0;
	FireBullets(info);
}

int CNPC_AttackHelicopter::HitsAllowedThisBurst(int maxHits, int hits, int remainingBursts)
{
	if (remainingBursts == 0)
		return 0;
	// Shares the unused hits evenly among the bursts left, rounded to the nearest whole. With 9
	// allowed, 3 made and 4 bursts left, 6 / 4 + 0.5 gives 2. The test above avoids dividing by
	// zero.
	return static_cast<int>(static_cast<float>(maxHits - hits) / remainingBursts + 0.5f);
}

// Collects props around the enemy for rounds that should miss him but strike something close by.
// The box reaches 150 units each way from his centre, and at most 64 entities are looked at.
// Returns how many were stored, 0 without an enemy.
int CNPC_AttackHelicopter::BuildMissTargetList(int maxCount, CBaseEntity** out)
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy || maxCount <= 0)
		return 0;
	CBaseEntity* vehicle = GetEnemyVehicle();
	const Vector centre = enemy->WorldSpaceCenter();
	const Vector half(150, 150, 150);
	CBaseEntity* found[64];
	const int count = UTIL_EntitiesInBox(found, 64, centre - half, centre + half, 0);
	int listed = 0;
	for (int i = 0; i < count && listed < maxCount; ++i)
	{
		CBaseEntity* entity = found[i];
		if (entity == enemy || entity == vehicle)
			continue;
		if (entity->ClassMatches("prop_dynamic") || entity->ClassMatches("prop_physics") ||
			entity->ClassMatches("physics_prop"))
			out[listed++] = entity;
	}
	return listed;
}

namespace
{
void Shuffle(CBaseEntity** list, int count)
{
	// Callers take props from the front of the list, so mixing it varies which ones are struck
	// when there are more props than rounds.
	for (int i = 0; i < count; ++i)
		std::swap(list[i], list[EngineRandomInt(0, count - 1)]);
}
} // namespace

// Fires one aimed round, then spends the rest on props first, the player second and the open cone
// last. With 5 rounds, 2 props and 1 allowed hit: one aimed, two at props, one at the player and
// one along the barrel.
void CNPC_AttackHelicopter::ShootAtPlayer(const Vector& muzzle, const Vector& barrel)
{
	CBaseEntity* enemy = GetEnemy();
	BulletFireInfo_t info = AimedRound(muzzle, m_iAmmoType);
	info.m_vecDirShooting = GetActualShootTrajectory(muzzle);
	FireBullets(info);
	DoMuzzleFlash();

	CBaseEntity* misses[16];
	const int count = BuildMissTargetList(16, misses);
	Shuffle(misses, count);
	// Worked out after the aimed round, so a hit by that round is already counted.
	const int allowed = HitsAllowedThisBurst(m_nMaxBurstHits, m_nBurstHits, m_nRemainingBursts);

	int aimedAtEnemy = 0;
	const int rounds = sk_helicopter_roundsperburst.GetInt() - 1;
	for (int i = 0; i < rounds; ++i)
	{
		Vector target;
		if (i < count)
		{
			target = RandomPointInMiddle(misses[i]);
		}
		else if (enemy && aimedAtEnemy < allowed)
		{
			target = RandomPointInBounds(enemy);
			++aimedAtEnemy;
		}
		else
		{
			const float s = ConeSine();
			info.m_vecDirShooting = barrel;
			info.m_vecSpread = Vector(s, s, s);
			info.m_flDistance = 8192.0f;
			FireBullets(info);
			continue;
		}
		info.m_vecDirShooting = target - muzzle;
		Unit(info.m_vecDirShooting);
		// The spread is cleared so that the round goes straight to its chosen point.
		info.m_vecSpread = Vector(0, 0, 0);
		info.m_flDistance = 16384.0f;
		FireBullets(info);
	}
}

void CNPC_AttackHelicopter::ShootAtVehicle(const Vector& muzzle, const Vector& target)
{
	DoMuzzleFlash();
	int rounds = sk_helicopter_roundsperburst.GetInt();
	BulletFireInfo_t info = AimedRound(muzzle, m_iAmmoType);
	// While hits remain in the budget, one round goes for the driver's eyes, up to 5 units off on
	// each axis.
	if (m_nBurstHits < m_nMaxBurstHits && GetEnemy())
	{
		const Vector eye = GetEnemy()->EyePosition() + EngineRandomVector(Vector(-5.0f, -5.0f, -5.0f), Vector(5.0f, 5.0f, 5.0f));
		info.m_vecDirShooting = eye - muzzle;
		Unit(info.m_vecDirShooting);
		FireBullets(info);
		--rounds;
	}
	// With 5 rounds and one spent on the driver, 4 are left: 2 go through FireGunShot and 2 are
	// offered to props.
	const int aimed = rounds / 2;
	for (int i = 0; i < aimed; ++i)
		FireGunShot(muzzle, target);

	CBaseEntity* misses[16];
	const int count = BuildMissTargetList(16, misses);
	Shuffle(misses, count);
	// Counting down, the last rounds are the ones matched to props. With 2 rounds and one prop, i
	// = 1 goes to FireGunShot and i = 0 strikes the prop.
	for (int i = rounds - aimed - 1; i >= 0; --i)
	{
		if (i < count)
		{
			info.m_vecDirShooting = RandomPointInMiddle(misses[i]) - muzzle;
			Unit(info.m_vecDirShooting);
			FireBullets(info);
		}
		else
		{
			FireGunShot(muzzle, target);
		}
	}
}

// Picks the direction of one round at a vehicle from what is left of the budgets. An ordinary
// round into the disc costs one near shot, while a deliberate miss after the hits are used up
// costs six. From a fresh limit of 38, seven such misses exhaust it, and rounds then pass wider of
// the vehicle. Bullrush ignores both budgets.
void CNPC_AttackHelicopter::FireGunShot(const Vector& muzzle, const Vector& target)
{
	Vector direction;
	CBaseEntity* enemy = GetEnemy();
	if (m_nAttackMode == ATTACK_MODE_BULLRUSH_VEHICLE)
	{
		direction = ComputeCircleOfDeathDirection(muzzle, target);
	}
	else if (m_nNearShots >= m_nMaxNearShots && GetEnemyVehicle())
	{
		direction = ComputeNearMissDirection(GetEnemyVehicle(), 10.0f, 80.0f, muzzle);
	}
	else if (m_nBurstHits >= m_nMaxBurstHits && enemy)
	{
		direction = ComputeNearMissDirection(enemy, 20.0f, 50.0f, muzzle);
		m_nNearShots += 6;
	}
	else
	{
		++m_nNearShots;
		direction = ComputeCircleOfDeathDirection(muzzle, target);
	}
	BulletFireInfo_t info = AimedRound(muzzle, m_iAmmoType);
	info.m_vecDirShooting = direction;
	FireBullets(info);
}

Vector CNPC_AttackHelicopter::ComputeCircleOfDeathDirection(const Vector& muzzle, const Vector& target)
{
	float x, y;
	// Points outside the unit circle are drawn again, which spreads the rounds evenly over the
	// disc; an even draw of angle and radius would crowd the centre.
	do
	{
		x = EngineRandomFloat(-1.0f, 1.0f);
		y = EngineRandomFloat(-1.0f, 1.0f);
	} while (x * x + y * y > 1.0f);
	// The disc lies flat at the target's height, so seen from a low helicopter it is a thin
	// ellipse.
	const Vector point = target + Vector(x, y, 0.0f) * m_flCircleOfDeathRadius;
	Vector direction = point - muzzle;
	Unit(direction);
	return direction;
}

Vector CNPC_AttackHelicopter::ComputeNearMissDirection(CBaseEntity* target, float minMiss, float maxMiss,
													   const Vector& muzzle)
{
	const Vector centre = target->WorldSpaceCenter();
	Vector toCentre = centre - muzzle;
	const float d = toCentre.Length();
	// The miss distance is counted from the edge of the bounding sphere, so the line of fire stays
	// outside the target.
	const float e = EngineRandomFloat(minMiss, maxMiss) + target->CollisionProp()->BoundingRadius();
	Unit(toCentre);
	Vector side, up;
	VectorToBasis(toCentre, side, up);
	const float angle = EngineRandomFloat(0.0f, 2.0f * static_cast<float>(M_PI));
	Vector perpendicular = side * std::cos(angle) + up * std::sin(angle);
	// Aiming e to the side of the centre would pass closer than e, because the line slants. With d
	// = 500 and e = 300 the point is set 300 * 500 / 400 = 375 aside, and the line then passes 300
	// from the centre. When d is not larger than e the root would fail, so e itself is used.
	const float scale = d > e ? e * d / std::sqrt(d * d - e * e) : e;
	Vector direction = centre + perpendicular * scale - muzzle;
	Unit(direction);
	return direction;
}

Vector CNPC_AttackHelicopter::ComputeVehicleTarget()
{
	CBaseEntity* vehicle = GetEnemyVehicle();
	return vehicle ? vehicle->BodyTarget(GetAbsOrigin(), false) : m_vecTargetPosition;
}

// The budget: against a player on foot only so many bullets of a cycle may hurt him.
void CNPC_AttackHelicopter::FireBullets(const BulletFireInfo_t& info)
{
	CBaseEntity* enemy = GetEnemy();
	CBasePlayer* player = enemy && enemy->IsPlayer() ? ToBasePlayer(enemy) : nullptr;
	if (!player)
	{
		BaseClass::FireBullets(info);
		return;
	}
	// A player in a vehicle and deadly shooting are exempt from the limit, but their hits are
	// still counted, as ShootAtVehicle reads the count.
	if (player->GetVehicleEntity() || IsDeadlyShooting() || m_nBurstHits < m_nMaxBurstHits)
	{
		const int health = player->GetHealth();
		const int armour = player->ArmorValue();
		BaseClass::FireBullets(info);
		// A hit is noticed by its effect, so one call adds at most one however many of its rounds
		// strike, and a round that harms neither health nor armour adds none.
		if (player->GetHealth() < health || player->ArmorValue() < armour)
			++m_nBurstHits;
		return;
	}
	// With the budget spent, the rounds are still fired but a copy of the info tells them to
	// ignore the player, so the shooting looks unchanged and the caller's info stays as it was.
	BulletFireInfo_t spared = info;
	spared.m_pAdditionalIgnoreEnt = player;
	BaseClass::FireBullets(spared);
}

// --- the electrical drone ----------------------------------------------------------------------------------

bool CNPC_AttackHelicopter::IsValidZapTarget(CBaseEntity* entity)
{
	if (!entity || entity == this || entity->IsPlayer() || entity->GetServerVehicle())
		return false;
	if (!entity->IsSolid() || (entity->GetSolidFlags() & SOLIDF_TRIGGER))
		return false;
	IPhysicsObject* list[64];
	const int count = entity->VPhysicsGetObjectList(list, 64);
	// One physics part with a listed material is enough. An entity without physics objects, or a
	// missing physprops, gives false.
	for (int i = 0; i < count && physprops; ++i)
	{
		const surfacedata_t* surface = physprops->GetSurfaceData(list[i]->GetMaterialIndex());
		const int material = surface ? surface->game.material : 0;
		for (int conducting : {'B', 'F', 'G', 'H', 'M', 'P', 'V'})
			if (material == conducting)
				return true;
	}
	return false;
}

void CNPC_AttackHelicopter::CreateZapEffect(const Vector& end)
{
	CEffectData data;
	data.m_vOrigin = end;
	data.m_nEntIndex = entindex();
	data.m_flScale = 5.0f;
	DispatchEffect("TeslaZap", data);
}

void CNPC_AttackHelicopter::CreateZapHitboxesEffect(CBaseEntity* entity)
{
	CEffectData data;
	data.m_nEntIndex = entity->entindex();
	data.m_flScale = 1.0f;
	data.m_flMagnitude = 10.0f;
	DispatchEffect("TeslaHitboxes", data);
}

bool CNPC_AttackHelicopter::DoZapAttack()
{
	if (m_flNextAttack > Now())
		return false;
	EmitSound("ReallyLoudSpark");
	const Vector centre = WorldSpaceCenter();
	// The search and the stray arcs are centred 400 units below the helicopter, so the discharge
	// reaches down toward the ground.
	const Vector zap = centre - Vector(0, 0, 400);
	CBaseEntity* found[64];
	const int count = UTIL_EntitiesInSphere(found, 64, zap, 500.0f, 0);
	CBaseEntity* candidates[64];
	int left = 0;
	for (int i = 0; i < count; ++i)
		if (IsValidZapTarget(found[i]))
			candidates[left++] = found[i];

	CBaseEntity* enemy = GetEnemy();
	float distance = 1024.0f;
	if (enemy)
	{
		Vector toEnemy = enemy->WorldSpaceCenter() - centre;
		// With the height removed, the distance used for the arcs and for the shock is horizontal,
		// so flying higher above the enemy does not weaken either.
		toEnemy.z = 0.0f;
		distance = NormalizeVector(toEnemy);
		const Vector perpendicular(-toEnemy.y, toEnemy.x, 0.0f);
		const float t = (std::clamp(distance, 256.0f, 1024.0f) - 256.0f) / 768.0f;
		// Arcs near the enemy fade with distance: 8 up to 256 units, 4 at 640, and none from 1024.
		// The extra 0.5 rounds to the nearest whole.
		const int arcs = static_cast<int>(8.5f - (3.0f * t * t - 2.0f * t * t * t) * 8.0f);
		for (int i = 0; i < arcs; ++i)
		{
			const float along = EngineRandomFloat(distance + 100.0f, distance + 500.0f);
			const float aside = EngineRandomFloat(-500.0f, 500.0f);
			const float raised = EngineRandomFloat(-500.0f, 500.0f);
			CreateZapEffect(enemy->WorldSpaceCenter() + toEnemy * along + perpendicular * aside + Vector(0, 0, raised));
		}
	}
	for (int arcs = EngineRandomInt(8, 16); arcs > 0; --arcs)
	{
		if (left > 0 && EngineRandomFloat(0.0f, 1.0f) < 0.6f)
		{
			// Taking candidates from the end removes them, so an object is struck at most once per
			// attack. When none are left, the remaining arcs go astray.
			CBaseEntity* struck = candidates[--left];
			CreateZapEffect(RandomPointInBounds(struck));
			CreateZapHitboxesEffect(struck);
			continue;
		}
		const float yaw = EngineRandomFloat(0.0f, 2.0f * static_cast<float>(M_PI));
		const float pitch = EngineRandomFloat(-0.5f * static_cast<float>(M_PI), 0.5f * static_cast<float>(M_PI));
		const Vector direction(std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch));
		CreateZapEffect(zap + direction * EngineRandomFloat(600.0f, 750.0f));
	}
	if (enemy)
	{
		const float h = (std::clamp(distance, 128.0f, 512.0f) - 128.0f) / 384.0f;
		// The chance of a shock is 0.75 up to 128 units, 0.375 at 320 and nothing from 512.
		if (EngineRandomFloat(0.0f, 1.0f) < 0.75f - (3.0f * h * h - 2.0f * h * h * h) * 0.75f)
		{
			CBaseEntity* vehicle = GetEnemyVehicle();
			CreateZapEffect(RandomPointInBounds(vehicle ? vehicle : enemy));
			if (vehicle)
				CreateZapHitboxesEffect(vehicle);
			// The damage goes to the enemy even when the arc is drawn on his vehicle.
			CTakeDamageInfo shock(this, this, 5.0f, 0x100);
			enemy->TakeDamage(shock);
		}
	}
	// The wait of 0.3 to 1 second starts whether or not the enemy was shocked.
	NetworkSet(m_flNextAttack, Now() + EngineRandomFloat(0.3f, 1.0f));
	return true;
}
