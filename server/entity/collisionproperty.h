#pragma once
// The entity's collision shape as the engine's traces and spatial partition
// see it: solid type and flags, the box in collision space and the
// surrounding box in world space.
#include <cstdint>

#include "brodel1/math/vector.h"
#include "platform/engine/icollideable.h"
#include "shared/entity/collideable_face.h"
#include "shared/entity/datadesc.h"

class CBaseEntity;
class IPhysicsObject;

class CCollisionProperty : public ICollideable
{
	friend struct SendTableInit_DT_CollisionProperty;

public:
	DATA_DECLARE_PLAIN();

	CCollisionProperty();
	~CCollisionProperty();
	CCollisionProperty(const CCollisionProperty&) = delete;
	CCollisionProperty& operator=(const CCollisionProperty&) = delete;

	void Init(CBaseEntity* owner);

	// ICollideable
	QV_COLLIDEABLE_FACE
	IClientUnknown* GetIClientUnknown() override { return nullptr; }
	// Empty here: the owner's embedded field overrides it to mark the owner.
	virtual void NetworkStateChanged();
	// Stores a sent field and marks the owner only when it changes.
	template <class T, class U> void NetworkSet(T& field, const U& value)
	{
		const T stored(value);
		if (field != stored)
		{
			field = stored;
			NetworkStateChanged();
		}
	}
	virtual datadesc_t* GetPredDescMap();
	virtual datadesc_t* GetDataDescMap();

	CBaseEntity* GetOuter() const { return m_pOuter; }
	bool IsSolidFlagSet(int flags) const { return (m_usSolidFlags & flags) != 0; }
	bool IsSolid() const { return m_Solid != 0 && !IsSolidFlagSet(0x4); }
	float BoundingRadius() const { return m_flRadius; }
	float GetTriggerBloat() const { return m_flTriggerBloat; }
	int GetSurroundType() const { return m_nSurroundType; }

	void SetSolid(int solid);
	void SetSolidFlags(int flags);
	void AddSolidFlags(int flags) { SetSolidFlags(m_usSolidFlags | flags); }
	void RemoveSolidFlags(int flags) { SetSolidFlags(m_usSolidFlags & ~flags); }
	void ClearSolidFlags() { SetSolidFlags(0); }
	void SetCollisionBounds(const Vector& mins, const Vector& maxs);
	void UseTriggerBounds(bool enable, float bloat = 0.0f);
	void SetSurroundingBoundsType(SurroundKind kind, const Vector* mins = nullptr,
								  const Vector* maxs = nullptr);

	// Conversions between world space, collision space and normalised box coordinates.
	void WorldToCollisionSpace(const Vector& in, Vector* out) const;
	void CollisionToWorldSpace(const Vector& in, Vector* out) const;
	void WorldDirectionToCollisionSpace(const Vector& in, Vector* out) const;
	void NormalizedToCollisionSpace(const Vector& in, Vector* out) const;
	void NormalizedToWorldSpace(const Vector& in, Vector* out) const;
	void CollisionToNormalizedSpace(const Vector& in, Vector* out) const;
	void WorldToNormalizedSpace(const Vector& in, Vector* out) const;
	void RandomPointInBounds(const Vector& normalizedMins, const Vector& normalizedMaxs, Vector* out) const;
	bool IsPointInBounds(const Vector& worldPoint) const;
	void CalcNearestPoint(const Vector& worldPoint, Vector* out) const;
	float CalcDistanceFromPoint(const Vector& worldPoint) const;
	float ComputeSupportMap(const Vector& worldDirection) const;
	// Both answer an entry of a static ring: copy what you keep.
	const Vector& CollisionSpaceCenter() const;
	const Vector& WorldSpaceCenter() const;
	void ComputeWorldSpaceBounds(const Vector& mins, const Vector& maxs, Vector* worldMins, Vector* worldMaxs) const;
	void WorldSpaceAABB(Vector* worldMins, Vector* worldMaxs) const;

	// Spatial-partition upkeep: changes only mark the entity; the next query refreshes it.
	void MarkSurroundingBoundsDirty();
	void MarkPartitionHandleDirty();
	void CreatePartitionHandle();
	void DestroyPartitionHandle();
	uint16_t GetPartitionHandle() const { return m_Partition; }
	void UpdateServerPartitionMask();
	void UpdatePartition();
	bool SurroundingBoundsFollowPhysics() const;
	bool RotationChangesSurroundingBox() const;
	void CheckForUntouch();

private:
	bool IsSolidForPartition() const;
	void ComputeSurroundingBox(Vector* worldMins, Vector* worldMaxs);
	void ComputeVPhysicsSurroundingBox(Vector* worldMins, Vector* worldMaxs);
	void ComputeHitboxSurroundingBox(Vector* worldMins, Vector* worldMaxs);
	void ComputeRotationExpandedBounds(Vector* worldMins, Vector* worldMaxs);

	CBaseEntity* m_pOuter = nullptr;
	Vector m_vecMins;
	Vector m_vecMaxs;
	int m_Solid = 0;
	uint16_t m_usSolidFlags = 0;
	uint16_t m_Partition = 0xFFFF;
	uint8_t m_nSurroundType = 0;
	float m_flRadius = 0.0f;
	float m_flTriggerBloat = 0.0f;
	Vector m_vecSpecifiedSurroundingMins;
	Vector m_vecSpecifiedSurroundingMaxs;
	Vector m_vecSurroundingMins;
	Vector m_vecSurroundingMaxs;
};

// The next of the ring of 128 vectors that centres are answered in, shared by every entity that
// answers one: a caller may hold a few at once.
Vector& NextTemporaryVector();
