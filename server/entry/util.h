#pragma once
// Server utilities the entity core needs: removal and entity lookup by index.
class CBaseEntity;
class IServerNetworkable;

// Marks the entity, runs its removal callback once and queues it for the
// entity list's next clean-up.
void UTIL_Remove(CBaseEntity* entity);
void UTIL_Remove(IServerNetworkable* networkable);
// Deletes at once, unless an immediate-deletion lock is held (then as UTIL_Remove).
void UTIL_RemoveImmediate(CBaseEntity* entity);
void UTIL_DisableRemoveImmediate();
void UTIL_EnableRemoveImmediate();

// The entity of an edict index above 0 whose edict is in use, else null.
CBaseEntity* UTIL_EntityByIndex(int index);
// The player entity of edict 1..maxClients, else null.
CBaseEntity* UTIL_PlayerByIndex(int index);
