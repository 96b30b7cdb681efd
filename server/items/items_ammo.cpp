/*
 * Hands out ammunition and suit power through touch items and a usable crate. Each box class only
 * ties a row of model, ammo name and amount to CItemAmmo, whose touch goes through GiveScaledAmmo.
 * The crate works in stages: Use, or a crowbar hit that calls it, opens the lid and remembers the
 * player; CrateThink then drives the animation, whose pickup event makes HandleAnimEvent give the
 * ammunition; once the close time has passed, the think shuts the lid and stops itself.
 */
#include "server/items/items_ammo.h"

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/quenlib/qstrings.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/mapentities.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/game_layer/qv_player.h"
#include "server/player/gamerules.h"
#include "server/player/kr2_player.h"
#include "shared/animation/studio_queries.h"
#include "shared/gameplay/ammodef.h"

namespace
{
constexpr float kCrateThinkInterval = 0.1f;
constexpr float kCrateCloseDelay = 1.5f;
constexpr float kCrateClearanceScale = 0.2f;
constexpr unsigned int kSolidMask = 0x0200400B;
constexpr int kDamageEventsOnly = 1;

// weapon is null for a crate that gives only ammunition. Otherwise it names a weapon given first
// to a player who does not own it.
struct CrateKind
{
	const char* model;
	const char* ammoName;
	int amount;
	const char* weapon;
};

// The row number is the map's AmmoType value, so the order is part of the map format: moving a row
// changes the crates in existing maps. Row 0 is also the fallback for a number out of range.
const CrateKind kCrateKinds[CItem_AmmoCrate::kKinds] = {
	{"models/items/ammocrate_bullets.mdl", "Pistol", 300, nullptr},
	{"models/items/ammocrate_smg1.mdl", "SMG1", 300, nullptr},
	{"models/items/ammocrate_ar2.mdl", "AR2", 300, nullptr},
	{"models/items/ammocrate_rockets.mdl", "RPG_Round", 3, nullptr},
	{"models/items/ammocrate_buckshot.mdl", "Buckshot", 120, nullptr},
	{"models/items/ammocrate_grenade.mdl", "Grenade", 5, "weapon_frag"},
	{"models/items/ammocrate_357.mdl", "357", 50, nullptr},
	{"models/items/ammocrate_bullets.mdl", "XBowBolt", 50, nullptr},
	{"models/items/ammocrate_ar2.mdl", "AR2AltFire", 3, nullptr},
};

// The boxes, one row per class; two map names of one class share its row.
const AmmoItemRow kPistolBox = {"models/items/boxsrounds.mdl", "Pistol", 20};
// The amounts in these rows are what a box holds before the game rules scale them in
// GiveScaledAmmo.
const AmmoItemRow kPistolCase = {"models/items/boxsrounds.mdl", "Pistol", 100};
const AmmoItemRow kSmgBox = {"models/items/boxmrounds.mdl", "SMG1", 45};
const AmmoItemRow kSmgCase = {"models/items/boxmrounds.mdl", "SMG1", 225};
const AmmoItemRow kRifleBox = {"models/items/combine_rifle_cartridge01.mdl", "AR2", 20};
const AmmoItemRow kRifleCase = {"models/items/combine_rifle_cartridge01.mdl", "AR2", 100};
const AmmoItemRow kRevolverBox = {"models/items/357ammo.mdl", "357", 6};
const AmmoItemRow kRevolverCase = {"models/items/357ammobox.mdl", "357", 20};
const AmmoItemRow kBoltBox = {"models/items/crossbowrounds.mdl", "XBowBolt", 6};
const AmmoItemRow kFlare = {"models/items/flare.mdl", "FlareRound", 1};
const AmmoItemRow kFlareBox = {"models/items/boxflares.mdl", "FlareRound", 5};
const AmmoItemRow kRocket = {"models/weapons/w_missile_closed.mdl", "RPG_Round", 1};
const AmmoItemRow kRifleGrenade = {"models/items/ar2_grenade.mdl", "SMG1_Grenade", 1};
const AmmoItemRow kSniperBox = {"models/items/boxsniperrounds.mdl", "SniperRound", 10};
const AmmoItemRow kBuckshotBox = {"models/items/boxbuckshot.mdl", "Buckshot", 20};
const AmmoItemRow kRifleOrb = {"models/items/combine_rifle_ammo01.mdl", "AR2AltFire", 1};
} // namespace

// --- giving ammunition ----------------------------------------------------------------------------

int GiveScaledAmmo(CBasePlayer* player, float amount, const char* ammoName, bool suppressSound)
{
	// An unknown name gives a negative index. It is reported and answered with 0, which the touch
	// code reads as nothing taken, so the item stays.
	const int index = GetAmmoDef()->Index(ammoName);
	if (index < 0)
	{
		Msg("ERROR: Attempting to give unknown ammo type (%s)\n", ammoName ? ammoName : "");
		return 0;
	}
	if (g_gameRules)
		amount *= g_gameRules->GetAmmoQuantityScale(index);
	// The scale can push a small amount below one round, and the cast would then turn it into 0.
	// One rocket at a scale of 0.5 is raised back to 1, while 45 rounds at 0.5 make 22.5 and are
	// cut to 22.
	if (amount < 1.0f)
		amount = 1.0f;
	return player->GiveAmmo(static_cast<int>(amount), index, suppressSound);
}

// --- the boxes ------------------------------------------------------------------------------------

void CItemAmmo::Precache() { PrecacheModel(m_row.model); }

void CItemAmmo::Spawn()
{
	Precache();
	SetModel(m_row.model);
	BaseClass::Spawn();
}

bool CItemAmmo::MyTouch(CBasePlayer* player)
{
	// Zero means that the player took nothing; returning false leaves the box where it is.
	if (GiveScaledAmmo(player, static_cast<float>(m_row.amount), m_row.ammoName, false) == 0)
		return false;
	// The box is removed here only when the rules say that it does not come back; otherwise it is
	// left in place for the caller, who learns from true that it was taken.
	if (g_gameRules && g_gameRules->ItemShouldRespawn(this) == GR_ITEM_RESPAWN_NO)
		UTIL_Remove(this);
	return true;
}

// Defines a class that differs from its siblings only in the row passed to the base. A new kind of
// box needs a row above, a line below and at least one map name in the factory list.
#define QV_AMMO_ITEM(Class, row)                                                                                       \
	class Class : public CItemAmmo                                                                                     \
	{                                                                                                                  \
	public:                                                                                                            \
		QV_CLASS(Class, CItemAmmo);                                                                                    \
		Class() : CItemAmmo(row) {}                                                                                    \
	}

QV_AMMO_ITEM(CItem_BoxSRounds, kPistolBox);
QV_AMMO_ITEM(CItem_LargeBoxSRounds, kPistolCase);
QV_AMMO_ITEM(CItem_BoxMRounds, kSmgBox);
QV_AMMO_ITEM(CItem_LargeBoxMRounds, kSmgCase);
QV_AMMO_ITEM(CItem_BoxLRounds, kRifleBox);
QV_AMMO_ITEM(CItem_LargeBoxLRounds, kRifleCase);
QV_AMMO_ITEM(CItem_Box357Rounds, kRevolverBox);
QV_AMMO_ITEM(CItem_LargeBox357Rounds, kRevolverCase);
QV_AMMO_ITEM(CItem_BoxXBowRounds, kBoltBox);
QV_AMMO_ITEM(CItem_FlareRound, kFlare);
QV_AMMO_ITEM(CItem_BoxFlareRounds, kFlareBox);
QV_AMMO_ITEM(CItem_RPG_Round, kRocket);
QV_AMMO_ITEM(CItem_AR2_Grenade, kRifleGrenade);
QV_AMMO_ITEM(CItem_BoxSniperRounds, kSniperBox);
QV_AMMO_ITEM(CItem_BoxBuckshot, kBuckshotBox);
QV_AMMO_ITEM(CItem_AR2AltFireRound, kRifleOrb);

// Twenty-four map names lead to sixteen classes. Names that share a class behave exactly alike,
// and a map depends on the name it was built with.
QV_ENTITY_FACTORY(item_box_srounds, CItem_BoxSRounds);
QV_ENTITY_FACTORY(item_ammo_pistol, CItem_BoxSRounds);
QV_ENTITY_FACTORY(item_large_box_srounds, CItem_LargeBoxSRounds);
QV_ENTITY_FACTORY(item_ammo_pistol_large, CItem_LargeBoxSRounds);
QV_ENTITY_FACTORY(item_box_mrounds, CItem_BoxMRounds);
QV_ENTITY_FACTORY(item_ammo_smg1, CItem_BoxMRounds);
QV_ENTITY_FACTORY(item_large_box_mrounds, CItem_LargeBoxMRounds);
QV_ENTITY_FACTORY(item_ammo_smg1_large, CItem_LargeBoxMRounds);
QV_ENTITY_FACTORY(item_box_lrounds, CItem_BoxLRounds);
QV_ENTITY_FACTORY(item_ammo_ar2, CItem_BoxLRounds);
QV_ENTITY_FACTORY(item_large_box_lrounds, CItem_LargeBoxLRounds);
QV_ENTITY_FACTORY(item_ammo_ar2_large, CItem_LargeBoxLRounds);
QV_ENTITY_FACTORY(item_ammo_357, CItem_Box357Rounds);
QV_ENTITY_FACTORY(item_ammo_357_large, CItem_LargeBox357Rounds);
QV_ENTITY_FACTORY(item_ammo_crossbow, CItem_BoxXBowRounds);
QV_ENTITY_FACTORY(item_flare_round, CItem_FlareRound);
QV_ENTITY_FACTORY(item_box_flare_rounds, CItem_BoxFlareRounds);
QV_ENTITY_FACTORY(item_ml_grenade, CItem_RPG_Round);
QV_ENTITY_FACTORY(item_rpg_round, CItem_RPG_Round);
QV_ENTITY_FACTORY(item_ar2_grenade, CItem_AR2_Grenade);
QV_ENTITY_FACTORY(item_ammo_smg1_grenade, CItem_AR2_Grenade);
QV_ENTITY_FACTORY(item_box_sniper_rounds, CItem_BoxSniperRounds);
QV_ENTITY_FACTORY(item_box_buckshot, CItem_BoxBuckshot);
QV_ENTITY_FACTORY(item_ammo_ar2_altfire, CItem_AR2AltFireRound);

// --- the battery ----------------------------------------------------------------------------------

QV_ENTITY_FACTORY(item_battery, CItemBattery);
QV_PRECACHE_AT_LEVEL_START(item_battery);

namespace
{
const char* const kBatteryModel = "models/items/battery.mdl";
}

void CItemBattery::Precache()
{
	PrecacheModel(kBatteryModel);
	PrecacheScriptSound("ItemBattery.Touch");
}

void CItemBattery::Spawn()
{
	Precache();
	SetModel(kBatteryModel);
	BaseClass::Spawn();
}

bool CItemBattery::MyTouch(CBasePlayer* player)
{
	// Only the game's own player wears a suit a battery can charge.
	QVplayer* wearer = ToQVPlayer(player);
	// A player of another type makes wearer null and the touch fails. Otherwise the result is
	// whatever ApplyBattery reports, and nothing is removed here.
	return wearer && wearer->ApplyBattery(1.0f);
}

// --- the ammo crate -------------------------------------------------------------------------------

QV_ENTITY_FACTORY(item_ammo_crate, CItem_AmmoCrate);

// The model name and the ammo index are not in this table, because OnRestore works both out again
// from m_nAmmoType. A new field that depends on the kind belongs in SetupCrate too.
DATA_BEGIN(CItem_AmmoCrate)
DATA_KEYFIELD(m_nAmmoType, FIELD_INTEGER, "AmmoType")
DATA_FIELD(m_flCloseTime, FIELD_TIME)
DATA_FIELD(m_hActivator, FIELD_EHANDLE)
DATA_OUTPUT(m_OnUsed, "OnUsed")
DATA_THINKFUNC(CrateThink)
DATA_END()

bool CItem_AmmoCrate::KeyValue(const char* key, const char* value)
{
	// The base call has to come first: it stores the number in m_nAmmoType through the key field
	// above, and the range check then looks at the result. An AmmoType of 12 is stored, warned
	// about and replaced by 0.
	if (!BaseClass::KeyValue(key, value))
		return false;
	// The table has nine rows and no more: another kind from the map is named and read as the first.
	if (Q_strcasecmp(key, "AmmoType") == 0 && (m_nAmmoType < 0 || m_nAmmoType >= kKinds))
	{
		MapEntity_WarnUnreadableNumber(key, value, "is not a crate kind (0 to 8)", "0, a crate of pistol rounds");
		m_nAmmoType = 0;
	}
	return true;
}

int CItem_AmmoCrate::Kind() const
{
	// A kind set otherwise (a damaged save) stays inside the table too.
	return m_nAmmoType >= 0 && m_nAmmoType < kKinds ? m_nAmmoType : 0;
}

// Turns the kind into a model name and an ammo index. Precache calls it for a new crate and
// OnRestore for a loaded one, and HandleAnimEvent relies on the index being set by then.
void CItem_AmmoCrate::SetupCrate()
{
	const CrateKind& kind = kCrateKinds[Kind()];
	m_ModelName = AllocPooledString(kind.model);
	m_nAmmoIndex = GetAmmoDef()->Index(kind.ammoName);
}

void CItem_AmmoCrate::Precache()
{
	// Must run first, since the model precached on the next line is the one it chooses.
	SetupCrate();
	PrecacheModel(STRING(GetModelName()));
	PrecacheScriptSound("AmmoCrate.Open");
	PrecacheScriptSound("AmmoCrate.Close");
}

void CItem_AmmoCrate::OnRestore()
{
	BaseClass::OnRestore();
	SetupCrate();
}

void CItem_AmmoCrate::Spawn()
{
	Precache();
	BaseClass::Spawn();
	SetModel(STRING(GetModelName()));
	SetMoveType(MOVETYPE_NONE);
	SetSolid(SHAPE_VPHYSICS);
	CreateVPhysics();
	ResetSequence(LookupSequence("Idle"));
	// Group value 1 shows the crate filled; HandleAnimEvent switches it to 0 when something is
	// taken.
	SetBodygroup(kContentsGroup, 1);
	m_flCloseTime = Now();
	NetworkSet(m_flAnimTime, Now());
	// At rate 0 and cycle 0 the lid stays shut until Use starts the opening sequence.
	NetworkSet(m_flPlaybackRate, 0.0f);
	SetCycle(0.0f);
	// The crate has to receive damage events, or a crowbar hit would not reach OnTakeDamage.
	SetTakeDamage(kDamageEventsOnly);
}

bool CItem_AmmoCrate::CreateVPhysics() { return VPhysicsInitStatic() != nullptr; }

int CItem_AmmoCrate::ObjectCaps() { return BaseClass::ObjectCaps() | CAPS_IMPULSE_USE | CAPS_USE_IN_RADIUS; }

int CItem_AmmoCrate::OnTakeDamage(const CTakeDamageInfo& info)
{
	CBasePlayer* player = ToBasePlayer(info.GetAttacker());
	// What counts is the weapon the attacker has in hand, not the kind of damage. A hit from
	// something that is not a player gives a null weapon and is ignored.
	CBaseCombatWeapon* weapon = player ? player->GetActiveWeapon() : nullptr;
	if (weapon && weapon->ClassMatches("weapon_crowbar"))
	{
		player->EmitSound("KR2Player.Use");
		Use(player, player, USEMODE_TOGGLE, 0.0f);
	}
	// Zero in every case: the crate loses no health, whatever hits it.
	return 0;
}

void CItem_AmmoCrate::Use(CBaseEntity* activator, CBaseEntity*, UseMode, float)
{
	CBasePlayer* player = ToBasePlayer(activator);
	if (!player)
		return;
	// Fires on every use by a player, also when the lid turns out to be blocked or is already
	// open.
	m_OnUsed.FireOutput(player, this);
	// The test is for Open alone, so using a crate whose lid is closing opens it again. A crate
	// already open skips the block: it keeps its first activator and only has its close time
	// moved.
	if (GetSequence() != LookupSequence("Open"))
	{
		// The lid swings up: it needs room above the crate.
		Vector mins, maxs;
		CollisionProp()->WorldSpaceAABB(&mins, &maxs);
		const Vector origin = GetAbsOrigin();
		const Vector testPoint = origin + Vector(0.0f, 0.0f, maxs.z - mins.z);
		// A narrow column is tested, a fifth of the crate's width. For a crate 32 wide and 24 high
		// with its origin at the bottom centre, the box reaches 3.2 to each side and 4.8 above the
		// test point, which lies 24 above the origin.
		Vector boxMins = (mins - origin) * kCrateClearanceScale;
		const Vector boxMaxs = (maxs - origin) * kCrateClearanceScale;
		// Pulls the bottom of the box down to the height of the origin, here -24 from the test
		// point, so the column runs from there to just above the lid.
		boxMins.z = origin.z - testPoint.z;
		TraceResult trace;
		// Start and end are the same point, so this asks only whether the box overlaps something
		// solid. The crate itself is left out, since the column passes through it.
		UTIL_TraceHull(testPoint, testPoint, boxMins, boxMaxs, kSolidMask, this, 0, &trace);
		if (trace.startsolid || trace.allsolid)
			return;
		// Kept because the ammunition is not given here but later, when the opening animation
		// reaches its pickup event.
		m_hActivator = player;
		ResetSequence(LookupSequence("Open"));
		CPASAttenuationFilter filter(this, "AmmoCrate.Open");
		EmitSound(filter, entindex(), "AmmoCrate.Open");
		SetThink(&CItem_AmmoCrate::CrateThink);
		SetNextThink(Now() + kCrateThinkInterval);
	}
	// Each use that gets this far moves the closing to 1.5 s from now, so repeated use holds the
	// lid open.
	m_flCloseTime = Now() + kCrateCloseDelay;
}

void CItem_AmmoCrate::CrateThink()
{
	StudioFrameAdvance();
	// May call HandleAnimEvent, which needs m_hActivator. It therefore has to run before the close
	// check below, which clears that handle.
	DispatchAnimEvents(this);
	// Set before the branches, so that each early return keeps the think running; only the
	// finished close at the end stops it.
	SetNextThink(Now() + kCrateThinkInterval);
	if (GetSequence() != LookupSequence("Close"))
	{
		if (m_flCloseTime <= Now())
		{
			// From here on a late pickup event finds no player and gives nothing.
			m_hActivator = nullptr;
			ResetSequence(LookupSequence("Close"));
		}
		return;
	}
	if (!IsSequenceFinished())
		return;
	SetThink(nullptr);
	CPASAttenuationFilter filter(this, "AmmoCrate.Close");
	EmitSound(filter, entindex(), "AmmoCrate.Close");
	// Back to the resting pose with the contents showing, so a closed crate looks full again for
	// the next player.
	ResetSequence(LookupSequence("Idle"));
	SetBodygroup(kContentsGroup, 1);
}

void CItem_AmmoCrate::HandleAnimEvent(animevent_t* event)
{
	if (event->event != AE_AMMOCRATE_PICKUP_AMMO)
		return;
	// The player may have left since he opened the lid; the handle then gives null and nobody is
	// served.
	CBasePlayer* player = ToBasePlayer(m_hActivator.Get());
	if (!player)
		return;
	const CrateKind& kind = kCrateKinds[Kind()];
	// Applies to the grenade crate alone. The weapon comes on top of the ammunition given below,
	// not in place of it.
	if (kind.weapon && !player->Weapon_OwnsThisType(kind.weapon))
	{
		CBaseEntity* created = CreateEntityByName(kind.weapon);
		if (CBaseCombatWeapon* weapon = dynamic_cast<CBaseCombatWeapon*>(created))
		{
			weapon->SetAbsOrigin(player->GetAbsOrigin());
			weapon->NetworkSet(weapon->m_iPrimaryAmmoType, 0);
			weapon->NetworkSet(weapon->m_iSecondaryAmmoType, 0);
			DispatchSpawn(weapon);
			// A weapon the player does not accept is removed, or it would be left lying at his
			// feet.
			if (player->BumpWeapon(weapon))
				SetBodygroup(kContentsGroup, 0);
			else
				UTIL_Remove(weapon);
		}
		else if (created)
		{
			// The name made an entity that is not a weapon. It is removed here, since nothing else
			// holds on to it.
			UTIL_Remove(created);
		}
	}
	// Goes straight to GiveAmmo, so crate amounts pass by the scaling and the minimum of 1 in
	// GiveScaledAmmo. The crate is shown empty only if the player took something.
	if (player->GiveAmmo(kind.amount, m_nAmmoIndex, false))
		SetBodygroup(kContentsGroup, 0);
	// Limits each opening to one handout: a second pickup event finds no player.
	m_hActivator = nullptr;
}
