// The movement hierarchy: parents, children and siblings by handle, local
// values as the stored truth and absolute values as caches recomputed on the
// next query after a change marks them dirty.
#include <cfloat>

#include "brodel1/containers/utlvector.h"
#include "client/entry/client_util.h"
#include "client/entry/c_baseentity.h"
#include "client/view/cliententitylist.h"
#include "client/view/clientleafsystem.h"
#include "client/view/clientshadowmgr.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/physics_engine.h"

namespace
{
// Holds the entities that were linked to a parent, in no lasting order. Each one stores its own
// slot in m_nParentedListIndex, with -1 for not listed, and the two must change together.
CUtlVector<C_BaseEntity*> g_ParentedEntities;

// Angles in -180..180 by one step of 360 at most.
float NormalizeOnce(float angle)
{
	// 270 becomes -90, and 180 and -180 stay as they are. An angle more than a turn out stays out
	// of range: 725 gives 365.
	if (angle > 180.0f)
		return angle - 360.0f;
	if (angle < -180.0f)
		return angle + 360.0f;
	return angle;
}
} // namespace

// The sibling list is private to the entity; the parented list reaches in here.
class CHierarchyAccess
{
public:
	static int& ListIndex(C_BaseEntity* entity) { return entity->m_nParentedListIndex; }
};

int C_BaseEntity::ParentedCount() { return g_ParentedEntities.Count(); }

void C_BaseEntity::AddToParentedList()
{
	// A second call does nothing, so an entity is never listed twice and its stored slot stays the
	// right one.
	if (m_nParentedListIndex != -1)
		return;
	m_nParentedListIndex = g_ParentedEntities.AddToTail(this);
}

void C_BaseEntity::RemoveFromParentedList()
{
	if (m_nParentedListIndex == -1)
		return;
	// Removes without shifting the list: the last entry fills the gap. With A, B, C and A leaving,
	// C moves to slot 0, its index becomes 0, and slot 2 is dropped.
	const int last = g_ParentedEntities.Count() - 1;
	if (m_nParentedListIndex != last)
	{
		// The moved entity must learn its new slot, or its own later removal would take out some
		// other entry.
		C_BaseEntity* moved = g_ParentedEntities[last];
		g_ParentedEntities[m_nParentedListIndex] = moved;
		CHierarchyAccess::ListIndex(moved) = m_nParentedListIndex;
	}
	g_ParentedEntities.Remove(last);
	m_nParentedListIndex = -1;
}

// The links are stored as handles and resolved at each call, so no pointer to a relative is held
// between calls. Null means there is no such relative.
C_BaseEntity* C_BaseEntity::GetMoveParent() const { return ClientEntityFromHandle(m_hMoveParent); }
C_BaseEntity* C_BaseEntity::FirstMoveChild() const { return ClientEntityFromHandle(m_hMoveChild); }
C_BaseEntity* C_BaseEntity::NextMovePeer() const { return ClientEntityFromHandle(m_hMovePeer); }

C_BaseEntity* C_BaseEntity::GetTopMoveParent()
{
	// Gives the entity itself when it has no parent. The walk ends only because SetParent and
	// ApplyNetworkParent refuse loops.
	C_BaseEntity* top = this;
	while (C_BaseEntity* parent = top->GetMoveParent())
		top = parent;
	return top;
}

// Walks up from the candidate, starting with the candidate itself, so an entity counts as its own
// ancestor. That is how SetParent also refuses an entity as its own parent.
bool C_BaseEntity::IsAncestorOf(const C_BaseEntity* candidate) const
{
	for (const C_BaseEntity* e = candidate; e; e = e->GetMoveParent())
	{
		if (e == this)
			return true;
	}
	return false;
}

bool C_BaseEntity::IsMoveParentChanged() const
{
	// One handle names one entity: only different handles can name different ones.
	if (m_hNetworkMoveParent == m_hPreUpdateMoveParent)
		return false;
	// Different handles may still both resolve to null, and that counts as no change.
	return ClientEntityFromHandle(m_hNetworkMoveParent) != ClientEntityFromHandle(m_hPreUpdateMoveParent);
}

bool C_BaseEntity::IsFollowingEntity() const
{
	return IsEffectActive(EFFECTF_BONEMERGE) && m_MoveType == MOVETYPE_NONE && GetMoveParent();
}

// The base has no attachments: it ignores the number, gives its own place and reports success, so
// a child on any attachment number sits at the entity's origin.
bool C_BaseEntity::GetAttachment(int, Vector& origin, QAngle& angles)
{
	origin = GetAbsOrigin();
	angles = GetAbsAngles();
	return true;
}

void C_BaseEntity::GetFollowOrigin(C_BaseEntity* followed, Vector& origin, QAngle& angles)
{
	origin = followed->GetAbsOrigin();
	angles = followed->GetAbsAngles();
}

// --- links ---------------------------------------------------------------------------------

void C_BaseEntity::LinkChild(C_BaseEntity* child)
{
	// The child goes in at the front: with B, C in the list, linking A gives A, B, C. It must
	// already be off its former parent's list, since its peer links are overwritten here; both
	// callers unlink it first.
	child->m_hMovePrevPeer.Term();
	child->m_hMovePeer = m_hMoveChild;
	// The old first child has to be looked up before m_hMoveChild is replaced, or the new child
	// would be found and made its own previous peer.
	if (C_BaseEntity* oldFirst = FirstMoveChild())
		oldFirst->m_hMovePrevPeer = child->m_hSelfRef;
	m_hMoveChild = child->m_hSelfRef;
	child->m_hMoveParent = m_hSelfRef;
	child->AddToParentedList();
	child->Interp_RefreshDelaysInHierarchy();
}

void C_BaseEntity::UnlinkChild(C_BaseEntity* child)
{
	// The neighbours are joined through the child's own links, so those are cleared only
	// afterwards. From A, B, C, removing B sets C's previous to A and A's next to C; removing A
	// also moves the head to B.
	if (m_hMoveChild == child->m_hSelfRef)
		m_hMoveChild = child->m_hMovePeer;
	if (C_BaseEntity* next = child->NextMovePeer())
		next->m_hMovePrevPeer = child->m_hMovePrevPeer;
	if (C_BaseEntity* previous = ClientEntityFromHandle(child->m_hMovePrevPeer))
		previous->m_hMovePeer = child->m_hMovePeer;
	child->m_hMovePeer.Term();
	child->m_hMovePrevPeer.Term();
	child->m_hMoveParent.Term();
	child->RemoveFromParentedList();
	child->Interp_RefreshDelaysInHierarchy();
}

void C_BaseEntity::UnlinkFromHierarchy()
{
	// Leaves local and absolute values as they are, unlike SetParent, which converts them.
	if (C_BaseEntity* parent = GetMoveParent())
		parent->UnlinkChild(this);
	m_iParentAttachment = 0;
	// Takes the first child anew on each pass. Both branches remove it from the head of the list,
	// which is what lets the loop end.
	while (C_BaseEntity* child = FirstMoveChild())
	{
		if (child->GetMoveParent() != this)
		{
			Warning("C_BaseEntity::UnlinkFromHierarchy(): Entity has a child with the wrong parent!\n");
			// The child's recorded parent is another entity, so its own unlinking would not go
			// through this list. Unlinking it from here moves the head on.
			UnlinkChild(child);
			continue;
		}
		// Recursive, so the whole subtree comes apart: grandchildren lose their parents too.
		child->UnlinkFromHierarchy();
	}
}

void C_BaseEntity::SetParent(C_BaseEntity* parent, int attachment)
{
	// A null parent becomes the default handle, so clearing the parent of an entity that has none
	// also ends here.
	const CHandleBase newHandle = parent ? parent->m_hSelfRef : CHandleBase();
	if (newHandle == m_hMoveParent)
		return;
	// A chain that comes back here would make every walk up the hierarchy endless.
	if (parent && IsAncestorOf(parent))
	{
		Warning("C_BaseEntity::SetParent: entity %d would be its own ancestor; it has no parent\n", entindex());
		// The request is not dropped: the call goes on as a detachment and the entity also leaves
		// its present parent.
		parent = nullptr;
	}
	// Read while the old parent is still linked, since the absolute values derive from it. They
	// are copies because the getters return references to the members overwritten below.
	const Vector absOrigin = GetAbsOrigin();
	const QAngle absAngles = GetAbsAngles();
	const Vector absVelocity = GetAbsVelocity();
	if (C_BaseEntity* old = GetMoveParent())
		old->UnlinkChild(this);
	if (parent)
		parent->LinkChild(this);
	m_iParentAttachment = static_cast<uint8_t>(parent ? attachment : 0);
	// The setters return early when the value is unchanged, and here it is unchanged by intent. A
	// value no entity has makes them go on and derive local values against the new parent.
	m_vecAbsOrigin = Vector(FLT_MAX, FLT_MAX, FLT_MAX);
	m_angAbsRotation = QAngle(FLT_MAX, FLT_MAX, FLT_MAX);
	m_vecAbsVelocity = Vector(FLT_MAX, FLT_MAX, FLT_MAX);
	// Origin before angles: SetAbsAngles builds the matrix from m_vecAbsOrigin, which holds
	// FLT_MAX until this call.
	SetAbsOrigin(absOrigin);
	SetAbsAngles(absAngles);
	SetAbsVelocity(absVelocity);
}

// Keeps the local values and lets the absolute ones follow from the new parent, the reverse of
// SetParent, which holds the absolute place and rewrites the local one.
void C_BaseEntity::ApplyNetworkParent(C_BaseEntity* parent)
{
	if (parent == GetMoveParent())
		return;
	if (parent && IsAncestorOf(parent))
	{
		Warning("C_BaseEntity::ApplyNetworkParent: entity %d would be its own ancestor; it has no parent\n",
				entindex());
		parent = nullptr;
		// A refused parent means none. With no parent already, nothing changes and nothing needs
		// marking.
		if (!GetMoveParent())
			return;
	}
	if (C_BaseEntity* old = GetMoveParent())
		old->UnlinkChild(this);
	if (parent)
		parent->LinkChild(this);
	InvalidatePhysicsRecursive(POSITION_CHANGED | ANGLES_CHANGED | VELOCITY_CHANGED);
}

// --- invalidation and recomputation -------------------------------------------------------------

void C_BaseEntity::MarkRenderableChanged()
{
	if (m_hLeafRenderable != INVALID_CLIENT_RENDER_HANDLE)
		ClientLeafSystem()->MarkRenderableDirty(m_hLeafRenderable);
}

// Marks caches and computes no transform; the work waits for the next getter. The flags passed on
// to children can be wider than those that came in.
void C_BaseEntity::InvalidatePhysicsRecursive(int changeFlags)
{
	int dirty = 0;
	if (changeFlags & VELOCITY_CHANGED)
		dirty |= EFLAG_DIRTY_ABSVELOCITY;
	if (changeFlags & POSITION_CHANGED)
	{
		// The partition entry follows, and with it the leaves and the shadow.
		m_Collision.QueuePartitionRefresh();
		dirty |= EFLAG_DIRTY_ABSTRANSFORM | EFLAG_DIRTY_CLIENT_SURROUNDING_BOUNDS;
	}
	if (changeFlags & ANGLES_CHANGED)
	{
		// A turn either alters the surrounding box, which is then marked, or leaves it as it is,
		// and then the renderable and the shadow are told directly.
		if (m_Collision.DoesRotationInvalidateSurroundingBox())
			m_Collision.MarkSurroundingBoundsDirty();
		else
		{
			MarkRenderableChanged();
			ClientShadowMgr()->MarkEntityShadowDirty(this, false);
			ClientShadowMgr()->MarkTextureDirty(m_hShadow);
		}
		// Widened for the children alone, as this entity's own position and velocity were tested
		// above. Turning a parent by 90 degrees of yaw carries a child at local (64, 0, 0) round
		// to an offset of (0, 64, 0) and turns its velocity as well.
		changeFlags |= POSITION_CHANGED | VELOCITY_CHANGED;
		dirty |= EFLAG_DIRTY_ABSTRANSFORM;
	}
	if (changeFlags & ANIMATION_CHANGED)
		ClientShadowMgr()->MarkTextureDirty(m_hShadow);
	m_iEFlags |= dirty;

	// An animation alone moves only children on attachments or following exactly.
	bool onlyAttached = false;
	if (changeFlags & ANIMATION_CHANGED)
	{
		// Must be worked out before the next line overwrites the flags. An animation that comes
		// with any other change moves all children, so the filter applies to a lone animation.
		onlyAttached = (changeFlags & ~ANIMATION_CHANGED) == 0;
		changeFlags = POSITION_CHANGED | ANGLES_CHANGED | VELOCITY_CHANGED;
	}
	for (C_BaseEntity* child = FirstMoveChild(); child; child = child->NextMovePeer())
	{
		// Such a child hangs on the entity's origin, which an animation does not move, so it and
		// its subtree keep their caches.
		if (onlyAttached && child->m_iParentAttachment == 0 && !child->IsEffectActive(EFFECTF_BONEMERGE))
			continue;
		child->InvalidatePhysicsRecursive(changeFlags);
	}
}

void C_BaseEntity::GetParentTransform(Matrix3x4& out) const
{
	C_BaseEntity* parent = GetMoveParent();
	if (!parent)
	{
		MatrixSetIdentity(out);
		return;
	}
	Vector origin;
	QAngle angles;
	// Attachment 0 stands for the parent itself. If the parent cannot supply the attachment, its
	// own transform below is used.
	if (m_iParentAttachment != 0 && parent->GetAttachment(m_iParentAttachment, origin, angles))
	{
		AnglesToMatrixWithPosition(angles, origin, out);
		return;
	}
	MatrixCopy(parent->EntityToWorldTransform(), out);
}

namespace
{
// The clean case is asked for thousands of times a frame: it stays a test and a load, with the
// recomputation kept out of line so that the getters need no frame of their own.
inline bool AbsTransformDirty(int eflags)
{
	// With recomputation switched off the getters return the last cached values. The flag stays
	// set, so the work is done once it is on again.
	return C_BaseEntity::IsAbsRecomputationsEnabled() && (eflags & EFLAG_DIRTY_ABSTRANSFORM);
}
} // namespace

void C_BaseEntity::CalcAbsolutePosition()
{
	if (AbsTransformDirty(m_iEFlags))
		RecomputeAbsolutePosition();
}

[[gnu::noinline]] void C_BaseEntity::RecomputeAbsolutePosition()
{
	// Cleared before any work: the setters on the bone-merge path call CalcAbsolutePosition, which
	// would come back here without end if the flag were still set.
	m_iEFlags &= ~EFLAG_DIRTY_ABSTRANSFORM;
	C_BaseEntity* parent = GetMoveParent();
	if (!parent)
	{
		PlacementAnglesToMatrixWithPosition(m_angRotation, m_vecOrigin, m_matCoordinateFrame);
		m_vecAbsOrigin = m_vecOrigin;
		// The absolute angles are brought into range while the local ones stay as set: a local yaw
		// of 270 reads as -90 in absolute terms.
		for (int i = 0; i < 3; ++i)
			m_angAbsRotation[i] = NormalizeOnce(m_angRotation[i]);
		return;
	}
	if (IsEffectActive(EFFECTF_BONEMERGE))
	{
		// A merged entity ignores its local values and takes the place its parent gives. Going
		// through the setters writes the matching local values back and marks its own children.
		Vector origin;
		QAngle angles;
		GetFollowOrigin(parent, origin, angles);
		SetAbsOrigin(origin);
		SetAbsAngles(angles);
		return;
	}
	Matrix3x4 local, parentTransform;
	PlacementAnglesToMatrixWithPosition(m_angRotation, m_vecOrigin, local);
	GetParentTransform(parentTransform);
	// The local transform applies first, then the parent's, so the order of the arguments matters.
	// Column 3 of the result is the world origin.
	ConcatTransforms(parentTransform, local, m_matCoordinateFrame);
	MatrixGetColumn(m_matCoordinateFrame, 3, m_vecAbsOrigin);
	// An unrotated child takes the parent's angles as they are, which avoids rounding on the way
	// through the matrix.
	if (m_angRotation == QAngle(0, 0, 0) && m_iParentAttachment == 0)
		m_angAbsRotation = parent->GetAbsAngles();
	else
		MatrixToAngles(m_matCoordinateFrame, m_angAbsRotation);
	// An attachment of a parent that animates every frame moves without telling us.
	if (m_iParentAttachment != 0 && (parent->m_fFlags & 0x8))
		m_iEFlags |= EFLAG_DIRTY_ABSTRANSFORM;
}

void C_BaseEntity::CalcAbsoluteVelocity()
{
	// Velocity has its own dirty flag and does not heed the switch that holds back position
	// recomputation.
	if (!(m_iEFlags & EFLAG_DIRTY_ABSVELOCITY))
		return;
	m_iEFlags &= ~EFLAG_DIRTY_ABSVELOCITY;
	C_BaseEntity* parent = GetMoveParent();
	if (!parent)
	{
		m_vecAbsVelocity = m_vecVelocity;
		return;
	}
	// The getter brings the parent up to date first, and so on up the chain. With a parent at yaw
	// 90 moving at (100, 0, 0), a local (10, 0, 0) turns to (0, 10, 0) and gives (100, 10, 0).
	const Vector parentVelocity = parent->GetAbsVelocity();
	Vector rotated;
	MatrixRotateVector(m_vecVelocity, parent->EntityToWorldTransform(), rotated);
	m_vecAbsVelocity = rotated + parentVelocity;
}

const Vector& C_BaseEntity::GetAbsOrigin() const
{
	// The const_cast refreshes a cache inside a const query. The reference returned is to that
	// cache, so a caller who needs the old value after a change must copy it.
	if (AbsTransformDirty(m_iEFlags))
		const_cast<C_BaseEntity*>(this)->RecomputeAbsolutePosition();
	return m_vecAbsOrigin;
}

const QAngle& C_BaseEntity::GetAbsAngles() const
{
	if (AbsTransformDirty(m_iEFlags))
		const_cast<C_BaseEntity*>(this)->RecomputeAbsolutePosition();
	return m_angAbsRotation;
}

const Vector& C_BaseEntity::GetAbsVelocity() const
{
	const_cast<C_BaseEntity*>(this)->CalcAbsoluteVelocity();
	return m_vecAbsVelocity;
}

const Matrix3x4& C_BaseEntity::EntityToWorldTransform() const
{
	if (AbsTransformDirty(m_iEFlags))
		const_cast<C_BaseEntity*>(this)->RecomputeAbsolutePosition();
	return m_matCoordinateFrame;
}

void C_BaseEntity::WorldSpaceAABB(Vector* worldMins, Vector* worldMaxs) const
{
	// These boxes are never turned, and with zero angles there is nothing to turn, so the bounds
	// are just shifted: a minimum x of -16 at origin x 100 gives 84.
	constexpr int kSolidNone = 0, kSolidBBox = 2, kSolidForceWorldAligned = 0x40;
	const int solid = m_Collision.m_Solid;
	if ((m_Collision.m_usSolidFlags & kSolidForceWorldAligned) || solid == kSolidNone || solid == kSolidBBox ||
		GetAbsAngles() == QAngle(0, 0, 0))
	{
		const Vector& origin = GetAbsOrigin();
		*worldMins = origin + m_Collision.m_vecMins;
		*worldMaxs = origin + m_Collision.m_vecMaxs;
		return;
	}
	// For a turned box the result is the upright box around it, which can be larger than the box
	// itself.
	TransformBoundingBox(EntityToWorldTransform(), m_Collision.m_vecMins, m_Collision.m_vecMaxs, *worldMins,
						 *worldMaxs);
}

// --- setters ---------------------------------------------------------------------------------

void C_BaseEntity::SetLocalOrigin(const Vector& origin)
{
	// An unchanged value returns before anything is marked, so setting the same origin repeatedly
	// costs the children no recomputation.
	if (m_vecOrigin == origin)
		return;
	InvalidatePhysicsRecursive(POSITION_CHANGED);
	m_vecOrigin = origin;
}

void C_BaseEntity::SetLocalOriginDim(int dim, float value)
{
	if (m_vecOrigin[dim] == value)
		return;
	InvalidatePhysicsRecursive(POSITION_CHANGED);
	m_vecOrigin[dim] = value;
}

void C_BaseEntity::SetLocalAngles(const QAngle& angles)
{
	if (m_angRotation == angles)
		return;
	InvalidatePhysicsRecursive(ANGLES_CHANGED);
	m_angRotation = angles;
}

void C_BaseEntity::SetLocalVelocity(const Vector& velocity)
{
	if (m_vecVelocity == velocity)
		return;
	InvalidatePhysicsRecursive(VELOCITY_CHANGED);
	m_vecVelocity = velocity;
}

void C_BaseEntity::SetAbsOrigin(const Vector& origin)
{
	// Brings angles and matrix up to date before the dirty flag is cleared below. This setter
	// replaces only the position, so a stale rotation would otherwise pass for current.
	CalcAbsolutePosition();
	if (m_vecAbsOrigin == origin)
		return;
	InvalidatePhysicsRecursive(POSITION_CHANGED);
	// The invalidation marked this entity along with its children. Its own values are written
	// right here, so its flag comes off while the children keep theirs.
	m_iEFlags &= ~EFLAG_DIRTY_ABSTRANSFORM;
	m_vecAbsOrigin = origin;
	MatrixSetColumn(origin, 3, m_matCoordinateFrame);
	C_BaseEntity* parent = GetMoveParent();
	if (!parent)
	{
		m_vecOrigin = origin;
		return;
	}
	Matrix3x4 parentTransform;
	GetParentTransform(parentTransform);
	// Undoes the parent's transform: under an unturned parent at (256, 0, 8), a world origin of
	// (320, 0, 8) is stored as (64, 0, 0).
	MatrixInverseTransformPoint(origin, parentTransform, m_vecOrigin);
}

void C_BaseEntity::SetAbsAngles(const QAngle& angles)
{
	CalcAbsolutePosition();
	if (m_angAbsRotation == angles)
		return;
	InvalidatePhysicsRecursive(ANGLES_CHANGED);
	m_iEFlags &= ~EFLAG_DIRTY_ABSTRANSFORM;
	m_angAbsRotation = angles;
	AnglesToMatrixWithPosition(angles, m_vecAbsOrigin, m_matCoordinateFrame);
	C_BaseEntity* parent = GetMoveParent();
	if (!parent)
	{
		m_angRotation = angles;
		return;
	}
	if (angles == parent->GetAbsAngles())
	{
		m_angRotation = QAngle(0, 0, 0);
		return;
	}
	Matrix3x4 parentTransform, inverse, local;
	GetParentTransform(parentTransform);
	// Local is the parent's inverse times world, the counterpart of the product in
	// RecomputeAbsolutePosition. The matrix was rebuilt above, so it already holds the new angles.
	MatrixInvertRigid(parentTransform, inverse);
	ConcatTransforms(inverse, m_matCoordinateFrame, local);
	MatrixToAngles(local, m_angRotation);
}

void C_BaseEntity::SetAbsVelocity(const Vector& velocity)
{
	if (m_vecAbsVelocity == velocity)
		return;
	InvalidatePhysicsRecursive(VELOCITY_CHANGED);
	m_iEFlags &= ~EFLAG_DIRTY_ABSVELOCITY;
	m_vecAbsVelocity = velocity;
	C_BaseEntity* parent = GetMoveParent();
	if (!parent)
	{
		m_vecVelocity = velocity;
		return;
	}
	// The reverse of CalcAbsoluteVelocity: (100, 10, 0) less a parent's (100, 0, 0) is (0, 10, 0),
	// and turned back from yaw 90 it is stored as (10, 0, 0).
	const Vector relative = velocity - parent->GetAbsVelocity();
	MatrixInverseRotateVector(relative, parent->EntityToWorldTransform(), m_vecVelocity);
}

void C_BaseEntity::StartFollowing(C_BaseEntity* entity, bool boneMerge)
{
	if (!entity)
	{
		StopFollowing();
		return;
	}
	// SetParent keeps the world place by rewriting the local values, so the zeroing below must
	// come after it to bring the entity onto its parent.
	SetParent(entity);
	SetMoveType(MOVETYPE_NONE, 0);
	if (boneMerge)
		AddEffects(EFFECTF_BONEMERGE);
	m_Collision.m_usSolidFlags |= SOLIDF_NOT_SOLID;
	SetLocalOrigin(Vector(0, 0, 0));
	SetLocalAngles(QAngle(0, 0, 0));
}

void C_BaseEntity::StopFollowing()
{
	// Detached while the bone-merge effect is still on, so a stale position is recomputed from the
	// followed entity and the entity stays where it was last following.
	SetParent(nullptr);
	RemoveEffects(EFFECTF_BONEMERGE);
	m_Collision.m_usSolidFlags &= static_cast<uint16_t>(~SOLIDF_NOT_SOLID);
	SetMoveType(MOVETYPE_NONE, 0);
}

void C_BaseEntity::GetVectors(Vector* forward, Vector* right, Vector* up) const
{
	const Matrix3x4& frame = EntityToWorldTransform();
	if (forward)
		MatrixGetColumn(frame, 0, *forward);
	if (right)
	{
		// Column 1 of the matrix points left, hence the negation. A null pointer skips its axis.
		MatrixGetColumn(frame, 1, *right);
		*right = -*right;
	}
	if (up)
		MatrixGetColumn(frame, 2, *up);
}

void C_BaseEntity::SetLocalTransform(const Matrix3x4& local)
{
	Vector origin;
	QAngle angles;
	MatrixGetColumn(local, 3, origin);
	MatrixToAngles(local, angles);
	SetLocalOrigin(origin);
	SetLocalAngles(angles);
}

void C_BaseEntity::ParentSpacePointToWorld(const Vector& point, Vector& out) const
{
	if (!GetMoveParent())
	{
		out = point;
		return;
	}
	Matrix3x4 parent;
	GetParentTransform(parent);
	MatrixTransformPoint(point, parent, out);
}

void C_BaseEntity::ParentSpaceVectorToWorld(const Vector& vector, Vector& out) const
{
	// A vector is turned but not moved by the parent's origin, unlike a point. Without a parent,
	// parent space is world space.
	if (!GetMoveParent())
	{
		out = vector;
		return;
	}
	Matrix3x4 parent;
	GetParentTransform(parent);
	MatrixRotateVector(vector, parent, out);
}

// The delta is added to the local velocity, so under a parent it is taken in the parent's space.
void C_BaseEntity::AddVelocity(const Vector& delta)
{
	if (delta == Vector(0, 0, 0))
		return;
	if (GetMoveType() == MOVETYPE_VPHYSICS)
	{
		// A physics-driven entity's velocity lives in its object.
		if (IPhysicsObject* physics = VPhysicsGetObject())
			physics->AddVelocity(&delta, nullptr);
		// Returns with or without a physics object; without one the delta is dropped.
		return;
	}
	InvalidatePhysicsRecursive(VELOCITY_CHANGED);
	m_vecVelocity = m_vecVelocity + delta;
}

void C_BaseEntity::OnSave()
{
	// Brings the absolute members up to date, because Save writes them without asking the getters.
	CalcAbsolutePosition();
	CalcAbsoluteVelocity();
}

// --- the frame's passes over followers -------------------------------------------------------------

void C_BaseEntity::MarkFollowersDirty()
{
	// Sets the flag on the followers alone. Their children are marked later, when the
	// recomputation finds a new place and goes through SetAbsOrigin or SetAbsAngles.
	for (int i = 0; i < g_ParentedEntities.Count(); ++i)
	{
		if (g_ParentedEntities[i]->IsEffectActive(EFFECTF_BONEMERGE))
			g_ParentedEntities[i]->AddEFlags(EFLAG_DIRTY_ABSTRANSFORM);
	}
}

void C_BaseEntity::CalcFollowerPositions()
{
	// List order does not matter: a follower asks its parent through the getters, and a parent
	// still dirty is recomputed first.
	for (int i = 0; i < g_ParentedEntities.Count(); ++i)
	{
		if (g_ParentedEntities[i]->IsEffectActive(EFFECTF_BONEMERGE))
			g_ParentedEntities[i]->CalcAbsolutePosition();
	}
}

// One static switch for all entities. While it is off, positions are served from the caches, stale
// or not.
void C_BaseEntity::EnableAbsRecomputations(bool enable) { s_bAbsRecomputationEnabled = enable; }
