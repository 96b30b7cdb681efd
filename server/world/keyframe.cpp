// Keys of keyframed movement and the mover that walks them: each leg is timed
// from the keys' distance (or turn) and speed on the mover's own clock, and
// ends at its move-done time; the mover interpolates its pose along the leg
// every tick.
#include "server/world/keyframe.h"

#include <cmath>

#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/world/keyframe_interp.h"

namespace
{
CPathKeyFrame* AsKey(CBaseEntity* entity)
{
	return entity && (entity->ClassMatches("keyframe_track") || entity->ClassMatches("move_keyframed"))
			   ? static_cast<CPathKeyFrame*>(entity)
			   : nullptr;
}
} // namespace

// --- keyframe_track ---------------------------------------------------------------------------

DATA_BEGIN(CPathKeyFrame)
DATA_FIELD(m_Origin, FIELD_VECTOR)
DATA_FIELD(m_Angles, FIELD_VECTOR)
DATA_FIELD(m_qAngle, FIELD_QUATERNION)
DATA_KEYFIELD(m_iNextKey, FIELD_STRING, "NextKey")
DATA_FIELD(m_flNextTime, FIELD_FLOAT)
DATA_KEYFIELD(m_flSpeed, FIELD_FLOAT, "MoveSpeed")
DATA_FIELD(m_pNextKey, FIELD_CLASSPTR)
DATA_FIELD(m_pPrevKey, FIELD_CLASSPTR)
DATA_END()
QV_ENTITY_FACTORY(keyframe_track, CPathKeyFrame);

void CPathKeyFrame::Spawn()
{
	m_Origin = GetLocalOrigin();
	m_Angles = GetLocalAngles();
	AnglesToQuaternion(m_Angles, m_qAngle);
}

void CPathKeyFrame::Activate()
{
	BaseClass::Activate();
	m_pNextKey = AsKey(gEntList.FindEntityByName(nullptr, m_iNextKey));
	if (m_pNextKey)
		m_pNextKey->m_pPrevKey = this;
	CalculateFrameDuration();
}

void CPathKeyFrame::UpdateOnRemove()
{
	// Neighbours hold raw pointers to this key.
	if (m_pNextKey && m_pNextKey->m_pPrevKey == this)
		m_pNextKey->m_pPrevKey = nullptr;
	if (m_pPrevKey && m_pPrevKey->m_pNextKey == this)
		m_pPrevKey->m_pNextKey = nullptr;
	BaseClass::UpdateOnRemove();
}

CPathKeyFrame* CPathKeyFrame::NextKey(int direction)
{
	if (direction == 1)
		return m_pNextKey;
	if (direction == -1)
		return m_pPrevKey;
	return this;
}

void CPathKeyFrame::CalculateFrameDuration()
{
	if (!m_pNextKey || m_flSpeed <= 0)
		return;
	const float distance = (m_Origin - m_pNextKey->m_Origin).Length();
	m_flNextTime = distance / m_flSpeed;
	if (m_flNextTime == 0)
	{
		// Both keys on one spot: the leg lasts as long as the largest turn.
		QAngle turn = m_Angles - m_pNextKey->m_Angles;
		WrapAnglesInto360(turn);
		const float largest = std::fmax(turn.x, std::fmax(turn.y, turn.z));
		m_flNextTime = largest / m_flSpeed;
	}
}

// --- move_keyframed ---------------------------------------------------------------------------

DATA_BEGIN(CBaseMoveBehavior)
DATA_KEYFIELD(m_iPositionInterpolator, FIELD_INTEGER, "PositionInterpolator")
DATA_KEYFIELD(m_iRotationInterpolator, FIELD_INTEGER, "RotationInterpolator")
DATA_FIELD(m_pCurrentKeyFrame, FIELD_CLASSPTR)
DATA_FIELD(m_pTargetKeyFrame, FIELD_CLASSPTR)
DATA_FIELD(m_pPreKeyFrame, FIELD_CLASSPTR)
DATA_FIELD(m_pPostKeyFrame, FIELD_CLASSPTR)
DATA_FIELD(m_flAnimStartTime, FIELD_FLOAT)
DATA_FIELD(m_flAnimEndTime, FIELD_FLOAT)
DATA_FIELD(m_flAverageSpeedAcrossFrame, FIELD_FLOAT)
DATA_FIELD(m_flTimeIntoFrame, FIELD_FLOAT)
DATA_FIELD(m_iDirection, FIELD_INTEGER)
DATA_THINKFUNC(MoveThink)
DATA_END()
QV_ENTITY_FACTORY(move_keyframed, CBaseMoveBehavior);

void CBaseMoveBehavior::Spawn()
{
	m_pCurrentKeyFrame = this;
	m_flTimeIntoFrame = 0;
	SetMoveType(MOVETYPE_PUSH);
	BaseClass::Spawn();
}

void CBaseMoveBehavior::Activate()
{
	BaseClass::Activate();
	SetMoveDoneTime(0.5f);
	if (ClassMatches("move_keyframed"))
		StartKeyframeWalk(1);
}

void CBaseMoveBehavior::MoveDone()
{
	if (ClassMatches("move_keyframed"))
	{
		// The walk turns round at either end of the chain; a failed step has stopped it, so
		// the way back is taken from the direction it had.
		const int direction = m_iDirection;
		if (!StartKeyframeWalk(direction))
			StartKeyframeWalk(-direction);
	}
	BaseClass::MoveDone();
}

bool CBaseMoveBehavior::StartKeyframeWalk(int direction)
{
	if (direction == 0)
	{
		StopKeyframeWalk();
		return false;
	}
	if (direction != m_iDirection)
	{
		if (IsMoving())
			StopKeyframeWalk();
		m_iDirection = direction;
		if (direction == 1)
			m_pTargetKeyFrame = m_pCurrentKeyFrame->m_pNextKey;
		else if (m_flTimeIntoFrame > 0)
		{
			// Half-way along a leg: go back to the key it started from.
			m_pTargetKeyFrame = m_pCurrentKeyFrame;
			m_pCurrentKeyFrame = m_pCurrentKeyFrame->m_pNextKey;
		}
		else
			m_pTargetKeyFrame = m_pCurrentKeyFrame->m_pPrevKey;
		if (!m_pTargetKeyFrame || !m_pCurrentKeyFrame)
		{
			StopKeyframeWalk();
			return false;
		}
		m_pPostKeyFrame = m_pTargetKeyFrame->NextKey(direction);
		if (!m_pPostKeyFrame)
			m_pPostKeyFrame = m_pTargetKeyFrame;
		m_pPreKeyFrame = m_pCurrentKeyFrame->NextKey(-direction);
		if (!m_pPreKeyFrame)
			m_pPreKeyFrame = m_pCurrentKeyFrame;
	}
	else if (Clock() >= m_flAnimEndTime)
	{
		if (m_pTargetKeyFrame)
			m_pCurrentKeyFrame = m_pTargetKeyFrame;
		m_flTimeIntoFrame = 0;
		CPathKeyFrame* ahead = m_pCurrentKeyFrame->NextKey(direction);
		if (!ahead)
		{
			m_flAnimStartTime = 0;
			m_flAnimEndTime = 0;
			StopKeyframeWalk();
			return false;
		}
		m_pTargetKeyFrame = ahead;
	}
	if (!m_pTargetKeyFrame)
		return false;

	float duration;
	if (direction == 1)
		duration = m_pCurrentKeyFrame->m_flNextTime;
	else
	{
		if (m_flTimeIntoFrame != 0)
			m_flTimeIntoFrame = m_pTargetKeyFrame->m_flNextTime - m_flTimeIntoFrame;
		duration = m_pTargetKeyFrame->m_flNextTime;
	}
	m_flAnimStartTime = Clock() - m_flTimeIntoFrame;
	m_flAnimEndTime = duration + Clock() - m_flTimeIntoFrame;
	const float distance = (m_pCurrentKeyFrame->m_Origin - m_pTargetKeyFrame->m_Origin).Length();
	// A turn on the spot has no distance to spread the time over.
	m_flAverageSpeedAcrossFrame = distance > 0 ? (m_flAnimEndTime - m_flAnimStartTime) / distance : 0.0f;
	// A leg already over ends at the next step (a negative delay would mean never).
	SetMoveDoneTime(std::fmax(m_flAnimEndTime - Clock(), 0.0f));
	SetThink(&CBaseMoveBehavior::MoveThink);
	// Tick 0 never thinks: the first step is due at the first tick at the earliest.
	SetNextThink(std::fmax(g_engineGlobals ? g_engineGlobals->curtime : 0.0f, TickInterval()));
	return true;
}

void CBaseMoveBehavior::StopKeyframeWalk()
{
	m_flTimeIntoFrame = 0;
	if (m_iDirection == 1)
	{
		if (Clock() < m_flAnimEndTime)
			m_flTimeIntoFrame = Clock() - m_flAnimStartTime;
		else if (m_pTargetKeyFrame)
			m_pCurrentKeyFrame = m_pTargetKeyFrame;
	}
	else if (m_iDirection == -1)
	{
		if (m_pTargetKeyFrame)
			m_pCurrentKeyFrame = m_pTargetKeyFrame;
		if (Clock() < m_flAnimEndTime)
			m_flTimeIntoFrame = m_flAnimEndTime - Clock();
	}
	SetMoveDoneTime(-1.0f);
	m_iDirection = 0;
	m_flAnimStartTime = 0;
	m_flAnimEndTime = 0;
	m_pTargetKeyFrame = nullptr;
	SetAbsVelocity(vec3_origin);
	SetLocalAngularVelocity(vec3_angle);
	SetThink(nullptr);
}

void CBaseMoveBehavior::MoveThink()
{
	if (!m_iDirection || !m_pTargetKeyFrame || !m_pCurrentKeyFrame)
		return;
	// Nothing pushes an entity without an edict, so this think runs the mover's clock as the
	// pusher would: a tick at a time, stopping at the move-done time, where the leg ends.
	float step = TickInterval();
	if (m_flMoveDoneTime >= 0.0f && m_flMoveDoneTime - Clock() < step)
		step = std::fmax(m_flMoveDoneTime - Clock(), 0.0f);
	const float at = std::fmin(Clock() + step, m_flAnimEndTime);
	const float duration = m_flAnimEndTime - m_flAnimStartTime;
	float t = duration > 0 ? (at - m_flAnimStartTime) / duration : 1.0f;
	t = t < 0 ? 0 : (t > 1 ? 1 : t);

	// The leg always runs from the key nearer the chain's start, so reverse the fraction backwards.
	CPathKeyFrame* from = m_iDirection == 1 ? m_pCurrentKeyFrame : m_pTargetKeyFrame;
	CPathKeyFrame* to = m_iDirection == 1 ? m_pTargetKeyFrame : m_pCurrentKeyFrame;
	CPathKeyFrame* before = m_iDirection == 1 ? m_pPreKeyFrame : m_pPostKeyFrame;
	CPathKeyFrame* after = m_iDirection == 1 ? m_pPostKeyFrame : m_pPreKeyFrame;
	if (m_iDirection != 1)
		t = 1 - t;

	Vector position = to->m_Origin;
	if (IPositionInterpolator* interpolator = PositionInterpolatorByKind(m_iPositionInterpolator))
	{
		interpolator->SetKey(-1, before ? before->m_Origin : from->m_Origin);
		interpolator->SetKey(0, from->m_Origin);
		interpolator->SetKey(1, to->m_Origin);
		interpolator->SetKey(2, after ? after->m_Origin : to->m_Origin);
		interpolator->Interpolate(t, position);
	}
	QAngle angles = to->m_Angles;
	SetKeyAngles(0, from->m_qAngle);
	SetKeyAngles(1, to->m_qAngle);
	Quaternion rotation;
	if (InterpolateRotation(t, m_iRotationInterpolator, rotation))
		QuaternionToAngles(rotation, angles);

	// The mover has no velocity to be moved by: it takes the pose itself.
	SetLocalOrigin(position);
	SetLocalAngles(angles);

	m_flLocalTime += step;
	if (m_flMoveDoneTime >= 0.0f && m_flMoveDoneTime <= m_flLocalTime)
	{
		SetMoveDoneTime(-1.0f);
		MoveDone();
	}
	if (m_iDirection)
		SetNextThink(Now() + TickInterval());
}
