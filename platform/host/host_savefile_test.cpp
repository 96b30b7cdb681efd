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

// The sample's file without its checksum, as the version before wrote it.
std::vector<uint8_t> AsVersion(std::vector<uint8_t> bytes, uint8_t version)
{
	bytes.erase(bytes.begin() + HOST_SAVE_CHECKSUM_AT, bytes.begin() + HOST_SAVE_CHECKED_FROM);
	bytes[4] = version;
	return bytes;
}

TEST(HostSaveFile, FieldsAreWrittenOneByOneLittleEndian)
{
	std::vector<uint8_t> bytes = WriteHostSaveFile(Sample());
	EXPECT_EQ(qv::HexBytes(bytes), "51565356"   // "QVSV"
						  "04000000"   // version 4
						  "0ddf148a"   // the CRC-32 of every byte after it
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

TEST(HostSaveFile, FilesOfEarlierVersionsLoad)
{
	// A version-3 file is the same without a checksum.
	HostSaveFile read;
	std::string what;
	size_t at = 0;
	ASSERT_TRUE(ReadHostSaveFile(AsVersion(WriteHostSaveFile(Sample()), 3), read, what, at)) << what;
	EXPECT_EQ(std::string(read.buffer.begin(), read.buffer.end()), "xyz");
	EXPECT_EQ(read.models, (std::vector<std::string>{"", "*1"}));
	EXPECT_EQ(std::string(read.client.buffer.begin(), read.client.buffer.end()), "pq");

	// A version-1 file ends with the server's buffer.
	std::vector<uint8_t> bytes = AsVersion(WriteHostSaveFile(Sample()), 1);
	bytes.resize(52);
	ASSERT_TRUE(ReadHostSaveFile(bytes, read, what, at)) << what;
	EXPECT_EQ(std::string(read.buffer.begin(), read.buffer.end()), "xyz");
	EXPECT_FALSE(read.client.present);
	EXPECT_TRUE(read.client.buffer.empty());
}

TEST(HostSaveFile, DamageIsNamedWithItsByte)
{
	// Offsets in the sample: the checksum 8, map 12, time 14, tick 18, comment 22, symbol count 28, slot 32, text 34,
	// positions 37, buffer length 49, buffer 53; the model count 56, the names 60; the client's
	// symbols 64, its positions 73, its buffer length 81, its buffer 85. Every case but the
	// checksum's writes the checksum its damage gives, so the reader behind it sees the damage.
	struct Case
	{
		const char* what;
		void (*damage)(std::vector<uint8_t>& bytes);
		const char* message;
		size_t at;
	} cases[] = {
		{"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, "not a saved game (no \"QVSV\" at the start)", 0},
		{"version", [](std::vector<uint8_t>& b) { b[4] = 5; }, "version 5 (this host reads version 4)", 4},
		{"map path", [](std::vector<uint8_t>& b) { b[12] = '/'; }, "the map name \"/\" is not a map of the game folder",
		 12},
		// Bytes of a damaged name are shown, not written out raw.
		{"map bytes", [](std::vector<uint8_t>& b) { b[12] = 0xC3; },
		 "the map name \"\\xC3\" is not a map of the game folder", 12},
		{"time not a number", [](std::vector<uint8_t>& b) { b[16] = 0xC0, b[17] = 0x7F; },
		 "the time nan lies outside a level's clock (0 to 3.1536e+07 s)", 14},
		{"tick below 0", [](std::vector<uint8_t>& b) { b[21] = 0x80; }, "the tick -2147483548 is below 0", 18},
		{"symbol count", [](std::vector<uint8_t>& b) { b[28] = 200; }, "200 symbols do not fit in the file", 28},
		{"symbol slot", [](std::vector<uint8_t>& b) { b[32] = 0xFF, b[33] = 0x0F; },
		 "symbol slot 4095 (slots end at 4094)", 32},
		{"unterminated text",
		 [](std::vector<uint8_t>& b)
		 {
			 b.resize(36);
			 b[35] = 'c';
		 },
		 "a symbol's text has no terminating zero", 34},
		{"position", [](std::vector<uint8_t>& b) { b[45] = 9; }, "position 9 lies outside the 3-byte buffer", 37},
		{"buffer length", [](std::vector<uint8_t>& b) { b[49] = 40; },
		 "a buffer of 40 bytes does not fit in the 34 bytes left", 49},
		{"trailing bytes", [](std::vector<uint8_t>& b) { b.push_back(0); },
		 "the file goes on for 1 byte after the buffer", 87},
		{"model count", [](std::vector<uint8_t>& b) { b[56] = 200; }, "200 models do not fit in the file", 56},
		{"model outside the game folder", [](std::vector<uint8_t>& b) { b[61] = '/'; },
		 "the model name \"/1\" lies outside the game folder", 61},
		{"client symbol count", [](std::vector<uint8_t>& b) { b[64] = 200; }, "200 symbols do not fit in the file", 64},
		{"client position", [](std::vector<uint8_t>& b) { b[77] = 9; }, "position 9 lies outside the 2-byte buffer",
		 73},
		{"client buffer length", [](std::vector<uint8_t>& b) { b[81] = 50; },
		 "a buffer of 50 bytes does not fit in the 2 bytes left", 81},
		{"cut short", [](std::vector<uint8_t>& b) { b.resize(51); }, "the buffer's length cut short", 49},
		{"checksum cut short", [](std::vector<uint8_t>& b) { b.resize(10); }, "the checksum cut short", 8},
	};
	for (const Case& c : cases)
	{
		std::vector<uint8_t> bytes = WriteHostSaveFile(Sample());
		c.damage(bytes);
		SealHostSaveFile(bytes);
		HostSaveFile read;
		std::string what;
		size_t at = 0;
		EXPECT_FALSE(ReadHostSaveFile(bytes, read, what, at)) << c.what;
		EXPECT_EQ(what, c.message) << c.what;
		EXPECT_EQ(at, c.at) << c.what;
	}

	// Any byte after the checksum, changed alone, is caught by it.
	const std::vector<uint8_t> good = WriteHostSaveFile(Sample());
	for (size_t i = HOST_SAVE_CHECKSUM_AT; i < good.size(); ++i)
	{
		std::vector<uint8_t> bytes = good;
		bytes[i] ^= 0x10;
		HostSaveFile read;
		std::string what;
		size_t at = 0;
		EXPECT_FALSE(ReadHostSaveFile(bytes, read, what, at)) << i;
		// A changed count or length can say the file holds more than its bytes, as a cut one does.
		const std::string mismatch = "its checksum does not match";
		EXPECT_EQ(what.substr(what.size() - std::min(what.size(), mismatch.size())), mismatch) << i;
		EXPECT_EQ(at, HOST_SAVE_NO_BYTE) << i;
	}

	// A file cut short, as a copy that stopped part way leaves one: the checksum does not match, and
	// the file ends before the buffer its length gives.
	for (const size_t keep : {size_t(51), size_t(55), size_t(70), good.size() - 1})
	{
		std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(keep));
		HostSaveFile read;
		std::string what;
		size_t at = 0;
		EXPECT_FALSE(ReadHostSaveFile(bytes, read, what, at)) << keep;
		EXPECT_EQ(what.rfind("it ends before what it holds, as a file cut short does (it ends after " +
								 std::to_string(keep) + " bytes, and ",
							 0),
				  0u)
			<< keep << ": " << what;
		EXPECT_NE(what.find("); its checksum does not match"), std::string::npos) << keep << ": " << what;
		EXPECT_EQ(at, HOST_SAVE_NO_BYTE) << keep;
	}
	{
		std::vector<uint8_t> bytes(good.begin(), good.begin() + 51);
		HostSaveFile read;
		std::string what;
		size_t at = 0;
		EXPECT_FALSE(ReadHostSaveFile(bytes, read, what, at));
		EXPECT_EQ(what, "it ends before what it holds, as a file cut short does (it ends after 51 bytes, and the "
						"buffer's length cut short at byte 49); its checksum does not match");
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
								  // With the checksum its bytes give, so that the reader behind it is reached.
								  std::vector<uint8_t> bytes(input.begin(), input.end());
								  SealHostSaveFile(bytes);
								  HostSaveFile read;
								  std::string what;
								  size_t at = 0;
								  if (!ReadHostSaveFile(bytes, read, what, at))
								  {
									  ASSERT_FALSE(what.empty());
									  ASSERT_LE(at, bytes.size());
									  return;
								  }
								  // What is read is written back byte for byte (an earlier version as the current one).
								  if (bytes[4] == HOST_SAVE_VERSION)
								  {
									  ASSERT_EQ(WriteHostSaveFile(read), bytes);
								  }
							  });
	EXPECT_GT(inputs, qvfuzz::Iterations(3000));
}
} // namespace
