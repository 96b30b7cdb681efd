#pragma once
// Small value types shared by every piece of geometry code. Kept free of heavy
// includes: this header is pulled in nearly everywhere.

struct Vector
{
	float x = 0.0f, y = 0.0f, z = 0.0f;

	Vector() = default;
	constexpr Vector(float X, float Y, float Z) : x(X), y(Y), z(Z) {}

	void Init(float X = 0.0f, float Y = 0.0f, float Z = 0.0f)
	{
		x = X;
		y = Y;
		z = Z;
	}
	float& operator[](int i) { return (&x)[i]; }
	float operator[](int i) const { return (&x)[i]; }
	float* Base() { return &x; }
	const float* Base() const { return &x; }

	bool operator==(const Vector& v) const { return x == v.x && y == v.y && z == v.z; }
	bool operator!=(const Vector& v) const { return !(*this == v); }

	Vector operator-() const { return Vector(-x, -y, -z); }
	Vector operator+(const Vector& v) const { return Vector(x + v.x, y + v.y, z + v.z); }
	Vector operator-(const Vector& v) const { return Vector(x - v.x, y - v.y, z - v.z); }
	Vector operator*(const Vector& v) const { return Vector(x * v.x, y * v.y, z * v.z); }
	Vector operator*(float s) const { return Vector(x * s, y * s, z * s); }
	Vector operator/(float s) const
	{
		float r = 1.0f / s;
		return Vector(x * r, y * r, z * r);
	}
	Vector& operator+=(const Vector& v)
	{
		x += v.x;
		y += v.y;
		z += v.z;
		return *this;
	}
	Vector& operator-=(const Vector& v)
	{
		x -= v.x;
		y -= v.y;
		z -= v.z;
		return *this;
	}
	Vector& operator*=(float s)
	{
		x *= s;
		y *= s;
		z *= s;
		return *this;
	}
	Vector& operator*=(const Vector& v)
	{
		x *= v.x;
		y *= v.y;
		z *= v.z;
		return *this;
	}

	float Dot(const Vector& v) const { return x * v.x + y * v.y + z * v.z; }
	Vector Cross(const Vector& v) const { return Vector(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x); }
	float LengthSqr() const { return x * x + y * y + z * z; }
	float Length() const { return __builtin_sqrtf(LengthSqr()); }
	float Length2DSqr() const { return x * x + y * y; }
	float Length2D() const { return __builtin_sqrtf(Length2DSqr()); }
	float DistTo(const Vector& v) const { return (*this - v).Length(); }
	float DistToSqr(const Vector& v) const { return (*this - v).LengthSqr(); }
	bool IsZero(float tolerance = 0.01f) const
	{
		return x > -tolerance && x < tolerance && y > -tolerance && y < tolerance && z > -tolerance && z < tolerance;
	}
	// this = start + scale * direction
	void MulAdd(const Vector& start, const Vector& direction, float scale)
	{
		x = start.x + scale * direction.x;
		y = start.y + scale * direction.y;
		z = start.z + scale * direction.z;
	}
};

inline Vector operator*(float s, const Vector& v) { return v * s; }
inline float DotProduct(const Vector& a, const Vector& b) { return a.Dot(b); }
inline Vector CrossProduct(const Vector& a, const Vector& b) { return a.Cross(b); }

extern const Vector vec3_origin;

struct Vector2D
{
	float x = 0.0f, y = 0.0f;

	Vector2D() = default;
	constexpr Vector2D(float X, float Y) : x(X), y(Y) {}
	float& operator[](int i) { return (&x)[i]; }
	float operator[](int i) const { return (&x)[i]; }
	bool operator==(const Vector2D& v) const { return x == v.x && y == v.y; }
	Vector2D operator+(const Vector2D& v) const { return Vector2D(x + v.x, y + v.y); }
	Vector2D operator-(const Vector2D& v) const { return Vector2D(x - v.x, y - v.y); }
	Vector2D operator*(float s) const { return Vector2D(x * s, y * s); }
	float Dot(const Vector2D& v) const { return x * v.x + y * v.y; }
	float LengthSqr() const { return x * x + y * y; }
};

struct Vector4D
{
	float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

	Vector4D() = default;
	constexpr Vector4D(float X, float Y, float Z, float W) : x(X), y(Y), z(Z), w(W) {}
	float& operator[](int i) { return (&x)[i]; }
	float operator[](int i) const { return (&x)[i]; }
};

// Pitch, yaw, roll in degrees. Yaw 0 looks along +x, yaw 90 along +y; a positive
// pitch looks down.
struct QAngle
{
	float x = 0.0f, y = 0.0f, z = 0.0f;

	QAngle() = default;
	constexpr QAngle(float pitch, float yaw, float roll) : x(pitch), y(yaw), z(roll) {}
	void Init(float pitch = 0.0f, float yaw = 0.0f, float roll = 0.0f)
	{
		x = pitch;
		y = yaw;
		z = roll;
	}
	float& operator[](int i) { return (&x)[i]; }
	float operator[](int i) const { return (&x)[i]; }
	bool operator==(const QAngle& a) const { return x == a.x && y == a.y && z == a.z; }
	bool operator!=(const QAngle& a) const { return !(*this == a); }
	QAngle operator+(const QAngle& a) const { return QAngle(x + a.x, y + a.y, z + a.z); }
	QAngle operator-(const QAngle& a) const { return QAngle(x - a.x, y - a.y, z - a.z); }
	QAngle operator*(float s) const { return QAngle(x * s, y * s, z * s); }
};

extern const QAngle vec3_angle;

// Radians: x = roll, y = pitch, z = yaw.
struct RadianEuler
{
	float x = 0.0f, y = 0.0f, z = 0.0f;

	RadianEuler() = default;
	constexpr RadianEuler(float X, float Y, float Z) : x(X), y(Y), z(Z) {}
	explicit RadianEuler(const QAngle& angles)
		: x(angles.z * 0.017453292f), y(angles.x * 0.017453292f), z(angles.y * 0.017453292f)
	{
	}
	QAngle ToQAngle() const { return QAngle(y * 57.29578f, z * 57.29578f, x * 57.29578f); }
	float& operator[](int i) { return (&x)[i]; }
	float operator[](int i) const { return (&x)[i]; }
};

// w is the scalar part.
struct Quaternion
{
	float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

	Quaternion() = default;
	constexpr Quaternion(float X, float Y, float Z, float W) : x(X), y(Y), z(Z), w(W) {}
	float& operator[](int i) { return (&x)[i]; }
	float operator[](int i) const { return (&x)[i]; }
	bool operator==(const Quaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
};
