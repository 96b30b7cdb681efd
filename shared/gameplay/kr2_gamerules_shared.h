#pragma once
// What the base game's rules answer the same way in both libraries: the skill
// variables the rules read, and the collision pairs of the game's own groups.
class ConVar;

extern ConVar sv_robust_explosions;
extern ConVar sk_dmg_inflict_scale1;
extern ConVar sk_dmg_inflict_scale2;
extern ConVar sk_dmg_inflict_scale3;
extern ConVar sk_dmg_take_scale1;
extern ConVar sk_dmg_take_scale2;
extern ConVar sk_dmg_take_scale3;
extern ConVar sk_allow_autoaim;
extern ConVar sk_autoaim_scale1;
extern ConVar sk_autoaim_scale2;
extern ConVar sk_ammo_qty_scale1;
extern ConVar sk_ammo_qty_scale2;
extern ConVar sk_ammo_qty_scale3;
extern ConVar sk_plr_health_drop_time;
extern ConVar sk_plr_grenade_drop_time;

// The game's answer for a pair of collision groups. Group 8 is first taken as 5
// and the pair ordered, smaller first, into group0 and group1; the result is 0
// (they pass through each other), 1 (they collide) or -1 when the game has no
// rule of its own and the base rules decide on the mapped and ordered pair.
int KR2CollisionPairRule(int& group0, int& group1, bool megaPhysgun);
