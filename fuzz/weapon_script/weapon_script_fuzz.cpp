// A weapon script's text read into a record: every text field stays terminated
// within its fixed size, and a script that reads gives a record that says so.
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "shared/gameplay/weapon_parse.h"

namespace
{
template <size_t N> bool Terminated(const char (&field)[N]) { return std::memchr(field, '\0', N) != nullptr; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	const std::string text = qvfuzz::Text(data, size);
	FileWeaponInfo_t record;
	if (!ReadWeaponDataFromText("weapon_fuzz", text.c_str(), &record))
	{
		QV_FUZZ_CHECK(!record.bParsedScript);
		return 0;
	}
	QV_FUZZ_CHECK(record.bParsedScript);
	QV_FUZZ_CHECK(std::strcmp(record.szClassName, "weapon_fuzz") == 0);
	QV_FUZZ_CHECK(Terminated(record.szPrintName) && Terminated(record.szViewModel) && Terminated(record.szWorldModel));
	QV_FUZZ_CHECK(Terminated(record.szAnimationPrefix) && Terminated(record.szAmmo1) && Terminated(record.szAmmo2));
	for (int i = 0; i < NUM_SHOOT_SOUND_TYPES; ++i)
		QV_FUZZ_CHECK(Terminated(record.aShootSounds[i]));
	QV_FUZZ_CHECK(record.iconActive == nullptr && record.iconZoomedAutoaim == nullptr);
	return 0;
}
