#pragma once
// Value intervals written as "low,high" (or a single number) in sound scripts and
// response rules, and a random draw from one.

struct interval_t
{
	float start = 0.0f;
	float range = 0.0f; // high minus low; 0 for a single number
};

// Reads at most the first 127 characters; fields a number cannot be read from count as 0.
interval_t ReadInterval(const char* text);
// The start when the range is 0, else a random value from start to start + range.
float RandomInterval(const interval_t& interval);
