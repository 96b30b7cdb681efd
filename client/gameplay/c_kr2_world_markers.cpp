/*
 * Draws three networked entities from a few received fields. The starfield and the mortar shell
 * each make a particle emitter on their first update and feed it later, one from ClientThink and
 * the other from DrawModel, so neither emits before OnDataChanged has run with the created kind.
 * The mortar's mark follows from the clock: MarkAt turns the time since m_flStartTime into a size
 * and a strength, and DrawModel passes that strength to the quad and to AddSpark. The corpse keeps
 * no state between draws and borrows a player's entity index for its render info.
 */
#include "client/gameplay/c_kr2_world_markers.h"

#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/fx_line.h"
#include "client/entry/client_clock.h"
#include "client/entry/client_util.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/c_citadel_effects.h"
#include "client/player/c_baseplayer.h"
#include "client/view/cliententitylist.h"
#include "client/view/clientthinklist.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "platform/quenlib/random.h"

EXTERN_RECV_TABLE(DT_BaseEntity);
EXTERN_RECV_TABLE(DT_BaseAnimating);

QV_CLIENT_CLASS_IMPL(C_EnvStarfield, DT_EnvStarfield, CEnvStarfield);
// Only the switch and the density are received; the emitter and the streak backlog are local.
RECV_TABLE_BEGIN(C_EnvStarfield, DT_EnvStarfield)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)), RecvPropInt(RECV_MEMBER(m_bOn)),
	RecvPropFloat(RECV_MEMBER(m_flDensity)),
RECV_TABLE_END()

QV_CLIENT_CLASS_IMPL(C_MortarShell, DT_MortarShell, CMortarShell);
// The start time is not received: OnDataChanged takes it from the client clock.
RECV_TABLE_BEGIN(C_MortarShell, DT_MortarShell)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)), RecvPropFloat(RECV_MEMBER(m_flLifespan)),
	RecvPropFloat(RECV_MEMBER(m_flRadius)), RecvPropVector(RECV_MEMBER(m_vecSurfaceNormal)),
RECV_TABLE_END()

QV_CLIENT_CLASS_IMPL(C_Corpse, DT_Corpse, CCorpse);
RECV_TABLE_BEGIN(C_Corpse, DT_Corpse)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseAnimating)),
	RecvPropInt(RECV_MEMBER(m_nReferencePlayer)),
RECV_TABLE_END()

ConVar cl_starfield_diameter("cl_starfield_diameter", "128.0", 0);
ConVar cl_starfield_distance("cl_starfield_distance", "256.0", 0);

namespace
{
float Clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }
} // namespace

// --- the starfield -------------------------------------------------------------------------

void C_EnvStarfield::OnDataChanged(DataUpdateKind updateType)
{
	if (updateType == UPDATE_KIND_CREATED)
	{
		m_pStreakEmitter = CTrailParticles::Create("EnvStarfield");
		const Vector origin = MainViewOrigin() + MainViewForward() * cl_starfield_distance.GetFloat();
		if (m_pStreakEmitter.IsValid())
			m_pStreakEmitter->Setup(origin, nullptr, 0.0f, 0.0f, 64.0f, 0.0f, 0.0f,
									TRAILFLAG_DAMPEN_VELOCITY | TRAILFLAG_FADE_OUT | TRAILFLAG_FADE_IN);
		// Thinking is asked for even while m_bOn is false, so ClientThink notices a later
		// switch-on by itself.
		SetNextClientThink(CLIENT_THINK_ALWAYS);
	}
	C_BaseEntity::OnDataChanged(updateType);
}

void C_EnvStarfield::ClientThink()
{
	if (!m_bOn || m_flDensity == 0.0f || !m_pStreakEmitter.IsValid())
		return;
	PMaterialHandle material = m_pStreakEmitter->GetPMaterial("effects/spark_noz");
	// Density counts streaks per think, not per second. At 0.25 the backlog reaches 1 on the
	// fourth think, which emits one streak and leaves 0.
	m_flStreakBacklog += m_flDensity;
	const float whole = std::floor(m_flStreakBacklog);
	m_flStreakBacklog -= whole;
	// A density beyond reason (or not a number) streams no more than the emitter could hold.
	if (!(whole >= 1.0f))
		return;
	// The limit is applied before the cast because a float too large for an int has no defined
	// conversion. Streaks above 1024 are dropped, as the backlog has already given them up.
	const int count = whole > 1024.0f ? 1024 : static_cast<int>(whole);
	for (int i = 0; i < count; ++i)
	{
		const float distance = cl_starfield_distance.GetFloat();
		// Used as the reach to either side, so 128 spreads the targets over 256 units both up and
		// across.
		const float width = cl_starfield_diameter.GetFloat();
		const Vector start = MainViewOrigin() + MainViewForward() * distance;
		const float up = RandomFloat(-width, width);
		const float across = RandomFloat(-width, width);
		// Streaks start from one point ahead of the eye and aim at random points in the plane
		// through the eye, which makes them fan out past the viewer.
		const Vector target = MainViewOrigin() + MainViewUp() * up + MainViewRight() * across;
		Vector direction = target - start;
		// NormalizeVector leaves a unit direction and returns the old length, which the position
		// and the speed below both need.
		const float length = NormalizeVector(direction);
		const Vector position = start + direction * (length * RandomFloat(0.1f, 0.3f));
		TrailParticle* p = m_pStreakEmitter->AddTrailParticle(material, position);
		if (!p)
			continue;
		// Half the full path each second, so the two-second life covers the whole way from start
		// to target if nothing slows the streak.
		p->m_vecVelocity = direction * (length * 0.5f);
		p->m_flDieTime = 2.0f;
		p->m_flLifetime = 0.0f;
		p->m_flStreakTime = RandomFloat(0.05f, 0.4f);
		p->m_flMaxWidth = RandomFloat(1.0f, 3.0f);
		p->m_Color[0] = p->m_Color[1] = p->m_Color[2] = p->m_Color[3] = 255;
	}
}

// --- the mortar shell's mark ---------------------------------------------------------------

void C_MortarShell::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	if (updateType != UPDATE_KIND_CREATED)
		return;
	// Set before any draw, since MarkAt and DrawModel both measure from it.
	m_flStartTime = ClientCurTime();
	AddToLeafSystem();
	m_pSparkEmitter = CSimpleEmitter::Create("C_EntityDissolve");
	if (m_pSparkEmitter.IsValid())
		m_pSparkEmitter->SetSortOrigin(GetAbsOrigin());
	// This is 1/128 of a second, giving 128 sparks a second at any frame rate.
	m_flEmitInterval = 0.0078125f;
	m_flEmitCountdown = 0.0f;
}

void C_MortarShell::MarkAt(float now, float* size, float* strength) const
{
	// At exactly this time the fade branch takes over, with full radius and c at 0.
	const float end = m_flStartTime + m_flLifespan;
	if (now < end)
	{
		// A warning of no length is over before it starts.
		const float f = m_flLifespan > 0.0f ? Clamp01((now - m_flStartTime) / m_flLifespan) : 1.0f;
		*strength = GainCurve(f, 0.2f);
		*size = 0.1f * m_flRadius + (m_flRadius - 0.1f * m_flRadius) * *strength;
		return;
	}
	// The fade lasts one second whatever the lifespan; half a second after the end c is 0.5, and
	// from one second on it stays at 1.
	const float c = Clamp01(now - end);
	*strength = GainCurve(1.0f - c, 0.75f);
	*size = m_flRadius;
}

bool C_MortarShell::AddSpark(bool warning, float a, float f)
{
	Vector offset;
	if (warning)
	{
		// The spread grows with the mark: radius 100 at strength 0.5 gives 12.5 units to each
		// side.
		const float s = a * m_flRadius * 0.25f;
		offset = Vector{Helper_RandomFloat(-s, s), Helper_RandomFloat(-s, s), Helper_RandomFloat(-8.0f, 8.0f)};
	}
	else
		offset = Vector{Helper_RandomFloat(-48.0f * a, 48.0f * a), Helper_RandomFloat(-48.0f * a, 48.0f * a),
						Helper_RandomFloat(-8.0f, 8.0f)};
	auto* p = static_cast<SimpleParticle*>(m_pSparkEmitter->AddParticle(
		sizeof(SimpleParticle), m_pSparkEmitter->GetPMaterial("effects/spark"), GetAbsOrigin() + offset));
	// False tells the pacing loop in DrawModel that no particle was to be had.
	if (!p)
		return false;
	p->m_flLifetime = 0.0f;
	p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
	p->m_flRollDelta = Helper_RandomFloat(-8.0f * a, 8.0f * a);
	// Brightness and starting alpha both follow the strength: 0.5 gives 127 after truncation.
	p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = static_cast<unsigned char>(static_cast<int>(255.0f * a));
	p->m_uchStartAlpha = p->m_uchColor[0];
	p->m_uchEndAlpha = 0;
	p->m_uchEndSize = 0;
	p->m_iFlags = 0;
	if (warning)
	{
		p->m_vecVelocity = Vector{Helper_RandomFloat(-4.0f, 4.0f), Helper_RandomFloat(-4.0f, 4.0f),
								  Helper_RandomFloat(32.0f, 256.0f) * BiasCurve(f, 0.25f)};
		p->m_uchStartSize = static_cast<unsigned char>(static_cast<int>(a * Helper_RandomFloat(4.0f, 8.0f)));
		p->m_flDieTime = Helper_RandomFloat(0.5f, 1.0f);
	}
	else
	{
		Vector u;
		for (int k = 0; k < 3; ++k)
			u[k] = 2.0f * static_cast<float>(RandomInt(0, 32767)) / 32767.0f - 1.0f;
		// Lifts the vertical part from -1..1 to 0..2, so impact sparks never start downwards.
		u.z += 1.0f;
		p->m_vecVelocity = u * (750.0f * a);
		p->m_uchStartSize = static_cast<unsigned char>(static_cast<int>(a * Helper_RandomFloat(2.0f, 4.0f)));
		p->m_flDieTime = Helper_RandomFloat(0.25f, 0.5f);
	}
	return true;
}

int C_MortarShell::DrawModel(int)
{
	const float frameTime = Helper_GetFrameTime();
	// With no time passing nothing is drawn or emitted; the negated test also turns away a frame
	// time that is not a number.
	if (!(frameTime > 0.0f))
		return 0;
	const float now = ClientCurTime();
	const bool warning = now < m_flStartTime + m_flLifespan;
	float size = 0.0f, a = 0.0f;
	MarkAt(now, &size, &a);
	const float f = m_flLifespan > 0.0f ? Clamp01((now - m_flStartTime) / m_flLifespan) : 1.0f;
	// Start and end values are equal and the life is only 0.0001 s, so the quad does not animate
	// itself: each draw adds a fresh one at the current size. The offset of 2 units lifts it off
	// the surface.
	FX_AddQuad(GetAbsOrigin() + m_vecSurfaceNormal * 2.0f, m_vecSurfaceNormal, size, size, 1.0f, a, a, 1.0f, 0.0f,
			   0.0f, Vector(1.0f, 1.0f, 1.0f), 0.0001f, "effects/combinemuzzle2_nocull", 0);
	if (m_pSparkEmitter.IsValid())
		PaceEmissions(frameTime, m_flEmitInterval, m_flEmitCountdown, [&] { return AddSpark(warning, a, f); });
	return 1;
}

// --- the corpse ----------------------------------------------------------------------------

int C_Corpse::DrawModel(int flags)
{
	// Player slots run from 1 to the client count. The engine pointer is tested before it is asked
	// for that count.
	if (m_nReferencePlayer <= 0 || !engine || m_nReferencePlayer > engine->GetMaxClients())
		return 0;
	if (!GetModelPtr() || !WasInterpolatedThisFrame() || !modelrender)
		return 0;
	// A slot in range may still be empty or hold something else; the cast gives null for both.
	if (!dynamic_cast<C_BasePlayer*>(ClientEntityList().GetBaseEntity(m_nReferencePlayer)))
		return 0;
	// Drawn as the player: its lighting and decoration are that entity's.
	ModelDrawInfo info;
	FillStudioRenderInfo(info, flags);
	// Both fields are set after FillStudioRenderInfo so that they replace what it filled in.
	info.instance = 0xFFFF;
	info.entityIndex = m_nReferencePlayer;
	return modelrender->DrawModel(info);
}
