/*
 * Keeps the newest lines in a deque: Append drops the front one at capacity, and AppendFormatV
 * formats its line and goes through Append too.
 */
#include "brodel1/containers/boundedlog.h"

#include <cstdio>
#include <utility>

CBoundedLog::CBoundedLog(size_t capacity) : m_capacity(capacity ? capacity : 1) {}

void CBoundedLog::Append(std::string line)
{
	if (m_lines.size() >= m_capacity)
		m_lines.pop_front();
	m_lines.push_back(std::move(line));
}

const std::string& CBoundedLog::AppendFormatV(const char* format, va_list args)
{
	// Measuring uses up the list it reads, so it gets a copy and args stays fresh for the real
	// print.
	va_list measure;
	va_copy(measure, args);
	const int length = vsnprintf(nullptr, 0, format, measure);
	va_end(measure);
	std::string line;
	if (length > 0)
	{
		line.resize(static_cast<size_t>(length));
		vsnprintf(&line[0], line.size() + 1, format, args);
	}
	Append(std::move(line));
	return m_lines.back();
}
