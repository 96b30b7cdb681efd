// The particle temporary entities: an origin the client builds particles at,
// and what each kind adds to it.
#include "platform/engine/random.h"
#include "server/animation/basecombatweapon.h"
#include "server/effects/basetempentity.h"
#include "server/effects/te_particles.h"
#include "server/effects/temp_entities.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/util.h"

namespace
{
// Sends the temporary entities whose client effect starts from one point. The base holds that
// origin and its send table carries it for each derived kind, which adds its own fields and table.
// One static object stands for each kind: a sender writes its arguments there and calls Create
// with the filter and the delay. Nothing clears the object afterwards, so a field left unwritten
// goes out with its last value. The CTempEntsSystem methods ask FilterOutPredictingPlayer first
// and give up when it refuses; the free functions send without asking.
class CTEParticleSystem : public CBaseTempEntity
{
public:
	QV_SERVER_CLASS();
	using CBaseTempEntity::CBaseTempEntity;
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
};

// Blood colour, direction and amount on top of the origin. The colour parts and the amount travel
// as eight unsigned bits, so each must stay within 0 to 255. Each part of the direction gets
// eleven bits over -10 to 10, about 0.01 a step.
class CTEBloodStream : public CTEParticleSystem
{
public:
	QV_SERVER_CLASS();
	using CTEParticleSystem::CTEParticleSystem;
	void Test(const Vector& origin, const QAngle& angles) override
	{
		r = 247;
		g = 0;
		b = 0;
		a = 255;
		// The generator may be absent; the test then uses the least amount, 50. The highest draw,
		// 150, still fits the eight bits of the field.
		m_nAmount = enginerandom ? enginerandom->RandomInt(50, 150) : 50;
		m_vecOrigin = TempEntTestPoint(origin, angles, 50.0f, 0.0f);
		// Same guard as the amount: without a generator the stream goes straight up.
		m_vecDirection = enginerandom ? UTIL_RandomUpwardVector() : Vector(0.0f, 0.0f, 1.0f);
		TempEntBroadcast(*this);
	}
	Vector m_vecDirection{0.0f, 0.0f, 0.0f};
	int32_t r = 0, g = 0, b = 0, a = 0;
	int32_t m_nAmount = 0;
};

class CTEExplosion : public CTEParticleSystem
{
public:
	QV_SERVER_CLASS();
	using CTEParticleSystem::CTEParticleSystem;
	// Sets the sprite's fields and the origin only. Normal, material, radius and magnitude go out
	// as the last Explosion call left them, or with the defaults below before the first one.
	void Test(const Vector& origin, const QAngle& angles) override
	{
		m_nModelIndex = g_sModelIndexFireball;
		m_fScale = 0.5f;
		m_nFrameRate = 15;
		m_nFlags = 0;
		m_vecOrigin = TempEntTestPoint(origin, angles, 50.0f, 0.0f);
		TempEntBroadcast(*this);
	}
	// Eleven signed bits on the wire, so 1023 is the highest index that fits.
	int32_t m_nModelIndex = 0;
	// Nine bits over 0 to 51.2 give 511 steps of about 0.1002, so the test's 0.5 lies next to step
	// 5, about 0.501.
	float m_fScale = 0.0f;
	int32_t m_nFrameRate = 0;
	int32_t m_nFlags = 0;
	Vector m_vecNormal{0.0f, 0.0f, 0.0f};
	unsigned char m_chMaterialType = 'C';
	int32_t m_nRadius = 0;
	int32_t m_nMagnitude = 0;
};

class CTEGaussExplosion : public CTEParticleSystem
{
public:
	QV_SERVER_CLASS();
	using CTEParticleSystem::CTEParticleSystem;
	void Test(const Vector&, const QAngle&) override {}
	// Two unsigned bits on the wire, so callers must keep it within 0 to 3.
	int32_t m_nType = 0;
	Vector m_vecDirection{0.0f, 0.0f, 0.0f};
};

class CTELargeFunnel : public CTEParticleSystem
{
public:
	QV_SERVER_CLASS();
	using CTEParticleSystem::CTEParticleSystem;
	void Test(const Vector& origin, const QAngle& angles) override
	{
		m_nModelIndex = g_sModelIndexSmoke;
		m_nReversed = 0;
		m_vecOrigin = TempEntTestPoint(origin, angles, 50.0f, 25.0f);
		TempEntBroadcast(*this);
	}
	int32_t m_nModelIndex = 0;
	int32_t m_nReversed = 0;
};

// A line between two points: the base's origin serves as the start, so the end is the one field
// added.
class CTEShowLine : public CTEParticleSystem
{
public:
	QV_SERVER_CLASS();
	using CTEParticleSystem::CTEParticleSystem;
	void Test(const Vector& origin, const QAngle& angles) override
	{
		Vector forward, right;
		TempEntTestAxes(angles, forward, right);
		const Vector point = TempEntTestPoint(origin, angles, 100.0f, 0.0f);
		// The ends lie 128 units to either side of the point. With the point at (100, 0, 64) and
		// right at (0, -1, 0), the line runs from (100, 128, 64) to (100, -128, 64), 256 units in
		// all.
		m_vecOrigin = point - right * 128.0f;
		m_vecEnd = point + right * 128.0f;
		TempEntBroadcast(*this);
	}
	Vector m_vecEnd{0.0f, 0.0f, 0.0f};
};

class CTESparks : public CTEParticleSystem
{
public:
	QV_SERVER_CLASS();
	using CTEParticleSystem::CTEParticleSystem;
	// Moves the origin only; magnitude, trail length and direction keep what the last Sparks call
	// wrote, zeros before the first.
	void Test(const Vector& origin, const QAngle& angles) override
	{
		m_vecOrigin = TempEntTestPoint(origin, angles, 100.0f, 0.0f);
		TempEntBroadcast(*this);
	}
	// Four unsigned bits, as for the trail length: both must stay within 0 to 15.
	int32_t m_nMagnitude = 0;
	int32_t m_nTrailLength = 0;
	Vector m_vecDir{0.0f, 0.0f, 0.0f};
};

// Its own origin beside the base's, which stays (0, 0, 0).
class CTEAntlionDust : public CTEParticleSystem
{
public:
	QV_SERVER_CLASS();
	using CTEParticleSystem::CTEParticleSystem;
	void Test(const Vector&, const QAngle&) override {}
	// Hides the base's field of the same name, so code that names m_vecOrigin on this type reaches
	// this one, while the base's still travels in the "baseclass" table. Both vectors here go out
	// as raw floats, not in the coordinate encoding.
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	Vector m_vecAngles{0.0f, 0.0f, 0.0f};
};
} // namespace

// The origin goes out as three separate floats, one for each element. The derived tables in this
// file pull this one in as "baseclass", so a change here changes what each of those kinds sends.
QV_SERVER_CLASS_IMPL(CTEParticleSystem, DT_TEParticleSystem)
SEND_TABLE_BEGIN(CTEParticleSystem, DT_TEParticleSystem)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseTempEntity)),
	SendPropFloat(SEND_MEMBER_VECTOR_ELEM(m_vecOrigin, 0), -1, PROPF_COORD),
	SendPropFloat(SEND_MEMBER_VECTOR_ELEM(m_vecOrigin, 1), -1, PROPF_COORD),
	SendPropFloat(SEND_MEMBER_VECTOR_ELEM(m_vecOrigin, 2), -1, PROPF_COORD),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEBloodStream, DT_TEBloodStream)
SEND_TABLE_BEGIN(CTEBloodStream, DT_TEBloodStream)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_TEParticleSystem)),
	SendPropVector(SEND_MEMBER(m_vecDirection), 11, 0, -10.0f, 10.0f), SendPropInt(SEND_MEMBER(r), 8, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(g), 8, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(b), 8, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(a), 8, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_nAmount), 8, PROPF_UNSIGNED),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEExplosion, DT_TEExplosion)
SEND_TABLE_BEGIN(CTEExplosion, DT_TEExplosion)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_TEParticleSystem)),
	SendPropInt(SEND_MEMBER(m_nModelIndex), 11), SendPropFloat(SEND_MEMBER(m_fScale), 9, 0, 0.0f, 51.2f),
	SendPropInt(SEND_MEMBER(m_nFrameRate), 8, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_nFlags), 8, PROPF_UNSIGNED),
	SendPropVector(SEND_MEMBER(m_vecNormal), -1, PROPF_COORD),
	SendPropInt(SEND_MEMBER(m_chMaterialType), 8, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nRadius), 32, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_nMagnitude), 32, PROPF_UNSIGNED),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEGaussExplosion, DT_TEGaussExplosion)
SEND_TABLE_BEGIN(CTEGaussExplosion, DT_TEGaussExplosion)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_TEParticleSystem)),
	SendPropInt(SEND_MEMBER(m_nType), 2, PROPF_UNSIGNED), SendPropVector(SEND_MEMBER(m_vecDirection), -1, PROPF_COORD),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTELargeFunnel, DT_TELargeFunnel)
SEND_TABLE_BEGIN(CTELargeFunnel, DT_TELargeFunnel)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_TEParticleSystem)),
	SendPropInt(SEND_MEMBER(m_nModelIndex), 11), SendPropInt(SEND_MEMBER(m_nReversed), 2, PROPF_UNSIGNED),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEShowLine, DT_TEShowLine)
SEND_TABLE_BEGIN(CTEShowLine, DT_TEShowLine)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_TEParticleSystem)),
	SendPropVector(SEND_MEMBER(m_vecEnd), -1, PROPF_COORD),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTESparks, DT_TESparks)
SEND_TABLE_BEGIN(CTESparks, DT_TESparks)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_TEParticleSystem)),
	SendPropInt(SEND_MEMBER(m_nMagnitude), 4, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_nTrailLength), 4, PROPF_UNSIGNED),
	SendPropVector(SEND_MEMBER(m_vecDir), -1, PROPF_COORD),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEAntlionDust, DT_TEAntlionDust)
SEND_TABLE_BEGIN(CTEAntlionDust, DT_TEAntlionDust)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_TEParticleSystem)),
	SendPropVector(SEND_MEMBER(m_vecOrigin), 0, PROPF_NOSCALE), SendPropVector(SEND_MEMBER(m_vecAngles), 0, PROPF_NOSCALE),
SEND_TABLE_END()

namespace
{
// The dust a puff raises: the client scatters motes of the size along the
// direction at the speed.
class CTEDust : public CTEParticleSystem
{
public:
	QV_SERVER_CLASS();
	using CTEParticleSystem::CTEParticleSystem;
	float m_flSize = 1.0f;
	float m_flSpeed = 1.0f;
	// Four bits a part over -1 to 1 leave sixteen values, about 0.133 apart. Zero falls between
	// steps 7 and 8, so it arrives as about -0.067 or 0.067.
	Vector m_vecDirection{0.0f, 0.0f, 0.0f};
};
} // namespace

QV_SERVER_CLASS_IMPL(CTEDust, DT_TEDust)
SEND_TABLE_BEGIN(CTEDust, DT_TEDust)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_TEParticleSystem)),
	SendPropFloat(SEND_MEMBER(m_flSize), -1, PROPF_COORD), SendPropFloat(SEND_MEMBER(m_flSpeed), -1, PROPF_COORD),
	SendPropVector(SEND_MEMBER(m_vecDirection), 4, 0, -1.0f, 1.0f),
SEND_TABLE_END()

namespace
{
// The inherited constructors hand each name up to CBaseTempEntity. The objects are private to this
// file and live for the whole run; the functions below fill them directly.
CTEDust g_TEDust("Dust");
CTEBloodStream g_TEBloodStream("Blood Stream");
CTEExplosion g_TEExplosion("Explosion");
CTEGaussExplosion g_TEGaussExplosion("GaussExplosion");
CTELargeFunnel g_TELargeFunnel("Large Funnel");
CTEShowLine g_TEShowLine("Show Line");
CTESparks g_TESparks("Sparks");
CTEAntlionDust g_TEAntlionDust("AntlionDust");
} // namespace

void CTempEntsSystem::BloodStream(IRecipientFilter& filter, float delay, const Vector* origin, const Vector* direction,
								  int r, int g, int b, int a, int amount)
{
	// Asked before a field is written, so a refused send leaves the shared object as it was. The
	// other CTempEntsSystem methods here keep this order.
	if (!FilterOutPredictingPlayer(filter))
		return;
	CTEBloodStream& te = g_TEBloodStream;
	// Origin and direction are read without a null test, so the caller must supply both.
	te.m_vecOrigin = *origin;
	te.m_vecDirection = *direction;
	te.r = r;
	te.g = g;
	te.b = b;
	te.a = a;
	te.m_nAmount = amount;
	te.Create(filter, delay);
}

void CTempEntsSystem::Explosion(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex,
								float scale, int frameRate, int flags, int radius, int magnitude, const Vector* normal,
								unsigned char materialType)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	CTEExplosion& te = g_TEExplosion;
	te.m_vecOrigin = *origin;
	te.m_nModelIndex = modelIndex;
	te.m_fScale = scale;
	te.m_nFrameRate = frameRate;
	te.m_nFlags = flags;
	te.m_nRadius = radius;
	te.m_nMagnitude = magnitude;
	// The normal may be null, unlike the origin. Writing straight up in its place also keeps an
	// earlier blast's normal from going out with this one.
	te.m_vecNormal = normal ? *normal : Vector(0.0f, 0.0f, 1.0f);
	te.m_chMaterialType = materialType;
	te.Create(filter, delay);
}

void CTempEntsSystem::GaussExplosion(IRecipientFilter& filter, float delay, const Vector& origin,
									 const Vector& direction, int type)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	g_TEGaussExplosion.m_vecOrigin = origin;
	g_TEGaussExplosion.m_vecDirection = direction;
	g_TEGaussExplosion.m_nType = type;
	g_TEGaussExplosion.Create(filter, delay);
}

void CTempEntsSystem::LargeFunnel(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex,
								  int reversed)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	g_TELargeFunnel.m_vecOrigin = *origin;
	g_TELargeFunnel.m_nModelIndex = modelIndex;
	g_TELargeFunnel.m_nReversed = reversed;
	g_TELargeFunnel.Create(filter, delay);
}

void CTempEntsSystem::ShowLine(IRecipientFilter& filter, float delay, const Vector* start, const Vector* end)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	// The start goes into the base's field, so the base's table sends it.
	g_TEShowLine.m_vecOrigin = *start;
	g_TEShowLine.m_vecEnd = *end;
	g_TEShowLine.Create(filter, delay);
}

void CTempEntsSystem::Sparks(IRecipientFilter& filter, float delay, const Vector* origin, int magnitude,
							 int trailLength, const Vector* direction)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	g_TESparks.m_vecOrigin = *origin;
	g_TESparks.m_nMagnitude = magnitude;
	g_TESparks.m_nTrailLength = trailLength;
	// Null means no direction and is sent as the zero vector, where Explosion would put straight
	// up.
	g_TESparks.m_vecDir = direction ? *direction : Vector(0.0f, 0.0f, 0.0f);
	g_TESparks.Create(filter, delay);
}

// Uses the filter as given, with no FilterOutPredictingPlayer step; a caller that wants the
// predicting player left out must remove him first.
void SendDustTempEntity(IRecipientFilter& filter, float delay, const Vector& position, const Vector& direction,
						float size, float speed)
{
	g_TEDust.m_vecOrigin = position;
	g_TEDust.m_vecDirection = direction;
	g_TEDust.m_flSize = size;
	g_TEDust.m_flSpeed = speed;
	g_TEDust.Create(filter, delay);
}

void SendAntlionDust(const Vector& origin, const Vector& angles)
{
	g_TEAntlionDust.m_vecOrigin = origin;
	g_TEAntlionDust.m_vecAngles = angles;
	// Built from the same origin that is sent, so the choice of players and the place of the dust
	// agree.
	CPVSFilter filter(origin);
	g_TEAntlionDust.Create(filter, 0.0f);
}

namespace
{
// The burst of a concussive blast: a direction, a size and a strength.
class CTEConcussiveExplosion : public CTEParticleSystem
{
public:
	QV_SERVER_CLASS();
	using CTEParticleSystem::CTEParticleSystem;
	void Test(const Vector&, const QAngle&) override {}
	Vector m_vecNormal{0.0f, 0.0f, 0.0f};
	// Sent as a raw float, so it has no ceiling, unlike the scale of CTEExplosion, which ends at
	// 51.2.
	float m_flScale = 0.0f;
	int32_t m_nRadius = 0;
	int32_t m_nMagnitude = 0;
};
} // namespace

QV_SERVER_CLASS_IMPL(CTEConcussiveExplosion, DT_TEConcussiveExplosion)
SEND_TABLE_BEGIN(CTEConcussiveExplosion, DT_TEConcussiveExplosion)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_TEParticleSystem)),
	SendPropVector(SEND_MEMBER(m_vecNormal), -1, PROPF_COORD), SendPropFloat(SEND_MEMBER(m_flScale), 0, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_nRadius), 32, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_nMagnitude), 32, PROPF_UNSIGNED),
SEND_TABLE_END()

namespace
{
CTEConcussiveExplosion g_TEConcussiveExplosion("ConcussiveExplosion");
} // namespace

void SendConcussiveExplosionTE(IRecipientFilter& filter, float delay, const Vector& position, float scale, int radius,
							   int magnitude, const Vector* normal)
{
	CTEConcussiveExplosion& te = g_TEConcussiveExplosion;
	// Each field is written, the base's origin included, so nothing carries over from the last
	// blast.
	te.m_vecOrigin = position;
	te.m_vecNormal = normal ? *normal : Vector(0.0f, 0.0f, 1.0f);
	te.m_flScale = scale;
	te.m_nRadius = radius;
	te.m_nMagnitude = magnitude;
	te.Create(filter, delay);
}
