#pragma once
// Small value types and codes shared by entity code.
#include <cstdint>

struct color32
{
	uint8_t r = 0, g = 0, b = 0, a = 0;
	bool operator==(const color32& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
	bool operator!=(const color32& o) const { return !(*this == o); }
};

// Of a fixed type: a use type comes from an output's id too (the "Use" input), any int.
enum UseMode : int
{
	USEMODE_OFF = 0,
	USEMODE_ON = 1,
	USEMODE_SET = 2,
	USEMODE_TOGGLE = 3
};

// Entity flags (m_iEFlags).
enum : int
{
	EFLAG_KILLME = 0x1,
	EFLAG_DORMANT = 0x2,
	EFLAG_NOCLIP_ACTIVE = 0x4,
	EFLAG_NOTIFY = 0x40,
	EFLAG_FORCE_CHECK_TRANSMIT = 0x80,
	EFLAG_SERVER_ONLY = 0x200,
	EFLAG_NO_AUTO_EDICT_ATTACH = 0x400,
	EFLAG_DIRTY_ABSTRANSFORM = 0x800,
	EFLAG_DIRTY_ABSVELOCITY = 0x1000,
	EFLAG_DIRTY_SURROUNDING_COLLISION_BOUNDS = 0x4000,
	EFLAG_DIRTY_SPATIAL_PARTITION = 0x8000,
	EFLAG_DIRTY_PVS_INFORMATION = 0x10000,
	EFLAG_IN_SKYBOX = 0x20000,
	EFLAG_USE_PARTITION_WHEN_NOT_SOLID = 0x40000,
	EFLAG_TOUCHING_FLUID = 0x80000,
	EFLAG_NO_ROTORWASH_PUSH = 0x200000, // a helicopter's rotor wash leaves it alone
	EFLAG_NO_THINK_FUNCTION = 0x400000,
	EFLAG_NO_GAME_PHYSICS_SIMULATION = 0x800000,
	EFLAG_CHECK_UNTOUCH = 0x1000000,
	EFLAG_DONTBLOCKLOS = 0x2000000,
	EFLAG_DONTWALKON = 0x4000000,
	EFLAG_NO_DISSOLVE = 0x8000000,
	EFLAG_NO_DAMAGE_FORCES = static_cast<int>(0x80000000u),
};

// Game flags (m_fFlags).
enum : int
{
	FL_ONGROUND = 0x1,
	FL_FLY = 0x400,
	FL_SWIM = 0x800,
	FL_CONVEYOR = 0x1000,
	FL_NPC = 0x2000,
	FL_NOTARGET = 0x8000,
	FL_AIMTARGET = 0x10000,
	FL_PARTIALGROUND = 0x20000, // stands with part of its box over a drop
	FL_STATICPROP = 0x40000, // a prop with nothing to animate: it never thinks
	FL_STEPMOVEMENT = 0x200000, // the entity drives its own step movement
	FL_DONTTOUCH = 0x400000,    // takes part in no touches
	FL_BASEVELOCITY = 0x800000, // base velocity already set this tick
	FL_WORLDBRUSH = 0x1000000,
	FL_KILLME = 0x4000000,
	FL_ONFIRE = 0x8000000,
	FL_DISSOLVING = 0x10000000,
	FL_FROZEN_ON_RESTORE = 0x20000000,
	FL_UNBLOCKABLE_BY_PLAYER = 0x40000000,
};

// Effect bits (m_fEffects).
enum : int
{
	EFFECTF_BONEMERGE = 0x1,
	EFFECTF_NOINTERP = 0x8,
	EFFECTF_NOSHADOW = 0x10,
	EFFECTF_NODRAW = 0x20,
};

enum MoveType_t
{
	MOVETYPE_NONE = 0,
	MOVETYPE_ISOMETRIC = 1,
	MOVETYPE_WALK = 2,
	MOVETYPE_STEP = 3,
	MOVETYPE_FLY = 4,
	MOVETYPE_FLYGRAVITY = 5,
	MOVETYPE_VPHYSICS = 6,
	MOVETYPE_PUSH = 7,
	MOVETYPE_NOCLIP = 8,
	MOVETYPE_CUSTOM = 11,
};

enum MoveCollide_t
{
	COLLIDEMODE_DEFAULT = 0,
	COLLIDEMODE_FLY_BOUNCE = 1,
	COLLIDEMODE_FLY_CUSTOM = 2,
	COLLIDEMODE_FLY_SLIDE = 3,
};

enum SolidType_t
{
	SHAPE_NONE = 0,
	SHAPE_BSP = 1,
	SHAPE_BBOX = 2,
	SHAPE_OBB = 3,
	SHAPE_OBB_YAW = 4,
	SHAPE_CUSTOM = 5,
	SHAPE_VPHYSICS = 6,
};

enum SolidFlags_t
{
	SOLIDF_CUSTOMRAYTEST = 0x1, // rays go to the entity's TestCollision
	SOLIDF_CUSTOMBOXTEST = 0x2, // swept boxes too
	SOLIDF_NOT_SOLID = 0x4,
	SOLIDF_TRIGGER = 0x8,
	SOLIDF_NOT_STANDABLE = 0x10,
	SOLIDF_VOLUME_CONTENTS = 0x20,
	SOLIDF_FORCE_WORLD_ALIGNED = 0x40,
	SOLIDF_USE_TRIGGER_BOUNDS = 0x80,
	SOLIDF_ROOT_PARENT_ALIGNED = 0x100,
};

enum
{
	LIFESTATE_ALIVE = 0,
	LIFESTATE_DYING = 1,
	LIFESTATE_DEAD = 2,
};

enum
{
	DAMAGEABLE_NO = 0,
	DAMAGEABLE_EVENTS_ONLY = 1,
	DAMAGEABLE_YES = 2,
};

// Object capabilities.
enum : int
{
	CAPS_MUST_SPAWN = 0x1, // a restore spawns the entity again instead of only precaching it
	CAPS_ACROSS_TRANSITION = 0x2,
	// How the use key reaches the entity.
	CAPS_IMPULSE_USE = 0x10,     // once per press
	CAPS_CONTINUOUS_USE = 0x20,  // every command while held
	CAPS_ONOFF_USE = 0x40,       // on at the press, off at the release
	CAPS_DIRECTIONAL_USE = 0x80, // train controls
	CAPS_USE_ONGROUND = 0x100,   // usable while standing on it
	CAPS_USE_IN_RADIUS = 0x200,  // usable from anywhere within the use radius
	CAPS_MASTER = 0x10000000,
	CAPS_POSITION_EDITABLE = 0x40000000, // the level editor tracks where it stands
	CAPS_DONT_SAVE = static_cast<int>(0x80000000u),
};

// The part of a body a trace hit: the group of the hitbox it met.
enum : int
{
	HITZONE_GENERIC = 0,
	HITZONE_HEAD = 1,
	HITZONE_CHEST = 2,
	HITZONE_STOMACH = 3,
	HITZONE_LEFTARM = 4,
	HITZONE_RIGHTARM = 5,
	HITZONE_LEFTLEG = 6,
	HITZONE_RIGHTLEG = 7,
	HITZONE_GEAR = 10,
};

// Tick arithmetic: time / interval + 0.5 truncated. A time read from a save may lie beyond
// any tick: it is held to the ticks an int counts (and is no tick when not a number).
inline int TimeToTicks(float time, float interval)
{
	const float ticks = 0.5f + time / interval;
	if (ticks != ticks)
		return 0;
	if (ticks >= 2147483648.0f)
		return 2147483647;
	return ticks > -2147483648.0f ? static_cast<int>(ticks) : -2147483647 - 1;
}
