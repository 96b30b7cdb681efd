#pragma once
// Shared by the key-value node, reader and writer; not for other code.
#include <cstdint>
#include <string>

#include "platform/quenlib/keyvaluessystem.h"

namespace kv
{
constexpr int kErrorStackSlots = 64;
// Longest token the text reader keeps, without its terminator.
constexpr int kMaxTokenLength = 1023;

// Where reading stood when a parse error was found: the names of the blocks
// and the key being read, one slot each, and the resource being loaded.
class KeyErrorStack
{
public:
	// Returns the slot index; a push beyond the slots stores nothing but still counts.
	int Push(HKeySymbol symbol);
	void Pop();
	void Replace(int index, HKeySymbol symbol);
	void SetResourceName(const char* name) { m_resource = name ? name : ""; }
	const std::string& ResourceName() const { return m_resource; }
	void ResetDeepest() { m_deepest = 0; }
	void ReportError(const char* message) const;

private:
	HKeySymbol m_slots[kErrorStackSlots] = {};
	int m_depth = 0;
	int m_deepest = 0;
	std::string m_resource = "NULL";
};

KeyErrorStack& ErrorStack();

// Pushes a slot on the error stack for as long as it exists.
class KeyErrorScope
{
public:
	explicit KeyErrorScope(HKeySymbol symbol) : m_index(ErrorStack().Push(symbol)) {}
	~KeyErrorScope() { ErrorStack().Pop(); }
	KeyErrorScope(const KeyErrorScope&) = delete;
	KeyErrorScope& operator=(const KeyErrorScope&) = delete;
	// Puts another symbol in this scope's slot.
	void Reset(HKeySymbol symbol) { ErrorStack().Replace(m_index, symbol); }

private:
	int m_index;
};

// Scans the longest decimal prefix of text (optional white space and sign, digits
// with at most one point, optional exponent). Returns its end (text when there is
// none) and, through isInt, whether it is an integer with no point or exponent.
// The forms with an end read the bytes before it only; the others read to the terminator.
const char* ScanDecimal(const char* text, const char* end, bool* isInt);
const char* ScanDecimal(const char* text, bool* isInt);

// Decimal-only replacements for atoi and atof.
int32_t DecimalToInt(const char* text, const char* end);
int32_t DecimalToInt(const char* text);
double DecimalToDouble(const char* text, const char* end);
double DecimalToDouble(const char* text);

// Conversions between UTF-8 and 16-bit code units; false on malformed input.
bool Utf8ToUtf16(const char* in, std::u16string& out);
bool Utf16ToUtf8(const char16_t* in, std::string& out);
size_t WideLength(const char16_t* text);
} // namespace kv
