#pragma once
// Reads a weapon script held in memory, for tests: the game reads its scripts
// from files.
#include "brodel1/keyvalues/keyvalues.h"
#include "shared/gameplay/weapon_parse.h"

// The script's text into a record (no file system: the text may not pull in
// other files); false when it is not key-value text.
inline bool ReadWeaponDataFromText(const char* weaponName, const char* text, FileWeaponInfo_t* record)
{
	KeyValues* tree = new KeyValues("WeaponDatafile");
	const bool read = tree->LoadFromBuffer(weaponName, text ? text : "", nullptr);
	if (read)
		record->Parse(tree, weaponName);
	tree->deleteThis();
	return read;
}

// The tests' own weapon scripts (the test gun's, and one naming an ammunition the game lacks),
// under the source tree: a folder the tests add to the host's "GAME" search path.
constexpr const char* kTestWeaponScriptRoot = "shared/gameplay/testdata";
