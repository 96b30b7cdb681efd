#pragma once
// The name of a squad slot from the per-level slot namespace: "SQUAD_SLOT_NONE"
// for a negative slot, "" for one no class has named.
const char* AI_SquadSlotName(int slot);
