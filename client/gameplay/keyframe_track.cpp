/*
 * Builds a time-sorted track of keys and blends the two keys around a queried time, with the later
 * key's shape bending the fraction.
 */
#include "client/gameplay/keyframe_track.h"

#include <algorithm>
#include <cmath>

float ShapeKeyframeFraction(float f, int shape)
{
	switch (shape)
	{
	case KEYFRAME_SMOOTH:
		return 3.0f * f * f - 2.0f * f * f * f;
	case KEYFRAME_EASE_IN:
		return f * f;
	case KEYFRAME_EASE_OUT:
		return std::sqrt(f);
	default:
		return f;
	}
}

void CKeyframeTrack::AddKey(float time, float value, int shape)
{
	KeyframeKey key{Vector(value, 0.0f, 0.0f), time, shape};
	auto at = std::find_if(m_keys.begin(), m_keys.end(), [time](const KeyframeKey& k) { return k.m_flTime > time; });
	m_keys.insert(at, key);
}

bool CKeyframeTrack::Evaluate(float time, Vector& out) const
{
	out = Vector(0.0f, 0.0f, 0.0f);
	if (m_keys.empty() || time < m_keys.front().m_flTime || time >= m_keys.back().m_flTime)
		return false;
	// The range check puts time at or after the first key, so next ends at 1 or more and next - 1
	// is valid.
	size_t next = 0;
	while (m_keys[next].m_flTime <= time)
		++next; // the last key is later than time, so this stops inside the array
	const KeyframeKey& k1 = m_keys[next];
	const KeyframeKey& k0 = m_keys[next - 1];
	const float span = k1.m_flTime - k0.m_flTime;
	float f = span > 0.0f ? std::min(std::max((time - k0.m_flTime) / span, 0.0f), 1.0f) : 1.0f;
	// Keys 0 at time 1 and 10 at time 3 (smooth), read at 1.5: f is 0.25, shaped to 0.15625, so x
	// is 1.5625.
	f = ShapeKeyframeFraction(f, k1.m_nShape);
	out = k1.m_value * f + k0.m_value * (1.0f - f);
	return true;
}
