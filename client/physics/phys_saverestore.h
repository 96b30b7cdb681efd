#pragma once
// What the client's physics save block must know of the objects it may have to make again after a
// load: the model or box collide each live object was made from. The creation helpers report to it.
class IPhysicsObject;
class PhysicsShape;
struct Vector;

class IPhysSaveRestoreManager
{
public:
	// Remembers the box a collide was built from; the first note of a collide stands.
	virtual void NoteBoxCollide(const Vector& mins, const Vector& maxs, PhysicsShape* collide) = 0;
	virtual void AssociateCollide(IPhysicsObject* object, PhysicsShape* collide) = 0;
	virtual void AssociateModelIndex(IPhysicsObject* object, int modelIndex) = 0;
	virtual void ForgetObject(IPhysicsObject* object) = 0;
	virtual void ForgetAllObjects() = 0;

protected:
	~IPhysSaveRestoreManager() = default;
};

extern IPhysSaveRestoreManager* g_pPhysSaveRestore;
