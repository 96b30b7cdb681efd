/*
 * Declares three interfaces unrelated by inheritance, each with its own version string, so a
 * pointer to one does not convert to another. Callers can read counts and surface names but cannot
 * delete the objects.
 */
#pragma once
// The physics engine's interfaces, reached through the physics factory.
#define VPHYSICS_INTERFACE_VERSION "VPhysics030"
#define VPHYSICS_COLLISION_INTERFACE_VERSION "VPhysicsCollision007"
#define VPHYSICS_SURFACEPROPS_INTERFACE_VERSION "VPhysicsSurfaceProps001"

class IPhysics
{
public:
	virtual int GetActiveEnvironmentCount() const = 0;

protected:
	~IPhysics() = default;
};

class IPhysicsCollision
{
public:
	virtual int CollideCount() const = 0;

protected:
	~IPhysicsCollision() = default;
};

class IPhysicsSurfaceProps
{
public:
	virtual int SurfacePropCount() const = 0;
	virtual const char* GetPropName(int surfaceDataIndex) const = 0;

protected:
	~IPhysicsSurfaceProps() = default;
};
