// The save engine as the client builds it: field types through a change of base
// time and landmark, empty fields left out, entity references through the
// client's entity table, the full symbol table and a damaged count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "client/entry/c_baseentity.h"
#include "client/entry/c_descfield.h"
#include "platform/testing/qv_testing.h"
#include "shared/entity/entitytable.h"
#include "shared/entity/saverecord_test_util.h"
#include "shared/entity/saverestore.h"
#include "shared/entity/saverestore_blockset.h"
#include "shared/entity/string_t.h"

namespace
{
struct CSample
{
	int m_nInt = 0;
	float m_flTime = 0.0f;
	Vector m_vecPos;
	string_t m_iszName;
	CHandleBase m_hOther;
	C_BaseEntity* m_pOther = nullptr;

	static datadesc_t* Map()
	{
		static fielddesc_t fields[] = {
			DESC_FIELD(CSample, FIELD_INTEGER, m_nInt, FDESC_SAVE),
			DESC_FIELD(CSample, FIELD_TIME, m_flTime, FDESC_SAVE),
			DESC_FIELD(CSample, FIELD_POSITION_VECTOR, m_vecPos, FDESC_SAVE),
			DESC_FIELD(CSample, FIELD_STRING, m_iszName, FDESC_SAVE),
			DESC_FIELD(CSample, FIELD_EHANDLE, m_hOther, FDESC_SAVE),
			DESC_FIELD(CSample, FIELD_CLASSPTR, m_pOther, FDESC_SAVE),
		};
		static datadesc_t map = {fields, 6, "CSample", nullptr, 0, 0, 0};
		return &map;
	}
};

class COther final : public C_BaseEntity
{
public:
	COther() { InitializeAsClientEntity(nullptr, 0); }
};

const Vector kInvalid(FLT_MAX, FLT_MAX, FLT_MAX);
} // namespace

TEST(ClientSaveFields, TimesPositionsAndReferencesComeBackByTheirRules)
{
	COther other;
	struct Case
	{
		const char* what;
		bool landmark;
		float readBase;
		Vector readOffset;
	} cases[] = {
		{"same base, no landmark", false, 4.0f, Vector(0, 0, 0)},
		{"base moved, no landmark", false, 10.0f, Vector(0, 0, 0)},
		{"base moved, landmark moved", true, 10.0f, Vector(100, 0, -50)},
	};
	struct Value
	{
		float time;
		Vector pos;
		float expectTime; // relative to the read base: NaN for "exactly this"
	};
	for (const Case& c : cases)
	{
		for (float time : {0.0f, 4.0f, 6.5f})
		{
			for (const Vector& pos : {Vector(1, 2, 3), kInvalid})
			{
				CTestSaveRecord written;
				entitytable_t table[1];
				table[0].Clear();
				table[0].id = 0;
				table[0].hEnt = other.GetRefHandle();
				written->table = table;
				written->tableCount = 1;
				written->baseTime = 4.0f;
				written->useLandmark = c.landmark;
				written->landmarkOffset = Vector(10, 10, 10);
				CSample saved;
				saved.m_flTime = time;
				saved.m_vecPos = pos;
				saved.m_iszName = string_t{"crate"};
				saved.m_hOther = other.GetRefHandle();
				saved.m_pOther = &other;
				ASSERT_TRUE(CSave(written.Get()).WriteAll(&saved, CSample::Map()));

				written.RewindForReading();
				written->baseTime = c.readBase;
				written->landmarkOffset = c.readOffset;
				CSample read;
				read.m_nInt = 99; // the int was zero and not written: the read empties it
				ASSERT_TRUE(CRestore(written.Get()).ReadAll(&read, CSample::Map())) << c.what;
				EXPECT_EQ(read.m_nInt, 0) << c.what;
				float expect = time == 0.0f ? 0.0f : time == 4.0f ? c.readBase + 0.001f : time - 4.0f + c.readBase;
				EXPECT_FLOAT_EQ(read.m_flTime, expect) << c.what << " time " << time;
				Vector expectPos =
					pos == kInvalid || !c.landmark ? pos : pos - Vector(10, 10, 10) + c.readOffset;
				EXPECT_EQ(read.m_vecPos, expectPos) << c.what;
				EXPECT_STREQ(STRING(read.m_iszName), "crate") << c.what;
				EXPECT_EQ(read.m_hOther, other.GetRefHandle()) << c.what;
				EXPECT_EQ(read.m_pOther, &other) << c.what;
			}
		}
	}
}

TEST(ClientSaveFields, EmptyFieldsAreLeftOutAndAnEmptyHandleReadsBackAsNone)
{
	CTestSaveRecord written;
	CSample empty;
	ASSERT_TRUE(CSave(written.Get()).WriteAll(&empty, CSample::Map()));
	// The set's header and its field count of 0, nothing else.
	EXPECT_EQ(written.Written().size(), 8u);
	written.RewindForReading();
	CSample read;
	read.m_hOther = CHandleBase(5);
	read.m_flTime = 3.0f;
	ASSERT_TRUE(CRestore(written.Get()).ReadAll(&read, CSample::Map()));
	EXPECT_FALSE(read.m_hOther.IsValid());
	EXPECT_EQ(read.m_flTime, 0.0f);
	EXPECT_EQ(read.m_pOther, nullptr);
}

TEST(ClientSaveFields, TheSymbolTableFillsAndTheNextNameWarns)
{
	CTestSaveRecord record;
	std::vector<std::string> names;
	for (int i = 0; i <= SAVE_SYMBOL_SLOTS; ++i)
		names.push_back("name" + std::to_string(i));
	qv::LogCapture log;
	for (int i = 0; i < SAVE_SYMBOL_SLOTS; ++i)
		record->TokenHash(names[static_cast<size_t>(i)].c_str());
	EXPECT_EQ(record->m_nFailed, 0);
	EXPECT_FALSE(log.Contains("COMPLETELY FULL!"));
	EXPECT_EQ(record->TokenHash(names.back().c_str()), 0);
	EXPECT_TRUE(log.Contains("CSaveRestoreBuffer::TokenHash() is COMPLETELY FULL!"));
	EXPECT_NE(record->m_nFailed & SAVE_FAILED_SYMBOLS_FULL, 0);
}

TEST(ClientSaveFields, AnOverflowFailsTheSaveAndAStringReadStopsAtTheData)
{
	qv::LogCapture log;
	CTestSaveRecord small(12);
	CSample saved;
	saved.m_iszName = string_t{"a name longer than the buffer"};
	CSave(small.Get()).WriteAll(&saved, CSample::Map());
	EXPECT_NE(small->m_nFailed & SAVE_FAILED_OVERFLOW, 0);
	EXPECT_EQ(small->m_nUsed, small->m_nSize);

	// A bare string read with nothing said about its length stops at the data's end.
	CTestSaveRecord record;
	CSave(record.Get()).WriteData("abcdef", 6);
	record.RewindForReading();
	char text[32];
	memset(text, 'x', sizeof(text));
	CRestore restore(record.Get());
	restore.ReadString(text, sizeof(text), 0);
	EXPECT_EQ(restore.GetReadPos(), 6);
	EXPECT_EQ(std::string(text, 6), "abcdef");
}

TEST(ClientSaveFields, AnEntityTableCountThatCannotFitMarksTheDataDamaged)
{
	for (int count : {-1, 1000})
	{
		CTestSaveRecord record;
		CSave(record.Get()).WriteInt(&count, 1);
		record.RewindForReading();
		qv::LogCapture log;
		CRestore restore(record.Get());
		EXPECT_FALSE(ReadEntityTable(&restore)) << count;
		EXPECT_NE(record->m_nFailed & SAVE_FAILED_DAMAGED, 0) << count;
		EXPECT_EQ(record->m_nFailedAt, 0) << count;
		EXPECT_EQ(record->tableCount, 0) << count;
	}
}

namespace
{
// A block whose header part and body part each hold one named integer.
class CCountingBlock final : public CDefSaveRestoreBlockHandler
{
public:
	CCountingBlock(const char* name, int value) : m_name(name), m_value(value) {}
	const char* GetBlockName() override { return m_name; }
	void WriteSaveHeaders(CSave* save) override { save->WriteInt("head", &m_value, 1); }
	void Save(CSave* save) override { save->WriteInt("body", &m_value, 1); }
	void ReadRestoreHeaders(CRestore* restore) override
	{
		restore->SkipHeader();
		m_headRead = restore->ReadInt();
	}
	void Restore(CRestore* restore, bool) override
	{
		restore->SkipHeader();
		m_bodyRead = restore->ReadInt();
	}

	const char* m_name;
	int m_value;
	int m_headRead = 0;
	int m_bodyRead = 0;
};

// The block set's save of the two blocks, in this order, into written.
void SaveTwoBlocks(CCountingBlock& first, CCountingBlock& second, CTestSaveRecord& written)
{
	ISaveRestoreBlockSet* set = g_pGameSaveRestoreBlockSet;
	set->AddBlockHandler(&first);
	set->AddBlockHandler(&second);
	set->PreSave(written.Get());
	{
		CSave save(written.Get());
		set->Save(&save);
		set->WriteSaveHeaders(&save);
	}
	set->PostSave();
	set->RemoveBlockHandler(&first);
	set->RemoveBlockHandler(&second);
}
} // namespace

TEST(ClientSaveBlocks, TheShareIsBodiesThenHeadersAndBlocksAreFoundByTheirExactName)
{
	CCountingBlock upper("Alpha", 7), lower("alpha", 9);
	ISaveRestoreBlockSet* set = g_pGameSaveRestoreBlockSet;
	CTestSaveRecord written;
	SaveTwoBlocks(upper, lower, written);
	ASSERT_EQ(written->m_nFailed, 0);
	// Bodies, then the header area: its two sizes, the directory and each block's headers.
	EXPECT_EQ(qv::HexBytes(written.Written()),
			  "0400a80207000000"         // "Alpha"'s body: "body" = 7
			  "0400a80209000000"         // "alpha"'s body: "body" = 9
			  "ac000000"                 // the header area's size, 172
			  "10000000"                 // the body area's size, 16
			  "02000000"                 // two blocks in the directory
			  "0400c100010000003400780b04000201020000002000eb0a"
			  "416c706861000000000000000000000000000000000000000000000000000000" // "Alpha"
			  "0400380d9c000000"         // its headers at 156; its body at 0, not written
			  "0400c100010000003c00780b04000201030000002000eb0a"
			  "616c706861000000000000000000000000000000000000000000000000000000" // "alpha"
			  "0400380da4000000"         // its headers at 164
			  "0400040108000000"         // its body at 8
			  "04000401ffffffff"         // left over from the longer placeholder directory
			  "0400d50807000000"         // "Alpha"'s headers: "head" = 7
			  "0400d50809000000");       // "alpha"'s headers: "head" = 9
	std::vector<uint8_t> bytes = written.Written();
	int32_t bodies = 16, headerSize = 0, bodySize = 0;
	memcpy(&headerSize, bytes.data() + bodies, 4);
	memcpy(&bodySize, bytes.data() + bodies + 4, 4);
	EXPECT_EQ(bodySize, 16);
	EXPECT_EQ(static_cast<size_t>(bodies + headerSize), bytes.size());

	// Read back with "alpha" and a block the file lacks: "Alpha" is skipped, "Missing" is never called.
	CCountingBlock readLower("alpha", 0), missing("Missing", 0);
	set->AddBlockHandler(&readLower);
	set->AddBlockHandler(&missing);
	CTestSaveRecord read;
	read.Load(bytes);
	read.CopySymbolsFrom(written);
	{
		CRestore restore(read.Get());
		set->PreRestore();
		read->MoveTo(bodies);
		set->ReadRestoreHeaders(&restore);
		EXPECT_EQ(read->m_nUsed, static_cast<int32_t>(bytes.size()));
		read->MoveTo(0);
		set->Restore(&restore, true);
		EXPECT_EQ(read->m_nUsed, bodySize);
		set->PostRestore();
	}
	set->RemoveBlockHandler(&readLower);
	set->RemoveBlockHandler(&missing);
	EXPECT_EQ(readLower.m_headRead, 9);
	EXPECT_EQ(readLower.m_bodyRead, 9);
	EXPECT_EQ(missing.m_headRead, 0);
	EXPECT_EQ(missing.m_bodyRead, 0);
}

TEST(ClientSaveBlocks, ABlockEndPlacedAnywhereAnIntReachesIsNamedByItsTrueDistance)
{
	// A damaged directory places the block after "Alpha" far below the data: "Alpha" is read
	// whole, and the message gives how far past that end its reader stopped, which is more
	// than an int holds.
	CCountingBlock upper("Alpha", 7), lower("alpha", 9);
	ISaveRestoreBlockSet* set = g_pGameSaveRestoreBlockSet;
	CTestSaveRecord written;
	SaveTwoBlocks(upper, lower, written);
	set->AddBlockHandler(&upper);
	set->AddBlockHandler(&lower);
	std::vector<uint8_t> bytes = written.Written();
	// "alpha"'s body at 8, its locBody field: size 4, then the value.
	const uint8_t locBody[] = {0x04, 0x00, 0x04, 0x01, 0x08, 0x00, 0x00, 0x00};
	auto found = std::search(bytes.begin(), bytes.end(), std::begin(locBody), std::end(locBody));
	ASSERT_NE(found, bytes.end());
	const int32_t farBelow = INT32_MIN + 328;
	memcpy(&*(found + 4), &farBelow, 4);
	CTestSaveRecord read;
	read.Load(bytes);
	read.CopySymbolsFrom(written);
	{
		CRestore restore(read.Get());
		set->PreRestore();
		read->MoveTo(16);
		set->ReadRestoreHeaders(&restore);
		read->MoveTo(0);
		set->Restore(&restore, true);
		set->PostRestore();
	}
	set->RemoveBlockHandler(&upper);
	set->RemoveBlockHandler(&lower);
	EXPECT_EQ(upper.m_bodyRead, 7);
	ASSERT_NE(read->m_nFailed & SAVE_FAILED_DAMAGED, 0);
	EXPECT_EQ(read->m_nFailedAt, 8);
	EXPECT_STREQ(read->m_szFailedWhat, "the body of block \"Alpha\" end 2147483328 bytes past their end");
}
