/*
 * Emits a jet of particles along the entity's facing and lights them from a short colour ramp
 * sampled along its length. Start registers the effect when the entity is created; Update then
 * emits particles and refreshes the ramp, SimulateParticles ages and moves them, and
 * RenderParticles looks up each one's colour by its share of life. Particle lifetime is jet length
 * over speed, so particles travelling at m_Speed die at the jet's end, and OnDataChanged
 * recomputes it with each update.
 */
#include "client/effects/c_steam_jet.h"

#include <algorithm>
#include <cmath>

#include "brodel1/math/math_pi.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/meshbuilder.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/ragdoll_retirement.h"
#include "client/view/clienteffectprecachesystem.h"
#include "platform/engine/engine_client.h"

EXTERN_RECV_TABLE(DT_BaseParticleEntity);

// The same two materials that Start chooses between; a new one there belongs here too.
CLIENTEFFECT_GROUP(PrecacheSteamJet, "particle/particle_smokegrenade", "sprites/heatwave")

QV_CLIENT_CLASS_IMPL(C_SteamJet, DT_SteamJet, CSteamJet);
RECV_TABLE_BEGIN(C_SteamJet, DT_SteamJet)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseParticleEntity)),
	RecvPropFloat(RECV_MEMBER(m_SpreadSpeed)), RecvPropFloat(RECV_MEMBER(m_Speed)),
	RecvPropFloat(RECV_MEMBER(m_StartSize)), RecvPropFloat(RECV_MEMBER(m_EndSize)),
	RecvPropFloat(RECV_MEMBER(m_Rate)), RecvPropFloat(RECV_MEMBER(m_JetLength)), RecvPropInt(RECV_MEMBER(m_bEmit)),
	RecvPropInt(RECV_MEMBER(m_bFaceLeft)), RecvPropInt(RECV_MEMBER(m_nType)), RecvPropInt(RECV_MEMBER(m_spawnflags)),
RECV_TABLE_END()

namespace
{
constexpr int kHeatWave = 1;

// rand(a, b): a + (b - a) x UTIL_Rand / 32767.
float SteamJetRand(float low, float high) { return low + (high - low) * static_cast<float>(UTIL_Rand()) / 32767.0f; }

// Clamps, then drops the fraction: 300 gives 255 and 7.9 gives 7.
unsigned char SizeByte(float size) { return static_cast<unsigned char>(std::min(255.0f, std::max(0.0f, size))); }

// Rounds to the nearest integer instead: 1.0 gives 254.9 and so 255, 0.5 gives 127.
unsigned char HeatWaveByte(float value)
{
	return static_cast<unsigned char>(std::min(255.0f, std::max(0.0f, std::rint(value * 254.9f))));
}
} // namespace

// Writes one quad of side 2 * size. The position is already in view space, so offsets in x and y
// alone make it face the viewer.
void RenderParticle_HeatWave(ParticleDraw* draw, const Vector& pos, const Vector& color, float alpha, float size)
{
	if (alpha < 0.001f || !draw->m_pMeshBuilder)
		return;
	const unsigned char r = HeatWaveByte(color.x), g = HeatWaveByte(color.y), b = HeatWaveByte(color.z),
						a = HeatWaveByte(alpha);
	// One random vector per quad and draw, shared by its four corners as their normal.
	const Vector random = Helper_RandomVector(-1.0f, 1.0f);
	const float normal[3] = {random.x, random.y, random.z};
	const float corners[4][4] = {{-size, -size, 0.0f, 1.0f},
								 {-size, size, 0.0f, 0.0f},
								 {size, size, 1.0f, 0.0f},
								 {size, -size, 1.0f, 1.0f}};
	CMeshBuilder& mesh = *draw->m_pMeshBuilder;
	for (const auto& corner : corners)
	{
		mesh.Position3f(pos.x + corner[0], pos.y + corner[1], pos.z);
		mesh.Color4ub(r, g, b, a);
		mesh.Normal3fv(normal);
		mesh.TexCoord2f(0, corner[2], corner[3]);
		mesh.AdvanceVertex();
	}
}

C_SteamJet::C_SteamJet()
{
	for (Vector& colour : m_LightRamp)
		colour = Vector(0.0f, 0.0f, 0.0f);
}

C_SteamJet::~C_SteamJet() = default;

void C_SteamJet::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseParticleEntity::OnDataChanged(updateType);
	// Start needs the received type, rate and length, so it waits for the first update instead of
	// running in the constructor.
	if (updateType == UPDATE_KIND_CREATED)
		Start(&g_ParticleMgr, nullptr);
	m_flJetLifetime = m_JetLength / m_Speed;
	m_ParticleEffect.SetBloat(std::max(m_StartSize, m_EndSize));
}

void C_SteamJet::Start(CParticleMgr* particleMgr, IPrototypeArgAccess*)
{
	// When this fails m_pParticleMgr is not assigned, and Update does nothing while it is null.
	if (!particleMgr->AddEffect(&m_ParticleEffect, this))
		return;
	m_pParticleMgr = particleMgr;
	m_hMaterial = m_ParticleEffect.FindOrAddMaterial(m_nType == kHeatWave ? "sprites/heatwave"
																		   : "particle/particle_smokegrenade");
	m_flParticleSpawnInterval = 1.0f / m_Rate;
	m_flTimeUntilNextParticle = 0.0f;
	// Set ahead of SampleLightRamp, which multiplies it by the speed to find the jet's length.
	m_flJetLifetime = m_JetLength / m_Speed;
	SampleLightRamp();
}

bool C_SteamJet::GetEditableFields(RecvTable** table, void** object)
{
	*table = &REFERENCE_RECV_TABLE(DT_SteamJet);
	*object = this;
	return true;
}

void C_SteamJet::JetAxes(Vector& forward, Vector& right, Vector& up)
{
	AnglesToVectors(GetAbsAngles(), &forward, &right, &up);
	// Turns the jet a quarter to its left: forward becomes the old right negated and right the old
	// forward, while up stays. The copy is needed because forward is overwritten first.
	if (m_bFaceLeft)
	{
		const Vector oldForward = forward;
		forward = right * -1.0f;
		right = oldForward;
	}
}

void C_SteamJet::Update(float timeDelta)
{
	if (!m_pParticleMgr)
		return;
	Vector forward, right, up;
	JetAxes(forward, right, up);
	const Vector origin = GetAbsOrigin();
	// One second of travel from the origin. The box takes minima and maxima per axis because the
	// jet may point in a negative direction.
	const Vector end = origin + forward * m_Speed;
	m_ParticleEffect.SetBBox(Vector(std::min(origin.x, end.x), std::min(origin.y, end.y), std::min(origin.z, end.z)),
							 Vector(std::max(origin.x, end.x), std::max(origin.y, end.y), std::max(origin.z, end.z)),
							 true);
	// A jet that was not drawn last frame emits nothing; particles already alive are still handled
	// by SimulateParticles.
	if (m_bEmit && m_ParticleEffect.HasFlag(EFFECT_DRAWN_LAST_FRAME))
		RunEmissionTimer(timeDelta, m_flTimeUntilNextParticle, m_flParticleSpawnInterval,
						 [&](float)
						 {
							 JetParticle* p = static_cast<JetParticle*>(
								 m_ParticleEffect.AddParticle(sizeof(JetParticle), m_hMaterial));
							 // Tells the timer that no particle could be added.
							 if (!p)
								 return false;
							 p->m_Pos = origin;
							 const float upward = SteamJetRand(-m_SpreadSpeed, m_SpreadSpeed);
							 const float across = SteamJetRand(-m_SpreadSpeed, m_SpreadSpeed);
							 // Full speed forward plus a random part of up to m_SpreadSpeed either
							 // way on the two side axes, which widens the jet into a cone.
							 p->m_Velocity = forward * m_Speed + up * upward + right * across;
							 p->m_Lifetime = 0.0f;
							 p->m_DieTime = m_flJetLifetime;
							 p->m_uchStartSize = SizeByte(m_StartSize);
							 p->m_uchEndSize = SizeByte(m_EndSize);
							 p->m_flRoll = Helper_RandomFloat(0.0f, 360.0f);
							 p->m_flRollDelta = Helper_RandomFloat(-8.0f, 8.0f);
							 return true;
						 });
	// Called on each update, but cheap while the jet stands still, as it returns before any light
	// lookup.
	SampleLightRamp();
}

void C_SteamJet::SampleLightRamp()
{
	const Vector& origin = GetAbsOrigin();
	const QAngle& angles = GetAbsAngles();
	bool moved = false;
	// Moved means more than 0.1 on some axis of position or angle. The negated comparison also
	// counts a value that is not a number as moved.
	for (int axis = 0; axis < 3 && !moved; ++axis)
		moved = !(std::fabs(origin[axis] - m_vecLastLightOrigin[axis]) <= 0.1f) ||
				!(std::fabs(angles[axis] - m_angLastLightAngles[axis]) <= 0.1f);
	if (!moved)
		return;
	m_vecLastLightOrigin = origin;
	m_angLastLightAngles = angles;
	++m_nLightSamples;
	Vector forward, right, up;
	JetAxes(forward, right, up);
	const color32& render = GetRenderColor();
	const Vector tint(render.r / 255.0f, render.g / 255.0f, render.b / 255.0f);
	const bool additive = (m_spawnflags & 0x1) != 0;
	// A jet without speed has no length to sample along (and no number for one).
	float length = m_flJetLifetime * m_Speed;
	if (!std::isfinite(length))
		length = 0.0f;
	for (int i = 0; i < kRampPoints; ++i)
	{
		// Points lie at quarters of the length: for 80 units at 0, 20, 40, 60 and 80.
		const Vector point = origin + forward * (length * static_cast<float>(i) * 0.25f);
		// White light stands in when there is no engine to ask.
		float light[3] = {1.0f, 1.0f, 1.0f};
		if (engine)
			engine->GetLightForPoint(point, false, light);
		Vector& colour = m_LightRamp[i];
		// Additive jets add the light to the tint and clamp each channel; the others multiply the
		// two.
		for (int c = 0; c < 3; ++c)
			colour[c] = additive ? std::min(1.0f, std::max(0.0f, tint[c] + light[c])) : tint[c] * light[c];
		const float largest = std::max(colour.x, std::max(colour.y, colour.z));
		// Scales all channels together, which keeps the hue: (2, 1, 0.5) becomes (1, 0.5, 0.25).
		if (largest > 1.0f)
			colour = colour * (1.0f / largest);
	}
}

// Interpolates between the two ramp points around a share of life. A share of 0.6 gives f = 2.4,
// so 60 percent of point 2 and 40 percent of point 3. The index stops at 3 because i + 1 is read
// as well.
Vector C_SteamJet::RampColour(float lifeShare) const
{
	const float f = lifeShare * 4.0f;
	// Past the last point (or no number at all) the ramp holds its ends.
	const int i = std::isfinite(f) ? std::min(3, std::max(0, static_cast<int>(f))) : 0;
	const float fraction = std::isfinite(f) ? f - static_cast<float>(i) : 0.0f;
	Vector colour = m_LightRamp[i] + (m_LightRamp[i + 1] - m_LightRamp[i]) * fraction;
	for (int c = 0; c < 3; ++c)
		colour[c] = std::min(1.0f, colour[c]);
	return colour;
}

void C_SteamJet::SimulateParticles(CParticleSimulateIterator* iterator)
{
	const float dt = iterator->GetTimeDelta();
	for (Particle* particle = iterator->GetFirst(); particle; particle = iterator->GetNext())
	{
		JetParticle* p = static_cast<JetParticle*>(particle);
		p->m_Lifetime += dt;
		// Checked before moving, so an expired particle is removed without another step.
		if (p->m_Lifetime > p->m_DieTime)
		{
			iterator->RemoveParticle(p);
			continue;
		}
		p->m_flRoll += p->m_flRollDelta * dt;
		p->m_Pos += p->m_Velocity * dt;
	}
}

void C_SteamJet::RenderParticles(CParticleRenderIterator* iterator)
{
	const float renderAlpha = GetRenderColor().a / 255.0f;
	for (const Particle* particle = iterator->GetFirst(); particle;)
	{
		const JetParticle* p = static_cast<const JetParticle*>(particle);
		// The small addition keeps the share below 1 and the divisor above zero.
		const Vector colour = RampColour(p->m_Lifetime / (p->m_DieTime + 0.001f));
		// Half a sine wave over the particle's life: zero at birth, the full render alpha at
		// half-life and zero again at death.
		const float alpha = renderAlpha * std::sin(MATH_PI * p->m_Lifetime / p->m_DieTime);
		Vector view;
		TransformParticle(g_ParticleMgr.m_mModelView, p->m_Pos, view);
		// The lifetime in seconds is the blend factor of the size, as it always was.
		if (m_nType == kHeatWave)
			RenderParticle_HeatWave(iterator->GetParticleDraw(), view, colour, alpha,
									m_StartSize + (m_EndSize - m_StartSize) * p->m_Lifetime);
		else
			RenderParticle_ColorSizeAngle(iterator->GetParticleDraw(), view, colour, alpha,
										  p->m_uchStartSize + (p->m_uchEndSize - p->m_uchStartSize) * p->m_Lifetime,
										  p->m_flRoll);
		// The view-space depth just computed becomes the particle's sort key, so the iterator can
		// advance only after the transform.
		particle = iterator->GetNext(ParticleSortKey(view.z));
	}
}
