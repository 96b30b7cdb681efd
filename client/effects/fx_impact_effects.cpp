// The bursts a shot raises where it hits, chosen by the surface's material
// character, tinted by the surface's lit colour.
#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "client/effects/c_recipientfilter.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/effects.h"
#include "client/effects/fx_explosion.h"
#include "client/effects/fx_impact.h"
#include "client/effects/fx_sparks.h"
#include "client/effects/particles_3d.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clienteffectprecachesystem.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/modelinfo.h"
#include "shared/effects/effect_data.h"
#include "shared/effects/ieffects.h"

// Builds the short-lived particle bursts for a shot's impact. PerformImpactEffects picks a routine
// by material character, while glass is also reached through its own registered effect. Routines
// that follow the surface's look first ask GetColorForSurface for a 0..1 colour, then vary it per
// particle with Tint or TintByte. Particles go either to an emitter created for the burst or, as
// filled-in records, to the shared emitters through CEZParticleInit. The particle helpers set
// neutral defaults, so each burst has to supply at least lifetime and sizes itself.
extern ConVar r_drawflecks;

CLIENTEFFECT_GROUP(PrecacheEffectImpacts, "effects/fleck_cement1", "effects/fleck_cement2", "effects/fleck_antlion1",
				   "effects/fleck_antlion2", "effects/fleck_wood1", "effects/fleck_wood2", "effects/blood",
				   "effects/blood2", "sprites/bloodspray", "particle/particle_noisesphere", "particle/particle_sphere")

namespace
{
Vector ImpactEffectsNormalised(Vector v)
{
	const float length = v.Length();
	return length > 0.0f ? v * (1.0f / length) : v;
}

// Each axis is drawn separately, so the offset lies in a cube, not a sphere. Added to a unit
// normal with range 0.8, the part along the normal falls between 0.2 and 1.8; callers that don't
// normalise the sum get varied speeds as well as directions.
Vector EngineJitter(float range)
{
	return Vector{Helper_RandomFloat(-range, range), Helper_RandomFloat(-range, range),
				  Helper_RandomFloat(-range, range)};
}

unsigned char TintByte(float weight, float channel) { return ParticleByte(std::min(weight * channel, 1.0f) * 255.0f); }

void Tint(SimpleParticle* p, float weight, const Vector& colour)
{
	// One weight serves all three channels, so the brightness changes and the hue holds until a
	// channel reaches the cap.
	for (int i = 0; i < 3; ++i)
		p->m_uchColor[i] = TintByte(weight, colour[i]);
}

// A blank particle record for the shared emitters: at the point, age 0, end alpha 0.
SimpleParticle BlankParticle(const Vector& at)
{
	// Only the position is filled in here. The caller must set colour, sizes, start alpha and die
	// time before passing the record on.
	SimpleParticle p = {};
	p.m_Pos = at;
	return p;
}

SimpleParticle* AddParticleTo(CSimpleEmitter* emitter, PMaterialHandle material, const Vector& at)
{
	SimpleParticle* p = static_cast<SimpleParticle*>(emitter->AddParticle(sizeof(SimpleParticle), material, at));
	// Null means the emitter gave no particle. Callers must test for it, and they differ in
	// whether they then skip one particle or end the burst.
	if (!p)
		return nullptr;
	p->m_vecVelocity = Vector(0.0f, 0.0f, 0.0f);
	// The die time starts at 0 as a placeholder. Each caller must raise it, since
	// CDustParticle::UpdateAlpha divides by it.
	p->m_flRoll = p->m_flRollDelta = p->m_flLifetime = p->m_flDieTime = 0.0f;
	p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = 255;
	p->m_uchStartAlpha = 255;
	p->m_uchEndAlpha = 0;
	p->m_uchStartSize = p->m_uchEndSize = 0;
	p->m_iFlags = 0;
	return p;
}

void GlassImpactCallback(const CEffectData& data) { FX_GlassImpact(data.m_vOrigin, data.m_vNormal); }

// Spinning shards and chunks: oriented quads that bounce off the planes around the point.
CSmartPtr<CSimple3DEmitter> CreateShardEmitter(const char* name, const Vector& at)
{
	CSmartPtr<CSimple3DEmitter> emitter = CSimple3DEmitter::Create(name);
	// The planes the shards bounce off aren't set here; each caller still has to set up
	// m_ParticleCollision.
	emitter->SetSortOrigin(at);
	return emitter;
}

void SetShardColours(Particle3D* p, const unsigned char* front, const unsigned char* back)
{
	for (int c = 0; c < 3; ++c)
	{
		p->m_uchFrontColor[c] = front[c];
		p->m_uchBackColor[c] = back[c];
	}
}
} // namespace

QV_CLIENT_EFFECT("GlassImpact", GlassImpactCallback);

// --- the dust emitter -------------------------------------------------------------------

CSmartPtr<CDustParticle> CDustParticle::Create(const char* debugName)
{
	CDustParticle* emitter = new CDustParticle(debugName);
	emitter->SetDynamicallyAllocated(true);
	return emitter;
}

float CDustParticle::UpdateAlpha(const SimpleParticle* p)
{
	// x is the share of life left, from 1 down to 0. Below three quarters it is squared, so the
	// dust thins early: at half its life it returns 0.25, while at one fifth it still returns 0.8.
	// The die time must not be zero.
	const float x = 1.0f - p->m_flLifetime / p->m_flDieTime;
	return x < 0.75f ? x * x : x;
}

float CDustParticle::UpdateRoll(SimpleParticle* p, float timeDelta) { return SpinDownParticleRoll(p, timeDelta, 8.0f, 0.5f); }

void CDustParticle::UpdateVelocity(SimpleParticle* p, float timeDelta)
{
	// Being static, this cache is shared by all dust emitters, not held per emitter. The damping
	// constants passed with it are therefore the same for each of them.
	static ParticleDampingCache cache;
	DampenParticleVelocity(p, timeDelta, 2.0f, 32.0f, cache);
}

// --- the choice ---------------------------------------------------------------------------

void PerformImpactEffects(const Vector& origin, const TraceResult& trace, const Vector& shotDirection, int material,
						  int scale, int flags)
{
	// Sky, nodraw and the like keep no mark of a shot.
	if (trace.surface.flags & 0x384)
		return;
	// Either the console variable or the caller's flag turns flecks off. This affects just the
	// debris burst, which still raises its dust.
	const bool noFlecks = r_drawflecks.GetInt() == 0 || (flags & FLAGS_CUSTIOM_EFFECTS_NOFLECKS);
	const Vector& normal = trace.plane.normal;
	switch (material)
	{
	case 'A':
		FX_AntlionImpact(origin, trace);
		break;
	case 'C':
	case 'T':
	case 'W':
		// The character is passed on because the burst chooses wood or cement flecks by it; 'C'
		// and 'T' look the same there.
		FX_DebrisFlecks(origin, trace, static_cast<char>(material), scale, noFlecks);
		break;
	case 'D':
	case 'N':
		FX_DustImpact(origin, trace, scale);
		break;
	case 'M':
	case 'V':
	{
		// Mirrors the shot about the surface: the part along the normal is reversed and the rest
		// kept. A direction of (0.6, 0, -0.8) on a floor with normal (0, 0, 1) has a dot product
		// of -0.8 and becomes (0.6, 0, 0.8). The jitter below then keeps repeated sparks from
		// following one line.
		const Vector reflected = shotDirection - normal * (2.0f * DotProduct(shotDirection, normal));
		FX_MetalSpark(origin, reflected + EngineJitter(0.2f), normal, scale);
		break;
	}
	case 'P':
		if (g_pEffects)
			g_pEffects->Sparks(origin + normal, 1, 1, nullptr);
		break;
	default:
		// A character from the network that names no burst makes none.
		break;
	}
}

void GetColorForSurface(const TraceResult& trace, Vector* colour)
{
	// Runs a tenth past the hit so that the sampling line crosses the surface instead of stopping
	// on it. A trace of 100 units is sampled over 110.
	const Vector sample = trace.startpos + (trace.endpos - trace.startpos) * 1.1f;
	// White light and white base colour are the fallback: if the engine interface needed below is
	// null, the result is plain white.
	float lighting[3] = {1.0f, 1.0f, 1.0f};
	float base[3] = {1.0f, 1.0f, 1.0f};
	if (DidHitWorld(trace))
	{
		// On the world entity, hitbox 0 is the world's own surface and a higher value is a static
		// prop's index plus one, the same numbering Impact uses.
		if (trace.hitbox == 0)
		{
			if (engine)
				engine->TraceLineMaterialAndLighting(trace.startpos, sample, lighting, base);
		}
		else if (staticpropmgr)
			staticpropmgr->GetStaticPropMaterialColorAndLighting(trace.hitbox - 1, trace.endpos, lighting, base);
	}
	else
	{
		C_BaseEntity* entity = TraceHitEntity(trace);
		if (!entity)
		{
			Msg("Couldn't find surface in GetColorForSurface()\n");
			*colour = Vector(255.0f, 255.0f, 255.0f);
			return;
		}
		if (modelinfo)
		{
			const Vector& origin = entity->GetAbsOrigin();
			const QAngle& angles = entity->GetAbsAngles();
			modelinfo->GetModelMaterialColorAndLighting(entity->GetModel(), origin, angles, trace.endpos, lighting, base);
		}
	}
	// Lighting is raised to 1/2.2 to bring linear light to display brightness, then multiplied by
	// the base colour. Light 0.5 becomes about 0.73. Clamping at zero matters because pow of a
	// negative number with this exponent gives NaN.
	for (int i = 0; i < 3; ++i)
		(*colour)[i] = std::pow(std::max(lighting[i], 0.0f), 1.0f / 2.2f) * base[i];
}

// --- the bursts ---------------------------------------------------------------------------

void FX_DebrisFlecks(const Vector& origin, const TraceResult& trace, char materialType, int scale, bool noFlecks)
{
	QV_PROFILE_BUDGET("FX_DebrisFlecks", "Particle/Effect Rendering");
	Vector colour;
	GetColorForSurface(trace, &colour);
	const Vector& normal = trace.plane.normal;
	if (!noFlecks)
	{
		const Vector at = trace.endpos + normal;
		CSmartPtr<CFleckParticles> flecks = CFleckParticles::Create("FX_DebrisFlecks", at);
		flecks->SetSortOrigin(at);
		// Larger scales throw a tighter cone: scale 1 gives 0.4, scale 2 gives 0.2, and the floor
		// holds it there from then on. The same value goes to Setup and to the jitter of each
		// fleck.
		const float spread = std::max(0.6f - 0.2f * static_cast<float>(scale), 0.2f);
		flecks->Setup(at, &normal, spread, 64.0f, 128.0f * scale, 800.0f, 0.3f);
		const bool wood = materialType == 'W';
		const PMaterialHandle looks[2] = {flecks->GetPMaterial(wood ? "effects/fleck_wood1" : "effects/fleck_cement1"),
										  flecks->GetPMaterial(wood ? "effects/fleck_wood2" : "effects/fleck_cement2")};
		// At scale 1 this is 4 to 16 flecks, at scale 2 it is 8 to 32. The loop stops at the first
		// one the emitter refuses.
		const int count = Helper_RandomInt(4, 16) * scale;
		for (int i = 0; i < count; ++i)
		{
			FleckParticle* p = flecks->AddFleckParticle(looks[Helper_RandomInt(0, 1)], at);
			if (!p)
				break;
			p->m_flLifetime = 0.0f;
			p->m_flDieTime = 3.0f;
			const Vector dir = normal + EngineJitter(spread);
			p->m_uchSize = static_cast<unsigned char>(Helper_RandomInt(1, 2));
			// Small flecks fly faster: size 1 doubles the drawn speed and size 2 leaves it as it
			// is. At scale 1 that is 128 to 256 against 64 to 128, before the jittered direction's
			// own length.
			p->m_vecVelocity = dir * (Helper_RandomFloat(64.0f, 128.0f * scale) * (3 - p->m_uchSize));
			p->m_flRoll = Helper_RandomFloat(0, 360);
			p->m_flRollDelta = Helper_RandomFloat(0, 360);
			const float w = Helper_RandomFloat(0.75f, 1.25f);
			for (int c = 0; c < 3; ++c)
				p->m_uchColor[c] = TintByte(w, colour[c]);
		}
	}

	const Vector q = trace.endpos + normal * 2.0f;
	const PMaterialHandle smoke = g_ParticleMgr.GetPMaterial("particle/particle_smokegrenade");
	const PMaterialHandle speck = g_ParticleMgr.GetPMaterial("effects/blood");
	// The shared steps for the dust below: place, tint and aim, then let fill set the rest, then
	// hand the record over. The record is submitted after fill, so whatever fill writes overrides
	// the defaults.
	auto dust = [&](PMaterialHandle material, auto&& fill)
	{
		SimpleParticle p = BlankParticle(q);
		const Vector dir = normal + EngineJitter(0.8f);
		Tint(&p, Helper_RandomFloat(0.5f, 1.25f), colour);
		fill(p, dir);
		CEZParticleInit::AddSimpleParticle(&p, material);
	};
	// The second puff gets up to twice the outward speed and twice the downward pull, which draws
	// the pair apart.
	for (int k = 1; k <= 2; ++k)
		dust(smoke,
			 [&](SimpleParticle& p, const Vector& dir)
			 {
				 p.m_flDieTime = 1.0f;
				 p.m_uchStartSize = static_cast<unsigned char>(scale * Helper_RandomInt(2, 4));
				 // The scale enters twice, here and through the start size. A start of 3 at scale
				 // 1 ends at 24.
				 p.m_uchEndSize = static_cast<unsigned char>(p.m_uchStartSize * scale * 8);
				 p.m_vecVelocity = dir * (Helper_RandomFloat(2, 24) * k);
				 p.m_vecVelocity.z -= Helper_RandomFloat(8, 32) * k;
				 p.m_uchStartAlpha = static_cast<unsigned char>(Helper_RandomInt(100, 200));
				 p.m_flRoll = Helper_RandomFloat(0, 360);
				 p.m_flRollDelta = Helper_RandomFloat(-1, 1);
			 });
	for (int i = 0; i < 4; ++i)
		dust(speck,
			 [&](SimpleParticle& p, const Vector& dir)
			 {
				 p.m_flDieTime = Helper_RandomFloat(0.25f, 0.5f);
				 p.m_uchStartSize = static_cast<unsigned char>(Helper_RandomInt(1, 4));
				 p.m_uchEndSize = static_cast<unsigned char>(p.m_uchStartSize * 4);
				 p.m_vecVelocity = dir * Helper_RandomFloat(8, 32);
				 p.m_vecVelocity.z -= Helper_RandomFloat(8, 64);
				 p.m_uchStartAlpha = 255;
				 p.m_flRoll = Helper_RandomFloat(0, 360);
				 p.m_flRollDelta = Helper_RandomFloat(-2, 2);
			 });
	dust(smoke,
		 [&](SimpleParticle& p, const Vector& dir)
		 {
			 p.m_flDieTime = Helper_RandomFloat(1.0f, 1.5f);
			 p.m_uchStartSize = static_cast<unsigned char>(Helper_RandomInt(4, 8));
			 p.m_uchEndSize = static_cast<unsigned char>(p.m_uchStartSize * 4);
			 p.m_vecVelocity = dir * Helper_RandomFloat(2, 24);
			 // Assigned, not subtracted as in the two groups above: the vertical part of the
			 // direction is discarded, so the last puff drifts sideways and hangs even over a
			 // floor.
			 p.m_vecVelocity.z = Helper_RandomFloat(-2, 2);
			 p.m_uchStartAlpha = static_cast<unsigned char>(Helper_RandomInt(100, 200));
			 p.m_flRoll = Helper_RandomFloat(0, 360);
			 p.m_flRollDelta = Helper_RandomFloat(-2, 2);
		 });
}

void FX_DustImpact(const Vector& origin, const TraceResult& trace, int scale)
{
	QV_PROFILE_BUDGET("FX_DustImpact", "Particle/Effect Rendering");
	CSmartPtr<CDustParticle> emitter = CDustParticle::Create("dust");
	emitter->SetSortOrigin(origin);
	Vector colour;
	GetColorForSurface(trace, &colour);
	const Vector& normal = trace.plane.normal;
	const PMaterialHandle smoke = emitter->GetPMaterial("particle/particle_smokegrenade");
	const PMaterialHandle speck = emitter->GetPMaterial("effects/blood");
	auto add = [&](PMaterialHandle material) -> SimpleParticle*
	{
		// Particles start at the given origin, while the tint comes from the surface the trace
		// struck.
		SimpleParticle* p = AddParticleTo(emitter, material, origin);
		if (p)
		{
			Tint(p, Helper_RandomFloat(0.75f, 1.25f), colour);
			p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
		}
		return p;
	};
	// The index shapes a plume. Puff 0 has zero speed and stays at the hit, while later ones start
	// larger and faster: at scale 1, puff 3 begins at size 9 to 12 or up to 16 and moves at 750 to
	// 1500. CDustParticle's damping then brakes them.
	for (int i = 0; i < 4; ++i)
	{
		SimpleParticle* p = add(smoke);
		if (!p)
			continue;
		p->m_flDieTime = Helper_RandomFloat(0.5f, 1.0f);
		// The normal weighs 1 to 6 against a jitter of at most 0.2 per axis, so the plume stays a
		// narrow jet. Normalising leaves the speed to the next line.
		const Vector dir = ImpactEffectsNormalised(FX_RandomVector(-0.2f, 0.2f) + normal * Helper_RandomFloat(1, 6));
		p->m_vecVelocity = dir * (Helper_RandomFloat(250, 500) * i * scale);
		p->m_uchStartSize = static_cast<unsigned char>(Helper_RandomInt(3, 4) * (i + 1) * scale);
		p->m_uchEndSize = static_cast<unsigned char>(p->m_uchStartSize * scale * 4);
		p->m_uchStartAlpha = static_cast<unsigned char>(Helper_RandomInt(32, 255));
		p->m_flRollDelta = Helper_RandomFloat(-8, 8);
	}
	// Specks follow the same pattern, but here the scale has no effect on size or speed.
	for (int i = 0; i < 4; ++i)
	{
		SimpleParticle* p = add(speck);
		if (!p)
			continue;
		p->m_flDieTime = Helper_RandomFloat(0.25f, 0.75f);
		const Vector dir = ImpactEffectsNormalised(FX_RandomVector(-0.2f, 0.2f) + normal * Helper_RandomFloat(1, 6));
		p->m_vecVelocity = dir * (Helper_RandomFloat(250, 500) * i);
		p->m_uchStartSize = static_cast<unsigned char>(Helper_RandomInt(2, 4) * (i + 1));
		p->m_uchEndSize = static_cast<unsigned char>(p->m_uchStartSize * 2);
		p->m_uchStartAlpha = 255;
		p->m_flRollDelta = Helper_RandomFloat(-2, 2);
	}
	for (int i = 0; i < 4; ++i)
	{
		SimpleParticle* p = add(smoke);
		if (!p)
			continue;
		p->m_flDieTime = Helper_RandomFloat(0.5f, 1.0f);
		// Here the jitter is as strong as the normal and the speed at most 50, which leaves a
		// slow, wide haze around the hit instead of a jet.
		p->m_vecVelocity = ImpactEffectsNormalised(FX_RandomVector(-1, 1) + normal) * Helper_RandomFloat(0, 50);
		p->m_uchStartSize = static_cast<unsigned char>(Helper_RandomInt(1, 4));
		p->m_uchEndSize = static_cast<unsigned char>(p->m_uchStartSize * 4);
		p->m_uchStartAlpha = static_cast<unsigned char>(Helper_RandomInt(32, 64));
		p->m_flRollDelta = Helper_RandomFloat(-16, 16);
	}
}

void FX_GlassImpact(const Vector& position, const Vector& normal)
{
	QV_PROFILE_BUDGET("FX_GlassImpact", "Particle/Effect Rendering");
	CSmartPtr<CSimple3DEmitter> shards = CreateShardEmitter("FX_GlassImpact", position);
	float light[3] = {1.0f, 1.0f, 1.0f};
	if (engine)
		engine->GetLightForPoint(position, true, light);
	// Lifts each channel 30 percent of the way to full, so shards stay visible in the dark: 0
	// becomes 0.3, 0.5 becomes 0.65 and 1 stays 1.
	for (float& l : light)
		l += (1.0f - l) * 0.3f;
	// One base size is drawn per burst and each shard varies by half of it either way. With a base
	// of 4, shards measure 2 to 6.
	const float s = Helper_RandomFloat(2, 6);
	const int count = Helper_RandomInt(2, 4);
	const PMaterialHandle looks[2] = {shards->GetPMaterial("effects/fleck_glass1"),
									  shards->GetPMaterial("effects/fleck_glass2")};
	for (int i = 0; i < count; ++i)
	{
		Particle3D* p = shards->AddParticle3D(looks[Helper_RandomInt(0, 1)], position);
		if (!p)
			continue;
		p->m_flLifeRemaining = Helper_RandomFloat(2.5f, 5.0f);
		for (int axis = 0; axis < 3; ++axis)
		{
			const float along = normal[axis] + Helper_RandomFloat(-0.8f, 0.8f);
			// Each axis draws its own speed, so shards scatter unevenly. Along a normal component
			// of 1 the factor is 0.2 to 1.8 and the motion is always outward; across it, a shard
			// may go either way at up to 240.
			p->m_vecVelocity[axis] = along * Helper_RandomFloat(1, 300);
		}
		p->m_uchSize = ParticleByte(s + Helper_RandomFloat(-s / 2, s / 2));
		p->m_vAngles = FX_RandomVector(0, 360);
		p->m_flAngSpeed = Helper_RandomFloat(-800, 800);
		// Slightly more blue than red or green gives a cool tint under white light; the light at
		// the point scales it.
		const float tint[3] = {200, 200, 210};
		unsigned char colour[3];
		for (int c = 0; c < 3; ++c)
			colour[c] = ParticleByte(light[c] * tint[c]);
		SetShardColours(p, colour, colour);
	}
	// Set up once the shards exist but before the function returns, with the struck surface's
	// normal as the plane to bounce from.
	shards->m_ParticleCollision.Setup(position, &normal, 0.8f, 1.0f, 300.0f, 800.0f, 0.3f);

	const Vector q = position + normal * 2.0f;
	const PMaterialHandle speck = g_ParticleMgr.GetPMaterial("effects/blood");
	const PMaterialHandle smoke = g_ParticleMgr.GetPMaterial("particle/particle_smokegrenade");
	// Later specks are both faster and pulled down harder: the first falls by 16 to 32, the fourth
	// by 64 to 128.
	for (int k = 1; k <= 4; ++k)
	{
		SimpleParticle p = BlankParticle(q);
		const Vector dir = normal + EngineJitter(0.8f);
		p.m_uchColor[0] = p.m_uchColor[1] = p.m_uchColor[2] = 255;
		p.m_flDieTime = Helper_RandomFloat(0.1f, 0.25f);
		p.m_uchStartSize = static_cast<unsigned char>(Helper_RandomInt(1, 4));
		p.m_uchEndSize = static_cast<unsigned char>(p.m_uchStartSize * 8);
		p.m_vecVelocity = dir * (Helper_RandomFloat(8, 16) * k);
		p.m_vecVelocity.z -= Helper_RandomFloat(16, 32) * k;
		p.m_uchStartAlpha = static_cast<unsigned char>(Helper_RandomInt(128, 255));
		p.m_flRoll = Helper_RandomFloat(0, 360);
		p.m_flRollDelta = Helper_RandomFloat(-1, 1);
		CEZParticleInit::AddSimpleParticle(&p, speck);
	}
	SimpleParticle puff = BlankParticle(q);
	const Vector dir = normal + EngineJitter(0.8f);
	puff.m_uchColor[0] = puff.m_uchColor[1] = puff.m_uchColor[2] = 255;
	puff.m_flDieTime = Helper_RandomFloat(1.0f, 1.5f);
	puff.m_uchStartSize = static_cast<unsigned char>(Helper_RandomInt(4, 8));
	puff.m_uchEndSize = static_cast<unsigned char>(puff.m_uchStartSize * 4);
	puff.m_vecVelocity = dir * Helper_RandomFloat(2, 8);
	// Replaces the vertical speed, so this single puff lingers beside the hit while the specks
	// drop.
	puff.m_vecVelocity.z = Helper_RandomFloat(-2, 2);
	puff.m_uchStartAlpha = static_cast<unsigned char>(Helper_RandomInt(32, 64));
	puff.m_flRoll = Helper_RandomFloat(0, 360);
	puff.m_flRollDelta = Helper_RandomFloat(-2, 2);
	CEZParticleInit::AddSimpleParticle(&puff, smoke);
}

void FX_AntlionImpact(const Vector& position, const TraceResult& trace)
{
	QV_PROFILE_BUDGET("FX_AntlionImpact", "Particle/Effect Rendering");
	// Points from the hit back towards the shooter, and stands in for the surface normal
	// throughout this burst. If the trace has no length it is zero, and the offsets below collapse
	// onto the hit point.
	const Vector back = ImpactEffectsNormalised(trace.startpos - trace.endpos);
	const Vector p = trace.endpos + back * 2.0f;
	CSmartPtr<CSimple3DEmitter> chunks = CreateShardEmitter("FX_DebrisFlecks", p);
	if (!chunks)
		return;
	chunks->m_ParticleCollision.Setup(p, &back, 1.0f, 8.0f, 256.0f, 800.0f, 0.3f);
	const PMaterialHandle chunkLooks[2] = {chunks->GetPMaterial("effects/fleck_antlion1"),
										   chunks->GetPMaterial("effects/fleck_antlion2")};
	const int count = Helper_RandomInt(8, 16);
	// Front faces are white and back faces grey, so a spinning chunk appears to flicker as it
	// turns. Unlike debris, chunks take no colour from the surface.
	static const unsigned char kStart[3] = {255, 255, 255}, kEnd[3] = {128, 128, 128};
	for (int i = 0; i < count; ++i)
	{
		Particle3D* chunk = chunks->AddParticle3D(chunkLooks[Helper_RandomInt(0, 1)], p);
		if (!chunk)
			break;
		chunk->m_flLifeRemaining = 3.0f;
		const Vector dir = back + EngineJitter(1.0f);
		chunk->m_uchSize = static_cast<unsigned char>(Helper_RandomInt(1, 6));
		chunk->m_vecVelocity = dir * Helper_RandomFloat(64, 256);
		chunk->m_vAngles = FX_RandomVector(0, 360);
		chunk->m_flAngSpeed = Helper_RandomFloat(-800, 800);
		SetShardColours(chunk, kStart, kEnd);
	}

	// The dust starts twice as far out as the chunks, 4 units against 2.
	const Vector p2 = trace.endpos + back * 4.0f;
	CSmartPtr<CSimpleEmitter> dust = CSimpleEmitter::Create("FX_DebrisFlecks");
	dust->SetSortOrigin(p2);
	const PMaterialHandle smoke = dust->GetPMaterial("particle/particle_smokegrenade");
	for (int i = 0; i < 4; ++i)
	{
		SimpleParticle* puff = AddParticleTo(dust, smoke, p2);
		if (!puff)
			break;
		puff->m_flDieTime = 2.0f;
		const Vector dir = back + EngineJitter(0.8f);
		puff->m_uchStartSize = static_cast<unsigned char>(Helper_RandomInt(8, 16));
		puff->m_uchEndSize = static_cast<unsigned char>(puff->m_uchStartSize * 4);
		puff->m_vecVelocity = dir * Helper_RandomFloat(4, 64);
		puff->m_uchStartAlpha = static_cast<unsigned char>(Helper_RandomInt(32, 64));
		puff->m_flRoll = Helper_RandomFloat(0, 360);
		puff->m_flRollDelta = Helper_RandomFloat(-3, 3);
		// One random brightness with fixed ratios keeps the dust a warm tan from dark to light.
		// For k = 0.8 the channels come from 204, 183.6 and 153.
		const float k = Helper_RandomFloat(0.5f, 1.0f);
		puff->m_uchColor[0] = ParticleByte(k * 255.0f);
		puff->m_uchColor[1] = ParticleByte(0.9f * k * 255.0f);
		puff->m_uchColor[2] = ParticleByte(0.75f * k * 255.0f);
	}
	// Passes the direction towards the shooter; FX_BugBlood negates it for its drops.
	FX_BugBlood(p, back);
	CLocalPlayerFilter filter;
	C_BaseEntity::EmitSound(filter, 0, "FX_AntlionImpact.ShellImpact", &trace.endpos);
}

void FX_BugBlood(const Vector& position, const Vector& direction)
{
	QV_PROFILE_BUDGET("FX_BugBlood", "Particle/Effect Rendering");
	CSmartPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("FX_Blood");
	emitter->SetSortOrigin(position);
	// Drawn once per call, so the whole spray shares one axis. A jitter of up to 2 per axis can
	// outweigh a unit direction, and bursts from the same shot line differ widely.
	const Vector dir = ImpactEffectsNormalised(direction + EngineJitter(2.0f));
	const PMaterialHandle blood = emitter->GetPMaterial("effects/blood");
	const PMaterialHandle blood2 = emitter->GetPMaterial("effects/blood2");
	auto drop = [&](PMaterialHandle material, const Vector& at) -> SimpleParticle*
	{
		SimpleParticle* p = AddParticleTo(emitter, material, at);
		if (!p)
			return nullptr;
		p->m_uchColor[0] = 255;
		p->m_uchColor[1] = 200;
		p->m_uchColor[2] = 32;
		p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
		p->m_flRollDelta = Helper_RandomFloat(-2, 2);
		return p;
	};
	for (int i = 0; i < 32; ++i)
	{
		SimpleParticle* p = drop(blood, position);
		// A refused drop ends the routine, not just this loop, so the groups after it are left out
		// too.
		if (!p)
			return;
		p->m_flDieTime = 0.25f;
		// The minus sign sends drops against dir. The fixed downward speed added next makes the
		// spray sag.
		p->m_vecVelocity = dir * -Helper_RandomFloat(32, 150);
		p->m_vecVelocity.z -= 32.0f;
		p->m_uchStartSize = static_cast<unsigned char>(Helper_RandomInt(1, 2));
		p->m_uchEndSize = static_cast<unsigned char>(p->m_uchStartSize * Helper_RandomInt(1, 4));
	}
	for (int i = 0; i < 16; ++i)
	{
		SimpleParticle* p = drop(blood2, position);
		if (!p)
			return;
		p->m_flDieTime = Helper_RandomFloat(0.25f, 0.5f);
		p->m_vecVelocity = dir * -Helper_RandomFloat(8, 255);
		p->m_vecVelocity.z -= 16.0f;
		p->m_uchStartAlpha = static_cast<unsigned char>(Helper_RandomInt(16, 32));
		p->m_uchStartSize = static_cast<unsigned char>(Helper_RandomInt(1, 3));
		p->m_uchEndSize = static_cast<unsigned char>(p->m_uchStartSize * Helper_RandomInt(1, 4));
	}
	for (int k = 0; k < 16; ++k)
	{
		SimpleParticle* p = drop(blood2, position + FX_RandomVector(-2, 2));
		if (!p)
			return;
		// Runs from 1 to 1.9375 over the loop, so later drops move and fall faster. At k = 8 it is
		// 1.5, giving 112.5 against dir and 96 downward, plus a small random drift.
		const float along = k / 16.0f + 1.0f;
		p->m_flDieTime = Helper_RandomFloat(0.25f, 0.5f);
		p->m_vecVelocity = FX_RandomVector(-16, 16) - dir * (along * 75.0f);
		p->m_vecVelocity.z -= along * 64.0f;
		p->m_uchStartSize = static_cast<unsigned char>(Helper_RandomInt(1, 2));
		p->m_uchEndSize = static_cast<unsigned char>(p->m_uchStartSize * 4);
	}
}

void FX_Blood(const Vector& position, const Vector& direction, float r, float g, float b, float a)
{
	QV_PROFILE_BUDGET("FX_Blood", "Particle/Effect Rendering");
	CSmartPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("FX_Blood");
	emitter->SetSortOrigin(position);
	const Vector dir = ImpactEffectsNormalised(direction + EngineJitter(1.0f));
	auto drop = [&](const char* material) -> SimpleParticle*
	{
		SimpleParticle* p = AddParticleTo(emitter, emitter->GetPMaterial(material), position);
		if (!p)
			return nullptr;
		// The colour and alpha arguments are taken on a 0..255 scale, not the 0..1 scale that
		// GetColorForSurface returns.
		p->m_uchColor[0] = ParticleByte(r);
		p->m_uchColor[1] = ParticleByte(g);
		p->m_uchColor[2] = ParticleByte(b);
		p->m_uchStartSize = 2;
		p->m_uchEndSize = 8;
		return p;
	};
	for (int i = 0; i < 2; ++i)
	{
		SimpleParticle* p = drop("effects/blood");
		if (!p)
			return;
		p->m_flDieTime = Helper_RandomFloat(0.25f, 0.5f);
		// The first drop is multiplied by zero and merely falls; the second also moves along dir
		// at 2 to 8. Here, unlike FX_BugBlood, the drops go with dir.
		p->m_vecVelocity = dir * (Helper_RandomFloat(2, 8) * i);
		p->m_vecVelocity.z += Helper_RandomFloat(-32, -16);
		p->m_uchStartAlpha = ParticleByte(a);
		p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
		p->m_flRollDelta = Helper_RandomFloat(-2, 2);
	}
	for (int j = 0; j < 2; ++j)
	{
		SimpleParticle* p = drop("effects/blood2");
		if (!p)
			return;
		p->m_flDieTime = 0.5f;
		// The same stepping again, without the downward pull: the first stays at the wound and the
		// second drifts 4 to 16 along dir.
		p->m_vecVelocity = dir * (Helper_RandomFloat(4, 16) * j);
		p->m_uchStartAlpha = 128;
		p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
		p->m_flRollDelta = Helper_RandomFloat(-4, 4);
	}
}

void FX_CreateImpactDust(const Vector& position, const Vector& normal)
{
	QV_PROFILE_BUDGET("FX_CreateImpactDust", "Particle/Effect Rendering");
	// The two factors together give a start size of 1.5 to 5, cut to a whole number below. With m
	// = 3.5 and k = 1 the puff starts at 3 and ends at 12.
	const float k = Helper_RandomFloat(0.5f, 1.25f);
	const float m = Helper_RandomFloat(3.0f, 4.0f);
	CSmartPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("FX_CreateImpactDust");
	emitter->SetSortOrigin(position);
	SimpleParticle* p =
		AddParticleTo(emitter, emitter->GetPMaterial("particle/particle_sphere"), position + normal * 4.0f);
	if (!p)
		return;
	p->m_flDieTime = 0.1f;
	p->m_uchStartAlpha = static_cast<unsigned char>(Helper_RandomInt(32, 64));
	p->m_uchStartSize = static_cast<unsigned char>(static_cast<int>(m * k));
	p->m_uchEndSize = static_cast<unsigned char>(p->m_uchStartSize * 4);
}
