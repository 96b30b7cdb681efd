#pragma once
// For the tests that run a sample through the qvhost program and read what it says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

// Whether every line appears in the text, each after the one before.
inline ::testing::AssertionResult SaysInOrder(const std::string& text, const std::vector<std::string>& lines)
{
	size_t at = 0;
	for (const std::string& line : lines)
	{
		size_t found = text.find(line, at);
		if (found == std::string::npos)
			return ::testing::AssertionFailure() << "missing, or out of order: " << line << "\n" << text;
		at = found + line.size();
	}
	return ::testing::AssertionSuccess();
}
