/*
 * Runs CachedFileStore, through a template instance, against real files in a temporary folder.
 * Repositories are either written by the store and compared byte for byte with ones built by
 * Header and Entry, or built that way first and then loaded. A restored element can hold the same
 * text as a rebuilt one, so g_rebuilds counts the Rebuild calls to tell them apart. Each test
 * starts from the fixture's new folder and reset globals.
 */
#include "brodel1/containers/utlcachedfiledata.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "brodel1/buffer/bytebuffer.h"
#include "platform/brodel0/dbg.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/testing/qv_testing.h"

namespace
{
// Global because the cache creates its elements itself, out of the test's reach; SetUp resets it.
int g_rebuilds = 0;

// Holds the text "built:<file name>"; saves it as one string.
class CTestCacheInfo : public IBaseCacheInfo
{
public:
	void Save(CByteBuffer& buffer) override { buffer.PutString(text.c_str()); }
	void Restore(CByteBuffer& buffer) override
	{
		char value[256];
		buffer.GetString(value, sizeof(value));
		text = value;
	}
	void Rebuild(const char* fileName) override
	{
		++g_rebuilds;
		text = std::string("built:") + fileName;
	}
	std::string text;
};

unsigned int g_metaChecksum = 0x1234;
unsigned int MetaChecksum() { return g_metaChecksum; }

typedef CUtlCachedFileData<CTestCacheInfo> TestCache;

// Low byte first whatever the host's order: 0x1234 gives 34 12 00 00.
std::vector<unsigned char> Le32(uint32_t v)
{
	return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
			static_cast<unsigned char>(v >> 24)};
}

void Append(std::vector<unsigned char>& out, const std::vector<unsigned char>& more)
{
	out.insert(out.end(), more.begin(), more.end());
}

void AppendString(std::vector<unsigned char>& out, const std::string& s)
{
	out.insert(out.end(), s.begin(), s.end());
	out.push_back(0);
}

// Four words, 16 bytes: format version, the cache's own version, meta checksum, entry count.
std::vector<unsigned char> Header(uint32_t systemVersion, uint32_t version, uint32_t checksum, uint32_t count)
{
	std::vector<unsigned char> out;
	for (uint32_t v : {systemVersion, version, checksum, count})
		Append(out, Le32(v));
	return out;
}

// One entry: length word, then the name, the time and the test element's string.
std::vector<unsigned char> Entry(const std::string& name, int32_t time, const std::string& text)
{
	std::vector<unsigned char> body;
	AppendString(body, name);
	Append(body, Le32(static_cast<uint32_t>(time)));
	AppendString(body, text);
	// The length counts the body without itself: "a.txt", a time and "one" give 6 + 4 + 4 = 14.
	std::vector<unsigned char> out = Le32(static_cast<uint32_t>(body.size()));
	Append(out, body);
	return out;
}

class CachedFileDataTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		char tmpl[] = "/tmp/qv_cachedfiledata_XXXXXX";
		ASSERT_NE(mkdtemp(tmpl), nullptr);
		m_dir = tmpl;
		// Both path IDs lead to the same folder; the store opens its repository under MOD.
		m_fs.AddSearchPath(m_dir.c_str(), "GAME");
		m_fs.AddSearchPath(m_dir.c_str(), "MOD");
		g_rebuilds = 0;
		g_metaChecksum = 0x1234;
	}
	void TearDown() override
	{
		std::string command = "rm -rf '" + m_dir + "'";
		EXPECT_EQ(system(command.c_str()), 0);
	}

	// An mtime of 0 keeps the time of writing. Tests that compare times pass a fixed one, so their
	// results do not depend on the clock.
	void WriteFile(const std::string& name, const std::vector<unsigned char>& bytes, time_t mtime = 0)
	{
		std::string path = m_dir + "/" + name;
		std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
		if (mtime)
		{
			utimbuf times{mtime, mtime};
			utime(path.c_str(), &times);
		}
	}
	// Goes around the file system class, so what is compared is the bytes on disk. A missing file
	// gives an empty vector.
	std::vector<unsigned char> ReadFile(const std::string& name) const
	{
		std::ifstream in(m_dir + "/" + name, std::ios::binary);
		return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	}
	bool Exists(const std::string& name) const
	{
		struct stat st;
		return stat((m_dir + "/" + name).c_str(), &st) == 0;
	}

	std::string m_dir;
	CHostFileSystem m_fs;
};

TEST_F(CachedFileDataTest, WritesRebuildsOnlyChangedFilesAndRestores)
{
	WriteFile("b.txt", {'b'}, 1000);
	WriteFile("a.txt", {'a'}, 2000);
	{
		// The folder "sub" does not exist yet, so Save has to create it.
		TestCache cache("sub/test.cache", 7, MetaChecksum, UTL_CACHED_FILE_USE_TIMESTAMP, false, false, true);
		cache.SetFileSystem(&m_fs);
		ASSERT_TRUE(cache.Init());
		EXPECT_TRUE(cache.IsDirty()); // no repository yet
		EXPECT_EQ(cache.Get("b.txt")->text, "built:b.txt");
		EXPECT_EQ(cache.Get("a.txt")->text, "built:a.txt");
		// Both spellings give the same pointer, so no second element was made and the count below
		// stays at 2.
		EXPECT_EQ(cache.Get("A.TXT"), cache.Get("a.txt")) << "names are the file system's, without case";
		EXPECT_EQ(g_rebuilds, 2);
		// Writes the repository and the manifest; the destructor alone would not.
		cache.Shutdown();
		EXPECT_FALSE(cache.IsInitialized());
	}

	// Entries in the order of the file system's handles: b.txt was named first.
	std::vector<unsigned char> expected = Header(2, 7, 0x1234, 2);
	Append(expected, Entry("b.txt", 1000, "built:b.txt"));
	Append(expected, Entry("a.txt", 2000, "built:a.txt"));
	EXPECT_EQ(ReadFile("sub/test.cache"), expected);
	std::vector<unsigned char> manifest = ReadFile("sub/test.manifest");
	EXPECT_EQ(std::string(manifest.begin(), manifest.end()), "\"b.txt\"\r\n\"a.txt\"\r\n");

	TestCache cache("sub/test.cache", 7, MetaChecksum, UTL_CACHED_FILE_USE_TIMESTAMP, false, false, true);
	cache.SetFileSystem(&m_fs);
	ASSERT_TRUE(cache.Init());
	EXPECT_FALSE(cache.IsDirty());
	EXPECT_EQ(cache.Count(), 2);
	EXPECT_EQ(cache.Get("a.txt")->text, "built:a.txt");
	EXPECT_EQ(g_rebuilds, 2) << "an unchanged file is not rebuilt";
	EXPECT_FALSE(cache.IsDirty());

	// This cache has not asked for b.txt yet, so its disk time is still unread and no
	// ForceRecheckDiskInfo is needed: stored 1000 meets 3000.
	WriteFile("b.txt", {'B'}, 3000);
	EXPECT_EQ(cache.Get("b.txt")->text, "built:b.txt");
	EXPECT_EQ(g_rebuilds, 3);
	EXPECT_TRUE(cache.IsDirty());

	// Reload writes what changed and reads it back.
	cache.Reload();
	EXPECT_TRUE(cache.IsInitialized());
	EXPECT_FALSE(cache.IsDirty());
	std::vector<unsigned char> reloaded = ReadFile("sub/test.cache");
	ASSERT_GE(reloaded.size(), 16u);
	EXPECT_EQ(cache.Count(), 2);
	cache.Get("b.txt");
	EXPECT_EQ(g_rebuilds, 3);
}

TEST_F(CachedFileDataTest, TheSizeModeRebuildsWhenTheSizeChangesNotTheTime)
{
	WriteFile("a.txt", {'a', 'b', 'c'}, 1000);
	{
		TestCache cache("size.cache", 1, nullptr, UTL_CACHED_FILE_USE_FILESIZE, false, false, false);
		cache.SetFileSystem(&m_fs);
		cache.Init();
		EXPECT_EQ(cache.Get("a.txt")->text, "built:a.txt");
		EXPECT_EQ(g_rebuilds, 1);
		cache.Shutdown();
	}
	std::vector<unsigned char> expected = Header(2, 1, 0, 1);
	Append(expected, Entry("a.txt", 3, "built:a.txt"));
	EXPECT_EQ(ReadFile("size.cache"), expected) << "the size is stored where the time would be";

	TestCache cache("size.cache", 1, nullptr, UTL_CACHED_FILE_USE_FILESIZE, false, false, false);
	cache.SetFileSystem(&m_fs);
	cache.Init();
	// The next Get is the first in this cache: stored size 3 equals disk size 3, though the time
	// moved from 1000 to 5000.
	WriteFile("a.txt", {'x', 'y', 'z'}, 5000);
	cache.Get("a.txt");
	EXPECT_EQ(g_rebuilds, 1) << "a new time at the same size changes nothing";
	// Size 3 was remembered by the Get above; without this call the four-byte file would go
	// unnoticed.
	cache.ForceRecheckDiskInfo();
	WriteFile("a.txt", {'x', 'y', 'z', 'w'}, 5000);
	cache.Get("a.txt");
	EXPECT_EQ(g_rebuilds, 2) << "a new size rebuilds";
}

TEST_F(CachedFileDataTest, ReadOnlyAndNeverCheckDiskKeepStoredData)
{
	WriteFile("a.txt", {'a'}, 2000);
	std::vector<unsigned char> repository = Header(2, 1, 0, 1);
	// Stored time 1000 against 2000 on disk: with neither flag set this entry would be rebuilt.
	Append(repository, Entry("a.txt", 1000, "stored"));
	WriteFile("test.cache", repository);

	{
		TestCache cache("test.cache", 1, nullptr, UTL_CACHED_FILE_USE_TIMESTAMP, true, false, false);
		cache.SetFileSystem(&m_fs);
		cache.Init();
		EXPECT_EQ(cache.Get("a.txt")->text, "stored");
		EXPECT_FALSE(cache.IsDirty()) << "never-check-disk takes the stored time";
		cache.Shutdown();
	}
	{
		TestCache cache("test.cache", 1, nullptr, UTL_CACHED_FILE_USE_TIMESTAMP, false, true, false);
		cache.SetFileSystem(&m_fs);
		cache.Init();
		EXPECT_EQ(cache.Get("a.txt")->text, "stored");
		// No Shutdown follows, so the dirty cache is dropped without writing.
		EXPECT_TRUE(cache.IsDirty()) << "read-only notices the change but rebuilds nothing";
	}
	EXPECT_EQ(g_rebuilds, 0);
}

TEST_F(CachedFileDataTest, MissingRepositoryNameIsFatal)
{
	TestCache cache("", 1);
	cache.SetFileSystem(&m_fs);
	// Error surfaces here as a qv::FatalError, so returning from Init at all is the failure.
	try
	{
		cache.Init();
		ADD_FAILURE() << "Init without a repository name returned";
	}
	catch (const qv::FatalError& e)
	{
		EXPECT_STREQ(e.what(), "CUtlCachedFileData:  Can't Init, no repository file specified.");
	}
}

TEST_F(CachedFileDataTest, UnwritableRepositoryIsReportedAndStaysDirty)
{
	mkdir((m_dir + "/test.cache").c_str(), 0755); // a folder where the file should go
	TestCache cache("test.cache", 1);
	cache.SetFileSystem(&m_fs);
	qv::LogCapture log;
	cache.Init();
	cache.Get("a.txt");
	cache.Save();
	EXPECT_TRUE(log.Contains("Unable to persist cache 'test.cache', check file permissions\n")) << log.Text();
	// Save returns on the failed open before it reaches the line that clears the flag.
	EXPECT_TRUE(cache.IsDirty());
}

// Every repository that cannot be used is discarded whole: nothing of it is
// kept, the file is deleted and the container is dirty so that a fresh one is written.
TEST_F(CachedFileDataTest, DiscardsOutdatedOrDamagedRepositories)
{
	std::vector<unsigned char> good = Header(2, 7, 0x1234, 2);
	Append(good, Entry("a.txt", 5, "one"));
	Append(good, Entry("b.txt", 6, "two"));

	struct Case
	{
		const char* what;
		std::vector<unsigned char> bytes;
		const char* message;
	};
	std::vector<Case> cases;
	// The header checks run in a fixed order, so each header case keeps the fields tested before
	// its own correct.
	cases.push_back(
		{"version 1", Header(2, 1, 0x1234, 0), "Discarding repository 'test.cache' due to version change\n"});
	cases.push_back({"cache system version", Header(1, 7, 0x1234, 0),
					 "Discarding repository 'test.cache' due to cache system version change\n"});
	cases.push_back(
		{"meta checksum", Header(2, 7, 0x9999, 0), "Discarding repository 'test.cache' due to meta checksum change\n"});
	cases.push_back({"empty file", {}, "Discarding repository 'test.cache' due to damage\n"});
	cases.push_back({"short header", {2, 0, 0, 0, 7, 0}, "Discarding repository 'test.cache' due to damage\n"});
	// No bytes follow the header, so even a count of 1 would exceed 0 / 4.
	cases.push_back({"count beyond the data", Header(2, 7, 0x1234, 1000), "Discarding repository 'test.cache' due to damage\n"});
	cases.push_back({"negative count", Header(2, 7, 0x1234, 0xFFFFFFFFu), "Discarding repository 'test.cache' due to damage\n"});
	// The last entry promises 14 bytes and 11 remain. The first entry has been restored by then,
	// so the count of 0 checked below shows that it was dropped again.
	std::vector<unsigned char> cut(good.begin(), good.end() - 3);
	cases.push_back({"truncated last entry", cut, "Discarding repository 'test.cache' due to damage\n"});
	std::vector<unsigned char> longEntry = Header(2, 7, 0x1234, 1);
	Append(longEntry, Le32(0x7FFFFFF0));
	Append(longEntry, {'a', 0});
	cases.push_back({"entry length past the end", longEntry, "Discarding repository 'test.cache' due to damage\n"});
	std::vector<unsigned char> noName = Header(2, 7, 0x1234, 1);
	// Three bytes with no zero among them, so the name has no end.
	Append(noName, Le32(3));
	Append(noName, {'a', 'b', 'c'});
	cases.push_back({"unterminated name", noName, "Discarding repository 'test.cache' due to damage\n"});
	std::vector<unsigned char> noData = Header(2, 7, 0x1234, 1);
	// The name takes 2 bytes and the time 4, which uses up all 6, so the element's own string has
	// nothing left to read.
	Append(noData, Le32(6));
	Append(noData, {'a', 0, 1, 0, 0, 0});
	cases.push_back({"element data missing", noData, "Discarding repository 'test.cache' due to damage\n"});
	std::vector<unsigned char> garbage;
	// The fixed seed gives the same bytes on each run. The expected message stops before the
	// reason, which depends on the check the bytes fail first.
	uint32_t seed = 12345;
	for (int i = 0; i < 200; ++i)
	{
		seed = seed * 1103515245u + 12345u;
		garbage.push_back(static_cast<unsigned char>(seed >> 16));
	}
	cases.push_back({"garbage", garbage, "Discarding repository 'test.cache'"});

	// The cache system version case is reported through DevMsg, which needs the developer level
	// raised; it is put back after the loop.
	SetDeveloperLevel(1);
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		WriteFile("test.cache", c.bytes);
		TestCache cache("test.cache", 7, MetaChecksum);
		cache.SetFileSystem(&m_fs);
		qv::LogCapture log;
		EXPECT_TRUE(cache.Init());
		EXPECT_TRUE(log.Contains(c.message)) << log.Text();
		EXPECT_EQ(cache.Count(), 0);
		EXPECT_TRUE(cache.IsDirty());
		EXPECT_FALSE(Exists("test.cache"));

		// After the discard the cache works as new: this adds one element, so the fresh header
		// counts 1.
		cache.Get("a.txt");
		cache.Shutdown();
		std::vector<unsigned char> fresh = ReadFile("test.cache");
		ASSERT_GE(fresh.size(), 16u);
		EXPECT_EQ(std::vector<unsigned char>(fresh.begin(), fresh.begin() + 16), Header(2, 7, 0x1234, 1));
	}
	SetDeveloperLevel(0);

	// Shows that the truncated case failed for its missing bytes and not for some flaw in the
	// entries.
	WriteFile("test.cache", good);
	TestCache cache("test.cache", 7, MetaChecksum);
	cache.SetFileSystem(&m_fs);
	cache.Init();
	EXPECT_EQ(cache.Count(), 2) << "the well-formed repository the cases were cut from is read";
}
} // namespace
