// What the shared touch and ground links ask of a client entity: its solidity,
// whether it can be stood on, its touch function and its touch stamp.
#include "brodel1/math/collision.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/modelinfo.h"

CHandleBase ClientHandleOfEntity(const C_BaseEntity* entity)
{
	return entity ? entity->GetRefEHandle() : CHandleBase();
}

void C_BaseEntity::Touch(C_BaseEntity* other)
{
	if (m_pfnTouch)
		(this->*m_pfnTouch)(other);
}

bool C_BaseEntity::IsSolid() const { return GetSolid() != SHAPE_NONE && !(GetSolidFlags() & SOLIDF_NOT_SOLID); }

bool C_BaseEntity::AllowsStanding() const
{
	if (GetSolidFlags() & SOLIDF_NOT_STANDABLE)
		return false;
	int solid = GetSolid();
	if (solid == SHAPE_BSP || solid == SHAPE_BBOX || solid == SHAPE_VPHYSICS)
		return true;
	return HasBrushCollision();
}

bool C_BaseEntity::HasBrushCollision() const
{
	if (GetSolid() == SHAPE_BSP)
		return true;
	// A physics shape made from a brush model collides as the brush does.
	return GetSolid() == SHAPE_VPHYSICS && m_pRenderModel && modelinfo && modelinfo->GetModelType(m_pRenderModel) == 1;
}

void C_BaseEntity::SetCheckUntouch(bool enable)
{
	if (!enable)
	{
		RemoveEFlags(EFLAG_CHECK_UNTOUCH);
		return;
	}
	++touchStamp;
	AddEFlags(EFLAG_CHECK_UNTOUCH);
}
