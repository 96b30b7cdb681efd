/*
 * Exercises the host file system on real directories made afresh for each fixture test and removed
 * afterwards. Two roots, one under both MOD and GAME and the other under GAME alone, let the tests
 * tell which root answered. Results on disk are read back with plain streams, so that a fault in
 * the file system can't hide itself. The last test uses the shared instance instead and looks it
 * up through the two factories.
 */
#include "platform/host/filesystem/host_filesystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/host/host_factory.h"

namespace
{
// Root a is listed first and is therefore the write root for both ids; b is reachable only through
// GAME or a search without an id.
class HostFileSystemTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// mkdtemp replaces the X characters in place, so this must be a writable array and not a
		// pointer to a literal.
		char tmpl[] = "/tmp/qvfs_XXXXXX";
		ASSERT_NE(mkdtemp(tmpl), nullptr);
		m_dir = tmpl;
		m_a = m_dir + "/a";
		m_b = m_dir + "/b";
		mkdir(m_a.c_str(), 0755);
		mkdir(m_b.c_str(), 0755);
		mkdir((m_a + "/Scripts").c_str(), 0755);
		WriteDisk(m_a + "/Scripts/Weapon_Pistol.txt", "pistol-a");
		WriteDisk(m_b + "/only_b.txt", "bee");
		// The two copies of both.txt differ in content, which shows which root a read came from.
		WriteDisk(m_b + "/both.txt", "from-b");
		WriteDisk(m_a + "/both.txt", "from-a");
		m_fs.AddSearchPath(m_a.c_str(), "MOD");
		m_fs.AddSearchPath(m_a.c_str(), "GAME");
		// The trailing slash checks that AddSearchPath trims it.
		m_fs.AddSearchPath((m_b + "/").c_str(), "GAME");
	}
	void TearDown() override { system(("rm -rf '" + m_dir + "'").c_str()); }

	// The temporary stream closes at the end of the statement, so the text is on disk when this
	// returns.
	static void WriteDisk(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
	static std::string ReadDisk(const std::string& path)
	{
		std::ifstream in(path);
		std::stringstream ss;
		ss << in.rdbuf();
		return ss.str();
	}
	std::string ReadAll(const char* name, const char* pathID = nullptr)
	{
		FileRef f = m_fs.Open(name, "rb", pathID);
		if (!f)
			return "<none>";
		std::string data(m_fs.Size(f), '\0');
		int got = m_fs.Read(&data[0], static_cast<int>(data.size()), f);
		m_fs.Close(f);
		data.resize(got > 0 ? got : 0);
		return data;
	}

	std::string m_dir, m_a, m_b;
	CHostFileSystem m_fs;
};

TEST_F(HostFileSystemTest, NamesMatchWithoutCaseAndWithEitherSlash)
{
	EXPECT_EQ(ReadAll("scripts\\weapon_pistol.TXT"), "pistol-a");
	// Covers dropped "." and empty components, and a path id given in another case.
	EXPECT_EQ(ReadAll("./SCRIPTS//Weapon_Pistol.txt", "mod"), "pistol-a");
	EXPECT_TRUE(m_fs.FileExists("Scripts/WEAPON_PISTOL.txt"));
	EXPECT_FALSE(m_fs.FileExists("scripts/weapon_rifle.txt"));
	EXPECT_FALSE(m_fs.FileExists("scripts")); // a folder is not a file
	EXPECT_EQ(m_fs.Open("scripts", "rb"), FILESYSTEM_INVALID_HANDLE);
}

TEST_F(HostFileSystemTest, PathIdsSelectTheirRootsInOrder)
{
	EXPECT_FALSE(m_fs.FileExists("only_b.txt", "MOD"));
	EXPECT_TRUE(m_fs.FileExists("only_b.txt", "GAME"));
	EXPECT_TRUE(m_fs.FileExists("only_b.txt"));
	// An unknown id matches no root; it doesn't fall back to searching them all.
	EXPECT_FALSE(m_fs.FileExists("both.txt", "NOSUCHID"));
	EXPECT_EQ(ReadAll("both.txt", "GAME"), "from-a");

	// b is now listed twice under GAME, and its entry at the head comes before a. MOD is
	// unaffected, as b was never added to it.
	m_fs.AddSearchPath(m_b.c_str(), "GAME", true);
	EXPECT_EQ(ReadAll("both.txt", "GAME"), "from-b");
	EXPECT_EQ(ReadAll("both.txt", "MOD"), "from-a");
}

TEST_F(HostFileSystemTest, WritesGoToTheFirstRootAndReuseAnExistingSpelling)
{
	FileRef f = m_fs.Open("scripts\\new.txt", "wb", "GAME");
	ASSERT_NE(f, FILESYSTEM_INVALID_HANDLE);
	EXPECT_EQ(m_fs.Write("hello", 5, f), 5);
	// The five bytes may still be buffered, so this relies on Size flushing before it measures.
	EXPECT_EQ(m_fs.Size(f), 5u);
	m_fs.Close(f);
	// The request said "scripts", but the file lands in the existing "Scripts".
	EXPECT_EQ(ReadDisk(m_a + "/Scripts/new.txt"), "hello");

	f = m_fs.Open("SCRIPTS/weapon_pistol.txt", "ab", "MOD");
	ASSERT_NE(f, FILESYSTEM_INVALID_HANDLE);
	m_fs.Write("+", 1, f);
	m_fs.Close(f);
	EXPECT_EQ(ReadDisk(m_a + "/Scripts/Weapon_Pistol.txt"), "pistol-a+");

	// A flush puts what was written on the disk while the file stays open.
	f = m_fs.Open("log.txt", "wt", "MOD");
	ASSERT_NE(f, FILESYSTEM_INVALID_HANDLE);
	m_fs.Write("line\n", 5, f);
	m_fs.Flush(f);
	EXPECT_EQ(ReadDisk(m_a + "/log.txt"), "line\n");
	m_fs.Close(f);
	// Flushing a closed handle or a null one must do nothing.
	m_fs.Flush(f);
	m_fs.Flush(nullptr);

	// No folder is created on the way.
	EXPECT_EQ(m_fs.Open("nofolder/x.txt", "wb", "MOD"), FILESYSTEM_INVALID_HANDLE);
	EXPECT_EQ(m_fs.Open("x.txt", "wb", "NOSUCHID"), FILESYSTEM_INVALID_HANDLE);
}

TEST_F(HostFileSystemTest, NamesLeavingTheRootAreRefused)
{
	// This file really exists, so reaching it through ".." would succeed if the name were not
	// refused.
	WriteDisk(m_dir + "/outside.txt", "secret");
	const char* names[] = {"../outside.txt", "scripts/../../outside.txt", "..\\outside.txt",
						   "/etc/hostname",  "c:\\outside.txt",           "",
						   nullptr};
	for (const char* name : names)
	{
		SCOPED_TRACE(name ? name : "(null)");
		EXPECT_FALSE(m_fs.FileExists(name));
		EXPECT_EQ(m_fs.Open(name, "rb"), FILESYSTEM_INVALID_HANDLE);
		// The write is tried too, since it resolves names by a different way than reading does.
		EXPECT_EQ(m_fs.Open(name, "wb", "MOD"), FILESYSTEM_INVALID_HANDLE);
	}
	// A mode must begin with r, w or a, and null options are refused outright.
	EXPECT_EQ(m_fs.Open("both.txt", "xb"), FILESYSTEM_INVALID_HANDLE);
	EXPECT_EQ(m_fs.Open("both.txt", nullptr), FILESYSTEM_INVALID_HANDLE);
}

TEST_F(HostFileSystemTest, RenamesStayInTheWriteRootAndReplace)
{
	WriteDisk(m_a + "/Scripts/new.tmp", "new");
	// Both names differ in case from the disk, so source and target each have to be matched to
	// their existing entries.
	EXPECT_TRUE(m_fs.RenameFile("scripts/new.tmp", "SCRIPTS/weapon_pistol.txt", "MOD"));
	EXPECT_EQ(ReadDisk(m_a + "/Scripts/Weapon_Pistol.txt"), "new") << "the existing spelling is replaced";
	EXPECT_FALSE(m_fs.FileExists("scripts/new.tmp"));

	EXPECT_FALSE(m_fs.RenameFile("missing.txt", "other.txt", "MOD"));
	// GAME can read this file from b, but its write root is a, where the file doesn't exist.
	EXPECT_FALSE(m_fs.RenameFile("only_b.txt", "moved.txt", "GAME")) << "only files of the write root move";
	EXPECT_FALSE(m_fs.RenameFile("both.txt", "../outside.txt", "MOD"));
	EXPECT_FALSE(m_fs.RenameFile("both.txt", "scripts", "MOD")) << "a folder is not replaced";
	EXPECT_FALSE(m_fs.RenameFile("both.txt", "nofolder/x.txt", "MOD"));
	EXPECT_EQ(ReadDisk(m_a + "/both.txt"), "from-a");
}

TEST_F(HostFileSystemTest, CopiesStayInTheWriteRootAndMakeTheirFolder)
{
	EXPECT_TRUE(m_fs.CopyFile("both.txt", "made/here/copy.txt", "MOD"));
	EXPECT_EQ(ReadDisk(m_a + "/made/here/copy.txt"), "from-a");
	EXPECT_EQ(ReadDisk(m_a + "/both.txt"), "from-a") << "the source stays";
	// The folders exist by now, so this also covers walking through them without making them.
	EXPECT_TRUE(m_fs.CopyFile("both.txt", "made/here/copy.txt", "MOD")) << "a copy replaces a file";

	// The pairs cover a missing source, a source outside the write root, names leaving the root on
	// either side, folders on either side, and a file copied onto itself.
	const char* refused[][2] = {{"missing.txt", "x.txt"},       {"only_b.txt", "x.txt"},
								{"both.txt", "../outside.txt"}, {"../outside.txt", "x.txt"},
								{"both.txt", "scripts"},        {"scripts", "x.txt"},
								{"both.txt", "both.txt"}};
	for (const auto& pair : refused)
	{
		SCOPED_TRACE(std::string(pair[0]) + " -> " + pair[1]);
		EXPECT_FALSE(m_fs.CopyFile(pair[0], pair[1], "MOD"));
	}
	// A refused copy must not leave an empty target behind.
	EXPECT_FALSE(m_fs.FileExists("x.txt", "MOD"));
	// Guards the copy onto itself, which would otherwise have emptied the file.
	EXPECT_EQ(ReadDisk(m_a + "/both.txt"), "from-a");
}

TEST_F(HostFileSystemTest, StaleAndNullHandlesAreHarmless)
{
	FileRef f = m_fs.Open("both.txt", "rb");
	ASSERT_NE(f, FILESYSTEM_INVALID_HANDLE);
	m_fs.Close(f);
	char buf[8];
	// The closed handle is no longer in the open set, so each call returns before using it or the
	// buffer.
	EXPECT_EQ(m_fs.Read(buf, sizeof(buf), f), 0);
	EXPECT_EQ(m_fs.Write(buf, 1, f), 0);
	EXPECT_EQ(m_fs.Size(f), 0u);
	m_fs.Close(f);
	m_fs.Close(FILESYSTEM_INVALID_HANDLE);
}

TEST(HostFileSystem, IsOfferedByBothFactories)
{
	IFileSystem* fs = &HostFileSystem();
	// Starts at a value other than 0, so the check below shows that the factory set it.
	int rc = -1;
	EXPECT_EQ(HostFileSystemFactory(QV_VERSION_FILE_SYSTEM, &rc), fs);
	EXPECT_EQ(rc, 0);
	EXPECT_EQ(HostEngineFactory(QV_VERSION_FILE_SYSTEM, nullptr), fs);
}
} // namespace
