#pragma once
// Blood: drops that streak and fall, gore and a puff that slow in the air, in
// the colour of the blood lit by the light where it sprays.
#include "client/effects/particles_simple.h"

// Flags of a spray.
enum
{
	FX_BLOODSPRAY_DROPS = 0x01,
	FX_BLOODSPRAY_GORE = 0x02,
	FX_BLOODSPRAY_CLOUD = 0x04,
};

// Simple particles whose roll slows and whose flight is braked with a little gravity.
class CBloodSprayEmitter : public CSimpleEmitter
{
public:
	explicit CBloodSprayEmitter(const char* debugName) : CSimpleEmitter(debugName) {}
	static CSmartPtr<CBloodSprayEmitter> Create(const char* debugName);

	float UpdateRoll(SimpleParticle* particle, float timeDelta) override;
	void UpdateVelocity(SimpleParticle* particle, float timeDelta) override;

private:
	float m_flLastDelta = -1.0f;
	float m_flDampFactor = 1.0f;
};

// The colour of an effect record's blood index: red, yellow, grey, magenta for any other.
void GetBloodColor(int colourIndex, unsigned char& r, unsigned char& g, unsigned char& b);

void FX_BloodSpray(const Vector& origin, const Vector& normal, float scale, unsigned char r, unsigned char g,
				   unsigned char b, int flags);
void FX_BloodBulletImpact(const Vector& origin, const Vector& normal, float scale, unsigned char r, unsigned char g,
						  unsigned char b);
