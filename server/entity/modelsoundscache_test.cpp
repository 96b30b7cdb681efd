// The model sound cache with the server running in-process under the host:
// studio models come from the host's model builder, their files' times from a
// game folder of the test's own.
#include "server/entity/modelsoundscache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/interface/interface.h"
#include "platform/engine/soundscripts.h"
#include "platform/host/host_services.h"
#include "platform/host/host_studiomodel.h"
#include "platform/host/host_writeroot.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"

namespace
{
// "No.Such.Sound" is left out on purpose, so a test can use it as an unknown name. Both footstep
// bases have all four variants, so none is dropped from an expanded list.
const char* const kSounds[] = {"Door.Open",
							   "Door.Close",
							   "Gun.Fire",
							   "Metro.RunFootstepLeft",
							   "Metro.RunFootstepRight",
							   "Metro.FootstepLeft",
							   "Metro.FootstepRight",
							   "NPC_CombineS.RunFootstepLeft",
							   "NPC_CombineS.RunFootstepRight",
							   "NPC_CombineS.FootstepLeft",
							   "NPC_CombineS.FootstepRight"};

// Gives each test its own game folder and a host that can be stopped and started again within the
// test. The folder outlives the host, which is how a repository passes from one run to the next.
// Sounds, checksum and models are kept in members and handed to each new host, so a test changes
// them between StopHost and StartHost to imitate a changed game.
class ModelSoundCacheTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The folder is named after the test and emptied first, so a repository left by an earlier
		// run cannot be picked up.
		m_root =
			qv::BinaryDir() + "/modelsounds_test/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
		Shell("rm -rf '" + m_root + "' && mkdir -p '" + m_root + "/game/models' '" + m_root + "/bin'");
		for (const char* entry : {"cfg", "maps", "resource", "motd.txt"})
			Shell("ln -s '" + qv::SourceDir() + "/game/" + entry + "' '" + m_root + "/game/" + entry + "'");
		qv::WriteGameManifests(m_root + "/game");
		for (const char* sound : kSounds)
			m_sounds.push_back(sound);
	}
	// Also covers a test that ended early on a failed assertion; after an explicit StopHost it
	// does nothing.
	void TearDown() override { StopHost(); }

	// A failed ASSERT returns from this helper only, so the caller carries on after the failure is
	// recorded.
	static void Shell(const std::string& command) { ASSERT_EQ(system(command.c_str()), 0) << command; }

	void StartHost()
	{
		m_host.reset(new CQvHost);
		HostOptions options;
		options.binDir = m_root + "/bin";
		options.gameDir = m_root + "/game";
		options.serverFactory = CreateInterface;
		ASSERT_TRUE(m_host->Load(options)) << m_host->LastError();
		// Names, checksum and models go in between Load and StartGame, so they are in place when
		// the cache starts reading.
		m_host->SoundEmitter().m_names = m_sounds;
		m_host->SoundEmitter().m_checksum = m_checksum;
		for (const auto& model : m_models)
			m_host->ModelInfo().SetStudioModel(model.first.c_str(), model.second);
		ASSERT_TRUE(m_host->StartGame()) << m_host->LastError();
	}
	void StopHost()
	{
		// Shutting down is what writes the repository, so tests read the file only after this.
		if (m_host)
			m_host->Shutdown();
		m_host.reset();
	}

	// The model's file on disk with a given modification time, and its data in the host.
	void AddModel(const std::string& name, const CHostStudioModelBuilder& builder, time_t mtime)
	{
		// The two halves serve different steps: the file's time decides whether a stored entry is
		// still current, while the events come from the data given to the host. The text in the
		// file is a mere filler.
		std::string path = m_root + "/game/" + name;
		std::ofstream(path) << "model";
		utimbuf times{mtime, mtime};
		utime(path.c_str(), &times);
		m_models.emplace_back(name, builder.Build());
		// A running host gets the model at once; otherwise StartHost hands it over from m_models.
		if (m_host)
			m_host->ModelInfo().SetStudioModel(name.c_str(), m_models.back().second);
	}

	// Turns indices into names, so expected lists do not depend on how the emitter numbers its
	// sounds.
	std::vector<std::string> SoundNames(const CModelSoundCache* entry) const
	{
		std::vector<std::string> names;
		for (int32_t index : entry->sounds)
			names.push_back(soundemitterbase->GetSoundName(index));
		return names;
	}

	std::vector<unsigned char> Repository() const
	{
		// A missing file reads as an empty vector, which is how a test sees that a repository was
		// deleted.
		std::ifstream in(WriteRoot() + "/mod/modelsounds.cache", std::ios::binary);
		return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	}
	void WriteRepository(const std::vector<unsigned char>& bytes)
	{
		std::ofstream(WriteRoot() + "/mod/modelsounds.cache", std::ios::binary)
			.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
	}

	// Where the host writes for this game folder: beside the build's bin while the game folder
	// lies in the checkout, else into the game folder itself.
	std::string WriteRoot() const { return HostWriteRoot(m_root + "/game", m_root + "/bin"); }
	std::string m_root;
	std::unique_ptr<CQvHost> m_host;
	std::vector<std::string> m_sounds;
	uint32_t m_checksum = 0xC0FFEE;
	std::vector<std::pair<std::string, std::vector<unsigned char>>> m_models;
};

// Low byte first, as the repository stores its words.
std::vector<unsigned char> Le32(uint32_t v)
{
	return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
			static_cast<unsigned char>(v >> 24)};
}

TEST_F(ModelSoundCacheTest, CollectsEachEventSoundOnce)
{
	CHostStudioModelBuilder model("soldier.mdl");
	int idle = model.AddSequence("idle");
	model.AddEvent(idle, 14, 0x10, "Door.Open");
	model.AddEvent(idle, 14, 0x01, "Door.Close"); // a sound event only as a client event
	// The third event of the sequence, counted from 0, hence "# 2" in the expected warning. It is
	// reported and adds nothing.
	model.AddEvent(idle, 14, 0x10, "");
	model.AddEvent(idle, 1004, 0, "Gun.Fire");
	model.AddEvent(idle, 1008, 0, "Door.Open"); // already listed
	model.AddEvent(idle, 5004, 0, "No.Such.Sound");
	model.AddEvent(idle, 7, 0, "Door.Close"); // not a sound event
	int walk = model.AddSequence("walk");
	// Empty options fall back to NPC_CombineS and add four names. The first "Metro" event adds
	// four more and the second none, so with the two sounds from idle the list has ten.
	model.AddEvent(walk, 6004, 0, "");
	model.AddEvent(walk, 6005, 0, "Metro");
	model.AddEvent(walk, 6005, 0, "Metro");
	AddModel("models/soldier.mdl", model, 1000);
	StartHost();

	// Capturing starts after the host is up, so only warnings from the lookup are compared.
	qv::LogCapture log;
	const CModelSoundCache* entry = g_ModelSoundsCache.Get("models/soldier.mdl");
	ASSERT_NE(entry, nullptr);
	EXPECT_EQ(SoundNames(entry),
			  (std::vector<std::string>{"Door.Open", "Gun.Fire", "NPC_CombineS.RunFootstepLeft",
										"NPC_CombineS.RunFootstepRight", "NPC_CombineS.FootstepLeft",
										"NPC_CombineS.FootstepRight", "Metro.RunFootstepLeft", "Metro.RunFootstepRight",
										"Metro.FootstepLeft", "Metro.FootstepRight"}));
	// The comparison is exact, so it also shows that the unknown "No.Such.Sound" is dropped
	// without a warning.
	EXPECT_EQ(log.Warnings(), "-- Error --:  empty soundname, .qc error on AE_CL_PLAYSOUND in model soldier.mdl, "
							  "sequence idle, animevent # 2\n");
}

// A model that includes another hears the included model's sequences too.
TEST_F(ModelSoundCacheTest, IncludedModelsBringTheirSounds)
{
	CHostStudioModelBuilder arms("arms.mdl");
	int fire = arms.AddSequence("fire");
	arms.AddEvent(fire, 1004, 0, "Gun.Fire");
	// Both models have a sequence named "open". The root's own replaces the included one, so
	// Door.Close must not show up.
	arms.AddEvent(arms.AddSequence("open"), 1004, 0, "Door.Close"); // the root's open wins
	AddModel("models/arms.mdl", arms, 1000);
	CHostStudioModelBuilder body("body.mdl");
	body.AddEvent(body.AddSequence("open"), 1004, 0, "Door.Open");
	body.m_includes.push_back({"arms", "models/arms.mdl"});
	AddModel("models/body.mdl", body, 1000);
	StartHost();

	const CModelSoundCache* entry = g_ModelSoundsCache.Get("models/body.mdl");
	ASSERT_NE(entry, nullptr);
	EXPECT_EQ(SoundNames(entry), (std::vector<std::string>{"Door.Open", "Gun.Fire"}));
}

// Precaching a studio model fills its entry; the repository written at
// shutdown holds the sounds by name and is used as it is by the next run.
TEST_F(ModelSoundCacheTest, RepositoryCarriesSoundsToTheNextRun)
{
	CHostStudioModelBuilder model("door.mdl");
	int open = model.AddSequence("open");
	model.AddEvent(open, 1004, 0, "Door.Open");
	model.AddEvent(open, 1004, 0, "Door.Close");
	AddModel("models/door.mdl", model, 1000);

	StartHost();
	{
		qv::LogCapture log;
		CBaseEntity::SetAllowPrecache(true);
		EXPECT_GE(CBaseEntity::PrecacheModel("models/door.mdl"), 0);
		CBaseEntity::SetAllowPrecache(false);
		EXPECT_EQ(log.Warnings(), "");
	}
	StopHost();

	// Four header words, the entry's length word, then the body: name, file time 1000 as E8 03 00
	// 00, sound count 2, and the two names. Comparing all bytes pins the format, so a change to
	// Save shows up here.
	std::vector<unsigned char> expected;
	for (uint32_t v : {2u, 2u, m_checksum, 1u})
		for (unsigned char b : Le32(v))
			expected.push_back(b);
	std::string body = std::string("models/door.mdl") + '\0' + std::string("\xE8\x03\0\0", 4) +
					   std::string("\x02\0", 2) + "Door.Open" + '\0' + "Door.Close" + '\0';
	for (unsigned char b : Le32(static_cast<uint32_t>(body.size())))
		expected.push_back(b);
	expected.insert(expected.end(), body.begin(), body.end());
	EXPECT_EQ(Repository(), expected);

	// Next run: the model's file is unchanged, so its data is not read again
	// (the host now holds different events), and a sound whose script is gone
	// is dropped from the restored list.
	CHostStudioModelBuilder changed("door.mdl");
	changed.AddEvent(changed.AddSequence("open"), 1004, 0, "Gun.Fire");
	m_models.clear();
	// Added directly and not through AddModel, which would write the model's file again; the file
	// from the first run keeps its time of 1000.
	m_models.emplace_back("models/door.mdl", changed.Build());
	m_sounds.erase(m_sounds.begin()); // "Door.Open"
	StartHost();
	// Neither reading the repository nor using a current entry marks the cache dirty, even though
	// Door.Open was dropped from the list on the way.
	EXPECT_FALSE(g_ModelSoundsCache.IsDirty());
	EXPECT_EQ(SoundNames(g_ModelSoundsCache.Get("models/door.mdl")), std::vector<std::string>{"Door.Close"});
	EXPECT_FALSE(g_ModelSoundsCache.IsDirty());

	// A newer file is read again.
	AddModel("models/door.mdl", changed, 2000);
	g_ModelSoundsCache.Reload();
	EXPECT_EQ(SoundNames(g_ModelSoundsCache.Get("models/door.mdl")), std::vector<std::string>{"Gun.Fire"});
	EXPECT_TRUE(g_ModelSoundsCache.IsDirty());
}

TEST_F(ModelSoundCacheTest, OutdatedRepositoryIsDiscardedAndRewritten)
{
	CHostStudioModelBuilder model("door.mdl");
	model.AddEvent(model.AddSequence("open"), 1004, 0, "Door.Open");
	AddModel("models/door.mdl", model, 1000);
	StartHost();
	g_ModelSoundsCache.Get("models/door.mdl");
	StopHost();
	// The undamaged file serves both as the base for each case and as the expected result after
	// the rewrite. It must be longer than its 16 header bytes, so that the patches stay inside it.
	std::vector<unsigned char> good = Repository();
	ASSERT_GT(good.size(), 16u);

	struct Case
	{
		const char* what;
		// Byte offset of the header word to replace: 4 is the version, 8 the script checksum and
		// 12 the entry count.
		int patchAt;
		uint32_t value;
		const char* message;
	};
	// The last case claims 50 entries where the file holds one, so reading them runs out of data.
	const Case cases[] = {
		{"version 1", 4, 1, "Discarding repository 'modelsounds.cache' due to version change\n"},
		{"sound scripts changed", 8, 0xC0FFEE + 1,
		 "Discarding repository 'modelsounds.cache' due to meta checksum change\n"},
		{"entry count past the end", 12, 50, "Discarding repository 'modelsounds.cache' due to damage\n"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		// Starts from the undamaged bytes each time, so a case has exactly one wrong word.
		std::vector<unsigned char> bytes = good;
		std::vector<unsigned char> patch = Le32(c.value);
		std::copy(patch.begin(), patch.end(), bytes.begin() + c.patchAt);
		// Written while no host is running, so the next start reads these bytes.
		WriteRepository(bytes);
		qv::LogCapture log;
		StartHost();
		EXPECT_TRUE(log.Contains(c.message)) << log.Text();
		EXPECT_EQ(g_ModelSoundsCache.Count(), 0);
		EXPECT_TRUE(Repository().empty()) << "the discarded file is deleted";
		// The lookup rebuilds the entry and gives the shutdown something to write. File time,
		// checksum and events are as before, so the result equals the first repository byte for
		// byte.
		g_ModelSoundsCache.Get("models/door.mdl");
		StopHost();
		EXPECT_EQ(Repository(), good) << "a fresh repository is written at shutdown";
	}
}
} // namespace
