#pragma once
// For the tests that read what the particle manager holds.
#include <cstddef>
#include <string>
#include <vector>

#include "client/effects/particles_simple.h"
#include "platform/engine/material_system.h"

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

// Every effect goes, as at a level's end; the level's shared emitters are let go
// first and made again after, so nothing keeps an emitter the manager deleted.
inline void ClearParticles()
{
	CEZParticleInit::LevelShutdownPreEntity();
	g_ParticleMgr.RemoveAllEffects();
	CEZParticleInit::LevelInitPreEntity();
}

// The live particles of every effect with that debug name, and their materials' names.
struct Found
{
	std::vector<const Particle*> particles;
	std::vector<std::string> materials;
};
inline Found EffectParticles(const char* name)
{
	Found found;
	found.particles = LiveParticlesNamed(name);
	for (const Particle* p : found.particles)
	{
		const PMaterialHandle look = p->m_pSubTexture;
		found.materials.push_back(look && look->m_pMaterial ? look->m_pMaterial->GetName() : "");
	}
	return found;
}
inline size_t CountOf(const Found& found, const std::string& material)
{
	size_t n = 0;
	for (const std::string& m : found.materials)
		n += m == material;
	return n;
}


// Every live particle of every effect.
inline size_t AllLiveParticles()
{
	size_t count = 0;
	g_ParticleMgr.ForEachBinding([&](CParticleEffectBinding* binding) { count += binding->GetNumActiveParticles(); });
	return count;
}
