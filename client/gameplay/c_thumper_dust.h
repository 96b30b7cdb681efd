#pragma once
// The thumper's dust: each blow of the server's thumper prop throws a ring of
// lit dust out over the ground around it and a column of dust straight up.
#include "client/effects/particles_simple.h"

// Dust that sinks a little, slows by a tenth every 0.03 s and spins down to a
// slow turn that never stops; it fades linearly, as the simple emitter does.
class ThumperDustEmitter : public CSimpleEmitter
{
public:
	explicit ThumperDustEmitter(const char* debugName) : CSimpleEmitter(debugName) {}
	static CSmartPtr<ThumperDustEmitter> Create(const char* debugName);

	void UpdateVelocity(SimpleParticle* particle, float timeDelta) override;
	float UpdateRoll(SimpleParticle* particle, float timeDelta) override;
};

// The "ThumperDust" effect at origin with a scale (the ring's particles grow to
// the scale, and live scale / 128 to three times that).
void FX_ThumperDust(const Vector& origin, float scale);
