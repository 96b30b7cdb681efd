/*
 * Keeps one shared record of the view being drawn, which the accessors, the sphere test and the
 * screen projection read. Beginning a view derives the axes, edge tangents, frustum planes and
 * world-to-view matrix from the eye, angles and field of view, then loads the matrix into the
 * material system if there is one. Views do not nest: a second begin overwrites the first, and
 * ending one resets only the id, so the rest keeps its last values.
 */
#include "client/view/viewrender_state.h"

#include <cmath>

#include "brodel1/math/mathlib.h"
#include "brodel1/math/vmatrix.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/material_system.h"

namespace
{
// A frustum plane (near, left, right, top, bottom): a point p is inside when normal · p - dist >= 0.
struct ViewPlane
{
	Vector normal;
	float dist = 0.0f;
};

struct CurrentView
{
	int id = VIEW_ID_NONE;
	Vector origin;
	QAngle angles;
	Vector forward{1.0f, 0.0f, 0.0f};
	Vector right{0.0f, -1.0f, 0.0f};
	Vector up{0.0f, 0.0f, 1.0f};
	VMatrix worldToView;
	float farZ = 28400.0f;
	ViewPlane planes[5];
	bool screenshot = false;
	// Tangents of half the horizontal and vertical fields of view; 1 and 0.75 match the default 90
	// degrees at aspect 0.75.
	float tanX = 1.0f;
	float tanY = 0.75f;
	float fov = 90.0f;
	// BeginCurrentView leaves this and the screenshot flag alone, so both carry over between
	// views.
	float viewModelFov = 54.0f;
} g_view;

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

Vector Normalized(Vector v)
{
	NormalizeVector(v);
	return v;
}

ViewPlane PlaneThrough(const Vector& origin, const Vector& normal)
{
	ViewPlane plane;
	// Unit length puts plane distances in world units, so the sphere test can compare them with a
	// radius.
	plane.normal = Normalized(normal);
	plane.dist = DotProduct(plane.normal, origin);
	return plane;
}
// The material system's view matrix: x right, y up, z back from the view (so what lies ahead has
// negative z).
void LoadViewMatrix()
{
	float m[16];
	for (int row = 0; row < 4; ++row)
		for (int column = 0; column < 4; ++column)
			m[row * 4 + column] = CurrentWorldToViewMatrix()[row][column];
	materials->MatrixMode(MATERIAL_VIEW);
	materials->LoadMatrix(m);
}
} // namespace

int CurrentViewID() { return g_view.id; }
void SetCurrentViewID(int viewId) { g_view.id = viewId; }
const Vector& CurrentViewOrigin() { return g_view.origin; }
const QAngle& CurrentViewAngles() { return g_view.angles; }
const Vector& CurrentViewForward() { return g_view.forward; }
const Vector& CurrentViewRight() { return g_view.right; }
const Vector& CurrentViewUp() { return g_view.up; }
const VMatrix& CurrentWorldToViewMatrix() { return g_view.worldToView; }
float CurrentViewFarZ() { return g_view.farZ; }
float CurrentViewFov() { return g_view.fov; }
float CurrentViewModelFov() { return g_view.viewModelFov; }
void SetCurrentViewModelFov(float fov) { g_view.viewModelFov = fov; }
bool IsRenderingSaveGameScreenshot() { return g_view.screenshot; }
void SetRenderingSaveGameScreenshot(bool on) { g_view.screenshot = on; }

void BeginCurrentView(int viewId, const Vector& origin, const QAngle& angles, float farZ, float fov, float aspect)
{
	g_view.id = viewId;
	g_view.origin = origin;
	g_view.angles = angles;
	g_view.farZ = farZ;
	g_view.fov = fov;
	AnglesToVectors(angles, &g_view.forward, &g_view.right, &g_view.up);
	const float tanX = std::tan(fov * 0.5f * kDegToRad);
	const float tanY = tanX * aspect;
	g_view.tanX = tanX;
	g_view.tanY = tanY;
	const Vector& f = g_view.forward;
	const Vector& r = g_view.right;
	const Vector& u = g_view.up;
	g_view.planes[0] = PlaneThrough(origin, f);
	// Each side normal is perpendicular to its edge: at fov 90 the left edge runs along f - r, and
	// (f + r) · (f - r) = 1 - 1 = 0.
	g_view.planes[1] = PlaneThrough(origin, f * tanX + r);
	g_view.planes[2] = PlaneThrough(origin, f * tanX - r);
	g_view.planes[3] = PlaneThrough(origin, f * tanY - u);
	g_view.planes[4] = PlaneThrough(origin, f * tanY + u);
	BuildWorldToViewMatrix(origin, f, r, u, g_view.worldToView);
	if (materials)
		LoadViewMatrix();
}

void EndCurrentView() { g_view.id = VIEW_ID_NONE; }

bool CullSphereToCurrentView(const Vector& centre, float radius)
{
	// A sphere just outside a corner may pass every plane and be kept; farZ is not tested.
	for (const ViewPlane& plane : g_view.planes)
		if (DotProduct(plane.normal, centre) - plane.dist < -radius)
			return true;
	return false;
}

int UTIL_WorldToScreen(const Vector& point, Vector& screen)
{
	const Vector d = point - g_view.origin;
	const float w = DotProduct(d, g_view.forward);
	screen = Vector(0.0f, 0.0f, 0.0f);
	if (w < 0.001f)
		return 1;
	// At fov 90, a point 100 ahead and 50 to the right gives 50 / (100 * 1) = 0.5; one off the
	// screen goes beyond 1 but still answers 0.
	screen.x = DotProduct(d, g_view.right) / (w * g_view.tanX);
	screen.y = DotProduct(d, g_view.up) / (w * g_view.tanY);
	return 0;
}
