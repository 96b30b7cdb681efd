#pragma once
// Physics pointers in data-description tables: a field holding physics items
// is saved through the block "Physics" instead of as an address, and the
// objects are made again from the model, box or sphere they were made from.
#include "brodel1/math/vector.h"
#include "shared/entity/datadesc.h"

class PhysicsShape;
class IPhysicsObject;
class ISaveRestoreBlockHandler;
class ISaveRestoreOps;

// The operations of a field of physics items of one kind (PhysInterfaceId_t).
ISaveRestoreOps* GetPhysObjSaveRestoreOps(int type);

// The debug names of the kinds by type id, for a reader of memory; the id past the last kind has none.
extern const char* const g_PhysInterfaceIdNames[10];

#define DATA_PHYSPTR(name) DATA_CUSTOM_FIELD(name, GetPhysObjSaveRestoreOps(1))

// The block "Physics" of a saved game.
ISaveRestoreBlockHandler* GetPhysSaveRestoreBlockHandler();

// Save and restore bookkeeping of the models objects were made from.
class IPhysSaveRestoreManager
{
public:
	// The box a custom collision model was made from; the first note of a model holds.
	virtual void NoteBBox(const Vector& mins, const Vector& maxs, PhysicsShape* collide) = 0;
	virtual void AssociateModel(IPhysicsObject* object, PhysicsShape* collide) = 0;
	virtual void AssociateModel(IPhysicsObject* object, int modelIndex) = 0;
	virtual void ForgetModel(IPhysicsObject* object) = 0;
	virtual void ForgetAllModels() = 0;

protected:
	~IPhysSaveRestoreManager() = default;
};
extern IPhysSaveRestoreManager* g_pPhysSaveRestoreManager;
