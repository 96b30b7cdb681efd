/*
 * Spawns two one-shot blasts and supplies the fleck emitter that their debris uses. FX_Explosion
 * samples the struck surface once, then uses that tint for flecks, flash, ring and smoke;
 * FX_ConcussiveExplosion ignores the surface and works in greys and pale blue. Both build one
 * emitter after another, and an emitter that cannot be made ends the effect there, so the order of
 * the stages decides what is lost. A fleck is set up by AddFleckParticle, finished by its caller,
 * then aged, moved and removed in SimulateParticles and faded in RenderParticles.
 */
#include "client/effects/fx_explosion.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/fx_sparks.h"
#include "client/entry/engine_interfaces.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"

// Read by the impact effects: 0 keeps an impact's dust but throws none of its flecks.
ConVar r_drawflecks("r_drawflecks", "1", 0);

namespace
{
// Each axis is drawn on its own, so the result fills a cube and is not of unit length. The braces
// matter: they fix the draws in x, y, z order, which parentheses would leave open.
Vector Noise(float r)
{
	return Vector{Helper_RandomFloat(-r, r), Helper_RandomFloat(-r, r), Helper_RandomFloat(-r, r)};
}

// Only the top is clamped, so neither factor may be negative. A tint of 0.5 gives 95 at k 0.75,
// and a tint of 0.8 at k 1.5 passes 1 and is held to 255.
unsigned char Channel(float tint, float k) { return static_cast<unsigned char>(std::min(1.0f, k * tint) * 255.0f); }

void Tinted(unsigned char* out, const Vector& tint, float k)
{
	for (int i = 0; i < 3; ++i)
		out[i] = Channel(tint[i], k);
}

// The light on the surface behind the blast, brought from the lighting's scale to the eye's,
// in the surface's own colour.
Vector ExplosionTint(const Vector& origin, const Vector& normal)
{
	// White on both counts stands in when there is no engine to ask.
	float light[3] = {1.0f, 1.0f, 1.0f};
	float base[3] = {1.0f, 1.0f, 1.0f};
	// The query's second point is where the line ends: 16 units into the surface, not -16N itself,
	// which would sample wherever that lies from the world's origin.
	if (engine)
		engine->TraceLineMaterialAndLighting(origin, origin - normal * 16.0f, light, base);
	Vector tint;
	// The exponent is 1/2.2: a light of 0.25 becomes about 0.53, and over a base colour of 0.5 the
	// tint is about 0.27.
	for (int i = 0; i < 3; ++i)
		tint[i] = std::pow(light[i], 0.45454544f) * base[i];
	return tint;
}

void Grey(SimpleParticle* p, float grey)
{
	p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = static_cast<unsigned char>(grey);
}
} // namespace

// --- flecks ------------------------------------------------------------------------------------------

CSmartPtr<CFleckParticles> CFleckParticles::Create(const char* debugName, const Vector& origin)
{
	CFleckParticles* emitter = new CFleckParticles(debugName);
	emitter->SetDynamicallyAllocated(true);
	emitter->GetBinding().SetBBox(origin - Vector(5, 5, 5), origin + Vector(5, 5, 5));
	emitter->SetSortOrigin(origin);
	return emitter;
}

void CFleckParticles::Setup(const Vector& origin, const Vector* normal, float angularSpread, float minSpeed,
							float maxSpeed, float gravity, float dampen)
{
	m_ParticleCollision.Setup(origin, normal, angularSpread, minSpeed, maxSpeed, gravity, dampen);
}

// Gives a fleck plain defaults, white, still and one second long, for the caller to overwrite.
// Returns null when the emitter has no room for it, so callers must test before writing. The die
// time must stay above zero, as RenderParticles divides by it.
FleckParticle* CFleckParticles::AddFleckParticle(PMaterialHandle material, const Vector& origin)
{
	FleckParticle* p = static_cast<FleckParticle*>(AddParticle(sizeof(FleckParticle), material, origin));
	if (!p)
		return nullptr;
	p->m_vecVelocity = Vector(0, 0, 0);
	p->m_flRoll = p->m_flRollDelta = 0.0f;
	p->m_flDieTime = 1.0f;
	p->m_flLifetime = 0.0f;
	p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = 255;
	p->m_uchSize = 1;
	return p;
}

void CFleckParticles::SimulateParticles(CParticleSimulateIterator* iterator)
{
	const float dt = iterator->GetTimeDelta();
	for (Particle* particle = iterator->GetFirst(); particle; particle = iterator->GetNext())
	{
		FleckParticle* p = static_cast<FleckParticle*>(particle);
		p->m_flLifetime += dt;
		// Expired flecks go before the move, which saves their trace and leaves RenderParticles
		// with lifetimes below the die time. The continue keeps a removed fleck from being touched
		// again.
		if (p->m_flLifetime >= p->m_flDieTime)
		{
			iterator->RemoveParticle(p);
			continue;
		}
		p->m_flRoll += dt * p->m_flRollDelta;
		TraceResult trace;
		// Position, velocity and roll rate are all handed over, so a collision can change the spin
		// as well as the path.
		m_ParticleCollision.MoveParticle(p->m_Pos, p->m_vecVelocity, &p->m_flRollDelta, dt, &trace);
		// Wedged in solid: it stays where it is.
		if (trace.allsolid)
		{
			p->m_vecVelocity = Vector(0, 0, 0);
			p->m_flRollDelta = 0.0f;
		}
	}
}

void CFleckParticles::RenderParticles(CParticleRenderIterator* iterator)
{
	const VMatrix& modelView = g_ParticleMgr.m_mModelView;
	// The loop has no step of its own: moving on needs the depth of the fleck just drawn, so
	// GetNext is called at the end of the body.
	for (const Particle* particle = iterator->GetFirst(); particle;)
	{
		const FleckParticle* p = static_cast<const FleckParticle*>(particle);
		Vector view;
		TransformParticle(modelView, p->m_Pos, view);
		const Vector colour(p->m_uchColor[0] / 255.0f, p->m_uchColor[1] / 255.0f, p->m_uchColor[2] / 255.0f);
		// A straight fade over the whole life: a fleck of three seconds is half clear after 1.5.
		const float alpha = 1.0f - p->m_flLifetime / p->m_flDieTime;
		RenderParticle_ColorSizeAngle(iterator->GetParticleDraw(), view, colour, alpha, p->m_uchSize, p->m_flRoll);
		particle = iterator->GetNext(ParticleSortKey(view.z));
	}
}

// --- explosions --------------------------------------------------------------------------------------

void FX_Explosion(const Vector& origin, const Vector& normal, char materialType)
{
	QV_PROFILE_BUDGET("FX_Explosion", "Particle/Effect Rendering");
	// Two units off the surface, so that the particles do not start inside it.
	const Vector at = origin + normal * 2.0f;
	const Vector tint = ExplosionTint(origin, normal);

	CSmartPtr<CTrailParticles> sparks = CTrailParticles::Create("FX_Explosion 1");
	if (!sparks)
		return;
	sparks->Setup(at, &normal, 0.8f, 300.0f, 300.0f, 800.0f, 0.4f, TRAILFLAG_DAMPEN_VELOCITY);
	PMaterialHandle spark = sparks->GetPMaterial("effects/spark");
	const int sparkCount = Helper_RandomInt(8, 16);
	for (int i = 0; i < sparkCount; ++i)
	{
		TrailParticle* p = sparks->AddTrailParticle(spark, at);
		if (!p)
			break;
		p->m_flMaxWidth = Helper_RandomFloat(5.0f, 10.0f);
		p->m_flStreakTime = Helper_RandomFloat(0.05f, 0.1f);
		p->m_flDieTime = Helper_RandomFloat(1.0f, 2.0f);
		// The sum is not normalised, so speed varies with direction. For a normal straight up, the
		// upward part runs from 60 to 540 and each sideways part reaches 240.
		p->m_vecVelocity = (normal + Noise(0.8f)) * 300.0f;
	}

	if (materialType == 'C' || materialType == 'W')
	{
		CSmartPtr<CFleckParticles> flecks = CFleckParticles::Create("FX_Explosion 10", at);
		if (!flecks)
			return;
		flecks->Setup(at, &normal, 0.8f, 150.0f, 350.0f, 800.0f, 0.3f);
		PMaterialHandle cement[2] = {flecks->GetPMaterial("effects/fleck_cement1"),
									 flecks->GetPMaterial("effects/fleck_cement2")};
		const int fleckCount = Helper_RandomInt(48, 64);
		for (int i = 0; i < fleckCount; ++i)
		{
			FleckParticle* p = flecks->AddFleckParticle(cement[Helper_RandomInt(0, 1)], at);
			if (!p)
				break;
			p->m_flDieTime = 3.0f;
			const int size = Helper_RandomInt(2, 6);
			p->m_uchSize = static_cast<unsigned char>(size);
			const Vector dir = normal + Noise(0.8f);
			// Small flecks fly faster: size 2 multiplies the speed by 5, size 6 by 1.
			p->m_vecVelocity = dir * Helper_RandomFloat(150.0f, 350.0f) * static_cast<float>(7 - size);
			p->m_flRoll = Helper_RandomFloat(0.0f, 360.0f);
			p->m_flRollDelta = Helper_RandomFloat(0.0f, 360.0f);
			const float k = Helper_RandomFloat(0.75f, 1.5f);
			// One k serves all three channels, so flecks differ in brightness and keep the
			// surface's hue.
			Tinted(p->m_uchColor, tint, k);
		}
	}

	const Vector centre = at + normal * 8.0f;
	CSmartPtr<CSimpleEmitter> flash = CSimpleEmitter::Create("FX_Explosion 1");
	if (!flash)
		return;
	flash->SetSortOrigin(centre);
	PMaterialHandle sphere = flash->GetPMaterial("particle/particle_noisesphere");
	// A refusal here loses the central flash alone; the ring below is still tried.
	if (SimpleParticle* p = flash->AddSimpleParticle(sphere, centre, 0.3f))
	{
		p->m_uchStartAlpha = 150;
		p->m_uchEndAlpha = 64;
		p->m_uchStartSize = 0;
		p->m_uchEndSize = 255;
		Tinted(p->m_uchColor, tint, Helper_RandomFloat(0.75f, 1.5f));
	}
	Vector right, up;
	VectorToBasis(normal, right, up);
	for (int i = 0; i < 12; ++i)
	{
		// Twelve puffs 30 degrees apart in the plane of the surface: puff 0 goes along right, puff
		// 3 along up. At 1024 units a second for a quarter second, each travels 256 units if
		// nothing slows it.
		const float a = static_cast<float>(i) * 2.0f * static_cast<float>(M_PI) / 12.0f;
		SimpleParticle* p = flash->AddSimpleParticle(sphere, centre, 0.25f);
		if (!p)
			break;
		p->m_vecVelocity = (up * std::sin(a) + right * std::cos(a)) * 1024.0f;
		p->m_uchStartAlpha = 128;
		p->m_uchEndAlpha = 64;
		p->m_uchStartSize = 16;
		p->m_uchEndSize = 64;
		Tinted(p->m_uchColor, tint, Helper_RandomFloat(0.75f, 1.5f));
	}

	CSmartPtr<CSimpleEmitter> smoke = CSimpleEmitter::Create("FX_Explosion 2");
	if (!smoke)
		return;
	smoke->SetSortOrigin(at);
	// Counting from 1 keeps the first puff moving: it drifts at 2 to 24 times its direction, the
	// second at 4 to 48.
	for (int i = 1; i <= 2; ++i)
	{
		SimpleParticle* p = smoke->AddSimpleParticle(sphere, at, Helper_RandomFloat(2.0f, 3.0f));
		if (!p)
			break;
		p->m_uchStartSize = 64;
		p->m_uchEndSize = 255;
		const Vector dir = normal + Noise(0.8f);
		p->m_vecVelocity = dir * Helper_RandomFloat(2.0f, 24.0f) * static_cast<float>(i);
		p->m_uchStartAlpha = 160;
		p->m_uchEndAlpha = 0;
		p->m_flRoll = Helper_RandomFloat(180.0f, 360.0f);
		p->m_flRollDelta = Helper_RandomFloat(-1.0f, 1.0f);
		Tinted(p->m_uchColor, tint, Helper_RandomFloat(0.5f, 1.25f));
	}
}

void FX_ConcussiveExplosion(const Vector& origin, const Vector& normal)
{
	QV_PROFILE_BUDGET("FX_ConcussiveExplosion", "Particle/Effect Rendering");
	const Vector at = origin + normal * 2.0f;
	CSmartPtr<CSimpleEmitter> puffs = CSimpleEmitter::Create("FX_ConcussiveExplosion 1");
	if (!puffs)
		return;
	puffs->SetSortOrigin(at);
	PMaterialHandle sphere = puffs->GetPMaterial("particle/particle_noisesphere");
	for (int i = 0; i < 18; ++i)
	{
		// The first sixteen are small, quick puffs thrown every way; the last two are larger,
		// slower clouds that lean along the normal and live about five times as long.
		const bool cloud = i >= 16;
		SimpleParticle* p = puffs->AddSimpleParticle(sphere, at, cloud ? Helper_RandomFloat(1.0f, 2.0f)
																   : Helper_RandomFloat(0.2f, 0.4f));
		if (!p)
			return; // a refused puff ends the whole effect
		p->m_uchStartSize = static_cast<unsigned char>(cloud ? Helper_RandomInt(32, 64) : Helper_RandomInt(4, 8));
		p->m_uchEndSize = static_cast<unsigned char>(cloud ? Helper_RandomInt(100, 128) : Helper_RandomInt(32, 64));
		const Vector dir = cloud ? normal + Noise(0.8f) : Noise(1.0f);
		p->m_vecVelocity = dir * (cloud ? Helper_RandomFloat(16.0f, 32.0f) : Helper_RandomFloat(64.0f, 128.0f));
		p->m_uchStartAlpha = static_cast<unsigned char>(cloud ? Helper_RandomInt(32, 64) : Helper_RandomInt(64, 128));
		p->m_uchEndAlpha = 0;
		p->m_flRoll = Helper_RandomFloat(180.0f, 360.0f);
		p->m_flRollDelta = cloud ? Helper_RandomFloat(-1.0f, 1.0f) : Helper_RandomFloat(-4.0f, 4.0f);
		Grey(p, Helper_RandomFloat(235.0f, 255.0f));
	}

	CSmartPtr<CSimpleEmitter> flares = CSimpleEmitter::Create("FX_ConcussiveExplosion 2");
	if (!flares)
		return;
	flares->SetSortOrigin(at);
	PMaterialHandle blue = flares->GetPMaterial("effects/blueflare1");
	// A bright flare that grows from 16 to 64 in a tenth of a second, over a dim one that starts
	// at 64 and lasts twice as long.
	const struct
	{
		float grey, die;
		unsigned char alpha, start, end;
	} kFlares[2] = {{128.0f, 0.1f, 255, 16, 64}, {32.0f, 0.2f, 64, 64, 128}};
	for (const auto& f : kFlares)
	{
		SimpleParticle* p = flares->AddSimpleParticle(blue, at, f.die);
		if (!p)
			break;
		Grey(p, f.grey);
		p->m_uchStartAlpha = f.alpha;
		p->m_uchEndAlpha = 0;
		p->m_uchStartSize = f.start;
		p->m_uchEndSize = f.end;
		p->m_flRoll = Helper_RandomFloat(180.0f, 360.0f);
		p->m_flRollDelta = Helper_RandomFloat(-1.0f, 1.0f);
	}

	// The light is optional: with no effects interface or no free light, the rest of the blast
	// goes on without it.
	if (DynamicLight* light = effects ? effects->AllocateDynamicLight(0) : nullptr)
	{
		light->origin = at;
		light->red = light->green = light->blue = 64;
		light->radius = Helper_RandomFloat(128.0f, 256.0f);
		light->dieTime = Helper_GetTime() + 0.1f;
	}

	// Width, streak time, die time, then speed and colour, in that order from the stream.
	auto blueStreak =
		[](TrailParticle* p, const Vector& dir, float dieLow, float dieHigh, float speedLow, float speedHigh)
	{
		p->m_flMaxWidth = Helper_RandomFloat(1.0f, 2.0f);
		p->m_flStreakTime = Helper_RandomFloat(0.01f, 0.1f);
		p->m_flDieTime = Helper_RandomFloat(dieLow, dieHigh);
		p->m_vecVelocity = dir * Helper_RandomFloat(speedLow, speedHigh);
		// Red and green share a level from 191 to 255 under full blue, so a streak runs from white
		// to pale blue.
		const unsigned char g = static_cast<unsigned char>(Helper_RandomFloat(0.75f, 1.0f) * 255.0f);
		p->m_Color[0] = p->m_Color[1] = g;
		p->m_Color[2] = p->m_Color[3] = 255;
	};
	CSmartPtr<CTrailParticles> streaks = CTrailParticles::Create("FX_ConcussiveExplosion 3");
	if (!streaks)
		return;
	streaks->SetSortOrigin(at);
	streaks->SetGravity(0.0f);
	PMaterialHandle streakLook = streaks->GetPMaterial("effects/blueflare1");
	const int streakCount = Helper_RandomInt(16, 32);
	for (int i = 0; i < streakCount; ++i)
	{
		TrailParticle* p = streaks->AddTrailParticle(streakLook, at);
		if (!p)
			return; // a refused streak abandons the last emitter
		// Separate statements fix the order of the draws; as arguments of one call they could be
		// taken in any order.
		const float x = FX_LibraryRandomUnit();
		const float y = FX_LibraryRandomUnit();
		const float z = FX_LibraryRandomUnit();
		const Vector dir(x, y, z);
		blueStreak(p, dir, 0.1f, 0.2f, 800.0f, 1000.0f);
	}

	CSmartPtr<CTrailParticles> falling = CTrailParticles::Create("FX_ConcussiveExplosion 4");
	if (!falling)
		return;
	falling->Setup(at, nullptr, 0.0f, 384.0f, 1800.0f, -400.0f, 0.3f, TRAILFLAG_FADE_OUT);
	const int fallingCount = Helper_RandomInt(8, 16);
	for (int i = 0; i < fallingCount; ++i)
	{
		TrailParticle* p = falling->AddTrailParticle(streakLook, at);
		if (!p)
			break;
		const float x = FX_LibraryRandomUnit();
		const float y = FX_LibraryRandomUnit();
		// Height is never negative here, so no streak of this batch sets off downward, unlike a
		// draw taken the same way on all three axes.
		const Vector dir(x, y, Helper_RandomFloat(0.0f, 0.75f));
		blueStreak(p, dir, 0.2f, 1.0f, 128.0f, 512.0f);
	}
}
