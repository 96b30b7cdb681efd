// The shared singleton emitters and the three stock kinds they come in.
#include <cmath>
#include <cstring>

#include "client/effects/particles_simple.h"
#include "platform/brodel0/dbg.h"
#include "shared/entry/gamesystem.h"

namespace
{
constexpr float kPi = 3.14159265358979f;

Vector Normalized(Vector v)
{
	const float length = v.Length();
	// A zero vector comes back unchanged, which avoids a division by zero for particles at rest.
	return length > 0.0f ? v * (1.0f / length) : v;
}

// Embers drift and darken to black over their life.
class CEmberEffect final : public CSimpleEmitter
{
public:
	using CSimpleEmitter::CSimpleEmitter;
	void UpdateVelocity(SimpleParticle* p, float dt) override
	{
		const float speed = p->m_vecVelocity.Length();
		// The speed is set aside first, so the random nudge bends the path without changing the
		// pace. Drag is then taken off: 30 units a second becomes 29.4 after a 0.05 s step.
		const Vector direction = Normalized(Normalized(p->m_vecVelocity) + Helper_RandomVector(-0.125f, 0.125f));
		p->m_vecVelocity = direction * (speed - 12.0f * dt);
	}
	Vector UpdateColor(const SimpleParticle* p) override
	{
		// Needs a die time other than zero. At half its life a channel of 200 gives 100 / 255,
		// about 0.39.
		const float left = 1.0f - p->m_flLifetime / p->m_flDieTime;
		return Vector(left * p->m_uchColor[0] / 255.0f, left * p->m_uchColor[1] / 255.0f,
					  left * p->m_uchColor[2] / 255.0f);
	}
};

// Smoke over a fire swells in and out of sight and ignores the wind.
class CFireSmokeEffect final : public CSimpleEmitter
{
public:
	using CSimpleEmitter::CSimpleEmitter;
	float UpdateAlpha(const SimpleParticle* p) override
	{
		// Half a sine wave: zero at birth and death, the start alpha at mid-life. A start alpha of
		// 128 gives about 0.35 at a quarter of the life.
		return std::sin(kPi * p->m_flLifetime / p->m_flDieTime) * p->m_uchStartAlpha / 255.0f;
	}
	void UpdateVelocity(SimpleParticle*, float) override {}
};

// Adds no behaviour to CSimpleEmitter; it gives the fire kind a type of its own.
class CFireParticle final : public CSimpleEmitter
{
public:
	using CSimpleEmitter::CSimpleEmitter;
};
} // namespace

CSmartPtr<CParticleAttractor> CParticleAttractor::Create(const Vector& goal, const char* debugName)
{
	CParticleAttractor* attractor = new CParticleAttractor(debugName);
	attractor->SetDynamicallyAllocated(true);
	attractor->m_vecAttractOrigin = goal;
	return attractor;
}

// The old heading survives only as a unit vector, so the pull soon dominates: at speed 100 the
// goal term is 120 long. The cap takes hold above a speed of about 853 and keeps the result within
// 1025. A particle at rest stays at rest, since its pull is zero.
void CParticleAttractor::UpdateVelocity(SimpleParticle* p, float)
{
	const float speed = p->m_vecVelocity.Length();
	const Vector direction = Normalized(p->m_vecVelocity);
	const Vector toGoal = Normalized(m_vecAttractOrigin - p->m_Pos);
	float pull = speed * 1.2f;
	if (pull < 0.0f)
		pull = 0.0f;
	if (pull > 1024.0f)
		pull = 1024.0f;
	p->m_vecVelocity = direction + toGoal * pull;
}

float CParticleAttractor::UpdateAlpha(const SimpleParticle* p)
{
	return std::sin(static_cast<float>(M_PI) * p->m_flLifetime / p->m_flDieTime) * (p->m_uchStartAlpha / 255.0f);
}

// The start size is the peak, reached at mid-life; the particle grows from nothing and shrinks
// back to nothing.
float CParticleAttractor::UpdateScale(const SimpleParticle* p)
{
	return std::sin(static_cast<float>(M_PI) * p->m_flLifetime / p->m_flDieTime) * p->m_uchStartSize;
}

CSmartPtr<CSimpleEmitter> CreateEmberEffect(const char* debugName)
{
	CSimpleEmitter* emitter = new CEmberEffect(debugName);
	emitter->SetDynamicallyAllocated(true);
	return emitter;
}

namespace
{

// The values index both g_Singletons and the name table in MakeSingleton, so a new kind needs a
// row there in the same position.
enum
{
	EZ_SIMPLE = 0,
	EZ_EMBER,
	EZ_FIRE_SMOKE,
	EZ_FIRE,
	EZ_KINDS
};

// The second index is 0 for the world and 1 for the sky. A filled slot owns the reference that
// InitSingleton takes; slots are null before the first level and after release.
CSimpleEmitter* g_Singletons[EZ_KINDS][2] = {};

CSimpleEmitter* MakeSingleton(int kind, bool sky)
{
	static const char* const kNames[EZ_KINDS][2] = {
		{"Simple Particle Singleton", "Simple Particle Singleton [sky]"},
		{"Ember Particle Singleton", "Ember Particle Singleton [sky]"},
		{"Fire Smoke Particle Singleton", "Fire Smoke Particle Singleton [sky]"},
		{"Fire Particle Singleton", "Fire Particle Singleton [sky]"},
	};
	const char* name = kNames[kind][sky ? 1 : 0];
	switch (kind)
	{
	case EZ_EMBER:
		return new CEmberEffect(name);
	case EZ_FIRE_SMOKE:
		return new CFireSmokeEffect(name);
	case EZ_FIRE:
		return new CFireParticle(name);
	default:
		return new CSimpleEmitter(name);
	}
}

void InitSingleton(CSimpleEmitter* emitter)
{
	if (!emitter)
	{
		Error("InitSingleton: pEmitter is NULL");
		return;
	}
	emitter->SetDynamicallyAllocated(true);
	emitter->SetNearClip(16.0f, 64.0f);
	// Drawn only by DrawSingletons.
	emitter->GetBinding().SetFlag(EFFECT_DRAW_THROUGH_LEAF_SYSTEM, false);
	const Vector zero(0.0f, 0.0f, 0.0f);
	emitter->SetSortOrigin(zero);
	// The last argument turns automatic bounds off, so the box stays a point at the origin.
	emitter->GetBinding().SetBBox(zero, zero, true);
	emitter->AddRef();
}

void ReleaseSingletons()
{
	for (auto& pair : g_Singletons)
		for (CSimpleEmitter*& emitter : pair)
		{
			if (emitter)
				emitter->Release();
			// Clearing the slot makes a repeated call harmless, as when Shutdown follows the end
			// of a level.
			emitter = nullptr;
		}
}

// Null when no level has set up the emitters, when there is no template, or when the particle is
// refused.
SimpleParticle* AddFromTemplate(int kind, const SimpleParticle* templ, PMaterialHandle material, bool sky)
{
	CSimpleEmitter* emitter = g_Singletons[kind][sky ? 1 : 0];
	if (!emitter || !templ)
		return nullptr;
	SimpleParticle* p = emitter->AddSimpleParticle(material, templ->m_Pos);
	if (!p)
		return nullptr;
	// Everything but the list links and the sub-texture.
	Particle head = *p;
	// The new particle is already linked into its material's ring. The raw copy overwrites those
	// links with the template's, so they must be put back or the ring would break. The sub-texture
	// is restored too, since it comes from the material argument and not from the template.
	std::memcpy(static_cast<void*>(p), templ, sizeof(SimpleParticle));
	p->m_pPrev = head.m_pPrev;
	p->m_pNext = head.m_pNext;
	p->m_pSubTexture = head.m_pSubTexture;
	return p;
}

class EZParticleSingletonSystem final : public CAutoGameSystem
{
public:
	void LevelInitPreEntity() override { CEZParticleInit::LevelInitPreEntity(); }
	void LevelShutdownPreEntity() override { CEZParticleInit::LevelShutdownPreEntity(); }
	void Shutdown() override { ReleaseSingletons(); }
};
EZParticleSingletonSystem g_EZParticleInitSystem;
} // namespace

void CEZParticleInit::LevelInitPreEntity()
{
	// Releasing first keeps a second init without a shutdown in between from leaking the old
	// references.
	ReleaseSingletons();
	for (int kind = 0; kind < EZ_KINDS; ++kind)
		for (int sky = 0; sky < 2; ++sky)
		{
			g_Singletons[kind][sky] = MakeSingleton(kind, sky != 0);
			InitSingleton(g_Singletons[kind][sky]);
		}
}

void CEZParticleInit::LevelShutdownPreEntity() { ReleaseSingletons(); }

SimpleParticle* CEZParticleInit::AddSimpleParticle(const SimpleParticle* p, PMaterialHandle m, bool sky)
{
	return AddFromTemplate(EZ_SIMPLE, p, m, sky);
}
SimpleParticle* CEZParticleInit::AddEmberParticle(const SimpleParticle* p, PMaterialHandle m, bool sky)
{
	return AddFromTemplate(EZ_EMBER, p, m, sky);
}
SimpleParticle* CEZParticleInit::AddFireSmokeParticle(const SimpleParticle* p, PMaterialHandle m, bool sky)
{
	return AddFromTemplate(EZ_FIRE_SMOKE, p, m, sky);
}
SimpleParticle* CEZParticleInit::AddFireParticle(const SimpleParticle* p, PMaterialHandle m, bool sky)
{
	return AddFromTemplate(EZ_FIRE, p, m, sky);
}

void CEZParticleInit::DrawSingletons(bool sky)
{
	// Empty slots are skipped, so this may be called with no level loaded.
	for (int kind = 0; kind < EZ_KINDS; ++kind)
		if (CSimpleEmitter* emitter = g_Singletons[kind][sky ? 1 : 0])
			emitter->GetBinding().DrawModel(1);
}
