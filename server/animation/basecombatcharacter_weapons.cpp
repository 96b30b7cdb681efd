// The combat character's weapons: equipping, switching, dropping and finding them.
#include <strings.h>

#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/studio/studio.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/animation/basecombatcharacter.h"
#include "server/animation/basecombatweapon.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/player/gamerules.h"
#include "server/world/toss.h"
#include "server/vehicles/vehicle_base.h"
#include "server/player/player.h"
#include "shared/physics/physics_flags.h"

namespace
{
// When set, Weapon_Equip prints the proficiency worked out for the weapon it has just equipped.
ConVar weapon_showproficiency("weapon_showproficiency", "0");

// A character with this spawn flag leaves nothing behind when it drops a weapon.
constexpr int SF_NPC_NO_WEAPON_DROP = 0x2000;
// Launch speed of a player's plain drop, and the ceiling Weapon_Drop puts on a velocity passed to
// it.
constexpr float kDropSpeed = 400.0f;
// Brushes only: solid, window, grate and moveable contents.
constexpr unsigned int kMaskSolidBrushOnly = 0x400B;

// The cast is unchecked, so the handles read through it must hold weapons or nothing. A null
// entity stays null.
CBaseCombatWeapon* ToWeapon(CBaseEntity* entity) { return static_cast<CBaseCombatWeapon*>(entity); }

// Exact, or a prefix when the pattern ends in "*"; case-insensitive.
bool ClassNameMatches(const char* className, const char* pattern)
{
	// The length test keeps an empty pattern from reading before the start of the string.
	// "weapon_*" compares the first 7 characters; a lone "*" compares none and so matches every
	// name.
	size_t length = strlen(pattern);
	if (length > 0 && pattern[length - 1] == '*')
		return strncasecmp(className, pattern, length - 1) == 0;
	return strcasecmp(className, pattern) == 0;
}
} // namespace

// --- slots and the active weapon ----------------------------------------------------------------

CBaseCombatWeapon* CBaseCombatCharacter::GetWeapon(int i) const
{
	// An index outside the array gives the same null as an empty slot, so callers that walk the
	// slots need only test the pointer.
	if (i < 0 || i >= MAX_WEAPONS)
		return nullptr;
	return ToWeapon(m_hMyWeapons[i].Get());
}

CBaseCombatWeapon* CBaseCombatCharacter::GetActiveWeapon() const { return ToWeapon(m_hActiveWeapon.Get()); }

// Stores the handle first, then reports the change, so OnChangeActiveWeapon already sees the new
// weapon as active. Setting the weapon that is already active does nothing.
void CBaseCombatCharacter::SetActiveWeapon(CBaseCombatWeapon* weapon)
{
	CBaseCombatWeapon* old = GetActiveWeapon();
	if (weapon == old)
		return;
	m_hActiveWeapon = weapon;
	NetworkStateChanged();
	OnChangeActiveWeapon(old, weapon);
}

// Empties the handle without calling OnChangeActiveWeapon. Weapon_Detach and RemoveAllWeapons use
// it when the active weapon is leaving the character.
void CBaseCombatCharacter::ClearActiveWeapon()
{
	m_hActiveWeapon = nullptr;
	NetworkStateChanged();
}

int CBaseCombatCharacter::Weapon_TranslateActivity(int activity, bool* required)
{
	CBaseCombatWeapon* weapon = GetActiveWeapon();
	if (!weapon)
	{
		// The out parameter is optional. Without a weapon the activity comes back unchanged and is
		// reported as not required.
		if (required)
			*required = false;
		return activity;
	}
	return weapon->ActivityOverride(activity, required);
}

// --- equipping ----------------------------------------------------------------------------------

void CBaseCombatCharacter::Weapon_Equip(CBaseCombatWeapon* weapon)
{
	// Takes the first slot whose handle resolves to nothing, so a slot whose weapon has been
	// removed from the world is used again.
	for (EHANDLE& slot : m_hMyWeapons)
	{
		if (!slot.Get())
		{
			slot = weapon;
			NetworkStateChanged();
			break;
		}
	}
	weapon->ChangeTeam(GetTeamNumber());

	// A weapon without a clip hands its default load over as reserve ammunition;
	// one with a clip keeps a full clip and hands over the rest.
	const char* mapName = g_engineGlobals && g_engineGlobals->mapname ? g_engineGlobals->mapname : "";
	// On this one map the rocket launcher named player_spawn_items hands over no primary rounds.
	// The exception sits in the branch for weapons without a clip, and its secondary ammunition is
	// still given.
	bool startingRocketLauncher = strcasecmp(mapName, "d3_v48_09") == 0 && weapon->ClassMatches("weapon_rpg") &&
								  weapon->NameMatches("player_spawn_items");
	// A maximum of -1 means the weapon has no clip. With a clip of 30 and a default load of 90,
	// the clip is set to 30 and 60 rounds go to the reserve; a default load of 30 or less changes
	// nothing here.
	if (weapon->GetMaxClip1() == -1)
	{
		if (!startingRocketLauncher)
			GiveAmmo(weapon->GetDefaultClip1(), weapon->GetPrimaryAmmoType());
	}
	else if (weapon->GetDefaultClip1() > weapon->GetMaxClip1())
	{
		weapon->NetworkSet(weapon->m_iClip1, weapon->GetMaxClip1());
		GiveAmmo(weapon->GetDefaultClip1() - weapon->GetMaxClip1(), weapon->GetPrimaryAmmoType());
	}
	if (weapon->GetMaxClip2() == -1)
	{
		GiveAmmo(weapon->GetDefaultClip2(), weapon->GetSecondaryAmmoType());
	}
	else if (weapon->GetDefaultClip2() > weapon->GetMaxClip2())
	{
		weapon->NetworkSet(weapon->m_iClip2, weapon->GetMaxClip2());
		GiveAmmo(weapon->GetDefaultClip2() - weapon->GetMaxClip2(), weapon->GetSecondaryAmmoType());
	}

	weapon->Equip(this);

	// Characters other than players draw a new weapon at once. The old one is put away and hidden
	// before the active handle moves, because GetActiveWeapon would return the new weapon
	// afterwards. A player's active weapon is left alone here.
	if (!IsPlayer())
	{
		if (CBaseCombatWeapon* old = GetActiveWeapon())
		{
			old->Holster();
			old->AddEffects(EFFECTF_NODRAW);
		}
		SetActiveWeapon(weapon);
		weapon->RemoveEffects(EFFECTF_NODRAW);
		weapon->UpdateTransmitState();
		// This spawn flag overrides the weapon's own maximum ranges, so distance practically stops
		// limiting when the character may fire.
		if (m_spawnflags & SF_NPC_LONG_RANGE)
		{
			weapon->m_fMaxRange1 = 1.0e9f;
			weapon->m_fMaxRange2 = 1.0e9f;
		}
	}

	// The stored value is what GetAttackSpread and GetSpreadBias hand to a weapon later, so it
	// reflects the weapon equipped here.
	m_CurrentWeaponProficiency = CalcWeaponProficiency(weapon);
	if (weapon_showproficiency.GetBool())
		Msg("%s equipped with %s, proficiency is %s\n", GetClassname(), weapon->GetClassname(),
			GetWeaponProficiencyName(m_CurrentWeaponProficiency));

	weapon->SetLightingOrigin(m_hLightingOrigin.Get());
}

// Strips ammunition from a weapon whose exact class is already carried and leaves the weapon
// itself where it is. Returns true only if at least one round of either type was taken.
bool CBaseCombatCharacter::Weapon_EquipAmmoOnly(CBaseCombatWeapon* weapon)
{
	bool carried = false;
	for (const EHANDLE& slot : m_hMyWeapons)
	{
		CBaseEntity* mine = slot.Get();
		if (mine && strcmp(mine->GetClassname(), weapon->GetClassname()) == 0)
		{
			carried = true;
			break;
		}
	}
	if (!carried)
		return false;

	// The references select the field that really holds the rounds, the clip or the loose count,
	// so the subtraction below writes back to the same place. With 30 rounds on the weapon and 20
	// accepted, 10 stay on it.
	int32_t& primary = weapon->UsesClipsForAmmo1() ? weapon->m_iClip1 : weapon->m_iPrimaryAmmoCount;
	int32_t& secondary = weapon->UsesClipsForAmmo2() ? weapon->m_iClip2 : weapon->m_iSecondaryAmmoCount;
	int givenPrimary = GiveAmmo(primary, weapon->GetPrimaryAmmoType());
	int givenSecondary = GiveAmmo(secondary, weapon->GetSecondaryAmmoType());
	// Both counts are networked: the clients see what is left on the weapon.
	weapon->NetworkSet(primary, primary - givenPrimary);
	weapon->NetworkSet(secondary, secondary - givenSecondary);
	return givenPrimary > 0 || givenSecondary > 0;
}

// A weapon is usable if the character's model has a sequence for every activity the weapon marks
// as required. Optional entries may be missing, but a weapon without an activity table is refused.
bool CBaseCombatCharacter::Weapon_CanUse(CBaseCombatWeapon* weapon)
{
	const acttable_t* table = weapon->ActivityList();
	int count = weapon->ActivityListCount();
	if (!table || count <= 0)
		return false;
	for (int i = 0; i < count; ++i)
	{
		// The activity goes through the character's own translation first, so the test is made on
		// what it would really play. A negative sequence means the model has none.
		if (table[i].required && SelectWeightedSequence(NPC_TranslateActivity(table[i].weaponAct)) < 0)
			return false;
	}
	return true;
}

CBaseEntity* CBaseCombatCharacter::Weapon_Create(const char* className)
{
	return CBaseEntity::Create(className, GetAbsOrigin(), GetAbsAngles(), this);
}

void CBaseCombatCharacter::Weapon_SetActivity(int activity, float duration)
{
	if (CBaseCombatWeapon* weapon = GetActiveWeapon())
		weapon->SetIdealActivity(activity, duration);
}

void CBaseCombatCharacter::Weapon_FrameUpdate()
{
	if (CBaseCombatWeapon* weapon = GetActiveWeapon())
		weapon->Operator_FrameUpdate(this);
}

void CBaseCombatCharacter::Weapon_HandleAnimEvent(animevent_t* event)
{
	if (CBaseCombatWeapon* weapon = GetActiveWeapon())
		weapon->Operator_HandleAnimEvent(event, this);
}

// --- spread -----------------------------------------------------------------------------------

Vector CBaseCombatCharacter::GetAttackSpread(CBaseCombatWeapon* weapon, CBaseEntity*)
{
	// Without a weapon a fixed, equal spread on all three axes is used. The second parameter, an
	// entity, plays no part in the result.
	return weapon ? weapon->GetBulletSpreadForProficiency(m_CurrentWeaponProficiency)
				  : Vector(0.13053f, 0.13053f, 0.13053f);
}

float CBaseCombatCharacter::GetSpreadBias(CBaseCombatWeapon* weapon, CBaseEntity*)
{
	return weapon ? weapon->GetSpreadBias(m_CurrentWeaponProficiency) : 1.0f;
}

// --- switching --------------------------------------------------------------------------------

bool CBaseCombatCharacter::Weapon_CanSwitchTo(CBaseCombatWeapon* weapon)
{
	if (IsPlayer())
	{
		// In a vehicle a player may change weapons only if the vehicle lets him use his ordinary
		// ones.
		CBasePlayer* player = static_cast<CBasePlayer*>(static_cast<CBaseEntity*>(this));
		if (player->IsInAVehicle() && !player->UsingStandardWeaponsInVehicle())
			return false;
	}
	// A weapon that reports no ammunition can still pass on the character's reserve of its primary
	// type, or if that type has no carry limit. A secondary type is not looked at here.
	if (!weapon->HasAnyAmmo())
	{
		int type = weapon->GetPrimaryAmmoType();
		if (type == -1)
			return false;
		if (GetAmmoDef()->MaxCarry(type) != AMMO_UNLIMITED_CARRY && GetAmmoCount(type) <= 0)
			return false;
	}
	if (!weapon->CanDeploy())
		return false;
	// The weapon in hand has a say as well: if it can't be holstered now, no other weapon can be
	// chosen.
	CBaseCombatWeapon* active = GetActiveWeapon();
	return !active || active->CanHolster();
}

bool CBaseCombatCharacter::Weapon_Switch(CBaseCombatWeapon* weapon, int)
{
	if (!weapon)
		return false;
	CBaseCombatWeapon* active = GetActiveWeapon();
	// Choosing the weapon already in hand succeeds only if it was hidden and deploys again; if it
	// is visible the answer is false, since nothing changed.
	if (weapon == active)
		return !weapon->IsWeaponVisible() && weapon->Deploy();
	if (!Weapon_CanSwitchTo(weapon))
		return false;
	// Holster comes before the handle changes and may refuse, in which case the old weapon stays
	// active. Once the handle is written, a failed Deploy returns false but the new weapon remains
	// the active one.
	if (active && !active->Holster(weapon))
		return false;
	m_hActiveWeapon = weapon;
	NetworkStateChanged();
	return weapon->Deploy();
}

bool CBaseCombatCharacter::SwitchToNextBestWeapon(CBaseCombatWeapon* current)
{
	// Without game rules, or if they name no weapon or the current one again, no switch is tried.
	CBaseCombatWeapon* next = g_gameRules ? g_gameRules->GetNextBestWeapon(this, current) : nullptr;
	if (next && next != current)
		return Weapon_Switch(next);
	return false;
}

// --- finding carried weapons -----------------------------------------------------------------

CBaseCombatWeapon* CBaseCombatCharacter::Weapon_GetSlot(int slot) const
{
	// Several weapons may share a slot number; the one with the lowest index in m_hMyWeapons wins.
	for (int i = 0; i < MAX_WEAPONS; ++i)
	{
		CBaseCombatWeapon* weapon = GetWeapon(i);
		if (weapon && weapon->GetSlot() == slot)
			return weapon;
	}
	return nullptr;
}

bool CBaseCombatCharacter::Weapon_SlotOccupied(CBaseCombatWeapon* weapon)
{
	// A carried weapon counts itself, so this asks whether the slot number is in use, not whether
	// another weapon uses it.
	return weapon && Weapon_GetSlot(weapon->GetSlot()) != nullptr;
}

CBaseCombatWeapon* CBaseCombatCharacter::Weapon_OwnsThisType(const char* className, int subType) const
{
	for (int i = 0; i < MAX_WEAPONS; ++i)
	{
		CBaseCombatWeapon* weapon = GetWeapon(i);
		// The class name may be a pattern ending in "*", but the subtype must be equal as well.
		if (weapon && ClassNameMatches(weapon->GetClassname(), className) && weapon->GetSubType() == subType)
			return weapon;
	}
	return nullptr;
}

CBaseCombatWeapon* CBaseCombatCharacter::Weapon_FindByAmmo(int ammoIndex) const
{
	for (int i = 0; i < MAX_WEAPONS; ++i)
	{
		CBaseCombatWeapon* weapon = GetWeapon(i);
		if (weapon && (weapon->GetPrimaryAmmoType() == ammoIndex || weapon->GetSecondaryAmmoType() == ammoIndex))
			return weapon;
	}
	return nullptr;
}

// --- dropping -----------------------------------------------------------------------------------

bool CBaseCombatCharacter::Weapon_Detach(CBaseCombatWeapon* weapon)
{
	for (EHANDLE& slot : m_hMyWeapons)
	{
		// The null test matters: an empty slot resolves to null and would otherwise match a null
		// weapon.
		if (slot.Get() != weapon || !weapon)
			continue;
		slot = nullptr;
		NetworkStateChanged();
		weapon->SetOwner(nullptr);
		// The active weapon is a separate handle, so emptying the slot doesn't clear it.
		if (weapon == GetActiveWeapon())
			ClearActiveWeapon();
		return true;
	}
	return false;
}

void CBaseCombatCharacter::PlaceDroppedWeapon(CBaseCombatWeapon* weapon)
{
	// Placed in the world, not in the hand it followed.
	weapon->StopFollowingEntity();
	if (IsPlayer())
	{
		// A player's weapon starts 12 units below the shooting position and faces the way the body
		// does, level with the ground.
		QAngle angles;
		VectorToAngles(BodyDirection2D(), angles);
		Vector origin = Weapon_ShootPosition() - Vector(0, 0, 12);
		weapon->Teleport(&origin, &angles, nullptr);
		return;
	}

	// Put the weapon's bone where the character's bone of the same name is.
	int myBone = -1;
	int weaponBone = -1;
	const StudioHdr* weaponModel = weapon->GetStudioHeader();
	// The first weapon bone whose name the character's skeleton also has is used, so the order of
	// the weapon's bones decides between several matches. A weapon without a model skips the loop.
	for (int i = 0; weaponModel && i < StudioHeader_BoneCount(weaponModel); ++i)
	{
		myBone = LookupBone(StudioBone_Name(StudioHeader_Bone(weaponModel, i)));
		if (myBone >= 0)
		{
			weaponBone = i;
			break;
		}
	}
	if (myBone < 0)
	{
		myBone = LookupBone("BrixelBiped.Weapon_bone");
		// The weapon's root bone meets the hand when the models share no name.
		weaponBone = weaponModel && StudioHeader_BoneCount(weaponModel) > 0 ? 0 : -1;
	}
	if (myBone >= 0 && weaponBone >= 0)
	{
		Matrix3x4 handToWorld;
		GetBoneTransform(myBone, handToWorld);
		// With the weapon at the origin and unrotated, its bone's transform is the bone's offset
		// within the model. The cached bones must be discarded after the move, or the transform
		// would still describe the old position.
		weapon->SetAbsOrigin(vec3_origin);
		weapon->SetAbsAngles(vec3_angle);
		weapon->InvalidateBoneCache();
		Matrix3x4 weaponBoneToWorld;
		Matrix3x4 worldToWeaponBone;
		weapon->GetBoneTransform(weaponBone, weaponBoneToWorld);
		MatrixInvertRigid(weaponBoneToWorld, worldToWeaponBone);
		Matrix3x4 placement;
		// The hand transform times the inverse of the bone's offset puts the bone exactly on the
		// hand. Without rotation, a hand at (100, 0, 50) and a bone offset of (5, 0, 0) give a
		// weapon origin of (95, 0, 50).
		ConcatTransforms(handToWorld, worldToWeaponBone, placement);
		Vector origin;
		QAngle angles;
		MatrixGetColumn(placement, 3, origin);
		MatrixToAngles(placement, angles);
		weapon->Teleport(&origin, &angles, nullptr);
		return;
	}
	// Without a usable pair of bones the weapon appears 10 units in front of the shooting
	// position.
	Vector origin = Weapon_ShootPosition() + BodyDirection2D() * 10.0f;
	weapon->Teleport(&origin, nullptr, nullptr);
}

void CBaseCombatCharacter::Weapon_Drop(CBaseCombatWeapon* weapon, const Vector* target, const Vector* velocity)
{
	if (!weapon)
		return;

	// An NPC's weapon leaves with its default load, whatever was fired from it.
	if (GetFlags() & FL_NPC)
	{
		weapon->NetworkSet(weapon->m_iClip1, weapon->GetDefaultClip1());
		weapon->NetworkSet(weapon->m_iClip2, weapon->GetDefaultClip2());
		if (weapon->ClassMatches("weapon_smg1") && g_gameRules)
		{
			// Twice the dropper's health in bullets; a type that does no damage keeps the default clip.
			float damage = g_gameRules->GetAmmoDamage(UTIL_PlayerByIndex(1), this, weapon->GetPrimaryAmmoType());
			// The test also prevents a division by zero. A maximum health of 40 and 4 damage a
			// bullet give 40 * 2 / 4 = 20 rounds; fractions are cut off.
			if (damage > 0.0f)
				weapon->NetworkSet(weapon->m_iClip1, static_cast<int>(GetMaxHealth() * 2 / damage));
		}
	}

	// Placing comes before the launch is worked out, because the toss towards a target starts from
	// the weapon's new position.
	PlaceDroppedWeapon(weapon);

	Vector launch;
	// A target takes precedence over a velocity. A velocity longer than kDropSpeed keeps its
	// direction and is scaled down: 1000 is multiplied by 0.4 and becomes 400.
	if (target)
	{
		launch = ComputeTossVelocity(this, weapon->GetAbsOrigin(), *target, 0.2f, 1.0f, false);
	}
	else if (velocity)
	{
		launch = *velocity;
		float speed = launch.Length();
		if (speed > kDropSpeed)
			launch *= kDropSpeed / speed;
	}
	else
	{
		launch = BodyDirection3D() * (IsPlayer() ? kDropSpeed : static_cast<float>(EngineRandomInt(64, 128)));
	}

	weapon->Drop(launch);
	Weapon_Detach(weapon);

	// Removal waits until the slot and the active handle have been cleared by Weapon_Detach.
	if (m_spawnflags & SF_NPC_NO_WEAPON_DROP)
		UTIL_Remove(weapon);
}

Vector CBaseCombatCharacter::ThrowDirection(CBaseCombatWeapon* weapon, const Vector& forward)
{
	if (weapon->ClassMatches("weapon_physcannon"))
		return forward;
	Vector direction;
	// Up to 60 degrees to either side, then a random height. For a level unit vector and a height
	// of 0.5 the length is about 1.118, so normalizing leaves a height of about 0.447 and the
	// speed depends on the caller alone.
	VectorRotateYaw(forward, EngineRandomFloat(-60.0f, 60.0f), direction);
	direction.z = EngineRandomFloat(-0.5f, 0.5f);
	NormalizeVector(direction);
	return direction;
}

void CBaseCombatCharacter::Weapon_DropAll(bool disallowPickup)
{
	if (GetFlags() & FL_NPC)
	{
		// Weapon_Detach empties a slot without moving the others, so the index stays valid while
		// weapons are dropped.
		for (int i = 0; i < MAX_WEAPONS; ++i)
		{
			if (CBaseCombatWeapon* weapon = GetWeapon(i))
				Weapon_Drop(weapon);
		}
		return;
	}

	Vector forward = BodyDirection2D();
	QAngle angles;
	VectorToAngles(forward, angles);
	Vector size = CollisionProp()->OBBMaxs() - CollisionProp()->OBBMins();
	// The horizontal diagonal of the character's box is the length of the clearance trace: a box
	// 32 by 32 wide gives about 45 units.
	float distance = Vector(size.x, size.y, 0.0f).Length();

	// Has to run after the weapon's Drop, which builds a new physics object and makes the weapon a
	// trigger again. The flags set here would be lost if they came first.
	auto forbidPickup = [disallowPickup](CBaseCombatWeapon* weapon)
	{
		if (!disallowPickup)
			return;
		weapon->RemoveSolidFlags(SOLIDF_TRIGGER);
		if (IPhysicsObject* physics = weapon->VPhysicsGetObject())
			physics->SetGameFlags(PHYSF_NO_PLAYER_PICKUP);
	};

	CBaseCombatWeapon* active = GetActiveWeapon();
	for (int i = 0; i < MAX_WEAPONS; ++i)
	{
		CBaseCombatWeapon* weapon = GetWeapon(i);
		if (!weapon || weapon == active)
			continue;
		Vector launchPoint;
		// The point lies on the vertical middle line of the box, at a random height in its upper
		// half.
		CollisionProp()->RandomPointInBounds(Vector(0.5f, 0.5f, 0.5f), Vector(0.5f, 0.5f, 1.0f), &launchPoint);
		Vector direction = ThrowDirection(weapon, forward);
		TraceResult trace;
		UTIL_TraceLine(launchPoint, launchPoint + direction * distance, kMaskSolidBrushOnly, this, 0, &trace);
		// If the launch point is inside something solid or the way is blocked, the weapon is
		// thrown in the opposite direction. That direction is not traced.
		if (trace.startsolid || trace.allsolid || (trace.fraction < 1.0f && trace.m_pEnt != weapon))
			direction = -direction;
		weapon->SetAbsOrigin(launchPoint);
		weapon->SetAbsAngles(angles);
		weapon->Drop(direction * EngineRandomFloat(400.0f, 600.0f));
		// Drop marks the weapon as removeable, so this must follow it.
		weapon->SetRemoveable(false);
		Weapon_Detach(weapon);
		forbidPickup(weapon);
	}

	// The active weapon goes last and through Weapon_Drop, which places it at the hand and limits
	// its speed to kDropSpeed.
	if (active)
	{
		Vector direction = ThrowDirection(active, forward);
		Vector velocity = direction * EngineRandomFloat(800.0f, 1000.0f);
		Weapon_Drop(active, nullptr, &velocity);
		active->SetRemoveable(false);
		if (disallowPickup)
			active->RemoveSolidFlags(SOLIDF_TRIGGER);
	}
}

void CBaseCombatCharacter::RemoveAllWeapons()
{
	ClearActiveWeapon();
	for (EHANDLE& slot : m_hMyWeapons)
	{
		// Kill only schedules the removal, so the slot is emptied here at once and the weapon can
		// no longer be found through the character.
		if (CBaseCombatWeapon* weapon = ToWeapon(slot.Get()))
			weapon->Kill();
		slot = nullptr;
	}
	NetworkStateChanged();
}
