// The collision property: the shape's fields, its bounds and conversions, and
// the lazy upkeep of the entity's entry in the engine's spatial partition.
#include "server/entity/collisionproperty.h"

#include <cstddef>

#include "brodel1/containers/utlvector.h"
#include "platform/engine/spatial_partition.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "server/animation/baseanimating.h"
#include "server/entity/baseentity.h"
#include "server/entity/hierarchy.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "shared/entity/collision_shape.h"
#include "shared/entity/dirty_partition_list.h"
#include "server/physics/physics_hook.h"

// Describes one entity's collision shape and answers questions about it in world, collision and
// normalized space, mostly by handing itself to shared Collision helpers. Setters skip values that
// have not changed, report network state before writing, and then mark the surrounding box dirty
// instead of recomputing it. The box is rebuilt when WorldSpaceSurroundingBounds next runs, and
// the partition entry moves when UpdatePartition runs. Dirty state lives in the owner's EFlags, so
// both steps depend on m_pOuter. The save, prediction and send tables each list their own
// selection of the fields.
DATA_BEGIN_PLAIN(CCollisionProperty)
DATA_FIELD(m_vecMins, FIELD_VECTOR)
DATA_FIELD(m_vecMaxs, FIELD_VECTOR)
DATA_KEYFIELD(m_Solid, FIELD_INTEGER, "solid")
DATA_FIELD(m_usSolidFlags, FIELD_SHORT)
DATA_FIELD(m_nSurroundType, FIELD_CHARACTER)
DATA_FIELD(m_flRadius, FIELD_FLOAT)
DATA_FIELD(m_flTriggerBloat, FIELD_FLOAT)
DATA_FIELD(m_vecSpecifiedSurroundingMins, FIELD_VECTOR)
DATA_FIELD(m_vecSpecifiedSurroundingMaxs, FIELD_VECTOR)
DATA_FIELD(m_vecSurroundingMins, FIELD_VECTOR)
DATA_FIELD(m_vecSurroundingMaxs, FIELD_VECTOR)
DATA_END()

namespace
{
const QAngle kZeroAngles;
// Shared storage for vectors returned by reference. A result stays intact only until 128 further
// slots have been handed out, so callers should copy what they mean to keep.
Vector g_CenterRing[128];
int g_CenterRingNext = 0;

Vector& NextCenter()
{
	Vector& v = g_CenterRing[g_CenterRingNext];
	// The mask wraps the index because 128 is a power of two: 127 + 1 = 128, and 128 & 127 = 0.
	// Another ring size needs a matching mask.
	g_CenterRingNext = (g_CenterRingNext + 1) & 127;
	return v;
}

// Builds one prediction entry from a member's name, its byte offset in CCollisionProperty and its
// size; the literal 1 is the same for each field that uses it.
#define QV_PRED_FIELD(type, name, size)                                                                                \
	{                                                                                                                  \
		type, #name, static_cast<int32_t>(offsetof(CCollisionProperty, name)), 0, 1, 0, nullptr, nullptr, nullptr,     \
			nullptr, size, nullptr, 0, 0.0f                                                                            \
	}
} // namespace

// Starts without an owner, so setters reached before Init gets a real entity must cope with a null
// m_pOuter.
CCollisionProperty::CCollisionProperty() { Init(nullptr); }

CCollisionProperty::~CCollisionProperty() { DestroyPartitionHandle(); }

// Resets shape, flags and surround type, but leaves m_Partition alone, so an existing partition
// handle survives a second Init.
void CCollisionProperty::Init(CBaseEntity* owner)
{
	m_pOuter = owner;
	NetworkSet(m_vecMins, Vector(0, 0, 0));
	NetworkSet(m_vecMaxs, Vector(0, 0, 0));
	NetworkSet(m_vecSpecifiedSurroundingMins, Vector(0, 0, 0));
	NetworkSet(m_vecSpecifiedSurroundingMaxs, Vector(0, 0, 0));
	m_vecSurroundingMins = m_vecSurroundingMaxs = Vector(0, 0, 0);
	m_flRadius = 0.0f;
	NetworkSet(m_flTriggerBloat, 0.0f);
	m_usSolidFlags = 0;
	m_Solid = 0;
	NetworkSet(m_nSurroundType, 0);
}

datadesc_t* CCollisionProperty::GetDataDescMap() { return &m_DataMap; }
datadesc_t* CCollisionProperty::GetPredDescMap()
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
	// Static because the returned map points at this array, which must outlive the call.
	static fielddesc_t fields[] = {
		QV_PRED_FIELD(FIELD_VECTOR, m_vecMins, sizeof(Vector)),
		QV_PRED_FIELD(FIELD_VECTOR, m_vecMaxs, sizeof(Vector)),
		QV_PRED_FIELD(FIELD_INTEGER, m_Solid, sizeof(int)),
		QV_PRED_FIELD(FIELD_SHORT, m_usSolidFlags, sizeof(uint16_t)),
		QV_PRED_FIELD(FIELD_FLOAT, m_flTriggerBloat, sizeof(float)),
	};
#pragma GCC diagnostic pop
	// The 5 has to match the number of entries in fields; adding a predicted field means changing
	// both.
	static datadesc_t map = {fields, 5, "CCollisionProperty", nullptr, 0, 0, 0};
	return &map;
}

void CCollisionProperty::NetworkStateChanged() {}

// --- ICollideable ------------------------------------------------------------------------

IHandleEntity* CCollisionProperty::GetEntityHandle() { return m_pOuter; }

// With no owner the answer is false and trace is left untouched; otherwise the entity itself
// decides.
bool CCollisionProperty::TestCollision(const Ray& ray, unsigned int contentsMask, TraceResult& trace)
{
	return m_pOuter && m_pOuter->TestCollision(ray, contentsMask, trace);
}

bool CCollisionProperty::TestHitboxes(const Ray& ray, unsigned int contentsMask, TraceResult& trace)
{
	return m_pOuter && m_pOuter->TestHitboxes(ray, contentsMask, trace);
}

int CCollisionProperty::GetCollisionModelIndex() { return m_pOuter ? m_pOuter->GetModelIndex() : 0; }

const model_t* CCollisionProperty::GetCollisionModel()
{
	// Gives null when either the model interface or the owner is absent, so callers have to check
	// the result.
	return modelinfo && m_pOuter ? modelinfo->GetModel(m_pOuter->GetModelIndex()) : nullptr;
}

int CCollisionProperty::GetCollisionGroup() const { return m_pOuter ? m_pOuter->GetCollisionGroup() : 0; }

bool CCollisionProperty::CanTouchTriggers() const { return CollisionCanTouchTriggers(*this); }

const Vector& CCollisionProperty::GetCollisionOrigin() const { return m_pOuter->GetAbsOrigin(); }

// Shapes that may not rotate report kZeroAngles, a static, so the returned reference remains
// valid.
const QAngle& CCollisionProperty::GetCollisionAngles() const
{
	return CollisionRotatable(*this) ? m_pOuter->GetAbsAngles() : kZeroAngles;
}

const Matrix3x4& CCollisionProperty::CollisionToWorldTransform() const
{
	// Must agree with GetCollisionAngles: a shape that cannot rotate gets a pure translation to
	// its origin, whatever the entity's own angles are.
	return CollisionRotatable(*this) ? m_pOuter->EntityToWorldTransform() : CollisionTranslation(GetCollisionOrigin());
}

const Matrix3x4* CCollisionProperty::GetRootParentToWorldTransform() const
{
	// Null means no root alignment applies. SetSolid puts this flag on the children of an
	// unparented SHAPE_BSP entity.
	if (!IsSolidFlagSet(SOLIDF_ROOT_PARENT_ALIGNED))
		return nullptr;
	CBaseEntity* root = GetRootMoveParent(m_pOuter);
	return root ? &root->CollisionProp()->CollisionToWorldTransform() : nullptr;
}

// --- geometry --------------------------------------------------------------------------------

void CCollisionProperty::CollisionToWorldSpace(const Vector& in, Vector* out) const
{
	*out = CollisionToWorldPoint(*this, in);
}

void CCollisionProperty::WorldToCollisionSpace(const Vector& in, Vector* out) const
{
	*out = WorldToCollisionPoint(*this, in);
}

void CCollisionProperty::WorldDirectionToCollisionSpace(const Vector& in, Vector* out) const
{
	*out = WorldToCollisionDirection(*this, in);
}

void CCollisionProperty::NormalizedToCollisionSpace(const Vector& in, Vector* out) const
{
	*out = NormalizedToCollisionPoint(*this, in);
}

void CCollisionProperty::NormalizedToWorldSpace(const Vector& in, Vector* out) const
{
	// The intermediate result goes to a local and out is written last from it, so in and out may
	// be the same vector.
	Vector local;
	NormalizedToCollisionSpace(in, &local);
	CollisionToWorldSpace(local, out);
}

void CCollisionProperty::CollisionToNormalizedSpace(const Vector& in, Vector* out) const
{
	*out = CollisionToNormalizedPoint(*this, in);
}

void CCollisionProperty::WorldToNormalizedSpace(const Vector& in, Vector* out) const
{
	Vector local;
	WorldToCollisionSpace(in, &local);
	CollisionToNormalizedSpace(local, out);
}

void CCollisionProperty::RandomPointInBounds(const Vector& normalizedMins, const Vector& normalizedMaxs,
											 Vector* out) const
{
	*out = RandomWorldPointInBounds(*this, normalizedMins, normalizedMaxs);
}

bool CCollisionProperty::IsPointInBounds(const Vector& worldPoint) const
{
	return CollisionContainsWorldPoint(*this, worldPoint);
}

void CCollisionProperty::CalcNearestPoint(const Vector& worldPoint, Vector* out) const
{
	*out = CollisionNearestWorldPoint(*this, worldPoint);
}

float CCollisionProperty::CalcDistanceFromPoint(const Vector& worldPoint) const
{
	return CollisionDistanceFromPoint(*this, worldPoint);
}

float CCollisionProperty::ComputeSupportMap(const Vector& worldDirection) const
{
	return CollisionSupportDistance(*this, worldDirection);
}

// Draws on the same ring as the centre functions, so its callers use up the same 128 slots.
Vector& NextTemporaryVector() { return NextCenter(); }

const Vector& CCollisionProperty::CollisionSpaceCenter() const
{
	Vector& centre = NextCenter();
	// Halfway between the corners: mins (-16, -16, 0) and maxs (16, 16, 72) give (0, 0, 36). This
	// is in collision space, before origin or rotation.
	centre = m_vecMins + (m_vecMaxs - m_vecMins) * 0.5f;
	return centre;
}

const Vector& CCollisionProperty::WorldSpaceCenter() const
{
	// Takes two ring slots per call, one for the local centre and one for the world result, so
	// source and destination never overlap.
	const Vector& centre = CollisionSpaceCenter();
	Vector& world = NextCenter();
	CollisionToWorldSpace(centre, &world);
	return world;
}

void CCollisionProperty::ComputeWorldSpaceBounds(const Vector& mins, const Vector& maxs, Vector* worldMins,
												 Vector* worldMaxs) const
{
	CollisionWorldBounds(*this, mins, maxs, worldMins, worldMaxs);
}

void CCollisionProperty::WorldSpaceAABB(Vector* worldMins, Vector* worldMaxs) const
{
	ComputeWorldSpaceBounds(m_vecMins, m_vecMaxs, worldMins, worldMaxs);
}

void CCollisionProperty::WorldSpaceTriggerBounds(Vector* worldMins, Vector* worldMaxs) const
{
	CollisionTriggerBounds(*this, m_flTriggerBloat, worldMins, worldMaxs);
}

// --- surrounding bounds ------------------------------------------------------------------------

void CCollisionProperty::WorldSpaceSurroundingBounds(Vector* worldMins, Vector* worldMaxs)
{
	// Only a dirty flag triggers a full rebuild; otherwise the cached pair and the current origin
	// are all that KeepSurroundingBounds has to work from.
	const bool stale = m_pOuter->IsEFlagSet(EFLAG_DIRTY_SURROUNDING_COLLISION_BOUNDS);
	if (stale)
	{
		// Cleared before the rebuild, so anything that marks the bounds dirty during the
		// computation is kept for the next query.
		m_pOuter->RemoveEFlags(EFLAG_DIRTY_SURROUNDING_COLLISION_BOUNDS);
		ComputeSurroundingBox(worldMins, worldMaxs);
	}
	KeepSurroundingBounds(GetCollisionOrigin(), stale, m_vecSurroundingMins, m_vecSurroundingMaxs, worldMins, worldMaxs);
}

void CCollisionProperty::ComputeSurroundingBox(Vector* worldMins, Vector* worldMaxs)
{
	// A custom shape has no box to derive here, so it shrinks to a point at the origin unless game
	// code supplies the bounds.
	if (m_Solid == SHAPE_CUSTOM && m_nSurroundType != SURROUND_GAME_CODE)
	{
		*worldMins = *worldMaxs = GetCollisionOrigin();
		return;
	}
	switch (m_nSurroundType)
	{
	case SURROUND_OBB:
	{
		// The physics box is used only for a sleeping, physics-moved object. While it is awake, or
		// if any condition fails, the trigger bounds are used.
		IPhysicsObject* object = m_pOuter->VPhysicsGetObject();
		if (m_Solid == SHAPE_VPHYSICS && m_pOuter->GetMoveType() == MOVETYPE_VPHYSICS && object && object->IsAsleep())
			ComputeVPhysicsSurroundingBox(worldMins, worldMaxs);
		else
			WorldSpaceTriggerBounds(worldMins, worldMaxs);
		break;
	}
	// Unlike SURROUND_OBB, this looks neither at move type nor at sleep: a SHAPE_VPHYSICS solid
	// takes the physics bounds every time.
	case SURROUND_BEST_COLLISION:
		if (m_Solid == SHAPE_VPHYSICS)
			ComputeVPhysicsSurroundingBox(worldMins, worldMaxs);
		else
			WorldSpaceTriggerBounds(worldMins, worldMaxs);
		break;
	case SURROUND_HITBOXES:
		ComputeHitboxSurroundingBox(worldMins, worldMaxs);
		break;
	case SURROUND_SPECIFIED:
	{
		// The given corners are offsets from the origin and are not rotated, which is why
		// RotationChangesSurroundingBox answers false for this kind.
		const Vector& origin = GetCollisionOrigin();
		*worldMins = origin + m_vecSpecifiedSurroundingMins;
		*worldMaxs = origin + m_vecSpecifiedSurroundingMaxs;
		break;
	}
	case SURROUND_GAME_CODE:
		m_pOuter->ComputeSurroundingBox(worldMins, worldMaxs);
		break;
	case SURROUND_ROTATION_EXPANDED:
		ComputeRotationExpandedBounds(worldMins, worldMaxs);
		break;
	// Unknown kinds share this path, so both outputs are filled for any stored value.
	case SURROUND_OBB_NO_PHYSICS:
	default:
		WorldSpaceTriggerBounds(worldMins, worldMaxs);
		break;
	}
}

void CCollisionProperty::ComputeVPhysicsSurroundingBox(Vector* worldMins, Vector* worldMaxs)
{
	CollisionPhysicsBounds(*this, m_pOuter->VPhysicsGetObject(), physcollision, worldMins, worldMaxs);
}

void CCollisionProperty::ComputeHitboxSurroundingBox(Vector* worldMins, Vector* worldMaxs)
{
	// Hit boxes belong to animated models; anything else, or a model without a
	// hit-box set, falls back to its collision box.
	CBaseAnimating* animating = m_pOuter->GetBaseAnimating();
	if (animating && animating->ComputeHitboxSurroundingBox(worldMins, worldMaxs))
		return;
	WorldSpaceAABB(worldMins, worldMaxs);
}

void CCollisionProperty::ComputeRotationExpandedBounds(Vector* worldMins, Vector* worldMaxs)
{
	CollisionRotationExpandedBounds(*this, worldMins, worldMaxs);
}

// Tells whether the box can depend on the physics object. The SURROUND_OBB test mirrors
// ComputeSurroundingBox but leaves out sleep, since an object can fall asleep or wake without its
// kind changing.
bool CCollisionProperty::SurroundingBoundsFollowPhysics() const
{
	switch (m_nSurroundType)
	{
	case SURROUND_BEST_COLLISION:
	case SURROUND_GAME_CODE:
		return true;
	case SURROUND_OBB:
		return m_Solid == SHAPE_VPHYSICS && m_pOuter->GetMoveType() == MOVETYPE_VPHYSICS &&
			   m_pOuter->VPhysicsGetObject();
	default:
		return false;
	}
}

bool CCollisionProperty::RotationChangesSurroundingBox() const
{
	// Checked first because alignment to a root parent makes rotation matter for every surround
	// type, even those that answer false below.
	if (IsSolidFlagSet(SOLIDF_ROOT_PARENT_ALIGNED))
		return true;
	switch (m_nSurroundType)
	{
	case SURROUND_OBB:
	case SURROUND_BEST_COLLISION:
	case SURROUND_OBB_NO_PHYSICS:
		return CollisionRotatable(*this);
	// Hit boxes and game-supplied boxes may turn with the entity even if its collision shape does
	// not, so CollisionRotatable is not asked.
	case SURROUND_HITBOXES:
	case SURROUND_GAME_CODE:
		return true;
	default:
		return false;
	}
}

// --- setters ---------------------------------------------------------------------------------------

void CCollisionProperty::SetCollisionBounds(const Vector& mins, const Vector& maxs)
{
	// Setting the same bounds again costs nothing: no network report and no partition work.
	if (mins == m_vecMins && maxs == m_vecMaxs)
		return;
	NetworkStateChanged();
	m_vecMins = mins;
	m_vecMaxs = maxs;
	// Half the box diagonal. For mins (-16, -16, 0) and maxs (16, 16, 72) the diagonal is about
	// 85.0, so the radius is about 42.5. UpdatePartition passes it on when moving the entry.
	m_flRadius = (maxs - mins).Length() * 0.5f;
	MarkSurroundingBoundsDirty();
}

void CCollisionProperty::UseTriggerBounds(bool enable, float bloat)
{
	if (bloat != m_flTriggerBloat)
	{
		NetworkStateChanged();
		m_flTriggerBloat = bloat;
	}
	if (enable)
		AddSolidFlags(SOLIDF_USE_TRIGGER_BOUNDS);
	else
		RemoveSolidFlags(SOLIDF_USE_TRIGGER_BOUNDS);
}

void CCollisionProperty::SetSurroundingBoundsType(SurroundKind kind, const Vector* mins, const Vector* maxs)
{
	if (m_nSurroundType != kind)
	{
		NetworkStateChanged();
		m_nSurroundType = static_cast<uint8_t>(kind);
	}
	// Every other kind is derived from the shape or the entity, so the cached box is only marked
	// stale and mins and maxs are ignored.
	if (kind != SURROUND_SPECIFIED)
	{
		MarkSurroundingBoundsDirty();
		return;
	}
	// A null corner counts as the zero vector, which puts that corner at the entity's origin.
	Vector specifiedMins = mins ? *mins : Vector(0, 0, 0);
	Vector specifiedMaxs = maxs ? *maxs : Vector(0, 0, 0);
	if (specifiedMins != m_vecSpecifiedSurroundingMins || specifiedMaxs != m_vecSpecifiedSurroundingMaxs)
	{
		NetworkStateChanged();
		m_vecSpecifiedSurroundingMins = specifiedMins;
		m_vecSpecifiedSurroundingMaxs = specifiedMaxs;
	}
	// Fills the cache directly with origin-relative corners, the same offsets
	// ComputeSurroundingBox would add to the origin.
	m_vecSurroundingMins = specifiedMins;
	m_vecSurroundingMaxs = specifiedMaxs;
}

void CCollisionProperty::SetSolidFlags(int flags)
{
	int old = m_usSolidFlags;
	// The field holds 16 bits. Without the mask, 0x10004 would never equal a stored 0x0004 and the
	// early return would be missed.
	flags &= 0xFFFF;
	if (flags == old)
		return;
	NetworkStateChanged();
	m_usSolidFlags = static_cast<uint16_t>(flags);
	// XOR leaves just the bits that flipped: old 0x4 and new 0x5 give 0x1. The steps below run
	// only for flags that really changed.
	int changed = old ^ flags;
	if (!m_pOuter)
		return;
	if (changed & (SOLIDF_FORCE_WORLD_ALIGNED | SOLIDF_USE_TRIGGER_BOUNDS))
		MarkSurroundingBoundsDirty();
	if (changed & SOLIDF_NOT_SOLID)
		m_pOuter->CollisionRulesChanged();
	if (changed & (SOLIDF_NOT_SOLID | SOLIDF_TRIGGER))
	{
		// Must follow the write to m_usSolidFlags, because the mask is worked out from the current
		// flags.
		UpdateServerPartitionMask();
		if (!IsSolid() && !IsSolidFlagSet(SOLIDF_TRIGGER))
			CheckForUntouch();
	}
}

void CCollisionProperty::SetSolid(int solid)
{
	if (solid == m_Solid)
		return;
	// Taken before m_Solid changes, so the end of the method can recognise a solid entity that has
	// just stopped being solid.
	bool wasSolid = IsSolid();
	MarkSurroundingBoundsDirty();
	if (solid == SHAPE_BSP && m_pOuter)
	{
		if (m_pOuter->GetMoveParent())
		{
			// A SHAPE_BSP request on a parented entity is turned into SHAPE_VPHYSICS when the
			// topmost parent is not SHAPE_BSP itself.
			CBaseEntity* root = GetRootMoveParent(m_pOuter);
			if (root && root->GetSolid() != SHAPE_BSP)
				solid = SHAPE_VPHYSICS;
		}
		else
		{
			// An unparented SHAPE_BSP entity acts as the root, so all its children are flagged to
			// align with it.
			CUtlVector<CBaseEntity*> children;
			GetAllChildren(m_pOuter, children);
			for (int i = 0; i < children.Count(); ++i)
				children[i]->AddSolidFlags(SOLIDF_ROOT_PARENT_ALIGNED);
		}
	}
	// Compared again because solid may have been replaced above. If SHAPE_VPHYSICS is stored and
	// SHAPE_BSP was turned into it, nothing is reported as changed, though the rules and partition
	// mask are still refreshed.
	if (solid != m_Solid)
	{
		NetworkStateChanged();
		m_Solid = solid;
	}
	if (!m_pOuter)
		return;
	m_pOuter->CollisionRulesChanged();
	UpdateServerPartitionMask();
	if (wasSolid && !IsSolid() && !IsSolidFlagSet(SOLIDF_TRIGGER))
		CheckForUntouch();
}

void CCollisionProperty::CheckForUntouch()
{
	// Entities that are still solid or still triggers can go on touching others, so they are left
	// alone.
	if (!m_pOuter || IsSolid() || IsSolidFlagSet(SOLIDF_TRIGGER))
		return;
	// Only requests a later check; no touch is ended here.
	if (m_pOuter->IsCurrentlyTouching())
		m_pOuter->SetCheckUntouch(true);
}

// --- spatial partition ---------------------------------------------------------------------------------

void CCollisionProperty::MarkSurroundingBoundsDirty()
{
	if (!m_pOuter)
		return;
	// The flags are set before queueing, and they are set even for the world or an entity without
	// an edict, which the next call declines to queue.
	m_pOuter->AddEFlags(EFLAG_DIRTY_SURROUNDING_COLLISION_BOUNDS | EFLAG_DIRTY_PVS_INFORMATION);
	MarkPartitionHandleDirty();
}

void CCollisionProperty::MarkPartitionHandleDirty()
{
	// The world never moves and is never queued.
	if (!m_pOuter || !m_pOuter->edict() || m_pOuter->entindex() == 0)
		return;
	// This flag doubles as the "already queued" mark, so several changes before the next update
	// add a single list entry.
	if (m_pOuter->IsEFlagSet(EFLAG_DIRTY_SPATIAL_PARTITION))
		return;
	m_pOuter->AddEFlags(EFLAG_DIRTY_SPATIAL_PARTITION);
	DirtyPartitionList_Add(m_pOuter->GetRefHandle());
}

void CCollisionProperty::CreatePartitionHandle()
{
	// Does nothing when a handle already exists, so repeated calls cannot leave a second one
	// behind.
	if (partition && m_Partition == SPATIAL_INVALID_HANDLE)
		m_Partition = partition->CreateHandle(m_pOuter);
}

void CCollisionProperty::DestroyPartitionHandle()
{
	if (m_Partition != SPATIAL_INVALID_HANDLE && partition)
		partition->DestroyHandle(m_Partition);
	// Reset even if the partition interface is gone, which makes a second call harmless.
	m_Partition = SPATIAL_INVALID_HANDLE;
}

bool CCollisionProperty::IsSolidForPartition() const { return IsSolid() || IsSolidFlagSet(SOLIDF_TRIGGER); }

void CCollisionProperty::UpdateServerPartitionMask()
{
	if (m_Partition == SPATIAL_INVALID_HANDLE || !partition)
		return;
	// Membership is rebuilt from nothing each time. Every early return below therefore leaves the
	// entity out of the lists.
	partition->Remove(m_Partition);
	if (!m_pOuter || !m_pOuter->edict() || m_pOuter->entindex() == 0)
		return;
	bool solid = IsSolidForPartition();
	if (!solid && !m_pOuter->IsEFlagSet(EFLAG_USE_PARTITION_WHEN_NOT_SOLID))
		return;
	// Non-solid entities that asked to stay in the partition get this list and no other.
	partition->Insert(SPATIAL_SERVER_NON_STATIC_EDICTS, m_Partition);
	if (!solid)
		return;
	// A trigger flagged SOLIDF_NOT_SOLID joins only the trigger list; a solid trigger joins both.
	int lists = (IsSolidFlagSet(SOLIDF_NOT_SOLID) ? 0 : SPATIAL_SERVER_SOLID_EDICTS) |
				(IsSolidFlagSet(SOLIDF_TRIGGER) ? SPATIAL_SERVER_TRIGGER_EDICTS : 0);
	if (lists)
		partition->Insert(lists, m_Partition);
}

void CCollisionProperty::UpdatePartition()
{
	if (!m_pOuter || !m_pOuter->IsEFlagSet(EFLAG_DIRTY_SPATIAL_PARTITION))
		return;
	// Cleared before the exits below; if it stayed set, MarkPartitionHandleDirty would treat the
	// entity as queued and never add it again.
	m_pOuter->RemoveEFlags(EFLAG_DIRTY_SPATIAL_PARTITION);
	if (!m_pOuter->edict() || !partition)
		return;
	if (m_Partition == SPATIAL_INVALID_HANDLE)
	{
		CreatePartitionHandle();
		if (m_Partition == SPATIAL_INVALID_HANDLE)
			return;
		// A new handle belongs to no list yet, so its membership is set before the entry is moved.
		UpdateServerPartitionMask();
	}
	// Such an entity was left out of the lists by UpdateServerPartitionMask, so there is no entry
	// worth moving.
	if (!IsSolidForPartition() && !m_pOuter->IsEFlagSet(EFLAG_USE_PARTITION_WHEN_NOT_SOLID))
		return;
	MoveCollisionPartitionEntry(*this, m_Partition, m_flRadius);
}

// --- the table clients receive -----------------------------------------------------------

namespace
{
// Reads through structBase and the getter, as the table entry for "solid" carries no member
// offset.
void SendProxy_Solid(const SendProp*, const void* structBase, const void*, PropValue* out, int, int)
{
	out->m_Int = static_cast<const CCollisionProperty*>(structBase)->GetSolid();
}

void SendProxy_SolidFlags(const SendProp*, const void* structBase, const void*, PropValue* out, int, int)
{
	out->m_Int = static_cast<const CCollisionProperty*>(structBase)->GetSolidFlags();
}
} // namespace

// Bit widths limit what clients can receive: 3 unsigned bits hold 0 to 7 for the solid and
// surround types, and 9 bits hold flag values up to 511. New enum values or flags beyond that need
// wider entries.
SEND_TABLE_BEGIN(CCollisionProperty, DT_CollisionProperty)
SendPropVector(SEND_MEMBER(m_vecMins), 0, PROPF_NOSCALE), SendPropVector(SEND_MEMBER(m_vecMaxs), 0, PROPF_NOSCALE),
	SendPropInt("solid", 0, SIZEOF_IGNORE, 3, PROPF_UNSIGNED, SendProxy_Solid),
	SendPropInt("solidflags", 0, SIZEOF_IGNORE, 9, PROPF_UNSIGNED, SendProxy_SolidFlags),
	SendPropInt(SEND_MEMBER(m_nSurroundType), 3, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_flTriggerBloat), 0, PROPF_NOSCALE),
	SendPropVector(SEND_MEMBER(m_vecSpecifiedSurroundingMins), 0, PROPF_NOSCALE),
	SendPropVector(SEND_MEMBER(m_vecSpecifiedSurroundingMaxs), 0, PROPF_NOSCALE), SEND_TABLE_END()
