#pragma once
// Effects: the reference-counted base every particle effect derives from, and
// the simple emitter whose five small rules (alpha, size, roll, velocity,
// colour) almost every effect overrides one of.
#include "client/effects/particlemgr.h"
#include "platform/engine/handle_base.h"

// Holds a reference to an effect; assigning takes the new one before letting
// go of the old.
template <class T> class CSmartPtr
{
public:
	CSmartPtr() = default;
	CSmartPtr(T* object) { Assign(object); }
	CSmartPtr(const CSmartPtr& other) { Assign(other.m_pObject); }
	~CSmartPtr() { Assign(nullptr); }
	CSmartPtr& operator=(T* object)
	{
		Assign(object);
		return *this;
	}
	CSmartPtr& operator=(const CSmartPtr& other)
	{
		Assign(other.m_pObject);
		return *this;
	}
	T* operator->() const { return m_pObject; }
	T* Get() const { return m_pObject; }
	operator T*() const { return m_pObject; }
	bool IsValid() const { return m_pObject != nullptr; }

private:
	void Assign(T* object)
	{
		if (object == m_pObject)
			return;
		if (object)
			object->AddRef();
		T* old = m_pObject;
		m_pObject = object;
		if (old)
			old->Release();
	}
	T* m_pObject = nullptr;
};

class CParticleEffect : public IParticleEffect
{
public:
	enum
	{
		FLAG_DYNAMICALLY_ALLOCATED = 0x2,
		// Removed from the manager while still referenced.
		FLAG_LEFT_MANAGER = 0x4,
	};

	explicit CParticleEffect(const char* debugName);
	~CParticleEffect() override;
	CParticleEffect(const CParticleEffect&) = delete;
	CParticleEffect& operator=(const CParticleEffect&) = delete;

	void AddRef() { ++m_RefCount; }
	// The last reference of an effect without particles marks it for removal; of
	// one the manager already removed, deletes it.
	void Release();
	int RefCount() const { return m_RefCount; }
	void SetDynamicallyAllocated(bool on);
	bool IsDynamicallyAllocated() const { return (m_Flags & FLAG_DYNAMICALLY_ALLOCATED) != 0; }
	void SetSortOrigin(const Vector& origin);
	void SetDrawAfterWorld(bool on) { m_ParticleEffect.SetDrawAfterWorld(on); }
	CParticleEffectBinding& GetBinding() { return m_ParticleEffect; }
	const char* GetDebugName() const { return m_pDebugName; }

	void NotifyRemove() override;
	void NotifyDestroyParticle(Particle* particle) override;
	const Vector& GetSortOrigin() override { return m_vSortOrigin; }
	virtual void SetBloat(float bloat) { m_ParticleEffect.SetBloat(bloat); }

protected:
	const char* m_pDebugName;
	CParticleEffectBinding m_ParticleEffect;
	Vector m_vSortOrigin{0.0f, 0.0f, 0.0f};
	int m_Flags = FLAG_DYNAMICALLY_ALLOCATED;
	int m_RefCount = 0;
};

constexpr unsigned char SIMPLE_PARTICLE_FLAG_WINDBLOWN = 0x1;

struct SimpleParticle : public Particle
{
	Vector m_vecVelocity;
	float m_flRoll;
	float m_flDieTime;
	float m_flLifetime;
	unsigned char m_uchColor[3];
	unsigned char m_uchStartAlpha;
	unsigned char m_uchEndAlpha;
	unsigned char m_uchStartSize;
	unsigned char m_uchEndSize;
	unsigned char m_iFlags;
	float m_flRollDelta;
};
static_assert(sizeof(SimpleParticle) <= MAX_PARTICLE_SIZE, "a particle fits one 96-byte block on every build");

class CSimpleEmitter : public CParticleEffect
{
public:
	explicit CSimpleEmitter(const char* debugName = nullptr) : CParticleEffect(debugName) {}
	static CSmartPtr<CSimpleEmitter> Create(const char* debugName);

	void SetNearClip(float nearClipMin, float nearClipMax)
	{
		m_flNearClipMin = nearClipMin;
		m_flNearClipMax = nearClipMax;
	}
	PMaterialHandle GetPMaterial(const char* name) { return m_ParticleEffect.FindOrAddMaterial(name); }
	Particle* AddParticle(int sizeInBytes, PMaterialHandle material, const Vector& origin);
	SimpleParticle* AddSimpleParticle(PMaterialHandle material, const Vector& origin, float dieTime = 3.0f,
									  unsigned char size = 10);

	void SimulateParticles(CParticleSimulateIterator* iterator) override;
	void RenderParticles(CParticleRenderIterator* iterator) override;

	virtual float UpdateAlpha(const SimpleParticle* particle);
	virtual float UpdateScale(const SimpleParticle* particle);
	virtual float UpdateRoll(SimpleParticle* particle, float timeDelta);
	virtual void UpdateVelocity(SimpleParticle* particle, float timeDelta);
	virtual Vector UpdateColor(const SimpleParticle* particle);

protected:
	float m_flNearClipMin = 16.0f;
	float m_flNearClipMax = 64.0f;
};

constexpr int LOCALSPACE_VIEWMODEL = 0x1;

// Particles that live in an entity attachment's space (x out of a muzzle): the
// transform follows the attachment each simulation pass.
class CLocalSpaceEmitter : public CSimpleEmitter
{
public:
	CLocalSpaceEmitter(const char* debugName) : CSimpleEmitter(debugName) {}
	static CSmartPtr<CLocalSpaceEmitter> Create(const char* debugName, const CHandleBase& entity, int attachment,
												int flags);

	void Update(float timeDelta) override;
	void RenderParticles(CParticleRenderIterator* iterator) override;
	// Takes the attachment's origin and angles as the local space, when the entity is there.
	virtual void UpdateTransform();

	CHandleBase m_hEntity;
	int m_nAttachment = 0;
	int m_fFlags = 0;
};

// Particles pulled towards a goal point, swelling in and fading out over their life.
class CParticleAttractor : public CSimpleEmitter
{
public:
	explicit CParticleAttractor(const char* debugName) : CSimpleEmitter(debugName) {}
	static CSmartPtr<CParticleAttractor> Create(const Vector& goal, const char* debugName);
	void SetAttractorOrigin(const Vector& goal) { m_vecAttractOrigin = goal; }

	// The speed kept, the direction turned towards the goal by 1.2 x the speed (at most 1024).
	void UpdateVelocity(SimpleParticle* particle, float timeDelta) override;
	float UpdateAlpha(const SimpleParticle* particle) override;
	float UpdateScale(const SimpleParticle* particle) override;

	Vector m_vecAttractOrigin;
};

// Eight shared emitters (four kinds, each also for the 3D sky) so code can add
// a lone particle without an effect of its own; they exist while a level runs.
class CEZParticleInit
{
public:
	static SimpleParticle* AddSimpleParticle(const SimpleParticle* particle, PMaterialHandle material,
											 bool inSkybox = false);
	static SimpleParticle* AddEmberParticle(const SimpleParticle* particle, PMaterialHandle material,
											bool inSkybox = false);
	static SimpleParticle* AddFireSmokeParticle(const SimpleParticle* particle, PMaterialHandle material,
												bool inSkybox = false);
	static SimpleParticle* AddFireParticle(const SimpleParticle* particle, PMaterialHandle material,
										   bool inSkybox = false);
	static void DrawSingletons(bool inSkybox);
	// Made before a level's entities, released at its end.
	static void LevelInitPreEntity();
	static void LevelShutdownPreEntity();
};

// A new dynamically allocated ember emitter: its particles wander, slow down and darken.
CSmartPtr<CSimpleEmitter> CreateEmberEffect(const char* debugName);

// The damping several emitter classes share: the velocity times 0.0001^(rate × dt), the factor
// kept per class in cache and worked out again only when dt changes; below floorSpeed the
// particle keeps that speed along its undamped direction (a floor of 0 lets it slow freely).
struct ParticleDampingCache
{
	float m_flLastDt = -1.0f;
	float m_flFactor = 1.0f;
};
void DampenParticleVelocity(SimpleParticle* particle, float timeDelta, float rate, float floorSpeed,
							ParticleDampingCache& cache);
// Spins the roll on and slows its rate by (1 - slowing × dt), never below floorRate (sign kept).
float SpinDownParticleRoll(SimpleParticle* particle, float timeDelta, float slowing, float floorRate);

// A size or alpha from settings that may come from the network: truncated to a
// byte, out-of-range values held at 0 or 255.
unsigned char ParticleByte(float value);

// Moves each simple particle by its velocity, ages it and removes it at its
// die time: the simulation of effects with no rules of their own.
void MoveAndAgeParticles(CParticleSimulateIterator* iterator);

// The engine's clock and random stream for effect code.
float Helper_GetTime();
float Helper_GetFrameTime();
float Helper_RandomFloat(float minVal, float maxVal);
int Helper_RandomInt(int minVal, int maxVal);
// Each component min + (max - min) x RandomInt(0, 32767) / 32767 of the engine stream, x first.
Vector Helper_RandomVector(float minVal, float maxVal);
