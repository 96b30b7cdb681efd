// The combat character's data, networking, lifecycle, relationships and ammunition.
#include "server/animation/basecombatcharacter.h"

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/server_game_entities.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/variant.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/player/gamerules.h"
#include "server/vehicles/vehicle_base.h"
#include "server/player/player.h"

// The relationship list goes through its own save and restore operations, while the ammunition
// counts and weapon handles are plain arrays. The relationship string can also be set by the map
// key "Relationship", and the impact scale by key or input as "physdamagescale".
DATA_BEGIN(CBaseCombatCharacter)
DATA_FIELD(m_flNextAttack, FIELD_TIME)
DATA_FIELD(m_eHull, FIELD_INTEGER)
DATA_FIELD(m_bloodColor, FIELD_INTEGER)
DATA_FIELD(m_flFieldOfView, FIELD_FLOAT)
DATA_FIELD(m_HackedGunPos, FIELD_VECTOR)
DATA_KEYFIELD(m_RelationshipString, FIELD_STRING, "Relationship")
DATA_INPUT(m_impactEnergyScale, FIELD_FLOAT, "physdamagescale")
DATA_FIELD(m_LastHitGroup, FIELD_INTEGER)
DATA_FIELD(m_flDamageAccumulator, FIELD_FLOAT)
DATA_FIELD(m_CurrentWeaponProficiency, FIELD_INTEGER)
DATA_CUSTOM_FIELD(m_Relationship, CRelationshipList::SaveRestoreOps())
DATA_AUTO_ARRAY(m_iAmmo, FIELD_INTEGER)
DATA_AUTO_ARRAY(m_hMyWeapons, FIELD_EHANDLE)
DATA_FIELD(m_hActiveWeapon, FIELD_EHANDLE)
DATA_INPUTFUNC(FIELD_VOID, "KilledNPC", InputKilledNPC)
DATA_END()

namespace
{
// The character's own client, or that of whoever sits in a vehicle's first seat.
void* SendProxy_SendBaseCombatCharacterLocalDataTable(const SendProp*, const void* structBase, const void* data,
													  CSendProxyRecipients* recipients, int)
{
	// Starting from an empty set means that an entity that is neither a player nor a vehicle with
	// a driver sends this table to nobody. Player entities are numbered from 1 and recipients from
	// 0, hence the entindex() - 1 below.
	recipients->ClearAllRecipients();
	const CBaseEntity* character = static_cast<const CBaseEntity*>(structBase);
	if (character->IsPlayer())
		recipients->SetRecipient(character->entindex() - 1);
	// A vehicle's own local data goes to the player driving it.
	else if (IServerVehicle* vehicle = const_cast<CBaseEntity*>(character)->GetServerVehicle())
	{
		if (CBasePlayer* passenger = vehicle->GetPassenger(VEHICLE_ROLE_DRIVER))
			recipients->SetRecipient(passenger->entindex() - 1);
	}
	return const_cast<void*>(data);
}
} // namespace

// These properties reach only the recipients chosen by the proxy above. The active weapon is in
// the main table instead, as other clients need it to show what the character holds.
SEND_TABLE_BEGIN(CBaseCombatCharacter, DT_BCCLocalPlayerExclusive)
SendPropTime(SEND_MEMBER(m_flNextAttack)),
	SendPropArrayTable("m_hMyWeapons", static_cast<int>(offsetof(CBaseCombatCharacter, m_hMyWeapons)), sizeof(EHANDLE),
					   CBaseCombatCharacter::MAX_WEAPONS, SendPropEHandle(nullptr, 0, 0, sizeof(EHANDLE))),
	SEND_TABLE_END()

		EXTERN_SEND_TABLE(DT_BaseFlex);

QV_SERVER_CLASS_IMPL(CBaseCombatCharacter, DT_BaseCombatCharacter)
SEND_TABLE_BEGIN(CBaseCombatCharacter, DT_BaseCombatCharacter)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseFlex)),
	SendPropDataTable("bcc_localdata", 0, &REFERENCE_SEND_TABLE(DT_BCCLocalPlayerExclusive),
					  SendProxy_SendBaseCombatCharacterLocalDataTable),
	SendPropEHandle(SEND_MEMBER(m_hActiveWeapon)),
	SEND_TABLE_END()

int g_interactionBarnacleDangle = 0;
int g_interactionBarnacleRelease = 0;
int g_interactionBarnacleGrab = 0;

const char* GetWeaponProficiencyName(int proficiency)
{
	// The names are indexed by the proficiency level, so they must stay in the order of
	// WeaponProficiency_t and cover every level up to WEAPON_PROFICIENCY_PERFECT, the upper bound
	// of the check.
	static const char* const names[] = {"Poor", "Average", "Good", "Very Good", "Perfect"};
	if (proficiency < 0 || proficiency > WEAPON_PROFICIENCY_PERFECT)
		return "<<Invalid>>";
	return names[proficiency];
}

CBaseCombatCharacter::CBaseCombatCharacter() = default;

CBaseCombatCharacter::~CBaseCombatCharacter() { m_Relationship.RemoveAll(); }

// --- CBaseEntity operations -----------------------------------------------------------------

void CBaseCombatCharacter::Precache()
{
	BaseClass::Precache();
	PrecacheScriptSound("BaseCombatCharacter.CorpseGib");
	PrecacheScriptSound("BaseCombatCharacter.StopWeaponSounds");
	PrecacheScriptSound("BaseCombatCharacter.AmmoPickup");
	m_Relationship.RemoveLostEntities();
}

void CBaseCombatCharacter::SetTransmit(TransmitCheck* info, bool always)
{
	// An entity already marked for this client is left alone, so its weapons are not gone through
	// a second time.
	if (info->m_pTransmitEdict->Get(entindex()))
		return;
	BaseClass::SetTransmit(info, always);

	if (info->m_pClientEnt == edict())
	{
		// The loop covers the active weapon too, so the return after it skips the case meant for
		// other clients. Empty slots and handles to removed weapons give null and are passed over.
		for (const EHANDLE& handle : m_hMyWeapons)
		{
			if (CBaseEntity* weapon = handle.Get())
				weapon->SetTransmit(info, always);
		}
		return;
	}
	CBaseCombatWeapon* active = GetActiveWeapon();
	if (active && !active->IsEffectActive(EFFECTF_NODRAW))
		active->SetTransmit(info, always);
}

int CBaseCombatCharacter::TakeHealth(float health, int damageType)
{
	// A character that cannot take damage cannot be healed either; the answer is then 0, as no
	// health was added.
	if (!m_takedamage)
		return 0;
	return BaseClass::TakeHealth(health, damageType);
}

void CBaseCombatCharacter::UpdateOnRemove()
{
	// Carried weapons go with the character; otherwise they would be left in the world without an
	// owner.
	for (EHANDLE& handle : m_hMyWeapons)
	{
		if (CBaseEntity* weapon = handle.Get())
			UTIL_Remove(weapon);
	}
	if (CBaseEntity* owner = GetOwnerEntity())
	{
		// The owner is told while the link still stands, and the link is then cleared, so that a
		// repeated call does not tell it twice. The base class comes last because it takes the
		// entity itself apart.
		owner->DeathNotice(this);
		SetOwnerEntity(nullptr);
	}
	BaseClass::UpdateOnRemove();
}

void CBaseCombatCharacter::SetLightingOrigin(CBaseEntity* entity)
{
	// The active weapon takes the same lighting origin so that it is lit like the hands that hold
	// it. Only the weapon active at this moment is told.
	BaseClass::SetLightingOrigin(entity);
	if (CBaseCombatWeapon* weapon = GetActiveWeapon())
		weapon->SetLightingOrigin(entity);
}

void CBaseCombatCharacter::InputKilledNPC(InputData& data)
{
	// Without an activator the victim is null, so an override of Event_KilledOther has to accept
	// null.
	Event_KilledOther(data.pActivator ? data.pActivator->GetCombatCharacter() : nullptr);
}

void CBaseCombatCharacter::DoMuzzleFlash()
{
	// The flash belongs to the weapon when there is one; an unarmed character flashes itself. Just
	// one of the two parities changes per call.
	if (CBaseCombatWeapon* weapon = GetActiveWeapon())
		weapon->BumpMuzzleFlashParity();
	else
		BumpMuzzleFlashParity();
}

// --- relationships ----------------------------------------------------------------------------

const Relationship_t* CBaseCombatCharacter::FindEntityRelationship(CBaseEntity* target)
{
	// Classify() is asked anew at each question, here and in the two methods below, so a character
	// whose class changes gets the answers of its present class without any change to the list.
	return m_Relationship.FindEntityRelationship(Classify(), target);
}

int CBaseCombatCharacter::GetRelationshipDisposition(CBaseEntity* target)
{
	return m_Relationship.GetRelationshipDisposition(Classify(), target);
}

int CBaseCombatCharacter::GetRelationshipPriority(CBaseEntity* target)
{
	return m_Relationship.GetRelationshipPriority(Classify(), target);
}

void CBaseCombatCharacter::AddEntityRelationship(CBaseEntity* entity, int disposition, int priority)
{
	m_Relationship.AddEntityRelationship(entity, disposition, priority);
}

void CBaseCombatCharacter::AddClassRelationship(int classType, int disposition, int priority)
{
	m_Relationship.AddClassRelationship(classType, disposition, priority);
}

// --- ammunition -------------------------------------------------------------------------------

namespace
{
// The one range check for the counts. It also turns away the -1 that the ammunition table answers
// for an unknown name, which is why the overloads taking a name can pass their index straight on.
bool IsAmmoSlot(int ammoIndex) { return ammoIndex >= 0 && ammoIndex < MAX_AMMO_SLOTS; }
} // namespace

void CBaseCombatCharacter::WriteAmmo(int ammoIndex, int count)
{
	// The call comes before the write, so an override of OnAmmoArrayChanged still sees the old
	// count. The index is not checked here; callers must have done so.
	OnAmmoArrayChanged();
	NetworkSet(m_iAmmo[ammoIndex], count);
}

int CBaseCombatCharacter::GiveAmmo(int count, int ammoIndex, bool suppressSound)
{
	if (count <= 0)
		return 0;
	if (!IsAmmoSlot(ammoIndex) || (g_gameRules && !g_gameRules->CanHaveAmmo(this, ammoIndex)))
		return 0;
	// The amount is cut to the room left and the amount really added is returned: with 90 carried,
	// a limit of 100 and 30 offered, 10 are added and 10 is the answer. A full slot answers 0,
	// with neither sound nor write.
	int room = GetAmmoDef()->MaxCarry(ammoIndex) - m_iAmmo[ammoIndex];
	if (count > room)
		count = room;
	if (count <= 0)
		return 0;
	if (!suppressSound)
		EmitSound("BaseCombatCharacter.AmmoPickup");
	WriteAmmo(ammoIndex, m_iAmmo[ammoIndex] + count);
	return count;
}

int CBaseCombatCharacter::GiveAmmo(int count, const char* ammoName, bool suppressSound)
{
	// An unknown name is reported in the log and gives nothing. A known one goes through the
	// virtual overload, so an override of that one also covers gifts by name.
	int ammoIndex = GetAmmoDef()->Index(ammoName);
	if (ammoIndex == -1)
	{
		Msg("ERROR: Attempting to give unknown ammo type (%s)\n", ammoName ? ammoName : "");
		return 0;
	}
	return GiveAmmo(count, ammoIndex, suppressSound);
}

void CBaseCombatCharacter::RemoveAmmo(int count, int ammoIndex)
{
	// Indices outside the carried counts change nothing.
	if (count <= 0 || !IsAmmoSlot(ammoIndex) || GetAmmoDef()->MaxCarry(ammoIndex) == AMMO_UNLIMITED_CARRY)
		return;
	// The count stops at zero: removing 5 from 3 leaves 0, and the caller is not told of the
	// shortfall.
	int left = m_iAmmo[ammoIndex] - count;
	WriteAmmo(ammoIndex, left < 0 ? 0 : left);
}

void CBaseCombatCharacter::RemoveAmmo(int count, const char* ammoName)
{
	RemoveAmmo(count, GetAmmoDef()->Index(ammoName));
}

void CBaseCombatCharacter::RemoveAllAmmo()
{
	// Each slot is written even if it is empty already, so OnAmmoArrayChanged is called
	// MAX_AMMO_SLOTS times.
	for (int i = 0; i < MAX_AMMO_SLOTS; ++i)
		WriteAmmo(i, 0);
}

void CBaseCombatCharacter::SetAmmoCount(int count, int ammoIndex)
{
	// The count is stored as given, without the carrying limit and game rules that GiveAmmo
	// applies; an index outside the slots is ignored.
	if (IsAmmoSlot(ammoIndex))
		WriteAmmo(ammoIndex, count);
}

int CBaseCombatCharacter::GetAmmoCount(int ammoIndex) const
{
	if (!IsAmmoSlot(ammoIndex))
		return 0;
	// Ammunition without a limit answers a fixed 999 whatever the slot holds, in keeping with
	// RemoveAmmo, which never takes any of it away.
	if (GetAmmoDef()->MaxCarry(ammoIndex) == AMMO_UNLIMITED_CARRY)
		return 999;
	return m_iAmmo[ammoIndex];
}

int CBaseCombatCharacter::GetAmmoCount(const char* ammoName) const
{
	// A name the table does not know gives index -1 and so a count of 0, with no message.
	return GetAmmoCount(GetAmmoDef()->Index(ammoName));
}
