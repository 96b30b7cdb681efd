/*
 * Throws up a burst of short-lived motes, all lit by one light sample. FX_Dust is reached two
 * ways: PostDataUpdate passes on the fields of a networked event, and TempEntDust serves calls
 * made on the client. FX_Dust turns size into a count and speed into a capped drift, then gives
 * each mote its own place, shade and growth.
 */
#include "client/effects/fx_dust.h"

#include <algorithm>
#include <cstddef>

#include "client/effects/fx_sparks.h"
#include "client/effects/particles_simple.h"
#include "client/entry/engine_interfaces.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"

namespace
{
C_TEDust g_TEDust;
} // namespace

EXTERN_RECV_TABLE(DT_TEParticleSystem);
QV_TEMP_ENTITY_CLASS_IMPL(C_TEDust, DT_TEDust, CTEDust, g_TEDust)
RECV_TABLE_BEGIN(C_TEDust, DT_TEDust)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_TEParticleSystem)),
	RecvPropFloat(RECV_MEMBER(m_flSize)), RecvPropFloat(RECV_MEMBER(m_flSpeed)),
	RecvPropVector(RECV_MEMBER(m_vecDirection)),
RECV_TABLE_END()

void C_TEDust::PostDataUpdate(DataUpdateKind) { FX_Dust(m_vecOrigin, m_vecDirection, m_flSize, m_flSpeed); }

// The filter and the delay are ignored, so the puff is raised at once.
void TempEntDust(IRecipientFilter&, float, const Vector& position, const Vector& direction, float size, float speed)
{
	FX_Dust(position, direction, size, speed);
}

void FX_Dust(const Vector& position, const Vector& direction, float size, float speed)
{
	QV_PROFILE_BUDGET("FX_Dust", "Particle/Effect Rendering");
	CSmartPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("dust");
	emitter->SetSortOrigin(position);
	emitter->SetNearClip(32.0f, 64.0f);

	// A size from the network may be no number at all: one mote then.
	const float half = size * 0.5f;
	const int count = half >= 32.0f ? 32 : half >= 1.0f ? static_cast<int>(half) : 1;
	// A tenth of the speed, held to 48: 300 gives 30, 600 gives 48. A negative speed becomes 1,
	// while zero stays zero and the motes hang still.
	float fastest = speed * 0.1f;
	if (fastest < 0.0f)
		fastest = 1.0f;
	fastest = std::min(fastest, 48.0f);

	const Vector centre = position + direction * size;
	float light[3] = {1.0f, 1.0f, 1.0f};
	if (engine)
		engine->GetLightForPoint(centre, true, light);
	const PMaterialHandle looks[2] = {emitter->GetPMaterial("particle/particle_smokegrenade"),
									  emitter->GetPMaterial("particle/particle_noisesphere")};
	for (int i = 0; i < count; ++i)
	{
		// The offset from the C library's generator, one axis at a time.
		Vector at = centre;
		for (int axis = 0; axis < 3; ++axis)
			at[axis] += -size / 4.0f + FX_StandardRandomUnit() * (size / 2.0f);
		SimpleParticle* p = static_cast<SimpleParticle*>(
			emitter->AddParticle(sizeof(SimpleParticle), looks[Helper_RandomInt(0, 1)], at));
		// A refused mote is skipped, not the rest, and its index is used up all the same.
		if (!p)
			continue;
		p->m_flLifetime = 0.0f;
		p->m_flDieTime = Helper_RandomFloat(0.4f, 1.5f);
		const float k = Helper_RandomFloat(fastest * 0.5f, fastest);
		// The index spreads the motes out: with fastest at 30, mote 9 drifts at 135 to 270 times
		// the direction. Height is left out, so none rises or sinks by its own velocity.
		p->m_vecVelocity = Vector(direction.x * k * i, direction.y * k * i, 0.0f);
		const float c = static_cast<float>(Helper_RandomInt(48, 64));
		// The unlit share keeps dust visible in the dark. With c at 64, full light gives 144, 136,
		// 128 and no light gives 80, 72, 64, a little warm either way.
		p->m_uchColor[0] = ParticleByte(light[0] * c + c + 16.0f);
		p->m_uchColor[1] = ParticleByte(light[1] * c + c + 8.0f);
		p->m_uchColor[2] = ParticleByte(light[2] * c + c);
		p->m_uchStartAlpha = static_cast<unsigned char>(Helper_RandomInt(32, 128));
		p->m_uchEndAlpha = 0;
		p->m_uchStartSize = static_cast<unsigned char>(Helper_RandomInt(2, 8));
		p->m_uchEndSize = static_cast<unsigned char>(Helper_RandomInt(24, 48));
		p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
		p->m_flRollDelta = Helper_RandomFloat(-1.0f, 1.0f);
		p->m_iFlags = 0;
	}
}
