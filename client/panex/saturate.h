#pragma once
// Positions, sizes and tab positions come from layout files and may be any
// int: sums of them are taken in 64 bits and held in int range.
#include <climits>

namespace panex
{
inline int Saturate(long long value)
{
	return static_cast<int>(value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : value);
}

inline int SatAdd(int a, long long b) { return Saturate(a + b); }
} // namespace panex
