/*
 * Sprinkles faint blue particles through the volume of the entity the trail is parented to.
 * OnDataChanged, on creation, registers the effect with the shared particle manager and sets the
 * emission interval and material. From then on Update picks one box and its frame per call and
 * hands both to the emission timer, whose callback makes the particles in AddParticle.
 * SimulateParticles ages them, and RenderParticles derives size and opacity from that age. A
 * particle is placed in world space at birth, so later movement of the parent does not carry it
 * along.
 */
#include "client/effects/c_entityparticletrail.h"

#include <cstring>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "client/animation/c_baseanimating.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/stringtable.h"
#include "shared/animation/bone_setup.h"

EXTERN_RECV_TABLE(DT_BaseParticleEntity);

QV_CLIENT_CLASS_IMPL(C_EntityParticleTrail, DT_EntityParticleTrail, CEntityParticleTrail);
RECV_TABLE_BEGIN(C_EntityParticleTrail, DT_EntityParticleTrail)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseParticleEntity)),
	RecvPropInt(RECV_MEMBER(m_iMaterialName)),
	RecvPropDataTable(RECV_MEMBER_TABLE(m_Info), 0, &REFERENCE_RECV_TABLE(DT_EntityParticleTrailInfo)),
	RecvPropEHandle(RECV_MEMBER(m_hConstraintEntity)),
RECV_TABLE_END()

namespace
{
// 150 particles a second.
constexpr float kEmitInterval = 0.00666667f;

// Finds the set by its name. An empty set counts as no set, because Update draws a random index
// from 0 to count - 1, and that upper end would be -1.
const StudioHitboxSet* HitboxSetOf(C_BaseAnimating* animating)
{
	const StudioHdr* header = animating->GetModelPtr();
	const char* name = animating->GetHitboxSetName();
	if (!header || !name)
		return nullptr;
	for (int i = 0; i < StudioHeader_HitboxSetCount(header); ++i)
	{
		const StudioHitboxSet* set = StudioHeader_HitboxSet(header, i);
		if (set && std::strcmp(StudioHitboxSet_Name(set), name) == 0)
			return StudioHitboxSet_Count(set) > 0 ? set : nullptr;
	}
	return nullptr;
}

// A ray of no length turns the trace into a point test: startsolid tells whether the point begins
// inside the entity. Without a trace interface the points pass unchecked.
bool InsideEntity(const Vector& point, C_BaseEntity* constraint)
{
	if (!enginetrace)
		return true;
	Ray ray;
	ray.Init(point, point);
	TraceResult trace;
	enginetrace->ClipRayToEntity(ray, 0xFFFFFFFFu, constraint, &trace);
	return trace.startsolid;
}
} // namespace

// With the handle cleared, AddParticle sees no constraint until one is received.
C_EntityParticleTrail::C_EntityParticleTrail() { m_hConstraintEntity.Term(); }

C_EntityParticleTrail::~C_EntityParticleTrail() = default;

void C_EntityParticleTrail::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseParticleEntity::OnDataChanged(updateType);
	if (updateType != UPDATE_KIND_CREATED)
		return;
	if (g_ParticleMgr.AddEffect(&m_ParticleEffect, this))
		m_pParticleMgr = &g_ParticleMgr;
	// Without a material name the particles take the manager's default material;
	// they still need the interval, or the emission clock would never advance.
	m_flEmitInterval = kEmitInterval;
	m_flTimeToNextParticle = 0.0f;
	IStringTable* table = networkstringtable ? networkstringtable->FindTable("Materials") : nullptr;
	const char* name = table ? table->GetString(m_iMaterialName) : nullptr;
	if (name)
		m_hMaterial = g_ParticleMgr.GetPMaterial(name);
}

void C_EntityParticleTrail::Update(float timeDelta)
{
	C_BaseEntity* parent = GetMoveParent();
	if (!parent)
		return;
	// A random hitbox of the parent's set when it has one and its bones can be set up, else its box.
	Vector mins = parent->CollisionProp()->m_vecMins, maxs = parent->CollisionProp()->m_vecMaxs;
	Matrix3x4 frame = parent->EntityToWorldTransform();
	if (C_BaseAnimating* animating = parent->GetBaseAnimating())
	{
		const StudioHitboxSet* set = HitboxSetOf(animating);
		// No output array is passed: the call is made for the bone cache, which
		// GetCachedBoneMatrix reads below.
		if (set && animating->SetupBones(nullptr, -1, BONE_USED_BY_HITBOX, ClientCurTime()))
		{
			const StudioBBox* hitbox =
				StudioHitboxSet_Hitbox(set, Helper_RandomInt(0, StudioHitboxSet_Count(set) - 1));
			Matrix3x4 bone;
			if (hitbox && animating->GetCachedBoneMatrix(StudioHitbox_Bone(hitbox), bone))
			{
				// Box and frame are replaced together. Hitbox bounds are local to their bone, so
				// pairing them with the entity's own transform would put the particles in the
				// wrong place.
				mins = StudioHitbox_Mins(hitbox);
				maxs = StudioHitbox_Maxs(hitbox);
				frame = bone;
			}
		}
	}
	// A point outside the constraint or a refused particle is skipped and the clock goes on.
	RunEmissionTimer(timeDelta, m_flTimeToNextParticle, m_flEmitInterval, [&](float remaining)
					 {
						 AddParticle(remaining, mins, maxs, frame);
						 return true;
					 });
}

void C_EntityParticleTrail::AddParticle(float lifetime, const Vector& mins, const Vector& maxs,
										const Matrix3x4& frame)
{
	// The three axes draw separate fractions, which spreads the points evenly through the box.
	// With mins.x -4, maxs.x 12 and a draw of 0.25, local.x is 0.
	const Vector local{mins.x + (maxs.x - mins.x) * Helper_RandomFloat(0.0f, 1.0f),
					   mins.y + (maxs.y - mins.y) * Helper_RandomFloat(0.0f, 1.0f),
					   mins.z + (maxs.z - mins.z) * Helper_RandomFloat(0.0f, 1.0f)};
	Vector point;
	MatrixTransformPoint(local, frame, point);
	if (m_hConstraintEntity.IsValid())
	{
		// A handle that yields no entity places no limit on the point.
		C_BaseEntity* constraint = static_cast<C_BaseEntity*>(m_hConstraintEntity.Get());
		if (constraint && !InsideEntity(point, constraint))
			return;
	}
	SimpleParticle* p =
		static_cast<SimpleParticle*>(m_ParticleEffect.AddParticle(sizeof(SimpleParticle), m_hMaterial));
	if (!p)
		return;
	p->m_Pos = point;
	p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
	p->m_flRollDelta = Helper_RandomFloat(-2.0f, 2.0f);
	// m_flLifetime is the particle's age and m_flDieTime its full span. The age starts at the time
	// the emission timer passes in, not at zero.
	p->m_flLifetime = lifetime;
	p->m_flDieTime = m_Info.m_flLifetime;
	p->m_uchColor[0] = 64;
	p->m_uchColor[1] = 140;
	p->m_uchColor[2] = 225;
	p->m_uchStartAlpha = 64;
	p->m_uchEndAlpha = 0;
	p->m_uchStartSize = ParticleByte(m_Info.m_flStartSize);
	p->m_uchEndSize = ParticleByte(m_Info.m_flEndSize);
	p->m_iFlags = 0;
	p->m_vecVelocity = Vector(0.0f, 0.0f, 0.0f);
}

void C_EntityParticleTrail::SimulateParticles(CParticleSimulateIterator* iterator)
{
	MoveAndAgeParticles(iterator);
}

void C_EntityParticleTrail::RenderParticles(CParticleRenderIterator* iterator)
{
	const VMatrix& modelView = g_ParticleMgr.m_mModelView;
	for (const Particle* particle = iterator->GetFirst(); particle;)
	{
		const SimpleParticle* p = static_cast<const SimpleParticle*>(particle);
		Vector view;
		TransformParticle(modelView, p->m_Pos, view);
		// The fraction of life used up, which drives both fades. Halfway, a size going from 10 to
		// 13 is 11.5 and is drawn as 11, while the opacity has dropped from about 0.25 to 0.125.
		const float f = p->m_flLifetime / p->m_flDieTime;
		const Vector color(p->m_uchColor[0] / 255.0f, p->m_uchColor[1] / 255.0f, p->m_uchColor[2] / 255.0f);
		const float size = static_cast<float>(
			static_cast<int>(p->m_uchStartSize + (p->m_uchEndSize - p->m_uchStartSize) * f));
		const float alpha =
			p->m_uchStartAlpha / 255.0f + f * (p->m_uchEndAlpha / 255.0f - p->m_uchStartAlpha / 255.0f);
		RenderParticle_ColorSize(iterator->GetParticleDraw(), view, color, alpha, size);
		// The key passed on belongs to the particle just drawn, so the view position has to be
		// worked out before the iterator steps.
		particle = iterator->GetNext(ParticleSortKey(view.z, false));
	}
}
