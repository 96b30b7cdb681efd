/*
 * Builds the larger explosions from a fixed run of stages. A named client effect passes its data
 * to Emit, which stores origin and flags, probes the surroundings for a blast direction, then
 * calls sound, fireball, debris and extras. The stages read those stored members, so they must be
 * reached through Emit. The water version first finds the surface and its lighting, then enters
 * the same sequence with its own stages, while the helicopter's bomb has fire clouds for its
 * fireball. The emitter classes at the end decide how the particles fade, spin and slow in each
 * later frame.
 */
#include "client/effects/fx_explosion_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "brodel1/math/collision.h"
#include "brodel1/math/math_pi.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/c_recipientfilter.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/fx_explosion.h"
#include "client/effects/fx_line.h"
#include "client/effects/fx_sparks.h"
#include "client/effects/fx_water.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clienteffectprecachesystem.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/iclientrender.h"
#include "shared/effects/effect_data.h"
#include "shared/physics/contents.h"

CLIENTEFFECT_GROUP(PrecacheEffectExplosion, "effects/fire_cloud1", "effects/fire_cloud2", "effects/fire_embers1",
				   "effects/fire_embers2", "effects/fire_embers3", "particle/particle_smokegrenade",
				   "particle/particle_smokegrenade1", "effects/splash3", "effects/splashwake1")

namespace
{
Vector ExplosionEffectsNormalised(Vector v)
{
	const float length = v.Length();
	// A zero vector comes back unchanged, which avoids dividing by its length.
	return length > 0.0f ? v * (1.0f / length) : v;
}

void PlayAt(const char* sound, const Vector& at)
{
	CLocalPlayerFilter filter;
	C_BaseEntity::EmitSound(filter, 0, sound, &at);
}

// Sets what the recipes share: no age, no motion, no spin, and a fade to nothing. Die time,
// colour, start alpha and both sizes are left to the caller, who must also expect null when the
// particle is refused.
SimpleParticle* AddTo(CSimpleEmitter* emitter, PMaterialHandle material, const Vector& at)
{
	SimpleParticle* p = static_cast<SimpleParticle*>(emitter->AddParticle(sizeof(SimpleParticle), material, at));
	if (!p)
		return nullptr;
	p->m_flLifetime = 0.0f;
	p->m_vecVelocity = Vector(0, 0, 0);
	p->m_uchEndAlpha = 0;
	p->m_iFlags = 0;
	p->m_flRoll = 0.0f;
	p->m_flRollDelta = 0.0f;
	return p;
}

// A particle's roll and its rate, the last two draws of every recipe here.
void Spin(SimpleParticle* p, float rate)
{
	p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
	p->m_flRollDelta = Helper_RandomFloat(-rate, rate);
}

void Grey(SimpleParticle* p, int grey)
{
	p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = static_cast<unsigned char>(grey);
}

// The fire clouds every fireball ends with. The base's all take the scale of its last ember
// (deviation); without one, as for the bomb, each cloud takes that of its own direction.
void AddFireClouds(CSimpleEmitter* emitter, const Vector& origin, const Vector& direction, float spread,
				   const float* deviation)
{
	const PMaterialHandle cloud = emitter->GetPMaterial("effects/fire_cloud2");
	for (int i = 0; i < 32; ++i)
	{
		SimpleParticle* p = AddTo(emitter, cloud, origin + FX_RandomVector(-48.0f, 48.0f));
		if (!p)
			continue;
		p->m_flDieTime = Helper_RandomFloat(0.2f, 0.4f);
		// With the usual spread of 0.7, each axis strays by up to 0.525 before normalising, so
		// clouds lean towards the blast direction.
		const Vector dir = ExplosionEffectsNormalised(FX_RandomVector(-0.75f * spread, 0.75f * spread) + direction);
		const float d = deviation ? *deviation : DeviationScale(dir, direction, spread);
		// Squaring d favours clouds that fly along the blast: at d 0.7 the speed is 1568 to 3136,
		// at 0.35 a quarter of that.
		p->m_vecVelocity = dir * (Helper_RandomFloat(400.0f, 800.0f) * 8.0f * d * d);
		Grey(p, Helper_RandomInt(128, 255));
		// The floor does most of the work: at d 0.7 the draw shrinks to between 22 and 59, and
		// anything below 32 is raised to it. The cap of 85 keeps the end size below at 127, within
		// a byte.
		const int size = std::min(std::max(static_cast<int>(Helper_RandomInt(32, 85) * d), 32), 85);
		p->m_uchStartSize = static_cast<unsigned char>(size);
		p->m_uchEndSize = static_cast<unsigned char>(static_cast<int>(size * 1.5f));
		p->m_uchStartAlpha = 255;
		Spin(p, 16.0f);
	}
}

// One instance of each serves every event of its kind. Emit overwrites the members each time, so
// their values belong to the latest explosion alone.
C_BaseExplosionEffect g_ExplosionEffect;
C_WaterExplosionEffect g_WaterExplosionEffect;

void ExplosionCallback(const CEffectData& data)
{
	SharedExplosionEffect().Emit(data.m_vOrigin, data.m_flMagnitude, data.m_flScale, data.m_fFlags);
}
void WaterSurfaceExplosionCallback(const CEffectData& data)
{
	SharedWaterExplosionEffect().Emit(data.m_vOrigin, data.m_flMagnitude, data.m_flScale, data.m_fFlags);
}
void HelicopterMegaBombCallback(const CEffectData& data)
{
	// A local object is enough, since Emit runs all its stages before it returns. The force of 1
	// makes the probes one unit long, so unless something is that close the blast points straight
	// up.
	C_MegaBombExplosionEffect bomb;
	bomb.Emit(data.m_vOrigin, 1.0f, 1.0f, 0);
}
} // namespace

QV_CLIENT_EFFECT("Explosion", ExplosionCallback);
QV_CLIENT_EFFECT("WaterSurfaceExplosion", WaterSurfaceExplosionCallback);
QV_CLIENT_EFFECT("HelicopterMegaBomb", HelicopterMegaBombCallback);

C_BaseExplosionEffect& SharedExplosionEffect() { return g_ExplosionEffect; }
C_WaterExplosionEffect& SharedWaterExplosionEffect() { return g_WaterExplosionEffect; }

// --- the blast's shape ----------------------------------------------------------------------

float DeviationScale(const Vector& vector, const Vector& direction, float spread, float* value)
{
	// With no direction to compare, the scale is a neutral 1 and value is left as it was.
	if (vector == Vector(0, 0, 0) || direction == Vector(0, 0, 0))
		return 1.0f;
	// For unit vectors this is the spread itself along the blast, in either sense, and falls to
	// zero at right angles. At a spread of 0.7, a vector 60 degrees off gives 0.35.
	const float scale = std::fabs(DotProduct(vector, direction)) * spread;
	if (value)
		*value *= scale;
	return scale;
}

void ComputeBlastDirection(const Vector& origin, float force, Vector* direction, float* strength)
{
	static const Vector kAxes[6] = {Vector(1, 0, 0),  Vector(-1, 0, 0), Vector(0, 1, 0),
									Vector(0, -1, 0), Vector(0, 0, 1),	Vector(0, 0, -1)};
	// Strength starts at 1 and gains up to 1 for each of the six probes, so it lies between 1 and
	// 7.
	float total = 1.0f;
	Vector sum(0, 0, 0);
	for (const Vector& axis : kAxes)
	{
		TraceResult trace;
		if (enginetrace)
		{
			Ray ray;
			ray.Init(origin, origin + axis * force);
			enginetrace->TraceRay(ray, 1, nullptr, &trace);
		}
		// The nearer the obstacle, the harder it pushes the blast the other way. A floor hit at a
		// quarter of the probe's length gives 0.75: the sum becomes 0.75 upward and the strength
		// 1.75.
		const float f = 1.0f - trace.fraction;
		total += f;
		sum -= axis * f;
	}
	// Reached in the open, and also when opposite walls at equal distance cancel out. Normalising
	// would leave no direction, so the blast goes straight up, with a strength of 2 whatever was
	// hit.
	if (sum == Vector(0, 0, 0))
	{
		sum = Vector(0, 0, 1);
		total = 2.0f;
	}
	*direction = ExplosionEffectsNormalised(sum);
	*strength = total;
}

// --- the base blast -----------------------------------------------------------------------

void C_BaseExplosionEffect::Emit(const Vector& position, float force, float scale, int flags)
{
	// Origin, flags and direction come first because each stage below reads them.
	m_vecOrigin = position;
	m_fFlags = flags;
	ComputeBlastDirection(position, force, &m_vecDirection, &m_flStrength);
	EmitExplosionSound();
	// A zero scale drops the fireball alone; debris and extras still follow.
	if (scale != 0.0f)
		EmitFireball();
	EmitDebris();
	EmitExtras();
}

void C_BaseExplosionEffect::EmitExplosionSound()
{
	if (!(m_fFlags & EXPLOSION_NO_SOUND))
		PlayAt("BaseExplosionEffect.Sound", m_vecOrigin);
}

void C_BaseExplosionEffect::EmitLight()
{
	if ((m_fFlags & EXPLOSION_NO_LIGHT) || !effects)
		return;
	DynamicLight* light = effects->AllocateDynamicLight(0);
	if (!light)
		return;
	light->origin = m_vecOrigin;
	light->radius = 255.0f;
	light->red = 255;
	light->green = 220;
	light->blue = 128;
	light->dieTime = ClientCurTime() + 0.1f;
	light->decay = 200.0f;
}

void C_BaseExplosionEffect::EmitFireball()
{
	if (m_fFlags & EXPLOSION_NO_FIREBALL)
		return;
	const float force = 2.0f; // the strength held to [2, 2]
	// Comes to 0.7, the spread used by every part of this fireball.
	const float spread = 1.0f - 0.15f * force;
	CSmartPtr<CExplosionParticle> emitter = CExplosionParticle::Create("exp_smoke");
	emitter->SetSortOrigin(m_vecOrigin);
	emitter->SetNearClip(64.0f, 128.0f);

	float rgb[3] = {1.0f, 1.0f, 1.0f};
	// Sampled 32 units along the blast, away from whatever the explosion rests against. Without an
	// engine the smoke is lit as white.
	if (engine)
		engine->GetLightForPoint(m_vecOrigin + m_vecDirection * 32.0f, true, rgb);
	Vector tint;
	float luminosity;
	SplitTintAndLuminosity(Vector(rgb[0], rgb[1], rgb[2]), &tint, &luminosity);
	// Three quarters white, so coloured light only hints at its hue: a tint channel of 0.2 becomes
	// 0.8.
	tint = tint * 0.25f + Vector(0.75f, 0.75f, 0.75f);
	luminosity *= 255.0f;
	auto smokeColour = [&](SimpleParticle* p)
	{
		// One level from half to full brightness serves all three channels, which varies the shade
		// and not the hue. A luminosity of 0.5 gives levels from 63 to 127.
		const float level = static_cast<float>(
			Helper_RandomInt(static_cast<int>(std::floor(luminosity * 0.5f)), static_cast<int>(std::floor(luminosity))));
		for (int c = 0; c < 3; ++c)
			p->m_uchColor[c] = ParticleByte(tint[c] * level);
	};

	if (!(m_fFlags & EXPLOSION_NO_FIREBALL_SMOKE))
	{
		const PMaterialHandle sphere = emitter->GetPMaterial("particle/particle_noisesphere");
		auto thrown = [&](float minSpeed, float maxSpeed)
		{
			// The blast direction weighs 1 to 6 against a scatter of 0.7 an axis, so some puffs
			// stray widely and others fly almost straight. Straight along it, a top speed of 750
			// comes to 750 × 2 × 0.7 = 1050.
			const Vector dir =
				ExplosionEffectsNormalised(FX_RandomVector(-spread, spread) + m_vecDirection * Helper_RandomFloat(1.0f, 6.0f));
			return dir * (Helper_RandomFloat(minSpeed, maxSpeed) * force * DeviationScale(dir, m_vecDirection, spread));
		};
		for (int i = 0; i < 4; ++i)
		{
			SimpleParticle* p = AddTo(emitter, sphere, m_vecOrigin);
			if (!p)
				continue;
			p->m_flDieTime = Helper_RandomFloat(2.0f, 3.0f);
			p->m_vecVelocity = thrown(1.0f, 750.0f);
			smokeColour(p);
			p->m_uchStartSize = 72;
			p->m_uchEndSize = 144;
			p->m_uchStartAlpha = 255;
			Spin(p, 2.0f);
		}
		for (int i = 0; i < 8; ++i)
		{
			SimpleParticle* p = AddTo(emitter, sphere, m_vecOrigin + FX_RandomVector(-16.0f, 16.0f));
			if (!p)
				continue;
			p->m_flDieTime = Helper_RandomFloat(0.5f, 1.0f);
			p->m_vecVelocity = thrown(1.0f, 2000.0f);
			smokeColour(p);
			const int s = Helper_RandomInt(32, 64);
			p->m_uchStartSize = static_cast<unsigned char>(s);
			// At most 128, so the doubled size still fits a byte; the ring's four times 32 below
			// reaches the same limit.
			p->m_uchEndSize = static_cast<unsigned char>(2 * s);
			p->m_uchStartAlpha = ParticleByte(Helper_RandomFloat(128.0f, 255.0f));
			Spin(p, 8.0f);
		}
		Vector right, up;
		VectorToBasis(m_vecDirection, right, up);
		for (int i = 0; i < 32; ++i)
		{
			// Steps of 11.25 degrees: puff 0 lies along up and puff 8 along right.
			const float angle = static_cast<float>(i) / 32.0f * 2.0f * MATH_PI;
			const Vector ring = ExplosionEffectsNormalised(up * std::cos(angle) + right * std::sin(angle));
			SimpleParticle* p = AddTo(emitter, sphere,
									  m_vecOrigin + FX_RandomVector(-4.0f, 4.0f) + ring * Helper_RandomFloat(8.0f, 16.0f));
			if (!p)
				continue;
			p->m_flDieTime = Helper_RandomFloat(0.5f, 1.5f);
			// The ring is measured against itself, which gives the full 0.7. Against the blast
			// direction, to which it stands at right angles, the scale would be about zero and the
			// ring would not spread. Speeds run from 700 to 2800.
			p->m_vecVelocity = ring * (Helper_RandomFloat(500.0f, 2000.0f) * force * DeviationScale(ring, ring, spread));
			smokeColour(p);
			const int s = Helper_RandomInt(16, 32);
			p->m_uchStartSize = static_cast<unsigned char>(s);
			p->m_uchEndSize = static_cast<unsigned char>(4 * s);
			p->m_uchStartAlpha = ParticleByte(Helper_RandomFloat(16.0f, 32.0f));
			Spin(p, 8.0f);
		}
	}

	// The last ember's scale, which the fire clouds take too; 1 (no deviation) before any.
	float d = 1.0f;
	for (int i = 0; i < 16; ++i)
	{
		char name[64];
		std::snprintf(name, sizeof(name), "effects/fire_embers%d", Helper_RandomInt(1, 2));
		SimpleParticle* p = AddTo(emitter, emitter->GetPMaterial(name), m_vecOrigin + FX_RandomVector(-32.0f, 32.0f));
		// A refused ember leaves d at the value of the last one that was made.
		if (!p)
			continue;
		p->m_flDieTime = Helper_RandomFloat(2.0f, 3.0f);
		// A scatter of up to 1.4 an axis outweighs the direction, so embers fly far wider than the
		// clouds and some go backwards.
		const Vector dir = ExplosionEffectsNormalised(FX_RandomVector(-2.0f * spread, 2.0f * spread) + m_vecDirection);
		d = DeviationScale(dir, m_vecDirection, spread);
		p->m_vecVelocity = dir * (Helper_RandomFloat(1.0f, 400.0f) * 8.0f * d * d);
		Grey(p, Helper_RandomInt(192, 255));
		// The floor of 4 keeps embers thrown sideways visible, as their d is near zero.
		const int size = std::min(std::max(static_cast<int>(ParticleByte(Helper_RandomInt(8, 16) * d)), 4), 32);
		p->m_uchStartSize = p->m_uchEndSize = static_cast<unsigned char>(size);
		p->m_uchStartAlpha = 255;
		Spin(p, 8.0f);
	}
	AddFireClouds(emitter, m_vecOrigin, m_vecDirection, spread, &d);
}

void C_BaseExplosionEffect::EmitDebris()
{
	if (m_fFlags & EXPLOSION_NO_DEBRIS)
		return;
	CSmartPtr<CTrailParticles> sparks = CTrailParticles::Create("CreateDebris 1");
	sparks->SetSortOrigin(m_vecOrigin);
	sparks->SetGravity(200.0f);
	sparks->SetFlag(TRAILFLAG_DAMPEN_VELOCITY);
	sparks->SetVelocityDampen(8.0f);
	const PMaterialHandle spark = sparks->GetPMaterial("effects/fire_cloud2");
	const int sparkCount = Helper_RandomInt(8, 16);
	for (int i = 0; i < sparkCount; ++i)
	{
		// A refusal ends the sparks at once, where the fireball's loops skip and try again; the
		// dirt below is thrown regardless.
		TrailParticle* p = sparks->AddTrailParticle(spark, m_vecOrigin);
		if (!p)
			break;
		p->m_flLifetime = 0.0f;
		p->m_flDieTime = Helper_RandomFloat(0.1f, 0.15f);
		const Vector dir = ExplosionEffectsNormalised(FX_RandomVector(-1.0f, 1.0f) + m_vecDirection);
		p->m_flMaxWidth = Helper_RandomFloat(2.0f, 16.0f);
		p->m_flStreakTime = Helper_RandomFloat(0.05f, 0.1f);
		p->m_vecVelocity = dir * Helper_RandomFloat(1500.0f, 2500.0f);
		p->m_Color[0] = p->m_Color[1] = p->m_Color[2] = p->m_Color[3] = 255;
	}

	CSmartPtr<CFleckParticles> dirt = CFleckParticles::Create("CreateDebris 2", m_vecOrigin);
	dirt->Setup(m_vecOrigin, &m_vecDirection, 0.9f, 512.0f, 1024.0f, 800.0f, 0.5f);
	const PMaterialHandle looks[2] = {dirt->GetPMaterial("effects/fleck_cement1"),
									  dirt->GetPMaterial("effects/fleck_cement2")};
	const int fleckCount = Helper_RandomInt(16, 32);
	for (int i = 0; i < fleckCount; ++i)
	{
		const PMaterialHandle look = looks[Helper_RandomInt(0, 1)];
		// Starts 16 units along the blast with 8 units of jitter an axis, which keeps flecks ahead
		// of the surface when the blast leaves it squarely.
		const Vector at = m_vecOrigin + m_vecDirection * 16.0f +
						  Vector{Helper_RandomFloat(-8, 8), Helper_RandomFloat(-8, 8), Helper_RandomFloat(-8, 8)};
		FleckParticle* p = dirt->AddFleckParticle(look, at);
		if (!p)
			break;
		p->m_flLifetime = 0.0f;
		p->m_flDieTime = 3.0f;
		p->m_uchSize = static_cast<unsigned char>(Helper_RandomInt(1, 3));
		const Vector dir = ExplosionEffectsNormalised(
			m_vecDirection + Vector{Helper_RandomFloat(-1, 1), Helper_RandomFloat(-1, 1), Helper_RandomFloat(-1, 1)});
		// Small flecks are faster: size 1 triples the draw, size 3 leaves it as it is.
		const float f = Helper_RandomFloat(64.0f, 256.0f) * (4 - p->m_uchSize);
		const float d = DeviationScale(dir, m_vecDirection, 0.8f);
		// Straight along the blast d is 0.8, so the factor is 0.64 × 8 = 5.12 and the fastest
		// fleck leaves at about 3930. Towards the sides it falls off with the square.
		p->m_vecVelocity = dir * (d * d * 8.0f * f);
		p->m_flRoll = Helper_RandomFloat(0, 360);
		p->m_flRollDelta = Helper_RandomFloat(0, 360);
		// The quarter makes for dark dirt, a grey of about 32 to 96, in any light.
		const unsigned char grey = ParticleByte(std::min(Helper_RandomFloat(0.5f, 1.5f) * 0.25f, 1.0f) * 255.0f);
		p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = grey;
	}
}

// --- under water --------------------------------------------------------------------------

void C_WaterExplosionEffect::Emit(const Vector& position, float force, float scale, int flags)
{
	m_vecOrigin = position;
	const bool inWater = enginetrace && (enginetrace->GetPointContents(position, nullptr) & HITS_WATER);
	// Until a trace finds water, the surface is taken to be the explosion itself, at no depth.
	m_vecSurfacePoint = position;
	m_flWaterDepth = 0.0f;
	if (enginetrace)
	{
		TraceResult trace;
		Ray ray;
		if (inWater)
		{
			// Where the water ends above: traced back down from 512 up. Water all the way up
			// leaves the explosion 512 deep.
			ray.Init(position + Vector(0, 0, 512), position);
			enginetrace->TraceRay(ray, HITS_WATER, nullptr, &trace);
			// The trace starts 512 above, so what is left of it after the hit is the depth. A hit
			// at 0.75 leaves 0.25: the explosion is 128 deep and the surface 128 above it.
			// Starting inside water counts as nothing left.
			const float left = trace.startsolid ? 0.0f : 1.0f - trace.fraction;
			m_flWaterDepth = left != 0.0f ? 512.0f * left : 512.0f;
			m_vecSurfacePoint = left != 0.0f ? position + Vector(0, 0, 512.0f * left) : position;
		}
		else
		{
			// Above water the depth stays zero, and a surface within 512 units below becomes the
			// place for splash and spray.
			ray.Init(position, position - Vector(0, 0, 512));
			enginetrace->TraceRay(ray, HITS_WATER, nullptr, &trace);
			if (trace.fraction < 1.0f)
				m_vecSurfacePoint = trace.endpos;
		}
	}
	// Must come before the base Emit, which runs this class's stages, and they read the tint and
	// level set here.
	GetSurfaceLighting(position + Vector(0, 0, 32), &m_vecLightTint, &m_flLightLevel);
	C_BaseExplosionEffect::Emit(position, force, scale, flags);
}

void C_WaterExplosionEffect::EmitExplosionSound()
{
	if (m_fFlags & EXPLOSION_NO_SOUND)
		return;
	PlayAt("Physics.WaterSplash", m_vecSurfacePoint);
	// The deep sound needs more than 128 units of water, the same limit that lets EmitDebris make
	// bubbles; exactly 128 still counts as shallow.
	PlayAt(m_flWaterDepth > 128.0f ? "WaterExplosionEffect.Sound" : "BaseExplosionEffect.Sound", m_vecOrigin);
}

void C_WaterExplosionEffect::EmitFireball()
{
	if (m_fFlags & EXPLOSION_NO_FIREBALL)
		return;
	Vector tint;
	float level;
	// A separate sample just above the surface, since the stored lighting was taken near the
	// explosion, which may lie far below.
	GetSurfaceLighting(m_vecSurfacePoint + Vector(0, 0, 8), &tint, &level);
	const float lifetime = Helper_RandomFloat(0.8f, 1.0f);
	const float yawRate = Helper_RandomFloat(-4.0f, 4.0f);
	const float yaw = static_cast<float>(Helper_RandomInt(0, 360));
	// Lifted 2 units so that the ripple does not lie in the same plane as the water.
	FX_AddQuad(m_vecSurfacePoint + Vector(0, 0, 2), Vector(0, 0, 1), 64.0f, 256.0f, 0.85f, level, 0.0f, 0.25f, yaw,
			   yawRate, tint, 2.0f, "effects/splashwake1", FXQUAD_BIAS_SCALE | FXQUAD_BIAS_ALPHA);
	struct Column
	{
		float minUp, maxUp, startScale, minSpeed, maxSpeed;
	};
	// A narrow, fast jet, then a broader, slower one. The foot of each stays on the water while
	// the top climbs, in the jet's case by up to 750 × 0.5 = 375 units.
	const Column columns[2] = {{50.0f, 75.0f, 25.0f, 650.0f, 750.0f}, {32.0f, 64.0f, 50.0f, 64.0f, 128.0f}};
	for (const Column& column : columns)
	{
		FXLineParams line;
		line.m_vecStart = m_vecSurfacePoint;
		line.m_vecEnd = m_vecSurfacePoint + Vector(0, 0, Helper_RandomFloat(column.minUp, column.maxUp));
		line.m_vecStartVelocity = Vector(0, 0, 0);
		line.m_vecEndVelocity = Vector(0, 0, Helper_RandomFloat(column.minSpeed, column.maxSpeed));
		line.m_flStartAlpha = level;
		line.m_flEndAlpha = 0.0f;
		line.m_flStartScale = column.startScale;
		line.m_flEndScale = 100.0f;
		// Both columns share the one draw, so they vanish together after 0.4 to 0.5 seconds.
		line.m_flDieTime = lifetime * 0.5f;
		line.m_pMaterial = FX_FindReferencedMaterial("effects/splash3");
		FX_AddLine(line);
	}
}

void C_WaterExplosionEffect::EmitDebris()
{
	// Shallow blasts leave no debris at all, as this replaces the base's sparks and dirt.
	if ((m_fFlags & EXPLOSION_NO_DEBRIS) || m_flWaterDepth <= 128.0f)
		return;
	const float force = 2.0f;
	const float spread = 1.0f - 0.15f * force;
	CSmartPtr<CWaterExplosionParticle> bubbles = CWaterExplosionParticle::Create("waterexp_bubbles");
	bubbles->SetSortOrigin(m_vecOrigin);
	bubbles->SetNearClip(64.0f, 128.0f);
	const PMaterialHandle looks[2] = {bubbles->GetPMaterial("effects/splash1"), bubbles->GetPMaterial("effects/splash2")};
	for (int i = 0; i < 16; ++i)
	{
		SimpleParticle* p = AddTo(bubbles, looks[Helper_RandomInt(0, 1)], m_vecOrigin + FX_RandomVector(-32.0f, 32.0f));
		if (!p)
			continue;
		p->m_flDieTime = Helper_RandomFloat(2.0f, 3.0f);
		const Vector dir =
			ExplosionEffectsNormalised(FX_RandomVector(-spread, spread) + m_vecDirection * Helper_RandomFloat(1.0f, 6.0f));
		// The speed has no draw of its own; the angle alone varies it, up to 1500 × 2 × 0.7 = 2100
		// along the blast.
		p->m_vecVelocity = dir * (1500.0f * force * DeviationScale(dir, m_vecDirection, spread));
		for (int c = 0; c < 3; ++c)
			p->m_uchColor[c] = ParticleByte(m_vecLightTint[c] * 255.0f);
		const int s = Helper_RandomInt(32, 64);
		p->m_uchStartSize = static_cast<unsigned char>(s);
		p->m_uchEndSize = static_cast<unsigned char>(2 * s);
		p->m_uchStartAlpha = ParticleByte(m_flLightLevel * 255.0f);
		Spin(p, 8.0f);
	}
}

void C_WaterExplosionEffect::EmitExtras()
{
	// No flag is tested here, so the spray rises even when sound, fireball and debris are all
	// turned off.
	CSmartPtr<CTrailParticles> spray = CTrailParticles::Create("splash");
	spray->SetSortOrigin(m_vecSurfacePoint);
	spray->SetGravity(800.0f);
	spray->SetFlag(TRAILFLAG_DAMPEN_VELOCITY);
	spray->SetVelocityDampen(2.0f);
	const PMaterialHandle look = g_ParticleMgr.GetPMaterial("effects/splash2");
	auto streak = [&](const Vector& dir, float minSpeed, float maxSpeed, float minWidth, float maxWidth) -> bool
	{
		// Streaks start within a flat square, 32 units to each side of the surface point, and so
		// at water level.
		const Vector at = m_vecSurfacePoint + Vector{Helper_RandomFloat(-16.0f, 16.0f) * 2.0f,
													 Helper_RandomFloat(-16.0f, 16.0f) * 2.0f, 0.0f};
		TrailParticle* p = spray->AddTrailParticle(look, at);
		if (!p)
			return false;
		p->m_flLifetime = 0.0f;
		p->m_flDieTime = Helper_RandomFloat(0.5f, 1.0f);
		p->m_vecVelocity = dir * Helper_RandomFloat(minSpeed, maxSpeed);
		// An extra lift of 64 to 256, apart from the direction, carries even the flattest streaks
		// upward.
		p->m_vecVelocity.z += Helper_RandomFloat(32.0f, 128.0f) * 2.0f;
		// Held to 4 after doubling: the first batch spans 2 to 4, while the second, drawn from 2
		// to 3, comes out at 4 each time.
		p->m_flMaxWidth = std::min(std::max(Helper_RandomFloat(minWidth, maxWidth) * 2.0f, 0.1f), 4.0f);
		p->m_flStreakTime = Helper_RandomFloat(0.025f, 0.1f);
		// Brightens the water's tint by half to double, with the clamp below stopping a bright
		// channel from passing 255.
		const float k = Helper_RandomFloat(1.5f, 2.0f);
		for (int c = 0; c < 3; ++c)
			p->m_Color[c] = ParticleByte(std::min(k * m_vecLightTint[c], 1.0f) * 255.0f);
		p->m_Color[3] = ParticleByte(m_flLightLevel * 255.0f);
		return true;
	};
	// The added unit of height keeps the direction from pointing down, and a refused streak ends
	// this batch.
	for (int i = 0; i < 32; ++i)
		if (!streak(FX_RandomVector(-1.0f, 1.0f) + Vector(0, 0, 1), 200.0f, 400.0f, 1.0f, 3.0f))
			break;
	// Four faster streaks that stay close to vertical, making the core of the splash.
	for (int i = 0; i < 4; ++i)
		if (!streak(FX_RandomVector(-0.2f, 0.2f) + Vector(0, 0, 1), 300.0f, 600.0f, 2.0f, 3.0f))
			break;

	CSmartPtr<CSplashParticle> droplets = CSplashParticle::Create("splish");
	droplets->SetSortOrigin(m_vecSurfacePoint);
	droplets->SetWaterLine(m_vecSurfacePoint.z);
	const PMaterialHandle drop = droplets->GetPMaterial("effects/splash2");
	for (int i = 0, k = 8; i < 16; ++i, --k)
	{
		SimpleParticle* p = AddTo(droplets, drop, m_vecSurfacePoint);
		if (!p)
			break;
		p->m_flDieTime = 2.0f;
		Vector dir = FX_RandomVector(-0.2f, 0.2f);
		// Height outweighs the sideways scatter by about 20 to 1 or more, so the column is almost
		// vertical.
		dir.z += Helper_RandomFloat(4.0f, 6.0f);
		p->m_vecVelocity = ExplosionEffectsNormalised(dir) * (static_cast<float>(k) * 100.0f);
		const float w = Helper_RandomFloat(0.75f, 1.25f);
		for (int c = 0; c < 3; ++c)
			p->m_uchColor[c] = ParticleByte(std::min(w * m_vecLightTint[c], 1.0f) * 255.0f);
		// Falls from 1 for the first droplet to 0 for the eighth and those after it. Start size
		// thus grows from 24 to 48, and start alpha from 32 to 255 before the light level is
		// applied.
		const float d = std::min(std::max((7.0f - i) / 7.0f, 0.0f), 1.0f);
		const int size = static_cast<int>((1.0f - d * 0.5f) * 48.0f);
		p->m_uchStartSize = static_cast<unsigned char>(size);
		p->m_uchEndSize = static_cast<unsigned char>(std::min(2 * size, 255));
		p->m_uchStartAlpha = ParticleByte((255.0f - d * 223.0f) * m_flLightLevel);
		Spin(p, 4.0f);
	}
}

// --- the helicopter's bomb ---------------------------------------------------------------

void C_MegaBombExplosionEffect::EmitFireball()
{
	if (m_fFlags & EXPLOSION_NO_FIREBALL)
		return;
	// The same 0.7 as the base fireball, so the shared clouds scatter alike.
	const float spread = 1.0f - 0.15f * 2.0f;
	CSmartPtr<CExplosionParticle> emitter = CExplosionParticle::Create("exp_smoke");
	emitter->SetSortOrigin(m_vecOrigin);
	emitter->SetNearClip(32.0f, 64.0f);
	AddFireClouds(emitter, m_vecOrigin, m_vecDirection, spread, nullptr);
}

// --- the emitters -------------------------------------------------------------------------

CSmartPtr<CExplosionParticle> CExplosionParticle::Create(const char* debugName)
{
	CExplosionParticle* emitter = new CExplosionParticle(debugName);
	emitter->SetDynamicallyAllocated(true);
	return emitter;
}

float CExplosionParticle::UpdateAlpha(const SimpleParticle* p)
{
	// The fourth root holds the particle solid until late: half way through it is at 0.84, and
	// with a sixteenth of its life left at 0.5. The max keeps an overrun lifetime from taking the
	// root of a negative number.
	return std::pow(std::max(1.0f - p->m_flLifetime / p->m_flDieTime, 0.0f), 0.25f);
}

float CExplosionParticle::UpdateRoll(SimpleParticle* p, float timeDelta)
{
	return SpinDownParticleRoll(p, timeDelta, 8.0f, 0.5f);
}

void CExplosionParticle::UpdateVelocity(SimpleParticle* p, float timeDelta)
{
	// Shared by every emitter of this class. The water version has a cache of its own because it
	// passes a different last figure, 8 against 32.
	static ParticleDampingCache cache;
	DampenParticleVelocity(p, timeDelta, 2.0f, 32.0f, cache);
}

Vector CExplosionParticle::UpdateColor(const SimpleParticle* p)
{
	// Colour dims on the same curve as alpha, so an old particle darkens as it clears. Dividing by
	// 255 brings the bytes to the range 0 to 1.
	const float left = std::pow(std::max(1.0f - p->m_flLifetime / p->m_flDieTime, 0.0f), 0.25f);
	return Vector(p->m_uchColor[0], p->m_uchColor[1], p->m_uchColor[2]) * (left / 255.0f);
}

CSmartPtr<CWaterExplosionParticle> CWaterExplosionParticle::Create(const char* debugName)
{
	CWaterExplosionParticle* emitter = new CWaterExplosionParticle(debugName);
	emitter->SetDynamicallyAllocated(true);
	return emitter;
}

float CWaterExplosionParticle::UpdateAlpha(const SimpleParticle* p)
{
	// The share of life left. Through the first quarter it is used as it stands, then squared, so
	// a bubble half way through is down to 0.25.
	const float x = 1.0f - p->m_flLifetime / p->m_flDieTime;
	return x < 0.75f ? x * x : x;
}

float CWaterExplosionParticle::UpdateRoll(SimpleParticle* p, float timeDelta)
{
	return SpinDownParticleRoll(p, timeDelta, 8.0f, 0.25f);
}

void CWaterExplosionParticle::UpdateVelocity(SimpleParticle* p, float timeDelta)
{
	static ParticleDampingCache cache;
	DampenParticleVelocity(p, timeDelta, 2.0f, 8.0f, cache);
}
