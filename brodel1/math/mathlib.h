#pragma once
// The math library: set-up, processor-dispatched primitives, colour tables,
// angle/vector/3x4/quaternion conversions and scalar utilities.
#include <cstdint>

#include "brodel1/math/vector.h"

constexpr float MATH_FLT_EPSILON = 1.1920929e-7f;

// Three rows of four: columns 0..2 are the frame's forward, left and up axes in
// the parent space, column 3 its origin.
struct Matrix3x4
{
	float m_flMatVal[3][4] = {};

	Matrix3x4() = default;
	Matrix3x4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20,
				float m21, float m22, float m23)
		: m_flMatVal{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}}
	{
	}
	float* operator[](int row) { return m_flMatVal[row]; }
	const float* operator[](int row) const { return m_flMatVal[row]; }
	float* Base() { return &m_flMatVal[0][0]; }
	const float* Base() const { return &m_flMatVal[0][0]; }
};
using matrix3x4 = Matrix3x4;

// Points p with normal·p = dist lie on the plane. type: 0..2 axial, 3+ any other
// direction. signbits: bit i set when normal component i is negative.
struct Plane
{
	Vector normal;
	float dist = 0.0f;
	uint8_t type = 0;
	uint8_t signbits = 0;
	uint8_t pad[2] = {0, 0};
};

struct PlaneEquation
{
	Vector normal;
	float dist = 0.0f;

	PlaneEquation() = default;
	PlaneEquation(const Vector& n, float d) : normal(n), dist(d) {}
	Vector ClosestPointToOrigin() const { return normal * dist; }
};

// Red, green, blue and a signed shared exponent.
struct SharedExpColor
{
	uint8_t r = 0, g = 0, b = 0;
	int8_t exponent = 0;
};

// ---------------------------------------------------------------------------
// Set-up and dispatch

struct MathFunctionTable
{
	float (*SquareRoot)(float x);
	float (*ReciprocalSquareRoot)(float x);
	float (*ReciprocalSquareRootFast)(float x);
	float (*NormalizeVector)(Vector& v);
	void (*NormalizeVectorFast)(Vector& v);
	float (*InverseLengthSquared)(const Vector& v);
	void (*SineCosine)(float radians, float* sine, float* cosine);
	float (*Cosine)(float radians);
};

// Holds the default forms from load time; InitMathLibrary picks the final ones.
extern MathFunctionTable g_MathFunctionTable;

void InitMathLibrary(float gamma, float textureGamma, float brightness, int overbright, bool allow3DNow = true,
					 bool allowSSE = true, bool allowSSE2 = true, bool allowMMX = true);
bool IsMathLibraryInitialized();
bool Is3DNowEnabled();
bool IsMMXEnabled();
bool IsSSEEnabled();
bool IsSSE2Enabled();

inline float SquareRoot(float x) { return g_MathFunctionTable.SquareRoot(x); }
inline float ReciprocalSquareRoot(float x) { return g_MathFunctionTable.ReciprocalSquareRoot(x); }
inline float ReciprocalSquareRootFast(float x) { return g_MathFunctionTable.ReciprocalSquareRootFast(x); }
inline float NormalizeVector(Vector& v) { return g_MathFunctionTable.NormalizeVector(v); }
inline void NormalizeVectorFast(Vector& v) { g_MathFunctionTable.NormalizeVectorFast(v); }
inline float InverseLengthSquared(const Vector& v) { return g_MathFunctionTable.InverseLengthSquared(v); }
inline void SineCosine(float radians, float* sine, float* cosine)
{
	g_MathFunctionTable.SineCosine(radians, sine, cosine);
}
inline float Cosine(float radians) { return g_MathFunctionTable.Cosine(radians); }

extern float SineTable[256];

// ---------------------------------------------------------------------------
// Colour tables (filled by InitMathLibrary)

extern uint8_t TextureGammaTable[256];
extern int LinearToScreenTable[1024];
extern float TextureToLinearTable[256];
extern float LinearToGamma22Table[256];
extern float Gamma22ToLinearTable[256];
extern int LinearToTextureTable[1024];
extern float ExponentScaleTable[256];
extern float OverbrightLinearTable[4096];
extern uint8_t OverbrightScreenTable[4096];

float GammaToLinear(float x);
float LinearToGamma(float x);
float TextureByteToLinear(int c);
int LinearToTextureByte(float f);
int LinearToScreenByte(float f);
float ScaleByExponent(int c, int e);
void ColorExponentToVector(const SharedExpColor& rgbe, Vector& out);
int ColorExponentFor(float x);
void VectorToColorExponent(const Vector& v, SharedExpColor& rgbe);

// ---------------------------------------------------------------------------
// Vectors, angles and 3x4 transforms

void VectorMultiplyAdd(const Vector& start, float scale, const Vector& direction, Vector& out);
void Vector2DMultiplyAdd(const Vector2D& start, float scale, const Vector2D& direction, Vector2D& out);
void VectorScaleTo(const Vector& v, float scale, Vector& out);
void VectorCross(const Vector& a, const Vector& b, Vector& out);
float DotProductAbsolute(const Vector& a, const Vector& b);
bool VectorsEqual(const Vector& a, const Vector& b);
void VectorRotateYaw(const Vector& in, float yaw, Vector& out);
int RoundToInt(float x);

void AnglesToVectors(const QAngle& angles, Vector* forward, Vector* right, Vector* up);
void AnglesToForward(const QAngle& angles, Vector& forward);
void AnglesToVectorsTransposed(const QAngle& angles, Vector* row0, Vector* row1, Vector* row2);
void VectorToAngles(const Vector& forward, QAngle& angles);
void VectorToAnglesExact(const Vector& forward, QAngle& angles);
void VectorToBasis(const Vector& forward, Vector& right, Vector& up);
void VectorToMatrix(const Vector& forward, Matrix3x4& m);

void MatrixSetIdentity(Matrix3x4& m);
void MatrixCopy(const Matrix3x4& in, Matrix3x4& out);
void MatrixGetColumn(const Matrix3x4& m, int column, Vector& out);
// Inline: bone and placement matrices set their origin column this way every frame.
inline void MatrixSetColumn(const Vector& v, int column, Matrix3x4& m)
{
	m[0][column] = v.x;
	m[1][column] = v.y;
	m[2][column] = v.z;
}
void MatrixFromBasis(Matrix3x4& m, const Vector& origin, const Vector& forward, const Vector& left, const Vector& up);
void MatrixTransformPoint(const Vector& p, const Matrix3x4& m, Vector& out);
void MatrixInverseTransformPoint(const Vector& p, const Matrix3x4& m, Vector& out);
void MatrixRotateVector(const Vector& v, const Matrix3x4& m, Vector& out);
void MatrixInverseRotateVector(const Vector& v, const Matrix3x4& m, Vector& out);
void MatrixTransformPointAndDirection(const Vector& p, const Vector& d, const Matrix3x4& m, Vector& outPoint,
									  Vector& outDirection);
void ConcatTransforms(const Matrix3x4& a, const Matrix3x4& b, Matrix3x4& out);
void MatrixInvertRigid(const Matrix3x4& in, Matrix3x4& out);
void Matrix3x3Multiply(const float a[9], const float b[9], float out[9]);

void AnglesToMatrix(const QAngle& angles, Matrix3x4& m);
void AnglesToMatrixWithPosition(const QAngle& angles, const Vector& origin, Matrix3x4& m);
void AnglesToInverseMatrix(const QAngle& angles, Matrix3x4& m);
void AnglesToInverseMatrixWithPosition(const QAngle& angles, const Vector& origin, Matrix3x4& m);
void MatrixToAngles(const Matrix3x4& m, QAngle& angles);
void RadianEulerToMatrix(const RadianEuler& e, Matrix3x4& m);
void RadianEulerToMatrixWithPosition(const RadianEuler& e, const Vector& origin, Matrix3x4& m);
void RadianEulerToInverseMatrix(const RadianEuler& e, Matrix3x4& m);
void MatrixToRadianEuler(const Matrix3x4& m, RadianEuler& e);
void MatrixToRadianEulerPosition(const Matrix3x4& m, RadianEuler& e, Vector& origin);
void AnglesToLocalSpace(QAngle& out, const QAngle& angles, const Matrix3x4& frame);
void AnglesToWorldSpace(QAngle& out, const QAngle& angles, const Matrix3x4& frame);
void AngleChange(const QAngle& from, const QAngle& to, QAngle* out);

void TransformBoundingBox(const Matrix3x4& m, const Vector& mins, const Vector& maxs, Vector& outMins,
						  Vector& outMaxs);
void InverseTransformBoundingBox(const Matrix3x4& m, const Vector& mins, const Vector& maxs, Vector& outMins,
								 Vector& outMaxs);
void RotateBoundingBox(const Matrix3x4& m, const Vector& mins, const Vector& maxs, Vector& outMins, Vector& outMaxs);
void InverseRotateBoundingBox(const Matrix3x4& m, const Vector& mins, const Vector& maxs, Vector& outMins,
							  Vector& outMaxs);

// ---------------------------------------------------------------------------
// Quaternions

float QuaternionDot(const Quaternion& p, const Quaternion& q);
void QuaternionAlign(const Quaternion& p, const Quaternion& q, Quaternion& out);
float QuaternionNormalize(Quaternion& q);
void QuaternionAdd(const Quaternion& p, const Quaternion& q, Quaternion& out);
void QuaternionMultiply(const Quaternion& p, const Quaternion& q, Quaternion& out);
void QuaternionScale(const Quaternion& p, float t, Quaternion& out);
void QuaternionSlerp(const Quaternion& p, const Quaternion& q, float t, Quaternion& out);
void QuaternionSlerpUnaligned(const Quaternion& p, const Quaternion& q, float t, Quaternion& out);
void QuaternionBlend(const Quaternion& p, const Quaternion& q, float t, Quaternion& out);
void QuaternionBlendUnaligned(const Quaternion& p, const Quaternion& q, float t, Quaternion& out);
void QuaternionBlendTowardIdentity(const Quaternion& p, float t, Quaternion& out);
float QuaternionAngleBetween(const Quaternion& p, const Quaternion& q);
void QuaternionToMatrix(const Quaternion& q, Matrix3x4& m);
void QuaternionToMatrixWithPosition(const Quaternion& q, const Vector& origin, Matrix3x4& m);
void QuaternionToAngles(const Quaternion& q, QAngle& angles);
void QuaternionToRadianEuler(const Quaternion& q, RadianEuler& e);
void RadianEulerToQuaternion(const RadianEuler& e, Quaternion& q);
void AnglesToQuaternion(const QAngle& angles, Quaternion& q);
void MatrixToQuaternionPosition(const Matrix3x4& m, Quaternion& q, Vector& origin);
void BasisToQuaternion(const Vector& forward, const Vector& right, const Vector& up, Quaternion& q);
void QuaternionToAxisAngle(const Quaternion& q, Vector& axis, float& degrees);
void AxisAngleToQuaternion(const Vector& axis, float degrees, Quaternion& q);
void AngleChangeAxisAngle(const QAngle& from, const QAngle& to, Vector& axis, float& degrees);

// ---------------------------------------------------------------------------
// Scalar curves, splines, angle arithmetic

float ApproachValue(float target, float value, float speed);
// value from [a, b] onto [c, d] along the smooth step 3f^2 - 2f^3 (f = (value - a) / (b - a)).
float SplineRemapValue(float value, float a, float b, float c, float d);
float ApproachAngle(float target, float value, float speed);
float AngleDifference(float a, float b);
float AngleDelta(float a, float b);
float AngleNormalize(float a);
float AngleNormalizePositive(float a);
// a wrapped into 0..360 through the 16-bit step angles are kept in (360/65536 a step).
float anglemod(float a);
bool AnglesWithinTolerance(float a, float b, float tolerance);

float BiasCurve(float x, float bias);
float GainCurve(float x, float gain);
float CosineEase(float x);
float PeakRemap(float x, float peak);
float PeakGainCosineEase(float x, float peak, float gain);
float SoftRangeClamp(float value, float low, float high, float offset);

void CatmullRomSpline(const Vector& p1, const Vector& p2, const Vector& p3, const Vector& p4, float t, Vector& out);
void CatmullRomTangent(const Vector& p1, const Vector& p2, const Vector& p3, const Vector& p4, float t, Vector& out);
void CatmullRomSplineEvenSpacing(const Vector& p1, const Vector& p2, const Vector& p3, const Vector& p4, float t,
								 Vector& out);
void CatmullRomSplineEvenX(const Vector& p1, const Vector& p2, const Vector& p3, const Vector& p4, float t,
						   Vector& out);
void HermiteBasis(float t, float out[4]);
void HermiteSpline(const Vector& p1, const Vector& p2, const Vector& d1, const Vector& d2, float t, Vector& out);
float HermiteSplineScalar(float p1, float p2, float d1, float d2, float t);
void HermiteSplineThroughPoints(const Vector& p0, const Vector& p1, const Vector& p2, float t, Vector& out);
float HermiteSplineScalarThroughPoints(float p0, float p1, float p2, float t);
void QuaternionHermiteSpline(const Quaternion& q0, const Quaternion& q1, const Quaternion& q2, float t,
							 Quaternion& out);

// ---------------------------------------------------------------------------
// Closest points and distances (t out-parameters may be null)

float LineParameterOfClosestPoint(const Vector& P, const Vector& A, const Vector& B, Vector& dir);
void ClosestPointOnLine(const Vector& P, const Vector& A, const Vector& B, Vector& out, float* t = nullptr);
void ClosestPointOnSegment(const Vector& P, const Vector& A, const Vector& B, Vector& out, float* t = nullptr);
float DistanceToLine(const Vector& P, const Vector& A, const Vector& B, float* t = nullptr);
float DistanceToSegment(const Vector& P, const Vector& A, const Vector& B, float* t = nullptr);
float DistanceSquaredToLine(const Vector& P, const Vector& A, const Vector& B, float* t = nullptr);
float DistanceSquaredToSegment(const Vector& P, const Vector& A, const Vector& B, float* t = nullptr);

float LineParameterOfClosestPoint2D(const Vector2D& P, const Vector2D& A, const Vector2D& B, Vector2D& dir);
void ClosestPointOnLine2D(const Vector2D& P, const Vector2D& A, const Vector2D& B, Vector2D& out, float* t = nullptr);
void ClosestPointOnSegment2D(const Vector2D& P, const Vector2D& A, const Vector2D& B, Vector2D& out,
							 float* t = nullptr);
float DistanceToLine2D(const Vector2D& P, const Vector2D& A, const Vector2D& B, float* t = nullptr);
float DistanceSquaredToLine2D(const Vector2D& P, const Vector2D& A, const Vector2D& B, float* t = nullptr);
float DistanceToSegment2D(const Vector2D& P, const Vector2D& A, const Vector2D& B, float* t = nullptr);
float DistanceSquaredToSegment2D(const Vector2D& P, const Vector2D& A, const Vector2D& B, float* t = nullptr);

bool ClosestPointsBetweenLines(const Vector& p1, const Vector& p2, const Vector& p3, const Vector& p4, Vector& pa,
							   Vector& pb, float* ta, float* tb);

// ---------------------------------------------------------------------------
// Bounds, solvers, fits and integers

void BoundsClear(Vector& mins, Vector& maxs);
void BoundsAddPoint(const Vector& p, Vector& mins, Vector& maxs);
float BoxDistanceSquared(const Vector& mins, const Vector& maxs, const Vector& p);
void BoxClosestPoint(const Vector& mins, const Vector& maxs, const Vector& p, Vector& out);

bool QuadraticRoots(float a, float b, float c, float& r1, float& r2);
bool FitQuadraticThroughPoints(float x1, float y1, float x2, float y2, float x3, float y3, float& a, float& b,
							   float& c);
bool FitReciprocalQuadraticThroughPoints(float x1, float y1, float x2, float y2, float x3, float y3, float& a, float& b,
										 float& c);
void TrianglePlane(const Vector& a, const Vector& b, const Vector& c, Vector& normal, float& dist);
void FloorDivideWithRemainder(double numerator, double denominator, int& quotient, int& remainder);
int IntegerGcd(int a, int b);
int IntegerLog2(int n);
int NextPowerOfTwo(int n);
int PreviousPowerOfTwo(int n);
float PowerInteger(float x, int n);
float PowerFloat(float a, float b);
bool IsDenormalFloat(float x);
