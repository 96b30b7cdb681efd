// The bounded log over a long run: it keeps the newest lines in order and never more than its
// capacity, however many lines are written.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "brodel1/containers/boundedlog.h"

namespace
{
void Write(CBoundedLog& log, const char* format, ...)
{
	va_list args;
	va_start(args, format);
	log.AppendFormatV(format, args);
	va_end(args);
}

std::string Shot(int shot)
{
	char line[64];
	snprintf(line, sizeof(line), "impact %d at %.1f", shot, shot * 0.5);
	return line;
}
} // namespace

// Ten thousand shots into a log of the default capacity: the log holds the last 4096 of them,
// oldest first, and is empty again after a clear.
TEST(BoundedLogTest, ALongRunKeepsOnlyTheNewestLines)
{
	CBoundedLog log;
	const int shots = 10000;
	const size_t capacity = CBoundedLog::kDefaultCapacity;
	for (int shot = 0; shot < shots; ++shot)
	{
		Write(log, "impact %d at %.1f", shot, shot * 0.5);
		ASSERT_LE(log.size(), capacity) << shot;
	}
	ASSERT_EQ(log.size(), capacity);
	const int first = shots - static_cast<int>(capacity);
	int expected = first;
	for (const std::string& line : log)
		ASSERT_EQ(line, Shot(expected++));
	EXPECT_EQ(log.back(), "impact 9999 at 4999.5");

	log.clear();
	EXPECT_TRUE(log.empty());
	Write(log, "%s", "again");
	EXPECT_EQ(log[0], "again");
}

// A small log drops the oldest line at each new one; a line longer than any buffer is kept whole;
// a capacity of 0 keeps the last line.
TEST(BoundedLogTest, CapacityAndLongLines)
{
	CBoundedLog three(3);
	for (const char* line : {"a", "b", "c", "d"})
		three.Append(line);
	ASSERT_EQ(three.size(), 3u);
	EXPECT_EQ(three[0], "b");
	EXPECT_EQ(three[2], "d");

	const std::string longLine(5000, 'x');
	Write(three, "%s!", longLine.c_str());
	EXPECT_EQ(three.back(), longLine + "!");

	CBoundedLog none(0);
	none.Append("one");
	none.Append("two");
	ASSERT_EQ(none.size(), 1u);
	EXPECT_EQ(none.back(), "two");
}
