// The office UI sample as a user runs it: qvhost with its input script and the
// game events shown tells, in order, the hide, the show, the freeze, the messages
// and their expiry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/game_layer/qv_sample_test_util.h"
#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"

TEST(OfficeUiSample, TheHostShowsHideShowFreezeMessagesAndExpiry)
{
	qv::ProgramResult r = qv::RunProgram(qv::BuiltProgram("qvhost"),
										 {"--game", qv::SourceDir() + "/game", "--map", "office_ui", "--ticks", "400",
										  "--input", "maps/office_ui.input", "--events", "+developer", "2"});
	ASSERT_EQ(r.status, 0) << r.err;
	const std::vector<std::string> expected = {
		"gui: panel ClientRoot/CBaseViewport/qv_uicontroller shown",
		"gui: image UI/pointer drawn",
		"gui: text \"Welcome to the office. Mind the copier.\" drawn",
		"event QV_HideHUD",
		"gui: image UI/pointer gone",
		"gui: text \"Welcome to the office. Mind the copier.\" gone",
		"event QV_ShowHUD",
		"gui: image UI/pointer drawn",
		"gui: text \"The copier is jammed again.\" drawn",
		"event QV_PlayerFreezeState",
		"event QV_ResetInputState",
		"gui: text \"The copier is jammed again.\" gone",
		"gui: text \"This is some really long test text. I can break lines, and do a few colors like this Pretty "
		"nice huh?\" drawn",
	};
	const std::string all = r.out + r.err;
	EXPECT_TRUE(SaysInOrder(all, expected));
	EXPECT_EQ(r.err.find("Warning"), std::string::npos) << r.err;
}
