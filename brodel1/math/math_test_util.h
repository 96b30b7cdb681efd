#pragma once
// Shared helpers of the math tests: a fixed random stream, comparisons, and
// double-precision reference rotations written from the textbook formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "brodel1/math/mathlib.h"

namespace mtest
{
constexpr double kPi = 3.14159265358979323846;

class Random
{
public:
	explicit Random(unsigned seed = 1234) : m_engine(seed) {}
	float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_engine); }
	Vector InBox(float lo, float hi) { return Vector(Uniform(lo, hi), Uniform(lo, hi), Uniform(lo, hi)); }
	Vector UnitVector()
	{
		for (;;)
		{
			Vector v = InBox(-1.0f, 1.0f);
			float l = v.Length();
			if (l > 0.1f && l <= 1.0f)
				return v * (1.0f / l);
		}
	}
	QAngle Angles(float pitchLimit = 89.0f)
	{
		return QAngle(Uniform(-pitchLimit, pitchLimit), Uniform(-179.0f, 179.0f), Uniform(-179.0f, 179.0f));
	}
	Quaternion UnitQuaternion()
	{
		for (;;)
		{
			Quaternion q(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
			double n = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
			if (n > 0.1 && n <= 1.0)
				return Quaternion(float(q.x / n), float(q.y / n), float(q.z / n), float(q.w / n));
		}
	}

private:
	std::mt19937 m_engine;
};

struct Mat3
{
	double m[3][3];
};

inline Mat3 Multiply(const Mat3& a, const Mat3& b)
{
	Mat3 r{};
	for (int i = 0; i < 3; ++i)
		for (int j = 0; j < 3; ++j)
			for (int k = 0; k < 3; ++k)
				r.m[i][j] += a.m[i][k] * b.m[k][j];
	return r;
}

// Rotation of a frame turned by yaw about z, then pitched (positive pitch tilts
// forward downward, a turn about +y), then rolled about its forward axis.
inline Mat3 ReferenceAnglesMatrix(const QAngle& a)
{
	double p = a.x * kPi / 180.0, y = a.y * kPi / 180.0, r = a.z * kPi / 180.0;
	Mat3 rz{{{std::cos(y), -std::sin(y), 0}, {std::sin(y), std::cos(y), 0}, {0, 0, 1}}};
	Mat3 ry{{{std::cos(p), 0, std::sin(p)}, {0, 1, 0}, {-std::sin(p), 0, std::cos(p)}}};
	Mat3 rx{{{1, 0, 0}, {0, std::cos(r), -std::sin(r)}, {0, std::sin(r), std::cos(r)}}};
	return Multiply(Multiply(rz, ry), rx);
}

// Rodrigues' formula: R = I cos θ + sin θ [k]x + (1 − cos θ) k kᵀ.
inline Mat3 ReferenceAxisAngle(double kx, double ky, double kz, double degrees)
{
	double n = std::sqrt(kx * kx + ky * ky + kz * kz);
	kx /= n;
	ky /= n;
	kz /= n;
	double t = degrees * kPi / 180.0, c = std::cos(t), s = std::sin(t), v = 1 - c;
	return Mat3{{{c + kx * kx * v, kx * ky * v - kz * s, kx * kz * v + ky * s},
				 {ky * kx * v + kz * s, c + ky * ky * v, ky * kz * v - kx * s},
				 {kz * kx * v - ky * s, kz * ky * v + kx * s, c + kz * kz * v}}};
}

// Unit quaternion (x, y, z, w) to rotation, from the half-angle form.
inline Mat3 ReferenceQuaternionMatrix(double x, double y, double z, double w)
{
	double angle = 2.0 * std::acos(std::fmax(-1.0, std::fmin(1.0, w)));
	double s = std::sqrt(std::fmax(0.0, 1.0 - w * w));
	if (s < 1e-12)
		return Mat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
	return ReferenceAxisAngle(x / s, y / s, z / s, angle * 180.0 / kPi);
}

inline void ExpectRotationNear(const Mat3& ref, const Matrix3x4& m, double tol)
{
	for (int i = 0; i < 3; ++i)
		for (int j = 0; j < 3; ++j)
			EXPECT_NEAR(ref.m[i][j], m[i][j], tol) << "element " << i << "," << j;
}

inline void ExpectMatricesNear(const Matrix3x4& a, const Matrix3x4& b, float tol)
{
	for (int i = 0; i < 3; ++i)
		for (int j = 0; j < 4; ++j)
			EXPECT_NEAR(a[i][j], b[i][j], tol) << "element " << i << "," << j;
}

inline bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace mtest

#define EXPECT_VEC_NEAR(expected, actual, tol)                                                                         \
	do                                                                                                                 \
	{                                                                                                                  \
		const Vector e_ = (expected), a_ = (actual);                                                                   \
		EXPECT_NEAR(e_.x, a_.x, tol);                                                                                  \
		EXPECT_NEAR(e_.y, a_.y, tol);                                                                                  \
		EXPECT_NEAR(e_.z, a_.z, tol);                                                                                  \
	} while (0)
