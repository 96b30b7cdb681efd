/*
 * Checks the description tables from both ends: the sizes and links they declare, and what happens
 * when keys and function names are looked up through them. Two small classes, one derived from the
 * other, carry entries made to collide, to nest and to fail, while the entity's own tables serve
 * for the size check and the function lookups. Captured log text is compared exactly, so an extra
 * warning fails a test just as a missing one does.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/testing/qv_testing.h"
#include "server/entity/baseentity.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util_shared.h"
#include "shared/entity/datadesc.h"

namespace
{
// A key goes to the first table of the chain that takes it, most derived first, as an entity's
// KeyValue walks its own chain.
bool ParseKeyvalueChain(void* object, datadesc_t* map, const char* key, const char* value)
{
	for (; map; map = map->baseMap)
	{
		if (ParseKeyvalue(object, map->dataDesc, map->dataNumFields, key, value))
			return true;
	}
	return false;
}

// Embedded once alone and once as an array, so one key can show that the two are treated
// differently.
struct Inner
{
	DATA_DECLARE_PLAIN();
	int m_value = 0;
};

// Its table lists "later" twice, first on a handle, which cannot be read from text, and then on an
// int, to show that the search gets past the first.
class KvBase
{
public:
	QV_CLASS_ROOT(KvBase);
	DATA_DECLARE_PLAIN();
	virtual ~KvBase() = default;

	int m_shared = 0;
	int m_baseOnly = 0;
	EHANDLE m_handle;
	int m_afterBad = 0;
};

class KvDerived : public KvBase
{
public:
	QV_CLASS(KvDerived, KvBase);
	DATA_DECLARE_PLAIN();

	// Hides the base member of the same name. Both have a table entry under a key that differs in
	// case alone, so a value shows which table was asked first.
	int m_shared = 0;
	float m_speed = 0.0f;
	bool m_flag = false;
	int16_t m_short = 0;
	color32 m_colour;
	Vector m_position;
	string_t m_text;
	Inner m_inner;
	Inner m_pair[2];
};
} // namespace

DATA_BEGIN_PLAIN(Inner)
DATA_KEYFIELD(m_value, FIELD_INTEGER, "innervalue")
DATA_END()

DATA_BEGIN_PLAIN(KvBase)
DATA_KEYFIELD(m_shared, FIELD_INTEGER, "shared")
DATA_KEYFIELD(m_baseOnly, FIELD_INTEGER, "baseonly")
DATA_KEYFIELD(m_handle, FIELD_EHANDLE, "later")
DATA_KEYFIELD(m_afterBad, FIELD_INTEGER, "later")
DATA_END()

DATA_BEGIN_PLAIN_DERIVED(KvDerived, KvBase)
DATA_KEYFIELD(m_shared, FIELD_INTEGER, "Shared")
DATA_KEYFIELD(m_speed, FIELD_FLOAT, "speed")
DATA_KEYFIELD(m_flag, FIELD_BOOLEAN, "flag")
DATA_KEYFIELD(m_short, FIELD_SHORT, "short")
DATA_KEYFIELD(m_colour, FIELD_COLOR32, "colour")
DATA_KEYFIELD(m_position, FIELD_VECTOR, "position")
DATA_KEYFIELD(m_text, FIELD_STRING, "text")
DATA_EMBEDDED(m_inner)
DATA_EMBEDDED_AUTO_ARRAY(m_pair)
DATA_END()

TEST(DataDesc, ElementSizesAreTheRealSizesOnThisPlatform)
{
	// Pointer sizes here are those of a 64-bit platform. A member function pointer takes 16 bytes,
	// a pointer plus an adjustment to the object, and the matrices are 12 and 16 floats, hence 48
	// and 64.
	struct
	{
		fieldtype_t type;
		int size;
	} cases[] = {{FIELD_STRING, sizeof(string_t)},
				 {FIELD_MODELNAME, 8},
				 {FIELD_CLASSPTR, 8},
				 {FIELD_EDICT, 8},
				 {FIELD_EHANDLE, 4},
				 {FIELD_FUNCTION, 16},
				 {FIELD_INTERVAL, 8},
				 {FIELD_VECTOR, 12},
				 {FIELD_BOOLEAN, 1},
				 {FIELD_MATRIX3X4_WORLDSPACE, 48},
				 {FIELD_VMATRIX, 64},
				 {FIELD_COLOR32, 4},
				 {FIELD_EMBEDDED, 0},
				 {FIELD_CUSTOM, 0},
				 {FIELD_VOID, 0}};
	for (const auto& c : cases)
		EXPECT_EQ(FieldElementSize(c.type), c.size) << c.type;
	EXPECT_EQ(sizeof(BASEPTR), 16u);
}

TEST(DataDesc, EveryDeclaredFieldMatchesItsTypeAndTheBadOneWarns)
{
	qv::LogCapture log;
	for (datadesc_t* map : {&CBaseEntity::m_DataMap, &CCollisionProperty::m_DataMap, &thinkfunc_t::m_DataMap,
							&ResponseContext_t::m_DataMap, &KvDerived::m_DataMap, &KvBase::m_DataMap})
	{
		// An empty table would pass the loop below without checking anything.
		ASSERT_GT(map->dataNumFields, 0) << map->dataClassName;
		for (int i = 0; i < map->dataNumFields; ++i)
			EXPECT_TRUE(DataDesc_CheckFieldSize(map->dataDesc[i]))
				<< map->dataClassName << "::" << map->dataDesc[i].fieldName;
	}
	EXPECT_EQ(log.Warnings(), "");

	// This is a copy, so the wrong type does not get into the shared table. A 4-byte int then
	// meets the 8 bytes of a string_t.
	fielddesc_t wrong = KvBase::m_DataMap.dataDesc[0];
	wrong.fieldType = FIELD_STRING; // an int declared as a string
	EXPECT_FALSE(DataDesc_CheckFieldSize(wrong));
	EXPECT_EQ(log.Warnings(),
			  "WARNING! Field m_shared is using the wrong FIELD_ type!\nFix this or you'll see a crash.\n");
}

TEST(DataDesc, TablesChainToTheirBase)
{
	EXPECT_EQ(KvDerived::m_DataMap.baseMap, &KvBase::m_DataMap);
	EXPECT_EQ(KvBase::m_DataMap.baseMap, nullptr);
	EXPECT_STREQ(KvDerived::m_DataMap.dataClassName, "KvDerived");
	// Seven key fields and two embedded entries; the array comes last, at index 8.
	EXPECT_EQ(KvDerived::m_DataMap.dataNumFields, 9);
	EXPECT_STREQ(CBaseEntity::m_DataMap.dataClassName, "CBaseEntity");
	EXPECT_EQ(CBaseEntity::m_DataMap.baseMap, nullptr);
	// The embedded entry's size is one nested object's; an array's count is its length.
	const fielddesc_t& pair = KvDerived::m_DataMap.dataDesc[8];
	EXPECT_EQ(pair.fieldSize, 2);
	EXPECT_EQ(pair.fieldSizeInBytes, static_cast<int>(sizeof(Inner)));
	EXPECT_EQ(pair.td, &Inner::m_DataMap);
}

TEST(DataDesc, KeyValuesGoToTheFirstTakerOfTheChain)
{
	qv::LogCapture log;
	KvDerived object;
	datadesc_t* map = &KvDerived::m_DataMap;

	// Key case is ignored, so this matches the derived entry "Shared" and the base member keeps
	// its 0.
	EXPECT_TRUE(ParseKeyvalueChain(&object, map, "SHARED", "7"));
	EXPECT_EQ(object.m_shared, 7);
	EXPECT_EQ(object.KvBase::m_shared, 0);
	EXPECT_TRUE(ParseKeyvalueChain(&object, map, "baseonly", "3"));
	EXPECT_EQ(object.m_baseOnly, 3);

	EXPECT_TRUE(ParseKeyvalueChain(&object, map, "speed", "2.5"));
	EXPECT_FLOAT_EQ(object.m_speed, 2.5f);
	EXPECT_TRUE(ParseKeyvalueChain(&object, map, "short", "70000"));
	// The value wraps to 16 bits: 70000 - 65536 = 4464.
	EXPECT_EQ(object.m_short, static_cast<int16_t>(70000));
	EXPECT_TRUE(ParseKeyvalueChain(&object, map, "colour", "255 128 0 300"));
	// A colour part keeps its low byte, so 300 becomes 300 - 256 = 44.
	EXPECT_EQ(object.m_colour, (color32{255, 128, 0, 44}));
	EXPECT_TRUE(ParseKeyvalueChain(&object, map, "position", "1 2"));
	// The missing third number leaves z at 0.
	EXPECT_EQ(object.m_position, Vector(1, 2, 0));
	EXPECT_TRUE(ParseKeyvalueChain(&object, map, "text", "Door"));
	EXPECT_EQ(object.m_text, AllocPooledString("door")); // pooled ignoring case

	for (const char* value : {"2", "0", "1"})
	{
		EXPECT_TRUE(ParseKeyvalueChain(&object, map, "flag", value));
		// The raw byte is looked at because "2" must be stored as 1; a bool holding any other bit
		// pattern could compare wrongly.
		EXPECT_EQ(reinterpret_cast<unsigned char&>(object.m_flag), value[0] == '0' ? 0 : 1) << value;
	}

	// A single embedded object takes its keys; the same key inside an array of two does not.
	EXPECT_TRUE(ParseKeyvalueChain(&object, map, "innervalue", "9"));
	EXPECT_EQ(object.m_inner.m_value, 9);
	EXPECT_EQ(object.m_pair[0].m_value, 0);

	EXPECT_FALSE(ParseKeyvalueChain(&object, map, "nosuchkey", "1"));
	EXPECT_EQ(log.Warnings(), "");

	// A key entry of a type without a text form warns and the search goes on to the next entry.
	EXPECT_TRUE(ParseKeyvalueChain(&object, map, "later", "5"));
	// The handle's entry comes first and causes the single warning; the int behind it then takes
	// the 5.
	EXPECT_EQ(object.m_afterBad, 5);
	EXPECT_FALSE(object.m_handle.IsValid());
	EXPECT_EQ(log.Warnings(), "Bad field in entity!!\n");
}

TEST(DataDesc, FunctionsResolveByNameThroughTheChain)
{
	qv::LogCapture log;
	datadesc_t* map = &CBaseEntity::m_DataMap;
	inputfunc_t remove = UTIL_FunctionFromName(map, "sub_remove");
	ASSERT_NE(remove, nullptr);
	// The table holds functions in one generic pointer type, so the result is converted back
	// before it is compared.
	EXPECT_EQ(FromInputFunc<BASEPTR>(remove), &CBaseEntity::SUB_Remove);
	EXPECT_STREQ(UTIL_FunctionToName(map, ToInputFunc(&CBaseEntity::ShadowCastDistThink)), "ShadowCastDistThink");
	// A function without a table entry gives null and logs nothing, unlike an unknown name below.
	EXPECT_EQ(UTIL_FunctionToName(map, ToInputFunc(&CBaseEntity::PhysicsNone)), nullptr);

	EXPECT_EQ(UTIL_FunctionFromName(map, "NoSuchThink"), nullptr);
	// The whole log is this one line, which also shows that the successful lookups above printed
	// nothing.
	EXPECT_EQ(log.Text(), "Failed to find function NoSuchThink\n");
}

TEST(SharedUtil, TextToNumbers)
{
	float v[3];
	UTIL_StringToVector(v, "1 2");
	EXPECT_EQ(Vector(v[0], v[1], v[2]), Vector(1, 2, 0));
	int ints[3];
	UTIL_StringToIntArray(ints, 3, "1  2");
	EXPECT_EQ(ints[0], 1);
	EXPECT_EQ(ints[1], 2);
	// After the doubled space the last number is repeated, where the short vector text above gave
	// 0 for its missing part.
	EXPECT_EQ(ints[2], 2);
	// Text beyond the buffer is cut rather than read past.
	std::string longText(300, '7');
	float one;
	UTIL_StringToFloatArray(&one, 1, longText.c_str());
	// Some 39 or more sevens overflow a float to infinity, which is still above 0, so the check
	// holds wherever the text is cut.
	EXPECT_GT(one, 0.0f);
}
