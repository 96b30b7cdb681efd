#include "client/entry/collisionproperty.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "brodel1/math/mathlib.h"
#include "client/animation/c_baseanimating.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/c_descfield.h"
#include "client/physics/physics.h"
#include "client/view/cliententitylist.h"
#include "client/view/clientleafsystem.h"
#include "client/view/clientshadowmgr.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "platform/engine/spatial_partition.h"
#include "shared/entry/gamesystem.h"

namespace
{
constexpr int kSolidNone = 0;
constexpr int kSolidBBox = 2;
constexpr int kSolidVPhysics = 6;
constexpr int kSolidPoint = 5;
constexpr int kSolidBsp = 1;
constexpr int kMoveTypeVPhysics = 6;
constexpr int kCollisionGroupDebris = 1;

Matrix3x4 IdentityAt(const Vector& origin)
{
	Matrix3x4 m;
	AnglesToMatrixWithPosition(QAngle(0, 0, 0), origin, m);
	return m;
}

C_BaseEntity* RootMoveParent(C_BaseEntity* entity)
{
	C_BaseEntity* root = entity;
	while (C_BaseEntity* parent = root->GetMoveParent())
		root = parent;
	return root;
}

// The queue of entities whose partition entries need a refresh.
class CDirtySpatialPartitionEntityList final : public CAutoGameSystem, public IPartitionQueryCallback
{
public:
	bool Init() override
	{
		if (partition)
			partition->InstallQueryCallback(this);
		return true;
	}
	void Shutdown() override
	{
		if (partition)
			partition->RemoveQueryCallback(this);
	}
	void LevelShutdownPostEntity() override { m_DirtyEntities.clear(); }
	void OnPartitionQuery() override
	{
		if (!C_BaseEntity::IsAbsQueriesValid())
			return;
		Flush();
	}
	void Flush()
	{
		while (!m_DirtyEntities.empty())
		{
			const CHandleBase handle = m_DirtyEntities.back();
			m_DirtyEntities.pop_back();
			if (C_BaseEntity* entity = ClientEntityList().GetBaseEntityFromHandle(handle))
				entity->CollisionProp()->RefreshPartitionEntry();
		}
	}
	std::vector<CHandleBase> m_DirtyEntities;
};
CDirtySpatialPartitionEntityList g_DirtyPartitionList;
} // namespace

void DirtySpatialPartitionList_Add(C_BaseEntity* entity) { g_DirtyPartitionList.m_DirtyEntities.push_back(entity->GetRefEHandle()); }
void DirtySpatialPartitionList_Flush() { g_DirtyPartitionList.Flush(); }

CCollisionProperty::~CCollisionProperty() { ReleasePartitionEntry(); }

void CCollisionProperty::Init(C_BaseEntity* owner)
{
	m_pOwnerEntity = owner;
	m_vecMins = m_vecMaxs = Vector();
	m_flBoundingRadius = 0.0f;
	m_flTriggerBloat = 0.0f;
	m_usSolidFlags = 0;
	m_Solid = 0;
	m_nSurroundType = 0;
	m_vecSpecifiedSurroundingMins = m_vecSpecifiedSurroundingMaxs = Vector();
	m_vecCachedSurroundMins = m_vecCachedSurroundMaxs = Vector();
}

// --- the engine's face ---

IHandleEntity* CCollisionProperty::GetEntityHandle() { return m_pOwnerEntity; }
IClientUnknown* CCollisionProperty::GetIClientUnknown() { return m_pOwnerEntity; }
int CCollisionProperty::GetCollisionModelIndex() { return m_pOwnerEntity->GetModelIndex(); }
const model_t* CCollisionProperty::GetCollisionModel() { return m_pOwnerEntity->GetModel(); }
const Vector& CCollisionProperty::GetCollisionOrigin() const { return m_pOwnerEntity->GetAbsOrigin(); }
int CCollisionProperty::GetCollisionGroup() const { return m_pOwnerEntity->GetCollisionGroup(); }

bool CCollisionProperty::TestCollision(const Ray& ray, unsigned int contentsMask, TraceResult& trace)
{
	return m_pOwnerEntity->TestCollision(ray, contentsMask, trace);
}

bool CCollisionProperty::TestHitboxes(const Ray& ray, unsigned int contentsMask, TraceResult& trace)
{
	return m_pOwnerEntity->TestHitboxes(ray, contentsMask, trace);
}

const QAngle& CCollisionProperty::GetCollisionAngles() const
{
	static const QAngle zero(0, 0, 0);
	if ((m_usSolidFlags & SOLIDF_FORCE_WORLD_ALIGNED) || m_Solid == kSolidNone || m_Solid == kSolidBBox)
		return zero;
	return m_pOwnerEntity->GetAbsAngles();
}

const Matrix3x4& CCollisionProperty::CollisionToWorldTransform() const
{
	// A ring of four: each call overwrites the oldest.
	static Matrix3x4 s_ring[4];
	static int s_next = 0;
	if ((m_usSolidFlags & SOLIDF_FORCE_WORLD_ALIGNED) || m_Solid == kSolidNone || m_Solid == kSolidBBox)
	{
		Matrix3x4& m = s_ring[s_next];
		s_next = (s_next + 1) & 3;
		m = IdentityAt(GetCollisionOrigin());
		return m;
	}
	return m_pOwnerEntity->EntityToWorldTransform();
}

const Matrix3x4* CCollisionProperty::GetRootParentToWorldTransform() const
{
	if (!(m_usSolidFlags & SOLIDF_ROOT_PARENT_ALIGNED))
		return nullptr;
	return &RootMoveParent(m_pOwnerEntity)->CollisionProp()->CollisionToWorldTransform();
}

bool CCollisionProperty::CanTouchTriggers() const
{
	return !(m_usSolidFlags & SOLIDF_TRIGGER) && GetCollisionGroup() != kCollisionGroupDebris;
}

datadesc_t* CCollisionProperty::GetPredictionDescMap()
{
	_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") static fielddesc_t fields[] = {
		DESC_FIELD(CCollisionProperty, FIELD_VECTOR, m_vecMins, FDESC_NETWORKED),
		DESC_FIELD(CCollisionProperty, FIELD_VECTOR, m_vecMaxs, FDESC_NETWORKED),
		DESC_FIELD(CCollisionProperty, FIELD_INTEGER, m_Solid, FDESC_NETWORKED),
		DESC_FIELD(CCollisionProperty, FIELD_SHORT, m_usSolidFlags, FDESC_NETWORKED),
		DESC_FIELD(CCollisionProperty, FIELD_FLOAT, m_flTriggerBloat, FDESC_NETWORKED),
	};
	_Pragma("GCC diagnostic pop")
	static datadesc_t map{fields, static_cast<int32_t>(sizeof(fields) / sizeof(fields[0])), "CCollisionProperty",
						  nullptr, 0, 0, 0};
	return &map;
}

// --- boxes ---

bool CCollisionProperty::Rotatable() const
{
	return !(m_usSolidFlags & SOLIDF_FORCE_WORLD_ALIGNED) && m_Solid != kSolidNone && m_Solid != kSolidBBox;
}

bool CCollisionProperty::IsRotated() const
{
	if (!Rotatable())
		return false;
	const QAngle& angles = m_pOwnerEntity->GetAbsAngles();
	return angles.x != 0.0f || angles.y != 0.0f || angles.z != 0.0f;
}

void CCollisionProperty::ComputeWorldSpaceBounds(const Vector& mins, const Vector& maxs, Vector* worldMins,
												 Vector* worldMaxs) const
{
	if (const Matrix3x4* root = GetRootParentToWorldTransform())
	{
		Matrix3x4 m = *root;
		const Vector& origin = GetCollisionOrigin();
		for (int row = 0; row < 3; ++row)
			m[row][3] = origin[row];
		TransformBoundingBox(m, mins, maxs, *worldMins, *worldMaxs);
		return;
	}
	if (IsRotated())
	{
		TransformBoundingBox(CollisionToWorldTransform(), mins, maxs, *worldMins, *worldMaxs);
		return;
	}
	const Vector& origin = GetCollisionOrigin();
	*worldMins = mins + origin;
	*worldMaxs = maxs + origin;
}

void CCollisionProperty::WorldSpaceTriggerBounds(Vector* worldMins, Vector* worldMaxs) const
{
	ComputeWorldSpaceBounds(m_vecMins, m_vecMaxs, worldMins, worldMaxs);
	if (!(m_usSolidFlags & SOLIDF_USE_TRIGGER_BOUNDS))
		return;
	worldMins->x -= m_flTriggerBloat;
	worldMins->y -= m_flTriggerBloat;
	worldMaxs->x += m_flTriggerBloat;
	worldMaxs->y += m_flTriggerBloat;
	worldMaxs->z += m_flTriggerBloat * 0.5f;
}

void CCollisionProperty::WorldSpaceSurroundingBounds(Vector* worldMins, Vector* worldMaxs)
{
	const Vector& origin = GetCollisionOrigin();
	if (m_pOwnerEntity->IsEFlagSet(EFLAG_DIRTY_SURROUNDING_COLLISION_BOUNDS))
	{
		m_pOwnerEntity->RemoveEFlags(EFLAG_DIRTY_SURROUNDING_COLLISION_BOUNDS);
		BuildSurroundingBox(worldMins, worldMaxs);
		m_vecCachedSurroundMins = *worldMins - origin;
		m_vecCachedSurroundMaxs = *worldMaxs - origin;
		return;
	}
	// Moving needs no rebuild: the box is kept relative to the origin.
	*worldMins = m_vecCachedSurroundMins + origin;
	*worldMaxs = m_vecCachedSurroundMaxs + origin;
}

void CCollisionProperty::PhysicsSurroundingBox(Vector* worldMins, Vector* worldMaxs)
{
	const Vector& origin = GetCollisionOrigin();
	IPhysicsObject* physics = m_pOwnerEntity->VPhysicsGetObject();
	if (physics && physics->GetCollide() && g_PhysicsCollision)
		g_PhysicsCollision->CollideGetAABB(worldMins, worldMaxs, physics->GetCollide(), origin, GetCollisionAngles());
	else if (physics && physics->GetSphereRadius() != 0.0f)
	{
		const float r = physics->GetSphereRadius();
		*worldMins = origin - Vector(r, r, r);
		*worldMaxs = origin + Vector(r, r, r);
	}
	else
	{
		*worldMins = *worldMaxs = origin;
	}
	if (m_usSolidFlags & SOLIDF_USE_TRIGGER_BOUNDS)
	{
		Vector triggerMins, triggerMaxs;
		WorldSpaceTriggerBounds(&triggerMins, &triggerMaxs);
		for (int axis = 0; axis < 3; ++axis)
		{
			(*worldMins)[axis] = std::min((*worldMins)[axis], triggerMins[axis]);
			(*worldMaxs)[axis] = std::max((*worldMaxs)[axis], triggerMaxs[axis]);
		}
	}
}

void CCollisionProperty::RotationExpandedBox(Vector* worldMins, Vector* worldMaxs) const
{
	Vector mins = m_vecMins, maxs = m_vecMaxs;
	if (Rotatable())
		for (int axis = 0; axis < 3; ++axis)
		{
			const float m = std::max(std::fabs(m_vecMins[axis]), std::fabs(m_vecMaxs[axis]));
			mins[axis] = -m;
			maxs[axis] = m;
		}
	const Vector& origin = GetCollisionOrigin();
	*worldMins = mins + origin;
	*worldMaxs = maxs + origin;
}

void CCollisionProperty::BuildSurroundingBox(Vector* worldMins, Vector* worldMaxs)
{
	if (m_Solid == kSolidPoint && m_nSurroundType != SURROUND_GAME_CODE)
	{
		*worldMins = *worldMaxs = GetCollisionOrigin();
		return;
	}
	switch (m_nSurroundType)
	{
	case SURROUND_OBB:
	{
		IPhysicsObject* physics = m_pOwnerEntity->VPhysicsGetObject();
		if (m_Solid == kSolidVPhysics && m_pOwnerEntity->GetMoveType() == kMoveTypeVPhysics && physics &&
			physics->IsMoveable())
			PhysicsSurroundingBox(worldMins, worldMaxs);
		else
			WorldSpaceTriggerBounds(worldMins, worldMaxs);
		return;
	}
	case SURROUND_BEST_COLLISION:
		if (m_Solid == kSolidVPhysics)
			PhysicsSurroundingBox(worldMins, worldMaxs);
		else
			WorldSpaceTriggerBounds(worldMins, worldMaxs);
		return;
	case SURROUND_HITBOXES:
	{
		// An entity that cannot give its hitboxes gets its trigger bounds rather than nothing.
		C_BaseAnimating* animating = m_pOwnerEntity->GetBaseAnimating();
		if (!animating || !animating->GetHitboxWorldBounds(*worldMins, *worldMaxs))
			WorldSpaceTriggerBounds(worldMins, worldMaxs);
		return;
	}
	case SURROUND_SPECIFIED:
	{
		const Vector& origin = GetCollisionOrigin();
		*worldMins = m_vecSpecifiedSurroundingMins + origin;
		*worldMaxs = m_vecSpecifiedSurroundingMaxs + origin;
		return;
	}
	case SURROUND_GAME_CODE:
		// Likewise for a class that does not fill the box.
		if (!m_pOwnerEntity->ComputeSurroundingBox(worldMins, worldMaxs))
			WorldSpaceTriggerBounds(worldMins, worldMaxs);
		return;
	case SURROUND_ROTATION_EXPANDED:
		RotationExpandedBox(worldMins, worldMaxs);
		return;
	default:
		WorldSpaceTriggerBounds(worldMins, worldMaxs);
		return;
	}
}

bool CCollisionProperty::PhysicsInvalidatesSurroundingBox() const
{
	switch (m_nSurroundType)
	{
	case SURROUND_OBB:
		return m_Solid == kSolidVPhysics && m_pOwnerEntity->GetMoveType() == kMoveTypeVPhysics &&
			   m_pOwnerEntity->VPhysicsGetObject();
	case SURROUND_HITBOXES:
	case SURROUND_SPECIFIED:
	case SURROUND_ROTATION_EXPANDED:
	case SURROUND_OBB_NO_PHYSICS:
		return false;
	default:
		return true;
	}
}

// --- setters ---

void CCollisionProperty::SetCollisionBounds(const Vector& mins, const Vector& maxs)
{
	if (m_vecMins == mins && m_vecMaxs == maxs)
		return;
	m_vecMins = mins;
	m_vecMaxs = maxs;
	m_flBoundingRadius = 0.5f * (maxs - mins).Length();
	MarkSurroundingBoundsDirty();
}

void CCollisionProperty::SetSolid(int solid)
{
	if (m_Solid == solid)
		return;
	MarkSurroundingBoundsDirty();
	if (solid == kSolidBsp && m_pOwnerEntity && m_pOwnerEntity->GetMoveParent() &&
		RootMoveParent(m_pOwnerEntity)->CollisionProp()->GetSolid() != kSolidBsp)
		solid = kSolidVPhysics;
	m_Solid = solid;
}

void CCollisionProperty::SetSolidFlags(int flags)
{
	const int old = m_usSolidFlags;
	m_usSolidFlags = static_cast<uint16_t>(flags);
	if ((old ^ flags) & (SOLIDF_FORCE_WORLD_ALIGNED | SOLIDF_USE_TRIGGER_BOUNDS))
		MarkSurroundingBoundsDirty();
	if (((old ^ flags) & SOLIDF_NOT_SOLID) && m_pOwnerEntity)
		m_pOwnerEntity->CollisionRulesChanged();
}

void CCollisionProperty::UseTriggerBounds(bool enable, float bloat)
{
	m_flTriggerBloat = bloat;
	SetSolidFlags(enable ? (m_usSolidFlags | SOLIDF_USE_TRIGGER_BOUNDS) : (m_usSolidFlags & ~SOLIDF_USE_TRIGGER_BOUNDS));
}

void CCollisionProperty::SetSurroundingBoundsType(SurroundKind kind, const Vector* mins, const Vector* maxs)
{
	m_nSurroundType = static_cast<uint8_t>(kind);
	if (kind == SURROUND_SPECIFIED)
	{
		// Stored and cached at once: nothing to rebuild.
		m_vecSpecifiedSurroundingMins = mins ? *mins : Vector();
		m_vecSpecifiedSurroundingMaxs = maxs ? *maxs : Vector();
		m_vecCachedSurroundMins = m_vecSpecifiedSurroundingMins;
		m_vecCachedSurroundMaxs = m_vecSpecifiedSurroundingMaxs;
		return;
	}
	MarkSurroundingBoundsDirty();
}

void CCollisionProperty::ReceiveSurroundType(int kind)
{
	if (m_nSurroundType == kind)
		return;
	m_nSurroundType = static_cast<uint8_t>(kind);
	MarkSurroundingBoundsDirty();
}

void CCollisionProperty::ReceiveTriggerBloat(float bloat)
{
	if (m_flTriggerBloat == bloat)
		return;
	m_flTriggerBloat = bloat;
	MarkSurroundingBoundsDirty();
}

void CCollisionProperty::ReceiveSpecifiedSurroundingMins(const Vector& mins)
{
	if (m_vecSpecifiedSurroundingMins == mins)
		return;
	m_vecSpecifiedSurroundingMins = mins;
	MarkSurroundingBoundsDirty();
}

void CCollisionProperty::ReceiveSpecifiedSurroundingMaxs(const Vector& maxs)
{
	if (m_vecSpecifiedSurroundingMaxs == maxs)
		return;
	m_vecSpecifiedSurroundingMaxs = maxs;
	MarkSurroundingBoundsDirty();
}

// --- conversions ---

Vector CCollisionProperty::LocalToWorldPoint(const Vector& local) const
{
	if (!IsRotated())
		return local + GetCollisionOrigin();
	Vector world;
	MatrixTransformPoint(local, CollisionToWorldTransform(), world);
	return world;
}

Vector CCollisionProperty::WorldToLocalPoint(const Vector& world) const
{
	if (!IsRotated())
		return world - GetCollisionOrigin();
	Vector local;
	MatrixInverseTransformPoint(world, CollisionToWorldTransform(), local);
	return local;
}

Vector CCollisionProperty::WorldToLocalDirection(const Vector& world) const
{
	if (!IsRotated())
		return world;
	Vector local;
	MatrixInverseRotateVector(world, CollisionToWorldTransform(), local);
	return local;
}

Vector CCollisionProperty::NormalizedToLocal(const Vector& n) const
{
	Vector local;
	for (int axis = 0; axis < 3; ++axis)
		local[axis] = m_vecMins[axis] + (m_vecMaxs[axis] - m_vecMins[axis]) * n[axis];
	return local;
}

Vector CCollisionProperty::NormalizedToWorldSpace(const Vector& n) const { return LocalToWorldPoint(NormalizedToLocal(n)); }

Vector CCollisionProperty::LocalToNormalized(const Vector& local) const
{
	Vector n;
	for (int axis = 0; axis < 3; ++axis)
	{
		const float size = m_vecMaxs[axis] - m_vecMins[axis];
		n[axis] = size == 0.0f ? 0.5f : (local[axis] - m_vecMins[axis]) / size;
	}
	return n;
}

Vector CCollisionProperty::WorldToNormalized(const Vector& world) const { return LocalToNormalized(WorldToLocalPoint(world)); }

Vector CCollisionProperty::RandomPointInBounds(const Vector& normalizedMins, const Vector& normalizedMaxs) const
{
	Vector n;
	for (int axis = 0; axis < 3; ++axis)
		n[axis] = enginerandom ? enginerandom->RandomFloat(normalizedMins[axis], normalizedMaxs[axis]) : normalizedMins[axis];
	return NormalizedToWorldSpace(n);
}

bool CCollisionProperty::ContainsWorldPoint(const Vector& world) const
{
	const Vector local = WorldToLocalPoint(world);
	for (int axis = 0; axis < 3; ++axis)
		if (local[axis] < m_vecMins[axis] || local[axis] > m_vecMaxs[axis])
			return false;
	return true;
}

Vector CCollisionProperty::NearestPointOnBox(const Vector& world) const
{
	Vector local = WorldToLocalPoint(world);
	for (int axis = 0; axis < 3; ++axis)
		local[axis] = std::clamp(local[axis], m_vecMins[axis], m_vecMaxs[axis]);
	return LocalToWorldPoint(local);
}

float CCollisionProperty::DistanceFromPoint(const Vector& world) const
{
	const Vector local = WorldToLocalPoint(world);
	Vector clamped;
	for (int axis = 0; axis < 3; ++axis)
		clamped[axis] = std::clamp(local[axis], m_vecMins[axis], m_vecMaxs[axis]);
	return (local - clamped).Length();
}

float CCollisionProperty::SupportDistance(const Vector& direction) const
{
	float distance = DotProduct(GetCollisionOrigin(), direction);
	const Vector local = WorldToLocalDirection(direction);
	for (int axis = 0; axis < 3; ++axis)
		distance += local[axis] * (local[axis] >= 0.0f ? m_vecMaxs[axis] : m_vecMins[axis]);
	return distance;
}

// --- the partition ---

void CCollisionProperty::AcquirePartitionEntry()
{
	if (partition && m_hPartitionHandle == SPATIAL_INVALID_HANDLE && m_pOwnerEntity)
		m_hPartitionHandle = partition->CreateHandle(m_pOwnerEntity->GetIClientUnknown());
}

void CCollisionProperty::ReleasePartitionEntry()
{
	if (partition && m_hPartitionHandle != SPATIAL_INVALID_HANDLE)
		partition->DestroyHandle(m_hPartitionHandle);
	m_hPartitionHandle = SPATIAL_INVALID_HANDLE;
}

void CCollisionProperty::MarkSurroundingBoundsDirty()
{
	if (!m_pOwnerEntity)
		return;
	m_pOwnerEntity->AddEFlags(EFLAG_DIRTY_SURROUNDING_COLLISION_BOUNDS | EFLAG_DIRTY_PVS_INFORMATION);
	QueuePartitionRefresh();
}

void CCollisionProperty::QueuePartitionRefresh()
{
	if (!m_pOwnerEntity || m_pOwnerEntity->entindex() == 0)
		return;
	if (!m_pOwnerEntity->IsEFlagSet(EFLAG_DIRTY_SPATIAL_PARTITION))
	{
		m_pOwnerEntity->AddEFlags(EFLAG_DIRTY_SPATIAL_PARTITION);
		DirtySpatialPartitionList_Add(m_pOwnerEntity);
	}
	// Its shadow follows it.
	ClientShadowMgr()->MarkEntityShadowDirty(m_pOwnerEntity, false);
	if (m_pOwnerEntity->RenderHandle() != INVALID_CLIENT_RENDER_HANDLE)
		if (CClientLeafSystem* leaves = ClientLeafSystem())
			leaves->MarkRenderableDirty(m_pOwnerEntity->RenderHandle());
}

void CCollisionProperty::RefreshPartitionEntry()
{
	if (!m_pOwnerEntity || !m_pOwnerEntity->IsEFlagSet(EFLAG_DIRTY_SPATIAL_PARTITION))
		return;
	m_pOwnerEntity->RemoveEFlags(EFLAG_DIRTY_SPATIAL_PARTITION);
	if (!IsSolid() && !(m_usSolidFlags & SOLIDF_TRIGGER) && !m_pOwnerEntity->IsEFlagSet(EFLAG_USE_PARTITION_WHEN_NOT_SOLID))
		return;
	if (!partition || m_hPartitionHandle == SPATIAL_INVALID_HANDLE)
		return;
	if (m_flBoundingRadius == 0.0f)
	{
		const Vector& origin = GetCollisionOrigin();
		partition->ElementMoved(m_hPartitionHandle, origin, origin);
		return;
	}
	Vector mins, maxs;
	WorldSpaceSurroundingBounds(&mins, &maxs);
	partition->ElementMoved(m_hPartitionHandle, mins - Vector(1, 1, 1), maxs + Vector(1, 1, 1));
}
