#pragma once
// The GUI library's system services: its clock, user configuration blocks,
// the clipboard, and shell requests (recorded, never run).
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/panex/isystem.h"

class CHostGui;

class CGuiSystem final : public panex::ISystem
{
public:
	explicit CGuiSystem(CHostGui& gui) : m_gui(gui) {}
	~CGuiSystem();

	int32_t GetTimeMillis() override;
	double GetCurrentTime() override;
	KeyValues* GetUserConfigBlock(const char* dialogName, int dialogID) override;
	void SetClipboardText(const char* text, int textLength) override;
	void SetClipboardText(const char16_t* text, int textLength) override;
	int GetClipboardTextCount() override { return static_cast<int>(m_clipboard.size()); }
	int GetClipboardText(int offset, char* buffer, int bufferSize) override;
	int GetClipboardText(int offset, char16_t* buffer, int bufferSizeInBytes) override;
	void ShellExecute(const char* command, const char* file) override;

	const std::u16string& Clipboard() const { return m_clipboard; }
	// (command, file) pairs in the order they were asked for.
	const std::vector<std::pair<std::string, std::string>>& ShellRequests() const { return m_shellRequests; }

private:
	CHostGui& m_gui;
	std::u16string m_clipboard;
	std::vector<std::pair<std::string, std::string>> m_shellRequests;
	std::map<std::pair<std::string, int>, KeyValues*> m_userConfig;
};
