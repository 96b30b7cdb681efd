/*
 * Keeps one derived-data element per file name and persists the set as a repository: a 16-byte
 * header, then length-prefixed entries. The sorted tree m_Elements maps a file system name handle
 * to an index into m_Data, which owns the elements, so the two are filled and emptied together.
 * Init loads the repository or marks the store dirty, GetElement compares stored and disk times
 * and rebuilds on a difference, and Shutdown saves what is dirty. SetFileSystem must come before
 * Init; without a file system no name can be looked up and GetElement returns null.
 */
#include "brodel1/containers/utlcachedfiledata.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "brodel1/buffer/bytebuffer.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/ifilesystem.h"
#include "platform/quenlib/qstrings.h"

namespace
{
const char* const kRepositoryPath = "MOD";
const int kMaxRepositoryBytes = 256 * 1024 * 1024;
} // namespace

CachedFileStore::CachedFileStore(const char* repositoryFileName, int version, PFNCOMPUTECACHEMETACHECKSUM checksumFunc,
								 UtlCachedFileDataType_t checkMode, bool neverCheckDisk, bool readOnly,
								 bool saveManifest)
	: m_Elements(0, 0, FileNameLess), m_nVersion(version), m_pfnMetaChecksum(checksumFunc), m_nFileCheckType(checkMode),
	  m_bNeverCheckDisk(neverCheckDisk), m_bReadOnly(readOnly), m_bSaveManifest(saveManifest)
{
	Q_strncpy(m_szRepositoryName, repositoryFileName ? repositoryFileName : "", sizeof(m_szRepositoryName));
}

// Frees the elements without saving; changes reach the repository only through Save, Shutdown or
// Reload.
CachedFileStore::~CachedFileStore() { RemoveAll(); }

// Orders entries by handle address, not by name, so the entry order in the repository can differ
// between runs. Loading does not depend on it, since GetIndex looks each name up again.
bool CachedFileStore::FileNameLess(const ElementType_t& a, const ElementType_t& b)
{
	// The casts give unrelated pointers a defined order, which a plain < would not promise.
	return reinterpret_cast<uintptr_t>(a.handle) < reinterpret_cast<uintptr_t>(b.handle);
}

// Ends the life of every pointer GetElement has returned.
void CachedFileStore::RemoveAll()
{
	for (IBaseCacheInfo* element : m_Data)
		delete element;
	m_Data.clear();
	m_Elements.RemoveAll();
}

int CachedFileStore::GetIndex(const char* fileName)
{
	if (!m_pFileSystem)
		return -1;
	ElementType_t search{m_pFileSystem->FindOrAddFileName(fileName), 0, -2, -1};
	if (!search.handle)
		return -1;
	int index = m_Elements.Find(search);
	if (index != m_Elements.InvalidIndex())
		return index;
	// The index is read before the push: with two elements stored, the new one gets 2. Its stored
	// time starts at 0, so a nonzero value from the disk counts as a change in GetElement.
	search.dataIndex = static_cast<int32_t>(m_Data.size());
	m_Data.push_back(CreateElement());
	return m_Elements.Insert(search);
}

bool CachedFileStore::Init()
{
	if (m_bInitialized)
		return true;
	m_bInitialized = true;

	if (!m_szRepositoryName[0])
		Error("CUtlCachedFileData:  Can't Init, no repository file specified.");

	// Computed once here and kept, so Save writes the same value the loaded repository was
	// compared with.
	m_nMetaChecksum = m_pfnMetaChecksum ? m_pfnMetaChecksum() : 0;

	FileRef file =
		m_pFileSystem ? m_pFileSystem->Open(m_szRepositoryName, "rb", kRepositoryPath) : FILESYSTEM_INVALID_HANDLE;
	if (file == FILESYSTEM_INVALID_HANDLE)
	{
		m_bDirty = true;
		return true;
	}

	unsigned int size = m_pFileSystem->Size(file);
	std::vector<unsigned char> data;
	bool read = size <= static_cast<unsigned int>(kMaxRepositoryBytes);
	if (read && size > 0)
	{
		data.resize(size);
		read = m_pFileSystem->Read(data.data(), static_cast<int>(size), file) == static_cast<int>(size);
	}
	m_pFileSystem->Close(file);

	if (!read || !ReadRepository(data.data(), static_cast<int>(data.size())))
	{
		// Entries restored before the damage was found are dropped too, so a repository counts
		// whole or not at all.
		RemoveAll();
		m_pFileSystem->RemoveFile(m_szRepositoryName, kRepositoryPath);
		m_bDirty = true;
	}
	return true;
}

// False when the repository must be discarded.
bool CachedFileStore::ReadRepository(const unsigned char* data, int size)
{
	CByteBuffer buffer(const_cast<unsigned char*>(data), size, false, size);
	int32_t cacheVersion = buffer.GetInt();
	int32_t version = buffer.GetInt();
	uint32_t checksum = buffer.GetUnsignedInt();
	int32_t count = buffer.GetInt();
	// One check covers all four reads, and an empty file ends here too. It comes before the
	// comparisons, which could otherwise report a short file as a version change.
	if (!buffer.IsValid())
	{
		Msg("Discarding repository '%s' due to damage\n", m_szRepositoryName);
		return false;
	}
	if (cacheVersion != UTL_CACHED_FILE_DATA_VERSION)
	{
		DevMsg("Discarding repository '%s' due to cache system version change\n", m_szRepositoryName);
		return false;
	}
	if (version != m_nVersion)
	{
		Msg("Discarding repository '%s' due to version change\n", m_szRepositoryName);
		return false;
	}
	if (checksum != m_nMetaChecksum)
	{
		Msg("Discarding repository '%s' due to meta checksum change\n", m_szRepositoryName);
		return false;
	}

	// Every entry needs at least its length word.
	if (count < 0 || count > buffer.GetBytesRemaining() / 4)
	{
		Msg("Discarding repository '%s' due to damage\n", m_szRepositoryName);
		return false;
	}
	for (int32_t i = 0; i < count; ++i)
	{
		int32_t length = buffer.GetInt();
		int start = buffer.TellGet();
		if (!buffer.IsValid() || length < 0 || length > buffer.GetBytesRemaining())
		{
			Msg("Discarding repository '%s' due to damage\n", m_szRepositoryName);
			return false;
		}
		// A buffer of its own confines Restore to this entry, and skipping by the stored length
		// finds the next entry however little Restore reads.
		CByteBuffer entry(const_cast<unsigned char*>(data) + start, length, false, length);
		buffer.SeekGet(CByteBuffer::SEEK_CURRENT, length);

		// A name must end within the 511 characters read back, or what follows it would be misread.
		char fileName[512];
		const unsigned char* body = data + start;
		bool ok = length > 0 && body[0] != 0 &&
				  memchr(body, 0, static_cast<size_t>(length < 512 ? length : 512)) != nullptr;
		entry.GetString(fileName, sizeof(fileName));
		int32_t fileTime = entry.GetInt();
		// GetIndex may add an element, so it is called only once the name and time are known to be
		// valid. A repeated name gets the existing element, restored again.
		int index = ok && entry.IsValid() ? GetIndex(fileName) : -1;
		if (index >= 0)
		{
			// diskFileTime stays -2, so the time on disk is left for the first use and not fetched
			// while loading.
			ElementType_t& element = m_Elements[index];
			element.fileTime = fileTime;
			m_Data[element.dataIndex]->Restore(entry);
		}
		// Validity is tested again because Restore may have run past the end of the entry.
		if (index < 0 || !entry.IsValid())
		{
			Msg("Discarding repository '%s' due to damage\n", m_szRepositoryName);
			return false;
		}
	}
	return true;
}

int32_t CachedFileStore::DiskFileTime(const char* fileName)
{
	if (!m_pFileSystem)
		return 0;
	if (m_nFileCheckType == UTL_CACHED_FILE_USE_TIMESTAMP)
	{
		// The repository stores 32 bits.
		return static_cast<int32_t>(static_cast<uint32_t>(m_pFileSystem->GetFileTime(fileName)));
	}
	// The size stands in for the time; a missing file counts as empty.
	FileRef file = m_pFileSystem->Open(fileName, "rb");
	if (!file)
		return 0;
	const unsigned int size = m_pFileSystem->Size(file);
	m_pFileSystem->Close(file);
	return static_cast<int32_t>(size);
}

bool CachedFileStore::EntryExists(const char* fileName) const
{
	if (!m_pFileSystem || !fileName)
		return false;
	ElementType_t search{m_pFileSystem->FindOrAddFileName(fileName), 0, -2, -1};
	return search.handle && m_Elements.Find(search) != m_Elements.InvalidIndex();
}

void CachedFileStore::ForceRecheckDiskInfo()
{
	for (int i = m_Elements.First(); i != m_Elements.InvalidIndex(); i = m_Elements.Next(i))
		m_Elements[i].diskFileTime = -2;
}

IBaseCacheInfo* CachedFileStore::GetElement(const char* fileName)
{
	int index = GetIndex(fileName);
	if (index < 0)
		return nullptr;
	ElementType_t& element = m_Elements[index];
	// Asked once and remembered, so later changes on disk go unseen until ForceRecheckDiskInfo or
	// Reload. With m_bNeverCheckDisk the stored time is copied, so the test below finds no
	// difference.
	if (element.diskFileTime == -2)
		element.diskFileTime = m_bNeverCheckDisk ? element.fileTime : DiskFileTime(fileName);
	if (element.fileTime != element.diskFileTime)
	{
		m_bDirty = true;
		if (!m_bReadOnly)
			m_Data[element.dataIndex]->Rebuild(fileName);
		// From here on the two times are equal, so the next call returns the element without
		// another Rebuild.
		element.fileTime = element.diskFileTime;
	}
	return m_Data[element.dataIndex];
}

void CachedFileStore::Save()
{
	if (!m_pFileSystem)
		return;

	char directory[sizeof(m_szRepositoryName)];
	Q_strncpy(directory, m_szRepositoryName, sizeof(directory));
	char* slash = nullptr;
	// Finds the last separator: "sub/test.cache" gives the directory "sub", and a bare name
	// creates none.
	for (char* p = directory; *p; ++p)
	{
		if (*p == '/' || *p == '\\')
			slash = p;
	}
	if (slash)
	{
		*slash = 0;
		m_pFileSystem->CreateDirHierarchy(directory, kRepositoryPath);
	}

	if (m_pFileSystem->FileExists(m_szRepositoryName, kRepositoryPath) &&
		!m_pFileSystem->IsFileWritable(m_szRepositoryName, kRepositoryPath))
		m_pFileSystem->SetFileWritable(m_szRepositoryName, true, kRepositoryPath);

	FileRef file = m_pFileSystem->Open(m_szRepositoryName, "wb", kRepositoryPath);
	if (file == FILESYSTEM_INVALID_HANDLE)
	{
		Msg("Unable to persist cache '%s', check file permissions\n", m_szRepositoryName);
		return;
	}

	CByteBuffer buffer;
	buffer.PutInt(UTL_CACHED_FILE_DATA_VERSION);
	buffer.PutInt(m_nVersion);
	buffer.PutUnsignedInt(m_nMetaChecksum);
	buffer.PutInt(static_cast<int32_t>(m_Elements.Count()));

	CByteBuffer entry;
	char fileName[512];
	for (int i = m_Elements.First(); i != m_Elements.InvalidIndex(); i = m_Elements.Next(i))
	{
		const ElementType_t& element = m_Elements[i];
		// The body is built apart because its length goes in front and is known only after the
		// element has saved. For "a.txt" with the string "built:a.txt" that is 6 + 4 + 12 = 22.
		entry.Clear();
		m_pFileSystem->String(element.handle, fileName, sizeof(fileName));
		entry.PutString(fileName);
		entry.PutInt(element.fileTime);
		m_Data[element.dataIndex]->Save(entry);
		buffer.PutInt(entry.TellPut());
		buffer.Put(entry.Base(), entry.TellPut());
	}

	int written = m_pFileSystem->Write(buffer.Base(), buffer.TellPut(), file);
	m_pFileSystem->Close(file);
	if (written != buffer.TellPut())
	{
		// A short write stays dirty; the next run discards what was left as damaged.
		Msg("Unable to persist cache '%s', check file permissions\n", m_szRepositoryName);
		return;
	}
	m_bDirty = false;

	if (m_bSaveManifest)
		SaveManifest();
}

namespace
{
// A dot counts only after the last separator: "sub/test.cache" becomes "sub/test.manifest", while
// "a.b/test" becomes "a.b/test.manifest".
void ManifestName(const char* repository, char* out, int outSize)
{
	Q_strncpy(out, repository, outSize);
	char* dot = nullptr;
	for (char* p = out; *p; ++p)
	{
		if (*p == '.')
			dot = p;
		else if (*p == '/' || *p == '\\')
			dot = nullptr;
	}
	if (dot)
		*dot = 0;
	Q_strncat(out, ".manifest", outSize);
}
} // namespace

void CachedFileStore::SaveManifest()
{
	char manifest[sizeof(m_szRepositoryName) + 16];
	ManifestName(m_szRepositoryName, manifest, sizeof(manifest));
	FileRef file = m_pFileSystem->Open(manifest, "wb", kRepositoryPath);
	if (file == FILESYSTEM_INVALID_HANDLE)
	{
		Msg("Unable to persist cache manifest '%s', check file permissions\n", manifest);
		return;
	}
	char fileName[512];
	char line[520];
	for (int i = m_Elements.First(); i != m_Elements.InvalidIndex(); i = m_Elements.Next(i))
	{
		m_pFileSystem->String(m_Elements[i].handle, fileName, sizeof(fileName));
		int length = snprintf(line, sizeof(line), "\"%s\"\r\n", fileName);
		m_pFileSystem->Write(
			line, length < static_cast<int>(sizeof(line)) ? length : static_cast<int>(sizeof(line)) - 1, file);
	}
	m_pFileSystem->Close(file);
}

void CachedFileStore::Shutdown()
{
	if (!m_bInitialized)
		return;
	m_bInitialized = false;
	if (m_bDirty)
	{
		Save();
	}
	else if (m_bSaveManifest && m_pFileSystem)
	{
		// Makes up a missing manifest even though the repository itself is unchanged.
		char manifest[sizeof(m_szRepositoryName) + 16];
		ManifestName(m_szRepositoryName, manifest, sizeof(manifest));
		if (!m_pFileSystem->FileExists(manifest, kRepositoryPath))
			SaveManifest();
	}
	// Comes last because Save and SaveManifest walk the elements.
	RemoveAll();
}

// Pointers from GetElement do not survive this: Shutdown deletes the elements, and Init creates
// new ones from the file.
void CachedFileStore::Reload()
{
	if (m_bInitialized)
		Shutdown();
	Init();
}
