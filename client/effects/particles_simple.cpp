/*
 * Implements the lifetime of particle effects and the stock simulation and drawing of simple
 * particles. An effect joins the global manager in its constructor and ends when two things have
 * happened, in either order: its references are gone, and its particles have run out or the
 * manager has dropped it. Simulation passes run the virtual rules, change and age the particles;
 * render passes only read them, move them to view space and return a sort key for each. The
 * local-space emitter adds a transform that follows an entity's attachment.
 */
#include "client/effects/particles_simple.h"

#include <cmath>
#include <cstring>

#include "brodel1/math/mathlib.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseviewmodel.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/random.h"
#include "shared/effects/env_wind_shared.h"

float Helper_GetTime() { return ClientCurTime(); }
float Helper_GetFrameTime() { return ClientFrameTime(); }
float Helper_RandomFloat(float minVal, float maxVal)
{
	// Without the engine's random interface the result is minVal, so effects still run, just
	// without variation.
	return enginerandom ? enginerandom->RandomFloat(minVal, maxVal) : minVal;
}
int Helper_RandomInt(int minVal, int maxVal) { return enginerandom ? enginerandom->RandomInt(minVal, maxVal) : minVal; }
Vector Helper_RandomVector(float minVal, float maxVal)
{
	Vector v;
	// Separate statements fix the order of the three draws; as constructor arguments their order
	// would be unspecified. A draw of 0 gives minVal and 32767 gives maxVal.
	v.x = minVal + (maxVal - minVal) * static_cast<float>(Helper_RandomInt(0, 32767)) / 32767.0f;
	v.y = minVal + (maxVal - minVal) * static_cast<float>(Helper_RandomInt(0, 32767)) / 32767.0f;
	v.z = minVal + (maxVal - minVal) * static_cast<float>(Helper_RandomInt(0, 32767)) / 32767.0f;
	return v;
}

unsigned char ParticleByte(float value)
{
	// The negated test also sends NaN to 0. Capping comes before the cast because converting a
	// float too large for an int is undefined; 254.9 becomes 254.
	if (!(value > 0.0f))
		return 0;
	return value >= 255.0f ? 255 : static_cast<unsigned char>(static_cast<int>(value));
}

// Unlike CSimpleEmitter::SimulateParticles, this applies neither wind nor roll. The iterator's
// particles must be SimpleParticle.
void MoveAndAgeParticles(CParticleSimulateIterator* iterator)
{
	const float dt = iterator->GetTimeDelta();
	for (Particle* particle = iterator->GetFirst(); particle; particle = iterator->GetNext())
	{
		SimpleParticle* p = static_cast<SimpleParticle*>(particle);
		p->m_Pos += p->m_vecVelocity * dt;
		p->m_flLifetime += dt;
		if (p->m_flLifetime >= p->m_flDieTime)
			iterator->RemoveParticle(p);
	}
}

// --- the base ----------------------------------------------------------------------------

CParticleEffect::CParticleEffect(const char* debugName) : m_pDebugName(debugName)
{
	g_ParticleMgr.AddEffect(&m_ParticleEffect, this);
}

// Whoever destroys an effect directly takes it out of the manager first; it is
// no longer one the manager may delete.
CParticleEffect::~CParticleEffect()
{
	// With the flag clear, a NotifyRemove arriving during RemoveEffect returns at once instead of
	// deleting the object a second time.
	m_Flags &= ~FLAG_DYNAMICALLY_ALLOCATED;
	if (CParticleMgr* mgr = m_ParticleEffect.GetParticleMgr())
		mgr->RemoveEffect(&m_ParticleEffect);
}

void CParticleEffect::Release()
{
	// If particles are still alive when the count reaches 0, nothing more happens here;
	// NotifyDestroyParticle marks the effect once they are gone.
	--m_RefCount;
	if (m_RefCount != 0 || !IsDynamicallyAllocated())
		return;
	// The manager let it go while it was held: the last holder ends it.
	if (m_Flags & FLAG_LEFT_MANAGER)
		delete this;
	else if (m_ParticleEffect.GetNumActiveParticles() == 0)
		m_ParticleEffect.SetFlag(EFFECT_REMOVE_PENDING, true);
}

void CParticleEffect::SetDynamicallyAllocated(bool on)
{
	if (on)
		m_Flags |= FLAG_DYNAMICALLY_ALLOCATED;
	else
		m_Flags &= ~FLAG_DYNAMICALLY_ALLOCATED;
}

void CParticleEffect::SetSortOrigin(const Vector& origin)
{
	// With automatic bounds, an origin the box cannot be enlarged to contain is ignored and the
	// earlier one stays.
	if (m_ParticleEffect.HasFlag(EFFECT_AUTO_BOUNDS))
	{
		if (m_ParticleEffect.EnlargeBBoxToContain(origin))
			m_vSortOrigin = origin;
	}
	else
		m_vSortOrigin = origin;
}

// An effect someone still holds outlives its removal (a clear of every effect
// may come while entities keep theirs): it drops its particles and goes when
// its last reference does.
void CParticleEffect::NotifyRemove()
{
	if (!IsDynamicallyAllocated())
		return;
	if (m_RefCount == 0)
	{
		delete this;
		return;
	}
	// Tells Release to delete the object itself, since the manager no longer holds it and a
	// pending-removal mark would go unanswered.
	m_Flags |= FLAG_LEFT_MANAGER;
	m_ParticleEffect.RemoveAllParticles();
}

void CParticleEffect::NotifyDestroyParticle(Particle*)
{
	// The effect is marked rather than deleted, so it stays valid for the caller still destroying
	// particles.
	if (m_ParticleEffect.GetNumActiveParticles() == 0 && m_RefCount == 0 && IsDynamicallyAllocated())
		m_ParticleEffect.SetFlag(EFFECT_REMOVE_PENDING, true);
}

// --- the simple emitter ------------------------------------------------------------------

CSmartPtr<CSimpleEmitter> CSimpleEmitter::Create(const char* debugName)
{
	CSimpleEmitter* emitter = new CSimpleEmitter(debugName);
	emitter->SetDynamicallyAllocated(true);
	// The conversion to CSmartPtr takes the first reference. A caller that drops the result
	// without adding particles thereby marks the emitter for removal.
	return emitter;
}

Particle* CSimpleEmitter::AddParticle(int sizeInBytes, PMaterialHandle material, const Vector& origin)
{
	// The size must cover the struct the caller casts the result to.
	Particle* particle = m_ParticleEffect.AddParticle(sizeInBytes, material);
	if (particle)
		particle->m_Pos = origin;
	return particle;
}

SimpleParticle* CSimpleEmitter::AddSimpleParticle(PMaterialHandle material, const Vector& origin, float dieTime,
												   unsigned char size)
{
	SimpleParticle* p = static_cast<SimpleParticle*>(AddParticle(sizeof(SimpleParticle), material, origin));
	if (!p)
		return nullptr;
	p->m_vecVelocity = Vector(0.0f, 0.0f, 0.0f);
	p->m_flRoll = 0.0f;
	p->m_flRollDelta = 0.0f;
	p->m_flDieTime = dieTime;
	p->m_flLifetime = 0.0f;
	// Particles start black, opaque and of constant size; callers set whatever should differ.
	p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = 0;
	p->m_uchStartAlpha = p->m_uchEndAlpha = 255;
	p->m_uchStartSize = p->m_uchEndSize = size;
	p->m_iFlags = 0;
	return p;
}

float CSimpleEmitter::UpdateAlpha(const SimpleParticle* p)
{
	const float start = p->m_uchStartAlpha / 255.0f, end = p->m_uchEndAlpha / 255.0f;
	// Linear in age, on a 0..1 scale: from 255 to 0, one second into a four-second life gives
	// 0.75. The die time must not be 0.
	return start + (p->m_flLifetime / p->m_flDieTime) * (end - start);
}

float CSimpleEmitter::UpdateScale(const SimpleParticle* p)
{
	// The byte sizes are subtracted as ints, so shrinking works too: 30 to 10 is 20 at half-life.
	return p->m_uchStartSize + (p->m_flLifetime / p->m_flDieTime) * (p->m_uchEndSize - p->m_uchStartSize);
}

float CSimpleEmitter::UpdateRoll(SimpleParticle* p, float timeDelta)
{
	p->m_flRoll += timeDelta * p->m_flRollDelta;
	return p->m_flRoll;
}

void CSimpleEmitter::UpdateVelocity(SimpleParticle* p, float timeDelta)
{
	if (!(p->m_iFlags & SIMPLE_PARTICLE_FLAG_WINDBLOWN))
		return;
	Vector wind;
	GetCurrentWindVelocity(Helper_GetTime(), wind);
	// Speed changes by at most 50 units per second each second. With a time step of 0.1 the step
	// is 5: from rest, a wind of 20 gives 5, a wind of 3 gives 3. Only x and y are affected.
	const float step = timeDelta * 50.0f;
	for (int axis = 0; axis < 2; ++axis)
	{
		float& v = p->m_vecVelocity[axis];
		// Towards the wind, never past it.
		if (v < wind[axis])
			v = v + step > wind[axis] ? wind[axis] : v + step;
		else if (v > wind[axis])
			v = v - step < wind[axis] ? wind[axis] : v - step;
	}
}

Vector CSimpleEmitter::UpdateColor(const SimpleParticle* p)
{
	return Vector(p->m_uchColor[0] / 255.0f, p->m_uchColor[1] / 255.0f, p->m_uchColor[2] / 255.0f);
}

void CSimpleEmitter::SimulateParticles(CParticleSimulateIterator* iterator)
{
	const float dt = iterator->GetTimeDelta();
	for (Particle* particle = iterator->GetFirst(); particle; particle = iterator->GetNext())
	{
		SimpleParticle* p = static_cast<SimpleParticle*>(particle);
		// Velocity comes before the move so that a change counts in this same step, and roll comes
		// after ageing so that an override sees the new age.
		UpdateVelocity(p, dt);
		p->m_Pos += p->m_vecVelocity * dt;
		p->m_flLifetime += dt;
		UpdateRoll(p, dt);
		if (p->m_flLifetime >= p->m_flDieTime)
			iterator->RemoveParticle(p);
	}
}

void CSimpleEmitter::RenderParticles(CParticleRenderIterator* iterator)
{
	const VMatrix& modelView = g_ParticleMgr.m_mModelView;
	for (const Particle* particle = iterator->GetFirst(); particle;)
	{
		const SimpleParticle* p = static_cast<const SimpleParticle*>(particle);
		Vector view;
		TransformParticle(modelView, p->m_Pos, view);
		const float sortKey = ParticleSortKey(view.z);
		// The near-clip fade multiplies the particle's own alpha. The roll is read as stored, not
		// advanced, so drawing a particle more than once does not spin it faster.
		const float fade = GetAlphaDistanceFade(view, m_flNearClipMin, m_flNearClipMax);
		RenderParticle_ColorSizeAngle(iterator->GetParticleDraw(), view, UpdateColor(p), UpdateAlpha(p) * fade,
									  UpdateScale(p), p->m_flRoll);
		particle = iterator->GetNext(sortKey);
	}
}

// --- the local-space emitter -------------------------------------------------------------

CSmartPtr<CLocalSpaceEmitter> CLocalSpaceEmitter::Create(const char* debugName, const CHandleBase& entity,
														 int attachment, int flags)
{
	CLocalSpaceEmitter* emitter = new CLocalSpaceEmitter(debugName);
	emitter->SetDynamicallyAllocated(true);
	emitter->m_hEntity = entity;
	emitter->m_nAttachment = attachment;
	emitter->m_fFlags = flags;
	// Has to follow the assignments above, which it reads; it gives the emitter a transform before
	// its first Update.
	emitter->UpdateTransform();
	return emitter;
}

void CLocalSpaceEmitter::Update(float) { UpdateTransform(); }

void CLocalSpaceEmitter::UpdateTransform()
{
	// If the entity or its attachment cannot be found, the last transform and sort origin stay in
	// force.
	C_BaseEntity* entity = ClientEntityList().GetBaseEntityFromHandle(m_hEntity);
	Vector origin;
	QAngle angles;
	if (entity && entity->GetAttachment(m_nAttachment, origin, angles))
	{
		Matrix3x4 transform;
		AnglesToMatrixWithPosition(angles, origin, transform);
		m_ParticleEffect.SetLocalSpaceTransform(transform);
		SetSortOrigin(origin);
	}
	// This emitter takes its particles to world space itself.
	m_ParticleEffect.SetFlag(EFFECT_LOCAL_TRANSFORM_IN_VIEW, false);
}

void CLocalSpaceEmitter::RenderParticles(CParticleRenderIterator* iterator)
{
	const VMatrix& local = m_ParticleEffect.GetLocalSpaceTransform();
	const VMatrix& modelView = g_ParticleMgr.m_mModelView;
	for (const Particle* particle = iterator->GetFirst(); particle;)
	{
		const SimpleParticle* p = static_cast<const SimpleParticle*>(particle);
		Vector world, view;
		// Positions are relative to the attachment, so particles already emitted move along with
		// it.
		TransformParticle(local, p->m_Pos, world);
		// The view model is drawn with a field of view of its own: its flash goes where it shows.
		if (m_fFlags & LOCALSPACE_VIEWMODEL)
			ConvertViewModelAttachment(world, false);
		TransformParticle(modelView, world, view);
		const float sortKey = ParticleSortKey(view.z);
		const float fade = GetAlphaDistanceFade(view, m_flNearClipMin, m_flNearClipMax);
		RenderParticle_ColorSizeAngle(iterator->GetParticleDraw(), view, UpdateColor(p), UpdateAlpha(p) * fade,
									  UpdateScale(p), p->m_flRoll);
		particle = iterator->GetNext(sortKey);
	}
}

void DampenParticleVelocity(SimpleParticle* p, float timeDelta, float rate, float floorSpeed,
							ParticleDampingCache& cache)
{
	// The cache is keyed by the time step alone, so callers with different rates need separate
	// caches. Its initial -1 forces a calculation on first use. Rate 1 with a step of 0.25 gives a
	// factor of 0.1.
	if (timeDelta != cache.m_flLastDt)
	{
		cache.m_flFactor = std::pow(0.0001f, rate * timeDelta);
		cache.m_flLastDt = timeDelta;
	}
	const Vector undamped = p->m_vecVelocity;
	p->m_vecVelocity *= cache.m_flFactor;
	// With a floor of 10, a speed of 50 damped to 5 is set to 10, and a slower particle is raised
	// to 10 as well. One at rest has no direction and stays at rest.
	if (floorSpeed > 0.0f && p->m_vecVelocity.LengthSqr() < floorSpeed * floorSpeed)
	{
		const float length = undamped.Length();
		p->m_vecVelocity = length > 0.0f ? undamped * (floorSpeed / length) : undamped;
	}
}

float SpinDownParticleRoll(SimpleParticle* p, float timeDelta, float slowing, float floorRate)
{
	// The roll advances at the old rate before that rate is slowed: rate 2, slowing 1 and a step
	// of 0.1 add 0.2 and leave 1.8.
	p->m_flRoll += p->m_flRollDelta * timeDelta;
	p->m_flRollDelta *= 1.0f - slowing * timeDelta;
	// A rate of exactly 0 counts as positive, so with a floor above 0 a still particle begins to
	// spin.
	if (std::fabs(p->m_flRollDelta) < floorRate)
		p->m_flRollDelta = p->m_flRollDelta < 0.0f ? -floorRate : floorRate;
	return p->m_flRoll;
}
