// The impact routines: from the effect record to the decal, the sound and the
// push on a client ragdoll.
#include "client/effects/fx_impact.h"

#include "brodel1/math/collision.h"
#include "client/effects/c_recipientfilter.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/physics.h"
#include "client/physics/ragdoll.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/spatial_partition.h"
#include "shared/effects/decal_emitter.h"
#include "shared/effects/effect_data.h"
#include "shared/physics/contents.h"

namespace
{
// Turns an impact record into its results on the client. ParseImpactData unpacks the record,
// Impact retraces the shot to place a decal and fills the trace, and PlayImpactSound reads that
// trace to choose a sound and a place, so it has to run after Impact. Ragdolls are pushed through
// FX_AffectRagdolls, which Impact calls itself and the RagdollImpact effect calls directly. The
// engine interfaces these routines share are tested for null before use, and a missing one drops
// its part of the work.
ImpactSoundRouteFn g_pImpactSoundRoute = nullptr;

Vector Normalised(Vector v)
{
	// A zero vector comes back unchanged instead of dividing by zero, so a shot whose start equals
	// its origin gets a zero direction.
	const float length = v.Length();
	return length > 0.0f ? v * (1.0f / length) : v;
}

// Surface properties come from the network: one outside the table is the default surface.
surfacedata_t* SurfaceData(int surfaceProp)
{
	if (!g_SurfaceProps)
		return nullptr;
	if (surfaceProp < 0 || surfaceProp >= g_SurfaceProps->SurfacePropCount())
		surfaceProp = 0;
	return g_SurfaceProps->GetSurfaceData(surfaceProp);
}

// Walks the client's solid entities along a shot and pushes the first ragdoll it crosses.
class CRagdollEnumerator final : public IPartitionEnumerator
{
public:
	CRagdollEnumerator(const Ray& ray, int damageType) : m_ray(ray), m_damageType(damageType) {}
	IterationReply EnumElement(IHandleEntity* handleEntity) override
	{
		C_BaseEntity* entity = handleEntity ? ClientEntityList().GetBaseEntityFromHandle(handleEntity->GetRefHandle())
											: nullptr;
		// A body that became a ragdoll this tick already took the shot that made it one.
		if (!entity || IsRagdollNewThisTick(entity) || !entity->VPhysicsGetObject() || !enginetrace)
			return ITERATION_CONTINUE;
		TraceResult trace;
		// The partition offers candidates near the ray; this clip against the entity itself
		// decides. A fraction of 1 means the ray passed it by, and the walk goes on to the next
		// candidate.
		enginetrace->ClipRayToEntity(m_ray, HITS_SHOT, handleEntity, &trace);
		if (trace.fraction >= 1.0f)
			return ITERATION_CONTINUE;
		entity->ImpactTrace(trace, m_damageType, nullptr);
		m_bHit = true;
		return ITERATION_STOP;
	}
	bool Hit() const { return m_bHit; }

private:
	Ray m_ray;
	int m_damageType;
	bool m_bHit = false;
};

void RagdollImpactCallback(const CEffectData& data) { FX_AffectRagdolls(data.m_vOrigin, data.m_vStart, data.m_nDamageType); }

} // namespace

QV_CLIENT_EFFECT("RagdollImpact", RagdollImpactCallback);

int SurfaceMaterialCharacter(int surfaceProp)
{
	const surfacedata_t* data = SurfaceData(surfaceProp);
	return data ? data->game.material : 0;
}

C_BaseEntity* ParseImpactData(const CEffectData& data, Vector* origin, Vector* start, Vector* shotDirection,
							  short& surfaceProp, int& material, int& damageType, int& hitbox)
{
	// The entity index is tried first and the handle is the fallback, so both can fail and callers
	// must accept null.
	C_BaseEntity* entity = ClientEntityList().GetBaseEntity(data.m_nEntIndex);
	if (!entity)
		entity = ClientEntityList().GetBaseEntityFromHandle(data.m_hEntity);
	*origin = data.m_vOrigin;
	*start = data.m_vStart;
	*shotDirection = Normalised(*origin - *start);
	surfaceProp = data.m_nSurfaceProp;
	damageType = data.m_nDamageType;
	hitbox = data.m_nHitBox;
	material = SurfaceMaterialCharacter(surfaceProp);
	return entity;
}

bool Impact(const Vector& origin, const Vector& start, int material, int damageType, int hitbox,
			C_BaseEntity* entity, TraceResult& trace, int flags, int maxLodToDecal)
{
	// Cleared first, so a return before any trace is made doesn't leave the caller's previous
	// result in place.
	trace = TraceResult();
	const Vector delta = origin - start;
	// The extra length carries the ray through a surface lying exactly at the origin. A shot from
	// x = 0 to x = 100 is traced to x = 108.
	const Vector end = start + Normalised(delta) * (delta.Length() + 8.0f);
	Ray ray;
	ray.Init(start, end);

	// A client-created entity skips the ragdoll walk altogether. Otherwise the push happens here,
	// before the decal lookup, so it stands even when Impact later returns false.
	const bool ragdoll = !(entity && entity->IsClientCreated()) && FX_AffectRagdolls(origin, start, damageType);
	// A static prop is reported as entity 0 with a hitbox one above its index: hitbox 5 is prop 4,
	// and hitbox 0 is the world itself.
	const bool staticProp = entity && entity->entindex() == 0 && hitbox != 0;
	if (flags & IMPACT_NODECAL)
	{
		// The host's world stands for its static props.
		if (entity && enginetrace)
			enginetrace->ClipRayToEntity(ray, HITS_SHOT, entity, &trace);
	}
	else if (entity)
	{
		const int decalIndex =
			g_pDecalEmitterSystem ? g_pDecalEmitterSystem->GetDecalIndexForGroup(ImpactDecalName(entity, material, damageType))
								  : -1;
		if (decalIndex < 0)
			return false;
		if (staticProp)
		{
			if (staticpropmgr)
				staticpropmgr->AddDecalToStaticProp(start, end, hitbox - 1, decalIndex, true, trace);
			// This clip runs after the decal call and writes the same trace, so its result is the
			// one tested below.
			if (enginetrace)
				enginetrace->ClipRayToEntity(ray, HITS_SHOT, entity, &trace);
		}
		else
			entity->PlaceDecal(start, end, origin, hitbox, decalIndex, true, trace, maxLodToDecal);
	}
	if (trace.fraction >= 1.0f)
		return false;
	return !ragdoll || (flags & IMPACT_REPORT_RAGDOLL_IMPACTS);
}

void PlayImpactSound(C_BaseEntity* entity, const TraceResult& trace, const Vector& position, int surfaceProp)
{
	const bool missed = trace.fraction >= 1.0f && !trace.startsolid;
	const bool ownSurface = entity && TraceHitEntity(trace) == entity && surfaceProp >= 0;
	// The record's surface counts when the retrace missed or struck the expected entity. If it
	// struck something else, that thing's surface gives the sound: record 12 but trace 7 plays 7.
	const int prop = missed || ownSurface ? surfaceProp : trace.surface.surfaceProps;
	const surfacedata_t* data = SurfaceData(prop);
	const char* sound = data && data->sounds.bulletImpact && g_SurfaceProps
							? g_SurfaceProps->GetString(data->sounds.bulletImpact)
							: nullptr;
	if (!sound || !sound[0])
		return;
	const Vector at = trace.fraction < 1.0f ? trace.endpos : position;
	if (g_pImpactSoundRoute)
	{
		g_pImpactSoundRoute(sound, at);
		return;
	}
	CLocalPlayerFilter filter;
	C_BaseEntity::EmitSound(filter, 0, sound, &at);
}

void SetImpactSoundRoute(ImpactSoundRouteFn function) { g_pImpactSoundRoute = function; }

const char* ImpactDecalName(C_BaseEntity* entity, int material, int damageType)
{
	// The entity picks the group from the damage type, then the emitter system adapts that group
	// to the material. Without the system the untranslated name is returned.
	const char* name = entity ? entity->GetDamageDecal(damageType, material) : "Impact.Concrete";
	return g_pDecalEmitterSystem ? g_pDecalEmitterSystem->TranslateGroupForMaterial(name, static_cast<unsigned char>(material))
								 : name;
}

bool FX_AffectRagdolls(const Vector& impactPoint, const Vector& shotStart, int damageType)
{
	if (!partition)
		return false;
	Ray ray;
	ray.Init(shotStart, impactPoint);
	CRagdollEnumerator ragdolls(ray, damageType);
	partition->EnumerateElementsAlongRay(SPATIAL_CLIENT_RESPONSIVE_EDICTS, ray, false, &ragdolls);
	return ragdolls.Hit();
}
