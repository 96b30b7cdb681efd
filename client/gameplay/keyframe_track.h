#pragma once
// Keyframe tracks: sorted keys of a vector value, each with a time and the shape
// of the blend that arrives at it. The big machines' cannon effects read their
// brightness, sizes and widths from tables of these at the effect's own clock.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "brodel1/math/vector.h"

enum KeyframeShape : int32_t
{
	KEYFRAME_LINEAR = 0,
	KEYFRAME_SMOOTH = 1,   // 3f^2 - 2f^3
	KEYFRAME_EASE_IN = 2,  // f^2
	KEYFRAME_EASE_OUT = 3, // sqrt(f)
};

// Five 32-bit words on every build.
struct KeyframeKey
{
	Vector m_value;
	float m_flTime;
	int32_t m_nShape;
};
static_assert(sizeof(KeyframeKey) == 20, "a key is five 32-bit words");

class CKeyframeTrack
{
public:
	// Goes before the first key later than it, so keys of one time keep their order.
	void AddKey(float time, float value, int shape);
	// False (and out zero) when empty, before the first key or at or after the last.
	bool Evaluate(float time, Vector& out) const;
	int KeyCount() const { return static_cast<int>(m_keys.size()); }
	const KeyframeKey& Key(int i) const { return m_keys[static_cast<size_t>(i)]; }

private:
	std::vector<KeyframeKey> m_keys;
};

// Blend fraction f (0..1) reshaped by a key's shape; an unknown shape is linear.
float ShapeKeyframeFraction(float f, int shape);

// The tracks of a table evaluated at once: values and which of them answered.
template <int N> struct EnvelopeSample
{
	Vector value[N];
	bool valid[N];
	bool any = false;
	float operator[](int i) const { return value[i].x; }
};

template <int N> EnvelopeSample<N> SampleEnvelope(const CKeyframeTrack (&tracks)[N], float time)
{
	EnvelopeSample<N> sample;
	for (int i = 0; i < N; ++i)
	{
		sample.valid[i] = tracks[i].Evaluate(time, sample.value[i]);
		sample.any = sample.any || sample.valid[i];
	}
	return sample;
}
