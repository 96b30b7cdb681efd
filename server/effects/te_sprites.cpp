// Sprite, bubble, light and smoke temporary entities.
#include "platform/engine/random.h"
#include "server/animation/basecombatweapon.h"
#include "server/effects/basetempentity.h"
#include "server/effects/temp_entities.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"

namespace
{
// Sends the sprite, bubble, light, smoke, muzzle flash and fizz effects. Each kind derives
// straight from CBaseTempEntity, with fields of its own and a send table that fixes how each one
// is packed. A CTempEntsSystem method asks FilterOutPredictingPlayer, writes its arguments into
// the kind's one static object and calls Create with the filter and the delay. Where Test is not
// empty, it puts sample values into the same object and broadcasts it, and they stay there until
// something overwrites them. Many fields travel in fewer bits than their C++ type holds, so
// callers must keep to the ranges in the tables.
class CTEBloodSprite : public CBaseTempEntity
{
public:
	QV_SERVER_CLASS();
	using CBaseTempEntity::CBaseTempEntity;
	// Leaves m_vecDirection alone: zero at first, later whatever BloodSprite last wrote.
	void Test(const Vector& origin, const QAngle& angles) override
	{
		r = 255;
		g = 255;
		b = 63;
		a = 255;
		m_nSize = 16;
		m_nSprayModel = g_sModelIndexBloodSpray;
		m_nDropModel = g_sModelIndexBloodDrop;
		m_vecOrigin = TempEntTestPoint(origin, angles, 50.0f, 0.0f);
		TempEntBroadcast(*this);
	}
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	Vector m_vecDirection{0.0f, 0.0f, 0.0f};
	// Both model indices go out in eleven signed bits, so 1023 is the highest that fits.
	int32_t m_nSprayModel = 0;
	int32_t m_nDropModel = 0;
	int32_t r = 0, g = 0, b = 0, a = 0;
	int32_t m_nSize = 0;
};

// Bubbles in a box and a bubble trail: the same fields, the trail's height the water's.
class CTEBubbles : public CBaseTempEntity
{
public:
	QV_SERVER_CLASS();
	using CBaseTempEntity::CBaseTempEntity;
	void Test(const Vector& origin, const QAngle& angles) override
	{
		m_vecMins = TempEntTestPoint(origin, angles, 100.0f, 0.0f);
		// The test point is the cube's lowest corner, not its centre: mins of (100, 0, 0) give
		// maxs of (356, 256, 256).
		m_vecMaxs = m_vecMins + Vector(256.0f, 256.0f, 256.0f);
		m_fSpeed = 2.0f;
		m_nCount = 50;
		m_fHeight = 256.0f;
		m_nModelIndex = g_sModelIndexBubbles;
		TempEntBroadcast(*this);
	}
	Vector m_vecMins{0.0f, 0.0f, 0.0f};
	Vector m_vecMaxs{0.0f, 0.0f, 0.0f};
	// Seventeen bits over -16384 to 16384 make steps of about a quarter unit. The speed is packed
	// the same way, so either may be negative.
	float m_fHeight = 0.0f;
	int32_t m_nModelIndex = 0;
	// Eight unsigned bits, and Bubbles passes on the caller's count as it is, so it must lie
	// within 0 to 255.
	int32_t m_nCount = 0;
	float m_fSpeed = 0.0f;
};

class CTEBubbleTrail : public CBaseTempEntity
{
public:
	QV_SERVER_CLASS();
	using CBaseTempEntity::CBaseTempEntity;
	void Test(const Vector& origin, const QAngle& angles) override
	{
		m_vecMins = TempEntTestPoint(origin, angles, 100.0f, 0.0f);
		m_vecMaxs = m_vecMins + Vector(256.0f, 256.0f, 256.0f);
		m_fSpeed = 8.0f;
		m_nCount = 20;
		// A fixed level: the box moves with the origin given to the test, the water's height does
		// not.
		m_flWaterZ = 0.0f;
		m_nModelIndex = g_sModelIndexBubbles;
		TempEntBroadcast(*this);
	}
	Vector m_vecMins{0.0f, 0.0f, 0.0f};
	Vector m_vecMaxs{0.0f, 0.0f, 0.0f};
	float m_flWaterZ = 0.0f;
	int32_t m_nModelIndex = 0;
	int32_t m_nCount = 0;
	float m_fSpeed = 0.0f;
};

class CTEDynamicLight : public CBaseTempEntity
{
public:
	QV_SERVER_CLASS();
	using CBaseTempEntity::CBaseTempEntity;
	// Writes each field but exponent, which keeps the value of the last DynamicLight call, or
	// zero.
	void Test(const Vector& origin, const QAngle& angles) override
	{
		r = 255;
		g = 255;
		b = 63;
		m_fRadius = 200.0f;
		m_fTime = 2.0f;
		m_fDecay = 0.0f;
		m_vecOrigin = TempEntTestPoint(origin, angles, 50.0f, 0.0f);
		TempEntBroadcast(*this);
	}
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	// Eight bits over a range of 2560 make steps of 10 units. The test's 200 falls on a step;
	// radii that differ by less than 10 can reach the client as the same value.
	float m_fRadius = 0.0f;
	int32_t r = 0, g = 0, b = 0;
	// Signed, unlike the colour parts: eight bits hold -128 to 127.
	int32_t exponent = 0;
	// Eight bits over 25.6 make steps of a tenth, so the test's 2.0 is 20 steps. The decay has the
	// radius's range and its steps of 10, so a small decay can arrive as zero.
	float m_fTime = 0.0f;
	float m_fDecay = 0.0f;
};

class CTEGlowSprite : public CBaseTempEntity
{
public:
	QV_SERVER_CLASS();
	using CBaseTempEntity::CBaseTempEntity;
	void Test(const Vector& origin, const QAngle& angles) override
	{
		m_nModelIndex = g_sModelIndexSmoke;
		m_fScale = 0.8f;
		m_nBrightness = 200;
		m_fLife = 2.0f;
		m_vecOrigin = TempEntTestPoint(origin, angles, 50.0f, -25.0f);
		TempEntBroadcast(*this);
	}
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	int32_t m_nModelIndex = 0;
	// Scale and life are packed alike, in tenths from 0 to about 25.5: the test's 0.8 is 8 steps
	// and its life of 2.0 is 20.
	float m_fScale = 0.0f;
	float m_fLife = 0.0f;
	int32_t m_nBrightness = 0;
};

class CTESmoke : public CBaseTempEntity
{
public:
	QV_SERVER_CLASS();
	using CBaseTempEntity::CBaseTempEntity;
	void Test(const Vector& origin, const QAngle& angles) override
	{
		m_nModelIndex = g_sModelIndexSmoke;
		m_fScale = 5.0f;
		m_nFrameRate = 12;
		m_vecOrigin = TempEntTestPoint(origin, angles, 50.0f, 25.0f);
		TempEntBroadcast(*this);
	}
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	int32_t m_nModelIndex = 0;
	// Packed in tenths like the glow sprite's scale: 5.0 is 50 steps, and anything much over 25.5
	// does not fit.
	float m_fScale = 0.0f;
	int32_t m_nFrameRate = 0;
};

// Like the glow sprite without a life. Its test uses a model of its own and not one of the shared
// indices, so it has to precache that model itself.
class CTESprite : public CBaseTempEntity
{
public:
	QV_SERVER_CLASS();
	using CBaseTempEntity::CBaseTempEntity;
	// Readies the test's model and drops the index; Test asks for the same path again to get it.
	// The two paths must stay the same, or Test would name a model that was not readied here.
	void Precache() override { CBaseEntity::PrecacheModel("sprites/gunsmoke.vmt"); }
	void Test(const Vector& origin, const QAngle& angles) override
	{
		m_nModelIndex = CBaseEntity::PrecacheModel("sprites/gunsmoke.vmt");
		m_fScale = 0.8f;
		m_nBrightness = 200;
		m_vecOrigin = TempEntTestPoint(origin, angles, 50.0f, -25.0f);
		TempEntBroadcast(*this);
	}
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	int32_t m_nModelIndex = 0;
	float m_fScale = 0.0f;
	int32_t m_nBrightness = 0;
};

class CTESpriteSpray : public CBaseTempEntity
{
public:
	QV_SERVER_CLASS();
	using CBaseTempEntity::CBaseTempEntity;
	void Test(const Vector& origin, const QAngle& angles) override
	{
		m_nModelIndex = g_sModelIndexSmoke;
		m_fNoise = 0.8f;
		m_nCount = 5;
		m_nSpeed = 30;
		m_vecOrigin = TempEntTestPoint(origin, angles, 50.0f, -25.0f);
		// Without a generator the direction keeps its last value, zero at first, and the spray is
		// still sent.
		if (enginerandom)
		{
			// Drawn into named values one at a time, which fixes the order of the draws. Inside
			// the Vector call the compiler could evaluate the arguments in another order, and the
			// same random sequence would give another direction. z starts at 0, so the spray does
			// not point below the horizontal. The result is not of unit length: (60, -80, 0) is
			// 100 long.
			const int x = enginerandom->RandomInt(-100, 100);
			const int y = enginerandom->RandomInt(-100, 100);
			const int z = enginerandom->RandomInt(0, 100);
			m_vecDirection = Vector(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
		}
		TempEntBroadcast(*this);
	}
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	Vector m_vecDirection{0.0f, 0.0f, 0.0f};
	int32_t m_nModelIndex = 0;
	int32_t m_nSpeed = 0;
	// Eight bits over 2.56 make steps of a hundredth, so the test's 0.8 is 80 steps.
	float m_fNoise = 0.0f;
	int32_t m_nCount = 0;
};

class CTEMuzzleFlash : public CBaseTempEntity
{
public:
	QV_SERVER_CLASS();
	using CBaseTempEntity::CBaseTempEntity;
	// Sends nothing and leaves the fields as MuzzleFlash last wrote them.
	void Test(const Vector&, const QAngle&) override {}
	Vector m_vecOrigin{0.0f, 0.0f, 0.0f};
	Vector m_vecAngles{0.0f, 0.0f, 0.0f};
	// Sent as a raw float, so it has neither the steps of a tenth nor the ceiling of the other
	// scales in this file.
	float m_flScale = 1.0f;
	int32_t m_nType = 0;
};

class CTEFizz : public CBaseTempEntity
{
public:
	QV_SERVER_CLASS();
	using CBaseTempEntity::CBaseTempEntity;
	void Precache() override { CBaseEntity::PrecacheModel("sprites/bubble.vmt"); }
	// Ignores the origin and the angles, because a fizz is tied to an entity's index and has no
	// position field.
	void Test(const Vector&, const QAngle&) override
	{
		m_nModelIndex = CBaseEntity::PrecacheModel("sprites/bubble.vmt");
		m_nDensity = 200;
		m_nEntity = 1;
		m_nCurrent = 100;
		TempEntBroadcast(*this);
	}
	// Eleven unsigned bits, so indices 0 to 2047 fit.
	int32_t m_nEntity = 0;
	int32_t m_nModelIndex = 0;
	int32_t m_nDensity = 0;
	// Sixteen signed bits, so the current may be negative, down to -32768. The density has eight
	// unsigned bits and ends at 255.
	int32_t m_nCurrent = 0;
};
} // namespace

// The one table in this file with no "baseclass" entry: it sends just the fields listed in it. A
// prop added to DT_BaseTempEntity would reach the tables below but not this one.
QV_SERVER_CLASS_IMPL(CTEBloodSprite, DT_TEBloodSprite)
SEND_TABLE_BEGIN(CTEBloodSprite, DT_TEBloodSprite)
SendPropVector(SEND_MEMBER(m_vecOrigin), -1, PROPF_COORD), SendPropVector(SEND_MEMBER(m_vecDirection), -1, PROPF_COORD),
	SendPropInt(SEND_MEMBER(r), 8, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(g), 8, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(b), 8, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(a), 8, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nSprayModel), 11), SendPropInt(SEND_MEMBER(m_nDropModel), 11),
	SendPropInt(SEND_MEMBER(m_nSize), 8, PROPF_UNSIGNED),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEBubbles, DT_TEBubbles)
SEND_TABLE_BEGIN(CTEBubbles, DT_TEBubbles)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseTempEntity)),
	SendPropVector(SEND_MEMBER(m_vecMins), -1, PROPF_COORD), SendPropVector(SEND_MEMBER(m_vecMaxs), -1, PROPF_COORD),
	SendPropInt(SEND_MEMBER(m_nModelIndex), 11), SendPropFloat(SEND_MEMBER(m_fHeight), 17, 0, -16384.0f, 16384.0f),
	SendPropInt(SEND_MEMBER(m_nCount), 8, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_fSpeed), 17, 0, -16384.0f, 16384.0f),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEBubbleTrail, DT_TEBubbleTrail)
SEND_TABLE_BEGIN(CTEBubbleTrail, DT_TEBubbleTrail)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseTempEntity)),
	SendPropVector(SEND_MEMBER(m_vecMins), -1, PROPF_COORD), SendPropVector(SEND_MEMBER(m_vecMaxs), -1, PROPF_COORD),
	SendPropInt(SEND_MEMBER(m_nModelIndex), 11), SendPropFloat(SEND_MEMBER(m_flWaterZ), 17, 0, -16384.0f, 16384.0f),
	SendPropInt(SEND_MEMBER(m_nCount), 8, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_fSpeed), 17, 0, -16384.0f, 16384.0f),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEDynamicLight, DT_TEDynamicLight)
SEND_TABLE_BEGIN(CTEDynamicLight, DT_TEDynamicLight)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseTempEntity)),
	SendPropVector(SEND_MEMBER(m_vecOrigin), -1, PROPF_COORD), SendPropInt(SEND_MEMBER(r), 8, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(g), 8, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(b), 8, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(exponent), 8), SendPropFloat(SEND_MEMBER(m_fRadius), 8, PROPF_ROUNDUP, 0.0f, 2560.0f),
	SendPropFloat(SEND_MEMBER(m_fTime), 8, PROPF_ROUNDDOWN, 0.0f, 25.6f),
	SendPropFloat(SEND_MEMBER(m_fDecay), 8, PROPF_ROUNDDOWN, 0.0f, 2560.0f),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEGlowSprite, DT_TEGlowSprite)
SEND_TABLE_BEGIN(CTEGlowSprite, DT_TEGlowSprite)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseTempEntity)),
	SendPropVector(SEND_MEMBER(m_vecOrigin), -1, PROPF_COORD), SendPropInt(SEND_MEMBER(m_nModelIndex), 11),
	SendPropFloat(SEND_MEMBER(m_fScale), 8, PROPF_ROUNDDOWN, 0.0f, 25.6f),
	SendPropFloat(SEND_MEMBER(m_fLife), 8, PROPF_ROUNDDOWN, 0.0f, 25.6f),
	SendPropInt(SEND_MEMBER(m_nBrightness), 8, PROPF_UNSIGNED),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTESmoke, DT_TESmoke)
SEND_TABLE_BEGIN(CTESmoke, DT_TESmoke)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseTempEntity)),
	SendPropVector(SEND_MEMBER(m_vecOrigin), -1, PROPF_COORD), SendPropInt(SEND_MEMBER(m_nModelIndex), 11),
	SendPropFloat(SEND_MEMBER(m_fScale), 8, PROPF_ROUNDDOWN, 0.0f, 25.6f),
	SendPropInt(SEND_MEMBER(m_nFrameRate), 8, PROPF_UNSIGNED),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTESprite, DT_TESprite)
SEND_TABLE_BEGIN(CTESprite, DT_TESprite)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseTempEntity)),
	SendPropVector(SEND_MEMBER(m_vecOrigin), -1, PROPF_COORD), SendPropInt(SEND_MEMBER(m_nModelIndex), 11),
	SendPropFloat(SEND_MEMBER(m_fScale), 8, PROPF_ROUNDDOWN, 0.0f, 25.6f),
	SendPropInt(SEND_MEMBER(m_nBrightness), 8, PROPF_UNSIGNED),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTESpriteSpray, DT_TESpriteSpray)
SEND_TABLE_BEGIN(CTESpriteSpray, DT_TESpriteSpray)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseTempEntity)),
	SendPropVector(SEND_MEMBER(m_vecOrigin), -1, PROPF_COORD), SendPropVector(SEND_MEMBER(m_vecDirection), -1, PROPF_COORD),
	SendPropInt(SEND_MEMBER(m_nModelIndex), 11), SendPropFloat(SEND_MEMBER(m_fNoise), 8, PROPF_ROUNDDOWN, 0.0f, 2.56f),
	SendPropInt(SEND_MEMBER(m_nSpeed), 8, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_nCount), 8, PROPF_UNSIGNED),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEMuzzleFlash, DT_TEMuzzleFlash)
SEND_TABLE_BEGIN(CTEMuzzleFlash, DT_TEMuzzleFlash)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseTempEntity)),
	SendPropVector(SEND_MEMBER(m_vecOrigin), -1, PROPF_COORD), SendPropVector(SEND_MEMBER(m_vecAngles), -1, PROPF_COORD),
	SendPropFloat(SEND_MEMBER(m_flScale), 0, PROPF_NOSCALE), SendPropInt(SEND_MEMBER(m_nType), 32, PROPF_UNSIGNED),
SEND_TABLE_END()

QV_SERVER_CLASS_IMPL(CTEFizz, DT_TEFizz)
SEND_TABLE_BEGIN(CTEFizz, DT_TEFizz)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseTempEntity)),
	SendPropInt(SEND_MEMBER(m_nEntity), 11, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_nModelIndex), 11),
	SendPropInt(SEND_MEMBER(m_nDensity), 8, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_nCurrent), 16),
SEND_TABLE_END()

namespace
{
// Private to this file and alive for the whole run. The send methods use these objects directly
// and do not look a kind up by its name.
CTEBloodSprite g_TEBloodSprite("Blood Sprite");
CTEBubbles g_TEBubbles("Bubbles");
CTEBubbleTrail g_TEBubbleTrail("Bubble Trail");
CTEDynamicLight g_TEDynamicLight("Dynamic Light");
CTEGlowSprite g_TEGlowSprite("GlowSprite");
CTESmoke g_TESmoke("Smoke");
CTESprite g_TESprite("Sprite");
CTESpriteSpray g_TESpriteSpray("Sprite Spray");
CTEMuzzleFlash g_TEMuzzleFlash("MuzzleFlash");
CTEFizz g_TEFizz("Fizz");
} // namespace

void CTempEntsSystem::BloodSprite(IRecipientFilter& filter, float delay, const Vector* origin, const Vector* direction,
								  int r, int g, int b, int a, int size)
{
	// A refusal ends the call before the shared object is touched. The same step opens each method
	// below and has to stay ahead of the writes.
	if (!FilterOutPredictingPlayer(filter))
		return;
	CTEBloodSprite& te = g_TEBloodSprite;
	// Origin and direction are read without a null test, so both must point at a vector. The same
	// holds for the pointers to vectors in the methods below.
	te.m_vecOrigin = *origin;
	te.m_vecDirection = *direction;
	te.r = r;
	te.g = g;
	te.b = b;
	te.a = a;
	te.m_nSize = size;
	// The caller has no say in the two models. They are read from the globals at each send, so the
	// indices sent are the ones current at that moment.
	te.m_nSprayModel = g_sModelIndexBloodSpray;
	te.m_nDropModel = g_sModelIndexBloodDrop;
	te.Create(filter, delay);
}

void CTempEntsSystem::Bubbles(IRecipientFilter& filter, float delay, const Vector* mins, const Vector* maxs,
							  float height, int modelIndex, int count, float speed)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	CTEBubbles& te = g_TEBubbles;
	te.m_vecMins = *mins;
	te.m_vecMaxs = *maxs;
	te.m_fHeight = height;
	te.m_nModelIndex = modelIndex;
	te.m_nCount = count;
	te.m_fSpeed = speed;
	te.Create(filter, delay);
}

void CTempEntsSystem::BubbleTrail(IRecipientFilter& filter, float delay, const Vector* mins, const Vector* maxs,
								  float waterZ, int modelIndex, int count, float speed)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	CTEBubbleTrail& te = g_TEBubbleTrail;
	te.m_vecMins = *mins;
	te.m_vecMaxs = *maxs;
	te.m_flWaterZ = waterZ;
	te.m_nModelIndex = modelIndex;
	// Caps the count at 255, the most that eight unsigned bits hold: 20 stays 20, 254 stays 254,
	// and 255 and 300 both give 255. There is no lower bound, so callers must pass zero or more.
	te.m_nCount = count > 254 ? 255 : count;
	te.m_fSpeed = speed;
	te.Create(filter, delay);
}

void CTempEntsSystem::DynamicLight(IRecipientFilter& filter, float delay, const Vector* origin, int r, int g, int b,
								   int exponent, float radius, float time, float decay)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	CTEDynamicLight& te = g_TEDynamicLight;
	te.m_vecOrigin = *origin;
	te.r = r;
	te.g = g;
	te.b = b;
	te.exponent = exponent;
	// Not clamped here: radius and decay must stay within 0 to 2560 and the time within 0 to 25.6,
	// the ranges of the table.
	te.m_fRadius = radius;
	te.m_fTime = time;
	te.m_fDecay = decay;
	te.Create(filter, delay);
}

void CTempEntsSystem::GlowSprite(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex,
								 float life, float size, int brightness)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	CTEGlowSprite& te = g_TEGlowSprite;
	te.m_vecOrigin = *origin;
	te.m_nModelIndex = modelIndex;
	// Life comes before size in the parameters, and size lands in m_fScale. Both are floats, so a
	// caller that swaps them gets no help from the compiler.
	te.m_fLife = life;
	te.m_fScale = size;
	te.m_nBrightness = brightness;
	te.Create(filter, delay);
}

void CTempEntsSystem::Smoke(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex, float scale,
							int frameRate)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	g_TESmoke.m_vecOrigin = *origin;
	g_TESmoke.m_nModelIndex = modelIndex;
	g_TESmoke.m_fScale = scale;
	g_TESmoke.m_nFrameRate = frameRate;
	g_TESmoke.Create(filter, delay);
}

void CTempEntsSystem::Sprite(IRecipientFilter& filter, float delay, const Vector* origin, int modelIndex, float size,
							 int brightness)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	g_TESprite.m_vecOrigin = *origin;
	// The caller's model replaces the one that Test may have left in the object.
	g_TESprite.m_nModelIndex = modelIndex;
	g_TESprite.m_fScale = size;
	g_TESprite.m_nBrightness = brightness;
	g_TESprite.Create(filter, delay);
}

void CTempEntsSystem::SpriteSpray(IRecipientFilter& filter, float delay, const Vector* origin, const Vector* direction,
								  int modelIndex, int speed, float noise, int count)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	CTESpriteSpray& te = g_TESpriteSpray;
	te.m_vecOrigin = *origin;
	te.m_vecDirection = *direction;
	te.m_nModelIndex = modelIndex;
	// Speed is an int and noise a float, and each converts to the other, so a swapped pair can
	// still compile; a noise of 0.8 passed as the speed would be cut to 0.
	te.m_nSpeed = speed;
	te.m_fNoise = noise;
	te.m_nCount = count;
	te.Create(filter, delay);
}

void CTempEntsSystem::MuzzleFlash(IRecipientFilter& filter, float delay, const Vector& origin, const QAngle& angles,
								  float scale, int type)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	g_TEMuzzleFlash.m_vecOrigin = origin;
	// QAngle and Vector are separate types, so the parts are copied one by one in the same order;
	// the table then sends them as a vector.
	g_TEMuzzleFlash.m_vecAngles = Vector(angles.x, angles.y, angles.z);
	g_TEMuzzleFlash.m_flScale = scale;
	g_TEMuzzleFlash.m_nType = type;
	g_TEMuzzleFlash.Create(filter, delay);
}

void CTempEntsSystem::Fizz(IRecipientFilter& filter, float delay, const CBaseEntity* entity, int modelIndex,
						   int density, int current)
{
	if (!FilterOutPredictingPlayer(filter))
		return;
	// Only the index is kept, not the pointer, so the object holds no tie to the entity after the
	// call. A null entity is allowed and sends index 0.
	g_TEFizz.m_nEntity = entity ? entity->entindex() : 0;
	g_TEFizz.m_nModelIndex = modelIndex;
	g_TEFizz.m_nDensity = density;
	g_TEFizz.m_nCurrent = current;
	g_TEFizz.Create(filter, delay);
}
