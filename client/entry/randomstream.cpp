/*
 * Turns uniform numbers into normally distributed ones in pairs, returning one and keeping the
 * other for the next call.
 */
#include "client/entry/randomstream.h"

#include <cmath>

#include "platform/engine/random.h"

namespace
{
CGaussianRandomStream g_GaussianStream;
} // namespace

CGaussianRandomStream* randomgaussian = &g_GaussianStream;

void CGaussianRandomStream::AttachToStream(IUniformRandomStream* uniform)
{
	m_uniform = uniform;
	// A spare from the previous stream would break the repeat.
	m_haveValue = false;
}

float CGaussianRandomStream::RandomFloat(float mean, float stddev)
{
	if (!m_uniform)
		return mean;
	if (m_haveValue)
	{
		m_haveValue = false;
		return mean + stddev * m_value;
	}
	// The polar method: two normal values from a point inside the unit circle.
	float x, y, r2;
	// Zero is rejected too, since the logarithm and division below need r2 above it.
	do
	{
		x = m_uniform->RandomFloat(-1.0f, 1.0f);
		y = m_uniform->RandomFloat(-1.0f, 1.0f);
		r2 = x * x + y * y;
	} while (r2 >= 1.0f || r2 == 0.0f);
	float scale = std::sqrt(-2.0f * std::log(r2) / r2);
	// Kept unscaled, so the next call applies its own mean and deviation.
	m_value = y * scale;
	m_haveValue = true;
	return mean + stddev * x * scale;
}
