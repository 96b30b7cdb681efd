#pragma once
// Midpoint-displacement noise for the beam renderer: the entries between two
// fixed ends filled by halving, each midpoint the mean of its ends plus a random
// offset that halves from one level to the next.

// values holds entries 0..count; entries 0 and count are the fixed ends and stay as
// they are. One draw of the engine's random stream (-1..1) per entry written, in the
// order: a segment's midpoint, the whole of its upper half, then its lower half. A
// count that is not a power of two splits its upper half over entries mid..count, so
// every inner entry is written all the same. A count below 2 writes and draws nothing.
void FillMidpointNoise(float* values, int count, float scale);
