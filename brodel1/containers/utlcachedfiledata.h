#pragma once
// A cache of data derived from files, one element per file name, kept between
// runs in a repository file. An element is rebuilt only when its file's time
// on disk differs from the time stored with it; the whole repository is
// discarded when its format, its version or its meta checksum changes.
#include <cstdint>
#include <vector>

#include "brodel1/containers/utlsortedtree.h"

class CByteBuffer;
class IFileSystem;

// What the container keeps per file; operations in this slot order.
class IBaseCacheInfo
{
public:
	virtual void Save(CByteBuffer& buffer) = 0;
	virtual void Restore(CByteBuffer& buffer) = 0;
	virtual void Rebuild(const char* fileName) = 0;
	virtual ~IBaseCacheInfo() = default;
};

typedef unsigned int (*PFNCOMPUTECACHEMETACHECKSUM)();

enum UtlCachedFileDataType_t
{
	UTL_CACHED_FILE_USE_TIMESTAMP = 0,
	UTL_CACHED_FILE_USE_FILESIZE,
};

// The repository's own format version.
#define UTL_CACHED_FILE_DATA_VERSION 2

class CachedFileStore
{
public:
	CachedFileStore(const char* repositoryFileName, int version, PFNCOMPUTECACHEMETACHECKSUM checksumFunc,
						   UtlCachedFileDataType_t checkMode, bool neverCheckDisk, bool readOnly, bool saveManifest);
	virtual ~CachedFileStore();
	CachedFileStore(const CachedFileStore&) = delete;
	CachedFileStore& operator=(const CachedFileStore&) = delete;

	// The file system the repository and the files' times come from.
	void SetFileSystem(IFileSystem* fileSystem) { m_pFileSystem = fileSystem; }

	bool Init();
	void Shutdown();
	void Save();
	void Reload();

	// The file's entry, added (with a new element) when the file has none; -1 without a file system.
	int GetIndex(const char* fileName);
	// Whether the file has an element, without adding one.
	bool EntryExists(const char* fileName) const;
	// Every file's time is asked of the file system again at its next use.
	void ForceRecheckDiskInfo();

	bool IsInitialized() const { return m_bInitialized; }
	bool IsDirty() const { return m_bDirty; }
	int Count() const { return static_cast<int>(m_Elements.Count()); }
	const char* RepositoryFileName() const { return m_szRepositoryName; }

protected:
	IBaseCacheInfo* GetElement(const char* fileName);
	virtual IBaseCacheInfo* CreateElement() = 0;

private:
	struct ElementType_t
	{
		void* handle; // the file system's handle of the file name
		int32_t fileTime;
		int32_t diskFileTime; // -2: not yet checked since Init
		int32_t dataIndex;
	};
	static bool FileNameLess(const ElementType_t& a, const ElementType_t& b);

	bool ReadRepository(const unsigned char* data, int size);
	void SaveManifest();
	void RemoveAll();
	int32_t DiskFileTime(const char* fileName);

	IFileSystem* m_pFileSystem = nullptr;
	CUtlSortedTree<ElementType_t, int> m_Elements;
	std::vector<IBaseCacheInfo*> m_Data;
	char m_szRepositoryName[260];
	int m_nVersion;
	PFNCOMPUTECACHEMETACHECKSUM m_pfnMetaChecksum;
	unsigned int m_nMetaChecksum = 0;
	UtlCachedFileDataType_t m_nFileCheckType;
	bool m_bNeverCheckDisk;
	bool m_bReadOnly;
	bool m_bSaveManifest;
	bool m_bDirty = false;
	bool m_bInitialized = false;
};

template <class T> class CUtlCachedFileData : public CachedFileStore
{
public:
	CUtlCachedFileData(const char* repositoryFileName, int version, PFNCOMPUTECACHEMETACHECKSUM checksumFunc = nullptr,
					   UtlCachedFileDataType_t checkMode = UTL_CACHED_FILE_USE_TIMESTAMP, bool neverCheckDisk = false,
					   bool readOnly = false, bool saveManifest = false)
		: CachedFileStore(repositoryFileName, version, checksumFunc, checkMode, neverCheckDisk, readOnly,
								 saveManifest)
	{
	}
	~CUtlCachedFileData() override = default;

	// The element of the file, brought up to date with the file on disk.
	T* Get(const char* fileName) { return static_cast<T*>(GetElement(fileName)); }

protected:
	IBaseCacheInfo* CreateElement() override { return new T; }
};
