#pragma once
#define VDEBUG_OVERLAY_INTERFACE_VERSION "VDebugOverlay003"

// Debug drawing; the host records the calls for tests to read.
class IDebugOverlay
{
public:
	virtual void AddLineOverlay(const float* origin, const float* dest, int r, int g, int b, bool noDepthTest,
								float duration) = 0;
	virtual void AddBoxOverlay(const float* origin, const float* mins, const float* maxs, const float* angles, int r,
							   int g, int b, int a, float duration) = 0;
	virtual void AddTriangleOverlay(const float* p1, const float* p2, const float* p3, int r, int g, int b, int a,
									bool noDepthTest, float duration) = 0;
	virtual void AddTextOverlay(const float* origin, float duration, const char* text) = 0;
	// Text drawn over an entity at a line offset below its origin.
	virtual void AddEntityTextOverlay(int entityIndex, int lineOffset, float duration, int r, int g, int b, int a,
									  const char* text) = 0;
	// Text at a fixed place on the screen; x and y run from 0 to 1.
	virtual void AddScreenTextOverlay(float x, float y, float duration, int r, int g, int b, int a,
									  const char* text) = 0;
	// A box swept from start to end.
	virtual void AddSweptBoxOverlay(const float* start, const float* end, const float* mins, const float* maxs,
									const float* angles, int r, int g, int b, int a, float duration) = 0;
	// A floor grid around the position, for one frame.
	virtual void AddGridOverlay(const float* origin) = 0;
	// Takes every overlay off the screen, whatever its duration.
	virtual void ClearAllOverlays() = 0;

protected:
	~IDebugOverlay() = default;
};
