#pragma once
// The engine's view of an entity's collision shape.
struct Vector;
class IHandleEntity;

class ICollideable
{
public:
	virtual IHandleEntity* GetEntityHandle() = 0;
	virtual const Vector& OBBMins() const = 0;
	virtual const Vector& OBBMaxs() const = 0;

protected:
	~ICollideable() = default;
};
