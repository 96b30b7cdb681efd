// The entity solver: a door or train blocked by a physics object lets it
// through as debris for a few seconds.
#include "server/physics/physics_solver.h"

#include "platform/engine/globalvars.h"
#include "platform/engine/ivphysics.h"
#include "server/entity/pointentity.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/physics/physics_hook.h"

namespace
{
constexpr int kCollisionGroupDebris = 1;

class CPhysicsEntitySolver : public CLogicalEntity
{
public:
	DECLARE_CLASS(CPhysicsEntitySolver, CLogicalEntity);
	DECLARE_DATADESC();

	void Spawn() override
	{
		SetThink(&CPhysicsEntitySolver::SeparationOver);
		SetNextThink(gpGlobals->curtime + m_separationDuration);
		CBaseEntity* moving = m_hMovingEntity.Get();
		CBaseEntity* blocker = m_hPhysicsBlocker.Get();
		if (!moving || !blocker)
			return;
		PhysDisableEntityCollisions(moving, blocker);
		m_savedCollisionGroup = blocker->GetCollisionGroup();
		blocker->SetCollisionGroup(kCollisionGroupDebris);
		if (IPhysicsObject* physics = blocker->VPhysicsGetObject())
			physics->RecheckCollisionFilter();
	}
	void SeparationOver() { UTIL_Remove(this); }
	void UpdateOnRemove() override
	{
		CBaseEntity* moving = m_hMovingEntity.Get();
		CBaseEntity* blocker = m_hPhysicsBlocker.Get();
		if (moving && blocker)
			PhysEnableEntityCollisions(moving, blocker);
		if (blocker)
		{
			blocker->SetCollisionGroup(m_savedCollisionGroup);
			if (IPhysicsObject* physics = blocker->VPhysicsGetObject())
				physics->RecheckCollisionFilter();
		}
		BaseClass::UpdateOnRemove();
	}

	EHANDLE m_hMovingEntity;
	EHANDLE m_hPhysicsBlocker;
	float m_separationDuration = 0.0f;
	float m_cancelTime = 0.0f;
	int m_savedCollisionGroup = 0;
};
} // namespace

BEGIN_DATADESC(CPhysicsEntitySolver)
DEFINE_FIELD(m_hMovingEntity, FIELD_EHANDLE)
DEFINE_FIELD(m_hPhysicsBlocker, FIELD_EHANDLE)
DEFINE_FIELD(m_separationDuration, FIELD_FLOAT)
DEFINE_FIELD(m_cancelTime, FIELD_TIME)
DEFINE_FIELD(m_savedCollisionGroup, FIELD_INTEGER)
DEFINE_THINKFUNC(SeparationOver)
END_DATADESC()

LINK_ENTITY_TO_CLASS(physics_entity_solver, CPhysicsEntitySolver);

CBaseEntity* CreatePhysicsEntitySolver(CBaseEntity* movingEntity, CBaseEntity* physicsBlocker, bool,
									   float separationDuration)
{
	if (!movingEntity || !physicsBlocker || PhysEntityCollisionsAreDisabled(movingEntity, physicsBlocker))
		return nullptr;
	auto* solver = static_cast<CPhysicsEntitySolver*>(
		CBaseEntity::CreateNoSpawn("physics_entity_solver", vec3_origin, vec3_angle));
	if (!solver)
		return nullptr;
	solver->m_hMovingEntity = movingEntity;
	solver->m_hPhysicsBlocker = physicsBlocker;
	solver->m_separationDuration = separationDuration;
	DispatchSpawn(solver);
	return solver;
}
