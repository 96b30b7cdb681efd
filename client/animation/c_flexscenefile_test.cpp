// The client's flex controller registry and its expression files: names mapped
// once at load, files asked again until they open, refused ones remembered.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "client/animation/c_animation_test_util.h"
#include "client/animation/c_flexscenefile.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/ifilesystem.h"
#include "platform/testing/qv_testing.h"
#include "shared/animation/flexsettings_test_util.h"

namespace
{
// Points the global filesystem at files held in memory, whose open counts show when the manager
// really loads and when it answers from its cache.
class ClientExpressionFiles : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_saved = filesystem;
		filesystem = &m_files;
		CFlexSettingsWriter phonemes;
		phonemes.controllers = {"jaw_drop", "Lip_Pucker"};
		phonemes.settings.push_back({"aa", 0, {{0, 0.5f}}, {}});
		// Phoneme index 0 has no setting and index 1 uses setting 0, which the first test reads
		// back.
		phonemes.phonemeKeys = {-1, 0};
		m_files.files["expressions/phonemes.vfe"] = phonemes.Write();
		std::vector<uint8_t> broken = phonemes.Write();
		broken[80] = 0xFF; // the settings table lies outside the file
		m_files.files["expressions/broken.vfe"] = broken;
	}
	void TearDown() override
	{
		m_manager.Shutdown();
		// The global must be put back, because m_files is destroyed with the fixture.
		filesystem = m_saved;
	}
	CMemoryFiles m_files;
	CFlexSceneFileManager m_manager;
	IFileSystem* m_saved = nullptr;
};

TEST_F(ClientExpressionFiles, FilesLoadOnceMapTheirNamesAndMissingOnesAreAskedAgain)
{
	// Init succeeds although two of its three files are missing.
	EXPECT_TRUE(m_manager.Init());
	EXPECT_EQ(m_manager.LoadedCount(), 1) << "only the plain phoneme class exists";
	CFlexSettingsImage* phonemes = m_manager.FindExpressionFile("PHONEMES");
	ASSERT_NE(phonemes, nullptr);
	EXPECT_EQ(m_files.opens["expressions/phonemes.vfe"], 1) << "the same file in capitals is the loaded one";
	// Compared by lookup, not with a fixed number: the registry outlives each test, so positions
	// depend on what was registered before.
	EXPECT_EQ(phonemes->ControllerMapping(0), FindOrAddGlobalFlexController("JAW_DROP"));
	EXPECT_STREQ(GlobalFlexControllerName(phonemes->ControllerMapping(1)), "Lip_Pucker");
	EXPECT_EQ(phonemes->GetExpressionSettingByIndex(1), 0);

	EXPECT_EQ(m_manager.FindExpressionFile("phonemes_weak"), nullptr);
	// Init made the first attempt and the call above the second.
	EXPECT_EQ(m_files.opens["expressions/phonemes_weak.vfe"], 2) << "a missing file is tried again";

	qv::LogCapture log;
	EXPECT_EQ(m_manager.FindExpressionFile("broken"), nullptr);
	EXPECT_EQ(m_manager.FindExpressionFile("broken"), nullptr);
	EXPECT_EQ(m_files.opens["expressions/broken.vfe"], 1) << "a refused file is remembered";
	// Two requests leave a single warning, because the second is answered from the remembered
	// entry.
	EXPECT_EQ(log.Warnings(), "expressions/broken.vfe: its settings table lies outside the file; not used\n");
}

TEST(GlobalFlexControllers, NamesAnyCaseAndWeightsOnlyBelow128)
{
	const int blink = FindOrAddGlobalFlexController("registry_blink");
	EXPECT_EQ(FindOrAddGlobalFlexController("REGISTRY_BLINK"), blink);
	// The weights are global too, so leftovers are cleared before adding.
	ClearGlobalFlexWeights();
	SetGlobalFlexWeight(blink, 0.25f);
	AddGlobalFlexWeight(blink, 0.5f);
	// 0.25 + 0.5 is exact in binary floating point, so plain equality works.
	EXPECT_EQ(GlobalFlexWeight(blink), 0.75f);
	// 200 could be a registry position, as names go up to 256, but weights stop at 128, so the
	// write is dropped.
	SetGlobalFlexWeight(200, 1.0f);
	EXPECT_EQ(GlobalFlexWeight(200), 0.0f) << "no weight slot past 127";
	EXPECT_EQ(GlobalFlexWeight(-1), 0.0f);
}
} // namespace
