/*
 * Gives the tests a file system held in a map and a smart pointer for KeyValues trees. Names pass
 * through Key before each lookup, so case and slash direction do not matter, and path IDs are
 * ignored. An open handle stores the file's key and a read position, and reads and writes go to
 * the map entry directly.
 */
#pragma once
// Helpers for the key-value tests: an in-memory file system and an owning pointer.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/engine/ifilesystem.h"

class CMemoryFileSystem final : public IFileSystem
{
public:
	void Add(const std::string& name, const std::string& data) { m_files[Key(name)] = data; }
	const std::string* Find(const std::string& name) const
	{
		auto it = m_files.find(Key(name));
		return it == m_files.end() ? nullptr : &it->second;
	}
	// Goes up on each successful Open and down on Close, so a test can detect a handle left open.
	int openCount = 0;

	FileRef Open(const char* fileName, const char* options, const char* pathID = nullptr) override
	{
		if (!fileName || !options)
			return nullptr;
		std::string key = Key(fileName);
		// Reading needs an existing file, while opening for writing creates the file or empties
		// it.
		if (options[0] == 'r' && !m_files.count(key))
			return nullptr;
		if (options[0] == 'w')
		{
			// Lets tests provoke a failed open. The key is already normalized, so "ReadOnly\a.txt"
			// is refused too.
			if (key.rfind("readonly/", 0) == 0)
				return nullptr;
			m_files[key].clear();
		}
		++openCount;
		auto* h = new Handle{key, 0};
		return h;
	}
	void Close(FileRef file) override
	{
		if (file)
			--openCount;
		delete static_cast<Handle*>(file);
	}
	int Read(void* output, int size, FileRef file) override
	{
		auto* h = static_cast<Handle*>(file);
		const std::string& data = m_files[h->key];
		// Cut to what is left: with 10 bytes stored and the position at 8, a request for 4 gives
		// 2, and the next one gives 0.
		int n = static_cast<int>(std::min<size_t>(size, data.size() - h->pos));
		memcpy(output, data.data() + h->pos, n);
		h->pos += n;
		return n;
	}
	int Write(const void* input, int size, FileRef file) override
	{
		auto* h = static_cast<Handle*>(file);
		m_files[h->key].append(static_cast<const char*>(input), size);
		return size;
	}
	unsigned int Size(FileRef file) override
	{
		return static_cast<unsigned int>(m_files[static_cast<Handle*>(file)->key].size());
	}
	bool FileExists(const char* fileName, const char* pathID = nullptr) override
	{
		return m_files.count(Key(fileName)) != 0;
	}

private:
	struct Handle
	{
		std::string key;
		size_t pos;
	};
	static std::string Key(std::string name)
	{
		// Turns "Cfg\A.txt" into "cfg/a.txt". The cast matters because tolower is undefined for
		// negative char values.
		for (char& c : name)
			c = c == '\\' ? '/' : static_cast<char>(tolower(static_cast<unsigned char>(c)));
		return name;
	}
	std::map<std::string, std::string> m_files;
};

#include "brodel1/keyvalues/keyvalues.h"

// Releases a tree through deleteThis instead of plain delete.
struct KeyValuesDeleter
{
	void operator()(KeyValues* kv) const
	{
		if (kv)
			kv->deleteThis();
	}
};
using KVPtr = std::unique_ptr<KeyValues, KeyValuesDeleter>;

inline KVPtr ParseText(const char* text, bool escapes = false, IFileSystem* fs = nullptr,
					   const char* resource = "test.txt")
{
	KVPtr kv(new KeyValues("unnamed"));
	// Has to come before the load, which reads the text in this mode. The load's result is
	// dropped, so tests judge the tree itself, even after a parse error.
	kv->SetEscapeMode(escapes);
	kv->LoadFromBuffer(resource, text, fs);
	return kv;
}
