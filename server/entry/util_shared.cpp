/*
 * Turns vectors into angles, draws repeatable random numbers and puts decals, blood and sparks
 * where traces hit. The yaw helpers and the pitch within a frame share one function that maps to 0
 * to 360 degrees. Each shared random draw first reseeds the generator from the command's seed, a
 * name and an extra seed. Blood passes a check of the engine's violence variables before a decal
 * or effect is sent.
 */
#include "server/entry/util_shared.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/random.h"
#include "platform/quenlib/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/effects/effect_dispatch.h"
#include "server/entity/baseentity.h"
#include "shared/entity/entity_consts.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util_trace.h"
#include "server/player/gamerules.h"
#include "shared/gameplay/shared_random.h"

ConVar g_Language("g_Language", "0", FCVAR_REAPPLY_DEFAULT);

int g_sModelIndexSmoke = 0;
int g_sModelIndexBubbles = 0;

// --- angles and distances ---------------------------------------------------------------------------

namespace
{
constexpr float kRadToDeg = 57.29578f;
constexpr float kDegToRad = 0.017453292f;

float YawOf(float x, float y)
{
	if (x == 0.0f && y == 0.0f)
		return 0.0f;
	// atan2f gives -180 to 180, and negative results are turned once round: (0, -1) gives -90 and
	// so 270.
	float yaw = atan2f(y, x) * kRadToDeg;
	return yaw < 0.0f ? yaw + 360.0f : yaw;
}

Vector Column(const Matrix3x4& m, int column)
{
	Vector v;
	MatrixGetColumn(m, column, v);
	return v;
}
} // namespace

float UTIL_VecToYaw(const Vector& vector) { return YawOf(vector.x, vector.y); }

float UTIL_VecToPitch(const Vector& vector)
{
	// A zero vector also ends here and gets -180.
	if (vector.x == 0.0f && vector.y == 0.0f)
		return vector.z < 0.0f ? 180.0f : -180.0f;
	// Downwards is positive: (1, 0, -1) gives atan2f(1, 1), which is 45 degrees.
	return atan2f(-vector.z, vector.Length2D()) * kRadToDeg;
}

float UTIL_VecToYawInFrame(const Matrix3x4& frame, const Vector& direction)
{
	Vector d = direction;
	NormalizeVector(d);
	float x = d.Dot(Column(frame, 0));
	float y = d.Dot(Column(frame, 1));
	// The frame's second column points left: a yaw to the right is positive.
	return YawOf(x, -y);
}

float UTIL_VecToPitchInFrame(const Matrix3x4& frame, const Vector& direction)
{
	Vector d = direction;
	NormalizeVector(d);
	float x = d.Dot(Column(frame, 0));
	float z = d.Dot(Column(frame, 2));
	// Unlike UTIL_VecToPitch this runs from 0 to 360 with upwards positive: straight up in the
	// frame is 90, straight down 270 and straight back 180.
	return YawOf(x, z);
}

Vector UTIL_YawToVector(float yaw)
{
	float radians = yaw * kDegToRad;
	return Vector(cosf(radians), sinf(radians), 0.0f);
}

float UTIL_SignedDistanceToSegment(const Vector& p, const Vector& a, const Vector& b, float* projection,
								   Vector* nearest)
{
	Vector unit = b - a;
	const float length = NormalizeVector(unit); // a segment without length keeps a zero direction
	// The projection is a distance from a in units, handed out before any clamping, so it may be
	// negative or exceed the length.
	float t = (p - a).Dot(unit);
	if (projection)
		*projection = t;
	if (t < 0.0f)
	{
		if (nearest)
			*nearest = a;
		return -(p - a).Length();
	}
	// With equal ends both t and length are 0, so neither end branch is taken and the distance to
	// a comes back positive.
	if (t > length)
	{
		if (nearest)
			*nearest = b;
		return -(p - b).Length();
	}
	Vector point = a + unit * t;
	if (nearest)
		*nearest = point;
	return (p - point).Length();
}

// --- shared random numbers ---------------------------------------------------------------------------

int SharedRandomSeedFor(const char* name, int extraSeed)
{
	return SharedRandomSeed(CBaseEntity::GetPredictionRandomSeed(), name, extraSeed);
}

float SharedRandomFloat(const char* name, float low, float high, int extraSeed)
{
	// Reseeding before the draw makes the result depend on the arguments and the command's seed
	// alone. Two draws in one command with the same name, range and extra seed give the same
	// number, so independent draws need different names or extra seeds.
	RandomSeed(SharedRandomSeedFor(name, extraSeed));
	return RandomFloat(low, high);
}

int SharedRandomInt(const char* name, int low, int high, int extraSeed)
{
	RandomSeed(SharedRandomSeedFor(name, extraSeed));
	return RandomInt(low, high);
}

Vector SharedRandomVector(const char* name, float low, float high, int extraSeed)
{
	RandomSeed(SharedRandomSeedFor(name, extraSeed));
	// One seed feeds all three draws, so their order decides which number each axis gets.
	float x = RandomFloat(low, high);
	float y = RandomFloat(low, high);
	float z = RandomFloat(low, high);
	return Vector(x, y, z);
}

QAngle SharedRandomAngle(const char* name, float low, float high, int extraSeed)
{
	// The same arguments give the same three numbers as SharedRandomVector.
	Vector v = SharedRandomVector(name, low, high, extraSeed);
	return QAngle(v.x, v.y, v.z);
}

// --- effects and decals -------------------------------------------------------------------------------

void UTIL_DecalTrace(TraceResult* trace, const char* decalName)
{
	if (trace->fraction == 1.0f)
		return;
	if (CBaseEntity* hit = TraceHitEntity(*trace))
		hit->DecalTrace(trace, decalName);
}

void UTIL_ImpactTrace(TraceResult* trace, int damageType, const char* customImpactName)
{
	CBaseEntity* hit = TraceHitEntity(*trace);
	// Shots into the sky make no impact.
	if (!hit || !hit->edict() || hit->edict()->m_bFree || (trace->surface.flags & 0x4) || trace->fraction == 1.0f)
		return;
	hit->ImpactTrace(trace, damageType, customImpactName);
}

namespace
{
// The integer value of an engine console variable; false when there is none.
bool EngineVarValue(const char* name, int* value)
{
	// The registry pointer may be null, which counts as a missing variable.
	ConVar* var = cvar ? cvar->FindVar(name) : nullptr;
	if (!var)
		return false;
	*value = var->GetInt();
	return true;
}
} // namespace

bool UTIL_IsViolenceReduced()
{
	for (const char* name : {"violence_hblood", "violence_ablood", "violence_hgibs", "violence_agibs"})
	{
		int value;
		// A missing variable does not count as reduced; one that exists and is 0 is enough.
		if (EngineVarValue(name, &value) && value == 0)
			return true;
	}
	return false;
}

bool UTIL_BloodAllowed(int colour)
{
	if (colour == DONT_BLEED)
		return false;
	int value;
	// Here a missing variable forbids blood. Every colour but red goes by violence_ablood,
	// BLOOD_COLOR_MECH included, so that variable also governs the sparks.
	return EngineVarValue(colour == BLOOD_COLOR_RED ? "violence_hblood" : "violence_ablood", &value) && value != 0;
}

void UTIL_BloodDecal(TraceResult* trace, int colour)
{
	if (!UTIL_BloodAllowed(colour) || trace->fraction == 1.0f)
		return;
	if (CBaseEntity* hit = TraceHitEntity(*trace))
		hit->DecalTrace(trace, colour == BLOOD_COLOR_RED ? "Blood" : "YellowBlood");
}

void UTIL_BloodImpact(const Vector& origin, const Vector& direction, int colour, int amount)
{
	CEffectData data;
	data.m_vOrigin = origin;
	data.m_vNormal = direction;
	data.m_flScale = static_cast<float>(amount);
	// The colour travels as one byte, so 247 and 195 pass unchanged.
	data.m_nColor = static_cast<unsigned char>(colour);
	DispatchEffect("bloodimpact", data);
}

void UTIL_BleedEffect(const Vector& origin, const Vector& direction, int colour, int amount)
{
	if (!UTIL_BloodAllowed(colour) || colour == DONT_BLEED || amount == 0)
		return;
	// The swap comes after the permission check, so red blood still obeys violence_hblood even
	// when it is sent as colour 0.
	if (g_Language.GetInt() == 1 && colour == BLOOD_COLOR_RED)
		colour = 0;
	if (g_gameRules && g_gameRules->IsMultiplayer())
		amount *= 5;
	// The cap comes after the multiplication: in multiplayer 40 becomes 200, while 60 becomes 300
	// and is cut to 255.
	if (amount > 255)
		amount = 255;
	if (colour == BLOOD_COLOR_MECH)
	{
		g_pEffectsInterface->Sparks(origin, 1, 1, nullptr);
		// A draw from 0 to 2 reaches 1 about half the time, so roughly every second hit on a
		// machine smokes as well.
		if (enginerandom && enginerandom->RandomFloat(0.0f, 2.0f) >= 1.0f)
			g_pEffectsInterface->Smoke(origin, g_sModelIndexSmoke, static_cast<float>(enginerandom->RandomInt(10, 15)), 10.0f);
		return;
	}
	UTIL_BloodImpact(origin, direction, colour, amount);
}
