/*
 * Turns a splash or ripple request into particles, a quad on the water and a sound. The registered
 * effect names lead to callbacks that pick water or slime by a flag bit, and both kinds run
 * through the one Splash routine, which differs only by the recipe it is given. Splash samples the
 * light first, since the tint and level colour all it then makes: spray streaks, droplets and, on
 * water, a ripple. The emitter classes afterwards move, clip and fade their particles on each
 * simulation step.
 */
#include "client/effects/fx_water.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "client/effects/c_recipientfilter.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/fx_line.h"
#include "client/effects/fx_sparks.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clienteffectprecachesystem.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/enginetrace.h"
#include "shared/effects/effect_data.h"
#include "shared/physics/contents.h"
#include "shared/sound/emitsound.h"

// Read by the two gunshot splash functions alone, so a "waterripple" effect still shows at 0.
ConVar cl_show_splashes("cl_show_splashes", "1", 0);

CLIENTEFFECT_GROUP(PrecacheEffectSplash, "effects/splash1", "effects/splash2", "effects/splash4",
				   "effects/splashwake1", "effects/slime1")

namespace
{
constexpr float kPi = 3.14159265358979f;

// A zero vector comes back unchanged instead of being divided by its length.
Vector WaterNormalised(Vector v)
{
	const float length = v.Length();
	return length > 0.0f ? v * (1.0f / length) : v;
}

// The product is capped at 1 before it becomes a byte: weight 1.25 on a channel of 0.9 gives
// 1.125, hence 255.
unsigned char WaterTintByte(float weight, float channel) { return ParticleByte(std::min(weight * channel, 1.0f) * 255.0f); }

void PlaySplashSound(const Vector& origin)
{
	EmitSoundParams params;
	params.m_nChannel = 2;
	params.m_pSoundName = "Physics.WaterSplash";
	params.m_flVolume = 1.0f;
	params.m_SoundLevel = 75;
	params.m_nPitch = 100;
	// Only the address is stored, so the caller's vector has to live through the EmitSound call.
	params.m_pOrigin = &origin;
	CLocalPlayerFilter filter;
	C_BaseEntity::EmitSound(filter, 0, params);
}

// What differs between a splash on water and one on slime.
struct SplashRecipe
{
	// Upper limit of k, which is scale / 8: water with 4 stops growing at scale 32, slime with 1
	// at scale 8.
	float maxK;
	const char* sprayMaterial;
	const char* dropletMaterial;
	int streaks;
	// Half the side of the square the streaks start in, multiplied by k.
	float streakSpread;
	float streakJitter;
	float minWidth, maxWidth;
	// The first two multiply width and streak time by k; slime also recolours the droplets and
	// leaves out the ripple.
	bool widthByK, streakTimeByK, slime;
};

// The light is sampled off the surface, scale units along the normal. That distance and the
// droplets' bloat use the raw scale; the rest uses the capped k, so water at scale 16 has k = 2
// and slime at 16 has k = 1.
void Splash(const Vector& origin, const Vector& normal, float scale, const SplashRecipe& recipe)
{
	Vector tint;
	float level;
	GetSurfaceLighting(origin + normal * scale, &tint, &level);
	const float k = std::min(scale / 8.0f, recipe.maxK);

	CSmartPtr<CTrailParticles> spray = CTrailParticles::Create("splash");
	spray->SetSortOrigin(origin);
	spray->SetGravity(800.0f);
	spray->SetFlag(TRAILFLAG_DAMPEN_VELOCITY);
	spray->SetVelocityDampen(2.0f);
	const PMaterialHandle sprayLook = g_ParticleMgr.GetPMaterial(recipe.sprayMaterial);
	for (int i = 0; i < recipe.streaks; ++i)
	{
		const Vector at = origin + Vector{Helper_RandomFloat(-recipe.streakSpread, recipe.streakSpread) * k,
										  Helper_RandomFloat(-recipe.streakSpread, recipe.streakSpread) * k, 0.0f};
		TrailParticle* p = spray->AddTrailParticle(sprayLook, at);
		// A failed allocation ends the streaks only; droplets, ripple and sound still follow.
		if (!p)
			break;
		p->m_flLifetime = 0.0f;
		p->m_flDieTime = Helper_RandomFloat(0.25f, 0.5f);
		p->m_vecVelocity = (FX_RandomVector(-recipe.streakJitter, recipe.streakJitter) + normal) *
						   Helper_RandomFloat(150.0f * k, 300.0f * k);
		// An extra push along world z, whatever the normal is.
		p->m_vecVelocity.z += Helper_RandomFloat(32.0f, 64.0f) * k;
		p->m_flMaxWidth = Helper_RandomFloat(recipe.minWidth, recipe.maxWidth) * (recipe.widthByK ? k : 1.0f);
		p->m_flStreakTime = Helper_RandomFloat(0.025f, 0.05f) * (recipe.streakTimeByK ? k : 1.0f);
		// One weight for the three channels varies the brightness of a streak and keeps its hue
		// until a channel saturates.
		const float w = Helper_RandomFloat(0.75f, 1.25f);
		for (int c = 0; c < 3; ++c)
			p->m_Color[c] = WaterTintByte(w, tint[c]);
		p->m_Color[3] = ParticleByte(level * 255.0f);
	}

	CSmartPtr<CSplashParticle> droplets = CSplashParticle::Create("splish");
	droplets->SetSortOrigin(origin);
	// Without this call the droplets would neither be clipped nor fade at the surface.
	droplets->SetWaterLine(origin.z);
	droplets->SetBloat(scale * 2.0f);
	Vector base = tint;
	if (recipe.slime)
	{
		const float b = Helper_RandomFloat(0.75f, 1.0f);
		// Slime has no blue and a green cut to 0.8, under one random brightness for the whole
		// crown.
		base = Vector(tint.x * b, tint.y * 0.8f * b, 0.0f);
	}
	const PMaterialHandle dropLook = droplets->GetPMaterial(recipe.dropletMaterial);
	// i counts up while n counts down from 8, so the first droplet is the fastest at 400 × k and
	// the last the slowest at 50 × k.
	for (int i = 0, n = 8; n >= 1; ++i, --n)
	{
		SimpleParticle* p = static_cast<SimpleParticle*>(droplets->AddParticle(sizeof(SimpleParticle), dropLook, origin));
		if (!p)
			break;
		p->m_flLifetime = 0.0f;
		p->m_flDieTime = 2.0f;
		p->m_vecVelocity =
			WaterNormalised(FX_RandomVector(-0.2f, 0.2f) + normal * Helper_RandomFloat(4.0f, 6.0f)) * (n * k * 50.0f);
		const float w = Helper_RandomFloat(0.75f, 1.25f);
		for (int c = 0; c < 3; ++c)
			p->m_uchColor[c] = WaterTintByte(w, base[c]);
		// d runs from 1 for the first droplet to 0 for the last. With k = 1 and full light the
		// fastest starts at size 12 and alpha 32, the slowest at size 24 and alpha 255.
		const float d = std::min(std::max((7.0f - i) / 7.0f, 0.0f), 1.0f);
		const int size = static_cast<int>((1.0f - d * 0.5f) * k * 24.0f);
		p->m_uchStartSize = ParticleByte(static_cast<float>(size));
		p->m_uchEndSize = ParticleByte(std::min(size * 2, 255) * 1.0f);
		p->m_uchStartAlpha = ParticleByte((255.0f - d * 223.0f) * level);
		p->m_uchEndAlpha = 0;
		p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
		p->m_flRollDelta = Helper_RandomFloat(-4.0f, 4.0f);
		p->m_iFlags = 0;
	}
	if (!recipe.slime)
		FX_WaterRipple(origin, k, &tint, 1.5f, level);
	PlaySplashSound(origin);
}

// The record's own direction is not used: the splash always points straight up.
void SplashCallback(const CEffectData& data)
{
	const Vector up(0.0f, 0.0f, 1.0f);
	if (data.m_fFlags & 0x1)
		FX_GunshotSlimeSplash(data.m_vOrigin, up, data.m_flScale);
	else
		FX_GunshotSplash(data.m_vOrigin, up, data.m_flScale);
}

void GunshotSplashCallback(const CEffectData& data) { SplashCallback(data); }

void RippleCallback(const CEffectData& data)
{
	// Unlike in a splash, this scale has no upper limit.
	const float scale = data.m_flScale / 8.0f;
	Vector tint;
	float level;
	GetSurfaceLighting(data.m_vOrigin + Vector(0, 0, 4), &tint, &level);
	FX_WaterRipple(data.m_vOrigin, scale, &tint, 1.5f, level);
}
} // namespace

QV_CLIENT_EFFECT("watersplash", SplashCallback);
QV_CLIENT_EFFECT("gunshotsplash", GunshotSplashCallback);
QV_CLIENT_EFFECT("waterripple", RippleCallback);

// --- the emitters -------------------------------------------------------------------------

CSmartPtr<CSplashParticle> CSplashParticle::Create(const char* debugName)
{
	CSplashParticle* emitter = new CSplashParticle(debugName);
	emitter->SetDynamicallyAllocated(true);
	return emitter;
}

void CSplashParticle::SimulateParticles(CParticleSimulateIterator* iterator)
{
	const float dt = iterator->GetTimeDelta();
	for (Particle* particle = iterator->GetFirst(); particle; particle = iterator->GetNext())
	{
		SimpleParticle* p = static_cast<SimpleParticle*>(particle);
		// Velocity is updated before the position, and the water line is tested at the new
		// position. A clipped droplet skips the rest of the loop, so it is not aged or removed a
		// second time.
		UpdateVelocity(p, dt);
		p->m_Pos += p->m_vecVelocity * dt;
		if (m_bClipAtWaterLine && p->m_Pos.z + UpdateScale(p) < m_flWaterLineZ)
		{
			iterator->RemoveParticle(p);
			continue;
		}
		p->m_flLifetime += dt;
		UpdateRoll(p, dt);
		if (p->m_flLifetime >= p->m_flDieTime)
			iterator->RemoveParticle(p);
	}
}

float CSplashParticle::UpdateAlpha(const SimpleParticle* p)
{
	if (!m_bClipAtWaterLine)
		return CSimpleEmitter::UpdateAlpha(p);
	// Opacity climbs from 0 at half a size below the line to full at the line. With size 4 and the
	// line at 100, a droplet at 99 is half faded. A droplet of size 0 simply switches at the line.
	// The end alpha plays no part here.
	const float half = UpdateScale(p) * 0.5f;
	float t = half > 0.0f ? (p->m_Pos.z - (m_flWaterLineZ - half)) / half : (p->m_Pos.z >= m_flWaterLineZ ? 1.0f : 0.0f);
	t = std::min(std::max(t, 0.0f), 1.0f);
	return t * p->m_uchStartAlpha / 255.0f;
}

float CSplashParticle::UpdateRoll(SimpleParticle* p, float timeDelta) { return SpinDownParticleRoll(p, timeDelta, 4.0f, 0.5f); }

void CSplashParticle::UpdateVelocity(SimpleParticle* p, float timeDelta)
{
	// Shared by all splash emitters. Gravity is added after the damping, so a step's own gain, 40
	// for 0.05 s, is not damped in that step.
	static ParticleDampingCache cache;
	DampenParticleVelocity(p, timeDelta, 1.0f / 3.0f, 0.0f, cache);
	p->m_vecVelocity.z -= 800.0f * timeDelta;
}

CSmartPtr<WaterDebrisEffect> WaterDebrisEffect::Create(const char* debugName)
{
	WaterDebrisEffect* emitter = new WaterDebrisEffect(debugName);
	emitter->SetDynamicallyAllocated(true);
	return emitter;
}

float WaterDebrisEffect::UpdateAlpha(const SimpleParticle* p)
{
	// Half a sine wave over the lifetime: nothing at birth, the start alpha halfway, nothing at
	// the end. The die time must not be zero.
	return std::sin(kPi * p->m_flLifetime / p->m_flDieTime) * p->m_uchStartAlpha / 255.0f;
}

// --- light and splashes -------------------------------------------------------------------

void SplitTintAndLuminosity(const Vector& colour, Vector* tint, float* luminosity)
{
	// Either output may be null. The sample (0.5, 0.25, 0) gives luminosity 0.2975 and tint (1,
	// 0.5, 0).
	const float lum = 0.3f * colour.x + 0.59f * colour.y + 0.11f * colour.z;
	const float largest = std::max(colour.x, std::max(colour.y, colour.z));
	if (luminosity)
		*luminosity = largest > 0.0f ? lum : 0.0f;
	if (tint)
		// A black sample has no colour to keep: white, not a division by zero.
		*tint = largest > 0.0f ? colour * (1.0f / largest) : Vector(1.0f, 1.0f, 1.0f);
}

void GetSurfaceLighting(const Vector& point, Vector* tint, float* level)
{
	// White stands in when there is no engine, which yields level 1 and a white tint.
	float rgb[3] = {1.0f, 1.0f, 1.0f};
	if (engine)
		engine->GetLightForPoint(point, true, rgb);
	Vector t;
	float lum;
	SplitTintAndLuminosity(Vector(rgb[0], rgb[1], rgb[2]), &t, &lum);
	// Full from a luminosity of 0.25 upwards; the floor of 0.25 keeps effects visible in the dark.
	if (level)
		*level = std::max(std::min(lum * 4.0f, 1.0f), 0.25f);
	if (tint)
		*tint = t * 0.25f + Vector(0.75f, 0.75f, 0.75f);
}

void FX_WaterRipple(const Vector& origin, float scale, const Vector* colour, float lifetime, float alpha)
{
	QV_PROFILE_BUDGET("FX_WaterRipple", "Particle/Effect Rendering");
	const Vector tint = colour ? *colour : Vector(0.8f, 0.8f, 0.75f);
	if (!enginetrace)
		return;
	TraceResult trace;
	Ray ray;
	// Starting 8 above lets an origin slightly under the surface still find it.
	ray.Init(origin + Vector(0, 0, 8), origin - Vector(0, 0, 64));
	enginetrace->TraceRay(ray, HITS_WATER, nullptr, &trace);
	if (trace.fraction >= 1.0f)
		return;
	const float yawRate = Helper_RandomFloat(-16.0f, 16.0f);
	const float yaw = Helper_RandomFloat(0.0f, 360.0f);
	// Raised half a unit off the water so that the quad does not fight with the surface for depth.
	// At scale 1 it grows from 16 to 128.
	FX_AddQuad(trace.endpos + trace.plane.normal * 0.5f, trace.plane.normal, scale * 16.0f, scale * 128.0f, 0.7f,
			   alpha, 0.0f, 0.25f, yaw, yawRate, tint, lifetime, "effects/splashwake1",
			   FXQUAD_BIAS_SCALE | FXQUAD_BIAS_ALPHA);
}

void FX_GunshotSplash(const Vector& origin, const Vector& normal, float scale)
{
	QV_PROFILE_BUDGET("FX_GunshotSplash", "Particle/Effect Rendering");
	if (cl_show_splashes.GetInt() == 0)
		return;
	// The values are matched to the fields of SplashRecipe by position, so both recipes must
	// follow any change of order there.
	static const SplashRecipe water = {4.0f, "effects/splash2", "effects/splash2", 16, 8.0f, 0.8f,
									   1.0f, 3.0f, false, false, false};
	Splash(origin, normal, scale, water);
}

void FX_GunshotSlimeSplash(const Vector& origin, const Vector& normal, float scale)
{
	if (cl_show_splashes.GetInt() == 0)
		return;
	QV_PROFILE_BUDGET("FX_GunshotSlimeSplash", "Particle/Effect Rendering");
	static const SplashRecipe slime = {1.0f, "effects/slime1", "effects/splash4", 24, 16.0f,
									   0.6f, 3.0f, 6.0f, true, true, true};
	Splash(origin, normal, scale, slime);
}
