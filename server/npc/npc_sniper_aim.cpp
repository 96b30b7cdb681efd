// The sniper's marksmanship: where it aims on each kind of target and how it
// leads, decoys and near misses, the laser shown and swept before a shot, the
// shot itself, the sniper's special view tests, its painting tasks, and the
// slow bullet that punches through thin surfaces.
#include "server/entry/server_clock.h"
#include "server/npc/npc_sniper.h"

#include <cmath>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/effects/beam.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/soundent.h"
#include "server/effects/temp_entities.h"
#include "server/entity/entitylist.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "server/player/kr2_classes.h"
#include "server/player/player.h"
#include "shared/effects/effect_data.h"
#include "shared/gameplay/ammodef.h"
#include "shared/physics/contents.h"
#include "shared/physics/physics_flags.h"

// A painting task shows the laser and sets a wait, and each later run sweeps the beam along an
// eased arc until the wait ends. The next task then shoots, which creates a "sniperbullet" entity
// that flies on its own thinks. Two points tie the steps together: m_vecPaintStart, where the
// current sweep began, and m_vecPaintCursor, where the laser last landed. The cursor also feeds
// the view cone test, the snap shot and the start of the next sweep. ShootAt resets the state that
// the schedule code uses to choose what follows.
ConVar bulletspeed("bulletspeed", "6000");
ConVar showsniperlines("showsniperlines", "0");
extern ConVar sniperviewdist;
extern ConVar r_visualizetraces;
extern ConVar showsniperdist;

namespace
{
constexpr unsigned int kOpaqueMask = 0x4081;
constexpr float kPi = 3.14159265f;
constexpr int kNoTarget = 0x8000;
// Both indices are shared by all snipers and stay 0 until PrecacheSniperSprites has run.
int g_sniperHaloSprite = 0;
int g_sniperMuzzleSprite = 0;

// Clear means that the trace reached its end untouched, so stopping on the target itself also
// counts as blocked. The trace is handed out on failure too, which lets callers ask what was in
// the way.
bool LineClear(const Vector& from, const Vector& to, unsigned int mask, CBaseEntity* ignore,
			   TraceResult* out = nullptr)
{
	TraceResult trace;
	UTIL_TraceLine(from, to, mask, ignore, 0, &trace);
	if (out)
		*out = trace;
	return trace.fraction == 1.0f;
}

CBaseEntity* HitEntity(const TraceResult& trace)
{
	return trace.m_pEnt ? static_cast<IServerUnknown*>(trace.m_pEnt)->GetBaseEntity() : nullptr;
}
} // namespace

void PrecacheSniperSprites()
{
	g_sniperHaloSprite = CBaseEntity::PrecacheModel("sprites/light_glow03.vmt");
	g_sniperMuzzleSprite = CBaseEntity::PrecacheModel("sprites/muzzleflash1.vmt");
}

float SniperBulletSpeed()
{
	const float speed = bulletspeed.GetFloat();
	// An infinite value also falls back to 6000, and NaN fails the first comparison. The variable
	// is read at each call, so a change affects bullets already in flight.
	return speed > 0.0f && std::isfinite(speed) ? speed : 6000.0f;
}

// --- aiming ------------------------------------------------------------------------------

Vector CProtoSniper::GetMuzzlePoint()
{
	// A hidden sniper fires from its origin. Otherwise the point lies 20 units out from the centre
	// of the box; for a level aim along an axis that is 4 units beyond the 16-unit face. Roll is
	// dropped, as it does not change the forward direction.
	if (m_spawnflags & SF_SNIPER_HIDDEN)
		return GetAbsOrigin();
	Vector forward;
	AnglesToForward(QAngle(GetAbsAngles().x, GetAbsAngles().y, 0.0f), forward);
	return WorldSpaceCenter() + forward * 20.0f;
}

bool CProtoSniper::IsShotClear(CBaseEntity* entity)
{
	if (!entity)
		return false;
	TraceResult trace;
	const Vector muzzle = GetMuzzlePoint();
	// Each call overwrites the trace, so the blocker below comes from the last line tried: the
	// eyes for a player, the centre for anything else.
	if (LineClear(muzzle, entity->WorldSpaceCenter(), HITS_SHOT, this, &trace))
		return true;
	if (entity->IsPlayer() && LineClear(muzzle, entity->EyePosition(), HITS_SHOT, this, &trace))
		return true;
	CBaseEntity* blocker = HitEntity(trace);
	// This accepts the common case in which the trace stopped on the target itself, and also a
	// breakable thing in front of it.
	return blocker && blocker->GetTakeDamage() == DAMAGEABLE_YES;
}

Vector CProtoSniper::PredictAimPoint(CBaseEntity* target)
{
	if (!target)
		return Vector(0, 0, 0);
	const Vector muzzle = GetMuzzlePoint();
	Vector base;
	if (target->IsPlayer())
	{
		// The body's centre is preferred. If cover hides it, the aim moves to a point just above
		// the player's eyes.
		base = target->WorldSpaceCenter();
		if (!LineClear(muzzle, base, kOpaqueMask, this))
			base = target->EyePosition() + Vector(0, 0, 1);
	}
	else
	{
		switch (target->Classify())
		{
		case CLASS_HEADCRAB:
			base = target->GetAbsOrigin() + Vector(0, 0, 4);
			break;
		case CLASS_ZOMBIE:
			base = target->HeadTarget(muzzle);
			break;
		case CLASS_EARTH_FAUNA:
			base = target->WorldSpaceCenter();
			break;
		default:
			base = target->WorldSpaceCenter() + Vector(0, 0, 8);
			break;
		}
	}
	// The lead is a single estimate from the present distance. At 3000 units and speed 6000 the
	// flight takes 0.5 seconds, so a target moving at 200 units a second is aimed at 100 units
	// ahead.
	const float flightTime = (base - muzzle).Length() / SniperBulletSpeed();

	Vector velocity;
	auto* npc = dynamic_cast<CAI_BaseNPC*>(target);
	if (target->IsPlayer() || target->Classify() == CLASS_MISSILE)
	{
		velocity = target->GetSmoothedVelocity();
		// A player's vertical speed counts for a quarter, so that a jump does not throw the lead
		// far up or down: rising at 200 is led as 50.
		if (target->IsPlayer())
			velocity.z *= 0.25f;
	}
	else if (npc && npc->GetNavigator() && npc->GetNavigator()->GetNavType() == NAV_FLY)
	{
		velocity = target->GetAbsVelocity();
	}
	else if (auto* animating = dynamic_cast<CBaseAnimating*>(target))
	{
		// A walking creature's speed comes from its animation: the sequence's own yaw plus the
		// body's yaw gives the direction. With a sum of 90 degrees the lead runs along +y. Height
		// is left out.
		const int sequence = animating->GetSequence();
		const float yaw = (animating->SequenceMoveYaw(sequence) + target->GetAbsAngles().y) * (kPi / 180.0f);
		velocity = Vector(std::cos(yaw), std::sin(yaw), 0.0f) * animating->SequenceGroundSpeed(sequence);
	}

	if (m_iMisses >= 1 && !target->ClassMatches("npc_bullseye"))
	{
		// A warning shot: over the head.
		--m_iMisses;
		return base + Vector(0, 0, 16);
	}
	const Vector aim = base + velocity * flightTime;
	if (showsniperlines.GetInt() == 1 && g_pTempEntsSystem)
	{
		CPVSFilter filter(GetAbsOrigin());
		g_pTempEntsSystem->ShowLine(filter, 0.0f, &muzzle, &aim);
	}
	return aim;
}

bool CProtoSniper::PickDecoy()
{
	// The old decoy is dropped first, so a failed search leaves none behind.
	m_hDecoyObject = nullptr;
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
		return false;
	CBaseEntity* list[50];
	const Vector half(m_flDecoyRadius, m_flDecoyRadius, m_flDecoyRadius);
	const Vector centre = enemy->WorldSpaceCenter();
	const int count = UTIL_EntitiesInBox(list, 50, centre - half, centre + half, 0);
	// At most five candidates are gathered, taken from at most 50 entities in the box around the
	// enemy.
	CBaseEntity* candidates[5];
	int found = 0;
	for (int i = 0; i < count && found < 5; ++i)
	{
		CBaseEntity* entity = list[i];
		if (!entity->ClassMatches("func_breakable") && !entity->ClassMatches("prop_physics") &&
			!entity->ClassMatches("func_physbox"))
			continue;
		IPhysicsObject* physics = entity->VPhysicsGetObject();
		// Without a physics object, or with a mass above 200, a thing is no decoy.
		if (!physics || physics->GetMass() > 200.0f)
			continue;
		// An object the player is carrying wins at once if the sniper can see it, without the
		// random draw below.
		if ((physics->GetGameFlags() & PHYSF_PLAYER_HELD) && FVisible(entity, kOpaqueMask))
		{
			m_hDecoyObject = entity;
			m_vecDecoyObjectTarget = entity->WorldSpaceCenter();
			return true;
		}
		candidates[found++] = entity;
	}
	if (found == 0)
		return false;
	const Vector muzzle = GetMuzzlePoint();
	// Four random draws, in which the same candidate may come up again. If all of them are
	// blocked, there is no decoy.
	for (int attempt = 0; attempt < 4; ++attempt)
	{
		CBaseEntity* candidate = candidates[EngineRandomInt(0, found - 1)];
		Vector point;
		candidate->CollisionProp()->RandomPointInBounds(Vector(0.1f, 0.1f, 0.1f), Vector(0.6f, 0.6f, 0.6f), &point);
		Vector direction = point - muzzle;
		const float length = NormalizeVector(direction);
		TraceResult trace;
		// The line runs 32 units past the chosen point, so it does not stop just short of the
		// object. Reaching the end without a hit is accepted as well as hitting the candidate.
		UTIL_TraceLine(muzzle, muzzle + direction * (length + 32.0f), kOpaqueMask, this, 0, &trace);
		if (r_visualizetraces.GetBool())
			DebugOverlay_Line(trace.startpos, trace.endpos, 255, 0, 0, true, -1.0f);
		if (HitEntity(trace) != candidate && trace.fraction != 1.0f)
			continue;
		Vector inner;
		candidate->CollisionProp()->RandomPointInBounds(Vector(0.25f, 0.25f, 0.25f), Vector(0.75f, 0.75f, 0.75f),
														&inner);
		m_hDecoyObject = candidate;
		m_vecDecoyObjectTarget = trace.endpos + (inner - candidate->GetAbsOrigin());
		return true;
	}
	return false;
}

bool CProtoSniper::PickNearMiss()
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
		return false;
	const Vector known = GetEnemies()->LastKnownPosition(enemy);
	TraceResult trace;
	for (int attempt = 0; attempt < 15; ++attempt)
	{
		// The fifteenth try skips both visibility tests, so the loop always ends with a filled
		// trace and an enemy is enough for success.
		const bool last = attempt == 14;
		Vector point = known + EngineRandomVector(Vector(-64.0f, -64.0f, -40.0f), Vector(64.0f, 64.0f, 40.0f));
		point.x += point.x < 0.0f ? -32.0f : 32.0f;
		point.y += point.y < 0.0f ? -32.0f : 32.0f;
		if (!enemy->FVisiblePoint(point, kOpaqueMask) && !last)
			continue;
		Vector direction = point - GetAbsOrigin();
		NormalizeVector(direction);
		// The shot goes on through the point to whatever lies behind it. That final spot must be
		// visible to the enemy as well, so that the miss is noticed.
		UTIL_TraceLine(GetAbsOrigin(), GetAbsOrigin() + direction * 8192.0f, HITS_SHOT, this, 0, &trace);
		if (enemy->FVisiblePoint(trace.endpos, kOpaqueMask) || last)
			break;
	}
	m_vecFrustratedTarget = trace.endpos;
	return true;
}

// --- the laser ---------------------------------------------------------------------------

CBeam* CProtoSniper::Laser() const { return static_cast<CBeam*>(m_pBeam.Get()); }

float CProtoSniper::PaintProgress(float paintTime)
{
	// No paint time means the sweep is already done; this also keeps the division below from
	// dividing by zero.
	if (paintTime <= 0.0f)
		return 1.0f;
	const float fraction = (paintTime - (GetWaitFinished() - Now())) / paintTime;
	// Half a sine wave gives a slow start and a slow finish. With a paint time of 2 seconds and
	// 0.5 left, the fraction is 0.75 and the result about 0.85; with 1.5 left it is about 0.15.
	return (std::sin(fraction * kPi - kPi / 2.0f) + 1.0f) / 2.0f;
}

Vector CProtoSniper::SlerpAimDirection(const Vector& start, const Vector& paintStart, const Vector& target,
									   float fraction)
{
	// The sweep turns through angles and does not slide along a straight line between the points,
	// so the laser swings evenly as if the rifle were being turned. A fraction of 0 gives the
	// start and 1 the target; the result has unit length.
	QAngle from, to;
	VectorToAngles(paintStart - start, from);
	VectorToAngles(target - start, to);
	Quaternion p, q, out;
	AnglesToQuaternion(from, p);
	AnglesToQuaternion(to, q);
	QuaternionSlerp(p, q, fraction, out);
	QAngle angles;
	QuaternionToAngles(out, angles);
	Vector direction;
	AnglesToForward(angles, direction);
	return direction;
}

void CProtoSniper::SweepLaserTo(const Vector& target, float paintTime)
{
	const Vector start = GetMuzzlePoint();
	const float eased = PaintProgress(paintTime);
	Vector direction = SlerpAimDirection(start, m_vecPaintStart, target, eased);
	// The wobble fades in over the first fifth and out over the last: progress of 0.1 or 0.9 gives
	// half strength. The beam therefore starts and ends exactly on its line.
	float envelope = 1.0f;
	if (eased >= 0.8f)
		envelope = 1.0f - (eased - 0.8f) * 5.0f;
	else if (eased <= 0.2f)
		envelope = eased * 5.0f;
	const float now = Now();
	// A small sway on the unit direction, at most 0.6 units per axis at a distance of 1000. The
	// axes run at 1.5, 1 and 0.75 cycles a second, so the motion does not look like a plain
	// circle.
	direction.x += envelope * 0.0006f * std::sin(3.0f * kPi * now);
	direction.y += envelope * 0.0006f * std::sin(2.0f * kPi * now + kPi / 2.0f);
	direction.z += envelope * 0.0006f * std::sin(1.5f * kPi * now + kPi);
	TraceResult trace;
	UTIL_TraceLine(start, start + direction * 8192.0f, HITS_SHOT, this, 0, &trace);
	if (CBeam* beam = Laser())
	{
		beam->SetStartPos(trace.endpos);
		beam->RelinkBeam();
	}
	// Updated even when there is no beam, since the view test and the cursor shot rely on it.
	m_vecPaintCursor = trace.endpos;
}

void CProtoSniper::ShowLaser(const Vector& aimPoint, const Vector& deviance)
{
	CBeam* beam = Laser();
	if (!beam)
	{
		beam = CBeam::BeamCreate("effects/bluelaser1.vmt", 0.2f);
		if (!beam)
			return;
		beam->SetColor(0, 100, 255);
		m_pBeam = beam;
	}
	// With zero deviance aimPoint is not used, and the laser carries on from where the cursor was.
	// Otherwise it starts at a random place around aimPoint, within 16 units on each axis for a
	// deviance of 16.
	Vector start = deviance != Vector(0, 0, 0) ? aimPoint : m_vecPaintCursor;
	start.x += EngineRandomFloat(-deviance.x, deviance.x);
	start.y += EngineRandomFloat(-deviance.y, deviance.y);
	start.z += EngineRandomFloat(-deviance.z, deviance.z);
	// The beam's start is the far end and its end is the muzzle. SweepLaserTo relies on this when
	// it moves only the start, and the zero end width tapers the beam towards the rifle.
	beam->PointsInit(start, GetMuzzlePoint());
	beam->SetBrightness(255);
	beam->SetNoise(0.0f);
	beam->SetWidth(0.5f);
	beam->SetEndWidth(0.0f);
	beam->SetScrollRate(0);
	beam->SetFadeLength(0.0f);
	beam->SetHaloTexture(g_sniperHaloSprite);
	beam->SetHaloScale(4.0f);
	m_vecPaintStart = start;
	SetNextThink(Now() + 0.02f);
}

void CProtoSniper::RemoveLaser()
{
	// Calling this with no beam is fine, but the next think is still moved to 0.1 seconds from
	// now. When a new laser follows, ShowLaser must come second so that its shorter think time
	// holds.
	if (CBaseEntity* beam = m_pBeam.Get())
		UTIL_Remove(beam);
	m_pBeam = nullptr;
	SetNextThink(Now() + 0.1f);
}

void CProtoSniper::SendPointerEffect()
{
	CEffectData data;
	data.m_vOrigin = GetAbsOrigin();
	data.m_flScale = 1.0f;
	data.m_nColor = 1;
	DispatchEffect("CommandPointer", data);
}

bool CProtoSniper::ShootAt(const Vector& point)
{
	auto* bullet = static_cast<CSniperBullet*>(CBaseEntity::Create("sniperbullet", GetMuzzlePoint(), GetAbsAngles(), this));
	// On failure nothing else has changed, so the calling task stays unfinished and tries again on
	// its next run.
	if (!bullet || !bullet->Launch(GetMuzzlePoint(), point, this))
		return false;
	bullet->SetOwnerEntity(this);
	CPASAttenuationFilter filter(this, "NPC_Sniper.FireBullet");
	EmitSound(filter, entindex(), "NPC_Sniper.FireBullet");
	if (g_pTempEntsSystem)
	{
		const Vector muzzle = GetMuzzlePoint();
		CPVSFilter visible(muzzle);
		g_pTempEntsSystem->Sprite(visible, 0.0f, &muzzle, g_sniperMuzzleSprite, 0.3f, 255);
	}
	// These resets shape what comes next. The empty weapon makes SelectSchedule reload, patience
	// holds back only the first shot, the frustration clock starts over, and any highest-priority
	// sweep loses its rank.
	m_fWeaponLoaded = false;
	m_fIsPatient = false;
	m_flFrustration = Now();
	m_fSnapShot = false;
	m_bSweepHighestPriority = false;
	m_vecPaintCursor = point;
	m_hDecoyObject = nullptr;
	return true;
}

// --- seeing ------------------------------------------------------------------------------

bool CProtoSniper::FInViewConeEntity(CBaseEntity* entity)
{
	// Only players are held to the laser, and only with the view cone flag set. Everyone else gets
	// the ordinary cone.
	if (!entity->IsPlayer() || !(m_spawnflags & SF_SNIPER_VIEWCONE))
		return FInViewCone(entity->EyePosition());
	const Vector eye = EyePosition();
	// The line runs from the eyes through the cursor, so the zone in which a player is noticed
	// moves along with the sweep.
	Vector along = m_vecPaintCursor - eye;
	NormalizeVector(along);
	// The nearest point to the player's eyes on the laser line, 8192 units long.
	const Vector player = entity->EyePosition();
	// Clamping keeps the nearest point on the line: a player behind the sniper is measured from
	// its eyes, not from the line extended backwards.
	const float t = std::fmax(0.0f, std::fmin(8192.0f, (player - eye).Dot(along)));
	const float distance = (player - (eye + along * t)).Length();
	if (showsniperdist.GetBool())
		Msg("Dist from beam: %f\n", distance);
	// At the default of 35, a player whose eyes are 30 units off the line is noticed and one at 40
	// is not.
	return distance <= sniperviewdist.GetFloat();
}

bool CProtoSniper::FVisible(CBaseEntity* entity, int traceMask, CBaseEntity** blocker)
{
	// With the view cone flag the sniper is blind while its laser is off, for every kind of
	// entity.
	if ((m_spawnflags & SF_SNIPER_VIEWCONE) && !Laser())
		return false;
	if (!entity->IsPlayer())
		return BaseClass::FVisible(entity, traceMask, blocker);
	if (entity->GetFlags() & kNoTarget)
		return false;
	// Far above or below, the line is tested a little lower than the eyes.
	const Vector offset =
		std::fabs(GetAbsOrigin().z - entity->WorldSpaceCenter().z) > 120.0f ? Vector(0, 0, 5) : Vector(0, 0, 0);
	Vector right;
	AnglesToVectors(entity->GetAbsAngles(), nullptr, &right, nullptr);
	const Vector eye = EyePosition(), target = entity->EyePosition();
	TraceResult trace;
	// Two lines, 0.75 units to either side of the eyes, must both be clear, so a single thin gap
	// does not give the player away.
	if (LineClear(eye, target + right * 0.75f - offset, kOpaqueMask, this, &trace) &&
		LineClear(eye, target - right * 0.75f - offset, kOpaqueMask, this, &trace))
		return true;
	// A player who ducks behind cover right after firing gave away where his head was.
	const auto* player = static_cast<CBasePlayer*>(entity);
	if ((entity->GetFlags() & FL_DUCKING) && player->m_flFlashTime > Now() &&
		LineClear(eye, target + Vector(0, 0, 32), kOpaqueMask, this, &trace))
		return true;
	// The blocker is taken from whichever line was tested last.
	if (blocker)
		*blocker = HitEntity(trace);
	return false;
}

// --- painting tasks ----------------------------------------------------------------------

void CProtoSniper::StartTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	// Shots need no preparation. They are fired in RunTask, so a failed shot can be repeated. The
	// cases are listed here to keep them from the base class.
	case TASK_RANGE_ATTACK1:
	case TASK_RANGE_ATTACK2:
	case TASK_SNIPER_FRUSTRATED_ATTACK:
	case TASK_SNIPER_ATTACK_CURSOR:
		break;
	case TASK_RELOAD:
	{
		CPASAttenuationFilter filter(this, 0.8f);
		EmitSound(filter, entindex(), "NPC_Sniper.Reload");
		// The weapon counts as loaded at once; the pause comes from the wait task that follows.
		// Danger that interrupts the wait does not force a second reload.
		m_fWeaponLoaded = true;
		TaskComplete();
		break;
	}
	case TASK_SNIPER_PAINT_ENEMY:
	{
		CBaseEntity* sweep = m_hSweepTarget.Get();
		// Turning to an enemy ends the sweep for good, unless the current target carries the
		// resume flag.
		if (sweep && !(sweep->m_spawnflags & SF_SNIPERTARGET_RESUME))
		{
			m_iNumGroupTargets = 0;
			m_hSweepTarget = nullptr;
		}
		CBaseEntity* enemy = GetEnemy();
		if (m_spawnflags & SF_SNIPER_VIEWCONE)
		{
			// The player was noticed beside the laser, so a short quarter-second sweep from the
			// present cursor is enough.
			m_flPaintTime = 0.25f;
			SetWait(m_flPaintTime);
			ShowLaser(Vector(0, 0, 0), Vector(0, 0, 0));
		}
		else
		{
			// A player shot at within the last 3 seconds gets only 0.4 seconds of warning, against
			// a full second otherwise. Other enemies get a random 1 to 1.75 seconds.
			if (enemy && enemy->IsPlayer())
				m_flPaintTime = Now() - m_flTimeLastAttackedPlayer <= 3.0f ? 0.4f : 1.0f;
			else
				m_flPaintTime = EngineRandomFloat(1.0f, 1.75f);
			SetWait(m_flPaintTime);
			Vector start = GetAbsOrigin();
			if (enemy)
			{
				Vector forward;
				AnglesToForward(enemy->EyeAngles(), forward);
				// The laser first appears about 300 units in front of the enemy's eyes, where he
				// is looking, and then sweeps back onto him.
				start = enemy->EyePosition() + forward * 300.0f;
			}
			ShowLaser(start, Vector(16, 16, 16));
		}
		if (enemy && enemy->IsPlayer())
			SendPointerEffect();
		break;
	}
	case TASK_SNIPER_PAINT_SWEEP_TARGET:
	{
		CBaseEntity* target = m_hSweepTarget.Get();
		if (!target)
		{
			TaskComplete();
			break;
		}
		// The target's speed value is used as the number of seconds the sweep towards it takes.
		SetWait(target->m_flSpeed);
		if (target->m_spawnflags & SF_SNIPERTARGET_SNAPTO)
			m_vecPaintCursor = target->GetAbsOrigin();
		ShowLaser(target->GetAbsOrigin(), Vector(0, 0, 0));
		// ShowLaser sets this too, but not when the beam could not be created, so the sweep's
		// start is set here in either case.
		m_vecPaintStart = m_vecPaintCursor;
		break;
	}
	case TASK_SNIPER_PAINT_DECOY:
		SetWait(task->flTaskData);
		ShowLaser(m_vecDecoyObjectTarget, Vector(64, 64, 64));
		break;
	case TASK_SNIPER_PAINT_FRUSTRATED:
		// Each of the schedule's three frustrated paints draws its own time and its own near miss,
		// so the laser wanders before the shot. The last point chosen is the one fired at.
		m_flPaintTime = EngineRandomFloat(1.0f, 2.0f);
		SetWait(m_flPaintTime);
		if (PickNearMiss())
		{
			RemoveLaser();
			ShowLaser(m_vecFrustratedTarget, Vector(0, 0, 0));
		}
		else
		{
			TaskFail("Frustrated shot with no enemy");
		}
		break;
	case TASK_SNIPER_PAINT_NO_SHOT:
		// RunTask passes the same 0.7 to SweepLaserTo. The two must agree, or the easing would not
		// reach the end as the wait runs out.
		SetWait(0.7f);
		if (PickNearMiss())
		{
			RemoveLaser();
			ShowLaser(m_vecFrustratedTarget, Vector(0, 0, 0));
		}
		else
		{
			TaskFail("Frustrated shot with no enemy");
		}
		break;
	default:
		BaseClass::StartTask(task);
		break;
	}
}

void CProtoSniper::RunTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_RANGE_ATTACK1:
	{
		CBaseEntity* enemy = GetEnemy();
		// The lead is worked out afresh at the moment of firing and not taken from the last paint.
		if (enemy && ShootAt(PredictAimPoint(enemy)))
		{
			if (enemy->IsPlayer())
				m_flTimeLastAttackedPlayer = Now();
			TaskComplete();
		}
		break;
	}
	case TASK_RANGE_ATTACK2:
		// The decoy may have been destroyed while it was being painted, since only a handle to it
		// is kept.
		if (!m_hDecoyObject.Get())
			TaskFail("sniper: bad decoy");
		else if (ShootAt(m_vecDecoyObjectTarget))
			TaskComplete();
		break;
	case TASK_SNIPER_FRUSTRATED_ATTACK:
		if (ShootAt(m_vecFrustratedTarget))
			TaskComplete();
		break;
	case TASK_SNIPER_ATTACK_CURSOR:
		if (ShootAt(m_vecPaintCursor))
			TaskComplete();
		break;
	case TASK_SNIPER_PAINT_ENEMY:
		if (IsWaitFinished())
			TaskComplete();
		// The aim point is predicted again on each run, so the sweep bends to follow a moving
		// enemy.
		if (CBaseEntity* enemy = GetEnemy())
			SweepLaserTo(PredictAimPoint(enemy), m_flPaintTime);
		break;
	case TASK_SNIPER_PAINT_DECOY:
		if (IsWaitFinished())
			TaskComplete();
		SweepLaserTo(m_vecDecoyObjectTarget, task->flTaskData);
		break;
	case TASK_SNIPER_PAINT_FRUSTRATED:
		if (IsWaitFinished())
			TaskComplete();
		SweepLaserTo(m_vecFrustratedTarget, m_flPaintTime);
		break;
	case TASK_SNIPER_PAINT_NO_SHOT:
		if (IsWaitFinished())
		{
			// Clearing the condition leaves it to the next RangeAttack1Conditions to say whether
			// the shot is still blocked.
			ClearCondition(COND_SNIPER_NO_SHOT);
			TaskComplete();
		}
		SweepLaserTo(m_vecFrustratedTarget, 0.7f);
		break;
	case TASK_SNIPER_PAINT_SWEEP_TARGET:
	{
		CBaseEntity* target = m_hSweepTarget.Get();
		// The target can vanish in the middle of a sweep; the laser then goes out and the task
		// ends.
		if (!target)
		{
			RemoveLaser();
			TaskComplete();
			break;
		}
		if (!IsWaitFinished())
		{
			if (target->m_spawnflags & SF_SNIPERTARGET_SNAPSHOT)
				m_fSnapShot = true;
			SweepLaserTo(target->GetAbsOrigin(), target->m_flSpeed);
			break;
		}
		CBaseEntity* next = target->m_target != STRING_NONE ? gEntList.FindEntityByName(nullptr, target->m_target)
															: nullptr;
		// A shot does not end the sweep: the code goes on to choose the next target, so the sweep
		// can continue from there after the reload.
		if (target->m_spawnflags & SF_SNIPERTARGET_SHOOTME)
		{
			ShootAt(target->GetAbsOrigin());
			TaskComplete();
		}
		// The end of a chain of linked targets. A group has no such end and goes on picking
		// members.
		if (!next && m_iNumGroupTargets == 0)
		{
			m_hSweepTarget = nullptr;
			RemoveLaser();
			TaskComplete();
			break;
		}
		m_vecPaintCursor = target->GetAbsOrigin();
		if (m_iNumGroupTargets == 0)
			m_hSweepTarget = next;
		else if (m_iNumGroupTargets > 1)
		{
			// Draws until it finds a member other than the current one, giving up after 64 tries.
			// A group of one keeps its target. If the chosen member has been removed, the handle
			// is null and the next run ends the task.
			CBaseEntity* chosen = target;
			for (int tries = 0; chosen == target && tries < 64; ++tries)
				chosen = m_pGroupTarget[EngineRandomInt(0, m_iNumGroupTargets - 1)].Get();
			m_hSweepTarget = chosen;
		}
		// The next leg starts where this one ended, with a new wait but the same task, so one task
		// can walk a whole chain.
		m_vecPaintStart = m_vecPaintCursor;
		if (CBaseEntity* sweep = m_hSweepTarget.Get())
			SetWait(sweep->m_flSpeed);
		break;
	}
	default:
		BaseClass::RunTask(task);
		break;
	}
}

// --- the bullet --------------------------------------------------------------------------

DATA_BEGIN(CSniperBullet)
DATA_FIELD(m_SoundTime, FIELD_TIME)
DATA_FIELD(m_AmmoType, FIELD_INTEGER)
DATA_FIELD(m_PenetratedAmmoType, FIELD_INTEGER)
DATA_FIELD(m_fActive, FIELD_BOOLEAN)
DATA_FIELD(m_iImpacts, FIELD_INTEGER)
// The origin is a world point: across a level change it moves with the landmark, or the bullet flies off its line.
DATA_FIELD(m_vecOrigin, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecDir, FIELD_VECTOR)
DATA_FIELD(m_flLastThink, FIELD_TIME)
DATA_FIELD(m_vecStart, FIELD_VECTOR)
DATA_FIELD(m_vecEnd, FIELD_VECTOR)
DATA_THINKFUNC(BulletThink)
DATA_END()

QV_ENTITY_FACTORY(sniperbullet, CSniperBullet);

bool CSniperBullet::Launch(const Vector& origin, const Vector& target, CBaseEntity* owner)
{
	m_flLastThink = Now();
	// The ammo numbers are looked up by name at the first launch, with -1 meaning not yet known.
	if (m_AmmoType == -1)
	{
		m_AmmoType = GetAmmoDef()->Index("SniperRound");
		m_PenetratedAmmoType = GetAmmoDef()->Index("SniperPenetratedRound");
	}
	// A bullet flies only once; a second launch is refused and leaves its course alone.
	if (m_fActive)
		return false;
	SetOwnerEntity(owner);
	SetAbsOrigin(origin);
	m_vecDir = target - origin;
	NormalizeVector(m_vecDir);
	const float speed = SniperBulletSpeed();
	TraceResult trace;
	// This trace only measures the flight as far as solid world geometry, for the tracer and the
	// boom. Hits are found step by step in BulletThink.
	UTIL_TraceLine(origin, origin + m_vecDir * 8192.0f, HITS_SOLID_BRUSHONLY, this, 0, &trace);
	UTIL_Tracer(origin, trace.endpos, 0, -1, speed, true, "StriderTracer");
	// The boom is due halfway through the flight: 3000 units at speed 6000 take 0.5 seconds, so it
	// sounds after 0.25.
	m_SoundTime = Now() + ((trace.endpos - origin).Length() / speed) * 0.5f;
	SetThink(&CSniperBullet::BulletThink);
	SetNextThink(Now());
	m_fActive = true;
	return true;
}

void CSniperBullet::BulletThink()
{
	// The next step is booked first, and the expiry at the end replaces it when the bullet is
	// finished.
	SetNextThink(Now() + 0.05f);
	CBaseEntity* owner = GetOwnerEntity();
	const float speed = SniperBulletSpeed();
	// The shot is dealt through the owner, so the bullet ends when its shooter is dead or gone.
	bool expire = !owner || owner->GetLifeState() != LIFESTATE_ALIVE;
	if (!expire)
	{
		if (Now() >= m_SoundTime)
		{
			CPASAttenuationFilter filter(this, "NPC_Sniper.SonicBoom");
			EmitSound(filter, entindex(), "NPC_Sniper.SonicBoom");
			auto* npc = dynamic_cast<CAI_BaseNPC*>(owner);
			CBaseEntity* enemy = npc ? npc->GetEnemy() : nullptr;
			// An enemy NPC is alerted only if it could see the shooter, and the sound is placed at
			// its own ear.
			if (enemy && enemy->IsNPC() && enemy->FVisiblePoint(owner->WorldSpaceCenter(), kOpaqueMask))
				CSoundEnt::InsertSound(0x100008, enemy->EarPosition(), 16, 1.0f, owner);
			// A time that is never reached keeps the boom from sounding twice.
			m_SoundTime = 1e9f;
		}
		const Vector start = GetAbsOrigin();
		// The entity's own last think: the launch time on the first flight step, the previous step after.
		const Vector end = start + m_vecDir * speed * (Now() - GetLastThink());
		TraceResult trace;
		UTIL_TraceLine(start, end, HITS_SHOT, this, 0, &trace);
		if (trace.fraction == 1.0f)
		{
			SetAbsOrigin(end);
			return;
		}
		// The owner fires a real bullet along this step, so damage and impact effects are its
		// doing; the entity itself only carries the shot forward.
		owner->FireBulletsFromArgs(1, start, m_vecDir, Vector(0, 0, 0), (end - start).Length(), m_AmmoType, 0, -1,
								   -1, 0, nullptr, false);
		++m_iImpacts;
		CBaseEntity* hit = HitEntity(trace);
		// Something that can be damaged stops the bullet at once. Other surfaces may be passed,
		// but the third impact always ends the flight.
		if ((hit && hit->GetTakeDamage() == DAMAGEABLE_YES) || m_iImpacts == 3)
		{
			IPhysicsObject* physics = hit ? hit->VPhysicsGetObject() : nullptr;
			// A carried object that is hit is knocked out of the player's hands.
			if (physics && (physics->GetGameFlags() & PHYSF_PLAYER_HELD))
				if (CBasePlayer* player = UTIL_GetLocalPlayer())
					player->ForceDropOfCarriedPhysObjects(hit);
			expire = true;
		}
		else
		{
			// Step through what it hit, 2 units at a time, up to 12: a thin surface is passed.
			expire = true;
			Vector point = trace.endpos;
			for (int step = 0; step < 6; ++step)
			{
				point += m_vecDir * 2.0f;
				// Still inside: try 2 units further on. A wall 5 units thick, met head-on, holds
				// the points at 2 and 4, and the bullet comes out at 6.
				if (enginetrace && enginetrace->GetPointContents(point, nullptr) == 1)
					continue;
				SetAbsOrigin(point);
				TraceResult beyond;
				UTIL_TraceLine(point, point + m_vecDir * 8192.0f, HITS_SHOT, this, 0, &beyond);
				// The first tracer ended at the wall, so the flight beyond it gets one of its own.
				UTIL_Tracer(point, beyond.endpos, 0, -1, speed, true, "StriderTracer");
				expire = false;
				break;
			}
		}
	}
	if (expire)
	{
		// Removal waits one second, and the new think function keeps the bullet from taking
		// another step in the meantime.
		SetThink(&CBaseEntity::SUB_Remove);
		SetNextThink(Now() + 1.0f);
	}
}
