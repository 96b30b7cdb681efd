// The three tables the base game's characters are written against: the class
// names, the default relationships between the classes and the ammunition types.
#include <cctype>
#include <cstdlib>

#include "brodel1/convar/convar.h"
#include "server/animation/ammodef.h"
#include "server/player/kr2_classes.h"
#include "server/player/kr2_gamerules.h"

namespace
{
// Damage and carry limits of the ammunition types; "skill.cfg" gives their values.
ConVar sk_plr_dmg_ar2("sk_plr_dmg_ar2", "0", 0x2000);
ConVar sk_npc_dmg_ar2("sk_npc_dmg_ar2", "0", 0x2000);
ConVar sk_max_ar2("sk_max_ar2", "0", 0x2000);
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
ConVar sk_dmg_sniper_penetrate_plr("sk_dmg_sniper_penetrate_plr", "0", 0x2000);
ConVar sk_dmg_sniper_penetrate_npc("sk_dmg_sniper_penetrate_npc", "0", 0x2000);
ConVar sk_plr_dmg_airboat("sk_plr_dmg_airboat", "0", 0x2000);
ConVar sk_npc_dmg_airboat("sk_npc_dmg_airboat", "0", 0x2000);
ConVar sk_max_gauss_round("sk_max_gauss_round", "0", 0x2000);
ConVar sk_npc_dmg_gunship("sk_npc_dmg_gunship", "0", 0x2000);
ConVar sk_npc_dmg_gunship_to_plr("sk_npc_dmg_gunship_to_plr", "0", 0x2000);

// Damage bits of the ammunition types.
const int kBullet = 0x2;
const int kBlast = 0x8;
const int kShock = 0x100;
const int kSonic = 0x200;
const int kPhysgun = 0x80;
const int kBuckshot = 0x20000002;
const int kSniper = 0x40000002;
const int kAirboat = 0x2000000;
const int kDissolve = 0x4000000;

// Tracer styles: 1 a tracer, 4 a tracer with its fly-by sound.
const int kTracerLine = 1;
const int kTracerLineAndWhiz = 4;

// Force impulse of a rifle bullet; most bullet types are a multiple of it.
const float kBulletImpulse = 667.97302f;

void FillAmmoTypes(CAmmoDef& def)
{
	def.AddAmmoTypeByConVar("AR2", kBullet, kTracerLineAndWhiz, "sk_plr_dmg_ar2", "sk_npc_dmg_ar2", "sk_max_ar2",
							kBulletImpulse, 0);
	def.AddAmmoTypeByConVar("IlvaneGun", kBullet, kTracerLine, "sk_plr_dmg_ilvanegun", "sk_npc_dmg_ilvanegun",
							"sk_max_ilvanegun", kBulletImpulse, 0);
	def.AddAmmoTypeByConVar("Pistol", kBullet, kTracerLineAndWhiz, "sk_plr_dmg_pistol", "sk_npc_dmg_pistol",
							"sk_max_pistol", kBulletImpulse, 0);
	def.AddAmmoTypeByConVar("SMG1", kBullet, kTracerLineAndWhiz, "sk_plr_dmg_smg1", "sk_npc_dmg_smg1", "sk_max_smg1",
							kBulletImpulse, 0);
	def.AddAmmoTypeByConVar("357", kBullet, kTracerLineAndWhiz, "sk_plr_dmg_357", "sk_npc_dmg_357", "sk_max_357",
							10905.682f, 0);
	def.AddAmmoTypeByConVar("XBowBolt", kBullet, kTracerLine, "sk_plr_dmg_crossbow", "sk_npc_dmg_crossbow",
							"sk_max_crossbow", 17449.090f, 0);
	def.AddAmmoTypeByConVar("Buckshot", kBuckshot, kTracerLine, "sk_plr_dmg_buckshot", "sk_npc_dmg_buckshot",
							"sk_max_buckshot", 1308.6818f, 0);
	def.AddAmmoTypeByConVar("RPG_Round", kBlast, 0, "sk_plr_dmg_rpg_round", "sk_npc_dmg_rpg_round", "sk_max_rpg_round",
							0.0f, 0);
	def.AddAmmoTypeByConVar("SMG1_Grenade", kBlast, 0, "sk_plr_dmg_smg1_grenade", "sk_npc_dmg_smg1_grenade",
							"sk_max_smg1_grenade", 0.0f, 0);
	def.AddAmmoTypeByConVar("SniperRound", kSniper, 0, "sk_plr_dmg_sniper_round", "sk_npc_dmg_sniper_round",
							"sk_max_sniper_round", 10633.039f, 0);
	def.AddAmmoTypeByConVar("SniperPenetratedRound", kSniper, 0, "sk_dmg_sniper_penetrate_plr",
							"sk_dmg_sniper_penetrate_npc", "sk_max_sniper_round", 2453.7783f, 0);
	def.AddAmmoTypeByConVar("Grenade", kBlast, 0, "sk_plr_dmg_grenade", "sk_npc_dmg_grenade", "sk_max_grenade", 0.0f,
							0);
	def.AddAmmoTypeByValue("Thumper", kSonic, 0, 10, 10, 2, 0.0f, 0);
	def.AddAmmoTypeByValue("Gravity", kPhysgun, 0, 0, 0, 8, 0.0f, 0);
	def.AddAmmoTypeByValue("Battery", kPhysgun, 0, 0, 0, 0, 0.0f, 0);
	def.AddAmmoTypeByConVar("GaussEnergy", kShock, 0, "sk_jeep_gauss_damage", "sk_jeep_gauss_damage",
							"sk_max_gauss_round", 14177.386f, 0);
	def.AddAmmoTypeByConVar("CombineCannon", kBullet, kTracerLine, "sk_npc_dmg_gunship_to_plr", "sk_npc_dmg_gunship",
							nullptr, 13500.0f, 0);
	def.AddAmmoTypeByConVar("AirboatGun", kAirboat, kTracerLine, "sk_plr_dmg_airboat", "sk_npc_dmg_airboat", nullptr,
							16.358522f, 0);
	def.AddAmmoTypeByValue("StriderMinigun", kBullet, kTracerLine, 5, 5, 15, 9000.0f, 1);
	def.AddAmmoTypeByConVar("HelicopterGun", kBullet, kTracerLineAndWhiz, "sk_npc_dmg_helicopter_to_plr",
							"sk_npc_dmg_helicopter", "sk_max_smg1", 2.0f * kBulletImpulse, 3);
	def.AddAmmoTypeByConVar("AR2AltFire", kDissolve, 0, nullptr, nullptr, "sk_max_ar2_altfire", 0.0f, 0);
}

// The text of each class; null where a class has none of its own.
const char* const kClassText[NUM_AI_CLASSES] = {
	"CLASS_NONE",            // 0
	"CLASS_PLAYER",          // 1
	nullptr,                 // 2 CLASS_CITIZEN_ALLY
	nullptr,                 // 3 CLASS_STORY_CHARACTER
	"CLASS_ANTLION",         // 4
	"CLASS_BARNACLE",        // 5
	"CLASS_BULLSEYE",        // 6
	"CLASS_CITIZEN_PASSIVE", // 7
	"CLASS_CITIZEN_REBEL",   // 8
	"CLASS_COMBINE",         // 9
	nullptr,                 // 10 CLASS_COMBINE_AIRCRAFT
	"CLASS_CONSCRIPT",       // 11
	"CLASS_HEADCRAB",        // 12
	"CLASS_MANHACK",         // 13
	"CLASS_METROPOLICE",     // 14
	"CLASS_MILITARY",        // 15
	"CLASS_SCANNER",         // 16
	"CLASS_STALKER",         // 17
	"CLASS_SKARNETH",        // 18
	"CLASS_ZOMBIE",          // 19
	"CLASS_PROTOSNIPER",     // 20
	"CLASS_MISSILE",         // 21
	"CLASS_FLARE",           // 22
	"CLASS_EARTH_FAUNA",     // 23
};

// Row: the asking class; column: the class asked about. H hate, F fear, L like,
// N neutral; a signed number after the letter is the priority (0 without one).
const char* const kDefaultRelationships[NUM_AI_CLASSES] = {
	/*  0 */ "N N N N N N N N N N N N N N N N N N N N N N N N",
	/*  1 */ "N N L L H H H L L H N N H H H H H H L H H N N N",
	/*  2 */ "N L L L H H N N N H N N F H H H H H N F+1 F N N N",
	/*  3 */ "N L L L H H N N N H N N H H H H H H N H H N N N",
	/*  4 */ "N H H H L H N H H H N H H H H H H H H H H N N N",
	/*  5 */ "N H H H H L N H H H N H H F H H N H H H N N N H",
	/*  6 */ "N N N N N N N N N N N N N N N N N N N N N N N N",
	/*  7 */ "N N N N H F N N N N N N F F N N N N N F N F N N",
	/*  8 */ "N N N N H F N N N H N N H H H H H H N H N F N N",
	/*  9 */ "N H H H H F N N H L L H H N N N N N H H N N N N",
	/* 10 */ "N H H H H N N N H L L H N N N N N N H H N F N N",
	/* 11 */ "N N N N H F N N N H N N H H H H H H N H N N N N",
	/* 12 */ "N H H H H N N H H H N H N N H N N N H N N N N N",
	/* 13 */ "N H H H H N N H H N N H H-1 N N N N N H H N N N N",
	/* 14 */ "N H H H H N N N H N N H H N N N N N H H N N N N",
	/* 15 */ "N H H H H N N N H N N H H N N N N N H H N N N N",
	/* 16 */ "N H H H H N N N H L L H N L L L L L H N L N N N",
	/* 17 */ "N H H H H N N N H N N H N N N N N N H N N N N N",
	/* 18 */ "N L N N H F N N N H N N H H H H H H N H N N N N",
	/* 19 */ "N H H H H N N H H H N H N F H F N N H N N N N N",
	/* 20 */ "N H H H H N N H H N N H H N N N N N H H N N+5 N N",
	/* 21 */ "N H H H H N N N H N N H H N N N N N H H N N N N",
	/* 22 */ "N N N N N N N N N N N N N N N N N N N N N N N N",
	/* 23 */ "H H H H H N N H H H H H H H H H H H H H H H H N",
};

int DispositionOf(char letter)
{
	switch (letter)
	{
	case 'H':
		return D_HT;
	case 'F':
		return D_FR;
	case 'L':
		return D_LI;
	default:
		return D_NU;
	}
}
} // namespace

CAmmoDef* GetAmmoDef()
{
	static CAmmoDef def;
	static bool filled = false;
	if (!filled)
	{
		filled = true;
		FillAmmoTypes(def);
	}
	return &def;
}

const char* CKestrune2::AIClassText(int classType)
{
	const char* text = classType >= 0 && classType < NUM_AI_CLASSES ? kClassText[classType] : nullptr;
	return text ? text : "MISSING CLASS in ClassifyText()";
}

void CKestrune2::InitDefaultAIRelationships()
{
	AllocateDefaultRelationships();
	for (int subject = 0; subject < NUM_AI_CLASSES; ++subject)
	{
		const char* cell = kDefaultRelationships[subject];
		for (int target = 0; target < NUM_AI_CLASSES; ++target)
		{
			while (*cell == ' ')
				++cell;
			int disposition = DispositionOf(*cell++);
			char* end = nullptr;
			int priority = (*cell == '+' || *cell == '-') ? static_cast<int>(strtol(cell, &end, 10)) : 0;
			if (end)
				cell = end;
			SetDefaultRelationship(subject, target, disposition, priority);
		}
	}
}
