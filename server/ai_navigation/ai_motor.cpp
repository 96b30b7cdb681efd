#include "server/ai_navigation/ai_motor.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/entry/engine_interfaces.h"
#include "brodel1/math/mathlib.h"
#include "server/entry/util_shared.h"

void CAI_Motor::ConnectMovementSink(IAI_MovementSink* sink)
{
	Init(sink);
	m_pMoveProbe = GetOuter() ? GetOuter()->GetMoveProbe() : nullptr;
}

float CAI_Motor::DeltaIdealYaw() const
{
	return GetOuter() ? AngleDifference(m_IdealYaw, GetOuter()->GetLocalAngles().y) : 0.0f;
}

float CAI_Motor::GetYawSpeed() const
{
	if (m_YawSpeed >= 0.0f)
		return m_YawSpeed;
	return GetOuter() ? GetOuter()->MaxYawSpeed() : 45.0f;
}

void CAI_Motor::SetIdealYawToTarget(const Vector& target, float speed, float offset)
{
	if (!GetOuter())
		return;
	const Vector delta = target - GetOuter()->GetLocalOrigin();
	m_IdealYaw = AI_AngleMod(UTIL_VecToYaw(delta) + offset);
	if (speed != -2.0f)
		m_YawSpeed = speed;
}

void CAI_Motor::SetIdealYawAndUpdate(float yaw, float speed)
{
	m_IdealYaw = AI_AngleMod(yaw);
	UpdateYaw(speed);
}

void CAI_Motor::SetIdealYawToTargetAndUpdate(const Vector& target, float speed)
{
	SetIdealYawToTarget(target, -2.0f);
	UpdateYaw(speed);
}

void CAI_Motor::UpdateYaw(float speed)
{
	CAI_BaseNPC* npc = GetOuter();
	if (!npc)
		return;
	const float now = gpGlobals ? gpGlobals->curtime : 0.0f;
	// One think's worth the first time, and never more than two thinks' worth after a pause.
	const float interval = m_flLastYawUpdate < 0.0f ? 0.1f : std::min(0.2f, std::max(0.0f, now - m_flLastYawUpdate));
	m_flLastYawUpdate = now;
	if (speed == -1.0f || speed == -2.0f)
		speed = GetYawSpeed();
	const float step = speed * std::max(interval, 0.1f);
	const float delta = DeltaIdealYaw();
	const float turn = std::fabs(delta) <= step ? delta : std::copysign(step, delta);
	QAngle angles = npc->GetLocalAngles();
	angles.y = AI_AngleMod(angles.y + turn);
	npc->SetLocalAngles(angles);
}
