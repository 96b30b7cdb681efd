// Flex-settings files: what the reader makes of good files, and a table of
// damaged ones it must refuse without reading outside them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/random.h"
#include "shared/animation/flexsettings_test_util.h"

namespace
{
// Hands out the numbers it is given, in turn.
class CScriptedRandom final : public IUniformRandomStream
{
public:
	// The numbers come from m_values alone, so a seed has nothing to change.
	void SetSeed(int) override {}
	float RandomFloat(float low, float) override { return low; }
	// Replays m_values in turn and starts over when they run out, each clamped into the range
	// asked for. With no values it returns low, which is enough for a case whose result does not
	// depend on the draw.
	int RandomInt(int low, int high) override
	{
		int value = m_values.empty() ? low : m_values[m_next++ % m_values.size()];
		return value < low ? low : (value > high ? high : value);
	}
	std::vector<int> m_values;
	size_t m_next = 0;
};

// Choices and phoneme keys name settings by their position here, so inserting or reordering a
// setting changes what the tests expect: Open is 0, grin 1, either 2, zeros 3, self 4, negative 5
// and nowhere 6. Open also names controller 7, past the two names in the table, which the image
// must still accept.
CFlexSettingsWriter Sample()
{
	CFlexSettingsWriter file;
	file.controllers = {"jaw_drop", "smile"};
	file.settings.push_back({"Open", 0, {{0, 0.5f}, {7, 1.0f}}, {}});
	file.settings.push_back({"grin", 0, {{1, 0.25f}}, {}});
	file.settings.push_back({"either", 1, {}, {{0, 1}, {1, 3}}});
	file.settings.push_back({"zeros", 1, {}, {{0, 0}, {1, 0}}});
	// This setting is itself index 4, so its one choice leads straight back to it.
	file.settings.push_back({"self", 1, {}, {{4, 1}}});
	file.settings.push_back({"negative", 1, {}, {{0, -4}, {1, 1}}});
	file.settings.push_back({"nowhere", 1, {}, {{-1, 1}}});
	file.phonemeKeys = {0, -1, 1};
	return file;
}

// The bytes are copied into the image, so one good file can be loaded again and again. A caller
// that does not care about the reason may leave error out.
std::unique_ptr<CFlexSettingsImage> Load(const std::vector<uint8_t>& bytes, std::string* error = nullptr)
{
	std::string ignored;
	return CFlexSettingsImage::Load(bytes, error ? error : &ignored);
}

// Overwrites four bytes in place, lowest byte first, so at + 3 must lie inside the vector. Going
// through uint32_t makes the shifts well defined for negative values: -1 becomes four bytes of
// 0xFF.
void Put(std::vector<uint8_t>& bytes, size_t at, int32_t value)
{
	for (int k = 0; k < 4; ++k)
		bytes[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * k));
}

TEST(FlexSettings, SettingsWeightsAndRandomChoices)
{
	auto image = Load(Sample().Write());
	ASSERT_NE(image, nullptr);
	EXPECT_EQ(image->ControllerCount(), 2);
	EXPECT_STREQ(image->ControllerName(1), "smile");
	EXPECT_EQ(image->ControllerName(2), nullptr);
	EXPECT_EQ(FindFlexSetting(*image, "open"), 0) << "names match without regard to case";
	EXPECT_EQ(FindFlexSetting(*image, "frown"), -1);
	int reached = -1;
	ASSERT_EQ(GetFlexSettingWeights(0, *image, &reached), 2);
	int controller;
	float value;
	image->Weight(reached, 1, &controller, &value);
	EXPECT_EQ(controller, 7) << "an index outside the name table is the caller's to skip";
	EXPECT_FLOAT_EQ(value, 1.0f);

	CScriptedRandom random;
	// Here reached is the index the way should end at, -1 for a loop, or -2 for the random setting
	// itself, since its own index is not written out in the table.
	struct Case
	{
		const char* setting;
		std::vector<int> draws;
		int reached;
	} cases[] = {
		{"either", {0, 0}, 1},   // sum 1 then 4: draw 0 < 3 picks the second
		{"either", {0, 3}, 0},   // draw 3 is not below 3: the first stays
		{"zeros", {}, 1},        // all weights 0: the last choice
		{"negative", {0, 0}, 1}, // -4 counts as 0
		{"self", {0}, -1},       // a chain that comes round on itself ends
		{"nowhere", {0}, -2},    // a choice of -1 ends the way at the setting itself, without weights
	};
	for (const Case& c : cases)
	{
		// One stream serves all cases, so its position must go back to 0 or a case would begin in
		// the middle of its draws.
		random.m_values = c.draws;
		random.m_next = 0;
		int setting = FindFlexSetting(*image, c.setting);
		// The pick must come first: it stores the chosen index in the image, and both calls below
		// follow that stored index instead of drawing again.
		PickRandomFlexSetting(*image, setting, &random);
		EXPECT_EQ(ResolveFlexSetting(*image, setting), c.reached == -2 ? setting : c.reached) << c.setting;
		EXPECT_EQ(GetFlexSettingWeights(setting, *image, &reached) >= 0, c.reached >= 0) << c.setting;
	}
}

TEST(FlexSettings, DamagedFilesAreRefused)
{
	const std::vector<uint8_t> good = Sample().Write();
	// One byte is enough to read this offset: the writer puts the settings table right after the
	// 108-byte header, and 108 fits in a byte.
	const size_t settings = static_cast<size_t>(good[CFlexSettingsWriter::kSettingsAt]);
	// A case with a nonzero truncate cuts the file to that size and ignores at and value;
	// otherwise four bytes at at are overwritten. Cutting 3 bytes from the end takes the last two
	// letters and the terminator of "smile", the last thing written. The settings + n rows hit the
	// first record, whose name and entry offsets count from the record itself, so negative ones
	// point in front of the file.
	struct Case
	{
		const char* what;
		size_t at;
		int32_t value;
		size_t truncate;
		const char* error;
	} cases[] = {
		{"truncated header", 0, 0, 100, "shorter than its header"},
		{"truncated names", 0, 0, good.size() - 3, "a controller name lies outside the file"},
		{"too many settings", CFlexSettingsWriter::kSettingCountAt, 0x7FFFFFFF, 0,
		 "its settings table lies outside the file"},
		{"negative settings", CFlexSettingsWriter::kSettingCountAt, -1, 0, "its settings table lies outside the file"},
		{"settings past the end", CFlexSettingsWriter::kSettingsAt, 1 << 30, 0,
		 "its settings table lies outside the file"},
		{"too many names", CFlexSettingsWriter::kControllerCountAt, 1 << 28, 0,
		 "its controller tables lie outside the file"},
		{"names past the end", CFlexSettingsWriter::kControllerNamesAt, -8, 0,
		 "its controller tables lie outside the file"},
		{"phoneme key table", 88, 1 << 29, 0, "its phoneme key table lies outside the file"},
		{"setting name", settings + 0, 1 << 20, 0, "a setting's name lies outside the file"},
		{"setting name before the file", settings + 0, -(1 << 20), 0, "a setting's name lies outside the file"},
		{"entry count", settings + 8, 1 << 26, 0, "a setting's entries lie outside the file"},
		{"entries", settings + 20, -4096, 0, "a setting's entries lie outside the file"},
	};
	for (const Case& c : cases)
	{
		std::vector<uint8_t> bytes = good;
		if (c.truncate)
			bytes.resize(c.truncate);
		else
			Put(bytes, c.at, c.value);
		std::string error;
		EXPECT_EQ(Load(bytes, &error), nullptr) << c.what;
		// Comparing the exact reason shows that the intended check refused the file, not another
		// one that happened to fail earlier.
		EXPECT_EQ(error, c.error) << c.what;
	}
	// A phoneme key naming a setting the file lacks.
	CFlexSettingsWriter keys = Sample();
	// The sample has settings 0 to 6, so 99 is out of range while the key table itself lies inside
	// the file.
	keys.phonemeKeys = {0, 99};
	std::string error;
	EXPECT_EQ(Load(keys.Write(), &error), nullptr);
	EXPECT_EQ(error, "a phoneme key names no setting");
	// The undamaged bytes still load, so the refusals above come from the damage and not from the
	// sample.
	EXPECT_NE(Load(good), nullptr);
}
TEST(FlexSettings, PhonemeKeysAndTheLoadersControllerMapping)
{
	auto image = Load(Sample().Write());
	ASSERT_NE(image, nullptr);
	EXPECT_EQ(image->GetExpressionSettingByIndex(0), 0);
	EXPECT_EQ(image->GetExpressionSettingByIndex(1), -1) << "a key of -1: no setting";
	EXPECT_EQ(image->GetExpressionSettingByIndex(2), 1);
	EXPECT_EQ(image->GetExpressionSettingByIndex(3), -1) << "past the table";
	EXPECT_EQ(image->GetExpressionSettingByIndex(-1), -1);
	// The writer leaves the mapping table zeroed, so 17 can only come from this call.
	image->SetControllerMapping(1, 17);
	EXPECT_EQ(image->ControllerMapping(1), 17);
	image->SetControllerMapping(2, 5); // outside the table: nothing written
	EXPECT_EQ(image->ControllerMapping(2), -1);
}
} // namespace
