// The decal temporary entities: marks on brushes, on an entity's hit box,
// footprints, a player's logo, projected and world decals.
#include "server/effects/basetempentity.h"
#include "server/effects/temp_entities.h"

namespace
{
// Sends decal effects to clients, using one global instance per decal kind. Each CTempEntsSystem
// operation here checks FilterOutPredictingPlayer, copies its arguments into the matching instance
// and calls Create with the filter and delay. The send tables in the middle fix the bit width, and
// so the usable range, of each number. The operations overwrite every field their class declares,
// so nothing from an earlier decal is left over. Where a class has a Test, it fills fields with
// fixed values and calls TempEntBroadcast instead.
class CTEBSPDecal : public CBaseTempEntity
{
public:
	QV_SERVER_CLASS();
	using CBaseTempEntity::CBaseTempEntity;
	void Test(const Vector& origin, const QAngle& angles) override
	{
		m_nEntity = 0;
		m_nIndex = 0;
		m_vecOrigin = TempEntTracedPlacement(origin, angles);
		TempEntBroadcast(*this);
	}
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	// Stored and sent as given, without the encoding that the beam operations apply. The 11
	// unsigned bits hold 0 to 2047.
	int32_t m_nEntity = 0;
	// Sent in 9 unsigned bits, so the highest decal index that fits is 511.
	int32_t m_nIndex = 0;
};

class CTEDecal : public CBaseTempEntity
{
public:
	QV_SERVER_CLASS();
	using CBaseTempEntity::CBaseTempEntity;
	void Test(const Vector& origin, const QAngle& angles) override
	{
		m_nEntity = 0;
		m_nIndex = 0;
		m_vecOrigin = TempEntTracedPlacement(origin, angles);
		TempEntBroadcast(*this);
	}
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	Vector m_vecStart{0.0f, 0.0f, 0.0f};
	int32_t m_nEntity = 0;
	// Sent in 11 unsigned bits, like the entity index. No other decal class here carries a hit
	// box.
	int32_t m_nHitbox = 0;
	int32_t m_nIndex = 0;
};

// Does not override Test, so these fields get their values from CTempEntsSystem::FootprintDecal
// alone.
class CTEFootprintDecal : public CBaseTempEntity
{
public:
	QV_SERVER_CLASS();
	using CBaseTempEntity::CBaseTempEntity;
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	Vector m_vecDirection{0.0f, 0.0f, 0.0f};
	int32_t m_nEntity = 0;
	// Has 8 bits in this table, against 9 in the others that carry a decal index, so the limit
	// here is 255.
	int32_t m_nIndex = 0;
	// A character code, sent as an unsigned 8-bit number. The 'C' holds until the first
	// FootprintDecal call replaces it.
	unsigned char m_chMaterialType = 'C';
};

// Identifies the mark by player number; its table sends no decal index.
class CTEPlayerDecal : public CBaseTempEntity
{
public:
	QV_SERVER_CLASS();
	using CBaseTempEntity::CBaseTempEntity;
	void Test(const Vector& origin, const QAngle& angles) override
	{
		m_nPlayer = 1;
		m_nEntity = 0;
		m_vecOrigin = TempEntTracedPlacement(origin, angles);
		TempEntBroadcast(*this);
	}
	// Sent in 5 unsigned bits, so 0 to 31 fits.
	int32_t m_nPlayer = 0;
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	int32_t m_nEntity = 0;
};

class CTEProjectedDecal : public CBaseTempEntity
{
public:
	QV_SERVER_CLASS();
	using CBaseTempEntity::CBaseTempEntity;
	void Test(const Vector& origin, const QAngle& angles) override
	{
		m_flDistance = 1024.0f;
		m_nIndex = 0;
		m_angRotation = angles;
		Vector ahead, right;
		TempEntTestAxes(angles, ahead, right);
		// Uses a fixed offset where most of the other tests trace a placement, because this decal
		// also carries a rotation and a distance. From (0, 0, 0) facing along +x the point is (24,
		// 0, 24).
		m_vecOrigin = origin + Vector(0.0f, 0.0f, 24.0f) + ahead * 24.0f;
		TempEntBroadcast(*this);
	}
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	int32_t m_nIndex = 0;
	// Sent in 10 bits over 0 to 1024, in steps of about 1. The test uses the top of that range.
	float m_flDistance = 64.0f;
	// Each of the three angles is sent in 10 bits, about 0.35 degrees per step.
	QAngle m_angRotation{0.0f, 0.0f, 0.0f};
};

// Sends a position and a decal index, with no entity field.
class CTEWorldDecal : public CBaseTempEntity
{
public:
	QV_SERVER_CLASS();
	using CBaseTempEntity::CBaseTempEntity;
	void Test(const Vector& origin, const QAngle& angles) override
	{
		m_nIndex = 0;
		m_vecOrigin = TempEntTracedPlacement(origin, angles);
		TempEntBroadcast(*this);
	}
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	int32_t m_nIndex = 0;
};
} // namespace

// The decal tables embed DT_BaseTempEntity first and then list their own fields; a member left out
// of its table is not sent. Positions use PROPF_COORD, which has its own encoding, so the bit
// count is given as -1.
QV_SERVER_CLASS_IMPL(CTEBSPDecal, DT_TEBSPDecal)
SEND_TABLE_BEGIN(CTEBSPDecal, DT_TEBSPDecal)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseTempEntity)),
	SendPropVector(SEND_MEMBER(m_vecOrigin), -1, PROPF_COORD), SendPropInt(SEND_MEMBER(m_nEntity), 11, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nIndex), 9, PROPF_UNSIGNED),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEDecal, DT_TEDecal)
SEND_TABLE_BEGIN(CTEDecal, DT_TEDecal)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseTempEntity)),
	SendPropVector(SEND_MEMBER(m_vecOrigin), -1, PROPF_COORD), SendPropVector(SEND_MEMBER(m_vecStart), -1, PROPF_COORD),
	SendPropInt(SEND_MEMBER(m_nEntity), 11, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_nHitbox), 11, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nIndex), 9, PROPF_UNSIGNED),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEFootprintDecal, DT_TEFootprintDecal)
SEND_TABLE_BEGIN(CTEFootprintDecal, DT_TEFootprintDecal)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseTempEntity)),
	SendPropVector(SEND_MEMBER(m_vecOrigin), -1, PROPF_COORD),
	SendPropVector(SEND_MEMBER(m_vecDirection), -1, PROPF_COORD),
	SendPropInt(SEND_MEMBER(m_nEntity), 11, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_nIndex), 8, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_chMaterialType), 8, PROPF_UNSIGNED),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEPlayerDecal, DT_TEPlayerDecal)
SEND_TABLE_BEGIN(CTEPlayerDecal, DT_TEPlayerDecal)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseTempEntity)),
	SendPropVector(SEND_MEMBER(m_vecOrigin), -1, PROPF_COORD), SendPropInt(SEND_MEMBER(m_nEntity), 11, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nPlayer), 5, PROPF_UNSIGNED),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEProjectedDecal, DT_TEProjectedDecal)
SEND_TABLE_BEGIN(CTEProjectedDecal, DT_TEProjectedDecal)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseTempEntity)),
	SendPropVector(SEND_MEMBER(m_vecOrigin), -1, PROPF_COORD), SendPropQAngles(SEND_MEMBER(m_angRotation), 10),
	SendPropFloat(SEND_MEMBER(m_flDistance), 10, PROPF_ROUNDUP, 0.0f, 1024.0f),
	SendPropInt(SEND_MEMBER(m_nIndex), 9, PROPF_UNSIGNED),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEWorldDecal, DT_TEWorldDecal)
SEND_TABLE_BEGIN(CTEWorldDecal, DT_TEWorldDecal)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseTempEntity)),
	SendPropVector(SEND_MEMBER(m_vecOrigin), -1, PROPF_COORD), SendPropInt(SEND_MEMBER(m_nIndex), 9, PROPF_UNSIGNED),
SEND_TABLE_END()

namespace
{
// One reusable object per decal kind. The names differ from the class names, for example "Entity
// Decal" for CTEDecal.
CTEBSPDecal g_TEBSPDecal("BSP Decal");
CTEDecal g_TEDecal("Entity Decal");
CTEFootprintDecal g_TEFootprintDecal("Footprint Decal");
CTEPlayerDecal g_TEPlayerDecal("Player Decal");
CTEProjectedDecal g_TEProjectedDecal("Projected Decal");
CTEWorldDecal g_TEWorldDecal("World Decal");
} // namespace

// origin is read directly, so it must not be null.
void CTempEntsSystem::BSPDecal(IRecipientFilter& filter, float delay, const Vector* origin, int entityIndex,
							   int decalIndex)
{
	// On false the call ends before the pointer is read or the shared instance is changed. The
	// other decal operations begin the same way.
	if (!FilterOutPredictingPlayer(filter))
		return;
	g_TEBSPDecal.m_vecOrigin = *origin;
	g_TEBSPDecal.m_nEntity = entityIndex;
	g_TEBSPDecal.m_nIndex = decalIndex;
	g_TEBSPDecal.Create(filter, delay);
}

// origin and angles must both be non-null. A distance outside 0 to 1024 cannot be represented in
// the table.
void CTempEntsSystem::ProjectDecal(IRecipientFilter& filter, float delay, const Vector* origin, const QAngle* angles,
								   float distance, int decalIndex)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	g_TEProjectedDecal.m_vecOrigin = *origin;
	g_TEProjectedDecal.m_angRotation = *angles;
	g_TEProjectedDecal.m_flDistance = distance;
	g_TEProjectedDecal.m_nIndex = decalIndex;
	g_TEProjectedDecal.Create(filter, delay);
}

// Needs two valid positions, origin and start, and is the one decal operation that passes a hit
// box along with the entity.
void CTempEntsSystem::Decal(IRecipientFilter& filter, float delay, const Vector* origin, const Vector* start,
							int entityIndex, int hitbox, int decalIndex)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	g_TEDecal.m_vecOrigin = *origin;
	g_TEDecal.m_vecStart = *start;
	g_TEDecal.m_nEntity = entityIndex;
	g_TEDecal.m_nHitbox = hitbox;
	g_TEDecal.m_nIndex = decalIndex;
	g_TEDecal.Create(filter, delay);
}

// Both pointers must be non-null. Keep decalIndex at or below 255, because this table is narrower
// than the others.
void CTempEntsSystem::FootprintDecal(IRecipientFilter& filter, float delay, const Vector* origin,
									 const Vector* direction, int entityIndex, int decalIndex,
									 unsigned char materialType)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	g_TEFootprintDecal.m_vecOrigin = *origin;
	g_TEFootprintDecal.m_vecDirection = *direction;
	g_TEFootprintDecal.m_nEntity = entityIndex;
	g_TEFootprintDecal.m_nIndex = decalIndex;
	g_TEFootprintDecal.m_chMaterialType = materialType;
	g_TEFootprintDecal.Create(filter, delay);
}

// player is stored unchanged, with no offset applied, so the caller's number is the one that is
// sent.
void CTempEntsSystem::PlayerDecal(IRecipientFilter& filter, float delay, const Vector* origin, int player,
								  int entityIndex)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	g_TEPlayerDecal.m_vecOrigin = *origin;
	g_TEPlayerDecal.m_nPlayer = player;
	g_TEPlayerDecal.m_nEntity = entityIndex;
	g_TEPlayerDecal.Create(filter, delay);
}

// The shortest of the decal operations: without an entity argument, position and decal index are
// the whole message.
void CTempEntsSystem::WorldDecal(IRecipientFilter& filter, float delay, const Vector* origin, int decalIndex)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	g_TEWorldDecal.m_vecOrigin = *origin;
	g_TEWorldDecal.m_nIndex = decalIndex;
	g_TEWorldDecal.Create(filter, delay);
}
