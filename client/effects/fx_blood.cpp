/*
 * Turns a blood hit into short-lived particles: streaking drops, chunks of gore and soft puffs.
 * Two registered client effects unpack their effect data, look up a colour by index and call the
 * matching spray function. Each spray stops early under reduced violence, lights its colour once
 * at the hit point, then fills particle emitters with randomised speed, size and fade. The emitter
 * class defined here supplies the per-frame spin and drag for gore and puffs, while drops go
 * through the trail emitter and its own Setup values.
 */
#include "client/effects/fx_blood.h"

#include <algorithm>
#include <cmath>

#include "brodel1/math/mathlib.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/fx_sparks.h"
#include "client/entry/c_shot_effects.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clienteffectprecachesystem.h"
#include "platform/engine/engine_client.h"

// These names must match the strings passed to GetPMaterial below, since the sprays look their
// materials up by name.
CLIENTEFFECT_GROUP(PrecacheEffectBloodSpray, "effects/blood_core", "effects/blood_gore", "effects/blood_drop",
				   "effects/blood_puff")

namespace
{
// The blood colour lit by the engine's light at the point, each channel 0..1.
Vector Tint(const Vector& origin, unsigned char r, unsigned char g, unsigned char b, bool fullLight = false)
{
	// White light is the fallback, so full-light callers and a missing engine get the plain colour
	// scaled to 0..1.
	float light[3] = {1.0f, 1.0f, 1.0f};
	if (!fullLight && engine)
		engine->GetLightForPoint(origin, true, light);
	return Vector(r * light[0], g * light[1], b * light[2]) / 255.0f;
}

// Writes the three colour bytes and leaves a fourth alone, so trail particles set their alpha
// separately. The cap matters because factors go above 1: a tint of 0.8 at factor 1.5 would be
// 1.2, too large for a byte, and is stored as 255.
void SetColour(unsigned char* out, const Vector& tint, float factor)
{
	for (int i = 0; i < 3; ++i)
		out[i] = static_cast<unsigned char>(std::min(1.0f, tint[i] * factor) * 255.0f);
}

// Two directions across the surface, neither normalised: nothing across for a normal straight down
// or none. A normal straight up gets a whole basis across the floor.
void SurfaceBasis(const Vector& normal, Vector& right, Vector& up)
{
	// The cross product below would be zero for this normal, putting every offset on one point.
	if (normal == Vector(0, 0, 1))
	{
		VectorToBasis(normal, right, up);
		return;
	}
	// Both directions shrink as the normal nears vertical. A wall normal (1, 0, 0) gives (0, -1,
	// 0) and (0, 0, 1), while a slope of (0.6, 0, 0.8) gives two directions of length 0.6, so its
	// particles start closer together.
	right = CrossProduct(normal, Vector(0, 0, 1));
	up = CrossProduct(right, normal);
}

void BloodSprayCallback(const CEffectData& data)
{
	unsigned char r, g, b;
	GetBloodColor(data.m_nColor, r, g, b);
	FX_BloodSpray(data.m_vOrigin, data.m_vNormal, data.m_flScale, r, g, b, data.m_fFlags);
}
QV_CLIENT_EFFECT("bloodspray", BloodSprayCallback);

// Unlike the spray callback, this passes no flags: an impact has a fixed make-up.
void BloodImpactCallback(const CEffectData& data)
{
	unsigned char r, g, b;
	GetBloodColor(data.m_nColor, r, g, b);
	FX_BloodBulletImpact(data.m_vOrigin, data.m_vNormal, data.m_flScale, r, g, b);
}
QV_CLIENT_EFFECT("BloodImpact", BloodImpactCallback);
} // namespace

void GetBloodColor(int colourIndex, unsigned char& r, unsigned char& g, unsigned char& b)
{
	switch (colourIndex)
	{
	case 247:
		r = 64, g = 0, b = 0;
		break;
	case 195:
		r = 195, g = 195, b = 0;
		break;
	case 20:
		r = 20, g = 20, b = 20;
		break;
	// An index outside the three known ones shows as bright magenta, so the outputs are set on
	// every path.
	default:
		r = 255, g = 0, b = 255;
		break;
	}
}

// --- the emitter -------------------------------------------------------------------------------------

CSmartPtr<CBloodSprayEmitter> CBloodSprayEmitter::Create(const char* debugName)
{
	CBloodSprayEmitter* emitter = new CBloodSprayEmitter(debugName);
	emitter->SetDynamicallyAllocated(true);
	return emitter;
}

// Spin decays in proportion to the frame time: a 0.05 second frame keeps 80 percent of the roll
// speed. The angle advances first, so it uses the speed from before the decay.
float CBloodSprayEmitter::UpdateRoll(SimpleParticle* p, float timeDelta)
{
	p->m_flRoll += timeDelta * p->m_flRollDelta;
	p->m_flRollDelta *= 1.0f - 4.0f * timeDelta;
	return p->m_flRoll;
}

void CBloodSprayEmitter::UpdateVelocity(SimpleParticle* p, float timeDelta)
{
	// Particles carrying this flag keep their velocity, with neither drag nor fall.
	if (p->m_iFlags & 0x2)
		return;
	// The power is worked out again only when the frame time changes, because all particles of one
	// emitter share the cached factor. The stored delta and factor must be updated together.
	if (timeDelta != m_flLastDelta)
	{
		m_flLastDelta = timeDelta;
		// An exponential keeps drag independent of frame rate: two 0.01 second steps multiply to
		// the same factor as one of 0.02, about 0.89.
		m_flDampFactor = std::pow(0.1f, 2.5f * timeDelta);
	}
	p->m_vecVelocity *= m_flDampFactor;
	p->m_vecVelocity.z -= 25.0f * timeDelta;
}

// --- the sprays --------------------------------------------------------------------------------------

void FX_BloodSpray(const Vector& origin, const Vector& normal, float scale, unsigned char r, unsigned char g,
				   unsigned char b, int flags)
{
	if (UTIL_IsReducedViolence())
		return;
	const Vector tint = Tint(origin, r, g, b);
	Vector right, up;
	SurfaceBasis(normal, right, up);
	// Random offset in the surface plane. With scale 8, spread 0.5 and unit directions, it reaches
	// up to 4 units each way along both.
	auto across = [&](float spread)
	{
		const float alongRight = Helper_RandomFloat(-spread, spread);
		const float alongUp = Helper_RandomFloat(-spread, spread);
		return right * alongRight * scale + up * alongUp * scale;
	};

	if (flags & FX_BLOODSPRAY_DROPS)
	{
		CSmartPtr<CTrailParticles> drops = CTrailParticles::Create("blooddrops");
		if (!drops)
			return;
		drops->SetSortOrigin(origin);
		drops->Setup(origin, &normal, 1.0f, 10.0f, 100.0f, 600.0f, 0.2f, 0);
		PMaterialHandle drop = drops->GetPMaterial("effects/blood_drop");
		// Adds to the vertical speed, so the caller must assign the velocity before calling this
		// or the lift is lost.
		auto fill = [&](TrailParticle* p, float width0, float width1, float streak0, float streak1)
		{
			p->m_vecVelocity.z += Helper_RandomFloat(4.0f, 16.0f) * scale;
			p->m_flMaxWidth = Helper_RandomFloat(width0, width1) * scale;
			p->m_flStreakTime = Helper_RandomFloat(streak0, streak1) * scale;
			p->m_flDieTime = Helper_RandomFloat(0.5f, 1.0f);
			SetColour(p->m_Color, tint, 1.0f);
			p->m_Color[3] = 255;
		};
		// Once the emitter refuses a particle, both drop loops end, but the gore and cloud below
		// still run.
		bool refused = false;
		for (int i = 0; i < 14 && !refused; ++i)
		{
			TrailParticle* p = drops->AddTrailParticle(drop, origin + across(0.5f));
			if (!(refused = !p))
			{
				// Little scatter around the normal makes a tight, fast jet: scale 8 gives speed
				// factors of 32 to 320.
				p->m_vecVelocity = (FX_RandomVector(-0.3f, 0.3f) + normal) * Helper_RandomFloat(4.0f * scale, 40.0f * scale);
				fill(p, 0.125f, 0.3f, 0.02f, 0.03f);
			}
		}
		for (int i = 0; i < 24 && !refused; ++i)
		{
			TrailParticle* p = drops->AddTrailParticle(drop, origin + across(0.5f));
			if (!(refused = !p))
			{
				// Scatter as large as the normal itself makes a wide, slower burst with shorter
				// streaks, and the extra z tips it upwards.
				Vector dir = FX_RandomVector(-1.0f, 1.0f) + normal;
				dir.z += Helper_RandomFloat(0.0f, 1.0f);
				p->m_vecVelocity = dir * Helper_RandomFloat(2.0f * scale, 25.0f * scale);
				fill(p, 0.25f, 0.375f, 0.0025f, 0.005f);
			}
		}
	}

	if (!(flags & (FX_BLOODSPRAY_GORE | FX_BLOODSPRAY_CLOUD)))
		return;
	// Gore and cloud share this one emitter, and with it the sort origin.
	CSmartPtr<CBloodSprayEmitter> gore = CBloodSprayEmitter::Create("bloodgore");
	if (!gore)
		return;
	gore->SetSortOrigin(origin);
	if (flags & FX_BLOODSPRAY_GORE)
	{
		PMaterialHandle look = gore->GetPMaterial("effects/blood_gore");
		for (int i = 0; i < 6; ++i)
		{
			SimpleParticle* p = gore->AddSimpleParticle(look, origin + normal * (scale / 2.0f) + across(0.5f), 0.3f);
			if (!p)
				continue;
			p->m_vecVelocity = FX_RandomVector(-0.2f, 0.2f) + normal * static_cast<float>(Helper_RandomInt(10, 100));
			SetColour(p->m_uchColor, tint, Helper_RandomFloat(0.75f, 1.25f));
			// Whole sizes only: scale 8 starts at 2 to 8 and ends at twice that, fading to
			// nothing.
			const float size = std::trunc(Helper_RandomFloat(scale / 4.0f, scale));
			p->m_uchStartSize = ParticleByte(size);
			p->m_uchEndSize = ParticleByte(size * 2.0f);
			p->m_uchStartAlpha = static_cast<unsigned char>(Helper_RandomInt(200, 255));
			p->m_uchEndAlpha = 0;
			p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
			p->m_flRollDelta = Helper_RandomFloat(-4.0f, 4.0f);
		}
	}
	if (flags & FX_BLOODSPRAY_CLOUD)
	{
		PMaterialHandle look = gore->GetPMaterial("effects/blood_puff");
		for (int i = 0; i < 6; ++i)
		{
			// Puffs start a full scale out from the surface, twice as far as the gore, and with
			// double its sideways spread.
			const Vector at = origin + normal * scale + across(1.0f);
			SimpleParticle* p = gore->AddSimpleParticle(look, at, Helper_RandomFloat(0.5f, 0.8f));
			if (!p)
				continue;
			p->m_vecVelocity = Vector{FX_LibraryRandomHalf(), FX_LibraryRandomHalf(), FX_LibraryRandomHalf()} +
							   normal * static_cast<float>(Helper_RandomInt(100, 200));
			SetColour(p->m_uchColor, tint, Helper_RandomFloat(0.75f, 1.25f));
			const float size = std::trunc(Helper_RandomFloat(1.5f * scale, 2.0f * scale));
			p->m_uchStartSize = ParticleByte(size);
			p->m_uchEndSize = ParticleByte(size * 4.0f);
			p->m_uchStartAlpha = static_cast<unsigned char>(Helper_RandomInt(80, 128));
			p->m_uchEndAlpha = 0;
			p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
			p->m_flRollDelta = Helper_RandomFloat(-4.0f, 4.0f);
		}
	}
}

void FX_BloodBulletImpact(const Vector& origin, const Vector& normal, float scale, unsigned char r, unsigned char g,
						  unsigned char b)
{
	if (UTIL_IsReducedViolence())
		return;
	const bool multiplayer = engine && engine->GetMaxClients() > 1;
	// Multiplayer replaces the caller's colour with a fixed dark red and skips the light lookup,
	// so impacts look the same in dark and bright places.
	if (multiplayer)
		r = 96, g = 0, b = 10;
	const Vector tint = Tint(origin, r, g, b, multiplayer);
	CSmartPtr<CBloodSprayEmitter> gore = CBloodSprayEmitter::Create("bloodgore");
	if (!gore)
		return;
	gore->SetSortOrigin(origin);
	const Vector spread = FX_RandomVector(-0.5f, 0.5f);
	// Multiplying per axis keeps only the axes the normal has: a floor normal (0, 0, 1) leaves
	// just z, between -0.5 and 0.5. The spread is drawn once, so the core and the gore share this
	// direction.
	const Vector d(spread.x * normal.x, spread.y * normal.y, spread.z * normal.z);
	const Vector at = origin + normal * 2.0f;
	// End size is a multiple of the start: 2 to 4 grows to 16 to 32 for the core with factor 8,
	// and to 8 to 16 for gore with factor 4.
	auto fill = [&](SimpleParticle* p, float rollSpeed, int endFactor)
	{
		SetColour(p->m_uchColor, tint, Helper_RandomFloat(0.75f, 2.0f));
		const int size = Helper_RandomInt(2, 4);
		p->m_uchStartSize = static_cast<unsigned char>(size);
		p->m_uchEndSize = ParticleByte(static_cast<float>(size * endFactor));
		p->m_uchStartAlpha = 255;
		p->m_uchEndAlpha = 0;
		p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
		p->m_flRollDelta = Helper_RandomFloat(-rollSpeed, rollSpeed);
	};
	if (SimpleParticle* p =
			gore->AddSimpleParticle(gore->GetPMaterial("effects/blood_core"), at, Helper_RandomFloat(0.25f, 0.5f)))
	{
		p->m_vecVelocity = d * Helper_RandomFloat(16.0f, 32.0f);
		p->m_vecVelocity.z -= Helper_RandomFloat(8.0f, 16.0f);
		fill(p, 2.0f, 8);
	}
	PMaterialHandle goreLook = gore->GetPMaterial("effects/blood_gore");
	for (int i = 1; i <= 4; ++i)
	{
		SimpleParticle* p = gore->AddSimpleParticle(goreLook, at, Helper_RandomFloat(0.5f, 0.75f));
		if (!p)
			continue;
		// Later chunks move and drop faster, stringing the gore out: the fourth falls at 128 to
		// 256, the first at 32 to 64.
		const float k = static_cast<float>(i);
		p->m_vecVelocity = d * Helper_RandomFloat(16.0f, 32.0f) * k;
		p->m_vecVelocity.z -= Helper_RandomFloat(32.0f, 64.0f) * k;
		fill(p, 1.0f, 4);
	}

	CSmartPtr<CTrailParticles> drops = CTrailParticles::Create("blooddrops");
	if (!drops)
		return;
	drops->SetSortOrigin(origin);
	drops->Setup(origin, &normal, 1.0f, 10.0f, 100.0f, 400.0f, 0.2f, 0);
	PMaterialHandle drop = drops->GetPMaterial("effects/blood_drop");
	for (int i = 0; i < 8; ++i)
	{
		TrailParticle* p = drops->AddTrailParticle(drop, origin);
		if (!p)
			break;
		// Drops fly in all directions, not just away from the surface, as the normal is not added
		// here.
		p->m_vecVelocity = FX_RandomVector(-1.0f, 1.0f) * Helper_RandomFloat(64.0f, 128.0f);
		p->m_flMaxWidth = Helper_RandomFloat(0.5f, 2.0f);
		p->m_flStreakTime = Helper_RandomFloat(0.05f, 0.15f);
		p->m_flDieTime = Helper_RandomFloat(0.25f, 0.5f);
		SetColour(p->m_Color, tint, 1.0f);
		p->m_Color[3] = 255;
	}
}
