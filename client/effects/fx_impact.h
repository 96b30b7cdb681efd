#pragma once
// Bullet impacts on the client: reading an impact from its effect record,
// tracing it to place the decal, the burst that suits the surface's material
// (chips, dust, sparks, glass, chitin), its sound, and the push a shot gives a
// client ragdoll on its way.
#include "brodel1/math/vector.h"
#include "client/effects/particles_simple.h"

class C_BaseEntity;
class CEffectData;
struct TraceResult;

// --- the routines the impact effects call ------------------------------------------------

// The record's entity (null when its index resolves to none) with the shot's values; the
// material is the game-material character of the surface property.
C_BaseEntity* ParseImpactData(const CEffectData& data, Vector* origin, Vector* start, Vector* shotDirection,
							  short& surfaceProp, int& material, int& damageType, int& hitbox);

enum
{
	IMPACT_NODECAL = 0x1,
	IMPACT_REPORT_RAGDOLL_IMPACTS = 0x2,
};

// Traces the shot 8 units past the origin against the entity and, unless IMPACT_NODECAL,
// places its damage decal. True when the trace hit; a shot that struck a client ragdoll on the
// way answers true only with IMPACT_REPORT_RAGDOLL_IMPACTS.
bool Impact(const Vector& origin, const Vector& start, int material, int damageType, int hitbox,
			C_BaseEntity* entity, TraceResult& trace, int flags = 0, int maxLodToDecal = 0);

// The surface's bullet-impact sound where the trace hit (or at position when it missed).
void PlayImpactSound(C_BaseEntity* entity, const TraceResult& trace, const Vector& position, int surfaceProp);

typedef void (*ImpactSoundRouteFn)(const char* soundName, const Vector& position);
// Impact sounds go to the function instead of being played; none plays them again.
void SetImpactSoundRoute(ImpactSoundRouteFn function);

// The entity's damage decal for the damage and material ("Impact.Concrete" without one),
// translated for the material.
const char* ImpactDecalName(C_BaseEntity* entity, int material, int damageType);

// Pushes the first client ragdoll along the ray from the shot's start to the impact; true when
// one was struck.
bool FX_AffectRagdolls(const Vector& impactPoint, const Vector& shotStart, int damageType);

// The game-material character of a surface property; one outside the table is the default
// surface's.
int SurfaceMaterialCharacter(int surfaceProp);

// --- the bursts --------------------------------------------------------------------------

// Dust whose particles slow down hard and fade.
class CDustParticle : public CSimpleEmitter
{
public:
	explicit CDustParticle(const char* debugName) : CSimpleEmitter(debugName) {}
	static CSmartPtr<CDustParticle> Create(const char* debugName);

	float UpdateAlpha(const SimpleParticle* particle) override;
	float UpdateRoll(SimpleParticle* particle, float timeDelta) override;
	void UpdateVelocity(SimpleParticle* particle, float timeDelta) override;
};

enum
{
	FLAGS_CUSTIOM_EFFECTS_NOFLECKS = 0x1,
};

// The burst for the hit surface's material character: nothing on sky, nodraw and the like.
void PerformImpactEffects(const Vector& origin, const TraceResult& trace, const Vector& shotDirection, int material,
						  int scale, int flags = 0);
void FX_DebrisFlecks(const Vector& origin, const TraceResult& trace, char materialType, int scale, bool noFlecks);
void FX_GlassImpact(const Vector& position, const Vector& normal);
void FX_AntlionImpact(const Vector& position, const TraceResult& trace);
void FX_DustImpact(const Vector& origin, const TraceResult& trace, int scale);
void FX_CreateImpactDust(const Vector& position, const Vector& normal);
void FX_Blood(const Vector& position, const Vector& direction, float r, float g, float b, float a);
void FX_BugBlood(const Vector& position, const Vector& direction);

// The lit colour (0..1 per channel) of the surface where the trace hit.
void GetColorForSurface(const TraceResult& trace, Vector* colour);
