#pragma once
// Localised strings of the engine's GUI library, "PANEX_Localize003". Tokens
// are looked up with or without their leading "#".
#include "platform/engine/panex/panex_types.h"

#define PANEX_LOCALIZE_VERSION "PANEX_Localize003"

class IFileSystem;

namespace panex
{
typedef int32_t StringIndex_t;
constexpr StringIndex_t kInvalidLocalizeStringIndex = -1;

class ILocalize
{
public:
	// Adds the tokens of a token file; false when it cannot be read.
	virtual bool AddFile(const char* fileName) = 0;
	virtual void AddString(const char* tokenName, const char16_t* value, const char* fileName) = 0;
	// Null for a token that is not known.
	virtual const char16_t* Find(const char* tokenName) = 0;
	virtual StringIndex_t FindIndex(const char* tokenName) = 0;
	virtual const char16_t* GetValueByIndex(StringIndex_t index) = 0;
	virtual const char* GetNameByIndex(StringIndex_t index) = 0;
	// Every token in turn: the first index, then the one after each; the invalid
	// index ends the walk.
	virtual StringIndex_t GetFirstStringIndex() = 0;
	virtual StringIndex_t GetNextStringIndex(StringIndex_t index) = 0;
	// The token's text with each "%name%" replaced by the variable of that name
	// (text or number) from variables; a variable the block lacks gives no text,
	// and a "%" that opens no name stays. Answers the 16-bit units written,
	// without the terminator; the result is always terminated.
	virtual int ConstructString(char16_t* unicodeOutput, int unicodeBufferSizeInBytes, StringIndex_t tokenIndex,
								KeyValues* variables) = 0;

	// UTF-8 and 16-bit text; the buffers' sizes are in bytes and the results
	// always terminated, never cutting a character. Answer the units written
	// (16-bit units, or bytes), without the terminator.
	virtual int ConvertNarrowToWide(const char* ansi, char16_t* unicode, int unicodeBufferSizeInBytes) = 0;
	virtual int ConvertWideToNarrow(const char16_t* unicode, char* ansi, int ansiBufferSize) = 0;
	// The file system token files are read through from now on.
	virtual void SetFileSystem(IFileSystem* fileSystem) = 0;

protected:
	~ILocalize() = default;
};
} // namespace panex
