#pragma once
// The engine's view of an entity's collision shape.
struct Vector;
struct QAngle;
struct Ray;
struct TraceResult;
struct model_t;
struct Matrix3x4;
class IHandleEntity;
class IClientUnknown;

class ICollideable
{
public:
	virtual IHandleEntity* GetEntityHandle() = 0;
	virtual const Vector& OBBMins() const = 0;
	virtual const Vector& OBBMaxs() const = 0;
	virtual void WorldSpaceTriggerBounds(Vector* worldMins, Vector* worldMaxs) const = 0;
	// False when the shape has no custom collision / no hit boxes.
	virtual bool TestCollision(const Ray& ray, unsigned int contentsMask, TraceResult& trace) = 0;
	virtual bool TestHitboxes(const Ray& ray, unsigned int contentsMask, TraceResult& trace) = 0;
	virtual int GetCollisionModelIndex() = 0;
	virtual const model_t* GetCollisionModel() = 0;
	virtual const Vector& GetCollisionOrigin() const = 0;
	virtual const QAngle& GetCollisionAngles() const = 0;
	virtual const Matrix3x4& CollisionToWorldTransform() const = 0;
	virtual int GetSolid() const = 0;
	virtual int GetSolidFlags() const = 0;
	virtual IClientUnknown* GetIClientUnknown() = 0;
	virtual int GetCollisionGroup() const = 0;
	virtual void WorldSpaceSurroundingBounds(Vector* worldMins, Vector* worldMaxs) = 0;
	virtual bool CanTouchTriggers() const = 0;
	// Null unless the shape is aligned with its root move parent.
	virtual const Matrix3x4* GetRootParentToWorldTransform() const = 0;

protected:
	~ICollideable() = default;
};
