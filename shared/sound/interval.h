#pragma once
// Value intervals written as "low,high" (or a single number), as sound scripts
// and response rules give their ranges.

struct interval_t
{
	float start = 0.0f;
	float range = 0.0f; // high minus low; 0 for a single number
};

// Reads at most the first 127 characters; fields a number cannot be read from count as 0.
interval_t ReadInterval(const char* text);
