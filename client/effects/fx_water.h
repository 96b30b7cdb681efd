#pragma once
// Splashes: the spray, the crown of droplets cut off at the water line and the
// ripple ring a shot or a falling thing raises on water or slime, and the light
// that tints water effects.
#include "brodel1/math/vector.h"
#include "client/effects/particles_simple.h"

// Droplets that fall under gravity and vanish the moment their top sinks below the water line.
class CSplashParticle : public CSimpleEmitter
{
public:
	explicit CSplashParticle(const char* debugName) : CSimpleEmitter(debugName) {}
	static CSmartPtr<CSplashParticle> Create(const char* debugName);

	void SetWaterLine(float height)
	{
		m_flWaterLineZ = height;
		m_bClipAtWaterLine = true;
	}
	void SimulateParticles(CParticleSimulateIterator* iterator) override;
	float UpdateAlpha(const SimpleParticle* particle) override;
	float UpdateRoll(SimpleParticle* particle, float timeDelta) override;
	void UpdateVelocity(SimpleParticle* particle, float timeDelta) override;

	float m_flWaterLineZ = 0.0f;
	bool m_bClipAtWaterLine = false;
};

// Debris in water that fades in and out again.
class WaterDebrisEffect : public CSimpleEmitter
{
public:
	explicit WaterDebrisEffect(const char* debugName) : CSimpleEmitter(debugName) {}
	static CSmartPtr<WaterDebrisEffect> Create(const char* debugName);
	float UpdateAlpha(const SimpleParticle* particle) override;
};

// Luminosity 0.3 r + 0.59 g + 0.11 b; tint the colour over its largest channel (white for black).
void SplitTintAndLuminosity(const Vector& colour, Vector* tint, float* luminosity);
// The light at the point as a tint of 0.75..1 a channel and a level of 0.25..1.
void GetSurfaceLighting(const Vector& point, Vector* tint, float* level);

// A ring on the water within 64 units below the point; nothing without water there.
void FX_WaterRipple(const Vector& origin, float scale, const Vector* colour, float lifetime, float alpha);
void FX_GunshotSplash(const Vector& origin, const Vector& normal, float scale);
void FX_GunshotSlimeSplash(const Vector& origin, const Vector& normal, float scale);
