#pragma once
// What every fuzz target shares: a quiet log, fatal reports that unwind to the
// target instead of ending the process, and where the source tree is.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace qvfuzz
{
// What Error throws while a target runs. A target catches it where the game
// would stop with that report (a map that is not entity text, say) and goes on.
struct FatalReport : std::runtime_error
{
	using std::runtime_error::runtime_error;
};

// Call first in every LLVMFuzzerTestOneInput; only the first call does anything.
// The log is dropped unless QV_FUZZ_VERBOSE is set (useful when replaying one input).
void Begin();

// The folder of the source tree (QV_SOURCE_DIR, else the one this was built from).
std::string SourceDir();

// A new folder under /tmp for a target's own files (tag names it), with the
// given subfolders made inside it.
std::string ScratchFolder(const char* tag, std::initializer_list<const char*> subfolders = {});

// Links what the folder `from` holds into `to`, but for the names left out: a game folder of
// a target's own, made of the sample game's files and its own.
void LinkFolder(const std::string& from, const std::string& to, std::initializer_list<const char*> leftOut = {});

inline std::string Text(const uint8_t* data, size_t size)
{
	return std::string(reinterpret_cast<const char*>(data), size);
}

// Takes a target's choices from the front of the input and leaves the rest as
// the data, so one input file replays the same way in both drivers.
class Choices
{
public:
	Choices(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
	// 0 .. count-1 from the next byte (0 once the input is used up).
	unsigned Below(unsigned count)
	{
		if (count == 0 || m_size == 0)
			return 0;
		--m_size;
		return *m_data++ % count;
	}
	bool Flag() { return Below(2) == 1; }
	const uint8_t* Data() const { return m_data; }
	size_t Size() const { return m_size; }
	std::string Rest() const { return Text(m_data, m_size); }

private:
	const uint8_t* m_data;
	size_t m_size;
};
} // namespace qvfuzz

// A property every input must keep; a broken one is a finding, so it aborts
// (libFuzzer then saves the input) after saying what broke.
#define QV_FUZZ_CHECK(cond)                                                                                            \
	do                                                                                                                 \
	{                                                                                                                  \
		if (!(cond))                                                                                                   \
			::qvfuzz::Broken(#cond, __FILE__, __LINE__);                                                               \
	} while (0)

namespace qvfuzz
{
[[noreturn]] void Broken(const char* what, const char* file, int line);
}
