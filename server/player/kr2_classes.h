#pragma once
// The relationship classes every character of the base game reports through
// Classify. Classes 2, 3 and 10 have no text of their own.
#include "server/animation/relationships.h"

enum Class_T
{
	CLASS_NONE = 0,
	CLASS_PLAYER,
	CLASS_CITIZEN_ALLY,
	CLASS_STORY_CHARACTER,
	CLASS_ANTLION,
	CLASS_BARNACLE,
	CLASS_BULLSEYE,
	CLASS_CITIZEN_PASSIVE,
	CLASS_CITIZEN_REBEL,
	CLASS_COMBINE,
	CLASS_COMBINE_AIRCRAFT,
	CLASS_CONSCRIPT,
	CLASS_HEADCRAB,
	CLASS_MANHACK,
	CLASS_METROPOLICE,
	CLASS_MILITARY,
	CLASS_SCANNER,
	CLASS_STALKER,
	CLASS_SKARNETH,
	CLASS_ZOMBIE,
	CLASS_PROTOSNIPER,
	CLASS_MISSILE,
	CLASS_FLARE,
	CLASS_EARTH_FAUNA,
	LAST_KR2_CLASS,
};
static_assert(LAST_KR2_CLASS == NUM_AI_CLASSES, "the default relationship table has a row per class");
