/*
 * Runs a smoke explosion as a client particle effect. Creation of the entity triggers Start, which
 * gathers nearby world faces, spends up to seventy passes placing particles on them, and fills the
 * remainder around the centre. Each particle begins with a negative lifetime, and simulation
 * counts it up through zero before it moves. Rendering reads the same lifetime for visibility,
 * colour and alpha, so the three stages must agree on its meaning.
 */
#include "client/gameplay/c_ar2explosion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "brodel1/math/mathlib.h"
#include "brodel1/math/vmatrix.h"
#include "client/effects/particles_simple.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/ragdoll_retirement.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/engine_client.h"

namespace
{
constexpr int kParticles = 70;
constexpr float kRadius = 240.0f;
constexpr int kMaxSurfaces = 128;

float Unit() { return static_cast<float>(UTIL_Rand()) / 32767.0f; }

// Components 2 x draw - 1, normalised.
Vector RandomDirection()
{
	Vector v{2.0f * Unit() - 1.0f, 2.0f * Unit() - 1.0f, 2.0f * Unit() - 1.0f}; // drawn x, y, z in turn
	NormalizeVector(v);
	return v;
}
} // namespace

EXTERN_RECV_TABLE(DT_BaseParticleEntity);
QV_CLIENT_CLASS_IMPL(C_AR2Explosion, DT_AR2Explosion, AR2Explosion);
// The material name is received into the fixed 255-byte member; Start replaces it with a default
// if it is empty.
RECV_TABLE_BEGIN(C_AR2Explosion, DT_AR2Explosion)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseParticleEntity)),
	RecvPropString(RECV_MEMBER_TABLE(m_szMaterialName), static_cast<int>(sizeof(C_AR2Explosion::m_szMaterialName))),
	RECV_TABLE_END()

		int AR2SegmentSurfaceHits(const Vector& a, const Vector& b, const WorldSurfaceInfo* surfaces, int surfaceCount,
								  Vector* hits, int* hitSurfaces, int maxHits)
{
	int count = 0;
	for (int s = 0; s < surfaceCount && count < maxHits; ++s)
	{
		const WorldSurfaceInfo& surface = surfaces[s];
		const float da = DotProduct(surface.normal, a) - surface.dist;
		const float db = DotProduct(surface.normal, b) - surface.dist;
		// Skips a segment with both ends on the same side. An end exactly on the plane counts as
		// behind it. Past this test da and db differ, so the division below cannot be by zero.
		if ((da > 0.0f) == (db > 0.0f))
			continue;
		// With da 30 and db -10 the fraction is 30 / 40, so the hit lies three quarters of the way
		// from a to b.
		const Vector x = a + (b - a) * (da / (da - db));
		bool inside = true;
		const int n = std::min(std::max(surface.numVerts, 0), 16);
		for (int i = 0; i < n && inside; ++i)
		{
			const Vector& v0 = surface.verts[i];
			// The modulo joins the last vertex back to the first, closing the outline.
			const Vector& v1 = surface.verts[(i + 1) % n];
			Vector m = CrossProduct(surface.normal, v0 - v1);
			NormalizeVector(m);
			// The point must be on the inner side of each edge's plane, which depends on the
			// vertices' winding relative to the normal. A point on the edge itself counts as
			// inside.
			inside = DotProduct(m, x) - DotProduct(m, v0) >= 0.0f;
		}
		if (!inside)
			continue;
		hits[count] = x;
		hitSurfaces[count] = s;
		++count;
	}
	return count;
}

// Rises linearly to 0.5 at 0.25 seconds, then falls. For a die time of 4, lifetime 0.125 gives
// 0.25, and lifetime 4 gives about 0.03, so a little is left when the particle is removed.
float AR2ExplosionAlpha(float lifetime, float dieTime)
{
	const float f = (lifetime - 0.25f) / dieTime;
	return 0.5f * (lifetime < 0.25f ? 4.0f * lifetime : 1.0f - f);
}

void C_AR2Explosion::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseParticleEntity::OnDataChanged(updateType);
	// Later updates must not start the effect again, or another set of particles would be added.
	if (updateType == UPDATE_KIND_CREATED)
		Start(&g_ParticleMgr, nullptr);
}

void C_AR2Explosion::Start(CParticleMgr* particleMgr, IPrototypeArgAccess*)
{
	m_pParticleMgr = particleMgr;
	if (!particleMgr || !particleMgr->AddEffect(&m_ParticleEffect, this))
		return;
	if (!m_szMaterialName[0])
		strcpy(m_szMaterialName, "particle/particle_noisesphere");
	// The material is looked up through the effect binding, so this has to follow a successful
	// AddEffect.
	m_MaterialHandle = m_ParticleEffect.FindOrAddMaterial(m_szMaterialName);

	const Vector origin = GetAbsOrigin();
	WorldSurfaceInfo surfaces[kMaxSurfaces];
	int surfaceCount = 0;
	// Without an engine or entity 0 the face count stays 0, and all the particles take the outward
	// path below.
	if (engine && ClientEntityList().GetBaseEntity(0))
		surfaceCount =
			std::min(engine->GetIntersectingSurfaces(origin, kRadius, true, surfaces, kMaxSurfaces), kMaxSurfaces);

	// A particle's roll, spin and life are drawn only once the binding has given it.
	auto newParticle = [&](const Vector& at, const Vector& velocity, float distance) -> AR2ExplosionParticle*
	{
		auto* p = static_cast<AR2ExplosionParticle*>(
			m_ParticleEffect.AddParticle(static_cast<int>(sizeof(AR2ExplosionParticle)), m_MaterialHandle));
		if (!p)
			return nullptr;
		p->m_Pos = p->m_StartPos = at;
		p->m_flSize = 8.0f;
		p->m_Velocity = velocity;
		p->m_flLifetime = -(0.1f + 0.00007673714f * distance); // farther ones appear later
		return p;
	};

	m_nSurfaceParticles = 0;
	if (surfaceCount > 0)
	{
		for (int pass = 0; pass < kParticles; ++pass)
		{
			// Up to three random chords are tried per pass. A pass that finds no face or gets no
			// particle leaves its share to the second loop.
			for (int attempt = 0; attempt < 3; ++attempt)
			{
				const Vector a = RandomDirection() * kRadius + origin;
				const Vector b = RandomDirection() * kRadius + origin;
				Vector hits[4];
				int hitSurfaces[4];
				const int k = AR2SegmentSurfaceHits(a, b, surfaces, surfaceCount, hits, hitSurfaces, 4);
				if (k == 0)
					continue;
				const int chosen = UTIL_Rand() % k;
				const Vector& n = surfaces[hitSurfaces[chosen]].normal;
				Vector t = hits[chosen] - origin;
				// Both chord ends lie on the sphere, so a hit is within the radius; the clamp
				// absorbs rounding and keeps the falloff from going below 0.
				const float distance = std::min(t.Length(), kRadius);
				NormalizeVector(t);
				// Mirrors the outward direction about the face. At distance 120 the falloff is
				// 0.5, giving a speed of 2500; at the full radius it is 0.
				const Vector reflected = t - n * (2.0f * DotProduct(t, n));
				const float falloff = 1.0f - distance / kRadius;
				AR2ExplosionParticle* p = newParticle(hits[chosen], reflected * (10000.0f * falloff * falloff), distance);
				if (!p)
					continue;
				p->m_flRoll = 2.0f * static_cast<float>(M_PI) * Unit();
				p->m_flRollSpeed = 0.4f * (2.0f * Unit() - 1.0f);
				p->m_flDieTime = Helper_RandomFloat(0.0f, 6.0f) + 4.0f;
				++m_nSurfaceParticles;
				break;
			}
		}
	}
	for (int i = m_nSurfaceParticles; i < kParticles; ++i)
	{
		const Vector u = RandomDirection();
		const float distance = std::min(60.0f + Helper_RandomFloat(0.0f, 60.0f), kRadius);
		// Distance runs from 60 to 120 here, so speed runs from 2500 down to 0, although every
		// particle starts 60 from the centre.
		const float falloff = 1.0f - distance / 120.0f;
		AR2ExplosionParticle* p = newParticle(origin + u * 60.0f, u * (10000.0f * falloff * falloff), distance);
		if (!p)
			continue;
		p->m_flRoll = 2.0f * static_cast<float>(M_PI) * Unit();
		p->m_flRollSpeed = 4.0f * (2.0f * Unit() - 1.0f);
		p->m_flDieTime = (Helper_RandomFloat(0.0f, 6.0f) + 4.0f) * 0.5f;
	}
}

void C_AR2Explosion::SimulateParticles(CParticleSimulateIterator* iterator)
{
	const float frameTime = iterator->GetTimeDelta();
	// A long frame advances age and motion by at most 0.05 seconds, which bounds the jump; roll
	// uses the full frame time.
	const float dt = std::min(frameTime, 0.05f);
	for (Particle* particle = iterator->GetFirst(); particle; particle = iterator->GetNext())
	{
		auto* p = static_cast<AR2ExplosionParticle*>(particle);
		p->m_flLifetime += dt;
		if (p->m_flLifetime > p->m_flDieTime)
		{
			iterator->RemoveParticle(p);
			continue;
		}
		p->m_flRoll += p->m_flRollSpeed * frameTime;
		if (p->m_flLifetime < 0.0f)
			continue;
		const float speed = p->m_Velocity.Length();
		p->m_Pos += p->m_Velocity * dt;
		// The puff grows by the distance it travels. At speed 2500 and dt 0.02 the step is 50, so
		// size 8 becomes 58 and the drag below cuts the speed to about 96.
		p->m_flSize += dt * speed;
		const float step = dt * speed;
		p->m_Velocity *= 100.0f / (step * step + 100.0f);
		// Spin decays to 0.3 of itself per second until its magnitude is 0.2 or less, then stays
		// constant.
		if (std::fabs(p->m_flRollSpeed) > 0.2f)
			p->m_flRollSpeed *= std::pow(0.3f, dt);
	}
}

void C_AR2Explosion::RenderParticles(CParticleRenderIterator* iterator)
{
	const VMatrix& modelView = g_ParticleMgr.m_mModelView;
	for (const Particle* particle = iterator->GetFirst(); particle;)
	{
		const auto* p = static_cast<const AR2ExplosionParticle*>(particle);
		Vector view;
		TransformParticle(modelView, p->m_Pos, view);
		// Computed for waiting particles too, because the iterator needs a sort key to move on.
		const float sortKey = ParticleSortKey(view.z);
		if (p->m_flLifetime >= 0.0f)
		{
			const float f = (p->m_flLifetime - 0.25f) / p->m_flDieTime;
			const Vector colour = Vector(0.75f, 0.75f, 0.7f) * f + Vector(0.35f, 0.345f, 0.33f) * (1.0f - f);
			const float alpha =
				AR2ExplosionAlpha(p->m_flLifetime, p->m_flDieTime) * GetAlphaDistanceFade(view, 50.0f, 150.0f);
			RenderParticle_ColorSizeAngle(iterator->GetParticleDraw(), view, colour, alpha, p->m_flSize, p->m_flRoll);
		}
		particle = iterator->GetNext(sortKey);
	}
}
