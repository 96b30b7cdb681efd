/*
 * Spawns two batches of dust in one emitter for each dispatched effect: a ring whose points are
 * traced to the ground, and a column scattered around the origin. Both go through AddDust for
 * their common fields and then set their own velocity, end size and spin. From then on the
 * emitter's overrides slow and turn the particles. The scale drives size, speed and lifetime
 * together.
 */
#include "client/gameplay/c_thumper_dust.h"

#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/ragdoll_retirement.h"
#include "client/view/centerprint.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/enginetrace.h"
#include "shared/effects/effect_data.h"

namespace
{
constexpr int kRingParticles = 32;
constexpr int kColumnParticles = 32;
constexpr float kRingRadius = 128.0f;
// The ground is looked for this far above and below each point.
constexpr float kGroundReach = 128.0f;
constexpr unsigned int kMaskGround = 0x402B;
const Vector kDustColour(0.85f, 0.75f, 0.52f);

bool VisualizeTraces()
{
	// Looked up anew for each effect, so a changed setting shows with the next blow. No registry
	// or no such variable counts as off.
	const ConVar* visualize = cvar ? cvar->FindVar("r_visualizetraces") : nullptr;
	return visualize && visualize->GetInt() != 0;
}

// The ground under the point; the line shows when traces are visualised.
Vector GroundUnder(const Vector& point, bool visualize)
{
	TraceResult trace;
	trace.startpos = point + Vector(0.0f, 0.0f, kGroundReach);
	trace.endpos = point - Vector(0.0f, 0.0f, kGroundReach);
	// Without the trace interface the end point set above stands, so the result lies 128 under the
	// given point.
	if (enginetrace)
	{
		Ray ray;
		ray.Init(trace.startpos, trace.endpos);
		CTraceFilterSimple filter(nullptr, 0);
		enginetrace->TraceRay(ray, kMaskGround, &filter, &trace);
	}
	if (visualize)
		DebugDrawLine(trace.startpos, trace.endpos, 255, 0, 0, true, -1.0f);
	return trace.endpos;
}

// The light at the point, taken halfway toward the colour of dry dust.
void DustColour(const Vector& point, SimpleParticle* p)
{
	float light[3] = {1.0f, 1.0f, 1.0f};
	if (engine)
		engine->GetLightForPoint(point, true, light);
	// With full light of 1, red becomes (1 + (0.85 - 1) * 0.5) * 255, about 235.9, before the
	// conversion to a byte.
	for (int i = 0; i < 3; ++i)
		p->m_uchColor[i] = ParticleByte((light[i] + (kDustColour[i] - light[i]) * 0.5f) * 255.0f);
}

// A draw of 0 gives -4 and a draw of 32767 gives 4.
float Jitter() { return static_cast<float>(UTIL_Rand()) / 32767.0f * 8.0f - 4.0f; }

SimpleParticle* AddDust(ThumperDustEmitter* emitter, const PMaterialHandle (&looks)[2], const Vector& at, float scale,
						float life)
{
	auto* p = static_cast<SimpleParticle*>(
		emitter->AddParticle(sizeof(SimpleParticle), looks[Helper_RandomInt(0, 1)], at));
	if (!p)
		return nullptr;
	p->m_flLifetime = 0.0f;
	// Between two and three times life: at scale 256 life is 2, so the dust lasts 4 to 6 seconds.
	p->m_flDieTime = Helper_RandomFloat(life, 2.0f * life) + life;
	p->m_uchStartAlpha = ParticleByte(static_cast<float>(Helper_RandomInt(64, 96)));
	p->m_uchEndAlpha = 0;
	// The divisor grows with life, so the start size does not rise in step with the scale: 128
	// gives 32 or 25, 256 gives 51 or 42.
	p->m_uchStartSize = ParticleByte(scale / (static_cast<float>(Helper_RandomInt(3, 4)) + life));
	p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
	p->m_iFlags = 0;
	return p;
}

void ThumperDustCallback(const CEffectData& data) { FX_ThumperDust(data.m_vOrigin, data.m_flScale); }
} // namespace

QV_CLIENT_EFFECT("ThumperDust", ThumperDustCallback);

CSmartPtr<ThumperDustEmitter> ThumperDustEmitter::Create(const char* debugName)
{
	auto* emitter = new ThumperDustEmitter(debugName);
	emitter->SetDynamicallyAllocated(true);
	return emitter;
}

void ThumperDustEmitter::UpdateVelocity(SimpleParticle* p, float timeDelta)
{
	p->m_vecVelocity.z -= 8.0f * timeDelta;
	// The power makes the slowing independent of frame rate: one step of 0.03 s multiplies by 0.9,
	// and so do two steps of 0.015 s together.
	p->m_vecVelocity *= std::pow(0.9f, 33.333336f * timeDelta);
}

float ThumperDustEmitter::UpdateRoll(SimpleParticle* p, float timeDelta)
{
	// The turn uses the spin from before it is slowed: a spin of 8 over 0.1 s turns by 0.8 and
	// only then drops to 6.4.
	p->m_flRoll += p->m_flRollDelta * timeDelta;
	p->m_flRollDelta *= 1.0f - 2.0f * timeDelta;
	// A spin that has all but stopped keeps turning slowly; one that has stopped turns backwards.
	if (std::fabs(p->m_flRollDelta) < 0.5f)
		p->m_flRollDelta = p->m_flRollDelta > 0.0f ? 0.5f : -0.5f;
	return p->m_flRoll;
}

void FX_ThumperDust(const Vector& origin, float scale)
{
	CSmartPtr<ThumperDustEmitter> emitter = ThumperDustEmitter::Create("thumperdust");
	emitter->SetSortOrigin(origin);
	emitter->SetNearClip(16.0f, 24.0f);
	const PMaterialHandle looks[2] = {emitter->GetPMaterial("particle/particle_smokegrenade"),
									  emitter->GetPMaterial("particle/particle_noisesphere")};
	const float life = scale / 128.0f;
	// Read once, so that the traces of one blow agree.
	const bool visualize = VisualizeTraces();

	for (int i = 0; i < kRingParticles; ++i)
	{
		// The points are 11.25 degrees apart, starting on +y and reaching +x at i = 8.
		const float a = static_cast<float>(i) * (360.0f / kRingParticles) * (3.14159265358979f / 180.0f);
		Vector point = origin + Vector(std::sin(a), std::cos(a), 0.0f) * kRingRadius;
		point.x += Jitter();
		point.y += Jitter();
		point.z += Jitter();
		const Vector ground = GroundUnder(point, visualize);
		SimpleParticle* p = AddDust(emitter.Get(), looks, ground, scale, life);
		if (!p)
			continue;
		p->m_vecVelocity = (ground - origin) * 2.0f;
		// Must follow the line above, which also fills z with the drop from the blow to the
		// ground; this replaces it with a rise.
		p->m_vecVelocity.z = scale / 3.0f;
		// Lit at the jittered point near the blow's height, not at the ground where the particle
		// starts.
		DustColour(point, p);
		p->m_uchEndSize = ParticleByte(scale);
		p->m_flRollDelta = Helper_RandomFloat(-8.0f, 8.0f);
	}

	for (int i = 0; i < kColumnParticles; ++i)
	{
		const Vector at = origin + Vector{Helper_RandomFloat(-scale, scale), Helper_RandomFloat(-scale, scale), 0.0f};
		// Called only for its debug line: the result is dropped, and the column starts at the
		// blow's own height.
		GroundUnder(at, visualize);
		SimpleParticle* p = AddDust(emitter.Get(), looks, at, scale, life);
		if (!p)
			continue;
		p->m_vecVelocity = Vector(0.0f, 0.0f, scale / 4.0f);
		DustColour(at, p);
		p->m_uchEndSize = ParticleByte(20.0f * life + scale);
		p->m_flRollDelta = Helper_RandomFloat(-4.0f, 4.0f);
	}
}
