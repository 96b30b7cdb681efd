#include "client/game_layer/qv_emailstory.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{
// The four mails, as the window's reset adds them.
void AddStory(QVEmailStory& story)
{
	for (int mail = 0; mail < QVEmailStory::kMailCount; ++mail)
		story.AddEmail(QVEmailStory::StoryLine(mail), QVEmailStory::StoryBody(mail));
}
} // namespace

TEST(QVEmailStoryTest, TwoUnreadRowsAtStartAndEachRevealOnce)
{
	QVEmailStory story;
	EXPECT_TRUE(story.Rows().empty());
	AddStory(story);
	ASSERT_EQ(story.Rows(), (std::vector<int>{0, 1}));
	EXPECT_EQ(story.RowText(0), "%rVusk              Hows it going?%0");
	EXPECT_EQ(story.RowText(1), "%rOrvo               Make Money Fast!%0");
	EXPECT_EQ(story.RowText(2), "");

	// The program before the encrypted mail: the third row is mail 3.
	EXPECT_TRUE(story.RevealDecryptProgram());
	EXPECT_FALSE(story.RevealDecryptProgram());
	ASSERT_EQ(story.Rows(), (std::vector<int>{0, 1, 3}));
	EXPECT_EQ(story.MailAtRow(2), 3);
	EXPECT_TRUE(story.RevealEncryptedEmail());
	EXPECT_FALSE(story.RevealEncryptedEmail());
	EXPECT_EQ(story.Rows(), (std::vector<int>{0, 1, 2, 3}));
	EXPECT_EQ(story.MailAtRow(4), -1);
	EXPECT_EQ(story.MailAtRow(-1), -1);

	EXPECT_TRUE(story.MarkRead(0));
	EXPECT_EQ(story.RowText(0), "%wVusk              Hows it going?%0");
	EXPECT_FALSE(story.MarkRead(0)) << "a read mail stays read";
	EXPECT_FALSE(story.MarkRead(7));
	EXPECT_FALSE(story.MarkRead(-1));
}

TEST(QVEmailStoryTest, TheCheckIsReportedOncePerReset)
{
	QVEmailStory story;
	AddStory(story);
	EXPECT_TRUE(story.TakeCheckReport());
	EXPECT_FALSE(story.TakeCheckReport());
	story.RevealEncryptedEmail();
	story.Reset();
	EXPECT_TRUE(story.Rows().empty()) << "the mails are added again after a reset";
	AddStory(story);
	EXPECT_EQ(story.Rows().size(), 2u) << "the reveals start over too";
	EXPECT_TRUE(story.TakeCheckReport());
}

TEST(QVEmailStoryTest, TheDecryptionTakesFiveSecondsAndTheMailReadsPlainAndUnread)
{
	QVEmailStory story;
	AddStory(story);
	ASSERT_TRUE(story.MarkRead(2));
	EXPECT_EQ(story.Body(2).rfind("ENCRYPTED: Q7#", 0), 0u);

	story.StartDecrypting(100.0f);
	EXPECT_TRUE(story.IsDecrypting());
	for (const auto& step : {std::pair<float, float>{101.0f, 0.2f}, {104.0f, 0.8f}, {105.0f, 1.0f}, {105.1f, 1.02f}})
		EXPECT_NEAR(story.DecryptProgress(step.first), step.second, 1e-4) << step.first;
	story.Decrypt();
	EXPECT_FALSE(story.IsDecrypting());
	EXPECT_TRUE(story.IsDecrypted());
	EXPECT_FALSE(story.IsRead(2)) << "the plain text is new to the player";
	EXPECT_EQ(story.Body(2).rfind("ENCRYPTED: I received your file", 0), 0u);

	story.Reset();
	AddStory(story);
	EXPECT_FALSE(story.IsDecrypted()) << "a level starts the story over";
	EXPECT_EQ(story.Body(2).rfind("ENCRYPTED: Q7#", 0), 0u);
}
