#pragma once
// The engine's spatial partition: which entities lie where, kept in lists by
// kind so that traces and searches only look at what they ask for.
#include <cstdint>

#define QV_VERSION_SPATIAL_PARTITION "SpatialPartition001"

class IHandleEntity;
struct Ray;
struct Vector;

using PartitionHandle = uint16_t;
using PartitionListMask = int;
constexpr PartitionHandle SPATIAL_INVALID_HANDLE = 0xFFFF;

// List bits. Server lists are the low ones; the client files its entities in 0x80 and up.
enum : PartitionListMask
{
	SPATIAL_SERVER_SOLID_EDICTS = 0x1,
	SPATIAL_SERVER_TRIGGER_EDICTS = 0x2,
	SPATIAL_CLIENT_SOLID_EDICTS = 0x4,
	SPATIAL_CLIENT_RESPONSIVE_EDICTS = 0x8,
	SPATIAL_SERVER_NON_STATIC_EDICTS = 0x10,
	SPATIAL_CLIENT_STATIC_PROPS = 0x20,
	SPATIAL_SERVER_STATIC_PROPS = 0x40,
	SPATIAL_CLIENT_NON_STATIC_EDICTS = 0x80,
	SPATIAL_ALL_LISTS = 0xFF,
};

// What an enumerator answers for each element: go on or end the walk.
enum IterationReply
{
	ITERATION_CONTINUE = 0,
	ITERATION_STOP = 1,
};

class IPartitionEnumerator
{
public:
	virtual IterationReply EnumElement(IHandleEntity* handleEntity) = 0;

protected:
	~IPartitionEnumerator() = default;
};

// Called before every query is answered, so that lazily moved elements can be
// brought up to date first.
class IPartitionQueryCallback
{
public:
	virtual void OnPartitionQuery() = 0;

protected:
	~IPartitionQueryCallback() = default;
};

class ISpatialPartition
{
public:
	// A handle starts in no list, with no extent; SPATIAL_INVALID_HANDLE when the partition is full.
	virtual PartitionHandle CreateHandle(IHandleEntity* handleEntity) = 0;
	virtual void DestroyHandle(PartitionHandle handle) = 0;

	virtual void Insert(PartitionListMask listMask, PartitionHandle handle) = 0;
	virtual void Remove(PartitionListMask listMask, PartitionHandle handle) = 0;
	virtual void RemoveAndInsert(PartitionListMask removeMask, PartitionListMask insertMask,
								 PartitionHandle handle) = 0;
	// Out of every list.
	virtual void Remove(PartitionHandle handle) = 0;

	// The element's world bounds changed.
	virtual void ElementMoved(PartitionHandle handle, const Vector& mins, const Vector& maxs) = 0;

	// A hidden element is skipped by every query. Hide answers the state that
	// Unhide takes back, so hides nest.
	virtual int HideElement(PartitionHandle handle) = 0;
	virtual void UnhideElement(PartitionHandle handle, int savedState) = 0;

	virtual void InstallQueryCallback(IPartitionQueryCallback* callback) = 0;
	virtual void RemoveQueryCallback(IPartitionQueryCallback* callback) = 0;

	// Suppressed lists answer no queries until released.
	virtual void SuppressLists(PartitionListMask listMask, bool suppress) = 0;
	virtual PartitionListMask GetSuppressedLists() = 0;

	// Each walk visits every element of the lists in listMask whose bounds touch
	// the shape, once, until the enumerator stops it. A coarse test may also
	// report elements that merely lie near the shape.
	virtual void EnumerateElementsInBox(PartitionListMask listMask, const Vector& mins, const Vector& maxs,
										bool coarseTest, IPartitionEnumerator* enumerator) = 0;
	virtual void EnumerateElementsInSphere(PartitionListMask listMask, const Vector& origin, float radius,
										   bool coarseTest, IPartitionEnumerator* enumerator) = 0;
	virtual void EnumerateElementsAlongRay(PartitionListMask listMask, const Ray& ray, bool coarseTest,
										   IPartitionEnumerator* enumerator) = 0;
	virtual void EnumerateElementsAtPoint(PartitionListMask listMask, const Vector& point, bool coarseTest,
										  IPartitionEnumerator* enumerator) = 0;

	// Debug drawing of the partition's elements for a number of seconds: all of
	// them, those in the leaves of a player's box, in a box, in a sphere.
	virtual void RenderAllObjectsInTree(float time) = 0;
	virtual void RenderObjectsInPlayerLeafs(const Vector& mins, const Vector& maxs, float time) = 0;
	virtual void RenderObjectsInBox(const Vector& mins, const Vector& maxs, float time) = 0;
	virtual void RenderObjectsInSphere(const Vector& centre, float radius, float time) = 0;

protected:
	~ISpatialPartition() = default;
};
