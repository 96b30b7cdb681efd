#include "platform/testing/qv_test_programs.h"

#include <gtest/gtest.h>

#include <map>

namespace qv
{
namespace
{
std::vector<TestProgramFiles>& Programs()
{
	static std::vector<TestProgramFiles> programs;
	return programs;
}

bool GlobMatches(const char* pattern, const char* patternEnd, const char* text)
{
	// On a mismatch, the last '*' takes one more character and the walk goes on from there.
	const char* star = nullptr;
	const char* starText = nullptr;
	while (*text)
	{
		if (pattern < patternEnd && (*pattern == '?' || *pattern == *text))
		{
			++pattern;
			++text;
		}
		else if (pattern < patternEnd && *pattern == '*')
		{
			star = pattern++;
			starText = text;
		}
		else if (star)
		{
			pattern = star + 1;
			text = ++starText;
		}
		else
			return false;
	}
	while (pattern < patternEnd && *pattern == '*')
		++pattern;
	return pattern == patternEnd;
}

bool AnyPatternMatches(const std::string& patterns, const std::string& name)
{
	size_t start = 0;
	while (start <= patterns.size())
	{
		size_t end = patterns.find(':', start);
		if (end == std::string::npos)
			end = patterns.size();
		if (end > start && GlobMatches(patterns.data() + start, patterns.data() + end, name.c_str()))
			return true;
		start = end + 1;
	}
	return false;
}

bool EndsWithPath(const std::string& path, const char* relative)
{
	const std::string tail = std::string("/") + relative;
	return path == relative ||
		   (path.size() >= tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0);
}
} // namespace

void RegisterTestPrograms(const TestProgramFiles* programs, int count)
{
	Programs().insert(Programs().end(), programs, programs + count);
}

bool TestFilterMatches(const std::string& filter, const std::string& testName)
{
	const size_t dash = filter.find('-');
	const std::string positive = dash == std::string::npos ? filter : filter.substr(0, dash);
	const std::string negative = dash == std::string::npos ? "" : filter.substr(dash + 1);
	// An empty positive part (the filter "-Slow*") stands for every test.
	return (positive.empty() || AnyPatternMatches(positive, testName)) && !AnyPatternMatches(negative, testName);
}

std::string FilterForProgram(const std::string& argv0, const std::string& filter)
{
	const std::string name = argv0.substr(argv0.find_last_of('/') + 1);
	const TestProgramFiles* program = nullptr;
	for (const TestProgramFiles& candidate : Programs())
		if (name == candidate.name)
			program = &candidate;
	if (!program)
		return filter;
	// Whole suites go in as "Suite.*" so the filter stays short; a suite split between
	// programs (or by the filter asked for) is named test by test.
	std::map<std::string, std::vector<std::string>> chosen;
	std::map<std::string, bool> whole;
	testing::UnitTest& tests = *testing::UnitTest::GetInstance();
	for (int s = 0; s < tests.total_test_suite_count(); ++s)
	{
		const testing::TestSuite& suite = *tests.GetTestSuite(s);
		whole[suite.name()] = true;
		for (int t = 0; t < suite.total_test_count(); ++t)
		{
			const testing::TestInfo& info = *suite.GetTestInfo(t);
			bool own = false;
			for (int f = 0; f < program->count && !own; ++f)
				own = EndsWithPath(info.file(), program->files[f]);
			const std::string full = std::string(suite.name()) + "." + info.name();
			if (own && TestFilterMatches(filter, full))
				chosen[suite.name()].push_back(full);
			else
				whole[suite.name()] = false;
		}
	}
	std::string result;
	for (const auto& [suite, names] : chosen)
	{
		if (whole[suite])
			result += (result.empty() ? "" : ":") + suite + ".*";
		else
			for (const std::string& full : names)
				result += (result.empty() ? "" : ":") + full;
	}
	// No test of the program passes: a filter no test name can match.
	return result.empty() ? "-*" : result;
}
} // namespace qv
