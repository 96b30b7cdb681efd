// The base game's ammunition types, the same in both libraries: the server
// fires and counts them, the client counts and predicts them.
#include "brodel1/convar/convar.h"
#include "shared/gameplay/ammodef.h"

namespace
{
// Damage and carry limits of the ammunition types; "skill.cfg" gives their values.
ConVar sk_plr_dmg_ar2("sk_plr_dmg_ar2", "0", 0x2000);
// The variables of a type usually stand together like these: a player figure, an NPC figure and a
// carry limit. FillAmmoTypes names them by string, so a variable renamed here must be renamed
// there too; the compiler won't notice a mismatch.
ConVar sk_npc_dmg_ar2("sk_npc_dmg_ar2", "0", 0x2000);
ConVar sk_max_ar2("sk_max_ar2", "0", 0x2000);
// AR2AltFire takes only a carry limit; its line in FillAmmoTypes passes null for both damage
// names.
ConVar sk_max_ar2_altfire("sk_max_ar2_altfire", "0", 0x2000);
ConVar sk_plr_dmg_ilvanegun("sk_plr_dmg_ilvanegun", "0", 0x2000);
ConVar sk_npc_dmg_ilvanegun("sk_npc_dmg_ilvanegun", "0", 0x2000);
ConVar sk_max_ilvanegun("sk_max_ilvanegun", "0", 0x2000);
ConVar sk_plr_dmg_pistol("sk_plr_dmg_pistol", "0", 0x2000);
ConVar sk_npc_dmg_pistol("sk_npc_dmg_pistol", "0", 0x2000);
ConVar sk_max_pistol("sk_max_pistol", "0", 0x2000);
ConVar sk_plr_dmg_smg1("sk_plr_dmg_smg1", "0", 0x2000);
ConVar sk_npc_dmg_smg1("sk_npc_dmg_smg1", "0", 0x2000);
ConVar sk_max_smg1("sk_max_smg1", "0", 0x2000);
ConVar sk_plr_dmg_buckshot("sk_plr_dmg_buckshot", "0", 0x2000);
ConVar sk_npc_dmg_buckshot("sk_npc_dmg_buckshot", "0", 0x2000);
ConVar sk_max_buckshot("sk_max_buckshot", "0", 0x2000);
// Unlike its neighbours this one starts at a usable count, 7, rather than 0.
ConVar sk_plr_num_shotgun_pellets("sk_plr_num_shotgun_pellets", "7", 0x2000);
ConVar sk_plr_dmg_rpg_round("sk_plr_dmg_rpg_round", "0", 0x2000);
ConVar sk_npc_dmg_rpg_round("sk_npc_dmg_rpg_round", "0", 0x2000);
ConVar sk_max_rpg_round("sk_max_rpg_round", "0", 0x2000);
ConVar sk_plr_dmg_sniper_round("sk_plr_dmg_sniper_round", "0", 0x2000);
ConVar sk_npc_dmg_sniper_round("sk_npc_dmg_sniper_round", "0", 0x2000);
ConVar sk_max_sniper_round("sk_max_sniper_round", "0", 0x2000);
ConVar sk_plr_dmg_grenade("sk_plr_dmg_grenade", "0", 0x2000);
ConVar sk_npc_dmg_grenade("sk_npc_dmg_grenade", "0", 0x2000);
ConVar sk_max_grenade("sk_max_grenade", "0", 0x2000);
ConVar sk_plr_dmg_smg1_grenade("sk_plr_dmg_smg1_grenade", "0", 0x2000);
ConVar sk_npc_dmg_smg1_grenade("sk_npc_dmg_smg1_grenade", "0", 0x2000);
ConVar sk_max_smg1_grenade("sk_max_smg1_grenade", "0", 0x2000);
ConVar sk_plr_dmg_357("sk_plr_dmg_357", "0", 0x2000);
ConVar sk_npc_dmg_357("sk_npc_dmg_357", "0", 0x2000);
ConVar sk_max_357("sk_max_357", "0", 0x2000);
ConVar sk_plr_dmg_crossbow("sk_plr_dmg_crossbow", "0", 0x2000);
ConVar sk_npc_dmg_crossbow("sk_npc_dmg_crossbow", "0", 0x2000);
ConVar sk_max_crossbow("sk_max_crossbow", "0", 0x2000);
// This pair gives the damage of SniperPenetratedRound, which has no carry limit of its own.
ConVar sk_dmg_sniper_penetrate_plr("sk_dmg_sniper_penetrate_plr", "0", 0x2000);
ConVar sk_dmg_sniper_penetrate_npc("sk_dmg_sniper_penetrate_npc", "0", 0x2000);
// No carry limit goes with this pair; AirboatGun passes null in that place.
ConVar sk_plr_dmg_airboat("sk_plr_dmg_airboat", "0", 0x2000);
ConVar sk_npc_dmg_airboat("sk_npc_dmg_airboat", "0", 0x2000);
ConVar sk_max_gauss_round("sk_max_gauss_round", "0", 0x2000);
// CombineCannon uses this as its NPC figure and the variable below as its player figure.
ConVar sk_npc_dmg_gunship("sk_npc_dmg_gunship", "0", 0x2000);
ConVar sk_npc_dmg_gunship_to_plr("sk_npc_dmg_gunship_to_plr", "0", 0x2000);

// Damage bits of the ammunition types.
const int kBullet = 0x2;
const int kBlast = 0x8;
const int kShock = 0x100;
const int kSonic = 0x200;
const int kPhysgun = 0x80;
// Includes the bullet bit 0x2 beside a bit of its own, so a test for kBullet matches buckshot as
// well. kSniper is built the same way, while kAirboat lacks the bullet bit.
const int kBuckshot = 0x20000002;
const int kSniper = 0x40000002;
const int kAirboat = 0x2000000;
const int kDissolve = 0x4000000;

// Tracer styles: 1 a tracer, 4 a tracer with its fly-by sound.
const int kTracerLine = 1;
const int kTracerLineAndWhiz = 4;

// Force impulse of a rifle bullet; most bullet types are a multiple of it.
const float kBulletImpulse = 667.97302f;

// Each line gives the name, damage bits, tracer style, player damage, NPC damage, carry limit,
// force impulse and a last number that is 0 for most types. The ByConVar form takes the three
// middle figures as variable names, the ByValue form as plain numbers. Other code finds a type by
// its name, so the strings are part of the contract.
void FillAmmoTypes(CAmmoDef& def)
{
	def.AddAmmoTypeByConVar("AR2", kBullet, kTracerLineAndWhiz, "sk_plr_dmg_ar2", "sk_npc_dmg_ar2", "sk_max_ar2",
							kBulletImpulse, 0);
	def.AddAmmoTypeByConVar("IlvaneGun", kBullet, kTracerLine, "sk_plr_dmg_ilvanegun", "sk_npc_dmg_ilvanegun",
							"sk_max_ilvanegun", kBulletImpulse, 0);
	def.AddAmmoTypeByConVar("Pistol", kBullet, kTracerLineAndWhiz, "sk_plr_dmg_pistol", "sk_npc_dmg_pistol",
							"sk_max_pistol", kBulletImpulse, 0);
	// GuessDamageForce looks this type up by name and uses its impulse for bullet damage in
	// general, so a new name or impulse here also changes those pushes.
	def.AddAmmoTypeByConVar("SMG1", kBullet, kTracerLineAndWhiz, "sk_plr_dmg_smg1", "sk_npc_dmg_smg1", "sk_max_smg1",
							kBulletImpulse, 0);
	def.AddAmmoTypeByConVar("357", kBullet, kTracerLineAndWhiz, "sk_plr_dmg_357", "sk_npc_dmg_357", "sk_max_357",
							10905.682f, 0);
	def.AddAmmoTypeByConVar("XBowBolt", kBullet, kTracerLine, "sk_plr_dmg_crossbow", "sk_npc_dmg_crossbow",
							"sk_max_crossbow", 17449.090f, 0);
	def.AddAmmoTypeByConVar("Buckshot", kBuckshot, kTracerLine, "sk_plr_dmg_buckshot", "sk_npc_dmg_buckshot",
							"sk_max_buckshot", 1308.6818f, 0);
	// The blast types carry a zero impulse: CalculateExplosiveDamageForce works out their push
	// from the damage dealt, not from this table.
	def.AddAmmoTypeByConVar("RPG_Round", kBlast, 0, "sk_plr_dmg_rpg_round", "sk_npc_dmg_rpg_round", "sk_max_rpg_round",
							0.0f, 0);
	def.AddAmmoTypeByConVar("SMG1_Grenade", kBlast, 0, "sk_plr_dmg_smg1_grenade", "sk_npc_dmg_smg1_grenade",
							"sk_max_smg1_grenade", 0.0f, 0);
	def.AddAmmoTypeByConVar("SniperRound", kSniper, 0, "sk_plr_dmg_sniper_round", "sk_npc_dmg_sniper_round",
							"sk_max_sniper_round", 10633.039f, 0);
	// Shares the carry limit of SniperRound but has its own damage pair and a much smaller
	// impulse, 2453.7783 against 10633.039.
	def.AddAmmoTypeByConVar("SniperPenetratedRound", kSniper, 0, "sk_dmg_sniper_penetrate_plr",
							"sk_dmg_sniper_penetrate_npc", "sk_max_sniper_round", 2453.7783f, 0);
	def.AddAmmoTypeByConVar("Grenade", kBlast, 0, "sk_plr_dmg_grenade", "sk_npc_dmg_grenade", "sk_max_grenade", 0.0f,
							0);
	// Fixed figures: 10 damage in both places and a carry limit of 2, with no variable to tune
	// them.
	def.AddAmmoTypeByValue("Thumper", kSonic, 0, 10, 10, 2, 0.0f, 0);
	def.AddAmmoTypeByValue("Gravity", kPhysgun, 0, 0, 0, 8, 0.0f, 0);
	def.AddAmmoTypeByValue("Battery", kPhysgun, 0, 0, 0, 0, 0.0f, 0);
	// One variable fills both damage places, so the player and NPC figures cannot differ.
	def.AddAmmoTypeByConVar("GaussEnergy", kShock, 0, "sk_jeep_gauss_damage", "sk_jeep_gauss_damage",
							"sk_max_gauss_round", 14177.386f, 0);
	def.AddAmmoTypeByConVar("CombineCannon", kBullet, kTracerLine, "sk_npc_dmg_gunship_to_plr", "sk_npc_dmg_gunship",
							nullptr, 13500.0f, 0);
	def.AddAmmoTypeByConVar("AirboatGun", kAirboat, kTracerLine, "sk_plr_dmg_airboat", "sk_npc_dmg_airboat", nullptr,
							16.358522f, 0);
	def.AddAmmoTypeByValue("StriderMinigun", kBullet, kTracerLine, 5, 5, 15, 9000.0f, 1);
	// Borrows the carry limit of SMG1, so tuning sk_max_smg1 moves both types. The impulse is
	// twice a rifle bullet's, about 1335.9.
	def.AddAmmoTypeByConVar("HelicopterGun", kBullet, kTracerLineAndWhiz, "sk_npc_dmg_helicopter_to_plr",
							"sk_npc_dmg_helicopter", "sk_max_smg1", 2.0f * kBulletImpulse, 3);
	def.AddAmmoTypeByConVar("AR2AltFire", kDissolve, 0, nullptr, nullptr, "sk_max_ar2_altfire", 0.0f, 0);
}
} // namespace

// Hands out one shared table, filled on the first call; the pointer stays valid until the program
// or library shuts down, and callers must not delete it.
CAmmoDef* GetAmmoDef()
{
	static CAmmoDef def;
	static bool filled = false;
	if (!filled)
	{
		// Set before the filling starts, so a call that came back here meanwhile would get the
		// table as it stands instead of adding the types a second time.
		filled = true;
		FillAmmoTypes(def);
	}
	return &def;
}
