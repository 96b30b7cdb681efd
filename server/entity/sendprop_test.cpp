// The records the builders give the engine, which reads them without knowing
// the classes, and the standard proxies.
#include "server/entity/sendprop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/testing/qv_testing.h"
#include "server/entity/baseentity.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"

// Compares stored values directly, with no engine walking the tables. Builder tests make one
// property at a time and read its fields back, while proxy tests feed a local value through the
// Proxy helper and check what comes out. The level suite creates real entities, because packing a
// handle depends on what lives behind it. The table tests read global tables that static
// initialisers filled at load time, hence the extern declarations here. The server class list is
// shared by the whole process, so the one test that adds records to it has to unlink them before
// it ends.
EXTERN_SEND_TABLE(DT_BaseEntity);
EXTERN_SEND_TABLE(DT_AnimTimeMustBeFirst);
EXTERN_SEND_TABLE(DT_PredictableId);
EXTERN_SEND_TABLE(DT_CollisionProperty);

namespace
{
// Calls a proxy the way a table walk would, but with a null property, element 0 and object 0. It
// therefore suits only proxies that ignore the property; those that need it, such as the growable
// array ones, are called directly in their test.
PropValue Proxy(SendVarProxyFn proxy, const void* data, const void* base = nullptr)
{
	PropValue out;
	proxy(nullptr, base, data, &out, 0, 0);
	return out;
}

// A table proxy of the entity's own, which decides per client whether the table goes.
void* SendOnlyWhenAsked(const SendProp*, const void*, const void* data, CSendProxyRecipients*, int)
{
	// Only the address of this function matters here: it differs from the standard proxy, which is
	// what changes the flags of the data table property.
	return const_cast<void*>(data);
}
} // namespace

TEST(SendPropBuilders, WidthsFlagsAndProxiesFollowTheFieldAndTheFlags)
{
	// A bit count of 0 means the full width of the field: 2 bytes give 16 bits. The field size
	// together with PROPF_UNSIGNED also picks the proxy.
	SendProp shortInt = SendPropInt("s", 8, 2, 0, 0);
	EXPECT_EQ(shortInt.m_nBits, 16);
	EXPECT_EQ(shortInt.m_ProxyFn, SendProxy_Int16ToInt32);
	SendProp unsignedShort = SendPropInt("u", 8, 2, 0, PROPF_UNSIGNED);
	EXPECT_EQ(unsignedShort.m_ProxyFn, SendProxy_UInt16ToInt32);
	// The same two bytes tell the proxies apart: zero-extended they are 65534, sign-extended they
	// are -2.
	uint16_t big = 0xFFFE;
	EXPECT_EQ(Proxy(unsignedShort.m_ProxyFn, &big).m_Int, 0xFFFE);
	EXPECT_EQ(Proxy(shortInt.m_ProxyFn, &big).m_Int, -2);
	EXPECT_EQ(SendPropInt("b", 0, 1).m_ProxyFn, SendProxy_Int8ToInt32);
	EXPECT_EQ(SendPropInt("w", 0, 4, 7).m_nBits, 7);

	// 32 bits asks for the raw float, so the builder adds PROPF_NOSCALE and drops the count to 0.
	// The coordinate and normal encodings below drop it too, even when 10 bits were asked for.
	SendProp whole = SendPropFloat("f", 0, 4, 32);
	EXPECT_EQ(whole.m_Flags & PROPF_NOSCALE, PROPF_NOSCALE);
	EXPECT_EQ(whole.m_nBits, 0);
	EXPECT_EQ(SendPropFloat("c", 0, 4, 10, PROPF_COORD).m_nBits, 0);
	EXPECT_EQ(SendPropVector("v", 0, 12, 10, PROPF_NORMAL).m_nBits, 0);

	// A missing high value is 2^bits: whole steps. Rounding moves one end by a step.
	SendProp steps = SendPropFloat("d", 0, 4, 12, PROPF_UNSIGNED, 0.0f, HIGH_DEFAULT);
	EXPECT_EQ(steps.m_fHighValue, 4096.0f);
	EXPECT_FLOAT_EQ(steps.m_fHighLowMul, 4095.0f / 4096.0f);
	// The step is (256 - 0) / 2^8 = 1, so rounding down lowers the high end from 256 to 255 and
	// rounding up lifts the low end from 0 to 1.
	SendProp down = SendPropFloat("r", 0, 4, 8, PROPF_ROUNDDOWN, 0.0f, 256.0f);
	EXPECT_EQ(down.m_fHighValue, 255.0f);
	SendProp up = SendPropFloat("r", 0, 4, 8, PROPF_ROUNDUP, 0.0f, 256.0f);
	EXPECT_EQ(up.m_fLowValue, 1.0f);
	// No bit count is a range of one step, 2^0, whatever the encoding does with it.
	EXPECT_EQ(SendPropFloat("e", 0, 4, 0, PROPF_COORD, 0.0f, HIGH_DEFAULT).m_fHighValue, 1.0f);
	EXPECT_EQ(SendPropTime("t", 0).m_fHighValue, 1.0f);

	// Angles keep their width; 32 bits only adds whole floats.
	SendProp angle = SendPropAngle("a", 0, 4, 32);
	EXPECT_EQ(angle.m_nBits, 32);
	EXPECT_EQ(angle.m_Flags, PROPF_NOSCALE);
	EXPECT_EQ(angle.m_fHighValue, 360.0f);

	// 21 bits hold an 11-bit entity index and the low 10 bits of the serial. The "no entity" value
	// 0x1FFFFF is all 21 bits set, so a narrower property would cut it.
	SendProp handle = SendPropEHandle("h", 0);
	EXPECT_EQ(handle.m_nBits, 21);
	EXPECT_EQ(handle.m_Flags, PROPF_UNSIGNED);
	EXPECT_EQ(SendPropBool("b", 0, 1).m_nBits, 1);
	EXPECT_EQ(SendPropPredictableId("p", 0).m_nBits, 31);
	EXPECT_EQ(SendPropTime("t", 0).m_Flags, PROPF_NOSCALE);
	EXPECT_EQ(SendPropStringT("s", 0).m_ProxyFn, SendProxy_StringT_To_String);
	// An exclusion carries no data: it names a table and a property in it, and the table name is
	// kept in m_pExcludeDTName.
	SendProp excluded = SendPropExclude("DT_BaseEntity", "m_nModelIndex");
	EXPECT_TRUE(excluded.IsExcludeProp());
	EXPECT_STREQ(excluded.m_pExcludeDTName, "DT_BaseEntity");

	// The default table proxy never withholds the table, so the property is marked as always sent.
	// A proxy of the caller's own may decide per client, so the mark must be absent or its answer
	// could be skipped.
	EXPECT_EQ(SendPropDataTable("t", 0, nullptr).m_Flags, PROPF_PROXY_ALWAYS_YES);
	EXPECT_EQ(SendPropDataTable("t", 0, nullptr, SendOnlyWhenAsked).m_Flags, 0);
}

TEST(SendPropBuilders, RangeMultiplierQuantisesOrAnswersZero)
{
	// The multiplier is (2^bits - 1) / range, so the top of the range lands on the largest
	// integer: 360 * 255 / 360 = 255.
	EXPECT_EQ(AssignRangeMultiplier(8, 360.0), 255.0f / 360.0f);
	EXPECT_EQ(AssignRangeMultiplier(12, 4096.0), 4095.0f / 4096.0f);
	// 32 bits: the product must stay under the top even after float rounding.
	float wide = AssignRangeMultiplier(32, 1.0);
	EXPECT_GT(wide, 0.0f);
	// As a float, 0xFFFFFFFE rounds up to 2^32, which no longer fits in 32 bits, so the plain
	// quotient would overflow at the top of the range. The comparison is made in double to keep
	// the limit itself exact.
	EXPECT_LE(double(wide) * 1.0, double(0xFFFFFFFEu));

	qv::LogCapture log;
	EXPECT_EQ(AssignRangeMultiplier(0, 10.0), 0.0f) << "no bits: top 0";
	// Zero bits give a top of 2^0 - 1 = 0, so 0 is the true quotient and not an error. This has to
	// be checked before the loop, whose bad arguments write to the same log.
	EXPECT_EQ(log.Warnings(), "");
	// An empty range, a negative range, more than 32 bits and a negative width. The search after
	// the loop proves that at least one of them warned, not each.
	for (auto args : {std::make_pair(8, 0.0), std::make_pair(8, -5.0), std::make_pair(33, 10.0),
					  std::make_pair(-1, 10.0)})
	{
		EXPECT_EQ(AssignRangeMultiplier(args.first, args.second), 0.0f) << args.first << " " << args.second;
	}
	EXPECT_NE(log.Warnings().find("cannot be quantised"), std::string::npos);
}

TEST(SendPropBuilders, ArrayTablesAndGrowableArraysNameTheirElements)
{
	// The template has no name; the elements get theirs from their index, padded to three digits.
	SendProp table = SendPropArrayTable("m_Items", 16, 4, 3, SendPropInt(nullptr, 0, 4, 10));
	ASSERT_NE(table.m_pDataTable, nullptr);
	EXPECT_STREQ(table.m_pDataTable->GetName(), "m_Items");
	ASSERT_EQ(table.m_pDataTable->GetNumProps(), 3);
	for (int i = 0; i < 3; ++i)
	{
		const SendProp* element = table.m_pDataTable->GetProp(i);
		// Element offsets count from the start of the array, so the first is 0 and not the 16
		// given for the whole field.
		EXPECT_EQ(element->m_Offset, i * 4);
		// An element is no exclusion, yet m_pExcludeDTName is used here as well, to hold the name
		// of the array it belongs to.
		EXPECT_STREQ(element->m_pExcludeDTName, "m_Items");
		EXPECT_EQ(std::string(element->GetName()), std::string(i == 0 ? "000" : (i == 1 ? "001" : "002")));
	}

	SendProp vector = SendPropUtlVector("m_List", 8, 4, UtlVector_EnsureCapacity<int>, 15, SendPropInt(nullptr, 0, 4));
	ASSERT_NE(vector.m_pDataTable, nullptr);
	EXPECT_STREQ(vector.m_pDataTable->GetName(), "_ST_m_List_15");
	// One length entry plus 15 elements. The length comes first, so element i is property i + 1
	// and the last, "014", is property 15.
	ASSERT_EQ(vector.m_pDataTable->GetNumProps(), 16);
	const SendProp* length = vector.m_pDataTable->GetProp(0);
	EXPECT_STREQ(length->GetName(), "lengthproxy");
	EXPECT_STREQ(length->m_pDataTable->GetName(), "_LPT_m_List_15");
	EXPECT_STREQ(length->m_pDataTable->GetProp(0)->GetName(), "lengthprop15");
	// Lengths run from 0 to 15, the maximum included, and 15 just fits in 4 bits.
	EXPECT_EQ(length->m_pDataTable->GetProp(0)->m_nBits, 4);
	EXPECT_STREQ(vector.m_pDataTable->GetProp(15)->GetName(), "014");

	// The elements read the array as it is, and zero past its end.
	struct Holder
	{
		// Puts the list at offset 8, the offset passed to SendPropUtlVector above; the two must
		// stay equal, as the proxies find the list by it.
		char pad[8];
		CUtlVector<int> list;
	} holder;
	holder.list.AddToTail(7);
	holder.list.AddToTail(9);
	CSendProxyRecipients recipients;
	recipients.SetAllRecipients();
	// The length table's proxy hands back the structure unchanged, but on the way it grows the
	// list's storage to the maximum. Its count stays 2, as the length read below shows.
	void* inner = length->m_DataTableProxyFn(length, &holder, &holder, &recipients, 0);
	EXPECT_EQ(inner, &holder);
	EXPECT_GE(holder.list.NumAllocated(), 15) << "room for the maximum before the walk";
	const SendProp* lengthProp = length->m_pDataTable->GetProp(0);
	PropValue out;
	lengthProp->m_ProxyFn(lengthProp, &holder, &holder, &out, 0, 0);
	EXPECT_EQ(out.m_Int, 2);
	const SendProp* second = vector.m_pDataTable->GetProp(2);
	second->m_ProxyFn(second, &holder, &holder, &out, 0, 0);
	EXPECT_EQ(out.m_Int, 9);
	// Property 5 is element 4. Its slot is allocated by now but lies past the count of 2, so the
	// bound has to be the count and not the capacity.
	const SendProp* fifth = vector.m_pDataTable->GetProp(5);
	fifth->m_ProxyFn(fifth, &holder, &holder, &out, 0, 0);
	EXPECT_EQ(out.m_Int, 0);
}

TEST(SendProxies, AnglesHandlesAndAddOne)
{
	// One step is 360 / 65536 = 0.0054931640625. -1 is -182.04 steps, cut to -182 and wrapped to
	// 65536 - 182 = 65354. 720.5 is 131163.02 steps, and 131163 - 2 * 65536 = 91 steps, or
	// 0.49988. The tolerance of 1e-4 is far below a step, so an error of one step fails.
	struct Case
	{
		float in;
		float out;
	} angles[] = {
		{0.0f, 0.0f}, {90.0f, 90.0f}, {360.0f, 0.0f}, {-1.0f, 65354.0f * 0.0054931640625f}, {720.5f, 0.4998779296875f}};
	for (const Case& c : angles)
		EXPECT_NEAR(Proxy(SendProxy_AngleToFloat, &c.in).m_Float, c.out, 1e-4) << c.in;
	// C++ leaves the conversion of NaN to an integer undefined, so the expected 0 cannot come from
	// a plain cast.
	float nan = std::numeric_limits<float>::quiet_NaN();
	EXPECT_EQ(Proxy(SendProxy_AngleToFloat, &nan).m_Float, 0.0f);

	int minusOne = -1;
	EXPECT_EQ(Proxy(SendProxy_IntAddOne, &minusOne).m_Int, 0);
	int16_t shortMinusOne = -1;
	EXPECT_EQ(Proxy(SendProxy_ShortAddOne, &shortMinusOne).m_Int, 0);

	string_t unset;
	EXPECT_STREQ(Proxy(SendProxy_StringT_To_String, &unset).m_pString, "");
	CPredictableId none;
	EXPECT_EQ(Proxy(SendProxy_PredictableIdToInt, &none).m_Int, 0);
	CPredictableId id;
	id.SetRaw(0x12345678);
	EXPECT_EQ(Proxy(SendProxy_PredictableIdToInt, &id).m_Int, 0x12345678);

	SendProxyTable* standard = GetStandardSendProxies();
	EXPECT_EQ(standard->m_UInt8ToInt32, SendProxy_UInt8ToInt32);
	EXPECT_EQ(standard->m_VectorToVector, SendProxy_VectorToVector);
}

TEST(SendPropBuilders, MinusOneColourAndPooledStringDeclarers)
{
	// -1 means "none" and must arrive as 0 in an unsigned field.
	SendProp wide = SendPropIntMinusOne("w", 4, 4, 12, SendProxy_IntAddOne);
	EXPECT_EQ(wide.m_Flags & PROPF_UNSIGNED, PROPF_UNSIGNED);
	EXPECT_EQ(wide.m_nBits, 12);
	// 4094 is the largest value that fits: with one added it is 4095, all 12 bits set.
	int32_t wideValues[] = {-1, 0, 4094};
	int32_t wideWire[] = {0, 1, 4095};
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(Proxy(wide.m_ProxyFn, &wideValues[i]).m_Int, wideWire[i]) << wideValues[i];
	SendProp narrow = SendPropIntMinusOne("n", 2, 2, 16, SendProxy_ShortAddOne);
	// The sum is a full int and is not clamped: -32768 becomes -32767.
	int16_t narrowValues[] = {-1, 300, -32768};
	int32_t narrowWire[] = {0, 301, -32767};
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(Proxy(narrow.m_ProxyFn, &narrowValues[i]).m_Int, narrowWire[i]) << narrowValues[i];

	SendProp pooled = SendPropPooledString("p", 8);
	EXPECT_EQ(pooled.m_Type, DPT_String);
	EXPECT_EQ(pooled.m_ProxyFn, SendProxy_PooledStringToString);
	EXPECT_EQ(pooled.m_Flags, 0);

	struct Colour
	{
		uint8_t rgba[4];
		uint32_t wire;
	} colours[] = {{{0x12, 0x34, 0x56, 0x78}, 0x12345678u}, {{255, 0, 0, 0}, 0xFF000000u}, {{0, 0, 0, 255}, 0xFFu}};
	// m_Int is signed, and a red of 128 or more sets its top bit, so it is turned back to unsigned
	// before comparing.
	for (const Colour& c : colours)
		EXPECT_EQ(static_cast<uint32_t>(Proxy(SendProxy_Color32ToInt, c.rgba).m_Int), c.wire);
}

// Adds nothing to the level fixture; it only gives these tests a suite name of their own.
class SendTableLevelTest : public EntityLevelTest
{
};

TEST_F(SendTableLevelTest, HandlesGoAsIndexAndSerialOnlyForLiveNetworkedEntities)
{
	CTestEntity* target = CreateTestEntity("target");
	EHANDLE handle = target;
	int expected = handle.GetEntryIndex() | ((handle.GetSerialNumber() & 0x3FF) << 11);
	EXPECT_EQ(Proxy(SendProxy_EHandleToInt, &handle).m_Int, expected);

	// Entity 5 with serial 0x401 travels as 5 | 1 << 11 = 2053 when it lives there.
	CHandleBase fake(5, 0x401);
	EXPECT_EQ(Proxy(SendProxy_EHandleToInt, &fake).m_Int, 0x1FFFFF) << "nothing lives behind it";
	CHandleBase none;
	EXPECT_EQ(Proxy(SendProxy_EHandleToInt, &none).m_Int, 0x1FFFFF);

	// An entity without an edict has no index a client knows.
	CTestLogical* logical = static_cast<CTestLogical*>(CreateEntityByName("test_logical"));
	ASSERT_NE(logical, nullptr);
	EHANDLE serverOnly = logical;
	// Confirms the premise: the entity is alive and its handle valid, so only its index beyond the
	// edicts can explain the "none" answer below.
	ASSERT_GE(serverOnly.GetEntryIndex(), MAX_EDICTS);
	EXPECT_EQ(Proxy(SendProxy_EHandleToInt, &serverOnly).m_Int, 0x1FFFFF);

	// The handle still carries the old index and serial, so the proxy must look the entity up
	// rather than just pack the bits. Immediate removal makes sure it is gone by the next line.
	UTIL_RemoveImmediate(target);
	EXPECT_EQ(Proxy(SendProxy_EHandleToInt, &handle).m_Int, 0x1FFFFF) << "a stale handle";
}

TEST(BaseEntityTables, DT_BaseEntityIsTheTwentySevenPropertiesInOrder)
{
	struct Row
	{
		const char* name;
		SendPropType type;
		int bits;
		int flags;
	};
	// The position of a row is the property's index in the table. The checks further down use
	// these indices as bare numbers, so a row added or moved here shifts them too.
	const Row rows[] = {
		{"AnimTimeMustBeFirst", DPT_DataTable, 0, 0},
		{"m_flSimulationTime", DPT_Int, 8, 0x401},
		{"m_vecOrigin", DPT_Vector, 0, 0x402},
		{"m_nModelIndex", DPT_Int, 11, 0},
		{"m_Collision", DPT_DataTable, 0, 0x200},
		{"m_nRenderFX", DPT_Int, 8, 0x1},
		{"m_nRenderMode", DPT_Int, 8, 0x1},
		{"m_fEffects", DPT_Int, 8, 0x1},
		{"m_clrRender", DPT_Int, 32, 0x1},
		{"m_iTeamNum", DPT_Int, 6, 0},
		{"m_CollisionGroup", DPT_Int, 5, 0x1},
		{"m_flElasticity", DPT_Float, 0, 0x2},
		{"m_flShadowCastDistance", DPT_Float, 12, 0x1},
		{"m_hOwnerEntity", DPT_Int, 21, 0x5},
		{"m_hEffectEntity", DPT_Int, 21, 0x5},
		{"moveparent", DPT_Int, 21, 0x5},
		{"m_iParentAttachment", DPT_Int, 6, 0x1},
		{"movetype", DPT_Int, 4, 0x1},
		{"movecollide", DPT_Int, 3, 0x1},
		{"m_angRotation", DPT_Vector, 13, 0x400},
		{"m_iTextureFrameIndex", DPT_Int, 8, 0x1},
		{"predictable_id", DPT_DataTable, 0, 0},
		{"m_bSimulatedEveryTick", DPT_Int, 1, 0x1},
		{"m_bAnimatedEveryTick", DPT_Int, 1, 0x1},
		{"cqvIsOurInv", DPT_Int, 1, 0x1},
		{"cqvIsOurInvTrig", DPT_Int, 1, 0x1},
		{"cqvType", DPT_Int, 8, 0x1},
	};
	const SendTable& table = REFERENCE_SEND_TABLE(DT_BaseEntity);
	EXPECT_STREQ(table.GetName(), "DT_BaseEntity");
	ASSERT_EQ(table.GetNumProps(), 27);
	for (int i = 0; i < 27; ++i)
	{
		const SendProp* prop = table.GetProp(i);
		SCOPED_TRACE(rows[i].name);
		EXPECT_STREQ(prop->GetName(), rows[i].name);
		EXPECT_EQ(prop->m_Type, rows[i].type);
		EXPECT_EQ(prop->m_nBits, rows[i].bits);
		EXPECT_EQ(prop->m_Flags, rows[i].flags);
		// One element and a stride of -1 mark a property that is not an array.
		EXPECT_EQ(prop->m_nElements, 1);
		EXPECT_EQ(prop->m_ElementStride, -1);
	}
	// Index -1 is valid only because the table macros put a placeholder first and pass the array
	// from its second entry on.
	EXPECT_STREQ(table.m_pProps[-1].GetName(), "should_never_see_this");

	// Offsets are the real fields of this build; the plain ones read through the standard proxies.
	auto offset = [&](int i) { return table.GetProp(i)->m_Offset; };
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
	EXPECT_EQ(offset(3), static_cast<int>(offsetof(CBaseEntity, m_nModelIndex)));
	EXPECT_EQ(offset(4), static_cast<int>(offsetof(CBaseEntity, m_Collision)));
	EXPECT_EQ(offset(8), static_cast<int>(offsetof(CBaseEntity, m_clrRender)));
	// The name sent and the field differ here: "moveparent" reads m_hMoveParent.
	EXPECT_EQ(offset(15), static_cast<int>(offsetof(CBaseEntity, m_hMoveParent)));
	EXPECT_EQ(offset(19), static_cast<int>(offsetof(CBaseEntity, m_angRotation)));
	EXPECT_EQ(offset(26), static_cast<int>(offsetof(CBaseEntity, cqvType)));
#pragma GCC diagnostic pop
	EXPECT_EQ(offset(17), 0) << "movetype reads the entity, not a field";
	EXPECT_EQ(table.GetProp(3)->m_ProxyFn, SendProxy_Int32ToInt32);
	// The colour is read as one 32-bit word, not byte by byte through SendProxy_Color32ToInt.
	EXPECT_EQ(table.GetProp(8)->m_ProxyFn, SendProxy_UInt32ToInt32);
	// The proxy follows the one-byte field, while the 6 bits in the row only limit what is sent.
	EXPECT_EQ(table.GetProp(16)->m_ProxyFn, SendProxy_UInt8ToInt32);
	EXPECT_EQ(table.GetProp(13)->m_ProxyFn, SendProxy_EHandleToInt);
	EXPECT_EQ(table.GetProp(4)->m_DataTableProxyFn, SendProxy_DataTableToDataTable);
	EXPECT_EQ(table.GetProp(4)->m_pDataTable, &REFERENCE_SEND_TABLE(DT_CollisionProperty));
	EXPECT_EQ(table.GetProp(0)->m_pDataTable, &REFERENCE_SEND_TABLE(DT_AnimTimeMustBeFirst));
	EXPECT_EQ(table.GetProp(21)->m_pDataTable, &REFERENCE_SEND_TABLE(DT_PredictableId));
	// 4096 is 2^12, the same high value a 12-bit float gets when none is given.
	EXPECT_FLOAT_EQ(table.GetProp(12)->m_fHighValue, 4096.0f);

	const SendTable& anim = REFERENCE_SEND_TABLE(DT_AnimTimeMustBeFirst);
	ASSERT_EQ(anim.GetNumProps(), 1);
	EXPECT_STREQ(anim.GetProp(0)->GetName(), "m_flAnimTime");
	EXPECT_EQ(anim.GetProp(0)->m_Flags, 0x401);
	const SendTable& predictable = REFERENCE_SEND_TABLE(DT_PredictableId);
	ASSERT_EQ(predictable.GetNumProps(), 2);
	EXPECT_STREQ(predictable.GetProp(0)->GetName(), "m_PredictableID");
	EXPECT_EQ(predictable.GetProp(0)->m_nBits, 31);
	EXPECT_STREQ(predictable.GetProp(1)->GetName(), "m_bIsPlayerSimulated");
	const SendTable& collision = REFERENCE_SEND_TABLE(DT_CollisionProperty);
	ASSERT_EQ(collision.GetNumProps(), 8);
	const char* collisionNames[] = {"m_vecMins",
									"m_vecMaxs",
									"solid",
									"solidflags",
									"m_nSurroundType",
									"m_flTriggerBloat",
									"m_vecSpecifiedSurroundingMins",
									"m_vecSpecifiedSurroundingMaxs"};
	for (int i = 0; i < 8; ++i)
		EXPECT_STREQ(collision.GetProp(i)->GetName(), collisionNames[i]);
}

TEST(BaseEntityTables, ServerClassesAreSortedByNameWithoutCase)
{
	std::vector<std::string> names;
	for (ServerClass* c = GetServerClassListHead(); c; c = c->m_pNext)
	{
		names.push_back(c->GetName());
		EXPECT_EQ(c->m_InstanceBaselineIndex, 0xFFFF);
		ASSERT_NE(c->m_pTable, nullptr);
	}
	// Makes sure the loop below has neighbours to compare; an empty list would pass it unnoticed.
	ASSERT_GE(names.size(), 4u);
	for (size_t i = 1; i < names.size(); ++i)
		EXPECT_LE(strcasecmp(names[i - 1].c_str(), names[i].c_str()), 0) << names[i - 1] << " / " << names[i];
	EXPECT_NE(FindServerClass("CBaseEntity"), nullptr);
	// Written in lower case on purpose: the lookup has to ignore case, like the order of the list.
	EXPECT_STREQ(FindServerClass("chandletest")->m_pTable->GetName(), "DT_HandleTest");
	EXPECT_STREQ(FindServerClass("CTestTraceline")->m_pTable->GetName(), "DT_TestTraceline");
}

TEST(BaseEntityTables, ServerClassesRegisterInNameOrderKeepingEqualNamesInTheirOrder)
{
	// Records of this test sort after every real class ("zz"), so they can be taken out again.
	SendTable* table = FindServerClass("CBaseEntity")->m_pTable;
	// The constructor links each record into the global list, and the list runs through the
	// records themselves. They must therefore outlive their place in it, which the last line of
	// the test ends.
	std::vector<std::unique_ptr<ServerClass>> records;
	for (const char* name : {"zz_b", "zz_A", "zz_c", "zzCFuncAreaPortalWindow", "zzCFunc_Dust", "zzSame", "ZZsame",
							 "zzSAME"})
		records.push_back(std::make_unique<ServerClass>(name, table));

	std::vector<std::string> order;
	ServerClass* last = nullptr;
	for (ServerClass* c = GetServerClassListHead(); c; c = c->m_pNext)
	{
		// Splits the list at "zz": last ends up as the final real class, and the names after it
		// are collected in list order.
		if (CompareNetworkClassNames(c->GetName(), "zz") < 0)
			last = c;
		else
			order.push_back(c->GetName());
	}
	// Letters fold to lower case, so '_' (0x5F) comes before 'a' (0x61) and zzCFunc_Dust precedes
	// zzCFuncAreaPortalWindow; folding to upper case would swap them. The three spellings of
	// zzSame compare equal and keep the order they were made in.
	EXPECT_EQ(order, (std::vector<std::string>{"zz_A", "zz_b", "zz_c", "zzCFunc_Dust", "zzCFuncAreaPortalWindow",
											   "zzSame", "ZZsame", "zzSAME"}));
	for (const auto& record : records)
	{
		EXPECT_EQ(record->m_InstanceBaselineIndex, 0xFFFF);
		EXPECT_EQ(record->m_ClassID, 0);
	}
	ASSERT_NE(last, nullptr);
	// Cuts off the whole tail of test records while they still exist. Without this the list would
	// point to freed memory once the vector is destroyed, and the next walk from the head would
	// read it.
	last->m_pNext = nullptr;
}
