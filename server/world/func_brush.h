#pragma once
// What other code asks of a "func_brush".
class CBaseEntity;

// The class name of NPCs that walk through the brush ("excludednpc"); null for none or another entity.
const char* FuncBrushExcludedNPCClass(CBaseEntity* entity);
