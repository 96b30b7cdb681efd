// The particle-entity base (following, lifetime, whom it goes to) and the
// shared, counted particle trail that sticks to an entity.
#include "server/effects/particle_entity.h"

#include <initializer_list>

#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/server_game_entities.h"
#include "server/entity/entitylist.h"
#include "server/entity/hierarchy.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"

EXTERN_SEND_TABLE(DT_BaseEntity);

namespace
{
// A think context of its own keeps the removal timer apart from the default think, which
// SetLifetime uses.
const char* const kRetireContext = "RetireContext";

int MaterialIndexOf(const EntityParticleTrailInfo_t& info)
{
	// No name gives index 0, so two trails without a material count as having the same one.
	return info.m_strMaterialName ? GetMaterialIndex(STRING(info.m_strMaterialName)) : 0;
}
} // namespace

// --- CBaseParticleEntity ------------------------------------------------------------------------

DATA_BEGIN(CBaseParticleEntity)
DATA_END()

QV_SERVER_CLASS_IMPL(CBaseParticleEntity, DT_BaseParticleEntity)
SEND_TABLE_BEGIN(CBaseParticleEntity, DT_BaseParticleEntity)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SEND_TABLE_END()

		int CBaseParticleEntity::UpdateTransmitState()
{
	// The order matters: an entity that is not drawn stays unsent even in the skybox. One in the
	// skybox goes to everyone, the rest to clients whose potentially visible set includes them.
	if (IsEffectActive(EFFECTF_NODRAW))
		return SetTransmitState(FL_EDICT_DONTSEND);
	if (IsEFlagSet(EFLAG_IN_SKYBOX))
		return SetTransmitState(FL_EDICT_ALWAYS);
	return SetTransmitState(FL_EDICT_PVSCHECK);
}

// The default think doubles as the lifetime: with no think function set, a think that comes due
// means the time is up and the entity goes. With one set, that function runs instead.
void CBaseParticleEntity::Think()
{
	if (GetThink())
		BaseClass::Think();
	else
		UTIL_Remove(this);
}

void CBaseParticleEntity::FollowEntity(CBaseEntity* entity)
{
	if (!entity)
	{
		StopFollowingEntity();
		return;
	}
	BaseClass::FollowEntity(entity, true);
	// Set after the parent, since a local origin is relative to it; zero puts the entity on the
	// parent's own origin.
	SetLocalOrigin(vec3_origin);
}

void CBaseParticleEntity::SetLifetime(float seconds)
{
	// Exactly -1 cancels the timer, so the entity stays. Otherwise, 5 s asked for at time 12 books
	// the removing think for 17.
	if (seconds == -1.0f)
		SetNextThink(-1.0f);
	else
		SetNextThink(Now() + seconds);
}

// --- EntityParticleTrailInfo_t ------------------------------------------------------------------

DATA_BEGIN_PLAIN(EntityParticleTrailInfo_t)
DATA_KEYFIELD(m_strMaterialName, FIELD_STRING, "ParticleTrailMaterial")
DATA_KEYFIELD(m_flLifetime, FIELD_FLOAT, "ParticleTrailLifetime")
DATA_KEYFIELD(m_flStartSize, FIELD_FLOAT, "ParticleTrailStartSize")
DATA_KEYFIELD(m_flEndSize, FIELD_FLOAT, "ParticleTrailEndSize")
DATA_END()

SEND_TABLE_BEGIN(EntityParticleTrailInfo_t, DT_EntityParticleTrailInfo)
SendPropFloat(SEND_MEMBER(m_flLifetime), 0, PROPF_NOSCALE), SendPropFloat(SEND_MEMBER(m_flStartSize), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flEndSize), 0, PROPF_NOSCALE),
	SEND_TABLE_END()

		EntityParticleTrailInfo_t& EntityParticleTrailInfo_t::operator=(const EntityParticleTrailInfo_t& other)
{
	CopyFrom(other, nullptr);
	return *this;
}

void EntityParticleTrailInfo_t::CopyFrom(const EntityParticleTrailInfo_t& other, CBaseEntity* owner)
{
	// The name is not in the send table, so no change is flagged for it; clients learn the
	// material from the trail's m_iMaterialName.
	m_strMaterialName = other.m_strMaterialName;
	for (auto field : {&EntityParticleTrailInfo_t::m_flLifetime, &EntityParticleTrailInfo_t::m_flStartSize,
					   &EntityParticleTrailInfo_t::m_flEndSize})
	{
		if (this->*field != other.*field)
		{
			if (owner)
				owner->NetworkStateChanged();
			this->*field = other.*field;
		}
	}
}

// --- CEntityParticleTrail -----------------------------------------------------------------------

DATA_BEGIN(CEntityParticleTrail)
DATA_FIELD(m_iMaterialName, FIELD_MATERIALINDEX)
DATA_EMBEDDED(m_Info)
DATA_FIELD(m_hConstraintEntity, FIELD_EHANDLE)
DATA_END()

QV_SERVER_CLASS_IMPL(CEntityParticleTrail, DT_EntityParticleTrail)
SEND_TABLE_BEGIN(CEntityParticleTrail, DT_EntityParticleTrail)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseParticleEntity)),
	SendPropInt(SEND_MEMBER(m_iMaterialName), 10, PROPF_UNSIGNED),
	SendPropDataTable("m_Info", static_cast<int>(offsetof(CEntityParticleTrail, m_Info)),
					  &REFERENCE_SEND_TABLE(DT_EntityParticleTrailInfo)),
	SendPropEHandle(SEND_MEMBER(m_hConstraintEntity)),
	SEND_TABLE_END()

		QV_ENTITY_FACTORY(env_particle_trail, CEntityParticleTrail);

CEntityParticleTrail::CEntityParticleTrail() { m_hConstraintEntity = nullptr; }

// Keeps one trail per target and material: a second call with the same pair raises the count to 2
// and returns the first trail, whose sizes, lifetime and constraint stay as they were. Without a
// target there is nothing to search, so a new trail is made.
CEntityParticleTrail* CEntityParticleTrail::Create(CBaseEntity* target, const EntityParticleTrailInfo_t& info,
												   CBaseEntity* constraint)
{
	const int material = MaterialIndexOf(info);
	for (CBaseEntity* child = target ? target->FirstMoveChild() : nullptr; child; child = child->NextMovePeer())
	{
		auto* trail = dynamic_cast<CEntityParticleTrail*>(child);
		if (trail && trail->m_iMaterialName == material)
		{
			trail->AddRef();
			return trail;
		}
	}
	auto* trail = dynamic_cast<CEntityParticleTrail*>(CreateEntityByName("env_particle_trail"));
	if (!trail)
		return nullptr;
	trail->m_hConstraintEntity = constraint;
	trail->m_iMaterialName = material;
	trail->m_Info.CopyFrom(info, trail);
	trail->NetworkStateChanged();
	trail->m_nRefCount = 1;
	trail->AttachToEntity(target);
	trail->Spawn();
	return trail;
}

void CEntityParticleTrail::Destroy(CBaseEntity* target, const EntityParticleTrailInfo_t& info)
{
	// Just the material has to match; the sizes and lifetime in info are not compared.
	const int material = MaterialIndexOf(info);
	CBaseEntity* child = target ? target->FirstMoveChild() : nullptr;
	while (child)
	{
		// Releasing the last user detaches the trail, so step on first.
		CBaseEntity* next = child->NextMovePeer();
		auto* trail = dynamic_cast<CEntityParticleTrail*>(child);
		if (trail && trail->m_iMaterialName == material)
			trail->Release();
		child = next;
	}
}

void CEntityParticleTrail::AttachToEntity(CBaseEntity* entity)
{
	FollowEntity(entity);
	// Asks for word of the entity's destruction, which arrives in NotifySystemEvent.
	if (g_pNotify && entity)
		g_pNotify->AddEntity(this, entity);
}

void CEntityParticleTrail::AddRef()
{
	if (m_nRefCount == 0)
	{
		// A count of 0 here means the trail may be waiting for its removal; a new user calls that
		// off.
		SetThink(nullptr, 0.0f, kRetireContext);
		SetNextThink(-1.0f, kRetireContext);
	}
	++m_nRefCount;
}

void CEntityParticleTrail::Release()
{
	if (--m_nRefCount == 0)
		Retire();
}

void CEntityParticleTrail::Retire()
{
	// The trail leaves its target at once but stays in the world for m_flLifetime more seconds.
	// The notice is dropped too, so the former target's end no longer concerns it.
	FollowEntity(nullptr);
	if (g_pNotify)
		g_pNotify->ClearEntity(this);
	SetThink(&CBaseEntity::SUB_Remove, Now() + m_Info.m_flLifetime, kRetireContext);
}

void CEntityParticleTrail::NotifySystemEvent(CBaseEntity* notifier, int eventType, const void* params)
{
	BaseClass::NotifySystemEvent(notifier, eventType, params);
	if (eventType != NOTIFY_EVENT_DESTROY)
		return;
	// Let go first, so that the trail is no longer a child of the entity being destroyed.
	FollowEntity(nullptr);
	if (g_pNotify)
		g_pNotify->ClearEntity(this);
	// All users go with the target, so a count of 3 drops straight to 0. A trail already retired
	// has 0 and keeps its running timer.
	if (m_nRefCount != 0)
	{
		m_nRefCount = 0;
		Retire();
	}
}

void CEntityParticleTrail::UpdateOnRemove()
{
	// Without this a notice could still be addressed to a trail that is gone.
	if (g_pNotify)
		g_pNotify->ClearEntity(this);
	BaseClass::UpdateOnRemove();
}

void CEntityParticleTrail::SetTransmit(TransmitCheck* info, bool always)
{
	if (info->m_pTransmitEdict->Get(entindex()))
		return;
	BaseClass::SetTransmit(info, always);
	// The client gets a handle to this entity with the trail, and the handle would resolve to
	// nothing if the entity were not sent too.
	if (CBaseEntity* constraint = m_hConstraintEntity.Get())
		constraint->SetTransmit(info, always);
}
