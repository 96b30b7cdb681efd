#pragma once
// The movement settings shared by the player's movement (in both libraries)
// and the server's own movers (step, fly and toss movement).
class ConVar;

extern ConVar sv_gravity;
extern ConVar sv_stopspeed;
extern ConVar sv_friction;
extern ConVar sv_maxvelocity;
extern ConVar sv_bounce;
