#pragma once
// For the tests that read what the particle manager holds.
#include <string>
#include <vector>

#include "client/effects/particles_simple.h"

// The live particles of every effect with that debug name.
inline std::vector<const Particle*> LiveParticlesNamed(const char* name)
{
	std::vector<const Particle*> found;
	g_ParticleMgr.ForEachBinding(
		[&](CParticleEffectBinding* binding)
		{
			auto* effect = dynamic_cast<CParticleEffect*>(binding->GetEffect());
			if (!effect || !effect->GetDebugName() || std::string(effect->GetDebugName()) != name)
				return;
			Particle* particles[MAX_TOTAL_PARTICLES];
			const int count = binding->GetParticles(MAX_TOTAL_PARTICLES, particles);
			found.insert(found.end(), particles, particles + count);
		});
	return found;
}
