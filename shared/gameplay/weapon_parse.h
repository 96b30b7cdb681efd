#pragma once
// Weapon scripts: "scripts/CLASS.txt", a "WeaponData" key-value block per
// weapon class, read once into a record that every weapon of the class shares.
// Records live in one database for the life of the server; a weapon keeps the
// index of its record (its handle). A record never moves while the database
// grows, so the texts it hands out stay valid.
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

// Weapon flags of the script's "item_flags".
enum : int
{
	ITEM_FLAG_SELECTONEMPTY = 1,
	ITEM_FLAG_NOAUTORELOAD = 2,
	ITEM_FLAG_NOAUTOSWITCHEMPTY = 4,
	ITEM_FLAG_LIMITINWORLD = 8,
};

using WEAPON_FILE_INFO_HANDLE = uint16_t;
inline WEAPON_FILE_INFO_HANDLE GetInvalidWeaponInfoHandle() { return 0xFFFF; }

// The key of each entry of a script's "SoundData" block, by WeaponSound_t.
const char* WeaponSoundKey(int soundType);

constexpr int MAX_WEAPON_STRING = 80;
constexpr int MAX_WEAPON_PREFIX = 16;
constexpr int MAX_WEAPON_AMMO_NAME = 32;

struct FileWeaponInfo_t
{
	// Fills the record from a "WeaponData" block; every text is cut to its field.
	void Parse(KeyValues* data, const char* className);

	bool bParsedScript = false;
	char szClassName[MAX_WEAPON_STRING] = {};
	char szPrintName[MAX_WEAPON_STRING] = {};
	char szViewModel[MAX_WEAPON_STRING] = {};
	char szWorldModel[MAX_WEAPON_STRING] = {};
	char szAnimationPrefix[MAX_WEAPON_PREFIX] = {};
	int iSlot = 0;
	int iPosition = 0;
	int iMaxClip1 = -1;
	int iMaxClip2 = -1;
	int iDefaultClip1 = -1;
	int iDefaultClip2 = -1;
	int iWeight = 0;
	bool bAutoSwitchTo = true;
	bool bAutoSwitchFrom = true;
	int iFlags = 0;
	char szAmmo1[MAX_WEAPON_AMMO_NAME] = {};
	char szAmmo2[MAX_WEAPON_AMMO_NAME] = {};
	char aShootSounds[NUM_SHOOT_SOUND_TYPES][MAX_WEAPON_STRING] = {};
	bool m_bMeleeWeapon = false;
	// The HUD's icons; the server's records keep them cleared.
	const void* iconActive = nullptr;
	const void* iconInactive = nullptr;
	const void* iconAmmo = nullptr;
	const void* iconAmmo2 = nullptr;
	const void* iconCrosshair = nullptr;
	const void* iconAutoaim = nullptr;
	const void* iconZoomedCrosshair = nullptr;
	const void* iconZoomedAutoaim = nullptr;
};

// Makes the database ready for a level. Records already read stay: scripts do
// not change while the server runs.
void PrepareWeaponScriptDatabase(IFileSystem* fileSystem, const unsigned char* key);
// Reads "scripts/CLASS.txt" into the database once per class (later calls find the
// record) and gives its handle; false when the file is missing or not a script.
// The key names an encrypted form of the scripts, which this game does not ship.
bool LoadWeaponScript(IFileSystem* fileSystem, const char* className, WEAPON_FILE_INFO_HANDLE* handle,
					  const unsigned char* key);
// The record of a handle; an invalid or unknown handle gives a cleared record.
FileWeaponInfo_t* GetWeaponScriptRecord(WEAPON_FILE_INFO_HANDLE handle);
// Reads a script's text into a record; false when it holds no "WeaponData" block.
bool ReadWeaponDataFromText(const char* className, const char* text, FileWeaponInfo_t* record);
