// The template store's counter, its power routine, precaching at level start
// and the "Templates" save block, including saves that lie about lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>
#include <string>

#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "shared/entity/datadesc.h"
#include "shared/entity/saverecord_test_util.h"
#include "shared/entity/saverestore.h"
#include "shared/entity/saverestore_blockset.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/mapentities.h"
#include "server/world/logic_test_util.h"
#include "server/world/templates.h"
#include "shared/gameplay/integer_power.h"


namespace
{
TEST(TemplateCounter, IntegerPowerTable)
{
	struct Row
	{
		int base, exponent, result;
	};
	// The last rows cover the odd results: a negative exponent gives 0 unless the base is 1 or -1,
	// and 2 to the 31st ends up as the sign bit alone.
	const Row rows[] = {{10, 4, 10000}, {3, 5, 243}, {-2, 3, -8}, {2, 0, 1},  {0, 0, 1},
						{2, -1, 0},     {-1, -3, -1}, {1, -5, 1},  {2, 31, static_cast<int>(0x80000000u)}};
	for (const Row& row : rows)
		EXPECT_EQ(IntegerPower(row.base, row.exponent), row.result) << row.base << "^" << row.exponent;
	EXPECT_FLOAT_EQ(IntegerPowerAsFloat(2, 10), 1024.0f);
}


class TemplateStoreTest : public LogicTest
{
protected:
	void TearDown() override
	{
		// The store and its counter are global, so they are reset here to keep records and numbers
		// from reaching the next test.
		TemplateStore_Clear();
		TemplateStore_SetCurrentInstance(0);
		LogicTest::TearDown();
	}
	static void AddRecord(const char* name, const char* text)
	{
		// The entity only lends its name, without which registration refuses it; the stored text
		// is the one passed in and may say something else.
		CBaseEntity* entity = Make("info_target", name);
		RegisterTemplateEntity(entity, text, static_cast<int>(strlen(text)));
	}
	// Restores the block from the bytes written by write (after a version-1 header).
	static void RestoreBlock(CTestSaveRecord& written, int16_t version)
	{
		CTestSaveRecord record;
		record.Load(written.Written());
		record.CopySymbolsFrom(written);
		ISaveRestoreBlockHandler* handler = GetTemplatesBlockHandler();
		CRestore restore(record.Get());
		CTestSaveRecord header;
		// The version goes into a record of its own, so a test can claim another version for the
		// same body bytes.
		CSave(header.Get()).WriteShort(&version);
		header.RewindForReading();
		CRestore headerReader(header.Get());
		// Must come before Restore, which acts on the version result this call leaves in the
		// handler.
		handler->ReadRestoreHeaders(&headerReader);
		handler->Restore(&restore, false);
	}

private:
	static CBaseEntity* Make(const char* className, const char* name)
	{
		CBaseEntity* entity = CBaseEntity::Create(className, vec3_origin, vec3_angle);
		entity->KeyValue("targetname", name);
		return entity;
	}
};
} // namespace

TEST_F(TemplateStoreTest, MarkersFollowTheCounterAcrossItsWrap)
{
	AddRecord("lamp", "\"targetname\" \"lamp&0000\" }");
	// The record needs no fixup flag for the fixed copy; only its markers matter here.
	TemplateStore_SetCurrentInstance(0);
	std::string seen;
	// Runs two steps past 9999 to see the wrap: the 10000th advance gives 0 and the next one 1.
	// The same record is read each time, so markers that already carry a number must be found
	// again.
	for (int i = 1; i <= 10001; ++i)
	{
		AdvanceTemplateInstanceCounter();
		if (i == 1 || i == 9999 || i == 10000 || i == 10001)
			seen += std::string(TemplateStore_GetFixedMapData(0)).substr(14, 9) + " ";
	}
	EXPECT_EQ(seen, "lamp&0001 lamp&9999 lamp&0000 lamp&0001 ");
	TemplateStore_SetCurrentInstance(9999);
	AdvanceTemplateInstanceCounter();
	EXPECT_EQ(TemplateStore_CurrentInstance(), 0);
}

TEST_F(TemplateStoreTest, TheSaveBlockRoundTripsAndIgnoresOtherVersions)
{
	AddRecord("lamp", "\"classname\" \"info_target\" \"targetname\" \"lamp\" }");
	AddRecord("button", "\"classname\" \"info_target\" }");
	TemplateStore_SetCurrentInstance(1234);
	ISaveRestoreBlockHandler* handler = GetTemplatesBlockHandler();
	CTestSaveRecord header;
	CSave headerWriter(header.Get());
	handler->WriteSaveHeaders(&headerWriter);
	// The version is a 16-bit 1, low byte first.
	EXPECT_EQ(header.Written(), (std::vector<uint8_t>{1, 0}));
	CTestSaveRecord body;
	CSave save(body.Get());
	handler->Save(&save);

	// Another version leaves the store as it is.
	TemplateStore_SetCurrentInstance(7);
	// The counter is 7 here and 1234 in the saved bytes, so a wrongly accepted block would show in
	// the counter.
	RestoreBlock(body, 2);
	EXPECT_EQ(TemplateStore_CurrentInstance(), 7);
	EXPECT_EQ(TemplateStore_Count(), 2);

	TemplateStore_Clear();
	RestoreBlock(body, 1);
	EXPECT_EQ(TemplateStore_CurrentInstance(), 1234);
	ASSERT_EQ(TemplateStore_Count(), 2);
	EXPECT_STREQ(TemplateStore_GetName(0), "lamp");
	EXPECT_STREQ(TemplateStore_GetName(1), "button");
	// The text comes back without a marker, as no group fixup ran on it.
	EXPECT_STREQ(STRING(TemplateStore_GetMapData(0)), "\"classname\" \"info_target\" \"targetname\" \"lamp\" }");
	// The capitals check that the lookup ignores case.
	EXPECT_STREQ(STRING(TemplateStore_FindMapDataByName("BUTTON")), "\"classname\" \"info_target\" }");
}

TEST_F(TemplateStoreTest, RecordsWithBadLengthsAreRefused)
{
	AddRecord("good", "\"a\" \"b\" }");
	AddRecord("bad", "\"classname\" \"info_target\" }");
	CTestSaveRecord body;
	CSave save(body.Get());
	GetTemplatesBlockHandler()->Save(&save);
	const std::vector<uint8_t> written = body.Written();
	// The second record's length, 6 + 27 + 1 = 34, occurs once in the bytes.
	const uint8_t length41[] = {34, 0, 0, 0};
	auto at = std::search(written.begin(), written.end(), std::begin(length41), std::end(length41));
	ASSERT_NE(at, written.end());
	// The length is patched by its position in the bytes, so a second match could mean that
	// another field gets changed.
	ASSERT_EQ(std::search(at + 1, written.end(), std::begin(length41), std::end(length41)), written.end());
	const size_t offset = static_cast<size_t>(at - written.begin());

	struct Row
	{
		const char* what;
		int32_t length;
	};
	// The rows fail at different checks: -5 and 0 are not positive, 100000 exceeds what the bytes
	// left allow, and 4 passes that bound but the text does not end within it.
	const Row rows[] = {{"negative", -5}, {"far beyond the block", 100000}, {"shorter than the text", 4}, {"zero", 0}};
	for (const Row& row : rows)
	{
		SCOPED_TRACE(row.what);
		// Each row patches a fresh copy, so one bad length does not carry over to the next.
		std::vector<uint8_t> bytes = written;
		memcpy(&bytes[offset], &row.length, sizeof(row.length));
		CTestSaveRecord record;
		record.Load(bytes);
		record.CopySymbolsFrom(body);
		CTestSaveRecord header;
		int16_t version = 1;
		CSave(header.Get()).WriteShort(&version);
		header.RewindForReading();
		CRestore headerReader(header.Get());
		GetTemplatesBlockHandler()->ReadRestoreHeaders(&headerReader);
		CRestore restore(record.Get());
		qv::LogCapture log;
		GetTemplatesBlockHandler()->Restore(&restore, false);
		// Only the record before the damaged one remains. The count does not add up over the rows
		// because Restore clears the store first.
		EXPECT_EQ(TemplateStore_Count(), 1);
		EXPECT_STREQ(TemplateStore_GetName(0), "good");
		EXPECT_TRUE(log.Contains("bad map data length")) << log.Text();
	}
}

TEST_F(TemplateStoreTest, EachPrecachedGroupUsesUpANumber)
{
	// Zeroed before the level starts, so the number read at the end counts what this start used.
	TemplateStore_SetCurrentInstance(0);
	TestHost().EndLevel();
	ASSERT_TRUE(TestHost().StartLevel("trains_demo")) << TestHost().LastError();
	// The demo's one group was precached once at level start.
	EXPECT_EQ(TemplateStore_CurrentInstance(), 1);
}
