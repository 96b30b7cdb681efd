/*
 * Keeps a table of ammo types, added one at a time and then looked up by name or index. A damage
 * or carry amount is either a fixed number or a console variable, which is looked up once when the
 * type is added and read again on every query, so a changed variable takes effect at once. Both
 * add methods share one step that fills the next slot, and advance the count only after their own
 * fields are set.
 */
#include "shared/gameplay/ammodef.h"

#include <cstdint>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/quenlib/qstrings.h"

// The engine's console, as the library that holds this table bound it.
extern IConVarRegistry* cvar;

namespace
{
// A number the table reads from a variable: the fixed value unless it is -1,
// else the variable's current value truncated toward zero, else 0.
int FixedOrVariable(int32_t fixed, const ConVar* var)
{
	if (fixed != -1)
		return fixed;
	if (!var)
		return 0;
	// A value no integer holds (or not a number) would make the conversion undefined.
	float value = var->GetFloat();
	// Written as a negation so that NaN, which fails every comparison, lands here too.
	if (!(value > -2147483648.0f))
		return value != value ? 0 : INT32_MIN;
	// The bound is 2^31 because a float cannot hold INT32_MAX; the largest float below it,
	// 2147483520, converts without trouble.
	if (value >= 2147483648.0f)
		return INT32_MAX;
	return static_cast<int>(value);
}

// Resolves one variable name of a type; a name that finds nothing is reported once, here.
void BindVariable(const char* typeName, const char* varName, int32_t& fixed, const ConVar*& var)
{
	// With no name the number stays as the constructor left it, 0, with no variable.
	if (!varName)
		return;
	var = cvar ? cvar->FindVar(varName) : nullptr;
	if (!var)
		Msg("ERROR: Ammo (%s) found no CVar named (%s)\n", typeName, varName);
	// Set even when the lookup failed: FixedOrVariable then finds a null variable and yields 0.
	fixed = -1;
}
} // namespace

// Slots are handed out from 1, and slot 0 stays zeroed. Zeroing the table also gives unused slots
// null names and variables.
CAmmoDef::CAmmoDef() : m_nAmmoIndex(1) { memset(m_AmmoType, 0, sizeof(m_AmmoType)); }

CAmmoDef::~CAmmoDef()
{
	// Runs over unused slots as well, where deleting a null name does nothing.
	for (int i = 1; i < MAX_AMMO_SLOTS; ++i)
		delete[] m_AmmoType[i].name;
}

// Fills the slot at m_nAmmoIndex without claiming it; the caller must increment the index
// afterwards. Returns false when the table is full, and the type is then not added.
bool CAmmoDef::AddAmmoTypeCommon(const char* name, int damageType, int tracerType, int flags, int minSplashSize,
								 int maxSplashSize)
{
	if (m_nAmmoIndex == MAX_AMMO_SLOTS)
		return false;
	AmmoTypeInfo& entry = m_AmmoType[m_nAmmoIndex];
	size_t length = name ? strlen(name) : 0;
	// The table owns a copy, so the caller's string may go away. A null name becomes an empty
	// string, which Index can compare.
	entry.name = new char[length + 1];
	memcpy(entry.name, name ? name : "", length + 1);
	entry.damageType = damageType;
	entry.tracerType = tracerType;
	entry.minSplashSize = minSplashSize;
	entry.maxSplashSize = maxSplashSize;
	entry.flags = flags;
	return true;
}

void CAmmoDef::AddAmmoTypeByConVar(const char* name, int damageType, int tracerType, const char* playerDamageVarName,
								   const char* npcDamageVarName, const char* maxCarryVarName, float physicsForceImpulse,
								   int flags, int minSplashSize, int maxSplashSize)
{
	if (!AddAmmoTypeCommon(name, damageType, tracerType, flags, minSplashSize, maxSplashSize))
		return;
	AmmoTypeInfo& entry = m_AmmoType[m_nAmmoIndex];
	// Uses the stored copy, which is never null, for the error message.
	const char* typeName = entry.name;
	BindVariable(typeName, playerDamageVarName, entry.playerDamage, entry.playerDamageVar);
	BindVariable(typeName, npcDamageVarName, entry.npcDamage, entry.npcDamageVar);
	BindVariable(typeName, maxCarryVarName, entry.maxCarry, entry.maxCarryVar);
	entry.physicsForceImpulse = physicsForceImpulse;
	++m_nAmmoIndex;
}

void CAmmoDef::AddAmmoTypeByValue(const char* name, int damageType, int tracerType, int playerDamage, int npcDamage,
								  int maxCarry, float physicsForceImpulse, int flags, int minSplashSize,
								  int maxSplashSize)
{
	if (!AddAmmoTypeCommon(name, damageType, tracerType, flags, minSplashSize, maxSplashSize))
		return;
	AmmoTypeInfo& entry = m_AmmoType[m_nAmmoIndex];
	// -1 is reserved for "read the variable", and none is bound here, so passing -1 reads back as
	// 0.
	entry.playerDamage = playerDamage;
	entry.npcDamage = npcDamage;
	entry.maxCarry = maxCarry;
	entry.physicsForceImpulse = physicsForceImpulse;
	++m_nAmmoIndex;
}

// Ignores case and returns the first match, so of two types with the same name the earlier one is
// found. Null or unknown names give -1.
int CAmmoDef::Index(const char* name) const
{
	if (!name)
		return -1;
	for (int i = 1; i < m_nAmmoIndex; ++i)
	{
		if (Q_strcasecmp(m_AmmoType[i].name, name) == 0)
			return i;
	}
	return -1;
}

const AmmoTypeInfo* CAmmoDef::EntryAt(int index) const
{
	// Index 0 is accepted and gives the zeroed entry, whose name is null.
	return index >= 0 && index < m_nAmmoIndex ? &m_AmmoType[index] : nullptr;
}

int CAmmoDef::DamageType(int index) const { return InRange(index) ? m_AmmoType[index].damageType : 0; }
int CAmmoDef::Flags(int index) const { return InRange(index) ? m_AmmoType[index].flags : 0; }
// The splash sizes fall back to 4 and 8, where the other getters fall back to 0.
int CAmmoDef::MinSplashSize(int index) const { return InRange(index) ? m_AmmoType[index].minSplashSize : 4; }
int CAmmoDef::MaxSplashSize(int index) const { return InRange(index) ? m_AmmoType[index].maxSplashSize : 8; }
int CAmmoDef::TracerType(int index) const { return InRange(index) ? m_AmmoType[index].tracerType : 0; }

float CAmmoDef::DamageForce(int index) const { return InRange(index) ? m_AmmoType[index].physicsForceImpulse : 0.0f; }

int CAmmoDef::PlrDamage(int index) const
{
	if (!InRange(index))
		return 0;
	return FixedOrVariable(m_AmmoType[index].playerDamage, m_AmmoType[index].playerDamageVar);
}

int CAmmoDef::NPCDamage(int index) const
{
	if (!InRange(index))
		return 0;
	return FixedOrVariable(m_AmmoType[index].npcDamage, m_AmmoType[index].npcDamageVar);
}

int CAmmoDef::MaxCarry(int index) const
{
	if (!InRange(index))
		return 0;
	return FixedOrVariable(m_AmmoType[index].maxCarry, m_AmmoType[index].maxCarryVar);
}
