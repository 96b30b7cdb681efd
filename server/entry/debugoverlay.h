#pragma once
// Debug drawing through the engine's overlay service; without the service
// every helper does nothing.
struct Vector;
struct QAngle;

// Text over an entity, at a line offset below its origin.
void DebugOverlay_EntityText(int entityIndex, int lineOffset, const char* text, float duration, int r, int g, int b,
							 int a);

// An oriented box at origin with the given angles.
void DebugOverlay_BoxAngles(const Vector& origin, const Vector& mins, const Vector& maxs, const QAngle& angles, int r,
							int g, int b, int a, float duration);
void DebugOverlay_Box(const Vector& origin, const Vector& mins, const Vector& maxs, int r, int g, int b, int a,
					  float duration);
// A line. Drawn wherever it lies, never culled against the viewer.
void DebugOverlay_Line(const Vector& start, const Vector& end, int r, int g, int b, bool noDepthTest, float duration);
// A line with both ends raised by 0.1, so that a trace along a surface shows.
void DebugOverlay_RaisedLine(const Vector& start, const Vector& end, int r, int g, int b, bool noDepthTest,
							 float duration);
// A filled triangle.
void DebugOverlay_Triangle(const Vector& p1, const Vector& p2, const Vector& p3, int r, int g, int b, int a,
						   bool noDepthTest, float duration);
// A floor grid around the position, for one frame.
void DebugOverlay_Grid(const Vector& position);
// Text at a world position.
void DebugOverlay_Text(const Vector& origin, const char* text, float duration);

// A ring of twenty lines that stay on screen until overwritten; the
// twenty-first replaces the first. With the line-of-sight test a line that a
// trace between its ends finds blocked is red, any other white.
void AddPersistentDebugLine(const Vector& start, const Vector& end, bool noDepthTest, bool testLineOfSight);
// Draws every line of the ring for one frame.
void DrawPersistentDebugLines();
