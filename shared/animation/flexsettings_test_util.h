/*
 * Turns plain lists of controllers, settings and phoneme keys into the bytes of one file. A caller
 * fills the lists and then calls Write, which reserves the header, appends the tables behind it
 * and patches each offset in once it is known. Settings and controllers are referred to by their
 * position in the lists, so the order of filling is part of the content. Indices are written as
 * given, without checks, which lets a test build files that the reader must refuse.
 */
#pragma once
// Writes flex-settings files ("expressions/NAME.vfe") for tests, fuzz seeds and
// benchmarks; the game only reads them.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "shared/animation/flexsettings.h"

// Builds flex-settings files for tests, fuzz seeds and benchmarks.
class CFlexSettingsWriter
{
public:
	// The kind decides which list is written: choices for kRandomKind, weights for any other kind.
	// The other list is ignored.
	struct Setting
	{
		std::string name;
		int kind = 0;
		std::vector<std::pair<int, float>> weights; // controller index, value
		std::vector<std::pair<int, int>> choices;   // setting index, weight
	};
	std::vector<std::string> controllers;
	std::vector<Setting> settings;
	std::vector<int> phonemeKeys;

	std::vector<uint8_t> Write() const;
	// Byte offsets of the fields a damaged-file table overwrites.
	static constexpr size_t kSettingCountAt = 76, kSettingsAt = 80, kControllerCountAt = 96, kControllerNamesAt = 100;
};

// After the header come the setting records, then each setting's entries and name, the phoneme
// keys, the controller name offsets, the mapping table and last the controller names. Nothing is
// padded, so what follows a name can start at an odd offset.
inline std::vector<uint8_t> CFlexSettingsWriter::Write() const
{
	std::vector<uint8_t> out(CFlexSettingsImage::kHeaderBytes, 0);
	// Takes an offset and not a pointer, because each append may move the vector's storage.
	auto put = [&out](size_t at, uint32_t v)
	{
		for (int k = 0; k < 4; ++k)
			out[at + k] = static_cast<uint8_t>(v >> (8 * k));
	};
	// New bytes are zero, so fields that are never put, such as the mapping table, read as 0.
	auto append = [&out](size_t bytes)
	{
		size_t at = out.size();
		out.resize(at + bytes, 0);
		return at;
	};
	auto appendName = [&out](const std::string& text)
	{
		size_t at = out.size();
		out.insert(out.end(), text.begin(), text.end());
		out.push_back(0);
		return at;
	};
	// All records are reserved before any entries, because the reader finds record s by stepping
	// kSettingBytes from the table's start.
	const size_t settingsAt = append(settings.size() * CFlexSettingsImage::kSettingBytes);
	put(kSettingCountAt, static_cast<uint32_t>(settings.size()));
	put(kSettingsAt, static_cast<uint32_t>(settingsAt));
	for (size_t s = 0; s < settings.size(); ++s)
	{
		const Setting& setting = settings[s];
		const size_t record = settingsAt + s * CFlexSettingsImage::kSettingBytes;
		bool random = setting.kind == CFlexSettingsImage::kRandomKind;
		size_t count = random ? setting.choices.size() : setting.weights.size();
		size_t entries = append(count * (random ? CFlexSettingsImage::kChoiceBytes : CFlexSettingsImage::kWeightBytes));
		for (size_t i = 0; i < count; ++i)
		{
			if (random)
			{
				put(entries + i * 8, static_cast<uint32_t>(setting.choices[i].first));
				put(entries + i * 8 + 4, static_cast<uint32_t>(setting.choices[i].second));
			}
			else
			{
				uint32_t bits;
				// Copies the float's bits; converting the value to an integer would turn 0.5 into
				// 0.
				memcpy(&bits, &setting.weights[i].second, sizeof(bits));
				put(entries + i * 12, static_cast<uint32_t>(setting.weights[i].first));
				put(entries + i * 12 + 4, bits);
			}
		}
		size_t name = appendName(setting.name);
		// Name and entry offsets count from the record, unlike the header's, which count from the
		// file's start. With seven settings the first record is at 108 and its entries at 276, so
		// 168 is stored for them.
		put(record + 0, static_cast<uint32_t>(name - record));
		put(record + 4, static_cast<uint32_t>(setting.kind));
		put(record + 8, static_cast<uint32_t>(count));
		put(record + 20, static_cast<uint32_t>(entries - record));
	}
	const size_t keysAt = append(phonemeKeys.size() * 4);
	put(88, static_cast<uint32_t>(phonemeKeys.size()));
	put(92, static_cast<uint32_t>(keysAt));
	for (size_t i = 0; i < phonemeKeys.size(); ++i)
		put(keysAt + i * 4, static_cast<uint32_t>(phonemeKeys[i]));
	const size_t namesAt = append(controllers.size() * 4);
	const size_t mappingAt = append(controllers.size() * 4);
	put(kControllerCountAt, static_cast<uint32_t>(controllers.size()));
	put(kControllerNamesAt, static_cast<uint32_t>(namesAt));
	put(104, static_cast<uint32_t>(mappingAt));
	for (size_t i = 0; i < controllers.size(); ++i)
	{
		size_t name = appendName(controllers[i]);
		// Controller names are found from the start of the file, not from their table.
		put(namesAt + i * 4, static_cast<uint32_t>(name));
	}
	return out;
}
