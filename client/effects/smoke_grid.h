#pragma once
// The neighbour search that smoke grids share: puffs swap places with a
// neighbour, tried in an order turned at random per axis so the churn has no
// favoured direction.
#include <cstdint>

// The first of the 26 neighbours of (x, y, z) inside a grid of sx x sy x sz cells that accept
// takes (its index x + (y + z sy) sx), or -1. Each axis tries the offsets (-1, 0, 1) starting
// from its rotation (taken mod 3), x outermost and z innermost.
template <class Accept>
int32_t FindTurnedNeighbour(int32_t x, int32_t y, int32_t z, int32_t sx, int32_t sy, int32_t sz, const int rotation[3],
							Accept&& accept)
{
	static const int32_t kOffsets[3] = {-1, 0, 1};
	for (int a = 0; a < 3; ++a)
		for (int b = 0; b < 3; ++b)
			for (int c = 0; c < 3; ++c)
			{
				const int32_t dx = kOffsets[(rotation[0] + a) % 3], dy = kOffsets[(rotation[1] + b) % 3],
							  dz = kOffsets[(rotation[2] + c) % 3];
				if (dx == 0 && dy == 0 && dz == 0)
					continue;
				const int32_t nx = x + dx, ny = y + dy, nz = z + dz;
				if (nx < 0 || ny < 0 || nz < 0 || nx >= sx || ny >= sy || nz >= sz)
					continue;
				const int32_t index = nx + (ny + nz * sy) * sx;
				if (accept(index))
					return index;
			}
	return -1;
}
