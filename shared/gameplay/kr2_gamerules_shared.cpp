/*
 * Defines the skill variables with their defaults, and decides collision pairs by a chain of rules
 * in which the first match wins.
 */
#include "shared/gameplay/kr2_gamerules_shared.h"

#include "brodel1/convar/convar.h"

ConVar sv_robust_explosions("sv_robust_explosions", "1", 0x2000);
ConVar sk_dmg_inflict_scale1("sk_dmg_inflict_scale1", "1.50", 0x2000);
ConVar sk_dmg_inflict_scale2("sk_dmg_inflict_scale2", "1.00", 0x2000);
ConVar sk_dmg_inflict_scale3("sk_dmg_inflict_scale3", "0.75", 0x2000);
ConVar sk_dmg_take_scale1("sk_dmg_take_scale1", "0.50", 0x2000);
ConVar sk_dmg_take_scale2("sk_dmg_take_scale2", "1.00", 0x2000);
ConVar sk_dmg_take_scale3("sk_dmg_take_scale3", "1.50", 0x2000);
ConVar sk_allow_autoaim("sk_allow_autoaim", "1", 0x2000);
ConVar sk_autoaim_scale1("sk_autoaim_scale1", "1.0", 0x2000);
ConVar sk_autoaim_scale2("sk_autoaim_scale2", "0.5", 0x2000);
ConVar sk_ammo_qty_scale1("sk_ammo_qty_scale1", "1.20", 0x2000);
ConVar sk_ammo_qty_scale2("sk_ammo_qty_scale2", "1.00", 0x2000);
ConVar sk_ammo_qty_scale3("sk_ammo_qty_scale3", "0.60", 0x2000);
ConVar sk_plr_health_drop_time("sk_plr_health_drop_time", "30", 0x2000);
ConVar sk_plr_grenade_drop_time("sk_plr_grenade_drop_time", "30", 0x2000);

// Both arguments are rewritten whatever the result, so a caller that still needs the original
// groups must keep copies.
int KR2CollisionPairRule(int& group0, int& group1, bool megaPhysgun)
{
	// The player's movement hull collides as the player does.
	if (group0 == 8)
		group0 = 5;
	if (group1 == 8)
		group1 = 5;
	// Ordering comes after the mapping because 8 becoming 5 can change which is smaller: (6, 8)
	// turns into (6, 5), then (5, 6). The rules below can then test one order only.
	if (group0 > group1)
	{
		const int swap = group0;
		group0 = group1;
		group1 = swap;
	}
	const int a = group0, b = group1;
	// The strong physics cannon lets what it throws pass through the player.
	if (megaPhysgun && a == 3 && b == 5)
		return 0;
	// Other partners of 21, such as 3, match nothing further down and end at -1.
	if (b == 21)
	{
		if (a == 21 || a == 5 || a == 11 || a == 13)
			return 0;
		if (a == 1)
			return 1;
	}
	if ((a == 23 || a == 20) && b == a)
		return 0;
	if (b == 24 && (a == 5 || a == 9 || a == 24))
		return 0;
	if ((a == 25 || a == 26 || a == 27) && b == a)
		return 0;
	// With the rule for 21 above, group 11 passes through everything from 21 to 29.
	if (a == 11 && b >= 22 && b <= 29)
		return 0;
	return -1;
}
