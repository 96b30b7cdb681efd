/*
 * Checks the filter matching and the choice of filter by program name, with no test program
 * registered here.
 */
#include <gtest/gtest.h>

#include "platform/testing/qv_test_programs.h"

namespace
{
// The last row needs backtracking: "*Name" first matches the inner "Name" with text left over, so
// the star takes more until the final "Name" ends both.
TEST(TestFilter, MatchesTheFrameworksPatterns)
{
	struct Case
	{
		const char* filter;
		const char* name;
		bool matches;
	} cases[] = {
		{"*", "Suite.Name", true},
		{"", "Suite.Name", true},
		{"Suite.*", "Suite.Name", true},
		{"Suite.*", "SuiteB.Name", false},
		{"Other.*:Suite.Na?e", "Suite.Name", true},
		{"Other.*:Suite.Na?e", "Suite.Naame", false},
		{"*Picture*", "CarryPathPicture.DrawsThePath", true},
		{"-Slow*", "Suite.Name", true},
		{"-Slow*", "SlowSuite.Name", false},
		{"Suite.*-Suite.Skip*", "Suite.Name", true},
		{"Suite.*-Suite.Skip*", "Suite.SkipThis", false},
		{"Suite.*-Other.*:Suite.Skip*", "Suite.SkipThis", false},
		{"Suite.Name", "Suite.NameLonger", false},
		{"*Name", "Suite.NameName", true},
	};
	for (const Case& c : cases)
		EXPECT_EQ(qv::TestFilterMatches(c.filter, c.name), c.matches) << c.filter << " on " << c.name;
}

TEST(TestFilter, AProgramOfNoSharedExecutableKeepsTheFilterAskedFor)
{
	// The name after the last slash is not in the table, so the filter comes back before any suite
	// is looked at.
	EXPECT_EQ(qv::FilterForProgram("/somewhere/bin/no_such_program", "Suite.*-Suite.Slow"), "Suite.*-Suite.Slow");
}
} // namespace
