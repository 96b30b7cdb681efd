// The gunship's weapons and its end: the chin cannon whose aim point sweeps
// onto the target (and shoots down rockets), the charged belly gun that blasts
// the ground below, the hit-count damage rule, and the crash or burst in the air.
#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/ai/ai_default_ids.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/energy_core.h"
#include "server/effects/explosion_shake.h"
#include "server/effects/particle_trails.h"
#include "server/effects/soundent.h"
#include "server/effects/temp_entities.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/usermessages.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "server/npc_allies/citizen_response_system.h"
#include "server/npc_machines/npc_combinegunship.h"
#include "server/physics/ragdoll_prop.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "shared/entity/bulletinfo.h"
#include "shared/gameplay/ammodef.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/physics/props_data.h"
#include "shared/sound/soundenvelope.h"

// Runs the gunship's combat step, its two guns, its damage rule and its death. FireGun opens a
// burst and DoCombat then drives it, moving the aim point and firing one round at a time until
// StopCannonBurst sets the pause. The belly gun is a timed charge that shares m_flTimeNextAttack
// with the cannon, so the charge holds back new bursts. Damage is turned into a count of hits, and
// death either steers the hull to a crash target and swaps it for a ragdoll, or breaks it into
// pieces in Explode.
extern ConVar sk_gunship_burst_size;
extern ConVar sk_gunship_burst_dist;
extern ConVar sk_gunship_health_increments;
extern ConVar g_debug_gunship;

namespace
{
CSoundEnvelopeController& CombinegunshipWeaponsSounds() { return CSoundEnvelopeController::GetController(); }
constexpr unsigned int kShotMask = 0x46004003;
constexpr float kBellyGunReach = 56755.84f;
constexpr int kClassFlare = 22;

// The point starts at the entity's origin, so if the extrapolation leaves it untouched the caller
// still gets the present position.
Vector ExtrapolatedPosition(CBaseEntity* entity, float seconds)
{
	Vector point = entity->GetAbsOrigin();
	UTIL_ExtrapolatedPosition(entity, seconds, &point);
	return point;
}

float Distance2D(const Vector& a, const Vector& b)
{
	const float dx = a.x - b.x, dy = a.y - b.y;
	return std::sqrt(dx * dx + dy * dy);
}

void RespondToGunship(int response)
{
	if (CCitizenResponseSystem* responses = FindCitizenResponseSystem())
		responses->QueueResponse(response);
}

// The model is picked once per call, so all chunks of one call share it. Callers that want a mix
// call this in a loop with a count of 1. Without a temp entity system or a matching model nothing
// is spawned.
void MetalChunks(const Vector& origin, const Vector& velocity, int count)
{
	if (!g_pTempEntsSystem)
		return;
	const string_t model = g_PropData.PickChunkModel("MetalChunks", -1);
	if (model == STRING_NONE)
		return;
	const int index = CBaseEntity::PrecacheModel(STRING(model));
	CPVSFilter viewers(origin);
	for (int i = 0; i < count; ++i)
		g_pTempEntsSystem->BreakModel(viewers, 0.0f, origin, QAngle(0, 0, 0), Vector(40, 40, 40), velocity, index,
									  400, 1, 2.5f, 2);
}
} // namespace

// --- the combat step -----------------------------------------------------------------------------------------

bool CNPC_CombineGunship::IsTargettingMissile()
{
	CBaseEntity* enemy = GetEnemy();
	return enemy && enemy->ClassMatches("rpg_missile");
}

// With no enemy this gives the gunship's own origin, so a distance measured to it comes out as
// zero instead of failing.
Vector CNPC_CombineGunship::GetEnemyOrigin()
{
	CBaseEntity* enemy = GetEnemy();
	return enemy ? enemy->GetAbsOrigin() : GetAbsOrigin();
}

// A rocket is aimed at directly, past the sweeping aim point, because a point that needs several
// rounds to close in would come too late for it.
Vector CNPC_CombineGunship::GetCannonTarget()
{
	return GetEnemy() && IsTargettingMissile() ? GetEnemyOrigin() : m_vecAttackPosition;
}

// One pass of the combat logic, in a fixed order: react to a new enemy, see whether a scripted
// ground attack is in position, then either continue the burst or, with the cannon silent, look
// after the belly gun. The charge is released only in that second branch, so a burst still running
// when a charge starts has to end first.
void CNPC_CombineGunship::DoCombat()
{
	CBaseEntity* enemy = GetEnemy();
	if (enemy && HasCondition(COND_NEW_ENEMY))
	{
		if (enemy->IsPlayer() && m_flNextSeeEnemySound < Now())
		{
			EmitSound("NPC_CombineGunship.SeeEnemy");
			m_flNextSeeEnemySound = Now() + 5.0f;
		}
		if (IsTargettingMissile())
		{
			EmitSound("NPC_CombineGunship.SeeMissile");
			// A rocket cannot wait out a long pause between bursts. With 2 seconds left the wait
			// is cut to 0.4, while a wait already shorter than that is kept.
			if (m_flTimeNextAttack - Now() > 0.4f)
			{
				m_flTimeNextAttack = Now() + 0.4f;
				m_iBurstSize = sk_gunship_burst_size.GetInt();
			}
		}
		m_fPatrolLoopPlaying = false;
	}

	if (CBaseEntity* target = m_hGroundAttackTarget.Get(); target && !m_bIsGroundAttacking)
	{
		// The scripted shot needs the gunship within 100 units of a point 512 above the target,
		// and nearly matching its horizontal speed, so that it does not charge while merely
		// passing over.
		const Vector over = target->GetAbsOrigin() + Vector(0, 0, 512);
		const Vector relative = GetAbsVelocity() - target->GetAbsVelocity();
		if ((GetAbsOrigin() - over).Length() < 100.0f && std::sqrt(relative.x * relative.x + relative.y * relative.y) < 200.0f)
			StartGroundAttack();
	}

	if (m_bIsFiring)
	{
		// With rounds left but the next shot not yet due, neither branch runs and the burst simply
		// waits for a later pass.
		if (m_iBurstSize > 0 && Now() > m_flTimeNextAttack)
		{
			UpdateCannonTarget();
			FireCannonRound();
		}
		else if (m_iBurstSize < 1)
		{
			// StopCannonBurst writes its own pause, so the fixed half second for a rocket has to
			// be set after it.
			const bool rocket = IsTargettingMissile();
			StopCannonBurst();
			if (rocket)
				m_flTimeNextAttack = Now() + 0.5f;
		}
	}
	else
	{
		// Between bursts the aim point rests on the enemy's eyes, which gives FireGun and
		// UpdateCannonPose a current target to line up with. StartCannonBurst then moves it away
		// to begin the sweep.
		if (enemy)
			m_vecAttackPosition = enemy->EyePosition();
		if (CheckGroundAttack())
			StartGroundAttack();
		if (m_bIsGroundAttacking)
		{
			NetworkSet(m_vecHitPos, GetGroundAttackHitPosition());
			if (m_flGroundAttackTime < Now())
				StopGroundAttack(true);
		}
	}

	// A flare watched for long enough is seen through.
	enemy = GetEnemy();
	if (enemy && enemy->Classify() == kClassFlare && m_flLastSeen - m_flPrevSeen > 6.0f)
	{
		// The relationship changes before the enemy is cleared, so that the flare is already
		// neutral when an enemy is next chosen.
		AddEntityRelationship(enemy, D_NU, 5);
		m_fPatrolLoopPlaying = true;
		SetEnemy(nullptr);
	}
}

// Returns true only when a burst has begun. Against anything but a rocket the first call that gets
// past the opening checks just plays the start sound and sets a half second delay; a later call
// fires. Even a call that returns false may have lowered the goal speed to the firing limit.
bool CNPC_CombineGunship::FireGun()
{
	CBaseEntity* enemy = GetEnemy();
	if (m_lifeState != LIFESTATE_ALIVE || m_bIsGroundAttacking || !enemy || m_bIsFiring ||
		Now() <= m_flTimeNextAttack)
		return false;
	if (GetGoalSpeed() > GetMaxSpeedFiring())
		SetGoalSpeed(GetMaxSpeedFiring());
	const bool rocket = IsTargettingMissile();
	if (!rocket && !m_bPreFire)
	{
		m_bPreFire = true;
		m_flTimeNextAttack = Now() + 0.5f;
		EmitSound("NPC_CombineGunship.CannonStartSound");
		return false;
	}
	if (HasCondition(COND_ENEMY_OCCLUDED) && !m_fBlindfire)
		return false;
	if (!rocket && Distance2D(GetEnemyOrigin(), GetAbsOrigin()) < 512.0f)
		return false;
	Vector forward;
	const Vector muzzle = AttachmentPoint("muzzle", &forward);
	Vector toTarget = GetCannonTarget() - muzzle;
	NormalizeVector(toTarget);
	// The muzzle must point within about 26 degrees of the target to start. FireCannonRound
	// accepts about 37 degrees, so a burst is not broken off by a small swing right after it
	// starts.
	if (DotProduct(toTarget, forward) <= 0.9f)
		return false;
	StartCannonBurst(sk_gunship_burst_size.GetInt());
	return true;
}

// Places the aim point to one side of where the enemy should be in 2 seconds and sends it back
// toward that spot. The rounds then walk in on the enemy instead of landing on it at once.
void CNPC_CombineGunship::StartCannonBurst(int rounds)
{
	m_iBurstSize = rounds;
	m_iBurstHits = 0;
	m_flTimeNextAttack = Now();
	if (m_pCannonSound)
		CombinegunshipWeaponsSounds().ChangeVolume(m_pCannonSound, 1.0f, 0.0f);
	m_bIsFiring = true;

	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
		return;
	const Vector predicted = ExtrapolatedPosition(enemy, 2.0f);
	// The way back up to the gunship, swung aside: seen from high above, the start lies nearer the enemy.
	Vector away = WorldSpaceCenter() - predicted;
	NormalizeVector(away);
	float turn = static_cast<float>(EngineRandomInt(15, 30));
	if (EngineRandomInt(0, 1) == 1)
		turn = -turn;
	Vector direction;
	VectorRotateYaw(away, turn, direction);
	// The longer offset is used only when the enemy is at least 512 units farther off than that
	// offset. With a burst distance of 768, an enemy 1000 units away gets 512 and one 2000 away
	// gets 768.
	const float offset = Distance2D(GetEnemyOrigin(), GetAbsOrigin()) < sk_gunship_burst_dist.GetFloat() + 512.0f
							 ? 512.0f
							 : sk_gunship_burst_dist.GetFloat();
	// The offset runs along the sloping line to the gunship and the height is then flattened. From
	// 45 degrees above, 512 units leave about 362 on the ground.
	m_vecAttackPosition = predicted + direction * offset;
	m_vecAttackPosition.z = predicted.z;
	m_vecAttackVelocity = direction * -800.0f;
	CSoundEnt::InsertSound(SOUND_DANGER | 0x1000000, predicted, 512, 0.2f, this);
}

// Moves the aim point one step per round: the heading turns toward the enemy by a limited angle,
// then the point advances a tenth of its velocity, 80 units at a speed of 800. The steering limit
// is what lets a moving target outrun the fire.
void CNPC_CombineGunship::UpdateCannonTarget()
{
	CBaseEntity* enemy = GetEnemy();
	Vector target = m_vecAttackPosition;
	bool player = false;
	if (enemy)
	{
		player = enemy->IsPlayer();
		CBasePlayer* driver = player ? ToBasePlayer(enemy) : nullptr;
		target = driver && driver->GetVehicleEntity() ? enemy->WorldSpaceCenter() : enemy->EyePosition();
	}
	Vector direction = m_vecAttackVelocity;
	// The length is taken before the direction is flattened to a pure yaw, so the sweep keeps its
	// full speed even if the velocity had a vertical part.
	float speed = NormalizeVector(direction);
	if (g_debug_gunship.GetInt() == 3)
		DebugOverlay_Box(m_vecAttackPosition, Vector(-2, -2, -2), Vector(2, 2, 2), 0, 0, 255, 0, 4.0f);

	QAngle heading;
	VectorToAngles(direction, heading);
	// After five hits, or once the enemy is no longer alive, steering stops and the point runs
	// straight on along its last heading.
	if (m_iBurstHits >= 5 || (enemy && enemy->GetLifeState() != LIFESTATE_ALIVE))
	{
		speed = 800.0f;
	}
	else
	{
		QAngle toward;
		VectorToAngles(target - m_vecAttackPosition, toward);
		const float cap = player ? 6.0f : 30.0f;
		// With a heading of 10 degrees and the target at 40, the error is 30: against a player the
		// heading becomes 16, against others the full 40. AngleDifference keeps the turn on the
		// short way round.
		heading.y += std::clamp(AngleDifference(toward.y, heading.y), -cap, cap);
		// The snap comes before the step below, so the point lands on the target and is then
		// carried past it in the same call. Later calls turn it back.
		if ((target - m_vecAttackPosition).Length() < 64.0f)
			m_vecAttackPosition = target;
	}
	AnglesToVectors(QAngle(0.0f, heading.y, 0.0f), &direction, nullptr, nullptr);
	m_vecAttackVelocity = direction * speed;
	if (g_debug_gunship.GetInt() == 3)
		DebugOverlay_Line(m_vecAttackPosition, m_vecAttackPosition + m_vecAttackVelocity * 0.1f, 255, 0, 0, false,
							4.0f);
	m_vecAttackPosition += m_vecAttackVelocity * 0.1f;
	// The height comes straight from the target on each call, so only the horizontal part is
	// swept.
	m_vecAttackPosition.z = target.z;
}

// Fires one round, or ends the burst if the enemy has left the muzzle's cone. A rocket uses its
// own branch, which returns before the burst count goes down, so rounds fired at rockets cost
// nothing from the burst.
void CNPC_CombineGunship::FireCannonRound()
{
	CBaseEntity* enemy = GetEnemy();
	Vector forward;
	const Vector muzzle = AttachmentPoint("muzzle", &forward);
	Vector aim = GetCannonTarget() - muzzle;
	NormalizeVector(aim);
	Vector check = aim;
	if (enemy)
	{
		// The cone is tested against the enemy itself and not the aim point, which may still be
		// far to one side early in the sweep.
		check = GetEnemyOrigin() - muzzle;
		NormalizeVector(check);
	}
	if (DotProduct(check, forward) < 0.8f)
	{
		StopCannonBurst();
		return;
	}
	if (g_debug_gunship.GetInt() == 3)
	{
		Vector at = muzzle;
		QAngle axes = GetAbsAngles();
		const int attachment = LookupAttachment("muzzle");
		if (attachment > 0)
			GetAttachment(attachment, at, axes);
		DebugOverlay_Cross3DOriented(at, axes, 16.0f, 255, 255, 255, false, 1.0f);
		DebugOverlay_Line(muzzle, muzzle + aim * 200.0f, 255, 255, 0, false, 1.0f);
	}

	DoMuzzleFlash();
	m_OnFireCannon.FireOutput(this, this);
	m_flTimeNextAttack = Now() + 0.05f;
	// Health is noted before the shot because a hit is recognised by the change across
	// FireBullets. However much a round takes off, it counts as one hit.
	const int health = enemy ? enemy->GetHealth() : 0;

	BulletFireInfo_t info;
	info.m_vecSrc = muzzle;
	info.m_vecDirShooting = aim;
	info.m_iAmmoType = m_iAmmoType;
	info.m_iTracerFreq = 1;
	if (IsTargettingMissile())
	{
		info.m_vecSpread = Vector(0.04362f, 0.04362f, 0.04362f);
		info.m_flDistance = 8192.0f;
		FireBullets(info);
		// A rocket flying at us, and close, may be shot down.
		Vector rocketForward;
		AnglesToVectors(enemy->GetAbsAngles(), &rocketForward, nullptr, nullptr);
		Vector toUs = WorldSpaceCenter() - enemy->GetAbsOrigin();
		const float distance = NormalizeVector(toUs);
		// The rocket must fly within about 18 degrees of the line to the gunship and be closer
		// than 1024 units; even then each round has only an even chance to hurt it.
		if (DotProduct(rocketForward, toUs) > 0.95f && distance < 1024.0f && EngineRandomInt(0, 1) == 0)
		{
			CTakeDamageInfo hit(this, this, 200.0f, static_cast<int>(0x80000000u));
			CalculateBulletDamageForce(&hit, m_iAmmoType, enemy->GetAbsOrigin() - WorldSpaceCenter(), WorldSpaceCenter(),
									   1.0f);
			enemy->TakeDamage(hit);
		}
		return;
	}
	--m_iBurstSize;
	info.m_flDistance = 16384.0f;
	// From the fifth hit of a burst on, further rounds do just 1 point to a player, which caps
	// what a single burst can cost.
	if (m_iBurstHits >= 5)
		info.m_iPlayerDamage = 1;
	else if (m_iAmmoType >= 0)
		info.m_iPlayerDamage = static_cast<int>(GetAmmoDef()->PlrDamage(m_iAmmoType));
	FireBullets(info);
	if (enemy && enemy->GetHealth() != health)
		++m_iBurstHits;
}

// The pause shrinks with health, but not below half a second, and then by the share of rounds left
// unfired. A delay of 2 at half health gives 1 second, and with a quarter of the burst unfired
// 0.75. The upper bound is raised to at least 0.5 because std::clamp needs its bounds in order.
float CNPC_CombineGunship::BurstPause(float burstDelay, float healthFraction, float roundsLeftFraction)
{
	const float pause = std::clamp(burstDelay * healthFraction, 0.5f, std::max(burstDelay, 0.5f));
	return pause * (1.0f - roundsLeftFraction);
}

// The pause must be worked out before m_iBurstSize is cleared, since the rounds left shorten it.
// Clearing m_bPreFire makes the next burst go through its start sound and delay again.
void CNPC_CombineGunship::StopCannonBurst()
{
	m_iBurstHits = 0;
	m_bIsFiring = false;
	m_bPreFire = false;
	const int size = std::max(sk_gunship_burst_size.GetInt(), 1);
	const float health = static_cast<float>(GetHealth()) / static_cast<float>(std::max(GetMaxHealth(), 1));
	m_flTimeNextAttack =
		Now() + BurstPause(m_flBurstDelay, health, static_cast<float>(m_iBurstSize) / static_cast<float>(size));
	m_iBurstSize = 0;
	if (m_pCannonSound)
		CombinegunshipWeaponsSounds().ChangeVolume(m_pCannonSound, 0.0f, 0.05f);
	EmitSound("NPC_CombineGunship.CannonStopSound");
}

// Turns the gun by pose parameters, a limited amount per call. With an enemy within about 72
// degrees of the nose it follows the target; otherwise the gun drifts with the hull's own spin.
void CNPC_CombineGunship::UpdateCannonPose()
{
	const float horizontal = GetPoseParameterByName("flex_horz");
	const float vertical = GetPoseParameterByName("flex_vert");
	Vector bodyForward;
	AnglesToVectors(GetAbsAngles(), &bodyForward, nullptr, nullptr);
	QAngle muzzleAngles = GetAbsAngles();
	Vector muzzle = GetAbsOrigin();
	if (const int attachment = LookupAttachment("muzzle"); attachment > 0)
		GetAttachment(attachment, muzzle, muzzleAngles);
	Vector toTarget = GetCannonTarget() - muzzle;
	NormalizeVector(toTarget);
	if (GetEnemy() && DotProduct(toTarget, bodyForward) > 0.3f)
	{
		Vector local;
		MatrixInverseRotateVector(toTarget, EntityToWorldTransform(), local);
		QAngle wanted;
		VectorToAngles(local, wanted);
		// The gun's present angle relative to the hull is subtracted from the wanted one, leaving
		// the error. Nine tenths of it is applied, at most 5 per call: an error of 4 moves the
		// pose by 3.6, an error of 10 by 5.
		const float dy = AngleDifference(wanted.y, AngleDifference(muzzleAngles.y, GetAbsAngles().y));
		const float dp = AngleDifference(wanted.x, AngleDifference(muzzleAngles.x, GetAbsAngles().x));
		SetPoseParameterByName("flex_horz", ApproachValue(horizontal + dy * 0.9f, horizontal, 5.0f));
		SetPoseParameterByName("flex_vert", ApproachValue(vertical + dp * 0.9f, vertical, 5.0f));
		return;
	}
	const QAngle spin = GetLocalAngularVelocity();
	SetPoseParameterByName("flex_horz", ApproachValue(spin.y, horizontal, m_flDeltaT * 20.0f));
	SetPoseParameterByName("flex_vert", ApproachValue(spin.x, vertical, m_flDeltaT * 20.0f));
}

void CNPC_CombineGunship::DoMuzzleFlash()
{
	BaseClass::DoMuzzleFlash();
	CEffectData data;
	data.m_nAttachmentIndex = std::max(LookupAttachment("muzzle"), 0);
	data.m_nEntIndex = entindex();
	data.m_flScale = 1.0f;
	DispatchEffect("GunshipMuzzleFlash", data);
}

void CNPC_CombineGunship::MakeTracer(const Vector& source, const TraceResult& trace, int tracerType)
{
	if (tracerType == 1)
	{
		UTIL_Tracer(source, trace.endpos, 0, -1, 8000.0f, true, "GunshipTracer");
		return;
	}
	BaseClass::MakeTracer(source, trace, tracerType);
}

void CNPC_CombineGunship::DoImpactEffect(TraceResult& trace, int damageType)
{
	UTIL_ImpactTrace(&trace, damageType, "ImpactGunship");
}

// --- the belly gun -------------------------------------------------------------------------------------------

Vector CNPC_CombineGunship::GetGroundAttackHitPosition()
{
	const Vector start = AttachmentPoint("BellyGun");
	TraceResult trace;
	UTIL_TraceLine(start, start - Vector(0, 0, kBellyGunReach), kShotMask, this, 0, &trace);
	return trace.endpos;
}

// The enemy must be within 500 units horizontally a second from now, and the ground below must lie
// within 128 units of the enemy's height, so that no charge is spent on a roof far above or below
// it. The trace comes last, after the cheaper tests.
bool CNPC_CombineGunship::CheckGroundAttack()
{
	CBaseEntity* enemy = GetEnemy();
	if (!m_bCanGroundAttack || m_bIsGroundAttacking || !enemy || Now() <= m_flNextGroundAttack)
		return false;
	if (Distance2D(ExtrapolatedPosition(this, 1.0f), ExtrapolatedPosition(enemy, 1.0f)) > 500.0f ||
		IsTargettingMissile())
		return false;
	return std::fabs(GetGroundAttackHitPosition().z - enemy->WorldSpaceCenter().z) <= 128.0f;
}

// Begins a 3 second charge. While it lasts FireGun refuses to open a burst, and DoCombat ends it
// once the time has passed.
void CNPC_CombineGunship::StartGroundAttack()
{
	m_bIsGroundAttacking = true;
	m_flGroundAttackTime = Now() + 3.0f;
	EntityMessageBegin(this, true);
	WRITE_BYTE(2);
	WriteVec3Coord(AttachmentPoint("BellyGun"));
	MessageEnd();
	CPASAttenuationFilter filter(this, "NPC_Strider.Charge");
	EmitSound(filter, entindex(), "NPC_Strider.Charge");
	CSoundEnt::InsertSound(SOUND_DANGER, GetGroundAttackHitPosition(), 1024, 0.5f, this);
}

// Ends the charge, with or without the shot; dying cancels it without. The early return keeps a
// call with no charge running from pushing the cooldowns forward, which are 4 seconds for this gun
// and 2 for the cannon.
void CNPC_CombineGunship::StopGroundAttack(bool fire)
{
	if (!m_bIsGroundAttacking)
		return;
	m_bIsGroundAttacking = false;
	m_flNextGroundAttack = Now() + 4.0f;
	m_flTimeNextAttack = Now() + 2.0f;
	EntityMessageBegin(this, true);
	WRITE_BYTE(1);
	WriteVec3Coord(GetGroundAttackHitPosition());
	MessageEnd();
	if (fire)
	{
		EmitSound("NPC_Strider.Shoot");
		ApplyAbsVelocityImpulse(Vector(0, 0, 200));
		DoGroundAttackExplosion();
	}
	// A scripted target serves for one shot. Once it is cleared the gunship takes up its path
	// again.
	if (m_hGroundAttackTarget.Get())
	{
		m_hGroundAttackTarget = nullptr;
		if (CPathTrack* destination = GetDestPathTarget())
			FlyAlongChainTo(destination);
	}
}

// A player's damage falls evenly to zero at 200 units: 75 at a distance of 100, nothing from 200
// on. Others take the full 150 at any distance within the blast.
float CNPC_CombineGunship::GroundBlastDamage(bool isPlayer, float distance)
{
	if (!isPlayer)
		return 150.0f;
	return 150.0f - 150.0f * std::clamp(distance * 0.005f, 0.0f, 1.0f);
}

void CNPC_CombineGunship::DoGroundAttackExplosion()
{
	Vector forward;
	const Vector start = AttachmentPoint("BellyGun", &forward);
	TraceResult trace;
	UTIL_TraceLine(start, start + forward * kBellyGunReach, kShotMask, this, 0, &trace);
	UTIL_DecalTrace(&trace, "Scorch");
	const Vector end = trace.endpos;
	// Entity index 0 is the world, so the large effect appears only where the beam met world
	// geometry, not on an entity or at the end of a miss.
	if (trace.GetEntityIndex() == 0 && trace.fraction < 1.0f)
	{
		CEffectData data;
		data.m_vOrigin = end;
		data.m_vNormal = trace.plane.normal;
		data.m_flRadius = 256.0f;
		DispatchEffect("AR2Explosion", data);
	}

	CBaseEntity* victims[64];
	const int count = UTIL_EntitiesInSphere(victims, 64, end, 256.0f, 0);
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity* victim = victims[i];
		if (victim == this || victim->GetTakeDamage() == DAMAGEABLE_NO)
			continue;
		const float distance = (victim->WorldSpaceCenter() - end).Length();
		const float damage = GroundBlastDamage(victim->IsPlayer(), distance);
		// A player beyond the damage range is not hurt or pushed, but the ground effect below is
		// still drawn under them.
		if (damage > 0.0f)
		{
			Vector push = victim->BodyTarget(end, false) - end;
			NormalizeVector(push);
			CTakeDamageInfo blast(this, this, damage, 0x4000000);
			blast.SetDamageForce(push * 20000.0f);
			blast.SetDamagePosition(end + push * 64.0f);
			victim->TakeDamage(blast);
		}
		TraceResult ground;
		UTIL_TraceLine(victim->GetAbsOrigin(), victim->GetAbsOrigin() - Vector(0, 0, 256), 0x200400B, victim, 0,
					   &ground);
		if (ground.fraction < 1.0f)
		{
			CEffectData data;
			data.m_vOrigin = ground.endpos;
			data.m_vNormal = ground.plane.normal;
			data.m_flRadius = 128.0f;
			DispatchEffect("AR2Explosion", data);
		}
		// Checked after the damage, so that NPCs killed by this blast dissolve.
		if (victim->GetHealth() <= 0 && victim->IsNPC())
			if (auto* animating = dynamic_cast<CBaseAnimating*>(victim))
				animating->Dissolve(nullptr, Now(), false, 0);
	}
}

// A target found by name only arms the attack, and DoCombat fires it once the gunship is above. If
// no entity is found the charge starts at once, wherever the gunship is.
void CNPC_CombineGunship::InputDoGroundAttack(InputData& data)
{
	const char* name = data.value.FieldType() == FIELD_STRING ? data.value.String() : "";
	CBaseEntity* target = gEntList.FindEntityByName(nullptr, name ? name : "");
	m_hGroundAttackTarget = target;
	if (!target)
		StartGroundAttack();
}

// --- damage --------------------------------------------------------------------------------------------------

void CNPC_CombineGunship::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	if (!(info.GetDamageType() & 0x2))
	{
		BaseClass::TraceAttack(info, direction, trace);
		return;
	}
	// Bullets glance off the armour.
	if (EngineRandomInt(0, 2) == 0)
	{
		Vector ricochet = -direction + RandomVectorInRange(-0.5f, 0.5f);
		NormalizeVector(ricochet);
		UTIL_Tracer(trace->endpos, trace->endpos + ricochet * 1024.0f, entindex(), -1, 3500.0f, false);
	}
	CBaseEntity* attacker = info.GetAttacker();
	if (attacker && attacker->IsPlayer())
		RespondToGunship(CCitizenResponseSystem::RESPONSE_SHOT_GUNSHIP);
}

// Integer halving rounds up on easy and hard rounds down: 5 increments become 3 hits on easy, 7 on
// hard, and stay 5 otherwise.
int CNPC_CombineGunship::HitsToKill(int increments, int skill)
{
	if (skill == SKILL_EASY)
		return (increments + 1) / 2;
	if (skill == SKILL_HARD)
		return static_cast<int>(std::floor(increments * 1.5f));
	return increments;
}

// Accepts damage of type 0, or with bit 0x40 and at least 50 points, and replaces the amount by a
// fixed share of full health. How strong the weapon was does not matter beyond that threshold.
int CNPC_CombineGunship::OnTakeDamage_Alive(const CTakeDamageInfo& incoming)
{
	if (incoming.GetDamageType() != 0 && !((incoming.GetDamageType() & 0x40) && incoming.GetDamage() >= 50.0f))
		return 0;
	CTakeDamageInfo info = incoming;
	EmitSound("NPC_CombineGunship.Pain");
	Vector forceDirection = info.GetDamageForce();
	NormalizeVector(forceDirection);
	if (!m_bIsGroundAttacking)
		ApplyAbsVelocityImpulse(forceDirection * 200.0f);

	if (!m_bInvulnerable)
	{
		const int skill = g_gameRules ? g_gameRules->GetSkillLevel() : 2;
		const int hits = HitsToKill(sk_gunship_health_increments.GetInt(), skill);
		int counted = 0;
		if (hits > 0)
		{
			const float share = static_cast<float>(GetMaxHealth()) / static_cast<float>(hits);
			// The extra point keeps rounding from leaving a sliver of health after the last hit.
			// With 100 health and 5 hits each takes 21, so health runs 100, 79, 58, 37, 16 and the
			// fifth hit kills.
			info.SetDamage(share + 1.0f);
			// Counts the hits taken before this one, as health has not yet been reduced. In the
			// same example 79 health gives 5 minus 3.95, cut to 1.
			counted = static_cast<int>(static_cast<float>(hits) - static_cast<float>(GetHealth()) / share);
		}
		else
		{
			// No increments: the share has no bound, so this hit takes what is left.
			info.SetDamage(static_cast<float>(GetHealth()));
		}
		counted = std::max(counted, 0);
		// On easy the second hit fires all outputs still waiting, since so few hits may remain
		// that the later ones would not get their turn.
		FireDamageOutputs(skill == SKILL_EASY && counted == 1 ? 3 : counted);

		CreateSmokeTrail();
		if (auto* trail = static_cast<SmokeTrail*>(m_pSmokeTrail.Get()))
		{
			if (counted < 2)
				trail->SetLifetime(8.0f);
			trail->FollowEntity(this, "exhaustl");
		}
		for (int i = 0; i < 10; ++i)
			MetalChunks(GetAbsOrigin(), forceDirection * -200.0f + GetAbsVelocity(), 1);
	}
	return BaseClass::OnTakeDamage_Alive(info);
}

// Fires each output up to the given index that has not fired yet, so a jump in the count skips
// none and none fires twice. Counts above 3 are treated as 3.
void CNPC_CombineGunship::FireDamageOutputs(int count)
{
	COutputEvent* outputs[4] = {&m_OnFirstDamage, &m_OnSecondDamage, &m_OnThirdDamage, &m_OnFourthDamage};
	for (int i = 0; i <= std::min(count, 3); ++i)
	{
		if (m_bDamageOutputsFired[i])
			continue;
		m_bDamageOutputsFired[i] = true;
		outputs[i]->FireOutput(this, this);
	}
}

namespace
{
void CrashingSmoke(SmokeTrail* trail)
{
	trail->SetStartSize(64.0f);
	trail->SetEndSize(128.0f);
	trail->SetOpacity(0.5f);
}
} // namespace

// Does nothing while a trail exists, so damage and dying code can call it freely and then adjust
// whichever trail is there.
void CNPC_CombineGunship::CreateSmokeTrail()
{
	if (m_pSmokeTrail.Get())
		return;
	SmokeTrail* trail = SmokeTrail::CreateSmokeTrail();
	m_pSmokeTrail = trail;
	if (!trail)
		return;
	trail->SetSpawnRate(48.0f);
	trail->SetParticleLifetime(2.5f);
	trail->SetStartColor(Vector(0.25f, 0.25f, 0.25f));
	trail->SetEndColor(Vector(0, 0, 0));
	trail->SetStartSize(24.0f);
	trail->SetEndSize(128.0f);
	trail->SetSpawnRadius(4.0f);
	trail->SetMinSpeed(8.0f);
	trail->SetMaxSpeed(64.0f);
	trail->SetOpacity(0.2f);
}

// --- dying ---------------------------------------------------------------------------------------------------

void CNPC_CombineGunship::OnKilled(const CTakeDamageInfo& info)
{
	SetTakeDamage(DAMAGEABLE_NO);
	StopCannonBurst();
	if (m_pRotorSound)
		CombinegunshipWeaponsSounds().DestroyPatch(m_pRotorSound);
	CPASAttenuationFilter filter(this, 0.8f);
	m_pRotorSound = CombinegunshipWeaponsSounds().CreatePatch(filter, entindex(), "NPC_CombineGunship.DyingSound");
	if (m_pRotorSound)
		CombinegunshipWeaponsSounds().Play(m_pRotorSound, 1.0f, 100.0f);
	m_OnDeath.FireOutput(info.GetAttacker(), this);
	BeginDestruct();
}

// With a crash target in sight the gunship flies on toward it in the dying state. Without one,
// BecomeCrashRagdoll only sets the 3 second deadline and the hull stays as it is.
void CNPC_CombineGunship::BeginDestruct()
{
	SetLifeState(LIFESTATE_DYING);
	StopGroundAttack(false);
	CreateSmokeTrail();
	if (auto* trail = static_cast<SmokeTrail*>(m_pSmokeTrail.Get()))
	{
		trail->SetLifetime(-1.0f);
		CrashingSmoke(trail);
	}
	if (!FindNearestGunshipCrash())
	{
		BecomeCrashRagdoll();
		return;
	}
	if (ACT_GUNSHIP_CRASH >= 0)
		SetActivity(ACT_GUNSHIP_CRASH);
}

// Picks the nearest enabled target with a clear line from the gunship's centre. When none
// qualifies, the earlier target and the retry time stay untouched, so a failed search during the
// flight keeps the old goal and is repeated on the next step.
bool CNPC_CombineGunship::FindNearestGunshipCrash()
{
	CBaseEntity* best = nullptr;
	// Distances are compared squared; this start value is the square of about 56756 units, beyond
	// which a target is not considered.
	float bestDistance = 3.2212255e9f;
	const Vector centre = WorldSpaceCenter();
	for (CBaseEntity* e = gEntList.FindEntityByClassname(nullptr, "info_target_gunshipcrash"); e;
		 e = gEntList.FindEntityByClassname(e, "info_target_gunshipcrash"))
	{
		auto* target = dynamic_cast<CTargetGunshipCrash*>(e);
		if (!target || target->IsDisabled())
			continue;
		const float distance = (target->WorldSpaceCenter() - centre).LengthSqr();
		if (distance >= bestDistance)
			continue;
		TraceResult trace;
		UTIL_TraceLine(centre, target->WorldSpaceCenter(), 0x400B, this, 0, &trace);
		if (trace.fraction != 1.0f)
			continue;
		best = target;
		bestDistance = distance;
	}
	if (!best)
		return false;
	m_hCrashTarget = best;
	m_flNextGunshipCrashFind = Now() + 0.5f;
	if (g_debug_gunship.GetInt() != 0)
		DebugOverlay_Box(best->GetAbsOrigin(), Vector(-200, -200, -200), Vector(200, 200, 200), 0, 255, 0, 64, 0.5f);
	return true;
}

void CNPC_CombineGunship::DyingStep()
{
	const bool early = m_flEndDestructTime != 0.0f && m_flEndDestructTime - Now() > 1.5f;
	if ((early ? EngineRandomInt(0, 3) : EngineRandomInt(0, 2)) == 0)
	{
		CBaseEntity* body = m_hRagdoll.Get() ? m_hRagdoll.Get() : this;
		Vector point;
		body->CollisionProp()->RandomPointInBounds(Vector(0.25f, 0.25f, 0.25f), Vector(0.75f, 0.75f, 0.75f), &point);
		// Only a hull with no crash target is knocked about by the bursts; with one, the push
		// would throw it off its course.
		if (!m_hCrashTarget.Get())
		{
			Vector away = GetAbsOrigin() - point;
			NormalizeVector(away);
			ApplyAbsVelocityImpulse(away * 128.0f);
		}
		ExplosionCreate(point, QAngle(0, 0, 1), this, 100, 128, SF_ENVEXPLOSION_NODAMAGE);
	}
	if (m_hCrashTarget.Get() && !m_hRagdoll.Get())
	{
		UpdateCannonPose();
		if (m_flNextGunshipCrashFind < Now())
			FindNearestGunshipCrash();
		if ((GetDesiredPosition() - GetAbsOrigin()).Length() < 384.0f)
			BecomeCrashRagdoll();
	}
}

// The deadline is set in every case, but the ragdoll is made only with a crash target. If it
// cannot be created the gunship explodes at once.
void CNPC_CombineGunship::BecomeCrashRagdoll()
{
	m_flEndDestructTime = Now() + 3.0f;
	CTakeDamageInfo info(this, this, 40000.0f, 0x40);
	Vector direction = GetAbsVelocity();
	NormalizeVector(direction);
	CalculateExplosiveDamageForce(&info, direction, GetAbsOrigin(), 1.0f);
	if (!m_hCrashTarget.Get())
		return;
	NetworkSet(m_nSkin, 1);
	CRagdollProp* ragdoll = CreateServerRagdoll(this, 0, info, 0, false);
	m_hRagdoll = ragdoll;
	if (!ragdoll)
	{
		Explode();
		return;
	}
	CreateSmokeTrail();
	if (auto* trail = static_cast<SmokeTrail*>(m_pSmokeTrail.Get()))
	{
		trail->SetLifetime(-1.0f);
		trail->FollowEntity(ragdoll);
		CrashingSmoke(trail);
	}
	// The gunship is hidden and made non-solid rather than removed, because it still holds the
	// ragdoll and the deadline for the rest of the death sequence.
	AddEffects(EFFECTF_NODRAW);
	AddSolidFlags(SOLIDF_NOT_SOLID);
}

// The final burst, placed at the ragdoll if there is one. With a crash target the wreck is left
// lying and its smoke gets a short lifetime; without one the body breaks into flying pieces. The
// gunship itself is removed either way.
void CNPC_CombineGunship::Explode()
{
	// Thinking stops first, so no further step runs on an entity that is being taken apart.
	SetThink(nullptr);
	SetLifeState(LIFESTATE_DEAD);
	StopLoopingSounds();
	StopCannonBurst();
	Vector velocity = GetAbsVelocity();
	velocity.z = 0.0f;
	SetAbsVelocity(velocity);

	CBaseEntity* ragdoll = m_hRagdoll.Get();
	CBaseEntity* body = ragdoll ? ragdoll : this;
	const Vector centre = body->GetAbsOrigin();
	body->EmitSound("NPC_CombineGunship.Explode");
	for (int i = 0; i < 6; ++i)
		ExplosionCreate(centre + RandomVectorInRange(-200.0f, 200.0f), QAngle(-90, 0, 0), this, 10, 10,
						SF_ENVEXPLOSION_NODAMAGE);
	if (AR2Explosion* explosion = AR2Explosion::CreateAR2Explosion(centre))
	{
		explosion->SetThink(&CBaseEntity::SUB_Remove);
		explosion->SetNextThink(Now() + 10.0f);
	}

	if (m_hCrashTarget.Get())
	{
		if (auto* trail = static_cast<SmokeTrail*>(m_pSmokeTrail.Get()))
			trail->SetLifetime(ragdoll ? 3.0f : 0.1f);
		m_pSmokeTrail = nullptr;
	}
	else
	{
		// The pieces fly on as the wreck moved: with its velocity and its spin.
		const QAngle turning = body->GetLocalAngularVelocity();
		Vector velocity = body->GetAbsVelocity(), spin(turning.x, turning.y, turning.z);
		// The physics object's own velocity and spin replace the entity's values when there is
		// one. The entity's velocity is only the fallback, and for the hull itself it has already
		// lost its vertical part above.
		if (IPhysicsObject* physics = body->VPhysicsGetObject())
			physics->GetVelocity(&velocity, &spin);
		breakpieceparams_t params(body->GetAbsOrigin(), body->GetAbsAngles(), velocity, spin);
		params.impactEnergyScale = 1.0f;
		params.defaultBurstScale = 800.0f;
		params.defaultCollisionGroup = 9;
		PropBreakableCreateAll(body->GetModelIndex(), body->VPhysicsGetObject(), params, body, -1, false);
		for (int i = 0; i < 20; ++i)
			MetalChunks(GetAbsOrigin(), RandomVectorInRange(-100.0f, 100.0f) * 10.0f, 1);
		if (ragdoll)
			UTIL_Remove(ragdoll);
	}
	UTIL_Remove(this);
	RespondToGunship(CCitizenResponseSystem::RESPONSE_KILLED_GUNSHIP);
}
