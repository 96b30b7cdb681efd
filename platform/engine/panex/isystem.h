#pragma once
// Services of the engine's GUI library, "PANEX_System010": the GUI clock,
// per-user configuration blocks, the clipboard and shell requests.
#include <cstdint>

#include "platform/engine/panex/panex_types.h"

#define PANEX_SYSTEM_VERSION "PANEX_System010"

namespace panex
{
class ISystem
{
public:
	// Milliseconds on the GUI clock.
	virtual int32_t GetTimeMillis() = 0;
	virtual double GetCurrentTime() = 0;

	// The block kept for (dialogName, dialogID), created empty on first request;
	// the system owns it.
	virtual KeyValues* GetUserConfigBlock(const char* dialogName, int dialogID) = 0;

	virtual void SetClipboardText(const char* text, int textLength) = 0;
	virtual void SetClipboardText(const char16_t* text, int textLength) = 0;
	// Characters on the clipboard.
	virtual int GetClipboardTextCount() = 0;
	// Copies from offset, always terminated; answers the characters copied.
	virtual int GetClipboardText(int offset, char* buffer, int bufferSize) = 0;
	virtual int GetClipboardText(int offset, char16_t* buffer, int bufferSizeInBytes) = 0;

	// Asks the shell to act on a file or address; the GUI library only records it.
	virtual void ShellExecute(const char* command, const char* file) = 0;

	// A whole number from the user's registry by its full key path ("HKEY_CURRENT_USER\\...\\Name");
	// false when there is none.
	virtual bool GetRegistryInteger(const char* key, int& value) = 0;
	// The value of an environment variable, always terminated; false (and "") when it is not set.
	virtual bool GetEnvVariable(const char* name, char* value, int valueSize) = 0;

protected:
	~ISystem() = default;
};
} // namespace panex
