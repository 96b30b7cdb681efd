#pragma once
// Short-lived solvers that settle a conflict between a moving thing and a
// physics object for a few seconds, then undo what they did and go.
class CBaseEntity;

// An NPC and a physics object it touches: the NPC's navigation ignores the
// object while they touch; an object resting on the NPC's head or found inside
// it has its collisions with the NPC switched off and is pushed out. Null when
// the pair already has a solver (allowIntersection: collisions already off;
// otherwise: the object is still ignored by navigation).
CBaseEntity* CreatePhysicsNPCSolver(CBaseEntity* npc, CBaseEntity* physicsObject, bool allowIntersection,
									float separationDuration);
bool PhysicsNPCSolverExists(CBaseEntity* npc, CBaseEntity* physicsObject);

// The solver entity, or null when the two already pass through each other.
// The flag is accepted for the callers' sake and not used.
CBaseEntity* CreatePhysicsEntitySolver(CBaseEntity* movingEntity, CBaseEntity* physicsBlocker, bool unused,
									   float separationDuration);
