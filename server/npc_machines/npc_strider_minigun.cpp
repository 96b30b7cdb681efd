// The minigun component: gun axes, targets, bursts that sweep from an anchor
// onto the target, the half-way warning to the target's AI and the idle
// twitches. Everything it needs of its owner goes through IMinigunHost.
#include "server/npc_machines/npc_strider_minigun.h"

#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/effects/soundent.h"
#include "server/entity/variant.h"
#include "server/entry/server_clock.h"
#include "server/player/player.h"

namespace
{
// This debug bit is global to NPCs. Tick, TrackEntity and IsReadyForBurst test it, so setting it
// freezes the gun where it stands, while ForceBurstAt can still put it into the shooting state.
bool AIDisabled() { return (CAI_BaseNPC::m_nDebugBits & bits_debugDisableAI) != 0; }

// Danger, with the context bit that tells listeners it is a warning of gunfire.
constexpr int kSoundDangerContext = 0x1000008;
} // namespace

// A member survives a save only if it is listed in these tables. The two axes are embedded, so
// their values are saved through the axis table; a new axis field has to be added there.
DATA_BEGIN_PLAIN(MinigunAxis_t)
DATA_FIELD(current, FIELD_FLOAT)
DATA_FIELD(target, FIELD_FLOAT)
DATA_FIELD(rate, FIELD_FLOAT)
DATA_END()

DATA_BEGIN_PLAIN(CStriderMinigun)
DATA_FIELD(m_enable, FIELD_BOOLEAN)
DATA_FIELD(m_minigunState, FIELD_INTEGER)
DATA_FIELD(m_nextBulletTime, FIELD_TIME)
DATA_FIELD(m_burstTime, FIELD_TIME)
DATA_FIELD(m_nextTwitchTime, FIELD_TIME)
DATA_FIELD(m_randomState, FIELD_INTEGER)
DATA_FIELD(m_hTarget, FIELD_EHANDLE)
DATA_EMBEDDED(m_yaw)
DATA_EMBEDDED(m_pitch)
DATA_FIELD(m_bWarnedAI, FIELD_BOOLEAN)
DATA_FIELD(m_shootDuration, FIELD_FLOAT)
DATA_FIELD(m_vecAnchor, FIELD_VECTOR)
DATA_FIELD(m_bOverrideEnemy, FIELD_BOOLEAN)
DATA_FIELD(m_vecLastTargetPos, FIELD_POSITION_VECTOR)
DATA_FIELD(m_iOnTargetShots, FIELD_INTEGER)
DATA_END()

void MinigunAxis_t::Advance(float dt, bool approach)
{
	// Without approach the axis jumps to its target and the rate is ignored.
	if (!approach)
	{
		current = target;
		return;
	}
	const float step = rate * dt;
	// The clamp against target stops the axis from overshooting and swinging back: from 10 toward
	// 12 at 360 degrees a second over 0.1 s the step is 36, yet current ends at 12.
	if (current < target)
		current = std::min(target, current + step);
	else
		current = std::max(target, current - step);
}

// Leaves current alone, so the axis swings to the new target at the new rate on later Advance
// calls instead of jumping.
void MinigunAxis_t::Randomize(float minTarget, float maxTarget, float minRate, float maxRate)
{
	target = EngineRandomFloat(minTarget, maxTarget);
	rate = EngineRandomFloat(minRate, maxRate);
}

QAngle AnglesToPointInFrame(const Vector& origin, const QAngle& frame, const Vector& point)
{
	Matrix3x4 toWorld;
	AnglesToMatrixWithPosition(frame, origin, toWorld);
	Vector local;
	MatrixInverseTransformPoint(point, toWorld, local);
	QAngle angles;
	VectorToAngles(local, angles);
	// SteerToward relies on signed angles: a point 10 degrees to one side must read as -10 and not
	// 350, or its half step would drive the gun into the opposite stop. Roll is dropped because
	// the gun has only two axes.
	return QAngle(AngleNormalize(angles.x), AngleNormalize(angles.y), 0.0f);
}

// FLT_MAX in x alone marks a missing anchor. Only ChooseTarget asks, and it then makes one up.
bool CStriderMinigun::AnchorValid() const { return m_vecAnchor.x != FLT_MAX; }
void CStriderMinigun::InvalidateAnchor() { m_vecAnchor = Vector(FLT_MAX, FLT_MAX, FLT_MAX); }

// The sum of both axis errors in degrees, not the angle between two directions: 3 off in pitch and
// 4 off in yaw gives 7. FireAt receives it as the aim error.
float CStriderMinigun::AimGap() const
{
	return std::fabs(m_pitch.target - m_pitch.current) + std::fabs(m_yaw.target - m_yaw.current);
}

// Re-times a burst from now without touching its state or anchor. Duration and end time must
// change together, because Tick divides the time left by the duration to place the aim. Clearing
// the flag lets the warning be given again.
void CStriderMinigun::SetShootDuration(float seconds)
{
	m_shootDuration = seconds;
	m_burstTime = Now() + seconds;
	m_bWarnedAI = false;
}

void CStriderMinigun::PrepareForSpawn()
{
	m_enable = true;
	m_minigunState = MINIGUN_OFF;
	m_yaw.current = m_yaw.target = 0.0f;
	m_pitch.current = m_pitch.target = 0.0f;
	m_yaw.rate = 360.0f;
	m_pitch.rate = 180.0f;
	// FLT_MAX holds all bullets until BeginBurst sets a real time. The burst time below is already
	// due, so it does not delay the first burst.
	m_nextBulletTime = FLT_MAX;
	m_burstTime = m_nextTwitchTime = Now();
	m_randomState = 0;
	InvalidateAnchor();
	m_shootDuration = 2.5f;
	m_bOverrideEnemy = false;
}

void CStriderMinigun::SetEnabled(bool enabled)
{
	m_enable = enabled;
	// Both current and target go to zero, so a gun switched on again starts centred and does not
	// swing back to an old aim. Target, burst state and timers are kept.
	if (!enabled)
	{
		m_yaw.current = m_yaw.target = 0.0f;
		m_pitch.current = m_pitch.target = 0.0f;
	}
}

// A null target is allowed and clears the handle. Either way the on-target count restarts and the
// override flag is replaced, so an ordinary choice also ends a forced one.
void CStriderMinigun::ChooseTarget(IMinigunHost* host, CBaseEntity* target, bool overrideEnemy)
{
	if (target)
	{
		m_hTarget = target;
		m_bWarnedAI = false;
		// Fallback for a target chosen before a burst has placed an anchor: a point 256 units
		// below the target's origin and up to 60 to either side, as the host sees it.
		if (!AnchorValid())
		{
			Vector right;
			AnglesToVectors(host->HostEntity()->GetAbsAngles(), nullptr, &right, nullptr);
			m_vecAnchor = target->GetAbsOrigin() - Vector(0, 0, 256) + right * EngineRandomFloat(-60.0f, 60.0f);
		}
	}
	else
	{
		m_hTarget = nullptr;
	}
	m_iOnTargetShots = 0;
	m_bOverrideEnemy = overrideEnemy;
}

// A forced target holds until it dies or goes away, whoever the enemy is. Otherwise the target
// must be the host's current enemy. With no enemy and no forced target this stays true, so Tick
// then chooses again and calls OnTargetAcquired every time.
bool CStriderMinigun::NeedsNewTarget(IMinigunHost* host)
{
	CBaseEntity* target = m_hTarget.Get();
	if (!target || target->GetLifeState() != LIFESTATE_ALIVE)
		return true;
	if (m_bOverrideEnemy)
		return false;
	CBaseEntity* enemy = host->HostEntity()->GetEnemy();
	return !enemy || enemy != target;
}

// Chooses where the sweep starts. A player who does not have the host in view gets a start he is
// likely to notice; other targets get one low and in front or behind.
void CStriderMinigun::PlaceAnchor(IMinigunHost* host, CBaseEntity* target)
{
	CBasePlayer* player = ToBasePlayer(target);
	if (player && !player->FInViewConeEntity(host->HostEntity()))
	{
		const Vector eyes = player->EyePosition();
		m_vecAnchor = eyes;
		Vector view, right;
		AnglesToVectors(player->EyeAngles(), &view, &right, nullptr);
		Vector flat(view.x, view.y, 0.0f);
		NormalizeVector(flat);
		Vector toPlayer = eyes - host->HostEyePosition();
		toPlayer.z = 0.0f;
		NormalizeVector(toPlayer);
		// Both directions are flattened, so neither his pitch nor the host's height counts. A dot
		// near 1 means his back is to the host; 0.95 is about 18 degrees off that line.
		if (DotProduct(flat, toPlayer) < 0.95f)
		{
			// He is looking off to the side: the sweep starts where he looks.
			m_vecAnchor += view * 320.0f;
		}
		else
		{
			// He is looking straight away: the first bullets go over his head.
			m_vecAnchor.z += EngineRandomFloat(160.0f, 240.0f);
			m_vecAnchor += right * EngineRandomFloat(-100.0f, 100.0f);
		}
		return;
	}
	Vector forward;
	AnglesToVectors(target->GetAbsAngles(), &forward, nullptr, nullptr);
	float along = EngineRandomFloat(60.0f, 120.0f);
	// An even chance of starting in front of the target or behind it.
	if (EngineRandomInt(0, 1) == 0)
		along = -along;
	m_vecAnchor = target->WorldSpaceCenter() + forward * along;
	// Starting 80 to 200 units below the centre makes the bullets climb onto the target.
	m_vecAnchor.z -= EngineRandomFloat(80.0f, 200.0f);
}

// Starts without any test of its own; callers decide whether a burst is due. The first bullet is
// due at once, so the same Tick can fire it, and twitching stops until PauseFiring sets a new
// time. With no target the old anchor stays.
void CStriderMinigun::BeginBurst(IMinigunHost* host, CBaseEntity* target, float duration)
{
	const float now = Now();
	m_minigunState = MINIGUN_SHOOTING;
	m_nextBulletTime = now;
	m_shootDuration = duration;
	m_nextTwitchTime = FLT_MAX;
	m_burstTime = now + duration;
	if (target)
		PlaceAnchor(host, target);
	host->OnBurstBegin(target);
}

// The burst time has two meanings: the end of the burst while shooting, and the earliest start of
// the next one while off. Calling this on a silent gun still pushes back the next burst and still
// reports a burst end to the host.
void CStriderMinigun::PauseFiring(IMinigunHost* host, CBaseEntity* target, float seconds)
{
	const float now = Now();
	if (m_minigunState == MINIGUN_SHOOTING)
		m_minigunState = MINIGUN_OFF;
	m_nextBulletTime = FLT_MAX;
	m_iOnTargetShots = 0;
	m_burstTime = now + seconds;
	m_nextTwitchTime = now + EngineRandomFloat(2.0f, 4.0f);
	host->OnBurstEnd(target);
}

bool CStriderMinigun::IsReadyForBurst(IMinigunHost* host, CBaseEntity* target)
{
	if (AIDisabled() || !target || Now() < m_burstTime)
		return false;
	if (target->IsPlayer() && host->HostFreePassActive())
		return false;
	CAI_BaseNPC* npc = host->HostEntity();
	// A forced target skips both the enemy and the sight tests, but must still lie in front of the
	// body.
	if (!m_bOverrideEnemy)
	{
		if (target != npc->GetEnemy())
			return false;
		// Seeing the enemy is enough; the weapon line is tested only when he is not seen.
		if (!npc->HasCondition(COND_SEE_ENEMY) && !host->HostWeaponLOS(host->HostAdjustedOrigin(), target->WorldSpaceCenter()))
			return false;
	}
	Vector toTarget = target->WorldSpaceCenter() - host->HostEyePosition();
	toTarget.z = 0.0f;
	NormalizeVector(toTarget);
	Vector body;
	AnglesToVectors(npc->GetAbsAngles(), &body, nullptr, nullptr);
	body.z = 0.0f;
	NormalizeVector(body);
	// 0.707 is the cosine of 45 degrees, so the target must be within 45 degrees of the body's
	// heading, with height ignored.
	return DotProduct(toTarget, body) > 0.707f;
}

// Starts a burst at once, even in the middle of another, without asking IsReadyForBurst. It
// switches the gun on as well, since Tick does nothing for a disabled one.
void CStriderMinigun::ForceBurstAt(IMinigunHost* host, CBaseEntity* target, float duration)
{
	if (!target)
		return;
	CAI_BaseNPC* npc = host->HostEntity();
	variant_t none;
	target->AcceptInput("InputTargeted", npc, npc, none, 0);
	SetEnabled(true);
	if (duration <= 0.0f)
		duration = EngineRandomFloat(4.0f, 8.0f);
	// The override must be set first: without it the next Tick would see a target that is not the
	// enemy and drop it.
	ChooseTarget(host, target, true);
	BeginBurst(host, target, duration);
}

void CStriderMinigun::TrackEntity(IMinigunHost* host, CBaseEntity* target, bool snap)
{
	if (!target || AIDisabled())
		return;
	SteerToward(host, target->BodyTarget(host->HostEyePosition(), true), snap);
}

// Adds half of the remaining angle to the axis targets on each call, so the error shrinks over
// several ticks. Yaw is subtracted because the gun's yaw runs opposite to the frame's. A point at
// pitch 20 and yaw 30 moves targets of 10 and 0 to 20 and -15. Without a frame the old targets
// stay.
void CStriderMinigun::SteerToward(IMinigunHost* host, const Vector& point, bool)
{
	Vector origin;
	QAngle frame;
	if (!host->HostGunBaseFrame(origin, frame))
		return;
	const QAngle angles = AnglesToPointInFrame(origin, frame, point);
	const float pitch = angles.x;
	const float yaw = angles.y;
	m_pitch.target = std::max(-45.0f, std::min(45.0f, m_pitch.target + pitch * 0.5f));
	m_yaw.target = std::max(-90.0f, std::min(90.0f, m_yaw.target - yaw * 0.5f));
}

bool CStriderMinigun::AtPoseLimit(int which) const
{
	// The thresholds lie one degree inside the limits SteerToward clamps to, so a gun that has
	// almost reached a stop counts as being at it.
	const bool low = m_pitch.current <= -44.0f, high = m_pitch.current >= 44.0f;
	const bool left = m_yaw.current <= -89.0f, right = m_yaw.current >= 89.0f;
	switch (which)
	{
	case 1:
		return low;
	case 2:
		return high;
	case 3:
		return left;
	case 4:
		return right;
	default:
		return low || high || left || right;
	}
}

// The order matters: choose a target, steer, move the axes, pose the gun, start or end a burst,
// then fire. A bullet therefore uses this tick's pose and burst state.
void CStriderMinigun::Tick(IMinigunHost* host, float interval)
{
	if (!m_enable || AIDisabled())
		return;
	CAI_BaseNPC* npc = host->HostEntity();
	const float now = Now();

	if (NeedsNewTarget(host))
	{
		// The old target must be read before ChooseTarget overwrites the handle. In mid-burst its
		// centre becomes the anchor, so the fire sweeps from the old target to the new one over
		// 1.5 to 2 seconds.
		CBaseEntity* old = m_hTarget.Get();
		ChooseTarget(host, npc->GetEnemy(), false);
		if (IsShooting())
		{
			if (old)
				m_vecAnchor = old->WorldSpaceCenter();
			SetShootDuration(1.5f + EngineRandomFloat(0.0f, 0.5f));
		}
		host->OnTargetAcquired();
	}

	CBaseEntity* target = m_hTarget.Get();
	const bool live = target && target->GetLifeState() == LIFESTATE_ALIVE;
	if (!live && now > m_nextTwitchTime)
	{
		const int was = m_randomState;
		// Twitches alternate: one picks a new yaw and mirrors the pitch, the next picks a new
		// pitch and mirrors the yaw.
		m_randomState = !m_randomState;
		if (was == 0)
		{
			m_yaw.Randomize(-90.0f, 90.0f, 360.0f, 720.0f);
			m_pitch.target = -m_pitch.target;
		}
		else
		{
			m_pitch.Randomize(-45.0f, 45.0f, 270.0f, 360.0f);
			m_yaw.target = -m_yaw.target;
		}
		m_nextTwitchTime = now + EngineRandomFloat(0.3f, 2.0f);
	}
	if (live)
	{
		// Cached bones could still hold an earlier pose, so they are dropped before steering asks
		// the host for the gun's frame.
		npc->InvalidateBoneCache();
		TrackEntity(host, target, false);
	}

	m_yaw.Advance(interval);
	m_pitch.Advance(interval);
	// Both values are passed by reference and return limited by the model, so the next Advance and
	// the stop test start from the pose the gun really has.
	host->ApplyGunPose(m_yaw.current, m_pitch.current);

	if (IsShooting())
	{
		if (now > m_burstTime || !target)
		{
			// A forced target lasts for one burst. Clearing the handle and the flag sends the next
			// Tick back to the host's enemy.
			if (m_bOverrideEnemy)
			{
				m_hTarget = nullptr;
				m_iOnTargetShots = 0;
				m_bOverrideEnemy = false;
			}
			PauseFiring(host, target, 1.0f);
		}
	}
	else if (IsReadyForBurst(host, target))
	{
		BeginBurst(host, target, 2.5f + EngineRandomFloat(0.0f, 1.0f));
	}

	// A gun held against its stops would spray where it cannot aim: hold the bullets until it comes off them.
	if (now < m_nextBulletTime || AtPoseLimit(0))
		return;

	target = m_hTarget.Get();
	const Vector noSpread(0, 0, 0);
	if (target && target == npc->GetEnemy())
	{
		const float remaining = m_burstTime - now;
		// The share of the way from body to anchor, reaching 0 half a second before the burst
		// ends. For a 2.5 s burst it starts at (2.5 - 0.5) / 2.5 = 0.8, is 0.5 with 1.75 s left
		// and 0 from 0.5 s left.
		const float h = std::max(0.0f, (remaining - 0.5f) / m_shootDuration);
		const Vector body = target->BodyTarget(host->HostAdjustedOrigin(), true);
		Vector aim = body + (m_vecAnchor - body) * h;
		// From here the bullets go at the body itself. The shots counted here are what the
		// strider's GatherConditions reads to decide when to change targets.
		if (h == 0.0f)
		{
			m_vecAnchor = aim;
			RecordShotOnTarget();
		}
		host->FireAt(&aim, AimGap(), noSpread);
		// The flag is cleared when a target is chosen or a burst re-timed, not by BeginBurst, so
		// later bursts at the same target do not repeat the warning.
		if (!m_bWarnedAI && h <= 0.5f)
		{
			m_bWarnedAI = true;
			CSoundEnt::InsertSound(kSoundDangerContext, target->EarPosition() + Vector(0, 0, 1), 120,
								   std::max(1.0f, remaining), npc, 0);
		}
	}
	else if (target)
	{
		// A target that is not the enemy, such as a forced one, is fired at directly: no sweep, no
		// warning and no on-target count.
		const Vector at = target->GetAbsOrigin();
		host->FireAt(&at, AimGap(), noSpread);
	}
	else
	{
		host->FireAt(nullptr, AimGap(), noSpread);
	}
	// Counted from now and not from the time the bullet was due, so a late tick does not lead to a
	// string of catch-up shots.
	m_nextBulletTime = now + 0.2f;
}
