/*
 * Declares three particle emitters with their own fading, and the entities that feed them. The
 * emitters override the per-particle update calls of CSimpleEmitter, while the entities decide
 * when, where and with what starting values particles are added. Each entity holds its emitters
 * through smart pointers that stay null until Start has run, so the accessors that return raw
 * pointers can return null. The public fields are defaults that received values replace.
 */
#pragma once
// Particles left behind a moving entity (a grenade, a rocket, a creature's
// spores, a burning object) or burst from a point. Each is the client class of
// a server entity; the smoke, rocket and fire trails emit into emitters of
// their own, the spore trail into its own binding.
#include "client/effects/c_baseparticleentity.h"

// Smoke darkens and swells in and out of sight; its spin slows to a crawl.
class CSmokeParticle : public CSimpleEmitter
{
public:
	using CSimpleEmitter::CSimpleEmitter;
	static CSmartPtr<CSmokeParticle> Create(const char* debugName);
	float UpdateAlpha(const SimpleParticle* p) override;
	float UpdateRoll(SimpleParticle* p, float timeDelta) override;
	Vector UpdateColor(const SimpleParticle* p) override;
};

// Fades and slows its spin as the smoke does but has no colour update of its own, so it does not
// darken puffs the way CSmokeParticle does.
class CRocketTrailParticle : public CSimpleEmitter
{
public:
	using CSimpleEmitter::CSimpleEmitter;
	static CSmartPtr<CRocketTrailParticle> Create(const char* debugName);
	float UpdateAlpha(const SimpleParticle* p) override;
	float UpdateRoll(SimpleParticle* p, float timeDelta) override;
};

// Dims its colour along with its alpha and lets spores wander while they lose speed. It has no
// roll update of its own.
class SporeEffect : public CSimpleEmitter
{
public:
	using CSimpleEmitter::CSimpleEmitter;
	static CSmartPtr<SporeEffect> Create(const char* debugName);
	float UpdateAlpha(const SimpleParticle* p) override;
	Vector UpdateColor(const SimpleParticle* p) override;
	void UpdateVelocity(SimpleParticle* p, float timeDelta) override;
};

class C_SmokeTrail : public C_BaseParticleEntity, public IPrototypeAppEffect
{
public:
	QV_CLIENT_CLASS();
	C_SmokeTrail() = default;
	~C_SmokeTrail() override;

	void OnDataChanged(DataUpdateKind updateType) override;
	void Start(CParticleMgr* particleMgr, IPrototypeArgAccess* args) override;
	void Update(float timeDelta) override;
	void GetFollowOrigin(C_BaseEntity* followed, Vector& origin, QAngle& angles) override;
	void SetEmitting(bool emit) { m_bEmit = emit; }
	void SetSpawnRate(float rate);
	// The trail keeps ownership; the pointer is null before a successful Start.
	CSmokeParticle* TrailEmitter() const { return m_pTrailEmitter.Get(); }

	// Received.
	float m_SpawnRate = 10.0f;
	Vector m_StartColor{0.5f, 0.5f, 0.5f};
	Vector m_EndColor{0.0f, 0.0f, 0.0f};
	float m_ParticleLifetime = 5.0f;
	// A clock time, not a duration; 0 lets the trail run on.
	float m_StopEmitTime = 0.0f;
	float m_MinSpeed = 2.0f;
	float m_MaxSpeed = 4.0f;
	// Speed range along the entity's forward direction, added to the random scatter set by the two
	// fields above.
	float m_MinDirectedSpeed = 0.0f;
	float m_MaxDirectedSpeed = 0.0f;
	float m_StartSize = 35.0f;
	float m_EndSize = 55.0f;
	// Reach of the random offset along each axis, so 2 gives a cube 4 units wide.
	float m_SpawnRadius = 2.0f;
	bool m_bEmit = true;
	// Used only when above 0; otherwise the base class finds the position to follow.
	int m_nAttachment = -1;
	float m_Opacity = 0.5f;

	// An owner that embeds the trail may set it; the emission does not read it.
	Vector m_VelocityOffset{0.0f, 0.0f, 0.0f};

private:
	CSmartPtr<CSmokeParticle> m_pTrailEmitter;
	PMaterialHandle m_hParticleMaterials[2] = {nullptr, nullptr};
	// Seconds between particles, the inverse of m_SpawnRate. SetSpawnRate keeps the two in step,
	// so change the rate through it.
	float m_flParticleSpawnInterval = 0.1f;
	float m_flTimeUntilNextParticle = 0.0f;
	CParticleMgr* m_pParticleMgr = nullptr;
};

class C_RocketTrail : public C_BaseParticleEntity, public IPrototypeAppEffect
{
public:
	QV_CLIENT_CLASS();
	C_RocketTrail() = default;
	~C_RocketTrail() override;

	void OnDataChanged(DataUpdateKind updateType) override;
	void Start(CParticleMgr* particleMgr, IPrototypeArgAccess* args) override;
	void Update(float timeDelta) override;
	void GetFollowOrigin(C_BaseEntity* followed, Vector& origin, QAngle& angles) override;
	void SetEmitting(bool emit) { m_bEmit = emit; }
	void SetSpawnRate(float rate);
	CRocketTrailParticle* PuffEmitter() const { return m_pPuffEmitter.Get(); }

	float m_SpawnRate = 10.0f;
	Vector m_StartColor{0.5f, 0.5f, 0.5f};
	Vector m_EndColor{0.0f, 0.0f, 0.0f};
	float m_ParticleLifetime = 5.0f;
	float m_StopEmitTime = 0.0f;
	float m_MinSpeed = 2.0f;
	float m_MaxSpeed = 4.0f;
	// Also sets the spacing of the puffs, which lie half a start size apart: 17.5 units for 35.
	float m_StartSize = 35.0f;
	float m_EndSize = 55.0f;
	float m_SpawnRadius = 2.0f;
	bool m_bEmit = true;
	int m_nAttachment = -1;
	float m_Opacity = 0.5f;
	// Adds a burst of short-lived flames around the rocket in each Update, whether or not m_bEmit
	// is set.
	bool m_bDamaged = false;
	// Scales both the size of the flare and the spacing of its sprites.
	float m_flFlareScale = 0.0f;

private:
	CSmartPtr<CRocketTrailParticle> m_pPuffEmitter;
	PMaterialHandle m_hMaterials[2] = {nullptr, nullptr};
	float m_flParticleSpawnInterval = 0.1f;
	float m_flTimeUntilNextParticle = 0.0f;
	// Where the last completed Update left the rocket; the next line of puffs runs from here.
	Vector m_vecPrevOrigin{0.0f, 0.0f, 0.0f};
	CParticleMgr* m_pParticleMgr = nullptr;
};

class C_SporeTrail : public C_BaseParticleEntity
{
public:
	QV_CLIENT_CLASS();
	C_SporeTrail();
	~C_SporeTrail() override;

	void OnDataChanged(DataUpdateKind updateType) override;
	// Takes no prototype arguments, because this class does not implement IPrototypeAppEffect as
	// the smoke and rocket trails do.
	virtual void Start(CParticleMgr* particleMgr);
	void Update(float timeDelta) override;
	void StartRender(VMatrix& modelView) override;
	void SimulateParticles(CParticleSimulateIterator* iterator) override;
	void RenderParticles(CParticleRenderIterator* iterator) override;
	void GetFollowOrigin(C_BaseEntity* followed, Vector& origin, QAngle& angles) override;

	float m_flSpawnRate = 10.0f;
	Vector m_vecEndColor{0.0f, 0.0f, 0.0f};
	float m_flParticleLifetime = 5.0f;
	float m_flStartSize = 35.0f;
	float m_flEndSize = 55.0f;
	float m_flSpawnRadius = 2.0f;
	bool m_bEmit = true;

private:
	PMaterialHandle m_hMaterial = nullptr;
	float m_flSpawnInterval = 1.0f / 64.0f;
	float m_flTimeUntilNextParticle = 0.0f;
	// Written by GetFollowOrigin and read by StartRender. The constructor makes it the identity,
	// so it is valid even before the first follow.
	VMatrix m_AttachmentTransform;
	CParticleMgr* m_pParticleMgr = nullptr;
};

class C_SporeExplosion : public C_BaseParticleEntity, public IPrototypeAppEffect
{
public:
	QV_CLIENT_CLASS();
	C_SporeExplosion() = default;
	~C_SporeExplosion() override;

	void OnDataChanged(DataUpdateKind updateType) override;
	void Start(CParticleMgr* particleMgr, IPrototypeArgAccess* args) override;
	void Update(float timeDelta) override;
	void SimulateParticles(CParticleSimulateIterator* iterator) override;
	SporeEffect* Emitter() const { return m_pSporeEffect.Get(); }

	// Bursts a second, not particles; turned into m_flSpawnInterval once, at creation.
	float m_flSpawnRate = 32.0f;
	// The age limit in SimulateParticles. The spores that EmitBurst adds carry their own lives of
	// 2 seconds and 1 second.
	float m_flParticleLifetime = 5.0f;
	float m_flStartSize = 32.0f;
	// With the start size, applies only to the larger puff of each burst; the sparks have fixed
	// sizes.
	float m_flEndSize = 64.0f;
	float m_flSpawnRadius = 32.0f;

private:
	// False when the emitter refused a particle.
	bool EmitBurst();

	bool m_bEmit = true;
	CSmartPtr<SporeEffect> m_pSporeEffect;
	PMaterialHandle m_hMaterial = nullptr;
	float m_flSpawnInterval = 1.0f / 32.0f;
	float m_flTimeUntilNextParticle = 0.0f;
	CParticleMgr* m_pParticleMgr = nullptr;
};

class C_FireTrail : public C_ParticleTrail
{
public:
	QV_CLIENT_CLASS();
	C_FireTrail() = default;
	~C_FireTrail() override;

	void Start(CParticleMgr* particleMgr, IPrototypeArgAccess* args) override;
	void Update(float timeDelta) override;
	CSmokeParticle* TrailEmitter() const { return m_pTrailEmitter.Get(); }

private:
	// Indices into m_hMaterial, in the order of the name table in Start. A new entry needs its
	// name at the same place there.
	enum
	{
		kSmoke1 = 0,
		kSmoke2,
		kEmbers1,
		kEmbers2,
		kEmbers3,
		kFlame1,
		// Five flames follow from kFlame1 at 5, so the count is 10. Update picks among them as
		// kFlame1 plus 0 to 4.
		kMaterialCount = kFlame1 + 5
	};
	// Loads the materials in Start and must exist for Update to run; the flames and smoke
	// themselves go into m_pTrailEmitter.
	CSmartPtr<CSimpleEmitter> m_pSmokeEmitter;
	CSmartPtr<CSmokeParticle> m_pTrailEmitter;
	PMaterialHandle m_hMaterial[kMaterialCount] = {};
	// Set in Start and after each Update that emits; the distance from here decides the number of
	// flames.
	Vector m_vecPrevOrigin{0.0f, 0.0f, 0.0f};
};
