#pragma once
// Small helpers shared by the GUI library's files.
#include <algorithm>
#include <climits>
#include <string>

namespace gui
{
// Panel positions and sizes come from layout files: sums of them saturate.
inline int SatAdd(int a, int b)
{
	long long sum = static_cast<long long>(a) + b;
	return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

inline std::string Lower(const char* text)
{
	std::string lower = text ? text : "";
	for (char& c : lower)
		if (c >= 'A' && c <= 'Z')
			c = static_cast<char>(c - 'A' + 'a');
	return lower;
}
} // namespace gui
