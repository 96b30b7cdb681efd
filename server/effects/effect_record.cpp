#include "server/effects/effect_record.h"

#include <cstdarg>
#include <cstdio>

#include "platform/brodel0/dbg.h"

namespace
{
std::vector<std::string>& Records()
{
	static std::vector<std::string> s_records;
	return s_records;
}
// A long run (a benchmark, a fuzzer) must not grow the record without bound.
constexpr size_t kMaxRecords = 4096;
} // namespace

void EffectRecord(const char* format, ...)
{
	char line[512];
	va_list args;
	va_start(args, format);
	vsnprintf(line, sizeof(line), format, args);
	va_end(args);
	std::vector<std::string>& records = Records();
	if (records.size() >= kMaxRecords)
		records.erase(records.begin(), records.begin() + kMaxRecords / 2);
	records.emplace_back(line);
	DevMsg(2, "%s\n", line);
}

const std::vector<std::string>& EffectRecords() { return Records(); }

void ClearEffectRecords() { Records().clear(); }
