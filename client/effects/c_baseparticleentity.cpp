/*
 * Ties a networked entity's life to its place in the particle manager: the first data update adds
 * its binding through Start, and the base destructor takes it out again. The trail class also
 * keeps an emission interval and works out the point it follows.
 */
#include "client/effects/c_baseparticleentity.h"

EXTERN_RECV_TABLE(DT_BaseEntity);

// The server's class is "CBaseParticleEntity": the client class answers to that name.
QV_CLIENT_CLASS_IMPL(C_BaseParticleEntity, DT_BaseParticleEntity, CBaseParticleEntity);
RECV_TABLE_BEGIN(C_BaseParticleEntity, DT_BaseParticleEntity)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
RECV_TABLE_END()

C_BaseParticleEntity::~C_BaseParticleEntity()
{
	// A binding with no manager has nothing to leave, so the removal is skipped.
	if (CParticleMgr* mgr = m_ParticleEffect.GetParticleMgr())
		mgr->RemoveEffect(&m_ParticleEffect);
}

// --- the trail base --------------------------------------------------------------------

C_ParticleTrail::~C_ParticleTrail() = default;

void C_ParticleTrail::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseParticleEntity::OnDataChanged(updateType);
	// Later updates must not add the same binding again.
	if (updateType == UPDATE_KIND_CREATED)
		Start(&g_ParticleMgr, nullptr);
}

void C_ParticleTrail::Start(CParticleMgr* particleMgr, IPrototypeArgAccess*)
{
	if (particleMgr->AddEffect(&m_ParticleEffect, this))
		m_pParticleMgr = particleMgr;
}

void C_ParticleTrail::SetEmitRate(float rate)
{
	m_SpawnRate = rate;
	m_ParticleSpawn.m_flAccumulated = 0.0f;
	// A rate of 20 gives an interval of 0.05 seconds.
	m_ParticleSpawn.m_flInterval = 1.0f / rate;
}

void C_ParticleTrail::GetAimEntOrigin(C_BaseEntity* followed, Vector* origin, QAngle* angles)
{
	if (!followed)
	{
		*origin = GetAbsOrigin();
		*angles = GetAbsAngles();
		return;
	}
	// An attachment number of 0 means none; that case and a failed lookup both fall through to the
	// followed entity's own origin.
	if (followed->GetBaseEntity() && m_nAttachment > 0 && followed->GetAttachment(m_nAttachment, *origin, *angles))
		return;
	C_BaseEntity::GetFollowOrigin(followed, *origin, *angles);
}
