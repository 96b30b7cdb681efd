// The save engine's bytes: the buffer and its symbols, field and set encodings
// by type, the time, tick and landmark rules, and the reader's bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstring>
#include <string>

#include "brodel1/math/vmatrix.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/stringtable.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitysaverestore.h"
#include "shared/entity/saverecord_test_util.h"
#include "shared/entity/saverestore.h"
#include "shared/entity/saverestore_blockset.h"
#include "shared/entity/saverestore_fields.h"
#include "shared/entity/saverestore_ops.h"
#include "shared/entity/saverestore_utlvector.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_game.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/stringtable_saverestore.h"

namespace
{
// One member with a value and one left empty, so a record shows both a written field and one that
// is left out.
struct COneInt
{
	DATA_DECLARE_PLAIN();
	int m_iFive = 0;
	EHANDLE m_hNone;
};

// Used three ways: embedded in CGoldenFields, as the element of a growable array in CArrays, and
// as the wrong type to read a COneInt record into.
struct CGoldenNested
{
	DATA_DECLARE_PLAIN();
	int m_iValue = 0;
};

// Writes its integer bare, inside the block the writer opens for it.
class CIntOps final : public CDefSaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo_t& info, ISave* save) override
	{
		// Without a name WriteInt puts down no field header, so the golden bytes of m_custom are
		// just 2a000000 for 42.
		save->WriteInt(static_cast<int*>(info.pField), 1);
	}
	void Restore(const SaveRestoreFieldInfo_t& info, IRestore* restore) override
	{
		*static_cast<int*>(info.pField) = restore->ReadInt();
	}
	// An empty field is left out of the save, so MakeEmpty must produce a value that IsEmpty
	// accepts, here 0. If the two disagreed, a skipped field would come back changed.
	bool IsEmpty(const SaveRestoreFieldInfo_t& info) override { return *static_cast<int*>(info.pField) == 0; }
	void MakeEmpty(const SaveRestoreFieldInfo_t& info) override { *static_cast<int*>(info.pField) = 0; }
};
// The field table of CGoldenFields holds this object's address, so it has to live as long as the
// table.
CIntOps g_IntOps;

// One member for each field type whose bytes the golden table pins. A new member needs a line in
// the DATA_ table, a value that does not count as empty, and a golden row, because the test
// compares the number of saved fields with the number of rows.
struct CGoldenFields
{
	DATA_DECLARE_PLAIN();
	float m_flFloat = 0.0f;
	string_t m_iszString;
	Vector m_vecVector;
	Quaternion m_qRotation;
	int m_iInt = 0;
	bool m_bBool = false;
	int16_t m_sShort = 0;
	char m_chars[4] = {};
	color32 m_color;
	CGoldenNested m_nested;
	int m_custom = 0;
	CBaseEntity* m_pEntity = nullptr;
	EHANDLE m_hEntity;
	EHANDLE m_hStale;
	EdictSlot* m_pEdict = nullptr;
	Vector m_vecPosition;
	float m_flTime = 0.0f;
	int m_nTick[2] = {};
	// The two VMatrix members get the same value and differ only in type: m_matrix keeps its x
	// translation of 11, while the worldspace one is saved less the landmark, 11 - 10 = 1.
	VMatrix m_matrix;
	VMatrix m_worldMatrix;
	Matrix3x4 m_worldTransform;
	float m_interval[2] = {};
	// Both indices are saved as the name they stand for, because an index holds only within the
	// tables of the running level.
	int m_nModel = 0;
	int m_nMaterial = 0;
};

// 0xFFFF is the value the panel ops treat as empty, so a member left at its default is not
// written.
struct CPanel
{
	DATA_DECLARE_PLAIN();
	int32_t m_panelType = 0xFFFF;
	int32_t m_unset = 0xFFFF;
};

struct CStrings
{
	DATA_DECLARE_PLAIN();
	string_t m_names[3];
};

struct CFour
{
	DATA_DECLARE_PLAIN();
	int m_values[4] = {};
};
struct CTwo
{
	DATA_DECLARE_PLAIN();
	int m_values[2] = {};
};

// The field with no saved form stands between two integers, so the test sees what becomes of the
// field before it and the one after it.
struct CWithBadField
{
	DATA_DECLARE_PLAIN();
	int m_iBefore = 0;
	int m_iInput = 0;
	int m_iAfter = 0;
};

// Two plain fields and two that are shifted on reading, by the base time and by the landmark. The
// integer at the end shows whether the reader is still in step after refusing the others.
struct CFloats
{
	DATA_DECLARE_PLAIN();
	float m_flSpeed = 0.0f;
	float m_flWhen = 0.0f;
	Vector m_vecDirection;
	Vector m_vecSpot;
	int m_iAfter = 0;
};

struct CArrays
{
	DATA_DECLARE_PLAIN();
	CUtlVector<int> m_plain;
	CUtlVector<CGoldenNested> m_nested;
};
} // namespace

// These tables, not the structs, decide what is saved, emptied and read. The order of lines counts
// as well: in CWithBadField the writer has to meet m_iBefore ahead of m_iInput for the set to end
// up with one field.
DATA_BEGIN_PLAIN(COneInt)
DATA_FIELD(m_iFive, FIELD_INTEGER)
DATA_FIELD(m_hNone, FIELD_EHANDLE)
DATA_END()

DATA_BEGIN_PLAIN(CGoldenNested)
DATA_FIELD(m_iValue, FIELD_INTEGER)
DATA_END()

DATA_BEGIN_PLAIN(CGoldenFields)
DATA_FIELD(m_flFloat, FIELD_FLOAT)
DATA_FIELD(m_iszString, FIELD_STRING)
DATA_FIELD(m_vecVector, FIELD_VECTOR)
DATA_FIELD(m_qRotation, FIELD_QUATERNION)
DATA_FIELD(m_iInt, FIELD_INTEGER)
DATA_FIELD(m_bBool, FIELD_BOOLEAN)
DATA_FIELD(m_sShort, FIELD_SHORT)
DATA_AUTO_ARRAY(m_chars, FIELD_CHARACTER)
DATA_FIELD(m_color, FIELD_COLOR32)
DATA_EMBEDDED(m_nested)
DATA_CUSTOM_FIELD(m_custom, &g_IntOps)
DATA_FIELD(m_pEntity, FIELD_CLASSPTR)
DATA_FIELD(m_hEntity, FIELD_EHANDLE)
DATA_FIELD(m_hStale, FIELD_EHANDLE)
DATA_FIELD(m_pEdict, FIELD_EDICT)
DATA_FIELD(m_vecPosition, FIELD_POSITION_VECTOR)
DATA_FIELD(m_flTime, FIELD_TIME)
DATA_AUTO_ARRAY(m_nTick, FIELD_TICK)
DATA_FIELD(m_matrix, FIELD_VMATRIX)
DATA_FIELD(m_worldMatrix, FIELD_VMATRIX_WORLDSPACE)
DATA_FIELD(m_worldTransform, FIELD_MATRIX3X4_WORLDSPACE)
DATA_FIELD(m_interval, FIELD_INTERVAL)
DATA_FIELD(m_nModel, FIELD_MODELINDEX)
DATA_FIELD(m_nMaterial, FIELD_MATERIALINDEX)
DATA_END()

DATA_BEGIN_PLAIN(CPanel)
DATA_CUSTOM_FIELD(m_panelType, GetPanexScreenSaveRestoreOps())
DATA_CUSTOM_FIELD(m_unset, GetPanexScreenSaveRestoreOps())
DATA_END()

DATA_BEGIN_PLAIN(CStrings)
DATA_AUTO_ARRAY(m_names, FIELD_STRING)
DATA_END()

DATA_BEGIN_PLAIN(CFour)
DATA_AUTO_ARRAY(m_values, FIELD_INTEGER)
DATA_END()

DATA_BEGIN_PLAIN(CTwo)
DATA_AUTO_ARRAY(m_values, FIELD_INTEGER)
DATA_END()

DATA_BEGIN_PLAIN(CWithBadField)
DATA_FIELD(m_iBefore, FIELD_INTEGER)
DATA_FIELD(m_iInput, FIELD_INPUT)
DATA_FIELD(m_iAfter, FIELD_INTEGER)
DATA_END()

DATA_BEGIN_PLAIN(CFloats)
DATA_FIELD(m_flSpeed, FIELD_FLOAT)
DATA_FIELD(m_flWhen, FIELD_TIME)
DATA_FIELD(m_vecDirection, FIELD_VECTOR)
DATA_FIELD(m_vecSpot, FIELD_POSITION_VECTOR)
DATA_FIELD(m_iAfter, FIELD_INTEGER)
DATA_END()

DATA_BEGIN_PLAIN(CArrays)
DATA_UTLVECTOR(m_plain, FIELD_INTEGER)
DATA_UTLVECTOR(m_nested, FIELD_EMBEDDED)
DATA_END()

namespace
{
size_t Occurrences(const std::string& text, const std::string& what)
{
	size_t count = 0;
	// The search goes on behind the whole match, so overlapping matches count once: "aa" is found
	// once in "aaa". The text looked for must not be empty, because an empty match would leave the
	// position where it is and the loop would not end.
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
		++count;
	return count;
}

// The CSave is a short-lived writer over the record's buffer; the bytes and symbols stay in the
// record for Read and FieldsOfSet. WriteAll takes the set name from T's data map, so tests that
// need two types under one name call WriteFields instead.
template <class T> bool Write(CTestSaveRecord& record, const T& object)
{
	CSave save(record.Get());
	return save.WriteAll(&object, &T::m_DataMap);
}

// Reads from the record's cursor, so after a write the record must be rewound or loaded first.
// True means that the set was recognised, not that each field was sound: a field whose claimed
// size runs past the data still gives true.
template <class T> bool Read(CTestSaveRecord& record, T& object)
{
	CRestore restore(record.Get());
	return restore.ReadAll(&object, &T::m_DataMap);
}

// --- the buffer and its symbols ------------------------------------------------------------

TEST(SaveRestoreBuffer, WritesReadsAndMovesStayInsideTheBuffer)
{
	char bytes[8] = {};
	CSaveRestoreBuffer buffer;
	// Before AttachBuffer there is no memory behind the buffer, and it reports itself as empty
	// rather than needing a separate check.
	EXPECT_EQ(buffer.GetPosition(), 0);
	EXPECT_EQ(buffer.BytesLeft(), 0);
	buffer.AttachBuffer(bytes, sizeof(bytes));

	EXPECT_FALSE(buffer.WriteBytes("abc", -1)) << "negative counts are refused";
	EXPECT_TRUE(buffer.WriteBytes("abcdefgh", 8)) << "exactly the bytes left";
	EXPECT_EQ(buffer.BytesLeft(), 0);
	EXPECT_FALSE(buffer.WriteBytes("x", 1));
	EXPECT_EQ(buffer.GetPosition(), 8);
	EXPECT_TRUE(buffer.m_nFailed & SAVE_FAILED_OVERFLOW);
	EXPECT_TRUE(buffer.WriteBytes("", 0)) << "nothing always fits";
	EXPECT_FALSE(buffer.WriteBytes("x", 1)) << "the buffer stays full";
	// The cursor goes to 2, then 5, then 4. StepBack(10) from there can move only 4, so it answers
	// -4, the distance really moved, and stops at 0.
	EXPECT_TRUE(buffer.SetPosition(2));
	EXPECT_EQ(buffer.Advance(3), 3);
	EXPECT_EQ(buffer.GetPosition(), 5);
	EXPECT_EQ(buffer.CurrentAddress(), bytes + 5);
	EXPECT_EQ(buffer.Advance(-1), -1) << "a negative count moves back";
	EXPECT_EQ(buffer.GetPosition(), 4);

	// The cursor comes to stand at 8 by writing or reading up to the end; SetPosition itself
	// accepts 0 to 7 here.
	EXPECT_FALSE(buffer.SetPosition(8)) << "a position equal to the size is refused";
	EXPECT_TRUE(buffer.SetPosition(4));
	EXPECT_EQ(buffer.StepBack(10), -4);
	EXPECT_EQ(buffer.GetPosition(), 0);
	EXPECT_EQ(buffer.CurrentAddress(), bytes);

	char out[4];
	// The skip takes the cursor from 0 to 2 and the read of "cd" from 2 to 4. Asking for 5 with 4
	// left then fails and puts the cursor at the end, so a reader that ignores the answer gets no
	// stray bytes afterwards.
	EXPECT_TRUE(buffer.ReadBytes(nullptr, 2)) << "a skip advances like a read";
	EXPECT_TRUE(buffer.ReadBytes(out, 2));
	EXPECT_EQ(std::string(out, 2), "cd");
	EXPECT_FALSE(buffer.ReadBytes(out, -2));
	EXPECT_TRUE(buffer.ReadBytes(out, 0));
	EXPECT_FALSE(buffer.ReadBytes(out, 5)) << "fewer bytes left than asked";
	EXPECT_EQ(buffer.GetPosition(), 8);
	// Zero bytes are treated differently in the two directions: writing them into a full buffer
	// succeeds, reading them at the end fails.
	EXPECT_FALSE(buffer.ReadBytes(out, 0)) << "nothing is left at the end";
}

TEST(SaveLevelInfo, EntriesFollowTheTable)
{
	entitytable_t entries[3];
	CSaveLevelInfo info{};
	info.table = entries;
	info.tableCount = 3;
	EXPECT_EQ(info.EntityCount(), 3);
	// Comparing addresses shows that EntityEntry gives out the table's own rows and not copies, so
	// a change made through the pointer lands in the table.
	EXPECT_EQ(info.EntityEntry(0), &entries[0]);
	EXPECT_EQ(info.EntityEntry(2), &entries[2]);
}

TEST(SaveRestoreBuffer, SymbolsHashProbeAndFill)
{
	EXPECT_EQ(CSaveRestoreBuffer::HashName(""), 0u);
	// The value agrees with rotating right by four bits before each byte is XORed in: 0x61, then
	// 0x10000006 ^ 0x62 = 0x10000064, then 0x41000006 ^ 0x63 = 0x41000065.
	EXPECT_EQ(CSaveRestoreBuffer::HashName("abc"), 0x41000065u);
	// As a signed char 0xE9 is -23, which widens to 0xFFFFFFE9. Taken as unsigned it would hash to
	// 0xE9 and could land in another slot, and slot numbers are what the saved headers hold.
	EXPECT_EQ(CSaveRestoreBuffer::HashName("\xE9"), 0xFFFFFFE9u) << "bytes are signed";

	const char* slots[3] = {};
	CSaveRestoreBuffer buffer;
	buffer.AttachSymbolTable(slots, 3);
	// "abc" hashes to slot 0x41000065 % 3 == 1; "w" and "b" both hash to slot 2.
	EXPECT_EQ(buffer.TokenHash("abc"), 1);
	// The copy lies at another address, so a lookup that compared pointers instead of texts would
	// take a second slot for it.
	std::string again = "abc";
	EXPECT_EQ(buffer.TokenHash(again.c_str()), 1) << "an equal text finds its slot";
	EXPECT_EQ(buffer.TokenHash("w"), 2);
	EXPECT_EQ(buffer.TokenHash("b"), 0) << "slot 2 is taken: the probe wraps to slot 0";
	EXPECT_STREQ(buffer.SymbolName(0), "b");
	EXPECT_STREQ(buffer.SymbolName(-1), "<<illegal>>");
	EXPECT_STREQ(buffer.SymbolName(3), "<<illegal>>");

	qv::LogCapture log;
	// The three slots hold other names, so the probe finds neither the name nor room for it. The
	// answer 0 is also the real slot of "b", so the return value cannot show the failure; the flag
	// in m_nFailed does.
	EXPECT_EQ(buffer.TokenHash("full"), 0);
	EXPECT_TRUE(log.Contains("CSaveRestoreBuffer::TokenHash() is COMPLETELY FULL!"));
	EXPECT_TRUE(buffer.m_nFailed & SAVE_FAILED_SYMBOLS_FULL);
}

// --- field sets ---------------------------------------------------------------------------

TEST(SaveRestoreFields, OneIntegerFieldIsSixteenBytesAndEmptyFieldsAreNotWritten)
{
	CTestSaveRecord record;
	COneInt saved;
	saved.m_iFive = 5;
	ASSERT_TRUE(Write(record, saved));
	// Set header (size 4, symbol of "COneInt" = slot 1996), count 1; field (size 4, "m_iFive" = slot 3640), 5.
	EXPECT_EQ(Hex(record.Written()), "0400cc0701000000"
									 "0400380e05000000");

	record.RewindForReading();
	COneInt restored;
	// The object starts with values that are not in the record, so the checks can pass only if the
	// read replaces the integer and empties the handle that has no bytes.
	restored.m_iFive = 9;
	restored.m_hNone = CHandleBase(7);
	ASSERT_TRUE(Read(record, restored));
	EXPECT_EQ(restored.m_iFive, 5);
	EXPECT_FALSE(restored.m_hNone.IsValid()) << "an unwritten handle reads back as none";

	CTestSaveRecord empty;
	ASSERT_TRUE(Write(empty, COneInt()));
	// A set without fields still has its header and a count of 0, eight bytes in all. The reader
	// needs them to recognise the set, and then empties the members.
	EXPECT_EQ(Hex(empty.Written()), "0400cc0700000000") << "0 and -1 are not written";
	empty.RewindForReading();
	restored.m_iFive = 9;
	ASSERT_TRUE(Read(empty, restored));
	EXPECT_EQ(restored.m_iFive, 0);
}

TEST(SaveRestoreFields, StringArraysWalkTheirTexts)
{
	CTestSaveRecord record;
	CStrings saved;
	saved.m_names[0] = AllocPooledString("a");
	saved.m_names[2] = AllocPooledString("b");
	ASSERT_TRUE(Write(record, saved));
	// The texts lie end to end with their terminators: 6100, a lone 00 for the null string in the
	// middle, then 6200. The lone terminator is what keeps "b" in the third place.
	EXPECT_EQ(FieldsOfSet(record.Get(), 0)["m_names"], "6100006200");

	record.RewindForReading();
	CStrings restored;
	restored.m_names[1] = AllocPooledString("stale");
	ASSERT_TRUE(Read(record, restored));
	EXPECT_STREQ(STRING(restored.m_names[0]), "a");
	EXPECT_FALSE(restored.m_names[1]);
	EXPECT_STREQ(STRING(restored.m_names[2]), "b");
}

TEST(SaveRestoreFields, ElementCountsThatDifferReadWhatFitsAndSkipTheRest)
{
	// The same set name and field name, declared with 4 and with 2 elements.
	CFour four;
	for (int i = 0; i < 4; ++i)
		four.m_values[i] = i + 1;
	CTestSaveRecord record;
	CSave save(record.Get());
	// WriteAll would name the sets CFour and CTwo, and the reader refuses a set whose name
	// differs. Giving both the name "set" leaves the element count as the one difference.
	save.WriteFields("set", &four, nullptr, CFour::m_DataMap.dataDesc, 1);
	// The marker shows where the reader stops. If it left the two surplus elements unread, the
	// next ReadInt would give 3 instead of 77.
	int marker = 77;
	save.WriteInt(&marker, 1);

	record.RewindForReading();
	CRestore restore(record.Get());
	CTwo two;
	ASSERT_TRUE(restore.ReadFields("set", &two, nullptr, CTwo::m_DataMap.dataDesc, 1));
	EXPECT_EQ(two.m_values[0], 1);
	EXPECT_EQ(two.m_values[1], 2);
	EXPECT_EQ(restore.ReadInt(), 77) << "the other 8 bytes were skipped";

	CTestSaveRecord small;
	CTwo savedTwo;
	savedTwo.m_values[0] = 5;
	savedTwo.m_values[1] = 6;
	CSave(small.Get()).WriteFields("set", &savedTwo, nullptr, CTwo::m_DataMap.dataDesc, 1);
	small.RewindForReading();
	CFour readFour;
	// The record holds two elements, so the last one can turn from 9 to 0 only because the whole
	// field is emptied before it is read.
	readFour.m_values[3] = 9;
	ASSERT_TRUE(CRestore(small.Get()).ReadFields("set", &readFour, nullptr, CFour::m_DataMap.dataDesc, 1));
	EXPECT_EQ(readFour.m_values[1], 6);
	EXPECT_EQ(readFour.m_values[2], 0);
	EXPECT_EQ(readFour.m_values[3], 0);
}

// A field whose byte size disagrees with its type warns where the save decides to write it and
// where the restore empties it, and goes on with its declared count, never past its bytes.
TEST(SaveRestoreFields, AWronglySizedFieldWarnsTwiceAndKeepsItsCount)
{
	const char* kWarning = "WARNING! Field m_values is using the wrong FIELD_ type!\nFix this or you'll see a crash.\n";
	CFour four;
	for (int i = 0; i < 4; ++i)
		four.m_values[i] = i + 1;
	// Declared as two ints over the four ints' bytes.
	fielddesc_t wrong = CFour::m_DataMap.dataDesc[0];
	// Only the copied description changes, so CFour's own table stays sound for the later read. It
	// still covers the 16 bytes of four ints, while two ints take 8, and that disagreement sets
	// off the warning.
	wrong.fieldSize = 2;

	qv::LogCapture log;
	CTestSaveRecord record;
	CSave(record.Get()).WriteFields("set", &four, nullptr, &wrong, 1);
	EXPECT_EQ(Occurrences(log.Warnings(), kWarning), 1u) << "when deciding to save it";
	record.RewindForReading();
	CFour back;
	ASSERT_TRUE(CRestore(record.Get()).ReadFields("set", &back, nullptr, CFour::m_DataMap.dataDesc, 1));
	EXPECT_EQ(back.m_values[1], 2);
	EXPECT_EQ(back.m_values[2], 0) << "two elements saved, as declared";

	// The warning has the same text on both sides, so the one from writing must go before the one
	// from reading can be counted.
	log.Clear();
	record.RewindForReading();
	CFour emptied;
	emptied.m_values[3] = 9;
	ASSERT_TRUE(CRestore(record.Get()).ReadFields("set", &emptied, nullptr, &wrong, 1));
	EXPECT_EQ(Occurrences(log.Warnings(), kWarning), 1u) << "when emptying it before reading";
	EXPECT_EQ(emptied.m_values[1], 2);
	EXPECT_EQ(emptied.m_values[3], 9) << "only the declared elements are emptied";

	// Declared larger than its bytes: held to what the bytes hold.
	wrong = CTwo::m_DataMap.dataDesc[0];
	// Two ints have 8 bytes. Trusting the count of 4 would run 8 bytes past the member, so the
	// answer is 8 / 4 = 2.
	wrong.fieldSize = 4;
	EXPECT_EQ(saverestore::CheckedElementCount(wrong), 2);
}

TEST(SaveRestoreFields, AMismatchedSetSaysSoAndLeavesTheCursorAtItsHeader)
{
	CTestSaveRecord record;
	COneInt saved;
	saved.m_iFive = 5;
	ASSERT_TRUE(Write(record, saved));
	record.RewindForReading();

	qv::LogCapture log;
	CRestore restore(record.Get());
	CGoldenNested other;
	other.m_iValue = 3;
	EXPECT_FALSE(restore.ReadAll(&other, &CGoldenNested::m_DataMap));
	EXPECT_EQ(other.m_iValue, 3) << "nothing of the object is emptied or read";
	// The reader has to read the header to learn the name, and then gives it back. With the cursor
	// at the header again, a caller can still read the set as another type.
	EXPECT_EQ(restore.GetReadPos(), 0);
	EXPECT_TRUE(log.Contains("Expected CGoldenNested found COneInt ( raw '")) << log.Text();
	// No set was read before this one, so the previous name comes out as the text that SymbolName
	// gives for an index out of range.
	EXPECT_TRUE(log.Contains("! (prev: <<illegal>>)\n")) << log.Text();
	EXPECT_TRUE(log.Contains("Field type name may have changed or inheritance graph changed, save file is suspect\n"));
}

TEST(SaveRestoreFields, AFieldWithoutASaveFormEndsItsSet)
{
	CWithBadField saved;
	saved.m_iBefore = 1;
	saved.m_iInput = 2;
	saved.m_iAfter = 3;
	CTestSaveRecord record;
	qv::LogCapture log;
	// The write still answers true: the field that cannot be saved shows only in the log and in
	// the set's count, not in the result.
	ASSERT_TRUE(Write(record, saved));
	EXPECT_TRUE(log.Contains("Bad field type\n"));
	auto fields = FieldsOfSet(record.Get(), 0);
	EXPECT_EQ(fields.size(), 1u) << "the set's count says 1, and 1 follows: the rest of the set is dropped";
	EXPECT_EQ(fields.count("m_iAfter"), 0u);

	record.RewindForReading();
	CWithBadField restored;
	restored.m_iAfter = 9;
	ASSERT_TRUE(Read(record, restored));
	EXPECT_EQ(restored.m_iBefore, 1);
	EXPECT_EQ(restored.m_iAfter, 0) << "emptied and not read";
	// The cursor at the end of the data shows that the dropped field left no half-written header
	// or bytes behind, which the next set's reader would trip over.
	EXPECT_EQ(record->GetPosition(), record->m_nSize);
}

TEST(SaveRestoreFields, GrowableArraysOfPlainAndNestedElements)
{
	CArrays saved;
	// The 0 here and the default nested element below are empty values, yet they must be written.
	// Leaving them out, as an empty field is left out, would move the later elements up and change
	// the count.
	for (int v : {4, 0, 6})
		saved.m_plain.AddToTail(v);
	CGoldenNested nested;
	nested.m_iValue = 8;
	saved.m_nested.AddToTail(nested);
	saved.m_nested.AddToTail(CGoldenNested());
	CTestSaveRecord record;
	ASSERT_TRUE(Write(record, saved));
	record.RewindForReading();

	CArrays restored;
	// The restored array must replace what is there; if 99 were kept, the count would be 4.
	restored.m_plain.AddToTail(99);
	ASSERT_TRUE(Read(record, restored));
	ASSERT_EQ(restored.m_plain.Count(), 3);
	EXPECT_EQ(restored.m_plain[1], 0);
	EXPECT_EQ(restored.m_plain[2], 6);
	ASSERT_EQ(restored.m_nested.Count(), 2);
	EXPECT_EQ(restored.m_nested[0].m_iValue, 8);
	EXPECT_EQ(restored.m_nested[1].m_iValue, 0);
}

TEST(SaveRestoreFields, SizesBeyondAShortWarnAndFailTheSave)
{
	// The buffer has room for the 70000 bytes written below, so the failure that follows comes
	// from the block's size and not from an overflow.
	CTestSaveRecord record(200000);
	CSave save(record.Get());
	qv::LogCapture log;
	// A size is stored in two bytes. 40000 = 0x9c40 is above the signed limit of 32767 and so
	// warns, but it fits below 65536 and can be read back. The 70000 bytes of the block further
	// down do not fit, and that fails the save.
	save.WriteHeader("big", 40000);
	EXPECT_TRUE(log.Contains("CSave::WriteHeader() size parameter exceeds 'short'!\n"));
	EXPECT_EQ(Hex(record.Written()).substr(0, 4), "409c") << "the low 16 bits of 40000";
	EXPECT_EQ(record->m_nFailed, 0) << "40000 still reads back as an unsigned size";

	std::vector<char> bytes(70000, 'x');
	save.StartBlock("block");
	save.WriteData(bytes.data(), static_cast<int>(bytes.size()));
	save.EndBlock();
	EXPECT_TRUE(record->m_nFailed & SAVE_FAILED_BLOCK_TOO_LARGE);

	// The field needs 20 bytes, 4 for its header and 16 for four ints, and only 10 are there.
	CTestSaveRecord tiny(10);
	CSave overflow(tiny.Get());
	int values[4] = {1, 2, 3, 4};
	overflow.WriteInt("values", values, 4);
	EXPECT_TRUE(log.Contains("Save/Restore overflow!\n"));
	EXPECT_TRUE(tiny->m_nFailed & SAVE_FAILED_OVERFLOW);

	// A block cut by an overflow still has its size patched in, and the buffer is full again after it.
	CTestSaveRecord cut(12);
	CSave blocks(cut.Get());
	// The block's header takes bytes 0 to 4 and the header of "values" 4 to 8. The 16 bytes of
	// ints do not fit in the 4 that are left, so the cursor goes to the end, and the block's size
	// becomes 12 - 4 = 8.
	blocks.StartBlock("block");
	blocks.WriteInt("values", values, 4);
	EXPECT_EQ(blocks.GetWritePos(), 12) << "full from the overflow on";
	blocks.EndBlock();
	EXPECT_EQ(Hex(cut.Written()).substr(0, 4), "0800") << "the size from the block's start to the full end";
	// The size is patched at the front of the block, but the cursor has to end at 12 again, a
	// position that SetPosition refuses. If it stayed at the front, later writes would overwrite
	// the block.
	EXPECT_EQ(blocks.GetWritePos(), 12);
	EXPECT_TRUE(cut->m_nFailed & SAVE_FAILED_OVERFLOW) << "the save is refused all the same";
}

TEST(SaveRestoreFields, ReadsStopAtTheFieldAndTheDataEnd)
{
	// A field header claiming more bytes than the data holds.
	CTestSaveRecord record;
	COneInt saved;
	saved.m_iFive = 5;
	ASSERT_TRUE(Write(record, saved));
	std::vector<uint8_t> bytes = record.Written();
	// Bytes 0 to 3 are the set header and 4 to 7 the field count, so byte 8 is the low byte of the
	// field's size. It goes from 4 to 255, while 4 bytes follow the field header.
	bytes[8] = 0xFF;
	record.Load(bytes);
	qv::LogCapture log;
	COneInt restored;
	EXPECT_TRUE(Read(record, restored));
	EXPECT_TRUE(log.Contains("Restore underflow!\n"));
	EXPECT_EQ(restored.m_iFive, 0);

	// A field count and an array count no data could hold are refused before anything is made.
	bytes = record.Written();
	// Low byte first this is 0x7FFFFFFF. It is a positive int, so a test for negative counts would
	// let it through; it has to be compared with the 8 bytes that are left.
	bytes[4] = bytes[5] = bytes[6] = 0xFF;
	bytes[7] = 0x7F;
	record.Load(bytes);
	log.Clear();
	EXPECT_TRUE(Read(record, restored));
	EXPECT_TRUE(log.Contains("2147483647 fields cannot fit in the 8 bytes left")) << log.Text();

	CArrays arrays;
	arrays.m_plain.AddToTail(1);
	CTestSaveRecord arrayRecord;
	ASSERT_TRUE(Write(arrayRecord, arrays));
	bytes = arrayRecord.Written();
	// Set header (8), field header (4), block: the count.
	bytes[12] = 0xFF;
	bytes[13] = 0xFF;
	bytes[14] = 0xFF;
	bytes[15] = 0x0F;
	arrayRecord.Load(bytes);
	log.Clear();
	CArrays readArrays;
	EXPECT_TRUE(Read(arrayRecord, readArrays));
	EXPECT_EQ(readArrays.m_plain.Count(), 0);
	EXPECT_TRUE(log.Contains("array elements")) << log.Text();
}

// --- every field type, with the clock, the landmark and the entity table -------------------

class SaveRestoreTypes : public EntityLevelTest
{
};

TEST_F(SaveRestoreTypes, EachFieldTypeHasItsBytesAndComesBack)
{
	CTestEntity* first = CreateTestEntity("first");
	CTestEntity* second = CreateTestEntity("second");
	CTestEntity* outside = CreateTestEntity("outside");
	// Entity fields are saved as the id of their row here: first is 0 and second is 1. The third
	// entity gets no row, so m_hStale has nothing to refer to and is saved as -1.
	entitytable_t table[2];
	for (int i = 0; i < 2; ++i)
	{
		table[i].Clear();
		table[i].id = i;
		table[i].hEnt = i == 0 ? first : second;
	}
	qv::LogCapture quiet;                           // late precaches say so
	CBaseEntity::PrecacheModel("models/first.mdl"); // index 0 would not be saved at all
	int model = CBaseEntity::PrecacheModel("models/golden.mdl");
	PrecacheMaterial("golden/material");

	CTestSaveRecord record;
	// The reader turns the ids back into entities through this same table, so it stays attached
	// for both directions.
	record->table = table;
	record->tableCount = 2;
	record->baseTime = 1.5f; // base tick 100 at 0.015 s a tick
	// Positions are saved less the offset: x = 1 becomes -9 in m_vecPosition, while m_vecVector,
	// with the same value but a plain type, keeps its 1.
	record->useLandmark = 1;
	record->landmarkOffset = Vector(10, 0, 0);

	CGoldenFields saved;
	saved.m_flFloat = 1.5f;
	saved.m_iszString = AllocPooledString("ab");
	saved.m_vecVector = Vector(1, 2, 3);
	saved.m_qRotation = Quaternion(0, 0, 0, 1);
	saved.m_iInt = -2;
	saved.m_bBool = true;
	saved.m_sShort = 0x1234;
	// A character array is saved as plain bytes, so the zero in the middle and the x behind it
	// must both survive. A string field would end at the zero.
	memcpy(saved.m_chars, "hi\0x", 4);
	saved.m_color = color32{1, 2, 3, 4};
	saved.m_nested.m_iValue = 7;
	saved.m_custom = 42;
	saved.m_pEntity = second;
	saved.m_hEntity = first;
	saved.m_hStale = outside;
	saved.m_pEdict = second->edict();
	saved.m_vecPosition = Vector(1, 2, 3);
	// One second after the base time, so 1.0 is saved, 0000803f.
	saved.m_flTime = 2.5f;
	saved.m_nTick[0] = 130;
	saved.m_nTick[1] = -1;
	saved.m_matrix = VMatrix(1, 0, 0, 11, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1);
	saved.m_worldMatrix = saved.m_matrix;
	saved.m_worldTransform = Matrix3x4(1, 0, 0, 11, 0, 1, 0, 2, 0, 0, 1, 3);
	saved.m_interval[0] = 0.5f;
	saved.m_interval[1] = 2.0f;
	saved.m_nModel = model;
	saved.m_nMaterial = GetMaterialIndex("golden/material");
	ASSERT_TRUE(Write(record, saved));

	// Each row gives a field's data without its four-byte header, numbers low byte first. A row
	// that has to change means that the save format has changed.
	struct
	{
		const char* field;
		const char* data;
	} golden[] = {
		{"m_flFloat", "0000c03f"},
		{"m_iszString", "616200"},
		{"m_vecVector", "0000803f0000004000004040"},
		{"m_qRotation", "0000000000000000000000000000803f"},
		{"m_iInt", "feffffff"},
		{"m_bBool", "01"},
		{"m_sShort", "3412"},
		{"m_chars", "68690078"},
		{"m_color", "01020304"},
		// Block: the set "CGoldenNested" (slot 3840) with 1 field "m_iValue" (slot 3576) holding 7.
		{"m_nested", "0400000f010000000400f80d07000000"},
		{"m_custom", "2a000000"},
		{"m_pEntity", "01000000"},
		{"m_hEntity", "00000000"},
		{"m_hStale", "ffffffff"},
		{"m_pEdict", "01000000"},
		{"m_vecPosition", "000010c10000004000004040"},
		{"m_flTime", "0000803f"},
		{"m_nTick", "1e0000009bffffff"}, // 130 and -1, each less the base tick 100
		{"m_matrix", "0000803f000000000000000000003041000000000000803f000000000000004000000000000000000000803f00004040"
					 "0000000000000000000000000000803f"},
		{"m_worldMatrix", "0000803f00000000000000000000803f000000000000803f000000000000004000000000000000000000803f"
						  "000040400000000000000000000000000000803f"},
		{"m_worldTransform",
		 "0000803f00000000000000000000803f000000000000803f000000000000004000000000000000000000803f00004040"},
		{"m_interval", "0000003f00000040"},
		{"m_nModel", "6d6f64656c732f676f6c64656e2e6d646c00"},
		{"m_nMaterial", "676f6c64656e2f6d6174657269616c00"},
	};
	auto fields = FieldsOfSet(record.Get(), 0);
	// The loop below looks only at fields that have a row; this count catches a saved field
	// without one.
	EXPECT_EQ(fields.size(), sizeof(golden) / sizeof(golden[0]));
	for (const auto& row : golden)
		EXPECT_EQ(fields[row.field], row.data) << row.field;

	// Back with another landmark and the same clock.
	record.RewindForReading();
	// The reader adds its own landmark, not the save's. With the origin, -9 stays -9 and the x
	// translation of m_worldMatrix stays 1 instead of going back to 11.
	record->landmarkOffset = Vector(0, 0, 0);
	CGoldenFields restored;
	ASSERT_TRUE(Read(record, restored));
	EXPECT_EQ(restored.m_flFloat, 1.5f);
	EXPECT_STREQ(STRING(restored.m_iszString), "ab");
	EXPECT_EQ(restored.m_qRotation.w, 1.0f);
	EXPECT_EQ(restored.m_sShort, 0x1234);
	EXPECT_EQ(memcmp(restored.m_chars, "hi\0x", 4), 0);
	EXPECT_EQ(restored.m_color, saved.m_color);
	EXPECT_EQ(restored.m_nested.m_iValue, 7);
	EXPECT_EQ(restored.m_custom, 42);
	EXPECT_EQ(restored.m_pEntity, second);
	EXPECT_EQ(restored.m_hEntity.Get(), first);
	EXPECT_FALSE(restored.m_hStale.IsValid()) << "an entity outside the table comes back as none";
	EXPECT_EQ(restored.m_pEdict, second->edict());
	EXPECT_EQ(restored.m_vecPosition, Vector(-9, 2, 3)) << "read with a landmark at the origin";
	EXPECT_FLOAT_EQ(restored.m_flTime, 2.5f);
	EXPECT_EQ(restored.m_nTick[0], 130) << "30 ticks after the base tick, 100, as saved";
	EXPECT_EQ(restored.m_nTick[1], -1);
	EXPECT_EQ(restored.m_worldMatrix[0][3], 1.0f);
	EXPECT_EQ(restored.m_interval[1], 2.0f);
	EXPECT_EQ(restored.m_nModel, model);
	EXPECT_EQ(restored.m_nMaterial, saved.m_nMaterial);
}

TEST_F(SaveRestoreTypes, APanelTypeTravelsAsItsNameInTheStringTable)
{
	// Another name goes in first, so clock_panel does not hold the place here that it gets in the
	// next level's empty table. A saved index would then not lead back to it.
	g_pStringTablePanexScreen->AddString("first_panel");
	CPanel saved;
	saved.m_panelType = g_pStringTablePanexScreen->AddString("clock_panel");
	CTestSaveRecord record;
	ASSERT_TRUE(Write(record, saved));
	auto fields = FieldsOfSet(record.Get(), 0);
	EXPECT_EQ(fields.size(), 1u) << "the empty value 0xFFFF is not written";
	// The data starts with a length, 0c000000 for 12, followed by the eleven characters of
	// clock_panel and the terminator.
	EXPECT_EQ(fields["m_panelType"], "0c000000636c6f636b5f70616e656c00");

	// In a new level the table starts empty: the name finds its new index.
	TearDown();
	SetUp();
	record.RewindForReading();
	CPanel restored;
	restored.m_unset = 3;
	ASSERT_TRUE(Read(record, restored));
	EXPECT_STREQ(g_pStringTablePanexScreen->GetString(restored.m_panelType), "clock_panel");
	EXPECT_EQ(restored.m_unset, 0xFFFF);
}

TEST(SaveRestoreRules, TimesTicksAndPositionsByTheirRules)
{
	// Times are saved as the difference from the base time, 4 here. A time at the base is saved as
	// 0.001 instead of 0 and so comes back as 4.001. Zero and the two float limits are not
	// shifted: zero has a pattern of its own instead of the difference -4, and the limits are
	// saved as they are.
	struct Case
	{
		const char* what;
		float time;
		float expectRead; // with the same base time
		const char* bytes;
	} times[] = {
		{"the base time itself", 4.0f, 4.001f, "6f12833a"},
		{"the base time read back", 4.0f + 0.001f, 4.001f, "6f12833a"}, // less than a thousandth above the base
		{"zero", 0.0f, 0.0f, "fffffffe"},
		{"the float maximum", FLT_MAX, FLT_MAX, "ffff7f7f"},
		{"the float minimum", -FLT_MAX, -FLT_MAX, "ffff7fff"},
	};
	for (const Case& c : times)
	{
		CTestSaveRecord record;
		record->baseTime = 4.0f;
		CSave(record.Get()).WriteTime(&c.time, 1);
		EXPECT_EQ(Hex(record.Written()), c.bytes) << c.what;
		record.RewindForReading();
		// None of the cases expects -1, so a read that left the variable alone would be noticed.
		float read = -1.0f;
		CRestore(record.Get()).ReadTime(&read, 1, 0);
		EXPECT_FLOAT_EQ(read, c.expectRead) << c.what;
	}
	// Where the base time plus a thousandth rounds to a hair more than a thousandth above it, a time
	// read back from the floor saves as that difference, and reads back to itself from then on.
	{
		CTestSaveRecord record;
		record->baseTime = 1.5f;
		// Floats near 1.5 are about 0.00000012 apart, and this sum rounds to about 0.00100005
		// above the base. That is over the floor of 0.001, so the difference itself is saved,
		// 0014833a and not 6f12833a. The final comparison is exact because adding the difference
		// back must give the same float.
		const float readBack = 1.5f + 0.001f;
		CSave(record.Get()).WriteTime(&readBack, 1);
		EXPECT_EQ(Hex(record.Written()), "0014833a");
		record.RewindForReading();
		float read = -1.0f;
		CRestore(record.Get()).ReadTime(&read, 1, 0);
		EXPECT_EQ(read, readBack);
	}

	// Ticks are written from the save's base tick (1.5 s: tick 100) and read from the base tick of the
	// restore's base time; "never" (-1) is a tick like any other, so it stays never against the save's
	// own base, the one the host restores against, and moves with any other base.
	const struct
	{
		// The record holds the differences from tick 100: 30, -101 and 0. Against base tick 200
		// they become 230, 99 and 200, so the -1 survives only when the base is the same.
		float restoreBaseTime;
		int read[3];
	} tickCases[] = {
		{1.5f, {130, -1, 100}}, // 1.5 / 0.015 + 0.5 = 100.5
		{3.0f, {230, 99, 200}}, // 3.0 / 0.015 + 0.5 = 200.5
	};
	for (const auto& c : tickCases)
	{
		CTestSaveRecord record;
		record->baseTime = 1.5f;
		int ticks[3] = {130, -1, 100};
		CSave(record.Get()).WriteTick(ticks, 3);
		record.RewindForReading();
		// The base changes after the write, so both cases read the same bytes and differ only in
		// what the reader adds.
		record->baseTime = c.restoreBaseTime;
		int read[3] = {};
		CRestore(record.Get()).ReadTick(read, 3, 0);
		for (int i = 0; i < 3; ++i)
			EXPECT_EQ(read[i], c.read[i]) << "restored at " << c.restoreBaseTime << ", tick " << ticks[i];
	}

	// The position that means "no position" is never moved by the landmark.
	CTestSaveRecord positions;
	positions->useLandmark = 1;
	positions->landmarkOffset = Vector(10, 0, 0);
	Vector values[2] = {Vector(1, 2, 3), Vector(FLT_MAX, FLT_MAX, FLT_MAX)};
	CSave(positions.Get()).WritePositionVector(values, 2);
	positions.RewindForReading();
	Vector back[2];
	CRestore(positions.Get()).ReadPositionVector(back, 2, 0);
	EXPECT_EQ(back[0], Vector(1, 2, 3));
	EXPECT_EQ(back[1], Vector(FLT_MAX, FLT_MAX, FLT_MAX));
}

TEST(SaveRestoreRules, ANumberThatIsNotFiniteIsRefusedByItsFieldsName)
{
	const int level = GetDeveloperLevel();
	// The messages checked below are expected at developer level 1; the old level is put back at
	// the end so that other tests run with their own.
	SetDeveloperLevel(1);
	CFloats saved;
	// The values with .5 are markers that the byte search below can tell from the headers and from
	// each other. The expected 0 cannot be mistaken for one of them.
	saved.m_flSpeed = 1111.5f;
	saved.m_flWhen = 2222.5f;
	saved.m_vecDirection = Vector(3333.5f, 1, 2);
	saved.m_vecSpot = Vector(4444.5f, 5, 6);
	saved.m_iAfter = 7;
	CTestSaveRecord record;
	record->useLandmark = 1;
	record->landmarkOffset = Vector(10, 0, 0);
	ASSERT_TRUE(Write(record, saved));
	std::vector<uint8_t> bytes = record.Written();
	// Each marked value becomes what a damaged file may hold there.
	const struct
	{
		// The spot is found by its y, 5, which the landmark leaves alone; its x is saved as 4434.5
		// and not 4444.5.
		float marker;
		// In IEEE 754, 0x7F800000 is infinity and the other two patterns are NaNs. They are kept
		// as integers and copied bytewise, because passing them through a float could alter the
		// bits of a NaN.
		uint32_t damaged;
	} damage[] = {{1111.5f, 0x7FC00000u}, {2222.5f, 0x7F800000u}, {3333.5f, 0xFF800001u}, {5.0f, 0x7F800000u}};
	for (const auto& d : damage)
	{
		uint8_t marker[4];
		memcpy(marker, &d.marker, 4);
		auto at = std::search(bytes.begin(), bytes.end(), marker, marker + 4);
		ASSERT_NE(at, bytes.end()) << d.marker;
		memcpy(&*at, &d.damaged, 4);
	}
	CTestSaveRecord damaged;
	// Headers name sets and fields by slot number, so the new record needs the symbols of the one
	// that wrote the bytes to find the names again.
	damaged.CopySymbolsFrom(record);
	damaged.Load(bytes);
	damaged->useLandmark = 1;
	damaged->landmarkOffset = Vector(10, 0, 0);
	CFloats restored;
	qv::LogCapture log;
	ASSERT_TRUE(Read(damaged, restored));
	EXPECT_EQ(restored.m_flSpeed, 0.0f);
	EXPECT_EQ(restored.m_flWhen, 0.0f) << "a refused time is the time 0, not the save's";
	EXPECT_EQ(restored.m_vecDirection, Vector(0, 0, 0)) << "one bad component refuses the vector";
	// The refusal must come out after the shift as well: adding the landmark to a zeroed vector
	// would give (10, 0, 0).
	EXPECT_EQ(restored.m_vecSpot, Vector(0, 0, 0)) << "a refused position is the origin, not the landmark";
	// The right value here shows that each refused field still used up its own bytes.
	EXPECT_EQ(restored.m_iAfter, 7);
	for (const char* field : {"m_flSpeed", "m_flWhen", "m_vecDirection", "m_vecSpot"})
		EXPECT_TRUE(log.Contains(std::string("CFloats: restored ") + field + " is not a finite number; it becomes 0"))
			<< log.Text();

	// Read outside a field set, by a block's own code.
	CTestSaveRecord plain;
	const uint32_t nan = 0x7FC00000u;
	std::vector<uint8_t> nanBytes(4);
	memcpy(nanBytes.data(), &nan, 4);
	plain.Load(nanBytes);
	float value = 5.0f;
	// No field set is being read here, so there is no struct or member to name and the message
	// falls back to "Restore" and "value".
	CRestore(plain.Get()).ReadFloat(&value, 1, 0);
	EXPECT_EQ(value, 0.0f);
	EXPECT_TRUE(log.Contains("Restore: restored value is not a finite number; it becomes 0")) << log.Text();
	SetDeveloperLevel(level);
}

// --- the block set ------------------------------------------------------------------------

class CTestBlock final : public CDefSaveRestoreBlockHandler
{
public:
	CTestBlock(const char* name, int value) : m_name(name), m_value(value) {}
	const char* GetBlockName() override { return m_name; }
	void Save(CSave* save) override { save->WriteInt(&m_value, 1); }
	void WriteSaveHeaders(CSave* save) override
	{
		// Headers get 1000 added so that a header read as a body, or the other way round, shows at
		// once: Alpha has 1001 and 1.
		int header = m_value + 1000;
		save->WriteInt(&header, 1);
	}
	void ReadRestoreHeaders(CRestore* restore) override { m_header = restore->ReadInt(); }
	void Restore(CRestore* restore, bool) override { m_body = restore->ReadInt(); }

	const char* m_name;
	int m_value;
	// Both start at -1, which no block in the test writes, so -1 afterwards means that the handler
	// was not called.
	int m_header = -1;
	int m_body = -1;
};

// Swaps the library's handlers for the given ones while it lives.
class CBlockSetSwap
{
public:
	explicit CBlockSetSwap(std::initializer_list<ISaveRestoreBlockHandler*> handlers)
	{
		// Taking the handler at index 0 until none is left records them in their order, and the
		// destructor adds them back in that order.
		while (g_pGameSaveRestoreBlockSet->HandlerCount())
		{
			m_saved.push_back(g_pGameSaveRestoreBlockSet->HandlerAt(0));
			g_pGameSaveRestoreBlockSet->RemoveBlockHandler(m_saved.back());
		}
		Use(handlers);
	}
	// Replaces the handlers instead of adding to them. The library's own are not touched here:
	// they were put aside in m_saved by the constructor.
	void Use(std::initializer_list<ISaveRestoreBlockHandler*> handlers)
	{
		while (g_pGameSaveRestoreBlockSet->HandlerCount())
			g_pGameSaveRestoreBlockSet->RemoveBlockHandler(g_pGameSaveRestoreBlockSet->HandlerAt(0));
		for (ISaveRestoreBlockHandler* handler : handlers)
			g_pGameSaveRestoreBlockSet->AddBlockHandler(handler);
	}
	~CBlockSetSwap()
	{
		// The test's handlers have to go first, or they would stay in the global set beside the
		// library's.
		Use({});
		for (ISaveRestoreBlockHandler* handler : m_saved)
			g_pGameSaveRestoreBlockSet->AddBlockHandler(handler);
	}

private:
	std::vector<ISaveRestoreBlockHandler*> m_saved;
};

TEST(SaveRestoreBlockSet, BlocksAreFoundByNameAndTheirLocationsCountFromTheirPart)
{
	CTestBlock alpha("Alpha", 1), beta("Beta", 2);
	CBlockSetSwap swap({&alpha, &beta});
	CTestSaveRecord record;
	g_pGameSaveRestoreBlockSet->PreSave(record.Get());
	CSave save(record.Get());
	// The positions mark off the two parts, bodies first and headers behind them. The restore
	// below goes the other way round, headers first, and therefore sets its read position by hand
	// before each part.
	int bodiesAt = save.GetWritePos();
	g_pGameSaveRestoreBlockSet->Save(&save);
	int headersAt = save.GetWritePos();
	g_pGameSaveRestoreBlockSet->WriteSaveHeaders(&save);
	g_pGameSaveRestoreBlockSet->PostSave();
	int end = save.GetWritePos();

	// The same parts, further into another buffer: only relative locations still find the blocks.
	const int shift = 24;
	// The filler moves both parts on by 24 bytes, so a location counted from the start of the
	// buffer would point 24 bytes too early.
	std::vector<uint8_t> bytes(shift, 0xEE);
	std::vector<uint8_t> written = record.Written();
	bytes.insert(bytes.end(), written.begin(), written.end());
	CTestSaveRecord moved;
	moved.Load(bytes);
	moved.CopySymbolsFrom(record);

	// Restored by a set that lost "Beta" and gained "Gamma".
	CTestBlock gamma("Gamma", 3), alphaAgain("Alpha", 0);
	// Gamma now stands where Alpha stood when saving. Matching blocks by their order instead of
	// their names would hand Alpha's 1001 and 1 to Gamma.
	swap.Use({&gamma, &alphaAgain});
	CRestore restore(moved.Get());
	restore.SetReadPos(shift + headersAt);
	g_pGameSaveRestoreBlockSet->PreRestore();
	g_pGameSaveRestoreBlockSet->ReadRestoreHeaders(&restore);
	EXPECT_EQ(restore.GetReadPos(), shift + end) << "past the whole header part";
	restore.SetReadPos(shift + bodiesAt);
	g_pGameSaveRestoreBlockSet->Restore(&restore, false);
	EXPECT_EQ(restore.GetReadPos(), shift + headersAt) << "past the whole body part, the unknown block included";
	// Asked for directly, a handler without a block in the save gets -1 as its answer, and the
	// checks below show that its Restore did not run.
	EXPECT_EQ(g_pGameSaveRestoreBlockSet->CallBlockHandlerRestore(&gamma, shift + bodiesAt, &restore, false), -1);
	g_pGameSaveRestoreBlockSet->PostRestore();

	EXPECT_EQ(alphaAgain.m_header, 1001);
	EXPECT_EQ(alphaAgain.m_body, 1);
	EXPECT_EQ(gamma.m_header, -1) << "a handler whose block the save lacks is not called";
	EXPECT_EQ(gamma.m_body, -1);
}
} // namespace
