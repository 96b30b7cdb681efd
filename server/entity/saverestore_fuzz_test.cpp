// Mutated saved games through the whole load: the host's file reader, then the
// library's global state, entity table and entity data. Whatever loads runs and
// saves again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/host_clients.h"
#include "platform/host/host_savefile.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_mutation_fuzz.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/eventqueue.h"
#include "server/entity/globalstate.h"
#include "server/entity/variant.h"

namespace
{
// The map's chain started as a player's "ent_fire start FireUser1" starts it, a player in the level or not.
HostSaveFile SeedOf(const char* map, int ticks, bool withPlayer)
{
	qv::LogCapture quiet;
	CQvHost& host = TestHost();
	EXPECT_TRUE(host.StartLevel(map)) << host.LastError();
	if (withPlayer)
		host.Clients().Connect(1, "Player");
	g_EventQueue.AddEvent("start", "FireUser1", variant_t(), 0.0f, nullptr, nullptr, 0);
	host.RunTicks(ticks);
	HostSaveFile save;
	EXPECT_TRUE(host.CaptureSave(save)) << host.LastError();
	host.EndLevel();
	return save;
}

std::string Bytes(const HostSaveFile& save)
{
	std::vector<uint8_t> bytes = WriteHostSaveFile(save);
	return std::string(bytes.begin(), bytes.end());
}

// Loads, runs and saves again what loads; answers whether it loaded.
bool LoadRunSave(const std::vector<uint8_t>& bytes)
{
	qv::LogCapture quiet;
	CQvHost& host = TestHost();
	bool loaded = host.LoadGameFrom(bytes, "fuzz");
	if (loaded)
	{
		// The client's arrival ends the restore, with or without a player brought back.
		host.Clients().Connect(1, "Player");
		host.RunTicks(3);
		HostSaveFile again;
		host.CaptureSave(again);
	}
	host.EndLevel();
	ResetGlobalState();
	return loaded;
}

class SaveGameFuzz : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ResetGlobalState();
		m_seeds = {SeedOf("save_demo", 60, true), SeedOf("logic_demo", 30, false)};
	}
	std::vector<HostSaveFile> m_seeds;
};

TEST_F(SaveGameFuzz, MutatedFilesLoadOrAreRefused)
{
	std::vector<std::string> seeds;
	for (const HostSaveFile& save : m_seeds)
		seeds.push_back(Bytes(save));
	qvfuzz::Campaign campaign(seeds, qvfuzz::Mutator({"QVSV", "ETABLE", "GLOBAL", "worldspawn", "Entities"}));
	int inputs = campaign.Run(
		qvfuzz::Iterations(300),
		[](const std::string& input, qvfuzz::Rng&) { LoadRunSave(std::vector<uint8_t>(input.begin(), input.end())); },
		64);
	EXPECT_GT(inputs, qvfuzz::Iterations(300));
}

// The game's own bytes behind a sound file header: the library's readers take all of it.
TEST_F(SaveGameFuzz, MutatedBuffersLoadOrAreRefused)
{
	std::vector<std::string> seeds;
	for (const HostSaveFile& save : m_seeds)
		seeds.emplace_back(save.buffer.begin(), save.buffer.end());
	const HostSaveFile header = m_seeds[0];
	int loaded = 0;
	qvfuzz::Campaign campaign(seeds, qvfuzz::Mutator({"ETABLE", "GLOBAL", "worldspawn", "Entities", "uv", "elems"}));
	int inputs = campaign.Run(
		qvfuzz::Iterations(600),
		[&](const std::string& input, qvfuzz::Rng&)
		{
			HostSaveFile save = header;
			save.buffer.assign(input.begin(), input.end());
			int32_t size = static_cast<int32_t>(save.buffer.size());
			for (int32_t* at : {&save.globalStateAt, &save.bodiesAt, &save.headersAt})
				*at = *at < size ? *at : size;
			loaded += LoadRunSave(WriteHostSaveFile(save)) ? 1 : 0;
		},
		0);
	EXPECT_GT(inputs, qvfuzz::Iterations(600));
	EXPECT_GT(loaded, inputs / 2) << "a buffer of any bytes is the game's to refuse, not the file's";
}
} // namespace
