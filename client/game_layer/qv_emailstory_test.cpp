#include "client/game_layer/qv_emailstory.h"

#include <gtest/gtest.h>

namespace
{
int Select(QVEmailStory& story, int row, float now)
{
	bool changed;
	return story.SelectRow(row, now, changed);
}
} // namespace

TEST(QVEmailStoryTest, TwoUnreadRowsAtStartAndEachRevealOnce)
{
	QVEmailStory story;
	ASSERT_EQ(story.Rows(), (std::vector<int>{0, 1}));
	EXPECT_EQ(story.RowText(0), "%rVusk              Hows it going?%0");
	EXPECT_EQ(story.RowText(1), "%rOrvo               Make Money Fast!%0");
	EXPECT_EQ(story.RowText(2), "");

	// The program before the encrypted mail: the third row is mail 3, and selecting it acts on mail 3.
	EXPECT_TRUE(story.RevealDecryptProgram());
	EXPECT_FALSE(story.RevealDecryptProgram());
	ASSERT_EQ(story.Rows(), (std::vector<int>{0, 1, 3}));
	EXPECT_EQ(Select(story, 2, 10.0f), QVEmailStory::kReportNone);
	EXPECT_TRUE(story.IsRead(3));
	EXPECT_TRUE(story.IsDecrypting());
	EXPECT_TRUE(story.RevealEncryptedEmail());
	EXPECT_FALSE(story.RevealEncryptedEmail());
	EXPECT_EQ(story.Rows(), (std::vector<int>{0, 1, 2, 3}));

	bool changed;
	EXPECT_EQ(story.SelectRow(0, 0.0f, changed), QVEmailStory::kReportNone);
	EXPECT_TRUE(changed);
	EXPECT_EQ(story.RowText(0), "%wVusk              Hows it going?%0");
	story.SelectRow(0, 0.0f, changed);
	EXPECT_FALSE(changed) << "a read mail stays read";
	EXPECT_EQ(story.SelectRow(7, 0.0f, changed), QVEmailStory::kReportNone);
	EXPECT_EQ(story.SelectRow(-1, 0.0f, changed), QVEmailStory::kReportNone);
}

TEST(QVEmailStoryTest, TheCheckIsReportedOncePerReset)
{
	QVEmailStory story;
	story.RevealEncryptedEmail();
	const int report[] = {Select(story, 2, 0.0f), Select(story, 2, 1.0f), Select(story, 2, 2.0f)};
	EXPECT_EQ(report[0], QVEmailStory::kReportCheckEmail);
	EXPECT_EQ(report[1], QVEmailStory::kReportNone);
	EXPECT_EQ(report[2], QVEmailStory::kReportNone);
	story.Reset();
	EXPECT_EQ(story.Rows().size(), 2u) << "the reveals start over too";
	story.RevealEncryptedEmail();
	EXPECT_EQ(Select(story, 2, 0.0f), QVEmailStory::kReportCheckEmail);
}

TEST(QVEmailStoryTest, TheProgramDecryptsOnceInFiveSecondsAndTheMailReadsPlainAndUnread)
{
	QVEmailStory story;
	story.RevealEncryptedEmail();
	story.RevealDecryptProgram();
	Select(story, 2, 0.0f);
	ASSERT_TRUE(story.IsRead(2));
	EXPECT_EQ(story.Body(2).rfind("ENCRYPTED: Q7#", 0), 0u);

	Select(story, 3, 100.0f);
	Select(story, 3, 103.0f); // again while it runs: no restart
	const struct
	{
		float now, progress;
		int report;
	} steps[] = {{101.0f, 0.2f, 0}, {104.0f, 0.8f, 0}, {105.0f, 1.0f, 0}, {105.1f, 1.02f, QVEmailStory::kReportDecryptEmail}};
	for (const auto& step : steps)
	{
		float progress;
		bool changed;
		EXPECT_EQ(story.Advance(step.now, progress, changed), step.report) << step.now;
		EXPECT_NEAR(progress, step.progress, 1e-4) << step.now;
		EXPECT_EQ(changed, step.report != 0);
	}
	EXPECT_TRUE(story.IsDecrypted());
	EXPECT_FALSE(story.IsRead(2)) << "the plain text is new to the player";
	EXPECT_EQ(story.Body(2).rfind("ENCRYPTED: I received your file", 0), 0u);
	float progress;
	bool changed;
	EXPECT_EQ(story.Advance(200.0f, progress, changed), QVEmailStory::kReportNone);

	Select(story, 3, 300.0f);
	EXPECT_FALSE(story.IsDecrypting()) << "never again until the next level";
	story.Reset();
	story.RevealDecryptProgram();
	Select(story, 2, 400.0f);
	EXPECT_TRUE(story.IsDecrypting());
}
