/*
 * Builds a grid of cells over a brush's world bounds, puts a puff in each cell that is not solid,
 * and keeps the puffs trading places. On creation OnDataChanged sizes the grid and calls Start,
 * which fills and lights it through FillVolume. Each Update then ramps the density, pairs resting
 * cells and advances the pairs. A cell keeps its place and light while puffs pass between cells,
 * so a puff takes on the light of wherever it is. Both cells of a pair must name each other as
 * target until the swap ends, when both return to -1.
 */
#include "client/effects/c_smoke_volume.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/smoke_grid.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/collisionproperty.h"
#include "client/entry/engine_interfaces.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/enginetrace.h"

EXTERN_RECV_TABLE(DT_BaseParticleEntity);
EXTERN_RECV_TABLE(DT_CollisionProperty);

QV_CLIENT_CLASS_IMPL(C_FuncSmokeVolume, DT_FuncSmokeVolume, CFuncSmokeVolume);
RECV_TABLE_BEGIN(C_FuncSmokeVolume, DT_FuncSmokeVolume)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseParticleEntity)),
	RecvPropInt(RECV_MEMBER(m_Color1), 0, RecvProxy_IntToColor32),
	RecvPropInt(RECV_MEMBER(m_Color2), 0, RecvProxy_IntToColor32),
	RecvPropString(RECV_MEMBER_TABLE(m_MaterialName), C_FuncSmokeVolume::kMaterialNameSize),
	RecvPropFloat(RECV_MEMBER(m_ParticleDrawWidth)), RecvPropFloat(RECV_MEMBER(m_ParticleSpacingDistance)),
	RecvPropFloat(RECV_MEMBER(m_DensityRampSpeed)), RecvPropFloat(RECV_MEMBER(m_RotationSpeed)),
	RecvPropFloat(RECV_MEMBER(m_MovementSpeed)), RecvPropFloat(RECV_MEMBER(m_Density)),
	RecvPropInt(RECV_MEMBER(m_spawnflags)),
	RecvPropDataTable(RECV_MEMBER_TABLE(m_Collision), 0, &REFERENCE_RECV_TABLE(DT_CollisionProperty)),
RECV_TABLE_END()

namespace
{
constexpr float kPi = 3.14159265358979f;
// A grid larger than this is refused: the pool holds 2048 puffs, and a brush and spacing from
// the network must not ask for memory without end.
constexpr int64_t kMaxCells = 1 << 18;
constexpr int kContentsSolid = 0x1;
constexpr unsigned int kWallTraceMask = 0x400B;
constexpr float kWallTraceLength = 100.0f;
} // namespace

// A spacing of 32 over an extent of 100 gives 3.125, so three cells. The negated comparisons also
// turn NaN away.
int32_t SmokeVolumeAxisCount(float extent, float spacing)
{
	if (!(spacing > 0.0f) || !(extent > 0.0f) || !std::isfinite(extent / spacing))
		return 0;
	const float cells = std::round(extent / spacing);
	// Converting a float too large for int32_t is undefined, so the count is capped at one above
	// the limit. That is still enough for OnDataChanged to refuse the grid, and three capped
	// counts multiplied fit in 64 bits.
	return cells > static_cast<float>(kMaxCells) ? static_cast<int32_t>(kMaxCells + 1) : static_cast<int32_t>(cells);
}

// At half the radius an alpha of 1 falls to 0.125. A radius of zero never reaches the division,
// because a distance of zero or more is not below it.
float SmokeVolumeWallAlpha(float alpha, float distance, float radius)
{
	if (distance < 0.0f)
		return 0.0f;
	if (distance < radius)
	{
		const float share = distance / radius;
		return alpha * share * share * share;
	}
	return alpha;
}

// Half a cosine wave: a quarter of the way through the time gives about 0.146, halfway gives 0.5.
// An endless duration gives 0 throughout, so the puffs stay where they began.
float SmokeVolumeSwapShare(float time, float duration)
{
	if (!(duration > 0.0f))
		return 1.0f;
	return 1.0f - (std::cos(kPi * time / duration) + 1.0f) * 0.5f;
}

C_FuncSmokeVolume::C_FuncSmokeVolume() = default;
C_FuncSmokeVolume::~C_FuncSmokeVolume() = default;

Vector C_FuncSmokeVolume::GridMins() const
{
	Vector mins, maxs;
	CollisionProp()->ComputeWorldSpaceBounds(CollisionProp()->OBBMins(), CollisionProp()->OBBMaxs(), &mins, &maxs);
	return mins;
}

Vector C_FuncSmokeVolume::CellCentre(int32_t x, int32_t y, int32_t z) const
{
	// Odd multiples of half the spacing land on cell middles: with spacing 32, x = 2 lies 5 * 16 =
	// 80 units from the low corner.
	return GridMins() + Vector(static_cast<float>(2 * x + 1), static_cast<float>(2 * y + 1),
							   static_cast<float>(2 * z + 1)) *
							m_SpacingRadius;
}

// Undoes CellIndex, where x runs fastest and z slowest. With 4 by 3 cells per layer, index 17 is x
// 1, y 1, z 1. The counts must not be zero, which holds for any index of a grid that has cells.
Vector C_FuncSmokeVolume::CellCentre(int32_t index) const
{
	const int32_t x = index % m_xCount;
	const int32_t y = (index / m_xCount) % m_yCount;
	const int32_t z = index / (m_xCount * m_yCount);
	return CellCentre(x, y, z);
}

void C_FuncSmokeVolume::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseParticleEntity::OnDataChanged(updateType);
	// The name arrives from the network, so its end is forced before it is used as a string.
	m_MaterialName[kMaterialNameSize - 1] = '\0';
	m_vColor1 = Vector(m_Color1.r, m_Color1.g, m_Color1.b) / 255.0f;
	m_vColor2 = Vector(m_Color2.r, m_Color2.g, m_Color2.b) / 255.0f;
	m_ParticleRadius = m_ParticleDrawWidth * 0.5f;
	m_SpacingRadius = m_ParticleSpacingDistance * 0.5f;
	m_ParticleEffect.SetBloat(m_ParticleRadius);
	// Colours and radii above follow each update, while the grid is laid out and filled once, on
	// creation.
	if (updateType != UPDATE_KIND_CREATED)
		return;
	Vector mins, maxs;
	CollisionProp()->ComputeWorldSpaceBounds(CollisionProp()->OBBMins(), CollisionProp()->OBBMaxs(), &mins, &maxs);
	const Vector extent = maxs - mins;
	m_xCount = SmokeVolumeAxisCount(extent.x, m_ParticleSpacingDistance);
	m_yCount = SmokeVolumeAxisCount(extent.y, m_ParticleSpacingDistance);
	m_zCount = SmokeVolumeAxisCount(extent.z, m_ParticleSpacingDistance);
	// The product is taken in 64 bits, because three int32_t counts could overflow before the
	// limit is tested.
	const int64_t cells = static_cast<int64_t>(m_xCount) * m_yCount * m_zCount;
	if (cells > kMaxCells)
	{
		DevWarning("func_smokevolume: a grid of %d x %d x %d cells is too large; it stays empty\n", m_xCount,
				   m_yCount, m_zCount);
		m_xCount = m_yCount = m_zCount = 0;
	}
	// The cells must exist before Start, as FillVolume writes into them by index. A refused grid
	// has zero counts and so no cells, and the loops over it do nothing.
	m_Cells.assign(static_cast<size_t>(static_cast<int64_t>(m_xCount) * m_yCount * m_zCount), Cell());
	// A new volume appears at its full density; the ramp applies to later changes.
	m_CurrentDensity = m_Density;
	Start(&g_ParticleMgr, nullptr);
}

void C_FuncSmokeVolume::Start(CParticleMgr* particleMgr, IPrototypeArgAccess*)
{
	particleMgr->AddEffect(&m_ParticleEffect, this);
	// The material handle must be set before FillVolume, which passes it along with each puff it
	// adds.
	m_hMaterial = m_ParticleEffect.FindOrAddMaterial(m_MaterialName);
	FillVolume();
	m_bStarted = true;
}

void C_FuncSmokeVolume::FillVolume()
{
	const ConVar* visualize = cvar ? cvar->FindVar("r_visualizetraces") : nullptr;
	static const Vector kDirections[6] = {Vector(1, 0, 0),	Vector(-1, 0, 0), Vector(0, 1, 0),
										  Vector(0, -1, 0), Vector(0, 0, 1),  Vector(0, 0, -1)};
	for (int32_t i = 0; i < m_xCount; ++i)
		for (int32_t j = 0; j < m_yCount; ++j)
			for (int32_t k = 0; k < m_zCount; ++k)
			{
				Cell& cell = GetCell(CellIndex(i, j, k));
				const Vector centre = CellCentre(i, j, k);
				// The reset leaves a solid cell with no puff and no target, which makes Update
				// skip it and StartSwap refuse it as a partner.
				cell = Cell();
				if (enginetrace && (enginetrace->GetPointContents(centre, nullptr) & kContentsSolid))
					continue;
				SmokeVolumeParticle* p = static_cast<SmokeVolumeParticle*>(
					m_ParticleEffect.AddParticle(sizeof(SmokeVolumeParticle), m_hMaterial));
				if (p)
				{
					p->m_Pos = centre;
					// Scales the draw to 0..255 in whole numbers: 16384 gives 127. The largest
					// product, 32767 * 255, fits in an int.
					p->m_uchBlend = static_cast<unsigned char>(Helper_RandomInt(0, 32767) * 255 / 32767);
					p->m_flSpin = Helper_RandomFloat(-1.0f, 1.0f);
					p->m_flRoll = Helper_RandomFloat(-m_RotationSpeed, m_RotationSpeed);
					p->m_flAlpha = 1.0f;
					// Black is a placeholder: the first Update at a density above zero copies the
					// cell's light into the resting puff.
					p->m_Color[0] = p->m_Color[1] = p->m_Color[2] = 0;
				}
				// Full white stands in when there is no engine to ask.
				float light[3] = {1.0f, 1.0f, 1.0f};
				if (engine)
					engine->GetLightForPoint(centre, true, light);
				for (int c = 0; c < 3; ++c)
					cell.m_Color[c] = static_cast<unsigned char>(LinearToScreenByte(light[c]));
				cell.m_flAlpha = 1.0f;
				for (const Vector& direction : kDirections)
				{
					if (!enginetrace)
						break;
					TraceResult trace;
					Ray ray;
					ray.Init(centre, centre + direction * kWallTraceLength);
					CTraceFilterSimple filter(this, 0);
					enginetrace->TraceRay(ray, kWallTraceMask, &filter, &trace);
					if (visualize && visualize->GetInt() != 0 && debugoverlay)
						debugoverlay->OverlayLine(&trace.startpos.x, &trace.endpos.x, 255, 0, 0, true, -1.0f);
					if (trace.fraction < 1.0f)
					{
						// Signed distance from the centre to the plane that was hit. Each hit
						// scales the alpha left by the one before, so two walls at half the radius
						// give 0.125 * 0.125, about 0.016.
						const float distance = DotProduct(centre, trace.plane.normal) - trace.plane.dist;
						cell.m_flAlpha = SmokeVolumeWallAlpha(cell.m_flAlpha, distance, m_ParticleRadius);
					}
				}
				cell.m_pParticle = p;
				cell.m_iTarget = -1;
			}
}

void C_FuncSmokeVolume::Update(float timeDelta)
{
	const Vector& origin = GetAbsOrigin();
	const QAngle& angles = GetAbsAngles();
	// The flag starts true, so the first Update sets the box even if the brush lies at the origin
	// unturned.
	bool moved = m_bBoundsDirty;
	for (int axis = 0; axis < 3 && !moved; ++axis)
		moved = std::fabs(origin[axis] - m_vLastOrigin[axis]) > 0.1f ||
				std::fabs(angles[axis] - m_vLastAngles[axis]) > 0.1f;
	if (moved)
	{
		m_vLastOrigin = origin;
		m_vLastAngles = angles;
		m_bBoundsDirty = false;
		Vector mins, maxs;
		CollisionProp()->ComputeWorldSpaceBounds(CollisionProp()->OBBMins(), CollisionProp()->OBBMaxs(), &mins,
												 &maxs);
		// Puffs are drawn around their centres, so those in the outer cells can reach beyond the
		// brush by up to one radius.
		const Vector widen(m_ParticleRadius, m_ParticleRadius, m_ParticleRadius);
		m_ParticleEffect.SetBBox(mins - widen, maxs + widen, true);
	}

	// The step is clamped to the target, so the density lands on it exactly. That is what makes
	// the comparisons with 0.0f here and in the simulate and render passes dependable.
	const float step = timeDelta * m_DensityRampSpeed;
	if (m_CurrentDensity < m_Density)
		m_CurrentDensity = std::min(m_CurrentDensity + step, m_Density);
	else if (m_CurrentDensity > m_Density)
		m_CurrentDensity = std::max(m_CurrentDensity - step, m_Density);
	// At zero density swaps pause as well, and they resume from the same point when the density
	// rises.
	if (m_CurrentDensity == 0.0f)
		return;

	for (int32_t index = 0; index < CellCount(); ++index)
	{
		Cell& cell = GetCell(index);
		if (!cell.m_pParticle)
			continue;
		// A resting puff takes its cell's light before it may set off. A pair is advanced from its
		// lower index alone; doing so from both would run its clocks twice per frame.
		if (cell.m_iTarget == -1)
		{
			cell.m_pParticle->m_flAlpha = cell.m_flAlpha;
			std::copy(cell.m_Color, cell.m_Color + 3, cell.m_pParticle->m_Color);
			StartSwap(index);
		}
		else if (index < cell.m_iTarget)
			AdvanceSwap(index, timeDelta);
	}
}

void C_FuncSmokeVolume::StartSwap(int32_t index)
{
	const int32_t x = index % m_xCount;
	const int32_t y = (index / m_xCount) % m_yCount;
	const int32_t z = index / (m_xCount * m_yCount);
	// One random turn per axis varies which neighbour is tried first, so swaps do not favour one
	// direction.
	const int rotation[3] = {Helper_RandomInt(0, 2), Helper_RandomInt(0, 2), Helper_RandomInt(0, 2)};
	const int32_t other = FindTurnedNeighbour(x, y, z, m_xCount, m_yCount, m_zCount, rotation,
											  [&](int32_t candidate)
											  {
												  // A cell already in a swap is refused, since
												  // overwriting its target would break the link with
												  // its present partner.
												  const Cell& partner = GetCell(candidate);
												  return partner.m_pParticle && partner.m_iTarget == -1;
											  });
	// With no free neighbour the cell stays at rest and tries again on the next Update.
	if (other < 0)
		return;
	Cell& cell = GetCell(index);
	Cell& partner = GetCell(other);
	cell.m_iTarget = other;
	partner.m_iTarget = index;
	cell.m_flTime = partner.m_flTime = 0.0f;
	// The longest duration is the time to cross one spacing at the movement speed: 32 units at
	// speed 8 is 4 seconds, so the draw lies between 2 and 4.
	const float most = m_ParticleSpacingDistance / m_MovementSpeed;
	const float drawn = Helper_RandomFloat(most * 0.5f, most);
	// No speed makes the duration endless, and a value drawn up to that is no number: the pair
	// then never ends and both puffs stay at their cells. A negative speed ends a swap at once.
	cell.m_flDuration = partner.m_flDuration = std::isfinite(drawn) ? drawn : std::numeric_limits<float>::infinity();
}

void C_FuncSmokeVolume::AdvanceSwap(int32_t index, float timeDelta)
{
	Cell& cell = GetCell(index);
	Cell& other = GetCell(cell.m_iTarget);
	cell.m_flTime += timeDelta;
	other.m_flTime += timeDelta;
	// The ends are cell centres, not the puffs' current positions, so rounding does not build up
	// from frame to frame.
	const Vector a = CellCentre(index);
	const Vector b = CellCentre(cell.m_iTarget);
	if (cell.m_flTime >= cell.m_flDuration)
	{
		cell.m_pParticle->m_Pos = b;
		if (other.m_pParticle)
			other.m_pParticle->m_Pos = a;
		// Swapping the pointers makes each cell own the puff now at its centre. Clearing both
		// targets then lets the next Update treat the two as resting and give them their new
		// cells' light.
		std::swap(cell.m_pParticle, other.m_pParticle);
		cell.m_iTarget = other.m_iTarget = -1;
		return;
	}
	const float u = SmokeVolumeSwapShare(cell.m_flTime, cell.m_flDuration);
	const float t = 1.0f - u;
	// The share is measured from a to b for both puffs, so the partner gets the complement: at u =
	// 0.25 one is a quarter of the way along and the other three quarters. Alpha and colour blend
	// by the same share, so the light changes with the position.
	auto place = [&](SmokeVolumeParticle* p, float share)
	{
		if (!p)
			return;
		p->m_Pos = a + (b - a) * share;
		p->m_flAlpha = cell.m_flAlpha + (other.m_flAlpha - cell.m_flAlpha) * share;
		for (int c = 0; c < 3; ++c)
			p->m_Color[c] = static_cast<unsigned char>(cell.m_Color[c] + (other.m_Color[c] - cell.m_Color[c]) * share);
	};
	place(cell.m_pParticle, u);
	place(other.m_pParticle, t);
}

void C_FuncSmokeVolume::SimulateParticles(CParticleSimulateIterator* iterator)
{
	if (m_CurrentDensity == 0.0f)
		return;
	// Converts degrees per second to this step's radians. Each puff's spin of -1..1 then scales
	// it, giving individual rates in both directions.
	const float turn = m_RotationSpeed * iterator->GetTimeDelta() * kPi / 180.0f;
	for (Particle* particle = iterator->GetFirst(); particle; particle = iterator->GetNext())
	{
		SmokeVolumeParticle* p = static_cast<SmokeVolumeParticle*>(particle);
		p->m_flRoll += p->m_flSpin * turn;
	}
}

void C_FuncSmokeVolume::RenderParticles(CParticleRenderIterator* iterator)
{
	if (m_CurrentDensity == 0.0f)
		return;
	const bool additive = (m_spawnflags & 0x1) != 0;
	for (const Particle* particle = iterator->GetFirst(); particle;)
	{
		const SmokeVolumeParticle* p = static_cast<const SmokeVolumeParticle*>(particle);
		// The factor brings the blend byte to a share from 0 to just under 1.
		Vector colour = m_vColor1 + (m_vColor2 - m_vColor1) * (p->m_uchBlend * 0.0039200312f);
		for (int c = 0; c < 3; ++c)
		{
			const float light = p->m_Color[c] / 255.0f;
			// Additive smoke has light added to its tint and held to 0..1; otherwise the light
			// multiplies the tint, so an unlit puff turns black.
			colour[c] = additive ? std::min(1.0f, std::max(0.0f, colour[c] + light)) : colour[c] * light;
		}
		Vector view;
		TransformParticle(g_ParticleMgr.m_mModelView, p->m_Pos, view);
		// View space looks down negative z, so the sign is turned to give a positive depth in
		// front of the eye.
		const float depth = -view.z;
		// Puffs fade out as the eye nears them: full from 30 units on, half at 20 and gone at 10
		// or closer.
		const float fade = depth > 30.0f ? 1.0f : (depth > 10.0f ? (depth - 10.0f) * 0.05f : 0.0f);
		RenderParticle_ColorSizeAngle(iterator->GetParticleDraw(), view, colour,
									  p->m_flAlpha * m_CurrentDensity * fade, m_ParticleRadius, p->m_flRoll);
		// All puffs report the same sort key, so the key carries no depth order.
		particle = iterator->GetNext(1.0f);
	}
}
