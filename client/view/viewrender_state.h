#pragma once
// The view being drawn, as the effects read it while a view renders: its id,
// eye, axes, far plane and frustum. Outside a view the id is below 0.
#include "brodel1/math/vector.h"

class VMatrix;

// Ids of the views the renderer draws.
enum
{
	VIEW_ID_NONE = -1,
	VIEW_ID_MAIN = 0,
	VIEW_ID_3DSKY = 1,
	VIEW_ID_REFLECTION = 3,
};

int CurrentViewID();
// Only the identifier: a pass of the view keeps the scene's eye.
void SetCurrentViewID(int viewId);
const Vector& CurrentViewOrigin();
const QAngle& CurrentViewAngles();
const Vector& CurrentViewForward();
const Vector& CurrentViewRight();
const Vector& CurrentViewUp();
// World to the current view's space (see BuildWorldToViewMatrix).
const VMatrix& CurrentWorldToViewMatrix();
float CurrentViewFarZ();
// The view's horizontal field of view, and the one view models are drawn with (54 unless set).
float CurrentViewFov();
float CurrentViewModelFov();
void SetCurrentViewModelFov(float fov);
// True while the saved-game screenshot is drawn.
bool IsRenderingSaveGameScreenshot();

// Enters a view (the renderer, or a test), loading the material system's view matrix: fov is the horizontal field of view in degrees and
// aspect the screen's height over its width.
void BeginCurrentView(int viewId, const Vector& origin, const QAngle& angles, float farZ = 28400.0f,
					  float fov = 90.0f, float aspect = 0.75f);
void EndCurrentView();
void SetRenderingSaveGameScreenshot(bool on);

// Whether a sphere lies wholly behind one of the first 5 frustum planes.
bool CullSphereToCurrentView(const Vector& centre, float radius);

// Where a world point lands in the current view, -1..1 across and up; answers 1 (and leaves the
// point at 0) when it lies behind the eye.
int UTIL_WorldToScreen(const Vector& point, Vector& screen);
