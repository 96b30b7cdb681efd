#pragma once
// Physics pointers in data-description tables: a field holding physics items
// is saved through the block "Physics" instead of as an address.
#include "shared/entity/datadesc.h"

class ISaveRestoreOps;

// The operations of a field of physics items of one kind (PhysInterfaceId_t).
ISaveRestoreOps* GetPhysObjSaveRestoreOps(int type);

#define DATA_PHYSPTR(name) DATA_CUSTOM_FIELD(name, GetPhysObjSaveRestoreOps(1))
