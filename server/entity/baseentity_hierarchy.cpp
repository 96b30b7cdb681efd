// Hierarchy links and placement. The links are complete; the transforms are
// the plain local-to-parent composition, without attachments.
#include <cmath>

#include "server/entity/baseentity.h"
#include "server/entity/hierarchy.h"

void LinkChild(CBaseEntity* parent, CBaseEntity* child)
{
	if (!parent || !child)
		return;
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
	EHANDLE* link = &parent->m_hMoveChild;
	while (CBaseEntity* current = link->Get())
	{
		if (current == child)
		{
			*link = child->m_hMovePeer;
			if (child->m_hMoveParent.Get())
				child->NetworkStateChanged();
			child->m_hMoveParent.Term();
			child->m_hMovePeer.Term();
			child->UpdateTransmitState();
			child->TouchWaterContents(2, 0);
			return;
		}
		link = &current->m_hMovePeer;
	}
}

void UnlinkFromParent(CBaseEntity* entity)
{
	if (!entity || !entity->GetMoveParent())
		return;
	Vector origin = entity->GetAbsOrigin();
	QAngle angles = entity->GetAbsAngles();
	Vector velocity = entity->GetAbsVelocity();
	UnlinkChild(entity->GetMoveParent(), entity);
	entity->SetLocalOrigin(origin);
	entity->SetLocalAngles(angles);
	entity->SetLocalVelocity(velocity);
}

void TransferChildren(CBaseEntity* oldParent, CBaseEntity* newParent)
{
	if (!oldParent)
		return;
	while (CBaseEntity* child = oldParent->FirstMoveChild())
	{
		Vector origin = child->GetAbsOrigin();
		QAngle angles = child->GetAbsAngles();
		Vector velocity = child->GetAbsVelocity();
		UnlinkChild(oldParent, child);
		LinkChild(newParent, child);
		child->InvalidatePhysicsRecursive(0x7);
		child->SetAbsOrigin(origin);
		child->SetAbsAngles(angles);
		child->SetAbsVelocity(velocity);
		if (!newParent)
			break;
	}
}

void UnlinkAllChildren(CBaseEntity* entity)
{
	while (CBaseEntity* child = entity ? entity->FirstMoveChild() : nullptr)
		UnlinkFromParent(child);
}

int GetAllChildren(CBaseEntity* entity, CUtlVector<CBaseEntity*>& list)
{
	if (!entity)
		return 0;
	int count = 0;
	for (CBaseEntity* child = entity->FirstMoveChild(); child; child = child->NextMovePeer())
	{
		list.AddToTail(child);
		count += 1 + GetAllChildren(child, list);
	}
	return count;
}

CBaseEntity* GetRootMoveParent(CBaseEntity* entity)
{
	while (entity && entity->GetMoveParent())
		entity = entity->GetMoveParent();
	return entity;
}

void CBaseEntity::SetParent(CBaseEntity* parent, int attachment)
{
	UnlinkFromParent(this);
	NetworkStateChanged();
	m_pParent = parent == this ? nullptr : parent;
	CBaseEntity* resolved = m_pParent.Get();
	if (!resolved)
	{
		m_iParent = NULL_STRING;
		return;
	}
	m_iParent = resolved->GetEntityName();
	if (!edict())
		return;
	LinkChild(resolved, this);
	if (attachment >= 0)
		m_iParentAttachment = static_cast<int8_t>(attachment);
	// Keep the world placement: the local frame becomes the old world frame in parent space.
	matrix3x4_t parentInverse, local;
	MatrixInvertRigid(resolved->EntityToWorldTransform(), parentInverse);
	ConcatTransforms(parentInverse, m_rgflCoordinateFrame, local);
	Vector origin;
	MatrixGetColumn(local, 3, origin);
	QAngle angles;
	MatrixToAngles(local, angles);
	SetLocalOrigin(origin);
	SetLocalAngles(angles);
	InvalidatePhysicsRecursive(0x7);
}

void CBaseEntity::CalcAbsolutePosition()
{
	if (!IsEFlagSet(EFL_DIRTY_ABSTRANSFORM))
		return;
	RemoveEFlags(EFL_DIRTY_ABSTRANSFORM);
	AnglesToMatrixWithPosition(m_angRotation, m_vecOrigin, m_rgflCoordinateFrame);
	CBaseEntity* parent = GetMoveParent();
	if (!parent)
	{
		m_vecAbsOrigin = m_vecOrigin;
		m_angAbsRotation = m_angRotation;
		return;
	}
	matrix3x4_t local = m_rgflCoordinateFrame;
	ConcatTransforms(parent->EntityToWorldTransform(), local, m_rgflCoordinateFrame);
	MatrixGetColumn(m_rgflCoordinateFrame, 3, m_vecAbsOrigin);
	if (m_angRotation == QAngle(0, 0, 0) && m_iParentAttachment == 0)
		m_angAbsRotation = parent->GetAbsAngles();
	else
		MatrixToAngles(m_rgflCoordinateFrame, m_angAbsRotation);
}

void CBaseEntity::CalcAbsoluteVelocity()
{
	if (!IsEFlagSet(EFL_DIRTY_ABSVELOCITY))
		return;
	RemoveEFlags(EFL_DIRTY_ABSVELOCITY);
	CBaseEntity* parent = GetMoveParent();
	if (!parent)
	{
		m_vecAbsVelocity = m_vecVelocity;
		return;
	}
	Vector rotated;
	MatrixRotateVector(m_vecVelocity, parent->EntityToWorldTransform(), rotated);
	m_vecAbsVelocity = rotated + parent->GetAbsVelocity();
}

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

const matrix3x4_t& CBaseEntity::EntityToWorldTransform() const
{
	const_cast<CBaseEntity*>(this)->CalcAbsolutePosition();
	return m_rgflCoordinateFrame;
}

void CBaseEntity::SetLocalOrigin(const Vector& origin)
{
	if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z))
		return;
	if (origin == m_vecOrigin)
		return;
	InvalidatePhysicsRecursive(0x1);
	m_vecOrigin = origin;
	NetworkStateChanged();
}

void CBaseEntity::SetLocalAngles(const QAngle& angles)
{
	if (angles == m_angRotation)
		return;
	InvalidatePhysicsRecursive(0x2);
	m_angRotation = angles;
	NetworkStateChanged();
}

void CBaseEntity::SetLocalVelocity(const Vector& velocity)
{
	if (velocity == m_vecVelocity)
		return;
	InvalidatePhysicsRecursive(0x4);
	NotifyVelocityChange();
	m_vecVelocity = velocity;
}

void CBaseEntity::SetAbsOrigin(const Vector& origin)
{
	CalcAbsolutePosition();
	if (origin == m_vecAbsOrigin)
		return;
	Vector local = origin;
	if (CBaseEntity* parent = GetMoveParent())
		MatrixInverseTransformPoint(origin, parent->EntityToWorldTransform(), local);
	SetLocalOrigin(local);
	CalcAbsolutePosition();
}

void CBaseEntity::SetAbsAngles(const QAngle& angles)
{
	CalcAbsolutePosition();
	if (angles == m_angAbsRotation)
		return;
	if (!GetMoveParent())
	{
		SetLocalAngles(angles);
		return;
	}
	matrix3x4_t world, parentInverse, local;
	AnglesToMatrix(angles, world);
	MatrixInvertRigid(GetMoveParent()->EntityToWorldTransform(), parentInverse);
	ConcatTransforms(parentInverse, world, local);
	QAngle localAngles;
	MatrixToAngles(local, localAngles);
	SetLocalAngles(localAngles);
}

void CBaseEntity::SetAbsVelocity(const Vector& velocity)
{
	if (velocity == GetAbsVelocity())
		return;
	Vector local = velocity;
	if (CBaseEntity* parent = GetMoveParent())
		MatrixInverseRotateVector(velocity - parent->GetAbsVelocity(), parent->EntityToWorldTransform(), local);
	SetLocalVelocity(local);
}

void CBaseEntity::InvalidatePhysicsRecursive(int changeFlags)
{
	if (changeFlags & 0x4)
		AddEFlags(EFL_DIRTY_ABSVELOCITY);
	if (changeFlags & 0x1)
	{
		CollisionProp()->MarkPartitionHandleDirty();
		AddEFlags(EFL_DIRTY_ABSTRANSFORM | EFL_DIRTY_PVS_INFORMATION);
	}
	if (changeFlags & 0x2)
		AddEFlags(EFL_DIRTY_ABSTRANSFORM);

	int childFlags = changeFlags;
	if (childFlags & 0x2)
		childFlags |= 0x1 | 0x4;
	for (CBaseEntity* child = FirstMoveChild(); child; child = child->NextMovePeer())
	{
		if (changeFlags == 0x8)
		{
			if (child->m_iParentAttachment != 0)
				child->InvalidatePhysicsRecursive(0x7);
			continue;
		}
		child->InvalidatePhysicsRecursive((childFlags & 0x8) ? 0x7 : childFlags);
	}
}
