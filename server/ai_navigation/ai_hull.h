#pragma once
// The NPC hull sizes the navigation works with: per hull a name, a bit and a
// box, with a reduced box for tight spots.
#include "brodel1/math/vector.h"

enum Hull_t
{
	HULL_HUMAN,
	HULL_SMALL_CENTERED,
	HULL_WIDE_HUMAN,
	HULL_TINY,
	HULL_WIDE_SHORT,
	HULL_MEDIUM,
	HULL_TINY_CENTERED,
	HULL_LARGE,
	HULL_LARGE_CENTERED,
	NUM_HULLS,
	HULL_NONE = 10,
};

// Every accessor answers the human hull's values for a hull outside the table.
const Vector& AI_HullMins(int hull);
const Vector& AI_HullMaxs(int hull);
const Vector& AI_HullSmallMins(int hull);
const Vector& AI_HullSmallMaxs(int hull);
float AI_HullWidth(int hull);
float AI_HullLength(int hull);
float AI_HullHeight(int hull);
int AI_HullBits(int hull);
const char* AI_HullName(int hull);
// The hull of a name (case-insensitive); 0 for an unknown or absent name.
int AI_HullLookup(const char* name);
