/*
 * Bursts an antlion into gibs and blood, and limits how many gibs stay listed. The registered
 * effect callback hands origin, normal and scale to AntlionGibEffect, which throws three sizes of
 * gib and then emits the blood particles. Each gib that initialises is appended to the one global
 * manager's list, so the head is the oldest. The manager's per-frame update works from that head,
 * and the list is emptied at level start.
 */
#include "client/gameplay/c_antlion_gibs.h"

#include "brodel1/convar/convar.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/particles_simple.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/ragdoll_retirement.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"

ConVar g_antlion_maxgibs("g_antlion_maxgibs", "16", 0x80);

CAntlionGibManager s_AntlionGibManager;

namespace
{
const char* const kLargeGibs[3] = {"models/gibs/antlion_gib_large_1.mdl", "models/gibs/antlion_gib_large_2.mdl",
								   "models/gibs/antlion_gib_large_3.mdl"};
const char* const kMediumGibs[3] = {"models/gibs/antlion_gib_medium_1.mdl", "models/gibs/antlion_gib_medium_2.mdl",
									"models/gibs/antlion_gib_medium_3.mdl"};
const char* const kSmallGibs[3] = {"models/gibs/antlion_gib_small_1.mdl", "models/gibs/antlion_gib_small_2.mdl",
								   "models/gibs/antlion_gib_small_3.mdl"};

// a + (b - a) x a draw of the standard support library's 0..32767 stream.
float RandRange(float a, float b) { return a + (b - a) * static_cast<float>(UTIL_Rand()) / 32767.0f; }
// Drawn x, y, z in turn (the arguments of a constructor call would be drawn in the compiler's order).
Vector RandVector(float a, float b) { return Vector{RandRange(a, b), RandRange(a, b), RandRange(a, b)}; }

// Throws one gib for each of the first count models, so count must stay within 0 to 3: a count of
// 2 uses the first and second, never the third. Answers how many were really made.
int ThrowGibs(const char* const (&models)[3], int count, const Vector& origin, const Vector& normal, float spin,
			  float speed, float lifetime)
{
	int made = 0;
	for (int i = 0; i < count; ++i)
	{
		// Position, spin and velocity are drawn in this order from one random stream; reordering
		// them changes the results for a given seed.
		const Vector at = origin + RandVector(-16.0f, 16.0f);
		const Vector angular = RandVector(-spin, spin);
		// With a normal of (0, 0, 1) and speed 150, z falls between 30 and 270 and x and y between
		// -120 and 120.
		const Vector velocity = (normal + RandVector(-0.8f, 0.8f)) * speed;
		made += C_AntlionGib::SpawnClientGib(models[i], at, velocity, angular, lifetime) != nullptr;
	}
	return made;
}

void AntlionGibCallback(const CEffectData& data) { AntlionGibEffect(data.m_vOrigin, data.m_vNormal, data.m_flScale); }
} // namespace

QV_CLIENT_EFFECT("AntlionGib", AntlionGibCallback);

C_AntlionGib* C_AntlionGib::SpawnClientGib(const char* modelName, const Vector& origin, const Vector& velocity,
										   const Vector& angularImpulse, float lifetime)
{
	auto* gib = new C_AntlionGib;
	if (!gib->InitializeGib(modelName, origin, velocity, angularImpulse, lifetime))
		return nullptr; // the gib released itself
	s_AntlionGibManager.RegisterGib(gib);
	return gib;
}

CAntlionGibManager::~CAntlionGibManager() { m_GibList.Purge(); }

void CAntlionGibManager::RegisterGib(C_BaseEntity* gib)
{
	// A handle is stored, not a pointer, so a gib deleted elsewhere resolves to null later instead
	// of dangling.
	m_GibList.AddToTail(gib ? gib->GetRefEHandle() : CHandleBase());
}

void CAntlionGibManager::UnregisterGib(C_BaseEntity* gib)
{
	for (unsigned short i = m_GibList.Head(); i != m_GibList.InvalidIndex(); i = m_GibList.Next(i))
	{
		if (ClientEntityList().GetBaseEntityFromHandle(m_GibList[i]) == gib)
		{
			// The search ends here because i no longer names a linked element to step on from.
			m_GibList.Remove(i);
			return;
		}
	}
}

void CAntlionGibManager::LevelInitPreEntity() { m_GibList.Purge(); }

void CAntlionGibManager::Update(float)
{
	// Reaching the limit already retires one: at 16 the list settles at 15, and a list of 23 needs
	// eight updates to get there.
	if (m_GibList.Count() < g_antlion_maxgibs.GetInt())
		return;
	const unsigned short oldest = m_GibList.Head();
	// Needed when the limit is 0 or less, since an empty list then passes the count test.
	if (oldest == m_GibList.InvalidIndex())
		return;
	// The gib's own think fades it and takes it away; one that is already gone is just dropped.
	if (C_BaseEntity* gib = ClientEntityList().GetBaseEntityFromHandle(m_GibList[oldest]))
		gib->SetNextClientThink(g_engineGlobals ? g_engineGlobals->curtime : 0.0f);
	m_GibList.Remove(oldest);
}

AntlionGibResult AntlionGibEffect(const Vector& origin, const Vector& normal, float scale)
{
	QV_PROFILE_BUDGET("AntlionGib", "Particle/Effect Rendering");
	AntlionGibResult result;
	// Smaller pieces fly faster, spin more and live for less time. Scale affects only gib speed,
	// not the blood.
	result.gibs += ThrowGibs(kLargeGibs, Helper_RandomInt(1, 3), origin, normal, 32.0f, 150.0f * scale, 2.0f);
	result.gibs += ThrowGibs(kMediumGibs, Helper_RandomInt(1, 3), origin, normal, 200.0f, 250.0f * scale, 1.0f);
	result.gibs += ThrowGibs(kSmallGibs, 3, origin, normal, 300.0f, 400.0f * scale, 0.5f);

	CSmartPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("FX_AntlionGib");
	emitter->SetSortOrigin(origin);
	const Vector direction = RandVector(-1.0f, 1.0f); // one direction for the whole spray, not normalised
	for (int i = 0; i < 8; ++i)
	{
		const bool first = i < 4;
		SimpleParticle* p = static_cast<SimpleParticle*>(emitter->AddParticle(
			sizeof(SimpleParticle), emitter->GetPMaterial(first ? "effects/blood" : "effects/blood2"), origin));
		// A refused particle ends the spray, so blood counts only those made.
		if (!p)
			break;
		p->m_flLifetime = 0.0f;
		p->m_flDieTime = Helper_RandomFloat(0.5f, 0.75f);
		// All droplets share one line and differ in speed: direction (0.5, 0, 1) at 40 gives (-20,
		// 0, -40), and the lift below makes z -24.
		p->m_vecVelocity = direction * -Helper_RandomFloat(16.0f, 64.0f);
		p->m_vecVelocity.z += 16.0f;
		p->m_uchColor[0] = 255;
		p->m_uchColor[1] = 200;
		p->m_uchColor[2] = 32;
		p->m_uchEndAlpha = 0;
		p->m_uchStartSize = static_cast<unsigned char>(Helper_RandomInt(16, 32));
		// The start size is at most 32, so the doubled value of 64 fits the byte.
		p->m_uchEndSize = static_cast<unsigned char>(p->m_uchStartSize * 2);
		p->m_flRoll = static_cast<float>(Helper_RandomInt(0, 360));
		p->m_flRollDelta = Helper_RandomFloat(-1.0f, 1.0f);
		p->m_uchStartAlpha = first ? 255 : static_cast<unsigned char>(Helper_RandomInt(64, 128));
		p->m_iFlags = 0;
		++result.blood;
	}
	return result;
}
