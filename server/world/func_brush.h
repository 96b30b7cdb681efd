#pragma once
// What other code asks of a "func_brush".
class CBaseEntity;

// The class name of NPCs that walk through the brush ("excludednpc"); null for none or another entity.
const char* FuncBrushExcludedNPCClass(CBaseEntity* entity);
// The brush's "Solidity" (0 toggled, 1 never, 2 always); -1 for anything else.
int FuncBrushSolidity(CBaseEntity* entity);
