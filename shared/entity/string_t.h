#pragma once
// A string interned in the game string pool: equal texts (ignoring case) share
// one address, so comparing two string_t compares their addresses.
struct string_t
{
	const char* pszValue = nullptr;

	bool operator==(const string_t& other) const { return pszValue == other.pszValue; }
	bool operator!=(const string_t& other) const { return pszValue != other.pszValue; }
	explicit operator bool() const { return pszValue != nullptr; }
};

#define STRING_NONE (string_t{})
inline const char* STRING(string_t s) { return s.pszValue ? s.pszValue : ""; }
inline string_t MAKE_STRING(const char* text) { return string_t{text}; }
