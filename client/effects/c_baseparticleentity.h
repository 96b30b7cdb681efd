#pragma once
// Networked entities that are particle effects: the entity carries its own
// binding, joins the particle manager on its first update and leaves it when
// it is destroyed. Only the binding draws; the entity itself never does.
#include <cmath>

#include "client/effects/particles_simple.h"
#include "client/entry/c_baseentity.h"

class C_BaseParticleEntity : public C_BaseEntity, public IParticleEffect
{
public:
	QV_CLIENT_CLASS();
	C_BaseParticleEntity() = default;
	~C_BaseParticleEntity() override;

	const char* GetNetworkClassName() const override { return "C_BaseParticleEntity"; }
	bool ShouldDraw() override { return false; }
	const Vector& GetSortOrigin() override { return GetAbsOrigin(); }
	void SimulateParticles(CParticleSimulateIterator*) override {}
	void RenderParticles(CParticleRenderIterator*) override {}
	CParticleEffectBinding& ParticleBinding() { return m_ParticleEffect; }

protected:
	CParticleEffectBinding m_ParticleEffect;
};

// The start of an effect that a prototype application may trigger by hand.
class IPrototypeAppEffect
{
public:
	virtual ~IPrototypeAppEffect() = default;
	virtual void Start(CParticleMgr* particleMgr, class IPrototypeArgAccess* args) = 0;
	// The receive table and the object whose fields a prototyping host may edit; false without.
	virtual bool GetEditableFields(class RecvTable** table, void** object)
	{
		static_cast<void>(table);
		static_cast<void>(object);
		return false;
	}
};

// An emission clock: seconds between particles and the time gathered towards the next.
struct CEmissionTimer
{
	float m_flInterval = -1.0f;
	float m_flAccumulated = 0.0f;
};

// Particles that trail behind the entity it follows, optionally from one of
// that entity's attachments.
class C_ParticleTrail : public C_BaseParticleEntity, public IPrototypeAppEffect
{
public:
	C_ParticleTrail() = default;
	~C_ParticleTrail() override;

	void OnDataChanged(DataUpdateKind updateType) override;
	void Start(CParticleMgr* particleMgr, IPrototypeArgAccess* args) override;
	// Particles per second: the interval between them, and the clock restarted.
	void SetEmitRate(float rate);
	float EmitInterval() const { return m_ParticleSpawn.m_flInterval; }
	float EmitAccumulated() const { return m_ParticleSpawn.m_flAccumulated; }
	// The attachment's origin and angles when the trail names one, else the entity's own.
	void GetAimEntOrigin(C_BaseEntity* followed, Vector* origin, QAngle* angles);

	int m_nAttachment = 0;
	float m_flLifetime = 0.0f;

protected:
	float m_SpawnRate = 0.0f;
	CEmissionTimer m_ParticleSpawn;
	CParticleMgr* m_pParticleMgr = nullptr;
};

// How many particles a timer emits in a step: the time left before the next
// carries over, and each one is handed the time that remains after it. A
// particle the pool refuses is skipped; the later ticks still run, draws and all.
template <typename Emit> void RunEmissionTimer(float timeDelta, float& timeUntilNext, float interval, Emit&& emit)
{
	// A zero or negative interval would never let the loop end.
	if (interval <= 0.0f)
		return;
	float remaining = timeDelta;
	while (remaining >= timeUntilNext)
	{
		remaining -= timeUntilNext;
		timeUntilNext = interval;
		emit(remaining);
	}
	timeUntilNext -= remaining;
}
