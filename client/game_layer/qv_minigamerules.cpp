// The minigames' shared aim, charge and scoring rules.
#include "client/game_layer/qv_minigamerules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/quenlib/random.h"

namespace
{
// Pins an offset to its range (when the range limits at all) and gives the new angle.
float Steer(float& offset, float delta, float range, float base, float current)
{
	offset += delta;
	if (range < 360.0f && std::fabs(offset) >= range)
	{
		offset = offset < 0.0f ? -range : range;
		return base + offset;
	}
	return current + delta;
}
} // namespace

void QVMinigameAim::Move(float yawDelta, float pitchDelta)
{
	view.y = Steer(m_flYawOffset, yawDelta, m_flYawRange, base.y, view.y);
	view.x = Steer(m_flPitchOffset, pitchDelta, m_flPitchRange, base.x, view.x);
	view.y = std::fmod(view.y, 360.0f);
	if (view.y < 0.0f)
		view.y += 360.0f;
	if (view.y >= 360.0f) // fmod of a tiny negative rounds up to 360
		view.y = 0.0f;
}

void QVChargeMeter::Step(float seconds)
{
	if (!m_bCharging)
		return;
	if (m_bChargeRising)
	{
		m_flCharge += 0.7f * seconds;
		if (m_flCharge > 1.0f)
		{
			m_flCharge = 1.0f;
			m_bChargeRising = false;
		}
	}
	else
	{
		m_flCharge -= 0.8f * seconds;
		if (m_flCharge < 0.0f)
		{
			m_flCharge = 0.0f;
			m_bChargeRising = true;
		}
	}
}

float QVThrowForce(float charge) { return std::pow(2.0f, (charge * 0.75f + 0.25f) * 5.0f + 6.0f); }

int QVOpponentScore(int minimum, int maximum)
{
	// In 64 bits: a map's min and max may lie far apart.
	const int64_t span = static_cast<int64_t>(maximum) - minimum;
	if (span < 1)
		return minimum;
	const int64_t r = RandomInt(0, 32767);
	return static_cast<int>(minimum + r % span);
}

void QVChargeColour(float charge, int& red, int& green)
{
	// At exactly one half both would reach 256, past a colour byte.
	red = charge > 0.5f ? 255 : std::min(255, static_cast<int>(std::lround(512.0f * charge)));
	green = charge < 0.5f ? 255 : std::min(255, static_cast<int>(std::lround(512.0f * (1.0f - charge))));
}
