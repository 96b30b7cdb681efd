// The airboat's water: spray quads along both floats, a fixed-rate splash stream
// from the float the boat slides toward, and the wake strip laid along its path.
// All of it is rebuilt each drawn frame from the networked speed and water height.
#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/math/remap.h"
#include "client/effects/fx_water.h"
#include "client/effects/meshbuilder.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/c_prop_airboat.h"
#include "client/physics/ragdoll_retirement.h"
#include "client/view/clienteffectprecachesystem.h"
#include "platform/engine/material_system.h"

extern ConVar cl_draw_airboat_wake;

CLIENTEFFECT_GROUP(PrecacheEffectAirboat, "effects/splashwake1", "effects/splashwake4")

namespace
{
constexpr float kSprayMinSpeed = 128.0f;
constexpr float kSlideSpeed = 64.0f;
constexpr int kSprayQuads = 6;
constexpr float kPropAirboatDrawWakeLife = 0.5f;

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

// a + (b - a) x a draw of the support library's 0..32767 stream.
float RandRange(float a, float b) { return a + (b - a) * static_cast<float>(UTIL_Rand()) / 32767.0f; }

// A material that cannot be found still goes to the mesh: the material system decides what shows.
IMaterial* EffectMaterial(const char* name)
{
	return materials ? materials->LookupMaterial(name, TEXTURE_GROUP_CLIENT_EFFECTS, false) : nullptr;
}

struct WakeVertexPoint
{
	Vector pos;
	float expireTime;
	float texCoord;
	float widthJitter;
};
} // namespace

int C_PropAirboat::DrawModel(int flags)
{
	const int drawn = C_PropVehicleDriveable::DrawModel(flags);
	if (drawn && WasInterpolatedThisFrame())
		DrawWaterEffects();
	return drawn;
}

void C_PropAirboat::DrawWaterEffects()
{
	if (!cl_draw_airboat_wake.GetBool())
		return;
	// Level 0 is dry land, 2 is the slime the boat churns without spray.
	if (GetWaterLevel() == 0 || GetWaterLevel() == 2)
		return;
	const float water = static_cast<float>(m_nExactWaterLevel);
	// Front left, front right, rear left, rear right: the code below pairs index i with i + 2 as
	// one float.
	static const char* const kFloatPoints[4] = {"raytrace_fl", "raytrace_fr", "raytrace_rl", "raytrace_rr"};
	Vector points[4];
	bool haveFloats = true;
	for (int i = 0; i < 4; ++i)
	{
		QAngle unused;
		const int attachment = LookupAttachment(kFloatPoints[i]);
		// Once one point is missing the && stops further lookups, so entries of points may be left
		// unfilled; they are read only when haveFloats holds.
		haveFloats = haveFloats && attachment > 0 && GetAttachment(attachment, points[i], unused);
	}
	const float speed = m_vecPhysVelocity.Length();
	// A model without the four float points has nowhere to throw spray from; its wake still draws.
	if (haveFloats && PassengerForRole(0) && speed > kSprayMinSpeed)
	{
		Vector fl = points[0], fr = points[1];
		Vector dl = points[2] - fl, dr = points[3] - fr;
		const float leftLength = NormalizeVector(dl);
		const float rightLength = NormalizeVector(dr);
		// Flattened only after the directions and lengths were taken; done earlier, the front
		// points' new height would tilt both.
		fl.z = water;
		fr.z = water;
		DrawPontoonSpray(fl, dl, leftLength, speed);
		DrawPontoonSpray(fr, dr, rightLength, speed);
		Vector forward;
		AnglesToVectors(GetAbsAngles(), &forward, nullptr, nullptr);
		// The velocity is read in the boat's own frame, x across and y ahead. The two x tests
		// exclude each other, so at most one float splashes per draw, which matters because both
		// use the same splash clock.
		if (m_vecPhysVelocity.x < -kSlideSpeed && m_vecPhysVelocity.y > 0.0f)
		{
			// The floats run along the model's -y, so the forward vector of the entity's angles,
			// +x at zero angles, points to the boat's right. Subtracting it throws the splash back
			// and outward on the left: (0, -1, 0) - (1, 0, 0) normalises to about (-0.71, -0.71,
			// 0). The right float adds it instead.
			Vector direction = dl - forward;
			NormalizeVector(direction);
			DrawPontoonSplash(fl + dl, direction, m_vecPhysVelocity.y);
		}
		if (m_vecPhysVelocity.x > kSlideSpeed && m_vecPhysVelocity.y > 0.0f)
		{
			Vector direction = dr + forward;
			NormalizeVector(direction);
			DrawPontoonSplash(fr + dr, direction, m_vecPhysVelocity.y);
		}
	}
	// Needs neither driver nor speed; at a forward speed of 128 or less DrawWake gives the strip
	// an alpha of 0.
	if (m_nWakeCount > 1)
		DrawWake();
}

void C_PropAirboat::DrawPontoonSpray(const Vector& start, const Vector& direction, float length, float speed)
{
	if (!materials)
		return;
	IMaterial* material = EffectMaterial("effects/splashwake1");
	materials->Bind(material, nullptr);
	CMeshBuilder builder;
	builder.Begin(materials->DynamicMeshFor(false, nullptr, nullptr, material), MATERIAL_QUADS, kSprayQuads);
	const Vector step = direction * (length / static_cast<float>(kSprayQuads));
	// 0.002118644 is 1/472, so alpha climbs from 0.05 at 128 to 0.25 at 600; a speed of 364 is
	// half way and gives 0.15.
	const float alpha = 0.05f + 0.2f * std::clamp((speed - kSprayMinSpeed) * 0.002118644f, 0.0f, 1.0f);
	const float now = Helper_GetTime();
	const float water = static_cast<float>(m_nExactWaterLevel);
	for (int j = 0; j < kSprayQuads; ++j)
	{
		const float fj = static_cast<float>(j);
		Vector centre = start + step * fj;
		centre.x += Helper_RandomFloat(-4.0f, 4.0f);
		centre.y += Helper_RandomFloat(-4.0f, 4.0f);
		centre.z = water + 2.0f;
		// Half the quad's side. The sine's rate grows with the index, so the first quad never
		// swells and the last moves between 56 and 72.
		const float h = 32.0f + 6.4f * fj + 8.0f * std::sin(5.0f * fj * now);
		const float r = Helper_RandomFloat(0.0f, 360.0f) * kDegreesToRadians;
		// A quarter turn from r, which makes a1 and a2 perpendicular and the quad a flat square on
		// the water; the corners below go round its edge in order.
		const float q = r + 90.0f * kDegreesToRadians;
		const Vector a1 = Vector(std::cos(r), -std::sin(r), 0.0f) * h;
		const Vector a2 = Vector(std::cos(q), -std::sin(q), 0.0f) * h;
		const struct
		{
			Vector at;
			float s, t;
		} corners[4] = {{centre - a1 - a2, 0.0f, 1.0f},
						{centre + a1 - a2, 0.0f, 0.0f},
						{centre + a1 + a2, 1.0f, 0.0f},
						{centre - a1 + a2, 1.0f, 1.0f}};
		for (const auto& corner : corners)
		{
			builder.Position3fv(&corner.at.x);
			builder.Color4f(1.0f, 1.0f, 1.0f, alpha);
			builder.TexCoord2f(0, corner.s, corner.t);
			builder.AdvanceVertex();
		}
	}
	builder.End(false, true);
}

void C_PropAirboat::DrawPontoonSplash(const Vector& origin, const Vector& direction, float speed)
{
	// The clock advances only while a float splashes; the time left over waits in
	// m_flSplashTimeLeft for the next splash. When frames are shorter than the interval, count is
	// 0 on some of them.
	const int count = StepSplashClock(Helper_GetFrameTime(), m_flSplashInterval, m_flSplashTimeLeft);
	CSmartPtr<CSplashParticle> emitter = CSplashParticle::Create("splish");
	emitter->SetSortOrigin(origin);
	const PMaterialHandle looks[2] = {emitter->GetPMaterial("effects/splash1"),
									  emitter->GetPMaterial("effects/splash2")};
	// The caller passes the forward part of the velocity, above 0, so size stays above 0.66; at
	// 300 it is about 1.06, a scatter of 8.5 units each way.
	const float size = (speed - kSlideSpeed) / 768.0f + 0.75f;
	for (int i = 0; i < count; ++i)
	{
		const PMaterialHandle look = looks[Helper_RandomInt(0, 1)];
		Vector at = origin;
		at.x += RandRange(-8.0f * size, 8.0f * size);
		at.y += RandRange(-8.0f * size, 8.0f * size);
		auto* p = static_cast<SimpleParticle*>(emitter->AddParticle(sizeof(SimpleParticle), look, at));
		if (!p)
			continue;
		p->m_flLifetime = 0.0f;
		p->m_flDieTime = 0.25f;
		// Drawn x, y, z in turn.
		Vector velocity{RandRange(-0.4f, 0.4f) + 5.0f * direction.x, RandRange(-0.4f, 0.4f) + 5.0f * direction.y,
						RandRange(-0.4f, 0.4f) + 5.0f * direction.z + 1.0f};
		NormalizeVector(velocity);
		p->m_vecVelocity = velocity * (speed + Helper_RandomFloat(-128.0f, 128.0f));
		const float light = Helper_RandomFloat(0.75f, 1.25f);
		// light peaks at about 1.25, where 0.8 * 1.25 reaches 1 and the byte 255; the min keeps
		// the cast in range. One draw serves all three channels, so blue stays slightly below the
		// others.
		p->m_uchColor[0] = p->m_uchColor[1] = static_cast<unsigned char>(std::min(0.8f * light, 1.0f) * 255.0f);
		p->m_uchColor[2] = static_cast<unsigned char>(std::min(0.75f * light, 1.0f) * 255.0f);
		p->m_uchStartAlpha = 255;
		p->m_uchEndAlpha = 0;
		p->m_uchStartSize = ParticleByte(size * Helper_RandomFloat(8.0f, 16.0f));
		p->m_uchEndSize = ParticleByte(2.0f * p->m_uchStartSize);
		p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
		p->m_flRollDelta = Helper_RandomFloat(-4.0f, 4.0f);
		p->m_iFlags = 0;
	}
}

void C_PropAirboat::DrawWake()
{
	if (!materials || m_nWakeCount < 2)
		return;
	const float now = Helper_GetTime();
	// The ring from oldest to newest, then where the boat is now, a little higher.
	WakeVertexPoint points[kMaxWakePoints + 1];
	for (int i = 0; i < m_nWakeCount; ++i)
	{
		const AirboatWakePoint& w = WakePoint(i);
		points[i] = {w.pos, w.flExpireTime, w.flTexCoord, w.flWidthJitter};
	}
	const WakeVertexPoint& newest = points[m_nWakeCount - 1];
	const Vector origin = GetRenderOrigin();
	const Vector boat(origin.x, origin.y, static_cast<float>(m_nExactWaterLevel) + 16.0f);
	const float travelled = Vector(boat.x - newest.pos.x, boat.y - newest.pos.y, 0.0f).Length();
	points[m_nWakeCount] = {boat, now + kPropAirboatDrawWakeLife, std::fmod(newest.texCoord + travelled, 1.0f), 0.0f};

	const float forwardSpeed = std::fabs(m_vecPhysVelocity.y);
	const float speedAlpha = RemapValClamped(forwardSpeed, 128.0f, 600.0f, 0.0f, 1.0f);
	// Deliberately not clamped: past 600 the curve turns down and the width rests on its floor of 0.
	const float u = (forwardSpeed - 128.0f) / 472.0f;
	// Smoothstep between 128 and 600: the width is 32 at 128, 40 at 364 and 48 at 600.
	const float baseWidth = (3.0f * u * u - 2.0f * u * u * u) * 16.0f + 32.0f;

	IMaterial* material = EffectMaterial("effects/splashwake4");
	materials->Bind(material, nullptr);
	CMeshBuilder builder;
	// Each point after the oldest gives two vertices, the oldest serving only as a direction for
	// the next. Two ring points plus the boat make 4 vertices and so 2 triangles.
	builder.Begin(materials->DynamicMeshFor(false, nullptr, nullptr, material), MATERIAL_TRIANGLE_STRIP,
				  2 * m_nWakeCount - 2);
	for (int i = 1; i <= m_nWakeCount; ++i)
	{
		const WakeVertexPoint& point = points[i];
		// Expired points stay in the ring until overwritten; the clamp holds them at a fade of 0,
		// invisible at any speed.
		const float fade = RemapValClamped(point.expireTime - now, 0.0f, kPropAirboatDrawWakeLife, 0.0f, 1.0f);
		const float alpha = speedAlpha * fade * 0.25f;
		// Fresh points keep the base width and expired ones reach six times it: a base of 40, half
		// faded, is 40 * 3.5 = 140 before jitter.
		const float width = std::max(baseWidth * (6.0f - 5.0f * fade) + point.widthJitter, 0.0f);
		Vector step = point.pos - points[i - 1].pos;
		NormalizeVector(step);
		// The step turned a quarter left, with half the width to each side. Since it was
		// normalised with its height included, a climbing step narrows the strip slightly.
		const Vector side = Vector(-step.y, step.x, 0.0f) * (width * 0.5f);
		const Vector left = point.pos + side, right = point.pos - side;
		builder.Position3fv(&left.x);
		builder.Color4f(1.0f, 1.0f, 1.0f, alpha);
		builder.TexCoord2f(0, 0.0f, point.texCoord);
		builder.AdvanceVertex();
		builder.Position3fv(&right.x);
		builder.Color4f(1.0f, 1.0f, 1.0f, alpha);
		builder.TexCoord2f(0, 1.0f, point.texCoord);
		builder.AdvanceVertex();
	}
	builder.End(false, true);
}
