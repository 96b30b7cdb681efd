/*
 * Makes two particle effects: a single burst of dust and a repeating ring of wash below a rotor.
 * The burst is made in one go when its temporary entity's data arrives, tinted by a trace into the
 * ground. The wash entity thinks every 0.1 seconds, traces down and, on a usable hit within 1024
 * units, adds a ring whose look depends on the contents hit and whose opacity falls with distance.
 * Both set the particles' starting values once; the emitter subclasses then change them as they
 * live.
 */
#include "client/gameplay/c_creature_dust.h"

#include <algorithm>
#include <cmath>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/fx_impact.h"
#include "client/effects/fx_line.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/client_clock.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clienteffectprecachesystem.h"
#include "client/view/clientthinklist.h"
#include "platform/engine/engine_client.h"

namespace
{

unsigned char Channel(float unit) { return static_cast<unsigned char>(std::min(std::max(unit, 0.0f), 1.0f) * 255.0f); }

C_TEAntlionDust g_TEAntlionDust;
} // namespace

// --- antlion dust ----------------------------------------------------------------------------------

EXTERN_RECV_TABLE(DT_TEParticleSystem);
QV_TEMP_ENTITY_CLASS_IMPL(C_TEAntlionDust, DT_TEAntlionDust, CTEAntlionDust, g_TEAntlionDust)
RECV_TABLE_BEGIN(C_TEAntlionDust, DT_TEAntlionDust)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_TEParticleSystem)),
	RecvPropVector(RECV_MEMBER(m_vecOrigin)), RecvPropVector(RECV_MEMBER(m_vecAngles)),
	RECV_TABLE_END()

		CSmartPtr<CAntlionDustEmitter> CAntlionDustEmitter::Create(const char* name)
{
	auto* emitter = new CAntlionDustEmitter(name);
	emitter->SetDynamicallyAllocated(true);
	return emitter;
}

void CAntlionDustEmitter::UpdateVelocity(SimpleParticle* particle, float) { particle->m_vecVelocity *= 0.9f; }

Vector AntlionDustColour(const Vector& origin)
{
	TraceResult trace;
	// Starts one unit up so that an origin lying on the surface still meets it. With no hit the
	// brown below stands.
	UTIL_TraceLine(origin + Vector(0, 0, 1), origin - Vector(0, 0, 32), 0x400B, nullptr, 0, &trace);
	Vector colour(0.3f, 0.25f, 0.2f);
	if (trace.fraction < 1.0f)
		GetColorForSurface(trace, &colour);
	return colour;
}

void C_TEAntlionDust::PostDataUpdate(DataUpdateKind)
{
	CSmartPtr<CAntlionDustEmitter> emitter = CAntlionDustEmitter::Create("TEAntlionDust");
	emitter->SetSortOrigin(m_vecOrigin);
	emitter->SetNearClip(32.0f, 64.0f);
	PMaterialHandle material = emitter->GetPMaterial("particle/particle_smokegrenade");
	const Vector colour = AntlionDustColour(m_vecOrigin);
	for (int i = 0; i < 48; ++i)
	{
		const Vector at = m_vecOrigin + Vector{Helper_RandomFloat(-32.0f, 32.0f), Helper_RandomFloat(-32.0f, 32.0f),
											   Helper_RandomFloat(-16.0f, 8.0f)};
		auto* p = static_cast<SimpleParticle*>(emitter->AddParticle(sizeof(SimpleParticle), material, at));
		if (!p)
			continue;
		p->m_flDieTime = 2.0f;
		p->m_flLifetime = 0.0f;
		Vector d = at - m_vecOrigin;
		const float length = d.Length();
		NormalizeVector(d);
		// Puffs that start farther out also start faster: 20 units from the centre gives 84 to
		// 148.
		p->m_vecVelocity = d * (Helper_RandomFloat(64.0f, 128.0f) + length);
		// One shade for all three channels darkens the tint without shifting its hue.
		const float shade = Helper_RandomFloat(0.5f, 1.0f);
		for (int k = 0; k < 3; ++k)
			p->m_uchColor[k] = Channel(shade * colour[k]);
		p->m_uchStartAlpha = static_cast<unsigned char>(static_cast<int>(Helper_RandomFloat(16.0f, 64.0f)));
		p->m_uchEndAlpha = 0;
		p->m_uchStartSize = static_cast<unsigned char>(Helper_RandomInt(16, 32));
		// Fits a byte because the start size is at most 32, giving 96; a start above 85 would
		// wrap.
		p->m_uchEndSize = static_cast<unsigned char>(p->m_uchStartSize * 3);
		p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
		p->m_flRollDelta = Helper_RandomFloat(-0.2f, 0.2f);
		p->m_iFlags = 0;
	}
}

// --- rotor wash ------------------------------------------------------------------------------------

CLIENTEFFECT_GROUP(PrecacheEffectRotorWash, "effects/splashwake3")

CSmartPtr<WashEmitter> WashEmitter::Create(const char* name)
{
	auto* emitter = new WashEmitter(name);
	emitter->SetDynamicallyAllocated(true);
	return emitter;
}

float WashEmitter::UpdateAlpha(const SimpleParticle* p)
{
	// A half sine over the life: nothing at birth, full half way, nothing at death. A start alpha
	// of 32 peaks at 32 / 255, about 0.13. The die time must not be 0, and the end alpha is not
	// read here.
	return std::sin(static_cast<float>(M_PI) * p->m_flLifetime / p->m_flDieTime) * p->m_uchStartAlpha / 255.0f;
}

void WashEmitter::UpdateVelocity(SimpleParticle* p, float dt)
{
	p->m_vecVelocity.z += 64.0f * dt;
	// The power makes the drag independent of the step length: one step of 0.05 s keeps 0.8 of the
	// speed, as do two of 0.025 s.
	p->m_vecVelocity *= std::pow(0.8f, 20.0f * dt);
}

float WashEmitter::UpdateRoll(SimpleParticle* p, float dt)
{
	p->m_flRoll += p->m_flRollDelta * dt;
	p->m_flRollDelta *= 1.0f - 2.0f * dt;
	// The spin keeps its direction at the floor; a spin of exactly 0 counts as negative and
	// becomes -0.5.
	if (std::fabs(p->m_flRollDelta) < 0.5f)
		p->m_flRollDelta = p->m_flRollDelta > 0.0f ? 0.5f : -0.5f;
	return p->m_flRoll;
}

EXTERN_RECV_TABLE(DT_BaseEntity);
QV_CLIENT_CLASS_IMPL(C_RotorWashEmitter, DT_RotorWashEmitter, CRotorWashEmitter);
RECV_TABLE_BEGIN(C_RotorWashEmitter, DT_RotorWashEmitter)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)), RecvPropFloat(RECV_MEMBER(m_flAltitude)),
	RECV_TABLE_END()

		void C_RotorWashEmitter::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	if (updateType != UPDATE_KIND_CREATED)
		return;
	SetNextClientThink(ClientCurTime() + 0.1f);
	InitSpawner();
}

void C_RotorWashEmitter::InitSpawner()
{
	// EmitWash calls this before each ring, so a new emitter is made only when the pointer is
	// empty.
	if (!m_hWashEmitter.IsValid())
		m_hWashEmitter = WashEmitter::Create("wash");
	m_hWashEmitter->SetNearClip(128.0f, 256.0f);
}

void C_RotorWashEmitter::ClientThink()
{
	// Set before the early return, so a rotor too high to raise any wash keeps checking.
	SetNextClientThink(ClientCurTime() + 0.1f);
	const Vector& origin = GetAbsOrigin();
	TraceResult trace;
	UTIL_TraceLine(origin, origin - Vector(0, 0, 1024), 0x403b, nullptr, 0, &trace);
	if (trace.fraction == 1.0f || trace.startsolid || trace.allsolid || (trace.surface.flags & 4))
		return;
	EmitWash(trace.endpos, trace.plane.normal, trace.fraction * 1024.0f, trace.contents);
}

int C_RotorWashEmitter::EmitWash(const Vector& hitPoint, const Vector& hitNormal, float distance, int contents)
{
	Vector colour(0.35f, 0.3f, 0.25f);
	if (contents & 0x20)
		colour = Vector(0.8f, 0.8f, 0.75f);
	else if (contents & 0x10)
		colour = Vector(0.6f, 0.5f, 0.15f);
	const bool liquid = (contents & 0x30) != 0;

	InitSpawner();
	m_hWashEmitter->SetSortOrigin(GetAbsOrigin());
	// A strength, not a length: 1 up to 512 units, 0.5 at 768 and 0 at 1024. It scales the alpha,
	// so a ring at the full range is still made and counted but cannot be seen.
	const float height = std::min(std::max((1024.0f - distance) / 512.0f, 0.0f), 1.0f);
	PMaterialHandle looks[2] = {
		m_hWashEmitter->GetPMaterial(liquid ? "effects/splash1" : "particle/particle_smokegrenade"),
		m_hWashEmitter->GetPMaterial(liquid ? "effects/splash2" : "particle/particle_noisesphere")};
	if (liquid)
	{
		const float k = Helper_RandomFloat(7.5f, 8.5f);
		// Drawn in turn: as arguments of the call they would be drawn in the compiler's order.
		const float yaw = Helper_RandomFloat(0.0f, 360.0f);
		const float yawSpeed = Helper_RandomFloat(-2.0f, 2.0f);
		// Lifted half a unit so the quad does not lie in the surface's own plane. One draw of k
		// scales both sizes, so the second stays twice the first.
		FX_AddQuad(hitPoint + hitNormal * 0.5f, hitNormal, 64.0f * k, 128.0f * k, 0.8f, 0.75f * height, 0.0f, 0.75f,
				   yaw, yawSpeed, colour, 0.2f, "effects/splashwake3", 3);
	}
	int made = 0;
	for (int i = 0; i < 32; ++i)
	{
		// Even steps of 11.25 degrees; sine goes to x, so i = 8 gives (1, 0, 0). The ring stays
		// level even where the surface slopes.
		const float angle = static_cast<float>(i) / 32.0f * 2.0f * static_cast<float>(M_PI);
		Vector d(std::sin(angle), std::cos(angle), 0.0f);
		NormalizeVector(d);
		const Vector at =
			hitPoint +
			Vector{Helper_RandomFloat(-4.0f, 4.0f), Helper_RandomFloat(-4.0f, 4.0f), Helper_RandomFloat(-4.0f, 4.0f)} +
			d * 128.0f;
		auto* p = static_cast<SimpleParticle*>(
			m_hWashEmitter->AddParticle(sizeof(SimpleParticle), looks[Helper_RandomInt(0, 1)], at));
		if (!p)
			continue;
		p->m_flLifetime = 0.0f;
		p->m_flDieTime = Helper_RandomFloat(0.25f, 1.0f);
		p->m_vecVelocity = d * Helper_RandomFloat(1000.0f, 1500.0f);
		Vector c = colour;
		// With this bit each puff draws its own colour; otherwise they all share the one chosen
		// above.
		if (contents & 0x10)
			c = Vector{Helper_RandomFloat(0.4f, 0.6f), Helper_RandomFloat(0.3f, 0.5f), Helper_RandomFloat(0.1f, 0.2f)};
		for (int k = 0; k < 3; ++k)
			p->m_uchColor[k] = Channel(c[k]);
		const int size = Helper_RandomInt(16, 64);
		p->m_uchStartSize = static_cast<unsigned char>(size);
		// A start size of 64 would reach 256 and wrap to 0 in a byte, so the product is capped at
		// 255.
		p->m_uchEndSize = static_cast<unsigned char>(std::min(size * 4, 255));
		p->m_uchStartAlpha = static_cast<unsigned char>(static_cast<int>(Helper_RandomFloat(16.0f, 32.0f) * height));
		p->m_uchEndAlpha = 0;
		p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
		p->m_flRollDelta = Helper_RandomFloat(-16.0f, 16.0f);
		p->m_iFlags = 0;
		++made;
	}
	return made;
}
