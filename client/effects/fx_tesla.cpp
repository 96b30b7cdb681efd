/*
 * Draws electric arcs as beams, either outwards from a point to whatever the traces hit or between
 * the hitboxes of an entity. FX_Tesla picks directions, traces them and passes each end point to
 * FX_BuildTeslaZap, adding a splash and glow where the eye can see the hit. FX_BuildTeslaHitbox
 * makes a beam across the body, sometimes a second one to nearby geometry, and a brief light. The
 * callbacks at the end turn effect data into these beams, and arcs are skipped when the beam
 * interface is absent.
 */
#include "client/effects/fx_tesla.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "client/animation/c_baseanimating.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/effects.h"
#include "client/effects/fx_sparks.h"
#include "client/effects/particles_simple.h"
#include "client/effects/viewrenderbeams.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/client_util.h"
#include "client/entry/collisionproperty.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/iclientrender.h"
#include "platform/quenlib/random.h"
#include "shared/effects/effect_data.h"
#include "shared/effects/ieffects.h"

namespace
{
constexpr int kMaskTesla = 0x46004003;
constexpr int kMaskHitboxTrace = 0x400B;

void VisualizeTrace(const TraceResult& trace)
{
	// Looked up for each trace, so switching the variable takes effect at once.
	const ConVar* visualize = cvar ? cvar->FindVar("r_visualizetraces") : nullptr;
	if (visualize && visualize->GetInt() != 0 && debugoverlay)
		debugoverlay->OverlayLine(&trace.startpos.x, &trace.endpos.x, 255, 0, 0, true, 0.0f);
}

void TraceLine(const Vector& start, const Vector& end, int mask, const C_BaseEntity* ignore, TraceResult& trace)
{
	trace = TraceResult();
	// Filled in before the early return, so that without a trace interface the caller still has an
	// end point to run its arc to.
	trace.startpos = start;
	trace.endpos = end;
	if (!enginetrace)
		return;
	Ray ray;
	ray.Init(start, end);
	CTraceFilterSimple filter(ignore, 0);
	enginetrace->TraceRay(ray, mask, &filter, &trace);
}

// The glow where an arc meets something the eye can see.
void TeslaGlow(const Vector& point)
{
	CSmartPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("dust");
	emitter->SetSortOrigin(point);
	SimpleParticle* p = emitter->AddSimpleParticle(emitter->GetPMaterial("effects/tesla_glow_noz"), point);
	if (!p)
		return;
	p->m_flDieTime = RandomFloat(0.5f, 1.0f);
	p->m_vecVelocity = Vector(0.0f, 0.0f, 0.0f);
	// Draws above 1 are cut to 1, so about half of the glows are full white and the rest go down
	// to about three quarters.
	const float grey = std::min(RandomFloat(0.75f, 1.25f), 1.0f) * 255.0f;
	p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = static_cast<unsigned char>(grey);
	p->m_uchStartAlpha = 255;
	p->m_uchEndAlpha = 10;
	// Cut to a whole number of at least 6, so the end size, two less, can't wrap below zero.
	const int size = static_cast<int>(RandomFloat(6.0f, 13.0f));
	p->m_uchStartSize = static_cast<unsigned char>(size);
	p->m_uchEndSize = static_cast<unsigned char>(size - 2);
	p->m_flRoll = RandomFloat(0.0f, 360.0f);
	p->m_flRollDelta = 0.0f;
}
} // namespace

namespace
{
// An arc of the beam sprite: 20 segments of noise 16 fading over 0.3 of its length, at
// brightness 200, ending one unit wide.
BeamInfo_t ArcBeam(const char* spriteName, float life, float width, const Vector& colour, int flags)
{
	// Holds the look alone. The caller adds the ends: two points in FX_BuildTeslaZap, an entity
	// attachment and a point in TeslaZapCallback.
	BeamInfo_t info;
	info.kind = BEAMKIND_TESLA;
	info.modelName = spriteName;
	info.life = life;
	info.width = width;
	info.endWidth = 1.0f;
	info.fadeLength = 0.3f;
	info.amplitude = 16.0f;
	info.brightness = 200.0f;
	info.speed = 0.0f;
	info.startFrame = 0;
	info.frameRate = 1.0f;
	info.red = colour.x * 255.0f;
	info.green = colour.y * 255.0f;
	info.blue = colour.z * 255.0f;
	info.segments = 20;
	info.renderable = true;
	info.flags = flags;
	return info;
}
} // namespace

void FX_BuildTeslaZap(C_BaseEntity*, const Vector& start, const Vector& end, const char* spriteName, float width,
					  const Vector& colour, int flags, float life)
{
	if (!beams)
		return;
	BeamInfo_t info = ArcBeam(spriteName, life, width, colour, flags);
	info.start = start;
	info.end = end;
	beams->CreateBeamPoints(info);
}

void FX_Tesla(const TeslaInfo& info)
{
	C_BaseEntity* ignore = ClientEntityList().GetBaseEntity(info.m_nEntIndex);
	// About two thirds of the beams form a ring and the rest go off at random: 6 beams give 4 and
	// 2.
	const int ringBeams = 2 * info.m_nBeams / 3;
	const float startAngle = RandomFloat(0.0f, 360.0f);
	// Whole degrees between neighbours, 60 for 6 beams. The test avoids dividing by zero when
	// there are none.
	const int step = info.m_nBeams > 0 ? static_cast<int>(360.0f / info.m_nBeams) : 0;
	for (int i = 0; i < info.m_nBeams; ++i)
	{
		TraceResult trace;
		// Up to four tries to hit something. A ring beam keeps its yaw and draws a new z each
		// time; a free beam draws a whole new direction. If all four miss, the last trace stands
		// and the arc ends in the air.
		for (int attempt = 0; attempt < 4; ++attempt)
		{
			Vector direction;
			if (i < ringBeams)
			{
				QAngle angles = info.m_vAngles;
				angles.y += anglemod(static_cast<float>(i * step) + startAngle);
				AnglesToForward(angles, direction);
				direction.z = RandomFloat(-1.0f, 1.0f);
			}
			else
				direction = Vector{FX_LibraryRandomUnit(), FX_LibraryRandomUnit(), FX_LibraryRandomUnit()};
			NormalizeVector(direction);
			TraceLine(info.m_vPos, info.m_vPos + direction * info.m_flRadius, kMaskTesla, ignore, trace);
			VisualizeTrace(trace);
			if (trace.fraction < 1.0f)
				break;
		}
		// The splash and glow need a real hit that the eye can see. The null handle makes the
		// occlusion test a trace.
		if (trace.fraction < 1.0f && !FX_IsPointOccluded(trace.endpos, nullptr))
		{
			Vector forward;
			AnglesToForward(MainViewAngles(), forward);
			// Pulled 8 units towards the viewer so the sprites don't sink into the surface that
			// was hit.
			const Vector point = trace.endpos - forward * 8.0f;
			if (g_pEffects)
				g_pEffects->EnergySplash(point, forward * -1.0f, false);
			TeslaGlow(point);
		}
		FX_BuildTeslaZap(ignore, info.m_vPos, trace.endpos, info.m_pszSpriteName, info.m_flBeamWidth, info.m_vColor,
						 FBEAM_ONLYNOISEONCE, info.m_flTimeVisible);
	}
}

void FX_TeslaFromEffectData(const CEffectData& data)
{
	TeslaInfo info;
	// Position, angles and entity come from the sender; the look, the six beams and the reach of
	// 192 are fixed here.
	info.m_vPos = data.m_vOrigin;
	info.m_vAngles = data.m_vAngles;
	info.m_nEntIndex = data.m_nEntIndex;
	info.m_pszSpriteName = "sprites/physbeam.vmt";
	info.m_flBeamWidth = 5.0f;
	info.m_nBeams = 6;
	info.m_vColor = Vector(1.0f, 1.0f, 1.0f);
	info.m_flTimeVisible = 0.3f;
	info.m_flRadius = 192.0f;
	FX_Tesla(info);
}

void FX_BuildTeslaHitbox(C_BaseEntity* entity, int hitboxA, int hitboxB, float, const Vector& colour, float life)
{
	if (!entity || !beams)
		return;
	BeamInfo_t info;
	info.kind = BEAMKIND_TESLA;
	info.startEntity = entity;
	info.startAttachment = hitboxA;
	info.endEntity = entity;
	info.endAttachment = hitboxB;
	info.modelName = "sprites/lgtning.vmt";
	info.haloScale = 8.0f;
	info.life = 0.01f;
	info.width = Helper_RandomFloat(3.0f, 6.0f);
	info.endWidth = 0.0f;
	info.amplitude = static_cast<float>(Helper_RandomInt(16, 32));
	info.brightness = 255.0f;
	info.speed = 32.0f;
	info.frameRate = 30.0f;
	info.red = colour.x * 255.0f;
	info.green = colour.y * 255.0f;
	info.blue = colour.z * 255.0f;
	info.segments = 32;
	info.renderable = true;
	info.flags = FBEAM_USE_HITBOXES;
	beams->CreateBeamEntPoint(info);

	// Halfway along each axis of the collision bounds, that is, the middle of the box.
	const Vector centre = entity->CollisionProp()->NormalizedToWorldSpace(Vector(0.5f, 0.5f, 0.5f));
	Vector direction = FX_RandomVector(-1.0f, 1.0f);
	NormalizeVector(direction);
	TraceResult trace;
	TraceLine(centre, centre + direction * 100.0f, kMaskHitboxTrace, entity, trace);
	if (trace.fraction < 1.0f)
	{
		// Reuses the filled-in beam: the start hitbox stays, while the end changes from a hitbox
		// to the point hit. Clearing endEntity is what frees the end from the body.
		info.endEntity = nullptr;
		info.end = trace.endpos;
		info.life = 0.05f;
		info.width = Helper_RandomFloat(2.0f, 6.0f);
		beams->CreateBeamEntPoint(info);
	}
	// The large offset keeps this light's key apart from one that uses the plain entity index.
	if (DynamicLight* light = effects ? effects->AllocateEntityLight(entity->entindex() + (1 << 28)) : nullptr)
	{
		light->origin = centre + FX_RandomVector(-32.0f, 32.0f);
		light->red = 235;
		light->green = 235;
		light->blue = 255;
		light->exponent = 4;
		light->radius = static_cast<float>(Helper_RandomInt(32, 128));
		// Ten times the radius per second brings the light to nothing in the 0.1 s it lives: a
		// radius of 64 decays at 640.
		light->decay = light->radius * 10.0f;
		light->dieTime = (g_engineGlobals ? g_engineGlobals->curtime : 0.0f) + 0.1f;
	}
}

namespace
{
void TeslaZapCallback(const CEffectData& data)
{
	C_BaseEntity* entity = ClientEntityList().GetBaseEntity(data.m_nEntIndex);
	if (!entity || !beams)
		return;
	// The effect's scale is used as the beam width here.
	BeamInfo_t info = ArcBeam("sprites/physbeam.vmt", 0.3f, data.m_flScale, Vector(1.0f, 1.0f, 1.0f), 0);
	info.startEntity = entity;
	info.startAttachment = data.m_nAttachmentIndex;
	info.end = data.m_vOrigin;
	beams->CreateBeamEntPoint(info);
}

// Arcs between random hitboxes of an animated entity whose bones can be set up.
void TeslaHitboxesCallback(const CEffectData& data)
{
	C_BaseEntity* entity = ClientEntityList().GetBaseEntity(data.m_nEntIndex);
	C_BaseAnimating* animating = entity ? entity->GetBaseAnimating() : nullptr;
	const StudioHitboxSet* set = animating && animating->GetModel() ? animating->GetCurrentHitboxSet() : nullptr;
	// Filled by HitboxToWorldTransforms, whose failure ends the callback. The set is tested first,
	// and it is null whenever animating is, so the call below has an object.
	Matrix3x4* bones[STUDIO_MAX_BONES];
	if (!set || !animating->HitboxToWorldTransforms(bones))
		return;
	// A set without boxes has nothing to arc between.
	const int hitboxes = StudioHitboxSet_Count(set);
	if (hitboxes < 1)
		return;
	// Rounds to the nearest whole count, so 2.5 gives 3 arcs and anything below 0.5 gives none.
	const int count = static_cast<int>(data.m_flMagnitude + 0.5f);
	for (int i = 0; i < count; ++i)
	{
		// Hitboxes are numbered from 1 here, up to and including the count. The two draws are
		// independent and may pick the same box.
		const int from = Helper_RandomInt(1, hitboxes);
		const int to = Helper_RandomInt(1, hitboxes);
		const float life = Helper_RandomFloat(0.05f, 0.2f);
		FX_BuildTeslaHitbox(animating, from, to, data.m_flScale, Vector(1.0f, 1.0f, 1.0f), life);
	}
}
} // namespace

QV_CLIENT_EFFECT("TeslaZap", TeslaZapCallback);
QV_CLIENT_EFFECT("TeslaHitboxes", TeslaHitboxesCallback);
