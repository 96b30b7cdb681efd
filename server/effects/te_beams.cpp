// The beam temporary entities: seven beams sharing one base of sprite, width,
// colour and animation, and the spline through up to 16 points.
#include "server/animation/basecombatweapon.h"
#include "server/effects/basetempentity.h"
#include "server/effects/temp_entities.h"

namespace
{
// Sends beam effects to clients, using one global instance per beam kind. A CTempEntsSystem
// operation first calls FilterOutPredictingPlayer and returns if that is false; otherwise it
// overwrites the instance's fields and calls Create with the filter and delay. The send tables
// between the classes and the operations decide which fields travel and in how many bits. Because
// the instances are reused, a field that an operation does not write keeps its previous value. The
// Test methods put fixed values into the same fields, and most then hand the instance to
// TempEntBroadcast.
class CTEBaseBeam : public CBaseTempEntity
{
public:
	QV_SERVER_CLASS();
	explicit CTEBaseBeam(const char* name) : CBaseTempEntity(name) {}
	// Stays pure here, so this base cannot be instantiated and a new beam kind has to supply its
	// own test.
	void Test(const Vector& origin, const QAngle& angles) override = 0;

	// The values every beam's test starts from.
	void SetTestValues()
	{
		// Leaves red, green and blue to the calling Test, which sets them next. Halo, end width,
		// fade length and flags are not touched and keep what the instance last held.
		m_nModelIndex = g_sModelIndexSmoke;
		m_nStartFrame = 0;
		m_fLife = 2.0f;
		m_fWidth = 1.0f;
		m_fAmplitude = 1.0f;
		a = 150;
		m_nSpeed = 1;
		m_nFrameRate = 10;
	}
	// Copies the shared arguments in one place, so the operations need not repeat the list.
	// m_nFlags is not among them: the two ring operations set it themselves, and on the other
	// instances it stays at its initial 0. Nothing is range-checked here, so values must already
	// fit the bit widths in DT_BaseBeam.
	void SetBeam(int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width,
				 float endWidth, int fadeLength, float amplitude, int red, int green, int blue, int alpha, int speed)
	{
		m_nModelIndex = modelIndex;
		m_nHaloIndex = haloIndex;
		m_nStartFrame = startFrame;
		m_nFrameRate = frameRate;
		m_fLife = life;
		m_fWidth = width;
		m_fEndWidth = endWidth;
		m_nFadeLength = fadeLength;
		m_fAmplitude = amplitude;
		r = red;
		g = green;
		b = blue;
		a = alpha;
		m_nSpeed = speed;
	}

	// Sent as a signed 11-bit number, like the halo index, so the range on the wire is -1024 to
	// 1023.
	int32_t m_nModelIndex = 0;
	int32_t m_nHaloIndex = 0;
	// Start frame, frame rate, fade length, speed and the colour parts are sent as unsigned 8-bit
	// numbers, 0 to 255.
	int32_t m_nStartFrame = 0;
	int32_t m_nFrameRate = 0;
	// Sent in 8 bits over 0 to 25.6, in steps of about 0.1. A longer life cannot be represented.
	float m_fLife = 0.0f;
	// Both widths are sent in 10 bits over 0 to 128, in steps of about 0.125.
	float m_fWidth = 0.0f;
	float m_fEndWidth = 0.0f;
	int32_t m_nFadeLength = 0;
	// Sent in 8 bits over 0 to 64, in steps of about 0.25.
	float m_fAmplitude = 0.0f;
	int32_t r = 0, g = 0, b = 0, a = 0;
	int32_t m_nSpeed = 0;
	int32_t m_nFlags = 0;
};

// Two entities: the beam between two entities and the laser.
class CTEEntityBeamBase : public CTEBaseBeam
{
public:
	using CTEBaseBeam::CTEBaseBeam;
	// Serves both derived classes, which differ in their server class and not in their data. The
	// position and angles go unused because the beam is tied to entity numbers.
	void Test(const Vector&, const QAngle&) override
	{
		SetTestValues();
		r = 127;
		g = 63;
		b = 0;
		m_nStartEntity = 1;
		m_nEndEntity = 0;
		TempEntBroadcast(*this);
	}
	// This class has no send table of its own, so DT_TEBeamEnts and DT_TEBeamLaser both list these
	// two fields. A field added here must be added to both tables before it is sent.
	int32_t m_nStartEntity = 0;
	int32_t m_nEndEntity = 0;
};

class CTEBeamEnts : public CTEEntityBeamBase
{
public:
	QV_SERVER_CLASS();
	using CTEEntityBeamBase::CTEEntityBeamBase;
};

// Holds the same data as CTEBeamEnts; the separate server class is what tells a laser from a plain
// entity beam.
class CTEBeamLaser : public CTEEntityBeamBase
{
public:
	QV_SERVER_CLASS();
	using CTEEntityBeamBase::CTEEntityBeamBase;
};

// Either end can be an entity or a fixed point. The table sends both forms for both ends, and an
// entity field of 0 means that no entity was given.
class CTEBeamEntPoint : public CTEBaseBeam
{
public:
	QV_SERVER_CLASS();
	using CTEBaseBeam::CTEBaseBeam;
	void Test(const Vector& origin, const QAngle& angles) override
	{
		SetTestValues();
		r = 0;
		g = 63;
		b = 127;
		Vector ahead, right;
		TempEntTestAxes(angles, ahead, right);
		m_nStartEntity = 1;
		// From an origin of (0, 0, 0) facing along +x, this gives (50, 0, 24).
		m_vecEndPoint = origin + Vector(0.0f, 0.0f, 24.0f) + ahead * 50.0f;
		TempEntBroadcast(*this);
	}
	int32_t m_nStartEntity = 0;
	Vector m_vecStartPoint{0.0f, 0.0f, 0.0f};
	int32_t m_nEndEntity = 0;
	Vector m_vecEndPoint{0.0f, 0.0f, 0.0f};
};

// Adds a single entity index to the shared beam fields; no end point or second entity is sent.
class CTEBeamFollow : public CTEBaseBeam
{
public:
	QV_SERVER_CLASS();
	using CTEBaseBeam::CTEBaseBeam;
	void Test(const Vector&, const QAngle&) override { m_iEntIndex = 1; }
	int32_t m_iEntIndex = -1;
};

class CTEBeamPoints : public CTEBaseBeam
{
public:
	QV_SERVER_CLASS();
	using CTEBaseBeam::CTEBaseBeam;
	void Test(const Vector& origin, const QAngle& angles) override
	{
		SetTestValues();
		r = 0;
		g = 63;
		b = 127;
		Vector ahead, right;
		TempEntTestAxes(angles, ahead, right);
		// The beam lies across the view: its middle is 30 up and 75 ahead, and its ends are 25 to
		// either side, so it is 50 long.
		const Vector point = origin + Vector(0.0f, 0.0f, 30.0f) + ahead * 75.0f;
		m_vecEndPoint = point + right * 25.0f;
		m_vecStartPoint = point - right * 25.0f;
		TempEntBroadcast(*this);
	}
	Vector m_vecStartPoint{0.0f, 0.0f, 0.0f};
	Vector m_vecEndPoint{0.0f, 0.0f, 0.0f};
};

// The ring's test values, shared by both rings.
void SetRingTestValues(CTEBaseBeam& beam)
{
	// Works through a base reference so that both ring classes can pass *this. The rings do not
	// call SetTestValues, so the fields missing here (halo, end width, fade length and flags) keep
	// the instance's last values.
	beam.m_nModelIndex = g_sModelIndexSmoke;
	beam.m_nStartFrame = 0;
	beam.m_nFrameRate = 2;
	beam.m_fLife = 10.0f;
	beam.m_fWidth = 2.0f;
	beam.m_fAmplitude = 1.0f;
	beam.r = 255;
	beam.g = 255;
	beam.b = 0;
	beam.a = 127;
	beam.m_nSpeed = 5;
}

class CTEBeamRing : public CTEBaseBeam
{
public:
	QV_SERVER_CLASS();
	using CTEBaseBeam::CTEBaseBeam;
	void Test(const Vector&, const QAngle&) override
	{
		SetRingTestValues(*this);
		m_nStartEntity = 1;
		m_nEndEntity = 0;
		TempEntBroadcast(*this);
	}
	int32_t m_nStartEntity = 0;
	int32_t m_nEndEntity = 0;
};

class CTEBeamRingPoint : public CTEBaseBeam
{
public:
	QV_SERVER_CLASS();
	using CTEBaseBeam::CTEBaseBeam;
	void Test(const Vector& origin, const QAngle&) override
	{
		SetRingTestValues(*this);
		m_vecCenter = origin;
		m_flStartRadius = 16.0f;
		m_flEndRadius = 256.0f;
		TempEntBroadcast(*this);
	}
	Vector m_vecCenter{0.0f, 0.0f, 0.0f};
	// Both radii are sent in 16 bits over 0 to 4096, in steps of about 0.0625.
	float m_flStartRadius = 0.0f;
	float m_flEndRadius = 0.0f;
};

// Sizes the point array, the clamp in BeamSpline and the element count in DT_TEBeamSpline, which
// keeps the three in step. The count itself is sent in 5 unsigned bits, which hold up to 31, so a
// larger limit needs a wider field too.
constexpr int kMaxSplinePoints = 16;

// Does not share the beam base, and its table has no baseclass entry: the count and the points are
// sent, without sprite, width or colour.
class CTEBeamSpline : public CBaseTempEntity
{
public:
	QV_SERVER_CLASS();
	using CBaseTempEntity::CBaseTempEntity;
	void Test(const Vector& origin, const QAngle& angles) override
	{
		Vector ahead, right;
		TempEntTestAxes(angles, ahead, right);
		Vector point = origin + Vector(0.0f, 0.0f, 24.0f) + ahead * 100.0f - right * 128.0f;
		m_nPoints = 6;
		for (int i = 0; i < m_nPoints; ++i)
		{
			m_vecPoints[i] = point;
			// 128 / 6 is an integer division and gives 21, while 30.0f / 6.0f gives 5. The first
			// point is 128 to the left and 100 ahead, so the sixth is 23 to the left and 125
			// ahead.
			point += right * static_cast<float>(128 / 6) + ahead * (30.0f / 6.0f);
		}
		TempEntBroadcast(*this);
	}
	Vector m_vecPoints[kMaxSplinePoints];
	int32_t m_nPoints = 0;
};
} // namespace

// --- network tables ---------------------------------------------------------------------------

QV_SERVER_CLASS_IMPL(CTEBaseBeam, DT_BaseBeam)
SEND_TABLE_BEGIN(CTEBaseBeam, DT_BaseBeam)
SendPropInt(SEND_MEMBER(m_nModelIndex), 11), SendPropInt(SEND_MEMBER(m_nHaloIndex), 11),
	SendPropInt(SEND_MEMBER(m_nStartFrame), 8, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_nFrameRate), 8, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_fLife), 8, 0, 0.0f, 25.6f), SendPropFloat(SEND_MEMBER(m_fWidth), 10, 0, 0.0f, 128.0f),
	SendPropFloat(SEND_MEMBER(m_fEndWidth), 10, 0, 0.0f, 128.0f),
	SendPropInt(SEND_MEMBER(m_nFadeLength), 8, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_fAmplitude), 8, 0, 0.0f, 64.0f), SendPropInt(SEND_MEMBER(m_nSpeed), 8, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(r), 8, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(g), 8, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(b), 8, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(a), 8, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nFlags), 32, PROPF_UNSIGNED),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEBeamEntPoint, DT_TEBeamEntPoint)
SEND_TABLE_BEGIN(CTEBeamEntPoint, DT_TEBeamEntPoint)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseBeam)),
	SendPropInt(SEND_MEMBER(m_nStartEntity), 24, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nEndEntity), 24, PROPF_UNSIGNED),
	SendPropVector(SEND_MEMBER(m_vecStartPoint), -1, PROPF_COORD),
	SendPropVector(SEND_MEMBER(m_vecEndPoint), -1, PROPF_COORD),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEBeamEnts, DT_TEBeamEnts)
SEND_TABLE_BEGIN(CTEBeamEnts, DT_TEBeamEnts)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseBeam)),
	SendPropInt(SEND_MEMBER(m_nStartEntity), 24, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nEndEntity), 24, PROPF_UNSIGNED),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEBeamFollow, DT_TEBeamFollow)
SEND_TABLE_BEGIN(CTEBeamFollow, DT_TEBeamFollow)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseBeam)),
	SendPropInt(SEND_MEMBER(m_iEntIndex), 24, PROPF_UNSIGNED),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEBeamLaser, DT_TEBeamLaser)
SEND_TABLE_BEGIN(CTEBeamLaser, DT_TEBeamLaser)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseBeam)),
	SendPropInt(SEND_MEMBER(m_nStartEntity), 24, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nEndEntity), 24, PROPF_UNSIGNED),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEBeamPoints, DT_TEBeamPoints)
SEND_TABLE_BEGIN(CTEBeamPoints, DT_TEBeamPoints)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseBeam)),
	SendPropVector(SEND_MEMBER(m_vecStartPoint), -1, PROPF_COORD),
	SendPropVector(SEND_MEMBER(m_vecEndPoint), -1, PROPF_COORD),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEBeamRing, DT_TEBeamRing)
SEND_TABLE_BEGIN(CTEBeamRing, DT_TEBeamRing)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseBeam)),
	SendPropInt(SEND_MEMBER(m_nStartEntity), 11, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nEndEntity), 11, PROPF_UNSIGNED),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEBeamRingPoint, DT_TEBeamRingPoint)
SEND_TABLE_BEGIN(CTEBeamRingPoint, DT_TEBeamRingPoint)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseBeam)),
	SendPropVector(SEND_MEMBER(m_vecCenter), -1, PROPF_COORD),
	SendPropFloat(SEND_MEMBER(m_flStartRadius), 16, PROPF_ROUNDUP, 0.0f, 4096.0f),
	SendPropFloat(SEND_MEMBER(m_flEndRadius), 16, PROPF_ROUNDUP, 0.0f, 4096.0f),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEBeamSpline, DT_TEBeamSpline)
SEND_TABLE_BEGIN(CTEBeamSpline, DT_TEBeamSpline)
SendPropInt(SEND_MEMBER(m_nPoints), 5, PROPF_UNSIGNED),
	SendPropVector(SEND_MEMBER_ARRAY(m_vecPoints), -1, PROPF_COORD),
	SendPropArray(kMaxSplinePoints, static_cast<int>(sizeof(Vector)), "m_vecPoints"),
SEND_TABLE_END()

// --- the instances and their operations -------------------------------------------------------

namespace
{
// These objects are shared by the operations and the tests. The string is passed to the
// CBaseTempEntity constructor as the name.
CTEBeamEntPoint g_TEBeamEntPoint("BeamEntPoint");
CTEBeamEnts g_TEBeamEnts("BeamEnts");
CTEBeamFollow g_TEBeamFollow("BeamFollow");
CTEBeamLaser g_TEBeamLaser("BeamLaser");
CTEBeamPoints g_TEBeamPoints("BeamPoints");
CTEBeamRing g_TEBeamRing("BeamRing");
CTEBeamRingPoint g_TEBeamRingPoint("BeamRingPoint");
CTEBeamSpline g_TEBeamSpline("BeamSpline");

// An entity below 1 is none (0); any other travels encoded.
int OptionalEntity(int entity) { return entity < 1 ? 0 : EncodedTempEntEntity(entity); }
} // namespace

// A start or end entity below 1 counts as absent: 0 and -1 are both stored as 0, while 5 is stored
// as EncodedTempEntEntity(5). A null start or end pointer is stored as the zero vector, so a
// caller can leave out whichever form it does not use.
void CTempEntsSystem::BeamEntPoint(IRecipientFilter& filter, float delay, int startEntity, const Vector* start,
								   int endEntity, const Vector* end, int modelIndex, int haloIndex, int startFrame,
								   int frameRate, float life, float width, float endWidth, int fadeLength,
								   float amplitude, int r, int g, int b, int a, int speed)
{
	// On false the call ends before the shared instance is changed. The other operations here open
	// with the same test.
	if (!FilterOutPredictingPlayer(filter))
		return;
	CTEBeamEntPoint& te = g_TEBeamEntPoint;
	te.m_nStartEntity = OptionalEntity(startEntity);
	te.m_vecStartPoint = start ? *start : Vector(0.0f, 0.0f, 0.0f);
	te.m_nEndEntity = OptionalEntity(endEntity);
	te.m_vecEndPoint = end ? *end : Vector(0.0f, 0.0f, 0.0f);
	te.SetBeam(modelIndex, haloIndex, startFrame, frameRate, life, width, endWidth, fadeLength, amplitude, r, g, b, a,
			   speed);
	te.Create(filter, delay);
}

// The indices go straight to EncodedTempEntEntity, without the below-1 case of BeamEntPoint, so
// pass two actual entities.
void CTempEntsSystem::BeamEnts(IRecipientFilter& filter, float delay, int startEntity, int endEntity, int modelIndex,
							   int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth,
							   int fadeLength, float amplitude, int r, int g, int b, int a, int speed)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	CTEBeamEnts& te = g_TEBeamEnts;
	te.m_nStartEntity = EncodedTempEntEntity(startEntity);
	te.m_nEndEntity = EncodedTempEntEntity(endEntity);
	te.SetBeam(modelIndex, haloIndex, startFrame, frameRate, life, width, endWidth, fadeLength, amplitude, r, g, b, a,
			   speed);
	te.Create(filter, delay);
}

// Fills the fields itself instead of using SetBeam, since it takes no frame, amplitude or speed
// and receives colours and fade length as floats. Nothing writes amplitude or speed on this
// instance, so both stay 0.
void CTempEntsSystem::BeamFollow(IRecipientFilter& filter, float delay, int entity, int modelIndex, int haloIndex,
								 float life, float width, float endWidth, float fadeLength, float r, float g, float b,
								 float a)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	CTEBeamFollow& te = g_TEBeamFollow;
	te.m_iEntIndex = EncodedTempEntEntity(entity);
	te.m_nModelIndex = modelIndex;
	te.m_nHaloIndex = haloIndex;
	te.m_nStartFrame = 0;
	te.m_nFrameRate = 0;
	te.m_fLife = life;
	te.m_fWidth = width;
	te.m_fEndWidth = endWidth;
	// The casts here and on the colours drop the fraction: 200.9 becomes 200.
	te.m_nFadeLength = static_cast<int>(fadeLength);
	te.r = static_cast<int>(r);
	te.g = static_cast<int>(g);
	te.b = static_cast<int>(b);
	te.a = static_cast<int>(a);
	te.Create(filter, delay);
}

// start and end are read directly and must not be null, whereas BeamEntPoint accepts null.
void CTempEntsSystem::BeamPoints(IRecipientFilter& filter, float delay, const Vector* start, const Vector* end,
								 int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width,
								 float endWidth, int fadeLength, float amplitude, int r, int g, int b, int a, int speed)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	CTEBeamPoints& te = g_TEBeamPoints;
	te.m_vecStartPoint = *start;
	te.m_vecEndPoint = *end;
	te.SetBeam(modelIndex, haloIndex, startFrame, frameRate, life, width, endWidth, fadeLength, amplitude, r, g, b, a,
			   speed);
	te.Create(filter, delay);
}

// Takes the same steps as BeamEnts but on the laser's own instance, so the two do not overwrite
// each other's values.
void CTempEntsSystem::BeamLaser(IRecipientFilter& filter, float delay, int startEntity, int endEntity, int modelIndex,
								int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth,
								int fadeLength, float amplitude, int r, int g, int b, int a, int speed)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	CTEBeamLaser& te = g_TEBeamLaser;
	te.m_nStartEntity = EncodedTempEntEntity(startEntity);
	te.m_nEndEntity = EncodedTempEntEntity(endEntity);
	te.SetBeam(modelIndex, haloIndex, startFrame, frameRate, life, width, endWidth, fadeLength, amplitude, r, g, b, a,
			   speed);
	te.Create(filter, delay);
}

// The unnamed float after width is ignored. Width is passed to SetBeam as both start and end
// width, with a fade length of 0, so a ring given width 4 has 4 for both.
void CTempEntsSystem::BeamRing(IRecipientFilter& filter, float delay, int startEntity, int endEntity, int modelIndex,
							   int haloIndex, int startFrame, int frameRate, float life, float width, float,
							   float amplitude, int r, int g, int b, int a, int speed, int flags)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	CTEBeamRing& te = g_TEBeamRing;
	te.m_nStartEntity = EncodedTempEntEntity(startEntity);
	te.m_nEndEntity = EncodedTempEntEntity(endEntity);
	te.SetBeam(modelIndex, haloIndex, startFrame, frameRate, life, width, width, 0, amplitude, r, g, b, a, speed);
	// Has to be written on each call, because SetBeam leaves it alone and the previous ring's
	// flags would otherwise be sent again.
	te.m_nFlags = flags;
	te.Create(filter, delay);
}

// Nothing here orders the two radii, so the start radius may be the larger one. As in BeamRing,
// the unnamed float is ignored and one width serves both ends.
void CTempEntsSystem::BeamRingPoint(IRecipientFilter& filter, float delay, const Vector& center, float startRadius,
									float endRadius, int modelIndex, int haloIndex, int startFrame, int frameRate,
									float life, float width, float, float amplitude, int r, int g, int b, int a,
									int speed, int flags)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	CTEBeamRingPoint& te = g_TEBeamRingPoint;
	te.m_vecCenter = center;
	te.m_flStartRadius = startRadius;
	te.m_flEndRadius = endRadius;
	te.SetBeam(modelIndex, haloIndex, startFrame, frameRate, life, width, width, 0, amplitude, r, g, b, a, speed);
	te.m_nFlags = flags;
	te.Create(filter, delay);
}

// The count is forced into 0 to 16: 20 points become 16, and -3 or a null list becomes 0. With 0
// the effect is still created, holding no points.
void CTempEntsSystem::BeamSpline(IRecipientFilter& filter, float delay, int points, const Vector* pointList)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	CTEBeamSpline& te = g_TEBeamSpline;
	// The caller's count must not write past the instance's 16 points.
	const int count = points < 0 || !pointList ? 0 : (points > kMaxSplinePoints ? kMaxSplinePoints : points);
	te.m_nPoints = count;
	// Writes all 16 slots so that no points of a longer earlier spline remain. After a call with
	// 10 points, a call with 3 sets slots 3 to 15 to zero.
	for (int i = 0; i < kMaxSplinePoints; ++i)
		te.m_vecPoints[i] = i < count ? pointList[i] : Vector(0.0f, 0.0f, 0.0f);
	te.Create(filter, delay);
}
