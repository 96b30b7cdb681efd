// Scene files as the running server reads them, in-process under the host:
// scene texts from a game folder of the test's own, the repository under the
// host's write path, sound scripts from the host's sound emitter.
#include "server/scenes/scenecache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/interface/interface.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/soundscripts.h"
#include "platform/host/host_console.h"
#include "platform/host/host_services.h"
#include "platform/host/host_writeroot.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/scenes/choreoscene.h"

namespace
{
// Two captioned lines (one a slave of the first), one line whose sound no
// script names, and a look that ends last.
const char* const kClerkScene = "actor \"clerk\"\n"
								"{\n"
								"  channel \"audio\"\n"
								"  {\n"
								"    event speak \"hello\" { time 0.5 2.0 param \"Clerk.Hello\" cctype \"cc_master\" cctoken \"Clerk.Hello\" }\n"
								"    event speak \"again\" { time 2.0 3.0 param \"Clerk.Again\" cctype \"cc_slave\" cctoken \"Clerk.Hello\" }\n"
								"    event speak \"odd\" { time 3.0 3.5 param \"No.Such.Sound\" }\n"
								"    event speak \"bye\" { time 3.5 4.0 param \"Clerk.Bye\" }\n"
								"  }\n"
								"  channel \"look\"\n"
								"  {\n"
								"    event lookat \"desk\" { time 0.0 4.25 param \"!player\" }\n"
								"  }\n"
								"}\n";
const char* const kShortScene = "actor \"clerk\" { channel \"audio\" { event speak \"hi\" { time 0 1.5 param "
								"\"Clerk.Again\" } } }\n";

class SceneCacheTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_root = qv::BinaryDir() + "/scenecache_test/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
		Shell("rm -rf '" + m_root + "' && mkdir -p '" + m_root + "/game/scenes' '" + m_root + "/bin'");
		Shell("mkdir -p '" + WriteRoot() + "/mod'");
		for (const char* entry : {"cfg", "maps", "resource", "motd.txt"})
			Shell("ln -s '" + qv::SourceDir() + "/game/" + entry + "' '" + m_root + "/game/" + entry + "'");
		qv::WriteGameManifests(m_root + "/game");
		WriteScene("scenes/clerk.vcd", kClerkScene, 1000);
		WriteScene("scenes/short.vcd", kShortScene, 1000);
	}
	void TearDown() override
	{
		CBaseEntity::SetAllowPrecache(false);
		StopHost();
	}

	static void Shell(const std::string& command) { ASSERT_EQ(system(command.c_str()), 0) << command; }

	void StartHost()
	{
		m_host.reset(new CQvHost);
		HostOptions options;
		options.binDir = m_root + "/bin";
		options.gameDir = m_root + "/game";
		options.serverFactory = CreateInterface;
		ASSERT_TRUE(m_host->Load(options)) << m_host->LastError();
		m_host->SoundEmitter().m_names = m_sounds;
		m_host->SoundEmitter().m_checksum = 0xC0FFEE;
		ASSERT_TRUE(m_host->StartGame()) << m_host->LastError();
	}
	void StopHost()
	{
		if (m_host)
			m_host->Shutdown();
		m_host.reset();
	}

	void WriteScene(const std::string& name, const std::string& text, time_t mtime)
	{
		std::string path = m_root + "/game/" + name;
		std::ofstream(path) << text;
		utimbuf times{mtime, mtime};
		utime(path.c_str(), &times);
	}

	static std::vector<std::string> SoundNames(const CSceneCache* record)
	{
		std::vector<std::string> names;
		for (int index : record->m_SoundIndices)
			names.push_back(soundemitterbase->GetSoundName(index));
		return names;
	}

	std::string RepositoryPath() const { return WriteRoot() + "/mod/scene.cache"; }
	std::vector<unsigned char> Repository() const
	{
		std::ifstream in(RepositoryPath(), std::ios::binary);
		return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	}
	void WriteRepository(const std::vector<unsigned char>& bytes)
	{
		std::ofstream(RepositoryPath(), std::ios::binary | std::ios::trunc)
			.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
	}
	bool RepositoryExists() const
	{
		struct stat info;
		return stat(RepositoryPath().c_str(), &info) == 0;
	}

	// Where the host writes for this game folder: beside the build's bin while the game folder
	// lies in the checkout, else into the game folder itself.
	std::string WriteRoot() const { return HostWriteRoot(m_root + "/game", m_root + "/bin"); }
	std::string m_root;
	std::unique_ptr<CQvHost> m_host;
	std::vector<std::string> m_sounds{"Clerk.Hello", "Clerk.Again", "Clerk.Bye"};
};

void PutLe32(std::vector<unsigned char>& out, size_t at, uint32_t v)
{
	for (int i = 0; i < 4; ++i)
		out[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// First in the file: the library's console commands are registered only with
// the first host started in a process.
// Texts stay in memory within the budget, oldest out first; "scene_flush"
// makes the next load read the file and the next record lookup compare times.
TEST_F(SceneCacheTest, TextsStayWithinBudgetAndFlushRereads)
{
	const std::string big(900 * 1024, ' ');
	for (const char* name : {"scenes/big1.vcd", "scenes/big2.vcd", "scenes/big3.vcd"})
		WriteScene(name, big + kShortScene, 1000);
	StartHost();
	CInstancedSceneResourceManager& texts = g_InstancedSceneResourceManager;
	texts.PreLoad("scenes/big1.vcd");
	texts.PreLoad("scenes/big2.vcd");
	texts.PreLoad("scenes/big1.vcd"); // most recent again
	texts.PreLoad("scenes/big3.vcd");
	// Room is made for a scene's estimated size, not its real one: the third text overfills the budget.
	EXPECT_GT(texts.BytesInUse(), CInstancedSceneResourceManager::kBudgetBytes);
	EXPECT_EQ(texts.Count(), 3);
	// The next text makes room: the least recently used one, big2, goes.
	std::string text;
	EXPECT_TRUE(texts.GetSceneData("scenes/clerk.vcd", text));
	EXPECT_LE(texts.BytesInUse(), CInstancedSceneResourceManager::kBudgetBytes);
	const size_t withoutBig2 = texts.BytesInUse();
	EXPECT_TRUE(texts.GetSceneData("scenes/big1.vcd", text));
	EXPECT_EQ(texts.BytesInUse(), withoutBig2) << "big1 stayed";
	EXPECT_TRUE(texts.GetSceneData("scenes/big2.vcd", text)) << "read again";
	EXPECT_GT(texts.BytesInUse(), withoutBig2);
	EXPECT_EQ(texts.Count(), 4);

	EXPECT_FLOAT_EQ(GetSceneDuration("scenes/clerk.vcd"), 4.25f);
	std::unique_ptr<CChoreoScene>(LoadSceneFile("scenes/clerk.vcd", nullptr));
	WriteScene("scenes/clerk.vcd", kShortScene, 3000);
	std::unique_ptr<CChoreoScene> stale(LoadSceneFile("scenes/clerk.vcd", nullptr));
	ASSERT_NE(stale, nullptr);
	EXPECT_FLOAT_EQ(stale->FindStopTime(), 4.25f) << "the text in memory is used";
	EXPECT_FLOAT_EQ(GetSceneDuration("scenes/clerk.vcd"), 4.25f) << "the file's time was asked once";

	HostConsole().AddText("scene_flush\n");
	HostConsole().Execute();
	std::unique_ptr<CChoreoScene> fresh(LoadSceneFile("scenes/clerk.vcd", nullptr));
	ASSERT_NE(fresh, nullptr);
	EXPECT_FLOAT_EQ(fresh->FindStopTime(), 1.5f);
	EXPECT_FLOAT_EQ(GetSceneDuration("scenes/clerk.vcd"), 1.5f);
}

// A first run builds records as scenes are asked for and writes them at
// shutdown; a second reads them without parsing unchanged files and writes
// nothing; a touched file rebuilds its own record only.
TEST_F(SceneCacheTest, RepositoryCarriesRecordsBetweenRuns)
{
	StartHost();
	EXPECT_FLOAT_EQ(GetSceneDuration("scenes/clerk.vcd"), 4.25f);
	EXPECT_EQ(SoundNames(g_SceneCache.Get("scenes/clerk.vcd")), (std::vector<std::string>{"Clerk.Hello", "Clerk.Bye"}));
	EXPECT_FLOAT_EQ(GetSceneDuration("scenes/short.vcd"), 1.5f);
	{
		qv::LogCapture log;
		EXPECT_EQ(GetSceneDuration("scenes/nowhere.vcd"), 0.0f);
		EXPECT_EQ(log.Warnings(), "") << "a file the file system has no time for is not read";
	}
	EXPECT_TRUE(g_SceneCache.IsDirty());
	StopHost();

	std::vector<unsigned char> first = Repository();
	ASSERT_GE(first.size(), 16u);
	const unsigned char header[16] = {2, 0, 0, 0, 3, 0, 0, 0, 0xEE, 0xFF, 0xC0, 0, 3, 0, 0, 0};
	EXPECT_EQ(std::vector<unsigned char>(first.begin(), first.begin() + 16),
			  std::vector<unsigned char>(header, header + 16));

	// The texts change but not their times: what the repository holds stands.
	WriteScene("scenes/clerk.vcd", kShortScene, 1000);
	WriteScene("scenes/short.vcd", kClerkScene, 1000);
	StartHost();
	EXPECT_FALSE(g_SceneCache.IsDirty());
	EXPECT_FLOAT_EQ(GetSceneDuration("scenes/clerk.vcd"), 4.25f);
	EXPECT_FLOAT_EQ(GetSceneDuration("SCENES\\Short.vcd"), 1.5f);
	EXPECT_FALSE(g_SceneCache.IsDirty());
	Shell("chmod 0444 '" + RepositoryPath() + "'");
	StopHost();
	EXPECT_EQ(Repository(), first);
	struct stat info;
	ASSERT_EQ(stat(RepositoryPath().c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0222, 0u) << "an unchanged repository is not written";

	WriteScene("scenes/clerk.vcd", kShortScene, 2000);
	StartHost();
	EXPECT_FLOAT_EQ(GetSceneDuration("scenes/clerk.vcd"), 1.5f);
	EXPECT_FLOAT_EQ(GetSceneDuration("scenes/short.vcd"), 1.5f) << "an untouched record is not rebuilt";
	EXPECT_TRUE(g_SceneCache.IsDirty());
	StopHost();
	EXPECT_NE(Repository(), first);
}

// A scene file is timed wherever the file system finds it, as it is read.
TEST_F(SceneCacheTest, AFileOutsideTheGameFolderIsTimedAndRead)
{
	Shell("mkdir -p '" + WriteRoot() + "/mod/scenes'");
	std::ofstream(WriteRoot() + "/mod/scenes/written.vcd") << kShortScene;
	StartHost();
	EXPECT_FLOAT_EQ(GetSceneDuration("scenes/written.vcd"), 1.5f);
	StopHost();
}

// Any repository that cannot be trusted is deleted, and the next shutdown
// writes it afresh.
TEST_F(SceneCacheTest, DamagedRepositoryIsDiscardedAndRebuilt)
{
	StartHost();
	GetSceneDuration("scenes/clerk.vcd");
	GetSceneDuration("scenes/short.vcd");
	StopHost();
	const std::vector<unsigned char> good = Repository();
	ASSERT_GT(good.size(), 20u);
	const size_t firstBody = 20;
	uint32_t firstLength = good[16] | (good[17] << 8) | (good[18] << 16) | (good[19] << 24);
	// The first entry's sound count sits after its name, its time and its duration.
	size_t nameEnd = firstBody;
	while (good[nameEnd])
		++nameEnd;
	const size_t soundCount = nameEnd + 1 + 4 + 4;

	struct Case
	{
		const char* what;
		std::vector<unsigned char> bytes;
		const char* message;
	};
	std::vector<Case> cases;
	auto patched = [&](size_t at, uint32_t v)
	{
		std::vector<unsigned char> bytes = good;
		PutLe32(bytes, at, v);
		return bytes;
	};
	const char* damage = "Discarding repository 'scene.cache' due to damage\n";
	cases.push_back({"record version 2", patched(4, 2), "Discarding repository 'scene.cache' due to version change\n"});
	cases.push_back({"other sound scripts", patched(8, 0xC0FFEF),
					 "Discarding repository 'scene.cache' due to meta checksum change\n"});
	cases.push_back({"negative count", patched(12, 0xFFFFFFFF), damage});
	cases.push_back({"count past the file", patched(12, 1000000), damage});
	cases.push_back({"body shorter than its fields", patched(16, 3), damage});
	cases.push_back({"body past the file", patched(16, firstLength + 1000), damage});
	cases.push_back({"truncated", std::vector<unsigned char>(good.begin(), good.end() - 3), damage});
	cases.push_back({"header only half there", std::vector<unsigned char>(good.begin(), good.begin() + 10), damage});
	{
		std::vector<unsigned char> bytes = good;
		bytes[soundCount] = 0xFF;
		bytes[soundCount + 1] = 0xFF;
		cases.push_back({"sound count past the body", bytes, damage});
	}
	{
		// One entry whose name runs on for 600 characters before its end.
		std::vector<unsigned char> bytes(good.begin(), good.begin() + 16);
		PutLe32(bytes, 12, 1);
		std::vector<unsigned char> body(600, 'a');
		body.push_back(0);
		for (int i = 0; i < 11; ++i)
			body.push_back(0);
		bytes.resize(bytes.size() + 4);
		PutLe32(bytes, 16, static_cast<uint32_t>(body.size()));
		bytes.insert(bytes.end(), body.begin(), body.end());
		cases.push_back({"name without an end", bytes, damage});
	}
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		WriteRepository(c.bytes);
		qv::LogCapture log;
		StartHost();
		EXPECT_TRUE(log.Contains(c.message)) << log.Text();
		EXPECT_EQ(g_SceneCache.Count(), 0);
		EXPECT_FALSE(RepositoryExists()) << "the discarded file is deleted";
		EXPECT_FLOAT_EQ(GetSceneDuration("scenes/clerk.vcd"), 4.25f);
		GetSceneDuration("scenes/short.vcd");
		StopHost();
		EXPECT_EQ(Repository(), good) << "a fresh repository is written at shutdown";
	}
}

TEST_F(SceneCacheTest, LoadingReportsMissingAndRefusesOutsideScenes)
{
	StartHost();
	qv::LogCapture log;
	std::unique_ptr<CChoreoScene> scene(LoadSceneFile("scenes/clerk", nullptr));
	ASSERT_NE(scene, nullptr) << log.Text();
	EXPECT_FLOAT_EQ(scene->FindStopTime(), 4.25f);
	EXPECT_EQ(log.Warnings(), "");

	EXPECT_EQ(LoadSceneFile("scenes/gone_for_good.vcd", nullptr), nullptr);
	EXPECT_EQ(LoadSceneFile("scenes/gone_for_good.vcd", nullptr), nullptr);
	EXPECT_EQ(log.Warnings(), "Scene 'scenes\\gone_for_good.vcd' missing!\n") << "reported once per name";

	struct Case
	{
		const char* name;
		const char* warning;
	};
	const Case cases[] = {
		{"../cfg/secret", "Refusing scene '..\\cfg\\secret.vcd': not a file inside the game folder\n"
						  "Scene '..\\cfg\\secret.vcd' missing!\n"},
		{"scenes/../../outside.vcd", "Refusing scene 'scenes\\..\\..\\outside.vcd': not a file inside the game "
									 "folder\nScene 'scenes\\..\\..\\outside.vcd' missing!\n"},
		{"/etc/hosts", "Refusing scene '\\etc\\hosts.vcd': not a file inside the game folder\n"
					   "Scene '\\etc\\hosts.vcd' missing!\n"},
		{"c:\\scenes\\clerk.vcd", "Refusing scene 'c:\\scenes\\clerk.vcd': not a file inside the game folder\n"
								  "Scene 'c:\\scenes\\clerk.vcd' missing!\n"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		qv::LogCapture refused;
		EXPECT_EQ(LoadSceneFile(c.name, nullptr), nullptr);
		EXPECT_EQ(refused.Warnings(), c.warning);
	}
}

TEST_F(SceneCacheTest, PrecacheWarnsLateOnlyForUnseenScenes)
{
	StartHost();
	{
		qv::LogCapture log;
		CBaseEntity::SetAllowPrecache(true);
		PrecacheInstancedScene("scenes/short.vcd");
		CBaseEntity::SetAllowPrecache(false);
		PrecacheInstancedScene("scenes/short.vcd");
		EXPECT_EQ(log.Warnings(), "");
	}
	qv::LogCapture log;
	PrecacheInstancedScene("scenes/clerk.vcd");
	PrecacheInstancedScene("scenes/clerk.vcd");
	EXPECT_EQ(log.Warnings(), "Late precache of scenes/clerk.vcd\n");
	EXPECT_EQ(g_InstancedSceneResourceManager.Count(), 2) << "both texts wait in memory";

	const size_t bytes = strlen(kClerkScene) + strlen(kShortScene);
	char expected[160];
	snprintf(expected, sizeof(expected), "CInstancedSceneResourceManager:  2 .vcds total %d bytes, %.2f %% of capacity\n",
			 static_cast<int>(bytes), 100.0 * static_cast<double>(bytes) / 2097152.0);
	SetDeveloperLevel(1);
	g_InstancedSceneResourceManager.LevelInitPostEntity();
	SetDeveloperLevel(0);
	EXPECT_TRUE(log.Contains(expected)) << log.Text();
}

} // namespace
