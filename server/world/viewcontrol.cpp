// The view-control camera: enabling and disabling, following its target and flying its path.
#include "server/world/viewcontrol.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>

#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "server/animation/baseanimating.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/world/brushes.h"

namespace
{
// Stands in for an acceleration or deceleration of 0, so a level cannot ask for none by writing 0.
constexpr float kDefaultAcceleration = 500.0f;
constexpr float kTurnRate = 40.0f;

// A think due now; at the level's first instant that is its first tick, as tick 0 never thinks.
float ThinkNow() { return std::fmax(Now(), g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.0f); }

// Brings a difference of angles into -180 to 180, so that a turn takes the short way: 350 - 10 =
// 340 becomes -20.
float WrapDegrees(float angle)
{
	angle = std::fmod(angle, 360.0f);
	if (angle > 180.0f)
		angle -= 360.0f;
	else if (angle < -180.0f)
		angle += 360.0f;
	return angle;
}

// Moves value towards target by at most speed, which must not be negative, and lands on the target
// without passing it: from 100 towards 0 in steps of 30 it gives 70, 40, 10, 0.
float Approach(float target, float value, float speed)
{
	const float delta = target - value;
	if (delta > speed)
		return value + speed;
	if (delta < -speed)
		return value - speed;
	return target;
}

bool IsLivePlayer(CBaseEntity* entity)
{
	return entity && entity->IsPlayer() && entity->GetLifeState() == LIFESTATE_ALIVE;
}
} // namespace

// Enable picks the player, the target and the path, then FollowTarget thinks again and again,
// turning the camera and calling Move to fly it, until the time runs out, the target is gone or
// the player interrupts. Disable undoes it. These fields carry a shot through a save, and
// FollowTarget is listed so that the pending think can be restored.
DATA_BEGIN(CTriggerCamera)
DATA_FIELD(m_hPlayer, FIELD_EHANDLE)
DATA_FIELD(m_hTarget, FIELD_EHANDLE)
DATA_FIELD(m_pPath, FIELD_CLASSPTR)
DATA_FIELD(m_sPath, FIELD_STRING)
DATA_FIELD(m_flWait, FIELD_FLOAT)
DATA_FIELD(m_flReturnTime, FIELD_TIME)
DATA_FIELD(m_flStopTime, FIELD_TIME)
DATA_FIELD(m_moveDistance, FIELD_FLOAT)
DATA_FIELD(m_targetSpeed, FIELD_FLOAT)
DATA_FIELD(m_initialSpeed, FIELD_FLOAT)
DATA_FIELD(m_acceleration, FIELD_FLOAT)
DATA_FIELD(m_deceleration, FIELD_FLOAT)
DATA_FIELD(m_state, FIELD_INTEGER)
DATA_FIELD(m_vecMoveDir, FIELD_VECTOR)
DATA_KEYFIELD(m_iszTargetAttachment, FIELD_STRING, "targetattachment")
DATA_FIELD(m_iAttachmentIndex, FIELD_INTEGER)
DATA_FIELD(m_bSnapToGoal, FIELD_BOOLEAN)
DATA_FIELD(m_nPlayerButtons, FIELD_INTEGER)
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_FUNCTION(FollowTarget)
DATA_OUTPUT(m_OnEndFollow, "OnEndFollow")
DATA_END()
QV_ENTITY_FACTORY(point_viewcontrol, CTriggerCamera);

bool CTriggerCamera::KeyValue(const char* keyName, const char* value)
{
	if (strcasecmp(keyName, "wait") == 0)
		m_flWait = static_cast<float>(std::atof(value));
	else if (strcasecmp(keyName, "acceleration") == 0)
		m_acceleration = static_cast<float>(std::atof(value));
	else if (strcasecmp(keyName, "deceleration") == 0)
		m_deceleration = static_cast<float>(std::atof(value));
	else if (strcasecmp(keyName, "moveto") == 0)
		m_sPath = AllocPooledString(value);
	else
		return BaseClass::KeyValue(keyName, value);
	return true;
}

void CTriggerCamera::Spawn()
{
	BaseClass::Spawn();
	SetMoveType(MOVETYPE_NOCLIP);
	if (GetModelName() != STRING_NONE)
		SetModel(STRING(GetModelName()));
	ClearEffects();
	UpdateTransmitState();
	// Flying a path changes m_flSpeed, so the level's value is kept apart and Enable starts each
	// shot from it.
	m_initialSpeed = m_flSpeed;
	m_state = 0;
	if (m_acceleration == 0.0f)
		m_acceleration = kDefaultAcceleration;
	if (m_deceleration == 0.0f)
		m_deceleration = kDefaultAcceleration;
	UpdateTransmitState();
}

int CTriggerCamera::UpdateTransmitState()
{
	// The state decides whether clients receive the camera at all, so a change of m_state has to
	// be followed by a call of this.
	return SetTransmitState(m_state ? FL_EDICT_ALWAYS : FL_EDICT_DONTSEND);
}

CBasePlayer* CTriggerCamera::GetPlayer() const { return ToBasePlayer(m_hPlayer.Get()); }

void CTriggerCamera::Use(CBaseEntity* activator, CBaseEntity*, UseMode useType, float)
{
	if (!ShouldToggle(useType, m_state != 0))
		return;
	if (m_state)
	{
		Disable();
		return;
	}
	// Set just when switching on: Disable needs the player who has been watching, who may not be
	// the one using the camera now.
	m_hPlayer = activator;
	Enable();
}

void CTriggerCamera::InputEnable(InputData& data)
{
	m_hPlayer = data.pActivator;
	Enable();
}

void CTriggerCamera::InputDisable(InputData&) { Disable(); }

void CTriggerCamera::Enable()
{
	m_state = 1;
	// An activator that is null, dead or no player is replaced by the local player. If there is
	// none either, the camera counts as on but follows nothing.
	if (!IsLivePlayer(m_hPlayer.Get()))
		m_hPlayer = UTIL_GetLocalPlayer();
	CBasePlayer* player = GetPlayer();
	if (!player)
	{
		UpdateTransmitState();
		return;
	}
	m_nPlayerButtons = player->m_nButtons;
	if (m_spawnflags & SF_CAMERA_PLAYER_NOT_SOLID)
		player->AddSolidFlags(SOLIDF_NOT_SOLID);

	m_flReturnTime = Now() + m_flWait;
	m_flSpeed = m_initialSpeed;
	m_targetSpeed = m_initialSpeed;
	if (m_spawnflags & SF_CAMERA_PLAYER_SNAP_TO)
		m_bSnapToGoal = true;

	m_hTarget = (m_spawnflags & SF_CAMERA_PLAYER_TARGET) ? static_cast<CBaseEntity*>(player) : GetNextTarget();
	if (CBaseEntity* target = m_hTarget.Get())
	{
		m_iAttachmentIndex = 0;
		if (m_iszTargetAttachment != STRING_NONE)
		{
			CBaseAnimating* animating = target->GetBaseAnimating();
			if (!animating || !target->GetModel())
			{
				Msg("%s tried to target an attachment (%s) on target %s, which has no model.\n", GetClassname(),
					STRING(m_iszTargetAttachment), STRING(target->GetEntityName()));
			}
			else
			{
				m_iAttachmentIndex = animating->LookupAttachment(STRING(m_iszTargetAttachment));
				if (m_iAttachmentIndex <= 0)
				{
					// Index 0 stands for "no attachment": FollowTarget then aims at the target's
					// origin.
					m_iAttachmentIndex = 0;
					Msg("%s could not find attachment %s on target %s.\n", GetClassname(),
						STRING(m_iszTargetAttachment), STRING(target->GetEntityName()));
				}
			}
		}
	}

	if (m_spawnflags & SF_CAMERA_PLAYER_TAKECONTROL)
		player->EnableControl(false);

	m_pPath = m_sPath != STRING_NONE ? gEntList.FindEntityByName(nullptr, m_sPath, player) : nullptr;
	m_flStopTime = Now();
	if (m_pPath)
	{
		if (m_pPath->m_flSpeed != 0.0f)
			m_targetSpeed = m_pPath->m_flSpeed;
		m_flStopTime += m_pPath->GetDelay();
	}

	if (m_spawnflags & SF_CAMERA_PLAYER_POSITION)
	{
		const QAngle eyes = player->EyeAngles();
		SetAbsOrigin(player->EyePosition());
		SetLocalAngles(QAngle(eyes.x, eyes.y, 0));
		SetAbsVelocity(player->GetAbsVelocity());
	}
	else
	{
		SetAbsVelocity(vec3_origin);
	}

	player->SetViewEntity(this);
	// Without a target no think is set here, so neither the wait nor the path runs on after the
	// single Move below.
	if (m_hTarget.Get())
	{
		SetThink(&CTriggerCamera::FollowTarget);
		SetNextThink(ThinkNow());
	}
	player->SetCameraZone(-2);
	// A distance of 0 makes the Move below treat the first path entity as reached: it gets its
	// "InPass" at once and the flight heads for the one after it.
	m_moveDistance = 0;
	Move();
	UpdateTransmitState();
}

void CTriggerCamera::Disable()
{
	CBasePlayer* player = GetPlayer();
	// A player who is dead or gone is left untouched; the camera's own state is reset in either
	// case.
	if (player && player->GetLifeState() == LIFESTATE_ALIVE)
	{
		if (m_spawnflags & SF_CAMERA_PLAYER_NOT_SOLID)
			player->RemoveSolidFlags(SOLIDF_NOT_SOLID);
		player->SetViewEntity(player);
		player->EnableControl(true);
		player->SetCameraZone(-1);
	}
	m_state = 0;
	m_flReturnTime = Now();
	SetThink(nullptr);
	m_OnEndFollow.FireOutput(this, this);
	SetLocalAngularVelocity(QAngle(0, 0, 0));
	UpdateTransmitState();
}

void CTriggerCamera::FollowTarget()
{
	if (!m_hPlayer.Get())
		return;
	CBaseEntity* target = m_hTarget.Get();
	if (!target || (!(m_spawnflags & SF_CAMERA_PLAYER_INFINITE_WAIT) && Now() > m_flReturnTime))
	{
		Disable();
		return;
	}

	Vector goalPoint = target->GetLocalOrigin();
	if (m_iAttachmentIndex)
	{
		QAngle ignored;
		if (CBaseAnimating* animating = target->GetBaseAnimating())
			animating->GetAttachment(m_iAttachmentIndex, goalPoint, ignored);
	}
	QAngle goal;
	VectorToAngles(goalPoint - GetLocalOrigin(), goal);

	if (m_bSnapToGoal)
	{
		SetAbsAngles(goal);
		m_bSnapToGoal = false;
	}
	else
	{
		QAngle angles = GetLocalAngles();
		if (angles.y > 360.0f)
			angles.y -= 360.0f;
		else if (angles.y < 0.0f)
			angles.y += 360.0f;
		SetLocalAngles(angles);
		const float dx = WrapDegrees(goal.x - angles.x);
		const float dy = WrapDegrees(goal.y - angles.y);
		const float frameTime = FrameTime();
		QAngle rate = GetLocalAngularVelocity();
		// The turn rate shrinks with the angle left, so the camera eases in: 20 degrees off with a
		// frame of 0.015 seconds gives 20 * 40 * 0.015 = 12 degrees a second.
		rate.x = dx * kTurnRate * frameTime;
		rate.y = dy * kTurnRate * frameTime;
		SetLocalAngularVelocity(rate);
	}

	if (!(m_spawnflags & SF_CAMERA_PLAYER_TAKECONTROL))
	{
		Vector velocity = GetAbsVelocity() * 0.8f;
		if (velocity.Length() < 10.0f)
			velocity = vec3_origin;
		SetAbsVelocity(velocity);
	}
	// Scheduled before Move, since Move may call Disable, whose SetThink(nullptr) must have the
	// last word.
	SetNextThink(ThinkNow());
	Move();
}

void CTriggerCamera::Move()
{
	CBasePlayer* player = GetPlayer();
	if ((m_spawnflags & SF_CAMERA_PLAYER_INTERRUPT) && player)
	{
		// Letting go of all buttons does not interrupt, but any other change does, so a key held
		// since the start is no reason to stop.
		if (player->m_nButtons != m_nPlayerButtons && player->m_nButtons != 0)
		{
			Disable();
			return;
		}
		m_nPlayerButtons = player->m_nButtons;
	}
	if (!m_pPath)
		return;

	const float frameTime = FrameTime();
	// The distance left is counted down from the speed, not measured, so arrival does not depend
	// on hitting the point exactly.
	m_moveDistance -= m_flSpeed * frameTime;
	if (m_moveDistance <= 0)
	{
		variant_t none;
		m_pPath->AcceptInput("InPass", this, this, none, 0);
		m_pPath = m_pPath->GetNextTarget();
		if (!m_pPath)
		{
			SetAbsVelocity(vec3_origin);
		}
		else
		{
			if (m_pPath->m_flSpeed != 0.0f)
				m_targetSpeed = m_pPath->m_flSpeed;
			const Vector delta = m_pPath->GetLocalOrigin() - GetLocalOrigin();
			m_moveDistance = delta.Length();
			// Two path entities at the same spot give a length of 0, which must not be divided by.
			m_vecMoveDir = m_moveDistance > 0.0f ? delta / m_moveDistance : vec3_origin;
			m_flStopTime = Now() + m_pPath->GetDelay();
		}
	}

	if (m_flStopTime > Now())
		m_flSpeed = Approach(0, m_flSpeed, m_deceleration * frameTime);
	else
		m_flSpeed = Approach(m_targetSpeed, m_flSpeed, m_acceleration * frameTime);

	// The velocity is blended and not set, which rounds the corners: with a frame of 0.015
	// seconds, 3 percent of the new course is mixed in per call.
	const float f = 2.0f * frameTime;
	SetAbsVelocity(GetAbsVelocity() * (1.0f - f) + m_vecMoveDir * (m_flSpeed * f));
}
