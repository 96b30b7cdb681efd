// The host's save file: its bytes, the damage it refuses (what and where), and
// the names a save may have.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/host/host_savefile.h"
#include "platform/testing/qv_testing.h"
#include "platform/testing/qv_mutation_fuzz.h"

namespace
{
HostSaveFile Sample()
{
	HostSaveFile save;
	save.map = "m";
	save.time = 1.5f;
	save.tick = 100;
	save.comment = "c";
	save.baseTime = 1.5f;
	save.symbols = {{5, "ab"}};
	save.globalStateAt = 0;
	save.bodiesAt = 1;
	save.headersAt = 2;
	save.buffer = {'x', 'y', 'z'};
	save.client.present = true;
	save.client.symbols = {{7, "id"}};
	save.client.bodiesAt = 0;
	save.client.headersAt = 1;
	save.client.buffer = {'p', 'q'};
	save.models = {"", "*1"};
	return save;
}

TEST(HostSaveFile, FieldsAreWrittenOneByOneLittleEndian)
{
	std::vector<uint8_t> bytes = WriteHostSaveFile(Sample());
	EXPECT_EQ(qv::HexBytes(bytes), "51565356"   // "QVSV"
						  "03000000"   // version 3
						  "6d00"       // "m"
						  "0000c03f"   // time 1.5
						  "64000000"   // tick 100
						  "6300"       // "c"
						  "0000c03f"   // base time 1.5
						  "01000000"   // one symbol
						  "0500616200" // slot 5, "ab"
						  "00000000"   // the global state at 0
						  "01000000"   // the block bodies at 1
						  "02000000"   // the block headers at 2
						  "03000000"   // 3 bytes of buffer
						  "78797a"
						  "02000000"   // two models: index 0 has none,
						  "00"
						  "2a3100"     // index 1 is "*1"
						  "01000000"   // the client's share: one symbol
						  "0700696400" // slot 7, "id"
						  "00000000"   // its block bodies at 0
						  "01000000"   // its block headers at 1
						  "02000000"   // 2 bytes of buffer
						  "7071");

	HostSaveFile read;
	std::string what;
	size_t at = 0;
	ASSERT_TRUE(ReadHostSaveFile(bytes, read, what, at)) << what;
	EXPECT_EQ(read.map, "m");
	EXPECT_EQ(read.tick, 100);
	ASSERT_EQ(read.symbols.size(), 1u);
	EXPECT_EQ(read.symbols[0].first, 5);
	EXPECT_EQ(read.symbols[0].second, "ab");
	EXPECT_EQ(read.headersAt, 2);
	EXPECT_EQ(std::string(read.buffer.begin(), read.buffer.end()), "xyz");
	EXPECT_TRUE(read.client.present);
	ASSERT_EQ(read.client.symbols.size(), 1u);
	EXPECT_EQ(read.client.symbols[0].second, "id");
	EXPECT_EQ(read.client.headersAt, 1);
	EXPECT_EQ(std::string(read.client.buffer.begin(), read.client.buffer.end()), "pq");
	EXPECT_EQ(read.models, (std::vector<std::string>{"", "*1"}));
}

TEST(HostSaveFile, AVersionOneFileLoadsWithoutAClientShare)
{
	// A version-1 file ends with the server's buffer.
	std::vector<uint8_t> bytes = WriteHostSaveFile(Sample());
	bytes[4] = 1;
	bytes.resize(52);
	HostSaveFile read;
	std::string what;
	size_t at = 0;
	ASSERT_TRUE(ReadHostSaveFile(bytes, read, what, at)) << what;
	EXPECT_EQ(std::string(read.buffer.begin(), read.buffer.end()), "xyz");
	EXPECT_FALSE(read.client.present);
	EXPECT_TRUE(read.client.buffer.empty());
}

TEST(HostSaveFile, DamageIsNamedWithItsByte)
{
	// Offsets in the sample: map 8, comment 18, symbol count 24, slot 28, text 30,
	// positions 33, buffer length 45, buffer 49; the model count 52, the names 56; the
	// client's symbols 60, its positions 69, its buffer length 77, its buffer 81.
	struct Case
	{
		const char* what;
		void (*damage)(std::vector<uint8_t>& bytes);
		const char* message;
		size_t at;
	} cases[] = {
		{"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, "not a saved game (no \"QVSV\" at the start)", 0},
		{"version", [](std::vector<uint8_t>& b) { b[4] = 4; }, "version 4 (this host reads version 3)", 4},
		{"map path", [](std::vector<uint8_t>& b) { b[8] = '/'; }, "the map name \"/\" is not a map of the game folder",
		 8},
		{"symbol count", [](std::vector<uint8_t>& b) { b[24] = 200; }, "200 symbols do not fit in the file", 24},
		{"symbol slot", [](std::vector<uint8_t>& b) { b[28] = 0xFF, b[29] = 0x0F; },
		 "symbol slot 4095 (slots end at 4094)", 28},
		{"unterminated text",
		 [](std::vector<uint8_t>& b)
		 {
			 b.resize(32);
			 b[31] = 'c';
		 },
		 "a symbol's text has no terminating zero", 30},
		{"position", [](std::vector<uint8_t>& b) { b[41] = 9; }, "position 9 lies outside the 3-byte buffer", 33},
		{"buffer length", [](std::vector<uint8_t>& b) { b[45] = 40; },
		 "a buffer of 40 bytes does not fit in the 34 bytes left", 45},
		{"trailing bytes", [](std::vector<uint8_t>& b) { b.push_back(0); },
		 "the file goes on for 1 byte after the buffer", 83},
		{"model count", [](std::vector<uint8_t>& b) { b[52] = 200; }, "200 models do not fit in the file", 52},
		{"model outside the game folder", [](std::vector<uint8_t>& b) { b[57] = '/'; },
		 "the model name \"/1\" lies outside the game folder", 57},
		{"client symbol count", [](std::vector<uint8_t>& b) { b[60] = 200; }, "200 symbols do not fit in the file", 60},
		{"client position", [](std::vector<uint8_t>& b) { b[73] = 9; }, "position 9 lies outside the 2-byte buffer",
		 69},
		{"client buffer length", [](std::vector<uint8_t>& b) { b[77] = 50; },
		 "a buffer of 50 bytes does not fit in the 2 bytes left", 77},
		{"cut short", [](std::vector<uint8_t>& b) { b.resize(47); }, "the buffer's length cut short", 45},
	};
	for (const Case& c : cases)
	{
		std::vector<uint8_t> bytes = WriteHostSaveFile(Sample());
		c.damage(bytes);
		HostSaveFile read;
		std::string what;
		size_t at = 0;
		EXPECT_FALSE(ReadHostSaveFile(bytes, read, what, at)) << c.what;
		EXPECT_EQ(what, c.message) << c.what;
		EXPECT_EQ(at, c.at) << c.what;
	}

	HostSaveFile twice = Sample();
	twice.symbols = {{5, "ab"}, {5, "cd"}};
	HostSaveFile read;
	std::string what;
	size_t at = 0;
	EXPECT_FALSE(ReadHostSaveFile(WriteHostSaveFile(twice), read, what, at));
	EXPECT_EQ(what, "symbol slot 5 given twice");
}

TEST(HostSaveFile, SaveNamesCannotLeaveTheSavesFolder)
{
	for (const char* good :
		 {"a", "mid", "Save_01-b", "0123456789012345678901234567890123456789012345678901234567890123"})
		EXPECT_TRUE(IsValidSaveName(good)) << good;
	for (const char* bad : {"", "../x", "a/b", "a.sav", "a b", "/tmp/x", "~x", "\xC3\xA9",
							"01234567890123456789012345678901234567890123456789012345678901234"})
		EXPECT_FALSE(IsValidSaveName(bad)) << bad;
}

TEST(HostSaveFileFuzz, MutatedFilesAreReadOrRefused)
{
	HostSaveFile rich = Sample();
	rich.map = "tests/spawnorder";
	rich.symbols = {{0, "CBaseEntity"}, {17, "m_iHealth"}, {4094, "uv"}};
	rich.buffer.assign(300, 'q');
	std::vector<std::string> seeds;
	for (const HostSaveFile& save : {Sample(), rich})
	{
		std::vector<uint8_t> bytes = WriteHostSaveFile(save);
		seeds.emplace_back(bytes.begin(), bytes.end());
	}
	qvfuzz::Campaign campaign(seeds, qvfuzz::Mutator({"QVSV", "\x01\x00\x00\x00"}));
	int inputs = campaign.Run(qvfuzz::Iterations(3000),
							  [](const std::string& input, qvfuzz::Rng&)
							  {
								  std::vector<uint8_t> bytes(input.begin(), input.end());
								  HostSaveFile read;
								  std::string what;
								  size_t at = 0;
								  if (!ReadHostSaveFile(bytes, read, what, at))
								  {
									  ASSERT_FALSE(what.empty());
									  ASSERT_LE(at, bytes.size());
									  return;
								  }
								  // What is read is written back byte for byte.
								  ASSERT_EQ(WriteHostSaveFile(read), bytes);
							  });
	EXPECT_GT(inputs, qvfuzz::Iterations(3000));
}
} // namespace
