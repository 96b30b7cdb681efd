#pragma once
// The library's simple tokenizer for script text, with break-character sets.

struct characterset_t
{
	char set[256];
};

// Clears the set and marks each character of chars.
void BuildCharacterSet(characterset_t* setBuffer, const char* chars);

inline bool IN_CHARACTERSET(const characterset_t& setBuffer, int c)
{
	return setBuffer.set[static_cast<unsigned char>(c)] != 0;
}

// Reads one token of text into token (tokenSize bytes, always terminated; a
// longer token is cut but read whole). Returns the position after it, or null
// at the end of the text. Without a break set, "{}()':" break tokens.
const char* ParseScriptToken(const char* text, char* token, int tokenSize, bool* wasQuoted,
							 const characterset_t* breaks);
const char* ParseScriptToken(const char* text, char* token, int tokenSize, bool* wasQuoted = nullptr);
