/*
 * Moves and draws particles as flat quads that lie in world space instead of turning to the
 * camera. AddParticle3D hands out a record with working defaults, the simulation pass ages, spins
 * and moves it through the collision object, and the render pass chooses its front or back colour
 * and writes four vertices. Positions stay in world units throughout, which is why Create clears
 * the view-space flag on the binding.
 */
#include "client/effects/particles_3d.h"

#include <cmath>

#include "brodel1/math/collision.h"
#include "client/effects/meshbuilder.h"
#include "client/view/viewrender_state.h"

namespace
{
// Into 0..360 in steps of 360/65536, as angles are kept.
float WrapAngle(float degrees)
{
	// The mask also wraps negative angles: -90 becomes step -16384, masked to 49152, which is 270
	// degrees.
	const int steps = static_cast<int>(degrees * (65536.0f / 360.0f)) & 65535;
	return (360.0f / 65536.0f) * static_cast<float>(steps);
}

QAngle ToQAngle(const Vector& angles) { return QAngle(angles.x, angles.y, angles.z); }
} // namespace

void SettleParticleAngles(Vector& angles)
{
	float pitch = WrapAngle(angles.x);
	if (pitch < 180.0f)
	{
		if (std::fabs(pitch - 90.0f) > 0.5f)
			pitch = pitch * 0.5f + 46.0f;
	}
	else if (std::fabs(pitch - 270.0f) > 0.5f)
		pitch = pitch * 0.5f + 135.0f;
	angles.x = pitch;
	const float yaw = WrapAngle(angles.y);
	angles.y = std::fabs(yaw) > 0.5f ? angles.z * 0.5f : yaw;
}

CSmartPtr<CSimple3DEmitter> CSimple3DEmitter::Create(const char* debugName)
{
	CSimple3DEmitter* emitter = new CSimple3DEmitter(debugName);
	emitter->SetDynamicallyAllocated(true);
	emitter->GetBinding().SetFlag(EFFECT_DRAW_IN_VIEW_SPACE, false);
	return emitter;
}

// Null when the manager refuses the block. The defaults hold until the caller overwrites them; one
// second of life already draws at alpha 0.5.
Particle3D* CSimple3DEmitter::AddParticle3D(PMaterialHandle material, const Vector& origin)
{
	Particle3D* p = static_cast<Particle3D*>(AddParticle(sizeof(Particle3D), material, origin));
	if (!p)
		return nullptr;
	p->m_vecVelocity = Vector(0, 0, 0);
	p->m_vAngles = Vector(0, 0, 0);
	p->m_flAngSpeed = 0.0f;
	p->m_flLifeRemaining = 1.0f;
	for (int i = 0; i < 3; ++i)
		p->m_uchFrontColor[i] = p->m_uchBackColor[i] = 255;
	p->m_uchSize = 1;
	return p;
}

void CSimple3DEmitter::SimulateParticles(CParticleSimulateIterator* iterator)
{
	const float dt = iterator->GetTimeDelta();
	for (Particle* particle = iterator->GetFirst(); particle; particle = iterator->GetNext())
	{
		Particle3D* p = static_cast<Particle3D*>(particle);
		p->m_flLifeRemaining -= dt;
		if (p->m_flLifeRemaining < 0.0f)
		{
			// The record goes back to the pool here, so the rest of the step must not touch it.
			iterator->RemoveParticle(p);
			continue;
		}
		p->m_vAngles += Vector(1, 1, 1) * (dt * p->m_flAngSpeed);
		TraceResult trace;
		// The spin goes in by pointer because the collision may change it; the test below reads
		// the value after the move.
		const bool hit = m_ParticleCollision.MoveParticle(p->m_Pos, p->m_vecVelocity, &p->m_flAngSpeed, dt, &trace);
		if (p->m_flAngSpeed == 0.0f || hit)
			SettleParticleAngles(p->m_vAngles);
	}
}

void CSimple3DEmitter::RenderParticles(CParticleRenderIterator* iterator)
{
	const Vector& viewOrigin = CurrentViewOrigin();
	const Vector& viewForward = CurrentViewForward();
	for (const Particle* particle = iterator->GetFirst(); particle;)
	{
		const Particle3D* p = static_cast<const Particle3D*>(particle);
		// The key is minus the depth: 100 units ahead gives -100, so the farthest particle has the
		// smallest key, the order SortParticles expects.
		const float key = DotProduct(viewOrigin - p->m_Pos, viewForward);
		Vector forward;
		AnglesToForward(ToQAngle(p->m_vAngles), forward);
		const bool facing = DotProduct(forward, p->m_Pos - viewOrigin) <= 0.0f;
		// Full alpha until two seconds remain, then a linear fade: 0.5 s left gives 0.25.
		const float alpha = p->m_flLifeRemaining >= 2.0f ? 1.0f : p->m_flLifeRemaining * 0.5f;
		RenderParticle3D(iterator->GetParticleDraw(), p->m_Pos, facing ? p->m_uchFrontColor : p->m_uchBackColor,
						 alpha, p->m_uchSize, p->m_vAngles);
		particle = iterator->GetNext(ParticleSortKey(key, false));
	}
}

void RenderParticle3D(ParticleDraw* draw, const Vector& position, const unsigned char* colour, float alpha,
					  float size, const Vector& angles)
{
	if (alpha < 0.001f || !draw->m_pMeshBuilder)
		return;
	// A full channel becomes 254.9 and rounds to 255.
	auto byte = [](float v) { return static_cast<unsigned char>(std::lround(v)); };
	const unsigned char r = byte(colour[0] / 255.0f * 254.9f), g = byte(colour[1] / 255.0f * 254.9f),
						b = byte(colour[2] / 255.0f * 254.9f), a = byte(alpha * 254.9f);
	Vector forward, right, up;
	AnglesToVectors(ToQAngle(angles), &forward, &right, &up);
	const PMaterialRecord* t = draw->m_pSubTexture;
	const float uMin = t ? t->m_flUMin : 0.0f, uMax = t ? t->m_flUMax : 1.0f;
	const float vMin = t ? t->m_flVMin : 0.0f, vMax = t ? t->m_flVMax : 1.0f;
	// The position is a corner of the quad, not its centre, so a spinning piece swings around it.
	const Vector corners[4] = {position, position + right * size, position + right * size + up * size,
							   position + up * size};
	const float uv[4][2] = {{uMin, vMax}, {uMin, vMin}, {uMax, vMin}, {uMax, vMax}};
	CMeshBuilder& mesh = *draw->m_pMeshBuilder;
	for (int i = 0; i < 4; ++i)
	{
		mesh.Position3f(corners[i].x, corners[i].y, corners[i].z);
		mesh.Color4ub(r, g, b, a);
		mesh.TexCoord2f(0, uv[i][0], uv[i][1]);
		mesh.Normal3fv(&forward.x);
		mesh.AdvanceVertex();
	}
}
