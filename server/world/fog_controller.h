#pragma once
// The level's distance fog: the first "env_fog_controller" of a level governs it.
struct fogparams_t;

// Fills a player's fog record from the governing controller, field by field,
// telling the record before each change (the player's copy marks the player's
// data); without a controller the fog is off with no far clip and keeps its
// other fields.
void FillFogParamsFromController(fogparams_t& fog);
