// Receive tables: the builders' defaults, the proxies' stores and the arrays.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "client/entry/c_baseentity.h"
#include "client/entry/dt_recv.h"
#include "client/entry/playerstate.h"

namespace
{
// The input keeps the address of prop, so prop must outlive it. Proxies such as the string and
// growable array ones read their settings through that pointer.
RecvProxyInput IntValue(const RecvProp& prop, int value)
{
	RecvProxyInput data;
	data.m_pRecvProp = &prop;
	data.m_Value.m_Int = value;
	return data;
}

// The first member is at offset 0, so an int property stored at an element's start lands in
// sequence.
struct Layer
{
	int sequence;
	float cycle;
};

struct Holder
{
	CUtlVector<Layer> layers;
};
} // namespace

TEST(RecvTables, AFreshPropertyIsZeroButForStrideAndCount)
{
	// Stride and count are the two fields whose fresh values are not zero, so a builder that
	// leaves them alone passes on -1 and 1.
	RecvProp prop;
	EXPECT_EQ(prop.m_ElementStride, -1);
	EXPECT_EQ(prop.m_nElements, 1);
	EXPECT_EQ(prop.m_pVarName, nullptr);
	EXPECT_EQ(prop.m_ProxyFn, nullptr);
	// Fifteen fields in order at their natural sizes.
	EXPECT_LT(offsetof(RecvProp, m_pVarName), offsetof(RecvProp, m_RecvType));
	EXPECT_LT(offsetof(RecvProp, m_bInsideArray), offsetof(RecvProp, m_pExtraData));
	EXPECT_LT(offsetof(RecvProp, m_pDataTable), offsetof(RecvProp, m_Offset));
	EXPECT_LT(offsetof(RecvProp, m_nElements), offsetof(RecvProp, m_pParentArrayPropName));
	// Holds under the Itanium C++ ABI on a 64-bit platform, where such a pointer is a function
	// address or table offset plus an adjustment of this.
	EXPECT_EQ(sizeof(void(C_BaseEntity::*)()), 16u) << "member-function pointers are two words";
}

TEST(RecvTables, IntSizesChooseTheStoreWidth)
{
	// Sizes 1, 2, 4 and 8 store 1, 2, 4 and 1 bytes.
	const struct
	{
		int size;
		int bytes;
	} cases[] = {{1, 1}, {2, 2}, {4, 4}, {8, 1}};
	for (const auto& c : cases)
	{
		RecvProp prop = RecvPropInt("v", 0, c.size);
		unsigned char out[8];
		// Storing -1 writes 0xFF bytes at any width, and the 0xAA filler differs from that, so the
		// run of leading 0xFF bytes is the width of the store.
		memset(out, 0xAA, sizeof(out));
		RecvProxyInput data = IntValue(prop, -1);
		prop.m_ProxyFn(&data, nullptr, out);
		int written = 0;
		while (written < 8 && out[written] == 0xFF)
			++written;
		EXPECT_EQ(written, c.bytes) << "size " << c.size;
	}
}

TEST(RecvTables, HandlesAndOffByOneValues)
{
	RecvProp prop = RecvPropEHandle("h", 0, 4, RecvProxy_IntToEHandle);
	uint32_t handle = 0;
	RecvProxyInput none = IntValue(prop, 0x1FFFFF);
	RecvProxy_IntToEHandle(&none, nullptr, &handle);
	EXPECT_EQ(static_cast<int32_t>(handle), -1);
	// Index 5 and serial 3: the wire form puts the serial above 11 bits, the client form above 12.
	RecvProxyInput some = IntValue(prop, 5 + 3 * 2048);
	RecvProxy_IntToEHandle(&some, nullptr, &handle);
	EXPECT_EQ(handle, 5u + 3u * 4096u);

	int32_t value = 7;
	RecvProxyInput zero = IntValue(prop, 0);
	RecvProxy_IntSubOne(&zero, nullptr, &value);
	EXPECT_EQ(value, -1);
	int16_t shortValue = 7;
	RecvProxy_ShortSubOne(&zero, nullptr, &shortValue);
	EXPECT_EQ(shortValue, -1);

	uint8_t colour[4];
	RecvProxyInput rgba = IntValue(prop, static_cast<int>(0x11223344));
	RecvProxy_IntToColor32(&rgba, nullptr, colour);
	EXPECT_EQ(colour[0], 0x11); // red is the most significant byte
	EXPECT_EQ(colour[3], 0x44);
}

TEST(RecvTables, StringsStayInsideTheirBuffer)
{
	char buffer[6];
	memset(buffer, 'x', sizeof(buffer));
	RecvProp prop = RecvPropString("s", 0, sizeof(buffer));
	RecvProxyInput data;
	data.m_pRecvProp = &prop;
	data.m_Value.m_pString = "longer than six";
	prop.m_ProxyFn(&data, nullptr, buffer);
	// Five characters and the terminator fill the six bytes exactly.
	EXPECT_STREQ(buffer, "longe");

	// The proxy has to return before its final write at size - 1, which for size 0 would land one
	// byte before the buffer.
	RecvProp empty = RecvPropString("s", 0, 0);
	data.m_pRecvProp = &empty;
	memset(buffer, 'x', sizeof(buffer));
	empty.m_ProxyFn(&data, nullptr, buffer);
	EXPECT_EQ(buffer[0], 'x') << "a zero-sized buffer is not touched";
}

TEST(RecvTables, InternalArrayNamesItsElementsWithThreeDigits)
{
	RecvProp element = RecvPropInt("e", 0, 4);
	// 256 is the largest count that RecvPropInternalArray does not cut, so the last name is 255.
	RecvProp array = RecvPropInternalArray("m_values", 16, 4, 256, element);
	ASSERT_EQ(array.m_RecvType, DPT_DataTable);
	RecvTable* table = array.m_pDataTable;
	ASSERT_EQ(table->m_nProps, 256);
	EXPECT_STREQ(table->m_pProps[0].m_pVarName, "000");
	EXPECT_STREQ(table->m_pProps[255].m_pVarName, "255");
	EXPECT_EQ(table->m_pProps[255].m_Offset, 255 * 4);
	EXPECT_STREQ(table->m_pProps[3].m_pParentArrayPropName, "m_values");
	EXPECT_STREQ(table->GetName(), "m_values");
}

TEST(RecvTables, DynamicArrayResizesThroughItsAccessorsAndClampsTheLength)
{
	RecvProp element = RecvPropInt("sequence", 0, 4);
	RecvProp array = RecvPropUtlVector("m_layers", static_cast<int>(offsetof(Holder, layers)), Layer, 15, element);
	RecvTable* table = array.m_pDataTable;
	ASSERT_STREQ(table->GetName(), "_ST_m_layers_15");
	// Fifteen elements and the length table in slot 0.
	ASSERT_EQ(table->m_nProps, 16);
	const RecvProp& lengthTable = table->m_pProps[0];
	EXPECT_STREQ(lengthTable.m_pVarName, "lengthproxy");
	EXPECT_STREQ(lengthTable.m_pDataTable->GetName(), "_LPT_m_layers_15");
	const RecvProp& length = lengthTable.m_pDataTable->m_pProps[0];
	EXPECT_STREQ(length.m_pVarName, "lengthprop15");

	Holder holder;
	void* object = nullptr;
	// Run first, as this call reserves room for all 15 elements. The storage pointer read
	// afterwards can then be compared once the length has changed.
	lengthTable.m_DataTableProxyFn(&lengthTable, &object, &holder, 0);
	EXPECT_EQ(object, &holder);
	const Layer* storage = holder.layers.Base();
	RecvProxyInput three = IntValue(length, 3);
	// The null output is fine here: the length proxy reaches the array through the object.
	length.m_ProxyFn(&three, &holder, nullptr);
	EXPECT_EQ(holder.layers.Count(), 3);
	// Slot 2 is element 1, because slot 0 holds the length table. Its proxy finds the storage
	// pointer in the holder and steps over one Layer, so the 7 shows up in layers[1].
	RecvProxyInput seven = IntValue(table->m_pProps[2], 7);
	table->m_pProps[2].m_ProxyFn(&seven, &holder, nullptr);
	EXPECT_EQ(holder.layers[1].sequence, 7);

	RecvProxyInput zero = IntValue(length, 0);
	length.m_ProxyFn(&zero, &holder, nullptr);
	EXPECT_EQ(holder.layers.Count(), 0);
	EXPECT_EQ(holder.layers.Base(), storage) << "shrinking keeps the storage";

	// A length beyond the maximum would overrun what ensure-capacity grew.
	for (int wire : {16, 1000000, -5})
	{
		// 16 and 1000000 are cut to 15 and -5 is raised to 0, each with a developer warning.
		RecvProxyInput bad = IntValue(length, wire);
		length.m_ProxyFn(&bad, &holder, nullptr);
		EXPECT_GE(holder.layers.Count(), 0);
		EXPECT_LE(holder.layers.Count(), 15) << wire;
	}
}

TEST(RecvTables, TheStandardProxiesAndTheBaseEntityClass)
{
	RecvProxyTable* proxies = GetStandardRecvProxies();
	EXPECT_EQ(proxies->m_Int32ToInt8, RecvProxy_IntToByte);
	EXPECT_EQ(proxies->m_VectorToVector, RecvProxy_CopyVector);
	// Found only if the class's static registration has run, so the source file that declares it
	// has to be linked into the test.
	ClientClass* baseEntity = FindClientClass("CBaseEntity");
	ASSERT_NE(baseEntity, nullptr);
	RecvTable* table = baseEntity->m_pRecvTable;
	EXPECT_STREQ(table->GetName(), "DT_BaseEntity");
	EXPECT_EQ(table->m_nProps, 27);
	EXPECT_STREQ(table->m_pProps[0].m_pVarName, "AnimTimeMustBeFirst");
	// RECV_TABLE_END passes props + 1 and leaves the placeholder out of the count, so the
	// placeholder sits just before entry 0 and index -1 is still inside the static array.
	EXPECT_STREQ(table->m_pProps[-1].m_pVarName, "should_never_see_this");
	EXPECT_STREQ(table->m_pProps[26].m_pVarName, "cqvType");

	// The player's record holds one byte, its dead flag.
	RecvTable& playerState = REFERENCE_RECV_TABLE(DT_PlayerState);
	ASSERT_EQ(playerState.m_nProps, 1);
	EXPECT_STREQ(playerState.m_pProps[0].m_pVarName, "deadflag");
	CPlayerState state;
	// Has a bit set above the low byte. Keeping the low byte and converting to bool both give 1.
	RecvProxyInput dead = IntValue(playerState.m_pProps[0], 0x101);
	playerState.m_pProps[0].m_ProxyFn(&dead, &state, &state.deadflag);
	EXPECT_EQ(state.deadflag, 1);
}

TEST(RecvTables, TickTimesComeBackNearTheClientsTick)
{
	// 1003 rounded down to a hundred is 1000; adding 250 gives 1250, which is over 1003 + 127, and
	// one step of 256 down gives 994.
	EXPECT_FLOAT_EQ(TickTimeFromWire(250, 1003, 1.0f), 994.0f);
	EXPECT_FLOAT_EQ(TickTimeFromWire(3, 1003, 1.0f), 1003.0f);
	// The last argument is the length of a tick, so tick 1090 comes back as 545 at half a unit
	// each.
	EXPECT_FLOAT_EQ(TickTimeFromWire(90, 1010, 0.5f), 545.0f); // 1090 lies within 1010 +/- 127
	EXPECT_FLOAT_EQ(TickTimeFromWire(10, 1095, 1.0f), 1010.0f);
	// 1228 is 128 above: a step down gives 972, below the window, and there it stays.
	EXPECT_FLOAT_EQ(TickTimeFromWire(128, 1100, 1.0f), 972.0f);
	// The upper edge belongs to the window: 1227 is exactly 1100 + 127 and is not stepped down.
	EXPECT_FLOAT_EQ(TickTimeFromWire(127, 1100, 1.0f), 1227.0f);
	// A value sent wider than 8 bits, as far out as an int goes: the same low bits near our tick.
	EXPECT_FLOAT_EQ(TickTimeFromWire(INT_MAX, 1003, 1.0f), 999.0f);   // 2^31 + 999 - 2^31
	EXPECT_FLOAT_EQ(TickTimeFromWire(INT_MIN, 0, 1.0f), 0.0f);        // -2^31 is a multiple of 256
	// -1 is already within 127 of tick 0, so the result may be negative.
	EXPECT_FLOAT_EQ(TickTimeFromWire(-1, 0, 1.0f), -1.0f);
	// 200000 + 5 - 2^31 is far below the window. 2^31 is a whole number of 256 steps, so stepping
	// up ends at 200005.
	EXPECT_FLOAT_EQ(TickTimeFromWire(INT_MIN + 5, 200000, 1.0f), 200005.0f);
}

TEST(RecvTables, AnArrayTakesTheEntryBeforeItAsItsElement)
{
	ClientClass* animating = FindClientClass("CBaseAnimating");
	ASSERT_NE(animating, nullptr);
	const RecvTable* table = animating->m_pRecvTable;
	const RecvProp* poses = nullptr;
	for (int i = 0; i < table->m_nProps; ++i)
	{
		// Matches the type as well as the name, because the array and its element are separate
		// entries and only the array entry has the link to check.
		if (table->m_pProps[i].m_RecvType == DPT_Array &&
			std::string(table->m_pProps[i].m_pVarName) == "m_flPoseParameter")
			poses = &table->m_pProps[i];
	}
	ASSERT_NE(poses, nullptr);
	EXPECT_EQ(poses->m_nElements, 24);
	EXPECT_EQ(poses->m_ElementStride, 4);
	// RecvTable_FixupArrays sets this link while the table is built; the builder alone leaves it
	// unset. The address must be the neighbouring entry itself, not a copy.
	ASSERT_EQ(poses->m_pArrayProp, poses - 1);
	EXPECT_TRUE(poses->m_pArrayProp->m_bInsideArray);
	EXPECT_EQ(poses->m_pArrayProp->m_RecvType, DPT_Float);
}
