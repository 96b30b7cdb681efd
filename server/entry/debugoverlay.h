#pragma once
// Debug drawing through the engine's overlay service; without the service
// every helper does nothing. Lines, triangles and world texts are meant for
// the listen-server host: what lies far from it (beyond about 9487 units) or
// wholly behind its view is not sent, and without a host nothing of them is.
struct Vector;
struct QAngle;
struct Matrix3x4;
class CBaseEntity;
class CBasePlayer;

// The player the culling measures against: the listen-server host.
CBasePlayer* DebugOverlay_HostPlayer();
// The player the entity debug commands were last issued by (the host until one is).
CBasePlayer* DebugOverlay_DebugPlayer();
void DebugOverlay_SetDebugPlayerIndex(int index);

// Text over an entity, at a line offset below its origin.
void DebugOverlay_EntityText(int entityIndex, int lineOffset, const char* text, float duration, int r, int g, int b,
							 int a);

// An oriented box at origin with the given angles.
void DebugOverlay_BoxAngles(const Vector& origin, const Vector& mins, const Vector& maxs, const QAngle& angles, int r,
							int g, int b, int a, float duration);
void DebugOverlay_Box(const Vector& origin, const Vector& mins, const Vector& maxs, int r, int g, int b, int a,
					  float duration);
// An upright box turned to face the direction's yaw.
void DebugOverlay_BoxDirection(const Vector& origin, const Vector& mins, const Vector& maxs, const Vector& direction,
							   int r, int g, int b, int a, float duration);
// The entity's collision box, turned as its collision shape is.
void DebugOverlay_EntityBounds(const CBaseEntity* entity, int r, int g, int b, int a, float duration);
void DebugOverlay_SweptBox(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs,
						   const QAngle& angles, int r, int g, int b, int a, float duration);
// Text at a fixed screen place (x, y from 0 to 1).
void DebugOverlay_ScreenText(float x, float y, const char* text, int r, int g, int b, int a, float duration);
// A line, culled: not drawn when both ends are too far from the host or both lie behind it.
void DebugOverlay_Line(const Vector& start, const Vector& end, int r, int g, int b, bool noDepthTest, float duration);
// A line with both ends raised by 0.1, so that a trace along a surface shows.
void DebugOverlay_RaisedLine(const Vector& start, const Vector& end, int r, int g, int b, bool noDepthTest,
							 float duration);
// A box's outline. The engine's box overlay draws only the outline at alpha 0 and always tests depth, so the flag
// changes nothing here.
void DebugOverlay_Quad(const Vector& origin, const Vector& mins, const Vector& maxs, int r, int g, int b,
					   bool noDepthTest, float duration);
// A filled triangle, culled as a line is, by all three corners.
void DebugOverlay_Triangle(const Vector& p1, const Vector& p2, const Vector& p3, int r, int g, int b, int a,
						   bool noDepthTest, float duration);
// A floor grid around the position, for one frame.
void DebugOverlay_Grid(const Vector& position);
// Text at a world position, culled; with the view check only where the host's eye sees the position.
void DebugOverlay_Text(const Vector& origin, const char* text, bool viewCheck, float duration);
inline void DebugOverlay_Text(const Vector& origin, const char* text, float duration)
{
	DebugOverlay_Text(origin, text, false, duration);
}

// Shapes made of lines, each line culled on its own.
// The four space diagonals of the box origin+mins..origin+maxs.
void DebugOverlay_BoxDiagonals(const Vector& origin, const Vector& mins, const Vector& maxs, int r, int g, int b,
							   bool noDepthTest, float duration);
// Three lines through the position along x, y and z, each reaching size either way.
void DebugOverlay_Cross3D(const Vector& position, float size, int r, int g, int b, bool noDepthTest, float duration);
void DebugOverlay_Cross3DOriented(const Vector& position, const QAngle& angles, float size, int r, int g, int b,
								  bool noDepthTest, float duration);
// Through the frame's origin along its axes: x red, y green, z blue, at the intensity.
void DebugOverlay_Cross3DOriented(const Matrix3x4& frame, float size, int intensity, bool noDepthTest, float duration);
// An arrow outline from start to end lying flat; the vertical one stands across its direction's up vector.
void DebugOverlay_HorzArrow(const Vector& start, const Vector& end, float width, int r, int g, int b, int a,
							bool noDepthTest, float duration);
void DebugOverlay_VertArrow(const Vector& start, const Vector& end, float width, int r, int g, int b, int a,
							bool noDepthTest, float duration);
void DebugOverlay_YawArrow(const Vector& start, float yaw, float length, float width, int r, int g, int b, int a,
						   bool noDepthTest, float duration);
// A line with a tick every tickDistance units across the debug player's view; every textInterval-th
// tick is white and numbered. No ticks for a tick distance of 0, no numbers for an interval of 0,
// nothing for a line of no length.
void DebugOverlay_TickMarkedLine(const Vector& start, const Vector& end, float tickDistance, int textInterval, int r,
								 int g, int b, bool noDepthTest, float duration);
// A small red cross on the floor where the debug player looks, within 2048 units.
void DebugOverlay_GroundCrosshair();

// A ring of twenty lines that stay on screen until overwritten; the
// twenty-first replaces the first. With the line-of-sight test a line that a
// trace between its ends finds blocked is red, any other white.
void AddPersistentDebugLine(const Vector& start, const Vector& end, bool noDepthTest, bool testLineOfSight);
// Draws every line of the ring for one frame.
void DrawPersistentDebugLines();
