#pragma once
// A client ragdoll: the shared ragdoll record built in the client's physics
// world from a dying entity's model, two of its last poses and the killing
// blow, read back into the entity's bones every frame.
#include "brodel1/math/vector.h"
#include "shared/physics/ragdoll_shared.h"

class C_BaseEntity;
class PhysicsShape;
class IPhysicsObject;
struct Matrix3x4;
struct StudioHdr;
struct datadesc_t;

class IRagdoll
{
public:
	virtual ~IRagdoll() = default;
	// Writes each element's pose into boneSet and marks its bone simulated.
	virtual void SetupSimulatedBones(C_BaseEntity* entity, const Matrix3x4* bones, int boneCount,
									 bool* boneSimulated, Matrix3x4* boneSet) = 0;
	virtual Vector GetRootOrigin() = 0;
	virtual void GetLocalBounds(Vector& mins, Vector& maxs) const = 0;
	virtual int GetElementCount() const = 0;
	virtual IPhysicsObject* GetElementObject(int element) = 0;
	// Each element's collision model where it lies, in the collision wireframe colour.
	virtual void DrawCollisionWireframe() = 0;
	virtual void RefreshRagdollState(IPhysicsObject* physicsObject) = 0;
};

class CRagdoll final : public IRagdoll
{
public:
	CRagdoll() = default;
	~CRagdoll() override;
	CRagdoll(const CRagdoll&) = delete;
	CRagdoll& operator=(const CRagdoll&) = delete;

	void Build(C_BaseEntity* entity, const StudioHdr* modelHeader, const Vector& forceVector, int forceBone,
			   const Matrix3x4* bonesBefore, const Matrix3x4* bonesNow, float poseInterval);
	// Teleports every element to its bone's matrix in boneSet.
	void PlaceElements(const Matrix3x4* boneSet);
	// The radius of the model's render bounds, and the bounds cube it gives.
	void ComputeRadius(const C_BaseEntity* entity);

	void SetupSimulatedBones(C_BaseEntity* entity, const Matrix3x4* bones, int boneCount, bool* boneSimulated,
							 Matrix3x4* boneSet) override;
	Vector GetRootOrigin() override;
	void GetLocalBounds(Vector& mins, Vector& maxs) const override;
	int GetElementCount() const override { return m_ragdoll.listCount; }
	IPhysicsObject* GetElementObject(int element) override { return m_ragdoll.list[element].pObject; }
	void DrawCollisionWireframe() override;
	// Once per time stamp: sleeping ragdolls take exact bounds, moving ones the radius cube
	// (and mend joints the solver reports as pulled apart).
	void RefreshRagdollState(IPhysicsObject* physicsObject) override;

	// What a saved game keeps: the bone indices, the count, the group, then each element's
	// place in its parent, object, joint and parent.
	datadesc_t* GetDataDescMap();

	ragdollbody_t& Body() { return m_ragdoll; }
	const ragdollbody_t& Body() const { return m_ragdoll; }
	bool IsSleeping() const { return m_sleeping; }
	float BoundingRadius() const { return m_boundingRadius; }

private:
	ragdollbody_t m_ragdoll;
	Vector m_boundsMin;
	Vector m_boundsMax;
	Vector m_rootPosition;
	float m_boundingRadius = 0.0f;
	float m_refreshTime = -1.0f;
	bool m_sleeping = false;
};

// A ragdoll for entity, placed at bonesPlace (the entity's current bones); null, with
// "Bad ragdoll for %s", when its model's collision makes no element.
CRagdoll* NewRagdollFromBones(C_BaseEntity* entity, const StudioHdr* modelHeader, const Vector& forceVector,
							  int forceBone, const Matrix3x4* bonesBefore, const Matrix3x4* bonesNow,
							  const Matrix3x4* bonesPlace, float poseInterval);

// Makes a ragdoll read from a saved game whole again for entity; false, with every restored
// object let go, when the save gave no elements or indices that do not fit the elements or the
// entity's model.
bool RestoreRagdollBody(C_BaseEntity* entity, CRagdoll& ragdoll);

// A collision model at a placement in the collision wireframe colour (red 0, green 255, blue 255,
// alpha 0), for one frame: the host draws no wireframes, so its world box stands for it.
void DrawCollideWireframe(const PhysicsShape* collide, const Matrix3x4& placement);

// Ragdolls made this tick, which impact and blast effects leave alone.
void RecordNewRagdoll(const C_BaseEntity* entity);
bool IsRagdollNewThisTick(const C_BaseEntity* entity);
