// The movement hierarchy and the entity's placement. Local placement is the
// truth; absolute placement is derived from it and the parent chain on demand,
// guarded by the dirty bits EFLAG_DIRTY_ABSTRANSFORM and EFLAG_DIRTY_ABSVELOCITY.
#include <cfloat>
#include <cmath>

#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/animation/baseanimating.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entity/hierarchy.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "shared/physics/entity_links.h"

namespace
{
// NaN and both infinities fail here, and one bad component rejects the whole vector.
bool IsFiniteVector(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool IsFiniteAngles(const QAngle& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

// Entities inside Teleport; a teleport of one of them from its own callbacks is ignored.
CUtlVector<CBaseEntity*> g_TeleportList;

// Adds the entity before its descendants, so index 0 is the entity asked for and a parent comes
// ahead of its children. Teleport relies on both.
void CollectHierarchy(CBaseEntity* entity, CUtlVector<CBaseEntity*>& list)
{
	// The list is appended to, not cleared.
	list.AddToTail(entity);
	for (CBaseEntity* child = entity->FirstMoveChild(); child; child = child->NextMovePeer())
		CollectHierarchy(child, list);
}
} // namespace

// --- links ---------------------------------------------------------------------------------------

void LinkChild(CBaseEntity* parent, CBaseEntity* child)
{
	// Pushes the child at the head of the parent's list. The child must not be in another list, as
	// its peer link is overwritten. Its local placement is not converted, so the same numbers are
	// read in the parent's space from now on; SetParent and TransferChildren fix them up
	// afterwards.
	if (!parent || !child)
		return;
	// The old head has to be saved as the child's peer before the head is replaced, or the rest of
	// the list would be lost. Adding d to the list c, b gives d, c, b.
	child->m_hMovePeer = parent->m_hMoveChild;
	parent->m_hMoveChild = child;
	child->m_hMoveParent = parent;
	child->NetworkStateChanged();
	child->UpdateTransmitState();
	child->TouchWaterContents(2, 0);
}

void UnlinkChild(CBaseEntity* parent, CBaseEntity* child)
{
	if (!parent || !child)
		return;
	// Points at the handle that leads to the current child, first the parent's head and then each
	// peer link, so removing the first child needs no special case. With d, c, b, removing c
	// writes b into d's peer link.
	EHANDLE* link = &parent->m_hMoveChild;
	while (CBaseEntity* current = link->Get())
	{
		if (current == child)
		{
			*link = child->m_hMovePeer;
			child->NetworkSet(child->m_hMoveParent, EHANDLE());
			// The peer may be cleared only now that the handle before it has taken it over.
			child->m_hMovePeer.Term();
			child->UpdateTransmitState();
			child->TouchWaterContents(2, 0);
			return;
		}
		// If the child is not in this list, the walk ends at an empty handle and nothing changes.
		link = &current->m_hMovePeer;
	}
}

void UnlinkFromParent(CBaseEntity* entity)
{
	if (!entity || !entity->GetMoveParent())
		return;
	// Copies are taken while the parent is still linked. The getters return references into the
	// caches, and after the unlink a recompute would no longer include the parent.
	Vector origin = entity->GetAbsOrigin();
	QAngle angles = entity->GetAbsAngles();
	Vector velocity = entity->GetAbsVelocity();
	UnlinkChild(entity->GetMoveParent(), entity);
	// Without a parent, local and world space are the same, so the saved world values go in as
	// local ones and the entity stays where it was.
	entity->SetLocalOrigin(origin);
	entity->SetLocalAngles(angles);
	entity->SetLocalVelocity(velocity);
	entity->UpdateWaterState();
}

void TransferChildren(CBaseEntity* oldParent, CBaseEntity* newParent)
{
	if (!oldParent || oldParent == newParent)
		return;
	// Takes the head child until none is left; UnlinkChild shortens the list on each pass, which
	// ends the loop. Since LinkChild also pushes at the head, the children arrive in reverse
	// order: d, c, b becomes b, c, d. With a null new parent LinkChild does nothing, and the
	// children end up unparented at their old world placement.
	while (CBaseEntity* child = oldParent->FirstMoveChild())
	{
		Vector origin = child->GetAbsOrigin();
		QAngle angles = child->GetAbsAngles();
		Vector velocity = child->GetAbsVelocity();
		UnlinkChild(oldParent, child);
		LinkChild(newParent, child);
		// Poison the caches so that the setters below cannot skip as unchanged.
		child->m_vecAbsOrigin.Init(FLT_MAX, FLT_MAX, FLT_MAX);
		child->m_angAbsRotation.Init(FLT_MAX, FLT_MAX, FLT_MAX);
		child->m_vecAbsVelocity.Init(FLT_MAX, FLT_MAX, FLT_MAX);
		// With a dirty bit still set, the setters would first recompute the caches from the new
		// parent and overwrite the FLT_MAX marks.
		child->RemoveEFlags(EFLAG_DIRTY_ABSTRANSFORM | EFLAG_DIRTY_ABSVELOCITY);
		child->SetAbsOrigin(origin);
		child->SetAbsAngles(angles);
		child->SetAbsVelocity(velocity);
	}
}

void UnlinkAllChildren(CBaseEntity* entity)
{
	// A null entity ends the loop at once. UnlinkFromParent removes the head child and keeps its
	// world placement.
	while (CBaseEntity* child = entity ? entity->FirstMoveChild() : nullptr)
		UnlinkFromParent(child);
}

// Appends all descendants depth first and returns the size of the whole list, including what the
// caller had put in it before. The counts of the inner calls are ignored for that reason. A null
// entity returns 0 whatever the list holds.
int GetAllChildren(CBaseEntity* entity, CUtlVector<CBaseEntity*>& list)
{
	if (!entity)
		return 0;
	for (CBaseEntity* child = entity->FirstMoveChild(); child; child = child->NextMovePeer())
	{
		list.AddToTail(child);
		GetAllChildren(child, list);
	}
	return list.Count();
}

// Returns the entity itself if it has no parent, and null for null. It ends only because the chain
// has no cycle, which SetParent checks before it links.
CBaseEntity* GetRootMoveParent(CBaseEntity* entity)
{
	while (entity && entity->GetMoveParent())
		entity = entity->GetMoveParent();
	return entity;
}

// --- parenting -----------------------------------------------------------------------------------

void CBaseEntity::SetParent(CBaseEntity* parent, int attachment)
{
	// Detaching comes first and keeps the world placement, so a refused or null parent leaves the
	// entity free-standing where it was.
	UnlinkFromParent(this);
	NetworkStateChanged();

	// A link to itself or to one of its own descendants would make the chain endless.
	for (CBaseEntity* ancestor = parent; ancestor; ancestor = ancestor->GetMoveParent())
	{
		// The entity's own children still lead up to it after the unlink. With c below b below a,
		// parenting a to c walks c, b, a and stops at the match.
		if (ancestor == this)
		{
			Warning("SetParent: %s (%s) cannot be parented to %s, which would make it its own ancestor\n",
					GetDebugName(), GetClassname(), parent->GetDebugName());
			parent = nullptr;
			break;
		}
	}
	m_pParent = parent;
	CBaseEntity* resolved = m_pParent.Get();
	// Reached for a plain unparent as well as for a refused cycle; both clear the handle and the
	// name.
	if (!resolved)
	{
		m_pParent.Term();
		m_iParent = STRING_NONE;
		return;
	}

	m_iParent = resolved->GetEntityName();
	RemoveSolidFlags(SOLIDF_ROOT_PARENT_ALIGNED);
	// Solidity goes by the top of the chain, not by the direct parent. Under a BSP root the entity
	// gets the aligned flag; under any other root an entity that is itself BSP becomes
	// SHAPE_VPHYSICS. The flag was cleared above so that one from an earlier root does not linger.
	CBaseEntity* root = GetRootMoveParent(resolved);
	if (root && root->GetSolid() == SHAPE_BSP)
		AddSolidFlags(SOLIDF_ROOT_PARENT_ALIGNED);
	else if (GetSolid() == SHAPE_BSP)
		SetSolid(SHAPE_VPHYSICS);
	// Without an edict only m_pParent and the name are recorded. No move link is made, so the
	// placement does not depend on the parent.
	if (!edict())
		return;

	// The world frame before linking: once linked, a recompute would read the parent.
	const Matrix3x4 world = EntityToWorldTransform();
	// The caches can be read directly, because EntityToWorldTransform has just refreshed them.
	const Vector absOrigin = m_vecAbsOrigin;
	const QAngle absAngles = m_angAbsRotation;

	LinkChild(resolved, this);
	// An attachment of -1 keeps the current one. The index has to be in place before
	// GetParentToWorldTransform below, which reads it to choose the frame.
	if (attachment != -1 && attachment != m_iParentAttachment)
	{
		m_iParentAttachment = static_cast<int8_t>(attachment);
		NetworkStateChanged();
	}

	Matrix3x4 parentToWorld, worldToParent, local;
	GetParentToWorldTransform(parentToWorld);
	MatrixInvertRigid(parentToWorld, worldToParent);
	// Local is the inverse of the parent's frame times the world frame. With a parent at (100, 0,
	// 0) and yaw 90, a child at (110, 5, 3) differs by (10, 5, 3), which turned back by 90 degrees
	// gives (5, -10, 3).
	ConcatTransforms(worldToParent, world, local);
	QAngle localAngles;
	MatrixToAngles(local, localAngles);
	Vector localOrigin;
	MatrixGetColumn(local, 3, localOrigin);
	SetLocalAngles(localAngles);
	UTIL_SetOrigin(this, localOrigin, false);
	// The world velocity now depends on the parent too, so it is marked stale here and in
	// everything below.
	InvalidatePhysicsRecursive(0x4);

	// Keep the world placement bit for bit rather than as the recomposed product.
	m_rgflCoordinateFrame = world;
	m_vecAbsOrigin = absOrigin;
	m_angAbsRotation = absAngles;
	// The setters above marked the entity dirty. Left set, the bit would make the next read
	// replace the saved frame with a recomposed one. Descendants keep their own bits and recompute
	// from this frame.
	RemoveEFlags(EFLAG_DIRTY_ABSTRANSFORM);
}

void CBaseEntity::FollowEntity(CBaseEntity* target, bool boneMerge)
{
	if (!target)
	{
		StopFollowingEntity();
		return;
	}
	// SetParent writes a local placement that keeps the entity where it stood, so the zeros below
	// must come after it to put the entity onto its target.
	SetParent(target, -1);
	SetMoveType(MOVETYPE_NONE);
	if (boneMerge)
		AddEffects(EFFECTF_BONEMERGE);
	AddSolidFlags(SOLIDF_NOT_SOLID);
	SetLocalOrigin(Vector(0, 0, 0));
	SetLocalAngles(QAngle(0, 0, 0));
}

void CBaseEntity::StopFollowingEntity()
{
	if (!IsFollowingEntity())
		return;
	// Leaves the entity at the world placement it had while following.
	SetParent(nullptr);
	RemoveEffects(EFFECTF_BONEMERGE);
	RemoveSolidFlags(SOLIDF_NOT_SOLID);
	SetMoveType(MOVETYPE_NONE);
	CollisionRulesChanged();
}

bool CBaseEntity::IsFollowingEntity()
{
	// All three conditions must hold, so an entity that follows without bone merging does not
	// count, and StopFollowingEntity leaves it parented.
	return IsEffectActive(EFFECTF_BONEMERGE) && GetMoveType() == MOVETYPE_NONE && GetMoveParent();
}

CBaseEntity* CBaseEntity::GetFollowedEntity() { return IsFollowingEntity() ? GetMoveParent() : nullptr; }

// --- transforms --------------------------------------------------------------------------------------

void CBaseEntity::GetParentToWorldTransform(Matrix3x4& out) const
{
	CBaseEntity* parent = GetMoveParent();
	if (!parent)
	{
		// Identity lets callers multiply or invert the result without treating an unparented
		// entity separately.
		MatrixSetIdentity(out);
		return;
	}
	// A non-zero attachment uses that point's frame. If the parent is not animating or cannot
	// supply the attachment, the parent's own frame is used instead.
	if (m_iParentAttachment != 0)
	{
		Vector origin;
		QAngle angles;
		CBaseAnimating* animated = parent->GetBaseAnimating();
		if (animated && animated->GetAttachment(m_iParentAttachment, origin, angles))
		{
			AnglesToMatrixWithPosition(angles, origin, out);
			return;
		}
	}
	out = parent->EntityToWorldTransform();
}

void CBaseEntity::ParentSpaceToWorld(const Vector& point, Vector* out) const
{
	CBaseEntity* parent = GetMoveParent();
	if (!parent)
	{
		*out = point;
		return;
	}
	MatrixTransformPoint(point, parent->EntityToWorldTransform(), *out);
}

void CBaseEntity::CalcAbsolutePosition()
{
	// Recomputes only when stale. Asking for the parent's frame brings the parent up to date the
	// same way, so one read refreshes the chain above it, while siblings and children stay dirty
	// until they are read.
	if (!IsEFlagSet(EFLAG_DIRTY_ABSTRANSFORM))
		return;
	// Cleared before the work, so a position watcher that reads this entity's placement gets the
	// finished caches instead of starting another recompute.
	RemoveEFlags(EFLAG_DIRTY_ABSTRANSFORM);
	// Holds the local frame at first. For an entity without a parent this is already the world
	// frame.
	AnglesToMatrixWithPosition(m_angRotation, m_vecOrigin, m_rgflCoordinateFrame);
	CBaseEntity* parent = GetMoveParent();
	if (!parent)
	{
		m_vecAbsOrigin = m_vecOrigin;
		m_angAbsRotation = m_angRotation;
		if (HasDataObjectType(POSITIONWATCHER))
			NotifyPositionWatchers(this);
		return;
	}
	Matrix3x4 parentToWorld;
	GetParentToWorldTransform(parentToWorld);
	// Copied because the product is written back into the same matrix.
	const Matrix3x4 local = m_rgflCoordinateFrame;
	ConcatTransforms(parentToWorld, local, m_rgflCoordinateFrame);
	MatrixGetColumn(m_rgflCoordinateFrame, 3, m_vecAbsOrigin);
	// With zero local angles the parent's angles are copied, so the two compare exactly equal; a
	// trip through the matrix could round them. An attachment may be turned differently from its
	// parent, so that case goes through the matrix.
	if (m_angRotation == QAngle(0, 0, 0) && m_iParentAttachment == 0)
		m_angAbsRotation = parent->GetAbsAngles();
	else
		MatrixToAngles(m_rgflCoordinateFrame, m_angAbsRotation);
	if (HasDataObjectType(POSITIONWATCHER))
		NotifyPositionWatchers(this);
}

void CBaseEntity::CalcAbsoluteVelocity()
{
	if (!IsEFlagSet(EFLAG_DIRTY_ABSVELOCITY))
		return;
	RemoveEFlags(EFLAG_DIRTY_ABSVELOCITY);
	CBaseEntity* parent = GetMoveParent();
	if (!parent)
	{
		m_vecAbsVelocity = m_vecVelocity;
		return;
	}
	Vector rotated;
	// The local velocity is turned by the parent's frame, then the parent's own velocity is added.
	// With a parent at yaw 180 moving at (1, 0, 0), a local (2, 0, 0) turns into (-2, 0, 0) and
	// gives (-1, 0, 0). A parent's spin adds nothing here.
	MatrixRotateVector(m_vecVelocity, parent->EntityToWorldTransform(), rotated);
	m_vecAbsVelocity = rotated + parent->GetAbsVelocity();
}

// The cast is needed because a read may refresh the caches. The result refers to the cache itself,
// so callers that move the entity afterwards must copy it first.
const Vector& CBaseEntity::GetAbsOrigin() const
{
	const_cast<CBaseEntity*>(this)->CalcAbsolutePosition();
	return m_vecAbsOrigin;
}

const QAngle& CBaseEntity::GetAbsAngles() const
{
	const_cast<CBaseEntity*>(this)->CalcAbsolutePosition();
	return m_angAbsRotation;
}

const Vector& CBaseEntity::GetAbsVelocity() const
{
	const_cast<CBaseEntity*>(this)->CalcAbsoluteVelocity();
	return m_vecAbsVelocity;
}

const Matrix3x4& CBaseEntity::EntityToWorldTransform() const
{
	const_cast<CBaseEntity*>(this)->CalcAbsolutePosition();
	return m_rgflCoordinateFrame;
}

void CBaseEntity::WorldToEntitySpace(const Vector& in, Vector* out) const
{
	MatrixInverseTransformPoint(in, EntityToWorldTransform(), *out);
}

// --- setters ---------------------------------------------------------------------------------------------

void CBaseEntity::SetLocalOrigin(const Vector& origin)
{
	if (!IsFiniteVector(origin))
		return;
	// An unchanged value costs nothing: no dirty bits, no network update and no new simulation
	// time.
	if (origin == m_vecOrigin)
		return;
	// Only marks this entity and its descendants stale; the matrices are rebuilt when somebody
	// next reads them.
	InvalidatePhysicsRecursive(0x1);
	m_vecOrigin = origin;
	NetworkStateChanged();
	m_flSimulationTime = Now();
}

void CBaseEntity::SetLocalAngles(const QAngle& angles)
{
	// Non-finite angles would poison the matrices of the whole hierarchy below.
	if (!IsFiniteAngles(angles))
		return;
	if (angles == m_angRotation)
		return;
	InvalidatePhysicsRecursive(0x2);
	m_angRotation = angles;
	NetworkStateChanged();
	m_flSimulationTime = Now();
}

// Splits the matrix into translation, held in column 3, and angles, and gives each to its own
// setter. If the translation is not finite, it is dropped and the angles are still tried.
void CBaseEntity::SetLocalTransform(const Matrix3x4& localTransform)
{
	Vector origin;
	MatrixGetColumn(localTransform, 3, origin);
	if (IsFiniteVector(origin))
		SetLocalOrigin(origin);
	QAngle angles;
	MatrixToAngles(localTransform, angles);
	SetLocalAngles(angles);
}

void CBaseEntity::SetLocalVelocity(const Vector& velocity)
{
	if (velocity == m_vecVelocity)
		return;
	InvalidatePhysicsRecursive(0x4);
	// Called while the field still holds the old velocity.
	NotifyVelocityChange();
	m_vecVelocity = velocity;
	NetworkStateChanged();
}

void CBaseEntity::SetAbsOrigin(const Vector& origin)
{
	// The cache has to be current for two reasons: the comparison below uses it, and only column 3
	// of the matrix is replaced, so the rotation part must already be right.
	CalcAbsolutePosition();
	if (origin == m_vecAbsOrigin)
		return;
	InvalidatePhysicsRecursive(0x1);
	// Invalidation has just marked this entity too, but its caches are written directly here. Only
	// the descendants need to stay dirty.
	RemoveEFlags(EFLAG_DIRTY_ABSTRANSFORM);
	m_vecAbsOrigin = origin;
	MatrixSetColumn(origin, 3, m_rgflCoordinateFrame);

	Vector local = origin;
	if (GetMoveParent())
	{
		Matrix3x4 parentToWorld;
		GetParentToWorldTransform(parentToWorld);
		MatrixInverseTransformPoint(origin, parentToWorld, local);
	}
	// Network state and simulation time follow the local value, so they are left alone if the
	// conversion gives the stored one.
	if (local != m_vecOrigin)
	{
		m_vecOrigin = local;
		NetworkStateChanged();
		m_flSimulationTime = Now();
	}
}

void CBaseEntity::SetAbsAngles(const QAngle& angles)
{
	// As SetLocalAngles: an angle that is not finite (a map's "angles" past a float's range) would
	// poison the matrices of the whole hierarchy below.
	if (!IsFiniteAngles(angles))
		return;
	CalcAbsolutePosition();
	if (angles == m_angAbsRotation)
		return;
	InvalidatePhysicsRecursive(0x2);
	RemoveEFlags(EFLAG_DIRTY_ABSTRANSFORM);
	m_angAbsRotation = angles;
	// Uses the cached origin, which CalcAbsolutePosition has refreshed above. The matrix must be
	// complete before the local frame is derived from it.
	AnglesToMatrixWithPosition(angles, m_vecAbsOrigin, m_rgflCoordinateFrame);

	QAngle local = angles;
	if (CBaseEntity* parent = GetMoveParent())
	{
		// Matching the parent gives exact zeros instead of rounded leftovers, and
		// CalcAbsolutePosition looks for exact zeros when it copies the parent's angles.
		if (angles == parent->GetAbsAngles())
		{
			local.Init(0, 0, 0);
		}
		else
		{
			Matrix3x4 parentToWorld, worldToParent, localFrame;
			GetParentToWorldTransform(parentToWorld);
			MatrixInvertRigid(parentToWorld, worldToParent);
			ConcatTransforms(worldToParent, m_rgflCoordinateFrame, localFrame);
			MatrixToAngles(localFrame, local);
		}
	}
	if (local != m_angRotation)
	{
		m_angRotation = local;
		NetworkStateChanged();
		m_flSimulationTime = Now();
	}
}

void CBaseEntity::SetAbsVelocity(const Vector& velocity)
{
	if (velocity == GetAbsVelocity())
		return;
	InvalidatePhysicsRecursive(0x4);
	RemoveEFlags(EFLAG_DIRTY_ABSVELOCITY);
	m_vecAbsVelocity = velocity;
	Vector local = velocity;
	// Reverses CalcAbsoluteVelocity, so the order is reversed as well: the parent's velocity is
	// subtracted first and the rest is turned into the parent's space.
	if (CBaseEntity* parent = GetMoveParent())
		MatrixInverseRotateVector(velocity - parent->GetAbsVelocity(), parent->EntityToWorldTransform(), local);
	if (local != m_vecVelocity)
	{
		NotifyVelocityChange();
		m_vecVelocity = local;
		NetworkStateChanged();
	}
}

void CBaseEntity::SetBaseVelocity(const Vector& velocity)
{
	if (velocity == m_vecBaseVelocity)
		return;
	// As with the other change notices in these setters, the call comes before the field is
	// written.
	NotifyBaseVelocityChange();
	m_vecBaseVelocity = velocity;
	NetworkStateChanged();
}

void CBaseEntity::SetLocalAngularVelocity(const QAngle& angularVelocity)
{
	if (angularVelocity == m_vecAngVelocity)
		return;
	m_vecAngVelocity = angularVelocity;
	NetworkStateChanged();
}

void CBaseEntity::SetViewOffset(const Vector& offset)
{
	if (offset == m_vecViewOffset)
		return;
	NotifyViewOffsetChange();
	m_vecViewOffset = offset;
	NetworkStateChanged();
}

void CBaseEntity::SetFriction(float friction)
{
	if (friction == m_flFriction)
		return;
	NotifyFrictionChange();
	m_flFriction = friction;
	NetworkStateChanged();
}

void CBaseEntity::SetWaterLevel(int level)
{
	if (level == m_nWaterLevel)
		return;
	// Gets the new level as an argument while m_nWaterLevel still holds the old one, so both are
	// at hand.
	NotifyWaterLevelChange(level);
	m_nWaterLevel = level;
	NetworkStateChanged();
}

// Marks what a change makes stale, here and below: 0x1 is position, 0x2 angles, 0x4 velocity. 0x8
// marks nothing on the entity itself and concerns children on attachments.
void CBaseEntity::InvalidatePhysicsRecursive(int changeFlags)
{
	if (changeFlags & 0x4)
		AddEFlags(EFLAG_DIRTY_ABSVELOCITY);
	if (changeFlags & 0x1)
	{
		CollisionProp()->MarkPartitionHandleDirty();
		AddEFlags(EFLAG_DIRTY_ABSTRANSFORM | EFLAG_DIRTY_PVS_INFORMATION);
	}
	// Turning in place makes the cached matrix stale but sets neither the visibility bit nor the
	// velocity bit on the entity itself.
	if (changeFlags & 0x2)
	{
		if (CollisionProp()->RotationChangesSurroundingBox())
			CollisionProp()->MarkSurroundingBoundsDirty();
		AddEFlags(EFLAG_DIRTY_ABSTRANSFORM);
	}

	// When a parent turns, its children swing around it, so their position and velocity change as
	// well: 0x2 here becomes 0x7 for them. A pure 0x1 or 0x4 is passed down unchanged.
	int childFlags = changeFlags;
	if (childFlags & 0x2)
		childFlags |= 0x1 | 0x4;
	if (childFlags & 0x8)
		childFlags = 0x7;
	for (CBaseEntity* child = FirstMoveChild(); child; child = child->NextMovePeer())
	{
		// For 0x8 alone, only children on an attachment are affected; those placed by the parent's
		// own frame are skipped with everything below them. Combined with other bits, 0x8 sends
		// 0x7 to every child.
		if (changeFlags == 0x8)
		{
			if (child->m_iParentAttachment != 0)
				child->InvalidatePhysicsRecursive(0x7);
			continue;
		}
		child->InvalidatePhysicsRecursive(childFlags);
	}
}

bool CBaseEntity::IsInWorld() const
{
	// An entity without an edict counts as inside wherever it is.
	if (!edict())
		return true;
	const Vector& origin = GetAbsOrigin();
	const Vector& velocity = GetAbsVelocity();
	for (int i = 0; i < 3; ++i)
	{
		// Tested for each axis, and the limit itself is already outside: 16383.9 passes, 16384
		// does not. The speed limit works the same way.
		if (origin[i] >= 16384.0f || origin[i] <= -16384.0f)
			return false;
		if (velocity[i] >= 2000.0f || velocity[i] <= -2000.0f)
			return false;
	}
	return true;
}

void CBaseEntity::UpdateWaterState()
{
	const int kWaterMask = 0x4030;
	Vector feet;
	// The centre of the bottom face of the bounds.
	CollisionProp()->NormalizedToWorldSpace(Vector(0.5f, 0.5f, 0.0f), &feet);
	// Without a trace interface the contents are 0 and the entity counts as dry. The later traces
	// need no check of their own, since they are reached only with non-zero contents.
	int contents = enginetrace ? enginetrace->GetPointContents(feet, nullptr) : 0;
	if (!(contents & kWaterMask))
	{
		SetWaterLevel(0);
		m_nWaterType = 0;
		return;
	}
	// The type keeps every contents bit: the current bits steer the entity.
	m_nWaterType = contents;
	// Bounds of no size have no separate waist to test, so touching water counts as fully under.
	if (CollisionProp()->BoundingRadius() == 0.0f)
	{
		SetWaterLevel(3);
		return;
	}
	// Waist and eyes are tested straight above the feet.
	int level = 1;
	// The levels build on each other: 1 for feet, 2 for waist, 3 for eyes. If the waist is dry,
	// the eyes are not tested.
	feet.z = WorldSpaceCenter().z;
	if (enginetrace->GetPointContents(feet, nullptr) & kWaterMask)
	{
		level = 2;
		feet.z = EyePosition().z;
		if (enginetrace->GetPointContents(feet, nullptr) & kWaterMask)
			level = 3;
	}
	SetWaterLevel(level);
}

// --- teleport --------------------------------------------------------------------------------------------

void CBaseEntity::Teleport(const Vector* newPosition, const QAngle* newAngles, const Vector* newVelocity)
{
	if (g_TeleportList.Find(this) >= 0)
		return;
	g_TeleportList.AddToTail(this);

	CUtlVector<CBaseEntity*> entities;
	CollectHierarchy(this, entities);
	CUtlVector<TeleportSystemEvent_t> before;
	// All old placements are recorded before anything moves, because moving the first entity
	// changes the world placement of those below it. Index i matches the entity list.
	for (int i = 0; i < entities.Count(); ++i)
	{
		TeleportSystemEvent_t record;
		record.prevOrigin = entities[i]->GetAbsOrigin();
		record.prevAngles = entities[i]->GetAbsAngles();
		before.AddToTail(record);
	}

	for (int i = 0; i < entities.Count(); ++i)
	{
		CBaseEntity* entity = entities[i];
		int solidFlags = entity->GetSolidFlags();
		// Stays set while the event is reported, so listeners see the entity as not solid. The
		// saved flags are put back at the end of the pass.
		entity->AddSolidFlags(SOLIDF_NOT_SOLID);
		if (i == 0)
		{
			// Only the first entity is written; a null argument leaves that part as it was. The
			// angles are set as local ones, the velocity as a world one.
			if (newAngles)
			{
				entity->SetLocalAngles(*newAngles);
				if (CBasePlayer* player = ToBasePlayer(entity))
					player->SnapEyeAngles(*newAngles);
			}
			if (newVelocity)
			{
				entity->SetAbsVelocity(*newVelocity);
				entity->SetBaseVelocity(Vector(0, 0, 0));
			}
			if (newPosition)
			{
				entity->AddEffects(EFFECTF_NOINTERP);
				UTIL_SetOrigin(entity, *newPosition, false);
			}
		}
		else
		{
			// The local placement is unchanged and the parent came earlier in the list, so this
			// gives the final world placement.
			entity->CalcAbsolutePosition();
		}

		TeleportSystemEvent_t& record = before[i];
		record.physicsRotate = true;
		if (IPhysicsObject* physics = entity->VPhysicsGetObject())
		{
			// The same velocity goes to the physics object of every entity in the hierarchy.
			if (newVelocity)
				physics->SetVelocity(newVelocity, nullptr);
			// Players and box-shaped entities do not turn their physics object, so it gets zero
			// angles, and listeners are told through the record.
			record.physicsRotate = !(entity->IsPlayer() || entity->GetSolid() == SHAPE_BBOX);
			physics->SetPosition(entity->GetAbsOrigin(),
								 record.physicsRotate ? entity->GetAbsAngles() : QAngle(0, 0, 0), true);
		}
		if (g_pNotify)
			g_pNotify->ReportSystemEvent(entity, NOTIFY_EVENT_TELEPORT, &record);
		entity->SetSolidFlags(solidFlags);
	}

	for (int i = 0; i < entities.Count(); ++i)
		entities[i]->CollisionRulesChanged();

	// Removed only after the last callback, so that none of them can start a second teleport of
	// this entity.
	g_TeleportList.FindAndRemove(this);
	DestroyDataObject(STEPSIMULATION);
}

// --- physics moves ------------------------------------------------------------------------------------------

void CBaseEntity::UpdateChildrenAfterMove()
{
	float frameTime = g_engineGlobals ? g_engineGlobals->frametime : 0.0f;
	for (CBaseEntity* child = FirstMoveChild(); child; child = child->NextMovePeer())
	{
		// Triggers are asked for separately, as an entity may be a trigger without being solid.
		if (child->IsSolid() || child->CollisionProp()->IsSolidFlagSet(SOLIDF_TRIGGER))
			child->TouchTriggersAfterMove(nullptr);
		if (child->GetMoveType() != MOVETYPE_VPHYSICS)
			child->UpdatePhysicsShadowToCurrentPosition(frameTime);
		child->UpdateChildrenAfterMove();
	}
}

void CBaseEntity::RetouchLinkedEntities()
{
	touchlink_t* head = static_cast<touchlink_t*>(GetDataObject(TOUCHLINK));
	if (!head)
		return;
	// The list is a ring whose head carries no touch, so reaching the head again ends the walk.
	for (touchlink_t* link = head->nextLink; link != head;)
	{
		// Read before Touch, which may lead to this link being removed.
		touchlink_t* next = link->nextLink;
		CBaseEntity* touched = link->entityTouched.Get();
		// A link counts if it carries the entity's present stamp or the special stamp -1.
		const bool current = link->touchStamp == touchStamp || link->touchStamp == -1;
		// Deletion is checked on every pass, because an earlier Touch may have marked this entity.
		if (current && touched && !IsMarkedForDeletion() && !touched->IsMarkedForDeletion())
			Touch(touched);
		link = next;
	}
}

void CBaseEntity::TouchTriggersAfterMove(const Vector* previousAbsOrigin)
{
	if (!edict() || entindex() == 0)
		return;
	// Solid and trigger are judged independently; an entity that is both makes both engine calls
	// below.
	bool solid =
		GetSolid() != SHAPE_NONE && !CollisionProp()->IsSolidFlagSet(SOLIDF_NOT_SOLID) && CollisionProp()->IsSolid();
	bool trigger = CollisionProp()->IsSolidFlagSet(SOLIDF_TRIGGER);
	if (!solid && !trigger)
		return;
	// A BSP shape takes its geometry from a model, so it needs a model index or a non-empty model
	// name.
	if (GetSolid() == SHAPE_BSP && !GetModelIndex() && !(m_ModelName && STRING(m_ModelName)[0]))
	{
		Warning("Inserted %s with no model\n", GetClassname());
		return;
	}
	SetCheckUntouch(true);
	// The engine's overlap notices refresh the touch links against the new
	// stamp; links they do not refresh end at the untouch check.
	if (!engine)
		return;
	if (solid)
		engine->SolidMoved(edict(), CollisionProp(), previousAbsOrigin, false);
	if (trigger)
		engine->TriggerMoved(edict(), false);
}
