#pragma once
#include <cstdint>

#define QV_VERSION_DEBUG_OVERLAY "VDebugOverlay003"

// One text entry of the overlay as the engine keeps it until its time is up: at a world
// position, or at fractions (0..1) of the screen, a number of lines below that point.
struct DebugTextLine
{
	bool bUseOrigin = false;
	float origin[3] = {0.0f, 0.0f, 0.0f};
	float flXPos = 0.0f;
	float flYPos = 0.0f;
	int32_t lineOffset = 0;
	float endTime = 0.0f;
	int32_t r = 255, g = 255, b = 255, a = 255;
	char text[512] = {};
	DebugTextLine* nextOverlayText = nullptr;
};

// Debug drawing; the host records the calls for tests to read.
class IDebugOverlay
{
public:
	virtual void OverlayLine(const float* origin, const float* dest, int r, int g, int b, bool noDepthTest,
							 float duration) = 0;
	virtual void OverlayBox(const float* origin, const float* mins, const float* maxs, const float* angles, int r,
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
	// The text entries, first to last; null after the last.
	virtual DebugTextLine* GetFirst() = 0;
	virtual DebugTextLine* GetNext(DebugTextLine* current) = 0;
	// Drops the text entries whose time is up.
	virtual void ClearDeadOverlays() = 0;
	// A world point, or fractions of the screen, in screen pixels (x, y, depth);
	// non-zero when the point is off the screen.
	virtual int ScreenPosition(const float* point, float* screen) = 0;
	virtual int ScreenPosition(float xFraction, float yFraction, float* screen) = 0;

protected:
	~IDebugOverlay() = default;
};
