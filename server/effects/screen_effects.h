#pragma once
// What the player's own zoom asks of the map's "env_zoom" entities.
class CBaseEntity;

// True for an "env_zoom" that lets another requester take the view from it.
bool IsYieldingEnvZoom(CBaseEntity* entity);
// Such an env_zoom's field of view, the one the player's zoom goes back to; 0 for anything else.
int GetYieldingEnvZoomFOV(CBaseEntity* entity);
