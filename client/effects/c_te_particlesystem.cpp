/*
 * Receives a temporary entity's origin from the network, and simulates and draws plain coloured
 * particles whose type decides how they fall and change colour. A caller makes a renderer with
 * Create, asks AddParticle for particles and fills in their life, type, colour and velocity.
 * SimulateParticles passes each one to SimulateClassicParticle, which ages it, applies the rule of
 * its type and moves it, and removes those for which it returns false. RenderParticles takes the
 * rest to view space and draws them at one common size.
 */
#include "client/effects/c_te_particlesystem.h"

#include <cstddef>

#include "client/effects/particles_simple.h"
#include "brodel1/convar/convar.h"
#include "shared/movement/movement_vars.h"

// The origin arrives as three separate floats: element 1 becomes "m_vecOrigin[1]", 4 bytes past
// the start of the vector.
#define RECV_ORIGIN_ELEM(i)                                                                                            \
"m_vecOrigin[" #i "]", static_cast<int>(offsetof(C_TEParticleSystem, m_vecOrigin) + (i) * sizeof(float))

RECV_TABLE_BEGIN(C_TEParticleSystem, DT_TEParticleSystem)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseTempEntity)),
	RecvPropFloat(RECV_ORIGIN_ELEM(0)), RecvPropFloat(RECV_ORIGIN_ELEM(1)), RecvPropFloat(RECV_ORIGIN_ELEM(2)),
RECV_TABLE_END()

// An event of the base kind is an object of its own on the dynamic list.
static IClientNetworkable* CreateClientClass_C_TEParticleSystem(int entityIndex, int serialNumber)
{
	C_TEParticleSystem* object = new C_TEParticleSystem;
	object->Init(entityIndex, serialNumber);
	return object;
}
ClientClass g_C_TEParticleSystem_ClassReg("CTEParticleSystem", CreateClientClass_C_TEParticleSystem, nullptr,
										  &REFERENCE_RECV_TABLE(DT_TEParticleSystem));
ClientClass* C_TEParticleSystem::GetClientClass() { return &g_C_TEParticleSystem_ClassReg; }

namespace
{
const uint8_t kRampFire[6][3] = {{223, 171, 39}, {191, 119, 47}, {91, 91, 91},
								 {75, 75, 75},   {63, 63, 63},   {47, 47, 47}};
const uint8_t kRampExplode[8][3] = {{255, 243, 227}, {223, 171, 39}, {191, 119, 47}, {127, 59, 43},
									{99, 47, 31},    {75, 35, 19},   {47, 23, 11},   {175, 103, 35}};
const uint8_t kRampExplode2[8][3] = {{255, 243, 227}, {239, 203, 31}, {223, 171, 39}, {207, 143, 43},
									 {191, 119, 47},  {175, 99, 47},  {143, 67, 51},  {115, 55, 35}};
const uint8_t kRampBlob[9][3] = {{255, 255, 255}, {255, 247, 199}, {255, 243, 147}, {255, 243, 27}, {239, 203, 31},
								 {223, 171, 39},  {207, 143, 43},  {127, 59, 43},   {35, 19, 7}};

void SetRampColour(ClassicParticle* p, const uint8_t (&rgb)[3])
{
	p->SetColor(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f);
}

// Advances the ramp by rate steps a second; the step reached.
int AdvanceRamp(ClassicParticle* p, float dt, float rate)
{
	// A step is 1024 units, so parts of a step carry over from frame to frame: 0.1 s at rate 5
	// adds 512 units, half a step.
	p->m_nRamp = static_cast<uint16_t>(p->m_nRamp + static_cast<int>(dt * rate * 1024.0f));
	return p->m_nRamp / 1024;
}
} // namespace

void ClassicParticle::SetColor(float r, float g, float b)
{
	// Expects channels from 0 to 1 and leaves alpha alone. Scaling by 255.9 and cutting maps 1 to
	// 255 and gives a ramp byte back unchanged: 39 / 255 * 255.9 is 39.1, stored as 39.
	m_Color[0] = static_cast<uint8_t>(static_cast<int>(r * 255.9f));
	m_Color[1] = static_cast<uint8_t>(static_cast<int>(g * 255.9f));
	m_Color[2] = static_cast<uint8_t>(static_cast<int>(b * 255.9f));
}

CSmartPtr<CTEParticleRenderer> CTEParticleRenderer::Create(const char* debugName, const Vector& origin)
{
	CTEParticleRenderer* renderer = new CTEParticleRenderer(debugName);
	renderer->SetDynamicallyAllocated(true);
	renderer->SetSortOrigin(origin);
	return renderer;
}

ClassicParticle* CTEParticleRenderer::AddParticle()
{
	// The material is looked up on the first particle and kept for later ones.
	if (!m_hMaterial)
		m_hMaterial = m_ParticleEffect.FindOrAddMaterial("particle/particledefault");
	ClassicParticle* p =
		static_cast<ClassicParticle*>(m_ParticleEffect.AddParticle(sizeof(ClassicParticle), m_hMaterial));
	if (!p)
		return nullptr;
	p->m_Pos = m_vSortOrigin;
	p->m_vecVelocity = Vector(0.0f, 0.0f, 0.0f);
	// A life of 0 runs out at the first step that takes any time, and alpha starts at 0, so the
	// caller must set both.
	p->m_flLife = 0.0f;
	p->m_nType = pt_static;
	p->m_nRamp = 0;
	p->m_Color[0] = p->m_Color[1] = p->m_Color[2] = p->m_Color[3] = 0;
	return p;
}

bool SimulateClassicParticle(ClassicParticle* p, float dt, float gravity)
{
	p->m_flLife -= dt;
	if (p->m_flLife < 0.0f)
		return false;
	// A twentieth of gravity's pull for this frame. The types scale it: times 20 is full gravity,
	// times 8 is 40% and times 4 is 20%.
	const float g = dt * gravity * 0.05f;
	switch (p->m_nType)
	{
	case pt_grav:
		p->m_vecVelocity.z -= g * 20.0f;
		break;
	case pt_slowgrav:
		p->m_vecVelocity.z = g;
		break;
	case pt_fire:
	{
		const int step = AdvanceRamp(p, dt, 5.0f);
		// Six steps at 5 a second last 1.2 seconds. A life of -1 does not remove the particle now;
		// it moves once more and the check at the top drops it on the next call.
		if (step < 6)
			SetRampColour(p, kRampFire[step]);
		else
			p->m_flLife = -1.0f;
		p->m_vecVelocity.z += g;
		break;
	}
	case pt_explode:
	{
		const int step = AdvanceRamp(p, dt, 10.0f);
		if (step < 8)
			SetRampColour(p, kRampExplode[step]);
		else
			p->m_flLife = -1.0f;
		p->m_vecVelocity += p->m_vecVelocity * (dt * 4.0f);
		p->m_vecVelocity.z -= g;
		break;
	}
	case pt_explode2:
	{
		const int step = AdvanceRamp(p, dt, 15.0f);
		if (step < 8)
			SetRampColour(p, kRampExplode2[step]);
		else
			p->m_flLife = -1.0f;
		p->m_vecVelocity -= p->m_vecVelocity * dt;
		p->m_vecVelocity.z -= g;
		break;
	}
	case pt_blob:
	case pt_blob2:
	{
		int step = AdvanceRamp(p, dt, 10.0f);
		// Blobs start their colours over every 0.9 seconds instead of dying, so their life alone
		// ends them.
		if (step >= 9)
		{
			p->m_nRamp = 0;
			step = 0;
		}
		SetRampColour(p, kRampBlob[step]);
		p->m_vecVelocity.x -= p->m_vecVelocity.x * 0.5f * dt;
		p->m_vecVelocity.y -= p->m_vecVelocity.y * 0.5f * dt;
		p->m_vecVelocity.z -= g * 5.0f;
		// Drawn afresh each step: three times in four the blob gets alpha 0, otherwise 204, which
		// makes it flicker. Both types share this case, so switching between them does not change
		// the motion.
		if (Helper_RandomInt(0, 3))
		{
			p->m_nType = pt_blob;
			p->m_Color[3] = 0;
		}
		else
		{
			p->m_nType = pt_blob2;
			p->m_Color[3] = 204;
		}
		break;
	}
	case pt_vox_slowgrav:
		p->m_vecVelocity.z -= g * 4.0f;
		break;
	case pt_vox_grav:
		p->m_vecVelocity.z -= g * 8.0f;
		break;
	default:
		break;
	}
	// The velocity was updated first, so this frame's change already counts in the move.
	p->m_Pos += p->m_vecVelocity * dt;
	return true;
}

void CTEParticleRenderer::SimulateParticles(CParticleSimulateIterator* iterator)
{
	const float dt = iterator->GetTimeDelta();
	const float gravity = sv_gravity.GetFloat();
	for (Particle* particle = iterator->GetFirst(); particle; particle = iterator->GetNext())
	{
		ClassicParticle* p = static_cast<ClassicParticle*>(particle);
		if (!SimulateClassicParticle(p, dt, gravity))
			iterator->RemoveParticle(p);
	}
}

void CTEParticleRenderer::RenderParticles(CParticleRenderIterator* iterator)
{
	const VMatrix& modelView = g_ParticleMgr.m_mModelView;
	// Undoes the 255.9 scale of SetColor.
	constexpr float kToUnit = 1.0f / 255.9f;
	for (const Particle* particle = iterator->GetFirst(); particle;)
	{
		const ClassicParticle* p = static_cast<const ClassicParticle*>(particle);
		Vector view;
		TransformParticle(modelView, p->m_Pos, view);
		const Vector colour(p->m_Color[0] * kToUnit, p->m_Color[1] * kToUnit, p->m_Color[2] * kToUnit);
		RenderParticle_ColorSize(iterator->GetParticleDraw(), view, colour, p->m_Color[3] * kToUnit,
								 m_flParticleSize);
		// Moving on needs the sort key of the particle just drawn, so the step sits here, after
		// the transform, and not in the loop header.
		particle = iterator->GetNext(ParticleSortKey(view.z));
	}
}
