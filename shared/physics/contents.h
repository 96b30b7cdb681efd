#pragma once
// Contents bits, the same in both libraries: what a point of the world is made of, and what a trace's
// mask lets it hit.
enum : int
{
	CONTAINS_EMPTY = 0,
	CONTAINS_SOLID = 0x1,
	// Without it a trace passes through entities drawn with a render mode.
	CONTAINS_WINDOW = 0x2,
	CONTAINS_GRATE = 0x8,
	CONTAINS_SLIME = 0x10,
	CONTAINS_WATER = 0x20,
	CONTAINS_OPAQUE = 0x80,
	// Without it a trace passes through pushers.
	CONTAINS_MOVEABLE = 0x4000,
	CONTAINS_PLAYERCLIP = 0x10000,
	// Without it a trace hits only brush entities that are solid like the world.
	CONTAINS_MONSTER = 0x2000000,
	CONTAINS_DEBRIS = 0x4000000,
	CONTAINS_LADDER = 0x20000000,
	// The trace tests hit boxes.
	CONTAINS_HITBOX = 0x40000000,

	HITS_SOLID = 0x0200400B,
	HITS_PLAYERSOLID = 0x0201400B,
	HITS_WATER = 0x4030,
	HITS_OPAQUE = 0x4081,
	HITS_SHOT = 0x46004003,
	HITS_SOLID_BRUSHONLY = 0x400B,
};
// Every contents bit.
constexpr unsigned int HITS_ALL = 0xFFFFFFFFu;
