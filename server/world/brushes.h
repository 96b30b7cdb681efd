#pragma once
// Small helpers shared by the brush entities.
#include "brodel1/math/vector.h"

class CBaseEntity;
class IPhysicsFluidController;

// The unit vector angles point along: (cos p cos y, cos p sin y, -sin p).
Vector AnglesToForward(const QAngle& angles);
// Gives the entity the model its "model" key names (a brush model "*N" from
// the map), precached; a missing or unknown name leaves it without one.
void UseOwnModel(CBaseEntity* entity);
// Brush solidity, and the model a brush entity moves.
void SetBrushModel(CBaseEntity* entity);
// A physics object that the brush drives; its collisions are switched off
// when the model holds nothing solid to players, NPCs or the world.
void CreateBrushPhysics(CBaseEntity* entity, bool asStatic);
// A movable water volume: a fluid controller on the brush's own physics object,
// its surface one unit below the brush's top. None without physics.
IPhysicsFluidController* CreateWaterBrushFluid(CBaseEntity* entity);
// Destroys the controller, if any, and forgets it.
void DestroyWaterBrushFluid(IPhysicsFluidController*& fluid);
