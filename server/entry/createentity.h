#pragma once
// Creating and spawning entities by class name.
class CBaseEntity;
struct EdictSlot;

// Creates by class name through the factory dictionary; with an edict index
// other than -1 the engine makes that edict first and the entity binds it.
CBaseEntity* CreateEntityByName(const char* className, int forceEdictIndex = -1);
// Spawns inside the engine cache's lock: 0, or -1 when the entity removed itself.
int DispatchSpawn(CBaseEntity* entity);
// The edict a creator pre-assigned for the entity being constructed (taken once).
EdictSlot* ConsumePendingEdict();
