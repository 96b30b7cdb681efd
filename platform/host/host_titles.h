#pragma once
// The engine's title texts: named records the client draws as HUD titles. They
// come from the game's "scripts/title_texts.txt", plus six records the server's
// "HudMsg" messages fill ("__NETMESSAGE__1" to "__NETMESSAGE__6", each with a
// 512-byte text buffer) and the game title "GAMETITLE" unless the file gives one.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine_client.h"

class IFileSystem;

class CHostTitles
{
public:
	CHostTitles();
	CHostTitles(const CHostTitles&) = delete;
	CHostTitles& operator=(const CHostTitles&) = delete;

	// Replaces the file's titles with those of the text; each bad block is skipped
	// with a warning naming the file and line. Answers the blocks read.
	int Parse(const char* fileName, const std::string& text);
	// Reads the file through the file system; a missing file keeps only the built-in records.
	int Load(IFileSystem* fileSystem, const char* fileName = "scripts/title_texts.txt");
	// Null when no record has the name (compared without case).
	client_textmessage_t* Find(const char* name);
	size_t Count() const { return m_records.size(); }

	static constexpr int kNetMessageTextSize = 512;

private:
	struct Record
	{
		client_textmessage_t data{};
		std::string font, name, message;
		std::vector<char> buffer; // the network records' writable text
	};
	void AddBuiltIns();
	Record& Add(const std::string& name);

	std::deque<Record> m_records; // records keep their addresses
};
