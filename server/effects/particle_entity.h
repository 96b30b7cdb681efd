#pragma once
// Entities whose whole look is a particle system the client simulates: the
// server only carries their settings, follows what they decorate and removes
// them when their lifetime ends. The entity particle trail sticks to another
// entity and is shared, counted per followed entity and material.
#include "server/entity/baseentity.h"
#include "server/entity/sendprop.h"

EXTERN_SEND_TABLE(DT_BaseParticleEntity);

class CBaseParticleEntity : public CBaseEntity
{
public:
	QV_CLASS(CBaseParticleEntity, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	int UpdateTransmitState() override;
	// The default think: a lifetime has run out.
	void Think() override;

	// Follows bone-merged with the local origin at zero; null stops following.
	void FollowEntity(CBaseEntity* entity);
	// Removes the entity that many seconds from now; exactly -1 never.
	void SetLifetime(float seconds);
};

// Lifetime and sizes of a trail's particles; embedded in the trail and in the
// trigger that makes trails, and read from that entity's map keys.
struct EntityParticleTrailInfo_t
{
	DATA_DECLARE_PLAIN();

	EntityParticleTrailInfo_t() = default;
	EntityParticleTrailInfo_t(const EntityParticleTrailInfo_t& other) { CopyFrom(other, nullptr); }
	EntityParticleTrailInfo_t& operator=(const EntityParticleTrailInfo_t& other);
	// Copies other's values, marking the owner changed for each float that differs.
	void CopyFrom(const EntityParticleTrailInfo_t& other, CBaseEntity* owner);

	string_t m_strMaterialName;
	float m_flLifetime = 4.0f;
	float m_flStartSize = 2.0f;
	float m_flEndSize = 3.0f;
};

class CEntityParticleTrail : public CBaseParticleEntity
{
public:
	QV_CLASS(CEntityParticleTrail, CBaseParticleEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CEntityParticleTrail();

	// The target's trail of that material, shared and counted once more, or a new one; null when none can be made.
	static CEntityParticleTrail* Create(CBaseEntity* target, const EntityParticleTrailInfo_t& info,
										CBaseEntity* constraint);
	// Releases the target's trails of that material.
	static void Destroy(CBaseEntity* target, const EntityParticleTrailInfo_t& info);

	void Spawn() override {}
	void NotifySystemEvent(CBaseEntity* notifier, int eventType, const void* params) override;
	void UpdateOnRemove() override;
	void SetTransmit(TransmitCheck* info, bool always) override;

	void AttachToEntity(CBaseEntity* entity);
	void AddRef();
	void Release();
	int RefCount() const { return m_nRefCount; }

	int m_iMaterialName = 0;
	EntityParticleTrailInfo_t m_Info;
	EHANDLE m_hConstraintEntity;
	int m_nRefCount = 0;

private:
	// Lets go of the target and lingers for the particles' lifetime, then goes.
	void Retire();
};
