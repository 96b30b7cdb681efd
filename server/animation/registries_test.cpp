// The activity list and the animation-event registry: shared names, private
// numbering, collisions, versions, and activity fields saved by name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/testing/qv_testing.h"
#include "server/ai/activities.h"
#include "server/ai/activity_saveops.h"
#include "server/ai/activitylist.h"
#include "server/animation/animation_test_util.h"
#include "server/animation/baseanimating.h"
#include "server/animation/bone_ik.h"
#include "server/animation/eventlist.h"
#include "server/entity/isaverestore.h"

namespace
{
TEST(ActivityList, SharedNamesHaveFixedIdsAndPrivateNamesFollowThem)
{
	ResetAnimationRegistries();
	EXPECT_EQ(ActivityList_IndexForName("ACT_IDLE"), 1);
	EXPECT_EQ(ActivityList_IndexForName("act_dieragdoll"), 24) << "names ignore case";
	EXPECT_EQ(ActivityList_IndexForName("ACT_DEPLOY"), 401);
	EXPECT_STREQ(ActivityList_NameForIndex(855), "ACT_KR2MP_JUMP_SLAM");
	EXPECT_EQ(ActivityList_HighestIndex(), 855);

	EXPECT_EQ(ActivityList_RegisterPrivateActivity("ACT_WALKER_STOMP"), 856);
	EXPECT_EQ(ActivityList_RegisterPrivateActivity("ACT_WALKER_SPIN"), 857);
	EXPECT_EQ(ActivityList_RegisterPrivateActivity("act_walker_stomp"), 856) << "the same private name keeps its id";
	EXPECT_EQ(ActivityList_IndexForName("ACT_NOT_THERE"), -1);
}

TEST(ActivityList, CollisionsAreRefusedWithTheWarning)
{
	ResetAnimationRegistries();
	struct Case
	{
		const char* name;
		int id;
		const char* warning;
	};
	const Case cases[] = {
		{"ACT_IDLE", 900, "Shared activity collision! ACT_IDLE<->ACT_IDLE"},
		{"ACT_BRAND_NEW", 1, "Shared activity collision! ACT_BRAND_NEW<->ACT_IDLE"},
	};
	for (const Case& c : cases)
	{
		qv::LogCapture log;
		EXPECT_FALSE(ActivityList_RegisterSharedActivity(c.name, c.id)) << c.name;
		EXPECT_TRUE(log.Contains(c.warning)) << log.Text();
	}
	EXPECT_EQ(ActivityList_IndexForName("ACT_BRAND_NEW"), -1);

	qv::LogCapture log;
	EXPECT_EQ(ActivityList_RegisterPrivateActivity("act_idle"), -1);
	EXPECT_TRUE(log.Contains("Shared<->Private Activity collision!")) << log.Text();
}

TEST(ActivityList, EmptyingRaisesTheVersion)
{
	int version = ActivityList_Version();
	ActivityList_Free();
	ActivityList_Free();
	EXPECT_EQ(ActivityList_Version(), version + 2);
	ActivityList_RegisterSharedActivities();
}

// A save stream of bytes: what the activity operations write and read back.
class CByteStream final : public ISave, public IRestore
{
public:
	std::vector<unsigned char> bytes;
	size_t readPos = 0;

	void Put(const void* data, size_t size)
	{
		bytes.insert(bytes.end(), static_cast<const unsigned char*>(data),
					 static_cast<const unsigned char*>(data) + size);
	}
	void WriteInt(const int* values, int count) override { Put(values, sizeof(int) * count); }
	void WriteString(const char* text) override { Put(text, strlen(text) + 1); }
	void WriteBool(const bool* values, int count) override { Put(values, static_cast<size_t>(count)); }
	int ReadInt() override
	{
		int value = 0;
		if (readPos + 4 <= bytes.size())
			memcpy(&value, &bytes[readPos], 4);
		readPos += 4;
		return value;
	}
	// The reader's contract: at most size - 1 characters copied, the cursor
	// moved by 'available'; nothing read when the data ends first.
	int ReadString(char* buffer, int size, int available) override
	{
		if (readPos + static_cast<size_t>(available) > bytes.size())
			return 0;
		int copy = 0;
		while (copy < size - 1 && copy < available && bytes[readPos + copy])
		{
			buffer[copy] = static_cast<char>(bytes[readPos + copy]);
			++copy;
		}
		buffer[copy] = 0;
		readPos += static_cast<size_t>(available);
		return available;
	}
	int ReadBool(bool* values, int count, int) override
	{
		for (int i = 0; i < count; ++i)
			values[i] = readPos < bytes.size() && bytes[readPos++] != 0;
		return count;
	}

	// The rest of the interfaces is not used by these operations.
	void StartLogging(const char*) override {}
	void EndLogging() override {}
	int GetWritePos() const override { return 0; }
	void SetWritePos(int) override {}
	bool WriteAll(const void*, datadesc_t*) override { return false; }
	bool WriteFields(const char*, const void*, datadesc_t*, fielddesc_t*, int) override { return false; }
	void StartBlock() override {}
	void StartBlock(const char*) override {}
	void EndBlock() override {}
	void WriteShort(const char*, const int16_t*, int) override {}
	void WriteShort(const int16_t*, int) override {}
	void WriteInt(const char*, const int*, int) override {}
	void WriteBool(const char*, const bool*, int) override {}
	void WriteFloat(const char*, const float*, int) override {}
	void WriteFloat(const float*, int) override {}
	void WriteData(const char*, int, const char*) override {}
	void WriteData(const char*, int) override {}
	void WriteString(const char*, const string_t*, int) override {}
	void WriteString(const char*, const char*) override {}
	void WriteString(const string_t*, int) override {}
	void WriteVector(const char*, const Vector*, int) override {}
	void WriteVector(const char*, const Vector&) override {}
	void WriteVector(const Vector*, int) override {}
	void WriteVector(const Vector&) override {}
	void WriteQuaternion(const char*, const Quaternion*, int) override {}
	void WriteQuaternion(const char*, const Quaternion&) override {}
	void WriteQuaternion(const Quaternion*, int) override {}
	void WriteQuaternion(const Quaternion&) override {}
	void WriteTime(const float*, int) override {}
	void WriteTime(const char*, const float*, int) override {}
	void WriteTick(const int*, int) override {}
	void WriteTick(const char*, const int*, int) override {}
	void WritePositionVector(const Vector*, int) override {}
	void WritePositionVector(const Vector&) override {}
	void WritePositionVector(const char*, const Vector*, int) override {}
	void WritePositionVector(const char*, const Vector&) override {}
	void WriteFunction(datadesc_t*, const char*, const void*, int) override {}
	void WriteEntityPtr(CBaseEntity* const*, int) override {}
	void WriteEntityPtr(const char*, CBaseEntity* const*, int) override {}
	void WriteEdictPtr(edict_t* const*, int) override {}
	void WriteEdictPtr(const char*, edict_t* const*, int) override {}
	void WriteEHandle(const CBaseHandle*, int) override {}
	void WriteEHandle(const char*, const CBaseHandle*, int) override {}
	CGameSaveRestoreInfo* GetGameSaveRestoreInfo() override { return nullptr; }
	int GetReadPos() const override { return static_cast<int>(readPos); }
	void SetReadPos(int position) override { readPos = static_cast<size_t>(position); }
	bool ReadAll(void*, datadesc_t*) override { return false; }
	bool ReadFields(const char*, void*, datadesc_t*, fielddesc_t*, int) override { return false; }
	void EmptyFields(void*, fielddesc_t*, int) override {}
	void StartBlock(char[32]) override {}
	void StartBlock(SaveRestoreRecordHeader_t*) override {}
	void ReadHeader(SaveRestoreRecordHeader_t*) override {}
	int SkipHeader() override { return 0; }
	const char* StringFromHeaderSymbol(int) override { return ""; }
	int ReadShort(int16_t*, int, int) override { return 0; }
	int16_t ReadShort() override { return 0; }
	int ReadInt(int*, int, int) override { return 0; }
	int ReadFloat(float*, int, int) override { return 0; }
	int ReadData(char*, int, int) override { return 0; }
	int ReadString(string_t*, int, int) override { return 0; }
	int ReadVector(Vector*, int, int) override { return 0; }
	void ReadVector(Vector*) override {}
	int ReadQuaternion(Quaternion*, int, int) override { return 0; }
	void ReadQuaternion(Quaternion*) override {}
	int ReadTime(float*, int, int) override { return 0; }
	int ReadTick(int*, int, int) override { return 0; }
	int ReadPositionVector(Vector*, int, int) override { return 0; }
	void ReadPositionVector(Vector*) override {}
	int ReadFunction(datadesc_t*, void*, int, int) override { return 0; }
	int ReadEntityPtr(CBaseEntity**, int, int) override { return 0; }
	int ReadEdictPtr(edict_t**, int, int) override { return 0; }
	int ReadEHandle(CBaseHandle*, int, int) override { return 0; }
	int ReadVMatrix(VMatrix*, int, int) override { return 0; }
	int ReadVMatrixWorldspace(VMatrix*, int, int) override { return 0; }
	int ReadMatrix3x4Worldspace(matrix3x4_t*, int, int) override { return 0; }
	bool GetPrecacheMode() override { return false; }
};

int32_t RestoreActivity(CByteStream& stream)
{
	int32_t activity = -99;
	SaveRestoreFieldInfo_t info = {&activity, nullptr, nullptr};
	CActivityDataOps::GetInstance()->Restore(info, &stream);
	return activity;
}

std::vector<unsigned char> Le32(uint32_t v)
{
	return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
			static_cast<unsigned char>(v >> 24)};
}

TEST(ActivitySave, FieldsTravelByName)
{
	ResetAnimationRegistries();
	int32_t idle = ACT_IDLE;
	CByteStream stream;
	SaveRestoreFieldInfo_t info = {&idle, nullptr, nullptr};
	CActivityDataOps::GetInstance()->Save(info, &stream);
	std::vector<unsigned char> expected = Le32(0x80800000u | 9);
	for (const char* c = "ACT_IDLE"; *c; ++c)
		expected.push_back(static_cast<unsigned char>(*c));
	expected.push_back(0);
	EXPECT_EQ(stream.bytes, expected);
	EXPECT_EQ(RestoreActivity(stream), ACT_IDLE);

	// A private id restores under the id the name has now.
	int32_t stomp = ActivityList_RegisterPrivateActivity("ACT_WALKER_STOMP");
	CByteStream saved;
	info.pField = &stomp;
	CActivityDataOps::GetInstance()->Save(info, &saved);
	ResetAnimationRegistries();
	ActivityList_RegisterPrivateActivity("ACT_SOMETHING_FIRST");
	int32_t now = ActivityList_RegisterPrivateActivity("ACT_WALKER_STOMP");
	EXPECT_NE(now, stomp);
	EXPECT_EQ(RestoreActivity(saved), now);
}

TEST(ActivitySave, RestoreEdgeCases)
{
	ResetAnimationRegistries();
	struct Case
	{
		const char* what;
		std::vector<unsigned char> bytes;
		int32_t expected;
		size_t consumed;
	};
	std::vector<Case> cases;
	cases.push_back({"a plain id", Le32(10), 10, 4});
	{
		std::vector<unsigned char> b = Le32(0x80800000u | 15);
		for (const char* c = "ACT_NOT_THERE"; *c; ++c)
			b.push_back(static_cast<unsigned char>(*c));
		b.push_back(0);
		b.push_back(0);
		cases.push_back({"an unregistered name", b, 0, b.size()});
	}
	{
		// 1500 bytes of name: cut to the buffer, consumed whole.
		std::vector<unsigned char> b = Le32(0x80800000u | 1500);
		b.insert(b.end(), 1499, 'A');
		b.push_back(0);
		cases.push_back({"a name longer than the buffer", b, 0, b.size()});
	}
	{
		std::vector<unsigned char> b = Le32(0x80800000u | 200);
		b.push_back('A');
		cases.push_back({"a name beyond the data", b, 0, 4});
	}
	for (Case& c : cases)
	{
		CByteStream stream;
		stream.bytes = c.bytes;
		EXPECT_EQ(RestoreActivity(stream), c.expected) << c.what;
		EXPECT_EQ(stream.readPos, c.consumed) << c.what;
	}

	int32_t value = 5;
	SaveRestoreFieldInfo_t info = {&value, nullptr, nullptr};
	EXPECT_FALSE(CActivityDataOps::GetInstance()->IsEmpty(info));
	CActivityDataOps::GetInstance()->MakeEmpty(info);
	EXPECT_EQ(value, 0);
	EXPECT_TRUE(CActivityDataOps::GetInstance()->IsEmpty(info));
}

TEST(EventList, SharedEventsAndPrivateNumbers)
{
	ResetAnimationRegistries();
	EXPECT_EQ(EventList_FindNumber("AE_NPC_LEFTFOOT"), 1);
	EXPECT_EQ(EventList_TypeOfNumber(19), AE_TYPE_CLIENT);
	EXPECT_STREQ(EventList_NameOfNumber(23), "AE_NPC_RAGDOLL");
	EXPECT_FALSE(EventList_AddSharedEvent("AE_EMPTY", 30, AE_TYPE_SERVER)) << "a name already registered";
	EXPECT_FALSE(EventList_AddSharedEvent("AE_NEW", 5, AE_TYPE_SERVER)) << "a number already used";

	EXPECT_EQ(EventList_AddModelPrivateEvent("AE_WALKER_STOMP"), 24);
	EXPECT_EQ(EventList_AddModelPrivateEvent("AE_WALKER_HOWL"), 25);
	EXPECT_EQ(EventList_AddModelPrivateEvent("AE_WALKER_STOMP"), 24);
	EXPECT_EQ(EventList_TypeOfNumber(24), AE_TYPE_SERVER);

	qv::LogCapture log;
	EXPECT_EQ(EventList_AddModelPrivateEvent("AE_NPC_LEFTFOOT"), -1);
	EXPECT_TRUE(log.Contains("***\nShared<->Private Event collision!\n***\n"));

	int version = EventList_Version();
	ResetAnimationRegistries();
	EXPECT_EQ(EventList_Version(), version + 1);
	EXPECT_EQ(EventList_FindNumber("AE_WALKER_STOMP"), -1);
}
TEST(IKStateSave, OneBooleanAndAFreshState)
{
	ISaveRestoreOps* ops = GetIKSaveRestoreOps();
	CIKState* state = new CIKState;
	state->Init(nullptr, QAngle(0, 0, 0), Vector(0, 0, 0), 5.0f, 7, 0);
	CIKState* none = nullptr;
	CByteStream stream;
	SaveRestoreFieldInfo_t info = {&state, nullptr, nullptr};
	ops->Save(info, &stream);
	info.pField = &none;
	ops->Save(info, &stream);
	EXPECT_EQ(stream.bytes, (std::vector<unsigned char>{1, 0}));
	EXPECT_TRUE(ops->IsEmpty(info));

	CIKState* restored = nullptr;
	CIKState* cleared = new CIKState;
	info.pField = &restored;
	ops->Restore(info, &stream);
	info.pField = &cleared;
	ops->Restore(info, &stream);
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(restored->FrameCounter(), -1) << "a fresh state: the contents are not saved";
	EXPECT_EQ(cleared, nullptr);
	info.pField = &state;
	EXPECT_FALSE(ops->IsEmpty(info));
	ops->MakeEmpty(info);
	EXPECT_EQ(state, nullptr);
	delete restored;
}
} // namespace
