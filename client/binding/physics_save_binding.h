#pragma once
// The client's side of the shared physics save block: only client ragdolls save
// their objects; the owner of a field is the entity being written or read.
#include "client/entry/c_baseentity.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/physics.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/saverestoredata.h"
#include "shared/entity/isaverestore.h"
#include "shared/entity/saverestore_ops.h"
#include "shared/physics/physics_setup.h"

inline C_BaseEntity* PhysSaveCurrentEntity(CSaveLevelInfo* info)
{
	auto* data = static_cast<CSaveRestoreData*>(info);
	return data ? static_cast<C_BaseEntity*>(data->GetCurrentEntity()) : nullptr;
}
inline C_BaseEntity* PhysSaveOwnerOf(const SaveRestoreFieldInfo_t&, ISave* save)
{
	return PhysSaveCurrentEntity(save->GetGameSaveRestoreInfo());
}
inline C_BaseEntity* PhysRestoreOwnerOf(const SaveRestoreFieldInfo_t&, IRestore* restore)
{
	return PhysSaveCurrentEntity(restore->GetGameSaveRestoreInfo());
}
inline bool PhysSaveOwnerSavesPhysics(C_BaseEntity* entity) { return entity->IsClientRagdoll(); }
inline void PhysSaveOwnerNotRestored(C_BaseEntity*) {}
inline IPhysicsObject* PhysSaveWorldObject() { return g_PhysicsWorldObject; }
inline IPhysicsGameTrace* PhysSaveGameTrace() { return PhysGetGameTrace(); }
inline IModelInfo* PhysSaveModelInfo() { return modelinfo; }
// A saved model's index is the named model's.
inline int PhysSaveModelIndex(C_BaseEntity*, const char* modelName)
{
	return modelinfo ? modelinfo->GetModelIndex(modelName) : -1;
}
// A field of several objects comes back element by element from the engine's own records.
inline bool PhysSaveRestoresObjectArrays() { return true; }
// A client entity's pending fields are kept by handle, which stops resolving when it is deleted.
inline void PhysSaveListenForDeletions(void (*)(C_BaseEntity*)) {}
