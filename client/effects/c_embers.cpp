#include "client/effects/c_embers.h"

#include <algorithm>
#include <cmath>

#include "brodel1/math/mathlib.h"
#include "client/effects/fx_sparks.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/modelinfo.h"

EXTERN_RECV_TABLE(DT_BaseEntity);

QV_CLIENT_CLASS_IMPL(C_Embers, DT_Embers, CEmbers);
RECV_TABLE_BEGIN(C_Embers, DT_Embers)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)), RecvPropInt(RECV_MEMBER(m_nDensity)),
	RecvPropInt(RECV_MEMBER(m_nLifetime)), RecvPropInt(RECV_MEMBER(m_nSpeed)), RecvPropInt(RECV_MEMBER(m_bEmit)),
	RECV_TABLE_END()

namespace
{
constexpr float kWander = 0.025f;
} // namespace

// --- the emitter ---------------------------------------------------------------------------------

CSmartPtr<CEmberEmitter> CEmberEmitter::Create(const char* debugName)
{
	CEmberEmitter* emitter = new CEmberEmitter(debugName);
	emitter->SetDynamicallyAllocated(true);
	return emitter;
}

void CEmberEmitter::UpdateVelocity(SimpleParticle* particle, float timeDelta)
{
	const float speed = particle->m_vecVelocity.Length();
	// A still ember has no direction to wander from.
	if (!(speed > 0.0f))
		return;
	Vector direction = particle->m_vecVelocity * (1.0f / speed) + FX_RandomVector(-kWander, kWander);
	const float length = direction.Length();
	if (length > 0.0f)
		direction *= 1.0f / length;
	// Past a stop the step turns it about, as slow as the frame is short.
	particle->m_vecVelocity = direction * (speed - timeDelta);
}

Vector CEmberEmitter::UpdateColor(const SimpleParticle* particle)
{
	const float left =
		particle->m_flDieTime > 0.0f ? std::max(1.0f - particle->m_flLifetime / particle->m_flDieTime, 0.0f) : 0.0f;
	return Vector(particle->m_uchColor[0] / 255.0f * left, particle->m_uchColor[1] / 255.0f * left,
				  particle->m_uchColor[2] / 255.0f * left);
}

// --- the volume ----------------------------------------------------------------------------------

C_Embers::C_Embers()
{
	m_pEmitter = CEmberEmitter::Create("C_Embers");
	m_pEmitter->SetSortOrigin(GetAbsOrigin());
}

C_Embers::~C_Embers() { m_pEmitter = nullptr; }

void C_Embers::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	if (updateType != UPDATE_KIND_CREATED)
		return;
	// No density gives an endless interval: one ember on the first frame, then none.
	m_flSpawnInterval = 1.0f / static_cast<float>(m_nDensity);
	m_flSpawnTimer = 0.0f;
	m_hMaterial = m_pEmitter->GetPMaterial("particle/fire");
}

bool C_Embers::Simulate()
{
	C_BaseEntity::Simulate();
	SpawnForFrame(Helper_GetFrameTime());
	return true;
}

int C_Embers::SpawnForFrame(float frameTime)
{
	// A negative density's interval would never run the frame down (nor would one before the first data).
	if (!m_bEmit || !(m_flSpawnInterval > 0.0f))
		return 0;
	int made = 0;
	int due = 0;
	float left = frameTime;
	while (left >= m_flSpawnTimer)
	{
		// A frame can make no more embers than the pool holds: a density beyond that (sent by the
		// server) would only spin here, or for ever once the interval is lost in the frame's time.
		// The timer ends where running them down one by one would leave it.
		if (due == MAX_TOTAL_PARTICLES)
		{
			left = std::fmod(left, m_flSpawnInterval);
			break;
		}
		++due;
		left -= m_flSpawnTimer;
		m_flSpawnTimer = m_flSpawnInterval;
		if (SpawnEmber())
			++made;
	}
	m_flSpawnTimer -= left;
	return made;
}

bool C_Embers::SpawnEmber()
{
	Vector mins, maxs;
	if (!modelinfo || !GetModel())
		return false;
	modelinfo->GetModelBounds(GetModel(), mins, maxs);
	const Vector at{Helper_RandomFloat(mins.x, maxs.x), Helper_RandomFloat(mins.y, maxs.y),
					Helper_RandomFloat(mins.z, maxs.z)};
	SimpleParticle* p = static_cast<SimpleParticle*>(m_pEmitter->AddParticle(sizeof(SimpleParticle), m_hMaterial, at));
	if (!p)
		return false;
	const float bright = Helper_RandomFloat(0.75f, 1.0f);
	const color32& colour = GetRenderColor();
	p->m_flLifetime = 0.0f;
	p->m_flDieTime = static_cast<float>(m_nLifetime);
	p->m_uchColor[0] = static_cast<unsigned char>(colour.r * bright);
	p->m_uchColor[1] = static_cast<unsigned char>(colour.g * bright);
	p->m_uchColor[2] = static_cast<unsigned char>(colour.b * bright);
	p->m_uchStartAlpha = 255;
	p->m_uchEndAlpha = 0;
	p->m_uchStartSize = 1;
	p->m_uchEndSize = 0;
	p->m_flRoll = 0.0f;
	p->m_flRollDelta = 0.0f;
	p->m_iFlags = 0;
	Vector forward;
	AnglesToForward(GetAbsAngles(), forward);
	p->m_vecVelocity = forward * static_cast<float>(m_nSpeed);
	const float jitter = static_cast<float>(m_nSpeed / 8);
	for (int axis = 0; axis < 3; ++axis)
		p->m_vecVelocity[axis] += Helper_RandomFloat(-jitter, jitter);
	UpdateVisibility();
	return true;
}
