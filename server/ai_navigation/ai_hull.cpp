/*
 * Answers size questions about NPC hulls from one constant table. Each accessor goes through a
 * single bounds-checked lookup, so a bad hull number yields a usable box instead of a read outside
 * the table. The name lookup runs the other way, from text to index.
 */
#include "server/ai_navigation/ai_hull.h"

#include <strings.h>

namespace
{
struct HullInfo
{
	const char* name;
	int bits;
	Vector mins, maxs;
	Vector smallMins, smallMaxs;
};

// Rows are indexed by Hull_t and must keep its order; each bit is 1 shifted by the row's index, as
// 0x20 for row 5.
const HullInfo kHulls[NUM_HULLS] = {
	{"HUMAN_HULL", 0x1, {-13, -13, 0}, {13, 13, 72}, {-8, -8, 0}, {8, 8, 72}},
	{"SMALL_CENTERED_HULL", 0x2, {-20, -20, -20}, {20, 20, 20}, {-12, -12, -12}, {12, 12, 12}},
	{"WIDE_HUMAN_HULL", 0x4, {-15, -15, 0}, {15, 15, 72}, {-10, -10, 0}, {10, 10, 72}},
	{"TINY_HULL", 0x8, {-12, -12, 0}, {12, 12, 24}, {-12, -12, 0}, {12, 12, 24}},
	{"WIDE_SHORT_HULL", 0x10, {-35, -35, 0}, {35, 35, 32}, {-20, -20, 0}, {20, 20, 32}},
	{"MEDIUM_HULL", 0x20, {-16, -16, 0}, {16, 16, 64}, {-8, -8, 0}, {8, 8, 64}},
	{"TINY_CENTERED_HULL", 0x40, {-8, -8, -4}, {8, 8, 4}, {-8, -8, -4}, {8, 8, 4}},
	{"LARGE_HULL", 0x80, {-40, -40, 0}, {40, 40, 100}, {-40, -40, 0}, {40, 40, 100}},
	{"LARGE_CENTERED_HULL", 0x100, {-38, -38, -38}, {38, 38, 38}, {-30, -30, -30}, {30, 30, 30}},
};

// Negative numbers and HULL_NONE (10) fall back to the human row.
const HullInfo& Hull(int hull) { return kHulls[hull >= 0 && hull < NUM_HULLS ? hull : HULL_HUMAN]; }
} // namespace

const Vector& AI_HullMins(int hull) { return Hull(hull).mins; }
const Vector& AI_HullMaxs(int hull) { return Hull(hull).maxs; }
const Vector& AI_HullSmallMins(int hull) { return Hull(hull).smallMins; }
const Vector& AI_HullSmallMaxs(int hull) { return Hull(hull).smallMaxs; }
float AI_HullWidth(int hull) { return Hull(hull).maxs.x - Hull(hull).mins.x; }
float AI_HullLength(int hull) { return Hull(hull).maxs.y - Hull(hull).mins.y; }
float AI_HullHeight(int hull) { return Hull(hull).maxs.z - Hull(hull).mins.z; }
int AI_HullBits(int hull) { return Hull(hull).bits; }
const char* AI_HullName(int hull) { return Hull(hull).name; }

int AI_HullLookup(const char* name)
{
	if (name)
		for (int hull = 0; hull < NUM_HULLS; ++hull)
			if (!strcasecmp(kHulls[hull].name, name))
				return hull;
	// Zero is also HULL_HUMAN, so callers cannot tell a failed lookup from that hull.
	return 0;
}
