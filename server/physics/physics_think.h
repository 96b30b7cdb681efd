#pragma once
class CBaseEntity;

// Latched from "sv_teststepsimulation" at the start of every think pass.
extern bool g_bTestStepSimulation;

// One tick of one entity: its simulation, or only its thinks without an edict.
void Physics_RunEntity(CBaseEntity* entity);
