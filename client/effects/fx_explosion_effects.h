#pragma once
// The blast of an explosion on the client: a smoke and fire ball thrown away
// from nearby walls, sparks, bouncing dirt and the bang; in water a wake ring,
// columns, spray and droplets instead of fire; the helicopter's bomb only a ball
// of fire clouds.
#include "brodel1/math/vector.h"
#include "client/effects/particles_simple.h"

enum
{
	EXPLOSION_NO_LIGHT = 0x02,
	EXPLOSION_NO_SOUND = 0x04,
	EXPLOSION_NO_DEBRIS = 0x08,
	EXPLOSION_NO_FIREBALL = 0x40,
	EXPLOSION_NO_FIREBALL_SMOKE = 0x80,
};

class C_BaseExplosionEffect
{
public:
	virtual ~C_BaseExplosionEffect() = default;
	virtual void Emit(const Vector& position, float force, float scale, int flags);
	virtual void EmitExplosionSound();
	virtual void EmitFireball();
	virtual void EmitDebris();
	virtual void EmitExtras() {}
	// A short flash of light; Emit leaves it to its callers.
	virtual void EmitLight();

	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	Vector m_vecDirection{0.0f, 0.0f, 1.0f};
	float m_flStrength = 1.0f;
	int m_fFlags = 0;
};

class C_WaterExplosionEffect : public C_BaseExplosionEffect
{
public:
	void Emit(const Vector& position, float force, float scale, int flags) override;
	void EmitExplosionSound() override;
	void EmitFireball() override;
	void EmitDebris() override;
	void EmitExtras() override;

	Vector m_vecSurfacePoint{0.0f, 0.0f, 0.0f};
	float m_flWaterDepth = 0.0f;
	Vector m_vecLightTint{1.0f, 1.0f, 1.0f};
	float m_flLightLevel = 1.0f;
};

class C_MegaBombExplosionEffect : public C_BaseExplosionEffect
{
public:
	void EmitExplosionSound() override {}
	void EmitFireball() override;
	void EmitDebris() override {}
	void EmitExtras() override {}
};

C_BaseExplosionEffect& SharedExplosionEffect();
C_WaterExplosionEffect& SharedWaterExplosionEffect();

// Six traces of length force along the axes: the blast points away from what they hit, and
// is stronger the closer it is walled in (1 to 7); in the open, straight up at strength 2.
void ComputeBlastDirection(const Vector& origin, float force, Vector* direction, float* strength);
// |vector · direction| × spread, 1 when either is zero; value, when given, is multiplied by it.
float DeviationScale(const Vector& vector, const Vector& direction, float spread, float* value = nullptr);

// Smoke and fire that brighten and fade with the fourth root of their remaining life.
class CExplosionParticle : public CSimpleEmitter
{
public:
	explicit CExplosionParticle(const char* debugName) : CSimpleEmitter(debugName) {}
	static CSmartPtr<CExplosionParticle> Create(const char* debugName);
	float UpdateAlpha(const SimpleParticle* particle) override;
	float UpdateRoll(SimpleParticle* particle, float timeDelta) override;
	void UpdateVelocity(SimpleParticle* particle, float timeDelta) override;
	Vector UpdateColor(const SimpleParticle* particle) override;
};

class CWaterExplosionParticle : public CSimpleEmitter
{
public:
	explicit CWaterExplosionParticle(const char* debugName) : CSimpleEmitter(debugName) {}
	static CSmartPtr<CWaterExplosionParticle> Create(const char* debugName);
	float UpdateAlpha(const SimpleParticle* particle) override;
	float UpdateRoll(SimpleParticle* particle, float timeDelta) override;
	void UpdateVelocity(SimpleParticle* particle, float timeDelta) override;
};
