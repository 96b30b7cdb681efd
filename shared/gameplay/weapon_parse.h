#pragma once
// Weapon scripts: "scripts/CLASS.txt", a key-value block per weapon class, read
// once into a record that every weapon of the class shares. Records live in one
// database for the life of the library; a weapon keeps the index of its record
// (its handle). A record never moves while the database grows, so the texts it
// hands out stay valid.
#include <cstdint>

class IFileSystem;
class KeyValues;

enum WeaponSound_t
{
	EMPTY = 0,
	SINGLE,
	SINGLE_NPC,
	WPN_DOUBLE,
	DOUBLE_NPC,
	BURST,
	RELOAD,
	RELOAD_NPC,
	MELEE_MISS,
	MELEE_HIT,
	MELEE_HIT_WORLD,
	SPECIAL1,
	SPECIAL2,
	SPECIAL3,
	NUM_SHOOT_SOUND_TYPES,
};

// Weapon flags of the script's "item_flags" and the keys of the same names.
enum : int
{
	ITEM_FLAG_SELECTONEMPTY = 1,
	ITEM_FLAG_NOAUTORELOAD = 2,
	ITEM_FLAG_NOAUTOSWITCHEMPTY = 4,
	ITEM_FLAG_LIMITINWORLD = 8,
	ITEM_FLAG_EXHAUSTIBLE = 16,
	ITEM_FLAG_DOHITLOCATIONDMG = 32,
	ITEM_FLAG_NOAMMOPICKUPS = 64,
};

// A record's 16-bit handle: its index in the database. 0xFFFF is none.
using WEAPON_FILE_INFO_HANDLE = uint16_t;
using WeaponInfoHandle = WEAPON_FILE_INFO_HANDLE;
inline WEAPON_FILE_INFO_HANDLE GetInvalidWeaponInfoHandle() { return 0xFFFF; }

constexpr int MAX_WEAPON_STRING = 80;
constexpr int MAX_WEAPON_PREFIX = 16;
constexpr int MAX_WEAPON_AMMO_NAME = 32;
constexpr int NUM_WEAPON_ICONS = 8;
// The largest enciphered script read into memory.
constexpr unsigned int MAX_WEAPON_SCRIPT_BYTES = 1u << 20;

struct FileWeaponInfo_t
{
	FileWeaponInfo_t() = default;
	FileWeaponInfo_t(const FileWeaponInfo_t&) = default;
	FileWeaponInfo_t& operator=(const FileWeaponInfo_t&) = default;
	virtual ~FileWeaponInfo_t() = default;

	// Fills the record from a script's root block; every text is cut to its field.
	virtual void Parse(KeyValues* data, const char* weaponName);

	bool m_bParsed = false;
	// Set only by the client's HUD-icon loader.
	bool m_bHudLoaded = false;
	char m_szClassName[MAX_WEAPON_STRING] = {};
	char m_szPrintName[MAX_WEAPON_STRING] = {};
	char m_szViewModel[MAX_WEAPON_STRING] = {};
	char m_szWorldModel[MAX_WEAPON_STRING] = {};
	char m_szAnimPrefix[MAX_WEAPON_PREFIX] = {};
	int32_t m_iSlot = 0;
	int32_t m_iPosition = 0;
	int32_t m_iMaxClip1 = 0;
	int32_t m_iMaxClip2 = 0;
	int32_t m_iDefaultClip1 = 0;
	int32_t m_iDefaultClip2 = 0;
	int32_t m_iWeight = 0;
	bool m_bAutoSwitchTo = false;
	bool m_bAutoSwitchFrom = false;
	int32_t m_iFlags = 0;
	char m_szAmmo1[MAX_WEAPON_AMMO_NAME] = {};
	char m_szAmmo2[MAX_WEAPON_AMMO_NAME] = {};
	char m_aShootSounds[NUM_SHOOT_SOUND_TYPES][MAX_WEAPON_STRING] = {};
	// Before parsing 0, the ammunition table's empty first slot; a script that names
	// no type, or an unknown one, stores -1.
	int32_t m_iAmmoType = 0;
	int32_t m_iAmmo2Type = 0;
	bool m_bMeleeWeapon = false;
	bool m_bBuiltRightHanded = true;
	bool m_bAllowFlipping = true;
	// Selected, weapon, ammunition, second ammunition, crosshair, auto-aim, zoomed
	// crosshair, zoomed auto-aim; only the client's HUD loader fills them.
	const void* m_pIcons[NUM_WEAPON_ICONS] = {};
	bool m_bShowUsageHint = false;
};

// A new record as it stands before parsing.
FileWeaponInfo_t* CreateWeaponInfo();
// The handle of a weapon name (case does not matter), making an unparsed entry
// for a name not seen before.
WEAPON_FILE_INFO_HANDLE LookupWeaponInfoHandle(const char* weaponName);
// As above without making an entry; the invalid handle for an unknown name.
WEAPON_FILE_INFO_HANDLE FindWeaponInfoHandle(const char* weaponName);
// The record of a handle; the invalid handle or one past the entries gives the
// invalid entry, a record as it stands before parsing.
FileWeaponInfo_t* GetWeaponInfoFromHandle(WEAPON_FILE_INFO_HANDLE handle);
// Reads "scripts/NAME.txt" into the name's record once (a parsed record is kept)
// and gives its handle; false when the script cannot be read, leaving the entry
// unparsed so that a later call tries again. The key names an enciphered form of
// the scripts (".ctx"), which this game does not ship.
bool ReadWeaponScript(IFileSystem* fileSystem, const char* weaponName, WEAPON_FILE_INFO_HANDLE* handle,
					  const unsigned char* key);
// The tree of "BASE.txt", or with a key of the enciphered "BASE.ctx"; null when
// neither reads. The caller frees the tree.
KeyValues* ReadWeaponDataFile(IFileSystem* fileSystem, const char* baseName, const unsigned char* key);
// Reads every "scripts/weapon_*.txt" once per process: nothing while the
// database holds any entry.
void PrecacheWeaponScripts(IFileSystem* fileSystem, const unsigned char* key);
// The client's names for the same operations, one body for both libraries:
//   FindOrCreateWeaponInfo = LookupWeaponInfoHandle, GetWeaponInfo = GetWeaponInfoFromHandle,
//   LoadWeaponScript = ReadWeaponScript, ReadKeyValuesScript = ReadWeaponDataFile.
// Record fields by the client's names: parsed m_bParsed, hudElementsLoaded m_bHudLoaded,
// className m_szClassName, printName m_szPrintName, viewModelName m_szViewModel,
// playerModelName m_szWorldModel, animPrefix m_szAnimPrefix, bucket m_iSlot,
// bucketPosition m_iPosition, clipSize m_iMaxClip1, clip2Size m_iMaxClip2,
// defaultClip m_iDefaultClip1, defaultClip2 m_iDefaultClip2, weight m_iWeight,
// autoSwitchTo m_bAutoSwitchTo, autoSwitchFrom m_bAutoSwitchFrom, itemFlags m_iFlags,
// primaryAmmoName m_szAmmo1, secondaryAmmoName m_szAmmo2, shootSounds m_aShootSounds,
// primaryAmmoType m_iAmmoType, secondaryAmmoType m_iAmmo2Type, meleeWeapon m_bMeleeWeapon,
// builtRightHanded m_bBuiltRightHanded, allowFlipping m_bAllowFlipping, showUsageHint
// m_bShowUsageHint; iconSelected, iconWeapon, iconAmmo, iconAmmo2, iconCrosshair,
// iconAutoaim, iconZoomedCrosshair and iconZoomedAutoaim are m_pIcons[0..7].
inline WeaponInfoHandle FindOrCreateWeaponInfo(const char* weaponName) { return LookupWeaponInfoHandle(weaponName); }
inline FileWeaponInfo_t* GetWeaponInfo(WeaponInfoHandle handle) { return GetWeaponInfoFromHandle(handle); }
inline bool LoadWeaponScript(IFileSystem* fileSystem, const char* weaponName, WeaponInfoHandle* handle,
							 const unsigned char* key)
{
	return ReadWeaponScript(fileSystem, weaponName, handle, key);
}
inline KeyValues* ReadKeyValuesScript(IFileSystem* fileSystem, const char* baseName, const unsigned char* key)
{
	return ReadWeaponDataFile(fileSystem, baseName, key);
}
// Reads every script as PrecacheWeaponScripts does and hands each one read to
// loaded (the client's HUD textures); nothing on a second call either.
void PrecacheWeaponScripts(IFileSystem* fileSystem, const unsigned char* key, void (*loaded)(WeaponInfoHandle));
