// The solvers: an NPC and a physics object it touches or holds inside it, and
// a door or train blocked by a physics object.
#include "server/physics/physics_solver.h"

#include <cfloat>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/entity/entitylist.h"
#include "server/entity/pointentity.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/physics/physics_hook.h"
#include "shared/physics/physics_saverestore.h"
#include "server/physics/physics_solids.h"
#include "shared/movement/movement_vars.h"
#include "server/player/player.h"

namespace
{
constexpr int kCollisionGroupDebris = 1;
// Size of the list BecomePenetrationSolver fills; it bounds how many of an entity's physics
// objects are attached to the controller.
constexpr int kMaxSolverObjects = 32;
constexpr int kControllerPriorityHigh = 2;
constexpr float kPushSpeed = 150.0f;
// Simulate stops pushing once the object moves this fast along the push, so the speed doesn't
// build up for as long as the two overlap.
constexpr float kPushUntilSpeed = 75.0f;
} // namespace

// --- The NPC solver ---------------------------------------------------------------------------------------------

class CPhysicsNPCSolver : public CLogicalEntity, public IMotionEvent
{
public:
	// One class, two modes. In touch mode the object is only marked as ignored by navigation, and
	// Think checks the contact now and then. In penetration mode collisions between the pair are
	// off and a motion controller calls Simulate to push the object out. A touch solver can turn
	// into a penetration solver, but not back, and UpdateOnRemove undoes whichever mode is
	// current.
	QV_CLASS(CPhysicsNPCSolver, CLogicalEntity);
	DATA_DECLARE();

	CPhysicsNPCSolver();
	~CPhysicsNPCSolver() override;

	void Init(CBaseEntity* npc, CBaseEntity* entity, bool allowIntersection, float separationDuration);
	void Spawn() override;
	void Think() override;
	void OnRestore() override;
	void UpdateOnRemove() override;
	simresult_e Simulate(IPhysicsMotionController* controller, IPhysicsObject* object, float deltaTime, Vector& linear,
						 Vector& angular) override;

	CBaseEntity* GetNPC() const { return m_hNPC.Get(); }
	CBaseEntity* GetEntity() const { return m_hEntity.Get(); }

	// Link used by g_SolverList, which PhysicsNPCSolverExists walks.
	CPhysicsNPCSolver* m_pNext = nullptr;

private:
	void BecomePenetrationSolver();
	bool IsIntersecting();
	bool IsContactOnNPCHead(IPhysicsContactWalk* snapshot, IPhysicsObject* object, CBaseEntity* npc);
	bool CheckTouching();
	void ResetCancelTime();
	void DestroyController();

	EHANDLE m_hNPC;
	EHANDLE m_hEntity;
	IPhysicsMotionController* m_pController = nullptr;
	float m_separationDuration = 0.0f;
	// Kept equal to the next think time by ResetCancelTime.
	float m_cancelTime = 0.0f;
	// The current mode: true for penetration. Think chooses its check by it and UpdateOnRemove
	// chooses what to undo.
	bool m_allowIntersection = false;
};

namespace
{
// Filled by the constructor and emptied by the destructor, so a solver made by a restore is listed
// without passing through CreatePhysicsNPCSolver.
CEntityClassList<CPhysicsNPCSolver> g_SolverList;
}

QV_ENTITY_FACTORY(physics_npc_solver, CPhysicsNPCSolver);

// The motion controller goes into the physics block; restored, it has the solver as its handler again.
DATA_BEGIN(CPhysicsNPCSolver)
DATA_FIELD(m_hNPC, FIELD_EHANDLE)
DATA_FIELD(m_hEntity, FIELD_EHANDLE)
DATA_CUSTOM_FIELD(m_pController, GetPhysObjSaveRestoreOps(PIID_IPHYSICSMOTIONCONTROLLER))
DATA_FIELD(m_separationDuration, FIELD_FLOAT)
DATA_FIELD(m_cancelTime, FIELD_TIME)
DATA_FIELD(m_allowIntersection, FIELD_BOOLEAN)
DATA_END()

CPhysicsNPCSolver::CPhysicsNPCSolver() { g_SolverList.Insert(this); }

CPhysicsNPCSolver::~CPhysicsNPCSolver() { g_SolverList.Remove(this); }

// Must come before Spawn, which reads the mode, the object and the duration set here.
void CPhysicsNPCSolver::Init(CBaseEntity* npc, CBaseEntity* entity, bool allowIntersection, float separationDuration)
{
	m_hNPC = npc;
	m_hEntity = entity;
	m_separationDuration = separationDuration;
	m_allowIntersection = allowIntersection;
	m_pController = nullptr;
}

void CPhysicsNPCSolver::Spawn()
{
	// In touch mode the mark has no end time of its own: FLT_MAX stands until CheckTouching or
	// UpdateOnRemove sets it back to 0. It also makes CreatePhysicsNPCSolver refuse a second touch
	// solver for this object.
	if (m_allowIntersection)
		BecomePenetrationSolver();
	else if (CBaseEntity* entity = m_hEntity.Get())
		entity->m_flNavIgnoreUntilTime = FLT_MAX;
	ResetCancelTime();
}

// Puts the next check one full duration ahead. With 0.5 seconds at time 10, Think is due at 10.5;
// a push at 10.2 moves that to 10.7, so Think doesn't run while pushes keep coming.
void CPhysicsNPCSolver::ResetCancelTime()
{
	m_cancelTime = Now() + m_separationDuration;
	SetNextThink(m_cancelTime);
}

// Called from Spawn, or from CheckTouching when a touch solver has to change over. The mode is set
// before the early returns, so Think uses the overlap test from then on even if no controller was
// made.
void CPhysicsNPCSolver::BecomePenetrationSolver()
{
	m_allowIntersection = true;
	CBaseEntity* entity = m_hEntity.Get();
	CBaseEntity* npc = m_hNPC.Get();
	if (!entity)
		return;
	IPhysicsObject* objects[kMaxSolverObjects];
	int count = entity->VPhysicsGetObjectList(objects, kMaxSolverObjects);
	if (npc)
		PhysDisableEntityCollisions(npc, entity);
	if (!physenv)
		return;
	// Passing this solver as the handler is what gets Simulate called for the attached objects.
	m_pController = physenv->CreateMotionController(this);
	for (int i = 0; i < count; ++i)
	{
		m_pController->AttachObject(objects[i], false);
		// A sleeping object isn't simulated, so the controller would have no effect on it.
		objects[i]->Wake();
	}
	m_pController->SetPriority(kControllerPriorityHigh);
}

void CPhysicsNPCSolver::Think()
{
	// CheckTouching can switch the mode during this call, which is why m_allowIntersection is read
	// afresh below.
	bool finished = m_allowIntersection ? !IsIntersecting() : !CheckTouching();
	if (finished)
	{
		UTIL_Remove(this);
		return;
	}
	if (m_allowIntersection)
	{
		IPhysicsObject* object = m_hEntity.Get() ? m_hEntity.Get()->VPhysicsGetObject() : nullptr;
		// The entity may still be there without its physics object, and then there is nothing left
		// to push.
		if (!object)
		{
			UTIL_Remove(this);
			return;
		}
		object->Wake();
	}
	ResetCancelTime();
}

// Tests the NPC's box, grown by one unit on each side, as a ray of no length against the object
// alone. A 32 x 32 x 72 NPC is tested as 34 x 34 x 74, so the object has to be clear by a small
// margin before collisions return. A missing NPC or object counts as no overlap, which lets Think
// end the solver.
bool CPhysicsNPCSolver::IsIntersecting()
{
	CBaseEntity* npc = m_hNPC.Get();
	CBaseEntity* entity = m_hEntity.Get();
	if (!npc || !entity || !enginetrace)
		return false;
	const Vector grow(1, 1, 1);
	Ray ray;
	ray.Init(npc->GetAbsOrigin(), npc->GetAbsOrigin(), npc->CollisionProp()->OBBMins() - grow,
			 npc->CollisionProp()->OBBMaxs() + grow);
	TraceResult trace;
	enginetrace->ClipRayToEntity(ray, npc->PhysicsSolidMaskForEntity(), entity, &trace);
	return trace.startsolid;
}

// True when the object is nearly at rest and the snapshot's current contact lies at the top of the
// NPC's hull. The limit of 100 is a squared speed, so 10 units per second is already too fast.
// With the NPC's origin at z 0 and a hull top of 72, contact heights between 70 and 74 count.
bool CPhysicsNPCSolver::IsContactOnNPCHead(IPhysicsContactWalk* snapshot, IPhysicsObject* object, CBaseEntity* npc)
{
	const CAI_BaseNPC* ai = dynamic_cast<const CAI_BaseNPC*>(npc);
	float headHeight = npc->GetAbsOrigin().z + AI_HullMaxs(ai ? ai->GetHullType() : HULL_HUMAN).z;
	Vector velocity;
	object->GetVelocity(&velocity, nullptr);
	if (velocity.LengthSqr() >= 100.0f)
		return false;
	Vector point;
	snapshot->GetContactPoint(point);
	return std::fabs(point.z - headHeight) < 2.0f;
}

// Returns whether the two are still in contact, and on the way changes the solver to penetration
// mode if the object rests on the NPC's head or is found inside it. Both need a physics object;
// without one there is no contact to find.
bool CPhysicsNPCSolver::CheckTouching()
{
	CBaseEntity* npc = m_hNPC.Get();
	CBaseEntity* entity = m_hEntity.Get();
	if (!npc || !entity)
		return false;
	IPhysicsObject* npcObject = npc->VPhysicsGetObject();
	IPhysicsObject* object = entity->VPhysicsGetObject();
	if (!npcObject || !object)
		return false;
	bool found = false, penetrate = false;
	IPhysicsContactWalk* snapshot = object->CreateFrictionSnapshot();
	for (; snapshot->IsValid(); snapshot->NextFrictionData())
	{
		if (snapshot->GetObject(1) != npcObject)
			continue;
		found = true;
		if (IsContactOnNPCHead(snapshot, object, npc))
		{
			// Only marked here, since the walk is still on this contact; the deletion follows
			// after the loop and before the snapshot is destroyed.
			snapshot->MarkContactForDelete();
			penetrate = true;
		}
		// The first contact with the NPC decides; later ones are not looked at.
		break;
	}
	snapshot->DeleteAllMarkedContacts(true);
	object->DestroyFrictionSnapshot(snapshot);
	// The game flag doesn't say what the object is penetrating, so the overlap with this NPC is
	// tested as well.
	if (!penetrate && (object->GetGameFlags() & PHYSF_PENETRATING))
		penetrate = IsIntersecting();
	if (penetrate)
	{
		// Has to be cleared here: once the mode has changed, UpdateOnRemove gives back collisions
		// and leaves the navigation mark alone.
		entity->m_flNavIgnoreUntilTime = 0.0f;
		BecomePenetrationSolver();
	}
	return found;
}

simresult_e CPhysicsNPCSolver::Simulate(IPhysicsMotionController*, IPhysicsObject* object, float, Vector& linear,
										Vector& angular)
{
	// No push and no new cancel time, so Think runs when the last duration is over and removes the
	// solver if the two are still apart.
	if (!IsIntersecting())
		return SIM_NOTHING;
	// A carried object would be pulled back by the player while the solver pushes it away, so it
	// is dropped first.
	if (object->GetGameFlags() & PHYSF_PLAYER_HELD)
		if (CBasePlayer* player = UTIL_GetLocalPlayer())
			player->ForceDropOfCarriedPhysObjects(nullptr);
	ResetCancelTime();
	linear.Init();
	angular.Init();

	Vector position;
	object->GetPosition(&position, nullptr);
	Vector direction = position - m_hNPC.Get()->GetAbsOrigin();
	// Keeps the push almost level, with a slight lean up or down. An offset of (10, 0, 30) becomes
	// (10, 0, 0.1), so the object leaves through the NPC's side instead of travelling its whole
	// height.
	direction.z = direction.z > 0.0f ? 0.1f : -0.1f;
	NormalizeVector(direction);
	Vector push;
	PhysComputeSlideDirection(object, direction * kPushSpeed, vec3_origin, &push, nullptr, 0.0f);
	// Contacts may have turned the push, so the speed below is measured along the direction really
	// used.
	direction = push;
	NormalizeVector(direction);

	Vector velocity;
	object->GetVelocity(&velocity, nullptr);
	if (DotProduct(velocity, direction) < kPushUntilSpeed)
	{
		linear = push;
		Vector contact;
		// An object touching something gets gravity added upwards, so its weight doesn't hold it
		// against what it lies on.
		if (object->GetContactPoint(&contact, nullptr))
			linear.z += sv_gravity.GetFloat();
	}
	return SIM_GLOBAL_ACCELERATION;
}

void CPhysicsNPCSolver::OnRestore()
{
	BaseClass::OnRestore();
	// Collisions between the two are not saved: they are switched off again.
	if (m_allowIntersection && m_hNPC.Get() && m_hEntity.Get())
		PhysDisableEntityCollisions(m_hNPC.Get(), m_hEntity.Get());
}

void CPhysicsNPCSolver::DestroyController()
{
	if (m_pController && physenv)
		physenv->DestroyMotionController(m_pController);
	m_pController = nullptr;
}

// Undoes the current mode. Collisions can be given back only while both entities exist, but the
// controller is destroyed in either case.
void CPhysicsNPCSolver::UpdateOnRemove()
{
	if (m_allowIntersection)
	{
		DestroyController();
		if (m_hNPC.Get() && m_hEntity.Get())
			PhysEnableEntityCollisions(m_hNPC.Get(), m_hEntity.Get());
	}
	else if (CBaseEntity* entity = m_hEntity.Get())
	{
		entity->m_flNavIgnoreUntilTime = 0.0f;
	}
	BaseClass::UpdateOnRemove();
}

CBaseEntity* CreatePhysicsNPCSolver(CBaseEntity* npc, CBaseEntity* physicsObject, bool allowIntersection,
									float separationDuration)
{
	if (!npc || !physicsObject)
		return nullptr;
	// The navigation mark belongs to the object and not to the pair, so a touch solver for one NPC
	// also keeps a second NPC from getting one for the same object.
	if (allowIntersection ? PhysEntityCollisionsAreDisabled(npc, physicsObject)
						  : Now() <= physicsObject->m_flNavIgnoreUntilTime)
		return nullptr;
	// Created without spawning so that Init can run first. The cast relies on this class name
	// being registered for CPhysicsNPCSolver.
	auto* solver =
		static_cast<CPhysicsNPCSolver*>(CBaseEntity::CreateNoSpawn("physics_npc_solver", vec3_origin, vec3_angle));
	if (!solver)
		return nullptr;
	solver->Init(npc, physicsObject, allowIntersection, separationDuration);
	DispatchSpawn(solver);
	return solver;
}

bool PhysicsNPCSolverExists(CBaseEntity* npc, CBaseEntity* physicsObject)
{
	for (CPhysicsNPCSolver* solver = g_SolverList.m_pClassList; solver; solver = solver->m_pNext)
		if (solver->GetEntity() == physicsObject && solver->GetNPC() == npc)
			return true;
	return false;
}

// --- The entity solver ------------------------------------------------------------------------------------------

namespace
{
// Lets a blocked mover pass through a physics object for one fixed duration. Spawn switches the
// pair's collisions off and moves the blocker to the debris group; the single Think removes the
// solver, and UpdateOnRemove puts both back.
class CPhysicsEntitySolver : public CLogicalEntity
{
public:
	QV_CLASS(CPhysicsEntitySolver, CLogicalEntity);
	DATA_DECLARE();

	void Spawn() override
	{
		// Scheduled before the handles are checked, so a solver with nothing to do still goes
		// away.
		SetNextThink(Now() + m_separationDuration);
		CBaseEntity* moving = m_hMovingEntity.Get();
		CBaseEntity* blocker = m_hPhysicsBlocker.Get();
		if (!moving || !blocker)
			return;
		PhysDisableEntityCollisions(moving, blocker);
		m_savedCollisionGroup = blocker->GetCollisionGroup();
		blocker->SetCollisionGroup(kCollisionGroupDebris);
		// The physics object has to look at its collision rules again after a group change, here
		// and when the group is given back.
		if (IPhysicsObject* physics = blocker->VPhysicsGetObject())
			physics->RecheckCollisionFilter();
	}
	void Think() override { UTIL_Remove(this); }
	void UpdateOnRemove() override
	{
		CBaseEntity* moving = m_hMovingEntity.Get();
		CBaseEntity* blocker = m_hPhysicsBlocker.Get();
		if (moving && blocker)
			PhysEnableEntityCollisions(moving, blocker);
		// Apart from the pair's test, so the blocker gets its group back even if the mover is gone
		// by now.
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

DATA_BEGIN(CPhysicsEntitySolver)
DATA_FIELD(m_hMovingEntity, FIELD_EHANDLE)
DATA_FIELD(m_hPhysicsBlocker, FIELD_EHANDLE)
DATA_FIELD(m_separationDuration, FIELD_FLOAT)
DATA_FIELD(m_cancelTime, FIELD_TIME)
DATA_FIELD(m_savedCollisionGroup, FIELD_INTEGER)
DATA_END()

QV_ENTITY_FACTORY(physics_entity_solver, CPhysicsEntitySolver);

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
	// The fields must be filled by now, as Spawn reads all three.
	DispatchSpawn(solver);
	return solver;
}
