/*
 * Draws two networked effects out of short-lived glow particles: an energy core that charges,
 * discharges and dies down, and the sparks of an EMP tool. The server sends a state with a start
 * time and a duration; a client think turns the times into a progress from 0 to 1 and adds the
 * particles of the current state. Both classes go through the same helpers to fill particles, to
 * create their two emitters and to stop thinking while the entity is not sent. Emitters may still
 * be absent after creation, so a think calls EnsureEmitters again before it adds to them.
 */
#include "client/gameplay/c_citadel_effects.h"

#include <cmath>

#include "brodel1/math/mathlib.h"
#include "brodel1/math/remap.h"
#include "client/entry/client_clock.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clientthinklist.h"
#include "platform/engine/engine_client.h"

EXTERN_RECV_TABLE(DT_BaseEntity);

QV_CLIENT_CLASS_IMPL(C_CitadelEnergyCore, DT_CitadelEnergyCore, CCitadelEnergyCore);
// The ramp arrives as a start and a duration, not as a progress, so the client can advance it on
// its own clock between updates.
RECV_TABLE_BEGIN(C_CitadelEnergyCore, DT_CitadelEnergyCore)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)), RecvPropFloat(RECV_MEMBER(m_flScale)),
	RecvPropInt(RECV_MEMBER(m_nState)), RecvPropFloat(RECV_MEMBER(m_flDuration)),
	RecvPropFloat(RECV_MEMBER(m_flStartTime)), RecvPropInt(RECV_MEMBER(m_spawnflags)),
RECV_TABLE_END()

QV_CLIENT_CLASS_IMPL(C_IlvaneEmpEffect, DT_IlvaneEmpEffect, CIlvaneEmpEffect);
RECV_TABLE_BEGIN(C_IlvaneEmpEffect, DT_IlvaneEmpEffect)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)), RecvPropInt(RECV_MEMBER(m_nState)),
	RecvPropFloat(RECV_MEMBER(m_flDuration)), RecvPropFloat(RECV_MEMBER(m_flStartTime)),
RECV_TABLE_END()

namespace
{

// Progress of a ramp, held within 0 and 1: started at 10 with a duration of 4, it is 0.25 at time
// 11. A zero duration gives 0, which leaves a charging core undrawn and a stopping one without
// sparks.
float RampFraction(float start, float duration)
{
	if (duration == 0.0f)
		return 0.0f;
	return RemapValClamped(ClientCurTime() - start, 0.0f, duration, 0.0f, 1.0f);
}

// Truncates by way of int: 255 x 0.5 = 127.5 becomes 127.
unsigned char Byte(float value) { return static_cast<unsigned char>(static_cast<int>(value)); }

// A particle of the emitter with the fields every one of these effects sets.
SimpleParticle* AllocateGlow(CSimpleEmitter* emitter, const char* material, const Vector& position)
{
	return static_cast<SimpleParticle*>(
		emitter->AddParticle(sizeof(SimpleParticle), emitter->GetPMaterial(material), position));
}

// The fields of an allocated glow, its roll drawn here.
SimpleParticle* FillGlow(SimpleParticle* p, const Vector& velocity, float dieTime, unsigned char colourAndAlpha,
						 int startSize, int endSize)
{
	p->m_vecVelocity = velocity;
	p->m_flDieTime = dieTime;
	p->m_flLifetime = 0.0f;
	p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
	p->m_flRollDelta = 0.0f;
	p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = colourAndAlpha;
	p->m_uchStartAlpha = colourAndAlpha;
	p->m_uchEndAlpha = 0;
	// Sizes are held in one byte, so a value above 255 keeps only its low eight bits.
	p->m_uchStartSize = static_cast<unsigned char>(startSize);
	p->m_uchEndSize = static_cast<unsigned char>(endSize);
	p->m_iFlags = 0;
	return p;
}

// Returns null when the emitter refuses the particle, and then no roll is drawn from the random
// numbers either. Callers must check before changing a field.
SimpleParticle* AddGlow(CSimpleEmitter* emitter, const char* material, const Vector& position, const Vector& velocity,
						float dieTime, unsigned char colourAndAlpha, int startSize, int endSize)
{
	SimpleParticle* p = AllocateGlow(emitter, material, position);
	return p ? FillGlow(p, velocity, dieTime, colourAndAlpha, startSize, endSize) : nullptr;
}

// Thinks every frame while the server sends the entity, not at all while it does not.
void FollowTransmission(C_BaseEntity* entity, TransmitChange state)
{
	if (state == TRANSMIT_CHANGE_START)
		entity->SetNextClientThink(CLIENT_THINK_ALWAYS);
	else if (state == TRANSMIT_CHANGE_END)
		entity->SetNextClientThink(CLIENT_THINK_REMOVE);
}
} // namespace

// True only when both emitters exist. One that was already made is kept, so a later call retries
// just what is lacking.
bool EnsureEmitters(C_BaseEntity* owner, CSmartPtr<CSimpleEmitter>& core, CSmartPtr<CParticleAttractor>& attractor)
{
	if (!core.IsValid())
	{
		core = CSimpleEmitter::Create("energycore");
		if (!core.IsValid())
			return false;
	}
	if (!attractor.IsValid())
		attractor = CParticleAttractor::Create(owner->GetAbsOrigin(), "energyattractor");
	return attractor.IsValid();
}

// --- the energy core ----------------------------------------------------------------------

float C_CitadelEnergyCore::RampFraction() const { return ::RampFraction(m_flStartTime, m_flDuration); }

void C_CitadelEnergyCore::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	if (updateType != UPDATE_KIND_CREATED)
		return;
	SetNextClientThink(CLIENT_THINK_ALWAYS);
	EnsureEmitters(this, m_pCoreEmitter, m_pSparkAttractor);
}

void C_CitadelEnergyCore::NotifyShouldTransmit(TransmitChange state)
{
	C_BaseEntity::NotifyShouldTransmit(state);
	FollowTransmission(this, state);
}

// Scatters sparks ahead of the core, more of them and further out as the strength a grows. The
// caller must have had true from EnsureEmitters, as the attractor is used unchecked.
void C_CitadelEnergyCore::AddAttractedSparks(float a)
{
	const Vector& origin = GetAbsOrigin();
	Vector forward, right, up;
	AnglesToVectors(GetAbsAngles(), &forward, &right, &up);
	m_pSparkAttractor->SetAttractorOrigin(origin);
	// Strength 0.5 gives 2 sparks a frame; below 0.25 there are none.
	const int count = static_cast<int>(std::floor(4.0f * a));
	for (int i = 0; i < count; ++i)
	{
		const float d = Helper_RandomFloat(4.0f * a, 64.0f * a);
		// The spread narrows with distance: up to 24 units either way at the near end, 4 at the
		// far end. At strength 0.5 those ends lie 2 and 32 units out.
		const float s = 4.0f * RemapValClamped(d, 4.0f * a, 64.0f * a, 6.0f, 1.0f);
		Vector position = origin + forward * d;
		position += right * Helper_RandomFloat(-s, s);
		position += up * Helper_RandomFloat(-s, s);
		const unsigned char bright = Byte(255.0f * a);
		SimpleParticle* p = AddGlow(m_pSparkAttractor, "effects/strider_muzzle", position, Vector(0, 0, 8), 0.5f, bright, 0, 0);
		if (!p)
			return;
		// Drawn after the roll, as the fields are filled.
		p->m_uchStartSize = static_cast<unsigned char>(static_cast<int>(Helper_RandomFloat(1.0f, 2.0f)));
	}
}

void C_CitadelEnergyCore::ClientThink()
{
	// A frame in which no time passes adds nothing; the core adds per frame, so it would otherwise
	// keep piling up particles.
	if (!(Helper_GetFrameTime() > 0.0f))
		return;
	const float p = RampFraction();
	const Vector& origin = GetAbsOrigin();
	const bool attracted = (m_spawnflags & SF_NO_PARTICLES) == 0;
	switch (m_nState)
	{
	case STATE_STOPPING:
	{
		// Strength runs down from 1 as the ramp advances. This state has nothing but sparks, so
		// the no-particles flag silences it entirely.
		const float a = 1.0f - p;
		if (!attracted || a >= 1.0f || !EnsureEmitters(this, m_pCoreEmitter, m_pSparkAttractor))
			return;
		m_pCoreEmitter->SetSortOrigin(origin);
		AddAttractedSparks(a);
		return;
	}
	case STATE_CHARGING:
	{
		const float a = p;
		// The emitters are asked for first, so they are made even while the strength is still 0.
		if (!EnsureEmitters(this, m_pCoreEmitter, m_pSparkAttractor) || a <= 0.0f)
			return;
		m_pCoreEmitter->SetSortOrigin(origin);
		// Two glows, the second twice the first: at strength 0.5 and scale 1 they start at sizes 2
		// and 4 and end at 4 and 8.
		for (int k = 1; k <= 2; ++k)
		{
			// A core particle the emitter refuses is only missing; the sparks still come.
			const int size = static_cast<int>(k * 4.0f * a * m_flScale);
			AddGlow(m_pCoreEmitter, "effects/strider_muzzle", origin, Vector(0, 0, 0), 0.1f, 255, size, size * 2);
		}
		if (attracted)
			AddAttractedSparks(a);
		return;
	}
	case STATE_DISCHARGING:
	{
		if (!EnsureEmitters(this, m_pCoreEmitter, m_pSparkAttractor))
			return;
		m_pCoreEmitter->SetSortOrigin(origin);
		Vector forward, right, up;
		AnglesToVectors(GetAbsAngles(), &forward, &right, &up);
		const float b = 8.0f * m_flScale;
		const int flare = static_cast<int>(2.0f * b);
		// Core particles the emitter refuses are only missing; the rest of the frame's still come.
		AddGlow(m_pCoreEmitter, "effects/strider_muzzle", origin, forward * 32.0f, 0.2f, 128, flare, flare * 2);
		// Narrowed to a byte just as the flare's end size is, so the bloat equals the size stored
		// in the particle. Scale 1 gives a flare of 16 and a bloat of 32.
		m_pCoreEmitter->SetBloat(static_cast<float>(static_cast<unsigned char>(flare * 2)));
		for (int k = 1; k <= 2; ++k)
		{
			const int size = static_cast<int>(k * b);
			// At scale 1 the first glow grows from 8 to 16, while the second moves twice as fast
			// and shrinks from 16 to nothing.
			SimpleParticle* p2 = AddGlow(m_pCoreEmitter, "effects/combinemuzzle2", origin, forward * (32.0f * k), 0.2f,
										 100, size, k == 1 ? size * 2 : 0);
			// One time in 21, as both bounds are included, the outer glow lasts slightly longer.
			if (p2 && k == 2 && Helper_RandomInt(0, 20) == 0)
				p2->m_flDieTime = 0.25f;
		}
		if (!attracted)
			return;
		m_pSparkAttractor->SetAttractorOrigin(origin);
		const float S = m_flScale;
		for (int i = 0; i < 4; ++i)
		{
			const float d = Helper_RandomFloat(4.0f * S, 64.0f * S);
			// A core of no scale has every spark at its centre, with the widest spread.
			float c = 60.0f * S != 0.0f ? (d - 4.0f * S) / (60.0f * S) : 0.0f;
			c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
			// Spread factor from 6 at the near end to 1 at the far end. With scale 1 and d = 34, c
			// is 0.5 and e is 3.5, so the spark lies within 7 units either way.
			const float e = 6.0f - 5.0f * c;
			Vector position = origin + forward * d;
			position += right * Helper_RandomFloat(-2.0f * e * S, 2.0f * e * S);
			position += up * Helper_RandomFloat(-2.0f * e * S, 2.0f * e * S);
			if (!AddGlow(m_pSparkAttractor, "effects/combinemuzzle2_dark", position, Vector(0, 0, 2), 0.5f, 255, 1, 0))
				return;
		}
		return;
	}
	default:
		return;
	}
}

// --- the EMP tool's sparks ----------------------------------------------------------------

void C_IlvaneEmpEffect::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	if (updateType != UPDATE_KIND_CREATED)
		return;
	// 32 emissions a second, with no wait before the first.
	m_flEmitInterval = 0.03125f;
	m_flEmitCountdown = 0.0f;
	SetNextClientThink(CLIENT_THINK_ALWAYS);
	EnsureEmitters(this, m_pCoreEmitter, m_pSparkAttractor);
}

void C_IlvaneEmpEffect::NotifyShouldTransmit(TransmitChange state)
{
	C_BaseEntity::NotifyShouldTransmit(state);
	FollowTransmission(this, state);
}

// Adds one emission for the current state. False means that the emitter refused a particle; having
// nothing to draw counts as success.
bool C_IlvaneEmpEffect::Emit(float a)
{
	const Vector& origin = GetAbsOrigin();
	const char* material = "effects/ar2_altfire1b";
	if (m_nState == 1)
	{
		if (a <= 0.0f)
			return true;
		// Truncation makes the size step: 0 below half strength, 1 from there, and 2 only at full
		// strength. The brightness rises smoothly meanwhile.
		const int size = static_cast<int>(2.0f * a);
		return AddGlow(m_pCoreEmitter, material, origin, Vector(0, 0, 0), 0.1f, Byte(255.0f * a), size, size * 2) !=
			   nullptr;
	}
	if (m_nState == 2)
	{
		if (!AddGlow(m_pCoreEmitter, material, origin, Vector(0, 0, 0), 0.25f, 64, 16, 0))
			return false;
		if (!AddGlow(m_pCoreEmitter, material, origin, Vector(0, 0, 0), 0.1f, 128, 0, 8))
			return false;
		m_pCoreEmitter->SetBloat(8.0f);
		// The velocity is a field of the particle: a refused one draws nothing.
		SimpleParticle* spark = AllocateGlow(m_pCoreEmitter, material, origin);
		if (!spark)
			return false;
		// Drawn only once the particle exists, and before FillGlow draws the roll, so a refusal
		// uses up no random numbers.
		Vector velocity;
		velocity.x = Helper_RandomFloat(-32.0f, 32.0f);
		velocity.y = Helper_RandomFloat(-32.0f, 32.0f);
		velocity.z = Helper_RandomFloat(-32.0f, 32.0f);
		FillGlow(spark, velocity, 0.2f, 255, 4, 0);
		return true;
	}
	return true;
}

void C_IlvaneEmpEffect::ClientThink()
{
	const float frameTime = Helper_GetFrameTime();
	if (!(frameTime > 0.0f) || !EnsureEmitters(this, m_pCoreEmitter, m_pSparkAttractor))
		return;
	m_pCoreEmitter->SetSortOrigin(GetAbsOrigin());
	// Worked out once, so emissions made in the same frame share one strength.
	const float a = ::RampFraction(m_flStartTime, m_flDuration);
	PaceEmissions(frameTime, m_flEmitInterval, m_flEmitCountdown, [&] { return Emit(a); });
}
