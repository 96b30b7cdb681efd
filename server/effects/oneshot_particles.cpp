/*
 * Holds the server side of three networked effects: their save data, the tables of what clients
 * receive and the few methods that change it. The smoke cloud's methods flag a network change only
 * when a value differs, so repeating a call sends nothing new. The explosion adds no fields to its
 * base and is made through one static method. The fire is plain data, a position and a direction
 * that no method here changes.
 */
#include "server/effects/oneshot_particles.h"

#include "platform/engine/globalvars.h"
#include "server/entity/sendprop.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"

DATA_BEGIN(ParticleSmokeGrenade)
DATA_FIELD(m_CurrentStage, FIELD_CHARACTER)
DATA_FIELD(m_FadeStartTime, FIELD_TIME)
DATA_FIELD(m_FadeEndTime, FIELD_TIME)
DATA_FIELD(m_flSpawnTime, FIELD_TIME)
DATA_END()

QV_SERVER_CLASS_IMPL(ParticleSmokeGrenade, DT_ParticleSmokeGrenade)
SEND_TABLE_BEGIN(ParticleSmokeGrenade, DT_ParticleSmokeGrenade)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseParticleEntity)),
	SendPropFloat(SEND_MEMBER(m_flSpawnTime), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_FadeStartTime), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_FadeEndTime), 0, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_CurrentStage), 1, PROPF_UNSIGNED), SEND_TABLE_END()

QV_ENTITY_FACTORY(env_particlesmokegrenade, ParticleSmokeGrenade);

// Where there are no engine globals yet, the spawn time is 0 instead of a read through null.
ParticleSmokeGrenade::ParticleSmokeGrenade() : m_flSpawnTime(g_engineGlobals ? g_engineGlobals->curtime : 0.0f) {}

void ParticleSmokeGrenade::BeginFill()
{
	if (m_CurrentStage != 1)
	{
		// The stage travels as a single unsigned bit, so 0 and 1 are the only values clients can
		// be told.
		m_CurrentStage = 1;
		NetworkStateChanged();
	}
	SetCollisionBounds(Vector(-50.0f, -50.0f, -50.0f), Vector(50.0f, 50.0f, 50.0f));
}

void ParticleSmokeGrenade::SetFadeWindow(float fadeStart, float fadeEnd)
{
	if (m_FadeStartTime != fadeStart || m_FadeEndTime != fadeEnd)
	{
		m_FadeStartTime = fadeStart;
		m_FadeEndTime = fadeEnd;
		NetworkStateChanged();
	}
}

QV_SERVER_CLASS_IMPL(MovieExplosion, DT_MovieExplosion)
SEND_TABLE_BEGIN(MovieExplosion, DT_MovieExplosion)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseParticleEntity)), SEND_TABLE_END()

QV_ENTITY_FACTORY(env_movieexplosion, MovieExplosion);

MovieExplosion* MovieExplosion::CreateMovieExplosion(const Vector& position)
{
	CBaseEntity* entity = CreateEntityByName("env_movieexplosion");
	if (!entity)
		return nullptr;
	auto* explosion = dynamic_cast<MovieExplosion*>(entity);
	// An entity of another type, or one without an edict and so without a way to clients, is
	// removed again rather than left behind in the world.
	if (!explosion || !explosion->edict())
	{
		UTIL_Remove(entity);
		return nullptr;
	}
	explosion->SetLocalOrigin(position);
	explosion->Activate();
	return explosion;
}

DATA_BEGIN(CParticleFire)
DATA_FIELD(m_vOrigin, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vDirection, FIELD_VECTOR)
DATA_END()

QV_SERVER_CLASS_IMPL(CParticleFire, DT_ParticleFire)
SEND_TABLE_BEGIN(CParticleFire, DT_ParticleFire)
SendPropVector(SEND_MEMBER(m_vOrigin), -1, PROPF_COORD), SendPropVector(SEND_MEMBER(m_vDirection), 0, PROPF_NOSCALE),
	SEND_TABLE_END()

QV_ENTITY_FACTORY(env_particlefire, CParticleFire);
