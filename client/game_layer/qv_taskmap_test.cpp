/*
 * Takes one task map from empty through adds, a refused duplicate and removals back to empty, so
 * later checks depend on earlier steps.
 */
#include "client/game_layer/qv_taskmap.h"

#include <gtest/gtest.h>

TEST(QVTaskMapTest, ListsTextsInByteOrderOfNamesAndKeepsTheFirstText)
{
	QVTaskMap tasks;
	EXPECT_EQ(tasks.Text(), "Nothing to do");
	EXPECT_TRUE(tasks.Add("zebra", "Z"));
	EXPECT_TRUE(tasks.Add("apple", "A"));
	EXPECT_TRUE(tasks.Add("Zulu", "upper case sorts first"));
	// The refused text must not appear: the next listing still ends in Z.
	EXPECT_FALSE(tasks.Add("zebra", "replaced"));
	EXPECT_EQ(tasks.Text(), "upper case sorts first\n\nA\n\nZ\n\n");
	tasks.Remove("missing");
	tasks.Remove("Zulu");
	EXPECT_EQ(tasks.Text(), "A\n\nZ\n\n");
	tasks.Remove("apple");
	tasks.Remove("zebra");
	EXPECT_EQ(tasks.Text(), "Nothing to do");
	tasks.Add("", "an empty name is a task like any other");
	tasks.Clear();
	EXPECT_TRUE(tasks.Empty());
}
