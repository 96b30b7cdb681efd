/*
 * Serves game-relative file names from an ordered list of root directories on disk. A name is
 * split into components, the path id picks the roots, and each component is then matched against
 * the disk without regard to case. Reads try the roots in order, while writes, renames and copies
 * use just one. Open files are kept in a set that a handle is checked against before use, and a
 * find keeps its own list of names from FindFirst until FindClose. When writes are discarded, the
 * operations that would change the disk return early or work on a temporary file.
 */
#include "platform/host/filesystem/host_filesystem.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/host_factory.h"

// A FileRef given to callers is a pointer to one of these; m_open holds those still open, and
// Close or the destructor frees them.
struct CHostFileSystem::OpenFile
{
	FILE* fp;
};

namespace
{
// Splits a game-relative name into its components; false for names that would
// leave the search root (absolute, drive letters, "..").
bool SplitRelative(const char* name, std::vector<std::string>& parts)
{
	// Backslashes count as slashes, and empty or "." components are dropped: "./SCRIPTS//a.txt"
	// gives {"SCRIPTS", "a.txt"}.
	parts.clear();
	if (!name || !*name)
		return false;
	std::string s(name);
	for (char& c : s)
		if (c == '\\')
			c = '/';
	// This runs after the slashes are unified, so a leading backslash is refused as absolute too.
	// "c:x" is refused as well as "c:/x".
	if (s[0] == '/' || (s.size() >= 2 && isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':'))
		return false;
	size_t start = 0;
	// The bound includes s.size() so that a name ending in a slash yields one last empty part,
	// which is skipped. For "a/" start goes 0, 2, 3 and the loop ends.
	while (start <= s.size())
	{
		size_t slash = s.find('/', start);
		if (slash == std::string::npos)
			slash = s.size();
		std::string part = s.substr(start, slash - start);
		start = slash + 1;
		if (part.empty() || part == ".")
			continue;
		// Refused even where the whole name would stay inside the root, as in "a/../b".
		if (part == "..")
			return false;
		parts.push_back(std::move(part));
	}
	// A name such as "." leaves no components and so names nothing.
	return !parts.empty();
}

bool IsDirectory(const std::string& path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The entry of dir named part, spelled exactly or else differing only in case.
bool MatchEntry(const std::string& dir, const std::string& part, std::string& out)
{
	std::string exact = dir + "/" + part;
	struct stat st;
	// The exact spelling is tried first: it saves reading the folder, and it wins when another
	// entry differs only in case.
	if (stat(exact.c_str(), &st) == 0)
	{
		out = exact;
		return true;
	}
	DIR* d = opendir(dir.c_str());
	if (!d)
		return false;
	bool found = false;
	while (dirent* e = readdir(d))
	{
		if (strcasecmp(e->d_name, part.c_str()) == 0)
		{
			out = dir + "/" + e->d_name;
			found = true;
			break;
		}
	}
	closedir(d);
	return found;
}

// Walks the folders of parts under root; the last component is matched when
// present, otherwise spelled as given (when mayCreate).
bool Resolve(const std::string& root, const std::vector<std::string>& parts, bool mayCreate, std::string& out)
{
	// An empty root stands for the current directory.
	std::string path = root.empty() ? "." : root;
	for (size_t i = 0; i < parts.size(); ++i)
	{
		std::string next;
		bool last = i + 1 == parts.size();
		// Only the last component may be missing, and only for a write. A missing folder on the
		// way fails, so callers that want folders must make them first.
		if (!MatchEntry(path, parts[i], next))
		{
			if (!(last && mayCreate))
				return false;
			next = path + "/" + parts[i];
		}
		else if (!last && !IsDirectory(next))
			return false;
		path = std::move(next);
	}
	out = std::move(path);
	return true;
}
// "*" matches any run of characters; the rest match one character each, without regard to case.
bool WildcardMatch(const char* pattern, const char* name)
{
	if (*pattern == '\0')
		return *name == '\0';
	// The star either ends here or swallows one more character. For "*.txt" and "a.txt", ".txt"
	// fails against "a.txt", then the star takes "a" and the rest matches.
	if (*pattern == '*')
		return WildcardMatch(pattern + 1, name) || (*name && WildcardMatch(pattern, name + 1));
	return *name && tolower(static_cast<unsigned char>(*pattern)) == tolower(static_cast<unsigned char>(*name)) &&
		   WildcardMatch(pattern + 1, name + 1);
}
} // namespace

// Gathers the matches of all the chosen roots up front, so later changes on disk don't alter a
// running find. The returned pointer refers to a string held in m_finds and is good until
// FindClose for that handle. Handle 0 means that no find was started.
const char* CHostFileSystem::FindFirst(const char* wildcard, int* handle, const char* pathID)
{
	if (handle)
		*handle = 0;
	if (!wildcard || !handle)
		return nullptr;
	std::string folder(wildcard);
	std::string pattern = folder;
	for (char& c : folder)
		if (c == '\\')
			c = '/';
	const size_t slash = folder.find_last_of('/');
	if (slash == std::string::npos)
		folder.clear();
	else
	{
		pattern = folder.substr(slash + 1);
		folder.erase(slash);
	}
	std::vector<std::string> parts;
	// An empty folder means the root itself; it must bypass SplitRelative, which returns false for
	// an empty name.
	if (!folder.empty() && !SplitRelative(folder.c_str(), parts))
		return nullptr;
	FindWalk walk;
	for (const SearchPath* sp : RootsFor(pathID, false))
	{
		std::string path = sp->root.empty() ? "." : sp->root;
		if (!parts.empty() && !Resolve(sp->root, parts, false, path))
			continue;
		DIR* dir = opendir(path.c_str());
		if (!dir)
			continue;
		while (const dirent* entry = readdir(dir))
		{
			// The regular file test keeps out subfolders, and with them the "." and ".." entries.
			if (!WildcardMatch(pattern.c_str(), entry->d_name) || !IsRegularFile(path + "/" + entry->d_name))
				continue;
			// A file present in several roots is listed once, in the spelling of the earliest
			// root.
			bool seen = false;
			for (const std::string& name : walk.names)
				seen = seen || strcasecmp(name.c_str(), entry->d_name) == 0;
			if (!seen)
				walk.names.push_back(entry->d_name);
		}
		closedir(dir);
	}
	if (walk.names.empty())
		return nullptr;
	// readdir gives no particular order, so sorting makes the result repeatable. It comes after
	// the merge, which depends on search order.
	std::sort(walk.names.begin(), walk.names.end());
	*handle = m_nextFind++;
	FindWalk& stored = m_finds[*handle] = std::move(walk);
	// Name 0 is returned right here, so FindNext begins at 1.
	stored.next = 1;
	return stored.names[0].c_str();
}

const char* CHostFileSystem::FindNext(int handle)
{
	// An unknown or closed handle ends the same way as a finished list, with null.
	auto found = m_finds.find(handle);
	if (found == m_finds.end() || found->second.next >= found->second.names.size())
		return nullptr;
	return found->second.names[found->second.next++].c_str();
}

void CHostFileSystem::FindClose(int handle) { m_finds.erase(handle); }

CHostFileSystem::~CHostFileSystem()
{
	for (OpenFile* f : m_open)
	{
		fclose(f->fp);
		delete f;
	}
}

void CHostFileSystem::AddSearchPath(const char* root, const char* pathID, bool addToHead)
{
	if (!root)
		return;
	SearchPath sp{root, pathID ? pathID : ""};
	// Trailing slashes are cut so that "dir/" and "dir" compare equal in RootsFor and
	// RemoveSearchPath. The size test keeps "/" itself whole.
	while (sp.root.size() > 1 && sp.root.back() == '/')
		sp.root.pop_back();
	if (addToHead)
		m_paths.insert(m_paths.begin(), std::move(sp));
	else
		m_paths.push_back(std::move(sp));
}

void CHostFileSystem::RemoveAllSearchPaths() { m_paths.clear(); }

void CHostFileSystem::RemoveSearchPath(const char* root, const char* pathID)
{
	// Trimmed the same way as in AddSearchPath, or a root added as "dir/" would not be found
	// again. A null path id matches only entries stored with an empty one.
	std::string trimmed = root ? root : "";
	while (trimmed.size() > 1 && trimmed.back() == '/')
		trimmed.pop_back();
	const std::string id = pathID ? pathID : "";
	m_paths.erase(std::remove_if(m_paths.begin(), m_paths.end(),
								 [&](const SearchPath& sp) { return sp.root == trimmed && strcasecmp(sp.pathID.c_str(), id.c_str()) == 0; }),
				  m_paths.end());
}

// Lists the roots to try, in search order; a null or empty path id accepts every entry. The
// pointers refer into m_paths and hold only until that vector changes. For a write the list has at
// most one root.
std::vector<const CHostFileSystem::SearchPath*> CHostFileSystem::RootsFor(const char* pathID, bool forWrite) const
{
	std::vector<const SearchPath*> roots;
	// A write that names no path goes to the write path when there is one, never into the
	// first folder searched (the game's own files).
	if (forWrite && (!pathID || !*pathID))
	{
		for (const SearchPath& sp : m_paths)
			if (strcasecmp(sp.pathID.c_str(), "DEFAULT_WRITE_PATH") == 0)
			{
				roots.push_back(&sp);
				return roots;
			}
	}
	for (const SearchPath& sp : m_paths)
	{
		if (pathID && *pathID && strcasecmp(sp.pathID.c_str(), pathID) != 0)
			continue;
		// One directory may be listed under several ids. With a as MOD, a as GAME and b as GAME, a
		// search without an id visits a and then b.
		bool seen = false;
		for (const SearchPath* r : roots)
			seen = seen || r->root == sp.root;
		if (!seen)
			roots.push_back(&sp);
		if (forWrite)
			break;
	}
	return roots;
}

std::string CHostFileSystem::ResolveExisting(const char* fileName, const char* pathID) const
{
	std::vector<std::string> parts;
	if (!SplitRelative(fileName, parts))
		return std::string();
	// The first root holding a regular file wins. A folder of the same name in an earlier root
	// doesn't stop the search.
	for (const SearchPath* sp : RootsFor(pathID, false))
	{
		std::string path;
		if (Resolve(sp->root, parts, false, path) && IsRegularFile(path))
			return path;
	}
	return std::string();
}

bool CHostFileSystem::GetLocalPath(const char* fileName, char* localPath, int localPathBufferSize)
{
	if (!localPath || localPathBufferSize <= 0)
		return false;
	std::string path = ResolveExisting(fileName);
	if (path.empty())
	{
		// On failure the buffer still receives the name as given, cut to fit, so the caller has a
		// terminated string either way.
		snprintf(localPath, static_cast<size_t>(localPathBufferSize), "%s", fileName ? fileName : "");
		return false;
	}
	char absolute[PATH_MAX];
	// If realpath fails, the path found through the search root is kept.
	if (realpath(path.c_str(), absolute))
		path = absolute;
	snprintf(localPath, static_cast<size_t>(localPathBufferSize), "%s", path.c_str());
	return true;
}

FileRef CHostFileSystem::Open(const char* fileName, const char* options, const char* pathID)
{
	if (!options)
		return FILESYSTEM_INVALID_HANDLE;
	// "//ID/NAME" names the path id in the name itself.
	std::string namedPathID;
	// The id in the name overrides the pathID argument: "//MOD/both.txt" opens "both.txt" under
	// "MOD". Without a second slash, or with an empty id, the open fails. namedPathID is declared
	// outside this block because pathID goes on pointing into it.
	if (fileName && fileName[0] == '/' && fileName[1] == '/')
	{
		const char* slash = strchr(fileName + 2, '/');
		if (!slash || slash == fileName + 2)
			return FILESYSTEM_INVALID_HANDLE;
		namedPathID.assign(fileName + 2, slash);
		pathID = namedPathID.c_str();
		fileName = slash + 1;
	}
	char kind = options[0];
	if (kind != 'r' && kind != 'w' && kind != 'a')
		return FILESYSTEM_INVALID_HANDLE;
	bool update = strchr(options, '+') != nullptr;
	// "r+" can write too, so it is diverted along with "w" and "a".
	if (m_writesDiscarded && (kind != 'r' || update))
	{
		// An unnamed file, gone when closed.
		FILE* scratch = tmpfile();
		if (!scratch)
			return FILESYSTEM_INVALID_HANDLE;
		auto* file = new OpenFile{scratch};
		m_open.insert(file);
		return file;
	}

	std::string path;
	if (kind == 'r')
	{
		// Reading searches all matching roots, and "r+" takes this way as well, so it updates the
		// file in whichever root it was found.
		path = ResolveExisting(fileName, pathID);
	}
	else
	{
		std::vector<std::string> parts;
		if (!SplitRelative(fileName, parts))
			return FILESYSTEM_INVALID_HANDLE;
		std::vector<const SearchPath*> roots = RootsFor(pathID, true);
		// The last component may be new, but an existing entry is reused in its own spelling
		// instead of adding a second file that differs in case.
		if (roots.empty() || !Resolve(roots[0]->root, parts, true, path) || IsDirectory(path))
			return FILESYSTEM_INVALID_HANDLE;
	}
	if (path.empty())
		return FILESYSTEM_INVALID_HANDLE;

	// Files are opened in binary whatever the options say: "wt" becomes "wb" and "r+" becomes
	// "rb+". Without an update the third character ends the string early.
	char mode[4] = {kind, 'b', update ? '+' : '\0', '\0'};
	FILE* fp = fopen(path.c_str(), mode);
	if (!fp)
		return FILESYSTEM_INVALID_HANDLE;
	auto* file = new OpenFile{fp};
	m_open.insert(file);
	return file;
}

CHostFileSystem::OpenFile* CHostFileSystem::Lookup(FileRef file) const
{
	auto* f = static_cast<OpenFile*>(file);
	// The pointer is only looked up by value and not followed, so a handle already closed gives
	// null without touching freed memory.
	return (f && m_open.count(f)) ? f : nullptr;
}

void CHostFileSystem::Close(FileRef file)
{
	OpenFile* f = Lookup(file);
	if (!f)
		return;
	// Taken out of the set before it is freed, so that the destructor doesn't close it again.
	m_open.erase(f);
	fclose(f->fp);
	delete f;
}

int CHostFileSystem::Read(void* output, int size, FileRef file)
{
	OpenFile* f = Lookup(file);
	if (!f || !output || size <= 0)
		return 0;
	// Returns the bytes read, which are fewer than size at the end of the file; a refused call
	// returns 0 as well.
	return static_cast<int>(fread(output, 1, static_cast<size_t>(size), f->fp));
}

int CHostFileSystem::Write(const void* input, int size, FileRef file)
{
	OpenFile* f = Lookup(file);
	if (!f || !input || size <= 0)
		return 0;
	return static_cast<int>(fwrite(input, 1, static_cast<size_t>(size), f->fp));
}

void CHostFileSystem::Flush(FileRef file)
{
	if (OpenFile* f = Lookup(file))
		fflush(f->fp);
}

void CHostFileSystem::Seek(FileRef file, int position, FileSystemSeek_t seekType)
{
	OpenFile* f = Lookup(file);
	if (!f)
		return;
	// Any value other than current or tail counts from the start.
	const int whence =
		seekType == FILESYSTEM_SEEK_CURRENT ? SEEK_CUR : (seekType == FILESYSTEM_SEEK_TAIL ? SEEK_END : SEEK_SET);
	fseek(f->fp, position, whence);
}

unsigned int CHostFileSystem::Size(FileRef file)
{
	OpenFile* f = Lookup(file);
	if (!f)
		return 0;
	// Bytes still in the stdio buffer are unknown to fstat, so they are pushed out first to be
	// counted.
	fflush(f->fp);
	struct stat st;
	if (fstat(fileno(f->fp), &st) != 0 || st.st_size < 0)
		return 0;
	// Larger files report UINT_MAX instead of a wrapped size.
	return st.st_size > static_cast<off_t>(UINT_MAX) ? UINT_MAX : static_cast<unsigned int>(st.st_size);
}

bool CHostFileSystem::FileExists(const char* fileName, const char* pathID)
{
	return !ResolveExisting(fileName, pathID).empty();
}

long CHostFileSystem::GetFileTime(const char* fileName, const char* pathID)
{
	std::string path = ResolveExisting(fileName, pathID);
	struct stat st;
	if (path.empty() || stat(path.c_str(), &st) != 0)
		return 0;
	// Modification time in seconds; 0 is what a missing file gives.
	return static_cast<long>(st.st_mtime);
}

void CHostFileSystem::RemoveFile(const char* fileName, const char* pathID)
{
	if (m_writesDiscarded)
		return;
	std::string path = ResolveExisting(fileName, pathID);
	if (!path.empty())
		unlink(path.c_str());
}

bool CHostFileSystem::RenameFile(const char* oldName, const char* newName, const char* pathID)
{
	if (m_writesDiscarded)
		return true;
	std::vector<std::string> oldParts, newParts;
	std::vector<const SearchPath*> roots = RootsFor(pathID, true);
	if (roots.empty() || !SplitRelative(oldName, oldParts) || !SplitRelative(newName, newParts))
		return false;
	std::string from, to;
	// Both names resolve under the single write root, so a file found only in a later search root
	// can't be moved. An existing target file is replaced under its spelling on disk.
	if (!Resolve(roots[0]->root, oldParts, false, from) || !IsRegularFile(from) ||
		!Resolve(roots[0]->root, newParts, true, to) || IsDirectory(to))
		return false;
	return rename(from.c_str(), to.c_str()) == 0;
}

// Both names stay inside the write root: a name with ".." or an absolute one is refused by
// SplitRelative.
bool CHostFileSystem::CopyFile(const char* source, const char* destination, const char* pathID)
{
	if (m_writesDiscarded)
		return true;
	std::vector<std::string> sourceParts, destinationParts;
	std::vector<const SearchPath*> roots = RootsFor(pathID, true);
	if (roots.empty() || !SplitRelative(source, sourceParts) || !SplitRelative(destination, destinationParts))
		return false;
	std::string from, to;
	if (!Resolve(roots[0]->root, sourceParts, false, from) || !IsRegularFile(from))
		return false;
	std::string folder;
	// Joins all but the last component: {"made", "here", "copy.txt"} gives "made/here".
	for (size_t i = 0; i + 1 < destinationParts.size(); ++i)
		folder += (i ? "/" : "") + destinationParts[i];
	// This reports nothing back; if a folder could not be made, the Resolve below fails on it.
	if (!folder.empty())
		CreateDirHierarchy(folder.c_str(), pathID);
	// A copy onto itself must stop here, since opening the target with "wb" would empty the source
	// before it is read.
	if (!Resolve(roots[0]->root, destinationParts, true, to) || IsDirectory(to) || to == from)
		return false;
	FILE* in = fopen(from.c_str(), "rb");
	if (!in)
		return false;
	FILE* out = fopen(to.c_str(), "wb");
	bool ok = out != nullptr;
	char buffer[8192];
	while (ok)
	{
		const size_t got = fread(buffer, 1, sizeof(buffer), in);
		if (got == 0)
		{
			// A read of 0 bytes is either the end of the file or an error, and ferror tells them
			// apart.
			ok = !ferror(in);
			break;
		}
		ok = fwrite(buffer, 1, got, out) == got;
	}
	fclose(in);
	// Closing writes the last buffered bytes, so a full disk may show only here.
	if (out && fclose(out) != 0)
		ok = false;
	// A partial copy is removed rather than left looking complete.
	if (!ok && out)
		remove(to.c_str());
	return ok;
}

void CHostFileSystem::CreateDirHierarchy(const char* path, const char* pathID)
{
	if (m_writesDiscarded)
		return;
	std::vector<std::string> parts;
	if (!SplitRelative(path, parts))
		return;
	std::vector<const SearchPath*> roots = RootsFor(pathID, true);
	if (roots.empty())
		return;
	std::string dir = roots[0]->root.empty() ? "." : roots[0]->root;
	for (const std::string& part : parts)
	{
		std::string next;
		// Folders already there are entered in their own spelling. The first component that can't
		// be made, or is not a folder, ends the walk, and folders made before it remain.
		if (!MatchEntry(dir, part, next))
		{
			next = dir + "/" + part;
			if (mkdir(next.c_str(), 0755) != 0)
				return;
		}
		else if (!IsDirectory(next))
			return;
		dir = std::move(next);
	}
}

bool CHostFileSystem::IsFileWritable(const char* fileName, const char* pathID)
{
	std::string path = ResolveExisting(fileName, pathID);
	return !path.empty() && access(path.c_str(), W_OK) == 0;
}

bool CHostFileSystem::SetFileWritable(const char* fileName, bool writable, const char* pathID)
{
	if (m_writesDiscarded)
		return true;
	std::string path = ResolveExisting(fileName, pathID);
	struct stat st;
	if (path.empty() || stat(path.c_str(), &st) != 0)
		return false;
	// Granting adds write for the owner only, while revoking takes it from all three classes: 0664
	// becomes 0444, and then 0644 when granted again.
	mode_t mode = writable ? (st.st_mode | S_IWUSR) : (st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH));
	// The mask drops the file type bits that st_mode also carries.
	return chmod(path.c_str(), mode & 07777) == 0;
}

FileNameRef CHostFileSystem::FindOrAddFileName(const char* fileName)
{
	if (!fileName || !*fileName)
		return nullptr;
	std::string key(fileName);
	// The key is the name's only stored form, so "Scripts\A.txt" and "scripts/a.txt" share a
	// handle, and String gives back "scripts/a.txt".
	for (char& c : key)
		c = c == '\\' ? '/' : static_cast<char>(tolower(static_cast<unsigned char>(c)));
	auto found = m_fileNameIndex.find(key);
	size_t handle;
	if (found != m_fileNameIndex.end())
	{
		handle = found->second;
	}
	else
	{
		m_fileNames.push_back(key);
		// The size after the push is the new index plus one, so the first handle is 1 and null
		// stays free to mean no name.
		handle = m_fileNames.size();
		m_fileNameIndex.emplace(std::move(key), handle);
	}
	return reinterpret_cast<FileNameRef>(handle);
}

bool CHostFileSystem::String(const FileNameRef& handle, char* buffer, int bufferSize)
{
	if (!buffer || bufferSize <= 0)
		return false;
	// Emptied first, so an unknown handle still leaves a terminated string.
	buffer[0] = 0;
	size_t index = reinterpret_cast<size_t>(handle);
	if (index == 0 || index > m_fileNames.size())
		return false;
	snprintf(buffer, static_cast<size_t>(bufferSize), "%s", m_fileNames[index - 1].c_str());
	return true;
}

CHostFileSystem& HostFileSystem()
{
	// The initializer runs once, on the first call, and registers the object with both factories
	// then. They receive its IFileSystem base, as the class has two bases.
	static CHostFileSystem* fs = []
	{
		static CHostFileSystem instance;
		IFileSystem* iface = &instance;
		HostFileSystemInterfaces().Register(QV_VERSION_FILE_SYSTEM, iface);
		HostEngineInterfaces().Register(QV_VERSION_FILE_SYSTEM, iface);
		return &instance;
	}();
	return *fs;
}

std::string HostShownPath(const std::string& name)
{
	// Only roots under "GAME" are searched, so a file found solely under another id is shown by
	// its plain name.
	const std::string found = HostFileSystem().ResolveExisting(name.c_str(), "GAME");
	if (found.empty())
		return name;
	char whole[PATH_MAX];
	return realpath(found.c_str(), whole) ? std::string(whole) : found;
}
