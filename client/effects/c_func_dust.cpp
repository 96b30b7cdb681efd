/*
 * Keeps a cloud of drifting motes inside a volume's solid shape and draws them faded by age and
 * distance. A server update sets the spawn interval and empties the timer; the per-frame think
 * then spends frame time on new motes, while a frozen volume gets all of its motes when it is
 * created. SpawnMote fills in each particle, and the effect object, which reads the volume's flags
 * and far distance through a back pointer, moves, ages and draws them. The material must be found
 * before the first mote is made.
 */
#include "client/effects/c_func_dust.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "client/effects/fx_sparks.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clienteffectprecachesystem.h"
#include "client/view/clientthinklist.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/enginetrace.h"
#include "shared/effects/env_wind_shared.h"

CLIENTEFFECT_GROUP(PrecacheFuncDust, "particle/sparkles")

EXTERN_RECV_TABLE(DT_CollisionProperty);

QV_CLIENT_CLASS_IMPL(C_Func_Dust, DT_Func_Dust, CFunc_Dust);
// The colour arrives as one integer that its proxy turns into a color32. Lifetimes, speed and far
// distance are whole numbers and become floats where they are used.
RECV_TABLE_BEGIN(C_Func_Dust, DT_Func_Dust)
RecvPropInt(RECV_MEMBER(m_Color), 0, RecvProxy_IntToColor32), RecvPropInt(RECV_MEMBER(m_SpawnRate)),
	RecvPropFloat(RECV_MEMBER(m_flSizeMin)), RecvPropFloat(RECV_MEMBER(m_flSizeMax)),
	RecvPropInt(RECV_MEMBER(m_LifetimeMin)), RecvPropInt(RECV_MEMBER(m_LifetimeMax)),
	RecvPropInt(RECV_MEMBER(m_DustFlags)), RecvPropInt(RECV_MEMBER(m_SpeedMax)), RecvPropInt(RECV_MEMBER(m_DistMax)),
	RecvPropInt(RECV_MEMBER(m_nModelIndex)),
	RecvPropDataTable(RECV_MEMBER_TABLE(m_Collision), 0, &REFERENCE_RECV_TABLE(DT_CollisionProperty)),
RECV_TABLE_END()

namespace
{
constexpr float kTwoPi = 6.28318530718f;
constexpr int kContentsSolid = 0x1;
} // namespace

// The effect is a member of the volume, so the pointer it gets here lasts as long as the effect
// does.
C_Func_Dust::C_Func_Dust() { m_Effect.m_pDust = this; }

void C_Func_Dust::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	if (updateType == UPDATE_KIND_CREATED)
	{
		m_hMaterial = m_Effect.GetBinding().FindOrAddMaterial("particle/sparkles");
		m_Effect.SetSortOrigin(WorldSpaceCenter());
		SetNextClientThink(CLIENT_THINK_ALWAYS);
		// Frozen motes are made only on creation: ClientThink returns early for them, and a later
		// change of rate adds none.
		if (m_DustFlags & DUSTFLAGS_FROZEN)
			for (int i = 0; i < m_SpawnRate; ++i)
				SpawnMote();
	}
	// Emptying the timer lets the next think spawn at once, whatever was left of the old interval.
	m_flSpawnTimer = 0.0f;
	// A rate of 0 gives an endless interval: one mote after each update. A negative rate
	// spawns nothing, as its negative interval would never let the loop end.
	m_flSpawnInterval = m_SpawnRate >= 0 ? 1.0f / static_cast<float>(m_SpawnRate) : -1.0f;
}

void C_Func_Dust::ClientThink()
{
	if (m_DustFlags & DUSTFLAGS_FROZEN)
		return;
	if ((m_DustFlags & DUSTFLAGS_ON) && m_flSpawnInterval > 0.0f)
	{
		// A long frame counts as a tenth of a second, which bounds the burst after a stall.
		float dt = std::min(Helper_GetFrameTime(), 0.1f);
		// With a rate of 10 and a frame of 0.1 s, an empty timer gives one mote at once and a
		// second when the 0.1 s is spent; later frames give one each.
		while (dt >= m_flSpawnTimer)
		{
			dt -= m_flSpawnTimer;
			m_flSpawnTimer = m_flSpawnInterval;
			SpawnMote();
		}
		// The unspent time carries over, so the rate holds at any frame length.
		m_flSpawnTimer -= dt;
	}
	// Widened by the largest mote size, since a mote's centre may lie right on the box's face.
	const Vector grow(m_flSizeMax, m_flSizeMax, m_flSizeMax);
	Vector mins, maxs;
	WorldSpaceAABB(&mins, &maxs);
	m_Effect.GetBinding().SetBBox(mins - grow, maxs + grow, true);
}

void C_Func_Dust::SpawnMote()
{
	Vector mins, maxs;
	WorldSpaceAABB(&mins, &maxs);
	// Written as a negated test so that a NaN bound is turned away as well as an inverted box.
	if (!(mins.x <= maxs.x && mins.y <= maxs.y && mins.z <= maxs.z))
		return;
	// A point of the box that lies inside the volume's own model; ten tries.
	Vector point;
	bool inside = false;
	for (int attempt = 0; attempt < 10 && !inside; ++attempt)
	{
		for (int axis = 0; axis < 3; ++axis)
			point[axis] = mins[axis] + FX_StandardRandomUnit() * (maxs[axis] - mins[axis]);
		inside = enginetrace && (enginetrace->GetPointContents_Collideable(GetCollideable(), point) & kContentsSolid);
	}
	// A thin or hollow shape can miss all ten tries; that mote is dropped, not put off.
	if (!inside)
		return;
	DustParticle* p =
		static_cast<DustParticle*>(m_Effect.GetBinding().AddParticle(sizeof(DustParticle), m_hMaterial));
	if (!p)
		return;
	p->m_Pos = point;
	// Named locals fix the order of the three draws, which C++ leaves open for constructor
	// arguments.
	const float speed = static_cast<float>(m_SpeedMax);
	// The velocity is the engine's random vector; the point, die time and size the C library's.
	const float vx = Helper_RandomFloat(-speed, speed);
	const float vy = Helper_RandomFloat(-speed, speed);
	const float vz = Helper_RandomFloat(-speed, speed);
	p->m_vVelocity = Vector(vx, vy, vz);
	p->m_flLifetime = 0.0f;
	// Lifetimes of 5 and 8 with a draw of 0.5 give 6.5 seconds.
	p->m_flDieTime = m_LifetimeMin + FX_StandardRandomUnit() * static_cast<float>(m_LifetimeMax - m_LifetimeMin);
	const bool scaled = (m_DustFlags & DUSTFLAGS_SCALEMOTES) != 0;
	// Scaled sizes are per unit of depth: RenderParticles multiplies them by the distance ahead,
	// so 10 becomes 0.001 and draws as 0.5 at depth 500.
	const float low = scaled ? m_flSizeMin * 0.0001f : m_flSizeMin;
	const float high = scaled ? m_flSizeMax * 0.0001f : m_flSizeMax;
	p->m_flSize = low + FX_StandardRandomUnit() * (high - low);
	p->m_Color = m_Color;
}

void CDustEffect::SimulateParticles(CParticleSimulateIterator* iterator)
{
	const float dt = iterator->GetTimeDelta();
	const bool frozen = m_pDust && (m_pDust->m_DustFlags & DUSTFLAGS_FROZEN);
	Vector wind;
	GetCurrentWindVelocity(Helper_GetTime(), wind);
	const float step = 50.0f * Helper_GetFrameTime();
	for (Particle* particle = iterator->GetFirst(); particle; particle = iterator->GetNext())
	{
		// Skipping the ageing too keeps a frozen mote from ever reaching its die time.
		if (frozen)
			continue;
		DustParticle* p = static_cast<DustParticle*>(particle);
		p->m_flLifetime += dt;
		if (p->m_flLifetime >= p->m_flDieTime)
		{
			iterator->RemoveParticle(p);
			continue;
		}
		// Only x and y follow the wind; z keeps its spawn speed. The clamp stops at the wind
		// without overshoot: from 0 towards 20 with a step of 5, v goes 5, 10, 15, 20.
		for (int axis = 0; axis < 2; ++axis)
		{
			float& v = p->m_vVelocity[axis];
			v = v < wind[axis] ? std::min(v + step, wind[axis]) : std::max(v - step, wind[axis]);
		}
		p->m_Pos += p->m_vVelocity * dt;
	}
}

bool DustMoteAlpha(const DustParticle& mote, bool frozen, float viewZ, float farDistance, float* alpha)
{
	// A far distance of nothing shows nothing (and divides by nothing).
	if (!(farDistance > 0.0f) || -viewZ > farDistance)
		return false;
	// The quarter-turn shift starts the sine at its lowest: 0 at birth, 0.5 at a quarter of the
	// life, 1 halfway and 0 again at the end.
	const float pulse =
		frozen ? 1.0f : (std::sin(mote.m_flLifetime / mote.m_flDieTime * kTwoPi - kTwoPi / 4.0f) + 1.0f) * 0.5f;
	*alpha = mote.m_Color.a * pulse * (1.0f + viewZ / farDistance);
	return true;
}

void CDustEffect::RenderParticles(CParticleRenderIterator* iterator)
{
	if (!m_pDust)
		return;
	const bool frozen = (m_pDust->m_DustFlags & DUSTFLAGS_FROZEN) != 0;
	const float far = static_cast<float>(m_pDust->m_DistMax);
	for (const Particle* particle = iterator->GetFirst(); particle;)
	{
		const DustParticle* p = static_cast<const DustParticle*>(particle);
		Vector view;
		TransformParticle(g_ParticleMgr.m_mModelView, p->m_Pos, view);
		// Worked out before the visibility test because GetNext needs the key of hidden motes too.
		const float sortKey = ParticleSortKey(view.z);
		float alpha = 0.0f;
		if (DustMoteAlpha(*p, frozen, view.z, far, &alpha))
		{
			float size = p->m_flSize;
			if (m_pDust->m_DustFlags & DUSTFLAGS_SCALEMOTES)
				size *= -view.z;
			RenderParticle_Color255Size(iterator->GetParticleDraw(), view,
										Vector(p->m_Color.r, p->m_Color.g, p->m_Color.b), alpha, size);
		}
		particle = iterator->GetNext(sortKey);
	}
}
