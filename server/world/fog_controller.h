#pragma once
// The level's distance fog: the first "env_fog_controller" of a level governs it.
struct fogparams_t;
class CPlayerLocalData;

// Fills a player's fog record from the governing controller, field by field,
// marking the player's data changed before each change; without a controller
// the fog is off with no far clip and keeps its other fields.
void FillFogParamsFromController(fogparams_t& fog, CPlayerLocalData& owner);
