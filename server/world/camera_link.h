#pragma once
// Camera links tie a point camera to a target (usually a monitor): while a
// player can see the target, the camera renders for that player.
class CBaseEntity;
class CBasePlayer;

// Makes and spawns an "info_camera_link" between target and camera; null when it cannot.
CBaseEntity* CreateInfoCameraLink(CBaseEntity* target, CBaseEntity* camera);
// Each time a player's visibility is set up: every camera goes off, then the
// camera of each link whose target the player can see goes on and its origin
// joins what the player's client receives.
void PointCameraSetupVisibility(CBasePlayer* player, int area, unsigned char* pvs, int pvsSize);
