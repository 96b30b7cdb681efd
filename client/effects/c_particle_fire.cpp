/*
 * Grows and animates a fire from two networked vectors. Creation data triggers Start, which
 * registers the effect, and Update then runs a spread timer that has SpreadStep append to m_Nodes,
 * and a timer in each node that adds flame particles. SimulateParticles ages and moves the flames,
 * and RenderParticles works out colour and opacity from the age and ramp stored in each. Until
 * Start succeeds m_pParticleMgr is null and Update does nothing.
 */
#include "client/effects/c_particle_fire.h"

#include <cmath>

#include "brodel1/math/collision.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/ragdoll_retirement.h"
#include "platform/engine/enginetrace.h"
#include "shared/physics/contents.h"

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr float kNodeSpacing = 15.0f;
// Holds the first node 19 units off the surface. Over a floor at height 0, a downward diagonal
// step of 15 lands at 4, where the test corners at -11 and 19 straddle the floor, so the fire can
// take hold there.
constexpr float kFirstNodeOffset = 20.0f - 1.0f;
constexpr int kPlacementAttempts = 50;
constexpr float kFlameRise = 15.0f;
constexpr float kFlameHalfSize = 20.0f;
constexpr float kFlameLife = 2.0f;
constexpr int kSolidContents = 0x1;

// Bit 0 of the index gives the sign of x, bit 1 that of y and bit 2 that of z, so 7 - i points
// opposite to i. SpreadStep relies on this order.
const Vector kOctants[8] = {Vector(-1, -1, -1), Vector(1, -1, -1), Vector(-1, 1, -1), Vector(1, 1, -1),
							Vector(-1, -1, 1),	Vector(1, -1, 1),  Vector(-1, 1, 1),  Vector(1, 1, 1)};
const Vector kRamps[2][2] = {{Vector(1, 0, 0), Vector(1, 1, 0)}, {Vector(0.5f, 0.5f, 0), Vector(0, 0, 0)}};

float LibraryRange(float low, float high)
{
	return low + (high - low) * static_cast<float>(UTIL_Rand()) / 32767.0f;
}

bool Solid(const Vector& point) { return enginetrace && (enginetrace->GetPointContents(point, nullptr) & kSolidContents); }
} // namespace

// The two vectors alone, with no base entity's table.
QV_CLIENT_CLASS_IMPL(C_ParticleFire, DT_ParticleFire, CParticleFire);
RECV_TABLE_BEGIN(C_ParticleFire, DT_ParticleFire)
RecvPropVector(RECV_MEMBER(m_vOrigin)), RecvPropVector(RECV_MEMBER(m_vDirection)),
RECV_TABLE_END()

C_ParticleFire::C_ParticleFire() = default;

C_ParticleFire::~C_ParticleFire() = default;

void C_ParticleFire::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseParticleEntity::OnDataChanged(updateType);
	if (updateType == UPDATE_KIND_CREATED)
		Start(&g_ParticleMgr, nullptr);
}

void C_ParticleFire::Start(CParticleMgr* particleMgr, IPrototypeArgAccess*)
{
	if (!particleMgr->AddEffect(&m_ParticleEffect, this))
		return;
	m_pParticleMgr = particleMgr;
	m_hMaterial = m_ParticleEffect.FindOrAddMaterial("particle/particle_fire");
	m_nNodes = 0;
	m_flSpreadInterval = 1.0f / 15.0f;
	m_flSpreadTimer = 0.0f;
}

void C_ParticleFire::SpreadStep()
{
	if (m_nNodes >= MAX_FIRE_NODES)
		return;
	FireNode* added = nullptr;
	if (m_nNodes == 0)
	{
		if (!enginetrace)
			return;
		Ray ray;
		ray.Init(m_vOrigin, m_vOrigin + m_vDirection * 1000.0f);
		CTraceFilterSimple filter(this, 0);
		TraceResult trace;
		enginetrace->TraceRay(ray, HITS_SOLID_BRUSHONLY, &filter, &trace);
		// A miss leaves m_nNodes at 0, so the next step casts the ray again.
		if (!(trace.fraction < 1.0f))
			return;
		added = &m_Nodes[0];
		added->m_Pos = trace.endpos + trace.plane.normal * kFirstNodeOffset;
		added->m_OctantsTried = 0;
	}
	else
	{
		Vector candidate;
		int candidateOctant = -1;
		// The search does not stop at the first success: the last point to pass in the 50 attempts
		// wins. An octant is marked on its node once tested, chosen or not, and is not tested from
		// there again.
		for (int attempt = 0; attempt < kPlacementAttempts; ++attempt)
		{
			FireNode& from = m_Nodes[UTIL_Rand() % m_nNodes];
			const int octant = UTIL_Rand() % 8;
			if (from.m_OctantsTried & (1 << octant))
				continue;
			const Vector point = from.m_Pos + kOctants[octant] * kNodeSpacing;
			int solid = 0;
			for (const Vector& corner : kOctants)
				solid += Solid(point + corner * kNodeSpacing) ? 1 : 0;
			from.m_OctantsTried |= static_cast<unsigned char>(1 << octant);
			// All open is in the air, all solid inside the wall: only the boundary burns.
			if (solid != 0 && solid != 8)
			{
				candidate = point;
				candidateOctant = octant;
			}
		}
		if (candidateOctant < 0)
			return;
		added = &m_Nodes[m_nNodes];
		added->m_Pos = candidate;
		// Rules out the way back to the parent: a node reached through octant 1 (+x, -y, -z)
		// starts with octant 6 marked.
		added->m_OctantsTried = static_cast<unsigned char>(1 << (7 - candidateOctant));
	}
	added->m_flEmitInterval = 1.0f;
	added->m_flEmitTimer = 0.0f;
	++m_nNodes;
}

void C_ParticleFire::Update(float timeDelta)
{
	if (!m_pParticleMgr)
		return;
	// Spreading runs before emission, so a node added now already takes part in the loop below.
	if (m_nNodes < MAX_FIRE_NODES)
		RunEmissionTimer(timeDelta, m_flSpreadTimer, m_flSpreadInterval,
						 [this](float)
						 {
							 SpreadStep();
							 return true;
						 });
	for (int i = 0; i < m_nNodes; ++i)
	{
		FireNode& node = m_Nodes[i];
		RunEmissionTimer(timeDelta, node.m_flEmitTimer, node.m_flEmitInterval,
						 [&](float)
						 {
							 auto* p = static_cast<FireParticle*>(
								 m_ParticleEffect.AddParticle(sizeof(FireParticle), m_hMaterial));
							 if (!p)
								 return true;
							 p->m_StartPos = p->m_Pos = node.m_Pos;
							 // This is the whole displacement over the flame's life, not a
							 // velocity: 15 to 22.5 units up and up to 7.5 along x and y.
							 p->m_Direction = Vector{LibraryRange(0.0f, 7.5f), LibraryRange(0.0f, 7.5f),
													 LibraryRange(0.0f, 7.5f) + kFlameRise};
							 p->m_iRamp = static_cast<unsigned char>(UTIL_Rand() & 1);
							 p->m_Lifetime = 0.0f;
							 return true;
						 });
	}
}

float C_ParticleFire::RiseFraction(float age) { return 1.0f - (std::cos(age * kPi * 0.5f) + 1.0f) * 0.5f; }

float C_ParticleFire::FlameAlpha(float age) { return 1.0f - (std::cos(age * kPi) + 1.0f) * 0.5f; }

// Ramp 0 runs from red to yellow and gives (1, 0.5, 0) at one second; ramp 1 darkens to black. The
// mask keeps the index inside the table.
Vector C_ParticleFire::FlameColour(int ramp, float age)
{
	const Vector* r = kRamps[ramp & 1];
	return r[0] + (r[1] - r[0]) * RiseFraction(age);
}

void C_ParticleFire::SimulateParticles(CParticleSimulateIterator* iterator)
{
	const float dt = iterator->GetTimeDelta();
	for (Particle* particle = iterator->GetFirst(); particle; particle = iterator->GetNext())
	{
		auto* p = static_cast<FireParticle*>(particle);
		p->m_Lifetime += dt;
		// Removal has to come before the move: past two seconds both cosine curves turn back, so
		// the flame would sink and grow opaque again.
		if (p->m_Lifetime > kFlameLife)
		{
			iterator->RemoveParticle(p);
			continue;
		}
		p->m_Pos = p->m_StartPos + p->m_Direction * RiseFraction(p->m_Lifetime);
	}
}

void C_ParticleFire::RenderParticles(CParticleRenderIterator* iterator)
{
	for (const Particle* particle = iterator->GetFirst(); particle;)
	{
		const auto* p = static_cast<const FireParticle*>(particle);
		Vector view;
		TransformParticle(g_ParticleMgr.m_mModelView, p->m_Pos, view);
		RenderParticle_ColorSize(iterator->GetParticleDraw(), view, FlameColour(p->m_iRamp, p->m_Lifetime),
								 FlameAlpha(p->m_Lifetime), kFlameHalfSize);
		particle = iterator->GetNext(ParticleSortKey(view.z));
	}
}
