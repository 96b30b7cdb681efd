// Save and restore of physics objects: the models they were made from, and the
// save block "Physics".
#include <map>

#include "platform/engine/ivphysics.h"
#include "server/entity/saverestore_blockset.h"
#include "server/physics/physics_hook.h"
#include "server/physics/physics_solids.h"

namespace
{
// Remembers which model each physics object was made from, either a model index or a collision
// shape, and the box that belongs to a shape. The free functions at the end pass their arguments
// on to one handler object, which holds all of this in three maps.
struct BoxRecord
{
	Vector mins, maxs;
};

class CPhysSaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char* GetBlockName() override { return "Physics"; }

	void NoteBBox(const Vector& mins, const Vector& maxs, CPhysCollide* collide)
	{
		// The first box noted for a shape stays; later ones and a null shape are ignored.
		if (collide && m_boxes.find(collide) == m_boxes.end())
			m_boxes[collide] = {mins, maxs};
	}
	void AssociateModel(IPhysicsObject* object, CPhysCollide* collide) { m_customModels[object] = collide; }
	void AssociateModel(IPhysicsObject* object, int modelIndex) { m_modelIndices[object] = modelIndex; }
	void ForgetModel(IPhysicsObject* object)
	{
		// erase returns how many entries it removed, so the custom models are searched only when
		// the object had no model index. The shape's box stays, since other objects may use the
		// same shape.
		if (!m_modelIndices.erase(object))
			m_customModels.erase(object);
	}
	void ForgetAllModels()
	{
		m_modelIndices.clear();
		m_customModels.clear();
		m_boxes.clear();
	}

private:
	// The keys are plain addresses that are compared and not followed, and the maps own nothing
	// they point to.
	std::map<IPhysicsObject*, int> m_modelIndices;
	std::map<IPhysicsObject*, CPhysCollide*> m_customModels;
	std::map<CPhysCollide*, BoxRecord> m_boxes;
};
CPhysSaveRestoreBlockHandler g_PhysSaveRestoreBlockHandler;
} // namespace

ISaveRestoreBlockHandler* GetPhysSaveRestoreBlockHandler() { return &g_PhysSaveRestoreBlockHandler; }

void PhysNoteBBox(const Vector& mins, const Vector& maxs, CPhysCollide* collide)
{
	g_PhysSaveRestoreBlockHandler.NoteBBox(mins, maxs, collide);
}
void PhysAssociateModel(IPhysicsObject* object, CPhysCollide* collide)
{
	g_PhysSaveRestoreBlockHandler.AssociateModel(object, collide);
}
void PhysAssociateModel(IPhysicsObject* object, int modelIndex)
{
	g_PhysSaveRestoreBlockHandler.AssociateModel(object, modelIndex);
}
void PhysForgetModel(IPhysicsObject* object) { g_PhysSaveRestoreBlockHandler.ForgetModel(object); }
void PhysForgetAllModels() { g_PhysSaveRestoreBlockHandler.ForgetAllModels(); }
