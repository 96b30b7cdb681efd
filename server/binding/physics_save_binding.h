#pragma once
// The server's side of the shared physics save block: every entity may save its
// physics; one that does not makes its objects anew after a load.
#include "platform/engine/modelinfo.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/physics/physics_hook.h"
#include "server/physics/physics_solids.h"
#include "shared/entity/saverestore_ops.h"

inline CBaseEntity* PhysSaveOwnerOf(const SaveRestoreFieldInfo_t& info, ISave*)
{
	return static_cast<CBaseEntity*>(info.pOwner);
}
inline CBaseEntity* PhysRestoreOwnerOf(const SaveRestoreFieldInfo_t& info, IRestore*)
{
	return static_cast<CBaseEntity*>(info.pOwner);
}
inline bool PhysSaveOwnerSavesPhysics(CBaseEntity* entity) { return entity->ShouldSavePhysics(); }
inline void PhysSaveOwnerNotRestored(CBaseEntity* entity) { entity->CreateVPhysics(); }
inline IPhysicsObject* PhysSaveWorldObject() { return g_PhysWorldObject; }
inline IPhysicsGameTrace* PhysSaveGameTrace() { return PhysGetGameTrace(); }
inline IModelInfo* PhysSaveModelInfo() { return modelinfo; }
// A saved model's index: the entity's own when it has a model, else the named one's.
inline int PhysSaveModelIndex(CBaseEntity* entity, const char* modelName)
{
	if (entity->GetModelIndex() > 0 || !modelinfo)
		return entity->GetModelIndex();
	return modelinfo->GetModelIndex(modelName);
}
// A field of several objects is not made again from models: the owner makes it anew.
inline bool PhysSaveRestoresObjectArrays() { return false; }
// While a restore runs the physics block hears of each entity deleted; null stops it hearing.
inline void PhysSaveListenForDeletions(void (*onDeleted)(CBaseEntity*))
{
	struct DeletionListener final : IEntityListener
	{
		void OnEntityDeleted(CBaseEntity* entity) override
		{
			if (callback)
				callback(entity);
		}
		void (*callback)(CBaseEntity*) = nullptr;
	};
	static DeletionListener listener;
	gEntList.RemoveListenerEntity(&listener);
	listener.callback = onDeleted;
	if (onDeleted)
		gEntList.AddListenerEntity(&listener);
}
