#pragma once
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/engine/ibasefilesystem.h"
#include "platform/engine/ifilesystem.h"

// The host's file system over directories on disk. Names are relative to a
// search root: absolute names and ".." components are refused, so a script
// cannot reach outside the game folder. The same object is the engine's base
// file system ("VBaseFileSystem007") for the client's image library.
class CHostFileSystem final : public IFileSystem, public IBaseFileSystem
{
public:
	CHostFileSystem() = default;
	~CHostFileSystem();
	CHostFileSystem(const CHostFileSystem&) = delete;
	CHostFileSystem& operator=(const CHostFileSystem&) = delete;

	// A root directory under a path id (compared without case); addToHead puts
	// it before the roots already added.
	void AddSearchPath(const char* root, const char* pathID, bool addToHead = false);
	void RemoveAllSearchPaths();
	// While discarded, what is written goes nowhere: an open for writing succeeds on a
	// file that vanishes when it is closed, and renames, removals and new folders are
	// left undone, so nothing reaches the disk and the writer is told nothing failed.
	void SetWritesDiscarded(bool discarded) { m_writesDiscarded = discarded; }
	// Every entry of that root under that path id.
	void RemoveSearchPath(const char* root, const char* pathID);

	FileRef Open(const char* fileName, const char* options, const char* pathID = nullptr) override;
	void Close(FileRef file) override;
	int Read(void* output, int size, FileRef file) override;
	int Write(const void* input, int size, FileRef file) override;
	void Flush(FileRef file) override;
	unsigned int Size(FileRef file) override;
	void Seek(FileRef file, int position, FileSystemSeek_t seekType) override;
	bool FileExists(const char* fileName, const char* pathID = nullptr) override;
	long GetFileTime(const char* fileName, const char* pathID = nullptr) override;
	void RemoveFile(const char* fileName, const char* pathID = nullptr) override;
	bool RenameFile(const char* oldName, const char* newName, const char* pathID = nullptr) override;
	bool CopyFile(const char* source, const char* destination, const char* pathID = nullptr) override;
	void CreateDirHierarchy(const char* path, const char* pathID = nullptr) override;
	bool IsFileWritable(const char* fileName, const char* pathID = nullptr) override;
	bool SetFileWritable(const char* fileName, bool writable, const char* pathID = nullptr) override;
	const char* FindFirst(const char* wildcard, int* handle, const char* pathID = nullptr) override;
	const char* FindNext(int handle) override;
	void FindClose(int handle) override;
	// Names are interned with "\" read as "/" and without regard to case.
	FileNameRef FindOrAddFileName(const char* fileName) override;
	bool String(const FileNameRef& handle, char* buffer, int bufferSize) override;
	bool GetLocalPath(const char* fileName, char* localPath, int localPathBufferSize) override;

	// The disk path an existing file resolves to, or "" (for tests and the host's own reports).
	std::string ResolveExisting(const char* fileName, const char* pathID = nullptr) const;

private:
	struct SearchPath
	{
		std::string root;
		std::string pathID;
	};
	struct OpenFile;

	std::vector<const SearchPath*> RootsFor(const char* pathID, bool forWrite) const;
	OpenFile* Lookup(FileRef file) const;

	std::vector<SearchPath> m_paths;
	std::unordered_set<OpenFile*> m_open;
	bool m_writesDiscarded = false;
	struct FindWalk
	{
		std::vector<std::string> names;
		size_t next = 0;
	};
	std::unordered_map<int, FindWalk> m_finds;
	int m_nextFind = 1;
	std::vector<std::string> m_fileNames; // handle n names m_fileNames[n - 1]
	std::unordered_map<std::string, size_t> m_fileNameIndex;
};

// The one instance the host hands out as "VFileSystem012" from both the engine
// and the file-system factory.
CHostFileSystem& HostFileSystem();

// How the host's messages name a file of the game folder: its whole path, wherever the
// game folder is (the --game folder's or ./game), as the engine's GetLocalPath answers it;
// NAME itself when it is not there. Every file the host reads is named this one way.
std::string HostShownPath(const std::string& name);
