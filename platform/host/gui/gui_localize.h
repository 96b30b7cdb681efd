#pragma once
// Localised tokens of the GUI library. A token file is the host's key-value
// text: lang { Language NAME Tokens { TOKEN "text" ... } }; "\n" in a text is
// a line break. A file that cannot be read warns with its line; nothing of it is added.
#include <map>
#include <string>
#include <vector>

#include "platform/engine/panex/ilocalize.h"
#include "platform/host/gui/gui_scheme.h"

class CHostGui;

class CGuiLocalize final : public panex::ILocalize
{
public:
	explicit CGuiLocalize(CHostGui& gui) : m_gui(gui) {}

	// "%language%" in the name becomes m_language.
	bool AddFile(const char* fileName) override;
	std::string m_language = "english";
	// Reads token text directly (tests and tools).
	bool AddText(const char* fileName, const std::string& text);
	void AddString(const char* tokenName, const char16_t* value, const char* fileName) override;
	const char16_t* Find(const char* tokenName) override;
	panex::StringIndex_t FindIndex(const char* tokenName) override;
	const char16_t* GetValueByIndex(panex::StringIndex_t index) override;
	const char* GetNameByIndex(panex::StringIndex_t index) override;
	// Tokens in the order they were first added.
	panex::StringIndex_t GetFirstStringIndex() override { return m_tokens.empty() ? -1 : 0; }
	panex::StringIndex_t GetNextStringIndex(panex::StringIndex_t index) override
	{
		return index >= 0 && index + 1 < Count() ? index + 1 : panex::kInvalidLocalizeStringIndex;
	}
	int ConstructString(char16_t* unicodeOutput, int unicodeBufferSizeInBytes, panex::StringIndex_t tokenIndex,
						KeyValues* variables) override;
	int ConvertNarrowToWide(const char* ansi, char16_t* unicode, int unicodeBufferSizeInBytes) override;
	int ConvertWideToNarrow(const char16_t* unicode, char* ansi, int ansiBufferSize) override;
	// Token files are read through it once handed; through the GUI's own until then.
	void SetFileSystem(IFileSystem* fileSystem) override { m_fileSystem = fileSystem; }
	IFileSystem* FileSystem() const { return m_fileSystem; }

	int Count() const { return static_cast<int>(m_tokens.size()); }

private:
	struct Token
	{
		std::string name;
		std::u16string value;
	};
	bool AddTree(const char* fileName, const CGuiKvNode& root);

	CHostGui& m_gui;
	IFileSystem* m_fileSystem = nullptr;
	std::vector<Token> m_tokens;
	std::map<std::string, panex::StringIndex_t, CGuiLessNoCase> m_index;
};

// UTF-8 to 16-bit units and back; bytes that are not UTF-8 become U+FFFD.
std::u16string GuiUtf8ToUtf16(const std::string& text);
std::string GuiUtf16ToUtf8(const std::u16string& text);
