/*
 * Draws a textured beam curved by a control point, and runs a fireball effect made of particles.
 * The beam keeps no state between frames: bounds and drawing are worked out from its networked
 * points. The fireball starts when its entity is created; Update then moves the emitters and
 * spawns particles, SimulateParticles ages and moves them, and RenderParticles draws them with the
 * glow that Update last stored.
 */
#include "client/effects/c_energy_effects.h"

#include <algorithm>
#include <cmath>

#include "client/effects/beamdraw.h"
#include "client/effects/particles_simple.h"
#include "client/effects/fx_sparks.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/modelinfo.h"

EXTERN_RECV_TABLE(DT_BaseEntity);
EXTERN_RECV_TABLE(DT_BaseParticleEntity);

QV_CLIENT_CLASS_IMPL(C_QuadraticBeam, DT_QuadraticBeam, CEnvQuadraticBeam);
RECV_TABLE_BEGIN(C_QuadraticBeam, DT_QuadraticBeam)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
	RecvPropVector(RECV_MEMBER(m_targetPosition)), RecvPropVector(RECV_MEMBER(m_controlPosition)),
	RecvPropFloat(RECV_MEMBER(m_scrollRate)), RecvPropFloat(RECV_MEMBER(m_flWidth)),
RECV_TABLE_END()

void C_QuadraticBeam::GetRenderBounds(Vector& mins, Vector& maxs)
{
	const Vector& origin = GetRenderOrigin();
	mins = maxs = origin;
	for (const Vector* p : {&m_targetPosition, &m_controlPosition})
	{
		for (int axis = 0; axis < 3; ++axis)
		{
			mins[axis] = std::min(mins[axis], (*p)[axis]);
			maxs[axis] = std::max(maxs[axis], (*p)[axis]);
		}
	}
	// The box is gathered in world space and then made relative. With an origin x of 10, a control
	// x of 5 and a target x of 30, the result runs from -5 to 20.
	mins -= origin;
	maxs -= origin;
}

int C_QuadraticBeam::DrawModel(int)
{
	if (!SetupSpriteMaterial(GetModel(), 0.0f, m_nRenderMode))
		return 1;
	const color32& c = GetRenderColor();
	const Vector colour(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f);
	// Without engine globals the time is 0, so the texture stands still at its start.
	const float now = g_engineGlobals ? g_engineGlobals->curtime : 0.0f;
	DrawBeamQuadratic(GetRenderOrigin(), m_controlPosition, m_targetPosition, m_flWidth, colour, m_scrollRate * now);
	return 1;
}

// --- the movie explosion ----------------------------------------------------------------------------

namespace
{
constexpr float kPi = 3.14159265358979f;

// Particles are allocated with this type's size and cast back to it, so the simulate and render
// loops rely on this effect adding no other kind.
struct FireballParticle : public Particle
{
	Vector m_Velocity;
	float m_Lifetime;
};
} // namespace

QV_CLIENT_CLASS_IMPL(C_MovieExplosion, DT_MovieExplosion, MovieExplosion);
RECV_TABLE_BEGIN(C_MovieExplosion, DT_MovieExplosion)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseParticleEntity)),
RECV_TABLE_END()

void C_MovieExplosion::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseParticleEntity::OnDataChanged(updateType);
	if (updateType == UPDATE_KIND_CREATED)
		Start(&g_ParticleMgr, nullptr);
}

void C_MovieExplosion::Start(CParticleMgr* particleMgr, IPrototypeArgAccess*)
{
	// If the manager refuses the effect, m_pParticleMgr is left alone, and Update does nothing
	// while it is null.
	if (!particleMgr->AddEffect(&m_ParticleEffect, this))
		return;
	for (Emitter& e : m_Sources)
	{
		e.m_Velocity = FX_RandomVector(-1.0f, 1.0f) * 200.0f;
		e.m_Pos = GetAbsOrigin();
		e.m_flSpawnInterval = 1.0f / 15.0f;
		e.m_flSpawnTimer = 0.0f;
	}
	m_flElapsed = 0.0f;
	m_hBallMaterial = m_ParticleEffect.FindOrAddMaterial("particle/particle_sphere");
	m_pParticleMgr = particleMgr;
}

void C_MovieExplosion::Update(float dt)
{
	if (!m_pParticleMgr)
		return;
	m_flElapsed += dt;
	// Past the duration no more fireballs are spawned; those already in flight go on ageing in
	// SimulateParticles.
	if (m_flElapsed > kDuration)
		return;
	// Half a sine wave over three seconds: 0 at the start, 1 at 1.5 seconds and back to 0 at 3.
	m_flGlowAlpha = std::sin(m_flElapsed * kPi / 3.0f);
	for (Emitter& e : m_Sources)
	{
		e.m_Pos += e.m_Velocity * dt;
		e.m_Velocity *= 0.9f;
		// A non-positive interval would never let the timer run down.
		if (!(e.m_flSpawnInterval > 0.0f))
			continue;
		// Spends the frame in spawn intervals. With an interval of 1/15 and a timer of 0, a frame
		// of 0.1 spawns at once and again after 0.067, leaving 0.033; the timer then ends at
		// 0.033, the wait still due next frame.
		float t = dt;
		while (t >= e.m_flSpawnTimer)
		{
			t -= e.m_flSpawnTimer;
			e.m_flSpawnTimer = e.m_flSpawnInterval;
			++m_nEmitted;
			auto* p = static_cast<FireballParticle*>(m_ParticleEffect.AddParticle(sizeof(FireballParticle), m_hBallMaterial));
			if (!p)
				continue;
			p->m_Pos = e.m_Pos;
			p->m_Velocity = FX_RandomVector(-20.0f, 20.0f) + e.m_Velocity * 0.2f;
			p->m_Lifetime = 0.0f;
		}
		e.m_flSpawnTimer -= t;
	}
}

void C_MovieExplosion::SimulateParticles(CParticleSimulateIterator* iterator)
{
	const float dt = iterator->GetTimeDelta();
	for (Particle* particle = iterator->GetFirst(); particle; particle = iterator->GetNext())
	{
		auto* p = static_cast<FireballParticle*>(particle);
		p->m_Lifetime += dt;
		if (p->m_Lifetime > 1.0f)
			iterator->RemoveParticle(p);
		else
			p->m_Pos += p->m_Velocity * dt;
	}
}

void C_MovieExplosion::RenderParticles(CParticleRenderIterator* iterator)
{
	// The step is at the end of the body because GetNext needs the depth key of the particle just
	// drawn.
	for (const Particle* particle = iterator->GetFirst(); particle;)
	{
		const auto* p = static_cast<const FireballParticle*>(particle);
		Vector view;
		TransformParticle(g_ParticleMgr.m_mModelView, p->m_Pos, view);
		// Brightness swells and dies over the particle's one-second life, peaking at 0.5, so a
		// particle is already dark when it is removed.
		const float x = std::sin(p->m_Lifetime * kPi);
		RenderParticle_ColorSize(iterator->GetParticleDraw(), view, Vector(x, x * 0.5f, 0.0f), x * m_flGlowAlpha,
								 10.0f);
		particle = iterator->GetNext(ParticleSortKey(view.z));
	}
}
