// The spread cone of a shot: an offset drawn from the engine's random stream,
// shaped by "ai_shot_bias_min" and "ai_shot_bias_max".
#include "shared/gameplay/shot_spread.h"

#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/random.h"

// Each library's own binding of the engine's random stream.
extern IUniformRandomStream* enginerandom;

ConVar ai_shot_bias_min("ai_shot_bias_min", "-1.0", FCVAR_REAPPLY_DEFAULT);
ConVar ai_shot_bias_max("ai_shot_bias_max", "1.0", FCVAR_REAPPLY_DEFAULT);

CShotSpread::CShotSpread(const Vector& direction) : m_vecShotDirection(direction), m_vecResult(direction)
{
	VectorToBasis(m_vecShotDirection, m_vecRight, m_vecUp);
}

const Vector& CShotSpread::ApplySpread(const Vector& spread, float bias)
{
	if (!std::isfinite(bias))
		bias = 0.0f;
	bias = bias < 0.0f ? 0.0f : (bias > 1.0f ? 1.0f : bias);
	float low = ai_shot_bias_min.GetFloat();
	float high = ai_shot_bias_max.GetFloat();
	float shotBias = low + bias * (high - low);
	// Limits that are not numbers would keep every draw outside the disc: they count as no bias.
	if (!std::isfinite(shotBias))
		shotBias = 0.0f;
	float flatness = fabsf(shotBias) * 0.5f;
	float rest = 1.0f - flatness;
	auto fold = [](float v) { return v >= 0.0f ? 1.0f - v : -1.0f - v; };
	float x, y;
	do
	{
		float r1 = enginerandom->RandomFloat(-1.0f, 1.0f);
		float r2 = enginerandom->RandomFloat(-1.0f, 1.0f);
		float r3 = enginerandom->RandomFloat(-1.0f, 1.0f);
		float r4 = enginerandom->RandomFloat(-1.0f, 1.0f);
		x = r2 * rest + r1 * flatness;
		y = r4 * rest + r3 * flatness;
		if (shotBias < 0.0f)
		{
			x = fold(x);
			y = fold(y);
		}
	} while (x * x + y * y > 1.0f);
	// A spread that is not a number is no spread: the shot stays on its aim.
	const float spreadX = std::isfinite(spread.x) ? spread.x : 0.0f;
	const float spreadY = std::isfinite(spread.y) ? spread.y : 0.0f;
	m_vecResult = m_vecShotDirection + m_vecRight * (x * spreadX) + m_vecUp * (y * spreadY);
	return m_vecResult;
}
