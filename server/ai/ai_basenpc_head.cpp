// Head and eye control of NPCs that keep the base one: the head turns through
// two bone controllers toward what concerns the NPC, the eyes drift after it.
#include <algorithm>
#include <cmath>

#include "brodel1/math/mathlib.h"
#include "brodel1/math/vector.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/effects/soundent.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util_shared.h"

namespace
{
// Smoothing runs once for each tenth of a second of the interval (a part counts whole). Counted,
// not stepped down in floats, so that 0.3 s is three steps and not a fourth for the rounding left over.
template <typename Step>
void PerTenthOfASecond(float interval, Step step)
{
	if (!(interval > 0.0f))
		return;
	const int steps = static_cast<int>(std::ceil(interval * 10.0f - 1e-3f));
	for (int i = 0; i < std::max(steps, 1); ++i)
		step();
}

// Sounds worth turning the head for: combat (0x1) and danger (0x8).
constexpr int kLookSoundTypes = 0x1 | 0x8;
} // namespace

void CAI_BaseNPC::UpdateHeadControl(float interval)
{
	Vector look;
	bool concerned = false;
	auto consider = [&](const Vector& point) {
		if (!concerned && IsFacingPoint(point))
		{
			look = point;
			concerned = true;
		}
	};
	if (CBaseEntity* enemy = GetEnemy())
		consider(enemy->EyePosition());
	if (!concerned && m_pNavigator && m_pNavigator->IsGoalActive())
		consider(m_pNavigator->GetCurWaypointPos());
	if (!concerned && (HasCondition(COND_HEAR_COMBAT) || HasCondition(COND_HEAR_DANGER)))
	{
		CSound* sound = GetBestSound(0xFFF1F);
		if (sound && (sound->SoundType() & kLookSoundTypes))
			consider(sound->GetSoundOrigin());
	}

	if (concerned)
	{
		TurnHeadToward(look, interval);
		m_vCurEyeTarget = look;
		SetViewtarget(look);
		return;
	}

	// The idle look: a point ahead, chosen again every half second or as soon as the NPC turns from it.
	const float now = Now();
	if (m_flNextEyeLookTime > now && !IsFacingPoint(m_vEyeLookTarget))
		m_flNextEyeLookTime = 0.0f;
	if (m_flNextEyeLookTime <= now)
	{
		m_vEyeLookTarget = EyePosition() + BodyDirection2D() * 500.0f;
		m_flNextEyeLookTime = now + 0.5f;
	}
	TurnHeadToward(m_vEyeLookTarget, interval);
	const float rate = m_flEyeIntegRate;
	PerTenthOfASecond(interval,
					  [&] { m_vCurEyeTarget = m_vEyeLookTarget * rate + m_vCurEyeTarget * (1.0f - rate); });
	SetViewtarget(m_vCurEyeTarget);
}

void CAI_BaseNPC::TurnHeadToward(const Vector& point, float interval)
{
	if (!(CapabilitiesGet() & bits_CAP_TURN_HEAD_CONTROLLERS))
		return;

	const float yawTarget = AngleNormalize(UTIL_VecToYaw(point - GetAbsOrigin()) - GetAbsAngles().y);
	PerTenthOfASecond(interval, [&] { m_flHeadYaw = m_flHeadYaw * 0.8f + yawTarget * 0.2f; });
	if (m_flHeadYaw > 360.0f)
		m_flHeadYaw = 0.0f;
	m_flHeadYaw = SetBoneController(0, m_flHeadYaw);

	const Vector toPoint = point - EyePosition();
	const float elevation =
		std::atan2(toPoint.z, std::sqrt(toPoint.x * toPoint.x + toPoint.y * toPoint.y)) * static_cast<float>(180.0 / M_PI);
	const float pitchTarget = -0.2f * elevation;
	PerTenthOfASecond(interval, [&] { m_flHeadPitch = m_flHeadPitch * 0.8f + pitchTarget; });
	if (m_flHeadPitch > 360.0f)
		m_flHeadPitch = 0.0f;
	SetBoneController(1, m_flHeadPitch);
}
