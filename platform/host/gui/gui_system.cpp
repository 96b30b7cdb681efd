/*
 * Answers the toolkit's calls for time, clipboard text, registry values, environment variables and
 * per-dialog settings from state held in the object, so little reaches the real machine. Time
 * comes from the host's clock. The clipboard is kept as UTF-16, and the narrow overloads convert
 * on the way in and out. Only an environment variable with no entry here is looked up in the
 * process.
 */
#include "platform/host/gui/gui_system.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "brodel1/keyvalues/keyvalues.h"
#include "platform/host/gui/gui_localize.h"
#include "platform/host/gui/gui_util.h"
#include "platform/host/gui/host_gui.h"

CGuiSystem::~CGuiSystem()
{
	for (auto& entry : m_userConfig)
		entry.second->deleteThis();
}

int32_t CGuiSystem::GetTimeMillis() { return static_cast<int32_t>(std::llround(m_gui.Time() * 1000.0)); }

double CGuiSystem::GetCurrentTime() { return m_gui.Time(); }

KeyValues* CGuiSystem::GetUserConfigBlock(const char* dialogName, int dialogID)
{
	if (!dialogName || !*dialogName)
		return nullptr;
	// The reference is to the map's own slot, so the assignment below stores the new block.
	// "Options" and "options" with the same ID share one block, named as first spelled.
	KeyValues*& block = m_userConfig[{gui::Lower(dialogName), dialogID}];
	if (!block)
		block = new KeyValues(dialogName);
	return block;
}

void CGuiSystem::SetClipboardText(const char* text, int textLength)
{
	std::string narrow = text ? std::string(text, static_cast<size_t>(std::max(textLength, 0))) : std::string();
	m_clipboard = GuiUtf8ToUtf16(narrow.substr(0, narrow.find('\0')));
}

void CGuiSystem::SetClipboardText(const char16_t* text, int textLength)
{
	m_clipboard.assign(text ? text : u"", text ? static_cast<size_t>(std::max(textLength, 0)) : 0);
	m_clipboard = m_clipboard.substr(0, m_clipboard.find(u'\0'));
}

int CGuiSystem::GetClipboardText(int offset, char* buffer, int bufferSize)
{
	if (!buffer || bufferSize < 1)
		return 0;
	std::u16string part =
		offset >= 0 && offset < static_cast<int>(m_clipboard.size()) ? m_clipboard.substr(offset) : std::u16string();
	std::string narrow = GuiUtf16ToUtf8(part);
	// One byte is kept for the terminator. With "aé" (3 bytes) and a buffer of 3, n starts at 2,
	// inside the é, and drops to 1, giving "a".
	size_t n = std::min(narrow.size(), static_cast<size_t>(bufferSize - 1));
	// Never cut a character in two.
	while (n > 0 && n < narrow.size() && (static_cast<unsigned char>(narrow[n]) & 0xC0) == 0x80)
		--n;
	narrow.copy(buffer, n);
	buffer[n] = 0;
	// Counted in UTF-16 units, as the offset is, not in the bytes written.
	return static_cast<int>(GuiUtf8ToUtf16(narrow.substr(0, n)).size());
}

int CGuiSystem::GetClipboardText(int offset, char16_t* buffer, int bufferSizeInBytes)
{
	// The size is in bytes: 10 bytes hold 4 units and the terminator.
	int units = bufferSizeInBytes / static_cast<int>(sizeof(char16_t));
	if (!buffer || units < 1)
		return 0;
	std::u16string part =
		offset >= 0 && offset < static_cast<int>(m_clipboard.size()) ? m_clipboard.substr(offset) : std::u16string();
	size_t n = std::min(part.size(), static_cast<size_t>(units - 1));
	part.copy(buffer, n);
	buffer[n] = 0;
	return static_cast<int>(n);
}

bool CGuiSystem::GetRegistryInteger(const char* key, int& value)
{
	auto found = key ? m_registry.find(key) : m_registry.end();
	if (found == m_registry.end())
		return false;
	value = found->second;
	return true;
}

void CGuiSystem::SetEnvVariable(const char* name, const char* value)
{
	if (name)
		m_environment[name] = {value != nullptr, value ? value : ""};
}

bool CGuiSystem::GetEnvVariable(const char* name, char* value, int valueSize)
{
	if (!value || valueSize <= 0)
		return false;
	value[0] = 0;
	if (!name)
		return false;
	const char* found = nullptr;
	auto set = m_environment.find(name);
	// An entry marked absent leaves found null, which hides the process's variable.
	if (set != m_environment.end())
		found = set->second.first ? set->second.second.c_str() : nullptr;
	else
		found = getenv(name);
	if (!found)
		return false;
	// A value too long for the buffer is cut to fit and still reported as found.
	snprintf(value, static_cast<size_t>(valueSize), "%s", found);
	return true;
}

void CGuiSystem::ShellExecute(const char* command, const char* file)
{
	m_shellRequests.emplace_back(command ? command : "", file ? file : "");
}
