#pragma once
// The temporary entities whose effect is a burst of classic point particles,
// and the effect that moves and draws those particles: small square sprites of
// one material, each behaving by its type code, the fire and explosion types
// running down a colour ramp, with gravity from "sv_gravity".
#include <cstdint>

#include "brodel1/math/vector.h"
#include "client/effects/c_basetempentity.h"
#include "client/effects/particles_simple.h"

// The events that happen at one point.
class C_TEParticleSystem : public C_BaseTempEntity
{
public:
	const char* GetNetworkClassName() override { return "C_TEParticleSystem"; }
	ClientClass* GetClientClass() override;

	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
};

// Behaviour codes of a classic particle.
enum ClassicParticleType : uint8_t
{
	pt_static = 0,
	pt_grav = 1,
	pt_slowgrav = 2,
	pt_fire = 3,
	pt_explode = 4,
	pt_explode2 = 5,
	pt_blob = 6,
	pt_blob2 = 7,
	pt_vox_slowgrav = 8,
	pt_vox_grav = 9,
};

struct ClassicParticle : public Particle
{
	Vector m_vecVelocity;
	float m_flLife;   // seconds left; removed once below 0
	uint8_t m_nType;  // ClassicParticleType
	uint16_t m_nRamp; // colour-ramp steps in 1/1024
	uint8_t m_Color[4];

	// Each channel 0..1 kept as a byte.
	void SetColor(float r, float g, float b);
};
static_assert(sizeof(ClassicParticle) <= MAX_PARTICLE_SIZE, "a particle fits one 96-byte block on every build");

class CTEParticleRenderer : public CParticleEffect
{
public:
	explicit CTEParticleRenderer(const char* debugName) : CParticleEffect(debugName) {}
	static CSmartPtr<CTEParticleRenderer> Create(const char* debugName, const Vector& origin);

	// At the sort origin, ramp 0; the caller fills the rest. Null when the pool refuses.
	ClassicParticle* AddParticle();

	void SimulateParticles(CParticleSimulateIterator* iterator) override;
	void RenderParticles(CParticleRenderIterator* iterator) override;

	float m_flParticleSize = 1.5f;

private:
	PMaterialHandle m_hMaterial = nullptr;
};

// One step of a classic particle: false when it dies.
bool SimulateClassicParticle(ClassicParticle* particle, float dt, float gravity);
