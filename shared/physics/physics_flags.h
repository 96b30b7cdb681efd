#pragma once
// The game's flags on physics objects and the engine's callback flags it sets or reads.

// Game flags of a physics object.
enum
{
	PHYSF_DMG_SLICE = 0x1,
	PHYSF_CONSTRAINT_STATIC = 0x2,
	PHYSF_PLAYER_HELD = 0x4,
	PHYSF_PART_OF_RAGDOLL = 0x8,
	PHYSF_MULTIOBJECT_ENTITY = 0x10,
	PHYSF_HEAVY_OBJECT = 0x20,
	PHYSF_PENETRATING = 0x40,
	PHYSF_NO_PLAYER_PICKUP = 0x80,
	PHYSF_WAS_THROWN = 0x100,
	PHYSF_DMG_DISSOLVE = 0x200,
	PHYSF_NO_IMPACT_DMG = 0x400,
	PHYSF_NO_NPC_IMPACT_DMG = 0x800,
	PHYSF_NO_SELF_COLLISIONS = 0x8000,
};

// Callback flags of a physics object (the engine's) that the game sets or reads.
enum
{
	CALLBACK_SHADOW_COLLISION = 0x10,
	CALLBACK_ONLY_COLLIDE_PUSHED = 0x40,
	CALLBACK_NEVER_DELETED = 0x200,
	CALLBACK_DO_FLUID_SIMULATION = 0x1000,
	CALLBACK_MARKED_FOR_TEST = 0x8000,
};
