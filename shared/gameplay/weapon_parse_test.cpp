// Weapon scripts read into records, the database of records by weapon name, and
// the two ways a script is found on disk.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "brodel1/keyvalues/keyvalues.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/ifilesystem.h"
#include "shared/entry/icekey.h"
#include "shared/gameplay/ammodef.h"
#include "shared/gameplay/weapon_parse_test_util.h"

IConVarRegistry* cvar = nullptr;

namespace
{
// Files by name, a count of every open asked for, a walk over the names and a
// size that can be made to lie.
class ScriptFiles final : public IFileSystem
{
public:
	void Add(const std::string& name, const std::string& data) { m_files[name] = data; }

	// Each request is noted before the lookup, so failed opens are counted too. The note is
	// "name@path id", and a null path id leaves nothing after the "@", which lets the tests check
	// both the order of attempts and where each one looked.
	FileRef Open(const char* fileName, const char* options, const char* pathID) override
	{
		m_opened.push_back(std::string(fileName) + "@" + (pathID ? pathID : ""));
		const auto found = m_files.find(fileName);
		// Names match exactly, case included, and the path id plays no part in finding a file.
		if (found == m_files.end() || std::strcmp(options, "rb") != 0)
			return nullptr;
		m_open.push_back({&found->second, 0});
		return &m_open.back();
	}
	void Close(FileRef) override {}
	// Hands out at most what is left from the file's position and moves it on, so a caller that
	// asks for too much gets a short count.
	int Read(void* output, int size, FileRef file) override
	{
		OpenFile* open = static_cast<OpenFile*>(file);
		const size_t left = open->data->size() - open->at;
		const size_t n = std::min(left, static_cast<size_t>(size));
		std::memcpy(output, open->data->data() + open->at, n);
		open->at += n;
		return static_cast<int>(n);
	}
	int Write(const void*, int, FileRef) override { return 0; }
	unsigned int Size(FileRef file) override
	{
		// A nonzero lie replaces the real size for every file, while Read still works from the
		// real data.
		return m_sizeLie ? m_sizeLie : static_cast<unsigned int>(static_cast<OpenFile*>(file)->data->size());
	}
	bool FileExists(const char* fileName, const char*) override { return m_files.count(fileName) != 0; }
	// The pattern is only noted, not interpreted: FindNext has the same filter written into it.
	// The fixed handle 7 lets a test see that the walk is closed with the handle it was given.
	const char* FindFirst(const char* wildcard, int* handle, const char* pathID) override
	{
		m_walked = std::string(wildcard) + "@" + (pathID ? pathID : "");
		*handle = 7;
		m_walk = m_files.begin();
		return FindNext(7);
	}
	// Walks the names in the map's sorted order, so weapon_alpha comes before weapon_beta whatever
	// the order in which they were added.
	const char* FindNext(int) override
	{
		for (; m_walk != m_files.end(); ++m_walk)
		{
			const std::string& name = m_walk->first;
			// The length test comes before the compare because size() - 4 would wrap for a shorter
			// name.
			if (name.rfind("scripts/weapon_", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
				return (m_walk++)->first.c_str() + std::strlen("scripts/");
		}
		return nullptr;
	}
	void FindClose(int handle) override { m_closed = handle; }

	struct OpenFile
	{
		// Points at the text held in m_files instead of copying it; a map keeps its elements in
		// place when others are added.
		const std::string* data;
		size_t at;
	};
	std::map<std::string, std::string> m_files;
	std::map<std::string, std::string>::iterator m_walk;
	std::vector<OpenFile> m_open = std::vector<OpenFile>();
	std::vector<std::string> m_opened;
	std::string m_walked;
	// Starts at 0, which is not the handle FindFirst gives, so a walk that is never closed shows
	// up.
	int m_closed = 0;
	// 0 means no lie, so an empty file cannot be faked through this field.
	unsigned int m_sizeLie = 0;
};

// Adds the root name so that a table row needs only the braces. It returns a value, which rules
// out the ASSERT macros, so a failed read is reported and the record is returned as it stands.
FileWeaponInfo_t ReadText(const std::string& text)
{
	FileWeaponInfo_t record;
	const std::string script = "WeaponData " + text;
	EXPECT_TRUE(ReadWeaponDataFromText("weapon_table", script.c_str(), &record)) << text;
	return record;
}

// Makes the input for the deciphering test. A key text shorter than eight bytes is filled up with
// zeros and a longer one is cut.
std::string Encipher(std::string text, const char* keyText)
{
	CIceKey ice(0);
	unsigned char key[8] = {};
	std::memcpy(key, keyText, std::min<size_t>(8, std::strlen(keyText)));
	ice.Set(key);
	// Only whole 8-byte blocks are enciphered: a text of 51 bytes has blocks at 0 to 40 and keeps
	// its last 3 bytes plain, which matches how the reader treats the tail.
	for (size_t at = 0; at + 8 <= text.size(); at += 8)
	{
		// The result goes through a separate block, so the cipher never writes over the text it is
		// still reading.
		unsigned char block[8];
		ice.Encrypt(reinterpret_cast<const unsigned char*>(text.data() + at), block);
		std::memcpy(&text[at], block, 8);
	}
	return text;
}
} // namespace

// First in the file: the bulk load works only on an empty database, and every
// other test here fills it.
TEST(WeaponScriptDatabase, BulkLoadReadsEveryWeaponScriptOnceOnAnEmptyDatabase)
{
	ScriptFiles files;
	files.Add("scripts/weapon_alpha.txt", "WeaponData { clip_size 6 }");
	files.Add("scripts/weapon_beta.txt", "WeaponData { clip_size 45 }");
	files.Add("scripts/other.txt", "WeaponData { }");
	// The client's form hands each script read to its HUD loader.
	static std::vector<WeaponInfoHandle> loaded;
	// Captures nothing, which lets it become the plain function pointer the loader takes; that is
	// why the vector it fills is static.
	const auto collect = [](WeaponInfoHandle handle) { loaded.push_back(handle); };
	PrecacheWeaponScripts(&files, nullptr, collect);
	// The handles must come in walk order, alpha and then beta. Asking for WEAPON_BETA in capitals
	// also shows that the name finds the entry made from the lower-case file name.
	EXPECT_EQ(loaded, (std::vector<WeaponInfoHandle>{FindOrCreateWeaponInfo("weapon_alpha"),
													   FindOrCreateWeaponInfo("WEAPON_BETA")}));
	EXPECT_EQ(files.m_walked, "scripts/weapon_*.txt@MOD");
	EXPECT_EQ(files.m_closed, 7);
	EXPECT_EQ(GetWeaponInfoFromHandle(FindWeaponInfoHandle("weapon_alpha"))->m_iMaxClip1, 6);
	EXPECT_EQ(GetWeaponInfoFromHandle(FindWeaponInfoHandle("weapon_beta"))->m_iMaxClip1, 45);
	// Uses the lookup that makes no entry; the other one would create "other" and give a valid
	// handle.
	EXPECT_EQ(FindWeaponInfoHandle("other"), GetInvalidWeaponInfoHandle());

	// Once the database holds anything, a later level's precache reads nothing.
	ScriptFiles later;
	// A new file under a new name, so anything read by the second call would be visible in the
	// checks below.
	later.Add("scripts/weapon_gamma.txt", "WeaponData { }");
	PrecacheWeaponScripts(&later, nullptr, collect);
	// An empty note means that FindFirst was never called: the load stopped at its check of the
	// database.
	EXPECT_TRUE(later.m_walked.empty());
	EXPECT_EQ(loaded.size(), 2u);
	EXPECT_EQ(FindWeaponInfoHandle("weapon_gamma"), GetInvalidWeaponInfoHandle());
}

// Each row is parsed into a new record, so no row depends on the one before it. The empty scripts
// pin the defaults and the others show one key, or a pair of keys, taking effect.
TEST(WeaponScriptRecord, EveryKeyTakesItsValueOrItsDefault)
{
	struct Row
	{
		const char* script;
		// A pointer to a member lets one loop check different fields. The mask rows work out as
		// follows: 3 is bits 1 and 2, so clearing 2 leaves 1; clearing 1 and setting 8 gives 10;
		// starting from 0, setting 64 and 1 gives 65.
		int32_t FileWeaponInfo_t::*field;
		int32_t expected;
	} rows[] = {
		{"{ }", &FileWeaponInfo_t::m_iSlot, 0},
		{"{ bucket 3 }", &FileWeaponInfo_t::m_iSlot, 3},
		{"{ bucket_position 2 }", &FileWeaponInfo_t::m_iPosition, 2},
		{"{ }", &FileWeaponInfo_t::m_iMaxClip1, -1},
		{"{ }", &FileWeaponInfo_t::m_iDefaultClip1, -1},
		{"{ clip_size 30 }", &FileWeaponInfo_t::m_iDefaultClip1, 30},
		{"{ clip_size 30 default_clip 90 }", &FileWeaponInfo_t::m_iDefaultClip1, 90},
		{"{ }", &FileWeaponInfo_t::m_iMaxClip2, -1},
		{"{ clip2_size 2 }", &FileWeaponInfo_t::m_iDefaultClip2, 2},
		{"{ clip2_size 2 default_clip2 5 }", &FileWeaponInfo_t::m_iDefaultClip2, 5},
		{"{ weight 7 }", &FileWeaponInfo_t::m_iWeight, 7},
		{"{ }", &FileWeaponInfo_t::m_iFlags, ITEM_FLAG_LIMITINWORLD},
		{"{ item_flags 3 ITEM_FLAG_NOAUTORELOAD 0 }", &FileWeaponInfo_t::m_iFlags, 1},
		{"{ item_flags 3 ITEM_FLAG_SELECTONEMPTY 0 ITEM_FLAG_LIMITINWORLD 1 }", &FileWeaponInfo_t::m_iFlags, 10},
		{"{ item_flags 0 ITEM_FLAG_NOAMMOPICKUPS 1 ITEM_FLAG_SELECTONEMPTY 1 }", &FileWeaponInfo_t::m_iFlags, 65},
		// Only 0 and 1 change a bit.
		{"{ item_flags 16 ITEM_FLAG_EXHAUSTIBLE 2 }", &FileWeaponInfo_t::m_iFlags, 16},
		{"{ item_flags 0 ITEM_FLAG_EXHAUSTIBLE 2 }", &FileWeaponInfo_t::m_iFlags, 0},
		{"{ primary_ammo None }", &FileWeaponInfo_t::m_iAmmoType, -1},
		{"{ }", &FileWeaponInfo_t::m_iAmmo2Type, -1},
		{"{ secondary_ammo nothing_of_the_kind }", &FileWeaponInfo_t::m_iAmmo2Type, -1},
	};
	for (const Row& row : rows)
		EXPECT_EQ(ReadText(row.script).*row.field, row.expected) << row.script;

	// The bool fields need a table of their own, as a pointer to an int32_t member cannot point at
	// them. The value 4 for "showusagehint" shows that anything other than 0 counts as true here,
	// unlike the flag keys of the mask.
	struct FlagRow
	{
		const char* script;
		bool FileWeaponInfo_t::*field;
		bool expected;
	} flags[] = {
		{"{ }", &FileWeaponInfo_t::m_bAutoSwitchTo, true},		{"{ autoswitchto 0 }", &FileWeaponInfo_t::m_bAutoSwitchTo, false},
		{"{ }", &FileWeaponInfo_t::m_bAutoSwitchFrom, true},	{"{ autoswitchfrom 0 }", &FileWeaponInfo_t::m_bAutoSwitchFrom, false},
		{"{ }", &FileWeaponInfo_t::m_bBuiltRightHanded, true},	{"{ BuiltRightHanded 0 }", &FileWeaponInfo_t::m_bBuiltRightHanded, false},
		{"{ }", &FileWeaponInfo_t::m_bAllowFlipping, true},		{"{ AllowFlipping 0 }", &FileWeaponInfo_t::m_bAllowFlipping, false},
		{"{ }", &FileWeaponInfo_t::m_bMeleeWeapon, false},		{"{ MeleeWeapon 1 }", &FileWeaponInfo_t::m_bMeleeWeapon, true},
		{"{ }", &FileWeaponInfo_t::m_bShowUsageHint, false},	{"{ showusagehint 4 }", &FileWeaponInfo_t::m_bShowUsageHint, true},
		{"{ }", &FileWeaponInfo_t::m_bParsed, true},			{"{ }", &FileWeaponInfo_t::m_bHudLoaded, false},
	};
	for (const FlagRow& row : flags)
		EXPECT_EQ(ReadText(row.script).*row.field, row.expected) << row.script;
}

TEST(WeaponScriptRecord, TextsAmmunitionAndSoundsReadAsAGoldenRecord)
{
	const FileWeaponInfo_t record = ReadText(R"(
{
	printname "#KR_Revolver"   viewmodel "models/weapons/v_rev.mdl"   playermodel "models/weapons/w_rev.mdl"
	anim_prefix "python"   primary_ammo "Pistol"   secondary_ammo "none"
	SoundData { empty "Weapon_Rev.Empty"  single_shot "Weapon_Rev.Single"  special3 "Weapon_Rev.Spin" }
})");
	EXPECT_STREQ(record.m_szClassName, "weapon_table");
	EXPECT_STREQ(record.m_szPrintName, "#KR_Revolver");
	EXPECT_STREQ(record.m_szViewModel, "models/weapons/v_rev.mdl");
	EXPECT_STREQ(record.m_szWorldModel, "models/weapons/w_rev.mdl");
	EXPECT_STREQ(record.m_szAnimPrefix, "python");
	EXPECT_STREQ(record.m_szAmmo1, "Pistol");
	// Without this the next check could pass with -1 on both sides, for a type the ammunition
	// table does not know.
	EXPECT_NE(record.m_iAmmoType, -1);
	EXPECT_EQ(record.m_iAmmoType, GetAmmoDef()->Index("Pistol"));
	// Only "None" exactly means no ammunition; other spellings are looked up.
	EXPECT_STREQ(record.m_szAmmo2, "none");
	// Compared with the table's own answer and not with a fixed number, since the point is that
	// the lookup took place.
	EXPECT_EQ(record.m_iAmmo2Type, GetAmmoDef()->Index("none"));
	EXPECT_STREQ(record.m_aShootSounds[EMPTY], "Weapon_Rev.Empty");
	EXPECT_STREQ(record.m_aShootSounds[SINGLE], "Weapon_Rev.Single");
	EXPECT_STREQ(record.m_aShootSounds[SPECIAL3], "Weapon_Rev.Spin");
	// The sound block is present but has no "reload" key, so this covers a missing key, while the
	// bare record below covers a missing block.
	EXPECT_STREQ(record.m_aShootSounds[RELOAD], "");
	for (const void* icon : record.m_pIcons)
		EXPECT_EQ(icon, nullptr);

	const FileWeaponInfo_t bare = ReadText("{ primary_ammo None }");
	EXPECT_STREQ(bare.m_szPrintName, "!!! Missing printname on weapon");
	EXPECT_STREQ(bare.m_szAmmo1, "");
	for (int i = 0; i < NUM_SHOOT_SOUND_TYPES; ++i)
		EXPECT_STREQ(bare.m_aShootSounds[i], "") << i;
}

TEST(WeaponScriptRecord, OverLongTextsAreCutToTheirFields)
{
	// 300 characters is longer than every text field of the record, so one string tests them all.
	const std::string longText(300, 'q');
	const FileWeaponInfo_t record =
		ReadText("{ printname " + longText + " anim_prefix " + longText + " primary_ammo " + longText +
				 " SoundData { burst " + longText + " } }");
	// Each limit is the field size less the terminator: 80 gives 79, 16 gives 15 and 32 gives 31.
	EXPECT_EQ(std::string(record.m_szPrintName), longText.substr(0, 79));
	EXPECT_EQ(std::string(record.m_szAnimPrefix), longText.substr(0, 15));
	EXPECT_EQ(std::string(record.m_szAmmo1), longText.substr(0, 31));
	EXPECT_EQ(std::string(record.m_aShootSounds[BURST]), longText.substr(0, 79));
	// The cut name keeps its 31 characters, yet no ammunition type has that name, so text and
	// index may disagree about whether there is ammunition.
	EXPECT_EQ(record.m_iAmmoType, -1);

	FileWeaponInfo_t named;
	// The class name comes from the caller and not from the script, so its cut needs a check of
	// its own.
	ASSERT_TRUE(ReadWeaponDataFromText(longText.c_str(), "WeaponData { }", &named));
	EXPECT_EQ(std::string(named.m_szClassName), longText.substr(0, 79));
}

TEST(WeaponScriptDatabase, NamesMatchWithoutCaseAndReadOnce)
{
	ScriptFiles files;
	// The file exists only in capitals and the fake file system minds case, so the lower-case
	// request below can succeed only from the record already parsed.
	files.Add("scripts/WEAPON_CASED.txt", "WeaponData { clip_size 30 }");
	WEAPON_FILE_INFO_HANDLE upper = GetInvalidWeaponInfoHandle();
	ASSERT_TRUE(ReadWeaponScript(&files, "WEAPON_CASED", &upper, nullptr));
	// Counted after the first read, so that any further open, even a failed one, changes the
	// number.
	const size_t opens = files.m_opened.size();
	WEAPON_FILE_INFO_HANDLE lower = GetInvalidWeaponInfoHandle();
	ASSERT_TRUE(ReadWeaponScript(&files, "weapon_cased", &lower, nullptr));
	EXPECT_EQ(upper, lower);
	EXPECT_EQ(files.m_opened.size(), opens);
	EXPECT_EQ(GetWeaponInfoFromHandle(lower)->m_iMaxClip1, 30);
	EXPECT_EQ(FindWeaponInfoHandle("Weapon_Cased"), upper);

	// A null handle is refused before the name is looked up, even though this weapon is already
	// parsed.
	EXPECT_FALSE(ReadWeaponScript(&files, "weapon_cased", nullptr, nullptr));
	EXPECT_EQ(FindWeaponInfoHandle("weapon_never_seen"), GetInvalidWeaponInfoHandle());
	// The lookup that makes entries follows the one that does not, and the next find must then
	// return the same handle. No file is touched, so the entry stays unparsed.
	const WEAPON_FILE_INFO_HANDLE made = LookupWeaponInfoHandle("weapon_never_seen");
	EXPECT_NE(made, GetInvalidWeaponInfoHandle());
	EXPECT_EQ(FindWeaponInfoHandle("weapon_never_seen"), made);
	EXPECT_FALSE(GetWeaponInfoFromHandle(made)->m_bParsed);
}

TEST(WeaponScriptDatabase, TheInvalidEntryIsARecordBeforeParsing)
{
	// Covers both ways to miss: the reserved handle 0xFFFF, and 0xFFF0, an ordinary index far past
	// the entries these tests make.
	for (WEAPON_FILE_INFO_HANDLE handle : {GetInvalidWeaponInfoHandle(), static_cast<WEAPON_FILE_INFO_HANDLE>(0xFFF0)})
	{
		FileWeaponInfo_t* invalid = GetWeaponInfoFromHandle(handle);
		ASSERT_NE(invalid, nullptr);
		EXPECT_TRUE(invalid->m_bBuiltRightHanded && invalid->m_bAllowFlipping);
		EXPECT_FALSE(invalid->m_bParsed || invalid->m_bAutoSwitchTo || invalid->m_bMeleeWeapon);
		EXPECT_EQ(invalid->m_iMaxClip1, 0);
		EXPECT_EQ(invalid->m_iFlags, 0);
		EXPECT_STREQ(invalid->m_szPrintName, "");
		EXPECT_STREQ(invalid->m_aShootSounds[SINGLE], "");
		// A record before parsing: zero everywhere but the two hand flags.
		EXPECT_EQ(invalid->m_iAmmoType, 0);
		EXPECT_EQ(invalid->m_iAmmo2Type, 0);
		// Spoils the shared fallback on purpose. The second pass and the check after the loop
		// expect 0 again, which holds only if each call resets it.
		invalid->m_iMaxClip1 = 99;
	}
	EXPECT_EQ(GetWeaponInfoFromHandle(GetInvalidWeaponInfoHandle())->m_iMaxClip1, 0);
}

TEST(WeaponScriptDatabase, AMissingScriptLeavesAnUnparsedEntryAndIsTriedAgain)
{
	ScriptFiles files;
	WEAPON_FILE_INFO_HANDLE handle = GetInvalidWeaponInfoHandle();
	EXPECT_FALSE(ReadWeaponScript(&files, "weapon_late", &handle, nullptr));
	// The handle is filled in although the read failed, so a caller must go by the returned bool
	// and not by the handle.
	ASSERT_NE(handle, GetInvalidWeaponInfoHandle());
	const FileWeaponInfo_t* record = GetWeaponInfoFromHandle(handle);
	EXPECT_FALSE(record->m_bParsed);
	// Still the 0 of an unparsed record; -1 would mean that Parse had run.
	EXPECT_EQ(record->m_iAmmoType, 0);
	// A plain script under "GAME", and without a key no enciphered form is looked for.
	EXPECT_EQ(files.m_opened, std::vector<std::string>{"scripts/weapon_late.txt@GAME"});

	files.Add("scripts/weapon_late.txt", "WeaponData { clip_size 8 }");
	WEAPON_FILE_INFO_HANDLE again = GetInvalidWeaponInfoHandle();
	// The name is already in the database, so the second attempt fills the same record and the
	// handle does not change.
	EXPECT_TRUE(ReadWeaponScript(&files, "weapon_late", &again, nullptr));
	EXPECT_EQ(again, handle);
	EXPECT_EQ(GetWeaponInfoFromHandle(again)->m_iMaxClip1, 8);
}

TEST(WeaponScriptFile, WithAKeyTheEncipheredScriptIsRead)
{
	const unsigned char key[] = "krtest99";
	// An odd length leaves a tail shorter than a block as it is.
	const std::string text = "WeaponData { clip_size 12 printname \"#Ciphered\" }  ";
	// Guards the test's own input: the text is 51 bytes, which leaves a tail of 3. If an edit made
	// it a multiple of 8, the tail would no longer be tested.
	ASSERT_NE(text.size() % 8, 0u);
	ScriptFiles files;
	// Only the enciphered file exists, so the plain attempt has to fail before this one is
	// reached.
	files.Add("scripts/weapon_ciphered.ctx", Encipher(text, reinterpret_cast<const char*>(key)));
	KeyValues* tree = ReadWeaponDataFile(&files, "scripts/weapon_ciphered", key);
	ASSERT_NE(tree, nullptr);
	EXPECT_EQ(tree->GetInt("clip_size"), 12);
	EXPECT_STREQ(tree->GetString("printname"), "#Ciphered");
	tree->deleteThis();
	// The first and last opens show the order, plain and then enciphered, both under "MOD" because
	// a key was given.
	EXPECT_EQ(files.m_opened.front(), "scripts/weapon_ciphered.txt@MOD");
	EXPECT_EQ(files.m_opened.back(), "scripts/weapon_ciphered.ctx@MOD");

	// A plain script comes first; without a key the enciphered one is never opened.
	files.m_opened.clear();
	// The same files without a key: the result is null and the only attempt is the plain name, now
	// under "GAME".
	EXPECT_EQ(ReadWeaponDataFile(&files, "scripts/weapon_ciphered", nullptr), nullptr);
	EXPECT_EQ(files.m_opened, std::vector<std::string>{"scripts/weapon_ciphered.txt@GAME"});

	// The deciphered text is parsed with no path id: a file it includes is looked
	// for wherever the file system looks, not only under the key's "MOD".
	files.m_opened.clear();
	files.Add("scripts/weapon_included.ctx",
			  Encipher("#include \"weapon_common.txt\" WeaponData { clip_size 3 }", reinterpret_cast<const char*>(key)));
	// The included name has no directory in the script, yet it is opened under "scripts/", the
	// directory of the script that includes it.
	files.Add("scripts/weapon_common.txt", "WeaponData { weight 4 }");
	tree = ReadWeaponDataFile(&files, "scripts/weapon_included", key);
	ASSERT_NE(tree, nullptr);
	tree->deleteThis();
	// Nothing after the "@" means that no path id was passed on to the included file.
	EXPECT_EQ(files.m_opened.back(), "scripts/weapon_common.txt@");

	// A size beyond what a script can be is an unreadable file, not an allocation.
	for (unsigned int lie : {0xFFFFFFFFu, 0x80000000u, MAX_WEAPON_SCRIPT_BYTES + 1})
	{
		// Each value tests a different edge: 0xFFFFFFFF plus the terminator byte would wrap to 0,
		// 0x80000000 does not fit in an int, and the last is the first size over the limit. The
		// file itself is the one that was read successfully above, so only the reported size can
		// cause the refusal.
		files.m_sizeLie = lie;
		EXPECT_EQ(ReadWeaponDataFile(&files, "scripts/weapon_ciphered", key), nullptr) << lie;
	}
}
