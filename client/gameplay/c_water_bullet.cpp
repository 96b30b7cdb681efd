/*
 * Trails bubbles and splashes behind a networked bullet. On creation OnDataChanged makes the
 * emitter and records the position; each Simulate then has TrailSteps divide the path since that
 * position, emits along it and records the new one. Without an emitter, Simulate only records the
 * position and passes on to the base class.
 */
#include "client/gameplay/c_water_bullet.h"

#include <cmath>

#include "brodel1/math/mathlib.h"
#include "client/effects/fx_sparks.h"
#include "client/entry/dt_recv.h"

EXTERN_RECV_TABLE(DT_BaseAnimating);
QV_CLIENT_CLASS_IMPL(C_WaterBullet, DT_WaterBullet, CWaterBullet);
RECV_TABLE_BEGIN(C_WaterBullet, DT_WaterBullet)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseAnimating)),
RECV_TABLE_END()

namespace
{
// One pair of particles every this many units of the path.
constexpr float kTrailSpacing = 5.0f;
constexpr float kJitter = 2.5f;
} // namespace

C_WaterBullet::~C_WaterBullet() { m_pBubbleEmitter = nullptr; }

void C_WaterBullet::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseAnimating::OnDataChanged(updateType);
	// Later updates must leave both the emitter and the recorded position alone, or the path
	// covered since the last frame would be lost.
	if (updateType != UPDATE_KIND_CREATED)
		return;
	m_pBubbleEmitter = CSimpleEmitter::Create("FX_Bubble");
	m_pBubbleEmitter->SetSortOrigin(GetAbsOrigin());
	m_vecLastOrigin = GetAbsOrigin();
}

int C_WaterBullet::TrailSteps(const Vector& last, const Vector& now, Vector& direction, float& step)
{
	direction = now - last;
	const float length = direction.Length();
	// For a bullet at rest the direction stays zero instead of being divided by zero, so its
	// particles only rise.
	if (length > 0.0f)
		direction *= 1.0f / length;
	// Rounded down, then the length is shared out evenly: 23 units give 4 steps of 5.75. A path of
	// 4.9 would give none, and raising that to 1 also keeps the division below valid.
	int count = static_cast<int>(length * (1.0f / kTrailSpacing));
	if (count < 1)
		count = 1;
	step = length / static_cast<float>(count);
	return count;
}

bool C_WaterBullet::Simulate()
{
	if (m_pBubbleEmitter)
	{
		Vector direction;
		float step = 0.0f;
		const int count = TrailSteps(m_vecLastOrigin, GetAbsOrigin(), direction, step);
		const Vector velocity = direction * 64.0f + Vector(0.0f, 0.0f, 32.0f);
		const PMaterialHandle bubble = m_pBubbleEmitter->GetPMaterial("effects/bubble");
		const PMaterialHandle splash = m_pBubbleEmitter->GetPMaterial("effects/splash2");
		for (int i = 0; i < count; ++i)
		{
			// Starts at the old position and stops one step short of the new one, where the next
			// frame's trail begins.
			const Vector at = m_vecLastOrigin + direction * (step * static_cast<float>(i)) +
							  FX_RandomVector(-kJitter, kJitter);
			if (auto* p = static_cast<SimpleParticle*>(m_pBubbleEmitter->AddParticle(sizeof(SimpleParticle), bubble, at)))
			{
				p->m_flLifetime = 0.0f;
				p->m_flDieTime = Helper_RandomFloat(0.75f, 1.25f);
				p->m_flRoll = 0.0f;
				p->m_flRollDelta = 0.0f;
				const unsigned char grey = static_cast<unsigned char>(Helper_RandomInt(128, 255));
				p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = grey;
				p->m_uchStartAlpha = 255;
				p->m_uchEndAlpha = 0;
				p->m_uchStartSize = p->m_uchEndSize = static_cast<unsigned char>(Helper_RandomInt(1, 2));
				p->m_vecVelocity = velocity;
			}
			if (auto* p = static_cast<SimpleParticle*>(m_pBubbleEmitter->AddParticle(sizeof(SimpleParticle), splash, at)))
			{
				p->m_flLifetime = 0.0f;
				p->m_flDieTime = 0.2f;
				p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
				p->m_flRollDelta = static_cast<float>(Helper_RandomInt(-4, 4));
				const unsigned char grey = static_cast<unsigned char>(Helper_RandomInt(200, 255));
				p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = grey;
				p->m_uchStartAlpha = 128;
				p->m_uchEndAlpha = 0;
				p->m_uchStartSize = 2;
				p->m_uchEndSize = 8;
				p->m_vecVelocity = velocity;
			}
		}
	}
	// Has to come after the loop, which measures from the old value.
	m_vecLastOrigin = GetAbsOrigin();
	return C_BaseAnimating::Simulate();
}
