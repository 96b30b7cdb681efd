#pragma once
// 4x4 matrices, projections and frustum planes.
#include "brodel1/math/mathlib.h"

// Sixteen floats row after row; columns 0..2 forward, left, up, column 3 the
// translation; affine matrices have the bottom row 0, 0, 0, 1.
class VMatrix
{
public:
	float m[4][4] = {};

	VMatrix() = default;
	VMatrix(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20,
			float m21, float m22, float m23, float m30, float m31, float m32, float m33);
	explicit VMatrix(const Matrix3x4& m3x4);

	void Init(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20,
			  float m21, float m22, float m23, float m30, float m31, float m32, float m33);
	void Identity();
	bool IsIdentity() const;

	float* operator[](int row) { return m[row]; }
	const float* operator[](int row) const { return m[row]; }
	float* Base() { return &m[0][0]; }
	const float* Base() const { return &m[0][0]; }

	VMatrix& operator=(const VMatrix& other);
	VMatrix(const VMatrix& other);
	VMatrix operator*(const VMatrix& other) const;
	bool operator==(const VMatrix& other) const;

	// Columns; setting one writes its first three rows only.
	Vector GetForward() const { return Vector(m[0][0], m[1][0], m[2][0]); }
	Vector GetLeft() const { return Vector(m[0][1], m[1][1], m[2][1]); }
	Vector GetUp() const { return Vector(m[0][2], m[1][2], m[2][2]); }
	Vector GetTranslation() const { return Vector(m[0][3], m[1][3], m[2][3]); }
	void SetForward(const Vector& v) { SetColumn(0, v); }
	void SetLeft(const Vector& v) { SetColumn(1, v); }
	void SetUp(const Vector& v) { SetColumn(2, v); }
	void SetTranslation(const Vector& v) { SetColumn(3, v); }
	void GetBasisVectors(Vector& forward, Vector& left, Vector& up) const;
	void SetBasisVectors(const Vector& forward, const Vector& left, const Vector& up);

	void SetupMatrixOrgAngles(const Vector& origin, const QAngle& angles);
	// An entity's transform: that of its attachment when one is given and the model
	// has it, else of its absolute origin and angles; the identity without an entity.
	// The local form takes the entity's own origin and angles, for an entity with an
	// edict. Only the server library defines these.
	void InitFromEntity(class CBaseEntity* entity, int attachment = 0);
	void InitFromEntityLocal(class CBaseEntity* entity);
	void SetupMatrixAngles(const QAngle& angles);
	void GetAngles(QAngle& angles) const;
	void Set3x4(Matrix3x4& out) const;

	Vector ApplyRotation(const Vector& v) const;
	VMatrix Transposed() const;
	VMatrix ScaleColumns(const Vector& s) const;

private:
	void SetColumn(int column, const Vector& v)
	{
		m[0][column] = v.x;
		m[1][column] = v.y;
		m[2][column] = v.z;
	}
};

VMatrix SetupMatrixOrgAngles(const Vector& origin, const QAngle& angles);
VMatrix SetupMatrixAngles(const QAngle& angles);

void MatrixBuildTranslation(VMatrix& m, float x, float y, float z);
void MatrixBuildTranslation(VMatrix& m, const Vector& v);
void MatrixBuildScale(VMatrix& m, float x, float y, float z);
void MatrixBuildScale(VMatrix& m, const Vector& v);
void MatrixBuildRotateZ(VMatrix& m, float degrees);
void MatrixBuildRotationAboutAxis(VMatrix& m, const Vector& axis, float degrees);
// The same rotation with its terms written cos + axis·(axis·(1 − cos)).
void MatrixBuildRotationAboutAxisAlt(VMatrix& m, const Vector& axis, float degrees);
void MatrixBuildRotationBetween(VMatrix& m, const Vector& from, const Vector& to);
void MatrixBuildReflection(VMatrix& m, const PlaneEquation& plane);
void MatrixBuildPointProjection(VMatrix& m, const Vector& point, const PlaneEquation& plane);
void MatrixBuildPerspectiveUnitCube(VMatrix& m, float fovX, float fovY, float zNear, float zFar);

void MatrixCopy4x4(const VMatrix& src, VMatrix& dst);
void MatrixMultiply4x4(const VMatrix& a, const VMatrix& b, VMatrix& out);
void MatrixMultiply4x4Unchecked(const VMatrix& a, const VMatrix& b, VMatrix& out);
void MatrixTranspose4x4(const VMatrix& in, VMatrix& out);
bool MatrixInvertGeneral(const VMatrix& in, VMatrix& out);
void MatrixInvertRigid4x4(const VMatrix& in, VMatrix& out);
void MatrixInverseTranspose(const VMatrix& in, VMatrix& out);
Vector MatrixColumnLengths(const VMatrix& m);
VMatrix MatrixNormalizedBasis(const VMatrix& m);
bool MatrixIsRotation(const VMatrix& m);

void MatrixTransposeRotateVector(const VMatrix& m, const Vector& v, Vector& out);
void MatrixTransformVector4(const VMatrix& m, const Vector4D& q, Vector4D& out);
void MatrixTransposeTransformVector4(const VMatrix& m, const Vector4D& q, Vector4D& out);
void MatrixTransformPosition4(const VMatrix& m, const Vector& v, Vector4D& out);
void MatrixTransformPointProjective(const VMatrix& m, const Vector& v, Vector& out);
void MatrixRotateVectorProjective(const VMatrix& m, const Vector& v, Vector& out);
void MatrixTransformPlane(const VMatrix& m, const PlaneEquation& plane, PlaneEquation& out);

// Six planes and the absolute values of their normals.
class Frustum
{
public:
	void SetPlane(int index, int type, const Vector& normal, float dist);
	const Plane* GetPlane(int index) const { return &m_Planes[index]; }
	const Vector& GetAbsNormal(int index) const { return m_AbsNormals[index]; }
	bool CullBox(const Vector& mins, const Vector& maxs) const;
	bool CullBoxExceptPlane4(const Vector& mins, const Vector& maxs) const;

private:
	Plane m_Planes[6];
	Vector m_AbsNormals[6];
};

uint8_t PlaneSignBits(const Plane& plane);
// 1 wholly in front, 2 wholly behind, 3 crossing.
int BoxPlaneSide(const Vector& mins, const Vector& maxs, const Plane& plane);
void PlaneFromProjectedPoints(const VMatrix& m, const Vector& p1, const Vector& p2, const Vector& p3, Vector& normal,
							  float& dist);
void FrustumFromInverseProjection(const VMatrix& m, Frustum& frustum);
void BoundsAddProjectedPoint(float x, float y, float z, const VMatrix& m, Vector& mins, Vector& maxs);
void BoundsFromInverseProjection(const VMatrix& m, Vector& mins, Vector& maxs);
void BoundsFromProjection(const VMatrix& m, Vector& mins, Vector& maxs);
void SphereFromInverseProjection(const VMatrix& m, Vector& centre, float& radius);
void SphereFromProjection(const VMatrix& m, Vector& centre, float& radius);
bool PlanesIntersectionPoint(const PlaneEquation& p1, const PlaneEquation& p2, const PlaneEquation& p3, Vector& out);
