#pragma once
// The GUI library's system services: its clock, user configuration blocks,
// the clipboard, and shell requests (recorded, never run).
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/panex/isystem.h"
#include "platform/host/gui/gui_scheme.h"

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
	bool GetRegistryInteger(const char* key, int& value) override;
	bool GetEnvVariable(const char* name, char* value, int valueSize) override;

	// The registry starts empty; keys are compared without case.
	void SetRegistryInteger(const char* key, int value) { m_registry[key] = value; }
	void ClearRegistry() { m_registry.clear(); }
	// A variable set here hides the process's own; null makes it unset.
	void SetEnvVariable(const char* name, const char* value);

	const std::u16string& Clipboard() const { return m_clipboard; }
	// (command, file) pairs in the order they were asked for.
	const std::vector<std::pair<std::string, std::string>>& ShellRequests() const { return m_shellRequests; }

private:
	CHostGui& m_gui;
	std::u16string m_clipboard;
	std::vector<std::pair<std::string, std::string>> m_shellRequests;
	std::map<std::pair<std::string, int>, KeyValues*> m_userConfig;
	std::map<std::string, int, CGuiLessNoCase> m_registry;
	// Unset variables are kept as absent, so the process's own stays hidden.
	std::map<std::string, std::pair<bool, std::string>> m_environment;
};
