// The office dialogue sample as a user runs it: qvhost with its input script at
// developer 2 tells, in order, the answers, the card given, its use on the coffee
// machine and the map output the second conversation fires.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/game_layer/qv_sample_test_util.h"
#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"

// Runs the real program as a child process and judges it only by its exit status and its text, so
// a change to the wording of a message can break this test.
TEST(OfficeDialogueSample, TalkTakeTheCardUseItAndTheThanksFiresTheMapsOutput)
{
	qv::ProgramResult r = qv::RunProgram(qv::BuiltProgram("qvhost"),
										 {"--game", qv::SourceDir() + "/game", "--map", "office_dialogue", "--ticks",
										  "600", "--input", "maps/office_dialogue.input", "--events", "+developer", "2"});
	ASSERT_EQ(r.status, 0) << r.err;
	const std::vector<std::string> expected = {
		"input : inventory.Add_QVItem(Mug:ui/mug:ui/mug_cursor)",
		"gui: text \"You picked up the Mug\" drawn",
		"event QV_NPCClicked dialogFile=OfficeManager.txt",
		"event QV_SpeakDialog speaker=Marge chorFile=marge_morning.vcd",
		"event QV_SpeakDialog speaker=Marge chorFile=marge_morning.vcd",
		"gui: text \"Morning. The coffee machine has eaten another card.\" drawn",
		"event QV_SpeakDialog speaker=Marge chorFile=marge_card.vcd",
		"gui: text \"Take the spare key card and open it up.\" drawn",
		"gui: image ui/spare_card drawn",
		"gui: text \"Off you go then.\" drawn",
		"event QV_SpeakDialog speaker=Marge chorFile=cancel",
		"gui: text \"You picked up the SpareCard\" drawn",
		"gui: image ui/spare_card_cursor drawn",
		"event QV_item_trigger myName=coffee_machine itemName=SpareCard",
		"event QV_BoolEvent eventName=CoffeeFixed",
		"event QV_NPCClicked dialogFile=OfficeManager.txt",
		"event QV_DialogEventOut eventID=CoffeeThanks",
		"output: (QV_DialogEventOut,coffee_thanks) -> (thanks,FireUser1)",
		"gui: text \"I will tell the boss.\" drawn",
		"gui: image ui/spare_card gone",
		"gui: text \"I will tell the boss.\" gone",
	};
	// The two streams are joined one after the other, not interleaved, so the order checked below
	// means something only between lines of the same stream.
	const std::string all = r.out + r.err;
	EXPECT_TRUE(SaysInOrder(all, expected));
	// Warnings are looked for in the error stream alone, "Failed" in both.
	EXPECT_EQ(r.err.find("Warning"), std::string::npos) << r.err;
	EXPECT_EQ(all.find("Failed"), std::string::npos) << "every event the window sends is heard";
}
