/*
 * Answers the engine's and the game's questions about one entity's collision shape, mostly by
 * forwarding to the owner or to shared collision helpers that take this object. Setters store a
 * value and, when it can change the surrounding box, call MarkSurroundingBoundsDirty, which flags
 * the owner and queues its partition entry. The work itself waits: WorldSpaceSurroundingBounds
 * rebuilds the box at the next question, and RefreshPartitionEntry moves the entry when its turn
 * comes. Flags on the owner carry this state between the two halves, so Init must supply the owner
 * before the shape is used.
 */
#include "client/entry/collisionproperty.h"

#include "brodel1/math/mathlib.h"
#include "client/animation/c_baseanimating.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/c_descfield.h"
#include "client/physics/physics.h"
#include "client/view/cliententitylist.h"
#include "client/view/clientshadowmgr.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/spatial_partition.h"
#include "shared/entity/collision_shape.h"
#include "shared/entity/dirty_partition_list.h"

namespace
{
constexpr int kSolidVPhysics = 6;
constexpr int kSolidPoint = 5;
constexpr int kSolidBsp = 1;
// A move type, numbered apart from the solid types above; that it equals kSolidVPhysics means
// nothing, and the two must not be swapped.
constexpr int kMoveTypeVPhysics = 6;

// Follows the move parents to the top. An entity without a parent is its own root, so the result
// is never null; the argument must not be null either.
C_BaseEntity* RootMoveParent(C_BaseEntity* entity)
{
	C_BaseEntity* root = entity;
	while (C_BaseEntity* parent = root->GetMoveParent())
		root = parent;
	return root;
}
} // namespace

CCollisionProperty::~CCollisionProperty() { ReleasePartitionEntry(); }

// Marks nothing and leaves the partition handle alone. The setters compare against these zeros, so
// setting zero bounds right after Init counts as no change.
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
// Read from the owner at each call and not stored here, so a move needs no setter. This is why the
// cached surrounding box is kept as offsets from the origin.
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
	// Returned by reference, so it has to outlive the call.
	static const QAngle zero(0, 0, 0);
	return Rotatable() ? m_pOwnerEntity->GetAbsAngles() : zero;
}

// Goes by the same Rotatable test as GetCollisionAngles, so the two agree: a box that does not
// turn gets a translation alone, whatever the owner's angles.
const Matrix3x4& CCollisionProperty::CollisionToWorldTransform() const
{
	return Rotatable() ? m_pOwnerEntity->EntityToWorldTransform() : CollisionTranslation(GetCollisionOrigin());
}

const Matrix3x4* CCollisionProperty::GetRootParentToWorldTransform() const
{
	// Null tells the caller that no root alignment was asked for. With the flag set and no parent,
	// the root is the owner and its own transform comes back.
	if (!(m_usSolidFlags & SOLIDF_ROOT_PARENT_ALIGNED))
		return nullptr;
	return &RootMoveParent(m_pOwnerEntity)->CollisionProp()->CollisionToWorldTransform();
}

bool CCollisionProperty::CanTouchTriggers() const { return CollisionCanTouchTriggers(*this); }

datadesc_t* CCollisionProperty::GetPredictionDescMap()
{
	// The class has virtual functions, so taking member offsets draws this warning; it is silenced
	// for this table alone. The table and the map are static because the caller gets a pointer to
	// them.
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

bool CCollisionProperty::Rotatable() const { return CollisionRotatable(*this); }

void CCollisionProperty::ComputeWorldSpaceBounds(const Vector& mins, const Vector& maxs, Vector* worldMins,
												 Vector* worldMaxs) const
{
	CollisionWorldBounds(*this, mins, maxs, worldMins, worldMaxs);
}

// Also the fallback box of BuildSurroundingBox, for kinds that have no box of their own or whose
// source cannot give one.
void CCollisionProperty::WorldSpaceTriggerBounds(Vector* worldMins, Vector* worldMaxs) const
{
	CollisionTriggerBounds(*this, m_flTriggerBloat, worldMins, worldMaxs);
}

// The cache holds offsets from the collision origin, so a move needs no rebuild: offsets -16 to 16
// on x give -6 to 26 once the origin is at x 10. A stale box is first built in world space into
// the caller's vectors, which must therefore not be null, and KeepSurroundingBounds is told by the
// stale flag which way to go between them and the cache.
void CCollisionProperty::WorldSpaceSurroundingBounds(Vector* worldMins, Vector* worldMaxs)
{
	const bool stale = m_pOwnerEntity->IsEFlagSet(EFLAG_DIRTY_SURROUNDING_COLLISION_BOUNDS);
	if (stale)
	{
		m_pOwnerEntity->RemoveEFlags(EFLAG_DIRTY_SURROUNDING_COLLISION_BOUNDS);
		BuildSurroundingBox(worldMins, worldMaxs);
	}
	KeepSurroundingBounds(GetCollisionOrigin(), stale, m_vecCachedSurroundMins, m_vecCachedSurroundMaxs, worldMins,
						  worldMaxs);
}

void CCollisionProperty::PhysicsSurroundingBox(Vector* worldMins, Vector* worldMaxs)
{
	CollisionPhysicsBounds(*this, m_pOwnerEntity->VPhysicsGetObject(), g_PhysicsCollision, worldMins, worldMaxs);
}

void CCollisionProperty::RotationExpandedBox(Vector* worldMins, Vector* worldMaxs) const
{
	CollisionRotationExpandedBounds(*this, worldMins, worldMaxs);
}

void CCollisionProperty::BuildSurroundingBox(Vector* worldMins, Vector* worldMaxs)
{
	// A point shrinks to the origin whatever its bounds say. Game code is let through because the
	// owner may still supply a box for a point.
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
		// The physics object's box is used while physics moves the owner. An object that is
		// missing or cannot move leaves the box to the owner's own placement.
		if (m_Solid == kSolidVPhysics && m_pOwnerEntity->GetMoveType() == kMoveTypeVPhysics && physics &&
			physics->IsMoveable())
			PhysicsSurroundingBox(worldMins, worldMaxs);
		else
			WorldSpaceTriggerBounds(worldMins, worldMaxs);
		return;
	}
	case SURROUND_BEST_COLLISION:
		// Unlike SURROUND_OBB, this asks neither for the move type nor whether the object can
		// move.
		if (m_Solid == kSolidVPhysics)
			PhysicsSurroundingBox(worldMins, worldMaxs);
		else
			WorldSpaceTriggerBounds(worldMins, worldMaxs);
		return;
	case SURROUND_HITBOXES:
	{
		// An entity that cannot give its hitboxes gets its trigger bounds rather than nothing.
		C_BaseAnimating* animating = m_pOwnerEntity->GetBaseAnimating();
		// The order of the test matters: the hitboxes are asked for only when there is an
		// animating entity to ask.
		if (!animating || !animating->GetHitboxWorldBounds(*worldMins, *worldMaxs))
			WorldSpaceTriggerBounds(worldMins, worldMaxs);
		return;
	}
	// The specified box is added to the origin without being turned, which is why rotation never
	// invalidates this kind.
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
	// Worked example at origin 0: a turnable box from (-20, -4, 0) to (10, 8, 30) becomes (-20,
	// -8, -30) to (20, 8, 30), the larger reach on each axis taken both ways. A box that does not
	// turn keeps its plain bounds.
	case SURROUND_ROTATION_EXPANDED:
		RotationExpandedBox(worldMins, worldMaxs);
		return;
	// SURROUND_OBB_NO_PHYSICS lands here, which is how it stays clear of the physics object.
	default:
		WorldSpaceTriggerBounds(worldMins, worldMaxs);
		return;
	}
}

// Must stay in step with BuildSurroundingBox: a new kind whose box depends on the angles has to be
// listed here, or a turned owner would keep its old box, since the default says no.
bool CCollisionProperty::DoesRotationInvalidateSurroundingBox() const
{
	switch (m_nSurroundType)
	{
	case SURROUND_HITBOXES:
	case SURROUND_GAME_CODE:
		return true;
	case SURROUND_OBB:
	case SURROUND_BEST_COLLISION:
	case SURROUND_OBB_NO_PHYSICS:
		return Rotatable();
	default:
		return false;
	}
}

// The default here is yes, so SURROUND_BEST_COLLISION and SURROUND_GAME_CODE count as changed by
// physics. SURROUND_OBB does so only under the solid and move types for which BuildSurroundingBox
// may consult the physics object.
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
	// Setting the same bounds again costs no rebuild, partition move or shadow redraw.
	if (m_vecMins == mins && m_vecMaxs == maxs)
		return;
	m_vecMins = mins;
	m_vecMaxs = maxs;
	// Half the box's diagonal, not the reach from the origin: a 32 by 32 by 72 box gives about
	// 42.5 wherever it sits around the entity.
	m_flBoundingRadius = 0.5f * (maxs - mins).Length();
	MarkSurroundingBoundsDirty();
}

void CCollisionProperty::SetSolid(int solid)
{
	if (m_Solid == solid)
		return;
	MarkSurroundingBoundsDirty();
	// A brush solid hanging under a root that is not one becomes a physics solid, so after a call
	// with 1 the stored type may be 6.
	if (solid == kSolidBsp && m_pOwnerEntity && m_pOwnerEntity->GetMoveParent() &&
		RootMoveParent(m_pOwnerEntity)->CollisionProp()->GetSolid() != kSolidBsp)
		solid = kSolidVPhysics;
	m_Solid = solid;
}

void CCollisionProperty::SetSolidFlags(int flags)
{
	const int old = m_usSolidFlags;
	m_usSolidFlags = static_cast<uint16_t>(flags);
	// The exclusive or leaves the bits that differ. Of these, just the two that alter the box's
	// shape make it stale; setting a flag again to its old value does nothing.
	if ((old ^ flags) & (SOLIDF_FORCE_WORLD_ALIGNED | SOLIDF_USE_TRIGGER_BOUNDS))
		MarkSurroundingBoundsDirty();
	// The new flags are already stored, so the owner sees them when it reacts.
	if (((old ^ flags) & SOLIDF_NOT_SOLID) && m_pOwnerEntity)
		m_pOwnerEntity->CollisionRulesChanged();
}

void CCollisionProperty::UseTriggerBounds(bool enable, float bloat)
{
	// Stored ahead of the flag, so the bloat is in place when SetSolidFlags marks the box.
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
		// The cache and the specified box are both offsets from the origin, so they copy straight
		// across. If the box was already stale, the next rebuild arrives at the same values.
		m_vecCachedSurroundMins = m_vecSpecifiedSurroundingMins;
		m_vecCachedSurroundMaxs = m_vecSpecifiedSurroundingMaxs;
		return;
	}
	MarkSurroundingBoundsDirty();
}

void CCollisionProperty::ReceiveSurroundType(int kind)
{
	// A value received again unchanged must not make the box stale; the receivers below keep the
	// same rule.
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
	// Unlike SetSurroundingBoundsType, this leaves the cache to the next rebuild. The mark is made
	// under any kind, even one that does not read the specified box.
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

Vector CCollisionProperty::LocalToWorldPoint(const Vector& local) const { return CollisionToWorldPoint(*this, local); }
Vector CCollisionProperty::WorldToLocalPoint(const Vector& world) const { return WorldToCollisionPoint(*this, world); }
Vector CCollisionProperty::WorldToLocalDirection(const Vector& world) const
{
	return WorldToCollisionDirection(*this, world);
}
Vector CCollisionProperty::NormalizedToLocal(const Vector& n) const { return NormalizedToCollisionPoint(*this, n); }
Vector CCollisionProperty::NormalizedToWorldSpace(const Vector& n) const { return LocalToWorldPoint(NormalizedToLocal(n)); }
// Mins map to 0 and maxs to 1 on each axis; an axis without thickness gives 0.5.
Vector CCollisionProperty::LocalToNormalized(const Vector& local) const
{
	return CollisionToNormalizedPoint(*this, local);
}
Vector CCollisionProperty::WorldToNormalized(const Vector& world) const { return LocalToNormalized(WorldToLocalPoint(world)); }

Vector CCollisionProperty::RandomPointInBounds(const Vector& normalizedMins, const Vector& normalizedMaxs) const
{
	return RandomWorldPointInBounds(*this, normalizedMins, normalizedMaxs);
}

bool CCollisionProperty::ContainsWorldPoint(const Vector& world) const { return CollisionContainsWorldPoint(*this, world); }
Vector CCollisionProperty::NearestPointOnBox(const Vector& world) const { return CollisionNearestWorldPoint(*this, world); }
float CCollisionProperty::DistanceFromPoint(const Vector& world) const { return CollisionDistanceFromPoint(*this, world); }
float CCollisionProperty::SupportDistance(const Vector& direction) const
{
	return CollisionSupportDistance(*this, direction);
}

// --- the partition ---

void CCollisionProperty::AcquirePartitionEntry()
{
	// A second call keeps the first handle. The new entry is given no box here;
	// RefreshPartitionEntry does that.
	if (partition && m_hPartitionHandle == SPATIAL_INVALID_HANDLE && m_pOwnerEntity)
		m_hPartitionHandle = partition->CreateHandle(m_pOwnerEntity->GetIClientUnknown());
}

void CCollisionProperty::ReleasePartitionEntry()
{
	if (partition && m_hPartitionHandle != SPATIAL_INVALID_HANDLE)
		partition->DestroyHandle(m_hPartitionHandle);
	// Forgotten even without a partition, so a repeated release, such as the destructor's, does
	// nothing.
	m_hPartitionHandle = SPATIAL_INVALID_HANDLE;
}

void CCollisionProperty::MarkSurroundingBoundsDirty()
{
	// Without an owner there is nowhere to keep the flags, so the setters then merely store their
	// values.
	if (!m_pOwnerEntity)
		return;
	m_pOwnerEntity->AddEFlags(EFLAG_DIRTY_SURROUNDING_COLLISION_BOUNDS | EFLAG_DIRTY_PVS_INFORMATION);
	QueuePartitionRefresh();
	// A new box is a new silhouette: a shadow drawn into a texture is drawn again.
	ClientShadowMgr()->MarkTextureDirty(m_pOwnerEntity->GetShadowHandle());
}

void CCollisionProperty::QueuePartitionRefresh()
{
	// Entity index 0 is the world, which is never queued.
	if (!m_pOwnerEntity || m_pOwnerEntity->entindex() == 0)
		return;
	// The flag doubles as the mark of being in the list, so many changes before a flush add the
	// owner once. The renderable and shadow notices below are given each time.
	if (!m_pOwnerEntity->IsEFlagSet(EFLAG_DIRTY_SPATIAL_PARTITION))
	{
		m_pOwnerEntity->AddEFlags(EFLAG_DIRTY_SPATIAL_PARTITION);
		DirtyPartitionList_Add(m_pOwnerEntity->GetRefEHandle());
	}
	// The owner's renderable moves with it, and so does its shadow.
	m_pOwnerEntity->MarkRenderableChanged();
	ClientShadowMgr()->MarkEntityShadowDirty(m_pOwnerEntity, false);
}

void CCollisionProperty::RefreshPartitionEntry()
{
	if (!m_pOwnerEntity || !m_pOwnerEntity->IsEFlagSet(EFLAG_DIRTY_SPATIAL_PARTITION))
		return;
	// Cleared before the test below can return early; left set, it would stop
	// QueuePartitionRefresh from ever listing the owner again.
	m_pOwnerEntity->RemoveEFlags(EFLAG_DIRTY_SPATIAL_PARTITION);
	// An owner that is neither solid nor a trigger, and has not asked to be kept current, leaves
	// its entry where it last was.
	if (!IsSolid() && !(m_usSolidFlags & SOLIDF_TRIGGER) && !m_pOwnerEntity->IsEFlagSet(EFLAG_USE_PARTITION_WHEN_NOT_SOLID))
		return;
	MoveCollisionPartitionEntry(*this, m_hPartitionHandle, m_flBoundingRadius);
}
