#pragma once
// Debug drawing through the engine's overlay service; without the service
// every helper does nothing.

// Text over an entity, at a line offset below its origin.
void DebugOverlay_EntityText(int entityIndex, int lineOffset, const char* text, float duration, int r, int g, int b,
							 int a);

struct Vector;
struct QAngle;

// An oriented box at origin with the given angles.
void DebugOverlay_BoxAngles(const Vector& origin, const Vector& mins, const Vector& maxs, const QAngle& angles, int r,
							int g, int b, int a, float duration);
