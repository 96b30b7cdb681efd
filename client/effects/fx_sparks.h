#pragma once
// Streak particles and the spark effects built on them: each effect makes its
// emitters, fills them with particles whose whole flight is decided at birth,
// lets go and returns; the particle manager flies, draws and frees them.
#include "client/effects/particle_collision.h"
#include "client/effects/particles_simple.h"
#include "client/effects/pixelvisibility.h"

class CMeshBuilder;

struct TrailParticle : public Particle
{
	Vector m_vecVelocity;
	unsigned char m_Color[4];
	float m_flDieTime;
	float m_flLifetime;
	float m_flStreakTime;
	float m_flMaxWidth;
};
static_assert(sizeof(TrailParticle) <= MAX_PARTICLE_SIZE, "a particle fits one 96-byte block on every build");

enum
{
	TRAILFLAG_DAMPEN_VELOCITY = 0x1,
	TRAILFLAG_KEEP_PLANES = 0x2,
	TRAILFLAG_FADE_OUT = 0x4,
	TRAILFLAG_FADE_IN = 0x8,
};

class CTrailParticles : public CSimpleEmitter
{
public:
	explicit CTrailParticles(const char* debugName) : CSimpleEmitter(debugName) {}
	static CSmartPtr<CTrailParticles> Create(const char* debugName);

	// Falls under the gravity with the damping; unless collisionsOff, keeps to the planes around the origin.
	virtual void Setup(const Vector& origin, const Vector* normal, float angularSpread, float minSpeed, float maxSpeed,
					   float gravity, float dampen, int flags, bool collisionsOff = false);
	void SetGravity(float gravity) { m_ParticleCollision.SetGravity(gravity); }
	void SetFlag(int flags) { m_nTrailFlags |= flags; }
	void SetVelocityDampen(float dampen) { m_flVelocityDamping = dampen; }
	TrailParticle* AddTrailParticle(PMaterialHandle material, const Vector& origin);

	void SimulateParticles(CParticleSimulateIterator* iterator) override;
	void RenderParticles(CParticleRenderIterator* iterator) override;

	int m_nTrailFlags = 0;
	float m_flVelocityDamping = 0.0f;
	CParticleCollision m_ParticleCollision;
};

// Simple particles shown only once the view can see their spot: the first draw asks;
// a spot still unseen 0.1 s after the emitter was made drops its particles unshown.
class CSimpleGlowEmitter : public CSimpleEmitter
{
public:
	CSimpleGlowEmitter(const char* debugName, const Vector& origin);
	static CSmartPtr<CSimpleGlowEmitter> Create(const char* debugName, const Vector& origin);

	void SimulateParticles(CParticleSimulateIterator* iterator) override;
	void RenderParticles(CParticleRenderIterator* iterator) override;

	float m_flStartTime;
	PixelVisHandle m_hVisibility = 0;
	bool m_bDecided = false;
	bool m_bVisible = false;

private:
	// Where the spot is (the sort origin, which automatic bounds may not take).
	Vector m_vGlowOrigin;
};

// Whether the view cannot see the point: asked of pixel visibility with a handle, else a trace.
bool FX_IsPointOccluded(const Vector& point, PixelVisHandle* visibility);

// One camera-facing streak quad in view space, cut where it crosses the camera
// plane; colour 0..1. Nothing for a streak wholly behind the eye or without length.
void FX_DrawTrailSegment(CMeshBuilder& builder, const Vector& start, const Vector& delta, float width,
						 const float colour[4], float startV, float endV);

void FX_ElectricSpark(const Vector& position, int magnitude, int trailLength, const Vector* direction);
void FX_Sparks(const Vector& position, int magnitude, int trailLength, const Vector& direction, float width,
			   float minSpeed, float maxSpeed, const char* material = nullptr);
void FX_MetalScrape(const Vector& position, const Vector& normal);
void FX_MetalSpark(const Vector& position, const Vector& direction, const Vector& surfaceNormal, int scale);
void FX_EnergySplash(const Vector& position, const Vector& normal, bool explode);
void FX_MicroExplosion(const Vector& position, const Vector& normal);
void FX_ManhackScrape(const Vector& position, const Vector& normal);

// Quenlib's stream, as the effects ask for it: a unit in [-1, 1], a value in [-0.5, 0.5],
// and a vector with each component in [low, high].
float FX_LibraryRandomUnit();
float FX_LibraryRandomHalf();
Vector FX_RandomVector(float low, float high);
// The C library's generator read as 15 bits and scaled to [0, 1]: the platform's rand()
// goes up to 2^31 - 1, which taken whole would throw values far past their ranges.
float FX_StandardRandomUnit();
