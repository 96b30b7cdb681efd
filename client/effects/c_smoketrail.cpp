/*
 * Emits the particles of five networked entities (three trails along a path, a spore cloud and a
 * spore burst) and shapes how those particles fade, spin, darken and slow. For the smoke, rocket
 * and spore entities the creation update runs Start, which registers the effect and prepares
 * emitters and materials; Update then adds particles. Smoke and spores are paced by time through
 * RunEmissionTimer, while rocket puffs and flames are paced by the distance from the origin kept
 * from an earlier Update. Start has to succeed first, because Update returns early while its
 * emitter or manager pointer is null.
 */
#include "client/effects/c_smoketrail.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "brodel1/math/mathlib.h"

EXTERN_RECV_TABLE(DT_BaseParticleEntity);

namespace
{
constexpr float kPi = 3.14159265358979f;

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The C library's stream, scaled 0..1.
float Rand01() { return static_cast<float>(std::rand() % 32768) / 32767.0f; }

Vector Forward(const QAngle& angles)
{
	Vector forward;
	AnglesToForward(angles, forward);
	return forward;
}

// A zero vector comes back unchanged instead of being divided by its length, so callers may
// multiply the result by a step even when the entity has not moved.
Vector SmoketrailNormalized(Vector v)
{
	const float length = v.Length();
	return length > 0.0f ? v * (1.0f / length) : v;
}

// Half a sine wave over the particle's life: 0 at birth, 1 at half its die time, 0 again at the
// end. With a die time of 2, a lifetime of 0.5 gives about 0.71. The die time must not be zero.
float SinLife(const SimpleParticle* p) { return std::sin(kPi * p->m_flLifetime / p->m_flDieTime); }

// Spin slows by 8 × dt a second down to a crawl of 0.5 each way.
float SlowingRoll(SimpleParticle* p, float dt)
{
	// The roll advances by the old spin before that spin is damped, so a new particle turns at its
	// full starting rate for its first step.
	p->m_flRoll += dt * p->m_flRollDelta;
	// With dt at 0.05 the factor is 0.6, so a spin of 8 becomes 4.8 and then 2.88.
	p->m_flRollDelta *= 1.0f - 8.0f * dt;
	// The floor keeps the sign of the spin, so a particle goes on turning the way it began. A spin
	// of exactly zero counts as positive and becomes 0.5.
	if (std::fabs(p->m_flRollDelta) < 0.5f)
		p->m_flRollDelta = p->m_flRollDelta < 0.0f ? -0.5f : 0.5f;
	return p->m_flRoll;
}

template <class T> CSmartPtr<T> MakeEmitter(const char* name)
{
	// The emitter is marked as heap allocated before the first smart pointer takes hold of it, so
	// no owner ever sees it without the mark.
	T* emitter = new T(name);
	emitter->SetDynamicallyAllocated(true);
	return emitter;
}
} // namespace

// --- the emitters ----------------------------------------------------------------------

CSmartPtr<CSmokeParticle> CSmokeParticle::Create(const char* name) { return MakeEmitter<CSmokeParticle>(name); }
// The start alpha is the peak, reached at half life, not the value at birth: a start alpha of 128
// shows as 0 at first, about 0.5 in the middle and 0 at the end. The end alpha takes no part.
float CSmokeParticle::UpdateAlpha(const SimpleParticle* p) { return p->m_uchStartAlpha / 255.0f * SinLife(p); }
float CSmokeParticle::UpdateRoll(SimpleParticle* p, float dt) { return SlowingRoll(p, dt); }
Vector CSmokeParticle::UpdateColor(const SimpleParticle* p)
{
	// Falls in a straight line from 1 at birth to 0 at the die time, so the colour goes to black
	// while the alpha is still following its sine curve.
	const float left = 1.0f - p->m_flLifetime / p->m_flDieTime;
	return Vector(p->m_uchColor[0] / 255.0f * left, p->m_uchColor[1] / 255.0f * left, p->m_uchColor[2] / 255.0f * left);
}

CSmartPtr<CRocketTrailParticle> CRocketTrailParticle::Create(const char* name)
{
	return MakeEmitter<CRocketTrailParticle>(name);
}
float CRocketTrailParticle::UpdateAlpha(const SimpleParticle* p) { return p->m_uchStartAlpha / 255.0f * SinLife(p); }
float CRocketTrailParticle::UpdateRoll(SimpleParticle* p, float dt) { return SlowingRoll(p, dt); }

CSmartPtr<SporeEffect> SporeEffect::Create(const char* name) { return MakeEmitter<SporeEffect>(name); }
float SporeEffect::UpdateAlpha(const SimpleParticle* p) { return p->m_uchStartAlpha / 255.0f * SinLife(p); }
// The colour is scaled by the same value that UpdateAlpha returns, so a spore dims to black as it
// fades. With a start alpha of 128 at half life, a red of 225 comes to about 0.44.
Vector SporeEffect::UpdateColor(const SimpleParticle* p)
{
	const float k = SinLife(p) * p->m_uchStartAlpha / 255.0f;
	return Vector(p->m_uchColor[0] / 255.0f * k, p->m_uchColor[1] / 255.0f * k, p->m_uchColor[2] / 255.0f * k);
}
void SporeEffect::UpdateVelocity(SimpleParticle* p, float dt)
{
	// The speed is taken before the random nudge, so the nudge turns the spore without making it
	// faster or slower. The speed then drops by 64 for each second of dt: a spore that starts at
	// 256 and lives 2 seconds ends at about 128.
	const float speed = p->m_vecVelocity.Length();
	p->m_vecVelocity = SmoketrailNormalized(p->m_vecVelocity + Helper_RandomVector(-0.5f, 0.5f)) * (speed - 64.0f * dt);
}

// --- smoke trail -----------------------------------------------------------------------

QV_CLIENT_CLASS_IMPL(C_SmokeTrail, DT_SmokeTrail, SmokeTrail);
// The base class's table is nested first, so its fields arrive with these. The received values
// replace the defaults given in the class, and the entries have to agree with what the server
// sends.
RECV_TABLE_BEGIN(C_SmokeTrail, DT_SmokeTrail)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseParticleEntity)),
	RecvPropFloat(RECV_MEMBER(m_SpawnRate)), RecvPropVector(RECV_MEMBER(m_StartColor)),
	RecvPropVector(RECV_MEMBER(m_EndColor)), RecvPropFloat(RECV_MEMBER(m_ParticleLifetime)),
	RecvPropFloat(RECV_MEMBER(m_StopEmitTime)), RecvPropFloat(RECV_MEMBER(m_MinSpeed)),
	RecvPropFloat(RECV_MEMBER(m_MaxSpeed)), RecvPropFloat(RECV_MEMBER(m_MinDirectedSpeed)),
	RecvPropFloat(RECV_MEMBER(m_MaxDirectedSpeed)), RecvPropFloat(RECV_MEMBER(m_StartSize)),
	RecvPropFloat(RECV_MEMBER(m_EndSize)), RecvPropFloat(RECV_MEMBER(m_SpawnRadius)),
	RecvPropInt(RECV_MEMBER(m_bEmit)), RecvPropInt(RECV_MEMBER(m_nAttachment)), RecvPropFloat(RECV_MEMBER(m_Opacity)),
RECV_TABLE_END()

C_SmokeTrail::~C_SmokeTrail() = default;

// Only the creation update starts the effect; later updates just change the fields, so the effect
// is not registered a second time. The base class handles the update first.
void C_SmokeTrail::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseParticleEntity::OnDataChanged(updateType);
	if (updateType == UPDATE_KIND_CREATED)
		Start(&g_ParticleMgr, nullptr);
}

void C_SmokeTrail::Start(CParticleMgr* particleMgr, IPrototypeArgAccess*)
{
	// When the manager refuses the effect, no emitter is created and Update does nothing from then
	// on.
	if (!particleMgr->AddEffect(&m_ParticleEffect, this))
		return;
	m_pParticleMgr = particleMgr;
	m_pTrailEmitter = CSmokeParticle::Create("smokeTrail");
	if (!m_pTrailEmitter)
		return;
	m_pTrailEmitter->SetSortOrigin(GetAbsOrigin());
	m_pTrailEmitter->SetNearClip(64.0f, 128.0f);
	m_hParticleMaterials[0] = g_ParticleMgr.GetPMaterial("particle/particle_smokegrenade");
	m_hParticleMaterials[1] = g_ParticleMgr.GetPMaterial("particle/particle_noisesphere");
	// Comes last to turn the received rate into an interval. A later change to m_SpawnRate alone
	// does not alter that interval.
	SetSpawnRate(m_SpawnRate);
}

// The rate is in particles a second and must not be zero: 10 gives an interval of 0.1 seconds. The
// countdown is cleared too, so a change of rate does not wait out the old interval.
void C_SmokeTrail::SetSpawnRate(float rate)
{
	m_SpawnRate = rate;
	m_flParticleSpawnInterval = 1.0f / rate;
	m_flTimeUntilNextParticle = 0.0f;
}

// Attachment numbers count from 1 here, so 0 and the default of -1 both fall through to the base
// class, as does an attachment that the followed entity cannot supply.
void C_SmokeTrail::GetFollowOrigin(C_BaseEntity* followed, Vector& origin, QAngle& angles)
{
	if (followed && m_nAttachment > 0 && followed->GetAttachment(m_nAttachment, origin, angles))
		return;
	C_BaseEntity::GetFollowOrigin(followed, origin, angles);
}

void C_SmokeTrail::Update(float timeDelta)
{
	if (!m_pTrailEmitter || !m_bEmit)
		return;
	// The stop time is a point on the clock, not a duration, and 0 means that the trail has no
	// end.
	if (m_StopEmitTime != 0.0f && Helper_GetTime() >= m_StopEmitTime)
		return;
	// Brought up to date before the velocity is read, since the whole path of this frame is worked
	// out from it.
	CalcAbsoluteVelocity();
	const Vector velocity = GetAbsVelocity();
	// Where the entity was when the frame began, found by running its velocity backwards.
	const Vector start = GetAbsOrigin() - velocity * timeDelta;
	const Vector forward = Forward(GetAbsAngles());
	// The strongest channel is the yardstick for the colour variation below.
	const float maxColor = std::fmax(m_StartColor.x, std::fmax(m_StartColor.y, m_StartColor.z));
	RunEmissionTimer(timeDelta, m_flTimeUntilNextParticle, m_flParticleSpawnInterval,
					 [&](float remaining)
					 {
						 // Spread along the path the frame travelled.
						 const Vector offset = Helper_RandomVector(-m_SpawnRadius, m_SpawnRadius);
						 // Places the particle where the entity was at its moment of emission. At
						 // a velocity of 100 over a frame of 0.1, start lies 10 units back; with
						 // 0.04 remaining the particle is moved 6 forward and ends up 4 behind the
						 // present origin, plus the random offset.
						 const Vector at = start + offset + velocity * (timeDelta - remaining);
						 SimpleParticle* p = m_pTrailEmitter->AddSimpleParticle(
							 m_hParticleMaterials[Helper_RandomInt(0, 1)], at, m_ParticleLifetime);
						 if (!p)
							 return false;
						 p->m_flLifetime = 0.0f;
						 p->m_flDieTime = m_ParticleLifetime;
						 const Vector wander = Helper_RandomVector(-1.0f, 1.0f);
						 const float speed = Helper_RandomFloat(m_MinSpeed, m_MaxSpeed);
						 const float directed = Helper_RandomFloat(m_MinDirectedSpeed, m_MaxDirectedSpeed);
						 // The random part scatters the smoke, and the directed part pushes it
						 // along the entity's facing, which need not be the way it is moving.
						 p->m_vecVelocity = wander * speed + forward * directed;
						 // One shift is drawn for all three channels, so the smoke varies in
						 // brightness and not in hue.
						 const float k = Helper_RandomFloat(-0.2f, 0.2f);
						 for (int i = 0; i < 3; ++i)
						 {
							 // The shift is shared out in proportion to each channel. A start
							 // colour of 0.5, 0.25, 0.25 with k at 0.2 becomes 0.7, 0.35, 0.35,
							 // still two to one. Black has no strongest channel, so the test
							 // avoids 0 / 0 and leaves it black.
							 const float c = m_StartColor[i] + (maxColor > 0.0f ? m_StartColor[i] / maxColor : 0.0f) * k;
							 p->m_uchColor[i] = ParticleByte(Clamp01(c) * 255.0f);
						 }
						 p->m_uchStartSize = ParticleByte(m_StartSize);
						 p->m_uchEndSize = ParticleByte(m_EndSize);
						 // An opacity of 0.5 varies from 0.375 to 0.625. The clamp is needed
						 // because an opacity above 0.8 could otherwise pass 1 and overflow the
						 // byte's range.
						 p->m_uchStartAlpha = ParticleByte(Clamp01(Helper_RandomFloat(0.75f, 1.25f) * m_Opacity) * 255.0f);
						 p->m_uchEndAlpha = 0;
						 p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
						 p->m_flRollDelta = Helper_RandomFloat(-1.0f, 1.0f);
						 return true;
					 });
}

// --- rocket trail ----------------------------------------------------------------------

QV_CLIENT_CLASS_IMPL(C_RocketTrail, DT_RocketTrail, RocketTrail);
RECV_TABLE_BEGIN(C_RocketTrail, DT_RocketTrail)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseParticleEntity)),
	RecvPropFloat(RECV_MEMBER(m_SpawnRate)), RecvPropVector(RECV_MEMBER(m_StartColor)),
	RecvPropVector(RECV_MEMBER(m_EndColor)), RecvPropFloat(RECV_MEMBER(m_ParticleLifetime)),
	RecvPropFloat(RECV_MEMBER(m_StopEmitTime)), RecvPropFloat(RECV_MEMBER(m_MinSpeed)),
	RecvPropFloat(RECV_MEMBER(m_MaxSpeed)), RecvPropFloat(RECV_MEMBER(m_StartSize)),
	RecvPropFloat(RECV_MEMBER(m_EndSize)), RecvPropFloat(RECV_MEMBER(m_SpawnRadius)),
	RecvPropInt(RECV_MEMBER(m_bEmit)), RecvPropInt(RECV_MEMBER(m_nAttachment)), RecvPropFloat(RECV_MEMBER(m_Opacity)),
	RecvPropInt(RECV_MEMBER(m_bDamaged)), RecvPropFloat(RECV_MEMBER(m_flFlareScale)),
RECV_TABLE_END()

C_RocketTrail::~C_RocketTrail() = default;

void C_RocketTrail::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseParticleEntity::OnDataChanged(updateType);
	if (updateType == UPDATE_KIND_CREATED)
		Start(&g_ParticleMgr, nullptr);
}

// Keeps the order of the smoke trail's start: registration first, then the emitter, then materials
// and spawn rate. A failure at either of the first two steps leaves Update with nothing to emit
// into.
void C_RocketTrail::Start(CParticleMgr* particleMgr, IPrototypeArgAccess*)
{
	if (!particleMgr->AddEffect(&m_ParticleEffect, this))
		return;
	m_pParticleMgr = particleMgr;
	m_pPuffEmitter = CRocketTrailParticle::Create("smokeTrail");
	if (!m_pPuffEmitter)
		return;
	m_pPuffEmitter->SetSortOrigin(GetAbsOrigin());
	m_pPuffEmitter->SetNearClip(64.0f, 128.0f);
	m_hMaterials[0] = g_ParticleMgr.GetPMaterial("particle/particle_smokegrenade");
	m_hMaterials[1] = g_ParticleMgr.GetPMaterial("particle/particle_noisesphere");
	SetSpawnRate(m_SpawnRate);
	// Without this the first Update would lay a line of puffs from the world origin to the rocket.
	m_vecPrevOrigin = GetAbsOrigin();
}

void C_RocketTrail::SetSpawnRate(float rate)
{
	m_SpawnRate = rate;
	m_flParticleSpawnInterval = 1.0f / rate;
	m_flTimeUntilNextParticle = 0.0f;
}

void C_RocketTrail::GetFollowOrigin(C_BaseEntity* followed, Vector& origin, QAngle& angles)
{
	if (followed && m_nAttachment > 0 && followed->GetAttachment(m_nAttachment, origin, angles))
		return;
	C_BaseEntity::GetFollowOrigin(followed, origin, angles);
}

void C_RocketTrail::Update(float timeDelta)
{
	// A frame with no elapsed time adds nothing, not even the flare, and leaves the previous
	// origin alone, so the next frame still covers the whole distance.
	if (!m_pPuffEmitter || timeDelta == 0.0f)
		return;
	const Vector origin = GetAbsOrigin();
	const Vector back = Forward(GetAbsAngles()) * -1.0f;

	// The flare behind the rocket, every frame, in an emitter of its own that
	// lives on only as long as its particles.
	{
		CSmartPtr<CSimpleEmitter> flare = CSimpleEmitter::Create("MuzzleFlash");
		flare->SetSortOrigin(origin);
		// One random scale for the whole flare, so its eight sprites grow and shrink together from
		// frame to frame.
		const float s = Helper_RandomFloat(m_flFlareScale - 0.5f, m_flFlareScale + 0.5f);
		char name[64];
		for (int i = 1; i <= 8; ++i)
		{
			std::snprintf(name, sizeof(name), "effects/muzzleflash%d", Helper_RandomInt(1, 4));
			// Sprites sit at even steps behind the rocket: a flare scale of 1.5 puts them 3 to 24
			// units back. They last 0.01 seconds, so each frame's flare has to be drawn anew.
			SimpleParticle* p =
				flare->AddSimpleParticle(flare->GetPMaterial(name), origin + back * (2.0f * i * m_flFlareScale), 0.01f);
			if (!p)
				continue;
			p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = 255;
			p->m_uchStartAlpha = 255;
			p->m_uchEndAlpha = 128;
			// Tapers the flare away from the rocket. The factor is 11 / 9 for the nearest sprite
			// and 4 / 9 for the farthest.
			const float size = Helper_RandomFloat(5.0f, 6.0f) * (12.0f - i) / 9.0f * s;
			p->m_uchStartSize = p->m_uchEndSize = ParticleByte(size);
			p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
			p->m_flRollDelta = 0.0f;
		}
	}

	if (m_bEmit)
	{
		const Vector d = origin - m_vecPrevOrigin;
		const float length = d.Length();
		// At most 50, what a size of 0 comes to as well; no distance (0 / 0) gives none.
		const float puffs = length / (m_StartSize * 0.5f);
		// The float is tested before the cast because converting an infinity or a NaN to int is
		// undefined. With a start size of 35, puffs are 17.5 units apart, so a move of 175 gives
		// 10 and a move of 10 gives none.
		const int count = puffs >= 50.0f ? 50 : (puffs > 0.0f ? static_cast<int>(puffs) : 0);
		const Vector direction = SmoketrailNormalized(d);
		// Dividing by the whole count spreads the puffs over the full distance. At the cap of 50
		// the gaps widen: 2000 units give a step of 40.
		const float step = count > 0 ? length / static_cast<float>(count) : 0.0f;
		// Counts from 1 so that the last puff lands on the present origin and none is put on the
		// previous one, where the line before this one ended.
		for (int i = 1; i <= count; ++i)
		{
			SimpleParticle* p = m_pPuffEmitter->AddSimpleParticle(m_hMaterials[Helper_RandomInt(0, 1)],
																  m_vecPrevOrigin + direction * (step * i));
			if (!p)
				continue;
			p->m_flLifetime = 0.0f;
			// Comes to between 1.9 and 2.1 times the set lifetime: 9.5 to 10.5 seconds for a
			// lifetime of 5.
			p->m_flDieTime =
				Helper_RandomFloat(0.9f * m_ParticleLifetime, 1.1f * m_ParticleLifetime) + m_ParticleLifetime;
			const Vector wander = Helper_RandomVector(-1.0f, 1.0f);
			p->m_vecVelocity = wander * Helper_RandomFloat(m_MinSpeed, m_MaxSpeed);
			// A single shade for the three channels keeps the tint: 0.5 varies from 0.375 to
			// 0.625. Only a channel that reaches the clamp drifts from it.
			const float shade = Helper_RandomFloat(0.75f, 1.25f);
			for (int c = 0; c < 3; ++c)
				p->m_uchColor[c] = ParticleByte(Clamp01(m_StartColor[c] * shade) * 255.0f);
			p->m_uchStartSize = ParticleByte(Helper_RandomFloat(0.75f, 1.25f) * m_StartSize);
			p->m_uchEndSize = ParticleByte(Helper_RandomFloat(1.0f, 1.25f) * m_EndSize);
			p->m_uchStartAlpha = ParticleByte(Clamp01(Helper_RandomFloat(0.75f, 1.25f) * m_Opacity) * 255.0f);
			p->m_uchEndAlpha = 0;
			p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
			// A fast first spin, which SlowingRoll then damps to half a unit a second.
			p->m_flRollDelta = Helper_RandomFloat(-8.0f, 8.0f);
		}
	}

	if (m_bDamaged)
	{
		// A new emitter for each frame's flames; this block holds it only until the eight
		// particles are in.
		CSmartPtr<CSimpleEmitter> fire = CSimpleEmitter::Create("C_RocketTrail::damaged");
		fire->SetSortOrigin(origin);
		char name[64];
		std::snprintf(name, sizeof(name), "sprites/flamelet%d", Helper_RandomInt(1, 4));
		// One flame sprite is picked for the whole frame, unlike the flare, which picks one for
		// each of its particles.
		const PMaterialHandle flame = fire->GetPMaterial(name);
		for (int i = 0; i < 8; ++i)
		{
			// Anywhere in a cube reaching 8 units from the origin along each axis.
			const Vector at =
				origin + Vector{Rand01() * 16.0f - 8.0f, Rand01() * 16.0f - 8.0f, Rand01() * 16.0f - 8.0f};
			SimpleParticle* p = fire->AddSimpleParticle(flame, at, 0.25f);
			if (!p)
				continue;
			p->m_vecVelocity = Vector{Rand01() * 2.0f - 1.0f, Rand01() * 2.0f - 1.0f, Rand01() * 2.0f - 1.0f} *
							   Helper_RandomFloat(32.0f, 128.0f);
			const float shade = Helper_RandomFloat(0.75f, 1.25f);
			for (int c = 0; c < 3; ++c)
				p->m_uchColor[c] = ParticleByte(Clamp01(m_StartColor[c] * shade) * 255.0f);
			p->m_uchStartSize = 8;
			p->m_uchEndSize = 32;
			p->m_uchStartAlpha = 255;
			p->m_uchEndAlpha = 0;
			p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
			p->m_flRollDelta = Helper_RandomFloat(-8.0f, 8.0f);
		}
	}
	// Moved on even while the trail is not emitting, so that switching it on again does not draw
	// puffs across the gap.
	m_vecPrevOrigin = origin;
}

// --- spore trail -----------------------------------------------------------------------

QV_CLIENT_CLASS_IMPL(C_SporeTrail, DT_SporeTrail, SporeTrail);
RECV_TABLE_BEGIN(C_SporeTrail, DT_SporeTrail)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseParticleEntity)),
	RecvPropFloat(RECV_MEMBER(m_flSpawnRate)), RecvPropVector(RECV_MEMBER(m_vecEndColor)),
	RecvPropFloat(RECV_MEMBER(m_flParticleLifetime)), RecvPropFloat(RECV_MEMBER(m_flStartSize)),
	RecvPropFloat(RECV_MEMBER(m_flEndSize)), RecvPropFloat(RECV_MEMBER(m_flSpawnRadius)),
	RecvPropInt(RECV_MEMBER(m_bEmit)),
RECV_TABLE_END()

C_SporeTrail::C_SporeTrail() { m_AttachmentTransform.Identity(); }

C_SporeTrail::~C_SporeTrail() = default;

void C_SporeTrail::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseParticleEntity::OnDataChanged(updateType);
	if (updateType == UPDATE_KIND_CREATED)
		Start(&g_ParticleMgr);
}

// The manager pointer is set only once the effect is registered, and Update tests that pointer, so
// a refused effect stays idle. The spawn interval is fixed here at 64 particles a second, whatever
// rate was received.
void C_SporeTrail::Start(CParticleMgr* particleMgr)
{
	if (!particleMgr->AddEffect(&m_ParticleEffect, this))
		return;
	m_pParticleMgr = particleMgr;
	m_hMaterial = g_ParticleMgr.GetPMaterial("particle/particle_noisesphere");
	m_flSpawnInterval = 1.0f / 64.0f;
	m_flTimeUntilNextParticle = 0.0f;
}

// Besides answering the caller, this stores the transform that StartRender uses, so the spores are
// drawn where the last call found the attachment. Attachment 1 is tried first; with nothing to
// follow, the entity passes itself to the base class.
void C_SporeTrail::GetFollowOrigin(C_BaseEntity* followed, Vector& origin, QAngle& angles)
{
	if (!followed || !followed->GetAttachment(1, origin, angles))
		C_BaseEntity::GetFollowOrigin(followed ? followed : this, origin, angles);
	Matrix3x4 transform;
	AnglesToMatrixWithPosition(angles, origin, transform);
	m_AttachmentTransform = VMatrix(transform);
}

void C_SporeTrail::Update(float timeDelta)
{
	if (!m_pParticleMgr || !m_bEmit)
		return;
	RunEmissionTimer(timeDelta, m_flTimeUntilNextParticle, m_flSpawnInterval,
					 [&](float)
					 {
						 // The size asked for must match the type cast to. This particle comes
						 // straight from the effect's own binding, so its fields are filled in by
						 // hand below.
						 SimpleParticle* p = static_cast<SimpleParticle*>(
							 m_ParticleEffect.AddParticle(sizeof(SimpleParticle), m_hMaterial));
						 if (!p)
							 return false;
						 // A position relative to the attachment, not to the world; StartRender
						 // supplies the rest, so the whole cloud moves with the creature.
						 p->m_Pos = Helper_RandomVector(-4.0f, 4.0f);
						 p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
						 p->m_flRollDelta = Helper_RandomFloat(-2.0f, 2.0f);
						 p->m_flLifetime = 0.0f;
						 p->m_flDieTime = 0.5f;
						 p->m_uchColor[0] = 225;
						 p->m_uchColor[1] = 140;
						 p->m_uchColor[2] = 64;
						 p->m_uchStartAlpha = static_cast<unsigned char>(Helper_RandomInt(64, 128));
						 p->m_uchEndAlpha = 0;
						 p->m_uchStartSize = p->m_uchEndSize = 1;
						 p->m_iFlags = 0;
						 p->m_vecVelocity = Helper_RandomVector(-8.0f, 8.0f);
						 return true;
					 });
}

// The attachment transform goes on the right, so it acts on a spore's local position before the
// view does.
void C_SporeTrail::StartRender(VMatrix& modelView) { modelView = modelView * m_AttachmentTransform; }

// While emission is off the spores are neither moved nor aged, and RenderParticles does not draw
// them, so they disappear at once instead of fading out.
void C_SporeTrail::SimulateParticles(CParticleSimulateIterator* iterator)
{
	if (!m_bEmit)
		return;
	MoveAndAgeParticles(iterator);
}

void C_SporeTrail::RenderParticles(CParticleRenderIterator* iterator)
{
	if (!m_bEmit)
		return;
	const VMatrix& modelView = g_ParticleMgr.m_mModelView;
	for (const Particle* p = iterator->GetFirst(); p;)
	{
		Vector view;
		TransformParticle(modelView, p->m_Pos, view);
		// Drawn in plain white at full alpha and a size of 4; the colour, alpha and size stored in
		// the particle are not read here.
		RenderParticle_ColorSize(iterator->GetParticleDraw(), view, Vector(1.0f, 1.0f, 1.0f), 1.0f, 4.0f);
		// The view depth of the spore just drawn is passed on as its sort key, which is why the
		// step is made here and not in the loop header.
		p = iterator->GetNext(ParticleSortKey(view.z, false));
	}
}

// --- spore explosion -------------------------------------------------------------------

QV_CLIENT_CLASS_IMPL(C_SporeExplosion, DT_SporeExplosion, SporeExplosion);
RECV_TABLE_BEGIN(C_SporeExplosion, DT_SporeExplosion)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseParticleEntity)),
	RecvPropFloat(RECV_MEMBER(m_flSpawnRate)), RecvPropFloat(RECV_MEMBER(m_flParticleLifetime)),
	RecvPropFloat(RECV_MEMBER(m_flStartSize)), RecvPropFloat(RECV_MEMBER(m_flEndSize)),
	RecvPropFloat(RECV_MEMBER(m_flSpawnRadius)),
RECV_TABLE_END()

C_SporeExplosion::~C_SporeExplosion() = default;

void C_SporeExplosion::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseParticleEntity::OnDataChanged(updateType);
	if (updateType != UPDATE_KIND_CREATED)
		return;
	// The emission state has to be ready before Start. The interval comes from the received rate,
	// which must not be zero: 32 gives one burst every 1 / 32 second.
	m_bEmit = true;
	m_flTimeUntilNextParticle = 0.0f;
	m_flSpawnInterval = 1.0f / m_flSpawnRate;
	Start(&g_ParticleMgr, nullptr);
}

void C_SporeExplosion::Start(CParticleMgr* particleMgr, IPrototypeArgAccess*)
{
	if (!particleMgr->AddEffect(&m_ParticleEffect, this))
		return;
	m_pParticleMgr = particleMgr;
	m_pSporeEffect = SporeEffect::Create("C_SporeExplosion");
	if (!m_pSporeEffect)
		return;
	m_hMaterial = m_pSporeEffect->GetPMaterial("particle/fire");
	m_pSporeEffect->SetSortOrigin(GetAbsOrigin());
	m_pSporeEffect->SetNearClip(64.0f, 128.0f);
}

void C_SporeExplosion::Update(float timeDelta)
{
	if (!m_bEmit || !m_pSporeEffect)
		return;
	RunEmissionTimer(timeDelta, m_flTimeUntilNextParticle, m_flSpawnInterval, [this](float) { return EmitBurst(); });
}

// Adds four small sparks and one larger puff for each tick of the timer, so 32 ticks a second make
// 160 particles. It stops at the first refusal, and particles added before that stay.
bool C_SporeExplosion::EmitBurst()
{
	const Vector origin = GetAbsOrigin();
	const Vector forward = Forward(GetAbsAngles());
	const float r = m_flSpawnRadius;
	for (int i = 0; i < 4; ++i)
	{
		// Each axis runs from -r to r, so the sparks fill a cube and not a sphere. The puff below
		// uses half that reach: with r at 32, 16 units each way.
		const Vector at = origin + Vector{Rand01() * 2.0f * r - r, Rand01() * 2.0f * r - r, Rand01() * 2.0f * r - r};
		SimpleParticle* p = m_pSporeEffect->AddSimpleParticle(m_hMaterial, at, 2.0f);
		if (!p)
			return false;
		p->m_flRoll = p->m_flRollDelta = 0.0f;
		p->m_uchColor[0] = 225;
		p->m_uchColor[1] = 140;
		p->m_uchColor[2] = 64;
		// The random range already fits a byte, so a plain cast is enough.
		p->m_uchStartAlpha = static_cast<unsigned char>(Helper_RandomInt(128, 255));
		p->m_uchEndAlpha = 0;
		p->m_uchStartSize = static_cast<unsigned char>(Helper_RandomInt(1, 2));
		p->m_uchEndSize = 1;
		p->m_vecVelocity = forward * Helper_RandomFloat(128.0f, 256.0f);
	}
	const Vector at = origin + Vector{Rand01() * r - r * 0.5f, Rand01() * r - r * 0.5f, Rand01() * r - r * 0.5f};
	SimpleParticle* p =
		m_pSporeEffect->AddSimpleParticle(m_pSporeEffect->GetPMaterial("particle/particle_noisesphere"), at, 1.0f);
	if (!p)
		return false;
	p->m_flRoll = Helper_RandomFloat(0.0f, 360.0f);
	p->m_flRollDelta = Helper_RandomFloat(-2.0f, 2.0f);
	p->m_uchColor[0] = 225;
	p->m_uchColor[1] = 140;
	p->m_uchColor[2] = 64;
	p->m_uchStartAlpha = static_cast<unsigned char>(Helper_RandomInt(32, 64));
	p->m_uchEndAlpha = 0;
	p->m_uchStartSize = ParticleByte(m_flStartSize);
	p->m_uchEndSize = ParticleByte(m_flEndSize);
	// Half the speed of the sparks, in step with half their life. At the 64 a second that
	// UpdateVelocity takes off, the slowest puff is nearly at rest after its 1 second, as the
	// slowest spark is after 2.
	p->m_vecVelocity = forward * Helper_RandomFloat(64.0f, 128.0f);
	return true;
}

// Its own binding holds no particles; any that came would age out here.
void C_SporeExplosion::SimulateParticles(CParticleSimulateIterator* iterator)
{
	const float dt = iterator->GetTimeDelta();
	for (Particle* particle = iterator->GetFirst(); particle; particle = iterator->GetNext())
	{
		SimpleParticle* p = static_cast<SimpleParticle*>(particle);
		p->m_flLifetime += dt;
		if (p->m_flLifetime >= m_flParticleLifetime)
			iterator->RemoveParticle(p);
	}
}

// --- fire trail ------------------------------------------------------------------------

QV_CLIENT_CLASS_IMPL(C_FireTrail, DT_FireTrail, CFireTrail);
RECV_TABLE_BEGIN(C_FireTrail, DT_FireTrail)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseParticleEntity)),
	RecvPropInt(RECV_MEMBER(m_nAttachment)), RecvPropFloat(RECV_MEMBER(m_flLifetime)),
RECV_TABLE_END()

C_FireTrail::~C_FireTrail() = default;

void C_FireTrail::Start(CParticleMgr* particleMgr, IPrototypeArgAccess* args)
{
	C_ParticleTrail::Start(particleMgr, args);
	m_pSmokeEmitter = CSimpleEmitter::Create("FireTrail");
	if (!m_pSmokeEmitter)
		return;
	m_pSmokeEmitter->SetSortOrigin(GetAbsOrigin());
	// The order must match the enum in the class, since Update picks materials by those indices:
	// smoke at 0 and 1, embers at 2 to 4, flames at 5 to 9.
	static const char* const kMaterials[kMaterialCount] = {
		"particle/particle_smokegrenade", "particle/particle_noisesphere", "effects/fire_embers1",
		"effects/fire_embers2",			  "effects/fire_embers3",		   "sprites/flamelet1",
		"sprites/flamelet2",			  "sprites/flamelet3",			   "sprites/flamelet4",
		"sprites/flamelet5"};
	for (int i = 0; i < kMaterialCount; ++i)
		m_hMaterial[i] = m_pSmokeEmitter->GetPMaterial(kMaterials[i]);
	m_pTrailEmitter = CSmokeParticle::Create("FireTrail_Smoke");
	if (m_pTrailEmitter)
		m_pTrailEmitter->SetNearClip(64.0f, 128.0f);
	m_vecPrevOrigin = GetAbsOrigin();
}

void C_FireTrail::Update(float)
{
	if (!m_pSmokeEmitter || !m_pTrailEmitter)
		return;
	// Despite its name this is compared with the clock, so it holds the time at which the trail
	// ends; 0 means no end.
	if (m_flLifetime != 0.0f && Helper_GetTime() >= m_flLifetime)
		return;
	const Vector origin = GetAbsOrigin();
	const Vector d = origin - m_vecPrevOrigin;
	const float length = d.Length();
	const float flames = length * 0.25f;
	// One flame for every 4 units moved, but at least 1, so a resting object still burns, and at
	// most 32. A move of 40 gives 10 flames; a move of 200 would give 50 and is held to 32, spaced
	// 6.25 apart.
	const int count = flames >= 32.0f ? 32 : (flames >= 1.0f ? static_cast<int>(flames) : 1);
	const float step = length / static_cast<float>(count);
	const Vector direction = SmoketrailNormalized(d);
	for (int i = 1; i <= count; ++i)
	{
		// At rest both direction and step are zero, so the single flame sits at the origin with
		// only the random offset.
		const Vector at = m_vecPrevOrigin + direction * (step * i) + Helper_RandomVector(-4.0f, 4.0f);
		SimpleParticle* p =
			m_pTrailEmitter->AddSimpleParticle(m_hMaterial[kFlame1 + Helper_RandomInt(0, 4)], at, 0.5f);
		if (!p)
			continue;
		const Vector drift = Helper_RandomVector(0.0f, 1.0f);
		p->m_vecVelocity = drift * Helper_RandomFloat(32.0f, 64.0f);
		// Added after the random drift so that every flame rises.
		p->m_vecVelocity.z += 50.0f;
		p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = 255;
		p->m_uchStartSize = 16;
		p->m_uchEndSize = 4;
		p->m_uchStartAlpha = 255;
		p->m_uchEndAlpha = 0;
		p->m_flRoll = 0.0f;
		p->m_flRollDelta = Helper_RandomFloat(-16.0f, 16.0f);
	}
	const Vector at = origin + Helper_RandomVector(-4.0f, 4.0f);
	// One puff of smoke for each Update, however far the object moved. It shares the flames'
	// emitter, so it fades, darkens and slows its spin in the same way.
	SimpleParticle* p = m_pTrailEmitter->AddSimpleParticle(m_hMaterial[Helper_RandomInt(kSmoke1, kSmoke2)], at);
	if (p)
	{
		// No lifetime was passed when the particle was added, so it is set here: between about
		// 0.81 and 0.84 seconds.
		p->m_flDieTime = 0.75f + Helper_RandomFloat(0.05625f, 0.09375f);
		const Vector drift = Helper_RandomVector(0.0f, 1.0f);
		p->m_vecVelocity = drift * Helper_RandomFloat(32.0f, 64.0f);
		p->m_vecVelocity.z += Helper_RandomFloat(50.0f, 100.0f);
		p->m_uchColor[0] = 127;
		p->m_uchColor[1] = 122;
		p->m_uchColor[2] = 102;
		// A whole number from 12 to 20; the puff then grows to two and a half times that, 30 to
		// 50.
		const float size = std::trunc(Helper_RandomFloat(0.75f, 1.25f) * 16.0f);
		p->m_uchStartSize = ParticleByte(size);
		p->m_uchEndSize = ParticleByte(size * 2.5f);
		p->m_uchStartAlpha = 64;
		p->m_uchEndAlpha = 0;
		p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
		p->m_flRollDelta = Helper_RandomFloat(-16.0f, 16.0f);
	}
	m_vecPrevOrigin = origin;
}
