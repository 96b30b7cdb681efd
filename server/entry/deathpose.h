#pragma once
// The pose a body falls into: away from the killing force, with a frame that
// depends on where it was hit.
struct Vector;
class CBaseEntity;
class CBaseAnimating;

// The death activity for a force on the entity: the side, back or front it falls toward; -1 without an entity.
int DeathPoseFromForce(CBaseEntity* entity, const Vector& force);
// The death activity and the frame of it for the hit group; activity -1 and frame 0 without model data.
void SelectDeathPose(CBaseAnimating* entity, const Vector& force, int hitGroup, int* activity, int* frame);
