// A weapon script's text read into a record, once as a plain script and once
// as an enciphered one under a test key: every text field stays terminated
// within its fixed size, and a record says whether a script filled it. The
// script's "TextureData" icons are read as the weapon HUD reads them.
#include <cstring>
#include <string>
#include <vector>

#include "brodel1/keyvalues/kv_test_util.h"
#include "client/hud/hud.h"
#include "fuzz/fuzz_support.h"
#include "platform/engine/convar_registry.h"
#include "shared/gameplay/weapon_parse_test_util.h"

IConVarRegistry* cvar = nullptr;

namespace
{
template <size_t N> bool Terminated(const char (&field)[N]) { return std::memchr(field, '\0', N) != nullptr; }

void CheckRecord(const FileWeaponInfo_t& record, const char* name)
{
	QV_FUZZ_CHECK(record.m_bParsed);
	QV_FUZZ_CHECK(std::strcmp(record.m_szClassName, name) == 0);
	QV_FUZZ_CHECK(Terminated(record.m_szPrintName) && Terminated(record.m_szViewModel) &&
				  Terminated(record.m_szWorldModel));
	QV_FUZZ_CHECK(Terminated(record.m_szAnimPrefix) && Terminated(record.m_szAmmo1) && Terminated(record.m_szAmmo2));
	for (int i = 0; i < NUM_SHOOT_SOUND_TYPES; ++i)
		QV_FUZZ_CHECK(Terminated(record.m_aShootSounds[i]));
	QV_FUZZ_CHECK(!record.m_bHudLoaded);
	for (const void* icon : record.m_pIcons)
		QV_FUZZ_CHECK(icon == nullptr);
	QV_FUZZ_CHECK(record.m_szAmmo1[0] || record.m_iAmmoType == -1);
	QV_FUZZ_CHECK(record.m_szAmmo2[0] || record.m_iAmmo2Type == -1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	const std::string text = qvfuzz::Text(data, size);
	FileWeaponInfo_t record;
	if (ReadWeaponDataFromText("weapon_fuzz", text.c_str(), &record))
		CheckRecord(record, "weapon_fuzz");
	else
		QV_FUZZ_CHECK(!record.m_bParsed && record.m_iAmmoType == -1 && record.m_iAmmo2Type == -1);

	// The weapon's HUD icons from the same script.
	std::vector<CHudTexture> icons;
	ParseHudTextures(icons, text.c_str(), static_cast<int>(text.size()));
	for (const CHudTexture& icon : icons)
	{
		QV_FUZZ_CHECK(std::memchr(icon.szShortName, 0, sizeof(icon.szShortName)) != nullptr);
		QV_FUZZ_CHECK(std::memchr(icon.szTextureFile, 0, sizeof(icon.szTextureFile)) != nullptr);
	}

	// The same bytes as an enciphered script: deciphered, they are whatever they are.
	CMemoryFileSystem files;
	files.Add("scripts/weapon_fuzzctx.ctx", std::string(reinterpret_cast<const char*>(data), size));
	const unsigned char key[] = "fuzzkey1";
	if (KeyValues* tree = ReadWeaponDataFile(&files, "scripts/weapon_fuzzctx", key))
	{
		FileWeaponInfo_t enciphered;
		enciphered.Parse(tree, "weapon_fuzzctx");
		CheckRecord(enciphered, "weapon_fuzzctx");
		tree->deleteThis();
	}
	return 0;
}
