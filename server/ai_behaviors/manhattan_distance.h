#pragma once
// A cheap distance for "close enough?" questions where a square root is not wanted.
struct Vector;

// |dx| + |dy| + |dz|.
float UTIL_ManhattanDistance(const Vector& a, const Vector& b);
// |dx| + |dy|; the heights are ignored.
float UTIL_ManhattanDistance2D(const Vector& a, const Vector& b);
