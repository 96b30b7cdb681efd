/*
 * Passes reports about physics objects on to the shared save block's functions through one global,
 * stateless instance, which other code reaches by g_pPhysSaveRestore. A collide and a model index
 * go to two overloads of the same function, so the argument's type picks the record made.
 */
#include "client/physics/phys_saverestore.h"

#include "shared/physics/physics_saverestore.h"

namespace
{
// The bookkeeping itself is the save block's, which the server's library builds too.
class CPhysSaveRestoreManager final : public IPhysSaveRestoreManager
{
public:
	void NoteBoxCollide(const Vector& mins, const Vector& maxs, PhysicsShape* collide) override
	{
		PhysNoteBBox(mins, maxs, collide);
	}
	void AssociateCollide(IPhysicsObject* object, PhysicsShape* collide) override
	{
		PhysAssociateModel(object, collide);
	}
	void AssociateModelIndex(IPhysicsObject* object, int modelIndex) override
	{
		PhysAssociateModel(object, modelIndex);
	}
	void ForgetObject(IPhysicsObject* object) override { PhysForgetModel(object); }
	void ForgetAllObjects() override { PhysForgetAllModels(); }
};
CPhysSaveRestoreManager g_PhysSaveRestoreManager;
} // namespace

IPhysSaveRestoreManager* g_pPhysSaveRestore = &g_PhysSaveRestoreManager;
