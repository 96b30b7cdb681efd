#pragma once
// The last lines a recording kept: what the game wrote down of its shots, effects and calls for the
// tests and the developer to read. Past its capacity each new line pushes out the oldest, so a log
// kept for a whole run costs no more than its capacity however long the run goes on.
#include <cstdarg>
#include <cstddef>
#include <deque>
#include <string>

class CBoundedLog
{
public:
	// The lines a log keeps unless told otherwise: far more than one test writes between two clears,
	// and at a hundred bytes a line well under a megabyte.
	static constexpr size_t kDefaultCapacity = 4096;

	using const_iterator = std::deque<std::string>::const_iterator;
	using iterator = const_iterator;
	using value_type = std::string;

	// A capacity of 0 counts as 1.
	explicit CBoundedLog(size_t capacity = kDefaultCapacity);

	// Appends the line, dropping the oldest when the log is full.
	void Append(std::string line);
	// Appends the line printf-style formatting makes of format and args (whatever its length) and
	// answers it as kept.
	const std::string& AppendFormatV(const char* format, va_list args);

	size_t Capacity() const { return m_capacity; }
	size_t size() const { return m_lines.size(); }
	bool empty() const { return m_lines.empty(); }
	void clear() { m_lines.clear(); }
	// Oldest first.
	const std::string& operator[](size_t index) const { return m_lines[index]; }
	const std::string& front() const { return m_lines.front(); }
	const std::string& back() const { return m_lines.back(); }
	const_iterator begin() const { return m_lines.begin(); }
	const_iterator end() const { return m_lines.end(); }

private:
	std::deque<std::string> m_lines;
	size_t m_capacity;
};
