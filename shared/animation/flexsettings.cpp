// Reading flex-settings files.
#include "shared/animation/flexsettings.h"

#include <cstring>

#include "platform/brodel0/dbg.h"
#include "platform/engine/ifilesystem.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"

namespace
{
// Builds the value from little-endian bytes, so the position needs no alignment and the host's
// byte order does not matter. Each byte is widened to unsigned first, since shifting a large byte
// by 24 as a signed int could overflow. Four 0xFF bytes give -1.
int32_t ReadInt32(const uint8_t* p)
{
	return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
								static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// A NUL-terminated name wholly inside the bytes, starting at a checked position.
bool NameFits(const std::vector<uint8_t>& bytes, int64_t at)
{
	if (at < 0 || at >= static_cast<int64_t>(bytes.size()))
		return false;
	return memchr(bytes.data() + at, 0, bytes.size() - static_cast<size_t>(at)) != nullptr;
}

// count records of size bytes from at lie inside the bytes.
bool TableFits(const std::vector<uint8_t>& bytes, int64_t at, int64_t count, int64_t size)
{
	// The counts and positions come from 32-bit fields but are computed in 64 bits, so a huge
	// count cannot wrap round and appear to fit. An empty table may start right at the end of the
	// bytes.
	return count >= 0 && at >= 0 && at + count * size <= static_cast<int64_t>(bytes.size());
}

// Where the settings' field of a setting record lies.
const size_t kSettingName = 0, kSettingKind = 4, kSettingCount = 8, kSettingChosen = 16, kSettingEntries = 20;
} // namespace

// Does no bounds check: callers pass positions that Load has verified or that follow from a
// checked index.
int32_t CFlexSettingsImage::Int(size_t at) const { return ReadInt32(m_bytes.data() + at); }

float CFlexSettingsImage::Float(size_t at) const
{
	uint32_t bits = static_cast<uint32_t>(Int(at));
	float value;
	memcpy(&value, &bits, sizeof(value));
	return value;
}

// Checks the tables and names before any position is stored in the members, so the accessors can
// read without checking again. The order matters: a table must be known to fit before its records
// are read. On failure the result is null and error, which must not be null, holds the reason.
std::unique_ptr<CFlexSettingsImage> CFlexSettingsImage::Load(std::vector<uint8_t> bytes, std::string* error)
{
	auto fail = [error](const char* why)
	{
		*error = why;
		return nullptr;
	};
	if (bytes.size() < kHeaderBytes)
		return fail("shorter than its header");
	std::unique_ptr<CFlexSettingsImage> image(new CFlexSettingsImage);
	image->m_bytes = std::move(bytes);
	const std::vector<uint8_t>& b = image->m_bytes;
	const int64_t settingCount = image->Int(76), settingsAt = image->Int(80);
	const int64_t keyCount = image->Int(88), keysAt = image->Int(92);
	const int64_t nameCount = image->Int(96), namesAt = image->Int(100), mappingAt = image->Int(104);
	if (!TableFits(b, settingsAt, settingCount, kSettingBytes))
		return fail("its settings table lies outside the file");
	if (!TableFits(b, keysAt, keyCount, 4))
		return fail("its phoneme key table lies outside the file");
	if (!TableFits(b, namesAt, nameCount, 4) || !TableFits(b, mappingAt, nameCount, 4))
		return fail("its controller tables lie outside the file");
	for (int64_t i = 0; i < keyCount; ++i)
	{
		int32_t key = image->Int(static_cast<size_t>(keysAt + i * 4));
		// -1 is allowed and means a key without a setting; with 10 settings the valid keys are -1
		// to 9.
		if (key < -1 || key >= settingCount)
			return fail("a phoneme key names no setting");
	}
	for (int64_t i = 0; i < nameCount; ++i)
		if (!NameFits(b, image->Int(static_cast<size_t>(namesAt + i * 4))))
			return fail("a controller name lies outside the file");
	for (int64_t s = 0; s < settingCount; ++s)
	{
		// Offsets inside a setting record count from the record itself, while those in the header
		// count from the start of the file. A record at 200 with a name offset of 40 has its name
		// at 240.
		const int64_t record = settingsAt + s * kSettingBytes;
		if (!NameFits(b, record + image->Int(static_cast<size_t>(record) + kSettingName)))
			return fail("a setting's name lies outside the file");
		// The kind decides how large an entry is, so it must be read before the entries can be
		// measured. The chosen index and the targets of choices are not checked here;
		// ResolveFlexSetting checks them as it follows them.
		bool random = image->Int(static_cast<size_t>(record) + kSettingKind) == kRandomKind;
		const int64_t count = image->Int(static_cast<size_t>(record) + kSettingCount);
		const int64_t entries = record + image->Int(static_cast<size_t>(record) + kSettingEntries);
		if (!TableFits(b, entries, count, random ? kChoiceBytes : kWeightBytes))
			return fail("a setting's entries lie outside the file");
	}
	image->m_settingCount = static_cast<int>(settingCount);
	image->m_settingsAt = static_cast<size_t>(settingsAt);
	image->m_controllerCount = static_cast<int>(nameCount);
	image->m_controllerNamesAt = static_cast<size_t>(namesAt);
	image->m_controllerMappingAt = static_cast<size_t>(mappingAt);
	image->m_keyCount = static_cast<int>(keyCount);
	image->m_keysAt = static_cast<size_t>(keysAt);
	return image;
}

const char* CFlexSettingsImage::ControllerName(int index) const
{
	if (index < 0 || index >= m_controllerCount)
		return nullptr;
	return reinterpret_cast<const char*>(m_bytes.data() + Int(m_controllerNamesAt + static_cast<size_t>(index) * 4));
}

const char* CFlexSettingsImage::SettingName(int setting) const
{
	if (setting < 0 || setting >= m_settingCount)
		return nullptr;
	size_t record = SettingAt(setting);
	return reinterpret_cast<const char*>(m_bytes.data() + record + Int(record + kSettingName));
}

// Also false for a setting out of range, which lets PickRandomFlexSetting use it as its only
// check.
bool CFlexSettingsImage::IsRandom(int setting) const
{
	return setting >= 0 && setting < m_settingCount && Int(SettingAt(setting) + kSettingKind) == kRandomKind;
}

// The setting must already be in range.
size_t CFlexSettingsImage::EntriesAt(int setting) const
{
	size_t record = SettingAt(setting);
	return record + Int(record + kSettingEntries);
}

int FindFlexSetting(const CFlexSettingsImage& image, const char* name)
{
	// Case is ignored, and the first of several equal names wins. A null name finds nothing.
	for (int s = 0; s < image.m_settingCount && name; ++s)
		if (Q_strcasecmp(image.SettingName(s), name) == 0)
			return s;
	return -1;
}

void CFlexSettingsImage::Choice(int setting, int i, int* target, int* weight) const
{
	size_t at = EntriesAt(setting) + static_cast<size_t>(i) * kChoiceBytes;
	*target = Int(at);
	*weight = Int(at + 4) < 0 ? 0 : Int(at + 4);
}

// Picks in one pass without knowing the total weight: each choice replaces the current one with
// probability weight / sum so far. With weights 1 and 3, the first is taken at sum 1, then the
// second replaces it for rolls 0 to 2 out of 0 to 3, which is 3 times in 4. The result is written
// into the image's own bytes, where ResolveFlexSetting reads it until the next pick.
void PickRandomFlexSetting(const CFlexSettingsImage& image, int setting, IUniformRandomStream* random)
{
	if (!image.IsRandom(setting))
		return;
	int count = image.Int(image.SettingAt(setting) + kSettingCount);
	int64_t sum = 0;
	int chosen = 0;
	for (int i = 0; i < count; ++i)
	{
		int target, weight;
		image.Choice(setting, i, &target, &weight);
		sum += weight;
		// While all weights so far are 0 there is nothing to roll for, so the latest choice
		// stands. The first positive weight then always replaces it, as its roll is below its own
		// weight.
		if (sum == 0)
		{
			chosen = i;
			continue;
		}
		int high = sum - 1 > INT32_MAX ? INT32_MAX : static_cast<int>(sum - 1);
		// Without a random stream the roll is 0, so the last choice with a positive weight wins.
		if ((random ? random->RandomInt(0, high) : 0) < weight)
			chosen = i;
	}
	uint8_t* at = image.m_bytes.data() + image.SettingAt(setting) + kSettingChosen;
	for (int k = 0; k < 4; ++k)
		at[k] = static_cast<uint8_t>(static_cast<uint32_t>(chosen) >> (8 * k));
}

int ResolveFlexSetting(const CFlexSettingsImage& image, int setting)
{
	// A chain longer than the settings table has come round on itself (a damaged file): none.
	for (int steps = 0; steps <= image.m_settingCount; ++steps)
	{
		// Checks the starting setting as well as each target reached, so a target outside the
		// table gives -1, unlike a target of exactly -1.
		if (setting < 0 || setting >= image.m_settingCount)
			return -1;
		if (!image.IsRandom(setting))
			return setting;
		// A choice out of range or naming none ends the way at the random setting itself.
		int chosen = image.Int(image.SettingAt(setting) + kSettingChosen);
		if (chosen < 0 || chosen >= image.Int(image.SettingAt(setting) + kSettingCount))
			return setting;
		int next, weight;
		image.Choice(setting, chosen, &next, &weight);
		if (next == -1)
			return setting;
		setting = next;
	}
	return -1;
}

// Returns the number of weights, which can be 0, or -1 for none. The weights belong to the setting
// in reached, not to the one passed in, so Weight must be called with that one.
int GetFlexSettingWeights(int setting, const CFlexSettingsImage& image, int* reached)
{
	*reached = ResolveFlexSetting(image, setting);
	// A way that ended at a random setting has no weights.
	return *reached < 0 || image.IsRandom(*reached) ? -1 : image.Int(image.SettingAt(*reached) + kSettingCount);
}

void CFlexSettingsImage::Weight(int setting, int i, int* controller, float* value) const
{
	size_t at = EntriesAt(setting) + static_cast<size_t>(i) * kWeightBytes;
	*controller = Int(at);
	*value = Float(at + 4);
}

// -1 stands both for a phoneme outside the table and for a key without a setting.
int CFlexSettingsImage::GetExpressionSettingByIndex(int phoneme) const
{
	if (phoneme < 0 || phoneme >= m_keyCount)
		return -1;
	return Int(m_keysAt + static_cast<size_t>(phoneme) * 4);
}

int CFlexSettingsImage::ControllerMapping(int index) const
{
	return index >= 0 && index < m_controllerCount ? Int(m_controllerMappingAt + static_cast<size_t>(index) * 4) : -1;
}

// The mapping lives in the loaded bytes, so until it is set ControllerMapping returns what the
// file held. The bytes are written lowest first, to match ReadInt32.
void CFlexSettingsImage::SetControllerMapping(int index, int value)
{
	if (index < 0 || index >= m_controllerCount)
		return;
	uint8_t* at = m_bytes.data() + m_controllerMappingAt + static_cast<size_t>(index) * 4;
	for (int k = 0; k < 4; ++k)
		at[k] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * k));
}

// The opened flag separates the two null results: false when no file could be opened, true when
// the file was read but refused by Load.
std::unique_ptr<CFlexSettingsImage> LoadFlexSettingsFile(IFileSystem* fileSystem, const char* name, bool* opened)
{
	*opened = false;
	if (!fileSystem || !name)
		return nullptr;
	char path[512];
	Q_snprintf(path, sizeof(path), "expressions/%s.vfe", name);
	FileRef handle = fileSystem->Open(path, "rb");
	if (!handle)
		return nullptr;
	*opened = true;
	std::vector<uint8_t> bytes(fileSystem->Size(handle));
	int got = bytes.empty() ? 0 : fileSystem->Read(bytes.data(), static_cast<int>(bytes.size()), handle);
	fileSystem->Close(handle);
	// Cut to what was really read, so that Load checks against real data. A failed read leaves no
	// bytes and is refused as shorter than the header.
	bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
	std::string error;
	std::unique_ptr<CFlexSettingsImage> image = CFlexSettingsImage::Load(std::move(bytes), &error);
	if (!image)
		Warning("%s: %s; not used\n", path, error.c_str());
	return image;
}
