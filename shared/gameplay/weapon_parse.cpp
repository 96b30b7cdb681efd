#include "shared/gameplay/weapon_parse.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <strings.h>

#include "brodel1/keyvalues/keyvalues.h"

namespace
{
const char* const kSoundKeys[NUM_SHOOT_SOUND_TYPES] = {
	"empty",   "single_shot", "single_shot_npc", "double_shot",	 "double_shot_npc", "burst",	"reload",
	"reload_npc", "melee_miss", "melee_hit",		"melee_hit_world", "special1",		  "special2", "special3",
};

template <size_t N> void CopyText(char (&field)[N], const char* text)
{
	std::snprintf(field, N, "%s", text ? text : "");
}

// The database. Handles are indices into it; records are never removed, and a new one
// leaves the others where they are (view models keep the address of a record's model name).
std::deque<FileWeaponInfo_t>& Records()
{
	static std::deque<FileWeaponInfo_t> records;
	return records;
}

WEAPON_FILE_INFO_HANDLE FindRecord(const char* className)
{
	const std::deque<FileWeaponInfo_t>& records = Records();
	for (size_t i = 0; i < records.size(); ++i)
	{
		if (strcasecmp(records[i].szClassName, className) == 0)
			return static_cast<WEAPON_FILE_INFO_HANDLE>(i);
	}
	return GetInvalidWeaponInfoHandle();
}

bool IsWeaponData(KeyValues* tree) { return tree && strcasecmp(tree->GetNameString(), "WeaponData") == 0; }
} // namespace

const char* WeaponSoundKey(int soundType)
{
	return soundType >= 0 && soundType < NUM_SHOOT_SOUND_TYPES ? kSoundKeys[soundType] : "";
}

void FileWeaponInfo_t::Parse(KeyValues* data, const char* className)
{
	bParsedScript = true;
	CopyText(szClassName, className);
	CopyText(szPrintName, data->GetString("printname", "WEAPON"));
	CopyText(szViewModel, data->GetString("viewmodel"));
	CopyText(szWorldModel, data->GetString("playermodel"));
	CopyText(szAnimationPrefix, data->GetString("anim_prefix"));
	iSlot = data->GetInt("bucket", 0);
	iPosition = data->GetInt("bucket_position", 0);
	iMaxClip1 = data->GetInt("clip_size", -1);
	iMaxClip2 = data->GetInt("clip2_size", -1);
	iDefaultClip1 = data->GetInt("default_clip", iMaxClip1);
	iDefaultClip2 = data->GetInt("default_clip2", iMaxClip2);
	iWeight = data->GetInt("weight", 0);
	bAutoSwitchTo = data->GetInt("autoswitchto", 1) != 0;
	bAutoSwitchFrom = data->GetInt("autoswitchfrom", 1) != 0;
	iFlags = data->GetInt("item_flags", 0);
	m_bMeleeWeapon = data->GetInt("MeleeWeapon", 0) != 0;
	// "None" is how a script says it has no ammunition of that kind.
	const char* ammo1 = data->GetString("primary_ammo", "None");
	CopyText(szAmmo1, strcasecmp(ammo1, "None") == 0 ? "" : ammo1);
	const char* ammo2 = data->GetString("secondary_ammo", "None");
	CopyText(szAmmo2, strcasecmp(ammo2, "None") == 0 ? "" : ammo2);
	KeyValues* sounds = data->FindKey("SoundData");
	for (int i = 0; i < NUM_SHOOT_SOUND_TYPES; ++i)
		CopyText(aShootSounds[i], sounds ? sounds->GetString(kSoundKeys[i]) : "");
}

bool ReadWeaponDataFromText(const char* className, const char* text, FileWeaponInfo_t* record)
{
	KeyValues* tree = new KeyValues("WeaponData");
	// No file system: a script's text may not pull in other files.
	const bool read = tree->LoadFromBuffer(className, text ? text : "", nullptr) && IsWeaponData(tree);
	if (read)
		record->Parse(tree, className);
	tree->deleteThis();
	return read;
}

void PrepareWeaponScriptDatabase(IFileSystem*, const unsigned char*) {}

bool LoadWeaponScript(IFileSystem* fileSystem, const char* className, WEAPON_FILE_INFO_HANDLE* handle,
					  const unsigned char*)
{
	*handle = GetInvalidWeaponInfoHandle();
	if (!className || !className[0])
		return false;
	WEAPON_FILE_INFO_HANDLE found = FindRecord(className);
	if (found != GetInvalidWeaponInfoHandle())
	{
		*handle = found;
		return true;
	}
	if (!fileSystem || Records().size() >= GetInvalidWeaponInfoHandle())
		return false;
	char path[256];
	std::snprintf(path, sizeof(path), "scripts/%s.txt", className);
	KeyValues* tree = new KeyValues("WeaponData");
	const bool read = tree->LoadFromFile(fileSystem, path, nullptr) && IsWeaponData(tree);
	if (read)
	{
		Records().emplace_back();
		Records().back().Parse(tree, className);
		*handle = static_cast<WEAPON_FILE_INFO_HANDLE>(Records().size() - 1);
	}
	tree->deleteThis();
	return read;
}

FileWeaponInfo_t* GetWeaponScriptRecord(WEAPON_FILE_INFO_HANDLE handle)
{
	if (handle < Records().size())
		return &Records()[handle];
	static FileWeaponInfo_t cleared;
	cleared = FileWeaponInfo_t();
	return &cleared;
}
