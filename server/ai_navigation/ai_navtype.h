#pragma once
// The ways an NPC moves between two points, and the kinds of place it can be
// sent to; shared by the route, the probe and the navigator.

enum NavigationKind
{
	NAV_NONE = -1,
	NAV_GROUND = 0,
	NAV_JUMP = 1,
	NAV_FLY = 2,
	NAV_CLIMB = 3,
};

enum GoalType_t
{
	GOALTYPE_NONE = 0,
	GOALTYPE_TARGETENT = 1,
	GOALTYPE_ENEMY = 2,
	GOALTYPE_PATHCORNER = 3,
	GOALTYPE_LOCATION = 4,
	GOALTYPE_LOCATION_NEAREST_NODE = 5,
	GOALTYPE_FLANK = 6,
	GOALTYPE_COVER = 7,
};

// The debug name of a goal type; "GOALTYPE_INVALID" outside the list.
const char* GoalTypeName(int type);
