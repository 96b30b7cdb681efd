#pragma once
// The pulse rifle's explosion: seventy glowing smoke puffs, most thrown at the
// world's surfaces around the blast and rebounding off them, so the cloud hugs
// the walls; the rest fly outward from around the centre.
#include "client/effects/c_baseparticleentity.h"
#include "platform/engine/world_surfaces.h"

struct AR2ExplosionParticle : public Particle
{
	Vector m_Velocity;
	float m_flLifetime; // seconds active; below 0 while it waits to appear
	float m_flSize;
	Vector m_StartPos;
	float m_flRoll;
	float m_flRollSpeed;
	float m_flDieTime;
};
static_assert(sizeof(AR2ExplosionParticle) <= MAX_PARTICLE_SIZE, "a particle fits one 96-byte block on every build");

class C_AR2Explosion : public C_BaseParticleEntity, public IPrototypeAppEffect
{
public:
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_AR2Explosion);
	static const char* ClassName() { return "C_AR2Explosion"; }

	void OnDataChanged(DataUpdateKind updateType) override;
	void Start(CParticleMgr* particleMgr, IPrototypeArgAccess* args) override;
	void SimulateParticles(CParticleSimulateIterator* iterator) override;
	void RenderParticles(CParticleRenderIterator* iterator) override;

	// How many of the seventy went at surfaces on the last start.
	int m_nSurfaceParticles = 0;
	char m_szMaterialName[255] = {};

private:
	CParticleMgr* m_pParticleMgr = nullptr;
	PMaterialHandle m_MaterialHandle = nullptr;
};

// The segment from a to b against the faces in order: hit points (at most maxHits) and the faces
// they lie on; answers how many.
int AR2SegmentSurfaceHits(const Vector& a, const Vector& b, const WorldSurfaceInfo* surfaces, int surfaceCount,
						  Vector* hits, int* hitSurfaces, int maxHits);
// A particle's alpha before the distance fade at that lifetime and die time.
float AR2ExplosionAlpha(float lifetime, float dieTime);
