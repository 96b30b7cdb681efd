// Saving and loading through the qvhost program: a level saved in one run loads
// in the next, and a damaged or misnamed save is refused with a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/host/host_savedblocks.h"
#include "platform/host/host_savefile.h"
#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"

namespace
{
using Args = std::vector<std::string>;

qv::ProgramResult RunHostOnSampleGame(Args args)
{
	args.insert(args.begin(), {"--game", qv::SourceDir() + "/game"});
	return qv::RunProgram(qv::BuiltProgram("qvhost"), args);
}

std::string SavePath(const std::string& name) { return qv::BinaryDir() + "/bin/saves/" + name + ".sav"; }

std::string ReadFile(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The saves a test makes, removed when it ends.
class SaveFiles
{
public:
	~SaveFiles()
	{
		for (const std::string& name : m_names)
			std::remove(SavePath(name).c_str());
	}
	std::string operator()(const std::string& name)
	{
		m_names.push_back("qvtest_" + name);
		return m_names.back();
	}

private:
	std::vector<std::string> m_names;
};

void ExpectRun(const qv::ProgramResult& r) { EXPECT_EQ(r.status, 0) << r.err; }

// The number of entities a save holds (the entity table's entries that carry a record).
size_t SavedEntities(const std::string& file)
{
	HostSaveFile save;
	std::string what;
	size_t at = 0;
	EXPECT_TRUE(ReadHostSaveFile(std::vector<uint8_t>(file.begin(), file.end()), save, what, at)) << what;
	uint16_t slot = 0xFFFF;
	for (const auto& symbol : save.symbols)
		if (symbol.second == "classname")
			slot = symbol.first;
	size_t count = 0;
	for (size_t i = static_cast<size_t>(save.headersAt); i + 4 <= save.buffer.size(); ++i)
	{
		uint16_t size, found;
		memcpy(&size, save.buffer.data() + i, 2);
		memcpy(&found, save.buffer.data() + i + 2, 2);
		count += found == slot && size > 1 ? 1 : 0;
	}
	return count;
}

TEST(QvhostSaveGame, ASaveLoadedAndSavedAgainIsAFixedPoint)
{
	// Each map saved after 120 ticks, then loaded and at once saved again, three times. The first
	// re-save may differ from the save it was loaded from (a time that fell on the save's own base
	// time is written a thousandth later, and stays there); from then on a load and a save give
	// the same bytes. A restore puts an output's actions back in the reverse order of the save,
	// so the files are compared two loads apart. Where a load moves the level on by design, that
	// is written beside the map. No load adds an entity.
	struct Row
	{
		const char* map;
		const char* movesOn; // why a load moves this level on; null where it does not
	};
	const Row rows[] = {
		{"office1", nullptr},
		{"logic_demo", nullptr},
		{"save_demo", nullptr},
		{"movers_demo", nullptr},
		{"materials_demo", nullptr},
		{"sound_demo", nullptr},
		{"ladders_demo", nullptr},
		{"nav_demo", nullptr},
		{"view_demo", nullptr},
		{"doors_demo", "its logic_auto fires its outputs again on a load"},
		{"beams_demo", "the tesla draws its next arc's time again when it is activated"},
		{"physics_demo", "a broken bottle's pieces hold a handle to it: saved as none, it loads as none and is not saved again"},
		{"guard_demo", "the guard looks at its contacts again and its crates' bounds are measured again"},
		{"soldiers_demo", "the soldiers look at their contacts again"},
		{"flyers_demo", "the mine re-arms, and the scanner takes back its flash sprite"},
		{"citizens_demo", "dolp exchanges the pipe in his hands for a new one"},
	};
	for (const Row& row : rows)
	{
		SaveFiles saves;
		std::vector<std::string> names, files;
		for (const char* step : {"a", "b", "c", "d"})
			names.push_back(saves(std::string("same_") + step + "_" + row.map));
		ExpectRun(RunHostOnSampleGame({"--map", row.map, "--ticks", "120", "--save", names[0]}));
		const size_t loads = 3;
		for (size_t i = 1; i <= loads; ++i)
			ExpectRun(RunHostOnSampleGame({"--load", names[i - 1], "--ticks", "0", "--save", names[i]}));
		for (size_t i = 0; i <= loads; ++i)
			files.push_back(ReadFile(SavePath(names[i])));
		ASSERT_GT(files[0].size(), 100u) << row.map;
		for (size_t i = 1; i <= loads; ++i)
			EXPECT_EQ(SavedEntities(files[i]), SavedEntities(files[0])) << row.map << ": a load makes no entity of its own";
		if (row.movesOn)
		{
			EXPECT_FALSE(files[0] == files[2]) << row.map << ": " << row.movesOn << " no longer";
		}
		if (std::string(row.map) != "citizens_demo")
		{
			EXPECT_TRUE(files[1] == files[3]) << row.map << ": the loaded level, loaded twice more, saves other bytes";
		}
	}
}

HostSaveFile ReadSave(const std::string& name)
{
	const std::string file = ReadFile(SavePath(name));
	HostSaveFile save;
	std::string what;
	size_t at = 0;
	EXPECT_TRUE(ReadHostSaveFile(std::vector<uint8_t>(file.begin(), file.end()), save, what, at)) << name << ": " << what;
	return save;
}

// Each networked entity's class and the bytes of its record, by its network index.
std::map<int32_t, std::pair<std::string, std::string>> RecordsByIndex(const std::vector<char>& buffer,
																		const HostSaveSymbols& symbols,
																		int32_t headersAt)
{
	std::vector<HostSavedEntity> table;
	EXPECT_TRUE(ReadHostSavedEntities(buffer, symbols, headersAt, table));
	std::map<int32_t, std::pair<std::string, std::string>> records;
	for (const HostSavedEntity& entry : table)
		if (entry.saveentityindex >= 0 && entry.size > 0)
			records[entry.saveentityindex] = {entry.className,
											  std::string(buffer.data() + entry.location, static_cast<size_t>(entry.size))};
	return records;
}

TEST(QvhostSaveGame, EveryClientRecordComesBackOnTheEntityThatSavedIt)
{
	// In both maps an edict is free when the level is saved at tick 120 (a prop broken, a
	// weapon picked up). The client's records name their entities by network index: after
	// a load each must find its own entity there, on the server and on the client. Saved
	// again at once, every index holds the class it held, and each client record what it held.
	struct Row
	{
		const char* map;
		const char* replaced; // a class whose entity a load replaces by design; null for none
	};
	for (const Row row : {Row{"physics_demo", nullptr}, Row{"citizens_demo", "weapon_crowbar"}})
	{
		SCOPED_TRACE(row.map);
		SaveFiles saves;
		const std::string first = saves(std::string("records_a_") + row.map);
		const std::string again = saves(std::string("records_b_") + row.map);
		ExpectRun(RunHostOnSampleGame({"--map", row.map, "--ticks", "120", "--save", first}));
		qv::ProgramResult loaded = RunHostOnSampleGame({"--load", first, "--ticks", "0", "--save", again, "+developer", "1"});
		ExpectRun(loaded);
		EXPECT_EQ(loaded.err.find("came back in another edict"), std::string::npos) << loaded.err;
		const HostSaveFile a = ReadSave(first), b = ReadSave(again);
		ASSERT_TRUE(a.client.present && b.client.present);

		const auto serverBefore = RecordsByIndex(a.buffer, a.symbols, a.headersAt);
		const auto serverAfter = RecordsByIndex(b.buffer, b.symbols, b.headersAt);
		ASSERT_FALSE(serverBefore.empty());
		bool freeEdict = false;
		for (int32_t edict = 2; edict < serverBefore.rbegin()->first; ++edict)
			freeEdict = freeEdict || !serverBefore.count(edict);
		EXPECT_TRUE(freeEdict) << "an edict below the last is free at the save";
		for (const auto& entity : serverBefore)
		{
			auto found = serverAfter.find(entity.first);
			if (found == serverAfter.end() && row.replaced && entity.second.first == row.replaced)
				continue;
			ASSERT_NE(found, serverAfter.end()) << "edict " << entity.first << " (" << entity.second.first << ")";
			EXPECT_EQ(found->second.first, entity.second.first) << "edict " << entity.first;
		}

		const auto clientBefore = RecordsByIndex(a.client.buffer, a.client.symbols, a.client.headersAt);
		const auto clientAfter = RecordsByIndex(b.client.buffer, b.client.symbols, b.client.headersAt);
		ASSERT_FALSE(clientBefore.empty());
		for (const auto& record : clientBefore)
		{
			auto found = clientAfter.find(record.first);
			ASSERT_NE(found, clientAfter.end()) << "client entity " << record.first << " (" << record.second.first << ")";
			EXPECT_EQ(found->second.first, record.second.first) << "client entity " << record.first;
			// Zeros of either sign are one value: a frame rebuilt on the load may hold the other.
			EXPECT_EQ(qv::FirstDifferenceBeyondZeroSigns(found->second.second, record.second.second), std::string::npos)
				<< "client entity " << record.first << " (" << record.second.first << ")\n"
				<< qv::HexBytes(std::vector<uint8_t>(found->second.second.begin(), found->second.second.end())) << "\n"
				<< qv::HexBytes(std::vector<uint8_t>(record.second.second.begin(), record.second.second.end()));
		}
	}
}

// The entity I/O lines a run prints at developer level 2.
std::string IoLines(const std::string& out)
{
	std::string lines;
	size_t start = 0;
	while (start < out.size())
	{
		size_t end = out.find('\n', start);
		std::string line = out.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
		if (line.rfind("input ", 0) == 0 || line.rfind("output: ", 0) == 0)
			lines += line;
		start = end == std::string::npos ? out.size() : end + 1;
	}
	return lines;
}

TEST(QvhostSaveGame, ARunSavedAndLoadedPrintsWhatAWholeRunPrints)
{
	SaveFiles saves;
	std::string mid = saves("transcript");
	Args start = {"--map", "save_demo", "+developer", "2", "+cmd", "ent_fire", "start", "FireUser1"};
	Args whole = start, first = start;
	whole.insert(whole.end(), {"--ticks", "200"});
	first.insert(first.end(), {"--ticks", "60", "--save", mid});
	qv::ProgramResult all = RunHostOnSampleGame(whole);
	qv::ProgramResult before = RunHostOnSampleGame(first);
	qv::ProgramResult after = RunHostOnSampleGame({"--load", mid, "--ticks", "140", "+developer", "2"});
	ExpectRun(all);
	ExpectRun(before);
	ExpectRun(after);
	std::string rest = IoLines(after.out);
	EXPECT_NE(rest.find("input relay: door.Kill()"), std::string::npos)
		<< "outputs pending at the save fire after the load";
	EXPECT_EQ(IoLines(before.out) + rest, IoLines(all.out));
}

TEST(QvhostSaveGame, FreedEdictsStayFreeAndTheFileHolds)
{
	// By tick 200 the chain has killed two entities: their edicts are free when A is saved. The
	// restored entities take back the edicts they had, so the free ones stay free: two loads
	// (which put the outputs' actions back in their order) give back the first file.
	SaveFiles saves;
	std::string a = saves("freed_a"), b = saves("freed_b"), c = saves("freed_c");
	ExpectRun(RunHostOnSampleGame(
		{"--map", "save_demo", "--ticks", "200", "+cmd", "ent_fire", "start", "FireUser1", "--save", a}));
	std::string d = saves("freed_d");
	ExpectRun(RunHostOnSampleGame({"--load", a, "--ticks", "0", "--save", b}));
	ExpectRun(RunHostOnSampleGame({"--load", b, "--ticks", "0", "--save", c}));
	ExpectRun(RunHostOnSampleGame({"--load", c, "--ticks", "0", "--save", d}));
	// A holds the frames as the level built them, C as loads rebuilt them: the two may hold zeros
	// of other signs, and so another checksum; B and D were both made after loads.
	std::string first = ReadFile(SavePath(a)), later = ReadFile(SavePath(c));
	ASSERT_GT(first.size(), HOST_SAVE_CHECKED_FROM);
	ASSERT_GT(later.size(), HOST_SAVE_CHECKED_FROM);
	std::fill_n(first.begin() + HOST_SAVE_CHECKSUM_AT, 4, '\0');
	std::fill_n(later.begin() + HOST_SAVE_CHECKSUM_AT, 4, '\0');
	EXPECT_EQ(qv::FirstDifferenceBeyondZeroSigns(first, later), std::string::npos);
	EXPECT_TRUE(ReadFile(SavePath(b)) == ReadFile(SavePath(d)));
}

// The line "report tick N ..." a run printed, empty when it printed none.
std::string ReportLine(const std::string& out, int tick)
{
	const std::string start = "report tick " + std::to_string(tick) + " ";
	const size_t at = out.find(start);
	return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
}

TEST(QvhostSaveGame, AScriptGoesOnWhereTheLoadedLevelWas)
{
	// guard_demo's player walks east from tick 200 to tick 330 and is reported at 330. Saved
	// at tick 120 and loaded, the level's script goes on at tick 121: it walks at the same ticks
	// and is reported at the same place.
	SaveFiles saves;
	const std::string mid = saves("script_mid");
	qv::ProgramResult whole = RunHostOnSampleGame({"--map", "guard_demo", "--ticks", "330"});
	ExpectRun(RunHostOnSampleGame({"--map", "guard_demo", "--ticks", "120", "--save", mid}));
	qv::ProgramResult after = RunHostOnSampleGame({"--load", mid, "--ticks", "210"});
	ExpectRun(whole);
	ExpectRun(after);
	const std::string expected = ReportLine(whole.out, 330);
	ASSERT_FALSE(expected.empty()) << whole.out;
	EXPECT_EQ(ReportLine(after.out, 330), expected) << after.out;
	EXPECT_EQ(ReportLine(after.out, 1), "") << "a tick before the save is not run again";
}

TEST(QvhostSaveGame, DamagedMissingAndMisnamedSaves)
{
	SaveFiles saves;
	std::string bad = saves("bad");
	{
		std::ofstream file(SavePath(bad), std::ios::binary);
		file << "QVSV\x07";
	}
	qv::ProgramResult damaged = RunHostOnSampleGame({"--load", bad});
	EXPECT_EQ(damaged.status, 1);
	EXPECT_EQ(damaged.err,
			  "qvhost: save " + bad + " (" + SavePath(bad) + ") is damaged: the version cut short at byte 4\n");

	qv::ProgramResult missing = RunHostOnSampleGame({"--load", "qvtest_never_saved"});
	EXPECT_EQ(missing.status, 1);
	EXPECT_EQ(missing.err, "qvhost: no save qvtest_never_saved: cannot read " + SavePath("qvtest_never_saved") + "\n");

	struct
	{
		Args args;
		const char* message;
	} usage[] = {
		{{"--save", "../escape"}, "--save takes a save name of 1 to 64 letters, digits, '_' or '-', not \"../escape\""},
		{{"--load", "a/b"}, "--load takes a save name of 1 to 64 letters, digits, '_' or '-', not \"a/b\""},
		{{"--load", "x", "--map", "office1"},
		 "--load starts the saved game's own map; it cannot be combined with --map"},
	};
	for (const auto& c : usage)
	{
		qv::ProgramResult r = RunHostOnSampleGame(c.args);
		EXPECT_EQ(r.status, 2);
		EXPECT_EQ(r.err, "qvhost: " + std::string(c.message) + " (qvhost --help lists the options)\n");
	}
}

// Where the value of the nth saved field of this name (4 bytes) lies in the server's
// buffer, from its headers on; 0 when there is none.
size_t FieldValueAt(const HostSaveFile& save, const std::string& name, int nth)
{
	uint16_t slot = 0xFFFF;
	for (const auto& symbol : save.symbols)
		if (symbol.second == name)
			slot = symbol.first;
	const std::vector<char>& buffer = save.buffer;
	for (size_t i = static_cast<size_t>(save.headersAt); i + 8 <= buffer.size(); ++i)
	{
		uint16_t size, found;
		memcpy(&size, buffer.data() + i, 2);
		memcpy(&found, buffer.data() + i + 2, 2);
		if (size == 4 && found == slot && nth-- == 0)
			return i + 4;
	}
	return 0;
}

int32_t WordAt(const std::vector<char>& buffer, size_t at)
{
	int32_t word = 0;
	memcpy(&word, buffer.data() + at, 4);
	return word;
}

TEST(QvhostSaveGame, ASaveDamagedInsideTheGamesDataIsRefusedWithWhatAndWhere)
{
	SaveFiles saves;
	const std::string good = saves("inner_good"), bad = saves("inner_bad");
	ExpectRun(RunHostOnSampleGame({"--map", "office1", "--ticks", "120", "--save", good}));
	const std::string file = ReadFile(SavePath(good));
	HostSaveFile save;
	std::string what;
	size_t at = 0;
	ASSERT_TRUE(ReadHostSaveFile(std::vector<uint8_t>(file.begin(), file.end()), save, what, at)) << what;

	// The first entity-table entry is the world's. "Entities" opens the bodies at 0, a value a save
	// leaves out: the first body place written is the block's after it.
	const size_t worldSize = FieldValueAt(save, "size", 0), worldAt = FieldValueAt(save, "location", 0);
	const size_t physicsBody = FieldValueAt(save, "locBody", 0);
	ASSERT_TRUE(worldSize && worldAt && physicsBody);
	const int32_t worldBytes = WordAt(save.buffer, worldSize);
	const int32_t worldEnd = WordAt(save.buffer, worldAt) + worldBytes;
	const int32_t entitiesEnd = WordAt(save.buffer, physicsBody);
	struct Case
	{
		const char* name;
		std::vector<uint8_t> bytes;
		std::string damage; // what the message says, up to " at byte "; empty: any
	};
	std::vector<Case> cases;
	{
		// Four bytes near the end, changed by a hand that also wrote the checksum they give.
		Case c{"near the end", std::vector<uint8_t>(file.begin(), file.end()), ""};
		for (size_t i = c.bytes.size() - 40; i < c.bytes.size() - 36; ++i)
			c.bytes[i] ^= 0x5A;
		SealHostSaveFile(c.bytes);
		cases.push_back(c);
	}
	{
		// A record said to be longer than its fields: its reader stops short of its end.
		HostSaveFile damaged = save;
		const int32_t longer = worldBytes + 4;
		memcpy(damaged.buffer.data() + worldSize, &longer, 4);
		cases.push_back({"a record longer than its fields", WriteHostSaveFile(damaged),
						 "the record of entity 0 (worldspawn) reads " + std::to_string(worldBytes) + " of its " +
							 std::to_string(longer) + " bytes at byte " +
							 std::to_string(save.bufferAt + static_cast<size_t>(worldEnd))});
	}
	{
		// The next block said to start later: the entities' block ends before its part does.
		HostSaveFile damaged = save;
		const int32_t later = entitiesEnd + 4;
		memcpy(damaged.buffer.data() + physicsBody, &later, 4);
		cases.push_back({"a block that under-reads", WriteHostSaveFile(damaged),
						 "the body of block \"Entities\" end 4 bytes short of their end at byte " +
							 std::to_string(save.bufferAt + static_cast<size_t>(save.bodiesAt + entitiesEnd))});
	}
	{
		// A field count no data could hold: the world's first field set (its bodies come first).
		uint16_t slot = 0xFFFF;
		for (const auto& symbol : save.symbols)
			if (symbol.second == "CBaseEntity")
				slot = symbol.first;
		size_t count = 0;
		for (size_t i = static_cast<size_t>(save.bodiesAt); !count && i + 8 <= save.buffer.size(); ++i)
		{
			uint16_t size, found;
			memcpy(&size, save.buffer.data() + i, 2);
			memcpy(&found, save.buffer.data() + i + 2, 2);
			if (size == 4 && found == slot)
				count = i + 4;
		}
		ASSERT_NE(count, 0u);
		HostSaveFile damaged = save;
		const int32_t huge = -65535;
		memcpy(damaged.buffer.data() + count, &huge, 4);
		cases.push_back({"a count no data could hold", WriteHostSaveFile(damaged),
						 "a count of fields larger than the bytes left at byte " +
							 std::to_string(save.bufferAt + count)});
	}
	for (const Case& c : cases)
	{
		{
			std::ofstream out(SavePath(bad), std::ios::binary);
			out.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
		}
		qv::ProgramResult r = RunHostOnSampleGame({"--load", bad, "--ticks", "5"});
		EXPECT_EQ(r.status, 1) << c.name;
		const std::string prefix = "qvhost: save " + bad + " (" + SavePath(bad) + ") is damaged: ";
		const size_t said = r.err.find(prefix);
		ASSERT_NE(said, std::string::npos) << c.name << ": " << r.err;
		const std::string message = r.err.substr(said + prefix.size());
		EXPECT_NE(message.find(" at byte "), std::string::npos) << c.name << ": " << message;
		// One place for the damage: the file's byte the loader names, no other "byte" before it.
		EXPECT_EQ(r.err.find(" byte "), said + prefix.size() + message.find(" byte ")) << c.name << ": " << r.err;
		if (!c.damage.empty())
		{
			EXPECT_EQ(message, c.damage + "\n") << c.name;
		}
		EXPECT_EQ(r.out.find("ran 5 ticks"), std::string::npos) << c.name << ": the level does not run";
	}
}

TEST(QvhostSaveGame, ASaveWhoseBytesChangedIsRefusedAndAnEarlierVersionStillLoads)
{
	SaveFiles saves;
	const std::string good = saves("crc_good"), bad = saves("crc_bad"), old = saves("crc_old");
	ExpectRun(RunHostOnSampleGame({"--map", "office1", "--ticks", "120", "--save", good}));
	const std::string file = ReadFile(SavePath(good));
	ASSERT_GT(file.size(), 1000u);
	auto write = [](const std::string& name, const std::string& bytes)
	{
		std::ofstream out(SavePath(name), std::ios::binary);
		out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
	};

	// Four bytes in the middle, inside the game's buffer: without a checksum they read as
	// other values of the same fields, and the game loaded and ran them.
	std::string changed = file;
	for (size_t i = changed.size() / 2; i < changed.size() / 2 + 4; ++i)
		changed[i] = static_cast<char>(changed[i] ^ 0x21);
	write(bad, changed);
	qv::ProgramResult refused = RunHostOnSampleGame({"--load", bad, "--ticks", "5"});
	EXPECT_EQ(refused.status, 1);
	EXPECT_EQ(refused.err, "qvhost: save " + bad + " (" + SavePath(bad) + ") is damaged: its checksum does not match\n");

	// Cut to half, as a copy that stopped part way leaves it: the file says so.
	write(bad, file.substr(0, file.size() / 2));
	qv::ProgramResult cut = RunHostOnSampleGame({"--load", bad, "--ticks", "5"});
	EXPECT_EQ(cut.status, 1);
	EXPECT_EQ(cut.err.rfind("qvhost: save " + bad + " (" + SavePath(bad) + ") is damaged: it ends before what it "
							"holds, as a file cut short does (it ends after " + std::to_string(file.size() / 2) +
							" bytes, and a buffer of ",
							0),
			  0u)
		<< cut.err;
	EXPECT_NE(cut.err.find("); its checksum does not match\n"), std::string::npos) << cut.err;
	EXPECT_EQ(refused.out.find("ran 5 ticks"), std::string::npos) << "the level does not run";

	// The same file as the version before, which had no checksum: it loads.
	std::string earlier = file.substr(0, 4) + std::string("\x03\0\0\0", 4) + file.substr(12);
	write(old, earlier);
	qv::ProgramResult loaded = RunHostOnSampleGame({"--load", old, "--ticks", "5"});
	EXPECT_EQ(loaded.status, 0) << loaded.err;
	EXPECT_NE(loaded.out.find("qvhost: loaded " + old + ": office1 at tick 120"), std::string::npos) << loaded.out;
	EXPECT_NE(loaded.out.find("ran 5 ticks"), std::string::npos);
}

// A physics item whose type no object has is damage: the load is refused, saying so.
TEST(QvhostSaveGame, APhysicsItemOfNoKnownTypeRefusesTheLoad)
{
	SaveFiles saves;
	const std::string good = saves("physics_good"), bad = saves("physics_bad");
	ExpectRun(RunHostOnSampleGame({"--map", "carry_demo", "--ticks", "20", "--save", good}));
	const std::string file = ReadFile(SavePath(good));
	HostSaveFile save;
	std::string what;
	size_t at = 0;
	ASSERT_TRUE(ReadHostSaveFile(std::vector<uint8_t>(file.begin(), file.end()), save, what, at)) << what;
	// A physics item's header opens with its "type" (4 bytes), its "hEntity" next.
	uint16_t typeSlot = 0xFFFF, entitySlot = 0xFFFF;
	for (const auto& symbol : save.symbols)
	{
		if (symbol.second == "type")
			typeSlot = symbol.first;
		if (symbol.second == "hEntity")
			entitySlot = symbol.first;
	}
	size_t type = 0;
	for (size_t i = 0; !type && i + 12 <= save.buffer.size(); ++i)
	{
		uint16_t header[2], next[2];
		memcpy(header, save.buffer.data() + i, 4);
		memcpy(next, save.buffer.data() + i + 8, 4);
		if (header[0] == 4 && header[1] == typeSlot && next[1] == entitySlot)
			type = i + 4;
	}
	ASSERT_NE(type, 0u) << "the level saves a physics object";

	for (const int32_t unknown : {0, 10, -151000000})
	{
		HostSaveFile damaged = save;
		memcpy(damaged.buffer.data() + type, &unknown, 4);
		const std::vector<uint8_t> bytes = WriteHostSaveFile(damaged);
		{
			std::ofstream out(SavePath(bad), std::ios::binary);
			out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
		}
		qv::ProgramResult r = RunHostOnSampleGame({"--load", bad, "--ticks", "5"});
		EXPECT_EQ(r.status, 1) << unknown;
		EXPECT_NE(r.err.find("qvhost: save " + bad + " (" + SavePath(bad) + ") is damaged: a physics item of no known "
							 "type at byte "),
				  std::string::npos)
			<< unknown << ": " << r.err;
		EXPECT_EQ(r.out.find("ran 5 ticks"), std::string::npos) << unknown << ": the level does not run";
	}
}

TEST(QvhostSaveGame, TheConsoleSavesAndLoads)
{
	SaveFiles saves;
	std::string name = saves("console");
	qv::ProgramResult r =
		RunHostOnSampleGame({"--map", "logic_demo", "--ticks", "5", "+save", name, "+load", "qvtest_none", "+save", "no/good"});
	ExpectRun(r);
	EXPECT_NE(r.out.find("qvhost: saved " + name + " at tick 0"), std::string::npos) << r.out;
	EXPECT_NE(r.err.find("qvhost: no save qvtest_none: cannot read"), std::string::npos) << r.err;
	EXPECT_NE(r.err.find("qvhost: \"no/good\" is not a save name: use 1 to 64 letters, digits, '_' or '-'\n"),
			  std::string::npos)
		<< r.err;

	qv::ProgramResult back = RunHostOnSampleGame({"--map", "office1", "--ticks", "1", "+load", name});
	ExpectRun(back);
	EXPECT_NE(back.out.find("qvhost: loaded " + name + ": logic_demo at tick 0\n"), std::string::npos) << back.out;
}
} // namespace

TEST(QvhostSaveGame, ReloadLoadsTheNewestSaveOfTheLevelElseStartsItAgain)
{
	SaveFiles saves;
	std::string older = saves("reload_older"), newer = saves("reload_newer"), other = saves("reload_other");
	std::remove(SavePath(older).c_str());
	std::remove(SavePath(newer).c_str());
	qv::ProgramResult fresh = RunHostOnSampleGame({"--map", "logic_counter", "--ticks", "5", "+reload"});
	ExpectRun(fresh);
	EXPECT_NE(fresh.out.find("qvhost: reload: no save of logic_counter; starting the level again\n"),
			  std::string::npos)
		<< fresh.out;

	ExpectRun(RunHostOnSampleGame({"--map", "logic_counter", "--ticks", "10", "--save", older}));
	ExpectRun(RunHostOnSampleGame({"--map", "logic_counter", "--ticks", "20", "--save", newer}));
	ExpectRun(RunHostOnSampleGame({"--map", "logic_demo", "--ticks", "30", "--save", other}));
	qv::ProgramResult reloaded = RunHostOnSampleGame({"--map", "logic_counter", "--ticks", "5", "+reload"});
	ExpectRun(reloaded);
	EXPECT_NE(reloaded.out.find("qvhost: reload: loading " + newer + ", the newest save of logic_counter\n"),
			  std::string::npos)
		<< reloaded.out;
	EXPECT_NE(reloaded.out.find("qvhost: loaded " + newer + ": logic_counter at tick 20\n"), std::string::npos);
}
