/*
 * Scores health and ammunition rows for one player and makes a pickup for the row furthest below
 * its target in each table. Spawn starts a think that repeats until a player is in the PVS, then
 * SpawnDynamicItem runs; the CalculateType input reaches it directly. There the current ratios are
 * filled in first, FinishRows turns them into deltas and MostNeeded picks. Tables, key fields and
 * default targets are matched by index alone, so a row moved in one must move in all. The level's
 * master is shared through g_MasterResupply, and followers read its targets when they evaluate.
 */
#include "server/items/item_dynamic_resupply.h"

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/ehandle.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "shared/gameplay/ammodef.h"

ConVar sk_dynamic_resupply_modifier("sk_dynamic_resupply_modifier", "1.0", 0);
ConVar
	g_debug_dynamicresupplies("g_debug_dynamicresupplies", "0", 0,
							  "Debug item_dynamic_resupply spawning. Set to 1 to see text printouts of the spawning. "
							  "Set to 2 to see lines drawn to other items factored into the spawning.");

namespace
{
// Compared with a squared length, which spares the square root. A pickup exactly 1024 units away
// still counts.
constexpr float kNearbySquared = 1024.0f * 1024.0f;
constexpr float kStackGap = 6.0f;
// Index of the weapon_frag row in kAmmoTable; it has to follow that row if the table is reordered.
constexpr int kGrenadeRow = 6;

// One pickup the resupply can make. The amount is how much ammunition a pickup lying nearby counts
// for, and fullWeight is its share in the draw for a player who lacks nothing.
struct ResupplyRow
{
	const char* className;
	const char* ammoName; // for the health rows a label
	int amount;
	float fullWeight;
};

// The amounts stay 0 because what a kit or a battery is worth comes from the skill variables at
// evaluation.
const ResupplyRow kHealthTable[CItem_DynamicResupply::kHealthRows] = {
	{"item_healthkit", "Health", 0, 0.0f},
	{"item_battery", "Armor", 0, 0.0f},
};

// A fullWeight of 0 keeps a row out of the draw for a full player, though it can still be chosen
// for a shortfall. The weights need not add up to 1, since the draw runs up to the sum of the
// usable ones.
const ResupplyRow kAmmoTable[CItem_DynamicResupply::kAmmoRows] = {
	{"item_ammo_pistol", "Pistol", 20, 0.5f},
	{"item_ammo_smg1", "SMG1", 45, 0.4f},
	{"item_ammo_smg1_grenade", "SMG1_Grenade", 1, 0.0f},
	{"item_ammo_ar2", "AR2", 20, 0.0f},
	{"item_box_buckshot", "Buckshot", 20, 0.0f},
	{"item_rpg_round", "RPG_Round", 1, 0.0f},
	{"weapon_frag", "Grenade", 1, 0.1f},
	{"item_ammo_357", "357", 6, 0.0f},
	{"item_ammo_crossbow", "XBowBolt", 6, 0.0f},
};

// One row's standing in one evaluation.
struct RowState
{
	float desired = 0.0f;
	// Share of the maximum, pickups nearby included, so it can pass 1.0: 75 health and two kits of
	// 25 against a maximum of 100 give 1.25.
	float current = 0.0f;
	float delta = 0.0f;
	int found = 0;
};

// The one master of the level, wherever it stands; set again when the master activates.
CHandle<CItem_DynamicResupply> g_MasterResupply;

// A variable that does not exist reads as 0, so pickups that depend on it add nothing to the
// count.
float SkillValue(const char* name)
{
	const ConVar* var = cvar ? cvar->FindVar(name) : nullptr;
	return var ? var->GetFloat() : 0.0f;
}

// have / most, where a limit of nothing (or an unlimited one) counts as needing nothing.
float Ratio(float have, float most) { return most > 0.0f ? have / most : 1.0f; }

// Whether the player carries a weapon that takes this ammunition (an unknown type: none).
bool CarriesWeaponFor(CBasePlayer* player, int ammoIndex)
{
	return ammoIndex >= 0 && player->Weapon_FindByAmmo(ammoIndex) != nullptr;
}

// Expects current to be filled in for each row. A target of 0.5 with modifier 1.0 and a current
// ratio of 0.2 gives a delta of 0.3. A surplus becomes 0, which MostNeeded passes over, and a
// delta above 1 is cut to 1, so rows that far short tie.
void FinishRows(RowState* rows, const ResupplyRow* table, int count, const float* targets, int debug)
{
	const float modifier = sk_dynamic_resupply_modifier.GetFloat();
	for (int i = 0; i < count; ++i)
	{
		rows[i].desired = targets[i] * modifier;
		const float delta = rows[i].desired - rows[i].current;
		rows[i].delta = delta < 0.0f ? 0.0f : (delta > 1.0f ? 1.0f : delta);
		if (debug)
			Msg("   %s Desired Ratio: %.2f, Current Ratio: %.2f = Delta of %.2f\n", table[i].className, rows[i].desired,
				rows[i].current, rows[i].delta);
	}
}
} // namespace

QV_ENTITY_FACTORY(item_dynamic_resupply, CItem_DynamicResupply);

DATA_BEGIN(CItem_DynamicResupply)
DATA_KEYFIELD(m_flDesiredHealth[0], FIELD_FLOAT, "DesiredHealth")
DATA_KEYFIELD(m_flDesiredHealth[1], FIELD_FLOAT, "DesiredArmor")
DATA_KEYFIELD(m_flDesiredAmmo[0], FIELD_FLOAT, "DesiredAmmoPistol")
DATA_KEYFIELD(m_flDesiredAmmo[1], FIELD_FLOAT, "DesiredAmmoSMG1")
DATA_KEYFIELD(m_flDesiredAmmo[2], FIELD_FLOAT, "DesiredAmmoSMG1_Grenade")
DATA_KEYFIELD(m_flDesiredAmmo[3], FIELD_FLOAT, "DesiredAmmoAR2")
DATA_KEYFIELD(m_flDesiredAmmo[4], FIELD_FLOAT, "DesiredAmmoBuckshot")
DATA_KEYFIELD(m_flDesiredAmmo[5], FIELD_FLOAT, "DesiredAmmoRPG_Round")
DATA_KEYFIELD(m_flDesiredAmmo[6], FIELD_FLOAT, "DesiredAmmoGrenade")
DATA_KEYFIELD(m_flDesiredAmmo[7], FIELD_FLOAT, "DesiredAmmo357")
DATA_KEYFIELD(m_flDesiredAmmo[8], FIELD_FLOAT, "DesiredAmmoCrossbow")
DATA_THINKFUNC(CheckPVSThink)
DATA_INPUTFUNC(FIELD_VOID, "CalculateType", InputCalculateType)
DATA_INPUTFUNC(FIELD_VOID, "BecomeMaster", InputBecomeMaster)
DATA_END()

CItem_DynamicResupply::CItem_DynamicResupply()
	: m_flDesiredHealth{1.0f, 0.3f}, m_flDesiredAmmo{0.5f, 0.5f, 0.1f, 0.4f, 0.5f, 0.0f, 0.1f, 0.0f, 0.0f}
{
	// Following the master is the default. It also holds for resupplies made without map keys,
	// such as those out of a crate; a "spawnflags" key without this bit turns it off.
	AddSpawnFlags(SF_DYNAMICRESUPPLY_USE_MASTER);
}

void CItem_DynamicResupply::Precache()
{
	// Which row wins is known only during play, so both tables are precached in full.
	for (const ResupplyRow& row : kHealthTable)
		UTIL_PrecacheOther(row.className);
	for (const ResupplyRow& row : kAmmoTable)
		UTIL_PrecacheOther(row.className);
}

void CItem_DynamicResupply::Spawn()
{
	Precache();
	// A master gets no think, so it never evaluates by itself and stays to lend its targets.
	if (m_spawnflags & SF_DYNAMICRESUPPLY_IS_MASTER)
		return;
	SetThink(&CItem_DynamicResupply::CheckPVSThink);
	// The random delay spreads the PVS searches of resupplies that spawn together over several
	// ticks.
	SetNextThink(Now() + EngineRandomFloat(0.2f, 0.4f));
}

void CItem_DynamicResupply::Activate()
{
	BaseClass::Activate();
	// The first flagged master to activate keeps the role while it exists; a later one does not
	// displace it.
	if ((m_spawnflags & SF_DYNAMICRESUPPLY_IS_MASTER) && !g_MasterResupply.Get())
		g_MasterResupply = this;
	// The time limit keeps resupplies that appear later in play from repeating the warning.
	if ((m_spawnflags & SF_DYNAMICRESUPPLY_USE_MASTER) && Now() < 1.0f && !g_MasterResupply.Get())
		Warning("item_dynamic_resupply set to 'Use Master', but no item_dynamic_resupply master exists.\n");
}

void CItem_DynamicResupply::CheckPVSThink()
{
	if (CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdict(UTIL_FindClientInPVS(edict()))))
	{
		SpawnDynamicItem(player);
		// No further think is set, as the evaluation has removed this entity.
		return;
	}
	SetNextThink(Now() + 1.0f);
}

// Evaluates at once for the local player, whether or not he is in the PVS.
void CItem_DynamicResupply::InputCalculateType(InputData&)
{
	if (CBasePlayer* player = UTIL_GetLocalPlayer())
		SpawnDynamicItem(player);
}

void CItem_DynamicResupply::InputBecomeMaster(InputData&)
{
	// Takes the role over even from a living master, unlike Activate. The spawn flag is left
	// alone, because SpawnDynamicItem recognises the master by the handle.
	g_MasterResupply = this;
	SetThink(nullptr);
}

namespace
{
// The row with the largest delta above 0 (the lower row on ties), or -1.
int MostNeeded(const RowState* rows, int count)
{
	int chosen = -1;
	for (int i = 0; i < count; ++i)
		if (rows[i].delta > 0.0f && (chosen < 0 || rows[i].delta > rows[chosen].delta))
			chosen = i;
	return chosen;
}
} // namespace

void CItem_DynamicResupply::SpawnDynamicItem(CBasePlayer* player)
{
	if (g_MasterResupply.Get() == this)
		return;
	const int debug = g_debug_dynamicresupplies.GetInt();
	if (debug)
		Msg("Spawning item_dynamic_resupply:\n");

	RowState health[kHealthRows];
	RowState ammo[kAmmoRows];
	// One search of the PVS per table. Entities carry their class names pooled: one
	// pointer comparison a row; a name the pool lacks belongs to no entity.
	const Vector centre = WorldSpaceCenter();
	auto countNearby = [&](const ResupplyRow* table, int rowCount, RowState* rows) {
		// Sized for the longer of the two tables; a table with more rows than kAmmoRows would
		// overrun it.
		const char* names[kAmmoRows];
		for (int i = 0; i < rowCount; ++i)
			names[i] = FindPooledString(table[i].className).pszValue;
		for (CBaseEntity* entity = UTIL_EntitiesInPVS(this, nullptr); entity; entity = UTIL_EntitiesInPVS(this, entity))
		{
			const Vector other = entity->WorldSpaceCenter();
			if ((other - centre).LengthSqr() > kNearbySquared)
				continue;
			const char* className = entity->GetClassname();
			for (int i = 0; i < rowCount; ++i)
			{
				if (className != names[i])
					continue;
				++rows[i].found;
				if (debug == 2)
					DebugOverlay_Line(centre, other, 0, 255, 0, true, 20.0f);
				break;
			}
		}
		if (debug)
		{
			Msg("Searching the PVS:\n");
			for (int i = 0; i < rowCount; ++i)
				Msg("   Found %d '%s' in the PVS.\n", rows[i].found, table[i].className);
		}
	};
	countNearby(kHealthTable, kHealthRows, health);
	countNearby(kAmmoTable, kAmmoRows, ammo);

	CItem_DynamicResupply* targets = this;
	// With no master alive, a follower falls back on its own targets.
	if ((m_spawnflags & SF_DYNAMICRESUPPLY_USE_MASTER) && g_MasterResupply.Get())
		targets = g_MasterResupply.Get();

	// A player without the suit has no armour to fill.
	health[0].current = Ratio(health[0].found * SkillValue("sk_healthkit") + player->GetHealth(),
							  static_cast<float>(player->GetMaxHealth()));
	// Armour is measured against 100: 20 points and one battery of 15 lying near give 0.35.
	health[1].current =
		player->IsSuitEquipped() ? (health[1].found * SkillValue("sk_battery") + player->ArmorValue()) * 0.01f : 1.0f;
	if (debug)
		Msg("Calculating desired health ratios & deltas:\n");
	FinishRows(health, kHealthTable, kHealthRows, targets->m_flDesiredHealth, debug);

	// Grenades count whatever he carries: he throws them by hand.
	const CAmmoDef* ammoDef = GetAmmoDef();
	for (int i = 0; i < kAmmoRows; ++i)
	{
		const int index = ammoDef->Index(kAmmoTable[i].ammoName);
		// A row he has no weapon for counts as full at 1.0, so ammunition he cannot fire is not
		// chosen for any scaled target up to 1.0.
		if (i == kGrenadeRow || CarriesWeaponFor(player, index))
			ammo[i].current =
				Ratio(static_cast<float>(player->GetAmmoCount(index) + kAmmoTable[i].amount * ammo[i].found),
					  static_cast<float>(ammoDef->MaxCarry(index)));
		else
			ammo[i].current = 1.0f;
	}
	if (debug)
		Msg("Calculating desired ammo ratios & deltas:\n");
	FinishRows(ammo, kAmmoTable, kAmmoRows, targets->m_flDesiredAmmo, debug);

	Vector spawnAt = GetAbsOrigin();
	bool spawned = false;
	// Each table yields one item at most, health first, so a single resupply makes no more than
	// two here.
	for (int table = 0; table < 2; ++table)
	{
		const RowState* rows = table == 0 ? health : ammo;
		const ResupplyRow* rowTable = table == 0 ? kHealthTable : kAmmoTable;
		const int chosen = MostNeeded(rows, table == 0 ? kHealthRows : kAmmoRows);
		if (chosen < 0)
			continue;
		if (debug)
			Msg("Chosen item: %s (had farthest delta, %.2f)\n", rowTable[chosen].className, rows[chosen].delta);
		CBaseEntity* item = CBaseEntity::Create(rowTable[chosen].className, spawnAt, GetAbsAngles(), this);
		if (!item)
			continue;
		spawned = true;
		// The item carries on the resupply's own motion, for example when that was thrown out of a
		// breaking crate.
		item->SetAbsVelocity(GetAbsVelocity());
		item->SetLocalAngularVelocity(GetLocalAngularVelocity());
		// Lifted out of the floor, and the next one stacked on top.
		Vector mins, maxs;
		item->CollisionProp()->WorldSpaceAABB(&mins, &maxs);
		if (mins.z < spawnAt.z)
		{
			// Raised by as much as the item reaches below the spot: at height 0 with its bottom at
			// -4 it moves up to 4, and the bottom rests at 0. The bounds are then read again
			// because the stacking height below depends on them.
			spawnAt.z += spawnAt.z - mins.z;
			item->SetAbsOrigin(spawnAt);
			item->CollisionProp()->WorldSpaceAABB(&mins, &maxs);
		}
		spawnAt.z = maxs.z + kStackGap;
		spawnAt.x += EngineRandomFloat(-kStackGap, kStackGap);
		spawnAt.y += EngineRandomFloat(-kStackGap, kStackGap);
	}

	// Also reached when a row was chosen but its item could not be created.
	if (!spawned)
	{
		const char* full = nullptr;
		if (m_spawnflags & SF_DYNAMICRESUPPLY_ALWAYS_SPAWN)
		{
			float thresholds[kAmmoRows];
			float sum = 0.0f;
			for (int i = 0; i < kAmmoRows; ++i)
			{
				// Usable rows hold the running sum of weights, the others -1, which no draw from 0
				// upward can match. With pistol, SMG1 and grenades usable the thresholds are 0.5,
				// 0.9 and 1.0, so a draw of 0.7 passes the pistol and stops at SMG1. A target of 0
				// takes a row out even if he carries the weapon.
				thresholds[i] = -1.0f;
				const bool usable = CarriesWeaponFor(player, ammoDef->Index(kAmmoTable[i].ammoName));
				if (usable && kAmmoTable[i].fullWeight != 0.0f && targets->m_flDesiredAmmo[i] != 0.0f)
				{
					sum += kAmmoTable[i].fullWeight;
					thresholds[i] = sum;
				}
			}
			if (sum == 0.0f)
			{
				// With no usable row the first one, pistol ammunition, takes the whole range and
				// is certain to be drawn.
				thresholds[0] = 1.0f;
				sum = 1.0f;
			}
			const float draw = EngineRandomFloat(0.0f, sum);
			for (int i = 0; i < kAmmoRows && !full; ++i)
				if (thresholds[i] >= draw)
					full = kAmmoTable[i].className;
			if (full)
			{
				if (debug)
					Msg("Player is full, spawning %s \n", full);
				CBaseEntity::Create(full, GetAbsOrigin(), GetAbsAngles(), this);
			}
			else if (debug)
			{
				Msg("Player is full on all health + ammo, is not spawning.\n");
			}
		}
	}

	SetThink(nullptr);
	UTIL_Remove(this);
}
