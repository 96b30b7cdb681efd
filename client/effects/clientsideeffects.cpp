/*
 * Holds the list of live client-side effects and plays the near-miss sound of passing bullets. The
 * list owns what it accepts: each effect is drawn once per pass and is destroyed and deleted when
 * it turns inactive or the list is flushed. The tracer sound picks a row by tracer type, tests how
 * near the bullet's path comes to the listener, and shares one timer across the types to space the
 * sounds out.
 */
#include "client/effects/clientsideeffects.h"

#include <algorithm>
#include <cmath>

#include "brodel1/math/mathlib.h"
#include "client/effects/c_recipientfilter.h"
#include "client/effects/particles_simple.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clienteffectprecachesystem.h"
#include "client/view/viewrender_state.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/ienginesound.h"
#include "platform/engine/soundscripts.h"
#include "shared/entry/gamesystem.h"
#include "shared/sound/soundparams.h"

CLIENTEFFECT_GROUP(PrecacheEffectsTest, "effects/spark", "effects/gunshiptracer", "effects/bluespark")

namespace
{
CEffectsList g_EffectsList;

class CBulletWhizTimer : public CAutoGameSystem
{
public:
	CBulletWhizTimer() = default;
	// Clears the wait at level start; a time left from a level with a higher clock would keep near
	// misses silent.
	void LevelInitPreEntity() override { m_nextWhizTime = 0.0f; }
	float m_nextWhizTime = 0.0f;
};
CBulletWhizTimer g_BulletWhizTimer;

struct WhizKind
{
	int type;
	const char* sound;
	float radius;
	float delayLow;
	float delayHigh;
};
// Equal delays give a fixed wait of 0.1; the last row draws one between 0.3 and 0.6. As the timer
// is shared, that wait holds back the other types too.
constexpr WhizKind kWhizKinds[] = {
	{TRACER_TYPE_DEFAULT, "Bullets.DefaultNearmiss", 24.0f, 0.1f, 0.1f},
	{TRACER_TYPE_GUNSHIP, "Bullets.GunshipNearmiss", 72.0f, 0.1f, 0.1f},
	{TRACER_TYPE_STRIDER, "Bullets.StriderNearmiss", 72.0f, 0.1f, 0.1f},
	{TRACER_TYPE_WATERBULLET, "Underwater.BulletImpact", 48.0f, 0.3f, 0.6f},
};

// The parameter, 0 at the eye to 1 24 units below it, of the point of that vertical segment
// closest to the bullet's segment (start to end); segments in parallel take the bullet's start.
float ClosestOnEarSegment(const Vector& start, const Vector& end, const Vector& eye)
{
	// Closest points of two segments: s is the place on the bullet's path, the result the place on
	// the ear segment. A level bullet passing 12 units under the eye has b = 0 and f = 288, and
	// 288 / 576 gives 0.5.
	const Vector bullet = end - start;
	const Vector down(0.0f, 0.0f, -24.0f);
	const Vector r = start - eye;
	const float a = DotProduct(bullet, bullet);
	const float e = DotProduct(down, down);
	const float f = DotProduct(down, r);
	auto clamp01 = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
	// A bullet path of almost no length is treated as a point, which avoids dividing by its
	// squared length.
	if (a <= 1e-12f)
		return clamp01(f / e);
	const float c = DotProduct(bullet, r);
	const float b = DotProduct(bullet, down);
	const float denominator = a * e - b * b;
	// The threshold scales with a * e, so the test for parallel depends on the angle and not on
	// the lengths.
	const float s = denominator > 1e-12f * a * e ? clamp01((b * f - c * e) / denominator) : 0.0f;
	return clamp01((b * s + f) / e);
}
} // namespace

IEffectsList* g_pEffectsList = &g_EffectsList;

CEffectsList::~CEffectsList() { Flush(); }

// Takes ownership only when it returns true; a refused effect stays with the caller.
bool CEffectsList::AddEffect(CClientSideEffect* effect)
{
	if (!effect)
		return false;
	if (m_nEffects >= kMaxEffects)
	{
		DevWarning("No room for effect %s\n", effect->GetName() ? effect->GetName() : "");
		return false;
	}
	m_Effects[m_nEffects++] = effect;
	return true;
}

// The index must be below m_nEffects. The last entry fills the gap, so order is not kept. The slot
// is cleared before Destroy runs, so the list no longer holds the effect by then.
void CEffectsList::RemoveEffect(int index)
{
	CClientSideEffect* effect = m_Effects[index];
	m_Effects[index] = m_Effects[--m_nEffects];
	m_Effects[m_nEffects] = nullptr;
	effect->Destroy();
	delete effect;
}

void CEffectsList::DrawEffects(double frameTime)
{
	QV_PROFILE_BUDGET("CEffectsList::DrawEffects", "Particle/Effect Rendering");
	// From the last: the one moved into a finished effect's slot has drawn already.
	for (int i = m_nEffects - 1; i >= 0; --i)
	{
		CClientSideEffect* effect = m_Effects[i];
		// An effect added during this call lands above i and is first drawn in the next pass.
		effect->Draw(frameTime);
		if (!effect->IsActive())
			RemoveEffect(i);
	}
}

void CEffectsList::Flush()
{
	for (int i = m_nEffects - 1; i >= 0; --i)
		RemoveEffect(i);
}

float& BulletWhizNextTime() { return g_BulletWhizTimer.m_nextWhizTime; }

void FX_TracerSound(const Vector& start, const Vector& end, int tracerType)
{
	const WhizKind* kind = nullptr;
	for (const WhizKind& k : kWhizKinds)
		if (k.type == tracerType)
			kind = &k;
	if (!kind)
		return;
	Vector listener = CurrentViewOrigin();
	if (tracerType == TRACER_TYPE_DEFAULT)
	{
		// Heard a little below the eye, at the height where the bullet (as far as it goes)
		// passes closest.
		const float tListener = ClosestOnEarSegment(start, end, listener);
		listener.z -= tListener > 1.0f ? 24.0f : 24.0f * std::max(tListener, 0.0f);
	}
	const float now = g_engineGlobals ? g_engineGlobals->curtime : 0.0f;
	float& next = BulletWhizNextTime();
	if (next > now)
		return;
	// Both sides are squared, so a radius of 24 compares against 576. A bullet too far away
	// returns here without starting the wait.
	if (DistanceSquaredToSegment(listener, start, end) >= kind->radius * kind->radius)
		return;
	SoundScriptParameters params;
	if (soundemitterbase && soundemitterbase->GetParametersForSound(kind->sound, params, 0, false) && enginesound)
	{
		Vector direction = end - start;
		NormalizeVector(direction);
		// Quiet sounds carry as far as level 55 does; the engine takes the attenuation as its level.
		const float attenuation = params.soundlevel < 51 ? 4.0f : 20.0f / static_cast<float>(params.soundlevel - 50);
		// Turns the attenuation back into a level: 75 gives 20 / 25 = 0.8 and then 75 again, while
		// 40 takes 4.0 and comes out as 55.
		const int level = static_cast<int>(std::lround(50.0f + 20.0f / attenuation));
		CLocalPlayerFilter filter;
		enginesound->EmitSound(filter, 0, kSoundChannelStatic, params.soundname, params.volume, level, 0, params.pitch,
							   &listener, &direction, nullptr, true, 0.0f, -1);
	}
	next = now + Helper_RandomFloat(kind->delayLow, kind->delayHigh);
}
