#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace qv
{
// What the harness's Error handler throws, so a fatal report is an assertion.
struct FatalError : std::runtime_error
{
	using std::runtime_error::runtime_error;
};

// Collects everything the log prints while it exists (nesting is allowed; the
// innermost capture sees the text). Output is also kept off the console.
class LogCapture
{
public:
	LogCapture();
	~LogCapture();
	LogCapture(const LogCapture&) = delete;
	LogCapture& operator=(const LogCapture&) = delete;

	const std::string& Text() const { return m_text; }
	const std::string& Warnings() const { return m_warnings; }
	bool Contains(const std::string& s) const { return m_text.find(s) != std::string::npos; }
	void Clear()
	{
		m_text.clear();
		m_warnings.clear();
	}

	void Append(int type, const char* text);

private:
	std::string m_text;
	std::string m_warnings;
	LogCapture* m_outer;
};

// Directory of the source tree and of the build tree, for fixtures and built programs.
std::string SourceDir();
std::string BinaryDir();
// The bytes of a file of the source tree, by its path there; "" when it cannot be read.
std::string ReadSourceFile(const std::string& relative);
// Gives a test's game folder the surface-property and soundscape manifests
// every game needs (and the one script each lists), creating the folders as needed.
void WriteGameManifests(const std::string& gameDir);
// Bytes as lower-case hex digits, two per byte, for golden-bytes comparisons.
inline std::string HexBytes(const std::vector<uint8_t>& bytes)
{
	static const char digits[] = "0123456789abcdef";
	std::string out;
	for (uint8_t b : bytes)
	{
		out += digits[b >> 4];
		out += digits[b & 15];
	}
	return out;
}
// The first byte at which two byte runs differ other than in the sign of a float zero (a
// little-endian 00 00 00 80 against 00 00 00 00), or npos when there is none: a save made
// from the same state by another route of arithmetic may hold either zero. A run that ends
// first differs where it ends.
template <class A, class B> size_t FirstDifferenceBeyondZeroSigns(const A& a, const B& b)
{
	const size_t common = a.size() < b.size() ? a.size() : b.size();
	for (size_t i = 0; i < common; ++i)
	{
		const uint8_t x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
		if (x == y)
			continue;
		const bool signByte = (x | y) == 0x80 && (x & y) == 0 && i >= 3;
		if (!signByte || a[i - 3] != 0 || a[i - 2] != 0 || a[i - 1] != 0 || b[i - 3] != 0 || b[i - 2] != 0 ||
			b[i - 1] != 0)
			return i;
	}
	return a.size() == b.size() ? std::string::npos : common;
}
} // namespace qv

// Declares HasNAME<T>, true when T has a member called NAME: a test of which operations a
// class offers.
#define QV_HAS_MEMBER(name)                                                                                  \
	template <class T, class = void> struct Has##name : std::false_type                                       \
	{                                                                                                          \
	};                                                                                                         \
	template <class T> struct Has##name<T, std::void_t<decltype(&T::name)>> : std::true_type                 \
	{                                                                                                          \
	};
