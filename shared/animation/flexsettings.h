#pragma once
// Flex-settings files ("expressions/NAME.vfe"): named facial settings, each a
// list of (controller, weight) pairs or a weighted random choice among other
// settings. A file's bytes are checked once, every table, record, name and
// entry, before anything reads them; the readers then never leave the image.
// Fields are read one by one (32-bit little-endian), never cast to structures.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IUniformRandomStream;
class IFileSystem;

class CFlexSettingsImage
{
public:
	enum : int
	{
		kHeaderBytes = 108,
		kSettingBytes = 24,
		kWeightBytes = 12,
		kChoiceBytes = 8,
		kRandomKind = 1,
	};

	// The image of a file's bytes, or null with the reason in *error when any
	// count or offset would lead outside them.
	static std::unique_ptr<CFlexSettingsImage> Load(std::vector<uint8_t> bytes, std::string* error);

	int ControllerCount() const { return m_controllerCount; }
	// Null for an index outside the controller-name table.
	const char* ControllerName(int index) const;
	int SettingCount() const { return m_settingCount; }
	const char* SettingName(int setting) const;
	bool IsRandom(int setting) const;

	// The free operations below read a setting's record through the image.
	friend int FindFlexSetting(const CFlexSettingsImage& image, const char* name);
	friend void PickRandomFlexSetting(const CFlexSettingsImage& image, int setting, IUniformRandomStream* random);
	friend int ResolveFlexSetting(const CFlexSettingsImage& image, int setting);
	friend int GetFlexSettingWeights(int setting, const CFlexSettingsImage& image, int* reached);
	// Weight record i of a plain setting: the file's controller index and the value.
	void Weight(int setting, int i, int* controller, float* value) const;
	// The setting the phoneme key table gives for a phoneme code; -1 outside the table or for none.
	int GetExpressionSettingByIndex(int phoneme) const;
	// The index a library gave a file controller when it loaded the image (kept in
	// the image's mapping table); -1 outside the table.
	int ControllerMapping(int index) const;
	void SetControllerMapping(int index, int value);

private:
	CFlexSettingsImage() = default;
	int32_t Int(size_t at) const;
	float Float(size_t at) const;
	size_t SettingAt(int setting) const { return m_settingsAt + static_cast<size_t>(setting) * kSettingBytes; }
	size_t EntriesAt(int setting) const;
	// The choice's setting, or -1; its weight (negative counts as 0).
	void Choice(int setting, int i, int* target, int* weight) const;

	mutable std::vector<uint8_t> m_bytes; // a random setting's chosen index is written here
	int m_settingCount = 0;
	size_t m_settingsAt = 0;
	int m_controllerCount = 0;
	size_t m_controllerNamesAt = 0;
	size_t m_controllerMappingAt = 0;
	int m_keyCount = 0;
	size_t m_keysAt = 0;
};

// A setting record is named by its index in its image (-1 for none): the image is read field by
// field, never through a record's address.
// A file may place a record at any byte, where a read through its address is unaligned; an index is checked.
// The first setting of that name, ignoring case; -1 when none.
int FindFlexSetting(const CFlexSettingsImage& image, const char* name);
// Draws the choice of a random setting from the engine's random stream and keeps it in the image.
void PickRandomFlexSetting(const CFlexSettingsImage& image, int setting, IUniformRandomStream* random);
// The setting reached through the chosen choices of random settings: the random setting itself
// where its choice is out of range or names none; -1 for no setting (or a chain that loops).
int ResolveFlexSetting(const CFlexSettingsImage& image, int setting);
// The weight records of the setting reached from this one: their count, -1 when
// none; *reached names the setting they belong to.
int GetFlexSettingWeights(int setting, const CFlexSettingsImage& image, int* reached);

// Reads "expressions/NAME.vfe" through the file system. Null when it cannot be
// opened (*opened false: a later request may try again) or when its tables are
// refused (with a warning naming the file).
std::unique_ptr<CFlexSettingsImage> LoadFlexSettingsFile(IFileSystem* fileSystem, const char* name, bool* opened);
