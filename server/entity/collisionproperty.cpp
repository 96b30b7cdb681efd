// The collision property: the shape's fields, bounds and the conversions the
// entity core needs. Partition upkeep, surrounding bounds and the engine's
// trace questions arrive with the collision services.
#include "server/entity/collisionproperty.h"

#include "server/entity/baseentity.h"

BEGIN_SIMPLE_DATADESC(CCollisionProperty)
	DEFINE_FIELD(m_vecMins, FIELD_VECTOR)
	DEFINE_FIELD(m_vecMaxs, FIELD_VECTOR)
	DEFINE_KEYFIELD(m_Solid, FIELD_INTEGER, "solid")
	DEFINE_FIELD(m_usSolidFlags, FIELD_SHORT)
	DEFINE_FIELD(m_nSurroundType, FIELD_CHARACTER)
	DEFINE_FIELD(m_flRadius, FIELD_FLOAT)
	DEFINE_FIELD(m_flTriggerBloat, FIELD_FLOAT)
	DEFINE_FIELD(m_vecSpecifiedSurroundingMins, FIELD_VECTOR)
	DEFINE_FIELD(m_vecSpecifiedSurroundingMaxs, FIELD_VECTOR)
	DEFINE_FIELD(m_vecSurroundingMins, FIELD_VECTOR)
	DEFINE_FIELD(m_vecSurroundingMaxs, FIELD_VECTOR)
END_DATADESC()

namespace
{
const QAngle kZeroAngles;
Vector g_CenterRing[128];
int g_CenterRingNext = 0;
} // namespace

CCollisionProperty::CCollisionProperty() { Init(nullptr); }

CCollisionProperty::~CCollisionProperty() { DestroyPartitionHandle(); }

void CCollisionProperty::Init(CBaseEntity* owner)
{
	m_pOuter = owner;
	m_vecMins = m_vecMaxs = Vector(0, 0, 0);
	m_vecSpecifiedSurroundingMins = m_vecSpecifiedSurroundingMaxs = Vector(0, 0, 0);
	m_vecSurroundingMins = m_vecSurroundingMaxs = Vector(0, 0, 0);
	m_flRadius = 0.0f;
	m_flTriggerBloat = 0.0f;
	m_usSolidFlags = 0;
	m_Solid = 0;
	m_nSurroundType = 0;
}

IHandleEntity* CCollisionProperty::GetEntityHandle() { return m_pOuter; }

void CCollisionProperty::SetSolid(int solid)
{
	if (solid == m_Solid)
		return;
	MarkSurroundingBoundsDirty();
	m_Solid = solid;
	if (m_pOuter)
	{
		m_pOuter->NetworkStateChanged();
		m_pOuter->CollisionRulesChanged();
	}
}

void CCollisionProperty::SetSolidFlags(int flags)
{
	int old = m_usSolidFlags;
	if (flags == old)
		return;
	m_usSolidFlags = static_cast<uint16_t>(flags);
	if (m_pOuter)
		m_pOuter->NetworkStateChanged();
	if ((old ^ flags) & (0x40 | 0x80))
		MarkSurroundingBoundsDirty();
	if (((old ^ flags) & 0x4) && m_pOuter)
		m_pOuter->CollisionRulesChanged();
}

void CCollisionProperty::SetCollisionBounds(const Vector& mins, const Vector& maxs)
{
	if (mins == m_vecMins && maxs == m_vecMaxs)
		return;
	m_vecMins = mins;
	m_vecMaxs = maxs;
	if (m_pOuter)
		m_pOuter->NetworkStateChanged();
	m_flRadius = (maxs - mins).Length() * 0.5f;
	MarkSurroundingBoundsDirty();
}

const Vector& CCollisionProperty::GetCollisionOrigin() const { return m_pOuter->GetAbsOrigin(); }

const QAngle& CCollisionProperty::GetCollisionAngles() const
{
	if (IsSolidFlagSet(0x40) || m_Solid == 0 || m_Solid == 2)
		return kZeroAngles;
	return m_pOuter->GetAbsAngles();
}

void CCollisionProperty::WorldToCollisionSpace(const Vector& in, Vector* out) const
{
	const QAngle& angles = GetCollisionAngles();
	if (angles == kZeroAngles)
	{
		*out = in - GetCollisionOrigin();
		return;
	}
	MatrixInverseTransformPoint(in, m_pOuter->EntityToWorldTransform(), *out);
}

void CCollisionProperty::CollisionToWorldSpace(const Vector& in, Vector* out) const
{
	const QAngle& angles = GetCollisionAngles();
	if (angles == kZeroAngles)
	{
		*out = in + GetCollisionOrigin();
		return;
	}
	MatrixTransformPoint(in, m_pOuter->EntityToWorldTransform(), *out);
}

const Vector& CCollisionProperty::WorldSpaceCenter() const
{
	Vector& centre = g_CenterRing[g_CenterRingNext];
	g_CenterRingNext = (g_CenterRingNext + 1) & 127;
	Vector& world = g_CenterRing[g_CenterRingNext];
	g_CenterRingNext = (g_CenterRingNext + 1) & 127;
	centre = m_vecMins + (m_vecMaxs - m_vecMins) * 0.5f;
	CollisionToWorldSpace(centre, &world);
	return world;
}

void CCollisionProperty::MarkSurroundingBoundsDirty()
{
	if (!m_pOuter)
		return;
	m_pOuter->AddEFlags(EFL_DIRTY_SURROUNDING_COLLISION_BOUNDS | EFL_DIRTY_PVS_INFORMATION);
	MarkPartitionHandleDirty();
}

void CCollisionProperty::MarkPartitionHandleDirty()
{
	// The dirty list arrives with the spatial-partition upkeep.
}

void CCollisionProperty::CreatePartitionHandle() {}

void CCollisionProperty::DestroyPartitionHandle() { m_Partition = 0xFFFF; }
