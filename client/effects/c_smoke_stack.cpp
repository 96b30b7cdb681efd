/*
 * Receives the column's settings, emits puffs on a timer, moves and ages them, and draws them lit.
 * OnDataChanged starts the effect on creation and derives the lifetime scale that both
 * SimulateParticles and RenderParticles use to turn seconds lived into a 0 to 1 share. Update
 * emits, then prepares the twist matrix and lighting that simulation and drawing read. Emission
 * needs the effect to have been drawn last frame or the start marker to be set; Start sets that
 * marker and ClientThink clears it.
 */
#include "client/effects/c_smoke_stack.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "brodel1/math/math_pi.h"
#include "brodel1/math/mathlib.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/ragdoll_retirement.h"
#include "client/view/clientthinklist.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/modelinfo.h"

EXTERN_RECV_TABLE(DT_BaseParticleEntity);

QV_CLIENT_CLASS_IMPL(C_SmokeStack, DT_SmokeStack, CSmokeStack);
RECV_TABLE_BEGIN(C_SmokeStack, DT_SmokeStack)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseParticleEntity)),
	RecvPropFloat(RECV_MEMBER(m_SpreadSpeed)), RecvPropFloat(RECV_MEMBER(m_Speed)),
	RecvPropFloat(RECV_MEMBER(m_StartSize)), RecvPropFloat(RECV_MEMBER(m_EndSize)), RecvPropFloat(RECV_MEMBER(m_Rate)),
	RecvPropFloat(RECV_MEMBER(m_JetLength)), RecvPropInt(RECV_MEMBER(m_bEmit)),
	RecvPropFloat(RECV_MEMBER(m_flBaseSpread)), RecvPropFloat(RECV_MEMBER(m_flTwist)),
	RecvPropInt(RECV_MEMBER(m_iMaterialModel)),
	RecvPropVector("m_AmbientLight.m_vPos", static_cast<int>(offsetof(C_SmokeStack, m_AmbientLight.m_vPos))),
	RecvPropVector("m_AmbientLight.m_vColor", static_cast<int>(offsetof(C_SmokeStack, m_AmbientLight.m_vColor))),
	RecvPropFloat("m_AmbientLight.m_flIntensity",
				  static_cast<int>(offsetof(C_SmokeStack, m_AmbientLight.m_flIntensity))),
	RecvPropVector("m_DirLight.m_vPos", static_cast<int>(offsetof(C_SmokeStack, m_DirLight.m_vPos))),
	RecvPropVector("m_DirLight.m_vColor", static_cast<int>(offsetof(C_SmokeStack, m_DirLight.m_vColor))),
	RecvPropFloat("m_DirLight.m_flIntensity", static_cast<int>(offsetof(C_SmokeStack, m_DirLight.m_flIntensity))),
	RecvPropVector(RECV_MEMBER(m_vWind)),
	RECV_TABLE_END()

		namespace
{
// For its first seconds the column fills even unseen.
constexpr float kFillTime = 5.0f;

// rand(a, b): a + (b - a) x UTIL_Rand / 32767.
float SmokeStackRand(float low, float high) { return low + (high - low) * static_cast<float>(UTIL_Rand()) / 32767.0f; }
} // namespace

// The 64 step shift is a quarter turn of a 256 step circle, which turns the table's sine into a
// negated cosine. At t = 0.25 the index is 0 and the share 0.5; at t = 0.75 the index is 128,
// again 0.5, squared to 0.25.
float SmokeStackAlphaShare(float t)
{
	// lround has no defined result for a NaN or infinity, so such a t is drawn invisible.
	if (!std::isfinite(t))
		return 0.0f;
	const long step = std::lround(256.0f * t) - 64;
	// The remainder of a negative number is negative in C++, hence the second wrap: t = 0 gives
	// -64, which becomes 192.
	const int index = static_cast<int>(((step % 256) + 256) % 256);
	const float c = (SineTable[index] + 1.0f) * 0.5f;
	return t > 0.5f ? c * c : c;
}

// Cuts at the first ".vmt" in either case, so "smoke/puff.VMT" gives "smoke/puff". A name longer
// than the buffer is truncated and still terminated.
void SmokeStackMaterialName(const char* modelName, char* out, int outSize)
{
	if (outSize <= 0)
		return;
	if (!modelName || !modelName[0])
	{
		snprintf(out, static_cast<size_t>(outSize), "%s", "unset_material");
		return;
	}
	snprintf(out, static_cast<size_t>(outSize), "%s", modelName);
	// Each test runs only if the one before matched, so a name ending in "." stops at the
	// terminator and nothing past it is read.
	for (char* at = out; *at; ++at)
		if (at[0] == '.' && std::tolower(static_cast<unsigned char>(at[1])) == 'v' &&
			std::tolower(static_cast<unsigned char>(at[2])) == 'm' &&
			std::tolower(static_cast<unsigned char>(at[3])) == 't')
		{
			*at = '\0';
			break;
		}
}

C_SmokeStack::C_SmokeStack()
{
	m_AmbientLight.m_vPos = Vector(0.0f, 0.0f, -100.0f);
	m_AmbientLight.m_vColor = Vector(40.0f, 40.0f, 40.0f);
	m_AmbientLight.m_flIntensity = 8000.0f;
	m_DirLight.m_vPos = Vector(0.0f, 0.0f, 0.0f);
	m_DirLight.m_vColor = Vector(255.0f, 128.0f, 0.0f);
	m_DirLight.m_flIntensity = 0.0f;
	// Black at full alpha means no base ambient from the render colour, leaving the lighting to
	// the two lights; RefreshLighting reads this colour.
	const color32& colour = GetRenderColor();
	if (colour.r != 0 || colour.g != 0 || colour.b != 0 || colour.a != 255)
		SetRenderColor(0, 0, 0, 255);
}

C_SmokeStack::~C_SmokeStack() = default;

void C_SmokeStack::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseParticleEntity::OnDataChanged(updateType);
	if (updateType == UPDATE_KIND_CREATED)
		Start(&g_ParticleMgr, nullptr);
	// One over the seconds a puff needs to climb the jet length: at speed 30 and length 180 it is
	// 1/6, a life of six seconds. It is derived again on each data change.
	m_flLifetimeReciprocal = m_Speed / m_JetLength;
}

void C_SmokeStack::Start(CParticleMgr* particleMgr, IPrototypeArgAccess*)
{
	// On failure m_pParticleMgr stays null, and that is what keeps Update from emitting.
	if (!particleMgr->AddEffect(&m_ParticleEffect, this))
		return;
	m_pParticleMgr = particleMgr;
	// The index comes from the network: the precache table answers only for models it holds.
	const model_t* model = modelinfo ? modelinfo->GetModel(m_iMaterialModel) : nullptr;
	SmokeStackMaterialName(model ? modelinfo->GetModelName(model) : nullptr, m_szMaterialName,
						   static_cast<int>(sizeof(m_szMaterialName)));
	m_hMaterial = m_ParticleEffect.FindOrAddMaterial(m_szMaterialName);
	// Seconds between births: a rate of 80 gives 0.0125.
	m_flParticleSpawnInterval = 1.0f / m_Rate;
	m_flTimeUntilNextParticle = 0.0f;
	if (m_hMaterial && m_hMaterial->m_pMaterial)
		InitParticleLightInfo(m_Lighting, particleMgr, m_hMaterial);
	RefreshLighting();
	// Lets the column emit and simulate before it has ever been drawn. The think booked below ends
	// this, after which being drawn last frame is the condition.
	m_ParticleEffect.SetFlag(EFFECT_OWN_MARKER, true);
	SetNextClientThink(Helper_GetTime() + kFillTime);
}

bool C_SmokeStack::GetEditableFields(RecvTable** table, void** object)
{
	*table = &REFERENCE_RECV_TABLE(DT_SmokeStack);
	*object = this;
	return true;
}

void C_SmokeStack::ClientThink()
{
	m_ParticleEffect.SetFlag(EFFECT_OWN_MARKER, false);
	SetNextClientThink(CLIENT_THINK_NEVER);
}

void C_SmokeStack::RefreshLighting()
{
	const color32& colour = GetRenderColor();
	// The light colour is scaled to 0..1 while the alpha below stays in 0..255, as the draw call
	// in RenderParticles takes it.
	m_Lighting.m_vAmbient = Vector(colour.r, colour.g, colour.b) / 255.0f;
	m_Lighting.m_Light1 = m_AmbientLight;
	m_Lighting.m_Light2 = m_DirLight;
	m_flRenderAlpha = colour.a;
}

void C_SmokeStack::Update(float timeDelta)
{
	if (!m_pParticleMgr)
		return;
	if (m_bEmit && (m_ParticleEffect.GetFlags() & (EFFECT_DRAWN_LAST_FRAME | EFFECT_OWN_MARKER)))
	{
		Vector forward, right, up;
		AnglesToVectors(GetAbsAngles(), &forward, &right, &up);
		const Vector origin = GetAbsOrigin();
		RunEmissionTimer(timeDelta, m_flTimeUntilNextParticle, m_flParticleSpawnInterval,
						 [&](float)
						 {
							 StackParticle* p = static_cast<StackParticle*>(
								 m_ParticleEffect.AddParticle(sizeof(StackParticle), m_hMaterial));
							 // Returning false tells the timer that no particle could be had.
							 if (!p)
								 return false;
							 // Half a turn keeps the sine at zero or above, so births lie on an
							 // arc on the forward side. With a spread of 20, an angle of 0 is 20
							 // units to the right and a quarter turn 20 units forward.
							 const float a = SmokeStackRand(0.0f, 1.0f) * MATH_PI;
							 p->m_Pos = origin + forward * (std::sin(a) * m_flBaseSpread) +
										right * (std::cos(a) * m_flBaseSpread);
							 const float sideways = SmokeStackRand(-m_SpreadSpeed, m_SpreadSpeed);
							 const float across = SmokeStackRand(-m_SpreadSpeed, m_SpreadSpeed);
							 p->m_Velocity = up * m_Speed + forward * sideways + right * across;
							 // The wind acts as an acceleration and is copied at birth, so a later
							 // change of wind affects new puffs alone.
							 p->m_vAccel = m_vWind;
							 p->m_Lifetime = 0.0f;
							 return true;
						 });
	}
	// Degrees per second become this frame's radians: a twist of 90 over 0.02 seconds is 1.8
	// degrees, about 0.031.
	const float angle = Helper_GetFrameTime() * m_flTwist * MATH_PI / 180.0f;
	m_bTwisting = angle != 0.0f;
	if (m_bTwisting)
	{
		const float c = std::cos(angle), s = std::sin(angle);
		m_TwistRotation[0][0] = c;
		m_TwistRotation[0][1] = s;
		m_TwistRotation[1][0] = -s;
		m_TwistRotation[1][1] = c;
	}
	RefreshLighting();
}

void C_SmokeStack::StartRender(VMatrix&) { PublishParticleLight(m_Lighting); }

void C_SmokeStack::SimulateParticles(CParticleSimulateIterator* iterator)
{
	// An emitting column that is out of view freezes, its puffs neither moving nor ageing. With
	// emission off this test is passed, so the remaining puffs live out their time.
	if (m_bEmit && !(m_ParticleEffect.GetFlags() & (EFFECT_DRAWN_LAST_FRAME | EFFECT_OWN_MARKER)))
		return;
	const float dt = iterator->GetTimeDelta();
	const Vector origin = GetAbsOrigin();
	for (Particle* particle = iterator->GetFirst(); particle; particle = iterator->GetNext())
	{
		StackParticle* p = static_cast<StackParticle*>(particle);
		p->m_Lifetime += dt;
		if (p->m_Lifetime * m_flLifetimeReciprocal >= 1.0f)
		{
			iterator->RemoveParticle(p);
			continue;
		}
		if (m_bTwisting)
		{
			// The twist turns the horizontal offset from the entity's origin; height and velocity
			// are left as they are.
			const float dx = p->m_Pos.x - origin.x, dy = p->m_Pos.y - origin.y;
			p->m_Pos.x = origin.x + dx * m_TwistRotation[0][0] + dy * m_TwistRotation[0][1];
			p->m_Pos.y = origin.y + dx * m_TwistRotation[1][0] + dy * m_TwistRotation[1][1];
		}
		// The position must move before the velocity changes, since this is the exact step for
		// constant acceleration. From speed 30 with acceleration 10 over 0.1 seconds, the puff
		// moves 3.05 and leaves at speed 31.
		p->m_Pos += p->m_Velocity * dt + p->m_vAccel * (dt * dt * 0.5f);
		p->m_Velocity += p->m_vAccel * dt;
	}
}

void C_SmokeStack::RenderParticles(CParticleRenderIterator* iterator)
{
	for (const Particle* particle = iterator->GetFirst(); particle;)
	{
		const StackParticle* p = static_cast<const StackParticle*>(particle);
		const float t = p->m_Lifetime * m_flLifetimeReciprocal;
		const float alpha = m_flRenderAlpha * SmokeStackAlphaShare(t);
		const float size = m_StartSize + t * (m_EndSize - m_StartSize);
		// Lighting uses the world position, so it comes before the transform to view space.
		const Vector colour = LitParticleColour255(LitParticleColour(m_Lighting, p->m_Pos, Vector(0.0f, 0.0f, 0.0f)));
		Vector view;
		TransformParticle(g_ParticleMgr.m_mModelView, p->m_Pos, view);
		RenderParticle_Color255Size(iterator->GetParticleDraw(), view, colour, alpha, size);
		// The iterator takes the sort key of the puff just drawn as it steps on, which is why the
		// loop header has no step of its own.
		particle = iterator->GetNext(ParticleSortKey(view.z));
	}
}
