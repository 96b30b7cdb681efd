#pragma once
// The table of ammunition types. Everything refers to ammunition by its index
// here: the counts a character carries, a weapon's ammunition types, the
// bullets fired and the damage rules. Slot 0 is never filled, so the first type
// gets index 1 and -1 means no ammunition at all.
#include <cstdint>

class ConVar;

// Slots of the table, slot 0 included; also the number of ammunition counts a character carries.
constexpr int MAX_AMMO_SLOTS = 32;
// A carry limit of this value means unlimited.
constexpr int32_t AMMO_UNLIMITED_CARRY = -2;

struct AmmoTypeInfo
{
	char* name;
	int32_t damageType;
	int32_t tracerType;
	float physicsForceImpulse;
	int32_t minSplashSize;
	int32_t maxSplashSize;
	int32_t flags;
	// -1: the number is read from the matching variable at every lookup.
	int32_t playerDamage;
	int32_t npcDamage;
	int32_t maxCarry;
	const ConVar* playerDamageVar;
	const ConVar* npcDamageVar;
	const ConVar* maxCarryVar;
};

class CAmmoDef
{
public:
	CAmmoDef();
	virtual ~CAmmoDef();
	CAmmoDef(const CAmmoDef&) = delete;
	CAmmoDef& operator=(const CAmmoDef&) = delete;

	// A type whose damages and carry limit live in console variables (any name may be null).
	void AddAmmoTypeByConVar(const char* name, int damageType, int tracerType, const char* playerDamageVarName,
							 const char* npcDamageVarName, const char* maxCarryVarName, float physicsForceImpulse,
							 int flags, int minSplashSize = 4, int maxSplashSize = 8);
	void AddAmmoTypeByValue(const char* name, int damageType, int tracerType, int playerDamage, int npcDamage,
							int maxCarry, float physicsForceImpulse, int flags, int minSplashSize = 4,
							int maxSplashSize = 8);

	// The first type of that name (case-insensitive), or -1.
	int Index(const char* name) const;
	// The whole entry, slot 0 included; null outside the slots in use.
	const AmmoTypeInfo* EntryAt(int index) const;
	int NumAmmoTypes() const { return m_nAmmoIndex; }

	int DamageType(int index) const;
	int Flags(int index) const;
	int MinSplashSize(int index) const;
	int MaxSplashSize(int index) const;
	int TracerType(int index) const;
	float DamageForce(int index) const;
	int PlrDamage(int index) const;
	int NPCDamage(int index) const;
	int MaxCarry(int index) const;

private:
	bool AddAmmoTypeCommon(const char* name, int damageType, int tracerType, int flags, int minSplashSize,
						   int maxSplashSize);
	bool InRange(int index) const { return index >= 1 && index < m_nAmmoIndex; }

	int32_t m_nAmmoIndex;
	AmmoTypeInfo m_AmmoType[MAX_AMMO_SLOTS];
};

// The game's one table, filled on first use.
CAmmoDef* GetAmmoDef();
