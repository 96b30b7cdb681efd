#pragma once
class CBaseEntity;
class ConVar;

// Latched from "sv_teststepsimulation" at the start of every think pass.
extern bool g_bTestStepSimulation;

// "npc_vphysics": a stepping entity keeps to its physics shadow, and navigators
// take a waypoint as reached from a little further off.
extern ConVar npc_vphysics;

// One tick of one entity: its simulation, or only its thinks without an edict.
void Physics_RunEntity(CBaseEntity* entity);
