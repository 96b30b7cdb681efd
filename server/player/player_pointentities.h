#pragma once
class CBasePlayer;

// A "spraycan" at the player that sprays the player's logo where it looks.
void StartSprayCan(CBasePlayer* player);
