/*
 * Makes smoke in three ways that share the name FX_Smoke. The puff form picks random values and
 * calls the batch form once per puff, giving each its own emitter. The lasting form sets up a
 * CSmokeEmitter, which emits its first batch at once and further ones from its own simulation
 * until the end time. That emitter keeps its position in its sort origin, updated from the
 * entity's attachment while there is one.
 */
#include "client/effects/fx_smoke.h"

#include <algorithm>

#include "brodel1/math/mathlib.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/fx_sparks.h"
#include "client/entry/c_baseentity.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/profile.h"
#include "platform/quenlib/random.h"

namespace
{
void SmokeCallback(const CEffectData& data)
{
	// The index comes from the network: one without an entity gives none.
	C_BaseEntity* entity = data.m_nEntIndex > 0 ? g_EntityList.GetBaseEntity(data.m_nEntIndex) : nullptr;
	const float colour[4] = {50.0f, 50.0f, 50.0f, 255.0f};
	FX_Smoke(data.m_vOrigin, data.m_vAngles, entity, data.m_nAttachmentIndex, 100.0f, colour);
}
QV_CLIENT_EFFECT("Smoke", SmokeCallback);
} // namespace

void FX_Smoke(const Vector& origin, const QAngle& angles, float scale, int count, const unsigned char* colour,
			  int alpha)
{
	QV_PROFILE_BUDGET("FX_Smoke", "Particle/Effect Rendering");
	Vector forward;
	AnglesToForward(angles, forward);
	for (int i = 0; i < count; ++i)
	{
		Vector direction = forward + Vector{FX_LibraryRandomHalf(), FX_LibraryRandomHalf(), FX_LibraryRandomHalf()};
		// Normalised so that the random spread changes only the direction; the speed stays 16 to
		// 32, before the upward push on the next lines.
		NormalizeVector(direction);
		Vector velocity = direction * Helper_RandomFloat(16.0f, 32.0f);
		velocity.z += Helper_RandomFloat(4.0f, 16.0f);
		unsigned char grey[3];
		if (!colour)
		{
			// Drawn anew for each puff, so a group without a given colour varies in shade.
			grey[0] = grey[1] = grey[2] = static_cast<unsigned char>(Helper_RandomInt(64, 164));
			colour = nullptr;
		}
		const int a = alpha == -1 ? Helper_RandomInt(10, 25) : alpha;
		// The inner cast drops the fraction: 5 at a scale of 0.5 gives 2, not 2.5.
		const float size = static_cast<float>(static_cast<int>(static_cast<float>(Helper_RandomInt(4, 8)) * scale));
		const float roll = static_cast<float>(Helper_RandomInt(0, 360));
		const float rollSpeed = Helper_RandomFloat(-4.0f, 4.0f);
		const float dieTime = Helper_RandomFloat(0.5f, 1.0f);
		CSmartPtr<CSimpleEmitter> made;
		FX_Smoke(made, origin, velocity, size, 1, dieTime, colour ? colour : grey, a, "particle/particle_smokegrenade",
				 roll, rollSpeed);
	}
}

// The colour must not be null here; the puff form puts its grey in place of a null one first.
void FX_Smoke(CSmartPtr<CSimpleEmitter>& result, const Vector& origin, const Vector& velocity, float size, int count,
			  float dieTime, const unsigned char* colour, int alpha, const char* material, float roll,
			  float rollSpeed)
{
	CSmartPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("FX_Smoke");
	result = emitter;
	if (!emitter)
		return;
	emitter->SetSortOrigin(origin);
	PMaterialHandle look = emitter->GetPMaterial(material);
	for (int i = 0; i < count; ++i)
	{
		SimpleParticle* p = emitter->AddSimpleParticle(look, origin, dieTime);
		if (!p)
		{
			// Tells the caller that a particle was refused; those added before it are not taken
			// back here.
			result = nullptr;
			return;
		}
		p->m_vecVelocity = velocity;
		for (int c = 0; c < 3; ++c)
			p->m_uchColor[c] = colour[c];
		p->m_uchStartAlpha = ParticleByte(static_cast<float>(alpha));
		p->m_uchEndAlpha = 0;
		p->m_uchStartSize = ParticleByte(size);
		p->m_uchEndSize = ParticleByte(static_cast<float>(p->m_uchStartSize) * 2.0f);
		p->m_flRoll = roll;
		p->m_flRollDelta = rollSpeed;
	}
}

void FX_Smoke(const Vector& origin, const QAngle& angles, C_BaseEntity* entity, int attachment, float duration,
			  const float colour[4])
{
	QV_PROFILE_BUDGET("FX_Smoke", "Particle/Effect Rendering");
	CSmokeEmitter* emitter = new CSmokeEmitter(entity, attachment, "FX_Smoke");
	emitter->SetDynamicallyAllocated(true);
	CSmartPtr<CSmokeEmitter> hold(emitter);
	emitter->StartAt(origin);
	// The end time, direction, colour and interval must be set before EmitBatch, which reads all
	// but the first of them.
	emitter->m_flEndTime = Helper_GetTime() + duration;
	AnglesToForward(angles, emitter->m_vecDirection);
	std::copy(colour, colour + 4, emitter->m_flColor);
	emitter->m_flEmitInterval = 0.03f;
	// The first batch has to come from here: an emitter without particles is not simulated, so it
	// would never start by itself.
	emitter->EmitBatch();
}

CSmokeEmitter::CSmokeEmitter(C_BaseEntity* entity, int attachment, const char* debugName)
	: CSimpleEmitter(debugName), m_nAttachment(attachment)
{
	// Keeps a handle, not a pointer, because the entity may go away while the smoke lasts; each
	// batch looks it up again.
	if (entity)
		m_hEntity = entity->GetRefHandle();
}

void CSmokeEmitter::StartAt(const Vector& origin)
{
	SetSortOrigin(origin);
	// A point the first bounds already hold would leave the sort origin at the world's origin, and
	// the smoke with it.
	m_vSortOrigin = origin;
}

void CSmokeEmitter::EmitBatch()
{
	PMaterialHandle look = GetPMaterial("particle/particle_smokegrenade");
	// Starts from the last known place, which serves when there is no entity or no attachment
	// number.
	Vector position = GetSortOrigin();
	C_BaseEntity* entity = m_hEntity.IsValid() ? g_EntityList.GetBaseEntityFromHandle(m_hEntity) : nullptr;
	QAngle unused;
	if (entity && m_nAttachment != 0 && entity->GetAttachment(m_nAttachment, position, unused))
		SetSortOrigin(position);
	const int count = RandomInt(1, 2);
	for (int i = 0; i < count; ++i)
	{
		SimpleParticle* p = AddSimpleParticle(look, position, RandomFloat(0.5f, 1.0f));
		// Leaves the loop but not the method, so that the next emit time is still set.
		if (!p)
			break;
		Vector direction = m_vecDirection + FX_RandomVector(-0.1f, 0.1f);
		NormalizeVector(direction);
		p->m_vecVelocity = direction * RandomFloat(160.0f, 640.0f);
		for (int c = 0; c < 3; ++c)
		{
			const int base = static_cast<int>(m_flColor[c]);
			// Varies each channel by up to 64 and keeps it within a byte: a base of 50 gives 0 to
			// 114.
			p->m_uchColor[c] =
				static_cast<unsigned char>(Helper_RandomInt(std::max(0, base - 64), std::min(255, base + 64)));
		}
		p->m_uchStartAlpha = ParticleByte(m_flColor[3]);
		p->m_uchEndAlpha = 0;
		const int size = RandomInt(50, 60);
		p->m_uchStartSize = static_cast<unsigned char>(size);
		p->m_uchEndSize = ParticleByte(static_cast<float>(size * 3));
		p->m_flRoll = RandomFloat(0.0f, 360.0f);
		p->m_flRollDelta = RandomFloat(-4.0f, 4.0f);
	}
	// Counted from now, not from the last due time, so a frame of 0.1 s yields one batch and not
	// three.
	m_flNextEmitTime = Helper_GetTime() + m_flEmitInterval;
}

void CSmokeEmitter::SimulateParticles(CParticleSimulateIterator* iterator)
{
	// The emitter is only simulated while it has particles: once they are all gone it emits no more.
	const float now = Helper_GetTime();
	// Past the end time no batch is added, but the living particles are still simulated until they
	// run out.
	if (now < m_flEndTime && now >= m_flNextEmitTime)
		EmitBatch();
	CSimpleEmitter::SimulateParticles(iterator);
}
