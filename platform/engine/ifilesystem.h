#pragma once
// The engine's file system, "VFileSystem012": files of the game folder found
// through search paths. A path id ("MOD", "GAME", ...) names one or more search
// roots; no path id means every root in the order they were added. Names may
// use "\" or "/" and are matched without regard to case.

#include <cstdio>

#define QV_VERSION_FILE_SYSTEM "VFileSystem012"

typedef void* FileRef;
#define FILESYSTEM_INVALID_HANDLE (static_cast<FileRef>(nullptr))
// A file name interned by the file system; equal names give equal handles.
typedef void* FileNameRef;

class IFileSystem
{
public:
	// options as for fopen: "rb", "rt", "wb", "wt", "ab", "ab+", "r+b", ...
	// Reads search the roots in order; writes go to the first root of the path id.
	virtual FileRef Open(const char* fileName, const char* options, const char* pathID = nullptr) = 0;
	// A null or unknown handle is ignored.
	virtual void Close(FileRef file) = 0;
	// Both answer the bytes actually moved (0 on a bad handle).
	virtual int Read(void* output, int size, FileRef file) = 0;
	virtual int Write(const void* input, int size, FileRef file) = 0;
	virtual unsigned int Size(FileRef file) = 0;
	virtual bool FileExists(const char* fileName, const char* pathID = nullptr) = 0;

	// The operations below answer as for a missing file in file systems that
	// do not offer them (the small in-memory ones of the tests).
	// Hands what was written so far to the disk; a null or unknown handle is ignored.
	virtual void Flush(FileRef file) {}
	// Modification time of the file in seconds; 0 when it does not exist.
	virtual long GetFileTime(const char* fileName, const char* pathID = nullptr) { return 0; }
	virtual void RemoveFile(const char* fileName, const char* pathID = nullptr) {}
	// Moves a file of the path id's write root to a new name there, replacing
	// any file of that name; false when it could not.
	virtual bool RenameFile(const char* oldName, const char* newName, const char* pathID = nullptr) { return false; }
	// Copies a file of the path id's write root to a new name there (making its folder,
	// replacing any file of that name); false when it could not.
	virtual bool CopyFile(const char* source, const char* destination, const char* pathID = nullptr) { return false; }
	// Creates every missing folder of path under the first root of the path id.
	virtual void CreateDirHierarchy(const char* path, const char* pathID = nullptr) {}
	virtual bool IsFileWritable(const char* fileName, const char* pathID = nullptr) { return false; }
	virtual bool SetFileWritable(const char* fileName, bool writable, const char* pathID = nullptr) { return false; }
	// A walk over the files one folder holds whose names match a wildcard
	// ("maps/*.ent": "*" matches any run of characters): the first name (without
	// its folder) or null; FindNext gives the next or null; FindClose ends the walk.
	virtual const char* FindFirst(const char* wildcard, int* handle, const char* pathID = nullptr)
	{
		if (handle)
			*handle = 0;
		return nullptr;
	}
	virtual const char* FindNext(int handle) { return nullptr; }
	virtual void FindClose(int handle) {}
	// Null for no name.
	virtual FileNameRef FindOrAddFileName(const char* fileName) { return nullptr; }
	// The name behind a handle; false (and empty text) for an unknown handle.
	virtual bool String(const FileNameRef& handle, char* buffer, int bufferSize)
	{
		if (buffer && bufferSize > 0)
			buffer[0] = 0;
		return false;
	}

	// Asks that the file be on local disk before its local path is asked for; a file
	// system whose files are all local has nothing to do.
	virtual void MakeLocal(const char* fileName) {}
	// The full local path of an existing file, always terminated; false (and the name as
	// given) when the file system has no such file on disk.
	virtual bool GetLocalPath(const char* fileName, char* localPath, int localPathBufferSize)
	{
		if (!localPath || localPathBufferSize <= 0)
			return false;
		snprintf(localPath, static_cast<size_t>(localPathBufferSize), "%s", fileName ? fileName : "");
		return false;
	}

protected:
	~IFileSystem() = default;
};
