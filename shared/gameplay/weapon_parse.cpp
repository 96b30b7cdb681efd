/*
 * Turns a weapon name into a record of parsed script values. ReadWeaponScript runs the whole path:
 * the name is found or entered in the one static database, its script is loaded as a key-value
 * tree, Parse copies the values into the record, and the tree is freed. The record's parsed flag
 * then stops a second read. The bulk load sends each script file it finds down the same path, but
 * only while the database is empty, so it must run before any lookup that makes an entry.
 * Ammunition names become indices during parsing, so the ammunition table must be filled by then.
 */
#include "shared/gameplay/weapon_parse.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "brodel1/keyvalues/keyvalues.h"
#include "platform/engine/ifilesystem.h"
#include "shared/entry/icekey.h"
#include "shared/gameplay/ammodef.h"

namespace
{
// The order must follow WeaponSound_t, since Parse uses one index for both this table and
// m_aShootSounds: "burst" stands at 5, the value of BURST.
const char* const kSoundKeys[NUM_SHOOT_SOUND_TYPES] = {
	"empty",   "single_shot", "single_shot_npc", "double_shot",	 "double_shot_npc", "burst",	"reload",
	"reload_npc", "melee_miss", "melee_hit",		"melee_hit_world", "special1",		  "special2", "special3",
};

struct ItemFlagKey
{
	const char* key;
	int bit;
};
const ItemFlagKey kItemFlagKeys[] = {
	{"ITEM_FLAG_SELECTONEMPTY", ITEM_FLAG_SELECTONEMPTY},
	{"ITEM_FLAG_NOAUTORELOAD", ITEM_FLAG_NOAUTORELOAD},
	{"ITEM_FLAG_NOAUTOSWITCHEMPTY", ITEM_FLAG_NOAUTOSWITCHEMPTY},
	{"ITEM_FLAG_LIMITINWORLD", ITEM_FLAG_LIMITINWORLD},
	{"ITEM_FLAG_EXHAUSTIBLE", ITEM_FLAG_EXHAUSTIBLE},
	{"ITEM_FLAG_DOHITLOCATIONDMG", ITEM_FLAG_DOHITLOCATIONDMG},
	{"ITEM_FLAG_NOAMMOPICKUPS", ITEM_FLAG_NOAMMOPICKUPS},
};

// The array reference gives N at compile time, so each field is cut to its own size and stays
// terminated: an 80-byte field keeps at most 79 characters. Null text becomes an empty string.
template <size_t N> void CopyText(char (&field)[N], const char* text)
{
	std::snprintf(field, N, "%s", text ? text : "");
}

// Both find and emplace order names by this, so spellings that differ only in case share one entry
// and one handle.
struct CaselessLess
{
	bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

// Handles are indices into the records; records are never removed, and a new one
// leaves the others where they are (view models keep the address of a record's model name).
struct WeaponInfoDatabase
{
	std::map<std::string, WEAPON_FILE_INFO_HANDLE, CaselessLess> handles;
	std::deque<std::unique_ptr<FileWeaponInfo_t>> records;
};

// Built on the first call, so it does not depend on the order in which other static objects are
// set up.
WeaponInfoDatabase& Database()
{
	static WeaponInfoDatabase database;
	return database;
}

// "None" (exactly) is how a script says it has no ammunition of that kind.
void ReadAmmo(KeyValues* data, const char* key, char (&name)[MAX_WEAPON_AMMO_NAME], int32_t* type)
{
	const char* text = data->GetString(key, "None");
	// The index is looked up from the cut name, so a name longer than the field is searched for in
	// its shortened form. An empty name skips the lookup and stores -1.
	CopyText(name, std::strcmp(text, "None") == 0 ? "" : text);
	*type = name[0] ? GetAmmoDef()->Index(name) : -1;
}

// The enciphered form: read whole into memory, deciphered in place, parsed as text.
bool ReadEncipheredScript(IFileSystem* fileSystem, KeyValues* tree, const char* baseName, const unsigned char* key,
						  const char* pathID)
{
	char path[512];
	std::snprintf(path, sizeof(path), "%s.ctx", baseName);
	FileRef file = fileSystem->Open(path, "rb", pathID);
	if (!file)
		return false;
	// A size the file system reports beyond what a script can be reads as an
	// unreadable file, not as an allocation of whatever it says.
	const unsigned int size = fileSystem->Size(file);
	if (size > MAX_WEAPON_SCRIPT_BYTES)
	{
		fileSystem->Close(file);
		return false;
	}
	// The extra byte holds the terminator the text parser needs. The limit above also keeps size +
	// 1 from wrapping to 0 and keeps the size within an int for Read.
	std::vector<unsigned char> buffer(size + 1u, 0);
	const int read = size ? fileSystem->Read(buffer.data(), static_cast<int>(size), file) : 0;
	fileSystem->Close(file);
	// A short read is refused before deciphering, so a partial script never reaches the parser.
	if (read != static_cast<int>(size))
		return false;
	UTIL_DecipherBuffer(buffer.data(), size, reinterpret_cast<const char*>(key));
	buffer[size] = 0;
	// The text is parsed under no path id: what it includes is found on every path.
	return tree->LoadFromBuffer(path, reinterpret_cast<const char*>(buffer.data()), fileSystem, nullptr);
}
} // namespace

void FileWeaponInfo_t::Parse(KeyValues* data, const char* weaponName)
{
	m_bParsed = true;
	CopyText(m_szClassName, weaponName);
	CopyText(m_szPrintName, data->GetString("printname", "!!! Missing printname on weapon"));
	CopyText(m_szViewModel, data->GetString("viewmodel"));
	CopyText(m_szWorldModel, data->GetString("playermodel"));
	CopyText(m_szAnimPrefix, data->GetString("anim_prefix"));
	m_iSlot = data->GetInt("bucket", 0);
	m_iPosition = data->GetInt("bucket_position", 0);
	m_iMaxClip1 = data->GetInt("clip_size", -1);
	m_iMaxClip2 = data->GetInt("clip2_size", -1);
	// The clip sizes must be read before these two lines, as they serve as the defaults:
	// "clip_size 30" without "default_clip" gives 30, and with neither key both values are -1.
	m_iDefaultClip1 = data->GetInt("default_clip", m_iMaxClip1);
	m_iDefaultClip2 = data->GetInt("default_clip2", m_iMaxClip2);
	m_iWeight = data->GetInt("weight", 0);
	// The whole mask is read first and the single-flag keys then change it bit by bit, so a named
	// key wins over "item_flags".
	m_iFlags = data->GetInt("item_flags", ITEM_FLAG_LIMITINWORLD);
	for (const ItemFlagKey& flag : kItemFlagKeys)
	{
		// Only 0 and 1 say something; any other value leaves "item_flags" alone.
		const int value = data->GetInt(flag.key, -1);
		if (value == 0)
			m_iFlags &= ~flag.bit;
		else if (value == 1)
			m_iFlags |= flag.bit;
	}
	m_bShowUsageHint = data->GetInt("showusagehint", 0) != 0;
	m_bAutoSwitchTo = data->GetInt("autoswitchto", 1) != 0;
	m_bAutoSwitchFrom = data->GetInt("autoswitchfrom", 1) != 0;
	m_bBuiltRightHanded = data->GetInt("BuiltRightHanded", 1) != 0;
	m_bAllowFlipping = data->GetInt("AllowFlipping", 1) != 0;
	m_bMeleeWeapon = data->GetInt("MeleeWeapon", 0) != 0;
	ReadAmmo(data, "primary_ammo", m_szAmmo1, &m_iAmmoType);
	ReadAmmo(data, "secondary_ammo", m_szAmmo2, &m_iAmmo2Type);
	// Clears sounds from an earlier parse, because a script without a "SoundData" block skips the
	// loop below.
	std::memset(m_aShootSounds, 0, sizeof(m_aShootSounds));
	if (KeyValues* sounds = data->FindKey("SoundData"))
	{
		for (int i = 0; i < NUM_SHOOT_SOUND_TYPES; ++i)
			CopyText(m_aShootSounds[i], sounds->GetString(kSoundKeys[i]));
	}
}

FileWeaponInfo_t* CreateWeaponInfo() { return new FileWeaponInfo_t(); }

WEAPON_FILE_INFO_HANDLE FindWeaponInfoHandle(const char* weaponName)
{
	const WeaponInfoDatabase& database = Database();
	const auto found = database.handles.find(weaponName ? weaponName : "");
	return found == database.handles.end() ? GetInvalidWeaponInfoHandle() : found->second;
}

// Makes an entry without reading anything. Even a name whose script does not exist keeps its
// handle, and that entry is enough to turn off the bulk load.
WEAPON_FILE_INFO_HANDLE LookupWeaponInfoHandle(const char* weaponName)
{
	const WEAPON_FILE_INFO_HANDLE found = FindWeaponInfoHandle(weaponName);
	WeaponInfoDatabase& database = Database();
	// The last index stays free: it is the invalid handle.
	if (found != GetInvalidWeaponInfoHandle() || database.records.size() >= GetInvalidWeaponInfoHandle())
		return found;
	// The handle is taken before the record is appended, so it equals the new record's index: with
	// two records present the next handle is 2.
	const auto handle = static_cast<WEAPON_FILE_INFO_HANDLE>(database.records.size());
	database.records.emplace_back(CreateWeaponInfo());
	database.handles.emplace(weaponName ? weaponName : "", handle);
	return handle;
}

FileWeaponInfo_t* GetWeaponInfoFromHandle(WEAPON_FILE_INFO_HANDLE handle)
{
	WeaponInfoDatabase& database = Database();
	if (handle != GetInvalidWeaponInfoHandle() && handle < database.records.size())
		return database.records[handle].get();
	// Handed out by address, so a caller that wrote to it must not spoil the next.
	static FileWeaponInfo_t invalid;
	// Resets the one shared fallback on each such call, which also wipes what an earlier caller
	// wrote through the same pointer.
	invalid = FileWeaponInfo_t();
	return &invalid;
}

KeyValues* ReadWeaponDataFile(IFileSystem* fileSystem, const char* baseName, const unsigned char* key)
{
	if (!fileSystem || !baseName)
		return nullptr;
	// The key decides the search path for the plain file as well, not only for the enciphered one.
	const char* pathID = key ? "MOD" : "GAME";
	KeyValues* tree = new KeyValues("WeaponDatafile");
	char path[512];
	std::snprintf(path, sizeof(path), "%s.txt", baseName);
	if (tree->LoadFromFile(fileSystem, path, pathID))
		return tree;
	// The plain file has already failed here, so a readable ".txt" wins over a ".ctx" of the same
	// name.
	if (key && ReadEncipheredScript(fileSystem, tree, baseName, key, pathID))
		return tree;
	tree->deleteThis();
	return nullptr;
}

bool ReadWeaponScript(IFileSystem* fileSystem, const char* weaponName, WEAPON_FILE_INFO_HANDLE* handle,
					  const unsigned char* key)
{
	if (!handle)
		return false;
	*handle = LookupWeaponInfoHandle(weaponName);
	if (*handle == GetInvalidWeaponInfoHandle())
		return false;
	// The pointer stays good while the script loads, since each record is allocated on its own and
	// never removed.
	FileWeaponInfo_t* record = GetWeaponInfoFromHandle(*handle);
	if (record->m_bParsed)
		return true;
	char path[128];
	std::snprintf(path, sizeof(path), "scripts/%s", weaponName ? weaponName : "");
	KeyValues* tree = ReadWeaponDataFile(fileSystem, path, key);
	if (!tree)
		return false;
	record->Parse(tree, weaponName);
	tree->deleteThis();
	return true;
}

void PrecacheWeaponScripts(IFileSystem* fileSystem, const unsigned char* key)
{
	PrecacheWeaponScripts(fileSystem, key, nullptr);
}

void PrecacheWeaponScripts(IFileSystem* fileSystem, const unsigned char* key, void (*loaded)(WeaponInfoHandle))
{
	// Tests for any entry, not for an earlier bulk load: one prior lookup by name is enough to
	// skip the walk.
	if (!fileSystem || !Database().records.empty())
		return;
	int find = 0;
	for (const char* match = fileSystem->FindFirst("scripts/weapon_*.txt", &find, "MOD"); match;
		 match = fileSystem->FindNext(find))
	{
		const char* slash = std::strrchr(match, '/');
		const char* backslash = std::strrchr(match, '\\');
		// Takes what follows the last separator of either kind, so "scripts/weapon_a.txt",
		// "scripts\weapon_a.txt" and a bare "weapon_a.txt" all give "weapon_a.txt".
		const char* name = backslash && (!slash || backslash > slash) ? backslash + 1 : (slash ? slash + 1 : match);
		char baseName[512];
		CopyText(baseName, name);
		// The extension has to go because ReadWeaponScript adds "scripts/" and the loader adds
		// ".txt" again.
		if (char* dot = std::strrchr(baseName, '.'))
			*dot = 0;
		WEAPON_FILE_INFO_HANDLE handle = GetInvalidWeaponInfoHandle();
		// A script that fails to read is not handed on, though its unparsed entry stays and can be
		// retried by name.
		if (ReadWeaponScript(fileSystem, baseName, &handle, key) && loaded)
			loaded(handle);
	}
	fileSystem->FindClose(find);
}
