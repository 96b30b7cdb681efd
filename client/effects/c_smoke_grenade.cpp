/*
 * Runs a smoke grenade from its trail to its cloud. Start hooks the effect into the particle
 * manager, and the received stage makes FillVolume put one puff in each open cell of a 6 x 6 x 6
 * grid. Update then grows the radius, gathers nearby lights and pairs neighbouring cells whose
 * puffs trade places. SimulateParticles turns each puff's offset from the centre into a world
 * position, and RenderParticles fades and colours it. ClientThink adds fog from the same radius
 * and strength, so the fog follows the cloud as it grows and fades.
 */
#include "client/effects/c_smoke_grenade.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "brodel1/math/collision.h"
#include "brodel1/math/math_pi.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/smoke_fog_overlay.h"
#include "client/effects/smoke_grid.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/ragdoll_retirement.h"
#include "client/player/c_baseplayer.h"
#include "client/view/clientthinklist.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/prototype_args.h"

EXTERN_RECV_TABLE(DT_BaseParticleEntity);

namespace
{
constexpr int kSmokeGrenadeContentsSolid = 0x1;
constexpr float kPuffHalfSize = 55.0f;

// rand(a, b): a + (b - a) x UTIL_Rand / 32767.
float Rand(float low, float high) { return low + (high - low) * static_cast<float>(UTIL_Rand()) / 32767.0f; }

// Only the first turn to the cloud counts: before the effect starts it is kept as a fill
// still to come.
void RecvProxy_CurrentStage(const RecvProxyInput* data, void* object, void*)
{
	if (object)
		static_cast<C_ParticleSmokeGrenade*>(object)->ReceiveStage(data->m_Value.m_Int);
}
} // namespace

QV_CLIENT_CLASS_IMPL(C_ParticleSmokeGrenade, DT_ParticleSmokeGrenade, ParticleSmokeGrenade);
RECV_TABLE_BEGIN(C_ParticleSmokeGrenade, DT_ParticleSmokeGrenade)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseParticleEntity)),
	RecvPropFloat(RECV_MEMBER(m_flSpawnTime)), RecvPropFloat(RECV_MEMBER(m_FadeStartTime)),
	RecvPropFloat(RECV_MEMBER(m_FadeEndTime)), RecvPropInt(RECV_MEMBER(m_CurrentStage), 0, RecvProxy_CurrentStage),
RECV_TABLE_END()

float SmokeCloudDepthFade(float viewZ)
{
	// Depth is positive ahead of the eye: a viewZ of -150 gives depth 150 and a fade of 0.5. Puffs
	// near the eye vanish and the fog overlay takes their place.
	const float depth = -viewZ;
	if (depth > 200.0f)
		return 1.0f;
	if (depth > 100.0f)
		return (depth - 100.0f) * 0.01f;
	return 0.0f;
}

float SmokeCloudLifeFade(float t, float fadeStart, float fadeEnd)
{
	if (t < fadeStart)
		return 1.0f;
	if (t >= fadeEnd)
		return 0.0f;
	// Half a cosine wave, 1 at the start, 0.5 midway and 0 at the end. The two tests above leave
	// this line only times between start and end, so equal fade times never divide by zero.
	return (std::cos((t - fadeStart) / (fadeEnd - fadeStart) * MATH_PI) + 1.0f) * 0.5f;
}

float SmokeCloudFogAmount(float eyeDistance, float radius, float fade)
{
	// Also catches a cloud of radius 0, before the division below.
	if (!(radius > eyeDistance))
		return 0.0f;
	const float core = 0.15f * radius;
	if (eyeDistance < core)
		return fade;
	// Full fog in the inner 15 percent of the radius, then a straight fall to none at the edge.
	// With radius 330 the core is 49.5, and eyes at 189.75 get half the fade.
	return (1.0f - (eyeDistance - core) / (radius - core)) * fade;
}

C_ParticleSmokeGrenade::C_ParticleSmokeGrenade() = default;

C_ParticleSmokeGrenade::~C_ParticleSmokeGrenade() = default;

Vector C_ParticleSmokeGrenade::CellOffset(int32_t index) const
{
	// Undoes CellIndex: x runs fastest, then y, then z. With the filled spacing of 165 a step is
	// 66, so index 7 is cell (1, 1, 0) at (-99, -99, -165).
	const int x = index % kGrid;
	const int y = (index / kGrid) % kGrid;
	const int z = index / (kGrid * kGrid);
	const float step = 2.0f * m_flSpacing / static_cast<float>(kGrid - 1);
	return Vector(x * step - m_flSpacing, y * step - m_flSpacing, z * step - m_flSpacing);
}

void C_ParticleSmokeGrenade::ReceiveStage(int stage)
{
	if (m_CurrentStage != 0 || stage != 1)
		return;
	// The fill needs the effect and material that Start sets up. Until then stage 2 marks it as
	// pending, and as 2 is not 0 further stage messages are ignored.
	if (m_bStarted)
		FillVolume();
	else
		m_CurrentStage = 2;
}

void C_ParticleSmokeGrenade::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseParticleEntity::OnDataChanged(updateType);
	if (updateType == UPDATE_KIND_CREATED)
		Start(&g_ParticleMgr, nullptr);
}

void C_ParticleSmokeGrenade::Start(CParticleMgr* particleMgr, IPrototypeArgAccess* args)
{
	// If the manager refuses the effect, m_bStarted stays false and the think is never set.
	if (!particleMgr->AddEffect(&m_ParticleEffect, this))
		return;
	m_SmokeTrail.Start(particleMgr, nullptr);
	m_SmokeTrail.m_ParticleLifetime = 0.5f;
	m_SmokeTrail.SetSpawnRate(40.0f);
	m_SmokeTrail.m_MinSpeed = m_SmokeTrail.m_MaxSpeed = 0.0f;
	m_SmokeTrail.m_SpawnRadius = 0.0f;
	m_SmokeTrail.m_StartSize = 3.0f;
	m_SmokeTrail.m_EndSize = 10.0f;
	m_SmokeTrail.SetAbsOrigin(GetAbsOrigin());
	char material[64];
	snprintf(material, sizeof(material), "particle/particle_smokegrenade%d", 1);
	m_hMaterial = m_ParticleEffect.FindOrAddMaterial(material);
	// A cloud that was told to fill before it started, or whose prototyping tool asks for it full.
	if (m_CurrentStage == 2 || (args && args->FindArg("-FillVolume")))
		FillVolume();
	m_bStarted = true;
	SetNextClientThink(CLIENT_THINK_ALWAYS);
}

void C_ParticleSmokeGrenade::FillVolume()
{
	// Set here too, since Start can fill a cloud whose stage is still 0 or 2; Update, ClientThink
	// and ReceiveStage all go by this value.
	m_CurrentStage = 1;
	m_vSmokePos = GetAbsOrigin();
	m_SmokeTrail.SetEmitting(false);
	m_flExpandTime = 0.0f;
	m_flCurrentRadius = 0.0f;
	// Has to come before the loop, because CellOffset works from this spacing; at 0 every puff
	// would sit in the centre.
	m_flSpacing = kSpacing;
	m_nGridX = m_nGridY = m_nGridZ = kGrid;
	for (int x = 0; x < kGrid; ++x)
		for (int y = 0; y < kGrid; ++y)
			for (int z = 0; z < kGrid; ++z)
			{
				const int32_t index = CellIndex(x, y, z);
				const Vector offset = CellOffset(index);
				const Vector point = m_vSmokePos + offset;
				// A point inside solid world gets no puff. Its cell keeps a null particle, so it
				// neither starts a swap nor is chosen for one.
				if (enginetrace && (enginetrace->GetPointContents(point, nullptr) & kSmokeGrenadeContentsSolid))
					continue;
				UTIL_Rand();
				static_assert(sizeof(SmokeGrenadeParticle) <= MAX_PARTICLE_SIZE, "a puff fits a pool block");
				SmokeGrenadeParticle* p = static_cast<SmokeGrenadeParticle*>(
					m_ParticleEffect.AddParticle(sizeof(SmokeGrenadeParticle), m_hMaterial));
				if (p)
				{
					p->m_vRelative = offset;
					p->m_Pos = point;
					p->m_uchShade = static_cast<unsigned char>(UTIL_Rand() * 255 / 32767);
					p->m_flRollRate = Rand(-0.6f, 0.6f);
					p->m_flRoll = Rand(-6.0f, 6.0f);
				}
				Cell& cell = m_Cells[index];
				float light[3] = {1.0f, 1.0f, 1.0f};
				if (engine)
					engine->GetLightForPoint(point, true, light);
				for (int c = 0; c < 3; ++c)
					cell.m_Color[c] = static_cast<unsigned char>(std::min(255.0f, std::max(0.0f, light[c] * 255.9f)));
				if (p)
				{
					// Its cell's look until a swap blends it: a puff no neighbour swaps with is not black.
					p->m_flOpacity = 1.0f;
					for (int c = 0; c < 3; ++c)
						p->m_Color[c] = cell.m_Color[c];
				}
				cell.m_pParticle = p;
				cell.m_flOpacity = 1.0f;
				cell.m_iPartner = -1;
			}
}

void C_ParticleSmokeGrenade::CollectLights()
{
	m_nLights = 0;
	const DynamicLight* lights[256];
	// The count is cut to the size of the local array, whatever the call returns.
	const int count = effects ? std::min(effects->GetActiveLights(lights, 256), 256) : 0;
	const Vector mins = m_vSmokePos - Vector(kSpacing, kSpacing, kSpacing);
	const Vector maxs = m_vSmokePos + Vector(kSpacing, kSpacing, kSpacing);
	for (int i = 0; i < count && m_nLights < kMaxLights; ++i)
	{
		const DynamicLight& light = *lights[i];
		const Vector reach(light.radius, light.radius, light.radius);
		// Compares the light's box with the cloud's full cube, so lights that cannot reach it take
		// none of the 32 places.
		if (!BoxesOverlap(light.origin - reach, light.origin + reach, mins, maxs))
			continue;
		if ((light.red == 0 && light.green == 0 && light.blue == 0) || light.exponent == 0)
			continue;
		Light& out = m_Lights[m_nLights++];
		// Bytes x two to the exponent, over 255.
		out.m_vColor = Vector(ScaleByExponent(light.red, light.exponent), ScaleByExponent(light.green, light.exponent),
							  ScaleByExponent(light.blue, light.exponent));
		out.m_vPos = light.origin;
		// The reach is widened by a puff's half size, since a puff is lit by its centre. It is
		// kept squared to spare a root per puff: radius 100 gives 155 squared, 24025.
		out.m_flReachSqr = (light.radius + 55.0f) * (light.radius + 55.0f);
	}
}

void C_ParticleSmokeGrenade::Update(float timeDelta)
{
	const float now = Helper_GetTime();
	const float t = now - m_flSpawnTime;
	if (C_BaseEntity* followed = GetFollowedEntity())
	{
		if (m_CurrentStage == 0)
		{
			float light[3] = {1.0f, 1.0f, 1.0f};
			if (engine)
				engine->GetLightForPoint(GetAbsOrigin(), true, light);
			m_SmokeTrail.m_StartColor = m_SmokeTrail.m_EndColor = Vector(light[0], light[1], light[2]) * 0.5f;
		}
		Vector forward;
		AnglesToForward(followed->GetAbsAngles(), forward);
		m_SmokeTrail.m_VelocityOffset = forward * 30.0f + GetAbsVelocity();
		m_SmokeTrail.SetAbsOrigin(GetAbsOrigin());
		// On top of the manager's own step of the trail: one that follows smokes twice as thick.
		m_SmokeTrail.Update(timeDelta);
	}

	// Strength follows the radius, which peaks at twice the spacing, 330: at a radius of 165 the
	// cloud has half its strength. This uses the radius of the previous update, as the new one is
	// worked out below.
	m_flCloudAlpha = SmokeCloudLifeFade(t, m_FadeStartTime, m_FadeEndTime) * m_flCurrentRadius / (2.0f * kSpacing);

	const Vector extent(kSpacing, kSpacing, kSpacing);
	m_ParticleEffect.SetBBox(m_vSmokePos - extent, m_vSmokePos + extent, true);
	CollectLights();

	if (m_CurrentStage == 1)
	{
		// The time stops at 5.5 s, where the sine reaches its peak. Without the cap the radius
		// would shrink again.
		m_flExpandTime = std::min(m_flExpandTime + timeDelta, kExpandTime);
		m_flCurrentRadius = std::sin(m_flExpandTime * MATH_PI / 11.0f) * 2.0f * kSpacing;
		for (int32_t index = 0; index < kCells; ++index)
		{
			Cell& cell = m_Cells[index];
			if (!cell.m_pParticle)
				continue;
			// Both cells of a pair point at each other, so only the lower index advances it;
			// otherwise each swap would run twice per update.
			if (cell.m_iPartner == -1)
				StartTransition(index);
			else if (index < cell.m_iPartner)
				AdvanceTransition(index, timeDelta);
		}
	}
	// Taken last, so the particles simulated next use the new centre while the box and lights
	// above used the previous one.
	m_vSmokePos = GetAbsOrigin();
}

void C_ParticleSmokeGrenade::StartTransition(int32_t index)
{
	const int x = index % kGrid, y = (index / kGrid) % kGrid, z = index / (kGrid * kGrid);
	const int rotation[3] = {UTIL_Rand(), UTIL_Rand(), UTIL_Rand()};
	// Accepts only a neighbour that has a puff and is not already swapping. When none is found the
	// cell stays free and tries again on the next update.
	const int32_t other = FindTurnedNeighbour(x, y, z, m_nGridX, m_nGridY, m_nGridZ, rotation,
											  [&](int32_t candidate)
											  {
												  const Cell& partner = m_Cells[candidate];
												  return partner.m_pParticle && partner.m_iPartner == -1;
											  });
	if (other < 0)
		return;
	Cell& cell = m_Cells[index];
	Cell& partner = m_Cells[other];
	cell.m_iPartner = other;
	partner.m_iPartner = index;
	cell.m_flElapsed = partner.m_flElapsed = 0.0f;
	// Between 5 and 10 seconds, drawn only for the cell that starts the swap.
	cell.m_flDuration = (static_cast<float>(UTIL_Rand()) / 32767.0f + 1.0f) * 5.0f;
}

void C_ParticleSmokeGrenade::AdvanceTransition(int32_t index, float timeDelta)
{
	Cell& p = m_Cells[index];
	Cell& q = m_Cells[p.m_iPartner];
	const Vector pPoint = CellOffset(index);
	const Vector qPoint = CellOffset(p.m_iPartner);
	p.m_flElapsed += timeDelta;
	q.m_flElapsed += timeDelta;
	// The lower cell's own duration rules the pair: one it never drew is 0 and ends at once.
	if (p.m_flElapsed >= p.m_flDuration)
	{
		p.m_iPartner = q.m_iPartner = -1;
		// Each puff is set exactly on the other cell's point before the pointers are exchanged.
		// Afterwards every cell again owns the puff that stands at its own point, which the next
		// swap relies on.
		if (p.m_pParticle)
			p.m_pParticle->m_vRelative = qPoint;
		if (q.m_pParticle)
			q.m_pParticle->m_vRelative = pPoint;
		std::swap(p.m_pParticle, q.m_pParticle);
		return;
	}
	// c runs from 1 to 0 and e from 0 to 1, slow at both ends. A share of 0 is p's cell and 1 is
	// q's, so p's puff travels by e and q's by c; a quarter of the way through, e is about 0.15
	// and c about 0.85.
	const float c = (std::cos(p.m_flElapsed / p.m_flDuration * MATH_PI) + 1.0f) * 0.5f;
	const float e = 1.0f - c;
	auto blend = [&](SmokeGrenadeParticle* particle, float share)
	{
		if (!particle)
			return;
		particle->m_flOpacity = p.m_flOpacity + (q.m_flOpacity - p.m_flOpacity) * share;
		// The colours belong to the cells and stay put; a puff takes on the light of the place it
		// moves to.
		for (int i = 0; i < 3; ++i)
			particle->m_Color[i] = static_cast<unsigned char>(p.m_Color[i] + (q.m_Color[i] - p.m_Color[i]) * share);
		particle->m_vRelative = pPoint + (qPoint - pPoint) * share;
	};
	blend(p.m_pParticle, e);
	blend(q.m_pParticle, c);
}

void C_ParticleSmokeGrenade::SimulateParticles(CParticleSimulateIterator* iterator)
{
	const float dt = iterator->GetTimeDelta();
	for (Particle* particle = iterator->GetFirst(); particle; particle = iterator->GetNext())
	{
		SmokeGrenadeParticle* p = static_cast<SmokeGrenadeParticle*>(particle);
		p->m_flRoll += p->m_flRollRate * dt;
		// Swaps change only the offset, so a cloud that moves carries its puffs along.
		p->m_Pos = m_vSmokePos + p->m_vRelative;
	}
}

void C_ParticleSmokeGrenade::RenderParticles(CParticleRenderIterator* iterator)
{
	const float radius = m_flCurrentRadius;
	for (const Particle* particle = iterator->GetFirst(); particle;)
	{
		const SmokeGrenadeParticle* p = static_cast<const SmokeGrenadeParticle*>(particle);
		const float distance = p->m_vRelative.Length();
		Vector relative = p->m_vRelative;
		// A cloud of no size yet shows nothing (and divides by nothing).
		const bool shown = radius > 0.0f && distance <= radius;
		// Puffs in the outer half are drawn at half the radius, but their fade still uses the true
		// distance. With radius 200 a puff at 150 is drawn at 100 with an edge factor of 0.25 /
		// 0.7, about 0.36.
		if (shown && distance > radius * 0.5f)
			relative *= (radius * 0.5f) / distance;
		const Vector world = m_vSmokePos + relative;
		Vector view;
		// Done for hidden puffs as well, because the iterator is given a sort key for each puff it
		// passes.
		TransformParticle(g_ParticleMgr.m_mModelView, world, view);
		if (shown)
		{
			const float edge = std::min(1.0f, (1.0f - distance / radius) / 0.7f);
			float opacity = edge * m_flCloudAlpha * p->m_flOpacity;
			Vector colour = m_vShadeLow + (m_vShadeHigh - m_vShadeLow) * (p->m_uchShade / 255.1f);
			for (int c = 0; c < 3; ++c)
				colour[c] *= p->m_Color[c] / 255.0f;
			for (int i = 0; i < m_nLights; ++i)
			{
				const Light& light = m_Lights[i];
				const float distanceSqr = (world - light.m_vPos).LengthSqr();
				// Falls with the squared distance: at half the reach a light adds 0.75 x 0.1 of
				// its colour.
				if (distanceSqr < light.m_flReachSqr)
					colour += light.m_vColor * ((1.0f - distanceSqr / light.m_flReachSqr) * 0.1f);
			}
			const float brightest = std::max(colour.x, std::max(colour.y, colour.z));
			if (brightest > 1.0f)
				colour *= 1.0f / brightest;
			opacity *= SmokeCloudDepthFade(view.z);
			RenderParticle_ColorSizeAngle(iterator->GetParticleDraw(), view, colour, opacity, kPuffHalfSize,
										  p->m_flRoll);
		}
		particle = iterator->GetNext(ParticleSortKey(view.z));
	}
}

void C_ParticleSmokeGrenade::NotifyRemove()
{
	// Drops the cells' pointers to the puffs; Update passes over a cell whose particle is null.
	m_nGridX = m_nGridY = m_nGridZ = 0;
	for (Cell& cell : m_Cells)
	{
		cell.m_pParticle = nullptr;
		cell.m_iPartner = -1;
	}
}

void C_ParticleSmokeGrenade::ClientThink()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (m_CurrentStage != 1 || !player)
		return;
	const float eye = (player->EyePosition() - m_vSmokePos).Length();
	// Added rather than assigned, so overlapping clouds thicken the fog together.
	g_SmokeFogOverlay.m_flFogAmount += SmokeCloudFogAmount(eye, m_flCurrentRadius, m_flCloudAlpha);
}
