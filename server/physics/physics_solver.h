#pragma once
// Short-lived solvers that let a mover pass a physics object blocking it: for
// a while the two do not collide and the object is debris, then all is undone.
class CBaseEntity;

// The solver entity, or null when the two already pass through each other.
// The flag is accepted for the callers' sake and not used.
CBaseEntity* CreatePhysicsEntitySolver(CBaseEntity* movingEntity, CBaseEntity* physicsBlocker, bool unused,
									   float separationDuration);
