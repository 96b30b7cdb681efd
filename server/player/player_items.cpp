// How a player gets and loses weapons, and the one-shot impulses of its commands.
#include <strings.h>

#include <cinttypes>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/animation/basecombatweapon.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/server_game.h"
#include "server/entry/usermessages.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/physics/ragdoll_gibs.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/player/player_pointentities.h"
#include "server/weapons/baseviewmodel.h"
#include "server/weapons/physcannon_state.h"
#include "shared/entity/entity_consts.h"
#include "shared/physics/contents.h"

// Flags 0x100: a change is announced to the players.
ConVar decalfrequency("decalfrequency", "10", 0x100);

namespace
{
// While the give-everything cheat hands out items, weapons the player may not have are removed.
bool g_bGivingEverything = false;
// The grunt cheat needs a restart after its first use.
bool g_bGruntCheatArmed = false;

constexpr int kMaskWorldOnly = 0x400B;
constexpr int kMaskShot = 0x46004003;
constexpr int kEflNoWeaponPickup = 0x20000000;
constexpr int kEflKillMe = 0x1;

bool CheatsAllowed() { return sv_cheats && sv_cheats->GetInt() != 0; }

// IsNPC is asked first and the cast second, so callers need to test only one pointer for both
// "nothing there" and "not an NPC".
CAI_BaseNPC* NPCLookedAt(CBasePlayer* player)
{
	CBaseEntity* entity = FindEntityLookedAt(player, true);
	return entity && entity->IsNPC() ? dynamic_cast<CAI_BaseNPC*>(entity) : nullptr;
}
} // namespace

// BumpWeapon reads this flag: while it is set, a weapon the player is refused is deleted instead
// of left lying. It has to be cleared once the cheat is done, or ordinary refused pickups would
// delete weapons from the map.
void SetGivingEverything(bool giving) { g_bGivingEverything = giving; }
bool IsGivingEverything() { return g_bGivingEverything; }

// Creates the item at the player's origin, spawns it and hands it over by touching it with the
// player. Null means the player already owns this type or the class could not be created. A
// returned item is no proof of a pickup, since Touch decides that.
CBaseEntity* CBasePlayer::GiveNamedItem(const char* className, int subType)
{
	if (Weapon_OwnsThisType(className, subType))
		return nullptr;
	CBaseEntity* item = CreateEntityByName(className);
	if (!item)
	{
		Msg("NULL Ent in GiveNamedItem!\n");
		return nullptr;
	}
	// Origin, spawn flag and subtype are set before DispatchSpawn so that the item's spawn code
	// already sees them. A subtype of 0 leaves the weapon's own.
	item->SetLocalOrigin(GetLocalOrigin());
	item->AddSpawnFlags(SF_WEAPON_NO_RESPAWN);
	CBaseCombatWeapon* weapon = dynamic_cast<CBaseCombatWeapon*>(item);
	if (weapon && subType)
		weapon->SetSubType(subType);
	DispatchSpawn(item);
	// Spawning can itself mark the item for deletion; such an item must not reach the player.
	if (!(item->GetEFlags() & kEflKillMe))
		item->Touch(this);
	return item;
}

// True means the weapon was used up by this bump: either equipped, or drained as a duplicate and
// removed. False leaves it where it is, except while everything is being given, when a weapon
// refused by the owner, use or rules test is deleted.
bool CBasePlayer::BumpWeapon(CBaseCombatWeapon* weapon)
{
	if (GetEFlags() & kEflNoWeaponPickup)
		return false;
	if (weapon->GetOwner() || !Weapon_CanUse(weapon) || (g_gameRules && !g_gameRules->CanHavePlayerItem(this, weapon)))
	{
		if (g_bGivingEverything)
			UTIL_Remove(weapon);
		return false;
	}
	// Not through a window or a wall.
	if (!(GetFlags() & FL_NOTARGET) && !weapon->FVisible(this, HITS_SOLID))
		return false;
	if (Weapon_OwnsThisType(weapon->GetClassname(), weapon->GetSubType()))
	{
		// The duplicate goes only if the ammo call succeeds and no primary ammo is left in it; one
		// that is only partly drained stays in the world and the bump counts as refused.
		if (!Weapon_EquipAmmoOnly(weapon) || weapon->HasPrimaryAmmo())
			return false;
		UTIL_Remove(weapon);
		return true;
	}
	weapon->CheckRespawn();
	// From here the weapon is carried, so it must neither collide nor be drawn as an object lying
	// in the world.
	weapon->AddSolidFlags(SOLIDF_NOT_SOLID);
	weapon->AddEffects(EFFECTF_NODRAW);
	Weapon_Equip(weapon);
	// Three cases: in a vehicle the new weapon is put away at once; with the super physics gun
	// active it is carried, but this code neither fills its clip nor switches to it; otherwise it
	// gets a full first clip and is switched to.
	if (m_hVehicle.Get())
	{
		weapon->Holster();
	}
	else if (!IsSuperPhysGunActive())
	{
		if (weapon->UsesClipsForAmmo1())
			weapon->NetworkSet(weapon->m_iClip1, weapon->GetMaxClip1());
		Weapon_Switch(weapon);
	}
	return true;
}

void CBasePlayer::Weapon_Equip(CBaseCombatWeapon* weapon)
{
	BaseClass::Weapon_Equip(weapon);
	// Asked only after the base class has taken the weapon; without game rules no switch happens
	// here.
	if (g_gameRules && g_gameRules->ShouldSwitchWeapon(this, weapon))
		Weapon_Switch(weapon);
}

void CBasePlayer::Weapon_Drop(CBaseCombatWeapon* weapon, const Vector* target, const Vector* velocity)
{
	// Read before the base class call, which may change the active weapon; afterwards the
	// comparison could no longer tell whether the dropped weapon was in hand.
	const bool wasActive = weapon && weapon == GetActiveWeapon();
	if (wasActive)
		weapon->SetIdealActivity(ACT_VM_IDLE, 0.0f);
	BaseClass::Weapon_Drop(weapon, target, velocity);
	// If no other weapon took its place, the view model would go on showing the dropped one, so it
	// is hidden.
	if (wasActive && !GetActiveWeapon())
	{
		if (CBaseViewModel* viewModel = GetViewModel(0))
			viewModel->AddEffects(EFFECTF_NODRAW);
	}
}

bool CBasePlayer::RemovePlayerItem(CBaseCombatWeapon* item)
{
	if (item == GetActiveWeapon())
	{
		ResetAutoaim();
		item->Holster();
		// Cleared after Holster, so that a think set there cannot run on the detached weapon
		// either.
		item->SetThink(nullptr);
	}
	// Otherwise the last-weapon handle would still name a weapon the player no longer carries.
	if (m_hLastWeapon.Get() == item)
		Weapon_SetLast(nullptr);
	return Weapon_Detach(item);
}

// True means something was let go. The entity is told USEMODE_OFF while the handle still holds it,
// and only then is the handle emptied.
bool CBasePlayer::ClearUseEntity()
{
	CBaseEntity* used = m_hUseEntity.Get();
	if (!used)
		return false;
	used->Use(this, this, USEMODE_OFF, 0.0f);
	m_hUseEntity = nullptr;
	return true;
}

// Impulses 201 and 202 are refused while Now() is less than this time, so setting it to Now()
// allows the next one immediately.
void CBasePlayer::ResetSprayDelay() { m_flNextDecalTime = Now(); }

// Returns the first match in array order, ignoring case; a null class name matches nothing.
CBaseCombatWeapon* CBasePlayer::GetWeaponOfClass(const char* className) const
{
	for (int i = 0; className && i < WeaponCount(); ++i)
	{
		CBaseCombatWeapon* weapon = GetWeapon(i);
		if (weapon && weapon->GetClassname() && !strcasecmp(weapon->GetClassname(), className))
			return weapon;
	}
	return nullptr;
}

bool CBasePlayer::HasWeapons() const
{
	for (int i = 0; i < WeaponCount(); ++i)
		if (GetWeapon(i))
			return true;
	return false;
}

// The slot is compared with each weapon's GetSlot(), not with the array index, so one call can
// drop several weapons.
void CBasePlayer::DropWeaponsOfSlot(int slot)
{
	for (int i = 0; i < WeaponCount(); ++i)
	{
		CBaseCombatWeapon* weapon = GetWeapon(i);
		if (weapon && weapon->GetSlot() == slot)
			Weapon_Drop(weapon);
	}
}

// Looks at the reserve first, then at what is loaded. With a reserve of 0 for type 4 and 3 rounds
// in the clip of a weapon firing type 4, the answer is still true. A negative index is never
// owned.
bool CBasePlayer::HasAmmoOfType(int ammoIndex) const
{
	if (ammoIndex < 0)
		return false;
	if (GetAmmoCount(ammoIndex) > 0)
		return true;
	for (int i = 0; i < WeaponCount(); ++i)
	{
		const CBaseCombatWeapon* weapon = GetWeapon(i);
		if (!weapon)
			continue;
		if (weapon->UsesClipsForAmmo1() && weapon->GetPrimaryAmmoType() == ammoIndex && weapon->m_iClip1 > 0)
			return true;
		if (weapon->UsesClipsForAmmo2() && weapon->GetSecondaryAmmoType() == ammoIndex && weapon->m_iClip2 > 0)
			return true;
	}
	return false;
}

// --- impulses ---------------------------------------------------------------------------------------------

void CBasePlayer::ImpulseCommands()
{
	const int impulse = m_nImpulse;
	switch (impulse)
	{
	case 100:
		if (FlashlightIsOn())
			FlashlightTurnOff();
		else
			FlashlightTurnOn();
		break;
	case 200:
		if (CheatsAllowed())
		{
			if (CBaseCombatWeapon* weapon = GetActiveWeapon())
			{
				// A hidden weapon counts as put away, so the impulse toggles between the two
				// states.
				if (weapon->IsEffectActive(EFFECTF_NODRAW))
					weapon->Deploy();
				else
					weapon->Holster();
			}
		}
		break;
	case 201:
	{
		if (Now() < m_flNextDecalTime)
			break;
		Vector forward;
		EyeVectors(&forward);
		const Vector eye = EyePosition();
		TraceResult trace;
		UTIL_TraceLine(eye, eye + forward * 128.0f, kMaskWorldOnly, this, 0, &trace);
		// Nothing within 128 units to spray on: leaving before the timer is set means a miss costs
		// no delay.
		if (trace.fraction == 1.0f)
			break;
		m_flNextDecalTime = Now() + decalfrequency.GetFloat();
		StartSprayCan(this);
		break;
	}
	case 202:
		if (Now() < m_flNextDecalTime)
			break;
		// The player's own client answers the one-byte message (its custom sound).
		if (EntityMessageBegin(this, false))
		{
			WRITE_BYTE(1);
			MessageEnd();
		}
		// Shares its timer with impulse 201: at the default of 10, a spray at time 50 blocks both
		// until 60. The delay starts even if the message could not be begun.
		m_flNextDecalTime = Now() + decalfrequency.GetFloat();
		break;
	default:
		CheatImpulseCommands(impulse);
		break;
	}
	// The breaks above leave only the switch, so every path gets here and an impulse runs once.
	m_nImpulse = 0;
}

void CBasePlayer::CheatImpulseCommands(int impulse)
{
	// Every impulse not handled by ImpulseCommands lands here, including 0, which matches no case.
	if (!CheatsAllowed())
		return;
	switch (impulse)
	{
	case 76:
		// The flag is shared by all players: the first use by anyone only sets it and prints the
		// message, later uses create the grunt.
		if (!g_bGruntCheatArmed)
		{
			g_bGruntCheatArmed = true;
			Msg("You must now restart to use Grunt-o-matic.\n");
			break;
		}
		{
			Vector forward;
			// Only the yaw is kept, so the grunt appears 128 units away on the level even when the
			// player looks up or down.
			AnglesToVectors(QAngle(0.0f, EyeAngles().y, 0.0f), &forward, nullptr, nullptr);
			CBaseEntity::Create("NPC_human_grunt", GetLocalOrigin() + forward * 128.0f, GetLocalAngles());
		}
		break;
	case 81:
		GiveNamedItem("weapon_cubemap", 0);
		break;
	case 102:
		ThrowRandomGibs(this, 1, GIB_HUMAN);
		break;
	case 103:
		if (CAI_BaseNPC* npc = NPCLookedAt(this))
			npc->ReportAIState();
		break;
	case 106:
		if (CBaseEntity* entity = FindEntityLookedAt(this, true))
		{
			Msg("Classname: %s", entity->GetClassname());
			if (entity->GetEntityName() != STRING_NONE)
				Msg(" - Name: %s\n", STRING(entity->GetEntityName()));
			else
				Msg(" - Name: No Targetname\n");
			if (entity->m_iParent != STRING_NONE)
				Msg("Parent: %s\n", STRING(entity->m_iParent));
			Msg("Model: %s\n", STRING(entity->GetModelName()));
			if (entity->m_iGlobalname != STRING_NONE)
				Msg("Globalname: %s\n", STRING(entity->m_iGlobalname));
		}
		break;
	case 107:
	{
		Vector forward;
		EyeVectors(&forward);
		const Vector eye = EyePosition();
		TraceResult trace;
		UTIL_TraceLine(eye, eye + forward * 1024.0f, kMaskWorldOnly, this, 0, &trace);
		if (trace.fraction < 1.0f)
			Msg("Texture: %s\n", trace.surface.name ? trace.surface.name : "");
		break;
	}
	case 108:
		if (CAI_BaseNPC* npc = NPCLookedAt(this))
		{
			// The address is printed in full: on 64 bits it does not fit a plain hexadecimal int.
			Msg("Debugging %s (0x%" PRIxPTR ")\n", npc->GetClassname(), reinterpret_cast<uintptr_t>(npc));
			// Stays set after the command; looking at no NPC leaves the earlier choice in place.
			AIDebugNPC = npc;
		}
		break;
	case 195:
	case 196:
	case 197:
	{
		static const char* const kViewers[] = {"node_viewer_fly", "node_viewer_large", "node_viewer_human"};
		// The array order must follow the case labels: 196 - 195 = 1 picks node_viewer_large.
		CBaseEntity::Create(kViewers[impulse - 195], GetLocalOrigin(), GetLocalAngles());
		break;
	}
	case 203:
		if (CBaseEntity* entity = FindEntityLookedAt(this, true))
			UTIL_Remove(entity);
		break;
	default:
		break;
	}
}
