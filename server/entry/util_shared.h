#pragma once
// Utilities shared by server code and by code that runs alike on client and
// server: text-to-value parsers, angle helpers, seeded shared random numbers,
// tracer, blood and decal helpers and the in-place decryption of scripts.
#include <cstddef>

#include "shared/effects/util_tracer.h"
#include "shared/entity/text_values.h"

struct Vector;
struct QAngle;
struct color32;
struct Matrix3x4;
struct TraceResult;


// Degrees. A vertical vector has yaw 0 and pitch -180 upwards, 180 downwards.
float UTIL_VecToYaw(const Vector& vector);
float UTIL_VecToPitch(const Vector& vector);
float UTIL_VecToYawInFrame(const Matrix3x4& frame, const Vector& direction);
float UTIL_VecToPitchInFrame(const Matrix3x4& frame, const Vector& direction);
Vector UTIL_YawToVector(float yaw);
// Distance from p to the segment a-b; negative when the nearest point is an end
// point (its magnitude the distance to that end). Equal ends count as the end point.
float UTIL_SignedDistanceToSegment(const Vector& p, const Vector& a, const Vector& b, float* projection = nullptr,
								   Vector* nearest = nullptr);

// Numbers that come out the same on client and server for the same user
// command: seeded from the command's random seed, the extra seed and the name.
int SharedRandomSeedFor(const char* name, int extraSeed);
float SharedRandomFloat(const char* name, float low, float high, int extraSeed = 0);
int SharedRandomInt(const char* name, int low, int high, int extraSeed = 0);
Vector SharedRandomVector(const char* name, float low, float high, int extraSeed = 0);
QAngle SharedRandomAngle(const char* name, float low, float high, int extraSeed = 0);

// Effects and decals on what a trace hit.
void UTIL_DecalTrace(TraceResult* trace, const char* decalName);
void UTIL_ImpactTrace(TraceResult* trace, int damageType, const char* customImpactName = nullptr);

// Blood colours: none, red, yellow, and machines (sparks instead of blood).
enum
{
	DONT_BLEED = -1,
	BLOOD_COLOR_RED = 247,
	BLOOD_COLOR_YELLOW = 195,
	BLOOD_COLOR_MECH = 20,
};
bool UTIL_IsViolenceReduced();
bool UTIL_BloodAllowed(int colour);
void UTIL_BloodDecal(TraceResult* trace, int colour);
void UTIL_BloodImpact(const Vector& origin, const Vector& direction, int colour, int amount);
void UTIL_BleedEffect(const Vector& origin, const Vector& direction, int colour, int amount);

// The sprites the weapons' shared precache loads for smoke and bubbles; 0
// until that precache has run.
extern int g_sModelIndexSmoke;
extern int g_sModelIndexBubbles;

// Blood at a hit (the damage truncated to the amount).
void SpawnBlood(const Vector& position, const Vector& direction, int colour, float damage);
