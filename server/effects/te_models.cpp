// Model, shatter, spark and player temporary entities.
#include "brodel1/math/mathlib.h"
#include "platform/engine/random.h"
#include "server/effects/basetempentity.h"
#include "server/effects/te_particles.h"
#include "server/effects/temp_entities.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"

namespace
{
// Sends model, shatter, spark and player effects to clients. As with the other temporary entities,
// there is one global instance per kind: an operation checks FilterOutPredictingPlayer, overwrites
// the instance's fields and calls Create, and the send tables set what travels and how precisely.
// Dust has no instance here and is handed to SendDustTempEntity instead. Two of the classes use
// the model named below for their tests and precache it beforehand.
constexpr const char kGibsModel[] = "models/gibs/hgibs.mdl";

Vector RandomTestVelocity()
{
	// Without the engine's random source the test still runs, with pieces that start at rest.
	if (!enginerandom)
		return Vector(0.0f, 0.0f, 0.0f);
	// Drawn in three separate statements so that the order is x, y, z; as constructor arguments
	// their order would be unspecified. The z range starts at 0, so pieces do not start out moving
	// downwards.
	const float x = enginerandom->RandomFloat(-10.0f, 10.0f);
	const float y = enginerandom->RandomFloat(-10.0f, 10.0f);
	const float z = enginerandom->RandomFloat(0.0f, 20.0f);
	return Vector(x, y, z);
}

class CTEBreakModel : public CBaseTempEntity
{
public:
	QV_SERVER_CLASS();
	using CBaseTempEntity::CBaseTempEntity;
	// Requests the model ahead of use. Test requests it again because it needs the index that
	// PrecacheModel returns.
	void Precache() override { CBaseEntity::PrecacheModel(kGibsModel); }
	void Test(const Vector& origin, const QAngle& angles) override
	{
		m_nModelIndex = CBaseEntity::PrecacheModel(kGibsModel);
		m_angRotation = angles;
		// A fixed cube of 16 units, with 10 pieces and a time of 5, so apart from the random
		// velocity the result depends on the origin and angles.
		m_vecSize = Vector(16.0f, 16.0f, 16.0f);
		m_vecVelocity = RandomTestVelocity();
		m_nRandomization = 100;
		m_nCount = 10;
		m_fTime = 5.0f;
		m_nFlags = 0;
		m_vecOrigin = TempEntTestPoint(origin, angles, 50.0f, 25.0f);
		TempEntBroadcast(*this);
	}
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	Vector m_vecSize{0.0f, 0.0f, 0.0f};
	Vector m_vecVelocity{0.0f, 0.0f, 0.0f};
	// Sent as three separate angles of 13 bits each, about 0.04 degrees per step.
	QAngle m_angRotation{0.0f, 0.0f, 0.0f};
	// Sent in 9 unsigned bits, so up to 511 fits; the count below has 8 bits and a limit of 255.
	int32_t m_nRandomization = 0;
	int32_t m_nModelIndex = 0;
	int32_t m_nCount = 0;
	// Sent in 10 bits over 0 to 102.4, in steps of about 0.1.
	float m_fTime = 0.0f;
	int32_t m_nFlags = 0;
};

// Carries a single model with its placement and velocity; unlike CTEBreakModel it has no size,
// count, randomization or time.
class CTEPhysicsProp : public CBaseTempEntity
{
public:
	QV_SERVER_CLASS();
	using CBaseTempEntity::CBaseTempEntity;
	void Precache() override { CBaseEntity::PrecacheModel(kGibsModel); }
	void Test(const Vector& origin, const QAngle& angles) override
	{
		m_nModelIndex = CBaseEntity::PrecacheModel(kGibsModel);
		m_angRotation = angles;
		m_vecVelocity = RandomTestVelocity();
		m_nFlags = 0;
		m_vecOrigin = TempEntTestPoint(origin, angles, 50.0f, 25.0f);
		TempEntBroadcast(*this);
	}
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	QAngle m_angRotation{0.0f, 0.0f, 0.0f};
	Vector m_vecVelocity{0.0f, 0.0f, 0.0f};
	int32_t m_nModelIndex = 0;
	// Only 2 unsigned bits are sent, so 0 to 3 fits, while CTEBreakModel sends 8 bits of flags.
	int32_t m_nFlags = 0;
};

class CTEShatterSurface : public CBaseTempEntity
{
public:
	QV_SERVER_CLASS();
	using CBaseTempEntity::CBaseTempEntity;
	void Test(const Vector& origin, const QAngle& angles) override
	{
		// Sets the position alone. The other fields keep their initial values, such as a 16 by 16
		// surface with shard size 3, or those of the last ShatterSurface call.
		m_vecOrigin = TempEntTracedPlacement(origin, angles);
		TempEntBroadcast(*this);
	}
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	// Holds angles in a Vector, and the table sends it with the coordinate encoding used for
	// positions, not as angles.
	Vector m_vecAngles{0.0f, 0.0f, 0.0f};
	Vector m_vecForce{0.0f, 0.0f, 0.0f};
	Vector m_vecForcePos{0.0f, 0.0f, 0.0f};
	// Width, height and shard size are sent with PROPF_NOSCALE, as full floats, so they are
	// neither rounded to steps nor limited to a range.
	float m_flWidth = 16.0f;
	float m_flHeight = 16.0f;
	float m_flShardSize = 3.0f;
	// Sent in 2 unsigned bits, so there is room for four surface types, 0 to 3.
	int32_t m_nSurfaceType = 0;
	// The table sends every byte as its own 8-bit property, found at the array's offset plus the
	// index. Growing either array therefore needs more QV_SEND_COLOUR_BYTE entries.
	unsigned char m_uchFrontColor[3] = {255, 255, 255};
	unsigned char m_uchBackColor[3] = {255, 255, 255};
};

// A position and a direction: metal sparks, and the armour ricochet under its own class.
class CTEMetalSparks : public CBaseTempEntity
{
public:
	QV_SERVER_CLASS();
	using CBaseTempEntity::CBaseTempEntity;
	// Also the test for CTEArmorRicochet, which inherits it. The direction is the forward vector
	// of the given angles.
	void Test(const Vector& origin, const QAngle& angles) override
	{
		AnglesToForward(angles, m_vecDir);
		m_vecPos = TempEntTestPoint(origin, angles, 100.0f, 0.0f);
		TempEntBroadcast(*this);
	}
	// DT_TEMetalSparks lists these two fields with no baseclass entry, unlike most tables here.
	Vector m_vecPos{0.0f, 0.0f, 0.0f};
	Vector m_vecDir{0.0f, 0.0f, 0.0f};
};

// Adds no fields. Its table just embeds DT_TEMetalSparks, so a field added to the sparks table is
// sent for the ricochet as well.
class CTEArmorRicochet : public CTEMetalSparks
{
public:
	QV_SERVER_CLASS();
	using CTEMetalSparks::CTEMetalSparks;
};

// Repeats the position and direction of CTEMetalSparks without deriving from it, so a change to
// one class or table does not reach the other.
class CTEEnergySplash : public CBaseTempEntity
{
public:
	QV_SERVER_CLASS();
	using CBaseTempEntity::CBaseTempEntity;
	void Test(const Vector& origin, const QAngle& angles) override
	{
		AnglesToForward(angles, m_vecDir);
		m_vecPos = TempEntTestPoint(origin, angles, 100.0f, 0.0f);
		TempEntBroadcast(*this);
	}
	Vector m_vecPos{0.0f, 0.0f, 0.0f};
	Vector m_vecDir{0.0f, 0.0f, 0.0f};
	// Sent as a single unsigned bit. Test does not set it, so a test uses the value of the last
	// EnergySplash call, or false before any.
	bool m_bExplosive = false;
};

// Reaches clients only through the tester.
class CTEImpact : public CBaseTempEntity
{
public:
	QV_SERVER_CLASS();
	using CBaseTempEntity::CBaseTempEntity;
	// Overridden with an empty body, so nothing is loaded for this effect.
	void Precache() override {}
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	Vector m_vecNormal{0.0f, 0.0f, 0.0f};
	int32_t m_iType = 0;
};

class CTEKillPlayerAttachments : public CBaseTempEntity
{
public:
	QV_SERVER_CLASS();
	using CBaseTempEntity::CBaseTempEntity;
	void Test(const Vector&, const QAngle&) override
	{
		m_nPlayer = 1;
		TempEntBroadcast(*this);
	}
	// Sent in 5 unsigned bits, so 0 to 31 fits.
	int32_t m_nPlayer = 0;
};
} // namespace

// Both model tables send m_nModelIndex as a signed 11-bit number, -1024 to 1023. The rotation is
// split into its elements 0, 1 and 2, each listed as its own angle.
QV_SERVER_CLASS_IMPL(CTEBreakModel, DT_TEBreakModel)
SEND_TABLE_BEGIN(CTEBreakModel, DT_TEBreakModel)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseTempEntity)),
	SendPropVector(SEND_MEMBER(m_vecOrigin), -1, PROPF_COORD),
	SendPropAngle(SEND_MEMBER_VECTOR_ELEM(m_angRotation, 0), 13),
	SendPropAngle(SEND_MEMBER_VECTOR_ELEM(m_angRotation, 1), 13),
	SendPropAngle(SEND_MEMBER_VECTOR_ELEM(m_angRotation, 2), 13), SendPropVector(SEND_MEMBER(m_vecSize), -1, PROPF_COORD),
	SendPropVector(SEND_MEMBER(m_vecVelocity), -1, PROPF_COORD), SendPropInt(SEND_MEMBER(m_nModelIndex), 11),
	SendPropInt(SEND_MEMBER(m_nRandomization), 9, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_nCount), 8, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_fTime), 10, 0, 0.0f, 102.4f), SendPropInt(SEND_MEMBER(m_nFlags), 8, PROPF_UNSIGNED),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEPhysicsProp, DT_TEPhysicsProp)
SEND_TABLE_BEGIN(CTEPhysicsProp, DT_TEPhysicsProp)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseTempEntity)),
	SendPropVector(SEND_MEMBER(m_vecOrigin), -1, PROPF_COORD),
	SendPropAngle(SEND_MEMBER_VECTOR_ELEM(m_angRotation, 0), 13),
	SendPropAngle(SEND_MEMBER_VECTOR_ELEM(m_angRotation, 1), 13),
	SendPropAngle(SEND_MEMBER_VECTOR_ELEM(m_angRotation, 2), 13),
	SendPropVector(SEND_MEMBER(m_vecVelocity), -1, PROPF_COORD), SendPropInt(SEND_MEMBER(m_nModelIndex), 11),
	SendPropInt(SEND_MEMBER(m_nFlags), 2, PROPF_UNSIGNED),
SEND_TABLE_END()

#define QV_SEND_COLOUR_BYTE(field, i)                                                                                  \
	SendPropInt(#field "[" #i "]", static_cast<int>(offsetof(currentSendDTClass, field) + (i)), 1, 8, PROPF_UNSIGNED)

QV_SERVER_CLASS_IMPL(CTEShatterSurface, DT_TEShatterSurface)
SEND_TABLE_BEGIN(CTEShatterSurface, DT_TEShatterSurface)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseTempEntity)),
	SendPropVector(SEND_MEMBER(m_vecOrigin), -1, PROPF_COORD), SendPropVector(SEND_MEMBER(m_vecAngles), -1, PROPF_COORD),
	SendPropVector(SEND_MEMBER(m_vecForce), -1, PROPF_COORD), SendPropVector(SEND_MEMBER(m_vecForcePos), -1, PROPF_COORD),
	SendPropFloat(SEND_MEMBER(m_flWidth), 0, PROPF_NOSCALE), SendPropFloat(SEND_MEMBER(m_flHeight), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flShardSize), 0, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_nSurfaceType), 2, PROPF_UNSIGNED), QV_SEND_COLOUR_BYTE(m_uchFrontColor, 0),
	QV_SEND_COLOUR_BYTE(m_uchFrontColor, 1), QV_SEND_COLOUR_BYTE(m_uchFrontColor, 2),
	QV_SEND_COLOUR_BYTE(m_uchBackColor, 0), QV_SEND_COLOUR_BYTE(m_uchBackColor, 1),
	QV_SEND_COLOUR_BYTE(m_uchBackColor, 2),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEMetalSparks, DT_TEMetalSparks)
SEND_TABLE_BEGIN(CTEMetalSparks, DT_TEMetalSparks)
SendPropVector(SEND_MEMBER(m_vecPos), -1, PROPF_COORD), SendPropVector(SEND_MEMBER(m_vecDir), -1, PROPF_COORD),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEArmorRicochet, DT_TEArmorRicochet)
SEND_TABLE_BEGIN(CTEArmorRicochet, DT_TEArmorRicochet)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_TEMetalSparks)),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEEnergySplash, DT_TEEnergySplash)
SEND_TABLE_BEGIN(CTEEnergySplash, DT_TEEnergySplash)
SendPropVector(SEND_MEMBER(m_vecPos), -1, PROPF_COORD), SendPropVector(SEND_MEMBER(m_vecDir), -1, PROPF_COORD),
	SendPropInt(SEND_MEMBER(m_bExplosive), 1, PROPF_UNSIGNED),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEImpact, DT_TEImpact)
SEND_TABLE_BEGIN(CTEImpact, DT_TEImpact)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseTempEntity)),
	SendPropVector(SEND_MEMBER(m_vecOrigin), -1, PROPF_COORD), SendPropVector(SEND_MEMBER(m_vecNormal), -1, PROPF_COORD),
	SendPropInt(SEND_MEMBER(m_iType), 32, PROPF_UNSIGNED),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEKillPlayerAttachments, DT_TEKillPlayerAttachments)
SEND_TABLE_BEGIN(CTEKillPlayerAttachments, DT_TEKillPlayerAttachments)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseTempEntity)),
	SendPropInt(SEND_MEMBER(m_nPlayer), 5, PROPF_UNSIGNED),
SEND_TABLE_END()

namespace
{
// Shared by the operations and the tests, so each call replaces what the one before it stored.
CTEBreakModel g_TEBreakModel("breakmodel");
CTEPhysicsProp g_TEPhysicsProp("physicsprop");
CTEShatterSurface g_TEShatterSurface("Surface Shatter");
CTEMetalSparks g_TEMetalSparks("Metal Sparks");
CTEArmorRicochet g_TEArmorRicochet("Armor Ricochet");
CTEEnergySplash g_TEEnergySplash("Energy Splash");
CTEImpact g_TEImpact("Impact");
CTEKillPlayerAttachments g_TEKillPlayerAttachments("KillPlayerAttachments");
} // namespace

// pos and dir are read directly and must not be null. The fields are inherited, but the instance
// is separate, so sparks and ricochets do not overwrite each other.
void CTempEntsSystem::ArmorRicochet(IRecipientFilter& filter, float delay, const Vector* pos, const Vector* dir)
{
	// On false the call ends before the arguments are read. The operations below do the same,
	// except that Dust turns the condition round.
	if (!FilterOutPredictingPlayer(filter))
		return;
	g_TEArmorRicochet.m_vecPos = *pos;
	g_TEArmorRicochet.m_vecDir = *dir;
	g_TEArmorRicochet.Create(filter, delay);
}

void CTempEntsSystem::MetalSparks(IRecipientFilter& filter, float delay, const Vector* pos, const Vector* dir)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	g_TEMetalSparks.m_vecPos = *pos;
	g_TEMetalSparks.m_vecDir = *dir;
	g_TEMetalSparks.Create(filter, delay);
}

// Like MetalSparks with one more argument; explosive is written on each call, so a true value does
// not carry over to the next splash.
void CTempEntsSystem::EnergySplash(IRecipientFilter& filter, float delay, const Vector* pos, const Vector* dir,
								   bool explosive)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	g_TEEnergySplash.m_vecPos = *pos;
	g_TEEnergySplash.m_vecDir = *dir;
	g_TEEnergySplash.m_bExplosive = explosive;
	g_TEEnergySplash.Create(filter, delay);
}

// Takes its vectors by reference, so there is no null case. The numbers are stored as given, so it
// is up to the caller to keep count within 255, randomization within 511 and time within 102.4.
void CTempEntsSystem::BreakModel(IRecipientFilter& filter, float delay, const Vector& origin, const QAngle& angles,
								 const Vector& size, const Vector& velocity, int modelIndex, int randomization,
								 int count, float time, int flags)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	CTEBreakModel& te = g_TEBreakModel;
	te.m_vecOrigin = origin;
	te.m_angRotation = angles;
	te.m_vecSize = size;
	te.m_vecVelocity = velocity;
	te.m_nModelIndex = modelIndex;
	te.m_nRandomization = randomization;
	te.m_nCount = count;
	te.m_fTime = time;
	te.m_nFlags = flags;
	te.Create(filter, delay);
}

// Note the argument order: modelIndex comes before origin here, but after velocity in BreakModel.
void CTempEntsSystem::PhysicsProp(IRecipientFilter& filter, float delay, int modelIndex, const Vector& origin,
								  const QAngle& angles, const Vector& velocity, int flags)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	CTEPhysicsProp& te = g_TEPhysicsProp;
	te.m_nModelIndex = modelIndex;
	te.m_vecOrigin = origin;
	te.m_angRotation = angles;
	te.m_vecVelocity = velocity;
	te.m_nFlags = flags;
	te.Create(filter, delay);
}

// origin, angles, force and forcePos must all be non-null. Every field is overwritten, so the
// defaults declared in the class last until the first call.
void CTempEntsSystem::ShatterSurface(IRecipientFilter& filter, float delay, const Vector* origin,
									 const QAngle* angles, const Vector* force, const Vector* forcePos, float width,
									 float height, float shardSize, int surfaceType, unsigned char frontR,
									 unsigned char frontG, unsigned char frontB, unsigned char backR,
									 unsigned char backG, unsigned char backB)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	CTEShatterSurface& te = g_TEShatterSurface;
	te.m_vecOrigin = *origin;
	// Copied component by component because the source is a QAngle and the field is a Vector; x, y
	// and z keep their places.
	te.m_vecAngles = Vector(angles->x, angles->y, angles->z);
	te.m_vecForce = *force;
	te.m_vecForcePos = *forcePos;
	te.m_flWidth = width;
	te.m_flHeight = height;
	te.m_flShardSize = shardSize;
	te.m_nSurfaceType = surfaceType;
	// The index order is red, green, blue, and the table sends elements 0 to 2 in that same order.
	te.m_uchFrontColor[0] = frontR;
	te.m_uchFrontColor[1] = frontG;
	te.m_uchFrontColor[2] = frontB;
	te.m_uchBackColor[0] = backR;
	te.m_uchBackColor[1] = backG;
	te.m_uchBackColor[2] = backB;
	te.Create(filter, delay);
}

// The player number is the whole message, stored without any conversion.
void CTempEntsSystem::KillPlayerAttachments(IRecipientFilter& filter, float delay, int player)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	g_TEKillPlayerAttachments.m_nPlayer = player;
	g_TEKillPlayerAttachments.Create(filter, delay);
}

void CTempEntsSystem::Dust(IRecipientFilter& filter, float delay, const Vector& pos, const Vector& dir, float size,
						   float speed)
{
	// Applies the same filter check as the other operations, then passes the arguments on
	// unchanged; no fields are stored here.
	if (FilterOutPredictingPlayer(filter))
		SendDustTempEntity(filter, delay, pos, dir, size, speed);
}
