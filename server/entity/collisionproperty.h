#pragma once
// The entity's collision shape as the engine's traces and spatial partition
// see it: solid type and flags, the box in collision space and the
// surrounding box in world space.
#include <cstdint>

#include "brodel1/math/vector.h"
#include "platform/engine/icollideable.h"
#include "server/entity/datadesc.h"

class CBaseEntity;

class CCollisionProperty : public ICollideable
{
public:
	DECLARE_SIMPLE_DATADESC();

	CCollisionProperty();
	~CCollisionProperty();
	CCollisionProperty(const CCollisionProperty&) = delete;
	CCollisionProperty& operator=(const CCollisionProperty&) = delete;

	void Init(CBaseEntity* owner);

	// ICollideable
	IHandleEntity* GetEntityHandle() override;
	const Vector& OBBMins() const override { return m_vecMins; }
	const Vector& OBBMaxs() const override { return m_vecMaxs; }

	CBaseEntity* GetOuter() const { return m_pOuter; }
	int GetSolid() const { return m_Solid; }
	int GetSolidFlags() const { return m_usSolidFlags; }
	bool IsSolidFlagSet(int flags) const { return (m_usSolidFlags & flags) != 0; }
	bool IsSolid() const { return m_Solid != 0 && !IsSolidFlagSet(0x4); }
	float BoundingRadius() const { return m_flRadius; }

	void SetSolid(int solid);
	void SetSolidFlags(int flags);
	void AddSolidFlags(int flags) { SetSolidFlags(m_usSolidFlags | flags); }
	void RemoveSolidFlags(int flags) { SetSolidFlags(m_usSolidFlags & ~flags); }
	void SetCollisionBounds(const Vector& mins, const Vector& maxs);

	const Vector& GetCollisionOrigin() const;
	const QAngle& GetCollisionAngles() const;
	void WorldToCollisionSpace(const Vector& in, Vector* out) const;
	void CollisionToWorldSpace(const Vector& in, Vector* out) const;
	const Vector& WorldSpaceCenter() const;

	void MarkSurroundingBoundsDirty();
	void MarkPartitionHandleDirty();
	void CreatePartitionHandle();
	void DestroyPartitionHandle();
	uint16_t GetPartitionHandle() const { return m_Partition; }

private:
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
