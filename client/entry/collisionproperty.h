#pragma once
// A client entity's collision shape: solid type and flags, the local box, the
// boxes in the world (the oriented box's bounds, the trigger bounds and the
// cached surrounding box), conversions between world, collision and
// normalised box space, and the entity's entry in the engine's spatial
// partition, refreshed lazily just before the partition answers a query.
//
// The engine's collideable face names its slots as the engine does:
// GetEntityHandle (the owner), OBBMins, OBBMaxs, WorldSpaceTriggerBounds,
// TestCollision, TestHitboxes, GetCollisionModelIndex, GetCollisionModel,
// GetCollisionOrigin, GetCollisionAngles, CollisionToWorldTransform, GetSolid,
// GetSolidFlags, GetIClientUnknown, GetCollisionGroup,
// WorldSpaceSurroundingBounds, CanTouchTriggers, GetRootParentToWorldTransform;
// the change notice does nothing on the client and GetPredictionDescMap gives
// what prediction compares.
#include <cstdint>

#include "brodel1/math/vector.h"
#include "platform/engine/icollideable.h"
#include "shared/entity/collideable_face.h"

class C_BaseEntity;
struct datadesc_t;

// The owner's entity flags of the collision property (0x4000 surrounding box stale, 0x8000
// partition entry queued, 0x10000 set with 0x4000, 0x40000 keep the entry current when not solid).
#include "shared/entity/entity_consts.h"

class CCollisionProperty final : public ICollideable
{
public:
	CCollisionProperty() = default;
	~CCollisionProperty();
	CCollisionProperty(const CCollisionProperty&) = delete;
	CCollisionProperty& operator=(const CCollisionProperty&) = delete;

	// The owner; every box, the radius, bloat, flags, solid type, kind and specified box zero.
	void Init(C_BaseEntity* owner);

	// --- the engine's collideable face ---
	QV_COLLIDEABLE_FACE
	IClientUnknown* GetIClientUnknown() override;
	void NotifyChanged() {}
	static datadesc_t* GetPredictionDescMap();

	// --- setters ---
	void SetCollisionBounds(const Vector& mins, const Vector& maxs);
	void SetSolid(int solid);
	void SetSolidFlags(int flags);
	void AddSolidFlags(int flags) { SetSolidFlags(m_usSolidFlags | flags); }
	void RemoveSolidFlags(int flags) { SetSolidFlags(m_usSolidFlags & ~flags); }
	void UseTriggerBounds(bool enable, float bloat = 0.0f);
	void SetSurroundingBoundsType(SurroundKind kind, const Vector* mins = nullptr,
								  const Vector* maxs = nullptr);
	// The received values of "DT_CollisionProperty" whose change marks the surrounding box.
	void ReceiveSurroundType(int kind);
	void ReceiveTriggerBloat(float bloat);
	void ReceiveSpecifiedSurroundingMins(const Vector& mins);
	void ReceiveSpecifiedSurroundingMaxs(const Vector& maxs);

	bool IsSolid() const { return m_Solid != 0 && !(m_usSolidFlags & SOLIDF_NOT_SOLID); }
	float BoundingRadius() const { return m_flBoundingRadius; }
	int GetSurroundType() const { return m_nSurroundType; }
	float GetTriggerBloat() const { return m_flTriggerBloat; }

	// World bounds of a local box.
	void ComputeWorldSpaceBounds(const Vector& mins, const Vector& maxs, Vector* worldMins, Vector* worldMaxs) const;

	// --- conversions ---
	Vector LocalToWorldPoint(const Vector& local) const;
	Vector WorldToLocalPoint(const Vector& world) const;
	Vector WorldToLocalDirection(const Vector& world) const;
	Vector NormalizedToLocal(const Vector& normalized) const;
	Vector NormalizedToWorldSpace(const Vector& normalized) const;
	Vector LocalToNormalized(const Vector& local) const;
	Vector WorldToNormalized(const Vector& world) const;
	Vector RandomPointInBounds(const Vector& normalizedMins, const Vector& normalizedMaxs) const;
	bool ContainsWorldPoint(const Vector& world) const;
	Vector NearestPointOnBox(const Vector& world) const;
	float DistanceFromPoint(const Vector& world) const;
	float SupportDistance(const Vector& direction) const;

	// --- the spatial partition ---
	void AcquirePartitionEntry();
	void ReleasePartitionEntry();
	void RefreshPartitionEntry();
	void QueuePartitionRefresh();
	void MarkSurroundingBoundsDirty();
	bool PhysicsInvalidatesSurroundingBox() const;
	// Whether turning the owner changes the surrounding box: a box from the hitboxes or the
	// game code always may; the trigger-bound kinds when the collision box turns with the
	// owner; a specified or rotation-expanded box never.
	bool DoesRotationInvalidateSurroundingBox() const;

	C_BaseEntity* m_pOwnerEntity = nullptr;
	Vector m_vecMins;
	Vector m_vecMaxs;
	int32_t m_Solid = 0;
	uint16_t m_usSolidFlags = 0;
	uint16_t m_hPartitionHandle = 0xFFFF;
	uint8_t m_nSurroundType = 0;
	float m_flBoundingRadius = 0.0f;
	float m_flTriggerBloat = 0.0f;
	Vector m_vecSpecifiedSurroundingMins;
	Vector m_vecSpecifiedSurroundingMaxs;
	Vector m_vecCachedSurroundMins;
	Vector m_vecCachedSurroundMaxs;

private:
	void BuildSurroundingBox(Vector* worldMins, Vector* worldMaxs);
	void PhysicsSurroundingBox(Vector* worldMins, Vector* worldMaxs);
	void RotationExpandedBox(Vector* worldMins, Vector* worldMaxs) const;
	bool Rotatable() const;
};
