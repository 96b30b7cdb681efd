#pragma once
// The engine's base file system, "VBaseFileSystem007": plain file access by
// name, for code that needs no search paths of its own (the image library's
// TGA reader and writer).

#define QV_VERSION_BASE_FILE_SYSTEM "VBaseFileSystem007"

typedef void* FileRef;

enum FileSystemSeek_t
{
	FILESYSTEM_SEEK_HEAD = 0,
	FILESYSTEM_SEEK_CURRENT,
	FILESYSTEM_SEEK_TAIL,
};

class IBaseFileSystem
{
public:
	// Both answer the bytes actually moved (0 on a bad handle).
	virtual int Read(void* output, int size, FileRef file) = 0;
	virtual int Write(const void* input, int size, FileRef file) = 0;
	// options as for fopen ("rb", "wb", ...); null when the file cannot be opened.
	virtual FileRef Open(const char* fileName, const char* options, const char* pathID = nullptr) = 0;
	virtual void Close(FileRef file) = 0;
	virtual void Seek(FileRef file, int position, FileSystemSeek_t seekType) = 0;
	virtual unsigned int Size(FileRef file) = 0;

protected:
	~IBaseFileSystem() = default;
};
