// Mutated model sound repositories read at the cache's start with the server
// running in-process under the host. Whatever was kept must name known sounds;
// what the cache then writes must read back whole at the next start.
#include <gtest/gtest.h>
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
#include "platform/testing/qv_mutation_fuzz.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/modelsoundscache.h"
#include "server/entry/engine_interfaces.h"

namespace
{
// Appends the low byte first whatever the machine's own order: 1000 becomes E8 03 00 00.
void Le32(std::string& out, uint32_t v)
{
	for (int i = 0; i < 4; ++i)
		out.push_back(static_cast<char>(v >> (8 * i)));
}

// One entry: length word, then the name, the time, the sound count and the names.
void Entry(std::string& out, const std::string& name, uint32_t time, const std::vector<std::string>& sounds)
{
	// The body is built first because the length word in front counts all that follows it, but not
	// itself. For "models/door.mdl" with Door.Open and Door.Close that is 16 + 4 + 2 + 10 + 11 =
	// 43.
	std::string body = name + '\0';
	Le32(body, time);
	body.push_back(static_cast<char>(sounds.size() & 0xFF));
	body.push_back(static_cast<char>(sounds.size() >> 8));
	for (const std::string& s : sounds)
		body += s + '\0';
	Le32(out, static_cast<uint32_t>(body.size()));
	out += body;
}

// Each input goes through two starts of the cache: one reads the mutated bytes, the other reads
// what the cache left behind after a few lookups.
TEST(ModelSoundCacheFuzz, MutatedRepositoriesAreUsedOrDiscardedAndRewrittenWhole)
{
	// The process id keeps runs going on at the same time out of each other's folders.
	const std::string root = qv::BinaryDir() + "/modelsounds_fuzz_" + std::to_string(getpid());
	ASSERT_EQ(system(("rm -rf '" + root + "' && mkdir -p '" + root + "/game/models' '" + root + "/bin'").c_str()), 0);
	// Where the host writes for this game folder: beside the build's bin while it lies in the checkout.
	const std::string writeRoot = HostWriteRoot(root + "/game", root + "/bin");
	// The output stream that writes the repository does not create folders, so this one must exist
	// beforehand.
	ASSERT_EQ(system(("mkdir -p '" + writeRoot + "/mod'").c_str()), 0);
	for (const char* entry : {"cfg", "maps", "resource", "motd.txt"})
		ASSERT_EQ(
			system(("ln -s '" + qv::SourceDir() + "/game/" + entry + "' '" + root + "/game/" + entry + "'").c_str()),
			0);
	qv::WriteGameManifests(root + "/game");

	const std::vector<std::string> sounds = {"Door.Open", "Door.Close", "Gun.Fire", "NPC_CombineS.FootstepLeft"};
	const uint32_t checksum = 0xC0FFEE;
	std::unique_ptr<CQvHost> host(new CQvHost);
	HostOptions options;
	options.binDir = root + "/bin";
	options.gameDir = root + "/game";
	options.serverFactory = CreateInterface;
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(host->Load(options)) << host->LastError();
		// Set before StartGame, so the cache starts with the checksum that the seeds carry.
		host->SoundEmitter().m_names = sounds;
		host->SoundEmitter().m_checksum = checksum;
		CHostStudioModelBuilder door("door.mdl");
		door.AddEvent(door.AddSequence("open"), 1004, 0, "Door.Open");
		door.AddEvent(0, 1004, 0, "Door.Close");
		host->ModelInfo().SetStudioModel("models/door.mdl", door.Build());
		std::ofstream(root + "/game/models/door.mdl") << "model";
		// The same time as in the seeds' door.mdl entries, so an unmutated entry counts as current
		// and a mutated time makes it stale.
		utimbuf times{1000, 1000};
		utime((root + "/game/models/door.mdl").c_str(), &times);
		ASSERT_TRUE(host->StartGame()) << host->LastError();
	}

	// The first seed mixes a current entry, one for a file that does not exist with an unknown and
	// a repeated sound, and one without sounds. The second lists a sound that door.mdl's own
	// events do not play. The fourth header word is the number of entries.
	std::vector<std::string> seeds(2);
	for (uint32_t v : {2u, 2u, checksum, 3u})
		Le32(seeds[0], v);
	Entry(seeds[0], "models/door.mdl", 1000, {"Door.Open", "Door.Close"});
	Entry(seeds[0], "models/gone.mdl", 5, {"Gun.Fire", "No.Such.Sound", "Gun.Fire"});
	Entry(seeds[0], "models/Empty.mdl", 0xFFFFFFFFu, {});
	for (uint32_t v : {2u, 2u, checksum, 1u})
		Le32(seeds[1], v);
	Entry(seeds[1], "models/door.mdl", 1000, {"NPC_CombineS.FootstepLeft"});

	const std::string repository = writeRoot + "/mod/modelsounds.cache";
	// The temporary stream is closed at the end of the statement, so the whole input is on disk
	// before the cache starts.
	auto write = [&](const std::string& bytes)
	{ std::ofstream(repository, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size()); };
	// The third name differs from the first only in case, and the last is in neither seed.
	const char* names[] = {"models/door.mdl", "models/gone.mdl", "MODELS/DOOR.MDL", "models/none.mdl"};
	int failures = 0;
	// Explicit lengths keep the zero bytes inside the tokens. The last two are the file time 1000
	// and the largest sound count, 65535.
	qvfuzz::Mutator mutator({std::string("models/door.mdl\0", 16), std::string("Door.Open\0", 10),
							 std::string("\xE8\x03\0\0", 4), std::string("\xFF\xFF", 2)});
	qvfuzz::Campaign campaign(seeds, mutator);
	int inputs = campaign.Run(qvfuzz::Iterations(1500),
							  [&](const std::string& input, qvfuzz::Rng& rng)
							  {
								  qv::LogCapture log;
								  // Shutdown comes before the write, since it may write the
								  // repository itself and would replace the input.
								  g_ModelSoundsCache.Shutdown();
								  write(input);
								  g_ModelSoundsCache.Init();
								  bool sound = true;
								  for (int i = 0; i < 3; ++i)
								  {
									  const CModelSoundCache* entry = g_ModelSoundsCache.Get(names[rng.Below(4)]);
									  sound = sound && entry != nullptr;
									  if (entry)
										  for (int32_t index : entry->sounds)
											  sound = sound && soundemitterbase->GetSoundName(index) != nullptr;
								  }
								  // What was kept or rebuilt is written and read again without loss.
								  int count = g_ModelSoundsCache.Count();
								  // Count and dirty state are taken before Shutdown, as they
								  // describe what it is about to write.
								  bool dirty = g_ModelSoundsCache.IsDirty();
								  g_ModelSoundsCache.Shutdown();
								  // Discarding the mutated input is allowed, so its messages are
								  // cleared; only a discard at the second start is a failure.
								  log.Clear();
								  g_ModelSoundsCache.Init();
								  // The counts are compared only for a dirty cache, because
								  // otherwise nothing was due to be written.
								  sound = sound && !log.Contains("Discarding") &&
										  (!dirty || g_ModelSoundsCache.Count() == count);
								  // Every failure is counted, but only the first three are
								  // printed.
								  if (!sound && failures++ < 3)
									  ADD_FAILURE() << "input " << qvfuzz::Printable(input) << "\n" << log.Text();
							  });
	{
		// The host goes down before its folder is removed, because the cache may still write
		// there.
		qv::LogCapture quiet;
		host->Shutdown();
		host.reset();
	}
	EXPECT_EQ(system(("rm -rf '" + root + "'").c_str()), 0);
	EXPECT_EQ(failures, 0);
	if (!qvfuzz::Replaying())
	{
		EXPECT_GT(inputs, 1500);
	}
}
} // namespace
