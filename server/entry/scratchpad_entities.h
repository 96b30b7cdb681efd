#pragma once
// Entities drawn into a debug scratch pad (brodel1/scratchpad/scratchpad3d.h).
class IScratchPad3D;
class CBaseEntity;
struct Vector;

enum : int
{
	SPWORLD_WORLD = 0x1,      // the map itself, drawn by the engine
	SPWORLD_PLAYERS = 0x2,    // every player, orange
	SPWORLD_ENTITIES = 0x4,   // every other entity, blue
	SPWORLD_CLASSNAMES = 0x8, // each box labelled with its class name
	SPWORLD_EDICTS = 0x10,    // and with its edict index
};

// The entity's world-space box, labelled as the flags ask.
void ScratchPad_PlotEntity(IScratchPad3D* pad, int flags, CBaseEntity* entity, const Vector& colour);
void ScratchPad_PlotWorld(IScratchPad3D* pad, int flags);
